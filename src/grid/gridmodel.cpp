#include "gridmodel.h"

#include "core/error.h"
#include "grid/columnnumbers.h"
#include "gridmodel_p.h"
#include "text/parallel.h"
#include "text/rowmajor.h"
#include "text/tableload.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tabulo {

GridModel::GridModel(QObject *parent) : QObject(parent)
{
    m_lookTable.push_back(CellLook{});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    if (!QFontInfo(font).exactMatch()) {
        font = QFont();
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(8.25);
    }
    m_font = font;
    updateDefaultRowHeight();
}

GridModel::~GridModel() = default;

// ---------------------------------------------------------------- counts

void GridModel::setRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rows)
        return;
    if (rows < m_rows) {
        for (std::size_t i = std::size_t(rows) * m_cols; i < m_refs.size(); ++i) {
            if (m_refs[i]) {
                int h;
                m_garbage += readVarint(m_arena.data() + m_refs[i], &h) + std::size_t(h);
            }
        }
    }
    m_refs.resize(std::size_t(rows) * m_cols, 0);
    if (!m_looks.empty())
        m_looks.resize(std::size_t(rows) * m_cols, 0);
    if (!m_wideLooks.empty())
        m_wideLooks.resize(std::size_t(rows) * m_cols, 0);
    m_rowInfo.resize(rows);
    // New rows are empty; rows taken away may have set a column's scale, which is read
    // again with the rest on the next use.
    if (rows < m_rows)
        m_numbers.clear();
    for (const std::unique_ptr<ColumnNumbers> &numbers : m_numbers) {
        if (numbers)
            numbers->resizeRows(std::size_t(rows));
    }
    m_rows = rows;
    if (m_cursorRow >= rows)
        m_cursorRow = std::max(rows - 1, 0);
    touchGeometry();
}

void GridModel::setCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == m_cols)
        return;
    if (cols < m_cols) {
        for (int r = 0; r < m_rows; ++r) {
            for (int c = cols; c < m_cols; ++c) {
                if (const std::uint32_t ref = refAt(r, c)) {
                    int h;
                    m_garbage += readVarint(m_arena.data() + ref, &h) + h;
                }
            }
        }
    }
    relayout(m_refs, std::size_t(m_rows), m_cols, cols);
    if (!m_looks.empty())
        relayout(m_looks, std::size_t(m_rows), m_cols, cols);
    if (!m_wideLooks.empty())
        relayout(m_wideLooks, std::size_t(m_rows), m_cols, cols);
    m_refs.resize(std::size_t(m_rows) * cols, 0);
    m_colInfo.resize(cols);
    if (m_numbers.size() > std::size_t(cols))
        m_numbers.resize(std::size_t(cols));
    m_cols = cols;
    if (m_cursorCol >= cols)
        m_cursorCol = std::max(cols - 1, 0);
    touch();
}

void GridModel::setFixedRowCount(int count)
{
    m_fixedRows = std::max(count, 0);
    touchGeometry();
}

void GridModel::setFixedColCount(int count)
{
    m_fixedCols = std::max(count, 0);
    touch();
}

// ---------------------------------------------------------------- texts

QByteArrayView GridModel::longText(const char *entry)
{
    int header;
    const std::uint32_t size = readVarint(entry, &header);
    return QByteArrayView(entry + header, size);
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

std::uint32_t GridModel::appendText(QByteArrayView utf8)
{
    const char *base = m_arena.data();
    if (utf8.data() >= base && utf8.data() < base + m_arena.size()) {
        // The text lies in the arena itself, which may move as it grows.
        const QByteArray copy = utf8.toByteArray();
        return appendText(copy);
    }
    if (m_garbage > m_arena.size() / 2 && m_arena.size() > (16u << 20))
        compactArena(std::size_t(utf8.size()) + 16);
    if (m_arena.size() + std::size_t(utf8.size()) + 8 > kMaxArenaSize)
        throw TabuloError(ErrorNumber::OutOfMemory,
                          QStringLiteral("Out of memory: the grid cannot hold more text."));
    return m_arena.appendEntry(utf8);
}

void GridModel::compactArena(std::size_t room)
{
    // Rewrites the texts in row order: no gaps, and a scan down a column reads memory
    // in order again (after a sort it would jump about). Large grids are rewritten in
    // parts side by side: each part copies its cells' texts into an arena of its own,
    // then the parts are laid end to end.
    const std::size_t cells = m_refs.size();
    const std::size_t parts = partsFor(cells, 1'000'000);
    std::vector<TextArena> pieces(parts);
    inParts(parts, cells, [&](std::size_t k, std::size_t begin, std::size_t end) {
        TextArena &piece = pieces[k];
        piece.reserve((m_arena.size() - m_garbage) / parts + 1024);
        for (std::size_t i = begin; i < end; ++i) {
            std::uint32_t &ref = m_refs[i];
            if (!ref)
                continue;
            int header;
            const std::uint32_t size = readVarint(m_arena.data() + ref, &header);
            const auto moved = std::uint32_t(piece.size());
            piece.append(m_arena.data() + ref, std::size_t(header) + size);
            ref = moved; // an offset into the part's own arena for now
        }
    });

    std::vector<std::size_t> at(parts);
    std::size_t total = 1;
    for (std::size_t k = 0; k < parts; ++k) {
        at[k] = total;
        total += pieces[k].size() - 1; // each part's own empty text is left out
    }
    TextArena compacted;
    compacted.reserve(total + room);
    compacted.resizeUninitialised(total);
    inParts(parts, cells, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::memcpy(compacted.data() + at[k], pieces[k].data() + 1, pieces[k].size() - 1);
        const auto shift = std::uint32_t(at[k] - 1);
        for (std::size_t i = begin; i < end; ++i) {
            if (m_refs[i])
                m_refs[i] += shift;
        }
    });
    m_arena.swap(compacted);
    m_garbage = 0;
}

void GridModel::storeText(int row, int col, QByteArrayView utf8)
{
    std::uint32_t &slot = ref(row, col);
    const std::uint32_t old = slot;
    std::size_t oldEncoded = 0;
    if (old) {
        int header;
        oldEncoded = readVarint(m_arena.data() + old, &header) + std::size_t(header);
    }
    if (utf8.isEmpty()) {
        m_garbage += oldEncoded;
        slot = 0;
        return;
    }
    const std::size_t newEncoded =
        std::size_t(varintSize(std::uint32_t(utf8.size()))) + utf8.size();
    if (old && newEncoded <= oldEncoded) {
        // Shrinking in place: the header never grows past the old one, so writing it
        // first cannot overwrite text that is still to be moved.
        char *dst = m_arena.data() + old;
        const int header = writeVarint(dst, std::uint32_t(utf8.size()));
        std::memmove(dst + header, utf8.data(), std::size_t(utf8.size()));
        m_garbage += oldEncoded - newEncoded;
        return;
    }
    const std::uint32_t fresh = appendText(utf8);
    ref(row, col) = fresh; // the arena may have been compacted; look the slot up again
    m_garbage += oldEncoded;
}

void GridModel::numbersCellChanged(int row, int col)
{
    if (std::size_t(col) >= m_numbers.size() || !m_numbers[std::size_t(col)])
        return;
    if (!m_numbers[std::size_t(col)]->update(row, textUtf8(row, col)))
        dropNumbers(col);
}

void GridModel::dropNumbers(int col)
{
    if (std::size_t(col) < m_numbers.size())
        m_numbers[std::size_t(col)].reset();
}

namespace {

bool numericType(int dataType)
{
    return dataType == DataType::Numeric || dataType == DataType::Currency;
}

} // namespace

const ColumnNumbers *GridModel::numbers(int col) const
{
    if (col < 0 || col >= m_cols || !numericType(m_colInfo[std::size_t(col)].dataType))
        return nullptr;
    if (m_numbers.size() < std::size_t(m_cols))
        m_numbers.resize(std::size_t(m_cols));
    std::unique_ptr<ColumnNumbers> &numbers = m_numbers[std::size_t(col)];
    // Read again with the separators now in use: a text reads as another amount with
    // others.
    if (!numbers || !numbers->readWith(values::separators()) ||
        numbers->rows() != std::size_t(m_rows))
        numbers = ColumnNumbers::read(*this, col);
    return numbers.get();
}

void GridModel::readNumbers() const
{
    std::vector<int> unread;
    for (int c = 0; c < m_cols; ++c) {
        if (!numericType(m_colInfo[std::size_t(c)].dataType))
            continue;
        const ColumnNumbers *kept =
            std::size_t(c) < m_numbers.size() ? m_numbers[std::size_t(c)].get() : nullptr;
        if (!kept || !kept->readWith(values::separators()) || kept->rows() != std::size_t(m_rows))
            unread.push_back(c);
    }
    if (unread.empty())
        return;
    m_numbers.resize(std::max(m_numbers.size(), std::size_t(m_cols)));
    std::vector<std::unique_ptr<ColumnNumbers>> read = ColumnNumbers::read(*this, unread);
    for (std::size_t k = 0; k < unread.size(); ++k)
        m_numbers[std::size_t(unread[k])] = std::move(read[k]);
}

void GridModel::raiseCellChanged(int row, int col)
{
    if (m_cellChanged)
        m_cellChanged(row, col);
}

// ---------------------------------------------------------------- rows

bool GridModel::RowHidden(int row) const
{
    return row >= 0 && row < m_rows && (m_rowInfo[row].flags & RowInfo::Hidden);
}

void GridModel::setRowHidden(int row, bool hidden)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowInfo[row].flags;
    const bool was = flags & RowInfo::Hidden;
    if (was == hidden)
        return;
    flags = hidden ? (flags | RowInfo::Hidden) : (flags & ~RowInfo::Hidden);
    touchGeometry();
}

void GridModel::setRowsHidden(int row1, int row2, bool hidden)
{
    row1 = std::max(row1, 0);
    row2 = std::min(row2, m_rows - 1);
    for (int r = row1; r <= row2; ++r) {
        auto &flags = m_rowInfo[r].flags;
        flags = hidden ? (flags | RowInfo::Hidden) : (flags & ~RowInfo::Hidden);
    }
    touchGeometry();
}

int GridModel::rowheight(int row) const
{
    if (row < 0 || row >= m_rows)
        return 0;
    const int h = m_rowInfo[row].height;
    return h < 0 ? m_defaultRowHeight : h;
}

void GridModel::setRowheight(int row, int twips)
{
    if (row < 0 || row >= m_rows)
        return;
    m_rowInfo[row].height = std::int16_t(std::clamp(twips, 0, 32767));
    touchGeometry();
}

bool GridModel::RowIsSubtotal(int row) const
{
    return row >= 0 && row < m_rows && (m_rowInfo[row].flags & RowInfo::Subtotal);
}

void GridModel::setRowIsSubtotal(int row, bool subtotal)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowInfo[row].flags;
    flags = subtotal ? (flags | RowInfo::Subtotal) : (flags & ~RowInfo::Subtotal);
}

bool GridModel::MergeRowCells(int row) const
{
    return row >= 0 && row < m_rows && (m_rowInfo[row].flags & RowInfo::Merge);
}

void GridModel::setMergeRowCells(int row, bool merge)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowInfo[row].flags;
    flags = merge ? (flags | RowInfo::Merge) : (flags & ~RowInfo::Merge);
    touch();
}

int GridModel::visibleRowCount() const
{
    int count = 0;
    for (const RowInfo &info : m_rowInfo)
        count += !(info.flags & RowInfo::Hidden);
    return count;
}

// ---------------------------------------------------------------- columns

bool GridModel::ColHidden(int col) const
{
    return col >= 0 && col < m_cols && m_colInfo[col].hidden;
}

void GridModel::setColHidden(int col, bool hidden)
{
    if (col < 0 || col >= m_cols || m_colInfo[col].hidden == hidden)
        return;
    m_colInfo[col].hidden = hidden;
    touch();
}

int GridModel::ColWidth(int col) const
{
    if (col < 0 || col >= m_cols)
        return 0;
    const int w = m_colInfo[col].width;
    return w < 0 ? m_defaultColWidth : w;
}

void GridModel::setColWidth(int col, int twips)
{
    if (col < 0 || col >= m_cols)
        return;
    m_colInfo[col].width = std::max(twips, 0);
    touch();
}

int GridModel::ColDataType(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colInfo[col].dataType : DataType::Empty;
}

void GridModel::setColDataType(int col, int code)
{
    if (col >= 0 && col < m_cols) {
        m_colInfo[col].dataType = code;
        if (!numericType(code))
            dropNumbers(col);
        touch();
    }
}

QString GridModel::ColumnFormat(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colInfo[col].format : QString();
}

void GridModel::setColumnFormat(int col, const QString &format)
{
    if (col >= 0 && col < m_cols) {
        m_colInfo[col].format = format;
        touch();
    }
}

QString GridModel::ColumnKey(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colInfo[col].key : QString();
}

void GridModel::setColumnKey(int col, const QString &key)
{
    if (col >= 0 && col < m_cols)
        m_colInfo[col].key = key;
}

SortSetting GridModel::ColSortOrder(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colInfo[col].sort : SortSetting::None;
}

void GridModel::setColSortOrder(int col, SortSetting setting)
{
    if (col >= 0 && col < m_cols)
        m_colInfo[col].sort = setting;
}

void GridModel::MoveColumn(int col, int position)
{
    if (col < 0 || col >= m_cols || position < 0 || position >= m_cols || col == position)
        return;
    auto rotateRow = [&](auto begin) {
        if (col < position)
            std::rotate(begin + col, begin + col + 1, begin + position + 1);
        else
            std::rotate(begin + position, begin + col, begin + col + 1);
    };
    for (int r = 0; r < m_rows; ++r) {
        rotateRow(m_refs.begin() + std::ptrdiff_t(r) * m_cols);
        if (!m_looks.empty())
            rotateRow(m_looks.begin() + std::ptrdiff_t(r) * m_cols);
        if (!m_wideLooks.empty())
            rotateRow(m_wideLooks.begin() + std::ptrdiff_t(r) * m_cols);
    }
    rotateRow(m_colInfo.begin());
    if (!m_numbers.empty()) {
        m_numbers.resize(std::size_t(m_cols));
        rotateRow(m_numbers.begin());
    }
    if (m_cursorCol == col)
        m_cursorCol = position;
    touch();
}

// ---------------------------------------------------------------- settings

void GridModel::setMergeHeaderCells(bool on)
{
    m_mergeHeaderCells = on;
    touch();
}

void GridModel::setWrapText(bool on)
{
    m_wrapText = on;
    touch();
}

void GridModel::setDrawingEnabled(bool on)
{
    m_drawingEnabled = on;
    if (on) {
        m_changeSignalled = false;
        touch();
    }
}

void GridModel::setFont(const QFont &font)
{
    m_font = font;
    updateDefaultRowHeight();
    touchGeometry();
}

void GridModel::setTwipsPerPixel(double twips)
{
    if (twips <= 0 || twips == m_twipsPerPixel)
        return;
    m_twipsPerPixel = twips;
    updateDefaultRowHeight();
    touchGeometry();
}

void GridModel::updateDefaultRowHeight()
{
    const QFontMetrics metrics(m_font);
    m_defaultRowHeight = int(std::lround((metrics.height() + kRowPaddingPx) * m_twipsPerPixel));
}

// ---------------------------------------------------------------- loading

bool GridModel::LoadDelimitedFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return LoadDelimitedFile(file, error);
}

bool GridModel::LoadDelimitedFile(QFileDevice &file, QString *error)
{
    LoadedTable table;
    switch (loadDelimitedTable(file, table)) {
    case TableLoad::Loaded:
        installLoaded(table.refs, table.arena, table.records, table.cols);
        return true;
    case TableLoad::TooLarge:
        if (error)
            *error = QStringLiteral("the file is too large to show");
        return false;
    case TableLoad::ReadFailed:
        if (error)
            *error = file.errorString();
        return false;
    }
    return false;
}

void GridModel::loadDelimitedBytes(const QByteArray &bytes)
{
    LoadedTable table;
    if (loadDelimitedTable(bytes, table) == TableLoad::TooLarge)
        throw TabuloError(ErrorNumber::OutOfMemory,
                          QStringLiteral("The file is too large to show."));
    installLoaded(table.refs, table.arena, table.records, table.cols);
}

void GridModel::installTable(LoadedTable &table)
{
    installLoaded(table.refs, table.arena, table.records, table.cols);
}

void GridModel::installLoaded(std::vector<std::uint32_t> &refs, TextArena &arena, long long records,
                              int cols)
{
    // One empty row follows the last line, as after a final line break.
    const int rows = int(records) + 1;
    refs.resize(std::size_t(rows) * cols, 0);
    m_refs.swap(refs);
    m_arena.swap(arena);
    m_garbage = 0;
    m_rows = rows;
    m_cols = cols;
    m_looks = {};
    m_wideLooks = {};
    m_lookTable.assign(1, CellLook{});
    m_rowInfo.assign(std::size_t(rows), RowInfo{});
    m_colInfo.assign(std::size_t(cols), ColInfo{});
    m_numbers.clear();
    m_cursorRow = std::min(m_cursorRow, rows - 1);
    m_cursorCol = std::min(m_cursorCol, std::max(cols - 1, 0));
    m_selection = CellRange{m_cursorRow, m_cursorCol, m_cursorRow, m_cursorCol};
    touchGeometry();
    if (!m_cellChanged)
        return;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            if (refAt(r, c))
                m_cellChanged(r, c);
        }
    }
}

void GridModel::ClearCells()
{
    std::fill(m_refs.begin(), m_refs.end(), 0);
    m_arena.reset();
    m_garbage = 0;
    m_looks = {};
    m_wideLooks = {};
    m_lookTable.assign(1, CellLook{});
    m_numbers.clear();
    touch();
}

} // namespace tabulo
