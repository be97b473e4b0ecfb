/*
 * Checks the filter stack through its public working entry, currentFilter: a push stores that
 * entry in a new top slot, while a read or a pop loads a slot back into it. Slots count from 1,
 * and slot 1 is the base entry that resetFilterStack puts there. The tests therefore blank or
 * dirty the working entry before a read or pop, so that a match can come from the stack alone.
 * Each test builds its own stack, and the text form is checked both as written and by reading the
 * entry back.
 */
#include "filtering/filterstack.h"
#include "ledgerfixture.h"

#include <QTest>

using tabulo::filtering::FilterEntry;
using tabulo::filtering::FilterStack;

namespace QTest {
// QCOMPARE calls this to print an entry that differs. The result has to be a qstrdup copy, because
// QTest releases it with delete[] and the byte array behind constData() dies with the return
// statement.
template <> char *toString(const FilterEntry &t)
{
    // The four strings go into one arg() call, which fills their places in a single pass; chained
    // calls would replace a "%5" found inside a value.
    return qstrdup(QStringLiteral("FilterEntry('%1', %2, '%3', '%4', '%5', key '%6')")
                       .arg(t.sortCode)
                       .arg(t.filterColumn)
                       .arg(t.value1, t.value2, t.comparison, t.columnKey)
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
        // A new stack holds nothing, not even the base entry, until it is reset.
        QCOMPARE(stack.entryCount(), 0);
        // Text left in the working entry must not get into the base entry.
        stack.currentFilter.value1 = QStringLiteral("left over");
        stack.resetFilterStack();
        QCOMPARE(stack.entryCount(), 1);
        QCOMPARE(stack.entryText(1), QStringLiteral("A|2|||"));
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
        // Column i lands in slot i - 1, since the base takes slot 1: columns 3, 4 and 5 with
        // values 30, 40 and 50 fill slots 2 to 4.
        for (int i = 3; i <= 5; ++i) {
            stack.currentFilter = {};
            stack.currentFilter.filterColumn = std::int16_t(i);
            stack.currentFilter.value1 = QString::number(i * 10);
            stack.currentFilter.comparison = QStringLiteral("Equal");
            stack.pushFilter();
        }
        QCOMPARE(stack.entryCount(), 4);
        stack.currentFilter = {};
        // A pop loads the entry it removes, here slot 4 with column 5, and not the one that
        // becomes the top.
        stack.popFilter();
        QCOMPARE(stack.entryCount(), 3);
        QCOMPARE(stack.currentFilter.filterColumn, 5);
        QCOMPARE(stack.currentFilter.value1, QStringLiteral("50"));
        QCOMPARE(stack.entryText(3), QStringLiteral(" |4|40||Equal"));
        // readFilter leaves the stack as it is.
        stack.readFilter(2);
        QCOMPARE(stack.currentFilter.filterColumn, 3);
        QCOMPARE(stack.entryCount(), 3);
        stack.truncateToBase();
        QCOMPARE(stack.entryCount(), 1);
        QCOMPARE(stack.entryText(1), QStringLiteral("A|2|||"));
    }

    // Each slot keeps its entry's column key: the base entry's from the reset, every
    // other from its push, and a read, a pop or a truncation gives back the key of the
    // entry it reads, never one left in the working entry.
    void columnKeys_stayWithTheirEntries()
    {
        FilterStack stack;
        // The key is independent of the column number: the base stays on column 2 while its key is
        // "5".
        stack.resetFilterStack(QStringLiteral("5"));
        QCOMPARE(stack.entryText(1), QStringLiteral("A|2|||"));
        stack.currentFilter = tabulo::test::entry(QString(), 3, "Smith", QString(), "Equal");
        stack.currentFilter.columnKey = QStringLiteral("7");
        stack.pushFilter();
        stack.currentFilter = tabulo::test::entry("D", 4, QString(), QString(), QString());
        stack.pushFilter(); // no key: the entry goes by its position
        QCOMPARE(stack.entryText(2), QStringLiteral(" |3|Smith||Equal"));

        stack.currentFilter.columnKey = QStringLiteral("left over");
        stack.popFilter();
        QCOMPARE(stack.currentFilter.filterColumn, 4);
        QCOMPARE(stack.currentFilter.columnKey, QString());
        stack.readFilter(2);
        QCOMPARE(stack.currentFilter.columnKey, QStringLiteral("7"));
        stack.readFilter(1);
        QCOMPARE(stack.currentFilter.columnKey, QStringLiteral("5"));
        // The working entry is the base just read, so this puts a second copy of it in slot 3 for
        // the truncation to take off.
        stack.pushFilter();
        stack.truncateToBase();
        stack.currentFilter = {};
        stack.readFilter(1);
        QCOMPARE(stack.currentFilter.columnKey, QStringLiteral("5"));
        QCOMPARE(stack.currentFilter.filterColumn, 2);

        // Without an argument the reset clears the key, in the working entry too, which held "5"
        // until now.
        stack.resetFilterStack();
        QCOMPARE(stack.currentFilter.columnKey, QString());
        // Unlike truncateToBase, clear takes the base entry as well, and the text of a slot that
        // is not there is empty.
        stack.clear();
        QCOMPARE(stack.entryCount(), 0);
        QCOMPARE(stack.entryText(1), QString());
    }

    void popAndReadOutsideTheEntries_changeNothing()
    {
        FilterStack stack;
        stack.popFilter();
        QCOMPARE(stack.entryCount(), 0);
        stack.resetFilterStack();
        stack.currentFilter.value1 = QStringLiteral("kept");
        // Slot 0 lies below the first slot and 7 above the only one filled; both reads must leave
        // the working entry alone.
        stack.readFilter(0);
        stack.readFilter(7);
        QCOMPARE(stack.currentFilter.value1, QStringLiteral("kept"));
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("sortCode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("text");
        // An empty sort code is written as a space, so the first field is one character wide.
        QTest::newRow("quick filter") << "" << 5 << "Smith"
                                      << ""
                                      << "Equal"
                                      << " |5|Smith||Equal";
        QTest::newRow("between") << "D" << 6 << "100"
                                 << "200"
                                 << "Between 2 Values"
                                 << "D|6|100|200|Between 2 Values";
        // A bar inside a field gets a backslash before it, which keeps it apart from the bars
        // between fields.
        QTest::newRow("bar in value1") << "N" << 4 << "A|B"
                                       << "x"
                                       << "Equal"
                                       << "N|4|A\\|B|x|Equal";
        QTest::newRow("bars everywhere") << "A" << 3 << "|"
                                         << "||"
                                         << "Eq|ual"
                                         << "A|3|\\||\\|\\||Eq\\|ual";
        // The escape character is itself doubled: a value of backslash and bar becomes three
        // backslashes and a bar, and the bar after that ends the field.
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
        // The column's key reads back with the entry but is no part of its text.
        stack.currentFilter.columnKey = QStringLiteral("9|x");
        // Copied before the push, so that the comparison does not depend on what the push does to
        // the working entry.
        const FilterEntry pushed = stack.currentFilter;
        stack.pushFilter();
        QCOMPARE(stack.entryText(2), text);

        stack.currentFilter = {};
        stack.readFilter(2);
        QCOMPARE(stack.currentFilter, pushed);
        // Compared with the test's own input, because the copy above has already been through the
        // conversion to one character.
        QCOMPARE(stack.currentFilter.sortCode,
                 sortCode.isEmpty() ? QLatin1Char(' ') : sortCode.front());
    }

    void sortCode_isAOneCharacterField()
    {
        FilterEntry entry;
        entry.setSortCode(u"");
        QCOMPARE(entry.sortCode, QLatin1Char(' '));
        entry.setSortCode(u"Descending");
        QCOMPARE(entry.sortCode, QLatin1Char('D'));
        // Text with nothing before its first bar reads as the space code, and a column that is no
        // number reads as 0.
        QCOMPARE(FilterEntry::fromText(u"|7|||").sortCode, QLatin1Char(' '));
        QCOMPARE(FilterEntry::fromText(u"A|x|||").filterColumn, 0);
    }
};

QTEST_GUILESS_MAIN(TestFilterStack)
#include "tst_filterstack.moc"
