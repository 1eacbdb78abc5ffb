#include "markup/MarkupLexer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// LM_LEXER_NO_SIMD builds the plain fallback on a machine with SSE2, to test it.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(LM_LEXER_NO_SIMD)
#include <emmintrin.h>
#define LM_LEXER_SSE2 1
// AVX2 and AVX-512 code is compiled for its functions alone and runs only
// where the processor reports it, so the program still runs on any x86-64.
// GCC and Clang on x86-64 only: MSVC builds use SSE2.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define LM_LEXER_AVX2 1
#define LM_TARGET_AVX2 __attribute__((target("avx2")))
#define LM_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif
#endif

#include <QByteArray>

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

constexpr bool IsDelimiterCode(char16_t c)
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

#ifdef LM_LEXER_AVX2
// The delimiter set as nibble tables for byte shuffles. A character is taken
// as a byte twice, as for SSE2 (see DelimiterMask): Latin-1 as itself, the
// Cyrillic block less U+0400. The byte is a delimiter when the entry of its
// low nibble and the entry of its high nibble (in the table of its block)
// share a bit; each bit stands for one high nibble of one block that holds
// delimiters, so the set must lie in at most eight such rows.
struct NibbleTables
{
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> latinHigh{};
    std::array<std::uint8_t, 16> cyrillicHigh{};
};

constexpr char16_t CyrillicBase = 0x0400;

constexpr bool RowHasDelimiter(char16_t rowStart)
{
    for (char16_t c = rowStart; c < rowStart + 16; ++c) {
        if (IsDelimiterCode(c))
            return true;
    }
    return false;
}

constexpr int DelimiterRows()
{
    int rows = 0;
    for (char16_t row = 0; row < 16; ++row)
        rows += RowHasDelimiter(row * 16) + RowHasDelimiter(CyrillicBase + row * 16);
    return rows;
}

// Every delimiter lies in one of the two blocks and is neither of the bytes
// that stand for characters outside a block (0x00 and 0xFF).
constexpr bool DelimitersFitTwoBlocks()
{
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const unsigned latin = c, cyrillic = c - CyrillicBase;
        const bool inBlock = (latin > 0x00 && latin < 0xFF) || (cyrillic > 0x00 && cyrillic < 0xFF);
        if (IsDelimiterCode(char16_t(c)) && !inBlock)
            return false;
    }
    return true;
}

static_assert(DelimiterRows() <= 8 && DelimitersFitTwoBlocks(), "the delimiter set no longer fits the nibble tables");

constexpr NibbleTables MakeNibbleTables()
{
    NibbleTables tables;
    int nextBit = 0;
    for (char16_t blockStart : {char16_t(0), CyrillicBase}) {
        std::array<std::uint8_t, 16> &high = blockStart == 0 ? tables.latinHigh : tables.cyrillicHigh;
        for (char16_t row = 0; row < 16; ++row) {
            const char16_t rowStart = blockStart + row * 16;
            if (!RowHasDelimiter(rowStart))
                continue;
            const std::uint8_t bit = std::uint8_t(1u << nextBit++);
            high[row] = bit;
            for (char16_t low = 0; low < 16; ++low) {
                if (IsDelimiterCode(rowStart + low))
                    tables.low[low] |= bit;
            }
        }
    }
    return tables;
}

constexpr NibbleTables DelimiterNibbles = MakeNibbleTables();

// The tables in every 128-bit lane, as the byte shuffles read them.
struct Avx2Tables
{
    __m256i low;
    __m256i latinHigh;
    __m256i cyrillicHigh;
};

LM_TARGET_AVX2 inline __m256i BothLanes(const std::array<std::uint8_t, 16> &table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// The delimiters among the bytes as nonzero bytes.
LM_TARGET_AVX2 inline __m256i NibbleHits(__m256i bytes, __m256i low, __m256i high)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
}

// DelimiterMask for p[0..31].
LM_TARGET_AVX2 inline std::uint32_t DelimiterMask32(const char16_t *p, const Avx2Tables &tables,
                                                    std::uint32_t &digits, std::uint8_t *folded)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 16));
    // The packs work within 128-bit lanes; the permutation puts the
    // characters back in order.
    constexpr int InOrder = 0xD8; // quarters 0 2 1 3
    const __m256i latin = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), InOrder);
    const __m256i base = _mm256_set1_epi16(short(CyrillicBase));
    const __m256i cyrillic = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_sub_epi16(first, base), _mm256_sub_epi16(second, base)), InOrder);
    const __m256i hits = _mm256_or_si256(NibbleHits(latin, tables.low, tables.latinHigh),
                                         NibbleHits(cyrillic, tables.low, tables.cyrillicHigh));
    const __m256i wordBytes = _mm256_cmpeq_epi8(hits, _mm256_setzero_si256());
    // 0-9 as one signed comparison, as in DelimiterMask.
    const __m256i shifted = _mm256_add_epi8(latin, _mm256_set1_epi8(char(0x80 - 0x30)));
    digits = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(char(10 - 0x80)), shifted)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(folded), _mm256_or_si256(latin, _mm256_set1_epi8(0x20)));
    return ~std::uint32_t(_mm256_movemask_epi8(wordBytes));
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

// A window's delimiters and digits, bit i for from[i] (see Classify).
struct WindowBits
{
    std::uint64_t delimiters = 0;
    std::uint64_t digits = 0;
};

// The window of count characters (0 < count <= 64) from `from` as bits, and
// its folded bytes from folded[0] on. The SIMD kernels may also write folded
// bytes before folded[0] and from folded[count] on (up to a block's size).
WindowBits ClassifyPlain(const char16_t *from, qsizetype count, std::uint8_t *folded)
{
    WindowBits bits;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = from[i];
        bits.delimiters |= std::uint64_t(IsDelimiterCode(c)) << i;
        bits.digits |= std::uint64_t(unsigned(c - u'0') <= 9u) << i;
        folded[i] = std::uint8_t(std::min<char16_t>(c, 0xFF) | 0x20);
    }
    return bits;
}

#ifdef LM_LEXER_SSE2
// lineBegin: the first character of the line, the window's or before it.
WindowBits ClassifySse2(const char16_t *lineBegin, const char16_t *from, qsizetype count, std::uint8_t *folded)
{
    constexpr qsizetype Block = 16;
    WindowBits bits;
    unsigned digits = 0;
    if (count >= Block) {
        // Always four blocks, so the loop's end is never mispredicted: in a
        // short window the last ones are moved back to end with it and
        // overlap the ones before (the same characters give the same bits).
        for (qsizetype block = 0; block < 64 / Block; ++block) {
            const qsizetype i = std::min(block * Block, count - Block);
            bits.delimiters |= std::uint64_t(DelimiterMask(from + i, digits, folded + i)) << i;
            bits.digits |= std::uint64_t(digits) << i;
        }
    } else if (from + count - lineBegin >= Block) {
        // The line's last characters, read as the sixteen that end with them
        // (nothing past the line's end is read).
        const qsizetype back = Block - count;
        bits.delimiters = DelimiterMask(from - back, digits, folded - back) >> back;
        bits.digits = digits >> back;
    } else {
        // A line shorter than a block, copied and padded: the padding's zeros
        // are word characters, which the valid mask and the word's length
        // leave out.
        char16_t padded[Block] = {};
        std::memcpy(padded, from, size_t(count) * sizeof(char16_t));
        bits.delimiters = DelimiterMask(padded, digits, folded);
        bits.digits = digits;
    }
    return bits;
}
#endif

#ifdef LM_LEXER_AVX2
// As ClassifySse2 in blocks of 32, for a line of at least 32 characters.
LM_TARGET_AVX2 WindowBits ClassifyAvx2(const char16_t *from, qsizetype count, std::uint8_t *folded)
{
    constexpr qsizetype Block = 32;
    const Avx2Tables tables{BothLanes(DelimiterNibbles.low), BothLanes(DelimiterNibbles.latinHigh),
                            BothLanes(DelimiterNibbles.cyrillicHigh)};
    WindowBits bits;
    std::uint32_t digits = 0;
    if (count >= Block) {
        // Two blocks, the second moved back in a short window (see
        // ClassifySse2).
        bits.delimiters = DelimiterMask32(from, tables, digits, folded);
        bits.digits = digits;
        const qsizetype i = std::min(Block, count - Block);
        bits.delimiters |= std::uint64_t(DelimiterMask32(from + i, tables, digits, folded + i)) << i;
        bits.digits |= std::uint64_t(digits) << i;
    } else {
        const qsizetype back = Block - count;
        bits.delimiters = DelimiterMask32(from - back, tables, digits, folded - back) >> back;
        bits.digits = digits >> back;
    }
    return bits;
}

// The nibble tables in each 128-bit lane of a 512-bit vector, as the byte
// shuffles read them.
struct alignas(64) WideNibbleTables
{
    std::array<std::uint8_t, 64> low{};
    std::array<std::uint8_t, 64> latinHigh{};
    std::array<std::uint8_t, 64> cyrillicHigh{};
};

constexpr WideNibbleTables MakeWideNibbleTables()
{
    WideNibbleTables wide;
    for (size_t i = 0; i < 64; ++i) {
        wide.low[i] = DelimiterNibbles.low[i % 16];
        wide.latinHigh[i] = DelimiterNibbles.latinHigh[i % 16];
        wide.cyrillicHigh[i] = DelimiterNibbles.cyrillicHigh[i % 16];
    }
    return wide;
}

constexpr WideNibbleTables WideDelimiterNibbles = MakeWideNibbleTables();

// Lambdas would not get their function's target, hence helpers.
LM_TARGET_AVX512 inline __m512i Load512(const std::array<std::uint8_t, 64> &table)
{
    return _mm512_load_si512(table.data());
}

// The codes as bytes, in order, packed as for SSE2 (see DelimiterMask).
LM_TARGET_AVX512 inline __m512i PackedBytes(__m512i low, __m512i high)
{
    // The pack works within 128-bit lanes: lane i holds low's lane i, then
    // high's.
    const __m512i inOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    // (The zero-masking form: GCC 12 warns of the plain one's undefined
    // source.)
    return _mm512_maskz_permutexvar_epi64(0xFF, inOrder, _mm512_packus_epi16(low, high));
}

LM_TARGET_AVX512 inline __m512i NibbleHits512(__m512i bytes, __m512i low, __m512i high)
{
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    return _mm512_and_si512(_mm512_shuffle_epi8(low, _mm512_and_si512(bytes, nibble)),
                            _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble)));
}

// A whole window in one step, whatever its length: the characters past the
// line's end are not read (masked loads) and come out as zeros, which are
// word characters, and their folded bytes are not written.
LM_TARGET_AVX512 WindowBits ClassifyAvx512(const char16_t *from, qsizetype count, std::uint8_t *folded)
{
    const __mmask64 valid = (std::uint64_t(2) << (count - 1)) - 1; // count is 1..64
    const __m512i first = _mm512_maskz_loadu_epi16(__mmask32(valid), from);
    const __m512i second = _mm512_maskz_loadu_epi16(__mmask32(valid >> 32), from + 32);
    const __m512i latin = PackedBytes(first, second);
    const __m512i base = _mm512_set1_epi16(short(CyrillicBase));
    const __m512i cyrillic = PackedBytes(_mm512_sub_epi16(first, base), _mm512_sub_epi16(second, base));
    const __m512i low = Load512(WideDelimiterNibbles.low);
    const __m512i delimiters =
        _mm512_or_si512(NibbleHits512(latin, low, Load512(WideDelimiterNibbles.latinHigh)),
                        NibbleHits512(cyrillic, low, Load512(WideDelimiterNibbles.cyrillicHigh)));
    const __mmask64 digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(latin, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    _mm512_mask_storeu_epi8(folded, valid, _mm512_or_si512(latin, _mm512_set1_epi8(0x20)));
    return {_mm512_test_epi8_mask(delimiters, delimiters), digits};
}
#endif

} // namespace

bool IsMarkupDelimiter(QChar c)
{
    return IsDelimiterCode(c.unicode());
}

QList<MarkupLexerKernel> AvailableMarkupLexerKernels()
{
    QList<MarkupLexerKernel> kernels{MarkupLexerKernel::Plain};
#ifdef LM_LEXER_SSE2
    kernels.append(MarkupLexerKernel::Sse2);
#endif
#ifdef LM_LEXER_AVX2
    __builtin_cpu_init();
    // These also check that the system saves the registers.
    if (__builtin_cpu_supports("avx2"))
        kernels.append(MarkupLexerKernel::Avx2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        kernels.append(MarkupLexerKernel::Avx512);
#endif
    return kernels;
}

MarkupLexerKernel MarkupLexerDetail::ChooseKernel()
{
    const QList<MarkupLexerKernel> kernels = AvailableMarkupLexerKernels();
    const QByteArray wanted = qgetenv("LM_LEXER_KERNEL").toLower();
    const MarkupLexerKernel cap = wanted == "plain"  ? MarkupLexerKernel::Plain
                                  : wanted == "sse2" ? MarkupLexerKernel::Sse2
                                  : wanted == "avx2" ? MarkupLexerKernel::Avx2
                                                     : MarkupLexerKernel::Avx512;
    MarkupLexerKernel kernel = MarkupLexerKernel::Plain;
    for (MarkupLexerKernel available : kernels) {
        if (available <= cap)
            kernel = available;
    }
    return kernel;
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
    // No branch on the count but for the line's end: most lines end in their
    // second window, at a place no predictor knows.
    const qsizetype over = (m_end - m_base) - Window;
    m_count = Window + (over & (over >> 63)); // the characters left, at most Window
    std::memset(m_folded + FoldedLead + m_count, 0, KeyBytes);
    if (m_count == 0) {
        m_valid = 0;
        m_edges = m_edgesAhead = ~std::uint64_t(0);
        return;
    }
    m_valid = (std::uint64_t(2) << (m_count - 1)) - 1;
    std::uint8_t *folded = m_folded + FoldedLead;
    WindowBits bits;
    switch (m_kernel) {
#ifdef LM_LEXER_AVX2
    case MarkupLexerKernel::Avx512:
        bits = ClassifyAvx512(m_base, m_count, folded);
        break;
    case MarkupLexerKernel::Avx2:
        if (m_end - m_begin >= 32) {
            bits = ClassifyAvx2(m_base, m_count, folded);
            break;
        }
        [[fallthrough]];
#endif
#ifdef LM_LEXER_SSE2
    case MarkupLexerKernel::Sse2:
        bits = ClassifySse2(m_begin, m_base, m_count, folded);
        break;
#endif
    default:
        bits = ClassifyPlain(m_base, m_count, folded);
        break;
    }
    m_delimiters = bits.delimiters;
    const std::uint64_t digitBits = bits.digits;
    // The line's end is an edge, and so is the next bit: it ends the empty
    // word of a line that ends in delimiters. No edges after them, so that a
    // walk stops at the line's end by running out of edges.
    const std::uint64_t lineEnd = (std::uint64_t(3) << (m_count - 1)) << 1;
    m_edges = ((m_delimiters ^ (m_delimiters << 1 | before)) & m_valid) | lineEnd;
    m_edgesAhead = m_edges;
    // Adding a word's first bit to its run of digits carries to the first
    // character after that run: past the word when the word is all digits.
    // A run that reaches the full window's end carries out and is lost; such
    // a word is classed by NextAcrossWindows.
    const std::uint64_t words = ~m_delimiters & m_valid;
    const std::uint64_t digitRuns = digitBits & m_valid;
    m_numberEnds = (digitRuns + (digitRuns & m_edges & words)) & ~words;
}
