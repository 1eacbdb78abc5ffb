/*
 * Builds the fields the picture dialogs share and hands over their construct on OK. The
 * constructor creates the widgets but leaves the rows unplaced; a derived constructor must call
 * PlaceRows() once its own field exists, which sets positions, Tab order and first focus. On OK,
 * Button1Click() passes the derived class's Construct() to AcceptWith().
 */
#include "insert/ImageDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int Left = 8;
constexpr int Top = 8;
constexpr int RowStep = 26;

} // namespace

TImageDialog::TImageDialog(const QString &caption, QSize clientSize, QWidget *parent)
    : TInsertDialog(caption, clientSize, parent)
{
    Label1 = new QLabel(QStringLiteral("ID картинки:"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    EditID = new QLineEdit(this);
    EditID->resize(59, RowHeight);

    Label4 = new QLabel(QStringLiteral("Формат рисунка:"), this);
    ComboBox2 = new QComboBox(this);
    // Any typed format is taken as it stands: no completion that could change
    // it, and no new list item made from it.
    ComboBox2->setEditable(true);
    ComboBox2->setCompleter(nullptr);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->addItems({QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png")});
    // The entry itself, not just its text: Up and Down go on from it.
    ComboBox2->setCurrentIndex(ComboBox2->findText(QStringLiteral("jpg"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ComboBox2->resize(80, RowHeight);

    Label7 = new QLabel(QStringLiteral("Название:"), this);
    Edit1 = new QLineEdit(this);
    // Leaves the same margin on the right as on the left: at width 304 the field is 184 wide and
    // ends at 296.
    Edit1->resize(clientSize.width() - Left - FieldLeft, RowHeight);

    CheckBox2 = new QCheckBox(QStringLiteral("Оригинальный размер"), this);

    connect(Button1, &QPushButton::clicked, this, &TImageDialog::Button1Click);
}

void TImageDialog::PlaceRows(std::initializer_list<Row> rows)
{
    int y = Top;
    for (const Row &row : rows) {
        row.label->setGeometry(Left, y, FieldLeft - Left - 4, RowHeight);
        // Fields are moved, not sized, so they need their size beforehand. Three rows lie at 8, 34
        // and 60, with the check box at 88.
        row.field->move(FieldLeft, y);
        y += RowStep;
    }
    CheckBox2->setGeometry(FieldLeft, y + 2, width() - Left - FieldLeft, 17);

    QWidget *previous = nullptr;
    for (const Row &row : rows) {
        if (previous)
            setTabOrder(previous, row.field);
        previous = row.field;
    }
    // Needs at least one row, or previous is still null here.
    setTabOrder(previous, CheckBox2);
    setTabOrder(CheckBox2, Button1);
    setTabOrder(Button1, Button2);
    SetInitialFocus(EditID);
}

QString TImageDialog::Format() const
{
    return ComboBox2->currentText();
}

void TImageDialog::Button1Click()
{
    AcceptWith(Construct());
}
