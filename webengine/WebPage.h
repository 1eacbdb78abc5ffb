// TWebPage: the browser page's web page, which reports every navigation of
// the main frame before it starts.
#pragma once

#include <QWebEnginePage>

class TWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    TWebPage(QWebEngineProfile *profile, QObject *parent);

signals:
    // Typed, clicked, redirected, history and reload navigations alike.
    void BeforeNavigate(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
