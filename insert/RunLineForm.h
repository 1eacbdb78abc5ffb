// TRunLineF: the running-line dialog: an animated line of text with its
// type, colours, direction and duration.
#pragma once

#include "insert/InsertDialog.h"
#include "markup/HtmlColor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TColorButton;

class TRunLineF : public TInsertDialog
{
    Q_OBJECT

public:
    explicit TRunLineF(QWidget *parent = nullptr);

    QLabel *Label6 = nullptr; // "Текст:"
    QLineEdit *EditText = nullptr;
    QLabel *Label1 = nullptr; // "Тип бегущей строки:"
    QComboBox *ComboBoxType = nullptr;
    QLabel *Label2 = nullptr; // "Цвет текста:"
    TColorButton *ColText = nullptr;
    QLabel *Label3 = nullptr; // "Цвет фона:"
    TColorButton *ColBg = nullptr;
    QLabel *Label4 = nullptr; // "Направление:"
    QComboBox *ComboBoxPosition = nullptr;
    QLabel *Label5 = nullptr; // "Продолжительность:"
    QLineEdit *EditLoop = nullptr;

    // The HTML colour codes of the text and the background colour.
    QString TextColorCode() const { return RGBToHTML1; }
    QString BackgroundColorCode() const { return RGBToHTML2; }

private slots:
    void ColTextColorChanged(TColor color);
    void ColBgColorChanged(TColor color);
    void Button1Click();

private:
    // Kept current as the buttons' colours change, so that a system colour
    // is read as the desktop shows it when it is chosen.
    QString RGBToHTML1;
    QString RGBToHTML2;
};
