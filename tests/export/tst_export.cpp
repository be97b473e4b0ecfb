#include "exportfixture.h"

using namespace tabulo;
using test::CsvField;
using test::CsvLines;
using namespace tabulo::test;

// The Export command and the clipboard copies, checked in the process and through
// openpyxl: the workbook's names, widths, refused writes, leftovers and the fallbacks
// to the clipboard. The round trips through LibreOffice are tst_exportoffice's.
class TestExport final : public test::ExportFixture
{
    Q_OBJECT

private slots:
    void export_writesEachWorkbookUnderANameOfItsOwn();
    void export_fitsColumnsToTheirContents();
    void export_thatCannotBeWritten_saysWhyAfterTheClipboard_data();
    void export_thatCannotBeWritten_saysWhyAfterTheClipboard();
    void export_removesItsOwnLeftoversOlderThanAnHour();
    void programThatCannotStart_fallsBackToClipboard_data();
    void programThatCannotStart_fallsBackToClipboard();
    void programThatEndsWithAnError_fallsBackToClipboardAfterItsStart();
    void noGrid_raisesAndLeavesTheClipboard();
    void copyKey_putsTheWholeGridOnTheClipboard();
};

void TestExport::export_writesEachWorkbookUnderANameOfItsOwn()
{
    GridModel grid;
    fill(grid, {"Trading: Q1/Q2|T|T|T", "", "", "A|B|C|D"});

    const QString first = exportAndWait(grid);
    QFile args(recordedArguments());
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QStringList recorded = QString::fromLocal8Bit(args.readAll()).split(QLatin1Char('\n'));
    args.close();
    QCOMPARE(recorded.size(), 3); // "--calc", the path, the final line break
    QCOMPARE(recorded.at(0), QStringLiteral("--calc"));
    // In the program's folder under the cache folder, named after the grid's title and
    // the time of the export.
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(workbookFolder()).absoluteFilePath());
    QVERIFY2(QRegularExpression(QStringLiteral("^Trading_ Q1_Q2 \\d{4}-\\d\\d-\\d\\d "
                                               "\\d\\d\\.\\d\\d\\.\\d\\d( \\(\\d+\\))?\\.xlsx$"))
                 .match(QFileInfo(first).fileName())
                 .hasMatch(),
             qPrintable(first));
    QVERIFY(QFileInfo(first).isFile());
    const QByteArray firstBytes = [&] {
        QFile f(first);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // A second export gets a workbook of its own, within the same second too: the
    // program may still show the first, and no workbook is ever overwritten.
    QFile::remove(recordedArguments());
    grid.setTextMatrix(3, 0, QStringLiteral("changed"));
    const QString second = exportAndWait(grid);
    QVERIFY(QFileInfo(second).isFile());
    QVERIFY(second != first);
    QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
    QFile again(first);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), firstBytes);
    // Nothing but the workbooks is left in the folder.
    QCOMPARE(QDir(workbookFolder()).entryList(QDir::Files | QDir::Hidden).size() >= 2, true);
    for (const QString &name : QDir(workbookFolder()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(name.endsWith(QLatin1String(".xlsx")) && !name.startsWith(QLatin1Char('.')),
                 qPrintable(name));
}

void TestExport::export_fitsColumnsToTheirContents()
{
    // The title rows above the column titles run on over the cells beside them, as a
    // Level 2 report's title in C1 does: they do not widen their columns.
    GridModel grid;
    fill(grid, {"T|T|Trading and profit and loss account for the year to 31 March 2004",
                "Level 2|Level 2 of the report, group Sales", "", "Ref|Description|Amount",
                "A1|Contract hire of the grain dryer, second half|-1,234.50"});
    grid.setFixedRowCount(4);

    const QString xlsx = exportAndWait(grid);
    const QString xml = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    QMap<int, double> widths;
    const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"\\1\" width=\"([0-9.]+)\""));
    for (const QRegularExpressionMatch &m : col.globalMatch(xml))
        widths.insert(m.captured(1).toInt(), m.captured(2).toDouble());
    QCOMPARE(widths.keys(), QList<int>({1, 2, 3}));
    // Each column as wide as its widest text, with a little room.
    QVERIFY2(widths[1] >= 3 && widths[1] < 6, qPrintable(xml.left(800)));
    QVERIFY(widths[2] >= 45 && widths[2] < 50);
    QVERIFY(widths[3] >= 9 && widths[3] < 12);
    // The second reader finds the same widths.
    const QJsonObject book = test::openpyxlRead(xlsx, 10);
    if (!book.isEmpty()) {
        const QJsonObject read =
            book[QStringLiteral("sheets")][0][QStringLiteral("widths")].toObject();
        QCOMPARE(read[QStringLiteral("B")].toDouble(), widths[2]);
        QCOMPARE(read[QStringLiteral("C")].toDouble(), widths[3]);
    }
}

void TestExport::export_thatCannotBeWritten_saysWhyAfterTheClipboard_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder refused")
        << int(exporting::FileStep::Create) << EACCES << QStringLiteral("Permission denied");
    QTest::newRow("disk full") << int(exporting::FileStep::Write) << ENOSPC
                               << QStringLiteral("No space left on device");
}

void TestExport::export_thatCannotBeWritten_saysWhyAfterTheClipboard()
{
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QDir(workbookFolder()).removeRecursively();
    // The system refuses the step each time it is asked.
    exporting::setFileRefusal(
        [=](exporting::FileStep asked) { return int(asked) == step ? error : 0; });
    GridModel grid;
    fill(grid, {"t0|t1|t2|t3", "", "", "a|b|c|d", "e|f|g|h"});
    grid.setFixedColCount(4);

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    // The clipboard's box as ever, then where and why.
    QCOMPARE(m_messages->texts(),
             QStringList({QStringLiteral("Grid saved to clipboard"),
                          QStringLiteral("The workbook could not be written to %1: %2")
                              .arg(workbookFolder(), reason)}));
    const MessageBoxRequest &why = m_messages->boxes.back();
    QCOMPARE(why.title, QStringLiteral("KV Report"));
    QCOMPARE(why.icon, MsgIcon::Information);
    QCOMPARE(why.buttons, MsgButtons::Ok);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("t3\r\r\rd\rh"));
    QVERIFY(!QFile::exists(recordedArguments()));
    // Nothing of the workbook is left behind.
    QCOMPARE(
        QDir(workbookFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestExport::export_removesItsOwnLeftoversOlderThanAnHour()
{
    QDir(workbookFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(workbookFolder()));
    const QDir folder(workbookFolder());
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    QFile(QDir(outside).filePath(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly);
    auto make = [&](const QString &name, bool isFolder, qint64 ageSeconds) {
        const QString path = folder.filePath(name);
        if (isFolder) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
            QFile file(path + QStringLiteral("/inside/workbook.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<x/>");
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left");
        }
        // Every entry, the folder's contents too, as old as asked.
        const std::time_t when = std::time(nullptr) - ageSeconds;
        QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        QStringList paths{path};
        while (entries.hasNext())
            paths << entries.next();
        for (const QString &entry : std::as_const(paths)) {
            const timespec times[2] = {{when, 0}, {when, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times,
                                AT_SYMLINK_NOFOLLOW) == 0);
        }
    };
    const qint64 old = qint64(3) * 3600, young = qint64(50) * 60;
    // The writer's own, old: removed.
    const QStringList removed{".tabulo-workbook-AbCdEf.part", ".tabulo-cells-QwErTy",
                              ".tabulo-texts-zzZZ09", ".tabulo-package-Xy12Ab"};
    make(removed[0], false, old);
    make(removed[1], false, old);
    make(removed[2], false, old);
    make(removed[3], true, old);
    // The writer's own, younger than an hour (an export still running): kept. So is a
    // folder of the writer's whose contents changed lately.
    make(QStringLiteral(".tabulo-workbook-KlMnOp.part"), false, young);
    make(QStringLiteral(".tabulo-package-Young1"), true, young);
    make(QStringLiteral(".tabulo-package-OldTop"), true, old);
    {
        QFile fresh(folder.filePath(QStringLiteral(".tabulo-package-OldTop/inside/fresh")));
        QVERIFY(fresh.open(QIODevice::WriteOnly));
    }
    // Not the writer's names, or not of their kind: never touched, however old.
    const QStringList untouched{".tabulo-workbook-AbCdE.part",
                                ".tabulo-workbook-AbCdEf.partx",
                                ".tabulo-cells-AbCdEf.bak",
                                "Sales 2004-03-05 10.00.00.xlsx",
                                "notes.txt",
                                ".tabulo-texts-Folder"};
    for (qsizetype i = 0; i + 1 < untouched.size(); ++i)
        make(untouched[i], false, old);
    make(untouched.back(), true, old);
    // A link by a writer's name to a folder of the user's: neither it nor what it
    // leads to.
    QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral(".tabulo-package-Linked"))));
    QVERIFY(QFile::link(QDir(outside).filePath(QStringLiteral("keep.txt")),
                        folder.filePath(QStringLiteral(".tabulo-cells-Linked"))));

    GridModel grid;
    fill(grid, {"Leftovers|T|T", "", "", "A|B|C"});
    const QString xlsx = exportAndWait(grid);
    QVERIFY(QFileInfo(xlsx).isFile());

    QStringList left =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeOne(QFileInfo(xlsx).fileName());
    QStringList expected = untouched;
    expected << ".tabulo-workbook-KlMnOp.part"
             << ".tabulo-package-Young1"
             << ".tabulo-package-OldTop"
             << ".tabulo-package-Linked"
             << ".tabulo-cells-Linked";
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(left, expected);
    QVERIFY(QFileInfo::exists(
        folder.filePath(QStringLiteral(".tabulo-package-Young1/inside/workbook.xml"))));
    QVERIFY(QFileInfo::exists(QDir(outside).filePath(QStringLiteral("keep.txt"))));
}

void TestExport::programThatCannotStart_fallsBackToClipboard_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("missing") << QStringLiteral("no such dir/no-such-program");
    // Found and executable, but its interpreter is missing: the start itself fails.
    QTest::newRow("cannot be executed") << QStringLiteral("bin dir/broken.sh");
}

void TestExport::programThatCannotStart_fallsBackToClipboard()
{
    QFETCH(QString, program);
    QFile broken(m_dir.filePath(QStringLiteral("bin dir/broken.sh")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("#!/nonexistent/interpreter\n");
    broken.close();
    QVERIFY(broken.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("TABULO_SPREADSHEET",
            QStringLiteral("\"%1\" --calc").arg(m_dir.filePath(program)).toLocal8Bit());
    GridModel grid;
    fill(grid, {"t0|t1|t2|t3|t4", "", "a|b|c|d|e", "f|g|h|i|j", "k|l|m|n|o"});
    grid.setFixedColCount(5); // a level grid: its code columns 0 to 2 stay behind
    grid.setRowHidden(3, true);

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    // The clipboard box as ever, then the box that names the workbook.
    QCOMPARE(m_messages->boxes.size(), 2);
    const MessageBoxRequest &box = m_messages->boxes.front();
    QCOMPARE(box.text, QStringLiteral("Grid saved to clipboard"));
    QCOMPARE(box.title, QStringLiteral("KV Report"));
    QCOMPARE(box.icon, MsgIcon::None);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    const MessageBoxRequest &saved = m_messages->boxes.back();
    QCOMPARE(saved.title, QStringLiteral("KV Report"));
    QCOMPARE(saved.buttons, MsgButtons::Ok);
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("saved as (/.*\\.xlsx)$")).match(saved.text);
    QVERIFY2(path.hasMatch(), qPrintable(saved.text));
    QVERIFY(QFileInfo(path.captured(1)).isFile());
    QCOMPARE(QFileInfo(path.captured(1)).absolutePath(),
             QFileInfo(workbookFolder()).absoluteFilePath());
    // Columns 0 to 2 stay behind; the selection stays on the grid.
    QCOMPARE(grid.ReadSelection(), (CellRange{0, 3, 4, 4}));
    QCOMPARE(QGuiApplication::clipboard()->text(), grid.SelectionText());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("t3\tt4\r\t\rd\te\rn\to"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());

    // The ledger's first data column is its column 2, after its two fixed columns: it
    // must reach the clipboard too.
    GridModel ledger;
    fill(ledger, {"t0|t1|Date|Amount", "", "", "4000||05/03/2004|12.50"});
    ledger.setFixedColCount(2);
    QCOMPARE(exporting::exportGrid(&ledger), exporting::ExportOutcome::Clipboard);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Date\tAmount\r\t\r\t\r05/03/2004\t12.50"));
}

void TestExport::programThatEndsWithAnError_fallsBackToClipboardAfterItsStart()
{
    // As LibreOffice does with its "Unspecified Application Error": it starts, then
    // ends with an error.
    const QString failing = m_dir.filePath(QStringLiteral("bin dir/fails.sh"));
    QFile script(failing);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 0.3\necho 'Unspecified Application Error' >&2\nexit 77\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("TABULO_SPREADSHEET", QStringLiteral("\"%1\" --calc").arg(failing).toLocal8Bit());
    GridModel grid;
    fill(grid, {"t0|t1|t2|t3|t4", "", "", "Type|Drill|Code|Ref|Amount", "Code|Y|4000|A1|-93.60"});
    grid.setFixedColCount(5);

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Spreadsheet);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->boxes.size(), 2, 10000);
    QCOMPARE(m_messages->texts().front(), QStringLiteral("Grid saved to clipboard"));
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("saved as (/.*\\.xlsx)$"))
            .match(m_messages->texts().back());
    QVERIFY2(path.hasMatch(), qPrintable(m_messages->texts().back()));
    QVERIFY(QFileInfo(path.captured(1)).isFile());
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("t3\tt4\r\t\r\t\rRef\tAmount\rA1\t-93.60"));

    // A program that ends without an error is left alone.
    m_messages->clear();
    qputenv("TABULO_SPREADSHEET", QStringLiteral("\"%1\" --calc").arg(m_recorder).toLocal8Bit());
    QCOMPARE(exportAndWait(grid).isEmpty(), false);
    QTest::qWait(300);
    QVERIFY(m_messages->boxes.isEmpty());
}

void TestExport::noGrid_raisesAndLeavesTheClipboard()
{
    QVERIFY_THROWS_EXCEPTION(TabuloError, exporting::exportGrid(nullptr));
    QVERIFY(m_messages->boxes.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestExport::copyKey_putsTheWholeGridOnTheClipboard()
{
    GridModel grid;
    fill(grid, {"Title|||Level 1", "", "", "Type|Drill|Code|Ref", "Code|Y|4000|A1"});
    grid.SelectRange(4, 3);

    exporting::copyGridToClipboard(grid);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Title\t\t\tLevel 1\r\t\t\t\r\t\t\t\rType\tDrill\tCode\tRef\r"
                            "Code\tY\t4000\tA1"));
    QCOMPARE(grid.ReadSelection(), (CellRange{0, 0, 4, 3}));
    QVERIFY(m_messages->boxes.isEmpty());
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
