/*
 * Keeps an ordered list of segments with at most one selected, and derives the nick code and plain
 * text from such a list. The selection is an index into the list, so each command that inserts,
 * removes or moves segments also updates it, keeping it either -1 or a valid position.
 */
#include "markup/NickSegments.h"

#include <utility>

namespace {

const QString InitialText = QStringLiteral("User");
const QString InitialTextColor = QStringLiteral("Black");
const QString InitialBgColor = QStringLiteral("White");
const QString NewTextColor = QStringLiteral("000000");
const QString NewBgColor = QStringLiteral("FFFFFF");

} // namespace

TNickSegments::TNickSegments() : m_segments{{InitialText, InitialTextColor, InitialBgColor}} {}

TNickSegments::TNickSegments(TNickSegmentList segments, int selected) : m_segments(std::move(segments))
{
    // Runs after m_segments is filled, because Select compares the index with Count().
    Select(selected);
}

const TNickSegment &TNickSegments::SelectedSegment() const
{
    // Callers check HasSelection() first: at(-1) is out of range, and Q_ASSERT does nothing in
    // builds that disable it.
    Q_ASSERT(HasSelection());
    return m_segments.at(m_selected);
}

QStringList TNickSegments::Texts() const
{
    QStringList texts;
    texts.reserve(m_segments.size());
    for (const TNickSegment &segment : m_segments)
        texts << segment.Text;
    return texts;
}

void TNickSegments::Select(int index)
{
    m_selected = index >= 0 && index < Count() ? index : -1;
}

void TNickSegments::Add()
{
    // No selection is -1, so at becomes 0; with the last segment selected it equals Count(), which
    // appends.
    const int at = m_selected + 1;
    m_segments.insert(at, TNickSegment{QString(), NewTextColor, NewBgColor});
    m_selected = at;
}

bool TNickSegments::Delete()
{
    if (!HasSelection())
        return false;
    m_segments.removeAt(m_selected);
    // The old index would now name the following segment, or lie past the end.
    m_selected = -1;
    return true;
}

bool TNickSegments::Up()
{
    if (!HasSelection())
        return false;
    if (m_selected > 0) {
        m_segments.move(m_selected, m_selected - 1);
        --m_selected;
    } else {
        // With A, B, C and A selected, the list becomes B, C, A. A single segment stays in place,
        // but the selection still clears and the result is true.
        m_segments.move(0, Count() - 1);
        m_selected = -1;
    }
    return true;
}

bool TNickSegments::Down()
{
    if (!HasSelection() || m_selected == Count() - 1)
        return false;
    m_segments.move(m_selected, m_selected + 1);
    ++m_selected;
    return true;
}

bool TNickSegments::SetSelectedText(const QString &text)
{
    if (!HasSelection())
        return false;
    m_segments[m_selected].Text = text;
    return true;
}

bool TNickSegments::SetSelectedTextColor(const QString &color)
{
    if (!HasSelection())
        return false;
    m_segments[m_selected].TextColor = color;
    return true;
}

bool TNickSegments::SetSelectedBgColor(const QString &color)
{
    if (!HasSelection())
        return false;
    m_segments[m_selected].BgColor = color;
    return true;
}

QString NickCode(const TNickSegmentList &segments)
{
    // The initial nick gives "User:Black:White;"; the last segment also ends with a semicolon.
    QString code;
    for (const TNickSegment &s : segments)
        code += s.Text + u':' + s.TextColor + u':' + s.BgColor + u';';
    return code;
}

QString NickPlainText(const TNickSegmentList &segments)
{
    QString text;
    for (const TNickSegment &s : segments)
        text += s.Text;
    return text;
}

qsizetype NickCodeLength(QStringView code)
{
    // Starts from the UTF-16 units and takes one off per surrogate pair: "a" followed by U+1F600
    // is 3 units, so 2. A lone half still counts as one.
    qsizetype length = code.size();
    for (qsizetype i = 0; i + 1 < code.size(); ++i) {
        if (code[i].isHighSurrogate() && code[i + 1].isLowSurrogate()) {
            --length;
            ++i;
        }
    }
    return length;
}
