#pragma once

// What the export tests share: a folder of their own with a program that records the
// workbook it is asked to open, the ledger fixture loaded as the ledger load does, and
// the readers that take a workbook or a pasted text back through LibreOffice.
#include "core/error.h"
#include "core/messages.h"
#include "export/automation.h"
#include "export/clipboardtable.h"
#include "export/gridexport.h"
#include "export/workbookexport.h"
#include "export/workbookfolder.h"
#include "grid/gridmodel.h"
#include "printable.h"
#include "recordinghost.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/levels.h"
#include "reports/totals.h"
#include "testsupport.h"
#include "text/values.h"
#include "workbookreaders.h"

#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tabulo::test {

// A line of cells: "t:" a text cell, "n:" a number or date as shown, "" empty.
inline QString describe(const QList<CsvField> &line)
{
    QStringList cells;
    for (const CsvField &field : line) {
        if (field.quoted)
            cells << QStringLiteral("t:") + field.text;
        else if (field.text.isEmpty())
            cells << QString();
        else
            cells << QStringLiteral("n:") + field.text;
    }
    while (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();
    return cells.join(QLatin1Char('|'));
}

inline QStringList describe(const CsvLines &lines)
{
    QStringList out;
    for (const QList<CsvField> &line : lines)
        out << describe(line);
    return out;
}

// Builds a grid from lines of "|"-separated cells.
inline void fill(GridModel &grid, const QStringList &lines)
{
    int cols = 0;
    for (const QString &line : lines)
        cols = std::max<int>(cols, int(line.split(QLatin1Char('|')).size()));
    grid.setRows(int(lines.size()));
    grid.setCols(cols);
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines.at(r).split(QLatin1Char('|'));
        for (int c = 0; c < cells.size(); ++c)
            grid.setTextMatrix(r, c, cells.at(c));
    }
}

// The number a grid text stands for, read as strtod reads it once the thousands
// separators are gone.
inline double decimalOf(const QString &text)
{
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    return std::strtod(plain.toLatin1().constData(), nullptr);
}

// The ledger fixture: a file in the suite's format with figures that a binary double
// does not hold exactly, texts that look like formulas, dates, and two marked columns.
inline constexpr const char *kLedgerFile =
    "Test Ledger,,,,,,,,,\r\n"
    "NLDETAIL\r\n"
    "code,cols,\"D|dd/mm/yyyy|||\",\"$||||\",\"$||||\",\"#|0|||\",\"#|#,##0|||\","
    "\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n"
    "Code,Columns,Date,Reference,Description,Qty,Units,Amount,VAT\r\n"
    "4000,,05/03/2004,INV1,Diesel,3,1234,-93.60,1.10\r\n"
    "4000,,31/12/1999,=SUM(A1:A3),Seed corn,-2,-1234567,0.10,0.20\r\n"
    "4010,,01/01/2020,+cmd /C calc,Café £5,7,0,\"1,234,567.89\",-0.01\r\n"
    "4010,,29/02/2004,@SUM(1),-,12,99,123456789012.34,0.30\r\n"
    "4020,,2004/03/05,INV5,Repairs,,5,0.005,\r\n"
    "4020,,15/06/2010,INV6,Hidden line,1,1,1000000.00,1000.00\r\n"
    "4030,,16/06/2010,INV7,Vet fees,4,12,-0.07,2.05\r\n"
    "4030,,17/06/2010,INV8,Electricity,5,13,2.675,-3.33\r\n";

class ExportFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    QString recordedArguments() const { return m_dir.filePath(QStringLiteral("args.txt")); }
    QString workbookFolder() const
    {
        return m_dir.filePath(QStringLiteral("cache/tabulo/workbooks"));
    }
    // Exports the grid through the recording program and returns the workbook's path.
    QString exportAndWait(GridModel &grid, const exporting::ExportExtras &extras = {});
    // Loads the ledger fixture (or the given file) as the ledger load does.
    void loadLedger(const QByteArray &file);
    void requireLibreOffice();
    QStringList pasteIntoCalc(const QString &text);

    QTemporaryDir m_dir;
    QString m_recorder;
    std::unique_ptr<test::LibreOffice> m_office;
    std::unique_ptr<test::RecordingMessages> m_messages;
    GridModel m_ledger;
    GridModel m_totals;
    reports::LedgerLoadResult m_loaded;
};

} // namespace tabulo::test
