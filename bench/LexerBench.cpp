// Throughput of the markup lexer over a generated 20 MB page, against a
// memchr scan for line ends over the same text, measured in one run.
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "markup/Cp1251.h"
#include "markup/MarkupLexer.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

namespace {

struct Tally
{
    qsizetype lines = 0;
    qsizetype keywords = 0;
    qsizetype numbers = 0;
    qsizetype words = 0;
    qsizetype delimiterRuns = 0;
};

// What colouring does to every line: split it completely and class every
// word, with MarkupRunSplitter as the memo's colouring does.
Tally LexPage(QStringView page)
{
    Tally tally;
    qsizetype words = 0;
    while (!page.isEmpty()) {
        qsizetype end = page.indexOf(u'\n');
        if (end < 0)
            end = page.size();
        MarkupRunSplitter splitter(page.first(end));
        page = page.sliced(std::min(end + 1, page.size()));
        ++tally.lines;
        splitter.ForEachRun([&](const MarkupRuns &runs) {
            tally.delimiterRuns += !runs.delimiters.isEmpty();
            // A line's last word may be empty (the line ends in delimiters);
            // an empty word is Plain.
            words += !runs.word.isEmpty();
            tally.keywords += runs.wordClass == MarkupWordClass::Keyword;
            tally.numbers += runs.wordClass == MarkupWordClass::Number;
        });
    }
    tally.words = words - tally.keywords - tally.numbers;
    return tally;
}

// Line ends by memchr over the bytes of a UTF-16 text: a hit counts only when
// it is a whole code unit (little or big endian alike).
qsizetype CountLineEndsUtf16(QStringView text)
{
    const char *begin = reinterpret_cast<const char *>(text.data());
    const char *end = begin + text.size() * 2;
    const char newline = '\n';
    qsizetype count = 0;
    for (const char *p = begin; p < end;) {
        const void *hit = std::memchr(p, newline, size_t(end - p));
        if (!hit)
            break;
        const char *h = static_cast<const char *>(hit);
        if ((h - begin) % 2 == 0 ? h[1] == 0 : h[-1] == 0)
            count += (h - begin) % 2 == 0 || QSysInfo::ByteOrder == QSysInfo::BigEndian;
        p = h + 1;
    }
    return count;
}

qsizetype CountLineEndsBytes(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    qsizetype count = 0;
    while (p < end) {
        const void *hit = std::memchr(p, '\n', size_t(end - p));
        if (!hit)
            break;
        ++count;
        p = static_cast<const char *>(hit) + 1;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QString page = GeneratePage(200000);
    const QByteArray bytes = EncodeCp1251(page);
    qsizetype cyrillic = 0;
    for (QChar c : page)
        cyrillic += c.unicode() >= 0x0400 && c.unicode() < 0x0460;
    out << "Page: " << page.size() << " characters, " << bytes.size() << " bytes in Windows-1251, "
        << qRound(100.0 * double(cyrillic) / double(page.size())) << "% Cyrillic\n";

    constexpr int Repeats = 7;
    Tally tally;
    qsizetype linesUtf16 = 0;
    qsizetype linesBytes = 0;
    const double lexMs = FastestMs(Repeats, [&] { tally = LexPage(page); });
    const double memchrUtf16Ms = FastestMs(Repeats, [&] { linesUtf16 = CountLineEndsUtf16(page); });
    const double memchrBytesMs = FastestMs(Repeats, [&] { linesBytes = CountLineEndsBytes(bytes); });

    out << "Lexed " << tally.lines << " lines: " << tally.words << " plain words, " << tally.keywords << " keywords, "
        << tally.numbers << " numbers, " << tally.delimiterRuns << " delimiter runs\n";
    out << "memchr line ends (UTF-16 text): " << linesUtf16 << ", (Windows-1251 bytes): " << linesBytes << "\n";
    out << Qt::fixed << qSetRealNumberPrecision(2);
    out << "lexer:                          " << lexMs << " ms (" << double(page.size()) / lexMs / 1000.0
        << " M characters/s)\n";
    out << "memchr over the same UTF-16 text: " << memchrUtf16Ms << " ms\n";
    out << "memchr over the Windows-1251 bytes: " << memchrBytesMs << " ms\n";
    out << "RATIO lexer / memchr (same text):          " << lexMs / memchrUtf16Ms << "x (goal <= 8x)\n";
    out << "RATIO lexer / memchr (Windows-1251 bytes): " << lexMs / memchrBytesMs << "x\n";
    return 0;
}
