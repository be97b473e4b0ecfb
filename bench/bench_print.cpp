// Printing a 10,000-line ledger (the first argument gives another count): the print
// preview as the analysis window's print command opens it, timed from the command to
// the first page painted in the preview's window, with the memory it adds; then
// building the print definition from the grid, laying out the document and painting
// every page, once to a PDF file and once to page images. The preview and the print to
// the PDF file run as the analysis window runs them, as long work with the real
// progress window. "--preview-only" leaves out the PDF file and the page images (at ten
// million lines they take many minutes), "--no-images" the page images; a further
// argument keeps the printed PDF at that path.
#include "benchsupport.h"
#include "core/messages.h"
#include "grid/gridmodel.h"
#include "printing/printdocument.h"
#include "printing/printdriver.h"
#include "printing/printpreview.h"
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
#include <cstring>
#include <memory>

using namespace tabulo;

namespace {

// Answers the preview question with Yes.
class PreviewFirst final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &) override { return MsgResult::Yes; }
};

constexpr double kMiB = 1024.0 * 1024.0;

// The print command as the analysis window runs it, answered Yes: the time until the
// preview window has painted its first page, and the memory the open preview adds.
void measurePreview(const GridModel &grid, WorkState &workState)
{
    PreviewFirst yes;
    setMessageSeam(&yes);
    printing::PrintDefinition programDefinition;
    bench::resetPeak();
    const std::int64_t before = bench::residentBytes();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<printing::frmPrintPreview> preview;
    {
        const LongWork work(workState, QStringLiteral("printing"));
        preview.reset(
            printing::printGrid(grid, QStringLiteral("(B"), {}, {}, programDefinition, false));
    }
    const double commandMs = bench::msSince(timer);
    preview->resize(1280, 900);
    preview->show();
    while (preview->vp()->pagesPainted() == 0 && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double firstPageMs = bench::msSince(timer);
    const std::int64_t after = bench::residentBytes();
    const std::int64_t peak = bench::peakResidentBytes();
    setMessageSeam(nullptr);

    bench::report("preview_command", commandMs, "ms");
    bench::report("preview_first_page_painted", firstPageMs, "ms");
    bench::report("preview_pages", preview->vp()->pageCount(), "pages");
    bench::report("preview_memory_added", double(after - before) / kMiB, "MiB");
    bench::report("preview_peak_added", double(peak - before) / kMiB, "MiB");
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    int lines = 10000;
    bool pdfAndImages = true;
    bool images = true;
    QString keptPdf;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview-only") == 0)
            pdfAndImages = false;
        else if (std::strcmp(argv[i], "--no-images") == 0)
            images = false;
        else if (i == 1)
            lines = std::atoi(argv[i]);
        else
            keptPdf = QString::fromLocal8Bit(argv[i]);
    }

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
        grid.setColDataType(c, text::DataType::Numeric);
    grid.setColDataType(3, text::DataType::Text);
    grid.setColDataType(4, text::DataType::Text);
    grid.setColDataType(2, text::DataType::Date);
    for (int r = 4; r < grid.Rows(); r += 50)
        grid.setBold(r, 2, r, grid.Cols() - 1, true);
    bench::report("print_lines", lines, "lines");
    bench::report("grid_resident", double(bench::residentBytes()) / kMiB, "MiB");

    frmProgress progressWindow;
    WorkState workState(progressWindow);
    measurePreview(grid, workState);
    if (!pdfAndImages)
        return 0;

    QElapsedTimer timer;
    timer.start();
    const printing::PrintDefinition def =
        printing::buildPrintDefinition(grid, QStringLiteral("(B"));
    const double defineMs = bench::msSince(timer);

    timer.restart();
    const printing::PrintDocument document(def);
    QTemporaryDir dir;
    const QString pdf = !keptPdf.isEmpty() ? keptPdf : dir.filePath(QStringLiteral("ledger.pdf"));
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
    const int imagePages = images ? document.pageCount(&image) : 0;
    for (int p = 0; p < imagePages; ++p) {
        image.fill(Qt::white);
        QPainter painter(&image);
        document.paintPage(painter, p);
    }
    const double imageMs = bench::msSince(timer);

    bench::report("print_define", defineMs, "ms");
    bench::report("print_pdf_all_pages", pdfMs, "ms");
    bench::report("print_pages", pages, "pages");
    bench::report("print_pdf_bytes", double(QFileInfo(pdf).size()), "bytes");
    bench::report("print_images_all_pages", imageMs, "ms");
    bench::report("print_image_pages", imagePages, "pages");
    bench::report("print_total_define_and_pdf", defineMs + pdfMs, "ms");
    bench::report("print_event_loop_turns", double(workState.turnsTaken()), "turns");
    bench::report("peak_resident", double(bench::peakResidentBytes()) / kMiB, "MiB");
    return printed ? 0 : 1;
}
