// "Создать ник..." in the real program: the builder made at start-up without
// its browser, opened modelessly, brought back rather than made twice.
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "nick/NickForm.h"
#include "preview/WebEngineStart.h"
#include "preview/WebView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

class TestNickCommand : public QObject
{
    Q_OBJECT

private slots:
    void openFromMainWindow();
};

void TestNickCommand::openFromMainWindow()
{
    {
        TProgram program;
        program.Start();
        QVERIFY(NickF != nullptr);
        QVERIFY(!NickF->isVisible());
        // Start-up leaves the builder's web engine alone.
        QVERIFY(NickF->WebBrowser1 == nullptr);
        QVERIFY(Form1->N41->isEnabled());

        Form1->show();
        Form1->N41->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(NickF));
        QVERIFY(!NickF->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(NickF->WebBrowser1 != nullptr);
        QCOMPARE(NickF->EditPreview->text(), QStringLiteral("User:Black:White;"));

        TNickF *first = NickF;
        Form1->N41->trigger();
        QVERIFY(NickF == first);
        QVERIFY(NickF->isVisible());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget *w) { return qobject_cast<TNickF *>(w) != nullptr; }),
                 1);

        QTest::mouseClick(NickF->Button1, Qt::LeftButton);
        QVERIFY(!NickF->isVisible());
        Form1->N41->trigger();
        QVERIFY(NickF->isVisible());
    }
    QVERIFY(NickF == nullptr);
}

int main(int argc, char *argv[])
{
    // As the program: before the application object exists.
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestNickCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nickcommand.moc"
