// TInsertDialog: what every insertion dialog shares: a fixed-size window
// centred on the screen in the dialogs' font, the OK and Cancel buttons at
// its bottom right, and the construct it hands back on OK. The dialogs hold
// no page; whoever opens one inserts what it hands back.
#pragma once

#include <QDialog>

#include <initializer_list>
#include <optional>

class QLabel;
class QPushButton;

class TInsertDialog : public QDialog
{
    Q_OBJECT

public:
    QPushButton *Button1 = nullptr; // "OK", the default button
    QPushButton *Button2 = nullptr; // "Отмена"

    // Shows the dialog modally: the construct built from its fields on OK,
    // nothing on Отмена or Escape.
    std::optional<QString> Execute();
    // The construct of the latest OK since the dialog was last shown;
    // nothing while it is open or after it was cancelled.
    const std::optional<QString> &Result() const { return m_result; }

protected:
    // clientSize is the fixed size of the window's inside.
    TInsertDialog(const QString &caption, QSize clientSize, QWidget *parent);

    // Hands construct back and closes the dialog.
    void AcceptWith(const QString &construct);

    // Makes Tab walk the given controls in order, then OK and Отмена; the
    // first of them gets the focus whenever the dialog opens.
    void SetTabOrder(std::initializer_list<QWidget *> controls);
    void SetInitialFocus(QWidget *control) { m_initialFocus = control; }

    void showEvent(QShowEvent *event) override;

    QLabel *NewLabel(const QString &text, const QRect &geometry);

private slots:
    void Button2Click();

private:
    QWidget *m_initialFocus = nullptr;
    std::optional<QString> m_result;
};
