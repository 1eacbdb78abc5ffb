// System colour indexes resolved through the application's widget palette.
#pragma once

#include "markup/HtmlColor.h"

#include <QColor>

// Same index meaning as the classic Windows palette; indexes the palette
// has no role for keep their classic value.
TColor PaletteSystemColor(int index);

// The plain colour a TColor shows on screen (system colours resolved by the
// palette). The default colour shows as black and no colour as white, as
// their HTML codes say, which their bit patterns give without a special case.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);

// ColorToHtml with the palette's system colours.
QString ColorToHtmlOnScreen(TColor color);
