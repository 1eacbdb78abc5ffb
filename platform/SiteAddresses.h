// The web addresses the program uses. Compiled-in defaults, each overridable
// by a key of the settings file's [Addresses] section (SettingsFile reads
// it at start; the program never writes it).
#pragma once

#include <QString>

struct SiteAddresses
{
    QString site = QStringLiteral("http://lumeridge.example");          // site base address, no trailing "/"
    QString makerSite = QStringLiteral("http://kestrin-software.example");
    QString makerWap = QStringLiteral("http://wap.kestrin-software.example");
    QString homePage = QStringLiteral("http://kestrin-software.example/page-editor");
    QString supportMail = QStringLiteral("support@kestrin-software.example");
};
