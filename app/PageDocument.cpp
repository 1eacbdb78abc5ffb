#include "app/PageDocument.h"

#include "markup/Cp1251.h"
#include "markup/PageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace {

// Text goes into the document in parts of this many characters, so that a
// long page shows its progress while it loads.
constexpr qsizetype LoadChunk = qsizetype(1) << 20;
// From this size on a page loads in parts.
constexpr qsizetype LargePage = 4 * LoadChunk;

TDocumentResult Failed(QString message)
{
    TDocumentResult result;
    result.status = TDocumentResult::Status::Failed;
    result.message = std::move(message);
    return result;
}

// A write that the disk cuts short reports no error of its own; the next
// write of the rest fails with the reason (a full disk).
bool WriteAll(QIODevice &device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

TPageDocument::TPageDocument(QTextDocument *text, QObject *parent) : QObject(parent), m_text(text)
{
    Q_ASSERT(text);
    connect(m_text, &QTextDocument::modificationChanged, this, &TPageDocument::ModifiedChanged);
}

QString TPageDocument::UntitledName()
{
    return QStringLiteral("Без имени.lm");
}

QString TPageDocument::ShownName() const
{
    return IsUntitled() ? m_fileName : QFileInfo(m_fileName).fileName();
}

bool TPageDocument::IsModified() const
{
    return m_text->isModified();
}

void TPageDocument::SetModified(bool modified)
{
    m_text->setModified(modified);
}

QString TPageDocument::Text() const
{
    return m_text->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

void TPageDocument::SetFileName(const QString &fileName)
{
    // Announced also when unchanged: a page saved again under its own name
    // is shown the same way as one saved under a new one.
    m_fileName = fileName;
    emit FileNameChanged(m_fileName);
}

void TPageDocument::TakeStamp()
{
    const QFileInfo info(m_fileName);
    m_stamp = {info.size(), info.lastModified()};
}

void TPageDocument::New()
{
    // setPlainText drops the undo history along with the text.
    m_text->setPlainText(QString());
    m_text->setModified(false);
    m_stamp = {};
    SetFileName(UntitledName());
}

TDocumentResult TPageDocument::Load(const QString &path, const Progress &progress)
{
    const auto failure = [&path](const QString &reason) {
        return Failed(QStringLiteral("Не удалось открыть файл «%1».\n%2").arg(QDir::toNativeSeparators(path), reason));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    // The text control counts its characters in int.
    if (file.size() >= std::numeric_limits<int>::max())
        return failure(QStringLiteral("Файл слишком велик для редактора."));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString());
    file.close();
    const QString text = PageFileText(bytes);
    bytes.clear();

    if (text.size() < LargePage) {
        m_text->setPlainText(text);
    } else {
        const int chunks = int((text.size() + LoadChunk - 1) / LoadChunk);
        if (progress)
            progress(0, chunks);
        m_text->setUndoRedoEnabled(false);
        m_text->clear();
        QTextCursor cursor(m_text);
        for (int i = 0; i < chunks; ++i) {
            cursor.insertText(QStringView(text).mid(i * LoadChunk, LoadChunk).toString());
            if (progress)
                progress(i + 1, chunks);
        }
        m_text->setUndoRedoEnabled(true);
    }
    m_text->setModified(false);
    SetFileName(QFileInfo(path).absoluteFilePath());
    TakeStamp();
    return {};
}

TDocumentResult TPageDocument::Save()
{
    Q_ASSERT(!IsUntitled());
    return Write(m_fileName);
}

TDocumentResult TPageDocument::SaveAs(const QString &path)
{
    TDocumentResult result = Write(path);
    if (result.Done()) {
        SetFileName(QFileInfo(path).absoluteFilePath());
        TakeStamp();
    }
    return result;
}

TDocumentResult TPageDocument::Write(const QString &path)
{
    const QString text = Text();

    // Windows-1251 would write such a character as "?": refuse, and say
    // where it is.
    if (const qsizetype bad = FirstNonCp1251(text); bad >= 0) {
        const QChar c = text[bad];
        TDocumentResult result;
        result.status = TDocumentResult::Status::Unencodable;
        result.position = bad;
        result.length = c.isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate() ? 2 : 1;
        result.character = text.mid(bad, result.length);
        const char32_t code = result.length == 2 ? QChar::surrogateToUcs4(c, text[bad + 1]) : c.unicode();
        const QTextBlock block = m_text->findBlock(int(bad));
        result.line = block.blockNumber() + 1;
        result.column = int(bad - block.position() + 1);
        result.message = QStringLiteral("Символ «%1» (U+%2) в строке %3, столбце %4 нельзя записать в кодировке "
                                        "Windows-1251.\nФайл не сохранён: замените или удалите этот символ.")
                             .arg(result.character,
                                  QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                             .arg(result.line)
                             .arg(result.column);
        return result;
    }

    // Unbuffered: a 100 MB page is not copied once more into the device's
    // buffer. QSaveFile replaces the file only when everything is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(file, PageFileBytes(text)) ||
        !file.commit())
        return Failed(QStringLiteral("Не удалось сохранить файл «%1».\n%2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    m_text->setModified(false);
    if (path == m_fileName)
        TakeStamp();
    return {};
}
