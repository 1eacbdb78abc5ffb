// The main window's document and edit commands: new, open, save, the edit
// commands, find and replace, repaint, and the one-line conversion.
#include "app/LMEditor.h"

#include "app/EncodingBar.h"
#include "app/Globals.h"
#include "app/PageDocument.h"
#include "app/PageKeeper.h"
#include "editor/FindReplace.h"
#include "editor/FinishForm.h"
#include "editor/Memo.h"
#include "editor/SpellMarker.h"
#include "markup/PageFile.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

#include <memory>

namespace {

[[nodiscard]] auto BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

QStringList PageFileFilters()
{
    return {QStringLiteral("Текстовый файл Lumeridge (*.lm)"), QStringLiteral("Все файлы (*.*)")};
}

} // namespace

// Files.

QString TForm1::AskOpenFileName()
{
    if (m_fileDialogAnswer)
        if (const std::optional<QString> answer = m_fileDialogAnswer(FileDialogKind::Open))
            return *answer;
    QFileDialog dialog(this, QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(PageFileFilters());
    dialog.setDirectory(StartFolder());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString TForm1::AskSaveFileName()
{
    if (m_fileDialogAnswer)
        if (const std::optional<QString> answer = m_fileDialogAnswer(FileDialogKind::Save))
            return *answer;
    QFileDialog dialog(this, QStringLiteral("Сохранить как"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(PageFileFilters());
    dialog.setDefaultSuffix(QStringLiteral("lm"));
    // A named page is proposed under its own name, in its own folder.
    if (m_document->IsUntitled())
        dialog.setDirectory(StartFolder());
    else
        dialog.selectFile(m_document->FileName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void TForm1::DocumentFileNameChanged()
{
    setWindowTitle(m_document->ShownName() + QStringLiteral(" - ") + ApplicationTitle());
    StatusPanels[0]->setText(m_document->FileName());
    // About the page that was there; a load that calls for it shows it again.
    EncodingBar1->hide();
}

// Shows what a load or save came to; true when it was done. A character
// that cannot be saved is selected in the memo, so the user sees it.
bool TForm1::ShowResult(const TDocumentResult &result)
{
    if (result.Done())
        return true;
    if (result.status == TDocumentResult::Status::Unencodable) {
        QTextCursor cursor(Memo1->document());
        cursor.setPosition(int(result.position));
        cursor.setPosition(int(result.position + result.length), QTextCursor::KeepAnchor);
        PageControl1->setCurrentWidget(TabSheet2);
        Memo1->setTextCursor(cursor);
        Memo1->ensureCursorVisible();
    }
    ShowErrorBox(result.message);
    return false;
}

// Asks before unsaved changes would be dropped. True when the command may go
// on: nothing to save, "Нет", or "Да" and the page was saved.
bool TForm1::MaybeSave()
{
    if (!m_document->IsModified())
        return true;
    enum { Yes, No, Cancel };
    const int answer = AskQuestion(this, QMessageBox::Question,
                                   QStringLiteral("Сохранить изменения в «%1»?").arg(m_document->ShownName()),
                                   {{QStringLiteral("Да"), QMessageBox::YesRole},
                                    {QStringLiteral("Нет"), QMessageBox::NoRole},
                                    {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
                                   Yes, Cancel);
    if (answer == Yes)
        return SaveDocument();
    return answer == No;
}

bool TForm1::SaveDocument()
{
    if (m_document->IsUntitled())
        return SaveDocumentAs();
    TDocumentResult result = [this] {
        const auto busy = BusyCursor();
        return m_document->Save();
    }();
    // Another program changed the file since it was read: never replaced
    // without asking.
    if (result.status == TDocumentResult::Status::ChangedOnDisk) {
        switch (m_keeper->AskBeforeOverwrite()) {
        case TPageKeeper::Choice::Overwrite: {
            const auto busy = BusyCursor();
            result = m_document->Save(true);
            break;
        }
        case TPageKeeper::Choice::Reload:
            m_keeper->Reload();
            return false;
        case TPageKeeper::Choice::Cancel:
            return false;
        }
    }
    return ShowResult(result);
}

bool TForm1::SaveDocumentAs()
{
    const QString path = AskSaveFileName();
    if (path.isEmpty())
        return false;
    const auto busy = BusyCursor();
    return ShowResult(m_document->SaveAs(path));
}

void TForm1::new1Click()
{
    if (MaybeSave())
        m_document->New();
}

void TForm1::open1Click()
{
    if (!MaybeSave())
        return;
    // A page is coming: the dictionaries load while the user picks it, so
    // that its marks come with it.
    m_spelling->Load();
    const QString path = AskOpenFileName();
    if (!path.isEmpty())
        LoadPage(path);
}

bool TForm1::LoadPage(const QString &path)
{
    const auto busy = BusyCursor();
    TDocumentResult result;
    {
        // A large page loads in parts behind a progress window; the memo is
        // drawn once the page is in, not again after every part.
        Memo1->setUpdatesEnabled(false);
        const auto drawAgain = qScopeGuard([this] { Memo1->setUpdatesEnabled(true); });
        result = m_document->Load(path, LoadProgress(this, QFileInfo(path).fileName()));
    }
    if (!ShowResult(result))
        return false;
    Memo1->moveCursor(QTextCursor::Start);
    return true;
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
        FinishF->Edit1->setText(OneLinePage(m_document->Text()));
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
    const QString text = m_document->Text();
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
