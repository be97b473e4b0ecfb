#pragma once

#include "grid/textdictionary.h"
#include "text/columntype.h"
#include "text/rowtexts.h"
#include "text/textarena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QFileDevice;

// The grid: a rectangle of cells with fixed heading rows and columns, and the one set
// of operations through which every part of the program reads and changes what it
// shows. The model holds everything the logic needs (cells, rows, columns, cursor,
// selection, the mouse cell, Name and Tag) and needs no window, so that the logic can
// be tested and measured headless; GridView paints it and turns input into these
// operations and notifications.
//
// Storage is built for millions of rows: the texts of a row lie together in a text
// arena (text/rowtexts.h), found through one 32-bit offset a row (a moved column keeps
// its place in the rows, a map says where each column's texts are); a loaded column
// whose texts repeat enough is kept as a dictionary instead (textdictionary.h: each
// distinct text once, a byte or two a cell), its texts out of the rows; cell looks are
// indexes into a small table of distinct looks, two bytes a cell, kept only for the
// columns that have a look other than the default and only down to the last such row;
// row flags take a byte a row, and row heights two bytes a row once a row has a height
// of its own. Hidden rows and sorting cost nothing per row in the view, which finds rows
// through a prefix sum of the visible heights. The numeric
// columns keep their values beside their texts (columnnumbers.h), four bytes a cell
// for the usual amounts.
//
// Two naming styles meet on GridModel, on purpose. The grid operations that the reports,
// the layouts, the filters and the windows call keep their historical names, capitals
// and all: Name, Tag, SetFocus, ZOrder, Rows, Cols, FixedRowCount, FixedColCount,
// TextMatrix, Cell, RowHidden, rowheight, RowIsSubtotal, MergeRowCells, ColHidden,
// ColWidth, ColDataType, ColumnFormat, ColumnKey, ColSortOrder, MoveColumn,
// MergeHeaderCells, WrapText, DrawingEnabled, LoadDelimitedFile, ClearCells,
// FitToContents, Refresh, CursorRow, CursorCol, SelectRange, ReadSelection,
// SortSelection, SelectionText, MouseCellRow, MouseCellCol, BringCellIntoView and
// EditChoices. Each one's setter is its name with "set" in front (setTextMatrix,
// setRowheight, setColHidden). Every other member, in camelCase (textUtf8, look,
// backColour, replaceBackColours, setCursor, scrollRowsHeight, ...), is the model's own:
// the finer and faster ways in that the view, the loaders and the sorts use.
namespace tabulo {

class ColumnNumbers;
class GridTexts;
namespace text {
struct LoadedTable;
}

// Colour numbers as the grid stores them: red in the low byte, green in the second,
// blue in the third; a number with the top bit set is a system colour whose index is
// in the low byte.
namespace Colour {
constexpr int None = 0; // read from a cell that has no back colour of its own
constexpr int White = 16777215;
constexpr int Yellow = 65535;
constexpr int LightRed = 8421631;
constexpr int Green = 65280;
constexpr int LightGrey = 14737632;
constexpr int InactiveBorder = -2147483637; // system colour 11
constexpr int Red = 255;
} // namespace Colour

enum class SortSetting {
    None,
    GeneralAscending,
    GeneralDescending,
    NumericAscending,
    NumericDescending,
    TextAscendingNoCase,
    TextDescendingNoCase,
    UseColumnSettings, // only for SortSelection
};

enum class CellProperty { Text, Alignment, BackColour, ForeColour, FontSize, Bold };

enum class Alignment : std::uint8_t {
    General = 0,    // numbers right, other texts left
    LeftCenter = 1, // left and vertically centred
    CenterCenter = 2,
    RightCenter = 3,
};

enum class FitMode { Widths, Heights };

struct CellRange
{
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;
    bool operator==(const CellRange &) const = default;
};

// One distinct look of a cell. Cells share looks through a table; most cells use
// look 0, the default.
struct CellLook
{
    int backColour = Colour::None;
    int foreColour = Colour::None; // None: the grid's text colour
    float fontSize = 0.f;          // 0: the grid's font size
    Alignment alignment = Alignment::General;
    bool bold = false;
    bool operator==(const CellLook &) const = default;
};

class GridModel final : public QObject
{
    Q_OBJECT

public:
    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;
    GridModel(const GridModel &) = delete;
    GridModel &operator=(const GridModel &) = delete;

    // ---- control ----
    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    void SetFocus() { Q_EMIT focusRequested(); }
    void ZOrder() { Q_EMIT raiseRequested(); }

    // ---- counts ----
    int Rows() const { return m_rows; }
    void setRows(int rows);
    int Cols() const { return m_cols; }
    void setCols(int cols);
    // The fixed counts as set, but never more than the grid has.
    int FixedRowCount() const { return m_fixedRows < m_rows ? m_fixedRows : m_rows; }
    void setFixedRowCount(int count);
    int FixedColCount() const { return m_fixedCols < m_cols ? m_fixedCols : m_cols; }
    void setFixedColCount(int count);

    // ---- cells ----
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The stored text as UTF-8, without a copy. The view stays valid until the next
    // change of the grid.
    QByteArrayView textUtf8(int row, int col) const
    {
        if (!validCell(row, col))
            return {};
        if (!m_dictionaries.empty()) {
            if (const ColumnDictionary *dictionary = m_dictionaries[std::size_t(col)].get())
                return dictionary->text(std::size_t(row));
        }
        return text::rowText(m_arena.data(), m_rowAt[std::size_t(row)], cellOf(col));
    }
    // The dictionary that holds the column's texts (textdictionary.h), or nullptr when
    // they lie in the rows of texts; valid until the next change of the grid. A scan may
    // judge each of its entries once and then the cells by their entries' numbers.
    const ColumnDictionary *dictionary(int col) const
    {
        return col >= 0 && std::size_t(col) < m_dictionaries.size()
                   ? m_dictionaries[std::size_t(col)].get()
                   : nullptr;
    }
    void setTextUtf8(int row, int col, QByteArrayView utf8);
    // Gives every cell of the column whose text replacement gives a new text for (it
    // returns nothing to leave the text) that text, as setTextUtf8 would one cell at a
    // time; it is asked once for each distinct text of a column kept as a dictionary,
    // and never for the empty text.
    using TextReplacement = std::function<std::optional<QByteArray>(QByteArrayView text)>;
    void replaceTexts(int col, const TextReplacement &replacement);
    bool isEmptyCell(int row, int col) const { return textUtf8(row, col).isEmpty(); }
    // Asks the processor to bring the cell's row of texts into its cache, without
    // waiting for it: a scan that follows the rows after a sort, whose texts lie far
    // apart, asks for the rows ahead while it reads the ones at hand. The first two
    // cache lines of the row are asked for, where a short row keeps its texts. The cell
    // must be one of the grid's (a check here would let the compiler drop the request).
    void prefetchText(int row, int /*col*/) const
    {
        const char *texts = m_arena.data() + m_rowAt[std::size_t(row)];
        __builtin_prefetch(texts);
        __builtin_prefetch(texts + 64);
    }
    // The texts of the rows from row1 to row2 that are not hidden and of the given
    // columns, kept as they are now (gridtexts.h).
    GridTexts keepTexts(int row1, int row2, const std::vector<int> &cols) const;
    // Where the row's texts lie in the grid's storage, as a number that orders rows by
    // their place in memory, without reading them: a scan free to visit rows in any order
    // visits them by this, so that it reads memory from start to end even after a sort
    // has scattered the rows.
    std::uint32_t rowPlace(int row) const { return m_rowAt[std::size_t(row)]; }

    // Cell properties over a cell or a range (both corners included). Reading a range
    // gives the value of its first cell. The text property reads and writes the text.
    QVariant Cell(CellProperty property, int row, int col) const;
    QVariant Cell(CellProperty property, int row1, int col1, int row2, int col2) const;
    void setCell(CellProperty property, int row, int col, const QVariant &value);
    void setCell(CellProperty property, int row1, int col1, int row2, int col2,
                 const QVariant &value);
    // Typed shorthands.
    int backColour(int row, int col) const { return look(row, col).backColour; }
    void setBackColour(int row1, int col1, int row2, int col2, int colour);
    void setBackColour(int row, int col, int colour) { setBackColour(row, col, row, col, colour); }
    // Every non-fixed cell whose back colour is one of `from` takes the back colour `to`;
    // the rest of its look stays.
    void replaceBackColours(std::initializer_list<int> from, int to);
    int foreColour(int row, int col) const { return look(row, col).foreColour; }
    void setForeColour(int row1, int col1, int row2, int col2, int colour);
    bool bold(int row, int col) const { return look(row, col).bold; }
    void setBold(int row1, int col1, int row2, int col2, bool bold);
    Alignment alignment(int row, int col) const { return look(row, col).alignment; }
    void setAlignment(int row1, int col1, int row2, int col2, Alignment alignment);
    // The font size a cell is drawn with (the grid's size where the cell has none).
    double fontSize(int row, int col) const;
    void setFontSize(int row1, int col1, int row2, int col2, double points);
    const CellLook &look(int row, int col) const;

    // ---- rows ----
    bool RowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    // Shows or hides every row from row1 to row2 at once.
    void setRowsHidden(int row1, int row2, bool hidden);
    int rowheight(int row) const; // twips
    void setRowheight(int row, int twips);
    bool RowIsSubtotal(int row) const;
    void setRowIsSubtotal(int row, bool subtotal);
    bool MergeRowCells(int row) const;
    void setMergeRowCells(int row, bool merge);
    int visibleRowCount() const; // rows not hidden, fixed rows included

    // ---- columns ----
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    int ColWidth(int col) const; // twips
    void setColWidth(int col, int twips);
    int ColDataType(int col) const;
    void setColDataType(int col, int code);
    QString ColumnFormat(int col) const;
    void setColumnFormat(int col, const QString &format);
    QString ColumnKey(int col) const;
    void setColumnKey(int col, const QString &key);
    // The column that carries the key now, wherever it has been moved; -1 when no
    // column does or the key is empty.
    int columnOfKey(const QString &key) const;
    SortSetting ColSortOrder(int col) const;
    void setColSortOrder(int col, SortSetting setting);
    // Moves a column with its key, format, type, width, hidden flag and cells; the
    // columns between shift by one.
    void MoveColumn(int col, int position);
    // The values of a numeric or currency column (columnnumbers.h), read from its texts
    // on the first call after a load or a change that the kept values cannot follow;
    // nullptr for a column of another type. The values stay valid until the next change
    // of the grid. The first call for a column reads in parallel and must not be made
    // from several threads at once; a scan that fans out asks before it does.
    const ColumnNumbers *numbers(int col) const;
    // Reads the values of every numeric and currency column that has none yet, so that
    // the first scan after a load does not.
    void readNumbers() const;

    // ---- grid-wide settings ----
    bool MergeHeaderCells() const { return m_mergeHeaderCells; }
    void setMergeHeaderCells(bool on);
    bool WrapText() const { return m_wrapText; }
    void setWrapText(bool on);
    FitMode fitMode() const { return m_fitMode; }
    void setFitMode(FitMode mode) { m_fitMode = mode; }
    bool DrawingEnabled() const { return m_drawingEnabled; }
    void setDrawingEnabled(bool on);
    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);
    // Twips per pixel of the screen the grid is shown on (15 at 96 dpi).
    double twipsPerPixel() const { return m_twipsPerPixel; }
    void setTwipsPerPixel(double twips);
    int defaultRowHeight() const { return m_defaultRowHeight; } // twips
    int defaultColWidth() const { return m_defaultColWidth; }   // twips
    // Whether the user may drag a column by its heading to another place, and resize
    // rows and columns with the mouse; read by the view.
    bool userCanDragColumns() const { return m_userCanDragColumns; }
    void setUserCanDragColumns(bool on) { m_userCanDragColumns = on; }
    bool userCanResize() const { return m_userCanResize; }
    void setUserCanResize(bool on) { m_userCanResize = on; }
    // A click on a heading selects the whole column.
    bool headingClickSelectsColumn() const { return m_headingSelectsColumn; }
    void setHeadingClickSelectsColumn(bool on) { m_headingSelectsColumn = on; }

    // ---- whole-grid operations ----
    // Replaces every cell, heading cells included, by the file's lines and
    // comma-separated fields. A field in double quotes may hold commas and line
    // breaks, and a doubled quote inside quotes is one quote. The row count becomes
    // the number of lines plus one empty row after the final line break; the column
    // count the largest number of fields in a line. The file is read as UTF-8 when it
    // is valid UTF-8, as Windows-1252 otherwise. Raises the cell-changed notification
    // once for every cell that receives text. Returns false, with a message in
    // *error, when the file cannot be read; the grid is then unchanged.
    bool LoadDelimitedFile(const QString &path, QString *error = nullptr);
    // The same from a file already open for reading, read from its start.
    bool LoadDelimitedFile(QFileDevice &file, QString *error = nullptr);
    void loadDelimitedBytes(const QByteArray &bytes);
    // The same with a table read elsewhere (text/tableload.h), which is taken over.
    void installTable(text::LoadedTable &table);
    // Empties every cell's text and look; row and column counts stay.
    void ClearCells();
    void FitToContents(int col1, int col2);
    void Refresh() { Q_EMIT refreshRequested(); }

    // ---- cursor, selection, mouse ----
    int CursorRow() const { return m_cursorRow; }
    int CursorCol() const { return m_cursorCol; }
    // Moves the cursor cell; raises the about-to-change notification first, whose
    // handler may refuse the move. Returns whether the cursor moved.
    bool setCursor(int row, int col);
    bool setCursorRow(int row) { return setCursor(row, m_cursorCol); }
    bool setCursorCol(int col) { return setCursor(m_cursorRow, col); }
    void SelectRange(int row1, int col1, int row2, int col2);
    void SelectRange(int row, int col) { SelectRange(row, col, row, col); }
    CellRange ReadSelection() const { return m_selection; }
    // Sets the selection without moving the cursor (the view's drag selection).
    void setSelectionOnly(const CellRange &range);
    void SortSelection(SortSetting setting);
    QString SelectionText() const;
    // The same layout of tabs and carriage returns, each cell's text written into the
    // result by writeCell (the clipboard writes texts that a spreadsheet would run as
    // formulas in a form it keeps as text).
    using CellTextWriter = std::function<void(QByteArray &out, QByteArrayView text)>;
    QString SelectionText(const CellTextWriter &writeCell) const;
    int MouseCellRow() const { return m_mouseRow; }
    int MouseCellCol() const { return m_mouseCol; }
    void setMouseCell(int row, int col);
    void BringCellIntoView(int row, int col) { Q_EMIT scrollRequested(row, col); }
    // Scrolls so that the row is the first one in view below the fixed rows, or as near
    // to it as the rows after it allow; the horizontal scroll stays.
    void setTopRow(int row) { Q_EMIT topRowRequested(row); }
    QString EditChoices() const { return m_editChoices; }
    void setEditChoices(const QString &choices) { m_editChoices = choices; }

    // ---- notifications ----
    // Raised once per cell that receives text (by setTextMatrix, setTextUtf8 and
    // LoadDelimitedFile). A plain callback rather than a signal: a load raises it
    // millions of times.
    using CellChangedHandler = std::function<void(int row, int col)>;
    void setCellChangedHandler(CellChangedHandler handler) { m_cellChanged = std::move(handler); }
    // Raised before the cursor cell changes; the handler may set *cancel to refuse.
    using CursorChangeHandler =
        std::function<void(int oldRow, int oldCol, int newRow, int newCol, bool *cancel)>;
    void setCursorChangeHandler(CursorChangeHandler handler)
    {
        m_cursorChange = std::move(handler);
    }

    // ---- for the view ----
    // Pixel geometry of the rows from the first non-fixed row on, hidden rows taking
    // no room: the y offset of a row's top (relative to the first non-fixed row) and
    // the row at an offset. Built lazily from the hidden flags and heights.
    qint64 scrollRowTop(int row) const;
    int scrollRowAt(qint64 y) const; // -1 beyond the last row
    qint64 scrollRowsHeight() const;
    int rowHeightPx(int row) const; // 0 for a hidden row
    int colWidthPx(int col) const;  // 0 for a hidden column
    // The bytes the grid's storage holds in use: the arena of texts (its garbage
    // among them), the row offsets, the row flags and heights, the cell looks.
    struct StorageBytes
    {
        std::size_t texts = 0;
        std::size_t garbage = 0;
        std::size_t rowOffsets = 0;
        std::size_t rowInfo = 0;
        std::size_t looks = 0;
        std::size_t numbers = 0;      // the kept values of numeric columns
        std::size_t dictionaries = 0; // the columns kept as dictionaries (their garbage in
                                      // garbage)
    };
    StorageBytes storageBytes() const;
    // Counts every change; the view repaints when it moves and drawing is on.
    quint64 version() const { return m_version; }
    // Counts the changes of which rows and columns there are, in which order and which
    // are hidden (counts, hidden flags, sorts, column moves, loads, heights); what keeps
    // an index of the rows or columns builds it again when it moves.
    quint64 shapeVersion() const { return m_shapeVersion; }

Q_SIGNALS:
    // Emitted at most once between two paints of the view while drawing is on, and
    // once when drawing is switched on again.
    void changed();
    void refreshRequested();
    void focusRequested();
    void raiseRequested();
    void scrollRequested(int row, int col);
    void topRowRequested(int row);
    void cursorMoved(int row, int col);
    // The look of one cell changed (a cursor highlight, a toggled selection), while
    // drawing is on; raised for each such change in place of changed(), so that the view
    // repaints that cell alone.
    void cellLookChanged(int row, int col);

public:
    // The view calls this after painting, so that the next change emits changed().
    void markPainted() { m_changeSignalled = false; }

private:
    struct RowInfo
    {
        static constexpr std::uint8_t Hidden = 1, Subtotal = 2, Merge = 4;
    };
    struct ColInfo
    {
        std::int32_t width = -1; // twips; -1: the default width
        bool hidden = false;
        int dataType = text::DataType::Empty;
        QString format;
        QString key;
        SortSetting sort = SortSetting::None;
    };

    // Where a column's texts lie in the rows of texts.
    int cellOf(int col) const { return m_cellOf.empty() ? col : m_cellOf[std::size_t(col)]; }
    std::uint16_t lookIndex(int row, int col) const;
    void setLookIndex(int row, int col, std::uint16_t index);
    bool hasLooks() const { return !m_looks.empty(); }
    std::uint16_t internLook(const CellLook &look);
    template <typename F> void changeLooks(int row1, int col1, int row2, int col2, F change);
    // Cell texts (gridcells.cpp).
    void storeText(int row, int col, QByteArrayView utf8);
    std::size_t extendArena(std::size_t n);
    void shrinkInShortRow(int row, int cell, QByteArrayView utf8);
    bool appendToLastShortRow(int row, int cell, QByteArrayView utf8);
    bool rewriteShortRow(int row, int cell, QByteArrayView utf8);
    void writeRowAtEnd(int row, const text::RowBuilder &cells);
    void makeRefsRow(int row, int minCount);
    void storeInRefsRow(int row, int cell, QByteArrayView utf8);
    // Writes every row again packed, the columns' texts in order when columns have moved
    // or are kept as dictionaries (only those of the first cols columns then); the
    // column joining, when there is one, leaves its dictionary for the rows.
    void compactArena(int cols, int joining = -1);
    void cutRowCells(int cols);
    // Leaves every row with texts for at most the first cells cells.
    void cutRowsToCells(int cols);
    // Keeps the loaded columns whose texts repeat as dictionaries, their texts taken
    // out of the rows.
    void makeDictionaries();
    // Writes the rows of a load again where they are, without the cells of the columns
    // now kept as dictionaries; false, with nothing changed, when the rows do not lie in
    // the arena in row order.
    bool removeDictionaryCells();
    // Numbers the cells of the columns kept in the rows in column order, after the rows
    // were written so.
    void renumberCells(int cols);

    void raiseCellChanged(int row, int col);
    void touch();
    void touchGeometry();
    void touchColumns(); // the columns' count, order or hidden flags changed
    void touchCellLook(int row, int col);
    void rebuildGeometry() const;
    bool validCell(int row, int col) const
    {
        return row >= 0 && row < m_rows && col >= 0 && col < m_cols;
    }
    struct Advances;  // the pixel advances of one font's ASCII characters
    struct ColumnFit; // what one column's scan for its width found
    void fitWidths(int col1, int col2);
    // Rows [row1, row2) of the column.
    ColumnFit scanColumnWidth(int col, int row1, int row2, const Advances &plain,
                              const Advances &boldAdvances) const;
    void fitHeights(int col1, int col2);
    void applyRowOrder(int row1, const std::vector<int> &order);
    // The kept values and the dictionaries' cells follow their rows.
    void orderNumbers(int row1, const std::vector<int> &order);
    void numbersCellChanged(int row, int col);
    void dropNumbers(int col);
    void installLoaded(text::LoadedTable &table);
    bool isMergedHeading(int row, int col) const;
    void updateDefaultRowHeight();

    QString m_name;
    QString m_tag;
    QString m_editChoices;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;

    // Cell texts: each row's texts lie together in the arena at the row's offset
    // (text/rowtexts.h); offset 0 is the row without texts.
    std::vector<std::uint32_t> m_rowAt;
    text::TextArena m_arena;
    std::size_t m_garbage = 0; // bytes of the arena no row refers to any more
    int m_widestRow = 0;       // no row holds texts for more cells than this
    // The cell of the rows of texts that holds each column's texts, once columns have
    // moved (a move changes only this) or some are kept as dictionaries (-1 for those);
    // empty while column c's texts are cell c's.
    std::vector<int> m_cellOf;
    // The columns kept as dictionaries, by column (nullptr for one kept in the rows);
    // empty while there are none.
    std::vector<std::unique_ptr<ColumnDictionary>> m_dictionaries;

    // Cell looks, column by column: a column's look indexes reach down to its last row
    // with a look other than the default, the rows below have the default; the columns
    // past the end, or all of them while no cell has a look, have only the default.
    std::vector<std::vector<std::uint16_t>> m_looks;
    std::vector<CellLook> m_lookTable;

    std::vector<std::uint8_t> m_rowFlags; // RowInfo's flags, a byte a row
    // Row heights in twips, -1 for the default height; empty while every row has it.
    std::vector<std::int16_t> m_rowHeights;
    std::vector<ColInfo> m_colInfo;

    // The kept values of the numeric and currency columns, by column; a column without
    // them (not read yet, or dropped by a change) reads them on its next use.
    mutable std::vector<std::unique_ptr<ColumnNumbers>> m_numbers;

    bool m_mergeHeaderCells = false;
    bool m_wrapText = false;
    FitMode m_fitMode = FitMode::Widths;
    bool m_drawingEnabled = true;
    bool m_userCanDragColumns = false;
    bool m_userCanResize = true;
    bool m_headingSelectsColumn = false;
    QFont m_font;
    double m_twipsPerPixel = 15.0;
    int m_defaultRowHeight = 255;
    int m_defaultColWidth = 960;

    int m_cursorRow = 0;
    int m_cursorCol = 0;
    CellRange m_selection;
    int m_mouseRow = -1;
    int m_mouseCol = -1;

    CellChangedHandler m_cellChanged;
    CursorChangeHandler m_cursorChange;

    quint64 m_version = 0;
    quint64 m_shapeVersion = 0;
    bool m_changeSignalled = false;

    mutable bool m_geometryDirty = true;
    mutable std::vector<qint64> m_rowTops; // prefix sums over the non-fixed rows
};

} // namespace tabulo
