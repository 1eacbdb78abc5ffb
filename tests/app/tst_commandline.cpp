// The program's command line on the terminal: --help, --version, --check and
// --render run the real program as a child process with no display at all
// (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), as in a script or over
// ssh. Opening a file named on the command line is the main window's, tested
// with it and end to end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    // QFile creates no folders, and both sub/ and the settings path need theirs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure the macro records it and returns from this helper only, not from the calling
    // test.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with terminal() by the _data suffix and runs terminal() once for each
    // row.
    void terminal_data();
    void terminal();
};

void TestCommandLine::terminal_data()
{
    // Each row streams its values in the order of these columns, and QFETCH finds them by these
    // names.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out"); // lines standard output holds, in order
    QTest::addColumn<QString>("err");     // what standard error holds (a part of it), or empty for nothing
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{"Lumeridge Page Editor 1.3"}
                               << QString();
    QTest::newRow("--help names the file and the two terminal options")
        << QStringList{"--help"} << 0 << QStringList{"[файл...]", "--check", "--render"} << QString();
    QTest::newRow("--check, a clean page: nothing, 0") << QStringList{"--check", "good.lm"} << 0 << QStringList()
                                                       << QString();
    // Lines and columns count from 1: the second line of bad.lm is "^jpg12a^Cat^", where "^jpg"
    // fills columns 1 to 4 and the ID starts at 5.
    QTest::newRow("--check, a broken page among clean ones: FILE:LINE:COLUMN, 1")
        << QStringList{"--check", "good.lm", "bad.lm", "sub/good.lm"} << 1
        << QStringList{"bad.lm:2:5: ID рисунка должен состоять из цифр: «12a»"} << QString();
    // The page after the missing one is still checked and reported, and the exit code is 2
    // although a broken page alone gives 1.
    QTest::newRow("--check, a missing file: said on stderr, 2")
        << QStringList{"--check", "missing.lm", "bad.lm"} << 2 << QStringList{"bad.lm:2:5: "}
        << QStringLiteral("missing.lm: не удалось открыть файл");
    // Opening a pipe that nobody writes to would block, so a program that tried it would hang
    // until the time limit in terminal().
    QTest::newRow("--check, a pipe in a page's place: refused at once, 2")
        << QStringList{"--check", "pipe.lm", "bad.lm"} << 2 << QStringList{"bad.lm:2:5: "}
        << QStringLiteral("pipe.lm: не обычный файл");
    QTest::newRow("--check without a file: 2") << QStringList{"--check"} << 2 << QStringList()
                                               << QStringLiteral("укажите хотя бы один файл");
    // The page that --check rejects is still rendered, with exit code 0. The site address comes
    // from the Settings.ini that terminal() writes, the name from the page's "^u:anna^".
    QTest::newRow("--render writes the preview with the configured site")
        << QStringList{"--render", "bad.lm"} << 0
        << QStringList{"<!DOCTYPE html>", "Привет", "http://site.test/", "anna"} << QString();
    // The empty list also demands that neither page is written to standard output.
    QTest::newRow("--render of two files: 2") << QStringList{"--render", "good.lm", "bad.lm"} << 2 << QStringList()
                                              << QStringLiteral("укажите ровно один файл");
    QTest::newRow("--check with --render: 2") << QStringList{"--check", "--render", "good.lm"} << 2
                                              << QStringList() << QStringLiteral("нельзя указывать вместе");
    QTest::newRow("--check with an unknown option: 2")
        << QStringList{"--check", "--fast", "good.lm"} << 2 << QStringList() << QStringLiteral("«fast»");
}

// Builds the same pages, pipe and settings in a fresh folder for each row, runs the program there
// and compares its exit code and both outputs with the row.
void TestCommandLine::terminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("good.lm")), "clean ^br^ page");
    WriteBytes(dir.filePath(QStringLiteral("sub/good.lm")), "^url^http://a.b^Home^");
    WriteBytes(dir.filePath(QStringLiteral("bad.lm")), "\xcf\xf0\xe8\xe2\xe5\xf2 ^u:anna^\r\n^jpg12a^Cat^");
    // Needs the mkfifo tool; when it cannot be started, execute() returns a negative number and
    // the row fails here.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {dir.filePath(QStringLiteral("pipe.lm"))}), 0);
    const QString config = dir.filePath(QStringLiteral("config"));
    WriteBytes(config + QStringLiteral("/Kestrin SoftWare/Programs/Lumeridge Page Editor/Settings/Settings.ini"),
               "[Addresses]\nSite=http://site.test/\n");

    // Starts from the real environment, so that the program keeps its search paths, and then takes
    // away just the display variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Points the program at the settings written above, so the user's own cannot change the
    // result.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    QProcess program;
    program.setProcessEnvironment(env);
    // The rows name files relative to this folder, which is why messages are expected to begin
    // with plain "bad.lm:".
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(LM_EDITOR_BINARY), arguments);
    // False also when the program could not be started, not only after 60 seconds.
    QVERIFY(program.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    // Tested before the exit code, which means nothing after a crash.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(stdErr));
    QVERIFY2(program.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1\n%2%3")
                                                           .arg(program.exitCode())
                                                           .arg(stdOut, stdErr)));
    // Each search starts behind the previous hit, so the parts must come in the listed order
    // without overlapping: after "<!DOCTYPE html>" found at 0 the next search starts at 15.
    qsizetype from = 0;
    for (const QString &part : out) {
        const qsizetype at = stdOut.indexOf(part, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("«%1» not in:\n%2").arg(part, stdOut)));
        from = at + part.size();
    }
    // An empty expectation means no output at all, so a stray warning on standard error fails the
    // row too.
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

// Creates a QCoreApplication, so the test itself runs without a display as well.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
