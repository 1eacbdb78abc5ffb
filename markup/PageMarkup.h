// The page markup read as a whole: the constructs of a page with their source
// ranges, and the problems that would make the site show something else than
// the author meant, with Russian messages.
//
// The site gets a page as one line (the one-line conversion joins lines with
// nothing between them), so a construct may run across lines. Parsing works
// on that joined text; PageText maps its positions back to lines and columns.
//
// Everything here is a pure function of its input or an immutable value, so a
// parse can run on a snapshot of the text in a worker thread while the user
// goes on typing.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// A range of text: start and length in characters. Which text it counts in
// (the joined one-line text or a page's "\n"-separated text) is said where a
// range is given out.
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

// One construct of the page. Spans count in the text that was parsed; a field
// the construct does not have is an empty span at 0.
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
    MarkupSpan address;        // links and picture links
    MarkupSpan login;
    MarkupSpan text;           // link text, picture name, running-line text
    MarkupSpan type;           // running line, in its order in the construct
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

struct MarkupParse
{
    QList<MarkupElement> elements; // in text order
    QList<MarkupProblem> problems; // in text order (by start)
};

// Parses one-line markup (the joined page). Keywords, formats, running-line
// types and directions are matched ignoring the case of A-Z, as the
// highlighter does. A "^" that opens nothing is reported and read as text;
// the parse goes on at the next "^". Empty text gives an empty parse.
MarkupParse ParseMarkup(QStringView oneLine);

// The same, keeping only the elements and problems that touch keep: the
// whole text is still read (a construct may open far before keep), but a
// part of a huge page costs no more memory than the part.
MarkupParse ParseMarkup(QStringView oneLine, MarkupSpan keep);

// The problems alone, as ParseMarkup finds them, without keeping elements:
// what an editor runs after every edit.
QList<MarkupProblem> CheckMarkup(QStringView oneLine);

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

// A page's "\n"-separated text and its one-line form side by side: joined
// positions to lines and columns and back. A trailing "\n" gives a last empty
// line, as an editor shows it.
class PageText
{
public:
    PageText() : PageText(QStringView()) {}
    explicit PageText(QStringView page);

    QStringView Joined() const { return m_joined; }
    int LineCount() const { return int(m_lineStarts.size()); }
    qsizetype LineStart(int line) const { return m_lineStarts[size_t(line)]; } // joined position
    qsizetype LineLength(int line) const;

    // The line and column of a joined position; a position between two lines
    // belongs to the later, non-empty one; the end belongs to the last line.
    TextPoint PointAt(qsizetype joined) const;
    // The joined position of a line and column; the column is clamped to the line.
    qsizetype JoinedPosition(int line, qsizetype column) const;
    // The same position in the "\n"-separated text.
    qsizetype PagePosition(qsizetype joined) const;
    qsizetype JoinedFromPage(qsizetype page) const;
    // The pieces of a joined range line by line; empty lines inside it give
    // nothing; an empty range gives one empty piece where it stands.
    QList<LineSpan> SplitByLines(MarkupSpan joined) const;

private:
    QString m_joined;
    std::vector<qsizetype> m_lineStarts; // joined position where each line starts
};

// A problem's piece on one line, with the problem's index.
struct LineProblem
{
    qsizetype index = 0;
    qsizetype column = 0;
    qsizetype length = 0;
    friend bool operator==(const LineProblem &, const LineProblem &) = default;
};

// What the editor keeps of a check: the page's line map and its problems.
// Build it from a snapshot of the page (a QString copy is one) in a worker
// thread, hand it to the user-interface thread, and ask it per shown line.
class PageCheck
{
public:
    PageCheck() = default;
    explicit PageCheck(QStringView page);

    const PageText &Text() const { return m_text; }
    const QList<MarkupProblem> &Problems() const { return m_problems; }

    // The problems that touch the line, each cut to it; a line count past the
    // last gives nothing.
    QList<LineProblem> ProblemsOnLine(int line) const;
    // The index of the first problem starting at the joined position from or
    // later, going on from the top of the page after the last; -1 when there
    // is none. To step past a selected problem, pass its start + 1.
    qsizetype NextProblem(qsizetype from) const;

private:
    PageText m_text;
    QList<MarkupProblem> m_problems;
    qsizetype m_longestProblem = 0;
};

// Where a reader of the page sees words: ordinary text, link texts, picture
// names and running-line texts, as opposed to markup (keywords, formats, IDs,
// widths, addresses, logins, running-line parameters, stray carets and colour
// codes standing in the text as six upper-case hex digits). Ranges count in
// the "\n"-separated page and never cross a line end. A single line may be
// passed as a page: constructs that run across lines are then read only as
// far as that line shows them.
QList<MarkupSpan> ReaderTextRanges(QStringView page);

// The same over a parsed one-line text, in its positions, in text order; the
// pieces of a line come from PageText::SplitByLines.
QList<MarkupSpan> ReaderTextSpans(QStringView oneLine, const MarkupParse &parse);
