/*
 * Marks misspelt words without making the memo wait for a dictionary. Marks() answers from the
 * checker's cache while a block is coloured and queues the words that have no verdict yet; a
 * zero-interval timer then leads to StartCheck(), which hands them to a pool thread, and
 * CheckFinished() has their blocks coloured again if a mark must change. Load() and LoadFinished()
 * bring in the checker in the same way. The queues and flags belong to the memo's thread: a worker
 * gets copies of its words and paths and a shared pointer to the checker.
 */
#include "editor/SpellMarker.h"

#include "editor/Memo.h"
#include "spell/MisspeltWords.h"
#include "spell/SpellChecker.h"

#include <QPromise>
#include <QTextBlock>
#include <QThreadPool>

namespace {

const QColor MisspeltColour(255, 0, 0);
constexpr int TypingPauseMs = 300;

// Runs work on the global pool; the future finishes when it returns.
template <typename T, typename Work> QFuture<T> RunOnWorker(Work work)
{
    // QPromise can only be moved; behind a shared pointer the lambda stays copyable, as
    // std::function requires, and the promise lives until the job ends.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<T>)
            work();
        else
            promise->addResult(work());
        promise->finish();
    });
    return future;
}

// Hyphens, the soft (U+00AD) and non-breaking (U+2011) ones included, and both apostrophes join a
// word, so "кое-что" is one run.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'-' || c == u'\'' || c == QChar(0x2019) || c == QChar(0x00AD) ||
           c == QChar(0x2011);
}

} // namespace

TSpellMarker::TSpellMarker(TMemo *memo) : m_memo(memo)
{
    m_startTimer.setSingleShot(true);
    // Fires once control is back in the event loop, so the many Marks() calls of one layout pass
    // end in a single batch.
    m_startTimer.setInterval(0);
    connect(&m_startTimer, &QTimer::timeout, this, &TSpellMarker::StartCheck);
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &TSpellMarker::Load);
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(TypingPauseMs);
    connect(&m_typingPause, &QTimer::timeout, this, [this] {
        // The set takes the word before exchange empties it. No block is noted for it:
        // CaretMoved() reads the verdict from the cache later.
        if (!m_typedWord.isEmpty() && !m_pendingSet.contains(m_typedWord)) {
            m_pendingSet.insert(m_typedWord);
            m_pending.append(std::exchange(m_typedWord, {}));
            StartCheck();
        }
    });
    connect(&m_checkWatcher, &QFutureWatcherBase::finished, this, &TSpellMarker::CheckFinished);
    connect(&m_loadWatcher, &QFutureWatcherBase::finished, this, &TSpellMarker::LoadFinished);
    // Before the layout colours the edited block (the document reports the
    // change to its layout after this signal).
    connect(memo->document(), &QTextDocument::contentsChange, this, &TSpellMarker::DocumentContentsChange);
    connect(memo, &QPlainTextEdit::cursorPositionChanged, this, &TSpellMarker::CaretMoved);
}

TSpellMarker::~TSpellMarker()
{
    // Called even when the marks are off, so the memo must still exist here.
    m_memo->RemoveMarker(this);
}

void TSpellMarker::SetDictionaries(const QStringList &folders, const QString &personalPath)
{
    m_dictionaryFolders = folders;
    m_personalPath = personalPath;
}

void TSpellMarker::Load()
{
    m_loadTimer.stop();
    // Tests whether folders were ever set, not whether the list is empty: an empty list still
    // loads.
    if (!m_enabled || m_loading || m_checker || !m_dictionaryFolders)
        return;
    m_loading = true;
    m_loadWatcher.setFuture(RunOnWorker<std::shared_ptr<SpellChecker>>(
        [folders = *m_dictionaryFolders, personalPath = m_personalPath] {
            return std::make_shared<SpellChecker>(folders, personalPath);
        }));
}

void TSpellMarker::LoadFinished()
{
    m_loading = false;
    // result() needs a result to be there, hence the count; Loaded is emitted in either case.
    if (m_loadWatcher.future().resultCount() > 0)
        SetChecker(m_loadWatcher.result());
    emit Loaded();
}

void TSpellMarker::SetChecker(std::shared_ptr<SpellChecker> checker)
{
    m_checker = std::move(checker);
    // Queued words were meant for the old checker; colouring everything again queues what the new
    // one does not know. A batch already on the worker keeps the old checker alive until it ends.
    m_pending.clear();
    m_pendingSet.clear();
    m_blocksToMark.clear();
    if (m_enabled)
        m_memo->RemarkBlocks(0, m_memo->document()->blockCount() - 1);
}

void TSpellMarker::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Set before AddMarker(), because Marks() returns nothing while the flag is off.
    m_enabled = enabled;
    if (enabled)
        m_memo->AddMarker(this);
    else
        m_memo->RemoveMarker(this);
}

void TSpellMarker::Recheck()
{
    if (m_enabled)
        m_memo->RemarkBlocks(0, m_memo->document()->blockCount() - 1);
}

bool TSpellMarker::IsChecking() const
{
    // A typed word still waiting out its pause does not count.
    return !m_pending.isEmpty() || m_checkRunning;
}

void TSpellMarker::DocumentContentsChange(int from, int, int added)
{
    // The end of the inserted text: a letter typed at 10 gives 11, a deletion at 10 gives 10.
    m_typingAt = from + added;
}

// Leaving the word being typed: it is judged now, and shown if misspelt.
void TSpellMarker::CaretMoved()
{
    if (m_typingAt < 0 || m_memo->textCursor().position() == m_typingAt)
        return;
    // Cleared before the checks below, so later caret moves return at once even if this word needs
    // no mark.
    const int typed = std::exchange(m_typingAt, -1);
    const QTextBlock block = m_memo->document()->findBlock(typed);
    if (!m_enabled || !m_checker || !block.isValid())
        return;
    const QString word = WordAround(block, typed - block.position());
    // A word without a verdict is not skipped: colouring its block again makes Marks() queue it.
    if (word.isEmpty() || m_checker->CachedIsCorrect(word).value_or(false))
        return;
    m_memo->RemarkBlocks(block.blockNumber(), block.blockNumber());
}

// The run of word characters around a place in the block, roughly as the
// scanner cuts words: enough to tell whether the word is the one typed.
QString TSpellMarker::WordAround(const QTextBlock &block, int inBlock) const
{
    const QString text = block.text();
    if (inBlock < 0 || inBlock > text.size())
        return {};
    // In "ab cde", place 4 widens to 3 and 6 and gives "cde"; place 2, just after "ab", gives
    // "ab".
    int start = inBlock;
    while (start > 0 && IsWordCharacter(text[start - 1]))
        --start;
    int end = inBlock;
    while (end < text.size() && IsWordCharacter(text[end]))
        ++end;
    return text.mid(start, end - start);
}

QList<TMemoMark> TSpellMarker::Marks(const QTextBlock &block, int from, int to) const
{
    if (!m_enabled)
        return {};
    if (!m_checker) {
        // The first word to check is what the dictionaries wait for.
        if (!m_loading && m_dictionaryFolders && !m_loadTimer.isActive() &&
            HasPageWordsToCheck(block.text(), from, to))
            m_loadTimer.start();
        return {};
    }
    const QString text = block.text();
    QStringList unknown;
    // Words without a cached verdict come back in unknown and stay unmarked for now.
    const QList<SpellWord> misspelt = MisspeltPageWords(text, from, to, *m_checker, SpellLookup::CachedOnly, &unknown);

    // The word being typed is neither marked nor waited for (it is checked
    // once typing pauses, so that it is known when the caret leaves it).
    int typing = -1;
    if (m_typingAt >= 0 && m_memo->textCursor().position() == m_typingAt)
        typing = m_typingAt - block.position();
    // The offset may lie outside this block: for a block at 20 with 5 characters, an edit end of
    // 23 gives 3, but 31 gives 11 and is ignored.
    const bool typingHere = typing >= 0 && typing <= text.size();

    // One format for every mark: a copy shares it.
    static const QTextCharFormat misspeltFormat = WavyUnderline(MisspeltColour);
    QList<TMemoMark> marks;
    for (const SpellWord &word : misspelt) {
        if (typingHere && typing >= word.position && typing <= word.position + word.length)
            continue;
        const QString spelling = text.mid(word.position, word.length);
        marks.append({int(word.position), int(word.length), misspeltFormat,
                      QStringLiteral("Слова «%1» нет в словаре").arg(spelling)});
    }

    if (!unknown.isEmpty()) {
        const QString typed = typingHere ? WordAround(block, typing) : QString();
        bool waitFor = false;
        for (const QString &word : unknown) {
            // Compared by text, so the same word elsewhere in the block waits for the pause too.
            // Each keystroke restarts the pause and replaces the word, so half-typed forms are not
            // checked.
            if (word == typed) {
                m_typedWord = word;
                m_typingPause.start();
                continue;
            }
            // Set even for a word another block has already queued, since this block needs marking
            // again as well.
            waitFor = true;
            if (!m_pendingSet.contains(word)) {
                m_pendingSet.insert(word);
                m_pending.append(word);
            }
        }
        if (waitFor) {
            m_blocksToMark.insert(block.blockNumber());
            m_startTimer.start();
        }
    }
    return marks;
}

void TSpellMarker::StartCheck()
{
    // Words that arrive during a batch stay queued; CheckFinished() calls here again for them.
    if (m_checkRunning || m_pending.isEmpty() || !m_checker)
        return;
    m_checkRunning = true;
    m_checking = std::exchange(m_pending, {});
    m_pendingSet.clear();
    m_blocksChecking = std::exchange(m_blocksToMark, {});
    // The verdicts are dropped here because the checker's cache keeps them for CachedIsCorrect().
    m_checkWatcher.setFuture(RunOnWorker<void>([checker = m_checker, words = m_checking] {
        for (const QString &word : words)
            checker->IsCorrect(word);
    }));
}

void TSpellMarker::CheckFinished()
{
    m_checkRunning = false;
    // Unknown words were shown as right: only a misspelt one changes a mark.
    bool anyMisspelt = false;
    // A missing verdict counts as misspelt, which happens when the checker was replaced during the
    // batch; the blocks are then coloured again and the word is queued anew.
    for (const QString &word : std::as_const(m_checking))
        anyMisspelt = anyMisspelt || !m_checker || !m_checker->CachedIsCorrect(word).value_or(false);
    m_checking.clear();
    const QSet<int> blocks = std::exchange(m_blocksChecking, {});
    if (anyMisspelt && m_enabled) {
        for (int number : blocks)
            m_memo->RemarkBlocks(number, number);
    }
    // Comes before the signal, so IsChecking() may already be true again in a slot of Checked.
    StartCheck();
    emit Checked();
}

std::optional<TDocumentWord> TSpellMarker::MisspeltWordAt(int position) const
{
    if (!m_checker)
        return std::nullopt;
    const QTextBlock block = m_memo->document()->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const QString text = block.text();
    const int inBlock = position - block.position();
    // The range reaches one character to either side, so a word that merely touches the caret is
    // found: place 6 of 10 gives 5 to 7. Unknown words are looked up right here, on the calling
    // thread.
    for (const SpellWord &word :
         MisspeltPageWords(text, std::max(0, inBlock - 1), std::min<qsizetype>(text.size(), inBlock + 1), *m_checker,
                           SpellLookup::CheckUnknown)) {
        if (inBlock >= word.position && inBlock <= word.position + word.length)
            return TDocumentWord{block.position() + int(word.position), int(word.length)};
    }
    return std::nullopt;
}
