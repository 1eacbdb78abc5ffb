// The browser page inside the program: the start-page rule, the options
// dialog's login and image flag, the help menu's web links and the about
// command, with the settings file's [Addresses] pointing at a server of the
// test's own.
#include "TestServer.h"
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "browser/BrowserPage.h"
#include "options/AboutForm.h"
#include "options/OptionsForm.h"
#include "options/UserOptions.h"
#include "platform/ProductFolders.h"
#include "tests/common/ModalWatcher.h"
#include "tests/common/UrlCatcher.h"
#include "preview/WebEngineStart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// How long the tests wait before they conclude that a request is not coming.
constexpr int QuietMs = 1500;

// Must run before the program starts, since that is when the addresses are read. Truncating
// replaces the port of an earlier server. The file is closed on return, so its content is on disk
// by the time the caller goes on.
void WriteAddresses(const TestServer &server)
{
    ProductFolders::Prepare();
    QFile file(ProductFolders::SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The two other sites have names under .test, a domain reserved for testing, so they can be
    // told apart from the local server and lead to no real site.
    const QByteArray content = "[Addresses]\nSite=" + server.Base().toUtf8()
                               + "\nMakerSite=http://maker.test\nHomePage=http://home.test/editor\n";
    QVERIFY(file.write(content) == content.size());
}

// Writes the options as an earlier run would have left them, so it too has to come before the
// program starts. The fields not set here keep their defaults.
void StoreOptions(bool images, bool refreshBrowser)
{
    UserOptions options;
    options.images = images;
    options.refreshBrowser = refreshBrowser;
    UserOptionsKey::Write(options);
}

} // namespace

// Each test writes its files first, then creates TProgram and calls Start(). The windows reached
// through Form1, OptionsF and AboutF are used only after that.
class TestBrowserWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void startPageRule_data();
    void startPageRule();
    void browserTabStartsTheEngine();
    void storedImageFlagReachesBrowser();
    void personalPageUsesTheOptionsLogin();
    void helpMenuLinks_data();
    void helpMenuLinks();
    void aboutCommand();
};

// Runs after every data row, also a failed one, when the program object of the test is already
// gone, so files it wrote on its way out are removed too. Tests that store no options rely on this
// to start from the defaults.
void TestBrowserWindow::cleanup()
{
    QFile::remove(ProductFolders::SettingsFile());
    QFile::remove(UserOptionsKey::Location());
}

void TestBrowserWindow::startPageRule_data()
{
    QTest::addColumn<bool>("refreshAtStart");
    QTest::newRow("refresh at start off: front page not loaded") << false;
    QTest::newRow("refresh at start on: front page loaded at first show") << true;
}

void TestBrowserWindow::startPageRule()
{
    QFETCH(bool, refreshAtStart);
    TestServer server;
    WriteAddresses(server);
    StoreOptions(true, refreshAtStart);
    TProgram program;
    program.Start();
    QCOMPARE(OptionsF->CheckBox2->isChecked(), refreshAtStart);
    // Start-up itself never waits for the engine.
    QVERIFY(!Form1->BrowserPage1->BrowserStarted());
    QCOMPARE(Form1->BrowserPage1->IEAddress1->currentText(), server.Base());
    QCOMPARE(Form1->BrowserPage1->HeaderText(1), server.Base());

    Form1->show();
    // The rule takes effect when the main window is first shown. With the option on, the engine
    // starts without the browser tab being chosen.
    QCOMPARE(Form1->BrowserPage1->BrowserStarted(), refreshAtStart);
    if (refreshAtStart) {
        QVERIFY(server.WaitFor(QStringLiteral("/")));
        QCOMPARE(server.Hits().first().userAgent, QByteArray("Quilltag Browser"));
    } else {
        QTest::qWait(QuietMs);
        QVERIFY(server.Hits().isEmpty());
    }
}

void TestBrowserWindow::browserTabStartsTheEngine()
{
    TestServer server;
    WriteAddresses(server);
    TProgram program;
    program.Start();
    Form1->show();
    QVERIFY(!Form1->BrowserPage1->BrowserStarted());
    // With the default options, showing the main window did not start the engine; bringing the
    // browser's tab to the front does.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    QVERIFY(Form1->BrowserPage1->BrowserStarted());
    // The stopped front page stays unloaded until asked for.
    QTest::qWait(QuietMs);
    QVERIFY(!server.WasRequested(QStringLiteral("/")));
    // Calls the refresh button's slot by name, which loads the address still standing in the box.
    QMetaObject::invokeMethod(Form1->BrowserPage1, "ToolButton4Click");
    QVERIFY(server.WaitFor(QStringLiteral("/")));
}

void TestBrowserWindow::storedImageFlagReachesBrowser()
{
    TestServer server;
    WriteAddresses(server);
    StoreOptions(false, false);
    TProgram program;
    program.Start();
    QVERIFY(!Form1->BrowserPage1->ImagesEnabled());
    // A click in the options dialog reaches the browser page at once, in both directions, though
    // no engine is running yet.
    OptionsF->CheckBox1->click();
    QVERIFY(Form1->BrowserPage1->ImagesEnabled());
    OptionsF->CheckBox1->click();
    QVERIFY(!Form1->BrowserPage1->ImagesEnabled());

    // And the engine started later takes it.
    Form1->BrowserPage1->Navigate(server.Url(QStringLiteral("/")));
    Form1->BrowserPage1->StartBrowser();
    // The page has to be requested first; only then does the absence of a picture request mean
    // anything.
    QVERIFY(server.WaitFor(QStringLiteral("/")));
    QTest::qWait(QuietMs);
    QVERIFY(!server.WasRequested(QStringLiteral("/pic.png")));
}

void TestBrowserWindow::personalPageUsesTheOptionsLogin()
{
    TestServer server;
    WriteAddresses(server);
    TProgram program;
    program.Start();
    // Text set in the dialog's fields is used directly, without the dialog being shown or
    // confirmed. The number of asterisks follows the password: six for "secret", five for "other".
    OptionsF->Edit1->setText(QStringLiteral("anna"));
    OptionsF->Edit2->setText(QStringLiteral("secret"));
    QMetaObject::invokeMethod(Form1->BrowserPage1, "ToolButton6Click");
    QVERIFY(server.WaitFor(QStringLiteral("/anna-secret")));
    QCOMPARE(Form1->BrowserPage1->IEAddress1->currentText(), server.Base() + QStringLiteral("/anna-******"));

    // A password changed in the dialog is used at once.
    OptionsF->Edit2->setText(QStringLiteral("other"));
    QMetaObject::invokeMethod(Form1->BrowserPage1, "ToolButton6Click");
    QVERIFY(server.WaitFor(QStringLiteral("/anna-other")));
    QCOMPARE(Form1->BrowserPage1->HeaderText(1), server.Base() + QStringLiteral("/anna-*****"));
    // Nothing to save at exit: this test leaves the secret store alone.
    OptionsF->Edit2->clear();
}

void TestBrowserWindow::helpMenuLinks_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("address");
    QTest::newRow("Kestrin SoftWare") << "KestrinSoftWare1" << "http://maker.test";
    QTest::newRow("Lumeridge") << "Lumeridge1" << "";
    QTest::newRow("Домашняя страница") << "N36" << "http://home.test/editor";
}

void TestBrowserWindow::helpMenuLinks()
{
    QFETCH(QString, item);
    QFETCH(QString, address);
    TestServer server;
    WriteAddresses(server);
    // The server's port is known only at run time, so a data row cannot hold its address. A row
    // without an address means the test's own server.
    if (address.isEmpty())
        address = server.Base();
    UrlCatcher catcher;
    TProgram program;
    program.Start();
    // The actions exist only once the program has started, so the rows name them by text and this
    // table finds them. An unknown name makes at() throw.
    const std::map<QString, QAction *> items = {
        {QStringLiteral("KestrinSoftWare1"), Form1->KestrinSoftWare1},
        {QStringLiteral("Lumeridge1"), Form1->Lumeridge1},
        {QStringLiteral("N36"), Form1->N36},
    };
    QAction *action = items.at(item);
    QVERIFY(action->isEnabled());
    action->trigger();
    // The links are handed to the desktop, where the catcher takes them. The program's own browser
    // page must stay out of it: no request reaches the server and the engine does not start.
    QCOMPARE(catcher.Wait(), QList<QUrl>{QUrl(address)});
    QVERIFY(server.Hits().isEmpty());
    QVERIFY(!Form1->BrowserPage1->BrowserStarted());
}

void TestBrowserWindow::aboutCommand()
{
    TProgram program;
    program.Start();
    QVERIFY(AboutF);
    QCOMPARE(Form1->about1->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(Form1->about1->isEnabled());
    QWidget *shown = nullptr;
    ModalWatcher watcher;
    // Has to be set up before the command is triggered, because the modal dialog holds up
    // trigger() until it is closed. The click on Button1 closes it. If no dialog appeared, shown
    // would stay null and the comparison below would fail.
    watcher.Expect([&shown](QWidget *widget) {
        shown = widget;
        AboutF->Button1->click();
    });
    Form1->about1->trigger();
    QCOMPARE(shown, static_cast<QWidget *>(AboutF));
    QVERIFY(!AboutF->isVisible());
}

int main(int argc, char *argv[])
{
    // As in the program, the engine is prepared before the application object is created.
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumeridge Page Editor"));
    TestBrowserWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserwindow.moc"
