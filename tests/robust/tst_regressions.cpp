// Inputs that once broke a subsystem, kept in regressions/ beside this test, each
// replayed through the entry point it broke.
#include "layouts/layoutmenu.h"
#include "layouts/layoutstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using namespace tabulo::layouts;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TABULO_TEST_DATA "/regressions/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class Regressions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newLayoutWithLineBreak_leavesFileWhole();
};

// Once broke the layout file: a definition holding a line break was written as it
// stood, so its second half became a line that every later reading took for a damaged
// record, and no change could be saved again. The fixture is the fuzz input: an
// operation byte, a slot byte, the report type, the definition, then the file.
void Regressions::newLayoutWithLineBreak_leavesFileWhole()
{
    const QByteArray input = fixture("layoutstore_definition_line_break");
    const QList<QByteArray> parts = input.mid(2).split('\x01');
    QCOMPARE(parts.size(), 2);
    const QString type = QString::fromUtf8(parts[0]);
    const QString definition = QString::fromUtf8(parts[1]);
    QVERIFY(definition.contains(u'\n'));

    QTemporaryDir home;
    qputenv("USERPROFILE", QFile::encodeName(home.path()));
    const QByteArray file = "Tabulo user defined layouts\r\nFormat 1\r\n"
                            "[NLDETAIL][0][Mine]\r\n0\xac"
                            "2>2\r\n";
    {
        QFile out(LayoutStore::layoutFilePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    test::RecordingMessages messages;
    LayoutMenu menu;
    LayoutStore store(menu);
    const StoreResult result = store.newOne(type, definition);
    QCOMPARE(result.status, StoreStatus::Refused);
    QCOMPARE(result.message, lineBreakRefusedMessage());
    QCOMPARE(readAll(LayoutStore::layoutFilePath()), file);
    store.readLayouts(QStringLiteral("NLDETAIL"));
    QCOMPARE(menu.visibleCount(), 1);
    QCOMPARE(menu.cd1[0].caption, QStringLiteral("Mine"));

    // The same holds for a changed definition.
    QCOMPARE(store.remoteEdit(QStringLiteral("NLDETAIL"), 0, definition).status,
             StoreStatus::Refused);
    QCOMPARE(readAll(LayoutStore::layoutFilePath()), file);
}

QTEST_MAIN(Regressions)
#include "tst_regressions.moc"
