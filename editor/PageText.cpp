#include "editor/PageText.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// Lines a chunk holds as it is made; a chunk is split when it grows to twice
// that. An edit copies at most the chunks a snapshot still shares.
constexpr int ChunkLines = 512;

} // namespace

qsizetype TPageChunk::Chars() const
{
    if (IsLoaded())
        return starts.back() - starts.front() - Size();
    qsizetype chars = 0;
    for (const QString &line : lines)
        chars += line.size();
    return chars;
}

QString TPageSnapshot::Text() const
{
    QString text;
    Text(text);
    return text;
}

void TPageSnapshot::Text(QString &text) const
{
    if (m_whole && m_base.IsText()) {
        text = m_base.Text(); // the loaded page itself, shared
        return;
    }
    if (text.isDetached() && text.capacity() >= m_size && text.capacity() <= 2 * m_size + 1024)
        text.resize(m_size);
    else
        text = QString(m_size, Qt::Uninitialized);
    QChar *out = text.data();
    bool first = true;
    for (const auto &chunk : m_chunks) {
        if (chunk->IsLoaded()) {
            // The chunk's lines are one stretch of the loaded page.
            if (!first)
                *out++ = u'\n';
            first = false;
            out = m_base.CopyTo(chunk->starts.front(), chunk->starts.back() - 1, out);
            continue;
        }
        for (const QString &line : chunk->lines) {
            if (!first)
                *out++ = u'\n';
            first = false;
            out = std::copy(line.cbegin(), line.cend(), out);
        }
    }
}

PageLines TPageSnapshot::Lines() const
{
    std::vector<qsizetype> starts;
    starts.reserve(size_t(m_lineCount));
    qsizetype at = 0;
    for (const auto &chunk : m_chunks) {
        if (chunk->IsLoaded()) {
            const int base = chunk->starts.front();
            for (int i = 0; i < chunk->Size(); ++i)
                starts.push_back(at + chunk->starts[size_t(i)] - base);
            at += chunk->starts.back() - base;
            continue;
        }
        for (const QString &line : chunk->lines) {
            starts.push_back(at);
            at += line.size() + 1;
        }
    }
    return PageLines(std::move(starts), m_size);
}

QStringView TPageSnapshot::Read(const PageLines &lines, qsizetype from, qsizetype to, QString &buffer) const
{
    if (m_whole)
        return m_base.Read(from, to, buffer);
    if (from == 0 && to == m_size) {
        Text(buffer);
        return buffer;
    }
    buffer.resize(to - from);
    QChar *out = buffer.data();
    qsizetype left = to - from;
    const TextPoint point = lines.PointAt(from);
    qsizetype column = point.column;
    size_t chunk = 0;
    qsizetype index = point.line;
    while (chunk < m_chunks.size() && index >= m_chunks[chunk]->Size())
        index -= m_chunks[chunk++]->Size();
    while (left > 0 && chunk < m_chunks.size()) {
        const TPageChunk &lines = *m_chunks[chunk];
        qsizetype n = 0;
        if (lines.IsLoaded()) {
            const qsizetype start = lines.starts[size_t(index)] + column;
            n = std::min(left, lines.starts[size_t(index) + 1] - 1 - start);
            out = m_base.CopyTo(start, start + n, out);
        } else {
            const QString &line = lines.lines.at(index);
            n = std::min(left, line.size() - column);
            out = std::copy_n(line.constData() + column, n, out);
        }
        left -= n;
        if (left > 0) {
            *out++ = u'\n';
            --left;
        }
        column = 0;
        if (++index == lines.Size()) {
            index = 0;
            ++chunk;
        }
    }
    return buffer;
}

TPageText *TPageText::Of(QTextDocument *document)
{
    if (auto *text = Find(document))
        return text;
    return new TPageText(document);
}

TPageText *TPageText::Find(const QTextDocument *document)
{
    return document->findChild<TPageText *>(QString(), Qt::FindDirectChildrenOnly);
}

std::optional<QStringView> TPageText::FreshLine(int line, QString &buffer) const
{
    if (!m_changed.empty() || line < 0 || line >= m_lineCount)
        return std::nullopt;
    if (m_hintChunk >= m_chunks.size() || line < m_hintStart) {
        m_hintChunk = 0;
        m_hintStart = 0;
    }
    while (m_hintChunk < m_chunks.size() && line >= m_hintStart + m_chunks[m_hintChunk]->Size()) {
        m_hintStart += m_chunks[m_hintChunk]->Size();
        ++m_hintChunk;
    }
    if (m_hintChunk == m_chunks.size())
        return std::nullopt;
    const TPageChunk &chunk = *m_chunks[m_hintChunk];
    const size_t index = size_t(line - m_hintStart);
    if (chunk.IsLoaded())
        return m_base.Read(chunk.starts[index], chunk.starts[index + 1] - 1, buffer);
    return QStringView(chunk.lines[qsizetype(index)]);
}

TPageText::TPageText(QTextDocument *document) : QObject(document), m_document(document)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &TPageText::Step);
    connect(document, &QTextDocument::contentsChange, this, &TPageText::DocumentContentsChange);
    Rebuild();
}

// Every line stale: read again before the next snapshot.
void TPageText::Rebuild()
{
    m_chunks.clear();
    m_hintChunk = 0;
    m_hintStart = 0;
    m_base = {};
    m_loadedChunks = 0;
    m_whole = false;
    m_lineCount = 0;
    m_changed.clear();
    ReplaceLines(0, 0, m_document->blockCount());
    MarkChanged(0, m_lineCount - 1);
}

// The document tells where its text changed (from, and how many characters
// went and came there); how many line ends went follows from how many lines
// there were and are, so no old text is needed. Only the lines concerned are
// marked stale: nothing of the text is read here, on the typing path.
void TPageText::DocumentContentsChange(int from, int, int added)
{
    m_whole = false;
    const int lines = m_document->blockCount();
    const int last = m_document->characterCount() - 1;
    const int first = m_document->findBlock(std::clamp(from, 0, last)).blockNumber();
    const int end = m_document->findBlock(std::clamp(from + added, 0, last)).blockNumber();
    const int addedBreaks = end - first;
    const int removedBreaks = m_lineCount - lines + addedBreaks;
    if (first < 0 || end < first || removedBreaks < 0 || first + removedBreaks >= m_lineCount) {
        const int before = m_lineCount;
        Rebuild();
        emit LinesReplaced(0, before, m_lineCount);
        return;
    }
    if (removedBreaks == 0 && addedBreaks == 0) {
        MarkChanged(first, first);
        emit LinesReplaced(first, 1, 1);
        return;
    }
    ReplaceLines(first, removedBreaks + 1, addedBreaks + 1);
    // Stale ranges move with the lines after the change; those inside it go
    // with the lines they named.
    const int shift = addedBreaks - removedBreaks;
    const int removedLast = first + removedBreaks;
    std::vector<std::pair<int, int>> moved;
    moved.reserve(m_changed.size() + 2);
    for (auto [a, b] : m_changed) {
        if (a < first)
            moved.push_back({a, std::min(b, first - 1)});
        if (b > removedLast)
            moved.push_back({std::max(a, removedLast + 1) + shift, b + shift});
    }
    m_changed = std::move(moved);
    MarkChanged(first, first + addedBreaks);
    emit LinesReplaced(first, removedBreaks + 1, addedBreaks + 1);
}

void TPageText::MarkChanged(int first, int last)
{
    for (auto it = m_changed.rbegin(); it != m_changed.rend() && it - m_changed.rbegin() < 4; ++it) {
        if (it->first <= first && last <= it->second)
            return; // typing on one line: the same range again and again
    }
    m_changed.push_back({first, last});
    if (m_changed.size() > 256) {
        std::sort(m_changed.begin(), m_changed.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto &range : m_changed) {
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        m_changed = std::move(merged);
    }
}

void TPageText::Adopt(const LoadedPage &page)
{
    const qsizetype breaks = page.LineEndCount();
    // A line end the document makes of another character (a lone "\r", a
    // paragraph separator) adds a block; a "\r\n" it makes one line end of
    // drops a character: either way the counts differ.
    if (breaks + 1 != m_document->blockCount() || page.Size() != m_document->characterCount() - 1)
        return;
    std::vector<std::shared_ptr<TPageChunk>> chunks;
    chunks.reserve(size_t(breaks / ChunkLines + 1));
    auto chunk = std::make_shared<TPageChunk>();
    qsizetype start = 0;
    for (;;) {
        chunk->starts.push_back(int(start));
        qsizetype end = page.NextLineEnd(start);
        if (end < 0)
            end = page.Size();
        start = end + 1;
        if (chunk->starts.size() == ChunkLines || end == page.Size()) {
            chunk->starts.push_back(int(start));
            chunks.push_back(std::move(chunk));
            chunk = std::make_shared<TPageChunk>();
        }
        if (end == page.Size())
            break;
    }
    m_chunks = std::move(chunks);
    m_hintChunk = 0;
    m_hintStart = 0;
    m_base = page;
    m_loadedChunks = m_chunks.size();
    m_whole = true;
    m_lineCount = int(breaks + 1);
    m_changed.clear();
    emit PageAdopted();
    Step();
}

TPageText::Place TPageText::Locate(int line) const
{
    int start = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const int size = m_chunks[i]->Size();
        if (line < start + size)
            return {i, line - start};
        start += size;
    }
    return {m_chunks.size(), 0};
}

// A chunk that a snapshot still shares is copied before it changes; lines
// of the loaded page are read out of it first.
QList<QString> &TPageText::Writable(size_t chunk)
{
    if (m_chunks[chunk].use_count() > 1)
        m_chunks[chunk] = std::make_shared<TPageChunk>(*m_chunks[chunk]);
    TPageChunk &lines = *m_chunks[chunk];
    if (lines.IsLoaded()) {
        lines.lines.reserve(lines.Size());
        for (size_t i = 0; i + 1 < lines.starts.size(); ++i) {
            QString line(lines.starts[i + 1] - 1 - lines.starts[i], Qt::Uninitialized);
            m_base.CopyTo(lines.starts[i], lines.starts[i + 1] - 1, line.data());
            lines.lines.push_back(std::move(line));
        }
        lines.starts = {};
        NoteLoadedChunkGone();
    }
    return lines.lines;
}

// The loaded page is let go once no chunk refers to it.
void TPageText::NoteLoadedChunkGone()
{
    if (m_loadedChunks > 0 && --m_loadedChunks == 0)
        m_base = {};
}

// Lines first.. (removed of them) give way to added empty (stale) lines.
void TPageText::ReplaceLines(int first, int removed, int added)
{
    m_hintChunk = 0;
    m_hintStart = 0;
    Place place = Locate(first);
    int left = removed;
    while (left > 0 && place.chunk < m_chunks.size()) {
        QList<QString> &lines = Writable(place.chunk);
        const int count = std::min(left, int(lines.size()) - place.index);
        lines.remove(place.index, count);
        left -= count;
        if (lines.isEmpty()) {
            m_chunks.erase(m_chunks.begin() + qsizetype(place.chunk));
        } else if (left > 0) {
            ++place.chunk;
            place.index = 0;
        }
    }
    m_lineCount -= removed - left;
    if (added <= 0)
        return;
    place = Locate(first);
    if (place.chunk == m_chunks.size()) {
        if (m_chunks.empty() || m_chunks.back()->Size() >= 2 * ChunkLines) {
            m_chunks.push_back(std::make_shared<TPageChunk>());
        }
        place = {m_chunks.size() - 1, m_chunks.back()->Size()};
    }
    QList<QString> &lines = Writable(place.chunk);
    lines.insert(place.index, added, QString());
    m_lineCount += added;
    if (lines.size() >= 2 * ChunkLines) {
        // Split into chunks of ChunkLines.
        std::vector<std::shared_ptr<TPageChunk>> pieces;
        for (qsizetype at = 0; at < lines.size(); at += ChunkLines)
            pieces.push_back(std::make_shared<TPageChunk>(TPageChunk{lines.mid(at, ChunkLines), {}}));
        const auto at = m_chunks.begin() + qsizetype(place.chunk);
        m_chunks.erase(at);
        m_chunks.insert(m_chunks.begin() + qsizetype(place.chunk), pieces.begin(), pieces.end());
    }
}

// Reads stale lines from the document until none is left (true) or the
// budget is spent (< 0: no limit).
bool TPageText::ReadChanged(qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read every 64 lines, and every few hundred thousand
    // characters on long ones (a long line's pieces).
    constexpr qsizetype ClockChars = qsizetype(1) << 18;
    qsizetype unclocked = 0;
    while (!m_changed.empty()) {
        auto [first, last] = m_changed.back();
        m_changed.pop_back();
        last = std::min(last, m_lineCount - 1);
        if (first > last)
            continue;
        Place place = Locate(first);
        QTextBlock block = m_document->findBlockByNumber(first);
        for (int line = first; line <= last && block.isValid(); ++line, block = block.next()) {
            if (place.index >= m_chunks[place.chunk]->Size()) {
                ++place.chunk;
                place.index = 0;
            }
            Writable(place.chunk)[place.index++] = block.text();
            ++m_linesRead;
            unclocked += block.length();
            if (budgetMs >= 0 && ((line - first) % 64 == 63 || unclocked > ClockChars) && line < last) {
                unclocked = 0;
                if (clock.elapsed() >= budgetMs) {
                    m_changed.push_back({line + 1, last});
                    return false;
                }
            }
        }
    }
    return true;
}

// False when the copy turns out not to match the document (a change it was
// not told of): then it is read again whole.
bool TPageText::MakeSnapshot(TPageSnapshot &snapshot)
{
    snapshot = TPageSnapshot();
    qsizetype size = 0;
    snapshot.m_chunks.reserve(m_chunks.size());
    for (const auto &chunk : m_chunks) {
        size += chunk->Chars();
        snapshot.m_chunks.push_back(chunk);
    }
    size += std::max(0, m_lineCount - 1);
    if (m_lineCount != m_document->blockCount() || size != m_document->characterCount() - 1) {
        snapshot = TPageSnapshot();
        const int before = m_lineCount;
        Rebuild();
        emit LinesReplaced(0, before, m_lineCount);
        return false;
    }
    snapshot.m_size = size;
    snapshot.m_base = m_base;
    snapshot.m_whole = m_whole;
    snapshot.m_lineCount = m_lineCount;
    snapshot.m_revision = m_document->revision();
    return true;
}

TPageSnapshot TPageText::TakeNow()
{
    TPageSnapshot snapshot;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ReadChanged(-1);
        if (MakeSnapshot(snapshot))
            break;
    }
    return snapshot;
}

void TPageText::Take(QObject *receiver, std::function<void(const TPageSnapshot &)> ready)
{
    std::erase_if(m_requests, [receiver](const Request &r) { return !r.receiver || r.receiver == receiver; });
    m_requests.push_back({receiver, std::move(ready)});
    Step();
}

void TPageText::Step()
{
    m_stepTimer.stop();
    std::erase_if(m_requests, [](const Request &r) { return !r.receiver; });
    if (m_requests.empty())
        return;
    TPageSnapshot snapshot;
    if (!ReadChanged(SliceMs) || !MakeSnapshot(snapshot)) {
        m_stepTimer.start();
        return;
    }
    const std::vector<Request> requests = std::exchange(m_requests, {});
    for (const Request &request : requests) {
        if (request.receiver)
            request.ready(snapshot);
    }
}
