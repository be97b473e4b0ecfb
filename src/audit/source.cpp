#include "audit/source.h"

#include "grid/gridmodel.h"

#include <QDir>

namespace tabulo::audit {

namespace {

QString amountText(const values::Amount &amount)
{
    return values::formatAmount(amount);
}

// A figure as the report holds it, written as an amount where it reads as one.
QString figureText(const QString &figure)
{
    values::Amount amount;
    const values::AmountRead read = values::readAmount(QStringView(figure), &amount);
    if (read == values::AmountRead::Number)
        return amountText(amount);
    if (read == values::AmountRead::Blank)
        return QStringLiteral("(blank)");
    return figure.trimmed();
}

bool figureIsAmount(const QString &figure)
{
    values::Amount amount;
    return values::readAmount(QStringView(figure), &amount) == values::AmountRead::Number;
}

bool removedIsAmount(const FilterStep &step)
{
    return step.unreadAmount.isEmpty() && !step.removedAmount.overflowed();
}

QString linesText(int lines)
{
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

} // namespace

void LedgerSource::ledgerLoaded(const GridModel &ledger, const QString &totalColumns,
                                const QString &path, const QString &drillCodes,
                                const filtering::FilterEntry &base)
{
    m_loaded = true;
    m_path = path;
    m_origin = std::move(m_pending);
    m_pending.reset();
    m_column = tieColumn(ledger, totalColumns);
    m_steps.ledgerLoaded(ledger, base);
    if (m_origin) {
        m_trail = trailText(*m_origin);
        m_tieOut = audit::tieOut(*m_origin, ledger, m_column);
    } else {
        m_trail = fileTrailText(path, drillCodes);
        m_fileCodes = drilledCodes(drillCodes);
        m_tieOut.reset();
    }
}

QString LedgerSource::tieOutLine() const
{
    if (!m_tieOut)
        return QStringLiteral("no tie-out: the ledger was opened on its own, not drilled from a "
                              "report figure");
    const TieOut &tie = *m_tieOut;
    if (tie.outcome == TieOut::Outcome::CannotTieOut)
        return tie.words();
    return QStringLiteral("%1: report figure %2, ledger total of %3 over %4 %5")
        .arg(tie.words(), amountText(tie.figure), m_column.heading, linesText(tie.lines),
             amountText(tie.ledgerTotal));
}

QString LedgerSource::removedHeading() const
{
    return m_column.valid() ? m_column.heading + QStringLiteral(" removed") : QString();
}

QString LedgerSource::removedText(const FilterStep &step)
{
    if (!step.unreadAmount.isEmpty())
        return QStringLiteral("not a number: \"%1\"").arg(step.unreadAmount);
    if (step.removedAmount.overflowed())
        return QStringLiteral("too large to add exactly");
    return amountText(step.removedAmount.value());
}

SourceAccount &SourceAccount::operator<<(const QStringList &texts)
{
    addRow(texts, {});
    return *this;
}

void SourceAccount::addHeading(const QStringList &texts)
{
    m_headings << int(m_rows.size());
    addRow(texts, {});
}

void SourceAccount::addRow(const QStringList &texts, const QList<int> &amountColumns)
{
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
        if (origin.codes.size() > 1) {
            for (const DrilledCode &code : origin.codes)
                rows.addRow({QStringLiteral("Figure for ") + code.code, figureText(code.figure)},
                            figureIsAmount(code.figure) ? QList<int>{1} : QList<int>{});
        }
        const TieOut &tie = *m_tieOut;
        if (tie.outcome != TieOut::Outcome::CannotTieOut) {
            rows.addRow({QStringLiteral("Figure drilled"), amountText(tie.figure)}, {1});
            rows.addRow({QStringLiteral("Ledger total of %1, %2")
                             .arg(m_column.heading, linesText(tie.lines)),
                         amountText(tie.ledgerTotal)},
                        {1});
        }
        rows << QStringList{QStringLiteral("Tie-out"), tie.words()};
    } else {
        rows << QStringList{QStringLiteral("Ledger file"), QDir::toNativeSeparators(m_path)};
        rows << QStringList{QStringLiteral("Codes"), m_fileCodes.isEmpty()
                                                         ? QStringLiteral("all codes")
                                                         : m_fileCodes.join(QStringLiteral(", "))};
        rows << QStringList{QStringLiteral("Tie-out"),
                            QStringLiteral("none: the ledger was opened on its own")};
    }
    rows << QStringList{};
    QStringList heading{QStringLiteral("Filter steps"), QStringLiteral("Lines kept"),
                        QStringLiteral("Lines removed")};
    if (m_column.valid())
        heading << removedHeading();
    rows.addHeading(heading);
    for (const FilterStep &step : m_steps.steps()) {
        QStringList row{
            QStringLiteral("%1. %2").arg(step.index).arg(step.words) +
                (step.applied ? QString() : QStringLiteral(" (not applied: file order)")),
            QString::number(step.kept), QString::number(step.removed)};
        QList<int> amounts;
        if (m_column.valid()) {
            if (removedIsAmount(step))
                amounts << int(row.size());
            row << removedText(step);
        }
        rows.addRow(row, amounts);
    }
    return rows;
}

void Level2Source::level2Built(const GridModel &report, const GridModel &level2,
                               const QString &groupTitle)
{
    m_built = true;
    m_reportTitle =
        report.Rows() > 0 && report.Cols() > 0 ? report.TextMatrix(0, 0).trimmed() : QString();
    m_group = groupTitle.trimmed();
    m_trail = level2TrailText(m_reportTitle, m_group);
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
