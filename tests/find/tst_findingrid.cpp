#include "find/findingrid.h"
#include "findfixture.h"
#include "printable.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace tabulo;
using namespace tabulo::find;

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
};

void TestFindInGrid::findInGrid_rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromTop");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("hiddenRow"); // -1: none
    QTest::addColumn<int>("hiddenCol"); // -1: none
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
    grid->setCursor(5, 2);
    QSignalSpy focused(grid.get(), &GridModel::focusRequested);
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
        QCOMPARE(findInGrid(QStringLiteral("beta"), *grid, true, state), 5);
    }
    QVERIFY(state.lastFindGrid.isNull());
    QCOMPARE(findAgain(state), -1);
    QVERIFY(messages.boxes.isEmpty());
}

QTEST_MAIN(TestFindInGrid)
#include "tst_findingrid.moc"
