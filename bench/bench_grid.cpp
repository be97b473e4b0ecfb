// Grid figures for ledgers of 100,000 and 1,000,000 lines: the delimited load with a
// trimming cell-changed handler, fitting, hiding every second row, a numeric sort and
// the paint of one screenful with half of the rows hidden. Also the row heights fitted
// to a wrapped column that holds ten texts of 20 MB each, and the paint of a screenful of it.
#include "benchsupport.h"
#include "grid/gridmodel.h"
#include "gridview/gridview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace tabulo;

namespace {

// A view of the grid shown at a fixed size and painted once, so that later paints
// measure only the painting.
struct ShownView
{
    explicit ShownView(GridModel &grid) : view(&grid)
    {
        grid.setDrawingEnabled(true);
        view.resize(1400, 900);
        view.show();
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        paint(); // lays the view out once
    }
    void paint() { view.viewport()->render(&image); }

    GridView view;
    QImage image;
};

void run(int lines)
{
    const QByteArray bytes = bench::makeLedger(lines);
    const QString path = bench::writeTempFile(QStringLiteral("grid-%1.csv").arg(lines), bytes);
    const QByteArray tag = QByteArray::number(lines);
    std::printf("-- %d lines, file %.1f MB\n", lines, double(bytes.size()) / 1e6);

    GridModel grid;
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setCellChangedHandler([&grid](int r, int c) {
        const QByteArrayView text = grid.textUtf8(r, c);
        if (!text.isEmpty() && (text.front() == ' ' || text.back() == ' '))
            grid.setTextUtf8(r, c, text.trimmed());
        else if (!text.isEmpty() && text.front() == '-')
            grid.setForeColour(r, c, r, c, Colour::Red);
    });
    grid.setDrawingEnabled(false);
    const std::int64_t before = bench::residentBytes();
    bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    if (!grid.LoadDelimitedFile(path)) {
        std::fprintf(stderr, "load failed\n");
        std::exit(1);
    }
    bench::report(("load " + tag + " (with trimming handler)").constData(), bench::msSince(timer),
                  "ms");
    const double added = double(bench::peakResidentBytes() - before);
    bench::report(("memory added by load " + tag).constData(), added / 1e6, "MB");
    bench::report(("memory added / file size " + tag).constData(),
                  100.0 * added / double(bytes.size()), "%");
    grid.setCellChangedHandler({});
    for (int c = 5; c < grid.Cols(); ++c)
        grid.setColDataType(c, text::DataType::Numeric);
    grid.setColumnFormat(6, QStringLiteral("#,##0.00"));

    timer.restart();
    grid.FitToContents(0, grid.Cols() - 1);
    bench::report(("fit widths " + tag).constData(), bench::msSince(timer), "ms");
    grid.setFitMode(FitMode::Heights);
    timer.restart();
    grid.FitToContents(0, grid.Cols() - 1);
    bench::report(("fit heights " + tag).constData(), bench::msSince(timer), "ms");

    timer.restart();
    for (int r = 4; r < grid.Rows(); r += 2)
        grid.setRowHidden(r, true);
    bench::report(("hide every second row " + tag).constData(), bench::msSince(timer), "ms");

    grid.SelectRange(4, 6, grid.Rows() - 1, 6);
    timer.restart();
    grid.SortSelection(SortSetting::NumericAscending);
    bench::report(("sort on a numeric column " + tag).constData(), bench::msSince(timer), "ms");

    ShownView shown(grid);
    grid.BringCellIntoView(grid.Rows() / 2, 2);
    timer.restart();
    const int paints = 20;
    for (int i = 0; i < paints; ++i)
        shown.paint();
    bench::report(("paint one screenful, half the rows hidden " + tag).constData(),
                  bench::msSince(timer) / paints, "ms");
}

// Ten rows whose wrapped cells hold 20 MB of words each, among ordinary rows.
void runLongTexts()
{
    constexpr int kLong = 10;
    constexpr qsizetype kBytes = 20'000'000;
    const QByteArray words = "The quick brown fox jumps over the lazy dog, 1234.50 and more. ";
    QByteArray text;
    text.reserve(kBytes);
    while (text.size() < kBytes)
        text += words;
    text.truncate(kBytes);
    std::printf("-- wrapped column with %d texts of %.0f MB\n", kLong, kBytes / 1e6);

    GridModel grid;
    grid.setDrawingEnabled(false);
    grid.setRows(4 + 2 * kLong);
    grid.setCols(3);
    grid.setFixedRowCount(4);
    grid.setColWidth(1, 3000);
    for (int r = 4; r < grid.Rows(); ++r) {
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextUtf8(r, 1, (r % 2) ? QByteArrayView(text) : QByteArrayView(words));
    }
    grid.setWrapText(true);
    grid.setFitMode(FitMode::Heights);
    QElapsedTimer timer;
    timer.start();
    grid.FitToContents(0, grid.Cols() - 1);
    bench::report("fit heights, wrapped column with ten 20 MB texts", bench::msSince(timer), "ms");

    ShownView shown(grid);
    timer.restart();
    shown.paint();
    bench::report("paint a screenful of the wrapped column with 20 MB texts", bench::msSince(timer),
                  "ms");
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    runLongTexts();
    run(100'000);
    run(1'000'000);
    return 0;
}
