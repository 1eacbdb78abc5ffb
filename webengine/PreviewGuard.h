// Keeps preview pages off the network and free of script. The program's
// preview pages (the nick's, the page's) are made from the user's own text:
// a link, style sheet or picture in it must not reach out, and a script in
// it must not run.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

class TPreviewGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Lets only the page's own content through (setContent loads it as a
    // data: URL); every other request, a clicked link among them, is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// A web view for a preview page, child of parent: its page lives in profile,
// an off-the-record profile of its own which this gives the guard, and runs
// no script, reads no local file, loads no images and has no context menu.
// The profile must be destroyed after the view (a profile cannot go before
// its pages).
QWebEngineView *CreateGuardedView(QWidget *parent, QWebEngineProfile *profile);
