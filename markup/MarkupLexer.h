// Lexical rules of the page markup, as the highlighter uses them: a line is
// split into alternating delimiter runs and words; words are classed as
// keywords, numbers or plain text. This runs for every painted line, so
// nothing here allocates.
#pragma once

#include <QStringView>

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

// True for the delimiter set: blank ! " % ' ( ) * + , - . / : ; = ? [ \ ] ^ ` { }
// and the Windows-1251 characters Ў Ё Є · є ї. Every other character, also one
// outside Windows-1251, is a word character.
bool IsMarkupDelimiter(QChar c);

// Cuts the longest delimiter run and then the longest word run from the front
// of rest (either may be empty) and shortens rest by both. Empty rest gives
// two empty runs.
LeadingRuns SplitLeadingRuns(QStringView &rest);

// Splits a line front to back into the runs SplitLeadingRuns gives, for a
// pass over whole lines: the characters are classified into a bit mask 64 at
// a time, each once, and every run is found with a bit scan, so the work per
// run has no loop whose exit depends on the text.
class MarkupRunSplitter
{
public:
    explicit MarkupRunSplitter(QStringView line)
        : m_base(reinterpret_cast<const char16_t *>(line.data())), m_pos(m_base), m_end(m_base + line.size())
    {
    }

    bool AtEnd() const { return m_pos == m_end; }

    // What Next has not split yet.
    QStringView Rest() const { return QStringView(m_pos, m_end); }

    // The same runs as SplitLeadingRuns on Rest(), and Rest() shortened by
    // both. At the end: two empty runs.
    LeadingRuns Next()
    {
        const char16_t *begin = m_pos;
        const char16_t *wordStart = Find(false);
        const char16_t *wordEnd = Find(true);
        return {QStringView(begin, wordStart), QStringView(wordStart, wordEnd)};
    }

private:
    static constexpr qsizetype Window = 64;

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

    // Classifies the next window (at most Window characters) and puts m_pos
    // at its start; false when the line is used up (m_pos is then the end).
    bool Refill();

    const char16_t *m_base;         // the window's first character
    const char16_t *m_pos;          // the next character to split
    const char16_t *m_end;
    qsizetype m_count = 0;          // characters in the window
    std::uint64_t m_delimiters = 0; // bit i: m_base[i] is a delimiter
    std::uint64_t m_valid = 0;      // bit i: i < m_count
};

// True when word equals a table entry, ignoring the case of A-Z only; false
// for the empty word.
bool IsMarkupKeyword(QStringView word);

// True when every character is 0-9; the empty word gives true.
bool IsAllDigits(QStringView word);
