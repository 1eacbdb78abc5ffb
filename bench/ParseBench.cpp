// The page parser over the generated 20 MB page, against the markup lexer's
// pass over the same text (what colouring does to every line), in one run:
// the checker is meant to run after edits, so it should cost about what a
// full colouring pass does.
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "markup/MarkupLexer.h"
#include "markup/PageMarkup.h"
#include "markup/PagePreview.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Every line split completely and every word classed, with the lexer's own
// functions.
qsizetype LexPage(QStringView page)
{
    qsizetype classified = 0;
    while (!page.isEmpty()) {
        qsizetype end = page.indexOf(u'\n');
        if (end < 0)
            end = page.size();
        QStringView rest = page.first(end);
        page = page.sliced(std::min(end + 1, page.size()));
        while (!rest.isEmpty()) {
            const LeadingRuns runs = SplitLeadingRuns(rest);
            if (!runs.word.isEmpty())
                classified += IsMarkupKeyword(runs.word) || IsAllDigits(runs.word);
        }
    }
    return classified;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QString page = GeneratePage(200000);
    out << "Page: " << page.size() << " characters\n";

    constexpr int Repeats = 5;
    qsizetype lexed = 0;
    qsizetype problems = 0;
    qsizetype elements = 0;
    qsizetype readerRanges = 0;
    qsizetype partLength = 0;

    const double lexMs = FastestMs(Repeats, [&] { lexed = LexPage(page); });
    const double linesMs = FastestMs(Repeats, [&] { problems = PageLines(page).LineCount(); });
    const double checkMs = FastestMs(Repeats, [&] { problems = CheckMarkup(page).size(); });
    const double pageCheckMs = FastestMs(Repeats, [&] { problems = PageCheck(page).Problems().size(); });
    const double parseMs = FastestMs(Repeats, [&] { elements = ParseMarkup(page).elements.size(); });
    const double readerMs = FastestMs(Repeats, [&] { readerRanges = ReaderTextRanges(page).size(); });
    PreviewSettings settings;
    settings.caret = page.size() / 2;
    const double partMs = FastestMs(Repeats, [&] { partLength = RenderPreview(page, settings).html.size(); });

    // One character typed in the middle: the check carried over from the
    // one before, and the part's preview parsed from the resume points of
    // the one before (the line map is the snapshot's, made apart).
    QString edited = page;
    const qsizetype at = page.size() / 2;
    edited.insert(at, u'x');
    const PageCheck before(page);
    const PageLines editedLines(edited);
    const PageReader read = [&edited](qsizetype from, qsizetype to) { return QStringView(edited).sliced(from, to - from); };
    qsizetype carriedProblems = 0;
    const double carriedMs = FastestMs(Repeats, [&] {
        carriedProblems = PageCheck(before, at, edited.size() - at - 1, editedLines, read).Problems().size();
    });
    PreviewSettings again = settings;
    again.resumePoints = RenderPreview(page, settings).resumePoints;
    again.unchangedBefore = at;
    const double partAgainMs = FastestMs(Repeats, [&] { partLength = RenderPreview(editedLines, read, again).html.size(); });

    out << "lexer words classed: " << lexed << "; problems: " << problems << "; elements: " << elements
        << "; reader ranges: " << readerRanges << "; preview part: " << partLength << " characters of HTML\n";
    out << Qt::fixed << qSetRealNumberPrecision(2);
    out << "lexer pass (every line split, every word classed): " << lexMs << " ms\n";
    out << "line map (PageLines):                              " << linesMs << " ms\n";
    out << "problems alone (CheckMarkup):                      " << checkMs << " ms\n";
    out << "check of a snapshot (PageCheck: line map + check): " << pageCheckMs << " ms\n";
    out << "full parse with elements (ParseMarkup):            " << parseMs << " ms\n";
    out << "reader-text ranges (ReaderTextRanges):             " << readerMs << " ms\n";
    out << "preview of the part around the caret:              " << partMs << " ms\n";
    out << "check after a key, carried over (" << carriedProblems << " problems): " << carriedMs << " ms\n";
    out << "preview part after a key, from resume points:      " << partAgainMs << " ms\n";
    out << "RATIO check / lexer:          " << checkMs / lexMs << "x\n";
    out << "RATIO page check / lexer:     " << pageCheckMs / lexMs << "x (what an editor runs off the typing path)\n";
    out << "RATIO full parse / lexer:     " << parseMs / lexMs << "x\n";
    out << "RATIO preview part / lexer:   " << partMs / lexMs << "x\n";
    return 0;
}
