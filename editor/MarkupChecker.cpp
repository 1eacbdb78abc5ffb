#include "editor/MarkupChecker.h"

#include "editor/Memo.h"
#include "editor/PageText.h"
#include "platform/BackgroundWork.h"

#include <QTextBlock>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

const QColor ProblemColor = QColor(255, 0, 0);

bool SameMarks(const PageCheck &a, const QList<LineProblem> &x, const PageCheck *b, const QList<LineProblem> &y)
{
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (x[i].column != y[i].column || x[i].length != y[i].length ||
            a.Problems()[x[i].index].message != b->Problems()[y[i].index].message)
            return false;
    }
    return true;
}

} // namespace

int TEditedLines::Now(int line) const
{
    if (IsEmpty() || line < first)
        return line;
    return line > last - shift ? line + shift : -1;
}

void TEditedLines::Replace(int line, int removed, int added)
{
    const int delta = added - removed;
    if (IsEmpty()) {
        first = line;
        last = line + std::max(added, 1) - 1;
        shift = delta;
        return;
    }
    // Lines between an earlier edit and this one join the range: one shift
    // cannot say where both sides of them went.
    const int removedLast = line + removed - 1;
    last = last > removedLast ? last + delta : line + std::max(added, 1) - 1;
    first = std::min(first, line);
    shift += delta;
}

TMarkupChecker::TMarkupChecker(TMemo *memo, QObject *parent) : QObject(parent), m_memo(memo)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &TMarkupChecker::Start);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &TMarkupChecker::Finished);
    connect(TPageText::Of(memo->document()), &TPageText::LinesReplaced, this, &TMarkupChecker::LinesReplaced);
    connect(TPageText::Of(memo->document()), &TPageText::PageAdopted, this, &TMarkupChecker::PageAdopted);
    connect(memo->document(), &QTextDocument::contentsChange, this, [this, document = memo->document()](int position, int, int added) {
        const qsizetype size = document->characterCount() - 1;
        m_unchanged.Edit(position, added, size);
        if (m_checking)
            m_unchangedSinceRunning.Edit(position, added, size);
    });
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
        m_taking = false; // its snapshot, when it comes, is not used
        m_check.reset();
        m_edited = {};
        m_unchanged = {};
        m_memo->RemoveMarker(this);
    }
}

bool TMarkupChecker::UpToDate() const
{
    return m_check && m_edited.IsEmpty() && !m_taking && !m_timer.isActive() && !m_checking;
}

// Only notes: the typing path stays as cheap as without the checker.
void TMarkupChecker::LinesReplaced(int first, int removed, int added)
{
    m_edited.Replace(first, removed, added);
    if (m_checking) {
        m_restart = true;
        m_editedSinceRunning.Replace(first, removed, added);
    }
    if (m_enabled)
        m_timer.start(PauseAfterEdit());
}

// A check carried over from the shown one reads the page only around the
// edits: it need not wait for typing to stop, however long the page.
int TMarkupChecker::PauseAfterEdit() const
{
    const qsizetype size = m_memo ? m_memo->document()->characterCount() - 1 : 0;
    if (m_check && Carried(m_unchanged, size))
        return DelayMs;
    return PauseFor(size);
}

bool TMarkupChecker::Carried(TUnchangedText unchanged, qsizetype size)
{
    const qsizetype prefix = std::min(unchanged.prefix, size);
    const qsizetype suffix = std::min(unchanged.suffix, size - prefix);
    return size - prefix - suffix < CarriedChangeLimit;
}

// A page just loaded: no typing to wait for, however long the page.
void TMarkupChecker::PageAdopted()
{
    if (m_enabled && m_timer.isActive())
        m_timer.start(DelayMs);
}

int TMarkupChecker::PauseFor(qsizetype characters)
{
    const qsizetype millions = std::max<qsizetype>(0, characters / 1'000'000 - 1);
    return int(std::min<qsizetype>(DelayMs + millions * LongerPerMillionMs, LongestDelayMs));
}

void TMarkupChecker::Start()
{
    m_timer.stop();
    if (!m_enabled || !m_memo)
        return;
    if (m_checking) {
        m_restart = true; // one check at a time; the newest text is checked next
        return;
    }
    // The snapshot holds every edit made until it is taken.
    m_taking = true;
    TPageText::Of(m_memo->document())->Take(this, [this](const TPageSnapshot &snapshot) { SnapshotTaken(snapshot); });
}

void TMarkupChecker::SnapshotTaken(const TPageSnapshot &snapshot)
{
    if (!m_taking || !m_enabled)
        return;
    m_taking = false;
    m_restart = false;
    m_editedSinceRunning = {};
    m_unchangedSinceRunning = {};
    m_checking = true;
    m_watcher.setFuture(QtConcurrent::run(BackgroundPool(), [snapshot, before = m_check, edited = m_edited,
                                                             unchanged = m_unchanged] {
        LowerThreadPriority();
        Result result;
        std::shared_ptr<const PageCheck> check;
        const PageLines lines = snapshot.Lines();
        QString buffer;
        const PageReader read = [&](qsizetype from, qsizetype to) { return snapshot.Read(lines, from, to, buffer); };
        // Much changed (a page loaded): the whole page is read, a piece at a
        // time, rather than the change in one.
        if (before && Carried(unchanged, lines.Size()))
            check = std::make_shared<const PageCheck>(*before, unchanged.prefix, unchanged.suffix, lines, read);
        else
            check = std::make_shared<const PageCheck>(lines, read);
        result.changedLines = ChangedLines(before.get(), *check, edited);
        result.check = std::move(check);
        result.comparedTo = before;
        return result;
    }));
}

void TMarkupChecker::Finished()
{
    m_checking = false;
    Result result = m_watcher.result();
    if (!m_enabled || !m_memo)
        return;
    if (m_restart) {
        // Stale: the page changed while it was checked. A newer check is due;
        // this one is shown only when there is none to show yet, so that a
        // page typed on without pause still gets its underlines.
        if (!m_check)
            Show(std::move(result), m_editedSinceRunning, m_unchangedSinceRunning);
        if (!m_timer.isActive())
            Start();
        return;
    }
    Show(std::move(result), {}, {});
}

std::vector<int> TMarkupChecker::ChangedLines(const PageCheck *before, const PageCheck &now, TEditedLines edited)
{
    std::vector<int> changed;
    const QList<LineProblem> none;
    const PageLines &map = now.Lines();
    const int firstLine = before ? map.PointAt(now.Reread().start).line : 0;
    const int lines = before ? map.PointAt(now.Reread().end()).line + 1 : map.LineCount();
    for (int line = firstLine; line < lines; ++line) {
        if (edited.Contains(line))
            continue;
        const QList<LineProblem> found = now.ProblemsOnLine(line);
        const QList<LineProblem> had = before ? before->ProblemsOnLine(edited.Before(line)) : none;
        if (!SameMarks(now, found, before, had))
            changed.push_back(line);
    }
    return changed;
}

// Only lines whose marks change are coloured again: the lines edited since
// the shown result, and those where the new result differs from it.
void TMarkupChecker::Show(Result result, TEditedLines editedSince, TUnchangedText unchangedSince)
{
    const QTextDocument *document = m_memo->document();
    const int lineCount = document->blockCount();
    std::vector<std::pair<int, int>> remark;
    auto add = [&remark](int first, int last) {
        if (!remark.empty() && first <= remark.back().second + 1)
            remark.back().second = std::max(remark.back().second, last);
        else
            remark.push_back({first, last});
    };
    if (result.comparedTo != m_check) {
        add(0, lineCount - 1); // compared with a result no longer shown
    } else {
        if (!m_edited.IsEmpty())
            add(m_edited.first, m_edited.last);
        for (int line : result.changedLines) {
            if (const int now = editedSince.Now(line); now >= 0)
                add(now, now);
        }
        if (!editedSince.IsEmpty())
            add(editedSince.first, editedSince.last);
    }
    // The old result (tens of thousands of messages on a large page) is
    // freed on a worker, not between two keys.
    BackgroundPool()->start([old = std::exchange(m_check, std::move(result.check)),
                             compared = std::move(result.comparedTo)] { LowerThreadPriority(); });
    m_edited = editedSince;
    m_unchanged = unchangedSince;
    std::sort(remark.begin(), remark.end());
    for (const auto &[first, last] : remark)
        m_memo->RemarkBlocks(first, last);
    emit Checked();
}

std::shared_ptr<const PageCheck> TMarkupChecker::CurrentCheck()
{
    if (UpToDate())
        return m_check;
    const TPageSnapshot snapshot = TPageText::Of(m_memo->document())->TakeNow();
    const PageLines lines = snapshot.Lines();
    QString buffer;
    return std::make_shared<const PageCheck>(
        lines, [&](qsizetype from, qsizetype to) { return snapshot.Read(lines, from, to, buffer); });
}

QList<TMemoMark> TMarkupChecker::Marks(const QTextBlock &block, int from, int to) const
{
    static const QTextCharFormat problemFormat = WavyUnderline(ProblemColor);
    QList<TMemoMark> marks;
    const int line = block.blockNumber();
    // A line edited since the result's snapshot gets none; the others get
    // theirs from where the line was then.
    if (!m_check || m_edited.Contains(line))
        return marks;
    const QList<MarkupProblem> &problems = m_check->Problems();
    for (const LineProblem &piece : m_check->ProblemsOnLine(m_edited.Before(line))) {
        if (piece.column >= to || piece.column + piece.length <= from)
            continue;
        const MarkupProblem &problem = problems[piece.index];
        marks.append(
            {int(piece.column), int(std::max<qsizetype>(piece.length, 1)), problemFormat, problem.message});
    }
    return marks;
}
