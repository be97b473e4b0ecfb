#include "exportfixture.h"

using namespace tabulo;
using test::CsvField;
using test::CsvLines;
using namespace tabulo::test;

// The Export command and the clipboard copies read back through LibreOffice (and
// openpyxl beside it), never only through the program's own idea of a workbook: the
// cells as a spreadsheet shows them, values, formats, filters, outlines, page setup and
// the clipboard pasted into a sheet. A program of its own, labelled "office", so that
// the rest of the suite need not wait for LibreOffice.
class TestExportOffice final : public test::ExportFixture
{
    Q_OBJECT

private slots:
    void export_sendsVisibleCellsAsTypedInput_data();
    void export_sendsVisibleCellsAsTypedInput();
    void export_skipsEveryTakenName();
    void export_printsEverySheetOnePageWide();
    void source_amountsAreNumbersAndTheRestTexts();
    void export_writesNumbersWhateverTheNumericLocale();
    void ledger_keepsValuesFormatsAndStructure();
    void ledger_totalsFollowTheSpreadsheetsFilter();
    void level12_outlinesEachGroupsCodeRows();
    void longLedger_goesOnToASecondSheet();
    void clipboardTable_keepsFiguresAsFiguresAndTextsSafe();
    void clipboardText_makesNoFormulaInASpreadsheet_data();
    void clipboardText_makesNoFormulaInASpreadsheet();
};

void TestExportOffice::export_sendsVisibleCellsAsTypedInput_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("hiddenRows");
    QTest::addColumn<QList<int>>("hiddenCols");
    QTest::addColumn<QStringList>("expected");

    // A filtered ledger with a layout: code, column list and quantity hidden; the
    // caption row on show; two lines filtered out.
    QTest::newRow("filtered ledger")
        << QStringList{
               // One field of eight captions, split to fit the line.
               // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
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
               "t:Nominal Ledger|t:Nominal Ledger|t:Nominal Ledger",
               "",
               "",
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
               "t:Ref|t:Description|t:Month 1",
               "t:A1|t:Café crème £5|n:-12.5|n:1,000",
           };
}

void TestExportOffice::export_sendsVisibleCellsAsTypedInput()
{
    requireLibreOffice();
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

    const QList<CsvLines> sheets = m_office->sheets(xlsx, true);
    QCOMPARE(sheets.size(), 1);
    QStringList got = describe(sheets.front());
    // Month abbreviations come back in the spreadsheet's own capitals.
    for (QString &line : got)
        line.replace(QStringLiteral("-Mar-"), QStringLiteral("-mar-"));
    QCOMPARE(got, expected);
}

void TestExportOffice::export_skipsEveryTakenName()
{
    GridModel grid;
    fill(grid, {"Taken names|T|T", "", "", "A|B|C"});
    QDir(workbookFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(workbookFolder()));
    const QDir folder(workbookFolder());
    const QString existing = m_dir.filePath(QStringLiteral("existing.txt"));
    QFile target(existing);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("kept");
    target.close();
    // The names of the seconds around the export taken by everything a name can be:
    // a link to nothing, a folder, a link to a file, a file.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList links;
    for (int second = -2; second <= 20; ++second) {
        const QDateTime when = now.addSecs(second);
        auto name = [&](int attempt) {
            return folder.filePath(
                exporting::workbookFileName(QStringLiteral("Taken names"), when, attempt));
        };
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nothing here")), name(1)));
        QVERIFY(folder.mkdir(QFileInfo(name(2)).fileName()));
        QVERIFY(QFile::link(existing, name(3)));
        QFile file(name(4));
        QVERIFY(file.open(QIODevice::WriteOnly));
        links << name(1) << name(3);
    }

    const QString xlsx = exportAndWait(grid);
    QVERIFY2(xlsx.endsWith(QLatin1String(" (5).xlsx")), qPrintable(xlsx));
    QVERIFY(QFileInfo(xlsx).isFile() && !QFileInfo(xlsx).isSymLink());
    QVERIFY(m_messages->boxes.isEmpty());
    // Every link as it was: the dangling ones dangle, the file behind the other is
    // untouched.
    for (const QString &link : std::as_const(links)) {
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(link).symLinkTarget() == m_dir.filePath(QStringLiteral("nothing here")) ||
                QFileInfo(link).symLinkTarget() == existing);
    }
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("nothing here"))));
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("kept"));
    if (m_office->available())
        QCOMPARE(describe(m_office->sheets(xlsx, true).value(0)).value(0),
                 QStringLiteral("t:Taken names|t:T|t:T"));
    // The folder itself may be reached through a link.
    QVERIFY(QDir(workbookFolder()).removeRecursively());
    const QString real = m_dir.filePath(QStringLiteral("real workbooks"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(real, workbookFolder()));
    QFile::remove(recordedArguments());
    const QString through = exportAndWait(grid);
    QVERIFY2(QFileInfo(QDir(real).filePath(QFileInfo(through).fileName())).isFile(),
             qPrintable(through));
    QVERIFY(QFile::remove(workbookFolder()));
}

void TestExportOffice::export_printsEverySheetOnePageWide()
{
    // A ledger of six columns and 55 lines, in the grid's widths: portrait while its
    // columns from column 3 on are no wider than 9,750 twips, else landscape.
    QByteArray file = "Page Ledger,,,,,,\r\nNLDETAIL\r\ncode,cols,\"D|dd/mm/yyyy|||\",\"$||||\","
                      "\"$||||\",\"#|#,##0.00|||T\"\r\nCode,Columns,Date,Reference,Description,"
                      "Amount\r\n";
    for (int i = 0; i < 55; ++i)
        file += "4000,,05/03/2004,INV" + QByteArray::number(i) + ",Diesel for the tractors," +
                QByteArray::number(i) + ".25\r\n";
    loadLedger(file);
    QCOMPARE(m_ledger.Cols(), 6);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    extras.totalColumns = {5};
    extras.sourceRows = {{"Where this ledger comes from"}, {"Codes", "4000"}};
    for (const int wide : {0, 1}) {
        // Just within the rule, and just beyond it.
        const int columns = m_ledger.Cols() - 3;
        QVERIFY(columns >= 2);
        qint64 width = 0;
        for (int c = 3; c < m_ledger.Cols(); ++c) {
            m_ledger.setColWidth(c, 9750 / columns + (wide ? 10 : 0));
            width += m_ledger.ColWidth(c);
        }
        QCOMPARE(width > 9750, bool(wide));
        QFile::remove(recordedArguments());
        const QString xlsx = exportAndWait(m_ledger, extras);
        QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));

        const QJsonObject book = test::openpyxlRead(xlsx, 5);
        if (book.isEmpty())
            QSKIP("openpyxl is not installed: no reader of the page setup");
        const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
        QCOMPARE(sheets.size(), 2);
        for (const QJsonValue sheet : sheets) {
            const QJsonObject page = sheet[QStringLiteral("page")].toObject();
            const QString name = sheet[QStringLiteral("name")].toString();
            QCOMPARE(page[QStringLiteral("orientation")].toString(),
                     wide ? QStringLiteral("landscape") : QStringLiteral("portrait"));
            QVERIFY(page[QStringLiteral("fitToPage")].toBool());
            QCOMPARE(page[QStringLiteral("fitToWidth")].toInt(), 1);
            QCOMPARE(page[QStringLiteral("fitToHeight")].toInt(-1), 0);
            QCOMPARE(page[QStringLiteral("footer")].toArray(),
                     QJsonArray({"&A", QJsonValue(), "Page &P of &N"}));
            // The ledger's rows down to its column titles on every page; the source has
            // none.
            if (name == QLatin1String("NLDETAIL"))
                QCOMPARE(page[QStringLiteral("titleRows")].toString(), QStringLiteral("$1:$3"));
            else
                QVERIFY2(page[QStringLiteral("titleRows")].isNull(), qPrintable(name));
        }
        // LibreOffice reads the same setup.
        if (!m_office->available())
            continue;
        const test::LibreOffice::Rewritten again = m_office->rewritten(xlsx);
        QCOMPARE(again.sheets.size(), 2);
        for (const QString &sheet : again.sheets) {
            QVERIFY2(
                sheet.contains(QRegularExpression(
                    QStringLiteral("<pageSetup[^>]*orientation=\"%1\"")
                        .arg(wide ? QStringLiteral("landscape") : QStringLiteral("portrait")))),
                qPrintable(sheet.right(1200)));
            QVERIFY2(sheet.contains(QRegularExpression(
                         QStringLiteral("<pageSetup[^>]*fitToWidth=\"1\"[^>]*fitToHeight=\"0\""))),
                     qPrintable(sheet.right(1200)));
            QVERIFY2(sheet.contains(QStringLiteral("Page &amp;P of &amp;N")),
                     qPrintable(sheet.right(1200)));
        }
        // Printed: every page of the ledger one page wide, under the title rows and
        // column titles, and each sheet's name and page in the footer.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            continue;
        const QStringList pages = m_office->printedPages(xlsx);
        QCOMPARE(pages.size(), 3);
        QStringList printedLines;
        for (int p = 0; p < 2; ++p) {
            const QString &page = pages[p];
            QVERIFY2(page.contains(QStringLiteral("Page Ledger")) &&
                         page.contains(QRegularExpression(
                             QStringLiteral("Date +Reference +Description +Amount"))),
                     qPrintable(page));
            QVERIFY2(page.contains(
                         QRegularExpression(QStringLiteral("NLDETAIL +Page %1 of 3").arg(p + 1))),
                     qPrintable(page));
            const QRegularExpression line(QStringLiteral("(INV\\d+) +Diesel for the tractors +"
                                                         "(\\d+\\.25)"));
            for (const QRegularExpressionMatch &m : line.globalMatch(page))
                printedLines << m.captured(1) + QLatin1Char('=') + m.captured(2);
        }
        QStringList lines;
        for (int i = 0; i < 55; ++i)
            lines << QStringLiteral("INV%1=%1.25").arg(i);
        QCOMPARE(printedLines, lines);
        QVERIFY2(pages[2].contains(QStringLiteral("Where this ledger comes from")) &&
                     pages[2].contains(QRegularExpression(QStringLiteral("Source +Page 3 of 3"))),
                 qPrintable(pages[2]));
    }
}

void TestExportOffice::source_amountsAreNumbersAndTheRestTexts()
{
    requireLibreOffice();
    GridModel grid;
    fill(grid, {"Small Ledger|T|T", "NLDETAIL", "", "Code|Columns|Amount", "4000||12.50"});
    grid.setFixedRowCount(4);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    extras.sourceRows = {{"Where this ledger comes from"},
                         {"Code", "4000"},
                         {"Figure drilled", "1,100.25"},
                         {},
                         {"Filter steps", "Lines kept", "Lines removed", "Net removed"},
                         {"1. Code = 4000", "3", "0", "0.00"},
                         {"2. Reference = INV1", "1", "2", "-1,234.125"}};
    extras.sourceHeadingRows = {0, 4};
    extras.sourceAmountColumns = {{}, {}, {1}, {}, {}, {3}, {3}};
    const QString xlsx = exportAndWait(grid, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));

    // LibreOffice shows the amounts as numbers, in two decimals or all of their own;
    // the code and the counts stay texts.
    const QList<CsvLines> shown = m_office->sheets(xlsx, true);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(describe(shown[1]),
             QStringList({"t:Where this ledger comes from", "t:Code|t:4000",
                          "t:Figure drilled|n:1,100.25", "",
                          "t:Filter steps|t:Lines kept|t:Lines removed|t:Net removed",
                          "t:1. Code = 4000|t:3|t:0|n:0.00",
                          "t:2. Reference = INV1|t:1|t:2|n:-1,234.125"}));

    const QJsonObject book = test::openpyxlRead(xlsx, 20);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    const QJsonObject source = book[QStringLiteral("sheets")][1].toObject();
    QCOMPARE(source[QStringLiteral("name")].toString(), QStringLiteral("Source"));
    QStringList cells;
    for (const QJsonValue v : source[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        // openpyxl reads a whole number as an int, any other as a float.
        const QString type = cell[QStringLiteral("type")].toString();
        const bool number = type == QLatin1String("float") || type == QLatin1String("int");
        QString text =
            QStringLiteral("%1%2 %3")
                .arg(QChar(u'A' + cell[QStringLiteral("col")].toInt() - 1))
                .arg(cell[QStringLiteral("row")].toInt())
                .arg(number ? QStringLiteral("number ") + cell[QStringLiteral("format")].toString()
                            : type);
        if (cell[QStringLiteral("bold")].toBool())
            text += QStringLiteral(" bold");
        cells << text;
    }
    QCOMPARE(cells, QStringList({"A1 str bold", "A2 str", "B2 str", "A3 str", "B3 number #,##0.00",
                                 "A5 str bold", "B5 str bold", "C5 str bold", "D5 str bold",
                                 "A6 str", "B6 str", "C6 str", "D6 number #,##0.00", "A7 str",
                                 "B7 str", "C7 str", "D7 number #,##0.000"}));
    // Each column as wide as its texts but the title line's, which runs on.
    const QJsonObject widths = source[QStringLiteral("widths")].toObject();
    QVERIFY2(widths[QStringLiteral("A")].toDouble() < 24,
             qPrintable(QJsonDocument(widths).toJson()));
    QVERIFY(widths[QStringLiteral("A")].toDouble() >= 20);
}

void TestExportOffice::export_writesNumbersWhateverTheNumericLocale()
{
    // The program runs in the user's locale, whose numbers may have a decimal comma: a
    // workbook's numbers must not take it up.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        QSKIP("localedef is not installed: no locale with a decimal comma to run in");
    const QString folder = m_dir.filePath(QStringLiteral("locales"));
    QVERIFY(QDir().mkpath(folder));
    QProcess make;
    make.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), folder + QStringLiteral("/de_DE.UTF-8")});
    QVERIFY(make.waitForFinished(120000));
    qputenv("LOCPATH", folder.toLocal8Bit());
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("no locale with a decimal comma could be made");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    GridModel grid;
    fill(grid, {"T|T", "", "", "Amount|Rate", "-93.60|0.5"});
    const QString xlsx = exportAndWait(grid);
    std::setlocale(LC_NUMERIC, before.constData());
    qunsetenv("LOCPATH");
    QCOMPARE(QByteArray(probe), QByteArray("1,5"));

    const QString xml = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    QVERIFY2(xml.contains(QLatin1String("<v>-93.6</v>")) &&
                 xml.contains(QLatin1String("<v>0.5</v>")),
             qPrintable(xml));
    if (m_office->available())
        QCOMPARE(describe(m_office->sheets(xlsx, true).value(0)).value(4),
                 QStringLiteral("n:-93.6|n:0.5"));
}

void TestExportOffice::ledger_keepsValuesFormatsAndStructure()
{
    requireLibreOffice();
    loadLedger(kLedgerFile);
    // As the user may leave it: one line filtered out, the cursor's cells (yellow, light
    // red) and a layout's marked column (green), which are the program's selection and
    // not the data, a cell coloured by the data, a bold cell of its own.
    m_ledger.setRowHidden(9, true);
    m_ledger.setBackColour(5, 4, Colour::Yellow);
    m_ledger.setBackColour(6, 5, Colour::LightRed);
    m_ledger.setBackColour(4, 6, m_ledger.Rows() - 1, 6, Colour::Green);
    m_ledger.setBackColour(7, 4, Colour::LightGrey);
    m_ledger.setBackColour(8, 5, 0x336699);
    m_ledger.setBold(6, 3, 6, 3, true);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    for (const QString &col : m_loaded.totalColumns.split(QLatin1Char('|')))
        extras.totalColumns << col.toInt();
    const QString xlsx = exportAndWait(m_ledger, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));

    // The visible rows go out packed: the title, the empty report type row (its text
    // is in a hidden column), the column titles, then the lines.
    std::vector<int> rows;
    for (int r = 0; r < m_ledger.Rows(); ++r) {
        if (!m_ledger.RowHidden(r))
            rows.push_back(r);
    }
    QCOMPARE(rows.size(), std::size_t(3 + 7));
    const int lastLine = int(rows.size()); // the sheet's row of the last line

    // LibreOffice shows every cell as the grid shows it, numbers as numbers.
    const QList<CsvLines> shown = m_office->sheets(xlsx, true);
    QCOMPARE(shown.size(), 1);
    const CsvLines &sheet = shown.front();
    QCOMPARE(sheet.size(), qsizetype(rows.size()) + 2); // an empty row, the totals
    for (std::size_t k = 3; k < rows.size(); ++k) {
        const int r = rows[k];
        const QList<CsvField> &line = sheet[qsizetype(k)];
        for (int c = 2; c < m_ledger.Cols(); ++c) {
            const QString stored = m_ledger.TextMatrix(r, c);
            const CsvField field = line.value(c - 2);
            const QString expected =
                text::displayText(stored, m_ledger.ColDataType(c), m_ledger.ColumnFormat(c));
            QVERIFY2(field.text == expected,
                     qPrintable(QStringLiteral("row %1 column %2: %3, not %4")
                                    .arg(r)
                                    .arg(c)
                                    .arg(field.text, expected)));
            const bool figure =
                m_ledger.ColDataType(c) == text::DataType::Numeric ||
                (m_ledger.ColDataType(c) == text::DataType::Date && text::readsAsDate(stored) &&
                 stored.contains(QLatin1Char('/')) && stored.indexOf(QLatin1Char('/')) == 2);
            QVERIFY2(field.quoted == (!figure && !stored.isEmpty()),
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(stored)));
        }
    }

    // The values themselves: to the cent in LibreOffice, exactly in openpyxl.
    const QList<CsvLines> raw = m_office->sheets(xlsx, false);
    QCOMPARE(raw.size(), 1);
    for (std::size_t k = 3; k < rows.size(); ++k) {
        for (int c = 5; c < m_ledger.Cols(); ++c) {
            const QString stored = m_ledger.TextMatrix(rows[k], c);
            if (stored.isEmpty())
                continue;
            const double got = raw.front()[qsizetype(k)].value(c - 2).text.toDouble();
            QVERIFY2(std::fabs(got - decimalOf(stored)) < 0.005,
                     qPrintable(QStringLiteral("%1 came back as %2").arg(stored).arg(got)));
        }
    }

    const QJsonObject book = test::openpyxlRead(xlsx, 100);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    QCOMPARE(book[QStringLiteral("title")].toString(), QStringLiteral("Test Ledger"));
    QCOMPARE(book[QStringLiteral("subject")].toString(), QStringLiteral("NLDETAIL"));
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    QCOMPARE(sheets.size(), 1);
    const QJsonObject first = sheets[0].toObject();
    QCOMPARE(first[QStringLiteral("name")].toString(), QStringLiteral("NLDETAIL"));
    QCOMPARE(first[QStringLiteral("freeze")].toString(), QStringLiteral("A4"));
    QCOMPARE(first[QStringLiteral("filter")].toString(), QStringLiteral("A3:G%1").arg(lastLine));
    QHash<QPair<int, int>, QJsonObject> cells;
    for (const QJsonValue v : first[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        cells.insert({cell[QStringLiteral("row")].toInt(), cell[QStringLiteral("col")].toInt()},
                     cell);
    }
    const QStringList formats{
        "dd/mm/yyyy",        "General;[Red]-General",   "General;[Red]-General",  "0;[Red]-0",
        "#,##0;[Red]-#,##0", "#,##0.00;[Red]-#,##0.00", "#,##0.00;[Red]-#,##0.00"};
    for (std::size_t k = 3; k < rows.size(); ++k) {
        for (int c = 2; c < m_ledger.Cols(); ++c) {
            const QString stored = m_ledger.TextMatrix(rows[k], c);
            const QJsonObject cell = cells.value({int(k) + 1, c - 1});
            if (stored.isEmpty())
                continue;
            const QString where = QStringLiteral("row %1 column %2").arg(rows[k]).arg(c);
            QVERIFY2(
                cell[QStringLiteral("format")].toString() == formats[c - 2],
                qPrintable(where + QLatin1Char(' ') + cell[QStringLiteral("format")].toString()));
            if (c >= 5) // the exact double nearest the decimal
                QVERIFY2(cell[QStringLiteral("value")].toString().toDouble() == decimalOf(stored),
                         qPrintable(where + QLatin1Char(' ') + stored));
        }
    }
    // -93.60 arrives as -93.6, not as -93.59999999999999.
    QCOMPARE(cells.value({4, 6})[QStringLiteral("value")].toString(), QStringLiteral("-93.6"));
    const QString xml = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (!xml.isEmpty())
        QVERIFY(xml.contains(QLatin1String("<v>-93.6</v>")));
    // The heading rows bold, each cell's own bold and back colour.
    for (int c = 1; c <= 7; ++c)
        QVERIFY(cells.value({3, c})[QStringLiteral("bold")].toBool());
    QVERIFY(cells.value({1, 1})[QStringLiteral("bold")].toBool());
    // No fill of the selection's colours anywhere; every other back colour as it is.
    for (const QJsonValue v : first[QStringLiteral("cells")].toArray()) {
        const QString fill = v.toObject()[QStringLiteral("fill")].toString();
        QVERIFY2(fill != QLatin1String("FFFFFF00") && fill != QLatin1String("FFFF8080") &&
                     fill != QLatin1String("FF00FF00"),
                 qPrintable(QJsonDocument(v.toObject()).toJson()));
    }
    QCOMPARE(cells.value({5, 3})[QStringLiteral("fill")].toString(), QString());
    QCOMPARE(cells.value({6, 4})[QStringLiteral("fill")].toString(), QString());
    QCOMPARE(cells.value({4, 5})[QStringLiteral("fill")].toString(), QString());
    QCOMPARE(cells.value({7, 3})[QStringLiteral("fill")].toString(), QStringLiteral("FFE0E0E0"));
    QCOMPARE(cells.value({8, 4})[QStringLiteral("fill")].toString(), QStringLiteral("FF996633"));
    QVERIFY(cells.value({6, 2})[QStringLiteral("bold")].toBool());
    QVERIFY(!cells.value({7, 2})[QStringLiteral("bold")].toBool());
    QCOMPARE(cells.value({4, 6})[QStringLiteral("fill")].toString(), QString());

    // LibreOffice finds the same filter range and red negatives. (Run headless, it
    // keeps no view settings, frozen panes among them: openpyxl read those above.)
    const test::LibreOffice::Rewritten again = m_office->rewritten(xlsx);
    QCOMPARE(again.sheets.size(), 1);
    QVERIFY(again.sheets[0].contains(QStringLiteral("<autoFilter ref=\"A3:G%1\"").arg(lastLine)));
    QVERIFY2(again.styles.contains(QLatin1String("#,##0.00;[RED]")), qPrintable(again.styles));
}

void TestExportOffice::ledger_totalsFollowTheSpreadsheetsFilter()
{
    requireLibreOffice();
    {
        // The reader calculates every formula itself: a wrong result stored with a
        // formula is not what it shows.
        exporting::Application excel;
        exporting::Worksheet &sheet = excel.Workbooks().add().ActiveSheet();
        sheet.Cells(1, 1).setValue(u"2");
        sheet.Cells(2, 1).setValue(u"3");
        sheet.Cells(3, 1).setFormula(QStringLiteral("SUBTOTAL(109,A1:A2)"), 999);
        excel.release(); // not visible: written, not opened
        const QList<CsvLines> read = m_office->sheets(excel.workbookPaths().front(), true);
        QCOMPARE(describe(read.value(0)), QStringList({"n:2", "n:3", "n:5"}));
    }
    loadLedger(kLedgerFile);
    // A filtered ledger: the totals grid sums the visible lines only.
    m_ledger.setRowHidden(5, true);
    m_ledger.setRowHidden(9, true);
    QCOMPARE(reports::computeLedgerTotals(m_ledger, m_totals, m_loaded.totalColumns),
             reports::TotalsOutcome::Written);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    for (const QString &col : m_loaded.totalColumns.split(QLatin1Char('|')))
        extras.totalColumns << col.toInt();
    const QString xlsx = exportAndWait(m_ledger, extras);

    // LibreOffice, which calculates every formula again, shows the totals grid's figures.
    const QList<CsvLines> shown = m_office->sheets(xlsx, true);
    QCOMPARE(shown.size(), 1);
    const CsvLines &sheet = shown.front();
    const int visibleLines = m_totals.TextMatrix(1, 0).toInt();
    QCOMPARE(visibleLines, 6);
    QCOMPARE(sheet.size(), 3 + visibleLines + 2);
    QCOMPARE(describe(sheet[3 + visibleLines]), QString());
    const QList<CsvField> &totals = sheet.back();
    QCOMPARE(totals.value(0).text, exporting::totalsLabel(visibleLines));
    for (int k = 1; k < m_totals.Cols(); ++k) {
        const QString figure = text::displayText(m_totals.TextMatrix(1, k), m_totals.ColDataType(k),
                                                 m_totals.ColumnFormat(k));
        // Amount and VAT, the totals grid's columns 1 and 2, are the sheet's F and G.
        QCOMPARE(totals.value(4 + k).text, figure);
        QVERIFY(!totals.value(4 + k).quoted);
    }

    // The totals are the spreadsheet's own formulas, over the lines its filter shows.
    const QJsonObject book = test::openpyxlRead(xlsx, 100);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    const QJsonObject first = book[QStringLiteral("sheets")][0].toObject();
    const int totalsRow = 3 + visibleLines + 2;
    QStringList formulas;
    for (const QJsonValue v : first[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        if (cell[QStringLiteral("row")].toInt() == totalsRow &&
            cell[QStringLiteral("type")].toString() == QLatin1String("str"))
            formulas << cell[QStringLiteral("value")].toString();
    }
    QCOMPARE(formulas, QStringList({"Total (6 lines)", "=SUBTOTAL(109,'NLDETAIL'!F4:F9)",
                                    "=SUBTOTAL(109,'NLDETAIL'!G4:G9)"}));

    // The results the file stores with the formulas, which a spreadsheet that does not
    // calculate on opening shows: the totals grid's exact decimals in their shortest
    // form, where the sums of the lines' doubles drift (123458023489.23999, and
    // 0.10999999999999988 for the VAT).
    const QString xml = test::zipPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty())
        QSKIP("unzip is not installed: the sheet cannot be looked into");
    for (int k = 1; k < m_totals.Cols(); ++k) {
        QString exact = m_totals.TextMatrix(1, k);
        if (exact.contains(QLatin1Char('.'))) {
            while (exact.endsWith(QLatin1Char('0')))
                exact.chop(1);
            if (exact.endsWith(QLatin1Char('.')))
                exact.chop(1);
        }
        const QString cell = QStringLiteral("<c r=\"%1%2\"").arg(QChar(u'E' + k)).arg(totalsRow);
        const qsizetype at = xml.indexOf(cell);
        QVERIFY2(at >= 0, qPrintable(cell));
        const QString stored = xml.mid(at, xml.indexOf(QLatin1String("</c>"), at) - at);
        QVERIFY2(stored.contains(QStringLiteral("<v>%1</v>").arg(exact)),
                 qPrintable(stored + QStringLiteral(" for ") + exact));
    }
}

void TestExportOffice::level12_outlinesEachGroupsCodeRows()
{
    requireLibreOffice();
    GridModel report, level1, level12, level2;
    reports::setupReportGrid(report);
    reports::setupLevelGrid(level1, 1);
    reports::setupLevelGrid(level12, 0);
    reports::setupLevelGrid(level2, 2);
    test::RecordingHost host;
    reports::LevelState state;
    QVERIFY(reports::loadReport(QStringLiteral(TABULO_SOURCE_DIR "/tests/reports/data/report.csv"),
                                {report, level1, level12, level2}, state, host));
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Level12;
    const QString xlsx = exportAndWait(level12, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));

    // The visible rows of the grid and the sheet's row of each.
    QList<int> rows;
    for (int r = 0; r < level12.Rows(); ++r) {
        if (!level12.RowHidden(r))
            rows << r;
    }
    // Each group's code rows (and the note among them) are outlined; their group row,
    // under them, is the summary.
    const QList<int> detail{4, 5, 6, 12};
    QStringList outlined;
    for (const int r : detail)
        outlined << QString::number(rows.indexOf(r) + 1);

    const test::LibreOffice::Rewritten again = m_office->rewritten(xlsx);
    QCOMPARE(again.sheets.size(), 1);
    QStringList levels;
    const QRegularExpression row(QStringLiteral("<row r=\"(\\d+)\"[^>]*outlineLevel=\"1\""));
    for (const QRegularExpressionMatch &m : row.globalMatch(again.sheets[0]))
        levels << m.captured(1);
    QCOMPARE(levels, outlined);
    QVERIFY(again.sheets[0].contains(QRegularExpression(QStringLiteral("outlineLevelRow=\"1\""))));

    // The figures in their report columns' formats, as the grid shows them.
    const QList<CsvLines> shown = m_office->sheets(xlsx, true);
    QCOMPARE(shown.size(), 1);
    for (int k = 3; k < rows.size(); ++k) {
        const QList<CsvField> &line = shown.front().value(k);
        int out = 0;
        for (int c = 0; c < level12.Cols(); ++c) {
            if (level12.ColHidden(c))
                continue;
            const QString expected = text::displayText(
                level12.TextMatrix(rows[k], c), level12.ColDataType(c), level12.ColumnFormat(c));
            QCOMPARE(line.value(out++).text, expected);
        }
    }

    const QJsonObject book = test::openpyxlRead(xlsx, 100);
    if (book.isEmpty())
        QSKIP("openpyxl is not installed: no second reader of the workbook");
    const QJsonObject first = book[QStringLiteral("sheets")][0].toObject();
    QCOMPARE(first[QStringLiteral("name")].toString(), QStringLiteral("Level 1-2"));
    QCOMPARE(first[QStringLiteral("freeze")].toString(), QStringLiteral("A4"));
    QVERIFY(first[QStringLiteral("filter")].isNull());
    QVERIFY(first[QStringLiteral("summaryBelow")].toBool());
    QStringList read = first[QStringLiteral("outline")].toObject().keys();
    std::sort(read.begin(), read.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(read, outlined);
    QCOMPARE(book[QStringLiteral("title")].toString(), QStringLiteral("Small Report"));
    QCOMPARE(book[QStringLiteral("subject")].toString(), QStringLiteral("Level 1/2"));
    const int groupRow = int(rows.indexOf(7)) + 1, formulaRow = int(rows.indexOf(14)) + 1;
    for (const QJsonValue v : first[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        const int r = cell[QStringLiteral("row")].toInt(), c = cell[QStringLiteral("col")].toInt();
        if (r == groupRow)
            QCOMPARE(cell[QStringLiteral("fill")].toString(), QStringLiteral("FFE0E0E0"));
        if (r == formulaRow)
            QVERIFY(cell[QStringLiteral("bold")].toBool());
        if (r > 3 && c == 3 && !cell[QStringLiteral("value")].isNull())
            QCOMPARE(cell[QStringLiteral("format")].toString(), QStringLiteral("#,##0.00"));
        if (r > 3 && c == 5 && cell[QStringLiteral("type")].toString() == QLatin1String("datetime"))
            QCOMPARE(cell[QStringLiteral("format")].toString(), QStringLiteral("dd/mm/yyyy"));
    }
}

void TestExportOffice::longLedger_goesOnToASecondSheet()
{
    requireLibreOffice();
    // More visible lines than a sheet holds: 1,048,576 rows less the three heading rows
    // fit on the first sheet.
    constexpr int lines = 1100000;
    QByteArray file = "Long Ledger,,,\r\nNLDETAIL\r\ncode,cols,\"#|#,##0.00|||T\"\r\n"
                      "Code,Columns,Amount\r\n";
    file.reserve(qsizetype(lines) * 20);
    for (int i = 0; i < lines; ++i)
        file += "4000,," + QByteArray::number(i % 1000 - 500) + '.' +
                QByteArray::number(10 + i % 90) + "\r\n";
    loadLedger(file);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    extras.totalColumns = {2};
    extras.sourceRows = {
        {"Where this ledger comes from"}, {"Codes", "4000 Sales"}, {"Lines", "1100000"}};
    const QString xlsx = exportAndWait(m_ledger, extras);
    QVERIFY2(QFileInfo(xlsx).isFile(), qPrintable(xlsx));

    QList<CsvLines> sheets = m_office->sheets(xlsx, true);
    QCOMPARE(sheets.size(), 3);
    // The source goes last, after the sheet the lines go on to; a count stays a text.
    QCOMPARE(describe(sheets.takeLast()),
             QStringList(
                 {"t:Where this ledger comes from", "t:Codes|t:4000 Sales", "t:Lines|t:1100000"}));
    const QString book = test::zipPart(xlsx, QStringLiteral("xl/workbook.xml"));
    if (!book.isEmpty()) {
        const qsizetype second = book.indexOf(QStringLiteral("<sheet name=\"NLDETAIL (2)\""));
        QVERIFY2(second >= 0, qPrintable(book));
        QVERIFY2(second < book.indexOf(QStringLiteral("<sheet name=\"Source\"")), qPrintable(book));
    }
    const int onFirst = 1048576 - 3;
    QCOMPARE(sheets[0].size(), 1048576);
    QCOMPARE(sheets[1].size(), 3 + (lines - onFirst) + 2);
    // Each sheet starts with the heading rows; the lines follow on in order.
    for (const CsvLines &sheet : sheets) {
        QCOMPARE(describe(sheet[0]), QStringLiteral("t:Long Ledger"));
        QCOMPARE(describe(sheet[2]), QStringLiteral("t:Amount"));
    }
    auto grid = [this](int line) {
        return text::displayText(m_ledger.TextMatrix(4 + line, 2), text::DataType::Numeric,
                                 QStringLiteral("#,##0.00"));
    };
    QCOMPARE(sheets[0][3].value(0).text, grid(0));
    QCOMPARE(sheets[0].back().value(0).text, grid(onFirst - 1));
    QCOMPARE(sheets[1][3].value(0).text, grid(onFirst));
    QCOMPARE(sheets[1][sheets[1].size() - 3].value(0).text, grid(lines - 1));
    // The totals on the last sheet cover the lines of both.
    QCOMPARE(describe(sheets[1][sheets[1].size() - 2]), QString());
    QCOMPARE(sheets[1].back().value(0).text,
             text::displayText(m_totals.TextMatrix(1, 1), text::DataType::Numeric,
                               QStringLiteral("#,##0.00")));
}

void TestExportOffice::clipboardTable_keepsFiguresAsFiguresAndTextsSafe()
{
    GridModel grid;
    fill(grid, {"Ref|Amount|Note|Hidden", "A1|-93.60|=SUM(A1:A3)|x", "A2|1,234.50|-|x",
                "A3|0.1|<b>&amp;</b>|x", "hidden|1|2|3", "+cmd|12|@SUM(1)|x"});
    grid.setColHidden(3, true);
    grid.setRowHidden(4, true);
    exporting::copyGridToClipboard(grid);
    const QString html = QGuiApplication::clipboard()->mimeData()->html();

    // The table read back: rows and cells, numbers with their values.
    QStringList cells;
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("tr")) {
            cells << QStringLiteral("|");
        } else if (reader.name() == QLatin1String("td")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString value = attributes.value(QStringLiteral("sdval")).toString();
            QCOMPARE(attributes
                         .value(QStringLiteral("urn:schemas-microsoft-com:office:excel"),
                                QStringLiteral("num"))
                         .toString(),
                     value);
            const QString text = reader.readElementText();
            cells << (value.isEmpty() ? QStringLiteral("t:") + text
                                      : QStringLiteral("n:%1=%2").arg(value, text));
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(cells.join(QLatin1Char(' ')),
             QStringLiteral("| t:Ref t:Amount t:Note | t:A1 n:-93.6=-93.60 t:'=SUM(A1:A3) "
                            "| t:A2 n:1234.5=1,234.50 t:'- | t:A3 n:0.1=0.1 t:<b>&amp;</b> "
                            "| t:'+cmd n:12=12 t:'@SUM(1)"));

    // LibreOffice, reading the table as a paste would, takes figures as figures and
    // keeps the safe form of the texts.
    if (!m_office->available())
        return;
    const QString path = m_dir.filePath(QStringLiteral("clipboard.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    file.close();
    const QList<CsvLines> read = m_office->sheets(path, true, QStringLiteral("HTML (StarCalc)"));
    QCOMPARE(read.size(), 1);
    QCOMPARE(
        describe(read.front()),
        QStringList({"t:Ref|t:Amount|t:Note", "t:A1|n:-93.6|t:'=SUM(A1:A3)", "t:A2|n:1234.5|t:'-",
                     "t:A3|n:0.1|t:<b>&amp;</b>", "t:'+cmd|n:12|t:'@SUM(1)"}));
}

void TestExportOffice::clipboardText_makesNoFormulaInASpreadsheet_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::newRow("copy key") << false;
    QTest::newRow("export fallback") << true;
}

void TestExportOffice::clipboardText_makesNoFormulaInASpreadsheet()
{
    if (!m_office->available())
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

QTEST_MAIN(TestExportOffice)
#include "tst_exportoffice.moc"
