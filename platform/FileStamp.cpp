/*
 * Gathers a file's state from QFileInfo, adds the file identity from stat on Unix, and compares
 * two such stamps.
 */
#include "platform/FileStamp.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

FileStamp FileStamp::Of(const QString &path)
{
    const QFileInfo info(path);
    FileStamp stamp;
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified = info.lastModified().toUTC();
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        stamp.device = quint64(status.st_dev);
        stamp.inode = quint64(status.st_ino);
        stamp.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    }
#endif
    return stamp;
}

bool FileStamp::SameAs(const FileStamp &now) const
{
    if (exists != now.exists || size != now.size || modified != now.modified)
        return false;
    // Only this stamp's inode decides whether identity counts, so order matters: a kept stamp with
    // inode 0 can match a full one, but the full one's SameAs(kept) is false.
    return inode == 0 || (device == now.device && inode == now.inode && modifiedNanoseconds == now.modifiedNanoseconds);
}
