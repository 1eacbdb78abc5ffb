// The nick preview page on disk: where the builder writes it at each
// refresh, and the all-or-nothing write itself.
#pragma once

#include <QByteArray>
#include <QString>

// "lmnick.tmp" in the per-user Temp folder, so no other user can plant a
// file there.
QString NickPreviewFile();

// Replaces the file at path with bytes, all or nothing; creates the folder
// when missing. Throws Failure with the platform's reason.
void WriteNickPage(const QString &path, const QByteArray &bytes);
