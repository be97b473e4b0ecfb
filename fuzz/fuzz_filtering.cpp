// The ledger's filter steps from arbitrary bytes: an entry's text form must read back
// as the same entry, the wildcard match must finish quickly on any pattern, and
// replaying any stack of steps on a small ledger grid must only hide and reorder data
// rows, never lose or change one. The Possible Duplicates step takes part with rules on
// the grid's columns as well as with arbitrary values.
#include "filtering/filterengine.h"
#include "filtering/filterstack.h"
#include "filtering/setcomparisons.h"
#include "fuzzsupport.h"
#include "grid/gridmodel.h"

#include <algorithm>
#include <vector>

using namespace tabulo;
using namespace tabulo::filtering;

namespace {

const QByteArray kLedger = "Sales ledger,,,,\r\n"
                           "NLDETAIL,,,,\r\n"
                           ",,,,\r\n"
                           "Code,Columns,Date,Description,Net\r\n"
                           "4000,|10|16|,01/01/2026,Widgets,12.50\r\n"
                           "4000,|11|16|,15/02/2026,widgets small,-3.00\r\n"
                           "4010,|10|16|,31/01/2026,Service 24,1200.00\r\n"
                           "4010,,28/02/2026,,0\r\n"
                           "4020,|12|16|,not a date,Caf\xc3\xa9 sales,\"1,234.50\"\r\n"
                           "4020,|12|16|,01/03/2026,*star?,x\r\n";

QString asText(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

std::vector<QByteArray> dataRows(const GridModel &grid)
{
    std::vector<QByteArray> rows;
    for (int r = kFirstDataRow; r < grid.Rows(); ++r) {
        QByteArray row;
        for (int c = 0; c < grid.Cols(); ++c)
            row += grid.textUtf8(r, c).toByteArray() + '\x1f';
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 2048)
        return 0;
    fuzz::Input in(data, size);

    // The wildcard match on arbitrary texts.
    const QString pattern = asText(in.until('\x01'));
    const QString cell = asText(in.until('\x01'));
    const bool matched = valueMatches(pattern, cell);
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('#')) &&
        !pattern.contains(QLatin1Char('?')))
        FUZZ_CHECK(matched == (pattern == cell), pattern + QStringLiteral(" vs ") + cell);
    FUZZ_CHECK(valueMatches(u"*", cell), cell);
    FUZZ_CHECK(pattern.contains(QLatin1Char('*')) || valueMatches(pattern, pattern) ||
                   pattern.contains(QLatin1Char('#')) || pattern.contains(QLatin1Char('?')),
               pattern);

    // Arbitrary entry texts read, written and read again give the same entry.
    const FilterEntry read = FilterEntry::fromText(asText(in.until('\x01')));
    FUZZ_CHECK(FilterEntry::fromText(read.toText()) == read, read.toText());
    // Any list of values joined for an "Is One Of" entry splits back into itself.
    const QStringList list = splitListValues(read.value1);
    FUZZ_CHECK(splitListValues(joinListValues(list)) == list, read.value1);

    GridModel ledger;
    ledger.loadDelimitedBytes(kLedger);
    ledger.setFixedRowCount(4);
    ledger.setColDataType(2, text::DataType::Date);
    ledger.setColDataType(4, text::DataType::Numeric);
    const auto before = dataRows(ledger);

    FilterStack stack;
    stack.resetFilterStack();
    QString filterCaption = kFilterCaptionLabel;
    QString sortCaption = kSortCaptionLabel;
    FilterContext context(ledger, stack, filterCaption, sortCaption);
    context.menuRow = in.byte() % 12;
    context.menuCol = in.byte() % 6;
    applyFilterSort(context);

    const QStringList comparisons =
        Comparison::all() +
        QStringList{Comparison::PossibleDuplicates, Comparison::IsOneOf, Comparison::InBand};
    static const QString kRules[] = {QStringLiteral("Same values:#3,#4"),
                                     QStringLiteral("Within days:#3,#4"),
                                     QStringLiteral("Reference:#3")};
    while (!in.empty() && stack.entryCount() < 8) {
        FilterEntry entry;
        const std::uint8_t choice = in.byte();
        static const char kSorts[] = {'A', 'D', 'N', ' ', '|', '\\'};
        entry.sortCode = QLatin1Char(kSorts[choice % 6]);
        const std::uint8_t column = in.byte();
        entry.filterColumn = std::int16_t(column < 250 ? column % 8 : -int(column));
        entry.comparison = (choice >> 3) % 2
                               ? comparisons[(choice >> 4) % comparisons.size()]
                               : ((choice >> 4) == 15 ? asText(in.until('\x02')) : QString());
        entry.value1 = asText(in.until('\x02'));
        entry.value2 = asText(in.until('\x03'));
        if (entry.comparison == Comparison::PossibleDuplicates && (choice & 2)) {
            entry.value1 = kRules[column % 3];
            entry.value2 = QStringLiteral("%1;#2;#4").arg(column % 9) +
                           ((choice & 4) ? QLatin1Char(';') + entry.value2 : QString());
        }
        // The text form of any entry reads back as the entry.
        FUZZ_CHECK(FilterEntry::fromText(entry.toText()) == entry, entry.toText());

        stack.currentFilter = entry;
        stack.pushFilter();
        FUZZ_CHECK(stack.entryText(stack.entryCount()) == entry.toText(), entry.toText());
        applyFilterSort(context,
                        (choice & 1) ? std::optional<int>(stack.entryCount()) : std::nullopt);
        FUZZ_CHECK(ledger.Rows() == 11 && ledger.Cols() == 5, QStringLiteral("grid resized"));
        FUZZ_CHECK(dataRows(ledger) == before, QStringLiteral("a data row changed or was lost"));
        for (int r = 0; r < 2; ++r)
            FUZZ_CHECK(!ledger.RowHidden(r), QStringLiteral("heading row %1 hidden").arg(r));
    }
    // Back, step by step: every entry reads back as pushed, and replaying the rest
    // still keeps every row.
    while (stack.entryCount() > 1) {
        const QString last = stack.entryText(stack.entryCount());
        stack.popFilter();
        FUZZ_CHECK(stack.currentFilter.toText() == last, last);
        applyFilterSort(context);
        FUZZ_CHECK(dataRows(ledger) == before, QStringLiteral("a data row changed or was lost"));
    }
    return 0;
}
