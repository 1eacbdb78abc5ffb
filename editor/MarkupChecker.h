// TMarkupChecker: the page markup checked as the user types. Each pause in
// typing starts a check of a snapshot of the page (TPageText) in a worker
// thread; its problems are underlined in the memo (red wavy line, message in
// the tool tip). A result that a later edit has made stale is dropped when a
// newer check is due; the typing path only notes which lines changed.
#pragma once

#include "editor/MemoMarks.h"
#include "markup/PageMarkup.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

class TMemo;
class TPageSnapshot;

// The lines edited since some moment, as one range of the lines as they are
// now: lines before it are where they were, lines after it have moved by
// shift. Empty when nothing was edited.
struct TEditedLines
{
    int first = -1;
    int last = -1;
    int shift = 0;

    bool IsEmpty() const { return first < 0; }
    bool Contains(int line) const { return !IsEmpty() && line >= first && line <= last; }
    // Where a line outside the range was at that moment.
    int Before(int line) const { return IsEmpty() || line < first ? line : line - shift; }
    // Where a line of that moment is now, -1 inside the range.
    int Now(int line) const;
    // Lines first.. (removed of them) are now added lines.
    void Replace(int line, int removed, int added);
};

// How much of the page is the same since some moment: its first prefix and
// its last suffix characters (each the whole page when nothing changed).
struct TUnchangedText
{
    qsizetype prefix = std::numeric_limits<qsizetype>::max();
    qsizetype suffix = std::numeric_limits<qsizetype>::max();

    // An edit at position that left added characters there, in a page now
    // size characters long.
    void Edit(qsizetype position, qsizetype added, qsizetype size)
    {
        prefix = std::min(prefix, position);
        suffix = std::max<qsizetype>(0, std::min(suffix, size - (position + added)));
    }
};

class TMarkupChecker : public QObject, public TMemoMarker
{
    Q_OBJECT

public:
    // The pause after the last edit before a check starts. A check that
    // reads the whole page (nothing checked before, or much changed) waits
    // on a huge page until typing stops rather than running between two
    // keys: longer by LongerPerMillionMs for each million characters past
    // the first, at most LongestDelayMs.
    static constexpr int DelayMs = 300;
    static constexpr int LongerPerMillionMs = 60;
    static constexpr int LongestDelayMs = 1500;
    static int PauseFor(qsizetype characters);
    // A check after edits that changed less than this many characters is
    // carried over from the shown one (reading about that much of the page)
    // and waits only DelayMs.
    static constexpr qsizetype CarriedChangeLimit = 1'000'000;
    // True when a page of size characters, unchanged as said, is checked so.
    static bool Carried(TUnchangedText unchanged, qsizetype size);

    explicit TMarkupChecker(TMemo *memo, QObject *parent = nullptr);
    ~TMarkupChecker() override;

    // Off: no checks and no underlines. On: the page is checked at once.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // The check of the page as it stands now: the last result when nothing
    // has changed since its snapshot, else a check made here and now.
    std::shared_ptr<const PageCheck> CurrentCheck();
    // True when the last result is of the page as it stands.
    bool UpToDate() const;
    // How long the next check waits after the last change, in ms; -1 when
    // none waits (tests).
    int WaitingFor() const { return m_timer.isActive() ? m_timer.interval() : -1; }

    QList<TMemoMark> Marks(const QTextBlock &block, int from, int to) const override;

    // What a check found and which of its lines have marks that differ from
    // those of the check before it.
    struct Result
    {
        std::shared_ptr<const PageCheck> check;
        std::vector<int> changedLines; // lines of the checked text, outside the edited range
        std::shared_ptr<const PageCheck> comparedTo;
    };
    // Lines of now (a check of the page as it is now) whose marks differ from
    // those of before (of the page before edited; null: no marks), lines in
    // the edited range left out.
    // A check carried over from before reread only part of the page: the
    // lines outside that part hold before's marks, moved.
    static std::vector<int> ChangedLines(const PageCheck *before, const PageCheck &now, TEditedLines edited);

signals:
    // A check's result is shown.
    void Checked();

private:
    void LinesReplaced(int first, int removed, int added);
    int PauseAfterEdit() const;
    void PageAdopted();
    void Start();
    void SnapshotTaken(const TPageSnapshot &snapshot);
    void Finished();
    void Show(Result result, TEditedLines editedSince, TUnchangedText unchangedSince);

    QPointer<TMemo> m_memo; // may go first
    bool m_enabled = false;
    bool m_taking = false; // a snapshot for the next check is being taken
    QTimer m_timer;
    QFutureWatcher<Result> m_watcher;
    // A check was started and its result is not taken yet. The watcher's
    // own state is not it: the job is done a moment before its result
    // arrives here, and an edit in that moment came after its snapshot.
    bool m_checking = false;
    bool m_restart = false; // an edit came while a check was running
    std::shared_ptr<const PageCheck> m_check;
    // Edits since the shown check's snapshot: the lines they touched get no
    // marks until the next result, the others keep theirs, moved.
    TEditedLines m_edited;
    // Edits since the running check's snapshot.
    TEditedLines m_editedSinceRunning;
    // The same in characters: a check is carried over from the shown one,
    // reading the page only around what changed.
    TUnchangedText m_unchanged;
    TUnchangedText m_unchangedSinceRunning;
};
