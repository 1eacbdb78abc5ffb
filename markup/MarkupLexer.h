// Lexical rules of the page markup, as the highlighter uses them: a line is
// split into alternating delimiter runs and words; words are classed as
// keywords, numbers or plain text. This runs for every painted line, so
// nothing here allocates.
#pragma once

#include <QList>
#include <QStringView>
#include <QtEndian>

// A word's bytes are compared with a keyword's as one SSE2 vector where the
// build has SSE2 and 64-bit moves (x86-64).
#if ((defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)) && !defined(LM_LEXER_NO_SIMD)
#include <emmintrin.h>
#define LM_LEXER_SSE2_WORDS 1
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// The keyword table, in its order. "hr" is deliberately not a keyword.
inline constexpr std::array<QStringView, 19> MarkupKeywords = {
    u"br",   u"u",    u"r",    u"f",    u"url",   u"run", u"scroll", u"slide", u"alternate", u"left",
    u"right", u"jpg", u"jpeg", u"gif",  u"png",   u"jpgo", u"jpego", u"gifo",  u"pngo",
};

struct LeadingRuns
{
    QStringView delimiters;
    QStringView word;
};

// What colouring makes of a word: a keyword of the table, all digits 0-9, or
// plain (also the empty word). The values are bits, so the splitter can make
// the class from two tests without a branch.
enum class MarkupWordClass : std::uint8_t { Plain = 0, Keyword = 1, Number = 2 };

// The runs MarkupRunSplitter gives: those of SplitLeadingRuns and the word's
// class.
struct MarkupRuns
{
    QStringView delimiters;
    QStringView word;
    MarkupWordClass wordClass;
};

// True for the delimiter set: blank ! " % ' ( ) * + , - . / : ; = ? [ \ ] ^ ` { }
// and the Windows-1251 characters Ў Ё Є · є ї. Every other character, also one
// outside Windows-1251, is a word character.
bool IsMarkupDelimiter(QChar c);

// Cuts the longest delimiter run and then the longest word run from the front
// of rest (either may be empty) and shortens rest by both. Empty rest gives
// two empty runs.
LeadingRuns SplitLeadingRuns(QStringView &rest);

// How MarkupRunSplitter classifies its windows: Plain a character at a
// time (any processor), Sse2 sixteen characters a step, Avx2 thirty-two and
// Avx512 (F and BW) a whole window of 64 (on x86-64 processors that have
// them, found at run time). All give the same runs.
enum class MarkupLexerKernel : std::uint8_t { Plain, Sse2, Avx2, Avx512 };

// The kernels this build can run on this processor, Plain first.
QList<MarkupLexerKernel> AvailableMarkupLexerKernels();

namespace MarkupLexerDetail {
MarkupLexerKernel ChooseKernel();
}

// The fastest available kernel, chosen once. The environment variable
// LM_LEXER_KERNEL (plain, sse2, avx2 or avx512) caps the choice, to measure
// or test one kernel in a whole program.
inline MarkupLexerKernel DefaultMarkupLexerKernel()
{
    static const MarkupLexerKernel kernel = MarkupLexerDetail::ChooseKernel();
    return kernel;
}

// Splits a line front to back into the runs SplitLeadingRuns gives, for a
// pass over whole lines, and classes every word. The characters are
// classified 64 at a time, each once, into bit masks (delimiters, digits) and
// a byte each with A-Z folded onto a-z. A run pair is the next two bits of a
// mask of run edges; a word is a number when a mask of all-digit word ends
// has its end bit, a keyword when its folded bytes equal the entry a perfect
// hash gives. So no branch depends on the text, except where a pair crosses
// the window's end (at most once in 64 characters).
class MarkupRunSplitter
{
public:
    explicit MarkupRunSplitter(QStringView line, MarkupLexerKernel kernel = DefaultMarkupLexerKernel())
        : m_begin(reinterpret_cast<const char16_t *>(line.data())), m_base(m_begin), m_pos(m_base),
          m_end(m_base + line.size()), m_kernel(kernel)
    {
        Classify(m_begin, 1); // before the line counts as a delimiter
    }

    bool AtEnd() const { return m_pos == m_end; }

    // What Next has not split yet.
    QStringView Rest() const { return QStringView(m_pos, m_end); }

    // The same runs as SplitLeadingRuns on Rest(), the word's class, and
    // Rest() shortened by both runs. At the end: two empty runs, Plain.
    inline MarkupRuns Next();

    // For the tests: Next without its fast path.
    MarkupRuns NextSlowly();

    // Calls visit(const MarkupRuns &) with what Next gives, until the end:
    // the same runs, faster, as what links one run to the next stays in
    // registers here (across Next the splitter lives in memory).
    template <typename Visit>
    void ForEachRun(Visit &&visit);

private:
    static constexpr qsizetype Window = 64;
    // Bytes read past a word's first character to class it.
    static constexpr qsizetype KeyBytes = 16;
    // Room before the window's bytes for a block (of up to 32 characters)
    // that ends the window and begins before it.
    static constexpr qsizetype FoldedLead = 32;

    // Moves m_pos to the first delimiter (or non-delimiter) at or after it,
    // or to the end, and gives it.
    const char16_t *Find(bool delimiter)
    {
        for (;;) {
            const std::uint64_t wanted = delimiter ? m_delimiters : ~m_delimiters;
            // m_pos - m_base < Window: Refill sets m_pos to the window's start.
            const std::uint64_t hits = (wanted & m_valid) >> (m_pos - m_base);
            if (hits != 0)
                return m_pos += std::countr_zero(hits);
            if (!Refill())
                return m_pos;
        }
    }

    // The runs that end at the first two edges of edges (afterFirst: edges
    // without the first), and m_pos after them. AfterEnd: Next may be called
    // at the end, where the edges ahead may all lie past m_count.
    template <bool AfterEnd>
    MarkupRuns TakeRuns(std::uint64_t edges, std::uint64_t afterFirst);

    // The class of the word of length characters at offset in the window
    // (offset + length <= m_count, length < Window). Without AfterEnd the
    // word is not empty (only the empty word at the end may end where a
    // number ends).
    template <bool AfterEnd>
    MarkupWordClass WindowWordClass(unsigned offset, unsigned length) const;

    // Classifies the next window (at most Window characters) and puts m_pos
    // at its start; false when the line is used up (m_pos is then the end).
    bool Refill();

    // Classifies the window of the next Window characters from m_pos (a run
    // pair's start): a pair that crossed the window's end then lies in it,
    // unless the pair is longer than a window. False, and nothing changed,
    // when that would not move the window or the window holds the line's end.
    bool Rebase();

    // Classifies the window from `from` and puts m_pos there; before: whether
    // the character before it counts as a delimiter.
    void Classify(const char16_t *from, std::uint64_t before);

    // Next for runs that leave the window: the runs found with Find.
    MarkupRuns NextAcrossWindows();

    const char16_t *m_begin;        // the line's first character
    const char16_t *m_base;         // the window's first character
    const char16_t *m_pos;          // the next character to split
    const char16_t *m_end;
    MarkupLexerKernel m_kernel;
    qsizetype m_count = 0;          // characters in the window
    std::uint64_t m_delimiters = 0; // bit i: m_base[i] is a delimiter
    // Bit i: a word of digits only ends before m_base[i] (at a delimiter or
    // the line's end) and starts in the window.
    std::uint64_t m_numberEnds = 0;
    std::uint64_t m_valid = 0;      // bit i: i < m_count
    // Bit i: a run starts at m_base[i] (it differs in kind from the character
    // before it; before the line counts as a delimiter), and bits m_count
    // and m_count + 1 when the line ends in the window, so that runs at the
    // line's end end there.
    std::uint64_t m_edges = 0;
    // m_edges after m_pos: a run pair is the next two edges.
    std::uint64_t m_edgesAhead = 0;
    // Byte FoldedLead + i: m_base[i] with A-Z folded onto a-z when it is
    // ASCII; for any other character a byte that is no letter a-z (nor
    // zero). Then KeyBytes zeros, so a word's bytes can be read KeyBytes at
    // a time (those past the word are masked off).
    std::uint8_t m_folded[FoldedLead + Window + KeyBytes];
};

// The keyword table as numbers, for the inline look-up below (which runs for
// every word a colouring pass classes).
namespace MarkupLexerDetail {

// Keywords are compared as numbers: each letter a-z as 1..26 in five bits,
// so a word of up to twelve letters packs into 64 bits and the length is part
// of the value. A word with anything but A-Z and a-z is no keyword at once,
// which is how most words of a page (Cyrillic, numbers) leave.
constexpr qsizetype LongestKeyword = 9; // "alternate"
constexpr int LetterBits = 5;

constexpr std::uint64_t PackKeyword(QStringView keyword)
{
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < keyword.size(); ++i)
        key = (key << LetterBits) | std::uint64_t(keyword[i].unicode() - u'a' + 1);
    return key;
}

constexpr std::array<std::uint64_t, MarkupKeywords.size()> MakeKeywordKeys()
{
    std::array<std::uint64_t, MarkupKeywords.size()> keys{};
    for (size_t i = 0; i < MarkupKeywords.size(); ++i)
        keys[i] = PackKeyword(MarkupKeywords[i]);
    return keys;
}

constexpr std::array<std::uint64_t, MarkupKeywords.size()> KeywordKeys = MakeKeywordKeys();

constexpr bool KeywordTableFits()
{
    for (QStringView keyword : MarkupKeywords) {
        if (keyword.size() > LongestKeyword)
            return false;
        for (qsizetype i = 0; i < keyword.size(); ++i) {
            if (keyword[i].unicode() < u'a' || keyword[i].unicode() > u'z')
                return false;
        }
    }
    return true;
}
static_assert(KeywordTableFits(), "keywords must be lower-case a-z, at most LongestKeyword long");

// A perfect hash of the keys: the top six bits of key * multiplier give
// every keyword a slot of its own, so a look-up is one multiplication and one
// comparison. The multiplier is searched for when compiling.
constexpr int SlotBits = 6;

// The first multiplier under which slotOf(i, multiplier) gives every
// keyword a slot of its own.
template <typename SlotOf>
constexpr std::uint64_t FindMultiplier(SlotOf slotOf)
{
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15u;; multiplier += 0x100000001B3u) {
        std::uint64_t used = 0;
        bool distinct = true;
        for (size_t i = 0; i < MarkupKeywords.size() && distinct; ++i) {
            const std::uint64_t slot = std::uint64_t(1) << slotOf(i, multiplier);
            distinct = (used & slot) == 0;
            used |= slot;
        }
        if (distinct)
            return multiplier;
    }
}

constexpr std::uint64_t KeywordMultiplier =
    FindMultiplier([](size_t i, std::uint64_t multiplier) { return (KeywordKeys[i] * multiplier) >> (64 - SlotBits); });

constexpr std::array<std::uint64_t, 1 << SlotBits> MakeKeywordSlots()
{
    std::array<std::uint64_t, 1 << SlotBits> table{}; // 0 is no word's key
    for (std::uint64_t key : KeywordKeys)
        table[(key * KeywordMultiplier) >> (64 - SlotBits)] = key;
    return table;
}

constexpr std::array<std::uint64_t, 1 << SlotBits> KeywordSlots = MakeKeywordSlots();

// Bit n of entry l - 'a' set when a keyword of n letters starts with l: most
// English words of a page (and every word of a length no keyword has) are
// turned away by one look-up, before any loop over their letters.
constexpr std::array<std::uint16_t, 26> MakeKeywordStarts()
{
    std::array<std::uint16_t, 26> starts{};
    for (QStringView keyword : MarkupKeywords)
        starts[keyword[0].unicode() - u'a'] |= std::uint16_t(1u << keyword.size());
    return starts;
}

constexpr std::array<std::uint16_t, 26> KeywordStarts = MakeKeywordStarts();


// For the splitter: a word as its first sixteen bytes (characters with A-Z
// folded onto a-z, see MarkupRunSplitter::m_folded), little-endian, bytes
// past the word zero. No folded character is a zero byte, so the length is
// part of the value, and a keyword (at most nine letters) has no byte past
// the ninth.
struct alignas(16) WordBytes
{
    std::uint64_t low = 0;  // bytes 0-7
    std::uint64_t high = 0; // bytes 8-15
    constexpr bool operator==(const WordBytes &) const = default;
};

constexpr WordBytes KeywordBytes(QStringView keyword)
{
    WordBytes bytes;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const std::uint64_t byte = keyword[i].unicode();
        (i < 8 ? bytes.low : bytes.high) |= byte << (8 * (i % 8));
    }
    return bytes;
}

// Which bytes of a word of n characters (n < 64) are its own.
constexpr std::array<WordBytes, 64> MakeWordByteMasks()
{
    std::array<WordBytes, 64> masks{};
    for (int n = 0; n < 64; ++n) {
        for (int i = 0; i < std::min(n, 16); ++i)
            (i < 8 ? masks[n].low : masks[n].high) |= std::uint64_t(0xFF) << (8 * (i % 8));
    }
    return masks;
}

constexpr std::array<WordBytes, 64> WordByteMasks = MakeWordByteMasks();

// A perfect hash of the keywords' bytes, as for the keys above. The first
// eight bytes tell the keywords apart; the comparison takes all sixteen.
constexpr std::uint64_t WordBytesHash(const WordBytes &bytes, std::uint64_t multiplier)
{
    return (bytes.low * multiplier) >> (64 - SlotBits);
}

constexpr std::uint64_t WordMultiplier = FindMultiplier(
    [](size_t i, std::uint64_t multiplier) { return WordBytesHash(KeywordBytes(MarkupKeywords[i]), multiplier); });

// An empty slot holds bytes no word has (a zero first byte with others set).
constexpr std::array<WordBytes, 1 << SlotBits> MakeWordSlots()
{
    std::array<WordBytes, 1 << SlotBits> table{};
    for (WordBytes &slot : table)
        slot = {0, ~std::uint64_t(0)};
    for (QStringView keyword : MarkupKeywords)
        table[WordBytesHash(KeywordBytes(keyword), WordMultiplier)] = KeywordBytes(keyword);
    return table;
}

constexpr std::array<WordBytes, 1 << SlotBits> WordSlots = MakeWordSlots();

} // namespace MarkupLexerDetail

// True when word equals a table entry, ignoring the case of A-Z only; false
// for the empty word.
inline bool IsMarkupKeyword(QStringView word)
{
    using namespace MarkupLexerDetail;
    const qsizetype size = word.size();
    if (size == 0 || size > LongestKeyword)
        return false;
    const char16_t *w = reinterpret_cast<const char16_t *>(word.data());
    // Folding bit 5 may map a non-letter onto a-z here; the loop below checks.
    const unsigned first = unsigned(w[0] | 0x20) - u'a';
    if (first >= KeywordStarts.size() || !((KeywordStarts[first] >> size) & 1))
        return false;
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Folding A-Z only: setting bit 5 maps A-Z onto a-z and leaves a-z.
        const unsigned letter = unsigned(w[i] | 0x20) - u'a';
        if (letter > unsigned(u'z' - u'a') || (w[i] & ~0x20u) != u'A' + letter)
            return false;
        key = (key << LetterBits) | (letter + 1);
    }
    return KeywordSlots[(key * KeywordMultiplier) >> (64 - SlotBits)] == key;
}

// True when every character is 0-9; the empty word gives true.
inline bool IsAllDigits(QStringView word)
{
    const char16_t *w = reinterpret_cast<const char16_t *>(word.data());
    const char16_t *end = w + word.size();
    for (; w != end; ++w) {
        if (unsigned(*w - u'0') > 9u)
            return false;
    }
    return true;
}

// The class of a word, character by character (the splitter's reference,
// and for a word that crosses its window).
inline MarkupWordClass ClassifyMarkupWord(QStringView word)
{
    if (word.isEmpty())
        return MarkupWordClass::Plain;
    if (IsAllDigits(word))
        return MarkupWordClass::Number;
    return IsMarkupKeyword(word) ? MarkupWordClass::Keyword : MarkupWordClass::Plain;
}

template <bool AfterEnd>
inline MarkupWordClass MarkupRunSplitter::WindowWordClass(unsigned offset, unsigned length) const
{
    using namespace MarkupLexerDetail;
    const bool number = (m_numberEnds >> (offset + length)) & (!AfterEnd || length != 0);
    const std::uint8_t *folded = m_folded + FoldedLead + offset;
#ifdef LM_LEXER_SSE2_WORDS
    const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(folded)),
                                        _mm_load_si128(reinterpret_cast<const __m128i *>(&WordByteMasks[length])));
    const WordBytes &slot = WordSlots[WordBytesHash({std::uint64_t(_mm_cvtsi128_si64(bytes)), 0}, WordMultiplier)];
    const bool keyword =
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i *>(&slot)))) == 0xFFFF;
#else
    const WordBytes &mask = WordByteMasks[length];
    const WordBytes bytes{qFromLittleEndian<std::uint64_t>(folded) & mask.low,
                          qFromLittleEndian<std::uint64_t>(folded + 8) & mask.high};
    const WordBytes &slot = WordSlots[WordBytesHash(bytes, WordMultiplier)];
    // One test for both halves: a branch per half would depend on the word.
    const bool keyword = ((slot.low ^ bytes.low) | (slot.high ^ bytes.high)) == 0;
#endif
    return MarkupWordClass(unsigned(keyword) | unsigned(number) << 1);
}

template <bool AfterEnd>
inline MarkupRuns MarkupRunSplitter::TakeRuns(std::uint64_t edges, std::uint64_t afterFirst)
{
    // Edges from m_count on all mean the line's end (m_count < Window there).
    // Before the end the first edge ahead is at most m_count.
    const unsigned count = unsigned(m_count);
    const unsigned first = unsigned(std::countr_zero(edges));
    const unsigned wordStart = AfterEnd ? std::min(first, count) : first;
    const unsigned wordEnd = std::min(unsigned(std::countr_zero(afterFirst)), count);
    const char16_t *begin = m_pos;
    m_pos = m_base + wordEnd;
    return {QStringView(begin, m_base + wordStart), QStringView(m_base + wordStart, m_pos),
            WindowWordClass<AfterEnd>(wordStart, wordEnd - wordStart)};
}

inline MarkupRuns MarkupRunSplitter::Next()
{
    // The next two edges end the delimiter run and the word. Taking them is
    // the only work that depends on the run before, and it is two bit
    // operations; without two edges ahead the runs leave the window.
    const std::uint64_t edges = m_edgesAhead;
    const std::uint64_t afterFirst = edges & (edges - 1);
    if (afterFirst == 0) [[unlikely]]
        return NextAcrossWindows();
    m_edgesAhead = afterFirst & (afterFirst - 1);
    return TakeRuns<true>(edges, afterFirst);
}

template <typename Visit>
void MarkupRunSplitter::ForEachRun(Visit &&visit)
{
    while (m_pos != m_end) {
        // The window's state in locals: visit may not touch the splitter,
        // but the compiler cannot know that.
        const char16_t *const base = m_base;
        const char16_t *pos = m_pos;
        std::uint64_t edges = m_edgesAhead;
        for (std::uint64_t afterFirst; (afterFirst = edges & (edges - 1)) != 0;) {
            const unsigned wordStart = unsigned(std::countr_zero(edges));
            const unsigned wordEnd = std::min(unsigned(std::countr_zero(afterFirst)), unsigned(m_count));
            edges = afterFirst & (afterFirst - 1);
            const char16_t *begin = pos;
            pos = base + wordEnd;
            visit(MarkupRuns{QStringView(begin, base + wordStart), QStringView(base + wordStart, pos),
                             WindowWordClass<false>(wordStart, wordEnd - wordStart)});
        }
        m_pos = pos;
        m_edgesAhead = edges;
        if (pos == m_end)
            break;
        if (!Rebase())
            visit(NextAcrossWindows());
    }
}
