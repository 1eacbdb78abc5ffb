#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace PrivateFile {
namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions OwnerOnlyFolder = OwnerOnly | QFile::ExeOwner;

// Writes what could be read of path into a new owner-only file beside it and
// renames that over path, so that no moment leaves half a file there.
void ReplaceWhole(const QString &path, bool keepReadable)
{
    QTemporaryFile fresh(path + QStringLiteral(".XXXXXX")); // created 0600
    fresh.setAutoRemove(false);
    if (!fresh.open())
        return; // the write that follows reports the folder
    const QString freshPath = fresh.fileName();
    fresh.close();
    {
        QSettings good(freshPath, QSettings::IniFormat);
        if (keepReadable) {
            const QSettings damaged(path, QSettings::IniFormat);
            for (const QString &key : damaged.allKeys())
                good.setValue(key, damaged.value(key));
        }
        good.sync();
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(freshPath).toStdString(), QFile::encodeName(path).toStdString(),
                            error);
    if (error)
        QFile::remove(freshPath);
}

} // namespace

bool IsReadable(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool MakeFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !MakeFolder(parent))
        return false;
    // The umask can only take bits away from 0700.
    return QDir().mkdir(absolute, OwnerOnlyFolder) || QFileInfo(absolute).isDir();
}

void MakeFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        file.close();
    else if (QFileInfo(path).isFile())
        QFile::setPermissions(path, OwnerOnly);
}

void PrepareSettingsFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (!info.exists() && !info.isSymLink())
        return MakeFile(path);
    if (!info.isFile())
        return ReplaceWhole(path, false);
    MakeFile(path);
    const QSettings probe(path, QSettings::IniFormat);
    probe.allKeys(); // the whole file is parsed only when a value is asked for
    if (probe.status() == QSettings::FormatError)
        ReplaceWhole(path, true);
}

} // namespace PrivateFile
