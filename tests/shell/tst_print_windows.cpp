// Printing through the real windows: the analysis toolbar's Print button and its
// braces item, the preview question, the printer dialog, the preview windows in the
// main window's workspace, the main toolbar's Print reaching the active preview, Esc
// closing one and Quit closing them all.
#include "examplewindows.h"
#include "printing/pageview.h"
#include "printing/printpreview.h"
#include "shell/buttonbar.h"
#include "shell/frmprogress.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>

using namespace tabulo;

namespace {

const QString kPreviewQuestion = QStringLiteral("Do you want to preview first?");

} // namespace

class PrintWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::ExampleWindows> m_run;

    bool startOnSales() { return m_run->startLedger(QStringLiteral("sales.csv")); }

    QList<QMdiSubWindow *> previews() const
    {
        QList<QMdiSubWindow *> found;
        for (QMdiSubWindow *sub : m_run->main->mdiArea()->subWindowList()) {
            if (qobject_cast<printing::frmPrintPreview *>(sub->widget()) && sub->isVisible())
                found.append(sub);
        }
        return found;
    }

    // The analysis toolbar's Print button, as a click on it.
    static void printButton(frmAnalyze &analysis)
    {
        analysis.tbrAccountCodes()->button(QStringLiteral("Print"))->trigger();
    }

    // The printed text of the ledger row holding a reference, in the column headed so.
    static QString printedCell(const printing::PrintDefinition &definition,
                               const QString &reference, const QString &heading)
    {
        if (definition.tables.size() < 2)
            return QStringLiteral("(no table)");
        const printing::PrintTable &table = definition.tables[1];
        const QStringList headings = table.headings.split(QLatin1Char('|'));
        const int refCol = int(headings.indexOf(QStringLiteral("Reference")));
        const int col = int(headings.indexOf(heading));
        if (refCol < 0 || col < 0)
            return QStringLiteral("(no column)");
        for (int row = 1; row <= table.body.lastRow(); ++row) {
            if (table.body.text(refCol, row) == reference)
                return table.body.text(col, row);
        }
        return QStringLiteral("(no row)");
    }

    static int pdfPages(const QString &pdf)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        if (!info.waitForFinished(60000))
            return -1;
        const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                               .match(QString::fromUtf8(info.readAllStandardOutput()));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // Answers the printer dialog with a PDF file as the printer.
    static int printToFile(QDialog &dialog, const QString &path)
    {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    }

    // The text of a printed file as laid out on its pages, the date and time of printing
    // in the footer put aside.
    static QString printedText(const QString &pdf)
    {
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!reader.waitForFinished(60000))
            return {};
        static const QRegularExpression stamp(
            QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
        return QString::fromUtf8(reader.readAllStandardOutput())
            .replace(stamp, QStringLiteral("(printed)"));
    }

    // The main toolbar's Print on the active preview, to a PDF file.
    void printActivePreview(const QString &pdf)
    {
        test::DialogResponder printer([&](QDialog &dialog) { return printToFile(dialog, pdf); });
        m_run->main->tbMain()->button(6)->trigger();
        QCOMPARE(printer.shown, 1);
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup() { m_run.reset(); }

    // Print, answered Yes, opens a preview; the braces item opens a second one from a
    // definition with negative figures in braces; the main toolbar's Print then prints
    // the active preview's document; Quit closes both previews and the analysis
    // window, which ends the program.
    void previewsThenQuit()
    {
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        const printing::PrintDefinition &definition = m_run->main->state().printDefinition;

        m_run->messages.answers = {MsgResult::Yes};
        printButton(analysis);
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        QCOMPARE(m_run->messages.boxes.at(0).buttons, MsgButtons::YesNo);
        QCOMPARE(m_run->messages.boxes.at(0).defaultButton, MsgResult::No);
        QCOMPARE(m_run->messages.boxes.at(0).title, QString());
        QCOMPARE(previews().size(), 1);
        QCOMPARE(previews().at(0)->windowTitle(), QStringLiteral("Print Preview"));
        QVERIFY(previews().at(0)->isMaximized());
        QVERIFY(!m_run->main->progress().isOpen());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(printedCell(definition, QStringLiteral("CRN0031"), QStringLiteral("Net")),
                 QStringLiteral("-150.00"));
        QCOMPARE(printedCell(definition, QStringLiteral("INV1042"), QStringLiteral("Net")),
                 QStringLiteral("187.50 "));

        QAction *braces = analysis.findChild<QAction *>(QStringLiteral("braces"));
        QVERIFY(braces);
        QCOMPARE(braces->text(), QStringLiteral("Print using braces for negative values"));
        m_run->messages.clear();
        m_run->messages.answers = {MsgResult::Yes};
        braces->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        QCOMPARE(previews().size(), 2);
        QCOMPARE(previews().at(1)->windowTitle(), QStringLiteral("Print Preview"));
        QCOMPARE(printedCell(definition, QStringLiteral("CRN0031"), QStringLiteral("Net")),
                 QStringLiteral("(150.00)"));
        QCOMPARE(printedCell(definition, QStringLiteral("INV1042"), QStringLiteral("Net")),
                 QStringLiteral("187.50 "));
        // Each preview keeps the document it was built from.
        const auto previewCell = [&](int n) {
            auto *preview = qobject_cast<printing::frmPrintPreview *>(previews().at(n)->widget());
            return printedCell(preview->document().definition(), QStringLiteral("CRN0031"),
                               QStringLiteral("Net"));
        };
        QCOMPARE(previewCell(0), QStringLiteral("-150.00"));
        QCOMPARE(previewCell(1), QStringLiteral("(150.00)"));

        // The main toolbar's Print reaches the active preview: its print dialog, and
        // no new preview.
        m_run->main->mdiArea()->setActiveSubWindow(previews().at(1));
        const QString pdf = m_run->path(QStringLiteral("preview.pdf"));
        {
            // A cancelled print dialog prints nothing.
            test::DialogResponder cancel([&](QDialog &dialog) {
                if (auto *print = qobject_cast<QPrintDialog *>(&dialog))
                    print->printer()->setOutputFileName(pdf);
                return int(QDialog::Rejected);
            });
            m_run->main->tbMain()->button(6)->trigger();
            QCOMPARE(cancel.shown, 1);
            QVERIFY(!QFile::exists(pdf));
            QCOMPARE(previews().size(), 2);
        }
        test::DialogResponder printer([&](QDialog &dialog) { return printToFile(dialog, pdf); });
        m_run->messages.clear();
        m_run->main->tbMain()->button(6)->trigger();
        QCOMPARE(printer.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(previews().size(), 2);

        // Find still acts on the analysis window behind the active preview.
        {
            test::DialogResponder find([](QDialog &dialog) {
                auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
                auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
                if (!edit || !ok)
                    return int(QDialog::Rejected);
                edit->setText(QStringLiteral("crn0032"));
                ok->click();
                return dialog.result();
            });
            GridModel &ledger = analysis.VSFlexGridL3();
            m_run->main->tbMain()->button(5)->trigger();
            QCOMPARE(find.shown, 1);
            QCOMPARE(m_run->messages.texts(), QStringList());
            QVERIFY(ledger.CursorRow() >= 4);
            QVERIFY(ledger.TextMatrix(ledger.CursorRow(), 3).contains(QLatin1String("CRN0032")));
        }

        QPointer<QMdiSubWindow> first = previews().at(0);
        QPointer<QMdiSubWindow> second = previews().at(1);
        m_run->main->tbMain()->button(10)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QTRY_VERIFY(!first || !first->isVisible());
        QTRY_VERIFY(!second || !second->isVisible());
        QVERIFY(previews().isEmpty());
        QTRY_VERIFY(!m_run->main->analysisWindow() || !m_run->main->analysisWindow()->isVisible());
        QCOMPARE(m_run->ends.calls, 1);
        QCOMPARE(m_run->ends.lastCode, 0);
    }

    // The preview shows the ledger as it prints: its pages painted as they come into
    // view, at page width, zoomed in and back; printed from the preview, the same pages
    // as printed straight away; and a filter, a layout and another ledger loaded after it
    // opened leave it, and what it prints, as it was.
    void preview_printsAsPrintedAndStaysAsOpened()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed: the printed file cannot be read back");
        QVERIFY(
            m_run->writeStore({"h", "h", "[NLDETAIL][0][Net first]", test::kSalesLayoutNetFirst}));
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int shownLines = test::ExampleWindows::visibleDataRows(ledger);

        const QString direct = m_run->path(QStringLiteral("direct.pdf"));
        {
            test::DialogResponder printer(
                [&](QDialog &dialog) { return printToFile(dialog, direct); });
            m_run->messages.answers = {MsgResult::No};
            printButton(analysis);
            QCOMPARE(printer.shown, 1);
        }
        m_run->messages.answers = {MsgResult::Yes};
        printButton(analysis);
        QCOMPARE(previews().size(), 1);
        auto *preview = qobject_cast<printing::frmPrintPreview *>(previews().at(0)->widget());
        printing::PageView *vp = preview->vp();
        QTRY_VERIFY(vp->pagesPainted() > 0);
        QCOMPARE(vp->pageCount(), preview->document().pageCount(&preview->printer()));
        QCOMPARE(vp->currentPage(), 1);
        QCOMPARE(vp->zoomMode(), printing::PageView::FitToWidth);
        const double pageWidth = vp->zoomFactor();
        const auto trigger = [&](const QString &text) {
            for (QAction *action : vp->actions()) {
                if (action->text() == text)
                    action->trigger();
            }
        };
        trigger(QStringLiteral("Zoom &In"));
        QVERIFY(vp->zoomFactor() > pageWidth);
        QCOMPARE(vp->zoomMode(), printing::PageView::CustomZoom);
        trigger(QStringLiteral("Page &Width"));
        QCOMPARE(vp->zoomFactor(), pageWidth);

        const QString fromPreview = m_run->path(QStringLiteral("from preview.pdf"));
        printActivePreview(fromPreview);
        const QString printed = printedText(fromPreview);
        QVERIFY2(printed.contains(QStringLiteral("INV1042")), qPrintable(printed));
        QCOMPARE(printed, printedText(direct));

        // A quick filter, a layout and another ledger: the grid changes, the preview not.
        QVERIFY(m_run->chooseFromMenu(
            ledger, test::ExampleWindows::findRow(ledger, 3, QStringLiteral("INV1042")), 3,
            "filterField"));
        QVERIFY(test::ExampleWindows::visibleDataRows(ledger) < shownLines);
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(ledger.TextMatrix(3, 2), QStringLiteral("Net"));
        analysis.loadfile(m_run->path(QStringLiteral("ledgers/other.csv")), QStringLiteral("3"),
                          false);
        QVERIFY(ledger.TextMatrix(0, 5).startsWith(QStringLiteral("Other income")));
        QCOMPARE(m_run->messages.texts(), (QStringList{kPreviewQuestion, kPreviewQuestion}));
        m_run->main->mdiArea()->setActiveSubWindow(previews().at(0));
        const QString later = m_run->path(QStringLiteral("later.pdf"));
        printActivePreview(later);
        QCOMPARE(printedText(later), printed);
        QCOMPARE(vp->pageCount(), pdfPages(direct));
    }

    // Esc on an open preview closes its window, whichever of its parts has the focus;
    // the analysis window stays, and the program goes on.
    void escape_closesThePreview()
    {
        QVERIFY(startOnSales());
        m_run->messages.answers = {MsgResult::Yes};
        printButton(m_run->analysis());
        QCOMPARE(previews().size(), 1);
        QPointer<QMdiSubWindow> preview = previews().at(0);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    preview->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!preview);
        QVERIFY(previews().isEmpty());
        QVERIFY(m_run->main->analysisWindow()->isVisible());
        QCOMPARE(m_run->main->mdiArea()->activeSubWindow(),
                 m_run->main->analysisWindow()->parentWidget());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // Answered No, the document goes to the printer chosen in the printer dialog and no
    // preview remains; a cancelled printer dialog prints nothing.
    void noPreview_printsOrCancels()
    {
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        const QString pdf = m_run->path(QStringLiteral("direct.pdf"));

        test::DialogResponder cancel([](QDialog &dialog) {
            return qobject_cast<QPrintDialog *>(&dialog) ? int(QDialog::Rejected) : -1;
        });
        m_run->messages.answers = {MsgResult::No};
        printButton(analysis);
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        QVERIFY(previews().isEmpty());
        QVERIFY(!QFile::exists(pdf));

        test::DialogResponder confirm([&](QDialog &dialog) { return printToFile(dialog, pdf); });
        m_run->messages.clear();
        m_run->messages.answers = {MsgResult::No};
        printButton(analysis);
        QCOMPARE(confirm.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        QVERIFY(previews().isEmpty());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(!m_run->main->progress().isOpen());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // Level 1 of the report through File > Print: a three-line page header, columns
    // from 3 on, and, in developer mode, the preview's tab header.
    void levelOne_fromTheFileMenu_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::newRow("user") << false;
        QTest::newRow("developer") << true;
    }

    void levelOne_fromTheFileMenu()
    {
        QFETCH(bool, developer);
        if (developer)
            qputenv("TABULO_DEVELOPER", "1");
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        QCOMPARE(analysis.CurrTab(), 1);
        GridModel &level1 = analysis.VSFlexGridL1();

        m_run->messages.answers = {MsgResult::Yes};
        m_run->main->menuItem(QStringLiteral("AWprint"))->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        QCOMPARE(previews().size(), 1);
        const printing::PrintDefinition &definition = m_run->main->state().printDefinition;
        QCOMPARE(definition.pageHeader, QLatin1Char('|') + level1.TextMatrix(0, 5) + '\n' +
                                            level1.TextMatrix(1, 5) + '\n' +
                                            level1.TextMatrix(2, 5) + QLatin1Char('|'));
        QStringList headings;
        for (int c = 3; c < level1.Cols(); ++c) {
            if (!level1.ColHidden(c))
                headings.append(level1.TextMatrix(3, c));
        }
        QCOMPARE(definition.tables.at(1).headings, headings.join(QLatin1Char('|')));
        auto *preview = qobject_cast<printing::frmPrintPreview *>(previews().at(0)->widget());
        QVERIFY(preview);
        QCOMPARE(preview->vsIndexTabPrintPreview()->tabBar()->isVisible(), developer);
        QCOMPARE(preview->vsIndexTabPrintPreview()->tabText(0), QStringLiteral("Preview"));
        qunsetenv("TABULO_DEVELOPER");
    }

    // The wait page has no grid: Print does nothing there, from either toolbar or the
    // menu.
    void waitPage_printDoesNothing()
    {
        QVERIFY(m_run->start({QStringLiteral("nothing.csv"), QStringLiteral("9")}));
        frmAnalyze &analysis = m_run->analysis();
        QVERIFY(!analysis.currentGrid());
        m_run->messages.clear();
        m_run->messages.answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};
        test::DialogResponder responder([](QDialog &) { return int(QDialog::Rejected); });
        m_run->main->tbMain()->button(6)->trigger();
        m_run->main->menuItem(QStringLiteral("AWprint"))->trigger();
        printButton(analysis);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(responder.shown, 0);
        QVERIFY(previews().isEmpty());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // A ledger column dragged by its border to no width prints as a hidden column: not
    // in the definition and not on paper, where it would come back at the width of its
    // heading.
    void zeroWidthColumn_printsAsHidden()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed: the printed file cannot be read back");
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int reference = test::ExampleWindows::columnOf(ledger, QStringLiteral("Reference"));
        QVERIFY(reference > 2);
        GridView *view = m_run->shownView(ledger);
        const QRect heading = view->cellRect(3, reference);
        const QPoint border(heading.right() + 1, heading.center().y());
        const QPoint beyond = border - QPoint(heading.width() + 20, 0);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, border);
        QTest::mouseMove(view->viewport(), (border + beyond) / 2);
        QTest::mouseMove(view->viewport(), beyond);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, beyond);
        QCOMPARE(ledger.ColWidth(reference), 0);
        QVERIFY(!ledger.ColHidden(reference));

        const QString pdf = m_run->path(QStringLiteral("zero width.pdf"));
        test::DialogResponder printer([&](QDialog &dialog) { return printToFile(dialog, pdf); });
        m_run->messages.answers = {MsgResult::No};
        printButton(analysis);
        QCOMPARE(printer.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});

        const printing::PrintTable &table = m_run->main->state().printDefinition.tables.at(1);
        QCOMPARE(table.headings, QStringLiteral("Date|Description|Quantity|Net|VAT"));
        QCOMPARE(table.columnFormat.split(QLatin1Char('|')).size(), 5);
        QProcess reader;
        reader.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(60000));
        const QString printed = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("Description")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Widgets to Harlow Ltd")));
        QVERIFY(printed.contains(QStringLiteral("187.50")));
        QVERIFY2(!printed.contains(QStringLiteral("Reference")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("INV1042")));
        QVERIFY(!printed.contains(QStringLiteral("CRN0031")));
    }

    // A layout in force prints its columns in its order; the first printed column is
    // printed as stored, so Net moved to the front keeps its minus sign even with the
    // braces item.
    void layoutInForce_printsItsColumns()
    {
        QVERIFY(
            m_run->writeStore({"h", "h", "[NLDETAIL][0][Net first]", test::kSalesLayoutNetFirst}));
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());

        QAction *braces = analysis.findChild<QAction *>(QStringLiteral("braces"));
        m_run->messages.answers = {MsgResult::Yes};
        braces->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList{kPreviewQuestion});
        const printing::PrintDefinition &definition = m_run->main->state().printDefinition;
        QCOMPARE(definition.tables.at(1).headings, QStringLiteral("Net|Description"));
        const QStringList format = definition.tables.at(1).columnFormat.split(QLatin1Char('|'));
        QCOMPARE(format.size(), 2);
        QVERIFY(format.at(0).startsWith(QLatin1Char('>')));
        QVERIFY(format.at(1).startsWith(QLatin1Char('<')));
        const printing::PrintBody &body = definition.tables.at(1).body;
        QCOMPARE(body.lastRow(), definition.dataRowCount);
        bool credit = false;
        for (int row = 1; row <= body.lastRow(); ++row) {
            if (body.text(1, row).contains(QLatin1String("damaged widgets"))) {
                credit = true;
                QCOMPARE(body.text(0, row), QStringLiteral("-150.00"));
            }
        }
        QVERIFY(credit);
        QCOMPARE(previews().size(), 1);
    }
};

QTEST_MAIN(PrintWindowsTest)
#include "tst_print_windows.moc"
