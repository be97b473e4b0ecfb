// Long commands turn the event loop at the checkpoints of their work. What arrives
// meanwhile by another path than the user's input (a timer here) is refused, with a text
// in the progress window, or waits until the command is done; it never changes what the
// command is changing.
#include "examplewindows.h"
#include "shell/frmprogress.h"
#include "shell/longwork.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace tabulo;
using test::ScratchProgram;

namespace {

// A ledger large enough for its load, sorts and filters to pass many checkpoints: codes,
// dates, descriptions (some padded with spaces), amounts with negatives.
QByteArray generatedLedger(int lines)
{
    QByteArray out = "Generated Ledger,,,,,,,\r\nNLDETAIL\r\n"
                     "code,cols,\"D|dd/mm/yyyy|||\",\"$||||\",\"$||||\",\"#|#,##0.00|||T\","
                     "\"#|#,##0|||T\"\r\n"
                     "Code,Columns,Date,Reference,Description,Amount,Quantity\r\n";
    static const char *words[] = {"Diesel", "Seed corn", "Vet fees", "Repairs"};
    for (int i = 0; i < lines; ++i) {
        const int cents = (i * 7919) % 200000 - 60000;
        out += QByteArray::number(4000 + (i % 13) * 10) + ",|10|," +
               QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/" +
               QByteArray::number(1 + i % 12).rightJustified(2, '0') + "/2025,INV" +
               QByteArray::number(i) + "," + (i % 5 == 0 ? "  " : "") + words[i % 4] + " " +
               QByteArray::number(i % 97) + "," + (cents < 0 ? "-" : "") +
               QByteArray::number(std::abs(cents) / 100) + "." +
               QByteArray::number(std::abs(cents) % 100).rightJustified(2, '0') + "," +
               QByteArray::number(i % 500) + "\r\n";
    }
    return out;
}

// Everything a user could see of the ledger after a command: each row's cells and
// whether it is shown, the caption row, the totals and the recorded filter steps.
QByteArray ledgerState(frmAnalyze &analysis, MDImain &main)
{
    const GridModel &ledger = analysis.VSFlexGridL3();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < ledger.Rows(); ++r) {
        hash.addData(ledger.RowHidden(r) ? "h" : "s");
        for (int c = 0; c < ledger.Cols(); ++c) {
            hash.addData(ledger.textUtf8(r, c));
            hash.addData("\t");
        }
    }
    const GridModel &totals = analysis.vsFlexGridL3Total();
    QByteArray state = hash.result().toHex();
    for (int c = 0; c < totals.Cols(); ++c)
        state += " " + totals.TextMatrix(1, c).toUtf8();
    state += " steps " + QByteArray::number(main.state().filterStack.entryCount());
    return state;
}

} // namespace

class LongWorkTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScratchProgram> m_run;
    QString m_ledger;

    frmAnalyze &analysis() { return *m_run->main->analysisWindow(); }

    // The program started on the generated ledger, every checkpoint a turn.
    bool start()
    {
        m_run.reset(); // the seams of one program go before the next one installs its own
        m_run = std::make_unique<ScratchProgram>();
        m_ledger = m_run->path(QStringLiteral("ledger.csv"));
        QFile file(m_ledger);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedLedger(30000)) < 0)
            return false;
        file.close();
        if (!m_run->start({m_ledger, QStringLiteral("3")}))
            return false;
        m_run->main->work().setTurnInterval(std::chrono::nanoseconds(0));
        return analysis().VSFlexGridL3().Rows() == 30004;
    }

    // Right-clicks the ledger cell, as the sort and filter commands read it.
    void pointAt(int row, int col)
    {
        analysis().state().menuRow = row;
        analysis().state().menuCol = col;
        m_run->main->state().ledgerMenuRow = row;
        m_run->main->state().ledgerMenuCol = col;
    }

    // Runs one of the long commands that the table names, after what it needs before.
    void runOperation(const QString &operation)
    {
        if (operation == QLatin1String("load")) {
            analysis().loadfile(m_ledger, QStringLiteral("3"), false);
        } else if (operation == QLatin1String("sort")) {
            pointAt(4, 5);
            analysis().sortdesc_Click();
        } else if (operation == QLatin1String("back")) {
            analysis().backMethod();
        }
    }

    void prepareOperation(const QString &operation)
    {
        if (operation == QLatin1String("back")) {
            pointAt(5, 4);
            analysis().filterField_Click();
        }
    }

    // One of the commands that the table names, as a timer would start it.
    void runCommand(const QString &command)
    {
        if (command == QLatin1String("sort")) {
            pointAt(6, 6);
            analysis().sortasc_Click();
        } else if (command == QLatin1String("filter")) {
            pointAt(7, 4);
            analysis().filterField_Click();
        } else if (command == QLatin1String("back button")) {
            m_run->main->toolbarClick(8);
        }
    }

private Q_SLOTS:
    void cleanup() { m_run.reset(); }

    void ledgerLoad_turnsTheEventLoop()
    {
        QVERIFY(start());
        bool loading = false;
        int firedDuringLoad = 0;
        // What the progress window shows at the turns while its bar counts the kept lines
        // (the four heading lines included).
        const frmProgress &progress = m_run->main->progress();
        std::vector<int> lineValues;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            firedDuringLoad += loading ? 1 : 0;
            if (loading && progress.isOpen() && progress.maximum() == 30004)
                lineValues.push_back(progress.value());
        });
        timer.start();
        const long long turnsBefore = m_run->main->work().turnsTaken();
        loading = true;
        analysis().loadfile(m_ledger, QStringLiteral("3"), false);
        loading = false;
        QVERIFY(firedDuringLoad > 0);
        QVERIFY(lineValues.size() >= 2);
        QVERIFY(std::is_sorted(lineValues.begin(), lineValues.end()));
        QVERIFY(lineValues.front() < lineValues.back());
        QCOMPARE(lineValues.back(), 30004);
        QVERIFY(m_run->main->work().turnsTaken() > turnsBefore);
        QVERIFY(!m_run->main->work().busy());
        QVERIFY(!m_run->main->progress().isOpen());
        QCOMPARE(analysis().CurrTab(), 3);
    }

    void commandDuringLongWork_isRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("notice");
        QTest::newRow("sort during the load") << "load"
                                              << "sort"
                                              << "Not now: still loading the ledger";
        QTest::newRow("filter during the load") << "load"
                                                << "filter"
                                                << "Not now: still loading the ledger";
        QTest::newRow("Back button during the load") << "load"
                                                     << "back button"
                                                     << "Not now: still loading the ledger";
        QTest::newRow("filter during a sort") << "sort"
                                              << "filter"
                                              << "Not now: still sorting the ledger";
        QTest::newRow("sort during Back") << "back"
                                          << "sort"
                                          << "Not now: still going back";
    }

    // The command is refused, the progress window says why, and the ledger ends as the
    // long command alone leaves it.
    void commandDuringLongWork_isRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, command);
        QFETCH(QString, notice);

        QVERIFY(start());
        prepareOperation(operation);
        runOperation(operation);
        const QByteArray alone = ledgerState(analysis(), *m_run->main);

        QVERIFY(start());
        prepareOperation(operation);
        bool working = false;
        bool sent = false;
        QString shown;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (!working || sent || !m_run->main->work().turning())
                return;
            sent = true;
            runCommand(command);
            shown = m_run->main->progress().notice();
        });
        timer.start();
        working = true;
        runOperation(operation);
        working = false;
        QVERIFY(sent);
        QCOMPARE(shown, notice);
        QCOMPARE(ledgerState(analysis(), *m_run->main), alone);
        QVERIFY(!m_run->main->progress().isOpen());
        QCOMPARE(m_run->main->progress().notice(), QString());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // A close request that comes during the load closes the program once the load is done.
    void closeDuringTheLoad_waitsForTheLoad()
    {
        QVERIFY(start());
        bool loading = false;
        bool asked = false;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (loading && !asked) {
                asked = true;
                m_run->main->close();
            }
        });
        timer.start();
        loading = true;
        analysis().loadfile(m_ledger, QStringLiteral("3"), false);
        loading = false;
        QVERIFY(asked);
        QCOMPARE(m_run->ends.calls, 0);
        QCOMPARE(analysis().VSFlexGridL3().Rows(), 30004);
        QTRY_COMPARE(m_run->ends.calls, 1);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LongWorkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_longwork_windows.moc"
