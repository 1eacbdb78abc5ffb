// Drawing a laid-out block with its colours and marks over its plain text.
#pragma once

#include <QList>
#include <QStringView>
#include <QTextLayout>

class QFontMetricsF;
class QPainter;
struct TBlockColours;

// Draws layout at position as QTextLayout::draw would with colours as the
// layout's formats, but without the layout ever holding them: the text is
// shaped plain, and only drawing tells the colours apart.
// - text is the layout's text, or empty when it is not at hand (drawing then
//   asks Qt where each piece of a line lies, which costs more);
// - selections are the edit control's (the selected text, the overwrite
//   caret), drawn over the colours as Qt draws them;
// - metrics are the text font's, for the underlines;
// - only lines that meet clip are drawn.
// The painter's pen is the text's own colour.
void DrawColouredBlock(QPainter &painter, const QTextLayout &layout, QStringView text, const QPointF &position,
                       const TBlockColours *colours, const QList<QTextLayout::FormatRange> &selections,
                       const QRectF &clip, const QFontMetricsF &metrics);
