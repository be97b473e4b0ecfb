#pragma once

#include "ledgerfixture.h"

#include <QDate>

#include <cstdint>
#include <optional>

// A ledger of generated lines whose every figure the tests know as a number: each line
// keeps what it was made of beside the texts it put in the grid.
namespace tabulo::test {

struct SummaryLine
{
    QString supplier;          // as written, spaces and case included
    std::optional<QDate> date; // none: the cell is blank or not a date
    bool dateBlank = false;
    std::optional<std::int64_t> amountCents; // none: blank or not a number
    bool amountBlank = false;
    std::optional<std::int64_t> netCents; // none: "n/a"
    std::int64_t vatCents = 0;
};

inline QString centsText(std::int64_t cents)
{
    const std::int64_t whole = (cents < 0 ? -cents : cents) / 100;
    const std::int64_t part = (cents < 0 ? -cents : cents) % 100;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(part, 2, 10, QLatin1Char('0'));
}

// Columns: 2 Supplier, 3 Date, 4 Amount, 5 Net, 6 VAT (Net and VAT the total columns).
inline QList<SummaryLine> fillSummaryLedger(GridModel &grid, int count = 120)
{
    static const QStringList suppliers = {"ACME", "acme", " Acme ", "Beta",  "Star*Co",
                                          "",     "Café", "CAFÉ",   "Gamma", "ACME"};
    QList<SummaryLine> lines;
    QList<QStringList> texts;
    for (int i = 0; i < count; ++i) {
        SummaryLine line;
        line.supplier = suppliers[(i * 7 + i / 10) % suppliers.size()];
        QString dateText;
        if (i % 13 == 5) {
            dateText = QStringLiteral("31/02/2024");
        } else if (i % 17 == 3) {
            line.dateBlank = true;
        } else {
            line.date = QDate(2023 + i % 2, 1 + (i * 5) % 12, 1 + (i * 7) % 28);
            dateText = line.date->toString(QStringLiteral("dd/MM/yyyy"));
        }
        QString amountText;
        if (i % 23 == 7) {
            amountText = QStringLiteral("n/a");
        } else if (i % 29 == 11) {
            line.amountBlank = true;
        } else {
            line.amountCents = (std::int64_t(i) * 2500) % 40000 - 5000;
            amountText = centsText(*line.amountCents);
        }
        QString netText = QStringLiteral("n/a");
        if (i % 19 != 4) {
            line.netCents = (std::int64_t(i) * 3713) % 20011 - 5000;
            netText = centsText(*line.netCents);
            line.vatCents = *line.netCents / 5;
        }
        lines << line;
        texts << QStringList{line.supplier, dateText, amountText, netText,
                             centsText(line.vatCents)};
    }
    fillLedger(grid,
               {{"Supplier", text::DataType::Text},
                {"Date", text::DataType::Date},
                {"Amount", text::DataType::Numeric},
                {"Net", text::DataType::Numeric},
                {"VAT", text::DataType::Numeric}},
               texts);
    return lines;
}

} // namespace tabulo::test
