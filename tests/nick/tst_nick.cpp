// The nick's segment model, its code and the preview page, without windows:
// linked to the markup library alone.
#include "markup/NickPage.h"
#include "markup/NickSegments.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A segment list written as its own nick code, "A:1:2;B:3:4;": short to
// read in a table, and texts and colours stay visibly together.
TNickSegmentList Parse(const QString &code)
{
    TNickSegmentList segments;
    // Skipping empty parts drops the piece after the last ";", so an empty code gives an empty
    // list. The inner split keeps empty fields: ":000000:FFFFFF" is a segment with empty text. A
    // text holding ":" or ";" can't be written this way.
    for (const QString &segment : code.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = segment.split(u':');
        segments.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return segments;
}

// golden/NAME.nick: the body tag on the first line, then one segment a line
// as text TAB text colour TAB background colour (UTF-8).
void ReadGoldenInput(const QString &path, TNickSegmentList &segments, QString &bodyTag)
{
    // QVERIFY2 and its kin return from the function they stand in, so this helper returns nothing
    // and hands its results back through the references.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The break after the last line leaves one empty piece, which is not a segment.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QVERIFY(!lines.isEmpty());
    bodyTag = lines.takeFirst();
    for (const QString &line : lines) {
        const QStringList parts = line.split(u'\t');
        // Three fields are needed even for an empty text, whose line starts with a TAB.
        QCOMPARE(parts.size(), 3);
        segments.append({parts[0], parts[1], parts[2]});
    }
}

} // namespace

// TNickSegments holds the list and the selected index, with -1 for no selection, and its commands
// change both. The free functions take a plain list further: NickCode makes the code,
// NickPageLines the page as lines, and EncodeNickPage the bytes of the file. The command table
// compares through NickCode, so an error there shows in many rows at once; nickCode checks it by
// itself.
class TestNick : public QObject
{
    Q_OBJECT

private slots:
    void initialNick();
    void commands_data();
    void commands();
    void selectOutsideList();

    void nickCode_data();
    void nickCode();

    void bodyLine();
    void longBodyLineIsNotCut();
    void bodyTag();
    void pageLinesOfInitialNick();
    void characterReferences_data();
    void characterReferences();
    void goldenPage_data();
    void goldenPage();
};

void TestNick::initialNick()
{
    const TNickSegments nick;
    // A new nick has one segment and none selected. Its colours are stored as names, not as hex
    // digits like those of added segments.
    QCOMPARE(nick.Segments(), Parse(QStringLiteral("User:Black:White;")));
    QCOMPARE(nick.Selected(), -1);
    QCOMPARE(NickCode(nick.Segments()), QStringLiteral("User:Black:White;"));
}

void TestNick::commands_data()
{
    QTest::addColumn<QString>("before");
    // An index from 0 into the list, or -1 for no selection. The last column is what the command
    // reports, which is not quite whether the list differs: see "up" on an only segment.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<bool>("changed");

    const QString abc = QStringLiteral("A:1:2;B:3:4;C:5:6;");
    const QString only = QStringLiteral("User:Black:White;");
    // What "add" puts in: empty text, black on white as hex digits.
    const QString fresh = QStringLiteral(":000000:FFFFFF;");
    // Without a selection the new segment goes to index 0, otherwise right after the selected one.
    // In both cases it becomes the selected segment.
    QTest::newRow("add without selection goes to the top") << abc << -1 << "add" << fresh + abc << 0 << true;
    QTest::newRow("add after the selected segment")
        << abc << 0 << "add" << "A:1:2;" + fresh + "B:3:4;C:5:6;" << 1 << true;
    QTest::newRow("add after the last segment") << abc << 2 << "add" << abc + fresh << 3 << true;
    QTest::newRow("add to an empty list") << "" << -1 << "add" << fresh << 0 << true;

    // The selection clears and doesn't pass to the neighbour, so a second "delete" in a row does
    // nothing.
    QTest::newRow("delete the selected segment") << abc << 1 << "delete" << "A:1:2;C:5:6;" << -1 << true;
    QTest::newRow("delete without selection") << abc << -1 << "delete" << abc << -1 << false;
    QTest::newRow("delete the only segment") << only << 0 << "delete" << "" << -1 << true;
    QTest::newRow("delete in an empty list") << "" << -1 << "delete" << "" << -1 << false;

    QTest::newRow("up moves with colours, stays selected")
        << abc << 2 << "up" << "A:1:2;C:5:6;B:3:4;" << 1 << true;
    // From the top "up" wraps round: A goes to the end and B and C each move up one place. The
    // selection does not follow A.
    QTest::newRow("up on the first goes to the end, selection clears")
        << abc << 0 << "up" << "B:3:4;C:5:6;A:1:2;" << -1 << true;
    // The wrap leaves a list of one as it was, but the command still reports a change, because the
    // selection is gone.
    QTest::newRow("up on the only segment clears the selection") << only << 0 << "up" << only << -1 << true;
    QTest::newRow("up without selection") << abc << -1 << "up" << abc << -1 << false;
    QTest::newRow("up in an empty list") << "" << -1 << "up" << "" << -1 << false;

    QTest::newRow("down moves with colours, stays selected")
        << abc << 0 << "down" << "B:3:4;A:1:2;C:5:6;" << 1 << true;
    // "down" has no wrap. On the last segment it reports no change and keeps the selection, unlike
    // "up" on the first.
    QTest::newRow("down on the last does nothing") << abc << 2 << "down" << abc << 2 << false;
    QTest::newRow("down without selection") << abc << -1 << "down" << abc << -1 << false;

    // The setters touch one field of the selected segment and leave the selection where it is.
    QTest::newRow("text of the selected segment") << abc << 1 << "text" << "A:1:2;Bob:3:4;C:5:6;" << 1 << true;
    QTest::newRow("text without selection") << abc << -1 << "text" << abc << -1 << false;
    QTest::newRow("text colour of the selected segment")
        << only << 0 << "textcolor" << "User:FF0000:White;" << 0 << true;
    QTest::newRow("text colour without selection") << only << -1 << "textcolor" << only << -1 << false;
    QTest::newRow("background of the selected segment")
        << only << 0 << "bgcolor" << "User:Black:FF0000;" << 0 << true;
    QTest::newRow("background without selection") << only << -1 << "bgcolor" << only << -1 << false;
}

void TestNick::commands()
{
    QFETCH(QString, before);
    QFETCH(int, selected);
    QFETCH(QString, command);
    QFETCH(QString, after);
    QFETCH(int, selectedAfter);
    QFETCH(bool, changed);

    TNickSegments nick(Parse(before), selected);
    QCOMPARE(nick.Selected(), selected);
    // Stays false for a command word that no branch knows, so a misspelt row that expects a change
    // fails.
    bool result = false;
    if (command == u"add") {
        nick.Add();
        // The table expects a change from "add" in all its rows, so the result is set by hand.
        result = true;
    } else if (command == u"delete") {
        result = nick.Delete();
    } else if (command == u"up") {
        result = nick.Up();
    } else if (command == u"down") {
        result = nick.Down();
    } else if (command == u"text") {
        result = nick.SetSelectedText(QStringLiteral("Bob"));
    } else if (command == u"textcolor") {
        result = nick.SetSelectedTextColor(QStringLiteral("FF0000"));
    } else if (command == u"bgcolor") {
        result = nick.SetSelectedBgColor(QStringLiteral("FF0000"));
    }
    QCOMPARE(NickCode(nick.Segments()), after);
    QCOMPARE(nick.Selected(), selectedAfter);
    QCOMPARE(result, changed);
}

void TestNick::selectOutsideList()
{
    TNickSegments nick(Parse(QStringLiteral("A:1:2;B:3:4;")), 1);
    // Two segments have the indexes 0 and 1, so 2 is the first one outside. It clears the
    // selection and does not keep the old one.
    nick.Select(2);
    QCOMPARE(nick.Selected(), -1);
    nick.Select(0);
    QCOMPARE(nick.SelectedSegment().Text, QStringLiteral("A"));
    // Any index below the list is stored as -1, so the rest of the code has one value to test for.
    nick.Select(-5);
    QCOMPARE(nick.Selected(), -1);
}

void TestNick::nickCode_data()
{
    QTest::addColumn<TNickSegmentList>("segments");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("length");

    // 4 for "User", 5 for each colour name, and 3 separators make 17.
    QTest::newRow("initial nick") << TNickSegments().Segments() << "User:Black:White;" << "User" << 17;
    QTest::newRow("empty list") << TNickSegmentList() << "" << "" << 0;
    // The second segment adds 3 + 6 + 6 + 3 = 18 to the first one's 17.
    QTest::newRow("two segments")
        << TNickSegmentList{{"User", "Black", "White"}, {"Bob", "000000", "FFFFFF"}}
        << "User:Black:White;Bob:000000:FFFFFF;" << "UserBob" << 35;
    QTest::newRow("empty text") << TNickSegmentList{{"", "000000", "FFFFFF"}} << ":000000:FFFFFF;" << "" << 15;
    // The smiley takes two UTF-16 units, so the code's size() is 18, while the count by characters
    // is 2 + 15 = 17.
    QTest::newRow("a character outside the basic plane counts once")
        << TNickSegmentList{{QStringLiteral("Я😀"), "000000", "FFFFFF"}} << QStringLiteral("Я😀:000000:FFFFFF;")
        << QStringLiteral("Я😀") << 17;
}

void TestNick::nickCode()
{
    QFETCH(TNickSegmentList, segments);
    QFETCH(QString, code);
    QFETCH(QString, plain);
    QFETCH(int, length);
    QCOMPARE(NickCode(segments), code);
    QCOMPARE(NickPlainText(segments), plain);
    QCOMPARE(NickCodeLength(code), length);
}

void TestNick::bodyLine()
{
    // The colour goes into the style as it is stored, hex digits without "#". The space after the
    // opening quote is part of the expected text.
    QCOMPARE(NickSpan({QStringLiteral("User"), QStringLiteral("Black"), QStringLiteral("White")}),
             QStringLiteral("<span style=\" color:Black;background-color:White;\">User</span>"));
    QCOMPARE(NickBodyLine({}), QString());
    // The text is put in as it is, with "<" left alone, so markup typed into a nick works as
    // markup.
    QCOMPARE(NickSpan({QStringLiteral("a<b"), QStringLiteral("000000"), QStringLiteral("FFFFFF")}),
             QStringLiteral("<span style=\" color:000000;background-color:FFFFFF;\">a<b</span>"));
}

void TestNick::longBodyLineIsNotCut()
{
    TNickSegmentList segments;
    for (int i = 0; i < 300; ++i)
        segments.append({QString::number(i), QStringLiteral("000000"), QStringLiteral("FFFFFF")});
    const QString line = NickBodyLine(segments);
    // A span is 60 characters without its text, so 300 of them make over 18000, well past the
    // 12288 asked for here.
    QVERIFY(line.size() > 4096 * 3);
    QVERIFY(line.endsWith(QStringLiteral(">299</span>")));
    QCOMPARE(line.count(QStringLiteral("<span ")), 300);
    // Index 5 is the line between the body tags; the whole nick stays on it, however long.
    QCOMPARE(NickPageLines(segments, NickPlainBodyTag()).at(5), line);
}

void TestNick::bodyTag()
{
    QCOMPARE(NickPlainBodyTag(), QStringLiteral("<body>"));
    QCOMPARE(NickBodyTag(u"000000"), QStringLiteral("<body bgcolor=\"000000\">"));
}

void TestNick::pageLinesOfInitialNick()
{
    const QStringList lines = NickPageLines(TNickSegments().Segments(), NickPlainBodyTag());
    QCOMPARE(lines, (QStringList{QStringLiteral("<html>"), QStringLiteral("<head>"),
                                 QStringLiteral("<title>Nick</title>"), QStringLiteral("</head>"),
                                 QStringLiteral("<body>"),
                                 QStringLiteral("<span style=\" color:Black;background-color:White;\">User</span>"),
                                 QStringLiteral("</body>"), QStringLiteral("</html>")}));
    // An empty nick leaves an empty line at index 5, so the page keeps its eight lines.
    QCOMPARE(NickPageLines({}, NickPlainBodyTag()).at(5), QString());
}

void TestNick::characterReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Lines end in CR LF, and "<b>" passes through unchanged.
    QTest::newRow("plain ASCII") << QStringLiteral("Bob <b>") << QByteArray("Bob <b>\r\n");
    // In Windows-1251 a Cyrillic letter is one byte: "Н" is CD, "и" is E8, "к" is EA.
    QTest::newRow("Cyrillic as code page bytes") << QStringLiteral("Ник") << QByteArray("\xCD\xE8\xEA\r\n");
    // "ü" is not in that code page and becomes a decimal reference, FC being 252.
    QTest::newRow("outside the code page") << QStringLiteral("a\u00FCb") << QByteArray("a&#252;b\r\n");
    // The two surrogate halves are joined first: U+1F600 is 128512, one reference and not two.
    QTest::newRow("outside the basic plane") << QStringLiteral("😀!") << QByteArray("&#128512;!\r\n");
    // Half a pair names no character, so the replacement character U+FFFD, 65533, is written for
    // it.
    QTest::newRow("a lone surrogate half") << QString(QChar(0xD83D)) << QByteArray("&#65533;\r\n");
    QTest::newRow("empty line") << QString() << QByteArray("\r\n");
}

void TestNick::characterReferences()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeNickPage({text}), bytes);
}

void TestNick::goldenPage_data()
{
    QTest::addColumn<QString>("input");
    const QDir golden(QStringLiteral(LM_NICK_GOLDEN_DIR));
    const QStringList inputs = golden.entryList({QStringLiteral("*.nick")}, QDir::Files, QDir::Name);
    QVERIFY(!inputs.isEmpty());
    for (const QString &name : inputs)
        QTest::newRow(qPrintable(name)) << golden.filePath(name);
}

void TestNick::goldenPage()
{
    QFETCH(QString, input);
    TNickSegmentList segments;
    QString bodyTag;
    ReadGoldenInput(input, segments, bodyTag);
    const QByteArray page = EncodeNickPage(NickPageLines(segments, bodyTag));
    const QString expectedPath = input.chopped(int(qstrlen(".nick"))) + QStringLiteral(".html");
    // A refresh stores the page and returns before the comparison, so such a run can't find a
    // wrong page.
    if (qEnvironmentVariableIsSet("LM_REFRESH_GOLDEN")) {
        QFile refreshed(expectedPath);
        QVERIFY2(refreshed.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(expectedPath));
        // A short write would leave a cut golden file behind; comparing the byte count catches it.
        QCOMPARE(refreshed.write(page), page.size());
        return;
    }
    QFile expected(expectedPath);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expectedPath));
    // Bytes are compared, with no decoding or line-end translation on either side, so the code
    // page and CR LF are checked too.
    QCOMPARE(page, expected.readAll());
}

// Runs under an application object without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestNick)
#include "tst_nick.moc"
