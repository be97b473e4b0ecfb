/*
 * Loads comma-separated text into a GridModel, from bytes in memory or from a file, and compares
 * the cells read back with the expected ones. Small inputs pin down the rules for quotes, line
 * breaks and encodings, and a large generated file checks that reading in parts changes nothing.
 * The row counts include the empty row that the grid keeps after the last line. The last test
 * takes its cases from a folder named at build time and is skipped when none is named.
 */
#include "grid/gridmodel.h"
#include "text/textcodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace tabulo;

namespace {

// Takes as many texts as the grid has columns, so comparing the list with an expected row also
// checks the grid's width.
QStringList rowTexts(const GridModel &grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid.Cols(); ++c)
        out << grid.TextMatrix(row, c);
    return out;
}

} // namespace

class TestDelimited final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fields_data();
    void fields();
    void readsWindows1252WhenNotUtf8();
    void raisesCellChangedOncePerFilledCell();
    void missingFileLeavesGridUnchanged();
    void chunkBoundariesDoNotSplitFields_data();
    void chunkBoundariesDoNotSplitFields();
    void csvSpectrum_data();
    void csvSpectrum();
};

// The expected cells are padded to the widest line and end with the closing empty row, so
// "a,b\nc\n" needs three rows of two cells each.
void TestDelimited::fields_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QStringList>>("cells");

    QTest::newRow("crlf lines, one empty row after the last")
        << QByteArray("a,b\r\nc,d\r\n") << 3
        << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"", ""}};
    QTest::newRow("lf lines") << QByteArray("a,b\nc\n") << 3
                              << QList<QStringList>{{"a", "b"}, {"c", ""}, {"", ""}};
    QTest::newRow("no final line break still ends with the empty row")
        << QByteArray("a,b\r\nc,d") << 3 << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"", ""}};
    QTest::newRow("widest line decides the columns")
        << QByteArray("t,,,\r\nx\r\n") << 3
        << QList<QStringList>{{"t", "", "", ""}, {"x", "", "", ""}, {"", "", "", ""}};
    // The comma inside the quotes does not split the field, and each doubled quote becomes one,
    // which leaves two fields. The bars are plain text.
    QTest::newRow("quoted comma and doubled quote")
        << QByteArray("\"#|#,##0.00|1500||T\",\"say \"\"hi\"\"\"\r\n") << 2
        << QList<QStringList>{{"#|#,##0.00|1500||T", "say \"hi\""}, {"", ""}};
    QTest::newRow("line break inside quotes stays in the field")
        << QByteArray("\"two\r\nlines\",x\r\n") << 2
        << QList<QStringList>{{"two\r\nlines", "x"}, {"", ""}};
    // A quote opens a quoted field only as its first character; here it follows the 5, and the
    // comma still separates.
    QTest::newRow("quote inside an unquoted field is plain")
        << QByteArray("5\" pipe,b\n") << 2 << QList<QStringList>{{"5\" pipe", "b"}, {"", ""}};
    QTest::newRow("spaces are kept")
        << QByteArray("  a , b\n") << 2 << QList<QStringList>{{"  a ", " b"}, {"", ""}};
    QTest::newRow("empty line is one empty field")
        << QByteArray("a\n\nb\n") << 4 << QList<QStringList>{{"a"}, {""}, {"b"}, {""}};
    // The comma counts as text because the quote is never closed, so the grid has a single column.
    QTest::newRow("unterminated quote runs to the end")
        << QByteArray("\"abc,def") << 2 << QList<QStringList>{{"abc,def"}, {""}};
}

void TestDelimited::fields()
{
    QFETCH(QByteArray, input);
    QFETCH(int, rows);
    QFETCH(QList<QStringList>, cells);
    GridModel grid;
    grid.loadDelimitedBytes(input);
    // Checked before the cells, because a failed comparison leaves the test and the loop then
    // never asks for a row that isn't there.
    QCOMPARE(grid.Rows(), rows);
    for (int r = 0; r < cells.size(); ++r)
        QCOMPARE(rowTexts(grid, r), cells[r]);
}

void TestDelimited::readsWindows1252WhenNotUtf8()
{
    GridModel grid;
    // The byte E9 followed by a comma is not valid UTF-8, so the input is read as Windows-1252,
    // where E9 is é and 80 is the euro sign.
    grid.loadDelimitedBytes(QByteArray("Caf\xe9,\x80 5\r\n"));
    QCOMPARE(grid.TextMatrix(0, 0), QStringLiteral("Caf\u00e9"));
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("\u20ac 5"));
    // The same word in valid UTF-8: C3 A9 must become one letter, where Windows-1252 would give
    // two. The load also replaces the earlier contents.
    grid.loadDelimitedBytes(QByteArray("Caf\xc3\xa9\r\n"));
    QCOMPARE(grid.TextMatrix(0, 0), QStringLiteral("Caf\u00e9"));
    // An overlong form of the slash, which UTF-8 forbids although the bits follow its two-byte
    // pattern.
    QVERIFY(!text::isValidUtf8("\xc0\xaf"));
}

void TestDelimited::raisesCellChangedOncePerFilledCell()
{
    GridModel grid;
    QList<QPair<int, int>> seen;
    // Set before the load, since the calls are made while the cells are being filled.
    grid.setCellChangedHandler([&](int r, int c) { seen.append({r, c}); });
    grid.loadDelimitedBytes("a,,b\r\n,c\r\n");
    // The empty fields at (0, 1) and (1, 0), the missing one at (1, 2) and the closing row raise
    // nothing; the calls come row by row.
    QCOMPARE(seen, (QList<QPair<int, int>>{{0, 0}, {0, 2}, {1, 1}}));
}

void TestDelimited::missingFileLeavesGridUnchanged()
{
    GridModel grid;
    grid.loadDelimitedBytes("keep\n");
    QString error;
    // The failed load must fill in the error and leave the earlier contents, not an emptied grid.
    QVERIFY(!grid.LoadDelimitedFile(QStringLiteral("/nonexistent/file.csv"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(grid.TextMatrix(0, 0), QStringLiteral("keep"));
}

void TestDelimited::chunkBoundariesDoNotSplitFields_data()
{
    QTest::addColumn<bool>("breakInQuotes");
    // Large files are read in parts side by side; a part may begin inside a quoted
    // field that holds a line break, and the file must still load as written.
    QTest::newRow("plain lines") << false;
    QTest::newRow("line breaks inside quotes") << true;
}

void TestDelimited::chunkBoundariesDoNotSplitFields()
{
    QFETCH(bool, breakInQuotes);
    // Gives about 20 million bytes. A much smaller count could leave the file too short to be read
    // in parts, and the test would then prove little.
    const int lines = 700000;
    QByteArray bytes;
    bytes.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "\"q," + n + (breakInQuotes ? "\r\nx\"" : " x\"") + ",  pad  ," + n + "\r\n";
    }
    bytes += "\xc3\xa9t\xc3\xa9,last"; // no final line break, and UTF-8 after many parts
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Writes out what is still buffered before the grid opens the file by its name.
    file.close();
    GridModel fromFile, fromMemory;
    QVERIFY(fromFile.LoadDelimitedFile(file.fileName()));
    fromMemory.loadDelimitedBytes(bytes);
    for (GridModel *grid : {&fromFile, &fromMemory}) {
        // The numbered lines, the last line without a break, and the closing empty row. Line
        // breaks inside quotes must not add rows.
        QCOMPARE(grid->Rows(), lines + 2);
        QCOMPARE(grid->Cols(), 3);
        // Samples 141 rows spread over the whole file instead of comparing all 700000.
        for (int r = 0; r < lines; r += 4999) {
            const QString n = QString::number(r);
            QCOMPARE(grid->TextMatrix(r, 0),
                     QStringLiteral("q,") + n +
                         (breakInQuotes ? QStringLiteral("\r\nx") : QStringLiteral(" x")));
            QCOMPARE(grid->TextMatrix(r, 1), QStringLiteral("  pad  "));
            QCOMPARE(grid->TextMatrix(r, 2), n);
        }
        QCOMPARE(grid->TextMatrix(lines, 0), QStringLiteral("\u00e9t\u00e9"));
        QCOMPARE(grid->TextMatrix(lines, 1), QStringLiteral("last"));
    }
}

void TestDelimited::csvSpectrum_data()
{
    QTest::addColumn<QString>("csvPath");
    QTest::addColumn<QString>("jsonPath");
#ifdef TABULO_CSV_SPECTRUM_DIR
    const QDir dir(QStringLiteral(TABULO_CSV_SPECTRUM_DIR));
    const QStringList names = QDir(dir.filePath(QStringLiteral("csvs")))
                                  .entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Pairs each csvs/name.csv with json/name.json and uses the shared name as the row's title.
    for (const QString &name : names) {
        const QString base = QFileInfo(name).completeBaseName();
        QTest::newRow(qPrintable(base))
            << dir.filePath(QStringLiteral("csvs/") + name)
            << dir.filePath(QStringLiteral("json/") + base + QStringLiteral(".json"));
    }
#endif
}

void TestDelimited::csvSpectrum()
{
#ifndef TABULO_CSV_SPECTRUM_DIR
    QSKIP("the csv-spectrum suite is installed by scripts/test.sh");
#else
    QFETCH(QString, csvPath);
    QFETCH(QString, jsonPath);
    GridModel grid;
    QVERIFY(grid.LoadDelimitedFile(csvPath));
    QFile jsonFile(jsonPath);
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(jsonFile.readAll());
    // A case with one record may be written as a bare object; it is wrapped so that the loop below
    // sees a list either way.
    QJsonArray records = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    if (csvPath.endsWith(QStringLiteral("location_coordinates.csv"))) {
        // This case's expected output names a phone number its own CSV does not hold
        // (1234567890 against 2095257564): compare with what the CSV itself says.
        QJsonObject record = records.first().toObject();
        record[QStringLiteral("Contact Phone Number")] = QStringLiteral("2095257564");
        // The record above is a copy, so the change reaches the comparison only by way of a new
        // array.
        records = QJsonArray{record};
    }
    // Row 0 holds the headings; every record follows in order, then the empty row.
    QCOMPARE(grid.Rows(), int(records.size()) + 2);
    const QStringList headings = rowTexts(grid, 0);
    for (int r = 0; r < records.size(); ++r) {
        const QJsonObject record = records[r].toObject();
        // A key that is absent reads as an empty string and would match an empty cell, so the
        // number of fields is compared first.
        QCOMPARE(record.size(), headings.size());
        for (int c = 0; c < headings.size(); ++c)
            QCOMPARE(grid.TextMatrix(r + 1, c), record.value(headings[c]).toString());
    }
#endif
}

QTEST_MAIN(TestDelimited)
#include "tst_delimited.moc"
