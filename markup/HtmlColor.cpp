/*
 * Converts colours between TColor, whose lowest byte is red, and RRGGBB text, where red comes
 * first. Writing resolves a system colour before splitting it into channels; reading produces
 * plain colours or falls back to the caller's previous one.
 */
#include "markup/HtmlColor.h"

#include <array>

namespace {

// GetSysColor's values under the classic Windows scheme, as RRGGBB.
constexpr std::array<std::uint32_t, 31> ClassicPalette = {
    0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0,
    0xC0C0C0, 0x808080, 0x000080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000,
    0xC0C0C0, 0x000000, 0xFFFFE1, 0x000000, 0x000080, 0x1084D0, 0xB5B5B5, 0x000080, 0xC0C0C0,
};

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

TColor ClassicSystemColor(int index)
{
    if (index < 0 || index >= int(ClassicPalette.size()))
        return clBlack;
    const std::uint32_t rgb = ClassicPalette[std::size_t(index)];
    // RgbColor masks each channel, so the shifts may leave higher bits: for 0x1084D0, rgb >> 8 is
    // 0x1084 and only 0x84 is kept as green.
    return RgbColor(int(rgb >> 16), int(rgb >> 8), int(rgb));
}

TColor ResolveSystemColor(TColor color, const SystemColorResolver &resolve)
{
    return IsSystemColor(color) ? resolve(color & 0xFF) : color;
}

QString ColorToHtml(TColor color, const SystemColorResolver &resolve)
{
    const TColor plain = ResolveSystemColor(color, resolve);
    // Padded to two digits, so 8 becomes "08"; arg writes hex in lower case, hence toUpper.
    const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper(); };
    return hex(RedOf(plain)) + hex(GreenOf(plain)) + hex(BlueOf(plain));
}

TColor HtmlToColor(QStringView code, TColor previous)
{
    if (code.size() != 6)
        return previous;
    int channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(code[2 * i]);
        const int low = HexDigit(code[2 * i + 1]);
        // One bad digit rejects the whole code, so channels are never mixed with previous. In
        // "1084D0" the middle pair gives 8 * 16 + 4 = 132.
        if (high < 0 || low < 0)
            return previous;
        channels[i] = high * 16 + low;
    }
    return RgbColor(channels[0], channels[1], channels[2]);
}
