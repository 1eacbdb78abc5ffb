// Spelling in the main window: which words the memo underlines, the popup
// menu's suggestions and word-list items, the toggle and its settings key,
// the item without dictionaries, and when the dictionaries load. The
// system's ru_RU and en_US dictionaries are used (hunspell-ru,
// hunspell-en-us).
#include "app/LMEditor.h"
#include "app/SettingsFile.h"
#include "editor/Memo.h"
#include "markup/Cp1251.h"
#include "editor/SpellMarker.h"
#include "platform/ProductFolders.h"
#include "spell/SpellChecker.h"
#include "preview/WebEngineStart.h"
#include "tests/common/MainWindowForm.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

namespace {

// The words added to the user's word list are kept here, one per line. init() removes the file
// before each test, and the two word-list tests read it back, so all of them must agree on this
// one path.
QString PersonalFile()
{
    return ProductFolders::SettingsFolder() + QStringLiteral("/Dictionary.txt");
}

// A shown window.
std::unique_ptr<TForm1> SpellingForm()
{
    auto form = std::make_unique<TForm1>(SiteAddresses{});
    // The markup check's marks are wavy underlines too ("scrol" in a running
    // line is a problem of its own): only the spelling's are looked for here.
    if (form->checkmarkup1->isChecked())
        form->checkmarkup1->trigger();
    // The menu action above runs before the window is shown, so no markup mark is on screen when a
    // test starts looking for wavy underlines.
    form->show();
    // A failure ends the whole run: QVERIFY leaves with a bare return, which a function that
    // returns the form cannot use.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the window was not shown");
    return form;
}

// Waits until the dictionaries have loaded and the words on screen are
// checked.
void WaitForCheck(TForm1 &form)
{
    // The text needs at least one word that gets checked. With markup, numbers or an address alone
    // no load starts, and this wait runs its full 20 seconds and fails. A failed QVERIFY leaves
    // only this helper; the calling test is marked as failed but carries on.
    QVERIFY(QTest::qWaitFor([&] { return form.SpellMarker()->Checker() != nullptr; }, 20000));
    // The repaint comes before IsChecking() is asked, so that the wait below does not end at once
    // merely because nothing was painted since the checker arrived.
    form.Memo1->viewport()->repaint();
    QVERIFY(QTest::qWaitFor([&] { return !form.SpellMarker()->IsChecking(); }, 10000));
    QCoreApplication::processEvents();
}

// Puts text in the memo and waits until its words are checked (the first
// text with a word loads the dictionaries).
void SetText(TForm1 &form, const QString &text)
{
    form.Memo1->setPlainText(text);
    form.Memo1->viewport()->repaint();
    WaitForCheck(form);
}

// What the keyboard sends for text (QTest's key clicks know ASCII only).
void Type(QWidget *widget, const QString &text)
{
    for (QChar letter : text) {
        // The key code is 0 and the letter travels in the event's text, so Cyrillic works.
        // sendEvent delivers at once: when the loop ends, the memo has handled every letter.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(widget, &press);
    }
}

// True when the word at start (of length characters) in the memo's block
// carries the wavy underline, the block coloured as for the screen.
bool Underlined(TMemo *memo, int start, int length)
{
    // start is a position in the whole document. It equals the index in the string given to the
    // memo, as a line feed and a block boundary both take one position.
    const QTextBlock block = memo->document()->findBlock(start);
    // Colouring is brought up to date first, or the marks read below could be those of an earlier
    // state of the block.
    memo->HighlightLayout()->EnsureColoured(block);
    // Marks are counted from the block's start. In "Строка\nОн сказал превет всем" the misspelt
    // word is at 17 and its block at 7, so from is 10.
    const int from = start - block.position();
    for (const QTextLayout::FormatRange &range : memo->HighlightLayout()->Colours(block)->marks) {
        // One range has to cover the whole word. A wider range counts too, but a mark under part
        // of the word does not.
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline && range.start <= from &&
            range.start + range.length >= from + length)
            return true;
    }
    return false;
}

QStringList Texts(const QList<QAction *> &actions)
{
    QStringList texts;
    // Separators carry no text of use, so each becomes "-", which lets a test compare their place
    // in the menu as well.
    for (const QAction *action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class TestSpelling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadsWithFirstWordToCheck_data();
    void loadsWithFirstWordToCheck();
    void underline_data();
    void underline();
    void wordBeingTypedMarkedOnceLeft();
    void suggestionReplacesWordAsOneUndoStep();
    void suggestionsRefusedInReadOnlyMode();
    void skippedWordNotMarked();
    void personalDictionarySurvivesRestart();
    void toggleKeptInSettingsFile();
    void disabledWithHintWithoutDictionaries();
};

// QTest calls this before each test function and each data row. underline() ends with the check
// switched off, and that choice is kept in the settings file: without the removal the next row
// would start with spelling off.
void TestSpelling::init()
{
    QFile::remove(ProductFolders::SettingsFile());
    QFile::remove(PersonalFile());
}

// How a row's text gets into the memo. loadsWithFirstWordToCheck() has a case for each value, and
// the metatype declaration lets the value travel in a test data column.
enum class TextArrives { Never, Set, Typed, Pasted, Opened, CheckTurnedOn };
Q_DECLARE_METATYPE(TextArrives)

// The dictionaries take tens of megabytes: an empty window does not load
// them. The first word to check does, however it comes, and its marks
// follow once they are read.
void TestSpelling::loadsWithFirstWordToCheck_data()
{
    QTest::addColumn<TextArrives>("arrives");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loads");

    QTest::newRow("empty window") << TextArrives::Never << QString() << false;
    QTest::newRow("markup, numbers and an address only")
        << TextArrives::Set << u"^br^ 2024 ^u:vasya^\n^hr^ www.lumeridge.ru"_qs << false;
    // The space takes the caret past the letter, so it is the word's length, not the typing in
    // progress, that keeps the dictionaries out.
    QTest::newRow("one-letter word typed") << TextArrives::Typed << u"я "_qs << false;
    QTest::newRow("text set") << TextArrives::Set << u"Он сказал превет всем"_qs << true;
    // The closing space matters: a word still under the caret is not judged, and the test later
    // expects the mark under the second word.
    QTest::newRow("words typed") << TextArrives::Typed << u"Он превет "_qs << true;
    QTest::newRow("text pasted") << TextArrives::Pasted << u"Он сказал превет всем"_qs << true;
    QTest::newRow("page opened") << TextArrives::Opened << u"Строка\nОн сказал превет всем"_qs << true;
    QTest::newRow("check turned on by hand in an empty window") << TextArrives::CheckTurnedOn << QString() << true;
}

void TestSpelling::loadsWithFirstWordToCheck()
{
    QFETCH(TextArrives, arrives);
    QFETCH(QString, text);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    TestForm form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    TSpellMarker *marker = form->SpellMarker();
    // That nothing happens can only be seen by waiting: a load wrongly started by showing the
    // window gets 100 ms to appear.
    QTest::qWait(100);
    // Checked before any text arrives, so that a load seen later can be put down to the row's text
    // or action.
    QVERIFY2(!marker->IsLoading() && !marker->Checker(), "nothing loads in an empty window");

    switch (arrives) {
    case TextArrives::Never:
        break;
    case TextArrives::Set:
        form->Memo1->setPlainText(text);
        break;
    case TextArrives::Typed:
        Type(form->Memo1, text);
        break;
    case TextArrives::Pasted:
        QApplication::clipboard()->setText(text);
        form->paste1->trigger();
        break;
    case TextArrives::Opened: {
        const QString path = dir.filePath(QStringLiteral("page.lm"));
        WriteBytes(path, EncodeCp1251(text));
        // The path is put in place before open1 runs, since the action takes its answer while
        // running.
        form.openAnswers << path;
        Run(form->open1);
        break;
    }
    case TextArrives::CheckTurnedOn:
        // The check is on by default, so the first trigger turns it off and the second turns it on
        // again by hand.
        form->spelling1->trigger();
        form->spelling1->trigger();
        QVERIFY(form->spelling1->isChecked());
        break;
    }
    // Proves that the text did arrive; otherwise a row that expects no load could pass because the
    // memo stayed empty.
    QCOMPARE(MemoText(form), text);
    // What the memo itself shows starts the load, off the window's thread.
    form->Memo1->viewport()->repaint();
    QTest::qWait(100);
    // Either state counts as loading: the work is off this thread and may be finished or still
    // under way after 100 ms.
    QCOMPARE(marker->IsLoading() || marker->Checker(), loads);
    if (!loads || text.isEmpty())
        return;
    const int at = int(text.indexOf(u"превет"));
    // The three conditions are polled together because the marks come some time after the checker
    // does. 6 is the length of the misspelt word; in "Он сказал превет всем" it starts at 10.
    QTRY_VERIFY_WITH_TIMEOUT(marker->Checker() && !marker->IsChecking() && Underlined(form->Memo1, at, 6), 20000);
}

// Each text holds at least one word that is checked, even where the word looked up is not, because
// SetText() waits for the dictionaries to load. The looked-up word should occur once, as the test
// takes its first occurrence.
void TestSpelling::underline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("underlined");

    QTest::newRow("misspelt word in text") << u"Он сказал превет всем"_qs << u"превет"_qs << true;
    QTest::newRow("right word in text") << u"Он сказал привет всем"_qs << u"привет"_qs << false;
    QTest::newRow("English typo in text") << u"We recieve mail"_qs << u"recieve"_qs << true;
    QTest::newRow("misspelt link text") << u"^url^http://a.example^Главная превет^"_qs << u"превет"_qs << true;
    // The same misspelling is marked in the first row, so its missing underline here is due to its
    // place in the link, not to a dictionary that accepts it.
    QTest::newRow("link address not checked") << u"^url^превет^Главная^"_qs << u"превет"_qs << false;
    QTest::newRow("picture name checked") << u"^jpg5:64^Рыжий катёнок^"_qs << u"катёнок"_qs << true;
    QTest::newRow("picture format not checked") << u"^jpgo5^Кот^"_qs << u"jpgo5"_qs << false;
    QTest::newRow("user login not checked") << u"Пишите ^u:превет^ сюда"_qs << u"превет"_qs << false;
    QTest::newRow("keyword not checked") << u"Привет^br^мир"_qs << u"br"_qs << false;
    QTest::newRow("running-line parameter not checked")
        << u"^run:scrol:FFFFFF:left:10:000000^Бегущий текст^"_qs << u"scrol"_qs << false;
    QTest::newRow("running-line text checked")
        << u"^run:scroll:FFFFFF:left:10:000000^Бегущий тэкст^"_qs << u"тэкст"_qs << true;
    QTest::newRow("web address in text not checked") << u"Сайт www.превет.ру тут"_qs << u"превет"_qs << false;
}

void TestSpelling::underline()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, underlined);
    const auto form = SpellingForm();
    SetText(*form, text);
    QCOMPARE(Underlined(form->Memo1, int(text.indexOf(word)), int(word.size())), underlined);
    // Off: nothing is marked.
    form->spelling1->trigger();
    // No wait here: turning the check off has to clear the marks at once.
    QVERIFY(!Underlined(form->Memo1, int(text.indexOf(word)), int(word.size())));
}

// A word is not judged while it is typed (every prefix of it would be
// marked), only once the caret leaves it.
void TestSpelling::wordBeingTypedMarkedOnceLeft()
{
    const auto form = SpellingForm();
    SetText(*form, u"Он "_qs);
    // Setting the text leaves the caret at the start; the new word has to follow the space, at
    // positions 3 to 8.
    form->Memo1->moveCursor(QTextCursor::End);
    Type(form->Memo1, u"превет"_qs);
    // Without this wait the missing mark could just mean that a check was still running.
    QVERIFY(QTest::qWaitFor([&] { return !form->SpellMarker()->IsChecking(); }, 10000));
    QVERIFY(!Underlined(form->Memo1, 3, 6));
    // The space moves the caret out of the word, which is what allows it to be judged.
    QTest::keyClick(form->Memo1, Qt::Key_Space);
    QTRY_VERIFY(Underlined(form->Memo1, 3, 6));
}

void TestSpelling::suggestionReplacesWordAsOneUndoStep()
{
    const auto form = SpellingForm();
    const QString text = u"Он сказал превет всем"_qs;
    SetText(*form, text);
    // The position is 12, inside the word that spans 10 to 15: the menu has to find the whole word
    // from a place in its middle.
    form->PreparePopupSpelling(int(text.indexOf(u"ев")));
    const QList<QAction *> suggestions = form->SuggestionItems();
    QVERIFY(!suggestions.isEmpty() && suggestions.size() <= 7);
    QCOMPARE(suggestions.first()->text(), u"привет"_qs);
    // At the top, then the word-list items, then the usual menu.
    const QStringList items = Texts(form->PopupMenu1->actions());
    const auto n = suggestions.size();
    // The n suggestions take indexes 0 to n - 1, so the four entries from n on are the two
    // word-list items, the separator and the first item of the usual menu.
    QCOMPARE(items.mid(n, 4), (QStringList{u"Добавить в словарь"_qs, u"Пропустить"_qs, u"-"_qs, u"Вырезать"_qs}));

    suggestions.first()->trigger();
    form->RemovePopupSpelling();
    QCOMPARE(form->Memo1->toPlainText(), u"Он сказал привет всем"_qs);
    QCOMPARE(Texts(form->PopupMenu1->actions()).first(), u"Вырезать"_qs);
    QVERIFY(!Underlined(form->Memo1, 10, 6));
    // A single undo has to bring back the full text. Were the replacement a deletion and an
    // insertion in separate steps, the first undo would leave a gap where the word was.
    form->Memo1->undo();
    QCOMPARE(form->Memo1->toPlainText(), text);
    form->Memo1->redo();
    QCOMPARE(form->Memo1->toPlainText(), u"Он сказал привет всем"_qs);
}

void TestSpelling::suggestionsRefusedInReadOnlyMode()
{
    const auto form = SpellingForm();
    const QString text = u"Он сказал превет всем"_qs;
    SetText(*form, text);
    form->readonly1->trigger();
    form->PreparePopupSpelling(int(text.indexOf(u"ев")));
    QVERIFY(form->SuggestionItems().isEmpty()); // shown, but disabled
    // The items are taken from the menu itself, because SuggestionItems() is empty in this mode
    // although the suggestion is still displayed.
    const QList<QAction *> items = form->PopupMenu1->actions();
    QVERIFY(items.first()->text() == u"привет"_qs && !items.first()->isEnabled());
    items.first()->trigger();
    QCOMPARE(form->Memo1->toPlainText(), text);
}

void TestSpelling::skippedWordNotMarked()
{
    const auto form = SpellingForm();
    const QString text = u"Слово превед тут"_qs;
    SetText(*form, text);
    QVERIFY(Underlined(form->Memo1, 6, 6));
    form->PreparePopupSpelling(8);
    form->skipword1->trigger();
    form->RemovePopupSpelling();
    // The word spans 6 to 11, and 8 above lies within it. The result is polled, since the mark may
    // go only after another check.
    QTRY_VERIFY(!form->SpellMarker()->IsChecking() && !Underlined(form->Memo1, 6, 6));
    // Skipping must not reach the user's word list: the file is either absent, as init() left it,
    // or empty.
    QVERIFY(!QFile::exists(PersonalFile()) || !QFile(PersonalFile()).size());
}

void TestSpelling::personalDictionarySurvivesRestart()
{
    const QString text = u"Сайт Лумериджа тут"_qs;
    {
        // The block destroys the first window before the file is read and the second window opens,
        // which stands for a restart.
        const auto form = SpellingForm();
        SetText(*form, text);
        QVERIFY(Underlined(form->Memo1, 5, 9));
        form->PreparePopupSpelling(7);
        form->adddict1->trigger();
        form->RemovePopupSpelling();
        QTRY_VERIFY(!form->SpellMarker()->IsChecking() && !Underlined(form->Memo1, 5, 9));
    }
    QFile file(PersonalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is UTF-8. Skipping empty parts makes the comparison hold with or without a line
    // feed after the last word.
    QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), QStringList{u"Лумериджа"_qs});

    const auto again = SpellingForm();
    SetText(*again, text);
    // SetText() has already waited for the check to end, so a missing mark means that the new
    // window took the word from the file.
    QVERIFY(!Underlined(again->Memo1, 5, 9));
}

void TestSpelling::toggleKeptInSettingsFile()
{
    {
        // init() removed the settings file, so these are the defaults: the check is on.
        TForm1 form(SiteAddresses{});
        QVERIFY(form.spelling1->isEnabled() && form.spelling1->isChecked());
        QCOMPARE(form.spelling1->shortcut(), QKeySequence(Qt::Key_F7));
        form.spelling1->trigger();
    }
    // Read after the block has destroyed the window, so a setting written on closing is seen as
    // well.
    QVERIFY(!SettingsFile::Read(ProductFolders::SettingsFile()).spelling);
    TForm1 again(SiteAddresses{});
    QVERIFY(!again.spelling1->isChecked());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(!again.SpellMarker()->IsEnabled());
    QVERIFY2(!again.SpellMarker()->IsLoading() && !again.SpellMarker()->Checker(), "nothing loads while it is off");
}

void TestSpelling::disabledWithHintWithoutDictionaries()
{
    QTemporaryDir empty;
    {
        TForm1 form(SiteAddresses{});
        // An empty folder becomes the only place to look, so the result does not depend on what
        // the system has installed.
        form.SetDictionaryFolders({empty.path()});
        QVERIFY(!form.spelling1->isEnabled());
        // The item shows as off, yet the setting read at the end must still be on: this forced
        // state may not be saved as the user's choice.
        QVERIFY(!form.spelling1->isChecked());
        QCOMPARE(form.spelling1->toolTip(),
                 u"Словари для проверки орфографии не найдены. Установите пакеты hunspell-ru и hunspell-en-us."_qs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.SpellMarker()->IsEnabled() && !form.SpellMarker()->IsLoading());
    }
    // The user's choice outlives a machine without dictionaries.
    QVERIFY(SettingsFile::Read(ProductFolders::SettingsFile()).spelling);
}

int main(int argc, char *argv[])
{
    // Qt WebEngine has to be prepared before the application object exists, so these two lines
    // keep this order.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestSpelling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_spelling.moc"
