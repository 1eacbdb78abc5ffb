// TImageDialog: the fields and behaviour the three picture dialogs share:
// picture ID, format, name and the original-size flag. Each dialog adds one
// field and says which construct OK hands back.
#pragma once

#include "insert/InsertDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TImageDialog : public TInsertDialog
{
    Q_OBJECT

public:
    QLabel *Label1 = nullptr; // "ID картинки:"
    QLineEdit *EditID = nullptr;
    QLabel *Label4 = nullptr; // "Формат рисунка:"
    QComboBox *ComboBox2 = nullptr;
    QLabel *Label7 = nullptr; // "Название:"
    QLineEdit *Edit1 = nullptr;
    QCheckBox *CheckBox2 = nullptr; // "Оригинальный размер"

protected:
    TImageDialog(const QString &caption, QSize clientSize, QWidget *parent);

    // One row of the form: a caption on the left, its field on the right.
    struct Row
    {
        QLabel *label;
        QWidget *field;
    };
    // Places the rows top to bottom, the check box under them, and makes
    // Tab follow the same order.
    void PlaceRows(std::initializer_list<Row> rows);

    // Where the fields start on their rows, and the height of a row.
    static constexpr int FieldLeft = 112;
    static constexpr int RowHeight = 21;

    // The construct OK hands back, built from the fields.
    virtual QString Construct() const = 0;

    QString Format() const;

private slots:
    void Button1Click();
};
