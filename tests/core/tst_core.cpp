// The windows' logic that needs no window: the user's options model and the
// personal-page address with its masking. No widget, no web engine.
#include "core/PersonalAddress.h"
#include "core/RecentFiles.h"
#include "core/UserOptionsModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Has no trailing slash; personalAddressOfASiteEndingInSlash covers sites that have one. The rows
// below spell the same host out in their expected addresses, so a change here must be made there
// too.
const QString Site = QStringLiteral("http://lumeridge.example");

} // namespace

// Qt Test runs the private slots in the order declared. A slot named like another plus "_data" is
// not a test itself: it fills the table, and its partner runs once for each row, so both names
// must change together.
class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void optionsDefaults();
    void optionsAnnounceOnlyChanges();
    void recentFiles_data();
    void recentFiles();

    void personalAddress_data();
    void personalAddress();
    void personalAddressOfASiteEndingInSlash();
    void maskedAddress_data();
    void maskedAddress();
    void typedAddress_data();
    void typedAddress();
};

// The two text checks pass for a null as well as an empty QString, since QString's == treats them
// alike.
void TestCore::optionsDefaults()
{
    const TUserOptionsModel options;
    QCOMPARE(options.Login(), QString());
    QCOMPARE(options.Password(), QString());
    QVERIFY(options.Images());
    QVERIFY(!options.RefreshBrowser());
}

void TestCore::optionsAnnounceOnlyChanges()
{
    TUserOptionsModel options;
    QSignalSpy login(&options, &TUserOptionsModel::LoginChanged);
    QSignalSpy password(&options, &TUserOptionsModel::PasswordChanged);
    QSignalSpy images(&options, &TUserOptionsModel::ImagesChanged);
    QSignalSpy refresh(&options, &TUserOptionsModel::RefreshBrowserChanged);

    // These are the values optionsDefaults expects of a new model, so setting them must be silent.
    // If a default changes there, the value here must change with it.
    options.SetImages(true);
    options.SetRefreshBrowser(false);
    options.SetLogin(QString());
    options.SetPassword(QString());
    // Sizes can't be negative, so a sum of 0 means that none of the four signals came; a failure
    // does not tell which one did.
    QCOMPARE(images.size() + refresh.size() + login.size() + password.size(), 0);

    options.SetLogin(QStringLiteral("anna"));
    // The repeat is the point: login.size() must still be 1 below, so an equal value is not
    // announced a second time.
    options.SetLogin(QStringLiteral("anna"));
    options.SetPassword(QStringLiteral("secret"));
    options.SetImages(false);
    options.SetRefreshBrowser(true);
    QCOMPARE(login.size(), 1);
    // first().first() is the first argument of the first emission: the signal has to carry the new
    // value, not just say that something changed.
    QCOMPARE(login.first().first().toString(), QStringLiteral("anna"));
    QCOMPARE(password.size(), 1);
    QCOMPARE(password.first().first().toString(), QStringLiteral("secret"));
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().first().toBool(), false);
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first().first().toBool(), true);
    QCOMPARE(options.Login(), QStringLiteral("anna"));
    QCOMPARE(options.Password(), QStringLiteral("secret"));
    QVERIFY(!options.Images());
    QVERIFY(options.RefreshBrowser());
}

// Each step is an operation ("+path", "-path", "clear", "set a,b,...") and
// the list it leaves, with whether Changed was announced.
void TestCore::recentFiles_data()
{
    // The three columns run in parallel: entry i of "lists" and "announced" belongs to step i.
    // Both need an entry for each step, because recentFiles indexes them by the step's number.
    QTest::addColumn<QStringList>("steps");
    // Each entry is the whole list joined with commas, newest first, so a path in these rows can't
    // contain a comma. An empty list is "".
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QList<bool>>("announced");
    QTest::newRow("newest first")
        << QStringList{"+/a", "+/b", "+/c"} << QStringList{"/a", "/b,/a", "/c,/b,/a"} << QList<bool>{true, true, true};
    QTest::newRow("a page opened again moves to the top")
        << QStringList{"+/a", "+/b", "+/a"} << QStringList{"/a", "/b,/a", "/a,/b"} << QList<bool>{true, true, true};
    QTest::newRow("the newest again changes nothing")
        << QStringList{"+/a", "+/a"} << QStringList{"/a", "/a"} << QList<bool>{true, false};
    // Relies on the limit of 3 set in recentFiles: adding /4 to /3,/2,/1 pushes /1 out.
    QTest::newRow("the oldest falls off past the limit")
        << QStringList{"+/1", "+/2", "+/3", "+/4"} << QStringList{"/1", "/2,/1", "/3,/2,/1", "/4,/3,/2"}
        << QList<bool>{true, true, true, true};
    // Removing /x, which is not in the list, and clearing an empty list both leave things as they
    // are and must not announce.
    QTest::newRow("remove and clear")
        << QStringList{"+/a", "+/b", "-/a", "-/x", "clear", "clear"} << QStringList{"/a", "/b,/a", "/b", "/b", "", ""}
        << QList<bool>{true, true, true, false, true, false};
    // Fixes the order of the work: dropping the second /a first leaves /a,/b,/c,/d, cut to
    // /a,/b,/c. Cutting to three first would leave only /a,/b.
    QTest::newRow("a stored list is cut and deduplicated")
        << QStringList{"set /a,/b,/a,/c,/d"} << QStringList{"/a,/b,/c"} << QList<bool>{true};
}

void TestCore::recentFiles()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lists);
    QFETCH(QList<bool>, announced);
    // One list serves all the steps of a row, so each step starts from what the one before it
    // left.
    TRecentFiles recent(3);
    QSignalSpy changed(&recent, &TRecentFiles::Changed);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &step = steps[i];
        // Forgets the earlier steps' signals, so that the count below is this step's alone.
        changed.clear();
        if (step.startsWith(u'+'))
            recent.Add(step.mid(1));
        else if (step.startsWith(u'-'))
            recent.Remove(step.mid(1));
        else if (step == QStringLiteral("clear"))
            recent.Clear();
        else
            recent.SetFiles(step.mid(4).split(u','));
        QCOMPARE(recent.Files().join(u','), lists[i]);
        // Exactly one signal for a change: announcing twice fails as well. A failed QCOMPARE
        // leaves the function, so the row's later steps don't run.
        QCOMPARE(changed.size(), announced[i] ? 1 : 0);
    }
}

void TestCore::personalAddress_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::newRow("login and password") << "anna" << "secret" << "http://lumeridge.example/anna-secret";
    // The dash stays even with nothing on either side of it.
    QTest::newRow("empty login and password") << "" << "" << "http://lumeridge.example/-";
    // The address is compared as plain text: the blank, "?", "#" and "%" must come through as
    // typed, not percent-encoded.
    QTest::newRow("nothing encoded") << "a b" << "p?#%" << "http://lumeridge.example/a b-p?#%";
}

// A site address configured with a trailing "/" gives no "//".
void TestCore::personalAddressOfASiteEndingInSlash()
{
    const SiteLogin anna{QStringLiteral("anna"), QStringLiteral("secret")};
    // One and two slashes at the end must give the same address. Masking and typing are checked
    // with the same site, so the three functions have to agree on it.
    for (const QString &site : {QStringLiteral("http://site.test/"), QStringLiteral("http://site.test//")}) {
        QCOMPARE(PersonalAddress(site, anna), QStringLiteral("http://site.test/anna-secret"));
        QCOMPARE(MaskedAddress(QUrl(QStringLiteral("http://site.test/anna-secret")), site, {anna}),
                 QStringLiteral("http://site.test/anna-******"));
        QCOMPARE(TypedAddress(QStringLiteral("http://site.test/anna-******"), site, {anna}),
                 QUrl(QStringLiteral("http://site.test/anna-secret")));
    }
}

void TestCore::personalAddress()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, address);
    QCOMPARE(PersonalAddress(Site, {login, password}), address);
}

void TestCore::maskedAddress_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    const QString anna = QStringLiteral("anna");
    QTest::newRow("personal page") << Site << "http://lumeridge.example/anna-secret" << anna << "secret"
                                   << "http://lumeridge.example/anna-******";
    QTest::newRow("page below the personal page")
        << Site << "http://lumeridge.example/anna-secret/photos?x=1" << anna << "secret"
        << "http://lumeridge.example/anna-******/photos?x=1";
    QTest::newRow("query right after the password") << Site << "http://lumeridge.example/anna-secret?p=2" << anna
                                                    << "secret" << "http://lumeridge.example/anna-******?p=2";
    // "anna-secretary" begins with "anna-secret", but the match must end where the password does,
    // at the end of the address or before a "/" or "?" as in the rows above.
    QTest::newRow("longer path is another page") << Site << "http://lumeridge.example/anna-secretary" << anna
                                                 << "secret" << "http://lumeridge.example/anna-secretary";
    QTest::newRow("another login's page") << Site << "http://lumeridge.example/bob-secret" << anna << "secret"
                                          << "http://lumeridge.example/bob-secret";
    QTest::newRow("another host") << Site << "http://other.example/anna-secret" << anna << "secret"
                                  << "http://other.example/anna-secret";
    QTest::newRow("empty password masks nothing") << Site << "http://lumeridge.example/anna-" << anna << ""
                                                  << "http://lumeridge.example/anna-";
    QTest::newRow("Cyrillic password, one star a letter")
        << Site << "http://lumeridge.example/anna-пароль" << anna << "пароль" << "http://lumeridge.example/anna-******";
    // The last character takes two UTF-16 units, so the QString's length is 4 while 3 stars are
    // expected: stars count characters, not units.
    QTest::newRow("character outside the basic plane is one star")
        << Site << "http://lumeridge.example/anna-ab😀" << anna << "ab😀" << "http://lumeridge.example/anna-***";
    // The C++ literal is pa\ss, five characters, and the URL has "/" in the backslash's place. The
    // two must still match and give five stars.
    QTest::newRow("backslash turned into a slash by the engine")
        << Site << "http://lumeridge.example/anna-pa/ss" << anna << "pa\\ss" << "http://lumeridge.example/anna-*****";
    // The site names port 80 and the URL does not, so comparing the two as plain text would miss
    // the match.
    QTest::newRow("default port dropped by the engine")
        << "http://lumeridge.example:80" << "http://lumeridge.example/anna-secret" << anna << "secret"
        << "http://lumeridge.example/anna-******";
    QTest::newRow("site with a path") << "http://host.example/wap" << "http://host.example/wap/anna-secret" << anna
                                      << "secret" << "http://host.example/wap/anna-******";
}

void TestCore::maskedAddress()
{
    QFETCH(QString, site);
    QFETCH(QString, url);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    QCOMPARE(MaskedAddress(QUrl(url), site, {{login, password}}), shown);
    // Any of the logins given masks: the one of the latest personal page and
    // the one in the options now.
    QCOMPARE(MaskedAddress(QUrl(url), site, {{QStringLiteral("zed"), QStringLiteral("other")}, {login, password}}),
             shown);
}

void TestCore::typedAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QUrl>("address");
    // Six stars stand for the six letters of "secret", the one login typedAddress passes in.
    QTest::newRow("shown personal address is the real one")
        << "http://lumeridge.example/anna-******" << QUrl(QStringLiteral("http://lumeridge.example/anna-secret"));
    QTest::newRow("with a page below it") << "http://lumeridge.example/anna-******/photos"
                                          << QUrl(QStringLiteral("http://lumeridge.example/anna-secret/photos"));
    QTest::newRow("blanks around") << "  http://lumeridge.example/anna-******  "
                                   << QUrl(QStringLiteral("http://lumeridge.example/anna-secret"));
    // Three stars don't fit a six-letter password, so the text is handled as an ordinary address
    // and the stars stay in it.
    QTest::newRow("other count of stars is no password")
        << "http://lumeridge.example/anna-***" << QUrl::fromUserInput(QStringLiteral("http://lumeridge.example/anna-***"));
    QTest::newRow("any other address as typed") << "example.org/page"
                                                << QUrl(QStringLiteral("http://example.org/page"));
}

void TestCore::typedAddress()
{
    QFETCH(QString, typed);
    QFETCH(QUrl, address);
    QCOMPARE(TypedAddress(typed, Site, {{QStringLiteral("anna"), QStringLiteral("secret")}}), address);
}

// Creates a QCoreApplication only, which is enough for signals and spies; a test that needs a
// widget can't be added under this main.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
