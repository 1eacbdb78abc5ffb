// What identifies the state of a file on disk without reading it: whether it
// is there, its size, its modification time and, where the platform has one,
// the identity of the file itself (so a file replaced by another of the same
// size and time still counts as changed).
#pragma once

#include <QDateTime>
#include <QString>

struct FileStamp
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    qint64 modifiedNanoseconds = 0; // finer than the time above, where the platform has it
    quint64 device = 0;             // 0 where the platform gives no file identity
    quint64 inode = 0;

    bool IsValid() const { return exists; }

    // The stamp of the file at path now.
    static FileStamp Of(const QString &path);
    // Whether now is the same file state as this one. A stamp that knows no
    // file identity (one kept from another run) compares size and time only.
    bool SameAs(const FileStamp &now) const;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
