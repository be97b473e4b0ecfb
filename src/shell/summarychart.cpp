/*
 * Draws a list of amounts as horizontal bars or as columns on one shared scale, and turns mouse
 * positions back into bar indexes. setBars stores the bars beside a parallel list of doubles and
 * schedules a repaint. Painting, clicks and tool tips then work from the same geometry: slotRect
 * gives a bar's band, and barRect gives the filled part, measured from a zero line common to the
 * bars. The layout is not cached, so each call follows the current size and font of the widget.
 */
#include "shell/summarychart.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tabulo {

namespace {

constexpr int kMargin = 6;
constexpr int kGap = 3;
const QColor kBarColour(70, 110, 170);
const QColor kNegativeColour(190, 70, 60);

QString amountText(const text::AmountSum &sum)
{
    return analysis::sumText(sum);
}

// The units are divided by the power of ten of the scale: 12345 units at scale 2 become 123.45. A
// sum that overflowed has no value to read and counts as 0.
double doubleOf(const text::AmountSum &sum)
{
    if (sum.overflowed())
        return 0.0;
    const text::Amount a = sum.value();
    return double(a.units) / double(text::kPowersOfTen[std::size_t(a.scale)]);
}

} // namespace

SummaryChart::SummaryChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryChart"));
    setMouseTracking(true);
    setMinimumWidth(220);
    // paintEvent draws only bars and labels, so the automatic fill with the Base colour is what
    // clears the background beneath them.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void SummaryChart::setBars(std::vector<analysis::ChartBar> bars, const QString &amountHeading,
                           bool columns)
{
    m_bars = std::move(bars);
    m_amountHeading = amountHeading;
    m_columns = columns;
    // m_lengths must keep one entry per bar in the order of m_bars, because barRect and paintEvent
    // read both with the same index.
    m_lengths.clear();
    for (const analysis::ChartBar &bar : m_bars)
        m_lengths.push_back(doubleOf(bar.amount));
    update();
}

int SummaryChart::labelWidth() const
{
    if (m_columns)
        return 0;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const analysis::ChartBar &bar : m_bars)
        widest = std::max(widest, metrics.horizontalAdvance(bar.label));
    // A long label may take at most a third of the widget, which leaves room for the bars;
    // paintEvent elides what does not fit.
    return std::min(widest, width() / 3) + kGap;
}

// An index outside the bars gives an empty rectangle, and this check also keeps the divisions by
// count away from zero. In a widget 220 wide, the area is 208, so ten columns get bands of 20
// pixels: 17 for the column and 3 for the gap, and index 3 starts at 6 + 60 = 66.
QRect SummaryChart::slotRect(int index) const
{
    const int count = int(m_bars.size());
    if (index < 0 || index >= count)
        return {};
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (m_columns) {
        const int textHeight = QFontMetrics(font()).height();
        const int band = std::max(1, area.width() / count);
        return {area.left() + index * band, area.top(), std::max(1, band - kGap),
                area.height() - textHeight};
    }
    // Rows share the height but are never taller than two text lines, so a few bars stay slim at
    // the top.
    const int band =
        std::max(1, std::min(area.height() / count, QFontMetrics(font()).height() * 2));
    const int left = area.left() + labelWidth();
    return {left, area.top() + index * band, area.right() - left, std::max(1, band - kGap)};
}

std::pair<double, double> SummaryChart::range() const
{
    // Both ends start at 0, so the zero line lies within the range even when the amounts all have
    // one sign.
    double least = 0;
    double most = 0;
    for (const double length : m_lengths) {
        least = std::min(least, length);
        most = std::max(most, length);
    }
    return {least, most};
}

// Amounts from -20 to 60 give 20 / 80 = 0.25, a quarter of the room for the negative side. With no
// bars or only zeros the range is empty, and 0 is returned instead of dividing by it.
double SummaryChart::zeroShare() const
{
    const auto [least, most] = range();
    return most > least ? -least / (most - least) : 0.0;
}

double SummaryChart::scale(int room) const
{
    const auto [least, most] = range();
    return most > least ? double(room) / (most - least) : 0.0;
}

QRect SummaryChart::barRect(int index) const
{
    const QRect slot = slotRect(index);
    // This must come before m_lengths is read, since an index out of range arrives here as an
    // empty slot.
    if (slot.isEmpty())
        return {};
    const double length = m_lengths[std::size_t(index)];
    if (m_columns) {
        const double perUnit = scale(slot.height());
        // Screen coordinates grow downwards, so the negative share is measured up from the bottom.
        // With amounts from -20 to 60 in a height of 160, the zero line is 40 pixels up, the scale
        // is 2 pixels a unit, and the bars are 40 and 120 long.
        const int zero = slot.bottom() - int(std::lround(zeroShare() * slot.height()));
        const int size = std::max(1, int(std::lround(std::abs(length) * perUnit)));
        return length >= 0 ? QRect(slot.left(), zero - size, slot.width(), size)
                           : QRect(slot.left(), zero, slot.width(), size);
    }
    const double perUnit = scale(slot.width());
    const int zero = slot.left() + int(std::lround(zeroShare() * slot.width()));
    // At least one pixel is kept, so that a zero or tiny amount still leaves a mark at the zero
    // line.
    const int size = std::max(1, int(std::lround(std::abs(length) * perUnit)));
    return length >= 0 ? QRect(zero, slot.top(), size, slot.height())
                       : QRect(zero - size, slot.top(), size, slot.height());
}

int SummaryChart::barAt(const QPoint &point) const
{
    // Anywhere in a bar's band counts as the bar, however short it is.
    for (int k = 0; k < int(m_bars.size()); ++k) {
        QRect band = slotRect(k);
        // In rows the band is stretched to the left edge so that the label counts as part of its
        // bar. The gap between two bands belongs to neither and gives -1.
        if (!m_columns)
            band.setLeft(rect().left());
        if (band.contains(point))
            return k;
    }
    return -1;
}

QString SummaryChart::barTip(int index) const
{
    if (index < 0 || index >= int(m_bars.size()))
        return {};
    const analysis::ChartBar &bar = m_bars[std::size_t(index)];
    // The four texts go into one arg call, which replaces the places in a single pass; a label
    // containing %2 is therefore not filled in again. The amount comes from the exact sum, not
    // from the double used for drawing.
    return QStringLiteral("%1\n%2 lines\n%3 %4")
        .arg(bar.label, text::formatAmount(text::Amount{bar.count, 0}, 0), m_amountHeading,
             amountText(bar.amount));
}

void SummaryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    for (int k = 0; k < int(m_bars.size()); ++k) {
        const QRect bar = barRect(k);
        painter.fillRect(bar, m_lengths[std::size_t(k)] < 0 ? kNegativeColour : kBarColour);
        const QRect slot = slotRect(k);
        const QString label = m_bars[std::size_t(k)].label;
        painter.setPen(palette().color(QPalette::Text));
        if (m_columns) {
            // The label uses the text height that slotRect left free below the columns, and the
            // gap is added back so that it can fill the whole band.
            const QRect under(slot.left(), slot.bottom() + 1, slot.width() + kGap,
                              metrics.height());
            painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(label, Qt::ElideRight, under.width()));
        } else {
            const QRect before(kMargin, slot.top(), labelWidth() - kGap, slot.height());
            painter.drawText(before, Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(label, Qt::ElideRight, before.width()));
        }
    }
}

void SummaryChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int index = barAt(event->position().toPoint());
        if (index >= 0)
            Q_EMIT barClicked(index);
    }
    QWidget::mousePressEvent(event);
}

bool SummaryChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = barAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), barTip(index), this, barRect(index));
        else
            QToolTip::hideText();
        // Returning true marks the tool tip event as handled even when no bar was hit, so QWidget
        // does not process it too.
        return true;
    }
    return QWidget::event(event);
}

} // namespace tabulo
