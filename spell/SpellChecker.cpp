/*
 * Judges the spelling of words, ranks corrections and keeps a personal word list, with one
 * Hunspell instance for each language found. IsCorrect answers from the cache, and on a miss Judge
 * normalises the word and tries the accepted words, then the dictionaries. AcceptWord gives a word
 * to Hunspell and to the accepted set, then empties the cache and raises the revision so that
 * older answers are not stored. HunspellMutex guards the dictionaries and m_wordsMutex the cache
 * and word lists; the code holds only one of these two at a time. m_fileMutex is taken outside
 * both while the personal file is updated.
 */
#include "spell/SpellChecker.h"

#include "spell/DictionaryCodec.h"
#include "spell/SpellWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <hunspell.hxx>

#include <algorithm>
#include <array>

namespace {

// Bits, so that a word of mixed letters can carry several scripts at once and be matched against a
// dictionary's script with a mask.
enum Script : unsigned { NoScript = 0, Cyrillic = 1, Latin = 2, OtherScript = 4 };

// A language the checker looks for. The code is also the base name of its .aff and .dic files, and
// the package is what the user is told to install when no usable pair is found.
struct LanguageInfo
{
    QStringView code;
    QStringView package; // Debian's
    Script script;
};

// Dictionaries are loaded and asked in this order. HintForMissing also takes the array's size as
// the sign that every dictionary is missing.
constexpr std::array<LanguageInfo, 2> KnownLanguages = {{
    {u"ru_RU", u"hunspell-ru", Cyrillic},
    {u"en_US", u"hunspell-en-us", Latin},
}};

// Enough for any real cached vocabulary; past it the cache starts over
// rather than grow without bound on a page of random letters.
constexpr size_t MaxCachedWords = 300000;

// Words with more "е" than this are not tried with each one as "ё".
constexpr int MaxYoTries = 6;

// The range takes in the Cyrillic block and its supplement, so "ё" (U+0451), which lies outside
// the run from "а" to "я", counts too.
bool IsCyrillicLetter(char16_t u)
{
    return u >= 0x0400 && u < 0x0530;
}

// Digits, hyphens and apostrophes add no bit: "wi-fi" is Latin alone, and a word without letters
// gives NoScript.
unsigned ScriptsOf(QStringView word)
{
    unsigned scripts = NoScript;
    for (QChar c : word) {
        if (!c.isLetter())
            continue;
        if (IsCyrillicLetter(c.unicode()))
            scripts |= Cyrillic;
        else if (c.script() == QChar::Script_Latin)
            scripts |= Latin;
        else
            scripts |= OtherScript;
    }
    return scripts;
}

// A tie goes to Cyrillic. Letters of other scripts are not counted, so a word made only of them
// gives NoScript.
Script MainScript(QStringView word)
{
    int cyrillic = 0;
    int latin = 0;
    for (QChar c : word) {
        if (!c.isLetter())
            continue;
        if (IsCyrillicLetter(c.unicode()))
            ++cyrillic;
        else if (c.script() == QChar::Script_Latin)
            ++latin;
    }
    if (cyrillic == 0 && latin == 0)
        return NoScript;
    return cyrillic >= latin ? Cyrillic : Latin;
}

// The form Hunspell expects: typographic hyphens and apostrophes as the
// ASCII ones its dictionaries use, invisible soft hyphens and joiners gone,
// stress marks over Cyrillic vowels dropped, combining letters composed.
QString NormalisedWord(QStringView word)
{
    QString normal;
    normal.reserve(word.size());
    bool compose = false;
    for (QChar c : word) {
        switch (c.unicode()) {
        case 0x2010:
        case 0x2011:
            normal += u'-';
            break;
        case 0x2019:
        case 0x02BC:
            normal += u'\'';
            break;
        case 0x00AD:
        case 0x200C:
        case 0x200D:
            break;
        case 0x0300:
        case 0x0301:
            // An accent after a Cyrillic letter is a stress mark and is dropped. After a Latin "e"
            // the same U+0301 is kept and composed to "é". Other marks go through the default
            // case, so "и" with a breve (U+0306) still becomes "й".
            if (!normal.isEmpty() && IsCyrillicLetter(normal.back().unicode()))
                break;
            compose = true;
            normal += c;
            break;
        default:
            compose = compose || c.isMark();
            normal += c;
        }
    }
    return compose ? normal.normalized(QString::NormalizationForm_C) : normal;
}

// The word, then the dictionary forms it may stand for: a capitalised word
// its lower-case form, a word in capitals also its capitalised form. Hunspell
// tries these itself, but its UTF-8 case table is shared by the process and
// freed too early once two 8-bit dictionaries have been unloaded (Hunspell
// 1.7), after which it would reject "Привет" at a sentence start.
QStringList CaseForms(const QString &word)
{
    // "Привет" also gives "привет"; "МОСКВА" gives "Москва" and "москва"; a mixed form such as
    // "мОсква" stands only for itself.
    QStringList forms = {word};
    const QString lower = word.toLower();
    // An empty word leaves here too, before capitalised[0] is touched.
    if (lower == word)
        return forms;
    QString capitalised = lower;
    capitalised[0] = capitalised[0].toUpper();
    if (word == capitalised) {
        forms.append(lower);
    } else if (word == word.toUpper()) {
        forms.append(capitalised);
        forms.append(lower);
    }
    return forms;
}

// Keeps the personal file sound, as it holds one word to a line: a line break inside a word would
// split it in two when read back. A string without a single letter is refused as well.
bool IsSingleWord(QStringView word)
{
    if (word.isEmpty() || word.size() > MaxSpellWordLength)
        return false;
    bool letter = false;
    for (QChar c : word) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

// Letters that Russian typists confuse most (unstressed vowels, voiced and
// voiceless consonants): replacing one by the other is half an edit.
bool AreConfusable(char16_t a, char16_t b)
{
    // Pairs of letters, one after the other.
    constexpr QStringView Pairs = u"аоеиеяияеэиыеёоёуюаябпвфгкдтжшзсьъ";
    // The step of two keeps the pairs apart: "ао" and "еи" are pairs, but the "ое" between them is
    // not. The string must therefore keep an even length. It holds lower-case letters only, so
    // callers lower the case first.
    for (qsizetype i = 0; i + 1 < Pairs.size(); i += 2) {
        const char16_t x = Pairs[i].unicode();
        const char16_t y = Pairs[i + 1].unicode();
        if ((x == a && y == b) || (x == b && y == a))
            return true;
    }
    return false;
}

// Damerau-Levenshtein distance (adjacent transpositions, each letter edited
// once) in half edits, with confusable letters costing one half.
int EditDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // One flat table of (n + 1) by (m + 1) cells, where at(i, j) is the cost of turning the first
    // i letters of a into the first j of b.
    std::vector<int> rows(size_t((n + 1) * (m + 1)));
    auto at = [&](qsizetype i, qsizetype j) -> int & { return rows[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = 0; i <= n; ++i)
        at(i, 0) = int(2 * i);
    for (qsizetype j = 0; j <= m; ++j)
        at(0, j) = int(2 * j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const char16_t x = a[i - 1].unicode();
            const char16_t y = b[j - 1].unicode();
            // "малако" against "молоко" costs 2: each "а" for "о" is a confusable pair at 1, and
            // the other letters match at 0.
            const int substitution = x == y ? 0 : AreConfusable(x, y) ? 1 : 2;
            int best = std::min({at(i - 1, j) + 2, at(i, j - 1) + 2, at(i - 1, j - 1) + substitution});
            // Two neighbours swapped count as one whole edit: "мри" for "мир" costs 2, where
            // replacing both letters would cost 4.
            if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y)
                best = std::min(best, at(i - 2, j - 2) + 2);
            at(i, j) = best;
        }
    }
    return at(n, m);
}

QByteArray HunspellPath(const QString &path)
{
#ifdef Q_OS_WIN
    // Hunspell opens UTF-8 paths only in this long-path form on Windows.
    return "\\\\?\\" + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// Hunspell's instances share process-wide tables (the UTF-8 case table is
// made and freed as dictionaries load and unload), so all Hunspell work of
// every checker goes through this one lock.
QMutex &HunspellMutex()
{
    static QMutex mutex;
    return mutex;
}

bool IsReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

// The codec's converters keep state and the Hunspell instance relies on tables shared by the
// process, so both are used only under HunspellMutex.
struct SpellChecker::Dictionary
{
    QString language;
    unsigned script = NoScript;
    DictionaryCodec codec;
    std::unique_ptr<Hunspell> hunspell;
};

QStringList SystemDictionaryFolders()
{
    QStringList folders;
    // The order matters: the constructor takes a language from the first folder that has a usable
    // pair of files, so the standard data locations come before the fixed paths below.
    for (const QString &sub : {QStringLiteral("hunspell"), QStringLiteral("myspell"), QStringLiteral("myspell/dicts")})
        folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, sub, QStandardPaths::LocateDirectory);
#ifndef Q_OS_WIN
    folders += {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
                QStringLiteral("/usr/share/myspell/dicts")};
#endif
    // Two spellings of one path must become equal before removeDuplicates can see them as the
    // same.
    for (QString &folder : folders)
        folder = QDir::cleanPath(folder);
    folders.removeDuplicates();
    return folders;
}

SpellChecker::SpellChecker(const QStringList &folders, const QString &personalPath) : m_personalPath(personalPath)
{
    for (const LanguageInfo &language : KnownLanguages) {
        bool loaded = false;
        for (const QString &folder : folders) {
            const QDir dir(folder);
            const QString aff = dir.filePath(language.code.toString() + QStringLiteral(".aff"));
            const QString dic = dir.filePath(language.code.toString() + QStringLiteral(".dic"));
            // Both files must come from the same folder. When one is unreadable, or the encoding
            // cannot be converted, the search goes on, as a later folder may hold a usable copy.
            if (!IsReadableFile(aff) || !IsReadableFile(dic))
                continue;
            DictionaryCodec codec(AffixFileEncoding(aff));
            if (!codec.IsValid())
                continue;
            // Constructing a Hunspell instance touches the process-wide tables, so the lock must
            // be held before it is made.
            QMutexLocker engine(&HunspellMutex());
            auto dictionary = std::make_unique<Dictionary>(
                Dictionary{language.code.toString(), language.script, std::move(codec),
                           std::make_unique<Hunspell>(HunspellPath(aff).constData(), HunspellPath(dic).constData())});
            m_dictionaries.push_back(std::move(dictionary));
            m_languages.append(language.code.toString());
            loaded = true;
            break;
        }
        if (!loaded)
            m_missingPackages.append(language.package.toString());
    }

    // This must follow the loading above, because AcceptWord adds each word to the dictionaries
    // present at that moment. No error is asked for: a file that cannot be opened simply gives no
    // words.
    for (const QString &word : ReadPersonalFile(nullptr)) {
        AcceptWord(word);
        m_personalWords.append(word);
    }
}

SpellChecker::~SpellChecker()
{
    // The instances are cleared here, under the lock, since unloading also touches the shared
    // tables. Left to the members' own destruction, that would happen after the lock was released.
    QMutexLocker engine(&HunspellMutex());
    m_dictionaries.clear();
}

bool SpellChecker::IsAvailable() const
{
    return !m_languages.isEmpty();
}

QStringList SpellChecker::Languages() const
{
    return m_languages;
}

QStringList SpellChecker::MissingPackages() const
{
    return m_missingPackages;
}

QString SpellChecker::MissingDictionariesHint() const
{
    return HintForMissing(m_missingPackages);
}

// Looks only for the files and loads nothing. The constructor's own list can be longer, as it also
// counts a language whose affix file names an encoding the codec cannot convert.
QStringList SpellChecker::MissingPackagesIn(const QStringList &folders)
{
    QStringList missing;
    for (const LanguageInfo &language : KnownLanguages) {
        const bool found = std::any_of(folders.begin(), folders.end(), [&](const QString &folder) {
            const QDir dir(folder);
            return IsReadableFile(dir.filePath(language.code.toString() + QStringLiteral(".aff"))) &&
                   IsReadableFile(dir.filePath(language.code.toString() + QStringLiteral(".dic")));
        });
        if (!found)
            missing.append(language.package.toString());
    }
    return missing;
}

QString SpellChecker::HintForMissing(const QStringList &missingPackages)
{
    if (missingPackages.isEmpty())
        return {};
    const QString packages = missingPackages.join(QStringLiteral(" и "));
    // With two known languages, fewer than all missing means exactly one, which the singular
    // wording of the second message relies on. A third language would need another form.
    if (missingPackages.size() >= qsizetype(KnownLanguages.size()))
        return QStringLiteral("Словари для проверки орфографии не найдены. Установите пакеты %1.").arg(packages);
    return QStringLiteral("Не найден словарь для проверки орфографии. Установите пакет %1.").arg(packages);
}

// The cache is keyed by the word as written, not by its normalised form, so "Привет" and "привет"
// have an entry each. The words lock is released while Judge runs, so that CachedIsCorrect need
// not wait for Hunspell.
bool SpellChecker::IsCorrect(QStringView word)
{
    {
        QMutexLocker lock(&m_wordsMutex);
        const auto it = m_cache.find(word);
        if (it != m_cache.end())
            return it->second;
    }
    // Must be read before Judge starts. If AcceptWord raises it from 4 to 5 meanwhile, the
    // comparison below fails and the answer is returned but not cached.
    const quint64 revision = m_revision.load();
    const bool right = Judge(word);
    // AcceptWord clears the cache and raises the revision under this same lock, so no old answer
    // can slip in between the comparison and the insertion.
    QMutexLocker lock(&m_wordsMutex);
    // A result worked out while the word lists changed may be stale.
    if (revision == m_revision.load()) {
        if (m_cache.size() >= MaxCachedWords)
            m_cache.clear();
        m_cache.emplace(word.toString(), right);
    }
    return right;
}

std::optional<bool> SpellChecker::CachedIsCorrect(QStringView word) const
{
    QMutexLocker lock(&m_wordsMutex);
    const auto it = m_cache.find(word);
    if (it == m_cache.end())
        return std::nullopt;
    return it->second;
}

// Gives the benefit of the doubt: a word that is empty once normalised, too long, or in a script
// that no loaded dictionary covers counts as right.
bool SpellChecker::Judge(QStringView word)
{
    const QString normal = NormalisedWord(word);
    if (normal.isEmpty() || normal.size() > MaxSpellWordLength)
        return true;
    const QStringList forms = CaseForms(normal);
    {
        QMutexLocker lock(&m_wordsMutex);
        // An accepted word covers its capitalised forms but not the reverse: "Москва" accepted
        // takes "МОСКВА", whose forms include it, while "москва" has only itself to offer.
        for (const QString &form : forms) {
            if (m_accepted.contains(form))
                return true;
        }
    }

    QMutexLocker engine(&HunspellMutex());
    const unsigned scripts = ScriptsOf(normal);
    // With only the Russian dictionary loaded, an English word has the mask 2 against the
    // dictionary's 1, shares no bit and is not marked. A word mixing both scripts has 3 and is
    // checked.
    const bool covered = std::any_of(m_dictionaries.begin(), m_dictionaries.end(),
                                     [scripts](const auto &dictionary) { return (dictionary->script & scripts) != 0; });
    if (!covered)
        return true;
    for (const QString &form : forms) {
        if (SpellsRight(form) || ((scripts & Cyrillic) != 0 && SpellsRightWithYo(form)))
            return true;
    }
    return false;
}

bool SpellChecker::SpellsRightWithYo(const QString &word)
{
    // Russian text often has "е" for "ё"; a dictionary that lists only the
    // "ё" form must still take it. The other way round stays an error.
    const qsizetype count = word.count(u'е') + word.count(u'Е');
    if (count == 0 || count > MaxYoTries)
        return false;
    // One letter is changed at a time, from the left: "еще" is tried as "ёще" and then as "ещё",
    // which a dictionary can accept. The cap on the count bounds the lookups for each form.
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != u'е' && word[i] != u'Е')
            continue;
        QString yo = word;
        yo[i] = word[i] == u'е' ? u'ё' : u'Ё';
        if (SpellsRight(yo))
            return true;
    }
    return false;
}

// One dictionary's approval is enough, and a dictionary whose encoding cannot hold the word is
// skipped. The caller must hold HunspellMutex, as the codec and Hunspell are both used here.
bool SpellChecker::SpellsRight(const QString &word)
{
    for (const auto &dictionary : m_dictionaries) {
        const std::optional<std::string> bytes = dictionary->codec.Encode(word);
        if (bytes && dictionary->hunspell->spell(*bytes))
            return true;
    }
    return false;
}

// Gathers the suggestions of every dictionary that can encode the word, then ranks them together
// by edit distance and returns at most limit of them.
QStringList SpellChecker::Suggestions(QStringView word, int limit)
{
    const QString normal = NormalisedWord(word);
    if (normal.isEmpty() || normal.size() > MaxSpellWordLength || limit <= 0)
        return {};

    QStringList candidates;
    {
        QMutexLocker engine(&HunspellMutex());
        std::vector<Dictionary *> ordered;
        for (const auto &dictionary : m_dictionaries)
            ordered.push_back(dictionary.get());
        const Script main = MainScript(normal);
        // Dictionaries of the word's main script are asked first, which decides ties in the
        // ranking later. The rest keep their loading order, and with NoScript nothing moves.
        std::stable_partition(ordered.begin(), ordered.end(),
                              [main](const Dictionary *dictionary) { return dictionary->script == main; });
        for (Dictionary *dictionary : ordered) {
            const std::optional<std::string> bytes = dictionary->codec.Encode(normal);
            if (!bytes)
                continue;
            for (const std::string &suggestion : dictionary->hunspell->suggest(*bytes)) {
                const QString text = dictionary->codec.Decode(suggestion);
                // Two dictionaries may offer the same word, and Hunspell may give back the one
                // asked about; neither is worth a place in the list.
                if (!text.isEmpty() && text != normal && !candidates.contains(text))
                    candidates.append(text);
            }
        }
    }

    // Both sides are lowered, so that a capital does not count as an edit and the lower-case table
    // of confusable letters applies.
    const QString lower = normal.toLower();
    std::vector<std::pair<int, QString>> ranked;
    for (const QString &candidate : std::as_const(candidates))
        ranked.emplace_back(EditDistance(lower, candidate.toLower()), candidate);
    // For "карова", "корова" scores 1 and goes ahead of words a letter longer or shorter, which
    // score at least 2. The stable sort leaves equal scores in the order the dictionaries gave
    // them.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList result;
    for (const auto &[distance, candidate] : ranked) {
        if (result.size() >= limit)
            break;
        result.append(candidate);
    }
    return result;
}

// Changes the accepted words for this checker only in memory; writing the personal file is left to
// AddToPersonalDictionary.
void SpellChecker::AcceptWord(const QString &word)
{
    {
        QMutexLocker engine(&HunspellMutex());
        for (const auto &dictionary : m_dictionaries) {
            // Added to Hunspell as well, so that it is offered as a
            // suggestion and its capitalised forms are taken.
            if (const std::optional<std::string> bytes = dictionary->codec.Encode(word))
                dictionary->hunspell->add(*bytes);
        }
    }
    // This must come after the words went to Hunspell. Were the cache cleared first, an answer
    // worked out before the addition could be stored under the new revision and stay there. The
    // whole cache goes, since the word's other case forms change their answer too.
    QMutexLocker lock(&m_wordsMutex);
    m_accepted.insert(word);
    m_cache.clear();
    ++m_revision;
}

QStringList SpellChecker::PersonalWords() const
{
    QMutexLocker lock(&m_wordsMutex);
    return m_personalWords;
}

// The word joins neither m_personalWords nor the file, so it is forgotten with this checker.
// Anything but a single word is ignored without a message.
void SpellChecker::SkipForThisRun(QStringView word)
{
    const QString normal = NormalisedWord(word.trimmed());
    if (IsSingleWord(normal))
        AcceptWord(normal);
}

QStringList SpellChecker::ReadPersonalFile(QString *error) const
{
    // A missing file is no error, so the first word added can create it.
    if (m_personalPath.isEmpty() || !QFileInfo::exists(m_personalPath))
        return {};
    QFile file(m_personalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать личный словарь «%1»: %2.")
                         .arg(QDir::toNativeSeparators(m_personalPath), file.errorString());
        return {};
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() && error) {
        // Rewriting it would garble the words in the other encoding.
        *error = QStringLiteral("Личный словарь «%1» записан не в кодировке UTF-8; он оставлен как есть.")
                     .arg(QDir::toNativeSeparators(m_personalPath));
        return {};
    }
    QStringList words;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the "\r" of Windows line ends, which the split at "\n" leaves
        // behind.
        const QString word = line.trimmed().toString();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

bool SpellChecker::AddToPersonalDictionary(QStringView word, QString *error)
{
    const QString normal = NormalisedWord(word.trimmed());
    if (!IsSingleWord(normal)) {
        if (error)
            *error = QStringLiteral("«%1» нельзя добавить в словарь: добавляется одно слово, без пробелов.")
                         .arg(word.trimmed());
        return false;
    }
    // Accepted before the file is touched: if reading or writing fails below, the method returns
    // false but the word still counts as right in this run.
    AcceptWord(normal);
    {
        QMutexLocker lock(&m_wordsMutex);
        if (!m_personalWords.contains(normal))
            m_personalWords.append(normal);
    }
    // Without a path the list lives in memory only, and that counts as success.
    if (m_personalPath.isEmpty())
        return true;

    // Held from the reading to the commit, so that two threads adding words through this checker
    // cannot each write a list that lacks the other's word.
    QMutexLocker fileLock(&m_fileMutex);
    QString readError;
    // The file is read again because it is rewritten whole: writing only the words known here
    // would lose those added by another run.
    QStringList words = ReadPersonalFile(&readError);
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    // Words another run of the program added since this one started.
    for (const QString &other : std::as_const(words)) {
        bool known = false;
        {
            QMutexLocker lock(&m_wordsMutex);
            known = m_personalWords.contains(other);
            if (!known)
                m_personalWords.append(other);
        }
        // Called outside the block above because AcceptWord takes m_wordsMutex itself.
        if (!known)
            AcceptWord(other);
    }
    // Nothing to write when the file already has the word, so adding it twice leaves the file
    // untouched.
    if (words.contains(normal))
        return true;
    words.append(normal);

    QByteArray bytes;
    for (const QString &each : std::as_const(words)) {
        bytes += each.toUtf8();
        bytes += '\n';
    }
    QDir().mkpath(QFileInfo(m_personalPath).absolutePath());
    QSaveFile file(m_personalPath);
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so a failed or
    // short write leaves the previous dictionary in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать личный словарь «%1»: %2.")
                         .arg(QDir::toNativeSeparators(m_personalPath), file.errorString());
        return false;
    }
    return true;
}
