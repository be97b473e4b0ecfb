// The grid's rows of texts at their edges: each case changes a grid and a plain copy of
// its cells the same way, then every cell of the grid must read as the copy's.
#include "grid/gridmodel.h"
#include "grid/gridtexts.h"
#include "text/columntype.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace tabulo;

namespace {

// A grid and the texts it must hold, changed together.
struct Mirror
{
    GridModel grid;
    QList<QList<QByteArray>> cells; // row by row, each row as wide as the grid

    void load(const QByteArray &csv, int rows, int cols)
    {
        grid.loadDelimitedBytes(csv);
        QCOMPARE(grid.Rows(), rows);
        QCOMPARE(grid.Cols(), cols);
        cells.clear();
        for (int r = 0; r < rows; ++r) {
            QList<QByteArray> row;
            for (int c = 0; c < cols; ++c)
                row << grid.textUtf8(r, c).toByteArray();
            cells << row;
        }
    }
    void set(int row, int col, const QByteArray &text)
    {
        grid.setTextUtf8(row, col, text);
        cells[row][col] = text;
    }
    void setCols(int cols)
    {
        grid.setCols(cols);
        for (QList<QByteArray> &row : cells)
            row.resize(cols);
    }
    void setRows(int rows)
    {
        grid.setRows(rows);
        cells.resize(rows, QList<QByteArray>(grid.Cols()));
    }
    // Trims the spaces before every text of the column, through the grid's own pass.
    void trimFront(int col)
    {
        const auto trimmed = [](QByteArrayView text) -> std::optional<QByteArray> {
            if (!text.startsWith(' '))
                return std::nullopt;
            return text.toByteArray().trimmed();
        };
        grid.replaceTexts(col, trimmed);
        for (QList<QByteArray> &row : cells) {
            if (row[col].startsWith(' '))
                row[col] = row[col].trimmed();
        }
    }
    void moveColumn(int col, int position)
    {
        grid.MoveColumn(col, position);
        for (QList<QByteArray> &row : cells)
            row.move(col, position);
    }
    // Sorts the rows from row1 on by the number in column 0, which must differ row to row.
    void sortByFirstColumn(int row1)
    {
        grid.SelectRange(row1, 0, grid.Rows() - 1, 0);
        grid.SortSelection(SortSetting::NumericAscending);
        std::sort(cells.begin() + row1, cells.end(),
                  [](const QList<QByteArray> &a, const QList<QByteArray> &b) {
                      return a[0].toLongLong() < b[0].toLongLong();
                  });
    }
    void check() const
    {
        QCOMPARE(grid.Rows(), int(cells.size()));
        for (int r = 0; r < grid.Rows(); ++r) {
            QCOMPARE(cells[r].size(), qsizetype(grid.Cols()));
            for (int c = 0; c < grid.Cols(); ++c) {
                if (grid.textUtf8(r, c) != QByteArrayView(cells[r][c]))
                    QFAIL(qPrintable(QStringLiteral("cell %1,%2 reads \"%3\", not \"%4\"")
                                         .arg(r)
                                         .arg(c)
                                         .arg(QString::fromUtf8(grid.textUtf8(r, c)),
                                              QString::fromUtf8(cells[r][c]))));
            }
        }
        const GridModel::StorageBytes use = grid.storageBytes();
        QVERIFY(use.garbage < use.texts);
    }
};

// Rows numbered in column 0 in falling order, so that a sort turns them all round.
QByteArray numberedRows(int rows, int cols, int textBytes = 3)
{
    // Three rows of three columns give 3,bbb,ccc then 2,ccc,ddd then 1,ddd,eee. The line end after
    // the last row loads as one more, empty row, so callers of load() expect rows + 1.
    QByteArray csv;
    for (int r = 0; r < rows; ++r) {
        csv += QByteArray::number(rows - r);
        for (int c = 1; c < cols; ++c)
            csv += ',' + QByteArray(textBytes, char('a' + (r + c) % 26));
        csv += '\n';
    }
    return csv;
}

// Rows of four columns: a distinct number, one of three words, one of 40 codes (with a
// space in front of every other one), and a distinct reference.
QByteArray repeatingRows(int rows)
{
    static const char *words[] = {"Diesel", "Pig feed", "Vet fees"};
    QByteArray csv;
    for (int r = 0; r < rows; ++r)
        csv += QByteArray::number(rows - r) + ',' + words[r % 3] + ',' + (r % 2 ? " C" : "C") +
               QByteArray::number(r % 40) + ",INV" + QByteArray::number(1000000 + r) + '\n';
    return csv;
}

QByteArray wideLine(int fields, int textBytes)
{
    QByteArray line = "1";
    for (int c = 1; c < fields; ++c)
        line += ',' + QByteArray(textBytes, char('a' + c % 26));
    return line + '\n';
}

} // namespace

class TestGridTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesReadBack_data();
    void changesReadBack();
    void compactionKeepsEveryText();
    void dictionarySortsGiveTheOrderOfTexts();
    void keptTexts_stayAsTheyWere_data() { changesReadBack_data(); }
    void keptTexts_stayAsTheyWere();
    void keptTexts_leaveOutHiddenRows();
    void sharedArena_copiesOnlyWhileShared();
};

using Scenario = std::function<void(Mirror &)>;
// Makes the function type known to the meta-type system, through which addColumn and QFETCH match
// the type of a test column.
Q_DECLARE_METATYPE(Scenario)

void TestGridTexts::changesReadBack_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("cells written after a sort, longer, shorter and emptied")
        << Scenario([](Mirror &m) {
               m.load(numberedRows(300, 4), 301, 4);
               m.sortByFirstColumn(0);
               for (int r = 0; r < 300; r += 7) {
                   m.set(r, 1, "a text longer than the one before");
                   m.set(r, 2, "x");
                   m.set(r, 3, {});
               }
               m.set(300, 3, "the empty row after the last line");
               m.sortByFirstColumn(0);
               m.set(5, 1, "y");
           });
    QTest::newRow("a sort of many rows, then writes") << Scenario([](Mirror &m) {
        m.load(numberedRows(250'000, 3), 250'001, 3);
        m.setRows(250'000);
        m.sortByFirstColumn(1);
        m.set(0, 2, "after the sort");
        m.set(249'999, 1, "the last row");
    });
    QTest::newRow("a row whose texts outgrow a short row") << Scenario([](Mirror &m) {
        m.load(numberedRows(3, 3, 100), 4, 3);
        m.set(1, 2, QByteArray(100, 'z'));
        m.set(1, 1, QByteArray(200, 'w'));
        m.set(1, 0, "7");
        m.set(1, 1, "short again");
    });
    QTest::newRow("a loaded wide row, written, cut and moved about") << Scenario([](Mirror &m) {
        m.load(wideLine(5000, 2) + "2,b\n", 3, 5000);
        m.set(0, 4999, "the last cell");
        m.set(0, 3, {});
        m.set(1, 200, "far right in a narrow row");
        m.moveColumn(0, 4998);
        m.moveColumn(4000, 1);
        m.setCols(3000);
        m.setCols(4000);
        m.set(0, 3999, "new again");
    });
    QTest::newRow("a wide row filled cell by cell") << Scenario([](Mirror &m) {
        m.setRows(2);
        m.setCols(20'000);
        for (int c = 0; c < 20'000; ++c)
            m.set(0, c, QByteArray::number(c));
        for (int c = 20'000; c-- > 0;)
            m.set(1, c, "x");
        m.set(0, 10, "a text longer than the number it replaces");
        m.moveColumn(19'999, 0);
    });
    QTest::newRow("the grid resized after a load") << Scenario([](Mirror &m) {
        m.load("a,b,c,d\ne,f\n,,,h\n", 4, 4);
        m.setCols(2);
        m.setCols(5);
        m.set(2, 4, "i");
        m.setRows(2);
        m.setRows(4);
        m.set(3, 1, "j");
        m.moveColumn(4, 0);
        m.moveColumn(1, 3);
    });
    QTest::newRow("columns moved, then cut and widened") << Scenario([](Mirror &m) {
        m.load("a,b\nc\n", 3, 2);
        m.setCols(10);
        m.moveColumn(0, 9);
        m.moveColumn(3, 0);
        m.setCols(5); // the text moved to the last column goes
        m.setCols(10);
        m.set(0, 9, "new in the last column");
        m.moveColumn(9, 2);
        m.set(1, 2, "written after the move");
        m.setCols(4);
        m.set(1, 3, "d");
    });
    QTest::newRow("moves that widen and narrow rows") << Scenario([](Mirror &m) {
        m.load("a,b\nc\n,d\n", 4, 2);
        m.setCols(130);
        m.moveColumn(0, 129); // a short row turns long
        m.moveColumn(129, 1);
        m.moveColumn(1, 0);
        m.set(2, 128, "e");
        m.moveColumn(128, 0);
    });
    QTest::newRow("columns kept as dictionaries, written, sorted, moved, cut and widened")
        << Scenario([](Mirror &m) {
               m.load(repeatingRows(3000), 3001, 4);
               QVERIFY(!m.grid.dictionary(0) && !m.grid.dictionary(3));
               QVERIFY(m.grid.dictionary(1) && m.grid.dictionary(2));
               m.set(0, 1, "Pig feed"); // a text the dictionary has
               m.set(1, 1, "a text new to the dictionary");
               m.set(2, 1, {});
               m.set(3000, 2, "in the empty row");
               for (int r = 0; r < 300; ++r) // past 256 texts: two bytes a cell
                   m.set(r * 10, 2, "code " + QByteArray::number(r));
               m.trimFront(2);
               m.sortByFirstColumn(0);
               m.set(7, 2, "after the sort");
               m.moveColumn(1, 3);
               m.set(8, 3, "moved");
               m.set(9, 0, "10");
               m.setCols(3); // the moved dictionary column goes
               m.setCols(6);
               m.set(4, 5, "new column");
               m.moveColumn(2, 0);
               m.setRows(2000);
               m.setRows(2500);
               m.set(2400, 0, "C1");
               m.set(2401, 1, "new row");
               m.setCols(2);
           });
    QTest::newRow("a dictionary column cut off at the end, its rows in order")
        << Scenario([](Mirror &m) {
               m.load(repeatingRows(500), 501, 4);
               m.set(3, 3, "a reference longer than the others");
               m.setCols(3); // the last column's cells are cut off in place
               m.set(3, 2, "C9");
               m.setCols(1);
               m.setCols(4);
               m.set(5, 3, "again");
           });
    QTest::newRow("a dictionary with more distinct texts than it can hold")
        << Scenario([](Mirror &m) {
               m.load(repeatingRows(70'000), 70'001, 4);
               QVERIFY(m.grid.dictionary(1));
               // Each text replaces one that then no cell holds: packing the dictionary
               // makes room at first, then the column goes back to the rows.
               for (int r = 0; r < 70'000; ++r)
                   m.set(r, 1, "text " + QByteArray::number(r));
               QVERIFY(!m.grid.dictionary(1));
               m.set(5, 1, "Diesel");
               m.sortByFirstColumn(0);
           });
    QTest::newRow("cleared, then written again") << Scenario([](Mirror &m) {
        m.load(numberedRows(10, 3), 11, 3);
        m.grid.ClearCells();
        for (QList<QByteArray> &row : m.cells)
            row.fill({});
        m.set(4, 2, "after the clear");
        m.set(4, 0, "9");
    });
}

void TestGridTexts::changesReadBack()
{
    QFETCH(Scenario, scenario);
    Mirror mirror;
    scenario(mirror);
    if (QTest::currentTestFailed())
        return;
    mirror.check();
}

void TestGridTexts::compactionKeepsEveryText()
{
    // Rewriting most texts of a large grid longer leaves more garbage than texts; the
    // arena is then written again, and every text reads as before.
    Mirror m;
    m.load(numberedRows(200'000, 2, 90), 200'001, 2);
    const std::size_t loaded = m.grid.storageBytes().texts;
    for (int r = 0; r < 200'000; ++r)
        m.set(r, 1, QByteArray(91, char('A' + r % 26)));
    m.sortByFirstColumn(0);
    // The first pass replaced 200,000 texts of 90 bytes, 18 million in all; this one replaces
    // nearly 100,000 of 91 bytes, another 9.1 million. Together that is more than the roughly 20
    // million bytes the cells then hold.
    for (int r = 0; r < 200'000; r += 2)
        m.set(r, 1, QByteArray(95, 'q'));
    m.check();
    // No text grew by more than 5 bytes over the 90 loaded, so a count near twice the loaded one
    // would mean that replaced texts had piled up.
    QVERIFY(m.grid.storageBytes().texts < 2 * loaded);
}

void TestGridTexts::dictionarySortsGiveTheOrderOfTexts()
{
    // Column 1 repeats a few texts and is kept as a dictionary where loaded; the same
    // cells written one at a time stay texts in rows. Every sort must leave both grids
    // with the same rows in the same order, equal keys in the order they stood in.
    const QList<QByteArray> texts = {"",
                                     "12",
                                     "1,234.50",
                                     "-0.00",
                                     "0",
                                     "01/02/2003",
                                     "1/2/2003",
                                     "31/12/2002",
                                     "abc",
                                     "ABC",
                                     "École",
                                     "école",
                                     "Ecole",
                                     "longer than eight a",
                                     "LONGER THAN EIGHT B",
                                     "12 units",
                                     "n/a",
                                     "-3",
                                     "7%"};
    QByteArray csv;
    QList<QList<QByteArray>> rows;
    for (int r = 0; r < 600; ++r) {
        const QByteArray &key = texts[(r * 7 + r / 19) % texts.size()];
        rows.append({QByteArray::number(r), key});
        csv += QByteArray::number(r) + ",\"" + key + "\"\n";
    }
    const SortSetting settings[] = {
        SortSetting::GeneralAscending,    SortSetting::GeneralDescending,
        SortSetting::NumericAscending,    SortSetting::NumericDescending,
        SortSetting::TextAscendingNoCase, SortSetting::TextDescendingNoCase};
    for (const int type : {text::DataType::Text, text::DataType::Date, text::DataType::Numeric,
                           text::DataType::Empty}) {
        for (const SortSetting setting : settings) {
            GridModel loaded, written;
            loaded.loadDelimitedBytes(csv);
            QVERIFY(loaded.dictionary(1) && !loaded.dictionary(0));
            written.setRows(loaded.Rows());
            written.setCols(2);
            for (int r = 0; r < int(rows.size()); ++r) {
                written.setTextUtf8(r, 0, rows[r][0]);
                written.setTextUtf8(r, 1, rows[r][1]);
            }
            for (GridModel *grid : {&loaded, &written}) {
                grid->setColDataType(1, type);
                grid->SelectRange(1, 1, grid->Rows() - 1, 1);
                grid->SortSelection(setting);
                grid->SortSelection(setting); // the rows are in its order now
            }
            for (int r = 0; r < loaded.Rows(); ++r) {
                QVERIFY2(loaded.textUtf8(r, 0) == written.textUtf8(r, 0),
                         qPrintable(QStringLiteral("type %1, setting %2, row %3")
                                        .arg(type)
                                        .arg(int(setting))
                                        .arg(r)));
                QCOMPARE(loaded.textUtf8(r, 1), written.textUtf8(r, 1));
            }
        }
    }
}

// The texts kept after a scenario read the same after the scenario runs again on the
// same grid (loads, sorts, cells written longer, shorter and in place, moves, cuts,
// clears), and the grid itself reads as its copy.
void TestGridTexts::keptTexts_stayAsTheyWere()
{
    QFETCH(Scenario, scenario);
    Mirror mirror;
    scenario(mirror);
    if (QTest::currentTestFailed())
        return;
    std::vector<int> cols;
    for (int c = mirror.grid.Cols(); c-- > 0;) // in an order of their own
        cols.push_back(c);
    const GridTexts kept = mirror.grid.keepTexts(0, mirror.grid.Rows() - 1, cols);
    const QList<QList<QByteArray>> expected = mirror.cells;

    scenario(mirror);
    if (QTest::currentTestFailed())
        return;
    mirror.check();
    QCOMPARE(kept.rowCount(), int(expected.size()));
    for (int r = 0; r < kept.rowCount(); ++r) {
        for (int i = 0; i < kept.columnCount(); ++i) {
            if (kept.utf8(r, i) != QByteArrayView(expected[r][cols[std::size_t(i)]]))
                QFAIL(qPrintable(QStringLiteral("kept cell %1,%2 reads \"%3\"")
                                     .arg(r)
                                     .arg(cols[std::size_t(i)])
                                     .arg(QString::fromUtf8(kept.utf8(r, i)))));
        }
    }
}

void TestGridTexts::keptTexts_leaveOutHiddenRows()
{
    GridModel grid;
    grid.loadDelimitedBytes("a,1\nb,2\nc,3\nd,4\n");
    grid.setRowHidden(1, true);
    grid.setRowHidden(3, true);
    const GridTexts kept = grid.keepTexts(1, 10, {1, 7, -1});
    grid.setRowHidden(1, false);
    QCOMPARE(kept.rowCount(), 2); // rows 2 and 4, the empty row after the last line
    QCOMPARE(kept.columnCount(), 3);
    QCOMPARE(kept.utf8(0, 0), QByteArrayView("3"));
    QCOMPARE(kept.utf8(1, 0), QByteArrayView());
    QCOMPARE(kept.utf8(0, 1), QByteArrayView()); // no such column
    QCOMPARE(kept.utf8(0, 2), QByteArrayView());
    QCOMPARE(kept.utf8(2, 0), QByteArrayView()); // no such kept row
}

// An arena writes to a copy of its own only while a reader holds its bytes; once the
// reader lets go, the bytes are its own again, where they are.
void TestGridTexts::sharedArena_copiesOnlyWhileShared()
{
    text::TextArena arena;
    arena.appendEntry("first");
    const char *own = std::as_const(arena).data();
    {
        const std::shared_ptr<const char> reader = arena.share();
        arena.appendEntry("second");
        QVERIFY(std::as_const(arena).data() != reader.get());
        QCOMPARE(std::memcmp(reader.get(), std::as_const(arena).data(), 7), 0);
        own = std::as_const(arena).data();
    }
    arena.share().reset(); // a reader that lets go at once
    QCOMPARE(static_cast<const char *>(arena.data()), own);
    std::shared_ptr<const char> kept = arena.share();
    arena.reset(); // emptied: the readers keep the bytes, nothing is copied
    QVERIFY(std::as_const(arena).data() != own);
    QCOMPARE(arena.size(), std::size_t(1));
    int header = 0;
    QCOMPARE(text::readVarint(kept.get() + 1, &header), 5u);
    QCOMPARE(QByteArrayView(kept.get() + 1 + header, 5), QByteArrayView("first"));
    text::TextArena other;
    other.swap(arena); // swapped: the bytes go with the arena, still shared
    kept.reset();
    QCOMPARE(other.size(), std::size_t(1));
}

QTEST_MAIN(TestGridTexts)
#include "tst_gridtexts.moc"
