// How the memo colours a line of page markup: the lexical rules of the markup
// turned into format ranges for the line's text layout.
#pragma once

#include <QList>
#include <QStringView>
#include <QTextLayout>

enum class WordClass { Plain, Keyword, Number };

// The class of a non-empty word: a keyword of the table, all digits, or plain.
WordClass ClassifyWord(QStringView word);

// The colours of a line, as format ranges over its text: delimiter runs pure
// red, keywords pure blue with a dotted orange underline, all-digit words green.
// Plain words get no range: the memo's text colour is black. Blanks at the
// edges of a delimiter run are left out, and red or green neighbours
// separated by blanks only are joined: a blank shows no colour, and fewer
// ranges mean fewer text items for the layout to shape.
QList<QTextLayout::FormatRange> MarkupFormats(QStringView line);

// The same for the runs of line that meet [from, to) only (positions still
// from the line's start): a long line is coloured a part at a time.
QList<QTextLayout::FormatRange> MarkupFormats(QStringView line, qsizetype from, qsizetype to);

// The colours themselves, for the pixel tests.
namespace MarkupColors {
inline constexpr QRgb Delimiter = 0xFFFF0000;
inline constexpr QRgb Keyword = 0xFF0000FF;
inline constexpr QRgb KeywordUnderline = 0xFFFF8000;
inline constexpr QRgb Number = 0xFF008000;
inline constexpr QRgb PlainWord = 0xFF000000;
} // namespace MarkupColors
