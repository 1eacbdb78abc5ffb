// TMarkupChecker: the page markup checked as the user types. Each pause in
// typing starts a check of a snapshot of the page in a worker thread; its
// problems are underlined in the memo (red wavy line, message in the tool
// tip). A result that a later edit has made stale is dropped when a newer
// check is due; the typing path only notes where the page changed.
#pragma once

#include "editor/MemoMarks.h"
#include "markup/PageMarkup.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class TMemo;

class TMarkupChecker : public QObject, public TMemoMarker
{
    Q_OBJECT

public:
    // The pause after the last edit before a check starts.
    static constexpr int DelayMs = 300;

    explicit TMarkupChecker(TMemo *memo, QObject *parent = nullptr);
    ~TMarkupChecker() override;

    // Off: no checks and no underlines. On: the page is checked at once.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // The check of the page as it stands now: the last result when nothing
    // has changed since its snapshot, else a check made here and now.
    std::shared_ptr<const PageCheck> CurrentCheck();
    // True when the last result is of the page as it stands.
    bool UpToDate() const { return m_check && m_changedFrom < 0 && !m_timer.isActive() && !m_watcher.isRunning(); }

    QList<TMemoMark> Marks(const QTextBlock &block, int from, int to) const override;

signals:
    // A check's result is shown.
    void Checked();

private:
    void DocumentChanged(int from);
    void Start();
    void Finished();
    void Show(std::shared_ptr<const PageCheck> check, int changedFrom);

    QPointer<TMemo> m_memo; // may go first
    bool m_enabled = false;
    QTimer m_timer;
    QFutureWatcher<std::shared_ptr<const PageCheck>> m_watcher;
    bool m_restart = false; // an edit came while a check was running
    int m_runningFrom = -1; // edits since the running check's snapshot
    std::shared_ptr<const PageCheck> m_check;
    // The first page position edited since the shown check's snapshot, -1
    // for none: blocks from there on get no marks until the next result.
    int m_changedFrom = -1;
};
