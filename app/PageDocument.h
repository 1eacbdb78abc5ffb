// TPageDocument: the page being edited: its file name, whether it has
// unsaved changes, and reading and writing it as a page file. It owns no
// window: it asks nothing and shows nothing, and reports failures as values
// that the main window shows.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTextDocument;

// What a load or a save came to. A failure leaves the text, the file name,
// the modified state and the file on disk as they were.
struct TDocumentResult
{
    enum class Status { Done, Failed, Unencodable };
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

// The file as the last load or save left it, to notice a change made on disk
// by someone else.
struct TFileStamp
{
    qint64 size = -1;
    QDateTime modified;

    bool IsValid() const { return size >= 0; }
    friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};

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

    // The full path of the file last opened or saved, or UntitledName().
    QString FileName() const { return m_fileName; }
    bool IsUntitled() const { return m_fileName == UntitledName(); }
    // The untitled name, or the file name without its folder.
    QString ShownName() const;

    bool IsModified() const;
    void SetModified(bool modified);

    // The size and time of the file when it was last loaded or saved;
    // invalid while untitled.
    TFileStamp DiskStamp() const { return m_stamp; }

    // An empty untitled page, unmodified, with a fresh undo history.
    void New();

    // Replaces the text with the page file at path and takes its name; the
    // undo history starts afresh. From a few megabytes on the text goes in
    // in parts, reported through progress.
    TDocumentResult Load(const QString &path, const Progress &progress = {});

    // Writes the text to the file named by FileName(); only for a named page.
    TDocumentResult Save();
    // Writes the text to path and takes its name.
    TDocumentResult SaveAs(const QString &path);

    // The whole text, lines separated by "\n", every character as it is
    // held (no-break spaces stay).
    QString Text() const;

signals:
    void FileNameChanged(const QString &fileName);
    void ModifiedChanged(bool modified);

private:
    TDocumentResult Write(const QString &path);
    void SetFileName(const QString &fileName);
    void TakeStamp();

    QTextDocument *m_text;
    QString m_fileName = UntitledName();
    TFileStamp m_stamp;
};
