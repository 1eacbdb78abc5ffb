// TImageF: inserts a site picture by its ID, format and name.
#pragma once

#include "insert/ImageDialog.h"

class TImageF : public TImageDialog
{
    Q_OBJECT

public:
    explicit TImageF(QWidget *parent = nullptr);

protected:
    QString Construct() const override;
};
