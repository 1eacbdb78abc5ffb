#include "options/UserOptions.h"

#include "markup/ProfileInt.h"
#include "platform/Failure.h"
#include "platform/PrivateFile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace UserOptionsKey {
namespace {

const QString Organization = QStringLiteral("LM VizeZevura");
const QString Application = QStringLiteral("Options");
const QString Group = QStringLiteral("Program");
const QString LoginValue = QStringLiteral("L");
const QString PasswordValue = QStringLiteral("P");
const QString ImagesValue = QStringLiteral("Images");
const QString RefreshBrowserValue = QStringLiteral("RefreshBrowser");

// Where QSettings keeps the key on this platform, known without opening it:
// opening reads the file.
QString FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + Organization + u'/' +
           Application + QStringLiteral(".conf");
}

// The options are this one key: no organisation-wide or system-wide file
// may supply a value.
std::unique_ptr<QSettings> OpenKey()
{
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Organization, Application);
    settings->setFallbacksEnabled(false);
    settings->beginGroup(Group);
    return settings;
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Each value is flushed on its own so that a failure leaves the later ones
// unwritten, as the order of the values promises.
void WriteValue(QSettings &settings, const QString &name, const QVariant &value)
{
    settings.setValue(name, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure(QStringLiteral("Не удалось записать параметр «%1» в %2").arg(name, settings.fileName()));
}

} // namespace

UserOptions Read()
{
    const UserOptions defaults;
    UserOptions options;
    // A FIFO or device in the file's place would block start-up or never
    // end: it reads as a missing file.
    const QFileInfo file(FilePath());
    if ((file.exists() || file.isSymLink()) && !PrivateFile::IsReadable(FilePath()))
        return options;
    const auto settings = OpenKey();
    // A text QSettings parsed into a list (an unquoted comma) is not a
    // login it wrote; toString() gives "" for it, the default.
    options.login = settings->value(LoginValue).toString();
    options.password = settings->value(PasswordValue);
    options.images = ParseProfileBool(settings->value(ImagesValue).toString(), defaults.images);
    options.refreshBrowser = ParseProfileBool(settings->value(RefreshBrowserValue).toString(), defaults.refreshBrowser);
    return options;
}

void Write(const UserOptions &options)
{
    // Owner only: the file holds the login. A damaged file would stop the
    // writes at the first value; it is replaced by a good one first.
    PrivateFile::MakeFolder(QFileInfo(FilePath()).path());
    PrivateFile::PrepareSettingsFile(FilePath());
    const auto settings = OpenKey();
    WriteValue(*settings, LoginValue, options.login);
    if (options.password.isValid())
        WriteValue(*settings, PasswordValue, options.password.toByteArray());
    WriteValue(*settings, ImagesValue, BoolText(options.images));
    WriteValue(*settings, RefreshBrowserValue, BoolText(options.refreshBrowser));
}

QString Location()
{
    return FilePath();
}

} // namespace UserOptionsKey
