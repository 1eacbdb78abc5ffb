#include "markup/PageFile.h"

#include "markup/Cp1251.h"

QString PageFileText(QByteArrayView bytes)
{
    // Decoding maps byte to character one for one, so line ends can be
    // folded in place afterwards.
    QString text = DecodeCp1251(bytes);
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        const char16_t c = data[in];
        if (c == u'\r') {
            data[out++] = u'\n';
            if (in + 1 < size && data[in + 1] == u'\n')
                ++in;
        } else {
            data[out++] = c;
        }
    }
    text.truncate(out);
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
