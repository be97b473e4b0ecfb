/*
 * Checks the layout store against a real file in a temporary profile folder. A typical test calls
 * the store and then compares the returned status, the exact bytes of tabulo.dat and the menu that
 * the store fills. init() builds a fresh profile for each test and each data row, and cleanup()
 * destroys it, so saved layouts do not carry over from one test to the next. Expected files come
 * from fileBytes(), so a change in header, encoding, line ends or record order fails here. The
 * file size limit, signal handler and mount that some tests change are put back by scope guards,
 * which also run when a check returns early.
 */
#include "layouts/layoutstore.h"
#include "profilestore.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#endif

using namespace tabulo;
using namespace tabulo::layouts;

namespace {

// The file's bytes for the given lines: the two header lines first, CR LF after each.
QByteArray fileBytes(const QList<QByteArray> &lines)
{
    // The given lines are raw bytes and are not converted, so a caller passes them in the encoding
    // expected of the file: U+00AC is the single byte AC in Windows-1252 but C2 AC in UTF-8.
    QByteArray bytes = kHeaderLine1.toLatin1() + "\r\n" + kHeaderLine2.toLatin1() + "\r\n";
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Each definition exists twice: as text, the way the store takes it and the menu returns it, and
// as bytes, the way it stands in the file. Change both together.
const QString kDef1 = QStringLiteral("0\u00AC2>2|1\u00AC3>3");
const QString kDef2 = QStringLiteral("0\u00AC3>2|0\u00AC2>3");
// The literals are split because a hex escape takes in every hex digit after it: "\xAC2" would be
// one escape, not the byte AC followed by a 2.
const QByteArray kDef1Bytes = "0\xAC"
                              "2>2|1\xAC"
                              "3>3";
const QByteArray kDef2Bytes = "0\xAC"
                              "3>2|0\xAC"
                              "2>3";

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), and from the slots
// ending in _data, which supply the rows for the slot of the same name. Helpers stay out of the
// slots section so that they are not run as tests.
class TestLayoutStore final : public QObject
{
    Q_OBJECT

private:
    // Owns the folder, store and menu of the running test; null before init() and after cleanup().
    std::unique_ptr<test::ProfileStore> m_profile;

    QString path() const { return m_profile->path(); }
    // A file that cannot be opened gives an empty array, the same as an empty file. A test that
    // must know whether the file exists asks QFile::exists() instead.
    QByteArray bytes() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }
    // Replaces the whole file and adds no header, so the content must be complete. Without the
    // Text flag line ends go out as given, and the file is closed on return, before the store
    // reads it.
    void write(const QByteArray &content) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<test::ProfileStore>();
        QVERIFY(m_profile->home.isValid());
    }
    // Without this the old profile would live until the next init(), where make_unique builds the
    // new one before the assignment destroys the old one.
    void cleanup() { m_profile.reset(); }

    void location_profileFolderThenHome()
    {
        QCOMPARE(LayoutStore::userProfilePath(), m_profile->home.path());
        QCOMPARE(LayoutStore::layoutFilePath(), path());
        const QByteArray home = qgetenv("HOME");
        // A failed QCOMPARE returns from the function at once, so a guard restores HOME rather
        // than a last statement.
        const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
        // USERPROFILE is tried first empty and further down unset; both must fall through to HOME.
        qputenv("USERPROFILE", "");
        qputenv("HOME", "/some/home");
        QCOMPARE(LayoutStore::userProfilePath(), QStringLiteral("/some/home"));
        QCOMPARE(LayoutStore::layoutFilePath(), QStringLiteral("/some/home/tabulo.dat"));
        qunsetenv("USERPROFILE");
        QCOMPARE(LayoutStore::userProfilePath(), QStringLiteral("/some/home"));
    }

    void noFile_menuEmpty()
    {
        m_profile->store->readLayouts(QStringLiteral("GL"));
        QVERIFY(!m_profile->menu.separatorVisible);
        QCOMPARE(m_profile->menu.visibleCount(), 0);
    }

    // The name is built from type and index, so GL at index 0 becomes GLLayout0. newOne() also
    // refills the menu and calls closeManageDialog once, which is why no readLayouts() is needed
    // before the menu checks.
    void firstLayout_createsFileWithHeaderAndListsIt()
    {
        int closed = 0;
        m_profile->store->closeManageDialog = [&] { ++closed; };
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef1Bytes}));
        QVERIFY(m_profile->menu.separatorVisible);
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("GLLayout0"));
        QCOMPARE(m_profile->menu.cd1[0].index, 0);
        QCOMPARE(m_profile->menu.cd1[0].definition, kDef1);
        QCOMPARE(closed, 1);
    }

    // A new record goes after the last one of its type, not to the end of the file. Saved in the
    // order GL, AP, GL, the file holds GL 0, GL 1, AP 0. The menu shows the type saved last.
    void secondOfSameType_followsFirst_otherTypeGoesToEnd()
    {
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("AP"), kDef2).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef2).ok());
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef1Bytes, "[GL][1][GLLayout1]",
                                     kDef2Bytes, "[AP][0][APLayout0]", kDef2Bytes}));
        QCOMPARE(m_profile->menu.reportType, QStringLiteral("GL"));
        QCOMPARE(m_profile->menu.visibleCount(), 2);
        QCOMPARE(m_profile->menu.cd1[1].caption, QStringLiteral("GLLayout1"));
        QCOMPARE(m_profile->menu.cd1[1].definition, kDef2);
        // An empty definition still takes up its own line, so the file ends in two line ends.
        // Dropping that line would leave a record without a definition, which the store treats as
        // damage.
        QVERIFY(m_profile->store->newOne(QStringLiteral("XX"), QString()).ok());
        QVERIFY(bytes().endsWith("[XX][0][XXLayout0]\r\n\r\n"));
    }

    // If the types were compared without case, the second save would become index 1 of ABC and the
    // menu would list two entries instead of abcLayout0 alone.
    void reportTypes_areCaseSensitive()
    {
        QVERIFY(m_profile->store->newOne(QStringLiteral("ABC"), kDef1).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("abc"), kDef2).ok());
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("abcLayout0"));
        m_profile->store->readLayouts(QStringLiteral("ABC"));
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].definition, kDef1);
    }

    // Of GL 0, 1 and 2, record 1 is deleted, so record 2 becomes index 1. Only the index is
    // renumbered: the name stays GLLayout2, as names are plain text once saved. Record 1 alone has
    // kDef2, so the bytes prove that the right definition went with it, and the AP record keeps
    // its own index 0.
    void delete_renumbersLaterRecordsOfItsType()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), i == 1 ? kDef2 : kDef1).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("AP"), kDef1).ok());
        int closed = 0;
        m_profile->store->closeManageDialog = [&] { ++closed; };
        QVERIFY(m_profile->store->deleteLayout(QStringLiteral("GL"), 1).ok());
        QCOMPARE(closed, 1);
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef1Bytes, "[GL][1][GLLayout2]",
                                     kDef1Bytes, "[AP][0][APLayout0]", kDef1Bytes}));
        QCOMPARE(m_profile->menu.visibleCount(), 2);
        QCOMPARE(m_profile->menu.cd1[1].caption, QStringLiteral("GLLayout2"));
        QVERIFY(!m_profile->menu.cd1[2].visible);
        // The next layout takes index 2 and may repeat a name.
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef2).ok());
        QCOMPARE(m_profile->menu.cd1[2].caption, QStringLiteral("GLLayout2"));
        QCOMPARE(m_profile->menu.cd1[1].caption, QStringLiteral("GLLayout2"));
        // Deleting what is not there changes nothing.
        const QByteArray before = bytes();
        QCOMPARE(m_profile->store->deleteLayout(QStringLiteral("GL"), 7).status,
                 StoreStatus::NothingMatched);
        QCOMPARE(bytes(), before);
    }

    void rename_andRedefine_changeOnlyTheirPart()
    {
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        int refreshed = 0;
        m_profile->store->refreshManageList = [&] { ++refreshed; };
        // std::nullopt leaves the definition as it is. The spaces around the name must reach the
        // file and the menu untrimmed.
        QVERIFY(m_profile->store
                    ->updateLayout(QStringLiteral("GL"), 1, QStringLiteral(" Monthly view "),
                                   std::nullopt)
                    .ok());
        // A rename calls the refresh hook, where adding and deleting call closeManageDialog; this
        // lets an open dialog stay open after a rename.
        QCOMPARE(refreshed, 1);
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef1Bytes, "[GL][1][ Monthly view ]",
                                     kDef1Bytes}));
        QCOMPARE(m_profile->menu.cd1[1].caption, QStringLiteral(" Monthly view "));
        // remoteEdit() takes no name, so it replaces the definition line and leaves the name set
        // earlier.
        QVERIFY(m_profile->store->remoteEdit(QStringLiteral("GL"), 0, kDef2).ok());
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef2Bytes, "[GL][1][ Monthly view ]",
                                     kDef1Bytes}));
        QCOMPARE(m_profile->menu.cd1[0].definition, kDef2);
    }

    // One character outside Windows-1252, here U+2713, switches the whole file to UTF-8, not just
    // the line that holds it.
    void textBeyondWindows1252_isWrittenAsUtf8AndReadBack()
    {
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        const QString name = QStringLiteral("Übersicht \u2713");
        QVERIFY(m_profile->store->updateLayout(QStringLiteral("GL"), 0, name, std::nullopt).ok());
        const QByteArray utf8 = bytes();
        QVERIFY(utf8.contains(name.toUtf8()));
        // The definition was not edited, yet its U+00AC must change from AC to C2 AC, because a
        // file with mixed encodings could not be read back.
        QVERIFY(utf8.contains("0\xC2\xAC"
                              "2>2"));
        // An explicit read shows that the encoding is recognised from the bytes on disk, not
        // remembered from the save.
        m_profile->store->readLayouts(QStringLiteral("GL"));
        QCOMPARE(m_profile->menu.cd1[0].caption, name);
        QCOMPARE(m_profile->menu.cd1[0].definition, kDef1);
        // Back within the code page, the file is written in it again.
        QVERIFY(
            m_profile->store
                ->updateLayout(QStringLiteral("GL"), 0, QStringLiteral("Übersicht"), std::nullopt)
                .ok());
        // U+00DC is the byte DC in the code page. The literal is split because the b and e that
        // follow are hex digits and would join the escape.
        QCOMPARE(bytes(), fileBytes({"[GL][0][\xDC"
                                     "bersicht]",
                                     kDef1Bytes}));
    }

    // The two header lines are kept whatever they say, here just "header". Saving rewrites the
    // file with CR LF and drops the blank lines at the end, so that the new record directly
    // follows the definition of the old one.
    void lfOnlyFileAndTrailingBlankLines_areRead()
    {
        write("header\nheader\n[GL][0][First]\n0\xAC"
              "2>2\n\n\n");
        m_profile->store->readLayouts(QStringLiteral("GL"));
        QCOMPARE(m_profile->menu.visibleCount(), 1);
        QCOMPARE(m_profile->menu.cd1[0].definition, QStringLiteral("0\u00AC2>2"));
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        QCOMPARE(bytes(), QByteArray("header\r\nheader\r\n[GL][0][First]\r\n0\xAC"
                                     "2>2\r\n"
                                     "[GL][1][GLLayout1]\r\n") +
                              kDef1Bytes + "\r\n");
    }

    // Reading stops at the first bad line and keeps what came before it. That gives 1 where the
    // good record comes first and 0 where the first record is bad, even though well-formed records
    // may follow, such as "Three" at index 2.
    void malformedFile_changesAbandoned_nothingLost_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("listed"); // GL layouts listed before the bad line
        const QByteArray good = fileBytes({"[GL][0][One]", kDef1Bytes});
        QTest::newRow("record without definition") << good + "[GL][1][Two]\r\n" << 1;
        QTest::newRow("index not a number")
            << good + "[GL][x][Two]\r\n" + kDef1Bytes + "\r\n[GL][2][Three]\r\nd\r\n"
            << 1;
        QTest::newRow("bracket inside the name") << good + "[GL][1][Tw[o]\r\n" + kDef1Bytes + "\r\n"
                                                 << 1;
        // The slots run from 0 to 19, so 25 is a valid number but has no place in the menu.
        QTest::newRow("index beyond the slots") << good + "[GL][25][Two]\r\nd\r\n" << 1;
        QTest::newRow("not a record line") << good + "hello\r\n[GL][1][Two]\r\nd\r\n" << 1;
        QTest::newRow("first record unreadable")
            << fileBytes({"[GL]0][One]", kDef1Bytes, "[GL][1][Two]", kDef1Bytes}) << 0;
    }
    // Adding, deleting and updating are each tried on the same damaged file, and none may alter a
    // byte of it. The bytes are compared after each call, so a failure shows which one wrote.
    void malformedFile_changesAbandoned_nothingLost()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, listed);
        write(content);
        m_profile->store->readLayouts(QStringLiteral("GL"));
        QCOMPARE(m_profile->menu.visibleCount(), listed);

        StoreResult result = m_profile->store->newOne(QStringLiteral("GL"), kDef2);
        QCOMPARE(result.status, StoreStatus::Damaged);
        QVERIFY(result.message.contains(QStringLiteral("tabulo.dat")));
        QCOMPARE(bytes(), content);
        QCOMPARE(m_profile->menu.visibleCount(), listed);

        // In the rows with one listed layout, record 0 is readable and the delete is still
        // refused: deleting renumbers later records, and those cannot all be read.
        result = m_profile->store->deleteLayout(QStringLiteral("GL"), 0);
        QCOMPARE(result.status, StoreStatus::Damaged);
        QCOMPARE(bytes(), content);

        // Index 5 is not found before the bad line, so the result is Damaged and not
        // NothingMatched: the record might stand in the part that cannot be read.
        result =
            m_profile->store->updateLayout(QStringLiteral("GL"), 5, QStringLiteral("X"), kDef2);
        QCOMPARE(result.status, StoreStatus::Damaged);
        QCOMPARE(bytes(), content);
    }

    // A rename needs no renumbering, so it succeeds when its record comes before the bad line.
    // Everything from that line on is carried over byte for byte, including the AP record behind
    // it.
    void renameBeforeAnUnreadableRecord_keepsEveryLine()
    {
        const QByteArray tail = "[GL][x][Two]\r\nkept\r\n[AP][0][Three]\r\nalso kept\r\n";
        write(fileBytes({"[GL][0][One]", kDef1Bytes}) + tail);
        QVERIFY(m_profile->store
                    ->updateLayout(QStringLiteral("GL"), 0, QStringLiteral("Uno"), std::nullopt)
                    .ok());
        QCOMPARE(bytes(), fileBytes({"[GL][0][Uno]", kDef1Bytes}) + tail);
    }

    // Indexes 0 to 19 fill the menu, and the next save is refused before anything is written. The
    // limit counts per report type, not per file.
    void twentyFirstLayout_isRefused()
    {
        for (int i = 0; i < kLayoutSlotCount; ++i)
            QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        QCOMPARE(m_profile->menu.visibleCount(), kLayoutSlotCount);
        QCOMPARE(m_profile->menu.cd1[19].caption, QStringLiteral("GLLayout19"));
        const QByteArray before = bytes();
        const StoreResult result = m_profile->store->newOne(QStringLiteral("GL"), kDef2);
        QCOMPARE(result.status, StoreStatus::Refused);
        // The text spells out 20, and the caption check above uses slot 19, so a change of
        // kLayoutSlotCount needs both edited.
        QCOMPARE(result.message, QStringLiteral("A report type can hold at most 20 layouts. "
                                                "Delete one in Manage Layouts before saving "
                                                "another."));
        QCOMPARE(bytes(), before);
        // Another report type still has room.
        QVERIFY(m_profile->store->newOne(QStringLiteral("AP"), kDef2).ok());
    }

    // Brackets separate the fields of a record line, so one inside a type or name would make the
    // line unreadable or cut it short. The check comes before the write: after the first refusal
    // no file exists.
    void bracketsInTypeOrName_areRefused()
    {
        StoreResult result = m_profile->store->newOne(QStringLiteral("G[L"), kDef1);
        QCOMPARE(result.status, StoreStatus::Refused);
        QVERIFY(!QFile::exists(path()));
        result = m_profile->store->newOne(QStringLiteral("G]L"), kDef1);
        QCOMPARE(result.status, StoreStatus::Refused);
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        const QByteArray before = bytes();
        result = m_profile->store->updateLayout(QStringLiteral("GL"), 0, QStringLiteral("a]b"),
                                                std::nullopt);
        QCOMPARE(result.status, StoreStatus::Refused);
        QCOMPARE(result.message, QStringLiteral("A layout name cannot contain \"[\" or \"]\"."));
        QCOMPARE(bytes(), before);
    }

    void failedWrite_isReported()
    {
        // The profile already exists at this point, so the store must look up the folder when it
        // saves, not when it is built. The folder is never created, which makes the write fail.
        qputenv("USERPROFILE",
                QFile::encodeName(m_profile->home.filePath(QStringLiteral("missing"))));
        // Set up before reportStoreResult(), so that its message box is recorded; this program has
        // no GUI application to show one.
        test::RecordingMessages messages;
        const StoreResult result = m_profile->store->newOne(QStringLiteral("GL"), kDef1);
        QCOMPARE(result.status, StoreStatus::WriteFailed);
        QVERIFY(!reportStoreResult(result));
        QCOMPARE(messages.boxes.size(), 1);
        QVERIFY(messages.boxes[0].text.startsWith(QStringLiteral("The layout file ")));
        QCOMPARE(m_profile->menu.visibleCount(), 0);
    }

    // Saves cut short leave their new files behind. The next save removes those of its
    // own naming that have stood for over an hour, and nothing else: not a younger one
    // (another running copy may be writing it), nor any other name, folder or link.
    void save_removesOnlyStaleFilesOfItsOwnNaming()
    {
        QDir home(m_profile->home.path());
        const QDateTime now = QDateTime::currentDateTime();
        // Writes a file and then dates it back: 61 minutes gives now minus 3660 seconds. The flush
        // must come first, since bytes written later, on closing, would set the time to the
        // present again.
        const auto plant = [&](const QString &name, qint64 ageMinutes) {
            QFile file(home.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[GL][0][GLLayout0]\r\n");
            QVERIFY(file.flush());
            QVERIFY(
                file.setFileTime(now.addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime));
        };
        plant(QStringLiteral("tabulo.dat.AbCdEf"), 61);
        // 43200 minutes, which is 30 days.
        plant(QStringLiteral("tabulo.dat.ZzzzzQ"), qint64(60) * 24 * 30);
        const QStringList kept = {
            QStringLiteral("tabulo.dat.XyZwVu"),  // 59 minutes: perhaps still being written
            QStringLiteral("tabulo.dat.Ab1dEf"),  // a digit
            QStringLiteral("tabulo.dat.AbCdE"),   // five letters
            QStringLiteral("tabulo.dat.AbCdEfG"), // seven
            QStringLiteral("tabulo.dat.bak"),     // the user's own copy
            QStringLiteral("TABULO.DAT.AbCdEf"),  // another name
            QStringLiteral("other.dat.AbCdEf"),   // another file's leftover
            QStringLiteral("xtabulo.dat.AbCdEf"),
        };
        // Only the first name is under an hour old. The others are 120 minutes old, so nothing but
        // their name can keep them from being removed.
        for (const QString &name : kept)
            plant(name, name == kept.first() ? 59 : 120);
        QVERIFY(home.mkdir(QStringLiteral("tabulo.dat.FolDer")));
#ifdef Q_OS_UNIX
        // An old link of that naming is not the program's; the file it points to stays.
        plant(QStringLiteral("target.txt"), 120);
        // The target is 120 minutes old, so the age seen through the link is over the hour as
        // well.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("target.txt")),
                            home.filePath(QStringLiteral("tabulo.dat.LinKed"))));
#endif
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());

        // The two files planted first are missing from this list: they alone should be gone.
        QStringList expected = kept;
        expected << QStringLiteral("tabulo.dat") << QStringLiteral("tabulo.dat.FolDer");
#ifdef Q_OS_UNIX
        expected << QStringLiteral("target.txt") << QStringLiteral("tabulo.dat.LinKed");
#endif
        // The whole folder is listed, so a leftover of this save would fail the test too.
        // QDir::System makes a link show up even when its target is gone.
        QStringList found =
            home.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // Both lists are sorted by the same rule, as the order from entryList() can differ from
        // that of QStringList::sort().
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
        QCOMPARE(bytes(), fileBytes({"[GL][0][GLLayout0]", kDef1Bytes}));
    }

#ifdef Q_OS_UNIX
    // A write that the system stops part of the way gives the system's own reason, and
    // the file stays as it was. The limit on a file's size stops writes the way a full
    // disk does, without privileges: the first write is cut short, the next refused. A
    // small file (written at the commit when the writes are buffered) and a large one.
    void writeStoppedBySystem_givesItsReason_fileUnchanged_data()
    {
        // Both lengths are well over the 1024 bytes allowed below, so neither save can finish.
        QTest::addColumn<int>("definitionLength");
        QTest::newRow("small file") << 3000;
        QTest::newRow("large file") << 40000;
    }
    void writeStoppedBySystem_givesItsReason_fileUnchanged()
    {
        QFETCH(int, definitionLength);
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        const QByteArray before = bytes();

        // SIGXFSZ ends the process by default. When it is ignored, a write past the limit fails
        // with EFBIG instead, and the store can report that.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit oldLimit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again.
        rlimit limit = oldLimit;
        limit.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        StoreResult result;
        {
            // The limit holds for the whole process, so the block ends right after the save,
            // before a test log written to a file could run into it. The limit is lifted before
            // the signal handler returns, so the default action never meets the low limit.
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &oldLimit);
                std::signal(SIGXFSZ, oldSignal);
            });
            result = m_profile->store->newOne(QStringLiteral("GL"),
                                              QString(definitionLength, QLatin1Char('x')));
        }
        QCOMPARE(result.status, StoreStatus::WriteFailed);
        QCOMPARE(result.message,
                 writeFailedMessage(path(), QString::fromLocal8Bit(std::strerror(EFBIG))));
        QCOMPARE(bytes(), before);
        // A failed save must also clear away its own new file, leaving only the old layout file.
        QCOMPARE(QDir(m_profile->home.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("tabulo.dat")});
        QCOMPARE(m_profile->menu.visibleCount(), 1);
    }

    // A disk that is full: a small memory file system, which only a privileged run can
    // mount; skipped elsewhere.
    void fullDisk_saysNoSpaceLeft_fileUnchanged()
    {
        const QString mountPoint = m_profile->home.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mountPoint));
        if (mount("tabulo-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                  "size=64k") != 0)
            QSKIP("mounting a small file system needs privileges");
        // Runs before cleanup() removes the temporary folder, which could not be deleted with
        // something mounted inside. MNT_DETACH takes effect even while a file there is still open.
        const auto unmount =
            qScopeGuard([&] { umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        qputenv("USERPROFILE", QFile::encodeName(mountPoint));
        QVERIFY(m_profile->store->newOne(QStringLiteral("GL"), kDef1).ok());
        const QString file = QDir(mountPoint).filePath(QStringLiteral("tabulo.dat"));
        const QByteArray before = fileBytes({"[GL][0][GLLayout0]", kDef1Bytes});
        {
            QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
            // Unbuffered, so that each write reaches the file system and its result shows when the
            // space is gone; a buffered write would report success first. The loop ends once not a
            // single byte fits.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) > 0) {
            }
        }
        const StoreResult result = m_profile->store->newOne(QStringLiteral("GL"), kDef2);
        QCOMPARE(result.status, StoreStatus::WriteFailed);
        QCOMPARE(result.message,
                 writeFailedMessage(file, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
    }
#endif

    // Split at "[", a good line gives four pieces: the text before, then type, index and name,
    // each ending at its first "]". So "[GL][0][Na]me]" yields the name "Na", while "[GL][0]" has
    // three pieces and "[GL][0][N[a]" five, and both are rejected. In the invalid rows the last
    // three columns are fillers that are not compared.
    void recordLines_parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "[GL][3][Name]" << true << "GL" << 3 << "Name";
        QTest::newRow("text before") << "x[GL][0][N]" << true << "GL" << 0 << "N";
        QTest::newRow("] cuts the name") << "[GL][0][Na]me]" << true << "GL" << 0 << "Na";
        QTest::newRow("empty type") << "[][0][N]" << true << "" << 0 << "N";
        QTest::newRow("[ in name") << "[GL][0][N[a]" << false << "" << 0 << "";
        QTest::newRow("three pieces") << "[GL][0]" << false << "" << 0 << "";
        QTest::newRow("index text") << "[GL][one][N]" << false << "" << 0 << "";
        QTest::newRow("negative index") << "[GL][-1][N]" << false << "" << 0 << "";
        QTest::newRow("no closing bracket") << "[GL][0][N" << false << "" << 0 << "";
        QTest::newRow("empty") << "" << false << "" << 0 << "";
    }
    void recordLines_parse()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        const std::optional<LayoutRecord> record = parseRecordLine(line);
        QCOMPARE(record.has_value(), valid);
        // An invalid line gives an empty optional, which must not be dereferenced below.
        if (!valid)
            return;
        QTEST(record->reportType, "type");
        QTEST(record->index, "index");
        QTEST(record->name, "name");
    }
};

// Needs no display, as nothing here creates a widget.
QTEST_GUILESS_MAIN(TestLayoutStore)
#include "tst_layoutstore.moc"
