// Where a view comes from, headless: the trail of a drill read from the report, the
// tie-out of the ledger it brought in, the casting of a group on Level 2, and the filter
// steps as the filter engine reports them.
#include "audit/source.h"
#include "filtering/commands.h"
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
    ledger.setRows(4 + int(amounts.size()));
    ledger.setFixedRowCount(4);
    ledger.setFixedColCount(2);
    const QStringList headings{QStringLiteral("Code"), QStringLiteral("Columns"),
                               QStringLiteral("Description"), QStringLiteral("Net")};
    for (int c = 0; c < 4; ++c) {
        ledger.setTextMatrix(3, c, headings[c]);
        ledger.setColumnKey(c, QString::number(c));
    }
    ledger.setColDataType(2, DataType::Text);
    ledger.setColDataType(3, DataType::Numeric);
    for (int i = 0; i < amounts.size(); ++i) {
        ledger.setTextMatrix(4 + i, 0, QStringLiteral("4000"));
        ledger.setTextMatrix(4 + i, 2, i % 2 ? QStringLiteral("Diesel") : QStringLiteral("Feed"));
        ledger.setTextMatrix(4 + i, 3, amounts[i]);
    }
}

// A Level 2 grid: code lines, a line of text, the group's own line last; figures in
// columns 5 and 6.
void fillLevel2(GridModel &level2, const QList<QStringList> &lines)
{
    level2.setCols(7);
    level2.setRows(4 + int(lines.size()));
    level2.setFixedRowCount(4);
    level2.setFixedColCount(5);
    level2.setTextMatrix(3, 5, QStringLiteral("Jan 2026"));
    level2.setTextMatrix(3, 6, QStringLiteral("Feb 2026"));
    level2.setColDataType(3, DataType::Text);
    level2.setColDataType(5, DataType::Numeric);
    level2.setColDataType(6, DataType::Numeric);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList &line = lines[i]; // type, code, Jan, Feb
        level2.setTextMatrix(4 + i, 0, line.value(0));
        level2.setTextMatrix(4 + i, 2, line.value(1));
        level2.setTextMatrix(4 + i, 5, line.value(2));
        level2.setTextMatrix(4 + i, 6, line.value(3));
    }
}

} // namespace

class TestSource final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { values::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    // The codes come from the drilled group's lines, each once and in the drill's
    // order, with their descriptions and figures in the drilled column.
    void drillOrigin_readsTheGroupsLines()
    {
        GridModel report;
        loadReport(report);
        const DrillOrigin origin = drillOrigin(
            report, QStringLiteral("1"), QStringLiteral("|4010|4000|4010|"), QStringLiteral("10"));
        QCOMPARE(origin.reportTitle, QStringLiteral("Test report"));
        QCOMPARE(origin.group, QStringLiteral("Sales"));
        QCOMPARE(origin.columnHeading, QStringLiteral("Jan 2026"));
        QCOMPARE(int(origin.codes.size()), 2);
        QCOMPARE(origin.codes[0].figure, QStringLiteral("1,000.25"));
        QCOMPARE(origin.codes[1].figure, QStringLiteral("100.00")); // not group 2's line
        QCOMPARE(trailText(origin),
                 QStringLiteral("Test report \u203A Sales \u203A 4010 Service income, 4000 "
                                "Product sales \u203A Jan 2026"));
        // A code line outside any group (an empty key) names no group.
        const DrillOrigin loose =
            drillOrigin(report, QString(), QStringLiteral("4000"), QStringLiteral("11"));
        QVERIFY(!loose.codes[0].found);
        QCOMPARE(trailText(loose), QStringLiteral("Test report \u203A 4000 \u203A Feb 2026"));
        QCOMPARE(fileTrailText(QStringLiteral("/data/sales.csv"), QStringLiteral("4000|4010")),
                 QStringLiteral("Ledger file /data/sales.csv \u203A codes 4000, 4010"));
        QCOMPARE(fileTrailText(QStringLiteral("/data/sales.csv"), QString()),
                 QStringLiteral("Ledger file /data/sales.csv \u203A all codes"));
    }

    void tieOut_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("totalColumns");
        QTest::addColumn<QString>("words");

        QTest::newRow("two codes tie") << "|4000|4010|"
                                       << "10" << QStringList{"100.00", "600.25", "", "400"} << "3"
                                       << "ties out";
        QTest::newRow("a cent short") << "4000"
                                      << "10" << QStringList{"60", "39.99"} << "3"
                                      << "differs by 0.01";
        QTest::newRow("a cent over, negatives") << "4000"
                                                << "10" << QStringList{"150.01", "-50"} << "3"
                                                << "differs by 0.01";
        QTest::newRow("blank figure, no amounts") << "4010"
                                                  << "11" << QStringList{"", ""} << "3"
                                                  << "ties out";
        QTest::newRow("blank figure, lines with amounts") << "4010"
                                                          << "11" << QStringList{"5"} << "3"
                                                          << "differs by 5.00";
        QTest::newRow("figure not a number")
            << "4020"
            << "10" << QStringList{"1"} << "3"
            << "cannot tie out: the report's figure for 4020 in Jan 2026 reads \"n/a\", which "
               "is not a number";
        QTest::newRow("ledger percent") << "4000"
                                        << "10" << QStringList{"50", "50%"} << "3"
                                        << "cannot tie out: a ledger line's Net reads \"50%\", "
                                           "which is not a number";
        QTest::newRow("ledger text") << "4000"
                                     << "10" << QStringList{"abc"} << "3"
                                     << "cannot tie out: a ledger line's Net reads \"abc\", "
                                        "which is not a number";
        QTest::newRow("no column marked") << "4000"
                                          << "10" << QStringList{"100"} << ""
                                          << "cannot tie out: the ledger has no column marked "
                                             "for totals";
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
        const DrillOrigin origin = drillOrigin(report, QStringLiteral("1"), codes, column);
        const TieOut tie = audit::tieOut(origin, ledger, tieColumn(ledger, totalColumns));
        QCOMPARE(tie.words(), words);
        QCOMPARE(tie.lines, int(amounts.size()));
    }

    // 8,513 lines that total 13,305,043.67 tie out exactly, after a layout has moved the
    // tie column too.
    void tieOut_isExactOverManyLines()
    {
        QStringList amounts(8512, QStringLiteral("1,562.91"));
        amounts << QStringLiteral("1,553.75");
        GridModel ledger;
        fillLedger(ledger, amounts);
        const TieColumn column = tieColumn(ledger, QStringLiteral("3"));
        ledger.MoveColumn(3, 2);
        DrillOrigin origin;
        origin.codes.push_back({QStringLiteral("4000"), {}, QStringLiteral("13,305,043.67"), true});
        const TieOut tie = audit::tieOut(origin, ledger, column);
        QCOMPARE(tie.words(), QStringLiteral("ties out"));
        QCOMPARE(values::formatAmount(tie.ledgerTotal), QStringLiteral("13,305,043.67"));
        origin.codes[0].figure = QStringLiteral("13305043.66");
        QCOMPARE(audit::tieOut(origin, ledger, column).words(), QStringLiteral("differs by 0.01"));
    }

    void casting_data()
    {
        QTest::addColumn<QList<QStringList>>("lines");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("named"); // the words named, at their grid column
        QTest::addColumn<int>("groupRow");
        QTest::newRow("casts") << QList<QStringList>{{"Code", "4000", "1.10", "2"},
                                                     {"Constant", "", "", ""},
                                                     {"Code", "4010", "2.20", ""},
                                                     {"Group", "1", "3.30", "2.00"}}
                               << "casts: the group line equals the sum of its 2 code lines in "
                                  "every column"
                               << QStringList() << 7;
        QTest::newRow("a rounding in one column")
            << QList<QStringList>{{"Code", "4000", "1,641.00", "2"},
                                  {"Code", "4010", "1,641.00", "3"},
                                  {"Group", "1", "3,282.01", "5"}}
            << "does not cast: Jan 2026 differs by 0.01" << QStringList{"Jan 2026@5"} << 6;
        QTest::newRow("a code line that is no number")
            << QList<QStringList>{{"Code", "4000", "x", "2"}, {"Group", "1", "3", "3"}}
            << "does not cast: Jan 2026 cannot be cast (4000 reads \"x\", which is not a "
               "number), Feb 2026 differs by 1.00"
            << QStringList{"Jan 2026@5", "Feb 2026@6"} << 5;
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
        QTest::newRow("cut after a description, its comma dropped")
            << 70
            << "Test report \u203A Sales \u203A 3 codes: 4010 Service income, 4000 \u2026 \u203A "
               "Jan 2026";
        QTest::newRow("one word")
            << 50
            << "Test report \u203A Sales \u203A 3 codes: 4010 \u2026 \u203A Jan "
               "2026";
        QTest::newRow("the count alone")
            << 44 << "Test report \u203A Sales \u203A 3 codes \u203A Jan 2026";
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
        const auto fits = [room](const QString &text) { return text.size() <= room; };
        QCOMPARE(trail.fitted(fits), shown);
        QCOMPARE(trail.whole(),
                 trailText(drillOrigin(report, QStringLiteral("1"),
                                       QStringLiteral("|4010|4000|4020|"), QStringLiteral("10"))));
        const Trail plain(QStringLiteral("Ledger file /data/sales.csv \u203A codes 4000, 4010"));
        QCOMPARE(plain.fitted(fits), plain.whole());
    }

    // The account of a view that does not cast: its differences are amounts, a column
    // that cannot be cast says why in words.
    void rows_ofALevel2ThatDoesNotCast()
    {
        GridModel report, level2;
        loadReport(report);
        fillLevel2(level2, {{"Code", "4000", "x", "1,641.00"},
                            {"Code", "4010", "2", "1,641.00"},
                            {"Group", "1", "3", "3,282.01"}});
        Level2Source source;
        source.level2Built(report, level2, QStringLiteral("Sales"));
        const SourceAccount account = source.account();
        const SourceRows &rows = account.rows();
        QCOMPARE(rows.mid(rows.size() - 3),
                 QList<QStringList>({{"Column", "Group line", "Code lines", "Difference"},
                                     {"Jan 2026", "4000 reads \"x\", which is not a number"},
                                     {"Feb 2026", "3,282.01", "3,282.00", "0.01"}}));
        QCOMPARE(account.headingRows(), QList<int>({0, int(rows.size()) - 3}));
        QCOMPARE(account.amountColumns().value(rows.size() - 2), QList<int>());
        QCOMPARE(account.amountColumns().value(rows.size() - 1), QList<int>({1, 2, 3}));
        QCOMPARE(account.amountColumns().size(), rows.size());
    }

    // The steps follow the stack through the filter engine's reports: each push adds
    // a step, Back replays and drops the last, Remove All Filters leaves the base.
    void steps_followTheStackThroughTheEngine()
    {
        GridModel report, ledger;
        loadReport(report);
        fillLedger(ledger, {QStringLiteral("100.00"), QStringLiteral("-20.05"),
                            QStringLiteral("400"), QStringLiteral("n/a"), QStringLiteral("1")});
        filtering::FilterStack stack;
        stack.resetFilterStack();
        QString filterCaption = filtering::kFilterCaptionLabel;
        QString sortCaption = filtering::kSortCaptionLabel;
        filtering::FilterContext context(ledger, stack, filterCaption, sortCaption);

        LedgerSource source;
        source.drillStarting(
            drillOrigin(report, QStringLiteral("1"), QStringLiteral("4000"), QStringLiteral("10")));
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("4000"), filtering::FilterEntry::fromText(u"A|2|||"));
        context.tallyColumn = source.tallyColumn(ledger);
        context.host.stepApplied = [&](const filtering::StepReport &r) { source.stepApplied(r); };
        QCOMPARE(source.tieOut()->words(), QStringLiteral("cannot tie out: a ledger line's Net "
                                                          "reads \"n/a\", which is not a number"));

        const auto listed = [&] {
            QStringList out;
            for (const FilterStep &step : source.steps().steps())
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(step.index)
                           .arg(step.words)
                           .arg(step.kept)
                           .arg(step.removed)
                           .arg(LedgerSource::removedText(step));
            return out;
        };
        QCOMPARE(listed(), QStringList{"1 Sorted on: Description(ASC) 5 0 0.00"});
        QVERIFY(!source.steps().steps()[0].applied);

        context.menuRow = context.ledgerMenuRow = 4;
        context.menuCol = context.ledgerMenuCol = 2;
        filtering::filterField_Click(context); // Description=FEED
        context.menuCol = context.ledgerMenuCol = 3;
        filtering::sortdesc_Click(context);
        QCOMPARE(listed(), (QStringList{"1 Sorted on: Description(ASC) 5 0 0.00",
                                        "2 Description=FEED 3 2 not a number: \"n/a\"",
                                        "3 Sorted on: Net(DESC) 3 0 0.00"}));
        QCOMPARE(backPressesTo(1, stack.entryCount()), 2);

        filtering::filterBackClick(context); // Back on the ledger page
        QCOMPARE(listed(), (QStringList{"1 Sorted on: Description(ASC) 5 0 0.00",
                                        "2 Description=FEED 3 2 not a number: \"n/a\""}));
        QVERIFY(source.steps().steps()[0].applied);

        filtering::removeAllfilter_Click(context);
        QCOMPARE(listed(), QStringList{"1 Sorted on: Description(ASC) 5 0 0.00"});
        QCOMPARE(stack.entryCount(), 1);

        // Kept from going back, a step reads as it did, numbered on from the steps shown.
        filtering::KeptSteps kept;
        kept.follow(context);
        context.menuCol = context.ledgerMenuCol = 2;
        filtering::filterField_Click(context);
        context.menuCol = context.ledgerMenuCol = 3;
        filtering::sortdesc_Click(context);
        filtering::removeAllfilter_Click(context);
        QStringList keptWords;
        for (const FilterStep &step : keptSteps(kept, int(source.steps().steps().size())))
            keptWords << QStringLiteral("%1 %2 %3 %4")
                             .arg(step.index)
                             .arg(step.words)
                             .arg(step.kept)
                             .arg(step.removed);
        QCOMPARE(keptWords,
                 (QStringList{"2 Description=DIESEL 2 3", "3 Sorted on: Net(DESC) 2 0"}));
    }

    // What print and export write: the trail, the tie-out with its figures and the
    // steps as a table under their headings.
    void rows_ofADrilledLedger()
    {
        GridModel report, ledger;
        loadReport(report);
        fillLedger(ledger,
                   {QStringLiteral("100.00"), QStringLiteral("600.25"), QStringLiteral("400")});
        LedgerSource source;
        source.drillStarting(drillOrigin(report, QStringLiteral("1"), QStringLiteral("|4000|4010|"),
                                         QStringLiteral("10")));
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("|4000|4010|"),
                            filtering::FilterEntry::fromText(u"A|2|||"));
        QCOMPARE(source.tieOutLine(), QStringLiteral("ties out: report figure 1,100.25, ledger "
                                                     "total of Net over 3 lines 1,100.25"));
        const SourceRows rows = source.rows();
        QCOMPARE(rows.value(0), QStringList{"Where this ledger comes from"});
        QVERIFY(rows.contains(QStringList({"Group", "Sales"})));
        QVERIFY(rows.contains(QStringList({"Codes", "4000 Product sales, 4010 Service income"})));
        QVERIFY(rows.contains(QStringList({"Figure for 4010", "1,000.25"})));
        QVERIFY(rows.contains(QStringList({"Ledger total of Net, 3 lines", "1,100.25"})));
        QVERIFY(rows.contains(QStringList({"Tie-out", "ties out"})));
        QCOMPARE(rows.last(),
                 (QStringList{"1. Sorted on: Description(ASC) (not applied: file order)", "3", "0",
                              "0.00"}));
        QCOMPARE(rows.at(rows.size() - 2),
                 (QStringList{"Filter steps", "Lines kept", "Lines removed", "Net removed"}));

        // The account marks the headings and which cells are amounts, for a sheet to
        // show as numbers: the figures, the total, the removed amount; never a code, a
        // count or a word.
        const SourceAccount account = source.account();
        QCOMPARE(account.rows(), rows);
        QCOMPARE(account.headingRows(), QList<int>({0, int(rows.size()) - 2}));
        QStringList amounts;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (const int c : account.amountColumns().value(r))
                amounts << rows[r].value(0) + QLatin1Char('=') + rows[r].value(c);
        }
        QCOMPARE(amounts,
                 QStringList({"Figure for 4000=100.00", "Figure for 4010=1,000.25",
                              "Figure drilled=1,100.25", "Ledger total of Net, 3 lines=1,100.25",
                              "1. Sorted on: Description(ASC) (not applied: file "
                              "order)=0.00"}));

        // The next load, from the command line, has no drill behind it.
        source.ledgerLoaded(ledger, QStringLiteral("3"), QStringLiteral("/l/sales.csv"),
                            QStringLiteral("4000|4010"),
                            filtering::FilterEntry::fromText(u"A|2|||"));
        QVERIFY(!source.isDrilled());
        QVERIFY(source.rows().contains(QStringList({"Codes", "4000, 4010"})));
        QVERIFY(source.tieOutLine().startsWith(QStringLiteral("no tie-out")));
    }
};

QTEST_MAIN(TestSource)
#include "tst_source.moc"
