#pragma once

#include "shell/mainbutton.h"
#include "shell/programstate.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tabulo::layouts {
class LayoutStore;
}

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;

// The main window: the frame that holds the analysis window and the preview windows,
// with the program's toolbar, menus and developer tools. It owns the program-wide
// values and hands them to the windows it opens. A command either acts on the
// analysis window directly or is forwarded by name to the active child window.
namespace tabulo {

class ButtonBar;
class PopMenu;
class frmAnalyze;
class frmProgress;
class WorkState;

class MDImain final : public QMainWindow
{
    Q_OBJECT

public:
    // commandLine: the argument text, already known not to be empty.
    explicit MDImain(QString commandLine, QWidget *parent = nullptr);
    ~MDImain() override;
    MDImain(const MDImain &) = delete;
    MDImain &operator=(const MDImain &) = delete;

    ProgramState &state() { return m_state; }
    const QString &commandLine() const { return m_commandLine; }
    int commandLineHandled() const { return m_commandLineHandled; }

    // ---- controls ----
    ButtonBar *tbMain() const { return m_tbMain; }
    QAction *mainButton(MainButton button) const;
    QMdiArea *mdiArea() const { return m_mdi; }
    PopMenu *popmenu() const { return m_popmenu; }
    QMenu *udl() const { return m_udl; }
    // A top-level menu by name: "file", "edit", "layouts", "view", "analyse", "window",
    // "devtools".
    QMenu *menu(const QString &name) const;
    // A menu item by name (AWprint, Export, Exit, AWfind, findagain, ...).
    QAction *menuItem(const QString &name) const;
    // Layout menu slot cd1(n), n from 0 to 19.
    QAction *layoutSlot(int n) const;
    frmProgress &progress() const { return *m_progress; }
    // Whether a long command runs, and what arrives meanwhile (longwork.h).
    WorkState &work() const { return *m_work; }
    // The analysis window; nullptr until the command line has been acted on.
    frmAnalyze *analysisWindow() const;

    // Adds a child window (a print preview) to the frame and shows it.
    QMdiSubWindow *addChildWindow(QWidget *window);

    // ---- commands ----
    // Acts on the command line once: file, level and codes, then the analysis window.
    void openFromCommandLine(const QString &text);
    // Calls the method with that name, without arguments, on the active child window;
    // throws TabuloError ErrorNumber::MissingMethod when the window has no such method.
    void forwardToActiveWindow(const QString &name);
    // Runs a command as the toolbar's click handler does: an error raised while it runs
    // is shown in a box titled "Unexpected Error " and the number, and the program goes
    // on. A command that arrives while long work takes a turn is refused.
    void runCommand(const std::function<void()> &command);
    // The click on main toolbar button index (1-based).
    void toolbarClick(int index);
    // Quit: closes every window but this one, last loaded first.
    void quit();
    void tileHorizontally();
    void tileVertically();
    void cascade();
    void toggleDeveloperSwitch();
    // "Summarise by" and the column of the ledger's cursor cell, enabled on the ledger
    // page; the command opens the summary window of that column, or with byTwo, after
    // the second column is chosen, its crosstab.
    void syncAnalyseMenu();
    void openSummary(bool byTwo = false);
    void previousTab();
    void nextTab();
    void mainDataGrid();
    // Fills the layout menu with the layouts of a report type.
    void readLayouts(const QString &likeType);
    // Shows the layout store's slots on the "User Defined Layouts" items.
    void mirrorLayoutMenu();
    layouts::LayoutStore &layoutStore() { return *m_layoutStore; }

Q_SIGNALS:
    // The command line hands this file and level to the analysis window's loadfile.
    void loadRequested(const QString &fileName, const QString &level);
    // The command line was acted on (the analysis window is open and loaded).
    void commandLineDone();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The ledger column a summary would group by; -1 off the ledger page.
    int summaryColumn() const;
    void buildToolbar();
    void buildMenus();
    // The "&Analyse" menu, between "&View" and "Window": the checks run over what is shown.
    void buildAnalyseMenu(QMenuBar *bar);
    void fillWindowList();
    void stepTab(int step);
    void handleCommandLineLater();
    QAction *addItem(QMenu *menu, const QString &caption, const QString &name,
                     const QKeySequence &shortcut, std::function<void()> command);

    ProgramState m_state;
    QString m_commandLine;
    int m_commandLineHandled = 0;

    QMdiArea *m_mdi = nullptr;
    ButtonBar *m_tbMain = nullptr;
    PopMenu *m_popmenu = nullptr;
    QMenu *m_udl = nullptr;
    QMenu *m_windowMenu = nullptr;
    QAction *m_windowListSeparator = nullptr;
    QList<QAction *> m_windowListItems;
    frmProgress *m_progress = nullptr;
    std::unique_ptr<WorkState> m_work;
    QPointer<frmAnalyze> m_analysis;
    std::unique_ptr<layouts::LayoutStore> m_layoutStore;
};

} // namespace tabulo
