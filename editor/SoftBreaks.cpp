/*
 * Works out where the long lines of a loaded page are cut into pieces, marks those cuts in the
 * document and takes them out again when text leaves it. PieceStarts only computes the cuts; a
 * separator counts as one when it carries the property set by Format. On the way out, Positions
 * finds the marked separators and Drop removes them, so that just the hard breaks become "\n".
 * Positions relies on the flag stored by SetPresent: until that is true, even marked separators
 * come out as line ends.
 */
#include "editor/SoftBreaks.h"

#include "markup/MarkupLexer.h"
#include "markup/PageFile.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>

namespace SoftBreaks {

namespace {

constexpr int Property = QTextFormat::UserProperty + 0x50;
constexpr char PresentName[] = "lmSoftBreaks";

// Where the piece starting at start ends (and the next begins).
qsizetype PieceEnd(const LoadedPage &page, qsizetype start, QString &buffer)
{
    // Searching only the second half makes each piece longer than PieceLength / 2, so the caller's
    // loop always advances. The caller has more than PieceLength characters left, so the window
    // lies inside the line.
    const qsizetype from = start + PieceLength / 2;
    const QStringView window = page.Read(from, start + PieceLength, buffer);
    for (qsizetype i = window.size(); i-- > 0;) {
        if (window[i] == u' ' || window[i] == u'\t')
            return from + i + 1;
    }
    for (qsizetype i = window.size(); i-- > 0;) {
        if (IsMarkupDelimiter(window[i]))
            return from + i + 1;
    }
    // One word of thirty thousand characters: cut anywhere but inside a
    // surrogate pair.
    return window.back().isHighSurrogate() ? start + PieceLength - 1 : start + PieceLength;
}

} // namespace

std::vector<qsizetype> PieceStarts(const LoadedPage &page)
{
    std::vector<qsizetype> starts;
    const qsizetype size = page.Size();
    if (size <= SplitFrom)
        return starts;
    QString buffer;
    for (qsizetype line = 0; line <= size;) {
        qsizetype end = page.NextLineEnd(line);
        if (end < 0)
            end = size;
        if (end - line > SplitFrom) {
            // The rest, at most PieceLength long, needs no further start. A line of 140000
            // characters at 0 without blanks, delimiters or surrogates gives 32768, 65536, 98304
            // and 131072, leaving 8928.
            for (qsizetype piece = line; end - piece > PieceLength;) {
                piece = PieceEnd(page, piece, buffer);
                starts.push_back(piece);
            }
        }
        line = end + 1;
    }
    return starts;
}

QTextCharFormat Format()
{
    QTextCharFormat format;
    format.setProperty(Property, true);
    return format;
}

bool IsBreakFormat(const QTextCharFormat &format)
{
    return format.boolProperty(Property);
}

QTextCharFormat WithoutBreak(QTextCharFormat format)
{
    format.clearProperty(Property);
    return format;
}

bool Continues(const QTextBlock &block)
{
    // A block's character format is that of the separator before it.
    return block.isValid() && block.position() > 0 && IsBreakFormat(block.charFormat());
}

void SetPresent(QTextDocument *document, bool present)
{
    document->setProperty(PresentName, present);
}

bool Present(const QTextDocument *document)
{
    return document->property(PresentName).toBool();
}

std::vector<int> Positions(const QTextDocument *document, int from, int to)
{
    std::vector<int> positions;
    if (!Present(document))
        return positions;
    // The block holding from has its separator before from, so the test below skips it; a
    // separator at to itself is left out.
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() - 1 < to;
         block = block.next()) {
        if (block.position() - 1 >= from && Continues(block))
            positions.push_back(block.position() - 1);
    }
    return positions;
}

void Drop(QString &text, const std::vector<int> &positions, int offset)
{
    if (positions.empty())
        return;
    QChar *data = text.data();
    qsizetype out = positions.front() - offset;
    // Each stretch between two dropped characters moves left over the gap. With offset 10,
    // positions 12 and 15 and 8 characters, 3..4 go to 2 and 6..7 to 4, leaving 6.
    for (size_t i = 0; i < positions.size(); ++i) {
        const qsizetype from = positions[i] - offset + 1;
        const qsizetype to = i + 1 < positions.size() ? positions[i + 1] - offset : text.size();
        std::copy(data + from, data + to, data + out);
        out += to - from;
    }
    text.truncate(out);
}

QString PageText(const QTextDocument *document)
{
    QString text = document->toRawText();
    Drop(text, Positions(document, 0, int(text.size())));
    return text.replace(QChar::ParagraphSeparator, u'\n');
}

QString SelectedText(const QTextCursor &cursor)
{
    QString text = cursor.selectedText();
    Drop(text, Positions(cursor.document(), cursor.selectionStart(), cursor.selectionEnd()), cursor.selectionStart());
    return text.replace(QChar::ParagraphSeparator, u'\n');
}

int DocumentPosition(const QTextDocument *document, qsizetype pagePosition)
{
    // The i-th soft break comes before page position p when the i breaks
    // before it put it at p or earlier.
    qsizetype position = pagePosition;
    const std::vector<int> positions = Positions(document, 0, document->characterCount());
    // A position right at a break lands after it, at the next piece's start: with breaks at 5 and
    // 11, 4 stays 4, 5 becomes 6 and 10 becomes 12.
    for (size_t i = 0; i < positions.size() && positions[i] - qsizetype(i) <= pagePosition; ++i)
        ++position;
    return int(position);
}

} // namespace SoftBreaks
