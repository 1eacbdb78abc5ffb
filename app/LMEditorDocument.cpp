// The main window's document and edit commands: new, open, save, the edit
// commands, find and replace, repaint, and the one-line conversion.
#include "app/LMEditor.h"

#include "app/Globals.h"
#include "editor/FindReplace.h"
#include "editor/FinishForm.h"
#include "editor/Memo.h"
#include "markup/Cp1251.h"
#include "markup/PageFile.h"
#include "platform/ApplicationTitle.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextBlock>

#include <limits>

namespace {

// Text is put into the memo in pieces of this many characters, so that a
// long page shows its progress while it loads.
constexpr qsizetype LoadChunk = qsizetype(1) << 20;
// From this size on a page loads with a progress window.
constexpr qsizetype LargePage = 4 * LoadChunk;

[[nodiscard]] auto BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

QStringList PageFileFilters()
{
    return {QStringLiteral("Текстовый файл Lumeridge (*.lm)"), QStringLiteral("Все файлы (*.*)")};
}

QString ShownName(const QString &documentName)
{
    return documentName == TForm1::UntitledName() ? documentName : QFileInfo(documentName).fileName();
}

// The memo's text, lines separated by "\n". The document's plain text would
// turn no-break spaces into blanks; its raw text keeps every character.
QString MemoText(const QTextDocument &document)
{
    return document.toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// A write that the disk cuts short reports no error of its own; the next
// write of the rest fails with the reason (a full disk).
bool WriteAll(QIODevice &device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// Replaces the memo's text and starts a fresh undo history.
void LoadMemo(TMemo *memo, const QString &text, const QString &fileName)
{
    QTextDocument *document = memo->document();
    if (text.size() < LargePage) {
        memo->setPlainText(text);
    } else {
        const qsizetype chunks = (text.size() + LoadChunk - 1) / LoadChunk;
        QProgressDialog progress(QStringLiteral("Открывается «%1»...").arg(fileName), QString(), 0, int(chunks),
                                 memo->window());
        progress.setWindowTitle(ApplicationTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setCancelButton(nullptr);
        progress.setMinimumDuration(300);
        document->setUndoRedoEnabled(false);
        memo->clear();
        QTextCursor cursor(document);
        for (qsizetype i = 0; i < chunks; ++i) {
            cursor.insertText(QStringView(text).mid(i * LoadChunk, LoadChunk).toString());
            progress.setValue(int(i + 1));
        }
        document->setUndoRedoEnabled(true);
        memo->moveCursor(QTextCursor::Start);
    }
    document->setModified(false);
}

} // namespace

// Files.

QString TForm1::AskOpenFileName()
{
    QFileDialog dialog(this, QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(PageFileFilters());
    if (m_documentName != UntitledName())
        dialog.setDirectory(QFileInfo(m_documentName).absolutePath());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString TForm1::AskSaveFileName()
{
    QFileDialog dialog(this, QStringLiteral("Сохранить как"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(PageFileFilters());
    dialog.setDefaultSuffix(QStringLiteral("lm"));
    if (m_documentName != UntitledName())
        dialog.selectFile(m_documentName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// Asks before unsaved changes would be dropped. True when the command may go
// on: nothing to save, "Нет", or "Да" and the page was saved.
bool TForm1::MaybeSave()
{
    if (!Memo1->document()->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QStringLiteral("Сохранить изменения в «%1»?").arg(ShownName(m_documentName)),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return SaveDocument();
    return box.clickedButton() == no;
}

bool TForm1::SaveDocument()
{
    if (m_documentName != UntitledName()) {
        WritePageFile(m_documentName);
        return true;
    }
    return SaveDocumentAs();
}

bool TForm1::SaveDocumentAs()
{
    const QString path = AskSaveFileName();
    if (path.isEmpty())
        return false;
    WritePageFile(path);
    SetDocumentName(QFileInfo(path).absoluteFilePath());
    return true;
}

void TForm1::WritePageFile(const QString &path)
{
    const auto busy = BusyCursor();
    const QString text = MemoText(*Memo1->document());

    // Windows-1251 would write such a character as "?": refuse, and show it.
    if (const qsizetype bad = FirstNonCp1251(text); bad >= 0) {
        const QChar c = text[bad];
        const qsizetype length = c.isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate() ? 2 : 1;
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(c, text[bad + 1]) : c.unicode();
        QTextCursor cursor(Memo1->document());
        cursor.setPosition(int(bad));
        const QTextBlock block = cursor.block();
        cursor.setPosition(int(bad + length), QTextCursor::KeepAnchor);
        PageControl1->setCurrentWidget(TabSheet2);
        Memo1->setTextCursor(cursor);
        Memo1->ensureCursorVisible();
        throw Failure(QStringLiteral("Символ «%1» (U+%2) в строке %3, столбце %4 нельзя записать в кодировке "
                                     "Windows-1251.\nФайл не сохранён: замените или удалите этот символ.")
                          .arg(text.mid(bad, length), QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                          .arg(block.blockNumber() + 1)
                          .arg(bad - block.position() + 1));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(file, PageFileBytes(text)) ||
        !file.commit())
        throw Failure(QStringLiteral("Не удалось сохранить файл «%1».\n%2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    Memo1->document()->setModified(false);
}

void TForm1::ReadPageFile(const QString &path)
{
    const auto busy = BusyCursor();
    const auto failure = [&path](const QString &reason) {
        return Failure(QStringLiteral("Не удалось открыть файл «%1».\n%2").arg(QDir::toNativeSeparators(path), reason));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(file.errorString());
    // The memo counts its characters in int.
    if (file.size() >= std::numeric_limits<int>::max())
        throw failure(QStringLiteral("Файл слишком велик для редактора."));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(file.errorString());
    file.close();
    const QString text = PageFileText(bytes);
    bytes.clear();
    LoadMemo(Memo1, text, QFileInfo(path).fileName());
}

void TForm1::new1Click()
{
    if (!MaybeSave())
        return;
    Memo1->clear();
    Memo1->document()->setModified(false);
    SetDocumentName(UntitledName());
}

void TForm1::open1Click()
{
    if (!MaybeSave())
        return;
    const QString path = AskOpenFileName();
    if (path.isEmpty())
        return;
    ReadPageFile(path);
    SetDocumentName(QFileInfo(path).absoluteFilePath());
}

void TForm1::save1Click()
{
    SaveDocument();
}

void TForm1::saveas1Click()
{
    SaveDocumentAs();
}

// One-line conversion.

void TForm1::N25Click()
{
    if (!FinishF)
        return;
    {
        const auto busy = BusyCursor();
        FinishF->Edit1->clear();
        FinishF->Edit1->setText(OneLinePage(MemoText(*Memo1->document())));
    }
    FinishF->exec();
}

// Edit commands. A read-only page is never changed by them; the memo's own
// undo and the cursor operations below would change it regardless.

void TForm1::undo1Click()
{
    if (!Memo1->isReadOnly())
        Memo1->undo();
}

// Cut and copy put the selection's raw text on the clipboard: the memo's own
// copy would turn no-break spaces into blanks.
void TForm1::cut1Click()
{
    QTextCursor cursor = Memo1->textCursor();
    if (Memo1->isReadOnly() || !cursor.hasSelection())
        return;
    QApplication::clipboard()->setText(Memo1->SelectedText());
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
}

void TForm1::copy1Click()
{
    if (Memo1->textCursor().hasSelection())
        QApplication::clipboard()->setText(Memo1->SelectedText());
}

void TForm1::paste1Click()
{
    Memo1->Paste();
}

void TForm1::delete1Click()
{
    QTextCursor cursor = Memo1->textCursor();
    if (Memo1->isReadOnly() || !cursor.hasSelection())
        return;
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
}

void TForm1::find1Click()
{
    JvFindReplace1->Execute();
}

void TForm1::findnext1Click()
{
    JvFindReplace1->Execute();
}

void TForm1::replace1Click()
{
    JvFindReplace2->Execute();
}

// Copy all: the clipboard gets the whole text, the memo keeps it unchanged
// with the caret at its end and nothing selected.
void TForm1::N5Click()
{
    const QString text = MemoText(*Memo1->document());
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    Memo1->moveCursor(QTextCursor::End);
}

// Clear empties the memo as one undoable step (the memo's own clear would
// also drop the undo history, and with it the text).
void TForm1::clear1Click()
{
    if (Memo1->isReadOnly())
        return;
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
}

void TForm1::selectall1Click()
{
    Memo1->selectAll();
}

void TForm1::N33Click()
{
    Memo1->viewport()->update();
}
