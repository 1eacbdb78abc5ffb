// The browser page against a server of the test's own: what the site sees
// (user agent, personal-page path, pictures) and what the page shows
// (address box, header bar, progress bar).
#include "TestServer.h"
#include "browser/BrowserPage.h"
#include "core/UserOptionsModel.h"
#include "preview/WebEngineStart.h"
#include "tests/common/EngineView.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

namespace {

// How long a request that should not come is waited for.
constexpr int QuietMs = 1500;

// Only the site address is filled in; the other members keep their defaults. Base() ends without a
// slash, so the tests can expect Base() plus "/anna-secret" with exactly one slash between them.
SiteAddresses AddressesOf(const TestServer &server)
{
    SiteAddresses addresses;
    addresses.site = server.Base();
    return addresses;
}

// Counts the view's finished loads from its creation on, so that a load
// finished while the test waited for something else is not missed.
class Loads
{
public:
    // The page's WebBrowser1 must already exist here. The tests create this object once the
    // browser has started, and before any wait in which the load they are after could finish,
    // because the spy knows nothing of earlier signals.
    explicit Loads(TBrowserPage &page) : m_spy(page.WebBrowser1, &TWebView::loadFinished) {}
    // Waits for the next finished load.
    bool Wait()
    {
        // m_seen is the number of loads already handed out. If two loads finished during some
        // other wait, the count is 2 and m_seen 0, so the next two calls return at once and the
        // third waits. The result of the load is not looked at, so a failed load counts as
        // finished too. After 10 seconds without a signal m_seen stays as it was.
        while (m_spy.count() <= m_seen) {
            if (!m_spy.wait(10000))
                return false;
        }
        ++m_seen;
        return true;
    }

private:
    QSignalSpy m_spy;
    qsizetype m_seen = 0;
};

// A tool bar shows and hides an added widget through the action that wraps it, so the action is
// asked. Its flag is right even when the page was never shown, where the widget's own isVisible()
// would be false in either case.
bool ProgressBarShown(const TBrowserPage &page)
{
    for (QAction *action : page.JvToolBar1->actions()) {
        if (page.JvToolBar1->widgetForAction(action) == page.ProgressBar1)
            return action->isVisible();
    }
    return false;
}

// A port on 127.0.0.1 where nothing listens: taken and given back.
quint16 ClosedPort()
{
    // Port 0 lets the system choose a free port. The number has to be read before close(), since a
    // server that no longer listens reports 0. Callers check for 0, which here means that
    // listening failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The text the view shows, as the engine reads it out of the page.
QString ShownText(TWebView *view)
{
    // The engine delivers the text later, through the callback, so a local event loop turns the
    // call into a blocking one. The callback writes to locals by reference; they stay alive
    // because exec() returns only after quit(). The engine must be running, as its page is used
    // directly.
    QString text;
    QEventLoop loop;
    EngineView(view)->page()->toPlainText([&](const QString &result) {
        text = result;
        loop.quit();
    });
    loop.exec();
    return text;
}

// Reads the entries of the drop-down list. The text in the edit field of an editable box may
// differ from all of them, so the tests check it separately through currentText().
QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

// Qt Test runs the private slots as tests, calls init() before each data row, and takes the rows
// of a test from the slot of the same name ending in _data. Every test that needs a site makes its
// own server before the page, so the page is destroyed first and the server outlives it.
class TestBrowserPage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void engineWaitsUntilNeeded();
    void startPageRule_data();
    void startPageRule();
    void userAgentAndPrivateProfile();
    void personalPage_data();
    void personalPage();
    void shownPersonalAddressGoesToTheRealOne();
    void earlierPasswordMaskedAfterGoingBack();
    void images_data();
    void images();
    void progressRule_data();
    void progressRule();
    void progressBarNeverHiddenAgain();
    void progressOfARealLoad();
    void clickedLinkFollowsAddressBox();
    void goWithTypedAddress();
    void goWithBlankAddressDoesNothing_data();
    void goWithBlankAddressDoesNothing();
    void refusedCommandsDoNothing();
    void refreshBeforeAnythingLoaded();
    void visitedAddressesOffered();
    void toolbarAndHeaderBar();
    void progressBarSeenInANarrowWindow_data();
    void progressBarSeenInANarrowWindow();
    void unreachableAddressSaysSo_data();
    void unreachableAddressSaysSo();
    void refreshTriesTheFailedAddressAgain();
};

// Such a filter lasts only for the test function that is about to run, so it is set anew before
// each one.
void TestBrowserPage::init()
{
    // The view and its page must go before their profile.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Release of profile requested")));
}

// An address given before the engine runs is shown at once and kept. Showing the page starts the
// engine within show() itself, and the kept address is then requested without a second Navigate().
void TestBrowserPage::engineWaitsUntilNeeded()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.Navigate(server.Url(QStringLiteral("/")));
    QVERIFY(!page.BrowserStarted());
    // The address is shown as if the navigation had begun.
    QCOMPARE(page.IEAddress1->currentText(), server.Base() + u'/');
    QCOMPARE(page.HeaderText(1), server.Base() + u'/');
    QCOMPARE(page.HeaderText(0), QString());

    page.resize(600, 400);
    page.show();
    QVERIFY(page.BrowserStarted());
    QVERIFY(server.WaitFor(QStringLiteral("/")));
}

void TestBrowserPage::startPageRule_data()
{
    QTest::addColumn<bool>("refreshAtStart");
    QTest::newRow("option unchecked: front page not loaded") << false;
    QTest::newRow("option checked: front page loaded") << true;
}

// With the option on, ApplyStartPageRule() starts the engine and lets the waiting front page load.
// With it off, the waiting load is dropped, but its address stays in the box.
void TestBrowserPage::startPageRule()
{
    QFETCH(bool, refreshAtStart);
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    TUserOptionsModel options;
    options.SetRefreshBrowser(refreshAtStart);
    // The page works with this very object and not with a copy: other tests change the model after
    // this call and the page uses the new values.
    page.SetUserOptions(&options);
    // This address has no path, so the box shows it without a trailing slash, while the request
    // still arrives as "/".
    page.Navigate(QUrl(server.Base()));
    page.ApplyStartPageRule();
    QCOMPARE(page.BrowserStarted(), refreshAtStart);
    if (refreshAtStart) {
        QVERIFY(server.WaitFor(QStringLiteral("/")));
    } else {
        // Showing the page later starts the engine, but not the stopped load.
        page.show();
        QVERIFY(page.BrowserStarted());
        // That no request comes can only be shown by letting some time pass with the event loop
        // running.
        QTest::qWait(QuietMs);
        QVERIFY(server.Hits().isEmpty());
        QCOMPARE(page.IEAddress1->currentText(), server.Base());
    }
}

// StartBrowser() runs the engine without showing the page. Once WaitFor() has succeeded there is
// at least one hit, so first() is valid.
void TestBrowserPage::userAgentAndPrivateProfile()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.Navigate(server.Url(QStringLiteral("/")));
    page.StartBrowser();
    QVERIFY(server.WaitFor(QStringLiteral("/")));
    QCOMPARE(server.Hits().first().userAgent, QByteArray("Quilltag Browser"));
    QWebEngineProfile *profile = EngineView(page.WebBrowser1)->page()->profile();
    QVERIFY(profile->isOffTheRecord());
    // Being off the record is not enough to tell the profiles apart, because in Qt 6 the default
    // profile is off the record as well. The page must have a profile of its own.
    QVERIFY(profile != QWebEngineProfile::defaultProfile());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
}

// The expected path is a slash, the login, a hyphen and the password. In the shown form each
// character of the password becomes one asterisk: "secret" gives six. The Cyrillic password also
// gives six, although it takes twelve bytes in UTF-8. The escaped backslash in the last row is a
// single character, so that password gives five; it must reach the server as a backslash and not
// as a path separator.
void TestBrowserPage::personalPage_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shownTail");
    QTest::newRow("login anna, six-letter password") << "anna" << "secret" << "/anna-secret" << "/anna-******";
    QTest::newRow("empty login and password") << "" << "" << "/-" << "/-";
    QTest::newRow("Cyrillic password") << "anna" << "пароль" << "/anna-пароль" << "/anna-******";
    QTest::newRow("password with a backslash") << "anna" << "pa\\ss" << "/anna-pa\\ss" << "/anna-*****";
}

void TestBrowserPage::personalPage()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, path);
    QFETCH(QString, shownTail);
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    TUserOptionsModel options;
    options.SetLogin(login);
    options.SetPassword(password);
    page.SetUserOptions(&options);
    // The personal page button starts the engine by itself, so neither show() nor StartBrowser()
    // is needed.
    page.ToolButton6->click();
    QVERIFY(page.BrowserStarted());
    Loads loads(page);
    QVERIFY(server.WaitFor(path));
    QVERIFY(loads.Wait());

    const QString shown = server.Base() + shownTail;
    QCOMPARE(page.IEAddress1->currentText(), shown);
    QCOMPARE(page.HeaderText(1), shown);
    // The hint of the header bar repeats the address, so it is a third place where the password
    // has to be masked.
    QCOMPARE(page.StatusBar2->toolTip(), shown);
    // Every string contains the empty string, so without this condition the check would fail for a
    // row that has no password.
    if (!password.isEmpty()) {
        for (const QString &item : Items(page.IEAddress1))
            QVERIFY2(!item.contains(password), qPrintable(item));
    }
}

void TestBrowserPage::shownPersonalAddressGoesToTheRealOne()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    TUserOptionsModel options;
    options.SetLogin(QStringLiteral("anna"));
    options.SetPassword(QStringLiteral("secret"));
    page.SetUserOptions(&options);
    page.ToolButton6->click();
    Loads loads(page);
    QVERIFY(server.WaitFor(QStringLiteral("/anna-secret")));
    QVERIFY(loads.Wait());
    // The first visit has left a hit for the same path. Without clearing, the wait below would
    // succeed at once and prove nothing about the go button.
    server.Clear();

    // Go with the address box as it stands, showing asterisks.
    QCOMPARE(page.IEAddress1->currentText(), server.Base() + QStringLiteral("/anna-******"));
    // The page has to recognise the masked address as its own and request the real one. The
    // asterisks are looked for only after the real request has arrived, when a wrong one would
    // have been recorded in its place.
    page.ToolButton1->click();
    QVERIFY(server.WaitFor(QStringLiteral("/anna-secret")));
    QVERIFY(!server.WasRequested(QStringLiteral("/anna-******")));
}

// Personal page with one password, then with another, then back: the
// first password must not show in the address box, its list or the header.
void TestBrowserPage::earlierPasswordMaskedAfterGoingBack()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    TUserOptionsModel options;
    options.SetLogin(QStringLiteral("anna"));
    options.SetPassword(QStringLiteral("first1"));
    page.SetUserOptions(&options);
    page.StartBrowser();
    {
        // A new counter in each block starts from zero, so a load finished in an earlier step
        // cannot be taken for the one awaited here.
        Loads loads(page);
        page.ToolButton6->click();
        QVERIFY(server.WaitFor(QStringLiteral("/anna-first1")));
        QVERIFY(loads.Wait());
    }
    // The page reads the password at the click, so changing the model is enough. From now on the
    // current password is "second", and masking by the current password alone would leave "first1"
    // readable after going back.
    options.SetPassword(QStringLiteral("second"));
    {
        Loads loads(page);
        page.ToolButton6->click();
        QVERIFY(server.WaitFor(QStringLiteral("/anna-second")));
        QVERIFY(loads.Wait());
    }
    {
        Loads loads(page);
        page.ToolButton19->click();
        // The engine may take the earlier page from its cache, so the test waits for the view to
        // finish and not for a request to the server.
        QVERIFY(loads.Wait());
    }
    // Both passwords have six characters, so both personal pages are shown with the same text. The
    // loop below looks for each password in the list entries.
    const QString shown = server.Base() + QStringLiteral("/anna-******");
    QCOMPARE(page.IEAddress1->currentText(), shown);
    QCOMPARE(page.HeaderText(1), shown);
    for (const QString &item : Items(page.IEAddress1)) {
        QVERIFY2(!item.contains(QStringLiteral("first1")), qPrintable(item));
        QVERIFY2(!item.contains(QStringLiteral("second")), qPrintable(item));
    }
}

// switchedOnAfter matters only where images are off during the load; the test ends before reading
// it when they are on.
void TestBrowserPage::images_data()
{
    QTest::addColumn<bool>("imagesAtLoad");
    QTest::addColumn<bool>("switchedOnAfter");
    QTest::newRow("images on") << true << false;
    QTest::newRow("images off") << false << false;
    QTest::newRow("images switched on after the load") << false << true;
}

// The front page contains /pic.png, so a request for that path tells whether images are loaded.
// The setting is made before the engine exists and must be handed on when it starts.
void TestBrowserPage::images()
{
    QFETCH(bool, imagesAtLoad);
    QFETCH(bool, switchedOnAfter);
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.SetImagesEnabled(imagesAtLoad);
    page.Navigate(server.Url(QStringLiteral("/")));
    page.StartBrowser();
    QVERIFY(Loads(page).Wait());
    QVERIFY(server.WasRequested(QStringLiteral("/")));
    if (imagesAtLoad) {
        QVERIFY(server.WaitFor(QStringLiteral("/pic.png")));
        return;
    }
    // The page itself has finished by now; the extra time is for a picture request that might
    // still follow.
    QTest::qWait(QuietMs);
    QVERIFY(!server.WasRequested(QStringLiteral("/pic.png")));
    if (switchedOnAfter) {
        // The test does not navigate again: switching images on must by itself make the page
        // already shown fetch its picture.
        page.SetImagesEnabled(true);
        QVERIFY(server.WaitFor(QStringLiteral("/pic.png")));
    }
}

void TestBrowserPage::progressRule_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("visible");
    // 512 * 100 / 2048 = 25. The position is a whole percentage, rounded down, so 2 of 3 gives 66.
    // A progress of 0 or less, or a maximum of 1 or less, gives position 1 and does not bring the
    // bar into view.
    QTest::newRow("512 of 2048") << 512 << 2048 << 25 << true;
    QTest::newRow("progress 0") << 0 << 2048 << 1 << false;
    QTest::newRow("negative progress") << -1 << 100 << 1 << false;
    QTest::newRow("maximum of 1") << 5 << 1 << 1 << false;
    QTest::newRow("maximum of 0") << 5 << 0 << 1 << false;
    QTest::newRow("rounded down") << 2 << 3 << 66 << true;
    QTest::newRow("done") << 100 << 100 << 100 << true;
    // 2000000000 * 100 does not fit into a 32-bit int, so the product has to be computed in a
    // wider type for this row to give 100.
    QTest::newRow("large numbers") << 2000000000 << 2000000000 << 100 << true;
}

void TestBrowserPage::progressRule()
{
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(bool, visible);
    TBrowserPage page(SiteAddresses{});
    QVERIFY(!ProgressBarShown(page));
    // The slot is called by its name, and invokeMethod() returns false if no slot has this name
    // and these argument types. Within one thread the call is direct, so the bar can be checked on
    // the next line. No engine is needed for it.
    QVERIFY(QMetaObject::invokeMethod(&page, "WebBrowser1ProgressChange", Q_ARG(int, progress), Q_ARG(int, maximum)));
    QCOMPARE(page.ProgressBar1->value(), position);
    QCOMPARE(ProgressBarShown(page), visible);
    QVERIFY(!page.BrowserStarted());
}

// The first call gives 25 and shows the bar. The second sets the position back to 1, but the bar
// stays, whereas the same values on a new page leave it hidden.
void TestBrowserPage::progressBarNeverHiddenAgain()
{
    TBrowserPage page(SiteAddresses{});
    QMetaObject::invokeMethod(&page, "WebBrowser1ProgressChange", Q_ARG(int, 512), Q_ARG(int, 2048));
    QMetaObject::invokeMethod(&page, "WebBrowser1ProgressChange", Q_ARG(int, 0), Q_ARG(int, 2048));
    QCOMPARE(page.ProgressBar1->value(), 1);
    QVERIFY(ProgressBarShown(page));
}

void TestBrowserPage::progressOfARealLoad()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.Navigate(server.Url(QStringLiteral("/")));
    page.resize(800, 400);
    page.show();
    // No event has been handled since show(), so no progress can have been reported yet.
    QVERIFY(!page.ProgressBar1->isVisible());
    QVERIFY(Loads(page).Wait());
    // The end of a load leaves the bar full and in sight; nothing resets or hides it.
    QCOMPARE(page.ProgressBar1->value(), 100);
    QVERIFY(page.ProgressBar1->isVisible());
}

void TestBrowserPage::clickedLinkFollowsAddressBox()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.resize(600, 400);
    page.show();
    Loads loads(page);
    page.Navigate(server.Url(QStringLiteral("/")));
    QVERIFY(loads.Wait());

    // A real click: the engine skips pages left without one when going back.
    QWidget *content = EngineView(page.WebBrowser1)->focusProxy();
    QVERIFY(content);
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(server.WaitFor(QStringLiteral("/next")));
    // The address box and the header are compared before the load has finished, since they must
    // follow as soon as the navigation begins. The view's own address is compared after the second
    // finished load.
    QCOMPARE(page.IEAddress1->currentText(), server.Base() + QStringLiteral("/next"));
    QCOMPARE(page.HeaderText(1), server.Base() + QStringLiteral("/next"));
    QVERIFY(loads.Wait());
    QCOMPARE(page.WebBrowser1->url(), server.Url(QStringLiteral("/next")));

    // Back returns to the front page, and the address box follows.
    page.ToolButton19->click();
    // Going back takes effect later, so the address box is polled until it has changed; the header
    // must have changed along with it.
    QTRY_COMPARE(page.IEAddress1->currentText(), server.Base() + u'/');
    QCOMPARE(page.HeaderText(1), server.Base() + u'/');
}

void TestBrowserPage::goWithTypedAddress()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    // The blanks on both sides must be cut off before the text becomes an address: the header is
    // expected without them.
    page.IEAddress1->setEditText(QStringLiteral("  ") + server.Base() + QStringLiteral("/typed  "));
    page.ToolButton1->click();
    Loads loads(page);
    QVERIFY(server.WaitFor(QStringLiteral("/typed")));
    QCOMPARE(page.HeaderText(1), server.Base() + QStringLiteral("/typed"));
    QCOMPARE(page.StatusBar2->toolTip(), page.HeaderText(1));
    QVERIFY(loads.Wait());

    // Enter in the address box navigates too.
    page.IEAddress1->setEditText(server.Base() + QStringLiteral("/entered"));
    QTest::keyClick(page.IEAddress1->lineEdit(), Qt::Key_Return);
    QVERIFY(server.WaitFor(QStringLiteral("/entered")));
    // An editable combo box can react to Enter itself, besides its line edit. One key press must
    // still lead to one request, which a mere wait would not tell.
    QCOMPARE(server.Paths().count(QStringLiteral("/entered")), 1);
}

void TestBrowserPage::goWithBlankAddressDoesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("tab") << "\t";
}

void TestBrowserPage::goWithBlankAddressDoesNothing()
{
    QFETCH(QString, text);
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    const QUrl kept = server.Url(QStringLiteral("/kept"));
    page.Navigate(kept); // shown, kept for the engine, no hint yet
    // Drops the address kept for the engine, so that a later start of the engine could come only
    // from the go button or Enter.
    page.Stop();
    QCOMPARE(page.StatusBar2->toolTip(), QString());
    page.IEAddress1->setEditText(text);
    page.ToolButton1->click();
    QTest::keyClick(page.IEAddress1->lineEdit(), Qt::Key_Return);
    QVERIFY(!page.BrowserStarted());
    // Blank text leaves the last address in the header and adds no entry to the list, which still
    // holds the one from Navigate().
    QCOMPARE(page.HeaderText(1), kept.toString());
    QCOMPARE(page.IEAddress1->count(), 1);
    // The hint still follows the header, as after any go.
    QCOMPARE(page.StatusBar2->toolTip(), kept.toString());
}

void TestBrowserPage::refusedCommandsDoNothing()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    // Before the engine runs these have nothing to act on and start nothing.
    page.ToolButton19->click();
    page.ToolButton21->click();
    page.ToolButton5->click();
    QVERIFY(!page.BrowserStarted());

    page.Navigate(server.Url(QStringLiteral("/")));
    page.StartBrowser();
    QVERIFY(Loads(page).Wait());
    // Only requests made after the front page has loaded count, so that the last check can demand
    // none at all.
    server.Clear();
    page.ToolButton19->click(); // no page behind
    page.ToolButton21->click(); // no page ahead
    QTest::qWait(300);
    QCOMPARE(page.WebBrowser1->url(), server.Url(QStringLiteral("/")));
    QCOMPARE(page.IEAddress1->currentText(), server.Base() + u'/');
    QVERIFY(server.Hits().isEmpty());
}

void TestBrowserPage::refreshBeforeAnythingLoaded()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.Navigate(QUrl(server.Base()));
    page.ApplyStartPageRule(); // no options: the start page is stopped
    // There is no loaded page to reload, so refresh has to start the engine and request the shown
    // address. The second refresh below works on a page that is loaded, and the hits are cleared
    // first so that the old one does not satisfy the wait.
    page.ToolButton4->click();
    QVERIFY(page.BrowserStarted());
    Loads loads(page);
    QVERIFY(server.WaitFor(QStringLiteral("/")));
    QVERIFY(loads.Wait());

    server.Clear();
    page.ToolButton4->click();
    QVERIFY(server.WaitFor(QStringLiteral("/")));
}

void TestBrowserPage::visitedAddressesOffered()
{
    TestServer server;
    TBrowserPage page(AddressesOf(server));
    page.Navigate(server.Url(QStringLiteral("/one")));
    page.StartBrowser();
    Loads loads(page);
    QVERIFY(loads.Wait());
    page.Navigate(server.Url(QStringLiteral("/two")));
    QVERIFY(loads.Wait());
    const QStringList items = Items(page.IEAddress1);
    QVERIFY(items.contains(server.Base() + QStringLiteral("/one")));
    QVERIFY(items.contains(server.Base() + QStringLiteral("/two")));
    // One visit reports its address at more than one stage, but may add only one entry to the
    // list.
    QCOMPARE(items.count(server.Base() + QStringLiteral("/two")), 1);

    // Picking an entry navigates there.
    server.Clear();
    const int one = page.IEAddress1->findText(server.Base() + QStringLiteral("/one"));
    // The signal stands in for a choice in the drop-down list. Emitting it does not change the
    // current entry, so the page must go by the index it carries; the box itself still shows
    // "/two".
    emit page.IEAddress1->activated(one);
    QVERIFY(server.WaitFor(QStringLiteral("/one")));
    QCOMPARE(page.HeaderText(1), server.Base() + QStringLiteral("/one"));
}

void TestBrowserPage::toolbarAndHeaderBar()
{
    TBrowserPage page(SiteAddresses{});
    // The hints also tell which button is which in the other tests: 19 is back, 21 forward, 4
    // refresh, 5 stop, 6 the personal page and 1 go.
    const QList<std::pair<QToolButton *, QString>> hints = {
        {page.ToolButton19, QStringLiteral("Назад")},
        {page.ToolButton21, QStringLiteral("Вперед")},
        {page.ToolButton4, QStringLiteral("Обновить страницу")},
        {page.ToolButton5, QStringLiteral("Остановить")},
        {page.ToolButton6, QStringLiteral("Персональная страница")},
        {page.ToolButton1, QStringLiteral("Перейти")},
    };
    for (const auto &[button, hint] : hints)
        QCOMPARE(button->toolTip(), hint);
    QVERIFY(page.IEAddress1->isEditable());
    page.resize(900, 300);
    page.show();
    // Sizes are final only after the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.IEAddress1->width(), 255);
    QCOMPARE(page.ProgressBar1->size(), QSize(114, 22));
    QCOMPARE(page.StatusBar2->count(), 2);
    QCOMPARE(page.StatusBar2->sectionSize(0), 230);
    QCOMPARE(page.StatusBar2->sectionSize(1), 470);
    // The sections have different upper limits: asking for 800 gives 500 here, and asking for 1500
    // gives 1000 below. QHeaderView itself knows only one maximum for all its sections, so the
    // page has to enforce these two.
    page.StatusBar2->resizeSection(0, 800);
    QCOMPARE(page.StatusBar2->sectionSize(0), 500);
    page.StatusBar2->resizeSection(1, 1500);
    QCOMPARE(page.StatusBar2->sectionSize(1), 1000);
    QCOMPARE(page.StatusBar2->height(), 22);
}

void TestBrowserPage::progressBarSeenInANarrowWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("first-run window, 535 px") << 527; // the page inside the main window's tab
    QTest::newRow("wide window") << 1000;
}

// The tool bar hides what does not fit behind its overflow button; the
// address box gives way first, so go and the progress bar stay in sight.
void TestBrowserPage::progressBarSeenInANarrowWindow()
{
    QFETCH(int, width);
    TBrowserPage page(SiteAddresses{});
    page.resize(width, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QMetaObject::invokeMethod(&page, "WebBrowser1ProgressChange", Q_ARG(int, 512), Q_ARG(int, 2048));
    // The tool bar arranges its contents anew after the bar's action becomes visible, so the
    // result is polled.
    QTRY_VERIFY(page.ProgressBar1->isVisible());
    QVERIFY(page.ToolButton1->isVisible());
    QVERIFY(page.IEAddress1->isVisible());
    // A widget can count as visible and still be cut off at the edge. The bar's rectangle is
    // therefore converted to page coordinates and must lie wholly inside the page.
    const QRect bar(page.ProgressBar1->mapTo(&page, QPoint(0, 0)), page.ProgressBar1->size());
    QVERIFY(page.rect().contains(bar));
    QCOMPARE(page.ProgressBar1->size(), QSize(114, 22));
}

void TestBrowserPage::unreachableAddressSaysSo_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("front page") << QStringLiteral("/");
    // The address is shown in the message as text, never as markup.
    QTest::newRow("markup in the address") << QStringLiteral("/<b>x</b>&amp;");
}

void TestBrowserPage::unreachableAddressSaysSo()
{
    QFETCH(QString, path);
    // With no listener on the port the connection is refused, so the load fails without any
    // outside network.
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    TBrowserPage page(SiteAddresses{});
    page.resize(600, 400);
    page.show();
    Loads loads(page);
    page.Navigate(url);
    // The failed load also counts as a finished one. The message appears in the view only
    // afterwards, so its text is polled.
    QVERIFY(loads.Wait());

    QString text;
    // The assignment inside the condition keeps the text of the last try, so the checks below use
    // the same text that ended the wait. Taken as markup, the tags would vanish from it and the
    // entity would become a lone ampersand, and the address would not be found.
    QTRY_VERIFY_WITH_TIMEOUT(!(text = ShownText(page.WebBrowser1)).trimmed().isEmpty(), 10000);
    QVERIFY2(text.contains(QStringLiteral("Не удалось загрузить страницу")), qPrintable(text));
    QVERIFY2(text.contains(url.toDisplayString()), qPrintable(text));
    // The address box and the header keep the address that failed, so that
    // refresh tries it again.
    QCOMPARE(page.IEAddress1->currentText(), url.toDisplayString());
    QCOMPARE(page.HeaderText(1), url.toDisplayString());
}

void TestBrowserPage::refreshTriesTheFailedAddressAgain()
{
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/again").arg(port));
    TBrowserPage page(SiteAddresses{});
    page.resize(600, 400);
    page.show();
    Loads loads(page);
    page.Navigate(url);
    QVERIFY(loads.Wait());
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(page.WebBrowser1).contains(QStringLiteral("Не удалось")), 10000);

    // The site is back: refresh asks it for the failed address, not for the
    // message page.
    QTcpServer site;
    // The same port is used again, so the address that failed a moment ago can now be reached.
    QVERIFY(site.listen(QHostAddress::LocalHost, port));
    QByteArray request;
    connect(&site, &QTcpServer::newConnection, &site, [&] {
        QTcpSocket *socket = site.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&request, socket] {
            // A request may arrive in several pieces. They are collected until the empty line that
            // ends the headers, and only then is the answer sent. Its length of 4 is that of
            // "back".
            request += socket->readAll();
            if (request.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n"
                              "Connection: close\r\n\r\nback");
                socket->disconnectFromHost();
            }
        });
    });
    page.ToolButton4->click();
    // The text is only ever appended to, so this checks the very first request. The blank after
    // the path rules out a longer path that merely begins the same way.
    QTRY_VERIFY_WITH_TIMEOUT(request.startsWith("GET /again "), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ShownText(page.WebBrowser1).trimmed(), QStringLiteral("back"), 10000);
}

int main(int argc, char *argv[])
{
    // The engine has to be prepared before the application object exists, which is why main() is
    // written out: QTEST_MAIN would create the application first.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestBrowserPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserpage.moc"
