// Where a view comes from, headless: the trail of a drill read from the report, the
// tie-out of the ledger it brought in, the casting of a group on Level 2, and the filter
// steps as the filter engine reports them.
#include "audit/source.h"
#include "filtering/commands.h"
#include "filtering/duplicatestep.h"
#include "filtering/filterengine.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::audit;

namespace {

// A report as the report load leaves its grid: the title in row 0, the column formats
// in row 1, the headings in row 2 and the lines from row 3. Code 4000 is in two groups;
// 4010 has no figure in Feb; 4020's Jan figure is not a number.
const QByteArray kReport = "Test report,,,,,,,,,,,\n"
                           "ledgers\\,,,,,,,,$|||,$|||,\"#|#,##0.00||\",\"#|#,##0.00||\"\n"
                           ",,,,,,,,Account,Description,Jan 2026,Feb 2026\n"
                           "1,2,Code,Y,4000,sales.csv,,,4000,Product sales,100.00,200.50\n"
                           "1,2,Code,Y,4010,sales.csv,,,4010,Service income,\"1,000.25\",\n"
                           "1,2,Code,Y,4020,sales.csv,,,4020,Odd lines,n/a,3\n"
                           "2,2,Code,Y,4000,other.csv,,,4000,Product sales elsewhere,9,9\n"
                           "1,1,Group,Y,1,,,,,Sales,\"1,100.25\",203.51\n";

// Drops the grid's last row once the text is loaded. The Group line closes kReport and is the only
// place "Sales" appears, and the drill tests read that name back, so the row cut here has to be
// one past the Group line.
void loadReport(GridModel &report)
{
    report.loadDelimitedBytes(kReport);
    report.setRows(report.Rows() - 1);
}

// A ledger grid after its load: headings in row 3, data from row 4, the amounts in
// column 3 (key "3"), marked for totals.
void fillLedger(GridModel &ledger, const QStringList &amounts)
{
    ledger.setCols(4);
    // Rows 0 to 3 are the fixed rows and each amount gets one line below them, so the first amount
    // is in row 4 and a ledger's line count is its Rows() less 4.
    ledger.setRows(4 + int(amounts.size()));
    ledger.setFixedRowCount(4);
    ledger.setFixedColCount(2);
    const QStringList headings{QStringLiteral("Code"), QStringLiteral("Columns"),
                               QStringLiteral("Description"), QStringLiteral("Net")};
    for (int c = 0; c < 4; ++c) {
        ledger.setTextMatrix(3, c, headings[c]);
        // The key is the column's starting position as text. Tests name the columns to total by
        // key, "3" or "3|4", which lets a column move without changing what they ask for.
        ledger.setColumnKey(c, QString::number(c));
    }
    ledger.setColDataType(2, text::DataType::Text);
    ledger.setColDataType(3, text::DataType::Numeric);
    for (int i = 0; i < amounts.size(); ++i) {
        ledger.setTextMatrix(4 + i, 0, QStringLiteral("4000"));
        // Even lines are Feed and odd lines Diesel, so five amounts give Feed, Diesel, Feed,
        // Diesel, Feed. The filter and duplicates tests count on this pattern, for example when
        // Description=FEED keeps 3 of 5 lines.
        ledger.setTextMatrix(4 + i, 2, i % 2 ? QStringLiteral("Diesel") : QStringLiteral("Feed"));
        ledger.setTextMatrix(4 + i, 3, amounts[i]);
    }
}

// A ledger with two columns marked for totals, Credit (column 3) and Debit (column 4).
void fillCreditDebit(GridModel &ledger, const QList<QStringList> &lines)
{
    // Builds the lines with blank amounts first, one for each entry, then widens the grid and
    // overwrites the Net heading with Credit. The Description pattern and the row count come from
    // fillLedger.
    fillLedger(ledger, QStringList(lines.size(), QString()));
    ledger.setCols(5);
    ledger.setTextMatrix(3, 3, QStringLiteral("Credit"));
    ledger.setTextMatrix(3, 4, QStringLiteral("Debit"));
    // Carries on fillLedger's numbering of keys, so that "3|4" names Credit and then Debit. That
    // order gives the indexes used in a Relation: 0 is Credit, 1 is Debit.
    ledger.setColumnKey(4, QStringLiteral("4"));
    ledger.setColDataType(4, text::DataType::Numeric);
    for (int i = 0; i < lines.size(); ++i) {
        // value() gives an empty string when a line has fewer than two entries, so a short line
        // leaves its amount blank instead of reading past the end.
        ledger.setTextMatrix(4 + i, 3, lines[i].value(0));
        ledger.setTextMatrix(4 + i, 4, lines[i].value(1));
    }
    // Comes after the last cell is written, so that it runs on the final text of both amount
    // columns.
    ledger.readNumbers();
}

// Runs the three stages of a tie-out in order: find the columns marked for totals, sum them, then
// compare with the origin's figure. The same columns go to the sum and to the comparison, because
// the sums are matched to them. The line count is every line below the four fixed rows, blank
// amounts included.
TieOut tieOutOf(const DrillOrigin &origin, const GridModel &ledger, const QString &totalColumns,
                const std::optional<Relation> &remembered = std::nullopt)
{
    const std::vector<TieColumn> columns = tieColumns(ledger, totalColumns);
    return audit::tieOut(origin, columns, sumLedgerColumns(ledger, columns), ledger.Rows() - 4,
                         remembered);
}

// An origin with one found code and no title, group or heading, so the figure passed in is the
// whole amount that the ledger must equal.
DrillOrigin originOf(const QString &figure)
{
    DrillOrigin origin;
    origin.codes.push_back({QStringLiteral("7100"), {}, figure, true});
    return origin;
}

// A Level 2 grid: code lines, a line of text, the group's own line last; figures in
// columns 5 and 6.
void fillLevel2(GridModel &level2, const QList<QStringList> &lines)
{
    // Uses the Level 2 positions that the casting depends on: the line type in column 0, the code
    // in column 2 and the figures from column 5, right after the five fixed columns. Data starts
    // in row 4, so the line at index i is grid row 4 + i.
    level2.setCols(7);
    level2.setRows(4 + int(lines.size()));
    level2.setFixedRowCount(4);
    level2.setFixedColCount(5);
    level2.setTextMatrix(3, 5, QStringLiteral("Jan 2026"));
    level2.setTextMatrix(3, 6, QStringLiteral("Feb 2026"));
    level2.setColDataType(3, text::DataType::Text);
    level2.setColDataType(5, text::DataType::Numeric);
    level2.setColDataType(6, text::DataType::Numeric);
    for (int i = 0; i < lines.size(); ++i) {
        // value() below leaves a cell empty when the list is shorter than four entries.
        const QStringList &line = lines[i]; // type, code, Jan, Feb
        level2.setTextMatrix(4 + i, 0, line.value(0));
        level2.setTextMatrix(4 + i, 2, line.value(1));
        level2.setTextMatrix(4 + i, 5, line.value(2));
        level2.setTextMatrix(4 + i, 6, line.value(3));
    }
}

} // namespace

// Tests the source classes without a window. Small grids are built by the helpers above, handed to
// drillOrigin, LedgerSource or Level2Source, and the resulting wording, counts and rows are
// compared as exact text. Qt Test runs each slot here as a test; a slot whose name ends in _data
// supplies the rows for the slot of the same name, which then runs once for each row.
class TestSource final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row. The separators are set for the
    // whole program, so each test starts from a point for decimals and a comma for thousands,
    // which the expected texts such as "1,000.25" need.
    void init() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    // The codes come from the drilled group's lines, each once and in the drill's
    // order, with their descriptions and figures in the drilled column.
    void drillOrigin_readsTheGroupsLines()
    {
        GridModel report;
        loadReport(report);
        // The group is matched on the first field of a report line, so "1" covers three code lines
        // and the Sales line. Column 10 holds the Jan 2026 figures. The code list names 4010 twice
        // to show that a repeat is dropped.
        const DrillOrigin origin = drillOrigin(
            report, QStringLiteral("1"), QStringLiteral("|4010|4000|4010|"), QStringLiteral("10"));
        QCOMPARE(origin.reportTitle, QStringLiteral("Test report"));
        QCOMPARE(origin.group, QStringLiteral("Sales"));
        QCOMPARE(origin.columnHeading, QStringLiteral("Jan 2026"));
        // Three entries went in, 4010, 4000 and 4010; two come out, in the order first named and
        // not in the report's own order.
        QCOMPARE(int(origin.codes.size()), 2);
        QCOMPARE(origin.codes[0].figure, QStringLiteral("1,000.25"));
        QCOMPARE(origin.codes[1].figure, QStringLiteral("100.00")); // not group 2's line
        QCOMPARE(trailText(origin),
                 QStringLiteral("Test report \u203A Sales \u203A 4010 Service income, 4000 "
                                "Product sales \u203A Jan 2026"));
        // A code line outside any group (an empty key) names no group.
        const DrillOrigin loose =
            drillOrigin(report, QString(), QStringLiteral("4000"), QStringLiteral("11"));
        // Both lines for 4000 belong to a group, 1 or 2, so an empty group key matches neither.
        // The code stays in the trail without a description, while the column heading is still
        // read.
        QVERIFY(!loose.codes[0].found);
        QCOMPARE(trailText(loose), QStringLiteral("Test report \u203A 4000 \u203A Feb 2026"));
        // A ledger opened from a file has no report to describe its codes: the bars in the list
        // turn into commas, and an empty list reads as all codes.
        QCOMPARE(fileTrailText(QStringLiteral("/data/sales.csv"), QStringLiteral("4000|4010")),
                 QStringLiteral("Ledger file /data/sales.csv \u203A codes 4000, 4010"));
        QCOMPARE(fileTrailText(QStringLiteral("/data/sales.csv"), QString()),
                 QStringLiteral("Ledger file /data/sales.csv \u203A all codes"));
    }

    // Each row gives the drilled codes, the report column, the ledger's amounts, the keys of the
    // columns marked for totals and the exact verdict. Column 10 is Jan 2026 and column 11 is Feb
    // 2026.
    void tieOut_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("totalColumns");
        QTest::addColumn<QString>("words");

        // The figure is the sum over both codes, 100.00 + 1,000.25 = 1,100.25. The ledger gives
        // 100.00 + 600.25 + 400 = 1,100.25, with the blank amount counting as nothing.
        QTest::newRow("two codes tie") << "|4000|4010|"
                                       << "10" << QStringList{"100.00", "600.25", "", "400"} << "3"
                                       << "ties out";
        // 60 + 39.99 = 99.99 against 100.00. One cent is already a difference, as there is no
        // tolerance.
        QTest::newRow("a cent short") << "4000"
                                      << "10" << QStringList{"60", "39.99"} << "3"
                                      << "differs by 0.01";
        // 150.01 - 50 = 100.01 against 100.00. The wording is the same as for a cent short, since
        // the difference is given without its direction.
        QTest::newRow("a cent over, negatives") << "4000"
                                                << "10" << QStringList{"150.01", "-50"} << "3"
                                                << "differs by 0.01";
        // Code 4010 has an empty Feb figure. An empty figure counts as zero and so do empty
        // amounts, so this is 0 against 0 and not an unreadable number.
        QTest::newRow("blank figure, no amounts") << "4010"
                                                  << "11" << QStringList{"", ""} << "3"
                                                  << "ties out";
        QTest::newRow("blank figure, lines with amounts") << "4010"
                                                          << "11" << QStringList{"5"} << "3"
                                                          << "differs by 5.00";
        // Text that is not a number stops the tie-out, unlike a blank. The message names the code,
        // the column heading and the text found, so the user can look it up in the report.
        QTest::newRow("figure not a number")
            << "4020"
            << "10" << QStringList{"1"} << "3"
            << "cannot tie out: the report's figure for 4020 in Jan 2026 reads \"n/a\", which "
               "is not a number";
        // If "50%" were read as 50, the two lines would add up to 100 and tie by accident. The
        // percent is refused and quoted instead.
        QTest::newRow("ledger percent") << "4000"
                                        << "10" << QStringList{"50", "50%"} << "3"
                                        << "cannot tie out: a ledger line's Net reads \"50%\", "
                                           "which is not a number";
        QTest::newRow("ledger text") << "4000"
                                     << "10" << QStringList{"abc"} << "3"
                                     << "cannot tie out: a ledger line's Net reads \"abc\", "
                                        "which is not a number";
        // The ledger total would match the figure, but with an empty list of columns there is
        // nothing to sum, and the verdict has to say so.
        QTest::newRow("no column marked") << "4000"
                                          << "10" << QStringList{"100"} << ""
                                          << "cannot tie out: the ledger has no column marked "
                                             "for totals";
        // The code is absent from the group's lines. That is a different answer from a code whose
        // figure is blank, which counts as zero.
        QTest::newRow("code not in the group")
            << "9999"
            << "10" << QStringList{"1"} << "3"
            << "cannot tie out: no line of the report's group carries code 9999";
    }

    void tieOut()
    {
        QFETCH(QString, codes);
        QFETCH(QString, column);
        QFETCH(QStringList, amounts);
        QFETCH(QString, totalColumns);
        QFETCH(QString, words);
        GridModel report, ledger;
        loadReport(report);
        fillLedger(ledger, amounts);
        // The group is "1" for every row, so 4000 means the line with 100.00 and not the one in
        // group 2 with 9.
        const DrillOrigin origin = drillOrigin(report, QStringLiteral("1"), codes, column);
        const TieOut tie = tieOutOf(origin, ledger, totalColumns);
        QCOMPARE(tie.words(), words);
        // The count covers all ledger lines, with blank and unreadable amounts among them, and
        // holds even when the verdict is that nothing can be tied out.
        QCOMPARE(tie.lines, int(amounts.size()));
    }

    // 8,513 lines that total 13,305,043.67 tie out exactly, after a layout has moved the
    // tie column too.
    void tieOut_isExactOverManyLines()
    {
        // 8,512 x 1,562.91 = 13,303,489.92, and the last line adds 1,553.75 to make 13,305,043.67.
        // Neither the line amount nor the total is exact in binary floating point, so a sum that
        // gathered rounding errors could miss the exact match.
        QStringList amounts(8512, QStringLiteral("1,562.91"));
        amounts << QStringLiteral("1,553.75");
        GridModel ledger;
        fillLedger(ledger, amounts);
        const std::vector<TieColumn> columns = tieColumns(ledger, QStringLiteral("3"));
        // The columns are found before the move and summed after it. The sum therefore has to
        // follow Net to its new place and not read whatever now stands at position 3.
        ledger.MoveColumn(3, 2);
        const ColumnAmounts sums = sumLedgerColumns(ledger, columns);
        DrillOrigin origin = originOf(QStringLiteral("13,305,043.67"));
        // The audit:: prefix is required: inside this class the plain name tieOut means the test
        // slot, which hides the function.
        const TieOut tie = audit::tieOut(origin, columns, sums, 8513);
        QCOMPARE(tie.words(), QStringLiteral("ties out"));
        QCOMPARE(text::formatAmount(tie.chosenRelation()->total), QStringLiteral("13,305,043.67"));
        // The figure is now written without thousands separators, to show that the way it is
        // written does not matter. It is one cent below the ledger's total.
        origin.codes[0].figure = QStringLiteral("13305043.66");
        QCOMPARE(audit::tieOut(origin, columns, sums, 8513).words(),
                 QStringLiteral("differs by 0.01"));
    }

    // Each row gives the report figure, the ledger's credit and debit amounts, an optional
    // remembered relation as two indexes, the full tie-out line and the detail lines. In the
    // indexes, "0 1" stands for Credit less Debit.
    void relations_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QList<QStringList>>("lines"); // credit, debit
        QTest::addColumn<QString>("remembered");       // "a b" indexes, or empty
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("relations");
        // Credit adds up to 0.00 and Debit to 26.47 + 67.13 = 93.60, so only Credit - Debit gives
        // -93.60.
        const QList<QStringList> net = {{"0.00", "26.47"}, {"0.00", "67.13"}};
        QTest::newRow("credit less debit")
            << "-93.60" << net << ""
            << "ties out as Credit - Debit: report figure -93.60, ledger total of Credit - "
               "Debit over 2 lines -93.60"
            << QStringList();
        // The distances from -93.59 are 93.59 for Credit, 0.01 for Credit - Debit, and 187.19 for
        // both Debit and Debit - Credit. The smallest is named in the verdict, and all four are
        // listed in the order they are tried.
        QTest::newRow("a cent off: the nearest of four")
            << "-93.59" << net << ""
            << "differs by 0.01 as Credit - Debit: report figure -93.59, ledger total of Credit "
               "- Debit over 2 lines -93.60; nearest of 4 relations"
            << QStringList{"Credit: 0.00, differs by 93.59", "Debit: 93.60, differs by 187.19",
                           "Credit - Debit: -93.60, differs by 0.01",
                           "Debit - Credit: 93.60, differs by 187.19"};
        // Debit is nothing: Credit and Credit - Debit both tie; the first is named
        // unless the other is remembered.
        const QList<QStringList> credits = {{"5.00", ""}, {"7.50", ""}};
        QTest::newRow("two tie: the first")
            << "12.50" << credits << ""
            << "ties out: report figure 12.50, ledger total of Credit over 2 lines 12.50"
            << QStringList();
        // Credit alone also gives 12.50 and comes first in the order, so the remembered relation
        // has to be tried ahead of the others to be named here.
        QTest::newRow("two tie: the one remembered")
            << "12.50" << credits << "0 1"
            << "ties out as Credit - Debit: report figure 12.50, ledger total of Credit - Debit "
               "over 2 lines 12.50"
            << QStringList();
        // The remembered Credit - Debit gives 12.50 against a figure of -12.50. What is remembered
        // is a preference and not a limit: the search goes on and finds Debit - Credit.
        QTest::newRow("a remembered one that does not tie")
            << "-12.50" << credits << "0 1"
            << "ties out as Debit - Credit: report figure -12.50, ledger total of Debit - "
               "Credit over 2 lines -12.50"
            << QStringList();
        // One unreadable debit rules out all three relations that use Debit. Credit alone still
        // gives 10.00 against 9.00, so the verdict comes from that one, and the line says why
        // Debit was left out.
        const QList<QStringList> unreadDebit = {{"10.00", "2.00"}, {"0.00", "n/a"}};
        QTest::newRow("a debit that is no number")
            << "9.00" << unreadDebit << ""
            << "differs by 1.00 as Credit: report figure 9.00, ledger total of Credit over 2 "
               "lines 10.00; Debit left out: a ledger line's Debit reads \"n/a\", which is not "
               "a number"
            << QStringList{"Credit: 10.00, differs by 1.00",
                           "Debit: cannot tie out (Debit not a number: \"n/a\")",
                           "Credit - Debit: cannot tie out (Debit not a number: \"n/a\")",
                           "Debit - Credit: cannot tie out (Debit not a number: \"n/a\")"};
        // With no readable column there is no relation to compute, so the reasons for both columns
        // go in the verdict and the detail list stays empty.
        QTest::newRow("neither column reads")
            << "9.00" << QList<QStringList>{{"x", "12%"}} << ""
            << "cannot tie out: a ledger line's Credit reads \"x\", which is not a number; a "
               "ledger line's Debit reads \"12%\", which is not a number"
            << QStringList();
    }

    // The relations of two marked columns, tried in order: a column alone, then one
    // less the other; the nearest is named when none ties, every one in the details.
    void relations()
    {
        QFETCH(QString, figure);
        QFETCH(QList<QStringList>, lines);
        QFETCH(QString, remembered);
        QFETCH(QString, line);
        QFETCH(QStringList, relations);
        GridModel ledger;
        fillCreditDebit(ledger, lines);
        TiedRelations memory;
        const std::vector<TieColumn> columns = tieColumns(ledger, QStringLiteral("3|4"));
        // Puts the relation in the memory under the same report type and columns that ledgerLoaded
        // uses below. Without a match on both, the remembered choice would not be found.
        if (!remembered.isEmpty())
            memory.remember(
                QStringLiteral("NLSUMMARY"), columns,
                {remembered.section(u' ', 0, 0).toInt(), remembered.section(u' ', 1, 1).toInt()});
        LedgerSource source;
        // The origin has to be announced before the ledger is loaded, because the tie-out is
        // worked out during ledgerLoaded from the drill that is waiting.
        source.drillStarting(originOf(figure));
        source.ledgerLoaded(ledger, QStringLiteral("3|4"), QStringLiteral("/l/other.csv"),
                            QStringLiteral("7100"), QStringLiteral("NLSUMMARY"), &memory);
        QCOMPARE(source.tieOutLine(), line);
        QCOMPARE(source.relationLines(), relations);
        // A tie is remembered for the report type: the next drill names it again.
        const std::optional<Relation> now = memory.recall(QStringLiteral("NLSUMMARY"), columns);
        // When the figure ties, the memory must hold the relation that tied, even if another was
        // stored before: the row that starts with Credit - Debit ends with Debit - Credit. When it
        // does not tie, nothing new may be stored.
        if (source.tieOut()->outcome == TieOut::Outcome::TiesOut)
            QCOMPARE(now, std::optional(source.tieOut()->chosenRelation()->relation));
        else
            QCOMPARE(now.has_value(), !remembered.isEmpty());
        // Two columns give four relations: each one alone, and each one less the other.
        QCOMPARE(relationsOf(2).size(), std::size_t(4));
    }

    // Once a filter hides lines, the view is reconciled in the relation's terms: the
    // lines shown and removed and their amounts add up to the figure; Back follows.
    void reconciliation_followsTheSteps()
    {
        GridModel ledger;
        // Credit adds up to 1,015.25 and Debit to 6.75, so Credit - Debit is 1,008.50. The net
        // amounts by line are 9.00, -2.50, 5.25, 999.75 and -3.00; the expected texts below are
        // sums of these.
        fillCreditDebit(ledger, {{"10.00", "1.00"},
                                 {"0.00", "2.50"},
                                 {"5.25", "0.00"},
                                 {"1,000.00", "0.25"},
                                 {"0.00", "3.00"}});
        filtering::FilterStack stack;
        stack.resetFilterStack();
        QString filterCaption = kFilterCaptionLabel;
        QString sortCaption = kSortCaptionLabel;
        filtering::FilterContext context(ledger, stack, filterCaption, sortCaption);
        // The same ledger drilled from a figure that ties, from one a cent off, and
        // opened on its own.
        LedgerSource source, off, own;
        source.drillStarting(originOf(QStringLiteral("1,008.50")));
        off.drillStarting(originOf(QStringLiteral("1,008.51")));
        // The third source gets no drill and no codes, so it has no figure to reconcile against
        // and falls back on the total of all lines.
        for (LedgerSource *each : {&source, &off, &own})
            each->ledgerLoaded(ledger, QStringLiteral("3|4"), QStringLiteral("/l/other.csv"),
                               each == &own ? QString() : QStringLiteral("7100"));
        // One set of tally columns serves all three sources, as they were loaded from the same
        // ledger with the same marked columns. The engine adds up each step once and the callback
        // hands the same report to each of them.
        context.tallyColumns = source.tallyColumns(ledger);
        context.host.stepApplied = [&](const filtering::StepReport &r) {
            for (LedgerSource *each : {&source, &off, &own})
                each->stepApplied(r);
        };
        QCOMPARE(source.tieOut()->words(), QStringLiteral("ties out as Credit - Debit"));
        // With no line hidden, shown and removed would only repeat the tie-out, so the line is
        // empty.
        QCOMPARE(source.reconciliationLine(), QString()); // every line shown

        // Adds one "greater than" filter the way the application would: fill in the stack's
        // current filter, push it, then apply. The push has to come first, because the count
        // passed to applyFilterSort must already include the new entry.
        const auto filterOn = [&](int col, const char *value) {
            stack.currentFilter = {QLatin1Char(' '),
                                   std::int16_t(col),
                                   QLatin1String(value),
                                   QString(),
                                   filtering::Comparison::GreaterThan,
                                   ledger.ColumnKey(col)};
            stack.pushFilter();
            filtering::applyFilterSort(context, stack.entryCount());
        };
        // Credit above 0 keeps the net amounts 9.00 + 5.25 + 999.75 = 1,014.00 and removes -2.50 -
        // 3.00 = -5.50. A removed amount can be negative, and the two still add up to 1,008.50.
        filterOn(3, "0");
        const QString afterOne =
            QStringLiteral("shown 3 lines 1,014.00 + removed 2 lines -5.50 = 1,008.50 ");
        QCOMPARE(source.reconciliationLine(), afterOne + QStringLiteral("(the figure)"));
        // Index 1 picks the second tally column. Steps keep their amounts for each column, here
        // Debit, while the reconciliation line combines them by the relation.
        QCOMPARE(source.amountsText(source.steps().steps().back(), 1),
                 QStringLiteral("Debit kept 1.25, removed 5.50"));
        // Of the three lines left, only the one with a debit of 1.00 passes, for a net 9.00.
        // Removed covers every line hidden since the load and not just by this step: -5.50 + 5.25
        // + 999.75 = 999.50.
        filterOn(4, "0.50");
        QCOMPARE(source.reconciliationLine(),
                 QStringLiteral("shown 1 line 9.00 + removed 4 lines 999.50 = 1,008.50 (the "
                                "figure)"));
        filtering::filterBackClick(context);
        QCOMPARE(source.reconciliationLine(), afterOne + QStringLiteral("(the figure)"));
        // The sum is still the ledger's own 1,008.50. The cent missing from the report's figure is
        // stated in the brackets and not hidden in either amount.
        QCOMPARE(off.reconciliationLine(),
                 afterOne + QStringLiteral("(the figure is 1,008.51; differs by 0.01)"));
        // On its own: the first column, against every line.
        QCOMPARE(own.reconciliationLine(),
                 QStringLiteral("shown 3 lines 1,015.25 + removed 2 lines 0.00 = 1,015.25 (all "
                                "lines)"));
        // There is no verdict to name a relation when the ledger was not drilled, so the detail
        // line says which column the amounts come from.
        QCOMPARE(own.relationLines(), QStringList{QStringLiteral("shown and removed in Credit")});
        QVERIFY(own.rows().contains(
            QStringList({QStringLiteral("Shown and removed, Credit"), own.reconciliationLine()})));
        QCOMPARE(source.relationLines(), QStringList()); // the verdict names the relation
        QCOMPARE(LedgerSource::countsText(own.steps().steps().back()),
                 QStringLiteral("kept 3, removed 2"));
    }

    // Each row gives the Level 2 lines, the verdict, the column names that appear in it with their
    // grid columns, and the grid row of the group line.
    void casting_data()
    {
        QTest::addColumn<QList<QStringList>>("lines");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("named"); // the words named, at their grid column
        QTest::addColumn<int>("groupRow");
        // Jan is 1.10 + 2.20 = 3.30, and Feb is 2 with a blank counting as nothing. The Constant
        // line is neither added nor counted, hence "2 code lines". The group line is the fourth,
        // so its row is 4 + 3 = 7.
        QTest::newRow("casts") << QList<QStringList>{{"Code", "4000", "1.10", "2"},
                                                     {"Constant", "", "", ""},
                                                     {"Code", "4010", "2.20", ""},
                                                     {"Group", "1", "3.30", "2.00"}}
                               << "casts: the group line equals the sum of its 2 code lines in "
                                  "every column"
                               << QStringList() << 7;
        // The code lines add up to 3,282.00 against 3,282.01. Feb agrees, so it is not mentioned
        // and only Jan is named.
        QTest::newRow("a rounding in one column")
            << QList<QStringList>{{"Code", "4000", "1,641.00", "2"},
                                  {"Code", "4010", "1,641.00", "3"},
                                  {"Group", "1", "3,282.01", "5"}}
            << "does not cast: Jan 2026 differs by 0.01" << QStringList{"Jan 2026@5"} << 6;
        // One unreadable figure spoils only its own column: Jan gives its reason, and Feb is still
        // compared, 3 against 2.
        QTest::newRow("a code line that is no number")
            << QList<QStringList>{{"Code", "4000", "x", "2"}, {"Group", "1", "3", "3"}}
            << "does not cast: Jan 2026 cannot be cast (4000 reads \"x\", which is not a "
               "number), Feb 2026 differs by 1.00"
            << QStringList{"Jan 2026@5", "Feb 2026@6"} << 5;
        // Without a group line there is nothing to compare the sum with, and level2GroupRow
        // answers -1 instead of a row.
        QTest::newRow("no group line")
            << QList<QStringList>{{"Code", "4000", "1", "2"}}
            << "cannot cast: the view has no group line" << QStringList() << -1;
    }

    void casting()
    {
        QFETCH(QList<QStringList>, lines);
        QFETCH(QString, words);
        QFETCH(QStringList, named);
        QFETCH(int, groupRow);
        GridModel level2;
        fillLevel2(level2, lines);
        const Casting casting = castLevel2(level2);
        QCOMPARE(casting.words(), words);
        QStringList found;
        // Each named column gives a position and length within the words, plus its grid column, so
        // the name can be tied back to the grid. In "does not cast: Jan 2026 differs by 0.01" the
        // name starts at 15 and is 8 long. Changing the wording must move these positions with it.
        for (const Casting::NamedColumn &column : casting.namedColumns())
            found << words.mid(column.start, column.length) + QLatin1Char('@') +
                         QString::number(column.column);
        QCOMPARE(found, named);
        QCOMPARE(level2GroupRow(level2), groupRow);
    }

    void trail_collapsesItsCodeList_data()
    {
        QTest::addColumn<int>("room"); // the characters that fit on the line
        QTest::addColumn<QString>("shown");
        const QString whole = QStringLiteral(
            "Test report \u203A Sales \u203A 4010 Service income, 4000 Product sales, 4020 Odd "
            "lines \u203A Jan 2026");
        QTest::newRow("fits") << int(whole.size()) << whole;
        // The text shown is 69 characters long, and the next word, "Product", would bring it to
        // 77. The count, the ellipsis and the heading after the list all take part in the measure.
        QTest::newRow("cut after a description, its comma dropped")
            << 70
            << "Test report \u203A Sales \u203A 3 codes: 4010 Service income, 4000 \u2026 \u203A "
               "Jan 2026";
        // 48 characters with the first word; adding "Service" would make 56.
        QTest::newRow("one word")
            << 50
            << "Test report \u203A Sales \u203A 3 codes: 4010 \u2026 \u203A Jan "
               "2026";
        // The count alone takes 40 characters and one word of the list would take 48, so at 44 the
        // list is dropped with its colon and ellipsis.
        QTest::newRow("the count alone")
            << 44 << "Test report \u203A Sales \u203A 3 codes \u203A Jan 2026";
        // Nothing shorter than the 40 characters is on offer, so this form is returned even though
        // it does not fit.
        QTest::newRow("not even the count: the shortest")
            << 5 << "Test report \u203A Sales \u203A 3 codes \u203A Jan 2026";
    }

    // A drill's trail keeps to one line by collapsing its code list behind the count,
    // keeping as many of its words as fit; a trail without a list stays whole.
    void trail_collapsesItsCodeList()
    {
        QFETCH(int, room);
        QFETCH(QString, shown);
        GridModel report;
        loadReport(report);
        const Trail trail = Trail::ofDrill(drillOrigin(
            report, QStringLiteral("1"), QStringLiteral("|4010|4000|4020|"), QStringLiteral("10")));
        // The caller decides what fits. The test counts characters, so the results do not depend
        // on a font.
        const auto fits = [room](const QString &text) { return text.size() <= room; };
        QCOMPARE(trail.fitted(fits), shown);
        QCOMPARE(trail.whole(),
                 trailText(drillOrigin(report, QStringLiteral("1"),
                                       QStringLiteral("|4010|4000|4020|"), QStringLiteral("10"))));
        // This trail lists codes too, but it is built from plain text, so there is no list to
        // collapse. It comes back whole even when the room is only 5.
        const Trail plain(QStringLiteral("Ledger file /data/sales.csv \u203A codes 4000, 4010"));
        QCOMPARE(plain.fitted(fits), plain.whole());
    }

    // The account of a view that does not cast: its differences are amounts, a column
    // that cannot be cast says why in words.
    void rows_ofALevel2ThatDoesNotCast()
    {
        GridModel report, level2;
        loadReport(report);
        // In Jan a code line cannot be read; in Feb the code lines add up to 3,282.00 against a
        // group line of 3,282.01.
        fillLevel2(level2, {{"Code", "4000", "x", "1,641.00"},
                            {"Code", "4010", "2", "1,641.00"},
                            {"Group", "1", "3", "3,282.01"}});
        Level2Source source;
        source.level2Built(report, level2, QStringLiteral("Sales"));
        const SourceAccount account = source.account();
        const SourceRows &rows = account.rows();
        // The casting table closes the account, so it is checked from the end: a heading and one
        // row for each figure column. The Jan row has just two cells, as its reason replaces the
        // three figures.
        QCOMPARE(rows.mid(rows.size() - 3),
                 QList<QStringList>({{"Column", "Group line", "Code lines", "Difference"},
                                     {"Jan 2026", "4000 reads \"x\", which is not a number"},
                                     {"Feb 2026", "3,282.01", "3,282.00", "0.01"}}));
        QCOMPARE(account.headingRows(), QList<int>({0, int(rows.size()) - 3}));
        // The row with a reason marks no cell as an amount, so an export will not treat its words
        // as a number. The Feb row marks its group line, code lines and difference.
        QCOMPARE(account.amountColumns().value(rows.size() - 2), QList<int>());
        QCOMPARE(account.amountColumns().value(rows.size() - 1), QList<int>({1, 2, 3}));
        // There is one entry for each row, empty where a row has no amounts, so both lists can be
        // read with the same index.
        QCOMPARE(account.amountColumns().size(), rows.size());
    }

    // The steps follow the stack through the filter engine's reports: each push adds
    // a step, Back replays and drops the last, Remove All Filters leaves the base.
    void steps_followTheStackThroughTheEngine()
    {
        GridModel report, ledger;
        loadReport(report);
        // Feed gets 100.00, 400 and 1, which make 501.00; Diesel gets -20.05 and "n/a". The
        // unreadable amount is on the Diesel side, so it moves from kept to removed when the
        // filter keeps Feed.
        fillLedger(ledger, {QStringLiteral("100.00"), QStringLiteral("-20.05"),
                            QStringLiteral("400"), QStringLiteral("n/a"), QStringLiteral("1")});
        filtering::FilterStack stack;
        stack.resetFilterStack();
        QString filterCaption = kFilterCaptionLabel;
        QString sortCaption = kSortCaptionLabel;
        filtering::FilterContext context(ledger, stack, filterCaption, sortCaption);

        LedgerSource source;
        source.drillStarting(
            drillOrigin(report, QStringLiteral("1"), QStringLiteral("4000"), QStringLiteral("10")));
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("4000"));
        // The tally columns and the callback are set before any filter runs. A step applied
        // earlier would reach the source without them.
        context.tallyColumns = source.tallyColumns(ledger);
        context.host.stepApplied = [&](const filtering::StepReport &r) { source.stepApplied(r); };
        // A ledger that cannot be tied out still has its steps followed, as the checks below show.
        QCOMPARE(source.tieOut()->words(), QStringLiteral("cannot tie out: a ledger line's Net "
                                                          "reads \"n/a\", which is not a number"));

        // Reads the steps afresh at each call, one line of text for each step. The index goes in
        // through its own arg() because it is a number; the texts go in together, so a percent
        // sign in one of them is not taken for a placeholder.
        const auto listed = [&] {
            QStringList out;
            for (const FilterStep &step : source.steps().steps())
                out << QStringLiteral("%1 %2 | %3 | %4")
                           .arg(step.index)
                           .arg(step.words, LedgerSource::countsText(step),
                                source.amountsText(step, 0));
            return out;
        };
        const QString base =
            QStringLiteral(" | kept 5, removed 0 | Net kept not a number: \"n/a\", removed 0.00");
        const QString feed =
            QStringLiteral("Description=FEED | kept 3, removed 2 | Net kept 501.00, removed not "
                           "a number: \"n/a\"");
        QCOMPARE(listed(), QStringList{"1 As loaded (file order)" + base});
        QVERIFY(!source.steps().steps()[0].applied);

        // Points the menu at the first data line and its Description, "Feed". The filter takes its
        // value from that cell.
        context.menuRow = context.ledgerMenuRow = 4;
        context.menuCol = context.ledgerMenuCol = 2;
        filtering::filterField_Click(context); // Description=FEED
        context.menuCol = context.ledgerMenuCol = 3;
        filtering::sortdesc_Click(context);
        // A sort of "No" keeps the sort in force, as the caption row says.
        stack.currentFilter = {
            QLatin1Char('N'),   2, QStringLiteral("x"), QString(), filtering::Comparison::NotEqual,
            ledger.ColumnKey(2)};
        stack.pushFilter();
        filtering::applyFilterSort(context, stack.entryCount());
        QVERIFY(ledger.TextMatrix(2, 2).startsWith(QStringLiteral("Sorted on: Net(DESC)")));
        // Each step counts against the one before it and not against the load: the sort and the
        // last filter keep 3 and remove 0, though 2 of the 5 lines are already hidden. No
        // description is "x", so the last filter removes nothing.
        QCOMPARE(listed(), (QStringList{"1 As loaded (file order)" + base, "2 " + feed,
                                        "3 Sorted on: Net(DESC) | kept 3, removed 0 | Net kept "
                                        "501.00, removed 0.00",
                                        "4 Sorted on: Net(DESC), Description<>X | kept 3, "
                                        "removed 0 | Net kept 501.00, removed 0.00"}));
        // There are four entries and step 1 is the first, so it takes 3 presses to get there.
        QCOMPARE(backPressesTo(1, stack.entryCount()), 3);

        filtering::filterBackClick(context); // Back on the ledger page
        filtering::filterBackClick(context);
        // Going back replays the steps that remain, and that replay sorts the base. Step 1
        // therefore changes from "As loaded" to a sort on Description and now counts as applied.
        QCOMPARE(listed(), (QStringList{"1 Sorted on: Description(ASC)" + base,
                                        "2 Sorted on: Description(ASC), " + feed}));
        QVERIFY(source.steps().steps()[0].applied);

        filtering::removeAllfilter_Click(context);
        QCOMPARE(listed(), QStringList{"1 Sorted on: Description(ASC)" + base});
        QCOMPARE(stack.entryCount(), 1);

        // Kept from going back, a step reads as it did, numbered on from the steps shown.
        filtering::KeptSteps kept;
        // Has to start before the steps are made and dropped, so that it sees them go.
        kept.follow(context);
        context.menuCol = context.ledgerMenuCol = 2;
        // The menu row is still 4, but the ledger is now sorted on Description, so that row holds
        // Diesel and the same click filters on DIESEL. The two Diesel lines are kept and the three
        // Feed lines, 501.00, are removed.
        filtering::filterField_Click(context);
        context.menuCol = context.ledgerMenuCol = 3;
        filtering::sortdesc_Click(context);
        filtering::removeAllfilter_Click(context);
        QStringList keptWords;
        // Only step 1 is still shown, so the kept steps are numbered from 2.
        for (const FilterStep &step : keptSteps(kept, source.steps()))
            keptWords << QStringLiteral("%1 %2 %3 %4")
                             .arg(step.index)
                             .arg(step.words, LedgerSource::countsText(step),
                                  source.amountsText(step, 0));
        // Their amounts follow on from the last step shown.
        const QString keptNet = QStringLiteral("Net kept not a number: \"n/a\", removed ");
        QCOMPARE(keptWords,
                 (QStringList{"2 Sorted on: Description(ASC), Description=DIESEL kept "
                              "2, removed 3 " +
                                  keptNet + "501.00",
                              "3 Sorted on: Net(DESC) kept 2, removed 0 " + keptNet + "0.00"}));
    }

    // The Possible Duplicates step is listed like any other: its words, what it kept
    // and removed, and Back takes it off.
    void steps_listAPossibleDuplicatesStep()
    {
        GridModel report, ledger;
        loadReport(report);
        // Feed 100.00, Diesel 5, Feed 100, Diesel 7, Feed 3: Feed 100 is paid twice.
        fillLedger(ledger, {QStringLiteral("100.00"), QStringLiteral("5"), QStringLiteral("100"),
                            QStringLiteral("7"), QStringLiteral("3")});
        filtering::FilterStack stack;
        stack.resetFilterStack();
        QString filterCaption = kFilterCaptionLabel;
        QString sortCaption = kSortCaptionLabel;
        filtering::FilterContext context(ledger, stack, filterCaption, sortCaption);
        LedgerSource source;
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("4000"));
        context.tallyColumns = source.tallyColumns(ledger);
        context.host.stepApplied = [&](const filtering::StepReport &r) { source.stepApplied(r); };

        // Columns 2 and 3 are Description and Net: lines count as duplicates when both agree, and
        // the step's words name these two headings.
        const duplicates::Rule rule{duplicates::RuleKind::SameValues, {2, 3}, -1, 3, 0};
        filtering::applyDuplicatesStep(context, {{rule}, std::nullopt, false});
        // Refers to the step inside the source's own list, so it is read only until Back takes
        // that step off.
        const FilterStep &step = source.steps().steps().back();
        QCOMPARE(step.words, QStringLiteral("Possible duplicates: Description, Net"));
        // "100.00" and "100" match as amounts although their text differs. The two Feed lines make
        // 200.00, and the removed lines make 5 + 7 + 3 = 15.00.
        QCOMPARE(LedgerSource::countsText(step), QStringLiteral("kept 2, removed 3"));
        QCOMPARE(source.amountsText(step, 0), QStringLiteral("Net kept 200.00, removed 15.00"));

        filtering::filterBackClick(context);
        QCOMPARE(int(source.steps().steps().size()), 1);
        QCOMPARE(source.steps().steps()[0].kept, 5);
    }

    // What print and export write: the trail, the tie-out with its figures and the
    // steps as a table under their headings.
    void rows_ofADrilledLedger()
    {
        GridModel report, ledger;
        loadReport(report);
        // The three amounts add up to 1,100.25, the same as the report's 100.00 for 4000 and
        // 1,000.25 for 4010 together.
        fillLedger(ledger,
                   {QStringLiteral("100.00"), QStringLiteral("600.25"), QStringLiteral("400")});
        LedgerSource source;
        source.drillStarting(drillOrigin(report, QStringLiteral("1"), QStringLiteral("|4000|4010|"),
                                         QStringLiteral("10")));
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("|4000|4010|"));
        QCOMPARE(source.tieOutLine(), QStringLiteral("ties out: report figure 1,100.25, ledger "
                                                     "total of Net over 3 lines 1,100.25"));
        const SourceRows rows = source.rows();
        QCOMPARE(rows.value(0), QStringList{"Where this ledger comes from"});
        QVERIFY(rows.contains(QStringList({"Group", "Sales"})));
        QVERIFY(rows.contains(QStringList({"Codes", "4000 Product sales, 4010 Service income"})));
        QVERIFY(rows.contains(QStringList({"Figure for 4010", "1,000.25"})));
        QVERIFY(rows.contains(QStringList({"Ledger total of Net, 3 lines", "1,100.25"})));
        QVERIFY(rows.contains(QStringList({"Tie-out", "ties out"})));
        // The step table comes last, with its heading row just above the only step. The cells are
        // the words, the two counts, and the amounts kept and removed.
        QCOMPARE(rows.last(),
                 (QStringList{"1. As loaded (file order)", "3", "0", "1,100.25", "0.00"}));
        QCOMPARE(rows.at(rows.size() - 2),
                 (QStringList{"Filter steps", "Lines kept", "Lines removed", "Net kept",
                              "Net removed"}));

        // The account marks the headings and which cells are amounts, for a sheet to
        // show as numbers: the figures, the total, the removed amount; never a code, a
        // count or a word.
        const SourceAccount account = source.account();
        QCOMPARE(account.rows(), rows);
        QCOMPARE(account.headingRows(), QList<int>({0, int(rows.size()) - 2}));
        QStringList amounts;
        // Gathers each marked cell as "label=text". A count or code marked by mistake would show
        // up as an extra entry in the comparison, and a missed amount as one too few.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (const int c : account.amountColumns().value(r))
                amounts << rows[r].value(0) + QLatin1Char('=') + rows[r].value(c);
        }
        QCOMPARE(
            amounts,
            QStringList({"Figure for 4000=100.00", "Figure for 4010=1,000.25",
                         "Figure drilled=1,100.25", "Ledger total of Net, 3 lines=1,100.25",
                         "1. As loaded (file order)=1,100.25", "1. As loaded (file order)=0.00"}));

        // The next load, from the command line, has no drill behind it.
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("4000|4010"));
        QVERIFY(!source.isDrilled());
        QVERIFY(source.rows().contains(QStringList({"Codes", "4000, 4010"})));
        QVERIFY(source.tieOutLine().startsWith(QStringLiteral("no tie-out")));
    }
};

// Supplies main() and runs the tests of the class. The moc file is included below because the
// class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestSource)
#include "tst_source.moc"
