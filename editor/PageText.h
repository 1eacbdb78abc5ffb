// TPageText: a copy of the memo's text kept line by line beside the document,
// so that work on other threads (the markup check, the page preview) gets
// the page without the window's thread copying all of it each time (some
// 200 ms for a page of 20 MB, during which the window cannot answer a key).
// An edit only notes which lines changed; they are read again when a
// snapshot is asked for, a few milliseconds at a time between other events
// when there are many. A page just loaded is adopted whole instead: its lines
// are places in the page as it was loaded (a Windows-1251 file's own bytes,
// at one byte a character), so the copy costs less than a second page of
// memory and a check of it reads that page as it is. A snapshot shares the
// lines it holds with the copy, so taking one costs next to nothing.
#pragma once

#include "markup/PageFile.h"
#include "markup/PageMarkup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

// A run of lines of the copy: read from the document, or, until one of them
// is edited, lines of the page as it was loaded.
struct TPageChunk
{
    QList<QString> lines;
    // Lines of the loaded page: where each starts in it, then one past the
    // last one's end; empty when lines holds the chunk's lines.
    std::vector<int> starts;

    bool IsLoaded() const { return !starts.empty(); }
    int Size() const { return IsLoaded() ? int(starts.size()) - 1 : int(lines.size()); }
    qsizetype Chars() const; // of its lines, line ends left out
};

// The text of a page at one moment; read it on any thread.
class TPageSnapshot
{
public:
    // The page as it is saved: its lines with "\n" between them (no-break
    // spaces stay). Positions are the document's.
    QString Text() const;
    // The same into text, reusing its memory when nothing else shares it and
    // it is large enough (and not more than twice too large): a worker that
    // joins a huge page again and again does not map and touch tens of
    // megabytes afresh each time.
    void Text(QString &text) const;
    // Where each line starts, without reading the text.
    PageLines Lines() const;
    // The page's characters from..to (lines is Lines()): a view of the loaded
    // page while it is unchanged and held as text, else of buffer filled
    // with them. A part of a huge page is read without joining the rest.
    QStringView Read(const PageLines &lines, qsizetype from, qsizetype to, QString &buffer) const;
    qsizetype Size() const { return m_size; }
    int LineCount() const { return m_lineCount; }
    // The document's revision when the snapshot was taken.
    int Revision() const { return m_revision; }

private:
    friend class TPageText;
    std::vector<std::shared_ptr<const TPageChunk>> m_chunks;
    // The loaded page the chunks may refer to; when whole, the page is that
    // page unchanged.
    LoadedPage m_base;
    bool m_whole = false;
    qsizetype m_size = 0;
    int m_lineCount = 0;
    int m_revision = -1;
};

class TPageText : public QObject
{
    Q_OBJECT

public:
    // The copy kept for document, made at the first call (the document owns
    // it), so that every reader shares it.
    static TPageText *Of(QTextDocument *document);
    // The copy of document when one is kept, else null.
    static TPageText *Find(const QTextDocument *document);

    // The text of line when the copy holds every line as the document has it
    // now (a page just adopted, or every edit read since), else nothing; for
    // a reader on the window's thread that would otherwise copy the line out
    // of the document. A view of the copy's line or of buffer filled with it;
    // quick for lines asked in order down the page; valid until the next
    // edit.
    std::optional<QStringView> FreshLine(int line, QString &buffer) const;

    // Calls ready on this thread with a snapshot of the text as it stands
    // once it is taken: at once when few lines changed since the last one,
    // else after the changed lines are read, in slices. A newer request of
    // the same receiver replaces its older one; a receiver that goes takes
    // its request with it.
    void Take(QObject *receiver, std::function<void(const TPageSnapshot &)> ready);
    // A snapshot now, every changed line read at once.
    TPageSnapshot TakeNow();
    // The document's whole text was just set to page ("\n"-separated, as
    // saved): the copy takes its lines from page without reading the
    // document. A page the document holds otherwise (a "\r" or another
    // character it reads as a line end) is left to be read as usual.
    void Adopt(const LoadedPage &page);
    // True while a request waits for its snapshot.
    bool IsTaking() const { return !m_requests.empty(); }

    // Lines read from the document since the copy was made (tests).
    qint64 LinesRead() const { return m_linesRead; }

signals:
    // After an edit: the lines first.. (removed of them, as they were) are
    // now added lines (at least one; 1 and 1 for an edit inside a line).
    void LinesReplaced(int first, int removed, int added);
    // A whole page was just loaded and adopted (after its LinesReplaced):
    // nobody is typing in it yet.
    void PageAdopted();

public:
    // The longest a slice of reading runs on the window's thread.
    static constexpr qint64 SliceMs = 8;

private:
    explicit TPageText(QTextDocument *document);
    struct Request
    {
        QPointer<QObject> receiver;
        std::function<void(const TPageSnapshot &)> ready;
    };
    struct Place
    {
        size_t chunk = 0;
        int index = 0;
    };

    void DocumentContentsChange(int from, int removed, int added);
    void Rebuild();
    void ReplaceLines(int first, int removed, int added);
    void MarkChanged(int first, int last);
    Place Locate(int line) const;
    QList<QString> &Writable(size_t chunk);
    void NoteLoadedChunkGone();
    bool ReadChanged(qint64 budgetMs);
    bool MakeSnapshot(TPageSnapshot &snapshot);
    void Step();

    QTextDocument *m_document;
    std::vector<std::shared_ptr<TPageChunk>> m_chunks;
    // The adopted page, while any chunk refers to it; whole until an edit.
    LoadedPage m_base;
    size_t m_loadedChunks = 0;
    bool m_whole = false;
    int m_lineCount = 0;
    // Line ranges (first, last; inclusive) whose text in the copy is stale.
    std::vector<std::pair<int, int>> m_changed;
    std::vector<Request> m_requests;
    // Where FreshLine found its last line: the chunk and its first line.
    mutable size_t m_hintChunk = 0;
    mutable int m_hintStart = 0;
    QTimer m_stepTimer;
    qint64 m_linesRead = 0;
};
