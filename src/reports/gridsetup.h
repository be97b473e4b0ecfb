#pragma once

namespace tabulo {
class GridModel;
}

namespace tabulo::reports {

// Grid names; the level grids are told apart by the last character of their name.
inline constexpr const char *kLevel12GridName = "VSFlexGridL0";
inline constexpr const char *kLevel1GridName = "VSFlexGridL1";
inline constexpr const char *kLevel2GridName = "VSFlexGridL2";
inline constexpr const char *kLedgerGridName = "VSFlexGridL3";
inline constexpr const char *kTotalsGridName = "vsFlexGridL3Total";
inline constexpr const char *kReportGridName = "VSFlexGridReport";

// The font of every grid of the analysis window: "MS Sans Serif" at 8.25 points,
// the desktop's sans-serif font where it is missing.
void setGridFont(GridModel &grid);

// Each sets up one grid of the analysis window when the window creates it: name,
// font, fixed rows and columns and what the user may do with it.
// level: 0 for Level 1/2, 1 for Level 1, 2 for Level 2.
void setupLevelGrid(GridModel &grid, int level);
// Also installs the ledger's cell-changed handler (ledgerCellChanged).
void setupLedgerGrid(GridModel &grid);
void setupTotalsGrid(GridModel &grid);
void setupReportGrid(GridModel &grid);

} // namespace tabulo::reports
