/*
 * Builds the preview page in two stages: first a list of text lines, then bytes. NickPageLines
 * copies the fixed template and overwrites two entries, one with the caller's body tag and one
 * with the joined spans. EncodeNickPage encodes each finished line and ends it with CR LF. The
 * constant template is the only shared state.
 */
#include "markup/NickPage.h"

#include "markup/Cp1251.h"

namespace {

// Template lines; BodyTagLine and BodyLine are filled per page.
constexpr int BodyTagLine = 4;
constexpr int BodyLine = 5;
// BodyTagLine and BodyLine are zero-based positions in this list, so an entry added before
// "<body>" shifts both.
const QStringList PageTemplate = {
    QStringLiteral("<html>"),  QStringLiteral("<head>"),  QStringLiteral("<title>Nick</title>"),
    QStringLiteral("</head>"), QStringLiteral("<body>"),  QStringLiteral("User"),
    QStringLiteral("</body>"), QStringLiteral("</html>"),
};

void AppendReference(QByteArray &out, char32_t codePoint)
{
    out += "&#";
    out += QByteArray::number(quint32(codePoint));
    out += ';';
}

// Windows-1251 bytes of text; characters it lacks as character references.
void AppendEncoded(QByteArray &out, QStringView text)
{
    while (!text.isEmpty()) {
        // When not negative, bad is also the length of the encodable run before the character,
        // possibly 0.
        const qsizetype bad = FirstNonCp1251(text);
        if (bad < 0) {
            out += EncodeCp1251(text);
            return;
        }
        out += EncodeCp1251(text.first(bad));
        const QChar c = text[bad];
        qsizetype used = 1;
        // A surrogate pair gives one reference: D83D DE00 is U+1F600, written as "&#128512;".
        if (c.isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate()) {
            AppendReference(out, QChar::surrogateToUcs4(c, text[bad + 1]));
            used = 2;
        } else if (c.isSurrogate()) {
            AppendReference(out, QChar::ReplacementCharacter); // a lone half names no character
        } else {
            AppendReference(out, c.unicode());
        }
        // Skipping both halves of a pair matters: a low half left behind would be read as a lone
        // one and add "&#65533;".
        text = text.sliced(bad + used);
    }
}

} // namespace

QString NickPlainBodyTag()
{
    return PageTemplate.at(BodyTagLine);
}

QString NickBodyTag(QStringView htmlColor)
{
    return QStringLiteral("<body bgcolor=\"") + htmlColor.toString() + QStringLiteral("\">");
}

QString NickSpan(const TNickSegment &segment)
{
    return QStringLiteral("<span style=\" color:") + segment.TextColor + QStringLiteral(";background-color:") +
           segment.BgColor + QStringLiteral(";\">") + segment.Text + QStringLiteral("</span>");
}

QString NickBodyLine(const TNickSegmentList &segments)
{
    QString line;
    for (const TNickSegment &segment : segments)
        line += NickSpan(segment);
    return line;
}

QStringList NickPageLines(const TNickSegmentList &segments, const QString &bodyTag)
{
    QStringList lines = PageTemplate;
    lines[BodyTagLine] = bodyTag;
    lines[BodyLine] = NickBodyLine(segments);
    return lines;
}

QByteArray EncodeNickPage(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        AppendEncoded(bytes, line);
        bytes += "\r\n";
    }
    return bytes;
}
