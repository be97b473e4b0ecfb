/*
 * Compares the "Group" line that ends a Level 2 grid with the sum of the "Code" lines above it,
 * and puts the outcome into words. castLevel2() goes through the figure columns and records those
 * that differ or cannot be added up. The Casting it returns holds what the wording needs, so
 * words() and namedColumns() work without the grid. Both build the sentence through wordsNaming(),
 * which keeps the positions of the column names in step with the text.
 */
#include "audit/casting.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/reportlayout.h"

namespace tabulo::audit {

namespace {

namespace LevelColumn = reports::LevelColumn;

// The first column of figures on a level grid.
constexpr int kFirstFigureColumn = 5;

bool isFigureColumn(const GridModel &grid, int col)
{
    const int type = grid.ColDataType(col);
    return type == text::DataType::Numeric || type == text::DataType::Currency;
}

QString unread(const QString &subject, const QString &text)
{
    return QStringLiteral("%1 reads \"%2\", which is not a number").arg(subject, text.trimmed());
}

} // namespace

QString Casting::words() const
{
    return wordsNaming(nullptr);
}

std::vector<Casting::NamedColumn> Casting::namedColumns() const
{
    std::vector<NamedColumn> named;
    wordsNaming(&named);
    return named;
}

// Builds the sentence and, when named is given, notes where each heading lies in it. The early
// returns name no column and leave the list empty.
QString Casting::wordsNaming(std::vector<NamedColumn> *named) const
{
    if (!hasGroupLine)
        return QStringLiteral("cannot cast: the view has no group line");
    // Tested before differing, which is empty here too and would otherwise read as a group that
    // casts.
    if (columns == 0)
        return QStringLiteral("cannot cast: the view has no figures");
    if (differing.empty())
        return QStringLiteral("casts: the group line equals the sum of its %1 code lines in "
                              "every column")
            .arg(codeLines);
    QString text = QStringLiteral("does not cast: ");
    for (std::size_t i = 0; i < differing.size(); ++i) {
        const CastColumn &column = differing[i];
        if (i > 0)
            text += QStringLiteral(", ");
        // The position is taken before the heading is appended: the opening is 15 characters long,
        // so a first heading "Jan 2026" gets start 15 and length 8.
        if (named)
            named->push_back(NamedColumn{text.size(), column.heading.size(), column.column});
        text += column.heading;
        if (!column.problem.isEmpty())
            text += QStringLiteral(" cannot be cast (%1)").arg(column.problem);
        else
            text += QStringLiteral(" differs by %1")
                        .arg(text::formatAmount(text::absolute(column.difference)));
    }
    return text;
}

// Searches upwards, so the lowest "Group" line is found even when other rows follow it;
// castLevel2() accepts one only in the very last row.
int level2GroupRow(const GridModel &level2)
{
    for (int row = level2.Rows() - 1; row >= kFirstDataRow; --row) {
        if (level2.TextMatrix(row, LevelColumn::Type) == QLatin1String("Group"))
            return row;
    }
    return -1;
}

Casting castLevel2(const GridModel &level2)
{
    Casting casting;
    const int last = level2.Rows() - 1;
    if (last < kFirstDataRow ||
        level2.TextMatrix(last, LevelColumn::Type) != QLatin1String("Group"))
        return casting;
    casting.hasGroupLine = true;
    std::vector<int> codeRows;
    for (int row = kFirstDataRow; row < last; ++row) {
        if (level2.TextMatrix(row, LevelColumn::Type) == QLatin1String("Code"))
            codeRows.push_back(row);
    }
    casting.codeLines = int(codeRows.size());

    const text::AmountReader reader;
    for (int col = kFirstFigureColumn; col < level2.Cols(); ++col) {
        if (!isFigureColumn(level2, col))
            continue;
        ++casting.columns;
        CastColumn column;
        column.column = col;
        column.heading = level2.TextMatrix(kHeadingRow, col).trimmed();
        // False means the cell holds something other than a number or a blank. A blank is set to
        // zero, so it can be added like a number.
        const auto amountOf = [&](int row, text::Amount *amount) {
            const QString text = level2.TextMatrix(row, col);
            const text::AmountRead read = reader.read(QStringView(text), amount);
            if (read == text::AmountRead::Blank)
                *amount = text::Amount{};
            return read == text::AmountRead::Number || read == text::AmountRead::Blank;
        };
        // Without the group's figure there is nothing to compare, so the code lines of this column
        // are not read.
        if (!amountOf(last, &column.groupFigure)) {
            column.problem = unread(QStringLiteral("the group line"), level2.TextMatrix(last, col));
            casting.differing.push_back(column);
            continue;
        }
        text::AmountSum sum;
        for (const int row : codeRows) {
            text::Amount amount;
            if (!amountOf(row, &amount)) {
                // The first unreadable code line ends the column: a partial sum would show a false
                // difference.
                column.problem = unread(level2.TextMatrix(row, LevelColumn::Code).trimmed(),
                                        level2.TextMatrix(row, col));
                break;
            }
            sum.add(amount);
        }
        if (column.problem.isEmpty() && sum.overflowed())
            column.problem = QStringLiteral("the amounts are too large to be added exactly");
        if (!column.problem.isEmpty()) {
            casting.differing.push_back(column);
            continue;
        }
        column.codesSum = sum.value();
        // The subtraction can fail even when the sum did not overflow, so its result is tested
        // before use.
        const std::optional<text::Amount> difference =
            text::subtractAmounts(column.groupFigure, column.codesSum);
        if (!difference) {
            column.problem = QStringLiteral("the amounts are too large to be added exactly");
            casting.differing.push_back(column);
        } else if (!text::isZero(*difference)) {
            // The sign is kept here and dropped only in the words: a group figure of 100.00 over
            // codes adding up to 100.01 gives -0.01, worded as "differs by 0.01".
            column.difference = *difference;
            casting.differing.push_back(column);
        }
    }
    return casting;
}

} // namespace tabulo::audit
