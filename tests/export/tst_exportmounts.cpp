#include "core/messages.h"
#include "export/gridexport.h"
#include "export/workbookfolder.h"
#include "grid/gridmodel.h"
#include "testsupport.h"
#include "text/values.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <random>

using namespace tabulo;

namespace {

// The mounts of this test are its own: the process has a mount namespace of its own
// from before its first thread, so that every mount goes with it however it ends.
// Empty when that worked, else why not.
QString privateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of its own: %1").arg(qt_error_string(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("the mounts cannot be made private: %1").arg(qt_error_string(errno));
    return QString();
}

QString g_refused;

// A tmpfs on the workbook folder for as long as it lives.
class Tmpfs final
{
public:
    Tmpfs(const QString &path, unsigned long flags, const char *options) : m_path(path)
    {
        if (!QDir().mkpath(path)) {
            m_error = QStringLiteral("%1 cannot be made").arg(path);
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, options) != 0)
            m_error = QStringLiteral("mounting a tmpfs on %1 was refused: %2")
                          .arg(path, qt_error_string(errno));
    }
    ~Tmpfs()
    {
        if (m_error.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    // Why the tmpfs is not there; empty when it is.
    const QString &error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

} // namespace

// The export on file systems that refuse it: a workbook folder mounted read-only and
// one too small for the workbook. The clipboard takes the grid, and a second box says
// where and why, in the system's words. These need root, to mount; where mounting is
// refused, the tests fail and say so.
class TestExportMounts final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(g_refused.isEmpty(), qPrintable(g_refused));
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        // Never reached: a workbook not written is not opened.
        qputenv("TABULO_SPREADSHEET", "/bin/true");
    }
    void init() { m_messages = std::make_unique<test::RecordingMessages>(); }
    void cleanup() { m_messages.reset(); }

    void fileSystemThatRefuses_saysWhyAfterTheClipboard_data();
    void fileSystemThatRefuses_saysWhyAfterTheClipboard();

private:
    std::unique_ptr<test::RecordingMessages> m_messages;
};

void TestExportMounts::fileSystemThatRefuses_saysWhyAfterTheClipboard_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only") << true << 10 << QStringLiteral("Read-only file system");
    // About 2.6 MB of texts that do not compress away, and a megabyte of room.
    QTest::newRow("full") << false << 40000 << QStringLiteral("No space left on device");
}

void TestExportMounts::fileSystemThatRefuses_saysWhyAfterTheClipboard()
{
    QFETCH(bool, readOnly);
    QFETCH(int, lines);
    QFETCH(QString, reason);
    const QString folder = exporting::workbookFolderPath();
    const Tmpfs mounted(folder, readOnly ? MS_RDONLY : 0, readOnly ? "" : "size=1m");
    QVERIFY2(mounted.error().isEmpty(), qPrintable(mounted.error()));

    GridModel grid;
    grid.setRows(4 + lines);
    grid.setCols(4);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(3);
    grid.setTextMatrix(0, 0, QStringLiteral("Full Ledger"));
    grid.setTextMatrix(3, 3, QStringLiteral("Reference"));
    std::mt19937 rng(5);
    for (int r = 4; r < grid.Rows(); ++r) {
        QString text(64, QLatin1Char('a'));
        for (QChar &c : text)
            c = QLatin1Char(char('a' + rng() % 26));
        grid.setTextMatrix(r, 3, text);
    }

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    QCOMPARE(
        m_messages->texts(),
        QStringList(
            {QStringLiteral("Grid saved to clipboard"),
             QStringLiteral("The workbook could not be written to %1: %2").arg(folder, reason)}));
    QCOMPARE(QGuiApplication::clipboard()->text().section(QLatin1Char('\r'), 3, 4),
             QStringLiteral("Reference\r") + grid.TextMatrix(4, 3));
    // Nothing of the workbook is left on the file system.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

int main(int argc, char **argv)
{
    g_refused = privateMounts(); // before the first thread
    QGuiApplication application(argc, argv);
    TestExportMounts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportmounts.moc"
