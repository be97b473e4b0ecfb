#include "core/error.h"
#include "export/zippackage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <random>

using namespace tabulo;
using namespace tabulo::exporting;

// An entry of more than 4 GiB, compressed and not, and an entry behind it that starts
// beyond 4 GiB: the zip64 form of every size and place, read back by a second reader of
// zip archives. The package's own reader refuses such a package with its reason. About
// 4.2 GB of scratch disk; labelled "long", it runs only when asked for (ctest -L long).
class TestZip64 final : public QObject
{
    Q_OBJECT

private slots:
    void entryBeyond4GiB_readsBack();
};

void TestZip64::entryBeyond4GiB_readsBack()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed: no second reader of zip archives");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 room = QStorageInfo(dir.path()).bytesAvailable();
    if (room < (qint64(5) << 30))
        QSKIP(qPrintable(QStringLiteral("%1 has %2 MiB free, not the 5 GiB this needs")
                             .arg(dir.path())
                             .arg(room >> 20)));

    // Random bytes do not compress: the deflated entry is as large as the plain one. One
    // block, compressed once, is appended again and again; the pieces of a stream each
    // stand alone, so the entry is that block so many times over.
    constexpr qsizetype kBlock = qsizetype(64) << 20;
    constexpr int kBlocks = 66; // 4.125 GiB
    QByteArray block(kBlock, Qt::Uninitialized);
    std::mt19937_64 random(33);
    for (qsizetype i = 0; i + 8 <= kBlock; i += 8) {
        const std::uint64_t bits = random();
        std::memcpy(block.data() + i, &bits, 8);
    }
    const DeflatedPiece piece = deflatePiece(block, false);
    const QByteArray end = "<end/>";
    QFile blockFile(dir.filePath(QStringLiteral("block.bin")));
    QVERIFY(blockFile.open(QIODevice::WriteOnly));
    QCOMPARE(blockFile.write(block), kBlock);
    blockFile.close();

    QFile file(dir.filePath(QStringLiteral("large.zip")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    {
        ZipWriter zip(file);
        zip.beginEntry("large.xml", std::uint64_t(kBlock) * kBlocks + 6, 0, 0x21);
        for (int b = 0; b < kBlocks; ++b)
            zip.appendPiece(piece);
        zip.appendPiece(deflatePiece(end, true));
        zip.endEntry();
        zip.beginEntry("after.txt", 5, 0, 0x21);
        zip.appendPiece(deflatePiece("hello", true));
        zip.finish();
    }
    file.close();
    QVERIFY(file.size() > (qint64(4) << 30) + qint64(kBlock));

    QString refused;
    try {
        ZipReader reader(file.fileName());
    } catch (const TabuloError &error) {
        refused = error.description();
    }
    QVERIFY2(refused.contains(u"large.xml") && refused.contains(u"beyond 4 GiB"),
             qPrintable(refused));

    // The second reader checks every byte of the large entry and its CRC.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import sys, zipfile\n"
                                        "z = zipfile.ZipFile(sys.argv[1])\n"
                                        "block = open(sys.argv[2], 'rb').read()\n"
                                        "with z.open('large.xml') as f:\n"
                                        "    for b in range(int(sys.argv[3])):\n"
                                        "        assert f.read(len(block)) == block, b\n"
                                        "    assert f.read() == b'<end/>'\n"
                                        "print(z.namelist(), z.read('after.txt'))\n"),
                         file.fileName(), blockFile.fileName(), QString::number(kBlocks)});
    QVERIFY(check.waitForFinished(900000));
    const QByteArray out = check.readAll();
    QVERIFY2(check.exitCode() == 0, out.constData());
    QCOMPARE(out.trimmed(), QByteArray("['large.xml', 'after.txt'] b'hello'"));
}

QTEST_GUILESS_MAIN(TestZip64)
#include "tst_zip64.moc"
