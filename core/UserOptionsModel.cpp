/*
 * Each setter stores the new value before emitting, so a slot setting the same value again stops
 * at the comparison.
 */
#include "core/UserOptionsModel.h"

void TUserOptionsModel::SetLogin(const QString &login)
{
    if (login == m_login)
        return;
    m_login = login;
    emit LoginChanged(m_login);
}

void TUserOptionsModel::SetPassword(const QString &password)
{
    // Null and empty strings compare equal, so going from one to the other announces nothing.
    if (password == m_password)
        return;
    m_password = password;
    emit PasswordChanged(m_password);
}

void TUserOptionsModel::SetImages(bool images)
{
    if (images == m_images)
        return;
    m_images = images;
    emit ImagesChanged(m_images);
}

void TUserOptionsModel::SetRefreshBrowser(bool refreshBrowser)
{
    if (refreshBrowser == m_refreshBrowser)
        return;
    m_refreshBrowser = refreshBrowser;
    emit RefreshBrowserChanged(m_refreshBrowser);
}
