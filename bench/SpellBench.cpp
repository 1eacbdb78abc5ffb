// The spelling check over the words of the generated 20 MB page: with an
// empty cache (every distinct word goes to Hunspell once) against the warm
// cache, and both against finding the words alone, measured in one run.
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>

#include <memory>

namespace {

// Result of one pass over a page. The passes that ask no checker leave misspelt at zero, and every
// pass returns a fresh tally, so repeated timed runs don't add up.
struct Tally
{
    qsizetype words = 0;
    qsizetype misspelt = 0;
};

// Every line a run of reader text (the words of constructs included, until
// the page's reader ranges come from the markup).
template <typename Visit> void ForEachWord(QStringView page, Visit &&visit)
{
    qsizetype start = 0;
    while (start < page.size()) {
        qsizetype end = page.indexOf(u'\n', start);
        if (end < 0)
            end = page.size();
        // The scanner gets the whole page with the line's bounds, so word.position counts from the
        // start of the page, not of the line. The views handed to visit point into the page's own
        // characters, which WithTypos relies on.
        SpellWordScanner scanner(page, start, end);
        SpellWord word;
        while (scanner.Next(word))
            visit(page.sliced(word.position, word.length));
        // Steps over the line feed. After a last line without one, start becomes page.size() + 1
        // and the loop ends.
        start = end + 1;
    }
}

Tally ScanOnly(QStringView page)
{
    Tally tally;
    ForEachWord(page, [&](QStringView) { ++tally.words; });
    return tally;
}

// Takes the checker non-const because asking it fills its cache: the first pass over a page is the
// cold one, later passes with the same checker are warm.
Tally Check(QStringView page, SpellChecker &checker)
{
    Tally tally;
    ForEachWord(page, [&](QStringView word) {
        ++tally.words;
        tally.misspelt += !checker.IsCorrect(word);
    });
    return tally;
}

// The painting path: cached answers only.
Tally CheckCachedOnly(QStringView page, const SpellChecker &checker)
{
    Tally tally;
    ForEachWord(page, [&](QStringView word) {
        ++tally.words;
        // A word with no cached answer counts as correct, so this tally falls below the one of
        // Check when answers are missing from the cache.
        tally.misspelt += !checker.CachedIsCorrect(word).value_or(true);
    });
    return tally;
}

// The page with one letter changed in every stride-th word: a vocabulary of
// many distinct misspellings, the costly case for an empty cache.
QString WithTypos(const QString &page, int stride)
{
    // The scan reads page while the letters change in this copy, so the words found don't shift as
    // typos go in.
    QString typed = page;
    QRandomGenerator random(7);
    int n = 0;
    ForEachWord(page, [&](QStringView word) {
        if (++n % stride != 0)
            return;
        // The distance between the pointers is the word's index in the page, and it holds in the
        // copy too, since replacing a letter keeps the length. A five-letter word at 10 gives 10 +
        // 5 / 2 = 12.
        const qsizetype at = word.data() - page.constData() + word.size() / 2;
        const bool cyrillic = typed[at].unicode() >= 0x0400;
        // The replacement stays in the alphabet of the middle letter, lower case: 32 letters from
        // а to я (ё lies outside that run) or 26 from a to z.
        typed[at] = cyrillic ? QChar(char16_t(u'а' + random.bounded(32))) : QChar(char16_t(u'a' + random.bounded(26)));
    });
    return typed;
}

qsizetype DistinctWords(QStringView page)
{
    // Views are compared by their text, so repeats fall together without copying a word; case
    // counts as a difference.
    QSet<QStringView> distinct;
    ForEachWord(page, [&](QStringView word) { distinct.insert(word); });
    return distinct.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << Qt::fixed << qSetRealNumberPrecision(2);

    QElapsedTimer wall;
    wall.start();
    double start = ProcessorMs();
    auto probe = std::make_unique<SpellChecker>();
    out << "Dictionaries " << probe->Languages().join(u", ") << " loaded in " << ProcessorMs() - start << " ms ("
        << double(wall.elapsed()) << " ms wall)\n";
    if (!probe->IsAvailable()) {
        out << probe->MissingDictionariesHint() << "\n";
        return 1;
    }
    probe.reset();

    const QString plain = GeneratePage(200000);
    constexpr int TypoStride = 50;
    const QString typos = WithTypos(plain, TypoStride);

    struct Page
    {
        const char *name;
        const QString &text;
    };
    for (const Page &page : {Page{"generated page", plain}, Page{"same page, a typo in every 50th word", typos}}) {
        const qsizetype distinct = DistinctWords(page.text);
        out << "\n"
            << page.name << ": " << page.text.size() << " characters, " << distinct << " distinct words to check\n";

        Tally scanned;
        const double scanMs = FastestMs(3, [&] { scanned = ScanOnly(page.text); });

        // Cold: a fresh checker each time, its loading not timed.
        constexpr int ColdRuns = 2;
        double coldMs = 1e300;
        Tally cold;
        // Outlives the loop so that the last cold run's checker, its cache now filled, serves the
        // warm and cached-only passes below.
        std::unique_ptr<SpellChecker> checker;
        for (int i = 0; i < ColdRuns; ++i) {
            checker = std::make_unique<SpellChecker>();
            // One run per checker, as a second would find the cache filled; the fastest is
            // therefore picked here across checkers.
            coldMs = std::min(coldMs, FastestMs(1, [&] { cold = Check(page.text, *checker); }));
        }
        Tally warm;
        const double warmMs = FastestMs(3, [&] { warm = Check(page.text, *checker); });
        Tally cachedOnly;
        const double cachedOnlyMs = FastestMs(3, [&] { cachedOnly = CheckCachedOnly(page.text, *checker); });

        out << "words: " << scanned.words << ", misspelt: " << warm.misspelt << " (cold run found " << cold.misspelt
            << ", cached-only run " << cachedOnly.misspelt << ")\n";
        out << "finding the words only:         " << scanMs << " ms\n";
        out << "checking, empty cache (cold):   " << coldMs << " ms\n";
        out << "checking, warm cache:           " << warmMs << " ms ("
            << (warmMs - scanMs) * 1e6 / double(std::max<qsizetype>(1, scanned.words)) << " ns a word over finding)\n";
        out << "cached answers only (painting): " << cachedOnlyMs << " ms\n";
        // Milliseconds times 1000 give microseconds: 300 ms cold, 100 ms warm and 50 000 distinct
        // words make 4 us each. The lower bound of 1 avoids dividing by zero.
        out << "Hunspell per distinct word ((cold - warm) / distinct): "
            << (coldMs - warmMs) * 1000.0 / double(std::max<qsizetype>(1, distinct)) << " us\n";
        out << "RATIO cold / warm:                  " << coldMs / warmMs << "x\n";
        out << "RATIO warm / finding the words:     " << warmMs / scanMs << "x\n";
        out << "RATIO cold / finding the words:     " << coldMs / scanMs << "x\n";
        out << "RATIO cached only / finding words:  " << cachedOnlyMs / scanMs << "x\n";
    }
    return 0;
}
