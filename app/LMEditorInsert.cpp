// The main window's insertion commands: each fills its dialog or prompt from
// the selection, and inserts at the caret the one construct it hands back.
#include "app/LMEditor.h"

#include "app/Globals.h"
#include "editor/Memo.h"
#include "insert/ImageForm.h"
#include "insert/ImageLinkForm.h"
#include "insert/ImageWidthForm.h"
#include "insert/LinkForm.h"
#include "insert/RunLineForm.h"
#include "markup/MarkupBuilder.h"
#include "platform/SystemColors.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QLineEdit>


namespace {

// The one-line input box: the value as typed, or nothing when cancelled.
std::optional<QString> AskLine(QWidget *parent, const QString &caption, const QString &prompt)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // Cancel and an empty answer stay distinct: OK on a blank line gives an engaged optional
    // holding an empty string, so a caller testing the optional still goes on to insert.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

// Shared end of the form-based commands. An empty optional leaves the memo untouched; the test is
// on the optional, not on the text inside it.
void TForm1::InsertConstruct(const std::optional<QString> &construct)
{
    if (construct)
        Memo1->InsertAtCaret(*construct);
}

void TForm1::N1Click()
{
    // Set before Execute, since its result is already the finished construct. The assignment
    // replaces whatever the field held from an earlier use of the same form.
    LinkF->EditText->setText(Memo1->SelectedText());
    InsertConstruct(LinkF->Execute());
}

void TForm1::N11Click()
{
    // Unlike the form commands, this prompt starts blank and ignores the selection; the login
    // reaches the builder as typed, without trimming or checking.
    if (const auto login =
            AskLine(this, QStringLiteral("Ссылка на пользователя"), QStringLiteral("Login пользователя:")))
        Memo1->InsertAtCaret(MarkupBuilder::UserLink(*login));
}

void TForm1::N13Click()
{
    if (const auto id = AskLine(this, QStringLiteral("Ссылка на рубрику"), QStringLiteral("ID рубрики:")))
        Memo1->InsertAtCaret(MarkupBuilder::RubricLink(*id));
}

void TForm1::N14Click()
{
    if (const auto id = AskLine(this, QStringLiteral("Ссылка на файл"), QStringLiteral("ID файла:")))
        Memo1->InsertAtCaret(MarkupBuilder::FileLink(*id));
}

void TForm1::N4Click()
{
    ImageF->Edit1->setText(Memo1->SelectedText());
    InsertConstruct(ImageF->Execute());
}

void TForm1::N6Click()
{
    ImageWidthF->Edit1->setText(Memo1->SelectedText());
    InsertConstruct(ImageWidthF->Execute());
}

void TForm1::N7Click()
{
    ImageLinkF->Edit1->setText(Memo1->SelectedText());
    InsertConstruct(ImageLinkF->Execute());
}

void TForm1::N16Click()
{
    RunLineF->EditText->setText(Memo1->SelectedText());
    InsertConstruct(RunLineF->Execute());
}

void TForm1::N2Click()
{
    Memo1->InsertAtCaret(MarkupBuilder::LineBreak());
}

void TForm1::N40Click()
{
    Memo1->InsertAtCaret(MarkupBuilder::Divider());
}

// Inserts only the colour's HTML text, with no construct around it. The dialog opens on the last
// accepted colour.
void TForm1::N32Click()
{
    QColorDialog dialog(ToQColor(m_lastTextColor), this);
    dialog.setWindowTitle(QStringLiteral("Цвет"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stored only after acceptance, so cancelling keeps the earlier colour for next time. The
    // inserted text comes from this converted value, not from the QColor.
    m_lastTextColor = FromQColor(dialog.selectedColor());
    Memo1->InsertAtCaret(ColorToHtml(m_lastTextColor));
}
