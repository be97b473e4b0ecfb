/*
 * Lists the groups of possible duplicates and lets the user show, mark, print or export them.
 * refresh() runs the search through the analysis and rebuilds the result table, the grid for
 * printing and export, the summary and the list from one result, m_found. Each list row stores its
 * position, which showGroup, toggleMark and syncMarkButton use to find the group in m_found.
 * Methods that work through m_analysis return at once when it is null.
 */
#include "shell/duplicateswindow.h"

#include "export/gridexport.h"
#include "grid/gridrows.h"
#include "printing/printpreview.h"
#include "reports/reportshost.h"
#include "shell/frmanalyze.h"
#include "shell/longwork.h"
#include "shell/mdimain.h"
#include "shell/sourceviews.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tabulo {

DuplicatesWindow::DuplicatesWindow(std::vector<duplicates::Rule> rules, MDImain &main,
                                   frmAnalyze &analysis, QWidget *parent)
    : QWidget(parent), m_rules(std::move(rules)), m_main(main), m_analysis(&analysis)
{
    setObjectName(QStringLiteral("DuplicatesWindow"));
    setWindowTitle(QStringLiteral("Possible Duplicates"));
    m_grid.setName(QStringLiteral("Duplicates"));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("groups"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enter and a double-click both activate an item.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item)
            showGroup(item->data(0, Qt::UserRole).toInt());
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { syncMarkButton(); });
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_showLines = new QPushButton(QStringLiteral("&Show these lines"), this);
    m_showLines->setObjectName(QStringLiteral("showLines"));
    connect(m_showLines, &QPushButton::clicked, this, &DuplicatesWindow::showAllLines);
    m_mark = new QPushButton(QStringLiteral("&Not a duplicate"), this);
    m_mark->setObjectName(QStringLiteral("mark"));
    connect(m_mark, &QPushButton::clicked, this, &DuplicatesWindow::toggleMark);
    m_showMarked = new QCheckBox(QStringLiteral("Show &marked groups"), this);
    m_showMarked->setObjectName(QStringLiteral("showMarked"));
    connect(m_showMarked, &QCheckBox::toggled, this, &DuplicatesWindow::refresh);
    buttons->addWidget(m_showLines);
    buttons->addWidget(m_mark);
    buttons->addWidget(m_showMarked);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setFocusProxy(m_list);
    // Comes last because refresh() reads the check box and writes to the label, list and buttons
    // made above.
    refresh();
}

void DuplicatesWindow::refresh()
{
    if (!m_analysis)
        return;
    // Remembers the row's position rather than its group, so that after a group drops out of the
    // list the one that moved up is selected.
    const int current =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : 0;
    m_found = m_analysis->duplicatesFound(m_rules, m_showMarked->isChecked());
    const GridModel &ledger = m_analysis->VSFlexGridL3();
    // The callback ignores its group and counts its calls instead. It therefore relies on
    // resultTable calling it once for each group, in the order of the groups.
    std::size_t index = 0;
    m_table = duplicates::resultTable(
        ledger, m_found.rules, m_found.result,
        [this, &index](const duplicates::Group &) { return m_found.marked[index++]; });
    duplicates::fillResultGrid(m_table, m_analysis->ledgerTitle(), m_grid);
    QString summary = m_table.summary;
    if (!m_found.message.isEmpty())
        summary += QLatin1Char('\n') + m_found.message;
    m_summary->setText(summary);

    m_list->clear();
    QStringList headings = m_table.headings;
    // This extra heading is column 4 of the list, the one filled below for marked groups, so the
    // table has to bring four headings of its own.
    headings << QStringLiteral("Marked");
    m_list->setHeaderLabels(headings);
    m_list->setAccessibleName(m_table.summary);
    QList<QTreeWidgetItem *> items;
    for (std::size_t r = 0; r < m_table.rows.size(); ++r) {
        auto *item = new QTreeWidgetItem(m_table.rows[r]);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (m_table.marked[r])
            item->setText(4, QStringLiteral("not a duplicate"));
        // The row number is used later as a group number, so table rows and groups must stay in
        // the same order.
        item->setData(0, Qt::UserRole, int(r));
        items << item;
    }
    m_list->addTopLevelItems(items);
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    // Keeps the selection within the new list: if the last of five rows (position 4) disappears,
    // position 3 is selected.
    if (!items.isEmpty())
        m_list->setCurrentItem(items[std::clamp(current, 0, int(items.size()) - 1)]);
    m_showLines->setEnabled(!items.isEmpty());
    // Called directly as well, because an empty list selects no item and the button has to be
    // disabled then too.
    syncMarkButton();
}

void DuplicatesWindow::syncMarkButton()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // -1 stands for no current row; it disables the button and keeps m_found.marked from being
    // indexed.
    const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
    const bool marked = index >= 0 && m_found.marked[std::size_t(index)];
    m_mark->setEnabled(index >= 0);
    m_mark->setText(marked ? QStringLiteral("&Take the mark away")
                           : QStringLiteral("&Not a duplicate"));
}

void DuplicatesWindow::showAllLines()
{
    if (!m_analysis || m_found.result.groups.empty())
        return;
    // The step carries all the rules and no group key, unlike the one in showGroup.
    duplicates::Step step;
    step.rules = m_found.rules;
    step.showMarked = m_showMarked->isChecked();
    m_analysis->applyDuplicates(step);
    // Forgets the last single group, so that a later showGroup does not take this step back.
    m_groupStepAt = -1;
}

void DuplicatesWindow::showGroup(int index)
{
    if (!m_analysis || index < 0 || std::size_t(index) >= m_found.result.groups.size())
        return;
    const duplicates::Group &group = m_found.result.groups[std::size_t(index)];
    duplicates::Step step;
    // Only the group's own rule goes into the step, and the key picks the group among that rule's
    // results.
    step.rules = {m_found.rules[std::size_t(group.rule)]};
    step.groupKey = group.key();
    // Follows the group's own mark, because a search with showMarked off passes over marked
    // groups.
    step.showMarked = m_found.marked[std::size_t(index)];
    // The group shown last gives way to this one rather than narrowing it to nothing.
    if (m_groupStepAt >= 0 && m_analysis->program().filterStack.entryCount() == m_groupStepAt &&
        m_analysis->CurrTab() == reports::Page::Ledger)
        m_analysis->backMethod();
    m_analysis->applyDuplicates(step);
    // The stack's size tells whether the group's step is still on top. If it grew from 2 to 3
    // entries, the next group first goes back while the count is 3; after a further filter makes
    // it 4, nothing is undone and the new step is added on top.
    m_groupStepAt = m_analysis->program().filterStack.entryCount();
}

void DuplicatesWindow::toggleMark()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!m_analysis || !item)
        return;
    const std::size_t index = std::size_t(item->data(0, Qt::UserRole).toInt());
    // A reference into m_found, so the mark has to be changed before refresh() replaces the
    // result.
    const duplicates::Group &group = m_found.result.groups[index];
    const QString message = m_analysis->markDuplicates(m_found.rules[std::size_t(group.rule)],
                                                       group, !m_found.marked[index]);
    // Refreshing first matters, because it rewrites the summary and would wipe out a message added
    // earlier.
    refresh();
    if (!message.isEmpty())
        m_summary->setText(m_summary->text() + QLatin1Char('\n') + message);
}

void DuplicatesWindow::printMethod()
{
    if (!m_analysis)
        return;
    const LongWork work(m_main.work(), QStringLiteral("printing"));
    if (!work)
        return;
    ProgramState &program = m_analysis->program();
    // The ledger's trail prints under the list.
    const audit::SourceAccount trail = m_analysis->sources().accountFor(reports::Page::Ledger);
    // The grid is the one filled by the last refresh, so the print shows the list as it stands on
    // screen. A null preview opens no window.
    printing::frmPrintPreview *preview =
        printing::printGrid(m_grid, program.printBraces, trail.rows(), trail.headingRows(),
                            program.printDefinition, program.developerMode);
    if (preview)
        m_main.addChildWindow(preview)->showMaximized();
}

// Needs no analysis, since m_grid already holds the result of the last refresh.
void DuplicatesWindow::exportMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("exporting"));
    if (!work)
        return;
    exporting::exportGrid(&m_grid);
}

void DuplicatesWindow::reduceFontSize()
{
    QFont font = m_list->font();
    // Goes down one point at a time but not below 2: 9 becomes 8, and 2.5 becomes 2.
    font.setPointSizeF(std::max(2.0, font.pointSizeF() - 1));
    m_list->setFont(font);
    m_summary->setFont(font);
}

} // namespace tabulo
