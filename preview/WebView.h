// TWebView: a web view of the program. The web engine lives in a module
// loaded the first time a view is made (see WebEngineModule.h); this widget
// holds the engine's view and passes the program's calls and the engine's
// reports through. When the module cannot be loaded it shows a message in
// its place, and every call does nothing.
#pragma once

#include "preview/WebEngineModule.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

class TWebView : public QWidget, private TWebEngineEvents
{
    Q_OBJECT

public:
    // Loads the module on first use, then makes the engine's view.
    explicit TWebView(TWebViewKind kind, QWidget *parent = nullptr);
    ~TWebView() override;

    // False when the module could not be loaded: the message is shown.
    bool EngineLoaded() const { return m_engine != nullptr; }
    // The message shown instead of the page, or null.
    QLabel *MissingMessage() const { return m_message; }

    void load(const QUrl &url);
    void setHtml(const QString &html, const QUrl &baseUrl = QUrl());
    void setContent(const QByteArray &data, const QString &mimeType, const QUrl &baseUrl = QUrl());
    void back();
    void forward();
    void reload();
    void stop();
    QUrl url() const;
    bool IsLoading() const;
    void SetImagesEnabled(bool enabled);
    qint64 RenderProcessPid() const;
    // Runs script in the program's own script world; done gets the result
    // (never called when the engine is missing, nor after the view is gone).
    void RunApplicationScript(const QString &script, std::function<void(const QVariant &)> done);

    // The module's file as the program looks for it: beside the program's
    // folder as installed, which the build tree mirrors.
    static QString ModuleFile();
    // Tests: look for the module in file instead (before any view is made).
    static void SetModuleFile(const QString &file);

signals:
    void loadStarted();
    void loadProgress(int percent);
    void loadFinished(bool ok);
    void BeforeNavigate(const QUrl &url);
    void LoadFailed(const QUrl &url, const QString &reason);
    void ScrollPositionChanged(const QPointF &position);
    void RenderProcessChanged(qint64 pid);

private:
    void EngineLoadStarted() override;
    void EngineLoadProgress(int percent) override;
    void EngineLoadFinished(bool ok) override;
    void EngineBeforeNavigate(const QUrl &url) override;
    void EngineLoadFailed(const QUrl &url, const QString &reason) override;
    void EngineScrollPositionChanged(const QPointF &position) override;
    void EngineRenderProcessChanged(qint64 pid) override;

    std::unique_ptr<TWebEngineView> m_engine;
    QLabel *m_message = nullptr;
};
