// The per-user options key: login, password and the browser's two switches.
// It is the native per-user store: the registry key
// HKEY_CURRENT_USER\Software\LM VizeZevura\Options\Program on Windows,
// $XDG_CONFIG_HOME/LM VizeZevura/Options.conf, section [Program], on Linux.
#pragma once

#include <QString>
#include <QVariant>

struct UserOptions
{
    QString login;
    // "P" as stored: binary when protected, text when an earlier installation
    // wrote it in the clear, invalid when missing. Writing an invalid value
    // leaves the stored "P" as it is.
    QVariant password;
    bool images = true;
    bool refreshBrowser = false;
};

namespace UserOptionsKey {

// Never fails: a missing key or value gives its default, and so does
// anything but a regular file in the file's place.
UserOptions Read();

// Writes "L", "P", "Images" and "RefreshBrowser" in that order, to a file
// and folder that only the user can read; a damaged file is first replaced
// whole by a good one. Throws
// Failure at the first value that cannot be written; the later ones are
// then not written.
void Write(const UserOptions &options);

// The file, or the registry key, for messages and tests.
QString Location();

} // namespace UserOptionsKey
