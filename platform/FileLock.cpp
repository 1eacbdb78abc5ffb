/*
 * Holds an exclusive lock through an open handle: m_handle is set only once the lock is taken, so
 * IsLocked just tests the pointer. Unix uses flock on a descriptor, other systems a QLockFile. A
 * failed TryLock leaves the object unlocked, even if it held a lock before.
 */
#include "platform/FileLock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

#ifdef Q_OS_UNIX
struct FileLock::Handle
{
    int fd = -1;
};

bool FileLock::TryLock(const QString &path)
{
    // Taken again on the same path, flock would refuse a second descriptor while our first still
    // held the lock.
    Unlock();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->fd = fd;
    return true;
}

void FileLock::Unlock()
{
    if (m_handle)
        ::close(m_handle->fd); // closing lets go of the lock
    m_handle.reset();
}
#else
// Elsewhere Qt's lock file, which judges a lock stale by its process id.
struct FileLock::Handle
{
    std::unique_ptr<QLockFile> lock;
};

bool FileLock::TryLock(const QString &path)
{
    Unlock();
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_handle = std::make_unique<Handle>();
    m_handle->lock = std::move(lock);
    return true;
}

void FileLock::Unlock()
{
    m_handle.reset();
}
#endif

FileLock::FileLock() = default;

FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::IsLocked() const
{
    return m_handle != nullptr;
}
