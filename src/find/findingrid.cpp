#include "find/findingrid.h"

#include "core/messages.h"
#include "grid/gridmodel.h"
#include "grid/rowbatches.h"
#include "text/parallel.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tabulo::find {

namespace {

constexpr std::array<unsigned char, 256> makeUpperTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = (i >= 'a' && i <= 'z') ? (unsigned char)(i - 32) : (unsigned char)i;
    return table;
}
constexpr std::array<unsigned char, 256> kUpper = makeUpperTable();

bool hasHighByte(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; i < n; ++i)
        if ((unsigned char)p[i] >= 0x80)
            return true;
    return false;
}

// Whether a cell's text, upper-cased, contains the upper-cased search text. Cells are
// compared as the UTF-8 bytes the grid stores; only a cell with non-ASCII letters
// that the byte comparison does not settle is upper-cased as a QString.
class Matcher final
{
public:
    explicit Matcher(const QString &text)
        : m_upper(text.toUpper()), m_utf8(m_upper.toUtf8()),
          m_ascii(!hasHighByte(m_utf8.constData(), m_utf8.size()))
    {
    }

    bool matches(QByteArrayView cell) const
    {
        if (m_utf8.isEmpty())
            return !cell.isEmpty();
        if (m_ascii) {
            bool nonAscii = false;
            if (containsAscii(cell, &nonAscii))
                return true;
            // The upper case of an ASCII text is ASCII, so a cell without other
            // characters has been settled by the byte comparison.
            if (!nonAscii)
                return false;
        } else if (!hasHighByte(cell.data(), cell.size())) {
            return false;
        }
        return QString::fromUtf8(cell).toUpper().contains(m_upper);
    }

private:
    // The byte comparison, ignoring ASCII case; notes on the way whether the cell
    // holds any byte outside ASCII.
    bool containsAscii(QByteArrayView cell, bool *nonAscii) const
    {
        const auto *hay = reinterpret_cast<const unsigned char *>(cell.data());
        const auto *needle = reinterpret_cast<const unsigned char *>(m_utf8.constData());
        const qsizetype n = cell.size();
        const qsizetype m = m_utf8.size();
        const unsigned char first = needle[0];
        const unsigned char firstLower =
            (first >= 'A' && first <= 'Z') ? (unsigned char)(first + 32) : first;
        unsigned char seen = 0;
        qsizetype i = 0;
        for (; i + m <= n; ++i) {
            const unsigned char c = hay[i];
            seen |= c;
            if (c != first && c != firstLower)
                continue;
            qsizetype j = 1;
            while (j < m && kUpper[hay[i + j]] == needle[j])
                ++j;
            if (j == m)
                return true;
        }
        for (; i < n; ++i)
            seen |= hay[i];
        *nonAscii = seen & 0x80;
        return false;
    }

    QString m_upper;
    QByteArray m_utf8;
    bool m_ascii;
};

void setMenuState(FindState &state, bool findAgainEnabled)
{
    state.findAgainEnabled = findAgainEnabled;
    state.findEnabled = true;
    if (state.menuStateChanged)
        state.menuStateChanged(state);
}

// Lowers the row found so far to row when row comes first.
void keepFirst(std::atomic<int> &found, int row)
{
    int seen = found.load(std::memory_order_relaxed);
    while (row < seen && !found.compare_exchange_weak(seen, row)) {
    }
}

// The shown rows of a block with the places of their texts (GridModel::rowPlace), as
// place << 32 | row, put in the order of their places in one counting pass over the
// places' top bits: the rows of one bucket lie within a few tens of kilobytes of each
// other, which the caches take in any order.
void orderByPlace(std::vector<std::uint64_t> &keys, std::vector<std::uint64_t> &scratch,
                  std::uint32_t highestPlace)
{
    constexpr int kBucketBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBucketBits;
    int shift = 32;
    while ((std::uint64_t(highestPlace) << 32 >> shift) >= kBuckets)
        ++shift;
    scratch.resize(keys.size());
    std::array<std::size_t, kBuckets> start{};
    for (const std::uint64_t key : keys)
        ++start[key >> shift];
    std::size_t sum = 0;
    for (std::size_t &bucket : start)
        sum += std::exchange(bucket, sum);
    for (const std::uint64_t key : keys)
        scratch[start[key >> shift]++] = key;
    keys.swap(scratch);
}

// The first shown row of [begin, end) with a cell from column 1 on that matches, or -1.
// The rows are scanned in blocks side by side; a block that starts after a match found
// already is left out, and the first match in row order is the answer. A block whose
// rows lie in memory in row order (a grid as loaded) is read in row order a batch of
// rows at a time (grid/rowbatches.h) and stops at its first match. A block whose rows
// lie scattered (after a sort) is read whole, in the order its texts lie in memory, so
// that the reading runs through memory from start to end as it does for the rows as
// loaded; its first match in row order is the least matching row.
int firstMatchingRow(const GridModel &grid, const Matcher &matcher, int begin, int end, int cols)
{
    if (begin >= end || cols < 2)
        return -1;
    std::vector<int> columns;
    for (int c = 1; c < cols; ++c)
        columns.push_back(c);
    const int first = columns.front();
    constexpr int kBlockRows = 65536;
    constexpr std::size_t kAhead = 16; // rows between a text asked for and its reading
    const int blocks = (end - begin + kBlockRows - 1) / kBlockRows;
    std::atomic<int> nextBlock{0};
    std::atomic<int> found{INT_MAX};

    const auto inRowOrder = [&](int from, int to) {
        forShownRowBatches(grid, from, to, columns,
                           [&](const int *batchRows, const QByteArrayView *cells, int count) {
                               for (int i = 0; i < count; ++i) {
                                   const QByteArrayView *row = cells + i * columns.size();
                                   for (std::size_t k = 0; k < columns.size(); ++k) {
                                       if (matcher.matches(row[k])) {
                                           keepFirst(found, batchRows[i]);
                                           return false;
                                       }
                                   }
                               }
                               return batchRows[count - 1] < found.load(std::memory_order_relaxed);
                           });
    };
    const auto inPlaceOrder = [&](std::vector<std::uint64_t> &keys,
                                  std::vector<std::uint64_t> &scratch, std::uint32_t highest) {
        orderByPlace(keys, scratch, highest);
        int least = INT_MAX;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + kAhead < keys.size()) {
                const int ahead = int(std::uint32_t(keys[i + kAhead]));
                grid.prefetchText(ahead, first);
            }
            const int row = int(std::uint32_t(keys[i]));
            if (row > least)
                continue;
            for (const int c : columns) {
                if (matcher.matches(grid.textUtf8(row, c))) {
                    least = row;
                    break;
                }
            }
        }
        if (least != INT_MAX)
            keepFirst(found, least);
    };

    const auto scanBlocks = [&](std::size_t) {
        std::vector<std::uint64_t> keys, scratch;
        for (int block = nextBlock++; block < blocks; block = nextBlock++) {
            const int from = begin + block * kBlockRows;
            if (from > found.load(std::memory_order_relaxed))
                return; // the blocks still to come lie after a match
            const int to = std::min(end, from + kBlockRows);
            keys.clear();
            bool ordered = true;
            std::uint32_t previous = 0;
            std::uint32_t highest = 0;
            for (int r = from; r < to; ++r) {
                if (grid.RowHidden(r))
                    continue;
                const std::uint32_t place = grid.rowPlace(r);
                if (place) { // the empty text lies apart from the others
                    ordered = ordered && place >= previous;
                    previous = place;
                    highest = std::max(highest, place);
                }
                keys.push_back(std::uint64_t(place) << 32 | std::uint32_t(r));
            }
            if (ordered)
                inRowOrder(from, to);
            else
                inPlaceOrder(keys, scratch, highest);
        }
    };
    // A grid of a few blocks is scanned here; its threads would cost more than they save.
    const std::size_t threads =
        blocks >= 2 ? std::min(text::workerCount(), std::size_t(blocks)) : std::size_t(1);
    text::inThreads(threads, scanBlocks);
    const int row = found.load();
    return row == INT_MAX ? -1 : row;
}

// The column a found row is shown at: the first non-fixed column the user can see.
int selectionColumn(const GridModel &grid)
{
    const int first = grid.FixedColCount();
    for (int c = first; c < grid.Cols(); ++c)
        if (!grid.ColHidden(c))
            return c;
    return std::max(0, std::min(first, grid.Cols() - 1));
}

} // namespace

int findInGrid(const QString &text, GridModel &grid, bool fromTop, FindState &state)
{
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    const int firstRow = grid.FixedRowCount();
    int start = firstRow;
    if (!fromTop) {
        start = grid.CursorRow() + 1;
        if (start >= rows)
            start = firstRow;
        start = std::max(start, firstRow);
    }

    const int found = firstMatchingRow(grid, Matcher(text), start, rows, cols);

    if (found < 0) {
        setMenuState(state, false);
        showMessage(QStringLiteral("No matching Record"));
        return -1;
    }

    state.lastFindText = text;
    state.lastFindGrid = &grid;
    setMenuState(state, true);
    const int col = selectionColumn(grid);
    grid.BringCellIntoView(found, col);
    grid.SelectRange(found, col);
    grid.SetFocus();
    return found;
}

int findAgain(FindState &state)
{
    GridModel *grid = state.lastFindGrid;
    if (!grid)
        return -1;
    return findInGrid(state.lastFindText, *grid, false, state);
}

} // namespace tabulo::find
