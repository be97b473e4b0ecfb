#pragma once

#include "duplicates/duplicates.h"
#include "duplicates/resulttable.h"
#include "grid/gridmodel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The groups of possible duplicates a check found among the ledger's shown lines, in a
// child window of the main window: each with its rule, its lines and its amount at risk,
// and the whole amount at risk. "Show these lines" keeps the lines of every group in the
// ledger; Enter or a double-click on a group keeps its lines alone (in place of the
// group this window showed last). A group may be marked "not a duplicate": marked
// groups are left out unless "Show marked groups" is ticked. The list prints through the
// program's print path with the ledger's trail under it, exports as a workbook sheet and
// follows Reduce Font Size.
namespace tabulo {

class MDImain;
class frmAnalyze;

// What one run of the check found: the rules run, the groups, and which are marked.
struct DuplicatesFound
{
    std::vector<duplicates::Rule> rules;
    duplicates::Result result;
    std::vector<bool> marked; // one a group
    QString message;          // the marks store could not be read or written
};

class DuplicatesWindow final : public QWidget
{
    Q_OBJECT

public:
    DuplicatesWindow(std::vector<duplicates::Rule> rules, MDImain &main, frmAnalyze &analysis,
                     QWidget *parent = nullptr);

    QLabel *summaryLabel() const { return m_summary; }
    QTreeWidget *groupList() const { return m_list; }
    QCheckBox *showMarkedBox() const { return m_showMarked; }
    QPushButton *showLinesButton() const { return m_showLines; }
    QPushButton *markButton() const { return m_mark; }
    const DuplicatesFound &found() const { return m_found; }
    // The list as the print and the workbook take it (duplicates::fillResultGrid).
    const GridModel &listGrid() const { return m_grid; }

    // Runs the check again over the ledger's lines shown now.
    void refresh();
    // Keeps the lines of every group, or of the group at index alone.
    void showAllLines();
    void showGroup(int index);
    // Marks the current group "not a duplicate", or takes its mark away.
    void toggleMark();

public Q_SLOTS:
    // Commands the main window calls by name on the active child window.
    void printMethod();
    void exportMethod();
    void reduceFontSize();

private:
    void syncMarkButton();

    std::vector<duplicates::Rule> m_rules;
    MDImain &m_main;
    QPointer<frmAnalyze> m_analysis;
    DuplicatesFound m_found;
    duplicates::ResultTable m_table;
    GridModel m_grid;
    int m_groupStepAt = -1; // the stack's entry count after this window's one-group step
    QLabel *m_summary = nullptr;
    QCheckBox *m_showMarked = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_showLines = nullptr;
    QPushButton *m_mark = nullptr;
};

} // namespace tabulo
