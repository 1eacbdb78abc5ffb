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

QList<SpellWord> MisspeltPageWords(QStringView page, qsizetype from, qsizetype to, SpellChecker &checker,
                                   SpellLookup lookup, QStringList *unknown)
{
    if (to < 0)
        to = page.size();
    QList<SpellWord> misspelt;
    for (const MarkupSpan &range : ReaderTextRanges(page)) {
        if (range.end() < from || range.start > to)
            continue;
        // Words and addresses never cross a blank: widened to the blanks
        // around it, a part of a long range reads as the whole range would.
        qsizetype start = std::max(range.start, from);
        while (start > range.start && !page[start - 1].isSpace())
            --start;
        qsizetype end = std::min(range.end(), to);
        while (end < range.end() && !page[end].isSpace())
            ++end;
        for (const SpellWord &word : MisspeltWords(page, start, end, checker, lookup, unknown)) {
            if (word.position < to && word.position + word.length > from)
                misspelt.append(word);
        }
    }
    return misspelt;
}
