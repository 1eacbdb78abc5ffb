// TSpellMarker: the misspelt words of the page's reader text, marked in the
// memo with a red wavy underline (never the markup's own words). Only blocks
// the memo colours are looked at, and only through the checker's cache:
// words not checked yet go to a worker, and the blocks that held them are
// marked again once it is done. The word being typed is left alone until
// the caret leaves it.
#pragma once

#include "editor/MemoMarks.h"

#include <QFutureWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class SpellChecker;
class TMemo;

// A word of the document: its start and length.
struct TDocumentWord
{
    int start = 0;
    int length = 0;
};

class TSpellMarker : public QObject, public TMemoMarker
{
    Q_OBJECT

public:
    // Not a child of memo: its owner destroys it while memo is still whole.
    explicit TSpellMarker(TMemo *memo);
    ~TSpellMarker() override;

    // Where the dictionaries and the personal word list are. Nothing is read
    // yet: the dictionaries take tens of megabytes, so they load only once
    // the memo colours a block holding a word to check (marks on, no checker
    // yet), or at Load(). The marks come when the load is done.
    void SetDictionaries(const QStringList &folders, const QString &personalPath);
    // Reads the dictionaries and the word list named by SetDictionaries() on
    // a worker (a few hundred milliseconds) and takes the checker over when
    // it is ready (Loaded). Nothing while the marks are off, a load runs or
    // a checker is there.
    void Load();
    bool IsLoading() const { return m_loading; }
    std::shared_ptr<SpellChecker> Checker() const { return m_checker; }
    void SetChecker(std::shared_ptr<SpellChecker> checker);

    // Marks shown in the memo or not.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    // The misspelt word at a document position (a caret place inside it or
    // at either end), checked now if need be; nothing when there is none or
    // no checker.
    std::optional<TDocumentWord> MisspeltWordAt(int position) const;
    // The word lists changed (a word added or skipped): everything is
    // judged again.
    void Recheck();
    // Words wait for the worker or are being checked.
    bool IsChecking() const;

    QList<TMemoMark> Marks(const QTextBlock &block, int from, int to) const override;

signals:
    void Loaded();
    // A batch of words was checked and the blocks holding misspelt ones were
    // marked again.
    void Checked();

private:
    void DocumentContentsChange(int from, int removed, int added);
    void CaretMoved();
    void StartCheck();
    void CheckFinished();
    void LoadFinished();
    QString WordAround(const QTextBlock &block, int inBlock) const;

    TMemo *m_memo;
    std::shared_ptr<SpellChecker> m_checker;
    bool m_enabled = false;
    bool m_loading = false;
    std::optional<QStringList> m_dictionaryFolders; // none: SetDictionaries() not called
    QString m_personalPath;
    // Started by Marks (const, and called while the memo lays a block out).
    mutable QTimer m_loadTimer;
    QFutureWatcher<std::shared_ptr<SpellChecker>> m_loadWatcher;

    // Where the last edit ended while the caret stays there: the word around
    // it is being typed. -1: none.
    int m_typingAt = -1;

    // Filled while the memo colours (Marks is const for the memo).
    mutable QStringList m_pending;
    mutable QSet<QString> m_pendingSet;
    mutable QSet<int> m_blocksToMark; // block numbers whose unknown words are pending
    mutable QTimer m_startTimer;
    // The word being typed, checked once typing pauses: so that it is known
    // when the caret leaves it, without a check on every keystroke.
    mutable QString m_typedWord;
    mutable QTimer m_typingPause;
    QStringList m_checking;
    QSet<int> m_blocksChecking;
    QFutureWatcher<void> m_checkWatcher;
    // From a batch's start until its end is taken here. The watcher's own
    // state is not it: the job is done a moment before its end arrives, and
    // a batch started in that moment would take the place of the one whose
    // blocks still wait to be marked again.
    bool m_checkRunning = false;
};
