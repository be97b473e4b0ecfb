#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <string>
#include <vector>

namespace tabulo {
class GridModel;
namespace text {
class ProgressBar;
}
namespace text {
class TableStream;
}
} // namespace tabulo

namespace tabulo::reports {

class ReportsHost;

// The name of the temporary ledger copy for a ledger path: the text from the last "."
// of the path to its end, followed by "tmpcsv" ("C:\data\ledger.csv" gives
// ".csvtmpcsv"); "xxx.csv" when the file name itself has no "." (a "." in a folder
// name does not count, so the copy always lies in the ledger's own folder).
QString tempFileNameFor(const QString &path);

// The forms in which a ledger line's code (its spaces trimmed) may give a wanted code:
// the code's UTF-8 and, where it differs, its Windows-1252 bytes, both trimmed.
std::vector<std::string> ledgerCodeForms(const QString &code);
// Whether a line's report-column list puts it in the report column whose needle is
// "|10|": an empty list belongs to every column.
bool inReportColumn(QByteArrayView reportColumns, QByteArrayView columnNeedle);
// The needle of a report column: "|10|".
QByteArray reportColumnNeedle(const QString &reportColumn);

// Decides which ledger lines the temporary copy keeps.
class LedgerLineFilter final
{
public:
    // drillCodes: the codes to keep, "|"-separated, with or without "|" at the ends;
    // empty keeps every line. ledgerPeriodFilter: the report column a drill started
    // from; empty when none was given.
    LedgerLineFilter(const QString &drillCodes, const QString &ledgerPeriodFilter);
    // code and reportColumns are the first two comma-separated fields of a line.
    bool keeps(QByteArrayView code, QByteArrayView reportColumns) const;
    bool keepsEverything() const { return m_codes.empty(); }

private:
    std::vector<std::string> m_codes; // sorted, UTF-8 and Latin-1 forms
    QByteArray m_columnNeedle;        // "|10|"; empty when no report column is given
};

// What the ledger load reads.
struct LedgerLoadInput
{
    QString drillCodes;
    QString ledgerPeriodFilter;
    bool developerMode = false;
};

// What the ledger load writes; the window keeps these in its state fields.
struct LedgerLoadResult
{
    bool loaded = false;  // false: nothing was loaded, the grids are as they were
    bool ended = false;   // the program was ended (invalid column type)
    QString tempFileName; // name of the temporary copy (in the ledger's folder)
    QString tempFilePath; // the copy's full path
    QString reportType;   // line 2 of the ledger file
    QString filterCaption;
    QString sortCaption;
    bool layoutViewMode = false;
    int totalColumnCount = 0;
    QString totalColumns;        // e.g. "4|6|9"; empty when no column has a total
    int linesKept = 0;           // lines written to the copy, the four heading lines included
    int linesLeftOut = 0;        // data lines of fewer than two fields, left out
    QList<int> columnsWithWidth; // columns whose format cell gives their width
    // The ledger file was cut short, rewritten, replaced or removed while it was read:
    // what was read is loaded, and the window says so once it is shown.
    bool fileChanged = false;
};

// The key the load gives a ledger column from 2 on: its position as loaded. The column
// keeps it wherever a layout moves it.
QString ledgerColumnKey(int loadedColumn);
// Columns listed by their positions as loaded ("4|6|9", as totalColumns holds them),
// each where it stands now: a column that a layout has moved is found by its key. A
// column that no column's key names (0 and 1, which never move) keeps its number.
QString columnsNow(const GridModel &ledger, const QString &loadedColumns);

// Message texts of the ledger load.
QString cannotOpenLedgerMessage(const QString &path, const QString &reason);
QString cannotWriteCopyMessage(const QString &path, const QString &reason);
QString incompleteLedgerMessage(const QString &path);
QString linesLeftOutMessage(const QString &path, int count);
QString ledgerChangedMessage(const QString &path);

// The temporary copy of a ledger while it is written: a new file of its own beside the
// copy's name, created exclusively (it never opens a file that exists and never follows
// a link), so that no other load can write into it or read it. putInPlace() moves it
// over the copy's name, replacing whatever has that name (a link included) without
// following it; a copy not put in place is removed when this object goes.
class LedgerCopyFile final
{
public:
    explicit LedgerCopyFile(const QString &copyPath);
    LedgerCopyFile(const LedgerCopyFile &) = delete;
    LedgerCopyFile &operator=(const LedgerCopyFile &) = delete;

    // The name that the copy takes once it is complete.
    const QString &copyPath() const { return m_copyPath; }
    // Creates the new file, open for writing and reading back.
    bool create();
    QFileDevice &file() { return m_file; }
    // Closes the file and moves it over the copy's name.
    bool putInPlace();
    QString errorString() const { return m_error; }

private:
    QString m_copyPath;
    QTemporaryFile m_file;
    QString m_error;
};

// Result of the pre-filter alone.
struct PrefilterResult
{
    bool ok = false;
    QString error; // the message shown when !ok
    QByteArray titleLine;
    QByteArray reportTypeLine;
    int linesKept = 0;
    int linesLeftOut = 0;
    // The file's size, modification time, device or file number differ after the read
    // from what they were when it was opened, or the file is gone.
    bool changedWhileRead = false;
};
// Copies lines 1 to 4 of the ledger and every data line the filter keeps, byte for
// byte, into a newly created copy file, left open. Lines end in CR LF or LF. A data
// line without a comma (fewer than two fields) is left out and counted; a blank line
// is dropped. The file's stamp is taken when it is opened and again once it is read. The copy is
// written in a thread of its own while the ledger is read on; a stream, when given, is handed the
// copy's bytes as they are written, so that the table is read while the copy is made.
PrefilterResult prefilterLedger(const QString &ledgerPath, LedgerCopyFile &copy,
                                const LedgerLineFilter &filter,
                                text::TableStream *stream = nullptr);

// The ledger load: pre-filter, load and format the ledger grid, set up and compute
// the totals. Ends before the layout hand-off and the filter stack reset, which the
// window runs next when the result is loaded.
LedgerLoadResult loadLedger(const QString &path, GridModel &ledger, GridModel &totals,
                            const LedgerLoadInput &input, ReportsHost &host);

// Handling of the ledger grid's cell-changed notification: trims the text of spaces,
// advances the progress window's bar to the row (when one is given) and shows a text
// beginning with "-" in red.
void ledgerCellChanged(GridModel &grid, int row, int col, text::ProgressBar *bar = nullptr);
// Runs the rules of ledgerCellChanged over every cell of the grid: what the notification
// does for a freshly loaded grid. How far it has come goes to the checkpoints of the
// work (text/checkpoint.h), a few times a second, not to a progress bar row by row.
void applyLedgerCellRules(GridModel &grid);
// Installs ledgerCellChanged as the grid's cell-changed handler.
void installLedgerCellHandler(GridModel &grid, text::ProgressBar *bar = nullptr);

// Parses the column format cells of ledger row 2 (columns 2 to last) into column
// types, formats, widths and word wrap, empties the cells, and sets up the totals
// grid's columns. Returns false after ending the program on an invalid column type.
bool applyLedgerColumnFormats(GridModel &ledger, GridModel &totals, LedgerLoadResult &result);

} // namespace tabulo::reports
