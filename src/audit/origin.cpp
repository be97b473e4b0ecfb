/*
 * Turns the starting point of a drill into words that fit on one line. drillOrigin reads the
 * report grid into a DrillOrigin, codesText and trailText join that into one text, and
 * Trail::ofDrill keeps the same parts separate so that fitted can try shorter versions. Blank
 * parts drop out in joinTrail, so callers pass what they have without testing it. Cell reads go
 * through cell, which answers an empty string outside the grid, and this lets an unknown column
 * travel as -1.
 */
#include "audit/origin.h"

#include "grid/gridmodel.h"
#include "reports/reportlayout.h"

#include <QDir>
#include <QHash>

namespace tabulo::audit {

namespace {

namespace ReportColumn = reports::ReportColumn;
using reports::kFirstReportRow;

QString cell(const GridModel &grid, int row, int col)
{
    return row >= 0 && col >= 0 && row < grid.Rows() && col < grid.Cols()
               ? grid.TextMatrix(row, col)
               : QString();
}

// The title of the group's own line: the "Group" line whose key is groupKey.
QString groupTitle(const GridModel &report, const QString &groupKey)
{
    if (groupKey.isEmpty())
        return {};
    for (int row = kFirstReportRow; row < report.Rows(); ++row) {
        if (cell(report, row, ReportColumn::Type) == QLatin1String("Group") &&
            cell(report, row, ReportColumn::Code).trimmed() == groupKey)
            return cell(report, row, ReportColumn::Title).trimmed();
    }
    // A key with no "Group" line of its own stands in for the missing title.
    return groupKey;
}

QString joinTrail(const QStringList &parts)
{
    QStringList known;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            known << part.trimmed();
    }
    return known.join(kTrailSeparator);
}

} // namespace

QStringList drilledCodes(const QString &drillCodes)
{
    // Skipping empty parts removes the outer bars of a selection: "|4000|4010|4000|" splits into
    // three codes, and dropping duplicates leaves 4000, 4010.
    QStringList codes = drillCodes.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    codes.removeDuplicates();
    return codes;
}

DrillOrigin drillOrigin(const GridModel &report, const QString &groupKey, const QString &drillCodes,
                        const QString &ledgerPeriodFilter)
{
    DrillOrigin origin;
    origin.reportTitle = cell(report, 0, 0).trimmed();
    origin.group = groupTitle(report, groupKey);
    bool ok = false;
    const int column = ledgerPeriodFilter.toInt(&ok);
    // With -1 the heading and the figures below come out empty.
    origin.reportColumn = ok ? column : -1;
    origin.columnHeading = cell(report, 2, origin.reportColumn).trimmed();

    const QStringList codes = drilledCodes(drillCodes);
    QHash<QString, qsizetype> wanted;
    for (const QString &code : codes) {
        // The size is taken before the insertion, so it equals the index the code gets in
        // origin.codes. This holds only because the codes are distinct.
        wanted.insert(code, wanted.size());
        origin.codes.push_back(DrilledCode{code, {}, {}, false});
    }
    // Counts the codes still without a line, so the scan stops at the last one found. A code that
    // is never met keeps found false and its texts empty.
    qsizetype open = wanted.size();
    for (int row = kFirstReportRow; row < report.Rows() && open > 0; ++row) {
        const auto found = wanted.constFind(cell(report, row, ReportColumn::Code));
        if (found == wanted.constEnd())
            continue;
        DrilledCode &code = origin.codes[std::size_t(found.value())];
        // A repeated line, or the same code in another group, must not overwrite the first match
        // or count open down again.
        if (code.found || cell(report, row, ReportColumn::Group).trimmed() != groupKey)
            continue;
        code.found = true;
        code.description = cell(report, row, ReportColumn::Title).trimmed();
        code.figure = cell(report, row, origin.reportColumn);
        --open;
    }
    return origin;
}

QString codesText(const DrillOrigin &origin)
{
    QStringList parts;
    for (const DrilledCode &code : origin.codes)
        parts << (code.description.isEmpty() ? code.code
                                             : code.code + QLatin1Char(' ') + code.description);
    return parts.join(QStringLiteral(", "));
}

QString trailText(const DrillOrigin &origin)
{
    return joinTrail({origin.reportTitle, origin.group, codesText(origin), origin.columnHeading});
}

QString fileTrailText(const QString &path, const QString &drillCodes)
{
    const QStringList codes = drilledCodes(drillCodes);
    const QString codePart = codes.isEmpty()
                                 ? QStringLiteral("all codes")
                                 : QStringLiteral("codes ") + codes.join(QStringLiteral(", "));
    return joinTrail({QStringLiteral("Ledger file ") + QDir::toNativeSeparators(path), codePart});
}

Trail Trail::ofDrill(const DrillOrigin &origin)
{
    Trail trail(trailText(origin));
    trail.m_before = QStringList{origin.reportTitle, origin.group};
    // Split at spaces, so a cut can fall inside a description: "4000 Product sales, 4010 Service
    // income" gives six words.
    trail.m_codeWords = codesText(origin).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    trail.m_codeCount = qsizetype(origin.codes.size());
    trail.m_after = QStringList{origin.columnHeading};
    return trail;
}

QString Trail::collapsed(qsizetype words) const
{
    QString codes =
        m_codeCount == 1 ? QStringLiteral("1 code") : QStringLiteral("%1 codes").arg(m_codeCount);
    if (words > 0) {
        QString list = m_codeWords.mid(0, words).join(QLatin1Char(' '));
        // The cut may end on the comma between two codes: three words of that list read "4000
        // Product sales", without the comma, before the ellipsis.
        if (list.endsWith(QLatin1Char(',')))
            list.chop(1);
        codes += QStringLiteral(": ") + list + QStringLiteral(" \u2026");
    }
    return joinTrail(m_before + QStringList{codes} + m_after);
}

QString Trail::fitted(const std::function<bool(const QString &)> &fits) const
{
    if (m_codeCount == 0 || fits(m_whole))
        return m_whole;
    // The longest cut that fits: more words never make a shorter text.
    qsizetype low = 0;
    // The full list is left out, because with the count in front it would be longer than the whole
    // text that has just failed to fit.
    qsizetype high = m_codeWords.size() - 1;
    while (low < high) {
        // Rounded up, so that low = 2 and high = 3 try 3; rounding down would try 2 again and
        // never end.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(collapsed(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    // Zero words gives the count alone, which is returned even though fits was not asked about it.
    return collapsed(std::max<qsizetype>(low, 0));
}

QString level2TrailText(const QString &reportTitle, const QString &groupTitle)
{
    return joinTrail({reportTitle, groupTitle});
}

} // namespace tabulo::audit
