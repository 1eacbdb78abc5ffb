/*
 * Splits a line of markup into delimiter runs and words and turns them into colour ranges. The
 * part asked for is first widened to whole runs, then a splitter hands over each delimiter run
 * with its word, and a local helper appends a range or lengthens the last one. The word's class
 * comes with the run; ClassifyWord answers the same question for a single word on its own.
 */
#include "editor/HighlightRules.h"

#include "markup/MarkupLexer.h"

#include <QColor>
#include <QTextCharFormat>

#include <algorithm>

namespace {

struct Formats
{
    QTextCharFormat delimiter;
    QTextCharFormat keyword;
    QTextCharFormat number;

    Formats()
    {
        delimiter.setForeground(QColor::fromRgb(MarkupColors::Delimiter));
        keyword.setForeground(QColor::fromRgb(MarkupColors::Keyword));
        // The layout draws the underline from the font's own metrics, so it
        // stays under the word at every font size.
        keyword.setUnderlineStyle(QTextCharFormat::DotLine);
        keyword.setUnderlineColor(QColor::fromRgb(MarkupColors::KeywordUnderline));
        number.setForeground(QColor::fromRgb(MarkupColors::Number));
    }
};

// Built once, on first use. MarkupFormats tells formats apart by address, so callers must keep the
// reference, not a copy.
const Formats &LineFormats()
{
    static const Formats formats;
    return formats;
}

constexpr char16_t Blank = u' ';

// True for empty text too, so ranges that touch also count as neighbours.
bool OnlyBlanks(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == Blank; });
}

} // namespace

WordClass ClassifyWord(QStringView word)
{
    // Keywords start with an ASCII letter and numbers with a digit: most words
    // of a page (Cyrillic ones) need neither look-up.
    const char16_t first = word.front().unicode();
    // One comparison checks both ends: a character below '0' gives a negative difference, which
    // wraps to a huge unsigned value.
    if (unsigned(first - u'0') <= 9u)
        return IsAllDigits(word) ? WordClass::Number : WordClass::Plain;
    // Setting bit 0x20 folds capitals: 'K' (0x4B) becomes 'k' (0x6B).
    if (unsigned((first | 0x20) - u'a') <= unsigned(u'z' - u'a'))
        return IsMarkupKeyword(word) ? WordClass::Keyword : WordClass::Plain;
    return WordClass::Plain;
}

QList<QTextLayout::FormatRange> MarkupFormats(QStringView line)
{
    return MarkupFormats(line, 0, line.size());
}

QList<QTextLayout::FormatRange> MarkupFormats(QStringView line, qsizetype from, qsizetype to)
{
    // Widen the part to whole runs, so that it splits as the whole line does.
    from = std::clamp<qsizetype>(from, 0, line.size());
    // A reversed part becomes empty, yet inside a run it still widens to that run: 2, 2 in "word"
    // gives 0, 4.
    to = std::clamp<qsizetype>(to, from, line.size());
    while (from > 0 && from < line.size() && IsMarkupDelimiter(line[from - 1]) == IsMarkupDelimiter(line[from]))
        --from;
    while (to < line.size() && to > 0 && IsMarkupDelimiter(line[to - 1]) == IsMarkupDelimiter(line[to]))
        ++to;

    const Formats &formats = LineFormats();
    QList<QTextLayout::FormatRange> ranges;
    const QTextCharFormat *lastFormat = nullptr;
    const QChar *lineStart = line.data();

    auto add = [&](QStringView run, const QTextCharFormat &format) {
        // Measured from the whole line, though the splitter sees only a slice; runs must therefore
        // point into line's own buffer.
        const int start = int(run.data() - lineStart);
        // A blank shows no colour, but it would show an underline.
        if (lastFormat == &format && &format != &formats.keyword) {
            QTextLayout::FormatRange &last = ranges.last();
            const int lastEnd = last.start + last.length;
            if (OnlyBlanks(line.sliced(lastEnd, start - lastEnd))) {
                // For "12 34" the range {0, 2} meets start 3 and size 2, and grows to 3 + 2 - 0 =
                // 5.
                last.length = start + int(run.size()) - last.start;
                return;
            }
        }
        ranges.append({start, int(run.size()), format});
        lastFormat = &format;
    };

    MarkupRunSplitter splitter(line.sliced(from, to - from));
    splitter.ForEachRun([&](const MarkupRuns &runs) {
        QStringView delimiters = runs.delimiters;
        while (!delimiters.isEmpty() && delimiters.front() == Blank)
            delimiters = delimiters.sliced(1);
        while (!delimiters.isEmpty() && delimiters.back() == Blank)
            delimiters.chop(1);
        if (!delimiters.isEmpty())
            add(delimiters, formats.delimiter);
        if (runs.word.isEmpty())
            return;
        switch (runs.wordClass) {
        case MarkupWordClass::Keyword:
            add(runs.word, formats.keyword);
            break;
        case MarkupWordClass::Number:
            add(runs.word, formats.number);
            break;
        case MarkupWordClass::Plain:
            // Coloured runs on either side of a plain word never join.
            lastFormat = nullptr;
            break;
        }
    });
    return ranges;
}
