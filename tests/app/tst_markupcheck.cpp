// The markup check in the main window: underlines on broken constructs only,
// the step to the next problem with its message, the switch kept in the
// settings file.
#include "app/LMEditor.h"
#include "app/PageDocument.h"
#include "app/SettingsFile.h"
#include "editor/MarkupChecker.h"
#include "editor/Memo.h"
#include "markup/PageMarkup.h"
#include "platform/BackgroundWork.h"
#include "platform/ProductFolders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace {

// The wavy-underlined ranges a block is drawn with, as "start+length".
QStringList Underlined(const TMemo *memo, int blockNumber)
{
    QStringList found;
    const QTextBlock block = memo->document()->findBlockByNumber(blockNumber);
    const TBlockColours *colours = memo->HighlightLayout()->Colours(block);
    for (const QTextLayout::FormatRange &range : colours ? colours->marks : QList<QTextLayout::FormatRange>{}) {
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            found << QStringLiteral("%1+%2").arg(range.start).arg(range.length);
    }
    return found;
}

struct Window
{
    TForm1 form{SiteAddresses{}};

    Window()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Sets the text and waits for its check to be shown and painted.
    void Check(const QString &text)
    {
        form.Memo1->setPlainText(text);
        WaitForCheck();
    }

    // Waits until the result shown is the check of the text as it stands:
    // on a busy machine the check of an earlier text may still be on its way
    // when the checker first says it is up to date.
    void WaitForCheck()
    {
        const auto current = [this] {
            if (!form.MarkupChecker1->UpToDate())
                return false;
            const QList<MarkupProblem> shown = form.MarkupChecker1->CurrentCheck()->Problems();
            const QList<MarkupProblem> now = PageCheck(form.Document().Text()).Problems();
            return std::equal(shown.begin(), shown.end(), now.begin(), now.end(),
                              [](const MarkupProblem &a, const MarkupProblem &b) {
                                  return a.span == b.span && a.kind == b.kind && a.message == b.message;
                              });
        };
        QTRY_VERIFY_WITH_TIMEOUT(current(), 5000);
        form.Memo1->viewport()->repaint();
    }
};

// A page file of some 3 MB whose one problem is on its last line, at 4+3.
bool WriteHugePage(const QString &path)
{
    QByteArray bytes;
    while (bytes.size() < 3'000'000)
        bytes += "plain text ^br^ \xf2\xe5\xea\xf1\xf2 ^url^http://a.b^Home^\r\n";
    bytes += "^jpg12a^Cat^";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#if defined(Q_OS_LINUX)
// The niceness of a process's main thread, and of the processes it started,
// from the 19th field of their stat files.
QList<int> Nicenesses(qint64 pid)
{
    auto niceness = [](const QString &task) {
        QFile stat(task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19 - 3).toInt();
    };
    const QString task = QStringLiteral("/proc/%1/task/%1").arg(pid);
    QList<int> found = {niceness(task)};
    QFile children(task + QStringLiteral("/children"));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                found.append(niceness(QStringLiteral("/proc/%1/task/%1").arg(QString::fromLatin1(child.trimmed()))));
        }
    }
    return found;
}
#endif

} // namespace

class TestMarkupCheck : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(ProductFolders::SettingsFile()); }

    void underlines_data();
    void underlines();
    void underlineFollowsTyping();
    void nextProblemSelectsAndTells();
    void nextProblemWithoutProblems();
    void switchedOff();
    void switchKeptInSettings();
    void changedLinesBetweenChecks_data();
    void changedLinesBetweenChecks();
    void recheckRemarksOnlyChangedLines();
    void recheckReadsAroundTheEdit();
    void editAsACheckEndsIsChecked();
    void pauseGrowsWithPage_data();
    void pauseGrowsWithPage();
    void openedHugePageNotWaitedFor();
    void workersStepBack_data();
    void workersStepBack();
};

void TestMarkupCheck::underlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // block 0
    QTest::newRow("correct picture") << QStringLiteral("a ^jpg12^Cat^ b") << QStringList{};
    QTest::newRow("correct link and break") << QStringLiteral("^url^http://a.b^Home^^br^") << QStringList{};
    QTest::newRow("letter in a picture ID") << QStringLiteral("a ^jpg12a^Cat^ b") << QStringList{"6+3"};
    QTest::newRow("plain text") << QStringLiteral("Привет, мир") << QStringList{};
}

void TestMarkupCheck::underlines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    Window w;
    w.Check(text);
    QCOMPARE(Underlined(w.form.Memo1, 0), expected);
}

void TestMarkupCheck::underlineFollowsTyping()
{
    Window w;
    w.Check(QStringLiteral("^url^http://a.b^Home"));
    QVERIFY(!Underlined(w.form.Memo1, 0).isEmpty());
    w.form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.form.Memo1, QStringLiteral("^"));
    QCOMPARE(w.form.Memo1->toPlainText().right(1), QStringLiteral("^"));
    QVERIFY(!w.form.MarkupChecker1->UpToDate());
    w.WaitForCheck();
    QCOMPARE(Underlined(w.form.Memo1, 0), QStringList{});
}

void TestMarkupCheck::nextProblemSelectsAndTells()
{
    Window w;
    const QString text = QStringLiteral("good ^br^\n^jpg12a^Cat^ and ^run:spin:FFFFFF:left:100:000000^Hi^");
    w.Check(text);
    w.form.Memo1->moveCursor(QTextCursor::Start);
    const std::shared_ptr<const PageCheck> check = w.form.MarkupChecker1->CurrentCheck();
    QVERIFY(check->Problems().size() >= 2);

    QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    const MarkupProblem first = check->Problems()[0];
    QCOMPARE(w.form.Memo1->textCursor().selectionStart(), first.span.start);
    QCOMPARE(w.form.Memo1->textCursor().selectionEnd(), first.span.end());
    QCOMPARE(w.form.StatusBar1->currentMessage(), first.message);
    QVERIFY(!first.message.isEmpty());

    QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    const MarkupProblem second = check->Problems()[1];
    QCOMPARE(w.form.Memo1->textCursor().selectionStart(), second.span.start);
    QCOMPARE(w.form.StatusBar1->currentMessage(), second.message);

    // Past the last it goes round to the top.
    for (qsizetype i = 2; i < check->Problems().size(); ++i)
        QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    QCOMPARE(w.form.Memo1->textCursor().selectionStart(), first.span.start);

    // Moving on clears the message.
    QTest::keyClick(w.form.Memo1, Qt::Key_End);
    QCOMPARE(w.form.StatusBar1->currentMessage(), QString());
}

void TestMarkupCheck::nextProblemWithoutProblems()
{
    Window w;
    w.Check(QStringLiteral("^br^ all well"));
    QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    QVERIFY(!w.form.Memo1->textCursor().hasSelection());
    QCOMPARE(w.form.StatusBar1->currentMessage(), QStringLiteral("Ошибок разметки нет"));
}

void TestMarkupCheck::switchedOff()
{
    Window w;
    w.Check(QStringLiteral("a ^jpg12a^Cat^ b"));
    QVERIFY(!Underlined(w.form.Memo1, 0).isEmpty());
    w.form.checkmarkup1->trigger();
    QVERIFY(!w.form.checkmarkup1->isChecked());
    w.form.Memo1->viewport()->repaint();
    QCOMPARE(Underlined(w.form.Memo1, 0), QStringList{});
    // F8 still finds the problem: the command checks on demand.
    w.form.Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClick(w.form.Memo1, Qt::Key_F8);
    QVERIFY(w.form.Memo1->textCursor().hasSelection());
}

void TestMarkupCheck::switchKeptInSettings()
{
    {
        TForm1 form(SiteAddresses{});
        QVERIFY(form.checkmarkup1->isChecked());
        QVERIFY(form.MarkupChecker1->Enabled());
        form.checkmarkup1->trigger();
    }
    QVERIFY(!SettingsFile::Read(ProductFolders::SettingsFile()).markupCheck);
    TForm1 again(SiteAddresses{});
    QVERIFY(!again.checkmarkup1->isChecked());
    QVERIFY(!again.MarkupChecker1->Enabled());
}

Q_DECLARE_METATYPE(std::vector<int>)

void TestMarkupCheck::changedLinesBetweenChecks_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("now");
    // The edited lines of now: first, last, and how far the lines after them
    // moved (-1: nothing edited).
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("shift");
    QTest::addColumn<std::vector<int>>("changed");
    const QString bad = QStringLiteral("^jpg12a^Cat^");
    const QString good = QStringLiteral("^jpg12^Cat^");
    QTest::newRow("first check: the lines with problems")
        << QString() << QStringLiteral("a\n%1\nb\n%1").arg(bad) << -1 << -1 << 0 << std::vector<int>{1, 3};
    QTest::newRow("problem fixed on the edited line: the range alone")
        << QStringLiteral("%1\nx\n%1").arg(bad) << QStringLiteral("%1\nx\n%2").arg(bad, good) << 2 << 2 << 0
        << std::vector<int>{};
    QTest::newRow("line inserted above: marks below moved, not changed")
        << QStringLiteral("a\n%1\nb\n%1").arg(bad) << QStringLiteral("new\na\n%1\nb\n%1").arg(bad) << 0 << 1 << 1
        << std::vector<int>{};
    QTest::newRow("lines joined above: marks below moved, not changed")
        << QStringLiteral("a\nb\nc\n%1").arg(bad) << QStringLiteral("ab\nc\n%1").arg(bad) << 0 << 0 << -1
        << std::vector<int>{};
    QTest::newRow("construct opened above: the line below changes")
        << QStringLiteral("a\n%1\nb\n%1").arg(good) << QStringLiteral("a^br\n%1\nb\n%1").arg(good) << 0 << 0 << 0
        << std::vector<int>{1};
}

// Which lines a new result marks again: those whose marks differ from the
// shown result's, lines moved by an edit compared where they were.
void TestMarkupCheck::changedLinesBetweenChecks()
{
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, shift);
    QFETCH(std::vector<int>, changed);
    const PageCheck older(before);
    const PageCheck newer(now);
    TEditedLines edited;
    if (first >= 0)
        edited = {first, last, shift};
    QCOMPARE(TMarkupChecker::ChangedLines(before.isNull() ? nullptr : &older, newer, edited), changed);
}

// A check after an edit colours again only the lines whose marks change: a
// fixed problem loses its underline, a new one further down gets one, and
// a line whose problem stays keeps its colours (and its lines) untouched.
void TestMarkupCheck::recheckRemarksOnlyChangedLines()
{
    Window w;
    // The spelling marks every block again when its dictionaries have
    // loaded (at a moment of its own): off, so that only the checker marks.
    if (w.form.spelling1->isChecked())
        w.form.spelling1->trigger();
    QStringList lines(200, QStringLiteral("plain text"));
    lines[0] = QStringLiteral("^jpg12a^Cat^");
    lines[100] = QStringLiteral("^jpg34b^Dog^");
    lines[180] = QStringLiteral("^jpg56^Owl^");
    w.Check(lines.join(u'\n'));
    TMemo *memo = w.form.Memo1;
    const QTextDocument *document = memo->document();
    auto showLine = [memo, document](int line) {
        QTextCursor cursor(document->findBlockByNumber(line));
        memo->setTextCursor(cursor);
        memo->ensureCursorVisible();
        memo->viewport()->repaint();
    };
    auto coloured = [memo, document](int line) {
        return memo->HighlightLayout()->IsColoured(document->findBlockByNumber(line));
    };
    showLine(100);
    QCOMPARE(Underlined(memo, 100), QStringList{"4+3"});
    showLine(0);
    QCOMPARE(Underlined(memo, 0), QStringList{"4+3"});
    QVERIFY(coloured(100));

    // Fixed at the top.
    QTextCursor fix(document->findBlockByNumber(0));
    fix.setPosition(6);
    fix.deleteChar();
    w.WaitForCheck();
    QCOMPARE(Underlined(memo, 0), QStringList{});
    QVERIFY(coloured(100));
    QCOMPARE(Underlined(memo, 100), QStringList{"4+3"});

    // Broken further down, with a line inserted above it.
    QTextCursor cursor(document->findBlockByNumber(150));
    cursor.insertText(QStringLiteral("new line\n"));
    cursor.setPosition(document->findBlockByNumber(181).position() + 6);
    cursor.insertText(QStringLiteral("z"));
    w.WaitForCheck();
    QVERIFY(coloured(100));
    QCOMPARE(Underlined(memo, 100), QStringList{"4+3"});
    showLine(181);
    QCOMPARE(Underlined(memo, 181), QStringList{"4+3"});
}

// After an edit the check reads the page only around it, and still finds
// what a check of the whole page finds (WaitForCheck compares).
void TestMarkupCheck::recheckReadsAroundTheEdit()
{
    Window w;
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += i == 3000 ? QStringLiteral("^jpg1x^Кот^\n") : QStringLiteral("строка %1 ^br^ ^url^http://a/%1^ссылка^\n").arg(i);
    w.Check(text);
    const qsizetype size = w.form.Memo1->document()->characterCount() - 1;
    QTextCursor cursor(w.form.Memo1->document()->findBlockByNumber(2000));
    cursor.insertText(QStringLiteral("^r1x^ ^url^"));
    w.WaitForCheck();
    const std::shared_ptr<const PageCheck> check = w.form.MarkupChecker1->CurrentCheck();
    QVERIFY2(check->Reread().length < size / 10, qPrintable(QString::number(check->Reread().length)));
    QCOMPARE(check->Problems().size(), 2);
}

// An edit made when a check's work is done but its result has not arrived
// yet came after that check's snapshot: it is checked, not taken as seen.
void TestMarkupCheck::editAsACheckEndsIsChecked()
{
    Window w;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("строка %1 ^br^ ^url^http://a/%1^ссылка^\n").arg(i);
    w.Check(text);
    TMarkupChecker *checker = w.form.MarkupChecker1;
    checker->SetEnabled(false);
    checker->SetEnabled(true); // a check of the page starts at once
    QVERIFY(BackgroundPool()->waitForDone(10000));
    QTextCursor cursor(w.form.Memo1->document()->findBlockByNumber(1000));
    cursor.insertText(QStringLiteral("^jpg1x^Кот^"));
    w.WaitForCheck();
    QCOMPARE(checker->CurrentCheck()->Problems().size(), 1);
}

void TestMarkupCheck::pauseGrowsWithPage_data()
{
    QTest::addColumn<qsizetype>("characters");
    QTest::addColumn<int>("pause");
    QTest::newRow("empty page") << qsizetype(0) << TMarkupChecker::DelayMs;
    QTest::newRow("under two million characters") << qsizetype(1'999'999) << TMarkupChecker::DelayMs;
    QTest::newRow("two million") << qsizetype(2'000'000) << TMarkupChecker::DelayMs + TMarkupChecker::LongerPerMillionMs;
    QTest::newRow("the 20 MB page") << qsizetype(21'000'000) << TMarkupChecker::DelayMs + 20 * TMarkupChecker::LongerPerMillionMs;
    QTest::newRow("never past the longest") << std::numeric_limits<qsizetype>::max() << TMarkupChecker::LongestDelayMs;
}

// Ordinary pages are checked soon after typing stops; a huge page, whose
// check reads all of it, waits longer, but never past the longest pause.
void TestMarkupCheck::pauseGrowsWithPage()
{
    QFETCH(qsizetype, characters);
    QFETCH(int, pause);
    QCOMPARE(TMarkupChecker::PauseFor(characters), pause);
}

// A huge page just opened is checked as soon as an ordinary one: nobody is
// typing in it yet. Typing in it before that first check waits the longer
// pause; after it, edits are checked around them as soon as on any page.
void TestMarkupCheck::openedHugePageNotWaitedFor()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.lm"));
    QVERIFY(WriteHugePage(path));
    Window w;
    QVERIFY(w.form.Document().Load(path).Done());
    QCOMPARE(w.form.MarkupChecker1->WaitingFor(), TMarkupChecker::DelayMs);
    QTextCursor cursor(w.form.Memo1->document());
    cursor.insertText(QStringLiteral("x"));
    QCOMPARE(w.form.MarkupChecker1->WaitingFor(), TMarkupChecker::PauseFor(w.form.Memo1->document()->characterCount()));
    QVERIFY(w.form.MarkupChecker1->WaitingFor() > TMarkupChecker::DelayMs);
    w.WaitForCheck();
    const int last = w.form.Memo1->document()->blockCount() - 1;
    QTextCursor end(w.form.Memo1->document()->findBlockByNumber(last));
    w.form.Memo1->setTextCursor(end);
    w.form.Memo1->ensureCursorVisible();
    w.form.Memo1->viewport()->repaint();
    QCOMPARE(Underlined(w.form.Memo1, last), QStringList{"4+3"});
    // Checked once, it is checked again around each edit: no longer pause.
    cursor.insertText(QStringLiteral("y"));
    QCOMPARE(w.form.MarkupChecker1->WaitingFor(), TMarkupChecker::DelayMs);
    w.WaitForCheck();
}

void TestMarkupCheck::workersStepBack_data()
{
    QTest::addColumn<QString>("worker");
    QTest::addColumn<bool>("lowered");
    QTest::newRow("a thread of the pool") << QStringLiteral("pool") << true;
    QTest::newRow("the window's thread running a job itself") << QStringLiteral("window") << false;
    QTest::newRow("a process of this user") << QStringLiteral("process") << true;
    QTest::newRow("what that process starts afterwards") << QStringLiteral("started later") << true;
}

// The check and the preview's workers run below normal priority, so that a
// key typed while they work is answered first; the window's thread keeps its
// own, also when it runs a job itself (waiting for a job that has not
// started takes it over).
void TestMarkupCheck::workersStepBack()
{
    QFETCH(QString, worker);
    QFETCH(bool, lowered);
    if (worker == u"pool") {
        // Started and waited for without a future, whose waiting could take
        // the job over to this thread.
        std::atomic<bool> pool = false;
        BackgroundPool()->start([&pool] {
            LowerThreadPriority();
            pool = QThread::currentThread() != qApp->thread() && ThreadLowered();
        });
        QVERIFY(BackgroundPool()->waitForDone(10000));
        QCOMPARE(pool.load(), lowered);
    } else if (worker == u"window") {
        LowerThreadPriority();
    } else {
#if defined(Q_OS_LINUX)
        // A shell that starts a child once told to.
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read go; sleep 30 & wait")});
        QVERIFY(shell.waitForStarted());
        QCOMPARE(LowerProcessPriority(shell.processId()), lowered);
        int processes = 1;
        if (worker == u"started later") {
            shell.write("go\n");
            QTRY_COMPARE(Nicenesses(shell.processId()).size(), 2);
            processes = 2;
        }
        const QList<int> nicenesses = Nicenesses(shell.processId());
        shell.kill();
        shell.waitForFinished();
        QCOMPARE(nicenesses.size(), processes);
        for (int niceness : nicenesses)
            QVERIFY(niceness > 0);
#else
        QSKIP("another process's threads are lowered on Linux only");
#endif
    }
    QVERIFY(!ThreadLowered());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestMarkupCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_markupcheck.moc"
