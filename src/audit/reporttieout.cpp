#include "audit/reporttieout.h"

#include "drilldown/drilldown.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/ledgerload.h"
#include "reports/reportlayout.h"
#include "reports/textutil.h"
#include "text/checkpoint.h"
#include "text/columntype.h"
#include "text/delimited.h"
#include "text/parallel.h"
#include "text/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace tabulo::audit {

namespace {

namespace ReportColumn = reports::ReportColumn;
using reports::cellText;
using reports::kFirstReportRow;
using reports::trimSpaces;

QByteArrayView trimmedView(QByteArrayView text)
{
    const std::string_view trimmed = trimSpaces(std::string_view(text.data(), text.size()));
    return QByteArrayView(trimmed.data(), qsizetype(trimmed.size()));
}

QString countText(qint64 count)
{
    return values::formatAmount(values::Amount{count, 0}, 0);
}

// A code line of the report that drills: its group, its code and where it stands.
struct CodeLine
{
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
        if (cellText(report, row, ReportColumn::Type) != QLatin1String("Code") ||
            cellText(report, row, ReportColumn::DrillFlag) != QLatin1String("Y") ||
            !reports::wholeNumber(reports::cellUtf8(report, row, ReportColumn::Level)))
            continue;
        CodeLine line;
        line.row = row;
        line.groupKey = cellText(report, row, ReportColumn::Group).trimmed();
        line.code = cellText(report, row, ReportColumn::Code);
        if (line.code.isEmpty())
            continue;
        const QString key = line.groupKey + QLatin1Char('\n') + line.code;
        if (seen.contains(key))
            continue;
        seen.insert(key, true);
        line.description = cellText(report, row, ReportColumn::Title).trimmed();
        codes.push_back(line);
    }
    return codes;
}

// ---- one ledger file, read once ----

// The head of a ledger: what its first four lines say, as the load reads them.
struct LedgerHead
{
    QString reason; // why its lines cannot be tied out; empty when they can
    QString reportType;
    std::vector<TieColumn> columns; // the columns marked for totals
};

// The fields of one line, as the table reader splits it.
class FieldList final : public DelimitedSink
{
public:
    void field(QByteArrayView text) override { fields.push_back(text.toByteArray()); }
    void endRecord() override {}
    std::vector<QByteArray> fields;
};

std::vector<QByteArray> splitFields(QByteArrayView line)
{
    FieldList list;
    DelimitedParser parser(list, false);
    parser.feed(line);
    parser.finish();
    return std::move(list.fields);
}

QString decodedField(const std::vector<QByteArray> &fields, int col)
{
    if (col < 0 || std::size_t(col) >= fields.size())
        return {};
    return textcodec::decode(trimmedView(fields[std::size_t(col)]));
}

LedgerHead readHead(const QString &path, const std::vector<QByteArray> &lines)
{
    LedgerHead head;
    if (lines.size() < std::size_t(kFirstDataRow)) {
        head.reason = reports::incompleteLedgerMessage(path);
        return head;
    }
    head.reportType = textcodec::decode(lines[1]);
    const int keptCols = int(lines[0].count(','));
    const std::vector<QByteArray> formats = splitFields(lines[kCaptionRow]);
    const std::vector<QByteArray> headings = splitFields(lines[kHeadingRow]);
    for (int c = 2; c < keptCols; ++c) {
        const reports::ColumnFormatCell format =
            reports::parseColumnFormatCell(decodedField(formats, c));
        const QString heading = decodedField(headings, c);
        if (!reports::dataTypeOf(format.type)) {
            head.reason = QStringLiteral("invalid column type on column") + heading;
            head.columns.clear();
            return head;
        }
        if (format.total)
            head.columns.push_back({c, reports::ledgerColumnKey(c), heading});
    }
    return head;
}

// The amounts of one code's lines in one report column, in one marked column.
struct Tally
{
    values::AmountSum sum;
    int unread = 0;
    QByteArray firstUnread;

    void add(const Tally &other)
    {
        sum.add(other.sum);
        if (unread == 0 && other.unread > 0)
            firstUnread = other.firstUnread;
        unread += other.unread;
    }
};

// What the lines of a ledger (or a part of them) hold for its codes: for each code and
// report column the lines that belong to both, and their tallies in each marked column.
class LedgerTallies final
{
public:
    LedgerTallies(std::size_t codes, std::size_t reportColumns, std::size_t marked)
        : m_reportColumns(reportColumns), m_marked(marked), m_lines(codes * reportColumns, 0),
          m_tallies(codes * reportColumns * marked)
    {
    }
    int &lines(std::size_t code, std::size_t column)
    {
        return m_lines[code * m_reportColumns + column];
    }
    int lines(std::size_t code, std::size_t column) const
    {
        return m_lines[code * m_reportColumns + column];
    }
    Tally &tally(std::size_t code, std::size_t column, std::size_t k)
    {
        return m_tallies[(code * m_reportColumns + column) * m_marked + k];
    }
    const Tally &tally(std::size_t code, std::size_t column, std::size_t k) const
    {
        return m_tallies[(code * m_reportColumns + column) * m_marked + k];
    }
    // Adds the other's lines and tallies, which follow these in the file, and empties it.
    void take(LedgerTallies &other)
    {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            m_lines[i] += std::exchange(other.m_lines[i], 0);
        for (std::size_t i = 0; i < m_tallies.size(); ++i)
            m_tallies[i].add(std::exchange(other.m_tallies[i], Tally{}));
    }

private:
    std::size_t m_reportColumns;
    std::size_t m_marked;
    std::vector<int> m_lines;
    std::vector<Tally> m_tallies;
};

// Reads the ledger lines of some codes in some report columns, as the pre-filter of a
// drill on each of them keeps them and the load reads their marked columns.
class LedgerReader final
{
public:
    LedgerReader(const std::vector<QString> &codes, const std::vector<int> &reportColumns)
    {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            for (std::string &form : reports::ledgerCodeForms(codes[i]))
                m_forms.emplace_back(std::move(form), int(i));
        }
        std::sort(m_forms.begin(), m_forms.end());
        for (const int column : reportColumns)
            m_needles.push_back(reports::reportColumnNeedle(QString::number(column)));
    }

    void setColumns(const std::vector<TieColumn> &columns)
    {
        m_columns.clear();
        for (const TieColumn &column : columns)
            m_columns.push_back(column.column);
    }

    // The marked columns' cells of one line, read as amounts.
    struct Amounts
    {
        std::vector<values::AmountRead> reads;
        std::vector<values::Amount> values;
        std::vector<QByteArray> texts;

        void reserve(std::size_t columns)
        {
            reads.reserve(columns);
            values.reserve(columns);
            texts.reserve(columns);
        }
        void addTo(Tally &tally, std::size_t k) const
        {
            if (reads[k] == values::AmountRead::Number)
                tally.sum.add(values[k]);
            else if (reads[k] != values::AmountRead::Blank && tally.unread++ == 0)
                tally.firstUnread = texts[k];
        }
    };

    // Adds one data line (its line break removed) to the tallies; amounts: room for the
    // line's cells, one for each thread.
    void addLine(QByteArrayView content, LedgerTallies &tallies, Amounts &amounts) const
    {
        const std::string_view text(content.data(), std::size_t(content.size()));
        if (trimSpaces(text).empty())
            return; // a blank line holds no entry
        const std::size_t comma1 = text.find(',');
        if (comma1 == std::string_view::npos)
            return; // fewer than two fields: the load leaves it out
        const std::string_view code = trimSpaces(text.substr(0, comma1));
        const std::size_t second = comma1 + 1;
        const std::size_t comma2 = text.find(',', second);
        const QByteArrayView list = content.sliced(
            qsizetype(second),
            qsizetype((comma2 == std::string_view::npos ? text.size() : comma2) - second));
        auto found =
            std::lower_bound(m_forms.begin(), m_forms.end(), code,
                             [](const std::pair<std::string, int> &form, std::string_view wanted) {
                                 return std::string_view(form.first) < wanted;
                             });
        bool parsed = false;
        for (; found != m_forms.end() && std::string_view(found->first) == code; ++found) {
            if (!parsed) {
                readAmounts(content, amounts);
                parsed = true;
            }
            const std::size_t codeIndex = std::size_t(found->second);
            for (std::size_t j = 0; j < m_needles.size(); ++j) {
                if (!reports::inReportColumn(list, m_needles[j]))
                    continue;
                ++tallies.lines(codeIndex, j);
                for (std::size_t k = 0; k < m_columns.size(); ++k)
                    amounts.addTo(tallies.tally(codeIndex, j, k), k);
            }
        }
    }

private:
    class Cells final : public DelimitedSink
    {
    public:
        Cells(const std::vector<int> &columns, const values::AmountReader &reader, Amounts &out)
            : m_columns(columns), m_reader(reader), m_out(out)
        {
        }
        void field(QByteArrayView text) override
        {
            for (std::size_t k = 0; k < m_columns.size(); ++k) {
                if (m_columns[k] != m_field)
                    continue;
                const QByteArrayView cell = trimmedView(text);
                m_out.reads[k] = m_reader.read(cell, &m_out.values[k]);
                if (m_out.reads[k] != values::AmountRead::Number &&
                    m_out.reads[k] != values::AmountRead::Blank)
                    m_out.texts[k] = cell.toByteArray();
            }
            ++m_field;
        }
        void endRecord() override {}

    private:
        const std::vector<int> &m_columns;
        const values::AmountReader &m_reader;
        Amounts &m_out;
        int m_field = 0;
    };

    void readAmounts(QByteArrayView content, Amounts &amounts) const
    {
        // A field the line does not reach is an empty cell.
        amounts.reads.assign(m_columns.size(), values::AmountRead::Blank);
        amounts.values.resize(m_columns.size());
        amounts.texts.resize(m_columns.size());
        Cells cells(m_columns, m_reader, amounts);
        DelimitedParser parser(cells, false);
        parser.feed(content);
        parser.finish();
    }

    std::vector<std::pair<std::string, int>> m_forms; // sorted; the code's index
    std::vector<QByteArray> m_needles;                // one a report column
    std::vector<int> m_columns;                       // the marked columns
    values::AmountReader m_reader;
};

QByteArrayView lineContent(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// One ledger file and what its lines hold for the figures that drill into it.
struct LedgerRead
{
    LedgerHead head;
    std::optional<LedgerTallies> tallies;
};

// Reads the file once, a block at a time, the complete lines of each block in parts side
// by side. progress(share) is told how far the file has been read.
LedgerRead readLedger(const QString &path, const std::vector<QString> &codes,
                      const std::vector<int> &reportColumns,
                      const std::function<void(double)> &progress)
{
    LedgerRead read;
    QFile in(reports::localPath(path));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        read.head.reason = reports::cannotOpenLedgerMessage(path, in.errorString());
        return read;
    }
    const qint64 size = std::max<qint64>(in.size(), 1);
    LedgerReader reader(codes, reportColumns);
    std::vector<QByteArray> headLines;
    std::vector<LedgerTallies> parts;
    std::vector<LedgerReader::Amounts> cells;
    bool headRead = false;

    // A block never holds much more than the file: the memory the check takes stays
    // within the size of its largest ledger.
    constexpr qint64 kBlock = qint64(1) << 20;
    QByteArray pending;
    bool atEnd = false;
    while (!atEnd) {
        const qsizetype old = pending.size();
        const qint64 want = std::clamp<qint64>(in.size() - in.pos() + 1, 4096, kBlock);
        pending.resize(old + qsizetype(want));
        const qint64 got = in.read(pending.data() + old, want);
        if (got < 0) {
            read.head.reason = reports::cannotOpenLedgerMessage(path, in.errorString());
            read.tallies.reset();
            return read;
        }
        atEnd = got == 0;
        pending.resize(old + qsizetype(got));
        qsizetype start = 0;
        // The four lines of the head come first, one by one.
        while (!headRead && start < pending.size()) {
            const qsizetype newline = pending.indexOf('\n', start);
            if (newline < 0 && !atEnd)
                break;
            const qsizetype end = newline < 0 ? pending.size() : newline + 1;
            headLines.push_back(
                lineContent(QByteArrayView(pending).sliced(start, end - start)).toByteArray());
            start = end;
            if (headLines.size() == std::size_t(kFirstDataRow)) {
                headRead = true;
                read.head = readHead(path, headLines);
                if (!read.head.reason.isEmpty())
                    return read;
                reader.setColumns(read.head.columns);
                read.tallies.emplace(codes.size(), reportColumns.size(), read.head.columns.size());
            }
        }
        if (!headRead) {
            pending = pending.sliced(start);
            continue;
        }
        // The complete lines of the block; at the end of the file, the last one too.
        qsizetype end = pending.lastIndexOf('\n') + 1;
        if (atEnd)
            end = pending.size();
        if (end > start) {
            const QByteArrayView block = QByteArrayView(pending).sliced(start, end - start);
            const std::size_t count = block.size() >= (qsizetype(1) << 18) ? workerCount() : 1;
            while (parts.size() < count)
                parts.emplace_back(codes.size(), reportColumns.size(), read.head.columns.size());
            // The room for the cells is made here: the parts allocate nothing as they go.
            cells.resize(std::max(cells.size(), count));
            for (LedgerReader::Amounts &room : cells)
                room.reserve(read.head.columns.size());
            // Each part begins after a line break.
            std::vector<qsizetype> bounds{0};
            for (std::size_t k = 1; k < count; ++k) {
                qsizetype at =
                    std::max(bounds.back(), block.size() * qsizetype(k) / qsizetype(count));
                const qsizetype newline = at < block.size() ? block.indexOf('\n', at) : -1;
                at = newline < 0 ? block.size() : newline + 1;
                bounds.push_back(at);
            }
            bounds.push_back(block.size());
            inThreads(count, [&](std::size_t k) {
                qsizetype at = bounds[k];
                while (at < bounds[k + 1]) {
                    const qsizetype newline = block.indexOf('\n', at);
                    const qsizetype stop =
                        newline < 0 || newline >= bounds[k + 1] ? bounds[k + 1] : newline + 1;
                    reader.addLine(lineContent(block.sliced(at, stop - at)), parts[k], cells[k]);
                    at = stop;
                }
            });
            for (std::size_t k = 0; k < count; ++k)
                read.tallies->take(parts[k]);
            start = end;
        }
        pending = pending.sliced(start);
        progress(double(in.pos()) / double(size));
    }
    if (!headRead) {
        read.head = readHead(path, headLines);
        if (read.head.reason.isEmpty())
            read.head.reason = reports::incompleteLedgerMessage(path);
    }
    return read;
}

// ---- the relations of a report type ----

// A relation named by the keys of its columns, which stay the same across the ledgers
// of one report type.
using RelationKeys = std::pair<QString, QString>;

RelationKeys keysOf(const std::vector<TieColumn> &columns, const Relation &relation)
{
    const auto key = [&](int k) {
        return k >= 0 && std::size_t(k) < columns.size() ? columns[std::size_t(k)].key : QString();
    };
    return {key(relation.a), key(relation.b)};
}

// A ledger file as the check read it.
struct Ledger
{
    QString path;
    QString reason; // why none of its figures can tie out; empty when it was read
    QString reportType;
    std::vector<TieColumn> columns;
};

// One relation as the tie-out tried it for one figure, kept small: a report of thousands
// of figures keeps one of these for each relation of each.
struct Tried
{
    values::Amount total;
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
    values::Amount figure;
    int lines = 0;
    int firstTie = -1;       // the first relation that ties, -1 none
    std::uint32_t tried = 0; // its relations, from there in the list of them all
    std::uint16_t relations = 0;
};

// What every figure's tie-out gave.
struct Answers
{
    std::vector<Answer> of;           // one a figure: code by code, column by column
    std::vector<Tried> tried;         // the relations of every figure, one after the other
    QHash<std::size_t, QString> why;  // a figure's reason, where it has one
    QHash<std::size_t, QString> left; // the columns a figure's tie-out left out, and why

    std::span<const Tried> triedOf(const Answer &answer) const
    {
        return std::span<const Tried>(tried).subspan(answer.tried, answer.relations);
    }
};

const Tried *triedByKeys(const Answers &answers, const Answer &answer,
                         const std::vector<TieColumn> &columns, const RelationKeys &keys)
{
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
    std::vector<RelationKeys> order;
    std::map<RelationKeys, int> ties;
    for (const Ledger &ledger : ledgers) {
        if (!ledger.reason.isEmpty() || ledger.reportType != reportType)
            continue;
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
    if (answer.outcome == TieOut::Outcome::CannotTieOut) {
        check.verdict = FigureCheck::Verdict::CannotTieOut;
        check.reason = answers.why.value(at);
        return;
    }
    const Tried *tried = keys ? triedByKeys(answers, answer, columns, *keys) : nullptr;
    if (tried)
        check.relation = relationName(columns, tried->relation());
    if (tried && tried->ties) {
        check.verdict = FigureCheck::Verdict::Ties;
        return;
    }
    if (answer.firstTie >= 0) {
        check.verdict = FigureCheck::Verdict::TiesOnlyAs;
        check.relation = relationName(
            columns, answers.tried[answer.tried + std::uint32_t(answer.firstTie)].relation());
        return;
    }
    if (tried && tried->usable) {
        check.verdict = FigureCheck::Verdict::Differs;
        check.total = tried->total;
        check.difference =
            values::subtractAmounts(tried->total, answer.figure).value_or(values::Amount{});
        return;
    }
    check.verdict = FigureCheck::Verdict::CannotTieOut;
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
    std::size_t figures = 0;
    for (std::size_t l = from; l < codesOf.size(); ++l)
        figures += codesOf[l].size() * columns;
    return figures * relations;
}

// The amounts of a figure's lines in each marked column, as the tie-out takes them.
ColumnAmounts amountsOf(const LedgerTallies &tallies, std::size_t code, std::size_t column,
                        std::size_t marked)
{
    ColumnAmounts amounts;
    for (std::size_t k = 0; k < marked; ++k) {
        const Tally &tally = tallies.tally(code, column, k);
        LinesAmount amount;
        if (!tally.sum.overflowed())
            amount.sum = tally.sum.value();
        amount.unread = tally.unread;
        amount.firstUnread = textcodec::decode(tally.firstUnread);
        amounts.push_back(amount);
    }
    return amounts;
}

} // namespace

QString FigureCheck::words() const
{
    switch (verdict) {
    case Verdict::Ties:
        return relation.contains(QStringLiteral(" - ")) ? QStringLiteral("ties out as ") + relation
                                                        : QStringLiteral("ties out");
    case Verdict::TiesOnlyAs:
        return QStringLiteral("ties only as ") + relation;
    case Verdict::Differs:
        return QStringLiteral("differs by %1 as %2")
            .arg(values::formatAmount(values::absolute(difference)), relation);
    case Verdict::CannotTieOut:
        break;
    }
    return QStringLiteral("cannot tie out: ") + reason;
}

QString ReportTieOut::summary() const
{
    if (figures == 0)
        return QStringLiteral("The report has no code figure that drills");
    const QString codeWord = codes == 1 ? QStringLiteral("code") : QStringLiteral("codes");
    if (notTied.empty())
        return QStringLiteral("All %1 figures of %2 %3 tie out")
            .arg(countText(figures), countText(codes), codeWord);
    return QStringLiteral("%1 of %2 figures of %3 %4 do not tie out")
        .arg(countText(qint64(notTied.size())), countText(figures), countText(codes), codeWord);
}

std::vector<int> figureColumns(const GridModel &report)
{
    std::vector<int> columns;
    for (int c = ReportColumn::Title + 1; c < report.Cols(); ++c) {
        const std::optional<int> type =
            reports::dataTypeOf(reports::parseColumnFormatCell(cellText(report, 1, c)).type);
        if (type == DataType::Numeric)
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
    if (result.figures == 0)
        return result;
    const auto figureAt = [&](std::size_t code, std::size_t column) {
        return code * columns.size() + column;
    };

    // The ledger file of each code, as a drill finds it, and the codes of each file.
    std::vector<Ledger> ledgers;
    std::vector<std::vector<std::size_t>> codesOf;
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
    ProgressBar bar(result.figures);
    int done = result.figures;
    for (const std::vector<std::size_t> &fileCodes : codesOf)
        done -= int(fileCodes.size() * columns.size());
    bar.setValue(done);

    for (std::size_t l = 0; l < ledgers.size(); ++l) {
        Ledger &ledger = ledgers[l];
        const std::vector<std::size_t> &fileCodes = codesOf[l];
        std::vector<QString> codeTexts;
        for (const std::size_t i : fileCodes)
            codeTexts.push_back(codes[i].code);
        const int figures = int(fileCodes.size() * columns.size());
        const LedgerRead read = readLedger(ledger.path, codeTexts, columns, [&](double share) {
            bar.setValue(done + int(figures * share));
            checkpoint();
        });
        ledger.reason = read.head.reason;
        ledger.reportType = read.head.reportType;
        ledger.columns = read.head.columns;
        for (std::size_t n = 0; n < fileCodes.size() && read.tallies; ++n) {
            const CodeLine &line = codes[fileCodes[n]];
            for (std::size_t j = 0; j < columns.size(); ++j) {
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
                if (answers.tried.capacity() == answers.tried.size())
                    answers.tried.reserve(
                        answers.tried.size() +
                        (fileCodes.size() * columns.size() - n * columns.size() - j) *
                            tie.relations.size() +
                        remainingRelations(codesOf, l + 1, columns.size(), tie.relations.size()));
                answer.outcome = tie.outcome;
                answer.figure = tie.figure;
                answer.tried = std::uint32_t(answers.tried.size());
                answer.relations = std::uint16_t(tie.relations.size());
                for (const RelationTotal &relation : tie.relations) {
                    const bool ties = relation.usable && values::isZero(relation.difference);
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
        checkpoint();
    }

    // One relation for each report type, then each figure judged in its type's.
    QHash<QString, std::optional<RelationKeys>> chosen;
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
            if (l >= 0 && ledgers[std::size_t(l)].reason.isEmpty()) {
                const Ledger &ledger = ledgers[std::size_t(l)];
                judge(answers, at, ledger.columns, chosen.value(ledger.reportType), check);
                if (check.verdict == FigureCheck::Verdict::Ties) {
                    ++result.tied;
                    continue;
                }
            } else {
                check.verdict = FigureCheck::Verdict::CannotTieOut;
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
