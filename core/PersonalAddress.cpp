#include "core/PersonalAddress.h"

namespace {

// The rest of a shown address after a personal-page prefix must start a new
// part of it, so that a longer path is not taken for the personal page.
bool EndsAtBoundary(const QString &text, qsizetype at)
{
    return at == text.size() || text.at(at) == u'/' || text.at(at) == u'?' || text.at(at) == u'#';
}

QUrl AddressUrl(const QString &address)
{
    return QUrl(address, QUrl::TolerantMode);
}

// One "*" per character the user typed, a character outside the basic plane
// counting once.
QString Stars(const QString &password)
{
    return QString(password.toUcs4().size(), u'*');
}

// A configured site address may end in "/"; the personal page is one level
// below it either way.
QString SiteBase(QString site)
{
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

} // namespace

QString PersonalAddress(const QString &site, const SiteLogin &login)
{
    return SiteBase(site) + u'/' + login.login + u'-' + login.password;
}

QString MaskedAddress(const QUrl &url, const QString &site, const QList<SiteLogin> &logins)
{
    const QString shown = url.toString();
    for (const SiteLogin &login : logins) {
        if (login.password.isEmpty())
            continue;
        const QString personal = AddressUrl(PersonalAddress(site, login)).toString();
        if (shown.startsWith(personal) && EndsAtBoundary(shown, personal.size()))
            return AddressUrl(PersonalAddress(site, {login.login, Stars(login.password)})).toString() +
                   shown.mid(personal.size());
    }
    // The engine may hand the address back rewritten (a default port dropped,
    // "\" turned into "/"), which the text comparison above misses: compare
    // host and decoded path as well, so the password never shows.
    const QUrl siteUrl = AddressUrl(site);
    const QString path = url.path(QUrl::FullyDecoded);
    for (const SiteLogin &login : logins) {
        QString password = login.password;
        password.replace(u'\\', u'/');
        const QString prefix = SiteBase(siteUrl.path(QUrl::FullyDecoded)) + u'/' + login.login + u'-';
        const qsizetype end = prefix.size() + password.size();
        if (password.isEmpty() || url.host() != siteUrl.host() || !path.startsWith(prefix + password) ||
            !EndsAtBoundary(path, end))
            continue;
        QUrl masked(url);
        masked.setPath(prefix + Stars(login.password) + path.mid(end), QUrl::DecodedMode);
        return masked.toString();
    }
    return shown;
}

QUrl TypedAddress(const QString &text, const QString &site, const QList<SiteLogin> &logins)
{
    const QString typed = text.trimmed();
    for (const SiteLogin &login : logins) {
        if (login.password.isEmpty())
            continue;
        const QString masked = AddressUrl(PersonalAddress(site, {login.login, Stars(login.password)})).toString();
        if (typed.startsWith(masked) && EndsAtBoundary(typed, masked.size()))
            return AddressUrl(PersonalAddress(site, login) + typed.mid(masked.size()));
    }
    return QUrl::fromUserInput(typed);
}
