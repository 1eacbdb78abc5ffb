// The page preview beside the memo: made only when first shown, follows
// typing, keeps its scroll place and goes to the edited part, reaches no
// network, and its switch is kept in the settings file.
#include "app/LMEditor.h"
#include "app/SettingsFile.h"
#include "editor/Memo.h"
#include "editor/PageText.h"
#include "platform/ProductFolders.h"
#include "preview/PagePreviewPane.h"
#include "preview/WebEngineStart.h"
#include "tests/common/EngineView.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSplitter>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#if defined(Q_OS_LINUX)
#include <QDir>
#endif

namespace {

#if defined(Q_OS_LINUX)
// The niceness of each thread of a process (the 19th field of its stat
// file, counted from the name in parentheses).
QList<int> ThreadNicenesses(qint64 pid)
{
    QList<int> nicenesses;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // A thread that ended since the listing has nothing to read.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        bool read = false;
        const int niceness = fields.value(19 - 3).toInt(&read);
        if (read)
            nicenesses.append(niceness);
    }
    return nicenesses;
}
#endif

QString PlainText(TWebView *view)
{
    QString text;
    QEventLoop loop;
    EngineView(view)->page()->toPlainText([&](const QString &result) {
        text = result;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return text;
}

// Where the first running line's text stands, from the left of its line,
// in px (read by the application, not by the page: it runs no script).
qreal RunningTextLeft(QWebEnginePage *page)
{
    qreal left = -1e9;
    QEventLoop loop;
    page->runJavaScript(QStringLiteral("(function(){var t=document.querySelector('.lm-run-text');"
                                       "var r=document.querySelector('.lm-run');"
                                       "return t.getBoundingClientRect().left-r.getBoundingClientRect().left;})()"),
                        QWebEngineScript::ApplicationWorld, [&](const QVariant &result) {
                            left = result.toReal();
                            loop.quit();
                        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return left;
}

struct Window
{
    TForm1 form;
    explicit Window(const QString &site = QStringLiteral("http://lumeridge.example")) : form(Site(site))
    {
        form.resize(900, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    static SiteAddresses Site(const QString &site)
    {
        SiteAddresses addresses;
        addresses.site = site;
        return addresses;
    }

    // Switches the preview on with F5 and waits for its first page.
    bool ShowPreview()
    {
        QSignalSpy updated(form.PreviewPane1, &TPagePreviewPane::Updated);
        QTest::keyClick(form.Memo1, Qt::Key_F5);
        return form.preview1->isChecked() && updated.wait(20000);
    }
};

} // namespace

class TestPreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(ProductFolders::SettingsFile()); }

    void madeOnlyWhenShown();
    void showsThePageAndFollowsTyping();
    void keepsScrollAndGoesToTheEdit();
    void samePageNotLoadedAgain();
    void hugePagePartFollowsEdits();
    void typingMakesOnePreview_data();
    void typingMakesOnePreview();
    void rendererStepsBack();
    void reachesNoNetwork();
    void runningLinesMove_data();
    void runningLinesMove();
    void switchKeptInSettings();
};

void TestPreviewPane::madeOnlyWhenShown()
{
    Window w;
    QTest::qWait(50);
    QVERIFY(!w.form.preview1->isChecked());
    QVERIFY(w.form.PreviewPane1->isHidden());
    QVERIFY(w.form.PreviewPane1->WebView() == nullptr);
    QVERIFY(w.form.PreviewPane1->findChildren<QWebEngineView *>().isEmpty());
    const int memoWidth = w.form.Memo1->width();
    QVERIFY(w.ShowPreview());
    QVERIFY(w.form.PreviewPane1->WebView() != nullptr);
    QVERIFY(w.form.PreviewPane1->isVisible());
    // Beside the memo, which gives up room for it.
    QVERIFY(w.form.Memo1->width() < memoWidth);
    QVERIFY(w.form.PreviewPane1->x() >= w.form.Memo1->x() + w.form.Memo1->width());

    QTest::keyClick(w.form.Memo1, Qt::Key_F5);
    QVERIFY(w.form.PreviewPane1->isHidden());
    QTRY_COMPARE(w.form.Memo1->width(), memoWidth);
}

void TestPreviewPane::showsThePageAndFollowsTyping()
{
    Window w;
    w.form.Memo1->setPlainText(QStringLiteral("Привет ^url^http://a.b^Домой^ конец"));
    QVERIFY(w.ShowPreview());
    TWebView *view = w.form.PreviewPane1->WebView();
    const QString first = PlainText(view);
    QVERIFY2(first.contains(QStringLiteral("Домой")), qPrintable(first));
    QVERIFY(!first.contains(QStringLiteral("^url^")));

    QSignalSpy updated(w.form.PreviewPane1, &TPagePreviewPane::Updated);
    w.form.Memo1->moveCursor(QTextCursor::End);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(w.form.Memo1, QStringLiteral(" Zebra"));
    QVERIFY(updated.wait(10000));
    while (!PlainText(view).contains(QStringLiteral("Zebra")) && updated.wait(5000)) {
    }
    QVERIFY(PlainText(view).contains(QStringLiteral("Zebra")));
    // The pause is what makes it wait; the engine's load takes the rest.
    QVERIFY(clock.elapsed() >= TPagePreviewPane::DelayMs);
}

void TestPreviewPane::keepsScrollAndGoesToTheEdit()
{
    Window w;
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Строка %1^br^\n").arg(i);
    w.form.Memo1->setPlainText(text);
    w.form.Memo1->moveCursor(QTextCursor::Start);
    QVERIFY(w.ShowPreview());
    QWebEnginePage *page = EngineView(w.form.PreviewPane1->WebView())->page();
    QTRY_COMPARE(page->scrollPosition().y(), 0.0);

    // The edit at the end: the preview goes there.
    QSignalSpy updated(w.form.PreviewPane1, &TPagePreviewPane::Updated);
    w.form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.form.Memo1, QStringLiteral("The end"));
    QVERIFY(updated.wait(10000));
    QTRY_VERIFY(page->scrollPosition().y() > 1000);
    const qreal there = page->scrollPosition().y();

    // Another edit in view: the place is kept.
    QTest::keyClicks(w.form.Memo1, QStringLiteral("!"));
    QVERIFY(updated.wait(10000));
    QTest::qWait(100);
    QCOMPARE(qRound(page->scrollPosition().y()), qRound(there));
}

// An edit undone before the pause gives the page the view already shows:
// it is not loaded again (the view keeps its place and nothing flickers).
void TestPreviewPane::samePageNotLoadedAgain()
{
    Window w;
    w.form.Memo1->setPlainText(QStringLiteral("Привет ^br^ мир"));
    w.form.Memo1->moveCursor(QTextCursor::End); // the caret's place is part of the page
    QVERIFY(w.ShowPreview());
    TWebView *view = w.form.PreviewPane1->WebView();
    QSignalSpy started(view, &TWebView::loadStarted);
    QSignalSpy updated(w.form.PreviewPane1, &TPagePreviewPane::Updated);
    QTest::keyClick(w.form.Memo1, Qt::Key_X);
    QTest::keyClick(w.form.Memo1, Qt::Key_Backspace);
    QVERIFY(updated.wait(10000));
    QCOMPARE(started.size(), 0);

    QTest::keyClick(w.form.Memo1, Qt::Key_Y);
    QVERIFY(updated.wait(10000));
    QCOMPARE(started.size(), 1);
    QTRY_VERIFY(PlainText(view).contains(QStringLiteral("мирy")));
}

// A page too long to show whole shows the part around the caret; after an
// edit far above it (every position below moves) and one in it, the part is
// what a preview from scratch shows.
void TestPreviewPane::hugePagePartFollowsEdits()
{
    Window w;
    QString text;
    for (int i = 0; i < 30000; ++i)
        text += QStringLiteral("строка%1 ^br^^url^http://a/%1^ссылка^\n").arg(i, 5, 10, QLatin1Char('0'));
    QVERIFY(text.size() > PreviewSettings().wholePageLimit);
    QTextDocument *document = w.form.Memo1->document();
    w.form.Memo1->setPlainText(text);
    QTextCursor caret(document->findBlockByNumber(15000));
    w.form.Memo1->setTextCursor(caret);
    QVERIFY(w.ShowPreview());
    TPagePreviewPane *pane = w.form.PreviewPane1;
    QVERIFY(pane->Page().partial);

    // The same part, and the same places to start the next one's parse.
    const auto isPreviewFromScratch = [&] {
        PreviewSettings settings;
        settings.siteAddress = QStringLiteral("http://lumeridge.example");
        settings.caret = w.form.Memo1->textCursor().position();
        settings.partLength = TPagePreviewPane::PartLength;
        const PreviewPage scratch = RenderPreview(TPageText::Of(document)->TakeNow().Text(), settings);
        return pane->Page().html == scratch.html && pane->Page().resumePoints == scratch.resumePoints;
    };
    QSignalSpy updated(pane, &TPagePreviewPane::Updated);
    const auto edited = [&] {
        while (pane->Revision() != document->revision())
            if (!updated.wait(20000))
                return false;
        return true;
    };
    QTextCursor above(document->findBlockByNumber(300));
    above.insertText(QStringLiteral("^url^http://c^"));
    QVERIFY(edited());
    QVERIFY(isPreviewFromScratch());

    QTest::keyClicks(w.form.Memo1, QStringLiteral("^hr^"));
    QVERIFY(edited());
    QVERIFY(isPreviewFromScratch());
}

void TestPreviewPane::typingMakesOnePreview_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("erased");
    QTest::addColumn<QString>("shown");

    QTest::newRow("one key") << QStringLiteral("x") << 0 << QStringLiteral("мирx");
    QTest::newRow("a word") << QStringLiteral(" Zebra") << 0 << QStringLiteral("мир Zebra");
    QTest::newRow("a word partly erased") << QStringLiteral(" Zebra") << 3 << QStringLiteral("мир Ze");
}

// Keys typed before the pause ends give one preview, of the text after the
// last of them: the page is not made, nor loaded, once a key.
void TestPreviewPane::typingMakesOnePreview()
{
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, shown);

    Window w;
    w.form.Memo1->setPlainText(QStringLiteral("Привет ^br^ мир"));
    w.form.Memo1->moveCursor(QTextCursor::End);
    QVERIFY(w.ShowPreview());
    TPagePreviewPane *pane = w.form.PreviewPane1;
    TWebView *view = pane->WebView();
    QSignalSpy started(view, &TWebView::loadStarted);
    QSignalSpy updated(pane, &TPagePreviewPane::Updated);
    QTest::keyClicks(w.form.Memo1, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(w.form.Memo1, Qt::Key_Backspace);
    QVERIFY(updated.wait(10000));
    QCOMPARE(pane->Revision(), w.form.Memo1->document()->revision());
    QVERIFY(PlainText(view).contains(shown));
    // Nothing more follows.
    QTest::qWait(2 * TPagePreviewPane::DelayMs);
    QCOMPARE(updated.size(), 1);
    QCOMPARE(started.size(), 1);
}

// The engine's page renderer works only on what the window's thread leaves
// over, so that it never delays a key.
void TestPreviewPane::rendererStepsBack()
{
#if defined(Q_OS_LINUX)
    Window w;
    w.form.Memo1->setPlainText(QStringLiteral("Привет ^br^ мир"));
    QVERIFY(w.ShowPreview());
    // Run as root, the engine may put its new process back to normal
    // priority after the first load; the next one lowers it again.
    QSignalSpy updated(w.form.PreviewPane1, &TPagePreviewPane::Updated);
    QTest::keyClick(w.form.Memo1, Qt::Key_X);
    QVERIFY(updated.wait(10000));
    const qint64 renderer = w.form.PreviewPane1->WebView()->RenderProcessPid();
    QVERIFY(renderer > 0);
    QVERIFY(renderer != QCoreApplication::applicationPid());
    const QList<int> nicenesses = ThreadNicenesses(renderer);
    QVERIFY(!nicenesses.isEmpty());
    for (int niceness : nicenesses)
        QVERIFY(niceness > 0);
    // The program's own window thread keeps its priority.
    QCOMPARE(ThreadNicenesses(QCoreApplication::applicationPid()).value(0), 0);
#else
    QSKIP("the engine's processes keep their priority on this system");
#endif
}

void TestPreviewPane::reachesNoNetwork()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // Links and user links to the server, and a site address on it.
    Window w(origin);
    w.form.Memo1->setPlainText(QStringLiteral("^url^%1/a^Ссылка^ ^u:anna^ ^jpg5^Cat^ ^url^%1/b^gif3^Pic^").arg(origin));
    QVERIFY(w.ShowPreview());
    TWebView *view = w.form.PreviewPane1->WebView();
    QVERIFY(PlainText(view).contains(QStringLiteral("Ссылка")));
    // A navigation as a clicked link would start it.
    QSignalSpy navigation(view, &TWebView::loadFinished);
    EngineView(view)->setUrl(QUrl(origin + QStringLiteral("/page")));
    QVERIFY(navigation.wait(10000));
    QCOMPARE(navigation.last().first().toBool(), false);
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!server.waitForNewConnection(200));
}

void TestPreviewPane::runningLinesMove_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("direction"); // -1 to the left, 1 to the right, 0 standing
    QTest::newRow("scroll to the left") << QStringLiteral("^run:scroll:FFFFFF:left:40:000000^Бегущая строка^") << -1;
    QTest::newRow("scroll to the right") << QStringLiteral("^run:scroll:FFFFFF:right:40:000000^Бегущая строка^") << 1;
    QTest::newRow("alternate to the right") << QStringLiteral("^run:alternate:FFFFFF:right:40:000000^Туда и обратно^")
                                            << 1;
    QTest::newRow("slide to the left") << QStringLiteral("^run:slide:FFFFFF:left:40:000000^Въезжает^") << -1;
    QTest::newRow("no duration") << QStringLiteral("^run:scroll:FFFFFF:left:0:000000^Стоит^") << 0;
}

// The text crosses its line the way the site moves it, always inside the
// line's width, however it is animated.
void TestPreviewPane::runningLinesMove()
{
    QFETCH(QString, page);
    QFETCH(int, direction);
    Window w;
    w.form.Memo1->setPlainText(page);
    QVERIFY(w.ShowPreview());
    QWebEnginePage *web = EngineView(w.form.PreviewPane1->WebView())->page();
    const qreal width = w.form.PreviewPane1->WebView()->width();
    const qreal first = RunningTextLeft(web);
    QTest::qWait(400);
    const qreal second = RunningTextLeft(web);
    QVERIFY2(first > -width && first <= width && second > -width && second <= width,
             qPrintable(QStringLiteral("%1 then %2 in %3").arg(first).arg(second).arg(width)));
    if (direction == 0)
        QCOMPARE(second, first);
    else
        QVERIFY2((second - first) * direction > 1, qPrintable(QStringLiteral("%1 then %2").arg(first).arg(second)));
}

void TestPreviewPane::switchKeptInSettings()
{
    {
        Window w;
        QVERIFY(w.ShowPreview());
    }
    QVERIFY(SettingsFile::Read(ProductFolders::SettingsFile()).preview);
    Window again;
    QVERIFY(again.form.preview1->isChecked());
    QVERIFY(again.form.PreviewPane1->isVisible());
    // Made after the window is up, not while it is being made.
    QTRY_VERIFY_WITH_TIMEOUT(again.form.PreviewPane1->WebView() != nullptr, 10000);
}

int main(int argc, char *argv[])
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestPreviewPane test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewpane.moc"
