/*
 * Cuts a range of text into blank-separated chunks, drops those that are addresses and yields the
 * other words as positions. The scanner holds one current chunk: Next() takes words from it until
 * it is used up, then finds the following chunk and asks IsAddressChunk() about it before looking
 * at its letters. Words that fail a filter are passed over in the same loop, so a call ends either
 * with a word to check or with the end of the range. The character classes below settle where
 * words end and what is stripped around an address.
 */
#include "spell/SpellWords.h"

#include <algorithm>
#include <array>

namespace {

bool IsWordChar(QChar c)
{
    if (c.isLetterOrNumber() || c.isMark())
        return true;
    // Soft hyphen and zero-width (non-)joiner sit inside words invisibly.
    const char16_t u = c.unicode();
    // Unicode classes these as format characters, neither letters nor marks, so without this test
    // "сло" + soft hyphen + "во" would become two words.
    return u == 0x00AD || u == 0x200C || u == 0x200D;
}

bool IsJoiner(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case u'\'':
    case 0x2019: // right single quotation mark, the typographic apostrophe
        return true;
    default:
        return false;
    }
}

bool IsTechnical(QChar c)
{
    switch (c.unicode()) {
    case u'_':
    case u'@':
    case u'#':
    case u'$':
    case u'&':
    case u'=':
    case u'\\':
    case u'/':
    case u'~':
    case u'|':
        return true;
    default:
        return false;
    }
}

// The straight quotes and U+201C are in both this set and IsClosing(): the first look the same on
// either side, and U+201C opens “…” but closes „…“.
bool IsOpening(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u'[':
    case u'{':
    case u'<':
    case u'"':
    case u'\'':
    case 0x00AB: // «
    case 0x201E: // „
    case 0x201C: // “
    case 0x2018: // ‘
        return true;
    default:
        return false;
    }
}

bool IsClosing(QChar c)
{
    switch (c.unicode()) {
    case u')':
    case u']':
    case u'}':
    case u'>':
    case u'"':
    case u'\'':
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case 0x00BB: // »
    case 0x201C: // “
    case 0x201D: // ”
    case 0x2019: // ’
    case 0x2026: // …
        return true;
    default:
        return false;
    }
}

// Top-level domains common enough on the pages that a dotted name ending in
// one is taken for a host; rarer ones would mostly catch typos ("end.The").
constexpr std::array<QStringView, 58> KnownTopLevelDomains = {
    u"am",  u"app",  u"au",  u"biz",  u"br", u"by",     u"ca",  u"cc",  u"ch",  u"club", u"cn", u"co",
    u"com", u"cz",   u"de",  u"dev",  u"dk", u"edu",    u"ee",  u"es",  u"eu",  u"fi",   u"fm", u"fr",
    u"ge",  u"gov",  u"in",  u"info", u"io", u"it",     u"jp",  u"kg",  u"kz",  u"lt",   u"lv", u"md",
    u"me",  u"mobi", u"net", u"nl",   u"no", u"online", u"org", u"pl",  u"pro", u"ru",   u"se", u"site",
    u"su",  u"tj",   u"tv",  u"ua",   u"uk", u"us",     u"uz",  u"wap", u"xyz", u"рф",
};

bool IsKnownTopLevelDomain(QStringView label)
{
    return std::any_of(KnownTopLevelDomains.begin(), KnownTopLevelDomains.end(),
                       [label](QStringView tld) { return label.compare(tld, Qt::CaseInsensitive) == 0; });
}

bool IsHostName(QStringView host)
{
    qsizetype labels = 0;
    QStringView last;
    qsizetype start = 0;
    // Runs one step past the last character, so that the end of host closes the last label just as
    // a dot does. An empty host fails at once as an empty label.
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            if (!host[i].isLetterOrNumber() && host[i] != u'-')
                return false;
            continue;
        }
        if (i == start)
            return false; // an empty label: "a..b", ".com"
        last = host.sliced(start, i - start);
        ++labels;
        start = i + 1;
    }
    return labels >= 2 && IsKnownTopLevelDomain(last);
}

} // namespace

bool IsAddressChunk(QStringView chunk)
{
    // Stripped one by one in whatever order they come: "(lumeridge.ru)," loses the bracket in
    // front, then the comma and the bracket behind.
    while (!chunk.isEmpty() && IsOpening(chunk.front()))
        chunk = chunk.sliced(1);
    while (!chunk.isEmpty() && IsClosing(chunk.back()))
        chunk.chop(1);
    if (chunk.isEmpty())
        return false;
    if (chunk.contains(u"://"))
        return true;
    if (chunk.size() > 4 && chunk.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    if (chunk.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    // A sign at either end, as in "@anna", makes no address; Next() still drops that word, because
    // it touches the sign.
    const qsizetype at = chunk.indexOf(u'@');
    if (at > 0 && at < chunk.size() - 1)
        return true;
    // Only the part before the first slash has to be a host: "site.com/page" is judged by
    // "site.com", while "и/или" leaves the single label "и" and is no address.
    const qsizetype slash = chunk.indexOf(u'/');
    return IsHostName(slash < 0 ? chunk : chunk.first(slash));
}

SpellWordScanner::SpellWordScanner(QStringView text, qsizetype from, qsizetype to)
    : m_text(text), m_pos(0), m_end(std::clamp<qsizetype>(to, 0, text.size())), m_chunkStart(0), m_chunkEnd(0)
{
    // Set here and not in the initialiser list, because m_pos is declared, and so initialised,
    // before m_end, its upper limit. The empty chunk makes the first Next() look for a real one;
    // from beyond to gives an empty range.
    m_pos = m_chunkStart = m_chunkEnd = std::clamp<qsizetype>(from, 0, m_end);
}

bool SpellWordScanner::Next(SpellWord &word)
{
    for (;;) {
        if (m_pos >= m_chunkEnd) {
            qsizetype p = m_chunkEnd;
            while (p < m_end && m_text[p].isSpace())
                ++p;
            if (p >= m_end) {
                // Leaves the scanner at the end, so further calls return false again.
                m_pos = m_chunkStart = m_chunkEnd = m_end;
                return false;
            }
            qsizetype e = p;
            while (e < m_end && !m_text[e].isSpace())
                ++e;
            m_chunkStart = m_pos = p;
            m_chunkEnd = e;
            if (IsAddressChunk(m_text.sliced(p, e - p))) {
                m_pos = e;
                continue;
            }
        }

        qsizetype p = m_pos;
        while (p < m_chunkEnd && !IsWordChar(m_text[p]))
            ++p;
        if (p >= m_chunkEnd) {
            m_pos = m_chunkEnd;
            continue;
        }
        const qsizetype start = p;
        bool hasNumber = false;
        int letters = 0;
        while (p < m_chunkEnd) {
            const QChar c = m_text[p];
            if (IsWordChar(c)) {
                hasNumber = hasNumber || c.isNumber();
                // Marks and soft hyphens are not counted, so a single letter with an accent is
                // still a one-letter word.
                letters += c.isLetter();
                ++p;
            } else if (IsJoiner(c) && p + 1 < m_chunkEnd && IsWordChar(m_text[p + 1])) {
                // The character after the joiner is already known to belong to the word. In
                // "да--нет" the first hyphen is followed by another, so the word ends at "да".
                ++p;
            } else {
                break;
            }
        }
        // Moved on before the filters, since their continue would otherwise meet the same run for
        // ever.
        m_pos = p;
        if (hasNumber || letters < 2 || p - start > MaxSpellWordLength)
            continue;
        // In "user_name" both halves go: "user" has the sign after it, "name" before it. The chunk
        // bounds are tested first, so no character outside the chunk is read.
        if ((start > m_chunkStart && IsTechnical(m_text[start - 1])) || (p < m_chunkEnd && IsTechnical(m_text[p])))
            continue;
        word = {start, p - start};
        return true;
    }
}

QList<SpellWord> SpellWords(QStringView text, qsizetype from, qsizetype to)
{
    QList<SpellWord> words;
    // The scanner would clamp a negative end to 0 and find nothing, so it is replaced here.
    SpellWordScanner scanner(text, from, to < 0 ? text.size() : to);
    SpellWord word;
    while (scanner.Next(word))
        words.append(word);
    return words;
}
