// Opening and saving a 100 MB page through the main window's own commands,
// against the bare work underneath measured in the same run: reading the
// file, decoding it and handing the whole text to a plain text edit; and
// encoding the text and writing it. Both sides hold the same text, so the
// ratios show what the commands add (pieces with progress, the checks before
// writing, the safe replacement of the file).
#include "app/LMEditor.h"
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "editor/Memo.h"
#include "markup/PageFile.h"
#include "preview/WebEngineStart.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    UseFreshHome(home);
    PrepareWebEngine();
    QApplication app(argc, argv);
    QTextStream out(stdout);

    const QString page = GeneratePage(1'000'000);
    const QByteArray file = PageFileBytes(page);
    const QString path = home.filePath(QStringLiteral("page.lm"));
    const QString bare = home.filePath(QStringLiteral("bare.lm"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            return 1;
    }
    out << "page: " << file.size() / (1024 * 1024) << " MB, " << page.count(u'\n') + 1 << " lines\n";

    QPlainTextEdit plain;
    plain.resize(535, 368);
    plain.show();
    const double bareOpen = FastestMs(1, [&] {
        plain.setPlainText(PageFileText(ReadAll(path)));
        QApplication::processEvents();
    });
    const double bareSave = FastestMs(1, [&] {
        QFile f(bare);
        if (f.open(QIODevice::WriteOnly))
            f.write(PageFileBytes(plain.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n')));
    });
    plain.clear();

    TForm1 form(SiteAddresses{});
    // Both file dialogs answered with the page, as a user picking it would.
    form.SetFileDialogAnswer([&path](TForm1::FileDialogKind) { return path; });
    form.show();
    const double open = FastestMs(1, [&] {
        form.open1->trigger();
        QApplication::processEvents();
    });
    const bool loaded = form.Memo1->document()->characterCount() - 1 == page.size();
    const double save = FastestMs(1, [&] { form.save1->trigger(); });
    const bool same = ReadAll(path) == file;

    out << "open:  command " << qRound(open) << " ms, bare " << qRound(bareOpen) << " ms, ratio "
        << QString::number(open / bareOpen, 'f', 2) << (loaded ? "" : "  (TEXT INCOMPLETE)") << '\n';
    out << "save:  command " << qRound(save) << " ms, bare " << qRound(bareSave) << " ms, ratio "
        << QString::number(save / bareSave, 'f', 2) << (same ? "" : "  (BYTES DIFFER)") << '\n';
    return loaded && same ? 0 : 1;
}
