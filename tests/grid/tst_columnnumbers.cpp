#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QTest>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>

using namespace tabulo;

namespace {

using Kind = ColumnNumbers::Kind;

// A grid of one heading row and a row for each text: column 0 the texts in a numeric
// column, column 1 each row's number, so that a row can be followed through a sort.
void fillColumn(GridModel &grid, const QStringList &texts, int type = text::DataType::Numeric)
{
    grid.setRows(0);
    grid.setCols(2);
    grid.setRows(1 + int(texts.size()));
    grid.setFixedRowCount(1);
    grid.setTextMatrix(0, 0, QStringLiteral("Amount"));
    for (int i = 0; i < texts.size(); ++i) {
        grid.setTextMatrix(1 + i, 0, texts[i]);
        grid.setTextMatrix(1 + i, 1, QString::number(i));
    }
    grid.setColDataType(0, type);
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The kept values of the column against a reading of its texts made now: every cell
// the same kind, every amount the same (the kept scale may be larger, when the cells
// with the most decimals went since the column was read).
QString differenceFromFresh(const GridModel &grid, int col)
{
    const ColumnNumbers *kept = grid.numbers(col);
    if (!kept)
        return QStringLiteral("no values kept");
    const std::unique_ptr<ColumnNumbers> fresh = ColumnNumbers::read(grid, col);
    if (kept->rows() != fresh->rows() || kept->scale() < fresh->scale())
        return QStringLiteral("rows %1/%2, scale %3/%4")
            .arg(kept->rows())
            .arg(fresh->rows())
            .arg(kept->scale())
            .arg(fresh->scale());
    for (int row = 0; row < int(kept->rows()); ++row) {
        if (kept->kind(row) != fresh->kind(row) ||
            (kept->kind(row) == Kind::Amount &&
             text::compareAmounts(kept->amount(row), fresh->amount(row)) != 0))
            return QStringLiteral("row %1 (%2): kept %3, read %4")
                .arg(row)
                .arg(grid.TextMatrix(row, col))
                .arg(kept->units(row))
                .arg(fresh->units(row));
    }
    return {};
}

// The row numbers of column 1, top to bottom below the heading.
QStringList rowOrder(const GridModel &grid)
{
    QStringList order;
    for (int r = 1; r < grid.Rows(); ++r)
        order << grid.TextMatrix(r, 1);
    return order;
}

} // namespace

class TestColumnNumbers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    // Each cell's amount in units of the column's smallest decimal, whatever its own
    // form; cells that hold no plain amount are told apart from empty ones.
    void amountsAgainstTexts()
    {
        GridModel grid;
        fillColumn(grid, {"1,234.50", "-12.5", "", "abc", "12%", "7", "0.125", "-0.00", "  42 ",
                          "1234567890123456789012", "+3"});
        const ColumnNumbers *numbers = grid.numbers(0);
        QVERIFY(numbers);
        QCOMPARE(numbers->scale(), 3);
        QVERIFY(numbers->narrow());
        QCOMPARE(numbers->kind(0), Kind::Other); // the heading
        const struct
        {
            Kind kind;
            std::int64_t units;
        } expected[] = {{Kind::Amount, 1234500}, {Kind::Amount, -12500}, {Kind::Blank, 0},
                        {Kind::Other, 0},        {Kind::Other, 0},       {Kind::Amount, 7000},
                        {Kind::Amount, 125},     {Kind::Amount, 0},      {Kind::Amount, 42000},
                        {Kind::Other, 0},        {Kind::Amount, 3000}};
        for (int i = 0; i < int(std::size(expected)); ++i) {
            QCOMPARE(numbers->kind(1 + i), expected[i].kind);
            if (expected[i].kind == Kind::Amount)
                QCOMPARE(numbers->units(1 + i), expected[i].units);
        }
        // Not a numeric column: nothing kept.
        grid.setColDataType(0, text::DataType::Text);
        QVERIFY(!grid.numbers(0));
        QVERIFY(!grid.numbers(1));
        grid.setColDataType(0, text::DataType::Currency);
        QVERIFY(grid.numbers(0));
    }

    // Amounts beyond 32 bits at the column's scale, the two values that stand for no
    // amount among them, make the column one of 64 bits, with the same amounts.
    void widthFollowsTheAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("units");
        QTest::newRow("above 32 bits") << "30000000.00" << qint64(3000000000);
        QTest::newRow("the empty cell's value") << "-21474836.48" << qint64(-2147483648LL);
        QTest::newRow("the unread cell's value") << "-21474836.47" << qint64(-2147483647LL);
        QTest::newRow("with more decimals") << "0.000000001" << qint64(1);
    }
    void widthFollowsTheAmounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, units);
        GridModel grid;
        fillColumn(grid, {"12.50", "", text, "n/a"});
        const ColumnNumbers *numbers = grid.numbers(0);
        QVERIFY(!numbers->narrow());
        QCOMPARE(qint64(numbers->units(3)), units);
        QCOMPARE(numbers->kind(2), Kind::Blank);
        QCOMPARE(numbers->kind(4), Kind::Other);
        QCOMPARE(differenceFromFresh(grid, 0), QString());
        // Read again as one of its cells changes, the column stays wide.
        grid.setTextMatrix(1, 0, QStringLiteral("-1"));
        QCOMPARE(differenceFromFresh(grid, 0), QString());
    }

    // The double of a kept amount is readNumber's reading of its text to the last bit, and
    // the filters' and sorts' reading of a text that is not a plain amount is the one of
    // its text (the number at its start, or 0).
    void doublesAsReadNumber()
    {
        const QStringList texts = {"0.1",
                                   "0.3",
                                   "-0.07",
                                   "1,234.50",
                                   "2.675",
                                   "1e5",
                                   "9007199254740993",
                                   "9007199254740992",
                                   "123456789012.345678",
                                   "0.000000000000000001",
                                   "4503599627370497.5",
                                   "90071992547409.93",
                                   "-0",
                                   "12abc",
                                   "-3.5 kg",
                                   "abc",
                                   "",
                                   "12%",
                                   "99999999999999999999999.25"};
        for (const QStringList &column :
             {texts, QStringList{"0.1", "0.2", "0.30000000000000004"},
              QStringList{"21474836.47", "-21474836.46", "0.01"},
              QStringList{"90071992547409.93", "9007199254740993", "-90071992547409.93", "0.01"}}) {
            GridModel grid;
            fillColumn(grid, column);
            const ColumnNumbers *numbers = grid.numbers(0);
            for (int i = 0; i < column.size(); ++i) {
                const QByteArray utf8 = column[i].toUtf8();
                const std::optional<double> whole = text::readNumber(QByteArrayView(utf8));
                const double expected = whole ? *whole : text::leadingNumber(utf8);
                const double kept = numericValue(grid, numbers, 1 + i, 0);
                QVERIFY2(sameBits(kept, expected) || (kept == 0 && expected == 0),
                         qPrintable(column[i] + QStringLiteral(": %1 against %2")
                                                    .arg(kept, 0, 'g', 17)
                                                    .arg(expected, 0, 'g', 17)));
            }
        }
    }

    // The kept values follow every change of the texts, the rows and the columns.
    void staysTrueThroughChanges()
    {
        GridModel grid;
        fillColumn(grid, {"10.50", "-2", "", "n/a", "7.25", "3"});
        grid.setCols(3);
        grid.setColDataType(2, text::DataType::Numeric);
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, 2, QString::number(r * 100));
        QVERIFY(grid.numbers(0) && grid.numbers(2));

        const auto check = [&](const char *step) {
            for (const int col : {0, 2})
                QVERIFY2(differenceFromFresh(grid, col).isEmpty(),
                         qPrintable(QString::fromLatin1(step) + QStringLiteral(": ") +
                                    differenceFromFresh(grid, col)));
        };
        grid.setTextMatrix(2, 0, QStringLiteral("1,000.75"));
        check("a cell changed");
        grid.setTextUtf8(3, 0, "4.125"); // more decimals than the column had
        check("a cell with more decimals");
        grid.setTextMatrix(4, 0, QStringLiteral("99999999999.99")); // beyond 32 bits
        check("a cell beyond 32 bits");
        grid.setTextMatrix(1, 0, QString());
        check("a cell emptied");
        grid.setTextMatrix(5, 0, QStringLiteral("12%"));
        check("a cell holding a percentage");

        grid.SelectRange(1, 0, grid.Rows() - 1, 2);
        grid.SortSelection(SortSetting::NumericDescending);
        check("a numeric sort");
        grid.SelectRange(1, 0, grid.Rows() - 1, 2);
        grid.SortSelection(SortSetting::TextAscendingNoCase);
        check("a text sort");

        grid.MoveColumn(0, 2);
        QCOMPARE(grid.TextMatrix(0, 2), QStringLiteral("Amount"));
        QVERIFY(grid.numbers(2) && grid.numbers(1));
        for (const int col : {1, 2})
            QCOMPARE(differenceFromFresh(grid, col), QString());
        grid.MoveColumn(2, 0);
        check("moved back");

        grid.setRows(grid.Rows() + 3);
        check("rows added");
        grid.setTextMatrix(grid.Rows() - 1, 0, QStringLiteral("5"));
        check("a new row filled");
        grid.setRows(4);
        check("rows removed");
        grid.setCols(1);
        grid.setCols(3);
        grid.setColDataType(2, text::DataType::Numeric);
        QCOMPARE(grid.numbers(2)->kind(1), Kind::Blank);
        check("columns removed and added");
        grid.ClearCells();
        check("cells cleared");
        grid.loadDelimitedBytes("Amount,x,y\r\n1.5,a,2\r\n");
        QVERIFY(!grid.numbers(0)); // a load sets no types
        grid.setColDataType(0, text::DataType::Numeric);
        grid.setColDataType(2, text::DataType::Numeric);
        check("a load");
        QCOMPARE(grid.numbers(0)->units(1), std::int64_t(15));

        // Read with other separators, the texts read again.
        text::setSeparators({QLatin1Char(','), QLatin1Char('.')});
        grid.setTextMatrix(1, 2, QStringLiteral("2,5"));
        QCOMPARE(grid.numbers(2)->kind(1), Kind::Amount);
        QCOMPARE(grid.numbers(2)->units(1), std::int64_t(25));
        QCOMPARE(grid.numbers(0)->kind(1), Kind::Other); // "1.5" is no number there
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        check("the separators back");
    }

    // Every numeric and general sort of a numeric column gives the rows the order that
    // the readings of their texts give: the same grid with a column of no type, whose
    // sort reads the texts, is the reference. Equal amounts written differently keep
    // their order; empties and texts that are no numbers go where they always went.
    void sortsAsTheTexts_data()
    {
        QTest::addColumn<int>("setting");
        QTest::newRow("numeric ascending") << int(SortSetting::NumericAscending);
        QTest::newRow("numeric descending") << int(SortSetting::NumericDescending);
        QTest::newRow("general ascending") << int(SortSetting::GeneralAscending);
        QTest::newRow("general descending") << int(SortSetting::GeneralDescending);
    }
    void sortsAsTheTexts()
    {
        QFETCH(int, setting);
        const QStringList plain = {"1.5",  "1.50",  "+1.5", "-2",    "",      "0",      "-0.00",
                                   "10",   "1,000", "0.01", "-0.01", "",      "999.99", "2.5",
                                   "-2.0", "1.5",   "0.10", "3",     "-1000", "0.1"};
        QStringList mixed = plain; // with cells that hold no plain amount
        mixed << "abc"
              << "12x"
              << "-3 kg"
              << "ABC"
              << "7%"
              << "99999999999999999999.5";
        // Amounts of more than 2^52 units: .94 and .93 are the same double, and keep their
        // order as equal keys.
        const QStringList large52 = {"90071992547409.94", "1.5",
                                     "90071992547409.93", "",
                                     "90071992547409.92", "-90071992547409.93"};
        std::mt19937 rng(7);
        QStringList large;
        for (int i = 0; i < 250'000; ++i) {
            const int cents = int(rng() % 20001) - 10000;
            large << (i % 50 == 0 ? QString()
                                  : QString::number(cents / 100.0, 'f', i % 3 == 0 ? 1 : 2));
        }
        for (const QStringList *texts : {&plain, static_cast<const QStringList *>(&mixed), &large52,
                                         static_cast<const QStringList *>(&large)}) {
            GridModel kept;
            GridModel reference;
            fillColumn(kept, *texts);
            fillColumn(reference, *texts, text::DataType::Empty);
            for (GridModel *grid : {&kept, &reference}) {
                grid->SelectRange(1, 0, grid->Rows() - 1, 1);
                grid->setColSortOrder(0, SortSetting(setting));
                grid->setColSortOrder(1, SortSetting::None);
                grid->SortSelection(SortSetting::UseColumnSettings);
            }
            QCOMPARE(rowOrder(kept), rowOrder(reference));
            QCOMPARE(differenceFromFresh(kept, 0), QString());
        }
    }
};

QTEST_MAIN(TestColumnNumbers)
#include "tst_columnnumbers.moc"
