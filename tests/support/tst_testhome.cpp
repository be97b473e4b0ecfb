#include "layouts/layoutstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace tabulo;

// What every test program is given before it starts: a home folder of its own, empty,
// in which the user's layout file, settings and caches are looked for.
class TestHomeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void home_isFreshAndHoldsTheUsersFiles()
    {
        const QString home = QFileInfo(QString::fromUtf8(test::testHomeFolder)).absoluteFilePath();
        QVERIFY(home.startsWith(QFileInfo(QStringLiteral(TABULO_BUILD_DIR)).absoluteFilePath()));
        QVERIFY(QDir(home).exists());
        // Emptied at every start: the file left below by the last run is gone.
        QVERIFY(QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile left(QDir(home).filePath(QStringLiteral("left by the last run")));
        QVERIFY(left.open(QIODevice::WriteOnly));

        const auto inHome = [&](const QString &path) {
            return QFileInfo(path).absoluteFilePath().startsWith(home + QLatin1Char('/'));
        };
        QVERIFY(inHome(layouts::LayoutStore::layoutFilePath()));
        for (const auto location :
             {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation,
              QStandardPaths::GenericDataLocation})
            QVERIFY2(inHome(QStandardPaths::writableLocation(location)),
                     qPrintable(QStandardPaths::writableLocation(location)));
        QCOMPARE(QDir::homePath(), home);
    }
};

QTEST_GUILESS_MAIN(TestHomeTest)
#include "tst_testhome.moc"
