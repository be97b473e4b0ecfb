#pragma once

#include "audit/reporttieout.h"
#include "grid/gridmodel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTreeWidget;

// The result of the whole report's tie-out, in a child window of the main window: the
// summary, the relation that stood for each report type, and the figures that do not
// tie out. Enter or a double-click on a figure opens its drill, as a double-click on the
// figure itself does; the list prints through the program's print path and exports as
// a workbook sheet, and follows Reduce Font Size.
namespace tabulo {

class MDImain;

class TieOutWindow final : public QWidget
{
    Q_OBJECT

public:
    using Drill = std::function<void(const audit::FigureCheck &)>;
    TieOutWindow(audit::ReportTieOut result, const QString &reportTitle, MDImain &main, Drill drill,
                 QWidget *parent = nullptr);

    QLabel *summaryLabel() const { return m_summary; }
    QTreeWidget *figureList() const { return m_list; }
    const audit::ReportTieOut &result() const { return m_result; }
    // The list as the print and the workbook take it (audit::fillTieOutGrid).
    const GridModel &listGrid() const { return m_grid; }

public Q_SLOTS:
    // Commands the main window calls by name on the active child window.
    void printMethod();
    void exportMethod();
    void reduceFontSize();

private:
    void openFigure(int index);

    audit::ReportTieOut m_result;
    MDImain &m_main;
    Drill m_drill;
    GridModel m_grid;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace tabulo
