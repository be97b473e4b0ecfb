// The print engine: documents laid out from a definition and painted to PDF files
// (read back with poppler's tools) and to a device that records each text drawn.
#include "printing/printdocument.h"
#include "printing/printdriver.h"
#include "printtestsupport.h"
#include "text/values.h"

#include <QDate>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using namespace tabulo::printing;
using namespace tabulo::printing::test;

namespace {

// Prints ledger grids by way of buildPrintDefinition and PrintDocument and checks the finished
// pages. Tests that need a real file write a PDF, through this helper or a QPdfWriter, and read
// back its text, fonts and page size. Tests of position, weight and row spacing paint onto
// recording devices instead, whose texts keep their baseline and width in units of 1200 to the
// inch. Widths and margins are given in twips and must be converted before they are compared with
// those units.
bool printPdf(const PrintDocument &document, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Just the paper size is set above; whether the page lies upright or across has to come from
    // the document, as the orientation tests rely on.
    document.setUpPrinter(printer);
    return document.print(printer);
}

// The columns land in grid columns 2 to 4, with 5000 twips in all. Even lines hold a positive
// amount and odd ones a negative, so two lines are enough to show both forms.
LedgerFixture amountsLedger(int lines)
{
    LedgerFixture fixture{{"Date", "Reference", "Amount"},
                          {text::DataType::Date, text::DataType::Text, text::DataType::Numeric},
                          {1200, 2000, 1800},
                          {}};
    // References are padded to five digits and count from 0: 300 lines run from INV00000 to
    // INV00299, and no reference is the beginning of another.
    for (int i = 0; i < lines; ++i)
        fixture.rows.push_back({QStringLiteral("01/02/2026"),
                                QStringLiteral("INV%1").arg(i, 5, 10, QLatin1Char('0')),
                                i % 2 ? QStringLiteral("-1234.5") : QStringLiteral("1234.5")});
    return fixture;
}

// Paints every page onto recording devices.
std::vector<std::unique_ptr<RecordingDevice>> record(const PrintDocument &document)
{
    // Paint devices cannot be copied, so the pages are held by pointer; they also outlive their
    // painters, and the tests read the texts afterwards.
    std::vector<std::unique_ptr<RecordingDevice>> pages;
    // The page count depends on the device it is asked for, so the probe has the same shape as the
    // pages made below.
    RecordingDevice probe(document.orientation() == QPageLayout::Landscape);
    const int count = document.pageCount(&probe);
    for (int p = 0; p < count; ++p) {
        pages.push_back(
            std::make_unique<RecordingDevice>(document.orientation() == QPageLayout::Landscape));
        // The painter ends with the loop body, before the next page gets its own device.
        QPainter painter(pages.back().get());
        document.paintPage(painter, p);
    }
    return pages;
}

double twipsToDevice(double twips)
{
    // There are 1440 twips to the inch, so 1200 twips become 1000 units. This fits the recording
    // device alone, not a PDF written at another resolution.
    return twips * 1200.0 / 1440.0;
}

} // namespace

// Each data-driven test takes its cases from the function of the same name ending in _data. The
// tests share the number separators and the folder for PDF files, but no grid or document.
class PrintEngineTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        // A failure here stops the whole run, since no PDF could be written without the folder.
        QVERIFY(m_dir.isValid());
    }

    void pdf_headerFooterAndNumbers_data();
    void pdf_headerFooterAndNumbers();
    void pdf_orientationFollowsWidth_data();
    void pdf_orientationFollowsWidth();
    void pdf_longTableRepeatsHeadingOnEveryPage();
    void pdfWriter_printsTheSamePages();
    void endNotes_printedOnceUnderTheLastTable_data();
    void endNotes_printedOnceUnderTheLastTable();
    void boldMarks_printBoldWithoutMarks();
    void columns_alignAndScaleToPage();
    void rowHeight_followsDefinition_data();
    void rowHeight_followsDefinition();
    void emptyBody_printsHeadingOnOnePage();
    void fonts_followFontSize();
    void lengths_data();
    void lengths();

private:
    // One folder serves every test and is removed with its contents at the end, so each PDF needs
    // a name of its own.
    QTemporaryDir m_dir;
};

void PrintEngineTest::pdf_headerFooterAndNumbers_data()
{
    QTest::addColumn<QString>("braces");
    QTest::addColumn<QString>("negative");
    QTest::newRow("minus sign") << QString() << "-1,234.50";
    QTest::newRow("braces") << "(B"
                            << "(1,234.50)";
}

void PrintEngineTest::pdf_headerFooterAndNumbers()
{
    QFETCH(QString, braces);
    QFETCH(QString, negative);
    GridModel grid;
    fillLedger(grid, amountsLedger(2));
    // Row 5 is the second ledger line and column 3 its reference.
    grid.setBold(5, 3, 5, 3, true);
    const PrintDocument document(buildPrintDefinition(grid, braces));
    // The length of the option string, 0 or 2, keeps the two files apart without putting a brace
    // in the file name.
    const QString path = m_dir.filePath(QStringLiteral("numbers%1.pdf").arg(braces.size()));
    QVERIFY(printPdf(document, path));

    QCOMPARE(pdfPageCount(path), 1);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Nominal Ledger Entries")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("NLDETAIL")));
    QVERIFY(text.contains(QStringLiteral("Page 1")));
    // The footer carries the day of printing, so the expected text is worked out at run time.
    QVERIFY(text.contains(text::formatDate(QDate::currentDate(), u"dd/mm/yyyy")));
    QVERIFY(text.contains(QStringLiteral("Reference")));
    QVERIFY(text.contains(QStringLiteral("1,234.50")));
    QVERIFY2(text.contains(negative), qPrintable(text));
    // The bold marks are instructions to the engine and must not reach the paper. The font list
    // then has to name a bold face, which the page header uses as well.
    QVERIFY(!text.contains(QStringLiteral("{\\b")));
    const QStringList fonts = pdfFonts(path);
    QVERIFY2(fonts.filter(QStringLiteral("Bold")).size() > 0, qPrintable(fonts.join(' ')));
}

void PrintEngineTest::pdf_orientationFollowsWidth_data()
{
    QTest::addColumn<int>("lastWidth");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("9750 twips") << 7750 << false; // 2000 + 7750 from column 3 on
    QTest::newRow("9751 twips") << 7751 << true;
}

void PrintEngineTest::pdf_orientationFollowsWidth()
{
    QFETCH(int, lastWidth);
    QFETCH(bool, landscape);
    LedgerFixture fixture = amountsLedger(3);
    // The first column is wide on purpose: counted in, 5000 + 2000 + 7750 would turn the portrait
    // case to landscape.
    fixture.widths = {5000, 2000, lastWidth};
    GridModel grid;
    fillLedger(grid, fixture);
    const PrintDocument document(buildPrintDefinition(grid, QString()));
    const QString path = m_dir.filePath(QStringLiteral("orientation%1.pdf").arg(lastWidth));
    QVERIFY(printPdf(document, path));
    const QSizeF size = pdfPageSize(path);
    // A default QSizeF is -1 by -1, which is not wider than high, so without this check a failed
    // reading could pass as portrait.
    QVERIFY(size.isValid());
    QCOMPARE(size.width() > size.height(), landscape);
}

void PrintEngineTest::pdf_longTableRepeatsHeadingOnEveryPage()
{
    const int lines = 300;
    GridModel grid;
    fillLedger(grid, amountsLedger(lines));
    const PrintDocument document(buildPrintDefinition(grid, QString()));
    const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(printPdf(document, path));

    const int pages = pdfPageCount(path);
    // At least three pages are wanted, so that one lies between the first and the last.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    int printedRows = 0;
    // Pages count from 1 here; page 0 would return the text of the whole file.
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(path, page);
        QVERIFY2(text.contains(QStringLiteral("Reference")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Nominal Ledger Entries")));
        QVERIFY(text.contains(QStringLiteral("Page %1").arg(page)));
        // A row prints its reference once and neither title contains these letters, so the count
        // is the number of rows on the page.
        printedRows += int(text.count(QStringLiteral("INV")));
    }
    QCOMPARE(printedRows, lines); // every row once, none lost between pages
    QVERIFY(pdfText(path, pages).contains(QStringLiteral("INV00299")));
}

void PrintEngineTest::endNotes_printedOnceUnderTheLastTable_data()
{
    // The note count includes the title row, so 3 rows are the title and two steps.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("noteRows");
    QTest::newRow("short table") << 5 << 3;
    QTest::newRow("table of several pages") << 300 << 3;
    // A short table with 150 note rows makes the notes themselves run over a page end.
    QTest::newRow("notes longer than a page") << 5 << 150;
}

// The notes follow the last table row, each once, the first bold; every page keeps its
// header and footer; a note that no longer fits goes to the next page.
void PrintEngineTest::endNotes_printedOnceUnderTheLastTable()
{
    QFETCH(int, lines);
    QFETCH(int, noteRows);
    GridModel grid;
    fillLedger(grid, amountsLedger(lines));
    PrintDefinition definition = buildPrintDefinition(grid, QString());
    // A note is a list of cells: the title row has one, the steps have three. The notes must be
    // added before the document is made from the definition.
    definition.endNotes << QStringList{QStringLiteral("Where this ledger comes from")};
    for (int i = 1; i < noteRows; ++i)
        definition.endNotes << QStringList{QStringLiteral("Step %1").arg(i), QStringLiteral("12"),
                                           QStringLiteral("1,234.50")};
    const PrintDocument document(definition);
    const auto pages = record(document);
    const QString lastRow = QStringLiteral("INV%1").arg(lines - 1, 5, 10, QLatin1Char('0'));

    int titles = 0;
    int steps = 0;
    // Both start below any real value, so the first step found passes the order check.
    double previousTop = -1;
    int previousPage = -1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const RecordingDevice &page = *pages[p];
        QVERIFY(page.find(QStringLiteral("Nominal Ledger Entries")));
        QVERIFY(page.find(QStringLiteral("Page %1").arg(p + 1)));
        if (const DrawnText *title = page.find(QStringLiteral("Where this ledger comes from"))) {
            ++titles;
            QVERIFY(title->bold);
            // The title must share a page with the last table row, INV00004 for five lines, and
            // stand below it.
            const DrawnText *last = page.find(lastRow);
            QVERIFY2(last, "the notes start on the page where the table ends");
            QVERIFY(title->baseline.y() > last->baseline.y());
        }
        for (const DrawnText &text : page.texts) {
            if (!text.text.startsWith(QStringLiteral("Step ")))
                continue;
            // Baselines start again near the top of a new page, so a step may stand higher than
            // the one before it if its page is later.
            ++steps;
            // In order, down each page and on to the next.
            QVERIFY(int(p) > previousPage || text.baseline.y() > previousTop);
            previousTop = text.baseline.y();
            previousPage = int(p);
        }
    }
    QCOMPARE(titles, 1);
    // One fewer than the note rows, as the title is no step; a note repeated or lost at a page end
    // would change the count.
    QCOMPARE(steps, noteRows - 1);
    if (noteRows > 100)
        QVERIFY(pages.size() >= 2);
}

void PrintEngineTest::pdfWriter_printsTheSamePages()
{
    LedgerFixture fixture = amountsLedger(150);
    // The second and third columns count, 5000 + 5000 = 10000, which is over 9750.
    fixture.widths = {5000, 5000, 5000}; // landscape
    GridModel grid;
    fillLedger(grid, fixture);
    const PrintDocument document(buildPrintDefinition(grid, QString()));
    const QString path = m_dir.filePath(QStringLiteral("writer.pdf"));
    {
        // The block ends the writer's life before the file is read back. No setUpPrinter call is
        // made on this path, so print itself has to turn the page.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // This differs from the probe's 1200 dpi on purpose: the page count compared below must
        // not depend on the resolution.
        writer.setResolution(600);
        QVERIFY(document.print(writer));
    }
    const int pages = pdfPageCount(path);
    QVERIFY(pages >= 2);
    const QSizeF size = pdfPageSize(path);
    QVERIFY(size.width() > size.height());
    RecordingDevice probe(true);
    QCOMPARE(pages, document.pageCount(&probe));
    const QString last = pdfText(path, pages);
    QVERIFY(last.contains(QStringLiteral("INV00149")));
    QVERIFY(last.contains(QStringLiteral("Page %1").arg(pages)));
}

void PrintEngineTest::boldMarks_printBoldWithoutMarks()
{
    GridModel grid;
    fillLedger(grid, amountsLedger(3));
    // Row 5 is the line of INV00001. The grey runs over its three printed columns, so the group
    // text and the reference both have to come out bold.
    grid.setTextMatrix(5, 2, QStringLiteral("Group"));
    grid.setBackColour(5, 2, 5, 4, Colour::LightGrey);
    const PrintDocument document(buildPrintDefinition(grid, QStringLiteral("(B")));
    const auto pages = record(document);
    QCOMPARE(pages.size(), std::size_t(1));
    const RecordingDevice &page = *pages[0];

    const DrawnText *group = page.find(QStringLiteral("Group"));
    QVERIFY(group);
    QVERIFY(group->bold);
    const DrawnText *ref = page.find(QStringLiteral("INV00001"));
    QVERIFY(ref && ref->bold);
    // The row above is plain, which shows that bold does not spread beyond the marked cells.
    const auto plain = page.find(QStringLiteral("INV00000"));
    QVERIFY(plain && !plain->bold);
    // Curly braces and backslashes belong to the marks; the round braces of negative amounts are
    // allowed to print.
    for (const DrawnText &t : page.texts)
        QVERIFY2(!t.text.contains(QLatin1Char('{')) && !t.text.contains(QLatin1Char('\\')),
                 qPrintable(t.text));
}

void PrintEngineTest::columns_alignAndScaleToPage()
{
    // As given: the amounts stand right-aligned, a positive's trailing space lining
    // its digits up with the braces of a negative.
    GridModel grid;
    fillLedger(grid, amountsLedger(2));
    const auto pages = record(PrintDocument(buildPrintDefinition(grid, QStringLiteral("(B"))));
    const DrawnText *positive = pages[0]->find(QStringLiteral("1,234.50 "));
    const DrawnText *negative = pages[0]->find(QStringLiteral("(1,234.50)"));
    QVERIFY(positive && negative);
    // The recorded width includes the trailing space, so the two right edges may differ by less
    // than 2 units.
    QVERIFY(qAbs(positive->baseline.x() + positive->width -
                 (negative->baseline.x() + negative->width)) < 2);
    const double left = twipsToDevice(lengthToTwips(u"1cm"));
    // The right edge of the third column: 5000 twips, or about 4167 units, from the left margin.
    // The amount must end inside it, but no more than 200 twips short, which leaves room for cell
    // padding.
    const double amountRight = left + twipsToDevice(1200 + 2000 + 1800);
    QVERIFY(negative->baseline.x() + negative->width <= amountRight);
    QVERIFY(negative->baseline.x() + negative->width > amountRight - twipsToDevice(200));
    const DrawnText *ref = pages[0]->find(QStringLiteral("INV00000"));
    // The reference column begins 1200 twips, or 1000 units, from the margin, and its text must
    // start within the next 200 twips.
    QVERIFY(ref->baseline.x() >= left + twipsToDevice(1200));
    QVERIFY(ref->baseline.x() < left + twipsToDevice(1400));

    // Wider than the page: every column narrowed in proportion, the last one still
    // ending inside the right margin.
    LedgerFixture wide = amountsLedger(2);
    // The columns add up to 28000 twips, more than even a landscape page can hold.
    wide.widths = {6000, 10000, 12000};
    GridModel wideGrid;
    fillLedger(wideGrid, wide);
    const PrintDocument document(buildPrintDefinition(wideGrid, QStringLiteral("(B")));
    QCOMPARE(document.orientation(), QPageLayout::Landscape);
    const auto widePages = record(document);
    const DrawnText *wideAmount = widePages[0]->find(QStringLiteral("(1,234.50)"));
    const DrawnText *wideRef = widePages[0]->find(QStringLiteral("INV00000"));
    QVERIFY(wideAmount && wideRef);
    // The long side of A4, 297 mm, is about 16838 twips.
    const double pageWidth = twipsToDevice(297 / 25.4 * 1440);
    const double contentRight = pageWidth - twipsToDevice(lengthToTwips(u"1.3cm"));
    const double contentWidth = contentRight - left;
    QVERIFY(wideAmount->baseline.x() + wideAmount->width <= contentRight + 1);
    QVERIFY(wideAmount->baseline.x() + wideAmount->width > contentRight - twipsToDevice(200));
    // Less margins of about 567 and 737 twips, some 15534 remain for 28000, a scale near 0.555.
    // The reference column then starts about 3329 twips from the margin instead of 6000.
    const double scale = contentWidth / twipsToDevice(28000);
    QVERIFY(qAbs(wideRef->baseline.x() - (left + twipsToDevice(6000) * scale)) <
            twipsToDevice(100));
}

void PrintEngineTest::rowHeight_followsDefinition_data()
{
    QTest::addColumn<int>("rowHeight");
    // In twips; 600 become 500 units between one row and the next.
    QTest::newRow("grid row height") << 600;
    QTest::newRow("engine's own height") << 0;
}

void PrintEngineTest::rowHeight_followsDefinition()
{
    QFETCH(int, rowHeight);
    GridModel grid;
    fillLedger(grid, amountsLedger(80));
    PrintDefinition def = buildPrintDefinition(grid, QString());
    // Replaces the height taken from the grid, so that both cases print the same rows.
    def.rowHeight = rowHeight;
    const PrintDocument document(def);
    const auto pages = record(document);
    const DrawnText *first = pages[0]->find(QStringLiteral("INV00000"));
    const DrawnText *second = pages[0]->find(QStringLiteral("INV00001"));
    QVERIFY(first && second);
    // Both rows hold one line in the same font, so the distance between baselines is the row
    // height.
    const double step = second->baseline.y() - first->baseline.y();
    if (rowHeight > 0)
        QVERIFY2(qAbs(step - twipsToDevice(rowHeight)) < 1, qPrintable(QString::number(step)));
    else
        QVERIFY(step > 0);

    // Rows per page: everything between the heading and the bottom margin.
    const double usable = twipsToDevice((297 / 25.4 - 5.0 / 2.54) * 1440);
    // The usable height leaves out 3 cm above and 2 cm below. What lies between the top margin and
    // the first baseline is taken off, the rest is divided into steps, and 1 is added for the
    // first row itself.
    const int perPage =
        int((usable - (first->baseline.y() - twipsToDevice(3 * 1440 / 2.54))) / step) + 1;
    int onFirstPage = 0;
    for (const DrawnText &t : pages[0]->texts)
        onFirstPage += t.text.startsWith(QStringLiteral("INV")) ? 1 : 0;
    // The estimate measures from a baseline rather than a row's edge, so it may be one row off.
    QVERIFY2(qAbs(onFirstPage - perPage) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(onFirstPage).arg(perPage)));
    // Rounds up for a last page that is not full: at 22 rows a page, (80 + 21) / 22 gives 4 pages.
    QCOMPARE(int(pages.size()), (80 + onFirstPage - 1) / onFirstPage);
}

void PrintEngineTest::emptyBody_printsHeadingOnOnePage()
{
    GridModel grid;
    fillLedger(grid, amountsLedger(2));
    // With both data rows hidden the body has just its blank row 0, and a page with heading and
    // footer must still come out.
    grid.setRowsHidden(4, grid.Rows() - 1, true);
    const PrintDocument document(buildPrintDefinition(grid, QString()));
    const auto pages = record(document);
    QCOMPARE(pages.size(), std::size_t(1));
    QVERIFY(pages[0]->find(QStringLiteral("Amount")));
    QVERIFY(pages[0]->find(QStringLiteral("Page 1")));
    QVERIFY(!pages[0]->find(QStringLiteral("INV00000")));
}

void PrintEngineTest::fonts_followFontSize()
{
    PrintDefinition def;
    // Zero means no size was given, and the body falls back to 10 points.
    def.fontSize = 0;
    QCOMPARE(PrintDocument(def).bodyFont().pointSizeF(), 10.0);
    def.fontSize = 8;
    const PrintDocument document(def);
    QCOMPARE(document.bodyFont().pointSizeF(), 8.0);
    QVERIFY(!document.bodyFont().bold());
    // The page header is larger than the 8 point body and bold, so the two fonts have to be kept
    // apart.
    QCOMPARE(document.headerFont().pointSizeF(), 10.0);
    QVERIFY(document.headerFont().bold());
    QCOMPARE(document.bodyFont().families().value(0), QStringLiteral("Arial"));
    // The page number is still a placeholder here and is filled in as a page is painted. The start
    // of the footer is left out of the comparison.
    QVERIFY(document.footer().endsWith(QStringLiteral("||Page %d")));
}

void PrintEngineTest::lengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("twips");
    // An inch is 2.54 cm or 1440 twips, so 3 cm come to about 1700.8.
    QTest::newRow("cm") << "3cm" << 3 * 1440 / 2.54;
    QTest::newRow("decimal cm") << "1.3cm" << 1.3 * 1440 / 2.54;
    QTest::newRow("mm") << "10mm" << 1440 / 2.54;
    QTest::newRow("inch") << "1in" << 1440.0;
    // A point is 20 twips, so 12 points make 240.
    QTest::newRow("points") << "12pt" << 240.0;
    // A number without a unit is already in twips.
    QTest::newRow("twips") << "567" << 567.0;
    // Text that is no length gives 0 rather than an error.
    QTest::newRow("not a length") << "wide" << 0.0;
}

void PrintEngineTest::lengths()
{
    QFETCH(QString, text);
    QFETCH(double, twips);
    // The metric results are not whole numbers, so the comparison leaves room for floating-point
    // rounding.
    QVERIFY(qAbs(lengthToTwips(text) - twips) < 1e-6);
}

QTEST_MAIN(PrintEngineTest)
#include "tst_printengine.moc"
