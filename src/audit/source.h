#pragma once

#include "audit/casting.h"
#include "audit/origin.h"
#include "audit/steps.h"
#include "audit/tieout.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulo {
class GridModel;
}

// What the ledger page and the Level 2 page say about where they come from, kept up to
// date by the analysis window's loads, drills and filter applications, and written out
// as rows of texts for the printed section and the workbook's sheet. The windows only
// show these texts.
namespace tabulo::audit {

// Rows of texts: a row of one text is a line, a row of several is a line of a table.
// The first row is the section's title.
using SourceRows = QList<QStringList>;

// The rows with what a sheet needs to know of them beside their texts: which rows are
// headings (the title, the column titles of a table) and which cells are amounts
// (figures, totals, differences, amounts kept or removed), which a sheet shows as
// numbers; codes, references, counts and words stay texts.
class SourceAccount final
{
public:
    // A row of texts, none of them an amount.
    SourceAccount &operator<<(const QStringList &texts);
    // A heading row.
    void addHeading(const QStringList &texts);
    // A row whose cells at the given columns are amounts.
    void addRow(const QStringList &texts, const QList<int> &amountColumns);

    const SourceRows &rows() const { return m_rows; }
    // The heading rows, ascending.
    const QList<int> &headingRows() const { return m_headings; }
    // For each row, its columns that hold amounts.
    const QList<QList<int>> &amountColumns() const { return m_amounts; }

private:
    SourceRows m_rows;
    QList<int> m_headings;
    QList<QList<int>> m_amounts;
};

class LedgerSource final
{
public:
    // Before the load a drill starts: where it started.
    void drillStarting(DrillOrigin origin) { m_pending = std::move(origin); }
    // After the drill, whether or not its load took place: a drill whose load did not
    // happen leaves the ledger shown as it was.
    void drillFinished() { m_pending.reset(); }
    // A ledger was loaded, from the drill started last or else from the command line:
    // its lines and totals are in. totalColumns: the marked columns where they stand
    // now, in their order as loaded (the order the relations are tried in); reportType:
    // line 2 of the ledger file. memory, when given, holds the relation that tied last for each
    // report type: it names the relation when several tie, and learns the one that did.
    void ledgerLoaded(const GridModel &ledger, const QString &totalColumns, const QString &path,
                      const QString &drillCodes, const QString &reportType = QString(),
                      TiedRelations *memory = nullptr);
    // The filter engine applied an entry.
    void stepApplied(const filtering::StepReport &report) { m_steps.stepApplied(report); }

    bool isLoaded() const { return m_loaded; }
    bool isDrilled() const { return m_origin.has_value(); }
    const std::optional<DrillOrigin> &origin() const { return m_origin; }
    const std::optional<TieOut> &tieOut() const { return m_tieOut; }
    // The columns marked for totals, in their order at the load.
    const std::vector<TieColumn> &columns() const { return m_columns; }
    const FilterSteps &steps() const { return m_steps; }
    // The columns a step's amounts are counted in, where they stand now (-1: gone).
    std::vector<int> tallyColumns(const GridModel &ledger) const
    {
        return currentColumns(ledger, m_columns);
    }

    // "Report › Group › Codes › Column", or the file and codes of a ledger opened on
    // its own.
    QString trail() const { return m_trail; }
    // The tie-out's words with the figures, on one line: "ties out as Credit - Debit:
    // report figure -93.60, ledger total of Credit - Debit over 2 lines -93.60"; for a
    // ledger opened on its own, that there is none.
    QString tieOutLine() const;
    // When the tie-out differs in one of several relations: every relation tried with
    // its total and difference, a line each ("Credit - Debit: -93.59, differs by 0.01").
    // Without a relation the verdict names, the one the reconciliation adds up, once it
    // shows ("shown and removed in Credit").
    QStringList relationLines() const;
    // Once a line is hidden: the lines shown and removed, and their amounts in the
    // relation's terms, against the figure or every line ("shown 55 lines 766,531.76 +
    // removed 562 lines 826,099.64 = 1,592,631.40 (the figure)"); empty while every
    // line is shown.
    QString reconciliationLine() const;
    // The relation the reconciliation adds up: the one the tie-out named, or without
    // a tie-out the one remembered for the report type, or else the first whose
    // columns read; invalid when there is none.
    Relation reconciledRelation() const { return m_reconciled; }
    // A step's counts as shown: "kept 499,270, removed 4,500,730".
    static QString countsText(const FilterStep &step);
    // A step's amounts in one marked column: "Net kept 1,012.49, removed 2,125.00".
    QString amountsText(const FilterStep &step, std::size_t column) const;

    // The lines shown now and their amounts, a marked column each, with the column's
    // index now (-1: gone): the totals of the view.
    struct ShownTotal
    {
        int column = -1;
        QString heading;
        LinesAmount amount;
    };
    int shownLines() const;
    std::vector<ShownTotal> shownTotals(const GridModel &ledger) const;

    SourceRows rows() const { return account().rows(); }
    SourceAccount account() const;

private:
    std::optional<DrillOrigin> m_pending;
    std::optional<DrillOrigin> m_origin;
    std::optional<TieOut> m_tieOut;
    std::vector<TieColumn> m_columns;
    Relation m_reconciled;
    FilterSteps m_steps;
    QString m_trail;
    QString m_path;
    QStringList m_fileCodes; // a ledger opened on its own: the codes it was given
    bool m_loaded = false;
};

class Level2Source final
{
public:
    // Level 2 was built for the group whose title is groupTitle.
    void level2Built(const GridModel &report, const GridModel &level2, const QString &groupTitle);

    bool isBuilt() const { return m_built; }
    QString trail() const { return m_trail; }
    const Casting &casting() const { return m_casting; }
    SourceRows rows() const { return account().rows(); }
    SourceAccount account() const;

private:
    QString m_reportTitle;
    QString m_group;
    QString m_trail;
    Casting m_casting;
    bool m_built = false;
};

} // namespace tabulo::audit
