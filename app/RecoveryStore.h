// TRecoveryStore: the recovery copies of unsaved pages. While a page has
// unsaved changes this program instance keeps a copy of its text in the
// per-user state folder, so a crash, a killed session or a power cut loses
// nothing; at the next start the copies left behind by instances that are no
// longer running are offered back.
//
// Each running instance writes only its own copy (a file named after a random
// id) and holds a lock beside it while it runs; a copy whose lock can be taken
// belongs to an instance that has gone. Copies are written atomically on a
// worker thread, so a large page never stalls the window.
#pragma once

#include "platform/FileLock.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

// What a recovery copy records: the text exactly as typed (any character,
// whatever the page's code page can hold) and the file it was based on.
struct RecoveryCopy
{
    QString path;         // the copy's own file
    QString documentName; // the page's full path; empty for an untitled page
    qint64 baseSize = -1; // size of the file on disk the text was based on; -1 when none
    QDateTime baseModified;
    QDateTime savedAt; // when the copy was written
    QString text;
};

class TRecoveryStore : public QObject
{
    Q_OBJECT

public:
    // folder: where the copies live; created (owner only) by Start().
    explicit TRecoveryStore(QString folder, QObject *parent = nullptr);
    ~TRecoveryStore() override;

    // The per-user state folder's recovery folder.
    static QString DefaultFolder();

    // Creates the folder and takes this instance's lock. False when the
    // folder cannot be made or written; the store then keeps nothing.
    bool Start();
    bool IsStarted() const { return m_lock != nullptr; }

    // Writes this instance's copy from a snapshot, on the worker thread.
    // Copies asked for while one is being written are coalesced: only the
    // newest is written next.
    void Keep(const RecoveryCopy &copy);
    // Removes this instance's copy (also one being written).
    void Remove();
    // Waits until every copy asked for is on disk or has failed.
    void Flush();
    QString OwnCopyPath() const;

    // The copies of instances that are no longer running, oldest first. Each
    // stays locked by this instance until it is discarded, adopted or released,
    // so two starting instances never offer the same copy.
    std::vector<RecoveryCopy> LeftBehind();
    // Deletes a left-behind copy.
    void Discard(const RecoveryCopy &copy);
    // Makes a left-behind copy this instance's own (its text is restored into
    // the page, so it must stay safe until the page is saved).
    bool Adopt(const RecoveryCopy &copy);
    // Lets a left-behind copy go untouched, for a later start.
    void Release(const RecoveryCopy &copy);

    // Reads a copy; nothing when the file is not a complete recovery copy.
    static std::optional<RecoveryCopy> Read(const QString &path);
    // Writes a copy atomically, readable by the owner only. Empty on success,
    // else the reason.
    static QString Write(const QString &path, const RecoveryCopy &copy);

signals:
    // A copy asked for is on disk.
    void Kept();
    // Writing a copy failed; reason is the platform's text.
    void KeepFailed(const QString &reason);

private:
    // Runs on the worker thread: writes pending copies until none is left.
    void Drain();
    // Writes one copy under m_writeMutex and announces the result.
    void WriteOwn(const RecoveryCopy &copy);
    QString LockPath(const QString &copyPath) const;

    QString m_folder;
    QString m_id;
    std::unique_ptr<FileLock> m_lock;
    std::vector<std::pair<QString, std::unique_ptr<FileLock>>> m_heldLocks; // left-behind copies offered

    QMutex m_pendingMutex; // guards m_pending and m_draining
    std::optional<RecoveryCopy> m_pending;
    bool m_draining = false;
    QMutex m_writeMutex; // held while this instance's copy is written or removed
    QThreadPool m_pool;  // one worker
};
