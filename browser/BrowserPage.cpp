#include "browser/BrowserPage.h"

#include "core/UserOptionsModel.h"
#include "platform/ThemeIcon.h"
#include "preview/WebView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int AddressBoxWidth = 255;
constexpr int HistoryLimit = 100;

struct HeaderSection
{
    int width;
    int maximum;
};
constexpr HeaderSection HeaderSections[] = {{230, 500}, {470, 1000}};

// The page shown for an address that could not be loaded; the address as
// text (it may carry markup characters).
QString FailedLoadPage(const QString &address, const QString &reason)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 2em\">"
                          "<h3>Не удалось загрузить страницу</h3>"
                          "<p style=\"word-break: break-all\">%2</p>"
                          "<p>Проверьте адрес и подключение к сети, затем нажмите «Обновить страницу».</p>"
                          "<p style=\"color: gray\">%3</p></body></html>")
        .arg(address.toHtmlEscaped(), address.toHtmlEscaped(), reason.toHtmlEscaped());
}

} // namespace

TBrowserPage::TBrowserPage(const SiteAddresses &addresses, QWidget *parent)
    : QWidget(parent), m_addresses(addresses)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    layout->addWidget(JvToolBar1);
    m_viewArea = new QWidget(this);
    auto *viewLayout = new QVBoxLayout(m_viewArea);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewArea, 1);
    CreateHeaderBar();
    layout->addWidget(StatusBar2);
}

TBrowserPage::~TBrowserPage()
{
    Stop();
}

void TBrowserPage::CreateToolBar()
{
    JvToolBar1 = new QToolBar(this);
    JvToolBar1->setMovable(false);
    JvToolBar1->setFloatable(false);
    JvToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    JvToolBar1->setIconSize(QSize(16, 16));
    JvToolBar1->setFixedHeight(25);
    JvToolBar1->setContentsMargins(0, 0, 0, 0);

    const auto button = [this](const QString &hint, const QIcon &icon, void (TBrowserPage::*slot)()) {
        auto *b = new QToolButton(JvToolBar1);
        b->setIcon(icon);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        JvToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    using S = QStyle;
    ToolButton19 = button(QStringLiteral("Назад"), ThemeIcon(QStringLiteral("go-previous"), S::SP_ArrowBack),
                          &TBrowserPage::ToolButton19Click);
    ToolButton21 = button(QStringLiteral("Вперед"), ThemeIcon(QStringLiteral("go-next"), S::SP_ArrowForward),
                          &TBrowserPage::ToolButton21Click);
    ToolButton4 = button(QStringLiteral("Обновить страницу"),
                         ThemeIcon(QStringLiteral("view-refresh"), S::SP_BrowserReload), &TBrowserPage::ToolButton4Click);
    ToolButton5 = button(QStringLiteral("Остановить"), ThemeIcon(QStringLiteral("process-stop"), S::SP_BrowserStop),
                         &TBrowserPage::ToolButton5Click);
    JvToolBar1->addSeparator();
    ToolButton6 = button(QStringLiteral("Персональная страница"),
                         ThemeIcon(QStringLiteral("user-home"), S::SP_DirHomeIcon), &TBrowserPage::ToolButton6Click);
    JvToolBar1->addSeparator();

    IEAddress1 = new QComboBox(JvToolBar1);
    IEAddress1->setEditable(true);
    // 255 px where there is room; narrower when the window is, so that the
    // tool bar never hides go and the progress bar behind its overflow
    // button (the tool bar lays out by size hints and grows only widgets
    // that expand).
    IEAddress1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    IEAddress1->setMinimumContentsLength(6);
    IEAddress1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    IEAddress1->setMaximumWidth(AddressBoxWidth);
    // The list is kept here (one entry per address visited this run); Enter
    // navigates by itself instead of adding the typed text to the list.
    IEAddress1->setInsertPolicy(QComboBox::NoInsert);
    IEAddress1->setDuplicatesEnabled(true);
    JvToolBar1->addWidget(IEAddress1);
    connect(IEAddress1->lineEdit(), &QLineEdit::returnPressed, this, &TBrowserPage::IEAddress1ReturnPressed);
    connect(IEAddress1, &QComboBox::activated, this, &TBrowserPage::IEAddress1Activated);
    JvToolBar1->addSeparator();

    ToolButton1 = button(QStringLiteral("Перейти"), ThemeIcon(QStringLiteral("go-jump"), S::SP_CommandLink),
                         &TBrowserPage::ToolButton1Click);
    JvToolBar1->addSeparator();

    ProgressBar1 = new QProgressBar(JvToolBar1);
    ProgressBar1->setFixedSize(114, 22);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Shown by the first real progress and never hidden again.
    m_progressAction = JvToolBar1->addWidget(ProgressBar1);
    m_progressAction->setVisible(false);
}

void TBrowserPage::CreateHeaderBar()
{
    m_headerModel = new QStandardItemModel(0, 2, this);
    StatusBar2 = new QHeaderView(Qt::Horizontal, this);
    StatusBar2->setModel(m_headerModel);
    StatusBar2->setFixedHeight(22);
    StatusBar2->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StatusBar2->setSectionsClickable(false);
    StatusBar2->setHighlightSections(false);
    StatusBar2->setSectionResizeMode(QHeaderView::Interactive);
    StatusBar2->setStretchLastSection(false);
    for (int i = 0; i < 2; ++i) {
        SetHeaderText(i, QString());
        StatusBar2->resizeSection(i, HeaderSections[i].width);
    }
    connect(StatusBar2, &QHeaderView::sectionResized, this, &TBrowserPage::StatusBar2SectionResized);
}

void TBrowserPage::StatusBar2SectionResized(int section, int, int newSize)
{
    if (section >= 0 && section < 2 && newSize > HeaderSections[section].maximum)
        StatusBar2->resizeSection(section, HeaderSections[section].maximum);
}

void TBrowserPage::SetHeaderText(int section, const QString &text)
{
    m_headerModel->setHeaderData(section, Qt::Horizontal, text);
}

QString TBrowserPage::HeaderText(int section) const
{
    return m_headerModel->headerData(section, Qt::Horizontal).toString();
}

void TBrowserPage::SetUserOptions(const TUserOptionsModel *options)
{
    m_options = options;
    if (!m_options)
        return;
    connect(m_options, &TUserOptionsModel::ImagesChanged, this, &TBrowserPage::SetImagesEnabled);
    SetImagesEnabled(m_options->Images());
}

SiteLogin TBrowserPage::CurrentLogin() const
{
    return m_options ? SiteLogin{m_options->Login(), m_options->Password()} : SiteLogin{};
}

void TBrowserPage::SetImagesEnabled(bool enabled)
{
    m_imagesEnabled = enabled;
    if (WebBrowser1)
        WebBrowser1->SetImagesEnabled(enabled);
}

void TBrowserPage::StartBrowser()
{
    if (!WebBrowser1) {
        // The view keeps the browsing off the disk (the personal page's
        // address carries the password), names the program to the site and
        // shows no engine error page: a failed address gets a message in
        // the program's language instead.
        WebBrowser1 = new TWebView(TWebViewKind::Browser, m_viewArea);
        WebBrowser1->SetImagesEnabled(m_imagesEnabled);
        connect(WebBrowser1, &TWebView::BeforeNavigate, this, &TBrowserPage::WebBrowser1BeforeNavigate2);
        connect(WebBrowser1, &TWebView::loadProgress, this,
                [this](int percent) { WebBrowser1ProgressChange(percent, 100); });
        connect(WebBrowser1, &TWebView::LoadFailed, this, &TBrowserPage::WebBrowser1NavigateError);
        m_viewArea->layout()->addWidget(WebBrowser1);
    }
    if (!m_pending.isEmpty()) {
        const QUrl url = m_pending;
        m_pending.clear();
        WebBrowser1->load(url);
    }
}

void TBrowserPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    StartBrowser();
}

void TBrowserPage::Navigate(const QUrl &url)
{
    m_lastAddress = url;
    // Shown at once, as the engine's own report would show it, so that the
    // address is there even before the engine has started.
    WebBrowser1BeforeNavigate2(url);
    if (WebBrowser1)
        WebBrowser1->load(url);
    else
        m_pending = url;
}

void TBrowserPage::Stop()
{
    m_pending.clear();
    if (WebBrowser1)
        WebBrowser1->stop();
}

void TBrowserPage::ApplyStartPageRule()
{
    if (m_options && m_options->RefreshBrowser())
        StartBrowser();
    else
        Stop();
}

QString TBrowserPage::ShownAddress(const QUrl &url) const
{
    return MaskedAddress(url, m_addresses.site, KnownLogins());
}

QUrl TBrowserPage::AddressBoxUrl(const QString &text) const
{
    return TypedAddress(text, m_addresses.site, KnownLogins());
}

// Every password this run opened the personal page with: going back to an
// earlier one must not show it either.
QList<SiteLogin> TBrowserPage::KnownLogins() const
{
    return m_personalLogins + QList<SiteLogin>{CurrentLogin()};
}

void TBrowserPage::RememberAddress(const QString &shown, const QUrl &url)
{
    const int existing = IEAddress1->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0)
        IEAddress1->removeItem(existing);
    IEAddress1->insertItem(0, shown, url);
    while (IEAddress1->count() > HistoryLimit)
        IEAddress1->removeItem(IEAddress1->count() - 1);
}

void TBrowserPage::WebBrowser1BeforeNavigate2(const QUrl &url)
{
    m_failedAddress.clear();
    const QString shown = ShownAddress(url);
    RememberAddress(shown, url);
    IEAddress1->setCurrentIndex(0);
    SetHeaderText(1, shown);
}

void TBrowserPage::WebBrowser1ProgressChange(int progress, int maximum)
{
    if (progress < 1 || maximum <= 1) {
        ProgressBar1->setValue(1);
        return;
    }
    ProgressBar1->setValue(int(std::min<qint64>(qint64(progress) * 100 / maximum, 100)));
    m_progressAction->setVisible(true);
}

// An address that gave nothing at all (no such host, connection refused,
// time-out) gets a message page; a page the server answered with an error
// status is the server's to show.
void TBrowserPage::WebBrowser1NavigateError(const QUrl &url, const QString &reason)
{
    // The message replaces the page without becoming a navigation of its
    // own: the address box and the header keep the failed address.
    WebBrowser1->setHtml(FailedLoadPage(ShownAddress(url), reason), url);
    m_failedAddress = url;
}

// A command the engine cannot carry out (back with no page behind) does
// nothing; the engine itself ignores it.

void TBrowserPage::ToolButton19Click()
{
    if (WebBrowser1)
        WebBrowser1->back();
}

void TBrowserPage::ToolButton21Click()
{
    if (WebBrowser1)
        WebBrowser1->forward();
}

void TBrowserPage::ToolButton4Click()
{
    // Over the message about a failed address: that address again.
    if (WebBrowser1 && !m_failedAddress.isEmpty()) {
        WebBrowser1->load(m_failedAddress);
        return;
    }
    if (WebBrowser1 && !WebBrowser1->url().isEmpty()) {
        WebBrowser1->reload();
        return;
    }
    // Nothing loaded yet (the start page was stopped): load what the
    // address box and the header bar show.
    if (!m_lastAddress.isEmpty()) {
        m_pending = m_lastAddress;
        StartBrowser();
    }
}

void TBrowserPage::ToolButton5Click()
{
    Stop();
}

void TBrowserPage::ToolButton6Click()
{
    const SiteLogin login = CurrentLogin();
    const bool known = std::any_of(m_personalLogins.cbegin(), m_personalLogins.cend(), [&](const SiteLogin &used) {
        return used.login == login.login && used.password == login.password;
    });
    if (!known)
        m_personalLogins.prepend(login);
    Navigate(QUrl(PersonalAddress(m_addresses.site, login), QUrl::TolerantMode));
    StartBrowser();
    StatusBar2->setToolTip(HeaderText(1));
}

void TBrowserPage::ToolButton1Click()
{
    if (!IEAddress1->currentText().trimmed().isEmpty()) {
        Navigate(AddressBoxUrl(IEAddress1->currentText()));
        StartBrowser();
    }
    // Also after a blank go: the hint follows the header either way.
    StatusBar2->setToolTip(HeaderText(1));
}

void TBrowserPage::IEAddress1ReturnPressed()
{
    if (IEAddress1->currentText().trimmed().isEmpty())
        return;
    Navigate(AddressBoxUrl(IEAddress1->currentText()));
    StartBrowser();
}

void TBrowserPage::IEAddress1Activated(int index)
{
    const QUrl url = IEAddress1->itemData(index).toUrl();
    if (url.isEmpty())
        return;
    Navigate(url);
    StartBrowser();
}
