// Opening an address with the desktop's default handler, and hearing back
// whether that worked.
#pragma once

#include <QString>

#include <functional>

class QObject;
class QUrl;
class QWidget;

// The message shown when the desktop could not open an address.
inline const QString AutoMethodFailed = QStringLiteral("Авто метод потерпел неудачу.");

// Hands url to the desktop's default handler and returns at once; done
// (when set) runs later in context's thread with whether the handler
// accepted it. A handler still running after a few seconds counts as
// accepted. On X11 desktops this is xdg-open, whose exit status says so;
// elsewhere the system's own answer.
void OpenUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> done);

// OpenUrl, with AutoMethodFailed in a message box over parent when the
// desktop could not open url.
void OpenUrlOrReport(const QUrl &url, QWidget *parent);
