// The options dialog in the running program: created last at start-up with
// the stored options in its controls, opened modally by "Настройки...", and
// written back when the program ends.
#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "options/OptionsForm.h"
#include "options/UserOptions.h"
#include "tests/common/ModalWatcher.h"
#include "preview/WebEngineStart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

// Seeds the settings file, starts the program and drives its dialog through the global pointer
// OptionsF, then reads the same file back. The steps hang together: the values must be on disk
// before TProgram is built, and the result is read only after that object's scope has closed.
class TestOptionsStartup : public QObject
{
    Q_OBJECT

private slots:
    void createdLastWithTheStoredOptions();
};

void TestOptionsStartup::createdLastWithTheStoredOptions()
{
    const QString file = UserOptionsKey::Location();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // This block ends before the program starts because QSettings writes pending values out at
        // the latest when it is destroyed.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Program/L"), QStringLiteral("someone"));
        settings.setValue(QStringLiteral("Program/Images"), QStringLiteral("0"));
        settings.setValue(QStringLiteral("Program/RefreshBrowser"), QStringLiteral("1"));
    }
    {
        TProgram program;
        QList<int> createdAt;
        program.Start([&](int percent) {
            // Keeps the percentage of the first progress call that finds OptionsF set, so the list
            // holds at most one number; 99 means the dialog appeared just before the end.
            if (OptionsF && createdAt.isEmpty())
                createdAt << percent;
        });
        QCOMPARE(createdAt, QList<int>{99});
        QCOMPARE(OptionsF->Edit1->text(), QStringLiteral("someone"));
        QVERIFY(!OptionsF->CheckBox1->isChecked());
        QVERIFY(OptionsF->CheckBox2->isChecked());

        QVERIFY(Form1->N39->isEnabled());
        bool shownModally = false;
        ModalWatcher watcher;
        // Registered before the trigger, since a modal dialog holds trigger() until it closes; the
        // edit and the click must come from inside this handler.
        watcher.Expect<TOptionsF>([&](TOptionsF *options) {
            shownModally = options == OptionsF && OptionsF->focusWidget() == OptionsF->Edit1;
            OptionsF->Edit1->setText(QStringLiteral("changed"));
            QTest::mouseClick(OptionsF->Button1, Qt::LeftButton);
        });
        Form1->N39->trigger();
        QVERIFY(shownModally);
        QVERIFY(watcher.Unexpected().isEmpty());
    }
    QVERIFY(OptionsF == nullptr);
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Program/L")).toString(), QStringLiteral("changed"));
    // An option not touched in the dialog must come back with its stored value.
    QCOMPARE(settings.value(QStringLiteral("Program/Images")).toString(), QStringLiteral("0"));
}

int main(int argc, char *argv[])
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestOptionsStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_optionsstartup.moc"
