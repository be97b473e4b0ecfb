// Arbitrary layout definitions replayed on a small ledger grid, live and not: a
// definition is applied or refused with the corrupt-layout box, and either way the
// grid keeps every column with its key and its cells; columns 0 and 1 stay put.
#include "fuzzsupport.h"
#include "grid/gridmodel.h"
#include "layouts/layouteditor.h"
#include "layouts/layoutmenu.h"
#include "layouts/layoutstore.h"

#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace tabulo;
using namespace tabulo::layouts;

namespace {

const QByteArray kLedger = "Sales ledger,,,,,,\r\n"
                           "NLDETAIL,,,,,,\r\n"
                           ",,,,,,\r\n"
                           "Code,Columns,Date,Description,Net,VAT,Gross\r\n"
                           "4000,|10|,01/01/2026,Widgets,12.50,2.50,15.00\r\n"
                           "4010,|11|,02/01/2026,Service,100.00,20.00,120.00\r\n";

// Each column as its key and its cells.
std::vector<QByteArray> columns(const GridModel &grid)
{
    std::vector<QByteArray> out;
    for (int c = 0; c < grid.Cols(); ++c) {
        QByteArray column = grid.ColumnKey(c).toUtf8() + '=';
        for (int r = 0; r < grid.Rows(); ++r)
            column += grid.textUtf8(r, c).toByteArray() + '\x1f';
        out.push_back(column);
    }
    std::sort(out.begin() + 2, out.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    fuzz::Input in(data, size);
    const std::uint8_t options = in.byte();
    const QString definition = QString::fromUtf8(in.until('\x01'));
    const QString second = QString::fromUtf8(in.rest());

    static QTemporaryDir home;
    qputenv("USERPROFILE", QFile::encodeName(home.path()));

    GridModel ledger;
    ledger.loadDelimitedBytes(kLedger);
    ledger.setFixedRowCount(4);
    for (int c = 2; c < ledger.Cols(); ++c)
        ledger.setColumnKey(c, QString::number(c));
    const auto before = columns(ledger);

    LayoutMenu menu;
    LayoutStore store(menu);
    store.setLedgerGrid(&ledger);
    LayoutState state;
    LayoutEditor editor(ledger, state, store);
    editor.applyButtonState = [](const L3ButtonState &) {};

    fuzz::outcomes().reset();
    state.activeLayout = definition;
    const bool applied = editor.replayL3Layout(options & 1);
    if (!applied)
        FUZZ_CHECK(fuzz::outcomes().boxes >= 1, QStringLiteral("refused without the box"));
    FUZZ_CHECK(columns(ledger) == before, QStringLiteral("columns changed: ") + definition);

    // A second definition on top of the first, then back to the default layout.
    state.activeLayout = second;
    editor.replayL3Layout(options & 2);
    FUZZ_CHECK(columns(ledger) == before, QStringLiteral("columns changed: ") + second);
    editor.defaultL3Layout();
    FUZZ_CHECK(columns(ledger) == before, QStringLiteral("columns changed by the default"));
    for (int c = 2; c < ledger.Cols(); ++c) {
        FUZZ_CHECK(ledger.ColumnKey(c) == QString::number(c),
                   QStringLiteral("default layout: column %1 holds key %2")
                       .arg(c)
                       .arg(ledger.ColumnKey(c)));
        FUZZ_CHECK(!ledger.ColHidden(c), QStringLiteral("default layout hides %1").arg(c));
    }
    // Building a definition from the grid and replaying it is stable.
    editor.buildLayoutDefinition();
    const QString built = state.activeLayout;
    FUZZ_CHECK(editor.replayL3Layout(true), built);
    editor.buildLayoutDefinition();
    FUZZ_CHECK(state.activeLayout == built,
               built + QStringLiteral(" became ") + state.activeLayout);
    return 0;
}
