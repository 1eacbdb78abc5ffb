#include "browser/WebPage.h"

TWebPage::TWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames inside a page are not the page's address.
    if (isMainFrame)
        emit BeforeNavigate(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
