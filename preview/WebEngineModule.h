// What passes between the program and its web engine module. The module
// (webengine/) is the only part of the program that links Qt WebEngine: it
// is loaded the first time a web view is made, so that a run that never
// shows one never maps the engine's libraries.
//
// Only abstract classes with inline members cross the boundary: the
// program and the module each have their own copy of nothing but these
// declarations.
#pragma once

#include <QtPlugin>

#include <functional>

class QByteArray;
class QPointF;
class QString;
class QUrl;
class QVariant;
class QWidget;

// The kinds of web view the program shows.
enum class TWebViewKind {
    // The site, in a profile of its own kept off the disk; every navigation
    // of the main frame reported before it starts; no engine error page.
    Browser,
    // A preview page made from the user's own text: off the network, no
    // script, no local files, no images, no context menu.
    Preview,
};

// What the engine reports, called on the window's thread.
class TWebEngineEvents
{
public:
    virtual void EngineLoadStarted() = 0;
    virtual void EngineLoadProgress(int percent) = 0;
    virtual void EngineLoadFinished(bool ok) = 0;
    // A navigation of the main frame about to start (Browser only).
    virtual void EngineBeforeNavigate(const QUrl &url) = 0;
    // An address that gave nothing at all: no such host, connection
    // refused, time-out. Not an error status the server answered with, nor
    // a load given up on purpose.
    virtual void EngineLoadFailed(const QUrl &url, const QString &reason) = 0;
    virtual void EngineScrollPositionChanged(const QPointF &position) = 0;
    // The process drawing the page started, or another took its place.
    virtual void EngineRenderProcessChanged(qint64 pid) = 0;

protected:
    ~TWebEngineEvents() = default;
};

// One web view of the engine, made by the module.
class TWebEngineView
{
public:
    virtual ~TWebEngineView() = default;
    // The engine's widget, a child of the host given to the module.
    virtual QWidget *Widget() = 0;
    virtual void Load(const QUrl &url) = 0;
    // A page of the program's own, not a navigation.
    virtual void SetHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void SetContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    virtual QUrl Url() const = 0;
    virtual bool IsLoading() const = 0;
    virtual void SetImagesEnabled(bool enabled) = 0;
    // The engine's process drawing the page (0 until a load starts).
    virtual qint64 RenderProcessPid() const = 0;
    // Runs script in the program's own script world, which page scripts
    // being off does not stop; done gets its result.
    virtual void RunApplicationScript(const QString &script, const std::function<void(const QVariant &)> &done) = 0;
};

// The module's entry, found with QPluginLoader.
class TWebEngineModule
{
public:
    virtual ~TWebEngineModule() = default;
    // A view of the kind inside host; events outlive the view.
    virtual TWebEngineView *CreateView(TWebViewKind kind, QWidget *host, TWebEngineEvents *events) = 0;
};

#define TWebEngineModule_iid "example.kestrin_software.LumeridgePageEditor.WebEngineModule/1"
Q_DECLARE_INTERFACE(TWebEngineModule, TWebEngineModule_iid)
