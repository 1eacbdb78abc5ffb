/*
 * Seals the password with libsodium's secretbox under a key kept in the user's secret store,
 * reached through QtKeychain. Load() comes first: it remembers the stored bytes, the text they
 * gave and their kind, and CanSave() and Save() judge a password against these. Save() does not
 * update them, so a password typed in this run is sealed afresh at each save. Key access goes
 * through FetchKey() and EnsureKey(), which cache the key and wait for the store in RunJob().
 */
#include "options/PasswordVault.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <qt6keychain/keychain.h>
#include <sodium.h>

#include <functional>

namespace {

constexpr qsizetype NonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype MacSize = crypto_secretbox_MACBYTES;
constexpr qsizetype KeySize = crypto_secretbox_KEYBYTES;
// The version byte and a 24-byte nonce make 25. With the 16-byte authentication tag, an 8-byte
// password is stored as 25 + 16 + 8 = 49 bytes.
constexpr qsizetype HeaderSize = 1 + NonceSize;

bool SodiumReady()
{
    // sodium_init() gives 0 the first time and 1 when already initialised; only a negative result
    // is a failure. The static keeps the answer for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

auto *Bytes(QByteArray &data, qsizetype offset = 0)
{
    return reinterpret_cast<unsigned char *>(data.data()) + offset;
}

const auto *Bytes(const QByteArray &data, qsizetype offset = 0)
{
    return reinterpret_cast<const unsigned char *>(data.constData()) + offset;
}

void Wipe(QByteArray &data)
{
    // sodium_memzero() is not optimised away as a plain memset() before release may be. The array
    // keeps its size.
    if (!data.isEmpty())
        sodium_memzero(data.data(), std::size_t(data.size()));
}

bool LooksSealed(const QByteArray &data)
{
    // The shortest sealed value, that of an empty password, has 41 bytes. The size is tested first
    // so that at(0) is in range. This checks the shape only; Open() does the authentication.
    return data.size() >= HeaderSize + MacSize && data.at(0) == PasswordVault::FormatVersion;
}

// After a timeout error still reads NoError, so callers must look at answered first.
struct JobOutcome
{
    bool answered = false;
    QKeychain::Error error = QKeychain::NoError;
    QByteArray data;
};

// Runs a keychain job until it answers or the time limit passes, taking no
// user input meanwhile. A job that has not answered is left to itself: it
// deletes itself if it ever finishes, and the backend may still be using it.
JobOutcome RunJob(QKeychain::Job *job, std::chrono::milliseconds limit,
                  const std::function<QByteArray(QKeychain::Job *)> &harvest = {})
{
    JobOutcome outcome;
    // With no secret store available the job must fail rather than keep the key in plain settings.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QEventLoop loop;
    // The loop is the connection's context: once it is destroyed on return, a late answer can no
    // longer write to the local outcome. The data is harvested inside the signal because the job
    // deletes itself afterwards.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &harvest](QKeychain::Job *finished) {
        outcome.answered = true;
        outcome.error = finished->error();
        if (harvest && outcome.error == QKeychain::NoError)
            outcome.data = harvest(finished);
    });
    // A precise timer, restarted for what is left whenever it has fired: a
    // coarse one may fire early, and the wait would then have nothing left
    // to end it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    const QDeadlineTimer deadline(limit);
    job->start();
    // Not QEventLoop::exec(): it returns at once while the application is
    // quitting, and the options are saved just then.
    while (!outcome.answered && !deadline.hasExpired()) {
        if (!wake.isActive())
            wake.start(std::max<qint64>(1, deadline.remainingTime()));
        // Input events held back here are not lost; they are delivered after the wait.
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    return outcome;
}

} // namespace

PasswordVault::PasswordVault(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

PasswordVault::~PasswordVault()
{
    Wipe(m_key);
}

// Names the store entry together with StoreKey(). Changing either would leave passwords already
// sealed without their key.
QString PasswordVault::StoreService()
{
    return QStringLiteral("LM VizeZevura Options");
}

QString PasswordVault::StoreKey()
{
    return QStringLiteral("Program/P");
}

QByteArray PasswordVault::NewKey()
{
    if (!SodiumReady())
        return {};
    QByteArray key(KeySize, Qt::Uninitialized);
    crypto_secretbox_keygen(Bytes(key));
    return key;
}

QByteArray PasswordVault::Seal(const QByteArray &key, const QString &password)
{
    if (!SodiumReady() || key.size() != KeySize)
        return {};
    QByteArray plain = password.toUtf8();
    QByteArray sealed(HeaderSize + MacSize + plain.size(), Qt::Uninitialized);
    sealed[0] = FormatVersion;
    // A nonce must not repeat under one key, so each call draws a new one, and sealing the same
    // text twice gives different bytes. It is not secret, but it has to be in place before the
    // encryption reads it.
    randombytes_buf(Bytes(sealed, 1), NonceSize);
    crypto_secretbox_easy(Bytes(sealed, HeaderSize), Bytes(plain), std::size_t(plain.size()), Bytes(sealed, 1),
                          Bytes(key));
    Wipe(plain);
    return sealed;
}

std::optional<QString> PasswordVault::Open(const QByteArray &key, const QByteArray &sealed)
{
    if (!SodiumReady() || key.size() != KeySize || !LooksSealed(sealed))
        return std::nullopt;
    // For a 49-byte value this is 24, which leaves 8 bytes of text. LooksSealed() has ruled out a
    // negative size.
    const qsizetype cipherSize = sealed.size() - HeaderSize;
    QByteArray plain(cipherSize - MacSize, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(Bytes(plain), Bytes(sealed, HeaderSize), std::size_t(cipherSize),
                                   Bytes(sealed, 1), Bytes(key)) != 0)
        return std::nullopt;
    const QString password = QString::fromUtf8(plain);
    Wipe(plain);
    return password;
}

// A key once found and a store once unreachable are both remembered, but Absent is not: the next
// call asks the store again, and Save() depends on that.
PasswordVault::KeyState PasswordVault::FetchKey()
{
    if (m_key.size() == KeySize)
        return KeyState::Present;
    if (m_unreachable)
        return KeyState::Unreachable;
    auto *job = new QKeychain::ReadPasswordJob(StoreService());
    job->setKey(StoreKey());
    const JobOutcome outcome = RunJob(job, m_timeout, [](QKeychain::Job *finished) {
        return static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
    });
    // A missing entry is a proper answer; any other error counts like a timeout.
    if (!outcome.answered || (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)) {
        m_unreachable = true;
        return KeyState::Unreachable;
    }
    // A damaged entry is as good as none: a new key replaces it when needed.
    if (outcome.error == QKeychain::EntryNotFound || outcome.data.size() != KeySize)
        return KeyState::Absent;
    m_key = outcome.data;
    return KeyState::Present;
}

// Creates a key only when the store reports none usable, since replacing a good key would make the
// stored password unreadable.
bool PasswordVault::EnsureKey()
{
    switch (FetchKey()) {
    case KeyState::Present:
        return true;
    case KeyState::Unreachable:
        return false;
    case KeyState::Absent:
        break;
    }
    QByteArray key = NewKey();
    if (key.isEmpty())
        return false;
    auto *job = new QKeychain::WritePasswordJob(StoreService());
    job->setKey(StoreKey());
    job->setBinaryData(key);
    const JobOutcome outcome = RunJob(job, m_timeout);
    if (!outcome.answered || outcome.error != QKeychain::NoError) {
        Wipe(key);
        m_unreachable = true;
        return false;
    }
    // Kept only after the store has accepted it; otherwise a password could be sealed with a key
    // that is gone after this run.
    m_key = key;
    return true;
}

QString PasswordVault::Load(const QVariant &stored)
{
    m_stored.clear();
    m_loaded.clear();
    m_kind = Stored::Nothing;
    switch (stored.typeId()) {
    case QMetaType::QString:
    case QMetaType::QStringList:
        // An unquoted text with a comma reads back as a list.
        m_loaded = stored.toStringList().join(u',');
        m_kind = m_loaded.isEmpty() ? Stored::Nothing : Stored::Legacy;
        return m_loaded;
    case QMetaType::QByteArray:
        m_stored = stored.toByteArray();
        break;
    default:
        // An invalid value means that nothing was stored, which is no damage.
        if (stored.isValid())
            m_kind = Stored::Undecryptable;
        return m_loaded;
    }
    if (m_stored.isEmpty())
        return m_loaded;
    if (!LooksSealed(m_stored)) {
        m_kind = Stored::Undecryptable;
        return m_loaded;
    }
    // Where no password can be read, m_loaded stays empty. An untouched empty field then does not
    // count as new, and m_kind alone decides what Save() does.
    switch (FetchKey()) {
    case KeyState::Present:
        if (const auto password = Open(m_key, m_stored)) {
            m_loaded = *password;
            m_kind = Stored::Sealed;
        } else {
            m_kind = Stored::Undecryptable;
        }
        break;
    case KeyState::Absent:
        m_kind = Stored::KeyMissing;
        break;
    case KeyState::Unreachable:
        m_kind = Stored::Unreachable;
        break;
    }
    return m_loaded;
}

bool PasswordVault::CanSave(const QString &password)
{
    if (password.isEmpty())
        return true;
    // Save() returns the old bytes in this case, so no key is needed.
    if (!IsNew(password) && m_kind == Stored::Sealed)
        return true;
    return EnsureKey();
}

std::optional<QByteArray> PasswordVault::Save(const QString &password)
{
    if (!IsNew(password)) {
        switch (m_kind) {
        case Stored::Sealed:
            return m_stored;
        case Stored::Nothing:
        case Stored::Undecryptable:
            // Nothing can be recovered from these, so the stored value becomes empty.
            return QByteArray();
        case Stored::Unreachable:
            return std::nullopt;
        case Stored::KeyMissing:
            // A locked keyring answers "no such entry" too: the value may
            // still be readable later, so it goes only when the store now
            // shows a key that cannot open it.
            if (FetchKey() != KeyState::Present)
                return std::nullopt;
            if (Open(m_key, m_stored))
                return m_stored;
            return QByteArray();
        case Stored::Legacy:
            // Old plain text goes on to be sealed although the user did not change it.
            break;
        }
    }
    if (password.isEmpty())
        return QByteArray();
    if (!EnsureKey())
        return std::nullopt;
    QByteArray sealed = Seal(m_key, password);
    // Returning the empty array would erase the stored password, so a failed sealing leaves it as
    // it is.
    if (sealed.isEmpty())
        return std::nullopt;
    return sealed;
}
