// The page file format: bytes to text and back.
#include "markup/Cp1251.h"
#include "markup/PageFile.h"

#include <QTest>

namespace {

// Returns the values 0 to 255 in order, so LF, VT, FF and CR stand side by side, which
// lineEndsBecomeCrLf relies on.
QByteArray EveryByte()
{
    QByteArray bytes;
    // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
    // would not end.
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

class TestPageFile : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void bytes_data();
    void bytes();
    void everyByteValueSurvives();
    void lineEndsBecomeCrLf();
    void oneLine_data();
    void oneLine();
};

void TestPageFile::text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("lone LF") << QByteArray("a\nb") << QStringLiteral("a\nb");
    // Only CR followed by LF is a pair; in the reverse order each byte is a break of its own.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringLiteral("a\n\nb");
    QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("mixed line ends") << QByteArray("1\r2\n3\r\n4\n\n5\r\r6") << QStringLiteral("1\n2\n3\n4\n\n5\n\n6");
    QTest::newRow("trailing CR LF kept") << QByteArray("a\r\n") << QStringLiteral("a\n");
    QTest::newRow("trailing lone CR") << QByteArray("a\r") << QStringLiteral("a\n");
    QTest::newRow("only a CR") << QByteArray("\r") << QStringLiteral("\n");
    QTest::newRow("Cyrillic") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QStringLiteral("Привет");
    // Both sides give the length 4, since a constructor that looks for the terminator would stop
    // at the first NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0\0b", 4) << QString(QStringLiteral("a\0\0b").data(), 4);
    // Windows-1251 assigns nothing to 0x98, so it is kept as U+0098, which lets
    // everyByteValueSurvives write it back.
    QTest::newRow("undefined byte 0x98") << QByteArray("\x98") << QString(QChar(0x98));
}

void TestPageFile::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(PageFileText(bytes), text);
    // The same page kept as its folded bytes: one byte a character, read
    // whole or in parts, and its line ends found in the bytes.
    QByteArray folded = bytes;
    // Folds the copy in place, and must come before FromFoldedCp1251: a CR LF left in would count
    // as two characters and upset the size and positions compared below.
    FoldPageLineEnds(folded);
    const LoadedPage page = LoadedPage::FromFoldedCp1251(folded);
    QCOMPARE(page.Size(), text.size());
    QCOMPARE(page.Text(), text);
    QCOMPARE(page.LineEndCount(), text.count(u'\n'));
    // On a page without breaks indexOf gives -1, so NextLineEnd has to give -1 too.
    QCOMPARE(page.NextLineEnd(0), text.indexOf(u'\n'));
    QString buffer;
    // The end position is included, so a read starting there must come back empty; an empty page
    // still gets that one read.
    for (qsizetype from = 0; from <= text.size(); ++from)
        QCOMPARE(page.Read(from, text.size(), buffer).toString(), text.sliced(from));
}

void TestPageFile::bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty text") << QString() << QByteArray();
    QTest::newRow("one line, no break added") << QStringLiteral("^br^") << QByteArray("^br^");
    QTest::newRow("lines joined by CR LF") << QStringLiteral("a\nb\nc") << QByteArray("a\r\nb\r\nc");
    // The break at the end stands for an empty last line and must not be trimmed.
    QTest::newRow("trailing empty line") << QStringLiteral("a\n") << QByteArray("a\r\n");
    QTest::newRow("empty lines") << QStringLiteral("\n\n") << QByteArray("\r\n\r\n");
    QTest::newRow("Cyrillic and NBSP") << QStringLiteral("Я\u00A0ё") << QByteArray("\xdf\xa0\xb8");
}

void TestPageFile::bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PageFileBytes(text), bytes);
}

// A file of every byte value, with its line breaks already CR LF, comes back
// byte for byte.
void TestPageFile::everyByteValueSurvives()
{
    QByteArray file;
    for (int b = 0; b < 256; ++b) {
        // A lone CR or LF would be written back as CR LF and the bytes would differ, so the two
        // appear only as the pair added after the loop.
        if (b == '\r' || b == '\n')
            continue;
        file.append(static_cast<char>(b));
    }
    file.append("\r\n");
    // Doubling puts one pair in mid-file and one at the end, 512 bytes in all.
    file.append(file);
    const QString text = PageFileText(file);
    // Each of the two CR LF pairs becomes one character, so 512 bytes give 510.
    QCOMPARE(text.size(), file.size() - 2);
    QCOMPARE(FirstNonCp1251(text), -1);
    QCOMPARE(PageFileBytes(text), file);
}

void TestPageFile::lineEndsBecomeCrLf()
{
    QByteArray expected = EveryByte();
    // These four bytes are neighbours in EveryByte. Its LF and CR both stand alone, so each grows
    // to CR LF and the file from 256 to 258 bytes.
    expected.replace("\n\v\f\r", "\r\n\v\f\r\n");
    QCOMPARE(PageFileBytes(PageFileText(EveryByte())), expected);
}

void TestPageFile::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("two lines") << QStringLiteral("^br^\nabc") << QStringLiteral("^br^abc");
    QTest::newRow("trailing break adds nothing") << QStringLiteral("^br^\nabc\n") << QStringLiteral("^br^abc");
    // Only the break goes: the blank before it and the blank after it meet as two.
    QTest::newRow("blanks at line ends stay") << QStringLiteral(" a \n b ") << QStringLiteral(" a  b ");
    QTest::newRow("empty page") << QString() << QString();
    QTest::newRow("only breaks") << QStringLiteral("\n\n\n") << QString();
    // The result is 45000 characters, which shows that joining neither cuts nor wraps a long line.
    QTest::newRow("long line whole") << QString(40000, u'x') + u'\n' + QString(5000, u'y')
                                     << QString(40000, u'x') + QString(5000, u'y');
}

void TestPageFile::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(OneLinePage(text), line);
}

// No application object is created, so a test added here cannot rely on one, for example for an
// event loop.
QTEST_APPLESS_MAIN(TestPageFile)

#include "tst_pagefile.moc"
