// The recovery copies: exact text, owner-only files, one copy per running
// instance, and what is offered after an instance has gone.
#include "app/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void ownerOnly();
    void keepAndRemove();
    void coalescedKeeps();
    void runningInstanceNotOffered();
    void runningProgramHoldsItsCopy();
    void goneInstanceOffered();
    void damagedCopyNotOffered();
    void discardAdoptRelease();
    void offeredOnce();

private:
    static RecoveryCopy Copy(const QString &text, const QString &document = {});
    static void WriteDeadLock(const QString &lockPath);
};

RecoveryCopy TestRecoveryStore::Copy(const QString &text, const QString &document)
{
    RecoveryCopy copy;
    copy.documentName = document;
    copy.text = text;
    if (!document.isEmpty()) {
        copy.baseSize = 1234;
        copy.baseModified = QDateTime::fromMSecsSinceEpoch(1700000000123);
    }
    return copy;
}

// The lock file a killed program leaves: there, but nobody holds it.
void TestRecoveryStore::WriteDeadLock(const QString &lockPath)
{
    QProcess process;
    process.start(QStringLiteral("flock"), {lockPath, QStringLiteral("true")});
    QVERIFY(process.waitForFinished());
    QVERIFY(QFile::exists(lockPath));
}

void TestRecoveryStore::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("document");
    QTest::newRow("empty untitled page") << QString() << QString();
    QTest::newRow("Cyrillic and markup") << QStringLiteral("Привет, ^url^http://a.b^Домой^\n^br^ёЁ")
                                         << QStringLiteral("/tmp/страница.lm");
    QTest::newRow("characters no code page holds")
        << QStringLiteral("€ ✓ \U0001F600 \u2028 \u00A0 end") << QStringLiteral("/a/b.lm");
    QString odd = QStringLiteral("a");
    odd += QChar(0);
    odd += QChar(0xD800); // a lone surrogate survives as it was
    odd += QChar(0x0098);
    odd += QChar(0xFFFF);
    QTest::newRow("NUL, lone surrogate, C1 and non-characters") << odd << QString();
    QTest::newRow("CR and LF kept apart") << QStringLiteral("a\r\nb\rc\n") << QString();
}

void TestRecoveryStore::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, document);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.lmr"));
    RecoveryCopy copy = Copy(text, document);
    copy.savedAt = QDateTime::fromMSecsSinceEpoch(1800000000000);
    QCOMPARE(TRecoveryStore::Write(path, copy), QString());

    const std::optional<RecoveryCopy> read = TRecoveryStore::Read(path);
    QVERIFY(read);
    QCOMPARE(read->text.size(), text.size());
    QVERIFY(read->text == text);
    QCOMPARE(read->documentName, document);
    QCOMPARE(read->baseSize, copy.baseSize);
    QCOMPARE(read->baseModified, copy.baseModified);
    QCOMPARE(read->savedAt, copy.savedAt);
}

void TestRecoveryStore::ownerOnly()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/deeper/Recovery"));
    TRecoveryStore store(folder);
    QVERIFY(store.Start());
    store.Keep(Copy(QStringLiteral("secret page")));
    store.Flush();
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(QFile::permissions(store.OwnCopyPath()) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestRecoveryStore::keepAndRemove()
{
    QTemporaryDir dir;
    TRecoveryStore store(dir.path());
    QVERIFY(store.Start());
    QSignalSpy kept(&store, &TRecoveryStore::Kept);
    store.Keep(Copy(QStringLiteral("first"), QStringLiteral("/p.lm")));
    QVERIFY(kept.wait());
    QCOMPARE(TRecoveryStore::Read(store.OwnCopyPath())->text, QStringLiteral("first"));

    store.Remove();
    QVERIFY(!QFile::exists(store.OwnCopyPath()));
    store.Flush();
    QVERIFY(!QFile::exists(store.OwnCopyPath())); // nothing pending brings it back
}

void TestRecoveryStore::coalescedKeeps()
{
    QTemporaryDir dir;
    TRecoveryStore store(dir.path());
    QVERIFY(store.Start());
    const QString big(4 << 20, u'я');
    for (int i = 0; i < 50; ++i)
        store.Keep(Copy(big + QString::number(i)));
    store.Flush();
    QCOMPARE(TRecoveryStore::Read(store.OwnCopyPath())->text, big + QStringLiteral("49"));
}

void TestRecoveryStore::runningInstanceNotOffered()
{
    QTemporaryDir dir;
    TRecoveryStore first(dir.path());
    TRecoveryStore second(dir.path());
    QVERIFY(first.Start());
    QVERIFY(second.Start());
    QVERIFY(first.OwnCopyPath() != second.OwnCopyPath());
    first.Keep(Copy(QStringLiteral("mine")));
    second.Keep(Copy(QStringLiteral("yours")));
    first.Flush();
    second.Flush();
    QVERIFY(second.LeftBehind().empty());
    QVERIFY(first.LeftBehind().empty());
    QCOMPARE(TRecoveryStore::Read(first.OwnCopyPath())->text, QStringLiteral("mine"));
}

// Another program holds the lock while it runs, whatever its name or id;
// once it is gone (killed), its copy is offered.
void TestRecoveryStore::runningProgramHoldsItsCopy()
{
    QTemporaryDir dir;
    QCOMPARE(TRecoveryStore::Write(dir.filePath(QStringLiteral("a.lmr")), Copy(QStringLiteral("theirs"))), QString());
    QProcess holder;
    // -o: the lock stays with flock itself, which the test then kills.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), dir.filePath(QStringLiteral("a.lock")), QStringLiteral("sleep"), QStringLiteral("20")});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("a.lock"))));
    QTest::qWait(200); // flock has taken it

    TRecoveryStore store(dir.path());
    QVERIFY(store.Start());
    QVERIFY(store.LeftBehind().empty());
    holder.kill();
    QVERIFY(holder.waitForFinished());
    const std::vector<RecoveryCopy> offered = store.LeftBehind();
    QCOMPARE(offered.size(), size_t(1));
    QCOMPARE(offered[0].text, QStringLiteral("theirs"));
}

void TestRecoveryStore::goneInstanceOffered()
{
    QTemporaryDir dir;
    // One instance crashed (its lock names a PID that has gone), another left
    // its copy without any lock at all; both are offered, oldest first.
    RecoveryCopy older = Copy(QStringLiteral("older"), QStringLiteral("/a.lm"));
    older.savedAt = QDateTime::fromMSecsSinceEpoch(1000);
    RecoveryCopy newer = Copy(QStringLiteral("newer"));
    newer.savedAt = QDateTime::fromMSecsSinceEpoch(2000);
    QCOMPARE(TRecoveryStore::Write(dir.filePath(QStringLiteral("b.lmr")), newer), QString());
    QCOMPARE(TRecoveryStore::Write(dir.filePath(QStringLiteral("a.lmr")), older), QString());
    WriteDeadLock(dir.filePath(QStringLiteral("a.lock")));

    TRecoveryStore store(dir.path());
    QVERIFY(store.Start());
    const std::vector<RecoveryCopy> offered = store.LeftBehind();
    QCOMPARE(offered.size(), size_t(2));
    QCOMPARE(offered[0].text, QStringLiteral("older"));
    QCOMPARE(offered[0].documentName, QStringLiteral("/a.lm"));
    QCOMPARE(offered[1].text, QStringLiteral("newer"));
    QVERIFY(QFile::exists(offered[0].path)); // nothing deleted before a choice
}

void TestRecoveryStore::damagedCopyNotOffered()
{
    QTemporaryDir dir;
    QCOMPARE(TRecoveryStore::Write(dir.filePath(QStringLiteral("a.lmr")), Copy(QStringLiteral("whole text"))),
             QString());
    QFile file(dir.filePath(QStringLiteral("a.lmr")));
    QVERIFY(file.resize(file.size() - 3));
    QFile other(dir.filePath(QStringLiteral("b.lmr")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not a recovery copy");
    other.close();

    TRecoveryStore store(dir.path());
    QVERIFY(store.Start());
    QVERIFY(store.LeftBehind().empty());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.lmr"))));
}

void TestRecoveryStore::discardAdoptRelease()
{
    QTemporaryDir dir;
    for (const char *name : {"a.lmr", "b.lmr", "c.lmr"})
        QCOMPARE(TRecoveryStore::Write(dir.filePath(QLatin1String(name)), Copy(QLatin1String(name))), QString());

    {
        TRecoveryStore store(dir.path());
        QVERIFY(store.Start());
        const std::vector<RecoveryCopy> offered = store.LeftBehind();
        QCOMPARE(offered.size(), size_t(3));
        store.Discard(offered[0]);
        QVERIFY(!QFile::exists(offered[0].path));
        QVERIFY(store.Adopt(offered[1]));
        QVERIFY(!QFile::exists(offered[1].path));
        QCOMPARE(TRecoveryStore::Read(store.OwnCopyPath())->text, offered[1].text);
        store.Release(offered[2]);

        // The adopted copy is now this running instance's: not offered.
        TRecoveryStore other(dir.path());
        QVERIFY(other.Start());
        const std::vector<RecoveryCopy> left = other.LeftBehind();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].text, offered[2].text);
    }
}

void TestRecoveryStore::offeredOnce()
{
    QTemporaryDir dir;
    QCOMPARE(TRecoveryStore::Write(dir.filePath(QStringLiteral("a.lmr")), Copy(QStringLiteral("a"))), QString());
    TRecoveryStore first(dir.path());
    TRecoveryStore second(dir.path());
    QVERIFY(first.Start() && second.Start());
    QCOMPARE(first.LeftBehind().size(), size_t(1));
    QCOMPARE(first.LeftBehind().size(), size_t(0)); // already being offered here
    QVERIFY(second.LeftBehind().empty());           // and not by a second instance
}

QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "tst_recoverystore.moc"
