#include "markup/PageFile.h"

#include "markup/Cp1251.h"

QString PageFileText(QByteArrayView bytes)
{
    // Decoded and line ends folded in one pass: a "\r\n" or a lone "\r"
    // becomes "\n". The text is never longer than the bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const char16_t *const start = out;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = in + bytes.size();
    while (in < end) {
        const unsigned char b = *in++;
        if (b == '\r') {
            *out++ = u'\n';
            if (in < end && *in == '\n')
                ++in;
        } else {
            *out++ = Cp1251Chars[b];
        }
    }
    text.truncate(out - start);
    return text;
}

QByteArray PageFileBytes(QStringView text)
{
    const QByteArray encoded = EncodeCp1251(text);
    const qsizetype breaks = encoded.count('\n');
    if (breaks == 0)
        return encoded;
    QByteArray bytes(encoded.size() + breaks, Qt::Uninitialized);
    char *out = bytes.data();
    for (const char byte : encoded) {
        if (byte == '\n')
            *out++ = '\r';
        *out++ = byte;
    }
    return bytes;
}

QString OneLinePage(QStringView text)
{
    QString line = text.toString();
    line.remove(u'\n');
    return line;
}
