/*
 * Translates between TColor and QColor, looking system colour indexes up in the application's
 * palette. PaletteSystemColor turns an index into a palette colour, and ToQColor and
 * ColorToHtmlOnScreen pass it on as the resolver. Nothing is cached here, so a changed palette
 * shows at the next call.
 */
#include "platform/SystemColors.h"

#include <QApplication>
#include <QPalette>

namespace {

TColor FromPalette(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return FromQColor(QApplication::palette().color(group, role));
}

} // namespace

TColor PaletteSystemColor(int index)
{
    using P = QPalette;
    switch (index) {
    case 4: // menu
    case 15: // button face
        return FromPalette(P::Active, P::Button);
    case 5: // window
        return FromPalette(P::Active, P::Base);
    case 7: // menu text
    case 8: // window text
        return FromPalette(P::Active, P::Text);
    case 13: // highlight
        return FromPalette(P::Active, P::Highlight);
    case 14: // highlight text
        return FromPalette(P::Active, P::HighlightedText);
    case 16: // button shadow
        return FromPalette(P::Active, P::Dark);
    // The palette has no role for grey text; it is the Text role of the disabled group.
    case 17: // grey text
        return FromPalette(P::Disabled, P::Text);
    case 18: // button text
        return FromPalette(P::Active, P::ButtonText);
    case 20: // button highlight
        return FromPalette(P::Active, P::Light);
    case 21: // 3D dark shadow
        return FromPalette(P::Active, P::Shadow);
    case 22: // 3D light
        return FromPalette(P::Active, P::Midlight);
    case 23: // tooltip text
        return FromPalette(P::Active, P::ToolTipText);
    case 24: // tooltip background
        return FromPalette(P::Active, P::ToolTipBase);
    default:
        return ClassicSystemColor(index);
    }
}

QColor ToQColor(TColor color)
{
    const TColor plain = ResolveSystemColor(color, PaletteSystemColor);
    return QColor(RedOf(plain), GreenOf(plain), BlueOf(plain));
}

TColor FromQColor(const QColor &color)
{
    // A QColor may hold HSV or another model; toRgb makes sure the three parts are read as RGB.
    // Alpha is dropped.
    const QColor rgb = color.toRgb();
    return RgbColor(rgb.red(), rgb.green(), rgb.blue());
}

QString ColorToHtmlOnScreen(TColor color)
{
    return ColorToHtml(color, PaletteSystemColor);
}
