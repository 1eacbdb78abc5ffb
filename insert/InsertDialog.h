// TInsertDialog: what every insertion dialog shares: the memo it inserts
// into, a fixed-size window centred on the screen in the dialogs' font, and
// the OK and Cancel buttons at its bottom right.
#pragma once

#include <QDialog>

#include <initializer_list>

class QLabel;
class QPushButton;
class TMemo;

class TInsertDialog : public QDialog
{
    Q_OBJECT

public:
    QPushButton *Button1 = nullptr; // "OK", the default button
    QPushButton *Button2 = nullptr; // "Отмена"

protected:
    // clientSize is the fixed size of the window's inside.
    TInsertDialog(TMemo *memo, const QString &caption, QSize clientSize, QWidget *parent);

    // Puts text in place of the memo's selection and closes the dialog.
    void InsertAndClose(const QString &text);

    // Makes Tab walk the given controls in order, then OK and Отмена; the
    // first of them gets the focus whenever the dialog opens.
    void SetTabOrder(std::initializer_list<QWidget *> controls);
    void SetInitialFocus(QWidget *control) { m_initialFocus = control; }

    void showEvent(QShowEvent *event) override;

    QLabel *NewLabel(const QString &text, const QRect &geometry);

private slots:
    void Button2Click();

private:
    TMemo *m_memo;
    QWidget *m_initialFocus = nullptr;
};
