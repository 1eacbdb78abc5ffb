// Spelling of Russian and English words against the system's Hunspell
// dictionaries (ru_RU and en_US, never bundled), a per-user word list kept
// in a file and a list of words skipped for this run.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The folders searched for dictionaries, in order: hunspell/, myspell/ and
// myspell/dicts/ under every XDG data folder (the user's own first, then
// /usr/local/share and /usr/share), then /usr/share/hunspell and
// /usr/share/myspell in case XDG_DATA_DIRS leaves them out.
QStringList SystemDictionaryFolders();

// Thread safety: every member function may be called from any thread, and
// concurrently; all Hunspell work of the process (of every checker, since
// Hunspell's instances share tables) is serialised through one lock. One
// checker for the program is the intended use.
// Constructing it reads both dictionaries (a few hundred milliseconds), so a
// window may build it on a worker thread and hand it over. On the UI thread:
// - CachedIsCorrect() never waits for Hunspell: use it while painting and
//   leave the unknown words to IsCorrect() (cheap once cached, a few tens of
//   microseconds the first time) or to a worker;
// - Suggestions() takes tens of milliseconds per dictionary (once, for a popup
//   menu, acceptable; it blocks IsCorrect() of other threads meanwhile);
// - AddToPersonalDictionary() writes a small file.
class SpellChecker
{
public:
    static constexpr int MaxSuggestions = 7;

    // Loads ru_RU and en_US from the first of folders holding both the .aff
    // and the .dic file, and the personal word list from personalPath (empty:
    // no file, the personal words last for this run only).
    explicit SpellChecker(const QStringList &folders = SystemDictionaryFolders(),
                          const QString &personalPath = QString());
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // False when no dictionary was found: the check is to be offered disabled,
    // with MissingDictionariesHint() saying what to install.
    bool IsAvailable() const;
    // Languages loaded, in the order "ru_RU", "en_US".
    QStringList Languages() const;
    // The Debian packages of the dictionaries not found ("hunspell-ru",
    // "hunspell-en-us"); empty when both are loaded.
    QStringList MissingPackages() const;
    // A Russian sentence naming the packages to install; empty when both
    // dictionaries are loaded.
    QString MissingDictionariesHint() const;
    QString PersonalPath() const { return m_personalPath; }
    // What a checker made with folders would miss, found without loading
    // anything (a few file look-ups): the packages of the dictionaries whose
    // files are not there, as MissingPackages() gives them.
    static QStringList MissingPackagesIn(const QStringList &folders);
    // The sentence of MissingDictionariesHint() for those packages.
    static QString HintForMissing(const QStringList &missingPackages);

    // True when word (one word as SpellWordScanner yields it) is spelt right
    // in one of the dictionaries, is a personal or skipped word, or cannot be
    // judged: no loaded dictionary covers its alphabet (Russian text with
    // only the English dictionary installed), or it is longer than
    // MaxSpellWordLength. A word written with "е" where the dictionary has
    // "ё" is right; a capitalised word is right when its lower-case form is
    // (Hunspell's rule). The result is cached per word.
    bool IsCorrect(QStringView word);
    // The cached result for word, without waiting for any lock held during
    // Hunspell work; nothing when word has not been checked since the last
    // change of the word lists (see Revision()).
    std::optional<bool> CachedIsCorrect(QStringView word) const;

    // Up to limit corrections for word from both dictionaries, closest first
    // (an edit distance in which a confusion of unstressed vowels such as
    // о/а or е/и costs half), ties in Hunspell's order with the dictionary of
    // the word's own alphabet first; the word itself never among them.
    QStringList Suggestions(QStringView word, int limit = MaxSuggestions);

    // Accepts word from now on and appends it to the personal file (one word
    // a line, UTF-8, replaced whole through QSaveFile, words that another run
    // added meanwhile kept). False with a Russian message in *error when word
    // is not a single word (nothing changes), or when the file cannot be read
    // back or written (a file not in UTF-8 is left untouched); then the word
    // is still accepted for this run.
    bool AddToPersonalDictionary(QStringView word, QString *error = nullptr);
    QStringList PersonalWords() const;
    // Accepts word until the checker is destroyed.
    void SkipForThisRun(QStringView word);

    // Grows whenever words become accepted; results cached by a caller under
    // an older revision may be stale (re-check what is on screen).
    quint64 Revision() const { return m_revision.load(); }

private:
    struct Dictionary;
    struct WordHash
    {
        using is_transparent = void;
        size_t operator()(QStringView word) const noexcept { return qHash(word); }
    };
    struct WordEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };

    bool Judge(QStringView word);
    bool SpellsRight(const QString &word);       // under the Hunspell lock
    bool SpellsRightWithYo(const QString &word); // under the Hunspell lock
    void AcceptWord(const QString &word);
    QStringList ReadPersonalFile(QString *error) const;

    QString m_personalPath;
    QStringList m_missingPackages;
    QStringList m_languages;

    // Used under the process-wide Hunspell lock (SpellChecker.cpp).
    std::vector<std::unique_ptr<Dictionary>> m_dictionaries;

    mutable QMutex m_wordsMutex; // everything below
    std::unordered_map<QString, bool, WordHash, WordEqual> m_cache;
    QSet<QString> m_accepted;
    QStringList m_personalWords;
    std::atomic<quint64> m_revision{0};

    QMutex m_fileMutex; // one write of the personal file at a time
};
