/*
 * Runs the filter engine against small and large ledgers and checks which lines stay visible, in
 * what order, and what the captions and step reports say. A typical case fills a LedgerState,
 * pushes an entry (which applies it at once), then reads the grid back; calling applyFilterSort
 * without an index replays the whole stack from its base entry. Ledger lines begin at row 4 and
 * their columns at 2, while row 2 carries the caption text. Entry 1 is the base entry, so the
 * first pushed step is entry 2. The large and the exhaustive cases work out the expected result
 * from the cell texts by a separate, simpler rule.
 */
#include "filtering/commands.h"
#include "filtering/duplicatestep.h"
#include "filtering/filterengine.h"
#include "filtering/setcomparisons.h"
#include "ledgerfixture.h"
#include "printable.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::filtering;
using tabulo::test::LedgerState;
using tabulo::test::visibleColumn;
using tabulo::test::wholeColumn;

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. The class has no fields, so the tests hand nothing to
// each other and can run in any order or alone.
class TestFilterEngine final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down the pattern language: a star splits the value into pieces, which must be
    // found in the cell from left to right. Without a star the whole cell must match, so SMITH
    // does not match SMITHS.
    void valueMatches_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << "SMITH"
                               << "SMITH" << true;
        QTest::newRow("longer cell") << "SMITH"
                                     << "SMITHS" << false;
        QTest::newRow("trailing star") << "SMITH*"
                                       << "SMITHS" << true;
        QTest::newRow("leading star, end") << "*SMITH"
                                           << "J SMITH" << true;
        QTest::newRow("leading star, start") << "*SMITH"
                                             << "SMITHSON" << true;
        // A hash stands for one digit and a question mark for one character that is not a digit.
        // So 3A matches, 33 fails on its second character and AA on its first.
        QTest::newRow("digit then non-digit") << "#?"
                                              << "3A" << true;
        QTest::newRow("two digits") << "#?"
                                    << "33" << false;
        QTest::newRow("two letters") << "#?"
                                     << "AA" << false;
        QTest::newRow("non-digit letter") << "? FEED"
                                          << "A FEED" << true;
        QTest::newRow("non-digit digit") << "? FEED"
                                         << "4 FEED" << false;
        // The piece after a star may be found on characters the piece before it already used: both
        // pieces of A*A are satisfied by the single A. A matcher that moved past the first piece
        // before searching would fail this row.
        QTest::newRow("pieces overlap") << "A*A"
                                        << "A" << true;
        // The last piece only has to occur somewhere; nothing ties it to the end of the cell. FEED
        // is found inside FEEDER, so the cell matches although it ends in ER.
        QTest::newRow("star not tied to end") << "*FEED"
                                              << "PIG FEEDER" << true;
        QTest::newRow("star feed") << "*FEED"
                                   << "PIG FEED" << true;
        QTest::newRow("star absent piece") << "*FEED"
                                           << "PIG FOOD" << false;
        // C is found at the third character, and B stands before it, at the second. The search
        // does not go back, so the cell fails although it holds all three letters.
        QTest::newRow("pieces in order") << "A*C*B"
                                         << "ABC" << false;
        QTest::newRow("pieces found") << "A*B*C"
                                      << "AXBYC" << true;
        // When a star follows, the piece before it is compared as plain text at the start of the
        // cell. The hash therefore means the character itself here: 11 fails, and #1 in the row
        // after it passes.
        QTest::newRow("wildcard in start is plain") << "#*"
                                                    << "11" << false;
        QTest::newRow("plain hash start") << "#*"
                                          << "#1" << true;
        // Pieces after a star do keep their wildcards: #? is found as 3A at the end of the cell.
        QTest::newRow("wildcard in later piece") << "*#?"
                                                 << "ROOM 3A" << true;
        QTest::newRow("empty equals empty") << ""
                                            << "" << true;
        // An empty value matches an empty cell and nothing else. It does not mean "any text"; that
        // takes a star, which also accepts an empty cell.
        QTest::newRow("empty value, filled cell") << ""
                                                  << "X" << false;
        QTest::newRow("star matches empty") << "*"
                                            << "" << true;
        // The piece before the star has two characters and the cell one, so the start of the cell
        // cannot be compared in full. The answer must be no match, not a match on the part that is
        // there.
        QTest::newRow("value longer than cell") << "AB*"
                                                << "A" << false;
    }

    void valueMatches()
    {
        QFETCH(QString, value);
        QFETCH(QString, cell);
        QFETCH(bool, matches);
        // The namespace is needed: inside the class the plain name would find this slot and not
        // the function under test.
        QCOMPARE(filtering::valueMatches(value, cell), matches);
    }

    // One entry on a one-column ledger: which cells stay visible and the caption piece.
    void comparisons_data()
    {
        // Each row gives a column type, an entry, the cells, the cells expected to stay visible in
        // their order, and the caption piece that follows the column heading.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("piece");

        // These locals may share a name with text::DataType's scope because C++ ignores variables
        // when it looks up a name that stands before "::". Elsewhere in this method the bare name
        // text means the int.
        const int text = text::DataType::Text, number = text::DataType::Numeric,
                  date = text::DataType::Date;
        // The caption writes the value in upper case however it was typed, as the lower-case
        // values of the next rows show. The cells keep their own case.
        QTest::newRow("text equal ignores case") << text << "Equal"
                                                 << "SMITH"
                                                 << "" << QStringList{"smith", "Smith", "SMITHS"}
                                                 << QStringList{"smith", "Smith"} << "=SMITH";
        QTest::newRow("text equal star") << text << "Equal"
                                         << "smith*"
                                         << "" << QStringList{"Smiths", "Jones", "SMITH"}
                                         << QStringList{"Smiths", "SMITH"} << "=SMITH*";
        // Case is ignored beyond ASCII too, so É and é are equal. Accents still count: ecole stays
        // out.
        QTest::newRow("text equal non-ascii") << text << "Equal"
                                              << "école"
                                              << "" << QStringList{"École", "ecole", "ÉCOLE"}
                                              << QStringList{"École", "ÉCOLE"} << "=ÉCOLE";
        // Equal with an empty value asks for the empty cells, and its caption reads the same as
        // that of Is Null.
        QTest::newRow("text equal empty is null")
            << text << "Equal"
            << ""
            << "" << QStringList{"x", "", "y", ""} << QStringList{"", ""} << "=Null";
        QTest::newRow("text not equal")
            << text << "Not Equal"
            << "smith"
            << "" << QStringList{"smith", "jones", ""} << QStringList{"jones", ""} << "<>SMITH";
        // The order comparisons on text look only at as many characters of the cell as the value
        // has. BETA is cut to B, which is not less than B, so it fails; ALPHA is cut to A and
        // passes. An empty cell sorts before any value and passes as well.
        QTest::newRow("text less than prefix") << text << "Less Than"
                                               << "B"
                                               << "" << QStringList{"ALPHA", "A", "BETA", "b", ""}
                                               << QStringList{"ALPHA", "A", ""} << "<B";
        // BETA is cut to B and counts as equal, so it is kept. Comparing whole texts would put
        // BETA after B and drop it.
        QTest::newRow("text less or equal prefix") << text << "Less Than or Equal"
                                                   << "b"
                                                   << "" << QStringList{"ALPHA", "BETA", "B", "C"}
                                                   << QStringList{"ALPHA", "BETA", "B"} << "<=B";
        // The same cut works the other way here: BETA counts as equal to B, not greater, and only
        // C is left. With Greater Than or Equal, in the next row, BETA comes back.
        QTest::newRow("text greater")
            << text << "Greater Than"
            << "B"
            << "" << QStringList{"ALPHA", "BETA", "C"} << QStringList{"C"} << ">B";
        QTest::newRow("text greater or equal")
            << text << "Greater Than or Equal"
            << "B"
            << "" << QStringList{"ALPHA", "BETA", "C"} << QStringList{"BETA", "C"} << ">=B";
        // The two bounds may come in either order and both belong to the range. The caption still
        // names them in the order they were given.
        QTest::newRow("text between reversed") << text << "Between 2 Values"
                                               << "c"
                                               << "a" << QStringList{"A", "B", "C", "D", ""}
                                               << QStringList{"A", "B", "C"} << " Between C and A";
        QTest::newRow("text is null")
            << text << "Is Null"
            << ""
            << "" << QStringList{"a", "", "b"} << QStringList{""} << "=Null";
        QTest::newRow("text is not null")
            << text << "Is Not Null"
            << ""
            << "" << QStringList{"a", "", "b"} << QStringList{"a", "b"} << "<>Null";
        // A comparison name the engine does not know hides each line and adds no piece, so the
        // caption ends with the bare heading.
        QTest::newRow("unknown comparison keeps nothing")
            << text << "Equals"
            << "a"
            << "" << QStringList{"a", "b"} << QStringList{} << "";

        QTest::newRow("number between reversed")
            << number << "Between 2 Values"
            << "200"
            << "100" << QStringList{"99", "100", "150", "200", "201"}
            << QStringList{"100", "150", "200"} << " Between 200 and 100";
        // Numbers are compared by value and not by text: 100.5 and 100.50 are the same. The
        // caption writes the number without its trailing zero.
        QTest::newRow("number equal by value") << number << "Equal"
                                               << "100.50"
                                               << "" << QStringList{"100.5", "100.50", "1005", ""}
                                               << QStringList{"100.5", "100.50"} << "=100.5";
        QTest::newRow("number equal thousands") << number << "Equal"
                                                << "1234.5"
                                                << "" << QStringList{"1,234.50", "1234", "1,234.5"}
                                                << QStringList{"1,234.50", "1,234.5"} << "=1234.5";
        QTest::newRow("number not equal")
            << number << "Not Equal"
            << "5"
            << "" << QStringList{"5", "5.00", "6", ""} << QStringList{"6", ""} << "<>5";
        // An empty cell is not read as zero, or it would pass as less than 10. Not Equal is
        // different: it does let empty cells through, as the row above shows. The cell 1,000 is
        // read as one thousand, not as 1.
        QTest::newRow("number less, empty cells fail")
            << number << "Less Than"
            << "10"
            << "" << QStringList{"9", "10", "-3", "", "1,000"} << QStringList{"9", "-3"} << "<10";
        QTest::newRow("number greater or equal")
            << number << "Greater Than or Equal"
            << "10.0"
            << "" << QStringList{"9", "10", "11"} << QStringList{"10", "11"} << ">=10";
        // The value 1# is no number, so the numeric column is matched by pattern on its texts: a 1
        // and then one digit. 100 is one character too long and 1A has no digit in second place.
        QTest::newRow("number wildcard is a pattern")
            << number << "Equal"
            << "1#"
            << "" << QStringList{"10", "15", "100", "1A"} << QStringList{"10", "15"} << "=1#";
        // A value that is not a number is compared as text, case ignored. Were it read as zero
        // instead, the cell 0 would be kept too.
        QTest::newRow("number column, value not a number")
            << number << "Equal"
            << "n/a"
            << "" << QStringList{"N/A", "0", "abc", ""} << QStringList{"N/A"} << "=N/A";
        QTest::newRow("number empty value is null")
            << number << "Equal"
            << ""
            << "" << QStringList{"1", ""} << QStringList{""} << "=Null";
        // A cell that is not a number as a whole counts by the number at its start, so "12 units"
        // equals 12. All leading digits belong to that number, so 120 does not.
        QTest::newRow("number leading digits")
            << number << "Equal"
            << "12"
            << "" << QStringList{"12 units", "12", "120"} << QStringList{"12 units", "12"} << "=12";

        // Dates are equal when they name the same day, whatever their zeros or the length of the
        // year. The caption writes the full form, 01/02/2003 for 1/2/03. Cells without a date
        // cannot be equal to one.
        QTest::newRow("date equal by date")
            << date << "Equal"
            << "1/2/03"
            << "" << QStringList{"01/02/2003", "1/2/03", "02/02/2003", "", "junk"}
            << QStringList{"01/02/2003", "1/2/03"} << "=01/02/2003";
        QTest::newRow("date not equal") << date << "Not Equal"
                                        << "01/02/2003"
                                        << "" << QStringList{"1/2/2003", "2/2/2003", ""}
                                        << QStringList{"2/2/2003", ""} << "<>01/02/2003";
        // The day comes first: 31/01/2003 is the last of January and so lies before 01/02/2003. A
        // comparison of texts would drop it, since 31 sorts after 01.
        QTest::newRow("date less, empty and non-dates fail")
            << date << "Less Than"
            << "01/02/2003"
            << "" << QStringList{"31/01/2003", "01/02/2003", "15/12/2002", "", "n/a"}
            << QStringList{"31/01/2003", "15/12/2002"} << "<01/02/2003";
        QTest::newRow("date between reversed")
            << date << "Between 2 Values"
            << "1/3/2003"
            << "1/1/2003"
            << QStringList{"31/12/2002", "01/01/2003", "15/02/2003", "01/03/2003", "02/03/2003"}
            << QStringList{"01/01/2003", "15/02/2003", "01/03/2003"}
            << " Between 01/03/2003 and 01/01/2003";
        // With a value that is no date the comparison falls back to the texts, as it does in
        // numeric columns.
        QTest::newRow("date value not a date compares text")
            << date << "Equal"
            << "n/a"
            << "" << QStringList{"N/A", "01/02/2003"} << QStringList{"N/A"} << "=N/A";
        // A list: each value literal, case ignored, spaces around a cell ignored.
        const QString list = filtering::joinListValues({"acme", "Beta*", "", "Café", "x\\|y"});
        // The star in Beta* is literal, so BETA* is kept and BETAX is not; AC shows that the start
        // of a value is not enough. The cell of two spaces is trimmed and matches the empty value.
        // The caption names the first two values and counts the others: five values give "and 3
        // more".
        QTest::newRow("is one of")
            << text << "Is One Of" << list << ""
            << QStringList{"ACME", " acme ", "BETA*", "BETAX", "", "  ", "CAFÉ", "x\\|y", "AC"}
            << QStringList{"ACME", " acme ", "BETA*", "", "  ", "CAFÉ", "x\\|y"}
            << " is one of ACME, BETA* and 3 more";
        // List values are compared as texts even in a numeric column, so 1.5 is not kept for 1.50.
        QTest::newRow("is one of in a numeric column compares texts")
            << number << "Is One Of" << filtering::joinListValues({"n/a", "1.50"}) << ""
            << QStringList{"N/A", "1.50", "1.5", "2"} << QStringList{"N/A", "1.50"}
            << " is one of N/A and 1.50";
        // 31/02/2024 is not a day in the calendar. The list still finds it, because no date is
        // read from the value or the cell.
        QTest::newRow("is one of a date column's texts")
            << date << "Is One Of" << filtering::joinListValues({"31/02/2024"}) << ""
            << QStringList{"31/02/2024", "01/02/2024"} << QStringList{"31/02/2024"}
            << " is one of 31/02/2024";
        // The lower bound belongs to the band and the upper one does not: 100 is in, 199.999 is
        // in, 200.00 is out. Bands that share a bound therefore never claim the same amount twice.
        // The cell 1e2 is not taken as 100, and cells without a number are left out.
        QTest::newRow("in band from inclusive to exclusive")
            << number << "In Band"
            << "100.00"
            << "200.00"
            << QStringList{"99.99", "100", "100.00", "150", "199.999", "200.00", "", "n/a", "1e2"}
            << QStringList{"100", "100.00", "150", "199.999"} << " from 100.00 to under 200.00";
        // An empty bound means no limit on that side. The caption leaves that side out and writes
        // the other with two decimals.
        QTest::newRow("in band open above") << number << "In Band"
                                            << "1,000.00"
                                            << "" << QStringList{"999.99", "1000", "5,000.5"}
                                            << QStringList{"1000", "5,000.5"} << " from 1,000.00";
        QTest::newRow("in band open below")
            << number << "In Band"
            << ""
            << "-5" << QStringList{"-5.01", "-5", "0"} << QStringList{"-5.01"} << " under -5.00";
        // A bound that is given but cannot be read is not treated as open. The entry then keeps
        // nothing, not even the 1 that lies under 10.
        QTest::newRow("in band with an unreadable bound keeps nothing")
            << number << "In Band"
            << "abc"
            << "10" << QStringList{"1", "20"} << QStringList{} << " from ABC to under 10.00";
    }

    void comparisons()
    {
        QFETCH(int, type);
        QFETCH(QString, comparison);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, kept);
        QFETCH(QString, piece);

        LedgerState s;
        QList<QStringList> lines;
        for (const QString &cell : cells)
            lines << QStringList{cell};
        test::fillLedger(s.ledger, {{QStringLiteral("Field"), type}}, lines);
        s.push(QString(), 2, value1, value2, comparison);

        QCOMPARE(visibleColumn(s.ledger, 2), kept);
        // A caption piece is the heading, the comparison with its values, and two spaces that part
        // it from the next piece.
        QCOMPARE(s.filterCaption, kFilterCaptionLabel + QStringLiteral("Field") + piece + "  ");
        // The entry keeps the values as given.
        s.stack.readFilter(2);
        // Upper case and number or date formatting belong to the caption only. An entry made with
        // "smith*" must give back "smith*", or a replay would work from a changed value.
        QCOMPARE(s.stack.currentFilter.value1, value1);
    }

    // The base entry asks for an ascending sort on the first column, but applying only the pushed
    // entry must not run it. 03/01 therefore still stands before 02/01, as it was loaded.
    void quickFilterRightAfterLoad_keepsFileOrderAndWritesTheCaptionRow()
    {
        LedgerState s;
        test::fillLedger(s.ledger, {{"Date", text::DataType::Date}, {"Name", text::DataType::Text}},
                         {{"03/01/2020", "b"}, {"01/01/2020", "a"}, {"02/01/2020", "b"}});
        s.rightClick(4, 3);
        s.push(QString(), 3, QStringLiteral("b"), QString(), QStringLiteral("Equal"));
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"03/01/2020", "02/01/2020"}));
        // No sort has been named yet, so the sort label is left out and the text opens with the
        // six spaces that otherwise separate the two captions. The same text goes into each column
        // from 2 on.
        const QString row = QStringLiteral("      Filtered on: Name=B  ");
        for (int c = 2; c < s.ledger.Cols(); ++c)
            QCOMPARE(s.ledger.TextMatrix(2, c), row);
        QVERIFY(!s.ledger.RowHidden(2));
        QVERIFY(!s.ledger.RowHidden(3));
        // The cell chosen by the right click must still be selected after the filter has run.
        QCOMPARE(s.ledger.ReadSelection(), (CellRange{4, 3, 4, 3}));
        QCOMPARE(s.totalsComputed, 1);
        QCOMPARE(s.pointerRestored, 1);
        // These are optionals, so a host that was never told anything would hold no value and fail
        // the comparison, just as a false would.
        QCOMPARE(s.removeItemsEnabled, std::optional<bool>(true));
        QCOMPARE(s.backEnabled, std::optional<bool>(true));
    }

    void replay_sortsOnTheBaseEntryAndNamesTheSort()
    {
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Date", text::DataType::Date}, {"Amount", text::DataType::Numeric}},
                         {{"03/01/2020", "5"}, {"01/02/2019", "-2"}, {"02/01/2020", "10"}});
        applyFilterSort(s.context);
        // Sorted as dates, 01/02/2019 comes first. As texts, 01/02/2019 and 02/01/2020 would fall
        // in the same order by chance, so the years are what a reader should look at.
        QCOMPARE(wholeColumn(s.ledger, 2), (QStringList{"01/02/2019", "02/01/2020", "03/01/2020"}));
        QCOMPARE(s.sortCaption, QStringLiteral("Sorted on: Date(ASC) "));
        QCOMPARE(s.ledger.TextMatrix(2, 2), QStringLiteral("Sorted on: Date(ASC)       "));

        // A numeric sort descending, then "N" removes the key again: the order stays.
        s.push(QStringLiteral("D"), 3, QString(), QString(), QString());
        // 10 leads because the column is sorted by number; sorted as text in descending order, 5
        // would come first.
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"10", "5", "-2"}));
        QCOMPARE(s.sortCaption, QStringLiteral("Sorted on: Amount(DESC) "));
        s.push(QStringLiteral("N"), 3, QString(), QString(), QString());
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"10", "5", "-2"}));
        QCOMPARE(s.sortCaption, QStringLiteral("Sorted on: Amount(DESC) "));
        // The column's own sort setting is cleared although the caption still names Amount. The
        // caption describes the order the lines stand in, not the setting of the last entry.
        QCOMPARE(s.ledger.ColSortOrder(3), SortSetting::None);
    }

    void filtersCombine_andAReplayRebuildsThemInOrder()
    {
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Name", text::DataType::Text}, {"Amount", text::DataType::Numeric}},
                         {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}, {"a", "5"}});
        s.push(QString(), 2, "a", QString(), "Equal");
        s.push(QString(), 3, "3", QString(), "Less Than or Equal");
        // Name=A leaves the amounts 1, 3 and 5, and the second entry takes away 5. Each entry only
        // narrows what the earlier ones left.
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"1", "3"}));
        // A second filter never brings back a row hidden by the first.
        s.push(QString(), 2, "b", QString(), "Not Equal");
        // The line with amount 4 has the name c and would pass this entry taken alone. It stays
        // hidden because an earlier entry removed it.
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"1", "3"}));
        const QString caption = s.filterCaption;
        QCOMPARE(caption, QStringLiteral("Filtered on: Name=A  Amount<=3  Name<>B  "));

        applyFilterSort(s.context);
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"1", "3"}));
        // The replay builds the caption anew. If it added to the old text, each piece would now
        // appear twice.
        QCOMPARE(s.filterCaption, caption);
        QCOMPARE(s.ledger.TextMatrix(2, 3),
                 QStringLiteral("Sorted on: Name(ASC)       ") + caption);

        // Applying entry 1 on its own shows every row again.
        applyFilterSort(s.context, 1);
        // The base entry clears all earlier filtering: hidden lines return and the filter caption
        // shrinks to its label. That is what lets a full replay start from a known state.
        QCOMPARE(visibleColumn(s.ledger, 3).size(), 5);
        QCOMPARE(s.filterCaption, kFilterCaptionLabel);
    }

    void filterOnHiddenRows_addsTheHeadingWithoutAPiece()
    {
        LedgerState s;
        test::fillLedger(s.ledger, {{"Name", text::DataType::Text}}, {{"a"}, {"b"}});
        s.push(QString(), 2, "z", QString(), "Equal");
        QVERIFY(visibleColumn(s.ledger, 2).isEmpty());
        s.push(QString(), 2, "", QString(), "Equal");
        // With no visible line left to judge, the second entry adds its heading alone. On visible
        // lines the same entry would have written "=Null" after it.
        QCOMPARE(s.filterCaption, QStringLiteral("Filtered on: Name=Z  Name  "));
    }

    void sortWithEqualKeys_isStable()
    {
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Name", text::DataType::Text}, {"Seq", text::DataType::Numeric}},
                         {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"b", "5"}});
        s.push(QStringLiteral("A"), 2, QString(), QString(), QString());
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"2", "4", "1", "3", "5"}));
        s.push(QStringLiteral("D"), 2, QString(), QString(), QString());
        // The lines with equal names keep their order in a descending sort as well. Simply turning
        // the ascending result round would give 5, 3, 1, 4, 2.
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"1", "3", "5", "2", "4"}));
    }

    // A text column's sort orders its cells as texts, case ignored, also where some of
    // them read as numbers; equal texts keep their order both ways.
    void sortOnATextColumnOfNumbersAndTexts_ordersByText()
    {
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Ref", text::DataType::Text}, {"Seq", text::DataType::Numeric}},
                         {{"33", "1"},
                          {"*FEED", "2"},
                          {"b7", "3"},
                          {"", "4"},
                          {"*feed", "5"},
                          {"100", "6"},
                          {"B7", "7"},
                          {"4", "8"}});
        s.push(QStringLiteral("A"), 2, QString(), QString(), QString());
        // In order, the cells are the empty one, *FEED, *feed, 100, 33, 4, b7, B7. Read as
        // numbers, 4 would come before 33 and 100. The pairs that differ only in case stay as they
        // were loaded.
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"4", "2", "5", "6", "1", "8", "3", "7"}));
        s.push(QStringLiteral("D"), 2, QString(), QString(), QString());
        QCOMPARE(wholeColumn(s.ledger, 3), (QStringList{"3", "7", "8", "1", "6", "2", "5", "4"}));
    }

    // A ledger large enough to be judged in parts side by side: every line must get the
    // verdict of its own cell, also at the edges of the parts, and lines hidden by an
    // earlier entry stay hidden.
    // The comparisons by number on a numeric column read its kept values: they keep
    // exactly the lines that the readings of the texts keep (the whole text as a number,
    // else the number at its start; an empty cell passes only Not Equal).
    void numericComparisons_keepWhatTheTextsKeep()
    {
        // The cells cover separators, text after a number, no number at all, zero with a sign, and
        // sizes at the edge of a double. 9007199254740993 is 2^53 + 1, which a double cannot hold
        // exactly, so it shows whether both ways of reading round alike.
        const QStringList cells = {"1,234.50",
                                   "-0.01",
                                   "",
                                   "12 units",
                                   "abc",
                                   "7%",
                                   "0.1",
                                   "0.10",
                                   "1e3",
                                   "99999999999999999999.5",
                                   "-3",
                                   "9007199254740993",
                                   "9007199254740992",
                                   "0",
                                   "-0.00",
                                   "1234.5",
                                   "12"};
        const QStringList comparisons = {"Equal",           "Not Equal",
                                         "Less Than",       "Less Than or Equal",
                                         "Greater Than",    "Greater Than or Equal",
                                         "Between 2 Values"};
        const QStringList values = {
            "0.1", "-0.01", "1234.5", "12", "9007199254740992", "0", "90071992547409.93"};
        // This gives the expected reading of a text: the whole of it as a number, or else the
        // number at its start. The bytes are kept in a local because the view passed on does not
        // own them.
        const auto numberOf = [](const QString &text) {
            const QByteArray utf8 = text.toUtf8();
            const std::optional<double> whole = text::readNumber(QByteArrayView(utf8));
            return whole ? *whole : text::leadingNumber(QByteArrayView(utf8));
        };
        for (const QString &comparison : comparisons) {
            for (const QString &value : values) {
                // Each pair of comparison and value gets a new ledger, since lines hidden by one
                // entry would stay hidden for the next.
                LedgerState s;
                QList<QStringList> lines;
                for (const QString &cell : cells)
                    lines << QStringList{cell};
                test::fillLedger(s.ledger, {{QStringLiteral("Amount"), text::DataType::Numeric}},
                                 lines);
                const QString value2 = QStringLiteral("12");
                s.push(QString(), 2, value, value2, comparison);
                const double v1 = numberOf(value);
                const double v2 = numberOf(value2);
                QStringList expected;
                for (const QString &cell : cells) {
                    // An empty cell skips the block below, so this starting value is its final
                    // verdict: it passes Not Equal and no other comparison.
                    bool passes = comparison == QLatin1String("Not Equal");
                    if (!cell.isEmpty()) {
                        const double x = numberOf(cell);
                        // Between, the last branch, orders its bounds first: the value 1234.5 with
                        // the second value 12 gives the range from 12 to 1234.5, ends included.
                        if (comparison == QLatin1String("Equal"))
                            passes = x == v1;
                        else if (comparison == QLatin1String("Not Equal"))
                            passes = x != v1;
                        else if (comparison == QLatin1String("Less Than"))
                            passes = x < v1;
                        else if (comparison == QLatin1String("Less Than or Equal"))
                            passes = x <= v1;
                        else if (comparison == QLatin1String("Greater Than"))
                            passes = x > v1;
                        else if (comparison == QLatin1String("Greater Than or Equal"))
                            passes = x >= v1;
                        else
                            passes = x >= std::min(v1, v2) && x <= std::max(v1, v2);
                    }
                    if (passes)
                        expected << cell;
                }
                // The message names the comparison, the value and the cells found, because the
                // loops run as one test and QTest could not otherwise tell which pair failed.
                QVERIFY2(visibleColumn(s.ledger, 2) == expected,
                         qPrintable(comparison + QLatin1Char(' ') + value + QStringLiteral(": ") +
                                    visibleColumn(s.ledger, 2).join(QLatin1Char('|'))));
            }
        }
    }

    // A loaded column whose texts repeat is kept as a dictionary, whose distinct texts
    // are judged once each: every comparison, wildcard and case rule keeps the lines, and
    // writes the caption, that the same lines written cell by cell (kept as texts in
    // rows) give.
    void dictionaryColumns_filterAsTheirTexts()
    {
        // The same twenty texts serve the date, the text and the numeric column, so each type also
        // meets cells it cannot read. Several differ only in case or in how a number or date is
        // written, and #1, a?b and Pig* contain wildcard characters.
        const QStringList texts = {"Diesel",     "diesel",     "DIESEL 1", "École",    "école",
                                   "",           "12",         "12.0",     "1,234.50", "n/a",
                                   "01/02/2003", "1/2/2003",   "#1",       "a?b",      "Pig*",
                                   "3 units",    "31/12/2003", "Ü",        "-0.00",    "x y"};
        const QList<test::LedgerColumn> columns = {{"Date", text::DataType::Date},
                                                   {"Name", text::DataType::Text},
                                                   {"Qty", text::DataType::Numeric}};
        QList<QStringList> lines;
        // Three short lines and the heading line make up the four fixed rows set further down. The
        // two leading fields of each line fill the two fixed columns, so the data begins at row 4,
        // column 2, as in the written ledger.
        QByteArray csv = "t\nr\nf\nCode,Columns,Date,Name,Qty\n";
        // Fields are quoted because a text such as 1,234.50 holds a comma and would otherwise
        // split into two columns.
        const auto quoted = [](const QString &text) {
            return '"' + text.toUtf8().replace('"', "\"\"") + '"';
        };
        for (qsizetype i = 0; i < 400; ++i) {
            const QStringList line = {texts[i % texts.size()], texts[(i * 7) % texts.size()],
                                      texts[(i * 3 + 1) % texts.size()]};
            lines << line;
            csv += "4000,|1|," + quoted(line[0]) + ',' + quoted(line[1]) + ',' + quoted(line[2]) +
                   '\n';
        }
        const QStringList comparisons = {"Equal",
                                         "Not Equal",
                                         "Less Than",
                                         "Less Than or Equal",
                                         "Greater Than",
                                         "Greater Than or Equal",
                                         "Between 2 Values",
                                         "Is Null",
                                         "Is Not Null"};
        const QStringList values = {"diesel", "DIESEL*", "*sel*",  "?iesel",    "#*",
                                    "école",  "ÉCOLE",   "",       "12",        "1/2/2003",
                                    "n*",     "a?b",     "1234.5", "01/01/2003"};
        // Lines hidden by an earlier entry are not judged again: the second entry sees
        // either the lines of other names, or only those whose cell is empty.
        for (const bool emptyFirst : {false, true})
            for (int col = 2; col <= 4; ++col) {
                for (const QString &comparison : comparisons) {
                    for (const QString &value : values) {
                        // Both ledgers are rebuilt for each of the 2 x 3 x 9 x 14 = 756
                        // combinations, so hidden lines and captions cannot carry over.
                        LedgerState loaded, written;
                        loaded.ledger.loadDelimitedBytes(csv);
                        // The two ledgers must have the same number of lines. A spare empty row at
                        // the end would show up in the results of Is Null and Not Equal.
                        loaded.ledger.setRows(loaded.ledger.Rows() - 1);
                        loaded.ledger.setFixedRowCount(4);
                        loaded.ledger.setFixedColCount(2);
                        for (int c = 0; c < columns.size(); ++c) {
                            loaded.ledger.setColDataType(2 + c, columns[c].type);
                            // Entries find their column by key, so the loaded columns need keys
                            // before a step is pushed. They get their position as text.
                            loaded.ledger.setColumnKey(2 + c, QString::number(2 + c));
                        }
                        loaded.ledger.setRowHidden(2, true);
                        // This check and its opposite below guard the test itself. If both ledgers
                        // stored their cells the same way, the comparison would prove nothing.
                        QVERIFY(loaded.ledger.dictionary(col));
                        test::fillLedger(written.ledger, columns, lines);
                        QVERIFY(!written.ledger.dictionary(col));
                        for (LedgerState *s : {&loaded, &written}) {
                            if (emptyFirst)
                                s->push(QString(), col, QString(), QString(),
                                        QStringLiteral("Is Null"));
                            else
                                s->push(QString(), 3, QStringLiteral("PIG*"), QString(),
                                        QStringLiteral("Not Equal"));
                            // The second value matters to Between 2 Values, where it is the other
                            // bound.
                            s->push(QString(), col, value, QStringLiteral("31/12/2003"),
                                    comparison);
                        }
                        const QString what = QString::number(col) + QLatin1Char(' ') + comparison +
                                             QLatin1Char(' ') + value;
                        QVERIFY2(visibleColumn(loaded.ledger, col) ==
                                     visibleColumn(written.ledger, col),
                                 qPrintable(what));
                        // The visible lines can agree while the captions differ, so the captions
                        // are compared separately.
                        QVERIFY2(loaded.filterCaption == written.filterCaption,
                                 qPrintable(what + QStringLiteral(": ") + loaded.filterCaption +
                                            QStringLiteral(" / ") + written.filterCaption));
                    }
                }
            }
    }

    void largeLedger_eachLineJudgedByItsOwnCell()
    {
        LedgerState s;
        constexpr int kLines = 200'003;
        test::fillLedger(s.ledger,
                         {{"Name", text::DataType::Text}, {"Amount", text::DataType::Numeric}}, {});
        s.ledger.setRows(4 + kLines);
        const QString names[] = {"alpha", "beta", "Gamma"};
        // Every eleventh amount is empty and the others run from -3 to 3. Together with the names,
        // which repeat every three lines, the pattern comes round only after 3 x 7 x 11 = 231
        // lines, so a verdict given to a neighbouring line would show.
        const auto amountOf = [](int i) {
            return i % 11 == 0 ? QString() : QString::number(i % 7 - 3);
        };
        for (int i = 0; i < kLines; ++i) {
            s.ledger.setTextMatrix(4 + i, 2, names[i % 3]);
            s.ledger.setTextMatrix(4 + i, 3, amountOf(i));
        }
        s.push(QString(), 2, QStringLiteral("b*"), QString(), QStringLiteral("Not Equal"));
        s.push(QString(), 3, QStringLiteral("0"), QString(), QStringLiteral("Greater Than"));
        int wrong = 0;
        int shown = 0;
        for (int i = 0; i < kLines; ++i) {
            const bool passes = i % 3 != 1 && i % 11 != 0 && i % 7 - 3 > 0;
            shown += passes ? 1 : 0;
            // Hidden and expected to pass are opposites, so a line where the two are equal is
            // wrong, whichever way round. Counting the errors avoids 200,003 separate checks.
            wrong += s.ledger.RowHidden(4 + i) == passes ? 1 : 0;
        }
        QCOMPARE(wrong, 0);
        // The formula must expect some visible lines; otherwise a grid with everything hidden
        // would pass too.
        QVERIFY(shown > 0);
        QCOMPARE(s.filterCaption, QStringLiteral("Filtered on: Name<>B*  Amount>0  "));
    }

    // A replay skips the sort when the lines already stand in its order; one pair out of
    // order, at the start, in the middle (where the checking parts meet) or at the end,
    // must still be sorted.
    void largeLedger_onePairOutOfOrderIsSorted()
    {
        constexpr int kLines = 200'001;
        // The positions are 0, 100,000 and 199,999. The last one swaps the final two lines, the
        // latest pair there is.
        for (const int swapAt : {0, (kLines - 1) / 2, kLines - 2}) {
            LedgerState s;
            test::fillLedger(s.ledger, {{"Amount", text::DataType::Numeric}}, {});
            s.ledger.setRows(4 + kLines);
            // The values fall from 200,001 to 1, so the column already stands in the descending
            // order the entry asks for. The swap below is then the only disorder.
            for (int i = 0; i < kLines; ++i)
                s.ledger.setTextMatrix(4 + i, 2, QString::number(kLines - i));
            const QString first = s.ledger.TextMatrix(4 + swapAt, 2);
            s.ledger.setTextMatrix(4 + swapAt, 2, s.ledger.TextMatrix(5 + swapAt, 2));
            s.ledger.setTextMatrix(5 + swapAt, 2, first);
            s.push(QStringLiteral("D"), 2, QString(), QString(), QString());
            int misplaced = 0;
            for (int i = 0; i < kLines; ++i)
                misplaced += s.ledger.TextMatrix(4 + i, 2) != QString::number(kLines - i) ? 1 : 0;
            QCOMPARE(misplaced, 0);
        }
    }

    // An entry without a usable column must have no effect at all: no sort, no hidden line and no
    // caption piece.
    void entryOnAColumnOutsideTheGrid_changesNoRow()
    {
        LedgerState s;
        test::fillLedger(s.ledger, {{"Name", text::DataType::Text}}, {{"b"}, {"a"}});
        s.push(QStringLiteral("A"), 99, QStringLiteral("a"), QString(), QStringLiteral("Equal"));
        s.push(QStringLiteral("D"), -1, QStringLiteral("a"), QString(), QStringLiteral("Equal"));
        // So is an entry whose key no column carries, whatever its position says.
        s.stack.currentFilter = test::entry("D", 2, "a", QString(), "Equal");
        // Position 2 exists but no column has the key 9. The key decides, so the entry must not
        // fall back to the position.
        s.stack.currentFilter.columnKey = QStringLiteral("9");
        // pushFilter only stores the entry. Passing the entry count next applies that newest entry
        // alone, without a replay.
        s.stack.pushFilter();
        applyFilterSort(s.context, s.stack.entryCount());
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"b", "a"}));
        QCOMPARE(s.filterCaption, kFilterCaptionLabel);
        applyFilterSort(s.context);
        // The replay passes over the three entries without a column and still carries out the base
        // sort.
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"a", "b"}));
    }

    // Steps taken, the columns moved as a layout or "Display All Columns" moves them,
    // then a replay and Back to the base entry: each entry sorts, filters, captions and
    // reports on the column that carries its key now, as on columns that never moved,
    // and the slots' texts still say where each step was taken.
    void replay_followsTheColumnsKeys_data()
    {
        QTest::addColumn<QList<QPoint>>("moves"); // from and to of each column move
        QTest::newRow("in place") << QList<QPoint>{};
        // Each point gives a column's old position and its new one. Here Name moves in front of
        // Date.
        QTest::newRow("name first") << QList<QPoint>{{3, 2}};
        QTest::newRow("date last") << QList<QPoint>{{2, 4}};
        // The first move gives Amount, Date, Name; the second takes Name from 4 to 3 and gives
        // Amount, Name, Date.
        QTest::newRow("reversed") << QList<QPoint>{{4, 2}, {4, 3}};
    }

    void replay_followsTheColumnsKeys()
    {
        QFETCH(QList<QPoint>, moves);
        LedgerState s;
        test::fillLedger(s.ledger,
                         {{"Date", text::DataType::Date},
                          {"Name", text::DataType::Text},
                          {"Amount", text::DataType::Numeric}},
                         {{"03/01/2020", "Smith", "100"},
                          {"01/01/2020", "Jones", "100"},
                          {"02/01/2020", "Smith", "40"},
                          {"04/01/2020", "Brown", "250"}});
        // The base entry is tied to the Date column's key while that column is still at position
        // 2. This has to happen before the columns move.
        s.stack.resetFilterStack(s.ledger.ColumnKey(2));
        s.push(QString(), 3, QStringLiteral("Smith"), QString(), QStringLiteral("Not Equal"));
        s.push(QStringLiteral("D"), 4, QString(), QString(), QString());
        for (const QPoint &move : moves)
            s.ledger.MoveColumn(move.x(), move.y());
        // Finds where a column stands now, so the checks below hold for each set of moves.
        const auto columnOf = [&](const char *key) {
            return s.ledger.columnOfKey(QString::fromLatin1(key));
        };
        QStringList reports;
        s.context.host.stepApplied = [&reports](const StepReport &report) {
            reports << QStringLiteral("%1 %2|%3|%4")
                           .arg(report.index)
                           .arg(report.heading, report.sortWords, report.filterWords);
        };

        applyFilterSort(s.context);
        // Not Equal Smith leaves Jones with 100 and Brown with 250, and the descending sort on
        // Amount puts Brown first.
        QCOMPARE(visibleColumn(s.ledger, columnOf("3")), (QStringList{"Brown", "Jones"}));
        QCOMPARE(s.ledger.TextMatrix(2, 2),
                 QStringLiteral("Sorted on: Amount(DESC)       Filtered on: Name<>SMITH  "));
        // Each report carries the sort caption in force after its entry.
        QCOMPARE(reports, (QStringList{"1 Date|Sorted on: Date(ASC)|",
                                       "2 Name|Sorted on: Date(ASC)|Name<>SMITH",
                                       "3 Amount|Sorted on: Amount(DESC)|"}));
        // The slots are sort, position, first value, second value and comparison. The position
        // stays the one at the time of the step, even when the column has since moved.
        QCOMPARE(s.stack.entryText(2), QStringLiteral(" |3|Smith||Not Equal"));
        QCOMPARE(s.stack.entryText(3), QStringLiteral("D|4|||"));

        s.stack.truncateToBase();
        applyFilterSort(s.context);
        QCOMPARE(wholeColumn(s.ledger, columnOf("2")),
                 (QStringList{"01/01/2020", "02/01/2020", "03/01/2020", "04/01/2020"}));
        QCOMPARE(s.ledger.TextMatrix(2, 2), QStringLiteral("Sorted on: Date(ASC)       "));
        QCOMPARE(s.stack.entryText(1), QStringLiteral("A|2|||"));
    }

    void ledgerWithoutLines_isHarmless()
    {
        LedgerState s;
        test::fillLedger(s.ledger, {{"Name", text::DataType::Text}}, {});
        s.push(QString(), 2, QStringLiteral("a"), QString(), QStringLiteral("Equal"));
        applyFilterSort(s.context);
        // No row to compare: the heading without a piece.
        QCOMPARE(s.ledger.TextMatrix(2, 2),
                 QStringLiteral("Sorted on: Name(ASC)       Filtered on: Name  "));
    }

    // Each applied entry is reported with the rows it kept and removed, the sort caption
    // in force and the amounts it removed from every tally column; a replay reports
    // every entry again, in order, with the same counts, and leaves the grid as an
    // unreported replay does. A sort of "No" leaves the caption's sort in force.
    void stepReports_countWhatEachEntryRemoved()
    {
        // The names repeat in different case, and the amounts include empty cells and cells that
        // are no number, one such cell in each amount column.
        const QList<QStringList> lines = {
            {"PIG FEED", "100.10", "20.02"}, {"Diesel", "-20.05", "x"},
            {"Pig feed", "1,000.00", "200"}, {"Seed", "", "1"},
            {"Diesel", "n/a", "-4.01"},      {"Seed", "5", ""}};
        const QList<test::LedgerColumn> columns = {{"Name", text::DataType::Text},
                                                   {"Net", text::DataType::Numeric},
                                                   {"VAT", text::DataType::Numeric}};
        LedgerState s;
        test::fillLedger(s.ledger, columns, lines);
        s.ledger.readNumbers();
        std::vector<StepReport> reports;
        // These are column positions. A report lists its removed amounts in this same order, Net
        // before VAT.
        s.context.tallyColumns = {3, 4};
        s.context.host.stepApplied = [&](const StepReport &r) { reports.push_back(r); };

        s.push(QStringLiteral("D"), 3, QString(), QString(), QString());
        s.push(QString(), 2, QStringLiteral("pig feed"), QString(), QStringLiteral("Not Equal"));
        s.push(QStringLiteral("N"), 2, QStringLiteral("Diesel"), QString(),
               QStringLiteral("Not Equal"));
        // By the kept values: the empty Net fails.
        s.push(QString(), 3, QStringLiteral("0"), QString(), QStringLiteral("Greater Than"));
        struct Expected
        {
            int index;
            QString sort;
            QString filter;
            int shownBefore;
            int removed;
            QStringList amounts; // sum, unread cells and the first of them, a column each
        };
        // Entry 3 removes both pig feed lines: 100.10 + 1,000.00 and 20.02 + 200. Entry 4 removes
        // the Diesel lines, where n/a and x are counted as unread and left out of the sums. Entry
        // 5 removes the line with an empty Net; an empty cell adds nothing and is not counted as
        // unread.
        const QList<Expected> expected = {
            {2, "Sorted on: Net(DESC)", "", 6, 0, {"0.00 0 ", "0.00 0 "}},
            {3, "Sorted on: Net(DESC)", "Name<>PIG FEED", 6, 2, {"1,100.10 0 ", "220.02 0 "}},
            {4, "Sorted on: Net(DESC)", "Name<>DIESEL", 4, 2, {"-20.05 1 n/a", "-4.01 1 x"}},
            {5, "Sorted on: Net(DESC)", "Net>0", 2, 1, {"0.00 0 ", "1.00 0 "}},
        };
        // A failed QCOMPARE returns only from this lambda. The test goes on to the next report,
        // but the failure is still recorded.
        const auto check = [&](const StepReport &r, const Expected &e) {
            QCOMPARE(r.index, e.index);
            QCOMPARE(r.sortWords, e.sort);
            QCOMPARE(r.filterWords, e.filter);
            QCOMPARE(r.shownBefore, e.shownBefore);
            QCOMPARE(r.removed, e.removed);
            QStringList amounts;
            for (const AmountTally &tally : r.removedAmounts)
                amounts << QStringLiteral("%1 %2 %3")
                               .arg(text::formatAmount(tally.sum.value()))
                               .arg(tally.unread)
                               .arg(tally.firstUnread);
            QCOMPARE(amounts, e.amounts);
        };
        // The number of reports is checked first because a wrong count ends the test here, before
        // the loop could read past the end.
        QCOMPARE(int(reports.size()), 4);
        for (int i = 0; i < 4; ++i)
            check(reports[std::size_t(i)], expected[i]);
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"5"}));

        reports.clear();
        applyFilterSort(s.context);
        QCOMPARE(int(reports.size()), 5);
        QCOMPARE(reports[0].index, 1);
        QCOMPARE(reports[0].sortWords, QStringLiteral("Sorted on: Name(ASC)"));
        QCOMPARE(reports[0].shownBefore, 6);
        QCOMPARE(reports[0].removed, 0);
        // The replay also reports the base entry, so each expected report now stands one place
        // later.
        for (int i = 0; i < 4; ++i)
            check(reports[std::size_t(i) + 1], expected[i]);
        QVERIFY(s.ledger.TextMatrix(2, 2).startsWith(QStringLiteral("Sorted on: Net(DESC)")));

        // Without a host that listens, the same replay leaves the same grid.
        LedgerState quiet;
        test::fillLedger(quiet.ledger, columns, lines);
        // The copy starts at 2 because the new state already has its own base entry. readFilter
        // loads an entry into currentFilter, from where it is copied and pushed without being
        // applied.
        for (int i = 2; i <= s.stack.entryCount(); ++i) {
            s.stack.readFilter(i);
            quiet.stack.currentFilter = s.stack.currentFilter;
            quiet.stack.pushFilter();
        }
        applyFilterSort(quiet.context);
        QCOMPARE(wholeColumn(quiet.ledger, 3), wholeColumn(s.ledger, 3));
        QCOMPARE(visibleColumn(quiet.ledger, 3), visibleColumn(s.ledger, 3));
        QCOMPARE(quiet.ledger.TextMatrix(2, 2), s.ledger.TextMatrix(2, 2));
    }

    // A ledger large enough to be judged in parts side by side: the removed amounts of
    // the parts add up exactly.
    void stepReports_largeLedgerAddsTheRemovedAmountsExactly()
    {
        LedgerState s;
        constexpr int kLines = 300000;
        QList<QStringList> lines;
        lines.reserve(kLines);
        // Every third line, starting with the first, is a "drop" line. That makes 100,000 lines of
        // 0.10, or 10,000.00 in all, while the kept lines hold 7 so that a wrongly counted one
        // would change the sum visibly.
        for (int i = 0; i < kLines; ++i)
            lines.append({i % 3 ? QStringLiteral("keep") : QStringLiteral("drop"),
                          i % 3 ? QStringLiteral("7") : QStringLiteral("0.10")});
        test::fillLedger(s.ledger,
                         {{"Name", text::DataType::Text}, {"Net", text::DataType::Numeric}}, lines);
        std::vector<StepReport> reports;
        s.context.tallyColumns = {3};
        s.context.host.stepApplied = [&](const StepReport &r) { reports.push_back(r); };
        s.push(QString(), 2, QStringLiteral("drop"), QString(), QStringLiteral("Not Equal"));
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(reports[0].removed, kLines / 3);
        QCOMPARE(text::formatAmount(reports[0].removedAmounts.at(0).sum.value()),
                 QStringLiteral("10,000.00"));
        // The counts in the report must agree with the grid: lines shown before, less lines
        // removed, are the lines visible now.
        QCOMPARE(reports[0].shownBefore - reports[0].removed, visibleColumn(s.ledger, 2).size());
    }

    void listValues_readBackThroughTheStack()
    {
        // The values hold the characters that could break the joined text: the bar, the backslash,
        // a line break, an empty value, and a backslash at the very end.
        const QStringList values{"a|b", "c\\d", "line\nfeed", "", "\\"};
        const QString joined = joinListValues(values);
        QCOMPARE(splitListValues(joined), values);
        FilterEntry e = test::entry(" ", 2, joined, "", Comparison::IsOneOf);
        // An entry's text also separates its slots with bars, so a joined list full of them must
        // come back as one value and not spill into the next slot.
        QCOMPARE(FilterEntry::fromText(e.toText()), e);
        // The dialog keeps its nine comparisons.
        QCOMPARE(Comparison::all().size(), 9);
        QVERIFY(!Comparison::all().contains(Comparison::IsOneOf));
        QVERIFY(!Comparison::all().contains(Comparison::InBand));
    }

    // The Possible Duplicates step keeps the lines of the groups its rule finds among
    // the lines shown before it, and finds them again when the stack replays.
    void possibleDuplicates_keepsTheGroupsFoundInTheLinesShownBefore()
    {
        const QList<QStringList> lines = {
            {"01/03/2024", "ACME", "100.00"}, {"05/03/2024", "ACME", "100"},
            {"02/03/2024", "BETA", "100.00"}, {"09/03/2024", "ACME", "100.00"},
            {"10/03/2024", "GAMMA", "50.00"}, {"12/03/2024", "GAMMA", "50.00"},
            {"20/03/2024", "GAMMA", "50.01"}};
        const QList<test::LedgerColumn> columns = {{"Date", text::DataType::Date},
                                                   {"Supplier", text::DataType::Text},
                                                   {"Amount", text::DataType::Numeric}};
        // Lines belong together when Supplier and Amount, columns 3 and 4, agree and their dates
        // in column 2 lie within seven days.
        const duplicates::Rule rule{duplicates::RuleKind::WithinDays, {3, 4}, 2, 4, 7};
        const QString piece = QStringLiteral("Possible duplicates: Supplier, Amount within 7 days");
        LedgerState s;
        test::fillLedger(s.ledger, columns, lines);
        std::vector<StepReport> reports;
        s.context.tallyColumns = {4};
        s.context.host.stepApplied = [&](const StepReport &r) { reports.push_back(r); };
        // The three parts are the rules, the one group to keep (none given, so all groups) and
        // whether groups marked as no duplicates are kept too.
        applyDuplicatesStep(s.context, {{rule}, std::nullopt, false});
        // ACME 01/03, 05/03, 09/03 (a chain of 4 days each) and GAMMA 10/03, 12/03.
        QCOMPARE(visibleColumn(s.ledger, 2), (QStringList{"01/03/2024", "05/03/2024", "09/03/2024",
                                                          "10/03/2024", "12/03/2024"}));
        QCOMPARE(s.filterCaption, kFilterCaptionLabel + piece + "  ");
        QCOMPARE(s.stack.currentFilter.comparison, Comparison::PossibleDuplicates);
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(reports[0].filterWords, piece);
        QCOMPARE(reports[0].shownBefore, 7);
        // BETA has no partner, and GAMMA's 50.01 differs from 50.00. The two lines removed add up
        // to 100.00 + 50.01. ACME's 100 and 100.00 do count as the same amount.
        QCOMPARE(reports[0].removed, 2);
        QCOMPARE(text::formatAmount(reports[0].removedAmounts[0].sum.value()),
                 QStringLiteral("150.01"));
        const FilterEntry step = s.stack.entry(2);
        // The step has to survive being written as text and read back, or a replay from a stored
        // stack would search by another rule.
        QVERIFY(FilterEntry::fromText(step.toText()).value2 == step.value2);

        // Back shows every line again.
        removeAFilter(s.context);
        QCOMPARE(visibleColumn(s.ledger, 2).size(), 7);

        // A filter before the step hides 05/03: ACME 01/03 and 09/03 are 8 days apart.
        LedgerState t;
        test::fillLedger(t.ledger, columns, lines);
        t.push(QString(), 2, "05/03/2024", QString(), "Not Equal");
        t.stack.currentFilter = step;
        t.stack.pushFilter();
        // The first pass applies entry 3 alone on the lines already filtered; the second replays
        // the whole stack. Both must search only the lines the date filter left, where GAMMA's two
        // lines are 2 days apart and still a group.
        for (const std::optional<int> add : {std::optional<int>(3), std::optional<int>()}) {
            applyFilterSort(t.context, add);
            QCOMPARE(visibleColumn(t.ledger, 2), (QStringList{"10/03/2024", "12/03/2024"}));
            QCOMPARE(t.filterCaption, kFilterCaptionLabel + "Date<>05/03/2024  " + piece + "  ");
        }

        // A step of one group keeps that group alone; its piece names the group.
        LedgerState u;
        test::fillLedger(u.ledger, columns, lines);
        // The key joins the supplier, the amount and the first date with a separator character.
        // The literal is cut after each \x1f because a hex escape takes in all hex digits that
        // follow: \x1f50 would be read as one escape.
        const QString gammaKey = QStringLiteral("GAMMA\x1f"
                                                "50\x1f"
                                                "10/03/2024");
        // duplicatesEntry only builds the entry, so it is pushed by hand and takes effect with the
        // replay below.
        u.stack.currentFilter = duplicatesEntry(u.ledger, {{rule}, gammaKey, false});
        u.stack.pushFilter();
        applyFilterSort(u.context);
        QCOMPARE(visibleColumn(u.ledger, 2), (QStringList{"10/03/2024", "12/03/2024"}));
        QCOMPARE(u.filterCaption, kFilterCaptionLabel + piece + ": GAMMA, 50, 10/03/2024  ");

        // A group marked "not a duplicate" is left out, unless the step keeps the marked.
        const auto gamma = [](const duplicates::Rule &, const duplicates::Group &g) {
            // The texts of a group start with the supplier, the first column the rule compares, so
            // this marks the GAMMA group.
            return g.texts.front() == QStringLiteral("GAMMA");
        };
        s.context.host.duplicateMarked = gamma;
        applyDuplicatesStep(s.context, {{rule}, std::nullopt, false});
        QCOMPARE(visibleColumn(s.ledger, 2),
                 (QStringList{"01/03/2024", "05/03/2024", "09/03/2024"}));
        // The step is taken off first. Otherwise the next one would search only the three ACME
        // lines still shown and could not find GAMMA again.
        removeAFilter(s.context);
        applyDuplicatesStep(s.context, {{rule}, std::nullopt, true});
        QCOMPARE(visibleColumn(s.ledger, 2).size(), 5);
        // The caption says that marked groups are included, since the same rule without that
        // choice shows fewer lines.
        QCOMPARE(s.filterCaption, kFilterCaptionLabel + piece + " (marked groups too)  ");

        // A step whose columns are gone filters nothing.
        u.ledger.setColumnKey(3, QStringLiteral("moved away"));
        // The rule looks for Supplier by its old key and no longer finds it. One missing column is
        // enough to skip the step, caption included, even though Date and Amount are still there.
        applyFilterSort(u.context);
        QCOMPARE(visibleColumn(u.ledger, 2).size(), 7);
        QCOMPARE(u.filterCaption, kFilterCaptionLabel);
    }

    void captionRowText_leavesOutLabelsAlone()
    {
        // A label without anything after it is not shown, so only the six separating spaces
        // remain.
        QCOMPARE(captionRowText(kSortCaptionLabel, kFilterCaptionLabel), QStringLiteral("      "));
        // The filter label here lacks its trailing space and is still recognised as a label alone.
        QCOMPARE(
            captionRowText(QStringLiteral("Sorted on: X(ASC) "), QStringLiteral("Filtered on:")),
            QStringLiteral("Sorted on: X(ASC)       "));
    }
};

// QTEST_MAIN supplies main and runs the slots. Because the class with Q_OBJECT is defined in a
// .cpp, the code moc generates for it has to be included after the class, as the last line does.
QTEST_MAIN(TestFilterEngine)
#include "tst_filterengine.moc"
