// Failures shown in the error box: where a command runs, and, as the last
// resort, for an exception that escaped an event handler; either way the
// program goes on.
#include "app/Application.h"
#include "platform/ErrorBox.h"
#include "platform/Failure.h"
#include "tests/common/ModalWatcher.h"

#include <QTest>
#include <QTimer>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void failureShownWhereTheCommandRuns();
    void exceptionFromASlotIsShownAndTheLoopGoesOn();
};

void TestApplication::failureShownWhereTheCommandRuns()
{
    ModalWatcher watcher;
    watcher.Reject();
    bool after = false;
    const bool ran = RunCommand([&after] {
        // The throw leaves the lambda at once; after could turn true only if the command somehow
        // went on.
        throw Failure(QStringLiteral("Не удалось сохранить файл «/x/a.lm»."));
        after = true;
    });
    QVERIFY(!ran);
    QVERIFY(!after);
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Не удалось сохранить файл «/x/a.lm»."));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    // A command that does not throw gives true and adds no box, so the count stays at 1.
    QVERIFY(RunCommand([] {}));
    QCOMPARE(watcher.boxes.size(), 1);
}

void TestApplication::exceptionFromASlotIsShownAndTheLoopGoesOn()
{
    ModalWatcher watcher;
    watcher.Reject();
    // Fires only when the event loop turns inside QTRY_VERIFY, so the exception leaves an event
    // handler and not the test's own body.
    QTimer::singleShot(0, this, [] { throw Failure(QStringLiteral("Unable to write to /x/Settings.ini")); });
    bool wentOn = false;
    // Due after the throwing timer; its running shows that the loop outlived the exception.
    QTimer::singleShot(50, this, [&] { wentOn = true; });
    QTRY_VERIFY(wentOn);
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes[0].text, QStringLiteral("Unable to write to /x/Settings.ini"));
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(watcher.Unexpected().isEmpty());
}

// Written out because QTEST_MAIN would create a plain QApplication, and the test is about
// TApplication. It must exist before the test runs.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
