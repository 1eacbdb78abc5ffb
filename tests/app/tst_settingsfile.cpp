// The settings file: defaults, the integer rule, damaged files, write errors,
// and the product folders.
#include "app/SettingsFile.h"
#include "platform/Failure.h"
#include "platform/ProductFolders.h"
#include "platform/SiteAddresses.h"

#include <QSettings>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <future>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void missingFileGivesDefaults();
    void readsValues_data();
    void readsValues();
    void roundTrip();
    void writesBooleansAsDigits();
    void directoryInPlaceOfFileReadsDefaults();
    void refusedWriteNamesThePath();
    void productFoldersAreCreatedUnderTheConfigFolder();
    void addressesOverrideDefaults();
    void valuesClampedWhereRead_data();
    void valuesClampedWhereRead();
    void recentFilesAndFolderRoundTrip();
    void recentFilesSectionRead_data();
    void recentFilesSectionRead();
    void fifoInPlaceReadsAsMissing();
    void damagedFileReplacedByAGoodOne_data();
    void damagedFileReplacedByAGoodOne();
    void filesAndFoldersOwnerOnly_data();
    void filesAndFoldersOwnerOnly();

private:
    QString WriteIni(const QByteArray &content);
    QString MakeFifo(const QString &name);
    QTemporaryDir m_dir;
};

QString TestSettingsFile::WriteIni(const QByteArray &content)
{
    static int counter = 0;
    const QString path = m_dir.filePath(QStringLiteral("s%1.ini").arg(++counter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    return path;
}

QString TestSettingsFile::MakeFifo(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (QProcess::execute(QStringLiteral("mkfifo"), {path}) != 0)
        qFatal("cannot make the FIFO");
    return path;
}

// Runs call with a guard: if it blocks on the FIFO, a writer opens and
// closes it so that the call ends, and the test fails instead of hanging.
template <typename Call>
static bool EndsWithoutAWriter(const QString &fifo, Call call)
{
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    QFile writer(fifo);
    if (writer.open(QIODevice::WriteOnly))
        writer.close();
    running.wait();
    return false;
}

void TestSettingsFile::missingFileGivesDefaults()
{
    const EditorSettings s = SettingsFile::Read(m_dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(s.left, 371);
    QCOMPARE(s.width, 535);
    QCOMPARE(s.top, 328);
    QCOMPARE(s.height, 368);
    QCOMPARE(s.readOnly, false);
    QCOMPARE(s.statusBar, true);
    QCOMPARE(s.wordWrap, true);
    QCOMPARE(s.browser, true);
    QCOMPARE(s.fontName, QStringLiteral("Lucida Console"));
    QCOMPARE(s.fontSize, 10);
    QCOMPARE(s.spelling, true);
}

void TestSettingsFile::readsValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("font");
    QTest::newRow("hex left") << QByteArray("[Position]\nLeft=0x20\n") << 32 << true << true << "Lucida Console";
    QTest::newRow("letters give the default") << QByteArray("[Position]\nLeft=abc\n") << 371 << true << true
                                              << "Lucida Console";
    QTest::newRow("word wrap and browser off")
        << QByteArray("[Settings]\nWordWrap=0\nBrowser=0\n") << 371 << false << false << "Lucida Console";
    QTest::newRow("any non-zero number is true")
        << QByteArray("[Settings]\nWordWrap=-5\nBrowser=0x10\n") << 371 << true << true << "Lucida Console";
    QTest::newRow("non-number boolean keeps the default")
        << QByteArray("[Settings]\nWordWrap=yes\nBrowser=\n") << 371 << true << true << "Lucida Console";
    QTest::newRow("huge number gives the default")
        << QByteArray("[Position]\nLeft=123456789012345\n") << 371 << true << true << "Lucida Console";
    QTest::newRow("comma value is no number") << QByteArray("[Position]\nLeft=1,2\n") << 371 << true << true
                                              << "Lucida Console";
    QTest::newRow("largest left limited") << QByteArray("[Position]\nLeft=2147483647\n") << 1000000 << true << true
                                          << "Lucida Console";
    QTest::newRow("smallest left limited") << QByteArray("[Position]\nLeft=-2147483647\n") << -1000000 << true
                                           << true << "Lucida Console";
    QTest::newRow("font name kept") << QByteArray("[Settings]\nFont=DejaVu Sans Mono\n") << 371 << true << true
                                    << "DejaVu Sans Mono";
    QTest::newRow("binary garbage") << QByteArray("\x00\xff[[[=\n\x01Left=\xfe\n", 16) << 371 << true << true
                                    << "Lucida Console";
}

void TestSettingsFile::readsValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, left);
    QFETCH(bool, wordWrap);
    QFETCH(bool, browser);
    QFETCH(QString, font);
    const EditorSettings s = SettingsFile::Read(WriteIni(ini));
    QCOMPARE(s.left, left);
    QCOMPARE(s.wordWrap, wordWrap);
    QCOMPARE(s.browser, browser);
    QCOMPARE(s.fontName, font);
}

void TestSettingsFile::roundTrip()
{
    EditorSettings s;
    s.left = -40;
    s.width = 800;
    s.top = 12;
    s.height = 600;
    s.readOnly = true;
    s.statusBar = false;
    s.wordWrap = false;
    s.browser = false;
    s.fontName = QStringLiteral("DejaVu Sans Mono");
    s.fontSize = 14;
    s.spelling = false;
    const QString path = m_dir.filePath(QStringLiteral("round.ini"));
    SettingsFile::Write(path, s);
    const EditorSettings r = SettingsFile::Read(path);
    QCOMPARE(r.left, s.left);
    QCOMPARE(r.width, s.width);
    QCOMPARE(r.top, s.top);
    QCOMPARE(r.height, s.height);
    QCOMPARE(r.readOnly, s.readOnly);
    QCOMPARE(r.statusBar, s.statusBar);
    QCOMPARE(r.wordWrap, s.wordWrap);
    QCOMPARE(r.browser, s.browser);
    QCOMPARE(r.fontName, s.fontName);
    QCOMPARE(r.fontSize, s.fontSize);
    QCOMPARE(r.spelling, s.spelling);
}

// Paths that INI syntax would otherwise split or swallow come back whole;
// a shorter list written later leaves no older entries behind.
void TestSettingsFile::recentFilesAndFolderRoundTrip()
{
    EditorSettings s;
    s.lastFolder = QStringLiteral("/home/анна/страницы; новые");
    s.recentFiles = {QStringLiteral("/p/a,b.lm"), QStringLiteral("/p/\"кавычки\" = да.lm"),
                     QStringLiteral("/p/#3 [x].lm"), QStringLiteral("/p/ пробел .lm")};
    const QString path = m_dir.filePath(QStringLiteral("recent.ini"));
    SettingsFile::Write(path, s);
    EditorSettings r = SettingsFile::Read(path);
    QCOMPARE(r.lastFolder, s.lastFolder);
    QCOMPARE(r.recentFiles, s.recentFiles);

    s.recentFiles = {QStringLiteral("/p/only.lm")};
    SettingsFile::Write(path, s);
    r = SettingsFile::Read(path);
    QCOMPARE(r.recentFiles, s.recentFiles);
}

void TestSettingsFile::recentFilesSectionRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no section, no folder") << QByteArray("[Settings]\nSize=12\n") << QStringList() << QString();
    QTest::newRow("newest first, a gap skipped")
        << QByteArray("[RecentFiles]\nFile1=/a.lm\nFile3=/c.lm\nFile2=/b.lm\nFile5=/e.lm\n")
        << QStringList{"/a.lm", "/b.lm", "/c.lm", "/e.lm"} << QString();
    QTest::newRow("relative paths and duplicates left out")
        << QByteArray("[RecentFiles]\nFile1=page.lm\nFile2=/a.lm\nFile3=/a.lm\nFile4=\n[Settings]\nLastFolder=rel\n")
        << QStringList{"/a.lm"} << QString();
    QTest::newRow("only ten kept")
        << QByteArray("[RecentFiles]\nFile1=/1\nFile2=/2\nFile3=/3\nFile4=/4\nFile5=/5\nFile6=/6\nFile7=/7\n"
                      "File8=/8\nFile9=/9\nFile10=/10\nFile11=/11\n[Settings]\nLastFolder=/home/u\n")
        << QStringList{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"} << QStringLiteral("/home/u");
}

void TestSettingsFile::recentFilesSectionRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    const EditorSettings s = SettingsFile::Read(WriteIni(content));
    QCOMPARE(s.recentFiles, files);
    QCOMPARE(s.lastFolder, folder);
}

void TestSettingsFile::writesBooleansAsDigits()
{
    const QString path = m_dir.filePath(QStringLiteral("digits.ini"));
    SettingsFile::Write(path, EditorSettings{});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *line : {"Left=371", "Width=535", "Top=328", "Height=368", "Read_Only=0", "StatusBar=1",
                             "WordWrap=1", "Browser=1", "Font=Lucida Console", "Size=10", "Spelling=1"})
        QVERIFY2(text.contains(line), line);
    QVERIFY(text.indexOf("[Position]") < text.indexOf("[Settings]"));
}

void TestSettingsFile::directoryInPlaceOfFileReadsDefaults()
{
    const QString path = m_dir.filePath(QStringLiteral("dir.ini"));
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(SettingsFile::Read(path).left, 371);
    QVERIFY_THROWS_EXCEPTION(Failure, SettingsFile::Write(path, EditorSettings{}));
}

void TestSettingsFile::refusedWriteNamesThePath()
{
    // A plain file where the folder should be: no folder can be made there.
    const QString blocker = WriteIni("not a folder");
    const QString path = blocker + QStringLiteral("/Settings.ini");
    try {
        SettingsFile::Write(path, EditorSettings{});
        QFAIL("the write should fail");
    } catch (const Failure &failure) {
        QCOMPARE(failure.text(), QStringLiteral("Unable to write to ") + path);
    }
}

void TestSettingsFile::productFoldersAreCreatedUnderTheConfigFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY2(config.startsWith(QDir::homePath()) || qEnvironmentVariableIsSet("XDG_CONFIG_HOME"),
             "tests must run in a temporary home");
    ProductFolders::Prepare();
    const QString product = config + QStringLiteral("/Kestrin SoftWare/Programs/Lumeridge Page Editor");
    QCOMPARE(ProductFolders::ProductFolder(), product);
    QVERIFY(QFileInfo(product + QStringLiteral("/Settings")).isDir());
    QVERIFY(QFileInfo(product + QStringLiteral("/Temp")).isDir());
    QCOMPARE(ProductFolders::SettingsFile(), product + QStringLiteral("/Settings/Settings.ini"));
    ProductFolders::Prepare(); // again: existing folders are passed over
}

void TestSettingsFile::addressesOverrideDefaults()
{
    const SiteAddresses defaults;
    QVERIFY(defaults.site.endsWith(QStringLiteral(".example")));
    const SiteAddresses read = SettingsFile::ReadAddresses(
        WriteIni("[Addresses]\nSite=http://127.0.0.1:8080\nSupportMail=help@test.example\nHomePage=\n"));
    QCOMPARE(read.site, QStringLiteral("http://127.0.0.1:8080"));
    QCOMPARE(read.supportMail, QStringLiteral("help@test.example"));
    QCOMPARE(read.homePage, defaults.homePage);
    QCOMPARE(read.makerSite, defaults.makerSite);
}

void TestSettingsFile::valuesClampedWhereRead_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("values in their limits kept")
        << QByteArray("[Position]\nWidth=120\nHeight=90\n[Settings]\nSize=500\n") << 120 << 90 << 500;
    QTest::newRow("window too small grows to the least size")
        << QByteArray("[Position]\nWidth=5\nHeight=-40\n") << 120 << 90 << 10;
    QTest::newRow("huge window limited")
        << QByteArray("[Position]\nWidth=2147483647\nHeight=0x7fffffff\n") << 1000000 << 1000000 << 10;
    QTest::newRow("font size 0 gives the default") << QByteArray("[Settings]\nSize=0\n") << 535 << 368 << 10;
    QTest::newRow("font size past 500 gives the default") << QByteArray("[Settings]\nSize=501\n") << 535 << 368
                                                          << 10;
    QTest::newRow("negative font size gives the default") << QByteArray("[Settings]\nSize=-12\n") << 535 << 368
                                                          << 10;
}

void TestSettingsFile::valuesClampedWhereRead()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fontSize);
    const EditorSettings s = SettingsFile::Read(WriteIni(ini));
    QCOMPARE(s.width, width);
    QCOMPARE(s.height, height);
    QCOMPARE(s.fontSize, fontSize);
}

void TestSettingsFile::fifoInPlaceReadsAsMissing()
{
    const QString fifo = MakeFifo(QStringLiteral("fifo.ini"));
    EditorSettings read;
    SiteAddresses addresses;
    QVERIFY(EndsWithoutAWriter(fifo, [&] {
        read = SettingsFile::Read(fifo);
        addresses = SettingsFile::ReadAddresses(fifo);
    }));
    QCOMPARE(read.left, 371);
    QCOMPARE(addresses.site, SiteAddresses{}.site);
    // The first write puts a real file in its place.
    EditorSettings s;
    s.left = 77;
    QVERIFY(EndsWithoutAWriter(fifo, [&] { SettingsFile::Write(fifo, s); }));
    QVERIFY(QFileInfo(fifo).isFile());
    QCOMPARE(SettingsFile::Read(fifo).left, 77);
}

void TestSettingsFile::damagedFileReplacedByAGoodOne_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("site"); // what is left of [Addresses]
    QTest::newRow("binary garbage") << QByteArray("\x00\xff[[[=\n\x01Left=\xfe\n\x89PNG\r\n\x1a", 22)
                                    << SiteAddresses{}.site;
    QTest::newRow("text with a broken section header")
        << QByteArray("[Addresses]\nSite=http://127.0.0.1:9\n[Position\nLeft=5\n") << "http://127.0.0.1:9";
}

// A file QSettings cannot parse refuses every write; it is replaced whole,
// and all the values of this run are in the new one.
void TestSettingsFile::damagedFileReplacedByAGoodOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, site);
    const QString path = WriteIni(content);
    EditorSettings s;
    s.left = 15;
    s.top = 16;
    s.width = 700;
    s.height = 500;
    s.readOnly = true;
    s.wordWrap = false;
    s.fontName = QStringLiteral("DejaVu Sans Mono");
    s.fontSize = 13;
    SettingsFile::Write(path, s);
    QCOMPARE(QSettings(path, QSettings::IniFormat).status(), QSettings::NoError);
    const EditorSettings r = SettingsFile::Read(path);
    QCOMPARE(r.left, 15);
    QCOMPARE(r.top, 16);
    QCOMPARE(r.width, 700);
    QCOMPARE(r.height, 500);
    QCOMPARE(r.readOnly, true);
    QCOMPARE(r.wordWrap, false);
    QCOMPARE(r.fontName, s.fontName);
    QCOMPARE(r.fontSize, 13);
    QCOMPARE(SettingsFile::ReadAddresses(path).site, site);
    // Nothing is left behind beside it.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*")}, QDir::Files),
             QStringList());
    SettingsFile::Write(path, s); // and the next run's write works too
}

void TestSettingsFile::filesAndFoldersOwnerOnly_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 000") << 0;
}

void TestSettingsFile::filesAndFoldersOwnerOnly()
{
    QFETCH(int, mask);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir(config + QStringLiteral("/Kestrin SoftWare")).removeRecursively());
    const mode_t old = ::umask(mode_t(mask));
    ProductFolders::Prepare();
    const QString old644 = m_dir.filePath(QStringLiteral("old644.ini"));
    SettingsFile::Write(ProductFolders::SettingsFile(), EditorSettings{});
    SettingsFile::Write(ProductFolders::SettingsFile(), EditorSettings{}); // replaced in place
    QFile(WriteIni("[Position]\nLeft=1\n")).rename(old644);
    QFile::setPermissions(old644, QFile::Permissions(0x6644));
    SettingsFile::Write(old644, EditorSettings{});
    ::umask(old);
    const auto mode = [](const QString &path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    for (const QString &folder : {config + QStringLiteral("/Kestrin SoftWare"),
                                  config + QStringLiteral("/Kestrin SoftWare/Programs"), ProductFolders::ProductFolder(),
                                  ProductFolders::SettingsFolder(), ProductFolders::TempFolder()})
        QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(ProductFolders::SettingsFile()), 0600);
    // A file an earlier version left readable by all is narrowed at the write.
    QCOMPARE(mode(old644), 0600);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
