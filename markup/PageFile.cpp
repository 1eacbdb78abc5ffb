#include "markup/PageFile.h"

#include "markup/Cp1251.h"

#include <algorithm>

namespace {

// Copies in..end to out with each "\r\n", lone "\r" and lone "\n" made one
// "\n" and every other byte as convert gives it; out may be in itself (the
// output is never longer). Returns the end of what was written.
template <typename Out, typename Convert>
Out *FoldLineEnds(const unsigned char *in, const unsigned char *end, Out *out, Convert convert)
{
    while (in < end) {
        const unsigned char b = *in++;
        if (b == '\r') {
            *out++ = Out('\n');
            if (in < end && *in == '\n')
                ++in;
        } else {
            *out++ = convert(b);
        }
    }
    return out;
}

} // namespace

QString PageFileText(QByteArrayView bytes)
{
    // Decoded and line ends folded in one pass. The text is never longer
    // than the bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    auto *start = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const char16_t *end =
        FoldLineEnds(in, in + bytes.size(), start, [](unsigned char b) { return Cp1251Chars[b]; });
    text.truncate(end - start);
    return text;
}

void FoldPageLineEnds(QByteArray &bytes)
{
    const qsizetype first = bytes.indexOf('\r');
    if (first < 0)
        return; // lone "\n" only: already folded, and not copied
    auto *data = reinterpret_cast<unsigned char *>(bytes.data());
    const unsigned char *end =
        FoldLineEnds(data + first, data + bytes.size(), data + first, [](unsigned char b) { return b; });
    bytes.truncate(end - data);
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
    CopyTo(from, to, buffer.data());
    return buffer;
}

QChar *LoadedPage::CopyTo(qsizetype from, qsizetype to, QChar *out) const
{
    if (m_isText)
        return std::copy(m_text.constData() + from, m_text.constData() + to, out);
    return DecodeCp1251(QByteArrayView(m_bytes).sliced(from, to - from), out);
}

QString LoadedPage::Text() const
{
    return m_isText ? m_text : DecodeCp1251(m_bytes);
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
