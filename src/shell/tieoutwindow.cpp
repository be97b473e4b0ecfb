/*
 * Shows the figures that failed a tie-out in a list and opens one of them on request. The
 * constructor fills a grid from the result and copies its rows into the visible list; the grid
 * stays behind as the source for printing and export. Each list item carries the index of its
 * figure in the result, which openFigure uses to hand that figure to the drill callback. Printing
 * and exporting first take a LongWork object and stop if it tests false.
 */
#include "shell/tieoutwindow.h"

#include "export/gridexport.h"
#include "grid/gridrows.h"
#include "printing/printpreview.h"
#include "shell/longwork.h"
#include "shell/mdimain.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulo {

namespace {

namespace Column = audit::TieOutColumn;

// A text that reads as a number is written again in the standard amount format; anything else is
// shown as the grid holds it.
QString amountText(const GridModel &grid, int row, int col)
{
    QString text = grid.TextMatrix(row, col);
    text::Amount amount;
    if (text::readAmount(QStringView(text), &amount) == text::AmountRead::Number)
        return text::formatAmount(amount);
    return text;
}

} // namespace

// The result is moved into m_result, so the body must read the member and not the parameter. The
// main window is held by reference and must outlive this window.
TieOutWindow::TieOutWindow(audit::ReportTieOut result, const QString &reportTitle, MDImain &main,
                           Drill drill, QWidget *parent)
    : QWidget(parent), m_result(std::move(result)), m_main(main), m_drill(std::move(drill))
{
    setObjectName(QStringLiteral("TieOutWindow"));
    setWindowTitle(QStringLiteral("Tie Out the Whole Report"));
    m_grid.setName(QStringLiteral("TieOut"));
    // The grid has to be filled first, since the headings, rows and column types of the list are
    // read from it below.
    audit::fillTieOutGrid(m_result, reportTitle, m_grid);

    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    QString summary = m_result.summary();
    if (const QString relations = audit::relationsText(m_result); !relations.isEmpty())
        summary += QStringLiteral("\nRelations compared: ") + relations;
    m_summary->setText(summary);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("figures"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList headings;
    // The list starts at Column::Group, so a grid column c stands in list column c - Column::Group
    // throughout.
    for (int c = Column::Group; c < Column::Count; ++c)
        headings << m_grid.TextMatrix(kHeadingRow, c);
    m_list->setHeaderLabels(headings);
    m_list->setAccessibleName(m_result.summary());
    QList<QTreeWidgetItem *> items;
    for (int row = kFirstDataRow; row < m_grid.Rows(); ++row) {
        auto *item = new QTreeWidgetItem;
        for (int c = Column::Group; c < Column::Count; ++c) {
            const bool amount = m_grid.ColDataType(c) == text::DataType::Numeric;
            item->setText(c - Column::Group,
                          amount ? amountText(m_grid, row, c) : m_grid.TextMatrix(row, c));
            if (amount)
                item->setTextAlignment(c - Column::Group, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The reason may be longer than its column shows.
        item->setToolTip(Column::Why - Column::Group, m_grid.TextMatrix(row, Column::Why));
        // This number is used as an index into m_result.notTied, so the grid's data rows must keep
        // the order of that list: the third data row carries 2 and opens notTied[2].
        item->setData(0, Qt::UserRole, row - kFirstDataRow);
        items << item;
    }
    // The tree takes ownership of the items here. Column widths are fitted only afterwards,
    // because they are measured from the contents.
    m_list->addTopLevelItems(items);
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    // With a current item set, Enter opens the first figure without a selection being made first.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.front());
    // Enter and a double-click both activate an item.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item)
            openFigure(item->data(0, Qt::UserRole).toInt());
    });
    // When there are no figures the empty list is hidden and only the summary remains.
    m_list->setVisible(!items.isEmpty());
    layout->addWidget(m_list, 1);
    setFocusProxy(m_list);
}

void TieOutWindow::openFigure(int index)
{
    // An empty drill is checked as well, since calling an empty std::function throws.
    if (index < 0 || std::size_t(index) >= m_result.notTied.size() || !m_drill)
        return;
    // The drill may replace the window's result; the figure is its own copy.
    const audit::FigureCheck figure = m_result.notTied[std::size_t(index)];
    m_drill(figure);
}

void TieOutWindow::printMethod()
{
    // The object lives until the method returns, so it spans the making of the preview and not
    // just the test below.
    const LongWork work(m_main.work(), QStringLiteral("printing"));
    if (!work)
        return;
    ProgramState &program = m_main.state();
    // The summary is the first note, and the relations follow as a note of their own only when
    // there are some.
    QList<QStringList> notes{{m_result.summary()}};
    if (const QString relations = audit::relationsText(m_result); !relations.isEmpty())
        notes << QStringList{QStringLiteral("Relations compared: ") + relations};
    printing::frmPrintPreview *preview = printing::printGrid(
        m_grid, program.printBraces, notes, {}, program.printDefinition, program.developerMode);
    if (preview)
        m_main.addChildWindow(preview)->showMaximized();
}

void TieOutWindow::exportMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("exporting"));
    if (!work)
        return;
    // The grid is exported, not the list, so amounts go out as the grid holds them and not as
    // amountText rewrote them.
    exporting::exportGrid(&m_grid);
}

void TieOutWindow::reduceFontSize()
{
    QFont font = m_list->font();
    // Each call takes one point off, down to a floor of 2: 9 becomes 8, and 2.5 becomes 2. The
    // summary label takes the list's font, so the two stay the same size.
    font.setPointSizeF(std::max(2.0, font.pointSizeF() - 1));
    m_list->setFont(font);
    m_summary->setFont(font);
}

} // namespace tabulo
