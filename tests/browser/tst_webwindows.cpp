// The windows that hold web views, on a real X display (run under Xvfb):
// the first web view of a window must not make X create the window anew
// (it shows black until the engine's first frame) nor turn the window to
// OpenGL composition, and what the screen shows of the window, from its
// showing until the page is in, has no large black area.
#include "TestServer.h"
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "browser/BrowserPage.h"
#include "nick/NickForm.h"
#include "options/UserOptions.h"
#include "platform/ProductFolders.h"
#include "preview/PagePreviewPane.h"
#include "preview/WebEngineStart.h"
#include "preview/WebView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

namespace {

// A share of black this large is a window not drawn (text, frames and the
// nick's black colour swatch stay far below it).
constexpr double BlackLimit = 0.2;
constexpr int WatchMs = 1500;

void WriteAddresses(const TestServer &server)
{
    ProductFolders::Prepare();
    QFile file(ProductFolders::SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray content = "[Addresses]\nSite=" + server.Base().toUtf8() + "\n[Settings]\nPreview=0\n";
    QVERIFY(file.write(content) == content.size());
}

// The share of pure black pixels in what the X server shows of window.
double BlackShare(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return 1;
    qsizetype black = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            black += (line[x] & 0xFFFFFF) == 0;
    }
    return double(black) / (qsizetype(shot.width()) * shot.height());
}

// Watches window on the screen until done() holds and WatchMs more have
// passed; the largest black share seen.
template <typename Done>
double WorstBlackShare(const QWidget *window, Done done)
{
    double worst = 0;
    QElapsedTimer sinceDone;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 30000) {
        worst = std::max(worst, BlackShare(window));
        if (!sinceDone.isValid() && done())
            sinceDone.start();
        if (sinceDone.isValid() && sinceDone.elapsed() > WatchMs)
            break;
        QTest::qWait(15);
    }
    return worst;
}

} // namespace

class TestWebWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nickBuilderFirstShown();
    void browserTabFirstShown();
    void previewPaneFirstShown();
};

void TestWebWindows::initTestCase()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs a real X display (the test runs under Xvfb)");
}

void TestWebWindows::cleanup()
{
    QFile::remove(ProductFolders::SettingsFile());
    QFile::remove(UserOptionsKey::Location());
}

void TestWebWindows::nickBuilderFirstShown()
{
    TProgram program;
    program.Start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The builder's own X window, made before it is shown, as showing makes it.
    const WId native = NickF->winId();

    Form1->N41->trigger();
    QVERIFY(NickF->WebBrowser1 != nullptr);
    QSignalSpy loaded(NickF->WebBrowser1, &TWebView::loadFinished);
    const double black = WorstBlackShare(NickF, [&] { return loaded.count() > 0; });
    QVERIFY(loaded.count() > 0);
    QCOMPARE(NickF->winId(), native);
    QCOMPARE(NickF->windowHandle()->surfaceType(), QSurface::RasterSurface);
    QVERIFY2(black < BlackLimit, qPrintable(QStringLiteral("%1% of the window black").arg(black * 100)));
    NickF->close();
}

void TestWebWindows::browserTabFirstShown()
{
    TestServer server;
    WriteAddresses(server);
    UserOptions options;
    options.refreshBrowser = true;
    UserOptionsKey::Write(options);
    TProgram program;
    program.Start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const WId native = Form1->winId();

    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    QVERIFY(Form1->BrowserPage1->BrowserStarted());
    QSignalSpy loaded(Form1->BrowserPage1->WebBrowser1, &TWebView::loadFinished);
    const double black = WorstBlackShare(Form1, [&] { return loaded.count() > 0; });
    QVERIFY(server.WasRequested(QStringLiteral("/")));
    QCOMPARE(Form1->winId(), native);
    QCOMPARE(Form1->windowHandle()->surfaceType(), QSurface::RasterSurface);
    QVERIFY2(black < BlackLimit, qPrintable(QStringLiteral("%1% of the window black").arg(black * 100)));
}

void TestWebWindows::previewPaneFirstShown()
{
    TProgram program;
    program.Start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const WId native = Form1->winId();

    QSignalSpy updated(Form1->PreviewPane1, &TPagePreviewPane::Updated);
    Form1->preview1->trigger();
    QVERIFY(Form1->PreviewPane1->isVisible());
    const double black = WorstBlackShare(Form1, [&] { return updated.count() > 0; });
    QVERIFY(updated.count() > 0);
    QCOMPARE(Form1->winId(), native);
    QCOMPARE(Form1->windowHandle()->surfaceType(), QSurface::RasterSurface);
    QVERIFY2(black < BlackLimit, qPrintable(QStringLiteral("%1% of the window black").arg(black * 100)));
}

int main(int argc, char *argv[])
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestWebWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webwindows.moc"
