#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

// A small spreadsheet automation object model: an application with a collection of
// workbooks, each with one sheet whose cells are set one by one, 1-based, as text. The
// sheet converts each text as typed input would (numbers become number cells, a
// d-mmm-yyyy date a date cell, the rest text) but never into a formula.
//
// The backend collects the cells and, when the application is released, writes each
// workbook as an .xlsx file named after the application's caption into a folder kept
// for the session, and opens it with the user's spreadsheet program (see
// spreadsheetlauncher.h). Nothing is shown before the release. Every failure raises
// TabuloError.
//
// Ownership: createObject hands the application to the caller; the application owns
// its workbooks and each workbook its sheet. References stay valid while the
// application lives.
namespace tabulo::automation {

// Excel's limits for one sheet, in cells and characters.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
constexpr int kMaxTextLength = 32767;

// Error numbers raised by the object model.
namespace Error {
constexpr int SubscriptOutOfRange = 9;  // a workbook index outside the collection
constexpr int CannotCreateObject = 429; // unknown class name, no program to open the workbook
constexpr int ObjectDefined = 1004;     // a cell outside the sheet, a text too long, a write failed
} // namespace Error

class Worksheet;
class Workbook;
class Application;

// One collected cell, 16 bytes: a number, a date or a text held in the sheet's arena.
struct SheetCell
{
    enum Kind : std::uint8_t { Blank = 0, Number = 1, Date = 2, Text = 3 };
    std::uint32_t row = 0; // 0-based
    std::uint16_t col = 0; // 0-based
    std::uint8_t kind : 2 = Blank;
    std::uint8_t format : 6 = 0; // Number: 0 general, 1 + d: thousands grouped, d decimals
    std::uint8_t width = 0;      // characters shown, capped at 255 (the widest column)
    // Number: the value's bits; Date: yyyymmdd; Text: arena offset (low) and length (high).
    std::uint64_t payload = 0;

    std::uint64_t key() const { return (std::uint64_t(row) << 16) | col; }
    double number() const { return std::bit_cast<double>(payload); }
    int date() const { return int(payload); }
    std::uint32_t textOffset() const { return std::uint32_t(payload); }
    std::uint32_t textLength() const { return std::uint32_t(payload >> 32); }
};
static_assert(sizeof(SheetCell) == 16);

// A cell of a sheet, as Cells(row, column) gives it: its value is set as text.
class CellRef final
{
public:
    void setValue(QStringView text);
    void setValue(QByteArrayView utf8);
    int row() const { return m_row; }
    int column() const { return m_col; }

private:
    friend class Worksheet;
    CellRef(Worksheet &sheet, int row, int col) : m_sheet(&sheet), m_row(row), m_col(col) {}
    Worksheet *m_sheet;
    int m_row;
    int m_col;
};

// All rows or all columns of a sheet.
class Range final
{
public:
    enum class Kind { Rows, Columns };
    // The cell at (row, column) counted from the range's first cell, 1-based.
    CellRef Cells(int row, int col);
    // Columns: each becomes as wide as its widest text. Rows keep their height.
    void AutoFit();

private:
    friend class Worksheet;
    Range(Worksheet &sheet, Kind kind) : m_sheet(&sheet), m_kind(kind) {}
    Worksheet *m_sheet;
    Kind m_kind;
};

class Worksheet final
{
public:
    Worksheet() = default;
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The cell at (row, column), 1-based; TabuloError outside the sheet.
    CellRef Cells(int row, int col);
    Range Rows() { return Range(*this, Range::Kind::Rows); }
    Range Columns() { return Range(*this, Range::Kind::Columns); }

    // ---- backend ----
    // Sets a cell, 0-based, from its text as typed input would.
    void setCellText(int row, int col, QByteArrayView utf8);
    // Makes every column as wide as its widest cell.
    void autoFitColumns();
    // The cells in row order, each position once, blanks dropped.
    const std::vector<SheetCell> &cells();
    QByteArrayView text(const SheetCell &cell) const
    {
        return QByteArrayView(m_arena.constData() + cell.textOffset(), cell.textLength());
    }
    // Widths in characters per column (0: the default width), from the last AutoFit.
    const std::vector<std::uint8_t> &columnWidths() const { return m_widths; }
    std::size_t cellCount() const { return m_cells.size(); }

private:
    void normalise();

    QString m_name = QStringLiteral("Sheet1");
    std::vector<SheetCell> m_cells;
    QByteArray m_arena;
    std::vector<std::uint8_t> m_widths;
    QByteArray m_groupUtf8; // the locale's separators, read when the first cell is set
    QByteArray m_decimalUtf8;
    std::uint64_t m_lastKey = 0;
    bool m_inOrder = true;
    bool m_any = false;
};

class Workbook final
{
public:
    explicit Workbook(Application &application) : m_application(&application) {}
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    void Activate();
    Worksheet &ActiveSheet() { return m_sheet; }
    // A further sheet after the others, with the given name.
    Worksheet &addSheet(const QString &name);
    // Every sheet in the workbook's order, the first sheet first.
    std::vector<Worksheet *> sheets();

private:
    Application *m_application;
    Worksheet m_sheet;
    std::vector<std::unique_ptr<Worksheet>> m_moreSheets;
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

    // Lets the application go: each workbook is written to the session folder and,
    // while the application is visible, opened with the spreadsheet program. Raises
    // TabuloError when a workbook cannot be written or no program can be started. An
    // application dropped without release shows nothing.
    void release();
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

// The folder this run writes its workbooks into, made on first use under the system's
// temporary folder and left there when the program ends, since the spreadsheet
// program may still be showing its workbooks.
QString sessionFolder();

} // namespace tabulo::automation
