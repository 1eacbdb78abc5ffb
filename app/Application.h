// TApplication: the application object. Failures are shown where each
// command runs (RunCommand); notify() is only the last resort for an
// exception that escaped everything else, so that it is still shown and the
// program goes on.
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
