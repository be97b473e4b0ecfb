/*
 * Sets the report's figure for the drilled codes against the ledger's column totals, in exact
 * arithmetic, and words the result. The marked columns are read into TieColumn records, found
 * again by key when the ledger is summed, and handed with their amounts to tieOut, which tries
 * each relation of them in a fixed order. A relation holds indexes into the list of marked
 * columns, so columns and amounts must come in the same order. A cell that did not read, or a sum
 * that grew too large, travels along in LinesAmount and can so end up as the reason shown.
 */
#include "audit/tieout.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"

namespace tabulo::audit {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Why a text gives no amount, as a phrase after its subject ("reads "12%", which is
// not a number").
QString unreadPhrase(const QString &text)
{
    text::Amount amount;
    // The text is read again just to learn which reason applies; the amount itself is not used.
    if (text::readAmount(QStringView(text), &amount) == text::AmountRead::TooLong)
        return QStringLiteral("reads %1, which has more digits than can be added exactly")
            .arg(quoted(text.trimmed()));
    return QStringLiteral("reads %1, which is not a number").arg(quoted(text.trimmed()));
}

// Why a column's amounts over every line give no total.
QString columnProblem(const TieColumn &column, const LinesAmount &amount)
{
    // A cell that did not read is named ahead of an overflow, so the size reason is given only
    // when each cell read.
    if (amount.unread > 0)
        return QStringLiteral("a ledger line's %1 %2")
            .arg(column.heading, unreadPhrase(amount.firstUnread));
    return QStringLiteral("the amounts of %1 are too large to be added exactly")
        .arg(column.heading);
}

const QString kTooLarge = QStringLiteral("the amounts are too large to be added exactly");

} // namespace

std::vector<TieColumn> tieColumns(const GridModel &ledger, const QString &totalColumns)
{
    std::vector<TieColumn> columns;
    for (const QString &part : totalColumns.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int column = part.toInt(&ok);
        // A part that is no number, or a column the ledger does not have, is skipped without a
        // word: in a ledger of 7 columns "2|x|9" gives column 2 alone.
        if (!ok || column < 0 || column >= ledger.Cols())
            continue;
        // Key and heading are taken while the index is known to be right; later lookups go by the
        // key.
        columns.push_back(
            {column, ledger.ColumnKey(column), ledger.TextMatrix(kHeadingRow, column).trimmed()});
    }
    return columns;
}

int currentColumn(const GridModel &ledger, const TieColumn &column)
{
    if (!column.valid())
        return -1;
    // A column without a key cannot be followed when it moves, so its loaded index stands for as
    // long as the ledger is wide enough.
    if (column.key.isEmpty())
        return column.column < ledger.Cols() ? column.column : -1;
    for (int c = 0; c < ledger.Cols(); ++c) {
        if (ledger.ColumnKey(c) == column.key)
            return c;
    }
    return -1;
}

std::vector<int> currentColumns(const GridModel &ledger, const std::vector<TieColumn> &columns)
{
    std::vector<int> now;
    now.reserve(columns.size());
    // A column that is gone stays in the list as -1, so that positions here still match those of
    // the marked columns.
    for (const TieColumn &column : columns)
        now.push_back(currentColumn(ledger, column));
    return now;
}

// ---- amounts of lines ----

LinesAmount LinesAmount::of(const filtering::AmountTally &tally)
{
    LinesAmount amount;
    // An overflowed sum leaves sum empty, which exact() then counts as no amount.
    if (!tally.sum.overflowed())
        amount.sum = tally.sum.value();
    amount.unread = tally.unread;
    amount.firstUnread = tally.firstUnread;
    return amount;
}

LinesAmount LinesAmount::less(const LinesAmount &part) const
{
    LinesAmount rest;
    if (sum && part.sum)
        rest.sum = text::subtractAmounts(*sum, *part.sum);
    // With 3 unread cells less a part that has 1, 2 remain, and firstUnread stays empty because
    // the part may have taken that very cell; text() then says "not a number on 2 lines".
    rest.unread = std::max(0, unread - part.unread);
    // The first unread cell is still among the rest when the part took none.
    if (rest.unread > 0 && part.unread == 0)
        rest.firstUnread = firstUnread;
    return rest;
}

LinesAmount LinesAmount::plus(const LinesAmount &other) const
{
    LinesAmount both;
    if (sum && other.sum)
        both.sum = text::addAmounts(*sum, *other.sum);
    both.unread = unread + other.unread;
    both.firstUnread = unread > 0 ? firstUnread : other.firstUnread;
    return both;
}

QString LinesAmount::text() const
{
    // Unread cells come first even when there is a sum: it covers only the cells that read, and
    // shown alone it would pass for the amount of all the lines.
    if (unread > 0) {
        if (!firstUnread.isEmpty())
            return QStringLiteral("not a number: %1").arg(quoted(firstUnread));
        return unread == 1 ? QStringLiteral("not a number on 1 line")
                           : QStringLiteral("not a number on %1 lines").arg(unread);
    }
    if (!sum)
        return QStringLiteral("too large to add exactly");
    return text::formatAmount(*sum);
}

// ---- relations ----

std::vector<Relation> relationsOf(int columns)
{
    std::vector<Relation> relations;
    // n columns give n relations of one column and n * (n - 1) pairs, n * n together: 3 + 6 = 9
    // for 3 columns. A negative count is taken as 0.
    relations.reserve(std::size_t(std::max(columns, 0)) * std::size_t(std::max(columns, 0)));
    // Single columns have to come first: when several relations tie and none is remembered, tieOut
    // takes the earliest, so a column on its own wins over a pair.
    for (int a = 0; a < columns; ++a)
        relations.push_back({a, -1});
    for (int a = 0; a < columns; ++a) {
        for (int b = 0; b < columns; ++b) {
            if (a != b)
                relations.push_back({a, b});
        }
    }
    return relations;
}

QString relationName(const std::vector<TieColumn> &columns, const Relation &relation)
{
    const auto heading = [&](int k) {
        return k >= 0 && std::size_t(k) < columns.size() ? columns[std::size_t(k)].heading
                                                         : QString();
    };
    if (!relation.pair())
        return heading(relation.a);
    return heading(relation.a) + QStringLiteral(" - ") + heading(relation.b);
}

std::optional<text::Amount> relationAmount(const Relation &relation, const ColumnAmounts &amounts)
{
    // A column counts only when all its cells read and its sum did not overflow; a partial sum
    // could tie or differ by chance.
    const auto exact = [&](int k) -> std::optional<text::Amount> {
        if (k < 0 || std::size_t(k) >= amounts.size() || !amounts[std::size_t(k)].exact())
            return std::nullopt;
        return amounts[std::size_t(k)].sum;
    };
    const std::optional<text::Amount> a = exact(relation.a);
    if (!a || !relation.pair())
        return a;
    const std::optional<text::Amount> b = exact(relation.b);
    if (!b)
        return std::nullopt;
    return text::subtractAmounts(*a, *b);
}

void TiedRelations::remember(const QString &reportType, const std::vector<TieColumn> &columns,
                             const Relation &relation)
{
    // Keys are stored, not indexes, so the relation is found again where the marked columns stand
    // in another order. For a single column b is -1 and its key comes out empty.
    const auto key = [&](int k) {
        return k >= 0 && std::size_t(k) < columns.size() ? columns[std::size_t(k)].key : QString();
    };
    if (relation.valid())
        m_keys.insert(reportType, {key(relation.a), key(relation.b)});
}

std::optional<Relation> TiedRelations::recall(const QString &reportType,
                                              const std::vector<TieColumn> &columns) const
{
    const auto found = m_keys.constFind(reportType);
    if (found == m_keys.constEnd())
        return std::nullopt;
    const auto indexOf = [&](const QString &key) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k].key == key)
                return int(k);
        }
        return -1;
    };
    Relation relation{indexOf(found->first), -1};
    // An empty second key means a column alone. A second key that is not marked here gives no
    // relation at all, since falling back to a alone would name a different one.
    if (!found->second.isEmpty()) {
        relation.b = indexOf(found->second);
        if (relation.b < 0)
            return std::nullopt;
    }
    if (!relation.valid())
        return std::nullopt;
    return relation;
}

// ---- the tie-out ----

const RelationTotal *TieOut::chosenRelation() const
{
    // The pointer leads into relations, so it holds only until that vector changes or the TieOut
    // is gone.
    return chosen >= 0 && std::size_t(chosen) < relations.size() ? &relations[std::size_t(chosen)]
                                                                 : nullptr;
}

int TieOut::usableRelations() const
{
    int usable = 0;
    for (const RelationTotal &relation : relations)
        usable += relation.usable ? 1 : 0;
    return usable;
}

QString TieOut::words() const
{
    const RelationTotal *relation = chosenRelation();
    switch (outcome) {
    case Outcome::TiesOut:
        // A column on its own ties out as ever; a relation of two is named.
        if (relation && relation->relation.pair())
            return QStringLiteral("ties out as ") + relation->name;
        return QStringLiteral("ties out");
    case Outcome::Differs: {
        QString by =
            QStringLiteral("differs by ") +
            text::formatAmount(text::absolute(relation ? relation->difference : text::Amount{}));
        // The count includes relations that could not be used: two marked columns make four, so
        // the chosen one is named even if it was the only usable one.
        if (relation && relations.size() > 1)
            return by + QStringLiteral(" as ") + relation->name;
        return by;
    }
    case Outcome::CannotTieOut:
        break;
    }
    return QStringLiteral("cannot tie out: ") + reason;
}

// Sums the figures of the codes, sets each relation's total against that sum, then picks a
// relation. With Debit 30.00, Credit 130.00 and a figure of 100.00 the differences are -70.00,
// 30.00, -200.00 (Debit - Credit) and 0.00 (Credit - Debit), so the last one ties.
TieOut tieOut(const DrillOrigin &origin, const std::vector<TieColumn> &columns,
              const ColumnAmounts &allLines, int lines, const std::optional<Relation> &remembered)
{
    TieOut tie;
    tie.lines = lines;
    // Returns a copy of tie as it stands, so the relations and left-out notes gathered before the
    // failure are kept.
    const auto cannot = [&tie](const QString &reason) {
        tie.outcome = TieOut::Outcome::CannotTieOut;
        tie.reason = reason;
        tie.chosen = -1;
        return tie;
    };

    const text::AmountReader reader;
    text::AmountSum figure;
    for (const DrilledCode &code : origin.codes) {
        if (!code.found)
            return cannot(
                QStringLiteral("no line of the report's group carries code %1").arg(code.code));
        text::Amount amount;
        const text::AmountRead read = reader.read(QStringView(code.figure), &amount);
        if (read == text::AmountRead::Number)
            figure.add(amount);
        else if (read != text::AmountRead::Blank) // a blank figure is nothing drilled
            return cannot(QStringLiteral("the report's figure for %1 in %2 %3")
                              .arg(code.code, origin.columnHeading, unreadPhrase(code.figure)));
    }
    // The loop passes an empty list without complaint; without this test a sum of nothing would go
    // on to be compared.
    if (origin.codes.empty())
        return cannot(QStringLiteral("the drill named no code"));
    if (columns.empty())
        return cannot(QStringLiteral("the ledger has no column marked for totals"));
    if (figure.overflowed())
        return cannot(kTooLarge);
    tie.figure = figure.value();

    QStringList problems;
    // A column that is not exact is only noted here, as relations that do not use it can still
    // tie.
    for (std::size_t k = 0; k < columns.size() && k < allLines.size(); ++k) {
        if (!allLines[k].exact()) {
            problems << columnProblem(columns[k], allLines[k]);
            tie.leftOut << columns[k].heading + QStringLiteral(" left out: ") + problems.last();
        }
    }
    int nearest = -1;
    std::vector<int> tying;
    for (const Relation &relation : relationsOf(int(columns.size()))) {
        RelationTotal tried;
        tried.relation = relation;
        tried.name = relationName(columns, relation);
        const std::optional<text::Amount> total = relationAmount(relation, allLines);
        const std::optional<text::Amount> difference =
            total ? text::subtractAmounts(*total, tie.figure) : std::nullopt;
        // The subtraction can fail too, so a relation may have a total and still not be usable.
        if (difference) {
            tried.usable = true;
            tried.total = *total;
            tried.difference = *difference;
        }
        // Added before the usable test, so that the list shows each relation tried; nearest and
        // tying hold positions in this vector.
        tie.relations.push_back(tried);
        if (!tried.usable)
            continue;
        const int at = int(tie.relations.size()) - 1;
        if (text::isZero(tried.difference))
            tying.push_back(at);
        // Strictly less keeps the earlier of two that are equally near: after a difference of
        // 5.00, one of -5.00 does not replace it.
        if (nearest < 0 || text::compareAmounts(
                               text::absolute(tried.difference),
                               text::absolute(tie.relations[std::size_t(nearest)].difference)) < 0)
            nearest = at;
    }
    if (nearest < 0) {
        // No relation could be added up: the columns' own reasons, or the sizes.
        return cannot(problems.isEmpty() ? kTooLarge : problems.join(QStringLiteral("; ")));
    }
    if (tying.empty()) {
        tie.outcome = TieOut::Outcome::Differs;
        tie.chosen = nearest;
        return tie;
    }
    tie.outcome = TieOut::Outcome::TiesOut;
    // The earliest tie is the default; the remembered relation replaces it only if it is among
    // those that tied here.
    tie.chosen = tying.front();
    for (const int at : tying) {
        if (remembered && tie.relations[std::size_t(at)].relation == *remembered)
            tie.chosen = at;
    }
    return tie;
}

ColumnAmounts sumLedgerColumns(const GridModel &ledger, const std::vector<TieColumn> &columns)
{
    const std::vector<int> now = currentColumns(ledger, columns);
    ColumnAmounts amounts;
    // The amounts keep the order of the tallies, because tieOut pairs them with the columns by
    // position.
    for (const filtering::AmountTally &tally : filtering::tallyAllRows(ledger, now))
        amounts.push_back(LinesAmount::of(tally));
    return amounts;
}

} // namespace tabulo::audit
