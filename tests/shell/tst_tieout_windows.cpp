// The whole report tied out through the real windows, on a scratch copy of the example
// report: "Analyse > Tie Out the Whole Report" on Level 1 and Level 1/2, its result
// window, and a listed figure opened by Enter and by a double-click as its drill.
#include "examplewindows.h"
#include "export/workbookfolder.h"
#include "printing/printpreview.h"
#include "reports/reportshost.h"
#include "shell/buttonbar.h"
#include "shell/tieoutwindow.h"

#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace tabulo;
using test::ExampleWindows;

namespace {

// Replaces every occurrence of the bytes and rewrites the file whole. It returns false when the
// file cannot be opened, when the text is not there or when the write falls short, so a test
// wrapped in QVERIFY stops at once if the example data no longer holds the text it means to alter.
bool replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Finds a listed figure by the code in column 1 and the period heading in column 3. The first
// match wins, and nullptr means the figure is not listed, so callers verify the result before
// reading its other columns.
QTreeWidgetItem *itemOf(QTreeWidget *list, const QString &code, const QString &column)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->text(1) == code && item->text(3) == column)
            return item;
    }
    return nullptr;
}

} // namespace

class TieOutWindowsTest final : public QObject
{
    Q_OBJECT

private:
    // Built anew in init() and dropped in cleanup(), so files altered and windows opened by one
    // test do not reach the next.
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    QAction *tieOutItem()
    {
        QMenu *menu = m_run->main->menu(QStringLiteral("analyse"));
        if (!menu)
            return nullptr;
        // Emitting aboutToShow stands in for the user opening the menu: whatever the program does
        // to its items at that moment has run before a caller reads whether the item is enabled.
        Q_EMIT menu->aboutToShow();
        return m_run->main->menuItem(QStringLiteral("tieOutReport"));
    }
    // Chooses the menu item; the result window that came up, or nullptr.
    TieOutWindow *tieOut()
    {
        QAction *item = tieOutItem();
        if (!item || !item->isEnabled())
            return nullptr;
        item->trigger();
        // The result window is taken to be the active one after the trigger. The cast gives
        // nullptr when some other kind of window is in front, which the tests then report as a
        // failure.
        QMdiSubWindow *sub = m_run->main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<TieOutWindow *>(sub->widget()) : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
    }
    void cleanup() { m_run.reset(); }

    // The menu sits between "&View" and "Window", the menus before it as they were; its
    // item works on Level 1 and Level 1/2 only. The example ties out whole.
    void theExampleTiesOutFromLevel1AndLevel12()
    {
        QVERIFY(m_run->startReport());
        QStringList titles;
        for (QAction *top : m_run->main->menuBar()->actions())
            titles << top->text();
        // Only the first six titles are compared, so menus after "Window" may change without
        // failing here.
        QCOMPARE(titles.mid(0, 6),
                 (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                              QStringLiteral("&Layouts"), QStringLiteral("&View"),
                              QStringLiteral("&Analyse"), QStringLiteral("Window")}));
        for (const int page : {reports::Page::Level1, reports::Page::Level12}) {
            analysis().selectPage(page);
            TieOutWindow *window = tieOut();
            QVERIFY(window);
            // The summary's first line holds the count: 10 codes with 7 figures each make 70. The
            // text below it is checked by content only.
            QCOMPARE(window->summaryLabel()->text().section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("All 70 figures of 10 codes tie out"));
            QVERIFY(window->summaryLabel()->text().contains(
                QStringLiteral("NLDETAIL: Net; NLSUMMARY: Credit - Debit")));
            QCOMPARE(window->figureList()->topLevelItemCount(), 0);
            // Closing the sub window, not just the widget inside it, clears the first result away
            // before the next page is tied out.
            window->parentWidget()->close();
        }
        // Opening a group leaves the two pages the item works on. The item must then still exist
        // but be disabled, hence the two separate checks.
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        QVERIFY(tieOutItem());
        QVERIFY(!tieOutItem()->isEnabled());
        QCOMPARE(m_run->messages.boxes.size(), 0);
    }

    // A figure off by 0.01, a missing ledger and one with a bad column type: listed,
    // nothing shown, the program still running; Enter on the listed figure opens its
    // drill, and a double-click on a figure of the missing ledger gives the drill's box.
    void listedFiguresOpenTheirDrills()
    {
        // One cent is added to a single report figure while its ledger stays as it was. All three
        // files are altered before startReport(), so the run sees them only in their changed
        // state.
        QVERIFY(replaceInFile(m_run->path(QStringLiteral("report.csv")), ",2125.00,3145.00,",
                              ",2125.00,3145.01,"));
        QVERIFY(QFile::remove(m_run->path(QStringLiteral("ledgers/costofsales.csv"))));
        QVERIFY(replaceInFile(m_run->path(QStringLiteral("ledgers/overheads.csv")),
                              "D|dd/mm/yyyy|||", "X|dd/mm/yyyy|||"));
        QVERIFY(m_run->startReport());
        TieOutWindow *window = tieOut();
        QVERIFY(window);
        // Ledgers that cannot be read must end up as reasons in the list, neither as message boxes
        // nor as an end of the program.
        QCOMPARE(m_run->messages.boxes.size(), 0);
        QCOMPARE(m_run->ends.calls, 0);
        QCOMPARE(window->summaryLabel()->text().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("36 of 70 figures of 10 codes do not tie out"));
        QTreeWidget *list = window->figureList();
        // The one altered figure, plus 7 figures for each of the five codes whose ledger cannot be
        // used: 1 + 14 + 21 = 36, the count in the summary.
        QCOMPARE(list->topLevelItemCount(), 1 + 2 * 7 + 3 * 7);
        QTreeWidgetItem *off = itemOf(list, QStringLiteral("4010"), QStringLiteral("Feb 2026"));
        QVERIFY(off);
        // Columns 4, 5 and 6 hold the report's figure, the ledger's figure and ledger minus
        // report: 3,145.00 - 3,145.01 = -0.01. The reason in column 7 gives the difference without
        // its sign.
        QCOMPARE(off->text(4), QStringLiteral("3,145.01"));
        QCOMPARE(off->text(5), QStringLiteral("3,145.00"));
        QCOMPARE(off->text(6), QStringLiteral("-0.01"));
        QCOMPARE(off->text(7), QStringLiteral("differs by 0.01 as Net"));
        QTreeWidgetItem *bad = itemOf(list, QStringLiteral("6000"), QStringLiteral("Jan 2026"));
        QVERIFY(bad);
        QCOMPARE(bad->text(7), QStringLiteral("cannot tie out: invalid column type on columnDate"));

        // The key press acts on the current item, so the item is chosen and the list focused
        // first.
        list->setCurrentItem(off);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(analysis().CurrTab(), int(reports::Page::Ledger));
        // February 2026 is period 11 when months are counted from April, and the same 11 picks the
        // expected lines below.
        QCOMPARE(analysis().state().ledgerPeriodFilter, QStringLiteral("11"));
        // The expected rows and totals come straight from the ledger file through the tests' own
        // reader, so the drill is not checked against itself.
        const test::ExampleLedger sales =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/sales.csv")));
        const QList<QStringList> expected = sales.linesFor({QStringLiteral("4010")}, 11);
        QCOMPARE(ExampleWindows::visibleDataRows(analysis().VSFlexGridL3()), int(expected.size()));
        test::checkTotals(analysis().vsFlexGridL3Total(), sales, expected);

        QTreeWidgetItem *missing = itemOf(list, QStringLiteral("5000"), QStringLiteral("Mar 2026"));
        QVERIFY(missing);
        QCOMPARE(
            missing->text(7),
            QStringLiteral("cannot tie out: The ledger file for code 5000 was not found: ") +
                QDir::toNativeSeparators(m_run->path(QStringLiteral("ledgers/costofsales.csv"))));
        // The drill took the front, so the result window is made active again before it is
        // clicked.
        m_run->main->mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(window->parentWidget()));
        // Scrolling has to come before the rectangle is read: visualItemRect() gives viewport
        // coordinates, and a row out of view would put the click outside the list.
        list->scrollToItem(missing);
        const QRect at = list->visualItemRect(missing);
        // The two clicks of a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTRY_COMPARE(m_run->messages.boxes.size(), 1);
        // The box breaks the line after the colon, where the list's reason has a space.
        QVERIFY(m_run->messages.boxes[0].text.startsWith(
            QStringLiteral("The ledger file for code 5000 was not found:\n")));
        QCOMPARE(m_run->ends.calls, 0);
    }

    // The list prints through the program's print path: a preview of its rows.
    void theListPrints()
    {
        QVERIFY(replaceInFile(m_run->path(QStringLiteral("report.csv")), ",2125.00,3145.00,",
                              ",2125.00,3145.01,"));
        QVERIFY(m_run->startReport());
        TieOutWindow *window = tieOut();
        QVERIFY(window);
        const qsizetype before = m_run->main->mdiArea()->subWindowList().size();
        // The answer is queued before the command, because the box takes it while the command
        // runs.
        m_run->messages.answers << MsgResult::Yes; // the preview, not the printer
        m_run->main->forwardToActiveWindow(QStringLiteral("printMethod"));
        QTRY_COMPARE(m_run->main->mdiArea()->subWindowList().size(), before + 1);
        auto *preview = qobject_cast<printing::frmPrintPreview *>(
            m_run->main->mdiArea()->activeSubWindow()->widget());
        QVERIFY(preview);
        const GridModel &grid = window->listGrid();
        // Five rows make the last index 4, which holds the only listed figure.
        QCOMPARE(grid.Rows(), 5);
        QCOMPARE(grid.TextMatrix(4, audit::TieOutColumn::Code), QStringLiteral("4010"));
    }

    // The list exports as a workbook sheet: the toolbar's Excel on the result window.
    void theListExports()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed: the workbook cannot be read back");
        QVERIFY(replaceInFile(m_run->path(QStringLiteral("report.csv")), ",2125.00,3145.00,",
                              ",2125.00,3145.01,"));
        QVERIFY(m_run->startReport());
        QVERIFY(tieOut());
        qputenv("TABULO_SPREADSHEET", "true");
        // One second is taken off so that a file time rounded down to the whole second still
        // counts as written since.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_run->main->tbMain()->button(9)->trigger();
        qunsetenv("TABULO_SPREADSHEET");
        // Comparing the texts, not their number, makes a failure print what the box said.
        QCOMPARE(m_run->messages.texts(), QStringList());
        const QString xlsx = test::workbookWrittenSince(before);
        QVERIFY(!xlsx.isEmpty());
        QProcess unzip;
        // No shell is involved, so the pattern reaches unzip unexpanded; -p writes the matching
        // parts to standard output, where they are searched as one text.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/*")});
        QVERIFY(unzip.waitForFinished(30000));
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY(xml.contains(QStringLiteral("differs by 0.01 as Net")));
        QVERIFY(xml.contains(QStringLiteral("1 of 70 figures of 10 codes do not tie out")));
        QVERIFY(xml.contains(QStringLiteral("Service income")));
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TieOutWindowsTest)
#include "tst_tieout_windows.moc"
