#include "options/UserOptions.h"

#include "markup/ProfileInt.h"
#include "platform/Failure.h"

#include <QSettings>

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
    const auto settings = OpenKey();
    const UserOptions defaults;
    UserOptions options;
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
    const auto settings = OpenKey();
    WriteValue(*settings, LoginValue, options.login);
    if (options.password.isValid())
        WriteValue(*settings, PasswordValue, options.password.toByteArray());
    WriteValue(*settings, ImagesValue, BoolText(options.images));
    WriteValue(*settings, RefreshBrowserValue, BoolText(options.refreshBrowser));
}

QString Location()
{
    return OpenKey()->fileName();
}

} // namespace UserOptionsKey
