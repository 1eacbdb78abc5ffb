// The spelling checker: the real Russian and English dictionaries of the
// system, small dictionaries in other encodings, the personal word list and
// the state without dictionaries.
#include "spell/DictionaryCodec.h"
#include "spell/MisspeltWords.h"
#include "spell/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

// Runs the checker against two kinds of dictionary. The installed ones are loaded once, in
// initTestCase, and shared through m_real by the tests of verdicts, suggestions and whole texts.
// The others are written by WriteDictionary into temporary folders, so that a test knows the exact
// word list. Tests that add or skip words build their own checkers, because such words change
// later answers; a second checker on the same personal file plays the part of the next run.
class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void correct_data();
    void correct();
    void suggestions_data();
    void suggestions();
    void suggestionLimit();
    void suggestionsMergedOwnAlphabetFirst_data();
    void suggestionsMergedOwnAlphabetFirst();
    void firstCompleteFolderWins();
    void systemFoldersUsersOwnFirst();
    void dictionaryEncodings_data();
    void dictionaryEncodings();
    void unencodableWordNeverMatches();
    void affixEncoding_data();
    void affixEncoding();
    void personalDictionarySurvivesRestart_data();
    void personalDictionarySurvivesRestart();
    void personalFileKeepsWordsOfOtherRuns();
    void personalFileWriteFailure();
    void personalFileInAnotherEncodingLeftAlone();
    void addRefusesWhatIsNotOneWord_data();
    void addRefusesWhatIsNotOneWord();
    void skipLastsForThisRunOnly();
    void cacheForgetsAfterWordListsChange();
    void noDictionaries();
    void onlyEnglishDictionary();
    void usedFromSeveralThreads();
    void capitalsRightAfterEightBitDictionariesUnloaded();
    void misspeltWords_data();
    void misspeltWords();
    void misspeltWordsFromCacheOnly();

private:
    // Tests ask this checker for verdicts and suggestions but add no words to it, so its word
    // lists stay the same; its cache, however, fills up from one test to the next.
    std::unique_ptr<SpellChecker> m_real;
};

namespace {

// A dictionary of words in the encoding qtName, its affix file naming it
// setName (Hunspell's spelling of the same encoding).
void WriteDictionary(const QString &folder, const QString &language, const QByteArray &setName, const char *qtName,
                     const QStringList &words)
{
    QStringEncoder encoder(qtName);
    // In a helper, QVERIFY returns from the helper alone: the failure is recorded, but the calling
    // test goes on with an incomplete dictionary.
    QVERIFY(encoder.isValid());
    QFile aff(QDir(folder).filePath(language + u".aff"_qs));
    QVERIFY(aff.open(QIODevice::WriteOnly));
    aff.write("SET " + setName + "\n");
    // Hunspell forms suggestions by putting these letters into the misspelt word, so a letter
    // missing here narrows what it can find. The last five are for the Latin words: "cax" becomes
    // "cat" through the "t".
    aff.write("TRY " + QByteArray(encoder.encode(u"оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъёabctx"_qs)) + "\n");
    QFile dic(QDir(folder).filePath(language + u".dic"_qs));
    QVERIFY(dic.open(QIODevice::WriteOnly));
    // A .dic file opens with its word count, then has one word to a line. Both files are flushed
    // and closed when the function returns, so a checker may be built right after it.
    dic.write(QByteArray::number(words.size()) + "\n");
    for (const QString &word : words)
        dic.write(QByteArray(encoder.encode(word)) + "\n");
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
    // instead of passing unnoticed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestSpellChecker::initTestCase()
{
    m_real = std::make_unique<SpellChecker>();
    // When initTestCase fails, Qt Test runs none of the test functions, so a system without the
    // dictionaries gives one message naming the packages rather than a long list of wrong
    // verdicts.
    QVERIFY2(m_real->IsAvailable(), qPrintable(m_real->MissingDictionariesHint()));
    QCOMPARE(m_real->Languages(), (QStringList{u"ru_RU"_qs, u"en_US"_qs}));
    QVERIFY(m_real->MissingPackages().isEmpty());
    QVERIFY(m_real->MissingDictionariesHint().isEmpty());
}

void TestSpellChecker::correct_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");

    QTest::newRow("Russian word") << u"привет"_qs << true;
    QTest::newRow("Russian typo") << u"превет"_qs << false;
    QTest::newRow("English word") << u"hello"_qs << true;
    QTest::newRow("English typo") << u"recieve"_qs << false;
    QTest::newRow("capitalised at a sentence start") << u"Привет"_qs << true;
    QTest::newRow("capitalised English") << u"Hello"_qs << true;
    QTest::newRow("capitalised typo") << u"Превет"_qs << false;
    QTest::newRow("all capitals") << u"ПРИВЕТ"_qs << true;
    QTest::newRow("proper name in capitals") << u"МОСКВА"_qs << true;
    // A capital first letter or capitals throughout are forgiven for a lower-case entry; any other
    // mixture has to match the entry as it is written.
    QTest::newRow("mixed case") << u"пРИВЕТ"_qs << false;
    // Needs two allowances at once: the capital has to be lowered and "е" taken for "ё" before
    // "ёлка" is found.
    QTest::newRow("е for ё at a sentence start") << u"Елка"_qs << true;
    QTest::newRow("proper name") << u"Москва"_qs << true;
    QTest::newRow("proper name in lower case") << u"москва"_qs << false;
    QTest::newRow("ё written") << u"ёлка"_qs << true;
    QTest::newRow("е written for ё") << u"елка"_qs << true;
    QTest::newRow("capital Ё") << u"Ёлка"_qs << true;
    QTest::newRow("ещё with ё") << u"ещё"_qs << true;
    QTest::newRow("ещё with е") << u"еще"_qs << true;
    // The rule for "ё" works one way: "е" may stand for "ё", but "ё" in place of "е" is a typo.
    QTest::newRow("ё where е belongs") << u"сёгодня"_qs << false;
    QTest::newRow("hyphenated pronoun") << u"кто-нибудь"_qs << true;
    QTest::newRow("hyphenated adjective") << u"темно-синий"_qs << true;
    QTest::newRow("hyphenated preposition") << u"из-за"_qs << true;
    QTest::newRow("hyphenated with a typo") << u"кто-нибуть"_qs << false;
    QTest::newRow("capitalised hyphenated") << u"Кто-нибудь"_qs << true;
    QTest::newRow("non-breaking hyphen") << u"кто\u2011нибудь"_qs << true;
    QTest::newRow("hyphenated English") << u"well-known"_qs << true;
    QTest::newRow("English apostrophe") << u"don't"_qs << true;
    QTest::newRow("typographic apostrophe") << u"don’t"_qs << true;
    // The stress mark is a separate combining character after the vowel, and the soft hyphen in
    // the next row is invisible too; neither occurs in the dictionary entry, so both have to be
    // left out of the lookup.
    QTest::newRow("stress mark over a vowel") << u"за\u0301мок"_qs << true;
    QTest::newRow("soft hyphen inside") << u"сло\u00ADво"_qs << true;
    QTest::newRow("Latin letter among Cyrillic") << u"Пpивет"_qs << false;
    // A word in an alphabet without a dictionary counts as correct; otherwise every Greek word in
    // a text would be marked.
    QTest::newRow("alphabet without a dictionary not judged") << u"λόγος"_qs << true;
}

void TestSpellChecker::correct()
{
    QFETCH(QString, word);
    QFETCH(bool, correct);
    // Has to come first: it stores the verdict, whereas CachedIsCorrect looks nothing up and gives
    // nullopt for a word not yet asked about.
    QCOMPARE(m_real->IsCorrect(word), correct);
    // Again, now from the cache.
    QCOMPARE(m_real->CachedIsCorrect(word), std::optional<bool>(correct));
    QCOMPARE(m_real->IsCorrect(word), correct);
}

void TestSpellChecker::suggestions_data()
{
    QTest::addColumn<QString>("word");
    // The rows fix the first suggestion only, since the ones after it may differ between releases
    // of the dictionaries.
    QTest::addColumn<QString>("first");

    QTest::newRow("Russian unstressed vowel") << u"малоко"_qs << u"молоко"_qs;
    QTest::newRow("Russian е for и") << u"превет"_qs << u"привет"_qs;
    QTest::newRow("Russian typo at a sentence start") << u"Превет"_qs << u"Привет"_qs;
    QTest::newRow("Russian missing letter") << u"сегоня"_qs << u"сегодня"_qs;
    QTest::newRow("English transposition") << u"teh"_qs << u"the"_qs;
    QTest::newRow("English ie for ei") << u"recieve"_qs << u"receive"_qs;
    QTest::newRow("Latin letter among Cyrillic") << u"Пpивет"_qs << u"Привет"_qs;
    QTest::newRow("proper name in lower case") << u"москва"_qs << u"Москва"_qs;
}

void TestSpellChecker::suggestions()
{
    QFETCH(QString, word);
    QFETCH(QString, first);
    const QStringList suggestions = m_real->Suggestions(word);
    QVERIFY2(!suggestions.isEmpty(), qPrintable(word));
    QCOMPARE(suggestions.first(), first);
    QVERIFY(suggestions.size() <= SpellChecker::MaxSuggestions);
    QVERIFY(!suggestions.contains(word));
    // removeDuplicates() changes the list and returns how many entries it took out, so it works on
    // a copy and 0 means that there were no repeats.
    QCOMPARE(QStringList(suggestions).removeDuplicates(), 0);
}

void TestSpellChecker::suggestionLimit()
{
    // Hunspell offers well over seven for this one.
    QCOMPARE(m_real->Suggestions(u"ПРИВЕТЬ"_qs).size(), SpellChecker::MaxSuggestions);
    QCOMPARE(m_real->Suggestions(u"ПРИВЕТЬ"_qs, 2).size(), 2);
    // A limit of 0 means no suggestions at all, not "no limit".
    QVERIFY(m_real->Suggestions(u"ПРИВЕТЬ"_qs, 0).isEmpty());
}

void TestSpellChecker::suggestionsMergedOwnAlphabetFirst_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    // Each dictionary holds one near word of each alphabet, equally close.
    QTest::newRow("Cyrillic word: Russian dictionary's first") << u"коты"_qs << QStringList{u"кота"_qs, u"кот"_qs};
    // For "cax" the English dictionary offers "cat" and the Russian one "cab". The word is Latin,
    // so the English answer leads, although Russian comes first in the order of languages.
    QTest::newRow("Latin word: English dictionary's first") << u"cax"_qs << QStringList{u"cat"_qs, u"cab"_qs};
}

void TestSpellChecker::suggestionsMergedOwnAlphabetFirst()
{
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"кота"_qs, u"cab"_qs});
    WriteDictionary(dir.path(), u"en_US"_qs, "UTF-8", "UTF-8", {u"кот"_qs, u"cat"_qs});
    SpellChecker checker({dir.path()});
    QCOMPARE(checker.Suggestions(word), expected);
}

void TestSpellChecker::firstCompleteFolderWins()
{
    QTemporaryDir incomplete;
    QTemporaryDir first;
    QTemporaryDir second;
    WriteDictionary(incomplete.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"сад"_qs});
    // Leaves the .aff file without its .dic. Such a folder must be passed over, and must not end
    // the search for the language.
    QVERIFY(QFile::remove(incomplete.filePath(u"ru_RU.dic"_qs)));
    WriteDictionary(first.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"дом"_qs});
    WriteDictionary(second.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"кот"_qs});
    SpellChecker checker({incomplete.path(), first.path(), second.path()});
    QVERIFY(checker.IsCorrect(u"дом"_qs));
    // The folders are not merged: once "дом" has been found in the first complete folder, the
    // words of the second one stay unknown.
    QVERIFY(!checker.IsCorrect(u"кот"_qs));
    QVERIFY(!checker.IsCorrect(u"сад"_qs));
}

void TestSpellChecker::systemFoldersUsersOwnFirst()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(u"hunspell"_qs));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QStringList folders = SystemDictionaryFolders();
    // Put back before the first check, because a failed QCOMPARE leaves the function at once and
    // later tests call SystemDictionaryFolders() again. A variable that was not set comes back
    // empty, which the XDG rules treat as not set.
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(folders.value(0), QDir::cleanPath(home.filePath(u"hunspell"_qs)));
    QVERIFY(folders.contains(u"/usr/share/hunspell"_qs));
    QCOMPARE(folders.count(u"/usr/share/hunspell"_qs), 1);
}

void TestSpellChecker::dictionaryEncodings_data()
{
    QTest::addColumn<QByteArray>("setName");
    QTest::addColumn<QByteArray>("qtName");

    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << QByteArray("KOI8-R");
    QTest::newRow("Windows-1251 as Hunspell names it") << QByteArray("microsoft-cp1251") << QByteArray("windows-1251");
    QTest::newRow("ISO 8859-5") << QByteArray("ISO8859-5") << QByteArray("ISO-8859-5");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
}

void TestSpellChecker::dictionaryEncodings()
{
    QFETCH(QByteArray, setName);
    QFETCH(QByteArray, qtName);
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, setName, qtName.constData(),
                    {u"ёлка"_qs, u"привет"_qs, u"кто"_qs, u"нибудь"_qs, u"Москва"_qs});
    SpellChecker checker({dir.path()});
    QCOMPARE(checker.Languages(), QStringList{u"ru_RU"_qs});

    QVERIFY(checker.IsCorrect(u"ёлка"_qs));
    QVERIFY2(checker.IsCorrect(u"елка"_qs), "е for ё");
    QVERIFY2(checker.IsCorrect(u"Ёлка"_qs), "capitalised at a sentence start");
    QVERIFY2(checker.IsCorrect(u"ПРИВЕТ"_qs), "all capitals");
    QVERIFY(checker.IsCorrect(u"Москва"_qs));
    QVERIFY(!checker.IsCorrect(u"москва"_qs));
    // The dictionary holds "кто" and "нибудь" as separate entries, so the hyphenated word is
    // accepted through its parts, and one wrong part, as in "нибуть", spoils the whole.
    QVERIFY2(checker.IsCorrect(u"кто-нибудь"_qs), "hyphenated");
    QVERIFY(!checker.IsCorrect(u"кто-нибуть"_qs));
    QVERIFY(!checker.IsCorrect(u"ёлкп"_qs));
    QCOMPARE(checker.Suggestions(u"ёлкп"_qs).value(0), u"ёлка"_qs);
    QCOMPARE(checker.Suggestions(u"привит"_qs).value(0), u"привет"_qs);

    // The personal word goes to Hunspell in the same encoding.
    checker.AddToPersonalDictionary(u"лумеридж"_qs);
    QVERIFY(checker.IsCorrect(u"Лумеридж"_qs));
    // The last two letters are swapped, so the right form can come only from the word added above:
    // personal words have to feed suggestions as well as verdicts.
    QCOMPARE(checker.Suggestions(u"лумерижд"_qs).value(0), u"лумеридж"_qs);
}

void TestSpellChecker::unencodableWordNeverMatches()
{
    // Had "λ" reached the KOI8-R dictionary as "?", it would match "д?м".
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, "KOI8-R", "KOI8-R", {u"д?м"_qs, u"дом"_qs});
    SpellChecker checker({dir.path()});
    QVERIFY(checker.IsCorrect(u"дом"_qs));
    QVERIFY(!checker.IsCorrect(u"дλм"_qs));
    // "д?м" is one letter away from the word asked about, so it would be a likely offer if the
    // letter were replaced on the way to Hunspell.
    QVERIFY(!checker.Suggestions(u"дλм"_qs).contains(u"д?м"_qs));
}

void TestSpellChecker::affixEncoding_data()
{
    QTest::addColumn<QByteArray>("affix");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("first line") << QByteArray("SET KOI8-R\nTRY abc\n") << QByteArray("KOI8-R");
    QTest::newRow("after comments") << QByteArray("# words\n\nSET UTF-8\n") << QByteArray("UTF-8");
    // The three bytes in front and the carriage return at the end must both be dropped, or the
    // line would not be recognised or the name would not match.
    QTest::newRow("after a byte order mark") << QByteArray("\xEF\xBB\xBFSET UTF-8\r\n") << QByteArray("UTF-8");
    QTest::newRow("tab and trailing blanks") << QByteArray("SET\tISO8859-5  \n") << QByteArray("ISO8859-5");
    // "SETTINGS" begins with the same three letters but is another word, so the keyword counts
    // only when a blank follows it.
    QTest::newRow("none: Hunspell's default") << QByteArray("TRY abc\nSETTINGS x\n") << QByteArray("ISO8859-1");
}

void TestSpellChecker::affixEncoding()
{
    QFETCH(QByteArray, affix);
    QFETCH(QByteArray, encoding);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.aff"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(affix);
    // Closing flushes the text to disk; AffixFileEncoding opens the file anew by its path.
    file.close();
    QCOMPARE(AffixFileEncoding(path), encoding);
}

void TestSpellChecker::personalDictionarySurvivesRestart_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("correct");

    QTest::newRow("the word itself") << u"Лумеридж"_qs << u"Лумеридж"_qs << true;
    QTest::newRow("in capitals") << u"Лумеридж"_qs << u"ЛУМЕРИДЖ"_qs << true;
    // A word added with a capital is treated as a proper name, so its lower-case form remains an
    // error, just as "москва" does.
    QTest::newRow("lower-case form of a capitalised word") << u"Лумеридж"_qs << u"лумеридж"_qs << false;
    QTest::newRow("lower-case word at a sentence start") << u"вапролд"_qs << u"Вапролд"_qs << true;
    QTest::newRow("English word") << u"wapsite"_qs << u"wapsite"_qs << true;
}

void TestSpellChecker::personalDictionarySurvivesRestart()
{
    QFETCH(QString, added);
    QFETCH(QString, checked);
    QFETCH(bool, correct);
    QTemporaryDir dir;
    // In a folder that does not exist yet, as on a first run.
    const QString path = dir.filePath(u"Lumeridge Page Editor/Settings/words.dic"_qs);
    {
        SpellChecker first(SystemDictionaryFolders(), path);
        // Shows that the system dictionaries lack the word, and also leaves a "wrong" verdict in
        // the cache, which the addition below has to clear for the rows that expect true.
        QVERIFY(!first.IsCorrect(checked));
        QString error;
        QVERIFY2(first.AddToPersonalDictionary(added, &error), qPrintable(error));
        QCOMPARE(first.IsCorrect(checked), correct);
    }
    // The file is plain UTF-8 with one word to a line and, despite its extension, no count in
    // front.
    QCOMPARE(FileBytes(path), added.toUtf8() + "\n");
    SpellChecker second(SystemDictionaryFolders(), path);
    QCOMPARE(second.PersonalWords(), QStringList{added});
    QCOMPARE(second.IsCorrect(checked), correct);
}

void TestSpellChecker::personalFileKeepsWordsOfOtherRuns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"words.dic"_qs);
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // A byte order mark, a Windows line end and an empty line, as another editor might leave them;
    // the next write is expected to drop all three.
    seed.write("\xEF\xBB\xBF"
               "первоеслово\r\n\n");
    seed.close();

    SpellChecker one({}, path);
    SpellChecker two({}, path);
    QVERIFY(one.AddToPersonalDictionary(u"альфаслово"_qs));
    // By now the file also holds "альфаслово" from the other checker. The addition has to build on
    // what is on disk, or writing out its own list would erase that word.
    QVERIFY(two.AddToPersonalDictionary(u"бетаслово"_qs));
    // Adding a word that is already there succeeds and puts no second line in the file.
    QVERIFY(one.AddToPersonalDictionary(u"альфаслово"_qs));
    QCOMPARE(FileBytes(path), u"первоеслово\nальфаслово\nбетаслово\n"_qs.toUtf8());
    // In memory the checker's own word precedes the one it picked up from the file, so this order
    // differs from the order on disk.
    QCOMPARE(two.PersonalWords(), (QStringList{u"первоеслово"_qs, u"бетаслово"_qs, u"альфаслово"_qs}));
}

void TestSpellChecker::personalFileWriteFailure()
{
    QTemporaryDir dir;
    // A file where the folder should be: no write can succeed, even as root.
    QFile blocker(dir.filePath(u"Settings"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(u"Settings/words.dic"_qs);

    SpellChecker checker(SystemDictionaryFolders(), path);
    QString error;
    // The result tells whether the file was written, not whether the word was taken: here it is
    // false, yet the word is accepted until the program ends.
    QVERIFY(!checker.AddToPersonalDictionary(u"Лумеридж"_qs, &error));
    QVERIFY2(error.startsWith(u"Не удалось записать личный словарь"_qs), qPrintable(error));
    QVERIFY(error.contains(QDir::toNativeSeparators(path)));
    QVERIFY2(checker.IsCorrect(u"Лумеридж"_qs), "kept for this run");
}

void TestSpellChecker::personalFileInAnotherEncodingLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"words.dic"_qs);
    // Not valid UTF-8: 0xEB announces a three-byte character, but 0xF3 cannot be its second byte.
    // That is how the checker can tell that the file is not in its own format.
    const QByteArray cp1251 = "\xEB\xF3\xEC\xE5\xF0\xE8\xE4\xE6\n"; // "лумеридж"
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cp1251);
    file.close();

    SpellChecker checker({}, path);
    QString error;
    QVERIFY(!checker.AddToPersonalDictionary(u"слово"_qs, &error));
    QVERIFY2(error.contains(u"UTF-8"_qs), qPrintable(error));
    // Rewriting the file as UTF-8 would destroy words the user had collected, so the addition is
    // refused and the bytes stay as they were.
    QCOMPARE(FileBytes(path), cp1251);
}

void TestSpellChecker::addRefusesWhatIsNotOneWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two words") << u"два слова"_qs;
    QTest::newRow("blanks only") << u"  "_qs;
    QTest::newRow("digits only") << u"2009"_qs;
    // With one word to a line, this text would turn into two entries when the file is read back.
    QTest::newRow("line break inside") << u"раз\nдва"_qs;
}

void TestSpellChecker::addRefusesWhatIsNotOneWord()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"words.dic"_qs);
    SpellChecker checker({}, path);
    QString error;
    QVERIFY(!checker.AddToPersonalDictionary(text, &error));
    QVERIFY2(error.contains(u"нельзя добавить в словарь"_qs), qPrintable(error));
    // The refusal comes before any writing, so not even an empty file is left behind.
    QVERIFY(!QFile::exists(path));
    QVERIFY(checker.PersonalWords().isEmpty());
}

void TestSpellChecker::skipLastsForThisRunOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"words.dic"_qs);
    {
        SpellChecker checker(SystemDictionaryFolders(), path);
        QVERIFY(!checker.IsCorrect(u"вапролд"_qs));
        checker.SkipForThisRun(u"вапролд"_qs);
        // The same word was judged wrong two lines above, so this also shows that skipping
        // discards the cached verdict.
        QVERIFY(checker.IsCorrect(u"вапролд"_qs));
        QVERIFY2(checker.IsCorrect(u"Вапролд"_qs), "at a sentence start");
        QVERIFY(checker.PersonalWords().isEmpty());
    }
    QVERIFY(!QFile::exists(path));
    SpellChecker restarted(SystemDictionaryFolders(), path);
    QVERIFY(!restarted.IsCorrect(u"вапролд"_qs));
}

void TestSpellChecker::cacheForgetsAfterWordListsChange()
{
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"дом"_qs});
    SpellChecker small({dir.path()});
    // nullopt means "not asked yet" and must be kept apart from false, which means "asked, and
    // misspelt".
    QCOMPARE(small.CachedIsCorrect(u"домик"_qs), std::nullopt);
    QVERIFY(!small.IsCorrect(u"домик"_qs));
    QCOMPARE(small.CachedIsCorrect(u"домик"_qs), std::optional<bool>(false));
    const quint64 before = small.Revision();
    small.SkipForThisRun(u"домик"_qs);
    // The number grows when the word lists change, so code that kept verdicts can compare it and
    // see that they are out of date.
    QVERIFY(small.Revision() > before);
    // Had the old false stayed in the cache, the next IsCorrect would return it and the skipped
    // word would still be marked.
    QCOMPARE(small.CachedIsCorrect(u"домик"_qs), std::nullopt);
    QVERIFY(small.IsCorrect(u"домик"_qs));
}

void TestSpellChecker::noDictionaries()
{
    QTemporaryDir empty;
    SpellChecker checker({empty.path()});
    QVERIFY(!checker.IsAvailable());
    QVERIFY(checker.Languages().isEmpty());
    QCOMPARE(checker.MissingPackages(), (QStringList{u"hunspell-ru"_qs, u"hunspell-en-us"_qs}));
    QCOMPARE(checker.MissingDictionariesHint(),
             u"Словари для проверки орфографии не найдены. Установите пакеты hunspell-ru и hunspell-en-us."_qs);
    // Nothing can be judged, so nothing is marked.
    QVERIFY(checker.IsCorrect(u"превет"_qs));
    QVERIFY(checker.Suggestions(u"превет"_qs).isEmpty());
    // Known before loading anything, the same way.
    QCOMPARE(SpellChecker::MissingPackagesIn({empty.path()}), checker.MissingPackages());
    // The static pair must agree with a loaded checker; otherwise the user could be told to
    // install different packages depending on which of them was asked.
    QCOMPARE(SpellChecker::HintForMissing(checker.MissingPackages()), checker.MissingDictionariesHint());
}

void TestSpellChecker::onlyEnglishDictionary()
{
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"en_US"_qs, "UTF-8", "UTF-8", {u"hello"_qs, u"world"_qs});
    SpellChecker checker({dir.path()});
    QVERIFY(checker.IsAvailable());
    QCOMPARE(checker.MissingPackages(), QStringList{u"hunspell-ru"_qs});
    QCOMPARE(SpellChecker::MissingPackagesIn({dir.path()}), QStringList{u"hunspell-ru"_qs});
    // With a single package missing the hint changes to the singular, so it is more than the
    // two-package sentence with one name left out.
    QCOMPARE(checker.MissingDictionariesHint(),
             u"Не найден словарь для проверки орфографии. Установите пакет hunspell-ru."_qs);
    QVERIFY(!checker.IsCorrect(u"helo"_qs));
    QVERIFY2(checker.IsCorrect(u"превет"_qs), "Russian cannot be judged: not every word marked");
    // The check for mixed alphabets has to win over the rule that lets words without a dictionary
    // pass, or the one Cyrillic letter would excuse the whole word.
    QVERIFY2(!checker.IsCorrect(u"hеllo"_qs), "a Cyrillic е among Latin letters is still an error");
}

void TestSpellChecker::usedFromSeveralThreads()
{
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, "KOI8-R", "KOI8-R", {u"дом"_qs, u"кот"_qs, u"сад"_qs});
    SpellChecker checker({dir.path()});
    const QStringList words = {u"дом"_qs, u"кот"_qs, u"сад"_qs, u"дым"_qs, u"кит"_qs, u"сод"_qs};
    // Both threads add to these counters, hence the atomics. The threads count errors instead of
    // using QVERIFY, which on failure would return only from the lambda.
    std::atomic<int> wrong{0};
    std::atomic<int> noSuggestion{0};
    auto check = [&] {
        for (int i = 0; i < 3000; ++i) {
            const int k = i % int(words.size());
            // The first three words are in the dictionary and the last three are not. For i = 10,
            // k is 4, "кит": IsCorrect gives false, k < 3 is false too, and nothing is added.
            wrong += checker.IsCorrect(words[k]) != (k < 3);
            if (i % 500 == 0)
                noSuggestion += checker.Suggestions(u"дым"_qs).isEmpty();
        }
    };
    std::thread first(check);
    std::thread second(check);
    // Changes the word lists while both threads are reading, so lookups overlap with the clearing
    // of the cache. The skipped words are not among those the threads ask about, so the expected
    // verdicts hold throughout.
    for (int i = 0; i < 200; ++i)
        checker.SkipForThisRun(u"слово"_qs + QString::number(i));
    // Joined before the first check: a failed QCOMPARE returns at once, and destroying a
    // std::thread that is still joinable ends the whole program.
    first.join();
    second.join();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(noSuggestion.load(), 0);
    for (int i = 0; i < 200; ++i)
        QVERIFY(checker.IsCorrect(u"слово"_qs + QString::number(i)));
}

void TestSpellChecker::capitalsRightAfterEightBitDictionariesUnloaded()
{
    // Each unloaded 8-bit dictionary takes one count off Hunspell's shared
    // UTF-8 case table, which goes once the count reaches nought although
    // the loaded UTF-8 dictionaries still need it.
    for (int i = 0; i < 8; ++i) {
        QTemporaryDir dir;
        WriteDictionary(dir.path(), u"ru_RU"_qs, "KOI8-R", "KOI8-R", {u"дом"_qs});
        // Destroyed at the end of each pass, which unloads its dictionary; being declared after
        // dir, it goes before the folder is removed.
        SpellChecker small({dir.path()});
        QVERIFY(small.IsCorrect(u"Дом"_qs));
    }
    // The five words accepted here are not put to m_real by the tests above, so their verdicts
    // come from Hunspell; a cached one would hide a lost case table.
    QVERIFY(m_real->IsCorrect(u"Смотрите"_qs));
    QVERIFY(m_real->IsCorrect(u"ЗАВТРА"_qs));
    QVERIFY(m_real->IsCorrect(u"Кто-то"_qs));
    QVERIFY(m_real->IsCorrect(u"Елочка"_qs));
    QVERIFY(m_real->IsCorrect(u"МОСКВЕ"_qs));
    QVERIFY(!m_real->IsCorrect(u"Превет"_qs));
}

void TestSpellChecker::misspeltWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("from");
    // The end is exclusive, and -1 stands for the end of the text.
    QTest::addColumn<qsizetype>("to");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("typos among right words")
        << u"Превет, мир! Как дила?"_qs << qsizetype(0) << qsizetype(-1) << QStringList{u"Превет"_qs, u"дила"_qs};
    QTest::newRow("English typo in Russian text")
        << u"Скачайте recieve версию"_qs << qsizetype(0) << qsizetype(-1) << QStringList{u"recieve"_qs};
    QTest::newRow("addresses, numbers and logins never marked")
        << u"Пишите на anna@mail.example, www.lumeridge.example, @vasyaa 2009 x86"_qs << qsizetype(0) << qsizetype(-1)
        << QStringList{};
    // "малоко" fills positions 0 to 5 and "превет" starts at 9, so a range ending at 6 takes in
    // the first typo and leaves out the second.
    QTest::newRow("only the given range")
        << u"малоко и превет"_qs << qsizetype(0) << qsizetype(6) << QStringList{u"малоко"_qs};
}

void TestSpellChecker::misspeltWords()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(QStringList, expected);
    QStringList found;
    for (const SpellWord &word : MisspeltWords(text, from, to, *m_real))
        found.append(text.mid(word.position, word.length));
    // Joined into one string, so that a mismatch prints all the words; for two lists Qt Test
    // reports just the first difference.
    QCOMPARE(found.join(u' '), expected.join(u' '));
}

void TestSpellChecker::misspeltWordsFromCacheOnly()
{
    QTemporaryDir dir;
    WriteDictionary(dir.path(), u"ru_RU"_qs, "UTF-8", "UTF-8", {u"дом"_qs});
    SpellChecker checker({dir.path()});
    const QString text = u"дом домм дом кот"_qs;

    QStringList unknown;
    // Nothing is cached yet, so nothing can be marked. The words without a verdict are handed back
    // instead, each one once: "дом" stands twice in the text but once in the list.
    QVERIFY(MisspeltWords(text, 0, -1, checker, SpellLookup::CachedOnly, &unknown).isEmpty());
    QCOMPARE(unknown, (QStringList{u"дом"_qs, u"домм"_qs, u"кот"_qs}));
    // The cached-only pass must not look words up itself, so it leaves the cache as it was.
    QCOMPARE(checker.CachedIsCorrect(u"домм"_qs), std::nullopt);

    for (const QString &word : std::as_const(unknown))
        checker.IsCorrect(word);
    // Emptied so that the check at the end sees only what the second pass reports.
    unknown.clear();
    const QList<SpellWord> misspelt = MisspeltWords(text, 0, -1, checker, SpellLookup::CachedOnly, &unknown);
    // Position and length: "домм" starts after "дом " at 4 and has 4 letters; "кот" starts at 13,
    // after "дом домм дом ", and has 3.
    QCOMPARE(misspelt, (QList<SpellWord>{{4, 4}, {13, 3}}));
    QVERIFY(unknown.isEmpty());
}

// Runs with a QCoreApplication, which is enough because nothing here opens a window, so no display
// is needed.
QTEST_GUILESS_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
