/*
 * Packs small zip archives with ZipWriter and checks them from several sides: Python's zipfile
 * reads them, ZipReader takes them apart and copies them, and damaged ones must fail with a
 * message. writePieces() builds the same two-entry package for every test and returns the plain
 * contents that the readers' results are compared with. The round trips run once with a small size
 * bound and once with one above 4 GiB, so both forms of the format are tested on a small file.
 * Failures arrive as TabuloError, and its description is what the tests check.
 */
#include "core/error.h"
#include "export/zippackage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tabulo;
using namespace tabulo::exporting;

namespace {

// A package of an entry made of pieces compressed apart, one of them empty, and a small
// one; returns the contents of each, by name.
std::vector<std::pair<QByteArray, QByteArray>> writePieces(QFile &file, quint64 sizeBound)
{
    ZipWriter zip(file);
    QByteArray whole;
    // The bound only has to select the plain or the zip64 form here: the tests pass 1 for an entry
    // that is far larger, and 5 GiB for the same one.
    zip.beginEntry("a/first.xml", sizeBound, 0x6000, 0x5A21);
    // Piece n holds the numbers 0, n, 2n and so on, 7000 * n of them: none for piece 0, which
    // makes the empty piece, 0 to 6999 for piece 1, and 28000 numbers up to 111996 for piece 4.
    for (int piece = 0; piece < 5; ++piece) {
        QByteArray bytes;
        for (int i = 0; i < piece * 7000; ++i)
            bytes += QByteArray::number(i * piece) + ',';
        whole += bytes;
        zip.appendPiece(deflatePiece(bytes, false));
    }
    // Only the closing piece is made with true; the five before it pass false because more of the
    // same entry follows.
    zip.appendPiece(deflatePiece("<end/>", true));
    whole += "<end/>";
    zip.endEntry();
    zip.beginEntry("second.txt", 10, 0, 0x21);
    zip.appendPiece(deflatePiece("hello", true));
    // No endEntry() precedes this call, so finish() has the second entry to complete as well as
    // the package.
    zip.finish();
    return {{"a/first.xml", whole}, {"second.txt", "hello"}};
}

} // namespace

// The zip container on its own: what the writer puts together, a second reader of the
// format reads, and the package's own reader takes apart again, as stored and as
// contents; a package that is not whole is refused with a message. (An entry beyond
// 4 GiB: tst_zip64.)
class TestZipPackage final : public QObject
{
    Q_OBJECT

private slots:
    void zip_isReadByAnotherReader_data();
    void zip_isReadByAnotherReader();
    void entries_readBackAsWritten_andCopiedAsStored_data();
    void entries_readBackAsWritten_andCopiedAsStored();
    void damagedPackage_isRefused_data();
    void damagedPackage_isRefused();
    void fileThatRefusesWrites_failsWithItsReason();
};

void TestZipPackage::zip_isReadByAnotherReader_data()
{
    QTest::addColumn<quint64>("sizeBound");
    QTest::newRow("plain") << quint64(1);
    QTest::newRow("zip64, as for an entry that could pass 4 GiB") << (quint64(5) << 30);
}

void TestZipPackage::zip_isReadByAnotherReader()
{
    QFETCH(quint64, sizeBound);
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed: no second reader of zip archives");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("pieces.zip")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = writePieces(file, sizeBound).front().second;
    file.close();
    QFile expected(dir.filePath(QStringLiteral("expected.bin")));
    QVERIFY(expected.open(QIODevice::WriteOnly));
    expected.write(whole);
    expected.close();

    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    // testzip() gives None when every entry's CRC is right; a failed assert ends Python with a
    // nonzero exit code, and its traceback comes through the merged channels into the failure
    // message.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import sys, zipfile\n"
                                         "z = zipfile.ZipFile(sys.argv[1])\n"
                                         "assert z.testzip() is None\n"
                                         "assert z.read('a/first.xml') == open(sys.argv[2], "
                                         "'rb').read()\n"
                                         "print(z.namelist(), z.read('second.txt'))\n"),
                          file.fileName(), expected.fileName()});
    QVERIFY(reader.waitForFinished(60000));
    const QByteArray out = reader.readAll();
    QVERIFY2(reader.exitCode() == 0, out.constData());
    QCOMPARE(out.trimmed(), QByteArray("['a/first.xml', 'second.txt'] b'hello'"));
}

void TestZipPackage::entries_readBackAsWritten_andCopiedAsStored_data()
{
    QTest::addColumn<quint64>("sizeBound");
    QTest::newRow("plain") << quint64(1);
    QTest::newRow("zip64, as for an entry that could pass 4 GiB") << (quint64(5) << 30);
}

void TestZipPackage::entries_readBackAsWritten_andCopiedAsStored()
{
    QFETCH(quint64, sizeBound);
    QTemporaryDir dir;
    QFile first(dir.filePath(QStringLiteral("first.zip")));
    QVERIFY(first.open(QIODevice::ReadWrite));
    const auto contents = writePieces(first, sizeBound);
    first.close();

    // A second package copies the first one's entries as they are stored, beside one
    // stored without compression, as the workbook copies the library's parts.
    QFile second(dir.filePath(QStringLiteral("second.zip")));
    QVERIFY(second.open(QIODevice::ReadWrite));
    ZipReader source(first.fileName());
    QCOMPARE(source.entries().size(), std::size_t(2));
    {
        ZipWriter zip(second);
        for (const ZipEntry &entry : source.entries())
            zip.addStored(entry, source.storedData(entry));
        ZipEntry plain;
        plain.name = "plain.txt";
        plain.date = 0x21;
        plain.size = plain.compressedSize = 5;
        // The CRC is that of the uncompressed bytes, so it serves for an entry stored without
        // compression; the deflated bytes of this piece are dropped.
        plain.crc = deflatePiece("plain", true).crc;
        zip.addStored(plain, "plain");
        zip.finish();
    }
    second.close();

    ZipReader copy(second.fileName());
    QCOMPARE(copy.entries().size(), std::size_t(3));
    for (std::size_t i = 0; i < 2; ++i) {
        const ZipEntry &was = source.entries()[i];
        const ZipEntry &is = copy.entries()[i];
        QCOMPARE(is.name, contents[i].first);
        QCOMPARE(is.method, std::uint16_t(8));
        QCOMPARE(is.size, std::uint64_t(contents[i].second.size()));
        // The entry was made of six pieces, yet its CRC must equal that of the whole contents
        // compressed in one go.
        QCOMPARE(is.crc, deflatePiece(contents[i].second, true).crc);
        QCOMPARE(std::tie(is.compressedSize, is.time, is.date),
                 std::tie(was.compressedSize, was.time, was.date));
        QCOMPARE(copy.contents(is), contents[i].second);
        QCOMPARE(copy.storedData(is), source.storedData(was));
    }
    // Fixed values, because the comparison above would also pass if both packages had lost the
    // time and date.
    QCOMPARE(copy.entries()[0].time, std::uint16_t(0x6000));
    QCOMPARE(copy.entries()[0].date, std::uint16_t(0x5A21));
    const ZipEntry &plain = copy.entries()[2];
    QCOMPARE(plain.method, std::uint16_t(0));
    QCOMPARE(copy.contents(plain), QByteArray("plain"));
    QCOMPARE(copy.storedData(plain), QByteArray("plain"));
}

// atOpen says where the error is due: true for the constructor of ZipReader, false when opening
// succeeds and only reading the first entry fails.
void TestZipPackage::damagedPackage_isRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("atOpen");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << "empty" << true << "is not a zip archive";
    QTest::newRow("not a zip archive") << "text" << true << "is not a zip archive";
    QTest::newRow("cut short") << "half" << true << "is not a zip archive";
    QTest::newRow("directory damaged") << "directory" << true << "damaged";
    QTest::newRow("data damaged") << "data" << false << "the entry a/first.xml";
    QTest::newRow("missing file") << "missing" << true << "cannot open";
}

void TestZipPackage::damagedPackage_isRefused()
{
    QFETCH(QString, damage);
    QFETCH(bool, atOpen);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("package.zip")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    writePieces(file, 1);
    // Writing left the position at the end, so without seek(0) readAll() would return nothing.
    QByteArray bytes = (file.seek(0), file.readAll());
    file.close();
    // The data case flips bits of byte 200: the local header takes 30 bytes and the name 11, so
    // the deflated data begins well before it. The directory stays intact, which lets the package
    // open.
    if (damage == u"empty")
        bytes.clear();
    else if (damage == u"text")
        bytes = "Code,Account,Amount\n4000,Sales,-12.50\n";
    else if (damage == u"half")
        bytes.truncate(bytes.size() / 2);
    else if (damage == u"directory")
        bytes[bytes.lastIndexOf("PK\x01\x02") + 1] = 'X'; // the last entry's signature
    else if (damage == u"data")
        bytes[200] = char(bytes[200] ^ 0x55); // inside the first entry's deflated data
    if (damage == u"missing")
        QVERIFY(file.remove());
    else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
    }

    QString raised;
    try {
        ZipReader reader(file.fileName());
        QVERIFY2(!atOpen, "the package was opened");
        // If nothing is thrown, raised stays empty and the message check fails.
        reader.contents(reader.entries().front());
    } catch (const TabuloError &error) {
        raised = error.description();
    }
    QVERIFY2(raised.contains(message), qPrintable(raised));
    QVERIFY2(raised.startsWith(u"The workbook package: "), qPrintable(raised));
}

void TestZipPackage::fileThatRefusesWrites_failsWithItsReason()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("package.zip")));
    // Opened for writing once to create it, since a read-only open needs an existing file; the
    // second open makes every write fail.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Qt warns about the refused write, and Qt Test fails the test if the announced message does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ReadOnly device")));
    QString raised;
    try {
        writePieces(file, 1);
    } catch (const TabuloError &error) {
        raised = error.description();
    }
    QVERIFY2(
        raised.startsWith(QStringLiteral("The workbook package: cannot write ") + file.fileName()),
        qPrintable(raised));
}

QTEST_GUILESS_MAIN(TestZipPackage)
#include "tst_zippackage.moc"
