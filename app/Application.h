// TApplication: the application object with the program's one exception
// barrier. An exception escaping any event handler is shown in the error box
// and the program goes on.
#pragma once

#include <QApplication>
#include <QTranslator>

class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Qt's own dialogs (colour, font, file) speak Russian like the rest of
    // the program, whatever the system's language.
    QTranslator m_qtTranslator;
};
