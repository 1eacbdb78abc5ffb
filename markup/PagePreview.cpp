/*
 * Turns a page's markup into one self-contained HTML document, either of the whole page or, past a
 * size limit, of the whole lines around the caret. RenderPreview picks the range, has it parsed
 * and hands text and parse to a Renderer, which walks the elements in text order, writes the text
 * between them escaped, and wraps the result in a fixed head and tail. Text, parse, caret and
 * range must count from the same start, so the partial path shifts page positions into the piece
 * it read. Broken constructs appear as their source text with the problem messages in a tooltip,
 * so the code for the other elements can rely on fields that passed the parse.
 */
#include "markup/PagePreview.h"

#include "markup/PageMarkup.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Pixels a placeholder may be given: a width past the window would only
// push the page sideways.
constexpr qsizetype NarrowestPicture = 16;
constexpr qsizetype WidestPicture = 2000;
// Running-line durations count in tenths of a second: a field of 15 gives a pass of 1.5 seconds.
constexpr qsizetype LongestPassTenths = 36000; // an hour

// The paths added to the result begin with "/", so trailing slashes would double up. An empty
// address stays empty.
QString SiteRoot(const QString &siteAddress)
{
    QString root = siteAddress;
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

// Serves both element content and attribute values. The apostrophe is left alone, so attributes
// must be written in double quotes.
void AppendEscaped(QString &out, QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case 0: // not allowed in an HTML document
            out += QChar(0xFFFD);
            break;
        case u'\n': // the site gets the lines joined
            break;
        default:
            out += c;
        }
    }
}

QString Escaped(QStringView text)
{
    QString out;
    AppendEscaped(out, text);
    return out;
}

// Digits to a number, saturating at limit so that a hundred-digit width
// cannot overflow.
qsizetype DigitsValue(QStringView digits, qsizetype limit)
{
    // With limit 2000, "2500" goes 2, 25, 250, 2500 and returns 2000. The value is below limit
    // before each multiplication, so it stays small however long the field is. Digits are not
    // checked here: callers pass fields of unbroken elements only. No digits give 0.
    qsizetype value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value >= limit)
            return limit;
    }
    return value;
}

// Types and directions come as typed, so "Slide" has to choose the same animation as "slide".
bool SameAscii(QStringView text, QStringView lower)
{
    return text.compare(lower, Qt::CaseInsensitive) == 0;
}

// The href for a typed link address, or an empty string when it is not one
// to follow from the preview.
QString SafeHref(const QString &site, QStringView address)
{
    // Any other scheme falls through to the empty result, "javascript:" among them, as does an
    // address with no scheme, such as "page.html".
    static constexpr QStringView Schemes[] = {u"http://", u"https://", u"ftp://", u"mailto:"};
    for (QStringView scheme : Schemes) {
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return address.toString();
    }
    // "/news" is a path on the site and gets its root in front. "//host" is left out because a
    // browser reads it as another host, not as a path.
    if (address.startsWith(u'/') && !address.startsWith(u"//"))
        return site + address.toString();
    return {};
}

// The class and animation names are repeated as plain strings in Renderer and must be changed in
// both places. PageHead reads this as Latin-1, so keep it to ASCII. Percentages in a transform
// refer to the element's own box: lm-run-track is a block, as wide as the line, while lm-run-text
// is an inline-block, as wide as its text.
const char *PageStyle()
{
    return R"(body{font-family:Tahoma,"DejaVu Sans",sans-serif;font-size:13px;margin:8px;background:#FFFFFF;color:#000000;overflow-wrap:anywhere}
a{color:#0033CC}
a.lm-unsafe{color:#666666;text-decoration:underline dotted}
.lm-note{margin:0 0 8px;padding:4px 6px;background:#FFF4CC;border:1px solid #E0C060;font-size:12px}
.lm-picture{display:inline-block;box-sizing:border-box;min-width:48px;max-width:100%;margin:1px;padding:2px 4px;border:1px solid #7A8CA5;background:#EEF2F7;color:#223344;vertical-align:middle;text-align:center;font-size:11px}
.lm-picture-info{display:block;color:#556677}
.lm-picture-name{display:block;font-weight:bold}
.lm-run{display:block;overflow:hidden;white-space:nowrap}
.lm-run-track{display:block}
.lm-run-text{display:inline-block}
.lm-broken{outline:1px dashed #FF0000;background:#FFF0F0;white-space:pre-wrap}
@keyframes lm-scroll{from{transform:translateX(100%)}to{transform:translateX(0)}}
@keyframes lm-scroll-text{from{transform:translateX(0)}to{transform:translateX(-100%)}}
@keyframes lm-slide-left{from{transform:translateX(100%)}to{transform:translateX(0)}}
@keyframes lm-slide-right{from{transform:translateX(0)}to{transform:translateX(100%)}}
@keyframes lm-slide-right-text{from{transform:translateX(-100%)}to{transform:translateX(-100%)}}
@keyframes lm-bounce{from{transform:translateX(0)}to{transform:translateX(100%)}}
@keyframes lm-bounce-text{from{transform:translateX(0)}to{transform:translateX(-100%)}}
)";
}

// Writes the HTML of one range into m_out. It holds a view of the text and a reference to the
// parse, so both must outlive it. A caret of -1 means no caret, as no range reaches below 0.
class Renderer
{
public:
    Renderer(QStringView text, const MarkupParse &parse, const QString &site, qsizetype caret)
        : m_s(text), m_parse(parse), m_site(SiteRoot(site)), m_caret(caret)
    {
    }

    // Renders [from, to) of the page; elements starting there are
    // shown whole.
    void Render(qsizetype from, qsizetype to)
    {
        // Kept for Element, which cuts a construct that is never closed at the end of the part.
        m_to = to;
        qsizetype pos = from;
        for (const MarkupElement &e : m_parse.elements) {
            if (e.span.start < from) {
                // Begun above the part: its rest is not plain text.
                pos = std::max(pos, e.span.end());
                continue;
            }
            // Elements are in text order, so nothing after this one can start in the part.
            if (e.span.start >= to)
                break;
            Plain(pos, e.span.start);
            // The whole element counts as the caret's place, since an anchor cannot stand inside
            // the tags written for it.
            CaretMark(e.span.start, e.span.end());
            Element(e);
            pos = e.span.end();
        }
        // The last element may end past to. The range is then empty rather than reversed.
        Plain(pos, std::max(pos, to));
        // A caret at the very end, or past the part shown.
        CaretMark(std::min(pos, to), std::numeric_limits<qsizetype>::max());
    }

    QString &Out() { return m_out; }

private:
    QStringView At(MarkupSpan span) const { return m_s.sliced(span.start, span.length); }

    // A field's value: its text without the line ends it may run across.
    QString Value(MarkupSpan span) const
    {
        QString value = At(span).toString();
        value.remove(u'\n');
        return value;
    }

    // The anchor goes before whatever holds the caret.
    void CaretMark(qsizetype from, qsizetype to)
    {
        // An id may occur only once in a document, and ranges can overlap: with an element at 90
        // to 110, a part ending at 100 and the caret at 105, both the element and the closing call
        // in Render match.
        if (!m_caretDone && m_caret >= from && m_caret < to) {
            m_out += QStringLiteral("<a id=\"%1\"></a>").arg(PreviewCaretAnchor);
            m_caretDone = true;
        }
    }

    // Writes text that belongs to no element, so each "^" met here is a stray one and gets its own
    // marked span.
    void Plain(qsizetype from, qsizetype to)
    {
        while (from < to) {
            // The search is not bounded by to, so a "^" found beyond the range counts as none.
            qsizetype caret = m_s.indexOf(u'^', from);
            if (caret < 0 || caret >= to)
                caret = to;
            // Splits the run at the caret: "hello" with the caret at 2 becomes "he", the anchor,
            // "llo". A caret on the "^" itself is left to the mark below.
            if (m_caret >= from && m_caret < caret) {
                AppendEscaped(m_out, m_s.sliced(from, m_caret - from));
                CaretMark(m_caret, m_caret + 1);
                from = m_caret;
            }
            AppendEscaped(m_out, m_s.sliced(from, caret - from));
            if (caret == to)
                break;
            CaretMark(caret, caret + 1);
            m_out += QStringLiteral("<span class=\"lm-broken\" title=\"") + Escaped(StrayCaretMessage()) +
                     QStringLiteral("\">^</span>");
            from = caret + 1;
        }
    }

    // A problem belongs to the element it starts in. The messages have no final full stop, so they
    // can be joined into one tooltip.
    QString ProblemsIn(MarkupSpan span) const
    {
        QStringList messages;
        for (const MarkupProblem &p : m_parse.problems) {
            if (p.span.start >= span.start && p.span.start < span.end())
                messages.append(p.message);
        }
        return messages.join(QStringLiteral("; "));
    }

    void Element(const MarkupElement &e)
    {
        // Must come before the switch: the cases below use IDs, widths and colours without
        // checking them again. With a start of 90, an end of 5000 and a part ending at 100, only
        // 10 characters are shown.
        if (e.broken) {
            m_out += QStringLiteral("<span class=\"lm-broken\" title=\"") + Escaped(ProblemsIn(e.span)) +
                     QStringLiteral("\">");
            // A construct never closed runs to the end of the page: show it
            // only as far as the part goes.
            AppendEscaped(
                m_out, m_s.sliced(e.span.start, std::min(e.span.end(), std::max(m_to, e.span.start)) - e.span.start));
            m_out += QStringLiteral("</span>");
            return;
        }
        switch (e.kind) {
        case MarkupElementKind::LineBreak:
            m_out += QStringLiteral("<br>\n");
            break;
        case MarkupElementKind::Divider:
            m_out += QStringLiteral("<hr>\n");
            break;
        case MarkupElementKind::Link:
            OpenLink(Value(e.address));
            // A link without a text shows its address, so that there is something to click.
            AppendEscaped(m_out, e.text.length > 0 ? At(e.text) : At(e.address));
            m_out += QStringLiteral("</a>");
            break;
        case MarkupElementKind::UserLink:
            Anchor(u"lm-user", UserPageAddress(m_site, Value(e.login)), Value(e.login));
            break;
        case MarkupElementKind::RubricLink:
            Anchor(u"lm-rubric", RubricAddress(m_site, Value(e.id)), QStringLiteral("Рубрика ") + Value(e.id));
            break;
        case MarkupElementKind::FileLink:
            Anchor(u"lm-file", FileAddress(m_site, Value(e.id)), QStringLiteral("Файл ") + Value(e.id));
            break;
        case MarkupElementKind::Picture:
            Picture(e);
            break;
        case MarkupElementKind::PictureLink:
            OpenLink(Value(e.address));
            Picture(e);
            m_out += QStringLiteral("</a>");
            break;
        case MarkupElementKind::RunningLine:
            RunningLine(e);
            break;
        }
    }

    // cssClass goes in unescaped and must be a constant of this code. The href and the text are
    // escaped here, so pass them raw.
    void Anchor(QStringView cssClass, const QString &href, QStringView text)
    {
        m_out += QStringLiteral("<a class=\"%1\" href=\"").arg(cssClass) + Escaped(href) + QStringLiteral("\">");
        AppendEscaped(m_out, text);
        m_out += QStringLiteral("</a>");
    }

    // Writes the opening tag only; the caller adds the content and the closing tag. For a refused
    // address the tag has no href, so it cannot be followed, and the tooltip shows the address.
    void OpenLink(QStringView address)
    {
        const QString href = SafeHref(m_site, address);
        if (href.isEmpty()) {
            m_out += QStringLiteral("<a class=\"lm-link lm-unsafe\" title=\"") +
                     Escaped(QStringLiteral("Этот адрес предпросмотр не открывает: ") + address.toString()) +
                     QStringLiteral("\">");
        } else {
            m_out += QStringLiteral("<a class=\"lm-link\" href=\"") + Escaped(href) + QStringLiteral("\">");
        }
    }

    // Draws a labelled box in place of the image. The box width is clamped but the label keeps the
    // typed one: a width of 5 gives a box of 16 pixels labelled 5.
    void Picture(const MarkupElement &e)
    {
        m_out += QStringLiteral("<span class=\"lm-picture\"");
        if (e.sized) {
            const qsizetype width =
                std::clamp(DigitsValue(Value(e.width), WidestPicture), NarrowestPicture, WidestPicture);
            m_out += QStringLiteral(" style=\"width:%1px\"").arg(width);
        }
        m_out += QStringLiteral("><span class=\"lm-picture-info\">");
        AppendEscaped(m_out, At(e.format));
        m_out += QStringLiteral(" № ");
        AppendEscaped(m_out, At(e.id));
        if (e.sized) {
            m_out += QStringLiteral(" · ширина ");
            AppendEscaped(m_out, At(e.width));
        }
        if (e.originalSize)
            m_out += QStringLiteral(" · исходный размер");
        m_out += QStringLiteral("</span><span class=\"lm-picture-name\">");
        AppendEscaped(m_out, At(e.text));
        m_out += QStringLiteral("</span></span>");
    }

    void RunningLine(const MarkupElement &e)
    {
        const qsizetype tenths = DigitsValue(Value(e.duration), LongestPassTenths);
        const bool toRight = SameAscii(Value(e.direction), u"right");
        // The text moves across the line by transforms alone, so the
        // engine only composites each frame: the track (as wide as the line)
        // moves by the line's width, the text within it by its own width,
        // both with the same timing.
        QString track;
        QString text;
        // A duration of 0 leaves both animation names empty, and the text stands still at the
        // left.
        if (tenths > 0) {
            // Six significant digits are enough for the longest values: 35999 tenths give
            // "3599.9s" and 36000 give "3600s".
            const QString seconds = QString::number(double(tenths) / 10.0, 'g', 6) + u's';
            QString timing;
            // A slide runs once and "forwards" holds its last frame. To the left, the text stops
            // with its start at the line's left edge, so moving the track is enough. To the right,
            // the text is also held back by its own width, so it enters from outside and stops
            // with its end at the right edge.
            if (SameAscii(Value(e.type), u"slide")) {
                timing = QStringLiteral(" linear 1 forwards");
                track = toRight ? QStringLiteral("lm-slide-right") : QStringLiteral("lm-slide-left");
                if (toRight)
                    text = QStringLiteral("lm-slide-right-text");
            } else if (SameAscii(Value(e.type), u"alternate")) {
                // The bounce frames go from left to right, so a line that starts to the left
                // begins with the reversed pass.
                timing = toRight ? QStringLiteral(" linear infinite alternate")
                                 : QStringLiteral(" linear infinite alternate-reverse");
                track = QStringLiteral("lm-bounce");
                text = QStringLiteral("lm-bounce-text");
            } else {
                // The scroll frames move to the left, from just outside the right edge until the
                // text has left the line. Played in reverse they move to the right.
                timing = toRight ? QStringLiteral(" linear infinite reverse") : QStringLiteral(" linear infinite");
                track = QStringLiteral("lm-scroll");
                text = QStringLiteral("lm-scroll-text");
            }
            track += u' ' + seconds + timing;
            if (!text.isEmpty())
                text += u' ' + seconds + timing;
        }
        // The colours go into the style unescaped. This rests on the parse marking a running line
        // with a bad colour as broken, which Element never passes on to here.
        m_out += QStringLiteral("<div class=\"lm-run\" style=\"background-color:#") + Value(e.background).toUpper() +
                 QStringLiteral(";color:#") + Value(e.foreground).toUpper() + QStringLiteral("\"><span class=\"lm-run-track\"");
        if (!track.isEmpty())
            m_out += QStringLiteral(" style=\"animation:") + track + u'"';
        m_out += QStringLiteral("><span class=\"lm-run-text\"");
        if (!text.isEmpty())
            m_out += QStringLiteral(" style=\"animation:") + text + u'"';
        m_out += u'>';
        AppendEscaped(m_out, At(e.text));
        m_out += QStringLiteral("</span></span></div>\n");
    }

    QStringView m_s;
    const MarkupParse &m_parse;
    QString m_site;
    qsizetype m_caret;
    bool m_caretDone = false;
    qsizetype m_to = 0;
    QString m_out;
};

// The policy blocks scripts and every load, and allows inline styles, which the style sheet and
// the style attributes of pictures and running lines need. Content that loads something would need
// a change here too.
QString PageHead()
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'\">\n<title>Предпросмотр страницы</title>\n<style>\n") +
           QString::fromLatin1(PageStyle()) + QStringLiteral("</style>\n</head>\n<body>\n");
}

QString PageTail()
{
    return QStringLiteral("\n</body>\n</html>\n");
}

} // namespace

// Encoding keeps the login one path segment: "a/b" becomes "a%2Fb". The encoded form is pure
// ASCII, so reading it as Latin-1 loses nothing.
QString UserPageAddress(const QString &siteAddress, QStringView login)
{
    return SiteRoot(siteAddress) + QStringLiteral("/u/") +
           QString::fromLatin1(QUrl::toPercentEncoding(login.toString()));
}

// The ID goes in as it is. Element passes only IDs of unbroken constructs, which are digits.
QString RubricAddress(const QString &siteAddress, QStringView id)
{
    return SiteRoot(siteAddress) + QStringLiteral("/r/") + id.toString();
}

QString FileAddress(const QString &siteAddress, QStringView id)
{
    return SiteRoot(siteAddress) + QStringLiteral("/f/") + id.toString();
}

PreviewPage RenderPreview(QStringView page, const PreviewSettings &settings)
{
    // The reader returns views into the caller's page, so they stay valid throughout the call.
    return RenderPreview(PageLines(page), [page](qsizetype from, qsizetype to) {
        return page.sliced(from, to - from);
    }, settings);
}

PreviewPage RenderPreview(const PageLines &lines, const PageReader &read, const PreviewSettings &settings)
{
    const qsizetype size = lines.Size();
    PreviewPage result;
    result.lastLine = lines.LineCount() - 1;
    if (size <= settings.wholePageLimit) {
        // A view from read lasts until the next read. This branch reads once, so the parse and the
        // renderer share the same view.
        const QStringView page = read(0, size);
        const MarkupParse parse = ParseMarkup(page);
        Renderer renderer(page, parse, settings.siteAddress, settings.caret);
        renderer.Render(0, size);
        result.html = PageHead() + renderer.Out() + PageTail();
        return result;
    }

    // Whole lines around the caret: the part starts where a line starts.
    const qsizetype half = std::max<qsizetype>(settings.partLength / 2, 1);
    // No caret counts as the top of the page.
    const qsizetype center = std::max<qsizetype>(settings.caret, 0);
    // Near the end the window moves back to keep its length: with size 1000, half 100 and the
    // caret at 990, it starts at 800 rather than 890. Near the top it starts at 0.
    const qsizetype wantedFrom = std::max<qsizetype>(0, std::min(center - half, size - 2 * half));
    result.partial = true;
    result.firstLine = lines.PointAt(wantedFrom).line;
    const qsizetype from = lines.LineStart(result.firstLine);
    // The end moves on to the end of its line, without the "\n". A very long line can therefore
    // make the part much longer than partLength.
    result.lastLine = lines.PointAt(std::min(size, from + 2 * half)).line;
    const qsizetype to = lines.LineStart(result.lastLine) + lines.LineLength(result.lastLine);

    // The parse goes from the last resume point before the part and before
    // the first change since they were found, not from the top.
    const std::vector<qsizetype> &points = settings.resumePoints;
    // With points 5000, 9200 and 14000, a part from 12000 and a change at 9500, the bound is 9500
    // and the parse starts at 9200. A point exactly at the bound still counts, as it depends only
    // on the text before it. With none usable the parse starts at the top.
    const auto usable = std::upper_bound(points.begin(), points.end(), std::min(from, settings.unchangedBefore));
    const qsizetype start = usable == points.begin() ? 0 : *(usable - 1);
    // Later points are dropped, since the text before them may have changed.
    result.resumePoints.assign(points.begin(), usable);
    // A piece a little past the part holds the "^" that close what opens
    // in it; when it does not, a longer one.
    PieceParse parse;
    QStringView piece;
    // Ends at the latest when the piece reaches the page's end, where no text is left to be cut
    // off. Each read ends the previous view, so the longer piece is parsed afresh; the last one
    // stays valid for the renderer because no read follows.
    for (qsizetype reach = PieceReach;; reach *= 4) {
        const qsizetype end = std::min(size, to + reach);
        piece = read(start, end);
        parse = ParseMarkupPiece(piece, {from - start, to - from}, end == size);
        if (!parse.cut)
            break;
    }
    // Moves the new points to page positions. Only those past the last kept one are added, so the
    // list stays ascending and start is not entered twice.
    for (const qsizetype point : parse.resumePoints) {
        if (result.resumePoints.empty() || start + point > result.resumePoints.back())
            result.resumePoints.push_back(start + point);
    }

    // Start is never past the caret, so the shifted caret stays at 0 or above, and -1 remains the
    // sign for none.
    Renderer renderer(piece, parse.parse, settings.siteAddress, settings.caret < 0 ? -1 : settings.caret - start);
    // Goes into the buffer before Render so that it stands above the part. Lines count from 0 in
    // the result but from 1 for the reader.
    renderer.Out() += QStringLiteral("<p class=\"lm-note\">Страница слишком велика для быстрого показа целиком (%1 "
                                     "символов): показаны строки %2–%3 из %4 около курсора.</p>\n")
                          .arg(size)
                          .arg(result.firstLine + 1)
                          .arg(result.lastLine + 1)
                          .arg(lines.LineCount());
    renderer.Render(from - start, to - start);
    result.html = PageHead() + renderer.Out() + PageTail();
    return result;
}

QString PreviewHtml(QStringView page, const QString &siteAddress)
{
    PreviewSettings settings;
    settings.siteAddress = siteAddress;
    // No page is longer than this limit, so the whole page is rendered whatever its size.
    settings.wholePageLimit = std::numeric_limits<qsizetype>::max();
    return RenderPreview(page, settings).html;
}
