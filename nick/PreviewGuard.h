// Keeps the nick preview page off the network: segment texts are the user's
// own HTML, and a link or style sheet in one must not reach out.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class TPreviewGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Lets only the page's own content through (setContent loads it as a
    // data: URL); every other request, a clicked link among them, is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
