// The highlighting memo against a plain QPlainTextEdit (no colours: the
// floor) and a QPlainTextEdit with a QSyntaxHighlighter doing the same
// colouring (the usual approach), side by side in one run. Every editor runs
// in a process of its own so that peak memory is its own; the parent
// generates the pages, runs the rounds and prints medians and ratios.
#include "bench/BenchCommon.h"
#include "bench/PageGenerator.h"
#include "editor/HighlightLayout.h"
#include "editor/HighlightRules.h"
#include "editor/MarkupChecker.h"
#include "editor/Memo.h"
#include "preview/PagePreviewPane.h"
#include "editor/SpellMarker.h"
#include "platform/ThreadTime.h"
#include "spell/SpellChecker.h"
#include "preview/WebEngineStart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextStream>
#include <QTimer>

#include <array>
#include <memory>

#ifdef Q_OS_WIN
#include <psapi.h>
#include <windows.h>
#endif

namespace {

const QString Plain = QStringLiteral("plain");
const QString Memo = QStringLiteral("memo");
const QString Highlighter = QStringLiteral("highlighter");
// TMemo with the markup check on and the page preview shown beside it.
const QString Checked = QStringLiteral("checked");
// TMemo with the spelling check on (the system's dictionaries).
const QString Spelling = QStringLiteral("spelling");
const QString PageScenario = QStringLiteral("page");
const QString LongLineScenario = QStringLiteral("longlines");
const QString OneLineScenario = QStringLiteral("oneline");

constexpr int PageLineCount = 200000;
constexpr qsizetype LongLine = 200000;
constexpr qsizetype HugeLine = 1000000;
constexpr int NormalLinesAround = 3000;
// Pages of one line, in characters (bytes of the page file).
constexpr qsizetype MiB = qsizetype(1) << 20;
constexpr std::array<qsizetype, 3> OneLineSizes = {4 * MiB, 16 * MiB, 64 * MiB};
// The program opens pages from four of these on in pieces with a progress
// window, which lets the window repaint between the pieces.
constexpr qsizetype LoadChunk = MiB;
constexpr qsizetype LargePage = 4 * LoadChunk;

// ---- Memory ----

// Peak and current resident memory of this process in megabytes.
double PeakMemoryMb()
{
#if defined(Q_OS_LINUX)
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    return 0;
#else
    return 0;
#endif
}

// Milliseconds the calling thread has spent ready to run but waiting for a
// processor (Linux; 0 elsewhere).
double WaitingForProcessorMs()
{
#if defined(Q_OS_LINUX)
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (stat.open(QIODevice::ReadOnly))
        return stat.readAll().split(' ').value(1).toDouble() / 1e6;
#endif
    return 0;
}

// ---- The editors ----

class MarkupHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        for (const QTextLayout::FormatRange &range : MarkupFormats(text))
            setFormat(range.start, range.length, range.format);
    }
};

// The memo as the main window runs it with both switched on: the checker
// on it, the preview pane (a window of its own here) following it.
class CheckedMemo : public TMemo
{
public:
    CheckedMemo() : m_checker(this), m_preview(this, QStringLiteral("http://lumeridge.example"))
    {
        m_checker.SetEnabled(true);
        m_preview.resize(500, 600);
    }

    const TPagePreviewPane &Preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override
    {
        TMemo::showEvent(event);
        m_preview.show();
    }

private:
    TMarkupChecker m_checker;
    TPagePreviewPane m_preview;
};

std::unique_ptr<QPlainTextEdit> MakeEditor(const QString &variant)
{
    std::unique_ptr<QPlainTextEdit> editor;
    if (variant == Checked) {
        editor = std::make_unique<CheckedMemo>();
    } else if (variant == Memo || variant == Spelling) {
        editor = std::make_unique<TMemo>();
    } else {
        editor = std::make_unique<QPlainTextEdit>();
        editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        if (variant == Highlighter)
            new MarkupHighlighter(editor->document());
    }
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setPointSize(10);
    editor->setFont(font);
    editor->resize(1000, 700);
    return editor;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// ---- One child process: one editor, one page ----

class Child
{
public:
    Child(const QString &variant, const QString &file) : m_variant(variant), m_file(file) {}

    int Run(const QString &scenario)
    {
        m_editor = MakeEditor(m_variant);
        if (m_variant == Spelling) {
            // Loaded before the page, as the program has it by the time a
            // page is typed in; the cache starts empty.
            auto checker = std::make_shared<SpellChecker>();
            if (!checker->IsAvailable())
                qFatal("no dictionaries: %s", qPrintable(checker->MissingDictionariesHint()));
            m_marker = std::make_unique<TSpellMarker>(static_cast<TMemo *>(m_editor.get()));
            m_marker->SetChecker(std::move(checker));
            m_marker->SetEnabled(true);
        }
        m_editor->show();
        if (!QTest::qWaitForWindowExposed(m_editor.get()))
            return 1;
        m_editor->viewport()->installEventFilter(&m_counter);
        QCoreApplication::processEvents();
        Report(QStringLiteral("baseline_mb"), PeakMemoryMb());

        QString text = ReadPage();
        Measure(QStringLiteral("load"), [&] {
            const int before = m_counter.paints;
            if ((m_variant == Memo || m_variant == Spelling) && text.size() >= LargePage)
                LoadInPieces(text);
            else
                m_editor->setPlainText(text);
            text = QString();
            m_editor->viewport()->update();
            WaitForPaint(before);
            // A huge line changed in pieces is drawn once the program waits
            // for input again.
            if (auto *memo = dynamic_cast<TMemo *>(m_editor.get());
                memo && memo->HighlightLayout()->IsSettling(memo->document()->firstBlock())) {
                while (memo->HighlightLayout()->IsSettling(memo->document()->firstBlock()))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const int settled = m_counter.paints;
                WaitForPaint(settled);
            }
        });
        // The memo counts wrapped lines in the background after a load; let it
        // finish (its time is reported) before timing single keystrokes.
        if (auto *memo = dynamic_cast<TMemo *>(m_editor.get())) {
            Measure(QStringLiteral("count_pass"), [&] {
                while (!memo->HighlightLayout()->DisplayLinesCounted())
                    QCoreApplication::processEvents();
            });
        }
        Settle();

        if (scenario == PageScenario)
            RunPage();
        else if (scenario == OneLineScenario)
            RunOneLine();
        else
            RunLongLines();
        Report(QStringLiteral("peak_mb"), PeakMemoryMb());
        return 0;
    }

private:
    QString ReadPage()
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the page");
        QString text(file.size() / 2, Qt::Uninitialized);
        file.read(reinterpret_cast<char *>(text.data()), file.size());
        return text;
    }

    // What the program's open command does with a large page: the text goes
    // into the document a piece at a time with no undo history, and the
    // progress window lets the memo repaint after every piece.
    void LoadInPieces(const QString &text)
    {
        QTextDocument *document = m_editor->document();
        document->setUndoRedoEnabled(false);
        m_editor->clear();
        QTextCursor cursor(document);
        for (qsizetype at = 0; at < text.size(); at += LoadChunk) {
            cursor.insertText(QStringView(text).mid(at, LoadChunk).toString());
            QCoreApplication::processEvents();
        }
        document->setUndoRedoEnabled(true);
        m_editor->moveCursor(QTextCursor::Start);
    }

    void Report(const QString &name, double value)
    {
        m_reported[name] = value;
        QTextStream(stdout) << name << ' ' << value << Qt::endl;
    }

    // Processor and wall time of work, in milliseconds.
    template <typename Work> void Measure(const QString &name, Work work)
    {
        QElapsedTimer wall;
        const double start = ProcessorMs();
        wall.start();
        work();
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        Report(name, ProcessorMs() - start);
        Report(name + QStringLiteral("_wall"), wallMs);
    }

    // The median processor and wall time of one of count repetitions of
    // work: a repetition interrupted by the rest of the machine drops out.
    template <typename Work> void MeasureEach(const QString &name, int count, Work work)
    {
        std::vector<double> cpu;
        std::vector<double> threadTimes;
        std::vector<double> wallTimes;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer wall;
            const double start = ProcessorMs();
            const double threadStart = ThreadProcessorMs();
            wall.start();
            work();
            cpu.push_back(ProcessorMs() - start);
            threadTimes.push_back(ThreadProcessorMs() - threadStart);
            wallTimes.push_back(double(wall.nsecsElapsed()) / 1e6);
        }
        Report(name, Median(cpu));
        Report(name + QStringLiteral("_thread"), Median(threadTimes));
        Report(name + QStringLiteral("_wall"), Median(wallTimes));
    }

    // Keys typed as a user types them: one every intervalMs by the clock,
    // whatever the window is doing, with the program running freely in
    // between (the check, the preview and the spelling's timers fire, and
    // any work they do on the window's thread delays a key that comes
    // meanwhile). For each key: the time from its moment to its repaint
    // (wall, waiting for a busy window included), and the window thread's
    // processor time for it; and the window thread's processor time over
    // the whole run, per key; and how long of each key the window's thread
    // was ready but waited for a processor (Linux), and how late the window
    // took the key up (busy with something else, or the timer's own delay).
    void TypeAsAUser(const QString &name, int keys, int intervalMs)
    {
        std::vector<double> latency;
        std::vector<double> threadTimes;
        std::vector<double> waits;
        std::vector<double> late;
        QElapsedTimer clock;
        clock.start();
        const double sessionStart = ThreadProcessorMs();
        for (int i = 1; i <= keys; ++i) {
            const qint64 due = qint64(i) * intervalMs;
            if (clock.elapsed() < due) {
                QEventLoop wait;
                QTimer::singleShot(std::chrono::milliseconds(due - clock.elapsed()), Qt::PreciseTimer, &wait,
                                   &QEventLoop::quit);
                wait.exec();
            }
            late.push_back(double(clock.nsecsElapsed()) / 1e6 - double(due));
            const double threadStart = ThreadProcessorMs();
            const double waitStart = WaitingForProcessorMs();
            Key(Qt::Key_X);
            // Read first: the other figures' own reading is not the key's.
            latency.push_back(double(clock.nsecsElapsed()) / 1e6 - double(due));
            threadTimes.push_back(ThreadProcessorMs() - threadStart);
            waits.push_back(WaitingForProcessorMs() - waitStart);
        }
        const double session = ThreadProcessorMs() - sessionStart;
        // How long after the last key the preview shows it, loaded and in
        // place (the goal: half a second).
        if (const auto *checked = dynamic_cast<const CheckedMemo *>(m_editor.get())) {
            const TPagePreviewPane &preview = checked->Preview();
            const int revision = m_editor->document()->revision();
            bool shown = false;
            QMetaObject::Connection updated = QObject::connect(&preview, &TPagePreviewPane::Updated, &preview, [&] {
                shown = shown || preview.Revision() == revision;
            });
            while (!shown && clock.elapsed() < qint64(keys) * intervalMs + 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QObject::disconnect(updated);
            Report(name + QStringLiteral("_preview_wall"),
                   double(clock.nsecsElapsed()) / 1e6 - double(keys) * intervalMs);
        }
        Report(name + QStringLiteral("_thread"), Median(threadTimes));
        Report(name + QStringLiteral("_wall"), Median(latency));
        Report(name + QStringLiteral("_worst_wall"), *std::max_element(latency.begin(), latency.end()));
        Report(name + QStringLiteral("_busy"), session / keys);
        Report(name + QStringLiteral("_waiting_wall"), Median(waits));
        Report(name + QStringLiteral("_late_wall"), Median(late));
    }

    // The loop waits for events as a program's does: keys typed on a huge
    // line go in when the program is about to wait for input. The timer
    // bounds each wait.
    void WaitForPaint(int before)
    {
        QTimer wake;
        wake.start(20);
        QElapsedTimer timer;
        timer.start();
        while (m_counter.paints == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // A key with its repaint.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int before = m_counter.paints;
        QTest::keyClick(m_editor.get(), key, modifiers);
        WaitForPaint(before);
    }

    void PlaceCaret(int blockNumber, double fraction)
    {
        const QTextBlock block = m_editor->document()->findBlockByNumber(blockNumber);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(double(block.length() - 1) * fraction));
        const int before = m_counter.paints;
        m_editor->setTextCursor(cursor);
        m_editor->ensureCursorVisible();
        m_editor->viewport()->update();
        WaitForPaint(before);
        Settle();
    }

    void RunPage()
    {
        constexpr int Keys = 40;
        constexpr int PausedKeys = 20;
        constexpr int KeyPauseMs = 450;
        constexpr int Pages = 30;
        constexpr int Jumps = 5;
        const int blocks = m_editor->document()->blockCount();

        PlaceCaret(blocks / 2, 0.5);
        MeasureEach(QStringLiteral("key_middle"), Keys, [&] { Key(Qt::Key_X); });
        // Keystrokes with pauses long enough for the check (300 ms after the
        // last edit), the preview (250 ms) and the spelling's pause to run
        // between and during them.
        TypeAsAUser(QStringLiteral("key_paused"), PausedKeys, KeyPauseMs);
        MeasureEach(QStringLiteral("page_down"), Pages, [&] { Key(Qt::Key_PageDown); });

        Key(Qt::Key_End, Qt::ControlModifier);
        Settle();
        MeasureEach(QStringLiteral("key_end"), Keys, [&] { Key(Qt::Key_X); });

        for (int i = 0; i < Jumps; ++i) {
            Key(Qt::Key_Home, Qt::ControlModifier);
            Settle();
            MeasureEach(QStringLiteral("jump_end"), 1, [&] { Key(Qt::Key_End, Qt::ControlModifier); });
            Settle();
        }
    }

    void RunLongLines()
    {
        constexpr int Keys = 15;
        const int longBlock = NormalLinesAround;
        const int hugeBlock = 2 * NormalLinesAround + 1;

        Measure(QStringLiteral("show_long"), [&] { PlaceCaret(longBlock, 0.5); });
        MeasureEach(QStringLiteral("key_long"), Keys, [&] { Key(Qt::Key_X); });

        // The 1M-character line: the longest single step the user waits for.
        double longest = 0;
        auto step = [&](const QString &name, auto work) {
            QElapsedTimer wall;
            wall.start();
            work();
            const double ms = double(wall.nsecsElapsed()) / 1e6;
            Report(name, ms);
            longest = std::max(longest, ms);
        };
        step(QStringLiteral("huge_show_wall"), [&] { PlaceCaret(hugeBlock, 0.5); });
        step(QStringLiteral("huge_key_wall"), [&] { Key(Qt::Key_X); });
        MeasureEach(QStringLiteral("huge_keys"), 5, [&] { Key(Qt::Key_X); });
        // At rest with the caret blinking on the line: processor time of two
        // seconds of nothing happening.
        m_editor->activateWindow();
        m_editor->setFocus();
        Settle();
        Measure(QStringLiteral("huge_idle_2s"), [&] {
            QEventLoop rest;
            QTimer::singleShot(2000, &rest, &QEventLoop::quit);
            rest.exec();
        });
        step(QStringLiteral("huge_page_down_wall"), [&] { Key(Qt::Key_PageDown); });
        step(QStringLiteral("huge_rewrap_wall"), [&] {
            const int before = m_counter.paints;
            m_editor->resize(900, 700);
            WaitForPaint(before);
        });
        step(QStringLiteral("huge_end_wall"), [&] { Key(Qt::Key_End, Qt::ControlModifier); });
        Report(QStringLiteral("huge_longest_wall"), longest);

        // Keys on an ordinary line with the 1M line laid out further down:
        // what they cost on any page (once the count of wrapped lines that
        // the re-wrap started is done, as after a load).
        if (auto *memo = dynamic_cast<TMemo *>(m_editor.get())) {
            while (!memo->HighlightLayout()->DisplayLinesCounted())
                QCoreApplication::processEvents();
        }
        PlaceCaret(hugeBlock - 100, 0.5);
        MeasureEach(QStringLiteral("key_near_huge"), Keys, [&] { Key(Qt::Key_X); });
    }

    // A page of one long line: the open is measured by Run(); then the steps
    // a user takes at once, each with its wall time, and the longest.
    void RunOneLine()
    {
        double longest = Measured(QStringLiteral("load_wall"));
        auto step = [&](const QString &name, auto work) {
            QElapsedTimer wall;
            const double start = ProcessorMs();
            wall.start();
            work();
            const double ms = double(wall.nsecsElapsed()) / 1e6;
            Report(name, ProcessorMs() - start);
            Report(name + QStringLiteral("_wall"), ms);
            longest = std::max(longest, ms);
        };
        step(QStringLiteral("line_end"), [&] { Key(Qt::Key_End, Qt::ControlModifier); });
        step(QStringLiteral("line_key_end"), [&] { Key(Qt::Key_X); });
        step(QStringLiteral("line_key_end2"), [&] { Key(Qt::Key_Y); });
        step(QStringLiteral("line_page_up"), [&] { Key(Qt::Key_PageUp); });
        Report(QStringLiteral("line_longest_wall"), longest);
    }

    double Measured(const QString &name) const { return m_reported.value(name); }

    QString m_variant;
    QString m_file;
    QMap<QString, double> m_reported;
    std::unique_ptr<QPlainTextEdit> m_editor;
    std::unique_ptr<TSpellMarker> m_marker; // goes before the editor
    PaintCounter m_counter;
};

// ---- The parent: pages, rounds, table ----

bool WritePage(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char *>(text.constData()), text.size() * 2) == text.size() * 2;
}

QString LongLinesPage()
{
    const QString normal = GeneratePage(NormalLinesAround, 7);
    return normal + GenerateLongLine(LongLine, 8) + u'\n' + normal + GenerateLongLine(HugeLine, 9) + u'\n' + normal;
}

using Samples = QMap<QString, std::vector<double>>; // measure -> values over rounds

bool RunChild(const QString &variant, const QString &scenario, const QString &file, Samples &samples)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, scenario, file,
                                                          QStringLiteral("-platform"), QStringLiteral("offscreen")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        QTextStream(stderr) << "child " << variant << ' ' << scenario << " failed\n";
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            samples[QString::fromLatin1(parts[0])].push_back(parts[1].toDouble());
    }
    return true;
}

struct Row
{
    const char *label;
    const char *key;
    double goal; // ratio to the floor; 0: none
};

void PrintTable(QTextStream &out, const QString &title, const QList<Row> &rows, QMap<QString, Samples> &byVariant)
{
    out << "\n" << title << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("measure"), -34)
               .arg(QStringLiteral("floor"), 10)
               .arg(QStringLiteral("TMemo"), 10)
               .arg(QStringLiteral("ratio"), 7)
               .arg(QStringLiteral("goal"), 6)
               .arg(QStringLiteral("highlighter"), 12)
               .arg(QStringLiteral("ratio"), 7);
    for (const Row &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        const double floor = Median(byVariant[Plain][key]);
        const double memo = Median(byVariant[Memo][key]);
        const double usual = Median(byVariant[Highlighter][key]);
        auto ratio = [floor](double v) {
            return floor > 0 && v > 0 ? QString::number(v / floor, 'f', 2) + u'x' : QStringLiteral("-");
        };
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(QString::fromLatin1(row.label), -34)
                   .arg(floor, 10, 'f', 2)
                   .arg(memo, 10, 'f', 2)
                   .arg(ratio(memo), 7)
                   .arg(row.goal > 0 ? QString::number(row.goal, 'f', 1) + u'x' : QStringLiteral("-"), 6)
                   .arg(usual, 12, 'f', 2)
                   .arg(ratio(usual), 7);
    }
}

// TMemo with a feature on against TMemo alone, row by row.
void PrintComparison(QTextStream &out, const QString &title, const QString &variant, const QList<Row> &rows,
                     QMap<QString, Samples> &byVariant)
{
    out << "\n" << title << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("measure"), -50)
               .arg(QStringLiteral("off"), 10)
               .arg(QStringLiteral("on"), 10)
               .arg(QStringLiteral("ratio"), 7)
               .arg(QStringLiteral("goal"), 6);
    for (const Row &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        const double off = Median(byVariant[Memo][key]);
        const double on = Median(byVariant[variant][key]);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(QString::fromLatin1(row.label), -50)
                   .arg(off, 10, 'f', 2)
                   .arg(on, 10, 'f', 2)
                   .arg(off > 0 ? QString::number(on / off, 'f', 2) + u'x' : QStringLiteral("-"), 7)
                   .arg(row.goal > 0 ? QString::number(row.goal, 'f', 1) + u'x' : QStringLiteral("-"), 6);
    }
}

// The keystroke rows both comparisons share.
QList<Row> KeystrokeRows(double goal)
{
    return {{"keystroke in the middle, window thread (ms)", "key_middle_thread", goal},
            {"keystroke in the middle, wall (ms)", "key_middle_wall", goal},
            {"keystroke at the end, window thread (ms)", "key_end_thread", goal},
            {"keystroke at the end, wall (ms)", "key_end_wall", goal},
            {"typed keys: key to repaint, wall (ms)", "key_paused_wall", goal},
            {"typed keys: window thread per key (ms)", "key_paused_thread", goal},
            {"typed keys: slowest key to repaint, wall (ms)", "key_paused_worst_wall", 0},
            {"typed keys: window thread per 450 ms (ms)", "key_paused_busy", 0},
            {"typed keys: window thread waiting for a core (ms)", "key_paused_waiting_wall", 0},
            {"typed keys: key's moment to the window taking it (ms)", "key_paused_late_wall", 0},
            {"keystroke in the middle, whole process (ms)", "key_middle", 0},
            {"keystroke at the end, whole process (ms)", "key_end", 0}};
}

int RunParent(int rounds, QString only, qsizetype largestLine)
{
    // "checked" and "spelling": the 20 MB page with TMemo alone and with the
    // markup check and preview, or the spelling, on; nothing else.
    QStringList variants = {Plain, Memo, Highlighter, Checked};
    bool runSpelling = true;
    if (only == Checked || only == Spelling) {
        variants = {Memo};
        if (only == Checked)
            variants.append(Checked);
        runSpelling = only == Spelling;
        only = PageScenario;
    }
    const bool comparisonOnly = variants.size() < 4;
    const bool runPage = only.isEmpty() || only == PageScenario;
    const bool runLongLines = only.isEmpty() || only == LongLineScenario;
    const bool runOneLine = only.isEmpty() || only == OneLineScenario;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString pageFile = dir.filePath(QStringLiteral("page.utf16"));
    const QString longFile = dir.filePath(QStringLiteral("longlines.utf16"));
    auto oneLineFile = [&dir](qsizetype size) { return dir.filePath(QStringLiteral("line%1.utf16").arg(size)); };
    if (runPage) {
        const QString page = GeneratePage(PageLineCount);
        out << "20 MB page: " << PageLineCount << " lines, " << page.size() << " characters\n";
        if (!WritePage(pageFile, page))
            return 1;
    }
    if (runLongLines) {
        if (!WritePage(longFile, LongLinesPage()))
            return 1;
        out << "Long lines page: " << 3 * NormalLinesAround << " normal lines, one of " << LongLine << " and one of "
            << HugeLine << " characters, word wrap on\n";
    }
    if (runOneLine) {
        for (qsizetype size : OneLineSizes) {
            if (size <= largestLine && !WritePage(oneLineFile(size), GenerateLongLine(size, 11)))
                return 1;
        }
        out << "One-line pages of 4, 16 and 64 MiB characters, word wrap on; TMemo opens them in 1 MiB pieces "
               "with a repaint after each, as the open command does; the plain edit gets setPlainText\n";
    }
    out << "Times are processor milliseconds per operation, each with its repaint (medians of " << rounds
        << " rounds, every editor in a process of its own); wall times follow.\n";
    out.flush();

    QMap<QString, Samples> page;
    QMap<QString, Samples> longLines;
    std::array<QMap<QString, Samples>, OneLineSizes.size()> oneLine;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &variant : variants) {
            if ((runPage && !RunChild(variant, PageScenario, pageFile, page[variant])) ||
                (runLongLines && variant != Checked && !RunChild(variant, LongLineScenario, longFile, longLines[variant])))
                return 1;
            // A syntax highlighter colours a whole line in one go: on these
            // lines it does not finish.
            for (size_t i = 0;
                 runOneLine && variant != Highlighter && variant != Checked && i < OneLineSizes.size() && OneLineSizes[i] <= largestLine;
                 ++i) {
                if (!RunChild(variant, OneLineScenario, oneLineFile(OneLineSizes[i]), oneLine[i][variant]))
                    return 1;
            }
        }
        if (runPage && runSpelling && !RunChild(Spelling, PageScenario, pageFile, page[Spelling]))
            return 1;
        out << "round " << round + 1 << " done\n";
        out.flush();
    }

    if (runPage && !comparisonOnly) {
        PrintTable(out, QStringLiteral("20 MB page, processor time"),
                   {{"load to first paint (ms)", "load", 1.1},
                    {"keystroke in the middle (ms)", "key_middle", 2.0},
                    {"keystroke at the end (ms)", "key_end", 2.0},
                    {"page down (ms)", "page_down", 1.5},
                    {"jump to the end (ms)", "jump_end", 1.5},
                    {"peak memory, whole process (MB)", "peak_mb", 1.1},
                    {"memory before loading (MB)", "baseline_mb", 0}},
                   page);
        PrintTable(out, QStringLiteral("20 MB page, wall time"),
                   {{"load to first paint (ms)", "load_wall", 1.1},
                    {"keystroke in the middle (ms)", "key_middle_wall", 2.0},
                    {"keystroke at the end (ms)", "key_end_wall", 2.0},
                    {"page down (ms)", "page_down_wall", 1.5},
                    {"jump to the end (ms)", "jump_end_wall", 1.5}},
                   page);
    }
    if (runPage && variants.contains(Checked)) {
        QList<Row> rows = KeystrokeRows(1.2);
        rows.append({{"typed keys: last key to the preview showing it, goal 500 (ms)", "key_paused_preview_wall", 0},
                     {"load to first paint (ms)", "load", 0},
                     {"peak memory, whole process (MB)", "peak_mb", 0}});
        PrintComparison(out,
                        QStringLiteral("20 MB page, TMemo with the markup check on and the page preview shown "
                                       "(on) against TMemo alone (off)"),
                        Checked, rows, page);
    }
    if (runPage && runSpelling) {
        QList<Row> rows = KeystrokeRows(1.2);
        rows.append({{"page down, window thread (ms)", "page_down_thread", 1.3},
                     {"page down, wall (ms)", "page_down_wall", 1.3},
                     {"jump to the end, window thread (ms)", "jump_end_thread", 1.3},
                     {"jump to the end, wall (ms)", "jump_end_wall", 1.3},
                     {"page down, whole process (ms)", "page_down", 0},
                     {"jump to the end, whole process (ms)", "jump_end", 0},
                     {"peak memory, whole process (MB)", "peak_mb", 0}});
        PrintComparison(out, QStringLiteral("20 MB page, TMemo with the spelling check on against off"), Spelling,
                        rows, page);
    }
    if (runPage) {
        out << "Typed keys: a key every 450 ms by the clock, the program running freely in between; "
               "\"window thread\" is the processor time of the window's thread alone (the workers' is in "
               "\"whole process\")\n";
    }
    if (runPage) {
        out << "TMemo's background count of wrapped lines after the load: "
            << Median(page[Memo][QStringLiteral("count_pass")]) << " ms processor, "
            << Median(page[Memo][QStringLiteral("count_pass_wall")]) << " ms wall, in slices of a few ms\n";
    }
    if (runLongLines) {
        PrintTable(out, QStringLiteral("Long lines, word wrap on"),
                   {{"show the 200k line (ms)", "show_long", 0},
                    {"keystroke on the 200k line (ms)", "key_long", 1.5},
                    {"keystroke on the 200k line, wall", "key_long_wall", 1.5},
                    {"1M line: scroll to it, wall (ms)", "huge_show_wall", 0},
                    {"1M line: keystroke, wall (ms)", "huge_key_wall", 0},
                    {"1M line: keystroke, median of 5 (ms)", "huge_keys", 0},
                    {"1M line: keystroke, median of 5, wall", "huge_keys_wall", 0},
                    {"1M line: 2 s at rest, caret on it (ms)", "huge_idle_2s", 0},
                    {"1M line: page down, wall (ms)", "huge_page_down_wall", 0},
                    {"1M line: re-wrap, wall (ms)", "huge_rewrap_wall", 0},
                    {"1M line: jump to end, wall (ms)", "huge_end_wall", 0},
                    {"1M line: longest step, wall (ms)", "huge_longest_wall", 0},
                    {"ordinary line, 1M line laid out: keystroke (ms)", "key_near_huge", 1.3},
                    {"peak memory, whole process (MB)", "peak_mb", 1.1}},
                   longLines);
        out << "Goal for the 1M line: no step longer than 2000 ms. TMemo's longest: "
            << Median(longLines[Memo][QStringLiteral("huge_longest_wall")]) << " ms\n";
    }
    for (size_t i = 0; runOneLine && i < OneLineSizes.size() && OneLineSizes[i] <= largestLine; ++i) {
        PrintTable(out, QStringLiteral("One line of %1 MiB, word wrap on").arg(OneLineSizes[i] / MiB),
                   {{"open to first paint (ms)", "load", 1.5},
                    {"open to first paint, wall (ms)", "load_wall", 1.5},
                    {"jump to the end, wall (ms)", "line_end_wall", 1.5},
                    {"keystroke at the end, wall (ms)", "line_key_end_wall", 1.5},
                    {"second keystroke, wall (ms)", "line_key_end2_wall", 1.5},
                    {"page up, wall (ms)", "line_page_up_wall", 1.5},
                    {"longest step, wall (ms)", "line_longest_wall", 0},
                    {"peak memory, whole process (MB)", "peak_mb", 1.1}},
                   oneLine[i]);
        out << "Goal: no step longer than 2000 ms. TMemo's longest: "
            << Median(oneLine[i][Memo][QStringLiteral("line_longest_wall")]) << " ms\n";
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        PrepareWebEngine(); // the preview's web engine
        QApplication app(argc, argv);
        Child child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]));
        return child.Run(QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    // bench_memo --page FILE [longlines]: writes the 20 MB page (or the
    // long-lines page), for running one child by hand (under a profiler:
    // bench_memo --child VARIANT page|longlines FILE).
    if (argc == 3 && qstrcmp(argv[1], "--page") == 0)
        return WritePage(QString::fromLocal8Bit(argv[2]), GeneratePage(PageLineCount)) ? 0 : 1;
    if (argc == 4 && qstrcmp(argv[1], "--page") == 0 && QString::fromLocal8Bit(argv[3]) == LongLineScenario)
        return WritePage(QString::fromLocal8Bit(argv[2]), LongLinesPage()) ? 0 : 1;
    // bench_memo [rounds [page|longlines|oneline|checked|spelling [largest line in MiB]]]
    const int rounds = argc >= 2 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const qsizetype largestLine = argc >= 4 ? QString::fromLocal8Bit(argv[3]).toLongLong() * MiB : OneLineSizes.back();
    return RunParent(rounds, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString(), largestLine);
}
