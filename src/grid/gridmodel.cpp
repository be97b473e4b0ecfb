/*
 * Holds the grid's rows, columns and settings, and takes in loaded tables. A row's texts lie
 * together in an arena, found through an offset in m_rowAt, where 0 stands for an empty row;
 * m_cellOf tells which cell of a row a column shows. Several arrays run alongside by row or by
 * column, so a change of the counts or of the column order must carry through them all before the
 * closing touch call, which may raise changed() and let listeners read the grid. Parsed numbers of
 * numeric columns are a cache, filled on demand and updated or dropped when a cell changes.
 */
#include "gridmodel.h"

#include "core/error.h"
#include "grid/columnnumbers.h"
#include "gridmodel_p.h"
#include "text/parallel.h"
#include "text/tableload.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tabulo {

GridModel::GridModel(QObject *parent) : QObject(parent)
{
    // Entry 0 must exist before any cell is asked for its look, since look() falls back to it.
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
    // Cut rows leave their bytes behind in the arena. They are added to the garbage count here,
    // while m_rowAt still has the offsets.
    for (std::size_t r = std::size_t(rows); r < m_rowAt.size(); ++r) {
        if (m_rowAt[r])
            m_garbage += text::rowBytesWithTexts(std::as_const(m_arena).data(), m_rowAt[r]);
    }
    m_rowAt.resize(std::size_t(rows), 0);
    for (const std::unique_ptr<ColumnDictionary> &dictionary : m_dictionaries) {
        if (dictionary)
            dictionary->resizeRows(std::size_t(rows));
    }
    // Columns of looks are only shortened here: a new row without an entry reads as look 0.
    for (std::vector<std::uint16_t> &column : m_looks) {
        if (column.size() > std::size_t(rows))
            column.resize(std::size_t(rows));
    }
    m_rowFlags.resize(std::size_t(rows), 0);
    // An empty list means that no row has a height of its own; -1 marks a row that uses the
    // default.
    if (!m_rowHeights.empty())
        m_rowHeights.resize(std::size_t(rows), -1);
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
        cutRowCells(cols);
        if (m_looks.size() > std::size_t(cols))
            m_looks.resize(std::size_t(cols));
    }
    // An empty m_cellOf means that each column shows the cell of its own number, so there is
    // nothing to extend until MoveColumn() has filled it.
    if (!m_cellOf.empty()) {
        // A new column's cell is one that no column has had: the cells past the old
        // column count hold no texts.
        for (int c = m_cols; c < cols; ++c)
            m_cellOf.push_back(c);
        m_cellOf.resize(std::size_t(cols));
    }
    if (!m_dictionaries.empty())
        m_dictionaries.resize(std::size_t(cols));
    m_colInfo.resize(cols);
    if (m_numbers.size() > std::size_t(cols))
        m_numbers.resize(std::size_t(cols));
    m_cols = cols;
    if (m_cursorCol >= cols)
        m_cursorCol = std::max(cols - 1, 0);
    touchColumns();
}

void GridModel::setFixedRowCount(int count)
{
    m_fixedRows = std::max(count, 0);
    touchGeometry();
}

void GridModel::setFixedColCount(int count)
{
    m_fixedCols = std::max(count, 0);
    touchColumns();
}

// ---------------------------------------------------------------- texts

void GridModel::numbersCellChanged(int row, int col)
{
    // Call this after the new text is stored, because the text is read back from the cell. Columns
    // whose numbers have not been read need nothing.
    if (std::size_t(col) >= m_numbers.size() || !m_numbers[std::size_t(col)])
        return;
    // A text that cannot be taken in place costs the whole column, which numbers() then reads
    // afresh.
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
    return dataType == text::DataType::Numeric || dataType == text::DataType::Currency;
}

} // namespace

// Reads the column on first use and again when the separators or the row count no longer match.
// The grid owns the result; the pointer must not be kept over changes to the grid, which may drop
// it. A column of another data type gives null.
const ColumnNumbers *GridModel::numbers(int col) const
{
    if (col < 0 || col >= m_cols || !numericType(m_colInfo[std::size_t(col)].dataType))
        return nullptr;
    if (m_numbers.size() < std::size_t(m_cols))
        m_numbers.resize(std::size_t(m_cols));
    std::unique_ptr<ColumnNumbers> &numbers = m_numbers[std::size_t(col)];
    // Read again with the separators now in use: a text reads as another amount with
    // others.
    if (!numbers || !numbers->readWith(text::separators()) ||
        numbers->rows() != std::size_t(m_rows))
        numbers = ColumnNumbers::read(*this, col);
    return numbers.get();
}

// Applies the same test of freshness as numbers() to every numeric column, then reads the stale
// ones in one call, so that later numbers() calls find them ready.
void GridModel::readNumbers() const
{
    std::vector<int> unread;
    for (int c = 0; c < m_cols; ++c) {
        if (!numericType(m_colInfo[std::size_t(c)].dataType))
            continue;
        const ColumnNumbers *kept =
            std::size_t(c) < m_numbers.size() ? m_numbers[std::size_t(c)].get() : nullptr;
        if (!kept || !kept->readWith(text::separators()) || kept->rows() != std::size_t(m_rows))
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
    return row >= 0 && row < m_rows && (m_rowFlags[row] & RowInfo::Hidden);
}

void GridModel::setRowHidden(int row, bool hidden)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowFlags[row];
    const bool was = flags & RowInfo::Hidden;
    if (was == hidden)
        return;
    flags = hidden ? (flags | RowInfo::Hidden) : (flags & ~RowInfo::Hidden);
    touchGeometry();
}

void GridModel::setRowsHidden(int row1, int row2, bool hidden)
{
    // The ends are clamped but not swapped, so rows 8 to 3 change nothing. The whole range shares
    // one touchGeometry() call.
    row1 = std::max(row1, 0);
    row2 = std::min(row2, m_rows - 1);
    for (int r = row1; r <= row2; ++r) {
        auto &flags = m_rowFlags[r];
        flags = hidden ? (flags | RowInfo::Hidden) : (flags & ~RowInfo::Hidden);
    }
    touchGeometry();
}

int GridModel::rowheight(int row) const
{
    if (row < 0 || row >= m_rows)
        return 0;
    const int h = m_rowHeights.empty() ? -1 : m_rowHeights[std::size_t(row)];
    return h < 0 ? m_defaultRowHeight : h;
}

void GridModel::setRowheight(int row, int twips)
{
    if (row < 0 || row >= m_rows)
        return;
    if (m_rowHeights.empty())
        m_rowHeights.assign(std::size_t(m_rows), -1);
    // Heights are kept in 16 bits: 40000 becomes 32767. A negative value becomes 0 and not -1,
    // which would mean the default height.
    m_rowHeights[std::size_t(row)] = std::int16_t(std::clamp(twips, 0, 32767));
    touchGeometry();
}

bool GridModel::RowIsSubtotal(int row) const
{
    return row >= 0 && row < m_rows && (m_rowFlags[row] & RowInfo::Subtotal);
}

void GridModel::setRowIsSubtotal(int row, bool subtotal)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowFlags[row];
    flags = subtotal ? (flags | RowInfo::Subtotal) : (flags & ~RowInfo::Subtotal);
}

bool GridModel::MergeRowCells(int row) const
{
    return row >= 0 && row < m_rows && (m_rowFlags[row] & RowInfo::Merge);
}

void GridModel::setMergeRowCells(int row, bool merge)
{
    if (row < 0 || row >= m_rows)
        return;
    auto &flags = m_rowFlags[row];
    flags = merge ? (flags | RowInfo::Merge) : (flags & ~RowInfo::Merge);
    touch();
}

int GridModel::visibleRowCount() const
{
    int count = 0;
    // The negated flag test counts 1 for a shown row and 0 for a hidden one; fixed rows count too.
    for (const std::uint8_t flags : m_rowFlags)
        count += !(flags & RowInfo::Hidden);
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
    touchColumns();
}

int GridModel::ColWidth(int col) const
{
    if (col < 0 || col >= m_cols)
        return 0;
    // A negative width stands for the default; setColWidth() raises negative values to 0, so it
    // cannot restore that.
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
    return (col >= 0 && col < m_cols) ? m_colInfo[col].dataType : text::DataType::Empty;
}

void GridModel::setColDataType(int col, int code)
{
    if (col >= 0 && col < m_cols) {
        m_colInfo[col].dataType = code;
        // A change between the two numeric types keeps the numbers already read.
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

int GridModel::columnOfKey(const QString &key) const
{
    // Columns without a key hold an empty one, so an empty key must not match them. Of equal keys
    // the leftmost column wins.
    if (key.isEmpty())
        return -1;
    for (int col = 0; col < m_cols; ++col) {
        if (m_colInfo[col].key == key)
            return col;
    }
    return -1;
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

// Moves no text: only the arrays kept by column are rotated, and m_cellOf goes on pointing each
// column at its old cell. The columns between the two places shift by one.
void GridModel::MoveColumn(int col, int position)
{
    if (col < 0 || col >= m_cols || position < 0 || position >= m_cols || col == position)
        return;
    // Of columns 0 1 2 3 4, moving 1 to position 3 gives 0 2 3 1 4, and moving 3 to position 1
    // gives 0 3 1 2 4.
    auto rotateRow = [&](auto begin) {
        if (col < position)
            std::rotate(begin + col, begin + col + 1, begin + position + 1);
        else
            std::rotate(begin + position, begin + col, begin + col + 1);
    };
    // Until the first move the order is implied; it must be written out before it can be rotated.
    if (m_cellOf.empty()) {
        m_cellOf.resize(std::size_t(m_cols));
        for (int c = 0; c < m_cols; ++c)
            m_cellOf[std::size_t(c)] = c;
    }
    rotateRow(m_cellOf.begin());
    if (!m_dictionaries.empty())
        rotateRow(m_dictionaries.begin());
    // The looks may cover fewer columns than the grid, and the rotation needs both places to
    // exist.
    if (!m_looks.empty()) {
        if (m_looks.size() <= std::size_t(std::max(col, position)))
            m_looks.resize(std::size_t(std::max(col, position)) + 1);
        rotateRow(m_looks.begin());
    }
    rotateRow(m_colInfo.begin());
    if (!m_numbers.empty()) {
        m_numbers.resize(std::size_t(m_cols));
        rotateRow(m_numbers.begin());
    }
    if (m_cursorCol == col)
        m_cursorCol = position;
    touchColumns();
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
        // Clearing the flag lets touch() raise changed() once for all that happened while drawing
        // was off.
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
    // Pixel sizes are found by dividing by this value, so zero and negative values are refused.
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
    // Filled apart from the grid, so a failed load leaves the grid as it was.
    text::LoadedTable table;
    switch (text::loadDelimitedTable(file, table)) {
    case text::TableLoad::Loaded:
        installLoaded(table);
        return true;
    case text::TableLoad::TooLarge:
        if (error)
            *error = QStringLiteral("the file is too large to show");
        return false;
    case text::TableLoad::ReadFailed:
        if (error)
            *error = file.errorString();
        return false;
    }
    return false;
}

void GridModel::loadDelimitedBytes(const QByteArray &bytes)
{
    text::LoadedTable table;
    if (text::loadDelimitedTable(bytes, table) == text::TableLoad::TooLarge)
        throw TabuloError(ErrorNumber::OutOfMemory,
                          QStringLiteral("The file is too large to show."));
    installLoaded(table);
}

void GridModel::installTable(text::LoadedTable &table)
{
    installLoaded(table);
}

// Takes over the table's rows and arena by swapping, so the caller's table is left with the grid's
// old ones.
void GridModel::installLoaded(text::LoadedTable &table)
{
    // One empty row follows the last line, as after a final line break.
    const int rows = int(table.records) + 1;
    const int cols = table.cols;
    // Three records give four rows, the added one having offset 0 and so no text.
    table.rows.resize(std::size_t(rows), 0);
    m_rowAt.swap(table.rows);
    m_arena.swap(table.arena);
    m_garbage = 0;
    m_widestRow = cols;
    m_cellOf.clear();
    m_rows = rows;
    m_cols = cols;
    makeDictionaries();
    m_looks = {};
    m_lookTable.assign(1, CellLook{});
    m_rowFlags.assign(std::size_t(rows), 0);
    m_rowHeights = {};
    m_colInfo.assign(std::size_t(cols), ColInfo{});
    m_numbers.clear();
    // There is at least one row, but there may be no columns, hence the extra floor of 0 for the
    // column.
    m_cursorRow = std::min(m_cursorRow, rows - 1);
    m_cursorCol = std::min(m_cursorCol, std::max(cols - 1, 0));
    m_selection = CellRange{m_cursorRow, m_cursorCol, m_cursorRow, m_cursorCol};
    touchGeometry();
    // The callback runs for each cell with text, and last, when the new table is fully in place.
    // Without a callback the scan is spared.
    if (!m_cellChanged)
        return;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            if (!textUtf8(r, c).isEmpty())
                m_cellChanged(r, c);
        }
    }
}

// Takes away texts and looks but keeps the counts, row heights, hidden rows and column settings,
// so the row tops stay valid and touch() is enough.
void GridModel::ClearCells()
{
    std::fill(m_rowAt.begin(), m_rowAt.end(), 0);
    m_arena.reset();
    m_garbage = 0;
    m_widestRow = 0;
    m_cellOf.clear();
    m_dictionaries.clear();
    m_looks = {};
    m_lookTable.assign(1, CellLook{});
    m_numbers.clear();
    touch();
}

} // namespace tabulo
