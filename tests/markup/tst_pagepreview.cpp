// The page preview: golden pages for every construct, escaping of whatever
// the author typed, the links' addresses, the caret's anchor and the part of
// a huge page.
#include "markup/PagePreview.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

namespace {

// Passed to PreviewHtml as the site address. It has no final slash, so the slash between site and
// path in the expected addresses comes from the path typed ("/forum/5") or from the address
// functions.
const QString Site = QStringLiteral("http://lumeridge.example");

QString ReadUtf8(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty string. A missing golden .html therefore shows
    // up as a difference in goldenPage, with the whole preview as the actual value.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Qt Test runs the private slots in order, and a slot with a _data partner once per row of that
// table. PreviewHtml turns page text straight into HTML. RenderPreview also takes PreviewSettings
// and returns, besides the HTML, which lines are shown and the resume points a later call can
// start from. The tests share no state but the site address: each builds its own page and
// settings.
class TestPagePreview : public QObject
{
    Q_OBJECT

private slots:
    void goldenPage_data();
    void goldenPage();
    void typedTextIsEscaped();
    void linkAddresses_data();
    void linkAddresses();
    void siteAddresses();
    void caretAnchor_data();
    void caretAnchor();
    void hugePageShowsPartAroundCaret();
    void partFollowsEditsFromResumePoints_data();
    void partFollowsEditsFromResumePoints();
};

void TestPagePreview::goldenPage_data()
{
    QTest::addColumn<QString>("input");
    const QDir golden(QStringLiteral(LM_PREVIEW_GOLDEN_DIR));
    const QStringList inputs = golden.entryList({QStringLiteral("*.page")}, QDir::Files, QDir::Name);
    // Without this a wrong or empty folder would leave the table without rows, and no golden page
    // would be checked.
    QVERIFY(!inputs.isEmpty());
    for (const QString &name : inputs)
        QTest::newRow(qPrintable(name)) << golden.filePath(name);
}

// golden/NAME.page is the page (UTF-8, "\n" line ends, no final line break
// added); golden/NAME.html the preview with the site address above.
void TestPagePreview::goldenPage()
{
    QFETCH(QString, input);
    QString page = ReadUtf8(input);
    // Takes off one line break at most, the one a text editor leaves at the end of a file. A page
    // that is to end with a break needs two in its file: "a\n\n" is previewed as "a\n".
    if (page.endsWith(u'\n'))
        page.chop(1);
    const QString html = PreviewHtml(page, Site);
    // Whatever the page holds, the preview runs nothing and loads nothing.
    QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // No tag has a source or an event handler (attribute values, escaped,
    // are taken out first: they may quote what the author typed).
    QString tags = html;
    tags.remove(QRegularExpression(QStringLiteral("=\"[^\"]*\"")));
    QVERIFY(!tags.contains(
        QRegularExpression(QStringLiteral("<[^>]*\\s(src|on\\w+)\\s*="), QRegularExpression::CaseInsensitiveOption)));
    // In this policy 'none' refuses every kind of load that has no rule of its own, and the one
    // exception lets the style written inside the page apply.
    QVERIFY(html.contains(QStringLiteral("content=\"default-src 'none'; style-src 'unsafe-inline'\"")));

    // Swaps the five characters of ".page" for ".html", so "links.page" is compared with
    // "links.html" beside it.
    const QString expectedPath = input.chopped(int(qstrlen(".page"))) + QStringLiteral(".html");
    // With this variable set the row stores the preview as the new expected page and returns
    // before the comparison. Such a run says nothing about whether the output is right: read the
    // changed files, then run again without it.
    if (qEnvironmentVariableIsSet("LM_REFRESH_GOLDEN")) {
        QSaveFile file(expectedPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        // QSaveFile replaces the old golden file here and not before. An earlier failed write
        // makes commit return false, so the result of write needs no check of its own.
        QVERIFY(file.commit());
        return;
    }
    QCOMPARE(html, ReadUtf8(expectedPath));
}

void TestPagePreview::typedTextIsEscaped()
{
    // One string with all that HTML treats specially: a tag, a quoted attribute, a reference that
    // is already escaped, and an apostrophe.
    const QString evil = QStringLiteral("<b onclick=\"x\">&amp;'");
    // One arg call fills every %1, so the string lands in plain text, in addresses, in link text
    // and in the fields of the other constructs.
    const QString page = QStringLiteral("%1^url^http://a/?q=%1^%1^^u:%1^^jpg5^%1^^url^http://b^png6^%1^"
                                        "^run:Scroll:FFFFFF:left:100:000000^%1^^r%1^")
                             .arg(evil);
    const QString html = PreviewHtml(page, Site);
    // This and the next check cover all the places at once: a raw copy anywhere would bring "<b "
    // or the quoted x with it. The last check needs one escaped copy to be found.
    QVERIFY(!html.contains(QStringLiteral("<b ")));
    QVERIFY(!html.contains(QStringLiteral("\"x\"")));
    // The typed "&amp;" becomes "&amp;amp;", so the reader sees the five characters that were
    // typed and not a bare "&". The apostrophe stays as it is.
    QVERIFY(html.contains(QStringLiteral("&lt;b onclick=&quot;x&quot;&gt;&amp;amp;'")));
}

void TestPagePreview::linkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opening");
    // The "&" between the parameters must be written "&amp;" inside the attribute; the browser
    // turns it back when the link is followed.
    QTest::newRow("http") << "http://x.y/a?b=1&c=2"
                          << "<a class=\"lm-link\" href=\"http://x.y/a?b=1&amp;c=2\">";
    // The scheme is recognised in capitals too, and the address keeps the author's spelling.
    QTest::newRow("https in capitals") << "HTTPS://x.y"
                                       << "<a class=\"lm-link\" href=\"HTTPS://x.y\">";
    QTest::newRow("ftp") << "ftp://files.x"
                         << "<a class=\"lm-link\" href=\"ftp://files.x\">";
    QTest::newRow("mail") << "mailto:anna@x.y"
                          << "<a class=\"lm-link\" href=\"mailto:anna@x.y\">";
    QTest::newRow("path from the site's root") << "/forum/5"
                                               << "<a class=\"lm-link\" href=\"http://lumeridge.example/forum/5\">";
    // A refused address leaves no href at all. The link text still shows, and the title names the
    // address.
    QTest::newRow("script address is not followed")
        << "javascript:alert(1)"
        << "<a class=\"lm-link lm-unsafe\" title=\"Этот адрес предпросмотр не открывает: javascript:alert(1)\">";
    // Starts with a slash like the path in the row above, but a browser reads two slashes as the
    // start of a host name. It must not be taken for a path of the site.
    QTest::newRow("address of another host without scheme is not followed")
        << "//evil.example/x"
        << "<a class=\"lm-link lm-unsafe\" title=\"Этот адрес предпросмотр не открывает: //evil.example/x\">";
}

void TestPagePreview::linkAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, opening);
    const QString html = PreviewHtml(QStringLiteral("^url^") + address + QStringLiteral("^Домой^"), Site);
    QVERIFY2(html.contains(opening + QStringLiteral("Домой</a>")), qPrintable(html));
}

void TestPagePreview::siteAddresses()
{
    // The base ends in a slash here and the result still has a single one before "u". The name is
    // percent-encoded from UTF-8: "А" is the bytes D0 90, the space becomes %20, and the digit
    // stays.
    QCOMPARE(UserPageAddress(QStringLiteral("http://s.example/"), u"Анна 1"),
             QStringLiteral("http://s.example/u/%D0%90%D0%BD%D0%BD%D0%B0%201"));
    QCOMPARE(RubricAddress(Site, u"15"), QStringLiteral("http://lumeridge.example/r/15"));
    QCOMPARE(FileAddress(Site, u"7"), QStringLiteral("http://lumeridge.example/f/7"));
}

void TestPagePreview::caretAnchor_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("around"); // the body text with the anchor shown as |

    // The caret counts characters from 0, the line break included: 3 is the break, 4 is "d", 5 is
    // "e". The break itself leaves nothing in the body.
    QTest::newRow("in plain text") << "abc\ndef" << 5 << "abcd|ef";
    QTest::newRow("at the start") << "abc" << 0 << "|abc";
    QTest::newRow("at the end") << "abc" << 3 << "abc|";
    // Index 3 is the "r" of "^br^". An anchor can't stand inside a tag, so it moves back to index
    // 1, where the construct starts.
    QTest::newRow("inside a construct: before it") << "a^br^b" << 3 << "a|<br>\nb";
    QTest::newRow("on a stray caret") << "a^b" << 1 << "a|<span class=\"lm-broken\"";
}

void TestPagePreview::caretAnchor()
{
    QFETCH(QString, page);
    QFETCH(int, caret);
    QFETCH(QString, around);
    PreviewSettings settings;
    settings.caret = caret;
    QString html = RenderPreview(page, settings).html;
    const QString anchor = QStringLiteral("<a id=\"lm-caret\"></a>");
    // Counted before the replacement below, which would turn a second anchor into "|" as well.
    QCOMPARE(html.count(anchor), 1);
    html.replace(anchor, QStringLiteral("|"));
    QVERIFY2(html.contains(QStringLiteral("<body>\n") + around), qPrintable(html));
}

void TestPagePreview::hugePageShowsPartAroundCaret()
{
    // Every line break falls inside a link: wherever the part starts, it
    // starts in the middle of one.
    QString page = QStringLiteral("начало ^url^http://a^ссылка");
    for (int i = 0; i < 2000; ++i)
        page += QStringLiteral("\nконец^ строка%1 ^br^^url^http://a^ссылка").arg(i, 4, 10, QLatin1Char('0'));
    page += u'^';
    PreviewSettings settings;
    settings.wholePageLimit = 1000;
    // A line is 43 characters long, so 400 make about nine lines. The bound of 40 lines below
    // leaves room for how the ends are chosen.
    settings.partLength = 400;
    settings.caret = page.indexOf(QStringLiteral("строка1000"));
    const PreviewPage preview = RenderPreview(page, settings);
    QVERIFY(preview.partial);
    QVERIFY(preview.firstLine <= 1001 && preview.lastLine >= 1001);
    QVERIFY(preview.lastLine - preview.firstLine < 40);
    QVERIFY(preview.html.contains(QStringLiteral("<a id=\"lm-caret\"></a>строка1000")));
    QVERIFY(preview.html.contains(
        QStringLiteral("показаны строки %1–%2 из 2001").arg(preview.firstLine + 1).arg(preview.lastLine + 1)));
    // The part begins inside a link that was opened on an earlier line. If that were missed, the
    // closing caret after "конец" would show as text or as a broken construct.
    QVERIFY(!preview.html.contains(QStringLiteral("class=\"lm-broken\"")));
    QVERIFY(!preview.html.contains(QStringLiteral("конец^")));
    QVERIFY(!preview.html.contains(QStringLiteral("строка0500")));
    QVERIFY(!preview.html.contains(QStringLiteral("строка1500")));

    // A page exactly as long as the limit is still shown whole.
    settings.wholePageLimit = page.size();
    QVERIFY(!RenderPreview(page, settings).partial);
}

void TestPagePreview::partFollowsEditsFromResumePoints_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("line"); // where it is typed; the caret is on line 1000
    QTest::newRow("typed at the caret") << u"x"_qs << 1000;
    QTest::newRow("line break typed at the caret") << u"\n"_qs << 1000;
    QTest::newRow("construct typed at the caret") << u"^url^http://b^новая^"_qs << 1000;
    QTest::newRow("link opened far above the part") << u"^url^http://c^"_qs << 300;
    QTest::newRow("stray caret just above the part") << u"^"_qs << 990;
    QTest::newRow("typed below the part") << u"^br^"_qs << 1500;
    QTest::newRow("typed at the top") << u"^r"_qs << 0;
}

// A part of a huge page, previewed again after an edit from the resume points
// of the preview before, is the part a preview from scratch shows, and only
// a piece of the page is read for it.
void TestPagePreview::partFollowsEditsFromResumePoints()
{
    QFETCH(QString, edit);
    QFETCH(int, line);
    QString page;
    for (int i = 0; i < 2000; ++i)
        page += QStringLiteral("строка%1 ^br^^url^http://a/%1^ссылка^ ^jpg%1^Кот^ ^run:scroll:FF0000:left:%1:00FF00^бег\n")
                    .arg(i, 4, 10, QLatin1Char('0'));
    PreviewSettings settings;
    settings.wholePageLimit = 1000;
    settings.partLength = 3000;
    settings.caret = page.indexOf(QStringLiteral("строка1000"));
    const PreviewPage before = RenderPreview(page, settings);
    QVERIFY(before.partial);
    QVERIFY(before.resumePoints.size() > 4);

    // Three characters into the line falls inside the word "строка", so the edit splits plain text
    // and no construct.
    const qsizetype at = PageLines(page).LineStart(line) + 3;
    page.insert(at, edit);
    if (at <= settings.caret)
        settings.caret += edit.size();
    const PreviewPage fresh = RenderPreview(page, settings);

    settings.resumePoints = before.resumePoints;
    // The resume points belong to the page before the edit. This tells up to where both pages hold
    // the same text.
    settings.unchangedBefore = at;
    qsizetype charactersRead = 0;
    // Counts what is asked for, a range read twice counting twice. The view points into page,
    // which must not change during the call.
    const PreviewPage again = RenderPreview(PageLines(page), [&](qsizetype from, qsizetype to) {
        charactersRead += to - from;
        return QStringView(page).sliced(from, to - from);
    }, settings);
    QCOMPARE(again.html, fresh.html);
    QCOMPARE(again.firstLine, fresh.firstLine);
    if (line >= 990)
        QVERIFY2(charactersRead < page.size() / 10, qPrintable(QString::number(charactersRead)));
    // Its resume points are the preview's from scratch, as far as it read.
    QVERIFY(!again.resumePoints.empty());
    QCOMPARE(again.resumePoints, std::vector<qsizetype>(fresh.resumePoints.begin(),
                                                        fresh.resumePoints.begin() + again.resumePoints.size()));
}

QTEST_GUILESS_MAIN(TestPagePreview)
#include "tst_pagepreview.moc"
