/*
 * Lays out six captioned rows and, on OK, turns their values into one running-line construct. Text
 * and list fields are read only at that moment, while a colour button reports each change through
 * its signal and the slot stores the HTML code until OK needs it.
 */
#include "insert/RunLineForm.h"

#include "insert/ColorButton.h"
#include "markup/MarkupBuilder.h"
#include "platform/SystemColors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int Left = 8;
constexpr int FieldLeft = 136;
constexpr int FieldWidth = 112;
constexpr int RowHeight = 21;
constexpr int RowStep = 25;

// A list to choose from that takes any typed text as it stands.
QComboBox *NewTypedCombo(const QStringList &items, const QString &text, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // The default completer could turn a typed "s" into "Scroll"; NoInsert likewise keeps Enter
    // from adding typed text to the list.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // text has to be one of items: findText gives -1 for anything else, which would leave the
    // field empty.
    combo->addItems(items);
    // The entry itself, not just its text: Up and Down go on from it.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return combo;
}

} // namespace

TRunLineF::TRunLineF(QWidget *parent) : TInsertDialog(QStringLiteral("Бегущая строка"), QSize(256, 190), parent)
{
    int y = Left;
    // y is shared by the calls, so their order is the order of the rows. The sixth row ends at 8 +
    // 5 * 25 + 21 = 154, above the buttons, whose top is 190 - 8 - 23 = 159.
    const auto row = [this, &y](QLabel *&label, const QString &caption, QWidget *field) {
        label = NewLabel(caption, QRect(Left, y, FieldLeft - Left - 4, RowHeight));
        field->setGeometry(FieldLeft, y, FieldWidth, RowHeight);
        y += RowStep;
    };

    EditText = new QLineEdit(this);
    row(Label6, QStringLiteral("Текст:"), EditText);
    ComboBoxType = NewTypedCombo({QStringLiteral("Alternate"), QStringLiteral("Scroll"), QStringLiteral("Slide")},
                                 QStringLiteral("Scroll"), this);
    row(Label1, QStringLiteral("Тип бегущей строки:"), ComboBoxType);
    ColText = new TColorButton(this);
    row(Label2, QStringLiteral("Цвет текста:"), ColText);
    ColBg = new TColorButton(this);
    ColBg->SetColor(clWhite);
    row(Label3, QStringLiteral("Цвет фона:"), ColBg);
    ComboBoxPosition = NewTypedCombo({QStringLiteral("left"), QStringLiteral("right")}, QStringLiteral("left"), this);
    row(Label4, QStringLiteral("Направление:"), ComboBoxPosition);
    EditLoop = new QLineEdit(QStringLiteral("100"), this);
    row(Label5, QStringLiteral("Продолжительность:"), EditLoop);
    SetTabOrder({EditText, ComboBoxType, ColText, ColBg, ComboBoxPosition, EditLoop});

    // The starting colours were set before the signals were connected, so the codes are filled by
    // hand; otherwise they would stay empty until a colour changed.
    ColTextColorChanged(ColText->Color());
    ColBgColorChanged(ColBg->Color());
    connect(ColText, &TColorButton::ColorChanged, this, &TRunLineF::ColTextColorChanged);
    connect(ColBg, &TColorButton::ColorChanged, this, &TRunLineF::ColBgColorChanged);
    connect(Button1, &QPushButton::clicked, this, &TRunLineF::Button1Click);
}

void TRunLineF::ColTextColorChanged(TColor color)
{
    RGBToHTML1 = ColorToHtmlOnScreen(color);
}

void TRunLineF::ColBgColorChanged(TColor color)
{
    RGBToHTML2 = ColorToHtmlOnScreen(color);
}

void TRunLineF::Button1Click()
{
    // All six arguments are strings, so a swap would still compile: the background code goes
    // second, the text code fifth.
    AcceptWith(MarkupBuilder::RunningLine(ComboBoxType->currentText(), RGBToHTML2,
                                              ComboBoxPosition->currentText(), EditLoop->text(), RGBToHTML1,
                                              EditText->text()));
}
