#include "gridmodel.h"

#include "core/error.h"
#include "text/ascii.h"
#include "text/parallel.h"
#include "text/rowmajor.h"
#include "text/tableload.h"
#include "text/values.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace tabulo {
namespace {

// Room around a cell's text, in pixels: the text margins and the grid line.
constexpr int kCellPaddingPx = 7;
constexpr int kRowPaddingPx = 4;

// Case-insensitive order of two texts; plain ASCII is folded byte by byte.
int compareNoCase(QByteArrayView a, QByteArrayView b)
{
    if (isAscii(a) && isAscii(b)) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 'a' && x <= 'z')
                x -= 32;
            if (y >= 'a' && y <= 'z')
                y -= 32;
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive);
}

// Pixel advances of the ASCII characters in one font, for measuring texts quickly.
struct Advances
{
    int ascii[128] = {};
    int maxAdvance = 1;
    int minAdvance = 1; // of the printable characters that take room
    int lineHeight = 13;
    QFont font;

    explicit Advances(const QFont &f) : font(f)
    {
        const QFontMetrics metrics(f);
        int narrowest = std::numeric_limits<int>::max();
        for (int i = 32; i < 128; ++i) {
            ascii[i] = metrics.horizontalAdvance(QChar(i));
            maxAdvance = std::max(maxAdvance, ascii[i]);
            if (i < 127 && ascii[i] > 0)
                narrowest = std::min(narrowest, ascii[i]);
        }
        minAdvance = narrowest == std::numeric_limits<int>::max() ? 1 : narrowest;
        lineHeight = metrics.height();
    }

    int width(QByteArrayView text) const
    {
        int w = 0;
        for (char ch : text) {
            const auto b = static_cast<unsigned char>(ch);
            if (b >= 0x80)
                return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(text));
            w += ascii[b];
        }
        return w;
    }
    int width(const QString &text) const { return QFontMetrics(font).horizontalAdvance(text); }
};

} // namespace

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
    raiseCellChanged(row, col);
    touch();
}

void GridModel::setTextUtf8(int row, int col, QByteArrayView utf8)
{
    if (!validCell(row, col))
        return;
    storeText(row, col, utf8);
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

void GridModel::raiseCellChanged(int row, int col)
{
    if (m_cellChanged)
        m_cellChanged(row, col);
}

// ---------------------------------------------------------------- looks

std::uint16_t GridModel::lookIndex(int row, int col) const
{
    if (!validCell(row, col))
        return 0;
    const std::size_t i = std::size_t(row) * m_cols + col;
    if (!m_wideLooks.empty())
        return m_wideLooks[i];
    return m_looks.empty() ? 0 : m_looks[i];
}

void GridModel::widenLooks()
{
    if (!m_wideLooks.empty())
        return;
    m_wideLooks.assign(std::size_t(m_rows) * m_cols, 0);
    std::copy(m_looks.begin(), m_looks.end(), m_wideLooks.begin());
    m_looks = {};
}

void GridModel::setLookIndex(int row, int col, std::uint16_t index)
{
    const std::size_t i = std::size_t(row) * m_cols + col;
    if (m_wideLooks.empty() && index > 0xFF)
        widenLooks();
    if (!m_wideLooks.empty()) {
        m_wideLooks[i] = index;
        return;
    }
    if (m_looks.empty()) {
        if (index == 0)
            return;
        m_looks.assign(std::size_t(m_rows) * m_cols, 0);
    }
    m_looks[i] = std::uint8_t(index);
}

std::uint16_t GridModel::internLook(const CellLook &look)
{
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        if (m_lookTable[i] == look)
            return std::uint16_t(i);
    }
    if (m_lookTable.size() >= 0xFFFF) {
        // Drop the looks no cell uses any more and renumber the rest.
        std::vector<int> remap(m_lookTable.size(), -1);
        remap[0] = 0;
        std::vector<CellLook> kept{m_lookTable[0]};
        auto renumber = [&](auto &indexes) {
            for (auto &index : indexes) {
                if (remap[index] < 0) {
                    remap[index] = int(kept.size());
                    kept.push_back(m_lookTable[index]);
                }
                index = static_cast<std::remove_reference_t<decltype(index)>>(remap[index]);
            }
        };
        renumber(m_looks);
        renumber(m_wideLooks);
        m_lookTable.swap(kept);
        for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
            if (m_lookTable[i] == look)
                return std::uint16_t(i);
        }
        if (m_lookTable.size() >= 0xFFFF)
            return 0;
    }
    m_lookTable.push_back(look);
    return std::uint16_t(m_lookTable.size() - 1);
}

const CellLook &GridModel::look(int row, int col) const
{
    return m_lookTable[lookIndex(row, col)];
}

template <typename F> void GridModel::changeLooks(int row1, int col1, int row2, int col2, F change)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, m_rows - 1);
    col2 = std::min(col2, m_cols - 1);
    if (row1 > row2 || col1 > col2)
        return;
    if (row1 == row2 && col1 == col2) {
        CellLook look = m_lookTable[lookIndex(row1, col1)];
        change(look);
        setLookIndex(row1, col1, internLook(look));
        touch();
        return;
    }
    std::vector<int> mapped(m_lookTable.size(), -1);
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            const std::uint16_t old = lookIndex(r, c);
            if (old >= mapped.size())
                mapped.resize(m_lookTable.size(), -1);
            if (mapped[old] < 0) {
                CellLook look = m_lookTable[old];
                change(look);
                mapped[old] = internLook(look);
                if (m_lookTable.size() > mapped.size())
                    mapped.resize(m_lookTable.size(), -1);
            }
            setLookIndex(r, c, std::uint16_t(mapped[old]));
        }
    }
    touch();
}

void GridModel::setBackColour(int row1, int col1, int row2, int col2, int colour)
{
    changeLooks(row1, col1, row2, col2, [colour](CellLook &l) { l.backColour = colour; });
}

void GridModel::setForeColour(int row1, int col1, int row2, int col2, int colour)
{
    changeLooks(row1, col1, row2, col2, [colour](CellLook &l) { l.foreColour = colour; });
}

void GridModel::setBold(int row1, int col1, int row2, int col2, bool bold)
{
    changeLooks(row1, col1, row2, col2, [bold](CellLook &l) { l.bold = bold; });
}

void GridModel::setAlignment(int row1, int col1, int row2, int col2, Alignment alignment)
{
    changeLooks(row1, col1, row2, col2, [alignment](CellLook &l) { l.alignment = alignment; });
}

double GridModel::fontSize(int row, int col) const
{
    const float size = look(row, col).fontSize;
    return size > 0.f ? double(size) : m_font.pointSizeF();
}

void GridModel::setFontSize(int row1, int col1, int row2, int col2, double points)
{
    const auto size = float(std::max(points, 1.0));
    changeLooks(row1, col1, row2, col2, [size](CellLook &l) { l.fontSize = size; });
}

QVariant GridModel::Cell(CellProperty property, int row, int col) const
{
    switch (property) {
    case CellProperty::Text:
        return TextMatrix(row, col);
    case CellProperty::Alignment:
        return int(alignment(row, col));
    case CellProperty::BackColour:
        return backColour(row, col);
    case CellProperty::ForeColour:
        return foreColour(row, col);
    case CellProperty::FontSize:
        return fontSize(row, col);
    case CellProperty::Bold:
        return bold(row, col);
    }
    return {};
}

QVariant GridModel::Cell(CellProperty property, int row1, int col1, int, int) const
{
    return Cell(property, row1, col1);
}

void GridModel::setCell(CellProperty property, int row, int col, const QVariant &value)
{
    setCell(property, row, col, row, col, value);
}

void GridModel::setCell(CellProperty property, int row1, int col1, int row2, int col2,
                        const QVariant &value)
{
    switch (property) {
    case CellProperty::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        for (int r = std::max(0, std::min(row1, row2));
             r <= std::min(std::max(row1, row2), m_rows - 1); ++r) {
            for (int c = std::max(0, std::min(col1, col2));
                 c <= std::min(std::max(col1, col2), m_cols - 1); ++c)
                setTextUtf8(r, c, utf8);
        }
        break;
    }
    case CellProperty::Alignment:
        setAlignment(row1, col1, row2, col2, Alignment(value.toInt()));
        break;
    case CellProperty::BackColour:
        setBackColour(row1, col1, row2, col2, value.toInt());
        break;
    case CellProperty::ForeColour:
        setForeColour(row1, col1, row2, col2, value.toInt());
        break;
    case CellProperty::FontSize:
        setFontSize(row1, col1, row2, col2, value.toDouble());
        break;
    case CellProperty::Bold:
        setBold(row1, col1, row2, col2, value.toBool());
        break;
    }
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
        throw TabuloError(ErrorNumber::OutOfMemory, QStringLiteral("The file is too large to show."));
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
    touch();
}

// ---------------------------------------------------------------- fitting

bool GridModel::isMergedHeading(int row, int col) const
{
    if (!m_mergeHeaderCells || row >= FixedRowCount() || !MergeRowCells(row))
        return false;
    const QByteArrayView text = textUtf8(row, col);
    if (text.isEmpty())
        return false;
    return (col > 0 && textUtf8(row, col - 1) == text) ||
           (col + 1 < m_cols && textUtf8(row, col + 1) == text);
}

void GridModel::FitToContents(int col1, int col2)
{
    if (col1 > col2)
        std::swap(col1, col2);
    col1 = std::max(col1, 0);
    col2 = std::min(col2, m_cols - 1);
    if (col1 > col2)
        return;
    if (m_fitMode == FitMode::Widths)
        fitWidths(col1, col2);
    else
        fitHeights(col1, col2);
    touchGeometry();
}

namespace {

QFont lookFont(const QFont &base, const CellLook &look)
{
    QFont font = base;
    if (look.fontSize > 0.f)
        font.setPointSizeF(double(look.fontSize));
    font.setBold(look.bold);
    return font;
}

// The number of digits before the decimal point of a number's magnitude.
int integerDigits(double value)
{
    value = std::fabs(value);
    int digits = 1;
    while (value >= 10.0 && digits < 400) {
        value /= 10.0;
        ++digits;
    }
    return digits;
}

} // namespace

namespace {

// What one column's scan found: the widest plain text measured, and what is left to
// measure with the font itself (texts beyond ASCII, cells with a look of their own, and
// one formatted number of each width).
struct ColumnFit
{
    int best = 0;
    std::vector<int> exactRows;
    double widestPositive = 0, widestNegative = 0;
    int positiveDigits = 0, negativeDigits = 0;
};

} // namespace

void GridModel::fitWidths(int col1, int col2)
{
    const Advances plain(m_font);
    QFont boldFont = m_font;
    boldFont.setBold(true);
    const Advances boldAdvances(boldFont);
    const int fixedRows = FixedRowCount();

    // Scans one column with the ASCII advance tables only, so that columns can be
    // scanned side by side; what needs the font itself is left in exactRows.
    auto scan = [&](int c) {
        ColumnFit fit;
        const ColInfo &info = m_colInfo[c];
        const bool numeric = info.dataType == DataType::Numeric && !info.format.isEmpty();
        const bool dated = info.dataType == DataType::Date && !info.format.isEmpty();
        QHash<qint64, bool> datesSeen;
        for (int r = 0; r < m_rows; ++r) {
            const QByteArrayView text = textUtf8(r, c);
            if (text.isEmpty() || isMergedHeading(r, c))
                continue;
            const CellLook &look = m_lookTable[lookIndex(r, c)];
            if (look.fontSize > 0.f) {
                fit.exactRows.push_back(r);
                continue;
            }
            const Advances &adv = look.bold ? boldAdvances : plain;
            if (r >= fixedRows && look.bold && (numeric || dated)) {
                // Bold figures (totals, formula rows) are measured as shown.
                const QByteArray shown =
                    values::displayText(QString::fromUtf8(text), info.dataType, info.format)
                        .toUtf8();
                if (isAscii(shown))
                    fit.best = std::max(fit.best, adv.width(QByteArrayView(shown)));
                else
                    fit.exactRows.push_back(r);
                continue;
            }
            if (r >= fixedRows && !look.bold) {
                if (numeric) {
                    if (const auto v = values::readNumber(text)) {
                        // Formatted numbers are as wide as their sign and integer digits make
                        // them: one of each width is formatted and measured afterwards.
                        const int digits = integerDigits(*v);
                        if (*v < 0 && digits > fit.negativeDigits) {
                            fit.negativeDigits = digits;
                            fit.widestNegative = *v;
                        } else if (*v >= 0 && digits > fit.positiveDigits) {
                            fit.positiveDigits = digits;
                            fit.widestPositive = *v;
                        }
                        continue;
                    }
                } else if (dated) {
                    if (const auto d = values::readDate(text)) {
                        if (!datesSeen.contains(d->toJulianDay())) {
                            datesSeen.insert(d->toJulianDay(), true);
                            const QByteArray shown = values::formatDate(*d, info.format).toUtf8();
                            if (isAscii(shown))
                                fit.best = std::max(fit.best, adv.width(QByteArrayView(shown)));
                            else
                                fit.exactRows.push_back(r);
                        }
                        continue;
                    }
                }
            }
            if (int(text.size()) * adv.maxAdvance <= fit.best)
                continue;
            if (!isAscii(text)) {
                fit.exactRows.push_back(r);
                continue;
            }
            fit.best = std::max(fit.best, adv.width(text));
        }
        return fit;
    };

    const int columns = col2 - col1 + 1;
    std::vector<ColumnFit> fits(static_cast<std::size_t>(columns));
    const std::size_t threads = std::min(std::size_t(columns), workerCount());
    if (threads > 1 && std::size_t(m_rows) * std::size_t(columns) > 200'000) {
        // Columns differ in cost: each thread takes the next column not yet taken.
        std::atomic<int> next{0};
        inThreads(threads, [&](std::size_t) {
            for (int k = next++; k < columns; k = next++)
                fits[std::size_t(k)] = scan(col1 + k);
        });
    } else {
        for (int k = 0; k < columns; ++k)
            fits[std::size_t(k)] = scan(col1 + k);
    }

    for (int k = 0; k < columns; ++k) {
        const int c = col1 + k;
        ColumnFit &fit = fits[std::size_t(k)];
        const ColInfo &info = m_colInfo[c];
        for (int r : fit.exactRows) {
            const CellLook &look = this->look(r, c);
            QString shown = TextMatrix(r, c);
            if (r >= fixedRows)
                shown = values::displayText(shown, info.dataType, info.format);
            fit.best =
                std::max(fit.best, QFontMetrics(lookFont(m_font, look)).horizontalAdvance(shown));
        }
        if (fit.positiveDigits > 0)
            fit.best = std::max(fit.best,
                                plain.width(values::formatNumber(fit.widestPositive, info.format)));
        if (fit.negativeDigits > 0)
            fit.best = std::max(fit.best,
                                plain.width(values::formatNumber(fit.widestNegative, info.format)));
        m_colInfo[c].width = int(std::lround((fit.best + kCellPaddingPx) * m_twipsPerPixel));
    }
}

namespace {

// A fitted row grows to at most this many lines of its text, however long the text.
constexpr int kMaxFitLines = 50;

// The first characters of a UTF-8 text, at most count of them, cut between characters.
QByteArrayView leadingCharacters(QByteArrayView text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            return text.first(i);
    }
    return text;
}

} // namespace

void GridModel::fitHeights(int col1, int col2)
{
    const QFontMetrics metrics(m_font);
    const int defaultPx = metrics.height() + kRowPaddingPx;
    const Advances plain(m_font);
    // The narrowest character of every look, measured when a long text needs it.
    std::vector<int> narrowest(m_lookTable.size(), 0);
    narrowest[0] = plain.minAdvance;
    auto narrowestOf = [&](std::uint16_t lookId) {
        if (!narrowest[lookId])
            narrowest[lookId] = Advances(lookFont(m_font, m_lookTable[lookId])).minAdvance;
        return narrowest[lookId];
    };
    // The line height of every look, measured once.
    std::vector<int> lineHeights(m_lookTable.size());
    bool anyTaller = false;
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        lineHeights[i] =
            i == 0 ? metrics.height() : QFontMetrics(lookFont(m_font, m_lookTable[i])).height();
        anyTaller = anyTaller || lineHeights[i] > metrics.height();
    }
    if (!m_wrapText && !anyTaller) {
        for (RowInfo &info : m_rowInfo)
            info.height = -1;
        return;
    }
    for (int r = 0; r < m_rows; ++r) {
        int needPx = defaultPx;
        for (int c = col1; c <= col2; ++c) {
            const std::uint16_t lookId = lookIndex(r, c);
            const int lineHeight = lineHeights[lookId];
            if ((!m_wrapText && lineHeight <= metrics.height()) || m_colInfo[c].hidden)
                continue; // a hidden column's text is not seen, so it asks for no room
            const QByteArrayView text = textUtf8(r, c);
            if (text.isEmpty() || isMergedHeading(r, c))
                continue;
            int lines = 1;
            if (m_wrapText) {
                const int avail = std::max(1, colWidthPx(c) - kCellPaddingPx);
                // No more of a text is measured than can fill the greatest height: a line
                // holds at most as many characters as fit at the narrowest one's width
                // (one more for kerning), and the first characters of a text never take
                // more lines than the whole. A long text cut short that still takes fewer
                // lines (words wider than the column, long runs of spaces) is fitted to
                // the lines of its first part.
                const qsizetype perLine = avail / narrowestOf(lookId) + 2;
                const QByteArrayView measured = leadingCharacters(text, kMaxFitLines * perLine);
                const QFont font = lookId ? lookFont(m_font, m_lookTable[lookId]) : m_font;
                const int approx =
                    lookId ? QFontMetrics(font).horizontalAdvance(QString::fromUtf8(measured))
                           : plain.width(measured);
                if (approx > avail) {
                    QString shown = QString::fromUtf8(measured);
                    if (measured.size() == text.size())
                        shown =
                            values::displayText(shown, m_colInfo[c].dataType, m_colInfo[c].format);
                    const QRect bounds = QFontMetrics(font).boundingRect(
                        QRect(0, 0, avail, 1 << 20), Qt::TextWordWrap, shown);
                    lines = std::clamp((bounds.height() + lineHeight - 1) / lineHeight, 1,
                                       kMaxFitLines);
                }
            }
            needPx = std::max(needPx, lines * lineHeight + kRowPaddingPx);
        }
        const int twips = int(std::lround(needPx * m_twipsPerPixel));
        m_rowInfo[r].height =
            (needPx == defaultPx) ? std::int16_t(-1) : std::int16_t(std::min(twips, 32767));
    }
}

// ---------------------------------------------------------------- cursor and selection

bool GridModel::setCursor(int row, int col)
{
    if (!validCell(row, col))
        return false;
    if (row == m_cursorRow && col == m_cursorCol)
        return true;
    if (m_cursorChange) {
        bool cancel = false;
        m_cursorChange(m_cursorRow, m_cursorCol, row, col, &cancel);
        if (cancel)
            return false;
    }
    m_cursorRow = row;
    m_cursorCol = col;
    Q_EMIT cursorMoved(row, col);
    touch();
    return true;
}

void GridModel::SelectRange(int row1, int col1, int row2, int col2)
{
    m_selection = CellRange{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                            std::max(col1, col2)};
    setCursor(row1, col1);
    touch();
}

void GridModel::setSelectionOnly(const CellRange &range)
{
    m_selection = CellRange{std::min(range.row1, range.row2), std::min(range.col1, range.col2),
                            std::max(range.row1, range.row2), std::max(range.col1, range.col2)};
    touch();
}

void GridModel::setMouseCell(int row, int col)
{
    m_mouseRow = row;
    m_mouseCol = col;
}

QString GridModel::SelectionText() const
{
    return SelectionText([](QByteArray &out, QByteArrayView text) { out.append(text); });
}

QString GridModel::SelectionText(const CellTextWriter &writeCell) const
{
    // The cells the user can see: hidden rows and columns are left out.
    const int r1 = std::max(m_selection.row1, 0), r2 = std::min(m_selection.row2, m_rows - 1);
    const int c1 = std::max(m_selection.col1, 0), c2 = std::min(m_selection.col2, m_cols - 1);
    QByteArray out;
    bool firstRow = true;
    for (int r = r1; r <= r2; ++r) {
        if (RowHidden(r))
            continue;
        if (!firstRow)
            out.append('\r');
        firstRow = false;
        bool firstCol = true;
        for (int c = c1; c <= c2; ++c) {
            if (ColHidden(c))
                continue;
            if (!firstCol)
                out.append('\t');
            firstCol = false;
            writeCell(out, textUtf8(r, c));
        }
    }
    return QString::fromUtf8(out);
}

namespace {

struct SortKey
{
    double number = 0;      // numbers and dates
    std::uint64_t text = 0; // the first eight bytes of a text, upper-cased, for a quick order
    std::uint32_t kind = 0; // general order: 0 empty, 1 number, 2 date, 3 text
    bool longer = false;    // the text goes on past its first eight bytes
    bool nonAscii = false;  // the first eight bytes are not all plain ASCII
};

struct SortItem
{
    SortKey key;
    int index = 0;
};

void setTextKey(SortKey &key, QByteArrayView text)
{
    std::uint64_t prefix = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    key.longer = text.size() > 8;
    for (qsizetype i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80)
            key.nonAscii = true;
        if (b >= 'a' && b <= 'z')
            b -= 32;
        prefix |= std::uint64_t(b) << (8 * (7 - i));
    }
    key.text = prefix;
}

// The bits of a number arranged so that unsigned order is numeric order.
std::uint64_t orderedBits(double value)
{
    if (value == 0.0)
        value = 0.0; // -0 and 0 are equal
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) ? ~bits : (bits | (std::uint64_t(1) << 63));
}

// A key and the index of its row. Without member initialisers an array of them starts
// uninitialised: its memory is first touched by the threads that fill it.
struct RadixItem
{
    std::uint64_t key;
    int index;
};

// Stable least-significant-digit radix sort on the keys, eleven bits a pass; passes
// in which every key has the same digit are skipped. A large sort splits each pass into
// parts: every part counts its own digits, and its items go to the places after those
// of the parts before it in the same bucket, which keeps the sort stable.
void radixSort(RadixItem *items, std::size_t n)
{
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    const std::size_t parts = partsFor(n);
    const auto scratch = std::make_unique_for_overwrite<RadixItem[]>(n);
    RadixItem *in = items;
    RadixItem *out = scratch.get();
    std::vector<std::size_t> count(parts * kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::size_t *mine = &count[part * kBuckets];
            std::fill_n(mine, kBuckets, 0);
            for (std::size_t i = begin; i < end; ++i)
                ++mine[(in[i].key >> shift) & (kBuckets - 1)];
        });
        bool oneDigit = false;
        for (std::size_t b = 0; b < kBuckets && !oneDigit; ++b) {
            std::size_t inBucket = 0;
            for (std::size_t part = 0; part < parts; ++part)
                inBucket += count[part * kBuckets + b];
            oneDigit = inBucket == n;
        }
        if (oneDigit)
            continue;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            for (std::size_t part = 0; part < parts; ++part) {
                std::size_t &c = count[part * kBuckets + b];
                const std::size_t here = c;
                c = sum;
                sum += here;
            }
        }
        inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::size_t *next = &count[part * kBuckets];
            for (std::size_t i = begin; i < end; ++i)
                out[next[(in[i].key >> shift) & (kBuckets - 1)]++] = in[i];
        });
        std::swap(in, out);
    }
    if (in != items) {
        inParallel(n, [&](std::size_t begin, std::size_t end) {
            std::copy(in + begin, in + end, items + begin);
        });
    }
}

bool descending(SortSetting s)
{
    return s == SortSetting::GeneralDescending || s == SortSetting::NumericDescending ||
           s == SortSetting::TextDescendingNoCase;
}

} // namespace

void GridModel::SortSelection(SortSetting setting)
{
    const int r1 = std::max(m_selection.row1, 0), r2 = std::min(m_selection.row2, m_rows - 1);
    const int c1 = std::max(m_selection.col1, 0), c2 = std::min(m_selection.col2, m_cols - 1);
    if (r1 >= r2 || c1 > c2 || setting == SortSetting::None)
        return;
    struct KeyColumn
    {
        int col;
        SortSetting setting;
    };
    std::vector<KeyColumn> keyColumns;
    for (int c = c1; c <= c2; ++c) {
        SortSetting s = setting == SortSetting::UseColumnSettings ? m_colInfo[c].sort : setting;
        if (s == SortSetting::None || s == SortSetting::UseColumnSettings)
            continue;
        // The general order of a text column is the order of its texts, case ignored,
        // whether or not a cell reads as a number: empties, numbers and dates come
        // apart only in the columns of other types.
        if (m_colInfo[c].dataType == DataType::Text) {
            if (s == SortSetting::GeneralAscending)
                s = SortSetting::TextAscendingNoCase;
            else if (s == SortSetting::GeneralDescending)
                s = SortSetting::TextDescendingNoCase;
        }
        keyColumns.push_back({c, s});
    }
    if (keyColumns.empty())
        return;
    const int n = r2 - r1 + 1;

    // Keys of every key column, computed once.
    auto keyOf = [&](const KeyColumn &kc, int row) {
        SortKey key;
        const QByteArrayView cell = textUtf8(row, kc.col);
        switch (kc.setting) {
        case SortSetting::NumericAscending:
        case SortSetting::NumericDescending: {
            const auto v = values::readNumber(cell);
            key.number = v ? *v : values::leadingNumber(cell);
            key.kind = 1;
            break;
        }
        case SortSetting::TextAscendingNoCase:
        case SortSetting::TextDescendingNoCase:
            key.kind = 3;
            setTextKey(key, cell);
            break;
        default:
            if (cell.isEmpty()) {
                key.kind = 0;
            } else if (const auto v = values::readNumber(cell)) {
                key.kind = 1;
                key.number = *v;
            } else if (const auto d = m_colInfo[kc.col].dataType == DataType::Date
                                          ? values::readDate(cell)
                                          : std::nullopt) {
                key.kind = 2;
                key.number = double(d->toJulianDay());
            } else {
                key.kind = 3;
                setTextKey(key, cell);
            }
        }
        return key;
    };
    auto compareKeys = [&](const KeyColumn &kc, const SortKey &x, const SortKey &y, int rowX,
                           int rowY) -> int {
        if (x.kind != y.kind)
            return x.kind < y.kind ? -1 : 1;
        if (x.kind == 1 || x.kind == 2)
            return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
        if (x.kind == 3) {
            if (!x.nonAscii && !y.nonAscii) {
                if (x.text != y.text)
                    return x.text < y.text ? -1 : 1;
                if (!x.longer && !y.longer)
                    return 0;
            }
            return compareNoCase(textUtf8(rowX, kc.col), textUtf8(rowY, kc.col));
        }
        return 0;
    };

    const bool firstDescending = descending(keyColumns[0].setting);
    std::vector<int> order(static_cast<std::size_t>(n));
    if (keyColumns.size() == 1 && keyColumns[0].setting != SortSetting::TextAscendingNoCase &&
        keyColumns[0].setting != SortSetting::TextDescendingNoCase) {
        // One key of numbers (a numeric key, or a general key whose cells are empties,
        // numbers and dates, as in a date column): a stable radix sort of the numbers'
        // order-preserving bits, then a stable grouping by kind.
        const auto pairs = std::make_unique_for_overwrite<RadixItem[]>(std::size_t(n));
        std::vector<std::uint8_t> kinds(static_cast<std::size_t>(n));
        std::atomic<bool> anyText{false};
        inParallel(std::size_t(n), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const SortKey key = keyOf(keyColumns[0], r1 + int(i));
                if (key.kind == 3) {
                    anyText.store(true, std::memory_order_relaxed);
                    return;
                }
                const std::uint64_t bits = orderedBits(key.number);
                pairs[i] = {firstDescending ? ~bits : bits, int(i)};
                kinds[i] = std::uint8_t(key.kind);
            }
        });
        if (!anyText.load()) {
            radixSort(pairs.get(), std::size_t(n));
            std::size_t start[3] = {};
            for (const std::uint8_t kind : kinds)
                ++start[firstDescending ? 2 - kind : kind];
            start[2] = start[0] + start[1];
            start[1] = start[0];
            start[0] = 0;
            for (std::size_t i = 0; i < std::size_t(n); ++i) {
                const int index = pairs[i].index;
                const std::uint8_t kind = kinds[std::size_t(index)];
                order[start[firstDescending ? 2 - kind : kind]++] = index;
            }
            applyRowOrder(r1, order);
            return;
        }
    }
    std::vector<SortItem> items(static_cast<std::size_t>(n));
    inParallel(std::size_t(n), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            items[i] = SortItem{keyOf(keyColumns[0], r1 + int(i)), int(i)};
    });
    // Further key columns are compared only where the first one ties.
    std::vector<std::vector<SortKey>> more(keyColumns.size() - 1);
    for (std::size_t k = 1; k < keyColumns.size(); ++k) {
        more[k - 1].resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            more[k - 1][std::size_t(i)] = keyOf(keyColumns[k], r1 + i);
    }
    std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) {
        int c = compareKeys(keyColumns[0], a.key, b.key, r1 + a.index, r1 + b.index);
        if (c != 0)
            return firstDescending ? c > 0 : c < 0;
        for (std::size_t k = 1; k < keyColumns.size(); ++k) {
            c = compareKeys(keyColumns[k], more[k - 1][std::size_t(a.index)],
                            more[k - 1][std::size_t(b.index)], r1 + a.index, r1 + b.index);
            if (c != 0)
                return descending(keyColumns[k].setting) ? c > 0 : c < 0;
        }
        return false;
    });
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = items[std::size_t(i)].index;
    applyRowOrder(r1, order);
}

namespace {

// Moves the rows of a row-major array into their new order in place, following each
// cycle of the permutation (row i of the result is row order[i] of the input), so that
// no second copy of a large grid is needed.
template <typename T>
void permuteRows(T *cells, std::size_t width, const std::vector<int> &order,
                 std::vector<bool> &done, std::vector<T> &spare)
{
    const std::size_t n = order.size();
    std::fill(done.begin(), done.end(), false);
    spare.resize(width);
    for (std::size_t start = 0; start < n; ++start) {
        if (done[start] || std::size_t(order[start]) == start) {
            done[start] = true;
            continue;
        }
        std::copy_n(cells + start * width, width, spare.begin());
        std::size_t j = start;
        for (;;) {
            done[j] = true;
            const auto from = std::size_t(order[j]);
            if (from == start) {
                std::copy_n(spare.begin(), width, cells + j * width);
                break;
            }
            std::copy_n(cells + from * width, width, cells + j * width);
            j = from;
        }
    }
}

} // namespace

namespace {

// Moves the rows of a large grid into their new order through a copy, both passes
// split over several threads. The copy is left uninitialised, so that its memory is
// first touched by the threads that fill it rather than by one clearing pass.
template <typename T> void gatherRows(T *cells, std::size_t width, const std::vector<int> &order)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t n = order.size();
    const std::size_t rowBytes = width * sizeof(T);
    const std::unique_ptr<std::byte[]> moved(new std::byte[n * rowBytes]);
    const auto *from = reinterpret_cast<const std::byte *>(cells);
    inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            std::memcpy(&moved[i * rowBytes], from + std::size_t(order[i]) * rowBytes, rowBytes);
    });
    inParallel(n, [&](std::size_t begin, std::size_t end) {
        std::memcpy(reinterpret_cast<std::byte *>(cells) + begin * rowBytes,
                    &moved[begin * rowBytes], (end - begin) * rowBytes);
    });
}

} // namespace

void GridModel::applyRowOrder(int row1, const std::vector<int> &order)
{
    const std::size_t cols = std::size_t(m_cols);
    if (order.size() >= 200'000) {
        gatherRows(m_refs.data() + std::size_t(row1) * cols, cols, order);
        if (!m_looks.empty())
            gatherRows(m_looks.data() + std::size_t(row1) * cols, cols, order);
        if (!m_wideLooks.empty())
            gatherRows(m_wideLooks.data() + std::size_t(row1) * cols, cols, order);
        gatherRows(m_rowInfo.data() + row1, 1, order);
        touchGeometry();
        return;
    }
    std::vector<bool> done(order.size());
    std::vector<std::uint32_t> spareRefs;
    permuteRows(m_refs.data() + std::size_t(row1) * cols, cols, order, done, spareRefs);
    if (!m_looks.empty()) {
        std::vector<std::uint8_t> spareLooks;
        permuteRows(m_looks.data() + std::size_t(row1) * cols, cols, order, done, spareLooks);
    }
    if (!m_wideLooks.empty()) {
        std::vector<std::uint16_t> spareLooks;
        permuteRows(m_wideLooks.data() + std::size_t(row1) * cols, cols, order, done, spareLooks);
    }
    std::vector<RowInfo> spareInfo;
    permuteRows(m_rowInfo.data() + row1, 1, order, done, spareInfo);
    touchGeometry();
}

// ---------------------------------------------------------------- geometry

void GridModel::touch()
{
    ++m_version;
    if (m_drawingEnabled && !m_changeSignalled) {
        m_changeSignalled = true;
        Q_EMIT changed();
    }
}

void GridModel::touchGeometry()
{
    m_geometryDirty = true;
    touch();
}

int GridModel::rowHeightPx(int row) const
{
    if (row < 0 || row >= m_rows || (m_rowInfo[row].flags & RowInfo::Hidden))
        return 0;
    return std::max(1, int(std::lround(rowheight(row) / m_twipsPerPixel)));
}

int GridModel::colWidthPx(int col) const
{
    if (col < 0 || col >= m_cols || m_colInfo[col].hidden)
        return 0;
    return int(std::lround(ColWidth(col) / m_twipsPerPixel));
}

void GridModel::rebuildGeometry() const
{
    const int fixed = FixedRowCount();
    const std::size_t n = std::size_t(m_rows - fixed);
    m_rowTops.resize(n + 1);
    m_rowTops[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        m_rowTops[i + 1] = m_rowTops[i] + rowHeightPx(fixed + int(i));
    m_geometryDirty = false;
}

qint64 GridModel::scrollRowTop(int row) const
{
    if (m_geometryDirty)
        rebuildGeometry();
    const int index = row - FixedRowCount();
    if (index < 0)
        return 0;
    return m_rowTops[std::min(std::size_t(index), m_rowTops.size() - 1)];
}

int GridModel::scrollRowAt(qint64 y) const
{
    if (m_geometryDirty)
        rebuildGeometry();
    if (y < 0 || y >= m_rowTops.back())
        return -1;
    const auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
    return FixedRowCount() + int(it - m_rowTops.begin()) - 1;
}

qint64 GridModel::scrollRowsHeight() const
{
    if (m_geometryDirty)
        rebuildGeometry();
    return m_rowTops.back();
}

void GridModel::replaceBackColours(std::initializer_list<int> from, int to)
{
    if (!hasLooks())
        return;
    // Each look with one of the colours maps to its twin with the new colour; the cells
    // then change by index alone.
    std::vector<int> mapped(m_lookTable.size(), -1);
    bool any = false;
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        const int back = m_lookTable[i].backColour;
        if (back != to && std::find(from.begin(), from.end(), back) != from.end()) {
            CellLook look = m_lookTable[i];
            look.backColour = to;
            mapped[i] = internLook(look);
            any = true;
        }
    }
    if (!any)
        return;
    mapped.resize(m_lookTable.size(), -1);
    if (*std::max_element(mapped.begin(), mapped.end()) > 0xFF)
        widenLooks();
    const int fixedRows = FixedRowCount();
    const int fixedCols = std::min(m_fixedCols, m_cols);
    auto replace = [&](auto &indexes) {
        if (indexes.empty())
            return;
        for (int r = fixedRows; r < m_rows; ++r) {
            auto *row = &indexes[std::size_t(r) * m_cols];
            for (int c = fixedCols; c < m_cols; ++c) {
                if (mapped[row[c]] >= 0)
                    row[c] = static_cast<std::remove_reference_t<decltype(*row)>>(mapped[row[c]]);
            }
        }
    };
    replace(m_looks);
    replace(m_wideLooks);
    touch();
}

} // namespace tabulo
