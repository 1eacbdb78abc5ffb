#include "app/PageKeeper.h"

#include "app/PageDocument.h"
#include "app/RecoveryForm.h"
#include "editor/PageText.h"
#include "editor/SoftBreaks.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <QWidget>

#include <memory>

namespace {

const QString ReloadHint = QStringLiteral("Открыть файл с диска; ваши несохранённые изменения пропадут");

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TPageDocument::Progress LoadProgress(QWidget *window, const QString &fileName)
{
    // Shared, so the functor can be copied; the window goes with the last copy.
    auto dialog = std::make_shared<std::unique_ptr<QProgressDialog>>();
    return [window, fileName, dialog](int done, int total) {
        if (!*dialog) {
            *dialog = std::make_unique<QProgressDialog>(QStringLiteral("Открывается «%1»...").arg(fileName), QString(),
                                                        0, total, window);
            (*dialog)->setWindowTitle(ApplicationTitle());
            (*dialog)->setWindowModality(Qt::WindowModal);
            (*dialog)->setCancelButton(nullptr);
            (*dialog)->setMinimumDuration(300);
        }
        (*dialog)->setValue(done);
    };
}

TPageKeeper::TPageKeeper(TPageDocument &document, QWidget *window, const QString &folder, QObject *parent)
    : QObject(parent), m_document(document), m_window(window), m_store(folder)
{
    m_store.Start();
    m_copyTimer.setSingleShot(true);
    connect(&m_copyTimer, &QTimer::timeout, this, &TPageKeeper::CopyTimerTimeout);
    connect(&m_joined, &QFutureWatcher<RecoveryCopy>::finished, this, &TPageKeeper::TextJoined);
    connect(document.TextDocument(), &QTextDocument::contentsChanged, this, &TPageKeeper::DocumentContentsChanged);
    connect(&document, &TPageDocument::ModifiedChanged, this, &TPageKeeper::DocumentModifiedChanged);
    connect(&document, &TPageDocument::FileNameChanged, this, &TPageKeeper::DocumentFileNameChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TPageKeeper::WatcherFileChanged);
    Watch();
}

// Restarted at every change, so typing never waits for a copy; a long burst
// of changes still gets one at least every LongestDelayMs.
void TPageKeeper::DocumentContentsChanged()
{
    if (!m_document.IsModified())
        return;
    if (!m_unsavedSince.isValid())
        m_unsavedSince.start();
    if (!m_copyTimer.isActive() || m_unsavedSince.elapsed() < LongestDelayMs)
        m_copyTimer.start(CopyDelayMs);
}

void TPageKeeper::DocumentModifiedChanged(bool modified)
{
    if (modified) {
        DocumentContentsChanged();
        return;
    }
    // Saved, loaded or emptied: nothing is left to recover.
    m_copyTimer.stop();
    ++m_saves; // a copy being made would bring back what was saved
    m_unsavedSince.invalidate();
    m_store.Remove();
}

void TPageKeeper::CopyTimerTimeout()
{
    m_unsavedSince.invalidate();
    if (!m_document.IsModified()) {
        m_store.Remove();
        return;
    }
    RecoveryCopy copy;
    copy.documentName = m_document.IsUntitled() ? QString() : m_document.FileName();
    const FileStamp base = m_document.DiskStamp();
    if (base.IsValid()) {
        copy.baseSize = base.size;
        copy.baseModified = base.modified;
    }
    // The page's copy beside the document gives the text without reading
    // every line out of the document on the window's thread (a few hundred
    // milliseconds for a page of 20 MB); the lines are joined on a worker.
    // A copy taken just before a key is still worth writing (the next one
    // follows that key); one taken before a save is not.
    const qint64 saves = m_saves;
    TPageText::Of(m_document.TextDocument())
        ->Take(this, [this, saves, copy = std::move(copy)](const TPageSnapshot &snapshot) mutable {
            if (saves != m_saves)
                return;
            // The snapshot is the document as it is now, so the soft breaks
            // to leave out are where the document has them.
            std::vector<int> breaks = SoftBreaks::Positions(m_document.TextDocument(), 0, int(snapshot.Size()));
            m_joined.setFuture(
                QtConcurrent::run([snapshot, breaks = std::move(breaks), copy = std::move(copy)]() mutable {
                    snapshot.Text(copy.text);
                    SoftBreaks::Drop(copy.text, breaks);
                    return copy;
                }));
            m_joinedSaves = saves;
        });
}

void TPageKeeper::TextJoined()
{
    QFuture<RecoveryCopy> joined = m_joined.future();
    if (!joined.isValid() || joined.resultCount() == 0)
        return;
    RecoveryCopy copy = joined.takeResult(); // the page's text goes with the copy
    if (m_joinedSaves != m_saves)
        return;
    copy.savedAt = QDateTime::currentDateTimeUtc();
    m_store.Keep(copy);
}

TPageKeeper::~TPageKeeper()
{
    m_copyTimer.stop();
    m_store.Remove();
}

bool TPageKeeper::OfferRecovery()
{
    std::vector<RecoveryCopy> copies = m_store.LeftBehind();
    if (copies.empty())
        return false;
    TRecoveryF dialog(m_store, std::move(copies), m_window);
    dialog.exec();
    const std::optional<RecoveryCopy> &copy = dialog.Restored();
    if (!copy)
        return false;
    FileStamp base;
    if (copy->baseSize >= 0) {
        base.exists = true;
        base.size = copy->baseSize;
        base.modified = copy->baseModified;
    }
    const QString shown =
        copy->documentName.isEmpty() ? TPageDocument::UntitledName() : QFileInfo(copy->documentName).fileName();
    m_document.Restore(copy->text, copy->documentName, base, LoadProgress(m_window, shown));
    return true;
}

void TPageKeeper::DocumentFileNameChanged()
{
    Watch();
}

// Watches the page's file. A save replaces the file by another one, which
// ends the watch, so the watch is set again after every change.
void TPageKeeper::Watch()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_document.IsUntitled() && QFileInfo::exists(m_document.FileName()))
        m_watcher.addPath(m_document.FileName());
}

void TPageKeeper::WatcherFileChanged()
{
    Watch();
    // Asked when the user comes back to the window, not over another program.
    if (m_window->isActiveWindow())
        QTimer::singleShot(0, this, &TPageKeeper::CheckDisk);
}

bool TPageKeeper::Reload()
{
    const QString path = m_document.FileName();
    const TDocumentResult result = m_document.Load(path, LoadProgress(m_window, QFileInfo(path).fileName()));
    if (!result.Done())
        ShowErrorBox(result.message);
    return result.Done();
}

TPageKeeper::Choice TPageKeeper::AskBeforeOverwrite()
{
    // In the order of Choice.
    const int answer = AskQuestion(
        m_window, QMessageBox::Warning,
        QStringLiteral("Файл «%1» изменён другой программой после того, как был открыт.\n"
                       "Записать ваш текст поверх этих изменений?")
            .arg(Native(m_document.FileName())),
        {{QStringLiteral("Загрузить файл"), QMessageBox::DestructiveRole, ReloadHint},
         {QStringLiteral("Перезаписать"), QMessageBox::AcceptRole},
         {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
        int(Choice::Cancel), int(Choice::Cancel));
    return Choice(answer);
}

void TPageKeeper::CheckDisk()
{
    if (m_asking)
        return;
    m_asking = true;
    const auto done = qScopeGuard([this] { m_asking = false; });
    const QString name = Native(m_document.FileName());

    switch (m_document.CheckDisk()) {
    case TDiskChange::None:
        return;
    case TDiskChange::Gone:
        QMessageBox::warning(m_window, ApplicationTitle(),
                             QStringLiteral("Файл «%1» удалён или перемещён другой программой.\n"
                                            "Текст остаётся в редакторе: сохраните его, чтобы не потерять.")
                                 .arg(name));
        m_document.KeepTextOverDisk();
        return;
    case TDiskChange::Changed:
        break;
    }
    const FileStamp now = FileStamp::Of(m_document.FileName());
    if (m_putOff.IsValid() && m_putOff.SameAs(now))
        return; // the user put this one off; the save will ask

    if (!m_document.IsModified()) {
        const int answer =
            AskQuestion(m_window, QMessageBox::Question,
                        QStringLiteral("Файл «%1» изменён другой программой.\nЗагрузить его заново?").arg(name),
                        {{QStringLiteral("Загрузить заново"), QMessageBox::YesRole},
                         {QStringLiteral("Оставить текст редактора"), QMessageBox::NoRole}},
                        0, 1);
        if (answer == 0)
            Reload();
        else
            m_document.KeepTextOverDisk();
        return;
    }

    const Choice answer = Choice(AskQuestion(
        m_window, QMessageBox::Warning,
        QStringLiteral("Файл «%1» изменён другой программой, а в редакторе есть несохранённые изменения.\n"
                       "Что оставить?")
            .arg(name),
        {{QStringLiteral("Загрузить файл"), QMessageBox::DestructiveRole, ReloadHint},
         {QStringLiteral("Записать мой текст"), QMessageBox::AcceptRole,
          QStringLiteral("Сохранить текст редактора поверх изменений в файле")},
         {QStringLiteral("Решить позже"), QMessageBox::RejectRole,
          QStringLiteral("Ничего не менять сейчас; при сохранении программа спросит снова")}},
        int(Choice::Cancel), int(Choice::Cancel)));
    if (answer == Choice::Reload) {
        Reload();
    } else if (answer == Choice::Cancel) {
        m_putOff = now;
    } else if (answer == Choice::Overwrite) {
        const TDocumentResult result = m_document.Save(true);
        if (!result.Done())
            ShowErrorBox(result.message);
    }
}
