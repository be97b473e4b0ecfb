/*
 * Hands workbooks to outside programs and turns what they print or write into Qt types that tests
 * can compare. The reading methods of LibreOffice go through convert(), which gives each run an
 * output folder of its own and returns that folder as the first line, with the log behind it; the
 * caller works out the result's file name from the input's or from the log. zipPart() and
 * openpyxlRead() each run a program of their own and need no LibreOffice object. Failures come
 * back as empty results, not as exceptions, some of them with a warning.
 */
#include "workbookreaders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace tabulo::test {

// Walks the text once, one character at a time, with two flags for state: inside quotes, and at
// the start of a field. The line "a;""b""";12 read with ';' gives a quoted field a;"b" and an
// unquoted 12: the ';' inside the quotes is text, each doubled quote becomes one, and the last
// quote closes the field.
CsvLines parseCsv(const QString &csv, QChar separator)
{
    CsvLines lines;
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
        // A quote opens a quoted field only as its first character; later in an unquoted field, as
        // in 5"x, it is kept as text.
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
    // A last line without a line break still counts. The quoted flag keeps a final "" that has no
    // text and no separator before it, while text ending in a line break adds no extra line.
    if (!line.isEmpty() || !field.text.isEmpty() || field.quoted) {
        line.append(field);
        lines.append(line);
    }
    return lines;
}

LibreOffice::LibreOffice(const QString &folder)
    : m_program(QStandardPaths::findExecutable(QStringLiteral("soffice"))), m_folder(folder)
{
    const QString profile = QDir(folder).filePath(QStringLiteral("lo-profile"));
    m_profile = QUrl::fromLocalFile(profile).toString();
    // Every formula calculated again on load, whatever the file's cached results say.
    QDir().mkpath(profile + QStringLiteral("/user"));
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    // An existing settings file is left alone, so a second object on the same folder goes on with
    // the same profile.
    if (!settings.exists() && settings.open(QIODevice::WriteOnly)) {
        settings.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
            "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
            "</oor:items>\n");
    }
}

// Runs soffice once and returns the output folder, a line break and the log. A timeout gives an
// empty string; a nonzero exit code only warns, and the caller finds out when it looks for the
// file.
QString LibreOffice::convert(const QString &file, const QString &filter, const QString &inputFilter)
{
    // Numbered folders, lo-out-1, lo-out-2 and so on, keep a later conversion of the same workbook
    // from finding or replacing an earlier result.
    const QString out = QDir(m_folder).filePath(QStringLiteral("lo-out-%1").arg(++m_runs));
    QDir().mkpath(out);
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + m_profile,
                          QStringLiteral("--headless")};
    if (!inputFilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + inputFilter;
    arguments << QStringLiteral("--convert-to") << filter << QStringLiteral("--outdir") << out
              << file;
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(m_program, arguments);
    if (!soffice.waitForFinished(540000)) {
        soffice.kill();
        soffice.waitForFinished();
        qWarning() << "soffice did not finish";
        return {};
    }
    const QString log = QString::fromLocal8Bit(soffice.readAll());
    if (soffice.exitCode() != 0)
        qWarning().noquote() << "soffice:" << log;
    return out + QLatin1Char('\n') + log;
}

QList<CsvLines> LibreOffice::sheets(const QString &file, bool asShown, const QString &inputFilter)
{
    // ";" between fields, '"' around texts, UTF-8, English, every text quoted, cells
    // as shown or not, every sheet to a file of its own.
    const QString filter =
        QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,true,false,%1,false,"
                       "false,-1")
            .arg(asShown ? QStringLiteral("true") : QStringLiteral("false"));
    const QString result = convert(file, filter, inputFilter);
    const QString folder = result.section(QLatin1Char('\n'), 0, 0);
    QList<CsvLines> sheets;
    // soffice names each sheet's file as it writes it, in sheet order.
    static const QRegularExpression written(QStringLiteral("Writing sheet .* -> (.*\\.csv)"));
    QStringList paths;
    for (const QRegularExpressionMatch &m : written.globalMatch(result))
        paths << m.captured(1).trimmed();
    // Without such lines in the log, one file named after the input is expected: book.xlsx gives
    // book.csv.
    if (paths.isEmpty())
        paths << QDir(folder).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
    for (const QString &path : std::as_const(paths)) {
        QFile csv(path);
        // One unreadable file drops the whole list, so that a sheet's position in it stays right.
        if (!csv.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "no CSV from soffice:" << result;
            return {};
        }
        sheets << parseCsv(QString::fromUtf8(csv.readAll()), QLatin1Char(';'));
    }
    return sheets;
}

QByteArray LibreOffice::flatXml(const QString &file, const QString &inputFilter)
{
    const QString result = convert(file, QStringLiteral("fods"), inputFilter);
    const QString folder = result.section(QLatin1Char('\n'), 0, 0);
    QFile fods(QDir(folder).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".fods")));
    if (!fods.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "no sheet from soffice:" << result;
        return {};
    }
    return fods.readAll();
}

// A missing part also comes out empty, as only standard output is read and the exit code is not
// looked at; rewritten() relies on that to find the last sheet.
QString zipPart(const QString &archive, const QString &part)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return {};
    QProcess reader;
    reader.start(unzip, {QStringLiteral("-p"), archive, part});
    if (!reader.waitForFinished(120000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

LibreOffice::Rewritten LibreOffice::rewritten(const QString &xlsx)
{
    const QString folder = convert(xlsx, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), {})
                               .section(QLatin1Char('\n'), 0, 0);
    const QString again = QDir(folder).filePath(QFileInfo(xlsx).fileName());
    Rewritten out;
    out.styles = zipPart(again, QStringLiteral("xl/styles.xml"));
    // Sheets are counted from 1 until a part comes back empty: three sheets take four calls. With
    // unzip missing the first call ends the loop.
    for (int n = 1;; ++n) {
        const QString sheet = zipPart(again, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
        if (sheet.isEmpty())
            break;
        out.sheets << sheet;
    }
    return out;
}

QStringList LibreOffice::printedPages(const QString &xlsx)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    const QString folder =
        convert(xlsx, QStringLiteral("pdf"), {}).section(QLatin1Char('\n'), 0, 0);
    const QString pdf =
        QDir(folder).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".pdf"));
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so two pages split into three strings and the
    // last is empty. Only one is removed: a blank page at the end keeps its place.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

namespace {

// The first python3 that has openpyxl: the one on the PATH, else the system's own.
QString pythonWithOpenpyxl()
{
    // Searched for once and kept for the life of the process, even when nothing was found, as each
    // probe starts a Python.
    static const QString found = [] {
        QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                               QStringLiteral("/usr/bin/python3")};
        for (const QString &python : std::as_const(candidates)) {
            if (python.isEmpty() || !QFileInfo(python).isExecutable())
                continue;
            QProcess probe;
            probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

} // namespace

QJsonObject openpyxlRead(const QString &xlsx, int maxRows)
{
    const QString python = pythonWithOpenpyxl();
    if (python.isEmpty())
        return {};
    // The row limit applies to cells only: with maxRows 200 a sheet of 5000 rows lists cells from
    // 200 rows and still reports maxRow 5000. Numbers become the text of a float, so 5 is "5.0"
    // and, bool being an int in Python, TRUE is "1.0" with type "bool". Dates become text such as
    // "2024-03-01". Cells with no value, bold font or solid fill are left out. Formula cells give
    // their formula, as data_only is not set.
    static const char *const kScript = R"(
import datetime, json, sys
try:
    import openpyxl
except ImportError:
    print("{}")
    sys.exit(0)
limit = int(sys.argv[2])
book = openpyxl.load_workbook(sys.argv[1], read_only=False)
out = {"title": book.properties.title, "subject": book.properties.subject, "sheets": []}
for ws in book.worksheets:
    sheet = {"name": ws.title, "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
             "maxRow": ws.max_row, "maxColumn": ws.max_column,
             "summaryBelow": ws.sheet_properties.outlinePr.summaryBelow
             if ws.sheet_properties.outlinePr is not None else None,
             "outline": {str(r): d.outline_level for r, d in ws.row_dimensions.items()
                         if d.outline_level},
             "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
             "page": {"orientation": ws.page_setup.orientation,
                      "fitToWidth": ws.page_setup.fitToWidth,
                      "fitToHeight": ws.page_setup.fitToHeight,
                      "fitToPage": ws.sheet_properties.pageSetUpPr.fitToPage
                      if ws.sheet_properties.pageSetUpPr is not None else None,
                      "titleRows": ws.print_title_rows,
                      "footer": [ws.oddFooter.left.text, ws.oddFooter.center.text,
                                 ws.oddFooter.right.text]},
             "cells": []}
    for row in ws.iter_rows(max_row=min(ws.max_row, limit)):
        for c in row:
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else None
            if c.value is None and not c.font.b and fill is None:
                continue
            v = c.value
            kind = type(v).__name__
            if isinstance(v, datetime.datetime):
                v = v.strftime("%Y-%m-%d")
            elif isinstance(v, float) or isinstance(v, int):
                v = repr(float(v))
            sheet["cells"].append({"row": c.row, "col": c.column, "value": v, "type": kind,
                                   "format": c.number_format, "bold": bool(c.font.b),
                                   "fill": fill})
    out["sheets"].append(sheet)
print(json.dumps(out))
)";
    // Standard error stays apart, so that a Python warning cannot get into the JSON.
    QProcess reader;
    reader.start(
        python, {QStringLiteral("-c"), QString::fromUtf8(kScript), xlsx, QString::number(maxRows)});
    if (!reader.waitForFinished(540000)) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    if (reader.exitCode() != 0) {
        qWarning().noquote() << "openpyxl:" << reader.readAllStandardError();
        return {};
    }
    // Output that is not valid JSON parses to a null document, whose object() is empty, the same
    // as for a missing openpyxl.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace tabulo::test
