/*
 * Puts together the words the caption row shows. captionPiece words one comparison with its
 * values, and entrySortCaption words the sort of one entry from its sort code and the column's
 * heading in the grid. captionRowText joins two finished captions and uses captionIsEmpty to leave
 * out one that holds just its label. Nothing is stored here; each text is built anew from the
 * arguments.
 */
#include "filtering/captionwords.h"

#include "filtering/filterengine.h"
#include "filtering/setcomparisons.h"
#include "grid/gridmodel.h"

namespace tabulo::filtering {

QString captionPiece(Op op, const QString &v1, const QString &v2)
{
    switch (op) {
    case Op::Equal:
        return v1.isEmpty() ? QStringLiteral("=Null") : QStringLiteral("=") + v1;
    case Op::NotEqual:
        return QStringLiteral("<>") + v1;
    case Op::Less:
        return QStringLiteral("<") + v1;
    case Op::LessOrEqual:
        return QStringLiteral("<=") + v1;
    case Op::Greater:
        return QStringLiteral(">") + v1;
    case Op::GreaterOrEqual:
        return QStringLiteral(">=") + v1;
    case Op::Between:
        return QStringLiteral(" Between ") + v1 + QStringLiteral(" and ") + v2;
    case Op::IsNull:
        return QStringLiteral("=Null");
    case Op::IsNotNull:
        return QStringLiteral("<>Null");
    case Op::IsOneOf:
        return listCaption(v1);
    case Op::InBand:
        return bandCaption(v1, v2);
    case Op::PossibleDuplicates: // its piece names the rule: duplicateRows
    case Op::Never:
        break;
    }
    return {};
}

bool captionIsEmpty(const QString &caption)
{
    // Both sides are trimmed, so a label with or without its trailing space counts as empty.
    const QString trimmed = caption.trimmed();
    return trimmed == kFilterCaptionLabel.trimmed() || trimmed == kSortCaptionLabel.trimmed();
}

QString captionRowText(const QString &sortCaption, const QString &filterCaption)
{
    // The six spaces stay even when both captions are empty, so the result is never an empty text.
    return (captionIsEmpty(sortCaption) ? QString() : sortCaption) + QStringLiteral("      ") +
           (captionIsEmpty(filterCaption) ? QString() : filterCaption);
}

QString entrySortCaption(const GridModel &grid, const FilterEntry &entry)
{
    const int col = entry.filterColumn;
    if (entry.sortCode.isSpace() || entry.sortCode == QLatin1Char('N'))
        return {};
    // Columns 0 and 1 (code and report columns) are never sort keys.
    if (col < 0 || col >= grid.Cols() || col < kFirstDataCol)
        return {};
    // After the checks above, a code other than A reads as descending.
    const bool ascending = entry.sortCode == QLatin1Char('A');
    return kSortCaptionLabel + grid.TextMatrix(kHeadingRow, col) +
           (ascending ? QStringLiteral("(ASC) ") : QStringLiteral("(DESC) "));
}

} // namespace tabulo::filtering
