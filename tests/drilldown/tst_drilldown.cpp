/*
 * Runs the drill-down functions against a small report and compares the cell colours, key actions
 * and drill results they give. Before each test, init() loads a fresh report; buildLevelGrid()
 * then turns it into the grid of one level, and clicks or keys are imitated by setting the grid's
 * cursor, mouse cell and DrillState. A double-click function takes that grid together with
 * context() and returns a DrillAction, whose kind, codes, file and period filter are checked. Much
 * of what passes between the calls lives in the grid's own cell colours, so the order of clicks,
 * highlights and checks within a test matters.
 */
#include "drilldown/drilldown.h"
#include "grid/gridmodel.h"
#include "levelrows.h"
#include "testsupport.h"
#include "text/values.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using test::anySelectionColour;
using test::rowOfCode;
using namespace tabulo::drilldown;

namespace {

// The macro has to arrive from the build as a quoted string literal, because QStringLiteral works
// on literals and not on a variable or a bare path.
const QString kData = QStringLiteral(TABULO_TEST_DATA);

// The path is cleaned so that it can be compared as text with the path a drill returns; a doubled
// slash or a ".." in kData would otherwise make two names of the same file differ.
QString ledger(const QString &name)
{
    return QDir::cleanPath(kData + QStringLiteral("/ledgers/") + name);
}

// Fills a level grid from the report as the level builds lay it out: type, flag and code
// in columns 0 to 2, the two texts in 3 and 4, report column c + 5 in value column c.
// Digit 0 takes every row with a level, 1 rows of level 1, 2 the rows of one group.
void buildLevelGrid(GridModel &grid, const GridModel &report, int digit, int group = 0)
{
    // The digit at the end of the name tells the levels apart: the same highlightCursorCell() call
    // is expected to behave differently on a grid built with 1 and on one built with 2.
    grid.setName(QStringLiteral("VSFlexGridL%1").arg(digit));
    // The five columns fewer match the shift of the value columns: the last grid column,
    // report.Cols() - 6, takes report column report.Cols() - 1, so the loops below stay inside the
    // report.
    grid.setCols(report.Cols() - 5);
    grid.setRows(4);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(5);
    // The headings come from report row 2 and go into row 3, the last of the four fixed rows. The
    // tests use that row as the heading to double-click, and expect the period filters 10, 11 and
    // 12 for grid columns 5, 6 and 7.
    for (int c = 5; c < grid.Cols(); ++c)
        grid.setTextMatrix(3, c, report.TextMatrix(2, c + 5));
    for (int r = 3; r < report.Rows(); ++r) {
        const QString level = report.TextMatrix(r, 1);
        if (level.isEmpty())
            continue;
        // The digit is an upper limit, not an exact match: with digit 2, rows of level 1 stay in
        // as well, which is how the group's own row gets into its Level 2 grid. Digit 0 skips this
        // test and lets every row with a level through.
        if (digit > 0 && level.toInt() > digit)
            continue;
        // Text that is no number reads as 0 here. A group field of "X" therefore matches no group
        // from 1 upwards, but would match the default group 0 if digit 2 were used without naming
        // a group.
        if (digit == 2 && report.TextMatrix(r, 0).trimmed().toInt() != group)
            continue;
        // The row count before growing is the index of the new row, so the first data row becomes
        // row 4, right below the fixed rows.
        const int row = grid.Rows();
        grid.setRows(row + 1);
        const QString type = report.TextMatrix(r, 2);
        grid.setTextMatrix(row, 0, type);
        // Inside its own Level 2 grid a group row gets the flag N whatever the report says, since
        // the user is already in that group. The highlight test expects such a row to turn light
        // red, while the same group is yellow in Level 1.
        grid.setTextMatrix(
            row, 1, digit == 2 && type == "Group" ? QStringLiteral("N") : report.TextMatrix(r, 3));
        grid.setTextMatrix(row, 2, report.TextMatrix(r, 4));
        grid.setTextMatrix(row, 3, report.TextMatrix(r, 8));
        grid.setTextMatrix(row, 4, report.TextMatrix(r, 9));
        // The value cells of a constant row stay empty, whatever the report holds in those
        // columns.
        if (type != "Constant") {
            for (int c = 5; c < grid.Cols(); ++c)
                grid.setTextMatrix(row, c, report.TextMatrix(r, c + 5));
        }
        // These greys are more than decoration: toggleCellSelection() is expected to leave cells
        // of either shade alone, so the colour given here decides whether a row can be selected
        // with Ctrl.
        if ((digit == 2 && type == "Group") || (digit == 1 && type == "Formula"))
            grid.setBackColour(row, 0, row, grid.Cols() - 1, Colour::LightGrey);
        if (digit == 0 && type == "Formula")
            grid.setBackColour(row, 0, row, grid.Cols() - 1, Colour::InactiveBorder);
    }
}

// The user clicks a cell: the cursor moves there (with its highlight) and the mouse is
// over it.
void clickCell(GridModel &grid, int row, int col, const DrillState &state = {})
{
    // The highlight has to come before setCursor(): it needs the old cursor cell to give that cell
    // its colour back, and after the move CursorRow() and CursorCol() would already name the new
    // one. The mouse cell is set as well because the double-click functions look at both
    // positions.
    highlightCursorCell(grid, grid.CursorRow(), grid.CursorCol(), row, col, state.ctrlSelect,
                        state.shiftSelect);
    grid.setCursor(row, col);
    grid.setMouseCell(row, col);
}

} // namespace

// Qt Test runs each private slot as a test and calls init() and cleanup() around every one, and
// around each row of a slot that has a matching _data slot. No test can therefore see the colours
// or texts another one left behind.
class TestDrilldown final : public QObject
{
    Q_OBJECT

private:
    // Both grids are owned here by plain pointer, created in init() and deleted in cleanup(). They
    // are valid only inside a test, so nothing may keep a reference to them from one test to the
    // next.
    GridModel *m_report = nullptr;
    GridModel *m_level = nullptr;

    // Built anew on each call because m_report points to a different grid in every test. The
    // folder kData is the base against which a relative ledger folder in the report is resolved.
    ReportContext context() const { return {*m_report, kData}; }

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }
    void init()
    {
        m_report = new GridModel;
        QString error;
        QVERIFY2(m_report->LoadDelimitedFile(kData + QStringLiteral("/report.csv"), &error),
                 qPrintable(error));
        // The last loaded row is cut off, so all tests see a report one row shorter than what
        // LoadDelimitedFile() delivered. Rows added at the end of the data file are affected by
        // this.
        m_report->setRows(m_report->Rows() - 1);
        m_level = new GridModel;
    }
    void cleanup()
    {
        delete m_level;
        delete m_report;
    }

    void cursorHighlight_data()
    {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("colour");
        // Yellow stands for a cell that can be drilled, light red for one that cannot: an empty
        // figure, a row flagged N or a constant row. Code 4000 appears with both, yellow in column
        // 5 and light red in column 7, so the colour depends on the cell and not on the row alone.
        QTest::newRow("L2 number cell of a Y row") << 2 << "4000" << 5 << Colour::Yellow;
        QTest::newRow("L2 empty cell of a Y row") << 2 << "4000" << 7 << Colour::LightRed;
        QTest::newRow("L2 group row (flag N)") << 2 << "1" << 5 << Colour::LightRed;
        QTest::newRow("L2 constant row") << 2 << "Note|Line one|Line two" << 5 << Colour::LightRed;
        QTest::newRow("L2 fixed cell") << 2 << "4000" << 3 << Colour::None;
        QTest::newRow("L1 number cell of a group") << 1 << "1" << 6 << Colour::Yellow;
        // Rows without a plain code carry their note text in the code column, so the whole text
        // with its bars is what rowOfCode() has to be given.
        QTest::newRow("L1 formula (flag N)")
            << 1 << "GP|Gross profit|Sales less costs" << 6 << Colour::LightRed;
        QTest::newRow("L1/2 number cell of a code") << 0 << "5000" << 7 << Colour::Yellow;
    }
    void cursorHighlight()
    {
        QFETCH(int, digit);
        QFETCH(QString, code);
        QFETCH(int, col);
        QFETCH(int, colour);
        // The group 1 matters for digit 2 only; the rows with digit 0 or 1 ignore it.
        buildLevelGrid(*m_level, *m_report, digit, 1);
        const int row = rowOfCode(*m_level, code);
        QVERIFY(row >= 4);
        const int before = m_level->backColour(row, col);
        // The old cursor cell (4, 5) is a value cell below the headings, which Level 1 requires
        // before it paints anything. From a fixed column or row 0, the Level 1 rows of this test
        // would find no highlight.
        highlightCursorCell(*m_level, 4, 5, row, col, false, false);
        QCOMPARE(m_level->backColour(row, col), colour);
        // The grid's Tag has to hold the colour the cell had before, as a decimal number. This is
        // expected even for the fixed cell, which is not painted, and for the group row, where the
        // stored colour is light grey rather than none.
        QCOMPARE(m_level->Tag(), QString::number(before));
        // Moving on gives the cell its former colour back.
        highlightCursorCell(*m_level, row, col, 4, 6, false, false);
        QCOMPARE(m_level->backColour(row, col), before);
    }

    void cursorHighlight_restoresGreyRows_andKnowsWhenToStayOff()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        // The group's own row follows its codes in the report, so it is the last row of a Level 2
        // grid.
        const int group = m_level->Rows() - 1;
        highlightCursorCell(*m_level, 4, 5, group, 6, false, false);
        QCOMPARE(m_level->backColour(group, 6), Colour::LightRed);
        highlightCursorCell(*m_level, group, 6, 4, 5, false, false);
        QCOMPARE(m_level->backColour(group, 6), Colour::LightGrey);
        QCOMPARE(m_level->backColour(4, 5), Colour::Yellow);
        // Level 2 in Ctrl or Shift mode: nothing.
        highlightCursorCell(*m_level, 4, 5, 6, 5, true, false);
        // Old and new cell differ in both calls, so without the two mode flags (4, 5) would lose
        // its yellow and (6, 5) would be coloured.
        highlightCursorCell(*m_level, 4, 5, 6, 5, false, true);
        QCOMPARE(m_level->backColour(4, 5), Colour::Yellow);
        QCOMPARE(m_level->backColour(6, 5), Colour::None);

        // Level 1: only when the old cursor cell is a value cell below row 0.
        GridModel level1;
        buildLevelGrid(level1, *m_report, 1);
        const int row = rowOfCode(level1, "1");
        // Three moves to the same target differ only in where they start: column 4 is a fixed
        // column, row 0 a heading, and (row, 5) a value cell. Only the last one paints. This is
        // why the Level 1 tests below put the cursor on column 5 before they click.
        highlightCursorCell(level1, row, 4, row, 6, false, false);
        QCOMPARE(level1.backColour(row, 6), Colour::None);
        highlightCursorCell(level1, 0, 6, row, 6, false, false);
        QCOMPARE(level1.backColour(row, 6), Colour::None);
        highlightCursorCell(level1, row, 5, row, 6, false, false);
        QCOMPARE(level1.backColour(row, 6), Colour::Yellow);
    }

    void ctrlToggle_neverSelectsGreyOrLightRed()
    {
        buildLevelGrid(*m_level, *m_report, 0);
        const int code = rowOfCode(*m_level, "4000");
        const int formula = rowOfCode(*m_level, "GP|Gross profit|Sales less costs");
        toggleCellSelection(*m_level, code, 5);
        QCOMPARE(m_level->backColour(code, 5), Colour::Yellow);
        toggleCellSelection(*m_level, code, 5);
        // Switching a selection off leaves White, not the colour the cell started with, and the
        // third toggle shows that White counts as unselected. A check for Colour::None after a
        // deselection would not fit this rule.
        QCOMPARE(m_level->backColour(code, 5), Colour::White);
        toggleCellSelection(*m_level, code, 5);
        QCOMPARE(m_level->backColour(code, 5), Colour::Yellow);
        m_level->setBackColour(code, 6, Colour::LightRed);
        toggleCellSelection(*m_level, code, 6);
        QCOMPARE(m_level->backColour(code, 6), Colour::LightRed);
        toggleCellSelection(*m_level, formula, 6);
        QCOMPARE(m_level->backColour(formula, 6), Colour::InactiveBorder);
        const int group = rowOfCode(*m_level, "1");
        // In a grid built with digit 0 a group row has no grey of its own, so the test paints the
        // cell to reach the light grey case.
        m_level->setBackColour(group, 5, Colour::LightGrey);
        toggleCellSelection(*m_level, group, 5);
        QCOMPARE(m_level->backColour(group, 5), Colour::LightGrey);
        toggleCellSelection(*m_level, code, 2); // fixed column
        QCOMPARE(m_level->backColour(code, 2), Colour::None);
        // A mouse outside the grid gives -1 for row and column. Nothing is compared afterwards;
        // the call just has to return without touching a cell.
        toggleCellSelection(*m_level, -1, -1);

        // The single click toggles only in Ctrl mode.
        m_level->setMouseCell(code, 7);
        level2Click(*m_level, DrillState{});
        QCOMPARE(m_level->backColour(code, 7), Colour::None);
        // The first value switches Ctrl mode on, the second Shift mode. level2Click() takes its
        // cell from the mouse position set above, so the same cell stays uncoloured on the first
        // call and turns yellow on this one.
        level2Click(*m_level, DrillState{true, false});
        QCOMPARE(m_level->backColour(code, 7), Colour::Yellow);
    }

    void modifierTracking_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("shiftMode");
        QTest::addColumn<bool>("copy");
        // Bare numbers are used here instead of the named constants of the tests below, so a
        // changed constant would show up as a failure: 67 with mask 2 has to be Ctrl+C. In the row
        // with mask 3 both modifiers are down, and the flags stay as they were, here false.
        QTest::newRow("Ctrl alone") << 17 << 2 << true << false << false;
        QTest::newRow("Shift alone") << 16 << 1 << false << true << false;
        QTest::newRow("Ctrl+C") << 67 << 2 << true << false << true;
        QTest::newRow("Ctrl+Shift keeps the flags") << 16 << 3 << false << false << false;
        QTest::newRow("C alone") << 67 << 0 << false << false << false;
    }
    void modifierTracking()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        DrillState state;
        const KeyAction action = level2KeyDown(state, key, shift);
        QTEST(state.ctrlSelect, "ctrl");
        QTEST(state.shiftSelect, "shiftMode");
        QTEST(action == KeyAction::CopyGrid, "copy");
        // Level 1 has no mode flags to track, but for these keys it must come to the same action
        // as Level 2.
        QCOMPARE(level1KeyDown(key, shift), action);
        level2KeyUp(state);
        QVERIFY(!state.ctrlSelect && !state.shiftSelect);
    }

    void copyKey_isCtrlCAlone_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("copies");
        QTest::newRow("Ctrl+C") << kKeyC << kCtrlMask << true;
        // The mask is compared as a whole, not tested for the Ctrl bit: Shift or Alt held in
        // addition turns the copy off.
        QTest::newRow("Ctrl+Shift+C") << kKeyC << (kCtrlMask | kShiftMask) << false;
        QTest::newRow("Ctrl+Alt+C") << kKeyC << (kCtrlMask | kAltMask) << false;
        QTest::newRow("C alone") << kKeyC << 0 << false;
        QTest::newRow("Ctrl+V") << 86 << kCtrlMask << false;
    }
    void copyKey_isCtrlCAlone()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(bool, copies);
        QCOMPARE(isCopyKey(key, shift), copies);
        QCOMPARE(level1KeyDown(key, shift) == KeyAction::CopyGrid, copies);
    }

    void keys_ofEachLevel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("level1");
        QTest::addColumn<int>("level12");
        QTest::addColumn<int>("ledger");
        // The actions travel through the data table as plain int, which QFETCH and QCOMPARE handle
        // without registering the enum as a type of its own.
        const int none = int(KeyAction::None);
        const int copy = int(KeyAction::CopyGrid);
        const int menu = int(KeyAction::ContextMenu);
        const int drill = int(KeyAction::Drill);
        QTest::newRow("Ctrl+C") << kKeyC << kCtrlMask << copy << none << copy;
        QTest::newRow("Shift+C") << kKeyC << kShiftMask << none << none << none;
        QTest::newRow("context-menu key") << kKeyContextMenu << 0 << menu << menu << menu;
        QTest::newRow("Shift+F10") << kKeyF10 << kShiftMask << menu << menu << menu;
        QTest::newRow("F10 alone") << kKeyF10 << 0 << none << none << none;
        QTest::newRow("Ctrl+context-menu key")
            << kKeyContextMenu << kCtrlMask << none << none << none;
        // Enter drills with Ctrl held too, while the context-menu key does nothing with Ctrl. The
        // ledger has no level beneath it, so its column expects none for Enter.
        QTest::newRow("Enter") << kKeyEnter << 0 << drill << drill << none;
        QTest::newRow("Ctrl+Enter") << kKeyEnter << kCtrlMask << drill << drill << none;
    }
    void keys_ofEachLevel()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(int, level1);
        QCOMPARE(int(level1KeyDown(key, shift)), level1);
        QTEST(int(level12KeyDown(key, shift)), "level12");
        QTEST(int(level3KeyDown(key, shift)), "ledger");
        DrillState state;
        // Level 2 has no column of its own: it has to give the same action as Level 1 for every
        // row of the table.
        QCOMPARE(int(level2KeyDown(state, key, shift)), level1);
    }

    // Level 2 from the keyboard: no cell highlighted until the cursor moves; Ctrl+arrow
    // moves without a highlight, Ctrl+Space toggles the cursor cell as a Ctrl-click does;
    // Enter then drills in the mode of the last keyboard selection.
    void level2Keys_selectAsTheMouseDoes()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        placeCursorOnFirstFigure(*m_level);
        DrillState state;
        const int first = m_level->CursorRow();
        const int col = m_level->CursorCol();
        // This form of the call takes the whole DrillState. As cursorShown is still false, the
        // cell the cursor stands on stays uncoloured.
        highlightCursorCell(*m_level, first, col, first, col, state);
        QVERIFY(!test::anySelectionColour(*m_level));

        // Ctrl+Space on the unhighlighted first figure selects it.
        QCOMPARE(level2KeyPressed(*m_level, state, kKeySpace, kCtrlMask), KeyAction::None);
        QVERIFY(state.ctrlSelect);
        QCOMPARE(m_level->backColour(first, col), Colour::Yellow);
        QCOMPARE(state.keySelection, KeySelection::Ctrl);
        // Ctrl+Down: the cursor shows, but in Ctrl mode the move paints nothing.
        QCOMPARE(level2KeyPressed(*m_level, state, kKeyDown, kCtrlMask), KeyAction::None);
        QVERIFY(state.cursorShown);
        // The key function records the mode, and the test carries out the move itself, painting
        // first and setting the cursor afterwards as clickCell() does. The state still has Ctrl on
        // from the key press, which is why the new cell stays plain and the selected one keeps its
        // yellow.
        highlightCursorCell(*m_level, first, col, first + 1, col, state);
        m_level->setCursor(first + 1, col);
        QCOMPARE(m_level->backColour(first + 1, col), Colour::None);
        QCOMPARE(m_level->backColour(first, col), Colour::Yellow);
        // Letting go clears ctrlSelect but not keySelection. Enter relies on that memory to put
        // Ctrl mode back on for one drill and then sets keySelection to None, so a second Enter
        // would not repeat the selection.
        level2KeyUp(state);
        // Enter with the modifier let go drills as a Ctrl double-click, once.
        QCOMPARE(level2KeyPressed(*m_level, state, kKeyEnter, 0), KeyAction::Drill);
        QVERIFY(state.ctrlSelect && !state.shiftSelect);
        QCOMPARE(state.keySelection, KeySelection::None);
        level2KeyUp(state);

        // Shift and an arrow extend a range: Enter drills it as a Shift double-click. A
        // plain arrow ends the keyboard selection: Enter then drills the cursor cell.
        level2KeyPressed(*m_level, state, kKeyDown, kShiftMask);
        QCOMPARE(state.keySelection, KeySelection::Shift);
        level2KeyUp(state);
        level2KeyPressed(*m_level, state, kKeyEnter, 0);
        QVERIFY(state.shiftSelect && !state.ctrlSelect);
        // Enter has just switched Shift mode on again, so it must be cleared by a key release
        // before the next sequence starts; otherwise the last check could find a leftover flag.
        level2KeyUp(state);
        level2KeyPressed(*m_level, state, kKeyDown, kShiftMask);
        level2KeyUp(state);
        level2KeyPressed(*m_level, state, kKeyDown, 0);
        QCOMPARE(state.keySelection, KeySelection::None);
        level2KeyPressed(*m_level, state, kKeyEnter, 0);
        QVERIFY(!state.shiftSelect && !state.ctrlSelect);

        // Ctrl+Space never selects the light red cursor cell or a grey row.
        const int group = m_level->Rows() - 1;
        // The cursor is set directly, without a highlight, so the colour under it is the one
        // painted here and the toggle has to judge by that.
        m_level->setBackColour(group, 6, Colour::LightGrey);
        m_level->setCursor(group, 6);
        level2KeyPressed(*m_level, state, kKeySpace, kCtrlMask);
        QCOMPARE(m_level->backColour(group, 6), Colour::LightGrey);
        m_level->setBackColour(4, 7, Colour::LightRed);
        m_level->setCursor(4, 7);
        level2KeyPressed(*m_level, state, kKeySpace, kCtrlMask);
        QCOMPARE(m_level->backColour(4, 7), Colour::LightRed);
    }

    // A left press on a data cell shows Level 2's cursor; a press on a heading does not,
    // so that a heading's double-click drills only its column.
    void level2Press_showsTheCursorOnDataCellsOnly()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        placeCursorOnFirstFigure(*m_level);
        DrillState state;
        // Row 3 is the heading row. The next press, at (5, 6), is on a data cell but with button
        // 2, and only the third, with button 1 on that same cell, may show the cursor.
        m_level->setMouseCell(3, 6);
        level2MousePressed(*m_level, state, 1);
        QVERIFY(!state.cursorShown);
        m_level->setMouseCell(5, 6);
        level2MousePressed(*m_level, state, 2);
        QVERIFY(!state.cursorShown);
        level2MousePressed(*m_level, state, 1);
        QVERIFY(state.cursorShown);
        // The yellow is looked for at the grid's cursor, not at the cell under the mouse.
        QCOMPARE(m_level->backColour(m_level->CursorRow(), m_level->CursorCol()), Colour::Yellow);
    }

    void rowNotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // The text before the first bar becomes the title, and each part after it becomes one line
        // ended by a carriage return and line feed. "Note|" still has one part after the bar, an
        // empty one, so its body is a single line break; without a bar there is no note.
        QTest::newRow("title and two lines") << "Note|one|two" << true << "Note"
                                             << "one\r\ntwo\r\n";
        QTest::newRow("title only") << "Note|" << true << "Note"
                                    << "\r\n";
        QTest::newRow("no title") << "|one" << true << ""
                                  << "one\r\n";
        QTest::newRow("no bar") << "4000" << false << ""
                                << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }
    void rowNotes()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        const std::optional<MessageBoxRequest> note = showRowNote(text);
        QCOMPARE(note.has_value(), shown);
        // For texts without a note the title and body columns are not looked at; reading through
        // the empty optional would be undefined.
        if (!note)
            return;
        QTEST(note->title, "title");
        QTEST(note->text, "body");
        QCOMPARE(note->buttons, MsgButtons::Ok);
    }

    void findLedgerFile_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("file");
        // Group and code must both fit the same report row. Spaces around the report's group field
        // do not count, but the code is compared as it stands, so "4010 " with a trailing space
        // finds nothing although "4010" does.
        QTest::newRow("relative folder") << "1"
                                         << "4010" << ledger("sales.csv");
        QTest::newRow("group field trimmed") << "2"
                                             << "5010" << ledger("other.csv");
        QTest::newRow("empty group") << ""
                                     << "9000" << ledger("other.csv");
        QTest::newRow("code of another group") << "1"
                                               << "5000"
                                               << "";
        QTest::newRow("code compared exactly") << "1"
                                               << "4010 "
                                               << "";
        QTest::newRow("row names no file") << "2"
                                           << "5040"
                                           << "";
    }
    void findLedgerFile()
    {
        QFETCH(QString, group);
        QFETCH(QString, code);
        QFETCH(QString, file);
        // The namespace has to be written out: inside the class the bare name means the test slot
        // itself, which hides the function. An empty optional is turned into an empty string,
        // which is how the table states that no file was found.
        const std::optional<QString> found =
            drilldown::findLedgerFile(*m_report, group, code, kData);
        QCOMPARE(found.value_or(QString()), file);
    }

    void findLedgerFile_absoluteFolderWithBackslashes()
    {
        QTemporaryDir dir;
        // Cell (1, 0) of the report holds the ledger folder. An absolute one replaces the base
        // folder, backslashes become slashes, and the closing one does not lead to a doubled
        // slash. The folder "books" is never created, so the lookup builds the name without asking
        // whether the file exists.
        m_report->setTextMatrix(1, 0, dir.path() + QStringLiteral("\\books\\"));
        QCOMPARE(drilldown::findLedgerFile(*m_report, "1", "4000", kData).value_or(QString()),
                 dir.path() + QStringLiteral("/books/sales.csv"));
    }

    void level1_drillsIntoTheGroup()
    {
        buildLevelGrid(*m_level, *m_report, 1);
        const int row = rowOfCode(*m_level, "2");
        // The cursor must already be on a value cell, or Level 1 would not paint the clicked cell
        // yellow and the check after the click would fail.
        m_level->setCursor(row, 5);
        clickCell(*m_level, row, 6);
        QCOMPARE(m_level->backColour(row, 6), Colour::Yellow);
        DrillAction action = level1DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::BuildLevel2);
        QCOMPARE(action.groupNumber, 2);
        QCOMPARE(action.groupTitle, QStringLiteral("Cost of sales"));

        // The mouse over the headings: no build.
        m_level->setMouseCell(2, 6);
        QCOMPARE(level1DoubleClick(*m_level, context()).kind, DrillAction::Kind::None);
    }

    // The group field read as the Level 2 view reads it: spaces around the digits are
    // trimmed, a tab is not, so that a drill never opens a group the view cannot fill.
    void level1_groupFieldAsAWholeNumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("builds");
        QTest::newRow("digits") << QStringLiteral("2") << true;
        QTest::newRow("spaces") << QStringLiteral(" 2  ") << true;
        QTest::newRow("tab") << QStringLiteral("2\t") << false;
        QTest::newRow("tab and spaces") << QStringLiteral(" \t2 ") << false;
    }
    void level1_groupFieldAsAWholeNumber()
    {
        QFETCH(QString, field);
        QFETCH(bool, builds);
        // The field is changed in the report and not in the level grid, which does not carry it:
        // the double-click finds the group number by looking up the code "2" in the report.
        for (int r = 3; r < m_report->Rows(); ++r) {
            if (m_report->TextMatrix(r, 4) == QLatin1String("2"))
                m_report->setTextMatrix(r, 0, field);
        }
        buildLevelGrid(*m_level, *m_report, 1);
        const int row = rowOfCode(*m_level, "2");
        m_level->setCursor(row, 5);
        clickCell(*m_level, row, 6);
        const DrillAction action = level1DoubleClick(*m_level, context());
        if (builds) {
            QCOMPARE(action.kind, DrillAction::Kind::BuildLevel2);
            QCOMPARE(action.groupNumber, 2);
        } else {
            QCOMPARE(action.kind, DrillAction::Kind::Message);
            // The message shows the field trimmed of tabs as well, although a tab is what caused
            // the refusal. For "2\t" it therefore reads "Group '2' of code 2 is not a group
            // number".
            QCOMPARE(action.message.text,
                     QStringLiteral("Group '%1' of code 2 is not a group number; the group "
                                    "cannot be shown.")
                         .arg(field.trimmed()));
        }
    }

    void level1_refusals()
    {
        buildLevelGrid(*m_level, *m_report, 1);
        // A group field that is not a number.
        const int bad = rowOfCode(*m_level, "3");
        m_level->setCursor(bad, 5);
        clickCell(*m_level, bad, 6);
        DrillAction action = level1DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::Message);
        QCOMPARE(action.message.text,
                 QStringLiteral("Group 'X' of code 3 is not a group number; the group cannot be "
                                "shown."));
        // A code no report row carries.
        m_level->setTextMatrix(bad, 2, QStringLiteral("77"));
        action = level1DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::Message);
        QCOMPARE(action.message.text, QStringLiteral("Drilldown error!"));
        QCOMPARE(action.message.title, kDefaultTitle);
        // The recorder has to exist before showDrillMessage() is called, so that the text ends up
        // in its list. An action without a message makes the function return false.
        test::RecordingMessages messages;
        QVERIFY(showDrillMessage(action));
        QCOMPARE(messages.texts(), QStringList{"Drilldown error!"});
        QVERIFY(!showDrillMessage(DrillAction{}));
        // Not drillable: the row's note.
        const int formula = rowOfCode(*m_level, "GP|Gross profit|Sales less costs");
        clickCell(*m_level, formula, 6);
        QCOMPARE(m_level->backColour(formula, 6), Colour::LightRed);
        action = level1DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::RowNote);
        QCOMPARE(action.message.title, QStringLiteral("GP"));
        QCOMPARE(action.message.text, QStringLiteral("Gross profit\r\nSales less costs\r\n"));
    }

    void level12_groupAndCodeRows()
    {
        buildLevelGrid(*m_level, *m_report, 0);
        const int group = rowOfCode(*m_level, "2");
        m_level->setCursor(group, 5);
        clickCell(*m_level, group, 7);
        DrillAction action = level12DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::BuildLevel2);
        QCOMPARE(action.groupNumber, 2);

        const int code = rowOfCode(*m_level, "5000");
        // A code row leads straight to its ledger. Its group is taken from the next group row
        // below, here "2" for code 5000, and a single code is handed on without the bars that
        // enclose a selection.
        clickCell(*m_level, code, 6);
        action = level12DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.file, ledger("costs.csv"));
        QCOMPARE(action.drillCodes, QStringLiteral("5000"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("11"));

        // Below the last group row the group key is empty.
        const int suspense = rowOfCode(*m_level, "9000");
        clickCell(*m_level, suspense, 5);
        action = level12DoubleClick(*m_level, context());
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.file, ledger("other.csv"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("10"));

        // A light red mouse cell, a cursor cell that is not yellow: nothing.
        const int sales = rowOfCode(*m_level, "4000");
        clickCell(*m_level, sales, 7);
        QCOMPARE(m_level->backColour(sales, 7), Colour::LightRed);
        QCOMPARE(level12DoubleClick(*m_level, context()).kind, DrillAction::Kind::None);
        // The cell that was both cursor and mouse cell is now split in two: the cursor cell is
        // made yellow so that it would allow a drill, and the mouse is put on a light red one. The
        // refusal can then come from the mouse cell alone.
        m_level->setBackColour(sales, 7, Colour::Yellow);
        m_level->setMouseCell(sales, 6);
        m_level->setBackColour(sales, 6, Colour::LightRed);
        QCOMPARE(level12DoubleClick(*m_level, context()).kind, DrillAction::Kind::None);

        // A code whose next group row is the grid's last row cannot be drilled.
        m_level->setRows(group + 1);
        const int last = rowOfCode(*m_level, "5010");
        clickCell(*m_level, last, 5);
        QCOMPARE(level12DoubleClick(*m_level, context()).kind, DrillAction::Kind::None);
    }

    void level2_headingDrillsTheColumn()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        DrillState state;
        // No cell is clicked beforehand: the double-click on the heading selects the column's
        // cells by itself. Code 4020 is missing from the list for column 6, though it can be
        // selected in column 5 in the next test.
        m_level->setMouseCell(3, 6);
        const DrillAction action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.drillCodes, QStringLiteral("|4000|4010|"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("11"));
        QCOMPARE(action.file, ledger("sales.csv"));
        QVERIFY(!anySelectionColour(*m_level));

        // A column without figures: nothing loaded, no yellow left.
        m_level->setMouseCell(3, 7);
        QCOMPARE(level2DoubleClick(*m_level, context(), state).kind, DrillAction::Kind::None);
        QVERIFY(!anySelectionColour(*m_level));
    }

    void level2_ctrlSelection_listsEachRowOnceInRowOrder()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        DrillState state{true, false};
        const int a = rowOfCode(*m_level, "4000");
        const int b = rowOfCode(*m_level, "4010");
        const int c = rowOfCode(*m_level, "4020");
        // The clicks come in the order 4020, 4000, 4000, with 4000 selected in two columns. The
        // result must still name it once and follow the rows of the grid.
        for (const auto &[row, col] : {std::pair{c, 5}, std::pair{a, 6}, std::pair{a, 5}}) {
            m_level->setMouseCell(row, col);
            level2Click(*m_level, state);
        }
        // Code 4010 is not clicked first; the double-click in Ctrl mode adds its own cell to the
        // selection before the codes are gathered. It lies in column 5, and the expected filter is
        // 10.
        m_level->setMouseCell(b, 5);
        const DrillAction action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.drillCodes, QStringLiteral("|4000|4010|4020|"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("10"));
        QVERIFY(!anySelectionColour(*m_level));
    }

    void level2_ctrlDoubleClickOnTheGroupRow_selectsNothing()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        DrillState state{true, false};
        // The last row is the grey group row, which cannot be toggled, so the double-click finds
        // no selected code and must leave the grey as it was.
        m_level->setMouseCell(m_level->Rows() - 1, 5);
        QCOMPARE(drillSelectedCodes(*m_level, context()).kind, DrillAction::Kind::None);
        QCOMPARE(level2DoubleClick(*m_level, context(), state).kind, DrillAction::Kind::None);
        QCOMPARE(m_level->backColour(m_level->Rows() - 1, 5), Colour::LightGrey);
    }

    void level2_shiftSelection()
    {
        buildLevelGrid(*m_level, *m_report, 2, 2);
        DrillState state{false, true};
        const int a = rowOfCode(*m_level, "5000");
        // Two cells of one row are selected, and the code must be listed once. The mouse is on
        // column 7, the right end of the range, and the filter expected is 12, the one for that
        // column.
        m_level->SelectRange(a, 6, a, 7);
        m_level->setMouseCell(a, 7);
        const DrillAction action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.drillCodes, QStringLiteral("|5000|"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("12"));
        // The double-click changes the state it is given: Shift mode is off afterwards, so a
        // following click starts without it.
        QVERIFY(!state.shiftSelect);
        QVERIFY(!anySelectionColour(*m_level));
    }

    void level2_refusedSelections_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("mixed markers")
            << QStringList{"5000", "5020"}
            << "Sorry, but it is not possible to drill down on a mixed selection of codes"
            << "KV Report";
        QTest::newRow("different ledger files")
            << QStringList{"5000", "5010"}
            << "The selected codes are kept in different ledger files and cannot be shown "
               "together. Please select codes of one ledger file."
            << "KV Report";
        // Code 5040 is the row for which findLedgerFile() finds no file. Code 5030 does have a
        // file name, but no such file is in the data folder, and that case has its own message
        // naming the path in the platform's notation.
        QTest::newRow("no ledger file known")
            << QStringList{"5040"} << "No ledger file is known for code 5040." << kDefaultTitle;
        QTest::newRow("ledger file missing") << QStringList{"5030"}
                                             << "The ledger file for code 5030 was not found:\n" +
                                                    QDir::toNativeSeparators(ledger("missing.csv"))
                                             << kDefaultTitle;
    }
    void level2_refusedSelections()
    {
        QFETCH(QStringList, codes);
        buildLevelGrid(*m_level, *m_report, 2, 2);
        DrillState state{true, false};
        for (const QString &code : codes) {
            m_level->setMouseCell(rowOfCode(*m_level, code), 5);
            level2Click(*m_level, state);
        }
        // The mouse is still on the last clicked code, which is already yellow. The double-click
        // must not toggle it off again: with one code such as 5040 nothing would be left selected,
        // and no message would come.
        const DrillAction action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::Message);
        QTEST(action.message.text, "text");
        QTEST(action.message.title, "title");
        QVERIFY(!anySelectionColour(*m_level));

        // The same codes one at a time without a mode are refused in the same way
        // where one code suffices for the refusal.
        if (codes.size() == 1) {
            DrillState none;
            clickCell(*m_level, rowOfCode(*m_level, codes[0]), 6);
            const DrillAction single = level2DoubleClick(*m_level, context(), none);
            QCOMPARE(single.kind, DrillAction::Kind::Message);
            QTEST(single.message.text, "text");
            QVERIFY(!anySelectionColour(*m_level));
        }
    }

    void level2_singleCodeAndNote()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        DrillState state;
        // Without a mode the drill takes the one highlighted cell, so the code comes back as plain
        // "4010", not "|4010|" as from a selection.
        const int row = rowOfCode(*m_level, "4010");
        clickCell(*m_level, row, 6);
        DrillAction action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::LoadLedger);
        QCOMPARE(action.drillCodes, QStringLiteral("4010"));
        QCOMPARE(action.ledgerPeriodFilter, QStringLiteral("11"));
        QCOMPARE(action.file, ledger("sales.csv"));
        QVERIFY(!anySelectionColour(*m_level));

        // A light red cell shows the cursor row's note.
        const int note = rowOfCode(*m_level, "Note|Line one|Line two");
        clickCell(*m_level, note, 5);
        action = level2DoubleClick(*m_level, context(), state);
        QCOMPARE(action.kind, DrillAction::Kind::RowNote);
        QCOMPARE(action.message.title, QStringLiteral("Note"));
        QCOMPARE(action.message.text, QStringLiteral("Line one\r\nLine two\r\n"));

        // Outside the cells, or on the fixed columns: nothing.
        m_level->setMouseCell(-1, -1);
        QCOMPARE(level2DoubleClick(*m_level, context(), state).kind, DrillAction::Kind::None);
        m_level->setMouseCell(3, 2);
        QCOMPARE(level2DoubleClick(*m_level, context(), state).kind, DrillAction::Kind::None);
    }

    void drillToCodes_ofNothing()
    {
        buildLevelGrid(*m_level, *m_report, 2, 1);
        // A list made of bars alone holds no code, even though the string is not empty, and must
        // give no action instead of a message about a missing file.
        QCOMPARE(drillToCodes(*m_level, context(), QStringLiteral("|")).kind,
                 DrillAction::Kind::None);
        QCOMPARE(drillToCodes(*m_level, context(), QStringLiteral("||")).kind,
                 DrillAction::Kind::None);
    }
};

// Generates main() and runs the class above. The .moc file has to be included here because a class
// with Q_OBJECT is declared in a source file and not in a header; without it the linker would miss
// the class's meta-object code.
QTEST_MAIN(TestDrilldown)
#include "tst_drilldown.moc"
