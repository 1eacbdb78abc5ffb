// Helper of the end-to-end benchmark (e2e_bench.py):
//
//   bench_e2e_setup --layout
//       prints "window W H" and "memo X Y W H" (the memo in the main window
//       as the program first shows it, in a fresh home), and "vbar X Y W H"
//       (its vertical scroll bar, in window coordinates), so that the plain
//       edit can be given the same place and the mouse can find the bar;
//   bench_e2e_setup --page KIND FILE
//       writes a generated page in Windows-1251 with CR LF line ends, as the
//       program saves pages. KIND: "page LINES" (ordinary lines), "longline"
//       (18 000 ordinary lines, then a line of 1 000 000 characters), or
//       "oneline MIB" (one line of MIB MiB characters).
#include "app/LMEditor.h"
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "editor/Memo.h"
#include "markup/PageFile.h"
#include "preview/WebEngineStart.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

int PrintLayout(int argc, char *argv[])
{
    QTemporaryDir home;
    UseFreshHome(home);
    PrepareWebEngine(); // as the program does
    QApplication app(argc, argv);
    TForm1 form(SiteAddresses{});
    form.show();
    QApplication::processEvents();
    QTextStream out(stdout);
    const QPoint memo = form.Memo1->mapTo(&form, QPoint(0, 0));
    const QScrollBar *bar = form.Memo1->verticalScrollBar();
    const QPoint barAt = bar->mapTo(&form, QPoint(0, 0));
    out << "window " << form.width() << ' ' << form.height() << '\n';
    out << "memo " << memo.x() << ' ' << memo.y() << ' ' << form.Memo1->width() << ' ' << form.Memo1->height()
        << '\n';
    out << "vbar " << barAt.x() << ' ' << barAt.y() << ' ' << bar->width() << ' ' << bar->height() << '\n';
    return 0;
}

QString PageText(const QString &kind, qsizetype size)
{
    constexpr qsizetype MiB = 1024 * 1024;
    if (kind == QStringLiteral("page"))
        return GeneratePage(int(size));
    if (kind == QStringLiteral("longline")) {
        // Last, so that Ctrl+End puts the caret on it.
        return GeneratePage(18000, 7) + GenerateLongLine(1000000, 9);
    }
    if (kind == QStringLiteral("oneline"))
        return GenerateLongLine(size * MiB, 11);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QStringLiteral("--layout"))
        return PrintLayout(argc, argv);
    if (mode != QStringLiteral("--page") || argc < 4) {
        QTextStream(stderr) << "usage: bench_e2e_setup --layout | --page KIND [SIZE] FILE\n";
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const bool sized = kind != QStringLiteral("longline");
    if (sized && argc < 5)
        return 2;
    const QString text = PageText(kind, sized ? QString::fromLocal8Bit(argv[3]).toLongLong() : 0);
    if (text.isEmpty())
        return 2;
    QFile file(QString::fromLocal8Bit(argv[sized ? 4 : 3]));
    const QByteArray bytes = PageFileBytes(text);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
}
