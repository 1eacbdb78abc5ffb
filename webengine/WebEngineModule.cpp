// The web engine module: the program's web views over Qt WebEngine. Loaded
// by TWebView the first time a view is made.
#include "preview/WebEngineModule.h"
#include "webengine/PreviewGuard.h"
#include "webengine/WebPage.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QString UserAgent = QStringLiteral("Quilltag Browser");

// The engine's code for a load given up on purpose (Stop, or another
// navigation begun meanwhile): nothing to report.
constexpr int LoadAborted = -3;

class TEngineView final : public TWebEngineView
{
public:
    TEngineView(TWebViewKind kind, QWidget *host, TWebEngineEvents *events)
    {
        // A profile of the view's own and off the record: the personal
        // page's address carries the password, and preview pages are the
        // user's text, so nothing of them (history, cache, cookies) may
        // reach the disk.
        m_profile = new QWebEngineProfile;
        if (kind == TWebViewKind::Preview) {
            m_view = CreateGuardedView(host, m_profile);
        } else {
            m_profile->setHttpUserAgent(UserAgent);
            m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
            m_view = new QWebEngineView(host);
            auto *page = new TWebPage(m_profile, m_view);
            QObject::connect(page, &TWebPage::BeforeNavigate, m_view,
                             [events](const QUrl &url) { events->EngineBeforeNavigate(url); });
            // The engine's own error page is left off: a failed address
            // gets a message in the program's language instead.
            page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
            m_view->setPage(page);
        }
        QWebEnginePage *page = m_view->page();
        QObject::connect(page, &QWebEnginePage::loadStarted, m_view, [events] { events->EngineLoadStarted(); });
        QObject::connect(page, &QWebEnginePage::loadProgress, m_view,
                         [events](int percent) { events->EngineLoadProgress(percent); });
        QObject::connect(page, &QWebEnginePage::loadFinished, m_view,
                         [events](bool ok) { events->EngineLoadFinished(ok); });
        QObject::connect(page, &QWebEnginePage::scrollPositionChanged, m_view,
                         [events](const QPointF &position) { events->EngineScrollPositionChanged(position); });
        QObject::connect(page, &QWebEnginePage::renderProcessPidChanged, m_view,
                         [events](qint64 pid) { events->EngineRenderProcessChanged(pid); });
        QObject::connect(page, &QWebEnginePage::loadingChanged, m_view, [events](const QWebEngineLoadingInfo &info) {
            // A page the server answered with an error status is the
            // server's to show.
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() != LoadAborted)
                events->EngineLoadFailed(info.url(), info.errorString());
        });
    }

    ~TEngineView() override
    {
        // Nothing reported to a host being destroyed; the view and its page
        // before their profile, as the engine requires.
        QObject::disconnect(m_view->page(), nullptr, m_view, nullptr);
        delete m_view;
        delete m_profile;
    }

    QWidget *Widget() override { return m_view; }
    void Load(const QUrl &url) override { m_view->load(url); }
    void SetHtml(const QString &html, const QUrl &baseUrl) override { m_view->setHtml(html, baseUrl); }
    void SetContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl) override
    {
        m_view->setContent(data, mimeType, baseUrl);
    }
    void Back() override { m_view->back(); }
    void Forward() override { m_view->forward(); }
    void Reload() override { m_view->reload(); }
    void Stop() override { m_view->stop(); }
    QUrl Url() const override { return m_view->url(); }
    bool IsLoading() const override { return m_view->page()->isLoading(); }
    void SetImagesEnabled(bool enabled) override
    {
        m_view->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, enabled);
    }
    qint64 RenderProcessPid() const override { return m_view->page()->renderProcessPid(); }
    void RunApplicationScript(const QString &script, const std::function<void(const QVariant &)> &done) override
    {
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
    }

private:
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
};

class TWebEngineModuleImpl : public QObject, public TWebEngineModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TWebEngineModule_iid)
    Q_INTERFACES(TWebEngineModule)

public:
    // Before the engine's first view: the views are drawn by Qt Quick's
    // software renderer, so that a window keeps its ordinary surface (see
    // preview/WebEngineStart.h).
    TWebEngineModuleImpl() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    TWebEngineView *CreateView(TWebViewKind kind, QWidget *host, TWebEngineEvents *events) override
    {
        return new TEngineView(kind, host, events);
    }
};

} // namespace

#include "WebEngineModule.moc"
