#pragma once

#include "analysis/summarychart.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

// The summary window's bar chart, painted with the grid's font and amounts as the grid
// shows them: a bar a group (analysis/summarychart.h), horizontal with the label before
// it, or columns in time order for a date summary. Hovering a bar shows its group, its
// lines and its amount; a click on a bar reports it.
namespace tabulo {

class SummaryChart final : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryChart(QWidget *parent = nullptr);

    // The bars, what their amount is (the first total column's heading, or "Lines"),
    // and whether they stand as columns in time order.
    void setBars(std::vector<analysis::ChartBar> bars, const QString &amountHeading, bool columns);
    const std::vector<analysis::ChartBar> &bars() const { return m_bars; }
    bool columns() const { return m_columns; }
    // Where bar index is drawn, and the bar at a point (-1 for none).
    QRect barRect(int index) const;
    int barAt(const QPoint &point) const;
    // The tip hovering over a bar shows.
    QString barTip(int index) const;

Q_SIGNALS:
    void barClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The band of the widget each bar takes (a row, or a column), without the bar's
    // length.
    QRect slotRect(int index) const;
    int labelWidth() const;
    // The pixels between the zero line and an amount, on the scale of the largest bar.
    double scale(int room) const;
    // The share of the room on the negative side of the zero line.
    double zeroShare() const;
    // The smallest and largest amount, 0 included.
    std::pair<double, double> range() const;

    std::vector<analysis::ChartBar> m_bars;
    std::vector<double> m_lengths; // each bar's amount as a double, for drawing only
    QString m_amountHeading;
    bool m_columns = false;
};

} // namespace tabulo
