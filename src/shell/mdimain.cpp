/*
 * Runs the program's frame window: it builds the toolbar and menus, opens the file the command
 * line names, and passes commands to the child windows of an MDI area. Menu items made with a
 * command, and toolbar clicks, go through runCommand, which refuses them during a turn of long
 * work and turns exceptions into a message box. From there a command either goes to the analysis
 * window or is looked up by name on the window in front. Start-up is driven by being shown or
 * activated, once, from the event loop. Closing goes through the analysis window while that is
 * visible, and waits for running work.
 */
#include "shell/mdimain.h"

#include "core/error.h"
#include "core/messages.h"
#include "core/programend.h"
#include "layouts/layoutstore.h"
#include "reports/reportshost.h"
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/commandline.h"
#include "shell/frmanalyze.h"
#include "shell/frmprogress.h"
#include "shell/frmsummary.h"
#include "shell/longwork.h"
#include "shell/popmenu.h"
#include "shell/sourceviews.h"
#include "shell/tabcontrol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaMethod>
#include <QTimer>

namespace tabulo {
namespace {

Q_LOGGING_CATEGORY(lcMain, "tabulo.main")

// What a user is told when a command reaches a window that does not offer it, for
// example Back while a print preview is in front.
QString missingCommandText(const QWidget *window, const QString &method)
{
    // Method names as forwardToActiveWindow receives them, with the words the user knows them by.
    // A name that is not listed is shown as it stands. An empty name is what stepTab passes when a
    // window has no pages to step through.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("printMethod"), QStringLiteral("Print")},
        {QStringLiteral("saveMethod"), QStringLiteral("Save")},
        {QStringLiteral("backMethod"), QStringLiteral("Back")},
        {QStringLiteral("exportMethod"), QStringLiteral("Export")},
        {QStringLiteral("findMethod"), QStringLiteral("Find")},
        {QStringLiteral("reduceFontSize"), QStringLiteral("Reduce Font Size")},
    };
    // A window without a title still gives a readable sentence: "The active window has no Back
    // command."
    const QString title =
        window->windowTitle().isEmpty() ? QStringLiteral("active") : window->windowTitle();
    if (method.isEmpty())
        return QStringLiteral("The %1 window has no pages to step through.").arg(title);
    // The two-argument arg fills both places in one pass, so a window title that happens to
    // contain "%2" is left as it is.
    return QStringLiteral("The %1 window has no %2 command.")
        .arg(title, captions.value(method, method));
}
// The text that goes with ErrorNumber::NoGrid wherever a command needs a window that is not there.
const QString kNoObjectText = QStringLiteral("Object variable or With block variable not set");

void showUnexpectedError(int number, const QString &description)
{
    // The box has OK as its single button, so there is no answer to read and nothing is returned;
    // the caller goes on once the box is gone.
    MessageBoxRequest box;
    box.text = description;
    box.title = QStringLiteral("Unexpected Error ") + QString::number(number);
    box.icon = MsgIcon::Critical;
    box.buttons = MsgButtons::Ok;
    box.defaultButton = MsgResult::Ok;
    box.foreground = true;
    showMessage(box);
}

QString versionCaption()
{
    // Versions 2, 4 and 1 give "Tabulo Version:2.4.1". The constructor puts this in the title bar.
    return QStringLiteral("Tabulo Version:") + QString::number(TABULO_VERSION_MAJOR) +
           QLatin1Char('.') + QString::number(TABULO_VERSION_MINOR) + QLatin1Char('.') +
           QString::number(TABULO_VERSION_PATCH);
}

// Why the file a command line names cannot be shown; empty when it can be read.
QString fileProblem(const QString &path)
{
    // The checks run from the plainest reason to the most particular, and the first that fits is
    // returned. The empty path stands first so that the user reads that no file was named, not
    // that a file with an empty name is missing.
    if (path.isEmpty())
        return QStringLiteral("The command line names no file to show.");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file \"%1\" does not exist.").arg(path);
    // Folders are tested before isFile, which is false for a folder too: in the other order a
    // folder would be called a device.
    if (info.isDir())
        return QStringLiteral("\"%1\" is a folder, not a file.").arg(path);
    if (!info.isFile())
        return QStringLiteral("\"%1\" is a device or another special file, not a file of data.")
            .arg(path);
    // Opening the file is the real test of whether it can be read, since permissions or a lock do
    // not show in the checks above. The file closes again when this function returns, before
    // anything is loaded.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file \"%1\" cannot be read: %2.").arg(path, file.errorString());
    return QString();
}

void showStartProblem(const QString &text)
{
    showMessage(text, kDefaultTitle, MsgIcon::Critical);
}

} // namespace

MDImain::MDImain(QString commandLine, QWidget *parent)
    : QMainWindow(parent), m_commandLine(std::move(commandLine))
{
    setObjectName(QStringLiteral("MDImain"));
    setWindowTitle(QStringLiteral("Report Viewer"));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);
    // The progress window is made before the work state, which keeps a reference to it for as long
    // as it lives.
    m_progress = new frmProgress(this);
    m_work = std::make_unique<WorkState>(*m_progress);
    m_layoutStore = std::make_unique<layouts::LayoutStore>(m_state.layoutMenu);

    buildToolbar();
    buildMenus();

    // Window load: the filter stack holds slot 0 alone until a ledger is loaded.
    m_state.filterStack.clear();
    // Set after buildMenus, because the callback looks both items up by name and uses them without
    // a null check. Find Again starts disabled and is switched from here when the find state
    // reports a change.
    m_state.find.menuStateChanged = [this](const find::FindState &find) {
        menuItem(QStringLiteral("AWfind"))->setEnabled(find.findEnabled);
        menuItem(QStringLiteral("findagain"))->setEnabled(find.findAgainEnabled);
    };
    // Only the exact value "1" switches developer mode on; an unset variable or any other text
    // leaves it off. It is read before the last line here, which shows or hides the Development
    // Tools menu by it.
    m_state.developerMode = qEnvironmentVariable("TABULO_DEVELOPER") == QLatin1String("1");
    setWindowTitle(versionCaption());
    // 0 means that the command line is still to be handled; openFromCommandLine sets 1.
    m_commandLineHandled = 0;
    m_popmenu->menuAction()->setVisible(false);
    menu(QStringLiteral("devtools"))->menuAction()->setVisible(m_state.developerMode);
}

MDImain::~MDImain() = default;

frmAnalyze *MDImain::analysisWindow() const
{
    // Null before openFromCommandLine has made the window, so callers have to check.
    return m_analysis.data();
}

void MDImain::buildToolbar()
{
    // The order of the calls below gives the buttons their indices, and toolbarClick casts those
    // to MainButton. The gap counts as well: Level1+2 is 3, the gap 4, Find 5. A button added in
    // between moves the later ones, and the enum must move with them.
    m_tbMain = new ButtonBar(QStringLiteral("tbMain"), this);
    m_tbMain->setAccessibleName(QStringLiteral("Main toolbar"));
    addToolBar(Qt::TopToolBarArea, m_tbMain);
    m_tbMain->addButton(QStringLiteral("Level 1"), QStringLiteral("Level1"))->setEnabled(false);
    m_tbMain->addButton(QStringLiteral("Level 2"), QStringLiteral("Level2"))->setEnabled(false);
    m_tbMain->addButton(QStringLiteral("Level1+2"), QStringLiteral("Level1And2"))
        ->setEnabled(false);
    m_tbMain->addGap();
    m_tbMain->addButton(QStringLiteral("Find"), QStringLiteral("Find"), {},
                        QStringLiteral("Enter Text & search for rows containing it"));
    m_tbMain->addButton(QStringLiteral("Print"), QStringLiteral("Print"));
    QAction *save = m_tbMain->addButton(QStringLiteral("Save"), QStringLiteral("Save"));
    // Save starts hidden and disabled but still takes index 7, so Back stays 8 and Quit 10.
    save->setVisible(false);
    save->setEnabled(false);
    m_tbMain->addButton(QStringLiteral("Back"), QStringLiteral("Back"));
    m_tbMain->addButton(QStringLiteral("Excel"), QStringLiteral("Excel"));
    m_tbMain->addButton(QStringLiteral("Quit"), QStringLiteral("Quit"));
    connect(m_tbMain, &ButtonBar::buttonClick, this,
            [this](QAction *button) { toolbarClick(ButtonBar::index(button)); });
}

QAction *MDImain::addItem(QMenu *menu, const QString &caption, const QString &name,
                          const QKeySequence &shortcut, std::function<void()> command)
{
    // Without a menu, an action of the window alone (its shortcut is what counts).
    QAction *action = menu ? menu->addAction(caption) : new QAction(caption, this);
    // The object name is what menu lookups such as menuItem go by, so it must stay the same when a
    // caption changes.
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // An item made with an empty command does nothing when chosen unless the caller connects it
    // itself, as the filter steps item does.
    if (command) {
        // Menu commands report failures as the toolbar does; the program goes on.
        connect(action, &QAction::triggered, this,
                [this, command = std::move(command)] { runCommand(command); });
    }
    return action;
}

void MDImain::buildMenus()
{
    QMenuBar *bar = menuBar();
    // The lambda keeps the pointer it is given, not a copy of the text, so the argument must be a
    // string literal or something else that outlives the menus.
    const auto forward = [this](const char *method) {
        return [this, method] { forwardToActiveWindow(QLatin1String(method)); };
    };
    // Looks for the analysis window when the command runs, not when the menu is built: at that
    // time there is none yet. The exception ends in runCommand, which shows it in a box.
    const auto analysis = [this]() -> frmAnalyze & {
        if (!m_analysis)
            throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
        return *m_analysis;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file"));
    addItem(file, QStringLiteral("&Print"), QStringLiteral("AWprint"),
            QKeySequence(Qt::CTRL | Qt::Key_P), forward("printMethod"));
    // Export goes to the analysis window whichever child is in front, while the toolbar's Excel
    // button goes to the window in front. With a summary in front, the two therefore export
    // different things.
    addItem(file, QStringLiteral("&Export"), QStringLiteral("Export"),
            QKeySequence(Qt::CTRL | Qt::Key_E), [analysis] { analysis().exportMethod(); });
    QAction *sepbooks = file->addSeparator();
    sepbooks->setObjectName(QStringLiteral("sepbooks"));
    sepbooks->setVisible(false);
    // Exit closes the frame and so takes the path through closeEvent; the toolbar's Quit closes
    // the other windows one by one in quit().
    addItem(file, QStringLiteral("Exit"), QStringLiteral("Exit"),
            QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("edit"));
    addItem(edit, QStringLiteral("&Find"), QStringLiteral("AWfind"),
            QKeySequence(Qt::CTRL | Qt::Key_F), forward("findMethod"));
    addItem(edit, QStringLiteral("Find Again"), QStringLiteral("findagain"),
            QKeySequence(Qt::Key_F3), [analysis] { analysis().findAgain(); })
        ->setEnabled(false);

    QMenu *layouts = bar->addMenu(QStringLiteral("&Layouts"));
    layouts->setObjectName(QStringLiteral("layouts"));
    // Starts hidden, and Qt does not let a hidden action be triggered by its shortcut. While it is
    // hidden, the window action named backKeys, made further down, answers Ctrl+B.
    addItem(layouts, QStringLiteral("&Back"), QStringLiteral("AWback"),
            QKeySequence(Qt::CTRL | Qt::Key_B), forward("backMethod"))
        ->setVisible(false);
    m_udl = layouts->addMenu(QStringLiteral("User Defined Layouts"));
    m_udl->setObjectName(QStringLiteral("udl"));
    addItem(m_udl, QStringLiteral("Display All Columns"), QStringLiteral("DisplayAll"), {},
            [analysis] { analysis().displayAllColumns(); });
    addItem(m_udl, QStringLiteral("Create"), QStringLiteral("Cudl"), {},
            [analysis] { analysis().editUser_L3Layout(); });
    addItem(m_udl, QStringLiteral("Manage Layouts"), QStringLiteral("Eudl"), {},
            [analysis] { analysis().manageLayouts(); });
    QAction *sepudl = m_udl->addSeparator();
    sepudl->setObjectName(QStringLiteral("sepudl"));
    sepudl->setVisible(false);
    // The slots are made once, empty and hidden, and later filled by mirrorLayoutMenu. That method
    // finds them by the name "cd1(n)" for n below layouts::kLayoutSlotCount and uses the result
    // unchecked, so there must be at least that many here.
    for (int n = 0; n < 20; ++n) {
        // The command keeps n, the place in the menu. The Index property set below can be changed
        // later by mirrorLayoutMenu without any effect on what the command passes.
        QAction *slot = addItem(m_udl, {}, QStringLiteral("cd1(%1)").arg(n), {},
                                [analysis, n] { analysis().applyLayoutSlot(n); });
        slot->setProperty("Index", n);
        slot->setVisible(false);
    }

    // The store changes the slots behind the menu's back (Save, the manage dialog).
    connect(m_udl, &QMenu::aboutToShow, this, &MDImain::mirrorLayoutMenu);

    // The ledger's filter steps panel, shown or hidden as the user last chose.
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view"));
    QAction *steps =
        addItem(view, QStringLiteral("&Filter Steps"), QStringLiteral("filterSteps"), {}, {});
    steps->setCheckable(true);
    // The check mark is set before toggled is connected, so that restoring the user's last choice
    // does not count as a new one.
    steps->setChecked(SourceViews::stepsPanelSetting());
    connect(steps, &QAction::toggled, this, [this](bool shown) {
        // With an analysis window open the panel itself changes; before there is one, the choice
        // is just stored, to be read as the setting later.
        if (m_analysis)
            m_analysis->sources().setStepsPanelShown(shown);
        else
            SourceViews::setStepsPanelSetting(shown);
    });

    buildAnalyseMenu(bar);

    m_windowMenu = bar->addMenu(QStringLiteral("Window"));
    m_windowMenu->setObjectName(QStringLiteral("window"));
    addItem(m_windowMenu, QStringLiteral("Tile Horizontally"), QStringLiteral("htile"), {},
            [this] { tileHorizontally(); });
    addItem(m_windowMenu, QStringLiteral("Tile Vertically"), QStringLiteral("vtile"), {},
            [this] { tileVertically(); });
    addItem(m_windowMenu, QStringLiteral("Cascade"), QStringLiteral("cascade"), {},
            [this] { cascade(); });
    addItem(m_windowMenu, QStringLiteral("Reduce Font Size"), QStringLiteral("reduceFont"),
            QKeySequence(Qt::Key_F11), forward("reduceFontSize"))
        ->setVisible(false);
    m_windowListSeparator = m_windowMenu->addSeparator();
    m_windowListSeparator->setVisible(false);
    // The list of windows is built each time the menu opens, so nothing has to update it when a
    // window opens, closes or changes its title.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MDImain::fillWindowList);

    QMenu *devtools = bar->addMenu(QStringLiteral("Development Tools"));
    devtools->setObjectName(QStringLiteral("devtools"));
    QAction *toggle =
        addItem(devtools, QStringLiteral("Toggle Developer Switch"),
                QStringLiteral("toggle_in_dev"), {}, [this] { toggleDeveloperSwitch(); });
    toggle->setCheckable(true);
    toggle->setChecked(false);
    // Kept from the suite's developer menu; they do nothing.
    addItem(devtools, QStringLiteral("Run Menu Update in dev environment"),
            QStringLiteral("syncbook"), {}, {});
    addItem(devtools, QStringLiteral("showcelldata"), QStringLiteral("showcelldata"), {}, {});
    addItem(devtools, QStringLiteral("previoustab"), QStringLiteral("previoustab"), {},
            [this] { previousTab(); });
    addItem(devtools, QStringLiteral("next tab"), QStringLiteral("nexttab"), {},
            [this] { nextTab(); });
    addItem(devtools, QStringLiteral("main Data Grid"), QStringLiteral("datagrid"), {},
            [this] { mainDataGrid(); });
    addItem(devtools, QStringLiteral("reload"), QStringLiteral("reload"), {}, {});

    // Keys of the whole window: F6 takes the focus to the grid of the page shown (the next
    // pane, as desktop programs have it); Ctrl+B and Alt+Left go Back.
    QAction *toGrid =
        addItem(nullptr, QStringLiteral("Go to the Grid"), QStringLiteral("focusGrid"),
                QKeySequence(Qt::Key_F6), [analysis] { analysis().focusCurrentGrid(); });
    // Made without a shortcut, since addItem takes one key sequence and this action has two.
    QAction *back = addItem(nullptr, QStringLiteral("Back"), QStringLiteral("backKeys"), {},
                            forward("backMethod"));
    back->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_B), QKeySequence(Qt::ALT | Qt::Key_Left)});
    // These two belong to no menu, and a shortcut works only once its action is attached to a
    // widget. Without addAction neither F6 nor the Back keys would do anything.
    for (QAction *action : {toGrid, back}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    m_popmenu = new PopMenu(this);
    bar->addMenu(m_popmenu);
    // One connection serves the whole menu: the item's object name is passed on and popMenuCommand
    // tells the items apart. The items were not made by addItem, so runCommand is called here to
    // give them the same refusal and error handling.
    for (QAction *item : m_popmenu->actions()) {
        if (item->isSeparator())
            continue;
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this, [this, analysis, name] {
            runCommand([analysis, name] { analysis().popMenuCommand(name); });
        });
    }
}

void MDImain::buildAnalyseMenu(QMenuBar *bar)
{
    QMenu *analyse = bar->addMenu(QStringLiteral("&Analyse"));
    analyse->setObjectName(QStringLiteral("analyse"));
    // Summaries of the ledger, named after the column of its cursor cell as the menu opens.
    addItem(analyse, QStringLiteral("Summarise"), QStringLiteral("summarise"), {},
            [this] { openSummary(); });
    addItem(analyse, QStringLiteral("Summarise by … and …"), QStringLiteral("summariseByTwo"), {},
            [this] { openSummary(true); });
    // The column under the cursor can change at any time between two openings, so captions and
    // enabled states are refreshed on opening. The direct call after it sets the state for the
    // start, when there is no ledger and both items are off.
    connect(analyse, &QMenu::aboutToShow, this, &MDImain::syncAnalyseMenu);
    syncAnalyseMenu();
    analyse->addSeparator();
    QAction *tieOut = addItem(analyse, QStringLiteral("Tie Out the Whole Report"),
                              QStringLiteral("tieOutReport"), {}, [this] {
                                  // Does nothing without an analysis window, where the other
                                  // commands report an error; the item is disabled then when the
                                  // menu opens.
                                  if (m_analysis)
                                      m_analysis->tieOutWholeReport();
                              });
    // The report's figures are on Level 1 and Level 1/2.
    tieOut->setEnabled(false);
    connect(analyse, &QMenu::aboutToShow, this, [this, tieOut] {
        tieOut->setEnabled(m_analysis && m_analysis->canTieOutWholeReport());
    });
}

QMenu *MDImain::menu(const QString &name) const
{
    // Finds just the menus that stand directly in the bar. A submenu such as udl is not found, and
    // an unknown name gives null.
    for (QAction *action : menuBar()->actions()) {
        if (QMenu *menu = action->menu(); menu && menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

QAction *MDImain::menuItem(const QString &name) const
{
    // The first match wins, in the order of the bar. The pop-up menu is left out, so its items
    // cannot be reached by this lookup even when a name matches.
    for (QAction *top : menuBar()->actions()) {
        QMenu *menu = top->menu();
        if (!menu || menu == m_popmenu)
            continue;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == name)
                return action;
        }
    }
    // The layouts submenu is nested, so the loop above sees its title but not its items; it is
    // searched separately. It must exist before any lookup gets this far.
    for (QAction *action : m_udl->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QAction *MDImain::mainButton(MainButton button) const
{
    // The enum's values are the bar's own indices, which is why the plain cast is enough.
    return m_tbMain->button(int(button));
}

QAction *MDImain::layoutSlot(int n) const
{
    // The name must be written exactly as in buildMenus; for a number without a slot the result is
    // null.
    return menuItem(QStringLiteral("cd1(%1)").arg(n));
}

QMdiSubWindow *MDImain::addChildWindow(QWidget *window)
{
    // The area wraps the widget in a frame of its own and takes both over, so callers hand over a
    // new window and do not delete it.
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    // The new window takes the keyboard focus too: the frame gives the focus back to
    // the widget that had it last whenever it is activated again (after the progress
    // window of a print closes, say), and the child window holding that widget would
    // then come to the front over the new one.
    window->setFocus(Qt::OtherFocusReason);
    return sub;
}

// ---- start-up ----

bool MDImain::event(QEvent *event)
{
    // Activation can come many times in a run; handleCommandLineLater ignores it once the command
    // line has been handled. The event itself still goes on to the base class.
    if (event->type() == QEvent::WindowActivate)
        handleCommandLineLater();
    return QMainWindow::event(event);
}

void MDImain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Activation does not always come (offscreen, a window manager that keeps the
    // focus elsewhere): being shown is enough.
    handleCommandLineLater();
}

void MDImain::handleCommandLineLater()
{
    if (m_commandLineHandled != 0)
        return;
    // Waits for the event loop so that the frame is shown before a load begins. Being shown and
    // being activated can each queue a call before either runs, so the flag is tested again
    // inside: the first call sets it to 1 and the second finds nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (m_commandLineHandled == 0)
            openFromCommandLine(m_commandLine);
    });
}

void MDImain::openFromCommandLine(const QString &text)
{
    m_state.ledgerOnly = false;
    const CommandLine line = parseCommandLine(text);
    // Codes are replaced only when the line brings some; otherwise those already in the state
    // stay.
    if (line.hasCodes)
        m_state.drillCodes = line.drillCodes;
    if (line.ledgerOnly)
        m_state.ledgerOnly = true;
    // Set before the analysis window shows, so that an activation during the load
    // does not start a second one.
    m_commandLineHandled = 1;

    m_analysis = new frmAnalyze(*this, m_state);
    QMdiSubWindow *sub = m_mdi->addSubWindow(m_analysis);
    // The analysis window is the context of the connection, so the connection ends when that
    // window is destroyed. The handler acts just when the analysis window itself comes to the
    // front.
    connect(m_mdi, &QMdiArea::subWindowActivated, m_analysis, [this](QMdiSubWindow *active) {
        if (active && m_analysis && active->widget() == m_analysis)
            m_analysis->syncMenu();
    });
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);

    // A return inside this lambda leaves the lambda alone, and runCommand catches what a load
    // throws as a standard or Tabulo error. In those cases too, commandLineDone below is still
    // emitted.
    runCommand([&] {
        // Nothing is loaded: the wait page says why beside the box.
        if (line.fieldCount < 2) {
            const QString problem = QStringLiteral("The command line \"%1\" names no level. "
                                                   "Tabulo expects the path of a file followed "
                                                   "by its level: 1 for a report, 3 for a "
                                                   "ledger.")
                                        .arg(text);
            m_analysis->showNothingShown(problem);
            showStartProblem(problem);
            return;
        }
        // The file is examined for levels 1 and 3. Any other level, "2" for example, leaves the
        // problem empty and goes on to loadfile unexamined.
        const bool loads = line.level == QLatin1String("1") || line.level == QLatin1String("3");
        const QString problem = loads ? fileProblem(line.fileName) : QString();
        if (!problem.isEmpty()) {
            m_analysis->showNothingShown(problem);
            // The wait page gives the exact reason, such as a folder in place of a file; the box
            // gives the general one.
            showStartProblem(line.fileName.isEmpty()
                                 ? QStringLiteral("The command line names no file to show.")
                                 : QStringLiteral("The file \"%1\" cannot be opened: it does "
                                                  "not exist or cannot be read.")
                                       .arg(line.fileName));
            return;
        }
        // Emitted before the load starts, so a listener hears of the file even if loading it then
        // fails.
        Q_EMIT loadRequested(line.fileName, line.level);
        m_analysis->loadfile(line.fileName, line.level, false);
    });
    Q_EMIT commandLineDone();
}

void MDImain::closeEvent(QCloseEvent *event)
{
    // Comes first, so that once the program is ending the frame does not stop it by asking again
    // or by waiting for work.
    if (programEnding()) {
        event->accept();
        return;
    }
    // Asked during a long command: the frame closes once the command is done.
    if (m_work->busy()) {
        event->ignore();
        // The call runs from the event loop after the work has ended, and the frame may be gone by
        // then; the QPointer is null in that case. Otherwise close() comes back here and goes
        // through the remaining cases.
        m_work->whenDone([frame = QPointer<MDImain>(this)] {
            if (frame)
                frame->close();
        });
        return;
    }
    // Closing the analysis window ends the program; the frame stays until then.
    if (m_analysis && m_analysis->isVisible()) {
        event->ignore();
        // The area put the analysis window inside a frame, and that frame is what has to close.
        // The other branch is for a window that has no such parent.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_analysis->parentWidget()))
            sub->close();
        else
            m_analysis->close();
        return;
    }
    // Reached when no analysis window is on show, so nothing else is left that would end the
    // program.
    event->accept();
    endProgram(0);
}

// ---- commands ----

void MDImain::runCommand(const std::function<void()> &command)
{
    // Tested before the command starts, so a refused command has changed nothing. The progress
    // window then says what is running.
    if (m_work->refuseDuringTurn())
        return;
    try {
        command();
    } catch (const TabuloError &error) {
        // A TabuloError brings its own number and text for the box. Other standard exceptions are
        // logged too and shown under the internal number; something thrown that is neither passes
        // through.
        showUnexpectedError(error.number(), error.description());
    } catch (const std::exception &error) {
        qCWarning(lcMain) << "command failed:" << error.what();
        showUnexpectedError(ErrorNumber::Internal, QString::fromLocal8Bit(error.what()));
    }
}

void MDImain::forwardToActiveWindow(const QString &name)
{
    // The current window is asked for first because it is still known while the program is in the
    // background, when the area may report no active one.
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    if (!sub)
        sub = m_mdi->activeSubWindow();
    QWidget *window = sub ? sub->widget() : nullptr;
    if (!window)
        throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
    // The name becomes a signature without parameters, "printMethod" giving "printMethod()", and
    // is looked up among the window's slots and invokable methods. A window offers a command
    // simply by declaring such a slot: frmSummary has printMethod but no backMethod, so Back on it
    // ends in the message below.
    const QByteArray signature =
        QMetaObject::normalizedSignature((name + QStringLiteral("()")).toLatin1());
    const int index = window->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        throw TabuloError(ErrorNumber::MissingMethod, missingCommandText(window, name));
    // The direct call runs the slot before this line returns, so the command is still inside the
    // caller's runCommand.
    window->metaObject()->method(index).invoke(window, Qt::DirectConnection);
}

void MDImain::toolbarClick(int index)
{
    runCommand([this, index] {
        const auto analysis = [this]() -> frmAnalyze & {
            if (!m_analysis)
                throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
            return *m_analysis;
        };
        // The page is chosen and the tag set before findMethod runs. The Find button clears the
        // same tag first, so the mark of an earlier level button does not carry over into a plain
        // Find.
        const auto levelButton = [&](int page) {
            frmAnalyze &window = analysis();
            window.selectPage(page);
            window.vsIndexTabcodes()->setTag(QStringLiteral("Button"));
            window.findMethod();
        };
        // The number of the gap, 4, matches no case, so nothing happens for it.
        switch (MainButton(index)) {
        case MainButton::Level1:
            levelButton(reports::Page::Level1);
            break;
        case MainButton::Level2:
            levelButton(reports::Page::Level2);
            break;
        case MainButton::Level1And2:
            levelButton(reports::Page::Level12);
            break;
        case MainButton::Find:
            analysis().vsIndexTabcodes()->setTag(QString());
            analysis().findMethod();
            break;
        case MainButton::Print:
            forwardToActiveWindow(QStringLiteral("printMethod"));
            break;
        case MainButton::Save:
            forwardToActiveWindow(QStringLiteral("saveMethod"));
            break;
        case MainButton::Back:
            forwardToActiveWindow(QStringLiteral("backMethod"));
            break;
        case MainButton::Excel:
            forwardToActiveWindow(QStringLiteral("exportMethod"));
            break;
        case MainButton::Quit:
            quit();
            break;
        }
    });
}

void MDImain::quit()
{
    // Loaded windows, first loaded first: the child windows in the order they were
    // opened, then any other window (a dialog, the progress window), which can only
    // have been opened after them.
    QList<QPointer<QWidget>> loaded;
    // Hidden windows are left out. Guarded pointers are kept because closing one window can
    // destroy another further along the list.
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isVisible())
            loaded.append(sub);
    }
    // Leaves out the frame itself, and menus and tooltips, which are windows to Qt but not to the
    // user.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && !qobject_cast<QMenu *>(window) &&
            window->windowType() != Qt::ToolTip)
            loaded.append(window);
    }
    // Closes from the end of the list: with the analysis window, a summary and a dialog opened in
    // that order, the dialog goes first and the analysis window last.
    for (auto it = loaded.crbegin(); it != loaded.crend(); ++it) {
        if (*it)
            (*it)->close();
    }
}

namespace {

QList<QMdiSubWindow *> shownSubWindows(const QMdiArea &area)
{
    // Creation order keeps a window's place in the tiling and its number in the Window menu the
    // same whichever window is in front.
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isVisible())
            shown.append(sub);
    }
    return shown;
}

// Lays the windows out in equal bands, one above the other (rows) or side by side.
void tileInBands(QMdiArea &area, bool rows)
{
    const QList<QMdiSubWindow *> shown = shownSubWindows(area);
    // Also keeps the division below from dividing by zero.
    if (shown.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int n = int(shown.size());
    const int total = rows ? space.height() : space.width();
    const int band = qMax(1, total / n);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = shown.at(i);
        // A maximized or minimized window is brought back to its normal state first, so that the
        // geometry set below is the one it shows.
        sub->showNormal();
        const int start = i * band;
        // The last window takes what the division leaves over: for a height of 1000 and three
        // windows the band is 333, and the last starts at 666 with a height of 334.
        const int size = i == n - 1 ? total - start : band;
        sub->setGeometry(rows ? QRect(0, start, space.width(), size)
                              : QRect(start, 0, size, space.height()));
    }
}

} // namespace

void MDImain::tileHorizontally()
{
    tileInBands(*m_mdi, true);
}

void MDImain::tileVertically()
{
    tileInBands(*m_mdi, false);
}

void MDImain::cascade()
{
    m_mdi->cascadeSubWindows();
}

void MDImain::fillWindowList()
{
    // Deleting an action also takes it out of the menu, so the entries of the last opening
    // disappear and just the fixed items remain.
    qDeleteAll(m_windowListItems);
    m_windowListItems.clear();
    const QList<QMdiSubWindow *> shown = shownSubWindows(*m_mdi);
    m_windowListSeparator->setVisible(!shown.isEmpty());
    QMdiSubWindow *current = m_mdi->currentSubWindow();
    int number = 1;
    for (QMdiSubWindow *sub : shown) {
        QAction *item =
            m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        item->setCheckable(true);
        item->setChecked(sub == current);
        // The window may be closed while its entry still exists; the guarded pointer then turns
        // the entry into one that does nothing.
        QPointer<QMdiSubWindow> target = sub;
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowListItems.append(item);
    }
}

int MDImain::summaryColumn() const
{
    // Gives the ledger column to summarise by, or -1 when there is none. The menu's state and
    // openSummary both rest on this one answer; a result of 0 or more also means that the analysis
    // window exists.
    if (!m_analysis || m_analysis->CurrTab() != reports::Page::Ledger)
        return -1;
    GridModel &ledger = m_analysis->VSFlexGridL3();
    const int col = ledger.CursorCol();
    // There must be rows below the heading, and the cursor must be on column 2 or later: with 12
    // columns, 5 gives 5, while 1 and 12 give -1.
    return ledger.Rows() > kHeadingRow && col >= 2 && col < ledger.Cols() ? col : -1;
}

void MDImain::syncAnalyseMenu()
{
    QAction *summarise = menuItem(QStringLiteral("summarise"));
    const int col = summaryColumn();
    summarise->setEnabled(col >= 0);
    // The grid may be read only when the column is valid, since without an analysis window there
    // is nothing to read from. On a column headed "Account" the items become "Summarise by
    // Account" and "Summarise by Account and …".
    const QString heading =
        col >= 0 ? m_analysis->VSFlexGridL3().TextMatrix(kHeadingRow, col) : QString();
    summarise->setText(col >= 0 ? QStringLiteral("Summarise by ") + heading
                                : QStringLiteral("Summarise"));
    QAction *byTwo = menuItem(QStringLiteral("summariseByTwo"));
    byTwo->setEnabled(col >= 0);
    byTwo->setText(
        QStringLiteral("Summarise by %1 and …").arg(col >= 0 ? heading : QStringLiteral("…")));
}

void MDImain::openSummary(bool byTwo)
{
    // Asked again here, because the item's enabled state dates from when the menu last opened.
    const int col = summaryColumn();
    if (col < 0)
        throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
    // The dialog comes before the long work begins, so the time the user takes to choose does not
    // count as work and bring up the progress window. Cancelling gives -1 and ends the command
    // without a message.
    const int second = byTwo ? chooseSecondColumn(m_analysis->VSFlexGridL3(), col, this) : -1;
    if (byTwo && second < 0)
        return;
    // Lives to the end of the method and so covers both the making of the summary window and its
    // first showing.
    const LongWork work(*m_work, QStringLiteral("summarising the ledger"));
    if (!work)
        return;
    addChildWindow(new frmSummary(*this, *m_analysis, col, second));
}

void MDImain::toggleDeveloperSwitch()
{
    m_state.developerMode = !m_state.developerMode;
    // The click has already flipped the check mark by itself; setting it from the state makes the
    // two agree even if they did not before. With the mode on and no mark, a click sets the mark,
    // the mode goes off, and the mark is removed again.
    menuItem(QStringLiteral("toggle_in_dev"))->setChecked(m_state.developerMode);
}

void MDImain::stepTab(int step)
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    QWidget *window = sub ? sub->widget() : nullptr;
    if (!window)
        throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
    // Any child window can be stepped through if it has an object of this name, so the pages are
    // reached through properties and not through a type.
    QObject *tabs = window->findChild<QObject *>(QStringLiteral("vsIndexTabcodes"));
    if (!tabs)
        throw TabuloError(ErrorNumber::MissingMethod, missingCommandText(window, QString()));
    // Tab controls name their current page differently: CurrTab is used where the object has it,
    // otherwise Qt's own currentIndex. The same name then serves for reading and writing.
    const char *current = tabs->property("CurrTab").isValid() ? "CurrTab" : "currentIndex";
    const int target = tabs->property(current).toInt() + step;
    // Stepping before the first or after the last page is refused.
    if (target < 0 || target >= tabs->property("count").toInt())
        return;
    tabs->setProperty(current, target);
}

void MDImain::previousTab()
{
    stepTab(-1);
}

void MDImain::nextTab()
{
    stepTab(1);
}

void MDImain::mainDataGrid()
{
    if (!m_analysis)
        throw TabuloError(ErrorNumber::NoGrid, kNoObjectText);
    // selectPage sees developer mode on for this call, even when the switch in the menu is off.
    m_state.developerMode = true;
    m_analysis->selectPage(reports::Page::ReportData);
    m_state.developerMode = false;
}

void MDImain::readLayouts(const QString &likeType)
{
    // The store is read first and the menu filled from the result, so the menu does not show the
    // slots of the type read before.
    m_layoutStore->readLayouts(likeType);
    mirrorLayoutMenu();
}

void MDImain::mirrorLayoutMenu()
{
    // Copies one way, from the state to the menu: what is changed on the actions themselves is
    // overwritten the next time this runs, which is at the latest when the layouts submenu opens.
    const layouts::LayoutMenu &layoutMenu = m_state.layoutMenu;
    menuItem(QStringLiteral("sepudl"))->setVisible(layoutMenu.separatorVisible);
    for (int n = 0; n < layouts::kLayoutSlotCount; ++n) {
        const layouts::LayoutSlot &slot = layoutMenu.cd1[std::size_t(n)];
        QAction *item = layoutSlot(n);
        // Hidden slots are filled as well, so a slot that is no longer in use does not keep the
        // caption or definition of an earlier layout.
        item->setText(slot.caption);
        item->setProperty("Index", slot.index);
        item->setData(slot.definition);
        item->setVisible(slot.visible);
    }
}

} // namespace tabulo
