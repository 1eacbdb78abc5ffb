// The engine's own view inside one of the program's web views, for tests
// that read the page or the engine's settings. Tests that include this link
// Qt WebEngine themselves; the program does not.
#pragma once

#include "preview/WebView.h"

#include <QWebEngineView>

inline QWebEngineView *EngineView(const TWebView *view)
{
    return view ? view->findChild<QWebEngineView *>() : nullptr;
}
