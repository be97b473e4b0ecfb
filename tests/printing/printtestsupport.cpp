/*
 * Fills ledger grids for the print tests and offers two ways to look at what was printed. PDF
 * files are read back by running poppler's tools through runTool and parsing their standard
 * output. Alternatively a document is painted on a RecordingDevice, whose RecordingEngine drops
 * shapes and pixmaps and appends each text item to the device's texts, where find and findAll
 * search for it.
 */
#include "printtestsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTextItem>

namespace tabulo::printing::test {

void fillLedger(GridModel &grid, const LedgerFixture &fixture)
{
    // Two leading columns plus one per heading: three headings give 5 columns, with data in
    // columns 2 to 4.
    const int cols = 2 + int(fixture.headings.size());
    grid.setName(QStringLiteral("VSFlexGridL3"));
    grid.setCols(cols);
    grid.setRows(4 + int(fixture.rows.size()));
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    // The titles go into every column, so they are found whichever column the reader takes them
    // from; row 2 stays without text.
    for (int c = 0; c < cols; ++c) {
        grid.setTextMatrix(0, c, fixture.title);
        grid.setTextMatrix(1, c, fixture.subtitle);
    }
    grid.setColHidden(0, true);
    grid.setColHidden(1, true);
    for (int i = 0; i < fixture.headings.size(); ++i) {
        const int c = 2 + i;
        grid.setTextMatrix(3, c, fixture.headings[i]);
        // The lists of types and widths may be shorter than the headings, even empty; the columns
        // left over keep the grid's own settings.
        if (std::size_t(i) < fixture.types.size())
            grid.setColDataType(c, fixture.types[std::size_t(i)]);
        if (std::size_t(i) < fixture.widths.size())
            grid.setColWidth(c, fixture.widths[std::size_t(i)]);
    }
    for (std::size_t r = 0; r < fixture.rows.size(); ++r) {
        for (int i = 0; i < fixture.rows[r].size(); ++i)
            grid.setTextMatrix(4 + int(r), 2 + i, fixture.rows[r][i]);
    }
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // This is also false when the program could not be started, so a missing tool and a run of
    // over 60 seconds both give an empty string.
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString &path, int page)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // A dash as output name sends the text to standard output, which is where runTool reads it.
    args << path << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

int pdfPageCount(const QString &path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Without a match the result is -1, so a failed run cannot pass for a count of pages.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const auto match =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    // The fallback is a default QSizeF, which isValid() reports as invalid.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

QStringList pdfFonts(const QString &path)
{
    const QStringList lines =
        runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList names;
    // The first word of a line is the font's name; with empty output the loop does not run.
    for (qsizetype i = 2; i < lines.size(); ++i) // after the two heading lines
        names << lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return names;
}

namespace {

class RecordingEngine final : public QPaintEngine
{
public:
    explicit RecordingEngine(RecordingDevice *device)
        : QPaintEngine(QPaintEngine::AllFeatures), m_device(device)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The point comes in the painter's own coordinates; mapping it gives device pixels, so
        // positions compare across differently translated painters. The width is kept as the item
        // reports it.
        const QPointF mapped = painter()->transform().map(p);
        m_device->texts.push_back(DrawnText{item.text(), mapped, item.width(), item.font().bold()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    RecordingDevice *m_device;
};

} // namespace

RecordingDevice::RecordingDevice(bool landscape) : m_engine(std::make_unique<RecordingEngine>(this))
{
    // A4 at 1200 dpi.
    m_width = int(210 / 25.4 * 1200);
    // Truncated to whole pixels: 9921 by 14031 in portrait.
    m_height = int(297 / 25.4 * 1200);
    if (landscape)
        std::swap(m_width, m_height);
}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine *RecordingDevice::paintEngine() const
{
    return m_engine.get();
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // The division truncates again: 9921 pixels give 209 mm, not 210.
        return int(m_width * 25.4 / 1200);
    case PdmHeightMM:
        return int(m_height * 25.4 / 1200);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        // Equal logical and physical resolution keeps font sizes simple: 8 points are 8 / 72 *
        // 1200, about 133 pixels.
        return 1200;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

// Matches a whole text item exactly and returns the first in painting order, or null. The pointer
// leads into texts, so painting more on the device may invalidate it.
const DrawnText *RecordingDevice::find(const QString &text) const
{
    for (const DrawnText &t : texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

std::vector<const DrawnText *> RecordingDevice::findAll(const QString &text) const
{
    std::vector<const DrawnText *> found;
    for (const DrawnText &t : texts) {
        if (t.text == text)
            found.push_back(&t);
    }
    return found;
}

} // namespace tabulo::printing::test
