/*
 * Sorts report rows within sections, where a coloured cell in the last column marks the row that
 * separates one section from the next. The sort kind is chosen once from the column's content,
 * then either the section around the menu row or each section in turn is sorted. The context
 * carries the menu row from one section to the next and receives the caption.
 */
#include "filtering/levelsort.h"

#include "core/messages.h"
#include "grid/gridrows.h"
#include "grid/selectioncolours.h"
#include "text/values.h"

#include <algorithm>

namespace tabulo::filtering {

namespace {

constexpr int kFirstCaptionCol = 5;

bool knownTag(QStringView tag)
{
    return tag == u"0" || tag == u"1" || tag == u"2" || tag == u"3";
}

} // namespace

bool isSectionBoundary(const GridModel &grid, int row)
{
    const int colour = grid.backColour(row, grid.Cols() - 1);
    return colour != Colour::None && colour != Colour::White;
}

// Walks down and then up from the given row, stopping short of a boundary on either side. From row
// 7 with boundaries at 4 and 10 the section is rows 5 to 9. A row that is itself a boundary comes
// back as a section of one row.
Section findSection(GridModel &grid, int row)
{
    // Boundaries are read from back colours, so selection colours have to go first.
    clearSelectionColours(grid);
    Section section{row, row, true};
    const int lastRow = grid.Rows() - 1;
    for (int r = row; r <= lastRow; ++r) {
        if (isSectionBoundary(grid, r))
            break;
        section.lastRow = r;
    }
    for (int r = row; r >= kFirstDataRow; --r) {
        if (isSectionBoundary(grid, r))
            break;
        section.firstRow = r;
    }
    // The section ends just above the grid's final row, which is then the boundary, and no section
    // can follow.
    if (section.lastRow == lastRow - 1)
        section.moreSections = false;
    return section;
}

std::optional<SortSetting> levelSortSetting(QChar sortOrder, GridModel &grid, int col,
                                            QStringView tag)
{
    if (!knownTag(tag)) {
        showMessage(QStringLiteral("borked"));
        return std::nullopt;
    }
    const bool ascending = sortOrder == QLatin1Char('A');
    // The first data cell with a text decides: a report often opens with a heading
    // line without figures, whose empty cell would have figures sorted as texts.
    QString first;
    for (int row = kFirstDataRow; row < grid.Rows() && first.isEmpty(); ++row)
        first = grid.TextMatrix(row, col);
    if (text::readsAsNumber(first))
        return ascending ? SortSetting::NumericAscending : SortSetting::NumericDescending;
    if (text::readsAsDate(first)) {
        // Choosing a sort for dates also changes the grid: the column is typed as Date for the
        // general sort.
        grid.setColDataType(col, text::DataType::Date);
        return ascending ? SortSetting::GeneralAscending : SortSetting::GeneralDescending;
    }
    return ascending ? SortSetting::TextAscendingNoCase : SortSetting::TextDescendingNoCase;
}

// For a column headed Amount, order D and a partial sort this gives "Partially Sorted by Amount
// (Descending)".
QString levelSortCaptionText(QChar sortOrder, const QString &heading, bool partially)
{
    QString caption = partially ? QStringLiteral("Partially ") : QString();
    caption += QStringLiteral("Sorted by ");
    caption += heading.isEmpty() ? QStringLiteral("Title") : heading;
    caption += sortOrder == QLatin1Char('D') ? QStringLiteral(" (Descending)")
                                             : QStringLiteral(" (Ascending)");
    return caption;
}

bool sortLevel(QChar sortOrder, GridModel &grid, LevelSortContext &context, bool AllSections)
{
    const int col = context.menuCol;
    const int rows = grid.Rows();
    if (col < 0 || col >= grid.Cols() || rows <= kFirstDataRow)
        return false;
    // Settled before drawing is switched off, so this early return has no grid state to restore.
    const std::optional<SortSetting> setting = levelSortSetting(sortOrder, grid, col, context.tag);
    if (!setting)
        return false;

    const bool drawing = grid.DrawingEnabled();
    grid.setDrawingEnabled(false);
    if (AllSections)
        context.menuRow = kFirstDataRow;
    context.levelSortCaption = levelSortCaptionText(sortOrder, grid.TextMatrix(kHeadingRow, col),
                                                    context.hasSections && !AllSections);

    const int finalRow = rows - 1;
    grid.setRowIsSubtotal(finalRow, true);
    // The row count check above ensures the lower bound does not exceed the upper one, as
    // std::clamp requires.
    context.menuRow = std::clamp(context.menuRow, kFirstDataRow, finalRow);
    for (;;) {
        const Section section = findSection(grid, context.menuRow);
        // The final row keeps its place whatever the grid does with subtotal rows.
        const int last = std::min(section.lastRow, finalRow - 1);
        // A single row needs no sorting. When the section is just the final row, last falls below
        // firstRow and the block is skipped too.
        if (last > section.firstRow) {
            grid.SelectRange(section.firstRow, col, last, col);
            grid.SortSelection(*setting);
        }
        // Steps over the boundary row: a section ending at row 9 has its boundary at 10, so the
        // next search starts at 11. Landing inside a section does no harm, since findSection also
        // looks upwards.
        context.menuRow = section.lastRow + 2;
        if (!AllSections || context.menuRow >= rows || !context.hasSections ||
            !section.moreSections)
            break;
    }

    // The cursor on the first row of the sort column, as the one selected cell: the
    // sections' blocks selected for sorting leave no selection behind.
    grid.SelectRange(kFirstDataRow, col);
    grid.setRowHidden(kCaptionRow, false);
    for (int c = kFirstCaptionCol; c < grid.Cols(); ++c)
        grid.setTextMatrix(kCaptionRow, c, context.levelSortCaption);
    clearSelectionColours(grid);
    // Puts back the state found on entry, so a caller that had drawing off keeps it off.
    grid.setDrawingEnabled(drawing);
    return true;
}

} // namespace tabulo::filtering
