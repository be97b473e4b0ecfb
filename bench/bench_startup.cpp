// From the program's start to a window that answers, at 1,000,000 lines (or the count
// given): the program started as the suite starts it, a process of its own with a
// ledger's command line and the real windows offscreen, timed from just before the
// process starts to the moment the ledger grid, shown with its totals, has handled a key
// and painted its answer. The child process reports the milestones on its way. Five runs.
#include "benchsupport.h"
#include "core/messages.h"
#include "core/programend.h"
#include "grid/gridmodel.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tabulo;

namespace {

constexpr const char *kChild = "--child";

// The steady clock is the system's monotonic clock: its readings in two processes compare.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Answers final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        std::printf("box: %s\n", qPrintable(request.text));
        return request.defaultButton;
    }
};

// Reports when the ledger view has painted its rows, and when it has painted again
// after a key: then the window answers.
class Answering final : public QObject
{
public:
    explicit Answering(GridView &view) : m_view(view)
    {
        view.installEventFilter(this);
        view.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_view && event->type() == QEvent::KeyPress && m_keyAt == 0)
            m_keyAt = steadyNs();
        if (watched == m_view.viewport() && event->type() == QEvent::Paint) {
            if (m_shownAt == 0) {
                m_shownAt = steadyNs();
                std::printf("milestone shown: %lld\n", m_shownAt);
            }
            if (m_keyAt != 0 && m_answeredAt == 0) {
                // After this paint has run.
                QTimer::singleShot(0, qApp, [this] {
                    m_answeredAt = steadyNs();
                    std::printf("milestone key: %lld\nmilestone answered: %lld\n", m_keyAt,
                                m_answeredAt);
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    GridView &m_view;
    qint64 m_shownAt = 0;
    qint64 m_keyAt = 0;
    qint64 m_answeredAt = 0;
};

int child(int argc, char **argv, const QString &path)
{
    std::printf("milestone main: %lld\n", steadyNs());
    bench::useOffscreenUnlessNamed();
    QTemporaryDir profile;
    qputenv("USERPROFILE", QDir::toNativeSeparators(profile.path()).toLocal8Bit());
    qunsetenv("TABULO_DEVELOPER");
    QApplication app(argc, argv);
    std::printf("milestone application: %lld\n", steadyNs());
    Answers answers;
    setMessageSeam(&answers);
    setEndProgramHandler([](int code) { QCoreApplication::exit(code); });
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<MDImain> main = startTabulo({path, QStringLiteral("3")});
    std::printf("milestone windows: %lld\n", steadyNs());
    std::unique_ptr<Answering> answering;
    QObject::connect(main.get(), &MDImain::loadRequested,
                     [] { std::printf("milestone load: %lld\n", steadyNs()); });
    QObject::connect(main.get(), &MDImain::commandLineDone, [&] {
        std::printf("milestone loaded: %lld\n", steadyNs());
        frmAnalyze *analysis = main->analysisWindow();
        GridView *view = analysis ? analysis->view(analysis->VSFlexGridL3()) : nullptr;
        if (!view) {
            QCoreApplication::exit(1);
            return;
        }
        answering = std::make_unique<Answering>(*view);
        // The user's key, waiting since the load began; it reaches the grid with the
        // focus, as a key does.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    });
    const int code = app.exec();
    std::fflush(stdout);
    // The program leaves as the real one does, without tearing its windows down.
    std::_Exit(code);
}

std::map<std::string, qint64> readMilestones(const QByteArray &output)
{
    std::map<std::string, qint64> at;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("milestone "))
            continue;
        const qsizetype colon = line.indexOf(':');
        at[line.mid(10, colon - 10).toStdString()] = line.mid(colon + 1).trimmed().toLongLong();
    }
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kChild) == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::printMachine();
    const QString path =
        bench::writeTempFile(QStringLiteral("ledger.csv"), bench::makeLedger(lines));
    std::printf("-- ledger of %d lines\n", lines);
    bench::reportReadBaseline(path);

    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 start = steadyNs();
        process.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChild), path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "the program did not answer\n");
            return 1;
        }
        const std::map<std::string, qint64> at = readMilestones(process.readAllStandardOutput());
        if (!at.count("answered")) {
            std::fprintf(stderr, "the program did not answer a key\n");
            return 1;
        }
        const auto since = [&](const char *name) {
            const auto found = at.find(name);
            return found == at.end() ? -1.0 : double(found->second - start) / 1e6;
        };
        const double answered = since("answered");
        runs.push_back(answered);
        std::printf("run %d: start to a window answering a key: %.1f ms (main %.1f, "
                    "application %.1f, windows %.1f, load begins %.1f, loaded %.1f, shown "
                    "%.1f)\n",
                    run + 1, answered, since("main"), since("application"), since("windows"),
                    since("load"), since("loaded"), since("shown"));
        std::fflush(stdout);
    }
    std::sort(runs.begin(), runs.end());
    bench::report("start to a window answering a key, fastest", runs.front(), "ms");
    bench::report("start to a window answering a key, median", runs[runs.size() / 2], "ms");
    return 0;
}
