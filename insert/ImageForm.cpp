/*
 * Needs no field of its own: it places the three shared rows and builds a picture construct from
 * their values.
 */
#include "insert/ImageForm.h"

#include "markup/MarkupBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TImageF::TImageF(QWidget *parent)
    : TImageDialog(QStringLiteral("Рисунок"), QSize(304, 151), parent)
{
    PlaceRows({{Label1, EditID}, {Label4, ComboBox2}, {Label7, Edit1}});
}

QString TImageF::Construct() const
{
    return MarkupBuilder::Image(Format(), EditID->text(), Edit1->text(), CheckBox2->isChecked());
}
