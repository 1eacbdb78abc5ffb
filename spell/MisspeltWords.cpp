#include "spell/MisspeltWords.h"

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
