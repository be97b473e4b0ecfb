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
//
// A column kept as a dictionary (textdictionary.h) has no cell in the rows: its cells
// change in the dictionary. A dictionary that can take no more distinct texts gives its
// column back to the rows, which are written again with it.
#include "core/error.h"
#include "grid/columnnumbers.h"
#include "grid/gridtexts.h"
#include "gridmodel.h"
#include "text/parallel.h"

#include <algorithm>
#include <atomic>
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
    return text::readVarint(arena + ref, &header) + std::size_t(header);
}

// The cells of a row, from the first to count - 1, into the builder.
void gatherRow(const char *arena, std::uint32_t at, int count, text::RowBuilder &cells)
{
    cells.clear();
    for (int c = 0; c < count; ++c)
        cells.add(text::rowText(arena, at, c));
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
    for (int c : cols) {
        kept.m_cells.push_back(c >= 0 && c < m_cols ? cellOf(c) : -1);
        const ColumnDictionary *words = dictionary(c);
        if (!words) {
            kept.m_dictionaries.emplace_back();
            continue;
        }
        // The column's texts are not in the rows: its distinct texts are copied, and the
        // number of each kept row's text.
        auto copy = std::make_shared<GridTexts::KeptDictionary>();
        copy->entries.reserve(words->entries());
        for (std::uint32_t e = 0; e < words->entries(); ++e)
            copy->entries.emplace_back(words->entryText(e).toByteArray());
        const bool wide = words->entries() > 256;
        if (wide)
            copy->codes16.reserve(kept.m_rowAt.size());
        else
            copy->codes8.reserve(kept.m_rowAt.size());
        for (int r = row1; r <= row2; ++r) {
            if (m_rowFlags[std::size_t(r)] & RowInfo::Hidden)
                continue;
            const std::uint32_t code = words->code(std::size_t(r));
            if (wide)
                copy->codes16.push_back(std::uint16_t(code));
            else
                copy->codes8.push_back(std::uint8_t(code));
        }
        kept.m_dictionaries.push_back(std::move(copy));
    }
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

void GridModel::replaceTexts(int col, const TextReplacement &replacement)
{
    if (col < 0 || col >= m_cols)
        return;
    ColumnDictionary *kept =
        m_dictionaries.empty() ? nullptr : m_dictionaries[std::size_t(col)].get();
    if (!kept) {
        for (int r = 0; r < m_rows; ++r) {
            const QByteArrayView old = textUtf8(r, col);
            if (old.isEmpty())
                continue;
            if (const std::optional<QByteArray> text = replacement(old))
                setTextUtf8(r, col, *text);
        }
        return;
    }
    std::vector<bool> replaced(kept->entries(), false);
    bool any = false;
    for (std::uint32_t e = 1; e < kept->entries(); ++e) {
        if (!kept->uses(e))
            continue;
        if (const std::optional<QByteArray> text = replacement(kept->entryText(e))) {
            kept->rewriteEntry(e, *text);
            replaced[e] = any = true;
        }
    }
    if (!any)
        return;
    for (int r = 0; r < m_rows; ++r) {
        if (replaced[kept->code(std::size_t(r))]) {
            numbersCellChanged(r, col);
            raiseCellChanged(r, col);
        }
    }
    touch();
}

std::size_t GridModel::extendArena(std::size_t n)
{
    if (m_arena.size() + n + 8 > text::kMaxArenaSize)
        throw TabuloError(ErrorNumber::OutOfMemory,
                          QStringLiteral("Out of memory: the grid cannot hold more text."));
    return m_arena.extend(n);
}

void GridModel::storeText(int row, int col, QByteArrayView utf8)
{
    if (!m_dictionaries.empty() && m_dictionaries[std::size_t(col)]) {
        if (m_dictionaries[std::size_t(col)]->set(std::size_t(row), utf8))
            return;
        const QByteArray copy = utf8.toByteArray(); // the text may be the dictionary's
        compactArena(m_cols, col);
        storeText(row, col, copy);
        return;
    }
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
    if (form < text::kLongRow && cell < int(form) && utf8.size() <= old.size()) {
        // In place, the arena neither growing nor moving (a trimming handler writes
        // every cell so).
        shrinkInShortRow(row, cell, utf8);
        return;
    }
    if (inArena)
        return fromCopy();
    m_widestRow = std::max(m_widestRow, cell + 1);
    if (form == text::kRefsRow) {
        storeInRefsRow(row, cell, utf8);
        return;
    }
    if (form < text::kLongRow &&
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
    if (!at || at + text::rowBytes(m_arena.data(), at) != m_arena.size())
        return false;
    const int count = static_cast<unsigned char>(m_arena.data()[at]);
    const auto total =
        std::size_t(count ? static_cast<unsigned char>(m_arena.data()[at + count]) : 0);
    if (cell >= text::kShortRowCells || total + std::size_t(utf8.size()) > text::kShortRowText)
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
    const bool first = !at && m_cols <= text::kShortRowCells;
    const int cells = first ? m_cols : std::max(count, cell + 1);
    if (cells > text::kShortRowCells)
        return false;
    thread_local text::RowBuilder builder;
    builder.clear();
    for (int c = 0; c < cells; ++c)
        builder.add(c == cell ? utf8 : text::rowText(m_arena.data(), at, c));
    if (!first)
        builder.trim();
    if (builder.textBytes() > text::kShortRowText)
        return false;
    writeRowAtEnd(row, builder);
    return true;
}

// Writes the row's texts packed at the end of the arena, where the row is now when it
// is the arena's last, and points the row at them.
void GridModel::writeRowAtEnd(int row, const text::RowBuilder &cells)
{
    std::uint32_t &at = m_rowAt[std::size_t(row)];
    const std::size_t old = at ? text::rowBytesWithTexts(m_arena.data(), at) : 0;
    const bool last = at && at + text::rowBytes(m_arena.data(), at) == m_arena.size() &&
                      static_cast<unsigned char>(m_arena.data()[at]) != text::kRefsRow;
    if ((last ? at : m_arena.size()) + cells.bytes() + 8 > text::kMaxArenaSize)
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
    const int count = at ? text::rowCellCount(m_arena.data(), at) : 0;
    const std::size_t old = at ? text::rowBytes(m_arena.data(), at) : 0;
    const std::size_t cells = std::size_t(std::max(count, minCount));
    // Room for every entry and the table at once: the row's texts stay where they are
    // while they are copied.
    const std::size_t room = old + 5 * std::size_t(count) + kRefsHeader + 4 * cells;
    if (m_arena.size() + room + 8 > text::kMaxArenaSize)
        extendArena(room); // refused: the grid cannot hold more text
    m_arena.reserve(m_arena.size() + room);
    std::vector<std::uint32_t> refs(cells, 0);
    for (int c = 0; c < count; ++c) {
        const QByteArrayView text = text::rowText(m_arena.data(), at, c);
        if (text.isEmpty())
            continue;
        const std::size_t entry = m_arena.extend(
            std::size_t(text::varintSize(std::uint32_t(text.size()))) + std::size_t(text.size()));
        char *dst = m_arena.data() + entry;
        const int header = text::writeVarint(dst, std::uint32_t(text.size()));
        std::memcpy(dst + header, text.data(), std::size_t(text.size()));
        refs[std::size_t(c)] = std::uint32_t(entry);
    }
    const std::size_t table = m_arena.extend(kRefsHeader + 4 * refs.size());
    char *dst = m_arena.data() + table;
    dst[0] = char(text::kRefsRow);
    text::writeU32(dst + 1, std::uint32_t(refs.size()));
    std::memcpy(dst + kRefsHeader, refs.data(), 4 * refs.size());
    m_rowAt[std::size_t(row)] = std::uint32_t(table);
    m_garbage += old;
}

void GridModel::storeInRefsRow(int row, int cell, QByteArrayView utf8)
{
    std::uint32_t at = m_rowAt[std::size_t(row)];
    const std::uint32_t count = text::readU32(m_arena.data() + at + 1);
    if (std::uint32_t(cell) >= count) {
        // The table grows by half again at least, so that a row written cell after cell
        // to the right is copied a few times only.
        const std::uint32_t grown = std::max(std::uint32_t(cell) + 1, count + count / 2 + 4);
        const std::size_t table = extendArena(kRefsHeader + 4 * std::size_t(grown));
        char *dst = m_arena.data() + table;
        std::memcpy(dst, m_arena.data() + at, kRefsHeader + 4 * std::size_t(count));
        std::memset(dst + kRefsHeader + 4 * std::size_t(count), 0, 4 * std::size_t(grown - count));
        text::writeU32(dst + 1, grown);
        m_garbage += kRefsHeader + 4 * std::size_t(count);
        at = std::uint32_t(table);
        m_rowAt[std::size_t(row)] = at;
    }
    const std::size_t slot = at + kRefsHeader + 4 * std::size_t(cell);
    const std::uint32_t old = text::readU32(m_arena.data() + slot);
    const std::size_t oldEncoded = entryBytes(m_arena.data(), old);
    if (utf8.isEmpty()) {
        m_garbage += oldEncoded;
        text::writeU32(m_arena.data() + slot, 0);
        return;
    }
    const std::size_t newEncoded =
        std::size_t(text::varintSize(std::uint32_t(utf8.size()))) + std::size_t(utf8.size());
    if (old && newEncoded <= oldEncoded) {
        // Shrinking in place: the header never grows past the old one, so writing it
        // first cannot overwrite text that is still to be moved.
        char *dst = m_arena.data() + old;
        const int header = text::writeVarint(dst, std::uint32_t(utf8.size()));
        std::memmove(dst + header, utf8.data(), std::size_t(utf8.size()));
        m_garbage += oldEncoded - newEncoded;
        return;
    }
    const std::size_t fresh = extendArena(newEncoded);
    char *dst = m_arena.data() + fresh;
    const int header = text::writeVarint(dst, std::uint32_t(utf8.size()));
    std::memcpy(dst + header, utf8.data(), std::size_t(utf8.size()));
    text::writeU32(m_arena.data() + slot, std::uint32_t(fresh));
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
    for (const std::unique_ptr<ColumnDictionary> &dictionary : m_dictionaries) {
        if (dictionary) {
            bytes.dictionaries += dictionary->bytes();
            bytes.garbage += dictionary->unusedBytes();
        }
    }
    return bytes;
}

void GridModel::compactArena(int cols, int joining)
{
    // Rewrites the rows in row order, every one packed: no gaps, and a scan down a
    // column reads memory in order again (after a sort it would jump about). Large grids
    // are rewritten in parts side by side: each part copies its rows into an arena of
    // its own, then the parts are laid end to end.
    //
    // Where each cell of the new rows comes from: the cell of a column kept in the rows,
    // or the dictionary of the column joining them.
    struct Source
    {
        int cell = 0;
        const ColumnDictionary *dictionary = nullptr;
    };
    std::vector<Source> sources;
    const bool plain = m_cellOf.empty() && m_dictionaries.empty();
    if (!plain) {
        for (int c = 0; c < cols; ++c) {
            const ColumnDictionary *kept = dictionary(c);
            if (!kept || c == joining)
                sources.push_back({kept ? 0 : cellOf(c), c == joining ? kept : nullptr});
        }
    }
    const bool joins = joining >= 0 && dictionary(joining);
    const std::size_t rows = m_rowAt.size();
    if (joins) {
        // The rows grow by the column's texts, a short row by turning long at most: a
        // grid that could not hold them is refused before any row is touched.
        const std::size_t most = m_arena.size() - m_garbage + dictionary(joining)->bytesAsRows() +
                                 rows * (4 + 3 * sources.size());
        if (most + 8 > text::kMaxArenaSize)
            throw TabuloError(ErrorNumber::OutOfMemory,
                              QStringLiteral("Out of memory: the grid cannot hold more text."));
    }
    const std::size_t parts = text::partsFor(rows, 100'000);
    std::vector<text::TextArena> pieces(parts);
    const char *arena = std::as_const(m_arena).data();
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        text::TextArena &piece = pieces[k];
        piece.reserve((m_arena.size() - m_garbage) / parts + 1024);
        text::RowBuilder cells;
        for (std::size_t r = begin; r < end; ++r) {
            std::uint32_t &at = m_rowAt[r];
            if (!at && !joins)
                continue;
            std::size_t moved;
            if (!plain || static_cast<unsigned char>(arena[at]) == text::kRefsRow) {
                // Moved columns are put back in order; a refs row is packed again.
                if (!plain) {
                    cells.clear();
                    for (const Source &source : sources)
                        cells.add(source.dictionary ? source.dictionary->text(r)
                                                    : text::rowText(arena, at, source.cell));
                } else {
                    gatherRow(arena, at, text::rowCellCount(arena, at), cells);
                }
                cells.trim();
                if (cells.count() == 0) {
                    at = 0;
                    continue;
                }
                moved = piece.extend(cells.bytes());
                cells.write(piece.data() + moved);
            } else {
                const std::size_t bytes = text::rowBytes(arena, at);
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
    text::TextArena compacted;
    compacted.reserve(total + (total >> 3) + 1024);
    compacted.resizeUninitialised(total);
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::memcpy(compacted.data() + at[k], pieces[k].data() + 1, pieces[k].size() - 1);
        const auto shift = std::uint32_t(at[k] - 1);
        for (std::size_t r = begin; r < end; ++r) {
            if (m_rowAt[r])
                m_rowAt[r] += shift;
        }
    });
    m_arena.swap(compacted);
    m_garbage = 0;
    if (joins)
        m_dictionaries[std::size_t(joining)].reset();
    if (!plain)
        renumberCells(cols);
}

void GridModel::renumberCells(int cols)
{
    if (m_dictionaries.size() > std::size_t(cols))
        m_dictionaries.resize(std::size_t(cols));
    if (std::none_of(m_dictionaries.begin(), m_dictionaries.end(),
                     [](const auto &dictionary) { return bool(dictionary); }))
        m_dictionaries.clear();
    int cells = 0;
    if (m_dictionaries.empty()) {
        m_cellOf.clear();
        cells = cols;
    } else {
        m_cellOf.assign(std::size_t(std::max(cols, m_cols)), -1);
        for (int c = 0; c < cols; ++c) {
            if (!m_dictionaries[std::size_t(c)])
                m_cellOf[std::size_t(c)] = cells++;
        }
        m_dictionaries.resize(std::size_t(std::max(cols, m_cols)));
    }
    m_widestRow = std::min(m_widestRow, cells);
}

bool GridModel::removeDictionaryCells()
{
    // The cells kept in the rows, in column order.
    std::vector<int> kept;
    for (int c = 0; c < m_cols; ++c) {
        if (!m_dictionaries[std::size_t(c)])
            kept.push_back(c);
    }
    const std::size_t rows = m_rowAt.size();
    const std::size_t parts = text::partsFor(rows, 100'000);
    // A loaded grid's rows lie in the arena one after another in row order: each part's
    // rows then lie in a stretch of their own, which its rows, only getting shorter, are
    // written again into from its start.
    std::vector<std::size_t> from(parts, 0), to(parts, 0);
    std::atomic<bool> inOrder{true};
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        const char *arena = m_arena.data();
        std::size_t reachedHere = 0;
        for (std::size_t r = begin; r < end; ++r) {
            if (const std::uint32_t at = m_rowAt[r]) {
                if (at < reachedHere || static_cast<unsigned char>(arena[at]) == text::kRefsRow)
                    inOrder.store(false, std::memory_order_relaxed);
                if (!from[k])
                    from[k] = at;
                reachedHere = at + text::rowBytes(arena, at);
            }
        }
        to[k] = reachedHere;
    });
    std::size_t reached = 0;
    for (std::size_t k = 0; k < parts && inOrder.load(); ++k) {
        if (!from[k])
            continue;
        if (from[k] < reached)
            inOrder.store(false);
        reached = to[k];
    }
    if (!inOrder.load())
        return false;
    char *arena = m_arena.data();
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::size_t write = from[k];
        text::RowBuilder cells;
        for (std::size_t r = begin; r < end; ++r) {
            std::uint32_t &at = m_rowAt[r];
            if (!at)
                continue;
            cells.clear();
            for (const int c : kept)
                cells.add(text::rowText(arena, at, c));
            cells.trim();
            if (cells.count() == 0) {
                at = 0;
                continue;
            }
            cells.write(arena + write);
            at = std::uint32_t(write);
            write += cells.bytes();
        }
        to[k] = write;
    });
    // The parts' rows are moved down next to each other, in order.
    std::size_t end = 1;
    std::vector<std::uint32_t> shift(parts, 0);
    for (std::size_t k = 0; k < parts; ++k) {
        if (!from[k])
            continue;
        std::memmove(arena + end, arena + from[k], to[k] - from[k]);
        shift[k] = std::uint32_t(from[k] - end);
        end += to[k] - from[k];
    }
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t stop) {
        for (std::size_t r = begin; r < stop; ++r) {
            if (m_rowAt[r])
                m_rowAt[r] -= shift[k];
        }
    });
    m_arena.resizeUninitialised(end);
    m_arena.shrinkToFit();
    return true;
}

void GridModel::makeDictionaries()
{
    m_dictionaries.clear();
    if (m_rows <= 0 || m_cols <= 0)
        return;
    std::vector<int> cells(static_cast<std::size_t>(m_cols));
    for (int c = 0; c < m_cols; ++c)
        cells[std::size_t(c)] = c;
    std::vector<std::unique_ptr<ColumnDictionary>> built =
        ColumnDictionary::build(m_arena.data(), m_rowAt, cells);
    if (std::none_of(built.begin(), built.end(), [](const auto &d) { return bool(d); }))
        return;
    m_dictionaries = std::move(built);
    if (!removeDictionaryCells())
        compactArena(m_cols);
    else
        renumberCells(m_cols);
}

// Leaves every row with texts for the first cols columns only; the texts cut off are
// garbage.
void GridModel::cutRowCells(int cols)
{
    // The cells the columns kept take in the rows: as many as the columns themselves
    // but for those kept as dictionaries, when the cells are in column order.
    int cells = cols;
    if (!m_cellOf.empty()) {
        int next = 0;
        for (int c = 0; c < m_cols; ++c) {
            if (dictionary(c))
                continue;
            if (m_cellOf[std::size_t(c)] != next++) {
                // Moved columns: the rows are written again with the columns' texts in
                // order, those of the columns cut off left out.
                compactArena(cols);
                return;
            }
        }
        cells = 0;
        for (int c = 0; c < cols; ++c)
            cells += dictionary(c) ? 0 : 1;
        cutRowsToCells(cells);
        renumberCells(cols);
        return;
    }
    cutRowsToCells(cells);
}

void GridModel::cutRowsToCells(int cols)
{
    if (m_widestRow <= cols)
        return;
    for (std::uint32_t &at : m_rowAt) {
        if (!at)
            continue;
        char *p = m_arena.data() + at;
        const auto form = static_cast<unsigned char>(p[0]);
        if (form == text::kRefsRow) {
            const std::uint32_t count = text::readU32(p + 1);
            if (count <= std::uint32_t(cols))
                continue;
            for (std::uint32_t c = std::uint32_t(cols); c < count; ++c)
                m_garbage += entryBytes(m_arena.data(),
                                        text::readU32(p + kRefsHeader + 4 * std::size_t(c))) +
                             4;
            text::writeU32(p + 1, std::uint32_t(cols));
            continue;
        }
        if (text::rowCellCount(m_arena.data(), at) <= cols)
            continue;
        // Packed again in place: the row only gets shorter.
        const std::size_t old = text::rowBytes(m_arena.data(), at);
        thread_local text::RowBuilder cells;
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
