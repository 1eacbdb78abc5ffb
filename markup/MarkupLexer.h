// Lexical rules of the page markup, as the highlighter uses them: a line is
// split into alternating delimiter runs and words; words are classed as
// keywords, numbers or plain text. This runs for every painted line, so
// nothing here allocates.
#pragma once

#include <QStringView>

#include <array>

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

// True when word equals a table entry, ignoring the case of A-Z only; false
// for the empty word.
bool IsMarkupKeyword(QStringView word);

// True when every character is 0-9; the empty word gives true.
bool IsAllDigits(QStringView word);
