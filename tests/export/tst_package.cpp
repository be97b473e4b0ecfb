#include "core/error.h"
#include "core/messages.h"
#include "export/automation.h"
#include "export/gridexport.h"
#include "export/packagecheck.h"
#include "export/sheetxml.h"
#include "export/workbookexport.h"
#include "export/workbookfolder.h"
#include "export/xlsxfile.h"
#include "export/zippackage.h"
#include "grid/gridmodel.h"
#include "testsupport.h"
#include "text/values.h"
#include "workbookreaders.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

using namespace tabulo;

namespace {

// A grid as the ledger page holds it: the title, the report type, the caption row, the
// column titles (the heading rows), then the lines.
void fillLedger(GridModel &grid, const QList<QStringList> &rows)
{
    qsizetype cols = 0;
    for (const QStringList &row : rows)
        cols = std::max(cols, row.size());
    grid.setRows(int(rows.size()));
    grid.setCols(int(cols));
    grid.setFixedRowCount(4);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setTextMatrix(r, c, rows[r][c]);
    }
}

// The spreadsheet's escapes of a text, as a cell's text goes into the file and as a
// reader that does not unescape gives it back: each character XML cannot carry, a
// carriage return and the underscore of a literal "_x" and four hex digits as _xHHHH_.
QString formatEscaped(const QString &text)
{
    QByteArray xml;
    exporting::sheetxml::appendEscaped(xml, text.toUtf8());
    QXmlStreamReader reader("<t>" + xml + "</t>");
    reader.readNextStartElement();
    return reader.readElementText();
}

// A cell's text as a conforming reader turns it back from the file: every _xHHHH_ is
// the character HHHH.
QString unescaped(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// The inline texts of a sheet's XML by cell name, as written (escapes not undone).
QHash<QString, QString> sheetTexts(const QString &xml)
{
    QHash<QString, QString> texts;
    QXmlStreamReader reader(xml);
    QString cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("c"))
            cell = reader.attributes().value(QLatin1String("r")).toString();
        else if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            texts.insert(cell, reader.readElementText());
    }
    return reader.hasError() ? QHash<QString, QString>() : texts;
}

// The cells openpyxl read from a sheet, by (row, column).
QHash<QPair<int, int>, QString> openpyxlCells(const QJsonObject &sheet)
{
    QHash<QPair<int, int>, QString> cells;
    for (const QJsonValue v : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        cells.insert({cell[QStringLiteral("row")].toInt(), cell[QStringLiteral("col")].toInt()},
                     cell[QStringLiteral("value")].toString());
    }
    return cells;
}

// The descriptors this process holds open.
QStringList openDescriptors()
{
    QStringList out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        out << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(fds.filePath(fd));
    return out;
}

// Writes the package again with one part's bytes replaced, in place, as the file on disk
// would be found damaged: the new part is well packed, only its contents are wrong.
void replacePart(const QString &path, const QByteArray &part, const QByteArray &contents)
{
    QTemporaryFile rewritten;
    QVERIFY(rewritten.open());
    {
        exporting::ZipReader package(path);
        exporting::ZipWriter zip(rewritten);
        for (const exporting::ZipEntry &entry : package.entries()) {
            if (entry.name != part) {
                zip.addStored(entry, package.storedData(entry));
                continue;
            }
            zip.beginEntry(entry.name, quint64(contents.size()), entry.time, entry.date);
            zip.appendPiece(exporting::deflatePiece(contents, true));
            zip.endEntry();
        }
        zip.finish();
    }
    QVERIFY(rewritten.flush() && rewritten.seek(0));
    QFile file(path); // the same file, so that whoever holds it open sees the change
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(rewritten.readAll()), rewritten.size());
}

// Changes one byte of the file at the given distance into the named entry's data.
void flipByte(const QString &path, const QByteArray &part, qint64 into)
{
    QByteArray stored;
    {
        exporting::ZipReader package(path);
        for (const exporting::ZipEntry &entry : package.entries()) {
            if (entry.name == part)
                stored = package.storedData(entry);
        }
    }
    QVERIFY2(stored.size() > 64, part.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf(stored.first(64));
    QVERIFY(data > 0);
    const qsizetype at = data + qsizetype(std::min<qint64>(into, stored.size() - 1));
    bytes[at] = char(bytes[at] ^ 0x5A);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// The workbook package as a reader finds it: texts XML cannot carry, texts that look
// like the format's own escapes, texts longer than a cell holds; the read-back that
// keeps a damaged package from the user; and the files an export leaves open.
class TestPackage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlCharacters_areEscapedInCellsAndReplacedElsewhere();
    void literalEscapes_roundTrip();
    void overlongTexts_areCutAndTold_data();
    void overlongTexts_areCutAndTold();
    void damagedPackage_isRemovedAndItsPartNamed_data();
    void damagedPackage_isRemovedAndItsPartNamed();
    void packageCheck_findsEachFault();
    void elementContent_isCheckedAsXmlReadsIt_data();
    void elementContent_isCheckedAsXmlReadsIt();
    void exports_closeEveryFileTheyOpen();
    void workbookFileName_fitsAFileName();

private:
    // Exports through a spreadsheet program that opens nothing and returns the new
    // workbook's path; empty when the export fell back to the clipboard.
    QString exportWorkbook(GridModel &grid, const exporting::ExportExtras &extras = {});
    QStringList workbookFolderFiles() const
    {
        return QDir(exporting::workbookFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::LibreOffice> m_office;
    std::unique_ptr<test::RecordingMessages> m_messages;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
    qputenv("TABULO_SPREADSHEET", "true");
    m_office = std::make_unique<test::LibreOffice>(m_dir.path());
}

void TestPackage::init()
{
    m_messages = std::make_unique<test::RecordingMessages>();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void TestPackage::cleanup()
{
    exporting::setWrittenPackageHook({});
    m_messages.reset();
}

QString TestPackage::exportWorkbook(GridModel &grid, const exporting::ExportExtras &extras)
{
    const QStringList before = workbookFolderFiles();
    if (exporting::exportGrid(&grid, extras) != exporting::ExportOutcome::Spreadsheet)
        return {};
    for (const QString &name : workbookFolderFiles()) {
        if (!before.contains(name) && name.endsWith(QLatin1String(".xlsx")))
            return QDir(exporting::workbookFolder()).filePath(name);
    }
    return {};
}

void TestPackage::controlCharacters_areEscapedInCellsAndReplacedElsewhere()
{
    const QString title = QStringLiteral("Ledger\x01 of \uFFFF 2026");
    const QString type = QStringLiteral("NL\x02"
                                        "DETAIL\uFFFE");
    const QString heading = QStringLiteral("Desc\x03ription");
    const QString line = QStringLiteral("Diesel\x04oil\uFFFF\r\nnext\x1F");
    GridModel grid;
    fillLedger(grid, {{title, title, title},
                      {type},
                      {},
                      {QStringLiteral("Code"), heading, QStringLiteral("Amount")},
                      {QStringLiteral("4000"), line, QStringLiteral("12.50")}});
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    const QString sourceLine = QStringLiteral("Drilled from\x05 row 3\uFFFE");
    extras.sourceRows = {{sourceLine}, {QStringLiteral("Code"), QStringLiteral("x\x06y")}};

    const QString xlsx = exportWorkbook(grid, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(m_messages->texts().join('\n')));
    QVERIFY(m_messages->boxes.isEmpty());

    // In the cells the characters go out as the format's escapes, which a reader turns
    // back into the very texts.
    const QString sheet = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (sheet.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    const QHash<QString, QString> texts = sheetTexts(sheet);
    QCOMPARE(unescaped(texts.value(QStringLiteral("A1"))), title);
    QCOMPARE(unescaped(texts.value(QStringLiteral("B4"))), heading);
    QCOMPARE(unescaped(texts.value(QStringLiteral("B5"))), line);
    QCOMPARE(texts.value(QStringLiteral("B5")),
             QStringLiteral("Diesel_x0004_oil_xFFFF__x000D_\nnext_x001F_"));
    const QHash<QString, QString> source =
        sheetTexts(test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet2.xml")));
    QCOMPARE(unescaped(source.value(QStringLiteral("A1"))), sourceLine);
    QCOMPARE(unescaped(source.value(QStringLiteral("B2"))), QStringLiteral("x\x06y"));

    // Outside the cells, U+FFFD in their place: openpyxl reads every part.
    const QString fffd(QChar::ReplacementCharacter);
    const QJsonObject book = test::openpyxlRead(xlsx, 10);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    QCOMPARE(book[QStringLiteral("title")].toString(),
             QStringLiteral("Ledger%1 of %1 2026").arg(fffd));
    QCOMPARE(book[QStringLiteral("subject")].toString(), QStringLiteral("NL%1DETAIL%1").arg(fffd));
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0][QStringLiteral("name")].toString(),
             QStringLiteral("NL%1DETAIL%1").arg(fffd));
    QCOMPARE(sheets[0][QStringLiteral("filter")].toString(), QStringLiteral("A4:C5"));
    QCOMPARE(sheets[1][QStringLiteral("name")].toString(), QStringLiteral("Source"));
    // openpyxl as Debian has it gives inline texts as the file holds them.
    const QHash<QPair<int, int>, QString> cells = openpyxlCells(sheets[0].toObject());
    for (const auto &[at, text] :
         {std::pair{QPair<int, int>{4, 2}, heading}, std::pair{QPair<int, int>{5, 2}, line}}) {
        const QString got = cells.value(at);
        QVERIFY2(got == text || got == formatEscaped(text), qPrintable(got));
    }

    // LibreOffice opens it and finds the texts and the totals' sheet name alike.
    if (!m_office->available())
        QSKIP("soffice is not installed: the workbook cannot be read back");
    const QList<test::CsvLines> shown = m_office->sheets(xlsx, false);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].value(4).value(0).text, QStringLiteral("4000"));
    QCOMPARE(shown[0].value(4).value(2).text, QStringLiteral("12.5"));
    QVERIFY2(shown[0].value(4).value(1).text.startsWith(QLatin1String("Diesel")),
             qPrintable(shown[0].value(4).value(1).text));
    QCOMPARE(shown[1].value(1).value(0).text, QStringLiteral("Code"));
}

void TestPackage::literalEscapes_roundTrip()
{
    // Texts that hold the format's escapes literally, alone, before other escapes and at
    // the end of a text; each must come back exactly.
    const QStringList literal{QStringLiteral("_x0041"),
                              QStringLiteral("_x0041\x01"),
                              QStringLiteral("_x0041_"),
                              QStringLiteral("a_x005F_b"),
                              QStringLiteral("_x00_x0041__xFFFF"),
                              QStringLiteral("_x123"),
                              QStringLiteral("__x0041__"),
                              QStringLiteral("_x1_"),
                              QStringLiteral("_x12_"),
                              QStringLiteral("_x123_"),
                              QStringLiteral("_x00041_"),
                              QStringLiteral("_xG_")};
    QList<QStringList> rows{{QStringLiteral("T")}, {}, {}, {QStringLiteral("Text")}};
    for (const QString &text : literal)
        rows.append({text});
    GridModel grid;
    fillLedger(grid, rows);

    const QString xlsx = exportWorkbook(grid);
    QVERIFY(QFileInfo(xlsx).isFile());
    const QString xml = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    const QHash<QString, QString> texts = sheetTexts(xml);
    for (int i = 0; i < literal.size(); ++i)
        QCOMPARE(unescaped(texts.value(QStringLiteral("A%1").arg(i + 5))), literal[i]);
    QCOMPARE(texts.value(QStringLiteral("A6")), QStringLiteral("_x005F_x0041_x0001_"));

    if (!m_office->available())
        QSKIP("soffice is not installed: the workbook cannot be read back");
    const QList<test::CsvLines> shown = m_office->sheets(xlsx, false);
    QCOMPARE(shown.size(), 1);
    for (int i = 0; i < literal.size(); ++i) {
        if (!literal[i].contains(QChar(0x01)))
            QCOMPARE(shown[0].value(4 + i).value(0).text, literal[i]);
    }
}

void TestPackage::overlongTexts_areCutAndTold_data()
{
    QTest::addColumn<QList<int>>("detailsRows"); // grid rows of overlong Details cells
    QTest::addColumn<QList<int>>("memoRows");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("notice");
    QTest::newRow("one column")
        << QList<int>{11, 39, 976} << QList<int>{} << false
        << QStringLiteral("3 cells were longer than a spreadsheet cell holds and were cut: "
                          "Details in sheet rows 12, 40, 977");
    QTest::newRow("one cell") << QList<int>{} << QList<int>{4} << false
                              << QStringLiteral("1 cell was longer than a spreadsheet cell holds "
                                                "and was cut: Memo in sheet row 5");
    QTest::newRow("ten listed, and on the source sheet")
        << QList<int>{4, 5, 6, 7, 8, 9, 10, 11} << QList<int>{4, 5} << true
        << QStringLiteral("12 cells were longer than a spreadsheet cell holds and were cut: "
                          "Details in sheet rows 5, 6, 7, 8, 9, 10, 11, 12 of Ledger; "
                          "Memo in sheet rows 5, 6 of Ledger and 2 more");
    QTest::newRow("the source sheet's cells")
        << QList<int>{} << QList<int>{} << true
        << QStringLiteral("2 cells were longer than a spreadsheet cell holds and were cut: "
                          "column A in sheet row 2 of Source; column B in sheet row 3 of Source");
}

void TestPackage::overlongTexts_areCutAndTold()
{
    QFETCH(QList<int>, detailsRows);
    QFETCH(QList<int>, memoRows);
    QFETCH(bool, source);
    QFETCH(QString, notice);
    const int max = exporting::kMaxTextLength;
    // 40,000 characters; at the cut a surrogate pair, which goes whole or not at all.
    const QString overlong =
        QString(max - 1, QLatin1Char('d')) + QStringLiteral("\U0001F600") + QString(7000, 'e');
    GridModel grid;
    QList<QStringList> rows{{QStringLiteral("Title")},
                            {QStringLiteral("Ledger")},
                            {},
                            {QStringLiteral("Code"), QStringLiteral("Details"),
                             QStringLiteral("Memo"), QStringLiteral("Amount")}};
    for (int r = 4; r < 980; ++r)
        rows.append({QString::number(r), QStringLiteral("d%1").arg(r), QStringLiteral("m%1").arg(r),
                     QStringLiteral("1.00")});
    for (const int r : detailsRows)
        rows[r][1] = overlong;
    for (const int r : memoRows)
        rows[r][2] = overlong;
    fillLedger(grid, rows);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    if (source)
        extras.sourceRows = {{QStringLiteral("Source")},
                             {overlong},
                             {QStringLiteral("Code"), overlong + QStringLiteral("more")}};

    const QString xlsx = exportWorkbook(grid, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(m_messages->texts().join('\n')));
    // One box after the export, with the default title.
    QCOMPARE(m_messages->texts(), QStringList{notice});
    QCOMPARE(m_messages->boxes.front().title, kDefaultTitle);

    // Each cut cell holds the first 32,766 units (the pair would pass the limit), the
    // rest of the grid is there as ever.
    const QJsonObject book = test::openpyxlRead(xlsx, 1000);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    const QHash<QPair<int, int>, QString> cells =
        openpyxlCells(book[QStringLiteral("sheets")][0].toObject());
    const QString kept = overlong.left(max - 1);
    for (int r = 4; r < 980; ++r) {
        QCOMPARE(cells.value({r + 1, 1}), QStringLiteral("%1.0").arg(r));
        QCOMPARE(cells.value({r + 1, 2}),
                 detailsRows.contains(r) ? kept : QStringLiteral("d%1").arg(r));
        QCOMPARE(cells.value({r + 1, 3}),
                 memoRows.contains(r) ? kept : QStringLiteral("m%1").arg(r));
    }
    if (source) {
        const QHash<QPair<int, int>, QString> sourceCells =
            openpyxlCells(book[QStringLiteral("sheets")][1].toObject());
        QCOMPARE(sourceCells.value({2, 1}), kept);
        QCOMPARE(sourceCells.value({3, 2}), kept);
    }

    // LibreOffice finds the same.
    if (!m_office->available())
        QSKIP("soffice is not installed: the workbook cannot be read back");
    const QList<test::CsvLines> shown = m_office->sheets(xlsx, false);
    QCOMPARE(shown.size(), source ? 2 : 1);
    for (const int r : std::as_const(detailsRows))
        QCOMPARE(shown[0].value(r).value(1).text, kept);
    for (const int r : std::as_const(memoRows))
        QCOMPARE(shown[0].value(r).value(2).text, kept);
    QCOMPARE(shown[0].value(979).value(1).text, QStringLiteral("d979"));
    if (source)
        QCOMPARE(shown[1].value(2).value(1).text, kept);
}

void TestPackage::damagedPackage_isRemovedAndItsPartNamed_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ill-formed properties") << "core"
                                           << "docProps/core.xml"
                                           << "is not well-formed XML: ";
    QTest::newRow("a sheet's row data changed") << "rows"
                                                << "xl/worksheets/sheet1.xml"
                                                << "";
    QTest::newRow("the file cut short") << "cut"
                                        << ""
                                        << "central directory cannot be read";
}

void TestPackage::damagedPackage_isRemovedAndItsPartNamed()
{
    QFETCH(QString, damage);
    QFETCH(QString, part);
    QFETCH(QString, reason);
    exporting::setWrittenPackageHook([&](const QString &path) {
        if (damage == QLatin1String("core"))
            replacePart(path, "docProps/core.xml",
                        "<coreProperties><title>a\x01</title></coreProperties>");
        else if (damage == QLatin1String("rows"))
            flipByte(path, "xl/worksheets/sheet1.xml", 4000);
        else
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 100));
    });
    GridModel grid;
    QList<QStringList> rows{{QStringLiteral("Title")}, {}, {}, {QStringLiteral("A")}};
    for (int r = 0; r < 2000; ++r)
        rows.append({QStringLiteral("line %1").arg(r), QString::number(r)});
    fillLedger(grid, rows);
    const QStringList before = workbookFolderFiles();

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    // The clipboard's box as ever, then the one that says where and what failed.
    const QStringList texts = m_messages->texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("Grid saved to clipboard"));
    const QString folder = QDir::toNativeSeparators(exporting::workbookFolder());
    const QString start = QStringLiteral("The workbook could not be written to %1: ").arg(folder);
    QVERIFY2(texts[1].startsWith(start), qPrintable(texts[1]));
    if (!part.isEmpty())
        QVERIFY2(texts[1].startsWith(start + QStringLiteral("the written file's part ") + part +
                                     QLatin1Char(' ') + reason),
                 qPrintable(texts[1]));
    else
        QVERIFY2(texts[1].contains(reason), qPrintable(texts[1]));
    QCOMPARE(m_messages->boxes[1].title, QStringLiteral("KV Report"));
    QVERIFY(QGuiApplication::clipboard()->text().contains(QLatin1String("line 1999")));
    // Nothing is left in the folder: neither the workbook nor its temporary file.
    QCOMPARE(workbookFolderFiles(), before);
}

void TestPackage::packageCheck_findsEachFault()
{
    // A package as the writer makes it passes; each damage is found and its part named.
    exporting::Application excel;
    exporting::Workbook &book = excel.Workbooks().add();
    for (int r = 1; r <= 100000; ++r)
        book.ActiveSheet().Cells(r, 1).setValue(QStringLiteral("text %1 & <more>").arg(r));
    QTemporaryFile file;
    QVERIFY(file.open());
    const std::vector<exporting::PiecedEntry> pieced = exporting::writeXlsxPackage(book, file);
    QVERIFY(file.flush());
    QCOMPARE(pieced.size(), std::size_t(1));
    QVERIFY(pieced[0].pieces.size() > 3); // the rows in several pieces
    exporting::checkPackage(file.fileName(), pieced);
    const QByteArray good = [&] {
        QFile again(file.fileName());
        return again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    }();

    const auto faultOf = [&](const std::vector<exporting::PiecedEntry> &layout) {
        try {
            exporting::checkPackage(file.fileName(), layout);
        } catch (const TabuloError &error) {
            return error.description();
        }
        return QString();
    };
    const auto restore = [&] {
        QFile out(file.fileName());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(good);
    };
    const QString sheet = QStringLiteral("the written file's part xl/worksheets/sheet1.xml ");

    // A changed CRC in the central directory: the sheet's entry there, its CRC 16
    // bytes into it.
    QByteArray bad = good;
    qsizetype entry = -1;
    do
        entry = bad.indexOf("PK\x01\x02", entry + 1);
    while (entry >= 0 && !bad.sliced(entry + 46).startsWith("xl/worksheets/sheet1.xml"));
    QVERIFY(entry > 0);
    bad[entry + 16] = char(bad[entry + 16] ^ 1);
    {
        QFile out(file.fileName());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
    }
    // Found by the zip reader (its local header says otherwise) or by the CRC itself.
    QVERIFY2(faultOf(pieced).startsWith(sheet), qPrintable(faultOf(pieced)));
    restore();

    // A layout that does not match what the file holds.
    std::vector<exporting::PiecedEntry> shifted = pieced;
    shifted[0].pieces[1].stored -= 1;
    shifted[0].pieces[2].stored += 1;
    QVERIFY2(faultOf(shifted).startsWith(sheet), qPrintable(faultOf(shifted)));
    std::vector<exporting::PiecedEntry> missing = pieced;
    missing[0].name = "xl/worksheets/sheet2.xml";
    QCOMPARE(faultOf(missing),
             QStringLiteral("the written file has no part xl/worksheets/sheet2.xml"));

    // Rows whose text a reader would refuse, packed well.
    replacePart(file.fileName(), "xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\"><c><is><t>a\x01</t>"
                "</is></c></row></sheetData></worksheet>");
    QVERIFY2(faultOf({}).startsWith(sheet + QStringLiteral("is not well-formed XML: ")),
             qPrintable(faultOf({})));
    restore();
    QCOMPARE(faultOf(pieced), QString());

    // Pieces of rows are scanned a part at a time: a fault far into one is found, at
    // its place, and rows that pass a part's end are read whole.
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    const QByteArray tail = "</sheetData></worksheet>";
    QByteArray rows;
    for (int r = 1; r <= 10000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) +
                "\"><c r=\"A1\" t=\"inlineStr\"><is><t>text &amp; more</t></is></c></row>";
    for (const bool damaged : {false, true}) {
        const QByteArray body = damaged ? rows + "<row><c><is><t>a\x01</t></is></c></row>" : rows;
        QTemporaryFile made;
        QVERIFY(made.open());
        exporting::ZipWriter zip(made);
        exporting::PiecedEntry layout{"xl/worksheets/sheet1.xml", {}};
        zip.beginEntry(layout.name, quint64(head.size() + body.size() + tail.size()), 0, 0);
        for (const auto &[bytes, last] : {std::pair{head, false}, {body, false}, {tail, true}}) {
            const exporting::DeflatedPiece piece = exporting::deflatePiece(bytes, last);
            zip.appendPiece(piece);
            layout.pieces.push_back({quint64(piece.data.size()), piece.size});
        }
        zip.endEntry();
        zip.finish();
        QVERIFY(made.flush());
        QString fault;
        try {
            exporting::checkPackage(made.fileName(), {layout});
        } catch (const TabuloError &error) {
            fault = error.description();
        }
        QCOMPARE(fault, damaged ? sheet + QStringLiteral("is not well-formed XML: a character XML "
                                                         "cannot carry at byte %1")
                                              .arg(head.size() + rows.size() + 16)
                                : QString());
    }
}

void TestPackage::elementContent_isCheckedAsXmlReadsIt_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("rows")
        << QByteArray(
               "<row r=\"5\" outlineLevel=\"1\"><c r=\"A5\" s=\"2\"><v>-93.6</v></c>"
               "<c r=\"B5\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b &lt;&gt;&quot;"
               "&apos;&#65;&#x263A; Caf\xC3\xA9 \xF0\x9F\x98\x80 ]] > </t></is></c><c "
               "r='C5'/></row>\n")
        << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("control character") << QByteArray("<t>a\x01</t>") << false;
    QTest::newRow("U+FFFF") << QByteArray("<t>\xEF\xBF\xBF</t>") << false;
    QTest::newRow("U+FFFE in a value") << QByteArray("<c r=\"\xEF\xBF\xBE\"/>") << false;
    QTest::newRow("a surrogate in UTF-8") << QByteArray("<t>\xED\xA0\x80</t>") << false;
    QTest::newRow("overlong UTF-8") << QByteArray("<t>\xC0\xAF</t>") << false;
    QTest::newRow("cut UTF-8") << QByteArray("<t>\xE2\x82</t>") << false;
    QTest::newRow("reference to a control character") << QByteArray("<t>&#1;</t>") << false;
    QTest::newRow("unknown entity") << QByteArray("<t>&nbsp;</t>") << false;
    QTest::newRow("bare ampersand") << QByteArray("<t>a & b</t>") << false;
    QTest::newRow("]]> in text") << QByteArray("<t>]]></t>") << false;
    QTest::newRow("not closed") << QByteArray("<row><c>") << false;
    QTest::newRow("wrong end tag") << QByteArray("<row><c></row></c>") << false;
    QTest::newRow("end tag first") << QByteArray("</row>") << false;
    QTest::newRow("attribute twice") << QByteArray("<c r=\"1\" r=\"2\"/>") << false;
    QTest::newRow("attributes together") << QByteArray("<c r=\"1\"s=\"2\"/>") << false;
    QTest::newRow("unquoted value") << QByteArray("<c r=1/>") << false;
    QTest::newRow("< in a value") << QByteArray("<c r=\"<\"/>") << false;
    QTest::newRow("undeclared prefix") << QByteArray("<x:c/>") << false;
    QTest::newRow("comment") << QByteArray("<!-- a -->") << false;
    QTest::newRow("tag cut short") << QByteArray("<c r=\"1\"") << false;
}

void TestPackage::elementContent_isCheckedAsXmlReadsIt()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, wellFormed);
    const std::optional<exporting::ContentFault> fault = exporting::elementContentFault(xml);
    QVERIFY2(fault.has_value() != wellFormed, fault ? qPrintable(fault->reason) : "no fault");
    // Whatever the scan accepts, QXmlStreamReader reads inside an element.
    QXmlStreamReader reader("<sheetData>" + xml + "</sheetData>");
    while (!reader.atEnd())
        reader.readNext();
    if (wellFormed)
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

void TestPackage::exports_closeEveryFileTheyOpen()
{
    GridModel grid;
    QList<QStringList> rows{{QStringLiteral("Title")}, {}, {}, {QStringLiteral("A")}};
    for (int r = 0; r < 70000; ++r) // enough to reach the cells' files on disk
        rows.append({QStringLiteral("line %1").arg(r), QString::number(r)});
    fillLedger(grid, rows);
    // One export first, for what the first one of a run opens for good (fonts, the
    // clipboard's connection).
    QVERIFY(!exportWorkbook(grid).isEmpty());
    const QStringList before = openDescriptors();

    for (int i = 0; i < 3; ++i)
        QVERIFY(!exportWorkbook(grid).isEmpty());
    exporting::setWrittenPackageHook(
        [](const QString &path) { flipByte(path, "xl/worksheets/sheet1.xml", 100); });
    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    QCOMPARE(m_messages->boxes.size(), 2);

    // The spreadsheet program's pipes go once the event loop sees it ended.
    const auto opened = [&] {
        QStringList now = openDescriptors();
        for (const QString &fd : before)
            now.removeOne(fd);
        return now.join(QLatin1Char('\n'));
    };
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QString(), 10000);
}

void TestPackage::workbookFileName_fitsAFileName()
{
    // A file name holds 255 bytes: a long title of three-byte letters, or of the U+FFFD
    // that stands for control characters, is cut to fit, never inside a surrogate pair.
    const QDateTime when(QDate(2026, 5, 14), QTime(10, 32, 5));
    for (const QString &title :
         {QString(100, QChar(0x4E2D)), QString(100, QChar::ReplacementCharacter),
          QStringLiteral("a") + QStringLiteral("\U0001F600").repeated(60)}) {
        const QString name = exporting::workbookFileName(title, when, 12);
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(" 2026-05-14 10.32.05 (12).xlsx")));
        QVERIFY(name.startsWith(title.left(40)));
        QVERIFY(!name.contains(QChar(u'?')));
        const qsizetype end = name.indexOf(QLatin1String(" 2026-"));
        QVERIFY(!name[end - 1].isHighSurrogate());
    }
    QCOMPARE(exporting::workbookFileName(QStringLiteral("Nominal Ledger Entries"), when, 1),
             QStringLiteral("Nominal Ledger Entries 2026-05-14 10.32.05.xlsx"));
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
