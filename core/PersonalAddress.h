// The personal page's address: the site base address, the user's login and
// password, and the form in which the program shows it (the password as
// asterisks) and takes it back from the address box.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The user's site login, as the personal page needs it.
struct SiteLogin
{
    QString login;
    QString password;
};

// site + "/" + login + "-" + password, nothing encoded. Empty login and
// password give site + "/-".
QString PersonalAddress(const QString &site, const SiteLogin &login);

// url as the program shows it: when it is the personal page of one of
// logins, or a page below it, the password becomes one "*" per character
// (also when the engine handed the address back rewritten: a default port
// dropped, "\" turned into "/"). Any other address is shown unchanged; a
// login with an empty password masks nothing.
QString MaskedAddress(const QUrl &url, const QString &site, const QList<SiteLogin> &logins);

// The address to load for text typed into the address box: a masked
// personal address of one of logins becomes the real one again, with what
// follows it kept; any other text is read as QUrl::fromUserInput reads it.
// Blanks around the text do not count.
QUrl TypedAddress(const QString &text, const QString &site, const QList<SiteLogin> &logins);
