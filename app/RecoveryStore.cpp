/*
 * Keeps one recovery file per running instance and finds the files of instances that have ended.
 * Keep puts a snapshot into a single pending slot, and Drain, on a one-thread pool, takes it out
 * and writes it through WriteOwn. One mutex guards the slot and another the file, so a caller
 * handing over text does not wait for the disk. LeftBehind locks each foreign copy it returns, and
 * Discard, Adopt or Release ends that hold. Start must succeed first, as Keep drops its snapshot
 * without a lock.
 */
#include "app/RecoveryStore.h"

#include "platform/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace {

// A copy is a header line, one line of JSON with what the text was based on,
// then the text as raw UTF-16: every character comes back exactly, also
// those the page's code page cannot hold.
const QByteArray Magic = QByteArrayLiteral("LMRECOVERY 1\n");
const QString CopySuffix = QStringLiteral(".lmr");
// A copy and its lock share the instance id and differ only in suffix, which is how LockPath gets
// from one to the other.
const QString LockSuffix = QStringLiteral(".lock");

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not open the files inside.
constexpr auto OwnerOnlyFolder = OwnerOnly | QFileDevice::ExeOwner;

// An unset time is stored as JSON null, which TimeFrom turns back into an invalid QDateTime
// instead of a date in 1970.
QJsonValue TimeValue(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(time.toMSecsSinceEpoch()) : QJsonValue();
}

QDateTime TimeFrom(const QJsonValue &value)
{
    return value.isDouble() ? QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble())) : QDateTime();
}

// Makes the folder and each missing parent, the folder itself owner only.
bool MakeOwnerFolder(const QString &folder)
{
    // mkpath also succeeds for a folder that already exists, so the permissions are narrowed again
    // at each start.
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, OwnerOnlyFolder) && QFileInfo(folder).isWritable();
}

std::unique_ptr<FileLock> TakeLock(const QString &path)
{
    auto lock = std::make_unique<FileLock>();
    if (!lock->TryLock(path))
        return nullptr;
    return lock;
}

} // namespace

TRecoveryStore::TRecoveryStore(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_pool.setMaxThreadCount(1);
}

TRecoveryStore::~TRecoveryStore()
{
    // The worker uses this object's members, so it has to finish before they are destroyed.
    m_pool.waitForDone();
    // Nothing left to recover: the lock file goes too.
    if (m_lock && !QFile::exists(OwnCopyPath()))
        QFile::remove(m_folder + u'/' + m_id + LockSuffix);
}

QString TRecoveryStore::DefaultFolder()
{
#ifdef Q_OS_WIN
    const QString state = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // The XDG state folder: what should survive a restart but is no
    // configuration. Qt 6.4 has no name for it.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
#endif
    return state + QStringLiteral("/Kestrin SoftWare/Lumeridge Page Editor/Recovery");
}

bool TRecoveryStore::Start()
{
    if (m_lock)
        return true;
    if (!MakeOwnerFolder(m_folder))
        return false;
    m_lock = TakeLock(m_folder + u'/' + m_id + LockSuffix);
    return m_lock != nullptr;
}

QString TRecoveryStore::OwnCopyPath() const
{
    return m_folder + u'/' + m_id + CopySuffix;
}

QString TRecoveryStore::LockPath(const QString &copyPath) const
{
    return copyPath.chopped(CopySuffix.size()) + LockSuffix;
}

void TRecoveryStore::Keep(const RecoveryCopy &copy)
{
    if (!m_lock)
        return;
    const QMutexLocker locker(&m_pendingMutex);
    // Replaces a snapshot still waiting: of three calls made during one write, only the third is
    // written next. While m_draining is set the running worker will pick it up, so no second task
    // is started.
    m_pending = copy;
    if (m_draining)
        return;
    m_draining = true;
    m_pool.start([this] { Drain(); });
}

void TRecoveryStore::Drain()
{
    for (;;) {
        std::optional<RecoveryCopy> copy;
        {
            const QMutexLocker locker(&m_pendingMutex);
            // The empty check and the clearing of m_draining share one lock. Otherwise a Keep
            // arriving between them would see a worker still running and leave its snapshot with
            // nobody to write it.
            if (!m_pending) {
                m_draining = false;
                return;
            }
            copy.swap(m_pending);
        }
        WriteOwn(*copy);
    }
}

void TRecoveryStore::WriteOwn(const RecoveryCopy &copy)
{
    QString reason;
    {
        const QMutexLocker locker(&m_writeMutex);
        reason = Write(OwnCopyPath(), copy);
    }
    // Emitted after the write mutex is released, so a directly connected slot may call Remove
    // without deadlock. The signal comes from the worker, or from the caller's thread when Flush
    // does the writing.
    if (reason.isEmpty())
        emit Kept();
    else
        emit KeepFailed(reason);
}

void TRecoveryStore::Remove()
{
    {
        // The waiting snapshot goes first; left in place, the worker would write the file again
        // after its deletion.
        const QMutexLocker locker(&m_pendingMutex);
        m_pending.reset();
    }
    // Waits for a copy being written, so it cannot come back afterwards.
    const QMutexLocker locker(&m_writeMutex);
    QFile::remove(OwnCopyPath());
}

void TRecoveryStore::Flush()
{
    std::optional<RecoveryCopy> copy;
    {
        const QMutexLocker locker(&m_pendingMutex);
        copy.swap(m_pending);
    }
    // Writes the waiting snapshot on the calling thread, which blocks until the disk is done.
    if (copy)
        WriteOwn(*copy);
    m_pool.waitForDone();
}

std::vector<RecoveryCopy> TRecoveryStore::LeftBehind()
{
    std::vector<RecoveryCopy> copies;
    const QDir folder(m_folder);
    const QFileInfoList files = folder.entryInfoList({u'*' + CopySuffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        if (path == QFileInfo(OwnCopyPath()).absoluteFilePath())
            continue;
        // Copies already offered are skipped, so a second call returns only those not held yet.
        const bool held = std::any_of(m_heldLocks.begin(), m_heldLocks.end(),
                                      [&path](const auto &held) { return held.first == path; });
        if (held)
            continue;
        std::unique_ptr<FileLock> lock = TakeLock(LockPath(path));
        if (!lock)
            continue; // its instance still runs, or another one is offering it
        std::optional<RecoveryCopy> copy = Read(path);
        if (!copy)
            continue; // not ours to judge: left for a program that can read it
        copies.push_back(std::move(*copy));
        // The path is the key by which Release finds the lock again; Read stores the same absolute
        // path in the copy.
        m_heldLocks.emplace_back(path, std::move(lock));
    }
    std::sort(copies.begin(), copies.end(),
              [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.savedAt < b.savedAt; });
    return copies;
}

void TRecoveryStore::Release(const RecoveryCopy &copy)
{
    std::erase_if(m_heldLocks, [&copy](const auto &held) { return held.first == copy.path; });
}

void TRecoveryStore::Discard(const RecoveryCopy &copy)
{
    QFile::remove(copy.path);
    QFile::remove(LockPath(copy.path));
    Release(copy);
}

bool TRecoveryStore::Adopt(const RecoveryCopy &copy)
{
    bool adopted = false;
    {
        // The only place that holds both mutexes. Taking the pending one first cannot deadlock,
        // since nothing takes it while holding the write mutex.
        const QMutexLocker pending(&m_pendingMutex);
        m_pending.reset();
        const QMutexLocker locker(&m_writeMutex);
        // QFile::rename refuses to replace an existing file, so the own copy has to make way
        // first. Afterwards the adopted text bears this instance's id and is covered by its lock.
        QFile::remove(OwnCopyPath());
        adopted = QFile::rename(copy.path, OwnCopyPath());
    }
    if (adopted) {
        QFile::remove(LockPath(copy.path));
        Release(copy);
    }
    return adopted;
}

std::optional<RecoveryCopy> TRecoveryStore::Read(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.read(Magic.size()) != Magic)
        return std::nullopt;
    // The line length is capped so a damaged file cannot pull in endless data. Broken JSON gives
    // an empty object, whose missing length becomes -1 and is rejected below.
    const QByteArray header = file.readLine(1 << 20);
    const QJsonObject fields = QJsonDocument::fromJson(header).object();
    const qint64 length = qint64(fields.value(QStringLiteral("length")).toDouble(-1));
    if (length < 0 || length > (qint64(1) << 30))
        return std::nullopt;
    // Asks for one byte more than expected to notice trailing data: for length 3 it requests 7
    // bytes and accepts exactly 6.
    const QByteArray body = file.read(length * 2 + 1);
    if (body.size() != length * 2)
        return std::nullopt; // cut short, or more than it says
    RecoveryCopy copy;
    copy.path = QFileInfo(path).absoluteFilePath();
    copy.documentName = fields.value(QStringLiteral("document")).toString();
    copy.baseSize = qint64(fields.value(QStringLiteral("baseSize")).toDouble(-1));
    copy.baseModified = TimeFrom(fields.value(QStringLiteral("baseModified")));
    copy.savedAt = TimeFrom(fields.value(QStringLiteral("savedAt")));
    copy.text.resize(length);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(copy.text.data(), body.constData(), size_t(body.size()));
#else
    for (qsizetype i = 0; i < length; ++i)
        copy.text[i] = QChar(char16_t(uchar(body[2 * i]) | uchar(body[2 * i + 1]) << 8));
#endif
    return copy;
}

QString TRecoveryStore::Write(const QString &path, const RecoveryCopy &copy)
{
    QJsonObject fields;
    fields.insert(QStringLiteral("document"), copy.documentName);
    fields.insert(QStringLiteral("baseSize"), double(copy.baseSize));
    fields.insert(QStringLiteral("baseModified"), TimeValue(copy.baseModified));
    fields.insert(QStringLiteral("savedAt"),
                  TimeValue(copy.savedAt.isValid() ? copy.savedAt : QDateTime::currentDateTimeUtc()));
    fields.insert(QStringLiteral("length"), double(copy.text.size()));

    // The text's own UTF-16 as it is held; on a big-endian machine turned
    // into little-endian first.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const QByteArrayView body(reinterpret_cast<const char *>(copy.text.utf16()), copy.text.size() * 2);
#else
    QByteArray body(copy.text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < copy.text.size(); ++i) {
        const char16_t unit = copy.text[i].unicode();
        body[2 * i] = char(unit & 0xFF);
        body[2 * i + 1] = char(unit >> 8);
    }
#endif

    // Compact JSON escapes line breaks inside strings, so the header stays on the single line that
    // Read expects.
    const QByteArray head = Magic + QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
    // QSaveFile writes to a temporary file and replaces the target on commit, so any failure
    // before that leaves the previous copy intact. Permissions are narrowed before any text is
    // written.
    QSaveFile file(path);
    // Unbuffered, so a disk that fills up fails the write instead of the
    // copy being committed cut short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !file.setPermissions(OwnerOnly) ||
        !WriteAll(file, head) || !WriteAll(file, body) || !file.commit())
        return file.errorString();
    return {};
}
