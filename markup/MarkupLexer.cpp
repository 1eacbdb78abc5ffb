#include "markup/MarkupLexer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// LM_LEXER_NO_SIMD builds the plain fallback on a machine with SSE2, to test it.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(LM_LEXER_NO_SIMD)
#include <emmintrin.h>
#define LM_LEXER_SSE2 1
#endif

namespace {

// One bit per UTF-16 code unit (8 KiB, stays in the first-level cache): a
// single load and shift classifies a character without a branch, which keeps
// the run loops below tight. Delimiters are ASCII punctuation, U+00B7 and
// four Cyrillic letters.
using DelimiterBits = std::array<std::uint64_t, 0x10000 / 64>;

constexpr DelimiterBits MakeDelimiterBits()
{
    DelimiterBits bits{};
    auto set = [&bits](char16_t c) { bits[c / 64] |= std::uint64_t(1) << (c % 64); };
    for (char16_t c : u" !\"%'()*+,-./:;=?[\\]^`{}") {
        if (c != 0) // the literal's terminating NUL is a word character
            set(c);
    }
    for (char16_t c : {u'\u040E', u'\u0401', u'\u0404', u'\u00B7', u'\u0454', u'\u0457'})
        set(c);
    return bits;
}

constexpr DelimiterBits Delimiters = MakeDelimiterBits();

inline bool IsDelimiterCode(char16_t c)
{
    return (Delimiters[c / 64] >> (c % 64)) & 1;
}

#ifdef LM_LEXER_SSE2
// Bit i set when p[i] is a delimiter, for i < 16 (exactly IsDelimiterCode);
// digits gets bit i set when p[i] is 0-9, and folded[i] the byte
// MarkupRunSplitter keeps for p[i].
inline unsigned DelimiterMask(const char16_t *p, unsigned &digits, std::uint8_t *folded)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    // Packing with unsigned saturation keeps U+0000..U+00FF as bytes; above
    // it a code becomes 0xFF (up to U+7FFF) or 0x00 (from U+8000), neither a
    // delimiter.
    const __m128i latin = _mm_packus_epi16(first, second);
    // The same with U+0400 subtracted first: the Cyrillic block U+0400..U+04FF
    // as bytes 0x00..0xFF, everything else as 0x00 or 0xFF.
    const __m128i cyrillicBase = _mm_set1_epi16(0x0400);
    const __m128i cyrillic =
        _mm_packus_epi16(_mm_sub_epi16(first, cyrillicBase), _mm_sub_epi16(second, cyrillicBase));
    // lo <= c <= hi for unsigned bytes, as one signed comparison.
    auto inRange = [&latin](int lo, int hi) {
        return _mm_cmplt_epi8(_mm_add_epi8(latin, _mm_set1_epi8(char(0x80 - lo))), _mm_set1_epi8(char(hi - lo + 1 - 0x80)));
    };
    auto is = [](__m128i bytes, int c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(c))); };
    // " ! "   % ' ( ) * + , - . /   : ;   =   ?   [ \ ] ^   `   {   }   U+00B7
    const __m128i ascii = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(inRange(0x20, 0x22), inRange(0x27, 0x2F)),
                     _mm_or_si128(inRange(0x3A, 0x3B), inRange(0x5B, 0x5E))),
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is(latin, 0x25), is(latin, 0x3D)),
                                  _mm_or_si128(is(latin, 0x3F), is(latin, 0x60))),
                     _mm_or_si128(_mm_or_si128(is(latin, 0x7B), is(latin, 0x7D)), is(latin, 0xB7))));
    // Ё Є Ў є ї
    const __m128i letters = _mm_or_si128(_mm_or_si128(is(cyrillic, 0x01), is(cyrillic, 0x04)),
                                         _mm_or_si128(_mm_or_si128(is(cyrillic, 0x0E), is(cyrillic, 0x54)),
                                                      is(cyrillic, 0x57)));
    digits = unsigned(_mm_movemask_epi8(inRange(0x30, 0x39)));
    // Bit 5 folds A-Z onto a-z and nothing else onto a-z: 0x00 (from U+8000
    // up) becomes a blank, 0xFF (U+0100 to U+7FFF) stays.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(folded), _mm_or_si128(latin, _mm_set1_epi8(0x20)));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(ascii, letters)));
}

// Two bits per character of p[0..7], set for a character that may be a
// delimiter: anything but 0-9, A-Z, a-z and the Cyrillic letters А-я, which
// make up most words of a page.
inline unsigned UncommonMask(const char16_t *p)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i zero = _mm_setzero_si128();
    // lo <= c <= hi, unsigned: (c - lo) saturating-minus (hi - lo) is zero.
    auto inRange = [&](__m128i v, short lo, short span) {
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(lo)), _mm_set1_epi16(span)), zero);
    };
    const __m128i digit = inRange(c, 0x30, 9);
    const __m128i latin = inRange(_mm_or_si128(c, _mm_set1_epi16(0x20)), 0x61, 25);
    const __m128i cyrillic = inRange(c, 0x0410, 0x3F);
    const __m128i common = _mm_or_si128(_mm_or_si128(digit, latin), cyrillic);
    return ~unsigned(_mm_movemask_epi8(common)) & 0xFFFFu;
}
#endif

// The first delimiter at or after p, or end. Words are runs of several
// letters: the loop looks at eight characters at a time where it can, so
// that its exit is not mispredicted at every word.
inline const char16_t *SkipWord(const char16_t *p, const char16_t *end)
{
#ifdef LM_LEXER_SSE2
    while (end - p >= 8) {
        for (unsigned uncommon = UncommonMask(p); uncommon != 0;) {
            const int index = std::countr_zero(uncommon) / 2;
            if (IsDelimiterCode(p[index]))
                return p + index;
            uncommon &= ~(3u << (2 * index));
        }
        p += 8;
    }
#endif
    while (p != end && !IsDelimiterCode(*p))
        ++p;
    return p;
}

} // namespace

bool IsMarkupDelimiter(QChar c)
{
    return IsDelimiterCode(c.unicode());
}

LeadingRuns SplitLeadingRuns(QStringView &rest)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(rest.data());
    const char16_t *end = begin + rest.size();
    const char16_t *wordStart = begin;
    while (wordStart != end && IsDelimiterCode(*wordStart))
        ++wordStart;
    const char16_t *wordEnd = SkipWord(wordStart, end);

    const LeadingRuns runs{QStringView(begin, wordStart), QStringView(wordStart, wordEnd)};
    rest = QStringView(wordEnd, end);
    return runs;
}

MarkupRuns MarkupRunSplitter::NextAcrossWindows()
{
    const char16_t *begin = m_pos;
    const char16_t *wordStart = Find(false);
    const QStringView word(wordStart, Find(true));
    // The edges after the word's end (the next delimiter run starts there).
    const int end = int(m_pos - m_base);
    m_edgesAhead = end + 1 >= Window ? 0 : m_edges & (~std::uint64_t(0) << (end + 1));
    return {QStringView(begin, wordStart), word, ClassifyMarkupWord(word)};
}

MarkupRuns MarkupRunSplitter::NextSlowly()
{
    return NextAcrossWindows();
}

bool MarkupRunSplitter::Refill()
{
    // Whether the character before the new window is a delimiter (before the
    // line counts as one).
    const std::uint64_t before = m_count == 0 ? 1 : m_delimiters >> (m_count - 1) & 1;
    Classify(m_base + m_count, before);
    return m_count != 0;
}

bool MarkupRunSplitter::Rebase()
{
    // A run pair ends at a delimiter, so the character at m_pos is one and
    // the pair from it is a delimiter run going on, then a word.
    if (m_pos == m_base || m_base + m_count == m_end)
        return false;
    Classify(m_pos, 1);
    return true;
}

void MarkupRunSplitter::Classify(const char16_t *from, std::uint64_t before)
{
    m_base = from;
    m_pos = m_base;
    m_count = std::min<qsizetype>(m_end - m_base, Window);
    m_valid = m_count == Window ? ~std::uint64_t(0) : (std::uint64_t(1) << m_count) - 1;
    std::memset(m_folded + FoldedLead + m_count, 0, KeyBytes);
    if (m_count == 0) {
        m_edges = m_edgesAhead = ~std::uint64_t(0);
        return;
    }
    m_delimiters = 0;
    std::uint64_t digitBits = 0;
#ifdef LM_LEXER_SSE2
    constexpr qsizetype Block = 16;
    unsigned digits = 0;
    if (m_count >= Block) {
        // Always four blocks, so the loop's end is never mispredicted: in a
        // short window the last ones are moved back to end with it and
        // overlap the ones before (the same characters give the same bits).
        for (qsizetype block = 0; block < Window / Block; ++block) {
            const qsizetype i = std::min(block * Block, m_count - Block);
            m_delimiters |= std::uint64_t(DelimiterMask(m_base + i, digits, m_folded + FoldedLead + i)) << i;
            digitBits |= std::uint64_t(digits) << i;
        }
    } else if (m_end - m_begin >= Block) {
        // The line's last characters, read as the sixteen that end with them
        // (nothing past the line's end is read).
        const qsizetype back = Block - m_count;
        m_delimiters = DelimiterMask(m_base - back, digits, m_folded + FoldedLead - back) >> back;
        digitBits = digits >> back;
    } else {
        // A line shorter than a block, copied and padded: the padding's zeros
        // are word characters, which the valid mask and the word's length
        // leave out.
        char16_t padded[Block] = {};
        std::memcpy(padded, m_base, size_t(m_count) * sizeof(char16_t));
        m_delimiters = DelimiterMask(padded, digits, m_folded + FoldedLead);
        digitBits = digits;
    }
#else
    for (qsizetype i = 0; i < m_count; ++i) {
        const char16_t c = m_base[i];
        m_delimiters |= std::uint64_t(IsDelimiterCode(c)) << i;
        digitBits |= std::uint64_t(unsigned(c - u'0') <= 9u) << i;
        m_folded[FoldedLead + i] = std::uint8_t(std::min<char16_t>(c, 0xFF) | 0x20);
    }
#endif
    m_edges = ((m_delimiters ^ (m_delimiters << 1 | before)) & m_valid) | ~m_valid;
    m_edgesAhead = m_edges;
    // Adding a word's first bit to its run of digits carries to the first
    // character after that run: past the word when the word is all digits.
    // A run that reaches the full window's end carries out and is lost; such
    // a word is classed by NextAcrossWindows.
    const std::uint64_t words = ~m_delimiters & m_valid;
    const std::uint64_t digitRuns = digitBits & m_valid;
    m_numberEnds = (digitRuns + (digitRuns & m_edges & words)) & ~words;
}
