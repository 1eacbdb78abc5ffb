// The page keeper: recovery copies follow the unsaved text and go when it is
// saved or the program ends normally; copies a crashed run left are offered
// back; a file changed or gone on disk is met with a question whose every
// answer does what it says.
#include "app/PageKeeper.h"
#include "app/RecoveryForm.h"

#include "tests/common/ModalWatcher.h"
#include "editor/SoftBreaks.h"
#include "markup/PageFile.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

namespace {

// Opened without the Text flag, so line endings reach the disk as given and sizes can be counted
// from the literal. A failed check returns from this helper alone: the test is marked failed, but
// its body goes on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as a marker text, so a comparison tells it apart from an
// empty file.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A window with a page, as the main window holds one.
struct Editor
{
    explicit Editor(const QString &folder) : keeper(document, &window, folder) {}

    // Inserts through a cursor, so the change goes on the document's undo stack, which
    // copyFollowsUnsavedText relies on.
    void Type(const QString &text)
    {
        QTextCursor cursor(&text_);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    // Declaration order matters: the keeper is built from the window and the document, and the
    // document from text_. Members die in reverse, so the keeper goes first, while everything it
    // was given still exists.
    QWidget window;
    QTextDocument text_;
    TPageDocument document{&text_};
    TPageKeeper keeper;
};

// Presses a button of the recovery dialog once it is up; queued, so a
// question the button asks is answered by the watcher too.
ModalWatcher::Handler Press(QPushButton *TRecoveryF::*button)
{
    return [button](QWidget *widget) {
        // The cast gives null for any other widget; the check then returns before a click is
        // queued.
        auto *dialog = qobject_cast<TRecoveryF *>(widget);
        QVERIFY(dialog);
        // With the button as context object, the click is dropped if the dialog is destroyed
        // before the event loop gets to it.
        QTimer::singleShot(0, dialog->*button, &QPushButton::click);
    };
}

} // namespace

class TestPageKeeper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyFollowsUnsavedText();
    void copyOfALongLineIsWhole();
    void copyGoesOnNormalEnd();
    void restoreCopyLeftBehind();
    void laterAndDiscard();
    void diskChangeQuestions_data();
    void diskChangeQuestions();
    void fileGoneKeepsText();

private:
    // Names the folder without creating it; tests that plant a copy call mkpath first.
    QString Folder() const { return m_dir->filePath(QStringLiteral("Recovery")); }
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPageKeeper::init()
{
    // QtTest calls this before each test and each data row, so copies left by one are not offered
    // in the next.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPageKeeper::cleanup()
{
    m_dir.reset();
}

void TestPageKeeper::copyFollowsUnsavedText()
{
    Editor editor(Folder());
    const QString page = Path(QStringLiteral("page.lm"));
    WriteBytes(page, "start");
    QVERIFY(editor.document.Load(page).Done());
    const QString copyPath = editor.keeper.Store().OwnCopyPath();

    editor.Type(QStringLiteral(" и ещё ✓\nтекст\u00a0"));
    // The event loop has not run since the typing, so a delayed write could not have happened yet.
    QVERIFY(!QFile::exists(copyPath)); // not on the typing path
    // The wait runs the event loop, with twice the copy delay and a second more as slack for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copyPath), 2 * TPageKeeper::CopyDelayMs + 1000);
    std::optional<RecoveryCopy> copy = TRecoveryStore::Read(copyPath);
    QVERIFY(copy);
    // QTextDocument::toPlainText would turn the no-break space into a plain one, so this
    // comparison fails if the copy is taken that way.
    QCOMPARE(copy->text, QStringLiteral("start и ещё ✓\nтекст\u00a0")); // no-break spaces stay
    QCOMPARE(copy->documentName, page);
    // The base is the file on disk, not the typed text: "start" is 5 bytes.
    QCOMPARE(copy->baseSize, 5);

    // A later change makes a newer copy; a clean save removes it.
    editor.Type(QStringLiteral("!"));
    // The copy already exists from the first change, so the wait has to be on its content.
    QTRY_COMPARE_WITH_TIMEOUT(TRecoveryStore::Read(copyPath)->text.right(1), QStringLiteral("!"),
                              2 * TPageKeeper::CopyDelayMs + 1000);
    QCOMPARE(editor.document.Save().status, TDocumentResult::Status::Unencodable);
    QVERIFY(QFile::exists(copyPath)); // a refused save keeps it
    // Takes back typed text that the save refused; the new typing then leaves an unsaved change
    // for the next save.
    editor.text_.undo();
    editor.text_.undo();
    editor.Type(QStringLiteral(" fixed"));
    QVERIFY(editor.document.Save(true).Done());
    QVERIFY(!QFile::exists(copyPath));
    // Waits past the copy delay, so a write still scheduled from the last typing would have shown
    // itself.
    QTest::qWait(TPageKeeper::CopyDelayMs + 300);
    QVERIFY(!QFile::exists(copyPath)); // nothing pending brings it back
}

// A line long enough to be held as pieces (see SoftBreaks) is one line in
// the copy.
void TestPageKeeper::copyOfALongLineIsWhole()
{
    Editor editor(Folder());
    QByteArray line;
    // Each round adds 10 characters, so the line ends at the first multiple of 10 above SplitFrom.
    while (line.size() <= SoftBreaks::SplitFrom)
        line += "word ^br^ ";
    const QString page = Path(QStringLiteral("long.lm"));
    WriteBytes(page, "start\r\n" + line);
    QVERIFY(editor.document.Load(page).Done());
    // The file has two lines, so more than three blocks proves the long one was split; otherwise
    // the test would show nothing about joining.
    QVERIFY(editor.text_.blockCount() > 3);
    editor.Type(QStringLiteral("\nend"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(editor.keeper.Store().OwnCopyPath()), 2 * TPageKeeper::CopyDelayMs + 1000);
    QCOMPARE(TRecoveryStore::Read(editor.keeper.Store().OwnCopyPath())->text,
             QStringLiteral("start\n") + QString::fromLatin1(line) + QStringLiteral("\nend"));
}

void TestPageKeeper::copyGoesOnNormalEnd()
{
    // Declared outside the inner scope because the path is checked after the editor is destroyed,
    // which stands for the normal end.
    QString copyPath;
    {
        Editor editor(Folder());
        copyPath = editor.keeper.Store().OwnCopyPath();
        editor.Type(QStringLiteral("draft"));
        // The copy must be seen first, or the final check would pass even if none had been
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copyPath), 2 * TPageKeeper::CopyDelayMs + 1000);
    }
    QVERIFY(!QFile::exists(copyPath));
}

void TestPageKeeper::restoreCopyLeftBehind()
{
    const QString page = Path(QStringLiteral("page.lm"));
    WriteBytes(page, "on disk");
    RecoveryCopy left;
    left.documentName = page;
    // Size and time match the file as it stands ("on disk" is 7 bytes), so the copy's base agrees
    // with the disk.
    left.baseSize = 7;
    left.baseModified = QFileInfo(page).lastModified();
    left.text = QStringLiteral("typed before the crash — всё здесь");
    QVERIFY(QDir().mkpath(Folder()));
    // A successful write gives back an empty string.
    QCOMPARE(TRecoveryStore::Write(Folder() + QStringLiteral("/gone.lmr"), left), QString());

    Editor editor(Folder());
    ModalWatcher modal;
    // Set up before OfferRecovery, which does not return until the dialog is answered.
    modal.Expect(Press(&TRecoveryF::ButtonRestore));
    QVERIFY(editor.keeper.OfferRecovery());
    QCOMPARE(modal.Unexpected(), QStringList());
    QCOMPARE(editor.document.Text(), left.text);
    QCOMPARE(editor.document.FileName(), page);
    QVERIFY(editor.document.IsModified());
    // The copy is now this run's own, safe until the page is saved.
    QVERIFY(!QFile::exists(Folder() + QStringLiteral("/gone.lmr")));
    // Read with no wait: restoring has to write this run's copy at once, not after the typing
    // delay, since the old one is already gone.
    const std::optional<RecoveryCopy> own = TRecoveryStore::Read(editor.keeper.Store().OwnCopyPath());
    QVERIFY(own);
    QCOMPARE(own->text, left.text);
    QVERIFY(editor.document.Save().Done());
    QCOMPARE(ReadBytes(page), PageFileBytes(left.text));
}

void TestPageKeeper::laterAndDiscard()
{
    QVERIFY(QDir().mkpath(Folder()));
    RecoveryCopy left;
    // No document name is set, so this is a draft that belongs to no file.
    left.text = QStringLiteral("draft one");
    QCOMPARE(TRecoveryStore::Write(Folder() + QStringLiteral("/a.lmr"), left), QString());

    {
        Editor editor(Folder());
        ModalWatcher modal;
        modal.Expect(Press(&TRecoveryF::ButtonLater));
        // False here and after a discard, true after a restore: the result tells whether a copy
        // was put into the editor.
        QVERIFY(!editor.keeper.OfferRecovery());
        QCOMPARE(modal.Unexpected(), QStringList());
        QVERIFY(QFile::exists(Folder() + QStringLiteral("/a.lmr")));
        QVERIFY(editor.document.Text().isEmpty());
    }
    // A second editor over the same folder acts as the next run and meets the copy that was put
    // off.
    Editor editor(Folder());
    ModalWatcher modal;
    modal.Expect(Press(&TRecoveryF::ButtonDiscard));
    // Discarding asks for confirmation; the label includes the ampersand that marks the shortcut
    // key.
    modal.Answer(QStringLiteral("&Yes"));
    QVERIFY(!editor.keeper.OfferRecovery());
    QVERIFY(!QFile::exists(Folder() + QStringLiteral("/a.lmr")));
}

void TestPageKeeper::diskChangeQuestions_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QByteArray>("expectedDisk");
    QTest::addColumn<bool>("expectedModified");
    // Expected text has \n where the disk has \r\n, as loading turns line endings into block
    // breaks.
    QTest::newRow("unedited page reloaded") << false << QStringLiteral("Загрузить заново")
                                            << QStringLiteral("mine\ntheirs") << QByteArray("mine\r\ntheirs") << false;
    // Modified although nothing was typed: the kept text no longer matches the disk.
    QTest::newRow("unedited page kept") << false << QStringLiteral("Оставить текст редактора") << QStringLiteral("mine")
                                        << QByteArray("mine\r\ntheirs") << true;
    QTest::newRow("edited page: file loaded")
        << true << QStringLiteral("Загрузить файл") << QStringLiteral("mine\ntheirs") << QByteArray("mine\r\ntheirs")
        << false;
    // The added line is lost from the disk, and the page counts as saved.
    QTest::newRow("edited page: mine written") << true << QStringLiteral("Записать мой текст")
                                               << QStringLiteral("mine, edited") << QByteArray("mine, edited") << false;
    QTest::newRow("edited page: decided later")
        << true << QStringLiteral("Решить позже") << QStringLiteral("mine, edited") << QByteArray("mine\r\ntheirs")
        << true;
}

void TestPageKeeper::diskChangeQuestions()
{
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    QFETCH(QString, expectedText);
    QFETCH(QByteArray, expectedDisk);
    QFETCH(bool, expectedModified);

    const QString page = Path(QStringLiteral("page.lm"));
    WriteBytes(page, "mine");
    Editor editor(Folder());
    QVERIFY(editor.document.Load(page).Done());
    if (edited)
        editor.Type(QStringLiteral(", edited"));
    QFile file(page);
    // Appending 8 bytes to "mine" makes 12, so the size differs even if the file time is too
    // coarse to show the change.
    QVERIFY(file.open(QIODevice::Append));
    file.write("\r\ntheirs");
    // QFile buffers writes; closing puts the bytes on disk before CheckDisk looks.
    file.close();

    ModalWatcher modal;
    modal.Answer(answer);
    editor.keeper.CheckDisk();
    QCOMPARE(modal.Unexpected(), QStringList());
    QCOMPARE(modal.boxes.size(), 1);
    QVERIFY(modal.boxes[0].text.contains(page));
    QCOMPARE(editor.document.Text(), expectedText);
    QCOMPARE(ReadBytes(page), expectedDisk);
    QCOMPARE(editor.document.IsModified(), expectedModified);

    // Asked once: coming back again asks nothing more about the same change.
    editor.keeper.CheckDisk();
    // For the kept and decided-later rows the disk still differs from the editor, so the keeper
    // has to remember what it already asked about.
    QCOMPARE(modal.boxes.size(), 1);
    QCOMPARE(modal.Unexpected(), QStringList());
}

void TestPageKeeper::fileGoneKeepsText()
{
    const QString page = Path(QStringLiteral("page.lm"));
    WriteBytes(page, "keep me");
    Editor editor(Folder());
    QVERIFY(editor.document.Load(page).Done());
    QVERIFY(QFile::rename(page, Path(QStringLiteral("moved.lm"))));

    ModalWatcher modal;
    modal.Answer(QStringLiteral("OK"));
    editor.keeper.CheckDisk();
    QCOMPARE(modal.Unexpected(), QStringList());
    QCOMPARE(modal.boxes.size(), 1);
    QVERIFY(modal.boxes[0].text.contains(QStringLiteral("удалён или перемещён")));
    QCOMPARE(editor.document.Text(), QStringLiteral("keep me"));
    // The text now exists in the editor alone, so it counts as unsaved.
    QVERIFY(editor.document.IsModified());
    // Keeping the name lets the plain Save below create the file again at its old path.
    QCOMPARE(editor.document.FileName(), page);
    editor.keeper.CheckDisk();
    QCOMPARE(modal.boxes.size(), 1);
    QVERIFY(editor.document.Save().Done());
    QCOMPARE(ReadBytes(page), QByteArray("keep me"));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after it
// for the test to link.
QTEST_MAIN(TestPageKeeper)
#include "tst_pagekeeper.moc"
