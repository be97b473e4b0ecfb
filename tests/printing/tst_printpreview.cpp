// The print preview window and the print command's question: preview, print
// straight away, or nothing when the printer dialog is cancelled.
#include "printing/printdriver.h"
#include "printing/printpreview.h"
#include "printtestsupport.h"
#include "testsupport.h"
#include "text/values.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tabulo;
using namespace tabulo::printing;
using namespace tabulo::printing::test;

namespace {

// Builds its grid locally and returns the definition by value, so the callers go on using the
// definition after the grid is gone. The title and the number of lines are what the tests vary;
// the amount, the VAT and the date are the same on every line.
PrintDefinition ledgerDefinition(const QString &title, int lines)
{
    LedgerFixture fixture{{"Date", "Reference", "Amount", "VAT"},
                          {text::DataType::Date, text::DataType::Text, text::DataType::Numeric,
                           text::DataType::Numeric},
                          {1200, 2000, 1800, 1200},
                          {}};
    fixture.title = title;
    // References count from INV0, so ten lines end at INV9. The amount goes in as "-12.5" and the
    // printed text shows "-12.50", which proves that the column's format was applied on the way.
    for (int i = 0; i < lines; ++i)
        fixture.rows.push_back({QStringLiteral("01/02/2026"), QStringLiteral("INV%1").arg(i),
                                QStringLiteral("-12.5"), QStringLiteral("3")});
    GridModel grid;
    fillLedger(grid, fixture);
    return buildPrintDefinition(grid, QString());
}

// Answers the print dialog: prints to a PDF file, or cancels after pointing the
// printer at a file, so that anything printed would show.
std::function<int(QDialog &)> printTo(const QString &path, int result)
{
    // Path and result are captured by value, because the returned function runs long after this
    // call's arguments have gone.
    return [path, result](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        // A dialog of another kind is turned down without touching a printer.
        if (!print)
            return int(QDialog::Rejected);
        // The dialog works on its caller's printer, so the format and the file name set here stay
        // on that printer after the dialog has closed.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(path);
        return result;
    };
}

// Goes through all widgets of the application, hidden ones included, so a preview that was created
// but never shown is counted too.
int previewWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::allWidgets())
        count += qobject_cast<frmPrintPreview *>(w) ? 1 : 0;
    return count;
}

} // namespace

class PrintPreviewTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the decimal point and the thousands comma, so that the expected figures do not
        // depend on the locale of the machine.
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        QVERIFY(m_dir.isValid());
    }

    void yes_opensPreviewAtPageWidth_data();
    void yes_opensPreviewAtPageWidth();
    void no_printsAtOnceAndLeavesNoWindow();
    void no_cancelledDialogPrintsNothing();
    void printMethod_printsOnConfirmOnly();
    void twoPreviews_keepTheirOwnDefinitions();
    void zoomActions_changeTheView();
    void printGrid_replacesProgramDefinition();

private:
    // One folder serves all tests and goes away with the test object. Each test that prints uses
    // file names of its own, since the checks for a missing file would fail on one left by another
    // test.
    QTemporaryDir m_dir;
};

void PrintPreviewTest::yes_opensPreviewAtPageWidth_data()
{
    QTest::addColumn<bool>("developerMode");
    QTest::newRow("user") << false;
    QTest::newRow("developer") << true;
}

// Answering Yes opens the window without any printer dialog. The checks before show() concern the
// question and the progress; those on the tab bar, the scroll position and the painted pages need
// the window on the screen.
void PrintPreviewTest::yes_opensPreviewAtPageWidth()
{
    QFETCH(bool, developerMode);
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::Yes};
    // Would cancel any dialog that came up, so an unexpected one cannot block the test; the count
    // of dialogs is checked to be 0 below.
    tabulo::test::DialogResponder dialogs([](QDialog &) { return int(QDialog::Rejected); });
    tabulo::test::RecordingBars progress;
    const PrintDefinition def = ledgerDefinition(QStringLiteral("Ledger"), 120);

    // The caller owns the returned window, and the unique_ptr deletes it even when a check below
    // returns early.
    std::unique_ptr<frmPrintPreview> window(openPrintPreview(def, developerMode));
    QVERIFY(window);
    QCOMPARE(messages.boxes.size(), 1);
    const MessageBoxRequest &box = messages.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Do you want to preview first?"));
    QCOMPARE(box.title, QString());
    QCOMPARE(box.buttons, MsgButtons::YesNo);
    // The default button is No, the answer that goes on to the printer dialog.
    QCOMPARE(box.defaultButton, MsgResult::No);
    QCOMPARE(dialogs.shown, 0);

    QCOMPARE(progress.opened, 1);
    // The bar's range is one more than the definition's data rows, while the last position
    // reported is 120, the number of lines built above.
    QCOMPARE(progress.maximum, def.dataRowCount + 1);
    QCOMPARE(progress.current, 120);
    QCOMPARE(progress.closed, 1);

    QCOMPARE(window->windowTitle(), QStringLiteral("Print Preview"));
    QTabWidget *tabs = window->findChild<QTabWidget *>(QStringLiteral("vsIndexTabPrintPreview"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Preview"));
    auto *vp = window->findChild<PageView *>(QStringLiteral("vp"));
    QVERIFY(vp);
    window->resize(900, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // isVisible() is true only when the parents are visible as well, so this check means something
    // only after the window is shown. The single tab gets its bar in developer mode alone.
    QCOMPARE(tabs->tabBar()->isVisible(), developerMode);
    // The first page shows from its top, where the page header is.
    QCOMPARE(vp->verticalScrollBar()->value(), vp->verticalScrollBar()->minimum());
    QCOMPARE(vp->currentPage(), 1);
    QCOMPARE(vp->zoomMode(), PageView::FitToWidth);
    // Only what comes into view is painted: the first page, not the document.
    QTRY_VERIFY(vp->pagesPainted() >= 1);
    // Has to follow the wait above, as painting happens in later events. With one page painted,
    // the strict comparison also needs a document of at least two pages, which the 120 lines give.
    QVERIFY(vp->pagesPainted() < vp->pageCount());
    QVERIFY(vp->pageCount() >= 2);
    // Both counts have to come from the window's own printer, since its page size and margins
    // decide where the pages break.
    QCOMPARE(vp->pageCount(), window->document().pageCount(&window->printer()));
    // The line break between title and report type has become a comma, and the spaces around the
    // header stay part of the name.
    QCOMPARE(window->printer().docName(), QStringLiteral(" Ledger,NLDETAIL "));
    QCOMPARE(window->printer().pageLayout().orientation(), QPageLayout::Portrait);
}

void PrintPreviewTest::no_printsAtOnceAndLeavesNoWindow()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::No};
    const QString path = m_dir.filePath(QStringLiteral("direct.pdf"));
    tabulo::test::DialogResponder dialogs(printTo(path, QDialog::Accepted));
    tabulo::test::RecordingBars progress;
    const PrintDefinition def = ledgerDefinition(QStringLiteral("Direct Café"), 10);

    // Null is the normal outcome of a direct print, not a failure: there is no window to hand
    // over.
    QCOMPARE(openPrintPreview(def, false), nullptr);
    QCOMPARE(dialogs.shown, 1);
    QCOMPARE(previewWindows(), 0);
    QCOMPARE(progress.opened, 1);
    QCOMPARE(progress.closed, 1);
    QVERIFY(QFileInfo::exists(path));
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("Direct Café"))); // the header keeps the letter
    // The document name: the header with the letter and the line break as commas.
    const QStringList info = runTool(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n'));
    const QStringList title = info.filter(QRegularExpression(QStringLiteral("^Title:")));
    QCOMPARE(title.size(), 1);
    // mid(6) drops the six characters of "Title:", and trimmed() the padding after them. The
    // letter and the line break give one comma each, hence two in a row.
    QCOMPARE(title[0].mid(6).trimmed(), QStringLiteral("Direct Caf,,NLDETAIL"));
    // INV9 is the last of the ten lines, so the whole document has reached the file.
    QVERIFY(text.contains(QStringLiteral("INV9")));
    QVERIFY(text.contains(QStringLiteral("-12.50")));
}

void PrintPreviewTest::no_cancelledDialogPrintsNothing()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::No};
    const QString path = m_dir.filePath(QStringLiteral("cancelled.pdf"));
    tabulo::test::DialogResponder dialogs(printTo(path, QDialog::Rejected));
    tabulo::test::RecordingBars progress;

    QCOMPARE(openPrintPreview(ledgerDefinition(QStringLiteral("X"), 5), false), nullptr);
    QCOMPARE(dialogs.shown, 1);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(previewWindows(), 0);
    // The progress window opens only once the printer dialog is confirmed; a cancelled print never
    // shows it.
    QCOMPARE(progress.opened, 0);
}

// Prints three times from one open window: cancelled, confirmed, and to a place that cannot be
// written. The window stays usable after each, and the messages recorded so far are counted across
// all three.
void PrintPreviewTest::printMethod_printsOnConfirmOnly()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::Yes};
    std::unique_ptr<frmPrintPreview> window(
        openPrintPreview(ledgerDefinition(QStringLiteral("Previewed"), 150), false));
    QVERIFY(window);

    const QString cancelled = m_dir.filePath(QStringLiteral("method-cancelled.pdf"));
    {
        // Each responder lives in a block of its own, so that it answers only the print made there
        // and is gone before the next one is set up.
        tabulo::test::DialogResponder dialogs(printTo(cancelled, QDialog::Rejected));
        window->printMethod();
        QCOMPARE(dialogs.shown, 1);
    }
    QVERIFY(!QFileInfo::exists(cancelled));

    const QString printed = m_dir.filePath(QStringLiteral("method.pdf"));
    {
        tabulo::test::DialogResponder dialogs(printTo(printed, QDialog::Accepted));
        window->printMethod();
    }
    QVERIFY(QFileInfo::exists(printed));
    // The pages in the file are as many as the document counts for the same printer, so preview
    // and paper break at the same places.
    QCOMPARE(pdfPageCount(printed), window->document().pageCount(&window->printer()));
    QVERIFY(pdfText(printed, 1).contains(QStringLiteral("Previewed")));
    // The 150 lines run past one page, so there is a second page whose number can be looked for.
    QVERIFY(pdfText(printed, 2).contains(QStringLiteral("Page 2")));
    QCOMPARE(messages.boxes.size(), 1); // only the question

    // A printer that cannot start says so instead of passing for printed.
    {
        tabulo::test::DialogResponder dialogs(
            printTo(m_dir.filePath(QStringLiteral("missing/folder/x.pdf")), QDialog::Accepted));
        window->printMethod();
    }
    // Box 0 is still the preview question from the opening, so the failure is the second entry.
    QCOMPARE(messages.boxes.size(), 2);
    QCOMPARE(messages.boxes[1].text,
             QStringLiteral("The document could not be sent to the printer."));
    QCOMPARE(messages.boxes[1].title, QStringLiteral("Tabulo"));
}

// Both windows are opened from the same variable, which is overwritten between the two and emptied
// afterwards. Each window therefore has to keep a definition of its own.
void PrintPreviewTest::twoPreviews_keepTheirOwnDefinitions()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::Yes, MsgResult::Yes};
    PrintDefinition programWide = ledgerDefinition(QStringLiteral("First"), 3);
    std::unique_ptr<frmPrintPreview> first(openPrintPreview(programWide, false));
    programWide = ledgerDefinition(QStringLiteral("Second"), 200);
    std::unique_ptr<frmPrintPreview> second(openPrintPreview(programWide, false));
    QVERIFY(first && second);
    QCOMPARE(previewWindows(), 2);
    // A preview that only referred to this variable would lose its tables and header here, and the
    // checks below would fail.
    programWide = PrintDefinition{};

    // The window titles are equal and cannot tell the two apart; the page headers can.
    QCOMPARE(first->windowTitle(), second->windowTitle());
    QVERIFY(first->document().definition().pageHeader.contains(QStringLiteral("First")));
    QVERIFY(second->document().definition().pageHeader.contains(QStringLiteral("Second")));
    QCOMPARE(first->vp()->pageCount(), 1);
    QVERIFY(second->vp()->pageCount() > 1);
    first->close();
    // A closed window still counts as a widget as long as it exists, so it is deleted before the
    // windows are counted again.
    first.reset();
    QCOMPARE(previewWindows(), 1);
    QVERIFY(second->vp()->pageCount() > 1);
}

void PrintPreviewTest::zoomActions_changeTheView()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::Yes};
    std::unique_ptr<frmPrintPreview> window(
        openPrintPreview(ledgerDefinition(QStringLiteral("Zoom"), 300), false));
    QVERIFY(window);
    window->resize(900, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    PageView *vp = window->vp();
    // Finds an action by its exact text, the mark of the shortcut letter included. It gives false
    // when there is none, so a renamed action fails the test instead of being passed over.
    const auto trigger = [&](const QString &text) {
        for (QAction *action : vp->actions()) {
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        }
        return false;
    };
    QVERIFY(trigger(QStringLiteral("Whole &Page")));
    QCOMPARE(vp->zoomMode(), PageView::FitInView);
    QVERIFY(trigger(QStringLiteral("&Two Pages")));
    QCOMPARE(vp->viewMode(), PageView::FacingPagesView);
    QVERIFY(trigger(QStringLiteral("Thumb&nail")));
    QCOMPARE(vp->viewMode(), PageView::AllPagesView);
    QVERIFY(trigger(QStringLiteral("Page &Width")));
    QCOMPARE(vp->viewMode(), PageView::SinglePageView);
    QCOMPARE(vp->zoomMode(), PageView::FitToWidth);
    // Kept as the yardstick for the zoom steps below, as the factor at page width depends on the
    // size of the window.
    const double pageWidth = vp->zoomFactor();
    QVERIFY(trigger(QStringLiteral("Zoom &In")));
    QCOMPARE(vp->zoomMode(), PageView::CustomZoom);
    // One step in multiplies by 1.25: a page width at 0.8 would become 1.0. The small tolerance
    // allows for floating-point rounding.
    QVERIFY(qAbs(vp->zoomFactor() - pageWidth * 1.25) < 1e-9);
    QVERIFY(trigger(QStringLiteral("Zoom &Out")));
    // One step in and two steps out have to end below the page width.
    QVERIFY(trigger(QStringLiteral("Zoom &Out")));
    QVERIFY(vp->zoomFactor() < pageWidth);
    QVERIFY(trigger(QStringLiteral("Page &Width")));

    // Gives the steps below a known start, whatever page the changes of view have left.
    vp->setCurrentPage(1);
    QVERIFY(trigger(QStringLiteral("N&ext Page")));
    QCOMPARE(vp->currentPage(), 2);
    QVERIFY(trigger(QStringLiteral("P&revious Page")));
    // The second step back starts from page 1 already and has to stay there, not go to page 0.
    QVERIFY(trigger(QStringLiteral("P&revious Page")));
    QCOMPARE(vp->currentPage(), 1);
}

// printGrid builds a definition from the grid, stores it in the caller's variable in place of the
// old one, and opens the preview on the same content.
void PrintPreviewTest::printGrid_replacesProgramDefinition()
{
    tabulo::test::RecordingMessages messages;
    messages.answers = {MsgResult::Yes};
    LedgerFixture fixture{{"Ref", "Amount"},
                          {text::DataType::Text, text::DataType::Numeric},
                          {1000, 1000},
                          {{"A", "-5"}}};
    GridModel grid;
    fillLedger(grid, fixture);
    PrintDefinition programWide = ledgerDefinition(QStringLiteral("Old"), 1);
    const QList<QStringList> notes{{QStringLiteral("Where this ledger comes from")}};
    // With "(B" the amount "-5" comes out in brackets as "(5.00)", where the definitions built
    // above with an empty string keep the minus sign.
    std::unique_ptr<frmPrintPreview> window(
        printGrid(grid, QStringLiteral("(B"), notes, {}, programWide, false));
    QVERIFY(window);
    QCOMPARE(programWide.tables[1].body.text(1, 1), QStringLiteral("(5.00)"));
    // The window is checked as well as the variable, since each holds its own definition.
    QCOMPARE(window->document().definition().tables[1].body.text(1, 1), QStringLiteral("(5.00)"));
    QCOMPARE(window->document().definition().endNotes, notes);
}

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PrintPreviewTest)
#include "tst_printpreview.moc"
