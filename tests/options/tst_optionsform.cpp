// The options dialog against a real secret store: defaults, the round trip,
// the password never in the clear, earlier plain-text and unreadable values,
// a store that is missing or never answers, and the image flag.
#include "core/UserOptionsModel.h"
#include "options/OptionsForm.h"
#include "options/PasswordVault.h"
#include "options/UserOptions.h"
#include "platform/Failure.h"
#include "tests/common/ModalWatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

// Tells a process that it is the child of noStoreReachable(). initTestCase() and
// childWithoutStore() spell these two variable names out again, so a change must be made in both
// places.
const QString ChildVariable = QStringLiteral("LM_OPTIONS_CHILD");
const QString ChildExpectVariable = QStringLiteral("LM_OPTIONS_CHILD_EXPECT");
// Latin and Cyrillic letters with digits: distinctive enough that finding it in a file means the
// password was written there.
const QString TypedInChild = QStringLiteral("Typed-Пароль-9731");

// Runs a keychain job to its end; the store of the test run answers at once.
bool Finish(QKeychain::Job &job)
{
    // The jobs live on the caller's stack, and a job deletes itself after finishing by default,
    // which would free memory that is not on the heap.
    job.setAutoDelete(false);
    // Without a reachable store the job must fail, not fall back to keeping the key unprotected in
    // a settings file.
    job.setInsecureFallback(false);
    // The spy is connected before the start, so a job that finishes very early is not missed.
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    // wait() looks for a further signal, so one already recorded has to be checked for first.
    // Otherwise a finished job would cost the full 10 seconds and count as failed.
    return !finished.isEmpty() || finished.wait(10000);
}

// The key as the store holds it; empty when there is none.
QByteArray StoredKey()
{
    QKeychain::ReadPasswordJob job(PasswordVault::StoreService());
    job.setKey(PasswordVault::StoreKey());
    // A failed or timed-out read gives the same empty result as a missing key. Tests that need a
    // key therefore compare its size or open a value with it.
    if (!Finish(job) || job.error() != QKeychain::NoError)
        return {};
    return job.binaryData();
}

bool PutKey(const QByteArray &key)
{
    QKeychain::WritePasswordJob job(PasswordVault::StoreService());
    job.setKey(PasswordVault::StoreKey());
    // The key is raw bytes and may contain zeros or invalid UTF-8, so it is stored as binary data
    // and not as text.
    job.setBinaryData(key);
    return Finish(job) && job.error() == QKeychain::NoError;
}

// A missing key counts as success, so this can run before each test whether or not the last one
// left a key behind.
bool RemoveKey()
{
    QKeychain::DeletePasswordJob job(PasswordVault::StoreService());
    job.setKey(PasswordVault::StoreKey());
    return Finish(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

// Takes the configuration folder as a parameter because noStoreReachable() needs the path inside
// the child's home, not the one this process uses.
QString OptionsFile(const QString &configHome)
{
    return configHome + QStringLiteral("/LM VizeZevura/Options.conf");
}

// Replaces the whole file with exact bytes, so a test can supply content that QSettings itself
// would not write. A failure aborts the program, as a test without its fixture would prove
// nothing.
void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
}

// A missing value gives an invalid QVariant. The type matters as well: a protected password reads
// back as a QByteArray, a plain one as a string.
QVariant StoredValue(const QString &path, const QString &name)
{
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(QStringLiteral("Program/") + name);
}

// Changes one value and keeps the others in the file. The QSettings object writes to disk when it
// is destroyed, so the file is up to date on return.
void SetStoredValue(const QString &path, const QString &name, const QVariant &value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Program/") + name, value);
}

// Every file under folder that holds the bytes, as they are or in Base64.
QStringList FilesHolding(const QString &folder, const QByteArray &bytes)
{
    // The last Base64 group depends on the bytes that follow, so the form without its last 4
    // characters also finds a secret at the start of longer data. For a 32-byte key that leaves 40
    // of 44 characters, which cover the first 30 bytes. The secret must have at least 4 bytes:
    // with 1 to 3 the shortened form is empty and matches every file.
    const QList<QByteArray> needles = {bytes, bytes.toBase64(), bytes.toBase64().chopped(4), bytes.toHex()};
    QStringList found;
    // Hidden entries must be included, because folders such as .config and .local are where a leak
    // would be likely.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The System filter also lets sockets and FIFOs through, and opening a FIFO could block
        // the search.
        if (!QFileInfo(path).isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QByteArray &needle : needles) {
            if (content.contains(needle)) {
                found << path;
                // One match is enough, so a file is listed once however many forms of the secret
                // it holds.
                break;
            }
        }
    }
    return found;
}

// Every file under folder that holds the password in any of the ways it
// could leak: its UTF-8 or UTF-16 bytes, or those in Base64 or hex.
QStringList FilesHolding(const QString &folder, const QString &password)
{
    // The bytes as QString keeps them in memory, two for each UTF-16 unit. The view is copied into
    // the QByteArray, so it does not depend on the string's buffer afterwards.
    const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    return FilesHolding(folder, password.toUtf8()) + FilesHolding(folder, utf16);
}

// The dialog over a model of its own, as the program pairs them for a run.
struct OptionsModelHolder
{
    TUserOptionsModel model;
};

// The holder must stay the first base. Bases are built in order and destroyed in reverse, so the
// model exists before TOptionsF takes a reference to it and outlives the write that the dialog's
// destructor makes. As a plain member it would be built after the dialog and destroyed before it.
class OptionsDialog : private OptionsModelHolder, public TOptionsF
{
public:
    OptionsDialog() : TOptionsF(OptionsModelHolder::model) {}
    TUserOptionsModel &Options() { return OptionsModelHolder::model; }
};

// The texts of the message boxes seen.
QStringList BoxTexts(const ModalWatcher &watcher)
{
    QStringList texts;
    for (const ModalWatcher::Box &box : watcher.boxes)
        texts << box.text;
    return texts;
}

} // namespace

// The tests share two things outside the class, the options file and the key in the secret store.
// init() clears both before each test and each data row, so no case depends on an earlier one.
// Many tests put the dialog in an inner block because its destructor writes the values, and they
// read the file after that block.
class TestOptionsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstRunDefaults();
    void emptyPasswordLeavesTheStoreAlone();
    void switchesReadByTheIntegerRule_data();
    void switchesReadByTheIntegerRule();
    void roundTripThroughTheStore();
    void keptWhenTheDialogCloses();
    void unchangedPasswordKeepsItsStoredForm();
    void plainTextFromAnEarlierInstallation_data();
    void plainTextFromAnEarlierInstallation();
    void undecryptableValue_data();
    void undecryptableValue();
    void valueKeptWhileTheStoreHasNoKey();
    void imageFlagAtCreation_data();
    void imageFlagAtCreation();
    void buttonsOnlyClose_data();
    void buttonsOnlyClose();
    void writeFailureNamesTheValue();
    void fifoInPlaceReadsAsMissing();
    void damagedFileReplacedByAGoodOne_data();
    void damagedFileReplacedByAGoodOne();
    void fileAndFolderOwnerOnly_data();
    void fileAndFolderOwnerOnly();
    void dialogEditsTheModel();
    void noStoreReachable_data();
    void noStoreReachable();

    // Not a test of its own: the program run by noStoreReachable.
    void childWithoutStore();

private:
    // Set once in initTestCase(). The fixture code and childWithoutStore() use it to tell the
    // child process from the normal run.
    bool m_child = false;
};

void TestOptionsForm::initTestCase()
{
    m_child = qEnvironmentVariableIsSet("LM_OPTIONS_CHILD");
    // The child has no working store, so trying one here would fail before its test began.
    if (m_child)
        return;
    // A skip in initTestCase() skips the whole class, since nearly all tests need the store.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the session bus with an unlocked keyring that scripts/test.sh starts");
    // The test run's own, unlocked keyring must answer.
    QVERIFY(PutKey(PasswordVault::NewKey()));
    // Writing a key and then deleting it shows that the keyring takes both operations, and leaves
    // it without a key.
    QVERIFY(RemoveKey());
}

void TestOptionsForm::init()
{
    if (m_child)
        return;
    // The result is not checked because the file is often missing at this point.
    QFile::remove(UserOptionsKey::Location());
    QVERIFY(RemoveKey());
}

void TestOptionsForm::firstRunDefaults()
{
    // The file must lie under the configuration folder of the test run, as the tests delete and
    // overwrite it.
    QCOMPARE(UserOptionsKey::Location(), OptionsFile(qEnvironmentVariable("XDG_CONFIG_HOME")));
    OptionsDialog form;
    // FormCreate() loads the stored values into the model and the controls, so the tests call it
    // themselves after constructing the dialog.
    form.FormCreate();
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройки"));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral("Персональня страница"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Логин:"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Пароль:"));
    QCOMPARE(form.CheckBox1->text(), QStringLiteral("Загружать изображения"));
    QCOMPARE(form.CheckBox2->text(), QStringLiteral("Обновлять браузер при запуске"));
    QCOMPARE(form.Button2->text(), QStringLiteral("OK"));
    QCOMPARE(form.Button1->text(), QStringLiteral("Отмена"));
    QVERIFY(form.Button2->isDefault());
    QCOMPARE(form.Edit2->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Edit2), int(u'*'));
    QVERIFY(form.width() >= 264 && form.height() >= 175);
    // Equal minimum and maximum sizes mean the user cannot resize the dialog. The check before it
    // sets only a lower bound, so larger fonts may widen it.
    QCOMPARE(form.minimumSize(), form.maximumSize());

    QCOMPARE(form.Edit1->text(), QString());
    QCOMPARE(form.Edit2->text(), QString());
    // The two switches have opposite defaults: images on, browser refresh off. Other tests rely on
    // this to recognise a default.
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(!form.CheckBox2->isChecked());
}

void TestOptionsForm::emptyPasswordLeavesTheStoreAlone()
{
    {
        // The block ends the dialog's life without any button being pressed, so the values read
        // below come from the write in its destructor.
        OptionsDialog form;
        form.FormCreate();
        form.Edit1->setText(QStringLiteral("user"));
    }
    const QString file = UserOptionsKey::Location();
    QCOMPARE(StoredValue(file, QStringLiteral("L")).toString(), QStringLiteral("user"));
    // Even an empty password is stored as a byte array. This keeps it apart from the plain string
    // of an earlier installation.
    QCOMPARE(StoredValue(file, QStringLiteral("P")).typeId(), QMetaType::QByteArray);
    QCOMPARE(StoredValue(file, QStringLiteral("P")).toByteArray(), QByteArray());
    QCOMPARE(StoredValue(file, QStringLiteral("Images")).toString(), QStringLiteral("1"));
    QCOMPARE(StoredValue(file, QStringLiteral("RefreshBrowser")).toString(), QStringLiteral("0"));
    // With no password to protect, no key may be created in the store.
    QCOMPARE(StoredKey(), QByteArray());
}

void TestOptionsForm::switchesReadByTheIntegerRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("refresh");
    // Both switches are given the same text. A number sets them alike, 0 for off and anything else
    // for on, while unusable text leaves them at their differing defaults.
    QTest::newRow("one") << QByteArray("1") << true << true;
    QTest::newRow("zero") << QByteArray("0") << false << false;
    QTest::newRow("any other number") << QByteArray("-7") << true << true;
    // The 0x prefix has to be understood: were it treated as text, images would take its default
    // and be on.
    QTest::newRow("hexadecimal zero") << QByteArray("0x0") << false << false;
    QTest::newRow("not a number gives the defaults") << QByteArray("yes") << true << false;
    QTest::newRow("empty gives the defaults") << QByteArray("") << true << false;
}

void TestOptionsForm::switchesReadByTheIntegerRule()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, images);
    QFETCH(bool, refresh);
    WriteFile(UserOptionsKey::Location(),
              "[Program]\nL=somebody\nImages=" + text + "\nRefreshBrowser=" + text + "\n");
    OptionsDialog form;
    form.FormCreate();
    QCOMPARE(form.Edit1->text(), QStringLiteral("somebody"));
    QCOMPARE(form.CheckBox1->isChecked(), images);
    QCOMPARE(form.CheckBox2->isChecked(), refresh);
}

void TestOptionsForm::roundTripThroughTheStore()
{
    // Mixes Cyrillic, Latin and punctuation, so a loss in any text conversion would show.
    const QString password = QStringLiteral("пароль-Secret!42");
    {
        OptionsDialog form;
        form.FormCreate();
        form.Edit1->setText(QStringLiteral("Логин user"));
        form.Edit2->setText(password);
        form.CheckBox1->setChecked(false);
        form.CheckBox2->setChecked(true);
    }
    const QString file = UserOptionsKey::Location();
    const QByteArray key = StoredKey();
    QCOMPARE(key.size(), 32);
    const QVariant stored = StoredValue(file, QStringLiteral("P"));
    QCOMPARE(stored.typeId(), QMetaType::QByteArray);
    // The first byte of a protected value names its format. undecryptableValue_data() alters this
    // byte to imitate an unknown one.
    QCOMPARE(stored.toByteArray().at(0), PasswordVault::FormatVersion);
    // Open() returns an optional, and comparing with a filled one fails both for a value that
    // cannot be opened and for a wrong password.
    QCOMPARE(PasswordVault::Open(key, stored.toByteArray()), std::optional<QString>(password));
    QCOMPARE(StoredValue(file, QStringLiteral("Images")).toString(), QStringLiteral("0"));
    QCOMPARE(StoredValue(file, QStringLiteral("RefreshBrowser")).toString(), QStringLiteral("1"));
    // The whole home folder is searched, not just the options file, so copies, temporary files and
    // the keyring's own files are covered. The key is looked for as well, since a readable key
    // would expose the password.
    QCOMPARE(FilesHolding(QDir::homePath(), password), QStringList());
    QCOMPARE(FilesHolding(QDir::homePath(), key), QStringList());

    // A second dialog with a model of its own, so the values can only have come from the file and
    // the store.
    OptionsDialog again;
    again.FormCreate();
    QCOMPARE(again.Edit1->text(), QStringLiteral("Логин user"));
    QCOMPARE(again.Edit2->text(), password);
    QVERIFY(!again.CheckBox1->isChecked());
    QVERIFY(again.CheckBox2->isChecked());
}

// Written as the dialog closes, not only at exit: a crash afterwards loses
// nothing.
void TestOptionsForm::keptWhenTheDialogCloses()
{
    const QString password = QStringLiteral("closed-Secret7");
    OptionsDialog form;
    form.FormCreate();
    form.Edit1->setText(QStringLiteral("anna"));
    form.Edit2->setText(password);
    form.CheckBox1->setChecked(false);
    // The dialog object is still alive when the file is read below, so the values must have been
    // written by the click and not by the destructor.
    form.Button2->click();
    const QString file = UserOptionsKey::Location();
    QCOMPARE(StoredValue(file, QStringLiteral("L")).toString(), QStringLiteral("anna"));
    QCOMPARE(StoredValue(file, QStringLiteral("Images")).toString(), QStringLiteral("0"));
    QCOMPARE(PasswordVault::Open(StoredKey(), StoredValue(file, QStringLiteral("P")).toByteArray()),
             std::optional<QString>(password));
}

void TestOptionsForm::unchangedPasswordKeepsItsStoredForm()
{
    {
        OptionsDialog form;
        form.FormCreate();
        form.Edit2->setText(QStringLiteral("kept"));
    }
    // The stored bytes are kept for comparison, not just the password they open to: closing
    // without an edit must not seal the same password again.
    const QByteArray first = StoredValue(UserOptionsKey::Location(), QStringLiteral("P")).toByteArray();
    {
        OptionsDialog form;
        form.FormCreate();
        // Shows that the value was really loaded, so the unchanged bytes below are not merely the
        // result of a failed read.
        QCOMPARE(form.Edit2->text(), QStringLiteral("kept"));
    }
    QCOMPARE(StoredValue(UserOptionsKey::Location(), QStringLiteral("P")).toByteArray(), first);
}

void TestOptionsForm::plainTextFromAnEarlierInstallation_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain text") << QByteArray("P=OldPass7") << QStringLiteral("OldPass7");
    QTest::newRow("quoted, with a comma") << QByteArray("P=\"old,Pass7\"") << QStringLiteral("old,Pass7");
    // QSettings splits an unquoted comma into a list, here old and Pass7. The loader has to join
    // the parts again, or the password would be lost or cut short.
    QTest::newRow("unquoted comma") << QByteArray("P=old,Pass7") << QStringLiteral("old,Pass7");
    QTest::newRow("cyrillic") << QByteArray("P=Старый7") << QStringLiteral("Старый7");
}

void TestOptionsForm::plainTextFromAnEarlierInstallation()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, password);
    // Written as raw text because SetStoredValue() would quote the value itself and the unquoted
    // row could not be tested.
    WriteFile(UserOptionsKey::Location(), "[Program]\nL=user\n" + line + "\n");
    {
        OptionsDialog form;
        form.FormCreate();
        QCOMPARE(form.Edit2->text(), password);
    }
    // The password was loaded but not edited. Closing the dialog alone must turn the plain string
    // into a protected value and create the key for it.
    const QVariant stored = StoredValue(UserOptionsKey::Location(), QStringLiteral("P"));
    QCOMPARE(stored.typeId(), QMetaType::QByteArray);
    QCOMPARE(PasswordVault::Open(StoredKey(), stored.toByteArray()), std::optional<QString>(password));
    // The old plain text must be gone from the options file and must not survive in a copy next to
    // it.
    QCOMPARE(FilesHolding(QDir::homePath(), password), QStringList());

    OptionsDialog again;
    again.FormCreate();
    QCOMPARE(again.Edit2->text(), password);
}

void TestOptionsForm::undecryptableValue_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replacedByEmpty");
    // Sealed with a key that is thrown away at once, so no key in the store can open it.
    const QByteArray sealed = PasswordVault::Seal(PasswordVault::NewKey(), QStringLiteral("foreign"));
    QByteArray otherVersion = sealed;
    // Only the format byte changes, the rest stays a well-formed value.
    otherVersion[0] = 9;
    QTest::newRow("sealed with another key") << sealed << QString() << true;
    QTest::newRow("unknown version") << otherVersion << QString() << true;
    // Three bytes, too few for a sealed value, so this checks that the length is tested before the
    // parts are read.
    QTest::newRow("too short") << QByteArray("\x01\x02\x03") << QString() << true;
    QTest::newRow("another key, then a password typed") << sealed << QStringLiteral("fresh-One") << false;
}

void TestOptionsForm::undecryptableValue()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(bool, replacedByEmpty);
    // A key has to be present in this test. It shows that the store is open and that the value is
    // beyond recovery, so it may be replaced. Without a key it would be kept, as
    // valueKeptWhileTheStoreHasNoKey() checks.
    QVERIFY(PutKey(PasswordVault::NewKey()));
    SetStoredValue(UserOptionsKey::Location(), QStringLiteral("P"), stored);
    ModalWatcher boxes;
    {
        OptionsDialog form;
        form.FormCreate();
        QCOMPARE(form.Edit2->text(), QString());
        if (!typed.isEmpty())
            form.Edit2->setText(typed);
    }
    // An unreadable password is dropped silently: the user sees an empty field and no message.
    QCOMPARE(BoxTexts(boxes), QStringList());
    const QByteArray now = StoredValue(UserOptionsKey::Location(), QStringLiteral("P")).toByteArray();
    // With nothing typed, the useless value gives way to an empty one. A typed password is sealed,
    // and must open with the key now in the store.
    if (replacedByEmpty)
        QCOMPARE(now, QByteArray());
    else
        QCOMPARE(PasswordVault::Open(StoredKey(), now), std::optional<QString>(typed));
}

// A locked keyring says "no such entry" too, so without a key in the store a
// protected value is kept for a later run, unless a new password replaces it.
void TestOptionsForm::valueKeptWhileTheStoreHasNoKey()
{
    // init() has removed the key and this one is not stored, so the value cannot be opened in this
    // test.
    const QByteArray sealed = PasswordVault::Seal(PasswordVault::NewKey(), QStringLiteral("locked-away"));
    SetStoredValue(UserOptionsKey::Location(), QStringLiteral("P"), sealed);
    {
        OptionsDialog form;
        form.FormCreate();
        QCOMPARE(form.Edit2->text(), QString());
    }
    // The field was empty when the dialog closed, yet the stored bytes must be the same as before
    // and not an empty password.
    QCOMPARE(StoredValue(UserOptionsKey::Location(), QStringLiteral("P")).toByteArray(), sealed);
    {
        OptionsDialog form;
        form.FormCreate();
        form.Edit2->setText(QStringLiteral("new-One"));
    }
    const QByteArray now = StoredValue(UserOptionsKey::Location(), QStringLiteral("P")).toByteArray();
    // Typing a password creates a key in the store, and the value that was being kept is replaced.
    QCOMPARE(PasswordVault::Open(StoredKey(), now), std::optional<QString>(QStringLiteral("new-One")));
}

void TestOptionsForm::imageFlagAtCreation_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<bool>>("emitted");
    // The model starts with images on, so loading 0 is a change and is signalled once with false.
    // Loading 1, or nothing, changes nothing and sends no signal.
    QTest::newRow("stored off") << QByteArray("[Program]\nImages=0\n") << QList<bool>{false};
    QTest::newRow("stored on") << QByteArray("[Program]\nImages=1\n") << QList<bool>{};
    QTest::newRow("missing") << QByteArray() << QList<bool>{};
}

void TestOptionsForm::imageFlagAtCreation()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<bool>, emitted);
    // Empty content stands for no file at all, as init() has already removed it.
    if (!content.isEmpty())
        WriteFile(UserOptionsKey::Location(), content);
    OptionsDialog form;
    // Connected before FormCreate(), because the signal under test is sent while the values load.
    QSignalSpy spy(&form.Options(), &TUserOptionsModel::ImagesChanged);
    form.FormCreate();
    QList<bool> seen;
    for (const QList<QVariant> &arguments : spy)
        seen << arguments.at(0).toBool();
    QCOMPARE(seen, emitted);
    // A row that expects a signal expects images off, so an empty list means the box stays ticked.
    QCOMPARE(form.CheckBox1->isChecked(), emitted.isEmpty());
}

void TestOptionsForm::buttonsOnlyClose_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    // Отмена closes with a different result but keeps the edits just as OK does. The checks after
    // the click are therefore the same for both rows.
    QTest::newRow("Отмена") << false;
}

void TestOptionsForm::buttonsOnlyClose()
{
    QFETCH(bool, ok);
    ModalWatcher boxes;
    {
        OptionsDialog form;
        form.FormCreate();
        QSignalSpy images(&form.Options(), &TUserOptionsModel::ImagesChanged);
        form.show();
        // Focus, key presses and mouse clicks are tested on a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.focusWidget(), form.Edit1);
        QTest::keyClicks(form.Edit1, QStringLiteral("me"));
        QTest::keyClicks(form.Edit2, QStringLiteral("typed-Secret5"));
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        // Images start on, so one click turns them off and the model reports it at once, before
        // any button closes the dialog.
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.at(0).at(0).toBool(), false);
        QTest::mouseClick(ok ? form.Button2 : form.Button1, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(form.Edit1->text(), QStringLiteral("me"));
        QCOMPARE(form.Edit2->text(), QStringLiteral("typed-Secret5"));
        QVERIFY(!form.CheckBox1->isChecked());
    }
    QCOMPARE(BoxTexts(boxes), QStringList());
    // The first dialog has been destroyed by now, so this one shows what reached the disk after
    // either button.
    OptionsDialog again;
    again.FormCreate();
    QCOMPARE(again.Edit1->text(), QStringLiteral("me"));
    QCOMPARE(again.Edit2->text(), QStringLiteral("typed-Secret5"));
    QVERIFY(!again.CheckBox1->isChecked());
}

// A FIFO where the file should be would block start-up until some process
// wrote to it: it reads as a missing file, and the write puts a real file
// in its place. Guarded: a blocked read is released by a writer, and fails.
void TestOptionsForm::fifoInPlaceReadsAsMissing()
{
    const QString file = UserOptionsKey::Location();
    // init() removes the file but does not create its folder, which mkfifo needs.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {file}), 0);
    // The read runs on another thread, so that this one can give up waiting.
    auto reading = std::async(std::launch::async, [] { return UserOptionsKey::Read(); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the FIFO for writing releases a blocked open, and closing it ends the data, so
        // the reading thread can finish.
        QFile writer(file);
        if (writer.open(QIODevice::WriteOnly))
            writer.close();
        // The thread must end before the test returns. The future's destructor would wait for it
        // in any case.
        reading.wait();
        QFAIL("reading the options blocked on the FIFO");
    }
    QCOMPARE(reading.get().login, QString());
    UserOptions options;
    options.login = QStringLiteral("anna");
    UserOptionsKey::Write(options);
    // The write has to replace the FIFO with a regular file, not send the data into it.
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(UserOptionsKey::Read().login, QStringLiteral("anna"));
}

void TestOptionsForm::damagedFileReplacedByAGoodOne_data()
{
    QTest::addColumn<QByteArray>("content");
    // The length is given because the content begins with a zero byte: taken as a C string it
    // would be empty. All 19 bytes count, including the zero.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff[[[=\n\x01L=\xfe\n\x89PNG\r\n\x1a", 19);
    QTest::newRow("text with a broken section header") << QByteArray("[Program\nL=old\nImages=1\n");
}

// A file QSettings cannot parse stopped the writes after "L": the password
// typed in this run and both switches were lost.
void TestOptionsForm::damagedFileReplacedByAGoodOne()
{
    QFETCH(QByteArray, content);
    WriteFile(UserOptionsKey::Location(), content);
    const QString password = QStringLiteral("damaged-Secret5");
    ModalWatcher watcher; // a refused write would show its error box
    {
        OptionsDialog form;
        form.FormCreate();
        form.Edit1->setText(QStringLiteral("anna"));
        form.Edit2->setText(password);
        form.CheckBox1->setChecked(false);
        form.CheckBox2->setChecked(true);
    }
    // Checked after the dialog is gone, so the write in its destructor is covered too.
    QCOMPARE(watcher.Unexpected(), QStringList());
    const QString file = UserOptionsKey::Location();
    OptionsDialog again;
    again.FormCreate();
    QCOMPARE(again.Edit1->text(), QStringLiteral("anna"));
    QCOMPARE(again.Edit2->text(), password);
    QVERIFY(!again.CheckBox1->isChecked());
    QVERIFY(again.CheckBox2->isChecked());
    // The options file must be the only file left in its folder: no temporary, lock or backup file
    // may remain after the damaged one is replaced.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

void TestOptionsForm::fileAndFolderOwnerOnly_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    // A mask of 0 removes no permissions, so the rights must be set by the code itself and not be
    // left to the user's settings.
    QTest::newRow("umask 000") << 0;
}

// The file holds the login: no other local user may read it.
void TestOptionsForm::fileAndFolderOwnerOnly()
{
    QFETCH(int, mask);
    const QString file = UserOptionsKey::Location();
    // The folder is removed so that the write has to create it, which puts the folder's own rights
    // under test.
    QVERIFY(QDir(QFileInfo(file).path()).removeRecursively());
    // The mask belongs to the whole process, so it is changed just around the two writes and put
    // back before any check can leave the test.
    const mode_t old = ::umask(mode_t(mask));
    UserOptions options;
    options.login = QStringLiteral("anna");
    UserOptionsKey::Write(options);
    // The second write meets an existing file, and replacing or rewriting it must not loosen its
    // rights.
    UserOptionsKey::Write(options);
    ::umask(old);
    // Keeps the nine permission bits and drops the file type. A failed stat() gives -1, which
    // equals no expected mode.
    const auto mode = [](const QString &path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(QFileInfo(file).path()), 0700);
    QCOMPARE(mode(file), 0600);
}

void TestOptionsForm::writeFailureNamesTheValue()
{
    // init() cannot clear away what this test creates, as QFile::remove() does not delete folders.
    // The test therefore removes it at its end.
    const QString file = UserOptionsKey::Location();
    QVERIFY(QDir().mkpath(file)); // a folder where the file should be
    OptionsDialog form;
    form.FormCreate();
    try {
        // Called directly so that the exception can be caught here, since one leaving a destructor
        // would end the program.
        form.FormDestroy();
        QFAIL("the write should have failed");
    } catch (const Failure &failure) {
        // L is the value named in the message, followed by the full path of the file.
        QCOMPARE(failure.text(), QStringLiteral("Не удалось записать параметр «L» в %1").arg(file));
    }
    QVERIFY(QDir(file).removeRecursively()); // lets the destructor's own write succeed
}

// Typing and ticking change the model at once; a change of the model shows
// in the controls.
void TestOptionsForm::dialogEditsTheModel()
{
    // FormCreate() is not called, so the model keeps its built-in defaults: one click turns images
    // off and the other turns refreshing on.
    OptionsDialog form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(form.Edit1, QStringLiteral("anna"));
    QTest::keyClicks(form.Edit2, QStringLiteral("pw"));
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
    QCOMPARE(form.Options().Login(), QStringLiteral("anna"));
    QCOMPARE(form.Options().Password(), QStringLiteral("pw"));
    QVERIFY(!form.Options().Images());
    QVERIFY(form.Options().RefreshBrowser());

    // The opposite direction: the model is changed in code, and the controls must follow without
    // the dialog being reopened.
    form.Options().SetLogin(QStringLiteral("bob"));
    form.Options().SetImages(true);
    QCOMPARE(form.Edit1->text(), QStringLiteral("bob"));
    QVERIFY(form.CheckBox1->isChecked());
    // Clears the typed password before the dialog goes, so closing it has nothing to protect and
    // puts no key in the store.
    form.Options().SetPassword(QString());
    form.hide();
}

void TestOptionsForm::noStoreReachable_data()
{
    QTest::addColumn<bool>("silentBus");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("loaded");
    const QByteArray sealed = PasswordVault::Seal(PasswordVault::NewKey(), QStringLiteral("earlier"));
    // An invalid QVariant means that the file has no password entry. The same value is compared
    // after the run, so the child must not add one either.
    QTest::newRow("no bus, first run") << false << QVariant() << QString();
    QTest::newRow("no bus, protected value kept") << false << QVariant(sealed) << QString();
    // A plain password needs no key, so it is loaded and shown. It stays a plain string in the
    // file because it cannot be protected without the store.
    QTest::newRow("no bus, plain value kept as it was") << false << QVariant(QStringLiteral("Plain5")) << "Plain5";
    QTest::newRow("bus that never answers, protected value kept") << true << QVariant(sealed) << QString();
}

// The program runs in a child process whose session bus is gone or never
// answers. It must finish, keep the stored value exactly, tell the user once
// and write the typed password nowhere.
void TestOptionsForm::noStoreReachable()
{
#ifndef Q_OS_LINUX
    QSKIP("the store is reached over the session bus on Linux only");
#endif
    QFETCH(bool, silentBus);
    QFETCH(QVariant, stored);
    QFETCH(QString, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    for (const QString &sub : {QStringLiteral("/.config"), QStringLiteral("/.local/share"), QStringLiteral("/.cache"),
                               QStringLiteral("/run")})
        QVERIFY(QDir().mkpath(home + sub));
    // UserOptionsKey::Location() would give this process's file, so the path is built from the
    // child's folder.
    const QString file = OptionsFile(config);
    WriteFile(file, "[Program]\nL=user\n");
    if (stored.isValid())
        SetStoredValue(file, QStringLiteral("P"), stored);

    const QString bus = dir.filePath(QStringLiteral("bus"));
    // The server listens but does not reply, so a client connects and then waits. Without it the
    // socket path does not exist and connecting fails at once.
    QLocalServer silent;
    if (silentBus)
        QVERIFY(silent.listen(bus));

    // The child inherits the environment, and the folders and the bus address are then replaced.
    // It therefore works entirely inside the temporary folder and cannot reach the keyring of the
    // test run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(ChildVariable, QStringLiteral("1"));
    // The child cannot see the row's data, so the password it should find loaded is passed in a
    // variable.
    env.insert(ChildExpectVariable, loaded);
    QProcess child;
    child.setProcessEnvironment(env);
    // Errors and normal output are read together, so a failure inside the child is shown in full
    // by this test.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same test program is started again with one test named, so the other tests do not run in
    // the child.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutStore")});
    // Far longer than the store's time limit: only a hang gets here.
    if (!child.waitForFinished(90000)) {
        child.kill();
        // Waits for the killed process to be gone before its QProcess object and the temporary
        // folder are destroyed.
        child.waitForFinished();
        QFAIL("the program hung on the secret store");
    }
    const QByteArray output = child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QFAIL(output.constData());

    // Compares the type as well as the content: a plain string must not have become a byte array,
    // and a missing value must still be missing.
    QCOMPARE(StoredValue(file, QStringLiteral("P")), stored);
    QCOMPARE(StoredValue(file, QStringLiteral("L")).toString(), QStringLiteral("user"));
    // The fixture had no such entry, so its presence shows that the child saved the other values
    // although the password could not be protected.
    QCOMPARE(StoredValue(file, QStringLiteral("Images")).toString(), QStringLiteral("1"));
    // Searches everything the child could write under its home, including cache and run folders.
    QCOMPARE(FilesHolding(dir.path(), TypedInChild), QStringList());
}

void TestOptionsForm::childWithoutStore()
{
    // The test is a slot like the others, so it also comes up in the normal run and steps aside
    // there.
    if (!m_child)
        QSKIP("runs only as the child process of noStoreReachable");
    ModalWatcher boxes;
    {
        OptionsDialog form;
        form.FormCreate();
        QCOMPARE(form.Edit2->text(), qEnvironmentVariable("LM_OPTIONS_CHILD_EXPECT"));
        form.show();
        // A typed password is what cannot be saved here. The one loaded earlier would simply keep
        // its stored form.
        form.Edit2->setText(TypedInChild);
        // Prepared before the click, because the box opens while the dialog is closing and would
        // hold up the test until answered.
        boxes.Reject();
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(BoxTexts(boxes), QStringList{TOptionsF::PasswordNotSavedText()});
        // Closing a second time, now with the other button, meets the same missing store but must
        // not repeat the message.
        form.show();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // The password could not be saved, yet it stays in the dialog for the rest of the run.
        QCOMPARE(form.Edit2->text(), TypedInChild);
    }
    // Told once; the exit wrote the other values without an error box.
    QCOMPARE(BoxTexts(boxes), QStringList{TOptionsF::PasswordNotSavedText()});
}

// Also the entry point of the child process, which gets the name of its single test on the command
// line.
QTEST_MAIN(TestOptionsForm)
#include "tst_optionsform.moc"
