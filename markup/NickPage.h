// The nick preview page: eight template lines, one of them the body tag
// (the browser background) and one the body line (a span per segment),
// as Windows-1251 text with CR LF after each line. Writing and showing it
// is the nick builder's (nick/NickPreviewFile.h).
#pragma once

#include "markup/NickSegments.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// Line 4 of the page before any browser background is chosen.
QString NickPlainBodyTag();
// <body bgcolor="CODE"> for an HTML colour code.
QString NickBodyTag(QStringView htmlColor);

// <span style=" color:TEXTCOLOR;background-color:BGCOLOR;">TEXT</span>,
// colours and text as stored, without escaping: the site shows nick texts as
// HTML, so the preview does too.
QString NickSpan(const TNickSegment &segment);
// All spans in list order, never cut; an empty list gives "".
QString NickBodyLine(const TNickSegmentList &segments);

// The eight lines: html, head, title, /head, bodyTag, body line, /body, /html.
QStringList NickPageLines(const TNickSegmentList &segments, const QString &bodyTag);

// Windows-1251 bytes, CR LF after each line. A character the code page
// cannot hold becomes a character reference (&#NNNN;, by code point) so the
// page still shows it.
QByteArray EncodeNickPage(const QStringList &lines);
