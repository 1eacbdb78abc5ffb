// TAboutF: the about dialog. The program's name and version, the maker's
// addresses as links, and the button that composes a bug-report e-mail.
#pragma once

#include "platform/SiteAddresses.h"

#include <QColor>
#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;
class QUrl;

// A label that acts as a web link: blue and underlined with the hand
// cursor, red while the mouse is over it.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    TLinkLabel(const QString &text, QWidget *parent);

    void SetTextColor(const QColor &color);
    QColor TextColor() const;

signals:
    void Click();
    void MouseMove();
    void MouseLeave();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressed = false;
};

// A header panel painted with a top-to-bottom gradient.
class THeaderPanel : public QWidget
{
    Q_OBJECT

public:
    THeaderPanel(const QColor &from, const QColor &to, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_from;
    QColor m_to;
};

class TAboutF : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutF(const SiteAddresses &addresses, QWidget *parent = nullptr);

    // The bug-report "mailto:" address, as it is handed to the desktop.
    QString BugReportAddress() const;

    static inline const QColor LinkColor = QColor(0, 0, 255);
    static inline const QColor HoverColor = QColor(255, 0, 0);

    THeaderPanel *JvNavPanelHeader1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Image1 = nullptr;
    TLinkLabel *Label4 = nullptr;
    TLinkLabel *Label9 = nullptr;
    TLinkLabel *Label10 = nullptr;
    QFrame *Bevel1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button1 = nullptr;

private slots:
    void Label4Click();
    void Label9Click();
    void Label10Click();
    void Label4MouseMove();
    void Label9MouseMove();
    void Label10MouseMove();
    void Label4MouseLeave();
    void Label9MouseLeave();
    void Label10MouseLeave();
    void Button1Click();
    void Button2Click();

private:
    void CreateHeader();
    void Open(const QString &address);

    SiteAddresses m_addresses;
};
