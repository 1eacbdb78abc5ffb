/*
 * Holds one colour that both SetColor and an accepted chooser change, and redraws the button's
 * icon from it after each change.
 */
#include "nick/NickColorButton.h"

#include "platform/SystemColors.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

TNickColorButton::TNickColorButton(const QString &caption, TColor color, QWidget *parent)
    : QPushButton(caption, parent), m_color(color)
{
    setIconSize(QSize(16, 12));
    PaintSwatch();
    connect(this, &QPushButton::clicked, this, &TNickColorButton::ButtonClick);
}

void TNickColorButton::SetColor(TColor color)
{
    m_color = color;
    PaintSwatch();
}

void TNickColorButton::ButtonClick()
{
    QColorDialog dialog(ToQColor(m_color), this);
    dialog.setWindowTitle(text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetColor(FromQColor(dialog.selectedColor()));
    emit Change();
}

void TNickColorButton::PaintSwatch()
{
    QPixmap swatch(iconSize());
    swatch.fill(ToQColor(m_color));
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&swatch);
        painter.setPen(palette().color(QPalette::Dark));
        // An outline covers one pixel more than its rectangle each way, so 16x12 is cut to 15x11.
        painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    setIcon(QIcon(swatch));
    update();
}
