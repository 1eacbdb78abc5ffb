// The settings file: defaults, the integer rule, damaged files, write errors,
// and the product folders.
#include "app/SettingsFile.h"
#include "platform/Failure.h"
#include "platform/ProductFolders.h"
#include "platform/SiteAddresses.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

private:
    QString WriteIni(const QByteArray &content);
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

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
