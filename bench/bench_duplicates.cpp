// Possible duplicate payments in a 1,000,000-line ledger of 5,000 suppliers: the same
// supplier and amount within 7 days, with 1% of the lines planted as duplicates of an
// earlier line (its supplier and amount, 0 to 7 days later).
#include "benchsupport.h"
#include "duplicates/duplicates.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace tabulo;

namespace {

// Builds a ledger with a known number of planted repeats, loads it into a grid with typed columns
// and times the duplicate search over it. The generator keeps every payment so that a later one
// can copy it. Only the search is timed, and the planted count is printed beside the groups found
// for comparison.
constexpr int kSuppliers = 5000;

// Amounts are whole hundredths and days are Julian day numbers, so copying a payment a few days
// later is plain integer addition.
struct Payment
{
    int supplier;
    std::int64_t cents;
    qint64 day;
};

// The heading rows, then one line a payment: code, report columns, date, supplier,
// amount. Returns the number of planted duplicates.
int makeLedger(int lines, QByteArray &bytes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> supplier(0, kSuppliers - 1);
    std::uniform_int_distribution<std::int64_t> cents(100, 10000000);
    const qint64 firstDay = QDate(2022, 1, 1).toJulianDay();
    // Both ends are included: 1095 days after 1 January 2022 is 31 December 2024. A planted copy
    // may fall up to a week later.
    std::uniform_int_distribution<qint64> day(firstDay, firstDay + qint64(3) * 365);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> later(0, 7);
    bytes = "Ledger\nx\ncaption\nCode,Columns,Date,Supplier,Amount\n";
    std::vector<Payment> payments;
    payments.reserve(std::size_t(lines));
    int planted = 0;
    for (int i = 0; i < lines; ++i) {
        Payment p{supplier(random), cents(random), day(random)};
        // The first line has nothing to copy, and with no payments size() - 1 would wrap round.
        // One value in a hundred gives the 1%.
        if (i > 0 && percent(random) == 0) {
            const Payment &earlier = payments[std::uniform_int_distribution<std::size_t>(
                0, payments.size() - 1)(random)];
            // The earlier payment may itself be a copy, so chains arise: days 0, 5 and 11 are each
            // within 7 of the one before, though the ends are 11 apart.
            p = {earlier.supplier, earlier.cents, earlier.day + later(random)};
            ++planted;
        }
        payments.push_back(p);
        bytes += "4000,1,";
        bytes += QDate::fromJulianDay(p.day).toString(u"dd/MM/yyyy").toLatin1();
        bytes += ",Supplier ";
        bytes += QByteArray::number(p.supplier);
        bytes += ',';
        bytes += QByteArray::number(p.cents / 100);
        bytes += '.';
        // Adding 100 and dropping the first digit keeps the leading zero: 5 becomes 105, then 05.
        bytes += QByteArray::number(100 + p.cents % 100).mid(1);
        bytes += '\n';
    }
    return planted;
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::printMachine();
    // The generated amounts use a point, so the separators are set before any number is read.
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});

    QByteArray bytes;
    const int planted = makeLedger(lines, bytes);
    GridModel grid;
    grid.loadDelimitedBytes(bytes);
    bytes.clear();
    grid.setRows(grid.Rows() - 1); // the empty line after the last line break
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setColDataType(2, text::DataType::Date);
    grid.setColDataType(3, text::DataType::Text);
    grid.setColDataType(4, text::DataType::Currency);
    grid.setRowHidden(2, true);
    grid.readNumbers(); // as the ledger load leaves it

    // Columns 3 and 4 are supplier and amount, 2 is the date, the second 4 the amount again, and 7
    // the days allowed.
    const duplicates::Rule rule{duplicates::RuleKind::WithinDays, {3, 4}, 2, 4, 7};
    double best = 0;
    duplicates::Result result;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        result = duplicates::findDuplicates(grid, {rule});
        const double ms = bench::msSince(timer);
        // The first run replaces the initial 0, which would otherwise stay the smallest.
        best = run == 0 ? ms : std::min(best, ms);
    }
    // Counts originals as well as copies, so it exceeds the planted number: a payment copied twice
    // is 3 lines but 2 planted.
    std::size_t inGroups = 0;
    for (const duplicates::Group &group : result.groups)
        inGroups += group.rows.size();
    std::printf("%d lines, %d suppliers, %d planted duplicates\n", grid.Rows() - 4, kSuppliers,
                planted);
    bench::report("groups found", double(result.groups.size()), "groups");
    bench::report("  lines in them", double(inGroups), "lines");
    std::printf("whole amount at risk: %s\n",
                qPrintable(text::formatAmount(result.wholeAtRisk.value())));
    bench::report("supplier and amount within 7 days (best of 3)", best, "ms");
    return 0;
}
