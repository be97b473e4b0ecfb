#pragma once

#include "grid/gridmodel.h"
#include "shell/popmenu.h"
#include "shell/programstate.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace tabulo::layouts {
class LayoutEditor;
}
namespace tabulo::drilldown {
struct DrillAction;
}

// The analysis window: one for the whole run, a child of the main window. Its tab
// control's pages hold the level grids, the ledger with its totals, the report data
// and the wait page; its toolbar and its state fields are read and written by the
// commands of the program. The public command methods are what the main window calls
// by name on the active child window; each hands the work to the module that owns it.
// Closing the window ends the program.
namespace tabulo {

class ButtonBar;
class GridView;
class MDImain;
class SourceViews;
class TabControl;

class frmAnalyze final : public QWidget
{
    Q_OBJECT

public:
    frmAnalyze(MDImain &main, ProgramState &program, QWidget *parent = nullptr);
    ~frmAnalyze() override;
    frmAnalyze(const frmAnalyze &) = delete;
    frmAnalyze &operator=(const frmAnalyze &) = delete;

    AnalysisState &state() { return m_state; }
    ProgramState &program() { return m_program; }
    MDImain &mainWindow() { return m_main; }

    // ---- controls ----
    TabControl *vsIndexTabcodes() const { return m_tabs; }
    ButtonBar *tbrAccountCodes() const { return m_toolbar; }
    QLabel *waitLabel() const { return m_wait; }
    GridModel &VSFlexGridL0() { return m_gridL0; }
    GridModel &VSFlexGridL1() { return m_gridL1; }
    GridModel &VSFlexGridL2() { return m_gridL2; }
    GridModel &VSFlexGridL3() { return m_gridL3; }
    GridModel &vsFlexGridL3Total() { return m_gridL3Total; }
    GridModel &VSFlexGridReport() { return m_gridReport; }
    // Where the ledger and Level 2 pages come from: their strips and the steps panel.
    SourceViews &sources() { return *m_sources; }
    // The view showing a grid of this window.
    GridView *view(const GridModel &grid) const;
    // The grid of the current page (pages 1, 2, 3 and 8), nullptr on other pages.
    GridModel *currentGrid();
    // Gives the keyboard focus to the grid of the current page (F6).
    void focusCurrentGrid();
    // The controls of the current page that Tab visits, in its order: the page's grid,
    // the source strip, the filter steps panel and the totals grid, those shown.
    QList<QWidget *> tabOrder() const;

    // ---- pages ----
    int CurrTab() const;
    // Makes the page current; the page switch handling runs first and may refuse it.
    bool selectPage(int index);
    void showWaitPage();
    // Shows the wait page saying that nothing could be shown, and why.
    void showNothingShown(const QString &why);

    // ---- grid events ----
    // Focus handling of a level grid: main toolbar, "&Layouts" menu, cursor highlight.
    void gridFocus(GridModel &grid);
    // The mouse-button press on a level grid (button 1 left, 2 right).
    void gridMousePressed(GridModel &grid, int button, int shift, int x, int y);
    // Keys (Windows key codes, shift state 1 Shift, 2 Ctrl, 4 Alt), clicks and the
    // cursor highlight of the level grids.
    void gridKeyPressed(GridModel &grid, int keyCode, int shift);
    void gridKeyReleased(GridModel &grid, int keyCode, int shift);
    void gridDoubleClicked(GridModel &grid);
    void level2Clicked();
    void level2MousePressed(int button);
    // The context-menu key or Shift+F10 on a grid: its menu for the cursor cell, placed at
    // that cell.
    void openMenuForCursorCell(GridModel &grid);
    // A level grid was built anew (the reports' host tells): its cursor is placed.
    void levelGridBuilt(GridModel &grid);
    void highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow, int newCol);

public Q_SLOTS:
    void loadfile(const QString &fileName, const QString &level, bool suppressTabChange);
    void syncMenu();
    void reduceFontSize();

    // Commands called by name from the main window.
    void printMethod();
    void saveMethod();
    void backMethod();
    void exportMethod();
    void findMethod();
    void quitMethod();

    // Ledger sort and filter commands of the context menu.
    void sortasc_Click();
    void sortdesc_Click();
    void filterField_Click();
    void filterExField_Click();
    void removeAFilter();
    void removeAllfilter_Click();

    // Layouts.
    void replayL3Layout(bool live);
    void defaultL3Layout();
    void editUser_L3Layout();
    void setL3ButtonState();

public:
    // Menu commands of the main window that act on this window.
    void findAgain();
    void displayAllColumns();
    void manageLayouts();
    void applyLayoutSlot(int n);
    // A context-menu item was chosen; routed by the menu's Tag.
    void popMenuCommand(const QString &item);
    // Enables or disables the context menu's "Remove Last Filter" and "Remove All
    // Filters".
    void setRemoveFilterItemsEnabled(bool enabled);
    // Recomputes the totals under the ledger over its visible rows.
    void computeLedgerTotals();
    // Builds Level 2 for groupNumber and groupTitle.
    void buildLevel2();
    // Back, pressed until the ledger's filter stack ends with step index; for a step
    // after the stack's, one kept from going back, the kept steps up to it applied again.
    void backToStep(int index);
    // Level 2's cursor to the group line's cell of a column its casting names, the
    // focus to its grid.
    void goToCastColumn(int column);
    // Whether the whole report can be tied out: a report is shown on Level 1 or Level 1/2.
    bool canTieOutWholeReport();
    // Ties out every code figure of the report that drills and shows the figures that do
    // not tie out in a window of their own.
    void tieOutWholeReport();
    // Opens the drill of one code's figure in a report column, as a double-click on the
    // figure does.
    void drillToFigure(const QString &groupKey, const QString &code, int reportColumn);

    // ---- the ledger, as its summaries see it ----
    // The ledger's title, as its first title row holds it.
    QString ledgerTitle() const;
    // The marked total columns where they stand now.
    std::vector<int> ledgerTotalColumns() const;
    // Pushes each entry on the filter stack and applies it, as a quick filter is.
    void applyLedgerSteps(const std::vector<filtering::FilterEntry> &entries);

Q_SIGNALS:
    // The ledger's lines shown changed (a step, Back, a load): its totals were computed.
    void ledgerShown();
    // Another ledger is about to load.
    void ledgerLoading();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildPages();
    void buildToolbar();
    void windowLoad();
    void pageSwitch(int index, bool *refuse);
    // The cursor highlight of a level grid whose page is shown, without the focus.
    void showCursorCell(GridModel &grid);
    // The keyboard focus went to a widget (nullptr: to none); runs the grid focus
    // handling when a level grid took it.
    void focusMoved(QWidget *now);
    void toolbarClick(const QString &tag);
    GridView *addView(GridModel &grid, const QString &name, int fixedRows, int fixedCols);
    void setupGridEvents(GridModel &grid, GridView *view);
    void setupLayoutEditor();
    // Closes the window, which ends the program.
    void closeAnalysisWindow();
    // The ledger load with its layout hand-off and filter stack reset; false when the
    // program was ended. *fileChanged: the file changed while it was read.
    bool loadLedger(const QString &fileName, bool *fileChanged = nullptr);
    void resetFilterStack();
    GridModel *levelGridForTag(const QString &tag);
    // What a double-click asked for: a Level 2 view, a ledger, or a message.
    void runDrillAction(const drilldown::DrillAction &action);

    MDImain &m_main;
    ProgramState &m_program;
    AnalysisState m_state;

    GridModel m_gridL0;
    GridModel m_gridL1;
    GridModel m_gridL2;
    GridModel m_gridL3;
    GridModel m_gridL3Total;
    GridModel m_gridReport;

    TabControl *m_tabs = nullptr;
    ButtonBar *m_toolbar = nullptr;
    QLabel *m_wait = nullptr;
    QList<GridView *> m_views;
    // The control of the main window that last took the keyboard focus.
    QPointer<QWidget> m_focusHolder;
    std::unique_ptr<layouts::LayoutEditor> m_layoutEditor;
    SourceViews *m_sources = nullptr;
};

} // namespace tabulo
