// Printing a 10,000-line ledger: building the print definition from the grid, laying
// out the document and painting every page, once to a PDF file and once to page
// images. The print to the PDF file runs as the analysis window runs it, as long work
// with the real progress window.
#include "benchsupport.h"
#include "grid/gridmodel.h"
#include "printing/printdocument.h"
#include "printing/printdriver.h"
#include "shell/frmprogress.h"
#include "shell/longwork.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

using namespace tabulo;

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;

    GridModel grid;
    grid.loadDelimitedBytes(bench::makeLedger(lines));
    // The loaded file: title, report type, column formats, titles, entries; the last
    // row is the empty one after the final line break.
    grid.setRows(grid.Rows() - 1);
    grid.setName(QStringLiteral("VSFlexGridL3"));
    // The ledger grid carries its title and report type in every column.
    const QString title = grid.TextMatrix(0, 0);
    const QString reportType = grid.TextMatrix(1, 0);
    for (int c = 1; c < grid.Cols(); ++c) {
        grid.setTextMatrix(0, c, title);
        grid.setTextMatrix(1, c, reportType);
    }
    grid.setColHidden(0, true);
    grid.setColHidden(1, true);
    const int widths[] = {0, 0, 1100, 1300, 3000, 900, 1400, 1400};
    for (int c = 2; c < grid.Cols() && c < 8; ++c)
        grid.setColWidth(c, widths[c]);
    for (int c : {5, 6, 7})
        grid.setColDataType(c, DataType::Numeric);
    grid.setColDataType(3, DataType::Text);
    grid.setColDataType(4, DataType::Text);
    grid.setColDataType(2, DataType::Date);
    for (int r = 4; r < grid.Rows(); r += 50)
        grid.setBold(r, 2, r, grid.Cols() - 1, true);

    QElapsedTimer timer;
    timer.start();
    const printing::PrintDefinition def =
        printing::buildPrintDefinition(grid, QStringLiteral("(B"));
    const double defineMs = bench::msSince(timer);

    frmProgress progressWindow;
    WorkState workState(progressWindow);
    timer.restart();
    const printing::PrintDocument document(def);
    QTemporaryDir dir;
    // A second argument keeps the printed PDF at that path.
    const QString pdf =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("ledger.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    document.setUpPrinter(printer);
    bool printed = false;
    {
        const LongWork work(workState, QStringLiteral("printing"));
        printed = document.print(printer);
    }
    const double pdfMs = bench::msSince(timer);
    const int pages = document.pageCount(&printer);

    // Every page painted at screen resolution, as the preview shows it.
    timer.restart();
    QImage image(int(210 / 25.4 * 96), int(297 / 25.4 * 96), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(96 / 0.0254));
    image.setDotsPerMeterY(int(96 / 0.0254));
    const int imagePages = document.pageCount(&image);
    for (int p = 0; p < imagePages; ++p) {
        image.fill(Qt::white);
        QPainter painter(&image);
        document.paintPage(painter, p);
    }
    const double imageMs = bench::msSince(timer);

    bench::report("print_lines", lines, "lines");
    bench::report("print_define", defineMs, "ms");
    bench::report("print_pdf_all_pages", pdfMs, "ms");
    bench::report("print_pages", pages, "pages");
    bench::report("print_pdf_bytes", double(QFileInfo(pdf).size()), "bytes");
    bench::report("print_images_all_pages", imageMs, "ms");
    bench::report("print_image_pages", imagePages, "pages");
    bench::report("print_total_define_and_pdf", defineMs + pdfMs, "ms");
    bench::report("print_event_loop_turns", double(workState.turnsTaken()), "turns");
    bench::report("peak_resident", double(bench::peakResidentBytes()) / (1024.0 * 1024.0), "MiB");
    return printed ? 0 : 1;
}
