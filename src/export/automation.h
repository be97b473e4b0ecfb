#pragma once

#include "export/cellspool.h"
#include "export/sheetstyles.h"
#include "export/sheetxml.h"
#include "text/decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A small spreadsheet automation object model: an application with a collection of
// workbooks, each with a collection of sheets whose cells are set one by one, 1-based,
// as text. The sheet converts each text as typed input would (numbers become number
// cells, a d-mmm-yyyy date a date cell, the rest text) but never into a formula; a
// formula is only ever the program's own, set as one; a value can also be set as a text
// whatever it reads as. Beside the values a sheet holds formats of cells and ranges,
// frozen heading rows, an AutoFilter, row outline levels, title rows and the setup of
// its printed pages.
//
// The backend keeps each sheet's cells on disk in the order they are set (see
// cellspool.h), so that a sheet of a million rows costs no more memory than a small
// one. When the application is released, each workbook is written as an .xlsx file
// into the program's workbook folder (workbookfolder.h) under a name of its own, and
// opened with the user's spreadsheet program (see spreadsheetlauncher.h). Nothing is
// shown before the release. Every failure raises TabuloError.
//
// Ownership: createObject hands the application to the caller; the application owns
// its workbooks and each workbook its sheets. References stay valid while the
// application lives.
namespace tabulo::exporting {

// Excel's limits for one sheet, in cells and characters (UTF-16 code units).
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
constexpr int kMaxTextLength = 32767;

// Error numbers raised by the object model.
namespace Error {
constexpr int SubscriptOutOfRange = 9;  // a workbook or sheet index outside its collection
constexpr int CannotCreateObject = 429; // unknown class name, no program to open the workbook
constexpr int ObjectDefined = 1004; // a cell outside the sheet, a formula too long, a write failed
} // namespace Error

class Worksheet;
class WorksheetCollection;
class Workbook;
class Application;

// A cell of a sheet, as Cells(row, column) gives it.
class CellRef final
{
public:
    // The value, set as text and converted as typed input.
    void setValue(QStringView text);
    void setValue(QByteArrayView utf8);
    // The value as a text cell, whatever it reads as.
    void setText(QStringView text);
    // The program's own formula, without the leading "=", and the value it gives, which
    // a spreadsheet shows until it calculates the formula itself: a double, or an exact
    // decimal amount, stored as its shortest decimal text.
    void setFormula(const QString &formula, std::optional<double> value = std::nullopt);
    void setFormula(const QString &formula, const text::Amount &value);
    void setBold(bool bold);
    // The cell's back colour, 0xRRGGBB.
    void setInteriorColour(std::int32_t rgb);
    int row() const { return m_row; }
    int column() const { return m_col; }

private:
    friend class Worksheet;
    CellRef(Worksheet &sheet, int row, int col) : m_sheet(&sheet), m_row(row), m_col(col) {}
    Worksheet *m_sheet;
    int m_row;
    int m_col;
};

// All rows, all columns, or a rectangle of cells of a sheet.
class Range final
{
public:
    enum class Kind { Rows, Columns, Cells };
    // The cell at (row, column) counted from the range's first cell, 1-based.
    CellRef Cells(int row, int col);
    // Columns: each becomes as wide as its widest value, as the sheet shows it.
    void AutoFit();
    // The number format of every cell of the range, in the spreadsheet's format codes.
    void setNumberFormat(const QString &format);
    void setBold(bool bold);
    // Filter buttons on the range's first row, over the rows below it.
    void AutoFilter();
    // The outline level (0 to 7) of the range's rows; the row under a run of deeper
    // rows is their summary, and the run can be collapsed into it.
    void setOutlineLevel(int level);

private:
    friend class Worksheet;
    Range(Worksheet &sheet, Kind kind, int row1, int col1, int row2, int col2)
        : m_sheet(&sheet), m_kind(kind), m_row1(row1), m_col1(col1), m_row2(row2), m_col2(col2)
    {
    }
    Worksheet *m_sheet;
    Kind m_kind;
    int m_row1, m_col1, m_row2, m_col2; // 0-based, corners included
};

// How a sheet prints: the orientation, the number of pages its columns and rows are
// shrunk to (0: as many as they take), the rows printed again at the top of every
// page, and the footer's three parts in the spreadsheet's header codes ("&A" the
// sheet's name, "&P" the page's number, "&N" the number of pages).
struct PageSetup
{
    enum class Orientation { Portrait, Landscape };
    Orientation orientation = Orientation::Portrait;
    int fitToPagesWide = 0;
    int fitToPagesTall = 0;
    int printTitleFirstRow = 0; // 1-based; 0: no rows repeated
    int printTitleLastRow = 0;
    QString leftFooter;
    QString centerFooter;
    QString rightFooter;
};

class Worksheet final
{
public:
    Worksheet() = default;
    explicit Worksheet(const WorksheetCollection *owner) : m_owner(owner) {}
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    QString Name() const { return m_name; }
    // The characters XML cannot carry become U+FFFD first; then raises TabuloError for a
    // name a sheet cannot have: empty, longer than 31 characters, holding one of
    // \ / ? * [ ] :, or starting or ending with '.
    void setName(const QString &given);
    // The cell at (row, column), 1-based; TabuloError outside the sheet.
    CellRef Cells(int row, int col);
    Range Rows() { return Range(*this, Range::Kind::Rows, 0, 0, kMaxRows - 1, kMaxCols - 1); }
    Range Columns() { return Range(*this, Range::Kind::Columns, 0, 0, kMaxRows - 1, kMaxCols - 1); }
    // The cells from (row1, col1) to (row2, col2), 1-based and both included.
    Range range(int row1, int col1, int row2, int col2);
    // Keeps the given number of top rows in view while the rest scrolls.
    void freezeTopRows(int rows);
    // Every number shown in red when it is negative, whatever its format.
    void setNegativeNumbersRed(bool on) { m_negativesRed = on; }
    // A title row (1-based): its texts may run on over the empty cells beside them, as
    // titles do, and AutoFit leaves it out. Set before the row's cells.
    void setTitleRow(int row);
    PageSetup &pageSetup() { return m_pageSetup; }
    const PageSetup &pageSetup() const { return m_pageSetup; }

    // ---- backend (rows and columns 0-based) ----
    // Sets a cell from its text as typed input would, or as a text cell. A text longer
    // than a cell holds keeps its first kMaxTextLength UTF-16 code units (a surrogate
    // pair whole or not at all), and the cell is noted in cutCells.
    void setCellText(int row, int col, QByteArrayView utf8, bool typed = true);
    // The cells whose text was cut, (row, column) in the order they were set.
    const std::vector<std::pair<int, int>> &cutCells() const { return m_cutCells; }
    // value: the formula's result as the file stores it, a decimal number's text; empty
    // for none.
    void setCellFormula(int row, int col, QByteArrayView formula, QByteArrayView value);
    void setCellBold(int row, int col, bool bold);
    void setCellFill(int row, int col, std::int32_t rgb);
    void addRangeFormat(const RangeFormat &format) { m_rangeFormats.push_back(format); }
    void setAutoFilter(const sheetxml::Rectangle &range) { m_autoFilter = range; }
    void setOutlineLevel(int row1, int row2, int level);
    // Makes every column as wide as its widest value.
    void autoFitColumns();

    // What the sheet holds, as a spreadsheet would read it back.
    struct ReadCell
    {
        int row = 0;
        int col = 0;
        SheetCell::Kind kind = SheetCell::Blank;
        double number = 0; // numbers and dates (a date as its serial day number)
        QByteArray text;   // texts, and a formula's formula
        std::optional<double> formulaValue;
        CellFormat format;
    };
    std::vector<ReadCell> readCells();

    // ---- for the workbook writer ----
    const CellSpool &spool() const { return m_spool; }
    void seal() { m_spool.seal(); }
    const std::vector<OwnStyle> &ownStyles() const { return m_ownStyles; }
    const std::vector<RangeFormat> &rangeFormats() const { return m_rangeFormats; }
    const std::vector<std::vector<std::uint16_t>> &stylesByColumn() const
    {
        return m_stylesByColumn;
    }
    bool negativeNumbersRed() const { return m_negativesRed; }
    struct Formula
    {
        QByteArray text;
        QByteArray value; // the stored result's decimal text; empty for none
    };
    const std::vector<Formula> &formulas() const { return m_formulas; }
    // Outline levels as disjoint runs of rows in ascending order.
    struct OutlineRun
    {
        int row1 = 0;
        int row2 = 0;
        int level = 0;
    };
    std::vector<OutlineRun> outlineRuns() const;
    int frozenRows() const { return m_frozenRows; }
    std::optional<sheetxml::Rectangle> autoFilter() const { return m_autoFilter; }
    std::optional<sheetxml::Rectangle> usedRange() const;
    // Widths in characters per column (0: the default width), from the last AutoFit.
    const std::vector<double> &columnWidths() const { return m_widths; }
    // An upper bound of the size of the sheet's XML.
    std::uint64_t xmlSizeBound() const;

private:
    // What AutoFit needs to know of a column's values, gathered as they are set.
    struct ColumnStats
    {
        int textWidth = 0;  // the widest text, in characters
        int typedWidth = 0; // the widest number as typed
        int intDigits = 0;  // the most integer digits of any number
        bool negative = false;
        bool dates = false;
    };
    std::uint16_t internStyle(const OwnStyle &style);
    void noteCell(int row, int col, std::uint16_t style);
    void checkCell(int row, int col) const;
    // The statistics a cell of the row adds to: its column's, or none for a title row.
    ColumnStats &stats(int row, int col);

    const WorksheetCollection *m_owner = nullptr; // the sheets whose names must differ
    QString m_name = QStringLiteral("Sheet1");
    CellSpool m_spool;
    std::vector<OwnStyle> m_ownStyles{OwnStyle{}};
    std::vector<std::vector<std::uint16_t>> m_stylesByColumn;
    std::vector<RangeFormat> m_rangeFormats;
    std::vector<Formula> m_formulas;
    std::vector<OutlineRun> m_outline; // as set, later ones over earlier ones
    std::vector<ColumnStats> m_stats;
    ColumnStats m_titleStats;     // what the cells of title rows add to, never read
    std::vector<int> m_titleRows; // 0-based, ascending
    std::vector<double> m_widths;
    std::vector<std::pair<int, int>> m_cutCells;
    PageSetup m_pageSetup;
    std::optional<sheetxml::Rectangle> m_autoFilter;
    int m_frozenRows = 0;
    bool m_negativesRed = false;
    int m_lastRow = -1;
    int m_lastCol = -1;
    QByteArray m_groupUtf8; // the locale's separators, read when the first cell is set
    QByteArray m_decimalUtf8;
};

class WorksheetCollection final
{
public:
    explicit WorksheetCollection(Workbook &book) : m_book(&book) {}
    WorksheetCollection(const WorksheetCollection &) = delete;
    WorksheetCollection &operator=(const WorksheetCollection &) = delete;

    // A new sheet after the last one, named "Sheet" and its number; it becomes the
    // active sheet.
    Worksheet &add();
    int Count() const { return int(m_sheets.size()); }
    Worksheet &Item(int index); // 1-based

private:
    friend class Workbook;
    friend class Worksheet;
    Workbook *m_book;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
};

class Workbook final
{
public:
    explicit Workbook(Application &application);
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    void Activate();
    Worksheet &ActiveSheet() { return *m_active; }
    WorksheetCollection &Worksheets() { return m_sheets; }
    // The document's title and subject; the title also names the workbook's file. The
    // characters a document property cannot carry become U+FFFD, as in sheet names
    // (sheetxml::replaceNonXmlCharacters).
    QString Title() const { return m_title; }
    void setTitle(const QString &title) { m_title = sheetxml::replaceNonXmlCharacters(title); }
    QString Subject() const { return m_subject; }
    void setSubject(const QString &subject)
    {
        m_subject = sheetxml::replaceNonXmlCharacters(subject);
    }
    // When the workbook was made: the time in its file name.
    QDateTime created() const { return m_created; }

private:
    friend class WorksheetCollection;
    Application *m_application;
    WorksheetCollection m_sheets{*this};
    Worksheet *m_active = nullptr;
    QString m_title;
    QString m_subject;
    QDateTime m_created = QDateTime::currentDateTime();
};

class WorkbookCollection final
{
public:
    explicit WorkbookCollection(Application &application) : m_application(&application) {}
    WorkbookCollection(const WorkbookCollection &) = delete;
    WorkbookCollection &operator=(const WorkbookCollection &) = delete;

    Workbook &add();
    int Count() const { return int(m_books.size()); }
    Workbook &Item(int index); // 1-based

private:
    friend class Application;
    Application *m_application;
    std::vector<std::unique_ptr<Workbook>> m_books;
};

// Told when the spreadsheet program that was to show a workbook ended with an error
// soon after it started: the workbook's path and what went wrong.
using LaunchFailure = std::function<void(const QString &path, const QString &reason)>;

class Application final
{
public:
    Application() = default;
    ~Application() = default;
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    WorkbookCollection &Workbooks() { return m_workbooks; }
    Workbook *ActiveWorkbook() const { return m_active; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

    // Lets the application go: each workbook is written to the workbook folder and,
    // while the application is visible, opened with the spreadsheet program. Raises
    // TabuloError when a workbook cannot be written, or when no program is there or it
    // cannot be started (the workbooks written stay, and workbookPaths names them).
    // A program that ends with an error within a few seconds of its start is reported
    // to onLateFailure, later, from the event loop. An application dropped without
    // release shows nothing.
    void release(const LaunchFailure &onLateFailure = {});
    // The files written by release, in workbook order.
    const QStringList &workbookPaths() const { return m_paths; }

private:
    friend class Workbook;
    WorkbookCollection m_workbooks{*this};
    Workbook *m_active = nullptr;
    bool m_visible = false;
    bool m_released = false;
    QString m_caption = QStringLiteral("Microsoft Excel");
    QStringList m_paths;
};

// Creates an application by its automation class name ("Excel.Application"); raises
// TabuloError for a name it does not know.
std::unique_ptr<Application> createObject(const QString &className);

} // namespace tabulo::exporting
