/*
 * Builds pseudo-random text pages mixing Russian and English words, numbers, punctuation and
 * markup. Both entry points create their own Generator from the caller's seed, and its single
 * random engine supplies every choice, so adding, removing or reordering a draw changes everything
 * generated after it. AppendLine does the assembly, taking pieces from Word and Construct until
 * the requested length is reached.
 */
#include "bench/PageGenerator.h"

#include "markup/HtmlColor.h"
#include "markup/MarkupBuilder.h"

#include <QRandomGenerator>

#include <array>

namespace {

// Keep the declared size equal to the number of entries: a larger size would leave null pointers
// at the end that Word could pick.
constexpr std::array<const char16_t *, 24> RussianWords = {
    u"привет",   u"страница",     u"сайт",     u"новости",    u"сегодня",    u"погода",  u"картинка",   u"ссылка",
    u"друзья",   u"пользователи", u"музыка",   u"ёлка",       u"объявление", u"читайте", u"Москва",     u"встреча",
    u"отличный", u"вечер",        u"смотрите", u"фотографии", u"Лумеридж",   u"добро",   u"пожаловать", u"развлечения",
};

constexpr std::array<const char16_t *, 16> EnglishWords = {
    u"hello", u"page",   u"news", u"Left",   u"right", u"URL",  u"png", u"gallery",
    u"wap",   u"mobile", u"chat", u"scroll", u"best",  u"Jpeg", u"top", u"download",
};

constexpr std::array<const char16_t *, 9> Punctuation = {u", ", u". ", u"! ", u"? ", u" - ",
                                                         u": ", u"; ", u" (", u") "};

class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Yields 0 to n - 1. Pass a positive n, since a negative one would turn into a huge unsigned
    // bound.
    int Below(int n) { return int(m_random.bounded(quint32(n))); }

    // The upper bound is exclusive, so values run from 1 to 99999.
    QString Number() { return QString::number(m_random.bounded(1u, 100000u)); }

    QString Word()
    {
        // Out of 20 outcomes, 13 give a Russian word, 4 an English one, 2 a number and 1 a string
        // with an embedded tab.
        const int kind = Below(20);
        if (kind < 13)
            return QString::fromUtf16(RussianWords[size_t(Below(int(RussianWords.size())))]);
        if (kind < 17)
            return QString::fromUtf16(EnglishWords[size_t(Below(int(EnglishWords.size())))]);
        if (kind < 19)
            return Number();
        return QStringLiteral("a\tb");
    }

    QString Colour() { return ColorToHtml(RgbColor(Below(256), Below(256), Below(256))); }

    QString Construct()
    {
        static const QString formats[] = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                                          QStringLiteral("png")};
        // Drawn before the switch, so even constructs without an image use up one random value
        // here.
        const QString &format = formats[Below(4)];
        switch (Below(12)) {
        case 0:
            return MarkupBuilder::LineBreak();
        case 1:
            return MarkupBuilder::Divider();
        case 2:
            return MarkupBuilder::Link(QStringLiteral("http://lumeridge.example/f/") + Number(),
                                       Word() + u' ' + Word());
        case 3:
            return MarkupBuilder::UserLink(Word() + Number());
        case 4:
            return MarkupBuilder::RubricLink(Number());
        case 5:
            return MarkupBuilder::FileLink(Number());
        case 6:
            return Colour();
        case 7:
            return MarkupBuilder::Image(format, Number(), Word(), Below(2) == 0);
        case 8:
            return MarkupBuilder::SizedImage(format, Number(), QString::number(Below(300) + 16), Word(), Below(2) == 0);
        case 9:
            return MarkupBuilder::ImageLink(QStringLiteral("http://lumeridge.example/"), format, Number(), Word(),
                                            Below(2) == 0);
        case 10:
            return MarkupBuilder::RunningLine(QStringLiteral("Scroll"), Colour(), QStringLiteral("left"),
                                              QString::number(Below(200)), Colour(), Word() + u' ' + Word());
        // Reached only by 11, which makes this literal as likely as each numbered case.
        default:
            return QStringLiteral("^url^ftp://files.lumeridge.example^Архив^");
        }
    }

    void AppendLine(QString &page, qsizetype length)
    {
        const qsizetype start = page.size();
        while (page.size() - start < length) {
            const int kind = Below(20);
            // One draw decides both piece and separator: 0-11 is a word and a space, 12-14 a word
            // and punctuation, 15-19 a construct.
            if (kind < 15) {
                page += Word();
                page += kind < 12 ? QStringLiteral(" ")
                                  : QString::fromUtf16(Punctuation[size_t(Below(int(Punctuation.size())))]);
            } else {
                page += Construct();
                page += u' ';
            }
        }
        // The last piece usually overshoots, so the cut makes the added text exactly length
        // characters and may split a word or construct. Measuring from start leaves earlier lines
        // untouched.
        page.truncate(start + length);
    }

private:
    QRandomGenerator m_random;
};

} // namespace

QString GeneratePage(int lines, quint32 seed)
{
    Generator generator(seed);
    QString page;
    // Only an estimate of the average line; the string still grows if the drawn lengths add up to
    // more.
    page.reserve(qsizetype(lines) * 102);
    for (int i = 0; i < lines; ++i) {
        // Mostly short and medium lines, some long paragraphs, a few empty.
        const int shape = generator.Below(20);
        // Shape 0 gives an empty line, 1-13 give 20 to 119 characters and 14-19 give 100 to 299.
        const qsizetype length = shape == 0 ? 0 : shape < 14 ? 20 + generator.Below(100) : 100 + generator.Below(200);
        generator.AppendLine(page, length);
        page += u'\n';
    }
    return page;
}

QString GenerateLongLine(qsizetype length, quint32 seed)
{
    Generator generator(seed);
    QString line;
    // The extra 64 leaves room for the final piece, which is appended whole before AppendLine
    // trims it.
    line.reserve(length + 64);
    generator.AppendLine(line, length);
    return line;
}
