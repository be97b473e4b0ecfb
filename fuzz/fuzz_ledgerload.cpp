// Arbitrary bytes as a ledger file, loaded as a drill from a report would: pre-filter
// into the temporary copy, load and format the ledger grid, compute the totals. The
// load either succeeds, or is refused with a message, or ends the program after its
// message (an invalid column type); nothing else.
#include "fuzzsupport.h"
#include "grid/gridmodel.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/reportshost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tabulo;
using namespace tabulo::reports;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::Input in(data, size);
    LedgerLoadInput input;
    const std::uint8_t options = in.byte();
    if (options & 1)
        input.drillCodes = QString::fromUtf8(in.until('\n'));
    if (options & 2)
        input.ledgerPeriodFilter = QString::fromUtf8(in.until('\n'));
    const QByteArray bytes = in.rest().toByteArray();

    const QString path = fuzz::writeScratchFile(QStringLiteral("ledger.csv"), bytes);

    GridModel ledger;
    GridModel totals;
    setupLedgerGrid(ledger);
    setupTotalsGrid(totals);
    NullReportsHost host;
    fuzz::outcomes().reset();
    const LedgerLoadResult result = loadLedger(path, ledger, totals, input, host);

    if (result.ended) {
        FUZZ_CHECK(fuzz::outcomes().ends == 1, QStringLiteral("ended without endProgram"));
        FUZZ_CHECK(fuzz::outcomes().boxes >= 1, QStringLiteral("ended without a message"));
    } else if (!result.loaded) {
        FUZZ_CHECK(fuzz::outcomes().boxes >= 1, QStringLiteral("refused without a message"));
    } else {
        FUZZ_CHECK(fuzz::outcomes().ends == 0, QStringLiteral("loaded after ending"));
        FUZZ_CHECK(QFileInfo::exists(result.tempFilePath), result.tempFilePath);
        FUZZ_CHECK(QFileInfo(result.tempFilePath).absolutePath() == QFileInfo(path).absolutePath(),
                   QStringLiteral("copy written outside the ledger's folder: ") +
                       result.tempFilePath);
        FUZZ_CHECK(result.totalColumnCount >= 0 && result.totalColumnCount <= ledger.Cols(),
                   QStringLiteral("%1 total columns of %2")
                       .arg(result.totalColumnCount)
                       .arg(ledger.Cols()));
    }
    // Whatever the outcome, the copy's name is the only file that the load leaves.
    const QStringList left =
        QDir(QFileInfo(path).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : left)
        FUZZ_CHECK(name == QLatin1String("ledger.csv") || name == result.tempFileName,
                   QStringLiteral("left in the ledger's folder: ") + name);
    if (!result.tempFilePath.isEmpty())
        QFile::remove(result.tempFilePath);
    return 0;
}
