#pragma once

#include <QString>
#include <QStringList>

// The command line the accounting suite starts the program with: the path of the file
// to show, its level and, for a ledger, the account codes to keep, separated by single
// spaces. Pure text handling, without windows.
namespace tabulo {

struct CommandLine
{
    QString fileName;   // field 1
    QString level;      // field 2, as text ("1" report, "3" ledger)
    QString drillCodes; // field 3 when the line has exactly three fields
    bool hasCodes = false;
    bool ledgerOnly = false; // the level reads as the number 3
    int fieldCount = 0;
};

// The argument text as the suite passes it: the program's arguments (without its own
// path) joined by single spaces.
QString joinArguments(const QStringList &arguments);

// Splits the line at every space after turning a trailing capital "B" into "1"; two
// spaces in a row give an empty field between them.
CommandLine parseCommandLine(QString text);

// The text of the box shown when the program is started without a command line.
inline const QString kNotFromSuiteText =
    QStringLiteral("This may only be invoked from Corvane Application Software");
inline const QString kNotFromSuiteTitle = QStringLiteral("TABULO - Windows Reporting Tool");

} // namespace tabulo
