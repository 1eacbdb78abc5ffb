// The checker and the preview for the command line: what
// "--check FILE..." and "--render FILE" print, with no display needed.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class QTextStream;

// One line per problem of the page ("\n"-separated text), in page order, in
// the form compilers use so that editors and scripts can jump to it:
// "FILE:LINE:COLUMN: message", LINE and COLUMN counted from 1, COLUMN in
// characters of the line (bytes of the Windows-1251 file). A problem that
// runs across lines is reported where it starts. A clean page gives nothing.
QStringList PageCheckReport(const QString &fileName, QStringView page);

// --check: reads each page file (Windows-1251) and writes the report lines
// of all of them to out. Returns 0 when every file is clean, 1 when any has
// a problem, 2 when a file cannot be read (said on err as
// "FILE: message"; the other files are still checked).
int CheckPageFiles(const QStringList &paths, QTextStream &out, QTextStream &err);

// --render: writes the whole page's preview HTML (UTF-8) to out. Returns 0,
// or 2 when the file cannot be read (said on err).
int RenderPageFile(const QString &path, const QString &siteAddress, QTextStream &out, QTextStream &err);
