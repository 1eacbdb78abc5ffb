// TUserOptionsModel: the user's own options for the run: the site login and
// password of the personal page, whether the browser downloads images and
// whether it loads the site at start. One object, owned by the program: the
// options dialog loads, edits and saves it; the browser reads it.
#pragma once

#include <QObject>
#include <QString>

class TUserOptionsModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString Login() const { return m_login; }
    QString Password() const { return m_password; }
    bool Images() const { return m_images; }
    bool RefreshBrowser() const { return m_refreshBrowser; }

    // Each setter announces a change, and only a change.
    void SetLogin(const QString &login);
    void SetPassword(const QString &password);
    void SetImages(bool images);
    void SetRefreshBrowser(bool refreshBrowser);

signals:
    void LoginChanged(const QString &login);
    void PasswordChanged(const QString &password);
    void ImagesChanged(bool images);
    void RefreshBrowserChanged(bool refreshBrowser);

private:
    QString m_login;
    QString m_password;
    bool m_images = true;
    bool m_refreshBrowser = false;
};
