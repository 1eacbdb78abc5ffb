// Pasting into the memo and the one-line fields from a real X clipboard
// (Xvfb), also when the program that put text there has gone: Qt 6.4's own
// paste path crashes on such a clipboard.
#include "app/LMEditor.h"
#include "editor/Memo.h"
#include "preview/WebEngineStart.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace {

// xclip, in the foreground, owns an X selection with text until it is
// stopped.
class SelectionOwner
{
public:
    SelectionOwner(const QString &selection, const QByteArray &utf8)
    {
        m_xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-i"),
                                                QStringLiteral("-quiet")});
        if (!m_xclip.waitForStarted(5000))
            return;
        m_xclip.write(utf8);
        m_xclip.closeWriteChannel();
        // xclip owns the selection once it has read all of its input. Asked
        // by another xclip: the program must not have looked at the
        // clipboard while it had an owner (Qt would remember what it saw).
        m_owns = QTest::qWaitFor([&] {
            QProcess reader;
            reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-o")});
            return reader.waitForFinished(5000) && reader.readAllStandardOutput() == utf8;
        });
    }
    ~SelectionOwner() { Quit(); }

    bool Owns() const { return m_owns; }
    void Quit()
    {
        if (m_xclip.state() == QProcess::NotRunning)
            return;
        m_xclip.terminate();
        m_xclip.waitForFinished(5000);
    }

private:
    QProcess m_xclip;
    bool m_owns = false;
};

enum class Way { CtrlV, ShiftInsert, Command, MiddleButton };

void PasteInto(TMemo &memo, Way way)
{
    switch (way) {
    case Way::CtrlV:
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QTest::keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::Command:
        memo.Paste();
        break;
    case Way::MiddleButton:
        QTest::mouseClick(memo.viewport(), Qt::MiddleButton, {}, memo.cursorRect().center());
        break;
    }
}

QString SelectionFor(Way way)
{
    return way == Way::MiddleButton ? QStringLiteral("primary") : QStringLiteral("clipboard");
}

} // namespace

class TestMemoPaste : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pasteFromALivingOwner_data();
    void pasteFromALivingOwner();
    void pasteAfterTheOwnerHasGone_data();
    void pasteAfterTheOwnerHasGone();
    void pastingChild();
};

void TestMemoPaste::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestMemoPaste::pasteFromALivingOwner_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("Ctrl+V") << Way::CtrlV;
    QTest::newRow("Shift+Insert") << Way::ShiftInsert;
    QTest::newRow("paste command") << Way::Command;
    QTest::newRow("middle button, X selection") << Way::MiddleButton;
}

// A line separator from another program arrives as a line break.
void TestMemoPaste::pasteFromALivingOwner()
{
    QFETCH(Way, way);
    TMemo memo;
    memo.setPlainText(QStringLiteral("[]"));
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.moveCursor(QTextCursor::NextCharacter);
    SelectionOwner owner(SelectionFor(way), "один\xe2\x80\xa8two");
    QVERIFY(owner.Owns());
    PasteInto(memo, way);
    QCOMPARE(memo.toPlainText(), QStringLiteral("[один\ntwo]"));
}

void TestMemoPaste::pasteAfterTheOwnerHasGone_data()
{
    pasteFromALivingOwner_data();
}

// As a user meets it: text copied, its program quit, the editor started,
// then a paste with real X input. Qt's own paste path crashes there, so
// the window runs in a child process (this test again, pastingChild) whose
// end is looked at.
void TestMemoPaste::pasteAfterTheOwnerHasGone()
{
    QFETCH(Way, way);
    if (way == Way::Command)
        QSKIP("the command takes the keys' path; pastingChild runs it too");
    {
        SelectionOwner owner(SelectionFor(way), "gone");
        QVERIFY(owner.Owns());
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LM_PASTE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("pastingChild")});
    QVERIFY(child.waitForStarted());
    const auto xdotool = [](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(20000) ? QString::fromLatin1(tool.readAllStandardOutput()).trimmed() : QString();
    };
    const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^paste-child")})
                               .section(u'\n', 0, 0);
    QVERIFY(!window.isEmpty());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"), QStringLiteral("20"),
             QStringLiteral("click"), QStringLiteral("1")});
    switch (way) {
    case Way::CtrlV:
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
        break;
    case Way::ShiftInsert:
        xdotool({QStringLiteral("key"), QStringLiteral("shift+Insert")});
        break;
    default:
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                 QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("2")});
        break;
    }
    // Then typing goes on: the child ends when it sees the x.
    QTest::qWait(300);
    xdotool({QStringLiteral("type"), QStringLiteral("x")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestMemoPaste::pastingChild()
{
    if (qgetenv("LM_PASTE_CHILD").isEmpty())
        QSKIP("run by pasteAfterTheOwnerHasGone");
    TForm1 form(SiteAddresses{});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.setWindowTitle(QStringLiteral("paste-child"));
    TMemo &memo = *form.Memo1;
    memo.setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !memo.toPlainText().isEmpty(); }, 20000));
    QCOMPARE(memo.toPlainText(), QStringLiteral("x"));
    form.paste1->trigger();
    QCOMPARE(memo.toPlainText(), QStringLiteral("x"));

    // The find, replace and one-line fields paste through the clipboard's
    // text, which copes with a clipboard without owner.
    QLineEdit edit(QStringLiteral("ab"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("ab"));
}

int main(int argc, char *argv[])
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lumeridge Page Editor"));
    TestMemoPaste test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_memopaste.moc"
