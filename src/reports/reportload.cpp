/*
 * Loads a delimited report into the report grid and turns its lines into the level grids.
 * loadReport reads the file and runs the level builds, which call back into fillLevelGrid; that
 * applies the column formats, copies the lines belonging to the grid's level, then colours and
 * hides rows. The last character of a grid's Name decides which level it shows. LevelState carries
 * a format error from a fill back to loadReport, while a fill that ended the program makes its
 * callers stop at once.
 */
#include "reports/reportload.h"

#include "core/messages.h"
#include "core/programend.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/levels.h"
#include "reports/reportlayout.h"
#include "reports/reportshost.h"
#include "reports/textutil.h"

#include <algorithm>
#include <iterator>

namespace tabulo::reports {

namespace {

bool equals(QByteArrayView text, const char *word)
{
    return text == QByteArrayView(word);
}

} // namespace

QString wrongPipesMessage(int reportColumn)
{
    return QStringLiteral("Wrong number of pipes in colformat for column ") +
           QString::number(reportColumn);
}

QString extraColumnMessage()
{
    return QStringLiteral("One of your data rows may have an extra column - eg unquoted strings "
                          "with commas cause this");
}

QString cannotOpenReportMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open the report file %1: %2").arg(path, reason);
}

int levelDigit(const GridModel &grid)
{
    // "VSFlexGridL1" gives 1 and "VSFlexGridL0", the Level 1/2 grid, gives 0. The -1 for other
    // names matches no level test and no subtotal look.
    const QString name = grid.Name();
    if (name.isEmpty())
        return -1;
    const QChar last = name.back();
    if (last >= QLatin1Char('0') && last <= QLatin1Char('2'))
        return last.unicode() - '0';
    return -1;
}

bool loadReport(const QString &path, ReportGrids grids, LevelState &state, ReportsHost &host)
{
    QString error;
    if (!grids.report.LoadDelimitedFile(localPath(path), &error)) {
        const QString message = cannotOpenReportMessage(path, error);
        showMessage(message);
        // The waiting page must not go on promising a report.
        host.setWaitCaption(nothingShownCaption(message));
        return false;
    }
    // The empty row after the final line break.
    const int last = grids.report.Rows() - 1;
    // last is both the index of the final row and the row count without it: with 51 rows,
    // setRows(50) drops row 50. One row at most is dropped, and only when each of its cells is
    // empty.
    if (last >= 0) {
        bool empty = true;
        for (int c = 0; c < grids.report.Cols() && empty; ++c)
            empty = grids.report.isEmptyCell(last, c);
        if (empty)
            grids.report.setRows(last);
    }
    // False here means that the program was ended. A malformed column format still returns true
    // and is told by reportFormatError, which is why that flag is tested before Level 1/2 is
    // built.
    if (!buildLevel1(grids.report, grids.level1, state, host))
        return false;
    if (!state.reportFormatError) {
        host.processPendingEvents();
        if (!buildLevel12(grids.report, grids.level12, state, host))
            return false;
    }
    return true;
}

FillResult fillLevelGrid(GridModel &grid, const GridModel &report, LevelState &state,
                         ReportsHost &host)
{
    const int level = levelDigit(grid);
    // The fit must come before the format cells are read, so that a width given there replaces the
    // fitted one. It measures what the grid holds on entry, which is why the builds fill a second
    // time once the headings are written.
    grid.setFitMode(FitMode::Widths);
    if (grid.Cols() > 0)
        grid.FitToContents(0, grid.Cols() - 1);
    // A report without value columns still gives the five fixed columns.
    grid.setCols(std::max(report.Cols() - kColumnShift, kColumnShift));
    if (grid.Rows() < kFirstDataRow)
        grid.setRows(kFirstDataRow);

    // Report column 8 lands in level column 3, column 9 in 4, and so on. The text and title
    // columns therefore need valid format cells just as the figures do.
    for (int i = ReportColumn::Text; i < report.Cols(); ++i) {
        const QString heading = cellText(report, 2, i);
        const int c = i - kColumnShift;
        grid.setTextMatrix(kHeadingRow, c, heading);
        const ColumnFormatCell format = parseColumnFormatCell(cellText(report, 1, i));
        // A valid cell has exactly three pipes, as in "#|0.00|1200|". An empty cell counts as one
        // field and fails too; without a heading it is taken for a column that an overlong data
        // row has added. The return comes before any report line is copied.
        if (format.fieldCount != 4) {
            showMessage(heading.isEmpty() ? extraColumnMessage() : wrongPipesMessage(i));
            host.selectPage(Page::ReportData);
            state.reportFormatError = true;
            return FillResult::FormatError;
        }
        const std::optional<int> type = dataTypeOf(format.type);
        if (!type) {
            showMessage(QStringLiteral("invalid column type on column") + heading);
            endProgram(1);
            return FillResult::ProgramEnded;
        }
        grid.setColDataType(c, *type);
        if (*type != text::DataType::Text)
            grid.setColumnFormat(c, format.format);
        // Word wrap is set for the grid, not for a column, so the last column that gives a width
        // decides it.
        if (format.width) {
            grid.setColWidth(c, *format.width);
            grid.setWrapText(format.wrap);
        }
    }

    const int reportRows = report.Rows();
    const int cols = grid.Cols();
    // Room is made once for every report line, as if all were kept; the surplus is cut off after
    // the copy.
    const int candidates = std::max(0, reportRows - kFirstReportRow);
    if (grid.Rows() < kFirstDataRow + candidates)
        grid.setRows(kFirstDataRow + candidates);
    int n = kFirstDataRow;
    for (int r = kFirstReportRow; r < reportRows; ++r) {
        // A row whose level is not a whole number belongs to no level.
        const std::optional<int> rowLevel = wholeNumber(cellUtf8(report, r, ReportColumn::Level));
        if (!rowLevel)
            continue;
        // Level 1 takes lines of level 1 or lower and Level 2 those of level 2 or lower. The Level
        // 1/2 grid, digit 0, passes both tests and takes every line whose level is a whole number.
        if ((level == 1 || level == 2) && *rowLevel > level)
            continue;
        const QByteArrayView group = cellUtf8(report, r, ReportColumn::Group);
        if (level == 2) {
            const std::optional<int> groupNumber = wholeNumber(group);
            if (!groupNumber || *groupNumber != state.groupNumber)
                continue;
        }
        const QByteArrayView type = cellUtf8(report, r, ReportColumn::Type);
        // Constants, and Level 1 lines without a group, show their labels but no figures. Figures
        // still standing in a reused row are emptied below, not merely skipped.
        const bool labelsOnly = equals(type, "Constant") || (level == 1 && group.isEmpty());

        // Every copied row starts without a hidden flag or subtotal mark of its own.
        grid.setRowHidden(n, false);
        grid.setRowIsSubtotal(n, false);
        grid.setTextUtf8(n, LevelColumn::Type, type);
        // In Level 2 the group's own row gets "N" whatever flag the report gives it; other rows
        // keep the report's flag.
        grid.setTextUtf8(n, LevelColumn::DrillFlag,
                         level == 2 && equals(type, "Group")
                             ? QByteArrayView("N")
                             : cellUtf8(report, r, ReportColumn::DrillFlag));
        grid.setTextUtf8(n, LevelColumn::Code, cellUtf8(report, r, ReportColumn::Code));
        grid.setTextUtf8(n, LevelColumn::Text, cellUtf8(report, r, ReportColumn::Text));
        grid.setTextUtf8(n, LevelColumn::Title, cellUtf8(report, r, ReportColumn::Title));
        for (int c = LevelColumn::Title + 1; c < cols; ++c) {
            if (!labelsOnly)
                grid.setTextUtf8(n, c, cellUtf8(report, r, c + kColumnShift));
            else if (!grid.isEmptyCell(n, c))
                grid.setTextUtf8(n, c, QByteArrayView());
        }
        ++n;
    }
    // n is one past the last copied row, so this removes the room of skipped lines and rows left
    // from a longer fill.
    grid.setRows(n);

    colourLevelRows(grid);
    hideBlankRuns(grid);
    // The host may call hasSectionRows here, which reads back colours, so the colouring has to be
    // done by now.
    host.levelGridColoured(grid);
    return FillResult::Filled;
}

void colourLevelRows(GridModel &grid)
{
    // The rows of each level that show as subtotals, by their row type.
    struct SubtotalLook
    {
        int level;
        const char *type;
        int colour;
        bool bold;
    };
    // A pair of level and type not listed stays plain: a "Group" row is grey in Level 1/2 and
    // Level 2 but has no look in Level 1.
    static constexpr SubtotalLook kLooks[] = {
        {0, "Group", Colour::LightGrey, false},
        {0, "Formula", Colour::InactiveBorder, true},
        {1, "Formula", Colour::LightGrey, true},
        {2, "Group", Colour::LightGrey, true},
    };
    const int level = levelDigit(grid);
    const int last = grid.Cols() - 1;
    if (last < 0)
        return;
    for (int r = kFirstDataRow + 1; r < grid.Rows(); ++r) {
        const QByteArrayView type = grid.textUtf8(r, 0);
        const auto look = std::find_if(std::begin(kLooks), std::end(kLooks), [&](const auto &l) {
            return l.level == level && equals(type, l.type);
        });
        if (look == std::end(kLooks))
            continue;
        // The colour must reach the last column, since hasSectionRows looks only there.
        grid.setBackColour(r, 0, r, last, look->colour);
        if (look->bold)
            grid.setBold(r, 0, r, last, true);
        grid.setRowIsSubtotal(r, true);
    }
}

void hideBlankRuns(GridModel &grid)
{
    // With empty types in rows 4, 5 and 6 and "Formula" in row 7, rows 4 and 5 are hidden and row
    // 6 stays as a single blank line.
    for (int r = kFirstDataRow; r + 1 < grid.Rows(); ++r) {
        if (grid.isEmptyCell(r, 0) && grid.isEmptyCell(r + 1, 0))
            grid.setRowHidden(r, true);
    }
}

bool hasSectionRows(const GridModel &grid)
{
    const int last = grid.Cols() - 1;
    if (last < 0)
        return false;
    // The last row is not looked at, so a grid whose only coloured row is its last has no section
    // rows.
    for (int r = kFirstDataRow; r <= grid.Rows() - 2; ++r) {
        if (grid.backColour(r, last) != 0)
            return true;
    }
    return false;
}

} // namespace tabulo::reports
