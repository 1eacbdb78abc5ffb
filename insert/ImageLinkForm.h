// TImageLinkF: inserts a site picture that is also a link.
#pragma once

#include "insert/ImageDialog.h"

class TImageLinkF : public TImageDialog
{
    Q_OBJECT

public:
    explicit TImageLinkF(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr; // "Ссылка:"
    QLineEdit *Edit2 = nullptr;

protected:
    QString Construct() const override;
};
