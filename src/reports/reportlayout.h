#pragma once

namespace tabulo::reports {

// The report grid, as the report file lays it out: heading lines first (column formats
// in row 1, column titles in row 2), then one row a report line.
constexpr int kFirstReportRow = 3;
namespace ReportColumn {
constexpr int Group = 0;
constexpr int Level = 1;
constexpr int Type = 2;
constexpr int DrillFlag = 3;
constexpr int Code = 4;
constexpr int LedgerFile = 5;
constexpr int Text = 8;
constexpr int Title = 9;
} // namespace ReportColumn

// The level grids built from it: the line's type, drill flag, code, text and title,
// then the figures. Level-grid column c, from the text on, shows report column c + 5.
namespace LevelColumn {
constexpr int Type = 0;
constexpr int DrillFlag = 1;
constexpr int Code = 2;
constexpr int Text = 3;
constexpr int Title = 4;
} // namespace LevelColumn
constexpr int kColumnShift = ReportColumn::Text - LevelColumn::Text;

} // namespace tabulo::reports
