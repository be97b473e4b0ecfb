// A drill from a report down to its ledgers with the report loader's own level builds,
// and the column layout that the ledgers of one report type share.
#include "drilldown/drilldown.h"
#include "grid/gridmodel.h"
#include "layouts/layouteditor.h"
#include "levelrows.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/levels.h"
#include "reports/reportload.h"
#include "reports/reportshost.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using test::anySelectionColour;
using test::rowOfCode;

namespace {

// Reads the headings in row 3 from column 2 on and skips hidden columns. The titles come in the
// grid's present column order, so the result shows both moved and hidden columns.
QStringList visibleTitles(const GridModel &ledger)
{
    QStringList titles;
    for (int c = 2; c < ledger.Cols(); ++c) {
        if (!ledger.ColHidden(c))
            titles.append(ledger.TextMatrix(3, c));
    }
    return titles;
}

} // namespace

// One slot holds the whole run: its grids, level state and layout menu carry over from step to
// step, so a changed step alters what later checks see.
class TestDrilldownFlow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportToLedgers_withTheSharedLayout()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = QStringLiteral(TABULO_TEST_DATA);
        // QFile::copy creates no folders, so the subfolder has to exist before the ledgers are
        // copied.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ledgers")));
        QVERIFY(QFile::copy(data + "/report.csv", dir.filePath("report.csv")));
        for (const char *name : {"sales.csv", "costs.csv", "other.csv"}) {
            QVERIFY(QFile::copy(data + "/ledgers/" + name,
                                dir.filePath(QStringLiteral("ledgers/") + name)));
        }
        // Set before the layout store is built, so that layouts of the machine's user cannot
        // change the menu counts below.
        qputenv("USERPROFILE", QFile::encodeName(dir.path()));
        test::RecordingMessages messages;

        GridModel report, level1, level12, level2, ledger, totals;
        reports::setupReportGrid(report);
        reports::setupLevelGrid(level1, 1);
        reports::setupLevelGrid(level12, 0);
        reports::setupLevelGrid(level2, 2);
        reports::setupLedgerGrid(ledger);
        reports::setupTotalsGrid(totals);
        reports::LevelState levels;
        reports::NullReportsHost host;
        // Fills the level state as well as the grids; the later Level 2 builds work from both.
        QVERIFY(reports::loadReport(dir.filePath("report.csv"), {report, level1, level12, level2},
                                    levels, host));
        const drilldown::ReportContext context{report, dir.path()};

        layouts::LayoutMenu menu;
        layouts::LayoutStore store(menu);
        store.setLedgerGrid(&ledger);
        layouts::LayoutState layoutState;
        layouts::LayoutEditor editor(ledger, layoutState, store);

        // Takes the step from a drill to a loaded ledger. The editor is told the report type only
        // after the load, when the ledger's columns are there to be arranged. A failing check
        // returns from the lambda, not from the test.
        const auto loadLedger = [&](const drilldown::DrillAction &action) {
            QCOMPARE(action.kind, drilldown::DrillAction::Kind::LoadLedger);
            const reports::LedgerLoadResult result = reports::loadLedger(
                action.file, ledger, totals, {action.drillCodes, action.ledgerPeriodFilter}, host);
            QVERIFY(result.loaded);
            editor.ledgerLoaded(result.reportType);
        };

        // Level 1: the group "Sales".
        const int group = rowOfCode(level1, "1");
        QVERIFY(group > 0);
        // No window is involved, so the move from column 5 to 6, the cursor and the mouse cell are
        // set by hand before the double-click.
        drilldown::highlightCursorCell(level1, group, 5, group, 6, false, false);
        level1.setCursor(group, 6);
        level1.setMouseCell(group, 6);
        drilldown::DrillAction action = drilldown::level1DoubleClick(level1, context);
        QCOMPARE(action.kind, drilldown::DrillAction::Kind::BuildLevel2);
        // The drill only names the group; the build takes it from the level state, so it is copied
        // there first.
        levels.groupNumber = action.groupNumber;
        levels.groupTitle = action.groupTitle;
        QVERIFY(reports::buildLevel2(report, level2, levels, host));
        // The group's own row, code 1, closes the list of its codes.
        QCOMPARE(level2.TextMatrix(level2.Rows() - 1, 2), QStringLiteral("1"));

        // Level 2: the heading of February drills 4000 and 4010 (4020 has no figure).
        drilldown::DrillState drill;
        // Row 3 is the heading row, so the drill takes the codes of a whole column. Grid column 6
        // is report column 11, the period filter expected below.
        level2.setMouseCell(3, 6);
        action = drilldown::level2DoubleClick(level2, context, drill);
        QCOMPARE(action.drillCodes, QStringLiteral("|4000|4010|"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("11"));
        QVERIFY(!anySelectionColour(level2));
        loadLedger(action);
        // Four heading rows, 0 to 3, then three entries.
        QCOMPARE(ledger.Rows(), 4 + 3);
        QCOMPARE(layoutState.lastReportType, QStringLiteral("NLSALES"));
        QCOMPARE(visibleTitles(ledger), (QStringList{"Date", "Reference", "Amount"}));

        // A layout: Amount first, Reference left out.
        editor.editUser_L3Layout();
        // Amount moves to 2, which pushes Date to 3 and Reference to 4. Toggling 2 and 3 keeps
        // those two in the layout, and the untouched column 4 ends up hidden.
        ledger.MoveColumn(4, 2);
        editor.toggleColumn(2);
        editor.toggleColumn(3);
        editor.saveMethod();
        QCOMPARE(menu.visibleCount(), 1);
        QCOMPARE(visibleTitles(ledger), (QStringList{"Amount", "Date"}));

        // Another ledger of the same report type comes up in that layout.
        drill = {};
        const int other = rowOfCode(level2, "4020");
        drilldown::highlightCursorCell(level2, 4, 5, other, 5, false, false);
        level2.setCursor(other, 5);
        level2.setMouseCell(other, 5);
        loadLedger(drilldown::level2DoubleClick(level2, context, drill));
        QCOMPARE(ledger.Rows(), 4 + 1);
        QCOMPARE(visibleTitles(ledger), (QStringList{"Amount", "Date"}));

        // A ledger of another type: all columns, the menu of that type.
        levels.groupNumber = 2;
        QVERIFY(reports::buildLevel2(report, level2, levels, host));
        // Level 2 was rebuilt in place, so earlier row numbers no longer apply and the code is
        // looked up again.
        const int cost = rowOfCode(level2, "5000");
        drilldown::highlightCursorCell(level2, 4, 5, cost, 5, false, false);
        level2.setCursor(cost, 5);
        level2.setMouseCell(cost, 5);
        loadLedger(drilldown::level2DoubleClick(level2, context, drill));
        QCOMPARE(layoutState.lastReportType, QStringLiteral("NLCOSTS"));
        // The saved layout belongs to NLSALES, so it is not offered here.
        QCOMPARE(menu.visibleCount(), 0);
        QCOMPARE(visibleTitles(ledger), (QStringList{"Date", "Reference", "Amount"}));
        QCOMPARE(messages.boxes.size(), 1); // the help box of Create
    }
};

QTEST_MAIN(TestDrilldownFlow)
#include "tst_drilldownflow.moc"
