// The page as the site would show it, as a self-contained HTML page: line
// breaks, dividers, links, pictures as framed placeholders (the site's
// pictures are not on this machine), running lines moved by CSS animation.
// The page holds no script and loads nothing (a Content-Security-Policy says
// so to the engine too); everything the author typed is HTML-escaped.
//
// Addresses built from the site address (scheme and host, no trailing "/"):
//   user link     SITE/u/LOGIN   (the login percent-encoded as UTF-8)
//   rubric link   SITE/r/ID
//   file link     SITE/f/ID
// A link's own address is used when it is http, https, ftp or mailto, or a
// path from the site's root ("/news" gives SITE/news); any other address
// (javascript:, data:, a bare host) gets no href and shows as a link whose
// tool tip says it is not followed.
//
// A running line's duration is read as tenths of a second for one pass
// (100 is 10 s); 0 stands still. Types: scroll goes round and round, slide
// comes in once and stays, alternate goes to and fro; direction says where
// the text moves to.
//
// A construct with a problem shows as its own source text in a dashed red
// frame, with the problems in its tool tip; so does a stray "^".
#pragma once

#include "markup/PageMarkup.h"

#include <QString>
#include <QStringView>

#include <vector>

// The id of the empty anchor put where the caret stands, for the preview
// pane to scroll to ("#lm-caret").
inline constexpr QStringView PreviewCaretAnchor = u"lm-caret";

struct PreviewSettings
{
    QString siteAddress = QStringLiteral("http://lumeridge.example");
    // The caret as a position in the "\n"-separated page; -1 marks nothing.
    qsizetype caret = -1;
    // Pages longer than this (characters) are shown a part at a time: the
    // lines around the caret, partLength characters or a little more.
    qsizetype wholePageLimit = 1000000;
    qsizetype partLength = 100000;
    // The resume points of an earlier preview of the page
    // (PreviewPage::resumePoints) and how far from the top its text is the
    // same since: a part is parsed from the last of them before both.
    std::vector<qsizetype> resumePoints;
    qsizetype unchangedBefore = 0;
};

struct PreviewPage
{
    QString html;
    bool partial = false; // only lines firstLine..lastLine (from 0) are shown
    int firstLine = 0;
    int lastLine = 0;
    // Where a later preview of a part may start its parse (see
    // ParseMarkupPiece), ascending; only for a part.
    std::vector<qsizetype> resumePoints;
};

// How far past a part a piece of a huge page is read at first: the "^" that
// close the constructs in the part are most often within it.
inline constexpr qsizetype PieceReach = 4096;


// The preview of a page ("\n"-separated text). Empty text gives a page with
// an empty body.
PreviewPage RenderPreview(QStringView page, const PreviewSettings &settings);
// The same for a page not held in one piece: its line map and a reader of
// its text. A part of a huge page reads only a piece around the part.
PreviewPage RenderPreview(const PageLines &lines, const PageReader &read, const PreviewSettings &settings);

// The whole page's preview, however long: what --render writes.
QString PreviewHtml(QStringView page, const QString &siteAddress);

QString UserPageAddress(const QString &siteAddress, QStringView login);
QString RubricAddress(const QString &siteAddress, QStringView id);
QString FileAddress(const QString &siteAddress, QStringView id);
