#include "markup/MarkupLexer.h"

#include <algorithm>

namespace {

// Delimiters live below U+0460: ASCII punctuation, U+00B7 and four Cyrillic
// letters. One table lookup classifies a character.
constexpr char16_t DelimiterTableSize = 0x0460;

constexpr std::array<bool, DelimiterTableSize> MakeDelimiterTable()
{
    std::array<bool, DelimiterTableSize> table{};
    for (char16_t c : u" !\"%'()*+,-./:;=?[\\]^`{}")
        table[c] = true;
    for (char16_t c : {u'\u040E', u'\u0401', u'\u0404', u'\u00B7', u'\u0454', u'\u0457'})
        table[c] = true;
    table[0] = false; // the literal's terminating NUL above is a word character
    return table;
}

constexpr std::array<bool, DelimiterTableSize> DelimiterTable = MakeDelimiterTable();

inline bool IsDelimiterCode(char16_t c)
{
    return c < DelimiterTableSize && DelimiterTable[c];
}

constexpr qsizetype LongestKeyword = 9; // "alternate"

inline char16_t FoldAsciiUpper(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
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
    const char16_t *wordEnd = wordStart;
    while (wordEnd != end && !IsDelimiterCode(*wordEnd))
        ++wordEnd;

    LeadingRuns runs{rest.first(wordStart - begin), rest.sliced(wordStart - begin, wordEnd - wordStart)};
    rest = rest.sliced(wordEnd - begin);
    return runs;
}

bool IsMarkupKeyword(QStringView word)
{
    const qsizetype size = word.size();
    if (size == 0 || size > LongestKeyword)
        return false;
    const char16_t *w = reinterpret_cast<const char16_t *>(word.data());
    return std::any_of(MarkupKeywords.begin(), MarkupKeywords.end(), [&](QStringView keyword) {
        if (keyword.size() != size)
            return false;
        const char16_t *k = reinterpret_cast<const char16_t *>(keyword.data());
        for (qsizetype i = 0; i < size; ++i) {
            if (FoldAsciiUpper(w[i]) != k[i])
                return false;
        }
        return true;
    });
}

bool IsAllDigits(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
