// The copy of the page kept beside the memo for the checker and the preview:
// after any kind of edit a snapshot is exactly the page as saved, an edit
// reads only the lines it touched, and a snapshot does not change with
// later edits.
#include "editor/PageText.h"
#include "markup/PageFile.h"

#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace {

// The page as the program saves it: block texts with "\n" between them.
QString Saved(const QTextDocument &document)
{
    return document.toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

QString Lines(int count, const QString &word = QStringLiteral("строка"))
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1 %2 ^br^").arg(word).arg(i);
    return lines.join(u'\n');
}

using Edit = std::function<void(QTextDocument &)>;

void Insert(QTextDocument &document, int position, const QString &text)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.insertText(text);
}

void Remove(QTextDocument &document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

int LineStart(const QTextDocument &document, int line)
{
    return document.findBlockByNumber(line).position();
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void snapshotIsThePageAfterEdits_data();
    void snapshotIsThePageAfterEdits();
    void editReadsOnlyItsLines();
    void snapshotKeepsItsText();
    void textIntoReusesMemory_data();
    void textIntoReusesMemory();
    void largeChangeTakenInSlices();
    void loadedPageIsAdopted_data();
    void loadedPageIsAdopted();
};

void TestPageText::snapshotIsThePageAfterEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edit>("edit");
    const QString page = Lines(3000);
    QTest::newRow("typing in a line") << page << Edit([](QTextDocument &d) {
        for (int i = 0; i < 5; ++i)
            Insert(d, LineStart(d, 1500) + 3, QStringLiteral("x"));
    });
    QTest::newRow("line broken in two") << page << Edit([](QTextDocument &d) { Insert(d, LineStart(d, 700) + 4, QStringLiteral("\n")); });
    QTest::newRow("lines joined") << page << Edit([](QTextDocument &d) { Remove(d, LineStart(d, 701) - 1, LineStart(d, 701)); });
    QTest::newRow("lines across chunks removed") << page << Edit([](QTextDocument &d) {
        Remove(d, LineStart(d, 100) + 2, LineStart(d, 2100) + 5);
    });
    QTest::newRow("many lines pasted") << page << Edit([](QTextDocument &d) {
        Insert(d, LineStart(d, 10) + 1, Lines(5000, QStringLiteral("paste")) + u'\n');
    });
    QTest::newRow("edits then undo and redo") << page << Edit([](QTextDocument &d) {
        Insert(d, LineStart(d, 5), QStringLiteral("a\nb\nc"));
        Remove(d, LineStart(d, 2000), LineStart(d, 2003));
        d.undo();
        d.undo();
        d.redo();
    });
    QTest::newRow("one edit block of several changes") << page << Edit([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.beginEditBlock();
        cursor.setPosition(LineStart(d, 2500));
        cursor.insertText(QStringLiteral("one\ntwo"));
        cursor.setPosition(LineStart(d, 3));
        cursor.setPosition(LineStart(d, 9), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    });
    QTest::newRow("everything removed") << page << Edit([](QTextDocument &d) { Remove(d, 0, d.characterCount() - 1); });
    QTest::newRow("text set anew") << page << Edit([](QTextDocument &d) { d.setPlainText(Lines(10)); });
    QTest::newRow("edit at the very end") << page << Edit([](QTextDocument &d) {
        Insert(d, d.characterCount() - 1, QStringLiteral("\n\nlast"));
    });
    QTest::newRow("no-break spaces kept") << QStringLiteral("a\u00a0b\nc") << Edit([](QTextDocument &d) {
        Insert(d, 1, QStringLiteral("\u00a0"));
    });
}

namespace {

// A snapshot's line map and its parts read without a join are the page's.
void VerifyPartsRead(const TPageSnapshot &snapshot, const QString &page)
{
    const PageLines lines = snapshot.Lines();
    const PageLines expected(page);
    QCOMPARE(lines.Size(), page.size());
    QCOMPARE(lines.LineCount(), expected.LineCount());
    for (int line = 0; line < expected.LineCount(); line += std::max(1, expected.LineCount() / 97))
        QCOMPARE(lines.LineStart(line), expected.LineStart(line));
    const qsizetype size = page.size();
    const qsizetype middle = expected.LineStart(expected.LineCount() / 2);
    const qsizetype lineEnd = page.indexOf(u'\n');
    const std::pair<qsizetype, qsizetype> ranges[] = {
        {0, size}, {0, 0}, {size, size}, {0, std::min<qsizetype>(size, 7)}, {middle, std::min(size, middle + 5000)},
        {size / 3, size / 3 + (size - size / 3) / 2}, {std::max<qsizetype>(lineEnd, 0), size}, {size / 2, size}};
    QString buffer;
    for (const auto &[from, to] : ranges)
        QCOMPARE(snapshot.Read(lines, from, to, buffer).toString(), page.sliced(from, to - from));
}

} // namespace

void TestPageText::snapshotIsThePageAfterEdits()
{
    QFETCH(QString, text);
    QFETCH(Edit, edit);
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(text);
    TPageText *copy = TPageText::Of(&document);
    QCOMPARE(TPageText::Of(&document), copy);
    QCOMPARE(copy->TakeNow().Text(), Saved(document));
    edit(document);
    const TPageSnapshot snapshot = copy->TakeNow();
    QCOMPARE(snapshot.Text(), Saved(document));
    QCOMPARE(snapshot.LineCount(), document.blockCount());
    QCOMPARE(snapshot.Revision(), document.revision());
    VerifyPartsRead(snapshot, Saved(document));
}

void TestPageText::editReadsOnlyItsLines()
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(Lines(20000));
    TPageText *copy = TPageText::Of(&document);
    copy->TakeNow();
    const qint64 before = copy->LinesRead();
    QSignalSpy replaced(copy, &TPageText::LinesReplaced);
    Insert(document, LineStart(document, 9000) + 2, QStringLiteral("typed"));
    Insert(document, LineStart(document, 9000) + 2, QStringLiteral("\n"));
    QCOMPARE(replaced.size(), 2);
    QCOMPARE(replaced[0], (QVariantList{9000, 1, 1}));
    QCOMPARE(replaced[1], (QVariantList{9000, 1, 2}));
    QCOMPARE(copy->TakeNow().Text(), Saved(document));
    QCOMPARE(copy->LinesRead() - before, 2);
}

void TestPageText::snapshotKeepsItsText()
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(Lines(2000));
    const QString original = Saved(document);
    const TPageSnapshot snapshot = TPageText::Of(&document)->TakeNow();
    Insert(document, LineStart(document, 1000), QStringLiteral("changed\n"));
    Remove(document, 0, LineStart(document, 3));
    QCOMPARE(TPageText::Of(&document)->TakeNow().Text(), Saved(document));
    QCOMPARE(snapshot.Text(), original);
}

void TestPageText::textIntoReusesMemory_data()
{
    QTest::addColumn<qsizetype>("reserved");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("reused");
    const qsizetype page = Lines(2000).size();
    QTest::newRow("empty string") << qsizetype(0) << false << false;
    QTest::newRow("last page's memory, a little larger") << page + 100 << false << true;
    QTest::newRow("memory just large enough") << page << false << true;
    QTest::newRow("memory too small") << page / 2 << false << false;
    QTest::newRow("memory far too large") << 3 * page << false << false;
    QTest::newRow("memory shared with another string") << page + 100 << true << false;
}

// A worker joining the page again and again writes into the same memory,
// never into memory another string still shows.
void TestPageText::textIntoReusesMemory()
{
    QFETCH(qsizetype, reserved);
    QFETCH(bool, shared);
    QFETCH(bool, reused);
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(Lines(2000));
    QString text(QStringLiteral("old"));
    text.reserve(reserved);
    const QString other = shared ? text : QString();
    const QChar *memory = text.constData();

    TPageText::Of(&document)->TakeNow().Text(text);
    QCOMPARE(text, Saved(document));
    QCOMPARE(text.constData() == memory, reused);
    if (shared)
        QCOMPARE(other, QStringLiteral("old"));
}

// A page just set: every line is read again, a slice at a time between
// other events, and the answer comes when all are read.
void TestPageText::largeChangeTakenInSlices()
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    TPageText *copy = TPageText::Of(&document);
    document.setPlainText(Lines(300000));
    QObject receiver;
    QString taken;
    bool answered = false;
    copy->Take(&receiver, [&](const TPageSnapshot &snapshot) {
        taken = snapshot.Text();
        answered = true;
    });
    QVERIFY(copy->IsTaking());
    QVERIFY(!answered); // not at once: the window's thread goes on between slices
    QTRY_VERIFY(answered);
    QCOMPARE(taken, Saved(document));
    // A receiver that goes takes its request with it.
    document.setPlainText(Lines(300000, QStringLiteral("again")));
    bool answeredGone = false;
    {
        QObject gone;
        copy->Take(&gone, [&answeredGone](const TPageSnapshot &) { answeredGone = true; });
        QVERIFY(copy->IsTaking());
    }
    QTRY_VERIFY(!copy->IsTaking());
    QVERIFY(!answeredGone);
    // A page adopted as it is loaded answers a waiting request at once.
    const QString loaded = Lines(300000, QStringLiteral("loaded"));
    document.setPlainText(loaded);
    answered = false;
    copy->Take(&receiver, [&](const TPageSnapshot &snapshot) {
        taken = snapshot.Text();
        answered = true;
    });
    QVERIFY(!answered);
    copy->Adopt(LoadedPage::FromText(loaded));
    QVERIFY(answered);
    QCOMPARE(taken.constData(), loaded.constData());
}

void TestPageText::loadedPageIsAdopted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asFile");
    QTest::addColumn<bool>("adopted");
    const std::pair<const char *, QString> pages[] = {
        {"page of many lines", Lines(3000)},
        {"empty page", QString()},
        {"empty lines at the end", QStringLiteral("a\n\n")},
        {"no-break spaces", QStringLiteral("a\u00a0b\n\u00a0")},
        {"CR LF line ends", QStringLiteral("a\r\nb\nc")},
        {"lone CR", QStringLiteral("a\rb\nc")},
        {"paragraph separator", QStringLiteral("a\u2029b")},
    };
    for (const auto &[name, text] : pages) {
        // The document reads these as line ends of its own: its lines are
        // not the text's, so they are read from it.
        const bool otherLineEnds = text.contains(u'\r') || text.contains(QChar::ParagraphSeparator);
        QTest::addRow("%s, text", name) << text << false << !otherLineEnds;
        // A Windows-1251 file's bytes, its line ends folded as it is read:
        // always the document's lines.
        QTest::addRow("%s, Windows-1251 file", name) << text << true << true;
    }
}

// A page just loaded is taken from the text it was loaded from: no line is
// read from the document and the snapshot is that text itself, not a copy;
// edits then read their lines only.
void TestPageText::loadedPageIsAdopted()
{
    QFETCH(QString, text);
    QFETCH(bool, asFile);
    QFETCH(bool, adopted);
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    TPageText *copy = TPageText::Of(&document);
    LoadedPage loaded = LoadedPage::FromText(text);
    if (asFile) {
        QByteArray bytes = PageFileBytes(text);
        text = PageFileText(bytes);
        FoldPageLineEnds(bytes);
        loaded = LoadedPage::FromFoldedCp1251(bytes);
    }
    document.setPlainText(text);
    const qint64 before = copy->LinesRead();
    copy->Adopt(loaded);
    const TPageSnapshot first = copy->TakeNow();
    QCOMPARE(first.Text(), Saved(document));
    QCOMPARE(first.LineCount(), document.blockCount());
    VerifyPartsRead(first, Saved(document));
    if (adopted)
        QCOMPARE(copy->LinesRead(), before);
    if (adopted && !asFile)
        QCOMPARE(first.Text().constData(), text.constData());
    // Its lines are there to read as the document has them, in any order,
    // until an edit that is not read yet.
    const auto freshLinesAreTheDocuments = [&document, copy] {
        QString buffer;
        for (const int line : {0, document.blockCount() - 1, document.blockCount() / 2, 1, document.blockCount()}) {
            const std::optional<QStringView> fresh = copy->FreshLine(line, buffer);
            if (line == document.blockCount())
                QVERIFY(!fresh);
            else
                QCOMPARE(fresh ? fresh->toString() : QStringLiteral("(none)"), document.findBlockByNumber(line).text());
        }
    };
    freshLinesAreTheDocuments();
    const QString firstText = first.Text();
    QString buffer;
    Insert(document, 0, QStringLiteral("x"));
    QVERIFY(!copy->FreshLine(0, buffer));
    Insert(document, document.characterCount() - 1, QStringLiteral("\nlast"));
    const qint64 beforeEdits = copy->LinesRead();
    const TPageSnapshot edited = copy->TakeNow();
    QCOMPARE(edited.Text(), Saved(document));
    VerifyPartsRead(edited, Saved(document)); // lines read and lines of the loaded page together
    freshLinesAreTheDocuments();
    QVERIFY(copy->LinesRead() - beforeEdits <= 3);
    QCOMPARE(first.Text(), firstText); // the earlier snapshot keeps its text
}

QTEST_MAIN(TestPageText)
#include "tst_pagetext.moc"
