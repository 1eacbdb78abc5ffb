// The document and edit commands and the one-line conversion, run through the
// real main window the way the menu runs them.
#include "app/Application.h"
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/PageDocument.h"
#include "editor/FindReplace.h"
#include "editor/FinishForm.h"
#include "editor/Memo.h"
#include "platform/ProductFolders.h"
#include "tests/common/MainWindowForm.h"
#include "tests/common/ModalWatcher.h"
#include "preview/WebEngineStart.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <limits>

namespace {

// The name a page without a file goes by, both in Document().FileName() and in the window title.
// Tests compare with it to prove that a cancelled or refused save gave the page no file name.
const QString Untitled = QStringLiteral("Без имени.lm");
// Follows the bare file name in the window title. The full path is expected in StatusPanels[0], so
// the two are checked separately.
const QString TitleSuffix = QStringLiteral(" - Lumeridge Page Editor");

// Replaces the whole text as one insertion over a full selection. Going through the caret leaves
// the document modified and adds an undo step, as an edit by the user does; setting the plain text
// directly would clear both, and the save questions would not appear.
void SetMemoText(TForm1 &form, const QString &text)
{
    form.Memo1->selectAll();
    form.Memo1->InsertAtCaret(text);
}

} // namespace

// Qt Test calls each private slot as a test, with init() before and cleanup() after each run, and
// once per row where a function of the same name ending in _data exists. Modal windows block
// inside Run(), so a test queues its replies in m_watcher, openAnswers or saveAnswers before it
// runs the command, in the order the windows will appear.
class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDocumentAfterQuestion();
    void openShowsNameAndPath();
    void openCancelledChangesNothing();
    void saveUntitledAsksForName();
    void saveAfterOpenWritesWithoutDialog();
    void saveAsWritesPageFile();
    void fileChangedOnDiskBeforeSave_data();
    void fileChangedOnDiskBeforeSave();
    void fileDialogs();
    void largePageOpensAtItsStart();
    void failureShownKeepsCaption_data();
    void failureShownKeepsCaption();
    void unencodableCharacterRefused_data();
    void unencodableCharacterRefused();
    void saveQuestion_data();
    void saveQuestion();
    void noQuestionWhenUnmodified_data();
    void noQuestionWhenUnmodified();
    void undoBackToSavedTextAsksNothing();
    void undoIsMultiLevelAndFreshAfterOpen();
    void editCommands();
    void readOnlyCommandsChangeNothing();
    void oneLine_data();
    void oneLine();
    void finishDialog();
    void finishDialogClickSelectsAll();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Replies to modal windows from inside their event loop and keeps the message boxes it met in
    // its boxes list, in order of appearance.
    std::unique_ptr<ModalWatcher> m_watcher;
    // Owns the dialog that the global FinishF points to during a test.
    std::unique_ptr<TFinishF> m_finish;
    // Builds a path in the temporary folder without creating anything, so a name with a subfolder
    // in it gives a path that can be neither read nor written.
    QString Path(const QString &name) const { return m_dir->filePath(name); }
};

// Gives each test run its own folder, watcher and finish dialog. It has to come before any
// TestForm, which the tests create themselves on the stack.
void TestDocument::init()
{
    // Settings stored by an earlier run must not reach the form of this one.
    QFile::remove(ProductFolders::SettingsFile());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_watcher = std::make_unique<ModalWatcher>();
    m_finish = std::make_unique<TFinishF>();
    // The global is a plain pointer without ownership; m_finish keeps the object alive until
    // cleanup().
    FinishF = m_finish.get();
    // A known text on the clipboard lets finishDialog() prove that a command copied nothing: the
    // clipboard still reads "before".
    QApplication::clipboard()->setText(QStringLiteral("before"));
}

// Catches errors in both directions: a window nobody expected, and an expected window that never
// came.
void TestDocument::cleanup()
{
    QVERIFY2(m_watcher->Unexpected().isEmpty(), qPrintable(m_watcher->Unexpected().join(u'\n')));
    // A reply still queued means that the question it was meant for was not asked, which the
    // checks in the test itself may not notice.
    QCOMPARE(m_watcher->Pending(), 0);
    m_watcher.reset();
    // The global is cleared before its dialog is destroyed, so it does not point to a dead object
    // between tests.
    FinishF = nullptr;
    m_finish.reset();
    m_dir.reset();
}

void TestDocument::newDocumentAfterQuestion()
{
    TestForm form;
    SetMemoText(form, QStringLiteral("черновик"));
    QVERIFY(form->Memo1->document()->isModified());
    // Queued before the command runs, because Run() does not return until the question is closed.
    m_watcher->Answer(QStringLiteral("Нет"));
    Run(form->new1);
    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(m_watcher->boxes[0].title, QStringLiteral("Lumeridge Page Editor"));
    QCOMPARE(m_watcher->boxes[0].text, QStringLiteral("Сохранить изменения в «Без имени.lm»?"));
    QStringList buttons = m_watcher->boxes[0].buttons;
    // The order of buttons in a message box depends on the platform, so the names are sorted and
    // compared as a set.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
    QCOMPARE(MemoText(form), QString());
    QCOMPARE(form->Document().FileName(), Untitled);
    QCOMPARE(form->windowTitle(), Untitled + TitleSuffix);
    QCOMPARE(form->StatusPanels[0]->text(), Untitled);
    QVERIFY(!form->Memo1->document()->isModified());
    // The history must go with the text; otherwise one undo in the new page would bring the
    // dropped draft back.
    QVERIFY(!form->Memo1->document()->isUndoAvailable());
}

void TestDocument::openShowsNameAndPath()
{
    const QString path = Path(QStringLiteral("страница.lm"));
    // The six bytes after the line break are "Привет" in Windows-1251. The two-byte CR LF is
    // expected in the memo as a single line feed.
    WriteBytes(path, "^br^\r\n\xcf\xf0\xe8\xe2\xe5\xf2");
    TestForm form;
    // Stands in for the file dialog: the name queued here is what the open command receives,
    // without a window being shown.
    form.openAnswers << path;
    Run(form->open1);
    QCOMPARE(MemoText(form), QStringLiteral("^br^\nПривет"));
    QCOMPARE(form->Document().FileName(), path);
    QCOMPARE(form->windowTitle(), QStringLiteral("страница.lm") + TitleSuffix);
    QCOMPARE(form->StatusPanels[0]->text(), path);
    QVERIFY(!form->Memo1->document()->isModified());
    QVERIFY(!form->Memo1->document()->isUndoAvailable());
    // The caret belongs at the start of a freshly opened page, not behind the inserted text.
    QCOMPARE(form->Memo1->textCursor().position(), 0);
}

void TestDocument::openCancelledChangesNothing()
{
    TestForm form;
    SetMemoText(form, QStringLiteral("текст"));
    // Without this the changed text would raise the save question before the file name is asked
    // for.
    form->Memo1->document()->setModified(false);
    // No name is queued in openAnswers, which counts as a cancelled dialog; openAsked shows that
    // the command did get as far as asking.
    Run(form->open1);
    QCOMPARE(form.openAsked, 1);
    QCOMPARE(MemoText(form), QStringLiteral("текст"));
    QCOMPARE(form->Document().FileName(), Untitled);
    QCOMPARE(form->windowTitle(), Untitled + TitleSuffix);
}

void TestDocument::saveUntitledAsksForName()
{
    TestForm form;
    SetMemoText(form, QStringLiteral("abc"));
    // A page without a file sends save on to the save as dialog. Nothing is queued in saveAnswers,
    // so that dialog is cancelled, and the page must stay untitled and modified with no file
    // written.
    Run(form->save1);
    QCOMPARE(form.saveAsked, 1);
    QCOMPARE(form->Document().FileName(), Untitled);
    QCOMPARE(form->windowTitle(), Untitled + TitleSuffix);
    QVERIFY(form->Memo1->document()->isModified());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestDocument::saveAfterOpenWritesWithoutDialog()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "old");
    TestForm form;
    form.openAnswers << path;
    Run(form->open1);
    SetMemoText(form, QStringLiteral("новый\nтекст"));
    Run(form->save1);
    QCOMPARE(form.saveAsked, 0);
    // The bytes spell "новый" and "текст" in Windows-1251 with CR LF between them. No line break
    // is added at the end, since the memo's text has none there.
    QCOMPARE(ReadBytes(path), QByteArray("\xed\xee\xe2\xfb\xe9\r\n\xf2\xe5\xea\xf1\xf2"));
    QVERIFY(!form->Memo1->document()->isModified());
    QCOMPARE(form->Document().FileName(), path);
}

// Each row names the button pressed, then what the memo, the file and the modified flag must hold
// afterwards.
void TestDocument::fileChangedOnDiskBeforeSave_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QByteArray>("expectedDisk");
    QTest::addColumn<bool>("expectedModified");
    QTest::newRow("overwrite theirs") << QStringLiteral("Перезаписать") << QStringLiteral("mine, edited")
                                      << QByteArray("mine, edited") << false;
    // The memo takes over the file's text, so its own edit is gone and the page counts as
    // unmodified again.
    QTest::newRow("reload and lose mine")
        << QStringLiteral("Загрузить файл") << QStringLiteral("mine\ntheirs") << QByteArray("mine\r\ntheirs") << false;
    // Cancelling leaves the two versions apart: the edit stays in the memo, the foreign text on
    // disk, and the page stays modified so that the edit can still be saved.
    QTest::newRow("cancel") << QStringLiteral("Отмена") << QStringLiteral("mine, edited")
                            << QByteArray("mine\r\ntheirs") << true;
}

// Another program appended to the file while it was open: the save asks
// first, and each answer does what it says.
void TestDocument::fileChangedOnDiskBeforeSave()
{
    QFETCH(QString, answer);
    QFETCH(QString, expectedText);
    QFETCH(QByteArray, expectedDisk);
    QFETCH(bool, expectedModified);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "mine");
    TestForm form;
    form.openAnswers << path;
    Run(form->open1);
    SetMemoText(form, QStringLiteral("mine, edited"));
    // A separate process makes the change, so the editor has no part in it. The shell receives the
    // path as $0, in quotes so that blanks in it do no harm, and printf itself turns the escapes
    // into CR and LF. The file grows from 4 to 12 bytes: "mine", the line break, "theirs".
    QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("printf '\\r\\ntheirs' >> \"$0\""), path}),
             0);
    // Makes sure that the append worked before the save is judged by it.
    QCOMPARE(ReadBytes(path), QByteArray("mine\r\ntheirs"));

    m_watcher->Answer(answer);
    Run(form->save1);
    QCOMPARE(m_watcher->boxes.size(), 1);
    QVERIFY(m_watcher->boxes[0].text.contains(QStringLiteral("изменён другой программой")));
    QCOMPARE(MemoText(form), expectedText);
    QCOMPARE(ReadBytes(path), expectedDisk);
    QCOMPARE(form->Document().IsModified(), expectedModified);
    // The page already has a name, so none of the three answers may lead to the save as dialog.
    QCOMPARE(form.saveAsked, 0);
}

void TestDocument::saveAsWritesPageFile()
{
    const QString path = Path(QStringLiteral("новая.lm"));
    TestForm form;
    SetMemoText(form, QStringLiteral("^br^\nabc\n"));
    form.saveAnswers << path;
    Run(form->saveas1);
    // The line feed at the end of the memo's text is written as CR LF like the one in the middle,
    // so a closing line break survives saving.
    QCOMPARE(ReadBytes(path), QByteArray("^br^\r\nabc\r\n"));
    QCOMPARE(form->Document().FileName(), path);
    QCOMPARE(form->windowTitle(), QStringLiteral("новая.lm") + TitleSuffix);
    QCOMPARE(form->StatusPanels[0]->text(), path);
    QVERIFY(!form->Memo1->document()->isModified());
    // Saving converts line breaks for the file only; the text in the memo must stay as it was.
    QCOMPARE(MemoText(form), QStringLiteral("^br^\nabc\n"));
}

// The real dialogs: the two filters, first one selected, and ".lm" added
// to a name typed without an extension.
void TestDocument::fileDialogs()
{
    TestForm form;
    // Turns off the queued names, so the commands show their file dialogs and the watcher has to
    // work them.
    form.realDialogs = true;
    SetMemoText(form, QStringLiteral("abc"));
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    bool confirmsOverwrite = false;
    // The function runs while Run() is still inside the dialog. It captures by reference, so that
    // what it reads from the dialog can be compared after the dialog is gone.
    m_watcher->Expect([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        // Any other dialog is closed as well, since leaving it open would hang the test; the
        // comparisons further down then fail instead.
        if (!dialog)
            return qobject_cast<QDialog *>(widget)->reject();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        suffix = dialog->defaultSuffix();
        // The option is phrased as a negative, so it is inverted here: true means the dialog asks
        // before it replaces an existing file.
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // The name chosen next has no folder, so the dialog must be in the temporary folder first.
        dialog->setDirectory(m_dir->path());
        dialog->selectFile(QStringLiteral("страница"));
        // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The
        // call is virtual, so the file dialog's own handling still runs, including the added
        // suffix: "страница" becomes "страница.lm".
        static_cast<QDialog *>(dialog)->accept();
    });
    Run(form->saveas1);
    QCOMPARE(filters,
             (QStringList{QStringLiteral("Текстовый файл Lumeridge (*.lm)"), QStringLiteral("Все файлы (*.*)")}));
    // value(0) gives an empty string if the list is empty, so a missing filter fails the
    // comparison instead of stopping the program.
    QCOMPARE(selectedFilter, filters.value(0));
    QCOMPARE(suffix, QStringLiteral("lm"));
    QVERIFY(confirmsOverwrite);
    const QString saved = Path(QStringLiteral("страница.lm"));
    QCOMPARE(ReadBytes(saved), QByteArray("abc"));
    QCOMPARE(form->Document().FileName(), saved);

    const QString other = Path(QStringLiteral("other.lm"));
    WriteBytes(other, "other");
    m_watcher->Expect([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog)
            return qobject_cast<QDialog *>(widget)->reject();
        filters = dialog->nameFilters();
        dialog->selectFile(other);
        static_cast<QDialog *>(dialog)->accept();
    });
    // The page was saved just before and is unmodified, so no question comes ahead of this dialog.
    Run(form->open1);
    QCOMPARE(filters.size(), 2);
    QCOMPARE(MemoText(form), QStringLiteral("other"));
    QCOMPARE(form->Document().FileName(), other);
}

// A page large enough to load in parts behind the progress window.
void TestDocument::largePageOpensAtItsStart()
{
    QByteArray large;
    // Each line has 23 bytes, so the loop stops at the first whole line past 9437184 bytes: 410313
    // lines, 9437199 bytes.
    while (large.size() < 9 * (1 << 20))
        large += "^br^ line of the page\r\n";
    const QString path = Path(QStringLiteral("large.lm"));
    WriteBytes(path, large);
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    form.openAnswers << path;
    Run(form->open1);
    QCOMPARE(m_watcher->boxes.size(), 0);
    // Qt counts a closing paragraph mark that is not part of the text, hence the minus one. Each
    // CR LF is one character in the memo, so the CR bytes are taken off the size: 9437199 - 410313
    // = 9026886.
    QCOMPARE(form->Memo1->document()->characterCount() - 1, large.size() - large.count('\r'));
    QCOMPARE(form->Memo1->textCursor().position(), 0);
    QVERIFY(!form->Memo1->document()->isModified());
    QVERIFY(!form->Memo1->document()->isUndoAvailable());
    // The progress window must be destroyed by the time the command returns, not just hidden.
    QVERIFY(form->findChildren<QProgressDialog *>().isEmpty());
}

// The document's failures reach the user in the error box; the caption and
// the name panel keep the page that was there (the failures themselves are
// the document's, tested with it).
void TestDocument::failureShownKeepsCaption_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("open of a missing file") << QStringLiteral("open");
    QTest::newRow("save as into a missing folder") << QStringLiteral("save as");
}

void TestDocument::failureShownKeepsCaption()
{
    QFETCH(QString, command);
    const QString good = Path(QStringLiteral("good.lm"));
    WriteBytes(good, "good\r\ntext");
    // The folder is never created, so this one path makes both reading and writing fail.
    const QString bad = Path(QStringLiteral("no such folder/bad.lm"));
    TestForm form;
    form.openAnswers << good;
    Run(form->open1);
    // The unsaved change shows later that a failed command does not lose the text. It also makes
    // open ask the save question first.
    SetMemoText(form, QStringLiteral("good\ntext, changed"));
    (command == QStringLiteral("open") ? form.openAnswers : form.saveAnswers) << bad;
    // Open meets two boxes, first the question and then the error; save as meets the error alone.
    // The replies must be queued in that same order.
    if (command == QStringLiteral("open"))
        m_watcher->Answer(QStringLiteral("Нет"));
    m_watcher->Expect([](QWidget *widget) { qobject_cast<QDialog *>(widget)->reject(); });
    Run(command == QStringLiteral("open") ? form->open1 : form->saveas1);

    const QString expected = command == QStringLiteral("open") ? QStringLiteral("Не удалось открыть файл «%1».\n")
                                                               : QStringLiteral("Не удалось сохранить файл «%1».\n");
    QVERIFY(!m_watcher->boxes.isEmpty());
    // The error is the last box in both rows: the second one for open, the first one for save as.
    const QString text = m_watcher->boxes.last().text;
    // Compares the first line alone, because the reason that follows it may depend on the system.
    QVERIFY2(text.startsWith(expected.arg(QDir::toNativeSeparators(bad))), qPrintable(text));
    QCOMPARE(MemoText(form), QStringLiteral("good\ntext, changed"));
    QCOMPARE(form->Document().FileName(), good);
    QCOMPARE(form->windowTitle(), QStringLiteral("good.lm") + TitleSuffix);
    QCOMPARE(form->StatusPanels[0]->text(), good);
}

void TestDocument::unencodableCharacterRefused_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");
    QTest::newRow("emoji on the second line")
        << true << QStringLiteral("ab\ncd😀x") << 5 << QStringLiteral("«😀» (U+1F600) в строке 2, столбце 3");
    // The signs €, №, ё and — exist in Windows-1251 and must pass. The first one that does not is
    // ✓ at position 8, shown as column 9; the 日 after it is not reported.
    QTest::newRow("first of two, after Windows-1251 signs")
        << true << QStringLiteral("€ № ё — ✓ 日") << 8 << QStringLiteral("«✓» (U+2713) в строке 1, столбце 9");
    // Here the save goes through save as, so the refusal comes after a name was chosen; even so
    // the file must not be created.
    QTest::newRow("untitled, save as writes nothing")
        << false << QStringLiteral("日本") << 0 << QStringLiteral("«日» (U+65E5) в строке 1, столбце 1");
}

void TestDocument::unencodableCharacterRefused()
{
    QFETCH(bool, named);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, shown);
    const QString path = Path(QStringLiteral("page.lm"));
    TestForm form;
    if (named) {
        WriteBytes(path, "old");
        form.openAnswers << path;
        Run(form->open1);
    } else {
        form.saveAnswers << path;
    }
    SetMemoText(form, text);
    // Puts the caret away from the reported character, so that the selection checked below can
    // come only from the refused save.
    form->Memo1->moveCursor(QTextCursor::Start);
    // Another tab is in front, so the save has to bring TabSheet2 back for the selected character
    // to be seen.
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    m_watcher->Expect([](QWidget *widget) { qobject_cast<QDialog *>(widget)->reject(); });
    Run(form->save1);

    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(m_watcher->boxes[0].text, QStringLiteral("Символ %1 нельзя записать в кодировке Windows-1251.\n"
                                                      "Файл не сохранён: замените или удалите этот символ.")
                                           .arg(shown));
    const QTextCursor cursor = form->Memo1->textCursor();
    QCOMPARE(cursor.selectionStart(), position);
    // A character beyond U+FFFF takes two UTF-16 units. For the emoji the selection must hold both
    // units at positions 5 and 6, or replacing it would leave half a character behind.
    QCOMPARE(cursor.selectedText(), text.mid(position, text[position].isHighSurrogate() ? 2 : 1));
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet2);
    QVERIFY(form->Memo1->document()->isModified());
    if (named) {
        // The refusal must come before the file is touched: the old bytes are all still there.
        QCOMPARE(ReadBytes(path), QByteArray("old"));
        QCOMPARE(form->Document().FileName(), path);
    } else {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(form->Document().FileName(), Untitled);
    }
}

// Crosses three commands with five outcomes, 15 rows in all. goesOn tells whether the command
// carries on after the question: it does after "Нет" and after a save that succeeded, and in no
// other case.
void TestDocument::saveQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("saveTo"); // "", "good" or "bad": save as cancelled, succeeds or fails
    QTest::addColumn<bool>("goesOn");
    const QString yes = QStringLiteral("Да"), no = QStringLiteral("Нет"), cancel = QStringLiteral("Отмена");
    for (const QString &command : {QStringLiteral("new"), QStringLiteral("open"), QStringLiteral("close")}) {
        // Names the row and returns it, so that the values can be streamed straight into it.
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(command), what);
        };
        row("Нет drops the text") << command << no << QString() << true;
        row("Отмена keeps the text") << command << cancel << QString() << false;
        row("Да saves through save as") << command << yes << QStringLiteral("good") << true;
        row("Да, save as cancelled") << command << yes << QString() << false;
        row("Да, save fails") << command << yes << QStringLiteral("bad") << false;
    }
}

void TestDocument::saveQuestion()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, saveTo);
    QFETCH(bool, goesOn);
    const QString other = Path(QStringLiteral("other.lm"));
    WriteBytes(other, "other");
    const QString good = Path(QStringLiteral("saved.lm"));
    const QString bad = Path(QStringLiteral("no such folder/saved.lm"));

    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    SetMemoText(form, QStringLiteral("несохранённый\nтекст"));
    // Queued for all three commands though open alone takes it; new and close leave it unused.
    form.openAnswers << other;
    if (!saveTo.isEmpty())
        form.saveAnswers << (saveTo == QStringLiteral("good") ? good : bad);
    // The question comes first and the error of the failed save second, so the replies are queued
    // in that order.
    m_watcher->Answer(answer);
    if (saveTo == QStringLiteral("bad"))
        m_watcher->Expect([](QWidget *widget) { qobject_cast<QDialog *>(widget)->reject(); });

    QAction *action = command == QStringLiteral("new")    ? form->new1
                      : command == QStringLiteral("open") ? form->open1
                                                          : form->close1;
    Run(action);

    // value(0) gives an empty entry when no box appeared, so the comparison fails with a readable
    // message.
    QCOMPARE(m_watcher->boxes.value(0).text, QStringLiteral("Сохранить изменения в «Без имени.lm»?"));
    // A cancelled save as adds no box of its own; only the failed write shows a second one.
    QCOMPARE(m_watcher->boxes.size(), saveTo == QStringLiteral("bad") ? 2 : 1);
    QCOMPARE(form.saveAsked, answer == QStringLiteral("Да") ? 1 : 0);
    // The saved bytes are "несохранённый" and "текст" in Windows-1251, where ё is B8, apart from
    // the other letters. In the other rows the file must not exist at all.
    if (saveTo == QStringLiteral("good"))
        QCOMPARE(ReadBytes(good),
                 QByteArray("\xed\xe5\xf1\xee\xf5\xf0\xe0\xed\xb8\xed\xed\xfb\xe9\r\n\xf2\xe5\xea\xf1\xf2"));
    else
        QVERIFY(!QFile::exists(good));

    // A command that was stopped must have no effect: text, window and modified flag stay, and
    // open does not even reach the point of asking for a file name.
    if (!goesOn) {
        QCOMPARE(MemoText(form), QStringLiteral("несохранённый\nтекст"));
        QVERIFY(form->isVisible());
        QCOMPARE(form.openAsked, 0);
        QVERIFY(form->Memo1->document()->isModified());
        return;
    }
    if (command == QStringLiteral("new")) {
        QCOMPARE(MemoText(form), QString());
        QCOMPARE(form->Document().FileName(), Untitled);
    } else if (command == QStringLiteral("open")) {
        QCOMPARE(MemoText(form), QStringLiteral("other"));
        QCOMPARE(form->Document().FileName(), other);
    } else {
        QVERIFY(!form->isVisible());
    }
}

void TestDocument::noQuestionWhenUnmodified_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << QStringLiteral("new");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("close") << QStringLiteral("close");
}

void TestDocument::noQuestionWhenUnmodified()
{
    QFETCH(QString, command);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "page");
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    form.openAnswers << path;
    Run(form->open1);
    // Saved after a change: nothing left to ask about.
    SetMemoText(form, QStringLiteral("changed"));
    // From here on the disk holds "changed" instead of "page", so reopening the file shows that
    // the save really reached it.
    Run(form->save1);
    form.openAnswers << path;
    Run(command == QStringLiteral("new") ? form->new1 : command == QStringLiteral("open") ? form->open1 : form->close1);
    // No reply is queued either, so an unwanted question would also be caught in cleanup().
    QCOMPARE(m_watcher->boxes.size(), 0);
    if (command == QStringLiteral("close"))
        QVERIFY(!form->isVisible());
    else
        QCOMPARE(MemoText(form), command == QStringLiteral("new") ? QString() : QStringLiteral("changed"));
}

void TestDocument::undoBackToSavedTextAsksNothing()
{
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "page");
    TestForm form;
    form.openAnswers << path;
    Run(form->open1);
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->InsertAtCaret(QStringLiteral(" more"));
    QVERIFY(form->Memo1->document()->isModified());
    // Qt ties the modified flag to the point in the undo history where the text was last
    // unmodified. Taking back the one insertion returns to that point and clears the flag, without
    // the text being compared.
    Run(form->undo1);
    QCOMPARE(MemoText(form), QStringLiteral("page"));
    QVERIFY(!form->Memo1->document()->isModified());
    Run(form->new1);
    QCOMPARE(m_watcher->boxes.size(), 0);
    QCOMPARE(form->Document().FileName(), Untitled);
}

// Builds "three two one " from three separate insertions and expects one undo to take back one of
// them, then checks that opening a file leaves nothing to undo.
void TestDocument::undoIsMultiLevelAndFreshAfterOpen()
{
    TestForm form;
    // Insertions apart from each other (adjacent ones merge, like typing).
    form->Memo1->InsertAtCaret(QStringLiteral("one "));
    // Moving the caret to the start keeps the next insertion apart from the last one, so each gets
    // its own undo step.
    form->Memo1->moveCursor(QTextCursor::Start);
    form->Memo1->InsertAtCaret(QStringLiteral("two "));
    form->Memo1->moveCursor(QTextCursor::Start);
    form->Memo1->InsertAtCaret(QStringLiteral("three "));
    Run(form->undo1);
    QCOMPARE(MemoText(form), QStringLiteral("two one "));
    // N24 is expected to undo as well: it takes back the second step where undo1 took back the
    // first.
    Run(form->N24);
    QCOMPARE(MemoText(form), QStringLiteral("one "));
    // An insertion over a selection comes back whole.
    form->Memo1->selectAll();
    // Replacing a selection is a deletion and an insertion inside the document, yet one undo must
    // reverse both; a half step would leave the memo empty.
    form->Memo1->InsertAtCaret(QStringLiteral("^br^"));
    Run(form->undo1);
    QCOMPARE(MemoText(form), QStringLiteral("one "));

    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "page");
    form.openAnswers << path;
    m_watcher->Answer(QStringLiteral("Нет"));
    Run(form->open1);
    QVERIFY(!form->Memo1->document()->isUndoAvailable());
    // With a fresh history undo does nothing, so neither the earlier text nor an empty memo can
    // replace the opened page.
    Run(form->undo1);
    QCOMPARE(MemoText(form), QStringLiteral("page"));
}

void TestDocument::editCommands()
{
    TestForm form;
    // Qt's plain-text export turns a no-break space into an ordinary one. The U+00A0 in the text
    // therefore shows whether copying, cutting and reading the memo keep the character.
    const QString text = QStringLiteral("один два\u00A0три");
    SetMemoText(form, text);
    QTextCursor cursor = form->Memo1->textCursor();
    // Position 5 is just behind "один ", so the selection runs from there to the end and covers
    // "два", the no-break space and "три".
    cursor.setPosition(5);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(cursor);

    Run(form->copy1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("два\u00A0три"));
    // Emptied so that the next comparison cannot pass on what the menu command left there.
    QApplication::clipboard()->clear();
    form->Memo1->copy(); // the memo's own copy, as Ctrl+C inside it
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("два\u00A0три"));
    Run(form->N17); // cut
    QCOMPARE(MemoText(form), QStringLiteral("один "));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("два\u00A0три"));
    Run(form->undo1);
    QCOMPARE(MemoText(form), text);

    form->Memo1->moveCursor(QTextCursor::End);
    // Pastes what the cut put on the clipboard; the undo after it restores the text for the next
    // command.
    Run(form->paste1);
    QCOMPARE(MemoText(form), text + QStringLiteral("два\u00A0три"));
    Run(form->undo1);

    cursor = form->Memo1->textCursor();
    cursor.setPosition(0);
    // Selects the first five characters, "один " with its blank, so the rest must stay after the
    // deletion.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(cursor);
    Run(form->delete1);
    QCOMPARE(MemoText(form), QStringLiteral("два\u00A0три"));
    Run(form->undo1);
    QCOMPARE(MemoText(form), text);

    Run(form->selectall1);
    QCOMPARE(form->Memo1->SelectedText(), text);

    // Clear keeps the document name and can be taken back.
    Run(form->clear1);
    QCOMPARE(MemoText(form), QString());
    QCOMPARE(form->Document().FileName(), Untitled);
    Run(form->undo1);
    QCOMPARE(MemoText(form), text);

    // Copy all: the whole text on the clipboard, the memo unchanged, the
    // caret at its end and nothing selected.
    SetMemoText(form, QStringLiteral("first\nsecond\u00A0line\n"));
    form->Memo1->moveCursor(QTextCursor::Start);
    // Taken before the command, to show afterwards that copying everything left no step in the
    // undo history.
    const int undoSteps = form->Memo1->document()->availableUndoSteps();
    Run(form->N5);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\nsecond\u00A0line\n"));
    QCOMPARE(MemoText(form), QStringLiteral("first\nsecond\u00A0line\n"));
    QVERIFY(!form->Memo1->textCursor().hasSelection());
    // The last caret position is one less than the character count, because Qt counts the closing
    // paragraph mark too.
    QCOMPARE(form->Memo1->textCursor().position(), form->Memo1->document()->characterCount() - 1);
    QCOMPARE(form->Memo1->document()->availableUndoSteps(), undoSteps);

    // Repaint, from the menu and the popup menu, leaves everything as it is.
    Run(form->N34);
    Run(form->N33);
    QCOMPARE(MemoText(form), QStringLiteral("first\nsecond\u00A0line\n"));
}

void TestDocument::readOnlyCommandsChangeNothing()
{
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    const QString text = QStringLiteral("abc\ndef");
    // The text, and below it a selection of "bc", are set while the memo can still be edited. They
    // give undo a step to take back, and cut and delete something to remove, so a command that
    // ignores read-only shows up.
    SetMemoText(form, text);
    QTextCursor cursor = form->Memo1->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(cursor);
    form->readonly1->trigger();
    QVERIFY(form->Memo1->isReadOnly());
    // Differs from the memo's text, so a paste that got through would be visible.
    QApplication::clipboard()->setText(QStringLiteral("XYZ"));

    // N5 has to stay last: it drops the selection that cut and delete need, and the clipboard is
    // compared with its result after the loop.
    for (QAction *action : {form->undo1, form->N24, form->cut1, form->N17, form->paste1, form->N20, form->delete1,
                            form->clear1, form->N5}) {
        Run(action);
        QCOMPARE(MemoText(form), text);
    }
    // Keys go straight to the memo and use none of the menu commands, so this checks the widget's
    // own read-only state.
    QTest::keyClicks(form->Memo1, QStringLiteral("typed"));
    QCOMPARE(MemoText(form), text);
    // Copy all copies on a read-only memo too.
    QCOMPARE(QApplication::clipboard()->text(), text);

    Run(form->replace1);
    // "abc" is the first line of the text, so the search has a match and a replacement that went
    // through would change the memo.
    form->JvFindReplace2->EditFind->setText(QStringLiteral("abc"));
    form->JvFindReplace2->EditReplace->setText(QStringLiteral("zzz"));
    form->JvFindReplace2->ButtonReplaceAll->click();
    form->JvFindReplace2->ButtonReplace->click();
    form->JvFindReplace2->ButtonReplace->click();
    QCOMPARE(MemoText(form), text);
    form->JvFindReplace2->close();

    // New and open still replace the document.
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "opened");
    form.openAnswers << path;
    // The text set at the start still counts as modified, so open asks first. The new command
    // further down follows a fresh open and must not ask.
    m_watcher->Answer(QStringLiteral("Нет"));
    Run(form->open1);
    QCOMPARE(MemoText(form), QStringLiteral("opened"));
    Run(form->new1);
    QCOMPARE(MemoText(form), QString());
}

void TestDocument::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("line");
    QTest::newRow("two lines") << QStringLiteral("^br^\nabc") << true << QStringLiteral("^br^abc");
    QTest::newRow("trailing line break adds nothing")
        << QStringLiteral("^br^\nabc\n") << true << QStringLiteral("^br^abc");
    // The three lines " a ", an empty one and " b " are joined without a separator, which leaves
    // the two blanks in the middle of " a  b ".
    QTest::newRow("blanks at line ends stay") << QStringLiteral(" a \n\n b ") << true << QStringLiteral(" a  b ");
    QString paragraph;
    // Gives 300 words and 2590 characters, far more than one row of the window holds. Breaks made
    // by word wrap are display only and must not reach the result, so both wrap settings expect
    // the same line.
    for (int i = 0; i < 300; ++i)
        paragraph += QStringLiteral("слово%1 ").arg(i);
    QTest::newRow("wrapped paragraph, word wrap on") << paragraph + u'\n' + paragraph << true << paragraph + paragraph;
    QTest::newRow("wrapped paragraph, word wrap off")
        << paragraph + u'\n' + paragraph << false << paragraph + paragraph;
    // The y marks the end of the first line. A result cut off inside the 40001 characters would
    // lose it, and the full result has 45001.
    const QString longLine = QString(40000, u'x') + u'y';
    QTest::newRow("lines past 4096 and 32767 characters")
        << longLine + u'\n' + QString(5000, u'z') << true << longLine + QString(5000, u'z');
}

void TestDocument::oneLine()
{
    QFETCH(QString, text);
    QFETCH(bool, wordWrap);
    QFETCH(QString, line);
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    // The command toggles, so it is run only when the current state differs from the wanted one.
    if (form->WordWrap1->isChecked() != wordWrap)
        form->WordWrap1->trigger();
    SetMemoText(form, text);
    QString shown;
    // Reads the result while the dialog is open and then presses its button, which both copies the
    // text and closes the dialog.
    m_watcher->Expect([&shown](QWidget *widget) {
        auto *finish = qobject_cast<TFinishF *>(widget);
        if (!finish)
            return qobject_cast<QDialog *>(widget)->reject();
        shown = finish->Edit1->text();
        finish->Button1->click();
    });
    Run(form->N25);
    // Compared before the text itself, so that a cut-off result is reported as two numbers and not
    // as tens of thousands of characters.
    QCOMPARE(shown.size(), line.size());
    QCOMPARE(shown, line);
    QCOMPARE(QApplication::clipboard()->text(), line);
    QVERIFY(!FinishF->isVisible());
}

void TestDocument::finishDialog()
{
    QCOMPARE(FinishF->windowTitle(), QStringLiteral("Преобразование"));
    // Equal minimum and maximum sizes make the dialog fixed in size.
    QCOMPARE(FinishF->minimumSize(), QSize(351, 112));
    QCOMPARE(FinishF->maximumSize(), QSize(351, 112));
    QCOMPARE(FinishF->Label1->text(), QStringLiteral("Готовый текст:"));
    QCOMPARE(FinishF->Label2->text(), QStringLiteral("Нажмите \"OK\" для копирования текста"));
    QCOMPARE(FinishF->Button1->text(), QStringLiteral("OK"));
    // The default button is what lets Enter, sent to the dialog at the end of this test, press OK.
    QVERIFY(FinishF->Button1->isDefault());
    QCOMPARE(FinishF->Edit1->width(), 321);
    // A QLineEdit holds 32767 characters unless told otherwise and cuts off the rest, which would
    // shorten long pages without notice.
    QCOMPARE(FinishF->Edit1->maxLength(), std::numeric_limits<int>::max());
    // Looks at the font families asked for, not at the one in use, so it also holds where Tahoma
    // is not installed.
    QVERIFY(FinishF->font().families().contains(QStringLiteral("Tahoma")));

    TestForm form;
    // An empty page gives an empty field, and OK then copies nothing.
    m_watcher->Expect([](QWidget *widget) { qobject_cast<TFinishF *>(widget)->Button1->click(); });
    Run(form->N25);
    QCOMPARE(FinishF->Edit1->text(), QString());
    // Still the text from init(): pressing OK with an empty field must not wipe the clipboard.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Closing by the title-bar button copies nothing.
    SetMemoText(form, QStringLiteral("^br^\nabc"));
    m_watcher->Expect([](QWidget *widget) { widget->close(); });
    Run(form->N25);
    QCOMPARE(FinishF->Edit1->text(), QStringLiteral("^br^abc"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Enter presses OK.
    m_watcher->Expect([](QWidget *widget) { QTest::keyClick(widget, Qt::Key_Return); });
    Run(form->N25);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("^br^abc"));
}

void TestDocument::finishDialogClickSelectsAll()
{
    FinishF->Edit1->setText(QStringLiteral("^br^abc"));
    FinishF->show();
    // A widget gets the keyboard focus only in an active window, so being visible is not enough
    // here.
    QVERIFY(QTest::qWaitForWindowActive(FinishF));
    // Takes the focus away from the field, so that the click below is what brings it there.
    FinishF->Button1->setFocus();
    QTest::mouseClick(FinishF->Edit1, Qt::LeftButton, {}, QPoint(10, 10));
    // Waits for the selection instead of checking at once, since it may be made after the click
    // has been handled.
    QTRY_COMPARE(FinishF->Edit1->selectedText(), QStringLiteral("^br^abc"));
    QVERIFY(FinishF->Edit1->hasFocus());
    // With the focus already there a click places the caret as usual.
    QTest::mouseClick(FinishF->Edit1, Qt::LeftButton, {}, QPoint(10, 10));
    // Lets any work still waiting in the event queue run first, so a late selection cannot slip
    // past the next check.
    QCoreApplication::processEvents();
    QCOMPARE(FinishF->Edit1->selectedText(), QString());
    FinishF->hide();
}

// Written out in place of Qt's ready-made test main because the tests need TApplication as the
// application object and a step ahead of it.
int main(int argc, char *argv[])
{
    // Qt WebEngine has to be set up before the application object exists, so this cannot move
    // below the next line.
    PrepareWebEngine();
    TApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumeridge Page Editor"));
    TestDocument test;
    // Returns a value other than zero when a test fails, which is how the test runner learns of
    // it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document.moc"
