#pragma once

#include "grid/gridmodel.h"
#include "printing/printdefinition.h"

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tabulo::printing::test {

// A ledger grid (Name "VSFlexGridL3"): title rows 0 to 2, headings in row 3, data
// from row 4; columns 0 and 1 hidden as outside developer mode. Cells are given row
// by row from column 2 on.
struct LedgerFixture
{
    QStringList headings;          // columns 2..
    std::vector<int> types;        // ColDataType of columns 2..
    std::vector<int> widths;       // ColWidth of columns 2.. (twips)
    std::vector<QStringList> rows; // data rows, columns 2..
    QString title = QStringLiteral("Nominal Ledger Entries");
    QString subtitle = QStringLiteral("NLDETAIL");
};
void fillLedger(GridModel &grid, const LedgerFixture &fixture);

// Runs a command-line tool and returns its standard output.
QString runTool(const QString &program, const QStringList &arguments);
// The text of a PDF (all pages, or one page from 1), laid out as printed.
QString pdfText(const QString &path, int page = 0);
int pdfPageCount(const QString &path);
QSizeF pdfPageSize(const QString &path); // points
QStringList pdfFonts(const QString &path);

// A paint device of one A4 page at 1200 dpi that records the texts painted on it.
struct DrawnText
{
    QString text;
    QPointF baseline;
    double width = 0;
    bool bold = false;
};
class RecordingDevice final : public QPaintDevice
{
public:
    RecordingDevice(bool landscape = false);
    ~RecordingDevice() override;
    QPaintEngine *paintEngine() const override;
    std::vector<DrawnText> texts;
    const DrawnText *find(const QString &text) const;
    std::vector<const DrawnText *> findAll(const QString &text) const;
    int dpi() const { return 1200; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
    int m_width = 0;
    int m_height = 0;
};

} // namespace tabulo::printing::test
