#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tabulo {
class GridModel;
}

// Where a view comes from, in words: the report, the group, the codes and the report
// column a drill to the ledger started from, or the file and codes of a ledger opened
// on its own. Read from the report grid as it was loaded; the level grids are not
// consulted, so a level sort or a selection colour changes nothing here.
namespace tabulo::audit {

// Between the parts of a trail: "Report › Group › Codes › Column".
inline const QString kTrailSeparator = QStringLiteral(" \u203A ");

// One drilled code with its description and the report's figure for it.
struct DrilledCode
{
    QString code;
    QString description; // the title of the code's report line
    QString figure;      // the report's cell in the drilled column, as stored
    bool found = false;  // a report line of the group carries the code
};

struct DrillOrigin
{
    QString reportTitle;
    QString group; // the group's title; empty when the codes belong to no group line
    std::vector<DrilledCode> codes; // each drilled code once, in the drill's order
    int reportColumn = -1;          // the report column of the drilled figure
    QString columnHeading;
};

// The distinct codes of a code list ("4000", or "|4000|4010|" as a selection gives it),
// in their order.
QStringList drilledCodes(const QString &drillCodes);

// What a drill started from: the report's title, the title of the group whose key is
// groupKey, and each code of drillCodes once, from the first report line of the group
// that carries it (the line the ledger file was found from), with its figure in the
// report column ledgerPeriodFilter names.
DrillOrigin drillOrigin(const GridModel &report, const QString &groupKey, const QString &drillCodes,
                        const QString &ledgerPeriodFilter);

// "4000 Product sales, 4010 Service income".
QString codesText(const DrillOrigin &origin);
// "Report › Group › 4000 Product sales, 4010 Service income › Feb 2026"; parts that
// are not known are left out.
QString trailText(const DrillOrigin &origin);
// A ledger opened on its own: "Ledger file C:\data\sales.csv › codes 4000, 4010", or
// "› all codes" when none were given.
QString fileTrailText(const QString &path, const QString &drillCodes);
// The Level 2 view of a group: "Report › Group".
QString level2TrailText(const QString &reportTitle, const QString &groupTitle);

// A trail as a strip shows it on one line: its whole text, and for a drill the shorter
// texts it takes when the whole does not fit, its code list collapsed to
// "20 codes: A0101 Staffing, A0102 …".
class Trail final
{
public:
    Trail() = default;
    // A trail that has no code list to collapse.
    explicit Trail(QString whole) : m_whole(std::move(whole)) {}
    static Trail ofDrill(const DrillOrigin &origin);

    const QString &whole() const { return m_whole; }
    // The whole trail when fits allows it; else, for a drill, the code list cut after
    // as many of its words as fits allows, behind the count of codes, and the count
    // alone when no word fits; the whole text when there is no list to collapse.
    QString fitted(const std::function<bool(const QString &)> &fits) const;

private:
    QString collapsed(qsizetype words) const;

    QString m_whole;
    QStringList m_before; // the report and the group
    QStringList m_codeWords;
    qsizetype m_codeCount = 0;
    QStringList m_after; // the report column
};

} // namespace tabulo::audit
