// Files at the limits of the delimited loader: each loads completely, with the right
// row and column counts and texts, however long, wide, unterminated or odd it is.
#include "grid/gridmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;

namespace {

QByteArray repeated(const QByteArray &line, int times)
{
    QByteArray out;
    out.reserve(line.size() * times);
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

QByteArray fields(int count, const char *prefix)
{
    QByteArray line;
    for (int c = 0; c < count; ++c) {
        if (c)
            line += ',';
        line += prefix + QByteArray::number(c);
    }
    return line;
}

} // namespace

class GridLimits final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsFileAtTheLimit_data();
    void loadsFileAtTheLimit();
    void tooLargeAfterAFirstLineOfTenMillionFields();
};

void GridLimits::loadsFileAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QByteArray>("text");

    const QByteArray head = "Ledger,,\r\nNLDETAIL,,\r\n$|||,$|3000|Y,\"#|#,##0.00||T\"\r\n"
                            "Account,Description,Net\r\n";
    const QByteArray big(1 << 20, 'x');
    QTest::newRow("line of 1 MB") << head + "4000," + big + ",12.50\r\n4010,short,1\r\n"
                                  << 7 << 3 << 4 << 1 << big;
    QTest::newRow("quoted field of 1 MB holding line breaks")
        << head + "4000,\"" + repeated("ab,\r\n", 1 << 18) + "\",1\r\n"
        << 6 << 3 << 4 << 1 << repeated("ab,\r\n", 1 << 18);
    QTest::newRow("no line end") << QByteArray("Title,x\r\nlast,line") << 3 << 2 << 1 << 1
                                 << QByteArray("line");
    QTest::newRow("only a title line")
        << QByteArray("Profit and loss\r\n") << 2 << 1 << 0 << 0 << QByteArray("Profit and loss");
    QTest::newRow("empty file") << QByteArray() << 1 << 0 << 0 << 0 << QByteArray();
    QTest::newRow("NUL bytes kept in their cell")
        << QByteArray("a\0b,c\r\n\0,\0\0\r\n", 13) << 3 << 2 << 0 << 0 << QByteArray("a\0b", 3);
    QTest::newRow("quote left open at the end")
        << QByteArray("a,\"b,c\r\nd") << 2 << 2 << 0 << 1 << QByteArray("b,c\r\nd");
    QTest::newRow("10,000 columns") << head + repeated(fields(10000, "v") + "\r\n", 3) << 8 << 10000
                                    << 6 << 9999 << QByteArray("v9999");
    // Once hung: every field beyond the widest line so far moved all the rows read
    // before, so a wide line after many short ones took rows x fields^2 moves.
    QTest::newRow("wide last line after many short ones")
        << repeated("a,b\r\n", 4000) + fields(5000, "w") + "\r\n"
        << 4002 << 5000 << 4000 << 4999 << QByteArray("w4999");
    // Once quadratic: the first line widened the grid by one column per field.
    QTest::newRow("first line of 1,000,000 fields, then a short one")
        << fields(1'000'000, "f") + "\r\na,b\r\n"
        << 3 << 1'000'000 << 1 << 1 << QByteArray("b");
    QTest::newRow("ragged lines widen by one field each") << [] {
        QByteArray out;
        for (int n = 1; n <= 600; ++n)
            out += fields(n, "r") + "\n";
        return out;
    }() << 601 << 600 << 599 << 599 << QByteArray("r599");
}

void GridLimits::loadsFileAtTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QByteArray, text);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    GridModel fromFile;
    QString error;
    QVERIFY2(fromFile.LoadDelimitedFile(path, &error), qPrintable(error));
    GridModel fromBytes;
    fromBytes.loadDelimitedBytes(bytes);
    for (const GridModel *grid : {&fromFile, &fromBytes}) {
        QCOMPARE(grid->Rows(), rows);
        QCOMPARE(grid->Cols(), cols);
        QCOMPARE(grid->textUtf8(row, col).toByteArray(), text);
        // The row after the last line is empty.
        for (int c = 0; c < cols; ++c)
            QVERIFY(grid->isEmptyCell(rows - 1, c));
    }
}

// A first line of ten million fields is read in a few widenings of the grid; the
// lines after it then take the grid past its cell limit, and the file is refused.
void GridLimits::tooLargeAfterAFirstLineOfTenMillionFields()
{
    constexpr int kFields = 10'000'000;
    QByteArray bytes(kFields - 1, ',');
    bytes += "last\r\n" + repeated("x\r\n", 20);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    GridModel grid;
    grid.loadDelimitedBytes("kept,as it was\r\n");
    QString error;
    QVERIFY(!grid.LoadDelimitedFile(path, &error));
    QCOMPARE(error, QStringLiteral("the file is too large to show"));
    QCOMPARE(grid.Cols(), 2);
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("as it was"));
}

QTEST_MAIN(GridLimits)
#include "tst_gridlimits.moc"
