// The grid's cell texts: rows of texts in one arena (text/rowtexts.h), one offset a row.
// A column's texts are one cell of every row, cellOf(col): a moved column keeps its cell.
//
// A loaded row is a short or long row, its texts packed. A change to a cell of a short
// row rewrites the row: in place when the text is no longer than before, at the end of
// the arena otherwise (in place again when the row is the arena's last). A row that no
// longer fits a short row, and a long row on its first change, turns into a refs row,
// whose cells then change one at a time as entries of their own. The bytes left behind
// are counted as garbage; when they are more than half of a large arena, the arena is
// written again with every row packed.
#include "core/error.h"
#include "grid/columnnumbers.h"
#include "grid/gridtexts.h"
#include "gridmodel.h"
#include "text/parallel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tabulo {

namespace {

constexpr std::size_t kRefsHeader = 5;

std::size_t entryBytes(const char *arena, std::uint32_t ref)
{
    if (!ref)
        return 0;
    int header;
    return readVarint(arena + ref, &header) + std::size_t(header);
}

// The cells of a row, from the first to count - 1, into the builder.
void gatherRow(const char *arena, std::uint32_t at, int count, RowBuilder &cells)
{
    cells.clear();
    for (int c = 0; c < count; ++c)
        cells.add(rowText(arena, at, c));
}

} // namespace

GridTexts GridModel::keepTexts(int row1, int row2, const std::vector<int> &cols) const
{
    GridTexts kept;
    row1 = std::max(row1, 0);
    row2 = std::min(row2, m_rows - 1);
    kept.m_arena = m_arena.share();
    kept.m_rowAt.reserve(std::size_t(std::max(0, row2 - row1 + 1)));
    for (int r = row1; r <= row2; ++r) {
        if (!(m_rowFlags[std::size_t(r)] & RowInfo::Hidden))
            kept.m_rowAt.push_back(m_rowAt[std::size_t(r)]);
    }
    for (int c : cols)
        kept.m_cells.push_back(c >= 0 && c < m_cols ? cellOf(c) : -1);
    return kept;
}

QString GridModel::TextMatrix(int row, int col) const
{
    return QString::fromUtf8(textUtf8(row, col));
}

void GridModel::setTextMatrix(int row, int col, const QString &text)
{
    if (!validCell(row, col))
        return;
    storeText(row, col, text.toUtf8());
    numbersCellChanged(row, col);
    raiseCellChanged(row, col);
    touch();
}

void GridModel::setTextUtf8(int row, int col, QByteArrayView utf8)
{
    if (!validCell(row, col))
        return;
    storeText(row, col, utf8);
    numbersCellChanged(row, col);
    raiseCellChanged(row, col);
    touch();
}

std::size_t GridModel::extendArena(std::size_t n)
{
    if (m_arena.size() + n + 8 > kMaxArenaSize)
        throw TabuloError(ErrorNumber::OutOfMemory,
                          QStringLiteral("Out of memory: the grid cannot hold more text."));
    return m_arena.extend(n);
}

void GridModel::storeText(int row, int col, QByteArrayView utf8)
{
    const char *base = m_arena.data();
    const bool inArena =
        !utf8.isEmpty() && utf8.data() >= base && utf8.data() < base + m_arena.size();
    // A text that lies in the arena itself is copied first where the arena may grow or
    // be written again under it.
    auto fromCopy = [&] {
        const QByteArray copy = utf8.toByteArray();
        storeText(row, col, copy);
    };
    const QByteArrayView old = textUtf8(row, col);
    if (old.isEmpty() && utf8.isEmpty())
        return;
    // A compaction rewrites every row and puts the columns' texts in order: it comes
    // before this row is read.
    if (m_garbage > m_arena.size() / 2 && m_arena.size() > (16u << 20)) {
        if (inArena)
            return fromCopy();
        compactArena(m_cols);
    }
    const int cell = cellOf(col);
    const std::uint32_t at = m_rowAt[std::size_t(row)];
    const auto form = static_cast<unsigned char>(m_arena.data()[at]);
    if (form < kLongRow && cell < int(form) && utf8.size() <= old.size()) {
        // In place, the arena neither growing nor moving (a trimming handler writes
        // every cell so).
        shrinkInShortRow(row, cell, utf8);
        return;
    }
    if (inArena)
        return fromCopy();
    m_widestRow = std::max(m_widestRow, cell + 1);
    if (form == kRefsRow) {
        storeInRefsRow(row, cell, utf8);
        return;
    }
    if (form < kLongRow &&
        (appendToLastShortRow(row, cell, utf8) || rewriteShortRow(row, cell, utf8)))
        return;
    makeRefsRow(row, cell + 1);
    storeInRefsRow(row, cell, utf8);
}

void GridModel::shrinkInShortRow(int row, int cell, QByteArrayView utf8)
{
    char *p = m_arena.data() + m_rowAt[std::size_t(row)];
    const auto count = static_cast<unsigned char>(p[0]);
    auto *ends = reinterpret_cast<unsigned char *>(p + 1);
    char *texts = p + 1 + count;
    const unsigned begin = cell > 0 ? ends[cell - 1] : 0u;
    const unsigned end = ends[cell];
    const unsigned total = ends[count - 1];
    const auto shorter = unsigned(end - begin - unsigned(utf8.size()));
    // The text may be one of the row's own (a part of the cell's old text, trimmed):
    // it is moved into place before the texts after the cell move up.
    if (!utf8.isEmpty())
        std::memmove(texts + begin, utf8.data(), std::size_t(utf8.size()));
    std::memmove(texts + begin + utf8.size(), texts + end, total - end);
    for (int c = cell; c < count; ++c)
        ends[c] = static_cast<unsigned char>(ends[c] - shorter);
    m_garbage += shorter;
}

// A row written cell after cell to the right, as a grid is filled row by row, is the
// arena's last row: its new cell goes on its end in place.
bool GridModel::appendToLastShortRow(int row, int cell, QByteArrayView utf8)
{
    const std::uint32_t at = m_rowAt[std::size_t(row)];
    if (!at || at + rowBytes(m_arena.data(), at) != m_arena.size())
        return false;
    const int count = static_cast<unsigned char>(m_arena.data()[at]);
    const auto total =
        std::size_t(count ? static_cast<unsigned char>(m_arena.data()[at + count]) : 0);
    if (cell >= kShortRowCells || total + std::size_t(utf8.size()) > kShortRowText)
        return false;
    if (cell < count) {
        // The cell and those after it are empty: the text goes on the row's end, and
        // the ends from the cell on move by its length.
        const auto *ends = reinterpret_cast<const unsigned char *>(m_arena.data() + at + 1);
        if ((cell > 0 ? ends[cell - 1] : 0u) != total)
            return false;
        extendArena(std::size_t(utf8.size()));
        char *p = m_arena.data() + at;
        std::memcpy(p + 1 + count + total, utf8.data(), std::size_t(utf8.size()));
        for (int c = cell; c < count; ++c)
            p[1 + c] = char(total + std::size_t(utf8.size()));
        return true;
    }
    const int cells = cell + 1;
    extendArena(std::size_t(cells - count) + std::size_t(utf8.size()));
    char *p = m_arena.data() + at;
    auto *ends = reinterpret_cast<unsigned char *>(p + 1);
    std::memmove(p + 1 + cells, p + 1 + count, total);
    for (int c = count; c < cell; ++c)
        ends[c] = static_cast<unsigned char>(total);
    ends[cell] = static_cast<unsigned char>(total + std::size_t(utf8.size()));
    if (!utf8.isEmpty())
        std::memcpy(p + 1 + cells + total, utf8.data(), std::size_t(utf8.size()));
    p[0] = char(cells);
    return true;
}

bool GridModel::rewriteShortRow(int row, int cell, QByteArrayView utf8)
{
    const std::uint32_t at = m_rowAt[std::size_t(row)];
    const int count = static_cast<unsigned char>(m_arena.data()[at]);
    // A row's first text gives it a place for every cell of the grid when that fits a
    // short row, so that the texts written after it to its right go on its end.
    const bool first = !at && m_cols <= kShortRowCells;
    const int cells = first ? m_cols : std::max(count, cell + 1);
    if (cells > kShortRowCells)
        return false;
    thread_local RowBuilder builder;
    builder.clear();
    for (int c = 0; c < cells; ++c)
        builder.add(c == cell ? utf8 : rowText(m_arena.data(), at, c));
    if (!first)
        builder.trim();
    if (builder.textBytes() > kShortRowText)
        return false;
    writeRowAtEnd(row, builder);
    return true;
}

// Writes the row's texts packed at the end of the arena, where the row is now when it
// is the arena's last, and points the row at them.
void GridModel::writeRowAtEnd(int row, const RowBuilder &cells)
{
    std::uint32_t &at = m_rowAt[std::size_t(row)];
    const std::size_t old = at ? rowBytesWithTexts(m_arena.data(), at) : 0;
    const bool last = at && at + rowBytes(m_arena.data(), at) == m_arena.size() &&
                      static_cast<unsigned char>(m_arena.data()[at]) != kRefsRow;
    if ((last ? at : m_arena.size()) + cells.bytes() + 8 > kMaxArenaSize)
        extendArena(cells.bytes()); // refused: the grid cannot hold more text
    if (last)
        m_arena.resizeUninitialised(at);
    else
        m_garbage += old;
    if (cells.count() == 0) {
        at = 0;
        return;
    }
    const std::size_t fresh = extendArena(cells.bytes());
    cells.write(m_arena.data() + fresh);
    at = std::uint32_t(fresh);
}

void GridModel::makeRefsRow(int row, int minCount)
{
    const std::uint32_t at = m_rowAt[std::size_t(row)];
    const int count = at ? rowCellCount(m_arena.data(), at) : 0;
    const std::size_t old = at ? rowBytes(m_arena.data(), at) : 0;
    const std::size_t cells = std::size_t(std::max(count, minCount));
    // Room for every entry and the table at once: the row's texts stay where they are
    // while they are copied.
    const std::size_t room = old + 5 * std::size_t(count) + kRefsHeader + 4 * cells;
    if (m_arena.size() + room + 8 > kMaxArenaSize)
        extendArena(room); // refused: the grid cannot hold more text
    m_arena.reserve(m_arena.size() + room);
    std::vector<std::uint32_t> refs(cells, 0);
    for (int c = 0; c < count; ++c) {
        const QByteArrayView text = rowText(m_arena.data(), at, c);
        if (text.isEmpty())
            continue;
        const std::size_t entry = m_arena.extend(
            std::size_t(varintSize(std::uint32_t(text.size()))) + std::size_t(text.size()));
        char *dst = m_arena.data() + entry;
        const int header = writeVarint(dst, std::uint32_t(text.size()));
        std::memcpy(dst + header, text.data(), std::size_t(text.size()));
        refs[std::size_t(c)] = std::uint32_t(entry);
    }
    const std::size_t table = m_arena.extend(kRefsHeader + 4 * refs.size());
    char *dst = m_arena.data() + table;
    dst[0] = char(kRefsRow);
    writeU32(dst + 1, std::uint32_t(refs.size()));
    std::memcpy(dst + kRefsHeader, refs.data(), 4 * refs.size());
    m_rowAt[std::size_t(row)] = std::uint32_t(table);
    m_garbage += old;
}

void GridModel::storeInRefsRow(int row, int cell, QByteArrayView utf8)
{
    std::uint32_t at = m_rowAt[std::size_t(row)];
    const std::uint32_t count = readU32(m_arena.data() + at + 1);
    if (std::uint32_t(cell) >= count) {
        // The table grows by half again at least, so that a row written cell after cell
        // to the right is copied a few times only.
        const std::uint32_t grown = std::max(std::uint32_t(cell) + 1, count + count / 2 + 4);
        const std::size_t table = extendArena(kRefsHeader + 4 * std::size_t(grown));
        char *dst = m_arena.data() + table;
        std::memcpy(dst, m_arena.data() + at, kRefsHeader + 4 * std::size_t(count));
        std::memset(dst + kRefsHeader + 4 * std::size_t(count), 0, 4 * std::size_t(grown - count));
        writeU32(dst + 1, grown);
        m_garbage += kRefsHeader + 4 * std::size_t(count);
        at = std::uint32_t(table);
        m_rowAt[std::size_t(row)] = at;
    }
    const std::size_t slot = at + kRefsHeader + 4 * std::size_t(cell);
    const std::uint32_t old = readU32(m_arena.data() + slot);
    const std::size_t oldEncoded = entryBytes(m_arena.data(), old);
    if (utf8.isEmpty()) {
        m_garbage += oldEncoded;
        writeU32(m_arena.data() + slot, 0);
        return;
    }
    const std::size_t newEncoded =
        std::size_t(varintSize(std::uint32_t(utf8.size()))) + std::size_t(utf8.size());
    if (old && newEncoded <= oldEncoded) {
        // Shrinking in place: the header never grows past the old one, so writing it
        // first cannot overwrite text that is still to be moved.
        char *dst = m_arena.data() + old;
        const int header = writeVarint(dst, std::uint32_t(utf8.size()));
        std::memmove(dst + header, utf8.data(), std::size_t(utf8.size()));
        m_garbage += oldEncoded - newEncoded;
        return;
    }
    const std::size_t fresh = extendArena(newEncoded);
    char *dst = m_arena.data() + fresh;
    const int header = writeVarint(dst, std::uint32_t(utf8.size()));
    std::memcpy(dst + header, utf8.data(), std::size_t(utf8.size()));
    writeU32(m_arena.data() + slot, std::uint32_t(fresh));
    m_garbage += oldEncoded;
}

GridModel::StorageBytes GridModel::storageBytes() const
{
    StorageBytes bytes;
    bytes.texts = m_arena.size();
    bytes.garbage = m_garbage;
    bytes.rowOffsets = m_rowAt.size() * sizeof(std::uint32_t);
    bytes.rowInfo = m_rowFlags.size() + m_rowHeights.size() * sizeof(std::int16_t);
    for (const std::vector<std::uint16_t> &column : m_looks)
        bytes.looks += column.size() * sizeof(std::uint16_t);
    for (const std::unique_ptr<ColumnNumbers> &numbers : m_numbers) {
        if (numbers)
            bytes.numbers += numbers->rows() * (numbers->narrow() ? 4 : 8);
    }
    return bytes;
}

void GridModel::compactArena(int cols)
{
    // Rewrites the rows in row order, every one packed: no gaps, and a scan down a
    // column reads memory in order again (after a sort it would jump about). Large grids
    // are rewritten in parts side by side: each part copies its rows into an arena of
    // its own, then the parts are laid end to end.
    const std::size_t rows = m_rowAt.size();
    const std::size_t parts = partsFor(rows, 100'000);
    std::vector<TextArena> pieces(parts);
    const char *arena = std::as_const(m_arena).data();
    inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        TextArena &piece = pieces[k];
        piece.reserve((m_arena.size() - m_garbage) / parts + 1024);
        RowBuilder cells;
        for (std::size_t r = begin; r < end; ++r) {
            std::uint32_t &at = m_rowAt[r];
            if (!at)
                continue;
            std::size_t moved;
            if (!m_cellOf.empty() || static_cast<unsigned char>(arena[at]) == kRefsRow) {
                // Moved columns are put back in order; a refs row is packed again.
                if (!m_cellOf.empty()) {
                    cells.clear();
                    for (int c = 0; c < cols; ++c)
                        cells.add(rowText(arena, at, m_cellOf[std::size_t(c)]));
                } else {
                    gatherRow(arena, at, rowCellCount(arena, at), cells);
                }
                cells.trim();
                if (cells.count() == 0) {
                    at = 0;
                    continue;
                }
                moved = piece.extend(cells.bytes());
                cells.write(piece.data() + moved);
            } else {
                const std::size_t bytes = rowBytes(arena, at);
                moved = piece.extend(bytes);
                std::memcpy(piece.data() + moved, arena + at, bytes);
            }
            at = std::uint32_t(moved); // an offset into the part's own arena for now
        }
    });

    std::vector<std::size_t> at(parts);
    std::size_t total = 1;
    for (std::size_t k = 0; k < parts; ++k) {
        at[k] = total;
        total += pieces[k].size() - 1; // each part's own empty text is left out
    }
    TextArena compacted;
    compacted.reserve(total + (total >> 3) + 1024);
    compacted.resizeUninitialised(total);
    inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::memcpy(compacted.data() + at[k], pieces[k].data() + 1, pieces[k].size() - 1);
        const auto shift = std::uint32_t(at[k] - 1);
        for (std::size_t r = begin; r < end; ++r) {
            if (m_rowAt[r])
                m_rowAt[r] += shift;
        }
    });
    m_arena.swap(compacted);
    m_garbage = 0;
    if (!m_cellOf.empty()) {
        m_cellOf.clear();
        m_widestRow = std::min(m_widestRow, cols);
    }
}

// Leaves every row with texts for at most cols cells; the texts cut off are garbage.
void GridModel::cutRowCells(int cols)
{
    if (!m_cellOf.empty()) {
        // Moved columns: the rows are written again with the columns' texts in order,
        // those of the columns cut off left out.
        compactArena(cols);
        return;
    }
    if (m_widestRow <= cols)
        return;
    for (std::uint32_t &at : m_rowAt) {
        if (!at)
            continue;
        char *p = m_arena.data() + at;
        const auto form = static_cast<unsigned char>(p[0]);
        if (form == kRefsRow) {
            const std::uint32_t count = readU32(p + 1);
            if (count <= std::uint32_t(cols))
                continue;
            for (std::uint32_t c = std::uint32_t(cols); c < count; ++c)
                m_garbage +=
                    entryBytes(m_arena.data(), readU32(p + kRefsHeader + 4 * std::size_t(c))) + 4;
            writeU32(p + 1, std::uint32_t(cols));
            continue;
        }
        if (rowCellCount(m_arena.data(), at) <= cols)
            continue;
        // Packed again in place: the row only gets shorter.
        const std::size_t old = rowBytes(m_arena.data(), at);
        thread_local RowBuilder cells;
        gatherRow(m_arena.data(), at, cols, cells);
        cells.trim();
        if (cells.count() == 0) {
            m_garbage += old;
            at = 0;
            continue;
        }
        cells.write(p);
        m_garbage += old - cells.bytes();
    }
    m_widestRow = cols;
}

} // namespace tabulo
