/*
 * Adds a width field to the shared picture dialog and builds the sized-picture construct from what
 * the fields hold when asked.
 */
#include "insert/ImageWidthForm.h"

#include "markup/MarkupBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TImageWidthF::TImageWidthF(QWidget *parent)
    : TImageDialog(QStringLiteral("Рисунок"), QSize(310, 176), parent)
{
    Label2 = new QLabel(QStringLiteral("Ширина:"), this);
    EditW = new QLineEdit(QStringLiteral("64"), this);
    EditW->resize(59, RowHeight);
    Label3 = new QLabel(QStringLiteral("пикселей"), this);
    PlaceRows({{Label1, EditID}, {Label4, ComboBox2}, {Label7, Edit1}, {Label2, EditW}});
    // Label3 is not among the rows, so it is placed from EditW's final geometry: it starts 6
    // pixels after the field and ends 8 before the window's edge.
    Label3->setGeometry(EditW->geometry().right() + 7, EditW->y(), width() - 8 - EditW->geometry().right() - 7,
                        RowHeight);
}

QString TImageWidthF::Construct() const
{
    return MarkupBuilder::SizedImage(Format(), EditID->text(), EditW->text(), Edit1->text(), CheckBox2->isChecked());
}
