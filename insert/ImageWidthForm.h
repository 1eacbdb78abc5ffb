// TImageWidthF: inserts a site picture shown at a given width.
#pragma once

#include "insert/ImageDialog.h"

class TImageWidthF : public TImageDialog
{
    Q_OBJECT

public:
    explicit TImageWidthF(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr; // "Ширина:"
    QLineEdit *EditW = nullptr;
    QLabel *Label3 = nullptr; // "пикселей"

protected:
    QString Construct() const override;
};
