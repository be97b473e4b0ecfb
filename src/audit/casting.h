#pragma once

#include "text/decimal.h"

#include <QString>

#include <vector>

namespace tabulo {
class GridModel;
}

// Casting a group on Level 2: the figures of the group's own line against the sum of
// its code lines, column by column, added up exactly. A report's rounding often leaves
// a difference in one column; the columns that do not cast are named with it.
namespace tabulo::audit {

struct CastColumn
{
    int column = -1; // the Level 2 grid's column
    QString heading;
    text::Amount groupFigure;
    text::Amount codesSum;
    text::Amount difference; // the group's figure less the sum of its codes
    QString problem;         // why the column cannot be cast; empty when it can
};

struct Casting
{
    bool hasGroupLine = false;
    int codeLines = 0;
    int columns = 0;                   // figure columns compared
    std::vector<CastColumn> differing; // the columns that differ or cannot be cast

    bool casts() const { return hasGroupLine && differing.empty(); }
    // "casts: ...", "does not cast: Jan 2026 differs by 0.01, ..." or why nothing
    // could be compared.
    QString words() const;

    // Where the words name a column that does not cast.
    struct NamedColumn
    {
        qsizetype start = 0;
        qsizetype length = 0;
        int column = -1; // the Level 2 grid's column
    };
    std::vector<NamedColumn> namedColumns() const;

private:
    QString wordsNaming(std::vector<NamedColumn> *named) const;
};

// The row of the group's own "Group" line on a Level 2 grid; -1 when it has none.
int level2GroupRow(const GridModel &level2);

// The Level 2 grid as built: data from row 4, the group's own "Group" line last, code
// lines typed "Code" in column 0, figures in the numeric columns from column 5. Empty
// cells count as nothing.
Casting castLevel2(const GridModel &level2);

} // namespace tabulo::audit
