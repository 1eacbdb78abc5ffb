/*
 * Confines a preview in two layers: an interceptor on the profile filters requests by scheme, and
 * page settings stop what needs no request, such as inline script.
 */
#include "webengine/PreviewGuard.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

void TPreviewGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    info.block(info.requestUrl().scheme() != QStringLiteral("data"));
}

QWebEngineView *CreateGuardedView(QWidget *parent, QWebEngineProfile *profile)
{
    // The profile doesn't own its interceptor, so parenting ties their lifetimes.
    profile->setUrlRequestInterceptor(new TPreviewGuard(profile));
    auto *view = new QWebEngineView(parent);
    view->setPage(new QWebEnginePage(profile, view));
    // Must follow setPage: these are the current page's settings.
    QWebEngineSettings *settings = view->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Pictures embedded as data: URLs pass the interceptor.
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}
