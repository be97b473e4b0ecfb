#include "grid/columnnumbers.h"
#include "gridmodel.h"
#include "text/ascii.h"
#include "text/parallel.h"
#include "text/values.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace tabulo {
namespace {

// Case-insensitive order of two texts; plain ASCII is folded byte by byte.
int compareNoCase(QByteArrayView a, QByteArrayView b)
{
    if (text::isAscii(a) && text::isAscii(b)) {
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

} // namespace

// ---------------------------------------------------------------- sort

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

// The same for the 32-bit amounts of a numeric column: half the memory to move, and
// three passes rather than six.
struct RadixItem32
{
    std::uint32_t key;
    int index;
};

// Stable least-significant-digit radix sort on the keys, eleven bits a pass; passes
// in which every key has the same digit are skipped. A large sort splits each pass into
// parts: every part counts its own digits, and its items go to the places after those
// of the parts before it in the same bucket, which keeps the sort stable.
template <typename Item> void radixSort(Item *items, std::size_t n)
{
    constexpr int kBits = 11;
    constexpr int kKeyBits = int(sizeof(Item::key)) * 8;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    const std::size_t parts = text::partsFor(n);
    const auto scratch = std::make_unique_for_overwrite<Item[]>(n);
    Item *in = items;
    Item *out = scratch.get();
    std::vector<std::size_t> count(parts * kBuckets);
    for (int shift = 0; shift < kKeyBits; shift += kBits) {
        // The sort's share of a long work's progress: keys 0.3, passes 0.5, rows 0.2.
        text::checkpoint(0.3 + 0.5 * shift / double(kKeyBits));
        text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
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
        text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::size_t *next = &count[part * kBuckets];
            for (std::size_t i = begin; i < end; ++i)
                out[next[(in[i].key >> shift) & (kBuckets - 1)]++] = in[i];
        });
        std::swap(in, out);
    }
    if (in != items) {
        text::inParallel(n, [&](std::size_t begin, std::size_t end) {
            std::copy(in + begin, in + end, items + begin);
        });
    }
}

bool descending(SortSetting s)
{
    return s == SortSetting::GeneralDescending || s == SortSetting::NumericDescending ||
           s == SortSetting::TextDescendingNoCase;
}

struct KeyColumn
{
    int col;
    SortSetting setting;
    bool dated;                   // a date column: its general key reads dates too
    const ColumnNumbers *numbers; // the kept values of a numeric column, or nullptr
};

// The columns from c1 to c2 that take part in the sort, leftmost first, each with the
// setting it is sorted by.
std::vector<KeyColumn> keyColumnsOf(const GridModel &grid, int c1, int c2, SortSetting setting)
{
    std::vector<KeyColumn> keyColumns;
    for (int c = c1; c <= c2; ++c) {
        SortSetting s = setting == SortSetting::UseColumnSettings ? grid.ColSortOrder(c) : setting;
        if (s == SortSetting::None || s == SortSetting::UseColumnSettings)
            continue;
        // The general order of a text column is the order of its texts, case ignored,
        // whether or not a cell reads as a number: empties, numbers and dates come
        // apart only in the columns of other types.
        if (grid.ColDataType(c) == text::DataType::Text) {
            if (s == SortSetting::GeneralAscending)
                s = SortSetting::TextAscendingNoCase;
            else if (s == SortSetting::GeneralDescending)
                s = SortSetting::TextDescendingNoCase;
        }
        keyColumns.push_back({c, s, grid.ColDataType(c) == text::DataType::Date, grid.numbers(c)});
    }
    return keyColumns;
}

bool isTextKey(const KeyColumn &kc)
{
    return kc.setting == SortSetting::TextAscendingNoCase ||
           kc.setting == SortSetting::TextDescendingNoCase;
}

// The rows between a row's texts asked for (GridModel::prefetchText) and its key read:
// after a sort the rows' texts lie far apart.
constexpr std::size_t kKeyAhead = 16;

SortKey keyOfText(const KeyColumn &kc, QByteArrayView cell);

SortKey keyOf(const GridModel &grid, const KeyColumn &kc, int row)
{
    SortKey key;
    const bool numeric =
        kc.setting == SortSetting::NumericAscending || kc.setting == SortSetting::NumericDescending;
    if (numeric) {
        key.number = numericValue(grid, kc.numbers, row, kc.col);
        key.kind = 1;
        return key;
    }
    // The general key of a kept empty cell or plain amount, without its text.
    if (kc.numbers && !isTextKey(kc)) {
        const ColumnNumbers::Kind kind = kc.numbers->kind(row);
        if (kind == ColumnNumbers::Kind::Blank)
            return key;
        if (kind == ColumnNumbers::Kind::Amount &&
            ColumnNumbers::exactAsDouble(kc.numbers->units(row))) {
            key.kind = 1;
            key.number = kc.numbers->toDouble(row);
            return key;
        }
    }
    return keyOfText(kc, grid.textUtf8(row, kc.col));
}

SortKey keyOfText(const KeyColumn &kc, QByteArrayView cell)
{
    SortKey key;
    switch (kc.setting) {
    case SortSetting::NumericAscending:
    case SortSetting::NumericDescending:
        // What numericValue reads of the text.
        key.kind = 1;
        if (const auto v = text::readNumber(cell))
            key.number = *v;
        else
            key.number = text::leadingNumber(cell);
        break;
    case SortSetting::TextAscendingNoCase:
    case SortSetting::TextDescendingNoCase:
        key.kind = 3;
        setTextKey(key, cell);
        break;
    default:
        if (cell.isEmpty()) {
            key.kind = 0;
        } else if (const auto v = text::readNumber(cell)) {
            key.kind = 1;
            key.number = *v;
        } else if (const auto d = kc.dated ? text::readDate(cell) : std::nullopt) {
            key.kind = 2;
            key.number = double(d->toJulianDay());
        } else {
            key.kind = 3;
            setTextKey(key, cell);
        }
    }
    return key;
}

// The order of two keys; texts() gives the two texts where the keys alone do not tell.
template <typename Texts> int compareKeysWith(const SortKey &x, const SortKey &y, Texts texts)
{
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
        const auto [a, b] = texts();
        return compareNoCase(a, b);
    }
    return 0;
}

int compareKeys(const GridModel &grid, const KeyColumn &kc, const SortKey &x, const SortKey &y,
                int rowX, int rowY)
{
    return compareKeysWith(
        x, y, [&] { return std::pair(grid.textUtf8(rowX, kc.col), grid.textUtf8(rowY, kc.col)); });
}

// The order of the n rows from r1 on by one key column kept as a dictionary: the
// distinct texts are put in the key's order once, each with its rank (equal keys share
// one), and the rows are sorted stably by their texts' ranks, which gives the order that
// the stable sort on the rows' own keys gives. Returns false, with order untouched, when
// the rows already stand in that order (a stable sort leaves them as they are).
bool dictionaryOrder(const ColumnDictionary &dictionary, KeyColumn kc, int r1,
                     std::vector<int> &order)
{
    // A text's key is the key of a cell that holds it; a kept value reads as its text.
    kc.numbers = nullptr;
    const std::size_t entries = dictionary.entries();
    std::vector<SortKey> keys(entries);
    for (std::uint32_t e = 0; e < entries; ++e)
        keys[e] = keyOfText(kc, dictionary.entryText(e));
    const auto compare = [&](std::uint32_t a, std::uint32_t b) {
        return compareKeysWith(keys[a], keys[b], [&] {
            return std::pair(dictionary.entryText(a), dictionary.entryText(b));
        });
    };
    std::vector<std::uint32_t> byKey(entries);
    for (std::uint32_t e = 0; e < entries; ++e)
        byKey[e] = e;
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::vector<std::uint32_t> rank(entries, 0);
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        if (i > 0 && compare(byKey[i - 1], byKey[i]) != 0)
            ++last;
        rank[byKey[i]] = last;
    }
    const bool desc = descending(kc.setting);
    const std::size_t n = order.size();
    // Each part checks its rows against the row before them (as Remove All Filters finds
    // the lines still in the order of its last sort).
    std::atomic<bool> outOfOrder{false};
    text::inParallel(n - 1, [&](std::size_t begin, std::size_t end) {
        std::uint32_t previous = rank[dictionary.code(std::size_t(r1) + begin)];
        for (std::size_t i = begin + 1; i <= end; ++i) {
            const std::uint32_t r = rank[dictionary.code(std::size_t(r1) + i)];
            if (desc ? r > previous : r < previous) {
                outOfOrder.store(true, std::memory_order_relaxed);
                return;
            }
            previous = r;
        }
    });
    if (!outOfOrder.load())
        return false;
    const auto pairs = std::make_unique_for_overwrite<RadixItem32[]>(n);
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t r = rank[dictionary.code(std::size_t(r1) + i)];
            pairs[i] = {desc ? last - r : r, int(i)};
        }
    });
    text::checkpoint(0.3);
    radixSort(pairs.get(), n);
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            order[i] = pairs[i].index;
    });
    return true;
}

// The sorted items grouped by kind, stably: empties, numbers and dates, or the other way
// round for a descending key.
template <typename Item>
void groupByKind(const Item *pairs, const std::vector<std::uint8_t> &kinds, bool desc,
                 std::vector<int> &order)
{
    const std::size_t n = order.size();
    std::size_t start[3] = {};
    for (const std::uint8_t kind : kinds)
        ++start[desc ? 2 - kind : kind];
    start[2] = start[0] + start[1];
    start[1] = start[0];
    start[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int index = pairs[i].index;
        const std::uint8_t kind = kinds[std::size_t(index)];
        order[start[desc ? 2 - kind : kind]++] = index;
    }
}

// numericRadixOrder on the kept units of a numeric column, which order the rows as their
// doubles do: the rows stand in the same order, equal amounts in theirs. Returns false,
// with order untouched, when a cell of the rows holds no plain amount (its text is
// read then).
template <typename Item, typename T>
bool unitsRadixOrder(const T *units, T blank, T other, const KeyColumn &kc, int r1,
                     std::vector<int> &order)
{
    using Key = decltype(Item::key);
    constexpr Key kSignBit = Key(1) << (sizeof(Key) * 8 - 1);
    const std::size_t n = order.size();
    const bool desc = descending(kc.setting);
    const bool general =
        kc.setting == SortSetting::GeneralAscending || kc.setting == SortSetting::GeneralDescending;
    const auto pairs = std::make_unique_for_overwrite<Item[]>(n);
    std::vector<std::uint8_t> kinds(general ? n : 0);
    std::atomic<bool> anyOther{false};
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        const T *cells = units + r1;
        for (std::size_t i = begin; i < end; ++i) {
            T u = cells[i];
            std::uint8_t kind = 1;
            if (u == other) {
                anyOther.store(true, std::memory_order_relaxed);
                return;
            }
            if (u == blank) {
                u = 0; // a numeric key reads an empty cell as 0
                kind = 0;
            }
            const Key key = Key(u) ^ kSignBit;
            pairs[i] = {desc ? Key(~key) : key, int(i)};
            if (general)
                kinds[i] = kind;
        }
    });
    if (anyOther.load())
        return false;
    text::checkpoint(0.3);
    radixSort(pairs.get(), n);
    if (general) {
        groupByKind(pairs.get(), kinds, desc, order);
        return true;
    }
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            order[i] = pairs[i].index;
    });
    return true;
}

// The order of the n rows from r1 on by one key of numbers (a numeric key, or a general
// key whose cells are empties, numbers and dates, as in a date column): a stable radix
// sort of the numbers' order-preserving bits, then a stable grouping by kind. Returns
// false, with order untouched, when a cell of the key is a text.
bool numericRadixOrder(const GridModel &grid, const KeyColumn &kc, int r1, std::vector<int> &order)
{
    if (const ColumnNumbers *numbers = kc.numbers; numbers && numbers->ordersAsDoubles()) {
        if (numbers->narrow()
                ? unitsRadixOrder<RadixItem32>(numbers->narrowUnits(), ColumnNumbers::kBlank32,
                                               ColumnNumbers::kOther32, kc, r1, order)
                : unitsRadixOrder<RadixItem>(numbers->wideUnits(), ColumnNumbers::kBlank64,
                                             ColumnNumbers::kOther64, kc, r1, order))
            return true;
    }
    const std::size_t n = order.size();
    const bool desc = descending(kc.setting);
    const auto pairs = std::make_unique_for_overwrite<RadixItem[]>(n);
    std::vector<std::uint8_t> kinds(n);
    std::atomic<bool> anyText{false};
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kKeyAhead < end)
                grid.prefetchText(r1 + int(i + kKeyAhead), kc.col);
            const SortKey key = keyOf(grid, kc, r1 + int(i));
            if (key.kind == 3) {
                anyText.store(true, std::memory_order_relaxed);
                return;
            }
            const std::uint64_t bits = orderedBits(key.number);
            pairs[i] = {desc ? ~bits : bits, int(i)};
            kinds[i] = std::uint8_t(key.kind);
        }
    });
    if (anyText.load())
        return false;
    text::checkpoint(0.3);
    radixSort(pairs.get(), n);
    groupByKind(pairs.get(), kinds, desc, order);
    return true;
}

// The order of the n rows from r1 on by every key column, a stable sort on keys computed
// once per row and column.
void generalStableOrder(const GridModel &grid, const std::vector<KeyColumn> &keyColumns, int r1,
                        std::vector<int> &order)
{
    const int n = int(order.size());
    const bool firstDescending = descending(keyColumns[0].setting);
    std::vector<SortItem> items(static_cast<std::size_t>(n));
    text::inParallel(std::size_t(n), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kKeyAhead < end)
                grid.prefetchText(r1 + int(i + kKeyAhead), keyColumns[0].col);
            items[i] = SortItem{keyOf(grid, keyColumns[0], r1 + int(i)), int(i)};
        }
    });
    // Further key columns are compared only where the first one ties.
    std::vector<std::vector<SortKey>> more(keyColumns.size() - 1);
    for (std::size_t k = 1; k < keyColumns.size(); ++k) {
        more[k - 1].resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            if (i % 4096 == 4095)
                text::checkpoint();
            more[k - 1][std::size_t(i)] = keyOf(grid, keyColumns[k], r1 + i);
        }
    }
    text::checkpoint(0.3);
    // One long step that cannot stop: in a thread of its own when the work takes turns.
    text::aside([&] {
        std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) {
            int c = compareKeys(grid, keyColumns[0], a.key, b.key, r1 + a.index, r1 + b.index);
            if (c != 0)
                return firstDescending ? c > 0 : c < 0;
            for (std::size_t k = 1; k < keyColumns.size(); ++k) {
                c = compareKeys(grid, keyColumns[k], more[k - 1][std::size_t(a.index)],
                                more[k - 1][std::size_t(b.index)], r1 + a.index, r1 + b.index);
                if (c != 0)
                    return descending(keyColumns[k].setting) ? c > 0 : c < 0;
            }
            return false;
        });
    });
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = items[std::size_t(i)].index;
}

} // namespace

void GridModel::SortSelection(SortSetting setting)
{
    const int r1 = std::max(m_selection.row1, 0), r2 = std::min(m_selection.row2, m_rows - 1);
    const int c1 = std::max(m_selection.col1, 0), c2 = std::min(m_selection.col2, m_cols - 1);
    if (r1 >= r2 || c1 > c2 || setting == SortSetting::None)
        return;
    const std::vector<KeyColumn> keyColumns = keyColumnsOf(*this, c1, c2, setting);
    if (keyColumns.empty())
        return;
    std::vector<int> order(static_cast<std::size_t>(r2 - r1 + 1));
    const bool oneNumberKey = keyColumns.size() == 1 && !isTextKey(keyColumns[0]);
    const ColumnDictionary *entries =
        keyColumns.size() == 1 ? dictionary(keyColumns[0].col) : nullptr;
    if (entries) {
        if (!dictionaryOrder(*entries, keyColumns[0], r1, order))
            return;
    } else if (!(oneNumberKey && numericRadixOrder(*this, keyColumns[0], r1, order)))
        generalStableOrder(*this, keyColumns, r1, order);
    text::checkpoint(0.8);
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
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            std::memcpy(&moved[i * rowBytes], from + std::size_t(order[i]) * rowBytes, rowBytes);
    });
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        std::memcpy(reinterpret_cast<std::byte *>(cells) + begin * rowBytes,
                    &moved[begin * rowBytes], (end - begin) * rowBytes);
    });
}

} // namespace

void GridModel::orderNumbers(int row1, const std::vector<int> &order)
{
    for (const std::unique_ptr<ColumnDictionary> &dictionary : m_dictionaries) {
        if (dictionary)
            dictionary->applyRowOrder(std::size_t(row1), order);
    }
    for (const std::unique_ptr<ColumnNumbers> &numbers : m_numbers) {
        if (numbers)
            numbers->applyRowOrder(row1, order);
    }
}

void GridModel::applyRowOrder(int row1, const std::vector<int> &order)
{
    const std::size_t end = std::size_t(row1) + order.size();
    // A column's looks are moved when they reach into the rows sorted; they then reach
    // to the last of them.
    std::vector<std::vector<std::uint16_t> *> looks;
    for (std::vector<std::uint16_t> &column : m_looks) {
        if (column.size() > std::size_t(row1)) {
            if (column.size() < end)
                column.resize(end, 0);
            looks.push_back(&column);
        }
    }
    if (order.size() >= 200'000) {
        gatherRows(m_rowAt.data() + row1, 1, order);
        for (std::vector<std::uint16_t> *column : looks)
            gatherRows(column->data() + row1, 1, order);
        gatherRows(m_rowFlags.data() + row1, 1, order);
        if (!m_rowHeights.empty())
            gatherRows(m_rowHeights.data() + row1, 1, order);
        orderNumbers(row1, order);
        touchGeometry();
        return;
    }
    std::vector<bool> done(order.size());
    std::vector<std::uint32_t> spareRows;
    permuteRows(m_rowAt.data() + row1, 1, order, done, spareRows);
    std::vector<std::uint16_t> spareLooks;
    for (std::vector<std::uint16_t> *column : looks)
        permuteRows(column->data() + row1, 1, order, done, spareLooks);
    std::vector<std::uint8_t> spareFlags;
    permuteRows(m_rowFlags.data() + row1, 1, order, done, spareFlags);
    if (!m_rowHeights.empty()) {
        std::vector<std::int16_t> spareHeights;
        permuteRows(m_rowHeights.data() + row1, 1, order, done, spareHeights);
    }
    orderNumbers(row1, order);
    touchGeometry();
}

} // namespace tabulo
