#include "markup/ProfileInt.h"

#include <QString>

int ParseProfileInt(QStringView text, int fallback)
{
    bool ok = false;
    int value = 0;
    if (text.size() > 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        // Hex text names the 32-bit pattern, so 0xFFFFFFFF reads as -1.
        const qulonglong bits = text.sliced(2).toULongLong(&ok, 16);
        ok = ok && bits <= 0xFFFFFFFFull && !text.sliced(2).startsWith(u'-') && !text.sliced(2).startsWith(u'+');
        value = int(std::uint32_t(bits));
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? value : fallback;
}

bool ParseProfileBool(QStringView text, bool fallback)
{
    return ParseProfileInt(text, fallback ? 1 : 0) != 0;
}
