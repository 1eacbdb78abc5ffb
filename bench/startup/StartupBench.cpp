// Start-up time of the program, measured from outside: from starting the
// process to its main window being shown with the message loop running.
// Two ways side by side, alternating, in fresh processes and a fresh home:
//   lazy   - as the program starts: the web engine waits until needed;
//   forced - the engine started with the main window, as if the browser
//            page loaded the site at creation.
// The site is a server of the bench's own on 127.0.0.1.
//
// Then the resident memory of the program idle with its window shown and no
// page, measured from outside once its processor time stands still: as it
// starts, and with the web engine's OpenGL share context made at start-up
// (Qt's AA_ShareOpenGLContexts, as the program did before), and FeatherPad's
// when it is installed. On the offscreen platform by default; set
// LM_BENCH_PLATFORM=xcb (with DISPLAY, e.g. under xvfb-run) for a real X
// display, where the share context loads Mesa's software renderer.
//
// Last, how soon the first spelling marks come when a page arrives a second
// after the window shows: with the dictionaries loaded when the memo first
// needs them (as the program does) against loading them as the window
// shows (as it did before), whose cost is the idle memory above.
//
//   bench_startup [--rounds N]
#include "app/Application.h"
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "browser/BrowserPage.h"
#include "editor/Memo.h"
#include "editor/SpellMarker.h"
#include "platform/ProductFolders.h"
#include "preview/WebEngineStart.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString ReadyLine = QStringLiteral("ready");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum class ChildKind { Lazy, Forced, IdleShareContext, Idle, MarksWhenNeeded, MarksAtShow };

// A misspelt word on the first line of a page a screen long.
const QString MarkedPage = QStringLiteral("Он сказал превет всем на сайте\n") +
                           QStringLiteral("Обычная строка страницы со словами ^br^\n").repeated(40);

bool FirstLineUnderlined(TMemo *memo)
{
    const QTextBlock block = memo->document()->firstBlock();
    memo->HighlightLayout()->EnsureColoured(block);
    for (const QTextLayout::FormatRange &range : memo->HighlightLayout()->Colours(block)->marks) {
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            return true;
    }
    return false;
}

// A second after the window shows, the page is set; prints the wall time in
// milliseconds from then until its misspelt word is underlined.
void TimeFirstMarks(bool loadAtShow)
{
    if (loadAtShow)
        Form1->SpellMarker()->Load();
    QTimer::singleShot(1000, Form1, [] {
        QElapsedTimer timer;
        timer.start();
        Form1->Memo1->setPlainText(MarkedPage);
        Form1->Memo1->viewport()->repaint();
        auto *poll = new QTimer(Form1);
        QObject::connect(poll, &QTimer::timeout, Form1, [timer] {
            if (!FirstLineUnderlined(Form1->Memo1) && timer.elapsed() < 30000)
                return;
            std::printf("marks %.1f\n", double(timer.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            std::quick_exit(0);
        });
        poll->start(2);
    });
}

// The child: the program's own start-up, then "ready" once the message loop
// runs with the main window shown. The idle kinds then stay until killed.
int RunChild(int argc, char *argv[], ChildKind kind, const QString &site)
{
    if (kind == ChildKind::IdleShareContext)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    else
        PrepareWebEngine();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumeridge Page Editor"));
    QApplication::setOrganizationName(QStringLiteral("Kestrin SoftWare"));
    QApplication::setQuitOnLastWindowClosed(false);

    ProductFolders::Prepare();
    QFile settings(ProductFolders::SettingsFile());
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    settings.write("[Addresses]\nSite=" + site.toUtf8() + "\n");
    settings.close();

    TProgram program;
    program.Start();
    if (kind == ChildKind::Forced)
        Form1->BrowserPage1->StartBrowser();
    Form1->show();
    if (kind == ChildKind::MarksWhenNeeded || kind == ChildKind::MarksAtShow) {
        TimeFirstMarks(kind == ChildKind::MarksAtShow);
        return app.exec();
    }
    const bool stay = kind == ChildKind::Idle || kind == ChildKind::IdleShareContext;
    QTimer::singleShot(0, &app, [stay] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        // Only the start is measured: leave without the exit steps, which
        // would write options and settings into the throw-away home.
        if (!stay)
            std::quick_exit(0);
    });
    return app.exec();
}

class Parent
{
public:
    Parent() : m_home()
    {
        m_server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            responder.write(QByteArray("<html><body><p>front page</p></body></html>"), "text/html");
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool Ready() const { return m_home.isValid() && m_port != 0; }

    // Milliseconds from process start to "ready", or a negative value.
    double StartOnce(bool forced)
    {
        QProcess child;
        const double elapsed = Start(child, forced ? QStringLiteral("forced") : QStringLiteral("lazy"));
        if (!child.waitForFinished(10000)) {
            child.kill();
            child.waitForFinished();
        }
        return elapsed;
    }

    // Milliseconds from setting a page a second after the window shows to
    // its first spelling mark (kind "marks" or "marks-at-show"); negative
    // when it did not come.
    double FirstMarks(const QString &kind)
    {
        QProcess child;
        child.setProcessEnvironment(Environment(kind));
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), kind, QStringLiteral("--site"),
                     QStringLiteral("http://127.0.0.1:%1").arg(m_port)});
        double ms = -1;
        if (child.waitForFinished(60000)) {
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                if (line.startsWith("marks "))
                    ms = line.mid(6).toDouble();
            }
        } else {
            child.kill();
            child.waitForFinished();
        }
        return ms;
    }

    // Resident memory in MB of the program (kind "idle" or "idle-gl") or of
    // another program, once shown and idle; negative when it did not start.
    double IdleRss(const QString &kind, const QString &program = {})
    {
        QProcess child;
        if (program.isEmpty()) {
            if (Start(child, kind) < 0)
                return -1;
        } else {
            child.setProcessEnvironment(Environment(QStringLiteral("peer")));
            child.setStandardOutputFile(QProcess::nullDevice());
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(program, {});
            if (!child.waitForStarted(10000))
                return -1;
        }
        const double rss = RssWhenIdle(child.processId());
        child.kill();
        child.waitForFinished();
        return rss;
    }

private:
    static qint64 CpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // Fields after the command name, which is in parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
    }

    // Waits until the process's processor time has stood still for a
    // second (two seconds at least after the start), then reads VmRSS.
    static double RssWhenIdle(qint64 pid)
    {
        QDeadlineTimer limit(60000);
        QThread::msleep(2000);
        qint64 before = CpuTicks(pid);
        while (!limit.hasExpired()) {
            QThread::msleep(1000);
            const qint64 now = CpuTicks(pid);
            if (now < 0)
                return -1;
            if (now == before)
                break;
            before = now;
        }
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
        return -1;
    }

    QProcessEnvironment Environment(const QString &name)
    {
        const QString home = m_home.path() + u'/' + name;
        QDir(home).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        if (!env.contains(QStringLiteral("LM_BENCH_PLATFORM"))) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.remove(QStringLiteral("DISPLAY"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("LM_BENCH_PLATFORM")));
        }
        // No secret store and no display to start one on: the options find
        // none at once, as on a machine without one.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
        // The engine refuses to run as root without this; the bench only.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        return env;
    }

    // Starts the child of the given kind; milliseconds to "ready", or a
    // negative value.
    double Start(QProcess &child, const QString &kind)
    {
        child.setProcessEnvironment(Environment(kind));
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        double elapsed = -1;
        QElapsedTimer timer;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
            while (child.canReadLine()) {
                if (QString::fromUtf8(child.readLine()).trimmed() == ReadyLine && elapsed < 0) {
                    elapsed = double(timer.nsecsElapsed()) / 1e6;
                    loop.quit();
                }
            }
        });
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        timer.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), kind, QStringLiteral("--site"),
                     QStringLiteral("http://127.0.0.1:%1").arg(m_port)});
        loop.exec();
        return elapsed;
    }

    QTemporaryDir m_home;
    QHttpServer m_server;
    quint16 m_port = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i + 3 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0 && qstrcmp(argv[i + 2], "--site") == 0) {
            const QByteArray kind = argv[i + 1];
            const ChildKind child = kind == "forced"    ? ChildKind::Forced
                                    : kind == "idle"    ? ChildKind::Idle
                                    : kind == "idle-gl" ? ChildKind::IdleShareContext
                                    : kind == "marks"   ? ChildKind::MarksWhenNeeded
                                    : kind == "marks-at-show" ? ChildKind::MarksAtShow
                                                        : ChildKind::Lazy;
            return RunChild(argc, argv, child, QString::fromLocal8Bit(argv[i + 3]));
        }
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Start-ups of each kind (default 7)."),
                      QStringLiteral("n"), QStringLiteral("7")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTextStream out(stdout);
    Parent parent;
    if (!parent.Ready()) {
        out << "cannot start the local server or the temporary home\n";
        return 1;
    }
    // One start of each kind first, not counted: loads the libraries into
    // the page cache so that neither kind pays for the disk alone.
    if (parent.StartOnce(false) < 0 || parent.StartOnce(true) < 0) {
        out << "the program did not start\n";
        return 1;
    }
    std::vector<double> lazy, forced;
    for (int i = 0; i < rounds; ++i) {
        // Alternating which goes first evens out drifts of the machine.
        const bool forcedFirst = i % 2;
        for (bool f : {forcedFirst, !forcedFirst}) {
            const double ms = parent.StartOnce(f);
            if (ms < 0) {
                out << "a start-up did not finish\n";
                return 1;
            }
            (f ? forced : lazy).push_back(ms);
        }
    }
    const double lazyMs = Median(lazy);
    const double forcedMs = Median(forced);
    out << "start-up to a shown main window, median of " << rounds << " each:\n";
    out << QStringLiteral("  engine when needed  %1 ms (fastest %2)\n")
               .arg(lazyMs, 0, 'f', 1)
               .arg(*std::min_element(lazy.begin(), lazy.end()), 0, 'f', 1);
    out << QStringLiteral("  engine at start     %1 ms (fastest %2)\n")
               .arg(forcedMs, 0, 'f', 1)
               .arg(*std::min_element(forced.begin(), forced.end()), 0, 'f', 1);
    out << QStringLiteral("  ratio at start / when needed: %1\n").arg(forcedMs / lazyMs, 0, 'f', 2);

    out << "resident memory idle, window shown, no page ("
        << qEnvironmentVariable("LM_BENCH_PLATFORM", QStringLiteral("offscreen")) << "):\n";
    const double idle = parent.IdleRss(QStringLiteral("idle"));
    const double idleGl = parent.IdleRss(QStringLiteral("idle-gl"));
    out << QStringLiteral("  as it starts                        %1 MB\n").arg(idle, 0, 'f', 1);
    out << QStringLiteral("  OpenGL share context at start-up    %1 MB\n").arg(idleGl, 0, 'f', 1);
    const QString featherPad = QStandardPaths::findExecutable(QStringLiteral("featherpad"));
    if (!featherPad.isEmpty()) {
        const double peer = parent.IdleRss(QString(), featherPad);
        out << QStringLiteral("  FeatherPad                          %1 MB\n").arg(peer, 0, 'f', 1);
        out << QStringLiteral("  RATIO idle memory / FeatherPad: %1 (goal at most 1.00)\n").arg(idle / peer, 0, 'f', 2);
    } else {
        out << "  (FeatherPad not installed: no peer figure)\n";
    }

    std::vector<double> whenNeeded, atShow;
    for (int i = 0; i < rounds; ++i) {
        const bool atShowFirst = i % 2;
        for (bool s : {atShowFirst, !atShowFirst}) {
            const double ms = parent.FirstMarks(s ? QStringLiteral("marks-at-show") : QStringLiteral("marks"));
            if (ms < 0) {
                out << "the first spelling marks did not come\n";
                return 1;
            }
            (s ? atShow : whenNeeded).push_back(ms);
        }
    }
    out << "first spelling marks, page set 1 s after the window shows, wall, median of " << rounds << " each:\n";
    out << QStringLiteral("  dictionaries when needed   %1 ms (fastest %2)\n")
               .arg(Median(whenNeeded), 0, 'f', 1)
               .arg(*std::min_element(whenNeeded.begin(), whenNeeded.end()), 0, 'f', 1);
    out << QStringLiteral("  dictionaries at show       %1 ms (fastest %2)\n")
               .arg(Median(atShow), 0, 'f', 1)
               .arg(*std::min_element(atShow.begin(), atShow.end()), 0, 'f', 1);
    return 0;
}
