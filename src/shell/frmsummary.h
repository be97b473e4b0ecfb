#pragma once

#include "analysis/crosstab.h"
#include "analysis/summary.h"
#include "grid/gridmodel.h"

#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The summary window: a child window of the main window that groups the ledger lines
// shown by one column (analysis/summary.h) and shows the groups as a table with the
// cast line under it. It follows the ledger (computed again after each filter step and
// Back) and drills back into it: Enter or a double-click on a group applies the step
// that keeps exactly that group's lines, or the marked groups' (Ctrl-click,
// Ctrl+Space). Of the commands the main window forwards by name it answers Print,
// Excel, Find and Reduce Font Size.
namespace tabulo {

class GridView;
class SummaryChart;
class MDImain;
class frmAnalyze;

// The small dialog of "Summarise by … and …": the ledger's other shown columns to
// choose the crosstab's second from. Returns the column chosen, -1 when cancelled.
int chooseSecondColumn(const GridModel &ledger, int firstColumn, QWidget *parent);

class frmSummary final : public QWidget
{
    Q_OBJECT

public:
    // With a second column, a crosstab: the first column's groups as rows, the second's
    // as columns.
    frmSummary(MDImain &main, frmAnalyze &analysis, int ledgerColumn, int secondColumn = -1,
               QWidget *parent = nullptr);
    ~frmSummary() override;
    frmSummary(const frmSummary &) = delete;
    frmSummary &operator=(const frmSummary &) = delete;

    GridModel &table() { return m_table; }
    GridView *tableView() const { return m_view; }
    QLabel *castLabel() const { return m_cast; }
    const analysis::Summary &summary() const { return m_summary; }
    // The crosstab of a window by two columns.
    const std::optional<analysis::Crosstab> &crosstab() const { return m_cross; }
    // A date column's period; a numeric column's bands (empty texts: automatic).
    QComboBox *periodBox() const { return m_period; }
    QLineEdit *bandField(int k) const { return m_bandFields[k]; }
    QPushButton *applyBandsButton() const { return m_applyBands; }
    // The marked groups, by key.
    const std::set<std::string> &marked() const { return m_marked; }

    // Groups the ledger lines now shown again.
    void recompute();
    // The step that keeps the marked groups' lines (the cursor's group when none is
    // marked), applied to the ledger.
    void drill();
    // Marks or unmarks the cursor's group.
    void toggleMark();
    // The step that keeps the lines of these groups (indices into the summary's).
    void drillGroups(const std::vector<std::size_t> &groups);
    // The steps applied to the ledger.
    void applySteps(const std::vector<filtering::FilterEntry> &steps);
    SummaryChart *chart() const { return m_chart; }

public Q_SLOTS:
    // Commands called by name from the main window.
    void printMethod();
    // Excel: the summary's own workbook, with its chart, opened in the spreadsheet.
    void exportMethod();
    void findMethod();
    void reduceFontSize();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Back, Save and the menu's Back: the ledger's; their states are kept while this
    // window is in front and they are off, and given back when another comes.
    QList<QAction *> ledgerButtons() const;
    void holdLedgerButtons();
    void releaseLedgerButtons();
    void fillTable();
    void applyChoices();
    int ledgerColumn() const;
    // The crosstab's second column where it stands now; -1 for a summary by one column.
    int secondColumn() const;
    // The group on a table row; -1 for none.
    int groupAt(int row) const;
    void keyPressed(int keyCode, int shift);
    void mousePressed(int button, int shift);

    MDImain &m_main;
    frmAnalyze &m_analysis;
    QString m_columnKey; // the summarised column's key: it stays on it when a layout moves it
    int m_columnAtOpen = -1;
    QString m_heading;
    analysis::SummaryRequest m_request;
    analysis::Summary m_summary;
    QString m_secondKey;
    int m_secondAtOpen = -1;
    std::optional<analysis::Crosstab> m_cross;
    int m_sortColumn = -1; // the table column last clicked; -1: by the first total
    std::set<std::string> m_marked;
    double m_fontSize = 0;
    bool m_holding = false;
    QList<bool> m_heldStates;

    GridModel m_table;
    GridView *m_view = nullptr;
    SummaryChart *m_chart = nullptr;
    QLabel *m_cast = nullptr;
    QComboBox *m_period = nullptr;
    QLineEdit *m_bandFields[3] = {};
    QPushButton *m_applyBands = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace tabulo
