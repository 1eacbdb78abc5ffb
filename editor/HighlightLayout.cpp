#include "editor/HighlightLayout.h"

#include "editor/HighlightRules.h"
#include "markup/MarkupLexer.h"

#include <QAbstractEventDispatcher>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

// How the colours reach the screen, and why it is done this way.
//
// A block's colours are format ranges on its text layout, so the edit
// control's own drawing paints them, with its caret, selection, scrolling,
// wrapping and line spacing. Setting the formats discards the block's lines,
// and the document records the call as a change of the whole block. Two
// consequences shape this class:
//
// - A block is coloured just before it is laid out (blockBoundingRect() on a
//   block without lines, which is how the control asks for a layout), so it
//   is laid out once. An edit inside one block is coloured here before its
//   single layout, and only that block is repainted.
// - The recorded change must not linger: the document would merge it into the
//   next edit, and that edit would then lay out and repaint everything in
//   between. So the change is flushed at once (markContentsDirty) and the
//   flush is swallowed here. Before colouring, a probe flush tells whether
//   some other change was still waiting (an open edit block); such a change
//   is handled as the document meant it to be.
//
// The colours of a block are valid for the block revision and length stored
// in its user state (see ColourKey); a block is coloured once per text.

namespace {

constexpr qint64 CountSliceMs = 4;

// Which part of a long block carries colours, and around which shown part.
class TColourWindow : public QTextBlockUserData
{
public:
    THighlightLayout::Span shown;
    THighlightLayout::Span coloured;
    int screen = 0; // characters on screen when last seen
};

constexpr int MinScreenCharacters = 4096;
constexpr int TypingMargin = 1024;
constexpr int MeasuredBlockLimit = 1 << 18;
// The largest block whose glyphs are kept while the caret is in it (some 40
// bytes a character).
constexpr int CachedBlockLimit = 1 << 21;
// A huge block waits at most this long for its large changes to stop when
// the program does not get back to waiting for input in between (a progress
// window lets the program repaint between pieces without waiting).
constexpr int SettleMs = 1000;
constexpr size_t MaxPromotions = 256;
constexpr char16_t LastMeasuredByTable = 0x0530; // Latin, Greek, Cyrillic

} // namespace

THighlightLayout::THighlightLayout(QTextDocument *document) : QPlainTextDocumentLayout(document)
{
    // Connected before the edit control connects, so this runs first.
    connect(document, &QTextDocument::contentsChange, this, [this] {
        m_inContentsChange = true;
        m_promotions.clear();
    });
    // Sent once an edit (a whole edit block) is complete.
    m_settledRevision = document->revision();
    connect(document, &QTextDocument::contentsChanged, this, &THighlightLayout::SettleEdit);
    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, &THighlightLayout::CountSlice);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(SettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &THighlightLayout::EndSettling);
    // Once the program waits for input again the changes have stopped.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_settleTimer.isActive())
                EndSettling();
        });
    }
}

// What a block's user state holds once it is coloured. The revision alone
// is not enough: joining two blocks (Backspace at a block's start) keeps the
// revision of the block that survives, and so does undoing it; the length
// tells those apart.
int THighlightLayout::ColourKey(const QTextBlock &block)
{
    const quint32 key = quint32(block.revision()) * 0x9E3779B1u + quint32(block.length()) * 0x85EBCA77u;
    return int(key & 0x7FFFFFFFu); // never -1, the state of a block nobody marked
}

bool THighlightLayout::IsColoured(const QTextBlock &block) const
{
    return block.userState() == ColourKey(block);
}

void THighlightLayout::ApplyFormats(const QTextBlock &block, Span around, Direction direction)
{
    const int size = block.length() - 1;
    QList<QTextLayout::FormatRange> ranges;
    Span part{0, size};
    if (size <= LongBlock) {
        ranges = MarkupFormats(block.text());
    } else {
        auto *window = dynamic_cast<TColourWindow *>(block.userData());
        if (!window) {
            window = new TColourWindow;
            QTextBlock(block).setUserData(window); // the block owns it
        }
        if (around.from < 0)
            around = DefaultSpan(block, direction);
        // Every colour run in the window costs the layout on each keystroke,
        // and moving the window costs a layout of the whole block: a little
        // each way while typing, three screens ahead when scrolling, a whole
        // screen each way around a caret whose place on screen is unknown.
        // The screen's size is learnt from what was shown, not from edits.
        const bool pointOnly = around.to <= around.from;
        if (!pointOnly && direction != Direction::Typing)
            window->screen = around.to - around.from;
        const int screen = std::max(window->screen, MinScreenCharacters);
        int behind = pointOnly ? screen : screen / 2;
        int ahead = behind;
        if (direction == Direction::Typing)
            behind = ahead = TypingMargin;
        else if (direction == Direction::Down)
            ahead = 3 * screen;
        else if (direction == Direction::Up)
            behind = 3 * screen;
        window->shown = around;
        // Marked again where it was coloured (a re-mark, the caret or the
        // screen still inside the coloured part): the same part, so that
        // colours and marks that come out as they were keep the lines.
        const Span kept{std::min(window->coloured.from, size), std::min(window->coloured.to, size)};
        if (direction == Direction::Around && kept.from >= 0 && kept.from <= around.from && around.to <= kept.to)
            window->coloured = kept;
        else
            window->coloured = {std::max(0, around.from - behind), std::min(size, around.to + ahead)};
        ranges = ColouredPart(block, window->coloured);
        part = window->coloured;
    }
    if (m_marks)
        m_marks(block, part, ranges);
    // Setting formats discards the block's lines: a block whose colours and
    // marks came out as they were (marked again after a check that changed
    // nothing on it) keeps them and is neither laid out nor shaped again.
    if (block.layout()->lineCount() == 0 || block.layout()->formats() != ranges)
        block.layout()->setFormats(ranges);
    // A block about to be shown keeps the glyphs its layout shapes, so that
    // drawing it does not shape it all over again (more colour runs mean more
    // pieces to shape, and on a long block every redraw splits the text into
    // them anew). Blocks the control lays out only to measure its way across
    // the page, and huge blocks, do not keep them: that would hold memory.
    // The one exception is a huge block with the caret in it, up to a limit:
    // every blink of the caret draws it and places the caret on it, which
    // without its glyphs shapes the whole line again twice a second.
    const int number = block.blockNumber();
    const int caret = (m_caret ? m_caret() : -1) - block.position();
    const bool nearView = number >= m_nearView.from && number <= m_nearView.to;
    const bool holdsCaret = caret >= 0 && caret <= size;
    block.layout()->setCacheEnabled(nearView &&
                                    (size <= MeasuredBlockLimit || (holdsCaret && size <= CachedBlockLimit)));
    ++m_colouredBlocks;
    // Every change inside one edit block gives a block the same revision, so
    // colours made for a block already changed by an edit that is still open
    // could go stale under the same number. They count only once the edit is
    // complete and nothing has changed since (SettleEdit; any later change
    // is reported first, and that drops them).
    const int revision = block.revision();
    const int key = ColourKey(block);
    if (revision != document()->revision() || m_settledRevision == revision)
        QTextBlock(block).setUserState(key);
    else if (m_promotions.size() < MaxPromotions)
        m_promotions.push_back({block, key});
}

// The colours of part of a long block. Only that part of the text is read
// (a copy of a whole line of many megabytes for every piece of a page being
// opened would make opening it quadratic), widened to whole runs as the
// colouring of the whole line splits it.
QList<QTextLayout::FormatRange> THighlightLayout::ColouredPart(const QTextBlock &block, Span part) const
{
    const QTextDocument *doc = document();
    const int start = block.position();
    const int end = start + block.length() - 1;
    int from = start + part.from;
    int to = start + part.to;
    auto sameRun = [doc](int position) {
        return IsMarkupDelimiter(doc->characterAt(position - 1)) == IsMarkupDelimiter(doc->characterAt(position));
    };
    while (from > start && sameRun(from))
        --from;
    while (to < end && sameRun(to))
        ++to;
    // Character by character: a cursor would lay the block out to place
    // itself, and a fragment's text can be the whole line.
    QString text(to - from, Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        text[i] = doc->characterAt(from + i);
    QList<QTextLayout::FormatRange> ranges = MarkupFormats(text);
    for (QTextLayout::FormatRange &range : ranges)
        range.start += from - start;
    return ranges;
}

void THighlightLayout::SettleEdit()
{
    for (auto &[block, key] : m_promotions) {
        if (ColourKey(block) == key)
            block.setUserState(key);
    }
    m_promotions.clear();
    m_settledRevision = document()->revision();
}

void THighlightLayout::SwallowPendingChange(int position)
{
    m_flush = Flush::Swallowing;
    document()->markContentsDirty(position, 0);
    m_flush = Flush::None;
}

void THighlightLayout::ColourOutsideChange(const QTextBlock &block, Span around, Direction direction)
{
    const int position = block.position();
    m_probed = Change{};
    m_flush = Flush::Probing;
    document()->markContentsDirty(position, 0);
    m_flush = Flush::None;
    const Change probed = m_probed;
    if (probed.from < 0)
        return; // inside the document's change notification: nothing may be flushed now
    if (probed != Change{position, 0, 0}) {
        documentChanged(probed.from, probed.removed, probed.added);
        if (!block.isValid() || IsColoured(block))
            return;
    }
    ApplyFormats(block, around, direction);
    SwallowPendingChange(position);
}

void THighlightLayout::ColourForLayout(const QTextBlock &block, Span around, Direction direction)
{
    if (m_flush != Flush::None || m_inContentsChange)
        return;
    if (m_changeDepth > 0) {
        // The document resets its recorded change when this notification
        // returns; what the formats add to it is swallowed there.
        ApplyFormats(block, around, direction);
        m_appliedInChange = true;
        return;
    }
    ColourOutsideChange(block, around, direction);
}

// Where to colour a long block when the shown part is not known: around the
// caret if it is there, else where it was coloured last, else from its
// start (which is what scrolling down into it shows first).
THighlightLayout::Span THighlightLayout::DefaultSpan(const QTextBlock &block, Direction &direction) const
{
    const int caret = (m_caret ? m_caret() : -1) - block.position();
    const auto *window = dynamic_cast<const TColourWindow *>(block.userData());
    const int last = block.length() - 1;
    const Span shown = window ? Span{std::min(window->shown.from, last), std::min(window->shown.to, last)} : Span{};
    // Marked again with the caret on screen (a spelling or markup mark that
    // changed): the same part as before, so that colours and marks that
    // come out as they were keep the block's lines. Colouring around the
    // caret alone would move the coloured part, lay the whole block out
    // here, and once more when the screen around the caret is drawn.
    if (caret >= 0 && caret < block.length())
        return shown.from >= 0 && shown.from <= caret && caret <= shown.to ? shown : Span{caret, caret};
    if (window)
        return shown;
    direction = Direction::Down;
    return {0, 0};
}

void THighlightLayout::EnsureColouredAround(const QTextBlock &block, Span shown)
{
    if (!block.isValid() || block.length() <= LongBlock)
        return;
    auto *window = dynamic_cast<TColourWindow *>(block.userData());
    if (IsColoured(block) && window && window->coloured.from <= shown.from && shown.to <= window->coloured.to) {
        // What is on screen now: typing and re-marks colour around it.
        window->shown = shown;
        return;
    }
    Direction direction = Direction::Around;
    if (window && shown.from > window->shown.from)
        direction = Direction::Down;
    else if (window && shown.to < window->shown.to)
        direction = Direction::Up;
    QTextBlock(block).setUserState(-1);
    ColourForLayout(block, shown, direction);
}

void THighlightLayout::Uncolour(const QTextBlock &block)
{
    if (block.isValid())
        QTextBlock(block).setUserState(-1);
}

void THighlightLayout::EnsureColoured(const QTextBlock &block)
{
    if (block.isValid() && !IsColoured(block))
        ColourForLayout(block);
}

void THighlightLayout::EndSettling()
{
    m_settleTimer.stop();
    m_settling = QTextBlock();
    // The view asks for the block's size and lines again.
    emit documentSizeChanged(documentSize());
    requestUpdate();
}

bool THighlightLayout::IsSettling(const QTextBlock &block) const
{
    return m_settleTimer.isActive() && block == m_settling && block.layout()->lineCount() == 0;
}

QRectF THighlightLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (IsSettling(block)) {
        const qreal lineHeight = QFontMetricsF(document()->defaultFont(), paintDevice()).lineSpacing();
        return QRectF(0, 0, document()->textWidth(), std::max(1, block.lineCount()) * lineHeight);
    }
    if (block.isValid() && !IsColoured(block) && block.layout()->lineCount() == 0)
        const_cast<THighlightLayout *>(this)->ColourForLayout(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void THighlightLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    if (m_flush == Flush::Probing) {
        m_probed = Change{from, charsRemoved, charsAdded};
        return;
    }
    if (m_flush == Flush::Swallowing)
        return;
    m_inContentsChange = false;
    m_promotions.clear(); // anything coloured before this change may be stale
    ++m_changeDepth;
    HandleChange(from, charsRemoved, charsAdded);
    --m_changeDepth;
    if (m_changeDepth == 0 && m_appliedInChange) {
        m_appliedInChange = false;
        SwallowPendingChange(from);
    }
}

// Where to colour a long block after an edit at edit (from the block's
// start): around the edit, together with what was shown before when that is
// near. The shown part moves with the text after the edit, and the span
// stays within two screens: a large insertion (a paste, a page loaded a
// piece at a time into one line) must not stretch the coloured part over
// what it added, or each piece would colour the whole line again. A large
// change far from what was shown leaves the colours where the view is.
THighlightLayout::Span THighlightLayout::SpanAfterEdit(const QTextBlock &block, int edit, int removed, int added,
                                                       bool large)
{
    const Span point{edit, edit};
    const auto *window = dynamic_cast<const TColourWindow *>(block.userData());
    if (!window || window->shown.from < 0)
        return point;
    auto moved = [&](int position) {
        if (position < edit)
            return position;
        return position < edit + removed ? edit : position - removed + added;
    };
    const Span shown{moved(window->shown.from), moved(window->shown.to)};
    const Span joined{std::min(edit, shown.from), std::max(edit, shown.to)};
    const int screen = std::max(window->screen, MinScreenCharacters);
    if (edit >= window->coloured.from && edit <= window->coloured.to && joined.to - joined.from <= 2 * screen)
        return joined;
    return large ? shown : point;
}

void THighlightLayout::HandleChange(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    // The same block range the base layout works out (it counts removed and
    // added characters both from "from").
    const QTextBlock start = doc->findBlock(from);
    const QTextBlock end = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    // Font, option and layout changes report the whole document as added.
    const bool wholeDocument = from == 0 && charsAdded >= doc->characterCount();
    if (!wholeDocument && start.isValid() && start == end && doc->blockCount() == m_blockCount && !IsColoured(start)) {
        // An edit inside one block: what the base layout does, with the block
        // coloured before its one layout.
        QTextLayout *layout = start.layout();
        const bool hadLines = layout->lineCount() > 0;
        const qreal oldHeight = hadLines ? QPlainTextDocumentLayout::blockBoundingRect(start).height() : 0;
        const bool large = charsAdded + charsRemoved > LongBlock;
        Span around;
        if (start.length() > LongBlock)
            around = SpanAfterEdit(start, from - start.position(), charsRemoved, charsAdded, large);
        ApplyFormats(start, around, Direction::Typing);
        m_appliedInChange = true;
        layout->clearLayout(); // an empty format list leaves the stale lines
        if (large && start.length() > MeasuredBlockLimit) {
            m_settling = start;
            m_settleTimer.start();
            return;
        }
        ensureBlockLayout(start);
        const qreal newHeight = QPlainTextDocumentLayout::blockBoundingRect(start).height();
        if (!hadLines || newHeight == oldHeight)
            emit updateBlock(start);
        else
            requestUpdate();
        return;
    }
    const bool blocksChanged = start != end || doc->blockCount() != m_blockCount;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    m_blockCount = doc->blockCount();
    // New blocks count as one line until they are laid out or measured.
    if (blocksChanged)
        RestartCount(start.isValid() ? start.blockNumber() : 0);
}

// ---- Display-line counts ----

void THighlightLayout::RestartCount(int fromBlock)
{
    m_countedUpTo = std::min(m_countedUpTo, fromBlock);
    if (m_countWidth >= 0 && !DisplayLinesCounted())
        m_countTimer.start();
}

bool THighlightLayout::DisplayLinesCounted() const
{
    return m_countWidth >= 0 && m_countedUpTo >= document()->blockCount();
}

void THighlightLayout::CountDisplayLines(qreal lineWidth)
{
    const QTextDocument *doc = document();
    const QString fontKey = doc->defaultFont().key();
    const QTextOption option = doc->defaultTextOption();
    if (lineWidth != m_countWidth || fontKey != m_countFontKey || option.wrapMode() != m_countOption.wrapMode() ||
        option.tabStopDistance() != m_countOption.tabStopDistance() || option.flags() != m_countOption.flags()) {
        m_countWidth = lineWidth;
        m_countFontKey = fontKey;
        m_countOption = option;
        m_countedUpTo = 0;
        PrepareAdvances();
    }
    if (!DisplayLinesCounted())
        m_countTimer.start();
}

void THighlightLayout::PrepareAdvances()
{
    const QFontMetricsF metrics(document()->defaultFont(), paintDevice());
    for (char16_t c = 0; c < LastMeasuredByTable; ++c) {
        const QChar ch(c);
        const bool simple = c >= 0x20 && ch.isPrint() && metrics.inFont(ch);
        m_advance[c] = simple ? float(metrics.horizontalAdvance(ch)) : -1.0f;
    }
    const qreal tabStop = m_countOption.tabStopDistance();
    m_tabAdvance = float(tabStop > 0 ? tabStop : 80);
}

// True when text cannot need a second line: the sum of its characters'
// advances, with a margin for kerning, fits the line.
bool THighlightLayout::SurelyOneLine(QStringView text) const
{
    if (m_countOption.wrapMode() == QTextOption::NoWrap)
        return !text.contains(QChar::LineSeparator);
    const float limit = float(m_countWidth) / 1.05f - 4.0f;
    float width = 0;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        float advance;
        if (code == u'\t')
            advance = m_tabAdvance;
        else if (code < LastMeasuredByTable && m_advance[code] >= 0)
            advance = m_advance[code];
        else
            return false;
        width += advance;
        if (width > limit)
            return false;
    }
    return true;
}

int THighlightLayout::MeasureDisplayLines(const QTextBlock &block)
{
    // A long block on screen is laid out already: its count is exact, and
    // measuring it again would hold the program up. A block longer than
    // MeasuredBlockLimit is left to count as it is until it is shown: laying
    // it out here would stop the program for a moment and hold the glyphs of
    // its whole text at once (tens of megabytes for a million characters).
    if (block.length() > LongBlock && (block.layout()->lineCount() > 0 || block.length() > MeasuredBlockLimit))
        return block.lineCount();
    const QString text = block.text();
    if (SurelyOneLine(text))
        return 1;
    // The same layout the base layout makes for the block, thrown away after.
    QTextLayout layout(text, document()->defaultFont(), paintDevice());
    layout.setTextOption(m_countOption);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_countWidth);
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

void THighlightLayout::CountSlice()
{
    QTextDocument *doc = document();
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    QTextBlock block = doc->findBlockByNumber(m_countedUpTo);
    for (int n = 1; block.isValid(); ++n) {
        if (block.isVisible()) {
            const int lines = MeasureDisplayLines(block);
            if (lines != block.lineCount()) {
                block.setLineCount(lines);
                changed = true;
            }
        }
        block = block.next();
        ++m_countedUpTo;
        if (n % 32 == 0 && clock.elapsed() >= CountSliceMs)
            break;
    }
    if (changed) {
        emit documentSizeChanged(documentSize());
        emit DisplayLinesChanged();
    }
    if (block.isValid())
        m_countTimer.start();
}
