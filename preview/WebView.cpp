#include "preview/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPluginLoader>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString &ModuleFileOverride()
{
    static QString file;
    return file;
}

struct LoadedModule
{
    // Never deleted: unloading would take the engine's code from under its
    // threads at exit. Held here, it is still reachable then.
    QPluginLoader *loader = nullptr;
    TWebEngineModule *module = nullptr;
    QString error;
};

// Loaded once and kept for the rest of the run: the engine cannot be shut
// down and started again in one process.
const LoadedModule &Module()
{
    static const LoadedModule loaded = [] {
        LoadedModule result;
        const QString file = TWebView::ModuleFile();
        auto *loader = result.loader = new QPluginLoader(file);
        // A module that does not fit this program fails here, with the
        // message, not later in the middle of a page.
        loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        QObject *instance = loader->instance();
        result.module = qobject_cast<TWebEngineModule *>(instance);
        if (!result.module) {
            result.error = QStringLiteral("%1: %2").arg(file, instance ? QStringLiteral("not the web engine module")
                                                                           : loader->errorString());
            qWarning("Web engine module: %s", qPrintable(result.error));
        }
        return result;
    }();
    return loaded;
}

} // namespace

QString TWebView::ModuleFile()
{
    if (!ModuleFileOverride().isEmpty())
        return ModuleFileOverride();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(LM_WEBENGINE_MODULE_FROM_BIN));
}

void TWebView::SetModuleFile(const QString &file)
{
    ModuleFileOverride() = file;
}

TWebView::TWebView(TWebViewKind kind, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const LoadedModule &loaded = Module();
    if (loaded.module)
        m_engine.reset(loaded.module->CreateView(kind, this, this));
    if (m_engine) {
        layout->addWidget(m_engine->Widget());
        setFocusProxy(m_engine->Widget());
        return;
    }
    m_message = new QLabel(QStringLiteral("Веб-страницы не показываются: не удалось загрузить модуль веб-движка. "
                                          "Переустановите программу."),
                           this);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setToolTip(loaded.error);
    layout->addWidget(m_message);
}

// The engine's view goes first, while this widget is still whole: its page
// and then its profile are destroyed in the order the engine requires.
TWebView::~TWebView() = default;

void TWebView::load(const QUrl &url)
{
    if (m_engine)
        m_engine->Load(url);
}

void TWebView::setHtml(const QString &html, const QUrl &baseUrl)
{
    if (m_engine)
        m_engine->SetHtml(html, baseUrl);
}

void TWebView::setContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl)
{
    if (m_engine)
        m_engine->SetContent(data, mimeType, baseUrl);
}

void TWebView::back()
{
    if (m_engine)
        m_engine->Back();
}

void TWebView::forward()
{
    if (m_engine)
        m_engine->Forward();
}

void TWebView::reload()
{
    if (m_engine)
        m_engine->Reload();
}

void TWebView::stop()
{
    if (m_engine)
        m_engine->Stop();
}

QUrl TWebView::url() const
{
    return m_engine ? m_engine->Url() : QUrl();
}

bool TWebView::IsLoading() const
{
    return m_engine && m_engine->IsLoading();
}

void TWebView::SetImagesEnabled(bool enabled)
{
    if (m_engine)
        m_engine->SetImagesEnabled(enabled);
}

qint64 TWebView::RenderProcessPid() const
{
    return m_engine ? m_engine->RenderProcessPid() : 0;
}

void TWebView::RunApplicationScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!m_engine)
        return;
    m_engine->RunApplicationScript(script, [view = QPointer<TWebView>(this), done](const QVariant &result) {
        if (view && done)
            done(result);
    });
}

void TWebView::EngineLoadStarted()
{
    emit loadStarted();
}

void TWebView::EngineLoadProgress(int percent)
{
    emit loadProgress(percent);
}

void TWebView::EngineLoadFinished(bool ok)
{
    emit loadFinished(ok);
}

void TWebView::EngineBeforeNavigate(const QUrl &url)
{
    emit BeforeNavigate(url);
}

void TWebView::EngineLoadFailed(const QUrl &url, const QString &reason)
{
    emit LoadFailed(url, reason);
}

void TWebView::EngineScrollPositionChanged(const QPointF &position)
{
    emit ScrollPositionChanged(position);
}

void TWebView::EngineRenderProcessChanged(qint64 pid)
{
    emit RenderProcessChanged(pid);
}
