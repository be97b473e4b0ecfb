/*
 * Checks the grid search against two kinds of grid: a small fixture with known cells, and a
 * generated one of 100,000 data rows. The small-grid tests call findInGrid and findAgain with a
 * FindState that carries the last found text and grid from one call to the next, then check the
 * returned row, the cursor, the signals and the recorded message boxes. The large-grid test
 * compares the search with a plain cell-by-cell look, sorts the rows by amount and compares again.
 * Since a sort changes row numbers, matches before and after it are compared by the ids in column
 * 1.
 */
#include "find/findingrid.h"
#include "findfixture.h"
#include "printable.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace tabulo;
using namespace tabulo::find;

// Qt Test runs the private slots in order of declaration, and a slot ending in _data fills the
// table of rows for the slot named before that ending. The tests build their own grids and search
// states, so none relies on what an earlier one left.
class TestFindInGrid final : public QObject
{
    Q_OBJECT

private slots:
    void findInGrid_rows_data();
    void findInGrid_rows();
    void match_selectsRowAtFirstVisibleColumn();
    void miss_reportsAndKeepsState();
    void findAgain_continuesBelowCursor();
    void findAgain_withoutEarlierSuccessOrGridGone();
    void findAfterSort_findsTheSameCells_data();
    void findAfterSort_findsTheSameCells();
};

namespace {

// A grid of many rows, searched in blocks side by side: codes, ids, descriptions with
// some texts to find, and amounts in no order.
std::unique_ptr<GridModel> makeLongGrid(int rows)
{
    QByteArray bytes = "Ledger,,,\nNLDETAIL,,,\n,,,\nCode,Id,Description,Amount\n";
    // Entry i lands in grid row i + 4, below the four heading lines. The two Sentinel entries
    // 65530 and 65545 are therefore in rows 65534 and 65549, one on each side of row 65536.
    for (int i = 0; i < rows; ++i) {
        QByteArray description = "Entry " + QByteArray::number(i % 97);
        // Of 100,000 entries, 13 match here: 11, 7930 and so on up to 95039. The expected counts
        // in the sort test depend on these steps and on the row count. The accented literal
        // further down is split before its last "e" because "\xa9e" would be read as a single hex
        // escape.
        if (i % 7919 == 11)
            description = "Fuel Duty REBATE " + QByteArray::number(i);
        else if (i == 65530 || i == 65545) // the end of the first block, the start of the next
            description = "Sentinel " + QByteArray::number(i);
        else if (i % 10007 == 3)
            description = "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                          "e";
        // Entry 5 has REBATE only in column 0, which Find leaves out. If that column were
        // searched, the "rebate" case would count 10 matches instead of 9.
        const QByteArray code = i == 5 ? "REBATE" : "C" + QByteArray::number(i);
        // Amounts rise and wrap at 100003: entry 12 gets 94524 and entry 13 gets 2398, so a
        // numeric sort moves the rows far from file order. The product must fit an int, which
        // holds up to about 272,600 rows.
        bytes += code + ",ID" + QByteArray::number(i) + "," + description + "," +
                 QByteArray::number((i * 7877) % 100003) + "\n";
    }
    auto grid = std::make_unique<GridModel>();
    grid->loadDelimitedBytes(bytes);
    grid->setRows(grid->Rows() - 1);
    grid->setFixedRowCount(4);
    grid->setFixedColCount(2);
    return grid;
}

// The rows a Find and its Find Agains stop at, top to bottom.
QList<int> foundRows(GridModel &grid, const QString &text)
{
    QList<int> rows;
    FindState state;
    // Each hit moves the cursor to its row, and findAgain goes on below that cursor, so nothing
    // here may move it between calls. The loop also ends on -1, a miss that raises a message box,
    // so callers keep a RecordingMessages alive.
    for (int row = findInGrid(text, grid, true, state); row >= 0; row = findAgain(state)) {
        if (!rows.isEmpty() && row <= rows.last())
            break; // Find Again on the last row starts over at the top
        rows << row;
    }
    return rows;
}

// The same rows by a plain look at every shown cell from column 1 on.
QList<int> rowsHolding(const GridModel &grid, const QString &text)
{
    QList<int> rows;
    for (int r = grid.FixedRowCount(); r < grid.Rows(); ++r) {
        if (grid.RowHidden(r))
            continue;
        for (int c = 1; c < grid.Cols(); ++c) {
            // Both sides are upper-cased, as the search is expected to do, so "Straße" and
            // "strasse" both become "STRASSE". Hidden columns are looked at too; only hidden rows
            // are left out.
            if (grid.TextMatrix(r, c).toUpper().contains(text.toUpper())) {
                rows << r;
                // A row counts once however many of its cells hold the text, since Find stops at
                // rows and not at cells.
                break;
            }
        }
    }
    return rows;
}

// Ids stay with their records when rows are reordered. The sort is by text, so ID10 comes before
// ID9; that is enough to compare two lists as sets.
QStringList idsOf(const GridModel &grid, const QList<int> &rows)
{
    QStringList ids;
    for (int r : rows)
        ids << grid.TextMatrix(r, 1);
    ids.sort();
    return ids;
}

} // namespace

void TestFindInGrid::findInGrid_rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromTop");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("hiddenRow"); // -1: none
    QTest::addColumn<int>("hiddenCol"); // -1: none
    // The row the search must stop at, or -1 for a miss.
    QTest::addColumn<int>("expected");

    QTest::newRow("case-insensitive substring") << "abc" << true << 0 << -1 << -1 << 6;
    QTest::newRow("first match from the top") << "ALPHA" << true << 8 << -1 << -1 << 4;
    QTest::newRow("top search ignores the cursor") << "gamma" << true << 10 << -1 << -1 << 8;
    QTest::newRow("column 0 is never searched") << "zeta" << true << 0 << -1 << -1 << -1;
    QTest::newRow("column 1 is searched") << "|10|" << true << 0 << -1 << -1 << 4;
    QTest::newRow("heading rows are not searched") << "notes" << true << 0 << -1 << -1 << -1;
    QTest::newRow("hidden column is searched") << "-40" << true << 0 << -1 << 4 << 8;
    QTest::newRow("visible row found") << "hidden row" << true << 0 << -1 << -1 << 9;
    QTest::newRow("hidden row is passed over") << "hidden row" << true << 0 << 9 << -1 << -1;
    QTest::newRow("hidden match, later visible one found")
        << "alpha" << false << 0 << 4 << -1 << 10;
    QTest::newRow("non-ASCII cell, ASCII text") << "CREME" << true << 0 << -1 << -1 << -1;
    QTest::newRow("non-ASCII text") << QString::fromUtf8("CRÈME BRÛ") << true << 0 << -1 << -1 << 5;
    QTest::newRow("sharp s upper-cases to SS") << "strasse" << true << 0 << -1 << -1 << 8;
    QTest::newRow("again: below the cursor") << "alpha" << false << 4 << -1 << -1 << 10;
    QTest::newRow("again: on the last row, from the top")
        << "alpha" << false << 10 << -1 << -1 << 4;
    // The only "beta" is in row 5, above the cursor in row 6. The search starts at the top only
    // when the cursor is on the last row, as in the case before.
    QTest::newRow("again: no wrap-around") << "beta" << false << 6 << -1 << -1 << -1;
    QTest::newRow("again: cursor in the headings") << "alpha" << false << 1 << -1 << -1 << 4;
    QTest::newRow("empty text: first non-empty row") << "" << true << 0 << -1 << -1 << 4;
    QTest::newRow("empty text skips a row with column 0 only") << "" << false << 6 << -1 << -1 << 8;
    QTest::newRow("text longer than every cell")
        << "xxABCxx and more" << true << 0 << -1 << -1 << -1;
}

void TestFindInGrid::findInGrid_rows()
{
    QFETCH(QString, text);
    QFETCH(bool, fromTop);
    QFETCH(int, cursorRow);
    QFETCH(int, hiddenRow);
    QFETCH(int, hiddenCol);
    QFETCH(int, expected);

    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    grid->setCursor(cursorRow, 2);
    if (hiddenRow >= 0)
        grid->setRowHidden(hiddenRow, true);
    if (hiddenCol >= 0)
        grid->setColHidden(hiddenCol, true);
    FindState state;
    QCOMPARE(findInGrid(text, *grid, fromTop, state), expected);
    // A miss raises exactly one box and leaves the cursor where it was; a hit raises none and
    // moves the cursor to the returned row.
    QCOMPARE(messages.boxes.size(), expected < 0 ? 1 : 0);
    QCOMPARE(grid->CursorRow(), expected < 0 ? cursorRow : expected);
}

void TestFindInGrid::match_selectsRowAtFirstVisibleColumn()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    grid->setColHidden(2, true); // a layout may hide the first data column
    QSignalSpy scrolled(grid.get(), &GridModel::scrollRequested);
    QSignalSpy focused(grid.get(), &GridModel::focusRequested);
    FindState state;
    int menuCalls = 0;
    state.menuStateChanged = [&](const FindState &s) {
        // Counted before the checks, because a failing QVERIFY returns from the lambda only and
        // the test would go on with a wrong count.
        ++menuCalls;
        QVERIFY(s.findAgainEnabled);
        QVERIFY(s.findEnabled);
    };

    QCOMPARE(findInGrid(QStringLiteral("Straße"), *grid, true, state), 8);
    QCOMPARE(grid->CursorRow(), 8);
    QCOMPARE(grid->CursorCol(), 3);
    QCOMPARE(grid->ReadSelection(), (CellRange{8, 3, 8, 3}));
    QCOMPARE(scrolled.size(), 1);
    QCOMPARE(scrolled.at(0).at(0).toInt(), 8);
    QCOMPARE(scrolled.at(0).at(1).toInt(), 3);
    QCOMPARE(focused.size(), 1);
    QCOMPARE(state.lastFindText, QStringLiteral("Straße"));
    QCOMPARE(state.lastFindGrid.data(), grid.get());
    QVERIFY(state.findAgainEnabled);
    QCOMPARE(menuCalls, 1);
    QVERIFY(messages.boxes.isEmpty());
}

void TestFindInGrid::miss_reportsAndKeepsState()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    FindState state;
    QCOMPARE(findInGrid(QStringLiteral("gamma"), *grid, true, state), 8);
    // Moves the cursor off the matched row 8, so that finding it still in row 5 later shows that
    // the miss did not touch it.
    grid->setCursor(5, 2);
    // Created after the successful search, so it counts only focus requests made by the miss.
    QSignalSpy focused(grid.get(), &GridModel::focusRequested);
    // Starts as true, so a false value afterwards proves that the callback ran and saw Find Again
    // disabled.
    bool lastAgain = true;
    state.menuStateChanged = [&](const FindState &s) { lastAgain = s.findAgainEnabled; };

    QCOMPARE(findInGrid(QStringLiteral("nowhere"), *grid, true, state), -1);
    QCOMPARE(messages.boxes.size(), 1);
    const MessageBoxRequest &box = messages.boxes.first();
    QCOMPARE(box.text, QStringLiteral("No matching Record"));
    QCOMPARE(box.title, kDefaultTitle);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    QVERIFY(!state.findAgainEnabled);
    QVERIFY(!lastAgain);
    QVERIFY(state.findEnabled);
    // Only a success changes what is remembered.
    QCOMPARE(state.lastFindText, QStringLiteral("gamma"));
    QCOMPARE(state.lastFindGrid.data(), grid.get());
    QCOMPARE(grid->CursorRow(), 5);
    QCOMPARE(focused.size(), 0);
}

void TestFindInGrid::findAgain_continuesBelowCursor()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    // A second grid with the same contents; its cursor must stay in row 0 while the searches run
    // on the first.
    auto shown = test::makeFindGrid();
    FindState state;
    QCOMPARE(findInGrid(QStringLiteral("alpha"), *grid, true, state), 4);
    QCOMPARE(findAgain(state), 10);
    QCOMPARE(findAgain(state), 4); // from the last row it starts at the top again
    QCOMPARE(findInGrid(QStringLiteral("BETA"), *grid, true, state), 5);
    QVERIFY(messages.boxes.isEmpty());
    // No wrap-around: row 5 is the only match and the search starts below it.
    QCOMPARE(findAgain(state), -1);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("No matching Record")});
    QVERIFY(!state.findAgainEnabled);
    QCOMPARE(grid->CursorRow(), 5);
    QCOMPARE(shown->CursorRow(), 0); // only the grid of the last success is searched
}

void TestFindInGrid::findAgain_withoutEarlierSuccessOrGridGone()
{
    test::RecordingMessages messages;
    FindState state;
    QCOMPARE(findAgain(state), -1);
    {
        auto grid = test::makeFindGrid();
        // The state outlives this grid. Once the block ends, its grid pointer must read as null
        // and findAgain must return -1 without a box, unlike an ordinary miss.
        QCOMPARE(findInGrid(QStringLiteral("beta"), *grid, true, state), 5);
    }
    QVERIFY(state.lastFindGrid.isNull());
    QCOMPARE(findAgain(state), -1);
    QVERIFY(messages.boxes.isEmpty());
}

// The slots defined below still run, since moc takes them from the class declaration.
QTEST_MAIN(TestFindInGrid)
#include "tst_findingrid.moc"

void TestFindInGrid::findAfterSort_findsTheSameCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hideEvery"); // 0: every row shown
    QTest::addColumn<bool>("written");  // cells written after the load, whose texts lie apart
    QTest::addColumn<int>("matches");

    QTest::newRow("ASCII text") << "fuel duty rebate" << 0 << false << 13;
    QTest::newRow("non-ASCII text") << QString::fromUtf8("CRÈME") << 0 << false << 10;
    // Ids divisible by 3 are hidden. Of the 13 rebate entries, 11 + 7919 * k, those with k = 2, 5,
    // 8 and 11 are divisible by 3, which leaves 9.
    QTest::newRow("hidden rows are passed over") << "rebate" << 3 << false << 9;
    QTest::newRow("late in a block, early in the next") << "SENTINEL" << 0 << false << 2;
    QTest::newRow("cells written after the load") << "SENTINEL" << 0 << true << 4;
    QTest::newRow("no match") << "no such text" << 0 << false << 0;
}

// After a sort the rows' texts lie scattered in memory; Find scans them otherwise than
// in file order, and must stop at the same cells, each in its new row, in row order.
void TestFindInGrid::findAfterSort_findsTheSameCells()
{
    QFETCH(QString, text);
    QFETCH(int, hideEvery);
    QFETCH(bool, written);
    QFETCH(int, matches);

    test::RecordingMessages messages;
    auto grid = makeLongGrid(100000);
    if (written) {
        grid->setTextMatrix(50004, 2, QStringLiteral("Sentinel written"));
        // Puts a match in the amount column, the one sorted by, so this row's sort key is a text
        // and not a number.
        grid->setTextMatrix(20, 3, QStringLiteral("sentinel amount"));
        grid->setTextMatrix(30, 2, QStringLiteral("written, then found no more"));
    }
    const auto hideRows = [&] {
        // Rows are chosen by the number after "ID", not by position, so the same records are
        // hidden again after the sort. The hideEvery > 0 test also keeps the remainder from
        // dividing by zero.
        for (int r = grid->FixedRowCount(); hideEvery > 0 && r < grid->Rows(); ++r)
            grid->setRowHidden(r, grid->TextMatrix(r, 1).mid(2).toInt() % hideEvery == 0);
    };
    hideRows();
    const QList<int> before = foundRows(*grid, text);
    // Agreement with the plain look comes first; the fixed count then guards against both being
    // wrong in the same way, such as both finding nothing.
    QCOMPARE(before, rowsHolding(*grid, text));
    QCOMPARE(before.size(), matches);
    const QStringList cellsBefore = idsOf(*grid, before);

    // Every row is shown for the sort and hidden anew by id afterwards, so the result does not
    // depend on what a sort does with hidden rows.
    grid->setRowsHidden(grid->FixedRowCount(), grid->Rows() - 1, false);
    grid->SelectRange(grid->FixedRowCount(), 3, grid->Rows() - 1, 3);
    grid->SortSelection(SortSetting::NumericAscending);
    hideRows();
    const QList<int> after = foundRows(*grid, text);
    QCOMPARE(after, rowsHolding(*grid, text));
    QCOMPARE(idsOf(*grid, after), cellsBefore);
}
