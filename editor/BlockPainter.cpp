#include "editor/BlockPainter.h"

#include "editor/HighlightLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A stretch of a line drawn alike.
struct Piece
{
    int from = 0;
    int to = 0;
    QColor text; // invalid: the painter's pen
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    QColor underlineColour;
    bool selected = false; // drawn with the selection's own colour

    bool SameText(const Piece &other) const { return text == other.text && selected == other.selected; }
    bool SameUnderline(const Piece &other) const
    {
        return underline == other.underline && underlineColour == other.underlineColour;
    }
};

Piece PlainPiece(int from, int to)
{
    Piece piece;
    piece.from = from;
    piece.to = to;
    return piece;
}

void Merge(Piece &piece, const QTextCharFormat &format)
{
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        piece.text = format.foreground().color();
    if (format.hasProperty(QTextFormat::TextUnderlineStyle)) {
        piece.underline = format.underlineStyle();
        piece.underlineColour = format.underlineColor();
    }
}

// Merges format into pieces over [from, to), splitting the pieces it cuts.
void Apply(std::vector<Piece> &pieces, int from, int to, const QTextCharFormat &format)
{
    if (from >= to || pieces.empty() || to <= pieces.front().from || from >= pieces.back().to)
        return;
    std::vector<Piece> result;
    result.reserve(pieces.size() + 2);
    for (const Piece &piece : pieces) {
        if (piece.to <= from || piece.from >= to) {
            result.push_back(piece);
            continue;
        }
        if (piece.from < from) {
            result.push_back(piece);
            result.back().to = from;
        }
        Piece inside = piece;
        inside.from = std::max(piece.from, from);
        inside.to = std::min(piece.to, to);
        Merge(inside, format);
        result.push_back(inside);
        if (piece.to > to) {
            result.push_back(piece);
            result.back().from = to;
        }
    }
    pieces.swap(result);
}

// The line [from, to) in pieces: the colours (in text order, never
// overlapping), then the marks over them.
std::vector<Piece> LinePieces(int from, int to, const TBlockColours &colours)
{
    std::vector<Piece> pieces;
    const QList<QTextLayout::FormatRange> &ranges = colours.colours;
    auto range = std::partition_point(ranges.begin(), ranges.end(), [from](const QTextLayout::FormatRange &r) {
        return r.start + r.length <= from;
    });
    int at = from;
    for (; range != ranges.end() && range->start < to; ++range) {
        const int start = std::max(range->start, from);
        const int end = std::min(range->start + range->length, to);
        if (start > at)
            pieces.push_back(PlainPiece(at, start));
        Piece piece = PlainPiece(start, end);
        Merge(piece, range->format);
        pieces.push_back(piece);
        at = end;
    }
    if (at < to)
        pieces.push_back(PlainPiece(at, to));
    for (const QTextLayout::FormatRange &mark : colours.marks)
        Apply(pieces, std::max(mark.start, from), std::min(mark.start + mark.length, to), mark.format);
    return pieces;
}

// A wave of colour, one period repeated over some 100 pixels, to fill an
// underline with.
QPixmap Wave(const QColor &colour, qreal radius, qreal penWidth)
{
    const QString key =
        QStringLiteral("lm-wave/%1/%2/%3").arg(colour.name(QColor::HexArgb)).arg(radius).arg(penWidth);
    QPixmap wave;
    if (QPixmapCache::find(key, &wave))
        return wave;
    const qreal halfPeriod = std::max(2.0, radius * 1.618);
    const int width = int(std::ceil(100 / (2 * halfPeriod)) * 2 * halfPeriod);
    const qreal amplitude = std::floor(radius * 2) / 2;
    QPainterPath path;
    qreal x = 0;
    qreal y = amplitude;
    while (x < width) {
        x += halfPeriod;
        y = -y;
        path.quadTo(x - halfPeriod / 2, y, x, 0);
    }
    wave = QPixmap(width, std::max(1, int(amplitude * 2)));
    wave.fill(Qt::transparent);
    QPainter painter(&wave);
    QPen pen(colour, std::min(penWidth, 0.8 * amplitude));
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, amplitude);
    painter.drawPath(path);
    painter.end();
    QPixmapCache::insert(key, wave);
    return wave;
}

// An underline under [x1, x2) of a line whose baseline is at baseline, as Qt
// draws a format's: dotted and the like on a line just under the baseline
// within the descent, a wave filling the descent's upper part.
void DrawUnderline(QPainter &painter, const QFontMetricsF &metrics, qreal x1, qreal x2, qreal baseline,
                   QTextCharFormat::UnderlineStyle style, const QColor &colour)
{
    const qreal thickness = metrics.lineWidth();
    const qreal offset = metrics.underlinePos();
    if (style == QTextCharFormat::WaveUnderline || style == QTextCharFormat::SpellCheckUnderline) {
        const qreal room = metrics.descent() - 1;
        const QPixmap wave = Wave(colour, std::min(std::max(offset, thickness), room / 2), thickness);
        painter.save();
        // The wave runs on from one word to the next as if drawn across the
        // whole line, and is placed in whole pixels from just under the
        // baseline, as Qt places a format's.
        painter.translate(0, baseline + 1);
        painter.setBrushOrigin(painter.brushOrigin().x(), 0);
        painter.fillRect(QRect(int(x1), 0, int(std::ceil(x2 - x1)), std::min(wave.height(), int(std::floor(room)))),
                         QBrush(wave));
        painter.restore();
        return;
    }
    qreal y = std::ceil(offset) + 0.5;
    if (offset <= metrics.descent())
        y = std::min(y, metrics.descent() - 0.5);
    // The other styles are the pen's styles of the same numbers.
    QPen pen(colour, thickness, Qt::PenStyle(style));
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QLineF(std::floor(x1), baseline + y, std::floor(x2), baseline + y));
    painter.restore();
}

// True when run holds count glyphs on one baseline, each one advance further
// than the one before: one glyph a character, in the characters' order.
bool OneGlyphACell(const QGlyphRun &run, int count)
{
    const QList<QPointF> places = run.positions();
    if (run.glyphIndexes().size() != count || places.size() != count)
        return false;
    if (count < 2)
        return true;
    const qreal cell = places[1].x() - places[0].x();
    if (cell <= 0)
        return false;
    for (int i = 1; i < count; ++i) {
        if (places[i].y() != places[0].y() || std::abs(places[i].x() - places[i - 1].x() - cell) > 1e-3)
            return false;
    }
    return true;
}

void DrawLine(QPainter &painter, const QTextLine &line, const QPointF &position, const TBlockColours &colours,
              const QList<QTextLayout::FormatRange> &selections, const QFontMetricsF &metrics)
{
    const int from = line.textStart();
    const int to = from + line.textLength();
    std::vector<Piece> pieces = LinePieces(from, to, colours);
    for (const QTextLayout::FormatRange &selection : selections) {
        if (!selection.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        const int start = std::max(selection.start, from);
        const int end = std::min(selection.start + selection.length, to);
        if (start >= end)
            continue;
        Apply(pieces, start, end, {});
        for (Piece &piece : pieces)
            piece.selected |= piece.from >= start && piece.to <= end;
    }
    // The usual line of a page is one run of glyphs, one a character, each a
    // cell further on: its pieces are then slices of that run, asked for
    // once, rather than a run of their own each.
    const QList<QGlyphRun> whole = line.glyphRuns();
    const bool sliced = whole.size() == 1 && OneGlyphACell(whole.front(), line.textLength());
    QGlyphRun slice = sliced ? whole.front() : QGlyphRun();
    const QList<quint32> glyphs = slice.glyphIndexes();
    const QList<QPointF> places = slice.positions();
    const QPen pen = painter.pen();
    for (size_t i = 0; i < pieces.size();) {
        size_t next = i + 1;
        while (next < pieces.size() && pieces[next].SameText(pieces[i]))
            ++next;
        if (!pieces[i].selected) {
            painter.setPen(pieces[i].text.isValid() ? QPen(pieces[i].text) : pen);
            const int start = pieces[i].from;
            const int length = pieces[next - 1].to - start;
            if (sliced) {
                slice.setRawData(glyphs.constData() + (start - from), places.constData() + (start - from), length);
                painter.drawGlyphRun(position, slice);
            } else {
                for (const QGlyphRun &run : line.glyphRuns(start, length))
                    painter.drawGlyphRun(position, run);
            }
        }
        i = next;
    }
    painter.setPen(pen);
    const qreal baseline = position.y() + line.y() + line.ascent();
    for (size_t i = 0; i < pieces.size();) {
        size_t next = i + 1;
        while (next < pieces.size() && pieces[next].SameUnderline(pieces[i]))
            ++next;
        if (pieces[i].underline != QTextCharFormat::NoUnderline) {
            const qreal x1 = position.x() + line.cursorToX(pieces[i].from);
            const qreal x2 = position.x() + line.cursorToX(pieces[next - 1].to);
            const QColor colour = pieces[i].underlineColour.isValid()
                                      ? pieces[i].underlineColour
                                      : (pieces[i].text.isValid() ? pieces[i].text : pen.color());
            DrawUnderline(painter, metrics, std::min(x1, x2), std::max(x1, x2), baseline, pieces[i].underline,
                          colour);
        }
        i = next;
    }
}

} // namespace

void DrawColouredBlock(QPainter &painter, const QTextLayout &layout, const QPointF &position,
                       const TBlockColours *colours, const QList<QTextLayout::FormatRange> &selections,
                       const QRectF &clip, const QFontMetricsF &metrics)
{
    // Text an input method is still composing shifts the layout's text
    // against the block's, and the colours with it: plain until it is done.
    if (!colours || (colours->colours.isEmpty() && colours->marks.isEmpty()) || !layout.preeditAreaText().isEmpty()) {
        layout.draw(&painter, position, selections, clip);
        return;
    }
    if (!selections.isEmpty()) {
        // Qt draws the selections (their backgrounds and text); the rest of
        // the text goes in the pen's colour, here none, and is drawn below.
        const QPen pen = painter.pen();
        painter.setPen(Qt::transparent);
        layout.draw(&painter, position, selections, clip);
        painter.setPen(pen);
    }
    const QPointF origin = position + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QRectF rect = line.rect().translated(origin);
        if (clip.isValid() && rect.bottom() < clip.top())
            continue;
        if (clip.isValid() && rect.top() > clip.bottom())
            break;
        DrawLine(painter, line, origin, *colours, selections, metrics);
    }
    if (!layout.cacheEnabled()) {
        // Drawing keeps the shapes of the lines drawn. A layout that is not
        // to keep them lets them go when it draws: asked to draw nothing (a
        // clip above its first line), it does just that.
        layout.draw(&painter, position, {}, QRectF(origin.x(), origin.y() - 2, 1, 1));
    }
}
