#pragma once

#include "core/progress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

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

// A progress bar that only keeps its value, for figures without the progress window.
class SilentProgress final : public ProgressSink
{
public:
    void open(int) override {}
    void setValue(int v) override { m_value = v; }
    int value() const override { return m_value; }
    void close() override {}

private:
    int m_value = 0;
};

// Prints one figure: "name: value unit".
void report(const char *name, double value, const char *unit);
double msSince(const QElapsedTimer &timer);

} // namespace tabulo::bench
