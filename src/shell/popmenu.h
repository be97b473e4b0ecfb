#pragma once

#include <QMenu>

// The context menu of the level grids, one menu of the main window shared by the four
// grids. Before it opens, the pressed grid's handler prepares it: the cell it was
// opened for, the captions that quote the column heading or the cell, the items that
// fit the grid, and the grid's level in its Tag ("0" Level 1/2, "1" Level 1, "2" Level
// 2, "3" ledger), from which the menu commands learn which grid they act on.
namespace tabulo {

class GridModel;
struct AnalysisState;
struct ProgramState;

class PopMenu final : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)

public:
    explicit PopMenu(QWidget *parent = nullptr);
    PopMenu(const PopMenu &) = delete;
    PopMenu &operator=(const PopMenu &) = delete;

    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // The item with that name (correct, sortasc, ..., showSortFilterOptions).
    QAction *item(const QString &name) const;

private:
    QString m_tag;
};

// The levels of the grids, as the Tag carries them.
enum class GridLevel { Level12 = 0, Level1 = 1, Level2 = 2, Ledger = 3 };

// Mouse buttons as the grids report them.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// The cell a menu is prepared for: the mouse cell of a press, or the cursor cell for the
// menu keys (the context-menu key, Shift+F10), wherever the pointer is.
enum class MenuCell { Mouse, Cursor };

// Prepares the menu for a press on a report-level grid (Level 1/2, 1 or 2) and returns
// whether the menu is to be opened (a right-click on a data row).
bool prepareLevelMenu(PopMenu &menu, GridModel &grid, GridLevel level, int button,
                      AnalysisState &analysis, ProgramState &program,
                      MenuCell cell = MenuCell::Mouse);

// Prepares the menu for a press on the ledger grid; x + y = 0 (a press without a
// position) prepares it for the cursor cell, as MenuCell::Cursor does; a mouse press
// outside the cells prepares nothing. Moves the ledger's cursor to the cell. Returns
// whether the menu is to be opened.
bool prepareLedgerMenu(PopMenu &menu, GridModel &grid, int button, int x, int y,
                       AnalysisState &analysis, ProgramState &program,
                       MenuCell cell = MenuCell::Mouse);

// Chooses the sort items for a Level 1/2 or Level 1 grid: the section and report items
// when it has section rows (hasSections), the plain pair otherwise.
void chooseSortItems(PopMenu &menu, const GridModel &grid, ProgramState &program);

// A grid has section rows when a row from 4 to the second-to-last has a last cell with
// a back colour of its own.
bool gridHasSections(const GridModel &grid);

} // namespace tabulo
