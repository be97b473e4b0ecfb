/*
 * Works out, when a ledger is loaded, where it came from, whether it ties to the drilled figure
 * and in which relation to add it up, and later puts that stored state into words.
 * LedgerSource::ledgerLoaded() has to come first: it takes the origin left by drillStarting() and
 * sets the columns, verdict and filter steps that the text methods read. Steps applied later
 * change only m_steps, so the verdict stays while the shown and removed amounts move. account()
 * gathers the state into rows with their amount cells marked. Level2Source does likewise for a
 * casting, starting from level2Built().
 */
#include "audit/source.h"

#include "grid/gridmodel.h"

#include <QDir>

namespace tabulo::audit {

namespace {

QString amountText(const text::Amount &amount)
{
    return text::formatAmount(amount);
}

// A figure as the report holds it, written as an amount where it reads as one.
QString figureText(const QString &figure)
{
    // A number is rewritten in the common amount format, a blank gets a visible word so that its
    // cell does not look forgotten, and any other text is shown trimmed.
    text::Amount amount;
    const text::AmountRead read = text::readAmount(QStringView(figure), &amount);
    if (read == text::AmountRead::Number)
        return amountText(amount);
    if (read == text::AmountRead::Blank)
        return QStringLiteral("(blank)");
    return figure.trimmed();
}

QString countText(int count)
{
    // The count goes through the amount formatter with no decimals, so that it is grouped as the
    // amounts are: 4500730 reads 4,500,730.
    return text::formatAmount(text::Amount{count, 0}, 0);
}

bool figureIsAmount(const QString &figure)
{
    // False for a blank as well as for other text, in step with figureText(): only what that
    // function writes as an amount may be marked as an amount cell.
    text::Amount amount;
    return text::readAmount(QStringView(figure), &amount) == text::AmountRead::Number;
}

QString linesText(int lines)
{
    return lines == 1 ? QStringLiteral("1 line") : countText(lines) + QStringLiteral(" lines");
}

// Why a relation could not be added up: the first of its columns whose amounts do
// not read.
QString unreadColumns(const std::vector<TieColumn> &columns, const Relation &relation,
                      const ColumnAmounts &amounts)
{
    // A negative index is no column and is passed over. The first column without an exact sum
    // gives its heading and its own account of the problem; when the columns themselves are exact,
    // it is their combination that failed, which the last return says.
    for (const int k : {relation.a, relation.b}) {
        if (k >= 0 && std::size_t(k) < amounts.size() && !amounts[std::size_t(k)].exact())
            return QStringLiteral("%1 %2").arg(columns[std::size_t(k)].heading,
                                               amounts[std::size_t(k)].text());
    }
    return QStringLiteral("too large to add exactly");
}

} // namespace

void LedgerSource::ledgerLoaded(const GridModel &ledger, const QString &totalColumns,
                                const QString &path, const QString &drillCodes,
                                const QString &reportType, TiedRelations *memory)
{
    m_loaded = true;
    m_path = path;
    // Moving from an optional leaves it holding a value, so the reset is needed: without it, a
    // ledger opened on its own next could be taken for a drilled one.
    m_origin = std::move(m_pending);
    m_pending.reset();
    m_columns = tieColumns(ledger, totalColumns);
    const ColumnAmounts allLines = sumLedgerColumns(ledger, m_columns);
    // The steps are restarted before the tie-out, which takes its line count from them.
    m_steps.ledgerLoaded(ledger, allLines);
    // Recalled before this load can teach the memory anything, and against the new columns, which
    // therefore have to be set by now. Without a memory nothing is remembered.
    const std::optional<Relation> remembered =
        memory ? memory->recall(reportType, m_columns) : std::nullopt;
    // The former relation refers to the former ledger's columns, so it must not survive the load.
    // Left invalid by the branches below, it sets off the fallback after them.
    m_reconciled = {};
    if (m_origin) {
        m_trail = trailText(*m_origin);
        m_tieOut = audit::tieOut(*m_origin, m_columns, allLines, m_steps.lines(), remembered);
        if (const RelationTotal *chosen = m_tieOut->chosenRelation())
            m_reconciled = chosen->relation;
        // Only a relation that tied is learned. One that still differs would otherwise be put
        // forward for later ledgers of the same report type.
        if (memory && m_tieOut->outcome == TieOut::Outcome::TiesOut)
            memory->remember(reportType, m_columns, m_reconciled);
    } else {
        m_trail = fileTrailText(path, drillCodes);
        m_fileCodes = drilledCodes(drillCodes);
        // Keeps m_tieOut set exactly when m_origin is; account() relies on this when it
        // dereferences the tie-out after testing the origin alone.
        m_tieOut.reset();
    }
    if (!m_reconciled.valid()) {
        // Without a tie-out: the relation that tied for the report type, or the first
        // one that can be added up.
        if (remembered && relationAmount(*remembered, allLines))
            m_reconciled = *remembered;
        // The test at the top of the loop also covers a remembered relation just taken, so
        // candidates are tried only while none is chosen. If none can be added up, m_reconciled
        // stays invalid and reconciliationLine() gives line counts without amounts.
        for (const Relation &relation : relationsOf(int(m_columns.size()))) {
            if (m_reconciled.valid())
                break;
            if (relationAmount(relation, allLines))
                m_reconciled = relation;
        }
    }
}

QString LedgerSource::tieOutLine() const
{
    if (!m_tieOut)
        return QStringLiteral("no tie-out: the ledger was opened on its own, not drilled from a "
                              "report figure");
    const TieOut &tie = *m_tieOut;
    const RelationTotal *relation = tie.chosenRelation();
    // Without a comparison there are no two amounts to set side by side, so the verdict's words
    // stand alone.
    if (tie.outcome == TieOut::Outcome::CannotTieOut || !relation)
        return tie.words();
    // One arg() call with several texts fills the markers in a single pass, so a relation name
    // that happens to contain %2 is not itself filled in.
    QString line = QStringLiteral("%1: report figure %2, ledger total of %3 over %4 %5")
                       .arg(tie.words(), amountText(tie.figure), relation->name,
                            linesText(tie.lines), amountText(relation->total));
    // The count is of usable relations only, since one that could not be added up was no rival for
    // being the nearest.
    if (tie.outcome == TieOut::Outcome::Differs && tie.usableRelations() > 1)
        line += QStringLiteral("; nearest of %1 relations").arg(tie.usableRelations());
    for (const QString &leftOut : tie.leftOut)
        line += QStringLiteral("; ") + leftOut;
    return line;
}

QStringList LedgerSource::relationLines() const
{
    QStringList lines;
    // Without a relation that the verdict names, the reconciliation says in which one it
    // adds up.
    const bool named = m_tieOut && m_tieOut->outcome != TieOut::Outcome::CannotTieOut;
    // This line and the list further down exclude each other: here the verdict names no relation,
    // there the outcome has to be Differs. With a single marked column the relation goes without
    // saying, and while reconciliationLine() is empty there is nothing to explain.
    if (!named && m_columns.size() > 1 && m_reconciled.valid() && !reconciliationLine().isEmpty())
        lines
            << QStringLiteral("shown and removed in %1").arg(relationName(m_columns, m_reconciled));
    if (!m_tieOut || m_tieOut->outcome != TieOut::Outcome::Differs ||
        m_tieOut->relations.size() < 2)
        return lines;
    for (const RelationTotal &relation : m_tieOut->relations) {
        if (relation.usable)
            lines << QStringLiteral("%1: %2, differs by %3")
                         .arg(relation.name, amountText(relation.total),
                              amountText(text::absolute(relation.difference)));
        else
            lines << QStringLiteral("%1: cannot tie out (%2)")
                         .arg(relation.name,
                              unreadColumns(m_columns, relation.relation, m_steps.allLines()));
    }
    return lines;
}

QString LedgerSource::reconciliationLine() const
{
    if (!m_loaded || m_steps.steps().empty())
        return {};
    const FilterStep &last = m_steps.steps().back();
    const int all = m_steps.lines();
    // Clamping keeps both parts within the ledger, so that they add up to it: of 617 lines with 55
    // kept, 562 count as removed.
    const int shown = std::clamp(last.kept, 0, all);
    if (shown >= all)
        return {};
    const QString shownLines = linesText(shown);
    const QString removedLines = linesText(all - shown);
    // With no relation to add up in, the line counts still reconcile and are given without
    // amounts.
    if (!m_reconciled.valid())
        return QStringLiteral("shown %1 + removed %2 = %3 (all lines)")
            .arg(shownLines, removedLines, linesText(all));
    const ColumnAmounts removedAmounts = m_steps.removedAmounts();
    const std::optional<text::Amount> shownAmount = relationAmount(m_reconciled, last.keptAmounts);
    const std::optional<text::Amount> removedAmount = relationAmount(m_reconciled, removedAmounts);
    const std::optional<text::Amount> total = relationAmount(m_reconciled, m_steps.allLines());
    // One missing amount drops all three, because the parts and the total only prove something
    // together. The shown lines are looked at first for the column to blame, then the removed
    // ones.
    if (!shownAmount || !removedAmount || !total) {
        const ColumnAmounts &unread = !shownAmount ? last.keptAmounts : removedAmounts;
        return QStringLiteral("shown %1 + removed %2 = %3; %4 cannot be added up (%5)")
            .arg(shownLines, removedLines, linesText(all), relationName(m_columns, m_reconciled),
                 unreadColumns(m_columns, m_reconciled, unread));
    }
    QString against = QStringLiteral("(all lines)");
    // The total may be set against the figure only when the tie-out chose the very relation added
    // up here. In any other case it is no more than the sum of all lines.
    if (m_tieOut && m_tieOut->chosenRelation() &&
        m_tieOut->chosenRelation()->relation == m_reconciled) {
        if (m_tieOut->outcome == TieOut::Outcome::TiesOut)
            against = QStringLiteral("(the figure)");
        else if (m_tieOut->outcome == TieOut::Outcome::Differs)
            against = QStringLiteral("(the figure is %1; differs by %2)")
                          .arg(amountText(m_tieOut->figure),
                               amountText(text::absolute(m_tieOut->chosenRelation()->difference)));
    }
    return QStringLiteral("shown %1 %2 + removed %3 %4 = %5 %6")
        .arg(shownLines, amountText(*shownAmount), removedLines, amountText(*removedAmount),
             amountText(*total), against);
}

QString LedgerSource::countsText(const FilterStep &step)
{
    return QStringLiteral("kept %1, removed %2").arg(countText(step.kept), countText(step.removed));
}

QString LedgerSource::amountsText(const FilterStep &step, std::size_t column) const
{
    if (column >= m_columns.size())
        return {};
    const LinesAmount none;
    // A step that holds fewer amounts than there are marked columns is worded from a default
    // LinesAmount rather than read past its end.
    const LinesAmount &kept = column < step.keptAmounts.size() ? step.keptAmounts[column] : none;
    const LinesAmount &removed =
        column < step.removedAmounts.size() ? step.removedAmounts[column] : none;
    return QStringLiteral("%1 kept %2, removed %3")
        .arg(m_columns[column].heading, kept.text(), removed.text());
}

int LedgerSource::shownLines() const
{
    // The last step's count is that of the present view, since the steps follow on from one
    // another.
    return m_steps.steps().empty() ? 0 : m_steps.steps().back().kept;
}

std::vector<LedgerSource::ShownTotal> LedgerSource::shownTotals(const GridModel &ledger) const
{
    std::vector<ShownTotal> totals;
    if (m_steps.steps().empty())
        return totals;
    const FilterStep &last = m_steps.steps().back();
    // Amounts are stored in the column order of the load, while the grid's columns may have moved
    // since. So k picks the amount, and currentColumn() finds where that column stands now.
    for (std::size_t k = 0; k < m_columns.size(); ++k)
        totals.push_back({currentColumn(ledger, m_columns[k]), m_columns[k].heading,
                          k < last.keptAmounts.size() ? last.keptAmounts[k] : LinesAmount{}});
    return totals;
}

SourceAccount &SourceAccount::operator<<(const QStringList &texts)
{
    addRow(texts, {});
    return *this;
}

void SourceAccount::addHeading(const QStringList &texts)
{
    // Taken before the row is added, so the size is the index the heading is about to get: with
    // four rows present it is 4. This also keeps the list ascending.
    m_headings << int(m_rows.size());
    addRow(texts, {});
}

void SourceAccount::addRow(const QStringList &texts, const QList<int> &amountColumns)
{
    // Both lists grow here and nowhere else, one entry a row, blank rows included, so an index
    // into one is valid for the other.
    m_rows << texts;
    m_amounts << amountColumns;
}

SourceAccount LedgerSource::account() const
{
    SourceAccount rows;
    if (!m_loaded)
        return rows;
    rows.addHeading({QStringLiteral("Where this ledger comes from")});
    if (m_origin) {
        const DrillOrigin &origin = *m_origin;
        rows << QStringList{QStringLiteral("Report"), origin.reportTitle};
        if (!origin.group.isEmpty())
            rows << QStringList{QStringLiteral("Group"), origin.group};
        rows << QStringList{origin.codes.size() == 1 ? QStringLiteral("Code")
                                                     : QStringLiteral("Codes"),
                            codesText(origin)};
        rows << QStringList{QStringLiteral("Report column"), origin.columnHeading};
        // Several codes share one drilled figure, so the part of each is listed before it. A blank
        // or unreadable part is shown as text and not marked as an amount.
        if (origin.codes.size() > 1) {
            for (const DrilledCode &code : origin.codes)
                rows.addRow({QStringLiteral("Figure for ") + code.code, figureText(code.figure)},
                            figureIsAmount(code.figure) ? QList<int>{1} : QList<int>{});
        }
        const TieOut &tie = *m_tieOut;
        if (const RelationTotal *relation = tie.chosenRelation();
            relation && tie.outcome != TieOut::Outcome::CannotTieOut) {
            // Amount columns count from 0, so {1} marks the second cell, beside the label.
            rows.addRow({QStringLiteral("Figure drilled"), amountText(tie.figure)}, {1});
            rows.addRow(
                {QStringLiteral("Ledger total of %1, %2").arg(relation->name, linesText(tie.lines)),
                 amountText(relation->total)},
                {1});
        }
        rows << QStringList{QStringLiteral("Tie-out"), tie.words()};
        for (const QString &leftOut : tie.leftOut)
            rows << QStringList{QStringLiteral("Left out"), leftOut};
    } else {
        rows << QStringList{QStringLiteral("Ledger file"), QDir::toNativeSeparators(m_path)};
        rows << QStringList{QStringLiteral("Codes"), m_fileCodes.isEmpty()
                                                         ? QStringLiteral("all codes")
                                                         : m_fileCodes.join(QStringLiteral(", "))};
        rows << QStringList{QStringLiteral("Tie-out"),
                            QStringLiteral("none: the ledger was opened on its own")};
    }
    if (const QString line = reconciliationLine(); !line.isEmpty())
        rows << QStringList{
            QStringLiteral("Shown and removed, ") + relationName(m_columns, m_reconciled), line};
    if (m_tieOut && m_tieOut->outcome == TieOut::Outcome::Differs &&
        m_tieOut->relations.size() > 1) {
        // Every relation tried, when none tied.
        rows << QStringList{};
        rows.addHeading({QStringLiteral("Relation"), QStringLiteral("Ledger total"),
                         QStringLiteral("Difference")});
        for (const RelationTotal &relation : m_tieOut->relations) {
            // An unusable relation fills the same three cells, but with words and the reason, so
            // none is marked as an amount.
            if (relation.usable)
                rows.addRow({relation.name, amountText(relation.total),
                             amountText(text::absolute(relation.difference))},
                            {1, 2});
            else
                rows << QStringList{
                    relation.name, QStringLiteral("cannot tie out"),
                    unreadColumns(m_columns, relation.relation, m_steps.allLines())};
        }
    }
    rows << QStringList{};
    QStringList heading{QStringLiteral("Filter steps"), QStringLiteral("Lines kept"),
                        QStringLiteral("Lines removed")};
    // Two headings a marked column, kept before removed; the step rows below have to add their
    // cells in the same order.
    for (const TieColumn &column : m_columns)
        heading << column.heading + QStringLiteral(" kept")
                << column.heading + QStringLiteral(" removed");
    rows.addHeading(heading);
    for (const FilterStep &step : m_steps.steps()) {
        // The number is filled in first and the words last, so a %1 or %2 inside a filter text
        // stays as it is.
        QStringList row{QStringLiteral("%1. %2").arg(step.index).arg(step.words),
                        countText(step.kept), countText(step.removed)};
        QList<int> amounts;
        const auto addAmount = [&](const ColumnAmounts &of, std::size_t k) {
            const LinesAmount none;
            const LinesAmount &amount = k < of.size() ? of[k] : none;
            // The index is noted before the cell is appended. Three cells come first, so the first
            // marked column fills cells 3 and 4 and the second 5 and 6. An amount that is not
            // exact stays a text.
            if (amount.exact())
                amounts << int(row.size());
            row << amount.text();
        };
        for (std::size_t k = 0; k < m_columns.size(); ++k) {
            addAmount(step.keptAmounts, k);
            addAmount(step.removedAmounts, k);
        }
        rows.addRow(row, amounts);
    }
    return rows;
}

void Level2Source::level2Built(const GridModel &report, const GridModel &level2,
                               const QString &groupTitle)
{
    m_built = true;
    // The title stands in the grid's first cell; a grid without rows or columns gives an empty
    // title instead of a read outside it.
    m_reportTitle =
        report.Rows() > 0 && report.Cols() > 0 ? report.TextMatrix(0, 0).trimmed() : QString();
    m_group = groupTitle.trimmed();
    m_trail = level2TrailText(m_reportTitle, m_group);
    // The casting is worked out once, here, so account() needs no grid and shows Level 2 as it was
    // when built.
    m_casting = castLevel2(level2);
}

SourceAccount Level2Source::account() const
{
    SourceAccount rows;
    if (!m_built)
        return rows;
    rows.addHeading({QStringLiteral("Where this view comes from")});
    rows << QStringList{QStringLiteral("Report"), m_reportTitle};
    rows << QStringList{QStringLiteral("Group"), m_group};
    rows << QStringList{QStringLiteral("Casting"), m_casting.words()};
    if (!m_casting.differing.empty()) {
        rows << QStringList{};
        rows.addHeading({QStringLiteral("Column"), QStringLiteral("Group line"),
                         QStringLiteral("Code lines"), QStringLiteral("Difference")});
        for (const CastColumn &column : m_casting.differing) {
            // A column with a problem has no figures to compare: its row is two cells long, not
            // four, and none is marked as an amount.
            if (!column.problem.isEmpty())
                rows << QStringList{column.heading, column.problem};
            else
                rows.addRow({column.heading, amountText(column.groupFigure),
                             amountText(column.codesSum), amountText(column.difference)},
                            {1, 2, 3});
        }
    }
    return rows;
}

} // namespace tabulo::audit
