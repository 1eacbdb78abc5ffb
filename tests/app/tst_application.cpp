// The exception barrier: an exception thrown from an event handler is shown
// in the error box and the program goes on.
#include "app/Application.h"
#include "platform/Failure.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void exceptionFromASlotIsShownAndTheLoopGoesOn();
};

void TestApplication::exceptionFromASlotIsShownAndTheLoopGoesOn()
{
    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box is modal: read and close it from inside its own loop.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                shown = box->text();
                icon = box->icon();
                box->accept();
            }
        }
    });
    closer.start();

    QTimer::singleShot(0, this, [] { throw Failure(QStringLiteral("Unable to write to /x/Settings.ini")); });
    bool wentOn = false;
    QTimer::singleShot(50, this, [&] { wentOn = true; });
    QTRY_VERIFY(wentOn);
    QCOMPARE(shown, QStringLiteral("Unable to write to /x/Settings.ini"));
    QCOMPARE(icon, QMessageBox::Critical);
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
