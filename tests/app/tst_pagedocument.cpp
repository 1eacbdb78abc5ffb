// The page document on its own: page-file bytes and line ends through load
// and save, file names and the modified state with their signals, and the
// failures it hands back (unreadable files, unwritable places, a full disk,
// characters Windows-1251 cannot hold).
#include "app/PageDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

// Exercises TPageDocument without a window. A test writes files into its own temporary folder,
// loads, edits and saves through a Page (a text and the document over it), then compares the text,
// the bytes on disk, the returned TDocumentResult and the signals. The folder is the one thing the
// test object holds, and init and cleanup make and remove it around each test. The metatype
// declarations let the two enums serve as column types in the data tables, whose rows QFETCH reads
// back.
Q_DECLARE_METATYPE(TDiskChange)
Q_DECLARE_METATYPE(PageEncoding)

namespace {

// A failed check inside this helper marks the test as failed but returns from the helper alone, so
// the calling test runs on. The file is rewritten in place and closed by the destructor.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps an unreadable file from passing as an empty one in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The values stand in ascending order, so LF, VT, FF and CR (10 to 13) are neighbours, which the
// expected bytes in bytesSurviveLoadAndSave_data rely on. The counter is an int because an 8-bit
// one could not reach 256 to end the loop.
QByteArray EveryByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

// True when this process reads files whatever their permissions say (an
// administrator), so permission cases cannot be made here.
bool PermissionsIgnored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe"));
    WriteBytes(path, "x");
    // Takes all permissions from the probe file. If it can still be opened, permissions do not
    // bind this process. Removing the folder afterwards still works, since deleting a file depends
    // on the permissions of its folder.
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    return probe.open(QIODevice::ReadOnly);
}

// A small tmpfs at folder, unmounted when the returned guard goes. Empty
// when this machine does not let the test mount one.
struct Mount
{
    // The mount point, or empty when there is nothing to unmount.
    QString folder;
    // A test holds this object as a local, so the unmount runs before cleanup() deletes the
    // temporary folder that contains the mount point.
    ~Mount()
    {
        if (!folder.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {folder});
    }
};

std::unique_ptr<Mount> MountTmpfs(const QString &folder, const QString &options)
{
    // The mount point has to exist before mount is run.
    QDir().mkpath(folder);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                          QStringLiteral("tmpfs"), folder});
    // Covers a mount program that cannot be started or does not finish in time, one that crashes,
    // and one that refuses, as it does without the needed rights. In each case the caller gets a
    // null pointer and skips its row.
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        return nullptr;
    // Made after the mount has succeeded, so that a failed attempt does not lead to an unmount.
    auto guard = std::make_unique<Mount>();
    guard->folder = folder;
    return guard;
}

// The platform's own text for a failed read of path.
QString ReadErrorText(const QString &path)
{
    QFile probe(path);
    // Depending on the file, the failure comes at the opening or at the first read, so both places
    // are asked for their text.
    if (!probe.open(QIODevice::ReadOnly))
        return probe.errorString();
    probe.readAll();
    return probe.errorString();
}

// A document over a text of its own, as the memo holds one.
struct Page
{
    // Declared before the document, which receives its address. Members are destroyed in reverse
    // order, so the text outlives the document that points to it.
    QTextDocument text;
    TPageDocument document{&text};

    void SetText(const QString &value)
    {
        // Replaces the text through a cursor, as typing does: the edit enters the undo history and
        // marks the text modified. QTextDocument::setPlainText would clear the history, and the
        // tests of undo and of unsaved text would lose their basis.
        QTextCursor cursor(&text);
        cursor.select(QTextCursor::Document);
        cursor.insertText(value);
    }
};

} // namespace

class TestPageDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsUntitled();
    void namesAndSignals();
    void loadStartsFreshHistory();
    void bytesSurviveLoadAndSave_data();
    void bytesSurviveLoadAndSave();
    void loadFailureKeepsDocument_data();
    void loadFailureKeepsDocument();
    void saveFailureKeepsFile_data();
    void saveFailureKeepsFile();
    void unencodableCharacter_data();
    void unencodableCharacter();
    void diskStampFollowsLoadAndSave();
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void diskChanges_data();
    void diskChanges();
    void saveNeverReplacesAChangedFile();
    void keepTextOverDisk();
    void restoredPage();
    void namedNewPage();
    void loadedAndSavedAnnounced();
    void fileEncodingGuessedAtLoad_data();
    void fileEncodingGuessedAtLoad();
    void reinterpretAsUtf8();
    void reinterpretRefused_data();
    void reinterpretRefused();

private:
    // Made anew by init, so file names can repeat from test to test without meeting old files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString Path(const QString &name) const { return m_dir->filePath(name); }
};

void TestPageDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPageDocument::cleanup()
{
    m_dir.reset();
}

void TestPageDocument::startsUntitled()
{
    Page page;
    QCOMPARE(TPageDocument::UntitledName(), QStringLiteral("Без имени.lm"));
    QCOMPARE(page.document.FileName(), TPageDocument::UntitledName());
    QCOMPARE(page.document.ShownName(), TPageDocument::UntitledName());
    QVERIFY(page.document.IsUntitled());
    QVERIFY(!page.document.IsModified());
    // No file stands behind an untitled page, so there is no size or time to compare with.
    QVERIFY(!page.document.DiskStamp().IsValid());
}

// The file name is announced after load, save as and new; the modified
// state whenever it flips, also by an edit and its undo.
void TestPageDocument::namesAndSignals()
{
    const QString path = Path(QStringLiteral("страница.lm"));
    WriteBytes(path, "^br^");
    Page page;
    QSignalSpy names(&page.document, &TPageDocument::FileNameChanged);
    QSignalSpy modified(&page.document, &TPageDocument::ModifiedChanged);

    page.SetText(QStringLiteral("typed"));
    // Replacing the whole text counts as one flip of the state, not as one signal per inner edit.
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.last().first().toBool(), true);
    QVERIFY(page.document.IsModified());

    // Load replaces unsaved text without a question; asking the user is left to the caller.
    QVERIFY(page.document.Load(path).Done());
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.last().first().toString(), path);
    QCOMPARE(page.document.FileName(), path);
    QCOMPARE(page.document.ShownName(), QStringLiteral("страница.lm"));
    QCOMPARE(modified.last().first().toBool(), false);

    page.SetText(QStringLiteral("changed"));
    QCOMPARE(modified.last().first().toBool(), true);
    // A single undo returns to the text as loaded, and with it to the unmodified state. This needs
    // Load to mark its own result as the clean point.
    page.text.undo();
    QCOMPARE(page.document.Text(), QStringLiteral("^br^"));
    QCOMPARE(modified.last().first().toBool(), false);

    const QString other = Path(QStringLiteral("другая.lm"));
    page.SetText(QStringLiteral("x"));
    QVERIFY(page.document.SaveAs(other).Done());
    QCOMPARE(names.last().first().toString(), other);
    QVERIFY(!page.document.IsModified());

    page.SetText(QStringLiteral("y"));
    page.document.New();
    QCOMPARE(names.last().first().toString(), TPageDocument::UntitledName());
    QVERIFY(page.document.IsUntitled());
    QCOMPARE(page.document.Text(), QString());
    QVERIFY(!page.document.IsModified());
    // New also drops the history, so undo cannot bring the previous page's text back into the
    // untitled one.
    QVERIFY(!page.text.isUndoAvailable());
}

void TestPageDocument::loadStartsFreshHistory()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "page");
    Page page;
    page.SetText(QStringLiteral("one"));
    // Makes sure there is a history to lose; otherwise the check after the load would prove
    // nothing.
    QVERIFY(page.text.isUndoAvailable());
    QVERIFY(page.document.Load(path).Done());
    QVERIFY(!page.text.isUndoAvailable());
    QCOMPARE(page.document.Text(), QStringLiteral("page"));
}

void TestPageDocument::bytesSurviveLoadAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    QByteArray noBreaks = EveryByte();
    // CR at 13 goes first, so that LF is still at index 10 for the second call. In the other order
    // everything behind LF would have moved down by one. 254 values remain.
    noBreaks.remove(13, 1).remove(10, 1);
    QByteArray everyByteNormalized = EveryByte();
    // The four neighbours are replaced in one go: the lone LF and the lone CR each become CR LF,
    // while VT and FF stay. Replacing LF and then CR separately would hit the CR just inserted.
    // The result has 258 bytes, two more than the file.
    everyByteNormalized.replace("\n\v\f\r", "\r\n\v\f\r\n");

    // Includes byte 0x98, which Windows-1251 leaves unassigned; it must come back like the others.
    QTest::newRow("every byte value, line ends become CR LF") << EveryByte() << everyByteNormalized;
    QTest::newRow("every byte value with CR LF lines") << noBreaks + "\r\n" + noBreaks + "\r\n"
                                                       << noBreaks + "\r\n" + noBreaks + "\r\n";
    // The explicit length is needed because the constructor would otherwise stop at the first NUL.
    // The eight bytes are a, NUL, b, NUL, NUL, CR, LF, NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0\r\n\0", 8) << QByteArray("a\0b\0\0\r\n\0", 8);
    QTest::newRow("CR-only lines") << QByteArray("one\rtwo\r\rthree\r") << QByteArray("one\r\ntwo\r\n\r\nthree\r\n");
    // LF followed by CR is not a pair but two line ends, so "d\n\re" gains an empty line between d
    // and e.
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd\n\re") << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne");
    // QTextDocument::toPlainText turns a no-break space into an ordinary one, so a save that took
    // its text from there would fail this row.
    QTest::newRow("no-break space and Cyrillic") << QByteArray("\xa0\xdf\xa0\xb8") << QByteArray("\xa0\xdf\xa0\xb8");

    QByteArray longLine(1 << 20, 'w');
    // Puts a space at 5, 12, 19 and so on, which gives the text layout places to wrap while the
    // file remains one line.
    for (qsizetype i = 5; i < longLine.size(); i += 7)
        longLine[i] = ' ';
    QTest::newRow("single 1 MB line") << longLine << longLine;

    // Large enough to load in parts, with progress.
    QByteArray large;
    const QByteArray line = noBreaks.left(90) + "\r\n";
    // Adds lines of 92 bytes, 90 values and the line end, until the size reaches 9 MB.
    while (large.size() < 9 * (1 << 20))
        large += line;
    QTest::newRow("9 MB page") << large << large;
}

void TestPageDocument::bytesSurviveLoadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, file);
    Page page;
    QList<std::pair<int, int>> progress;
    const TDocumentResult loaded = page.document.Load(path, [&progress](int done, int total) {
        progress.append({done, total});
    });
    QVERIFY2(loaded.Done(), qPrintable(loaded.message));
    QCOMPARE(page.document.FileName(), path);
    QVERIFY(!page.document.IsModified());
    // The rows fix both sides: the 1 MB line must load without progress calls, the 9 MB page with
    // them.
    if (file.size() >= 4 * (1 << 20)) {
        // Every part reported, from none to all.
        QVERIFY(progress.size() > 2);
        QCOMPARE(progress.first().first, 0);
        QCOMPARE(progress.last().first, progress.last().second);
        // One call before the first part and one after each part: a total of 3 gives 0, 1, 2 and
        // 3, which makes four calls.
        QCOMPARE(progress.size(), progress.last().second + 1);
    } else {
        QVERIFY(progress.isEmpty());
    }
    // The page is unmodified, yet Save still writes the file; the rows with other line ends depend
    // on that to get their CR LF.
    const TDocumentResult result = page.document.Save();
    QVERIFY2(result.Done(), qPrintable(result.message));
    const QByteArray written = ReadBytes(path);
    // The sizes are compared first, so a lost or added byte shows up as two numbers before the
    // contents are checked.
    QCOMPARE(written.size(), saved.size());
    QVERIFY(written == saved);
}

void TestPageDocument::loadFailureKeepsDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory chosen as the file") << QStringLiteral("directory");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("file without read permission") << QStringLiteral("unreadable");
}

void TestPageDocument::loadFailureKeepsDocument()
{
    QFETCH(QString, kind);
    QString bad = Path(QStringLiteral("bad.lm"));
    if (kind == QStringLiteral("directory")) {
        QVERIFY(QDir().mkpath(bad));
    } else if (kind == QStringLiteral("unreadable")) {
        WriteBytes(bad, "secret");
        QFile::setPermissions(bad, QFileDevice::Permissions());
        // With such rights the file would load and the expected failure could not arise. The skip
        // ends this row alone.
        if (PermissionsIgnored())
            QSKIP("This process has administrator rights and reads any file");
    }
    const QString good = Path(QStringLiteral("good.lm"));
    WriteBytes(good, "good\r\ntext");

    Page page;
    QVERIFY(page.document.Load(good).Done());
    // An unsaved edit on top of the loaded page, so the checks below can tell whether the failed
    // load touched the text or the modified state.
    page.SetText(QStringLiteral("good\ntext, changed"));
    QSignalSpy names(&page.document, &TPageDocument::FileNameChanged);
    const TDocumentResult result = page.document.Load(bad);

    QCOMPARE(result.status, TDocumentResult::Status::Failed);
    const QString text = result.message;
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось открыть файл «%1».\n").arg(QDir::toNativeSeparators(bad))),
             qPrintable(text));
    // Taken from a fresh attempt on the same path, so the expectation follows the platform and its
    // language instead of a fixed wording.
    const QString platformText = ReadErrorText(bad);
    QVERIFY(!platformText.isEmpty());
    QVERIFY2(text.endsWith(platformText), qPrintable(text + QStringLiteral(" / ") + platformText));
    QCOMPARE(page.document.Text(), QStringLiteral("good\ntext, changed"));
    QCOMPARE(page.document.FileName(), good);
    QVERIFY(page.document.IsModified());
    QCOMPARE(names.size(), 0);
}

void TestPageDocument::saveFailureKeepsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory chosen as the file") << QStringLiteral("directory");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("folder without write permission") << QStringLiteral("unwritable");
    QTest::newRow("full disk") << QStringLiteral("full");
}

void TestPageDocument::saveFailureKeepsFile()
{
    QFETCH(QString, kind);
    QString target = Path(QStringLiteral("target.lm"));
    QString text = QStringLiteral("новый текст");
    // Lives until the function returns, so a mounted disk stays in place for the checks at the
    // end.
    std::unique_ptr<Mount> mount;
    if (kind == QStringLiteral("directory")) {
        QVERIFY(QDir().mkpath(target));
    } else if (kind == QStringLiteral("missing")) {
        target = Path(QStringLiteral("no such folder/target.lm"));
    } else if (kind == QStringLiteral("unwritable")) {
        const QString folder = Path(QStringLiteral("locked"));
        if (!PermissionsIgnored()) {
            QVERIFY(QDir().mkpath(folder));
            // Read and execute let the folder be listed and entered, but no file can be created in
            // it.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            // An administrator writes into any folder; a read-only file
            // system refuses even him.
            mount = MountTmpfs(folder, QStringLiteral("ro,size=64k"));
            if (!mount)
                QSKIP("This process has administrator rights and cannot mount a read-only file system here");
        }
        target = folder + QStringLiteral("/target.lm");
    } else if (kind == QStringLiteral("full")) {
        const QString folder = Path(QStringLiteral("disk"));
        mount = MountTmpfs(folder, QStringLiteral("size=64k"));
        if (!mount)
            QSKIP("Mounting a small tmpfs, to fill it, is not allowed here");
        target = folder + QStringLiteral("/target.lm");
        // An old file that fits on the small disk; it has to survive the failed save.
        WriteBytes(target, "old");
        // 2000 lines of 100 letters. At one byte a letter and two for the line end that is 204000
        // bytes, about three times the 64 KB the disk holds.
        text = QString(100, u'ж').append(u'\n').repeated(2000);
    }
    // Gives the locked folder its write permission back even when a check returns early, so the
    // temporary folder can be removed. Where there is no such folder the call merely fails.
    const auto restore = qScopeGuard([this] {
        QFile::setPermissions(Path(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QByteArray before = QFileInfo(target).isFile() ? ReadBytes(target) : QByteArray();
    // Hidden entries are listed too, so that a temporary file left behind by the failed save would
    // show up in the comparison at the end.
    const QStringList entriesBefore = QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden);

    Page page;
    page.SetText(text);
    const TDocumentResult result = page.document.SaveAs(target);

    QCOMPARE(result.status, TDocumentResult::Status::Failed);
    const QStringList lines = result.message.split(u'\n');
    // The message has two parts: the file that could not be saved, and the reason on a line of its
    // own.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Не удалось сохранить файл «%1».").arg(QDir::toNativeSeparators(target)));
    // The platform's reason, not the file device's placeholder.
    QVERIFY(!lines[1].isEmpty());
    QVERIFY(lines[1] != QFile().errorString());
    // A failed save as does not hand the new name to the page, so a later save cannot go there
    // unnoticed.
    QCOMPARE(page.document.FileName(), TPageDocument::UntitledName());
    QVERIFY(page.document.IsModified());
    QCOMPARE(page.document.Text(), text);
    if (QFileInfo(target).isFile())
        QCOMPARE(ReadBytes(target), before);
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
}

void TestPageDocument::unencodableCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::newRow("emoji on the second line") << QStringLiteral("ab\ncd😀x") << 5 << QStringLiteral("😀") << 2 << 3
                                              << QStringLiteral("«😀» (U+1F600) в строке 2, столбце 3");
    // The signs before the ✓ are not ASCII but do exist in Windows-1251, so they must pass. Of the
    // two that do not fit, the first is reported.
    QTest::newRow("first of two, after Windows-1251 signs")
        << QStringLiteral("€ № ё — ✓ 日") << 8 << QStringLiteral("✓") << 1 << 9
        << QStringLiteral("«✓» (U+2713) в строке 1, столбце 9");
    QTest::newRow("first character") << QStringLiteral("日本") << 0 << QStringLiteral("日") << 1 << 1
                                     << QStringLiteral("«日» (U+65E5) в строке 1, столбце 1");
}

// Nothing is written, and the character is named with where it stands.
void TestPageDocument::unencodableCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, character);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, shown);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "old");
    Page page;
    QVERIFY(page.document.Load(path).Done());
    page.SetText(text);

    // Save and SaveAs must refuse alike, so both run over the same text; the first refusal must
    // leave the page fit for the second attempt.
    for (const bool saveAs : {false, true}) {
        const QString target = saveAs ? Path(QStringLiteral("new.lm")) : path;
        const TDocumentResult result = saveAs ? page.document.SaveAs(target) : page.document.Save();
        QCOMPARE(result.status, TDocumentResult::Status::Unencodable);
        QCOMPARE(result.message, QStringLiteral("Символ %1 нельзя записать в кодировке Windows-1251.\n"
                                                "Файл не сохранён: замените или удалите этот символ.")
                                     .arg(shown));
        QCOMPARE(result.character, character);
        QCOMPARE(result.position, position);
        // Counted in UTF-16 units, as QTextCursor does: the emoji is one character but has length
        // 2, and selecting a single unit would cut it in half.
        QCOMPARE(result.length, character.size());
        QCOMPARE(result.line, line);
        QCOMPARE(result.column, column);
    }
    QCOMPARE(ReadBytes(path), QByteArray("old"));
    // The check comes before the file is created, so a refused save as leaves no empty file
    // behind.
    QVERIFY(!QFile::exists(Path(QStringLiteral("new.lm"))));
    QCOMPARE(page.document.FileName(), path);
    QVERIFY(page.document.IsModified());
}

void TestPageDocument::diskStampFollowsLoadAndSave()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "four");
    Page page;
    QVERIFY(page.document.Load(path).Done());
    QCOMPARE(page.document.DiskStamp().size, 4);
    QCOMPARE(page.document.DiskStamp().modified, QFileInfo(path).lastModified());
    page.SetText(QStringLiteral("seven\n"));
    QVERIFY(page.document.Save().Done());
    // The stamp describes the bytes on disk, not the text: "seven" has five and the line end
    // becomes CR LF, which makes 7.
    QCOMPARE(page.document.DiskStamp().size, 7);
    QCOMPARE(page.document.DiskStamp().modified, QFileInfo(path).lastModified());
    page.document.New();
    QVERIFY(!page.document.DiskStamp().IsValid());
}

// A page for a file not there yet: named, empty, unmodified; its save
// writes there, but a file made there meanwhile by another program is news.
void TestPageDocument::namedNewPage()
{
    const QString path = Path(QStringLiteral("новая.lm"));
    Page page;
    page.SetText(QStringLiteral("old"));
    page.document.NewNamed(path);
    QCOMPARE(page.document.FileName(), path);
    QVERIFY(!page.document.IsUntitled());
    QVERIFY(!page.document.IsModified());
    QCOMPARE(page.document.Text(), QString());
    // The missing file is what this page started from, so its absence is not reported as Gone.
    QCOMPARE(page.document.CheckDisk(), TDiskChange::None);
    page.SetText(QStringLiteral("абв"));
    QVERIFY(page.document.Save().Done());
    QCOMPARE(ReadBytes(path), QByteArray("\xe0\xe1\xe2"));

    const QString other = Path(QStringLiteral("other.lm"));
    page.document.NewNamed(other);
    page.SetText(QStringLiteral("mine"));
    WriteBytes(other, "theirs");
    // The page was based on there being no file, so one that appears counts as a change.
    QCOMPARE(page.document.CheckDisk(), TDiskChange::Changed);
    QCOMPARE(page.document.Save().status, TDocumentResult::Status::ChangedOnDisk);
    QCOMPARE(ReadBytes(other), QByteArray("theirs"));
    // Passing true overwrites in spite of the change; the plain call just above refused and left
    // the other program's bytes alone.
    QVERIFY(page.document.Save(true).Done());
    QCOMPARE(ReadBytes(other), QByteArray("mine"));
}

void TestPageDocument::loadedAndSavedAnnounced()
{
    const QString path = Path(QStringLiteral("a.lm"));
    const QString other = Path(QStringLiteral("b.lm"));
    WriteBytes(path, "a");
    Page page;
    QSignalSpy loaded(&page.document, &TPageDocument::Loaded);
    QSignalSpy saved(&page.document, &TPageDocument::Saved);
    QVERIFY(!page.document.Load(Path(QStringLiteral("missing.lm"))).Done());
    QVERIFY(page.document.Load(path).Done());
    QVERIFY(page.document.Save().Done());
    QVERIFY(page.document.SaveAs(other).Done());
    page.SetText(QStringLiteral("日"));
    // Windows-1251 has no such character, so this save is refused and must not be announced.
    QVERIFY(!page.document.Save().Done());
    page.document.Restore(QStringLiteral("r"), path, {});
    page.document.New();
    // The failed load, the restored page and the new page stay silent; the one successful load is
    // reported with its path.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded[0][0].toString(), path);
    // Save and SaveAs each announce the path they wrote to; the refused save adds nothing.
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved[0][0].toString(), path);
    QCOMPARE(saved[1][0].toString(), other);
}

void TestPageDocument::fileEncodingGuessedAtLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PageEncoding>("encoding");
    QTest::newRow("Russian in Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 ^br^") << PageEncoding::Cp1251;
    QTest::newRow("Russian in UTF-8") << QByteArray("Привет ^br^") << PageEncoding::Utf8;
    // ASCII gives no evidence for UTF-8, and the guess then falls to Windows-1251, the encoding
    // the editor writes.
    QTest::newRow("ASCII only") << QByteArray("^br^ hello") << PageEncoding::Cp1251;
}

void TestPageDocument::fileEncodingGuessedAtLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PageEncoding, encoding);
    const QString path = Path(QStringLiteral("p.lm"));
    WriteBytes(path, bytes);
    Page page;
    QVERIFY(page.document.Load(path).Done());
    QCOMPARE(page.document.FileEncoding(), encoding);
    // Written by the editor, the file is Windows-1251 whatever it was.
    QVERIFY(page.document.Save().Done());
    QCOMPARE(page.document.FileEncoding(), PageEncoding::Cp1251);
}

// The text becomes the file read as UTF-8, unsaved; the disk keeps the file
// until a save writes the text as Windows-1251.
void TestPageDocument::reinterpretAsUtf8()
{
    const QString path = Path(QStringLiteral("utf8.lm"));
    // The byte-order mark comes first and must not turn up as a character in the text. It is
    // absent from the saved bytes as well.
    const QByteArray utf8 = QByteArray("\xef\xbb\xbfПривет\r\n^br^ мир");
    WriteBytes(path, utf8);
    Page page;
    QVERIFY(page.document.Load(path).Done());
    // Load reads the bytes as Windows-1251 whatever the guess says, so the Russian words are wrong
    // until the page is read again.
    QVERIFY(page.document.Text() != QStringLiteral("Привет\n^br^ мир"));
    QVERIFY(page.document.ReinterpretAsUtf8().Done());
    QCOMPARE(page.document.Text(), QStringLiteral("Привет\n^br^ мир"));
    QVERIFY(page.document.IsModified());
    QCOMPARE(ReadBytes(path), utf8);
    // Reading again keeps the file as the base for comparison, so the save that follows is not
    // refused.
    QCOMPARE(page.document.CheckDisk(), TDiskChange::None);
    QVERIFY(page.document.Save().Done());
    QCOMPARE(ReadBytes(path), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n^br^ \xec\xe8\xf0"));
}

void TestPageDocument::reinterpretRefused_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("file changed") << QStringLiteral("changed");
    QTest::newRow("file removed") << QStringLiteral("removed");
    QTest::newRow("a pipe in its place") << QStringLiteral("pipe");
    QTest::newRow("page never loaded") << QStringLiteral("untitled");
}

void TestPageDocument::reinterpretRefused()
{
    QFETCH(QString, meanwhile);
    const QString path = Path(QStringLiteral("utf8.lm"));
    WriteBytes(path, "Привет");
    Page page;
    // In the untitled case the file exists, but the page has no connection to it and therefore
    // nothing to read again.
    if (meanwhile != QStringLiteral("untitled"))
        QVERIFY(page.document.Load(path).Done());
    const QString before = page.document.Text();
    if (meanwhile == QStringLiteral("changed")) {
        // 16 bytes in UTF-8 against 12 before, so the size alone gives the change away.
        WriteBytes(path, "Пока, мир");
    } else if (meanwhile != QStringLiteral("untitled")) {
        QVERIFY(QFile::remove(path));
        if (meanwhile == QStringLiteral("pipe"))
            QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    }
    const TDocumentResult result = page.document.ReinterpretAsUtf8();
    QCOMPARE(result.status, TDocumentResult::Status::Failed);
    QVERIFY2(result.message.startsWith(QStringLiteral("Не удалось прочитать файл")), qPrintable(result.message));
    QCOMPARE(page.document.Text(), before);
    // A refusal leaves the page clean as well as unchanged, since its text is still the one it
    // had.
    QVERIFY(!page.document.IsModified());
}

// Supplies main() and the application object. Test bodies may follow it, because the moc code
// included after it needs just the class declaration.
QTEST_MAIN(TestPageDocument)
#include "tst_pagedocument.moc"

void TestPageDocument::onlyRegularFilesOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe nobody writes to") << QStringLiteral("fifo");
    // Reading such a device does not come to an end, so a load that reads until the end of the
    // file would not return.
    QTest::newRow("link to an endless device") << QStringLiteral("zero");
    QTest::newRow("link to a random device") << QStringLiteral("urandom");
}

// Each of these froze the window (or filled memory) before; now refused at
// once with the name, and the page stays as it was.
void TestPageDocument::onlyRegularFilesOpen()
{
    QFETCH(QString, kind);
    const QString path = Path(QStringLiteral("odd.lm"));
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/") + kind, path));

    Page page;
    page.SetText(QStringLiteral("kept"));
    const TDocumentResult result = page.document.Load(path);
    QCOMPARE(result.status, TDocumentResult::Status::Failed);
    QVERIFY2(result.message.startsWith(QStringLiteral("Не удалось открыть файл «%1».").arg(path)),
             qPrintable(result.message));
    QVERIFY(result.message.contains(QStringLiteral("не обычный файл")));
    // The page had unsaved text and no name, and the refusal keeps both.
    QCOMPARE(page.document.Text(), QStringLiteral("kept"));
    QVERIFY(page.document.IsUntitled());
}

void TestPageDocument::diskChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<TDiskChange>("expected");
    QTest::newRow("untouched") << QString() << TDiskChange::None;
    // A new time alone is no change, so CheckDisk has to look at the contents when the times
    // differ.
    QTest::newRow("touched, same bytes") << QStringLiteral("touch") << TDiskChange::None;
    QTest::newRow("line appended") << QStringLiteral("append") << TDiskChange::Changed;
    // The size cannot tell these two apart, which leaves the time and the bytes.
    QTest::newRow("same size, other bytes") << QStringLiteral("rewrite") << TDiskChange::Changed;
    QTest::newRow("replaced by another file") << QStringLiteral("replace") << TDiskChange::Changed;
    QTest::newRow("deleted") << QStringLiteral("delete") << TDiskChange::Gone;
    QTest::newRow("moved away") << QStringLiteral("move") << TDiskChange::Gone;
}

void TestPageDocument::diskChanges()
{
    QFETCH(QString, change);
    QFETCH(TDiskChange, expected);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "line one\r\nline two");
    Page page;
    QVERIFY(page.document.Load(path).Done());
    QCOMPARE(page.document.CheckDisk(), TDiskChange::None);

    // Another program at work; a later time, as a real edit would leave.
    const QDateTime later = QFileInfo(path).lastModified().addSecs(5);
    const auto stampLater = [&] {
        QFile file(path);
        // Setting a file time needs an open file. ReadWrite does not truncate, so the contents
        // stay.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(later, QFileDevice::FileModificationTime));
    };
    if (change == QStringLiteral("touch")) {
        stampLater();
    } else if (change == QStringLiteral("append")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\r\nline three");
        // Closed first, because data still in the buffer would be written later and set the time
        // back to the present.
        file.close();
        stampLater();
    } else if (change == QStringLiteral("rewrite")) {
        WriteBytes(path, "LINE ONE\r\nline two");
        stampLater();
    } else if (change == QStringLiteral("replace")) {
        const QString other = Path(QStringLiteral("other.lm"));
        WriteBytes(other, "line 1!!\r\nline two");
        // QFile::rename does not overwrite an existing file, so the old one has to go first. The
        // replacement has the same length, 18 bytes, but other contents.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (change == QStringLiteral("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QStringLiteral("move")) {
        QVERIFY(QFile::rename(path, Path(QStringLiteral("elsewhere.lm"))));
    }
    QCOMPARE(page.document.CheckDisk(), expected);
    QCOMPARE(page.document.CheckDisk(), expected); // asking again changes nothing
    // CheckDisk just reports. The text stays as loaded, even when the file has changed or gone.
    QCOMPARE(page.document.Text(), QStringLiteral("line one\nline two"));
}

void TestPageDocument::saveNeverReplacesAChangedFile()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "mine");
    Page page;
    QVERIFY(page.document.Load(path).Done());
    page.SetText(QStringLiteral("mine, edited"));
    // Written after the edit without the document knowing. The new contents are longer than the
    // four bytes that were loaded.
    WriteBytes(path, "theirs, longer");

    const TDocumentResult refused = page.document.Save();
    QCOMPARE(refused.status, TDocumentResult::Status::ChangedOnDisk);
    QVERIFY(refused.message.contains(path));
    QCOMPARE(ReadBytes(path), QByteArray("theirs, longer"));
    QVERIFY(page.document.IsModified());

    // The argument true carries the decision to overwrite; the file then becomes the page's own
    // version again and the modified state clears.
    QVERIFY(page.document.Save(true).Done());
    QCOMPARE(ReadBytes(path), QByteArray("mine, edited"));
    QVERIFY(!page.document.IsModified());
    // What was just written is the new base: no question next time.
    page.SetText(QStringLiteral("again"));
    QVERIFY(page.document.Save().Done());
    QCOMPARE(ReadBytes(path), QByteArray("again"));

    // A file deleted behind the page is simply written again.
    QVERIFY(QFile::remove(path));
    page.SetText(QStringLiteral("back"));
    QVERIFY(page.document.Save().Done());
    QCOMPARE(ReadBytes(path), QByteArray("back"));
}

void TestPageDocument::keepTextOverDisk()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "mine");
    Page page;
    QVERIFY(page.document.Load(path).Done());
    WriteBytes(path, "theirs!");
    QCOMPARE(page.document.CheckDisk(), TDiskChange::Changed);
    // Takes the file as it is now for the new base while keeping the text. That is why CheckDisk
    // is quiet afterwards and Save below needs no true to overwrite "theirs!".
    page.document.KeepTextOverDisk();
    QVERIFY(page.document.IsModified()); // the text no longer matches the file
    QCOMPARE(page.document.CheckDisk(), TDiskChange::None);
    QVERIFY(page.document.Save().Done());
    QCOMPARE(ReadBytes(path), QByteArray("mine"));
}

void TestPageDocument::restoredPage()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "saved text");
    const FileStamp base = FileStamp::Of(path);
    // Only what another run could have kept: size and time.
    FileStamp kept;
    // Filled field by field rather than copied from base, so whatever else a FileStamp holds stays
    // at its default. The comparison must manage with existence, size and time.
    kept.exists = true;
    kept.size = base.size;
    kept.modified = base.modified;

    Page page;
    QSignalSpy names(&page.document, &TPageDocument::FileNameChanged);
    const QString text = QStringLiteral("restored € text\nline 2");
    page.document.Restore(text, path, kept);
    QCOMPARE(page.document.Text(), text);
    QCOMPARE(page.document.FileName(), path);
    QCOMPARE(names.size(), 1);
    // Restored text counts as unsaved even when a file stands behind it, since it may differ from
    // what the file holds.
    QVERIFY(page.document.IsModified());
    QCOMPARE(page.document.CheckDisk(), TDiskChange::None);

    // The file changed after the copy was made: the save notices.
    WriteBytes(path, "changed later!");
    QVERIFY(QFile(path).open(QIODevice::ReadWrite));
    QCOMPARE(page.document.CheckDisk(), TDiskChange::Changed);

    Page untitled;
    // An empty path restores an untitled page: it is modified, but has no file to check and
    // therefore reports no change.
    untitled.document.Restore(QStringLiteral("draft"), QString(), FileStamp());
    QVERIFY(untitled.document.IsUntitled());
    QVERIFY(untitled.document.IsModified());
    QCOMPARE(untitled.document.CheckDisk(), TDiskChange::None);
}
