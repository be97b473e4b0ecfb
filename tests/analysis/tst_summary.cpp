/*
 * Summarises generated ledgers and compares the groups, drills, chart bars and crosstab cells with
 * figures the test adds up itself in whole cents. The usual path is to fill a grid, keep the
 * SummaryLine records beside it, call summarise(), and match groups to records through a key
 * worked out separately on both sides. Drills then turn group indices back into filter entries,
 * which are pushed on the LedgerState's filter stack, and the lines left showing are totalled
 * again. A summary's indices belong to the lines shown when it was made, so it is taken before the
 * drill and reused while the filter changes.
 */
#include "analysis/crosstab.h"
#include "analysis/summary.h"
#include "analysis/summarychart.h"
#include "analysis/summarydrill.h"
#include "analysis/summarytable.h"
#include "filtering/setcomparisons.h"
#include "summaryfixture.h"

#include <QTest>

#include <map>

using namespace tabulo;
using namespace tabulo::analysis;
using tabulo::test::LedgerState;
using tabulo::test::SummaryLine;

namespace {

// Grid columns as fillSummaryLedger lays them out, the first data column being 2. Tests that fill
// a smaller ledger of their own count from 2 as well but can't use these names: there Net is
// column 3 or 4.
constexpr int kSupplier = 2;
constexpr int kDate = 3;
constexpr int kAmount = 4;
constexpr int kNet = 5;
constexpr int kVat = 6;

// Brings an amount of any scale to two decimals so that it compares as a plain integer. An amount
// of 3 at scale 0 is multiplied twice by ten and gives 300; 12345 at scale 4 is divided twice and
// gives 123, the further decimals being cut off, not rounded.
std::int64_t cents(const text::Amount &amount)
{
    std::int64_t units = amount.units;
    for (int s = amount.scale; s < 2; ++s)
        units *= 10;
    for (int s = amount.scale; s > 2; --s)
        units /= 10;
    return units;
}

std::int64_t cents(const text::AmountSum &sum)
{
    return cents(sum.value());
}

// What the test expects of one group, added up from the lines it was made of.
struct Expected
{
    // Counts lines whose Net is "n/a" too, as a group's count does.
    int count = 0;
    std::int64_t net = 0;
    std::int64_t vat = 0;
    // Stays empty until a line with a Net arrives, so a group made up of "n/a" lines is expected
    // to have no smallest or largest at all, which differs from having 0.
    std::optional<std::int64_t> smallest;
    std::optional<std::int64_t> largest;

    void add(const SummaryLine &line)
    {
        ++count;
        vat += line.vatCents;
        // An "n/a" Net adds to the count but not to the sum or the extremes; the fixture leaves
        // such a line's VAT at 0.
        if (line.netCents) {
            net += *line.netCents;
            smallest = smallest ? std::min(*smallest, *line.netCents) : *line.netCents;
            largest = largest ? std::max(*largest, *line.netCents) : *line.netCents;
        }
    }
};

// Names the period a date falls in, independently of the labels the summary shows. Two dates share
// a key exactly when they share the period, which the date test also uses to probe a group's
// bounds.
QString periodKey(const QDate &date, Period period)
{
    switch (period) {
    case Period::Day:
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    case Period::Month:
        return date.toString(QStringLiteral("yyyy-MM"));
    case Period::Quarter:
        // Integer division maps months 1 to 3 to quarter 1 and 10 to 12 to quarter 4: March gives
        // (3 + 2) / 3 = 1, April (4 + 2) / 3 = 2.
        return QStringLiteral("%1-Q%2").arg(date.year()).arg((date.month() + 2) / 3);
    case Period::Year:
        return QString::number(date.year());
    }
    return {};
}

// The key of a line's group, worked out from what the line was made of.
using LineKey = std::function<QString(const SummaryLine &)>;
// The same key for a group of the summary.
using GroupKey = std::function<QString(const Group &)>;

// Every line in exactly one group, each group's count, sums, smallest and largest those
// of its lines; the groups sorted by Net, largest first.
void checkGroups(const Summary &summary, const QList<SummaryLine> &lines, const LineKey &lineKey,
                 const GroupKey &groupKey)
{
    // Rebuilt from the records, not read from the grid, so a misread cell shows up as a difference
    // here.
    std::map<QString, Expected> expected;
    for (const SummaryLine &line : lines)
        expected[lineKey(line)].add(line);
    // A failing check returns from this helper but not from the test that called it; the test is
    // marked failed and carries on.
    QCOMPARE(summary.lines, int(lines.size()));
    QCOMPARE(summary.groups.size(), expected.size());
    for (std::size_t g = 0; g < summary.groups.size(); ++g) {
        const Group &group = summary.groups[g];
        const QString key = groupKey(group);
        // Must come before the lookup below: operator[] on a missing key would insert an empty
        // Expected and hide that the summary has a group no line belongs to.
        QVERIFY2(expected.count(key), qPrintable(key));
        const Expected &want = expected[key];
        QCOMPARE(group.count, want.count);
        // request() asks for Net and then VAT, so sums[0] is Net and sums[1] is VAT. A summary
        // made with other total columns can't be checked here.
        QCOMPARE(group.sums.size(), std::size_t(2));
        QCOMPARE(cents(group.sums[0]), want.net);
        QCOMPARE(cents(group.sums[1]), want.vat);
        QCOMPARE(group.smallest.has_value(), want.smallest.has_value());
        if (want.smallest) {
            QCOMPARE(cents(*group.smallest), *want.smallest);
            QCOMPARE(cents(*group.largest), *want.largest);
        }
        // Equal neighbours pass, so the order among groups with the same Net is left open.
        if (g > 0)
            QVERIFY(cents(summary.groups[g - 1].sums[0]) >= cents(group.sums[0]));
    }
}

// The order of the total columns matters beyond the sums: the first one, Net, is what the groups
// are sorted by and what the drills are compared on.
SummaryRequest request(int column)
{
    SummaryRequest r;
    r.column = column;
    r.totalColumns = {kNet, kVat};
    return r;
}

// The match is exact, case included. The pointer refers into the given summary and is good only
// while that summary lives unchanged; nullptr means no group has the label.
const Group *groupLabelled(const Summary &summary, const QString &label)
{
    for (const Group &group : summary.groups) {
        if (group.label == label)
            return &group;
    }
    return nullptr;
}

// The shown lines' count and Net sum, in cents.
std::pair<int, std::int64_t> shownFigures(const GridModel &ledger)
{
    // Reads the lines left by the current filter, and Net at kNet, so it fits only ledgers with
    // fillSummaryLedger's columns.
    const ShownTotals totals = shownTotals(ledger, {kNet});
    return {totals.lines, cents(totals.sums[0])};
}

void applyEntries(LedgerState &state, const std::vector<filtering::FilterEntry> &entries)
{
    // Each entry is pushed and applied before the next, so several entries narrow the lines step
    // by step, as the two steps of a crosstab drill do.
    for (const filtering::FilterEntry &entry : entries) {
        state.stack.currentFilter = entry;
        state.stack.pushFilter();
        filtering::applyFilterSort(state.context, state.stack.entryCount());
    }
}

void back(LedgerState &state)
{
    // Pops once, however many entries were applied, and must filter again afterwards for the grid
    // to show the lines of the shorter stack.
    state.stack.popFilter();
    filtering::applyFilterSort(state.context);
}

// Each group's drill keeps exactly its lines: their count and Net sum; Back shows every
// line again.
void checkDrills(LedgerState &state, const Summary &summary)
{
    // The baseline for Back, taken from whatever is showing on entry; the ledger has to be in the
    // same state as when the summary was made, or the group counts would not match.
    const auto all = shownFigures(state.ledger);
    for (std::size_t g = 0; g < summary.groups.size(); ++g) {
        const Group &group = summary.groups[g];
        applyEntries(state, drillEntries(state.ledger, summary, {g}));
        const auto shown = shownFigures(state.ledger);
        // The label and the count found go into the message because one call walks through many
        // groups.
        QVERIFY2(shown.first == group.count,
                 qPrintable(group.label + QStringLiteral(": %1 lines").arg(shown.first)));
        QCOMPARE(shown.second, cents(group.sums[0]));
        back(state);
        QCOMPARE(shownFigures(state.ledger), all);
    }
}

} // namespace

// Each test that needs a ledger builds its own LedgerState, so a filter left applied at the end of
// one can't reach the next. Qt Test runs a slot once per row of the slot with the same name and
// _data added, and QFETCH finds the columns by their names.
class TestSummary final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textGroupsIgnoreCaseAndSpaces_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a few lines") << 120;
        // Enough lines for the grouping to go side by side in parts.
        QTest::newRow("lines in parts") << 300000;
    }

    void textGroupsIgnoreCaseAndSpaces()
    {
        QFETCH(int, count);
        LedgerState state;
        const QList<SummaryLine> lines = test::fillSummaryLedger(state.ledger, count);
        const Summary summary = summarise(state.ledger, request(kSupplier));
        QVERIFY(summary.problem.isEmpty());
        checkGroups(
            summary, lines,
            [](const SummaryLine &line) {
                // Mirrors the grouping rule under test: "ACME", "acme" and " Acme " all become
                // "ACME", and an empty supplier gets the label the summary uses for blanks.
                const QString key = line.supplier.trimmed().toUpper();
                return key.isEmpty() ? QStringLiteral("(blank)") : key;
            },
            [](const Group &group) {
                // The blank group's label is kept as it is, since upper case would turn "(blank)"
                // into "(BLANK)" and miss the key made from the lines.
                return group.kind == GroupKind::Blank ? group.label : group.label.toUpper();
            });
        // ACME is written "ACME" more often than "acme" or " Acme ".
        int written[3] = {};
        for (const SummaryLine &line : lines)
            for (int k = 0; k < 3; ++k)
                written[k] += line.supplier == QStringList{"ACME", "acme", " Acme "}[k] ? 1 : 0;
        // Confirms the premise of the next check. The fixture uses each of its ten supplier texts
        // once in every ten lines and lists "ACME" twice, so 120 lines hold 24 "ACME" against 12
        // of each other spelling. The group must take the commonest spelling as its label.
        QVERIFY(written[0] > written[1] && written[0] > written[2]);
        const Group *acme = groupLabelled(summary, QStringLiteral("ACME"));
        QVERIFY(acme);
        // The group takes in the lines written " Acme ", with spaces around the name, so the flag
        // has to be set.
        QVERIFY(acme->untrimmed);
        QVERIFY(groupLabelled(summary, QStringLiteral("(blank)")));
        // The star is part of the name. checkDrills() below then requires that the drill on this
        // group shows its own lines and no others.
        QVERIFY(groupLabelled(summary, QStringLiteral("Star*Co")));
        // Café and CAFÉ are one group.
        QVERIFY(groupLabelled(summary, QStringLiteral("Café")) ||
                groupLabelled(summary, QStringLiteral("CAFÉ")));
        checkDrills(state, summary);
    }

    void dateGroupsByPeriod_data()
    {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QString>("oneLabel");
        // The first line is dated 01/01/2023.
        QTest::newRow("day") << Period::Day << "01/01/2023";
        // Labels differ from the keys of periodKey(), "Jan 2023" against "2023-01", so the labels
        // are tested here and the grouping through the keys.
        QTest::newRow("month") << Period::Month << "Jan 2023";
        QTest::newRow("quarter") << Period::Quarter << "Q1 2023";
        QTest::newRow("year") << Period::Year << "2023";
    }
    void dateGroupsByPeriod()
    {
        QFETCH(Period, period);
        QFETCH(QString, oneLabel);
        LedgerState state;
        const QList<SummaryLine> lines = test::fillSummaryLedger(state.ledger);
        SummaryRequest r = request(kDate);
        r.period = period;
        const Summary summary = summarise(state.ledger, r);
        checkGroups(
            summary, lines,
            [period](const SummaryLine &line) {
                // Blank is tested first because a blank date and an impossible one such as
                // 31/02/2024 both leave line.date empty, yet belong in different groups.
                if (line.dateBlank)
                    return QStringLiteral("(blank)");
                return line.date ? periodKey(*line.date, period) : QStringLiteral("(not a date)");
            },
            [period](const Group &group) {
                // Only a Value group has dates to make a key from; the blank and unreadable groups
                // are matched by their labels.
                return group.kind == GroupKind::Value ? periodKey(group.first, period)
                                                      : group.label;
            });
        const Group *one = groupLabelled(summary, oneLabel);
        QVERIFY2(one, qPrintable(oneLabel));
        // Together these two checks pin last to the final day of the period, not to the latest
        // date found. The fixture's days are 1, 8, 15 and 22, yet January 2023 must end on the
        // 31st: that day is still in "2023-01" and the day after is not.
        QCOMPARE(periodKey(one->last, period), periodKey(one->first, period));
        QCOMPARE(periodKey(one->last.addDays(1), period) == periodKey(one->first, period), false);
        checkDrills(state, summary);
    }

    void bandsCountAnEdgeOnce()
    {
        LedgerState state;
        const QList<SummaryLine> lines = test::fillSummaryLedger(state.ledger);
        SummaryRequest r = request(kAmount);
        // Bands of 100.00 from 0 up to 300.00. The amounts go from -50.00 to 325.00 in steps of
        // 25.00, so they land exactly on the edges 0.00, 100.00, 200.00 and 300.00 as well as
        // outside both ends.
        const auto choice = readBandChoice(u"0", u"300.00", u"100");
        QVERIFY(std::holds_alternative<BandChoice>(choice));
        r.bands = std::get<BandChoice>(choice);
        const Summary summary = summarise(state.ledger, r);
        const auto bandOf = [](std::int64_t c) {
            if (c < 0)
                return QStringLiteral("under");
            if (c >= 30000)
                return QStringLiteral("over");
            // Rounds down to the band's lower edge, in cents: 9999 gives 0 and 10000 gives 10000,
            // so an amount on an edge counts in the band that starts there. Negative amounts have
            // already returned, so the division can't round up towards zero.
            return QString::number(c / 10000 * 10000);
        };
        checkGroups(
            summary, lines,
            [&](const SummaryLine &line) {
                if (line.amountBlank)
                    return QStringLiteral("(blank)");
                return line.amountCents ? bandOf(*line.amountCents)
                                        : QStringLiteral("(not a number)");
            },
            [](const Group &group) {
                switch (group.kind) {
                case GroupKind::Below:
                    return QStringLiteral("under");
                case GroupKind::Above:
                    return QStringLiteral("over");
                case GroupKind::Value:
                    // The band's lower edge in cents, the same text that bandOf() makes.
                    return QString::number(cents(*group.low));
                default:
                    return group.label;
                }
            });
        const Group *edge = groupLabelled(summary, QStringLiteral("100.00 to under 200.00"));
        QVERIFY(edge);
        QVERIFY(groupLabelled(summary, QStringLiteral("under 0.00")));
        QVERIFY(groupLabelled(summary, QStringLiteral("300.00 and over")));
        QVERIFY(groupLabelled(summary, QStringLiteral("(not a number)")));
        checkDrills(state, summary);

        // Automatic bands over the same amounts: -50.00 to 345.00 in 50.00 steps.
        const Summary automatic = summarise(state.ledger, request(kAmount));
        // The request names no bands, so summarise() chose them, and they are read back from the
        // summary's classifier. Eight bands of 50.00 from -50.00 reach 350.00, which takes in the
        // largest amount, 325.00.
        const BandChoice bands = *automatic.classifier.bands();
        QCOMPARE(cents(bands.step), 5000);
        QCOMPARE(cents(bands.from), -5000);
        QCOMPARE(bands.count(), 8);
        checkDrills(state, automatic);
    }

    void automaticBands_data()
    {
        QTest::addColumn<QString>("smallest");
        QTest::addColumn<QString>("largest");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("count");
        // From 0 in tens, 97 falls in the tenth band, 90 to under 100.
        QTest::newRow("tens") << "3"
                              << "97"
                              << "0"
                              << "10" << 10;
        // A band leaves out its upper edge, so in tens the amount 100 would need an eleventh band.
        // With a step of 20 it sits in the sixth, 100 to under 120.
        QTest::newRow("just over ten tens") << "0"
                                            << "100"
                                            << "0"
                                            << "20" << 6;
        // The start is rounded down, away from zero: -12.5 lies in the band from -15.00, and 7.25
        // in the fifth, from 5.00. The results have two decimals because 7.25 does, while 3 and 97
        // above give plain "0" and "10".
        QTest::newRow("negative") << "-12.5"
                                  << "7.25"
                                  << "-15.00"
                                  << "5.00" << 5;
        QTest::newRow("cents") << "0.01"
                               << "0.09"
                               << "0.01"
                               << "0.01" << 9;
        // Equal ends leave no range to divide, so the step must still be above zero: one band of
        // 0.01.
        QTest::newRow("one amount") << "42.00"
                                    << "42.00"
                                    << "42.00"
                                    << "0.01" << 1;
    }
    void automaticBands()
    {
        QFETCH(QString, smallest);
        QFETCH(QString, largest);
        QFETCH(QString, from);
        QFETCH(QString, step);
        QFETCH(int, count);
        text::Amount low, high;
        QCOMPARE(text::readAmount(QStringView(smallest), &low), text::AmountRead::Number);
        QCOMPARE(text::readAmount(QStringView(largest), &high), text::AmountRead::Number);
        // Qualified because inside the class the plain name means this test slot, not the function
        // under test.
        const std::optional<BandChoice> bands = analysis::automaticBands(low, high);
        QVERIFY(bands);
        QCOMPARE(text::plainAmount(bands->from), from);
        QCOMPARE(text::plainAmount(bands->step), step);
        QCOMPARE(bands->count(), count);
        // The smallest amount in the first band and the largest in the last: no empty band is
        // added at either end.
        QCOMPARE(bands->indexOf(low), 0);
        QCOMPARE(bands->indexOf(high), count - 1);
    }

    void badBandsAreRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an amount") << "x"
                                       << "10"
                                       << "1"
                                       << "The bands cannot be made: \"x\" is not an amount for "
                                          "\"from\".";
        QTest::newRow("zero step") << "0"
                                   << "10"
                                   << "0"
                                   << "The bands cannot be made: the step must be above zero.";
        QTest::newRow("to below from")
            << "10"
            << "0"
            << "1"
            << "The bands cannot be made: \"to\" must be above \"from\".";
        // A step of 1 from 0 to 1000000 would make a million bands.
        QTest::newRow("too many") << "0"
                                  << "1000000"
                                  << "1"
                                  << "The bands cannot be made: they would be more than 1000 "
                                     "bands; choose a larger step.";
    }
    void badBandsAreRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, step);
        QFETCH(QString, message);
        const auto choice = readBandChoice(from, to, step);
        // The variant holds the message when the input is refused, and a BandChoice otherwise.
        QVERIFY(std::holds_alternative<QString>(choice));
        QCOMPARE(std::get<QString>(choice), message);
    }

    void severalGroupsDrillAsOneStep()
    {
        LedgerState state;
        test::fillSummaryLedger(state.ledger);
        const Summary summary = summarise(state.ledger, request(kSupplier));
        std::vector<std::size_t> chosen;
        int count = 0;
        std::int64_t net = 0;
        for (const QString label : {"ACME", "Beta", "Star*Co"}) {
            for (std::size_t g = 0; g < summary.groups.size(); ++g) {
                if (summary.groups[g].label == label) {
                    chosen.push_back(g);
                    count += summary.groups[g].count;
                    net += cents(summary.groups[g].sums[0]);
                }
            }
        }
        // Each label must be found exactly once; a missing one would otherwise just make the
        // expected count and sum smaller.
        QCOMPARE(chosen.size(), std::size_t(3));
        const auto entries = drillEntries(state.ledger, summary, chosen);
        // Three groups become a single "is one of" entry. An entry for each group, applied in
        // turn, would leave no line, since no line has two suppliers.
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].comparison, filtering::Comparison::IsOneOf);
        applyEntries(state, entries);
        QCOMPARE(shownFigures(state.ledger), std::make_pair(count, net));
        QCOMPARE(state.filterCaption,
                 QStringLiteral("Filtered on: Supplier is one of ACME, BETA and 1 more  "));
        // The summary of what the drill shows has just those three groups.
        const Summary drilled = summarise(state.ledger, request(kSupplier));
        QCOMPARE(drilled.groups.size(), std::size_t(3));
        QCOMPARE(drilled.lines, count);
    }

    void chartShowsTheLargestTwentyAndTheRestAsOneBar()
    {
        LedgerState state;
        QList<QStringList> lines;
        std::int64_t restCents = 0;
        int restLines = 0;
        for (int i = 0; i < 25; ++i) {
            // Supplier i has i + 1 lines of (i - 3) units each: the five smallest go
            // together, the negative ones among them.
            for (int k = 0; k <= i; ++k)
                lines << QStringList{QStringLiteral("S%1").arg(i), QString::number(i - 3)};
            if (i < 5) {
                // The sums of S0 to S4 are -3, -4, -3, 0 and 5 units, so the rest comes to -5.00
                // over 15 lines; S5 already has 6 * 2 = 12 and stands on its own.
                restCents += std::int64_t(i + 1) * (i - 3) * 100;
                restLines += i + 1;
            }
        }
        test::fillLedger(state.ledger,
                         {{"Supplier", text::DataType::Text}, {"Net", text::DataType::Numeric}},
                         lines);
        SummaryRequest r;
        r.column = 2;
        r.totalColumns = {3};
        const Summary summary = summarise(state.ledger, r);
        const std::vector<ChartBar> bars = chartBars(summary);
        // Twenty bars of their own and one for the rest. S24 leads with 25 lines of 21 units,
        // 525.00, and S5 is the twentieth.
        QCOMPARE(bars.size(), std::size_t(21));
        QCOMPARE(bars.front().label, QStringLiteral("S24"));
        QCOMPARE(cents(bars.front().amount), std::int64_t(25 * 21 * 100));
        QCOMPARE(bars[19].label, QStringLiteral("S5"));
        QCOMPARE(bars.back().label, QStringLiteral("5 others"));
        QCOMPARE(bars.back().count, restLines);
        QCOMPARE(cents(bars.back().amount), restCents);
        QCOMPARE(bars.back().groups.size(), std::size_t(5));
        // The others bar drills to exactly its groups' lines.
        applyEntries(state, drillEntries(state.ledger, summary, bars.back().groups));
        const ShownTotals shown = shownTotals(state.ledger, {3});
        QCOMPARE(shown.lines, restLines);
        QCOMPARE(cents(shown.sums[0]), restCents);

        // A date summary's columns stand in time order, whatever the amounts.
        LedgerState dated;
        test::fillSummaryLedger(dated.ledger);
        const Summary months = summarise(dated.ledger, request(kDate));
        const std::vector<ChartBar> columns = chartBars(months);
        QCOMPARE(columns.size(), months.groups.size());
        QDate previous;
        for (const ChartBar &bar : columns) {
            // A bar keeps the indices of its groups in the summary it was made from, here one
            // group a bar.
            const Group &group = months.groups[bar.groups.front()];
            if (group.kind != GroupKind::Value)
                continue;
            // The first comparison passes because a null QDate sorts before a valid date.
            QVERIFY(previous < group.first);
            previous = group.first;
        }
        // The blank and unreadable ones after the periods.
        const QStringList last{columns[columns.size() - 2].label, columns.back().label};
        QVERIFY(last.contains(QStringLiteral("(not a date)")));
        QVERIFY(last.contains(QStringLiteral("(blank)")));
    }

    void crosstabCellsAndTotalsAreTheLinesSums()
    {
        LedgerState state;
        const QList<SummaryLine> lines = test::fillSummaryLedger(state.ledger);
        SummaryRequest byQuarter = request(kDate);
        byQuarter.period = Period::Quarter;
        const Crosstab table = crosstab(state.ledger, request(kSupplier), byQuarter);
        // The test's own sums: supplier (trimmed, upper case) by quarter.
        std::map<std::pair<QString, QString>, std::int64_t> expected;
        for (const SummaryLine &line : lines) {
            // A line without a Net adds nothing to a cell's sum, so its cell may have no entry
            // here; the lookup below counts that as 0.
            if (!line.netCents)
                continue;
            const QString quarter = line.dateBlank ? QStringLiteral("(blank)")
                                    : line.date    ? QStringLiteral("Q%1 %2")
                                                      .arg((line.date->month() + 2) / 3)
                                                      .arg(line.date->year())
                                                : QStringLiteral("(not a date)");
            const QString supplier = line.supplier.trimmed().toUpper();
            // The blank key is in upper case for rows only, because the row label is put in upper
            // case for the lookup while the column label is used as it stands.
            expected[{supplier.isEmpty() ? QStringLiteral("(BLANK)") : supplier, quarter}] +=
                *line.netCents;
        }
        std::int64_t all = 0;
        for (std::size_t r = 0; r < table.rows.groups.size(); ++r) {
            std::int64_t rowSum = 0;
            for (qsizetype c = 0; c < table.columnLabels.size(); ++c) {
                const auto key =
                    std::make_pair(table.rows.groups[r].label.toUpper(), table.columnLabels[c]);
                const auto found = expected.find(key);
                QCOMPARE(cents(table.cell(r, std::size_t(c))),
                         found == expected.end() ? 0 : found->second);
                rowSum += cents(table.cell(r, std::size_t(c)));
            }
            QCOMPARE(cents(table.rowTotals[r]), rowSum);
            // The row total is checked by two routes: against the sum of its cells, and against
            // the same group's Net in the plain summary of the rows. The grand total is treated
            // likewise below.
            QCOMPARE(cents(table.rowTotals[r]), cents(table.rows.groups[r].sums[0]));
            all += rowSum;
        }
        QCOMPARE(cents(table.total), all);
        QCOMPARE(cents(table.total), cents(table.rows.firstTotal));

        // A cell drills as two steps that keep exactly its lines.
        const std::size_t r = 0;
        const std::size_t c = 1;
        // One step for the row and one for the column, applied in turn, so the lines left are
        // those that match both.
        const auto steps = crossDrill(state.ledger, table, r, c);
        QCOMPARE(steps.size(), std::size_t(2));
        applyEntries(state, steps);
        QCOMPARE(shownFigures(state.ledger).second, cents(table.cell(r, c)));
    }

    void crosstabPutsTheRestInOthers()
    {
        LedgerState state;
        QList<QStringList> lines;
        for (int i = 0; i < 55; ++i)
            lines << QStringList{QStringLiteral("A"), QStringLiteral("C%1").arg(i),
                                 QString::number(i + 1)};
        test::fillLedger(state.ledger,
                         {{"Row", text::DataType::Text},
                          {"Col", text::DataType::Text},
                          {"Net", text::DataType::Numeric}},
                         lines);
        SummaryRequest rows;
        rows.column = 2;
        rows.totalColumns = {4};
        // Names no total columns: the amounts in the cells come from the row request's column 4.
        SummaryRequest columns;
        columns.column = 3;
        const Crosstab table = crosstab(state.ledger, rows, columns);
        // Fifty columns of their own plus "others". C54 has the largest amount, 55, and comes
        // first; index 50 is the last column, holding C0 to C4, which add up to 1 + 2 + 3 + 4 + 5
        // = 15.
        QCOMPARE(table.columnLabels.size(), qsizetype(51));
        QCOMPARE(table.columnLabels.first(), QStringLiteral("C54"));
        QCOMPARE(table.columnLabels.last(), QStringLiteral("others"));
        // The five smallest: 1 to 5.
        QCOMPARE(cents(table.cell(0, 50)), std::int64_t(15 * 100));
        QCOMPARE(table.columnGroups.back().size(), std::size_t(5));
        applyEntries(state, crossDrill(state.ledger, table, 0, 50));
        const ShownTotals shown = shownTotals(state.ledger, {4});
        QCOMPARE(shown.lines, 5);
        QCOMPARE(cents(shown.sums[0]), std::int64_t(1500));
    }

    void crosstabCellsWithoutLinesAreBlank()
    {
        // B has no line in Y: its cell is blank. A's one line in Y has no amount: its
        // cell has a line and shows its sum, 0.00, as Y's total does.
        LedgerState state;
        test::fillLedger(
            state.ledger,
            {{"Row", text::DataType::Text},
             {"Col", text::DataType::Text},
             {"Net", text::DataType::Numeric}},
            {{"A", "X", "5.00"}, {"A", "Y", "n/a"}, {"B", "X", "3.00"}, {"B", "X", "4.00"}});
        SummaryRequest rows;
        rows.column = 2;
        rows.totalColumns = {4};
        SummaryRequest columns;
        columns.column = 3;
        const SummaryTable table = tableOf(crosstab(state.ledger, rows, columns));
        QCOMPARE(table.headings, QStringList({"Row", "X", "Y", "Total"}));
        // Rows stand by total, largest first, so B's 7.00 comes before A's 5.00 although A is
        // first in the ledger; X precedes Y for the same reason.
        const QList<QStringList> expected{{"B", "7.00", "", "7.00"},
                                          {"A", "5.00", "0.00", "5.00"},
                                          {"Total", "12.00", "0.00", "12.00"}};
        QCOMPARE(table.rows, expected);
    }

    void castLineSaysWhetherTheGroupsAddUp()
    {
        LedgerState state;
        test::fillLedger(state.ledger,
                         {{"Supplier", text::DataType::Text},
                          {"Net", text::DataType::Numeric},
                          {"VAT", text::DataType::Numeric}},
                         {{"A", "766,000.00", "153,000.00"},
                          {"B", "531.76", "306.35"},
                          {"A", "n/a", ""},
                          {"", "0", "0"}});
        SummaryRequest r;
        r.column = 2;
        r.totalColumns = {3, 4};
        const Summary summary = summarise(state.ledger, r);
        const ShownTotals totals = shownTotals(state.ledger, r.totalColumns);
        // The groups' figures come from the summary, and the totals are added up separately from
        // the shown lines; the line casts when the two agree.
        const CastLine line = castLine(summary, totals);
        QVERIFY(line.casts);
        QCOMPARE(line.text,
                 QStringLiteral("3 groups, 4 lines, Net 766,531.76, VAT 153,306.35: casts"));
        // A's 766,000.00 of 766,531.76 is 99.93 percent. Its "n/a" line counts among the 4 lines
        // but adds nothing.
        QCOMPARE(shareText(summary, summary.groups[0]), QStringLiteral("99.9%"));
        // Spoils a copy of the totals in two ways, one line too many and VAT short by 0.01, so the
        // text must name both and leave out Net, which still agrees.
        ShownTotals off = totals;
        off.lines += 1;
        off.sums[1].add(text::Amount{-1, 2});
        const CastLine wrong = castLine(summary, off);
        QVERIFY(!wrong.casts);
        QCOMPARE(wrong.text,
                 QStringLiteral("3 groups, 4 lines, Net 766,531.76, VAT 153,306.35: does "
                                "not cast (5 lines shown, VAT off by 0.01)"));

        // A first total of 0 has no shares.
        state.ledger.setTextMatrix(4, 3, QStringLiteral("-531.76"));
        // The changed cell is A's 766,000.00; at -531.76 it cancels B's 531.76 and the Net total
        // is 0. A share would then divide by zero, so a dash stands in its place.
        const Summary zero = summarise(state.ledger, r);
        QCOMPARE(shareText(zero, zero.groups[0]), QStringLiteral("–"));
    }
};

// Supplies main(). The moc file has to be included after the class, because a Q_OBJECT class
// declared in a .cpp has no header through which its generated code could see it.
QTEST_MAIN(TestSummary)
#include "tst_summary.moc"
