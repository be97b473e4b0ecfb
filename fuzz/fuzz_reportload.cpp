// Arbitrary bytes as a report file: loaded into the report grid with Level 1 and
// Level 1/2 built, then Level 2 built for a group. Each step succeeds, or reports a
// faulty column format, or ends the program after its message; nothing else.
#include "fuzzsupport.h"
#include "grid/gridmodel.h"
#include "reports/gridsetup.h"
#include "reports/levels.h"
#include "reports/reportload.h"
#include "reports/reportshost.h"

using namespace tabulo;
using namespace tabulo::reports;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::Input in(data, size);
    const std::uint8_t group = in.byte();
    const QByteArray bytes = in.rest().toByteArray();

    const QString path = fuzz::writeScratchFile(QStringLiteral("report.csv"), bytes);

    GridModel report, l1, l12, l2;
    setupReportGrid(report);
    setupLevelGrid(l1, 1);
    setupLevelGrid(l12, 0);
    setupLevelGrid(l2, 2);
    NullReportsHost host;
    LevelState state;
    fuzz::outcomes().reset();
    const bool loaded = loadReport(path, ReportGrids{report, l1, l12, l2}, state, host);
    if (!loaded) {
        FUZZ_CHECK(fuzz::outcomes().boxes >= 1, QStringLiteral("refused without a message"));
        return 0;
    }
    FUZZ_CHECK(fuzz::outcomes().ends == 0, QStringLiteral("loaded after ending"));
    if (state.reportFormatError)
        FUZZ_CHECK(fuzz::outcomes().boxes >= 1, QStringLiteral("format error without a message"));

    // Level 2 for a group the report may or may not have.
    state.groupNumber = group % 8;
    state.groupTitle = QStringLiteral("Group");
    const bool built = buildLevel2(report, l2, state, host);
    if (!built)
        FUZZ_CHECK(fuzz::outcomes().ends >= 1, QStringLiteral("Level 2 failed without ending"));
    // Every level grid is again usable for a second report.
    for (GridModel *grid : {&l1, &l12, &l2}) {
        FUZZ_CHECK(grid->Rows() >= 0 && grid->Cols() >= 0, QStringLiteral("counts"));
        FUZZ_CHECK(grid->FixedRowCount() <= grid->Rows(), QStringLiteral("fixed rows"));
    }
    return 0;
}
