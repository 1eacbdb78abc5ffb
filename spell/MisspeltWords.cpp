/*
 * Walks the words of a text with a scanner and asks the checker about each, for a plain run or for
 * a page with markup. The page functions take only the reader-text ranges. ForEachReaderPart
 * widens the asked-for window to whole words, and Meets then drops the words that the widening let
 * in from outside it.
 */
#include "spell/MisspeltWords.h"

#include "markup/PageMarkup.h"

#include <algorithm>

QList<SpellWord> MisspeltWords(QStringView text, qsizetype from, qsizetype to, SpellChecker &checker,
                               SpellLookup lookup, QStringList *unknown)
{
    QList<SpellWord> misspelt;
    SpellWordScanner scanner(text, from, to < 0 ? text.size() : to);
    SpellWord word;
    while (scanner.Next(word)) {
        const QStringView spelling = text.sliced(word.position, word.length);
        bool right = true;
        if (lookup == SpellLookup::CheckUnknown) {
            right = checker.IsCorrect(spelling);
        } else if (const std::optional<bool> cached = checker.CachedIsCorrect(spelling)) {
            right = *cached;
        } else if (unknown && !unknown->contains(spelling)) {
            unknown->append(spelling.toString());
        }
        if (!right)
            misspelt.append(word);
    }
    return misspelt;
}

QList<SpellWord> PageSpellWords(QStringView page)
{
    QList<SpellWord> words;
    for (const MarkupSpan &range : ReaderTextRanges(page))
        words += SpellWords(page, range.start, range.end());
    return words;
}

namespace {

// Calls part(start, end) for each reader-text range of page that meets
// [from, to), cut to it. Words and addresses never cross a blank: widened
// to the blanks around it, a part of a long range reads as the whole range
// would. part returns false to stop.
template <typename Part> void ForEachReaderPart(QStringView page, qsizetype from, qsizetype to, Part part)
{
    for (const MarkupSpan &range : ReaderTextRanges(page)) {
        // A range that only touches the window at one end still passes here; Meets rejects its
        // words later.
        if (range.end() < from || range.start > to)
            continue;
        qsizetype start = std::max(range.start, from);
        // In "one two three" the window [5, 6) lies inside "two": start goes back to 4 and end on
        // to 7, so the scanner sees the whole word and not a piece of it.
        while (start > range.start && !page[start - 1].isSpace())
            --start;
        qsizetype end = std::min(range.end(), to);
        while (end < range.end() && !page[end].isSpace())
            ++end;
        if (!part(start, end))
            return;
    }
}

// Both ends are half-open: a word at 4 of length 3 meets [6, 9) but not [7, 9), where it has
// already ended.
bool Meets(const SpellWord &word, qsizetype from, qsizetype to)
{
    return word.position < to && word.position + word.length > from;
}

} // namespace

QList<SpellWord> MisspeltPageWords(QStringView page, qsizetype from, qsizetype to, SpellChecker &checker,
                                   SpellLookup lookup, QStringList *unknown)
{
    if (to < 0)
        to = page.size();
    QList<SpellWord> misspelt;
    ForEachReaderPart(page, from, to, [&](qsizetype start, qsizetype end) {
        for (const SpellWord &word : MisspeltWords(page, start, end, checker, lookup, unknown)) {
            // This comes after the lookup, so *unknown may also receive words that lie just
            // outside the window.
            if (Meets(word, from, to))
                misspelt.append(word);
        }
        return true;
    });
    return misspelt;
}

bool HasPageWordsToCheck(QStringView page, qsizetype from, qsizetype to)
{
    if (to < 0)
        to = page.size();
    bool found = false;
    ForEachReaderPart(page, from, to, [&](qsizetype start, qsizetype end) {
        SpellWordScanner scanner(page, start, end);
        SpellWord word;
        while (!found && scanner.Next(word))
            found = Meets(word, from, to);
        // False ends the walk over the remaining ranges once a word is found.
        return !found;
    });
    return found;
}
