// The main window's ways to a page besides the open dialog: files named at
// start, files dropped on the window or the memo, the recent files, the
// folder the dialogs start in, and the bar for a page file in UTF-8.
#include "app/Application.h"
#include "app/EncodingBar.h"
#include "app/LMEditor.h"
#include "app/PageDocument.h"
#include "core/RecentFiles.h"
#include "editor/Memo.h"
#include "platform/ProductFolders.h"
#include "tests/common/MainWindowForm.h"
#include "tests/common/ModalWatcher.h"
#include "preview/WebEngineStart.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Drives the main window through a TestForm and checks the page, title, menus and message boxes
// that result. Dialogs would block, so a test queues its answers first (openAnswers and
// saveAnswers for file names, m_watcher for boxes) and triggers the action afterwards. Around each
// test, init removes the settings file and makes a new folder and watcher, and cleanup fails the
// test if a dialog came unasked or a queued answer was left over. A restart is played by
// destroying one form and building another over the same settings.
const QString TitleSuffix = QStringLiteral(" - Lumeridge Page Editor");

// A drag that enters target, moves and drops there, as the platform delivers
// one from another program. True when the drop was accepted.
bool Drop(QWidget *target, QMimeData *data)
{
    // Events go out with sendEvent, which returns after the target has handled them, so the caller
    // may keep the QMimeData on its own stack. The centre of the widget serves as the drop point.
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event gets no move or drop from the platform, so the
    // sequence ends here and counts as refused.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The captions of the recent-files submenu, separators as "-".
QStringList RecentCaptions(const TForm1 &form)
{
    QStringList captions;
    for (const QAction *action : form.recent1->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

QAction *RecentItem(const TForm1 &form, int index)
{
    // value() yields a null pointer for an index past the end, where operator[] would be out of
    // range.
    return form.recent1->actions().value(index);
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one, and around each
// row where a _data function supplies rows.
class TestOpenFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startFiles_data();
    void startFiles();
    void namedNewPageSavesWithoutAsking();
    void drop_data();
    void drop();
    void recentFilesMenu();
    void recentFilesSurviveARestart();
    void goneRecentFileReportedAndRemoved();
    void dialogsStartInTheLastFolder();
    void encodingBar_data();
    void encodingBar();
    void encodingBarReadsAsUtf8();
    void encodingBarAsksBeforeDroppingEdits_data();
    void encodingBarAsksBeforeDroppingEdits();

private:
    // Holds the files of the running test. The folder and its contents are deleted when the
    // pointer is reset or replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ModalWatcher> m_watcher;
    QString Path(const QString &name) const { return m_dir->filePath(name); }
};

void TestOpenFiles::init()
{
    // The recent list and the last folder carry over from one form to the next, so leftovers of an
    // earlier test would break those that expect an empty list or the home folder.
    QFile::remove(ProductFolders::SettingsFile());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_watcher = std::make_unique<ModalWatcher>();
}

void TestOpenFiles::cleanup()
{
    // The texts of the unexpected dialogs are joined into the failure message. A failing check
    // returns at once and skips the resets below; the next init then replaces both objects.
    QVERIFY2(m_watcher->Unexpected().isEmpty(), qPrintable(m_watcher->Unexpected().join(u'\n')));
    // A queued answer that was not used means that an expected dialog did not appear, which fails
    // the test even if its other checks passed.
    QCOMPARE(m_watcher->Pending(), 0);
    m_watcher.reset();
    m_dir.reset();
}

void TestOpenFiles::startFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // the start of the one message shown, or empty
    QTest::newRow("one file is opened") << QStringList{"a.lm"} << "страница a" << QString();
    // %1 stands for the first path. The page is empty but already carries the name of the missing
    // file.
    QTest::newRow("a missing file gives a named empty page")
        << QStringList{"нет.lm"} << QString() << QStringLiteral("Файл «%1» не найден.");
    // The missing third file is listed among those not opened and gets no message of its own, so
    // one box covers both cases.
    QTest::newRow("the first of three opened, the others named")
        << QStringList{"a.lm", "b.lm", "нет.lm"} << "страница a"
        << QStringLiteral("Редактор держит одну страницу за раз, поэтому открыт только файл «%1».\n"
                          "Не открыты:\n%2\n%3");
}

void TestOpenFiles::startFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Windows-1251 bytes for the expected text. The space after the last escape matters: a hex
    // escape takes in as many hex digits as follow, so an "a" directly behind it would become part
    // of the number.
    WriteBytes(Path(QStringLiteral("a.lm")), "\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0 a");
    WriteBytes(Path(QStringLiteral("b.lm")), "b");
    QStringList paths;
    for (const QString &name : names)
        paths << Path(name);
    // Queued before the form is shown, because the message box may come up while the window is
    // still starting.
    if (!message.isEmpty())
        m_watcher->Reject();

    TestForm form;
    form->SetStartFiles(paths);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    // Polled, so the check holds whether the file is opened during show() or later from the event
    // loop. The title carries the bare file name, while the status panel and FileName() below
    // carry the full path.
    QTRY_COMPARE(form->windowTitle(), names.first() + TitleSuffix);
    QTRY_COMPARE(m_watcher->Pending(), 0);

    QCOMPARE(form->Document().FileName(), paths.first());
    QCOMPARE(form->StatusPanels[0]->text(), paths.first());
    QCOMPARE(MemoText(form), text);
    QVERIFY(!form->Document().IsModified());
    if (message.isEmpty()) {
        QCOMPARE(m_watcher->boxes.size(), 0);
    } else {
        QCOMPARE(m_watcher->boxes.size(), 1);
        // arg() fills the lowest-numbered marker still present. With three files the first path
        // goes into %1 here, then the loop puts the second into %2 and the third into %3.
        QString expected = message.arg(QDir::toNativeSeparators(paths.first()));
        for (qsizetype i = 1; i < paths.size(); ++i)
            expected = expected.arg(QDir::toNativeSeparators(paths[i]));
        // Compared by its beginning, since the rows give just the start of the message.
        QVERIFY2(m_watcher->boxes[0].text.startsWith(expected), qPrintable(m_watcher->boxes[0].text));
    }
}

void TestOpenFiles::namedNewPageSavesWithoutAsking()
{
    const QString path = Path(QStringLiteral("новая.lm"));
    // Dismisses the message that the named file was not found, which the missing path brings up at
    // start.
    m_watcher->Reject();
    TestForm form;
    form->SetStartFiles({path});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QTRY_COMPARE(form->Document().FileName(), path);
    QTRY_COMPARE(m_watcher->Pending(), 0);
    QTest::keyClicks(form->Memo1, QStringLiteral("abc"));
    Run(form->save1);
    // The page took its name from the start file, so Save writes there without asking for one,
    // although the file did not exist before.
    QCOMPARE(form.saveAsked, 0);
    QCOMPARE(ReadBytes(path), QByteArray("abc"));
    QVERIFY(!form->Document().IsModified());
    QCOMPARE(form->windowTitle(), QStringLiteral("новая.lm") + TitleSuffix);
}

void TestOpenFiles::drop_data()
{
    QTest::addColumn<QString>("target");  // "memo" or "status bar"
    QTest::addColumn<QString>("dropped"); // "file", "two files", "text", "web address"
    QTest::addColumn<bool>("unsaved");    // the page has unsaved text before the drop
    QTest::addColumn<QString>("answer");  // to the save question, when asked
    QTest::addColumn<QString>("text");    // the memo's text afterwards
    QTest::addColumn<int>("boxes");       // message boxes seen
    // A clean page is replaced without a question, hence no answer and no boxes.
    QTest::newRow("file on the memo opens") << "memo"
                                            << "file" << false << QString() << "dropped" << 0;
    QTest::newRow("file on the status bar opens") << "status bar"
                                                  << "file" << false << QString() << "dropped" << 0;
    QTest::newRow("unsaved page, Нет: file opens") << "memo"
                                                   << "file" << true << "Нет"
                                                   << "dropped" << 1;
    // Cancelling the save question gives up the drop: the typed text stays and the page remains
    // untitled.
    QTest::newRow("unsaved page, Отмена: text stays") << "memo"
                                                      << "file" << true << "Отмена"
                                                      << "typed" << 1;
    QTest::newRow("two files: the first opens, the other named") << "memo"
                                                                 << "two files" << false << QString() << "dropped" << 1;
    QTest::newRow("text is inserted") << "memo"
                                      << "text" << false << QString() << "typed^br^" << 0;
    // A URL that is no local file is not opened as a page; its address lands in the memo as plain
    // text.
    QTest::newRow("a web address is inserted as text")
        << "memo"
        << "web address" << false << QString() << "typedhttp://example.test/a" << 0;
}

void TestOpenFiles::drop()
{
    QFETCH(QString, target);
    QFETCH(QString, dropped);
    QFETCH(bool, unsaved);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(int, boxes);
    const QString file = Path(QStringLiteral("dropped.lm"));
    const QString other = Path(QStringLiteral("other.lm"));
    WriteBytes(file, "dropped");
    WriteBytes(other, "other");

    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QTest::keyClicks(form->Memo1, QStringLiteral("typed"));
    // Text is typed in both cases, so a replaced page can be told from a kept one. Clearing the
    // modified flag is what makes the page count as saved and keeps the save question away.
    if (!unsaved)
        form->Document().SetModified(false);
    if (!answer.isEmpty())
        m_watcher->Answer(answer);
    // Dismisses the box that names the second file, which was not opened.
    if (dropped == QStringLiteral("two files"))
        m_watcher->Reject();

    QMimeData data;
    if (dropped == QStringLiteral("file"))
        data.setUrls({QUrl::fromLocalFile(file)});
    else if (dropped == QStringLiteral("two files"))
        data.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(other)});
    else if (dropped == QStringLiteral("web address"))
        data.setUrls({QUrl(QStringLiteral("http://example.test/a"))});
    else
        data.setText(QStringLiteral("^br^"));
    form->Memo1->moveCursor(QTextCursor::End);
    // A scroll area receives its drag and drop events on the viewport, so the memo's events are
    // sent there and not to the memo itself.
    QWidget *on = target == QStringLiteral("memo") ? form->Memo1->viewport() : static_cast<QWidget *>(form->StatusBar1);
    // Dropped below the text, so text goes at its end.
    QVERIFY(Drop(on, &data));
    QTRY_COMPARE(MemoText(form), text);
    QTRY_COMPARE(m_watcher->Pending(), 0);
    QCOMPARE(m_watcher->boxes.size(), boxes);
    // The text "dropped" comes from the file alone, so it marks the rows where the page was
    // opened; in the others the page must still have no name.
    if (text == QStringLiteral("dropped")) {
        QCOMPARE(form->Document().FileName(), file);
        QCOMPARE(form->windowTitle(), QStringLiteral("dropped.lm") + TitleSuffix);
    } else {
        QVERIFY(form->Document().IsUntitled());
    }
}

void TestOpenFiles::recentFilesMenu()
{
    TestForm form;
    // An empty list leaves just the clear item, without a separator, and disabled because there is
    // nothing to clear.
    QCOMPARE(RecentCaptions(form), QStringList{"Очистить список"});
    QVERIFY(!form->clearrecent1->isEnabled());
    QStringList paths;
    // Eleven pages, one more than the menu holds, so that the oldest has to fall out.
    for (int i = 1; i <= 11; ++i) {
        paths << Path(QStringLiteral("p%1.lm").arg(i));
        WriteBytes(paths.last(), "x");
    }
    // Opened one after the other, then the third again: newest first, ten.
    for (const QString &path : paths) {
        form.openAnswers << path;
        Run(form->open1);
    }
    form.openAnswers << paths[2];
    Run(form->open1);
    QStringList expected;
    // Indexes into paths. After eleven openings the list runs from p11 down to p2, p1 having
    // dropped out. Opening p3 again (index 2) moves it to the front instead of adding it twice, so
    // p2 (index 1) stays as the tenth.
    const QList<int> order{2, 10, 9, 8, 7, 6, 5, 4, 3, 1};
    for (int i = 0; i < order.size(); ++i) {
        // The first nine items take their own digit as the access key, "&1" to "&9". The tenth
        // underlines its zero, "1&0", since a key is a single character.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        expected << number + u' ' + QDir::toNativeSeparators(paths[order[i]]);
    }
    expected << QStringLiteral("-") << QStringLiteral("Очистить список");
    QCOMPARE(RecentCaptions(form), expected);
    QVERIFY(form->clearrecent1->isEnabled());

    // Save as puts the new name first; an item opens its page.
    const QString saved = Path(QStringLiteral("a&b.lm"));
    form.saveAnswers << saved;
    Run(form->saveas1);
    // In a menu text a single ampersand marks the access key, so one in a file name has to be
    // doubled to be shown.
    QCOMPARE(RecentItem(form, 0)->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(Path("a&&b.lm")));
    // The saved copy now stands first and p3 second, so index 2 is p11, which is paths[10].
    // Opening it moves it to the front.
    Run(RecentItem(form, 2));
    QCOMPARE(form->Document().FileName(), paths[10]);
    QCOMPARE(RecentItem(form, 0)->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(paths[10]));

    Run(form->clearrecent1);
    QCOMPARE(RecentCaptions(form), QStringList{"Очистить список"});
    QVERIFY(form->RecentFiles().Files().isEmpty());
}

void TestOpenFiles::recentFilesSurviveARestart()
{
    const QString a = Path(QStringLiteral("a.lm"));
    const QString b = Path(QStringLiteral("b.lm"));
    WriteBytes(a, "a");
    WriteBytes(b, "b");
    {
        // The inner scope ends the first form before the second is built, as quitting and starting
        // again would.
        TestForm form;
        // Each run of Open takes the next queued name: a first, then b. The newest leads the list,
        // so a is found at index 1 below.
        form.openAnswers << a << b;
        Run(form->open1);
        Run(form->open1);
    }
    TestForm again;
    QCOMPARE(again->RecentFiles().Files(), (QStringList{b, a}));
    Run(RecentItem(again, 1));
    QCOMPARE(again->Document().FileName(), a);
    QCOMPARE(MemoText(again), QStringLiteral("a"));
}

void TestOpenFiles::goneRecentFileReportedAndRemoved()
{
    const QString gone = Path(QStringLiteral("gone.lm"));
    const QString kept = Path(QStringLiteral("kept.lm"));
    WriteBytes(gone, "gone");
    WriteBytes(kept, "kept");
    TestForm form;
    form.openAnswers << gone << kept;
    Run(form->open1);
    Run(form->open1);
    QVERIFY(QFile::remove(gone));
    m_watcher->Reject();
    // gone.lm was opened first and therefore stands second, at index 1. Choosing it reports the
    // loss, removes the entry and leaves kept.lm open.
    Run(RecentItem(form, 1));
    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(m_watcher->boxes[0].text, QStringLiteral("Файл «%1» не найден: он удалён или перемещён.\n"
                                                      "Он убран из списка последних файлов.")
                                           .arg(QDir::toNativeSeparators(gone)));
    QCOMPARE(form->RecentFiles().Files(), QStringList{kept});
    QCOMPARE(form->Document().FileName(), kept);
}

// The real dialogs: they start where the last page was opened or saved,
// also in the next run; save as proposes a named page's own name. The
// dialogs are only looked at and cancelled: picking a file in Qt's own
// chooser, which lists its folder in a background thread, is unreliable
// under load.
void TestOpenFiles::dialogsStartInTheLastFolder()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("pages")));
    const QString folder = Path(QStringLiteral("pages"));
    const QString page = folder + QStringLiteral("/page.lm");
    WriteBytes(page, "page");
    QString shownFolder;
    QString proposed;
    // Runs while the dialog is up: notes the folder and the proposed file, then cancels, so the
    // blocked menu action can return.
    const auto look = [&](QFileDialog *dialog) {
        shownFolder = dialog->directory().absolutePath();
        proposed = dialog->selectedFiles().value(0);
        static_cast<QDialog *>(dialog)->reject();
    };
    {
        TestForm form;
        form.realDialogs = true;
        m_watcher->Expect<QFileDialog>(look);
        Run(form->open1);
        // With no page opened or saved yet, the dialog starts in the home folder.
        QCOMPARE(shownFolder, QDir::homePath());
        // The page is opened through a queued answer, then the real dialogs are switched back on
        // to look at what it left behind.
        form.realDialogs = false;
        form.openAnswers << page;
        Run(form->open1);
        form.realDialogs = true;
        m_watcher->Expect<QFileDialog>(look);
        Run(form->saveas1);
        QCOMPARE(proposed, page);
    }
    TestForm again;
    again.realDialogs = true;
    m_watcher->Expect<QFileDialog>(look);
    Run(again->open1);
    QCOMPARE(shownFolder, folder);
    // Looked at again after a cancelled Open and with an untitled page: Save as starts in the
    // remembered folder too.
    m_watcher->Expect<QFileDialog>(look);
    Run(again->saveas1);
    QCOMPARE(shownFolder, folder);
}

void TestOpenFiles::encodingBar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("UTF-8 Russian page") << QByteArray("Привет, ^br^ мир") << true;
    // What follows the mark is pure ASCII, so the mark alone has to be enough to show the bar.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbf^br^") << true;
    QTest::newRow("Windows-1251 Russian page") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, ^br^ \xec\xe8\xf0") << false;
    // ASCII bytes read the same in both encodings, so there is nothing to read differently.
    QTest::newRow("ASCII page") << QByteArray("^br^ hello") << false;
}

// Shown for a UTF-8 page only; gone with its own button and when another
// page comes.
void TestOpenFiles::encodingBar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    const QString path = Path(QStringLiteral("page.lm"));
    const QString plain = Path(QStringLiteral("plain.lm"));
    WriteBytes(path, bytes);
    WriteBytes(plain, "plain");
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QVERIFY(!form->EncodingBar1->isVisible());
    form.openAnswers << path;
    Run(form->open1);
    QCOMPARE(form->EncodingBar1->isVisible(), shown);
    if (!shown)
        return;
    QVERIFY(form->EncodingBar1->Label1->text().contains(QStringLiteral("«page.lm»")));
    // Above the memo (which sits in the splitter with the preview pane).
    QVERIFY(form->EncodingBar1->geometry().bottom() <= form->Memo1->mapTo(form->TabSheet2, QPoint()).y());
    // Not modal: the page takes typing while the bar is there.
    QTest::keyClicks(form->Memo1, QStringLiteral("x"));
    QVERIFY(form->Document().IsModified());

    QTest::mouseClick(form->EncodingBar1->ButtonClose, Qt::LeftButton);
    QVERIFY(!form->EncodingBar1->isVisible());
    // The "x" typed above would otherwise raise the save question when the next page is opened.
    form->Document().SetModified(false);
    // Opening the UTF-8 page again brings the closed bar back; opening the plain one after it
    // takes the bar away.
    form.openAnswers << path << plain;
    Run(form->open1);
    QVERIFY(form->EncodingBar1->isVisible());
    Run(form->open1);
    QVERIFY(!form->EncodingBar1->isVisible());
    form.openAnswers << path;
    Run(form->open1);
    Run(form->new1);
    QVERIFY(!form->EncodingBar1->isVisible());
}

// Read as UTF-8: the text is right, unsaved, the disk unchanged until a
// save writes Windows-1251 (and refuses what it cannot hold).
void TestOpenFiles::encodingBarReadsAsUtf8()
{
    const QString path = Path(QStringLiteral("page.lm"));
    const QByteArray utf8("Привет\r\n^br^ мир ✓");
    WriteBytes(path, utf8);
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    form.openAnswers << path;
    Run(form->open1);
    QTest::mouseClick(form->EncodingBar1->ButtonUtf8, Qt::LeftButton);
    QVERIFY(!form->EncodingBar1->isVisible());
    QCOMPARE(MemoText(form), QStringLiteral("Привет\n^br^ мир ✓"));
    QVERIFY(form->Document().IsModified());
    QCOMPARE(ReadBytes(path), utf8);

    m_watcher->Reject();
    Run(form->save1);
    QCOMPARE(m_watcher->boxes.size(), 1);
    // Column 10 counts from one in the second line: four characters of ^br^, a space, three
    // letters, a space, then the sign.
    QVERIFY(m_watcher->boxes[0].text.startsWith(QStringLiteral("Символ «✓» (U+2713) в строке 2, столбце 10")));
    QCOMPARE(ReadBytes(path), utf8);
    // The refused save leaves the offending character selected, so this removes the ✓ and nothing
    // else. textCursor() returns a copy, but its edits act on the memo's document. The space
    // before the sign remains, which is why the saved bytes end in one.
    form->Memo1->textCursor().removeSelectedText();
    Run(form->save1);
    QCOMPARE(ReadBytes(path), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n^br^ \xec\xe8\xf0 "));
    QVERIFY(!form->Document().IsModified());
}

void TestOpenFiles::encodingBarAsksBeforeDroppingEdits_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("Прочитать заново drops the edit") << "Прочитать заново"
                                                     << "мир";
    // An empty text means that the edited text is expected to remain.
    QTest::newRow("Отмена keeps the edit and the bar") << "Отмена" << QString();
}

void TestOpenFiles::encodingBarAsksBeforeDroppingEdits()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    const QString path = Path(QStringLiteral("page.lm"));
    WriteBytes(path, "мир");
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    form.openAnswers << path;
    Run(form->open1);
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, QStringLiteral("!"));
    // Kept for the comparison below, because the text is still the UTF-8 file read as Windows-1251
    // and would be awkward to spell out.
    const QString edited = MemoText(form);
    m_watcher->Answer(answer);
    QTest::mouseClick(form->EncodingBar1->ButtonUtf8, Qt::LeftButton);
    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(MemoText(form), text.isEmpty() ? edited : text);
    QCOMPARE(form->EncodingBar1->isVisible(), text.isEmpty());
    // Modified either way: after the answer to read again because the new text is unsaved, after
    // the cancel because the "!" is still there.
    QVERIFY(form->Document().IsModified());
}

// Written out instead of using QTEST_MAIN, because the form needs a TApplication and the web
// engine has to be prepared before the application object exists.
int main(int argc, char *argv[])
{
    PrepareWebEngine();
    TApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumeridge Page Editor"));
    TestOpenFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openfiles.moc"
