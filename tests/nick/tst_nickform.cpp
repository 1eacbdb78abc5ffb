// The nick builder window driven like a user: segments, code, counter,
// colour buttons, clipboard and the preview page in its browser.
#include "nick/NickColorButton.h"
#include "nick/NickForm.h"
#include "nick/NickPreviewFile.h"
#include "platform/Failure.h"
#include "preview/WebEngineStart.h"
#include "tests/common/EngineView.h"
#include "tests/common/ModalWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <sys/stat.h>

#include <memory>

namespace {

// The page's line at index 5 for the nick the form starts with, without its line end.
const QString InitialLine5 = QStringLiteral("<span style=\" color:Black;background-color:White;\">User</span>");

QByteArray ReadFile(const QString &path)
{
    // A missing file and an empty one look the same here. Where the difference matters, the tests
    // ask QFile::exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Splits at "\n" and leaves the "\r" on, so the lines compared in the tests end in "\r". The empty
// piece after the last break is dropped.
QList<QByteArray> PageLines(const QString &path)
{
    QList<QByteArray> lines = ReadFile(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The rows of the list box that are selected.
QList<int> SelectedRows(const QListWidget *list)
{
    // A list box keeps its current row apart from its selection, so a row can be current without
    // being selected. The tests therefore look at the selection itself.
    QList<int> rows;
    for (const QListWidgetItem *item : list->selectedItems())
        rows << list->row(item);
    return rows;
}

// Types text as key presses; QTest::keyClicks takes Latin-1 only.
void Type(QWidget *widget, const QString &text)
{
    // A character outside the basic plane is two units of the string. Both go in one key event,
    // since half a character would be no valid input, and the loop then steps over the second.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // These characters have no key code of their own; the line edit takes the text that the
        // event carries.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

void ClickRow(QListWidget *list, int row)
{
    // The item's rectangle is in the coordinates of the viewport, so the click has to go there and
    // not to the list widget.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks a colour button and answers its chooser with color, accepting or
// cancelling.
void ChooseColor(TNickColorButton *button, const QColor &color, bool accept = true)
{
    // The answer must be in place before the click: the chooser runs while the click is being
    // handled, and nothing after mouseClick is reached until that ends.
    ModalWatcher watcher;
    bool answered = false;
    watcher.Expect<QColorDialog>([&answered, color, accept](QColorDialog *dialog) {
        answered = true;
        dialog->setCurrentColor(color);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // Shows that the chooser did open. Without it a test that cancels would pass with a button
    // that does nothing.
    QVERIFY(answered);
}

// The page's HTML as the browser holds it now.
QString BrowserHtml(TWebView *view)
{
    QString html;
    bool done = false;
    QEventLoop loop;
    // toHtml answers through a callback, perhaps after this call has returned. The flag covers an
    // answer that comes at once: quitting a loop that isn't running yet has no effect, and the
    // wait would last its full time.
    EngineView(view)->page()->toHtml([&](const QString &result) {
        html = result;
        done = true;
        loop.quit();
    });
    if (!done) {
        // After ten seconds without an answer the result is an empty string, so the caller's check
        // on the content fails and the test doesn't hang.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return html;
}

bool WaitForLoad(QSignalSpy &spy)
{
    // wait sees signals that come after it starts, so a load that the spy has already caught must
    // be asked for first. True means that a load ended, well or badly; the signal's argument tells
    // which.
    return !spy.isEmpty() || spy.wait(15000);
}

} // namespace

// Each test gets its own TNickF, built by init on a page path inside its own temporary folder, and
// drives it through its widgets. The widgets' contents, the written page and the browser are then
// compared, as an edit must reach all three. Anything that involves the browser needs ShowForm
// first, because the form makes it at the first showing. The last tests call the page-writing
// functions without using the form.
class TestNickForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void beforeFirstShowing();
    void firstShowing();
    void editWithoutSelectionChangesNothing();
    void selectAndColour();
    void storedColourNameKeepsButtonColour();
    void cancelledChooserChangesNothing();
    void colourFromProgramRunsNoEvent();
    void addTypeAndMove();
    void upOnFirstAndDownOnLast();
    void deleteOnlySegment();
    void copyCode();
    void longCodeIsNotCut();
    void closeKeepsSegments();
    void previewBrowserShowsPage();
    void browserBackground();
    void previewReachesNoNetwork();
    void writeFailureKeepsShownPage();

    void previewFileIsInTempFolder();
    void writeReplacesFile();
    void writeFailureNamesReason();

private:
    void ShowForm();

    // Declared before the form and so destroyed after it, the same order that cleanup keeps.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TNickF> m_form;
};

void TestNickForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder "Temp" does not exist yet, so the tests also depend on the form making it.
    m_form = std::make_unique<TNickF>(m_dir->filePath(QStringLiteral("Temp/lmnick.tmp")));
}

void TestNickForm::cleanup()
{
    // The form goes first, so that its page file is there for as long as its browser is.
    m_form.reset();
    m_dir.reset();
}

void TestNickForm::ShowForm()
{
    m_form->show();
    // The tests send mouse and key events, which need a window that is really on the screen. A
    // failure here marks the test failed but returns from this helper alone.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestNickForm::beforeFirstShowing()
{
    TNickF &f = *m_form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Создание ника"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("User"));
    QCOMPARE(ListTexts(f.Memo1), QStringList{QStringLiteral("User")});
    QVERIFY(SelectedRows(f.Memo1).isEmpty());
    // Until the first showing the code field has the colour names in small letters; firstShowing
    // finds them as Black and White. Both spellings have 17 characters, so the counter is the
    // same.
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:black:white;"));
    QCOMPARE(f.LabelCount->text(), QStringLiteral("17"));
    QCOMPARE(f.LabelCount->toolTip(), QStringLiteral("Длина ника"));
    QVERIFY(f.EditPreview->isReadOnly());
    QVERIFY(f.Button2->isDefault());
    QCOMPARE(f.ColorText->Color(), clBlack);
    QCOMPARE(f.ColorBg->Color(), clWhite);
    QCOMPARE(f.ColorWB->Color(), clWhite);
    // Nothing of the web engine, and no page written, until the first showing.
    QVERIFY(f.WebBrowser1 == nullptr);
    QVERIFY(!QFile::exists(f.PreviewFile()));
}

void TestNickForm::firstShowing()
{
    ShowForm();
    TNickF &f = *m_form;
    // Showing the form refreshes the code field, and the names now read as the segments store
    // them.
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;"));
    QCOMPARE(f.LabelCount->text(), QStringLiteral("17"));
    QCOMPARE(f.LabelPreview->text(), QStringLiteral("User"));
    const QList<QByteArray> lines = PageLines(f.PreviewFile());
    // The eight lines are html, head, title, end of head, body tag, the nick, end of body and end
    // of html.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(4), QByteArray("<body>\r"));
    QCOMPARE(lines.at(5), InitialLine5.toLatin1() + '\r');
    QVERIFY(f.WebBrowser1 != nullptr);
    QVERIFY(f.WebBrowser1->isVisible());
    // browserBackground takes a pixel at 290, 50 and relies on this size.
    QCOMPARE(f.WebBrowser1->size(), QSize(303, 59));
    const QWebEngineSettings *settings = EngineView(f.WebBrowser1)->settings();
    // The page may hold whatever markup was typed into a nick, so scripts, access to other files
    // and to remote addresses, and images are all switched off.
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::AutoLoadImages));
}

void TestNickForm::editWithoutSelectionChangesNothing()
{
    ShowForm();
    TNickF &f = *m_form;
    // With no row selected Edit1 takes the typing, but there is no segment for it to go to.
    f.Edit1->selectAll();
    QTest::keyClicks(f.Edit1, QStringLiteral("Bob"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("Bob"));
    QCOMPARE(ListTexts(f.Memo1), QStringList{QStringLiteral("User")});
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;"));
}

void TestNickForm::selectAndColour()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    QCOMPARE(f.Segments().Selected(), 0);
    // Red arrives in the code as RRGGBB without "#", and replaces the name Black.
    ChooseColor(f.ColorText, Qt::red);
    QCOMPARE(f.ColorText->Color(), clRed);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:FF0000:White;"));
    ChooseColor(f.ColorBg, QColor(0x00, 0x80, 0xFF));
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:FF0000:0080FF;"));
    // 4 + 6 + 6 characters and 3 separators make 19.
    QCOMPARE(f.LabelCount->text(), QStringLiteral("19"));
    // The page on disk follows the colour at once, with no saving step.
    QCOMPARE(PageLines(f.PreviewFile()).at(5),
             QByteArray("<span style=\" color:FF0000;background-color:0080FF;\">User</span>\r"));
    // Typing with the segment selected renames it.
    f.Edit1->selectAll();
    // Typed with Type, since keyClicks can't send Cyrillic.
    Type(f.Edit1, QStringLiteral("Ник"));
    QCOMPARE(ListTexts(f.Memo1), QStringList{QStringLiteral("Ник")});
    QCOMPARE(f.EditPreview->text(), QStringLiteral("Ник:FF0000:0080FF;"));
    QCOMPARE(f.LabelPreview->text(), QStringLiteral("Ник"));
    // The row's text changed with each key; the row must stay current all the same, or the next
    // key would have no segment to go to.
    QCOMPARE(f.Memo1->currentRow(), 0);
}

void TestNickForm::storedColourNameKeepsButtonColour()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    // Adds a second segment after User and selects it, so the two choosers below colour that one.
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    ChooseColor(f.ColorText, Qt::red);
    ChooseColor(f.ColorBg, Qt::blue);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;:FF0000:0000FF;"));
    // User's colours are the names Black and White: the buttons keep red and
    // blue, and the selected segment's texts show in Edit1.
    ClickRow(f.Memo1, 0);
    QCOMPARE(f.Edit1->text(), QStringLiteral("User"));
    QCOMPARE(f.ColorText->Color(), clRed);
    QCOMPARE(f.ColorBg->Color(), RgbColor(0, 0, 255));
    // Selecting a row must not write the buttons' red and blue into User, whose stored names stay.
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;:FF0000:0000FF;"));
}

void TestNickForm::cancelledChooserChangesNothing()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    const QByteArray page = ReadFile(f.PreviewFile());
    // Counts the button's own signal, so the test sees that cancelling is silent and not just that
    // the colour came out the same.
    QSignalSpy changes(f.ColorText, &TNickColorButton::Change);
    ChooseColor(f.ColorText, Qt::red, false);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.ColorText->Color(), clBlack);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;"));
    QCOMPARE(ReadFile(f.PreviewFile()), page);
}

void TestNickForm::colourFromProgramRunsNoEvent()
{
    TNickColorButton button(QStringLiteral("Текст"), clBlack);
    QSignalSpy changes(&button, &TNickColorButton::Change);
    // Setting a colour from code changes the button without the signal, so it can't be mistaken
    // for a choice made by the user.
    button.SetColor(clRed);
    QCOMPARE(button.Color(), clRed);
    QCOMPARE(changes.count(), 0);
    // A pixel inside the icon shows that the picture was redrawn too and not just the stored
    // value.
    QCOMPARE(button.icon().pixmap(button.iconSize()).toImage().pixelColor(5, 5), QColor(Qt::red));
}

void TestNickForm::addTypeAndMove()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    // Add empties Edit1, gives it the focus and selects the new row. The keys that follow name the
    // new segment without another click.
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QCOMPARE(f.Edit1->text(), QString());
    QVERIFY(f.Edit1->hasFocus());
    QCOMPARE(SelectedRows(f.Memo1), QList<int>{1});
    QTest::keyClicks(f.Edit1, QStringLiteral("Bob"));
    QCOMPARE(ListTexts(f.Memo1), (QStringList{QStringLiteral("User"), QStringLiteral("Bob")}));
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;Bob:000000:FFFFFF;"));
    // 17 for User's segment and 18 for Bob's.
    QCOMPARE(f.LabelCount->text(), QStringLiteral("35"));
    QCOMPARE(f.LabelPreview->text(), QStringLiteral("UserBob"));

    // Button3 moves the selected segment up, from row 1 to row 0, and the selection goes with it.
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("Bob:000000:FFFFFF;User:Black:White;"));
    QCOMPARE(ListTexts(f.Memo1), (QStringList{QStringLiteral("Bob"), QStringLiteral("User")}));
    QCOMPARE(SelectedRows(f.Memo1), QList<int>{0});
    QCOMPARE(f.Segments().Selected(), 0);

    // Button6 moves it down again, which restores the first order.
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;Bob:000000:FFFFFF;"));
    QCOMPARE(SelectedRows(f.Memo1), QList<int>{1});

    // Without a selection, add puts the new segment at the top.
    f.Memo1->clearSelection();
    // Clearing the selection in the list box must reach the model too, as the next command goes by
    // the model's index.
    QCOMPARE(f.Segments().Selected(), -1);
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QCOMPARE(ListTexts(f.Memo1), (QStringList{QString(), QStringLiteral("User"), QStringLiteral("Bob")}));
    QCOMPARE(SelectedRows(f.Memo1), QList<int>{0});
}

void TestNickForm::upOnFirstAndDownOnLast()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QTest::keyClicks(f.Edit1, QStringLiteral("Bob"));

    // Down on the last segment does nothing, not even rewrite the page.
    QFile::remove(f.PreviewFile());
    QTest::mouseClick(f.Button6, Qt::LeftButton);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;Bob:000000:FFFFFF;"));
    QCOMPARE(SelectedRows(f.Memo1), QList<int>{1});
    // The file was removed just before the click, so any rewrite would have brought it back.
    QVERIFY(!QFile::exists(f.PreviewFile()));

    ClickRow(f.Memo1, 0);
    // Up on the first row sends it to the end and clears the selection, in the list box and in the
    // model alike.
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("Bob:000000:FFFFFF;User:Black:White;"));
    QVERIFY(SelectedRows(f.Memo1).isEmpty());
    QCOMPARE(f.Segments().Selected(), -1);

    // With nothing selected the commands change nothing.
    for (QPushButton *button : {f.Button3, f.Button6, f.Button4})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(f.EditPreview->text(), QStringLiteral("Bob:000000:FFFFFF;User:Black:White;"));
}

void TestNickForm::deleteOnlySegment()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    QTest::mouseClick(f.Button4, Qt::LeftButton);
    QCOMPARE(f.Memo1->count(), 0);
    QCOMPARE(f.EditPreview->text(), QString());
    QCOMPARE(f.LabelCount->text(), QStringLiteral("0"));
    QCOMPARE(f.LabelPreview->text(), QString());
    // Without segments the page keeps its frame: the nick's line is still there, empty but for its
    // "\r".
    QCOMPARE(PageLines(f.PreviewFile()).at(5), QByteArray("\r"));
    QCOMPARE(f.Segments().Selected(), -1);
}

void TestNickForm::copyCode()
{
    ShowForm();
    TNickF &f = *m_form;
    // Emptied first, so that text left by an earlier test can't pass for the copied code.
    QApplication::clipboard()->clear();
    QTest::mouseClick(f.Button2, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("User:Black:White;"));
    // The copy also leaves the whole code selected in its field, where the user can see what was
    // taken.
    QCOMPARE(f.EditPreview->selectedText(), QStringLiteral("User:Black:White;"));
}

// Two segments of 20000 characters: a code past a line edit's default limit
// of 32767 characters, counted and shown whole.
void TestNickForm::longCodeIsNotCut()
{
    ShowForm();
    TNickF &f = *m_form;
    // One piece is below the 32767 limit, so each paste fits a line edit by itself and only the
    // joined code goes past it: 20000 + 13 + 20000 + 15 = 40028.
    const QString piece(20000, u'x');
    QApplication::clipboard()->setText(piece);
    ClickRow(f.Memo1, 0);
    f.Edit1->selectAll();
    QTest::keyClick(f.Edit1, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    // The clipboard still holds the piece, and after the add Edit1 belongs to the new segment.
    QTest::keyClick(f.Edit1, Qt::Key_V, Qt::ControlModifier);
    const QString code = piece + QStringLiteral(":Black:White;") + piece + QStringLiteral(":000000:FFFFFF;");
    // The sizes are compared first: a cut code then fails with two numbers and not with two texts
    // of 40000 characters.
    QCOMPARE(f.EditPreview->text().size(), code.size());
    QCOMPARE(f.EditPreview->text(), code);
    QCOMPARE(f.LabelCount->text(), QString::number(code.size()));
}

void TestNickForm::closeKeepsSegments()
{
    ShowForm();
    TNickF &f = *m_form;
    ClickRow(f.Memo1, 0);
    QTest::mouseClick(f.Button5, Qt::LeftButton);
    QTest::keyClicks(f.Edit1, QStringLiteral("Bob"));
    // Button1 hides the form and does not destroy it, so the same object is shown again below.
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    // Removed so that the check at the end can tell a new page from the old one.
    QFile::remove(f.PreviewFile());
    ShowForm();
    QCOMPARE(ListTexts(f.Memo1), (QStringList{QStringLiteral("User"), QStringLiteral("Bob")}));
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;Bob:000000:FFFFFF;"));
    // Showing again refreshes: the page is written anew.
    QVERIFY(QFile::exists(f.PreviewFile()));
}

void TestNickForm::previewBrowserShowsPage()
{
    ShowForm();
    TNickF &f = *m_form;
    QSignalSpy firstLoad(f.WebBrowser1, &TWebView::loadFinished);
    QVERIFY(WaitForLoad(firstLoad));
    // A finished load can still have failed; the signal's argument has to be true.
    QCOMPARE(firstLoad.first().first().toBool(), true);
    QCOMPARE(f.WebBrowser1->url(), QUrl::fromLocalFile(f.PreviewFile()));
    // Asks the browser and not the file, so the page has to be loaded and parsed for this to pass.
    QVERIFY(BrowserHtml(f.WebBrowser1).contains(InitialLine5));

    // Text in Cyrillic and beyond the code page, and markup left as markup.
    ClickRow(f.Memo1, 0);
    f.Edit1->selectAll();
    Type(f.Edit1, QStringLiteral("<b>Ник</b>☺"));
    // Every key rewrites the page and the browser catches up later, so the check is repeated until
    // the last state shows. The smiley goes into the file as the reference &#9786; and comes back
    // as the character. Had the markup been escaped, the browser would give &lt;b&gt; here.
    QTRY_VERIFY_WITH_TIMEOUT(BrowserHtml(f.WebBrowser1).contains(
                                 QStringLiteral("background-color:White;\"><b>Ник</b>☺</span>")),
                             15000);
}

void TestNickForm::browserBackground()
{
    ShowForm();
    TNickF &f = *m_form;
    QSignalSpy firstLoad(f.WebBrowser1, &TWebView::loadFinished);
    QVERIFY(WaitForLoad(firstLoad));
    // A corner of the page, away from the nick's own span.
    const auto corner = [&f] { return f.WebBrowser1->grab().toImage().pixelColor(290, 50); };
    // Painting comes some time after the load has finished, so the pixel is polled.
    QTRY_COMPARE_WITH_TIMEOUT(corner(), QColor(Qt::white), 15000);
    // A new spy, because the first one already holds a load and would end the wait at once.
    QSignalSpy load(f.WebBrowser1, &TWebView::loadFinished);
    ChooseColor(f.ColorWB, Qt::black);
    QCOMPARE(f.ColorWB->Color(), clBlack);
    // The colour of the browser's background lives in the body tag, at index 4, and not in the
    // nick's code.
    QCOMPARE(PageLines(f.PreviewFile()).at(4), QByteArray("<body bgcolor=\"000000\">\r"));
    // The segment list is untouched.
    QCOMPARE(f.EditPreview->text(), QStringLiteral("User:Black:White;"));
    QVERIFY(WaitForLoad(load));
    QTRY_VERIFY_WITH_TIMEOUT(BrowserHtml(f.WebBrowser1).contains(QStringLiteral("<body bgcolor=\"000000\">")),
                             15000);
    QTRY_COMPARE_WITH_TIMEOUT(corner(), QColor(Qt::black), 15000);
}

void TestNickForm::previewReachesNoNetwork()
{
    QTcpServer server;
    // With no port given the system picks a free one, so test runs at the same time don't collide.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    ShowForm();
    TNickF &f = *m_form;
    QSignalSpy firstLoad(f.WebBrowser1, &TWebView::loadFinished);
    QVERIFY(WaitForLoad(firstLoad));

    // A style sheet in a segment's HTML, then a navigation as a clicked link
    // would start it: neither may reach the server.
    QSignalSpy load(f.WebBrowser1, &TWebView::loadFinished);
    ClickRow(f.Memo1, 0);
    f.Edit1->selectAll();
    Type(f.Edit1, QStringLiteral("<link rel=\"stylesheet\" href=\"%1/s.css\">x").arg(origin));
    // The link to the style sheet has reached the browser. Without this a silent server would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(BrowserHtml(f.WebBrowser1).contains(QStringLiteral("/s.css")), 15000);
    QSignalSpy navigation(f.WebBrowser1, &TWebView::loadFinished);
    // Goes to the engine's view directly, so it is the browser that has to refuse the address and
    // not the form.
    EngineView(f.WebBrowser1)->setUrl(QUrl(origin + QStringLiteral("/page")));
    QVERIFY(WaitForLoad(navigation));
    // The last signal belongs to this navigation, and false says that the load did not succeed.
    QCOMPARE(navigation.last().first().toBool(), false);
    QVERIFY(!server.hasPendingConnections());
    // Gives a late connection 200 ms to show itself after the check for one already waiting.
    QVERIFY(!server.waitForNewConnection(200));
}

void TestNickForm::writeFailureKeepsShownPage()
{
    ShowForm();
    TNickF &f = *m_form;
    QSignalSpy firstLoad(f.WebBrowser1, &TWebView::loadFinished);
    QVERIFY(WaitForLoad(firstLoad));

    // A file where the Temp folder should be: even root cannot write below it.
    const QString temp = QFileInfo(f.PreviewFile()).absolutePath();
    // The form made this folder when it was shown, so it has to go before a plain file can take
    // its name.
    QVERIFY(QDir(temp).removeRecursively());
    QFile blocker(temp);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ClickRow(f.Memo1, 0);
    // setText does not send textEdited, so nothing is handled yet. The one signal sent by hand
    // below makes one write and one message; three typed letters would make three.
    f.Edit1->setText(QStringLiteral("Bob"));
    QSignalSpy load(f.WebBrowser1, &TWebView::loadFinished);
    // The failure is shown where the edit is handled; nothing is thrown.
    ModalWatcher watcher;
    // The message box has to be answered while the signal is being handled, so this must stand
    // before the emit.
    watcher.Reject();
    emit f.Edit1->textEdited(f.Edit1->text());
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    const QString failure = watcher.boxes[0].text;
    // The message gives the path with the separators the system uses, so the expected path is
    // converted too.
    QVERIFY2(failure.contains(QDir::toNativeSeparators(f.PreviewFile())), qPrintable(failure));
    QVERIFY2(watcher.Unexpected().isEmpty(), qPrintable(watcher.Unexpected().join(u'\n')));
    // The failed write does not undo the edit: the segment, the code, the counter (3 + 13 = 16)
    // and the label all show Bob.
    QCOMPARE(f.EditPreview->text(), QStringLiteral("Bob:Black:White;"));
    QCOMPARE(f.LabelCount->text(), QStringLiteral("16"));
    QCOMPARE(f.LabelPreview->text(), QStringLiteral("Bob"));
    // The browser must not load again, because no new page was written. Half a second without a
    // signal is taken as proof.
    QVERIFY(!load.wait(500));
    const QString html = BrowserHtml(f.WebBrowser1);
    QVERIFY(html.contains(InitialLine5));
    QVERIFY(!html.contains(QStringLiteral(">Bob<")));
}

void TestNickForm::previewFileIsInTempFolder()
{
    QVERIFY(NickPreviewFile().endsWith(QStringLiteral("/Lumeridge Page Editor/Temp/lmnick.tmp")));
    // The folder lies below the user's home and not in a temporary folder shared by all users.
    QVERIFY(NickPreviewFile().startsWith(QDir::homePath()));
}

void TestNickForm::writeReplacesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("made/here/lmnick.tmp"));
    // Owner only whatever the umask: the page shows the user's nick.
    const mode_t old = ::umask(0);
    // The first call has to make both missing folders, and the second finds a file in its place to
    // replace.
    WriteNickPage(path, "first\r\n");
    WriteNickPage(path, "second\r\n");
    ::umask(old);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second\r\n"));
    const auto mode = [](const QString &name) {
        // Keeps the nine permission bits. A failed stat gives -1, which matches neither expected
        // mode.
        struct stat info = {};
        return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    // With the umask at 0 the system takes no bits away, so these modes come from WriteNickPage
    // itself: read and write for the owner on the file, and full access for the owner alone on the
    // folder.
    QCOMPARE(mode(path), 0600);
    QCOMPARE(mode(dir.filePath(QStringLiteral("made/here"))), 0700);
}

void TestNickForm::writeFailureNamesReason()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file where the folder should be: no file can be made below it, even
    // for root, who passes every permission check.
    QFile blocker(dir.filePath(QStringLiteral("Temp")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("Temp/lmnick.tmp"));
    try {
        WriteNickPage(path, "page");
        // Reached when the write returns normally, which would leave its caller believing that the
        // page is there.
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QVERIFY2(failure.text().contains(QDir::toNativeSeparators(path)), qPrintable(failure.text()));
        QVERIFY2(failure.text().contains(u'\n'), qPrintable(failure.text()));
        // The message has the path first and the system's reason after the first line break.
        // Everything behind that break is taken, and it must hold more than blanks.
        QVERIFY2(!failure.text().section(u'\n', 1).trimmed().isEmpty(), qPrintable(failure.text()));
    }
}

// Written out because the engine has to be prepared ahead of QApplication, and Qt Test's
// ready-made main leaves no place for that. The number of failed tests becomes the exit code, so 0
// means that all passed.
int main(int argc, char *argv[])
{
    // As the program: before the application object exists.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestNickForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nickform.moc"
