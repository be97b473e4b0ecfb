#pragma once

#include "audit/tieout.h"
#include "text/decimal.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tabulo {
class GridModel;
}

// The whole report tied out: every code figure that drills, in every figure column,
// against the ledger lines a drill on it would bring in, added up as the tie-out adds
// them, without loading a ledger into a grid. Each ledger file is read once for all of
// its codes and columns; nothing is written and nothing shown changes. One relation of
// the marked columns stands for each report type: the one remembered for it, otherwise
// the one that ties the most of its figures. A figure that ties only in another relation
// does not count as tied.
namespace tabulo::audit {

// One figure of a code in one report column, as the check found it.
struct FigureCheck
{
    enum class Verdict {
        Ties,         // equal to the cent in the report type's relation
        Differs,      // the report type's relation gives another total
        TiesOnlyAs,   // another relation than the report type's ties
        CannotTieOut, // no ledger to read, or no amount to compare
    };
    Verdict verdict = Verdict::CannotTieOut;
    int reportRow = -1; // the first report line of the group that carries the code
    QString groupKey;   // the group field of that line, trimmed
    QString groupTitle;
    QString code; // as the report holds it
    QString description;
    int reportColumn = -1;
    QString columnHeading;
    QString figureText;      // the report's cell, as stored
    text::Amount figure;     // a blank figure is zero
    text::Amount total;      // Differs: the ledger's total in the relation
    text::Amount difference; // Differs: the total less the figure
    QString relation;        // the relation compared; TiesOnlyAs: the one that ties
    QString reason;          // CannotTieOut
    QString ledgerFile;
    QString reportType;
    int lines = 0; // the ledger lines a drill on the figure brings in

    // "ties only as Debit - Credit", "differs by 0.01 as Net" or the reason.
    QString words() const;
};

struct ReportTieOut
{
    int figures = 0; // every figure checked
    int codes = 0;   // the codes they belong to
    int tied = 0;
    std::vector<FigureCheck> notTied; // in the report's order, column by column
    // The relation that stood for each report type, by its name.
    QHash<QString, QString> relations;

    bool allTie() const { return figures > 0 && notTied.empty(); }
    // "All 7,248 figures of 1,208 codes tie out" or "3 of 7,248 figures of 1,208
    // codes do not tie out"; "The report has no code figure that drills" for none.
    QString summary() const;
};

// The report grid as loaded; reportFolder: the folder of the report file, for ledger
// folders that are not absolute; remembered: the relation that tied last for each report
// type. How many figures are done goes to the checkpoints' progress bar.
ReportTieOut tieOutReport(const GridModel &report, const QString &reportFolder,
                          const TiedRelations &remembered);

// The figures that do not tie out as a grid laid out as the level grids are, for the
// screen, the print and the workbook: the report's title in row 0, "Tie out of the whole
// report: " and the summary in row 1, the relations compared in row 2 (the caption row,
// which the workbook leaves empty), the headings in row 3 and one figure a row from row 4,
// in the columns below (columns 0 to 2 hidden). The figure, the ledger total and the
// difference are numeric columns; a figure that is no amount keeps its text.
namespace TieOutColumn {
constexpr int Group = 3;
constexpr int Code = 4;
constexpr int Description = 5;
constexpr int Column = 6;
constexpr int Figure = 7;
constexpr int Total = 8;
constexpr int Difference = 9;
constexpr int Why = 10;
constexpr int Count = 11;
} // namespace TieOutColumn
void fillTieOutGrid(const ReportTieOut &result, const QString &reportTitle, GridModel &grid);
// "Tie out of the whole report".
QString tieOutTitle();
// The relation that stood for each report type: "NLDETAIL: Net; NLSUMMARY: Credit - Debit".
QString relationsText(const ReportTieOut &result);

// The report columns whose figures are checked: from the first value column on, those
// whose format cell makes them numeric.
std::vector<int> figureColumns(const GridModel &report);

} // namespace tabulo::audit
