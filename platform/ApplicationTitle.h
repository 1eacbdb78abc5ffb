// The application title: the suffix of the main window's caption and the
// title of the program's message boxes.
#pragma once

#include <QString>

// Kept out of QGuiApplication::applicationDisplayName on purpose: Qt's X11
// and Windows platforms append the display name to every window title that
// lacks it, which would change every dialog's caption.
inline QString ApplicationTitle()
{
    return QStringLiteral("Lumeridge Page Editor");
}
