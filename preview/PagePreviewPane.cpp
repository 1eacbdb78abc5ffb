#include "preview/PagePreviewPane.h"

#include "editor/Memo.h"
#include "editor/PageText.h"
#include "platform/BackgroundWork.h"
#include "preview/WebView.h"

#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace {

// The whole page when it fits the view's content limit, else the part
// around the caret.
PreviewPage RenderFitting(const PageLines &lines, const PageReader &read, PreviewSettings settings)
{
    PreviewPage page = RenderPreview(lines, read, settings);
    if (!page.partial && page.html.size() * 3 > TPagePreviewPane::ContentLimit &&
        page.html.toUtf8().size() > TPagePreviewPane::ContentLimit) {
        settings.wholePageLimit = 0;
        page = RenderPreview(lines, read, settings);
    }
    return page;
}

// Run in the application's own script world, which page scripts being off
// does not stop: back to where the view was, then the caret's part brought
// into view when it is off screen.
QString PlaceScript(QPointF scroll)
{
    return QStringLiteral("window.scrollTo(%1, %2);"
                          "(function () {"
                          "  var caret = document.getElementById('%3');"
                          "  if (!caret) return;"
                          "  var box = caret.getBoundingClientRect();"
                          "  if (box.top < 0 || box.bottom > window.innerHeight)"
                          "    caret.scrollIntoView({block: 'center'});"
                          "})();")
        .arg(scroll.x())
        .arg(scroll.y())
        .arg(PreviewCaretAnchor);
}

} // namespace

TPagePreviewPane::TPagePreviewPane(TMemo *memo, const QString &siteAddress, QWidget *parent)
    : QWidget(parent), m_memo(memo), m_siteAddress(siteAddress)
{
    m_holder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_holder);

    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &TPagePreviewPane::Render);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &TPagePreviewPane::Rendered);
    connect(memo->document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        // The text before the first change is what the resume points were
        // found in.
        m_unchangedBefore = std::min<qsizetype>(m_unchangedBefore, position);
        m_unchangedSinceTaken = std::min<qsizetype>(m_unchangedSinceTaken, position);
        Schedule();
    });
}

TPagePreviewPane::~TPagePreviewPane()
{
    m_watcher.waitForFinished();
}

void TPagePreviewPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the window has painted: making the view starts the engine.
    if (!m_view)
        QTimer::singleShot(0, this, &TPagePreviewPane::CreateView);
    else if (m_dirty)
        m_timer.start();
}

void TPagePreviewPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden, the pane keeps no copy of the page (a preview being made keeps
    // its own until it is done).
    m_text = std::make_shared<QString>();
}

void TPagePreviewPane::CreateView()
{
    if (m_view || !isVisible())
        return;
    m_view = new TWebView(TWebViewKind::Preview, m_holder);
    m_holder->layout()->addWidget(m_view);
    connect(m_view, &TWebView::loadFinished, this, &TPagePreviewPane::Loaded);
    connect(m_view, &TWebView::loadStarted, this, &TPagePreviewPane::LowerRenderer);
    connect(m_view, &TWebView::RenderProcessChanged, this, &TPagePreviewPane::LowerRenderer);
    connect(m_view, &TWebView::ScrollPositionChanged, this, [this](const QPointF &position) {
        // Not the jump to the top of a page being loaded.
        if (!m_view->IsLoading())
            m_scroll = position;
    });
    Render();
}

void TPagePreviewPane::Schedule()
{
    m_dirty = true;
    if (m_view && isVisible())
        m_timer.start();
}

void TPagePreviewPane::Render()
{
    m_timer.stop();
    if (!m_view || !m_memo || !isVisible())
        return;
    if (m_watcher.isRunning()) {
        m_again = true;
        return;
    }
    m_dirty = false;
    m_again = false;
    // The text from the copy kept beside the memo: the window's thread does
    // not copy the whole page for every preview.
    TPageText::Of(m_memo->document())->Take(this, [this](const TPageSnapshot &snapshot) {
        if (!m_memo)
            return;
        if (m_watcher.isRunning()) {
            m_again = true;
            return;
        }
        PreviewSettings settings;
        settings.siteAddress = m_siteAddress;
        settings.caret = m_memo->textCursor().position();
        settings.partLength = PartLength;
        settings.resumePoints = m_resumePoints;
        settings.unchangedBefore = m_unchangedBefore;
        m_unchangedSinceTaken = std::numeric_limits<qsizetype>::max();
        m_renderedRevision = snapshot.Revision();
        // One preview is made at a time: the page's text goes into the
        // same memory each time.
        m_watcher.setFuture(QtConcurrent::run(BackgroundPool(), [snapshot, settings, text = m_text] {
            LowerThreadPriority();
            const PageLines lines = snapshot.Lines();
            return RenderFitting(lines, [&](qsizetype from, qsizetype to) {
                return snapshot.Read(lines, from, to, *text);
            }, settings);
        }));
    });
}

void TPagePreviewPane::Rendered()
{
    PreviewPage page = m_watcher.result();
    m_resumePoints = page.resumePoints;
    m_unchangedBefore = m_unchangedSinceTaken;
    if (m_again) {
        Render();
        return;
    }
    if (!m_view)
        return;
    m_revision = m_renderedRevision;
    // The same page again (an edit and its undo, a change the preview does
    // not show): the view keeps what it shows instead of loading it anew.
    if (page.html == m_page.html && m_loaded) {
        m_page = std::move(page);
        emit Updated();
        return;
    }
    m_page = std::move(page);
    m_loaded = false;
    m_view->setContent(m_page.html.toUtf8(), QStringLiteral("text/html;charset=utf-8"));
}

// The engine draws the page in a process of its own, which would otherwise
// compete with the window's thread for the cores while the user types: it
// steps back as the check and the preview's workers do: when the engine
// starts it or another takes its place, and as each load starts and ends,
// for the engine may set its priority back meanwhile (it can when the
// program runs with the right to raise priorities).
void TPagePreviewPane::LowerRenderer()
{
    LowerProcessPriority(m_view->RenderProcessPid());
}

void TPagePreviewPane::Loaded(bool ok)
{
    LowerRenderer();
    m_loaded = ok;
    if (!ok) {
        emit Updated();
        return;
    }
    m_view->RunApplicationScript(PlaceScript(m_scroll), [pane = QPointer<TPagePreviewPane>(this)](const QVariant &) {
        if (pane)
            emit pane->Updated();
    });
}
