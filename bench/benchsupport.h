#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QTimer;

// Shared by the benchmark programs: the generated ledger and report files, timing and
// memory figures. Every program generates its own data into a temporary folder.
namespace tabulo::bench {

// A ledger in the suite's format with the given number of entry lines: eight
// columns (code, report-column list, date, reference, description padded with
// spaces, quantity, amount with negatives, balance), amounts marked for totals.
QByteArray makeLedger(int lines, std::uint32_t seed = 1);
// A report with the given number of rows in the given number of groups, with twelve
// value columns; every code row names the ledger file "ledger.csv".
QByteArray makeReport(int rows, int groups, std::uint32_t seed = 1);

// Writes bytes to a file in a temporary folder kept for the run; returns its path.
QString writeTempFile(const QString &name, const QByteArray &bytes);

// Resident and peak resident size of this process, in bytes.
std::int64_t residentBytes();
std::int64_t peakResidentBytes();
// Resets the peak so that a later peakResidentBytes() measures only what follows.
void resetPeak();

// Benchmarks run without a display unless a platform is named in the environment;
// call before the application object is made.
void useOffscreenUnlessNamed();

// Prints one figure: "name: value unit".
void report(const char *name, double value, const char *unit);
double msSince(const QElapsedTimer &timer);

// Prints the machine the figures come from: its core count and, the machine being
// shared, its load average.
void printMachine();
// The baseline of a run: the time to read a file once, from memory as it was just
// written (the best of three reads of 4 MB blocks). Printed as a figure by the second.
double readFileOnceMs(const QString &path);
void reportReadBaseline(const QString &path);

// The longest gap between two turns of the event loop: a timer every 5 ms notes the
// largest interval between its timeouts (and between start() or stop() and the
// nearest one).
class LoopGaps final
{
public:
    LoopGaps();
    ~LoopGaps();
    LoopGaps(const LoopGaps &) = delete;
    LoopGaps &operator=(const LoopGaps &) = delete;
    void start();
    // The longest gap since start(), in milliseconds.
    double stop();
    int ticks() const { return m_ticks; }
    // When the longest gap ended, in milliseconds after start().
    double longestEndedAt() const { return double(m_longestAt) / 1e6; }

private:
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
    int m_ticks = 0;
};

// Watches a progress bar (a QProgressBar, read through its properties): how often it
// was painted, and the values it showed then.
class ProgressWatch final : public QObject
{
public:
    explicit ProgressWatch(QObject *bar);
    void reset();
    int paints() const { return m_paints; }
    int firstValue() const { return m_first; }
    int lastValue() const { return m_last; }
    int distinctValues() const { return m_distinct; }
    // "painted 12 times, 9 values from 0 to 1000 of 1000"
    QByteArray summary() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_bar;
    int m_paints = 0;
    int m_first = -1;
    int m_last = -1;
    int m_distinct = 0;
};

} // namespace tabulo::bench
