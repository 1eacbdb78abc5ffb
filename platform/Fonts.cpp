/*
 * Builds fonts from a preferred family and a fallback, which Qt tries in that order.
 */
#include "platform/Fonts.h"

#include <QStringList>

namespace {

QFont PixelFont(const QString &family, const QString &fallback, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({family, fallback});
    // Pixels, not points, so the size does not follow the screen's DPI.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont TahomaFont(int pixelSize, bool bold)
{
    return PixelFont(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), pixelSize, bold);
}

QFont CourierNewFont(int pixelSize, bool bold)
{
    return PixelFont(QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"), pixelSize, bold);
}
