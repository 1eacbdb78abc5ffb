// The nick as a list of segments, each a text with its text and background
// colour, plus the selected segment; and the nick code built from it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A colour is kept as given: an HTML colour code ("FF0000") or, for the
// initial segment, a colour name ("Black").
struct TNickSegment
{
    QString Text;
    QString TextColor;
    QString BgColor;

    friend bool operator==(const TNickSegment &, const TNickSegment &) = default;
};

using TNickSegmentList = QList<TNickSegment>;

// Text and both colours of a segment always move together. Commands that
// need a selection change nothing without one and return false.
class TNickSegments
{
public:
    // The initial nick: "User" in "Black" on "White", nothing selected.
    TNickSegments();
    // selected outside the list means none.
    explicit TNickSegments(TNickSegmentList segments, int selected = -1);

    const TNickSegmentList &Segments() const { return m_segments; }
    int Count() const { return int(m_segments.size()); }
    // Position of the selected segment, -1 when none.
    int Selected() const { return m_selected; }
    bool HasSelection() const { return m_selected >= 0; }
    const TNickSegment &SelectedSegment() const; // only with a selection
    QStringList Texts() const;

    // Selects index; an index outside the list clears the selection.
    void Select(int index);

    // Inserts an empty segment, black on white ("000000" / "FFFFFF"), right
    // after the selected one (at the top when none) and selects it.
    void Add();
    // Removes the selected segment; afterwards nothing is selected.
    bool Delete();
    // Moves the selected segment one up and keeps it selected; the first
    // segment goes to the end instead, and the selection clears.
    bool Up();
    // Moves the selected segment one down and keeps it selected; on the last
    // segment nothing happens (returns false).
    bool Down();

    bool SetSelectedText(const QString &text);
    bool SetSelectedTextColor(const QString &color);
    bool SetSelectedBgColor(const QString &color);

private:
    TNickSegmentList m_segments;
    int m_selected = -1;
};

// For each segment: text ":" text colour ":" background colour ";", joined
// with nothing between. An empty list gives "".
QString NickCode(const TNickSegmentList &segments);

// The segment texts joined with nothing between.
QString NickPlainText(const TNickSegmentList &segments);

// Length in characters: a character outside the basic plane counts once.
qsizetype NickCodeLength(QStringView code);
