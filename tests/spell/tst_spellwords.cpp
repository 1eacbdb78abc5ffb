// Which words of reader text go to the spelling check.
#include "spell/MisspeltWords.h"
#include "spell/SpellWords.h"

#include <QTest>

using Positions = QList<QPair<qsizetype, qsizetype>>;

class TestSpellWords : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void positionsInRange_data();
    void positionsInRange();
    void addressChunk_data();
    void addressChunk();
    void pageWords_data();
    void pageWords();
    void misspeltPartOfALine();
};

static QStringList WordTexts(const QString &text)
{
    QStringList texts;
    for (const SpellWord &word : SpellWords(text))
        texts.append(text.mid(word.position, word.length));
    return texts;
}

void TestSpellWords::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("sentence with punctuation")
        << u"Привет, мир! Как дела?"_qs << QStringList{u"Привет"_qs, u"мир"_qs, u"Как"_qs, u"дела"_qs};
    QTest::newRow("Russian and English mixed")
        << u"Скачайте new версию"_qs << QStringList{u"Скачайте"_qs, u"new"_qs, u"версию"_qs};
    QTest::newRow("hyphenated word is one word")
        << u"кто-нибудь пришёл"_qs << QStringList{u"кто-нибудь"_qs, u"пришёл"_qs};
    QTest::newRow("non-breaking hyphen joins too") << u"кто\u2011нибудь"_qs << QStringList{u"кто\u2011нибудь"_qs};
    QTest::newRow("dashes between words separate")
        << u"слово - другое — третье"_qs << QStringList{u"слово"_qs, u"другое"_qs, u"третье"_qs};
    QTest::newRow("double hyphen separates") << u"один--два"_qs << QStringList{u"один"_qs, u"два"_qs};
    QTest::newRow("hyphen at a word's edge left out") << u"-то да-"_qs << QStringList{u"то"_qs, u"да"_qs};
    QTest::newRow("English apostrophe inside") << u"don't stop"_qs << QStringList{u"don't"_qs, u"stop"_qs};
    QTest::newRow("typographic apostrophe inside") << u"it’s here"_qs << QStringList{u"it’s"_qs, u"here"_qs};
    QTest::newRow("single quotes around a word") << u"'hello' ‘world’"_qs << QStringList{u"hello"_qs, u"world"_qs};
    QTest::newRow("possessive apostrophe at the end") << u"James' book"_qs << QStringList{u"James"_qs, u"book"_qs};
    QTest::newRow("all-digit word skipped") << u"в 2009 году"_qs << QStringList{u"году"_qs};
    QTest::newRow("words with digits skipped") << u"mp3 файл x86 ok2"_qs << QStringList{u"файл"_qs};
    QTest::newRow("hyphenated word with digits skipped") << u"COVID-19 и 5-й этаж"_qs << QStringList{u"этаж"_qs};
    QTest::newRow("one-letter words skipped") << u"я и ты"_qs << QStringList{u"ты"_qs};
    QTest::newRow("abbreviation letters skipped") << u"т.е. так"_qs << QStringList{u"так"_qs};
    QTest::newRow("web address skipped") << u"см. http://lumeridge.example/f/12 сайт"_qs
                                         << QStringList{u"см"_qs, u"сайт"_qs};
    QTest::newRow("www address skipped") << u"www.lumeridge.example тут"_qs << QStringList{u"тут"_qs};
    QTest::newRow("host name with a known domain skipped")
        << u"заходите на lumeridge.ru, друзья"_qs << QStringList{u"заходите"_qs, u"на"_qs, u"друзья"_qs};
    QTest::newRow("address with a path in brackets skipped")
        << u"(site.com/page/about) тут"_qs << QStringList{u"тут"_qs};
    QTest::newRow("Cyrillic host name skipped") << u"сайт.рф"_qs << QStringList{};
    QTest::newRow("e-mail address skipped")
        << u"пишите anna.petrova@mail.example сегодня"_qs << QStringList{u"пишите"_qs, u"сегодня"_qs};
    QTest::newRow("words joined by a dot without a domain kept")
        << u"end.The next"_qs << QStringList{u"end"_qs, u"The"_qs, u"next"_qs};
    QTest::newRow("login mention skipped") << u"@anna привет"_qs << QStringList{u"привет"_qs};
    QTest::newRow("tag skipped") << u"#лето отдых"_qs << QStringList{u"отдых"_qs};
    QTest::newRow("identifier with underscore skipped") << u"user_name поле"_qs << QStringList{u"поле"_qs};
    QTest::newRow("path skipped") << u"C:\\Windows\\Fonts папка"_qs << QStringList{u"папка"_qs};
    QTest::newRow("stress mark stays in the word") << u"за\u0301мок"_qs << QStringList{u"за\u0301мок"_qs};
    QTest::newRow("soft hyphen stays in the word") << u"сло\u00ADво"_qs << QStringList{u"сло\u00ADво"_qs};
    QTest::newRow("mixed alphabets are one word") << u"Пpивет"_qs << QStringList{u"Пpивет"_qs};
    QTest::newRow("guillemets around a word") << u"«Ромашка»"_qs << QStringList{u"Ромашка"_qs};
    QTest::newRow("no-break space separates") << u"слово\u00A0другое"_qs << QStringList{u"слово"_qs, u"другое"_qs};
    QTest::newRow("tab separates") << u"раз\tдва"_qs << QStringList{u"раз"_qs, u"два"_qs};
    QTest::newRow("overlong run of letters skipped") << (u"слово "_qs + QString(101, u'я')) << QStringList{u"слово"_qs};
    QTest::newRow("blanks only") << u" \t "_qs << QStringList{};
}

void TestSpellWords::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(WordTexts(text), expected);
}

void TestSpellWords::positionsInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to");
    QTest::addColumn<Positions>("expected");

    const QString link = u"^url^http://a.b^Мой текст^"_qs;
    QTest::newRow("link text of a construct")
        << link << link.indexOf(u"Мой") << link.lastIndexOf(u'^') << Positions{{16, 3}, {20, 5}};
    QTest::newRow("whole text") << u"ab cd"_qs << qsizetype(0) << qsizetype(5) << Positions{{0, 2}, {3, 2}};
    QTest::newRow("range ends end words") << u"abcdef"_qs << qsizetype(1) << qsizetype(4) << Positions{{1, 3}};
    QTest::newRow("range ends end addresses") << u"xlumeridge.ru"_qs << qsizetype(1) << qsizetype(13) << Positions{};
    QTest::newRow("empty range") << u"слово"_qs << qsizetype(2) << qsizetype(2) << Positions{};
    QTest::newRow("range past the end clamped") << u"слово"_qs << qsizetype(0) << qsizetype(99) << Positions{{0, 5}};
}

void TestSpellWords::positionsInRange()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(Positions, expected);
    Positions found;
    for (const SpellWord &word : SpellWords(text, from, to))
        found.append({word.position, word.length});
    QCOMPARE(found, expected);
}

void TestSpellWords::addressChunk_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<bool>("address");

    QTest::newRow("scheme") << u"ftp://files"_qs << true;
    QTest::newRow("mailto") << u"mailto:anna"_qs << true;
    QTest::newRow("e-mail with final full stop") << u"anna@mail.example."_qs << true;
    QTest::newRow("host in upper case") << u"LUMERIDGE.RU"_qs << true;
    QTest::newRow("abbreviation with dots") << u"т.е."_qs << false;
    QTest::newRow("initials") << u"U.S."_qs << false;
    QTest::newRow("unknown last label") << u"Node.js"_qs << false;
    QTest::newRow("empty label") << u"a..ru"_qs << false;
    QTest::newRow("at sign alone") << u"@"_qs << false;
    QTest::newRow("word") << u"слово"_qs << false;
}

void TestSpellWords::addressChunk()
{
    QFETCH(QString, chunk);
    QFETCH(bool, address);
    QCOMPARE(IsAddressChunk(chunk), address);
}

// The markup decides: words a reader of the page sees are checked, the
// constructs' own fields never are.
void TestSpellWords::pageWords_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("keywords skipped") << u"Привет^br^мир ^hr^ всем"_qs
                                      << QStringList{u"Привет"_qs, u"мир"_qs, u"всем"_qs};
    QTest::newRow("link address skipped, link text checked")
        << u"Смотри ^url^http://lumeridge.example/forum^Форум сайта^"_qs
        << QStringList{u"Смотри"_qs, u"Форум"_qs, u"сайта"_qs};
    QTest::newRow("link address without a scheme skipped")
        << u"^url^pagina^Текст^"_qs << QStringList{u"Текст"_qs};
    QTest::newRow("picture format and ID skipped, name checked")
        << u"^jpgo12:64^Рыжий кот^"_qs << QStringList{u"Рыжий"_qs, u"кот"_qs};
    QTest::newRow("picture link: address, format and ID skipped")
        << u"^url^forum^gif7^Логотип форума^"_qs << QStringList{u"Логотип"_qs, u"форума"_qs};
    QTest::newRow("user login skipped") << u"Пишите ^u:vasyapupkin^ сюда"_qs
                                        << QStringList{u"Пишите"_qs, u"сюда"_qs};
    QTest::newRow("rubric and file IDs skipped") << u"^r12^ и ^f7^ здесь"_qs << QStringList{u"здесь"_qs};
    QTest::newRow("running-line parameters skipped, text checked")
        << u"^run:scroll:FFCC00:left:10:000000^Бегущая строка^"_qs
        << QStringList{u"Бегущая"_qs, u"строка"_qs};
    QTest::newRow("colour code in text skipped") << u"цвет FFAACC фона"_qs << QStringList{u"цвет"_qs, u"фона"_qs};
    QTest::newRow("six upper-case hex letters read as a colour code")
        << u"DEFACE it, Deface"_qs << QStringList{u"it"_qs, u"Deface"_qs};
    QTest::newRow("all-digit words skipped") << u"в 2024 году"_qs << QStringList{u"году"_qs};
    QTest::newRow("words with digits skipped") << u"файл mp3 и x86"_qs << QStringList{u"файл"_qs};
    QTest::newRow("web address in plain text skipped")
        << u"Сайт www.lumeridge.ru и http://a.example/b хорош"_qs << QStringList{u"Сайт"_qs, u"хорош"_qs};
    QTest::newRow("e-mail address in plain text skipped")
        << u"Почта anna@mail.example тут"_qs << QStringList{u"Почта"_qs, u"тут"_qs};
    QTest::newRow("English and Russian text both checked")
        << u"Скачайте the game"_qs << QStringList{u"Скачайте"_qs, u"the"_qs, u"game"_qs};
    QTest::newRow("stray caret ends a word") << u"один^два"_qs << QStringList{u"один"_qs, u"два"_qs};
    QTest::newRow("lines of a page") << u"первая строка\n^br^вторая"_qs
                                     << QStringList{u"первая"_qs, u"строка"_qs, u"вторая"_qs};
    QTest::newRow("link text across lines checked on each")
        << u"^url^a^Главная\nстраница^"_qs << QStringList{u"Главная"_qs, u"страница"_qs};
    QTest::newRow("markup, numbers and addresses only: nothing to check")
        << u"^br^ 2024 ^u:vasya^ ^url^http://a.example^^ www.lumeridge.ru\n\t"_qs << QStringList{};
    QTest::newRow("one-letter words only: nothing to check") << u"я и ^hr^ a"_qs << QStringList{};
    QTest::newRow("empty page") << QString() << QStringList{};
}

void TestSpellWords::pageWords()
{
    QFETCH(QString, page);
    QFETCH(QStringList, expected);
    QStringList found;
    for (const SpellWord &word : PageSpellWords(page))
        found.append(page.mid(word.position, word.length));
    QCOMPARE(found, expected);
    // What decides whether the dictionaries are needed at all.
    QCOMPARE(HasPageWordsToCheck(page), !expected.isEmpty());
}

// A long line is checked a part at a time: the words met by the part, read
// as the whole line would read them (a word or an address cut by the part's
// edge stays whole), and no other.
void TestSpellWords::misspeltPartOfALine()
{
    SpellChecker checker(QStringList{}); // no dictionaries: nothing judged wrong
    const QString line = u"aaa www.x.ru bbb ^url^ccc^ddd^ eee"_qs;
    QStringList unknown;
    QVERIFY(MisspeltPageWords(line, line.indexOf(u"x.ru"), line.indexOf(u"bbb") + 1, checker,
                              SpellLookup::CachedOnly, &unknown)
                .isEmpty());
    QCOMPARE(unknown, QStringList{u"bbb"_qs});
    unknown.clear();
    MisspeltPageWords(line, line.indexOf(u"ccc"), line.size(), checker, SpellLookup::CachedOnly, &unknown);
    QCOMPARE(unknown, (QStringList{u"ddd"_qs, u"eee"_qs}));
    // A part inside an address or a link's address has nothing to check;
    // one that cuts into a word has.
    QVERIFY(!HasPageWordsToCheck(line, line.indexOf(u"x.ru"), line.indexOf(u"x.ru") + 2));
    QVERIFY(!HasPageWordsToCheck(line, line.indexOf(u"ccc"), line.indexOf(u"ccc") + 3));
    QVERIFY(HasPageWordsToCheck(line, line.indexOf(u"bbb") + 2, line.indexOf(u"bbb") + 3));
}

QTEST_APPLESS_MAIN(TestSpellWords)
#include "tst_spellwords.moc"
