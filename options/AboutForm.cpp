/*
 * Builds the about dialog and hands the addresses behind its links to the desktop. The link label
 * turns raw mouse events into three signals, and the dialog's slots answer them by opening an
 * address or changing the label's colour. The links and the bug-report button all go out through
 * Open. The bug report takes its version text from the header labels, so the header has to exist
 * before an address is composed.
 */
#include "options/AboutForm.h"

#include "platform/Fonts.h"
#include "platform/SystemColors.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr TColor HeaderColorFrom = 14923423;
constexpr TColor HeaderColorTo = 15960135;

const QString BugSubject = QStringLiteral("Ошибка приложения Quilltag Lumeridge Edition. ");
const QString BugBody = QStringLiteral("Уважаемый автор программы Quilltag Lumeridge Edition!");
// A carriage return, already percent-encoded because it becomes part of an address; the tolerant
// parse in Open keeps a valid %XX as it stands.
const QString BugBodyLineBreak = QStringLiteral("%0d");
const QString BugBodyEnd = QStringLiteral("Мною была обнаружена ошибка. Адрес ошибки - ...");

QLabel *HeaderLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A link label shows its address without "scheme://".
QString WithoutScheme(const QString &address)
{
    // With "http" as the scheme the separator is found at 4 and the shown text starts at 7. An
    // address without a separator is shown whole.
    const qsizetype separator = address.indexOf(QStringLiteral("://"));
    return separator >= 0 ? address.mid(separator + 3) : address;
}

} // namespace

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Keeps the label from guessing at rich text, so markup characters in an address show as
    // typed.
    setTextFormat(Qt::PlainText);
    QFont font = TahomaFont(12);
    font.setUnderline(true);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, move events would come only while a button is held down.
    setMouseTracking(true);
    // Maximum stops the layout from stretching the label past its text, so the empty rest of the
    // row is neither clickable nor shows the hand.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    SetTextColor(TAboutF::LinkColor);
}

void TLinkLabel::SetTextColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor TLinkLabel::TextColor() const
{
    return palette().color(QPalette::WindowText);
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the mark, so a click needs the left button at both ends.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release reaches the label that took the press even when the mouse has left it; the
    // rectangle test lets the user cancel by dragging off.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Comes last, when the mark is reset and the base class is done with the event, because the
    // slot may do anything.
    if (click)
        emit Click();
}

void TLinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    emit MouseMove();
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // Entering counts as a move, so the hover colour appears at once even if the mouse then rests.
    emit MouseMove();
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit MouseLeave();
}

THeaderPanel::THeaderPanel(const QColor &from, const QColor &to, QWidget *parent)
    : QWidget(parent), m_from(from), m_to(to)
{
}

void THeaderPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Made anew at each paint so that it spans the current height; equal x values make it run
    // straight down.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter.fillRect(rect(), gradient);
}

TAboutF::TAboutF(const SiteAddresses &addresses, QWidget *parent)
    : QDialog(parent), m_addresses(addresses)
{
    setWindowTitle(QStringLiteral("О программе"));
    setFont(TahomaFont(11));
    setFixedSize(344, 197);

    auto *layout = new QVBoxLayout(this);
    // No side or top margin, so the header reaches the dialog's edges; the rows below bring their
    // own margins.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    // Must run before the next line, which adds the panel made here.
    CreateHeader();
    layout->addWidget(JvNavPanelHeader1);

    auto *links = new QVBoxLayout;
    links->setContentsMargins(12, 6, 12, 0);
    links->setSpacing(4);
    Label4 = new TLinkLabel(m_addresses.supportMail, this);
    Label9 = new TLinkLabel(WithoutScheme(m_addresses.makerWap), this);
    Label10 = new TLinkLabel(WithoutScheme(m_addresses.makerSite), this);
    for (QLabel *label : {Label4, Label9, Label10})
        links->addWidget(label);
    layout->addLayout(links);
    // Takes the spare height and so keeps the line and the buttons at the bottom.
    layout->addStretch(1);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto *bevelRow = new QHBoxLayout;
    bevelRow->setContentsMargins(8, 0, 8, 0);
    bevelRow->addWidget(Bevel1);
    layout->addLayout(bevelRow);

    Button2 = new QPushButton(QStringLiteral("Сообщить об ошибке"), this);
    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    // A dialog's push buttons are auto-default unless told otherwise; with this off, Enter closes
    // the dialog even while this button has the focus.
    Button2->setAutoDefault(false);
    Button1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    connect(Label4, &TLinkLabel::Click, this, &TAboutF::Label4Click);
    connect(Label9, &TLinkLabel::Click, this, &TAboutF::Label9Click);
    connect(Label10, &TLinkLabel::Click, this, &TAboutF::Label10Click);
    connect(Label4, &TLinkLabel::MouseMove, this, &TAboutF::Label4MouseMove);
    connect(Label9, &TLinkLabel::MouseMove, this, &TAboutF::Label9MouseMove);
    connect(Label10, &TLinkLabel::MouseMove, this, &TAboutF::Label10MouseMove);
    connect(Label4, &TLinkLabel::MouseLeave, this, &TAboutF::Label4MouseLeave);
    connect(Label9, &TLinkLabel::MouseLeave, this, &TAboutF::Label9MouseLeave);
    connect(Label10, &TLinkLabel::MouseLeave, this, &TAboutF::Label10MouseLeave);
    connect(Button1, &QPushButton::clicked, this, &TAboutF::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TAboutF::Button2Click);
}

void TAboutF::CreateHeader()
{
    JvNavPanelHeader1 = new THeaderPanel(ToQColor(HeaderColorFrom), ToQColor(HeaderColorTo), this);
    JvNavPanelHeader1->setFixedHeight(49);

    Label1 = HeaderLabel(QStringLiteral("Lumeridge"), CourierNewFont(24, true), Qt::white, JvNavPanelHeader1);
    Label8 = HeaderLabel(QStringLiteral("Page Editor"), CourierNewFont(19), Qt::white, JvNavPanelHeader1);
    Label2 = HeaderLabel(QStringLiteral("Версия 1.3"), CourierNewFont(12, true), Qt::black, JvNavPanelHeader1);
    Label2->setToolTip(QStringLiteral("Дата сборки - 9 ноября 2008"));
    Label7 = HeaderLabel(QStringLiteral("Quilltag Lumeridge Edition"), CourierNewFont(12, true), Qt::black,
                         JvNavPanelHeader1);

    Image1 = new QLabel(JvNavPanelHeader1);
    Image1->setFixedSize(32, 32);
    QIcon icon = QApplication::windowIcon();
    // The application may have no icon set; the style's computer icon then fills the place.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    Image1->setPixmap(icon.pixmap(32, 32));

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    // The two titles differ in font size, 24 and 19, and baseline alignment stands them on one
    // line of text.
    title->addWidget(Label1, 0, Qt::AlignBaseline);
    title->addWidget(Label8, 0, Qt::AlignBaseline);
    title->addStretch(1);
    auto *edition = new QHBoxLayout;
    edition->setSpacing(8);
    edition->addWidget(Label2);
    edition->addWidget(Label7);
    edition->addStretch(1);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addLayout(title);
    text->addLayout(edition);
    auto *header = new QHBoxLayout(JvNavPanelHeader1);
    header->setContentsMargins(8, 1, 8, 1);
    header->setSpacing(8);
    header->addWidget(Image1, 0, Qt::AlignVCenter);
    header->addLayout(text, 1);
}

// The desktop opens the address; when it cannot, the user is told (the
// message shows up once the desktop has answered, without blocking).
void TAboutF::Open(const QString &address)
{
    // Tolerant mode matters for the bug report, whose address holds plain blanks and Cyrillic text
    // that the parser has to encode.
    OpenUrlOrReport(QUrl(address, QUrl::TolerantMode), this);
}

QString TAboutF::BugReportAddress() const
{
    // The subject is BugSubject, which ends in a blank, then "Версия 1.3", a blank and "Quilltag
    // Lumeridge Edition"; changing those header labels changes the mail too. The pieces are joined
    // unencoded, so none may hold "&" or "#", which would end its field early.
    return QStringLiteral("mailto:") + m_addresses.supportMail + QStringLiteral("?subject=") + BugSubject
           + Label2->text() + u' ' + Label7->text() + QStringLiteral("&body=") + BugBody + BugBodyLineBreak
           + BugBodyEnd;
}

void TAboutF::Label4Click()
{
    // The stored mail address carries no scheme, as its label shows it unchanged, so it is added
    // here.
    Open(QStringLiteral("mailto:") + m_addresses.supportMail);
}

void TAboutF::Label9Click()
{
    // Opens the stored address, not the label's text, which has lost its scheme.
    Open(m_addresses.makerWap);
}

void TAboutF::Label10Click()
{
    Open(m_addresses.makerSite);
}

void TAboutF::Label4MouseMove()
{
    // Runs again at every move over the label; setting the same colour twice changes nothing.
    Label4->SetTextColor(HoverColor);
}

void TAboutF::Label9MouseMove()
{
    Label9->SetTextColor(HoverColor);
}

void TAboutF::Label10MouseMove()
{
    Label10->SetTextColor(HoverColor);
}

void TAboutF::Label4MouseLeave()
{
    Label4->SetTextColor(LinkColor);
}

void TAboutF::Label9MouseLeave()
{
    Label9->SetTextColor(LinkColor);
}

void TAboutF::Label10MouseLeave()
{
    Label10->SetTextColor(LinkColor);
}

void TAboutF::Button1Click()
{
    close();
}

void TAboutF::Button2Click()
{
    Open(BugReportAddress());
}
