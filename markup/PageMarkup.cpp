#include "markup/PageMarkup.h"

#include "markup/CharSearch.h"
#include "markup/MarkupLexer.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LM_PARSE_SSE2
#endif

namespace {

constexpr QChar Caret = u'^';
constexpr QChar Colon = u':';
constexpr QChar OriginalSizeMarker = u'o';
// A field quoted in a message is cut here: a message is one status-bar line.
constexpr qsizetype LongestQuotedField = 40;
constexpr qsizetype RunningLineParameters = 5;

// The words that open constructs, in lower case.
constexpr QStringView LineBreakWord = u"br";
constexpr QStringView DividerWord = u"hr";
constexpr QStringView LinkWord = u"url";
constexpr QStringView RunningLineWord = u"run";
constexpr QStringView UserWord = u"u";
constexpr QStringView RubricWord = u"r";
constexpr QStringView FileWord = u"f";

constexpr std::array<QStringView, 4> PictureFormats = {u"jpg", u"jpeg", u"gif", u"png"};
constexpr std::array<QStringView, 3> RunningLineTypes = {u"scroll", u"slide", u"alternate"};
constexpr std::array<QStringView, 2> RunningLineDirections = {u"left", u"right"};

// Finds one character again and again through a text: sixty-four characters
// are compared at once into a bit mask, so the next "^" or line end a few
// characters on costs a bit operation, not a search of its own.
class CharScanner
{
public:
    CharScanner(QStringView s, QChar c) : m_s(s), m_c(c.unicode()) {}

    // The first c at or after from, or -1.
    qsizetype Next(qsizetype from)
    {
        const qsizetype n = m_s.size();
        while (from < n) {
            if (from < m_base || from >= m_base + 64)
                Load(from);
            if (const quint64 bits = m_mask >> (from - m_base))
                return from + std::countr_zero(bits);
            from = m_base + 64;
        }
        return -1;
    }

private:
    void Load(qsizetype at)
    {
        m_base = at;
        m_mask = 0;
        const qsizetype end = std::min(at + 64, m_s.size());
#ifdef LM_PARSE_SSE2
        if (end - at == 64) {
            const __m128i needle = _mm_set1_epi16(short(m_c));
            const auto equal = [&](qsizetype i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_s.data() + i));
                return _mm_cmpeq_epi16(v, needle);
            };
            for (int part = 0; part < 4; ++part) {
                const qsizetype i = at + 16 * part;
                const auto bits = quint64(unsigned(_mm_movemask_epi8(_mm_packs_epi16(equal(i), equal(i + 8)))));
                m_mask |= bits << (16 * part);
            }
            return;
        }
#endif
        for (qsizetype i = at; i < end; ++i) {
            if (m_s[i].unicode() == m_c)
                m_mask |= quint64(1) << (i - at);
        }
    }

    QStringView m_s;
    char16_t m_c;
    qsizetype m_base = -64; // the characters m_mask covers start here
    quint64 m_mask = 0;
};

bool IsAsciiLetter(QChar c)
{
    const char16_t folded = c.unicode() | 0x20;
    return c.unicode() < 0x80 && folded >= u'a' && folded <= u'z';
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsHexDigit(QChar c)
{
    const char16_t folded = c.unicode() | 0x20;
    return IsDigit(c) || (c.unicode() < 0x80 && folded >= u'a' && folded <= u'f');
}

// Equality with a lower-case word, ignoring the case of A-Z only: the rule of
// the keyword table, so "URL" is url but a Cyrillic look-alike is not.
bool SameWord(QStringView text, QStringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != lower[i].unicode())
            return false;
    }
    return true;
}

template <size_t N> bool IsOneOf(QStringView text, const std::array<QStringView, N> &words)
{
    return std::any_of(words.begin(), words.end(), [text](QStringView w) { return SameWord(text, w); });
}

bool IsHexColorCode(QStringView text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

qsizetype LeadingLetters(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && IsAsciiLetter(text[n]))
        ++n;
    return n;
}

// The format part of letters: all of them, or all but a trailing "o" that
// marks the original size. Returns the format's length, 0 when unknown.
qsizetype KnownFormatLength(QStringView letters, bool &originalSize)
{
    originalSize = false;
    if (IsOneOf(letters, PictureFormats))
        return letters.size();
    if (letters.size() > 1 && (letters.back().unicode() | 0x20) == OriginalSizeMarker.unicode() &&
        IsOneOf(letters.chopped(1), PictureFormats)) {
        originalSize = true;
        return letters.size() - 1;
    }
    return 0;
}

// A link's second field that names a picture (a known format, then a digit,
// no blank) makes the link a picture link. Link texts rarely look like that.
bool LooksLikePictureReference(QStringView field)
{
    const qsizetype letters = LeadingLetters(field);
    bool originalSize = false;
    if (letters == 0 || letters == field.size() || !IsDigit(field[letters]) ||
        KnownFormatLength(field.first(letters), originalSize) == 0)
        return false;
    return std::none_of(field.begin(), field.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

QString Quoted(QStringView field)
{
    QString shown =
        field.size() > LongestQuotedField ? field.first(LongestQuotedField).toString() + u'…' : field.toString();
    return u'«' + shown + u'»';
}

QString NotClosedMessage(MarkupElementKind kind)
{
    QString what;
    switch (kind) {
    case MarkupElementKind::LineBreak:
        what = QStringLiteral("Обрыв строки не закрыт");
        break;
    case MarkupElementKind::Divider:
        what = QStringLiteral("Разделитель не закрыт");
        break;
    case MarkupElementKind::Link:
        what = QStringLiteral("Ссылка не закрыта");
        break;
    case MarkupElementKind::UserLink:
        what = QStringLiteral("Ссылка на пользователя не закрыта");
        break;
    case MarkupElementKind::RubricLink:
        what = QStringLiteral("Ссылка на рубрику не закрыта");
        break;
    case MarkupElementKind::FileLink:
        what = QStringLiteral("Ссылка на файл не закрыта");
        break;
    case MarkupElementKind::Picture:
        what = QStringLiteral("Рисунок не закрыт");
        break;
    case MarkupElementKind::PictureLink:
        what = QStringLiteral("Рисунок-ссылка не закрыт");
        break;
    case MarkupElementKind::RunningLine:
        what = QStringLiteral("Бегущая строка не закрыта");
        break;
    }
    return what + QStringLiteral(": нет завершающего «^»");
}

// The fields of an element besides its whole span.
constexpr std::array<MarkupSpan MarkupElement::*, 12> ElementFields = {
    &MarkupElement::keyword,    &MarkupElement::format,    &MarkupElement::id,       &MarkupElement::width,
    &MarkupElement::address,    &MarkupElement::login,     &MarkupElement::text,     &MarkupElement::type,
    &MarkupElement::background, &MarkupElement::direction, &MarkupElement::duration, &MarkupElement::foreground};

// Element sinks: the parser hands every construct and problem to one.
struct FullSink
{
    static constexpr bool TakesElements = true;
    MarkupParse &out;
    void Element(const MarkupElement &e) { out.elements.append(e); }
    void Problem(MarkupProblem &&p) { out.problems.append(std::move(p)); }
};

struct ProblemSink
{
    static constexpr bool TakesElements = false; // the elements are not even put in page positions
    QList<MarkupProblem> &out;
    void Problem(MarkupProblem &&p) { out.append(std::move(p)); }
};

struct WindowSink
{
    static constexpr bool TakesElements = true;
    MarkupParse &out;
    MarkupSpan keep;
    bool Touches(MarkupSpan s) const { return s.start < keep.end() && s.end() > keep.start; }
    void Element(const MarkupElement &e)
    {
        if (Touches(e.span))
            out.elements.append(e);
    }
    void Problem(MarkupProblem &&p)
    {
        if (Touches(p.span))
            out.problems.append(std::move(p));
    }
};

// Left to right from caret to caret: plain text needs no work, so the cost
// is a scan for "^" plus the constructs. Line ends are not part of the page
// the site gets: a construct is read in a window reaching as far as its
// last possible "^", and when a line end falls inside the window the window
// is read from a copy without line ends, positions mapped back.
template <class Sink> class Parser
{
public:
    Parser(QStringView page, Sink &sink) : m_page(page), m_sink(sink), m_carets(page, Caret), m_newlines(page, u'\n')
    {
    }

    // Stops before the first construct that starts at or after stopAt.
    void StopAt(qsizetype stopAt) { m_stopAt = stopAt; }
    // Notes resume points into points as the parse passes them.
    void NoteResumePoints(std::vector<qsizetype> *points) { m_resumePoints = points; }
    // True when a construct read on to the text's end for want of "^".
    bool ReadToEnd() const { return m_readToEnd; }
    // Stops at the first of points (ascending) where a construct begins
    // with nothing read reaching it; MetAt() says where, -1 when none.
    void MeetAt(const std::vector<qsizetype> *points) { m_meet = points; }
    qsizetype MetAt() const { return m_metAt; }

    void Run()
    {
        const qsizetype n = m_page.size();
        m_nextNewline = m_newlines.Next(0);
        qsizetype pos = 0;
        qsizetype readTo = 0; // the end of the furthest window read so far
        qsizetype lastPoint = -ResumeSpacing;
        while (pos < n) {
            const qsizetype caret = CaretsFrom(pos);
            if (caret < 0 || caret >= m_stopAt)
                break;
            if (m_meet && readTo <= caret) {
                while (m_nextMeet < m_meet->size() && (*m_meet)[m_nextMeet] < caret)
                    ++m_nextMeet;
                if (m_nextMeet < m_meet->size() && (*m_meet)[m_nextMeet] == caret) {
                    m_metAt = caret;
                    break;
                }
            }
            // Nothing read so far reached this "^": a parse started here
            // reads what this one reads from here on.
            if (m_resumePoints && readTo <= caret && caret - lastPoint >= ResumeSpacing) {
                m_resumePoints->push_back(caret);
                lastPoint = caret;
            }
            if (m_nextNewline >= 0 && m_nextNewline < caret)
                m_nextNewline = m_newlines.Next(caret);
            const int needed = CaretsNeeded(caret);
            const qsizetype windowEnd = m_aheadCount > needed ? m_ahead[needed] + 1 : n;
            if (m_aheadCount <= needed)
                m_readToEnd = true;
            readTo = std::max(readTo, windowEnd);
            m_base = caret;
            m_breaks.clear();
            if (m_nextNewline >= 0 && m_nextNewline < windowEnd) {
                m_buffer.clear();
                qsizetype from = caret;
                for (qsizetype newline = m_nextNewline; newline >= 0 && newline < windowEnd;
                     newline = m_newlines.Next(from)) {
                    m_buffer.append(m_page.sliced(from, newline - from));
                    m_breaks.append(m_buffer.size());
                    from = newline + 1;
                }
                m_buffer.append(m_page.sliced(from, windowEnd - from));
                m_s = m_buffer;
            } else {
                m_s = m_page.sliced(caret, windowEnd - caret);
            }
            m_n = m_s.size();
            pos = Construct(0);
        }
    }

private:
    static constexpr int Lookahead = 5; // the caret and four after it

    // Fills m_ahead with the first caret at or after pos and those after it,
    // each character scanned once over the whole run. -1 when none is left.
    qsizetype CaretsFrom(qsizetype pos)
    {
        int keep = 0;
        while (keep < m_aheadCount && m_ahead[keep] < pos)
            ++keep;
        std::copy(m_ahead + keep, m_ahead + m_aheadCount, m_ahead);
        m_aheadCount -= keep;
        while (m_aheadCount < Lookahead && !m_exhausted) {
            const qsizetype from = m_aheadCount > 0 ? m_ahead[m_aheadCount - 1] + 1 : pos;
            const qsizetype caret = m_carets.Next(from);
            if (caret < 0)
                m_exhausted = true;
            else
                m_ahead[m_aheadCount++] = caret;
        }
        return m_aheadCount > 0 ? m_ahead[0] : -1;
    }

    // How many carets after the one at caret its construct may use, from a
    // look at its head: a window that reaches no further is less often
    // copied for a line end in it. A head across lines gets the most.
    int CaretsNeeded(qsizetype caret) const
    {
        if (m_aheadCount < 2)
            return Lookahead - 1;
        const qsizetype headEnd = m_ahead[1];
        if (m_nextNewline >= 0 && m_nextNewline < headEnd)
            return Lookahead - 1;
        const QStringView head = m_page.sliced(caret + 1, headEnd - caret - 1);
        const qsizetype colon = FindChar(head, 0, Colon);
        const QStringView key = colon < 0 ? head : head.first(colon);
        if (SameWord(key, LinkWord))
            return 4; // ^url^ADDRESS^FORMATID^NAME^
        if (SameWord(key, LineBreakWord) || SameWord(key, DividerWord) || SameWord(key, UserWord))
            return 1;
        const qsizetype letters = LeadingLetters(head);
        if (letters == 1 && (SameWord(head.first(1), RubricWord) || SameWord(head.first(1), FileWord)))
            return 1;
        return 2; // pictures and running lines: the head, then the text
    }

    // A window position to a page position: each line end taken out before
    // it moves it on by one.
    qsizetype ToPage(qsizetype local) const
    {
        return m_base + local + (std::upper_bound(m_breaks.begin(), m_breaks.end(), local) - m_breaks.begin());
    }

    MarkupSpan ToPage(MarkupSpan local) const
    {
        if (m_breaks.isEmpty())
            return {m_base + local.start, local.length};
        const qsizetype start = ToPage(local.start);
        if (local.length == 0)
            return {start, 0};
        return {start, ToPage(local.end() - 1) + 1 - start};
    }

    struct Field
    {
        MarkupSpan span;
        bool closed = false; // a "^" ends it; otherwise it runs to the end
    };

    Field ReadField(qsizetype from) const
    {
        const qsizetype caret = FindChar(m_s, from, Caret);
        if (caret < 0)
            return {{from, m_n - from}, false};
        return {{from, caret - from}, true};
    }

    QStringView At(MarkupSpan span) const { return m_s.sliced(span.start, span.length); }

    // An empty field is shown by the characters on both sides of it.
    MarkupSpan AroundEmpty(qsizetype at) const
    {
        const qsizetype from = std::max<qsizetype>(at - 1, 0);
        const qsizetype to = std::min(at + 1, m_n);
        return {from, to - from};
    }

    void Problem(MarkupSpan span, MarkupProblemKind kind, QString message)
    {
        if (span.length == 0)
            span = AroundEmpty(span.start);
        m_problems.append({span, kind, std::move(message)});
    }

    void NotClosed()
    {
        Problem({m_e.span.start, 1 + m_e.keyword.length}, MarkupProblemKind::NotClosed, NotClosedMessage(m_e.kind));
    }

    qsizetype Finish(qsizetype end)
    {
        m_e.span.length = end - m_e.span.start;
        m_e.broken = !m_problems.isEmpty();
        const MarkupSpan whole = ToPage(m_e.span);
        if constexpr (Sink::TakesElements) {
            m_e.span = whole;
            for (const auto field : ElementFields)
                m_e.*field = (m_e.*field).length > 0 ? ToPage(m_e.*field) : MarkupSpan();
            m_sink.Element(m_e);
        }
        // (A sort of one would still ask for a buffer.)
        if (m_problems.size() > 1)
            std::stable_sort(m_problems.begin(), m_problems.end(), [](const MarkupProblem &a, const MarkupProblem &b) {
                return a.span.start < b.span.start;
            });
        for (MarkupProblem &p : m_problems) {
            p.span = ToPage(p.span);
            m_sink.Problem(std::move(p));
        }
        m_problems.clear();
        return whole.end();
    }

    qsizetype FinishAfter(const Field &last)
    {
        if (!last.closed) {
            NotClosed();
            return Finish(m_n);
        }
        return Finish(last.span.end() + 1);
    }

    void CheckDigits(MarkupSpan field, const QString &emptyMessage, const QString &what)
    {
        const QStringView value = At(field);
        if (value.isEmpty())
            Problem(field, MarkupProblemKind::EmptyField, emptyMessage);
        else if (!IsAllDigits(value))
            Problem(field, MarkupProblemKind::NotDigits, what + QStringLiteral(" из цифр: ") + Quoted(value));
    }

    qsizetype Construct(qsizetype caret)
    {
        // Field by field: the whole struct at once is a string instruction
        // whose start costs more than the rest of a short construct.
        m_e.kind = MarkupElementKind::LineBreak;
        m_e.originalSize = m_e.sized = m_e.broken = false;
        m_e.span = {caret, 0};
        for (const auto field : ElementFields)
            m_e.*field = MarkupSpan();
        const Field head = ReadField(caret + 1);
        const QStringView text = At(head.span);
        const qsizetype colon = FindChar(text, 0, Colon);
        const QStringView key = colon < 0 ? text : text.first(colon);

        if (SameWord(key, LineBreakWord) || SameWord(key, DividerWord)) {
            const bool lineBreak = SameWord(key, LineBreakWord);
            m_e.kind = lineBreak ? MarkupElementKind::LineBreak : MarkupElementKind::Divider;
            m_e.keyword = {head.span.start, key.size()};
            if (colon >= 0 && head.closed)
                Problem(head.span, MarkupProblemKind::FieldCount,
                        lineBreak ? QStringLiteral("Лишнее «:» в обрыве строки: он пишется ^br^")
                                  : QStringLiteral("Лишнее «:» в разделителе: он пишется ^hr^"));
            return FinishAfter(head);
        }
        if (SameWord(key, LinkWord))
            return Link(head, colon >= 0);
        if (SameWord(key, RunningLineWord))
            return RunningLine(head);
        if (SameWord(key, UserWord))
            return UserLink(head, colon);

        const qsizetype letters = LeadingLetters(text);
        if (letters > 0 && (letters == text.size() || IsDigit(text[letters]) || text[letters] == Colon)) {
            const QStringView word = text.first(letters);
            if (SameWord(word, RubricWord))
                return IdLink(head, MarkupElementKind::RubricLink);
            if (SameWord(word, FileWord))
                return IdLink(head, MarkupElementKind::FileLink);
            bool originalSize = false;
            if (KnownFormatLength(word, originalSize) > 0 || (letters < text.size() && IsDigit(text[letters])))
                return Picture(head);
        }
        // Read as text: the next "^" may well open a construct.
        m_sink.Problem({{m_base, 1}, MarkupProblemKind::StrayCaret, StrayCaretMessage()});
        return m_base + 1;
    }

    qsizetype Link(const Field &head, bool hasColon)
    {
        m_e.kind = MarkupElementKind::Link;
        m_e.keyword = {head.span.start, 3};
        if (!head.closed)
            return FinishAfter(head);
        const Field address = ReadField(head.span.end() + 1);
        m_e.address = address.span;
        if (!address.closed)
            return FinishAfter(address);
        const Field second = ReadField(address.span.end() + 1);
        const bool picture = second.closed && LooksLikePictureReference(At(second.span));
        if (picture)
            m_e.kind = MarkupElementKind::PictureLink;
        if (hasColon)
            Problem(head.span, MarkupProblemKind::FieldCount,
                    picture ? QStringLiteral("Лишнее «:» в рисунке-ссылке: он пишется ^url^адрес^форматID^название^")
                            : QStringLiteral("Лишнее «:» в ссылке: она пишется ^url^адрес^текст^"));
        if (address.span.length == 0)
            Problem(address.span, MarkupProblemKind::EmptyAddress,
                    picture ? QStringLiteral("Нет адреса рисунка-ссылки") : QStringLiteral("Нет адреса ссылки"));
        if (!picture) {
            m_e.text = second.span;
            return FinishAfter(second);
        }
        PictureHead(second.span, false);
        const Field name = ReadField(second.span.end() + 1);
        m_e.text = name.span;
        return FinishAfter(name);
    }

    qsizetype UserLink(const Field &head, qsizetype colon)
    {
        m_e.kind = MarkupElementKind::UserLink;
        m_e.keyword = {head.span.start, 1};
        if (colon < 0) {
            m_e.login = {head.span.end(), 0};
            if (head.closed)
                Problem(head.span, MarkupProblemKind::FieldCount,
                        QStringLiteral("Нет «:» в ссылке на пользователя: она пишется ^u:логин^"));
            return FinishAfter(head);
        }
        m_e.login = {head.span.start + colon + 1, head.span.length - colon - 1};
        if (head.closed && m_e.login.length == 0)
            Problem(m_e.login, MarkupProblemKind::EmptyField, QStringLiteral("Нет логина пользователя"));
        return FinishAfter(head);
    }

    qsizetype IdLink(const Field &head, MarkupElementKind kind)
    {
        m_e.kind = kind;
        m_e.keyword = {head.span.start, 1};
        m_e.id = {head.span.start + 1, head.span.length - 1};
        if (head.closed) {
            if (kind == MarkupElementKind::RubricLink)
                CheckDigits(m_e.id, QStringLiteral("Нет ID рубрики"), QStringLiteral("ID рубрики должен состоять"));
            else
                CheckDigits(m_e.id, QStringLiteral("Нет ID файла"), QStringLiteral("ID файла должен состоять"));
        }
        return FinishAfter(head);
    }

    // FORMAT[o]ID[:WIDTH] of a picture, or FORMAT[o]ID of a picture link.
    void PictureHead(MarkupSpan head, bool widthAllowed)
    {
        const QStringView text = At(head);
        const qsizetype letters = LeadingLetters(text);
        m_e.keyword = {head.start, letters};
        qsizetype formatLength = KnownFormatLength(text.first(letters), m_e.originalSize);
        if (formatLength == 0) {
            formatLength = letters;
            Problem(m_e.keyword, MarkupProblemKind::UnknownFormat,
                    QStringLiteral("Неизвестный формат рисунка ") + Quoted(text.first(letters)) +
                        QStringLiteral(": бывают jpg, jpeg, gif, png"));
        }
        m_e.format = {head.start, formatLength};

        const qsizetype idStart = head.start + letters;
        const QStringView rest = text.sliced(letters);
        const qsizetype colon = FindChar(rest, 0, Colon);
        m_e.id = {idStart, colon < 0 ? rest.size() : colon};
        bool checkWidth = false;
        if (colon >= 0) {
            m_e.sized = true;
            m_e.width = {idStart + colon + 1, rest.size() - colon - 1};
            if (!widthAllowed)
                Problem(head, MarkupProblemKind::FieldCount,
                        QStringLiteral("Лишнее «:» в рисунке-ссылке: он пишется ^url^адрес^форматID^название^"));
            else if (FindChar(rest, colon + 1, Colon) >= 0)
                Problem(head, MarkupProblemKind::FieldCount,
                        QStringLiteral("Лишнее «:» в рисунке: он пишется ^форматID:ширина^название^"));
            else
                checkWidth = true;
        }
        CheckDigits(m_e.id, QStringLiteral("Нет ID рисунка"), QStringLiteral("ID рисунка должен состоять"));
        if (checkWidth)
            CheckDigits(m_e.width, QStringLiteral("Нет ширины рисунка"),
                        QStringLiteral("Ширина рисунка должна состоять"));
    }

    qsizetype Picture(const Field &head)
    {
        m_e.kind = MarkupElementKind::Picture;
        if (!head.closed) {
            m_e.keyword = {head.span.start, LeadingLetters(At(head.span))};
            return FinishAfter(head);
        }
        PictureHead(head.span, true);
        const Field name = ReadField(head.span.end() + 1);
        m_e.text = name.span;
        return FinishAfter(name);
    }

    qsizetype RunningLine(const Field &head)
    {
        m_e.kind = MarkupElementKind::RunningLine;
        m_e.keyword = {head.span.start, 3};
        if (!head.closed)
            return FinishAfter(head);

        QVarLengthArray<MarkupSpan, RunningLineParameters + 1> parts;
        const QStringView text = At(head.span);
        qsizetype from = 0;
        for (;;) {
            const qsizetype colon = FindChar(text, from, Colon);
            const qsizetype to = colon < 0 ? text.size() : colon;
            parts.append({head.span.start + from, to - from});
            if (colon < 0)
                break;
            from = colon + 1;
        }
        const qsizetype parameters = parts.size() - 1;
        if (parameters != RunningLineParameters) {
            Problem(head.span, MarkupProblemKind::FieldCount,
                    QStringLiteral("Неверное число параметров бегущей строки через «:»: %1 вместо 5; она пишется "
                                   "^run:тип:фон:направление:продолжительность:цвет^текст^")
                        .arg(parameters));
        } else {
            m_e.type = parts[1];
            m_e.background = parts[2];
            m_e.direction = parts[3];
            m_e.duration = parts[4];
            m_e.foreground = parts[5];
            if (!IsOneOf(At(m_e.type), RunningLineTypes))
                Problem(m_e.type, MarkupProblemKind::UnknownType,
                        QStringLiteral("Неизвестный тип бегущей строки ") + Quoted(At(m_e.type)) +
                            QStringLiteral(": бывают scroll, slide, alternate"));
            if (!IsHexColorCode(At(m_e.background)))
                Problem(m_e.background, MarkupProblemKind::BadColor,
                        QStringLiteral("Цвет фона должен быть шестью шестнадцатеричными цифрами: ") +
                            Quoted(At(m_e.background)));
            if (!IsOneOf(At(m_e.direction), RunningLineDirections))
                Problem(m_e.direction, MarkupProblemKind::UnknownDirection,
                        QStringLiteral("Неизвестное направление бегущей строки ") + Quoted(At(m_e.direction)) +
                            QStringLiteral(": бывают left, right"));
            if (m_e.duration.length == 0 || !IsAllDigits(At(m_e.duration)))
                Problem(m_e.duration, MarkupProblemKind::BadDuration,
                        QStringLiteral("Продолжительность бегущей строки должна быть целым числом: ") +
                            Quoted(At(m_e.duration)));
            if (!IsHexColorCode(At(m_e.foreground)))
                Problem(m_e.foreground, MarkupProblemKind::BadColor,
                        QStringLiteral("Цвет текста должен быть шестью шестнадцатеричными цифрами: ") +
                            Quoted(At(m_e.foreground)));
        }
        const Field text2 = ReadField(head.span.end() + 1);
        m_e.text = text2.span;
        return FinishAfter(text2);
    }

    QStringView m_page;
    Sink &m_sink;
    CharScanner m_carets;
    CharScanner m_newlines;
    qsizetype m_stopAt = std::numeric_limits<qsizetype>::max();
    std::vector<qsizetype> *m_resumePoints = nullptr;
    bool m_readToEnd = false;
    const std::vector<qsizetype> *m_meet = nullptr;
    size_t m_nextMeet = 0;
    qsizetype m_metAt = -1;
    qsizetype m_ahead[Lookahead] = {};
    int m_aheadCount = 0;
    bool m_exhausted = false;
    qsizetype m_nextNewline = -1; // the first line end at or after the caret being read, -1 for none

    // The window being read: a view of the page, or a copy without line ends.
    QStringView m_s;
    qsizetype m_n = 0;
    qsizetype m_base = 0;                   // page position of the window's start
    QVarLengthArray<qsizetype, 8> m_breaks; // window positions that had a line end before them, ascending
    QString m_buffer;
    MarkupElement m_e;
    QList<MarkupProblem> m_problems; // of the construct being read, flushed in order
};

bool IsUpperHexWord(QStringView word)
{
    return word.size() == 6 && std::all_of(word.begin(), word.end(), [](QChar c) {
               return IsDigit(c) || (c.unicode() >= u'A' && c.unicode() <= u'F');
           });
}

// Plain text as a reader sees it: without stray carets and colour codes.
void AppendPlainReaderText(QStringView s, qsizetype from, qsizetype to, QList<MarkupSpan> &out)
{
    qsizetype segment = from;
    auto flush = [&out, &segment](qsizetype end) {
        if (end > segment)
            out.append({segment, end - segment});
    };
    qsizetype i = from;
    while (i < to) {
        if (s[i] == Caret) {
            flush(i);
            segment = ++i;
            continue;
        }
        if (IsMarkupDelimiter(s[i])) {
            ++i;
            continue;
        }
        const qsizetype word = i;
        while (i < to && !IsMarkupDelimiter(s[i]))
            ++i;
        if (IsUpperHexWord(s.sliced(word, i - word))) {
            flush(word);
            segment = i;
        }
    }
    flush(to);
}

} // namespace

QString StrayCaretMessage()
{
    return QStringLiteral("Знак «^» не открывает ни одной конструкции");
}

MarkupParse ParseMarkup(QStringView page)
{
    MarkupParse parse;
    FullSink sink{parse};
    Parser<FullSink>(page, sink).Run();
    return parse;
}

MarkupParse ParseMarkup(QStringView page, MarkupSpan keep)
{
    MarkupParse parse;
    WindowSink sink{parse, keep};
    Parser<WindowSink> parser(page, sink);
    // What starts after keep cannot touch it.
    parser.StopAt(keep.end());
    parser.Run();
    return parse;
}

PieceParse ParseMarkupPiece(QStringView piece, MarkupSpan keep, bool pieceEndsPage)
{
    PieceParse result;
    WindowSink sink{result.parse, keep};
    Parser<WindowSink> parser(piece, sink);
    parser.StopAt(keep.end());
    parser.NoteResumePoints(&result.resumePoints);
    parser.Run();
    result.cut = parser.ReadToEnd() && !pieceEndsPage;
    return result;
}

namespace {

// The problems of text into problems, noting its resume points into points
// when given and stopping at the first of meet (when given) that it reaches
// with nothing read past it: where it stopped, -1 when it read to the end.
qsizetype CheckProblems(QStringView text, QList<MarkupProblem> &problems, std::vector<qsizetype> *points = nullptr,
                        const std::vector<qsizetype> *meet = nullptr)
{
    ProblemSink sink{problems};
    Parser<ProblemSink> parser(text, sink);
    parser.NoteResumePoints(points);
    parser.MeetAt(meet);
    parser.Run();
    return parser.MetAt();
}

} // namespace

QList<MarkupProblem> CheckMarkup(QStringView page)
{
    QList<MarkupProblem> problems;
    CheckProblems(page, problems);
    return problems;
}

PageLines::PageLines(std::vector<qsizetype> lineStarts, qsizetype size)
    : m_size(size), m_lineStarts(std::move(lineStarts))
{
    if (m_lineStarts.empty())
        m_lineStarts.push_back(0);
}

PageLines::PageLines(QStringView page) : m_size(page.size())
{
    qsizetype from = 0;
    for (;;) {
        m_lineStarts.push_back(from);
        const qsizetype end = FindChar(page, from, u'\n');
        if (end < 0)
            break;
        from = end + 1;
    }
}

qsizetype PageLines::LineLength(int line) const
{
    const size_t next = size_t(line) + 1;
    return (next < m_lineStarts.size() ? m_lineStarts[next] - 1 : m_size) - m_lineStarts[size_t(line)];
}

TextPoint PageLines::PointAt(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    const int line = int(after - m_lineStarts.begin()) - 1;
    return {line, position - m_lineStarts[size_t(line)]};
}

qsizetype PageLines::Position(int line, qsizetype column) const
{
    line = std::clamp(line, 0, LineCount() - 1);
    return LineStart(line) + std::clamp<qsizetype>(column, 0, LineLength(line));
}

QList<LineSpan> PageLines::SplitByLines(MarkupSpan span) const
{
    const TextPoint first = PointAt(span.start);
    if (span.length <= 0)
        return {{first.line, first.column, 0}};
    QList<LineSpan> pieces;
    for (int line = first.line; line < LineCount() && LineStart(line) < span.end(); ++line) {
        const qsizetype start = LineStart(line);
        const qsizetype from = std::max(start, span.start);
        const qsizetype to = std::min(start + LineLength(line), span.end());
        if (to > from)
            pieces.append({line, from - start, to - from});
    }
    return pieces;
}

PageCheck::PageCheck(QStringView page) : m_lines(page)
{
    CheckProblems(page, m_problems, &m_resumePoints);
    m_reread = {0, page.size()};
    NoteLongest();
}

PageCheck::PageCheck(const PageCheck &before, qsizetype unchangedPrefix, qsizetype unchangedSuffix, PageLines lines,
                     const PageReader &read)
    : m_lines(std::move(lines))
{
    const qsizetype size = m_lines.Size();
    const qsizetype oldSize = before.m_lines.Size();
    const qsizetype delta = size - oldSize;
    const qsizetype prefix = std::clamp<qsizetype>(unchangedPrefix, 0, std::min(size, oldSize));
    const qsizetype suffix = std::clamp<qsizetype>(unchangedSuffix, 0, std::min(size, oldSize) - prefix);
    const std::vector<qsizetype> &oldPoints = before.m_resumePoints;
    const auto kept = std::upper_bound(oldPoints.begin(), oldPoints.end(), prefix);
    const qsizetype start = kept == oldPoints.begin() ? 0 : *(kept - 1);
    const qsizetype changeEnd = size - suffix;
    // The parse may meet before's at its resume points in the unchanged end:
    // from there on both read the same text the same way.
    std::vector<qsizetype> meet;
    for (auto it = std::lower_bound(oldPoints.begin(), oldPoints.end(), oldSize - suffix); it != oldPoints.end(); ++it)
        meet.push_back(*it + delta - start);

    QList<MarkupProblem> reread;
    std::vector<qsizetype> points;
    qsizetype met = -1;
    // A piece that ends before they meet may have cut a construct short:
    // then a longer one.
    for (qsizetype reach = changeEnd - start + 2 * ResumeSpacing;; reach *= 4) {
        const qsizetype end = std::min(size, start + reach);
        reread.clear();
        points.clear();
        met = CheckProblems(read(start, end), reread, &points, &meet);
        if (met >= 0 || end == size)
            break;
    }
    const qsizetype metAt = met >= 0 ? start + met : size;

    const auto startingFrom = [](const QList<MarkupProblem> &problems, qsizetype at) {
        return std::lower_bound(problems.begin(), problems.end(), at,
                                [](const MarkupProblem &p, qsizetype position) { return p.span.start < position; });
    };
    const auto beforeStart = startingFrom(before.m_problems, start);
    m_problems.reserve(before.m_problems.size() + reread.size());
    for (auto it = before.m_problems.begin(); it != beforeStart; ++it)
        m_problems.append(*it);
    for (MarkupProblem &p : reread) {
        p.span.start += start;
        m_problems.append(std::move(p));
    }
    m_resumePoints.assign(oldPoints.begin(), kept);
    const auto addPoint = [this](qsizetype point) {
        if (m_resumePoints.empty() || point > m_resumePoints.back())
            m_resumePoints.push_back(point);
    };
    for (const qsizetype point : points)
        addPoint(start + point);
    if (met >= 0) {
        for (auto it = startingFrom(before.m_problems, metAt - delta); it != before.m_problems.end(); ++it) {
            MarkupProblem p = *it;
            p.span.start += delta;
            m_problems.append(std::move(p));
        }
        for (auto it = std::lower_bound(oldPoints.begin(), oldPoints.end(), metAt - delta); it != oldPoints.end(); ++it)
            addPoint(*it + delta);
    }
    m_reread = {start, metAt - start};
    NoteLongest();
}

PageCheck::PageCheck(PageLines lines, const PageReader &read, qsizetype pieceSize) : m_lines(std::move(lines))
{
    // No more room asked for on a guess than this (some 50 MB).
    constexpr double ReservedProblems = 1 << 20;
    const qsizetype size = m_lines.Size();
    pieceSize = std::max<qsizetype>(pieceSize, 2 * ResumeSpacing);
    QList<MarkupProblem> found;
    std::vector<qsizetype> points;
    qsizetype start = 0;
    for (qsizetype reach = pieceSize; start < size;) {
        const qsizetype end = std::min(size, start + reach);
        found.clear();
        points.clear();
        const QStringView piece = read(start, end);
        CheckProblems(piece, found, &points);
        // What the parse read before its last resume point does not depend
        // on the text past the piece (nothing read so far reached that
        // point): it is kept, and the next piece starts there. The rest is
        // read again, with what follows it. A piece without a "^" is text
        // alone, whatever follows.
        qsizetype cut = end - start;
        if (end < size && piece.contains(u'^')) {
            cut = points.empty() ? 0 : points.back();
            if (cut == 0) {
                reach *= 2; // not one resume point past the start: a longer piece
                continue;
            }
        }
        if (start == 0 && cut < size) {
            // The first piece tells about how many the page holds: room for
            // them at once spares the list copying itself as it grows.
            const auto kept = std::count_if(found.cbegin(), found.cend(),
                                            [cut](const MarkupProblem &p) { return p.span.start < cut; });
            m_problems.reserve(qsizetype(std::min(double(kept) * double(size) / double(cut) * 1.1, ReservedProblems)));
        }
        for (MarkupProblem &p : found) {
            if (p.span.start >= cut)
                break;
            p.span.start += start;
            m_problems.append(std::move(p));
        }
        for (const qsizetype point : points) {
            if (point >= cut)
                break;
            if (m_resumePoints.empty() || start + point > m_resumePoints.back())
                m_resumePoints.push_back(start + point);
        }
        start += cut;
        reach = pieceSize;
    }
    m_reread = {0, size};
    NoteLongest();
}

void PageCheck::NoteLongest()
{
    for (const MarkupProblem &p : m_problems)
        m_longestProblem = std::max(m_longestProblem, p.span.length);
}

QList<LineProblem> PageCheck::ProblemsOnLine(int line) const
{
    if (line < 0 || line >= m_lines.LineCount())
        return {};
    const qsizetype start = m_lines.LineStart(line);
    const qsizetype end = start + m_lines.LineLength(line);
    QList<LineProblem> found;
    if (end == start)
        return found;
    // Problems are sorted by start and none is longer than m_longestProblem,
    // so the ones reaching into the line start no earlier than this.
    auto it = std::lower_bound(m_problems.begin(), m_problems.end(), start - m_longestProblem,
                               [](const MarkupProblem &p, qsizetype at) { return p.span.start < at; });
    for (; it != m_problems.end() && it->span.start < end; ++it) {
        const qsizetype from = std::max(start, it->span.start);
        const qsizetype to = std::min(end, it->span.end());
        if (to > from)
            found.append({it - m_problems.begin(), from - start, to - from});
    }
    return found;
}

qsizetype PageCheck::NextProblem(qsizetype from) const
{
    if (m_problems.isEmpty())
        return -1;
    auto it = std::lower_bound(m_problems.begin(), m_problems.end(), from,
                               [](const MarkupProblem &p, qsizetype at) { return p.span.start < at; });
    return it == m_problems.end() ? 0 : it - m_problems.begin();
}

namespace {

bool HasReaderText(MarkupElementKind kind)
{
    return kind == MarkupElementKind::Link || kind == MarkupElementKind::Picture ||
           kind == MarkupElementKind::PictureLink || kind == MarkupElementKind::RunningLine;
}

// Reader text straight from the parser, without keeping the elements.
struct ReaderSink
{
    static constexpr bool TakesElements = true;
    QStringView text;
    QList<MarkupSpan> &out;
    qsizetype pos = 0;
    void Element(const MarkupElement &e)
    {
        AppendPlainReaderText(text, pos, e.span.start, out);
        if (HasReaderText(e.kind) && e.text.length > 0)
            out.append(e.text);
        pos = e.span.end();
    }
    void Problem(MarkupProblem &&) {}
};

} // namespace

QList<MarkupSpan> ReaderTextSpans(QStringView text, const MarkupParse &parse)
{
    QList<MarkupSpan> spans;
    qsizetype pos = 0;
    for (const MarkupElement &e : parse.elements) {
        AppendPlainReaderText(text, pos, e.span.start, spans);
        if (HasReaderText(e.kind) && e.text.length > 0)
            spans.append(e.text);
        pos = e.span.end();
    }
    AppendPlainReaderText(text, pos, text.size(), spans);
    return spans;
}

QList<MarkupSpan> ReaderTextRanges(QStringView page)
{
    QList<MarkupSpan> spans;
    ReaderSink sink{page, spans};
    Parser<ReaderSink>(page, sink).Run();
    AppendPlainReaderText(page, sink.pos, page.size(), spans);

    const PageLines lines(page);
    QList<MarkupSpan> ranges;
    ranges.reserve(spans.size());
    for (const MarkupSpan &span : spans) {
        if (page.sliced(span.start, span.length).contains(u'\n')) {
            for (const LineSpan &piece : lines.SplitByLines(span))
                ranges.append({lines.LineStart(piece.line) + piece.column, piece.length});
        } else {
            ranges.append(span);
        }
    }
    return ranges;
}
