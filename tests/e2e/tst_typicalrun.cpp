// A new user's first hour with the example report: opened from the command line at
// Level 1, a group drilled to Level 2 by a double-click, two codes of one month
// Ctrl-clicked and drilled to their ledger lines, a quick filter from the ledger's
// context menu, a print preview and its document on paper (a PDF), an export to a
// workbook, Back twice and Quit. Everything is done on the real windows with the mouse
// and keys at the cells' positions; each step checks what the grids then show. The
// steps run in order and build on each other.
#include "gridview/gridview.h"
#include "printing/printpreview.h"
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/popmenu.h"
#include "testsupport.h"
#include "text/values.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace tabulo;

using tabulo::test::splitCsvLine;

namespace {

const QString kReportTitle = QStringLiteral("Profit and loss account - six months to 30 June 2026");
const QString kLedgerTitle = QStringLiteral("Sales ledger Jan-Jun 2026");

// One entry of a ledger file, as the file holds it.
struct LedgerLine
{
    QString code;
    QString reportColumns;
    QString date;
    QString reference;
    QString description;
    double quantity = 0;
    double net = 0;
    double vat = 0;
};

QList<LedgerLine> readLedgerFile(const QString &path)
{
    QList<LedgerLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QStringList text =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Title, report type, column formats, headings; then one line per entry.
    for (qsizetype i = 4; i < text.size(); ++i) {
        const QStringList f = splitCsvLine(text.at(i).trimmed());
        if (f.size() < 8)
            continue;
        lines.append({f[0], f[1], f[2], f[3], f[4].trimmed(), f[5].toDouble(), f[6].toDouble(),
                      f[7].toDouble()});
    }
    return lines;
}

// The entries a drill on these codes and this report column brings up: a line belongs
// to every report column when its list is empty.
QList<LedgerLine> drilledLines(const QList<LedgerLine> &all, const QStringList &codes,
                               int reportColumn)
{
    QList<LedgerLine> kept;
    const QString marker = QStringLiteral("|%1|").arg(reportColumn);
    for (const LedgerLine &line : all) {
        if (codes.contains(line.code) &&
            (line.reportColumns.isEmpty() || line.reportColumns.contains(marker)))
            kept.append(line);
    }
    return kept;
}

QStringList referencesOf(const QList<LedgerLine> &lines)
{
    QStringList references;
    for (const LedgerLine &line : lines)
        references.append(line.reference);
    return references;
}

int columnHeaded(const GridModel &grid, const QString &heading)
{
    for (int col = 0; col < grid.Cols(); ++col) {
        if (grid.TextMatrix(3, col) == heading)
            return col;
    }
    return -1;
}

int rowWith(const GridModel &grid, int col, const QString &text)
{
    for (int row = 4; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, col) == text)
            return row;
    }
    return -1;
}

QList<int> visibleDataRows(const GridModel &grid)
{
    QList<int> rows;
    for (int row = 4; row < grid.Rows(); ++row) {
        if (!grid.RowHidden(row))
            rows.append(row);
    }
    return rows;
}

QStringList visibleTexts(const GridModel &grid, int col)
{
    QStringList texts;
    for (int row : visibleDataRows(grid))
        texts.append(grid.TextMatrix(row, col));
    return texts;
}

int cellsColoured(const GridModel &grid, int colour)
{
    int count = 0;
    for (int row = 4; row < grid.Rows(); ++row) {
        for (int col = 3; col < grid.Cols(); ++col)
            count += grid.backColour(row, col) == colour ? 1 : 0;
    }
    return count;
}

double number(const QString &text)
{
    return text::readNumber(text).value_or(-1e300);
}

QString runTool(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TypicalRunTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<test::RecordingMessages> m_messages;
    std::unique_ptr<test::EndRecorder> m_ends;
    std::unique_ptr<MDImain> m_main;
    QString m_report;
    QList<LedgerLine> m_sales;
    // The drill: two codes of the February column (report column 11).
    const QStringList m_codes{QStringLiteral("4000"), QStringLiteral("4010")};
    const int m_reportColumn = 11;
    QList<LedgerLine> m_drilled;
    QList<LedgerLine> m_filtered;
    QString m_workbook;

    frmAnalyze &analysis() { return *m_main->analysisWindow(); }

    // The enabled states of the main toolbar's Level 1, Level 2, Level1+2 and Back
    // buttons, and whether the "&Layouts" menu is shown: they follow the grid in use.
    QString navigationState() const
    {
        QString state;
        for (int index : {1, 2, 3, 8})
            state +=
                m_main->tbMain()->button(index)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        state += m_main->menu(QStringLiteral("layouts"))->menuAction()->isVisible()
                     ? QStringLiteral(" layouts")
                     : QString();
        return state;
    }
    GridView *viewOf(GridModel &grid) { return analysis().view(grid); }

    // The example report and its ledgers, copied so that the ledger's temporary copy
    // lands in the scratch folder.
    void copyExamples()
    {
        const QDir source(QStringLiteral(TABULO_SOURCE_DIR "/examples"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("ledgers")));
        QVERIFY(QFile::copy(source.filePath(QStringLiteral("report.csv")),
                            m_dir.filePath(QStringLiteral("report.csv"))));
        const QStringList ledgers =
            QDir(source.filePath(QStringLiteral("ledgers"))).entryList({"*.csv"}, QDir::Files);
        QVERIFY(!ledgers.isEmpty());
        for (const QString &ledger : ledgers)
            QVERIFY(QFile::copy(source.filePath(QStringLiteral("ledgers/") + ledger),
                                m_dir.filePath(QStringLiteral("ledgers/") + ledger)));
        m_report = m_dir.filePath(QStringLiteral("report.csv"));
    }

    // A spreadsheet program that notes the workbook it was asked to open.
    void installSpreadsheetRecorder()
    {
        const QString script = m_dir.filePath(QStringLiteral("spreadsheet.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/opened.txt\"\n"
                   "for a in \"$@\"; do last=\"$a\"; done\n"
                   "printf '%s\\n' \"$last\" > \"$out.part\"\n"
                   "mv \"$out.part\" \"$out\"\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("TABULO_SPREADSHEET", QStringLiteral("\"%1\"").arg(script).toLocal8Bit());
    }

    // Clicks beside a value cell and then on it, as a user moving onto a figure: the
    // highlight follows the cursor from one figure to the next.
    void clickOnFigure(GridModel &grid, int row, int col)
    {
        GridView *view = viewOf(grid);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cellCenter(row, col + 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cellCenter(row, col));
    }

    // The workbook read back through the spreadsheet program, one list of shown cell
    // texts per sheet row.
    QList<QStringList> readWorkbook(const QString &soffice, const QString &xlsx)
    {
        QTemporaryDir out;
        const QString profile =
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString();
        // Separator ";", texts quoted with '"', UTF-8, cells as shown.
        runTool(soffice,
                {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                 QStringLiteral("--convert-to"),
                 QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,true,false,true"),
                 QStringLiteral("--outdir"), out.path(), xlsx},
                180000);
        QFile csv(
            QDir(out.path()).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
        QList<QStringList> rows;
        if (!csv.open(QIODevice::ReadOnly))
            return rows;
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            rows.append(splitCsvLine(line, QLatin1Char(';')));
        }
        // The rows after the last cell written are empty.
        while (!rows.isEmpty() && rows.last().join(QString()).isEmpty())
            rows.removeLast();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        copyExamples();
        installSpreadsheetRecorder();
        // No layouts of the machine's user, no workbooks left in the system's folder.
        qputenv("USERPROFILE", m_dir.path().toLocal8Bit());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
        qunsetenv("TABULO_DEVELOPER");
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        m_sales = readLedgerFile(m_dir.filePath(QStringLiteral("ledgers/sales.csv")));
        QVERIFY(m_sales.size() > 20);
        m_drilled = drilledLines(m_sales, m_codes, m_reportColumn);
        m_messages = std::make_unique<test::RecordingMessages>();
        m_ends = std::make_unique<test::EndRecorder>();
    }

    void cleanupTestCase()
    {
        m_main.reset();
        m_ends.reset();
        m_messages.reset();
    }

    // The suite starts Tabulo with the report and "1": the main window, then the
    // analysis window at Level 1.
    void level1_opensFromTheCommandLine()
    {
        m_main = startTabulo({m_report, QStringLiteral("1")});
        QVERIFY(m_main);
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Tabulo Version:3.0.34"));
        QTRY_COMPARE(m_main->commandLineHandled(), 1);
        QVERIFY(m_main->analysisWindow());
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 1);
        QTRY_VERIFY(viewOf(analysis().VSFlexGridL1())->isVisible());

        const GridModel &level1 = analysis().VSFlexGridL1();
        QCOMPARE(level1.TextMatrix(0, 3), QStringLiteral("Level 1"));
        QCOMPARE(level1.TextMatrix(0, 5), kReportTitle);
        QCOMPARE(level1.TextMatrix(3, 3), QStringLiteral("Account"));
        QCOMPARE(level1.TextMatrix(3, 5), QStringLiteral("Jan 2026"));
        QCOMPARE(level1.TextMatrix(3, 11), QStringLiteral("Six months"));
        // The report's top-level lines; of the three untyped rows after Gross profit
        // only the last stays.
        QCOMPARE(visibleTexts(level1, 4),
                 (QStringList{"INCOME", "Sales", "Cost of sales", "Gross profit", "", "EXPENSES",
                              "Overheads", "Other income and gains", "Net profit", "",
                              "Figures in pounds; drill on a yellow cell"}));
        const int sales = rowWith(level1, 4, QStringLiteral("Sales"));
        QCOMPARE(number(level1.TextMatrix(sales, 5)), 3282.0);
        QCOMPARE(number(level1.TextMatrix(sales, 11)), 24173.5);
        // The code and drill columns are for the program, not the user.
        for (int col : {0, 1, 2})
            QVERIFY(level1.ColHidden(col));
        QVERIFY(level1.RowHidden(2));
    }

    // A click on a group's figure marks it yellow; a double-click shows the group.
    void level2_byDoubleClickOnAGroupFigure()
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        const int sales = rowWith(level1, 4, QStringLiteral("Sales"));
        QVERIFY(sales > 3);
        clickOnFigure(level1, sales, 5);
        QCOMPARE(level1.backColour(sales, 5), Colour::Yellow);
        QTRY_COMPARE(navigationState(), QStringLiteral("0010"));
        GridView *view = viewOf(level1);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->cellCenter(sales, 5));
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);

        const GridModel &level2 = analysis().VSFlexGridL2();
        QTRY_VERIFY(viewOf(analysis().VSFlexGridL2())->isVisible());
        QCOMPARE(level2.TextMatrix(0, 3), QStringLiteral("Level 2"));
        QCOMPARE(level2.TextMatrix(0, 5), kReportTitle);
        QCOMPARE(level2.TextMatrix(2, 5), QStringLiteral("Sales"));
        QVERIFY(!level2.RowHidden(2));
        // The group's codes, then its own row.
        QCOMPARE(visibleTexts(level2, 2), (QStringList{"4000", "4010", "4020", "1"}));
        QCOMPARE(visibleTexts(level2, 4),
                 (QStringList{"Product sales", "Service income", QStringLiteral("Caf\u00e9 sales"),
                              "Sales"}));
        QCOMPARE(analysis().state().groupTitle, QStringLiteral("Sales"));
        QTRY_COMPARE(navigationState(), QStringLiteral("1001"));
    }

    // Ctrl held, two codes of the February column clicked, a double-click on the
    // second: the ledger lines of both codes that belong to February.
    void ledger_byCtrlClicksOnTwoCodesOfOneColumn()
    {
        GridModel &level2 = analysis().VSFlexGridL2();
        GridView *view = viewOf(level2);
        const int col = columnHeaded(level2, QStringLiteral("Feb 2026"));
        QCOMPARE(col + 5, m_reportColumn);
        const int first = rowWith(level2, 2, m_codes[0]);
        const int second = rowWith(level2, 2, m_codes[1]);
        QVERIFY(first > 3 && second > first);

        QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(analysis().state().ctrlSelect);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->cellCenter(first, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->cellCenter(second, col));
        QCOMPARE(level2.backColour(first, col), Colour::Yellow);
        QCOMPARE(level2.backColour(second, col), Colour::Yellow);
        // Level 2 opened with no cell highlighted: its cursor on the first code's first
        // figure is no part of the selection.
        QCOMPARE(level2.backColour(first, 5), Colour::None);
        QCOMPARE(cellsColoured(level2, Colour::Yellow), 2);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                           view->cellCenter(second, col));
        QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(!analysis().state().ctrlSelect);

        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(m_main->state().drillCodes, QStringLiteral("|4000|4010|"));
        QCOMPARE(analysis().state().ledgerPeriodFilter, QString::number(m_reportColumn));
        // Every drill leaves Level 2 without selection colours.
        QCOMPARE(cellsColoured(level2, Colour::Yellow), 0);
        // The temporary copy lies beside the ledger, holding the kept lines.
        QCOMPARE(analysis().state().tempFileName, QStringLiteral(".csvtmpcsv"));
        QFile temporary(m_dir.filePath(QStringLiteral("ledgers/.csvtmpcsv")));
        QVERIFY(temporary.open(QIODevice::ReadOnly));
        QCOMPARE(temporary.readAll().count('\n'), 4 + qsizetype(m_drilled.size()));

        const GridModel &ledger = analysis().VSFlexGridL3();
        QTRY_VERIFY(viewOf(analysis().VSFlexGridL3())->isVisible());
        QCOMPARE(m_main->state().reportType, QStringLiteral("NLDETAIL"));
        QTRY_COMPARE(navigationState(), QStringLiteral("1101 layouts"));
        QCOMPARE(ledger.TextMatrix(0, 2), kLedgerTitle);
        const int reference = columnHeaded(ledger, QStringLiteral("Reference"));
        QVERIFY(reference > 1);
        // The memo line with an empty column list belongs to February too; the lines
        // stand in the file's order.
        QCOMPARE(visibleTexts(ledger, reference), referencesOf(m_drilled));
        QCOMPARE(visibleTexts(ledger, reference),
                 (QStringList{"INV1046", "INV1045", "INV1047", "PL26"}));
        QCOMPARE(ledger.Rows(), 4 + int(m_drilled.size()));

        const GridModel &totals = analysis().vsFlexGridL3Total();
        double net = 0;
        double vat = 0;
        for (const LedgerLine &line : m_drilled) {
            net += line.net;
            vat += line.vat;
        }
        QCOMPARE(totals.TextMatrix(0, 1), QStringLiteral("Net"));
        QCOMPARE(totals.TextMatrix(0, 2), QStringLiteral("VAT"));
        QCOMPARE(number(totals.TextMatrix(1, 0)), double(m_drilled.size()));
        QCOMPARE(number(totals.TextMatrix(1, 1)), net);
        QCOMPARE(number(totals.TextMatrix(1, 2)), vat);
    }

    // A right-click on a date of the ledger, then "Filter on '14/02/2026'": only that
    // day's lines stay, the caption row says so and the totals follow.
    void filter_fromTheLedgerContextMenu()
    {
        GridModel &ledger = analysis().VSFlexGridL3();
        GridView *view = viewOf(ledger);
        const int dateCol = columnHeaded(ledger, QStringLiteral("Date"));
        const int reference = columnHeaded(ledger, QStringLiteral("Reference"));
        const int row = rowWith(ledger, reference, QStringLiteral("INV1045"));
        QVERIFY(dateCol > 1 && row > 3);
        const QString day = ledger.TextMatrix(row, dateCol);
        QCOMPARE(day, QStringLiteral("14/02/2026"));

        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier,
                          view->cellCenter(row, dateCol));
        PopMenu &menu = *m_main->popmenu();
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(ledger.CursorRow(), row);
        QCOMPARE(ledger.CursorCol(), dateCol);
        QStringList shown;
        for (QAction *item : menu.actions()) {
            if (item->isVisible())
                shown.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        QCOMPARE(shown,
                 (QStringList{"Sort ascending on Date", "Sort descending on Date", "-",
                              "Filter on '14/02/2026'", "Filter Excluding this field",
                              "Remove Last Filter", "Remove All Filters", "-", "More Options"}));
        // Nothing to remove yet.
        QVERIFY(!menu.item(QStringLiteral("filterBack"))->isEnabled());
        QVERIFY(!menu.item(QStringLiteral("removefilter"))->isEnabled());

        QAction *filterField = menu.item(QStringLiteral("filterField"));
        const QRect itemRect = menu.actionGeometry(filterField);
        QVERIFY(!itemRect.isEmpty());
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, itemRect.center());
        QTRY_VERIFY(!menu.isVisible());
        QCOMPARE(m_messages->texts(), QStringList());

        for (const LedgerLine &line : m_drilled) {
            if (line.date == day)
                m_filtered.append(line);
        }
        QCOMPARE(m_filtered.size(), 2);
        QCOMPARE(visibleTexts(ledger, reference), referencesOf(m_filtered));
        for (int r = 4; r < ledger.Rows(); ++r)
            QCOMPARE(ledger.RowHidden(r), ledger.TextMatrix(r, dateCol) != day);
        // The caption row: no sort yet (the rows still stand in the file's order), six
        // spaces, then the filter.
        QVERIFY(!ledger.RowHidden(2));
        for (int c = 2; c < ledger.Cols(); ++c)
            QCOMPARE(ledger.TextMatrix(2, c),
                     QStringLiteral("      Filtered on: Date=14/02/2026  "));

        const GridModel &totals = analysis().vsFlexGridL3Total();
        QCOMPARE(number(totals.TextMatrix(1, 0)), 2.0);
        QCOMPARE(number(totals.TextMatrix(1, 1)), m_filtered[0].net + m_filtered[1].net);
        QCOMPARE(number(totals.TextMatrix(1, 2)), m_filtered[0].vat + m_filtered[1].vat);
        // The step can be taken back now.
        QVERIFY(menu.item(QStringLiteral("filterBack"))->isEnabled());
        QVERIFY(menu.item(QStringLiteral("removefilter"))->isEnabled());
        QVERIFY(m_main->tbMain()->button(8)->isEnabled());
    }

    // Print, answered Yes to the preview question: a preview window; its document on
    // paper holds the ledger's title and the filtered lines only.
    void print_opensAPreviewOfTheFilteredLedger()
    {
        m_messages->answers = {MsgResult::Yes};
        const int windowsBefore = int(m_main->mdiArea()->subWindowList().size());
        m_main->tbMain()->button(6)->trigger();
        QCOMPARE(m_messages->texts(), QStringList{"Do you want to preview first?"});
        QCOMPARE(m_messages->boxes.first().buttons, MsgButtons::YesNo);
        QCOMPARE(m_messages->boxes.first().defaultButton, MsgResult::No);
        m_messages->clear();
        const QList<QMdiSubWindow *> windows = m_main->mdiArea()->subWindowList();
        QCOMPARE(int(windows.size()), windowsBefore + 1);
        auto *preview = qobject_cast<printing::frmPrintPreview *>(windows.last()->widget());
        QVERIFY(preview);
        QCOMPARE(windows.last()->windowTitle(), QStringLiteral("Print Preview"));
        QCOMPARE(preview->vp()->zoomMode(), printing::PageView::FitToWidth);
        QTRY_VERIFY(windows.last()->isMaximized());
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), windows.last());
        // It stays in front once the window system has caught up (the progress window
        // of the build has closed, the frame is active again).
        QTest::qWait(200);
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), windows.last());
        QVERIFY(preview->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == preview);

        const QString pdf = m_dir.filePath(QStringLiteral("ledger.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        preview->document().setUpPrinter(printer);
        QVERIFY(preview->document().print(printer));
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) {
            qWarning("pdftotext is not installed: the printed text is not read back");
            return;
        }
        const QString text =
            runTool(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(kLedgerTitle), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Page 1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("3,145.00")), qPrintable(text));
        for (const LedgerLine &line : m_filtered)
            QVERIFY2(text.contains(line.reference), qPrintable(text));
        // The lines the filter hides are not printed.
        QVERIFY2(!text.contains(QStringLiteral("INV1046")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("PL26")), qPrintable(text));
    }

    // File > Export reaches the analysis window behind the preview: a workbook with
    // the visible cells is handed to the spreadsheet program.
    void export_writesTheVisibleCellsToAWorkbook()
    {
        const QString opened = m_dir.filePath(QStringLiteral("opened.txt"));
        QFile::remove(opened);
        m_main->menuItem(QStringLiteral("Export"))->trigger();
        QCOMPARE(m_messages->texts(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened), 20000);
        QFile file(opened);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_workbook = QString::fromLocal8Bit(file.readAll()).trimmed();
        QVERIFY2(m_workbook.endsWith(QStringLiteral(".xlsx")), qPrintable(m_workbook));
        QVERIFY(QFileInfo(m_workbook).size() > 0);

        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            qWarning("soffice is not installed: the workbook is not read back");
            return;
        }
        const QList<QStringList> sheet = readWorkbook(soffice, m_workbook);
        QVERIFY2(sheet.size() == 8, qPrintable(QString::number(sheet.size())));
        // Row 0 gives its first three shown cells; row 1 (its shown cells are empty)
        // and the caption row go out empty; the headings; the two filtered lines in
        // their columns' formats; an empty row and the totals of Net and VAT.
        QCOMPARE(sheet[0].mid(0, 3), (QStringList{kLedgerTitle, kLedgerTitle, kLedgerTitle}));
        QCOMPARE(sheet[0].mid(3).join(QString()), QString());
        QCOMPARE(sheet[1].join(QString()), QString());
        QCOMPARE(sheet[2].join(QString()), QString());
        QCOMPARE(sheet[3],
                 (QStringList{"Date", "Reference", "Description", "Quantity", "Net", "VAT"}));
        for (int i = 0; i < 2; ++i) {
            const QStringList &cells = sheet[4 + i];
            const LedgerLine &line = m_filtered[i];
            QCOMPARE(cells.size(), 6);
            QCOMPARE(cells[0], QStringLiteral("14/02/2026"));
            QCOMPARE(cells[1], line.reference);
            QCOMPARE(cells[2], line.description);
            QCOMPARE(number(cells[3]), line.quantity);
            QCOMPARE(number(cells[4]), line.net);
            QCOMPARE(number(cells[5]), line.vat);
        }
        QCOMPARE(sheet[6].join(QString()), QString());
        const GridModel &totals = analysis().vsFlexGridL3Total();
        // The totals row counts the lines the filter left, as the totals grid does.
        QCOMPARE(sheet[7][0], QStringLiteral("Total (%1 lines)").arg(totals.TextMatrix(1, 0)));
        QCOMPARE(number(sheet[7][4]), number(totals.TextMatrix(1, 1)));
        QCOMPARE(number(sheet[7][5]), number(totals.TextMatrix(1, 2)));
    }

    // The preview closed, Back undoes the filter and a second Back leaves the ledger
    // for Level 2.
    void back_removesTheFilterThenReturnsToLevel2()
    {
        QMdiSubWindow *preview = m_main->mdiArea()->subWindowList().last();
        QVERIFY(preview->widget() != &analysis());
        preview->close();
        QTRY_COMPARE(int(m_main->mdiArea()->subWindowList().size()), 1);
        QTRY_VERIFY(m_main->mdiArea()->activeSubWindow() != nullptr);
        QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), &analysis());

        const GridModel &ledger = analysis().VSFlexGridL3();
        const int reference = columnHeaded(ledger, QStringLiteral("Reference"));
        m_main->tbMain()->button(8)->trigger();
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 3);
        // Every line again, now in date order (the base step sorts on the first shown
        // column); the memo line of 1 January first.
        QCOMPARE(visibleTexts(ledger, reference),
                 (QStringList{"PL26", "INV1046", "INV1045", "INV1047"}));
        QCOMPARE(ledger.TextMatrix(2, 2), QStringLiteral("Sorted on: Date(ASC)       "));
        const GridModel &totals = analysis().vsFlexGridL3Total();
        QCOMPARE(number(totals.TextMatrix(1, 0)), double(m_drilled.size()));
        QVERIFY(!m_main->popmenu()->item(QStringLiteral("filterBack"))->isEnabled());

        m_main->tbMain()->button(8)->trigger();
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(analysis().VSFlexGridL2().TextMatrix(2, 5), QStringLiteral("Sales"));
    }

    // Quit closes the windows and the program ends.
    void quit_endsTheProgram()
    {
        QCOMPARE(m_ends->calls, 0);
        m_main->tbMain()->button(10)->trigger();
        QCOMPARE(m_messages->texts(), QStringList());
        QVERIFY(m_ends->calls >= 1);
        QCOMPARE(m_ends->lastCode, 0);
        QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());
    }
};

QTEST_MAIN(TypicalRunTest)
#include "tst_typicalrun.moc"
