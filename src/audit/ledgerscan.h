#pragma once

#include "audit/tieout.h"
#include "text/decimal.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A ledger file read once for many codes and report columns: the lines that a drill on
// each code and column would keep, as the drill's pre-filter keeps them, and their
// marked columns added up as the load reads them, without a grid or a copy of the file.
namespace tabulo::audit {

// The head of a ledger: what its first four lines say, as the load reads them.
struct LedgerHead
{
    QString reason; // why its lines cannot be tied out; empty when they can
    QString reportType;
    std::vector<TieColumn> columns; // the columns marked for totals
};

// The amounts of one code's lines in one report column, in one marked column.
struct Tally
{
    text::AmountSum sum;
    int unread = 0;
    QByteArray firstUnread;

    void add(const Tally &other)
    {
        sum.add(other.sum);
        if (unread == 0 && other.unread > 0)
            firstUnread = other.firstUnread;
        unread += other.unread;
    }
};

// What the lines of a ledger (or a part of them) hold for its codes: for each code and
// report column the lines that belong to both, and their tallies in each marked column.
class LedgerTallies final
{
public:
    LedgerTallies(std::size_t codes, std::size_t reportColumns, std::size_t marked)
        : m_reportColumns(reportColumns), m_marked(marked), m_lines(codes * reportColumns, 0),
          m_tallies(codes * reportColumns * marked)
    {
    }
    int &lines(std::size_t code, std::size_t column)
    {
        return m_lines[code * m_reportColumns + column];
    }
    int lines(std::size_t code, std::size_t column) const
    {
        return m_lines[code * m_reportColumns + column];
    }
    Tally &tally(std::size_t code, std::size_t column, std::size_t k)
    {
        return m_tallies[(code * m_reportColumns + column) * m_marked + k];
    }
    const Tally &tally(std::size_t code, std::size_t column, std::size_t k) const
    {
        return m_tallies[(code * m_reportColumns + column) * m_marked + k];
    }
    // Adds the other's lines and tallies, which follow these in the file, and empties it.
    void take(LedgerTallies &other)
    {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            m_lines[i] += std::exchange(other.m_lines[i], 0);
        for (std::size_t i = 0; i < m_tallies.size(); ++i)
            m_tallies[i].add(std::exchange(other.m_tallies[i], Tally{}));
    }

private:
    std::size_t m_reportColumns;
    std::size_t m_marked;
    std::vector<int> m_lines;
    std::vector<Tally> m_tallies;
};

// One ledger file and what its lines hold for the figures that drill into it.
struct LedgerRead
{
    LedgerHead head;
    std::optional<LedgerTallies> tallies;
};

// Reads the file once, a block at a time, the complete lines of each block in parts side
// by side; codes as the report holds them, reportColumns by number. progress(share) is
// told how far the file has been read.
LedgerRead readLedger(const QString &path, const std::vector<QString> &codes,
                      const std::vector<int> &reportColumns,
                      const std::function<void(double)> &progress);

} // namespace tabulo::audit
