#include "platform/ThemeIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

#include <optional>

namespace {

// Looks the icon up when it is first drawn or measured: Qt's standard icons
// read their image files when made, and most icons of the menus and the
// browser's tool bar are not seen at start-up.
class TThemeIconEngine final : public QIconEngine
{
public:
    TThemeIconEngine(QString name, QStyle::StandardPixmap fallback) : m_name(std::move(name)), m_fallback(fallback) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    // size is in device pixels already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // A standard icon is never empty: asking must not load it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TThemeIconEngine"); }
    QIconEngine *clone() const override { return new TThemeIconEngine(*this); }

private:
    const QIcon &Icon()
    {
        if (!m_icon)
            m_icon = QIcon::fromTheme(m_name, QApplication::style()->standardIcon(m_fallback));
        return *m_icon;
    }

    QString m_name;
    QStyle::StandardPixmap m_fallback;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon ThemeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    return QIcon(new TThemeIconEngine(name, fallback));
}
