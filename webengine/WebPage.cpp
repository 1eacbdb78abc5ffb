#include "webengine/WebPage.h"

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames inside a page are not the page's address; nor is a page the
    // program puts in itself (setHtml loads it as a data: address).
    if (isMainFrame && url.scheme() != QStringLiteral("data"))
        emit BeforeNavigate(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
