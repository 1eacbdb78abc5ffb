// The settings file Settings.ini: the main window's geometry, its display
// toggles and the memo font, kept from one run to the next, and the web
// addresses that override the built-in ones. The only reader and writer of
// the file.
#pragma once

#include "platform/SiteAddresses.h"

#include <QString>
#include <QStringList>

struct EditorSettings
{
    int left = 371;
    int width = 535;
    int top = 328;
    int height = 368;
    bool readOnly = false;
    bool statusBar = true;
    bool wordWrap = true;
    bool browser = true;
    QString fontName = QStringLiteral("Lucida Console");
    int fontSize = 10; // points
    // The folder the open and save dialogs start in; empty before the first
    // page is opened or saved.
    QString lastFolder;
    // Pages last opened or saved, newest first, full paths.
    QStringList recentFiles;
    bool markupCheck = true; // problems underlined as the user types
    bool preview = false;    // the page preview beside the memo
    // The spelling check as you type; on until the user turns it off (the
    // window leaves it off while no dictionary is installed).
    bool spelling = true;
};

// How many pages the recent list keeps.
constexpr int MaxRecentFiles = 10;

namespace SettingsFile {

// Never fails: a missing file, key or unreadable value gives its default,
// and so does anything but a regular file in the file's place. Left and top
// lie within +-1000000, width and height within 120 and 90 to 1000000; a
// font size outside 1 to 500 points gives the default. The recent list keeps
// at most MaxRecentFiles absolute paths, each once; the last folder must be
// absolute.
EditorSettings Read(const QString &path);

// The [Addresses] section: Site, MakerSite, MakerWap, HomePage and
// SupportMail; a missing or empty key keeps the built-in address.
SiteAddresses ReadAddresses(const QString &path);

// Writes the file owner-only; a damaged file is first replaced whole by a
// good one. Throws Failure("Unable to write to <path>") when the file cannot
// be written.
void Write(const QString &path, const EditorSettings &settings);

} // namespace SettingsFile
