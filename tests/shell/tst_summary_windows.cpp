// The summary window through the real windows: the Analyse menu, the groups and their
// sums against the ledger file's own lines, the cast line, drills from one group and
// from several, the summary after a further step and after Back, print, and the window
// going when another ledger loads.
#include "examplewindows.h"
#include "export/workbookfolder.h"
#include "grid/gridrows.h"
#include "printing/printpreview.h"
#include "reports/reportshost.h"
#include "shell/frmsummary.h"
#include "shell/sourceviews.h"
#include "shell/summarychart.h"

#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>

#include <map>

using namespace tabulo;
using namespace tabulo::test;

namespace {

// These positions serve twice: as columns of the ledger grid and as indexes into a parsed file
// line (line.value(kNet)). Both sides must keep the same numbering, or the expected figures are
// taken from the wrong fields.
constexpr int kDateCol = 2;
constexpr int kDescription = 4;
constexpr int kQuantity = 5;
constexpr int kNet = 6;
// In a summary by one column the group label stands here, its line count at kTable + 1 and its Net
// at kTable + 2. In a crosstab the months start at kTable + 1.
constexpr int kTable = 3; // the first column of the summary's table

// Sums are compared as whole cents, so no rounding creeps in. Text that does not read as a number
// counts as 0, which lets a blank crosstab cell equal a month without lines.
std::int64_t centsOf(const QString &text)
{
    text::Amount amount;
    if (text::readAmount(QStringView(text), &amount) != text::AmountRead::Number)
        return 0;
    std::int64_t units = amount.units;
    // Brings the units up to two decimals: 12.5 is read as 125 with scale 1 and becomes 1250, a
    // plain 12 becomes 1200. The loop only scales up, so it is meant for amounts of at most two
    // decimals.
    for (int s = amount.scale; s < 2; ++s)
        units *= 10;
    return units;
}

// The defaulted comparison lets QCOMPARE check a pair of figures, or a whole map of groups, in one
// go.
struct Figures
{
    int lines = 0;
    std::int64_t net = 0;
    bool operator==(const Figures &) const = default;
};

// The ledger's data rows shown: how many, and their Net.
Figures shownFigures(const GridModel &ledger)
{
    Figures f;
    for (int r = kFirstDataRow; r < ledger.Rows(); ++r) {
        // A filter hides rows and leaves them in the grid, so Rows() alone would count the lines
        // filtered out too.
        if (!ledger.RowHidden(r)) {
            ++f.lines;
            f.net += centsOf(ledger.TextMatrix(r, kNet));
        }
    }
    return f;
}

// The table's rows: group label to its lines and Net.
std::map<QString, Figures> tableFigures(const GridModel &table)
{
    std::map<QString, Figures> out;
    // Keys are upper-cased because groups ignore case, and the expected maps are keyed the same
    // way. Figures are assigned, not added: if one group were split over two rows, the second
    // would replace the first and the comparison with the file would fail.
    for (int r = kFirstDataRow; r < table.Rows(); ++r)
        out[table.TextMatrix(r, kTable).toUpper()] = {table.TextMatrix(r, kTable + 1).toInt(),
                                                      centsOf(table.TextMatrix(r, kTable + 2))};
    return out;
}

// Matches the label exactly as shown, case included, and gives -1 when the group is absent. Data
// rows never start at 0, so callers test for row > 0.
int rowOf(const GridModel &table, const QString &label)
{
    for (int r = kFirstDataRow; r < table.Rows(); ++r) {
        if (table.TextMatrix(r, kTable) == label)
            return r;
    }
    return -1;
}

// A workbook's first sheet and its charts, read back from the package: the cells'
// values by reference (shared strings resolved), and each chart's XML.
QJsonObject readWorkbook(const QString &path)
{
    // Uses only Python's standard library. A cell marked t="s" holds an index into the shared
    // strings and is replaced by its text; the others are read as numbers. A cell without a value
    // is left out, so looking it up later gives an empty string or 0.
    static const char *script = R"py(
import html, json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
strings = re.findall(r'<si>.*?</si>', z.read('xl/sharedStrings.xml').decode(), re.S) if 'xl/sharedStrings.xml' in names else []
strings = [html.unescape(''.join(re.findall(r'<t[^>]*>(.*?)</t>', s, re.S))) for s in strings]
cells = {}
for ref, attrs, body in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(.*?)</c>)', z.read('xl/worksheets/sheet1.xml').decode(), re.S):
    v = re.search(r'<v>(.*?)</v>', body or '')
    if v:
        cells[ref] = strings[int(v.group(1))] if 't="s"' in attrs else float(v.group(1))
charts = [z.read(n).decode() for n in names if n.startswith('xl/charts/chart')]
print(json.dumps({'cells': cells, 'charts': charts}))
)py";
    QProcess python;
    // Needs python3 on the path. If it cannot start or runs over a minute, the result is an empty
    // object and the caller's first cell comparison fails.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), path});
    if (!python.waitForFinished(60000))
        return {};
    // A script that stops on an error prints no JSON, which also ends up as an empty object here.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// Expected figures come mostly from the ledger file's own lines and are compared with what the
// summary table, the chart, the workbook and the filtered ledger show. Each test gets its own set
// of windows from init(), so filters and marks made in one do not carry over to the next.
class TestSummaryWindows final : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExampleWindows> m_run;
    // The ledger file parsed apart from the grid, so that an error in loading or grouping cannot
    // appear on both sides of a comparison.
    ExampleLedger m_file;

    frmAnalyze &analysis() { return m_run->analysis(); }
    GridModel &ledger() { return analysis().VSFlexGridL3(); }

    frmSummary *summaryWindow()
    {
        // Looked up afresh on each call, so a null result also tells the tests that the window has
        // gone.
        for (QMdiSubWindow *sub : m_run->main->mdiArea()->subWindowList()) {
            if (auto *summary = qobject_cast<frmSummary *>(sub->widget()))
                return summary;
        }
        return nullptr;
    }

    // The menu item, named after the ledger's cursor column, chosen.
    frmSummary *summarise(int col, const QString &expectedItem)
    {
        ledger().setCursor(kFirstDataRow, col);
        QMenu *menu = m_run->main->menu(QStringLiteral("analyse"));
        // The menu is not really opened here, so its signal is sent by hand before the item is
        // read; the item's text and enabled state depend on the cursor's column.
        Q_EMIT menu->aboutToShow();
        QAction *item = m_run->main->menuItem(QStringLiteral("summarise"));
        // A wrong name or a disabled item gives null without triggering anything, so the caller's
        // check of the returned window covers these cases too.
        if (item->text() != expectedItem || !item->isEnabled())
            return nullptr;
        item->trigger();
        return summaryWindow();
    }

    // The key acts on the row under the cursor, which is why the cursor is set first. It is put on
    // the label column, so a press here stands for the whole group and not for one crosstab cell.
    void pressOnTable(frmSummary &summary, int row, Qt::Key key,
                      Qt::KeyboardModifiers modifiers = {})
    {
        summary.table().setCursor(row, kTable);
        QTest::keyClick(summary.tableView(), key, modifiers);
    }

    void activate(QWidget *window)
    {
        // Takes the inner window, whose direct parent is the QMdiSubWindow that the area can
        // activate.
        m_run->main->mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        // A failed check in init() makes Qt Test skip the test function, so the tests can rely on
        // the ledger being loaded.
        QVERIFY(m_run->startLedger(QStringLiteral("sales.csv")));
        m_file = readExampleLedger(m_run->path(QStringLiteral("ledgers/sales.csv")));
    }
    void cleanup() { m_run.reset(); }

    void theAnalyseMenuStandsBeforeWindow()
    {
        QStringList titles;
        for (QAction *top : m_run->main->menuBar()->actions())
            titles << top->text();
        const qsizetype at = titles.indexOf(QStringLiteral("&Analyse"));
        // indexOf gives -1 for a missing title, so this also fails when there is no Analyse menu
        // at all.
        QVERIFY(at > titles.indexOf(QStringLiteral("&Layouts")));
        QCOMPARE(titles.value(at + 1), QStringLiteral("Window"));
        titles.removeAt(at);
        // With Analyse taken out, the other menus must keep their order. Together with the check
        // on its right-hand neighbour, this places Analyse between View and Window.
        QCOMPARE(titles.mid(0, 5), (QStringList{"&File", "&Edit", "&Layouts", "&View", "Window"}));
        // Off the ledger page there is nothing to summarise.
        QVERIFY(analysis().selectPage(reports::Page::Wait));
        Q_EMIT m_run->main->menu(QStringLiteral("analyse"))->aboutToShow();
        QVERIFY(!m_run->main->menuItem(QStringLiteral("summarise"))->isEnabled());
    }

    void groupsAddUpToTheLedgerAndDrillBack()
    {
        frmSummary *summary = summarise(kDescription, QStringLiteral("Summarise by Description"));
        QVERIFY(summary);
        QCOMPARE(summary->windowTitle(),
                 QStringLiteral("Summary of Sales ledger Jan-Jun 2026 by Description"));
        // The groups, worked out from the file's lines: trimmed, case ignored.
        std::map<QString, Figures> expected;
        std::int64_t net = 0;
        for (const QStringList &line : m_file.lines) {
            // The first line of a description creates its entry with zero figures, so no separate
            // step is needed to set up the groups.
            Figures &f = expected[line.value(kDescription).trimmed().toUpper()];
            ++f.lines;
            f.net += centsOf(line.value(kNet));
            net += centsOf(line.value(kNet));
        }
        QCOMPARE(tableFigures(summary->table()), expected);
        // Largest Net first.
        QCOMPARE(summary->table().TextMatrix(kFirstDataRow, kTable),
                 QStringLiteral("Installation visit"));
        // Groups, lines and Net are worked out from the file, while the VAT is taken from the
        // ledger's totals grid. The label must therefore agree with both.
        QCOMPARE(summary->castLabel()->text(),
                 QStringLiteral("%1 groups, %2 lines, Net %3, VAT %4: casts")
                     .arg(expected.size())
                     .arg(m_file.lines.size())
                     .arg(text::formatAmount(text::Amount{net, 2}),
                          text::formatAmount(text::Amount{
                              centsOf(analysis().vsFlexGridL3Total().TextMatrix(1, 2)), 2})));
        // Back and Save are off while the summary is in front.
        QVERIFY(!m_run->main->mainButton(MainButton::Back)->isEnabled());

        // Enter on a group keeps exactly its lines; the summary follows.
        const Figures all = shownFigures(ledger());
        const int row = rowOf(summary->table(), QStringLiteral("Spare parts"));
        QVERIFY(row > 0);
        pressOnTable(*summary, row, Qt::Key_Return);
        // The drill has to work on the ledger while the summary is in front. Comparing lines and
        // Net together catches a filter that keeps the right number of rows but the wrong ones.
        QCOMPARE(shownFigures(ledger()), expected[QStringLiteral("SPARE PARTS")]);
        QCOMPARE(analysis().state().filterCaption,
                 QStringLiteral("Filtered on: Description=SPARE PARTS  "));
        // The summary is computed again from the lines still shown, so only the drilled group is
        // left.
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 1);

        // Back on the ledger: every line again, and so every group.
        activate(&analysis());
        // Back depends on the window in front, so the ledger page has to be activated before the
        // button is used.
        QVERIFY(m_run->main->mainButton(MainButton::Back)->isEnabled());
        m_run->main->toolbarClick(int(MainButton::Back));
        QCOMPARE(shownFigures(ledger()), all);
        QCOMPARE(tableFigures(summary->table()), expected);

        // Three groups marked with Ctrl+Space (one by Ctrl-click) drill as one step.
        activate(summary);
        Figures three;
        for (const char *label : {"Spare parts", "Training day", "Café counter sales"}) {
            // The labels are UTF-8 bytes; fromUtf8 keeps the é as one character, so that
            // upper-casing gives the É used in the map's keys.
            three.lines += expected[QString::fromUtf8(label).toUpper()].lines;
            three.net += expected[QString::fromUtf8(label).toUpper()].net;
        }
        pressOnTable(*summary, rowOf(summary->table(), QStringLiteral("Spare parts")),
                     Qt::Key_Space, Qt::ControlModifier);
        pressOnTable(*summary, rowOf(summary->table(), QStringLiteral("Training day")),
                     Qt::Key_Space, Qt::ControlModifier);
        const int cafe = rowOf(summary->table(), QStringLiteral("Café counter sales"));
        // The clicks go to a point in the viewport, so the row must be scrolled into view before
        // its centre is asked for.
        summary->tableView()->ensureCellVisible(cafe, kTable);
        QTest::mouseClick(summary->tableView()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          summary->tableView()->cellCenter(cafe, kTable));
        QCOMPARE(summary->marked().size(), std::size_t(3));
        // A plain double-click on a marked group must drill all the marked ones. If it dropped the
        // marks, only the café lines would remain and the figures would not match.
        QTest::mouseDClick(summary->tableView()->viewport(), Qt::LeftButton, {},
                           summary->tableView()->cellCenter(cafe, kTable));
        QCOMPARE(shownFigures(ledger()), three);
        // The caption names two values and counts the rest: three marked groups give two names and
        // "1 more". The names follow the alphabet, not the order of marking.
        QCOMPARE(analysis().state().filterCaption,
                 QStringLiteral("Filtered on: Description is one of CAFÉ COUNTER SALES, SPARE "
                                "PARTS and 1 more  "));
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 3);
        // The step is an ordinary one: the panel lists it, a click on the step before it
        // goes back there, and Remove Last Filter takes it off again.
        analysis().sources().setStepsPanelShown(true);
        FilterStepsPanel *panel = analysis().sources().stepsPanel();
        // stepRect is used for a click further down, so the panel has to be on screen first.
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->toPlainText().contains(
            QStringLiteral("Description is one of CAFÉ COUNTER SALES, SPARE PARTS and 1 more")));
        // The base entry counts as well: base plus drill makes 2. Panel steps are numbered from 1,
        // so stepRect(1) is the base and clicking it leaves 1.
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 2);
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->stepRect(1).center());
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 1);
        QCOMPARE(shownFigures(ledger()), all);
        QCOMPARE(summary->table().Rows(), kFirstDataRow + int(expected.size()));
        summary->drill(); // the marks went with the summary computed again: the cursor's group
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 2);
        analysis().removeAFilter();
        QCOMPARE(shownFigures(ledger()), all);
        QCOMPARE(summary->table().Rows(), kFirstDataRow + int(expected.size()));
    }

    void theChartsBarsAreTheGroupsAndAClickDrills()
    {
        frmSummary *summary = summarise(kDescription, QStringLiteral("Summarise by Description"));
        QVERIFY(summary);
        const SummaryChart *chart = summary->chart();
        QVERIFY(chart->isVisible());
        const GridModel &table = summary->table();
        // Fewer than twenty groups: a bar each, largest Net first, as the table has them.
        QCOMPARE(int(chart->bars().size()), table.Rows() - kFirstDataRow);
        for (int k = 0; k < int(chart->bars().size()); ++k) {
            const analysis::ChartBar &bar = chart->bars()[std::size_t(k)];
            const int row = kFirstDataRow + k;
            QCOMPARE(bar.label, table.TextMatrix(row, kTable));
            QCOMPARE(QString::number(bar.count), table.TextMatrix(row, kTable + 1));
            // The bar carries the amount itself and the table its text, so the bar's amount is
            // formatted before the two are compared.
            QCOMPARE(text::formatAmount(bar.amount.value()), table.TextMatrix(row, kTable + 2));
        }
        QCOMPARE(chart->barTip(0), QStringLiteral("Installation visit\n4 lines\nNet 9,520.00"));
        // A click on the second bar drills as a double-click on its group does.
        const QString label = chart->bars()[1].label;
        // Label and figures are taken before the click, because the drill computes the table and
        // the bars again and leaves one group in each.
        const Figures group = tableFigures(table)[label.toUpper()];
        QTest::mouseClick(summary->chart(), Qt::LeftButton, {}, chart->barRect(1).center());
        QCOMPARE(shownFigures(ledger()), group);
        QCOMPARE(summary->chart()->bars().size(), std::size_t(1));
    }

    void excelWritesTheSummaryAndALiveChart()
    {
        frmSummary *summary = summarise(kDescription, QStringLiteral("Summarise by Description"));
        QVERIFY(summary);
        // Set just for the click and removed straight after, so that the setting does not reach
        // later tests in the same process.
        qputenv("TABULO_SPREADSHEET", "true");
        // The second taken off allows for a file time rounded down to a whole second, which could
        // otherwise fall before the click.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_run->main->toolbarClick(int(MainButton::Excel));
        qunsetenv("TABULO_SPREADSHEET");
        QCOMPARE(m_run->messages.texts(), QStringList());
        const QString xlsx = workbookWrittenSince(before, QStringLiteral("Summary"));
        QVERIFY(!xlsx.isEmpty());
        const QJsonObject book = readWorkbook(xlsx);
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        const int groups = summary->table().Rows() - kFirstDataRow;
        QCOMPARE(cells.value(QStringLiteral("A1")).toString(), summary->windowTitle());
        QCOMPARE(cells.value(QStringLiteral("A3")).toString(), QStringLiteral("Description"));
        // Every group's lines and Net as numbers, as the table shows them.
        for (int g = 0; g < groups; ++g) {
            // The title is in row 1 and the heading in row 3, so group g stands in sheet row 4 +
            // g.
            const QString row = QString::number(4 + g);
            QCOMPARE(cells.value(QStringLiteral("A") + row).toString(),
                     summary->table().TextMatrix(kFirstDataRow + g, kTable));
            QCOMPARE(cells.value(QStringLiteral("B") + row).toDouble(),
                     summary->table().TextMatrix(kFirstDataRow + g, kTable + 1).toDouble());
            // The sheet holds a binary fraction, and times 100 it can land just beside a whole
            // number; rounding gives the exact cents.
            QCOMPARE(qRound64(cells.value(QStringLiteral("C") + row).toDouble() * 100),
                     centsOf(summary->table().TextMatrix(kFirstDataRow + g, kTable + 2)));
        }
        // With 3 groups, rows 4 to 6 hold the groups and the cast line is expected in A8, with row
        // 7 between them.
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(4 + groups + 1)).toString(),
                 summary->castLabel()->text());
        // One native bar chart over the sheet's block of bars.
        const QJsonArray charts = book.value(QStringLiteral("charts")).toArray();
        QCOMPARE(charts.size(), 1);
        const QString chart = charts.at(0).toString();
        QVERIFY(chart.contains(QStringLiteral("<c:barChart>")));
        // Its categories the bars' labels in column I, its values their Net in J.
        QVERIFY(chart.contains(QStringLiteral("Summary!$I$4:$I$%1").arg(3 + groups)));
        // 3 + groups is the last group's sheet row: 5 groups fill rows 4 to 8. The ranges can use
        // it because each group here has a bar of its own.
        QVERIFY(chart.contains(QStringLiteral("Summary!$J$4:$J$%1").arg(3 + groups)));
        QCOMPARE(cells.value(QStringLiteral("I4")).toString(),
                 QStringLiteral("Installation visit"));
        QCOMPARE(cells.value(QStringLiteral("J4")).toDouble(), 9520.0);
    }

    void aCrosstabByTwoColumnsAndItsCellsDrill()
    {
        // The second column chosen in the small dialog.
        test::DialogResponder choose([](QDialog &dialog) {
            // The responder is set up before the item is triggered, since the checks right after
            // trigger() expect the dialog to have been answered. Without the box it rejects, and
            // the test then fails on the missing window.
            auto *columns = dialog.findChild<QComboBox *>(QStringLiteral("secondColumn"));
            if (!columns)
                return int(QDialog::Rejected);
            columns->setCurrentText(QStringLiteral("Date"));
            return int(QDialog::Accepted);
        });
        ledger().setCursor(kFirstDataRow, kDescription);
        Q_EMIT m_run->main->menu(QStringLiteral("analyse"))->aboutToShow();
        QAction *item = m_run->main->menuItem(QStringLiteral("summariseByTwo"));
        QCOMPARE(item->text(), QStringLiteral("Summarise by Description and …"));
        item->trigger();
        QCOMPARE(choose.shown, 1);
        frmSummary *summary = summaryWindow();
        QVERIFY(summary);
        QCOMPARE(summary->windowTitle(),
                 QStringLiteral("Summary of Sales ledger Jan-Jun 2026 by Description and Date"));
        const GridModel &table = summary->table();
        // Six months in time order, then Total; a row a description, then Total.
        QCOMPARE(table.Cols(), kTable + 1 + 6 + 1);
        // The label is in column 3, the months in columns 4 to 9 and the Total in column 10.
        QCOMPARE(table.TextMatrix(kHeadingRow, kTable + 1), QStringLiteral("Jan 2026"));
        QCOMPARE(table.TextMatrix(kHeadingRow, kTable + 6), QStringLiteral("Jun 2026"));
        QCOMPARE(table.TextMatrix(kHeadingRow, table.Cols() - 1), QStringLiteral("Total"));
        std::map<std::pair<QString, QString>, std::int64_t> expected;
        std::int64_t net = 0;
        for (const QStringList &line : m_file.lines) {
            const QDate date =
                QDate::fromString(line.value(kDateCol), QStringLiteral("dd/MM/yyyy"));
            // The C locale gives English month names whatever the machine's language, as the
            // headings have them. The key pairs the upper-cased description with that heading, for
            // example "Jan 2026".
            expected[{line.value(kDescription).trimmed().toUpper(),
                      QLocale::c().toString(date, QStringLiteral("MMM yyyy"))}] +=
                centsOf(line.value(kNet));
            net += centsOf(line.value(kNet));
        }
        const int totalRow = table.Rows() - 1;
        QCOMPARE(table.TextMatrix(totalRow, kTable), QStringLiteral("Total"));
        for (int r = kFirstDataRow; r < totalRow; ++r) {
            for (int c = kTable + 1; c < table.Cols() - 1; ++c) {
                // A description without lines in a month has no entry, and its cell must then read
                // as 0. Looking it up with find avoids adding empty entries to the map.
                const auto found = expected.find(
                    {table.TextMatrix(r, kTable).toUpper(), table.TextMatrix(kHeadingRow, c)});
                QCOMPARE(centsOf(table.TextMatrix(r, c)),
                         found == expected.end() ? 0 : found->second);
            }
        }
        // The bottom right cell must equal the Net of the whole file, added up separately from the
        // cells.
        QCOMPARE(centsOf(table.TextMatrix(totalRow, table.Cols() - 1)), net);
        QVERIFY(summary->castLabel()->text().endsWith(QStringLiteral(": casts")));

        // A cell drills as two steps: the description, then the month.
        const int row = rowOf(table, QStringLiteral("Installation visit"));
        int col = kTable + 1;
        // Picks the first month with a Net other than 0, so that the drill leaves a figure worth
        // comparing. The loop stops at the Total column at the latest.
        while (col < table.Cols() - 1 && centsOf(table.TextMatrix(row, col)) == 0)
            ++col;
        // Read before the key press, because table refers to the live grid, which shrinks once the
        // drill is applied.
        const std::int64_t cell = centsOf(table.TextMatrix(row, col));
        // The cursor goes on the cell itself; pressOnTable would put it on the label and lose the
        // month.
        summary->table().setCursor(row, col);
        QTest::keyClick(summary->tableView(), Qt::Key_Return);
        // The base entry, the description and the month.
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 3);
        QCOMPARE(shownFigures(ledger()).net, cell);
        // The crosstab follows: one row and its Total.
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 2);
    }

    void datesByPeriodAndBandsAreRemembered()
    {
        frmSummary *summary = summarise(kDateCol, QStringLiteral("Summarise by Date"));
        QVERIFY(summary);
        QVERIFY(summary->periodBox());
        QCOMPARE(summary->periodBox()->currentText(), QStringLiteral("Month"));
        // January to June.
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 6);
        summary->periodBox()->setCurrentText(QStringLiteral("Quarter"));
        // January to June make two quarters. The table must follow the box at once, with no button
        // pressed.
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 2);
        const int q1 = rowOf(summary->table(), QStringLiteral("Q1 2026"));
        QVERIFY(q1 > 0);
        const int q1Lines = summary->table().TextMatrix(q1, kTable + 1).toInt();
        // Key_Enter is the keypad's key; the other drills use Key_Return, so both are covered.
        pressOnTable(*summary, q1, Qt::Key_Enter);
        QCOMPARE(shownFigures(ledger()).lines, q1Lines);
        // A quarter drills as a date range with both end days included.
        QCOMPARE(analysis().state().filterCaption,
                 QStringLiteral("Filtered on: Date Between 01/01/2026 and 31/03/2026  "));
        summary->close();
        // The window may go only once the event loop has run, so the check is repeated until it
        // has.
        QTRY_VERIFY(!summaryWindow());
        activate(&analysis());
        // Takes the quarter's filter off, so that the next summary covers the whole ledger again.
        m_run->main->toolbarClick(int(MainButton::Back));

        summary = summarise(kDateCol, QStringLiteral("Summarise by Date"));
        QVERIFY(summary);
        // This is a new window, so Quarter can only come from the choice remembered from the
        // closed one.
        QCOMPARE(summary->periodBox()->currentText(), QStringLiteral("Quarter"));
        summary->close();
        QTRY_VERIFY(!summaryWindow());

        // A numeric column's bands; a bad step is refused with a message, nothing lost.
        summary = summarise(kQuantity, QStringLiteral("Summarise by Quantity"));
        QVERIFY(summary);
        const int automaticRows = summary->table().Rows();
        // The three fields are the start, the end and the step of the bands: 0 to 40 in steps of
        // 0, which cannot make any band.
        summary->bandField(0)->setText(QStringLiteral("0"));
        summary->bandField(1)->setText(QStringLiteral("40"));
        summary->bandField(2)->setText(QStringLiteral("0"));
        summary->applyBandsButton()->click();
        QCOMPARE(summary->findChild<QLabel *>(QStringLiteral("summaryProblem"))->text(),
                 QStringLiteral("The bands cannot be made: the step must be above zero."));
        // The refused bands leave the earlier table standing, with the same number of rows.
        QCOMPARE(summary->table().Rows(), automaticRows);
        summary->bandField(2)->setText(QStringLiteral("10"));
        summary->applyBandsButton()->click();
        // under 0, 0-10, 10-20, 20-30, 30-40.
        QCOMPARE(summary->table().Rows(), kFirstDataRow + 5);
        const int band = rowOf(summary->table(), QStringLiteral("30.00 to under 40.00"));
        QVERIFY(band > 0);
        // Only the lower limit is tested. The five rows include no band from 40 up, so each line
        // of 30 or more belongs here; a quantity of exactly 30 counts in this band, not in the one
        // below.
        int inBand = 0;
        for (const QStringList &line : m_file.lines)
            inBand += line.value(kQuantity).toInt() >= 30 ? 1 : 0;
        pressOnTable(*summary, band, Qt::Key_Return);
        QCOMPARE(shownFigures(ledger()).lines, inBand);
        QCOMPARE(analysis().state().filterCaption,
                 QStringLiteral("Filtered on: Quantity from 30.00 to under 40.00  "));
    }

    void printsWithTheCastLineAndGoesWithTheLedger()
    {
        frmSummary *summary = summarise(kDescription, QStringLiteral("Summarise by Description"));
        QVERIFY(summary);
        // The answer is queued before the click, because printing asks its question during it.
        m_run->messages.answers = {MsgResult::Yes};
        m_run->main->toolbarClick(int(MainButton::Print));
        const printing::PrintDefinition &definition = m_run->main->state().printDefinition;
        QCOMPARE(definition.tables.size(), std::size_t(2));
        // The second table is the summary's. Its body leaves out the grid's heading rows, so row 0
        // is the first group.
        const printing::PrintBody &body = definition.tables[1].body;
        QCOMPARE(body.lastRow(), summary->table().Rows() - kFirstDataRow);
        QCOMPARE(body.text(0, 1), QStringLiteral("Installation visit"));
        // last() must not be called on an empty list, so this check has to come first.
        QVERIFY(!definition.endNotes.isEmpty());
        QCOMPARE(definition.endNotes.last(), QStringList{summary->castLabel()->text()});

        // Reduce Font Size reaches the summary in front.
        activate(summary);
        m_run->main->forwardToActiveWindow(QStringLiteral("reduceFontSize"));
        // The ledger's font is the yardstick: a smaller size in the summary shows that the command
        // did not shrink both alike.
        QVERIFY(summary->table().Cell(CellProperty::FontSize, kFirstDataRow, kTable).toDouble() <
                ledger().Cell(CellProperty::FontSize, kFirstDataRow, kDescription).toDouble());

        // Find searches the summary's table.
        test::DialogResponder find([](QDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
            if (!edit)
                return int(QDialog::Rejected);
            dialog.show();
            // The odd capitals check that the search ignores case.
            QTest::keyClicks(edit, QStringLiteral("trAINing"));
            QTest::keyClick(edit, Qt::Key_Return);
            // Hands back the result the dialog reached by itself after Return, instead of forcing
            // one.
            return dialog.result();
        });
        // Starts on the first group, so that the cursor standing on "Training day" afterwards is
        // the search's doing.
        summary->table().setCursor(kFirstDataRow, kTable);
        m_run->main->forwardToActiveWindow(QStringLiteral("findMethod"));
        QCOMPARE(find.shown, 1);
        QCOMPARE(summary->table().TextMatrix(summary->table().CursorRow(), kTable),
                 QStringLiteral("Training day"));

        // Another ledger: the summary goes.
        analysis().loadfile(m_run->path(QStringLiteral("ledgers/overheads.csv")),
                            QStringLiteral("3"), false);
        QTRY_VERIFY(!summaryWindow());
    }
};

QTEST_MAIN(TestSummaryWindows)
#include "tst_summary_windows.moc"
