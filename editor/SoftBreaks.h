// Soft breaks: a page line too long to lay out on every key is held in the
// document as pieces, one block each. Qt lays a block out whole, so a key on
// a line of a million characters costs a few hundred milliseconds, and a
// line of 64 million a minute and gigabytes; a piece of some 32 thousand
// costs a few milliseconds.
//
// Each piece after a line's first starts with a soft break: a block
// separator whose character format carries a property of its own. The
// property lives on the separator itself, so it goes and comes back with it
// (a deletion, its undo), and a line break typed or pasted inside a piece is
// a separator of its own, with the format of the text around it: a hard
// break. A soft break is no character of the page: the save, the clipboard
// and the recovery copy join the pieces again.
//
// Everything that reads the document block by block (the colours, the
// check, the spelling, the preview) takes the pieces as lines, which means
// the same to the page markup: the site joins a page's lines with nothing
// between them. Pieces are cut after a blank, so no word is cut in two. On
// screen a soft break is where a wrapped line ends.
#pragma once

#include <QString>
#include <QTextCharFormat>

#include <vector>

class LoadedPage;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace SoftBreaks {

// Lines longer than this are held as pieces when a page is loaded.
inline constexpr qsizetype SplitFrom = qsizetype(1) << 17;
// The longest piece; a piece is cut after the last blank of its second
// half (else after another delimiter, else at this length).
inline constexpr qsizetype PieceLength = qsizetype(1) << 15;

// Where the pieces of page's long lines after their first begin, as
// positions in page, ascending; empty when no line is longer than SplitFrom.
std::vector<qsizetype> PieceStarts(const LoadedPage &page);

// The character format of a soft break's separator.
QTextCharFormat Format();

// True for Format() and any format taken from it.
bool IsBreakFormat(const QTextCharFormat &format);
// format without what makes it a soft break's: text inserted at the start of
// an empty piece would otherwise take its break's format from Qt (an empty
// block's text gets the format of the separator before it), and a line break
// typed there would be soft, gone from the page.
QTextCharFormat WithoutBreak(QTextCharFormat format);

// True when block is a piece that continues the line before it.
bool Continues(const QTextBlock &block);

// Whether document may hold soft breaks. Whoever fills the document says so;
// a document never told holds none, and everything below takes its plain
// path.
void SetPresent(QTextDocument *document, bool present);
bool Present(const QTextDocument *document);

// The positions of the soft breaks' separators in document from..to,
// ascending.
std::vector<int> Positions(const QTextDocument *document, int from, int to);

// Removes from text, which starts at document position offset, the
// characters at positions (ascending, all inside text).
void Drop(QString &text, const std::vector<int> &positions, int offset = 0);

// The page as it is saved: its lines with "\n" between them, pieces joined,
// every character as it is held (no-break spaces stay).
QString PageText(const QTextDocument *document);

// The selection of cursor the same way.
QString SelectedText(const QTextCursor &cursor);

// The document position of a position in PageText(document).
int DocumentPosition(const QTextDocument *document, qsizetype pagePosition);

} // namespace SoftBreaks
