/*
 * Tests a stack of filter entries through its working entry: currentFilter is filled and pushed,
 * and a pop or a read puts a stored entry back into it. Entries count from 1, and entry 1 is the
 * base that resetFilterStack puts there, so the first push after a reset lands at 2. The stored
 * form is checked as text, five fields split by bars. The tests build their own objects and can
 * run in any order.
 */
#include "filtering/filterstack.h"
#include "ledgerfixture.h"

#include <QTest>

using tabulo::filtering::FilterEntry;
using tabulo::filtering::FilterStack;

namespace QTest {
// Qt Test calls this to print two entries that differ, so it has to be declared before the first
// QCOMPARE of entries, in textForm. The caller frees the result with delete[], hence qstrdup.
template <> char *toString(const FilterEntry &t)
{
    // The three texts share one arg call: with chained calls, a "%4" inside value1 would be taken
    // for the next place marker.
    return qstrdup(QStringLiteral("FilterEntry('%1', %2, '%3', '%4', '%5')")
                       .arg(t.sortCode)
                       .arg(t.filterColumn)
                       .arg(t.value1, t.value2, t.comparison)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestFilterStack final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resetFilterStack_holdsOnlyTheBaseEntry()
    {
        FilterStack stack;
        QCOMPARE(stack.entryCount(), 0);
        // Text left in the working entry must not find its way into the base entry, which still
        // reads A|2||| after the reset.
        stack.currentFilter.value1 = QStringLiteral("left over");
        stack.resetFilterStack();
        QCOMPARE(stack.entryCount(), 1);
        QCOMPARE(stack.entryText(1), QStringLiteral("A|2|||"));
        // Cleared so that the A and the 2 checked below can only come from reading entry 1.
        stack.currentFilter = {};
        stack.readFilter(1);
        QCOMPARE(stack.currentFilter.sortCode, QLatin1Char('A'));
        QCOMPARE(stack.currentFilter.filterColumn, 2);
        QVERIFY(stack.currentFilter.value1.isEmpty());
        QVERIFY(stack.currentFilter.value2.isEmpty());
        QVERIFY(stack.currentFilter.comparison.isEmpty());
    }

    void pushThreePopOne_leavesThreeAndReadsTheFourth()
    {
        FilterStack stack;
        stack.resetFilterStack();
        // Columns 3, 4 and 5 with values 30, 40 and 50 go on top of the base as entries 2 to 4.
        // The sort code is left at its default, a space.
        for (int i = 3; i <= 5; ++i) {
            stack.currentFilter = {};
            stack.currentFilter.filterColumn = std::int16_t(i);
            stack.currentFilter.value1 = QString::number(i * 10);
            stack.currentFilter.comparison = QStringLiteral("Equal");
            stack.pushFilter();
        }
        QCOMPARE(stack.entryCount(), 4);
        stack.currentFilter = {};
        stack.popFilter();
        QCOMPARE(stack.entryCount(), 3);
        QCOMPARE(stack.currentFilter.filterColumn, 5);
        QCOMPARE(stack.currentFilter.value1, QStringLiteral("50"));
        // Entry 3 was pushed with i = 4. Its text starts with the space of the unset sort code,
        // and the two bars after 40 enclose the empty value2.
        QCOMPARE(stack.entryText(3), QStringLiteral(" |4|40||Equal"));
        // readFilter leaves the stack as it is.
        stack.readFilter(2);
        QCOMPARE(stack.currentFilter.filterColumn, 3);
        QCOMPARE(stack.entryCount(), 3);
        stack.truncateToBase();
        QCOMPARE(stack.entryCount(), 1);
        QCOMPARE(stack.entryText(1), QStringLiteral("A|2|||"));
    }

    // Readable positions run from 1 to entryCount. A pop on an empty stack leaves the count at 0,
    // and with just the base present, positions 0 and 7 lie on either side of the range.
    void popAndReadOutsideTheEntries_changeNothing()
    {
        FilterStack stack;
        stack.popFilter();
        QCOMPARE(stack.entryCount(), 0);
        stack.resetFilterStack();
        // Set after the reset, so that the outcome depends on the two reads alone.
        stack.currentFilter.value1 = QStringLiteral("kept");
        stack.readFilter(0);
        stack.readFilter(7);
        QCOMPARE(stack.currentFilter.value1, QStringLiteral("kept"));
    }

    // A bar or a backslash inside a field is stored with a backslash before it, which leaves
    // exactly four bare bars as separators. The rows cover this for the three text fields.
    void textForm_data()
    {
        QTest::addColumn<QString>("sortCode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("text");
        QTest::newRow("quick filter") << "" << 5 << "Smith"
                                      << ""
                                      << "Equal"
                                      << " |5|Smith||Equal";
        QTest::newRow("between") << "D" << 6 << "100"
                                 << "200"
                                 << "Between 2 Values"
                                 << "D|6|100|200|Between 2 Values";
        QTest::newRow("bar in value1") << "N" << 4 << "A|B"
                                       << "x"
                                       << "Equal"
                                       << "N|4|A\\|B|x|Equal";
        QTest::newRow("bars everywhere") << "A" << 3 << "|"
                                         << "||"
                                         << "Eq|ual"
                                         << "A|3|\\||\\|\\||Eq\\|ual";
        // Without the C++ escapes, C:\data is stored as C:\\data and \| as \\\|, one backslash
        // added per special character. The bar after that is a separator, before the empty
        // comparison.
        QTest::newRow("escape char") << "A" << 3 << "C:\\data"
                                     << "\\|"
                                     << ""
                                     << "A|3|C:\\\\data|\\\\\\||";
        QTest::newRow("negative column") << "A" << -1 << ""
                                         << ""
                                         << ""
                                         << "A|-1|||";
    }

    void textForm()
    {
        QFETCH(QString, sortCode);
        QFETCH(int, column);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, comparison);
        QFETCH(QString, text);

        FilterStack stack;
        stack.resetFilterStack();
        stack.currentFilter = tabulo::test::entry(sortCode, column, value1, value2, comparison);
        // Kept aside because currentFilter is emptied before the entry is read back.
        const FilterEntry pushed = stack.currentFilter;
        stack.pushFilter();
        QCOMPARE(stack.entryText(2), text);

        stack.currentFilter = {};
        stack.readFilter(2);
        QCOMPARE(stack.currentFilter, pushed);
        // An empty sort code does not survive as empty: it comes back as a space, as in the "quick
        // filter" row.
        QCOMPARE(stack.currentFilter.sortCode,
                 sortCode.isEmpty() ? QLatin1Char(' ') : sortCode.front());
    }

    // Longer text is cut to its first character and empty text becomes a space, both in the setter
    // and when an entry is parsed. A column that is not a number parses as 0 instead of failing.
    void sortCode_isAOneCharacterField()
    {
        FilterEntry entry;
        entry.setSortCode(u"");
        QCOMPARE(entry.sortCode, QLatin1Char(' '));
        entry.setSortCode(u"Descending");
        QCOMPARE(entry.sortCode, QLatin1Char('D'));
        QCOMPARE(FilterEntry::fromText(u"|7|||").sortCode, QLatin1Char(' '));
        QCOMPARE(FilterEntry::fromText(u"A|x|||").filterColumn, 0);
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output must be included after the class.
QTEST_GUILESS_MAIN(TestFilterStack)
#include "tst_filterstack.moc"
