// The windows during long work, as the user sees them: the program started offscreen on
// a generated ledger of 1,000,000 lines (or the count given), then the ledger loaded
// again, a numeric sort, a quick filter, Back, a print straight to a PDF file and an
// export to a workbook, each through the analysis window's own command with the real
// progress window. For each: the time, the longest gap between two turns of the event
// loop, and what the progress window painted. "--no-print" leaves the print out (it
// takes a minute and more at 1,000,000 lines).
#include "benchsupport.h"
#include "core/messages.h"
#include "core/programend.h"
#include "grid/gridmodel.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/frmprogress.h"
#include "shell/mdimain.h"
#include "widgets/dialogseam.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace tabulo;

namespace {

// Answers every box with its default button, and the preview question with No, so that
// a print goes straight to the printer.
class Answers final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        texts << request.text;
        if (request.buttons == MsgButtons::YesNo)
            return MsgResult::No;
        return request.defaultButton;
    }
    QStringList texts;
};

// The printer dialog chooses a PDF file.
class PrintToFile final : public DialogSeam
{
public:
    explicit PrintToFile(QString path) : m_path(std::move(path)) {}
    int exec(QDialog &dialog) override
    {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        if (!print)
            return QDialog::Rejected;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(m_path);
        return QDialog::Accepted;
    }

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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-print") == 0)
            print = false;
        else
            lines = std::atoi(argv[i]);
    }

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

    measure("ledger load (loadfile)", [&] { analysis.loadfile(path, QStringLiteral("3"), false); });
    std::printf("   rows %d, totals %s / %s\n", ledger.Rows() - 4,
                qPrintable(analysis.vsFlexGridL3Total().TextMatrix(1, 1)),
                qPrintable(analysis.vsFlexGridL3Total().TextMatrix(1, 2)));

    rightClick(4, 6);
    measure("numeric sort, descending (Amount)", [&] { analysis.sortdesc_Click(); });

    rightClick(5, 4);
    measure("quick filter (Equal on a description)", [&] { analysis.filterField_Click(); });
    std::printf("   shown %d lines\n", shownDataRows(ledger));

    measure("Back (the filter removed, the sort replayed)", [&] { analysis.backMethod(); });
    std::printf("   shown %d lines\n", shownDataRows(ledger));

    if (print) {
        measure("print straight to a PDF file", [&] { analysis.printMethod(); });
        std::printf("   %.1f MB of PDF\n",
                    double(QFileInfo(profile.filePath(QStringLiteral("ledger.pdf"))).size()) / 1e6);
    }

    measure("export to a workbook", [&] { analysis.exportMethod(); });

    if (!answers.texts.isEmpty())
        std::printf("boxes: %s\n", qPrintable(answers.texts.join(QStringLiteral(" | "))));
    main.reset();
    setDialogSeam(nullptr);
    setMessageSeam(nullptr);
    return ends == 0 ? 0 : 1;
}
