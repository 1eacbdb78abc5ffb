/*
 * Starts from the compiled-in addresses and replaces each one that has a non-empty value in the
 * ini file.
 */
#include "platform/SiteAddresses.h"

#include <QSettings>

SiteAddresses SiteAddresses::Read(const QString &iniPath)
{
    SiteAddresses addresses;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Addresses"));
    const auto read = [&ini](const char *key, QString &value) {
        const QString stored = ini.value(QLatin1String(key)).toString();
        // A missing key reads as an empty string, so it and a key left blank both keep the
        // default.
        if (!stored.isEmpty())
            value = stored;
    };
    read("Site", addresses.site);
    read("MakerSite", addresses.makerSite);
    read("MakerWap", addresses.makerWap);
    read("HomePage", addresses.homePage);
    read("SupportMail", addresses.supportMail);
    return addresses;
}
