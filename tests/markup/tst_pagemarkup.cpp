// The page markup read as a whole: constructs back to their fields, the
// problems of broken pages, lines and columns of the joined text, the ranges
// a reader sees as text, and the command-line check report.
#include "markup/Cp1251.h"
#include "markup/MarkupBuilder.h"
#include "markup/PageCheckReport.h"
#include "markup/PageFile.h"
#include "markup/PageMarkup.h"
#include "markup/PagePreview.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

// Checks page markup parsing, checking, reading and reporting against expected values spelled out
// in data rows, then against the code's own whole-page results. Qt Test feeds each slot whose name
// ends in _data to the slot with the same stem, row by row. Small helpers turn elements and
// problems into strings, so that one comparison covers position, fields and message and a failure
// shows them all. The later tests build long pages from fixed seeds and compare partial,
// carried-over and piecewise work with one parse or check of the whole page. Those comparisons
// hold only if spans are first shifted to page offsets.
Q_DECLARE_METATYPE(MarkupElementKind)

namespace {

// The fields an element has, as "name=value" in a fixed order, with the
// flags: one list shows a whole element in a failure message.
QStringList Fields(QStringView text, const MarkupElement &e)
{
    QStringList fields;
    // Spans are offsets into the very text that was parsed, so the caller must pass that same
    // text. An empty span is skipped, which makes an empty field and an absent one look alike
    // here. Line ends are removed from the value: a format written as "jp\ng" reads as
    // "format=jpg", so a construct split across lines compares equal to the unsplit one.
    auto add = [&](const char *name, MarkupSpan span) {
        if (span.length > 0)
            fields.append(QString::fromLatin1(name) + u'=' +
                          text.sliced(span.start, span.length).toString().remove(u'\n'));
    };
    add("keyword", e.keyword);
    add("format", e.format);
    add("id", e.id);
    add("width", e.width);
    add("address", e.address);
    add("login", e.login);
    add("type", e.type);
    add("background", e.background);
    add("direction", e.direction);
    add("duration", e.duration);
    add("foreground", e.foreground);
    add("text", e.text);
    // The flags have no text of their own, so they are added as bare words after the spans.
    // Expected lists must put them last, "original" before "sized".
    if (e.originalSize)
        fields.append(QStringLiteral("original"));
    if (e.sized)
        fields.append(QStringLiteral("sized"));
    return fields;
}

// "LINE:COLUMN+LENGTH message", from 1, where each problem starts; the
// length counts the line ends a problem runs across.
QStringList Described(const PageCheck &check)
{
    QStringList described;
    for (const MarkupProblem &p : check.Problems()) {
        const TextPoint at = check.Lines().PointAt(p.span.start);
        // All four values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a "%1" inside a message could be taken for a place still to be filled.
        described.append(QStringLiteral("%1:%2+%3 %4")
                             .arg(QString::number(at.line + 1), QString::number(at.column + 1),
                                  QString::number(p.span.length), p.message));
    }
    return described;
}

const QString Stray = QStringLiteral("Знак «^» не открывает ни одной конструкции");

// A long page of constructs, whole and broken, some across lines, between
// runs of plain text: resume points fall all through it.
QString MixedPage(quint32 seed)
{
    static const QStringList pieces = {
        u"^br^"_qs, u"^HR^"_qs, u"^url^http://a.b^Дом^"_qs, u"^url^/n^jpgo12:300^Кот^"_qs, u"^u:Вася^"_qs,
        u"^r12^"_qs, u"^f3x^"_qs, u"^jpg12^Кот^"_qs, u"^gifo7^"_qs, u"^run:scroll:FF0000:left:100:00FF00^Бег^"_qs,
        u"^run:slide:FFFFF:up:1x:000000^x^"_qs, u"^"_qs, u"^url^http://a"_qs, u"^ur"_qs, u"l^http://x^t^"_qs,
        u"^jpg^"_qs, u"^br:^"_qs, u"\n"_qs, u"слово\n"_qs, u" текст "_qs, u"^url^^"_qs, u"^pcx1^a^"_qs};
    // A generator with a fixed seed gives the same sequence on each run, so a failing row can be
    // repeated from the seed in its name.
    QRandomGenerator random(seed);
    QString page;
    for (int run = 0; run < 12; ++run) {
        for (int i = 0; i < 150; ++i)
            page += pieces[random.bounded(int(pieces.size()))];
        // The upper bound is exclusive, so each run of plain letters is 2000 to 5999 long. The
        // letter is neither a caret nor a line end, which gives the parser long stretches with
        // nothing to stop at.
        page += QString(int(random.bounded(2000, 6000)), u'ж');
    }
    return page;
}

// An element or a problem with its place in the page and its fields' text.
QStringList Described(QStringView text, const MarkupParse &parse, qsizetype offset)
{
    QStringList described;
    // The offset is where the parsed text starts in the page: an element at 12 in a slice taken
    // from 5000 prints as 5012, just as a parse of the whole page would place it. Elements come
    // before problems, and the order within each list is compared as well. The fields are read
    // from the slice with the unshifted spans.
    for (const MarkupElement &e : parse.elements)
        described.append(QStringLiteral("%1 %2+%3 %4 %5")
                             .arg(int(e.kind))
                             .arg(e.span.start + offset)
                             .arg(e.span.length)
                             .arg(e.broken)
                             .arg(Fields(text, e).join(u'|')));
    for (const MarkupProblem &p : parse.problems)
        described.append(QStringLiteral("problem %1+%2 %3").arg(p.span.start + offset).arg(p.span.length).arg(p.message));
    return described;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot named like a test
// with _data added is not run as a test but called before it to fill its table, so the two names
// must stay in step. A function left out of this list compiles but never runs.
class TestPageMarkup : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void constructsFoundWhereverTheyStand();
    void brokenPages_data();
    void brokenPages();
    void problemsOfOneKindEach();
    void lineMap();
    void problemsOnLine();
    void nextProblem();
    void readerText_data();
    void readerText();
    void readerTextOfOneLine();
    void checkReport();
    void checkFiles_data();
    void checkFiles();
    void renderFile();
    void parseKeepsOnlyThePart();
    void parseFromResumePoints_data();
    void parseFromResumePoints();
    void checkCarriedOverEdits_data();
    void checkCarriedOverEdits();
    void checkReadPieceByPiece_data();
    void checkReadPieceByPiece();
};

void TestPageMarkup::roundTrip_data()
{
    QTest::addColumn<QString>("built");
    // The type must be known to the meta-type system to be a column here and to be fetched again
    // in roundTrip(), hence the declaration at the top. The values streamed into each row must
    // follow the order and types of these columns.
    QTest::addColumn<MarkupElementKind>("kind");
    QTest::addColumn<QStringList>("fields");
    using namespace MarkupBuilder;
    using K = MarkupElementKind;
    // The literals are UTF-8 bytes. Decoding them explicitly gives whole Cyrillic letters, which
    // then compare equal to the text cut from the page.
    auto list = [](std::initializer_list<const char *> items) {
        QStringList l;
        for (const char *item : items)
            l.append(QString::fromUtf8(item));
        return l;
    };

    QTest::newRow("line break") << LineBreak() << K::LineBreak << list({"keyword=br"});
    QTest::newRow("divider") << Divider() << K::Divider << list({"keyword=hr"});
    QTest::newRow("link with Cyrillic address and text")
        << Link(u"http://lumeridge.example/новости"_qs, u"Главная страница"_qs) << K::Link
        << list({"keyword=url", "address=http://lumeridge.example/новости", "text=Главная страница"});
    QTest::newRow("mail link, text with colon")
        << Link(u"mailto:anna@example.org"_qs, u"Пишите: сюда"_qs) << K::Link
        << list({"keyword=url", "address=mailto:anna@example.org", "text=Пишите: сюда"});
    QTest::newRow("link with empty text")
        << Link(u"http://a.b"_qs, QString()) << K::Link << list({"keyword=url", "address=http://a.b"});
    // The text begins like a picture head, "png8", directly after the address, where a picture
    // link would have its format and ID. The row holds the parser to taking "png8 files" whole as
    // link text.
    QTest::newRow("link text like a picture with a blank stays a link")
        << Link(u"http://a.b"_qs, u"png8 files"_qs) << K::Link
        << list({"keyword=url", "address=http://a.b", "text=png8 files"});
    QTest::newRow("user link, Cyrillic login")
        << UserLink(u"Анна_2009"_qs) << K::UserLink << list({"keyword=u", "login=Анна_2009"});
    QTest::newRow("user link, login with colon")
        << UserLink(u"a:b"_qs) << K::UserLink << list({"keyword=u", "login=a:b"});
    QTest::newRow("rubric link") << RubricLink(u"15"_qs) << K::RubricLink << list({"keyword=r", "id=15"});
    QTest::newRow("file link") << FileLink(u"700"_qs) << K::FileLink << list({"keyword=f", "id=700"});
    QTest::newRow("picture, Cyrillic name") << Image(u"jpg"_qs, u"123"_qs, u"Кот"_qs, false) << K::Picture
                                            << list({"keyword=jpg", "format=jpg", "id=123", "text=Кот"});
    // The keyword takes in the trailing "o" while the format stops before it, so the same letters
    // appear in two overlapping spans. Both keep the capitals as typed; matching ignores case but
    // the fields are not rewritten.
    QTest::newRow("picture, original size, format in capitals")
        << Image(u"PNG"_qs, u"5"_qs, u"Logo"_qs, true) << K::Picture
        << list({"keyword=PNGo", "format=PNG", "id=5", "text=Logo", "original"});
    QTest::newRow("picture jpeg without name") << Image(u"jpeg"_qs, u"77"_qs, QString(), false) << K::Picture
                                               << list({"keyword=jpeg", "format=jpeg", "id=77"});
    QTest::newRow("sized picture") << SizedImage(u"gif"_qs, u"5"_qs, u"64"_qs, u"Ёлка"_qs, false) << K::Picture
                                   << list({"keyword=gif", "format=gif", "id=5", "width=64", "text=Ёлка", "sized"});
    QTest::newRow("sized picture, original size")
        << SizedImage(u"jpeg"_qs, u"12"_qs, u"300"_qs, u"Вид"_qs, true) << K::Picture
        << list({"keyword=jpego", "format=jpeg", "id=12", "width=300", "text=Вид", "original", "sized"});
    QTest::newRow("picture link") << ImageLink(u"http://x.y/z"_qs, u"png"_qs, u"9"_qs, u"Картинка"_qs, false)
                                  << K::PictureLink
                                  << list({"keyword=png", "format=png", "id=9", "address=http://x.y/z",
                                           "text=Картинка"});
    QTest::newRow("picture link, original size")
        << ImageLink(u"ftp://x"_qs, u"gif"_qs, u"9"_qs, u"B"_qs, true) << K::PictureLink
        << list({"keyword=gifo", "format=gif", "id=9", "address=ftp://x", "text=B", "original"});
    QTest::newRow("running line as the dialog starts")
        << RunningLine(u"Scroll"_qs, u"FFFFFF"_qs, u"left"_qs, u"100"_qs, u"000000"_qs, u"Привет, мир"_qs)
        << K::RunningLine
        << list({"keyword=run", "type=Scroll", "background=FFFFFF", "direction=left", "duration=100",
                 "foreground=000000", "text=Привет, мир"});
    // Colons separate the five parameters only up to the caret before the text. The two colons in
    // "время: 12:30" must therefore stay in the text and not count as further parameters.
    QTest::newRow("running line, other values, text with colon")
        << RunningLine(u"alternate"_qs, u"ff00aa"_qs, u"RIGHT"_qs, u"5"_qs, u"0000FF"_qs, u"время: 12:30"_qs)
        << K::RunningLine
        << list({"keyword=run", "type=alternate", "background=ff00aa", "direction=RIGHT", "duration=5",
                 "foreground=0000FF", "text=время: 12:30"});
    QTest::newRow("running line slide") << RunningLine(u"Slide"_qs, u"000000"_qs, u"right"_qs, u"0"_qs, u"FF0000"_qs,
                                                       u"x"_qs)
                                        << K::RunningLine
                                        << list({"keyword=run", "type=Slide", "background=000000", "direction=right",
                                                 "duration=0", "foreground=FF0000", "text=x"});
}

// Every construct parses back to its fields alone, between words, and split
// across two lines at every place (the site sees the lines joined).
// The parse looks for "^" and line ends many characters at a time: a
// construct, or a line end inside one, is found at any distance and at
// either side of each step.
void TestPageMarkup::constructsFoundWhereverTheyStand()
{
    for (int before = 0; before <= 140; ++before) {
        // The gaps sit just below, at and above 64, with 130 beyond twice that, while the text in
        // front grows by one character at a time. Together the 141 starts and 7 gaps give 987
        // pages, placing carets and the inner line end at many different offsets.
        for (const int between : {0, 1, 62, 63, 64, 65, 130}) {
            const QString page = QString(before, u'x') + u"^br^"_qs + QString(between, u'y') + u"^url^a\nb^c^"_qs +
                                 QString(between, u'z');
            const MarkupParse parse = ParseMarkup(page);
            const QString row = QStringLiteral("%1 before, %2 between").arg(before).arg(between);
            QVERIFY2(parse.problems.isEmpty(), qPrintable(row));
            QCOMPARE(parse.elements.size(), 2);
            // "^br^" takes 4 characters and "^url^a\nb^c^" takes 11, the line end included. With
            // 10 before and 62 between, the link starts at 10 + 4 + 62 = 76 and its address at 81,
            // after the five characters of "^url^". The address span is 3 long because it keeps
            // the line end.
            QCOMPARE(parse.elements[0].span, (MarkupSpan{before, 4}));
            QCOMPARE(parse.elements[1].span, (MarkupSpan{before + 4 + between, 11}));
            QCOMPARE(parse.elements[1].address, (MarkupSpan{before + 4 + between + 5, 3}));
        }
    }
}

void TestPageMarkup::roundTrip()
{
    QFETCH(QString, built);
    QFETCH(MarkupElementKind, kind);
    QFETCH(QStringList, fields);

    // The words around the construct show that its span stops at its own carets. "до " is three
    // characters, which is where the start of 3 checked below comes from.
    const QString page = u"до "_qs + built + u" после"_qs;
    const MarkupParse parse = ParseMarkup(page);
    // value(0) gives a default problem when the list is empty, so the message can be evaluated
    // even when the check passes.
    QVERIFY2(parse.problems.isEmpty(), qPrintable(parse.problems.value(0).message));
    QCOMPARE(parse.elements.size(), 1);
    const MarkupElement &e = parse.elements.first();
    QCOMPARE(e.kind, kind);
    QCOMPARE(e.broken, false);
    QCOMPARE(e.span, (MarkupSpan{3, built.size()}));
    QCOMPARE(Fields(page, e), fields);

    // The cut never falls before the first caret or after the last, so the construct must span the
    // whole string, the added line end included. "^br^" is cut at 1, 2 and 3, giving "^\nbr^",
    // "^b\nr^" and "^br\n^", each with the span {0, 5}. Fields() drops the line end, so the same
    // expected list serves for each cut.
    for (qsizetype cut = 1; cut < built.size(); ++cut) {
        const QString lines = built.first(cut) + u'\n' + built.sliced(cut);
        const MarkupParse split = ParseMarkup(lines);
        QVERIFY2(split.problems.isEmpty() && split.elements.size() == 1, qPrintable(lines));
        QCOMPARE(split.elements.first().span, (MarkupSpan{0, lines.size()}));
        QCOMPARE(Fields(lines, split.elements.first()), fields);
    }
}

void TestPageMarkup::brokenPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("problems");
    auto row = [](const char *name, const char *page, std::initializer_list<const char *> problems) {
        QStringList l;
        for (const char *p : problems)
            l.append(QString::fromUtf8(p));
        QTest::newRow(name) << QString::fromUtf8(page) << l;
    };

    row("empty page", "", {});
    // Where two carets meet, the first closes one construct and the second opens the next. If a
    // closing caret were also used as an opening one, this page would fall out of step and report
    // problems.
    row("every construct clean, keywords in capitals",
        "^BR^^Hr^^URL^http://a^Home^^U:anna^^R15^^F7^^JPGO5:64^A^^url^/x^PNG9^B^^RUN:SLIDE:ffffff:LEFT:1:000000^x^",
        {});
    row("colour code and plain text are no problem", "FF0000 цвет, 2009 год", {});
    row("construct across lines", "^url^http://a.b^Ho\nme^ и ^jpg\n5^Кот^", {});
    row("stray caret in text", "Цена ^ 5 рублей", {"1:6+1 Знак «^» не открывает ни одной конструкции"});
    // A stray caret uses up only itself. Were it paired with the next caret, that one would no
    // longer open "^br^", and the rest of the page would be read wrongly.
    row("stray caret then a construct", "a ^ b ^br^", {"1:3+1 Знак «^» не открывает ни одной конструкции"});
    row("two carets", "^^",
        {"1:1+1 Знак «^» не открывает ни одной конструкции", "1:2+1 Знак «^» не открывает ни одной конструкции"});
    row("word between carets opens nothing", "^привет^",
        {"1:1+1 Знак «^» не открывает ни одной конструкции", "1:8+1 Знак «^» не открывает ни одной конструкции"});
    row("letter in a picture ID", "^jpg12a^Cat^", {"1:5+3 ID рисунка должен состоять из цифр: «12a»"});
    // An unclosed construct is marked only on its caret and keyword, here "^url" with length 4,
    // rather than on all the text after it. For "^u:anna" that makes 2.
    row("link never closed", "^url^http://a.b^Home", {"1:1+4 Ссылка не закрыта: нет завершающего «^»"});
    row("address never closed", "^url^http://a.b", {"1:1+4 Ссылка не закрыта: нет завершающего «^»"});
    // Columns count characters of the decoded text, not UTF-8 bytes: five letters and a blank put
    // the caret in column 7, though each of those letters takes two bytes in this source.
    row("line break never closed", "текст ^br", {"1:7+3 Обрыв строки не закрыт: нет завершающего «^»"});
    row("picture name never closed, bad ID not reported twice", "^jpg5x^Кот",
        {"1:1+4 Рисунок не закрыт: нет завершающего «^»", "1:5+2 ID рисунка должен состоять из цифр: «5x»"});
    row("picture head never closed", "^gif5 и дальше", {"1:1+4 Рисунок не закрыт: нет завершающего «^»"});
    row("running-line text never closed", "^run:Scroll:FFFFFF:left:100:000000^Hi",
        {"1:1+4 Бегущая строка не закрыта: нет завершающего «^»"});
    row("user link never closed", "^u:anna", {"1:1+2 Ссылка на пользователя не закрыта: нет завершающего «^»"});
    row("unknown picture format", "^bmp5^Кот^", {"1:2+3 Неизвестный формат рисунка «bmp»: бывают jpg, jpeg, gif, png"});
    row("rubric ID not digits", "^r1x^", {"1:3+2 ID рубрики должен состоять из цифр: «1x»"});
    // An empty field has no characters to mark, so the problem covers the character on each side
    // of the gap. Here that is the "f" and the caret after it, columns 2 and 3; in "^png:64^A^" it
    // is the "g" and the colon, columns 4 and 5. An empty address gets its two carets in the same
    // way.
    row("file ID empty", "^f^", {"1:2+2 Нет ID файла"});
    row("picture ID empty", "^png:64^A^", {"1:4+2 Нет ID рисунка"});
    row("picture width not digits", "^jpg5:6x^A^", {"1:7+2 Ширина рисунка должна состоять из цифр: «6x»"});
    row("picture width empty", "^jpg5:^A^", {"1:6+2 Нет ширины рисунка"});
    // A wrong number of fields is reported on the whole head between the carets, here the nine
    // characters of "jpg5:64:2", because no single field can be named as the extra one.
    row("picture with two widths", "^jpg5:64:2^A^",
        {"1:2+9 Лишнее «:» в рисунке: он пишется ^форматID:ширина^название^"});
    row("line break with a field", "^br:2^", {"1:2+4 Лишнее «:» в обрыве строки: он пишется ^br^"});
    row("empty link address", "^url^^Home^", {"1:5+2 Нет адреса ссылки"});
    row("empty picture-link address", "^url^^png5^B^", {"1:5+2 Нет адреса рисунка-ссылки"});
    row("picture link with a letter in its ID", "^url^http://a^png5x^B^",
        {"1:18+2 ID рисунка должен состоять из цифр: «5x»"});
    row("picture link with a width", "^url^http://a^png5:64^B^",
        {"1:15+7 Лишнее «:» в рисунке-ссылке: он пишется ^url^адрес^форматID^название^"});
    // An unknown format does not make a broken picture link here. "bmp5" becomes the link's text
    // and the caret in column 19 closes the link, so "B" is plain text and the caret in column 21
    // has nothing to open or close. Compare "^bmp5^" on its own above, which is reported as an
    // unknown format.
    row("unknown format after a link address is link text", "^url^http://a^bmp5^B^",
        {"1:21+1 Знак «^» не открывает ни одной конструкции"});
    row("user link without colon", "^u^", {"1:2+1 Нет «:» в ссылке на пользователя: она пишется ^u:логин^"});
    row("user link with empty login", "^u:^", {"1:3+2 Нет логина пользователя"});
    row("running-line colour of five digits", "^run:Scroll:FFFFF:left:100:000000^Hi^",
        {"1:13+5 Цвет фона должен быть шестью шестнадцатеричными цифрами: «FFFFF»"});
    row("running-line text colour not hex", "^run:Scroll:FFFFFF:left:100:GG0000^Hi^",
        {"1:29+6 Цвет текста должен быть шестью шестнадцатеричными цифрами: «GG0000»"});
    row("running-line type", "^run:Bounce:FFFFFF:left:100:000000^Hi^",
        {"1:6+6 Неизвестный тип бегущей строки «Bounce»: бывают scroll, slide, alternate"});
    row("running-line direction", "^run:scroll:FFFFFF:up:100:000000^Hi^",
        {"1:20+2 Неизвестное направление бегущей строки «up»: бывают left, right"});
    row("running-line duration as text", "^run:scroll:FFFFFF:left:abc:000000^Hi^",
        {"1:25+3 Продолжительность бегущей строки должна быть целым числом: «abc»"});
    row("running-line duration empty", "^run:scroll:FFFFFF:left::000000^Hi^",
        {"1:24+2 Продолжительность бегущей строки должна быть целым числом: «»"});
    // With the wrong number of parameters, their values are not judged one by one, since it is
    // unclear which is missing. There is one problem over "run:Scroll:FFFFFF:left:100", 26
    // characters.
    row("running line with four parameters", "^run:Scroll:FFFFFF:left:100^Hi^",
        {"1:2+26 Неверное число параметров бегущей строки через «:»: 4 вместо 5; она пишется "
         "^run:тип:фон:направление:продолжительность:цвет^текст^"});
    row("running line without parameters", "^run^Hi^",
        {"1:2+3 Неверное число параметров бегущей строки через «:»: 0 вместо 5; она пишется "
         "^run:тип:фон:направление:продолжительность:цвет^текст^"});
    // With the right number of parameters, each is judged on its own, and the problems come in the
    // order they stand in the page. One bad value must not hide the next.
    row("every running-line parameter wrong", "^run:x:1:y:z:2^t^",
        {"1:6+1 Неизвестный тип бегущей строки «x»: бывают scroll, slide, alternate",
         "1:8+1 Цвет фона должен быть шестью шестнадцатеричными цифрами: «1»",
         "1:10+1 Неизвестное направление бегущей строки «y»: бывают left, right",
         "1:12+1 Продолжительность бегущей строки должна быть целым числом: «z»",
         "1:14+1 Цвет текста должен быть шестью шестнадцатеричными цифрами: «2»"});
    row("problem on a later line", "текст\n^gif1a^A^", {"2:5+2 ID рисунка должен состоять из цифр: «1a»"});
    // The length of 4 counts the line end inside "1\n2a", while the message quotes the ID joined,
    // as "12a". Code that marks the problem needs the first, a reader the second.
    row("ID broken across lines is reported where it starts", "^jpg1\n2a^Cat^",
        {"1:5+4 ID рисунка должен состоять из цифр: «12a»"});
    // The quote stops after 40 characters and adds "…", but the span still covers all 41, so the
    // shortening touches the message alone.
    row("long field quoted short", "^r1234567890123456789012345678901234567890x^",
        {"1:3+41 ID рубрики должен состоять из цифр: «1234567890123456789012345678901234567890…»"});
}

void TestPageMarkup::brokenPages()
{
    QFETCH(QString, page);
    QFETCH(QStringList, problems);
    const PageCheck check(page);
    QCOMPARE(Described(check), problems);
    // The full parse finds the same problems and marks their elements.
    const MarkupParse parse = ParseMarkup(page);
    QCOMPARE(parse.problems.size(), problems.size());
    for (const MarkupElement &e : parse.elements) {
        // An element must be marked broken exactly when a problem starts inside its span. The end
        // is exclusive: where two constructs touch, a problem at the opening caret of the second
        // does not count against the first. A stray caret outside any element marks none.
        const bool hasProblem = std::any_of(parse.problems.begin(), parse.problems.end(), [&e](const MarkupProblem &p) {
            return p.span.start >= e.span.start && p.span.start < e.span.end();
        });
        QCOMPARE(e.broken, hasProblem);
    }
}

// The kind goes with the message, for callers that sort or filter.
void TestPageMarkup::problemsOfOneKindEach()
{
    using P = MarkupProblemKind;
    // Each page must hold exactly one fault, or the size check in the loop fails. An empty address
    // has a kind of its own, apart from other empty fields such as the ID in "^r^".
    const QList<QPair<QString, P>> cases = {
        {u"a ^ b"_qs, P::StrayCaret},
        {u"^br"_qs, P::NotClosed},
        {u"^u^"_qs, P::FieldCount},
        {u"^r^"_qs, P::EmptyField},
        {u"^r1x^"_qs, P::NotDigits},
        {u"^bmp1^A^"_qs, P::UnknownFormat},
        {u"^url^^A^"_qs, P::EmptyAddress},
        {u"^run:a:FFFFFF:left:1:000000^t^"_qs, P::UnknownType},
        {u"^run:scroll:FFFFFF:up:1:000000^t^"_qs, P::UnknownDirection},
        {u"^run:scroll:FFFFFF:left:x:000000^t^"_qs, P::BadDuration},
        {u"^run:scroll:FFFFFF:left:1:00000^t^"_qs, P::BadColor},
    };
    for (const auto &[page, kind] : cases) {
        const QList<MarkupProblem> problems = CheckMarkup(page);
        QVERIFY2(problems.size() == 1, qPrintable(page));
        QVERIFY2(problems.first().kind == kind, qPrintable(page));
    }
}

void TestPageMarkup::lineMap()
{
    // Lines: "ab", "", "cde", "" (a trailing line break gives an empty last line).
    const PageLines lines(u"ab\n\ncde\n"_qs);
    // The characters stand at a 0, b 1, line ends 2 and 3, c 4, d 5, e 6 and a last line end at 7.
    // Line lengths leave the line end out, and position 8, the end of the text, is a valid place
    // on the empty last line.
    QCOMPARE(lines.LineCount(), 4);
    QCOMPARE(lines.LineStart(2), 4);
    QCOMPARE(lines.LineLength(0), 2);
    QCOMPARE(lines.LineLength(1), 0);
    QCOMPARE(lines.LineLength(3), 0);
    QCOMPARE(lines.PointAt(1), (TextPoint{0, 1}));
    QCOMPARE(lines.PointAt(2), (TextPoint{0, 2})); // the "\n" ends its line
    QCOMPARE(lines.PointAt(3), (TextPoint{1, 0}));
    QCOMPARE(lines.PointAt(5), (TextPoint{2, 1}));
    QCOMPARE(lines.PointAt(8), (TextPoint{3, 0}));
    QCOMPARE(lines.Position(2, 1), 5);
    QCOMPARE(lines.Position(2, 99), 7);
    QCOMPARE(lines.SplitByLines({1, 5}), (QList<LineSpan>{{0, 1, 1}, {2, 0, 2}}));
    // An empty span still gives one piece of length 0, which keeps its place on a line.
    QCOMPARE(lines.SplitByLines({4, 0}), (QList<LineSpan>{{2, 0, 0}}));
    QCOMPARE(PageLines().LineCount(), 1);
}

void TestPageMarkup::problemsOnLine()
{
    // A broken ID across lines 1 and 2, a stray caret on line 4.
    const PageCheck check(u"ok\n^jpg1\n2a^C^\n\nx ^ y"_qs);
    QCOMPARE(check.Problems().size(), 2);
    QCOMPARE(check.ProblemsOnLine(0), QList<LineProblem>());
    // The three numbers are the problem's index, its column and its length on that line. One
    // problem across a line end shows on both lines with the same index 0: "1" at column 4 here,
    // then "2a" at column 0 on the next line.
    QCOMPARE(check.ProblemsOnLine(1), (QList<LineProblem>{{0, 4, 1}}));
    QCOMPARE(check.ProblemsOnLine(2), (QList<LineProblem>{{0, 0, 2}}));
    QCOMPARE(check.ProblemsOnLine(3), QList<LineProblem>());
    QCOMPARE(check.ProblemsOnLine(4), (QList<LineProblem>{{1, 2, 1}}));
    QCOMPARE(check.ProblemsOnLine(5), QList<LineProblem>());
    QCOMPARE(check.ProblemsOnLine(-1), QList<LineProblem>());
}

void TestPageMarkup::nextProblem()
{
    const PageCheck check(u"^ a ^r^ b ^f1x^"_qs); // problems start at 0, 5, 12
    QCOMPARE(check.Problems().size(), 3);
    // The result is an index into Problems(), not a position. The search includes the given
    // position, so 0 finds the problem starting there, while 1 moves on to the one at 5. That one
    // starts at the "r", since the ID is empty.
    QCOMPARE(check.NextProblem(0), 0);
    QCOMPARE(check.NextProblem(1), 1);
    QCOMPARE(check.NextProblem(6), 2);
    QCOMPARE(check.NextProblem(13), 0); // round to the top
    // With no problems there is nothing to go round to, and -1 says so; callers must test for it
    // before using the index.
    QCOMPARE(PageCheck(u"clean ^br^"_qs).NextProblem(0), -1);
}

void TestPageMarkup::readerText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("texts");
    auto row = [](const char *name, const char *page, std::initializer_list<const char *> texts) {
        QStringList l;
        for (const char *t : texts)
            l.append(QString::fromUtf8(t));
        QTest::newRow(name) << QString::fromUtf8(page) << l;
    };
    row("plain text", "Привет, мир", {"Привет, мир"});
    row("line break between words", "один^br^два", {"один", "два"});
    row("link text, not its address", "См. ^url^http://a.b/c^главную^.", {"См. ", "главную", "."});
    // These links show no text of their own, so what remains are the two blanks between them, kept
    // as ranges even though they hold nothing but a space.
    row("user, rubric and file links are markup", "^u:anna^ ^r15^ ^f7^", {" ", " "});
    row("picture name, not format or ID", "^jpgo5:64^Кот Васька^", {"Кот Васька"});
    row("picture-link name only", "^url^http://x^png9^Логотип^", {"Логотип"});
    row("running-line text only", "^run:Scroll:FFFFFF:left:100:000000^Бегущий текст^", {"Бегущий текст"});
    // Only the capital form counts as a colour code here: "FF00AA" is cut out and splits the text
    // in two, while "ff00aa" stays as ordinary words.
    row("colour code in text is markup", "цвет FF00AA, не ff00aa", {"цвет ", ", не ff00aa"});
    row("stray caret is left out", "a ^ b", {"a ", " b"});
    row("lines kept apart", "первая\nвторая", {"первая", "вторая"});
    row("link text across lines", "^url^a^Глав\nная^", {"Глав", "ная"});
    row("broken picture keeps its name", "^jpg1x^Имя^", {"Имя"});
    row("empty page", "", {});
}

void TestPageMarkup::readerText()
{
    QFETCH(QString, page);
    QFETCH(QStringList, texts);
    QStringList found;
    // ReaderTextRanges() already stops its ranges at line ends, so each can be taken as it is. A
    // row such as "Глав\nная" depends on this.
    for (const MarkupSpan &span : ReaderTextRanges(page))
        found.append(page.sliced(span.start, span.length));
    QCOMPARE(found, texts);

    // From a parse the editor already has: the same text, cut at line ends
    // by the caller.
    const PageLines lines(page);
    QStringList fromParse;
    // ReaderTextSpans() leaves the cutting to its caller, so a span may run across lines.
    // SplitByLines() gives columns within a line, and adding LineStart() turns them back into page
    // positions.
    for (const MarkupSpan &span : ReaderTextSpans(page, ParseMarkup(page))) {
        for (const LineSpan &piece : lines.SplitByLines(span))
            fromParse.append(page.sliced(lines.LineStart(piece.line) + piece.column, piece.length));
    }
    QCOMPARE(fromParse, texts);
}

// A line alone reads a construct that goes on below as never closed: its
// text still counts as text.
void TestPageMarkup::readerTextOfOneLine()
{
    const QString line = u"Смотрите ^url^http://a^главную"_qs;
    const QList<MarkupSpan> ranges = ReaderTextRanges(line);
    // The first range is "Смотрите " with its blank, 9 characters. "^url^" takes 9 to 13, the
    // address 14 to 21 and a caret 22, so the text starts at 23 and its 7 letters run to the end
    // of the line.
    QCOMPARE(ranges, (QList<MarkupSpan>{{0, 9}, {23, 7}}));
}

void TestPageMarkup::checkReport()
{
    // The path holds "%1", a blank and Cyrillic letters, and must come out unchanged: formatting
    // that put the path in first and then filled further places would damage it. Columns count
    // from 1, blanks included, so the ID after "  ^jpg" is at 7.
    const QStringList report = PageCheckReport(u"pages/%1 стр.lm"_qs, u"ok\n  ^jpg1a^A^ ^ x"_qs);
    QCOMPARE(report, (QStringList{u"pages/%1 стр.lm:2:7: ID рисунка должен состоять из цифр: «1a»"_qs,
                                  u"pages/%1 стр.lm:2:13: Знак «^» не открывает ни одной конструкции"_qs}));
    QCOMPARE(PageCheckReport(u"a.lm"_qs, u"^br^"_qs), QStringList());
}

void TestPageMarkup::checkFiles_data()
{
    QTest::addColumn<QStringList>("pages"); // page texts; "-" stands for a file that is not there
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out"); // with FILEn for the n-th file's path
    QTest::addColumn<int>("errLines");

    QTest::newRow("clean page") << QStringList{u"^br^ Привет"_qs} << 0 << QStringList() << 0;
    QTest::newRow("broken page, Windows line ends and Cyrillic")
        << QStringList{u"Привет\n^jpg5x^Кот^"_qs} << 1
        << QStringList{u"FILE0:2:5: ID рисунка должен состоять из цифр: «5x»"_qs} << 0;
    QTest::newRow("clean and broken files")
        << QStringList{u"ok"_qs, u"^u^"_qs} << 1
        << QStringList{u"FILE1:1:2: Нет «:» в ссылке на пользователя: она пишется ^u:логин^"_qs} << 0;
    // The exit code is 0 for clean pages, 1 for problems and 2 when a file cannot be read. Both of
    // the last two happen here and 2 wins, yet the problem in the second file is still printed.
    QTest::newRow("missing file still checks the rest")
        << QStringList{u"-"_qs, u"a ^ b"_qs} << 2
        << QStringList{u"FILE1:1:3: Знак «^» не открывает ни одной конструкции"_qs} << 1;
}

void TestPageMarkup::checkFiles()
{
    QFETCH(QStringList, pages);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(int, errLines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (int i = 0; i < pages.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("page%1.lm").arg(i));
        paths.append(path);
        // The path is already in the list, so the missing file is still passed to the check and
        // the later FILEn numbers keep matching their pages.
        if (pages[i] == u"-")
            continue;
        // The file is closed when it goes out of scope at the end of each turn, which writes out
        // its buffer. By the time the pages are checked, their bytes are on disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PageFileBytes(pages[i])); // Windows-1251, CR LF
    }
    QString outText;
    QString errText;
    QTextStream outStream(&outText);
    QTextStream errStream(&errText);
    QCOMPARE(CheckPageFiles(paths, outStream, errStream), exitCode);
    QStringList expected;
    for (QString line : out) {
        // The temporary directory differs from run to run, so the rows cannot name real paths and
        // these are put in only now.
        for (int i = 0; i < paths.size(); ++i)
            line.replace(QStringLiteral("FILE%1").arg(i), paths[i]);
        expected.append(line);
    }
    QCOMPARE(outText.split(u'\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(errText.split(u'\n', Qt::SkipEmptyParts).size(), errLines);
}

void TestPageMarkup::renderFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = u"Привет^br^\n^url^/a^Домой^"_qs;
    const QString path = dir.filePath(QStringLiteral("page.lm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(PageFileBytes(page));
    // This file object lives on to the end of the test, so it must be closed by hand. Otherwise
    // the bytes could still be in its buffer when RenderPageFile() opens the path.
    file.close();

    const QString site = QStringLiteral("http://site.example");
    QString outText;
    QString errText;
    QTextStream outStream(&outText);
    QTextStream errStream(&errText);
    QCOMPARE(RenderPageFile(path, site, outStream, errStream), 0);
    // The page went to disk through PageFileBytes(), so equality with the preview of the text in
    // memory also shows that encoding and line ends came back unchanged.
    QCOMPARE(outText, PreviewHtml(page, site));
    QVERIFY(outText.contains(QStringLiteral("href=\"http://site.example/a\">Домой</a>")));
    QVERIFY(errText.isEmpty());

    // The same stream goes on adding to this string, so the first page must be cleared or the test
    // for empty output after the failed call would see it.
    outText.clear();
    QCOMPARE(RenderPageFile(dir.filePath(QStringLiteral("missing.lm")), site, outStream, errStream), 2);
    QVERIFY(outText.isEmpty());
    QVERIFY(errText.startsWith(dir.filePath(QStringLiteral("missing.lm")) + QStringLiteral(": ")));
}

// Only what touches the part is kept, but what opened before it still counts.
void TestPageMarkup::parseKeepsOnlyThePart()
{
    const QString page = u"^br^ a ^ b ^url^http://x^long text^ ^r1x^ ^hr^"_qs;
    const qsizetype inLink = page.indexOf(u"long");
    // The link's text starts at 25, so the part covers 25 to 38 and ends inside "^r1x^", whose bad
    // ID starts at 38. "^br^", the stray caret at 7 and "^hr^" lie outside and are dropped.
    // Reading must still begin earlier: from 25 alone, the caret closing the link would look like
    // an opening one.
    const MarkupParse part = ParseMarkup(page, {inLink, 14});
    QCOMPARE(part.elements.size(), 2); // the link, and ^r1x^ reaching into the part
    QCOMPARE(part.elements[0].kind, MarkupElementKind::Link);
    QCOMPARE(part.elements[1].kind, MarkupElementKind::RubricLink);
    QCOMPARE(part.problems.size(), 1);
    QCOMPARE(part.problems[0].kind, MarkupProblemKind::NotDigits);
}

void TestPageMarkup::parseFromResumePoints_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("mixed page %u", seed) << seed;
}

// A part parsed from a resume point before it, through a piece of the page
// that is not cut, is what a parse of the whole page keeps of it, also after
// the page changed anywhere after that point.
void TestPageMarkup::parseFromResumePoints()
{
    QFETCH(quint32, seed);
    const QString page = MixedPage(seed);
    // The last argument says that the piece reaches the end of the page. Nothing can then be
    // waiting for more text, which is why the parse must not come back as cut.
    const PieceParse whole = ParseMarkupPiece(page, {0, page.size()}, true);
    QVERIFY(!whole.cut);
    QCOMPARE(Described(page, whole.parse, 0), Described(page, ParseMarkup(page), 0));
    const std::vector<qsizetype> &points = whole.resumePoints;
    QVERIFY(points.size() > 8);
    // This looks for two neighbouring points closer than ResumeSpacing and expects none.
    QVERIFY(std::adjacent_find(points.begin(), points.end(), [](qsizetype a, qsizetype b) {
                return b - a < ResumeSpacing;
            }) == points.end());

    const QStringList edits = {u"^"_qs, u"^url^a^jpg1^"_qs, u"^br^"_qs, u"x"_qs, u"^run:"_qs, u"\n"_qs};
    QRandomGenerator random(seed);
    int cuts = 0;
    for (int round = 0; round < 24; ++round) {
        // Typed just after a point, or anywhere before the part.
        const qsizetype after = round % 2 ? points[random.bounded(int(points.size()))] : random.bounded(page.size() / 2);
        const qsizetype at = std::min(page.size(), after + random.bounded(0, 3));
        QString edited = page;
        edited.insert(at, edits[random.bounded(int(edits.size()))]);
        // The part starts at or after the edit, so the change always lies between the resume point
        // and the part. Its length is 1 to 2999 and may run past the end of the page, which is why
        // the piece's end is limited below.
        const MarkupSpan keep{random.bounded(at, edited.size() - 1), random.bounded(1, 3000)};
        const QStringList expected = Described(edited, ParseMarkup(edited, keep), 0);
        for (const qsizetype point : points) {
            // The points rise through the page and were found before the edit. One beyond the edit
            // may no longer match the text around it, so the loop stops there; one exactly at the
            // edit still holds.
            if (point > at)
                break;
            const MarkupSpan shifted{keep.start - point, keep.length};
            const QStringView rest = QStringView(edited).sliced(point);
            QCOMPARE(Described(rest, ParseMarkupPiece(rest, shifted, true).parse, point), expected);
            // The piece ends this many characters after the part. With little or no room, a
            // construct may still be open where the piece ends; the parse then reports a cut and
            // its result is not compared. If it reports no cut, the result must be right however
            // short the piece was.
            for (const qsizetype reach : {0, 5, 40, 300}) {
                const qsizetype end = std::min(edited.size(), keep.end() + reach);
                const QStringView piece = QStringView(edited).sliced(point, end - point);
                const PieceParse parse = ParseMarkupPiece(piece, shifted, end == edited.size());
                if (parse.cut)
                    ++cuts;
                else
                    QCOMPARE(Described(piece, parse.parse, point), expected);
            }
        }
    }
    // Without a single cut in all the rounds, the pieces would never have ended inside an open
    // construct and the loop above would prove little.
    QVERIFY(cuts > 0);
}

void TestPageMarkup::checkCarriedOverEdits_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("edits"); // between two checks
    for (const quint32 seed : {11u, 12u, 13u})
        for (const int edits : {1, 3})
            QTest::addRow("mixed page %u, %d edits", seed, edits) << seed << edits;
}

// A check carried over from the one before, the page edited in between,
// finds exactly what a check of the whole page finds, reading only around
// the edits; and a later parse may start at any of its resume points.
void TestPageMarkup::checkCarriedOverEdits()
{
    QFETCH(quint32, seed);
    QFETCH(int, edits);
    QString page = MixedPage(seed);
    auto before = std::make_shared<PageCheck>(page);
    // The empty string makes a round of pure deletion, or no change at all when nothing is removed
    // either.
    const QStringList typed = {u"^"_qs, u"^url^a^jpg1^"_qs, u"^br^"_qs, u"x"_qs, u"^run:"_qs, u"\n"_qs, QString()};
    QRandomGenerator random(seed);
    for (int round = 0; round < 8; ++round) {
        // What the checker notes of each edit: the text is the same before
        // prefix and in its last suffix characters.
        qsizetype prefix = page.size();
        // Both start at the full length, meaning nothing has changed, and can only shrink. In a
        // page of 100, replacing 2 characters at 10 with 5 gives a size of 103, prefix 10 and
        // suffix 103 - 15 = 88. Adding 1 character at 50 then gives 104 and 104 - 51 = 53. The
        // suffix uses the size after the edit, so the replacement must come first.
        qsizetype suffix = page.size();
        for (int i = 0; i < edits; ++i) {
            const qsizetype at = random.bounded(page.size());
            const qsizetype removed = std::min<qsizetype>(random.bounded(0, 4), page.size() - at);
            const QString added = typed[random.bounded(int(typed.size()))];
            page.replace(at, removed, added);
            prefix = std::min(prefix, at);
            suffix = std::min(suffix, page.size() - (at + added.size()));
        }
        const PageCheck whole(page);
        // The callback takes a start and an exclusive end, unlike MarkupSpan with its start and
        // length, hence the subtraction. It reads the page as edited, while the old check is known
        // only through the prefix and suffix.
        auto carried = std::make_shared<PageCheck>(*before, prefix, suffix, PageLines(page),
                                                   [&page](qsizetype from, qsizetype to) {
                                                       return QStringView(page).sliced(from, to - from);
                                                   });
        QCOMPARE(Described(page, MarkupParse{{}, carried->Problems()}, 0),
                 Described(page, MarkupParse{{}, whole.Problems()}, 0));
        QCOMPARE(carried->Lines().LineCount(), whole.Lines().LineCount());
        // The bound is tested for a single edit only. Several edits are noted as one changed range
        // from the first to the last, which may cover much of the page.
        if (edits == 1)
            QVERIFY2(carried->Reread().length < 4 * ResumeSpacing, qPrintable(QString::number(carried->Reread().length)));
        // Starting at a point must give what the whole page gives from there on. This also fails
        // if a point falls inside a construct, since the whole parse would keep that construct and
        // the later start would miss its opening.
        for (const qsizetype point : carried->ResumePoints()) {
            const QStringView rest = QStringView(page).sliced(point);
            const MarkupSpan keep{0, rest.size()};
            QCOMPARE(Described(rest, ParseMarkupPiece(rest, keep, true).parse, point),
                     Described(page, ParseMarkup(page, {point, rest.size()}), 0));
        }
        // The next round builds on the carried check and not on the fresh one, so a small error
        // would be passed on and show up over the eight rounds.
        before = carried;
    }
}

void TestPageMarkup::checkReadPieceByPiece_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<qsizetype>("pieceSize");
    for (const quint32 seed : {21u, 22u})
        for (const qsizetype piece : {qsizetype(8192), qsizetype(20000), PageCheck::CheckPiece})
            QTest::addRow("mixed page %u, pieces of %lld", seed, qlonglong(piece)) << MixedPage(seed) << piece;
    // A construct that reads on over several pieces for want of "^".
    const QString longLink = MixedPage(23).left(30000) + u"^url^http://a^"_qs + QString(50000, u'ж') + u"^ b"_qs +
                             MixedPage(24).left(30000);
    // The 50000 letters fill more than six pieces of 8192, so the check has to read on over piece
    // after piece before it meets the closing caret.
    QTest::newRow("a link's text longer than a piece") << longLink << qsizetype(8192);
    QTest::newRow("no caret at all") << QString(70000, u'ж') << qsizetype(8192);
}

// A whole page checked a piece at a time finds what the check of the page in
// one piece finds, with the same resume points, reading only pieces.
void TestPageMarkup::checkReadPieceByPiece()
{
    QFETCH(QString, page);
    QFETCH(qsizetype, pieceSize);
    const PageCheck whole(page);
    qsizetype longestRead = 0;
    // The callback notes the longest stretch asked for at once, the one sign from outside that the
    // page was not simply read whole.
    const PageCheck pieces(PageLines(page), [&](qsizetype from, qsizetype to) {
        longestRead = std::max(longestRead, to - from);
        return QStringView(page).sliced(from, to - from);
    }, pieceSize);
    QCOMPARE(Described(page, MarkupParse{{}, pieces.Problems()}, 0),
             Described(page, MarkupParse{{}, whole.Problems()}, 0));
    QCOMPARE(pieces.ResumePoints(), whole.ResumePoints());
    QCOMPARE(pieces.Lines().LineCount(), whole.Lines().LineCount());
    // The bound makes sense only when the page is several pieces long: 70000 letters in pieces of
    // 8192 must be read in stretches under 35000. Pages with this link opening are left out, as a
    // construct waiting for its caret may need a much longer read.
    if (page.size() > 4 * pieceSize && !page.contains(u"^url^http://a^"_qs))
        QVERIFY(longestRead < page.size() / 2);
}

// This main creates a core application without a GUI, so the tests run where there is no display.
// The class is declared in a source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPageMarkup)
#include "tst_pagemarkup.moc"
