#include "reports/ledgerload.h"

#include "core/filestamp.h"
#include "core/messages.h"
#include "core/programend.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/reportshost.h"
#include "reports/textutil.h"
#include "reports/totals.h"
#include "text/checkpoint.h"
#include "text/parallel.h"
#include "text/tableload.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tabulo::reports {

namespace {

std::string_view view(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

// A line of an input file as text: UTF-8 when it is valid UTF-8, else Windows-1252.
QString decodeLine(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(line);
    return QString::fromLatin1(line);
}

QByteArrayView lineContent(const char *p, qsizetype length)
{
    if (length > 0 && p[length - 1] == '\n')
        --length;
    if (length > 0 && p[length - 1] == '\r')
        --length;
    return QByteArrayView(p, length);
}

} // namespace

QString tempFileNameFor(const QString &path)
{
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return QStringLiteral("xxx.csv");
    return path.mid(dot) + QLatin1String("tmpcsv");
}

std::vector<std::string> ledgerCodeForms(const QString &code)
{
    std::vector<std::string> forms;
    const QByteArray utf8 = code.toUtf8();
    const std::string_view trimmed = trimSpaces(std::string_view(utf8.constData()));
    if (trimmed.empty())
        return forms;
    forms.emplace_back(trimmed);
    const QByteArray latin1 = code.trimmed().toLatin1();
    if (latin1 != utf8)
        forms.emplace_back(latin1.constData(), std::size_t(latin1.size()));
    return forms;
}

bool inReportColumn(QByteArrayView reportColumns, QByteArrayView columnNeedle)
{
    return reportColumns.isEmpty() ||
           view(reportColumns).find(view(columnNeedle)) != std::string_view::npos;
}

QByteArray reportColumnNeedle(const QString &reportColumn)
{
    return '|' + reportColumn.toUtf8() + '|';
}

LedgerLineFilter::LedgerLineFilter(const QString &drillCodes, const QString &ledgerPeriodFilter)
{
    for (const QString &code : drillCodes.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        for (std::string &form : ledgerCodeForms(code))
            m_codes.push_back(std::move(form));
    }
    std::sort(m_codes.begin(), m_codes.end());
    m_codes.erase(std::unique(m_codes.begin(), m_codes.end()), m_codes.end());
    if (!ledgerPeriodFilter.isEmpty())
        m_columnNeedle = reportColumnNeedle(ledgerPeriodFilter);
}

bool LedgerLineFilter::keeps(QByteArrayView code, QByteArrayView reportColumns) const
{
    if (m_codes.empty())
        return true;
    const std::string_view wanted = trimSpaces(view(code));
    if (wanted.empty() || !std::binary_search(m_codes.begin(), m_codes.end(), wanted,
                                              [](const auto &a, const auto &b) {
                                                  return std::string_view(a) < std::string_view(b);
                                              }))
        return false;
    // Without a report column every line of a wanted code belongs to the drill.
    if (m_columnNeedle.isEmpty())
        return true;
    return inReportColumn(reportColumns, m_columnNeedle);
}

QString ledgerColumnKey(int loadedColumn)
{
    return QString::number(loadedColumn);
}

QString columnsNow(const GridModel &ledger, const QString &loadedColumns)
{
    QStringList now;
    for (const QString &part : loadedColumns.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int loaded = part.toInt(&ok);
        const int col = ok ? ledger.columnOfKey(ledgerColumnKey(loaded)) : -1;
        now << (col >= 0 ? QString::number(col) : part);
    }
    return now.join(QLatin1Char('|'));
}

QString cannotOpenLedgerMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open the ledger file %1: %2").arg(path, reason);
}

QString cannotWriteCopyMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write the temporary copy of the ledger %1: %2\n"
                          "The ledger's folder must allow writing.")
        .arg(path, reason);
}

QString incompleteLedgerMessage(const QString &path)
{
    return QStringLiteral("The ledger file %1 is incomplete: it needs a title line, a report "
                          "type line, a column format line and a column title line.")
        .arg(path);
}

QString ledgerChangedMessage(const QString &path)
{
    return QStringLiteral("The ledger file changed while it was read: %1. The lines shown may be "
                          "incomplete.")
        .arg(path);
}

QString linesLeftOutMessage(const QString &path, int count)
{
    if (count == 1)
        return QStringLiteral("1 line of the ledger file %1 was left out: it has fewer than "
                              "two fields (an account code and a list of report columns).")
            .arg(path);
    return QStringLiteral("%1 lines of the ledger file %2 were left out: they have fewer than "
                          "two fields (an account code and a list of report columns).")
        .arg(count)
        .arg(path);
}

namespace {

// The new file's name: the copy's name, cut short enough that the new file can always
// be named where the copy may not (a name too long is then reported by the move).
QString copyFileTemplate(const QString &copyPath)
{
    const QString folder = folderOf(copyPath);
    return localPath(folder + copyPath.sliced(folder.size()).left(64) + QLatin1String(".XXXXXX"));
}

} // namespace

LedgerCopyFile::LedgerCopyFile(const QString &copyPath)
    : m_copyPath(copyPath), m_file(copyFileTemplate(copyPath))
{
}

bool LedgerCopyFile::create()
{
    // Unbuffered: the copy is written in long runs straight from the read buffer.
    if (static_cast<QFile &>(m_file).open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return true;
    m_error = m_file.errorString();
    return false;
}

bool LedgerCopyFile::putInPlace()
{
    // Where the system allows it the new file has had no name so far: it takes one now.
    if (m_file.fileName().isEmpty()) {
        m_error = m_file.errorString();
        return false;
    }
    const std::filesystem::path from = m_file.filesystemFileName();
    m_file.close();
    // A rename replaces a link at the copy's name by the file itself: the link's target
    // is never opened.
    std::error_code failed;
    std::filesystem::rename(from, QFile(localPath(m_copyPath)).filesystemFileName(), failed);
    if (failed) {
        m_error = QString::fromLocal8Bit(failed.message());
        return false;
    }
    m_file.setAutoRemove(false);
    return true;
}

namespace {

// Writes the copy's kept runs beside the pre-filter (Beside, parallel.h), block after
// block in order, while the pre-filter reads and scans the next block. At most a few
// blocks wait, so that the memory held stays small however large the ledger.
class CopyWriter final
{
public:
    using Runs = std::vector<std::pair<qsizetype, qsizetype>>;

    explicit CopyWriter(QFileDevice &out) : m_out(out), m_thread([this] { run(); }) {}
    ~CopyWriter() { finish(); }
    CopyWriter(const CopyWriter &) = delete;
    CopyWriter &operator=(const CopyWriter &) = delete;

    // The runs [start, end) of the block, which is shared, not copied.
    void write(const QByteArray &block, Runs runs)
    {
        if (runs.empty())
            return;
        std::unique_lock lock(m_mutex);
        // A full queue waits for the writer, taking the turns of long work meanwhile.
        while (m_queue.size() >= kWaiting) {
            if (m_changed.wait_for(lock, std::chrono::milliseconds(2),
                                   [this] { return m_queue.size() < kWaiting; }))
                break;
            lock.unlock();
            text::checkpoint();
            lock.lock();
        }
        m_queue.push_back({block, std::move(runs)});
        m_changed.notify_all();
    }

    // Waits until every block is written; false when a write failed.
    bool finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
            m_changed.notify_all();
        }
        m_thread.wait();
        return !m_failed;
    }

private:
    static constexpr std::size_t kWaiting = 2;

    struct Job
    {
        QByteArray block;
        Runs runs;
    };

    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            for (const auto &[start, end] : job.runs) {
                const qsizetype size = end - start;
                if (!m_failed && m_out.write(job.block.constData() + start, size) != size)
                    m_failed = true;
            }
        }
    }

    QFileDevice &m_out;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    bool m_closing = false;
    std::atomic<bool> m_failed{false};
    text::Beside m_thread; // last: it starts once the rest is there
};

} // namespace

PrefilterResult prefilterLedger(const QString &ledgerPath, LedgerCopyFile &copy,
                                const LedgerLineFilter &filter, text::TableStream *stream)
{
    PrefilterResult result;
    QFile in(localPath(ledgerPath));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = cannotOpenLedgerMessage(ledgerPath, in.errorString());
        return result;
    }
    const std::optional<FileStamp> opened = fileStamp(in);
    if (!copy.create()) {
        result.error = cannotWriteCopyMessage(copy.copyPath(), copy.errorString());
        return result;
    }
    QFileDevice &out = copy.file();
    CopyWriter writer(out);

    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray pending;
    // Kept lines that follow each other in the read buffer are written as one run,
    // straight from the buffer; the table being read gets the same bytes.
    CopyWriter::Runs runs;
    auto handOver = [&] {
        if (stream) {
            for (const auto &[start, end] : runs)
                stream->feed(QByteArrayView(pending).sliced(start, end - start));
        }
        writer.write(pending, std::exchange(runs, {}));
    };

    int lineNumber = 0;
    result.linesKept = 4;
    auto keepLine = [&](const char *p, qsizetype length) {
        ++lineNumber;
        const QByteArrayView content = lineContent(p, length);
        if (lineNumber <= 4) {
            if (lineNumber == 1)
                result.titleLine = content.toByteArray();
            else if (lineNumber == 2)
                result.reportTypeLine = content.toByteArray();
            return true;
        }
        if (trimSpaces(view(content)).empty())
            return false; // a blank line holds no entry
        const char *begin = content.data();
        const char *end = begin + content.size();
        const char *comma1 = static_cast<const char *>(std::memchr(begin, ',', content.size()));
        if (!comma1) {
            ++result.linesLeftOut;
            return false;
        }
        const char *second = comma1 + 1;
        const char *comma2 =
            static_cast<const char *>(std::memchr(second, ',', std::size_t(end - second)));
        if (!filter.keeps(QByteArrayView(begin, comma1 - begin),
                          QByteArrayView(second, (comma2 ? comma2 : end) - second)))
            return false;
        ++result.linesKept;
        return true;
    };
    auto handleLine = [&](qsizetype start, qsizetype end) {
        if (!keepLine(pending.constData() + start, end - start))
            return;
        if (!runs.empty() && runs.back().second == start)
            runs.back().second = end;
        else
            runs.emplace_back(start, end);
    };

    qsizetype start = 0;
    bool atEnd = false;
    bool readFailed = false;
    while (true) {
        const qsizetype available = pending.size() - start;
        const char *base = pending.constData();
        const void *newline =
            available > 0 ? std::memchr(base + start, '\n', std::size_t(available)) : nullptr;
        if (newline) {
            const qsizetype end = static_cast<const char *>(newline) - base + 1;
            handleLine(start, end);
            start = end;
            if (lineNumber % 8192 == 0)
                text::checkpoint(double(in.pos() - (pending.size() - end)) /
                                 double(std::max<qint64>(in.size(), 1)));
            continue;
        }
        if (atEnd) {
            if (available > 0)
                handleLine(start, pending.size());
            break;
        }
        handOver();
        text::checkpoint(double(in.pos()) / double(std::max<qint64>(in.size(), 1)));
        // The writer holds the block: the part line left at its end starts a new one.
        pending = pending.sliced(start);
        start = 0;
        const qsizetype old = pending.size();
        pending.resize(old + kChunk);
        const qint64 got = in.read(pending.data() + old, kChunk);
        if (got < 0)
            readFailed = true;
        if (got <= 0)
            atEnd = true;
        pending.resize(old + std::max<qint64>(got, 0));
    }
    handOver();
    // Where the system could not stamp the open file there is nothing to compare.
    if (opened) {
        const std::optional<FileStamp> read = fileStamp(localPath(ledgerPath));
        result.changedWhileRead = !read || *read != *opened;
    }
    bool writeFailed = !writer.finish();
    if (!out.flush())
        writeFailed = true;

    if (readFailed) {
        result.error = cannotOpenLedgerMessage(ledgerPath, in.errorString());
        return result;
    }
    if (writeFailed) {
        result.error = cannotWriteCopyMessage(copy.copyPath(), out.errorString());
        return result;
    }
    if (lineNumber < kFirstDataRow) {
        result.error = incompleteLedgerMessage(ledgerPath);
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

// The rules of the ledger's cell-changed notification for one cell, without the
// progress bar: spaces trimmed, a text beginning with "-" in red.
inline void trimAndColour(GridModel &grid, int row, int col)
{
    QByteArrayView text = grid.textUtf8(row, col);
    if (text.isEmpty())
        return;
    if (text.front() == ' ' || text.back() == ' ') {
        // Storing the trimmed text raises the notification once more; that second
        // round finds nothing to trim.
        const std::string_view trimmed = trimSpaces(view(text));
        const QByteArray copy(trimmed.data(), qsizetype(trimmed.size()));
        grid.setTextUtf8(row, col, copy);
        text = grid.textUtf8(row, col);
        if (text.isEmpty())
            return;
    }
    if (text.front() == '-')
        grid.setForeColour(row, col, row, col, Colour::Red);
}

} // namespace

void ledgerCellChanged(GridModel &grid, int row, int col, text::ProgressBar *bar)
{
    if (bar)
        bar->setValue(row);
    // Row 2 of a loaded ledger is its caption row: the sort and filter description
    // written there keeps its spacing (six spaces stand before the filters). A load
    // trims every cell of the file itself, before this handler is installed.
    if (row == 2)
        return;
    trimAndColour(grid, row, col);
}

void installLedgerCellHandler(GridModel &grid, text::ProgressBar *bar)
{
    grid.setCellChangedHandler(
        [&grid, bar](int row, int col) { ledgerCellChanged(grid, row, col, bar); });
}

void applyLedgerCellRules(GridModel &grid)
{
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    // A column kept as a dictionary is trimmed once for each distinct text; the pass
    // over the cells then only colours them.
    for (int c = 0; c < cols; ++c) {
        if (grid.dictionary(c))
            grid.replaceTexts(c, [](QByteArrayView text) -> std::optional<QByteArray> {
                if (text.front() != ' ' && text.back() != ' ')
                    return std::nullopt;
                const std::string_view trimmed = trimSpaces(view(text));
                return QByteArray(trimmed.data(), qsizetype(trimmed.size()));
            });
    }
    for (int r = 0; r < rows; ++r) {
        if (r % 4096 == 0)
            text::checkpoint(double(r) / rows);
        for (int c = 0; c < cols; ++c)
            trimAndColour(grid, r, c);
    }
}

bool applyLedgerColumnFormats(GridModel &ledger, GridModel &totals, LedgerLoadResult &result)
{
    result.totalColumnCount = 0;
    result.totalColumns.clear();
    totals.setCols(1);
    for (int c = 2; c < ledger.Cols(); ++c) {
        const ColumnFormatCell format = parseColumnFormatCell(ledger.TextMatrix(kCaptionRow, c));
        ledger.setTextMatrix(kCaptionRow, c, QString());
        const std::optional<int> type = dataTypeOf(format.type);
        if (!type) {
            showMessage(QStringLiteral("invalid column type on column") +
                        ledger.TextMatrix(kHeadingRow, c));
            endProgram(1);
            return false;
        }
        ledger.setColDataType(c, *type);
        if (*type != text::DataType::Text)
            ledger.setColumnFormat(c, format.format);
        if (format.width) {
            ledger.setColWidth(c, *format.width);
            ledger.setWrapText(format.wrap);
            result.columnsWithWidth.append(c);
        }
        if (format.total) {
            const int k = ++result.totalColumnCount;
            result.totalColumns += QString::number(c) + QLatin1Char('|');
            totals.setCols(k + 1);
            totals.setTextMatrix(0, k, ledger.TextMatrix(kHeadingRow, c));
            totals.setColDataType(k, ledger.ColDataType(c));
            totals.setColumnFormat(k, ledger.ColumnFormat(c));
        }
    }
    if (!result.totalColumns.isEmpty())
        result.totalColumns.chop(1);
    return true;
}

LedgerLoadResult loadLedger(const QString &path, GridModel &ledger, GridModel &totals,
                            const LedgerLoadInput &input, ReportsHost &host)
{
    LedgerLoadResult result;
    host.setRemoveFilterItemsEnabled(false);
    result.filterCaption = kFilterCaptionLabel;
    result.sortCaption = kSortCaptionLabel;
    result.layoutViewMode = true;
    result.tempFileName = tempFileNameFor(path);
    result.tempFilePath = folderOf(path) + result.tempFileName;

    // The load reads back the very copy that it wrote, never the file of that name: the
    // copy of another load of the same folder may take the name at any moment.
    const LedgerLineFilter filter(input.drillCodes, input.ledgerPeriodFilter);
    LedgerCopyFile copyFile(result.tempFilePath);
    // A copy of the whole ledger is read into a table while it is written; a drill's
    // copy, much smaller than its ledger, is read back once it is written. The shares of
    // the load's time that its steps take, for the progress window.
    std::optional<text::TableStream> stream;
    if (filter.keepsEverything())
        stream.emplace(QFileInfo(localPath(path)).size());
    const PrefilterResult copy = [&] {
        const text::WorkPart part(0.0, stream ? 0.6 : 0.25);
        return prefilterLedger(path, copyFile, filter, stream ? &*stream : nullptr);
    }();
    if (!copy.ok) {
        showMessage(copy.error);
        return result;
    }
    result.reportType = decodeLine(copy.reportTypeLine);
    result.linesKept = copy.linesKept;
    result.linesLeftOut = copy.linesLeftOut;
    result.fileChanged = copy.changedWhileRead;
    const int keptCols = int(copy.titleLine.count(','));

    // The progress window, its bar counting the kept lines, which fill it as they are
    // read into the grid and their cells' rules run; it closes when drawing is back on.
    std::optional<text::ProgressBar> bar(std::in_place, copy.linesKept, stream ? 0.6 : 0.25, 0.78);
    ledger.setDrawingEnabled(false);
    auto finishDrawing = [&] {
        ledger.setDrawingEnabled(true);
        ledger.Refresh();
        bar.reset();
    };

    // The grid raises the cell-changed notification for every loaded cell once the
    // file is read; one pass over the cells with the same rules does that work
    // without a call per cell, then the handler is installed for later changes.
    ledger.setCellChangedHandler(nullptr);
    QString error;
    bool read = false;
    {
        const text::WorkPart part(stream ? 0.6 : 0.25, 0.7);
        auto table = std::make_unique<text::LoadedTable>();
        const std::optional<text::TableLoad> streamed =
            stream ? stream->finish(*table) : std::optional<text::TableLoad>();
        // The reader's blocks and parts go before the grid takes the table.
        stream.reset();
        if (streamed == text::TableLoad::Loaded) {
            ledger.installTable(*table);
            // The grid gives the texts of the ledger it held before in exchange: a large
            // one takes a moment to free, beside the turns.
            text::aside([&table] { table.reset(); });
            read = true;
        } else {
            // Not UTF-8 (or too large, which the file's reading reports): from the copy.
            read = ledger.LoadDelimitedFile(copyFile.file(), &error);
        }
    }
    if (read) {
        const text::WorkPart part(0.7, 0.78);
        applyLedgerCellRules(ledger);
    }
    installLedgerCellHandler(ledger, nullptr);
    if (!read) {
        finishDrawing();
        showMessage(cannotOpenLedgerMessage(path, error));
        return result;
    }
    // The ledger is read: a copy that cannot take its name leaves the load as it is.
    // Closing and moving a large new file can take a while on some file systems.
    bool copyInPlace = false;
    text::aside([&] { copyInPlace = copyFile.putInPlace(); });

    // The columns are fitted once, after the heading rows are set and the columns cut
    // to the title line's count: fitting also before would be overwritten by it.
    std::optional<text::WorkPart> formatting(std::in_place, 0.78, 0.95);
    const QString title = ledger.TextMatrix(0, 0);
    for (int c = 2; c < ledger.Cols(); ++c) {
        const QString index = QString::number(c);
        ledger.setColumnKey(c, ledgerColumnKey(c));
        if (input.developerMode)
            ledger.setTextMatrix(1, c, index);
        ledger.setTextMatrix(0, c, title);
    }
    ledger.setRowHidden(1, false);
    ledger.setMergeHeaderCells(true);
    for (int r = 0; r <= kCaptionRow; ++r)
        ledger.setMergeRowCells(r, true);
    if (ledger.Cols() > 2)
        ledger.setAlignment(0, 2, kHeadingRow, ledger.Cols() - 1, Alignment::CenterCenter);
    ledger.setCols(std::max(keptCols, ledger.FixedColCount()));
    text::checkpoint();
    if (ledger.Cols() > 2)
        ledger.setBold(0, 2, kCaptionRow, ledger.Cols() - 1, true);
    ledger.setColHidden(0, !input.developerMode);
    ledger.setColHidden(1, !input.developerMode);
    ledger.setRowHidden(kCaptionRow, !input.developerMode);
    if (!applyLedgerColumnFormats(ledger, totals, result)) {
        finishDrawing();
        result.ended = true;
        return result;
    }
    // The columns are fitted once their display formats are known, so that a figure
    // shown as "2,125.00" is not cut off at the width of its stored "2125"; a width
    // that the format cell gives still wins.
    QList<int> givenWidths;
    for (int c : result.columnsWithWidth)
        givenWidths.append(ledger.ColWidth(c));
    ledger.setFitMode(FitMode::Widths);
    ledger.FitToContents(0, ledger.Cols() - 1);
    for (qsizetype i = 0; i < result.columnsWithWidth.size(); ++i)
        ledger.setColWidth(result.columnsWithWidth[i], givenWidths[i]);
    ledger.setFitMode(FitMode::Heights);
    // Row heights follow the wrapped text. Without word wrap every row keeps the
    // one-line height the load gave it (the load leaves no font size of its own on
    // any cell), so the pass over every row is needed only with wrap on.
    if (ledger.WrapText())
        ledger.FitToContents(0, ledger.Cols() - 1);
    finishDrawing();

    // The empty row after the final line break.
    const int last = ledger.Rows() - 1;
    if (last >= ledger.FixedRowCount()) {
        bool empty = true;
        for (int c = 0; c < ledger.Cols() && empty; ++c)
            empty = ledger.isEmptyCell(last, c);
        if (empty)
            ledger.setRows(last);
    }

    formatting.reset();
    {
        const text::WorkPart part(0.95, 1.0);
        // The values of the numeric columns, read once for the totals, filters and
        // sorts to come.
        ledger.readNumbers();
        computeLedgerTotals(ledger, totals, result.totalColumns);
    }
    result.loaded = true;
    if (!copyInPlace)
        showMessage(cannotWriteCopyMessage(result.tempFilePath, copyFile.errorString()));
    if (result.linesLeftOut > 0)
        showMessage(linesLeftOutMessage(path, result.linesLeftOut));
    return result;
}

} // namespace tabulo::reports
