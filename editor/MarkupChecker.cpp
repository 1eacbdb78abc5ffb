#include "editor/MarkupChecker.h"

#include "editor/Memo.h"

#include <QTextBlock>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The plain text with "\n" between blocks: positions are the document's.
QString Snapshot(const QTextDocument *document)
{
    return document->toPlainText();
}

const QColor ProblemColor = QColor(255, 0, 0);

// Where two checks' problems first differ, as a page position; -1 when
// they are the same.
qsizetype FirstDifference(const PageCheck *a, const PageCheck *b)
{
    const QList<MarkupProblem> none;
    const QList<MarkupProblem> &x = a ? a->Problems() : none;
    const QList<MarkupProblem> &y = b ? b->Problems() : none;
    const qsizetype common = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (x[i].span != y[i].span || x[i].message != y[i].message)
            return std::min(x[i].span.start, y[i].span.start);
    }
    if (x.size() > common)
        return x[common].span.start;
    if (y.size() > common)
        return y[common].span.start;
    return -1;
}

} // namespace

TMarkupChecker::TMarkupChecker(TMemo *memo, QObject *parent) : QObject(parent), m_memo(memo)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &TMarkupChecker::Start);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &TMarkupChecker::Finished);
    connect(memo->document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int) { DocumentChanged(from); });
}

TMarkupChecker::~TMarkupChecker()
{
    m_watcher.waitForFinished();
    if (m_memo)
        m_memo->RemoveMarker(this);
}

void TMarkupChecker::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        m_memo->AddMarker(this);
        Start();
    } else {
        m_timer.stop();
        m_restart = false;
        m_check.reset();
        m_changedFrom = -1;
        m_memo->RemoveMarker(this);
    }
}

void TMarkupChecker::DocumentChanged(int from)
{
    // Only notes: the typing path stays as cheap as without the checker.
    if (m_check && (m_changedFrom < 0 || from < m_changedFrom))
        m_changedFrom = from;
    if (m_watcher.isRunning()) {
        m_restart = true;
        m_runningFrom = m_runningFrom < 0 ? from : std::min(m_runningFrom, from);
    }
    if (m_enabled)
        m_timer.start();
}

void TMarkupChecker::Start()
{
    m_timer.stop();
    if (!m_enabled || !m_memo)
        return;
    if (m_watcher.isRunning()) {
        m_restart = true; // one check at a time; the newest text is checked next
        return;
    }
    m_restart = false;
    m_runningFrom = -1;
    m_watcher.setFuture(QtConcurrent::run([text = Snapshot(m_memo->document())] {
        return std::shared_ptr<const PageCheck>(std::make_shared<PageCheck>(text));
    }));
}

void TMarkupChecker::Finished()
{
    std::shared_ptr<const PageCheck> check = m_watcher.result();
    if (!m_enabled || !m_memo)
        return;
    if (m_restart) {
        // Stale: the page changed while it was checked. A newer check is due;
        // this one is shown only when there is none to show yet, so that a
        // page typed on without pause still gets its underlines.
        if (!m_check)
            Show(std::move(check), m_runningFrom);
        if (!m_timer.isActive())
            Start();
        return;
    }
    Show(std::move(check), -1);
}

void TMarkupChecker::Show(std::shared_ptr<const PageCheck> check, int changedFrom)
{
    // Blocks whose marks may change: from the first edit the old result did
    // not know of, or from the first problem that differs, to the end.
    qsizetype from = FirstDifference(m_check.get(), check.get());
    if (m_changedFrom >= 0)
        from = from < 0 ? m_changedFrom : std::min<qsizetype>(from, m_changedFrom);
    m_check = std::move(check);
    m_changedFrom = changedFrom;
    if (from >= 0) {
        const QTextDocument *document = m_memo->document();
        const int first =
            document->findBlock(int(std::min<qsizetype>(from, document->characterCount() - 1))).blockNumber();
        m_memo->RemarkBlocks(std::max(first, 0), document->blockCount() - 1);
    }
    emit Checked();
}

std::shared_ptr<const PageCheck> TMarkupChecker::CurrentCheck()
{
    if (UpToDate())
        return m_check;
    return std::make_shared<const PageCheck>(Snapshot(m_memo->document()));
}

QList<TMemoMark> TMarkupChecker::Marks(const QTextBlock &block, int from, int to) const
{
    QList<TMemoMark> marks;
    if (!m_check)
        return marks;
    // A block the result does not know as it stands gets none.
    if (m_changedFrom >= 0 && block.position() + block.length() > m_changedFrom)
        return marks;
    const QList<MarkupProblem> &problems = m_check->Problems();
    for (const LineProblem &piece : m_check->ProblemsOnLine(block.blockNumber())) {
        if (piece.column >= to || piece.column + piece.length <= from)
            continue;
        const MarkupProblem &problem = problems[piece.index];
        marks.append({int(piece.column), int(std::max<qsizetype>(piece.length, 1)), WavyUnderline(ProblemColor),
                      problem.message});
    }
    return marks;
}
