#include "markup/PageEncoding.h"

#include <QStringDecoder>

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

// The length of the valid UTF-8 sequence at the start of bytes, or 0. The
// second byte's range depends on the lead byte: that is where overlong
// forms, surrogates and code points past U+10FFFF are ruled out.
qsizetype SequenceLength(const uchar *bytes, qsizetype available)
{
    const uchar lead = bytes[0];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

PageEncoding GuessPageEncoding(QByteArrayView bytes)
{
    const bool bom = bytes.startsWith(Utf8Bom);
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    bool nonAscii = false;
    for (qsizetype at = bom ? Utf8Bom.size() : 0; at < size;) {
        const qsizetype length = SequenceLength(data + at, size - at);
        if (length == 0)
            return PageEncoding::Cp1251;
        if (length == 2 && data[at] == 0xC2 && data[at + 1] < 0xA0) // U+0080..U+009F
            return PageEncoding::Cp1251;
        nonAscii = nonAscii || length > 1;
        at += length;
    }
    return bom || nonAscii ? PageEncoding::Utf8 : PageEncoding::Cp1251;
}

QString Utf8PageText(QByteArrayView bytes)
{
    // Without ConvertInitialBom the decoder drops the byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
