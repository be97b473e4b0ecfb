#include "filtering/filterengine.h"

#include "filtering/captionwords.h"
#include "filtering/comparison.h"
#include "filtering/duplicatestep.h"
#include "filtering/hiderows.h"
#include "filtering/setcomparisons.h"
#include "filtering/wildcards.h"
#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/rowbatches.h"
#include "text/ascii.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QDate>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tabulo::filtering {

namespace {

void upperAscii(QByteArrayView bytes, std::string &out)
{
    out.assign(bytes.data(), std::size_t(bytes.size()));
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
}

// An ordering comparison of the compared part with the values; Between takes the
// smaller of the two values as the low end.
template <typename T> bool passesOrder(Op op, const T &part, const T &v1, const T &v2)
{
    switch (op) {
    case Op::Less:
        return part < v1;
    case Op::LessOrEqual:
        return part < v1 || part == v1;
    case Op::Greater:
        return v1 < part;
    case Op::GreaterOrEqual:
        return v1 < part || part == v1;
    case Op::Between: {
        const bool reversed = v2 < v1;
        const T &low = reversed ? v2 : v1;
        const T &high = reversed ? v1 : v2;
        return !(part < low) && !(high < part);
    }
    default:
        return false;
    }
}

// The comparisons of a non-empty cell by its number or date; a cell without one (a text
// that is no date) equals nothing and fails every ordering comparison.
template <typename T>
bool valuePasses(Op op, const std::optional<T> &cell, const T &v1, const T &v2)
{
    switch (op) {
    case Op::Equal:
        return cell && *cell == v1;
    case Op::NotEqual:
        return !(cell && *cell == v1);
    case Op::IsNull:
    case Op::PossibleDuplicates:
    case Op::Never:
        return false;
    case Op::IsNotNull:
        return true;
    default:
        return cell && passesOrder(op, *cell, v1, v2);
    }
}

// The text comparisons on upper-case texts. In text and date columns the ordering
// comparisons look only at the cell's first characters, as many as value1 has.
template <typename C>
bool textPasses(Op op, wildcard::View<C> cell, wildcard::View<C> v1, wildcard::View<C> v2,
                bool wholeCell)
{
    switch (op) {
    case Op::Equal:
        return wildcard::valueMatchesIn(v1, cell);
    case Op::NotEqual:
        return !wildcard::valueMatchesIn(v1, cell);
    case Op::IsNull:
        return cell.empty();
    case Op::IsNotNull:
        return !cell.empty();
    case Op::PossibleDuplicates:
    case Op::Never:
        return false;
    default:
        return passesOrder(op, wholeCell ? cell : cell.substr(0, v1.size()), v1, v2);
    }
}

// Null tests and Equal/Not Equal of an empty cell against a non-empty value; empty
// cells never pass an ordering comparison in numeric and date columns.
bool emptyCellPasses(Op op)
{
    return op == Op::NotEqual || op == Op::IsNull;
}

double numberOf(QByteArrayView text)
{
    if (const auto number = text::readNumber(text))
        return *number;
    return text::leadingNumber(text);
}

double numberOf(QStringView text)
{
    if (const auto number = text::readNumber(text))
        return *number;
    return text::leadingNumber(text);
}

enum class Kind { Text, Numeric, Date };

Kind kindOf(int dataType)
{
    if (dataType == text::DataType::Numeric || dataType == text::DataType::Currency)
        return Kind::Numeric;
    if (dataType == text::DataType::Date)
        return Kind::Date;
    return Kind::Text;
}

// Upper-cases cells for the text comparisons without a QString for ASCII cells.
class TextCells final
{
public:
    TextCells(const QString &value1, const QString &value2)
        : m_v1(value1), m_v2(value2), m_asciiValues(text::isAscii(value1) && text::isAscii(value2)),
          m_v1Star(value1.contains(QLatin1Char('*'))), m_v1Bytes(value1.toStdString()),
          m_v2Bytes(value2.toStdString())
    {
    }

    bool passes(Op op, QByteArrayView raw, bool wholeCell)
    {
        if (m_asciiValues && text::isAscii(raw)) {
            // Without a star, texts of different lengths are never equal.
            if ((op == Op::Equal || op == Op::NotEqual) && !m_v1Star &&
                std::size_t(raw.size()) != m_v1Bytes.size())
                return op == Op::NotEqual;
            upperAscii(raw, m_upper);
            return textPasses<char>(op, m_upper, m_v1Bytes, m_v2Bytes, wholeCell);
        }
        const QString cell = QString::fromUtf8(raw).toUpper();
        return textPasses<char16_t>(op, wildcard::u16(cell), wildcard::u16(m_v1),
                                    wildcard::u16(m_v2), wholeCell);
    }

private:
    const QString &m_v1;
    const QString &m_v2;
    bool m_asciiValues;
    bool m_v1Star;
    std::string m_v1Bytes;
    std::string m_v2Bytes;
    std::string m_upper;
};

// A ledger holds few distinct dates among many lines: remembers the dates of the texts
// read during one scan. The views point into the grid's texts, which a scan does not
// change.
class DateCache final
{
public:
    std::optional<QDate> read(QByteArrayView text)
    {
        const std::string_view key(text.data(), std::size_t(text.size()));
        if (const auto found = m_known.find(key); found != m_known.end())
            return found->second;
        const std::optional<QDate> date = text::readDate(text);
        if (m_known.size() < kLimit)
            m_known.emplace(key, date);
        return date;
    }

private:
    static constexpr std::size_t kLimit = 1 << 14;
    std::unordered_map<std::string_view, std::optional<QDate>> m_known;
};

// Sets the shared flag once per part, not once per cell.
void noteComparison(bool &noted, std::atomic<bool> &compared)
{
    if (!noted) {
        noted = true;
        compared.store(true, std::memory_order_relaxed);
    }
}

// hideFailingRows for a column kept as a dictionary: a predicate of makePass judges
// each distinct text once, and each row is judged by its text's entry. With compared,
// the predicate notes a comparison of a non-empty text (noteComparison): that is noted
// here for a shown row with a non-empty text only, as the pass over the texts notes it.
template <typename MakePass>
int hideFailingByEntry(GridModel &grid, const ColumnDictionary &dictionary, MakePass makePass,
                       RemovedTally *tally, std::atomic<bool> *compared)
{
    std::vector<std::uint8_t> passes(dictionary.entries());
    const bool comparedBefore = compared && compared->load();
    {
        auto pass = makePass();
        for (std::uint32_t e = 0; e < passes.size(); ++e)
            passes[e] = pass(dictionary.entryText(e)) ? 1 : 0;
    }
    if (compared)
        compared->store(comparedBefore);
    return hideFailingNumbers(
        grid,
        [&] {
            return [&, noted = false](int row) mutable {
                const std::uint32_t e = dictionary.code(std::size_t(row));
                if (compared && !noted && !dictionary.entryText(e).isEmpty())
                    noteComparison(noted, *compared);
                return passes[e] != 0;
            };
        },
        tally);
}

// Whether the data rows already stand in the order a numeric sort on the column would
// give. The sort is stable, so sorting rows that are in order leaves them as they are:
// a replay that ends on the key the rows were last sorted by (Back, Remove Last Filter)
// then skips the sort. The first row out of order ends the check. Other settings are
// left to the sort.
bool inNumericOrder(const GridModel &grid, int col, SortSetting setting)
{
    const bool ascending = setting == SortSetting::NumericAscending;
    if (!ascending && setting != SortSetting::NumericDescending)
        return false;
    const int rows = grid.Rows();
    if (rows <= kFirstDataRow + 1)
        return true;
    // Each part compares its rows with the row before them, the part's first row with
    // the last row of the part before.
    const ColumnNumbers *numbers = grid.numbers(col);
    std::atomic<bool> outOfOrder{false};
    text::inParallel(
        std::size_t(rows - kFirstDataRow - 1),
        [&](std::size_t begin, std::size_t end) {
            constexpr int kBlock = 64;
            int row = kFirstDataRow + 1 + int(begin);
            const int stop = kFirstDataRow + 1 + int(end);
            double previous = numericValue(grid, numbers, row - 1, col);
            while (row < stop && !outOfOrder.load(std::memory_order_relaxed)) {
                for (const int blockEnd = std::min(stop, row + kBlock); row < blockEnd; ++row) {
                    const double number = numericValue(grid, numbers, row, col);
                    if (ascending ? number < previous : previous < number) {
                        outOfOrder.store(true, std::memory_order_relaxed);
                        return;
                    }
                    previous = number;
                }
            }
        },
        std::size_t(1) << 16);
    return !outOfOrder.load();
}

bool validColumn(const GridModel &grid, int col)
{
    return col >= 0 && col < grid.Cols();
}

// An entry that carries its column's key applies to the column that has the key now,
// wherever a layout has moved it; one without a key keeps its position. An entry whose
// key no column has any longer is left without a column: it neither sorts nor filters.
void followColumnKey(const GridModel &grid, FilterEntry &entry)
{
    if (!entry.columnKey.isEmpty())
        entry.filterColumn = std::int16_t(grid.columnOfKey(entry.columnKey));
}

} // namespace

void setEntrySort(FilterContext &context)
{
    const FilterEntry &entry = context.stack.currentFilter;
    GridModel &grid = context.ledger;
    const int col = entry.filterColumn;
    if (entry.sortCode.isSpace())
        return;
    if (!validColumn(grid, col) || col < kFirstDataCol)
        return;
    if (entry.sortCode == QLatin1Char('N')) {
        grid.setColSortOrder(col, SortSetting::None);
        return;
    }
    const bool ascending = entry.sortCode == QLatin1Char('A');
    for (int c = kFirstDataCol; c < grid.Cols(); ++c)
        grid.setColSortOrder(c, SortSetting::None);
    if (kindOf(grid.ColDataType(col)) == Kind::Numeric) {
        grid.setColSortOrder(col, ascending ? SortSetting::NumericAscending
                                            : SortSetting::NumericDescending);
    } else {
        grid.setColSortOrder(col, ascending ? SortSetting::GeneralAscending
                                            : SortSetting::GeneralDescending);
    }
    context.sortCaption = entrySortCaption(grid, entry);
}

namespace {

// filterRows with the removed rows counted into tally (which may be nullptr); returns
// the number of visible rows the comparison visited, or -1 when the entry does not
// filter.
int filterRowsTallied(FilterContext &context, const QString &value1, const QString &value2,
                      RemovedTally *tally)
{
    const FilterEntry &entry = context.stack.currentFilter;
    GridModel &grid = context.ledger;
    if (entry.comparison.isEmpty())
        return -1;
    const int col = entry.filterColumn;
    if (!validColumn(grid, col))
        return -1;

    const Op op = opOf(entry.comparison);
    if (op == Op::PossibleDuplicates)
        return duplicateRows(context, tally);
    const Kind kind = kindOf(grid.ColDataType(col));
    QString shown1 = value1;
    QString shown2 = value2;
    std::atomic<bool> compared{false}; // a non-empty cell was compared by number or date
    int visited = 0;

    // The comparisons of texts; a column kept as a dictionary has each distinct text
    // compared once.
    const ColumnDictionary *entries = grid.dictionary(col);
    const auto hideFailingTexts = [&](auto makePass, bool notesComparisons) {
        return entries ? hideFailingByEntry(grid, *entries, makePass, tally,
                                            notesComparisons ? &compared : nullptr)
                       : hideFailingRows(grid, col, makePass, tally);
    };

    const bool byNumber = kind == Kind::Numeric && !value1.isEmpty();
    std::optional<QDate> date1;
    std::optional<QDate> date2;
    if (kind == Kind::Date && !value1.isEmpty()) {
        date1 = text::readDate(QStringView(value1));
        if (!value2.isEmpty())
            date2 = text::readDate(QStringView(value2));
    }
    // A date column compares by date when the values read as dates ("Between 2 Values"
    // needs both); otherwise it compares the texts like a text column.
    const bool byDate = date1.has_value() && (op != Op::Between || date2.has_value());

    if (op == Op::IsOneOf || op == Op::InBand) {
        // Every cell is judged by its text, whatever the column's kind.
        visited = op == Op::IsOneOf
                      ? hideFailingRows(
                            grid, col,
                            [list = ListCells(value1)] {
                                return [cells = list](QByteArrayView raw) mutable {
                                    return cells.passes(raw);
                                };
                            },
                            tally)
                      : hideFailingRows(
                            grid, col,
                            [band = BandCells(value1, value2)] {
                                return [&band](QByteArrayView raw) { return band.passes(raw); };
                            },
                            tally);
    } else if (byNumber) {
        const double n1 = numberOf(QStringView(value1));
        const double n2 = value2.isEmpty() ? 0.0 : numberOf(QStringView(value2));
        // Equal and Not Equal compare by value, so that a cell always equals its own
        // text whatever its formatting; a value with wildcards is a pattern, and a
        // value that is not a number is compared as text.
        const bool textEqual = (op == Op::Equal || op == Op::NotEqual) &&
                               (hasWildcard(value1) || !text::readNumber(QStringView(value1)));
        const ColumnNumbers *numbers = textEqual ? nullptr : grid.numbers(col);
        if (numbers) {
            visited = hideFailingNumbers(
                grid,
                [&] {
                    return [&, noted = false](int row) mutable {
                        if (numbers->kind(row) == ColumnNumbers::Kind::Blank)
                            return emptyCellPasses(op);
                        noteComparison(noted, compared);
                        return valuePasses(
                            op, std::optional<double>(numericValue(grid, numbers, row, col)), n1,
                            n2);
                    };
                },
                tally);
        } else {
            visited = hideFailingTexts(
                [&] {
                    return [&, text = TextCells(value1, value2),
                            noted = false](QByteArrayView raw) mutable {
                        if (raw.isEmpty())
                            return emptyCellPasses(op);
                        if (textEqual)
                            return text.passes(op, raw, true);
                        noteComparison(noted, compared);
                        return valuePasses(op, std::optional<double>(numberOf(raw)), n1, n2);
                    };
                },
                !textEqual);
        }
        if (compared.load()) {
            shown1 = text::shortestNumber(n1);
            shown2 = value2.isEmpty() ? QString() : text::shortestNumber(n2);
        }
    } else if (byDate) {
        const QDate d1 = *date1;
        const QDate d2 = date2.value_or(QDate());
        visited = hideFailingTexts(
            [&] {
                return [&, dates = DateCache(), noted = false](QByteArrayView raw) mutable {
                    if (raw.isEmpty())
                        return emptyCellPasses(op);
                    noteComparison(noted, compared);
                    return valuePasses(op, dates.read(raw), d1, d2);
                };
            },
            true);
        if (compared.load()) {
            shown1 = text::formatDate(d1, u"dd/mm/yyyy");
            shown2 = d2.isValid() ? text::formatDate(d2, u"dd/mm/yyyy") : QString();
        }
    } else {
        const bool wholeCell = kind == Kind::Numeric;
        visited = hideFailingTexts(
            [&] {
                return [text = TextCells(value1, value2), op, wholeCell](
                           QByteArrayView raw) mutable { return text.passes(op, raw, wholeCell); };
            },
            false);
    }
    // The piece describes a comparison that was made: with no visible row left there
    // is none, and only the heading and the spaces are added.
    context.filterCaption += grid.TextMatrix(kHeadingRow, col) +
                             (visited > 0 ? captionPiece(op, shown1, shown2) : QString()) +
                             QStringLiteral("  ");
    return visited;
}

} // namespace

void filterRows(FilterContext &context, const QString &value1, const QString &value2)
{
    filterRowsTallied(context, value1, value2, nullptr);
}

void applyEntry(FilterContext &context)
{
    setEntrySort(context);
    const FilterEntry &entry = context.stack.currentFilter;
    filterRows(context, entry.value1.toUpper(), entry.value2.toUpper());
}

namespace {

int shownDataRows(const GridModel &grid)
{
    int shown = 0;
    for (int row = kFirstDataRow; row < grid.Rows(); ++row)
        shown += grid.RowHidden(row) ? 0 : 1;
    return shown;
}

// applyEntry for the entry in slot index, telling the host what it did. shown holds the
// data rows shown before the entry (-1 when not known yet) and is kept up to date.
void applyEntryReported(FilterContext &context, int index, int &shown)
{
    const FilterEntry &entry = context.stack.currentFilter;
    GridModel &grid = context.ledger;
    StepReport report;
    report.index = index;
    report.entry = entry;
    if (validColumn(grid, entry.filterColumn))
        report.heading = grid.TextMatrix(kHeadingRow, entry.filterColumn);
    setEntrySort(context);
    // The caption row shows the sort caption in force, whether this entry set it or not.
    if (!captionIsEmpty(context.sortCaption))
        report.sortWords = context.sortCaption.trimmed();

    RemovedTally tally;
    tally.columns = context.tallyColumns;
    const qsizetype captionBefore = context.filterCaption.size();
    const int visited =
        filterRowsTallied(context, entry.value1.toUpper(), entry.value2.toUpper(), &tally);
    if (visited >= 0) {
        // The caption grew by the heading, the piece and two spaces.
        report.filterWords = context.filterCaption.mid(captionBefore).chopped(2);
        report.shownBefore = visited;
        report.removed = tally.removed;
        report.removedAmounts = std::move(tally.amounts);
        shown = visited - tally.removed;
    } else {
        if (shown < 0)
            shown = shownDataRows(grid);
        report.shownBefore = shown;
    }
    report.removedAmounts.resize(context.tallyColumns.size());
    context.host.stepApplied(report);
}

} // namespace

void applyFilterSort(FilterContext &context, std::optional<int> add)
{
    GridModel &grid = context.ledger;
    FilterStack &stack = context.stack;
    const bool drawing = grid.DrawingEnabled();
    grid.setDrawingEnabled(false);
    const int lastRow = grid.Rows() - 1;
    const int lastCol = grid.Cols() - 1;

    const auto clearSortKeys = [&] {
        for (int c = kFirstDataCol; c <= lastCol; ++c)
            grid.setColSortOrder(c, SortSetting::None);
    };
    const auto showAllRows = [&] {
        if (lastRow >= kHeadingRow)
            grid.setRowsHidden(kHeadingRow, lastRow, false);
    };

    // With a host that wants each step's counts, the rows shown are followed from
    // entry to entry.
    const bool reporting = bool(context.host.stepApplied);
    int shown = -1;
    const auto apply = [&](int index) {
        stack.readFilter(index);
        followColumnKey(grid, stack.currentFilter);
        if (reporting)
            applyEntryReported(context, index, shown);
        else
            applyEntry(context);
    };
    // The entries' filters take the first half of the work's progress, the sort the rest.
    std::optional<text::WorkPart> part(std::in_place, 0.0, 0.5);
    if (!add) {
        context.filterCaption = kFilterCaptionLabel;
        context.sortCaption = kSortCaptionLabel;
        showAllRows();
        shown = std::max(0, lastRow - kFirstDataRow + 1);
        clearSortKeys();
        for (int index = 1; index <= stack.entryCount(); ++index) {
            text::checkpoint(double(index - 1) / stack.entryCount());
            apply(index);
        }
    } else {
        clearSortKeys();
        if (*add == 1) {
            showAllRows();
            shown = std::max(0, lastRow - kFirstDataRow + 1);
            context.filterCaption = kFilterCaptionLabel;
        }
        if (*add >= 1 && *add <= stack.entryCount())
            apply(*add);
    }

    int keyColumn = -1;
    int keyCount = 0;
    for (int c = kFirstDataCol; c <= lastCol; ++c) {
        if (grid.ColSortOrder(c) != SortSetting::None) {
            keyColumn = c;
            ++keyCount;
        }
    }
    part.emplace(0.5, 1.0);
    const bool inOrder =
        keyCount == 1 && inNumericOrder(grid, keyColumn, grid.ColSortOrder(keyColumn));
    const bool sorted = keyCount > 0 && lastRow > kFirstDataRow && !inOrder;
    if (sorted) {
        grid.SelectRange(kFirstDataRow, kFirstDataCol, lastRow, lastCol);
        grid.SortSelection(SortSetting::UseColumnSettings);
    }

    if (context.menuRow >= 0 && context.menuRow <= lastRow && context.menuCol >= 0 &&
        context.menuCol <= lastCol) {
        grid.SelectRange(context.menuRow, context.menuCol);
    } else if (sorted) {
        // The last right-click was on a cell the ledger does not have (on a level grid
        // with more rows or columns): the block selected for the sort goes all the same,
        // and the cursor cell alone stays selected.
        grid.setSelectionOnly(
            CellRange{grid.CursorRow(), grid.CursorCol(), grid.CursorRow(), grid.CursorCol()});
    }

    if (lastRow >= kCaptionRow) {
        const QString caption = captionRowText(context.sortCaption, context.filterCaption);
        for (int c = kFirstDataCol; c <= lastCol; ++c)
            grid.setTextMatrix(kCaptionRow, c, caption);
        grid.setRowHidden(kCaptionRow, false);
    }
    part.reset();
    grid.setDrawingEnabled(drawing);

    const FilterHost &host = context.host;
    if (host.computeLedgerTotals)
        host.computeLedgerTotals();
    if (host.restoreMousePointer)
        host.restoreMousePointer();
    if (host.setRemoveItemsEnabled)
        host.setRemoveItemsEnabled(true);
    if (host.setBackEnabled)
        host.setBackEnabled(true);
}

} // namespace tabulo::filtering
