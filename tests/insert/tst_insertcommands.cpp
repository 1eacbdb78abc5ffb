// The main window's insertion commands: the selection goes into the
// dialog, the prompts and the colour chooser answer as the user would, and
// the construct lands at the caret.
#include "TestSupport.h"
#include "tests/common/ModalWatcher.h"
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "editor/Memo.h"
#include "insert/ImageForm.h"
#include "insert/ImageLinkForm.h"
#include "insert/ImageWidthForm.h"
#include "insert/LinkForm.h"
#include "insert/RunLineForm.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Looks an action up by the name a data row carries. A name not in the table gives null, and the
// tests here use the result without a check, so a new command needs an entry below before a row
// can name it.
QAction *Command(const TForm1 &form, const QString &name)
{
    // Member pointers, not actions, are stored: the table is built once, on the first call, and
    // the action is then read from whichever form is passed in.
    static const std::map<QString, QAction *TForm1::*> commands = {
        {QStringLiteral("N1"), &TForm1::N1},   {QStringLiteral("N11"), &TForm1::N11},
        {QStringLiteral("N13"), &TForm1::N13}, {QStringLiteral("N14"), &TForm1::N14},
        {QStringLiteral("N4"), &TForm1::N4},   {QStringLiteral("N6"), &TForm1::N6},
        {QStringLiteral("N7"), &TForm1::N7},   {QStringLiteral("N16"), &TForm1::N16},
        {QStringLiteral("N2"), &TForm1::N2},   {QStringLiteral("N40"), &TForm1::N40},
        {QStringLiteral("N32"), &TForm1::N32}, {QStringLiteral("N28"), &TForm1::N28},
        {QStringLiteral("N30"), &TForm1::N30},
    };
    const auto found = commands.find(name);
    return found == commands.end() ? nullptr : form.*(found->second);
}

// The field each dialog refills from the selection.
QLineEdit *NameField(QDialog *dialog)
{
    // The casts go by the dialog's real class. TImageDialog is the shared base of the three
    // picture dialogs, so one branch serves N4, N6 and N7.
    if (auto *link = qobject_cast<TLinkF *>(dialog))
        return link->EditText;
    if (auto *image = qobject_cast<TImageDialog *>(dialog))
        return image->Edit1;
    if (auto *runLine = qobject_cast<TRunLineF *>(dialog))
        return runLine->EditText;
    return nullptr;
}

// Selecting and pressing Delete first means that an empty text leaves the field empty. The shared
// dialogs keep earlier input, so typing alone would add to it.
void Type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

} // namespace

// Drives the main window's actions against one set of windows shared by the whole run. A typical
// test fills the memo through SetMemo, tells m_watcher how to answer the dialog about to open,
// triggers the action and then compares text, caret, selection or undo history. The answer has to
// be registered before trigger(), because the captured values are compared as soon as trigger()
// returns. Qt Test runs the slots in the order declared, and since the dialogs remember their
// fields, that order matters.
class TestInsertCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these four by name: the first pair once around the whole run, the second pair
    // around each test function and, for a data-driven one, around each row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commandsEnabled();
    void dialogCommand_data();
    void dialogCommand();
    void emptySelectionEmptiesTheNameOnly_data();
    void emptySelectionEmptiesTheNameOnly();
    void cancelledDialogLeavesMemo_data();
    void cancelledDialogLeavesMemo();
    void prompt_data();
    void prompt();
    void fixedConstruct_data();
    void fixedConstruct();
    void lineBreakShortcut();
    void eachInsertionIsItsOwnUndoStep();
    // Expects black as the first colour offered, so no earlier test may accept a colour.
    // cancelledDialogLeavesMemo opens the chooser too, but rejects it.
    void colour();
    void readOnlyRefuses_data();
    void readOnlyRefuses();

private:
    void SetMemo(const QString &text, int from, int to);

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TLinkF> m_link;
    std::unique_ptr<TImageF> m_image;
    std::unique_ptr<TImageWidthF> m_imageWidth;
    std::unique_ptr<TImageLinkF> m_imageLink;
    std::unique_ptr<TRunLineF> m_runLine;
    // Made afresh in init and dropped in cleanup, so what one row expects does not carry over to
    // the next.
    std::unique_ptr<ModalWatcher> m_watcher;
};

// Windows made once, as the program makes them, so fields carry over.
void TestInsertCommands::initTestCase()
{
    m_form = std::make_unique<TForm1>(SiteAddresses{});
    // The commands are expected to open the very windows owned here:
    // emptySelectionEmptiesTheNameOnly writes into m_link and its siblings and then looks for
    // those values in the dialog that appears. So the globals are set before any command runs.
    Form1 = m_form.get();
    m_link = std::make_unique<TLinkF>();
    LinkF = m_link.get();
    m_image = std::make_unique<TImageF>();
    ImageF = m_image.get();
    m_imageWidth = std::make_unique<TImageWidthF>();
    ImageWidthF = m_imageWidth.get();
    m_imageLink = std::make_unique<TImageLinkF>();
    ImageLinkF = m_imageLink.get();
    m_runLine = std::make_unique<TRunLineF>();
    RunLineF = m_runLine.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestInsertCommands::cleanupTestCase()
{
    m_form->Memo1->document()->setModified(false);
    // Each global is cleared before the window it points at is destroyed, so that it does not name
    // a dead object in between. The main window goes last, in reverse order of creation.
    RunLineF = nullptr;
    m_runLine.reset();
    ImageLinkF = nullptr;
    m_imageLink.reset();
    ImageWidthF = nullptr;
    m_imageWidth.reset();
    ImageF = nullptr;
    m_image.reset();
    LinkF = nullptr;
    m_link.reset();
    Form1 = nullptr;
    m_form.reset();
}

void TestInsertCommands::init()
{
    // readOnlyRefuses leaves the mode on, and SetMemo cannot type into a read-only memo. trigger()
    // is used because setChecked() would flip the mark without sending triggered().
    if (m_form->readonly1->isChecked())
        m_form->readonly1->trigger();
    QVERIFY(!m_form->Memo1->isReadOnly());
    m_watcher = std::make_unique<ModalWatcher>();
}

void TestInsertCommands::cleanup()
{
    // Both checks belong to the row that has just run, so a dialog problem is reported there even
    // if the row's own comparisons held.
    QVERIFY2(m_watcher->Unexpected().isEmpty(), qPrintable(m_watcher->Unexpected().join(u'\n')));
    QCOMPARE(m_watcher->Pending(), 0);
    m_watcher.reset();
}

// The text typed (so that it has an undo history), then a range selected.
void TestInsertCommands::SetMemo(const QString &text, int from, int to)
{
    TMemo *memo = m_form->Memo1;
    memo->clear();
    memo->setFocus();
    TypeText(memo, text);
    QTextCursor cursor = memo->textCursor();
    // The first call places the anchor and the second moves only the caret. from may be the
    // larger: 7 and 4 on "one two" select "two" with the caret at its start. Equal values give a
    // bare caret.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

void TestInsertCommands::commandsEnabled()
{
    // The counterpart of readOnlyRefuses: with the memo editable, which init has ensured, the same
    // commands are on. The name serves as the message, so a failure tells which one is off.
    for (const char *name : {"N1", "N11", "N13", "N14", "N4", "N6", "N7", "N16", "N2", "N40", "N32", "N28", "N30"})
        QVERIFY2(Command(*m_form, QString::fromLatin1(name))->isEnabled(), name);
}

void TestInsertCommands::dialogCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("id"); // typed into the picture ID
    QTest::addColumn<QString>("expected");
    // Only the picture ID is typed, so the rest of an expected text shows the dialog's starting
    // values, such as the 64 in ^jpg5:64^Logo^. N28 and N30 must give the same as N1 and N16.
    QTest::newRow("Ссылка...") << "N1" << "TLinkF" << "" << "^url^http://^Logo^";
    QTest::newRow("popup Как ссылку") << "N28" << "TLinkF" << "" << "^url^http://^Logo^";
    QTest::newRow("Рисунок...") << "N4" << "TImageF" << "77" << "^jpg77^Logo^";
    QTest::newRow("Рисунок с размерами...") << "N6" << "TImageWidthF" << "5" << "^jpg5:64^Logo^";
    QTest::newRow("Рисунок-ссылка...") << "N7" << "TImageLinkF" << "9" << "^url^http://^jpg9^Logo^";
    QTest::newRow("Бегущая строка...") << "N16" << "TRunLineF" << "" << "^run:Scroll:FFFFFF:left:100:000000^Logo^";
    QTest::newRow("popup Как текст бегущей строки")
        << "N30" << "TRunLineF" << "" << "^run:Scroll:FFFFFF:left:100:000000^Logo^";
}

// The selected word shows up in the dialog's name field; OK puts the
// construct in place of the selection with the caret after it, and one undo
// takes it back.
void TestInsertCommands::dialogCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, dialogClass);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    SetMemo(QStringLiteral("[Logo]"), 1, 5);
    QString shownName;
    QString shownClass;
    // The handler only records and clicks; the comparisons wait until trigger() has returned.
    // QCOMPARE leaves just the function it stands in, so a failure inside the handler would skip
    // the click that closes the dialog.
    m_watcher->Expect<TInsertDialog>([&](TInsertDialog *dialog) {
        shownClass = QString::fromLatin1(dialog->metaObject()->className());
        shownName = NameField(dialog)->text();
        if (auto *image = qobject_cast<TImageDialog *>(dialog))
            Type(image->EditID, id);
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    Command(*m_form, command)->trigger();
    QCOMPARE(shownClass, dialogClass);
    QCOMPARE(shownName, QStringLiteral("Logo"));
    QCOMPARE(m_form->Memo1->toPlainText(), u'[' + expected + u']');
    // ^jpg77^Logo^ is 12 characters long, so there the caret belongs at 1 + 12 = 13, just before
    // the closing bracket.
    QCOMPARE(m_form->Memo1->textCursor().position(), 1 + expected.size());
    QVERIFY(!m_form->Memo1->textCursor().hasSelection());
    m_form->Memo1->undo();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("[Logo]"));
}

void TestInsertCommands::emptySelectionEmptiesTheNameOnly_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("link") << "N1";
    QTest::newRow("image") << "N4";
    QTest::newRow("sized image") << "N6";
    QTest::newRow("image link") << "N7";
    QTest::newRow("running line") << "N16";
}

void TestInsertCommands::emptySelectionEmptiesTheNameOnly()
{
    QFETCH(QString, command);
    // A bare caret at the end of the text. Old values are then planted in the dialogs, so that a
    // field which is not emptied shows up.
    SetMemo(QStringLiteral("abc"), 3, 3);
    m_link->EditText->setText(QStringLiteral("old"));
    m_link->EditLink->setText(QStringLiteral("http://kept"));
    for (TImageDialog *dialog : std::initializer_list<TImageDialog *>{m_image.get(), m_imageWidth.get(),
                                                                       m_imageLink.get()}) {
        dialog->Edit1->setText(QStringLiteral("old"));
        dialog->EditID->setText(QStringLiteral("42"));
    }
    m_runLine->EditText->setText(QStringLiteral("old"));
    m_runLine->EditLoop->setText(QStringLiteral("7"));

    // Starts as a text that fails the comparison below, so that a dialog which never opened cannot
    // pass for an emptied field.
    QString shownName = QStringLiteral("not shown");
    QString kept;
    m_watcher->Expect<TInsertDialog>([&](TInsertDialog *dialog) {
        shownName = NameField(dialog)->text();
        if (auto *image = qobject_cast<TImageDialog *>(dialog))
            kept = image->EditID->text();
        else if (auto *link = qobject_cast<TLinkF *>(dialog))
            kept = link->EditLink->text();
        else if (auto *runLine = qobject_cast<TRunLineF *>(dialog))
            kept = runLine->EditLoop->text();
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    Command(*m_form, command)->trigger();
    QCOMPARE(shownName, QString());
    QVERIFY(kept == QStringLiteral("42") || kept == QStringLiteral("http://kept") || kept == QStringLiteral("7"));
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("abc"));
}

void TestInsertCommands::cancelledDialogLeavesMemo_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("link") << "N1";
    QTest::newRow("image") << "N4";
    QTest::newRow("sized image") << "N6";
    QTest::newRow("image link") << "N7";
    QTest::newRow("running line") << "N16";
    QTest::newRow("user link prompt") << "N11";
    QTest::newRow("rubric link prompt") << "N13";
    QTest::newRow("file link prompt") << "N14";
    QTest::newRow("colour") << "N32";
}

void TestInsertCommands::cancelledDialogLeavesMemo()
{
    QFETCH(QString, command);
    SetMemo(QStringLiteral("one two"), 4, 7);
    TMemo *memo = m_form->Memo1;
    const QString text = memo->toPlainText();
    // Replacing the selection by the same text would leave the text equal but add an undo step, so
    // the steps are compared as well.
    const int undoSteps = memo->document()->availableUndoSteps();
    bool shown = false;
    m_watcher->Expect<QDialog>([&shown](QDialog *dialog) {
        shown = true;
        // Something is typed before the cancel so that there is input to throw away. findChild
        // searches all descendants, so a field nested in a child widget is found too.
        if (auto *lineEdit = dialog->findChild<QLineEdit *>())
            TypeText(lineEdit, QStringLiteral("typed"));
        dialog->reject();
    });
    Command(*m_form, command)->trigger();
    QVERIFY(shown);
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(memo->document()->availableUndoSteps(), undoSteps);
    QCOMPARE(memo->textCursor().selectionStart(), 4);
    QCOMPARE(memo->textCursor().selectionEnd(), 7);
}

void TestInsertCommands::prompt_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user link") << "N11" << "Ссылка на пользователя" << "Login пользователя:" << "anna" << "^u:anna^";
    QTest::newRow("user link, empty login") << "N11" << "Ссылка на пользователя" << "Login пользователя:" << ""
                                            << "^u:^";
    // The value goes in as typed: ^ and : are not escaped.
    QTest::newRow("user link, caret and colon") << "N11" << "Ссылка на пользователя" << "Login пользователя:"
                                                << "a^b:c" << "^u:a^b:c^";
    QTest::newRow("rubric link") << "N13" << "Ссылка на рубрику" << "ID рубрики:" << "15" << "^r15^";
    QTest::newRow("rubric link, empty ID") << "N13" << "Ссылка на рубрику" << "ID рубрики:" << "" << "^r^";
    QTest::newRow("rubric link, text as ID") << "N13" << "Ссылка на рубрику" << "ID рубрики:" << "abc" << "^rabc^";
    QTest::newRow("file link") << "N14" << "Ссылка на файл" << "ID файла:" << "7" << "^f7^";
    QTest::newRow("file link, empty ID") << "N14" << "Ссылка на файл" << "ID файла:" << "" << "^f^";
}

void TestInsertCommands::prompt()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    SetMemo(QStringLiteral("a sel b"), 2, 5);
    QString shownCaption, shownLabel, shownValue = QStringLiteral("not shown");
    QStringList shownButtons;
    m_watcher->Expect<QInputDialog>([&](QInputDialog *dialog) {
        shownCaption = dialog->windowTitle();
        shownLabel = dialog->labelText();
        shownValue = dialog->textValue();
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            shownButtons << button->text();
        auto *edit = dialog->findChild<QLineEdit *>();
        TypeText(edit, value);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Command(*m_form, command)->trigger();
    QCOMPARE(shownCaption, caption);
    QCOMPARE(shownLabel, label);
    QCOMPARE(shownValue, QString());
    // Sorted because the order of buttons in a dialog depends on the platform's style.
    shownButtons.sort();
    QCOMPARE(shownButtons, (QStringList{"OK", "Отмена"}));
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("a ") + expected + QStringLiteral(" b"));
    // ^u:anna^ is 8 characters long, so there the caret belongs at 2 + 8 = 10.
    QCOMPARE(m_form->Memo1->textCursor().position(), 2 + expected.size());
}

void TestInsertCommands::fixedConstruct_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("line break at the caret") << "N2" << 3 << 3 << "one^br^ two";
    QTest::newRow("line break over a selection") << "N2" << 3 << 7 << "one^br^";
    QTest::newRow("divider at the caret") << "N40" << 0 << 0 << "^hr^one two";
    QTest::newRow("divider over a selection") << "N40" << 7 << 4 << "one ^hr^";
}

void TestInsertCommands::fixedConstruct()
{
    QFETCH(QString, command);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, expected);
    SetMemo(QStringLiteral("one two"), from, to);
    Command(*m_form, command)->trigger();
    QCOMPARE(m_form->Memo1->toPlainText(), expected);
    // Both constructs are four characters long. The smaller end is where the selection starts,
    // whichever way it was made: min(7, 4) + 4 = 8.
    QCOMPARE(m_form->Memo1->textCursor().position(), std::min(from, to) + 4);
    m_form->Memo1->undo();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("one two"));
}

void TestInsertCommands::lineBreakShortcut()
{
    // Qt matches a window's shortcuts only while that window is active, so the test waits for this
    // before it presses Ctrl+Return.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    SetMemo(QStringLiteral("ab"), 1, 1);
    QTest::keyClick(m_form->Memo1, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("a^br^b"));
}

// Insertions one after the other are not merged into one undo step: each
// undo takes back exactly one.
void TestInsertCommands::eachInsertionIsItsOwnUndoStep()
{
    SetMemo(QStringLiteral("ab"), 2, 2);
    // Each insertion leaves the caret after itself, so the next one follows on: from 2 to 6, 10
    // and 14.
    m_form->N2->trigger();
    m_form->N40->trigger();
    m_form->N2->trigger();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("ab^br^^hr^^br^"));
    m_form->Memo1->undo();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("ab^br^^hr^"));
    m_form->Memo1->undo();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("ab^br^"));
    m_form->Memo1->undo();
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("ab"));
}

// The chooser starts from the colour chosen last time, black at first, and
// the code alone goes in.
void TestInsertCommands::colour()
{
    SetMemo(QStringLiteral("color=;"), 6, 6);
    QColor offered;
    // colour is captured by value because the handler runs after choose has returned, while
    // offered is captured by reference and has to outlive trigger(). An invalid QColor means that
    // the chooser is cancelled.
    const auto choose = [this, &offered](const QColor &colour) {
        m_watcher->Expect<QColorDialog>([&offered, colour](QColorDialog *dialog) {
            offered = dialog->currentColor();
            if (colour.isValid()) {
                dialog->setCurrentColor(colour);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    };
    choose(QColor(0xFF, 0x00, 0x00));
    m_form->N32->trigger();
    QCOMPARE(offered, QColor(Qt::black));
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("color=FF0000;"));
    QCOMPARE(m_form->Memo1->textCursor().position(), 12);

    // The caret is not moved in between, so the second code lands right after the first, at 12. A
    // channel takes two digits: 0x0F becomes 0F.
    choose(QColor(0x12, 0xAB, 0x0F));
    m_form->N32->trigger();
    QCOMPARE(offered, QColor(Qt::red));
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("color=FF000012AB0F;"));

    choose(QColor());
    m_form->N32->trigger();
    QCOMPARE(offered, QColor(0x12, 0xAB, 0x0F));
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("color=FF000012AB0F;"));
    // A second cancel in a row shows that the first one did not change the remembered colour.
    choose(QColor());
    m_form->N32->trigger();
    QCOMPARE(offered, QColor(0x12, 0xAB, 0x0F));
}

void TestInsertCommands::readOnlyRefuses_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("link") << "N1";
    QTest::newRow("popup link") << "N28";
    QTest::newRow("image") << "N4";
    QTest::newRow("sized image") << "N6";
    QTest::newRow("image link") << "N7";
    QTest::newRow("running line") << "N16";
    QTest::newRow("popup running line") << "N30";
    QTest::newRow("user link prompt") << "N11";
    QTest::newRow("rubric link prompt") << "N13";
    QTest::newRow("file link prompt") << "N14";
    QTest::newRow("colour") << "N32";
    QTest::newRow("line break") << "N2";
    QTest::newRow("divider") << "N40";
}

// The one read-only test of insertion: the command is disabled, so it asks
// nothing (a dialog whose OK then did nothing misled the user), and a
// read-only memo keeps its text, selection and history.
void TestInsertCommands::readOnlyRefuses()
{
    QFETCH(QString, command);
    SetMemo(QStringLiteral("one two"), 4, 7);
    // Comes after SetMemo, which types its text and so needs an editable memo.
    m_form->readonly1->trigger();
    QVERIFY(m_form->Memo1->isReadOnly());
    TMemo *memo = m_form->Memo1;
    const int undoSteps = memo->document()->availableUndoSteps();
    QAction *action = Command(*m_form, command);
    QVERIFY(!action->isEnabled());
    // Triggered although it is disabled, and with no answer registered: nothing may open and
    // nothing may change.
    action->trigger();
    QCOMPARE(memo->toPlainText(), QStringLiteral("one two"));
    QCOMPARE(memo->document()->availableUndoSteps(), undoSteps);
    QCOMPARE(memo->textCursor().selectionStart(), 4);
    QCOMPARE(memo->textCursor().selectionEnd(), 7);
}

// Supplies main() with a QApplication and runs the class. The .moc file is included below because
// a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestInsertCommands)
#include "tst_insertcommands.moc"
