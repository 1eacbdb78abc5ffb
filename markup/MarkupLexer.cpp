#include "markup/MarkupLexer.h"

#include <algorithm>
#include <cstdint>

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
    const char16_t *wordEnd = wordStart;
    while (wordEnd != end && !IsDelimiterCode(*wordEnd))
        ++wordEnd;

    const LeadingRuns runs{QStringView(begin, wordStart), QStringView(wordStart, wordEnd)};
    rest = QStringView(wordEnd, end);
    return runs;
}

bool IsMarkupKeyword(QStringView word)
{
    const qsizetype size = word.size();
    if (size == 0 || size > LongestKeyword)
        return false;
    const char16_t *w = reinterpret_cast<const char16_t *>(word.data());
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Folding A-Z only: setting bit 5 maps A-Z onto a-z and leaves a-z.
        const unsigned letter = unsigned(w[i] | 0x20) - u'a';
        if (letter > unsigned(u'z' - u'a') || (w[i] & ~0x20u) != u'A' + letter)
            return false;
        key = (key << LetterBits) | (letter + 1);
    }
    return std::find(KeywordKeys.begin(), KeywordKeys.end(), key) != KeywordKeys.end();
}

bool IsAllDigits(QStringView word)
{
    const char16_t *w = reinterpret_cast<const char16_t *>(word.data());
    const char16_t *end = w + word.size();
    for (; w != end; ++w) {
        if (unsigned(*w - u'0') > 9u)
            return false;
    }
    return true;
}
