// The encoding guess for page files: real Windows-1251 pages raise no alarm,
// UTF-8 pages are recognised, and near-UTF-8 bytes are not taken for it.
#include "markup/Cp1251.h"
#include "markup/PageEncoding.h"
#include "markup/PageFile.h"

#include <QStringDecoder>
#include <QTest>

// Hands byte arrays to GuessPageEncoding and compares its answer with the expected encoding, then
// checks the text that Utf8PageText makes of UTF-8 bytes. Sample pages from RussianPages are each
// encoded three ways, hand-built rows probe the edges of UTF-8, and a brute-force loop takes its
// expected answers from Qt's decoder. The same rule decides them throughout: UTF-8 is expected
// when the whole input is well-formed, holds at least one byte past ASCII and decodes to no
// control character from U+0080 to U+009F. Anything else is expected to be Windows-1251.
Q_DECLARE_METATYPE(PageEncoding)

namespace {

struct Page
{
    const char *name;
    QString text;
};

// Pages as users of the site write them: markup, Russian text in upper and
// lower case, the punctuation and letters Windows-1251 holds, several lines.
QList<Page> RussianPages()
{
    return {
        {"news page", QStringLiteral("^b^Новости сайта^b^^br^\nСегодня открылся новый раздел "
                                     "^url^http://lumeridge.example/forum^Форум^.^br^\nЗаходите и пишите!")},
        {"heading in capitals", QStringLiteral("ВНИМАНИЕ!^br^\nКОНКУРС НА ЛУЧШИЙ НИК ПРОДЛЁН ДО 1 МАЯ")},
        {"quotes, dashes and ellipsis", QStringLiteral("«Ёлка» — №1 в рубрике ^r15^… Цена: 100 руб.")},
        {"pictures with captions", QStringLiteral("^jpg5:64^Logo^^br^\nФото со встречи ^u:anna^^br^\n"
                                                  "^url^http://lumeridge.example/photo^gifo12^Ещё фото^")},
        {"running line", QStringLiteral("^run:Scroll:FFFFFF:left:100:000000^Добро пожаловать!^")},
        {"one capital letter", QStringLiteral("Я")},
        {"one Russian word among Latin", QStringLiteral("Hello, мир! ^br^ See you at Lumeridge.")},
        {"Ukrainian and Belarusian letters", QStringLiteral("Їжак, Євген, Ірина і Ўладзімір ґанок")},
        {"capital В before an ellipsis and a dash", QStringLiteral("^b^В…^b^^br^\nВ— ^br^")},
        {"signature with symbols", QStringLiteral("С уважением, админ © 2009 ™ § ^hr^")},
    };
}

// The reference validity check: Qt's own UTF-8 decoder.
bool QtDecodesCleanly(QByteArrayView bytes, QString *text)
{
    // Stateless makes a sequence cut off at the end an error. A decoder that kept state would hold
    // the bytes back for a next call and report nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder.decode(bytes);
    // Must follow the assignment above: decode() returns a lazy object, and the conversion that
    // sets the error flag runs only when it is turned into a QString.
    return !decoder.hasError();
}

} // namespace

// QtTest finds the tests through the private slots and pairs a test with its rows by name, so
// guess needs guess_data; rename both together.
class TestPageEncoding : public QObject
{
    Q_OBJECT

private slots:
    void guess_data();
    void guess();
    void agreesWithQtDecoderOnShortSequences();
    void utf8Text_data();
    void utf8Text();
};

void TestPageEncoding::guess_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PageEncoding>("expected");

    const QByteArray bom("\xEF\xBB\xBF");
    for (const Page &page : RussianPages()) {
        // A character outside Windows-1251 would spoil the first row of a page, so the sample is
        // checked first; a failure here leaves the function before the remaining rows are added.
        QVERIFY2(FirstNonCp1251(page.text) < 0, page.name);
        // PageFileBytes writes CR LF, so the UTF-8 copy gets the same line ends and the rows of a
        // page differ in encoding alone.
        const QByteArray utf8 = page.text.toUtf8().replace("\n", "\r\n");
        QTest::addRow("%s in Windows-1251", page.name) << PageFileBytes(page.text) << PageEncoding::Cp1251;
        QTest::addRow("%s in UTF-8", page.name) << utf8 << PageEncoding::Utf8;
        QTest::addRow("%s in UTF-8 with a byte-order mark", page.name) << bom + utf8 << PageEncoding::Utf8;
    }

    const QByteArray hello = QStringLiteral("Привет").toUtf8();
    QTest::newRow("empty file") << QByteArray() << PageEncoding::Cp1251;
    QTest::newRow("pure ASCII page") << QByteArray("^b^Lumeridge^b^^br^\r\n^url^http://x^Go^") << PageEncoding::Cp1251;
    QTest::newRow("byte-order mark only") << bom << PageEncoding::Utf8;
    QTest::newRow("byte-order mark and ASCII") << bom + "^br^" << PageEncoding::Utf8;
    // The mark alone does not decide: the text after it starts CF F0, and F0 cannot continue the
    // sequence CF opens.
    QTest::newRow("byte-order mark before Windows-1251 text")
        << bom + PageFileBytes(QStringLiteral("Привет")) << PageEncoding::Cp1251;
    QTest::newRow("byte-order mark cut short") << QByteArray("\xEF\xBB") << PageEncoding::Cp1251;
    QTest::newRow("letters past the BMP") << QStringLiteral("Привет 😀").toUtf8() << PageEncoding::Utf8;
    // What a UTF-8 page becomes when it is read as Windows-1251 and saved
    // again: Windows-1251 bytes that are UTF-8 too, and reading them as
    // UTF-8 gives the page back.
    QTest::newRow("Windows-1251 page holding UTF-8 mojibake")
        << EncodeCp1251(DecodeCp1251(hello)) << PageEncoding::Utf8;
    // The last letter is D1 82; without its final byte the page ends on a bare lead byte, and that
    // one error outweighs five good letters.
    QTest::newRow("UTF-8 cut inside the last letter") << hello.chopped(1) << PageEncoding::Cp1251;
    // The literal is split because a hex escape takes every hex digit that follows, so "\xD0abc"
    // would be read as one oversized escape.
    QTest::newRow("UTF-8 lead byte before ASCII") << QByteArray("\xD0") + "abc" << PageEncoding::Cp1251;
    QTest::newRow("three-byte sequence cut short") << QByteArray("\xE2\x80") << PageEncoding::Cp1251;
    QTest::newRow("four-byte sequence cut short") << QByteArray("\xF0\x9F\x98") << PageEncoding::Cp1251;
    QTest::newRow("lone continuation byte") << QByteArray("a\x80") << PageEncoding::Cp1251;
    // C0 AF carries the bits of 2F, a slash, which UTF-8 allows only as a single byte.
    QTest::newRow("overlong slash in two bytes") << QByteArray("\xC0\xAF") << PageEncoding::Cp1251;
    QTest::newRow("overlong two-byte lead C1") << QByteArray("\xC1\xBF") << PageEncoding::Cp1251;
    QTest::newRow("overlong slash in three bytes") << QByteArray("\xE0\x80\xAF") << PageEncoding::Cp1251;
    QTest::newRow("overlong slash in four bytes") << QByteArray("\xF0\x80\x80\xAF") << PageEncoding::Cp1251;
    QTest::newRow("overlong form in a valid page") << hello + "\xC0\xAF" << PageEncoding::Cp1251;
    // ED A0 80 works out to U+D800, a surrogate half, which UTF-8 may not encode.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << PageEncoding::Cp1251;
    // F4 90 80 80 works out to U+110000, one past the last code point; the row with F4 8F BF BF
    // below sits exactly on the limit.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << PageEncoding::Cp1251;
    QTest::newRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << PageEncoding::Cp1251;
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << PageEncoding::Utf8;
    QTest::newRow("lowest two-byte character past C1") << QByteArray("\xC2\xA0") << PageEncoding::Utf8;
    // Well-formed UTF-8 for U+0085, yet in Windows-1251 the same two bytes are В and an ellipsis,
    // as in the sample page with that pair, so the control character counts against UTF-8.
    QTest::newRow("C1 control") << QByteArray("\xC2\x85") << PageEncoding::Cp1251;
}

void TestPageEncoding::guess()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PageEncoding, expected);
    QCOMPARE(GuessPageEncoding(bytes), expected);
}

// Every sequence of up to four bytes in which the bytes after the first two
// are picked from the boundaries of the ranges that matter.
void TestPageEncoding::agreesWithQtDecoderOnShortSequences()
{
    // The length is given because the first byte is NUL, where a plain string constructor would
    // stop.
    const QByteArray edges("\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xFF", 11);
    // The empty tail keeps the bare two-byte sequences in; with 11 one-byte and 121 two-byte tails
    // that makes 133 for each pair of leading bytes.
    QList<QByteArray> tails{QByteArray()};
    for (const char third : edges) {
        tails.append(QByteArray(1, third));
        for (const char fourth : edges)
            tails.append(QByteArray(1, third) + fourth);
    }
    QByteArray bytes;
    QString text;
    // Starting at 0x80 keeps pure ASCII out, which decodes cleanly but is expected to be
    // Windows-1251 and would break the formula below.
    for (int first = 0x80; first < 0x100; ++first) {
        for (int second = 0; second < 0x100; ++second) {
            for (const QByteArray &tail : std::as_const(tails)) {
                bytes = QByteArray(1, char(first)) + char(second) + tail;
                const bool valid = QtDecodesCleanly(bytes, &text);
                // Looks at the decoded text, not the bytes, since 0x85 is harmless as the tail of
                // a longer character and a control only when it decodes to U+0085.
                const bool control = std::any_of(text.cbegin(), text.cend(),
                                                 [](QChar c) { return c.unicode() >= 0x80 && c.unicode() < 0xA0; });
                const PageEncoding expected = valid && !control ? PageEncoding::Utf8 : PageEncoding::Cp1251;
                // Stops at the first mismatch and prints the bytes in hex, because the two
                // encodings alone would not tell which sequence failed.
                if (GuessPageEncoding(bytes) != expected)
                    QFAIL(qPrintable(QStringLiteral("bytes %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
            }
        }
    }
}

void TestPageEncoding::utf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF") + "a" << QStringLiteral("a");
    // The second mark is page content and stays as the character U+FEFF.
    QTest::newRow("only the first byte-order mark dropped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") << QString(QChar(0xFEFF));
    QTest::newRow("Cyrillic") << QStringLiteral("Ёлка и ёж").toUtf8() << QStringLiteral("Ёлка и ёж");
    // After the 4, the first CR stands alone and the second pairs with LF, so three bytes give two
    // breaks.
    QTest::newRow("line ends folded") << QByteArray("1\r\n2\r3\n4\r\r\n5") << QStringLiteral("1\n2\n3\n4\n\n5");
    QTest::newRow("trailing CR LF kept") << QByteArray("a\r\n") << QStringLiteral("a\n");
}

void TestPageEncoding::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Utf8PageText(bytes), text);
}

// Runs with a QCoreApplication and no GUI. The moc include has to come after the class, which is
// defined in this source file.
QTEST_GUILESS_MAIN(TestPageEncoding)
#include "tst_pageencoding.moc"
