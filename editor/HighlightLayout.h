// The memo's document layout: the plain-text layout of the edit control with
// the page markup coloured lazily, block by block, just before a block is
// laid out for display, and with exact display-line counts for blocks never
// shown.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

#include <array>
#include <functional>
#include <utility>
#include <vector>

// The display lines of a block's text without shaping it: with a fixed-pitch
// font each character of the table is one cell, so QTextLayout's line breaking
// can be followed step by step in whole cells (with its own 1/64 px arithmetic,
// its break opportunities, spaces hanging at the end of a line, tab stops, the
// ink of a line's last glyph past its advance, and its fall-back to breaking
// anywhere when a word is wider than the line). The background count uses it
// for blocks it has not shown. Only text of the table's characters (Latin,
// Greek, Cyrillic and the rest of Windows-1251), spaces and tabs is counted:
// anything else (characters from fallback fonts, combining marks,
// surrogates, zero-width and no-break characters, soft hyphens) needs a real
// layout, and Count() says so.
class TWrapCount
{
public:
    // Measures the font's cells on device with one layout of every character
    // the table covers; option is the one the blocks are laid out with.
    // Counts nothing unless the font is fixed-pitch.
    void SetFont(const QFont &font, QPaintDevice *device, const QTextOption &option);
    // The width a line is laid out to.
    void SetLineWidth(qreal width);
    // How many lines QTextLayout makes of text, or -1 when only a real layout
    // can tell.
    int Count(QStringView text) const;

    static constexpr char16_t TableEnd = 0x0530; // Latin, Greek, Cyrillic
    // And the rest of Windows-1251: dashes, quotes, the ellipsis, the numero
    // sign and their like.
    static constexpr std::array<char16_t, 18> Extra{0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C,
                                                     0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026,
                                                     0x2030, 0x2039, 0x203A, 0x20AC, 0x2116, 0x2122};
    static constexpr size_t Slots = TableEnd + Extra.size();

private:
    struct Line
    {
        qsizetype length = 0;   // the characters the line holds, up to its trailing spaces
        qsizetype trailing = 0; // spaces (and tabs) hanging after them
        qint64 width = 0;       // the text's width without the trailing spaces, 1/64 px
    };
    Line Lay(QStringView text, qsizetype from, bool anywhere) const;
    qsizetype NextLine(QStringView text, qsizetype from, bool tabs) const;
    qint64 Overhang(QStringView text, qsizetype at) const;
    bool BreakBefore(QStringView text, qsizetype at) const;
    // Where c's entries are in the tables below, or -1.
    static int Slot(char16_t c);

    std::array<bool, Slots> m_cell{};       // one cell wide, drawn by the font itself
    std::array<bool, TableEnd> m_joined{};  // letters, digits, symbols: never broken between
    std::array<qint16, Slots> m_overhang{}; // ink past the advance (a negative right bearing), 1/64 px
    qint64 m_pitch = 0;                        // a cell, 1/64 px; 0: counts nothing
    qint64 m_tab = 0;                          // tab stop distance, 1/64 px; 0: no tabs
    qint64 m_width = -1;                       // the line width, 1/64 px
    qint64 m_maxOverhang = 0;                  // the font's largest overhang as it reports it, 1/64 px
    qint64 m_margin = 0;                       // the largest overhang of any glyph, 1/64 px
    // Printable ASCII and the basic Cyrillic letters are all single cells
    // with no overhang: runs of them are checked 8 characters at a time.
    bool m_plainRanges = false;
    QTextOption::WrapMode m_mode = QTextOption::WrapAtWordBoundaryOrAnywhere;

    // The text being counted, kept between calls to spare allocations.
    mutable std::vector<unsigned char> m_attributes; // QTextBoundaryFinder's
    mutable std::vector<char> m_breaks;              // a break opportunity before each position of a window
    mutable qsizetype m_breaksFrom = 0;              // where that window starts
    mutable qsizetype m_breaksTo = -1;               // its last position; -1: none yet
    mutable std::vector<int> m_items;                // where the layout's item of each position starts
    mutable std::vector<QChar::Script> m_scripts;
};

// A span of a block's text, counted from the block's start; -1: none.
struct TextSpan
{
    int from = -1;
    int to = -1;
};

class TPageText;

// What a block is drawn with over its plain text.
struct TBlockColours
{
    QList<QTextLayout::FormatRange> colours; // the markup's, in text order, never overlapping
    QList<QTextLayout::FormatRange> marks;   // over the colours, later ones winning
};

class THighlightLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit THighlightLayout(QTextDocument *document);

    using Span = TextSpan;

    // Blocks longer than this are coloured around the part on screen only:
    // colouring a line of millions of characters in full on every key would
    // cost more than the key.
    static constexpr int LongBlock = 16384;
    // The largest block whose glyphs are kept while the caret is in it (some
    // 40 bytes a character): drawing it again costs no layout.
    static constexpr int CachedBlockLimit = 1 << 21;

    // True when block carries the colours of its current text.
    bool IsColoured(const QTextBlock &block) const;
    // The colours and marks block is drawn with: those made for its current
    // text, else null.
    const TBlockColours *Colours(const QTextBlock &block) const;
    // Colours block unless it is coloured already.
    void EnsureColoured(const QTextBlock &block);
    // For a long block: colours it again, around shown, unless its coloured
    // part already covers shown.
    void EnsureColouredAround(const QTextBlock &block, Span shown);
    // Where the view's caret is: a long block is first coloured around the
    // caret when the caret is in it.
    void SetCaretSource(std::function<int()> caret) { m_caret = std::move(caret); }
    // Marks drawn over the colours (see TMemoMark): called whenever a block is
    // coloured, with the part of it that gets colours, to add its ranges.
    // Ranges added later win where they overlap.
    using MarkSource = std::function<void(const QTextBlock &, Span part, QList<QTextLayout::FormatRange> &)>;
    void SetMarkSource(MarkSource marks) { m_marks = std::move(marks); }
    // Colours block again, marks included, when it is next shown.
    void Uncolour(const QTextBlock &block);
    // The block numbers on screen and a screen around them.
    void SetNearView(Span blocks) { m_nearView = blocks; }
    // How many times a block has been coloured since the layout was made.
    qint64 ColouredBlockCount() const { return m_colouredBlocks; }

    // Display-line counts. The edit control lays blocks out only when it
    // shows them, and a block not laid out counts as one line whatever its
    // length, so with word wrap the line numbers below an unseen long
    // paragraph would be too small. The counter measures such blocks in the
    // background, a few milliseconds at a time, and stores their true counts
    // in the document, where the control's own line numbers (scroll bar,
    // firstLineNumber()) find them. The one exception: a block of more than
    // a quarter of a million characters is counted only once it is shown
    // (measuring it would stop the program and take tens of megabytes).
    //
    // lineWidth is the width a line of the view is laid out to.
    void CountDisplayLines(qreal lineWidth);
    // True when every block's display-line count is exact.
    bool DisplayLinesCounted() const;

    // A large change to a huge block (a paste, or a page that the open
    // command puts into one line a piece at a time) is laid out once the
    // changes stop (the program waits for input again), not after every
    // piece: each layout of such a block shapes all of its text. Until then
    // the block is not drawn and keeps its old height. True while block
    // waits so.
    bool IsSettling(const QTextBlock &block) const;

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    // Without word wrap, the width of the widest line and room after it for
    // what the view draws after the end of a long line's piece (see
    // SoftBreaks): the scroll bar reaches it on the widest piece too.
    QSizeF documentSize() const override;
    void SetPieceEndRoom(qreal room) { m_pieceEndRoom = room; }

signals:
    // The background count changed some blocks' line counts.
    void DisplayLinesChanged();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    static int ColourKey(const QTextBlock &block);
    // Which way the view last moved over a long block.
    enum class Direction { Around, Typing, Down, Up };
    void ColourBlock(const QTextBlock &block, Span around = {}, Direction direction = Direction::Around);
    void EndSettling();
    QList<QTextLayout::FormatRange> ColouredPart(const QTextBlock &block, Span part) const;
    void SettleEdit();
    void ColourForLayout(const QTextBlock &block, Span around = {}, Direction direction = Direction::Around);
    void HandleChange(int from, int charsRemoved, int charsAdded);
    static Span SpanAfterEdit(const QTextBlock &block, int edit, int removed, int added, bool large);
    Span DefaultSpan(const QTextBlock &block, Direction &direction) const;

    void RestartCount(int fromBlock);
    void CountSlice();
    // page: the page's copy when one is kept (its unchanged lines are read
    // there rather than copied out of the document), else null.
    int MeasureDisplayLines(const QTextBlock &block, int number, const TPageText *page);
    bool SurelyOneLine(QStringView text) const;
    void PrepareAdvances();

    bool m_inContentsChange = false;
    int m_blockCount = 1;      // what the base layout last saw
    int m_settledRevision = 0; // the document revision of the last completed edit
    // Blocks coloured while an edit was open or being reported, valid once it
    // is done.
    std::vector<std::pair<QTextBlock, int>> m_promotions;
    qint64 m_colouredBlocks = 0;
    std::function<int()> m_caret;
    MarkSource m_marks;
    Span m_nearView;
    qreal m_pieceEndRoom = 0;

    // A huge block waiting for its large changes to stop.
    QTextBlock m_settling;
    QTimer m_settleTimer;

    // The background count.
    QTimer m_countTimer;
    qreal m_countWidth = -1;
    QString m_countFontKey;
    QTextOption m_countOption;
    int m_countedUpTo = 0;                 // blocks before this one have exact counts
    std::array<float, 0x0530> m_advance{}; // < 0: measure with a layout
    bool m_advancesReady = false;
    float m_tabAdvance = 0;
    TWrapCount m_wrap;
    bool m_wrapReady = false; // m_wrap has the font's cells
    QString m_lineBuffer; // a line being counted, when not viewed in place
};
