// Recovery copies against typing: the keystroke on the generated 20 MB page
// with the page keeper on and off, measured side by side in one run, and the
// time from the last keystroke to the copy being on disk.
//
//   bench_recovery [rounds]
#include "app/PageDocument.h"
#include "app/PageKeeper.h"
#include "app/RecoveryStore.h"
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "editor/Memo.h"
#include "editor/PageText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int PageLineCount = 200000;
constexpr int KeysPerBurst = 60;

struct Editor
{
    Editor(const QString &page, const QString &recoveryFolder)
    {
        memo.resize(800, 600);
        memo.show();
        (void)QTest::qWaitForWindowExposed(&memo);
        document.Restore(page, QString(), FileStamp());
        document.SetModified(true);
        if (!recoveryFolder.isEmpty())
            keeper = std::make_unique<TPageKeeper>(document, &memo, recoveryFolder);
        // The caret in the middle of the page, as an author edits it.
        QTextCursor cursor(memo.document()->findBlockByNumber(PageLineCount / 2));
        memo.setTextCursor(cursor);
        memo.ensureCursorVisible();
        QCoreApplication::processEvents();
    }

    // Processor time of a burst of typed keys, each one painted.
    double TypeBurst()
    {
        const double start = ProcessorMs();
        for (int i = 0; i < KeysPerBurst; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(&memo, &press);
            QCoreApplication::processEvents();
        }
        return (ProcessorMs() - start) / KeysPerBurst;
    }

    TMemo memo;
    TPageDocument document{memo.document()};
    std::unique_ptr<TPageKeeper> keeper;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString page = GeneratePage(PageLineCount);
    std::printf("page: %lld characters, %d lines\n", qlonglong(page.size()), PageLineCount);

    Editor off(page, QString());
    Editor on(page, dir.filePath(QStringLiteral("Recovery")));

    std::vector<double> offKeys, onKeys, ratios, toDisk;
    for (int round = 0; round < rounds; ++round) {
        const double a = off.TypeBurst();
        const double b = on.TypeBurst();
        offKeys.push_back(a);
        onKeys.push_back(b);
        ratios.push_back(b / a);

        // The last key typed; the copy follows a moment later.
        const QString path = on.keeper->Store().OwnCopyPath();
        const QDateTime before = QFileInfo(path).lastModified();
        QElapsedTimer wait;
        wait.start();
        while (QFileInfo(path).lastModified() == before && wait.elapsed() < 10000)
            QTest::qWait(5);
        toDisk.push_back(double(wait.elapsed()));
    }
    // What a copy costs: a snapshot of the page's line copy on the window's
    // thread (only the lines changed since the last one are read), the join
    // of its lines and the write on workers. For comparison, what reading
    // every line out of the document would cost the window's thread.
    TPageText *lines = TPageText::Of(on.memo.document());
    double snapshot = 1e9;
    for (int round = 0; round < rounds; ++round) {
        on.TypeBurst();
        QElapsedTimer taking;
        taking.start();
        (void)lines->TakeNow();
        snapshot = std::min(snapshot, taking.nsecsElapsed() / 1e6);
    }
    const TPageSnapshot taken = lines->TakeNow();
    RecoveryCopy copy;
    const double join = FastestMs(rounds, [&] { taken.Text(copy.text); });
    const double whole = FastestMs(rounds, [&] { (void)on.document.Text(); });
    const double write = FastestMs(rounds, [&] { TRecoveryStore::Write(dir.filePath(QStringLiteral("bench.lmr")), copy); });
    std::printf("keystroke, recovery off: %.3f ms, on: %.3f ms (median of %d bursts of %d keys)\n",
                Median(offKeys), Median(onKeys), rounds, KeysPerBurst);
    std::printf("ratio on/off: %.2fx (goal 1.1x)\n", Median(ratios));
    std::printf("last keystroke to copy on disk: %.0f ms (the copy waits %d ms after the last change)\n",
                Median(toDisk), TPageKeeper::CopyDelayMs);
    std::printf("one copy: the snapshot after a burst %.2f ms of the window's thread; on workers, joining the text "
                "%.1f ms and writing it %.1f ms (reading every line out of the document instead: %.1f ms)\n",
                snapshot, join, write, whole);
    return 0;
}
