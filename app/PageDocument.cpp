#include "app/PageDocument.h"

#include "editor/SoftBreaks.h"
#include "markup/Cp1251.h"
#include "markup/PageFile.h"
#include "platform/FileBytes.h"
#include "platform/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

#include <xxhash.h>

namespace {

// Text goes into the document in parts of this many characters, so that a
// long page shows its progress while it loads.
constexpr qsizetype LoadChunk = qsizetype(1) << 20;
// From this size on a page loads in parts.
constexpr qsizetype LargePage = 4 * LoadChunk;

size_t ContentHash(QByteArrayView bytes)
{
    return size_t(XXH3_64bits(bytes.data(), size_t(bytes.size())));
}

TDocumentResult Failed(QString message)
{
    TDocumentResult result;
    result.status = TDocumentResult::Status::Failed;
    result.message = std::move(message);
    return result;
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
    return SoftBreaks::PageText(m_text);
}

void TPageDocument::SetFileName(const QString &fileName)
{
    // Announced also when unchanged: a page saved again under its own name
    // is shown the same way as one saved under a new one.
    m_fileName = fileName;
    emit FileNameChanged(m_fileName);
}

void TPageDocument::New()
{
    // setPlainText drops the undo history along with the text.
    m_text->setPlainText(QString());
    SoftBreaks::SetPresent(m_text, false);
    m_text->setModified(false);
    m_stamp = {};
    m_contentHash.reset();
    m_fileEncoding = PageEncoding::Cp1251;
    m_expectAbsent = false;
    SetFileName(UntitledName());
}

void TPageDocument::NewNamed(const QString &path)
{
    New();
    m_expectAbsent = true;
    SetFileName(QFileInfo(path).absoluteFilePath());
}

TDocumentResult TPageDocument::Load(const QString &path, const Progress &progress)
{
    const auto failure = [&path](const QString &reason) {
        return Failed(QStringLiteral("Не удалось открыть файл «%1».\n%2").arg(QDir::toNativeSeparators(path), reason));
    };
    // A pipe would block the window until someone writes to it, and a device
    // such as /dev/zero never ends: only regular files are pages.
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir())
        return failure(
            QStringLiteral("Это не обычный файл (канал, устройство или сокет), а открыть можно только файл."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    // The text control counts its characters in int.
    constexpr qint64 Limit = std::numeric_limits<int>::max() - 1;
    if (file.size() > Limit)
        return failure(QStringLiteral("Файл слишком велик для редактора."));
    // Asked for no more than the file holds (and one byte to see it grew):
    // read(Limit + 1) would reserve two gigabytes for any page first.
    QByteArray bytes = ReadFileBytes(file, std::min(file.size(), Limit) + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString());
    if (bytes.size() > Limit)
        return failure(QStringLiteral("Файл слишком велик для редактора."));
    file.close();
    const size_t hash = ContentHash(bytes);
    const PageEncoding encoding = GuessPageEncoding(bytes);
    // The bytes themselves become the page kept beside the document, at one
    // byte a character: the decoded page (twice the size) never exists whole,
    // only the part going into the document.
    FoldPageLineEnds(bytes);
    SetText(LoadedPage::FromFoldedCp1251(std::move(bytes)), progress);
    m_text->setModified(false);
    SetFileName(QFileInfo(path).absoluteFilePath());
    m_stamp = FileStamp::Of(m_fileName);
    m_contentHash = hash;
    m_fileEncoding = encoding;
    m_expectAbsent = false;
    emit Loaded(m_fileName);
    return {};
}

std::optional<QByteArray> TPageDocument::ReadLoadedBytes(TDocumentResult &result) const
{
    const auto failure = [this, &result](const QString &reason) {
        result = Failed(QStringLiteral("Не удалось прочитать файл «%1» заново.\n%2")
                            .arg(QDir::toNativeSeparators(m_fileName), reason));
        return std::nullopt;
    };
    const FileStamp now = FileStamp::Of(m_fileName);
    if (IsUntitled() || !m_contentHash || !m_stamp.IsValid() || !now.exists || !m_stamp.SameAs(now))
        return failure(QStringLiteral("Файл изменён, перемещён или удалён после того, как был открыт."));
    // Only a regular file: a pipe or device put in its place would block or
    // never end.
    if (!QFileInfo(m_fileName).isFile())
        return failure(QStringLiteral("Это не обычный файл."));
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    QByteArray bytes = ReadFileBytes(file, now.size + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(file.errorString());
    if (bytes.size() != now.size || ContentHash(bytes) != *m_contentHash)
        return failure(QStringLiteral("Файл изменён после того, как был открыт."));
    return bytes;
}

TDocumentResult TPageDocument::ReinterpretAsUtf8(const Progress &progress)
{
    TDocumentResult result;
    std::optional<QByteArray> bytes = ReadLoadedBytes(result);
    if (!bytes)
        return result;
    QString text = Utf8PageText(*bytes);
    bytes.reset();
    SetText(LoadedPage::FromText(std::move(text)), progress);
    // What is on disk is still the file as it was: only a save changes it.
    m_text->setModified(true);
    return {};
}

void TPageDocument::SetText(const LoadedPage &page, const Progress &progress)
{
    const qsizetype size = page.Size();
    // A line too long to lay out on every key goes in as pieces.
    const std::vector<qsizetype> pieces = SoftBreaks::PieceStarts(page);
    SoftBreaks::SetPresent(m_text, !pieces.empty());
    if (size < LargePage && pieces.empty()) {
        m_text->setPlainText(page.Text());
        emit TextReplaced(page);
        return;
    }
    const int chunks = int((size + LoadChunk - 1) / LoadChunk);
    // A page of a few long lines goes in at once, like any small page.
    const Progress report = size < LargePage ? Progress() : progress;
    if (report)
        report(0, chunks);
    m_text->setUndoRedoEnabled(false);
    m_text->clear();
    QTextCursor cursor(m_text);
    // Given, not taken from the cursor: right after a soft break the
    // cursor's format would be the break's.
    const QTextCharFormat plain;
    const QTextCharFormat soft = SoftBreaks::Format();
    auto piece = pieces.cbegin();
    QString buffer;
    for (int i = 0; i < chunks; ++i) {
        // The part read in place (or decoded into one buffer): the document
        // copies it into its own, so a copy of each part first is work and
        // memory for nothing.
        qsizetype from = i * LoadChunk;
        const qsizetype to = std::min(from + LoadChunk, size);
        const QStringView part = page.Read(from, to, buffer);
        // One change of the document for the part's pieces: the memo's
        // layout lays out a block changed alone at once, and all of them
        // would be laid out one by one.
        cursor.beginEditBlock();
        for (;;) {
            const qsizetype end = piece != pieces.cend() && *piece < to ? *piece : to;
            const QStringView text = part.sliced(from - i * LoadChunk, end - from);
            cursor.insertText(QString::fromRawData(text.data(), text.size()), plain);
            if (end == to)
                break;
            cursor.insertBlock(QTextBlockFormat(), soft);
            from = end;
            ++piece;
        }
        cursor.endEditBlock();
        if (report)
            report(i + 1, chunks);
    }
    m_text->setUndoRedoEnabled(true);
    emit TextReplaced(page);
}

void TPageDocument::Restore(const QString &text, const QString &fileName, const FileStamp &base,
                            const Progress &progress)
{
    SetText(LoadedPage::FromText(text), progress);
    m_stamp = base;
    m_contentHash.reset();
    m_fileEncoding = PageEncoding::Cp1251;
    m_expectAbsent = false;
    SetFileName(fileName.isEmpty() ? UntitledName() : fileName);
    // Set after the text: the text is what the user had not saved yet.
    m_text->setModified(true);
}

TDiskChange TPageDocument::CheckDisk()
{
    if (!IsUntitled() && m_expectAbsent)
        return QFileInfo::exists(m_fileName) ? TDiskChange::Changed : TDiskChange::None;
    if (IsUntitled() || !m_stamp.IsValid())
        return TDiskChange::None;
    const FileStamp now = FileStamp::Of(m_fileName);
    if (m_stamp.SameAs(now))
        return TDiskChange::None;
    if (!now.exists)
        return TDiskChange::Gone;
    // Touched, or copied back unchanged: the same bytes are no change.
    if (m_contentHash && now.size == m_stamp.size && QFileInfo(m_fileName).isFile()) {
        QFile file(m_fileName);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = ReadFileBytes(file, now.size + 1);
            if (bytes.size() == now.size && ContentHash(bytes) == *m_contentHash) {
                m_stamp = now;
                return TDiskChange::None;
            }
        }
    }
    return TDiskChange::Changed;
}

void TPageDocument::KeepTextOverDisk()
{
    m_stamp = FileStamp::Of(m_fileName);
    m_contentHash.reset();
    m_expectAbsent = false;
    m_text->setModified(true);
}

TDocumentResult TPageDocument::Save(bool overwriteChanged)
{
    Q_ASSERT(!IsUntitled());
    if (!overwriteChanged && CheckDisk() == TDiskChange::Changed) {
        TDocumentResult result;
        result.status = TDocumentResult::Status::ChangedOnDisk;
        result.message = QStringLiteral("Файл «%1» изменён другой программой после того, как был открыт.")
                             .arg(QDir::toNativeSeparators(m_fileName));
        return result;
    }
    TDocumentResult result = Write(m_fileName);
    if (result.Done())
        emit Saved(m_fileName);
    return result;
}

TDocumentResult TPageDocument::SaveAs(const QString &path)
{
    TDocumentResult result = Write(path);
    if (result.Done()) {
        SetFileName(QFileInfo(path).absoluteFilePath());
        emit Saved(m_fileName);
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
        // The document's position (see SoftBreaks), the page's line and column.
        result.position = SoftBreaks::DocumentPosition(m_text, bad);
        result.length = c.isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate() ? 2 : 1;
        result.character = text.mid(bad, result.length);
        const char32_t code = result.length == 2 ? QChar::surrogateToUcs4(c, text[bad + 1]) : c.unicode();
        const qsizetype lineStart = text.lastIndexOf(u'\n', bad) + 1;
        result.line = int(QStringView(text).first(lineStart).count(u'\n') + 1);
        result.column = int(bad - lineStart + 1);
        result.message = QStringLiteral("Символ «%1» (U+%2) в строке %3, столбце %4 нельзя записать в кодировке "
                                        "Windows-1251.\nФайл не сохранён: замените или удалите этот символ.")
                             .arg(result.character, QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                             .arg(result.line)
                             .arg(result.column);
        return result;
    }

    // Unbuffered: a 100 MB page is not copied once more into the device's
    // buffer. QSaveFile replaces the file only when everything is written.
    const QByteArray bytes = PageFileBytes(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteAll(file, bytes) || !file.commit())
        return Failed(QStringLiteral("Не удалось сохранить файл «%1».\n%2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    m_text->setModified(false);
    m_stamp = FileStamp::Of(path);
    m_contentHash = ContentHash(bytes);
    m_fileEncoding = PageEncoding::Cp1251;
    m_expectAbsent = false;
    return {};
}
