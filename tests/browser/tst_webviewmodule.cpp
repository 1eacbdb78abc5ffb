// The web engine module as the program finds it, and every window with a web
// view when it cannot be found: a message in the view's place, and the
// window goes on working. Nothing here may reach the network.
#include "browser/BrowserPage.h"
#include "editor/Memo.h"
#include "nick/NickForm.h"
#include "preview/PagePreviewPane.h"
#include "preview/WebEngineStart.h"
#include "preview/WebView.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

class TestWebViewModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void moduleBesideTheProgram();
    void missingModuleShowsMessage_data();
    void missingModuleShowsMessage();

private:
    QTemporaryDir m_dir;
};

void TestWebViewModule::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Every program of the build tree lies one folder deep, as the installed
// program does: the module is found from the program's folder alike.
void TestWebViewModule::moduleBesideTheProgram()
{
    const QFileInfo module(TWebView::ModuleFile());
    QVERIFY2(module.isFile(), qPrintable(module.filePath()));
    QVERIFY(module.isAbsolute());
}

void TestWebViewModule::missingModuleShowsMessage_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("the browser page, shown") << QStringLiteral("browser");
    QTest::newRow("the page preview pane, shown") << QStringLiteral("preview");
    QTest::newRow("the nick builder, shown") << QStringLiteral("nick");
}

void TestWebViewModule::missingModuleShowsMessage()
{
    QFETCH(QString, window);
    // Set before the first view of the run; the module is looked for once.
    TWebView::SetModuleFile(m_dir.filePath(QStringLiteral("missing/lumeridge-webengine.so")));

    std::unique_ptr<QWidget> top;
    std::function<TWebView *()> view;
    // What the user does next in the window: it must take it without the engine.
    std::function<void()> use;
    if (window == QStringLiteral("browser")) {
        auto *page = new TBrowserPage(SiteAddresses{});
        top.reset(page);
        view = [page] { return page->WebBrowser1; };
        use = [page] {
            page->IEAddress1->setCurrentText(QStringLiteral("http://127.0.0.1:1/page"));
            page->ToolButton1->click();
            page->ToolButton4->click();
            page->ToolButton19->click();
            page->ToolButton5->click();
            QCOMPARE(page->HeaderText(1), QStringLiteral("http://127.0.0.1:1/page"));
        };
    } else if (window == QStringLiteral("preview")) {
        top = std::make_unique<QWidget>();
        auto *memo = new TMemo(top.get());
        auto *pane = new TPagePreviewPane(memo, QStringLiteral("http://127.0.0.1:1"), top.get());
        pane->hide();
        view = [pane] { return pane->WebView(); };
        use = [memo] {
            memo->setPlainText(QStringLiteral("Привет ^b^мир^"));
            QTest::qWait(2 * TPagePreviewPane::DelayMs);
        };
        top->show();
        pane->show();
    } else {
        auto *form = new TNickF(m_dir.filePath(QStringLiteral("nick.htm")));
        top.reset(form);
        view = [form] { return form->WebBrowser1; };
        use = [form] {
            form->Edit1->setText(QStringLiteral("Anna"));
            form->Button5->click();
            QVERIFY(QFileInfo(form->PreviewFile()).isFile());
        };
    }
    top->resize(640, 480);
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top.get()));

    QTRY_VERIFY(view() != nullptr);
    TWebView *shown = view();
    QVERIFY(!shown->EngineLoaded());
    QLabel *message = shown->MissingMessage();
    QVERIFY(message != nullptr);
    QTRY_VERIFY(message->isVisible());
    QVERIFY2(message->text().contains(QStringLiteral("не удалось загрузить модуль веб-движка")),
             qPrintable(message->text()));
    // The reason, for whoever looks closer.
    QVERIFY(message->toolTip().contains(QStringLiteral("missing")));

    use();
    QVERIFY(shown->url().isEmpty());
    QVERIFY(message->isVisible());
}

int main(int argc, char *argv[])
{
    // As the program: before the application object exists.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestWebViewModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webviewmodule.moc"
