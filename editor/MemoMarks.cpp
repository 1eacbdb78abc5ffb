/*
 * Builds the character format for a wavy underline in a given colour.
 */
#include "editor/MemoMarks.h"

QTextCharFormat WavyUnderline(const QColor &colour)
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(colour);
    return format;
}
