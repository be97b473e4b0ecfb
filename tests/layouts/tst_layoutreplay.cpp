/*
 * Drives a LayoutEditor over an in-memory grid and checks how column layouts are written as text,
 * replayed, edited, saved and dropped. A definition is a list of flag¬key>position entries joined
 * by |, where flag 0 marks a selected column and 1 an unselected one. Most tests fill the grid
 * with makeLedger, set the active layout in the shared LayoutState or mark columns green, call the
 * editor, then read the grid back through keyOrder and hiddenFlags. Before each test, init builds
 * a new grid, state, store and editor, and cleanup takes them down.
 */
#include "grid/gridmodel.h"
#include "layouts/layouteditor.h"
#include "profilestore.h"
#include "testsupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace tabulo;
using namespace tabulo::layouts;

namespace {

// U+00AC, the character between flag and key in a definition. The definitions typed below have
// their sign replaced by it before use. It is also the last report type of a fresh LayoutState.
const QChar kNot(0x00AC);

// A ledger grid as the load leaves it: four heading rows, the report type in row 1
// column 0, every column from 2 on keyed by its index, each data cell naming its column.
void makeLedger(GridModel &grid, int cols, int dataRows, const QString &type = "GL")
{
    grid.setRows(4 + dataRows);
    grid.setCols(cols);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setTextMatrix(1, 0, type);
    for (int c = 2; c < cols; ++c) {
        // The key is the column's index at load time and moves with the column, so after any drag
        // it still tells where the column came from. Cell texts work the same way: c4r5 is row 5
        // of the column loaded at index 4.
        grid.setColumnKey(c, QString::number(c));
        grid.setTextMatrix(3, c, QStringLiteral("Title %1").arg(c));
        for (int r = 4; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, c, QStringLiteral("c%1r%2").arg(c).arg(r));
    }
}

// Reads the keys from left to right, starting at column 2 because columns 0 and 1 are fixed. Entry
// i of the result belongs to grid column i + 2.
QList<int> keyOrder(const GridModel &grid)
{
    QList<int> keys;
    for (int c = 2; c < grid.Cols(); ++c)
        keys.append(grid.ColumnKey(c).toInt());
    return keys;
}

// The keys as makeLedger sets them, 2 to cols - 1 in ascending order. For 5 columns that is 2, 3,
// 4.
QList<int> loadedOrder(int cols)
{
    QList<int> keys;
    for (int c = 2; c < cols; ++c)
        keys.append(c);
    return keys;
}

// Drags columns as a user would until the keys stand in the given order.
void arrange(GridModel &grid, const QList<int> &keys)
{
    // Settles the positions from left to right. Columns before p + 2 are already right, so the
    // wanted key is found at p + 2 or further on, and its move leaves the settled ones alone. For
    // 5, 3, 4, 2 from the loaded order: 5 to column 2 gives 5, 2, 3, 4; 3 to column 3 gives 5, 3,
    // 2, 4; 4 to column 4 gives 5, 3, 4, 2.
    for (int p = 0; p < keys.size(); ++p) {
        for (int c = 2; c < grid.Cols(); ++c) {
            if (grid.ColumnKey(c).toInt() == keys[p]) {
                grid.MoveColumn(c, p + 2);
                break;
            }
        }
    }
}

// Looks at the data rows only, from row 4 on, but includes the fixed columns 0 and 1. A colour in
// a heading row goes unnoticed.
bool anyColour(const GridModel &grid, int colour)
{
    for (int r = 4; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.backColour(r, c) == colour)
                return true;
        }
    }
    return false;
}

// The flags go by position, not by key: entry 0 is whatever column stands at grid column 2 now.
QList<bool> hiddenFlags(const GridModel &grid)
{
    QList<bool> hidden;
    for (int c = 2; c < grid.Cols(); ++c)
        hidden.append(grid.ColHidden(c));
    return hidden;
}

} // namespace

// The members are the fixture shared by the tests. The editor works on m_state itself rather than
// a copy, so a test can set activeLayout or layoutViewMode directly and the next editor call acts
// on it.
class TestLayoutReplay final : public QObject
{
    Q_OBJECT

private:
    GridModel *m_ledger = nullptr;
    LayoutState m_state;
    std::unique_ptr<test::ProfileStore> m_profile;
    LayoutEditor *m_editor = nullptr;
    // One entry for each time the editor reports button states, in order. Tests use the size to
    // count the reports and the last entry to check the current state.
    QList<L3ButtonState> m_applied;

    // Checks one arrangement: saving it and replaying the definition gives it back.
    void roundTrip(int cols, const QList<int> &keys, const QList<bool> &selected)
    {
        // The entries of selected go by position after the arranging, so selected[0] belongs to
        // the column with key keys[0]. Both lists need cols - 2 entries.
        GridModel &g = *m_ledger;
        makeLedger(g, cols, 3);
        m_editor->defaultL3Layout();
        arrange(g, keys);
        for (int i = 0; i < selected.size(); ++i) {
            if (selected[i])
                m_editor->toggleColumn(i + 2);
        }
        // Turns order and green marks into text. The text is copied here because the last step
        // builds the definition again and overwrites activeLayout.
        m_editor->buildLayoutDefinition();
        const QString definition = m_state.activeLayout;

        // Back to the loaded order first; otherwise the grid would already stand in the wanted
        // order and the replay would prove nothing.
        m_editor->defaultL3Layout();
        QCOMPARE(keyOrder(g), loadedOrder(cols));
        // With true the layout is applied for viewing: unselected columns are hidden and no green
        // is left.
        QVERIFY(m_editor->replayL3Layout(true));
        QCOMPARE(keyOrder(g), keys);
        QList<bool> hidden;
        for (bool s : selected)
            hidden.append(!s);
        QCOMPARE(hiddenFlags(g), hidden);
        QVERIFY(!anyColour(g, Colour::Green));
        // The keys alone could be right while the cells stayed behind, so row 5 is checked to have
        // travelled with its column.
        for (int p = 0; p < keys.size(); ++p)
            QCOMPARE(g.TextMatrix(5, p + 2), QStringLiteral("c%1r5").arg(keys[p]));

        m_editor->defaultL3Layout();
        // With false the layout is shown for editing: all columns stay visible and the selected
        // ones are green instead. The first and the last data row stand for the whole column.
        QVERIFY(m_editor->replayL3Layout(false));
        QCOMPARE(keyOrder(g), keys);
        QCOMPARE(hiddenFlags(g), QList<bool>(keys.size(), false));
        for (int p = 0; p < keys.size(); ++p) {
            QCOMPARE(g.backColour(4, p + 2) == Colour::Green, selected[p]);
            QCOMPARE(g.backColour(g.Rows() - 1, p + 2) == Colour::Green, selected[p]);
        }
        // What the grid shows now is again the same definition.
        m_editor->buildLayoutDefinition();
        QCOMPARE(m_state.activeLayout, definition);
    }

private Q_SLOTS:
    void init()
    {
        // The order matters. The profile sets USERPROFILE and makes the store, the store is then
        // given the grid, and the editor is built last from grid, state and store.
        m_profile = std::make_unique<test::ProfileStore>();
        QVERIFY(m_profile->home.isValid());
        m_ledger = new GridModel;
        m_state = LayoutState{};
        m_profile->store->setLedgerGrid(m_ledger);
        m_editor = new LayoutEditor(*m_ledger, m_state, *m_profile->store);
        m_applied.clear();
        m_editor->applyButtonState = [this](const L3ButtonState &s) { m_applied.append(s); };
    }
    void cleanup()
    {
        // Takes down the users before what they use: the editor first, then the store with its
        // profile folder, and last the grid that both were given.
        delete m_editor;
        m_profile.reset();
        delete m_ledger;
    }

    void stateStartsInViewMode()
    {
        const LayoutState state;
        QVERIFY(state.layoutViewMode);
        QCOMPARE(state.lastReportType, QString(kNot));
        QVERIFY(state.lastLayout.isEmpty());
        QVERIFY(state.activeLayout.isEmpty());
        QVERIFY(!state.editingLayout);
    }

    void definition_ofDraggedAndUnselectedColumns()
    {
        makeLedger(*m_ledger, 5, 2);
        // Moving column 4 to 2 gives the keys 4, 2, 3. The toggles then mark columns 2 and 3,
        // which are keys 4 and 2, so those two entries get flag 0 and key 3 gets flag 1.
        m_ledger->MoveColumn(4, 2);
        m_editor->toggleColumn(2);
        m_editor->toggleColumn(3);
        m_editor->buildLayoutDefinition();
        QCOMPARE(m_state.activeLayout,
                 QStringLiteral("0¬4>2|0¬2>3|1¬3>4").replace(QStringLiteral("¬"), kNot));
    }

    void everyArrangement_isReproduced_data()
    {
        QTest::addColumn<int>("cols");
        for (int cols = 3; cols <= 8; ++cols)
            QTest::addRow("%d columns", cols) << cols;
    }
    void everyArrangement_isReproduced()
    {
        QFETCH(int, cols);
        QList<int> keys = loadedOrder(cols);
        // Seeded with the column count, so a failing selection comes up again on the next run.
        QRandomGenerator random{quint32(cols)};
        int checked = 0;
        // next_permutation goes through all orders only when it starts from the ascending one,
        // which loadedOrder gives. With 3 columns there is one order, with 8 columns there are 6!
        // = 720. Each order is tried with one random selection.
        do {
            QList<bool> selected;
            for (int i = 0; i < keys.size(); ++i)
                selected.append(random.bounded(2) == 0);
            roundTrip(cols, keys, selected);
            // A failed check inside roundTrip returns from that helper only. Without this test the
            // loop would go on through the remaining orders.
            if (QTest::currentTestFailed())
                return;
            ++checked;
        } while (std::next_permutation(keys.begin(), keys.end()));
        QVERIFY(checked > 0);
    }

    void wideLedgers_areReproducedQuickly_data()
    {
        QTest::addColumn<int>("cols");
        QTest::newRow("30 columns") << 30;
        QTest::newRow("80 columns") << 80;
    }
    void wideLedgers_areReproducedQuickly()
    {
        // Includes the reversed order, which takes the most moves.
        QFETCH(int, cols);
        // The fixed seed keeps selections and shuffles repeatable. Round one uses the reversed
        // order; each later round uses a shuffle of the one before. About two columns in three are
        // selected.
        QRandomGenerator random(42);
        QList<int> keys = loadedOrder(cols);
        std::reverse(keys.begin(), keys.end());
        for (int round = 0; round < 20; ++round) {
            QList<bool> selected;
            for (int i = 0; i < keys.size(); ++i)
                selected.append(random.bounded(3) != 0);
            roundTrip(cols, keys, selected);
            if (QTest::currentTestFailed())
                return;
            std::shuffle(keys.begin(), keys.end(), random);
        }
    }

    // The grid of the test has 5 columns, so a valid definition has three entries that use each of
    // the keys 2 to 4 and each of the positions 2 to 4 once. Each row breaks this in one respect.
    void malformedDefinitions_areRejectedWithTheDefaultLayout_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::newRow("entry without flag separator") << "0¬2>2|0¬3>3|0>4";
        QTest::newRow("entry without position separator") << "0¬2>2|0¬3=3|0¬4>4";
        QTest::newRow("key no column has") << "0¬2>2|0¬9>3|0¬4>4";
        QTest::newRow("two entries for one position") << "0¬2>2|0¬3>2|0¬4>4";
        QTest::newRow("one key twice") << "0¬2>2|0¬2>3|0¬4>4";
        QTest::newRow("position beyond the last column") << "0¬2>2|0¬3>3|0¬4>7";
        QTest::newRow("position of a fixed column") << "0¬2>1|0¬3>3|0¬4>4";
        QTest::newRow("position not a number") << "0¬2>2|0¬3>x|0¬4>4";
        QTest::newRow("flag not a number") << "y¬2>2|0¬3>3|0¬4>4";
        // Two separators enclose three empty entries, so the count fits the three columns and the
        // entries themselves are at fault.
        QTest::newRow("empty entries") << "||";
        QTest::newRow("outdated: too few entries") << "0¬4>2|0¬2>3";
        QTest::newRow("outdated: too many entries") << "0¬2>2|0¬3>3|0¬4>4|0¬5>5";
    }
    void malformedDefinitions_areRejectedWithTheDefaultLayout()
    {
        QFETCH(QString, definition);
        definition.replace(QStringLiteral("¬"), kNot);
        makeLedger(*m_ledger, 5, 2);
        // The grid starts out of order and with a hidden column, so the checks below show that a
        // rejected definition resets it rather than leaving it as it was.
        m_ledger->MoveColumn(4, 2);
        m_ledger->setColHidden(3, true);
        test::RecordingMessages messages;
        m_state.activeLayout = definition;
        QVERIFY(!m_editor->replayL3Layout(true));
        QCOMPARE(messages.texts(),
                 QStringList{"This layout is corrupt or outdated, please remove from the menus"});
        QCOMPARE(messages.boxes[0].title, kDefaultTitle);
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(5));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(3, false));
        QVERIFY(!anyColour(*m_ledger, Colour::Green));
        // A rejected definition is still recorded as the last layout.
        QCOMPARE(m_state.lastLayout, definition);
    }

    // One entry is accepted on a grid with four movable columns, although two entries for three
    // columns count as outdated above. Columns the entry doesn't name stay visible and keep their
    // order among themselves.
    void singleEntry_isNeverCorrupt_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::newRow("in place, unselected")
            << "1¬3>3" << QList<int>{2, 3, 4, 5} << QList<bool>{false, true, false, false};
        QTest::newRow("moved, selected")
            << "0¬5>2" << QList<int>{5, 2, 3, 4} << QList<bool>{false, false, false, false};
        // Key 2 goes right past 3 and 4 to grid column 4, giving 3, 4, 2, 5. The hidden flag is
        // therefore third in the list.
        QTest::newRow("moved right, unselected")
            << "1¬2>4" << QList<int>{3, 4, 2, 5} << QList<bool>{false, false, true, false};
    }
    void singleEntry_isNeverCorrupt()
    {
        QFETCH(QString, definition);
        makeLedger(*m_ledger, 6, 2);
        test::RecordingMessages messages;
        m_state.activeLayout = definition.replace(QStringLiteral("¬"), kNot);
        QVERIFY(m_editor->replayL3Layout(true));
        QVERIFY(messages.boxes.isEmpty());
        QTEST(keyOrder(*m_ledger), "order");
        QTEST(hiddenFlags(*m_ledger), "hidden");
    }

    void emptyDefinition_isTheDefaultLayout()
    {
        makeLedger(*m_ledger, 6, 2);
        arrange(*m_ledger, {5, 3, 4, 2});
        m_ledger->setColHidden(4, true);
        test::RecordingMessages messages;
        // An empty definition is no error: the replay returns true, shows no message and restores
        // the loaded order with all columns visible.
        m_state.activeLayout.clear();
        QVERIFY(m_editor->replayL3Layout(true));
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(6));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(4, false));
    }

    void defaultLayout_clearsSelectionColoursAndLeavesColumnsZeroAndOne()
    {
        makeLedger(*m_ledger, 6, 3);
        m_ledger->setColumnKey(0, QStringLiteral("zero"));
        m_ledger->setColHidden(0, true);
        // After this, grid column 3 holds key 5 and grid column 4 holds key 2, so the yellow cell
        // below belongs to key 5 and the grey one to key 2. The reset removes the yellow but keeps
        // the grey.
        arrange(*m_ledger, {4, 5, 2, 3});
        m_ledger->setBackColour(5, 3, Colour::Yellow);
        m_ledger->setBackColour(6, 4, Colour::LightGrey);
        m_editor->defaultL3Layout();
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(6));
        QCOMPARE(m_ledger->ColumnKey(0), QStringLiteral("zero"));
        QVERIFY(m_ledger->ColHidden(0));
        QVERIFY(!anyColour(*m_ledger, Colour::Yellow));
        // The grey cell travelled with its column (key 2) back to position 2.
        QCOMPARE(m_ledger->backColour(6, 2), Colour::LightGrey);
    }

    void moveColumnToPosition_reportsWhetherItMoved()
    {
        makeLedger(*m_ledger, 6, 1);
        // The arguments are a key and a target position, both as text. The result is false, and
        // the order stays as it is, when the column already stands there, no column has the key,
        // or the position lies beyond the last column, here 5.
        QVERIFY(m_editor->moveColumnToPosition(QStringLiteral("5"), QStringLiteral("2")));
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{5, 2, 3, 4}));
        QVERIFY(!m_editor->moveColumnToPosition(QStringLiteral("5"), QStringLiteral("2")));
        QVERIFY(!m_editor->moveColumnToPosition(QStringLiteral("9"), QStringLiteral("3")));
        QVERIFY(!m_editor->moveColumnToPosition(QStringLiteral("3"), QStringLiteral("8")));
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{5, 2, 3, 4}));
    }

    void ledgerCursorHighlight_paintsAndPutsBack()
    {
        makeLedger(*m_ledger, 5, 3);
        m_ledger->setBackColour(5, 3, Colour::LightGrey);
        // The arguments are the old row and column, then the new ones. The colour that the
        // highlight covers is kept as a number in the grid's Tag and given back on the next move,
        // so the calls depend on each other: each must pass the cell painted last as the old one.
        m_editor->highlightLedgerCursorCell(4, 2, 4, 2);
        QCOMPARE(m_ledger->backColour(4, 2), Colour::Yellow);
        QCOMPARE(m_ledger->Tag(), QStringLiteral("0"));
        m_editor->highlightLedgerCursorCell(4, 2, 5, 3);
        QCOMPARE(m_ledger->backColour(4, 2), Colour::None);
        QCOMPARE(m_ledger->backColour(5, 3), Colour::Yellow);
        // Tag now holds the grey that was under the yellow. The earlier value, 0, has been used to
        // put cell (4, 2) back.
        QCOMPARE(m_ledger->Tag(), QString::number(Colour::LightGrey));
        // Onto a heading row: the old cell gets its colour back, nothing is painted.
        m_editor->highlightLedgerCursorCell(5, 3, 2, 3);
        QCOMPARE(m_ledger->backColour(5, 3), Colour::LightGrey);
        QCOMPARE(m_ledger->backColour(2, 3), Colour::None);
        // An old row beyond the grid is left alone.
        m_editor->highlightLedgerCursorCell(40, 3, 6, 4);
        QCOMPARE(m_ledger->backColour(6, 4), Colour::Yellow);

        // In edit mode the cursor paints nothing and puts nothing back.
        m_state.layoutViewMode = false;
        m_editor->highlightLedgerCursorCell(6, 4, 4, 3);
        QCOMPARE(m_ledger->backColour(6, 4), Colour::Yellow);
        QCOMPARE(m_ledger->backColour(4, 3), Colour::None);
    }

    void create_startsFromTheLayoutInForce()
    {
        makeLedger(*m_ledger, 5, 2);
        m_state.activeLayout = QStringLiteral("0¬4>2|1¬2>3|0¬3>4").replace("¬", kNot);
        // Applied for viewing, this layout hides key 2. The edit that follows must show it again,
        // unmarked, at its place in the order 4, 2, 3.
        QVERIFY(m_editor->replayL3Layout(true));
        test::RecordingMessages messages;
        m_editor->editUser_L3Layout();
        QCOMPARE(messages.texts(),
                 QStringList{"Select Columns by clicking in them turning them green.\r\n"
                             "Deselect in the same manner.\r\n"
                             "Columns may be reordered by clicking the column header and "
                             "dragging.\r\n"
                             "Click Save to apply the new setting or Quit to cancel"});
        QCOMPARE(messages.boxes[0].title, kDefaultTitle);
        QVERIFY(!m_state.layoutViewMode);
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{4, 2, 3}));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(3, false));
        QCOMPARE(m_ledger->backColour(4, 2), Colour::Green);
        QCOMPARE(m_ledger->backColour(4, 3), Colour::None);
        // One report in total, so the replay above made none and entering edit mode made exactly
        // one.
        QCOMPARE(m_applied.size(), 1);
        QVERIFY(m_applied.last().canSave);
        QVERIFY(!m_applied.last().canPrint);
        QCOMPARE(m_applied.last().button(7)->shown, std::optional<bool>(true));
    }

    void columnClick_togglesOnlyInEditMode()
    {
        makeLedger(*m_ledger, 5, 3);
        // ledgerClick takes the column from the grid's mouse cell. Any data row will do: a click
        // in row 6 marks the column from row 4 down and leaves heading row 3 alone.
        m_ledger->setMouseCell(6, 3);
        m_editor->ledgerClick();
        QCOMPARE(m_ledger->backColour(4, 3), Colour::None);
        m_state.layoutViewMode = false;
        m_editor->ledgerClick();
        QCOMPARE(m_ledger->backColour(4, 3), Colour::Green);
        QCOMPARE(m_ledger->backColour(6, 3), Colour::Green);
        QCOMPARE(m_ledger->backColour(3, 3), Colour::None);
        m_editor->ledgerClick();
        // Unmarking paints the cells white; it doesn't bring back the uncoloured state they had
        // before the first click.
        QCOMPARE(m_ledger->backColour(4, 3), Colour::White);
        QCOMPARE(m_ledger->backColour(6, 3), Colour::White);
        m_ledger->setMouseCell(-1, -1);
        m_editor->ledgerClick(); // not over a column
    }

    void saveNew_thenEditExisting_replacesItsDefinition()
    {
        makeLedger(*m_ledger, 6, 2);
        test::RecordingMessages messages;
        m_editor->saveMethod(); // view mode: nothing
        QVERIFY(!QFile::exists(LayoutStore::layoutFilePath()));

        m_editor->editUser_L3Layout();
        // Gives the keys 5, 2, 3, 4. The toggles at columns 2 and 4 then select keys 5 and 3,
        // which is why keys 2 and 4 get flag 1 in the saved text and are hidden after the save.
        m_ledger->MoveColumn(5, 2);
        m_editor->toggleColumn(2);
        m_editor->toggleColumn(4);
        m_editor->saveMethod();
        const QString saved = QStringLiteral("0¬5>2|1¬2>3|0¬3>4|1¬4>5").replace("¬", kNot);
        QCOMPARE(m_state.activeLayout, saved);
        QVERIFY(m_state.layoutViewMode);
        QVERIFY(!m_state.editingLayout);
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("GLLayout0"));
        QCOMPARE(m_profile->menu.cd1[0].definition, saved);
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{5, 2, 3, 4}));
        QCOMPARE(hiddenFlags(*m_ledger), (QList<bool>{false, true, false, true}));
        QVERIFY(!anyColour(*m_ledger, Colour::Green));
        QVERIFY(!m_applied.last().canSave);

        // With a caption of its own, the slot shows below that the second save replaces the
        // definition of slot 0, keeps the caption and adds no further layout.
        QVERIFY(m_profile->store->updateLayout("GL", 0, QStringLiteral("Mine"), std::nullopt).ok());
        m_editor->editExistingLayout(0);
        QVERIFY(!m_state.layoutViewMode);
        QVERIFY(m_state.editingLayout);
        QCOMPARE(m_state.editingReportType, QStringLiteral("GL"));
        QCOMPARE(m_state.editingLayoutIndex, 0);
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(4, false));
        QCOMPARE(m_ledger->backColour(4, 2), Colour::Green);
        m_editor->toggleColumn(3); // column key 2 at position 3 becomes selected
        m_editor->saveMethod();
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("Mine"));
        QCOMPARE(m_profile->menu.cd1[0].definition,
                 QStringLiteral("0¬5>2|0¬2>3|0¬3>4|1¬4>5").replace("¬", kNot));
        QVERIFY(!m_state.editingLayout);
        QVERIFY(messages.boxes.size() == 1); // the help box of Create only
    }

    void saveWithoutMarks_hidesEveryColumn()
    {
        makeLedger(*m_ledger, 5, 2);
        test::RecordingMessages messages;
        m_editor->editUser_L3Layout();
        m_editor->saveMethod();
        // Columns without a green mark get flag 1, so saving with no marks at all gives a valid
        // layout that hides all three movable columns.
        QCOMPARE(m_state.activeLayout, QStringLiteral("1¬2>2|1¬3>3|1¬4>4").replace("¬", kNot));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(3, true));
    }

    void refusedSave_staysInEditMode()
    {
        makeLedger(*m_ledger, 5, 2);
        // Fills the slots of the report type, so the save below finds no free one.
        for (int i = 0; i < kLayoutSlotCount; ++i)
            QVERIFY(m_profile->store->newOne("GL", QString()).ok());
        test::RecordingMessages messages;
        m_editor->editUser_L3Layout();
        m_editor->toggleColumn(3);
        m_editor->saveMethod();
        // The first message is the help text shown on entering edit mode, the second the refusal.
        // The mark and the edit mode survive it, and the user can still leave with Quit.
        QCOMPARE(messages.boxes.size(), 2);
        QCOMPARE(messages.boxes[1].text, tooManyLayoutsMessage());
        QVERIFY(!m_state.layoutViewMode);
        QCOMPARE(m_ledger->backColour(4, 3), Colour::Green);
        QCOMPARE(m_profile->menu.visibleCount(), kLayoutSlotCount);
        QCOMPARE(m_editor->quitMethod(), QuitAction::LeftEditMode);
    }

    void quit_inEditModeRestoresLoadedOrder_inViewModeClosesTheWindow()
    {
        makeLedger(*m_ledger, 5, 2);
        QCOMPARE(m_editor->quitMethod(), QuitAction::CloseAnalysisWindow);
        const QString layout = QStringLiteral("0¬4>2|1¬3>3|0¬2>4").replace("¬", kNot);
        m_state.activeLayout = layout;
        QVERIFY(m_editor->replayL3Layout(true));
        test::RecordingMessages messages;
        m_editor->editUser_L3Layout();
        // Set by hand, since editUser_L3Layout starts a new layout; the check below is that
        // quitting clears the flag.
        m_state.editingLayout = true;
        QCOMPARE(m_editor->quitMethod(), QuitAction::LeftEditMode);
        QVERIFY(m_state.layoutViewMode);
        QVERIFY(!m_state.editingLayout);
        // Quitting puts the columns back in loaded order but leaves the definition text alone, so
        // afterwards the grid doesn't show what activeLayout describes.
        QCOMPARE(m_state.activeLayout, layout);
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(5));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(3, false));
        QVERIFY(!anyColour(*m_ledger, Colour::Green));
        QVERIFY(!m_applied.last().canSave);
    }

    void buttonStates_data()
    {
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("ledgerOnly");
        QTest::addColumn<QList<bool>>("enabled"); // buttons 1, 2, 3, 5, 6, 7, 8, 9
        QTest::newRow("view") << true << false
                              << QList<bool>{true, true, true, true, true, true, true, true};
        // Ledger only turns off the three level buttons and Back. In edit mode just button 7,
        // Save, stays enabled.
        QTest::newRow("view, ledger only")
            << true << true << QList<bool>{false, false, false, true, true, true, false, true};
        QTest::newRow("edit") << false << false
                              << QList<bool>{false, false, false, false, false, true, false, false};
    }
    void buttonStates()
    {
        QFETCH(bool, view);
        QFETCH(bool, ledgerOnly);
        QFETCH(QList<bool>, enabled);
        m_state.layoutViewMode = view;
        m_editor->setLedgerOnly(ledgerOnly);
        const L3ButtonState state = m_editor->setL3ButtonState();
        const int indexes[] = {1, 2, 3, 5, 6, 7, 8, 9};
        const char *keys[] = {"Level1", "Level2", "Level1And2", "Find",
                              "Print",  "Save",   "Back",       "Excel"};
        for (int i = 0; i < 8; ++i) {
            const MainButtonState *button = state.button(indexes[i]);
            QVERIFY(button);
            QCOMPARE(button->key, QString::fromLatin1(keys[i]));
            QCOMPARE(button->enabled, enabled[i]);
            // Only button 7 carries a visibility; for the others the optional is empty. Save is
            // enabled in all three rows, so what tells the modes apart is whether it is shown.
            QCOMPARE(button->shown.has_value(), indexes[i] == 7);
        }
        QCOMPARE(state.button(7)->shown.value(), !view);
        QCOMPARE(state.canSave, !view);
        QCOMPARE(state.canPrint, view);
        QVERIFY(!state.canFind);
        // setL3ButtonState both returns the state and hands it to the callback once. setLedgerOnly
        // makes no report of its own.
        QCOMPARE(m_applied.size(), 1);
    }

    void ledgerLoad_handsOnTheLayout()
    {
        QVERIFY(
            m_profile->store->newOne("GL", QStringLiteral("0¬4>2|0¬2>3|1¬3>4").replace("¬", kNot))
                .ok());
        QVERIFY(m_profile->store->newOne("AP", QString()).ok());
        makeLedger(*m_ledger, 5, 2);
        test::RecordingMessages messages;

        // A new report type: no layout, all columns, the type's layouts listed.
        m_editor->ledgerLoaded("GL");
        QCOMPARE(m_state.lastReportType, QStringLiteral("GL"));
        QVERIFY(m_state.activeLayout.isEmpty());
        QCOMPARE(m_profile->menu.reportType, QStringLiteral("GL"));
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(5));

        m_editor->layoutSlotChosen(0);
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{4, 2, 3}));
        QCOMPARE(hiddenFlags(*m_ledger), (QList<bool>{false, false, true}));

        // The same type again comes up in the layout last applied.
        makeLedger(*m_ledger, 5, 4);
        m_editor->ledgerLoaded("GL");
        QCOMPARE(keyOrder(*m_ledger), (QList<int>{4, 2, 3}));
        QCOMPARE(hiddenFlags(*m_ledger), (QList<bool>{false, false, true}));

        // "Display All Columns", then the same type: all columns.
        m_editor->displayAllColumns();
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(5));
        // Showing all columns keeps the definition, yet the next load of the same type doesn't
        // apply it. A filled activeLayout alone therefore doesn't mean that it is in force.
        QVERIFY(!m_state.activeLayout.isEmpty());
        makeLedger(*m_ledger, 5, 4);
        m_editor->ledgerLoaded("GL");
        QCOMPARE(keyOrder(*m_ledger), loadedOrder(5));
        QCOMPARE(hiddenFlags(*m_ledger), QList<bool>(3, false));

        // Another type.
        m_editor->layoutSlotChosen(0);
        makeLedger(*m_ledger, 5, 2, "AP");
        m_editor->ledgerLoaded("AP");
        QVERIFY(m_state.activeLayout.isEmpty());
        QCOMPARE(m_profile->menu.reportType, QStringLiteral("AP"));
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("APLayout0"));
        QVERIFY(messages.boxes.isEmpty());
    }

    void ledgerLoad_ofAReportTypeLineWithCommas_listsItsLayouts()
    {
        makeLedger(*m_ledger, 5, 2, "GL");
        QVERIFY(m_profile->store->newOne(QString()).ok()); // stored under the grid's "GL"
        m_editor->ledgerLoaded("GL,2026");
        // The whole line is remembered as the last type, commas included, while the menu lists the
        // layouts stored under GL.
        QCOMPARE(m_state.lastReportType, QStringLiteral("GL,2026"));
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("GLLayout0"));
    }

    void ledgerLoad_duringAnEdit_endsIt()
    {
        makeLedger(*m_ledger, 5, 2);
        QVERIFY(m_profile->store->newOne("GL", QString()).ok());
        m_editor->ledgerLoaded("GL");
        m_editor->editExistingLayout(0);
        QVERIFY(m_state.editingLayout);
        // Drops the reports made so far, so that the count below covers this load alone.
        m_applied.clear();
        m_editor->ledgerLoaded("GL");
        QVERIFY(m_state.layoutViewMode);
        QVERIFY(!m_state.editingLayout);
        QCOMPARE(m_applied.size(), 1);
        QVERIFY(!m_applied.last().canSave);
    }

    void headerRows_getTheirHeightBack()
    {
        // Uses grids of its own, as restoreHeaderRowHeights is a free function and needs no
        // editor. It sets rows 0 to 3 to 240 and leaves row 4 at 600.
        GridModel grid;
        grid.setRows(8);
        grid.setCols(3);
        for (int r = 0; r < 8; ++r)
            grid.setRowheight(r, 600);
        restoreHeaderRowHeights(grid);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(grid.rowheight(r), 240);
        QCOMPARE(grid.rowheight(4), 600);
        GridModel small;
        // Fewer rows than the four headings: the rows that exist still get their height.
        small.setRows(2);
        restoreHeaderRowHeights(small);
        QCOMPARE(small.rowheight(1), 240);
    }
};

QTEST_MAIN(TestLayoutReplay)
#include "tst_layoutreplay.moc"
