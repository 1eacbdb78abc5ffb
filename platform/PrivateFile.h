// The program's own small files (the settings file, the options file) and
// their folders: readable by their owner only (0600 and 0700, whatever the
// umask: they hold the site login), and never read when something other
// than a regular file stands in their place.
#pragma once

#include <QString>

namespace PrivateFile {

// Whether path can be read as a settings file: a regular file, or a link to
// one. A FIFO would block its reader until some process wrote to it, and a
// device such as /dev/zero never ends; both count as missing.
bool IsReadable(const QString &path);

// Creates folder and the folders above it that are missing, owner only;
// existing ones are left as they are. False when it cannot be made.
bool MakeFolder(const QString &folder);

// Creates path empty when it is missing; makes it owner-only either way.
// QSaveFile then keeps that mode when it replaces the file.
void MakeFile(const QString &path);

// Makes path ready for QSettings to write it in place: an existing good file
// becomes owner-only, a missing one is created empty and owner-only, and a
// damaged one (text QSettings cannot parse, a FIFO or device in its place)
// is replaced whole, in one rename, by a good file with whatever could still
// be read of it. A folder in its place is left for the write to fail on.
void PrepareSettingsFile(const QString &path);

} // namespace PrivateFile
