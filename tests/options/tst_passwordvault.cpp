// The password's encrypted form: version byte first, authenticated, and
// readable only with the key it was sealed with.
#include "options/PasswordVault.h"

#include <QTest>

// Checks NewKey, Seal and Open against each other instead of against stored bytes, since sealing
// one text twice gives different results. A text must come back whole through its own key, and
// each altered key or sealed form in the table must make Open return an empty optional. Every test
// makes its own keys, so their order does not matter.
class TestPasswordVault : public QObject
{
    Q_OBJECT

private slots:
    void sealThenOpen_data();
    void sealThenOpen();
    void formatStartsWithTheVersionByte();
    void sameTextSealsDifferently();
    void cannotBeOpened_data();
    void cannotBeOpened();
};

void TestPasswordVault::sealThenOpen_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("latin") << QStringLiteral("Secret!42");
    QTest::newRow("cyrillic") << QStringLiteral("пароль-Ёж");
    QTest::newRow("one character") << QStringLiteral("x");
    // Exactly 6 bytes in UTF-8, so this row just reaches the limit for the plain-text search in
    // sealThenOpen; the row "x" stays under it.
    QTest::newRow("spaces and a comma") << QStringLiteral(" a, b ");
    QTest::newRow("long") << QString(500, u'ж');
}

void TestPasswordVault::sealThenOpen()
{
    QFETCH(QString, password);
    const QByteArray key = PasswordVault::NewKey();
    const QByteArray sealed = PasswordVault::Seal(key, password);
    QVERIFY(!sealed.isEmpty());
    // Random bytes hold a one- or two-byte text by chance; longer ones never.
    if (password.toUtf8().size() >= 6)
        QVERIFY(!sealed.contains(password.toUtf8()));
    const auto opened = PasswordVault::Open(key, sealed);
    QVERIFY(opened.has_value());
    QCOMPARE(*opened, password);
}

void TestPasswordVault::formatStartsWithTheVersionByte()
{
    const QByteArray sealed = PasswordVault::Seal(PasswordVault::NewKey(), QStringLiteral("abc"));
    QCOMPARE(sealed.at(0), PasswordVault::FormatVersion);
    // version, 24-byte nonce, 16-byte tag, then the three bytes of text
    QCOMPARE(sealed.size(), 1 + 24 + 16 + 3);
}

void TestPasswordVault::sameTextSealsDifferently()
{
    const QByteArray key = PasswordVault::NewKey();
    // Equal results would mean that the nonce was repeated under one key, which would also show a
    // reader that two sealed texts are the same.
    QVERIFY(PasswordVault::Seal(key, QStringLiteral("same")) != PasswordVault::Seal(key, QStringLiteral("same")));
    QVERIFY(PasswordVault::NewKey() != PasswordVault::NewKey());
}

void TestPasswordVault::cannotBeOpened_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("sealed");
    const QByteArray key = PasswordVault::NewKey();
    const QByteArray sealed = PasswordVault::Seal(key, QStringLiteral("Secret!42"));
    QByteArray flipped = sealed;
    // Sealed, the nine-letter text takes 1 + 24 + 16 + 9 = 50 bytes, so the last byte belongs to
    // the text; the tag must catch a change there.
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 1);
    QByteArray otherVersion = sealed;
    otherVersion[0] = 2;
    QTest::newRow("another key") << PasswordVault::NewKey() << sealed;
    QTest::newRow("one bit changed") << key << flipped;
    QTest::newRow("unknown version") << key << otherVersion;
    // 30 bytes hold the version, the nonce and 5 of the 16 tag bytes, so Open has to check the
    // length before it takes the parts out.
    QTest::newRow("cut short") << key << sealed.left(30);
    QTest::newRow("empty") << key << QByteArray();
    QTest::newRow("key of the wrong size") << key.left(16) << sealed;
}

void TestPasswordVault::cannotBeOpened()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, sealed);
    QVERIFY(!PasswordVault::Open(key, sealed).has_value());
}

QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_passwordvault.moc"
