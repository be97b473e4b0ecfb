// The command line hands the example report and ledgers to the analysis window, and
// the context menu's commands reach the ledger's filters: the windows wired to the
// loaders and the filter engine.
#include "examplewindows.h"
#include "shell/buttonbar.h"
#include "shell/frmprogress.h"
#include "shell/popmenu.h"

#include <QApplication>

using namespace tabulo;
using test::ExampleWindows;

// Starts the application's windows afresh for each test, hands them an example report or ledger,
// then works the grids with simulated mouse input and directly triggered menu and toolbar actions.
// The outcome is read back from the grid models, the window state and the recorded messages, which
// must stay empty. The tests share only m_run, which init() fills before every test and every data
// row and cleanup() empties afterwards. In the level grids the data begins at row 4, so loops and
// row counts start from there.
class LoadingTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

private Q_SLOTS:
    void initTestCase()
    {
        // The path is joined at compile time from a macro, so the source tree must still be there
        // at run time. If this fails, QtTest runs none of the test functions.
        QVERIFY(QFile::exists(QStringLiteral(TABULO_SOURCE_DIR "/examples/report.csv")));
    }

    void init()
    {
        // A new instance per test keeps filters, drill steps and messages from one test out of the
        // next.
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup() { m_run.reset(); }

    void report_showsLevel1()
    {
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis.CurrTab(), 1);
        QVERIFY(ExampleWindows::visibleDataRows(analysis.VSFlexGridL1()) > 0);
        // More than four rows means at least one data row; hidden rows count here, unlike in the
        // Level 1 check above.
        QVERIFY(analysis.VSFlexGridL0().Rows() > 4);
        QVERIFY(!m_run->main->state().ledgerOnly);
        QCOMPARE(m_run->ends.calls, 0);
    }

    // A level grid's menu sorts that grid: the menu's Tag names it.
    void levelContextMenu_sortsTheTaggedGrid()
    {
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &level1 = analysis.VSFlexGridL1();
        GridView *view = analysis.view(level1);
        // The click below needs a cell position on screen, so the event loop runs here until the
        // view is shown.
        QTRY_VERIFY(view->isVisible());
        int row = 4;
        while (row < level1.Rows() && level1.RowHidden(row))
            ++row;
        // Only a press is sent, with no release: the press alone has to open the menu.
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier,
                          view->cellCenter(row, 9));
        PopMenu &menu = *m_run->main->popmenu();
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
        QCOMPARE(menu.Tag(), QStringLiteral("1"));
        QAction *sort = menu.item(QStringLiteral("reportDesc"));
        QVERIFY(sort->isVisible()); // the example's Level 1 has section rows
        sort->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        // The sort is recognised by the caption it leaves in the state; the order of the rows is
        // not compared.
        QVERIFY(!analysis.state().levelSortCaption.isEmpty());
        QVERIFY(analysis.VSFlexGridL0().Rows() > 4);
    }

    // Level 1 to Level 2 to the ledger by double-clicks, and Back up again.
    void drillDownAndBack()
    {
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        // Finds the first visible data row with the given type in column 0 and "Y" in column 1. A
        // hit is at least 4 and a miss is -1, so callers test for a positive result.
        const auto findRow = [](const GridModel &grid, const QString &type) {
            for (int row = 4; row < grid.Rows(); ++row) {
                if (!grid.RowHidden(row) && grid.TextMatrix(row, 0) == type &&
                    grid.TextMatrix(row, 1) == QLatin1String("Y"))
                    return row;
            }
            return -1;
        };
        GridModel &level1 = analysis.VSFlexGridL1();
        const int group = findRow(level1, QStringLiteral("Group"));
        QVERIFY(group > 0);
        QVERIFY(m_run->doubleClickFigure(level1, group, 5));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis.CurrTab(), 2);

        GridModel &level2 = analysis.VSFlexGridL2();
        const int code = findRow(level2, QStringLiteral("Code"));
        QVERIFY(code > 0);
        QVERIFY(m_run->doubleClickFigure(level2, code, 5));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis.CurrTab(), 3);
        // ledgerOnly tells the two ways into the ledger apart: false when drilled into from a
        // report, true when the command line opened it.
        QVERIFY(!m_run->main->state().ledgerOnly);
        QVERIFY(!m_run->main->state().drillCodes.isEmpty());
        QVERIFY(ExampleWindows::visibleDataRows(analysis.VSFlexGridL3()) > 0);
        // The ledger's page leaves currentTab on Level 2, where Back returns.
        QCOMPARE(analysis.state().currentTab, 2);
        // Button 8 is Back. The tabs have gone 1, 2, 3, and one step must give 2, not 1.
        m_run->main->tbMain()->button(8)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis.CurrTab(), 2);
    }

    void ledger_showsLevel3WithItsCodes_data()
    {
        // The column's name and type must match the QFETCH in the test function, or the fetch
        // fails at run time.
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("whole ledger") << QStringList();
        QTest::newRow("one code") << QStringList{"4000"};
    }

    void ledger_showsLevel3WithItsCodes()
    {
        QFETCH(QStringList, codes);
        // Order matters: ledger path, level, then any codes. The "one code" row gives path, "3",
        // "4000"; the "whole ledger" row stops after "3".
        QStringList arguments{m_run->path(QStringLiteral("ledgers/sales.csv")),
                              QStringLiteral("3")};
        arguments += codes;
        QVERIFY(m_run->start(arguments));
        frmAnalyze &analysis = m_run->analysis();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis.CurrTab(), 3);
        QVERIFY(m_run->main->state().ledgerOnly);
        GridModel &ledger = analysis.VSFlexGridL3();
        QVERIFY(ExampleWindows::visibleDataRows(ledger) > 0);
        // Hidden rows are checked too, so rows with other codes must be absent from the grid, not
        // merely hidden.
        for (int row = 4; row < ledger.Rows(); ++row) {
            if (!codes.isEmpty())
                QCOMPARE(ledger.TextMatrix(row, 0), codes.first());
        }
        QCOMPARE(m_run->main->state().reportType, QStringLiteral("NLDETAIL"));
        QVERIFY(!m_run->main->progress().isOpen());
        // overrideCursor() is null only when every cursor set during loading has been restored.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(analysis.state().totalColumns, QStringLiteral("6|7"));

        // What the file says, read here on its own: the kept lines, their trimmed texts,
        // the negative figures and the sums of the two marked columns.
        QFile file(m_run->path(QStringLiteral("ledgers/sales.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text translation, so lines still end in CR LF. Skipping empty
        // parts drops the piece after the last line end.
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        int kept = 0;
        double net = 0, vat = 0;
        QStringList trimmed, negatives;
        for (const QString &line : lines.mid(4)) {
            // A plain split knows nothing of quoting: a comma inside a field of the example ledger
            // would shift the figures after it.
            const QStringList fields = line.split(QLatin1Char(','));
            if (!codes.isEmpty() && fields[0] != codes.first())
                continue;
            ++kept;
            net += fields[6].toDouble();
            vat += fields[7].toDouble();
            // Only descriptions that trimming changes are collected: " Rent" would add "Rent",
            // while "Rent" would add nothing.
            if (fields[4] != fields[4].trimmed())
                trimmed << fields[4].trimmed();
            if (fields[6].startsWith(QLatin1Char('-')))
                negatives << fields[6];
        }
        QCOMPARE(ExampleWindows::visibleDataRows(ledger), kept);
        QStringList descriptions, shownNegatives;
        for (int row = 4; row < ledger.Rows(); ++row) {
            descriptions << ledger.TextMatrix(row, 4);
            if (ledger.TextMatrix(row, 6).startsWith(QLatin1Char('-'))) {
                shownNegatives << ledger.TextMatrix(row, 6);
                QCOMPARE(ledger.foreColour(row, 6), Colour::Red);
            } else {
                QVERIFY(ledger.foreColour(row, 6) != Colour::Red);
            }
        }
        for (const QString &text : trimmed)
            QVERIFY2(descriptions.contains(text), qPrintable(text));
        // Lists compare in order and as text, so the grid must keep the file's row order and show
        // negative figures exactly as written.
        QCOMPARE(shownNegatives, negatives);
        // Columns 0 and 1 are hidden outside developer mode; the Description's format
        // cell gives it 3000 twips.
        QVERIFY(ledger.ColHidden(0) && ledger.ColHidden(1));
        QCOMPARE(ledger.ColWidth(4), 3000);
        const GridModel &totals = analysis.vsFlexGridL3Total();
        QCOMPARE(totals.TextMatrix(0, 1), QStringLiteral("Net"));
        // Row 1 of the totals holds the row count, then the sums of ledger columns 6 and 7 in
        // columns 1 and 2.
        QCOMPARE(totals.TextMatrix(1, 0).toInt(), kept);
        // QCOMPARE allows doubles a tiny relative difference, so rounding from the order of
        // addition does no harm.
        QCOMPARE(totals.TextMatrix(1, 1).toDouble(), net);
        QCOMPARE(totals.TextMatrix(1, 2).toDouble(), vat);
        // The level buttons are out of reach in ledger-only mode.
        QVERIFY(!analysis.tbrAccountCodes()->button(QStringLiteral("L1"))->isEnabled());
    }

    void ledgerContextMenu_filtersOnTheCell()
    {
        QVERIFY(m_run->startLedger(QStringLiteral("sales.csv")));
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int before = ExampleWindows::visibleDataRows(ledger);
        GridView *view = analysis.view(ledger);
        QTRY_VERIFY(view->isVisible());
        // Column 0 is hidden outside developer mode: filter on the first shown column.
        int col = 2;
        while (ledger.ColHidden(col))
            ++col;
        const QString text = ledger.TextMatrix(4, col);
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier,
                          view->cellCenter(4, col));
        PopMenu &menu = *m_run->main->popmenu();
        QTRY_VERIFY(menu.isVisible());
        // The caption quotes the clicked cell, which also proves that the press landed on the
        // intended row and column.
        QCOMPARE(menu.item(QStringLiteral("filterField"))->text(),
                 QStringLiteral("Filter on '%1'").arg(text));
        menu.hide();
        menu.item(QStringLiteral("filterField"))->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        const int after = ExampleWindows::visibleDataRows(ledger);
        QVERIFY(after > 0);
        // The filter must hide something, so the example ledger needs at least two different
        // values in this column.
        QVERIFY(after < before);
        for (int row = 4; row < ledger.Rows(); ++row) {
            // Filtered-out rows stay in the grid as hidden rows and are skipped; the match may
            // differ in case.
            if (!ledger.RowHidden(row))
                QCOMPARE(ledger.TextMatrix(row, col).toUpper(), text.toUpper());
        }
        // Back undoes the step.
        m_run->main->tbMain()->button(8)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ExampleWindows::visibleDataRows(ledger), before);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(LoadingTest)
#include "tst_loading.moc"
