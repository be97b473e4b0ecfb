/*
 * Runs the ledger's right-click commands against a small in-memory grid and checks what they leave
 * in the rows, the captions and the filter stack. A test sets the clicked cell with rightClick and
 * then calls a command, which reads that cell from the shared context, pushes an entry and applies
 * it. Back and "Remove All Filters" drop entries and replay those that remain, so the tests
 * compare the grid after a replay with the grid before the dropped step. The stack starts with one
 * base entry, which is why counts are one higher than the steps taken. The routing tests at the
 * end need no grid: they check a table of menu items and tags.
 */
#include "filtering/commands.h"
#include "ledgerfixture.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::filtering;
using tabulo::test::LedgerState;
using tabulo::test::visibleColumn;
using tabulo::test::wholeColumn;

// QTest keeps data columns in QVariant, so both enums must be known to the meta-type system before
// routes_data adds columns of them and QFETCH reads them back.
Q_DECLARE_METATYPE(tabulo::filtering::PopupItem)
Q_DECLARE_METATYPE(tabulo::filtering::PopupAction)

namespace {

// Leaves Date, Name and Amount in columns 2, 3 and 4 and the five lines in rows 4 to 8. The cell
// numbers given to rightClick below rely on this layout.
void loadSample(LedgerState &s)
{
    test::fillSampleLedger(s.ledger);
}

} // namespace

class TestCommands final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sort goes by value, as text would put "100" before "30.00". The equal amounts 10.5 and
    // 10.50 keep their loaded order, which puts "Pig feed" in row 5 for the next click. Its filter
    // leaves "Pig feeder" out, so Equal compares the whole text.
    void sortThenFilterThenBack_replaysTheSort()
    {
        LedgerState s;
        loadSample(s);
        s.rightClick(4, 4);
        sortasc_Click(s.context);
        QCOMPARE(wholeColumn(s.ledger, 4), (QStringList{"-7", "10.5", "10.50", "30.00", "100"}));
        s.rightClick(5, 3); // "Pig feed"
        filterField_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"Pig feed"}));
        QCOMPARE(s.stack.entryCount(), 3);
        QCOMPARE(s.stack.entryText(3), QStringLiteral(" |3|Pig feed||Equal"));

        // Back drops the filter entry only. The sort entry is replayed, so its order and caption
        // stay while the filter caption returns to the bare label.
        filterBackClick(s.context);
        QCOMPARE(s.stack.entryCount(), 2);
        QCOMPARE(visibleColumn(s.ledger, 4), (QStringList{"-7", "10.5", "10.50", "30.00", "100"}));
        QCOMPARE(s.sortCaption, QStringLiteral("Sorted on: Amount(ASC) "));
        QCOMPARE(s.filterCaption, kFilterCaptionLabel);
        QCOMPARE(s.removeItemsEnabled, std::optional<bool>(true));
    }

    // Two steps make three entries. The first two Backs each remove one, and the remove items are
    // disabled as soon as only the base entry is left.
    void backThreeTimesAfterTwoSteps_leavesTheBaseEntry()
    {
        LedgerState s;
        loadSample(s);
        s.rightClick(4, 3);
        filterExField_Click(s.context); // not "Diesel"
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"Pig feed", "Pig feeder", "Seed"}));
        s.rightClick(5, 4);
        sortdesc_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 4), (QStringList{"100", "10.5", "10.50"}));

        filterBackClick(s.context);
        QCOMPARE(s.removeItemsEnabled, std::optional<bool>(true));
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"Pig feed", "Pig feeder", "Seed"}));
        filterBackClick(s.context);
        QCOMPARE(s.stack.entryCount(), 1);
        QCOMPARE(s.removeItemsEnabled, std::optional<bool>(false));
        QCOMPARE(visibleColumn(s.ledger, 2).size(), 5);
        // Applying the stack computes the ledger totals, so an unchanged counter shows that the
        // third Back did no work.
        const int totals = s.totalsComputed;
        filterBackClick(s.context);
        QCOMPARE(s.stack.entryCount(), 1);
        QCOMPARE(s.totalsComputed, totals); // nothing was replayed
    }

    // Base entry plus three steps gives a count of four. Removing them replays the base entry
    // "A|2|||", an ascending sort on Date, so the rows end in date order and not in the order they
    // were loaded.
    void removeAllFilters_leavesTheBaseEntrySorted()
    {
        LedgerState s;
        loadSample(s);
        s.rightClick(4, 3);
        filterExField_Click(s.context);
        s.rightClick(5, 4);
        sortdesc_Click(s.context);
        s.rightClick(5, 4);
        filterField_Click(s.context);
        QCOMPARE(s.stack.entryCount(), 4);

        removeAllfilter_Click(s.context);
        QCOMPARE(s.stack.entryCount(), 1);
        QCOMPARE(s.stack.entryText(1), QStringLiteral("A|2|||"));
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"01/01/2020", "02/01/2020", "03/01/2020",
                                                          "04/01/2020", "05/01/2020"}));
        QCOMPARE(s.ledger.TextMatrix(2, 2), QStringLiteral("Sorted on: Date(ASC)       "));
        const PopupRoute route = routePopupCommand(PopupItem::removefilter, u"3");
        QVERIFY(route.disableRemoveItems);
        QCOMPARE(route.action, PopupAction::RemoveAllFilterClick);
    }

    // Both ways of removing one step are tried on the lone base entry. One totals counter covers
    // the two calls, as a replay by either would raise it.
    void removeLastFilter_stopsAtTheBaseEntry()
    {
        LedgerState s;
        loadSample(s);
        s.rightClick(4, 3);
        filterField_Click(s.context);
        filterBackClick(s.context);
        QCOMPARE(s.stack.entryCount(), 1);
        QCOMPARE(s.removeItemsEnabled, std::optional<bool>(false));
        const int totals = s.totalsComputed;
        filterBackClick(s.context);
        removeAFilter(s.context);
        QCOMPARE(s.stack.entryCount(), 1);
        QCOMPARE(s.totalsComputed, totals);
    }

    // Each command records the key of the column right-clicked. With the columns moved
    // between the steps (Amount first, then Name first), Back and "Remove All Filters"
    // replay every step, the base entry too, on its own column.
    void stepsKeepTheKeysOfTheirColumns()
    {
        LedgerState s;
        loadSample(s);
        // The fixture's constructor resets the stack without a key. Resetting it again with the
        // key of the Date column lets the base entry follow Date when the columns move.
        s.stack.resetFilterStack(s.ledger.ColumnKey(2));
        s.rightClick(4, 3);
        filterExField_Click(s.context); // not "Diesel"
        s.ledger.MoveColumn(4, 2);      // Amount, Date, Name
        s.rightClick(5, 2);
        sortdesc_Click(s.context);
        s.ledger.MoveColumn(4, 2); // Name, Amount, Date
        // The sort has moved the rows, so the row of "Seed" is looked up; wholeColumn starts at
        // row 4, hence the 4 added to the index.
        s.rightClick(int(wholeColumn(s.ledger, 2).indexOf(QStringLiteral("Seed"))) + 4, 2);
        filterField_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"Seed"}));
        // The entry still holds column 2, where Amount stood when it was sorted, although Name
        // stands there now. Only the key "4", given to Amount at load, tells the replay which
        // column is meant.
        QCOMPARE(s.stack.entryText(3), QStringLiteral("D|2|||"));
        s.stack.readFilter(3);
        QCOMPARE(s.stack.currentFilter.columnKey, QStringLiteral("4"));

        filterBackClick(s.context);
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"100", "10.5", "10.50"}));
        QCOMPARE(s.ledger.TextMatrix(2, 2),
                 QStringLiteral("Sorted on: Amount(DESC)       Filtered on: Name<>DIESEL  "));
        removeAllfilter_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 4), (QStringList{"01/01/2020", "02/01/2020", "03/01/2020",
                                                          "04/01/2020", "05/01/2020"}));
        QCOMPARE(s.ledger.TextMatrix(2, 2), QStringLiteral("Sorted on: Date(ASC)       "));
    }

    // The filter compares amounts by value: clicking "10.50" keeps "10.5" too, and excluding
    // either one then hides both.
    void quickFilter_keepsTheClickedRowWhateverItsFormatting()
    {
        LedgerState s;
        loadSample(s);
        s.rightClick(8, 4); // "10.50"
        filterField_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 4), (QStringList{"10.5", "10.50"}));
        QCOMPARE(s.filterCaption, QStringLiteral("Filtered on: Amount=10.5  "));
        s.rightClick(5, 4);
        filterExField_Click(s.context);
        QVERIFY(visibleColumn(s.ledger, 4).isEmpty());
    }

    // Ties must keep their order in both directions. Ascending gives e, b, d, a, c, with the blank
    // first. Descending gives a, c, b, d, e, where merely reversing the rows would give c, a, d,
    // b, e.
    void numericSortReplays_keepTiesInPlace()
    {
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Seq", text::DataType::Text}, {"Amount", text::DataType::Numeric}},
                         {{"a", "2"}, {"b", "1.0"}, {"c", "2.00"}, {"d", "1"}, {"e", ""}});
        s.rightClick(4, 3);
        sortasc_Click(s.context);
        const QStringList ascending{"e", "b", "d", "a", "c"};
        QCOMPARE(wholeColumn(s.ledger, 2), ascending);
        s.rightClick(4, 2);
        filterExField_Click(s.context);
        filterBackClick(s.context); // replay ending on the same key
        QCOMPARE(wholeColumn(s.ledger, 2), ascending);
        s.rightClick(4, 3);
        sortdesc_Click(s.context);
        QCOMPARE(wholeColumn(s.ledger, 2), (QStringList{"a", "c", "b", "d", "e"}));
        filterBackClick(s.context); // the ascending key again, from the other order
        QCOMPARE(wholeColumn(s.ledger, 2), (QStringList{"e", "b", "d", "a", "c"}));
    }

    // The clicked text "Pig*" serves as a pattern: the star stands for any run of characters, even
    // none, and case is ignored, so "pig" matches as well.
    void quickFilterOnAStar_matchesThePattern()
    {
        LedgerState s;
        test::fillLedger(s.ledger, {{"Name", text::DataType::Text}},
                         {{"Pig*"}, {"Pig feed"}, {"Pig feeder"}, {"Seed"}, {"pig"}});
        s.rightClick(4, 2);
        filterField_Click(s.context);
        QCOMPARE(visibleColumn(s.ledger, 2),
                 (QStringList{"Pig*", "Pig feed", "Pig feeder", "pig"}));
    }

    void routes_data()
    {
        QTest::addColumn<PopupItem>("item");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<PopupAction>("action");
        QTest::addColumn<QString>("sortOrder");
        QTest::addColumn<bool>("allSections");
        using I = PopupItem;
        using A = PopupAction;
        // For the plain sorts, tags "0" to "2" give SortLevel with the order A or D. Tag "3" and
        // the unknown "9" give the click command with a blank order.
        QTest::newRow("sortasc level 1") << I::sortasc << "1" << A::SortLevel << "A" << false;
        QTest::newRow("sortasc ledger") << I::sortasc << "3" << A::SortAscClick << " " << false;
        QTest::newRow("sortasc unknown tag")
            << I::sortasc << "9" << A::SortAscClick << " " << false;
        QTest::newRow("sortdesc level 1/2") << I::sortdesc << "0" << A::SortLevel << "D" << false;
        QTest::newRow("sortdesc ledger") << I::sortdesc << "3" << A::SortDescClick << " " << false;
        QTest::newRow("sectionAsc level 2") << I::sectionAsc << "2" << A::SortLevel << "A" << false;
        QTest::newRow("sectionDesc ledger")
            << I::sectionDesc << "3" << A::SortDescClick << " " << false;
        QTest::newRow("reportAsc level 1") << I::reportAsc << "1" << A::SortLevel << "A" << true;
        QTest::newRow("reportDesc level 2") << I::reportDesc << "2" << A::SortLevel << "D" << true;
        // Unlike the other sorts, a report sort does nothing on the ledger.
        QTest::newRow("reportAsc ledger") << I::reportAsc << "3" << A::Nothing << " " << false;
        QTest::newRow("filterField ledger")
            << I::filterField << "3" << A::FilterFieldClick << " " << false;
        QTest::newRow("filterField level") << I::filterField << "1" << A::Nothing << " " << false;
        QTest::newRow("filterField unknown") << I::filterField << "x" << A::Nothing << " " << false;
        // The two filter items differ here: exFilter keeps its action at a level, where
        // filterField gives Nothing.
        QTest::newRow("exFilter level")
            << I::exFilter << "1" << A::FilterExFieldClick << " " << false;
        QTest::newRow("filterBack") << I::filterBack << "0" << A::RemoveAFilter << " " << false;
        QTest::newRow("removefilter level") << I::removefilter << "2" << A::Nothing << " " << false;
        QTest::newRow("more options")
            << I::showSortFilterOptions << "2" << A::OpenExtendedDialog << " " << false;
    }

    void routes()
    {
        QFETCH(PopupItem, item);
        QFETCH(QString, tag);
        QFETCH(PopupAction, action);
        QFETCH(QString, sortOrder);
        QFETCH(bool, allSections);
        const PopupRoute route = routePopupCommand(item, tag);
        QCOMPARE(route.action, action);
        // The route holds a single character, so front() is compared; a data row must therefore
        // never leave sortOrder empty.
        QCOMPARE(route.sortOrder, sortOrder.front());
        QCOMPARE(route.allSections, allSections);
        // The flag depends on the item alone. It is set even for removefilter at a level, where
        // the action is Nothing.
        QCOMPARE(route.disableRemoveItems, item == PopupItem::removefilter);
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
