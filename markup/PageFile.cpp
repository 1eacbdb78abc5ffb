#include "markup/PageFile.h"

#include "markup/Cp1251.h"

#include <algorithm>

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

void FoldPageLineEnds(QByteArray &bytes)
{
    const qsizetype first = bytes.indexOf('\r');
    if (first < 0)
        return; // lone "\n" only: already folded, and not copied
    char *data = bytes.data();
    const char *in = data + first;
    const char *const end = data + bytes.size();
    char *out = data + first;
    while (in < end) {
        const char b = *in++;
        if (b == '\r') {
            *out++ = '\n';
            if (in < end && *in == '\n')
                ++in;
        } else {
            *out++ = b;
        }
    }
    bytes.truncate(out - data);
}

QChar *DecodeFoldedCp1251(QByteArrayView folded, QChar *out)
{
    auto *chars = reinterpret_cast<char16_t *>(out);
    for (const char b : folded)
        *chars++ = Cp1251Chars[static_cast<unsigned char>(b)];
    return reinterpret_cast<QChar *>(chars);
}

LoadedPage LoadedPage::FromText(QString text)
{
    LoadedPage page;
    page.m_text = std::move(text);
    return page;
}

LoadedPage LoadedPage::FromFoldedCp1251(QByteArray folded)
{
    LoadedPage page;
    page.m_isText = false;
    page.m_bytes = std::move(folded);
    return page;
}

qsizetype LoadedPage::NextLineEnd(qsizetype from) const
{
    return m_isText ? m_text.indexOf(u'\n', from) : m_bytes.indexOf('\n', from);
}

qsizetype LoadedPage::LineEndCount() const
{
    return m_isText ? m_text.count(u'\n') : m_bytes.count('\n');
}

QStringView LoadedPage::Read(qsizetype from, qsizetype to, QString &buffer) const
{
    if (m_isText)
        return QStringView(m_text).sliced(from, to - from);
    buffer.resize(to - from);
    DecodeFoldedCp1251(QByteArrayView(m_bytes).sliced(from, to - from), buffer.data());
    return buffer;
}

QChar *LoadedPage::CopyTo(qsizetype from, qsizetype to, QChar *out) const
{
    if (m_isText)
        return std::copy(m_text.constData() + from, m_text.constData() + to, out);
    return DecodeFoldedCp1251(QByteArrayView(m_bytes).sliced(from, to - from), out);
}

QString LoadedPage::Text() const
{
    if (m_isText)
        return m_text;
    QString text(m_bytes.size(), Qt::Uninitialized);
    DecodeFoldedCp1251(m_bytes, text.data());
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
