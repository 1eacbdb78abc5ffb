// TFinishF: shows the page joined into one line and copies it to the
// clipboard with one button.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFinishF : public QDialog
{
    Q_OBJECT

public:
    explicit TFinishF(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void Button1Click();
    void Edit1Click();

private:
    bool m_clickWithoutFocus = false;
};
