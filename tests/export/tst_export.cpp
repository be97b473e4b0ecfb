#include "core/error.h"
#include "core/messages.h"
#include "export/gridexport.h"
#include "grid/gridmodel.h"
#include "printable.h"
#include "text/values.h"
#include "testsupport.h"
#include "text/values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tabulo;

namespace {

// One field of a CSV line as LibreOffice writes it with every text cell quoted: a
// quoted field is a text cell, an unquoted one a number, a date or empty.
struct CsvField
{
    QString text;
    bool quoted = false;
};

QList<QList<CsvField>> parseCsv(const QString &csv, QChar separator)
{
    QList<QList<CsvField>> lines;
    QList<CsvField> line;
    CsvField field;
    bool inQuotes = false;
    bool atFieldStart = true;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('"')) {
                field.text += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                field.text += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && atFieldStart) {
            inQuotes = true;
            field.quoted = true;
            atFieldStart = false;
        } else if (c == separator) {
            line.append(field);
            field = {};
            atFieldStart = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('\n'))
                ++i;
            line.append(field);
            lines.append(line);
            line = {};
            field = {};
            atFieldStart = true;
        } else {
            field.text += c;
            atFieldStart = false;
        }
    }
    if (!line.isEmpty() || !field.text.isEmpty() || field.quoted) {
        line.append(field);
        lines.append(line);
    }
    return lines;
}

// A line of expected cells: "t:" a text cell, "n:" a number or date as shown, "" empty.
QString describe(const QList<CsvField> &line)
{
    QStringList cells;
    for (const CsvField &field : line) {
        if (field.quoted)
            cells << QStringLiteral("t:") + field.text;
        else if (field.text.isEmpty())
            cells << QString();
        else
            cells << QStringLiteral("n:") + field.text;
    }
    return cells.join(QLatin1Char('|'));
}

// Builds a grid from lines of "|"-separated cells.
void fill(GridModel &grid, const QStringList &lines)
{
    int cols = 0;
    for (const QString &line : lines)
        cols = std::max<int>(cols, int(line.split(QLatin1Char('|')).size()));
    grid.setRows(int(lines.size()));
    grid.setCols(cols);
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines.at(r).split(QLatin1Char('|'));
        for (int c = 0; c < cells.size(); ++c)
            grid.setTextMatrix(r, c, cells.at(c));
    }
}

// The text of the cell the reader stands on: its paragraphs, one per line.
QString paragraphs(QXmlStreamReader &xml)
{
    QStringList lines;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("p"))
            lines << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            xml.skipCurrentElement();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The Export command and the copy key: the workbook is read back by LibreOffice, the
// clipboard within the process.
class TestExport final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void export_sendsVisibleCellsAsTypedInput_data();
    void export_sendsVisibleCellsAsTypedInput();
    void export_startsTheProgramWithThePathAsOneArgument();
    void export_fitsColumnsToTheirContents();
    void programThatCannotStart_fallsBackToClipboard_data();
    void programThatCannotStart_fallsBackToClipboard();
    void sheetThatCannotBeFilled_fallsBackToClipboard();
    void noGrid_raisesAndLeavesTheClipboard();
    void copyKey_putsTheWholeGridOnTheClipboard();
    void clipboardText_makesNoFormulaInASpreadsheet_data();
    void clipboardText_makesNoFormulaInASpreadsheet();

private:
    QString recordedArguments() const { return m_dir.filePath(QStringLiteral("args.txt")); }
    // Exports the grid through the recording program and returns the workbook's path.
    QString exportAndWait(GridModel &grid);
    QList<QList<CsvField>> readBack(const QString &xlsx);
    QStringList pasteIntoCalc(const QString &text);

    QTemporaryDir m_dir;
    QString m_recorder;
    QString m_soffice;
    std::unique_ptr<test::RecordingMessages> m_messages;
};

void TestExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    values::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
    // Workbooks go to a folder whose path holds a space, and the program that "opens"
    // them, also in such a folder, records the arguments it was given.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp space")));
    qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp space")).toLocal8Bit());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bin dir")));
    m_recorder = m_dir.filePath(QStringLiteral("bin dir/record.sh"));
    QFile script(m_recorder);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "out=\"$(dirname \"$0\")/../args.txt\"\n"
                 ": > \"$out.part\"\n"
                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                 "mv \"$out.part\" \"$out\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

void TestExport::init()
{
    m_messages = std::make_unique<test::RecordingMessages>();
    QFile::remove(recordedArguments());
    qputenv("TABULO_SPREADSHEET", QStringLiteral("\"%1\" --calc").arg(m_recorder).toLocal8Bit());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void TestExport::cleanup()
{
    m_messages.reset();
}

QString TestExport::exportAndWait(GridModel &grid)
{
    if (exporting::exportGrid(&grid) != exporting::ExportOutcome::Spreadsheet)
        return {};
    QFile args(recordedArguments());
    QElapsedTimer waited;
    waited.start();
    while (!args.exists() && waited.elapsed() < 20000)
        QTest::qWait(20);
    if (!args.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLocal8Bit(args.readAll()).split(QLatin1Char('\n'));
    return lines.size() >= 2 ? lines.at(1) : QString();
}

QList<QList<CsvField>> TestExport::readBack(const QString &xlsx)
{
    QTemporaryDir out;
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    const QString profile =
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString();
    // Separator ";", text quoted with '"', UTF-8, English, every text cell quoted, cells
    // as shown.
    soffice.start(m_soffice, {QStringLiteral("-env:UserInstallation=") + profile,
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                              QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,"
                                             "true,false,true"),
                              QStringLiteral("--outdir"), out.path(), xlsx});
    if (!soffice.waitForFinished(180000)) {
        soffice.kill();
        soffice.waitForFinished();
        qWarning() << "soffice did not finish";
        return {};
    }
    QFile csv(
        QDir(out.path()).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly)) {
        qWarning() << "no CSV from soffice:" << soffice.readAll();
        return {};
    }
    return parseCsv(QString::fromUtf8(csv.readAll()), QLatin1Char(';'));
}

// Reads the text into LibreOffice as a spreadsheet takes in pasted text: tab-separated,
// formulas evaluated, and with spaces trimmed, so that a formula behind leading spaces
// shows too. Each cell comes back as "f:" and its formula, "n:" and its number, or "s:"
// and its text; its rows joined by "|".
QStringList TestExport::pasteIntoCalc(const QString &text)
{
    QTemporaryDir out;
    const QString input = QDir(out.path()).filePath(QStringLiteral("clipboard.txt"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    file.close();
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    const QString profile =
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString();
    // Tab, '"', UTF-8, from line 1, standard columns, English; quoted fields not forced
    // to text, no special numbers; spaces trimmed (11th); formulas evaluated (13th).
    soffice.start(m_soffice,
                  {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                   QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,76,1,,1033,false,"
                                  "false,false,false,true,,true"),
                   QStringLiteral("--convert-to"), QStringLiteral("fods"),
                   QStringLiteral("--outdir"), out.path(), input});
    if (!soffice.waitForFinished(180000)) {
        soffice.kill();
        soffice.waitForFinished();
        qWarning() << "soffice did not finish";
        return {};
    }
    QFile fods(QDir(out.path()).filePath(QStringLiteral("clipboard.fods")));
    if (!fods.open(QIODevice::ReadOnly)) {
        qWarning() << "no sheet from soffice:" << soffice.readAll();
        return {};
    }
    QStringList rows;
    QStringList cells;
    QXmlStreamReader xml(&fods);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("table-row")) {
            // The empty cells LibreOffice pads a row with to the sheet's width.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            if (!cells.isEmpty())
                rows << cells.join(QLatin1Char('|'));
            cells.clear();
        }
        if (!xml.isStartElement() || xml.name() != QLatin1String("table-cell"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const int repeat =
            std::max(1, attributes.value(QLatin1String("table:number-columns-repeated")).toInt());
        QString cell;
        if (attributes.hasAttribute(QLatin1String("table:formula")))
            cell =
                QStringLiteral("f:") + attributes.value(QLatin1String("table:formula")).toString();
        else if (attributes.value(QLatin1String("office:value-type")) == QLatin1String("float"))
            cell =
                QStringLiteral("n:") + attributes.value(QLatin1String("office:value")).toString();
        else if (attributes.hasAttribute(QLatin1String("office:value-type")))
            cell = QStringLiteral("s:") + paragraphs(xml);
        for (int i = 0; i < std::min(repeat, 64); ++i)
            cells << cell;
    }
    return rows;
}

void TestExport::export_sendsVisibleCellsAsTypedInput_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("hiddenRows");
    QTest::addColumn<QList<int>>("hiddenCols");
    QTest::addColumn<QStringList>("expected");

    // A filtered ledger with a layout: code, column list and quantity hidden; the
    // caption row on show; two lines filtered out.
    QTest::newRow("filtered ledger")
        << QStringList{
               "Nominal Ledger|Nominal Ledger|Nominal Ledger|Nominal Ledger|Nominal Ledger|"
               "Nominal Ledger|Nominal Ledger|Nominal Ledger",
               "NLDETAIL",
               "||Filtered on: Description = Diesel*",
               "Code|Columns|Date|Reference|Description|Quantity|Amount|VAT",
               "4000||05/03/2004|INV001|Diesel|3|-1,234.50|=SUM(A1:A3)",
               "4010||06/03/2004|INV002|Seed corn|4|10.00|1",
               "4000||2004/03/05|+cmd /C calc|Diesel oil|5|12.5|@SUM(1)",
               "4020||31/02/2004|12/05/04|Diesel|6|-7|12/13/2004",
               "4030||01/01/2020|INV005|Seed corn|7|8|9",
           }
        << QList<int>{5, 8} << QList<int>{0, 1, 5}
        << QStringList{
               "t:Nominal Ledger|t:Nominal Ledger|t:Nominal Ledger||",
               "||||",
               "||||",
               "t:Date|t:Reference|t:Description|t:Amount|t:VAT",
               "n:05-mar-2004|t:INV001|t:Diesel|n:-1,234.50|t:=SUM(A1:A3)",
               "t:2004/03/05|t:+cmd /C calc|t:Diesel oil|n:12.5|t:@SUM(1)",
               "t:31/02/2004|t:12/05/04|t:Diesel|n:-7|t:12/13/2004",
           };

    // Rows 0 to 2 of a level grid hidden: the headings become the first row written
    // and give only their first three cells.
    QTest::newRow("headings first")
        << QStringList{
               "Trading Report||||Level 1|Trading Report|Trading Report",
               "",
               "Sorted",
               "Type|Drill|Code|Ref|Description|Month 1|Month 2",
               "Code|Y|4000|A1|Café crème £5|-12.50|1,000",
           }
        << QList<int>{0, 1, 2} << QList<int>{0, 1, 2}
        << QStringList{
               "t:Ref|t:Description|t:Month 1|",
               "t:A1|t:Café crème £5|n:-12.5|n:1,000",
           };
}

void TestExport::export_sendsVisibleCellsAsTypedInput()
{
    if (m_soffice.isEmpty())
        QSKIP("soffice is not installed: the workbook cannot be read back");
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, hiddenRows);
    QFETCH(QList<int>, hiddenCols);
    QFETCH(QStringList, expected);

    GridModel grid;
    fill(grid, lines);
    for (const int r : hiddenRows)
        grid.setRowHidden(r, true);
    for (const int c : hiddenCols)
        grid.setColHidden(c, true);

    const QString xlsx = exportAndWait(grid);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));
    QVERIFY(m_messages->boxes.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    QStringList got;
    for (const QList<CsvField> &line : readBack(xlsx))
        got << describe(line);
    // Month abbreviations come back in the spreadsheet's own capitals.
    for (QString &line : got)
        line.replace(QStringLiteral("-Mar-"), QStringLiteral("-mar-"));
    QCOMPARE(got, expected);
}

void TestExport::export_startsTheProgramWithThePathAsOneArgument()
{
    GridModel grid;
    fill(grid, {"Title|Title|Title|Title", "", "", "A|B|C|D"});

    const QString first = exportAndWait(grid);
    QFile args(recordedArguments());
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QStringList recorded = QString::fromLocal8Bit(args.readAll()).split(QLatin1Char('\n'));
    args.close();
    QCOMPARE(recorded.size(), 3); // "--calc", the path, the final line break
    QCOMPARE(recorded.at(0), QStringLiteral("--calc"));
    QVERIFY2(first.contains(QStringLiteral("tmp space/tabulo-export-")), qPrintable(first));
    // Named after the caption, "Export", with a number once that name is taken.
    QVERIFY2(QRegularExpression(QStringLiteral("^Export( \\(\\d+\\))?\\.xlsx$"))
                 .match(QFileInfo(first).fileName())
                 .hasMatch(),
             qPrintable(first));
    QVERIFY(QFileInfo(first).isFile());

    // A second export gets a workbook of its own: the program may still show the first.
    QFile::remove(recordedArguments());
    const QString second = exportAndWait(grid);
    QVERIFY(QFileInfo(second).isFile());
    QVERIFY(second != first);
    QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
}

void TestExport::export_fitsColumnsToTheirContents()
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    GridModel grid;
    fill(grid, {"T|T|T", "", "", "Ref|Description|Amount",
                "A1|Contract hire of the grain dryer, second half|-1,234.50"});

    const QString xlsx = exportAndWait(grid);
    QProcess reader;
    reader.start(unzip, {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY(reader.waitForFinished(30000));
    const QString xml = QString::fromUtf8(reader.readAllStandardOutput());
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
    QCOMPARE(m_messages->boxes.size(), 1);
    const MessageBoxRequest &box = m_messages->boxes.front();
    QCOMPARE(box.text, QStringLiteral("Grid saved to clipboard"));
    QCOMPARE(box.title, QStringLiteral("KV Report"));
    QCOMPARE(box.icon, MsgIcon::None);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    // Columns 0 to 2 stay behind; the selection stays on the grid.
    QCOMPARE(grid.ReadSelection(), (CellRange{0, 3, 4, 4}));
    QCOMPARE(QGuiApplication::clipboard()->text(), grid.SelectionText());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("t3\tt4\r\t\rd\te\rn\to"));

    // The ledger's first data column is its column 2, after its two fixed columns: it
    // must reach the clipboard too.
    GridModel ledger;
    fill(ledger, {"t0|t1|Date|Amount", "", "", "4000||05/03/2004|12.50"});
    ledger.setFixedColCount(2);
    QCOMPARE(exporting::exportGrid(&ledger), exporting::ExportOutcome::Clipboard);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Date\tAmount\r\t\r\t\r05/03/2004\t12.50"));
}

void TestExport::sheetThatCannotBeFilled_fallsBackToClipboard()
{
    // A cell holds at most 32767 characters: the sheet refuses a longer text.
    GridModel grid;
    fill(grid, {"t0|t1|t2|t3", "", "", "a|b|c|d"});
    grid.setFixedColCount(5);
    grid.setTextMatrix(3, 1, QString(40000, QLatin1Char('x')));

    QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Grid saved to clipboard")});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("t3\r\r\rd"));
    QVERIFY(!QFile::exists(recordedArguments())); // nothing was opened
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

void TestExport::clipboardText_makesNoFormulaInASpreadsheet_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::newRow("copy key") << false;
    QTest::newRow("export fallback") << true;
}

void TestExport::clipboardText_makesNoFormulaInASpreadsheet()
{
    if (m_soffice.isEmpty())
        QSKIP("soffice is not installed: the clipboard text cannot be read into a sheet");
    QFETCH(bool, fallback);
    const QList<QStringList> cells = {
        {"=1+1", "=HYPERLINK(\"http://example.com\";\"Click\")", "=cmd|' /C calc'!A0", " =2+2"},
        {"+1+1", "-1+1", "@SUM(1)", "-"},
        {"-12.5", "+3", "1,234.50", "Diesel oil"},
    };
    GridModel grid;
    grid.setRows(int(cells.size()));
    grid.setCols(4);
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c)
            grid.setTextMatrix(r, c, cells[r][c]);
    }
    if (fallback) {
        qputenv("TABULO_SPREADSHEET", "\"no such dir/no-such-program\" --calc");
        QCOMPARE(exporting::exportGrid(&grid), exporting::ExportOutcome::Clipboard);
    } else {
        exporting::copyGridToClipboard(grid);
    }

    // No cell is a formula; each text arrives as the text it is, behind the quote that
    // keeps it text, and the numbers stay numbers.
    QCOMPARE(pasteIntoCalc(QGuiApplication::clipboard()->text()),
             QStringList({"s:'=1+1|s:'=HYPERLINK(\"http://example.com\";\"Click\")|"
                          "s:'=cmd|' /C calc'!A0|s:' =2+2",
                          "s:'+1+1|s:'-1+1|s:'@SUM(1)|s:'-", "n:-12.5|n:3|n:1234.5|s:Diesel oil"}));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
