// The highlighting memo: colours on screen for every word class, after
// scrolling and with a selection; that only edited or newly shown blocks are
// coloured; the caret report; exact display-line counts.
#include "editor/BlockPainter.h"
#include "editor/HighlightLayout.h"
#include "editor/HighlightRules.h"
#include "editor/MarkupChecker.h"
#include "editor/Memo.h"
#include "editor/MemoMarks.h"
#include "editor/PageText.h"

#include "markup/MarkupLexer.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>

namespace {

// The colours and marks a block is drawn with, marks last.
QList<QTextLayout::FormatRange> Drawn(const TMemo &memo, const QTextBlock &block)
{
    const TBlockColours *colours = memo.HighlightLayout()->Colours(block);
    return colours ? colours->colours + colours->marks : QList<QTextLayout::FormatRange>{};
}

QFont TestFont(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setPointSize(pointSize);
    return font;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How many pixels of area are within tolerance of colour.
int CountPixels(const QImage &image, const QRect &area, QRgb colour, int tolerance = 24)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += Near(image.pixel(x, y), colour, tolerance);
    }
    return count;
}

// The memo with the control's geometry helpers opened for the checks.
class ProbedMemo : public TMemo
{
public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
};

struct Fixture
{
    ProbedMemo memo;
    QLabel line;
    QLabel column;

    explicit Fixture(const QString &text, int pointSize = 20, QSize size = QSize(640, 360))
    {
        memo.setFont(TestFont(pointSize));
        memo.setCursorWidth(0); // no caret in the pixels
        memo.resize(size);
        // The status bar's two panels, as the main window shows the report.
        QObject::connect(&memo, &TMemo::CaretMoved, &line, [this](int lineNumber, int columnNumber) {
            line.setText(QString::number(lineNumber));
            column.setText(QString::number(columnNumber));
        });
        memo.CaretPositionReport();
        memo.setPlainText(text);
        memo.show();
        memo.activateWindow();
    }

    bool Shown() { return QTest::qWaitForWindowExposed(&memo); }

    // The on-screen rectangle of characters [from, from + length) of a block,
    // inside the viewport, for the line that holds from.
    QRect TextRect(int blockNumber, int from, int length)
    {
        const QTextBlock block = memo.document()->findBlockByNumber(blockNumber);
        const QPointF origin = memo.blockBoundingGeometry(block).translated(memo.contentOffset()).topLeft();
        const QTextLine line = block.layout()->lineForTextPosition(from);
        return QRectF(origin + QPointF(line.cursorToX(from), line.y()),
                      origin + QPointF(line.cursorToX(from + length), line.y() + line.height()))
            .toAlignedRect();
    }

    QImage Grab() { return memo.viewport()->grab().toImage(); }
};

// Index of needle in the first block, as the rows name words by text.
int Find(const QString &text, const QString &needle)
{
    const int at = int(text.indexOf(needle));
    Q_ASSERT(at >= 0);
    return at;
}

} // namespace

class TestMemo : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void lexerSplitsByTheCharacterRule();
    void formatRanges_data();
    void formatRanges();
    void formatRangesOfAPart();

    void wordColours_data();
    void wordColours();
    void underlineAtAnyFontSize_data();
    void underlineAtAnyFontSize();
    void coloursAfterHorizontalScroll();
    void coloursWithSelection();
    void drawnAsTheLayoutDrawsFormats_data();
    void drawnAsTheLayoutDrawsFormats();
    void longLineColouredToItsEnd();
    void longBlockColouredWhereShown();
    void longBlockAfterHorizontalScroll();
    void lineOpenedInPieces();

    void keystrokeColoursOnlyItsBlock();
    void typingAtLongBlockEndLaysItOutOncePerKey();
    void keysArrivingTogether_data();
    void keysArrivingTogether();
    void waitingTextGoesInFirst_data();
    void waitingTextGoesInFirst();
    void remarkAtLongBlockCaretKeepsLines();
    void checkedKeysElsewhereLeaveLongBlockAlone();
    void loadColoursOnlyWhatIsShown();
    void scrollingColoursNewBlocksOnce();
    void editBlockWithLayoutQueries();
    void undoRecolours();

    void caretEmptyMemo();
    void caretAfterTyping();
    void caretThirdLineStart();
    void caretAfterClick();
    void caretWithSelection();
    void caretOnWrappedLines();
    void caretFollowsRewrap();
    void caretBelowUnseenParagraphs();
    void displayLineCountsMatchLayout_data();
    void displayLineCountsMatchLayout();

    void caretReportedOnlyWhenItMoves();
    void caretSteadyOnHugeBlock();
    void insertAtCaretIsOneUndoStep();
    void selectedTextUsesNewlines();
    void lineBreakKeys_data();
    void lineBreakKeys();
    void separatorsArriveAsLineBreaks_data();
    void separatorsArriveAsLineBreaks();
    void pasteReadOnly();
    void wordWrapScrollBars();

    void marksDrawnUnderTheirText_data();
    void marksDrawnUnderTheirText();
    void remarkedBlocksRedrawn();
    void remarkWithoutChangeKeepsLines();
    void remarkRepaintsOnlyItsLines();
    void markToolTipUnderTheMouse();
};

void TestMemo::init()
{
    QVERIFY(QFontInfo(TestFont(20)).fixedPitch());
}

using Ranges = QList<QTextLayout::FormatRange>;
Q_DECLARE_METATYPE(Ranges)

namespace {

// A compact picture of a line's ranges: "R0-1 B1-4 ..." (class, start, end).
QString Describe(const QList<QTextLayout::FormatRange> &ranges)
{
    QStringList parts;
    for (const QTextLayout::FormatRange &range : ranges) {
        const QRgb colour = range.format.foreground().color().rgba();
        const QChar kind = colour == MarkupColors::Delimiter ? u'R'
                           : colour == MarkupColors::Keyword ? u'B'
                           : colour == MarkupColors::Number  ? u'G'
                                                             : u'?';
        parts << QStringLiteral("%1%2-%3").arg(kind).arg(range.start).arg(range.start + range.length);
        if (kind == u'B' && (range.format.underlineStyle() != QTextCharFormat::DotLine ||
                             range.format.underlineColor().rgba() != MarkupColors::KeywordUnderline))
            parts << QStringLiteral("(no underline)");
        if (kind != u'B' && range.format.underlineStyle() != QTextCharFormat::NoUnderline)
            parts << QStringLiteral("(underlined)");
    }
    return parts.join(u' ');
}

} // namespace

// The lexer looks at several characters at a time where it can; on random
// text it must split exactly as the one-character rule says.
void TestMemo::lexerSplitsByTheCharacterRule()
{
    const QString alphabet = QString::fromUtf8("aZz09/:@[`{ ^,.-\t#_~ёЁєЄїЎ·АяЖЏѐёђ字") + QChar(0x040F) +
                             QChar(0x0450) + QChar(0x00FF) + QChar(0xD83D) + QChar(0xDE00);
    QRandomGenerator random(12345);
    for (int round = 0; round < 3000; ++round) {
        QString line;
        const int length = int(random.bounded(60));
        // Now and then a line of long runs: each character repeats the one
        // before it two times in three.
        const bool runny = random.bounded(4) == 0;
        for (int i = 0; i < length; ++i)
            line += runny && i > 0 && random.bounded(3) ? line.back() : alphabet[random.bounded(alphabet.size())];
        QStringView rest(line);
        qsizetype at = 0;
        while (!rest.isEmpty()) {
            const LeadingRuns runs = SplitLeadingRuns(rest);
            qsizetype wordStart = at;
            while (wordStart < line.size() && IsMarkupDelimiter(line[wordStart]))
                ++wordStart;
            qsizetype wordEnd = wordStart;
            while (wordEnd < line.size() && !IsMarkupDelimiter(line[wordEnd]))
                ++wordEnd;
            QCOMPARE(runs.delimiters.data() - line.constData(), at);
            QCOMPARE(runs.delimiters.size(), wordStart - at);
            QCOMPARE(runs.word.size(), wordEnd - wordStart);
            at = wordEnd;
        }
        QCOMPARE(at, line.size());
    }
}

void TestMemo::formatRanges_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("line break") << "^br^"
                                << "R0-1 B1-3 R3-4";
    QTest::newRow("link") << "^url^ftp://a.b^Home^"
                          << "R0-1 B1-4 R4-5 R8-11 R12-13 R14-15 R19-20";
    QTest::newRow("upper-case keyword") << "URL"
                                        << "B0-3";
    QTest::newRow("hr is plain") << "^hr^"
                                 << "R0-1 R3-4";
    QTest::newRow("image with ID") << "^jpg123^Cat^"
                                   << "R0-1 R7-8 R11-12";
    QTest::newRow("user link") << "^u:anna^"
                               << "R0-1 B1-2 R2-3 R7-8";
    QTest::newRow("numbers joined over blanks") << "12 34"
                                                << "G0-5";
    QTest::newRow("date") << "20-09"
                          << "G0-2 R2-3 G3-5";
    QTest::newRow("keywords kept apart") << "url url"
                                         << "B0-3 B4-7";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("blanks trimmed off a run") << "a  ^  b"
                                              << "R3-4";
    QTest::newRow("tab inside a word") << "a\tb 1\t2"
                                       << "";
    QTest::newRow("Cyrillic delimiter") << QString::fromUtf8("Ёлка ёлка") << "R0-1";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMemo::formatRanges()
{
    QFETCH(QString, line);
    QFETCH(QString, ranges);
    QCOMPARE(Describe(MarkupFormats(line)), ranges);
}

namespace {

// The colour of every character (0 for none), blanks left out: they show none.
QList<QRgb> CharacterColours(const QString &line, const QList<QTextLayout::FormatRange> &ranges, qsizetype from,
                             qsizetype to)
{
    QList<QRgb> colours(line.size(), 0);
    for (const QTextLayout::FormatRange &range : ranges) {
        for (int i = range.start; i < range.start + range.length; ++i)
            colours[i] = range.format.foreground().color().rgba();
    }
    QList<QRgb> part;
    for (qsizetype i = from; i < to; ++i) {
        if (line[i] != u' ')
            part << colours[i];
    }
    return part;
}

} // namespace

void TestMemo::formatRangesOfAPart()
{
    const QString line =
        QStringLiteral("^url^http://a.example^Home^ 12 34 ^jpg5:64^Cat^ hr url2 URL 2009-10 ").repeated(5);
    const QList<QTextLayout::FormatRange> whole = MarkupFormats(line);
    for (qsizetype from = 0; from < line.size(); from += 7) {
        for (qsizetype to : {from, from + 1, from + 13, from + 50, line.size()}) {
            to = std::min(to, line.size());
            const QList<QTextLayout::FormatRange> part = MarkupFormats(line, from, to);
            QCOMPARE(CharacterColours(line, part, from, to), CharacterColours(line, whole, from, to));
        }
    }
    QVERIFY(MarkupFormats(line, line.size(), line.size()).isEmpty());
}

void TestMemo::wordColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<bool>("underlined");
    const QRgb red = MarkupColors::Delimiter, blue = MarkupColors::Keyword, green = MarkupColors::Number,
               black = MarkupColors::PlainWord;
    QTest::newRow("delimiter run") << "a^:^b"
                                   << "^:^" << uint(red) << false;
    QTest::newRow("keyword") << "^url^"
                             << "url" << uint(blue) << true;
    QTest::newRow("keyword in upper case") << "^URL^"
                                           << "URL" << uint(blue) << true;
    QTest::newRow("keyword in mixed case") << "x Scroll y"
                                           << "Scroll" << uint(blue) << true;
    QTest::newRow("digits") << "^r 2009 x"
                            << "2009" << uint(green) << false;
    QTest::newRow("plain text") << "hello"
                                << "hello" << uint(black) << false;
    QTest::newRow("hr is plain") << "^hr^"
                                 << "hr" << uint(black) << false;
    QTest::newRow("format with ID is plain") << "^jpg123^"
                                             << "jpg123" << uint(black) << false;
    QTest::newRow("Cyrillic") << QString::fromUtf8("привет мир") << QString::fromUtf8("привет") << uint(black) << false;
    QTest::newRow("Cyrillic delimiter") << QString::fromUtf8("Ёлка") << QString::fromUtf8("Ё") << uint(red) << false;
    QTest::newRow("tab inside a word") << "x\ty 5"
                                       << "x\ty" << uint(black) << false;
    QTest::newRow("tab between digits") << "1\t2"
                                        << "1\t2" << uint(black) << false;
}

void TestMemo::wordColours()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(uint, colour);
    QFETCH(bool, underlined);

    Fixture f(text);
    QVERIFY(f.Shown());
    const QRect area = f.TextRect(0, Find(text, word), int(word.size()));
    const QImage image = f.Grab();

    QVERIFY2(CountPixels(image, area, colour, 8) > 0, "the word's own colour");
    const QRgb others[] = {MarkupColors::Delimiter, MarkupColors::Keyword, MarkupColors::Number,
                           MarkupColors::PlainWord};
    for (QRgb other : others) {
        if (other != colour)
            QCOMPARE(CountPixels(image, area, other, 40), 0);
    }
    const int orange = CountPixels(image, area, MarkupColors::KeywordUnderline, 40);
    QCOMPARE(orange > 0, underlined);
}

void TestMemo::underlineAtAnyFontSize_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("small") << 8;
    QTest::newRow("medium") << 14;
    QTest::newRow("large") << 36;
}

void TestMemo::underlineAtAnyFontSize()
{
    QFETCH(int, pointSize);
    const QString text = QStringLiteral("ab url cd");
    Fixture f(text, pointSize);
    QVERIFY(f.Shown());
    const QRect word = f.TextRect(0, 3, 3);
    const QImage image = f.Grab();
    const QTextLine line = f.memo.document()->firstBlock().layout()->lineAt(0);
    const int baseline = word.top() + qRound(line.ascent());

    // Orange under the word: below the baseline, inside the line, within the
    // word's columns, and nowhere else on the line.
    const QRect under(word.left(), baseline, word.width(), word.bottom() - baseline + 1);
    QVERIFY(CountPixels(image, under, MarkupColors::KeywordUnderline, 40) > 0);
    const QRect above(word.left(), word.top(), word.width(), baseline - word.top() - 1);
    QCOMPARE(CountPixels(image, above, MarkupColors::KeywordUnderline, 40), 0);
    const QRect rest(word.right() + 2, word.top(), image.width(), word.height());
    QCOMPARE(CountPixels(image, rest, MarkupColors::KeywordUnderline, 40), 0);
    const QRect before(0, word.top(), word.left() - 1, word.height());
    QCOMPARE(CountPixels(image, before, MarkupColors::KeywordUnderline, 40), 0);
}

void TestMemo::coloursAfterHorizontalScroll()
{
    const QString text = QString(60, u'x') + QStringLiteral(" ^url^ 123 ") + QString(60, u'y');
    Fixture f(text);
    f.memo.SetWordWrap(false);
    QVERIFY(f.Shown());
    QScrollBar *bar = f.memo.horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    QVERIFY(f.memo.contentOffset().x() < 0);

    const QRect keyword = f.TextRect(0, Find(text, QStringLiteral("url")), 3);
    const QRect number = f.TextRect(0, Find(text, QStringLiteral("123")), 3);
    QVERIFY(f.memo.viewport()->rect().contains(keyword));
    const QImage image = f.Grab();
    QVERIFY(CountPixels(image, keyword, MarkupColors::Keyword, 8) > 0);
    QVERIFY(CountPixels(image, keyword, MarkupColors::KeywordUnderline, 40) > 0);
    QVERIFY(CountPixels(image, number, MarkupColors::Number, 8) > 0);
    QCOMPARE(CountPixels(image, number, MarkupColors::Keyword, 40), 0);
}

void TestMemo::drawnAsTheLayoutDrawsFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("markFrom");
    QTest::addColumn<int>("markLength");
    QTest::addColumn<int>("selectedFrom");
    QTest::addColumn<int>("selectedLength");
    QTest::addColumn<bool>("cached");
    const QString wrapped = QStringLiteral("^br^ some words ^url^http://a.b/c^link text^ 12 34 and more ^i^ words "
                                           "that wrap 2026 ^jpg7^Name^ end");
    QTest::newRow("colours") << QStringLiteral("^br^ text ^url^http://a.b^link^ 12 end") << 0 << 0 << 0 << 0
                             << true;
    QTest::newRow("wrapped") << wrapped << 0 << 0 << 0 << 0 << true;
    QTest::newRow("mark over a keyword and a word") << wrapped << 18 << 10 << 0 << 0 << true;
    QTest::newRow("selection over colours and a wrap") << wrapped << 0 << 0 << 10 << 40 << true;
    QTest::newRow("selection and a mark") << wrapped << 30 << 8 << 25 << 10 << true;
    QTest::newRow("tabs and Cyrillic") << QStringLiteral("Привет\t^br^\tмир 2026 ^url^") << 0 << 0 << 0 << 0 << true;
    QTest::newRow("glyphs not kept") << wrapped << 18 << 10 << 10 << 40 << false;
    QTest::newRow("right to left, a combining mark, a fallback glyph")
        << QStringLiteral("\u05E9\u05DC\u05D5\u05DD ^br^ e\u0301 12 \U0001F600 ^url^ end") << 4 << 4 << 0 << 0 << true;
}

// The colours drawn over the plain layout look as Qt draws the same ranges
// as the layout's own formats: the glyphs in place and in their colours, the
// underlines where Qt puts them, the selection over them.
void TestMemo::drawnAsTheLayoutDrawsFormats()
{
    QFETCH(QString, text);
    QFETCH(int, markFrom);
    QFETCH(int, markLength);
    QFETCH(int, selectedFrom);
    QFETCH(int, selectedLength);
    QFETCH(bool, cached);
    const QFont font = TestFont(12);
    TBlockColours colours;
    colours.colours = MarkupFormats(text);
    if (markLength > 0)
        colours.marks = {{markFrom, markLength, WavyUnderline(Qt::red)}};
    QList<QTextLayout::FormatRange> selections;
    if (selectedLength > 0) {
        QTextLayout::FormatRange selected{selectedFrom, selectedLength, {}};
        selected.format.setBackground(QColor(0x30, 0x60, 0xC0));
        selected.format.setForeground(Qt::white);
        selections.append(selected);
    }
    const QPointF position(3, 4);
    enum class Way { Formats, WithText, WithoutText };
    auto draw = [&](Way way) {
        QTextLayout layout(text, font);
        const bool withFormats = way == Way::Formats;
        if (withFormats)
            layout.setFormats(colours.colours + colours.marks);
        layout.setCacheEnabled(cached);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(230);
            line.setPosition({2, y});
            y += line.height();
        }
        layout.endLayout();
        QImage image(260, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setBrushOrigin(position);
        if (withFormats)
            layout.draw(&painter, position, selections);
        else
            DrawColouredBlock(painter, layout, way == Way::WithText ? QStringView(text) : QStringView(), position,
                              &colours, selections, {}, QFontMetricsF(font, &image));
        return image;
    };
    const QImage expected = draw(Way::Formats);
    // With the text at hand a line's pieces are cut by their characters,
    // without it by their places.
    for (const Way way : {Way::WithText, Way::WithoutText}) {
        const QImage drawn = draw(way);
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x)
                differing += !Near(expected.pixel(x, y), drawn.pixel(x, y), 24);
        }
        // A wave may end a pixel or two apart.
        QVERIFY2(differing <= 6, qPrintable(QString::number(differing)));
        QVERIFY(CountPixels(drawn, drawn.rect(), MarkupColors::Delimiter, 8) > 0);
    }
}

void TestMemo::coloursWithSelection()
{
    const QString text = QStringLiteral("plain ^url^ 42 tail");
    Fixture f(text);
    QVERIFY(f.Shown());
    QTextCursor cursor = f.memo.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(cursor);
    QCoreApplication::processEvents();

    const QImage image = f.Grab();
    const QRgb highlight = f.memo.palette().color(QPalette::Active, QPalette::Highlight).rgba();
    QVERIFY2(CountPixels(image, f.TextRect(0, 0, 5), highlight, 8) > 0, "selection highlight");
    QVERIFY(CountPixels(image, f.TextRect(0, 7, 3), MarkupColors::Keyword, 8) > 0);
    QVERIFY(CountPixels(image, f.TextRect(0, 12, 2), MarkupColors::Number, 8) > 0);
    QCOMPARE(CountPixels(image, f.TextRect(0, 7, 3), highlight, 8), 0);

    // Select the keyword: Qt's selected-text colours, and back to blue after.
    cursor.setPosition(7);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(cursor);
    QCoreApplication::processEvents();
    QVERIFY(CountPixels(f.Grab(), f.TextRect(0, 7, 3), highlight, 8) > 0);
    cursor.clearSelection();
    f.memo.setTextCursor(cursor);
    QCoreApplication::processEvents();
    QVERIFY(CountPixels(f.Grab(), f.TextRect(0, 7, 3), MarkupColors::Keyword, 8) > 0);
}

void TestMemo::longLineColouredToItsEnd()
{
    const QString text = QString(6000, u'a') + QStringLiteral(" ^url^ 77");
    Fixture f(text, 10, QSize(400, 300));
    f.memo.SetWordWrap(false);
    QVERIFY(f.Shown());
    f.memo.moveCursor(QTextCursor::End);
    f.memo.ensureCursorVisible();
    QCoreApplication::processEvents();
    const QImage image = f.Grab();
    QVERIFY(CountPixels(image, f.TextRect(0, int(text.size()) - 2, 2), MarkupColors::Number, 8) > 0);
    QVERIFY(CountPixels(image, f.TextRect(0, int(text.size()) - 6, 3), MarkupColors::Keyword, 8) > 0);
}

namespace {

// A paragraph far longer than THighlightLayout::LongBlock, with keywords
// and numbers all along it.
QString LongParagraph()
{
    return QStringLiteral("text ^url^ 12 more words ").repeated(THighlightLayout::LongBlock / 4);
}

// Runs the event loop until the program is about to wait for input.
bool UntilWaitingForInput()
{
    QSignalSpy waiting(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock);
    return waiting.wait(5000);
}

// Runs the event loop until text typed on a huge block has gone in by
// itself (once the keys pause), and the program waits for input again.
bool UntilTypedTextIn(const TMemo &memo)
{
    return QTest::qWaitFor([&memo] { return !memo.TypedTextWaits(); }, 5000) && UntilWaitingForInput();
}

// Posts a press and a release for each character of text to the window of
// widget, which has the focus: keys that arrive together while the program
// is busy, delivered the way the window system's keys are.
bool PostKeys(QWidget *widget, const QString &text)
{
    if (!QTest::qWaitFor([widget] { return widget->hasFocus(); }))
        return false;
    for (const QChar c : text) {
        const int key = c.toUpper().unicode(); // Qt's key codes of ASCII
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(widget->windowHandle(), new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
    }
    return true;
}

bool ShowsColours(const QImage &image)
{
    const QRect all = image.rect();
    // Small glyphs have few pixels of their pure colour: near it is enough.
    return CountPixels(image, all, MarkupColors::Keyword, 48) > 0 &&
           CountPixels(image, all, MarkupColors::Number, 48) > 0 &&
           CountPixels(image, all, MarkupColors::Delimiter, 48) > 0;
}

} // namespace

void TestMemo::longBlockColouredWhereShown()
{
    Fixture f(LongParagraph() + QStringLiteral("\nafter"), 10, QSize(500, 300));
    QVERIFY(f.Shown());
    QVERIFY(ShowsColours(f.Grab()));
    const QTextBlock block = f.memo.document()->firstBlock();
    // Only a part of the block carries colours.
    QVERIFY(Drawn(f.memo, block).size() < MarkupFormats(block.text()).size() / 2);

    const int middle = block.length() / 2;
    QTextCursor cursor(block);
    cursor.setPosition(middle);
    f.memo.setTextCursor(cursor);
    f.memo.ensureCursorVisible();
    QCoreApplication::processEvents();
    QVERIFY(ShowsColours(f.Grab()));

    // Keys typed there together colour the block once, and the colours
    // follow the text.
    const qint64 before = f.memo.HighlightLayout()->ColouredBlockCount();
    QTest::keyClicks(&f.memo, QStringLiteral(" 99 "));
    QVERIFY(UntilTypedTextIn(f.memo));
    QCoreApplication::processEvents();
    QCOMPARE(f.memo.HighlightLayout()->ColouredBlockCount() - before, 1);
    const QRect typed = f.TextRect(0, middle + 1, 2);
    QVERIFY(CountPixels(f.Grab(), typed, MarkupColors::Number, 48) > 0);

    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(&f.memo, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        QVERIFY2(ShowsColours(f.Grab()), qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }
    QTest::keyClick(&f.memo, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(ShowsColours(f.Grab()));
    QTest::keyClick(&f.memo, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(ShowsColours(f.Grab()));
}

void TestMemo::longBlockAfterHorizontalScroll()
{
    Fixture f(LongParagraph(), 10, QSize(500, 200));
    f.memo.SetWordWrap(false);
    QVERIFY(f.Shown());
    QScrollBar *bar = f.memo.horizontalScrollBar();
    for (int value : {bar->maximum() / 3, bar->maximum()}) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        QVERIFY(ShowsColours(f.Grab()));
    }
}

// A page of one long line, put into the memo a piece at a time the way the
// open command does it, with a repaint after every piece: the colours stay
// near the screen all along (a window stretched over every piece made the
// layout of a 4 MiB line never finish), the line is not laid out again for
// every piece, and once the pieces stop it shows its colours and the caret's
// true line.
void TestMemo::lineOpenedInPieces()
{
    Fixture f(QString(), 10, QSize(500, 300));
    QVERIFY(f.Shown());
    QTextDocument *document = f.memo.document();
    const THighlightLayout *layout = f.memo.HighlightLayout();
    const QString piece = QStringLiteral("text ^url^ 12 more words ").repeated(8 * THighlightLayout::LongBlock / 25);
    constexpr int Pieces = 4;
    constexpr int NearScreen = 16 * THighlightLayout::LongBlock / 4;
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    for (int i = 0; i < Pieces; ++i) {
        cursor.insertText(piece);
        const QTextBlock line = document->firstBlock();
        if (i >= 2) {
            QVERIFY2(layout->IsSettling(line), qPrintable(QStringLiteral("piece %1").arg(i + 1)));
            QCOMPARE(line.layout()->lineCount(), 0);
        }
        QCoreApplication::processEvents();
        const QList<QTextLayout::FormatRange> formats = Drawn(f.memo, line);
        QVERIFY(!formats.isEmpty());
        QVERIFY2(formats.last().start + formats.last().length - formats.first().start <= NearScreen,
                 qPrintable(QStringLiteral("piece %1: colours from %2 to %3")
                                .arg(i + 1)
                                .arg(formats.first().start)
                                .arg(formats.last().start + formats.last().length)));
    }
    document->setUndoRedoEnabled(true);
    const QTextBlock line = document->firstBlock();
    QCOMPARE(line.length() - 1, Pieces * piece.size());
    QTRY_VERIFY(line.layout()->lineCount() > 1);
    QVERIFY(ShowsColours(f.Grab()));
    // The memo's caret went along with the text to its end.
    QCOMPARE(f.memo.textCursor().position(), line.length() - 1);
    QTRY_COMPARE(f.line.text(), QString::number(line.layout()->lineCount()));
}

namespace {

QString ManyLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1 ^url^ http://x.example ^ words, words\n").arg(i);
    return text;
}

// Blocks between the first visible one and the viewport's bottom.
int VisibleBlocks(ProbedMemo &memo)
{
    int count = 0;
    qreal top = memo.contentOffset().y();
    for (QTextBlock b = memo.firstVisibleBlock(); b.isValid() && top < memo.viewport()->height(); b = b.next()) {
        top += memo.HighlightLayout()->blockBoundingRect(b).height();
        ++count;
    }
    return count;
}

} // namespace

void TestMemo::keystrokeColoursOnlyItsBlock()
{
    Fixture f(ManyLines(400), 10);
    QVERIFY(f.Shown());
    QTextCursor cursor(f.memo.document()->findBlockByNumber(5));
    cursor.movePosition(QTextCursor::EndOfWord);
    f.memo.setTextCursor(cursor);
    QCoreApplication::processEvents();

    const THighlightLayout *layout = f.memo.HighlightLayout();
    qint64 before = layout->ColouredBlockCount();
    QTest::keyClick(&f.memo, Qt::Key_7);
    QCoreApplication::processEvents();
    QCOMPARE(layout->ColouredBlockCount() - before, 1);
    QVERIFY(layout->IsColoured(f.memo.document()->findBlockByNumber(5)));
    QVERIFY(f.memo.document()->findBlockByNumber(5).text().startsWith(QStringLiteral("line7 ")));

    before = layout->ColouredBlockCount();
    QTest::keyClick(&f.memo, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(layout->ColouredBlockCount() - before, 2);

    before = layout->ColouredBlockCount();
    QTest::keyClick(&f.memo, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(layout->ColouredBlockCount() - before, 1);
    const QTextBlock joined = f.memo.document()->findBlockByNumber(5);
    QVERIFY(layout->IsColoured(joined));
    QCOMPARE(Describe(Drawn(f.memo, joined)), Describe(MarkupFormats(joined.text())));

    // A repaint with nothing changed colours nothing.
    before = layout->ColouredBlockCount();
    f.memo.viewport()->repaint();
    QCOMPARE(layout->ColouredBlockCount() - before, 0);
}

namespace {

// Ordinary lines, then a paragraph many screens long with the caret at its
// end, shown: what a user has after Ctrl+End on a page ending in a long
// line. The window shows more of it than the part kept coloured around a
// caret while typing.
struct LongBlockAtEnd : Fixture
{
    LongBlockAtEnd() : Fixture(ManyLines(200) + LongParagraph(), 10, QSize(1000, 300))
    {
        if (!Shown())
            return;
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    QTextBlock Long() const { return memo.document()->lastBlock(); }
};

} // namespace

// Each key on a long block costs a layout of the whole block, so typing at
// its end must colour (and so lay out) the block once per key. Marks that
// arrived for the block coloured it around the caret alone, the first key
// then coloured a little around the caret, short of the screen above it,
// and the repaint coloured and laid the block out a second time.
void TestMemo::typingAtLongBlockEndLaysItOutOncePerKey()
{
    LongBlockAtEnd f;
    QVERIFY(f.Shown());
    const THighlightLayout *layout = f.memo.HighlightLayout();
    // Marks arriving for the block (a check's result, the spelling).
    f.memo.RemarkBlocks(f.Long().blockNumber(), f.Long().blockNumber());
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        const qint64 before = layout->ColouredBlockCount();
        QTest::keyClick(&f.memo, Qt::Key_7);
        QVERIFY(UntilTypedTextIn(f.memo));
        QCoreApplication::processEvents();
        QCOMPARE(layout->ColouredBlockCount() - before, 1);
    }
    QVERIFY(f.Long().text().endsWith(QStringLiteral("777")));
    QVERIFY(layout->IsColoured(f.Long()));
}

// Keys that arrive together on a huge line (several arrive during each of
// its layouts) go in as one edit when the program waits for input again:
// fewer layouts than keys, and the text, the caret, its report and what one
// undo takes back are those of Qt typing the keys one by one. Over a
// selection the first key goes in at once (Qt makes it an undo step of its
// own); on an ordinary line every key goes in at once.
void TestMemo::keysArrivingTogether_data()
{
    QTest::addColumn<int>("block"); // -1: the huge line
    QTest::addColumn<int>("anchor"); // in the block; -1: its end
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("atOnce");  // keys in the page before the program waits for input
    QTest::addColumn<int>("layouts"); // blocks coloured, so laid out
    QTest::newRow("at the end of the huge line") << -1 << -1 << -1 << 0 << 1;
    QTest::newRow("in the middle of the huge line") << -1 << 50001 << 50001 << 0 << 1;
    QTest::newRow("over a selection on the huge line") << -1 << 50001 << 50011 << 1 << 2;
    QTest::newRow("on an ordinary line") << 5 << 3 << 3 << 5 << 5;
}

void TestMemo::keysArrivingTogether()
{
    QFETCH(int, block);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, atOnce);
    QFETCH(int, layouts);
    const QString keys = QStringLiteral("ab ^1");
    LongBlockAtEnd f;
    QVERIFY(f.Shown());
    QPlainTextEdit typed;
    typed.setPlainText(f.memo.toPlainText());
    const int number = block < 0 ? f.Long().blockNumber() : block;
    for (QPlainTextEdit *edit : {static_cast<QPlainTextEdit *>(&f.memo), &typed}) {
        const QTextBlock target = edit->document()->findBlockByNumber(number);
        const int end = target.length() - 1;
        QTextCursor cursor(target);
        cursor.setPosition(target.position() + (anchor < 0 ? end : anchor));
        cursor.setPosition(target.position() + (position < 0 ? end : position), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    QCoreApplication::processEvents();
    const qint64 before = f.memo.HighlightLayout()->ColouredBlockCount();

    // Keys to another widget would put the waiting text in: the one-by-one
    // typing is done while none waits.
    QTest::keyClicks(&typed, keys.left(atOnce));
    QVERIFY(PostKeys(&f.memo, keys));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.memo.toPlainText(), typed.toPlainText());
    QVERIFY(UntilWaitingForInput());
    QCoreApplication::processEvents();
    QTest::keyClicks(&typed, keys.mid(atOnce));
    QCOMPARE(f.memo.toPlainText(), typed.toPlainText());
    QCOMPARE(f.memo.textCursor().position(), typed.textCursor().position());
    QCOMPARE(f.memo.HighlightLayout()->ColouredBlockCount() - before, layouts);
    QCOMPARE(f.column.text(), QString::number(f.memo.CaretColumn()));
    QVERIFY(f.memo.viewport()->rect().contains(f.memo.cursorRect().center()));

    QTest::keyClick(&f.memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&typed, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.memo.toPlainText(), typed.toPlainText());
    QCOMPARE(f.memo.textCursor().position(), typed.textCursor().position());
}

// Whatever comes after keys still waiting on a huge line finds them in the
// page: other keys, undo, a shortcut of the window (which never reaches
// the memo as a key), a click.
void TestMemo::waitingTextGoesInFirst_data()
{
    QTest::addColumn<Qt::Key>("key"); // Key_unknown: a click
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Backspace") << Qt::Key_Backspace << Qt::KeyboardModifiers();
    QTest::newRow("Left") << Qt::Key_Left << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("undo") << Qt::Key_Z << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("a shortcut of the window") << Qt::Key_S << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("a click in the text") << Qt::Key_unknown << Qt::KeyboardModifiers();
}

void TestMemo::waitingTextGoesInFirst()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const QString keys = QStringLiteral("ab1");
    LongBlockAtEnd f;
    QVERIFY(f.Shown());
    QString saved; // the page as the window's command found it
    QAction save;
    save.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S));
    f.memo.addAction(&save);
    QObject::connect(&save, &QAction::triggered, &f.memo, [&] { saved = f.memo.toPlainText(); });
    QPlainTextEdit typed;
    typed.setPlainText(f.memo.toPlainText());
    typed.moveCursor(QTextCursor::End);
    QTest::keyClicks(&typed, keys);
    if (key != Qt::Key_unknown)
        QTest::keyClick(&typed, key, modifiers);

    QVERIFY(PostKeys(&f.memo, keys));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!f.Long().text().endsWith(keys));
    if (key == Qt::Key_unknown) {
        QTest::mouseClick(f.memo.viewport(), Qt::LeftButton, {}, f.memo.viewport()->rect().center());
    } else {
        // Through the window, as keys come: the shortcuts are tried first.
        QTest::keyClick(f.memo.windowHandle(), key, modifiers);
    }
    QCOMPARE(f.memo.toPlainText(), typed.toPlainText());
    if (key != Qt::Key_unknown)
        QCOMPARE(f.memo.textCursor().position(), typed.textCursor().position());
    if (key == Qt::Key_S)
        QCOMPARE(saved, typed.toPlainText());
}

// A mark redrawn on a long block with the caret in it (spelling judging the
// word just typed, a check's result) whose colours and marks come out as
// they were keeps the block's lines: colouring it around the caret alone
// moved its coloured part and laid the whole block out again.
void TestMemo::remarkAtLongBlockCaretKeepsLines()
{
    LongBlockAtEnd f;
    QVERIFY(f.Shown());
    QTest::keyClick(&f.memo, Qt::Key_7);
    QVERIFY(UntilTypedTextIn(f.memo));
    QCoreApplication::processEvents();
    const QTextBlock block = f.Long();
    const QList<QTextLayout::FormatRange> formats = Drawn(f.memo, block);
    f.memo.RemarkBlocks(block.blockNumber(), block.blockNumber());
    f.memo.HighlightLayout()->EnsureColoured(block);
    QVERIFY(f.memo.HighlightLayout()->IsColoured(block));
    QVERIFY(block.layout()->lineCount() > 0);
    QCOMPARE(Drawn(f.memo, block), formats);
}

// Keys on an ordinary line of a page with a long block laid out further
// down, the markup check on: neither the keys nor the checks they set off
// colour, mark or lay out the long block again.
void TestMemo::checkedKeysElsewhereLeaveLongBlockAlone()
{
    LongBlockAtEnd f;
    QVERIFY(f.Shown());
    TMarkupChecker checker(&f.memo);
    QSignalSpy checked(&checker, &TMarkupChecker::Checked);
    checker.SetEnabled(true);
    QVERIFY(checked.wait(10000));
    QTest::keyClick(&f.memo, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&f.memo, Qt::Key_Down);
    QCoreApplication::processEvents();
    const QTextBlock block = f.Long();
    QVERIFY(f.memo.HighlightLayout()->IsColoured(block));
    const int lines = block.layout()->lineCount();
    QVERIFY(lines > 1);
    const QList<QTextLayout::FormatRange> formats = Drawn(f.memo, block);

    checked.clear();
    QTest::keyClicks(&f.memo, QStringLiteral("12 "));
    QVERIFY(checked.wait(10000));
    QTest::keyClicks(&f.memo, QStringLiteral("words "));
    QVERIFY(checked.wait(10000));
    QCoreApplication::processEvents();
    QVERIFY(f.memo.document()->findBlockByNumber(5).text().startsWith(QStringLiteral("12 words line 5")));
    QVERIFY(f.memo.HighlightLayout()->IsColoured(block));
    QCOMPARE(block.layout()->lineCount(), lines);
    QCOMPARE(Drawn(f.memo, block), formats);
}

void TestMemo::loadColoursOnlyWhatIsShown()
{
    Fixture f(ManyLines(20000), 10);
    QVERIFY(f.Shown());
    QCoreApplication::processEvents();
    const int visible = VisibleBlocks(f.memo);
    // The first page, and the last one the control lays out for its scroll bar.
    QVERIFY2(f.memo.HighlightLayout()->ColouredBlockCount() <= 3 * visible + 2,
             qPrintable(QString::number(f.memo.HighlightLayout()->ColouredBlockCount())));
}

void TestMemo::scrollingColoursNewBlocksOnce()
{
    Fixture f(ManyLines(2000), 10);
    QVERIFY(f.Shown());
    const THighlightLayout *layout = f.memo.HighlightLayout();
    const int visible = VisibleBlocks(f.memo);
    const qint64 before = layout->ColouredBlockCount();
    QTest::keyClick(&f.memo, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    const qint64 afterDown = layout->ColouredBlockCount();
    QVERIFY(afterDown - before <= visible + 1);
    QVERIFY(afterDown > before);
    for (QTextBlock b = f.memo.firstVisibleBlock();
         b.isValid() && b.blockNumber() < f.memo.firstVisibleBlock().blockNumber() + visible - 1; b = b.next())
        QVERIFY(layout->IsColoured(b));

    QTest::keyClick(&f.memo, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    QCOMPARE(layout->ColouredBlockCount(), afterDown);
}

void TestMemo::editBlockWithLayoutQueries()
{
    Fixture f(ManyLines(300), 10);
    QVERIFY(f.Shown());
    QTextCursor cursor(f.memo.document()->findBlockByNumber(3));
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("^br^ "));
    // Visual moves lay blocks out while the edit block is still open.
    cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::EndOfLine);
    cursor.insertText(QStringLiteral(" 99"));
    cursor.movePosition(QTextCursor::Down);
    cursor.insertText(QStringLiteral("x\ny"));
    cursor.endEditBlock();
    QCoreApplication::processEvents();

    // Every shown block has lines for its whole current text and its colours.
    for (QTextBlock b = f.memo.firstVisibleBlock(); b.isValid() && b.blockNumber() < 20; b = b.next()) {
        f.memo.HighlightLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        int covered = 0;
        for (int i = 0; i < layout->lineCount(); ++i)
            covered += layout->lineAt(i).textLength();
        QCOMPARE(covered, b.length() - 1);
        QVERIFY(f.memo.HighlightLayout()->IsColoured(b));
        QCOMPARE(Describe(Drawn(f.memo, b)), Describe(MarkupFormats(b.text())));
    }
    QVERIFY(f.memo.document()->findBlockByNumber(3).text().startsWith(QStringLiteral("^br^ line 3")));
}

void TestMemo::undoRecolours()
{
    Fixture f(QStringLiteral("plain words\n"), 20);
    QVERIFY(f.Shown());
    QTextCursor cursor = f.memo.textCursor();
    cursor.setPosition(0);
    f.memo.setTextCursor(cursor);
    QTest::keyClicks(&f.memo, QStringLiteral("^url^ "));
    QCoreApplication::processEvents();
    QVERIFY(CountPixels(f.Grab(), f.TextRect(0, 1, 3), MarkupColors::Keyword, 8) > 0);
    f.memo.undo();
    QCoreApplication::processEvents();
    const QTextBlock block = f.memo.document()->firstBlock();
    QCOMPARE(block.text(), QStringLiteral("plain words"));
    QCOMPARE(Describe(Drawn(f.memo, block)), QString());
    QCOMPARE(CountPixels(f.Grab(), f.TextRect(0, 0, 11), MarkupColors::Keyword, 40), 0);
    f.memo.redo();
    QCoreApplication::processEvents();
    QVERIFY(CountPixels(f.Grab(), f.TextRect(0, 1, 3), MarkupColors::Keyword, 8) > 0);
}

void TestMemo::caretEmptyMemo()
{
    Fixture f{QString()};
    QCOMPARE(f.line.text(), QStringLiteral("1"));
    QCOMPARE(f.column.text(), QStringLiteral("0"));
}

void TestMemo::caretAfterTyping()
{
    Fixture f{QString()};
    QVERIFY(f.Shown());
    QTest::keyClicks(&f.memo, QStringLiteral("ab"));
    QCOMPARE(f.line.text(), QStringLiteral("1"));
    QCOMPARE(f.column.text(), QStringLiteral("2"));
    QTest::keyClick(&f.memo, Qt::Key_Return);
    QTest::keyClicks(&f.memo, QStringLiteral("xyz"));
    QCOMPARE(f.line.text(), QStringLiteral("2"));
    QCOMPARE(f.column.text(), QStringLiteral("3"));
    QTest::keyClick(&f.memo, Qt::Key_Left);
    QCOMPARE(f.column.text(), QStringLiteral("2"));
    QTest::keyClick(&f.memo, Qt::Key_Up);
    QCOMPARE(f.line.text(), QStringLiteral("1"));
}

void TestMemo::caretThirdLineStart()
{
    Fixture f(QStringLiteral("one\ntwo\nthree\n"));
    QVERIFY(f.Shown());
    QTextCursor cursor(f.memo.document()->findBlockByNumber(2));
    f.memo.setTextCursor(cursor);
    QCOMPARE(f.line.text(), QStringLiteral("3"));
    QCOMPARE(f.column.text(), QStringLiteral("0"));
}

void TestMemo::caretAfterClick()
{
    Fixture f(QStringLiteral("first\nsecond line\nthird\n"));
    QVERIFY(f.Shown());
    const QRect target = f.TextRect(1, 3, 1);
    QTest::mouseClick(f.memo.viewport(), Qt::LeftButton, {}, QPoint(target.left() + 1, target.center().y()));
    QCOMPARE(f.line.text(), QStringLiteral("2"));
    QCOMPARE(f.column.text(), QStringLiteral("3"));
}

void TestMemo::caretWithSelection()
{
    Fixture f(QStringLiteral("alpha\nbeta gamma\n"));
    QVERIFY(f.Shown());
    QTextCursor cursor(f.memo.document()->findBlockByNumber(1));
    cursor.setPosition(cursor.position() + 5);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(cursor);
    QCOMPARE(f.line.text(), QStringLiteral("2"));
    QCOMPARE(f.column.text(), QStringLiteral("5"));
    // Selected backwards: still the start.
    cursor.setPosition(f.memo.document()->characterCount() - 1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(cursor);
    QCOMPARE(f.line.text(), QStringLiteral("1"));
    QCOMPARE(f.column.text(), QStringLiteral("2"));
}

namespace {

// A paragraph of words, wide enough to wrap several times.
QString Paragraph(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(u' ');
}

} // namespace

void TestMemo::caretOnWrappedLines()
{
    const QString text = QStringLiteral("top\n") + Paragraph(60);
    Fixture f(text, 12, QSize(300, 400));
    QVERIFY(f.Shown());
    f.memo.moveCursor(QTextCursor::End);
    const QTextBlock paragraph = f.memo.document()->lastBlock();
    const QTextLayout *layout = paragraph.layout();
    QVERIFY(layout->lineCount() > 2);
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    QCOMPARE(f.line.text(), QString::number(1 + layout->lineCount()));
    QCOMPARE(f.column.text(), QString::number(paragraph.length() - 1 - last.textStart()));

    // The start of the second display line of the paragraph.
    QTextCursor cursor(paragraph);
    cursor.setPosition(paragraph.position() + layout->lineAt(1).textStart());
    f.memo.setTextCursor(cursor);
    QCOMPARE(f.line.text(), QStringLiteral("3"));
    QCOMPARE(f.column.text(), QStringLiteral("0"));
}

void TestMemo::caretFollowsRewrap()
{
    const QString text = Paragraph(40);
    Fixture f(text, 12, QSize(300, 400));
    QVERIFY(f.Shown());
    f.memo.moveCursor(QTextCursor::End);
    const int wrapped = f.line.text().toInt();
    QVERIFY(wrapped > 2);

    f.memo.SetWordWrap(false);
    QCoreApplication::processEvents();
    QCOMPARE(f.line.text(), QStringLiteral("1"));
    QCOMPARE(f.column.text(), QString::number(text.size()));

    f.memo.SetWordWrap(true);
    QCoreApplication::processEvents();
    QCOMPARE(f.line.text(), QString::number(wrapped));

    // Narrower: more lines, reported on the resize itself.
    f.memo.resize(200, 400);
    QCoreApplication::processEvents();
    QTRY_VERIFY(f.line.text().toInt() > wrapped);
    const QTextBlock block = f.memo.document()->firstBlock();
    QCOMPARE(f.line.text(), QString::number(block.layout()->lineCount()));
}

void TestMemo::caretBelowUnseenParagraphs()
{
    // Long paragraphs in the middle of a page that is never scrolled through:
    // once the background count has run, Ctrl+End reports the true line.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += (i % 500 == 250 ? Paragraph(80) : QStringLiteral("short %1").arg(i)) + u'\n';
    text += QStringLiteral("last");
    Fixture f(text, 10, QSize(300, 300));
    QVERIFY(f.Shown());
    QTRY_VERIFY(f.memo.HighlightLayout()->DisplayLinesCounted());
    QTest::keyClick(&f.memo, Qt::Key_End, Qt::ControlModifier);
    const int reported = f.line.text().toInt();

    // The truth: every block laid out by the control itself.
    int truth = 0;
    for (QTextBlock b = f.memo.document()->firstBlock(); b.isValid(); b = b.next()) {
        f.memo.HighlightLayout()->blockBoundingRect(b);
        truth += b.layout()->lineCount();
    }
    QVERIFY(truth > 3001 + 6);
    QCOMPARE(reported, truth);
    QCOMPARE(f.memo.document()->lineCount(), truth);
}

void TestMemo::displayLineCountsMatchLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("copied"); // the page's copy kept, as the main window keeps it
    QTest::newRow("words") << Paragraph(50) << true << false;
    QTest::newRow("words, read from the page's copy") << Paragraph(50) << true << true;
    QTest::newRow("one long word") << QString(700, u'w') << true << false;
    QTest::newRow("Cyrillic and tabs") << QString::fromUtf8("Длинная\tстрока слов ").repeated(30) << true << false;
    QTest::newRow("markup") << QStringLiteral("^url^http://a.example/x^Home^ ^jpg12:64^Cat^ 2009 ").repeated(20)
                            << true << false;
    QTest::newRow("markup, read from the page's copy")
        << QStringLiteral("^url^http://a.example/x^Home^ ^jpg12:64^Cat^ 2009 ").repeated(20) << true << true;
    QTest::newRow("other scripts") << QString::fromUtf8("日本語のテキスト ελληνικά עברית ").repeated(15) << true << false;
    QTest::newRow("just fits") << QString(25, u'm') << true << false;
    QTest::newRow("no wrap") << Paragraph(50) << false << false;
}

void TestMemo::displayLineCountsMatchLayout()
{
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    // The text far down a page, so the control never lays it out itself.
    QString page = QStringLiteral("x\n").repeated(400);
    for (int width = 1; width <= 6; ++width)
        page += text.left(text.size() * width / 6) + u'\n';
    QFETCH(bool, copied);
    Fixture f(page, 11, QSize(260, 200));
    if (copied)
        TPageText::Of(f.memo.document())->Adopt(LoadedPage::FromText(page));
    f.memo.SetWordWrap(wrap);
    QVERIFY(f.Shown());
    QTRY_VERIFY(f.memo.HighlightLayout()->DisplayLinesCounted());
    QList<int> measured;
    for (QTextBlock b = f.memo.document()->findBlockByNumber(400); b.isValid(); b = b.next())
        measured << b.lineCount();
    QList<int> laidOut;
    for (QTextBlock b = f.memo.document()->findBlockByNumber(400); b.isValid(); b = b.next()) {
        f.memo.HighlightLayout()->blockBoundingRect(b);
        laidOut << b.layout()->lineCount();
    }
    QCOMPARE(measured, laidOut);
}

void TestMemo::caretReportedOnlyWhenItMoves()
{
    Fixture f(QStringLiteral("abc\ndef"));
    QSignalSpy moved(&f.memo, &TMemo::CaretMoved);
    f.memo.CaretPositionReport();
    QCOMPARE(moved.size(), 0);
    QTextCursor cursor = f.memo.textCursor();
    cursor.setPosition(5);
    f.memo.setTextCursor(cursor);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last(), (QList<QVariant>{2, 1}));
    f.memo.CaretPositionReport();
    f.memo.InsertAtCaret(QString());
    QCOMPARE(moved.size(), 1);
}

void TestMemo::insertAtCaretIsOneUndoStep()
{
    Fixture f(QStringLiteral("abc def"));
    QTextCursor cursor = f.memo.textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    f.memo.setTextCursor(cursor);
    f.memo.InsertAtCaret(QStringLiteral("^br^"));
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("abc ^br^"));
    QCOMPARE(f.memo.textCursor().position(), 8);
    f.memo.undo();
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("abc def"));
}

void TestMemo::selectedTextUsesNewlines()
{
    Fixture f(QStringLiteral("one\ntwo"));
    f.memo.selectAll();
    QCOMPARE(f.memo.SelectedText(), QStringLiteral("one\ntwo"));
}

void TestMemo::lineBreakKeys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Enter") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Shift+Enter on the keypad") << Qt::Key_Enter
                                               << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
}

// Every line-break key starts a new line: no line separator (U+2028), which
// a page file cannot hold, gets into the text.
void TestMemo::lineBreakKeys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Fixture f(QStringLiteral("ab"));
    QVERIFY(f.Shown());
    f.memo.moveCursor(QTextCursor::Start);
    f.memo.moveCursor(QTextCursor::NextCharacter);
    QTest::keyClick(&f.memo, key, modifiers);
    QCOMPARE(f.memo.document()->toRawText(), QStringLiteral("a") + QChar::ParagraphSeparator + u'b');
    QCOMPARE(f.memo.document()->blockCount(), 2);
    QCOMPARE(f.line.text(), QStringLiteral("2"));
}

void TestMemo::separatorsArriveAsLineBreaks_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("pasted") << false;
    QTest::newRow("dropped") << true;
}

// Text from other programs may part its lines with U+2028 or U+2029; they
// arrive as ordinary line breaks, one undo step for the whole text.
void TestMemo::separatorsArriveAsLineBreaks()
{
    QFETCH(bool, drop);
    Fixture f(QStringLiteral("<>"));
    QVERIFY(f.Shown());
    f.memo.moveCursor(QTextCursor::Start);
    f.memo.moveCursor(QTextCursor::NextCharacter);
    const QString text = QStringLiteral("one") + QChar::LineSeparator + QStringLiteral("two") +
                         QChar::ParagraphSeparator + QStringLiteral("three\r\nfour");
    if (drop) {
        QMimeData data;
        data.setText(text);
        const QPoint at = f.memo.cursorRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.memo.viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.memo.viewport(), &dropped);
    } else {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&f.memo, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("<one\ntwo\nthree\nfour>"));
    QVERIFY(!f.memo.document()->toRawText().contains(QChar::LineSeparator));
    QCOMPARE(f.memo.document()->blockCount(), 4);
    f.memo.undo();
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("<>"));
}

void TestMemo::pasteReadOnly()
{
    Fixture f(QStringLiteral("abc"));
    QVERIFY(f.Shown());
    QApplication::clipboard()->setText(QStringLiteral("x"));
    f.memo.setReadOnly(true);
    f.memo.Paste();
    QTest::keyClick(&f.memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.memo.toPlainText(), QStringLiteral("abc"));
}

void TestMemo::wordWrapScrollBars()
{
    Fixture f(QStringLiteral("abc"));
    QVERIFY(f.memo.WordWrap());
    QCOMPARE(f.memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    f.memo.SetWordWrap(false);
    QVERIFY(!f.memo.WordWrap());
    QCOMPARE(f.memo.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(f.memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(f.memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

namespace {

// Marks the given ranges of block 0 (start, length) in pure red.
class FixedMarker : public TMemoMarker
{
public:
    QList<std::pair<int, int>> ranges;
    mutable int asked = 0;

    QList<TMemoMark> Marks(const QTextBlock &block, int from, int to) const override
    {
        ++asked;
        QList<TMemoMark> marks;
        if (block.blockNumber() != 0)
            return marks;
        for (const auto &[start, length] : ranges) {
            if (start < to && start + length > from)
                marks.append({start, length, WavyUnderline(Qt::red), QStringLiteral("mark at %1").arg(start)});
        }
        return marks;
    }
};

// Reddish pixels below the baseline of text [from, from + length) of block
// 0: the wave is a thin anti-aliased line, light red more than pure red.
int RedUnder(Fixture &f, int from, int length)
{
    const QRect word = f.TextRect(0, from, length);
    const QTextLine line = f.memo.document()->firstBlock().layout()->lineForTextPosition(from);
    const int baseline = word.top() + qRound(line.ascent()) + 1;
    const QImage image = f.Grab();
    const QRect area = QRect(word.left(), baseline, word.width(), word.bottom() - baseline + 1).intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Red, not the orange of a keyword's underline.
            count += qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > 50 &&
                     std::abs(qGreen(pixel) - qBlue(pixel)) < 30;
        }
    }
    return count;
}

} // namespace

void TestMemo::marksDrawnUnderTheirText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    QTest::newRow("plain word") << QStringLiteral("alpha beta gamma") << 6 << 4;
    QTest::newRow("keyword keeps its colour, the mark's underline wins") << QStringLiteral("ab url cd") << 3 << 3;
    QTest::newRow("across delimiters") << QStringLiteral("one ^jpg1x^ two") << 4 << 7;
}

void TestMemo::marksDrawnUnderTheirText()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, length);
    Fixture f(text);
    FixedMarker marker;
    marker.ranges = {{from, length}};
    f.memo.AddMarker(&marker);
    QVERIFY(f.Shown());
    QTRY_VERIFY(RedUnder(f, from, length) > 0);
    // Nothing under the text outside the mark.
    QCOMPARE(RedUnder(f, 0, 1), 0);
    QCOMPARE(RedUnder(f, int(text.size()) - 1, 1), 0);

    f.memo.RemoveMarker(&marker);
    QTRY_COMPARE(RedUnder(f, from, length), 0);
}

void TestMemo::remarkedBlocksRedrawn()
{
    Fixture f(QStringLiteral("alpha beta gamma\nsecond line"));
    FixedMarker marker;
    f.memo.AddMarker(&marker);
    QVERIFY(f.Shown());
    QCoreApplication::processEvents();
    QCOMPARE(RedUnder(f, 6, 4), 0);
    marker.ranges = {{6, 4}};
    const int before = marker.asked;
    f.memo.RemarkBlocks(0, 0);
    QTRY_VERIFY(RedUnder(f, 6, 4) > 0);
    // Asked again for the remarked block, not for the whole page.
    QVERIFY(marker.asked > before);
    QVERIFY(marker.asked <= before + 2);
}

// Marked again, with the same marks (a check that changed nothing there) or
// with others: the block keeps the lines it was laid out in, and shows the
// new marks.
void TestMemo::remarkWithoutChangeKeepsLines()
{
    Fixture f(QStringLiteral("alpha ^br^ beta gamma"));
    FixedMarker marker;
    marker.ranges = {{11, 4}};
    f.memo.AddMarker(&marker);
    QVERIFY(f.Shown());
    QTRY_VERIFY(RedUnder(f, 11, 4) > 0);
    const QTextBlock block = f.memo.document()->firstBlock();
    const QList<QTextLayout::FormatRange> formats = Drawn(f.memo, block);
    const int asked = marker.asked;
    f.memo.RemarkBlocks(0, 0);
    f.memo.HighlightLayout()->EnsureColoured(block);
    QVERIFY(marker.asked > asked);
    QVERIFY(f.memo.HighlightLayout()->IsColoured(block));
    QVERIFY(block.layout()->lineCount() > 0);
    QCOMPARE(Drawn(f.memo, block), formats);

    marker.ranges = {{0, 5}};
    f.memo.RemarkBlocks(0, 0);
    f.memo.HighlightLayout()->EnsureColoured(block);
    QVERIFY(block.layout()->lineCount() > 0);
    QTRY_VERIFY(RedUnder(f, 0, 5) > 0);
    QCOMPARE(RedUnder(f, 11, 4), 0);
}

// A re-mark (the spelling's answer for a few lines, a check's result) draws
// those lines again, not the whole screen.
void TestMemo::remarkRepaintsOnlyItsLines()
{
    Fixture f(QStringLiteral("first line\nsecond ^br^ line\nthird line\nfourth line\nfifth line\n"));
    QVERIFY(f.Shown());
    QCoreApplication::processEvents();
    struct PaintWatch : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watch;
    // The caret, which blinks, away from the lines looked at.
    f.memo.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    f.memo.viewport()->installEventFilter(&watch);
    f.memo.RemarkBlocks(1, 2);
    QTRY_VERIFY(!watch.painted.isEmpty());
    QCoreApplication::processEvents();
    for (int number : {1, 2})
        QVERIFY(watch.painted.contains(f.TextRect(number, 0, 5)));
    for (int number : {0, 3})
        QVERIFY(!watch.painted.intersects(f.TextRect(number, 0, 5)));
}

void TestMemo::markToolTipUnderTheMouse()
{
    Fixture f(QStringLiteral("alpha beta gamma"));
    FixedMarker marker;
    marker.ranges = {{6, 4}};
    f.memo.AddMarker(&marker);
    QVERIFY(f.Shown());
    QCoreApplication::processEvents();
    QCOMPARE(f.memo.MarkToolTip(f.TextRect(0, 7, 1).center()), QStringLiteral("mark at 6"));
    QCOMPARE(f.memo.MarkToolTip(f.TextRect(0, 1, 1).center()), QString());
    // Beside the end of the text: no character there.
    const QRect last = f.TextRect(0, 15, 1);
    QCOMPARE(f.memo.MarkToolTip(last.center() + QPoint(4 * last.width(), 0)), QString());
}

// A block too long to keep its glyphs would be laid out again at every blink
// of the caret: while the caret is in one and the memo has the focus, the
// caret does not blink; the flash time comes back as it leaves.
void TestMemo::caretSteadyOnHugeBlock()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    QVERIFY(flashTime > 0);
    QString huge = QStringLiteral("слово word ^br^ ").repeated(THighlightLayout::CachedBlockLimit / 16 + 1);
    Fixture f(huge + QStringLiteral("\nshort"), 10);
    QVERIFY(f.Shown());
    f.memo.setFocus();
    QTRY_VERIFY(f.memo.hasFocus());
    QCOMPARE(hints->cursorFlashTime(), 0); // the caret starts in the huge line
    f.memo.moveCursor(QTextCursor::End);
    QCOMPARE(hints->cursorFlashTime(), flashTime);
    f.memo.moveCursor(QTextCursor::Start);
    QCOMPARE(hints->cursorFlashTime(), 0);
    f.memo.clearFocus();
    QCOMPARE(hints->cursorFlashTime(), flashTime);
}

QTEST_MAIN(TestMemo)
#include "tst_memo.moc"
