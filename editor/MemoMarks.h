// Marks over the memo's colours: ranges of a block's text drawn with a format
// of their own (a red wavy underline under a markup problem) and explained
// by a tool tip. A checker shows its findings by implementing TMemoMarker and
// adding itself to the memo (TMemo::AddMarker); marks are asked for lazily,
// only for the blocks the memo colours (those being shown or edited).
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>

class QTextBlock;

struct TMemoMark
{
    int start = 0; // from the block's start
    int length = 0;
    // Merged over the colours: set only what the mark changes.
    QTextCharFormat format;
    QString toolTip;
};

// A wavy underline in colour, the format of a mark.
QTextCharFormat WavyUnderline(const QColor &colour);

class TMemoMarker
{
public:
    virtual ~TMemoMarker() = default;

    // The marks of block that meet [from, to) (positions from the block's
    // start). Asked on the user-interface thread whenever the memo colours
    // the block, possibly in the middle of an edit: it must be quick and must
    // not change the document.
    virtual QList<TMemoMark> Marks(const QTextBlock &block, int from, int to) const = 0;
};
