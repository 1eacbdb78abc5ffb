// Display lines counted without shaping (TWrapCount) against QTextLayout's
// own line breaking: for every generated line, at every width, the count is
// the layout's, or "ask a layout" (-1) for text the table does not cover.
#include "editor/HighlightLayout.h"
#include "editor/Memo.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

namespace {

QFont Font(const QString &family, qreal pointSize)
{
    QFont font;
    font.setFamilies({family});
    font.setPointSizeF(pointSize);
    return font;
}

// Gives the reference count: the text is broken by a real QTextLayout with the same font, paint
// device and option as the counter under test, since a difference in one of them would change
// where lines end. The result is at least 1, so an empty text takes up one line, and it can never
// equal the counter's -1.
int LaidOutLines(const QString &text, const QFont &font, QPaintDevice *device, const QTextOption &option, qreal width)
{
    QTextLayout layout(text, font, device);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), because it decides how much text
        // this line takes and so where the next one starts.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

// Random page-like lines; kind picks what they are made of.
QStringList Lines(const QString &kind, int count)
{
    // The seed comes from kind alone, so the rows that differ only in font size or tab stops run
    // over the same lines.
    QRandomGenerator random(quint32(qHash(kind)));
    const auto pick = [&](QStringView from) { return from[random.bounded(int(from.size()))]; };
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString cyrillic = QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯіїєґ");
    const QString digits = QStringLiteral("0123456789");
    const QString punctuation = QString::fromUtf8(".,;:!?-()[]{}<>/\\\"'=+*&%#@^_|~`$«»§—–…№“”„‘’•€‰™");
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line;
        // The bound is exclusive: 0 to 3 words for "short", 0 to 39 otherwise. With no words the
        // line is empty or holds just the blanks put in front below, so those cases are tried too.
        const int words = random.bounded(kind == QLatin1String("short") ? 4 : 40);
        for (int w = 0; w < words; ++w) {
            // Three words in four have 1 to 9 characters, the fourth kind 1 to 30.
            int length = 1 + random.bounded(random.bounded(4) == 0 ? 30 : 9);
            // 20 to 219 characters: the longest are wider than the 80-cell lines tried, so they
            // have to be broken inside the word.
            if (kind == QLatin1String("long words") && random.bounded(3) == 0)
                length = 20 + random.bounded(200);
            // Addresses, times and references: letters, digits and "/.:,;"
            // in turn ("ft:1", "/f/2", "12:30", "п.3,4").
            if (kind == QLatin1String("addresses")) {
                // Here length counts parts, not characters. The class is drawn once for a part, so
                // its 1 to 4 characters are all Latin, all Cyrillic or all digits, followed by a
                // separator and, one time in five, one more punctuation mark.
                for (int part = 0; part < length; ++part) {
                    const int which = random.bounded(10);
                    const int run = 1 + random.bounded(4);
                    for (int c = 0; c < run; ++c)
                        line += which < 4 ? pick(latin) : which < 6 ? pick(cyrillic) : pick(digits);
                    line += pick(u"/.:,;");
                    if (random.bounded(5) == 0)
                        line += pick(punctuation);
                }
                // The last separator is thus followed by a digit, never directly by the gap.
                line += pick(digits);
            }
            // For "addresses" the condition fails at once: the word is already built, and only the
            // gap is still to be added.
            for (int c = 0; kind != QLatin1String("addresses") && c < length; ++c) {
                // A percentage compared with running totals: for "Cyrillic", 0 to 84 gives a
                // letter, 85 to 94 punctuation and 95 to 99 a digit. Kinds without a branch of
                // their own take the last one.
                const int which = random.bounded(100);
                if (kind == QLatin1String("Cyrillic"))
                    line += which < 85 ? pick(cyrillic) : which < 95 ? pick(punctuation) : pick(digits);
                else if (kind == QLatin1String("punctuation"))
                    line += which < 45 ? pick(latin) : which < 60 ? pick(digits) : pick(punctuation);
                // Numbers and separators, a letter now and then: the line
                // breaker's rules for numbers reach across spaces.
                else if (kind == QLatin1String("numbers"))
                    line += which < 6 ? pick(latin) : which < 10 ? pick(cyrillic) : which < 55 ? pick(digits)
                                                                                   : pick(u".,:;/-()+%$\"«»");
                // Only characters of one cell and no ink past it, no tabs.
                else if (kind == QLatin1String("plain"))
                    line += which < 45 ? pick(latin) : which < 80 ? pick(u"абвгдежзийклмнопрстуфхцчшщъыьэюя")
                                                     : which < 90 ? pick(digits) : pick(u".,:;!?-()/");
                else
                    line += which < 55 ? pick(latin) : which < 80 ? pick(cyrillic) : which < 90 ? pick(digits)
                                                                                        : pick(punctuation);
            }
            // What stands between words.
            const int gap = random.bounded(100);
            // For "tabs" and "spaces" a draw of 30 or more falls through to the single space at
            // the end. With "spaces", a draw below 5 gives 2 to 121 blanks, enough to overrun an
            // 80-cell line, and 5 to 29 gives 2 to 13.
            if (kind == QLatin1String("plain"))
                line += gap < 10 ? QStringLiteral("  ") : QStringLiteral(" ");
            else if (kind == QLatin1String("tabs") && gap < 30)
                line += QString(1 + random.bounded(3), u'\t');
            else if (kind == QLatin1String("spaces") && gap < 30)
                line += QString(2 + random.bounded(gap < 5 ? 120 : 12), u' ');
            else if (gap < 4)
                line += u'\t';
            else if (gap < 10)
                line += QStringLiteral("  ");
            else
                line += u' ';
        }
        // An indent of 0 to 5 blanks, all of one sort; "plain" must stay free of tabs, so it gets
        // spaces whatever is drawn.
        if (random.bounded(4) == 0)
            line = QString(random.bounded(6), random.bounded(2) || kind == QLatin1String("plain") ? u' ' : u'\t') + line;
        // Takes off one character: a single blank goes, while a longer gap keeps the rest at the
        // line's end.
        if (random.bounded(3) == 0)
            line.chop(1); // no gap at the end
        lines << line;
    }
    return lines;
}

} // namespace

// In each test the counter gets its font and text option first, then a line width, and only then a
// text to count.
class TestWrapCount : public QObject
{
    Q_OBJECT

private slots:
    void countsAsTheLayoutDoes_data();
    void countsAsTheLayoutDoes();
    void leavesOtherTextToTheLayout_data();
    void leavesOtherTextToTheLayout();
    void proportionalFontIsLeftToTheLayout();
};

void TestWrapCount::countsAsTheLayoutDoes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<qreal>("tabStop"); // 0: the memo's own
    for (const char *kind : {"page", "long words", "tabs", "spaces", "Cyrillic", "punctuation", "addresses",
                             "numbers", "plain", "short"}) {
        for (const qreal size : {10.0, 8.5, 13.0}) {
            QTest::addRow("%s, %g pt", kind, size) << QString::fromLatin1(kind) << size << 0.0;
        }
    }
    // A negative stop is a number of cells, a positive one pixels. Cells can be turned into pixels
    // only in the test, where the font is measured.
    QTest::newRow("tabs, stops of 4 cells") << QStringLiteral("tabs") << 10.0 << -4.0;
    QTest::newRow("tabs, stops of 33.3 px") << QStringLiteral("tabs") << 11.0 << 33.3;
}

void TestWrapCount::countsAsTheLayoutDoes()
{
    QFETCH(QString, kind);
    QFETCH(qreal, pointSize);
    QFETCH(qreal, tabStop);
    // The memo's own text option and paint device.
    TMemo memo;
    const QFont font = Font(QStringLiteral("DejaVu Sans Mono"), pointSize);
    QTextOption option = memo.document()->defaultTextOption();
    // The generated long words rely on this mode, which breaks inside a word when it does not fit;
    // with another default the comparison would test something else.
    QCOMPARE(option.wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Measured for the viewport, as the counter and the layout are, so that the widths built from
    // it match the cells they use.
    const qreal cell = QFontMetricsF(font, memo.viewport()).horizontalAdvance(u'x');
    if (tabStop < 0)
        option.setTabStopDistance(-tabStop * cell);
    else if (tabStop > 0)
        option.setTabStopDistance(tabStop);
    TWrapCount count;
    count.SetFont(font, memo.viewport(), option);

    const QStringList lines = Lines(kind, 150);
    // Widths of whole cells, around them, narrower than a cell, and odd.
    QList<qreal> widths{0.0, 3.0, cell, cell * 2 + 0.5, 100.0, 101.5, 173.25, 400.0, 999.0};
    // For 20 cells, a run of 20 characters is exactly as wide as the line, then 1/64 px too wide,
    // then that much narrower, so a rounding difference shows as one more or one fewer line.
    for (const int cells : {7, 20, 33, 80})
        widths << cells * cell << cells * cell - 1.0 / 64 << cells * cell + 1.0 / 64;
    int counted = 0;
    for (const qreal width : widths) {
        count.SetLineWidth(width);
        for (const QString &line : lines) {
            const int fast = count.Count(line);
            const int real = LaidOutLines(line, font, memo.viewport(), option, width);
            // A -1 fails here as well: all the generated text has to be covered by the table. The
            // first mismatch ends the row.
            if (fast != real)
                QFAIL(qPrintable(QStringLiteral("width %1: %2 lines counted, %3 laid out, for \"%4\"")
                                     .arg(width)
                                     .arg(fast)
                                     .arg(real)
                                     .arg(QString(line).replace(u'\t', QStringLiteral("\\t")))));
            ++counted;
        }
    }
    // Guards against passing with nothing compared; 21 widths by 150 lines make 3150 comparisons.
    QVERIFY(counted > 0);
}

void TestWrapCount::leavesOtherTextToTheLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("combining mark") << QString::fromUtf8("cafe\u0301 au lait");
    QTest::newRow("surrogate pair") << QString::fromUtf8("smile \U0001F600 please");
    QTest::newRow("zero-width space") << QString::fromUtf8("long\u200Bword");
    // The escape takes exactly four hex digits, so the zeros after it are text: "10", the no-break
    // space, "000".
    QTest::newRow("no-break space") << QString::fromUtf8("10\u00A0000 roubles");
    QTest::newRow("soft hyphen") << QString::fromUtf8("hyphen\u00ADation");
    QTest::newRow("another script") << QString::fromUtf8("text 日本語");
    QTest::newRow("line separator") << QString::fromUtf8("one\u2028two");
    QTest::newRow("control character") << QString::fromUtf8("bell\u0007here");
}

void TestWrapCount::leavesOtherTextToTheLayout()
{
    QFETCH(QString, text);
    TMemo memo;
    TWrapCount count;
    count.SetFont(Font(QStringLiteral("DejaVu Sans Mono"), 10), memo.viewport(), memo.document()->defaultTextOption());
    count.SetLineWidth(50);
    // The same counter then counts the plain text below, so the refusal belongs to this text and
    // neither to the font nor to later calls. Those 40 characters cannot fit into 50 px, hence
    // more than one line.
    QCOMPARE(count.Count(text), -1);
    // The same text without the odd character is counted.
    QCOMPARE_GT(count.Count(QStringLiteral("cafe au lait, a long line of plain words")), 1);
}

void TestWrapCount::proportionalFontIsLeftToTheLayout()
{
    TMemo memo;
    TWrapCount count;
    count.SetFont(Font(QStringLiteral("DejaVu Sans"), 10), memo.viewport(), memo.document()->defaultTextOption());
    count.SetLineWidth(50);
    // The text is plain Latin letters and spaces, which the monospaced font has counted, so the -1
    // comes from the font.
    QCOMPARE(count.Count(QStringLiteral("plain words that a proportional font would kern")), -1);
}

QTEST_MAIN(TestWrapCount)
#include "tst_wrapcount.moc"
