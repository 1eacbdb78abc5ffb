// The main window's ways to a page file besides the open dialog: the
// command line, files dropped on the window, the recent files, and reading a
// page again as UTF-8 from the encoding bar.
#include "app/LMEditor.h"

#include "app/EncodingBar.h"
#include "app/PageDocument.h"
#include "app/PageKeeper.h"
#include "core/RecentFiles.h"
#include "editor/Memo.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The local files of a drag, in order; empty for text, web addresses and
// anything else, which are no files to open.
QStringList LocalFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// A menu caption shows "&" as an accelerator mark unless it is doubled.
QString MenuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// Long paths keep their start and their file name.
QString ShortPath(const QString &path)
{
    constexpr qsizetype Longest = 70;
    if (path.size() <= Longest)
        return path;
    return path.left(Longest / 2 - 1) + QChar(0x2026) + path.right(Longest / 2);
}

} // namespace

void TForm1::SetStartFiles(const QStringList &paths)
{
    m_startFiles = paths;
}

void TForm1::OpenStartFiles()
{
    const QStringList paths = std::exchange(m_startFiles, {});
    if (paths.isEmpty())
        return;
    const QString first = QFileInfo(paths.first()).absoluteFilePath();
    // A name given for a page that does not exist yet: the page is started
    // under that name, and the first save writes it there.
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink()) {
        m_document->NewNamed(first);
        QMessageBox::information(this, ApplicationTitle(),
                                 QStringLiteral("Файл «%1» не найден.\nОткрыта новая пустая страница с этим именем: "
                                                "при сохранении она будет записана туда.")
                                     .arg(Native(first)));
    } else if (!LoadPage(first)) {
        return;
    }
    TellNotOpened(paths);
}

void TForm1::OpenFiles(const QStringList &paths)
{
    if (!paths.isEmpty() && OpenPage(paths.first()))
        TellNotOpened(paths);
}

void TForm1::TellNotOpened(const QStringList &paths)
{
    if (paths.size() < 2)
        return;
    QStringList others;
    for (qsizetype i = 1; i < paths.size(); ++i)
        others << Native(QFileInfo(paths[i]).absoluteFilePath());
    QMessageBox::information(this, ApplicationTitle(),
                             QStringLiteral("Редактор держит одну страницу за раз, поэтому открыт только файл "
                                            "«%1».\nНе открыты:\n%2")
                                 .arg(Native(QFileInfo(paths.first()).absoluteFilePath()), others.join(u'\n')));
}

bool TForm1::OpenPage(const QString &path)
{
    return MaybeSave() && LoadPage(path);
}

// Drops.

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (LocalFiles(event->mimeData()).isEmpty())
        return QMainWindow::dragEnterEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (LocalFiles(event->mimeData()).isEmpty())
        return QMainWindow::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return QMainWindow::dropEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Opened once the drop is over: the program the files come from waits
    // for its end, and the save question would keep it waiting.
    QTimer::singleShot(0, this, [this, files] { RunCommand([this, &files] { OpenFiles(files); }); });
}

// Recent files.

void TForm1::DocumentLoaded(const QString &fileName)
{
    m_recentFiles->Add(fileName);
    m_lastFolder = QFileInfo(fileName).absolutePath();
    if (m_document->FileEncoding() == PageEncoding::Utf8)
        EncodingBar1->ShowFor(m_document->ShownName());
}

void TForm1::DocumentSaved(const QString &fileName)
{
    m_recentFiles->Add(fileName);
    m_lastFolder = QFileInfo(fileName).absolutePath();
    // The file now holds the page as Windows-1251.
    EncodingBar1->hide();
}

void TForm1::RecentFilesChanged()
{
    for (QAction *action : recent1->actions()) {
        if (action == clearrecent1)
            continue;
        recent1->removeAction(action);
        action->deleteLater();
    }
    const QStringList files = m_recentFiles->Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // "&1" to "&9" and "1&0": a digit to press for each.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        auto *action = new QAction(number + u' ' + MenuText(ShortPath(Native(files[i]))), recent1);
        action->setToolTip(Native(files[i]));
        const QString path = files[i];
        connect(action, &QAction::triggered, this,
                [this, path] { RunCommand([this, &path] { OpenRecentFile(path); }); });
        recent1->insertAction(clearrecent1, action);
    }
    if (!files.isEmpty())
        recent1->insertSeparator(clearrecent1);
    clearrecent1->setEnabled(!files.isEmpty());
}

void TForm1::OpenRecentFile(const QString &path)
{
    // Gone, or turned into a folder: nothing to open, and nothing to keep.
    if (!QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) {
        m_recentFiles->Remove(path);
        QMessageBox::warning(this, ApplicationTitle(),
                             QStringLiteral("Файл «%1» не найден: он удалён или перемещён.\n"
                                            "Он убран из списка последних файлов.")
                                 .arg(Native(path)));
        return;
    }
    OpenPage(path);
}

void TForm1::clearrecent1Click()
{
    m_recentFiles->Clear();
}

QString TForm1::StartFolder() const
{
    return QFileInfo(m_lastFolder).isDir() ? m_lastFolder : QDir::homePath();
}

// The encoding bar.

void TForm1::EncodingBar1ReinterpretRequested()
{
    if (m_document->IsModified()) {
        const int answer = AskQuestion(
            this, QMessageBox::Question,
            QStringLiteral("Страница изменена после открытия. Прочитать файл «%1» заново в кодировке "
                           "UTF-8? Ваши изменения пропадут.")
                .arg(m_document->ShownName()),
            {{QStringLiteral("Прочитать заново"), QMessageBox::AcceptRole},
             {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
            1, 1);
        if (answer != 0) {
            EncodingBar1->show();
            return;
        }
    }
    if (ShowResult(m_document->ReinterpretAsUtf8(LoadProgress(this, m_document->ShownName()))))
        Memo1->moveCursor(QTextCursor::Start);
}
