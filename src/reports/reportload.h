#pragma once

#include <QString>

namespace tabulo {
class GridModel;
}

namespace tabulo::reports {

class ReportsHost;

// The analysis window's values that the level builds read and write.
struct LevelState
{
    bool developerMode = false;
    bool reportFormatError = false;
    int groupNumber = 0;
    QString groupTitle;
    QString levelSortCaption;
};

// The grids of a report: the report grid and the three level grids.
struct ReportGrids
{
    GridModel &report;
    GridModel &level1;  // VSFlexGridL1
    GridModel &level12; // VSFlexGridL0
    GridModel &level2;  // VSFlexGridL2
};

enum class FillResult {
    Filled,
    FormatError,  // a column format cell is malformed; page 5 shown
    ProgramEnded, // an invalid column type ended the program
};

// Message texts of the report load.
QString wrongPipesMessage(int reportColumn);
QString extraColumnMessage();
QString cannotOpenReportMessage(const QString &path, const QString &reason);

// Loads the report file into the report grid, then builds Level 1 and (when the
// column formats are sound) Level 1/2. Returns false when the file cannot be read
// (message shown, grids unchanged) or the program was ended.
bool loadReport(const QString &path, ReportGrids grids, LevelState &state, ReportsHost &host);

// Fits the level grid's columns, parses the report's column format cells, copies the
// rows of the grid's level (told by the last character of its Name), colours them and
// hides blank runs.
FillResult fillLevelGrid(GridModel &grid, const GridModel &report, LevelState &state,
                         ReportsHost &host);
// Colours the section rows of a level grid from row 5 on.
void colourLevelRows(GridModel &grid);
// Hides every row of a run of rows with an empty type except its last.
void hideBlankRuns(GridModel &grid);
// Whether a data row from row 4 to the next-to-last has a back colour of its own in
// the last column: the test that chooses the section sort items of the pop-up menu.
bool hasSectionRows(const GridModel &grid);

// The level digit of a level grid: the last character of its Name (0, 1 or 2); -1
// for another grid.
int levelDigit(const GridModel &grid);

} // namespace tabulo::reports
