// TBrowserPage: the main window's browser page. The site in an embedded web
// engine with back, forward, refresh, stop, the personal page, an address
// box, download progress and a header bar with the latest address.
//
// The engine costs a process of its own and hundreds of milliseconds to
// start, so it starts only when something needs it: the page is first
// shown, a command needs a page, or StartBrowser() is called. Until then a
// navigation is kept and shown as if it had begun.
#pragma once

#include "core/PersonalAddress.h"
#include "platform/SiteAddresses.h"

#include <QUrl>
#include <QWidget>

class QAction;
class QComboBox;
class QHeaderView;
class QProgressBar;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class TUserOptionsModel;
class TWebView;

class TBrowserPage : public QWidget
{
    Q_OBJECT

public:
    explicit TBrowserPage(const SiteAddresses &addresses, QWidget *parent = nullptr);
    ~TBrowserPage() override;

    // The user's options: the personal page's login and password, read at
    // each use, the image flag, followed as it changes, and the start-page
    // rule. Without them login and password are empty and the start page is
    // stopped.
    void SetUserOptions(const TUserOptionsModel *options);

    // Whether the engine downloads images; other download settings stay.
    void SetImagesEnabled(bool enabled);
    bool ImagesEnabled() const { return m_imagesEnabled; }

    // Shows url as the latest navigation and loads it; before the engine
    // has started, it is loaded when the engine starts.
    void Navigate(const QUrl &url);
    // Stops the current load, or drops the navigation kept for the engine.
    void Stop();
    // Starts the engine (once) and loads the navigation kept for it.
    void StartBrowser();
    bool BrowserStarted() const { return WebBrowser1 != nullptr; }

    // The start-page rule of the main window's first show: without the
    // option "Обновлять браузер при запуске" the navigation begun at
    // creation is stopped before it loads.
    void ApplyStartPageRule();

    // An address as this page shows it: the password of a personal-page
    // address replaced by one "*" per character.
    QString ShownAddress(const QUrl &url) const;
    // The header bar's section text.
    QString HeaderText(int section) const;

    QToolBar *JvToolBar1 = nullptr;
    QToolButton *ToolButton19 = nullptr; // back
    QToolButton *ToolButton21 = nullptr; // forward
    QToolButton *ToolButton4 = nullptr;  // refresh
    QToolButton *ToolButton5 = nullptr;  // stop
    QToolButton *ToolButton6 = nullptr;  // personal page
    QComboBox *IEAddress1 = nullptr;
    QToolButton *ToolButton1 = nullptr; // go
    QProgressBar *ProgressBar1 = nullptr;
    TWebView *WebBrowser1 = nullptr; // null until the engine starts
    QHeaderView *StatusBar2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void ToolButton19Click();
    void ToolButton21Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton1Click();
    void IEAddress1ReturnPressed();
    void IEAddress1Activated(int index);
    void WebBrowser1BeforeNavigate2(const QUrl &url);
    void WebBrowser1ProgressChange(int progress, int maximum);
    void WebBrowser1NavigateError(const QUrl &url, const QString &reason);
    void StatusBar2SectionResized(int section, int oldSize, int newSize);

private:
    void CreateToolBar();
    void CreateHeaderBar();
    void SetHeaderText(int section, const QString &text);
    void RememberAddress(const QString &shown, const QUrl &url);
    SiteLogin CurrentLogin() const;
    // The address box's text as an address: a shown personal-page address
    // becomes the real one again.
    QUrl AddressBoxUrl(const QString &text) const;
    QList<SiteLogin> KnownLogins() const;

    SiteAddresses m_addresses;
    const TUserOptionsModel *m_options = nullptr;
    QList<SiteLogin> m_personalLogins; // every personal page of the run, latest first
    bool m_imagesEnabled = true;
    QUrl m_pending;     // kept for the engine until it starts
    QUrl m_lastAddress; // the latest navigation, loaded or not
    QUrl m_failedAddress; // the address the message page in the view is about
    QWidget *m_viewArea = nullptr;
    QAction *m_progressAction = nullptr;
    QStandardItemModel *m_headerModel = nullptr;
};
