/*
 * Loads Qt's Russian translation, and reports a std::exception thrown during event delivery
 * instead of letting it unwind through the event loop.
 */
#include "app/Application.h"

#include "platform/ErrorBox.h"

#include <QLibraryInfo>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    if (m_qtTranslator.load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslator);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ReportException(error);
    }
    // Reached only after an exception: the event counts as unhandled.
    return false;
}
