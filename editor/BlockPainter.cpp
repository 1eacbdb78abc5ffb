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
#include <limits>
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
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        piece.underline = format.underlineStyle();
    if (format.hasProperty(QTextFormat::TextUnderlineColor))
        piece.underlineColour = format.underlineColor();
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
        // The wave runs on from one word to the next as if drawn across the
        // whole line, and is placed in whole pixels from just under the
        // baseline, as Qt places a format's.
        const QPointF origin = painter.brushOrigin();
        painter.translate(0, baseline + 1);
        painter.setBrushOrigin(origin.x(), 0);
        painter.fillRect(QRect(int(x1), 0, int(std::ceil(x2 - x1)), std::min(wave.height(), int(std::floor(room)))),
                         QBrush(wave));
        painter.translate(0, -(baseline + 1));
        painter.setBrushOrigin(origin);
        return;
    }
    qreal y = std::ceil(offset) + 0.5;
    if (offset <= metrics.descent())
        y = std::min(y, metrics.descent() - 0.5);
    // The other styles are the pen's styles of the same numbers.
    QPen pen(colour, thickness, Qt::PenStyle(style));
    pen.setCapStyle(Qt::FlatCap);
    const QPen textPen = painter.pen();
    painter.setPen(pen);
    painter.drawLine(QLineF(std::floor(x1), baseline + y, std::floor(x2), baseline + y));
    painter.setPen(textPen);
}

// A line's glyphs, asked for once, as runs from left to right, numbered by
// the characters they are drawn for.
struct LineGlyphs
{
    struct Run
    {
        QGlyphRun run;
        QList<quint32> glyphs;
        QList<QPointF> places; // by x, left to right
    };
    std::vector<Run> runs;
    std::vector<qsizetype> firsts; // the number of each run's first glyph on the line
    qsizetype count = 0;           // glyphs on the line
    std::vector<qsizetype> glyphOf; // by character from the line's start; tabs take the next glyph's

    // Takes the glyphs of line, whose block's text is text, and numbers them
    // by character. False unless every character but a tab has one glyph, in
    // the text's order from left to right (no ligatures, no marks, nothing
    // right to left: the usual line of a page); only Qt can then tell which
    // glyphs a piece of the line has.
    bool Take(const QTextLine &line, QStringView text)
    {
        const int from = line.textStart();
        const int to = from + line.textLength();
        if (text.size() < to || !TakeRuns(line.glyphRuns()))
            return false;
        glyphOf.resize(size_t(to - from) + 1);
        qsizetype glyph = 0;
        for (int at = from; at < to; ++at) {
            glyphOf[size_t(at - from)] = glyph;
            glyph += text[at] != u'\t';
        }
        glyphOf.back() = glyph;
        // The spaces a line ends in may have no glyphs.
        int spaces = 0;
        while (spaces < to - from && text[to - 1 - spaces] == u' ')
            ++spaces;
        if (glyph != count && glyph - spaces != count)
            return false;
        for (qsizetype &number : glyphOf)
            number = std::min(number, count);
        return true;
    }

    bool TakeRuns(const QList<QGlyphRun> &all)
    {
        runs.reserve(all.size());
        qreal right = -std::numeric_limits<qreal>::max();
        for (const QGlyphRun &run : all) {
            Run taken{run, run.glyphIndexes(), run.positions()};
            if (run.flags().testFlag(QGlyphRun::RightToLeft) || taken.glyphs.size() != taken.places.size())
                return false;
            for (const QPointF &place : taken.places) {
                if (place.x() < right)
                    return false;
                right = place.x();
            }
            firsts.push_back(count);
            count += taken.glyphs.size();
            runs.push_back(std::move(taken));
        }
        return true;
    }

    // The place of the line's glyph number at.
    QPointF Place(qsizetype at) const
    {
        const size_t run = size_t(std::upper_bound(firsts.begin(), firsts.end(), at) - firsts.begin()) - 1;
        return runs[run].places[at - firsts[run]];
    }

    // Draws the line's glyphs numbered [first, last), in the pen's colour.
    void DrawNumbered(QPainter &painter, const QPointF &position, qsizetype first, qsizetype last)
    {
        for (size_t i = 0; i < runs.size() && first < last; ++i) {
            const qsizetype end = firsts[i] + runs[i].glyphs.size();
            if (first >= end)
                continue;
            const qsizetype at = first - firsts[i];
            const qsizetype stop = std::min(last, end) - firsts[i];
            runs[i].run.setRawData(runs[i].glyphs.constData() + at, runs[i].places.constData() + at, int(stop - at));
            painter.drawGlyphRun(position, runs[i].run);
            first = end;
        }
    }
};

void DrawLine(QPainter &painter, const QTextLine &line, QStringView text, const QPointF &position,
              const TBlockColours &colours, const QList<QTextLayout::FormatRange> &selections,
              const QFontMetricsF &metrics)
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
    // The glyphs of the whole line are asked for once, and each piece draws
    // those of its characters: Qt makes new lists of glyphs and places at
    // every call, which cost more than the drawing. Other lines (and long
    // blocks, whose text is not at hand) ask Qt piece by piece.
    LineGlyphs glyphs;
    const bool numbered = glyphs.Take(line, text);
    auto xAt = [&](int at) {
        const size_t offset = size_t(at - from);
        return at < to && text[at] != u'\t' && glyphs.glyphOf[offset] < glyphs.count
                   ? glyphs.Place(glyphs.glyphOf[offset]).x()
                   : line.cursorToX(at);
    };
    const QPen pen = painter.pen();
    for (size_t i = 0; i < pieces.size();) {
        size_t next = i + 1;
        while (next < pieces.size() && pieces[next].SameText(pieces[i]))
            ++next;
        if (!pieces[i].selected) {
            painter.setPen(pieces[i].text.isValid() ? QPen(pieces[i].text) : pen);
            const int start = pieces[i].from;
            const int end = pieces[next - 1].to;
            if (numbered) {
                glyphs.DrawNumbered(painter, position, glyphs.glyphOf[size_t(start - from)],
                                    glyphs.glyphOf[size_t(end - from)]);
            } else {
                for (const QGlyphRun &run : line.glyphRuns(start, end - start))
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
            const QColor colour = pieces[i].underlineColour.isValid()
                                      ? pieces[i].underlineColour
                                      : (pieces[i].text.isValid() ? pieces[i].text : pen.color());
            const int start = pieces[i].from;
            const int end = pieces[next - 1].to;
            if (numbered) {
                DrawUnderline(painter, metrics, position.x() + xAt(start), position.x() + xAt(end), baseline,
                              pieces[i].underline, colour);
            } else {
                // In text of both directions the piece may lie in several places.
                for (const QGlyphRun &run : line.glyphRuns(start, end - start)) {
                    const QRectF extent = run.boundingRect();
                    DrawUnderline(painter, metrics, position.x() + extent.left(), position.x() + extent.right(),
                                  baseline, pieces[i].underline, colour);
                }
            }
        }
        i = next;
    }
}

} // namespace

void DrawColouredBlock(QPainter &painter, const QTextLayout &layout, QStringView text, const QPointF &position,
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
        DrawLine(painter, line, text, origin, *colours, selections, metrics);
    }
    if (!layout.cacheEnabled()) {
        // Drawing keeps the shapes of the lines drawn. A layout that is not
        // to keep them lets them go when it draws: asked to draw nothing (a
        // clip above its first line), it does just that.
        layout.draw(&painter, position, {}, QRectF(origin.x(), origin.y() - 2, 1, 1));
    }
}
