/*
 * Keeps a sheet's cells as fixed-size records in one file and their texts end to end in another,
 * with the newest of both still in memory buffers. put either appends a record, changes the last
 * buffered one, or files the setting in the map m_later. Appending only ascending keys keeps the
 * records sorted, which get's binary search and readPart's merge rely on; both let an entry in
 * m_later win over the record. flush moves the buffers to the files and advances the flushed
 * counts, which tell readers where file ends and buffer begins. seal must come before several
 * threads call readPart.
 */
#include "cellspool.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/workbookfolder.h"
#include "export/xlsxfile.h"

#include <QDir>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tabulo::exporting {
namespace {

constexpr std::size_t kBufferRecords = 65536;   // 1 MiB of records
constexpr qsizetype kTextBufferBytes = 4 << 20; // 4 MiB of texts
// A minimum, not an exact size: a part ends at the first change of row once it has this many
// records. With rows of 10 cells that is after 32770 records.
constexpr std::uint64_t kPartRecords = 32768;   // cells in a part read at once

[[noreturn]] void spoolError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined, QStringLiteral("The sheet's cells: ") + what);
}

} // namespace

// Only meaningful for a Number cell; the other kinds keep a text position or an index in the same
// bits.
double SheetCell::number() const
{
    return std::bit_cast<double>(payload);
}

CellSpool::CellSpool() = default;

// Defined here because the header only declares FolderFile, and destroying the unique_ptr members
// needs the whole class.
CellSpool::~CellSpool() = default;

void CellSpool::openFiles()
{
    if (m_cellFile)
        return;
    const QString folder = workbookFolder();
    auto make = [&](const char *pattern) {
        auto file = std::make_unique<FolderFile>(folder, QLatin1String(pattern));
        file->create();
        return file;
    };
    m_cellFile = make(kCellsFileTemplate);
    m_textFile = make(kTextsFileTemplate);
}

void CellSpool::flush()
{
    // A spool that never held a cell makes no files.
    if (m_buffer.empty() && m_textBuffer.isEmpty())
        return;
    openFiles();
    const std::size_t bufferBytes = m_buffer.size() * sizeof(SheetCell);
    const std::size_t flushedBytes = m_flushedRecords * sizeof(SheetCell);
    const qint64 bytes = qint64(bufferBytes);
    // A failed write says why in the file that failed.
    if (!m_cellFile->seek(qint64(flushedBytes)) ||
        m_cellFile->write(reinterpret_cast<const char *>(m_buffer.data()), bytes) != bytes)
        m_cellFile->raiseFailure();
    // The seek is needed because reads through get share the file's position and may have moved
    // it.
    if (!m_textFile->seek(qint64(m_flushedText)) ||
        m_textFile->write(m_textBuffer) != m_textBuffer.size())
        m_textFile->raiseFailure();
    m_cellFile->flushOrRaise();
    m_textFile->flushOrRaise();
    // The counts advance only after both files took their bytes, and together with the clearing
    // below, so that an index or offset still leads to the same record or text.
    m_flushedRecords += m_buffer.size();
    m_flushedText += std::uint64_t(m_textBuffer.size());
    m_buffer.clear();
    m_textBuffer.clear();
}

void CellSpool::put(const SheetCell &given, QByteArrayView text)
{
    SheetCell cell = given;
    const std::uint64_t key = cell.key();
    const bool isText = cell.kind() == SheetCell::Text;
    // The last record can change in place while it is still in memory; a sealed
    // spool's last record is in the file, so a change to it is kept as a later one.
    const bool inPlace = m_any && key == m_lastKey && !m_buffer.empty();
    // After a cell at (5, 0), key 81920, one at (3, 2), key 49154, cannot be appended without
    // breaking the order, so it goes to m_later.
    if (m_later.count(key) || (m_any && key <= m_lastKey && !inPlace)) {
        Later &later = m_later[key];
        // A new entry has an empty text and takes nothing off; replacing "abc" by "hello" takes
        // off 3 and adds 5.
        m_laterTextBytes -= std::uint64_t(later.text.size());
        later.text = isText ? text.toByteArray() : QByteArray();
        m_laterTextBytes += std::uint64_t(later.text.size());
        if (isText)
            cell.payload = SheetCell::textPayload(0, std::uint32_t(text.size()));
        later.cell = cell;
        return;
    }
    if (inPlace) {
        if (isText) {
            // The new text goes to the end of the texts; the bytes of the one it replaces stay
            // behind, with no record pointing at them.
            cell.payload = SheetCell::textPayload(m_textSize, std::uint32_t(text.size()));
            m_textBuffer.append(text.data(), text.size());
            m_textSize += std::uint64_t(text.size());
        }
        m_buffer.back() = cell;
        return;
    }
    if (cell.kind() == SheetCell::Blank && cell.style == 0)
        return; // nothing was there to clear
    // Flushing before the append rather than after it leaves the newest record in the buffer,
    // where it can still be changed in place.
    if (m_buffer.size() >= kBufferRecords || m_textBuffer.size() >= kTextBufferBytes)
        flush();
    const std::uint32_t lastRow = std::uint32_t(m_lastKey >> SheetCell::kColumnBits);
    // The first part starts at row 0 whatever row the first record has, so that cells set later in
    // the rows above it still fall into a part. Further parts start only at a change of row, so no
    // row is split.
    if (m_marks.empty())
        m_marks.push_back({m_records, m_textSize, 0});
    else if (cell.row != lastRow && m_records - m_marks.back().record >= kPartRecords)
        m_marks.push_back({m_records, m_textSize, cell.row});
    if (isText) {
        cell.payload = SheetCell::textPayload(m_textSize, std::uint32_t(text.size()));
        m_textBuffer.append(text.data(), text.size());
        m_textSize += std::uint64_t(text.size());
    }
    m_buffer.push_back(cell);
    ++m_records;
    m_lastKey = key;
    m_any = true;
}

void CellSpool::restyle(int row, int col, std::uint16_t style)
{
    const std::uint64_t key = SheetCell::keyOf(row, col);
    if (auto it = m_later.find(key); it != m_later.end()) {
        it->second.cell.style = style;
        return;
    }
    if (m_any && key == m_lastKey && !m_buffer.empty()) {
        m_buffer.back().style = style;
        return;
    }
    // The cell is read whole and put back, since its record may already be in the file; put then
    // keeps it in m_later, or appends it when it lies past the last cell.
    QByteArray text;
    SheetCell cell = get(row, col, &text);
    cell.style = style;
    put(cell, text);
}

SheetCell CellSpool::recordAt(std::uint64_t index) const
{
    if (index >= m_flushedRecords)
        return m_buffer[std::size_t(index - m_flushedRecords)];
    SheetCell cell;
    readFile(*m_cellFile, index * sizeof(SheetCell), reinterpret_cast<char *>(&cell), sizeof cell);
    return cell;
}

QByteArray CellSpool::textAt(std::uint64_t offset, std::uint32_t length) const
{
    // A text is never split between file and buffer, because flush writes the whole text buffer,
    // so its offset alone decides where to read.
    if (offset >= m_flushedText)
        return m_textBuffer.mid(qsizetype(offset - m_flushedText), qsizetype(length));
    QByteArray text(qsizetype(length), Qt::Uninitialized);
    readFile(*m_textFile, offset, text.data(), length);
    return text;
}

void CellSpool::readFile(FolderFile &file, std::uint64_t offset, char *out,
                         std::uint64_t size) const
{
    // Seek and read must stay together under the lock, or another thread could move the position
    // between them. A short read counts as a failure.
    const std::lock_guard lock(m_fileMutex);
    if (!file.seek(qint64(offset)) || file.read(out, qint64(size)) != qint64(size))
        spoolError(QStringLiteral("they cannot be read back: %1").arg(file.errorString()));
}

void CellSpool::readRun(FolderFile *file, std::uint64_t flushed, const char *buffer,
                        std::uint64_t begin, std::uint64_t end, char *out) const
{
    if (begin >= end)
        return;
    // With flushed 160, the run from 128 to 192 takes 32 bytes from the file and 32 from the start
    // of the buffer. The file may be null while flushed is 0.
    if (begin < flushed)
        readFile(*file, begin, out, std::min(end, flushed) - begin);
    if (end > flushed) {
        const std::uint64_t from = std::max(begin, flushed);
        std::memcpy(out + (from - begin), buffer + (from - flushed), std::size_t(end - from));
    }
}

SheetCell CellSpool::get(int row, int col, QByteArray *text) const
{
    const std::uint64_t key = SheetCell::keyOf(row, col);
    const SheetCell none = SheetCell::make(row, col, SheetCell::Blank, 0, 0);
    if (auto it = m_later.find(key); it != m_later.end()) {
        if (text)
            *text = it->second.text;
        return it->second.cell;
    }
    if (!m_any || key > m_lastKey)
        return none;
    // The records are in ascending order of their keys.
    std::uint64_t low = 0, high = m_records;
    // Finds the first record whose key is not below the one sought; each probe of a flushed record
    // is a read from the file.
    while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (recordAt(mid).key() < key)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == m_records)
        return none;
    const SheetCell cell = recordAt(low);
    if (cell.key() != key)
        return none;
    if (text && cell.kind() == SheetCell::Text)
        *text = textAt(cell.textOffset(), cell.textLength());
    return cell;
}

void CellSpool::seal()
{
    flush();
}

std::size_t CellSpool::partCount() const
{
    // An empty sheet still has one part, which readPart returns without cells.
    return std::max<std::size_t>(1, m_marks.size());
}

CellSpool::Part CellSpool::readPart(std::size_t index) const
{
    Part part;
    // The largest row number marks the last part as open-ended; the other parts end where the next
    // one starts.
    part.endRow = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t recordBegin = 0, recordEnd = 0, textBegin = 0, textEnd = 0;
    if (!m_marks.empty()) {
        const Mark &mark = m_marks[index];
        const bool last = index + 1 == m_marks.size();
        part.firstRow = mark.row;
        recordBegin = mark.record;
        textBegin = mark.text;
        recordEnd = last ? m_records : m_marks[index + 1].record;
        textEnd = last ? m_textSize : m_marks[index + 1].text;
        if (!last)
            part.endRow = m_marks[index + 1].row;
    }
    std::vector<SheetCell> records(std::size_t(recordEnd - recordBegin));
    readRun(m_cellFile.get(), m_flushedRecords * sizeof(SheetCell),
            reinterpret_cast<const char *>(m_buffer.data()), recordBegin * sizeof(SheetCell),
            recordEnd * sizeof(SheetCell), reinterpret_cast<char *>(records.data()));
    part.texts.resize(qsizetype(textEnd - textBegin));
    readRun(m_textFile.get(), m_flushedText, m_textBuffer.constData(), textBegin, textEnd,
            part.texts.data());

    // The records in key order, each later setting in its turn: in place of the record
    // of its cell, or before the first record behind it.
    auto later = m_later.lower_bound(SheetCell::keyOf(int(part.firstRow), 0));
    const auto laterEnd = part.endRow == std::numeric_limits<std::uint32_t>::max()
                              ? m_later.end()
                              : m_later.lower_bound(SheetCell::keyOf(int(part.endRow), 0));
    part.cells.reserve(records.size());
    auto record = records.cbegin();
    while (record != records.cend() || later != laterEnd) {
        SheetCell cell;
        if (later != laterEnd && (record == records.cend() || later->first <= record->key())) {
            if (record != records.cend() && later->first == record->key())
                ++record; // the record the later setting replaces
            cell = later->second.cell;
            if (cell.kind() == SheetCell::Text) {
                // The stored offset was only a placeholder 0; the text now goes behind the part's
                // own texts and the offset follows it.
                cell.payload =
                    SheetCell::textPayload(std::uint64_t(part.texts.size()), cell.textLength());
                part.texts.append(later->second.text);
            }
            ++later;
        } else {
            // Offsets change from the whole text run to this part: with textBegin 1000, offset
            // 1040 becomes 40.
            cell = *record++;
            if (cell.kind() == SheetCell::Text)
                cell.payload =
                    SheetCell::textPayload(cell.textOffset() - textBegin, cell.textLength());
        }
        // A blank of style 0 stands for a removed cell and is dropped here; a blank with a style
        // is kept for its format.
        if (cell.kind() != SheetCell::Blank || cell.style != 0)
            part.cells.push_back(cell);
    }
    return part;
}

} // namespace tabulo::exporting
