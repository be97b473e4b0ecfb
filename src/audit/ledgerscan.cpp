/*
 * Reads a ledger file once and tallies, for each pair of a code and a report column, the matching
 * lines and the sums of their marked columns. readLedger() takes the file in blocks: the first
 * four lines go through readHead(), which finds the marked columns, and the complete lines after
 * them are shared out among threads. Each thread calls LedgerReader::addLine() with tallies and
 * cell room of its own, and the tallies are merged after each block. The reader is shared, so it
 * must be set up with the head's columns before the first data line.
 */
#include "audit/ledgerscan.h"

#include "grid/gridrows.h"
#include "reports/ledgerload.h"
#include "reports/textutil.h"
#include "text/delimited.h"
#include "text/parallel.h"
#include "text/textcodec.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <string_view>

namespace tabulo::audit {

namespace {

using reports::trimSpaces;

// The result points into the text passed in and lasts no longer than its bytes.
QByteArrayView trimmedView(QByteArrayView text)
{
    const std::string_view trimmed = trimSpaces(std::string_view(text.data(), text.size()));
    return QByteArrayView(trimmed.data(), qsizetype(trimmed.size()));
}

// The fields of one line, as the table reader splits it.
class FieldList final : public text::DelimitedSink
{
public:
    void field(QByteArrayView text) override { fields.push_back(text.toByteArray()); }
    void endRecord() override {}
    std::vector<QByteArray> fields;
};

std::vector<QByteArray> splitFields(QByteArrayView line)
{
    FieldList list;
    text::DelimitedParser parser(list, false);
    parser.feed(line);
    parser.finish();
    return std::move(list.fields);
}

// A line too short to reach the column gives an empty string, so a short format or heading line is
// not read past its end.
QString decodedField(const std::vector<QByteArray> &fields, int col)
{
    if (col < 0 || std::size_t(col) >= fields.size())
        return {};
    return text::decode(trimmedView(fields[std::size_t(col)]));
}

LedgerHead readHead(const QString &path, const std::vector<QByteArray> &lines)
{
    LedgerHead head;
    if (lines.size() < std::size_t(kFirstDataRow)) {
        head.reason = reports::incompleteLedgerMessage(path);
        return head;
    }
    head.reportType = text::decode(lines[1]);
    // The raw commas of the first line set the limit: with six commas the loop below looks at
    // columns 2 to 5.
    const int keptCols = int(lines[0].count(','));
    const std::vector<QByteArray> formats = splitFields(lines[kCaptionRow]);
    const std::vector<QByteArray> headings = splitFields(lines[kHeadingRow]);
    for (int c = 2; c < keptCols; ++c) {
        const reports::ColumnFormatCell format =
            reports::parseColumnFormatCell(decodedField(formats, c));
        const QString heading = decodedField(headings, c);
        if (!reports::dataTypeOf(format.type)) {
            head.reason = QStringLiteral("invalid column type on column") + heading;
            // Columns found before the invalid one are dropped, so a head with this reason offers
            // none.
            head.columns.clear();
            return head;
        }
        if (format.total)
            head.columns.push_back({c, reports::ledgerColumnKey(c), heading});
    }
    return head;
}

// Reads the ledger lines of some codes in some report columns, as the pre-filter of a
// drill on each of them keeps them and the load reads their marked columns.
class LedgerReader final
{
public:
    LedgerReader(const std::vector<QString> &codes, const std::vector<int> &reportColumns)
    {
        // A code may have several written forms, each paired with the code's index. Sorting brings
        // equal forms together for the search in addLine(), and codes that share a form each get
        // the line.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            for (std::string &form : reports::ledgerCodeForms(codes[i]))
                m_forms.emplace_back(std::move(form), int(i));
        }
        std::sort(m_forms.begin(), m_forms.end());
        for (const int column : reportColumns)
            m_needles.push_back(reports::reportColumnNeedle(QString::number(column)));
    }

    // The order given here is the order of the tallies' last index, so it must match the head's
    // columns. Call it before any thread runs addLine(), which reads the list without a lock.
    void setColumns(const std::vector<TieColumn> &columns)
    {
        m_columns.clear();
        for (const TieColumn &column : columns)
            m_columns.push_back(column.column);
    }

    // The marked columns' cells of one line, read as amounts.
    struct Amounts
    {
        std::vector<text::AmountRead> reads;
        std::vector<text::Amount> values;
        // Written only for cells that cannot be read; other entries may still hold text from an
        // earlier line, so look at reads first.
        std::vector<QByteArray> texts;

        void reserve(std::size_t columns)
        {
            reads.reserve(columns);
            values.reserve(columns);
            texts.reserve(columns);
        }
        void addTo(Tally &tally, std::size_t k) const
        {
            // A blank changes nothing. The counter is tested before it goes up, so of two
            // unreadable cells the first supplies firstUnread and unread ends at 2.
            if (reads[k] == text::AmountRead::Number)
                tally.sum.add(values[k]);
            else if (reads[k] != text::AmountRead::Blank && tally.unread++ == 0)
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
        // The second field as it stands in the line, up to the next comma or, without one, to the
        // end of the line.
        const QByteArrayView list = content.sliced(
            qsizetype(second),
            qsizetype((comma2 == std::string_view::npos ? text.size() : comma2) - second));
        auto found =
            std::lower_bound(m_forms.begin(), m_forms.end(), code,
                             [](const std::pair<std::string, int> &form, std::string_view wanted) {
                                 return std::string_view(form.first) < wanted;
                             });
        // The amounts are parsed at the first matching form and reused for the others, so a line
        // of an unwanted code costs no more than the search.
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
    // Made anew for each line: m_field counts the fields from 0 and endRecord() does not set it
    // back.
    class Cells final : public text::DelimitedSink
    {
    public:
        Cells(const std::vector<int> &columns, const text::AmountReader &reader, Amounts &out)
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
                if (m_out.reads[k] != text::AmountRead::Number &&
                    m_out.reads[k] != text::AmountRead::Blank)
                    m_out.texts[k] = cell.toByteArray();
            }
            ++m_field;
        }
        void endRecord() override {}

    private:
        const std::vector<int> &m_columns;
        const text::AmountReader &m_reader;
        Amounts &m_out;
        int m_field = 0;
    };

    void readAmounts(QByteArrayView content, Amounts &amounts) const
    {
        // A field the line does not reach is an empty cell.
        amounts.reads.assign(m_columns.size(), text::AmountRead::Blank);
        // Values and texts keep what the previous line left; that is harmless because addTo() uses
        // them only where reads, just reset, says this line filled them.
        amounts.values.resize(m_columns.size());
        amounts.texts.resize(m_columns.size());
        Cells cells(m_columns, m_reader, amounts);
        text::DelimitedParser parser(cells, false);
        parser.feed(content);
        parser.finish();
    }

    std::vector<std::pair<std::string, int>> m_forms; // sorted; the code's index
    std::vector<QByteArray> m_needles;                // one a report column
    std::vector<int> m_columns;                       // the marked columns
    text::AmountReader m_reader;
};

// Takes off one "\n" and then one "\r", so "a\r\n" and "a\n" both become "a".
QByteArrayView lineContent(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// The tallies exist only once a head has been accepted, and a later read error drops them again;
// on failure head.reason says why.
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
    // At least 1, since the progress is divided by it.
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
        // Bytes kept from the last round are the start of an unfinished line; the new ones go
        // right behind them. A line longer than a block simply grows over several rounds.
        const qsizetype old = pending.size();
        // One byte more than is left, within the limits: for a file of 10,000 bytes the first read
        // asks for 10,001 and gets 10,000, and the second gets 0, which marks the end.
        const qint64 want = std::clamp<qint64>(in.size() - in.pos() + 1, 4096, kBlock);
        pending.resize(old + qsizetype(want));
        const qint64 got = in.read(pending.data() + old, want);
        if (got < 0) {
            read.head.reason = reports::cannotOpenLedgerMessage(path, in.errorString());
            // Sums over part of the file would look like complete ones.
            read.tallies.reset();
            return read;
        }
        atEnd = got == 0;
        pending.resize(old + qsizetype(got));
        qsizetype start = 0;
        // The four lines of the head come first, one by one.
        while (!headRead && start < pending.size()) {
            const qsizetype newline = pending.indexOf('\n', start);
            // An unfinished head line waits for the next block, except at the end of the file,
            // where it counts as a line.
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
                // Sized here because the number of marked columns is known only from the head.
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
            // A view into pending, which must not change until the threads are done with it.
            const QByteArrayView block = QByteArrayView(pending).sliced(start, end - start);
            // Blocks under 256 KiB are read by one worker.
            const std::size_t count =
                block.size() >= (qsizetype(1) << 18) ? text::workerCount() : 1;
            // The parts are used again for the next block, so the counts depend on take() leaving
            // nothing behind in them.
            while (parts.size() < count)
                parts.emplace_back(codes.size(), reportColumns.size(), read.head.columns.size());
            // The room for the cells is made here: the parts allocate nothing as they go.
            cells.resize(std::max(cells.size(), count));
            for (LedgerReader::Amounts &room : cells)
                room.reserve(read.head.columns.size());
            // Each part begins after a line break.
            std::vector<qsizetype> bounds{0};
            for (std::size_t k = 1; k < count; ++k) {
                // With four workers and 1,000,000 bytes the second part aims at 250,000 and moves
                // on to just after the next line break. Starting no earlier than the previous
                // bound keeps the bounds in order when a long line runs past several targets; with
                // no break left, the remaining parts are empty.
                qsizetype at =
                    std::max(bounds.back(), block.size() * qsizetype(k) / qsizetype(count));
                const qsizetype newline = at < block.size() ? block.indexOf('\n', at) : -1;
                at = newline < 0 ? block.size() : newline + 1;
                bounds.push_back(at);
            }
            bounds.push_back(block.size());
            // Each thread writes only to parts[k] and cells[k], so no lock is needed.
            text::inThreads(count, [&](std::size_t k) {
                qsizetype at = bounds[k];
                while (at < bounds[k + 1]) {
                    const qsizetype newline = block.indexOf('\n', at);
                    // Only the file's last line can lack a break; it then ends at the bound.
                    const qsizetype stop =
                        newline < 0 || newline >= bounds[k + 1] ? bounds[k + 1] : newline + 1;
                    reader.addLine(lineContent(block.sliced(at, stop - at)), parts[k], cells[k]);
                    at = stop;
                }
            });
            // Merged one by one in the order of the lines in the block.
            for (std::size_t k = 0; k < count; ++k)
                read.tallies->take(parts[k]);
            start = end;
        }
        pending = pending.sliced(start);
        progress(double(in.pos()) / double(size));
    }
    // The file ended before its fourth line, so readHead() gives the reason for an incomplete
    // ledger.
    if (!headRead) {
        read.head = readHead(path, headLines);
        if (read.head.reason.isEmpty())
            read.head.reason = reports::incompleteLedgerMessage(path);
    }
    return read;
}

} // namespace tabulo::audit
