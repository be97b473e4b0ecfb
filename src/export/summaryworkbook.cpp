/*
 * Lays a summary out on one worksheet in a single pass and saves it under a file name not yet
 * taken. The title, headings, rows and cast line go on the left; the bar labels and amounts go in
 * a block to their right, and the chart refers to that block by cell ranges rather than holding
 * numbers of its own. libxlsxwriter gathers all of this in memory and produces the file only on
 * closing, so the result of the close decides between returning the path and throwing.
 */
#include "export/summaryworkbook.h"

#include "export/workbookfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace tabulo::exporting {

namespace {

const char *const kSheetName = "Summary";
constexpr int kTitleRow = 0;
constexpr int kHeadingRow = 2;
// Rows and columns are 0-based for libxlsxwriter, so the first data row, 3, is row 4 in the
// spreadsheet.
constexpr int kFirstRow = 3;

// The returned bytes live until the end of the calling statement, which is enough because
// libxlsxwriter copies the strings it is given.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

QString writeSummaryWorkbook(const SummarySheet &sheet)
{
    const QString folder = exporting::workbookFolder();
    const QDateTime now = QDateTime::currentDateTime();
    QString path;
    // The time is taken once before the loop, so only the attempt number differs from one try to
    // the next.
    for (int attempt = 1;; ++attempt) {
        path = QDir(folder).filePath(exporting::workbookFileName(sheet.title, now, attempt));
        if (!QFile::exists(path))
            break;
    }
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw exporting::WorkbookNotWritten(folder, QStringLiteral("the file cannot be made"));
    lxw_worksheet *ws = workbook_add_worksheet(book, kSheetName);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *count = workbook_add_format(book);
    format_set_num_format(count, "#,##0");
    lxw_format *amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format *percent = workbook_add_format(book);
    format_set_num_format(percent, "0.0%");
    lxw_format *red = workbook_add_format(book);
    format_set_font_color(red, LXW_COLOR_RED);
    const auto formatOf = [&](SummarySheet::Kind kind) -> lxw_format * {
        switch (kind) {
        case SummarySheet::Kind::Count:
            return count;
        case SummarySheet::Kind::Amount:
            return amount;
        case SummarySheet::Kind::Percent:
            return percent;
        case SummarySheet::Kind::Text:
            break;
        }
        // No format means the cell keeps the workbook's default look.
        return nullptr;
    };

    worksheet_write_string(ws, kTitleRow, 0, utf8(sheet.title).constData(), bold);
    for (qsizetype c = 0; c < sheet.headings.size(); ++c) {
        worksheet_write_string(ws, kHeadingRow, lxw_col_t(c), utf8(sheet.headings[c]).constData(),
                               bold);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), c == 0 ? 28 : 14, nullptr);
    }
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QList<QVariant> &row = sheet.rows[r];
        // Cells are matched to kinds by index, and a row longer than the list of kinds is cut
        // there, which keeps the lookup of the kind below in range.
        for (qsizetype c = 0; c < row.size() && c < sheet.kinds.size(); ++c) {
            const QVariant &cell = row[c];
            const auto at = lxw_row_t(kFirstRow + r);
            if (!cell.isValid())
                continue;
            if (cell.typeId() == QMetaType::QString) {
                worksheet_write_string(ws, at, lxw_col_t(c), utf8(cell.toString()).constData(),
                                       nullptr);
            } else {
                const double value = cell.toDouble();
                const SummarySheet::Kind kind = sheet.kinds[c];
                // The 0.0% format multiplies by 100 for display, so 12.5 is stored as 0.125 and
                // shown as 12.5%.
                worksheet_write_number(ws, at, lxw_col_t(c),
                                       kind == SummarySheet::Kind::Percent ? value / 100 : value,
                                       formatOf(kind));
            }
        }
    }
    // Leaves one empty row under the table: with 5 rows the data fill rows 3 to 7, row 8 stays
    // empty and the cast line goes to row 9 (0-based).
    const auto castRow = lxw_row_t(kFirstRow + sheet.rows.size() + 1);
    worksheet_write_string(ws, castRow, 0, utf8(sheet.castLine).constData(),
                           sheet.castFails ? red : nullptr);

    // The chart's block beside the table, and the chart over it.
    const auto blockCol = lxw_col_t(sheet.headings.size() + 1);
    worksheet_write_string(ws, kHeadingRow, blockCol, "Bar", bold);
    worksheet_write_string(ws, kHeadingRow, blockCol + 1, utf8(sheet.barHeading).constData(), bold);
    worksheet_set_column(ws, blockCol, blockCol, 28, nullptr);
    for (qsizetype k = 0; k < sheet.barLabels.size() && k < sheet.barAmounts.size(); ++k) {
        worksheet_write_string(ws, lxw_row_t(kFirstRow + k), blockCol,
                               utf8(sheet.barLabels[k]).constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(kFirstRow + k), blockCol + 1, sheet.barAmounts[k],
                               amount);
    }
    // With no bars the last row would fall before the first, so there is no chart.
    if (!sheet.barLabels.isEmpty()) {
        lxw_chart *chart =
            workbook_add_chart(book, sheet.columns ? LXW_CHART_COLUMN : LXW_CHART_BAR);
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        // The range includes its last row: 4 bars fill rows 3 to 6.
        const auto last = lxw_row_t(kFirstRow + sheet.barLabels.size() - 1);
        chart_series_set_categories(series, kSheetName, kFirstRow, blockCol, last, blockCol);
        chart_series_set_values(series, kSheetName, kFirstRow, blockCol + 1, last, blockCol + 1);
        chart_series_set_name_range(series, kSheetName, kHeadingRow, blockCol + 1);
        chart_title_set_name(chart, utf8(sheet.title).constData());
        chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
        // For a bar chart x_axis is the category axis, which runs upwards from the first label
        // unless reversed.
        if (!sheet.columns)
            chart_axis_set_reverse(chart->x_axis); // the largest bar on top, as in the table
        worksheet_insert_chart(ws, kHeadingRow, blockCol + 3, chart);
    }
    // Closing also frees the workbook with its sheets, formats and chart, even when it fails, so
    // none of those pointers may be used from here on.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        // Clears away whatever a failed close left at the path, so that no partial workbook stays
        // in the folder.
        QFile::remove(path);
        throw exporting::WorkbookNotWritten(folder, QString::fromUtf8(lxw_strerror(error)));
    }
    return path;
}

} // namespace tabulo::exporting
