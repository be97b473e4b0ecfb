#pragma once

#include "printing/printdefinition.h"
#include "printing/textshaper.h"

#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

// The print engine: one document laid out from a print definition and painted with
// QPainter onto any paged device (a printer, the preview's printer, a PDF file).
// Every page carries the page header in its top margin, the date and time of printing
// and the page number in its bottom margin, and the tables of the definition one
// after the other, each table's heading row repeated at the top of every page it runs
// onto; the end notes follow the last table. All rows of a table share one height, so
// pagination is arithmetic and painting a page touches only the rows on it.
namespace tabulo::printing {

// A length with its unit ("3cm", "1.3cm", "10mm", "1in", "12pt"; a bare number is in
// twips) in twips; 0 for a text that is no length.
double lengthToTwips(QStringView text);

// The page header made fit for a document name: every character below 32 or above
// 122 becomes "," when it stands after the second position and before the last one,
// " " otherwise; the length stays.
QString printableDocumentName(const QString &pageHeader);

class PrintDocument final
{
public:
    explicit PrintDocument(PrintDefinition definition,
                           const QDateTime &printedAt = QDateTime::currentDateTime());

    const PrintDefinition &definition() const { return m_def; }
    QPageLayout::Orientation orientation() const;
    QString documentName() const { return printableDocumentName(m_def.pageHeader); }
    // The footer as the engine is given it: date and time, then "||Page %d".
    QString footer() const { return m_footer; }
    QFont headerFont() const { return m_headerFont; }
    QFont bodyFont() const { return m_bodyFont; }
    QFont boldBodyFont() const { return m_boldFont; }

    // Orientation, full-page painting (the document keeps its own margins) and the
    // document name.
    void setUpPrinter(QPrinter &printer) const;

    // Pages the document takes on the device (one page of it, full page).
    int pageCount(QPaintDevice *device) const;
    // The document is being laid out for a device, turns of the event loop among it:
    // nothing is painted meanwhile.
    bool layingOut() const { return m_layingOut; }
    // Paints one page (from 0) onto the painter's device, whose origin is the paper's
    // corner.
    void paintPage(QPainter &painter, int page) const { paintPage(painter, page, nullptr); }
    // The same with the page laid out as on layoutDevice (the preview's printer), onto a
    // painter whose device has the same resolution and whose transform scales the page
    // to the size it is shown at; nullptr lays it out on the painter's device.
    void paintPage(QPainter &painter, int page, const QPaintDevice *layoutDevice) const;

    // Paints every page onto a printer set up by setUpPrinter; false when the printer
    // could not start. With usePageRange, only the pages chosen in the print dialog.
    bool print(QPrinter &printer, bool usePageRange = false) const;
    // Paints every page onto any paged device (its margins set to 0 first).
    bool print(QPagedPaintDevice &device) const;

private:
    struct Column
    {
        double left = 0;
        double width = 0;
        Qt::Alignment align = Qt::AlignLeft;
    };
    struct TableLayout
    {
        std::vector<Column> columns;
        QStringList headings;
        int headerBackColour = 16777215;
    };
    struct Segment
    {
        int table = 0;
        int firstRow = 1; // body rows [firstRow, endRow)
        int endRow = 1;
        double top = 0;
    };
    // A row of the end notes, where it is printed.
    struct NoteLine
    {
        int row = 0;    // in endNotes
        int block = -1; // the table block of a row of several texts, -1 for a line
        int page = 0;
        double top = 0;
        double height = 0;
    };
    struct Layout
    {
        int width = 0;
        int height = 0;
        double dpiX = 0;
        double dpiY = 0;
        QRectF content;
        double headerTop = 0;
        double footerTop = 0;
        double rowHeight = 0;
        double headingHeight = 0;
        double padding = 0;
        std::vector<TableLayout> tables; // by table number, element 0 unused
        std::vector<std::vector<Segment>> pages;
        std::vector<NoteLine> notes;
        std::vector<std::vector<Column>> noteBlocks; // the columns of each table block
        // The texts of the cells painted, shaped for this device, plain and bold.
        mutable std::array<std::unique_ptr<TextShaper>, 2> shapers;
    };

    const Layout &layoutFor(const QPaintDevice *device) const;
    void paintHeaderPart(QPainter &painter, const Layout &layout, const QPaintDevice *device,
                         const QString &text, double top, Qt::Alignment align) const;
    void paintTableRows(QPainter &painter, const Layout &layout, const QPaintDevice *device,
                        const Segment &segment) const;
    void layOutNotes(Layout &layout, const QPaintDevice *device, double top) const;
    TextShaper &shaper(const Layout &layout, const QPaintDevice *device, bool bold) const;
    void paintNote(QPainter &painter, const Layout &layout, const QPaintDevice *device,
                   const NoteLine &note) const;

    PrintDefinition m_def;
    QString m_footer;
    QFont m_headerFont;
    QFont m_bodyFont;
    QFont m_boldFont;
    mutable Layout m_layout;
    mutable bool m_layingOut = false;
};

} // namespace tabulo::printing
