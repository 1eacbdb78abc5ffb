// A lock that a running program holds on a file for as long as it runs. The
// system itself lets go of it when the program ends, however it ends (even
// killed), so "the lock can be taken" means "its owner is gone", with no
// guessing from process ids that may have been reused.
#pragma once

#include <QString>

#include <memory>

class FileLock
{
public:
    FileLock();
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock on path (creating the file, owner only) without
    // waiting; false when another program holds it or it cannot be made.
    bool TryLock(const QString &path);
    // Lets go of the lock; the file stays.
    void Unlock();
    bool IsLocked() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
