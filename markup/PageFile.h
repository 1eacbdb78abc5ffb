// The page file: Windows-1251 text without a byte-order mark, lines separated
// by CR LF. In memory a page's lines are separated by "\n".
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text of a page file's bytes. Every byte value has a character, so
// nothing is dropped; CR LF, a lone CR and a lone LF each become one "\n".
// Empty bytes give empty text.
QString PageFileText(QByteArrayView bytes);

// The bytes of a page file holding text: "\n" becomes CR LF, and no line
// break is added after the last line. Only valid when FirstNonCp1251(text)
// is -1; any other character would be written as "?". Empty text gives no
// bytes.
QByteArray PageFileBytes(QStringView text);

// A page's text as it was loaded, kept compactly beside the editor's own
// copy: a Windows-1251 file as its bytes, one byte a character with every
// line end already one "\n" (see FoldPageLineEnds), half the memory of the
// decoded text; any other page as its text. Copies share the data; read it on
// any thread.
class LoadedPage
{
public:
    LoadedPage() = default;
    static LoadedPage FromText(QString text);
    // folded: a page file's bytes after FoldPageLineEnds.
    static LoadedPage FromFoldedCp1251(QByteArray folded);

    qsizetype Size() const { return m_isText ? m_text.size() : m_bytes.size(); }
    // True when the page is held as its text (Read then gives views of it).
    bool IsText() const { return m_isText; }
    bool IsEmpty() const { return Size() == 0; }
    // The position of the first "\n" at or after from, or -1.
    qsizetype NextLineEnd(qsizetype from) const;
    qsizetype LineEndCount() const;
    // Characters from..to: a view of the page itself when it is held as
    // text, else decoded into buffer.
    QStringView Read(qsizetype from, qsizetype to, QString &buffer) const;
    // Writes characters from..to at out; returns where it stopped.
    QChar *CopyTo(qsizetype from, qsizetype to, QChar *out) const;
    // The whole text (shared when it is held as text).
    QString Text() const;

private:
    bool m_isText = true;
    QString m_text;
    QByteArray m_bytes;
};

// Turns a page file's CR LF, lone CR and lone LF into one "\n" each, in place:
// the bytes then decode one to one (DecodeCp1251) into PageFileText(bytes).
void FoldPageLineEnds(QByteArray &bytes);

// The page as one line: the lines of text, "\n"-separated, put end to end
// with nothing between them, so a trailing line break adds nothing. Blanks
// at line ends stay.
QString OneLinePage(QStringView text);
