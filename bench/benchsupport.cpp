/*
 * Generates input files for the benchmarks and takes their figures: time, memory, event-loop gaps
 * and progress-bar paints. The generators build CSV text in memory from a seed, and
 * writeTempFile() puts such text on disk for the code being measured. Memory and load figures come
 * from Linux /proc files and stay 0 when these can't be opened. LoopGaps and ProgressWatch collect
 * their numbers from Qt events between a start or reset and the final reading, so the loop has to
 * run in between for the gaps to mean anything.
 */
#include "benchsupport.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

namespace tabulo::bench {

QByteArray makeLedger(int lines, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray out;
    // About 80 bytes per entry plus the headings. The cast comes before the multiplication because
    // 30 million lines would already overflow an int.
    out.reserve(qsizetype(lines) * 80 + 512);
    out += "Nominal Ledger Entries,,,,,,,,\r\n";
    out += "NLDETAIL\r\n";
    out += "code,cols,\"D|dd/mm/yyyy|||\",\"$||||\",\"$||3000||\",\"#|#,##0|||\","
           "\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n";
    out += "Code,Columns,Date,Reference,Description,Quantity,Amount,VAT\r\n";
    static const char *words[] = {"Pig feed", "Fertiliser", "Diesel",  "Contract hire",
                                  "Vet fees", "Seed corn",  "Repairs", "Electricity"};
    char line[256];
    for (int i = 0; i < lines; ++i) {
        const int code = 4000 + int(rng() % 40) * 10;
        const int column = 10 + int(rng() % 12);
        // Days stop at 28 so that the date exists in every month.
        const int day = 1 + int(rng() % 28), month = 1 + int(rng() % 12);
        const int year = 2020 + int(rng() % 6);
        // Runs from -400000 to 1599999, so about one amount in five is negative.
        const int cents = int(rng() % 2000000) - 400000;
        const char *pad = (i % 3 == 0) ? "  " : "";
        // The sign is printed apart from the digits because integer division would lose it below
        // one unit: -50 / 100 is 0, yet the amount must read -0.50. For cents = -12345 the last
        // two fields are -123.45 and 24.45. A line stays far below 256 bytes, so n is its true
        // length.
        const int n = std::snprintf(
            line, sizeof line,
            "%d,|%d|%d|,%02d/%02d/%04d,INV%07d,%s%s %d%s,%d,%s%d.%02d,%d.%02d\r\n", code, column,
            column + 1, day, month, year, i, pad, words[rng() % 8], i % 97, pad, int(rng() % 500),
            cents < 0 ? "-" : "", std::abs(cents) / 100, std::abs(cents) % 100,
            std::abs(cents) / 500, std::abs(cents) % 100);
        out.append(line, n);
    }
    return out;
}

QByteArray makeReport(int rows, int groups, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray out;
    out += "Trading Report 2026\r\n";
    out += "/tmp/";
    // These seven commas and the one before the first format put that format in the ninth field,
    // where the heading line has Ref and the rows have their reference. The twelve values fill
    // fields 11 to 22 in every row.
    for (int c = 1; c < 8; ++c)
        out += ",";
    out += ",\"$|||\",\"$||2400|\""; // report format cells have four fields
    for (int v = 0; v < 12; ++v)
        out += ",\"#|#,##0.00||\"";
    out += "\r\n,,,,,,,,Ref,Description";
    for (int v = 0; v < 12; ++v)
        out += ",Month " + QByteArray::number(v + 1);
    out += "\r\n";
    // Counts the group's own row too: 100 rows in 10 groups give 9 code rows and 1 group row each.
    // A remainder is not written, so 105 rows in 10 groups also give 100. The inner max avoids
    // dividing by zero.
    const int perGroup = std::max(1, rows / std::max(1, groups));
    int written = 0;
    for (int g = 1; g <= groups && written < rows; ++g) {
        for (int k = 0; k + 1 < perGroup && written < rows; ++k, ++written) {
            out += QByteArray::number(g) + ",2,Code,Y," + QByteArray::number(4000 + written) +
                   ",ledger.csv,,,A" + QByteArray::number(k) + ",Account " +
                   QByteArray::number(written);
            for (int v = 0; v < 12; ++v)
                out += "," + QByteArray::number(int(rng() % 100000) - 20000) + ".50";
            out += "\r\n";
        }
        out += QByteArray::number(g) + ",1,Group,Y," + QByteArray::number(g) + ",,,,G,Group " +
               QByteArray::number(g);
        // Drawn independently; these are not the sums of the code rows above.
        for (int v = 0; v < 12; ++v)
            out += "," + QByteArray::number(int(rng() % 1000000)) + ".00";
        out += "\r\n";
        ++written;
    }
    return out;
}

QString writeTempFile(const QString &name, const QByteArray &bytes)
{
    // Created on the first call and removed with its files at program exit, so returned paths stay
    // valid until then. Writing the same name again replaces the file.
    static QTemporaryDir dir;
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

std::int64_t residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field is the resident size in pages, counted here as 4096 bytes each: 2500 pages
    // give 10240000.
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

std::int64_t peakResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The line looks like "VmHWM:   12345 kB"; dropping the six-character label and the unit
        // leaves 12345, times 1024.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

void resetPeak()
{
    // Writing 5 makes the kernel set the peak back to the current resident size. If the file can't
    // be opened, the old peak stays.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void useOffscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void printMachine()
{
    double load[3] = {};
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = f.readAll().split(' ');
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            load[i] = parts[i].toDouble();
    }
    std::printf("machine: %u cores, load average %.1f %.1f %.1f\n",
                std::thread::hardware_concurrency(), load[0], load[1], load[2]);
    std::fflush(stdout);
}

double readFileOnceMs(const QString &path)
{
    constexpr qint64 kBlock = qint64(4) << 20;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        QFile file(path);
        // Unbuffered, so QFile doesn't pass the data through a buffer of its own. Opening happens
        // before the timer starts and isn't counted.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return 0;
        QElapsedTimer timer;
        timer.start();
        while (file.read(buffer.data(), kBlock) > 0) {
        }
        best = std::min(best, msSince(timer));
    }
    return best;
}

void reportReadBaseline(const QString &path)
{
    const double mb = double(QFile(path).size()) / 1e6;
    std::printf("baseline: reading the %.1f MB file once: %.1f ms\n", mb, readFileOnceMs(path));
    std::fflush(stdout);
}

LoopGaps::LoopGaps() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(5);
    m_timer->setTimerType(Qt::PreciseTimer);
    // The lambda holds this, which is why the class can't be copied; the connection ends with the
    // timer the object owns.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestAt = now;
        }
        m_last = now;
        ++m_ticks;
    });
}

// Defined here because the header only declares QTimer, and unique_ptr needs the full type to
// delete it.
LoopGaps::~LoopGaps() = default;

void LoopGaps::start()
{
    m_clock.start();
    // Zero is the moment of start(), so the wait for the first timeout counts as a gap.
    m_last = 0;
    m_longest = 0;
    m_longestAt = 0;
    m_ticks = 0;
    m_timer->start();
}

double LoopGaps::stop()
{
    // Counts the stretch since the last timeout as well: with a last tick at 40 ms and stop() at
    // 300 ms, the result is at least 260.
    const qint64 now = m_clock.nsecsElapsed();
    if (now - m_last > m_longest) {
        m_longest = now - m_last;
        m_longestAt = now;
    }
    m_timer->stop();
    return double(m_longest) / 1e6;
}

ProgressWatch::ProgressWatch(QObject *bar) : m_bar(bar)
{
    m_bar->installEventFilter(this);
}

void ProgressWatch::reset()
{
    m_paints = 0;
    // With -1 as the last value, the first paint of a bar at 0 or above counts as a new value.
    m_first = m_last = -1;
    m_distinct = 0;
}

bool ProgressWatch::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the bar handles the event, so this is the value about to be drawn.
    // m_distinct counts changes between successive paints: 0, 5, 0 makes 3. Returning false lets
    // the bar paint itself.
    if (watched == m_bar && event->type() == QEvent::Paint) {
        const int value = m_bar->property("value").toInt();
        if (m_paints++ == 0)
            m_first = value;
        if (value != m_last)
            ++m_distinct;
        m_last = value;
    }
    return false;
}

QByteArray ProgressWatch::summary() const
{
    if (m_paints == 0)
        return "not painted";
    return QByteArray("painted ") + QByteArray::number(m_paints) + " times, " +
           QByteArray::number(m_distinct) + " values from " + QByteArray::number(m_first) + " to " +
           QByteArray::number(m_last) + " of " +
           QByteArray::number(m_bar->property("maximum").toInt());
}

} // namespace tabulo::bench
