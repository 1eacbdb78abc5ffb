// PasswordVault: keeps the options' password encrypted under a random key
// that the user's secret store holds (the Secret Service on Linux, the
// credential store on Windows), so only the same user on the same machine
// can read it back. It decides what the stored "P" becomes at the next save.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>

class PasswordVault
{
public:
    // A keyring that shows its unlock prompt on a screen nobody sees never
    // answers: no call waits longer than this.
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};

    // What the stored "P" held when it was loaded.
    enum class Stored {
        Nothing,       // missing or empty
        Sealed,        // protected, read back with our key
        Legacy,        // plain text left by an earlier installation
        Undecryptable, // damaged, of another format, or not sealed with our key
        KeyMissing,    // protected, but the store has no key (or is locked)
        Unreachable,   // protected, and the store did not answer
    };

    explicit PasswordVault(std::chrono::milliseconds timeout = DefaultTimeout);
    ~PasswordVault();
    PasswordVault(const PasswordVault &) = delete;
    PasswordVault &operator=(const PasswordVault &) = delete;

    // Reads the stored "P" (binary, text, or invalid when missing) and
    // returns the password it holds; empty when it cannot be read.
    QString Load(const QVariant &stored);
    Stored LoadedKind() const { return m_kind; }

    // Makes sure password can be saved at exit, fetching or creating the key
    // now. False when the store cannot be reached: the password then works
    // for this run only.
    bool CanSave(const QString &password);
    // True when password is one the user typed in this run.
    bool IsNew(const QString &password) const { return password != m_loaded; }

    // The value to write for "P": the sealed password, an empty value for an
    // empty password, or nullopt when the stored "P" must stay as it is.
    std::optional<QByteArray> Save(const QString &password);

    // The encrypted form: a version byte, the nonce, then the authenticated
    // ciphertext of the UTF-8 text.
    static constexpr char FormatVersion = 1;
    static QByteArray Seal(const QByteArray &key, const QString &password);
    // nullopt when the data is not of this format or fails authentication.
    static std::optional<QString> Open(const QByteArray &key, const QByteArray &sealed);
    static QByteArray NewKey();

    // Where the key lives in the secret store.
    static QString StoreService();
    static QString StoreKey();

private:
    enum class KeyState { Present, Absent, Unreachable };
    KeyState FetchKey();
    bool EnsureKey();

    std::chrono::milliseconds m_timeout;
    QByteArray m_stored;
    QString m_loaded;
    Stored m_kind = Stored::Nothing;
    QByteArray m_key;
    // Once the store failed to answer, it is not asked again in this run:
    // start-up and exit wait on it at most once.
    bool m_unreachable = false;
};
