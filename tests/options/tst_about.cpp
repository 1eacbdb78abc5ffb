// The about dialog: texts, fonts and colours, link labels, and the addresses
// it hands to the desktop (captured, never opened).
#include "options/AboutForm.h"
#include "tests/common/ModalWatcher.h"
#include "tests/common/UrlCatcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Builds the addresses for each dialog under test. The maker site has a plain scheme and no path,
// while the WAP site has https and a path, so the tests can tell a label's shortened text from the
// full address it opens.
SiteAddresses TestAddresses()
{
    SiteAddresses a;
    a.makerSite = QStringLiteral("http://maker.test");
    a.makerWap = QStringLiteral("https://wap.maker.test/m");
    a.homePage = QStringLiteral("http://home.test/editor");
    a.supportMail = QStringLiteral("help@maker.test");
    return a;
}

} // namespace

// Each test builds its own TAboutF, so no dialog state passes from one test to the next. A slot
// ending in _data runs first and supplies the rows for the slot of the same name.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void texts();
    void fonts_data();
    void fonts();
    void headerGradient();
    void linkLabelsLook();
    void hoverTurnsRed();
    void links_data();
    void links();
    void bugReportAddress();
    void openerAnswer_data();
    void openerAnswer();
    void openerMissing();
    void closeButton();
};

void TestAbout::texts()
{
    // The dialog is not shown here: everything compared below must already be set when the
    // constructor returns.
    TAboutF about(TestAddresses());
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(about.size(), QSize(344, 197));
    QCOMPARE(about.Label1->text(), QStringLiteral("Lumeridge"));
    QCOMPARE(about.Label8->text(), QStringLiteral("Page Editor"));
    QCOMPARE(about.Label2->text(), QStringLiteral("Версия 1.3"));
    QCOMPARE(about.Label2->toolTip(), QStringLiteral("Дата сборки - 9 ноября 2008"));
    QCOMPARE(about.Label7->text(), QStringLiteral("Quilltag Lumeridge Edition"));
    QCOMPARE(about.Label4->text(), QStringLiteral("help@maker.test"));
    QCOMPARE(about.Label9->text(), QStringLiteral("wap.maker.test/m"));
    QCOMPARE(about.Label10->text(), QStringLiteral("maker.test"));
    QCOMPARE(about.Button2->text(), QStringLiteral("Сообщить об ошибке"));
    QCOMPARE(about.Button1->text(), QStringLiteral("Закрыть"));
    QVERIFY(about.Button1->isDefault());
    QCOMPARE(about.JvNavPanelHeader1->height(), 49);
    QCOMPARE(about.Image1->size(), QSize(32, 32));
    // The list type is spelled out so that each pointer converts to QWidget *. A child of the
    // header moves with it and is drawn over its gradient.
    for (QWidget *w : std::initializer_list<QWidget *>{about.Label1, about.Label8, about.Label2, about.Label7,
                                                      about.Image1})
        QCOMPARE(w->parentWidget(), about.JvNavPanelHeader1);
}

void TestAbout::fonts_data()
{
    // Each row must stream its values in the order of these columns and with their types. A string
    // literal is stored as a QString, which fits the first column.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");
    QTest::newRow("Label1") << "Label1" << 24 << true << QColor(Qt::white);
    QTest::newRow("Label8") << "Label8" << 19 << false << QColor(Qt::white);
    QTest::newRow("Label2") << "Label2" << 12 << true << QColor(Qt::black);
    QTest::newRow("Label7") << "Label7" << 12 << true << QColor(Qt::black);
}

void TestAbout::fonts()
{
    QFETCH(QString, label);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    TAboutF about(TestAddresses());
    // The rows hold names because the labels do not exist until the dialog is built. A new row
    // needs an entry here too, as at() throws for a name it does not find.
    const std::map<QString, QLabel *> labels = {
        {QStringLiteral("Label1"), about.Label1},
        {QStringLiteral("Label8"), about.Label8},
        {QStringLiteral("Label2"), about.Label2},
        {QStringLiteral("Label7"), about.Label7},
    };
    const QLabel *l = labels.at(label);
    // families() gives the requested family, so the check does not depend on the font being
    // installed. value(0) yields an empty string for an empty list, which fails the comparison
    // instead of reading past the end.
    QCOMPARE(l->font().families().value(0), QStringLiteral("Courier New"));
    // pixelSize() is -1 for a font set in points, so this also demands a size that does not follow
    // the screen's resolution.
    QCOMPARE(l->font().pixelSize(), pixelSize);
    QCOMPARE(l->font().bold(), bold);
    QCOMPARE(l->palette().color(QPalette::WindowText), color);
}

void TestAbout::headerGradient()
{
    TAboutF about(TestAddresses());
    // grab() paints the panel and its children into a pixmap without the dialog being shown.
    const QImage image = about.JvNavPanelHeader1->grab().toImage();
    // Colour values 14923423 and 15960135: red in the low byte.
    const QColor from(159, 182, 227);
    const QColor to(71, 135, 243);
    // Allows 8 steps in each channel, because the outermost rows need not carry the exact end
    // colours. Red falls from 159 to 71 over 49 rows, nearly 2 a row, so a top row with a red of
    // 157 passes and one of 140 does not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
               && std::abs(a.blue() - b.blue()) <= 8;
    };
    const int x = image.width() - 2; // right of every label
    // Both samples share one column, so a gradient running from left to right would give them the
    // same colour and fail one of the checks.
    const QColor top = image.pixelColor(x, 0);
    const QColor bottom = image.pixelColor(x, image.height() - 1);
    QVERIFY2(near(top, from), qPrintable(top.name()));
    QVERIFY2(near(bottom, to), qPrintable(bottom.name()));
}

void TestAbout::linkLabelsLook()
{
    TAboutF about(TestAddresses());
    for (TLinkLabel *link : {about.Label4, about.Label9, about.Label10}) {
        QCOMPARE(link->TextColor(), QColor(0, 0, 255));
        QVERIFY(link->font().underline());
        QCOMPARE(link->font().pixelSize(), 12);
        QCOMPARE(link->font().families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    }
}

void TestAbout::hoverTurnsRed()
{
    TAboutF about(TestAddresses());
    about.show();
    // The pointer moves below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    for (TLinkLabel *link : {about.Label4, about.Label9, about.Label10}) {
        QTest::mouseMove(link, link->rect().center());
        // The colour follows from events, so it is polled until it changes or the time limit
        // passes.
        QTRY_COMPARE(link->TextColor(), QColor(255, 0, 0));
        // The others stay blue.
        for (TLinkLabel *other : {about.Label4, about.Label9, about.Label10}) {
            if (other != link)
                QCOMPARE(other->TextColor(), QColor(0, 0, 255));
        }
        // Moving to the button takes the pointer off the link. The link must turn blue again
        // before the next round, where it counts as one of the others.
        QTest::mouseMove(about.Button1, about.Button1->rect().center());
        QTRY_COMPARE(link->TextColor(), QColor(0, 0, 255));
    }
}

void TestAbout::links_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QUrl>("url");
    // The label shows the bare mail address, and the click has to add the mailto: scheme.
    QTest::newRow("support mail") << "Label4" << QUrl(QStringLiteral("mailto:help@maker.test"));
    QTest::newRow("maker WAP site") << "Label9" << QUrl(QStringLiteral("https://wap.maker.test/m"));
    QTest::newRow("maker site") << "Label10" << QUrl(QStringLiteral("http://maker.test"));
}

void TestAbout::links()
{
    QFETCH(QString, label);
    QFETCH(QUrl, url);
    // Made before the click, so that it is already in place when the address is handed over.
    UrlCatcher catcher;
    TAboutF about(TestAddresses());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Any name other than Label4 and Label9 ends at Label10, so a row for a further label needs
    // its own case here.
    TLinkLabel *link = label == u"Label4" ? about.Label4 : label == u"Label9" ? about.Label9 : about.Label10;
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Comparing with a list of one also fails when a single click opens the address twice.
    QCOMPARE(catcher.Wait(), QList<QUrl>{url});
}

void TestAbout::bugReportAddress()
{
    UrlCatcher catcher;
    TAboutF about(TestAddresses());
    // The text as the dialog builds it, before URL encoding: spaces and Cyrillic stand as they
    // are, and the line break is already written as the escape %0d.
    const QString expected = QStringLiteral(
        "mailto:help@maker.test?subject=Ошибка приложения Quilltag Lumeridge Edition. Версия 1.3 Quilltag "
        "Lumeridge Edition&body=Уважаемый автор программы Quilltag Lumeridge Edition!%0dМною была обнаружена "
        "ошибка. Адрес ошибки - ...");
    QCOMPARE(about.BugReportAddress(), expected);

    about.Button2->click();
    const QList<QUrl> urls = catcher.Wait();
    QCOMPARE(urls.size(), 1);
    // What was sent is a parsed URL, so its parts are checked separately before the whole text is
    // compared.
    const QUrl sent = urls.first();
    QCOMPARE(sent.scheme(), QStringLiteral("mailto"));
    QCOMPARE(sent.path(), QStringLiteral("help@maker.test"));
    // Nothing of the text is encoded beyond what a URL must; the body's
    // two sentences are parted by a carriage return.
    QCOMPARE(QUrl::fromPercentEncoding(sent.toEncoded()),
             QString(expected).replace(QStringLiteral("%0d"), QStringLiteral("\r")));
    // The break must reach the mail program as one escape. Had the percent sign been encoded
    // again, as %250D, decoding would give the characters %0D instead of a carriage return.
    QVERIFY(sent.toEncoded().contains("!%0D"));
}

void TestAbout::openerAnswer_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("reported");
    // Any exit status other than 0 counts as a failure, so 3 and 1 expect the same message. The
    // rows cover the button as well as a link label.
    QTest::newRow("bug report, no mail handler") << "Button2" << 3 << true;
    QTest::newRow("bug report, handler failed") << "Button2" << 1 << true;
    QTest::newRow("bug report, opened") << "Button2" << 0 << false;
    QTest::newRow("maker site link, no handler") << "Label10" << 3 << true;
    QTest::newRow("maker site link, opened") << "Label10" << 0 << false;
}

// The desktop's opener (a stand-in xdg-open on PATH) runs in a process of
// its own; when it exits with a failure the user is told, and the dialog
// keeps working meanwhile.

// The desktop's opener (a stand-in xdg-open on PATH) runs in a process of
// its own; when it exits with a failure the user is told.
void TestAbout::openerAnswer()
{
    QFETCH(QString, source);
    QFETCH(int, exitStatus);
    QFETCH(bool, reported);
    UrlCatcher catcher(exitStatus);
    // The watcher and its answer are set up before the click, so that the box is accepted as soon
    // as it appears.
    ModalWatcher watcher;
    if (reported)
        watcher.Expect<QMessageBox>([](QMessageBox *box) { box->accept(); });
    TAboutF about(TestAddresses());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (source == u"Button2")
        about.Button2->click();
    else
        QTest::mouseClick(about.Label10, Qt::LeftButton, {}, about.Label10->rect().center());
    // The opener must have been called exactly once, whatever its exit status. The wait that
    // follows ignores its own result: where no box is expected, running out its 300 ms is the good
    // outcome, and the count after it decides.
    QCOMPARE(catcher.Wait().size(), 1);
    (void)QTest::qWaitFor([&] { return !watcher.boxes.isEmpty(); }, reported ? 5000 : 300);
    QCOMPARE(watcher.boxes.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Авто метод потерпел неудачу."));
    // Catches boxes that no Expect() call announced, and prints them on failure.
    QVERIFY2(watcher.Unexpected().isEmpty(), qPrintable(watcher.Unexpected().join(u'\n')));
}

void TestAbout::openerMissing()
{
    UrlCatcher catcher;
    ModalWatcher watcher;
    watcher.Expect<QMessageBox>([](QMessageBox *box) { box->accept(); });
    // Read after the catcher is made, so the value put back is the one in force while the catcher
    // is at work.
    const QByteArray path = qgetenv("PATH");
    // With a folder that does not exist as the whole search path, the opener cannot be started at
    // all. This differs from openerAnswer(), where it starts and then exits with a failure.
    qputenv("PATH", "/nonexistent");
    TAboutF about(TestAddresses());
    about.Button2->click();
    // Put back at once, since the environment belongs to the whole process. The dialog therefore
    // has to look for the opener within click() itself.
    qputenv("PATH", path);
    QVERIFY(QTest::qWaitFor([&] { return !watcher.boxes.isEmpty(); }));
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Авто метод потерпел неудачу."));
}

void TestAbout::closeButton()
{
    TAboutF about(TestAddresses());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // click() runs the connected slots before it returns, so the dialog must be hidden by the next
    // line without any waiting.
    about.Button1->click();
    QVERIFY(!about.isVisible());
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
