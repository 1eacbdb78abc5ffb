// The page markup library: constructs, lexical rules, colour codes, the
// integer rule and the Windows-1251 codec.
#include "markup/Cp1251.h"
#include "markup/HtmlColor.h"
#include "markup/MarkupBuilder.h"
#include "markup/MarkupLexer.h"
#include "markup/ProfileInt.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <algorithm>

using Pairs = QList<QPair<QString, QString>>;

namespace {

// The delimiter set written out, independent of the lexer's tables.
const QString ReferenceDelimiters = QStringLiteral(" !\"%'()*+,-./:;=?[\\]^`{}") + QChar(0x040E) + QChar(0x0401) +
                                    QChar(0x0404) + QChar(0x00B7) + QChar(0x0454) + QChar(0x0457);

// The runs of a line the slow, obvious way: a character at a time.
Pairs ReferenceSplit(QStringView line)
{
    // Each pass takes a run of delimiters and then the word behind it, so "^br^" gives {"^", "br"}
    // and {"^", ""}. A pass starts on a character that one of the two inner loops must take, so i
    // always advances. Just the first pair can have empty delimiters and just the last an empty
    // word; an empty line gives no pairs.
    Pairs pairs;
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype start = i;
        while (i < line.size() && ReferenceDelimiters.contains(line[i]))
            ++i;
        const qsizetype wordStart = i;
        while (i < line.size() && !ReferenceDelimiters.contains(line[i]))
            ++i;
        pairs.append({line.sliced(start, wordStart - start).toString(), line.sliced(wordStart, i - wordStart).toString()});
    }
    return pairs;
}

// Characters that meet at the edges of the fast paths' ranges: delimiters
// and their neighbours in code order, Latin-1, the Cyrillic block's ends and
// the letters beside Ё Є Ў є ї, codes that pack to 0x00 or 0xFF, surrogates.
const QString EdgeAlphabet = QString::fromUtf16(
    u"aZ09 ^:;<=>?@[\\]_`{|}~#$&\t!\"%'()*+,-./\u00B6\u00B7\u00B8\u00FF\u0100\u0400\u0401\u0402\u0403\u0404"
    u"\u0405\u040D\u040E\u040F\u0410\u044F\u0450\u0451\u0453\u0454\u0455\u0456\u0457\u0458\u04B7\u04FF"
    u"\u0500\u0601\u0704\u7FFF\u8000\u80B7\uFFFF\u2014") + QChar(0xD83D) + QChar(0xDE00) + QChar(0);

// A keyword the slow, obvious way: equal to a table entry, A-Z folded.
bool ReferenceIsKeyword(QStringView word)
{
    // Only the word is folded, never the table entry, so this relies on the entries being
    // lower-case: "URL" matches an entry "url", but an entry "URL" would not match the word "url".
    for (QStringView keyword : MarkupKeywords) {
        if (word.size() != keyword.size())
            continue;
        bool same = true;
        // The loop stops at the first character that differs. The sizes are already known to be
        // equal, so keyword[i] stays in range.
        for (qsizetype i = 0; i < word.size() && same; ++i) {
            const char16_t c = word[i].unicode();
            same = c == keyword[i].unicode() || (c >= u'A' && c <= u'Z' && c + 32 == keyword[i].unicode());
        }
        if (same)
            return true;
    }
    return false;
}

MarkupWordClass ReferenceClass(QStringView word)
{
    // This must come before the digit check: std::all_of is true for an empty range, so an empty
    // word would otherwise be classed as Number.
    if (word.isEmpty())
        return MarkupWordClass::Plain;
    // The comparison is by code, so digits of other scripts do not count. A word with one letter
    // among its digits, such as "15a", falls through to the keyword test.
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return MarkupWordClass::Number;
    return ReferenceIsKeyword(word) ? MarkupWordClass::Keyword : MarkupWordClass::Plain;
}

QString Repeat(QStringView piece, qsizetype count)
{
    // The view is copied into a string first, because repeated() is a QString method. A count of 0
    // gives an empty string.
    return piece.toString().repeated(count);
}

// The name becomes the prefix of a test row, so a failure shows which kernel it came from. A new
// enumerator needs a case here, or its rows are labelled "?".
const char *KernelName(MarkupLexerKernel kernel)
{
    switch (kernel) {
    case MarkupLexerKernel::Plain:
        return "plain";
    case MarkupLexerKernel::Sse2:
        return "sse2";
    case MarkupLexerKernel::Avx2:
        return "avx2";
    case MarkupLexerKernel::Avx512:
        return "avx512";
    }
    return "?";
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot without that ending then runs once for each row, reading it through QFETCH. The two
// names must match, and a fetched type must be the type of its column.
class TestMarkup : public QObject
{
    Q_OBJECT

private slots:
    void constructs_data();
    void constructs();
    void splitLine_data();
    void splitLine();
    void splitAgreesWithReference_data();
    void splitAgreesWithReference();
    void keywordAgreesWithReference_data();
    void keywordAgreesWithReference();
    void kernelsOnThisMachine();
    void keywords_data();
    void keywords();
    void allDigits_data();
    void allDigits();
    void delimiterSet();
    void colorToHtml_data();
    void colorToHtml();
    void htmlToColor_data();
    void htmlToColor();
    void profileInt_data();
    void profileInt();
    void cp1251EveryByteRoundTrips();
    void cp1251AgreesWithQtCodec();
    void cp1251FindsUnencodable();
};

void TestMarkup::constructs_data()
{
    // The builders run while the table is being filled, so a row already holds the finished markup
    // and constructs() just compares two strings.
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    using namespace MarkupBuilder;
    const QString empty;
    QTest::newRow("line break") << LineBreak() << "^br^";
    QTest::newRow("divider") << Divider() << "^hr^";
    QTest::newRow("link") << Link("http://", "Home") << "^url^http://^Home^";
    // The fields are joined without escaping. The caret inside "a^b" stays as it is, so the result
    // cannot be split back into its two fields without ambiguity.
    QTest::newRow("link with carets and colons kept") << Link("a^b", "c:d") << "^url^a^b^c:d^";
    QTest::newRow("user link") << UserLink("anna") << "^u:anna^";
    QTest::newRow("empty user link") << UserLink(empty) << "^u:^";
    QTest::newRow("rubric link has no colon") << RubricLink("15") << "^r15^";
    QTest::newRow("file link") << FileLink("7") << "^f7^";
    QTest::newRow("image") << Image("jpg", "123", "Cat", false) << "^jpg123^Cat^";
    // The original-size flag puts an "o" between the format and the ID: "jpg" + "o" + "123".
    QTest::newRow("image original size") << Image("jpg", "123", "Cat", true) << "^jpgo123^Cat^";
    // Neither the format nor the empty fields are refused. The carets around an empty caption are
    // still written, which leaves two in a row at the end.
    QTest::newRow("image typed format, empty fields") << Image("bmp", empty, empty, false) << "^bmp^^";
    QTest::newRow("sized image") << SizedImage("jpg", "5", "64", "Logo", false) << "^jpg5:64^Logo^";
    // The width follows the ID after a colon, and the "o" goes with the format, so the two options
    // do not disturb each other: "pngo" + "5" + ":64".
    QTest::newRow("sized image keeps width with original size")
        << SizedImage("png", "5", "64", "A", true) << "^pngo5:64^A^";
    QTest::newRow("image link") << ImageLink("ftp://x", "gif", "9", "B", false) << "^url^ftp://x^gif9^B^";
    QTest::newRow("image link original size") << ImageLink("http://", "gif", "9", "B", true) << "^url^http://^gifo9^B^";
    QTest::newRow("running line")
        << RunningLine("Scroll", "FFFFFF", "left", "100", "000000", "Hi") << "^run:Scroll:FFFFFF:left:100:000000^Hi^";
    // The duration is passed as text, so "abc" is written as given. The fields before the caption
    // are joined by colons, in the order of the arguments.
    QTest::newRow("running line typed duration")
        << RunningLine("Slide", "000000", "right", "abc", "FF0000", "Привет") << "^run:Slide:000000:right:abc:FF0000^Привет^";
}

void TestMarkup::constructs()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

void TestMarkup::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Pairs>("pairs");
    // Neighbouring delimiters make one run, so "://" is a single piece. The closing caret has no
    // word behind it and gives a last pair with an empty word.
    QTest::newRow("link") << "^url^ftp://a.b^Home^"
                          << Pairs{{"^", "url"}, {"^", "ftp"}, {"://", "a"}, {".", "b"}, {"^", "Home"}, {"^", ""}};
    QTest::newRow("line break") << "^br^" << Pairs{{"^", "br"}, {"^", ""}};
    // A line that starts with a word still yields a delimiter run, an empty one, so that joining
    // all the pairs gives the line back.
    QTest::newRow("starts with a word") << "abc def" << Pairs{{"", "abc"}, {" ", "def"}};
    QTest::newRow("blanks only") << "   " << Pairs{{"   ", ""}};
    QTest::newRow("date splits around the hyphen") << "20-09" << Pairs{{"", "20"}, {"-", "09"}};
    QTest::newRow("tab belongs to the word") << "a\tb" << Pairs{{"", "a\tb"}};
    QTest::newRow("word characters # $ & < > @ _ | ~") << "#$&<>@_|~" << Pairs{{"", "#$&<>@_|~"}};
    // The six delimiters outside ASCII, each between two letters. Both cases of Є are delimiters,
    // whereas of Ё only the capital is, as the next row shows.
    QTest::newRow("Cyrillic delimiters") << QString::fromUtf8("аЁбЎв·гЄдєеїж")
        << Pairs{{"", QString::fromUtf8("а")}, {QString::fromUtf8("Ё"), QString::fromUtf8("б")},
                 {QString::fromUtf8("Ў"), QString::fromUtf8("в")}, {QString::fromUtf8("·"), QString::fromUtf8("г")},
                 {QString::fromUtf8("Є"), QString::fromUtf8("д")}, {QString::fromUtf8("є"), QString::fromUtf8("е")},
                 {QString::fromUtf8("ї"), QString::fromUtf8("ж")}};
    QTest::newRow("lower-case ё is a letter") << QString::fromUtf8("ёлка") << Pairs{{"", QString::fromUtf8("ёлка")}};
    // The tick is the character the code page lacks; the euro sign is in it. Both count as word
    // characters, since what is not in the delimiter set belongs to a word.
    QTest::newRow("character outside Windows-1251 is a word character")
        << QString::fromUtf8("a€b ✓") << Pairs{{"", QString::fromUtf8("a€b")}, {" ", QString::fromUtf8("✓")}};
}

void TestMarkup::splitLine()
{
    QFETCH(QString, line);
    QFETCH(Pairs, pairs);
    Pairs got;
    QStringView rest(line);
    while (!rest.isEmpty()) {
        // The call removes the two runs it returns from the front of rest. The loop ends only
        // because of that: a call that took nothing from a non-empty view would repeat for ever.
        const LeadingRuns runs = SplitLeadingRuns(rest);
        got.append({runs.delimiters.toString(), runs.word.toString()});
    }
    QCOMPARE(got, pairs);

    // The loop above never passes an empty view, so that case is checked on its own. It must give
    // two empty runs.
    QStringView empty;
    const LeadingRuns none = SplitLeadingRuns(empty);
    QVERIFY(none.delimiters.isEmpty() && none.word.isEmpty());
}

void TestMarkup::splitAgreesWithReference_data()
{
    QTest::addColumn<MarkupLexerKernel>("kernel");
    QTest::addColumn<QString>("line");
    // Every row for every kernel this machine runs (the plain one too, which
    // a build for a processor without SSE2 would use).
    const QList<MarkupLexerKernel> kernels = AvailableMarkupLexerKernels();
    // The lines are collected once and then repeated for each kernel, so that all kernels get the
    // same input, the random lines included.
    QList<QPair<QString, QString>> rows;
    auto addRow = [&rows](const QString &name, const QString &line) { rows.append({name, line}); };
    // Runs that end just before, at and just after the blocks the lexer
    // classifies at once (16 and 32 characters) and its window (64).
    for (qsizetype length : {15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129}) {
        // The cast to qlonglong matches %lld, since the width of qsizetype depends on the
        // platform.
        addRow(QString::asprintf("word of %lld", qlonglong(length)), Repeat(u"ж", length));
        addRow(QString::asprintf("blanks of %lld", qlonglong(length)), Repeat(u" ", length));
        // The blank moves the word to index 1. With length 15 the word fills 1 to 15 and the full
        // stop is at 16, the first character of the second 16-character block.
        addRow(QString::asprintf("word of %lld after a blank", qlonglong(length)), u' ' + Repeat(u"w", length) + u'.');
        addRow(QString::asprintf("blanks of %lld between words", qlonglong(length)),
               u'a' + Repeat(u" ", length) + u'b');
        // The caret is at index length, so 63 and 64 put it on either side of the window's end.
        // The 70 letters after it are more than a window holds, so that run has to be carried on
        // into another one.
        addRow(QString::asprintf("caret at %lld", qlonglong(length)), Repeat(u"x", length) + u'^' + Repeat(u"y", 70));
    }
    addRow(QStringLiteral("carets at the start and the end"), QStringLiteral("^^url^http://a.b^^"));
    addRow(QStringLiteral("single caret"), QStringLiteral("^"));
    addRow(QStringLiteral("single letter"), QStringLiteral("q"));
    // The emoji is two UTF-16 units. Neither is a delimiter, so the pair must stay whole inside
    // its word.
    addRow(QStringLiteral("surrogate pair inside a word"), QString::fromUtf8("a😀b c😀"));
    addRow(QStringLiteral("lone surrogates are word characters"), QString(QChar(0xD800)) + u' ' + QChar(0xDFFF));
    // The 15 letters put Ё at index 15 and Ў at 16, on both sides of the first 16-character edge.
    // The 14 letters after them fill 17 to 30, so ї is at 31 and є at 32, on both sides of the
    // 32-character edge.
    addRow(QStringLiteral("Cyrillic delimiters at a block edge"),
           Repeat(u"п", 15) + QChar(0x0401) + QChar(0x040E) + Repeat(u"р", 14) + QChar(0x0457) + QChar(0x0454));
    // These codes lie directly beside U+0401, U+040E, U+0454 and U+0457. None is a delimiter, so
    // the whole line is one word, and a range that is off by one would cut it.
    addRow(QStringLiteral("Cyrillic neighbours of the delimiters"),
           QString::fromUtf16(u"\u0400\u0402\u040D\u040F\u0453\u0455\u0456\u0458"));
    // U+80B7 and U+01B7 have the low byte of the middle dot, U+00B7. A lexer that looked at low
    // bytes alone would split there, but the blank is the only delimiter in this line.
    addRow(QStringLiteral("codes packing to 0x00 and 0xFF"),
           QString::fromUtf16(u"\u8000\u80B7\uFFFF \u0100\u01B7\u7FFF"));
    addRow(QStringLiteral("middle dot and its neighbours"), QString::fromUtf16(u"\u00B6\u00B7\u00B8\u04B7"));
    // The NUL is added as a QChar because QString keeps its own length and does not end at a zero
    // character.
    addRow(QStringLiteral("NUL and tab are word characters"), QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc"));
    // Random lines over the edge alphabet, weighted to make long runs of
    // both kinds too; the same lines every run.
    QRandomGenerator random(20240601);
    for (int row = 0; row < 300; ++row) {
        QString line;
        // The bound is exclusive, so lengths run from 0 to 299 and an empty line can occur.
        const int length = int(random.bounded(300));
        const bool runs = row % 2;
        while (line.size() < length) {
            const QChar c = EdgeAlphabet[random.bounded(int(EdgeAlphabet.size()))];
            // Odd rows repeat a character 1 to 39 times, which makes runs that span whole blocks.
            // Even rows add one character at a time and change between the two kinds often.
            line += runs ? QString(int(random.bounded(1, 40)), c) : QString(c);
        }
        // The last run may overshoot, so the line is cut back to the chosen length.
        addRow(QString::asprintf("random %s line %d", runs ? "runs" : "character", row), line.left(length));
    }
    // Words the colouring classes (keywords in any case and near misses,
    // numbers, numbers with a letter, Cyrillic), placed anywhere in the
    // window and across its end.
    const QStringList tokens = {QStringLiteral("url"), QStringLiteral("ALTERNATE"), QStringLiteral("Alternat"),
                                QStringLiteral("alternatee"), QStringLiteral("jpego"), QStringLiteral("JpG"),
                                QStringLiteral("hr"), QStringLiteral("u"), QStringLiteral("r"), QStringLiteral("urls"),
                                QStringLiteral("0"), QStringLiteral("2009"), QStringLiteral("15a"),
                                QStringLiteral("12345678901234567890"), QString::fromUtf8("слово"),
                                QString::fromUtf8("ürl"), QStringLiteral("u@l"), QStringLiteral("alternatealternate")};
    const QString separators = QStringLiteral(" ^.,:[]");
    for (int row = 0; row < 200; ++row) {
        QString line;
        const int length = int(random.bounded(200));
        while (line.size() < length) {
            line += tokens[random.bounded(int(tokens.size()))];
            // One to three separators follow each token, all of them delimiters, so two tokens
            // never grow together into another word.
            line += QString(int(random.bounded(1, 4)), separators[random.bounded(int(separators.size()))]);
        }
        // The condition reads as (row % 3 || line.isEmpty()) ? line : line.chopped(1). Every third
        // row loses its last character and so ends in a word if its last separator run was one
        // long. The empty check is needed because chopped(1) requires at least one character.
        addRow(QString::asprintf("random word line %d", row), (row % 3 || line.isEmpty() ? line : line.chopped(1)));
    }
    // Every length of a window, so that each kernel's short windows and
    // the line's end at every place in a window are met: letters, digits,
    // both kinds of delimiters, and lines ending in a word or in delimiters.
    const QString mixed = QString::fromUtf8("ab1 2ж,url..Ё7x 99^") + QChar(0x8000);
    // The piece has 20 characters, so ten copies are enough for the longest line of 130, which is
    // two windows and two characters more.
    for (qsizetype length = 1; length <= 130; ++length) {
        addRow(QString::asprintf("mixed line of %lld", qlonglong(length)), Repeat(mixed, 10).left(length));
        addRow(QString::asprintf("mixed line of %lld ending in blanks", qlonglong(length)),
               Repeat(mixed, 10).left(length) + QStringLiteral("  "));
    }
    // All-digit words that reach, cross or end at a window's end (the add
    // that finds where they end carries out of a full window).
    for (qsizetype length : {1, 30, 62, 63, 64, 65, 66, 100, 127, 128, 129}) {
        addRow(QString::asprintf("number of %lld", qlonglong(length)), Repeat(u"7", length));
        addRow(QString::asprintf("number of %lld after a blank", qlonglong(length)), u' ' + Repeat(u"7", length));
        // The letter after the digits turns the whole word from Number into Plain, so its class is
        // not settled until its last character. With length 63 the digits fill 1 to 63 and the "x"
        // is at 64, already in the next window. The "1" after it must be a Number again.
        addRow(QString::asprintf("number of %lld then a letter", qlonglong(length)),
               u' ' + Repeat(u"7", length) + QStringLiteral("x 1"));
        // The filler is length - 4 characters, so the digits end at index length - 1: for 64 they
        // are at 61 to 63 and the full stop is at 64. The maximum with 0 matters for length 1,
        // because left() returns the whole string for a negative count.
        addRow(QString::asprintf("number ending at %lld", qlonglong(length)),
               Repeat(u"a ", 200).left(std::max<qsizetype>(length - 4, 0)) + QStringLiteral(" 123. 4"));
    }

    for (MarkupLexerKernel kernel : kernels) {
        for (const auto &[name, line] : std::as_const(rows))
            QTest::addRow("%s: %s", KernelName(kernel), qPrintable(name)) << kernel << line;
    }
}

void TestMarkup::splitAgreesWithReference()
{
    QFETCH(MarkupLexerKernel, kernel);
    QFETCH(QString, line);
    // The reference result is the measure for three ways of splitting the line: SplitLeadingRuns,
    // the splitter called pair by pair, and ForEachRun.
    const Pairs expected = ReferenceSplit(line);

    Pairs one;
    QStringView rest(line);
    while (!rest.isEmpty()) {
        const LeadingRuns runs = SplitLeadingRuns(rest);
        one.append({runs.delimiters.toString(), runs.word.toString()});
    }
    QCOMPARE(one, expected);

    // Next, with every third pair taken the slow way (the state both leave
    // must serve the other).
    Pairs whole;
    // The splitter works on the line's own characters, as the pointer check in the loop shows, so
    // the line must stay alive and unchanged while it is in use.
    MarkupRunSplitter splitter(line, kernel);
    qsizetype consumed = 0;
    for (int pair = 0; !splitter.AtEnd(); ++pair) {
        // Pairs 0 and 1 use Next, pair 2 uses NextSlowly, and so on, so each way has to continue
        // from a position the other one left.
        const MarkupRuns runs = pair % 3 == 2 ? splitter.NextSlowly() : splitter.Next();
        whole.append({runs.delimiters.toString(), runs.word.toString()});
        QVERIFY2(
            runs.wordClass == ReferenceClass(runs.word),
            qPrintable(QStringLiteral("class of \"%1\" at %2").arg(runs.word).arg(consumed + runs.delimiters.size())));
        consumed += runs.delimiters.size() + runs.word.size();
        // Addresses are compared, not text, so a wrong position shows even where the line repeats
        // itself. At the end of the line both point just past its last character.
        QCOMPARE(splitter.Rest().data(), line.constData() + consumed);
    }
    QCOMPARE(whole, expected);
    // A call past the end must be harmless: it gives two empty runs of class Plain and the
    // splitter stays at its end.
    const MarkupRuns after = splitter.Next();
    QVERIFY(after.delimiters.isEmpty() && after.word.isEmpty() && splitter.AtEnd());
    QCOMPARE(after.wordClass, MarkupWordClass::Plain);

    // ForEachRun, which moves its window to a pair that would cross it.
    Pairs each;
    MarkupRunSplitter eachSplitter(line, kernel);
    qsizetype eachConsumed = 0;
    // A failed QVERIFY2 returns from this lambda, not from the test function. The failure is
    // recorded, and ForEachRun goes on with its next pair.
    eachSplitter.ForEachRun([&](const MarkupRuns &runs) {
        each.append({runs.delimiters.toString(), runs.word.toString()});
        QVERIFY2(runs.wordClass == ReferenceClass(runs.word),
                 qPrintable(QStringLiteral("ForEachRun: class of \"%1\" at %2")
                                .arg(runs.word)
                                .arg(eachConsumed + runs.delimiters.size())));
        eachConsumed += runs.delimiters.size() + runs.word.size();
    });
    QCOMPARE(each, expected);
    QVERIFY(eachSplitter.AtEnd());
}

void TestMarkup::keywordAgreesWithReference_data()
{
    // One row per kernel is enough, since the words are made in the test itself. The generator
    // starts from the same seed there, so the kernels all see the same words.
    QTest::addColumn<MarkupLexerKernel>("kernel");
    for (MarkupLexerKernel kernel : AvailableMarkupLexerKernels())
        QTest::newRow(KernelName(kernel)) << kernel;
}

void TestMarkup::keywordAgreesWithReference()
{
    QFETCH(MarkupLexerKernel, kernel);
    // Table entries in random case, with a letter changed or added or cut,
    // and the characters that fold onto a-z by bit 5 alone.
    const QString folding = QStringLiteral("@[\\]^_`{|}~") + QChar(0x0141) + QChar(0x0161) + QChar(0x212A);
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        QString word = MarkupKeywords[random.bounded(int(MarkupKeywords.size()))].toString();
        for (QChar &c : word) {
            if (random.bounded(2))
                c = c.toUpper();
        }
        // Values 0 to 3 each change the word in one way, and 4 leaves it with just its random
        // case. A changed word can still be a keyword, for example when a letter is replaced by
        // itself, so the expected answer is worked out by the reference and not assumed to be
        // false.
        switch (random.bounded(5)) {
        case 0:
            word[random.bounded(int(word.size()))] = QChar(u'a' + random.bounded(26));
            break;
        case 1:
            // The bound is size + 1 because a letter can also be inserted behind the last one.
            word.insert(random.bounded(int(word.size()) + 1), QChar(u'a' + random.bounded(26)));
            break;
        case 2:
            word.chop(1);
            break;
        case 3:
            // U+0141 and U+0161 have the low bytes of "A" and "a", and the lower case of U+212A in
            // Unicode is "k". They catch a test that drops the high byte or folds more than A-Z.
            word[random.bounded(int(word.size()))] = folding[random.bounded(int(folding.size()))];
            break;
        default:
            break;
        }
        // This must come before the delimiter check below, because IsMarkupKeyword takes a word as
        // it is, even one with "[" or "^" in it. The splitter would cut such a word in two, so it
        // is left out of the second half.
        QVERIFY2(IsMarkupKeyword(word) == ReferenceIsKeyword(word), qPrintable(word));
        // The splitter classes the same word from its window's masks, at
        // every place in the window and across its end.
        if (std::any_of(word.begin(), word.end(), [](QChar c) { return ReferenceDelimiters.contains(c); }))
            continue;
        // From 0 to 69 blanks go in front. With 62 of them a three-letter word is at 62 to 64 and
        // crosses the end of the first 64-character window.
        const qsizetype before = random.bounded(70);
        const QString line = QString(before, u' ') + word + u'.';
        MarkupRunSplitter splitter(line, kernel);
        const MarkupRuns runs = splitter.Next();
        QCOMPARE(runs.word, QStringView(word));
        QVERIFY2((runs.wordClass == MarkupWordClass::Keyword) == ReferenceIsKeyword(word),
                 qPrintable(QStringLiteral("%1 at %2").arg(word).arg(before)));
    }
}

void TestMarkup::kernelsOnThisMachine()
{
    const QList<MarkupLexerKernel> kernels = AvailableMarkupLexerKernels();
    QVERIFY(!kernels.isEmpty());
    // The plain kernel needs no special instructions, so it must be in the list on any machine,
    // and first.
    QCOMPARE(kernels.first(), MarkupLexerKernel::Plain);
    // The order is that of the enumerators. The check below takes the last entry as the fastest,
    // so a new kernel has to be placed by speed in the enumeration too.
    QVERIFY(std::is_sorted(kernels.begin(), kernels.end()));
    // The default is the fastest one, unless the environment caps it.
    if (qEnvironmentVariableIsEmpty("LM_LEXER_KERNEL"))
        QCOMPARE(DefaultMarkupLexerKernel(), kernels.last());
    else
        QVERIFY(kernels.contains(DefaultMarkupLexerKernel()));
}

void TestMarkup::keywords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("keyword");
    // The rows come from the table itself, so a keyword added there is tested without a change
    // here.
    for (QStringView k : MarkupKeywords)
        QTest::addRow("table entry %s", k.toString().toUtf8().constData()) << k.toString() << true;
    QTest::newRow("upper case") << "URL" << true;
    QTest::newRow("mixed case") << "Url" << true;
    QTest::newRow("longest, upper case") << "ALTERNATE" << true;
    QTest::newRow("hr is not a keyword") << "hr" << false;
    QTest::newRow("keyword with a digit") << "url2" << false;
    QTest::newRow("prefix of a keyword") << "ur" << false;
    // Digits are word characters, so a format and the ID behind it form one word, and that word is
    // not in the table.
    QTest::newRow("format with ID") << "jpg123" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Cyrillic look-alike") << QString::fromUtf8("urІ") << false;
    QTest::newRow("Kelvin sign is not folded") << QString::fromUtf8("\u212A") << false;
}

void TestMarkup::keywords()
{
    QFETCH(QString, word);
    QFETCH(bool, keyword);
    QCOMPARE(IsMarkupKeyword(word), keyword);
}

void TestMarkup::allDigits_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("digits");
    QTest::newRow("year") << "2009" << true;
    // An empty word counts as all digits here, while the splitter classes it as Plain. Code that
    // needs at least one digit has to check for emptiness itself.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("letters after digits") << "15a" << false;
    QTest::newRow("rubric word") << "r15" << false;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("١") << false;
}

void TestMarkup::allDigits()
{
    QFETCH(QString, word);
    QFETCH(bool, digits);
    QCOMPARE(IsAllDigits(word), digits);
}

void TestMarkup::delimiterSet()
{
    // The set by Windows-1251 byte value.
    const QList<int> delimiterBytes = {32, 33, 34, 37, 39, 40, 41, 42,  43,  44,  45,  46,  47,  58,  59,
                                       61, 63, 91, 92, 93, 94, 96, 123, 125, 161, 168, 170, 183, 186, 191};
    // The set is checked through the decoder, so an error in the code page table would show here
    // as well. Bytes 161, 168, 170, 183, 186 and 191 are the six delimiters outside ASCII.
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QChar c = DecodeCp1251(QByteArrayView(&byte, 1)).at(0);
        QVERIFY2(IsMarkupDelimiter(c) == delimiterBytes.contains(b), qPrintable(QString::number(b)));
    }
    // The first five have the numbers of delimiter bytes but are other characters in Unicode: byte
    // 161 decodes to U+040E, not U+00A1. The middle dot is absent because it is 183 in both.
    for (char16_t c : {u'\u00A1', u'\u00A8', u'\u00AA', u'\u00BA', u'\u00BF', u'\u2014', u'\uFFFF'})
        QVERIFY(!IsMarkupDelimiter(QChar(c)));
}

void TestMarkup::colorToHtml_data()
{
    QTest::addColumn<TColor>("color");
    QTest::addColumn<QString>("html");
    // A TColor holds red in its low byte, while the HTML code writes red first, so the conversion
    // has to reverse the order of the bytes.
    QTest::newRow("red in the low byte") << RgbColor(255, 0, 0) << "FF0000";
    // 0x0C must be written as "0C": each component takes two digits, or the code would be shorter
    // than six.
    QTest::newRow("mixed") << RgbColor(0x12, 0xAB, 0x0C) << "12AB0C";
    QTest::newRow("default colour") << clDefault << "000000";
    QTest::newRow("no colour") << clNone << "FFFFFF";
    // The expected codes for system colours are fixed, so the result must not depend on the
    // desktop's settings.
    QTest::newRow("system window colour") << TColor(0xFF000005) << "FFFFFF";
    QTest::newRow("system highlight colour") << TColor(0xFF00000D) << "000080";
}

void TestMarkup::colorToHtml()
{
    QFETCH(TColor, color);
    QFETCH(QString, html);
    QCOMPARE(ColorToHtml(color), html);
}

void TestMarkup::htmlToColor_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<TColor>("expected");
    // This has to be the same colour that htmlToColor() passes as the fallback. It equals none of
    // the valid codes' colours, so a row that expects it shows that the code was refused.
    const TColor previous = RgbColor(1, 2, 3);
    QTest::newRow("upper case") << "FF8000" << RgbColor(255, 128, 0);
    QTest::newRow("lower case") << "00ff00" << RgbColor(0, 255, 0);
    QTest::newRow("colour name keeps previous") << "Black" << previous;
    // Exactly six hex digits are accepted, so a leading "#" makes the code invalid and is not
    // skipped.
    QTest::newRow("seven characters keep previous") << "#FF0000" << previous;
    QTest::newRow("not hex keeps previous") << "GG0000" << previous;
    QTest::newRow("empty keeps previous") << "" << previous;
}

void TestMarkup::htmlToColor()
{
    QFETCH(QString, code);
    QFETCH(TColor, expected);
    QCOMPARE(HtmlToColor(code, RgbColor(1, 2, 3)), expected);
}

void TestMarkup::profileInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // The test passes 7 as the default and no row holds a valid 7, so an expected 7 means that the
    // text was refused.
    QTest::newRow("decimal") << "371" << 371;
    QTest::newRow("negative") << "-20" << -20;
    QTest::newRow("hex lower prefix") << "0x20" << 32;
    QTest::newRow("hex upper prefix") << "0XfF" << 255;
    // Hex digits fill the 32 bits of the int, so eight F's become -1. One digit more, as in
    // "0x100000000", no longer fits and gives the default.
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
    QTest::newRow("prefix alone is not a number") << "0x" << 7;
    QTest::newRow("letters") << "abc" << 7;
    QTest::newRow("empty") << "" << 7;
    QTest::newRow("beyond int") << "99999999999" << 7;
    QTest::newRow("hex beyond 32 bits") << "0x100000000" << 7;
    QTest::newRow("trailing garbage") << "12px" << 7;
    QTest::newRow("leading blank") << " 2" << 7;
    QTest::newRow("trailing blank") << "2 " << 7;
    QTest::newRow("tab and line feed around") << "\t5\n" << 7;
    QTest::newRow("blank after hex prefix") << "0x 1" << 7;
    QTest::newRow("blank after hex digits") << "0x1 " << 7;
    // A C-style conversion in base 16 accepts a prefix and a sign of its own. After the "0x" has
    // been taken off, "0x10" and "-1" would pass it, so the rest must be checked to be digits
    // alone.
    QTest::newRow("second hex prefix") << "0x0x10" << 7;
    QTest::newRow("sign after hex prefix") << "0x-1" << 7;
    QTest::newRow("plus sign") << "+9" << 9;
    QTest::newRow("sign alone") << "-" << 7;
}

void TestMarkup::profileInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ParseProfileInt(text, 7), expected);
}

void TestMarkup::cp1251EveryByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = DecodeCp1251(all);
    // One character per byte, the zero byte included. FirstNonCp1251 then finds nothing to report,
    // so all 256 characters can be encoded again.
    QCOMPARE(text.size(), 256);
    QCOMPARE(FirstNonCp1251(text), -1);
    QCOMPARE(EncodeCp1251(text), all);
    QCOMPARE(DecodeCp1251("\xC0\xE1\xE2 \xA8\xB8\xB9"), QString::fromUtf8("Абв Ёё№"));
}

void TestMarkup::cp1251AgreesWithQtCodec()
{
    QStringDecoder decoder("windows-1251");
    // Whether Qt knows this code page depends on how it was built, so a missing codec skips the
    // test and does not fail it.
    if (!decoder.isValid())
        QSKIP("this Qt has no windows-1251 codec");
    for (int b = 0; b < 256; ++b) {
        // The two decoders may differ on this byte. The round trip above still covers it.
        if (b == 0x98)
            continue; // undefined in the code page
        const char byte = char(b);
        QCOMPARE(DecodeCp1251(QByteArrayView(&byte, 1)), decoder.decode(QByteArrayView(&byte, 1)));
    }
}

void TestMarkup::cp1251FindsUnencodable()
{
    const QString text = QString::fromUtf8("Цена 5€ ok ✓");
    // The result is an index into the string, here 11. The euro sign at index 6 is passed over
    // because the code page has it.
    QCOMPARE(FirstNonCp1251(text), text.indexOf(QString::fromUtf8("✓")));
    QCOMPARE(FirstNonCp1251(QString::fromUtf8("€ is in the code page")), -1);
    // Each character that cannot be encoded becomes one "?", and its neighbours keep their places.
    QCOMPARE(EncodeCp1251(QString::fromUtf8("a✓b")), QByteArray("a?b"));
}

QTEST_APPLESS_MAIN(TestMarkup)
#include "tst_markup.moc"
