/*
 * Checks each drilling figure of a report against the ledger file behind it and lists those that
 * do not tie out. tieOutReport groups the codes by ledger file, reads each file once with
 * readLedger, and keeps for each figure the relations that tieOut tried. Only when all files are
 * read does typeRelation choose one relation for each report type, since the choice may depend on
 * ties across several ledgers. judge then measures each figure against that choice. Figures are
 * addressed by one index throughout, code by code and column by column, and fillTieOutGrid lays
 * the finished result out as a grid.
 */
#include "audit/reporttieout.h"

#include "audit/ledgerscan.h"
#include "drilldown/drilldown.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/reportlayout.h"
#include "reports/textutil.h"
#include "text/checkpoint.h"
#include "text/columntype.h"
#include "text/textcodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <span>

namespace tabulo::audit {

namespace {

namespace ReportColumn = reports::ReportColumn;
using reports::cellText;
using reports::kFirstReportRow;

QString countText(qint64 count)
{
    // An amount shown with no decimals, so counts are written by the same formatter as the
    // amounts.
    return text::formatAmount(text::Amount{count, 0}, 0);
}

// A code line of the report that drills: its group, its code and where it stands.
struct CodeLine
{
    // The grid row, used later to read the line's figures and to point back to it from a
    // FigureCheck.
    int row = -1;
    QString groupKey;
    QString code;
    QString description;
};

// The title of each group's own line, by its key.
QHash<QString, QString> groupTitles(const GridModel &report)
{
    QHash<QString, QString> titles;
    for (int row = kFirstReportRow; row < report.Rows(); ++row) {
        if (cellText(report, row, ReportColumn::Type) != QLatin1String("Group"))
            continue;
        const QString key = cellText(report, row, ReportColumn::Code).trimmed();
        // The first line with a key wins, as in the scan a single drill makes for its group's
        // title.
        if (!titles.contains(key))
            titles.insert(key, cellText(report, row, ReportColumn::Title).trimmed());
    }
    return titles;
}

// Every code line whose figures drill to the ledger, each group's code once (the first
// line of the group that carries it, the line a drill finds its ledger file from).
std::vector<CodeLine> drillingCodes(const GridModel &report)
{
    std::vector<CodeLine> codes;
    QHash<QString, bool> seen;
    for (int row = kFirstReportRow; row < report.Rows(); ++row) {
        // All three cells must agree before a line counts as drilling; failing one of them leaves
        // it out of the codes and so out of every total in the summary.
        if (cellText(report, row, ReportColumn::Type) != QLatin1String("Code") ||
            cellText(report, row, ReportColumn::DrillFlag) != QLatin1String("Y") ||
            !reports::wholeNumber(reports::cellUtf8(report, row, ReportColumn::Level)))
            continue;
        CodeLine line;
        line.row = row;
        line.groupKey = cellText(report, row, ReportColumn::Group).trimmed();
        // Kept untrimmed, unlike the group key, because the code is later handed to findLedgerFile
        // and readLedger just as the report holds it.
        line.code = cellText(report, row, ReportColumn::Code);
        if (line.code.isEmpty())
            continue;
        // The line break keeps the two parts apart: group "1" with code "23" and group "12" with
        // code "3" would otherwise both give "123".
        const QString key = line.groupKey + QLatin1Char('\n') + line.code;
        if (seen.contains(key))
            continue;
        seen.insert(key, true);
        line.description = cellText(report, row, ReportColumn::Title).trimmed();
        codes.push_back(line);
    }
    return codes;
}

// ---- the relations of a report type ----

// A relation named by the keys of its columns, which stay the same across the ledgers
// of one report type.
using RelationKeys = std::pair<QString, QString>;

RelationKeys keysOf(const std::vector<TieColumn> &columns, const Relation &relation)
{
    // An index of -1, or one beyond the marked columns, gives an empty key, so a relation without
    // a second column still has a pair that can be compared.
    const auto key = [&](int k) {
        return k >= 0 && std::size_t(k) < columns.size() ? columns[std::size_t(k)].key : QString();
    };
    return {key(relation.a), key(relation.b)};
}

// A ledger file as the check read it.
struct Ledger
{
    QString path;
    // Also the test, here and in tieOutReport, for whether the ledger takes part in choosing a
    // relation.
    QString reason; // why none of its figures can tie out; empty when it was read
    QString reportType;
    std::vector<TieColumn> columns;
};

// One relation as the tie-out tried it for one figure, kept small: a report of thousands
// of figures keeps one of these for each relation of each.
struct Tried
{
    // The indexes below are narrowed to 16 bits to keep the struct small. They count positions in
    // the marked columns of the figure's own ledger, so they mean nothing beside another ledger's
    // columns; compare across ledgers through keysOf.
    text::Amount total;
    std::int16_t a = -1;
    std::int16_t b = -1;
    bool usable = false;
    bool ties = false;

    Relation relation() const { return {a, b}; }
};

// A figure as the tie-out answered it, before its report type's relation is known.
struct Answer
{
    int ledger = -1; // the ledger read for it; -1: none
    TieOut::Outcome outcome = TieOut::Outcome::CannotTieOut;
    text::Amount figure;
    int lines = 0;
    // Counted from the figure's own first relation, not from the start of the common list: with
    // tried = 12 and firstTie = 2 the relation stands at 14.
    int firstTie = -1;       // the first relation that ties, -1 none
    std::uint32_t tried = 0; // its relations, from there in the list of them all
    std::uint16_t relations = 0;
};

// What every figure's tie-out gave.
struct Answers
{
    std::vector<Answer> of;           // one a figure: code by code, column by column
    std::vector<Tried> tried;         // the relations of every figure, one after the other
    // Kept outside Answer and keyed by the figure's index in of, so a figure without a text takes
    // no room for one.
    QHash<std::size_t, QString> why;  // a figure's reason, where it has one
    QHash<std::size_t, QString> left; // the columns a figure's tie-out left out, and why

    std::span<const Tried> triedOf(const Answer &answer) const
    {
        // The span points into the vector, so it must not be held while relations are still being
        // appended. An Answer that was never filled has zero relations and gives an empty span.
        return std::span<const Tried>(tried).subspan(answer.tried, answer.relations);
    }
};

const Tried *triedByKeys(const Answers &answers, const Answer &answer,
                         const std::vector<TieColumn> &columns, const RelationKeys &keys)
{
    // Keys are compared rather than indexes, because the same column may stand at different
    // positions in two ledgers of one type. Null means this figure's tie-out did not try the
    // relation.
    for (const Tried &tried : answers.triedOf(answer)) {
        if (keysOf(columns, tried.relation()) == keys)
            return &tried;
    }
    return nullptr;
}

// The relation that stands for a report type: the remembered one, otherwise the one
// that ties the most of its figures (the first tried of those that tie as many).
std::optional<RelationKeys> typeRelation(const Answers &answers, const std::vector<Ledger> &ledgers,
                                         const QString &reportType, const TiedRelations &remembered)
{
    // The map sorts by key and so loses the order in which relations were tried; this list keeps
    // it for breaking ties.
    std::vector<RelationKeys> order;
    std::map<RelationKeys, int> ties;
    for (const Ledger &ledger : ledgers) {
        if (!ledger.reason.isEmpty() || ledger.reportType != reportType)
            continue;
        // The first readable ledger of the type that recalls a relation settles the matter,
        // however few figures tie in it.
        if (const std::optional<Relation> relation = remembered.recall(reportType, ledger.columns))
            return keysOf(ledger.columns, *relation);
    }
    for (const Answer &answer : answers.of) {
        if (answer.ledger < 0)
            continue;
        const Ledger &ledger = ledgers[std::size_t(answer.ledger)];
        if (ledger.reportType != reportType)
            continue;
        for (const Tried &tried : answers.triedOf(answer)) {
            const RelationKeys keys = keysOf(ledger.columns, tried.relation());
            // A relation is entered even when it does not tie, so a type in which nothing ties
            // still gets one to measure differences by: the first one tried.
            const auto [at, added] = ties.try_emplace(keys, 0);
            if (added)
                order.push_back(keys);
            at->second += tried.ties ? 1 : 0;
        }
    }
    if (order.empty())
        return std::nullopt;
    RelationKeys best = order.front();
    for (const RelationKeys &keys : order) {
        // Strictly more is needed to replace the best. With counts of 5, 7 and 7 in the order
        // tried, the second relation is chosen and the third does not displace it.
        if (ties[keys] > ties[best])
            best = keys;
    }
    return best;
}

// The verdict of a figure in its report type's relation (keys).
void judge(const Answers &answers, std::size_t at, const std::vector<TieColumn> &columns,
           const std::optional<RelationKeys> &keys, FigureCheck &check)
{
    const Answer &answer = answers.of[at];
    check.figure = answer.figure;
    check.lines = answer.lines;
    // The tie-out itself gave up on this figure, so no relation can help and its own reason is
    // passed on.
    if (answer.outcome == TieOut::Outcome::CannotTieOut) {
        check.verdict = FigureCheck::Verdict::CannotTieOut;
        check.reason = answers.why.value(at);
        return;
    }
    const Tried *tried = keys ? triedByKeys(answers, answer, columns, *keys) : nullptr;
    // Set before the verdict is known; the case for a tie in another relation replaces it below.
    if (tried)
        check.relation = relationName(columns, tried->relation());
    if (tried && tried->ties) {
        check.verdict = FigureCheck::Verdict::Ties;
        return;
    }
    // Tested before the difference: a figure that misses the type's relation but ties in another
    // is reported with that other relation, not as differing. firstTie is relative, hence the sum
    // with answer.tried.
    if (answer.firstTie >= 0) {
        check.verdict = FigureCheck::Verdict::TiesOnlyAs;
        check.relation = relationName(
            columns, answers.tried[answer.tried + std::uint32_t(answer.firstTie)].relation());
        return;
    }
    // Only a usable relation has a total worth comparing. The difference is ledger total minus
    // report figure, so it is positive when the ledger holds more.
    if (tried && tried->usable) {
        check.verdict = FigureCheck::Verdict::Differs;
        check.total = tried->total;
        check.difference =
            text::subtractAmounts(tried->total, answer.figure).value_or(text::Amount{});
        return;
    }
    check.verdict = FigureCheck::Verdict::CannotTieOut;
    // Two causes end here: the relation was tried but not usable, which the columns left out
    // explain, or this ledger lacks it altogether.
    if (tried)
        check.reason = answers.left.value(at);
    else
        check.reason = QStringLiteral("the ledger does not mark the columns of its report "
                                      "type's relation for totals");
}

// The room the relations of the figures still to come are likely to need: as many a
// figure as the ledger read last gave, so that the list of them grows once a ledger.
std::size_t remainingRelations(const std::vector<std::vector<std::size_t>> &codesOf,
                               std::size_t from, std::size_t columns, std::size_t relations)
{
    // With two ledgers to come of 3 and 2 codes, 12 figure columns and 3 relations a figure, this
    // gives 5 * 12 * 3 = 180.
    std::size_t figures = 0;
    for (std::size_t l = from; l < codesOf.size(); ++l)
        figures += codesOf[l].size() * columns;
    return figures * relations;
}

// The amounts of a figure's lines in each marked column, as the tie-out takes them.
ColumnAmounts amountsOf(const LedgerTallies &tallies, std::size_t code, std::size_t column,
                        std::size_t marked)
{
    // One entry for each marked column, in their order, because relations refer to these entries
    // by position.
    ColumnAmounts amounts;
    for (std::size_t k = 0; k < marked; ++k) {
        const Tally &tally = tallies.tally(code, column, k);
        LinesAmount amount;
        // A sum that overflowed is not passed on; amount.sum then keeps its initial state.
        if (!tally.sum.overflowed())
            amount.sum = tally.sum.value();
        amount.unread = tally.unread;
        amount.firstUnread = text::decode(tally.firstUnread);
        amounts.push_back(amount);
    }
    return amounts;
}

} // namespace

QString FigureCheck::words() const
{
    switch (verdict) {
    case Verdict::Ties:
        // A name with " - " is a difference of two columns and is worth telling; for a single
        // column the short text is enough.
        return relation.contains(QStringLiteral(" - ")) ? QStringLiteral("ties out as ") + relation
                                                        : QStringLiteral("ties out");
    case Verdict::TiesOnlyAs:
        return QStringLiteral("ties only as ") + relation;
    case Verdict::Differs:
        // The absolute value is shown, so the text does not tell which side is larger; the signed
        // value stays in difference.
        return QStringLiteral("differs by %1 as %2")
            .arg(text::formatAmount(text::absolute(difference)), relation);
    case Verdict::CannotTieOut:
        // Leaves the switch for the return below, which words this verdict.
        break;
    }
    return QStringLiteral("cannot tie out: ") + reason;
}

QString ReportTieOut::summary() const
{
    // Must come first: with no figures notTied is empty too, and the next test would claim that
    // all of them tie out.
    if (figures == 0)
        return QStringLiteral("The report has no code figure that drills");
    const QString codeWord = codes == 1 ? QStringLiteral("code") : QStringLiteral("codes");
    if (notTied.empty())
        return QStringLiteral("All %1 figures of %2 %3 tie out")
            .arg(countText(figures), countText(codes), codeWord);
    // The list holds one entry a figure, so its size is the number of failures: 3 entries among 24
    // figures of 2 codes read "3 of 24 figures of 2 codes do not tie out".
    return QStringLiteral("%1 of %2 figures of %3 %4 do not tie out")
        .arg(countText(qint64(notTied.size())), countText(figures), countText(codes), codeWord);
}

QString tieOutTitle()
{
    return QStringLiteral("Tie out of the whole report");
}

QString relationsText(const ReportTieOut &result)
{
    QStringList types = result.relations.keys();
    // A QHash gives its keys in no fixed order; sorting keeps the text the same from run to run.
    types.sort();
    QStringList parts;
    for (const QString &type : types)
        parts << type + QStringLiteral(": ") + result.relations.value(type);
    return parts.join(QStringLiteral("; "));
}

void fillTieOutGrid(const ReportTieOut &result, const QString &reportTitle, GridModel &grid)
{
    namespace C = TieOutColumn;
    grid.ClearCells();
    grid.setCols(C::Count);
    // The rows are sized here for exactly one line per entry of notTied, and the loop at the end
    // relies on that.
    grid.setRows(kFirstDataRow + int(result.notTied.size()));
    grid.setFixedRowCount(kFirstDataRow);
    grid.setFixedColCount(C::Group);
    // The columns before Group are hidden and get no text here.
    for (int c = 0; c < C::Group; ++c)
        grid.setColHidden(c, true);
    grid.setTextMatrix(0, C::Group, reportTitle);
    grid.setTextMatrix(1, C::Group, tieOutTitle() + QStringLiteral(": ") + result.summary());
    // Without a chosen relation the caption row stays empty instead of showing a label with
    // nothing after it.
    if (const QString relations = relationsText(result); !relations.isEmpty())
        grid.setTextMatrix(kCaptionRow, C::Group,
                           QStringLiteral("Relations compared: ") + relations);
    // Looked up by c - C::Group, so the order and number of these texts must follow TieOutColumn
    // from Group up to Count.
    const QStringList headings{QStringLiteral("Group"),       QStringLiteral("Code"),
                               QStringLiteral("Description"), QStringLiteral("Column"),
                               QStringLiteral("Figure"),      QStringLiteral("Ledger total"),
                               QStringLiteral("Difference"),  QStringLiteral("Why")};
    for (int c = C::Group; c < C::Count; ++c) {
        grid.setTextMatrix(kHeadingRow, c, headings[c - C::Group]);
        grid.setColDataType(c, text::DataType::Text);
    }
    // Overrides the text type that the loop above gave to every visible column.
    for (const int c : {C::Figure, C::Total, C::Difference}) {
        grid.setColDataType(c, text::DataType::Numeric);
        grid.setColumnFormat(c, QStringLiteral("#,##0.00"));
    }
    int row = kFirstDataRow;
    for (const FigureCheck &check : result.notTied) {
        grid.setTextMatrix(row, C::Group, check.groupTitle);
        grid.setTextMatrix(row, C::Code, check.code);
        grid.setTextMatrix(row, C::Description, check.description);
        grid.setTextMatrix(row, C::Column, check.columnHeading);
        text::Amount figure;
        const text::AmountRead read = text::readAmount(QStringView(check.figureText), &figure);
        // A number is stored in plain form and left to the column format to dress. A cell that
        // cannot be read as a number is shown as it stands, so the reader can see what the report
        // holds.
        grid.setTextMatrix(row, C::Figure,
                           read == text::AmountRead::Number  ? text::plainAmount(figure)
                           : read == text::AmountRead::Blank ? QString()
                                                             : check.figureText);
        // Only this verdict has a total and a difference; for the others the two cells stay empty
        // rather than show a misleading zero.
        if (check.verdict == FigureCheck::Verdict::Differs) {
            grid.setTextMatrix(row, C::Total, text::plainAmount(check.total));
            grid.setTextMatrix(row, C::Difference, text::plainAmount(check.difference));
        }
        // On one line: the drill's own message for a missing file has two.
        grid.setTextMatrix(row, C::Why, check.words().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        ++row;
    }
}

std::vector<int> figureColumns(const GridModel &report)
{
    std::vector<int> columns;
    for (int c = ReportColumn::Title + 1; c < report.Cols(); ++c) {
        // Row 1 of the report holds the format cells. Only columns after the title whose type is
        // numeric count as figures.
        const std::optional<int> type =
            reports::dataTypeOf(reports::parseColumnFormatCell(cellText(report, 1, c)).type);
        if (type == text::DataType::Numeric)
            columns.push_back(c);
    }
    return columns;
}

ReportTieOut tieOutReport(const GridModel &report, const QString &reportFolder,
                          const TiedRelations &remembered)
{
    ReportTieOut result;
    const std::vector<CodeLine> codes = drillingCodes(report);
    const std::vector<int> columns = figureColumns(report);
    const QString reportTitle = cellText(report, 0, 0).trimmed();
    const QHash<QString, QString> titles = groupTitles(report);
    result.codes = int(codes.size());
    result.figures = int(codes.size() * columns.size());
    // Returns before any file is looked for; this covers a report without drilling codes and one
    // without numeric columns.
    if (result.figures == 0)
        return result;
    // The one numbering of figures, shared by answers.of and the two hashes: with 3 columns, code
    // 2 in column 1 is figure 2 * 3 + 1 = 7.
    const auto figureAt = [&](std::size_t code, std::size_t column) {
        return code * columns.size() + column;
    };

    // The ledger file of each code, as a drill finds it, and the codes of each file.
    std::vector<Ledger> ledgers;
    // Grows in step with ledgers, so one index serves both; the entries are indexes into codes.
    std::vector<std::vector<std::size_t>> codesOf;
    // Stays -1 for a code whose file is not named or not there, and codeReasons then holds the
    // reason for all its figures.
    std::vector<int> ledgerOf(codes.size(), -1);
    std::vector<QString> codeReasons(codes.size());
    QHash<QString, int> byPath;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::optional<QString> file =
            drilldown::findLedgerFile(report, codes[i].groupKey, codes[i].code, reportFolder);
        if (!file) {
            codeReasons[i] = drilldown::noLedgerFileMessage(codes[i].code);
            continue;
        }
        if (!QFileInfo(*file).isFile()) {
            codeReasons[i] =
                drilldown::ledgerFileMissingMessage(codes[i].code, QDir::toNativeSeparators(*file));
            continue;
        }
        // Codes that lead to the same path share one Ledger, so the file is read once for all of
        // them.
        if (!byPath.contains(*file)) {
            byPath.insert(*file, int(ledgers.size()));
            ledgers.push_back({*file, {}, {}, {}});
            codesOf.emplace_back();
        }
        ledgerOf[i] = byPath.value(*file);
        codesOf[std::size_t(ledgerOf[i])].push_back(i);
    }

    Answers answers;
    answers.of.resize(std::size_t(result.figures));
    text::ProgressBar bar(result.figures);
    // Figures without a ledger need no reading and count as done from the start. Of 24 figures
    // with 18 in files the bar begins at 6 and ends at 24.
    int done = result.figures;
    for (const std::vector<std::size_t> &fileCodes : codesOf)
        done -= int(fileCodes.size() * columns.size());
    bar.setValue(done);

    for (std::size_t l = 0; l < ledgers.size(); ++l) {
        Ledger &ledger = ledgers[l];
        const std::vector<std::size_t> &fileCodes = codesOf[l];
        std::vector<QString> codeTexts;
        codeTexts.reserve(fileCodes.size());
        // The order matters: the tallies come back numbered by position in this list, not by the
        // index in codes.
        for (const std::size_t i : fileCodes)
            codeTexts.push_back(codes[i].code);
        const int figures = int(fileCodes.size() * columns.size());
        const LedgerRead read = readLedger(ledger.path, codeTexts, columns, [&](double share) {
            // done stays fixed while the file is read, so the share moves the bar only within this
            // file's own figures.
            bar.setValue(done + int(figures * share));
            text::checkpoint();
        });
        ledger.reason = read.head.reason;
        ledger.reportType = read.head.reportType;
        ledger.columns = read.head.columns;
        // Without tallies the loop does not run and the answers keep their defaults, with no
        // ledger and no relations.
        for (std::size_t n = 0; n < fileCodes.size() && read.tallies; ++n) {
            const CodeLine &line = codes[fileCodes[n]];
            for (std::size_t j = 0; j < columns.size(); ++j) {
                // n counts codes within the file and fileCodes[n] within the report. The tallies
                // take n, the answers take the report's index; mixing them up would credit figures
                // to the wrong code.
                const std::size_t at = figureAt(fileCodes[n], j);
                Answer &answer = answers.of[at];
                answer.ledger = int(l);
                answer.lines = read.tallies->lines(n, j);
                DrillOrigin origin;
                origin.reportTitle = reportTitle;
                origin.group = titles.value(line.groupKey, line.groupKey);
                origin.codes.push_back(
                    {line.code, line.description, cellText(report, line.row, columns[j]), true});
                origin.reportColumn = columns[j];
                origin.columnHeading = cellText(report, 2, columns[j]).trimmed();
                const TieOut tie =
                    tieOut(origin, ledger.columns,
                           amountsOf(*read.tallies, n, j, ledger.columns.size()), answer.lines);
                // Makes room only when the list is full, for the rest of this ledger and the
                // ledgers after it. With 2 codes and 3 columns, at n = 0 and j = 2, that is 6 - 0
                // - 2 = 4 figures here, the present one included.
                if (answers.tried.capacity() == answers.tried.size())
                    answers.tried.reserve(
                        answers.tried.size() +
                        (fileCodes.size() * columns.size() - n * columns.size() - j) *
                            tie.relations.size() +
                        remainingRelations(codesOf, l + 1, columns.size(), tie.relations.size()));
                answer.outcome = tie.outcome;
                answer.figure = tie.figure;
                // Must be taken before the loop below appends, since it marks where this figure's
                // relations begin.
                answer.tried = std::uint32_t(answers.tried.size());
                answer.relations = std::uint16_t(tie.relations.size());
                for (const RelationTotal &relation : tie.relations) {
                    const bool ties = relation.usable && text::isZero(relation.difference);
                    // Runs before the relation is appended, so the list's size is the position it
                    // is about to take.
                    if (ties && answer.firstTie < 0)
                        answer.firstTie = int(answers.tried.size() - answer.tried);
                    answers.tried.push_back({relation.total, std::int16_t(relation.relation.a),
                                             std::int16_t(relation.relation.b), relation.usable,
                                             ties});
                }
                if (!tie.reason.isEmpty())
                    answers.why.insert(at, tie.reason);
                if (!tie.leftOut.isEmpty())
                    answers.left.insert(at, tie.leftOut.join(QStringLiteral("; ")));
            }
        }
        done += figures;
        bar.setValue(done);
        text::checkpoint();
    }

    // One relation for each report type, then each figure judged in its type's.
    QHash<QString, std::optional<RelationKeys>> chosen;
    // The first readable ledger of each type triggers the choice, and later ones of that type find
    // it in chosen. A type without any relation is entered too, so it is not tried again.
    for (const Ledger &ledger : ledgers) {
        if (!ledger.reason.isEmpty() || chosen.contains(ledger.reportType))
            continue;
        const std::optional<RelationKeys> keys =
            typeRelation(answers, ledgers, ledger.reportType, remembered);
        chosen.insert(ledger.reportType, keys);
        if (!keys)
            continue;
        for (const Ledger &typed : ledgers) {
            if (typed.reportType != ledger.reportType)
                continue;
            const std::vector<Relation> relations = relationsOf(int(typed.columns.size()));
            // The keys have to be turned back into column positions to get a name, and a ledger
            // may lack one of the columns; the search goes on until a ledger of the type has the
            // relation.
            const auto named =
                std::find_if(relations.begin(), relations.end(),
                             [&](const Relation &r) { return keysOf(typed.columns, r) == *keys; });
            if (named != relations.end()) {
                result.relations.insert(ledger.reportType, relationName(typed.columns, *named));
                break;
            }
        }
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int l = ledgerOf[i];
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::size_t at = figureAt(i, j);
            FigureCheck check;
            // Only ledgers read without a reason reach judge, and their types were all entered in
            // chosen above.
            if (l >= 0 && ledgers[std::size_t(l)].reason.isEmpty()) {
                const Ledger &ledger = ledgers[std::size_t(l)];
                judge(answers, at, ledger.columns, chosen.value(ledger.reportType), check);
                if (check.verdict == FigureCheck::Verdict::Ties) {
                    // A figure that ties is only counted. The others are listed in the report's
                    // order of codes and columns, so tied and the size of notTied add up to
                    // figures.
                    ++result.tied;
                    continue;
                }
            } else {
                check.verdict = FigureCheck::Verdict::CannotTieOut;
                // A reason of the whole file applies to each of its figures; a code without a file
                // brings its own.
                check.reason = l >= 0 ? ledgers[std::size_t(l)].reason : codeReasons[i];
            }
            const CodeLine &line = codes[i];
            check.reportRow = line.row;
            check.groupKey = line.groupKey;
            check.groupTitle = titles.value(line.groupKey, line.groupKey);
            check.code = line.code;
            check.description = line.description;
            check.reportColumn = columns[j];
            check.columnHeading = cellText(report, 2, columns[j]).trimmed();
            // The cell as stored, kept beside the parsed figure because figures that were never
            // judged have no parsed amount.
            check.figureText = cellText(report, line.row, columns[j]);
            if (l >= 0) {
                check.ledgerFile = ledgers[std::size_t(l)].path;
                check.reportType = ledgers[std::size_t(l)].reportType;
            }
            result.notTied.push_back(std::move(check));
        }
    }
    return result;
}

} // namespace tabulo::audit
