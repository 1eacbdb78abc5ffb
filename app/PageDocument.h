// TPageDocument: the page being edited: its file name, whether it has
// unsaved changes, and reading and writing it as a page file. It owns no
// window: it asks nothing and shows nothing, and reports failures as values
// that the main window shows.
#pragma once

#include "markup/PageFile.h"

#include "markup/PageEncoding.h"
#include "platform/FileStamp.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTextDocument;

// What a load or a save came to. A failure leaves the text, the file name,
// the modified state and the file on disk as they were.
struct TDocumentResult
{
    enum class Status { Done, Failed, Unencodable, ChangedOnDisk };
    Status status = Status::Done;
    // The text to show the user for a failure, whole; empty when done.
    QString message;
    // Unencodable: the first character Windows-1251 cannot hold, where it is
    // in the text (position and length in UTF-16 units, for selecting it) and
    // where the user sees it (line and column, both from 1).
    QString character;
    qsizetype position = -1;
    qsizetype length = 0;
    int line = 0;
    int column = 0;

    bool Done() const { return status == Status::Done; }
};

// What happened to the page's file on disk since it was last loaded or saved.
enum class TDiskChange { None, Changed, Gone };

class TPageDocument : public QObject
{
    Q_OBJECT

public:
    // Called while a large page loads: parts done so far (0 before the
    // first) of total parts.
    using Progress = std::function<void(int done, int total)>;

    // text is the memo's document; it must outlive this object.
    explicit TPageDocument(QTextDocument *text, QObject *parent = nullptr);

    // The name of a page not yet saved under a name of its own.
    static QString UntitledName();

    // The text itself, as the memo shows it.
    QTextDocument *TextDocument() const { return m_text; }

    // The full path of the file last opened or saved, or UntitledName().
    QString FileName() const { return m_fileName; }
    bool IsUntitled() const { return m_fileName == UntitledName(); }
    // The untitled name, or the file name without its folder.
    QString ShownName() const;

    bool IsModified() const;
    void SetModified(bool modified);

    // The file as the last load or save left it; invalid while untitled.
    FileStamp DiskStamp() const { return m_stamp; }

    // Compares the file on disk with what was last loaded or saved. Reads it
    // only when its size, time or identity differ, so a file merely touched
    // does not count as changed.
    TDiskChange CheckDisk();
    // Takes the file as it is now as what the text is based on: the user
    // chose to keep their text; it now differs from the file, so it counts
    // as unsaved.
    void KeepTextOverDisk();

    // An empty untitled page, unmodified, with a fresh undo history.
    void New();
    // An empty page named path, for a file that does not exist yet: a save
    // writes it there without asking for a name, but does not replace a
    // file that another program has made there meanwhile.
    void NewNamed(const QString &path);

    // Replaces the text with the page file at path and takes its name; the
    // undo history starts afresh. From a few megabytes on the text goes in
    // in parts, reported through progress.
    TDocumentResult Load(const QString &path, const Progress &progress = {});

    // Writes the text to the file named by FileName(); only for a named
    // page. A file changed on disk since it was read is not replaced
    // (ChangedOnDisk) unless overwriteChanged says so.
    TDocumentResult Save(bool overwriteChanged = false);
    // Writes the text to path and takes its name.
    TDocumentResult SaveAs(const QString &path);

    // The encoding the file's bytes appear to be in, as the last load found
    // it (GuessPageEncoding); Cp1251 for a page not loaded from a file or
    // written since.
    PageEncoding FileEncoding() const { return m_fileEncoding; }
    // Reads the file again and takes its bytes as UTF-8 (Utf8PageText): the
    // text is replaced, counts as unsaved, and is written as Windows-1251 by
    // the next save. Fails, changing nothing, when the file is no longer the
    // one loaded or is not a regular file.
    TDocumentResult ReinterpretAsUtf8(const Progress &progress = {});

    // Puts back a text recovered after a crash: an unsaved page with its
    // file name (empty for an untitled page), based on the file as it was
    // then, so a save still notices a change made on disk since.
    void Restore(const QString &text, const QString &fileName, const FileStamp &base, const Progress &progress = {});

    // The whole text, lines separated by "\n", every character as it is
    // held (no-break spaces stay).
    QString Text() const;

signals:
    void FileNameChanged(const QString &fileName);
    void ModifiedChanged(bool modified);
    // A file's text replaced the page (Load), or the text went to a file
    // (Save, SaveAs); fileName is the full path.
    void Loaded(const QString &fileName);
    void Saved(const QString &fileName);
    // The whole text was just replaced by page (a load, a recovery, a new
    // reading of the file), "\n"-separated as saved: a copy of the page can
    // take it from here rather than read the document again.
    void TextReplaced(const LoadedPage &page);

private:
    TDocumentResult Write(const QString &path);
    // The bytes of the file as it was loaded, read again; nullopt (with the
    // failure in result) when it is not the same file any more.
    std::optional<QByteArray> ReadLoadedBytes(TDocumentResult &result) const;
    void SetText(const LoadedPage &page, const Progress &progress);
    void SetFileName(const QString &fileName);

    QTextDocument *m_text;
    QString m_fileName = UntitledName();
    FileStamp m_stamp;
    // A hash of the bytes last read or written, to tell a touched file from
    // a changed one; unknown for a restored page.
    std::optional<size_t> m_contentHash;
    PageEncoding m_fileEncoding = PageEncoding::Cp1251;
    // Named by NewNamed and not written yet: a file appearing there is news.
    bool m_expectAbsent = false;
};
