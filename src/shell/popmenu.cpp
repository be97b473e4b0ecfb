/*
 * Builds the shared context menu from a fixed table and fits it to the pressed cell before each
 * opening. The two prepare functions record the cell in the analysis state, rewrite the captions,
 * show or hide items and set the tag; their result says whether the menu should open. As one menu
 * object serves several grids, whatever a preparation leaves visible stays so until another one
 * changes it.
 */
#include "popmenu.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "shell/programstate.h"

namespace tabulo {
namespace {

// One row of the menu's table. The name becomes the action's object name, by which item() finds
// it; separators are named too, so that they can be hidden along with the items around them.
struct ItemDefinition
{
    const char *name;
    const char *caption; // nullptr: a separator
};

constexpr ItemDefinition kItems[] = {
    {"correct", "Correct line"},
    {"sortasc", "Sort Ascending"},
    {"sectionAsc", "Sort Ascending (Just this section)"},
    {"reportAsc", "Sort Ascending (All Report)"},
    {"sortdesc", "Sort Descending"},
    {"sectionDesc", "Sort Descending (Just this section)"},
    {"reportDesc", "Sort Descending (All Report)"},
    {"sepf1", nullptr},
    {"filterField", "Filter on this field"},
    {"exFilter", "Filter Excluding this field"},
    {"filterBack", "Remove Last Filter"},
    {"removefilter", "Remove All Filters"},
    {"sepf2", nullptr},
    {"showSortFilterOptions", "More Options"},
};

// Names without an item are skipped silently, so a misspelt name changes nothing and raises no
// error.
void setShown(const PopMenu &menu, std::initializer_list<const char *> names, bool shown)
{
    for (const char *name : names) {
        if (QAction *action = menu.item(QLatin1String(name)))
            action->setVisible(shown);
    }
}

void setCaption(const PopMenu &menu, const char *name, const QString &caption)
{
    if (QAction *action = menu.item(QLatin1String(name)))
        action->setText(caption);
}

} // namespace

PopMenu::PopMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("popmenu"));
    setTitle(QStringLiteral("popmenu"));
    for (const ItemDefinition &definition : kItems) {
        QAction *action =
            definition.caption ? addAction(QString::fromUtf8(definition.caption)) : addSeparator();
        action->setObjectName(QLatin1String(definition.name));
    }
    // The form's one hidden item.
    item(QStringLiteral("correct"))->setVisible(false);
}

QAction *PopMenu::item(const QString &name) const
{
    for (QAction *action : actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// The last row is left out: with 10 rows, counted from 0, the loop ends at row 8. A grid without
// columns, or with too few rows, has no sections.
bool gridHasSections(const GridModel &grid)
{
    const int lastCol = grid.Cols() - 1;
    if (lastCol < 0)
        return false;
    for (int row = kFirstDataRow; row <= grid.Rows() - 2; ++row) {
        if (grid.backColour(row, lastCol) != Colour::None)
            return true;
    }
    return false;
}

// The cell is recorded before it is checked, so after a press outside the cells menuRow or menuCol
// holds -1.
bool prepareLevelMenu(PopMenu &menu, GridModel &grid, GridLevel level, int button,
                      AnalysisState &analysis, ProgramState &program, MenuCell cell)
{
    const bool cursor = cell == MenuCell::Cursor;
    analysis.menuCol = cursor ? grid.CursorCol() : grid.MouseCellCol();
    analysis.menuRow = cursor ? grid.CursorRow() : grid.MouseCellRow();
    if (analysis.menuRow == -1 || analysis.menuCol == -1)
        return false;

    QString heading = grid.TextMatrix(kHeadingRow, analysis.menuCol);
    if (heading.isEmpty())
        heading = QStringLiteral("Title");
    setCaption(menu, "sortasc", QStringLiteral("Sort ascending on ") + heading);
    setCaption(menu, "sortdesc", QStringLiteral("Sort descending on ") + heading);
    setShown(menu,
             {"filterBack", "filterField", "exFilter", "correct", "removefilter",
              "showSortFilterOptions", "sepf1", "sepf2"},
             false);
    menu.setTag(QString::number(int(level)));

    // A left press or a press on a heading row ends here with captions and tag already renewed,
    // but with hasSections and the sort items untouched.
    if (analysis.menuRow < kFirstDataRow || button != kRightButton)
        return false;
    // Level 2 keeps whichever sort items the previous menu showed, and hasSections
    // keeps the value the last Level 1/2 or Level 1 menu gave it.
    if (level != GridLevel::Level2)
        chooseSortItems(menu, grid, program);
    return true;
}

// The answer is stored as well as used, so that hasSections agrees with the set of sort items on
// view. The two sets exclude each other.
void chooseSortItems(PopMenu &menu, const GridModel &grid, ProgramState &program)
{
    program.hasSections = gridHasSections(grid);
    setShown(menu, {"sectionAsc", "reportAsc", "sectionDesc", "reportDesc"}, program.hasSections);
    setShown(menu, {"sortasc", "sortdesc"}, !program.hasSections);
}

// The mouse cell is checked first, so a press outside the cells leaves the recorded cell, the
// captions and the tag as they were, unlike in prepareLevelMenu.
bool prepareLedgerMenu(PopMenu &menu, GridModel &grid, int button, int x, int y,
                       AnalysisState &analysis, ProgramState &program, MenuCell cell)
{
    const bool cursor = cell == MenuCell::Cursor;
    if (!cursor && (grid.MouseCellRow() == -1 || grid.MouseCellCol() == -1))
        return false;
    if (cursor || x + y == 0) {
        analysis.menuCol = grid.CursorCol();
        analysis.menuRow = grid.CursorRow();
    } else {
        analysis.menuCol = grid.MouseCellCol();
        analysis.menuRow = grid.MouseCellRow();
    }
    program.ledgerMenuCol = analysis.menuCol;
    program.ledgerMenuRow = analysis.menuRow;

    // A level menu may have hidden these items in the shared menu, so each one the ledger needs is
    // shown again explicitly.
    setShown(menu,
             {"filterBack", "filterField", "exFilter", "removefilter", "showSortFilterOptions",
              "sepf1", "sepf2", "sortasc", "sortdesc"},
             true);
    setShown(menu, {"correct", "sectionAsc", "reportAsc", "sectionDesc", "reportDesc"}, false);

    // Each move raises the cursor notification, so the ledger's highlight follows.
    if (analysis.menuRow >= kFirstDataRow)
        grid.setCursorRow(analysis.menuRow);
    // Columns 0 and 1 don't take the cursor: a press on column 1 keeps the old cursor column,
    // while menuCol still says 1 and the captions quote column 1.
    if (analysis.menuCol > 1)
        grid.setCursorCol(analysis.menuCol);

    const QString heading = grid.TextMatrix(kHeadingRow, analysis.menuCol);
    setCaption(menu, "sortasc", QStringLiteral("Sort ascending on ") + heading);
    setCaption(menu, "sortdesc", QStringLiteral("Sort descending on ") + heading);
    setCaption(menu, "filterField",
               QStringLiteral("Filter on '") + grid.TextMatrix(analysis.menuRow, analysis.menuCol) +
                   QLatin1Char('\''));
    // The number of GridLevel::Ledger, written out as text.
    menu.setTag(QStringLiteral("3"));

    // Decided last: a left press also moves the cursor and renews the menu, and only the opening
    // is withheld.
    return analysis.menuRow >= kFirstDataRow && button == kRightButton;
}

} // namespace tabulo
