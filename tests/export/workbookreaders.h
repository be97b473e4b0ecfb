#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Readers of written workbooks for the export tests: LibreOffice headless, and
// openpyxl as a second reader of the format. Each says when it is missing, so that a
// test can skip what it cannot check.
namespace tabulo::test {

// One field of a CSV line as LibreOffice writes it with every text cell quoted: a
// quoted field is a text cell, an unquoted one a number, a date or empty.
struct CsvField
{
    QString text;
    bool quoted = false;
};
using CsvLines = QList<QList<CsvField>>;
CsvLines parseCsv(const QString &csv, QChar separator);

// LibreOffice with a profile of its own in the given folder, so that tests running
// side by side do not share one, set to calculate every formula again when it loads
// a workbook: the results it shows are its own, not those the file carries.
class LibreOffice final
{
public:
    explicit LibreOffice(const QString &folder);
    bool available() const { return !m_program.isEmpty(); }

    // Every sheet's cells, in sheet order: as shown (the cells' formats applied), or
    // as raw values. Fields are separated by ";", every text quoted.
    QList<CsvLines> sheets(const QString &file, bool asShown, const QString &inputFilter = {});
    // The file as LibreOffice reads it through the input filter, written as a flat
    // OpenDocument spreadsheet; empty when it cannot be read.
    QByteArray flatXml(const QString &file, const QString &inputFilter);
    // The workbook as LibreOffice writes it again as .xlsx: the XML of every sheet, in
    // order, and of the styles.
    struct Rewritten
    {
        QStringList sheets;
        QString styles;
    };
    Rewritten rewritten(const QString &xlsx);
    // The workbook printed to PDF, as the text of its pages (pdftotext), one string a
    // page; empty when it cannot be printed or pdftotext is missing.
    QStringList printedPages(const QString &xlsx);

private:
    QString convert(const QString &file, const QString &filter, const QString &inputFilter);

    QString m_program;
    QString m_folder;
    QString m_profile;
    int m_runs = 0;
};

// The XML of one part of a zip archive (unzip -p); empty when unzip is missing.
QString zipPart(const QString &archive, const QString &part);

// openpyxl's reading of a workbook: its title and subject, and for every sheet its
// name, frozen panes, AutoFilter range, outline levels, column widths, page setup
// (orientation, fitting, rows repeated on every page, the footer's three parts) and the
// cells of its first maxRows rows (value, type, number format, bold, back colour), with
// its last rows given as a count. An empty object when python3 or openpyxl is missing.
QJsonObject openpyxlRead(const QString &xlsx, int maxRows);

} // namespace tabulo::test
