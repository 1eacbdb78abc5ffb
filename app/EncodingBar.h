// TEncodingBar: the bar above the memo that says an opened page file looks
// like UTF-8 rather than Windows-1251 and offers to read it as UTF-8. It
// never blocks: the page can be edited while it is shown.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

class TEncodingBar : public QFrame
{
    Q_OBJECT

public:
    explicit TEncodingBar(QWidget *parent = nullptr);

    // Shows the bar for the page file named fileName (without its folder).
    void ShowFor(const QString &fileName);

    QLabel *Label1 = nullptr;
    QPushButton *ButtonUtf8 = nullptr;  // "Читать как UTF-8"
    QPushButton *ButtonClose = nullptr; // "Оставить как есть"

signals:
    // The user asked to read the file as UTF-8.
    void ReinterpretRequested();

private slots:
    void ButtonUtf8Click();
    void ButtonCloseClick();
};
