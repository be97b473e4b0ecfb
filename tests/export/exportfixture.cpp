#include "exportfixture.h"

using namespace tabulo;

namespace {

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

namespace tabulo::test {

void ExportFixture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
    // Workbooks go to the program's folder under the user's cache folder, here one
    // whose path holds a space; the program that "opens" them, in such a folder too,
    // records the arguments it was given.
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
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
    m_office = std::make_unique<test::LibreOffice>(m_dir.path());
}

void ExportFixture::init()
{
    m_messages = std::make_unique<test::RecordingMessages>();
    QFile::remove(recordedArguments());
    qputenv("TABULO_SPREADSHEET", QStringLiteral("\"%1\" --calc").arg(m_recorder).toLocal8Bit());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void ExportFixture::cleanup()
{
    exporting::setFileRefusal({});
    m_messages.reset();
}

void ExportFixture::requireLibreOffice()
{
    if (!m_office->available())
        QSKIP("soffice is not installed: the workbook cannot be read back");
}

QString ExportFixture::exportAndWait(GridModel &grid, const exporting::ExportExtras &extras)
{
    if (exporting::exportGrid(&grid, extras) != exporting::ExportOutcome::Spreadsheet)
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

void ExportFixture::loadLedger(const QByteArray &file)
{
    const QString path = m_dir.filePath(QStringLiteral("ledger.csv"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    m_ledger.setRows(0);
    m_totals.setRows(0);
    reports::setupLedgerGrid(m_ledger);
    reports::setupTotalsGrid(m_totals);
    test::RecordingHost host;
    m_loaded = reports::loadLedger(path, m_ledger, m_totals, {}, host);
    QVERIFY(m_loaded.loaded);
}

// Reads the text into LibreOffice as a spreadsheet takes in pasted text: tab-separated,
// formulas evaluated, and with spaces trimmed, so that a formula behind leading spaces
// shows too. Each cell comes back as "f:" and its formula, "n:" and its number, or "s:"
// and its text; its rows joined by "|".
QStringList ExportFixture::pasteIntoCalc(const QString &text)
{
    const QString input = m_dir.filePath(QStringLiteral("clipboard.txt"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.toUtf8());
    file.close();
    // Tab, '"', UTF-8, from line 1, standard columns, English; quoted fields not forced
    // to text, no special numbers; spaces trimmed (11th); formulas evaluated (13th).
    const QByteArray fods = m_office->flatXml(
        input, QStringLiteral("Text - txt - csv (StarCalc):9,34,76,1,,1033,false,false,false,"
                              "false,true,,true"));
    QStringList rows;
    QStringList cells;
    QXmlStreamReader xml(fods);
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

} // namespace tabulo::test
