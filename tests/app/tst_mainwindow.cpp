// The main window: command map, display toggles, settings at creation and
// destruction, and the start-up sequence.
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "app/SettingsFile.h"
#include "app/SplashForm.h"
#include "editor/Memo.h"
#include "platform/ProductFolders.h"
#include "tests/common/ModalWatcher.h"
#include "preview/WebEngineStart.h"

#include <QAction>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// One row per menu entry: caption and shortcut, "-" for a separator.
QStringList Describe(const QMenu *menu)
{
    // An entry without a shortcut still gets its bar, as in "Выход|Alt+F4" against "Последние
    // файлы|", because an empty key sequence prints as an empty string. Only this menu's own
    // entries are listed, so a submenu appears as its caption alone.
    QStringList rows;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            rows << QStringLiteral("-");
        else
            rows << action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText);
    }
    return rows;
}

void WriteSettings(const QByteArray &content)
{
    // Prepare comes before the open, because opening for writing creates a missing file but not a
    // missing folder.
    ProductFolders::Prepare();
    QFile file(ProductFolders::SettingsFile());
    // QVERIFY returns from the function it stands in, so a failure here marks the running test as
    // failed and leaves this helper, not its caller.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write or an error (-1) differs from the size. The file is flushed and closed when it
    // goes out of scope, before a caller builds its form.
    QVERIFY(file.write(content) == content.size());
}

void RemoveSettings()
{
    // The result is ignored, since a file that was never written is as good as one removed.
    QFile::remove(ProductFolders::SettingsFile());
}

} // namespace

// Qt Test runs the private slots in the order declared here and pairs a slot with its "_data" slot
// by name. The tests build their own window and reach into its public members, so what passes from
// one to the next is the settings file on disk, which init clears.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row. A form writes its settings
    // when destroyed, so without this a toggle made in one test would be the starting state of the
    // next. A test that wants a file writes it in its own body, after this.
    void init() { RemoveSettings(); }

    void mainMenu_data();
    void mainMenu();
    void popupMenu();
    void altFBelongsToFindAlone();
    void creationStep();
    void wordWrapToggle();
    void browserToggle();
    void statusBarAndReadOnlyToggles();
    void caretPanelsKeepTheStatusBarsLayout();
    void caretPanelsWidenForLongNumbers();
    void readOnlyDisablesTextCommands();
    void fontDialogStartsOnTheShownFont();
    void settingsAppliedAtCreation();
    void positionOutsideEveryScreenIsMoved_data();
    void positionOutsideEveryScreenIsMoved();
    void settingsWrittenAtDestruction();
    void settingsWrittenSoonAfterAChange();
    void startupSequence();
};

void TestMainWindow::mainMenu_data()
{
    // The index is the menu's place on the menu bar, counted from 0.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("rows");
    // The rows use the format Describe builds, so a changed caption, shortcut, order or separator
    // shows up as a difference.
    QTest::newRow("Файл") << 0 << "Файл"
                          << QStringList{"Создать страницу|Ctrl+N", "Создать ник...|", "Открыть|Ctrl+O",
                                         "Сохранить|Ctrl+S", "Сохранить как...|", "Последние файлы|", "-",
                                         "Преобразовать...|F2", "-",
                                         "Выход|Alt+F4"};
    QTest::newRow("Правка") << 1 << "Правка"
                            << QStringList{"Отменить|Ctrl+Z",
                                           "-",
                                           "Вырезать|Ctrl+X",
                                           "Копировать|Ctrl+C",
                                           "Вставить|Ctrl+V",
                                           "Удалить|Ctrl+D",
                                           "-",
                                           "Найти...|Alt+F",
                                           "Найти далее|F3",
                                           "Заменить...|Alt+R",
                                           "-",
                                           "Копировать весь текст в буфер|",
                                           "Очистить|",
                                           "Выделить все|Ctrl+A",
                                           "-",
                                           "Обновить|F4",
                                           "-",
                                           "Следующая ошибка разметки|F8"};
    // Ctrl+F belongs to the file link in this menu, which is why the search command of the edit
    // menu is expected on Alt+F.
    QTest::newRow("Вставка") << 2 << "Вставка"
                             << QStringList{"Ссылка...|Ctrl+L",
                                            "Ссылка на пользователя...|Ctrl+U",
                                            "Ссылка на рубрику...|Ctrl+R",
                                            "Ссылка на файл...|Ctrl+F",
                                            "-",
                                            "Рисунок...|Ctrl+I",
                                            "Рисунок с размерами...|Ctrl+Alt+I",
                                            "Рисунок-ссылка...|Ctrl+Alt+L",
                                            "-",
                                            "Бегущая строка...|",
                                            "Обрыв строки|Ctrl+Return",
                                            "Горизонтальный разделитель|",
                                            "Цвет...|"};
    // Several of these entries are check items, but Describe reads neither the check mark nor the
    // enabled state. The toggle tests cover those.
    QTest::newRow("Установки") << 3 << "Установки"
                               << QStringList{"Шрифт...|",         "Перенос по словам|",  "Только чтение|",
                                              "-",                 "Браузер|",            "Строка состояния|",
                                              "Проверять разметку|", "Предпросмотр страницы|F5", "-",
                                              "Настройки...|",     "-",                   "Проверка орфографии|F7"};
    QTest::newRow("Помощь") << 4 << "Помощь"
                            << QStringList{"Kestrin SoftWare|", "Lumeridge|", "Домашняя страница|", "-",
                                           "О программе|F1"};
}

void TestMainWindow::mainMenu()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QStringList, rows);
    TForm1 form(SiteAddresses{});
    const QList<QAction *> menus = form.menuBar()->actions();
    // Checked before indexing: a failed QCOMPARE leaves the test, so the indices 0 to 4 of the
    // data rows stay in range below.
    QCOMPARE(menus.size(), 5);
    QCOMPARE(menus[index]->text(), title);
    QCOMPARE(Describe(menus[index]->menu()), rows);
}

void TestMainWindow::popupMenu()
{
    TForm1 form(SiteAddresses{});
    // The entries carry no shortcuts, although the main menu has some of the same captions with
    // them. The parentheses around the list keep the macro from splitting it at its commas.
    QCOMPARE(Describe(form.PopupMenu1), (QStringList{"Вырезать|", "Копировать|", "Вставить|", "-", "Найти...|", "-",
                                                     "Обновить|", "Использовать|", "-", "Отменить|"}));
    QCOMPARE(Describe(form.N31), (QStringList{"Как ссылку|", "Как текст бегущей строки|"}));
}

void TestMainWindow::altFBelongsToFindAlone()
{
    TForm1 form(SiteAddresses{});
    // Qt treats a shortcut shared by two enabled actions in one window as ambiguous and triggers
    // neither, so exactly one owner is required. The search covers all descendants of the form,
    // not just the menu bar.
    int owners = 0;
    for (const QAction *action : form.findChildren<QAction *>()) {
        if (action->shortcut() == QKeySequence(Qt::ALT | Qt::Key_F))
            ++owners;
    }
    QCOMPARE(owners, 1);
    QCOMPARE(form.find1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
    // The font command must stay without a shortcut of its own.
    QVERIFY(form.N3->shortcut().isEmpty());
}

void TestMainWindow::creationStep()
{
    // init has removed the settings file, so the values checked here are the defaults.
    TForm1 form(SiteAddresses{});
    QCOMPARE(form.windowTitle(), QStringLiteral("Без имени.lm - Lumeridge Page Editor"));
    QCOMPARE(form.StatusPanels[0]->text(), QStringLiteral("Без имени.lm"));
    // The caret's panels: the line counts from 1 and the column from 0, so an empty page shows 1
    // and 0.
    QCOMPARE(form.StatusPanels[1]->text(), QStringLiteral("1"));
    QCOMPARE(form.StatusPanels[2]->text(), QStringLiteral("0"));
    QCOMPARE(form.StatusPanels[3]->text(), QString());
    // The window is not shown and so not laid out yet; the size hint is asked, as the actual width
    // would mean nothing here.
    QCOMPARE(form.StatusPanels[0]->sizeHint().width(), 450);
    QCOMPARE(form.StatusPanels[1]->sizeHint().width(), 30);
    QVERIFY(form.minimumSizeHint().width() <= 535); // the default width fits
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet2);
    QCOMPARE(form.PageControl1->tabText(form.PageControl1->indexOf(form.TabSheet2)), QStringLiteral(" Редактор "));
    QCOMPARE(form.PageControl1->tabText(form.PageControl1->indexOf(form.TabSheet3)), QStringLiteral(" Браузер "));
    // This page belongs to the tab widget like the others, but its tab is not offered to the user.
    QVERIFY(!form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.TabSheet1)));
    QCOMPARE(form.KeywordList->count(), 19);
    QVERIFY(QFileInfo(ProductFolders::TempFolder()).isDir());
    // Qt tries the families in order. The wanted one comes first and the installed monospace one
    // follows as a fallback.
    QVERIFY(form.Memo1->font().families().contains(QStringLiteral("DejaVu Sans Mono")));
    QCOMPARE(form.Memo1->font().families().first(), QStringLiteral("Lucida Console"));
}

void TestMainWindow::wordWrapToggle()
{
    TForm1 form(SiteAddresses{});
    QVERIFY(form.WordWrap1->isChecked());
    // Wrapped lines never run past the right edge, so the horizontal bar is off while wrapping is
    // on; with wrapping off both bars are shown permanently.
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    form.WordWrap1->trigger();
    QVERIFY(!form.WordWrap1->isChecked());
    QVERIFY(!form.Memo1->WordWrap());
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The second trigger must restore the first state, in the check mark, the memo and the scroll
    // bar together.
    form.WordWrap1->trigger();
    QVERIFY(form.WordWrap1->isChecked());
    QVERIFY(form.Memo1->WordWrap());
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestMainWindow::browserToggle()
{
    TForm1 form(SiteAddresses{});
    // isVisible is true for a child only while its window is shown, so the tab strip can't be
    // tested on a form that was merely created.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int browserTab = form.PageControl1->indexOf(form.TabSheet3);
    QVERIFY(form.PageControl1->tabBar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    // The browser page is brought to the front first. Otherwise the editor would be current
    // anyway, and the check after the toggle would prove nothing.
    form.PageControl1->setCurrentIndex(browserTab);

    form.browser1->trigger();
    QVERIFY(!form.PageControl1->tabBar()->isVisible());
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet2);
    // Without the strip the browser page is out of reach, also by Ctrl+Tab.
    QTest::keyClick(form.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet2);

    form.browser1->trigger();
    QVERIFY(form.PageControl1->tabBar()->isVisible());
    QVERIFY(form.PageControl1->isTabVisible(browserTab));
    // The strip comes back with both tabs, but the page shown does not jump back to the browser.
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet2);
}

void TestMainWindow::statusBarAndReadOnlyToggles()
{
    TForm1 form(SiteAddresses{});
    // Needed for the isVisible checks, which would fail for any child of a hidden window.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.visstbar1->trigger();
    QVERIFY(!form.StatusBar1->isVisible());
    form.visstbar1->trigger();
    QVERIFY(form.StatusBar1->isVisible());

    form.readonly1->trigger();
    QVERIFY(form.Memo1->isReadOnly());
    // The same keys are typed in both states: dropped while read-only, inserted once the switch is
    // off again.
    QTest::keyClicks(form.Memo1, QStringLiteral("abc"));
    QCOMPARE(form.Memo1->toPlainText(), QString());
    form.readonly1->trigger();
    QTest::keyClicks(form.Memo1, QStringLiteral("abc"));
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("abc"));
}

// The caret's panels get new text on every key; the status bar must not be
// laid out (and painted whole) again for it, and the panels still sit as
// the others do.
void TestMainWindow::caretPanelsKeepTheStatusBarsLayout()
{
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Memo1->setFocus();
    // A first key and a round of events let the layout settle, so that requests left over from
    // showing the window are not counted.
    QTest::keyClicks(form.Memo1, QStringLiteral("a"));
    QCoreApplication::processEvents();

    // Counts the layout requests reaching the status bar. Returning false passes every event on,
    // so the bar behaves as usual. Declared after the form, the filter is destroyed before it, and
    // Qt drops a destroyed filter by itself.
    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    form.StatusBar1->installEventFilter(&requests);
    QTest::keyClicks(form.Memo1, QStringLiteral("bcdefghijklmnop"));
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(form.Memo1, Qt::Key_Return);
    // Layout requests are posted, not sent, so they must be delivered before the count is read;
    // without this a zero would mean little.
    QCoreApplication::processEvents();
    QCOMPARE(form.StatusPanels[1]->text(), QStringLiteral("14"));
    QCOMPARE(form.StatusPanels[2]->text(), QStringLiteral("0"));
    QCOMPARE(requests.count, 0);

    // The panels must still have their width of 30 and share the first panel's top and height,
    // even though no layout ran for the new texts.
    for (int i : {1, 2}) {
        QCOMPARE(form.StatusPanels[i]->width(), 30);
        QCOMPARE(form.StatusPanels[i]->geometry().top(), form.StatusPanels[0]->geometry().top());
        QCOMPARE(form.StatusPanels[i]->height(), form.StatusPanels[0]->height());
    }
}

// A six-digit line number was cut to its last four digits.
void TestMainWindow::caretPanelsWidenForLongNumbers()
{
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 123455 line breaks make 123456 lines, so the caret at the end stands on a line with a
    // six-digit number.
    form.Memo1->setPlainText(QString(123455, u'\n'));
    form.Memo1->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    QLabel *panel = form.StatusPanels[1];
    QCOMPARE(panel->text(), QStringLiteral("123456"));
    // The contents rectangle leaves out the frame, so this compares the room the digits really
    // have with the width they need.
    QVERIFY(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()));
    QCOMPARE(panel->geometry().top(), form.StatusPanels[0]->geometry().top());
    // A wider panel must push its neighbour along, not cover it.
    QVERIFY(panel->geometry().right() < form.StatusPanels[2]->geometry().left());
}

// An insertion command in read-only mode opened its dialog, and OK then
// did nothing: it is disabled instead, in the menus and for its shortcut.
void TestMainWindow::readOnlyDisablesTextCommands()
{
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Shortcuts with window context are matched only in the active window. Without this the keys
    // pressed below might do nothing for the wrong reason.
    QApplication::setActiveWindow(&form);
    form.Memo1->setFocus();
    const QList<QAction *> insertion = {form.N1, form.N11, form.N13, form.N14, form.N4, form.N6,
                                        form.N7, form.N16, form.N2, form.N40, form.N32, form.N28, form.N30};
    form.readonly1->trigger();
    for (QAction *action : insertion)
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    for (QAction *action : {form.cut1, form.paste1, form.delete1, form.clear1, form.undo1, form.N17, form.N20})
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    // Copying, finding and selecting leave the text as it is, so they stay available.
    QVERIFY(form.copy1->isEnabled() && form.find1->isEnabled() && form.selectall1->isEnabled());
    // Set up before the keys are pressed, so that a dialog they open is recorded as unexpected.
    ModalWatcher watcher;
    // These are the shortcuts of the link, the picture and the line break in the insertion menu:
    // two that ask through a dialog and one that writes at once.
    QTest::keyClick(form.Memo1, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ControlModifier);
    // Gives a dialog opened through the event loop time to appear before the watcher is asked.
    QTest::qWait(50);
    QCOMPARE(watcher.Unexpected(), QStringList());
    QCOMPARE(form.Memo1->toPlainText(), QString());

    form.readonly1->trigger();
    for (QAction *action : insertion)
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    // The line break needs no dialog, so one key press shows that the shortcut works again.
    QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!form.Memo1->toPlainText().isEmpty());
}

// "Lucida Console" is not installed here: the memo shows its monospace
// fallback, and the dialog must offer that, not its own default; OK without
// a change leaves the memo's font alone.
void TestMainWindow::fontDialogStartsOnTheShownFont()
{
    TForm1 form(SiteAddresses{});
    const QFont before = form.Memo1->font();
    // QFont holds what was asked for, QFontInfo what is really drawn. The two differ when the
    // first family is not installed.
    const QFontInfo shown(before);
    QVERIFY(shown.fixedPitch());
    ModalWatcher watcher;
    QString offered;
    // Registered before the command is triggered, since the dialog is modal and must be answered
    // while it runs. It notes the font offered on opening, then accepts without a change.
    watcher.Expect<QFontDialog>([&offered](QFontDialog *dialog) {
        offered = QFontInfo(dialog->currentFont()).family();
        dialog->accept();
    });
    form.N3->trigger();
    QCOMPARE(watcher.Unexpected(), QStringList());
    QCOMPARE(offered, shown.family());
    // The whole list of families is compared: the memo must keep asking for its original first
    // choice, not have it replaced by the fallback the dialog showed.
    QCOMPARE(form.Memo1->font().families(), before.families());
    QCOMPARE(form.Memo1->font().pointSize(), before.pointSize());
    QVERIFY(QFontInfo(form.Memo1->font()).fixedPitch());
}

void TestMainWindow::settingsAppliedAtCreation()
{
    // Every value differs from its default, so a key that was ignored would be noticed. Left is
    // hexadecimal on purpose: 0x20 is 32, the x expected below.
    WriteSettings("[Position]\nLeft=0x20\nTop=40\nWidth=600\nHeight=400\n"
                  "[Settings]\nRead_Only=1\nStatusBar=0\nWordWrap=0\nBrowser=0\nFont=DejaVu Sans Mono\nSize=14\n");
    TForm1 form(SiteAddresses{});
    QCOMPARE(form.pos(), QPoint(32, 40));
    QCOMPARE(form.size(), QSize(600, 400));
    QVERIFY(form.readonly1->isChecked() && form.Memo1->isReadOnly());
    // The form is never shown, so isVisible would be false in any case; isHidden tells whether the
    // bar itself was hidden.
    QVERIFY(!form.visstbar1->isChecked() && form.StatusBar1->isHidden());
    QVERIFY(!form.WordWrap1->isChecked() && !form.Memo1->WordWrap());
    QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form.browser1->isChecked() && form.PageControl1->tabBar()->isHidden());
    QCOMPARE(form.Memo1->font().families().first(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(form.Memo1->font().pointSize(), 14);
}

void TestMainWindow::positionOutsideEveryScreenIsMoved_data()
{
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<QSize>("size");
    QTest::newRow("a monitor since removed") << QByteArray("Left=50000\nTop=-40000\nWidth=500\nHeight=300\n")
                                             << QSize(500, 300);
    // Left plus width, 2147483647 + 500, does not fit an int, so a right edge computed directly
    // from these values would overflow.
    QTest::newRow("largest int")
        << QByteArray("Left=2147483647\nTop=2147483647\nWidth=500\nHeight=300\n") << QSize(500, 300);
    QTest::newRow("smallest int")
        << QByteArray("Left=-2147483647\nTop=-2147483648\nWidth=500\nHeight=300\n") << QSize(500, 300);
    // The virtual geometry spans all the screens of the desktop. It can be asked here because data
    // functions run after main has created the application.
    const QSize screen = QGuiApplication::primaryScreen()->virtualGeometry().size();
    // Both position and size are extreme; the size is expected to be cut to the desktop's.
    QTest::newRow("huge size at the largest int")
        << QByteArray("Left=2147483647\nTop=-2147483647\nWidth=2147483647\nHeight=2147483647\n") << screen;
}

// Built from the file's values, the window's rectangle must not overflow
// (at start, and again when the geometry is written at exit), and the
// window must open where the user can reach it.
void TestMainWindow::positionOutsideEveryScreenIsMoved()
{
    QFETCH(QByteArray, position);
    QFETCH(QSize, size);
    WriteSettings("[Position]\n" + position);
    TForm1 form(SiteAddresses{});
    // A size that fits is kept, 500 by 300 in the first three rows; moving the window must not
    // resize it.
    QCOMPARE(form.size(), size);
    // The top left corner has to land on the primary screen.
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(form.pos()));
}

void TestMainWindow::settingsWrittenAtDestruction()
{
    {
        // The inner block destroys the form before the file is read.
        TForm1 form(SiteAddresses{});
        form.move(120, 90);
        form.resize(640, 480);
        form.WordWrap1->trigger();
        form.visstbar1->trigger();
    }
    const EditorSettings s = SettingsFile::Read(ProductFolders::SettingsFile());
    QCOMPARE(QPoint(s.left, s.top), QPoint(120, 90));
    QCOMPARE(QSize(s.width, s.height), QSize(640, 480));
    // The two switches that were triggered are off, and the two left alone keep their defaults:
    // browser on, read-only off.
    QVERIFY(!s.wordWrap);
    QVERIFY(!s.statusBar);
    QVERIFY(s.browser);
    QVERIFY(!s.readOnly);
    // The family asked for is saved, not the fallback drawn in its place, so the choice survives a
    // machine without that font.
    QCOMPARE(s.fontName, QStringLiteral("Lucida Console"));
    QCOMPARE(s.fontSize, 10);

    // A second window closes the circle: what the first wrote is what this one starts with.
    TForm1 again(SiteAddresses{});
    QCOMPARE(again.pos(), QPoint(120, 90));
    QVERIFY(!again.WordWrap1->isChecked());
}

// A crash after a change loses none of it: the file follows a moment later.
void TestMainWindow::settingsWrittenSoonAfterAChange()
{
    // This form stays alive to the end of the test, so the writes seen below can't come from its
    // destructor.
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.WordWrap1->trigger();
    form.move(140, 110);
    // Polls while running the event loop, which a delayed write needs in order to happen. Three
    // times the delay leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!SettingsFile::Read(ProductFolders::SettingsFile()).wordWrap,
                             3 * TForm1::SettingsDelayMs);
    const EditorSettings s = SettingsFile::Read(ProductFolders::SettingsFile());
    // Compared with where the window really is, since a window manager may place it elsewhere than
    // asked. The move came after the toggle, yet must be in the file with it.
    QCOMPARE(QPoint(s.left, s.top), form.pos());
    // A later change must be written too, not just the first after the start.
    form.visstbar1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!SettingsFile::Read(ProductFolders::SettingsFile()).statusBar,
                             3 * TForm1::SettingsDelayMs);
}

void TestMainWindow::startupSequence()
{
    QList<int> gauge;
    bool splashSeenDuringStart = false;
    {
        TProgram program;
        program.Start([&](int percent) {
            gauge << percent;
            // Once true it stays true: a single step at which the splash is visible and its gauge
            // already shows the reported percentage is enough. The pointer is tested first, as
            // there may be no splash at some steps.
            splashSeenDuringStart =
                splashSeenDuringStart || (SplashF && SplashF->isVisible() && SplashF->Gauge1->value() == percent);
        });
        // The exact steps in order; the last report is 99, not 100.
        QCOMPARE(gauge, (QList<int>{1, 5, 35, 40, 45, 50, 55, 60, 70, 80, 90, 99}));
        QVERIFY(splashSeenDuringStart);
        QVERIFY(SplashF == nullptr);
        QVERIFY(Form1 != nullptr);
        // A null pointer alone would not show that the window is gone, so the application's
        // top-level widgets are searched for a visible splash as well.
        const auto splashes = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(splashes.begin(), splashes.end(),
                             [](QWidget *w) { return qobject_cast<TSplashF *>(w) && w->isVisible(); }));
    }
    // Destroying the program also takes the main window with it and clears its global pointer.
    // init had removed the settings file, so the one found next was written during this run.
    QVERIFY(Form1 == nullptr);
    QVERIFY(QFileInfo::exists(ProductFolders::SettingsFile()));
}

int main(int argc, char *argv[])
{
    // Must come before the application object, because Qt WebEngine needs some of its set-up done
    // before that is constructed.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestMainWindow test;
    // The exit code is the number of failed tests, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
