// The windows during long work, as the user sees them: the program started offscreen on
// a generated ledger of 1,000,000 lines (or the count given), then the ledger loaded
// again, Find of the last line's reference, a numeric sort, the same Find after it, a
// quick filter, Back, the quick filter again and Remove All Filters, a print straight to
// a PDF file, a print preview and an export to a workbook, each through the analysis
// window's own command with the real progress window. For each: the time, the longest
// gap between two turns of the event loop, and what the progress window painted.
// "--no-print" leaves the print to a file out (it takes a minute and more at 1,000,000
// lines), "--no-preview" the preview (it lays out every page before it shows one).
//
// Before them, the ledger filtered to half (Quantity < 250, through the extended filter
// dialog), 1,000 cursor moves with the arrow keys within the screen (the median move, its
// key press to its paint) and 300 page scrolls; "--moves" measures only these. "--accessible"
// measures them with the accessibility layer active, as with a screen reader: the events go to an
// update handler that reads each one's text, as the bridge to a screen reader would. The
// layer needs the desktop's accessibility bus and the xcb platform, for example:
//   dbus-run-session -- sh -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
//     sleep 1; QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
//     xvfb-run -a bench_windows --moves --accessible'
// and the figures to compare it with come from the same line without "--accessible".
#include "benchsupport.h"
#include "core/messages.h"
#include "core/programend.h"
#include "filtering/filterstack.h"
#include "grid/gridmodel.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/frmprogress.h"
#include "shell/mdimain.h"
#include "widgets/dialogseam.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tabulo;

namespace {

// Answers every box with its default button, and the preview question as told: No, so
// that a print goes straight to the printer, or Yes for the preview.
class Answers final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        texts << request.text;
        if (request.buttons == MsgButtons::YesNo)
            return preview ? MsgResult::Yes : MsgResult::No;
        return request.defaultButton;
    }
    QStringList texts;
    bool preview = false;
};

// The printer dialog chooses a PDF file; the extended filter dialog keeps the lines
// whose quantity is less than 250 (about half of them); the Find dialog searches for
// findText.
class PrintToFile final : public DialogSeam
{
public:
    explicit PrintToFile(QString path) : m_path(std::move(path)) {}
    int exec(QDialog &dialog) override
    {
        if (dialog.objectName() == QLatin1String("frmFindDialog")) {
            auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
            auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
            if (!text || !ok)
                return QDialog::Rejected;
            text->setText(findText);
            ok->click();
            return dialog.result();
        }
        if (dialog.objectName() == QLatin1String("dlgextended")) {
            auto *comparison = dialog.findChild<QComboBox *>(QStringLiteral("cmbComparisonOps"));
            auto *value = dialog.findChild<QLineEdit *>(QStringLiteral("txtValue1"));
            auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
            if (!comparison || !value || !ok)
                return QDialog::Rejected;
            comparison->setCurrentText(filtering::Comparison::LessThan);
            value->setText(QStringLiteral("250"));
            ok->click();
            return dialog.result();
        }
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        if (!print)
            return QDialog::Rejected;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(m_path);
        return QDialog::Accepted;
    }
    QString findText;

private:
    QString m_path;
};

int shownDataRows(const GridModel &grid)
{
    int shown = 0;
    for (int r = 4; r < grid.Rows(); ++r)
        shown += grid.RowHidden(r) ? 0 : 1;
    return shown;
}

// Stands in for the bridge to a screen reader: reads the text of what each event names.
struct HeardEvents
{
    int events = 0;
    int focus = 0;
    QString lastFocus;
};
HeardEvents g_heard;

void readEvent(QAccessibleEvent *event)
{
    ++g_heard.events;
    QAccessibleInterface *iface = event->accessibleInterface();
    const QString text = iface ? iface->text(QAccessible::Name) : QString();
    if (event->type() == QAccessible::Focus) {
        ++g_heard.focus;
        g_heard.lastFocus = text;
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One key pressed and let go at a widget, and the paint that follows.
void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessNamed();
    qputenv("TABULO_SPREADSHEET", "true");
    QTemporaryDir profile;
    qputenv("USERPROFILE", QDir::toNativeSeparators(profile.path()).toLocal8Bit());
    // The workbooks go to a cache folder of this run, removed at its end.
    qputenv("XDG_CACHE_HOME", profile.path().toLocal8Bit());
    qunsetenv("TABULO_DEVELOPER");
    QApplication app(argc, argv);
    int lines = 1000000;
    bool print = true;
    bool preview = true;
    bool movesOnly = false;
    bool accessible = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-print") == 0)
            print = false;
        else if (std::strcmp(argv[i], "--no-preview") == 0)
            preview = false;
        else if (std::strcmp(argv[i], "--moves") == 0)
            movesOnly = true;
        else if (std::strcmp(argv[i], "--accessible") == 0)
            accessible = true;
        else
            lines = std::atoi(argv[i]);
    }
    // The bridge to the accessibility bus connects as the event loop runs.
    QElapsedTimer connecting;
    connecting.start();
    while (accessible && !QAccessible::isActive() && connecting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (accessible && !QAccessible::isActive()) {
        std::fprintf(stderr, "the accessibility layer is not active: run on the xcb platform "
                             "with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and an accessibility bus\n");
        return 1;
    }
    if (accessible)
        QAccessible::installUpdateHandler(&readEvent);
    std::printf("-- the accessibility layer %s\n",
                accessible ? "active, an update handler reading each event's text"
                           : (QAccessible::isActive() ? "active" : "not active"));

    bench::printMachine();
    const QString path =
        bench::writeTempFile(QStringLiteral("ledger.csv"), bench::makeLedger(lines));
    std::printf("-- ledger of %d lines\n", lines);
    bench::reportReadBaseline(path);

    Answers answers;
    setMessageSeam(&answers);
    PrintToFile printer(profile.filePath(QStringLiteral("ledger.pdf")));
    setDialogSeam(&printer);
    int ends = 0;
    setEndProgramHandler([&](int) { ++ends; });

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<MDImain> main = startTabulo({path, QStringLiteral("3")});
    bool started = false;
    QObject::connect(main.get(), &MDImain::commandLineDone, [&] { started = true; });
    while (!started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    bench::report("start-up with the ledger (event loop)", bench::msSince(timer), "ms");
    frmAnalyze &analysis = *main->analysisWindow();
    GridModel &ledger = analysis.VSFlexGridL3();
    if (ledger.Rows() != lines + 4) {
        std::fprintf(stderr, "the ledger did not load: %d rows\n", ledger.Rows());
        return 1;
    }

    bench::ProgressWatch watch(main->progress().bar());
    bench::LoopGaps gaps;
    const auto measure = [&](const char *name, const auto &command) {
        QCoreApplication::processEvents();
        watch.reset();
        gaps.start();
        timer.restart();
        command();
        const double ms = bench::msSince(timer);
        const double gap = gaps.stop();
        std::printf("%s: %.1f ms, longest event-loop gap %.1f ms (ending at %.0f ms, %d timer "
                    "ticks); progress %s%s\n",
                    name, ms, gap, gaps.longestEndedAt(), gaps.ticks(), watch.summary().constData(),
                    main->progress().isOpen() ? "; progress window still open" : "");
        std::fflush(stdout);
    };
    const auto rightClick = [&](int row, int col) {
        analysis.state().menuRow = row;
        analysis.state().menuCol = col;
        main->state().ledgerMenuRow = row;
        main->state().ledgerMenuCol = col;
    };

    // The ledger filtered to half, then the cursor and the scroll bar as the user moves them.
    {
        GridView *view = analysis.view(ledger);
        main->activateWindow();
        view->setFocus();
        QCoreApplication::processEvents();
        rightClick(4, 5); // Quantity
        measure("extended filter to half (Quantity < 250)",
                [&] { analysis.popMenuCommand(QStringLiteral("showSortFilterOptions")); });
        std::printf("   shown %d lines\n", shownDataRows(ledger));
        view->setFocus();
        ledger.setCursor(ledger.FixedRowCount(), 4);
        QCoreApplication::processEvents();
        const int heardBefore = g_heard.focus;
        std::vector<double> moves;
        for (int i = 0; i < 1000; ++i) {
            timer.restart();
            // Down and up again through 25 rows of the screen, so that the moves show the
            // cursor's own cost; the page scrolls below give that of scrolling.
            pressKey(view, (i / 25) % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
            moves.push_back(bench::msSince(timer));
        }
        std::printf("cursor moves within the screen (arrow keys, 1,000): median %.3f ms, longest "
                    "%.3f ms; cursor "
                    "row %d\n",
                    median(moves), *std::max_element(moves.begin(), moves.end()),
                    ledger.CursorRow());
        if (accessible)
            std::printf("   focus events heard %d, the last one read \"%s\"\n",
                        g_heard.focus - heardBefore, qPrintable(g_heard.lastFocus));
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(0);
        QCoreApplication::processEvents();
        std::vector<double> scrolls;
        QElapsedTimer all;
        all.start();
        for (int i = 0; i < 300; ++i) {
            timer.restart();
            bar->setValue(bar->value() + bar->pageStep());
            view->viewport()->repaint();
            scrolls.push_back(bench::msSince(timer));
        }
        std::printf("page scrolls (300): %.1f ms in all, median %.3f ms\n", bench::msSince(all),
                    median(scrolls));
        if (accessible)
            std::printf("   events heard in all %d\n", g_heard.events);
        std::fflush(stdout);
        if (movesOnly) {
            main.reset();
            setDialogSeam(nullptr);
            setMessageSeam(nullptr);
            return ends == 0 ? 0 : 1;
        }
        analysis.backMethod();
    }

    measure("ledger load (loadfile)", [&] { analysis.loadfile(path, QStringLiteral("3"), false); });
    std::printf("   rows %d, totals %s / %s\n", ledger.Rows() - 4,
                qPrintable(analysis.vsFlexGridL3Total().TextMatrix(1, 1)),
                qPrintable(analysis.vsFlexGridL3Total().TextMatrix(1, 2)));

    // The last line's reference: the one match lies in the last row as loaded.
    printer.findText = QStringLiteral("INV%1").arg(lines - 1, 7, 10, QLatin1Char('0'));
    const auto find = [&](const char *name) {
        measure(name, [&] { analysis.findMethod(); });
        std::printf("   found in row %d\n", ledger.CursorRow());
    };
    find("Find (the last line's reference, in file order)");

    rightClick(4, 6);
    measure("numeric sort, descending (Amount)", [&] { analysis.sortdesc_Click(); });
    find("Find (the same reference, after the sort)");

    rightClick(5, 4);
    measure("quick filter (Equal on a description)", [&] { analysis.filterField_Click(); });
    std::printf("   shown %d lines\n", shownDataRows(ledger));

    measure("Back (the filter removed, the sort replayed)", [&] { analysis.backMethod(); });
    std::printf("   shown %d lines\n", shownDataRows(ledger));

    rightClick(5, 4);
    analysis.filterField_Click();
    measure("Remove All Filters (after the quick filter again)",
            [&] { analysis.removeAllfilter_Click(); });
    std::printf("   shown %d lines\n", shownDataRows(ledger));

    if (print) {
        measure("print straight to a PDF file", [&] { analysis.printMethod(); });
        std::printf("   %.1f MB of PDF\n",
                    double(QFileInfo(profile.filePath(QStringLiteral("ledger.pdf"))).size()) / 1e6);
    }
    if (preview) {
        // The preview window, shown maximized, until its first paint is done.
        answers.preview = true;
        const QList<QMdiSubWindow *> before = main->findChildren<QMdiSubWindow *>();
        measure("print preview (to its window shown)", [&] {
            analysis.printMethod();
            QCoreApplication::processEvents();
        });
        answers.preview = false;
        // The preview closed again, its pages let go before the export.
        for (QMdiSubWindow *sub : main->findChildren<QMdiSubWindow *>()) {
            if (!before.contains(sub)) {
                std::printf("   preview window \"%s\"\n", qPrintable(sub->windowTitle()));
                delete sub;
            }
        }
        QCoreApplication::processEvents();
    }

    measure("export to a workbook", [&] { analysis.exportMethod(); });

    if (!answers.texts.isEmpty())
        std::printf("boxes: %s\n", qPrintable(answers.texts.join(QStringLiteral(" | "))));
    main.reset();
    setDialogSeam(nullptr);
    setMessageSeam(nullptr);
    return ends == 0 ? 0 : 1;
}
