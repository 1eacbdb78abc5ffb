// Colour values and HTML colour codes.
//
// A TColor holds red in the low byte, then green, then blue, top byte 0.
// Negative values (top byte 0xFF) name a system colour by the index in their
// low byte. Two special values: the default colour and no colour.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

using TColor = std::int32_t;

inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;

constexpr TColor RgbColor(int red, int green, int blue)
{
    return TColor((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr bool IsSystemColor(TColor c) { return c < 0; }

// Maps a system colour index (0..30) to a plain colour value.
using SystemColorResolver = std::function<TColor(int index)>;

// The classic Windows palette; the library's default resolver. An index
// outside the table gives black.
TColor ClassicSystemColor(int index);

// A plain colour stays; a system colour becomes resolve(its low byte).
TColor ResolveSystemColor(TColor color, const SystemColorResolver &resolve = ClassicSystemColor);

// Six upper-case hex digits RRGGBB, no "#". A system colour is resolved
// first; the default colour gives "000000" and no colour "FFFFFF".
QString ColorToHtml(TColor color, const SystemColorResolver &resolve = ClassicSystemColor);

// Reads exactly six hex characters as RRGGBB; any other text gives previous.
TColor HtmlToColor(QStringView code, TColor previous);
