// TPagePreviewPane: the page as the site would show it, beside the memo. It
// follows the memo's text a moment after the last edit, keeps its scroll
// place across updates and brings the part being edited into view. The web
// view is made only once the pane is first shown, after the window is up:
// nobody waits for the web engine at start-up.
#pragma once

#include "markup/PagePreview.h"

#include <QFutureWatcher>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class TMemo;
class TWebView;

class TPagePreviewPane : public QWidget
{
    Q_OBJECT

public:
    // The pause after the last edit before the preview is made again.
    static constexpr int DelayMs = 250;
    // setContent passes the page as a data: URL, which the engine takes up
    // to 2 MB: a longer page is shown a part around the caret.
    static constexpr qsizetype ContentLimit = 2 * 1000 * 1000 - 4096;
    // How much of a page too long to show whole is shown around the caret
    // (characters, in whole lines). The engine lays the part out again after
    // every pause in typing, some 2 ms for each thousand characters of an
    // ordinary page: a few screens' worth keeps that well under the pause.
    static constexpr qsizetype PartLength = 20000;

    TPagePreviewPane(TMemo *memo, const QString &siteAddress, QWidget *parent = nullptr);
    ~TPagePreviewPane() override;

    // Null until the pane has been shown.
    TWebView *WebView() const { return m_view; }
    // The preview last put into the view.
    const PreviewPage &Page() const { return m_page; }
    // The memo document's revision that preview was made from (-1: none yet).
    int Revision() const { return m_revision; }

signals:
    // A preview is in the view and scrolled into place.
    void Updated();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateView();
    void Schedule();
    void Render();
    void Rendered();
    void Loaded(bool ok);
    void LowerRenderer();

    QPointer<TMemo> m_memo;
    const QString m_siteAddress;
    QWidget *m_holder = nullptr; // holds the view
    TWebView *m_view = nullptr;
    QTimer m_timer;
    QFutureWatcher<PreviewPage> m_watcher;
    bool m_dirty = true;  // the memo changed since the last preview was made
    bool m_again = false; // ... while one was being made
    // The page or its part read, on the worker.
    std::shared_ptr<QString> m_text = std::make_shared<QString>();
    PreviewPage m_page;
    // Where the next preview's parse may start, found in the text as it was
    // before m_unchangedBefore (see ParseMarkupPiece); m_unchangedSinceTaken
    // is the same for the text of the preview being made.
    std::vector<qsizetype> m_resumePoints;
    qsizetype m_unchangedBefore = 0;
    qsizetype m_unchangedSinceTaken = 0;
    int m_revision = -1;
    int m_renderedRevision = -1;  // of the preview being made
    bool m_loaded = false;        // m_page is what the view shows
    QPointF m_scroll;             // where the view was before the new page
};
