#include "editor/HighlightLayout.h"

#include "editor/HighlightRules.h"
#include "editor/PageText.h"
#include "editor/SoftBreaks.h"
#include "markup/CharSearch.h"
#include "markup/MarkupLexer.h"

#include <QAbstractEventDispatcher>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <bit>
#include <climits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LM_WRAP_SSE2
#endif

// How the colours reach the screen, and why it is done this way.
//
// A block's colours (and the marks over them) are kept beside the block, in
// its user data, and drawn over its text when it is painted (TMemo). They are
// never the layout's formats: each format range splits the text into more
// items for Qt to shape, which made laying a coloured block out some two and
// a half times as costly as laying out plain text, on every key, every block
// scrolled into view and every jump. Colouring a block or marking it again
// therefore never lays it out.
//
// A block is coloured when it is laid out, edited or painted, whichever
// comes first. The colours of a block are valid for the block revision and
// length stored in its user state (see ColourKey); a block is coloured once
// per text.

namespace {

constexpr qint64 CountSliceMs = 4;

// A block's colours, and for a long block which part carries them, around
// which shown part.
class TColourWindow : public QTextBlockUserData
{
public:
    TBlockColours colours;
    int key = -1; // the block's ColourKey when coloured
    THighlightLayout::Span shown;
    THighlightLayout::Span coloured;
    int screen = 0; // characters on screen when last seen
};

TColourWindow &WindowOf(const QTextBlock &block)
{
    auto *window = dynamic_cast<TColourWindow *>(block.userData());
    if (!window) {
        window = new TColourWindow;
        QTextBlock(block).setUserData(window); // the block owns it
    }
    return *window;
}

constexpr int MinScreenCharacters = 4096;
constexpr int TypingMargin = 1024;
constexpr int MeasuredBlockLimit = 1 << 18;
// A huge block waits at most this long for its large changes to stop when
// the program does not get back to waiting for input in between (a progress
// window lets the program repaint between pieces without waiting).
constexpr int SettleMs = 1000;
constexpr size_t MaxPromotions = 256;
constexpr char16_t LastMeasuredByTable = 0x0530; // Latin, Greek, Cyrillic
// QTextLayout cuts its items at this length.
constexpr qsizetype LayoutItemLength = 4096;

} // namespace

// ---- Display lines without shaping ----

namespace {

// The plain ranges of TWrapCount: printable ASCII (with the space) and the
// Cyrillic capitals and small letters.
constexpr char16_t AsciiFirst = 0x20;
constexpr char16_t AsciiLast = 0x7E;
constexpr char16_t CyrillicFirst = 0x0410;
constexpr char16_t CyrillicLast = 0x044F;

#ifdef LM_WRAP_SSE2
__m128i Load8(const QChar *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// Lanes of v (unsigned) in [first, last].
__m128i InRange(__m128i v, char16_t first, char16_t last)
{
    const __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(short(first)));
    return _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(short(last - first))), _mm_setzero_si128());
}
#endif

// The first space or tab at or after from, or the text's end.
qsizetype NextBlank(QStringView text, qsizetype from)
{
    const qsizetype n = text.size();
    qsizetype at = from;
#ifdef LM_WRAP_SSE2
    const __m128i space = _mm_set1_epi16(' ');
    const __m128i tab = _mm_set1_epi16('\t');
    for (; at + 8 <= n; at += 8) {
        const __m128i v = Load8(text.data() + at);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, tab)));
        if (mask)
            return at + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    while (at < n && text[at] != u' ' && text[at] != u'\t')
        ++at;
    return at;
}

} // namespace

void TWrapCount::SetFont(const QFont &font, QPaintDevice *device, const QTextOption &option)
{
    m_cell.fill(false);
    m_overhang.fill(0);
    m_plainRanges = false;
    m_pitch = 0;
    m_tab = 0;
    m_mode = option.wrapMode();
    // Options that change how lines are broken or measured are left to real
    // layouts.
    const QTextOption::Flags flags = option.flags() & ~QTextOption::AddSpaceForLineAndParagraphSeparators;
    if (flags || option.textDirection() == Qt::RightToLeft || !QFontInfo(font).fixedPitch())
        return;

    QString table;
    for (char16_t c = u' '; c < TableEnd; ++c) {
        const QChar ch(c);
        if (ch.isPrint() && !ch.isMark() && (c == u' ' || !ch.isSpace()) && ch.decompositionTag() != QChar::NoBreak &&
            c != QChar::SoftHyphen)
            table.append(ch);
    }
    // The advances the layout itself gives, each character in the font that
    // draws it: one glyph a character, in text order (all left to right).
    QTextOption oneLine = option;
    oneLine.setWrapMode(QTextOption::NoWrap);
    struct Glyph
    {
        QRawFont font;
        quint32 index = 0;
        qreal x = 0;
    };
    const auto glyphsInOneLine = [&](const QString &text) {
        QTextLayout layout(text, font, device);
        layout.setTextOption(oneLine);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        std::vector<Glyph> glyphs;
        glyphs.reserve(size_t(text.size()));
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                glyphs.push_back({run.rawFont(), indexes[i], positions[i].x()});
        }
        return glyphs;
    };
    const std::vector<Glyph> glyphs = glyphsInOneLine(table);
    if (qsizetype(glyphs.size()) != table.size())
        return;
    const qsizetype space = table.indexOf(u' ');
    const qsizetype letter = table.indexOf(u'a');
    if (space < 0 || letter < 0)
        return;
    const QFontMetricsF metrics(font, device);
    const auto advance = [&](qsizetype i) { return qRound64((glyphs[i + 1].x - glyphs[i].x) * 64); };
    // Ink past the advance, as the layout rounds it (QFixed::fromReal).
    const auto overhang = [&](QChar c) {
        return qint16(std::clamp<qint64>(-qint64(metrics.rightBearing(c) * 64), 0, 0x7fff));
    };
    const QRawFont own = glyphs[size_t(letter)].font;
    const qint64 pitch = advance(letter);
    const auto cell = [&](qsizetype i) {
        return glyphs[i].font == own && glyphs[i].index != 0 && advance(i) == pitch;
    };
    // Spaces hang and fill lines: without them nothing can be counted.
    if (pitch <= 0 || !cell(space) || metrics.rightBearing(u' ') < 0)
        return;
    for (qsizetype i = 0; i + 1 < table.size(); ++i) {
        const char16_t c = table[i].unicode();
        m_cell[c] = cell(i);
        m_overhang[c] = overhang(table[i]);
    }
    m_cell[u' '] = false; // spaces are a case of their own
    // The extra characters in a layout of their own (a surprise among them
    // leaves only them uncounted), each followed by the next.
    QString extra;
    for (const char16_t c : Extra)
        extra.append(QChar(c));
    extra.append(u'a');
    const std::vector<Glyph> extraGlyphs = glyphsInOneLine(extra);
    if (qsizetype(extraGlyphs.size()) == extra.size()) {
        for (size_t i = 0; i < Extra.size(); ++i) {
            const Glyph &glyph = extraGlyphs[i];
            const size_t slot = TableEnd + i;
            m_cell[slot] = glyph.font == own && glyph.index != 0 &&
                           qRound64((extraGlyphs[i + 1].x - glyph.x) * 64) == pitch;
            m_overhang[slot] = overhang(QChar(Extra[i]));
        }
    }
    for (char16_t c = 0; c < TableEnd; ++c) {
        const QChar::Category category = QChar(c).category();
        m_joined[c] = (c >= u'0' && c <= u'9') || QStringView(u"^_@#&*=~`<>").contains(QChar(c)) ||
                      category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase ||
                      category == QChar::Letter_Titlecase || category == QChar::Letter_Other;
    }
    m_maxOverhang = std::max<qint64>(0, -qint64(metrics.minRightBearing() * 64));
    // The font's own figure may miss some glyphs; the table's are all known.
    m_margin = m_maxOverhang;
    for (size_t slot = 0; slot < Slots; ++slot) {
        if (m_cell[slot])
            m_margin = std::max<qint64>(m_margin, m_overhang[slot]);
    }
    const auto plain = [this](char16_t first, char16_t last) {
        for (char16_t c = first; c <= last; ++c) {
            if ((c != u' ' && !m_cell[c]) || m_overhang[c] > 0)
                return false;
        }
        return true;
    };
    m_plainRanges = plain(AsciiFirst, AsciiLast) && plain(CyrillicFirst, CyrillicLast);
    m_pitch = pitch;

    // A tab at the line's start reaches the first tab stop: the layout's
    // own stop distance, on device.
    if (option.tabs().isEmpty() &&
        (option.alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignCenter | Qt::AlignJustify))) {
        QTextLayout tab(QStringLiteral("\t"), font, device);
        tab.setTextOption(oneLine);
        tab.beginLayout();
        QTextLine tabLine = tab.createLine();
        tabLine.setLineWidth(1e6);
        tab.endLayout();
        m_tab = std::max<qint64>(0, qRound64(tabLine.naturalTextWidth() * 64));
    }
}

void TWrapCount::SetLineWidth(qreal width)
{
    // As QTextLine::setLineWidth stores it.
    m_width = qint64(std::clamp(width, 0.0, qreal(INT_MAX / 256)) * 64);
}

int TWrapCount::Count(QStringView text) const
{
    if (m_pitch <= 0 || m_width < 0 ||
        (m_mode != QTextOption::WordWrap && m_mode != QTextOption::WrapAnywhere &&
         m_mode != QTextOption::WrapAtWordBoundaryOrAnywhere))
        return -1;
    const qsizetype n = text.size();
    bool overhangs = false;
    bool tabs = false;
    // False when some character of [from, to) has no cell of the table.
    const auto inTable = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text[i].unicode();
            if (c == u' ')
                continue;
            if (c == u'\t') {
                tabs = true;
                continue;
            }
            const int slot = c < TableEnd ? int(c) : Slot(c); // the common case without a call
            if (slot < 0 || !m_cell[size_t(slot)])
                return false;
            overhangs = overhangs || m_overhang[size_t(slot)] > 0;
        }
        return true;
    };
    qsizetype i = 0;
#ifdef LM_WRAP_SSE2
    // Eight characters at a time: a group of plain characters and tabs
    // needs no table.
    if (m_plainRanges) {
        const __m128i tab = _mm_set1_epi16('\t');
        for (; i + 8 <= n; i += 8) {
            const __m128i v = Load8(text.data() + i);
            const __m128i tabLanes = _mm_cmpeq_epi16(v, tab);
            const __m128i plain = _mm_or_si128(_mm_or_si128(InRange(v, AsciiFirst, AsciiLast), tabLanes),
                                               InRange(v, CyrillicFirst, CyrillicLast));
            if (_mm_movemask_epi8(plain) != 0xFFFF) {
                if (!inTable(i, i + 8))
                    return -1;
            } else if (_mm_movemask_epi8(tabLanes)) {
                tabs = true;
            }
        }
    }
#endif
    if (!inTable(i, n))
        return -1;
    if (tabs && m_tab <= 0)
        return -1;
    if (n == 0)
        return 1;
    // Where an item is cut inside a run of spaces wider than the line, the
    // run's rest starts the next line.
    if (n > LayoutItemLength) {
        qsizetype spaces = 0;
        for (QChar ch : text) {
            spaces = ch == u' ' ? spaces + 1 : 0;
            if (spaces * m_pitch > m_width)
                return -1;
        }
    }
    const size_t size = size_t(n);
    m_breaksTo = -1; // break opportunities are found when first needed

    // The layout's items (where each starts, for every character): a tab is
    // an item of its own, a change of script starts one, and none is longer
    // than LayoutItemLength. Characters of no script of their own take the
    // one before them (at the start: the first one after them). They matter
    // only for which glyph's overhang the layout adds (see Lay()): with no
    // overhang in the text they are not needed.
    m_items.clear();
    if (overhangs) {
        m_items.resize(size);
        m_scripts.resize(size);
        QChar::Script script = QChar::Script_Common; // of the current run of text
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar::Script own = text[i].script();
            if (own != script && own > QChar::Script_Common) {
                if (script <= QChar::Script_Common)
                    std::fill(m_scripts.begin() + runStart, m_scripts.begin() + i, own);
                else
                    runStart = i;
                script = own;
            }
            m_scripts[size_t(i)] = script;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (text[i] == u'\t' || text[start] == u'\t' ||
                          (m_scripts[size_t(i)] != m_scripts[size_t(start)] && text[i] != u'.') ||
                          i - start >= LayoutItemLength))
                start = i;
            m_items[size_t(i)] = int(start);
        }
    }

    const bool oneCell = !overhangs && m_mode != QTextOption::WrapAnywhere;
    int lines = 0;
    for (qsizetype from = 0; from < n; ++lines) {
        if (oneCell) {
            if (const qsizetype next = NextLine(text, from, tabs); next > from) {
                from = next;
                continue;
            }
        }
        Line line = Lay(text, from, m_mode == QTextOption::WrapAnywhere);
        // A word wider than the line: the line is laid out again, broken
        // anywhere.
        if (m_mode == QTextOption::WrapAtWordBoundaryOrAnywhere && line.width > m_width)
            line = Lay(text, from, true);
        if (line.length + line.trailing <= 0)
            return -1;
        from += line.length + line.trailing;
    }
    return std::max(lines, 1);
}

// Where the line from position from ends, when every glyph is one cell with
// no ink past it and the line has no tab: the line holds as many cells as
// fit, so the first cell that does not fit is known at once, and the line
// ends where the part holding it starts (spaces hang after a line). Only
// that part is looked at, from its end back. 0 when the line needs Lay(): it
// starts with spaces (the text's first line), has a tab (tabs: the text
// has some), or its first part is wider than the line.
qsizetype TWrapCount::NextLine(QStringView text, qsizetype from, bool tabs) const
{
    const qsizetype n = text.size();
    const qsizetype cells = qsizetype(m_width / m_pitch);
    if (cells <= 0 || text[from] == u' ')
        return 0;
    const qsizetype limit = from + cells; // the first character that does not fit
    if (tabs && FindChar(text.first(std::min(limit + 1, n)), from, u'\t') >= 0)
        return 0;
    if (limit >= n)
        return n;
    if (text[limit] == u' ') {
        qsizetype next = limit;
        while (next < n && text[next] == u' ')
            ++next;
        return next < n && text[next] == u'\t' ? 0 : next;
    }
    for (qsizetype at = limit; at > from; --at) {
        if (text[at] != u' ' && (text[at - 1] == u' ' || BreakBefore(text, at)))
            return at;
    }
    return 0;
}

namespace {

// Whether the character before position at is a letter of the table.
bool AfterLetter(QStringView text, qsizetype at)
{
    return at > 0 && text[at - 1].unicode() < TWrapCount::TableEnd && text[at - 1].isLetter();
}

} // namespace

// Whether the layout may break the line before position at, between two
// characters that are neither spaces nor tabs. Qt never parts two letters,
// digits or ordinary symbols, breaks before a closing bracket, a slash or a
// punctuation mark, or after an opening bracket; for anything else its rules
// look at more context (across spaces too), so they are asked about the
// whole text, once.
bool TWrapCount::BreakBefore(QStringView text, qsizetype at) const
{
    const char16_t before = text[at - 1].unicode();
    const char16_t here = text[at].unicode();
    if (before < TableEnd && here < TableEnd && m_joined[before] && m_joined[here])
        return false;
    switch (here) {
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u')':
    case u']':
    case u'}':
    case u'/':
        return false;
    default:
        break;
    }
    if (before == u'(' || before == u'[' || before == u'{')
        return false;
    // Pairs the boundary finder answers the same way whatever stands around
    // them (as asked of it), so the addresses and sentences of a page need it
    // no more: a letter, digit or symbol that holds on to its neighbours
    // after "?", "!", "/", "-" (a break) or ".", ":", ",", ";" (none); after
    // "/" a digit or one of "=~<>", and after ".", ":", ",", ";" a digit,
    // depend on what stands around them, except that a digit after one of
    // "/.:,;" that follows a letter ("ft:1", "/f/2": no number runs on
    // through the letter) may always be broken before.
    const bool digit = here >= u'0' && here <= u'9';
    const bool comparison = QStringView(u"=~<>").contains(QChar(here));
    if (here < TableEnd &&
        (digit || comparison || QChar::isLetter(here) || QStringView(u"^_@#&*`").contains(QChar(here)))) {
        switch (before) {
        case u'?':
        case u'!':
            return true;
        case u'-':
            return !digit;
        case u'/':
            if ((!digit && !comparison) || (digit && AfterLetter(text, at - 1)))
                return true;
            break;
        case u'.':
        case u':':
        case u',':
        case u';':
            if (!digit)
                return false;
            if (AfterLetter(text, at - 1))
                return true;
            break;
        default:
            break;
        }
    }
    // The line breaker is asked about a window around at, from the letter
    // before it to the letter after it: a Latin or Cyrillic letter ends a
    // number and every rule that looks further, so the breaker answers
    // inside the window as it would for the whole text (a window that
    // begins at a digit or a space does not: the number before it runs on).
    if (at <= m_breaksFrom || at > m_breaksTo) {
        const auto anchor = [](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x80 && c.isLetter()) || (u >= 0x0401 && u <= 0x0451);
        };
        const qsizetype n = text.size();
        qsizetype start = at - 1;
        while (start > 0 && !anchor(text[start]))
            --start;
        qsizetype end = at;
        while (end < n - 1 && !anchor(text[end]))
            ++end;
        const qsizetype length = end + 1 - start;
        m_attributes.resize(size_t(length) + 1);
        m_breaks.assign(size_t(length) + 1, 0);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.data() + start, length, m_attributes.data(),
                                   qsizetype(m_attributes.size()));
        for (qsizetype b = finder.toNextBoundary(); b >= 0 && b <= length; b = finder.toNextBoundary())
            m_breaks[size_t(b)] = 1;
        m_breaksFrom = start;
        m_breaksTo = end;
    }
    return m_breaks[size_t(at - m_breaksFrom)];
}

int TWrapCount::Slot(char16_t c)
{
    if (c < TableEnd)
        return c;
    const auto found = std::lower_bound(Extra.begin(), Extra.end(), c);
    return found != Extra.end() && *found == c ? int(TableEnd + (found - Extra.begin())) : -1;
}

qint64 TWrapCount::Overhang(QStringView text, qsizetype at) const
{
    const char16_t c = text[at].unicode();
    const int slot = Slot(c);
    return slot >= 0 ? m_overhang[size_t(slot)] : 0;
}

// One line from position from, the way QTextLine::layout_helper fills it:
// its break opportunities, spaces and tabs, and the ink of the last glyph
// (its overhang) that must fit too.
TWrapCount::Line TWrapCount::Lay(QStringView text, qsizetype from, bool anywhere) const
{
    const std::vector<int> &items = m_items; // empty: one item, no overhangs
    struct Part
    {
        qint64 width = 0;
        qsizetype length = 0;
    };
    constexpr qint64 Unknown = -1;
    Line line;
    Part word;              // the characters since the last break opportunity
    Part spaces;            // the spaces and tabs before them
    qint64 overhang = Unknown; // the last glyph's, once looked up
    qsizetype previous = -1;   // the glyph before the word, as the layout finds it
    bool blank = true;         // the last step was spaces or a tab
    // Takes the spaces and the word into the line; unless the line is still
    // empty, only when they fit (true: they do not, the line ends before them).
    const auto full = [&] {
        const qint64 wide = line.width + word.width + spaces.width + std::max<qint64>(overhang, 0);
        if (line.length > 0 && wide > m_width)
            return true;
        line.width += word.width + spaces.width;
        line.length += word.length + spaces.length;
        word = {};
        spaces = {};
        return false;
    };
    const qsizetype n = text.size();
    // The layout looks up the glyph before a position in the glyphs of the
    // item being filled, by its index inside its own item.
    const auto glyphBefore = [&](qsizetype at, qsizetype itemStart, qsizetype itemEnd) -> qsizetype {
        if (at <= 0 || items.empty())
            return -1;
        const qsizetype glyph = itemStart + (at - 1 - items[size_t(at - 1)]);
        return glyph < itemEnd ? glyph : -1;
    };
    qsizetype at = from;
    bool ended = false;
    qsizetype itemStart = -1;
    qsizetype itemEnd = -1;
    while (at < n && !ended) {
        overhang = Unknown;
        if (items.empty()) {
            itemStart = 0;
            itemEnd = n;
        } else if (items[size_t(at)] != itemStart) {
            itemStart = items[size_t(at)];
            itemEnd = at + 1;
            while (itemEnd < n && items[size_t(itemEnd)] == itemStart)
                ++itemEnd;
        }
        const char16_t c = text[at].unicode();
        if (c == u'\t') {
            blank = true;
            if (full()) {
                ended = true;
                break;
            }
            // To the next tab stop, in the layout's rounding.
            const qint64 x = line.width;
            const qint64 stops = ((x << 6) + m_tab / 2) / m_tab;
            spaces.width += ((stops >> 6) + 1) * m_tab - x;
            ++spaces.length;
            ++at;
            ended = full();
        } else if (c == u' ') {
            blank = true;
            while (at < itemEnd && text[at] == u' ') {
                spaces.width += m_pitch;
                ++spaces.length;
                ++at;
            }
            // Spaces wider than the whole line end it, all of them hanging.
            ended = spaces.width > m_width;
        } else {
            blank = false;
            previous = glyphBefore(at, itemStart, itemEnd);
            bool opportunity = false;
            const qsizetype runEnd = NextBlank(text, at);
            if (!anywhere &&
                line.width + spaces.width + word.width + (runEnd - at) * m_pitch + m_margin <= m_width) {
                // The rest of the run fits, whatever its glyphs: the break
                // opportunities inside it change nothing, as each part would
                // fit in turn.
                const qsizetype stop = std::min(runEnd, itemEnd);
                word.width += (stop - at) * m_pitch;
                word.length += stop - at;
                at = stop;
                opportunity = at == runEnd;
            } else {
                do {
                    word.width += m_pitch;
                    ++word.length;
                    ++at;
                    if (at >= runEnd || (!anywhere && BreakBefore(text, at))) {
                        opportunity = true;
                        break;
                    }
                    if (anywhere)
                        break;
                } while (at < itemEnd);
            }
            if (opportunity || anywhere) {
                // The overhang is looked up only when the line might be full.
                if (line.width + word.width + spaces.width + m_maxOverhang > m_width)
                    overhang = Overhang(text, at - 1);
                if (full()) {
                    // The line ends before the word: the overhang that counts
                    // is the glyph's before it.
                    if (previous >= 0)
                        overhang = Overhang(text, previous);
                    ended = true;
                    break;
                }
            }
            previous = glyphBefore(at, itemStart, itemEnd);
        }
    }
    if (!ended)
        full();
    if (overhang == Unknown && !blank)
        overhang = Overhang(text, at - 1);
    line.width += std::max<qint64>(overhang, 0);
    if (line.length == 0) {
        line.width += word.width;
        line.length += word.length;
    }
    line.trailing = spaces.length;
    return line;
}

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

const TBlockColours *THighlightLayout::Colours(const QTextBlock &block) const
{
    const auto *window = dynamic_cast<const TColourWindow *>(block.userData());
    return window && window->key == ColourKey(block) ? &window->colours : nullptr;
}

void THighlightLayout::ColourBlock(const QTextBlock &block, Span around, Direction direction)
{
    const int size = block.length() - 1;
    TColourWindow &window = WindowOf(block);
    Span part{0, size};
    if (size <= LongBlock) {
        window.colours.colours = MarkupFormats(block.text());
    } else {
        if (around.from < 0)
            around = DefaultSpan(block, direction);
        // The colours of a long block are made for a part of it around what
        // is shown: a little each way while typing, three screens ahead when
        // scrolling, a whole screen each way around a caret whose place on
        // screen is unknown. The screen's size is learnt from what was shown,
        // not from edits.
        const bool pointOnly = around.to <= around.from;
        if (!pointOnly && direction != Direction::Typing)
            window.screen = around.to - around.from;
        const int screen = std::max(window.screen, MinScreenCharacters);
        int behind = pointOnly ? screen : screen / 2;
        int ahead = behind;
        if (direction == Direction::Typing)
            behind = ahead = TypingMargin;
        else if (direction == Direction::Down)
            ahead = 3 * screen;
        else if (direction == Direction::Up)
            behind = 3 * screen;
        window.shown = around;
        // Marked again where it was coloured (a re-mark, the caret or the
        // screen still inside the coloured part): the same part.
        const Span kept{std::min(window.coloured.from, size), std::min(window.coloured.to, size)};
        if (direction == Direction::Around && kept.from >= 0 && kept.from <= around.from && around.to <= kept.to)
            window.coloured = kept;
        else
            window.coloured = {std::max(0, around.from - behind), std::min(size, around.to + ahead)};
        window.colours.colours = ColouredPart(block, window.coloured);
        part = window.coloured;
    }
    window.colours.marks.clear();
    if (m_marks)
        m_marks(block, part, window.colours.marks);
    // A block about to be shown keeps the glyphs its layout shapes, so that
    // drawing it does not shape it all over again. Blocks the control lays
    // out only to measure its way across the page, and huge blocks, do not
    // keep them: that would hold memory.
    // The one exception is a huge block with the caret in it, up to a limit:
    // every blink of the caret draws it and places the caret on it, which
    // without its glyphs shapes the whole line again twice a second.
    const int number = block.blockNumber();
    const int caret = (m_caret ? m_caret() : -1) - block.position();
    const bool nearView = number >= m_nearView.from && number <= m_nearView.to;
    const bool holdsCaret = caret >= 0 && caret <= size;
    block.layout()->setCacheEnabled(nearView &&
                                    (size <= MeasuredBlockLimit || (holdsCaret && size <= THighlightLayout::CachedBlockLimit)));
    ++m_colouredBlocks;
    // Every change inside one edit block gives a block the same revision, so
    // colours made for a block already changed by an edit that is still open
    // could go stale under the same number. They count only once the edit is
    // complete and nothing has changed since (SettleEdit; any later change
    // is reported first, and that drops them).
    const int revision = block.revision();
    const int key = ColourKey(block);
    window.key = key;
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

void THighlightLayout::ColourForLayout(const QTextBlock &block, Span around, Direction direction)
{
    // Inside the document's change notification the layout has not heard of
    // the change yet.
    if (!m_inContentsChange)
        ColourBlock(block, around, direction);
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

QSizeF THighlightLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    if (m_pieceEndRoom > 0 && document()->defaultTextOption().wrapMode() == QTextOption::NoWrap &&
        SoftBreaks::Present(document()))
        size.rwidth() += m_pieceEndRoom;
    return size;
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
    m_inContentsChange = false;
    m_promotions.clear(); // anything coloured before this change may be stale
    HandleChange(from, charsRemoved, charsAdded);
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
        ColourBlock(start, around, Direction::Typing);
        layout->clearLayout(); // the lines of the old text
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
    const bool fontChanged = fontKey != m_countFontKey || option.wrapMode() != m_countOption.wrapMode() ||
                             option.tabStopDistance() != m_countOption.tabStopDistance() ||
                             option.flags() != m_countOption.flags() || m_countWidth < 0;
    if (lineWidth != m_countWidth || fontChanged) {
        m_countWidth = lineWidth;
        m_countFontKey = fontKey;
        m_countOption = option;
        m_countedUpTo = 0;
        if (fontChanged) {
            // Measured once a count needs them (a page all on screen never
            // does): measuring the cells lays out every character of the
            // table.
            m_advancesReady = false;
            m_wrapReady = false;
        }
        m_wrap.SetLineWidth(lineWidth);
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
    m_advancesReady = true;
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

int THighlightLayout::MeasureDisplayLines(const QTextBlock &block, int number, const TPageText *page)
{
    // A long block on screen is laid out already: its count is exact, and
    // measuring it again would hold the program up. (Only a long one is
    // asked: QTextBlock::layout() makes the block a layout object when it
    // has none, some 300 bytes for each line of a page.) A block longer than
    // MeasuredBlockLimit is left to count as it is until it is shown: laying
    // it out here would stop the program for a moment and hold the glyphs of
    // its whole text at once (tens of megabytes for a million characters).
    if (block.length() > LongBlock && (block.layout()->lineCount() > 0 || block.length() > MeasuredBlockLimit))
        return block.lineCount();
    // An empty line needs no measuring (the empty page's one block at every
    // start).
    if (block.length() == 1)
        return 1;
    // The page's copy holds the line already when nothing changed since it
    // was last read: no copy out of the document then.
    std::optional<QStringView> fresh = page ? page->FreshLine(number, m_lineBuffer) : std::nullopt;
    if (!fresh || fresh->size() != block.length() - 1) {
        m_lineBuffer = block.text();
        fresh = m_lineBuffer;
    }
    const QStringView text = *fresh;
    if (!m_wrapReady) {
        m_wrap.SetFont(document()->defaultFont(), paintDevice(), m_countOption);
        m_wrapReady = true;
    }
    // Exact where it answers, and as quick as the look below on short lines.
    if (const int lines = m_wrap.Count(text); lines > 0)
        return lines;
    if (m_countOption.wrapMode() != QTextOption::NoWrap && !m_advancesReady)
        PrepareAdvances();
    if (SurelyOneLine(text))
        return 1;
    // The same layout the base layout makes for the block, thrown away after.
    QTextLayout layout(text.toString(), document()->defaultFont(), paintDevice());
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
    const TPageText *page = TPageText::Find(doc);
    QTextBlock block = doc->findBlockByNumber(m_countedUpTo);
    for (int n = 1; block.isValid(); ++n) {
        if (block.isVisible()) {
            const int lines = MeasureDisplayLines(block, m_countedUpTo, page);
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
