#pragma once

// The program started on a scratch copy of the example report and its ledgers, with
// the mouse and keyboard driven at the real grid views: what the window tests share.
#include "export/workbookfolder.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/popmenu.h"
#include "testsupport.h"
#include "text/values.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

namespace tabulo::test {

// An example ledger as its file holds it.
struct ExampleLedger
{
    QString reportType;
    QStringList formats;            // the column format cells
    QList<QStringList> lines;       // the entries, from the file's fifth line on
    QList<int> totalColumns() const // the columns marked "T"
    {
        QList<int> marked;
        for (int c = 0; c < formats.size(); ++c) {
            if (formats[c].split(QLatin1Char('|')).value(4) == QLatin1String("T"))
                marked << c;
        }
        return marked;
    }
    // The entries a drill keeps: the code is one of codes, and the line's report-column
    // list is empty or names the column.
    QList<QStringList> linesFor(const QStringList &codes, int reportColumn) const
    {
        QList<QStringList> kept;
        const QString column = QStringLiteral("|%1|").arg(reportColumn);
        for (const QStringList &line : lines) {
            if (codes.contains(line.value(0)) &&
                (line.value(1).isEmpty() || line.value(1).contains(column)))
                kept << line;
        }
        return kept;
    }
};

inline ExampleLedger readExampleLedger(const QString &path)
{
    ExampleLedger ledger;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ledger;
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 1)
            ledger.reportType = line;
        else if (i == 2)
            ledger.formats = splitCsvLine(line);
        else if (i >= 4)
            ledger.lines << splitCsvLine(line);
    }
    return ledger;
}

inline double numberOf(const QString &text)
{
    return text::readNumber(text.toUtf8()).value_or(0.0);
}

// The ledger's totals grid counts the lines and sums each of the file's "T" columns,
// shown in that column's display format.
inline void checkTotals(const GridModel &totals, const ExampleLedger &file,
                        const QList<QStringList> &lines)
{
    QCOMPARE(totals.TextMatrix(1, 0), QString::number(lines.size()));
    const QList<int> marked = file.totalColumns();
    for (int k = 0; k < marked.size(); ++k) {
        double sum = 0;
        for (const QStringList &line : lines)
            sum += numberOf(line.value(marked[k]));
        QVERIFY2(qAbs(numberOf(totals.TextMatrix(1, k + 1)) - sum) < 0.005,
                 qPrintable(totals.TextMatrix(1, k + 1)));
        QCOMPARE(text::displayText(totals.TextMatrix(1, k + 1), totals.ColDataType(k + 1),
                                   totals.ColumnFormat(k + 1)),
                 text::formatNumber(sum, file.formats[marked[k]].split(QLatin1Char('|')).value(1)));
    }
}

// The last workbook of the program's workbook folder written since a time whose path
// holds a text; empty when there is none.
inline QString workbookWrittenSince(const QDateTime &before, const QString &holding = QString())
{
    QString xlsx;
    for (QDirIterator it(exporting::workbookFolder(), {QStringLiteral("*.xlsx")}); it.hasNext();) {
        const QString path = it.next();
        if (QFileInfo(path).lastModified() >= before && path.contains(holding))
            xlsx = path;
    }
    return xlsx;
}

// The tool tip of a cell, as the pointer resting over it asks for it; empty for none.
inline QString toolTipAt(GridView *view, int row, int col)
{
    view->ensureCellVisible(row, col);
    const QPoint at = view->cellCenter(row, col);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::text();
}

// A stored layout of the sales ledger's columns that moves Net to the front and hides
// Reference.
inline const QByteArray kSalesLayoutNetFirst = "0\xAC"
                                               "6>2|1\xAC"
                                               "2>3|1\xAC"
                                               "3>4|0\xAC"
                                               "4>5|1\xAC"
                                               "5>6|1\xAC"
                                               "7>7";

// The program run in a scratch folder of its own, which is also the user's profile
// folder: the boxes it shows are recorded and answered, its end is recorded.
class ScratchProgram
{
private:
    // Declared first: the folder goes only once the program has closed.
    QTemporaryDir m_dir;

public:
    ScratchProgram()
    {
        // The program as a user starts it: no developer tools.
        qunsetenv("TABULO_DEVELOPER");
        // No layout file of the user's: every ledger comes up with its columns in file
        // order.
        qputenv("USERPROFILE", QDir::toNativeSeparators(m_dir.path()).toLocal8Bit());
        // The program's own settings live in the folder too.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    RecordingMessages messages;
    EndRecorder ends;
    std::unique_ptr<MDImain> main;

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The user's layout file.
    QString storePath() const { return path(QStringLiteral("tabulo.dat")); }

    // Writes the user's layout file, CR LF after every line.
    bool writeStore(const QByteArrayList &lines) const
    {
        QFile file(storePath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const QByteArray &line : lines)
            file.write(line + "\r\n");
        return true;
    }

    // An empty file in the folder (made the first time).
    QString emptyFile(const QString &name) const
    {
        QString target = path(name);
        QFile file(target);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        return target;
    }

    // Starts the program with a command line, without waiting for it to be handled.
    // A program already running is closed first.
    MDImain &launch(const QStringList &arguments)
    {
        main.reset();
        main = startTabulo(arguments);
        return *main;
    }

    // Starts the program and waits for the command line to be handled; false when it
    // was not, or no analysis window came up.
    bool start(const QStringList &arguments)
    {
        main.reset();
        main = startTabulo(arguments);
        return main && QTest::qWaitFor([this] { return main->commandLineHandled() == 1; }) &&
               main->analysisWindow();
    }
};

// ScratchProgram with the example report and its ledgers copied into the folder.
class ExampleWindows : public ScratchProgram
{
public:
    ExampleWindows()
    {
        for (const char *name : {"report.csv", "ledgers/sales.csv", "ledgers/costofsales.csv",
                                 "ledgers/overheads.csv", "ledgers/other.csv"})
            copy(QLatin1String(name));
    }

    bool startReport() { return start({path(QStringLiteral("report.csv")), QStringLiteral("1")}); }
    // One of the example ledgers opened on its own.
    bool startLedger(const QString &name)
    {
        return start({path(QStringLiteral("ledgers/") + name), QStringLiteral("3")});
    }

    frmAnalyze &analysis() { return *main->analysisWindow(); }

    // A report of the folder made from the example report, each of its lines (without
    // its line break) turned into the lines written for it; the file's path, or an
    // empty text when it could not be written.
    QString writeReport(const QString &name,
                        const std::function<QByteArray(const QByteArray &line)> &lines)
    {
        QFile example(path(QStringLiteral("report.csv")));
        if (!example.open(QIODevice::ReadOnly))
            return {};
        QByteArray report;
        for (const QByteArray &line : example.readAll().split('\n')) {
            if (!line.isEmpty())
                report += lines(line);
        }
        example.close();
        QFile written(path(name));
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            written.write(report) != report.size())
            return {};
        return written.fileName();
    }

    GridView *shownView(GridModel &grid)
    {
        GridView *view = analysis().view(grid);
        if (!view->isVisible())
            (void)QTest::qWaitFor([view] { return view->isVisible(); });
        return view;
    }

    void click(GridModel &grid, int row, int col, Qt::KeyboardModifiers modifiers = {})
    {
        GridView *view = shownView(grid);
        view->ensureCellVisible(row, col);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->cellCenter(row, col));
    }

    // The two clicks of a double-click: the first moves the cursor as a click does.
    void doubleClick(GridModel &grid, int row, int col, Qt::KeyboardModifiers modifiers = {})
    {
        GridView *view = shownView(grid);
        view->ensureCellVisible(row, col);
        const QPoint at = view->cellCenter(row, col);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, modifiers, at);
    }

    // A drill's double-click on a figure. False when the grid's view did not come up.
    bool doubleClickFigure(GridModel &grid, int row, int col)
    {
        if (!shownView(grid)->isVisible())
            return false;
        doubleClick(grid, row, col);
        return true;
    }

    void rightClick(GridModel &grid, int row, int col)
    {
        GridView *view = shownView(grid);
        view->ensureCellVisible(row, col);
        const QPoint at = view->cellCenter(row, col);
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    }

    // A right-click on the cell, then the item chosen from the menu that opened; false
    // when the menu did not open or the item is hidden or disabled.
    bool chooseFromMenu(GridModel &grid, int row, int col, const char *item)
    {
        rightClick(grid, row, col);
        PopMenu &menu = *main->popmenu();
        if (!QTest::qWaitFor([&menu] { return menu.isVisible(); }))
            return false;
        QAction *action = menu.item(QLatin1String(item));
        menu.hide();
        if (!action || !action->isVisible() || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // The first shown data row whose column holds the text.
    static int findRow(const GridModel &grid, int col, const QString &text)
    {
        for (int row = 4; row < grid.Rows(); ++row) {
            if (!grid.RowHidden(row) && grid.TextMatrix(row, col) == text)
                return row;
        }
        return -1;
    }

    // The column headed so in the headings row, or -1.
    static int columnOf(const GridModel &grid, const QString &heading)
    {
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.TextMatrix(3, c) == heading)
                return c;
        }
        return -1;
    }

    static int visibleDataRows(const GridModel &grid)
    {
        int count = 0;
        for (int row = 4; row < grid.Rows(); ++row)
            count += grid.RowHidden(row) ? 0 : 1;
        return count;
    }

    // The data cells coloured as the cursor highlight and the selection colour them.
    static int selectionColouredCells(const GridModel &grid)
    {
        int count = 0;
        for (int row = grid.FixedRowCount(); row < grid.Rows(); ++row) {
            for (int col = grid.FixedColCount(); col < grid.Cols(); ++col) {
                const int colour = grid.backColour(row, col);
                count += colour == Colour::Yellow || colour == Colour::LightRed ||
                         colour == Colour::Green;
            }
        }
        return count;
    }

    // The report row of a group's own "Group" row (report column 0 the group number).
    int reportGroupRow(const QString &group)
    {
        GridModel &report = analysis().VSFlexGridReport();
        for (int row = 3; row < report.Rows(); ++row) {
            if (report.TextMatrix(row, 2) == QLatin1String("Group") &&
                report.TextMatrix(row, 0).trimmed() == group)
                return row;
        }
        return -1;
    }

    // The report's group of a code (column 0 of its code row).
    QString groupOfCode(const QString &code)
    {
        GridModel &report = analysis().VSFlexGridReport();
        for (int row = 3; row < report.Rows(); ++row) {
            if (report.TextMatrix(row, 2) == QLatin1String("Code") &&
                report.TextMatrix(row, 8) == code)
                return report.TextMatrix(row, 0).trimmed();
        }
        return {};
    }

    // Level 1 to Level 2 of a group by a double-click on the group's first figure;
    // false when Level 2 did not come up.
    bool openGroup(const QString &group)
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        if (analysis().CurrTab() != 1)
            analysis().selectPage(1);
        int row = -1;
        for (int r = 4; r < level1.Rows() && row < 0; ++r) {
            if (!level1.RowHidden(r) && level1.TextMatrix(r, 0) == QLatin1String("Group") &&
                level1.TextMatrix(r, 2).trimmed() == group)
                row = r;
        }
        if (row < 0)
            return false;
        doubleClickFigure(level1, row, 5);
        return analysis().CurrTab() == 2;
    }

private:
    void copy(const QString &name)
    {
        const QString target = path(name);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(QStringLiteral(TABULO_SOURCE_DIR "/examples/") + name, target);
    }
};

} // namespace tabulo::test
