#pragma once

#include "grid/gridmodel.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

// Sorting of the level grids (Level 1, Level 2, Level 1/2). A level grid is divided into
// sections by its coloured rows (the "Group" and "Formula" rows); a sort reorders rows
// within a section only, never across a coloured row, and the grid's last row (the
// report's final row) never moves. Level sorts are not recorded and cannot be undone.
namespace tabulo::filtering {

struct Section
{
    int firstRow = 0;
    int lastRow = 0;
    bool moreSections = true;
    bool operator==(const Section &) const = default;
};

// What a level sort reads and writes besides the grid: the analysis window's menuRow
// (moved by the sort), menuCol (the sort column) and levelSortCaption, and the
// program-wide hasSections of the last Level 1/2 or Level 1 menu.
struct LevelSortContext
{
    LevelSortContext(int &menuRowRef, int sortColumn, bool sections, QString &caption,
                     QString levelTag)
        : menuRow(menuRowRef), menuCol(sortColumn), hasSections(sections),
          levelSortCaption(caption), tag(std::move(levelTag))
    {
    }

    int &menuRow;
    int menuCol = 0;
    bool hasSections = false;
    QString &levelSortCaption;
    // The pop-up menu's level tag ("0" to "3").
    QString tag;
};

// A row ends a section when its cell in the last column has a colour of its own
// other than white.
bool isSectionBoundary(const GridModel &grid, int row);

// The section around row: clears the selection colours first, then walks down and up
// from the row to the nearest boundaries (a boundary row alone is a section of its own).
Section findSection(GridModel &grid, int row);

// The sort setting for the sort column, from its first data cell: numeric when it reads
// as a number, general (by date, and the column is typed as date) when it reads as a
// date, text ignoring case otherwise. A tag other than "0" to "3" shows "borked" and
// gives no setting.
std::optional<SortSetting> levelSortSetting(QChar sortOrder, GridModel &grid, int col,
                                            QStringView tag);

// Sorts the section around menuRow, or with AllSections every section from the first
// data row down, on menuCol; writes levelSortCaption into row 2 from column 5, puts the
// cursor on row 4 of the sort column and clears the selection colours. Returns false,
// changing nothing, when the tag is unknown. With AllSections false only the clicked
// row's section is sorted.
bool sortLevel(QChar sortOrder, GridModel &grid, LevelSortContext &context,
               bool AllSections = false);

// "Partially " (a section of a grid with sections), "Sorted by ", the heading or
// "Title", and the direction.
QString levelSortCaptionText(QChar sortOrder, const QString &heading, bool partially);

} // namespace tabulo::filtering
