/*
 * Checks the sorting of a report grid on one column, and the search for the section around a row,
 * where coloured rows divide the sections. fillLevel builds a grid from pairs of row type and
 * value, and Level joins such a grid to the context that sortLevel takes. The sort tests set the
 * clicked row and the context, call sortLevel, then read back the column, the caption and the
 * heading rows. The number separators are set once, before the first test, as the cell texts are
 * read with them.
 */
#include "filtering/levelsort.h"
#include "ledgerfixture.h"
#include "testsupport.h"
#include "text/values.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::filtering;

namespace {

// A level grid: rows 0 to 3 headings (titles in row 3), columns 0 to 4 the row type,
// drill flag, code and two texts, column 5 on the values. Each line gives the row type
// and the value of column 5; "Group" rows are coloured light grey across the row, and
// the last line is the report's final row.
void fillLevel(GridModel &grid, const QList<QPair<QString, QString>> &lines,
               const QString &heading = QStringLiteral("Month 1"))
{
    grid.setCols(7);
    // Line i of the list stands in row 4 + i, below the four heading rows; the clicked rows and
    // section bounds in the tests count that way.
    grid.setRows(4 + int(lines.size()));
    grid.setFixedRowCount(4);
    grid.setFixedColCount(5);
    grid.setTextMatrix(3, 5, heading);
    grid.setTextMatrix(3, 6, QStringLiteral("Month 2"));
    // Hidden at the start so that a test can tell whether the sort got as far as showing its
    // caption row.
    grid.setRowHidden(2, true);
    for (int i = 0; i < lines.size(); ++i) {
        const int row = 4 + i;
        grid.setTextMatrix(row, 0, lines[i].first);
        grid.setTextMatrix(row, 3, QStringLiteral("line %1").arg(i));
        grid.setTextMatrix(row, 5, lines[i].second);
        if (lines[i].first == u"Group")
            grid.setBackColour(row, 0, row, 6, Colour::LightGrey);
    }
}

// The context refers to menuRow and caption instead of copying them: a test sets menuRow after
// construction and reads the caption after the sort. Both must therefore be declared before the
// context, and the context of a copied Level would still refer to the first one's members.
struct Level
{
    GridModel grid;
    int menuRow = 4;
    QString caption;
    LevelSortContext context{menuRow, 5, false, caption, QStringLiteral("1")};
};

} // namespace

class TestLevelSort final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    void withoutSections_sortsAllButTheLastRowInOnePass()
    {
        Level l;
        // The final "1" would come second in an ascending sort; it stays at the bottom because the
        // last row is left out.
        fillLevel(
            l.grid,
            {{"Code", "30"}, {"Code", "-5"}, {"Code", "100"}, {"Code", "7"}, {"Formula", "1"}});
        l.grid.setBackColour(5, 5, Colour::Yellow); // the cursor highlight
        l.menuRow = 6;
        QVERIFY(sortLevel(QLatin1Char('A'), l.grid, l.context));
        // The order is numeric: as texts, "100" would come before "30" and "7".
        QCOMPARE(test::wholeColumn(l.grid, 5), (QStringList{"-5", "7", "30", "100", "1"}));
        QCOMPARE(l.caption, QStringLiteral("Sorted by Month 1 (Ascending)"));
        // The caption goes into row 2 of the columns after the fixed ones, here 5 and 6, so column
        // 4 stays empty.
        for (int c = 5; c < 7; ++c)
            QCOMPARE(l.grid.TextMatrix(2, c), l.caption);
        QVERIFY(l.grid.TextMatrix(2, 4).isEmpty());
        QVERIFY(!l.grid.RowHidden(2));
        // The cursor ends on the first data row of the sorted column, not on row 6 where the menu
        // was opened.
        QCOMPARE(l.grid.CursorRow(), 4);
        QCOMPARE(l.grid.CursorCol(), 5);
        // The highlight set on row 5 must be gone from the whole column, and not just have moved
        // along with its row.
        for (int r = 4; r < l.grid.Rows(); ++r)
            QVERIFY(l.grid.backColour(r, 5) != Colour::Yellow);
    }

    void allSections_sortsEachSectionAndKeepsColouredRows()
    {
        Level l;
        fillLevel(l.grid, {{"Code", "3"},
                           {"Code", "1"},
                           {"Code", "2"},
                           {"Group", "50"},
                           {"Code", "9"},
                           {"Code", "8"},
                           {"Group", "40"},
                           {"Code", "6"},
                           {"Code", "4"},
                           {"Formula", "0"}});
        l.context.hasSections = true;
        l.menuRow = 12; // a row of the last section: the whole report is sorted anyway
        // The last argument asks for every section; the call without it, in the next test, sorts
        // just the clicked one.
        QVERIFY(sortLevel(QLatin1Char('D'), l.grid, l.context, true));
        // Rows 4 to 6 go from 3, 1, 2 to 3, 2, 1, while the coloured 50 and 40 keep their places
        // though they are the largest values.
        QCOMPARE(test::wholeColumn(l.grid, 5),
                 (QStringList{"3", "2", "1", "50", "9", "8", "40", "6", "4", "0"}));
        QCOMPARE(test::wholeColumn(l.grid, 0)[3], QStringLiteral("Group"));
        QCOMPARE(test::wholeColumn(l.grid, 0)[6], QStringLiteral("Group"));
        QCOMPARE(l.caption, QStringLiteral("Sorted by Month 1 (Descending)"));
    }

    void justThisSection_sortsOnlyTheClickedSection()
    {
        Level l;
        fillLevel(l.grid, {{"Code", "3"},
                           {"Code", "1"},
                           {"Group", "50"},
                           {"Code", "9"},
                           {"Code", "8"},
                           {"Code", "10"},
                           {"Group", "40"},
                           {"Code", "6"},
                           {"Code", "4"},
                           {"Formula", "0"}});
        l.context.hasSections = true;
        l.menuRow = 8; // "8", in the second section
        QVERIFY(sortLevel(QLatin1Char('A'), l.grid, l.context));
        // Only 9, 8, 10 in rows 7 to 9 change, to 8, 9, 10; the first section keeps its 3, 1 and
        // the caption says that the sort is partial.
        QCOMPARE(test::wholeColumn(l.grid, 5),
                 (QStringList{"3", "1", "50", "8", "9", "10", "40", "6", "4", "0"}));
        QCOMPARE(l.caption, QStringLiteral("Partially Sorted by Month 1 (Ascending)"));
    }

    void findSection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("more");
        // Rows: 4 Code, 5 Code, 6 Group, 7 Code, 8 Code, 9 Formula (last, uncoloured).
        QTest::newRow("first section") << 5 << 4 << 5 << true;
        // A coloured row belongs to neither neighbour: asked for row 6, the search gives row 6
        // alone.
        QTest::newRow("coloured row alone") << 6 << 6 << 6 << true;
        // The uncoloured final row counts as part of the section, and the flag is true here as
        // well.
        QTest::newRow("last section reaches the final row") << 7 << 7 << 9 << true;
    }

    void findSection()
    {
        QFETCH(int, row);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, more);
        GridModel grid;
        fillLevel(grid, {{"Code", "1"},
                         {"Code", "2"},
                         {"Group", "3"},
                         {"Code", "4"},
                         {"Code", "5"},
                         {"Formula", "6"}});
        // The namespace is needed because this slot has the same name and hides the function. The
        // parentheses keep the macro from splitting its arguments at the commas in the braces.
        QCOMPARE(filtering::findSection(grid, row), (Section{first, last, more}));
    }

    void findSection_endingBeforeAColouredFinalRow_hasNoMoreSections()
    {
        GridModel grid;
        // Rows 4 to 7, with 5 and 7 coloured: the section of row 6 is that row alone, and as
        // nothing but the coloured final row follows, the flag is false.
        fillLevel(grid, {{"Code", "1"}, {"Group", "3"}, {"Code", "4"}, {"Group", "6"}});
        QCOMPARE(filtering::findSection(grid, 6), (Section{6, 6, false}));
    }

    void sortSetting_followsTheFirstDataCell_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<int>("type");
        // Read as numbers, 9 comes before 10 and 100, and the column's type stays Empty.
        QTest::newRow("numbers") << QStringList{"10", "9", "100", "end"}
                                 << QStringList{"9", "10", "100", "end"}
                                 << int(text::DataType::Empty);
        // The day comes first: 15 January 2020 sorts before 1 February 2020, where a text order
        // would put "01/02/2020" in front. The column is left with the Date type.
        QTest::newRow("dates") << QStringList{"01/02/2020", "15/01/2020", "02/01/2021", "end"}
                               << QStringList{"15/01/2020", "01/02/2020", "02/01/2021", "end"}
                               << int(text::DataType::Date);
        QTest::newRow("empty first cell sorts as text")
            << QStringList{"", "b", "A", "end"} << QStringList{"", "A", "b", "end"}
            << int(text::DataType::Empty);
    }

    void sortSetting_followsTheFirstDataCell()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, sorted);
        QFETCH(int, type);
        Level l;
        QList<QPair<QString, QString>> lines;
        for (const QString &c : cells)
            lines.append({QStringLiteral("Code"), c});
        // The empty heading makes the caption fall back on the word "Title", checked below.
        fillLevel(l.grid, lines, QString());
        QVERIFY(sortLevel(QLatin1Char('A'), l.grid, l.context));
        QCOMPARE(test::wholeColumn(l.grid, 5), sorted);
        QCOMPARE(l.grid.ColDataType(5), type);
        QCOMPARE(l.caption, QStringLiteral("Sorted by Title (Ascending)"));
    }

    void unknownTag_saysBorkedAndChangesNothing()
    {
        // Stands before the sort so that it is there to record the message box.
        test::RecordingMessages messages;
        Level l;
        fillLevel(l.grid, {{"Code", "3"}, {"Code", "1"}, {"Formula", "0"}});
        l.context.tag = QStringLiteral("7");
        QVERIFY(!sortLevel(QLatin1Char('A'), l.grid, l.context));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("borked")});
        QCOMPARE(messages.boxes.first().title, kDefaultTitle);
        QCOMPARE(test::wholeColumn(l.grid, 5), (QStringList{"3", "1", "0"}));
        // The caption row is still hidden, so the tag is refused before the headings are touched.
        QVERIFY(l.grid.RowHidden(2));
    }
};

QTEST_MAIN(TestLevelSort)
#include "tst_levelsort.moc"
