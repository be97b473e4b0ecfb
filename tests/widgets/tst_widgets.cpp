#include "widgets/captionfit.h"
#include "widgets/tooltiptext.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintDevice>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace tabulo;

namespace {

// A device that reports a chosen logical resolution across and down.
class DpiDevice final : public QPaintDevice
{
public:
    DpiDevice(int dpiX, int dpiY) : m_dpiX(dpiX), m_dpiY(dpiY) {}
    // Nothing can be painted on this device; it exists only to be asked for its metrics.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Logical and physical resolution give the same answer, so it does not matter which of
        // them is asked for.
        switch (metric) {
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    int m_dpiX;
    int m_dpiY;
};

const QString kLongCaption = QStringLiteral("Sort the selected column in ascending order");

} // namespace

class TestWidgets final : public QObject
{
    Q_OBJECT

private slots:
    void twipsPerPixelFollowsTheAskedAxis_data()
    {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<double>("across");
        QTest::addColumn<double>("down");
        // An inch has 1440 twips, so 96 dpi gives 1440 / 96 = 15 per pixel, and in the next row
        // 120 and 144 dpi give 12 and 10.
        QTest::newRow("96 dpi") << 96 << 96 << 15.0 << 15.0;
        QTest::newRow("axes differ") << 120 << 144 << 12.0 << 10.0;
        // Dividing by a resolution of zero has to be avoided, hence the fallback.
        QTest::newRow("no resolution counts as 96 dpi") << 0 << 0 << 15.0 << 15.0;
    }
    void twipsPerPixelFollowsTheAskedAxis()
    {
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(double, across);
        QFETCH(double, down);
        const DpiDevice device(dpiX, dpiY);
        QCOMPARE(twipsPerPixel(device, Qt::Horizontal), across);
        QCOMPARE(twipsPerPixel(device, Qt::Vertical), down);
        // Without an axis the vertical one counts, which only the row with differing axes can
        // show.
        QCOMPARE(twipsPerPixel(device), down);
    }

    void fitCaptionFontShrinksOnlyWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("label") << QStringLiteral("label");
        QTest::newRow("radio button") << QStringLiteral("radio");
        QTest::newRow("check box") << QStringLiteral("check");
    }
    void fitCaptionFontShrinksOnlyWhatDoesNotFit()
    {
        QFETCH(QString, kind);
        const auto make = [&]() -> std::unique_ptr<QWidget> {
            if (kind == QLatin1String("radio"))
                return std::make_unique<QRadioButton>(kLongCaption);
            if (kind == QLatin1String("check"))
                return std::make_unique<QCheckBox>(kLongCaption);
            return std::make_unique<QLabel>(kLongCaption);
        };
        const auto control = make();
        QFont start = control->font();
        start.setPointSizeF(9.0);
        control->setFont(start);
        const int natural = QFontMetrics(start).horizontalAdvance(kLongCaption);

        // Room to spare: the font stays as it is.
        fitCaptionFont(control.get(), kLongCaption, natural + 200);
        QCOMPARE(control->font(), start);

        // A little short: smaller, and the caption now fits with room for the indicator.
        const int width = natural * 9 / 10;
        fitCaptionFont(control.get(), kLongCaption, width);
        QVERIFY(control->font().pointSizeF() < 9.0);
        QVERIFY(control->font().pointSizeF() >= 6.0);
        // Strictly less, because radio buttons and check boxes need part of the width for their
        // indicator.
        QVERIFY(QFontMetrics(control->font()).horizontalAdvance(kLongCaption) < width);

        // Far too short: never below 6 points, even though it still does not fit.
        control->setFont(start);
        // The font was set back to 9 points first, since the earlier call had already shrunk it.
        fitCaptionFont(control.get(), kLongCaption, 20);
        QCOMPARE(control->font().pointSizeF(), 6.0);
    }

    // A tip stays plain while each of its lines is short; a long line makes it rich
    // text, which the tip wraps, with every word and line break kept and markup
    // characters shown as they are.
    void wrappedToolTip_wrapsOnlyLongLines()
    {
        const QString shortLines =
            QString(150, QLatin1Char('a')) + QLatin1Char('\n') + QString(150, QLatin1Char('b'));
        QCOMPARE(wrappedToolTip(shortLines), shortLines);
        QCOMPARE(wrappedToolTip(QString()), QString());
        const QString longLine = QStringLiteral("<b>not bold</b> & ") +
                                 QString(200, QLatin1Char('c')) + QStringLiteral("\nsecond line");
        const QString tip = wrappedToolTip(longLine);
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        QCOMPARE(document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), longLine);
    }
};

// Widgets and font metrics need a full QApplication, which this macro creates.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
