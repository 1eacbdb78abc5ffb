// Find and replace: the search itself on a document, and the two dialogs as
// the main window's commands open them.
#include "tests/common/ModalWatcher.h"
#include "app/Application.h"
#include "app/LMEditor.h"
#include "editor/FindReplace.h"
#include "editor/Memo.h"
#include "editor/SoftBreaks.h"
#include "platform/ProductFolders.h"
#include "preview/WebEngineStart.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

namespace {

// The checks come in two layers: FindWrapped and ReplaceAll run on bare QTextDocuments, then the
// dialogs are driven by clicks and keys, mostly through a live TForm1. The find tables share the
// columns of AddSearchColumns, and VerifyFind reads the current row back by those names, so the
// two must change together. Positions are document positions, where a soft break takes one place,
// while the compared texts are the page's and leave soft breaks out. Around every row, init and
// cleanup set up and check a ModalWatcher, so a message box that no test announced fails the row.
QString MemoText(const TForm1 &form)
{
    // The raw text parts its paragraphs with U+2029; turning these into newlines lets the expected
    // texts be written with \n.
    return form.Memo1->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// A page line held as pieces, as a long line is loaded: each piece after
// the first starts with a soft break.
void FillWithPieces(QTextDocument &document, const QStringList &pieces)
{
    SoftBreaks::SetPresent(&document, true);
    QTextCursor cursor(&document);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // An empty document already has one block, which takes the first piece. Three pieces
        // therefore make three blocks and two soft breaks.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), SoftBreaks::Format());
        // The explicit plain format keeps the soft break's format off the text: without it,
        // insertText would take over the character format at the start of the new block.
        cursor.insertText(pieces[i], QTextCharFormat());
    }
}

// The columns of a search's table after its text.
void AddSearchColumns()
{
    // Rows must stream their values in exactly this order, after the test's own first column.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("from");  // caret, or -1 for no cursor
    QTest::addColumn<int>("found"); // document position of the match, -1 for none
}

// The search of the current row of a table with AddSearchColumns: from the
// caret at from (-1: no cursor) it finds what at found (-1: nowhere), as the
// page has it.
void VerifyFind(const QTextDocument &document)
{
    // A failed check here returns only from this helper, not from the test slot, so callers make
    // it their last step.
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, down);
    QFETCH(int, from);
    QFETCH(int, found);
    const SearchOptions options{matchCase, wholeWord, down};
    QTextCursor cursor;
    if (from >= 0) {
        // QTextCursor takes a non-const document, although the cursor is only used to hold a
        // position. With from at -1 the cursor stays null, which is how a search without a caret
        // is asked for.
        cursor = QTextCursor(const_cast<QTextDocument *>(&document));
        cursor.setPosition(from);
    }
    const QTextCursor result = FindWrapped(document, what, cursor, options);
    if (found < 0) {
        QVERIFY(result.isNull());
        return;
    }
    QVERIFY(!result.isNull());
    QCOMPARE(result.selectionStart(), found);
    // The case is ignored because a search for "ПРИВЕТ" rightly selects "Привет". Whether case was
    // respected shows in the position found, not here.
    QCOMPARE(SoftBreaks::SelectedText(result).compare(what, Qt::CaseInsensitive), 0);
}

void Select(TForm1 &form, int start, int end)
{
    // textCursor() returns a copy, so the selection takes effect only once it is set back on the
    // memo. The caret ends at end, with the anchor at start.
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    form.Memo1->setTextCursor(cursor);
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row, so
// renaming one of a pair without the other cuts the test off from its table.
class TestFindReplace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void find_data();
    void find();
    void replaceAll_data();
    void replaceAll();
    void replaceAllIsOneUndoStep();
    void findAcrossPieces_data();
    void findAcrossPieces();
    void replaceAcrossPieces();

    void findDialogOpensWithInitialOptions_data();
    void findDialogOpensWithInitialOptions();
    void altFOpensFind();
    void findNextSelectsAndWraps();
    void notFoundBox_data();
    void notFoundBox();
    void replaceDialog();
    void replaceAllFromDialogUndoesAtOnce();
    void replaceDialogTabOrder();

private:
    // Set only between init and cleanup, so boxes and answers of one row cannot leak into the
    // next.
    std::unique_ptr<ModalWatcher> m_watcher;
};

void TestFindReplace::init()
{
    // A settings file left by an earlier test or run would otherwise decide how the next form
    // starts.
    QFile::remove(ProductFolders::SettingsFile());
    m_watcher = std::make_unique<ModalWatcher>();
}

void TestFindReplace::cleanup()
{
    QVERIFY2(m_watcher->Unexpected().isEmpty(), qPrintable(m_watcher->Unexpected().join(u'\n')));
    // An answer still pending means that a box the test expected never opened.
    QCOMPARE(m_watcher->Pending(), 0);
    m_watcher.reset();
}

void TestFindReplace::find_data()
{
    QTest::addColumn<QString>("text");
    AddSearchColumns();

    // Positions in this text: "Привет" 0-5, "^br^" 7-10, "привет" 12-17, the line break 18,
    // "приветствие" 19-29, "^BR^" 31-34.
    const QString text = QStringLiteral("Привет ^br^ привет\nприветствие ^BR^");
    QTest::newRow("down from the caret") << text << QStringLiteral("привет") << false << false << true << 1 << 12;
    // From 20 the only candidate ahead is "^BR^" at 31, which matching case rules out, so the
    // search goes round to 7.
    QTest::newRow("down wraps to the start") << text << QStringLiteral("^br^") << true << false << true << 20 << 7;
    // The word starting at 19 lies after the caret, so going up gives the one at 12, not 19.
    QTest::newRow("up from the caret") << text << QStringLiteral("привет") << false << false << false << 19 << 12;
    QTest::newRow("up wraps to the end") << text << QStringLiteral("привет") << false << false << false << 0 << 19;
    QTest::newRow("up without a cursor starts at the end")
        << text << QStringLiteral("br") << false << false << false << -1 << 32;
    QTest::newRow("Cyrillic ignoring case") << text << QStringLiteral("ПРИВЕТ") << false << false << true << 0 << 0;
    QTest::newRow("match case") << text << QStringLiteral("Привет") << true << false << true << 1 << 0;
    // From 13 the next "привет" begins "приветствие" at 19 and is no whole word; the search passes
    // it and wraps to 0.
    QTest::newRow("whole word skips a longer word")
        << text << QStringLiteral("привет") << false << true << true << 13 << 0;
    // Matching case rules out "br" at 8. At 32 the carets on both sides count as word boundaries,
    // although no blank is there.
    QTest::newRow("carets bound a whole word") << text << QStringLiteral("BR") << true << true << true << 0 << 32;
    QTest::newRow("not found") << text << QStringLiteral("пока") << false << false << true << 0 << -1;
    QTest::newRow("empty search text") << text << QString() << false << false << true << 0 << -1;
    // "привет" ends right before the break and "пр" follows right after it, so only the rule that
    // a match stays within one line keeps this from being found.
    QTest::newRow("never across a line break") << text << QStringLiteral("привет\nпр") << false << false << true
                                               << 0 << -1;
}

void TestFindReplace::find()
{
    QFETCH(QString, text);
    QTextDocument document(text);
    VerifyFind(document);
}

void TestFindReplace::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");
    QTest::newRow("every occurrence, any case") << QStringLiteral("a^br^b^BR^\n^br^") << QStringLiteral("^br^")
                                                << QStringLiteral("|") << false << false << 3
                                                << QStringLiteral("a|b|\n|");
    QTest::newRow("match case") << QStringLiteral("a^br^b^BR^") << QStringLiteral("^br^") << QStringLiteral("|")
                                << true << false << 1 << QStringLiteral("a|b^BR^");
    QTest::newRow("whole words only") << QStringLiteral("cat concat cat") << QStringLiteral("cat")
                                      << QStringLiteral("dog") << false << true << 2
                                      << QStringLiteral("dog concat dog");
    // Each "a" of the original is replaced once, giving four letters and a count of 2. Searching
    // the inserted text again would never end.
    QTest::newRow("replacement holding the search text") << QStringLiteral("aa") << QStringLiteral("a")
                                                         << QStringLiteral("aa") << false << false << 2
                                                         << QStringLiteral("aaaa");
    QTest::newRow("replaced by nothing") << QStringLiteral("x-y-z") << QStringLiteral("-") << QString() << false
                                         << false << 2 << QStringLiteral("xyz");
    QTest::newRow("none found") << QStringLiteral("abc") << QStringLiteral("z") << QStringLiteral("y") << false
                                << false << 0 << QStringLiteral("abc");
}

void TestFindReplace::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, count);
    QFETCH(QString, result);
    QTextDocument document(text);
    // The count is checked apart from the text, since it is what tells a caller that nothing was
    // found.
    QCOMPARE(ReplaceAll(document, what, with, {matchCase, wholeWord, false}), count);
    QCOMPARE(document.toRawText().replace(QChar::ParagraphSeparator, u'\n'), result);
}

void TestFindReplace::replaceAllIsOneUndoStep()
{
    QTextDocument document;
    // Inserting by a cursor makes the text an undo step of its own. One undo that comes back to
    // exactly this text, neither half replaced nor empty, shows that the three replacements are a
    // single step.
    QTextCursor(&document).insertText(QStringLiteral("a b a b a"));
    QCOMPARE(ReplaceAll(document, QStringLiteral("a"), QStringLiteral("c"), {}), 3);
    QCOMPARE(document.toRawText(), QStringLiteral("c b c b c"));
    document.undo();
    QCOMPARE(document.toRawText(), QStringLiteral("a b a b a"));
    document.redo();
    QCOMPARE(document.toRawText(), QStringLiteral("c b c b c"));
}

void TestFindReplace::findAcrossPieces_data()
{
    QTest::addColumn<QStringList>("pieces");
    AddSearchColumns();

    // "xx ab " 0-5, its break 6, "cd ab cd" 7-14: "ab cd" across the break
    // at 3 and inside the second piece at 10.
    const QStringList twice = {QStringLiteral("xx ab "), QStringLiteral("cd ab cd")};
    const QString abcd = QStringLiteral("ab cd");
    QTest::newRow("down: across before inside") << twice << abcd << false << false << true << 0 << 3;
    // From 4 the match at 3 has already begun before the caret, so the one inside the second piece
    // comes first.
    QTest::newRow("down: inside after across") << twice << abcd << false << false << true << 4 << 10;
    QTest::newRow("up: inside before across") << twice << abcd << false << false << false << -1 << 10;
    // The match across the break takes positions 3 to 8, six places for five characters because
    // the break at 6 counts. It ends before the caret at 10, so going up reaches it.
    QTest::newRow("up: across after inside") << twice << abcd << false << false << false << 10 << 3;
    QTest::newRow("down wraps to one across") << twice << abcd << false << false << true << 12 << 3;
    QTest::newRow("any case") << twice << QStringLiteral("AB CD") << false << false << true << 0 << 3;
    QTest::newRow("match case") << twice << QStringLiteral("AB CD") << true << false << true << 0 << -1;

    // The first piece fills 0-8 and its break is at 9, so "конкатенации" starts at 3 and goes on
    // at 10 in the second piece.
    const QStringList cut = {QStringLiteral("на конкат"), QStringLiteral("енации слов")};
    QTest::newRow("whole word across a cut inside it")
        << cut << QStringLiteral("конкатенации") << false << true << true << 0 << 3;
    // "катенации" would start at 6, right after the "н" at 5, so it is no whole word. The next row
    // finds it there once whole words are not asked for.
    QTest::newRow("part of a word is no whole word")
        << cut << QStringLiteral("катенации") << false << true << true << 0 << -1;
    QTest::newRow("part of a word otherwise") << cut << QStringLiteral("катенации") << false << false << true << 0
                                              << 6;
    // The \n inside the first piece makes an ordinary block, not a soft break, so "два" and "три"
    // are on different page lines and must not be joined.
    QTest::newRow("never across a line break")
        << QStringList{QStringLiteral("один два\nтри "), QStringLiteral("четыре")} << QStringLiteral("два три")
        << false << false << true << 0 << -1;
    QTest::newRow("one character needs no join") << twice << QStringLiteral("c") << false << false << true << 0
                                                 << 7;
}

void TestFindReplace::findAcrossPieces()
{
    QFETCH(QStringList, pieces);
    QTextDocument document;
    FillWithPieces(document, pieces);
    VerifyFind(document);
}

// Replace all and the dialog's Replace take what runs across a piece's end
// as the page has it: the pieces join where it was.
void TestFindReplace::replaceAcrossPieces()
{
    const QStringList pieces = {QStringLiteral("один два "), QStringLiteral("три четыре два "), QStringLiteral("три")};
    QTextDocument document;
    FillWithPieces(document, pieces);
    // Both occurrences run over a soft break, the first from piece one into two and the second
    // from two into three, so neither could be found block by block.
    QCOMPARE(ReplaceAll(document, QStringLiteral("два три"), QStringLiteral("2-3"), {}), 2);
    QCOMPARE(SoftBreaks::PageText(&document), QStringLiteral("один 2-3 четыре 2-3"));
    // One undo must bring back the page's text with both replacements gone, which also shows that
    // joining the pieces belongs to the same undo step.
    document.undo();
    QCOMPARE(SoftBreaks::PageText(&document), pieces.join(QString()));

    QPlainTextEdit memo;
    FillWithPieces(*memo.document(), pieces);
    TFindReplaceDialog dialog(&memo, TFindReplaceDialog::Kind::Replace);
    // Upper case with the case option left off: the selection "два три" must count as a match on
    // the second click too, or that click would only search again.
    dialog.EditFind->setText(QStringLiteral("ДВА ТРИ"));
    dialog.EditReplace->setText(QStringLiteral("2-3"));
    dialog.CheckWholeWord->setChecked(true);
    dialog.RadioDown->setChecked(true);
    dialog.ButtonReplace->click(); // selects the first
    QCOMPARE(SoftBreaks::SelectedText(memo.textCursor()), QStringLiteral("два три"));
    dialog.ButtonReplace->click(); // replaces it and selects the next
    // Only the first pair is replaced. The second stays as it was and is merely selected, still
    // running over its soft break.
    QCOMPARE(SoftBreaks::PageText(memo.document()), QStringLiteral("один 2-3 четыре два три"));
    QCOMPARE(SoftBreaks::SelectedText(memo.textCursor()), QStringLiteral("два три"));
}

void TestFindReplace::findDialogOpensWithInitialOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Найти...") << QStringLiteral("find1");
    QTest::newRow("Найти далее (F3)") << QStringLiteral("findnext1");
    QTest::newRow("popup Найти...") << QStringLiteral("N21");
    QTest::newRow("Заменить...") << QStringLiteral("replace1");
}

void TestFindReplace::findDialogOpensWithInitialOptions()
{
    QFETCH(QString, command);
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A command name not listed here falls through to replace1, so a new row needs its own branch.
    QAction *action = command == QStringLiteral("find1")       ? form.find1
                      : command == QStringLiteral("findnext1") ? form.findnext1
                      : command == QStringLiteral("N21")       ? form.N21
                                                               : form.replace1;
    const bool replace = action == form.replace1;
    // Each form keeps two dialogs, one for finding and one for replacing; the three find commands
    // share the first.
    TFindReplaceDialog *dialog = replace ? form.JvFindReplace2 : form.JvFindReplace1;
    TFindReplaceDialog *otherDialog = replace ? form.JvFindReplace1 : form.JvFindReplace2;

    form.Memo1->setPlainText(QStringLiteral("one ^br^ two"));
    // Positions 4 to 8 hold "^br^", the selection that the command must put into the search field.
    Select(form, 4, 8);
    // Options left on by an earlier search do not carry over to a new one.
    dialog->CheckMatchCase->setChecked(true);
    dialog->CheckWholeWord->setChecked(true);
    dialog->RadioDown->setChecked(true);
    action->trigger();

    QVERIFY(dialog->isVisible());
    QVERIFY(!otherDialog->isVisible());
    // The memo must stay usable while the dialog is open.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
    QCOMPARE(dialog->EditFind->text(), QStringLiteral("^br^"));
    QVERIFY(!dialog->CheckMatchCase->isChecked());
    QVERIFY(!dialog->CheckWholeWord->isChecked());
    QVERIFY(dialog->RadioUp->isChecked());
    QCOMPARE(dialog->CheckMatchCase->text(), QStringLiteral("С учетом регистра"));
    QCOMPARE(dialog->CheckWholeWord->text(), QStringLiteral("Только слово целиком"));
    QCOMPARE(dialog->RadioUp->text(), QStringLiteral("Вверх"));
    QCOMPARE(dialog->RadioDown->text(), QStringLiteral("Вниз"));
    QCOMPARE(dialog->ButtonFindNext->text(), QStringLiteral("Найти далее"));
    QCOMPARE(dialog->ButtonCancel->text(), QStringLiteral("Отмена"));
    // The find dialog has no replacement field, so the pointer is null there. The replace-only
    // buttons below are touched only after this check.
    QCOMPARE(dialog->EditReplace != nullptr, replace);
    if (replace) {
        QCOMPARE(dialog->ButtonReplace->text(), QStringLiteral("Заменить"));
        QCOMPARE(dialog->ButtonReplaceAll->text(), QStringLiteral("Заменить все"));
        QVERIFY(dialog->ButtonReplace->isEnabled() && dialog->ButtonReplaceAll->isEnabled());
    }

    // Nothing to search for: the search buttons wait for a text.
    dialog->EditFind->clear();
    QVERIFY(!dialog->ButtonFindNext->isEnabled());
    if (replace)
        QVERIFY(!dialog->ButtonReplace->isEnabled() && !dialog->ButtonReplaceAll->isEnabled());

    // While it is open, the command brings it forward and keeps its options.
    dialog->CheckMatchCase->setChecked(true);
    // The same command has two outcomes: on a hidden dialog it resets the options, as checked
    // above, and on a visible one it must leave them alone.
    action->trigger();
    QVERIFY(dialog->CheckMatchCase->isChecked());
    dialog->ButtonCancel->click();
    QVERIFY(!dialog->isVisible());
}

void TestFindReplace::altFOpensFind()
{
    TForm1 form(SiteAddresses{});
    form.show();
    // Active, not merely exposed: keyboard focus and shortcuts need the active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_F, Qt::AltModifier);
    QVERIFY(form.JvFindReplace1->isVisible());
    // Closed in between, so that the dialog being visible afterwards proves that F3 opened it.
    form.JvFindReplace1->close();
    QTest::keyClick(form.Memo1, Qt::Key_F3);
    QVERIFY(form.JvFindReplace1->isVisible());
}

void TestFindReplace::findNextSelectsAndWraps()
{
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString text;
    // Two hundred lines put each "target" well out of the first screen, so the cursorRect checks
    // below hold only if the memo scrolled to the match.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    text += QStringLiteral("target here\n");
    form.Memo1->setPlainText(text + text);
    form.find1->trigger();
    TFindReplaceDialog *dialog = form.JvFindReplace1;
    dialog->EditFind->setText(QStringLiteral("target"));

    // Up from the start wraps round to the last occurrence.
    dialog->ButtonFindNext->click();
    // One copy of the text has 1702 characters with "target" at 1690, so the two matches are at
    // 1690 and 3392.
    const int second = int(text.size() + text.indexOf(QStringLiteral("target")));
    QCOMPARE(form.Memo1->textCursor().selectionStart(), second);
    QCOMPARE(form.Memo1->SelectedText(), QStringLiteral("target"));
    QVERIFY(form.Memo1->cursorRect().intersects(form.Memo1->viewport()->rect()));
    // The current match is selected and must be passed over: from 3392 the search goes up to 1690
    // rather than finding the same word again.
    dialog->ButtonFindNext->click();
    QCOMPARE(form.Memo1->textCursor().selectionStart(), second - int(text.size()));

    dialog->RadioDown->setChecked(true);
    dialog->ButtonFindNext->click();
    QCOMPARE(form.Memo1->textCursor().selectionStart(), second);
    // Down from the last match goes round to the first.
    dialog->ButtonFindNext->click();
    QCOMPARE(form.Memo1->textCursor().selectionStart(), second - int(text.size()));
    QVERIFY(form.Memo1->cursorRect().intersects(form.Memo1->viewport()->rect()));
    // Wrapping round is silent; a box appears only when the text is nowhere.
    QCOMPARE(m_watcher->boxes.size(), 0);
}

void TestFindReplace::notFoundBox_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("title");
    QTest::newRow("find dialog") << false << QStringLiteral("Find");
    QTest::newRow("replace dialog") << true << QStringLiteral("Replace");
}

void TestFindReplace::notFoundBox()
{
    QFETCH(bool, replace);
    QFETCH(QString, title);
    TForm1 form(SiteAddresses{});
    form.Memo1->setPlainText(QStringLiteral("abc"));
    Select(form, 1, 2);
    (replace ? form.replace1 : form.find1)->trigger();
    TFindReplaceDialog *dialog = replace ? form.JvFindReplace2 : form.JvFindReplace1;
    // The percent sign must reach the message unchanged, not be taken for a placeholder.
    dialog->EditFind->setText(QStringLiteral("50% off"));
    // The answer is queued before the click, because the box is modal and the click returns only
    // once it is closed.
    m_watcher->Answer(QStringLiteral("OK"));
    dialog->ButtonFindNext->click();
    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(m_watcher->boxes[0].title, title);
    QCOMPARE(m_watcher->boxes[0].text, QStringLiteral("Search string '50% off' not found"));
    // A failed search leaves the user's selection of "b" as it was.
    QCOMPARE(form.Memo1->textCursor().selectionStart(), 1);
    QCOMPARE(form.Memo1->textCursor().selectionEnd(), 2);
    if (replace) {
        m_watcher->Answer(QStringLiteral("OK"));
        // Replacing all with no match raises the same kind of box, under the same title, and
        // leaves the text alone.
        dialog->ButtonReplaceAll->click();
        QCOMPARE(m_watcher->boxes.size(), 2);
        QCOMPARE(m_watcher->boxes[1].title, title);
        QCOMPARE(MemoText(form), QStringLiteral("abc"));
    }
}

void TestFindReplace::replaceDialog()
{
    TForm1 form(SiteAddresses{});
    form.Memo1->setPlainText(QStringLiteral("cat, cat, concat"));
    // The search starts from the caret, and the expected steps, 0 then 5, hold only from the start
    // of the text.
    form.Memo1->moveCursor(QTextCursor::Start);
    form.replace1->trigger();
    TFindReplaceDialog *dialog = form.JvFindReplace2;
    dialog->EditFind->setText(QStringLiteral("cat"));
    dialog->EditReplace->setText(QStringLiteral("dog"));
    dialog->CheckWholeWord->setChecked(true);
    dialog->RadioDown->setChecked(true);

    // Without a matching selection, "Заменить" first finds.
    dialog->ButtonReplace->click();
    QCOMPARE(MemoText(form), QStringLiteral("cat, cat, concat"));
    QCOMPARE(form.Memo1->textCursor().selectionStart(), 0);
    // Then it replaces the selection and finds the next one.
    dialog->ButtonReplace->click();
    QCOMPARE(MemoText(form), QStringLiteral("dog, cat, concat"));
    QCOMPARE(form.Memo1->textCursor().selectionStart(), 5);
    // "concat" is no whole word: after the last replacement nothing is found.
    m_watcher->Answer(QStringLiteral("OK"));
    dialog->ButtonReplace->click();
    QCOMPARE(m_watcher->boxes.size(), 1);
    QCOMPARE(MemoText(form), QStringLiteral("dog, dog, concat"));
    // Each replacement is its own undo step.
    form.undo1->trigger();
    QCOMPARE(MemoText(form), QStringLiteral("dog, cat, concat"));

    // Searching up, a replacement is not found again inside itself.
    form.Memo1->setPlainText(QStringLiteral("a a"));
    // The second "a" is already selected and matches, so the next click replaces it at once
    // instead of searching first.
    Select(form, 2, 3);
    dialog->EditFind->setText(QStringLiteral("a"));
    dialog->EditReplace->setText(QStringLiteral("aa"));
    dialog->CheckWholeWord->setChecked(false);
    dialog->RadioUp->setChecked(true);
    dialog->ButtonReplace->click();
    QCOMPARE(MemoText(form), QStringLiteral("a aa"));
    // The inserted "aa" fills 2 and 3. Going up must continue from its start and reach 0;
    // continuing from its end would select the "a" at 3 and replace without end.
    QCOMPARE(form.Memo1->textCursor().selectionStart(), 0);
}

void TestFindReplace::replaceAllFromDialogUndoesAtOnce()
{
    TForm1 form(SiteAddresses{});
    const QString text = QStringLiteral("^br^ один ^BR^\n^br^ два");
    form.Memo1->setPlainText(text);
    form.replace1->trigger();
    TFindReplaceDialog *dialog = form.JvFindReplace2;
    dialog->EditFind->setText(QStringLiteral("^br^"));
    dialog->EditReplace->setText(QStringLiteral("^hr^"));
    // The case option is off after opening, so "^BR^" is replaced along with the two in lower
    // case.
    dialog->ButtonReplaceAll->click();
    QCOMPARE(MemoText(form), QStringLiteral("^hr^ один ^hr^\n^hr^ два"));
    QVERIFY(form.Memo1->document()->isModified());
    form.undo1->trigger();
    QCOMPARE(MemoText(form), text);
    // Replacing all shows no box when something was replaced.
    QCOMPARE(m_watcher->boxes.size(), 0);
}

// Tab goes from "Что" to "Чем" and on to the options and the buttons.
void TestFindReplace::replaceDialogTabOrder()
{
    QPlainTextEdit memo;
    TFindReplaceDialog dialog(&memo, TFindReplaceDialog::Kind::Replace);
    dialog.Execute();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.EditFind);
    const QList<QWidget *> order = {dialog.EditReplace, dialog.CheckWholeWord, dialog.CheckMatchCase};
    for (QWidget *next : order) {
        // Each Tab is sent to whichever widget has the focus at that moment, as a real key would
        // be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Two steps back from the match-case box pass the whole-word box and reach the replacement
    // field; a third then reaches the search field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), dialog.EditReplace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), dialog.EditFind);
}

int main(int argc, char *argv[])
{
    // Web engine preparation has to come before the application object is constructed. That order,
    // and the need for a TApplication, is why main is written out instead of using QTEST_MAIN.
    PrepareWebEngine();
    TApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumeridge Page Editor"));
    TestFindReplace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_findreplace.moc"
