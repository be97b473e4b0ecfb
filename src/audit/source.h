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
    // its lines and totals are in, no layout has moved its columns yet and the stack
    // holds its base entry. totalColumns: the marked columns as the load lists them.
    void ledgerLoaded(const GridModel &ledger, const QString &totalColumns, const QString &path,
                      const QString &drillCodes, const filtering::FilterEntry &base);
    // The filter engine applied an entry.
    void stepApplied(const filtering::StepReport &report) { m_steps.stepApplied(report); }

    bool isLoaded() const { return m_loaded; }
    bool isDrilled() const { return m_origin.has_value(); }
    const std::optional<DrillOrigin> &origin() const { return m_origin; }
    const std::optional<TieOut> &tieOut() const { return m_tieOut; }
    const TieColumn &column() const { return m_column; }
    const FilterSteps &steps() const { return m_steps; }
    // The column a step's removed amount is counted in, where it stands now; -1 none.
    int tallyColumn(const GridModel &ledger) const { return currentColumn(ledger, m_column); }

    // "Report › Group › Codes › Column", or the file and codes of a ledger opened on
    // its own.
    QString trail() const { return m_trail; }
    // The tie-out's words with the figures: "ties out: the figure 1,012.50 and the
    // ledger's total of Net over 8 lines 1,012.50"; for a ledger opened on its own,
    // that there is none.
    QString tieOutLine() const;
    // The heading of the amounts column of the steps ("Net removed"); empty without a
    // tie column.
    QString removedHeading() const;
    // A step's removed amount as shown: "1,100.10", or why it cannot be given.
    static QString removedText(const FilterStep &step);

    SourceRows rows() const { return account().rows(); }
    SourceAccount account() const;

private:
    std::optional<DrillOrigin> m_pending;
    std::optional<DrillOrigin> m_origin;
    std::optional<TieOut> m_tieOut;
    TieColumn m_column;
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
