// TLinkF: the link dialog: a link's text and address, handed back as a link.
#pragma once

#include "insert/InsertDialog.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class TLinkF : public TInsertDialog
{
    Q_OBJECT

public:
    explicit TLinkF(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *EditText = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "URL"
    QRadioButton *RadioButton2 = nullptr; // "E-mail"
    QLabel *Label2 = nullptr;
    QLineEdit *EditLink = nullptr;

private slots:
    void RadioButton1Click(bool checked);
    void RadioButton2Click(bool checked);
    void Button1Click();
};
