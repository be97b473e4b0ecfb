#include "gridmodel.h"

#include "core/error.h"
#include "delimited.h"
#include "gridmodel_p.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace tabulo {
namespace {

// A grid larger than this many cells is refused rather than exhausting memory.
constexpr std::size_t kMaxCells = 200'000'000;
constexpr std::size_t kMaxArena = 0xFFFF'FF00u;
constexpr qint64 kChunk = 1 << 20;

// Re-lays a row-major array of cells out for another column count, in place.
template <typename T>
void relayout(std::vector<T> &cells, std::size_t rows, int oldCols, int newCols)
{
    if (oldCols == newCols)
        return;
    if (rows == 0) {
        cells.clear();
        return;
    }
    cells.resize(rows * std::size_t(std::max(oldCols, newCols)));
    if (newCols < oldCols) {
        for (std::size_t r = 1; r < rows; ++r)
            std::memmove(&cells[r * newCols], &cells[r * oldCols], sizeof(T) * newCols);
        cells.resize(rows * newCols);
        return;
    }
    cells.resize(rows * newCols);
    for (std::size_t r = rows; r-- > 0;) {
        if (r > 0 && oldCols > 0) // the first row stays where it is
            std::memmove(&cells[r * newCols], &cells[r * oldCols], sizeof(T) * oldCols);
        std::fill(cells.begin() + r * newCols + oldCols, cells.begin() + (r + 1) * newCols, T{});
    }
}

// Collects the fields of a delimited file into cell references and a text arena.
class LoadSink final : public DelimitedSink
{
public:
    explicit LoadSink(qint64 sizeHint)
    {
        arena.reserve(std::size_t(sizeHint + sizeHint / 8 + 64));
        refs.reserve(std::size_t(sizeHint / 6 + 16));
    }

    void field(QByteArrayView text) override
    {
        if (tooLarge)
            return;
        if (col >= cols)
            widen(grownCols(col + 1));
        if (tooLarge)
            return;
        std::uint32_t r = 0;
        if (!text.isEmpty()) {
            if (arena.size() + std::size_t(text.size()) + 8 > kMaxArena) {
                tooLarge = true;
                return;
            }
            r = arena.appendEntry(text);
        }
        refs[std::size_t(row) * cols + col] = r;
        ++col;
        usedCols = std::max(usedCols, col);
    }

    void endRecord() override
    {
        if (tooLarge)
            return;
        if (row == 0)
            fit(); // the room the first line was widened by ahead of its fields goes
        ++row;
        col = 0;
        const std::size_t need = std::size_t(row + 1) * std::size_t(cols);
        if (need > kMaxCells || row >= std::numeric_limits<int>::max() - 1) {
            tooLarge = true;
            return;
        }
        refs.resize(need);
    }

    std::vector<std::uint32_t> refs;
    TextArena arena;
    int cols = 0;     // the row stride of refs; fit() trims it to usedCols
    int usedCols = 0; // the most fields a record has had
    long long row = 0;
    int col = 0;
    bool tooLarge = false;

    // Makes room for at least this many columns.
    void ensureCols(int n)
    {
        if (n > cols)
            widen(n);
        usedCols = std::max(usedCols, n);
    }

    // Trims the row stride to the columns in use.
    void fit()
    {
        if (cols != usedCols && !tooLarge) {
            refs.resize(std::size_t(row + 1) * cols);
            relayout(refs, std::size_t(row + 1), cols, usedCols);
            cols = usedCols;
        }
    }

    // Empties the sink for another part of a file, keeping its memory.
    void reuse(qint64 sizeHint)
    {
        arena.reset();
        arena.reserve(std::size_t(sizeHint + sizeHint / 8 + 64));
        refs.clear();
        cols = 0;
        usedCols = 0;
        row = 0;
        col = 0;
        tooLarge = false;
    }

private:
    // Widening moves every row already read and clears the new room, so a record longer
    // than all before it widens by half again at least: a line of many fields, the
    // first line too, costs a few widenings, not one per extra field. Never beyond the
    // cell limit.
    int grownCols(int need) const
    {
        const long long grown = std::max<long long>(need, cols + cols / 2 + 4);
        const long long fits = (long long)(kMaxCells / std::size_t(row + 1));
        return int(std::max<long long>(need, std::min(grown, fits)));
    }

    void widen(int newCols)
    {
        if (std::size_t(row + 1) * std::size_t(newCols) > kMaxCells) {
            tooLarge = true;
            return;
        }
        refs.resize(std::size_t(row + 1) * cols);
        relayout(refs, std::size_t(row + 1), cols, newCols);
        cols = newCols;
    }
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
    if (m_arena.size() + std::size_t(utf8.size()) + 8 > kMaxArena)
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
    const unsigned hardware = std::thread::hardware_concurrency();
    const std::size_t parts =
        cells >= 1'000'000 ? std::size_t(std::clamp(hardware, 1u, 8u)) : std::size_t(1);
    std::vector<TextArena> pieces(parts);
    auto copyPart = [&](std::size_t k) {
        TextArena &piece = pieces[k];
        piece.reserve((m_arena.size() - m_garbage) / parts + 1024);
        const std::size_t end = cells * (k + 1) / parts;
        for (std::size_t i = cells * k / parts; i < end; ++i) {
            std::uint32_t &ref = m_refs[i];
            if (!ref)
                continue;
            int header;
            const std::uint32_t size = readVarint(m_arena.data() + ref, &header);
            const auto moved = std::uint32_t(piece.size());
            piece.append(m_arena.data() + ref, std::size_t(header) + size);
            ref = moved; // an offset into the part's own arena for now
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back(copyPart, k);
    copyPart(0);
    for (std::thread &t : threads)
        t.join();
    threads.clear();

    std::vector<std::size_t> at(parts);
    std::size_t total = 1;
    for (std::size_t k = 0; k < parts; ++k) {
        at[k] = total;
        total += pieces[k].size() - 1; // each part's own empty text is left out
    }
    TextArena compacted;
    compacted.reserve(total + room);
    compacted.resizeUninitialised(total);
    auto placePart = [&](std::size_t k) {
        std::memcpy(compacted.data() + at[k], pieces[k].data() + 1, pieces[k].size() - 1);
        const auto shift = std::uint32_t(at[k] - 1);
        const std::size_t end = cells * (k + 1) / parts;
        for (std::size_t i = cells * k / parts; i < end; ++i) {
            if (m_refs[i])
                m_refs[i] += shift;
        }
    };
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back(placePart, k);
    placePart(0);
    for (std::thread &t : threads)
        t.join();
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

namespace {

// Reads a delimited text block by block. While the reader stands between records, the
// complete lines of a block are split at line breaks and read in parallel, each part
// as if it began a record; the parts are kept only when each ended between records
// (none of the cuts fell inside a quoted field). Otherwise the block is read in order.
class BlockLoader final
{
public:
    BlockLoader(LoadSink &sink, bool transcode)
        : m_sink(sink), m_transcode(transcode), m_parser(sink, transcode)
    {
        const unsigned hardware = std::thread::hardware_concurrency();
        m_threads = int(std::clamp(hardware, 1u, 8u));
    }

    // Feeds the next bytes of the file.
    void feed(QByteArrayView bytes)
    {
        m_carry.append(bytes.data(), bytes.size());
        if (m_carry.size() < kBlock)
            return;
        consume(false);
    }

    // Reads up to n more bytes of the file straight into the block.
    qint64 readFrom(QFileDevice &file, qint64 n)
    {
        const qsizetype had = m_carry.size();
        m_carry.resize(had + qsizetype(n));
        const qint64 got = file.read(m_carry.data() + had, n);
        m_carry.resize(had + std::max<qsizetype>(qsizetype(got), 0));
        if (m_carry.size() >= kBlock)
            consume(false);
        return got;
    }

    void finish()
    {
        consume(true);
        m_parser.finish();
    }

    bool sawInvalidUtf8() const { return m_invalid || m_parser.sawInvalidUtf8(); }

private:
    static constexpr qsizetype kBlock = 4 << 20;
    static constexpr qsizetype kMinPart = 256 << 10;

    void consume(bool last)
    {
        const qsizetype cut = QByteArrayView(m_carry).lastIndexOf('\n') + 1;
        if (cut > 0) {
            const QByteArrayView lines = QByteArrayView(m_carry).first(cut);
            if (!(m_parser.clean() && m_threads > 1 && cut >= 2 * kMinPart && tryParallel(lines)))
                m_parser.feed(lines);
        }
        if (last || cut == 0) {
            m_parser.feed(QByteArrayView(m_carry).sliced(cut));
            m_carry.clear();
        } else {
            m_carry.remove(0, cut);
        }
    }

    bool tryParallel(QByteArrayView lines)
    {
        const int parts = int(std::min<qsizetype>(m_threads, lines.size() / kMinPart));
        std::vector<QByteArrayView> ranges;
        qsizetype start = 0;
        for (int k = 1; k <= parts && start < lines.size(); ++k) {
            qsizetype end = lines.size();
            if (k < parts) {
                end = lines.indexOf('\n', std::max(start, lines.size() * k / parts)) + 1;
                if (end <= 0)
                    end = lines.size();
            }
            ranges.push_back(lines.sliced(start, end - start));
            start = end;
        }
        while (m_pieces.size() < ranges.size())
            m_pieces.push_back(std::make_unique<LoadSink>(0));
        std::vector<char> clean(ranges.size(), 0), invalid(ranges.size(), 0);
        auto work = [&](std::size_t k) {
            m_pieces[k]->reuse(ranges[k].size());
            DelimitedParser parser(*m_pieces[k], m_transcode);
            parser.feed(ranges[k]);
            m_pieces[k]->fit();
            clean[k] = parser.clean();
            invalid[k] = parser.sawInvalidUtf8();
        };
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < ranges.size(); ++k)
            threads.emplace_back(work, k);
        work(0);
        for (std::thread &t : threads)
            t.join();
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            if (!clean[k])
                return false;
        }
        merge(ranges.size(), invalid);
        return true;
    }

    // Appends the parts' records to the sink: where each part's texts and rows land is
    // worked out first, then the parts are copied there in parallel.
    void merge(std::size_t parts, const std::vector<char> &invalid)
    {
        m_sink.fit();
        int cols = m_sink.cols;
        for (std::size_t k = 0; k < parts; ++k) {
            m_invalid = m_invalid || invalid[k];
            cols = std::max(cols, m_pieces[k]->cols);
            if (m_pieces[k]->tooLarge)
                m_sink.tooLarge = true;
        }
        m_sink.ensureCols(cols);
        if (m_sink.tooLarge)
            return;
        std::vector<std::size_t> arenaAt(parts);
        std::vector<long long> rowAt(parts);
        std::size_t arenaSize = m_sink.arena.size();
        long long rows = m_sink.row;
        for (std::size_t k = 0; k < parts; ++k) {
            arenaAt[k] = arenaSize;
            rowAt[k] = rows;
            arenaSize += m_pieces[k]->arena.size() - 1;
            rows += m_pieces[k]->row;
        }
        if (arenaSize + 8 > kMaxArena || std::size_t(rows + 1) * std::size_t(cols) > kMaxCells) {
            m_sink.tooLarge = true;
            return;
        }
        m_sink.arena.resizeUninitialised(arenaSize);
        m_sink.refs.resize(std::size_t(rows + 1) * std::size_t(cols));
        auto copy = [&](std::size_t k) {
            const LoadSink &piece = *m_pieces[k];
            // The part's offsets move by where its texts land; its empty entry stays out.
            const auto shift = std::uint32_t(arenaAt[k] - 1);
            std::memcpy(m_sink.arena.data() + arenaAt[k], piece.arena.data() + 1,
                        piece.arena.size() - 1);
            for (long long r = 0; r < piece.row; ++r) {
                const std::uint32_t *from = &piece.refs[std::size_t(r) * piece.cols];
                std::uint32_t *to = &m_sink.refs[std::size_t(rowAt[k] + r) * cols];
                for (int c = 0; c < piece.cols; ++c)
                    to[c] = from[c] ? from[c] + shift : 0;
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < parts; ++k)
            threads.emplace_back(copy, k);
        copy(0);
        for (std::thread &t : threads)
            t.join();
        m_sink.row = rows;
    }

    LoadSink &m_sink;
    bool m_transcode;
    DelimitedParser m_parser;
    std::vector<std::unique_ptr<LoadSink>> m_pieces;
    QByteArray m_carry;
    int m_threads = 1;
    bool m_invalid = false;
};

} // namespace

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
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!file.seek(0)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        const bool transcode = attempt == 1;
        LoadSink sink(file.size());
        BlockLoader loader(sink, transcode);
        for (;;) {
            const qint64 n = loader.readFrom(file, kChunk);
            if (n < 0) {
                if (error)
                    *error = file.errorString();
                return false;
            }
            if (n == 0)
                break;
            if (sink.tooLarge || (!transcode && loader.sawInvalidUtf8()))
                break;
        }
        if (!transcode && loader.sawInvalidUtf8())
            continue; // not UTF-8: read it again as Windows-1252
        loader.finish();
        if (!transcode && loader.sawInvalidUtf8())
            continue;
        if (sink.tooLarge) {
            if (error)
                *error = QStringLiteral("the file is too large to show");
            return false;
        }
        sink.fit();
        installLoaded(sink.refs, sink.arena, sink.row, sink.cols);
        return true;
    }
    return false;
}

void GridModel::loadDelimitedBytes(const QByteArray &bytes)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool transcode = attempt == 1;
        LoadSink sink(bytes.size());
        BlockLoader loader(sink, transcode);
        for (qsizetype at = 0; at < bytes.size(); at += kChunk)
            loader.feed(
                QByteArrayView(bytes).sliced(at, std::min<qsizetype>(kChunk, bytes.size() - at)));
        loader.finish();
        if (!transcode && loader.sawInvalidUtf8())
            continue;
        if (sink.tooLarge)
            throw TabuloError(ErrorNumber::OutOfMemory,
                              QStringLiteral("The file is too large to show."));
        sink.fit();
        installLoaded(sink.refs, sink.arena, sink.row, sink.cols);
        return;
    }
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

} // namespace tabulo
