#include "markup/ProfileInt.h"

#include <QString>

#include <algorithm>

namespace {

bool AllDigits(QStringView text, int base)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [base](QChar c) {
        return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

} // namespace

// Qt's own conversions would let blanks around the number and a second
// "0x" after the first through; the rule wants the number and nothing else.
int ParseProfileInt(QStringView text, int fallback)
{
    bool ok = false;
    int value = 0;
    if (text.size() > 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        // Hex text names the 32-bit pattern, so 0xFFFFFFFF reads as -1.
        const QStringView digits = text.sliced(2);
        const qulonglong bits = AllDigits(digits, 16) ? digits.toULongLong(&ok, 16) : 0;
        ok = ok && bits <= 0xFFFFFFFFull;
        value = int(std::uint32_t(bits));
    } else {
        const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.sliced(1) : text;
        if (AllDigits(digits, 10))
            value = text.toInt(&ok, 10);
    }
    return ok ? value : fallback;
}

bool ParseProfileBool(QStringView text, bool fallback)
{
    return ParseProfileInt(text, fallback ? 1 : 0) != 0;
}
