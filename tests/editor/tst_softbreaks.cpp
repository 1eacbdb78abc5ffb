// Long lines held as pieces: a page loads into pieces cut after blanks, and
// whatever the user does to it, the page that is saved, copied or kept for
// recovery is the page with those edits, never with a line break added or
// lost where a piece ends.
#include "app/PageDocument.h"
#include "editor/Memo.h"
#include "editor/SoftBreaks.h"
#include "markup/PageFile.h"

#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Words of ordinary page text with markup, wrapped into one line of at
// least length characters.
QString LongLine(qsizetype length, const QString &word = QStringLiteral("слово"))
{
    QString line;
    for (int i = 0; line.size() < length; ++i)
        line += QStringLiteral("%1 ^url^http://example.org/%2^%2^ ").arg(word).arg(i);
    return line;
}

// The page position of a document position: the soft breaks before it are
// no characters of the page.
int PagePosition(const QTextDocument *document, int position)
{
    int breaks = 0;
    for (int at : SoftBreaks::Positions(document, 0, position))
        breaks += at < position ? 1 : 0;
    return position - breaks;
}

} // namespace

class TestSoftBreaks : public QObject
{
    Q_OBJECT

private slots:
    void piecesOfAPage_data();
    void piecesOfAPage();
    void pageLoadsAsPiecesAndSavesWhole();
    void loadLaysOutNoPiece();
    void editsKeepThePage();
    void emptiedPieceTakesPlainText();
    void stepsGoOverAPieceEnd();
    void wordDeletionsAsOnTheWholeLine_data();
    void wordDeletionsAsOnTheWholeLine();
    void copyAndUnencodableCharacterSeeThePage();
    void pieceEndsMarkedWithoutWrap();

private:
    QTemporaryDir m_dir;
};

void TestSoftBreaks::piecesOfAPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("afterBlank"); // every piece ends with a blank

    const QString atLimit = QString(SoftBreaks::SplitFrom, u'a');
    QTest::newRow("short lines") << QStringLiteral("one\ntwo\n") << true;
    QTest::newRow("a line just short enough") << atLimit + QStringLiteral("\nb") << true;
    QTest::newRow("long line of words") << LongLine(5 * SoftBreaks::SplitFrom) << true;
    QTest::newRow("long line between short ones")
        << QStringLiteral("первая\n") + LongLine(SoftBreaks::SplitFrom + 1) + QStringLiteral("\nпоследняя\n") << true;
    QTest::newRow("no blanks: cut after a delimiter")
        << QString(LongLine(2 * SoftBreaks::SplitFrom)).replace(u' ', u'^') << false;
    // One endless word: cut at the piece length, but never inside a pair.
    QString pairs;
    while (pairs.size() < 2 * SoftBreaks::SplitFrom)
        pairs += QStringLiteral("a\U0001F600");
    QTest::newRow("one word of surrogate pairs") << pairs << false;
}

void TestSoftBreaks::piecesOfAPage()
{
    QFETCH(QString, page);
    QFETCH(bool, afterBlank);
    const std::vector<qsizetype> starts = SoftBreaks::PieceStarts(LoadedPage::FromText(page));
    qsizetype lineStart = 0;
    qsizetype previous = 0;
    for (qsizetype start : starts) {
        const qsizetype lineEnd = page.indexOf(u'\n', start) < 0 ? page.size() : page.indexOf(u'\n', start);
        lineStart = page.lastIndexOf(u'\n', start - 1) + 1;
        QVERIFY(lineEnd - lineStart > SoftBreaks::SplitFrom);
        const qsizetype pieceStart = std::max(previous, lineStart);
        QVERIFY2(start - pieceStart <= SoftBreaks::PieceLength && start - pieceStart > 0,
                 qPrintable(QString::number(start)));
        QVERIFY(start < lineEnd);
        QVERIFY(!page[start].isLowSurrogate());
        if (afterBlank)
            QCOMPARE(page[start - 1], u' ');
        previous = start;
    }
    // Every long line is cut down to pieces no longer than the longest.
    qsizetype from = 0;
    size_t next = 0;
    for (qsizetype i = 0; i <= page.size(); ++i) {
        if (i == page.size() || page[i] == u'\n' || (next < starts.size() && starts[next] == i)) {
            QVERIFY(i - from <= std::max(SoftBreaks::PieceLength, SoftBreaks::SplitFrom));
            if (next < starts.size() && starts[next] == i) {
                QVERIFY(i - from <= SoftBreaks::PieceLength);
                ++next;
            }
            from = i + (i < page.size() && page[i] == u'\n' ? 1 : 0);
        }
    }
    QCOMPARE(next, starts.size());
}

// Both ways a page comes in (a file's bytes, and text: a recovery) give the
// same pieces; the save writes the file's bytes back unchanged.
void TestSoftBreaks::pageLoadsAsPiecesAndSavesWhole()
{
    const QString page = QStringLiteral("^br^\n") + LongLine(3 * SoftBreaks::SplitFrom, QStringLiteral("слово\u00a0")) +
                         QStringLiteral("\nконец");
    const QString path = m_dir.filePath(QStringLiteral("long.lm"));
    const QByteArray bytes = PageFileBytes(page);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTextDocument document;
    TPageDocument pageDocument(&document);
    QVERIFY(pageDocument.Load(path).Done());
    const int blocks = document.blockCount();
    QVERIFY(blocks >= 2 + 3 * SoftBreaks::SplitFrom / SoftBreaks::PieceLength);
    QVERIFY(SoftBreaks::Present(&document));
    QVERIFY(!SoftBreaks::Continues(document.findBlockByNumber(1)));
    QVERIFY(SoftBreaks::Continues(document.findBlockByNumber(2)));
    QVERIFY(!SoftBreaks::Continues(document.lastBlock()));
    QVERIFY(!document.isUndoAvailable());
    QCOMPARE(pageDocument.Text(), page);
    QVERIFY(pageDocument.Save().Done());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    pageDocument.Restore(page, path, pageDocument.DiskStamp());
    QCOMPARE(document.blockCount(), blocks);
    QCOMPARE(pageDocument.Text(), page);

    // A page without long lines holds none.
    pageDocument.Restore(QStringLiteral("a\nb"), path, pageDocument.DiskStamp());
    QVERIFY(!SoftBreaks::Present(&document));
    QCOMPARE(pageDocument.Text(), QStringLiteral("a\nb"));
}

// The pieces go into the memo's document without being coloured and laid out
// one by one (the whole line's shaping, for nothing shown).
void TestSoftBreaks::loadLaysOutNoPiece()
{
    TMemo memo;
    TPageDocument pageDocument(memo.document());
    pageDocument.Restore(LongLine(8 * SoftBreaks::SplitFrom), QString(), {});
    // Each would be coloured just before its layout.
    const qint64 coloured = memo.HighlightLayout()->ColouredBlockCount();
    QVERIFY2(coloured <= 8, qPrintable(QString::number(coloured))); // of some 50 pieces
}

// Random edits through the memo's keys, many of them where pieces meet,
// each done also to the page as a string: the page saved is that string
// after every edit, and after undoing and redoing them all.
void TestSoftBreaks::editsKeepThePage()
{
    TMemo memo;
    memo.resize(600, 400);
    TPageDocument pageDocument(memo.document());
    const QString original =
        QStringLiteral("начало\n") + LongLine(4 * SoftBreaks::SplitFrom) + QStringLiteral("\nконец");
    pageDocument.Restore(original, QString(), {});
    QTextDocument *document = memo.document();
    QString page = original;
    QRandomGenerator random(7);

    auto place = [&](bool nearBreak) {
        const std::vector<int> breaks = SoftBreaks::Positions(document, 0, document->characterCount());
        if (nearBreak && !breaks.empty()) {
            const int at = breaks[random.bounded(int(breaks.size()))] + random.bounded(-2, 3);
            return std::clamp(at, 0, document->characterCount() - 1);
        }
        return int(random.bounded(document->characterCount()));
    };
    auto caretAt = [&](int position, int anchor = -1) {
        QTextCursor cursor(document);
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        memo.setTextCursor(cursor);
    };

    const auto breakCount = [&] { return SoftBreaks::Positions(document, 0, document->characterCount()).size(); };
    int across = 0; // edits that took a break away
    for (int step = 0; step < 200; ++step) {
        const size_t breaks = breakCount();
        const int position = place(random.bounded(4) != 0);
        const int p = PagePosition(document, position);
        const int kind = random.bounded(7);
        QString what;
        switch (kind) {
        case 0:
            caretAt(position);
            QTest::keyClicks(&memo, QStringLiteral("x"));
            page.insert(p, u'x');
            what = QStringLiteral("type");
            break;
        case 1:
            caretAt(position);
            QTest::keyClick(&memo, Qt::Key_Return);
            page.insert(p, u'\n');
            what = QStringLiteral("enter");
            break;
        case 2:
            caretAt(position);
            QTest::keyClick(&memo, Qt::Key_Backspace);
            if (p > 0)
                page.remove(p - 1, 1);
            what = QStringLiteral("backspace");
            break;
        case 3:
            caretAt(position);
            QTest::keyClick(&memo, Qt::Key_Delete);
            if (p < page.size())
                page.remove(p, 1);
            what = QStringLiteral("delete");
            break;
        case 4:
        case 5: {
            // A selection across the place, replaced by a key or removed.
            const int other = std::clamp(position + random.bounded(1, 41) * (random.bounded(2) ? 1 : -1), 0,
                                         document->characterCount() - 1);
            if (other == position)
                break;
            caretAt(position, other);
            const int from = PagePosition(document, std::min(position, other));
            const int to = PagePosition(document, std::max(position, other));
            if (kind == 4) {
                QTest::keyClicks(&memo, QStringLiteral("y"));
                page.replace(from, to - from, QStringLiteral("y"));
            } else {
                QTest::keyClick(&memo, Qt::Key_Backspace);
                page.remove(from, to - from);
            }
            what = kind == 4 ? QStringLiteral("replace") : QStringLiteral("remove");
            break;
        }
        default:
            caretAt(position);
            memo.InsertAtCaret(QStringLiteral("a\nb"));
            page.insert(p, QStringLiteral("a\nb"));
            what = QStringLiteral("insert");
        }
        memo.CaretLine(); // keys that wait go in
        QVERIFY2(pageDocument.Text() == page,
                 qPrintable(QStringLiteral("step %1: %2 at %3").arg(step).arg(what).arg(position)));
        across += breakCount() < breaks ? 1 : 0;
    }
    QVERIFY(across >= 10);
    while (document->isUndoAvailable())
        document->undo();
    QCOMPARE(pageDocument.Text(), original);
    while (document->isRedoAvailable())
        document->redo();
    QCOMPARE(pageDocument.Text(), page);
}

// A piece emptied of its text: what is typed there, a line break included,
// is plain text of the page, not part of the break before it.
void TestSoftBreaks::emptiedPieceTakesPlainText()
{
    TMemo memo;
    TPageDocument pageDocument(memo.document());
    const QString original = LongLine(SoftBreaks::SplitFrom + 1);
    pageDocument.Restore(original, QString(), {});
    QTextDocument *document = memo.document();
    const QTextBlock piece = document->findBlockByNumber(1);
    QVERIFY(SoftBreaks::Continues(piece));
    const QString pieceText = piece.text();
    const int start = piece.position();
    const int pageStart = PagePosition(document, start);

    enum Way { Keys, OverSelection, Insertion };
    for (Way way : {Keys, OverSelection, Insertion}) {
        pageDocument.Restore(original, QString(), {});
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(start + int(pieceText.size()), QTextCursor::KeepAnchor);
        QString expected = original;
        if (way == OverSelection) {
            // A selection from the piece before up to the emptied piece,
            // typed over.
            cursor.removeSelectedText();
            cursor.setPosition(start - 3);
            cursor.setPosition(start, QTextCursor::KeepAnchor);
            memo.setTextCursor(cursor);
            expected.replace(pageStart - 2, 2 + pieceText.size(),
                             QStringLiteral("ab\ncd")); // the break is no character
        } else {
            memo.setTextCursor(cursor);
            QTest::keyClick(&memo, Qt::Key_Delete);
            expected.replace(pageStart, pieceText.size(), QStringLiteral("ab\ncd"));
        }
        if (way == Insertion) {
            memo.InsertAtCaret(QStringLiteral("ab\ncd"));
        } else {
            QTest::keyClicks(&memo, QStringLiteral("ab"));
            QTest::keyClick(&memo, Qt::Key_Return);
            QTest::keyClicks(&memo, QStringLiteral("cd"));
        }
        QCOMPARE(pageDocument.Text(), expected);
    }
}

// The end of a piece and the start of the next are one place of the page: a
// step from either goes to the next character of the page.
void TestSoftBreaks::stepsGoOverAPieceEnd()
{
    TMemo memo;
    TPageDocument pageDocument(memo.document());
    const QString original = LongLine(SoftBreaks::SplitFrom + 1);
    pageDocument.Restore(original, QString(), {});
    QTextDocument *document = memo.document();
    const QTextBlock first = document->firstBlock();
    const QTextBlock second = first.next();
    QVERIFY(SoftBreaks::Continues(second));
    const int end = first.position() + first.length() - 1;
    const int page = PagePosition(document, end); // also that of second's start

    const auto caretAt = [&memo, document](int position) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        memo.setTextCursor(cursor);
    };
    for (int from : {end, second.position()}) {
        caretAt(from);
        QTest::keyClick(&memo, Qt::Key_Right);
        QCOMPARE(PagePosition(document, memo.textCursor().position()), page + 1);
        caretAt(from);
        QTest::keyClick(&memo, Qt::Key_Left);
        QCOMPARE(PagePosition(document, memo.textCursor().position()), page - 1);
        caretAt(from);
        QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(memo.SelectedText(), original.mid(page, 1));
    }
}

void TestSoftBreaks::wordDeletionsAsOnTheWholeLine_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("fromPieceEnd"); // else from the next piece's start
    QTest::newRow("Ctrl+Backspace at a piece's start") << Qt::Key_Backspace << false;
    QTest::newRow("Ctrl+Backspace at a piece's end") << Qt::Key_Backspace << true;
    QTest::newRow("Ctrl+Delete at a piece's end") << Qt::Key_Delete << true;
    QTest::newRow("Ctrl+Delete at a piece's start") << Qt::Key_Delete << false;
}

// A word deletion at a piece's end does what it does on the line held
// whole by a plain edit.
void TestSoftBreaks::wordDeletionsAsOnTheWholeLine()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, fromPieceEnd);
    TMemo memo;
    TPageDocument pageDocument(memo.document());
    const QString original = LongLine(SoftBreaks::SplitFrom + 1);
    pageDocument.Restore(original, QString(), {});
    const QTextBlock second = memo.document()->firstBlock().next();
    QVERIFY(SoftBreaks::Continues(second));
    const int page = PagePosition(memo.document(), second.position());
    QTextCursor cursor(memo.document());
    cursor.setPosition(fromPieceEnd ? second.position() - 1 : second.position());
    memo.setTextCursor(cursor);
    QTest::keyClick(&memo, key, Qt::ControlModifier);

    QPlainTextEdit whole;
    whole.setPlainText(original);
    cursor = QTextCursor(whole.document());
    cursor.setPosition(page);
    whole.setTextCursor(cursor);
    QTest::keyClick(&whole, key, Qt::ControlModifier);
    QVERIFY(whole.toPlainText() != original);
    QCOMPARE(pageDocument.Text(), whole.toPlainText());
}

// The clipboard gets a selection across pieces as the page has it; a
// character that cannot be saved is found where the document holds it, at
// the page's line and column.
void TestSoftBreaks::copyAndUnencodableCharacterSeeThePage()
{
    TMemo memo;
    TPageDocument pageDocument(memo.document());
    const QString line = LongLine(SoftBreaks::SplitFrom + 1);
    const QString original = line + QStringLiteral("\nstar \u2605");
    pageDocument.Restore(original, m_dir.filePath(QStringLiteral("star.lm")), {});
    QTextDocument *document = memo.document();
    const int breaks = int(SoftBreaks::Positions(document, 0, document->characterCount()).size());
    QVERIFY(breaks > 0);

    QTextCursor cursor(document);
    cursor.setPosition(100);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    QCOMPARE(memo.SelectedText(), original.mid(100));

    const TDocumentResult result = pageDocument.Save();
    QCOMPARE(result.status, TDocumentResult::Status::Unencodable);
    QCOMPARE(result.position, original.size() - 1 + breaks);
    QCOMPARE(document->characterAt(int(result.position)), QChar(0x2605));
    QCOMPARE(result.line, 2);
    QCOMPARE(result.column, 6);
}

// Without word wrap each piece is a line on screen: an arrow after a piece's
// end says the line goes on, and the widest piece's is in reach of the
// scroll bar. An ordinary line's end has none.
void TestSoftBreaks::pieceEndsMarkedWithoutWrap()
{
    TMemo memo;
    memo.resize(600, 400);
    TPageDocument pageDocument(memo.document());
    pageDocument.Restore(LongLine(SoftBreaks::SplitFrom + 1) + QStringLiteral("\nконец"), QString(), {});
    memo.SetWordWrap(false);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QTextDocument *document = memo.document();
    const qreal cell = QFontMetricsF(memo.font()).horizontalAdvance(u'x');

    // Whether anything is drawn in the cell and a quarter after the end of
    // block's line.
    const auto drawnAfterEnd = [&](const QTextBlock &block) {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock);
        const QRect end = memo.cursorRect(cursor);
        const QImage image = memo.viewport()->grab().toImage();
        const QRgb base = image.pixel(end.left() + 2, end.top());
        const int right = end.left() + int(cell * 1.25);
        if (right >= image.width())
            return false;
        for (int y = end.top(); y <= end.bottom(); ++y) {
            for (int x = end.left() + 2; x <= right; ++x) {
                if (image.pixel(x, y) != base)
                    return true;
            }
        }
        return false;
    };

    QTextBlock widest;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        if (SoftBreaks::Continues(block.next()) &&
            (!widest.isValid() ||
             block.layout()->lineAt(0).naturalTextWidth() > widest.layout()->lineAt(0).naturalTextWidth()))
            widest = block;
    }
    QVERIFY(widest.isValid());
    memo.horizontalScrollBar()->setValue(memo.horizontalScrollBar()->maximum());
    QVERIFY(drawnAfterEnd(widest));

    memo.horizontalScrollBar()->setValue(0);
    QVERIFY(!drawnAfterEnd(document->lastBlock()));
}

QTEST_MAIN(TestSoftBreaks)
#include "tst_softbreaks.moc"
