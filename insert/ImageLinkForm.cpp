/*
 * Adds a link row to the shared picture form, placed third, so Tab reaches it before the name
 * although its field is created last.
 */
#include "insert/ImageLinkForm.h"

#include "markup/MarkupBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TImageLinkF::TImageLinkF(QWidget *parent)
    : TImageDialog(QStringLiteral("Рисунок-ссылка"), QSize(304, 174), parent)
{
    Label2 = new QLabel(QStringLiteral("Ссылка:"), this);
    Edit2 = new QLineEdit(QStringLiteral("http://"), this);
    // PlaceRows() does not size fields, so this one copies the name field's size.
    Edit2->resize(Edit1->size());
    PlaceRows({{Label1, EditID}, {Label4, ComboBox2}, {Label2, Edit2}, {Label7, Edit1}});
}

QString TImageLinkF::Construct() const
{
    return MarkupBuilder::ImageLink(Edit2->text(), Format(), EditID->text(), Edit1->text(), CheckBox2->isChecked());
}
