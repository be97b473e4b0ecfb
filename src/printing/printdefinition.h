#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tabulo {
class GridTexts;
}

// The record of one print job: written by the print driver from a grid, copied by
// each print preview window, which lays out and paints its own document from it.
namespace tabulo::printing {

// A cell of a printed table's body as it prints: its text without marks, and whether
// it prints bold.
struct PrintedCell
{
    QString text;
    bool bold = false;
};

// How the cells of one column of a grid print (the cell text rule of the print driver,
// printdriver.h): the column's data type, and whether it is the first printed column,
// which is never formatted.
struct PrintedColumn
{
    int dataType = 0;
    bool first = false;
};

// The body of a printed table: texts indexed [column, row]. Row 0 is the empty row in
// front of the data rows; every row has the same number of column slots.
//
// The body keeps the grid's texts as they were when it was taken (gridtexts.h), with
// the rule of each column and which cells print bold, and makes each cell's text when
// it is asked for, as its page is painted: a body of ten million rows costs a few
// bytes a row, and copies share all of it.
class PrintBody final
{
public:
    PrintBody() = default;
    explicit PrintBody(int columnSlots) : m_columns(columnSlots > 0 ? columnSlots : 0) {}

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    // The last row index: the number of data rows (row 0 is the empty row).
    int lastRow() const { return rowCount() - 1; }

    // The text as printed, a bold cell in the bold group "{\b " ... "}".
    QString text(int column, int row) const;
    PrintedCell cell(int column, int row) const;
    // The UTF-8 bytes of the cell's text without marks, as cell() gives it.
    qsizetype printedBytes(int column, int row) const;

    // The grid's texts as kept, their rows after the empty row 0, their columns from
    // slot 0 on, each printed by its rule (braces: negative numbers in braces); bold
    // holds a flag for each kept cell, row by row (empty: none is bold).
    void takeGridTexts(std::shared_ptr<const GridTexts> texts, std::vector<PrintedColumn> columns,
                       bool braces, std::vector<bool> bold);

private:
    int m_columns = 0;
    int m_rows = 0;
    std::shared_ptr<const GridTexts> m_grid;
    std::vector<PrintedColumn> m_rules;
    bool m_braces = false;
    std::shared_ptr<const std::vector<bool>> m_bold;
};

// One table: the items of the definition's tables array for one table number.
struct PrintTable
{
    QString columnFormat;            // item 0: ">1200|<2400": alignment and width (twips)
    QString headings;                // item 1: headings joined by "|"
    PrintBody body;                  // item 2
    int headerBackColour = 16777215; // item 3: back colour of the heading row
    int tableStyle = 1;              // item 4
};

struct PrintDefinition
{
    QString textTableFormat;
    QString textTableHeader;
    // Left, centre and right parts separated by "|"; the lines of a part by LF.
    QString pageHeader;
    QString marginTop;
    QString marginBottom;
    QString marginLeft;
    QString marginRight;
    int orientation = 0; // 0 portrait, 1 landscape
    // Indexed by table number from 1; element 0 is not used.
    std::vector<PrintTable> tables;
    int fontSize = 0; // points; 0 means 10
    QString reportId;
    QString extraText;
    // Size of the job, for the progress bar. Kept in a full int: a ledger can print
    // far more rows than a 16-bit count holds.
    int dataRowCount = 0;
    int tableGroupSize = 0;
    QString directDocument;
    bool engineOption = false;
    int rowHeight = 0; // twips; 0: the engine's own row height

    // Printed once, under the last table on the last page, the page header as it is:
    // rows of texts, the headings bold. A row of one text is a line that wraps; a row
    // of several is a line of a small table whose columns line up with the rows of
    // several texts next to it; an empty row is a blank line.
    QList<QStringList> endNotes;
    // The end notes printed bold; none given: the first.
    QList<int> endNoteHeadings;
    bool endNoteBold(int row) const
    {
        return endNoteHeadings.isEmpty() ? row == 0 : endNoteHeadings.contains(row);
    }
};

} // namespace tabulo::printing
