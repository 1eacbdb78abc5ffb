// The page markup read as a whole: the constructs of a page with their source
// ranges, and the problems that would make the site show something else than
// the author meant, with Russian messages.
//
// The site gets a page as one line (the one-line conversion joins lines with
// nothing between them), so a construct may run across lines: the parser
// reads a page's "\n"-separated text as if the line ends were not there, and
// gives positions in that text, which PageLines turns into lines and columns.
//
// Everything here is a pure function of its input or an immutable value, so a
// parse can run on a snapshot of the text in a worker thread while the user
// goes on typing.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// A range of a page's text: start and length in characters, line ends
// included when it runs across lines.
struct MarkupSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    friend bool operator==(const MarkupSpan &, const MarkupSpan &) = default;
};

enum class MarkupElementKind : quint8 {
    LineBreak,   // ^br^
    Divider,     // ^hr^
    Link,        // ^url^ADDRESS^TEXT^
    UserLink,    // ^u:LOGIN^
    RubricLink,  // ^rID^
    FileLink,    // ^fID^
    Picture,     // ^FORMAT[o]ID[:WIDTH]^NAME^
    PictureLink, // ^url^ADDRESS^FORMAT[o]ID^NAME^
    RunningLine, // ^run:TYPE:BACKGROUND:DIRECTION:DURATION:FOREGROUND^TEXT^
};

// One construct of the page. A field that is empty or that the construct
// does not have is an empty span at 0. A field across lines holds the "\n":
// its value is its text without them.
struct MarkupElement
{
    MarkupElementKind kind = MarkupElementKind::LineBreak;
    bool originalSize = false; // pictures: the "o" after the format
    bool sized = false;        // pictures: a ":WIDTH" is present
    bool broken = false;       // a problem lies in it, or it is never closed
    MarkupSpan span;           // from the opening "^" through the closing one (to the end when never closed)
    MarkupSpan keyword;        // br, hr, url, u, r, f, run, or the picture's format with its "o"
    MarkupSpan format;         // pictures: the format without the "o"
    MarkupSpan id;             // rubric, file and picture IDs
    MarkupSpan width;
    MarkupSpan address; // links and picture links
    MarkupSpan login;
    MarkupSpan text; // link text, picture name, running-line text
    MarkupSpan type; // running line, in its order in the construct
    MarkupSpan background;
    MarkupSpan direction;
    MarkupSpan duration;
    MarkupSpan foreground;
};

enum class MarkupProblemKind : quint8 {
    StrayCaret,       // a "^" that opens no construct
    NotClosed,        // a construct whose last "^" never comes
    FieldCount,       // too many or too few ":"-separated fields
    EmptyField,       // an ID, width or login left empty
    NotDigits,        // an ID or width with something else than 0-9
    UnknownFormat,    // a picture format other than jpg, jpeg, gif, png
    UnknownType,      // a running-line type other than scroll, slide, alternate
    UnknownDirection, // a direction other than left, right
    BadDuration,      // a duration that is not a whole number
    BadColor,         // a colour that is not six hex digits
    EmptyAddress,     // a link or picture link without an address
};

struct MarkupProblem
{
    MarkupSpan span; // never empty, so that it can be underlined and selected
    MarkupProblemKind kind = MarkupProblemKind::StrayCaret;
    QString message; // Russian, one sentence without a final full stop
};
// A huge page has tens of thousands: the list grows by moving its memory.
Q_DECLARE_TYPEINFO(MarkupProblem, Q_RELOCATABLE_TYPE);

// The message of a StrayCaret problem.
QString StrayCaretMessage();

struct MarkupParse
{
    QList<MarkupElement> elements; // in text order
    QList<MarkupProblem> problems; // in text order (by start)
};

// Parses a page ("\n"-separated; a single line is a page too), its line ends
// read as absent. Keywords, formats, running-line types and directions are
// matched ignoring the case of A-Z, as the highlighter does. A "^" that opens
// nothing is reported and read as text; the parse goes on at the next "^".
// Empty text gives an empty parse.
MarkupParse ParseMarkup(QStringView page);

// The same, keeping only the elements and problems that touch keep: the
// whole text is still read (a construct may open far before keep), but a
// part of a huge page costs no more memory than the part.
MarkupParse ParseMarkup(QStringView page, MarkupSpan keep);

// A resume point is a "^" where a parse from the top began a construct
// having read nothing at or after it: a parse started there reads the same
// from there on, as long as the text before it is the same. A parse notes
// at most one every ResumeSpacing characters.
inline constexpr qsizetype ResumeSpacing = 4096;

struct PieceParse
{
    MarkupParse parse;                   // what touches keep, positions in the piece
    std::vector<qsizetype> resumePoints; // in the piece, ascending
    // A construct may read on past the piece's end (too few "^" after it)
    // and the page goes on: the parse of a longer piece may differ.
    bool cut = false;
};

// Parses piece, a page's text from its top or from a resume point on,
// keeping what touches keep and reading no construct that starts after it;
// pieceEndsPage says the page ends where the piece does. A huge page's part
// is parsed so from a resume point a little before it, through a piece a
// little past it, without reading the page around.
PieceParse ParseMarkupPiece(QStringView piece, MarkupSpan keep, bool pieceEndsPage);

// The problems alone, as ParseMarkup finds them, without keeping elements:
// what an editor runs after every edit.
QList<MarkupProblem> CheckMarkup(QStringView page);

// The page's characters from..to, valid until the next read: for a page
// not held in one piece.
using PageReader = std::function<QStringView(qsizetype from, qsizetype to)>;

// A line and a column, both from 0. Columns count characters of the line.
struct TextPoint
{
    int line = 0;
    qsizetype column = 0;
    friend bool operator==(const TextPoint &, const TextPoint &) = default;
};

// A piece of a range that lies on one line.
struct LineSpan
{
    int line = 0;
    qsizetype column = 0;
    qsizetype length = 0;
    friend bool operator==(const LineSpan &, const LineSpan &) = default;
};

// The lines of a page's "\n"-separated text: positions to lines and columns
// and back. A trailing "\n" gives a last empty line, as an editor shows it.
// Holds only where lines start, not the text.
class PageLines
{
public:
    PageLines() : PageLines(QStringView()) {}
    explicit PageLines(QStringView page);
    // From where each line starts (ascending, the first 0) in a page of size
    // characters, for a page not held in one piece.
    PageLines(std::vector<qsizetype> lineStarts, qsizetype size);

    qsizetype Size() const { return m_size; }
    int LineCount() const { return int(m_lineStarts.size()); }
    qsizetype LineStart(int line) const { return m_lineStarts[size_t(line)]; }
    qsizetype LineLength(int line) const; // without its "\n"

    // The line and column of a position; a "\n" is at the end of its line.
    TextPoint PointAt(qsizetype position) const;
    // The position of a line and column; the column is clamped to the line.
    qsizetype Position(int line, qsizetype column) const;
    // The pieces of a range line by line, line ends left out; empty lines
    // inside it give nothing; an empty range gives one empty piece where it
    // stands.
    QList<LineSpan> SplitByLines(MarkupSpan span) const;

private:
    qsizetype m_size = 0;
    std::vector<qsizetype> m_lineStarts;
};

// A problem's piece on one line, with the problem's index.
struct LineProblem
{
    qsizetype index = 0;
    qsizetype column = 0;
    qsizetype length = 0;
    friend bool operator==(const LineProblem &, const LineProblem &) = default;
};

// What the editor keeps of a check: the page's line map and its problems,
// positions in the page's text (block N of the editor is line N).
// Build it from a snapshot of the page (a QString copy is one) in a worker
// thread, hand it to the user-interface thread, and ask it per shown line.
class PageCheck
{
public:
    PageCheck() = default;
    explicit PageCheck(QStringView page);
    // The check of a page that is before's page changed only between its
    // first unchangedPrefix and its last unchangedSuffix characters (lines:
    // the page's line map; read: its text). It reads the page only from
    // before's last resume point ahead of the change to where its parse meets
    // before's again, and takes the rest from before, moved.
    PageCheck(const PageCheck &before, qsizetype unchangedPrefix, qsizetype unchangedSuffix, PageLines lines,
              const PageReader &read);
    // The check of a whole page read a piece of about pieceSize characters
    // at a time (lines: its line map; read: its text): the same as the check
    // of the page in one piece, without the page ever being held whole.
    static constexpr qsizetype CheckPiece = qsizetype(1) << 20;
    PageCheck(PageLines lines, const PageReader &read, qsizetype pieceSize = CheckPiece);

    const PageLines &Lines() const { return m_lines; }
    const QList<MarkupProblem> &Problems() const { return m_problems; }
    // Where a later check may start its parse (see ParseMarkupPiece).
    const std::vector<qsizetype> &ResumePoints() const { return m_resumePoints; }
    // What the check read of the page: outside it, the problems are
    // before's, moved with the text.
    MarkupSpan Reread() const { return m_reread; }

    // The problems that touch the line, each cut to it, in page order; a line
    // past the last gives nothing.
    QList<LineProblem> ProblemsOnLine(int line) const;
    // The index of the first problem starting at the page position from or
    // later, going on from the top of the page after the last; -1 when there
    // is none. To step past a selected problem, pass its start + 1.
    qsizetype NextProblem(qsizetype from) const;

private:
    void NoteLongest();

    PageLines m_lines;
    QList<MarkupProblem> m_problems;
    qsizetype m_longestProblem = 0;
    std::vector<qsizetype> m_resumePoints;
    MarkupSpan m_reread;
};

// Where a reader of the page sees words: ordinary text, link texts, picture
// names and running-line texts, as opposed to markup (keywords, formats, IDs,
// widths, addresses, logins, running-line parameters, stray carets and colour
// codes standing in the text as six upper-case hex digits). Ranges count in
// the "\n"-separated page and never cross a line end. A single line may be
// passed as a page: constructs that run across lines are then read only as
// far as that line shows them.
QList<MarkupSpan> ReaderTextRanges(QStringView page);

// The same from a parse of page, in page order; a range may run across a
// line end here (PageLines::SplitByLines cuts it).
QList<MarkupSpan> ReaderTextSpans(QStringView page, const MarkupParse &parse);
