// Takes the screenshots of the main views for the documentation: starts Tabulo on a
// copy of the example report, drives it with the mouse and keys as a user would and
// saves each view as a PNG file into the folder given as the first argument
// (docs/screenshots by default). Run it on a real display or under Xvfb
// (scripts/screenshots.sh); the offscreen platform has no screen to grab.
#include "core/messages.h"
#include "core/programend.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/popmenu.h"
#include "widgets/dialogseam.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace tabulo;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

QString g_outDir;
int g_failures = 0;

void fail(const char *what)
{
    std::fprintf(stderr, "screenshots: %s\n", what);
    ++g_failures;
}

void settle(int ms = 300)
{
    QTest::qWait(ms);
}

void save(const QPixmap &pixmap, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name);
    if (pixmap.isNull() || !pixmap.save(path, "PNG"))
        fail(qPrintable(QStringLiteral("could not save ") + path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The main window as the screen shows it, with any menu or dialog lying over it.
QPixmap grabScreenOf(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect frame = window.frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

// Answers Yes where a box asks, the default button elsewhere, and says what it saw.
class Answers final : public MessageSeam
{
public:
    Answers() { setMessageSeam(this); }
    ~Answers() override { setMessageSeam(nullptr); }
    MsgResult show(const MessageBoxRequest &request) override
    {
        std::fprintf(stderr, "box: [%s] %s\n", qPrintable(request.title), qPrintable(request.text));
        return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : request.defaultButton;
    }
};

// Shows each dialog without a modal loop, hands it to the current photographer and
// closes it again.
class Dialogs final : public DialogSeam
{
public:
    Dialogs() { setDialogSeam(this); }
    ~Dialogs() override { setDialogSeam(nullptr); }
    std::function<void(QDialog &)> photograph;
    int exec(QDialog &dialog) override
    {
        dialog.show();
        dialog.raise();
        settle(500);
        if (photograph)
            photograph(dialog);
        dialog.hide();
        return QDialog::Rejected;
    }
};

bool copyExamples(const QDir &target)
{
    const QDir source(QStringLiteral(TABULO_SOURCE_DIR "/examples"));
    if (!target.mkpath(QStringLiteral("ledgers")))
        return false;
    bool ok = QFile::copy(source.filePath(QStringLiteral("report.csv")),
                          target.filePath(QStringLiteral("report.csv")));
    const QDir ledgers(source.filePath(QStringLiteral("ledgers")));
    for (const QString &name : ledgers.entryList({QStringLiteral("*.csv")}, QDir::Files))
        ok = ok && QFile::copy(ledgers.filePath(name),
                               target.filePath(QStringLiteral("ledgers/") + name));
    return ok;
}

int rowWith(const GridModel &grid, int col, const QString &text)
{
    for (int row = 4; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, col) == text)
            return row;
    }
    return -1;
}

int columnHeaded(const GridModel &grid, const QString &heading)
{
    for (int col = 0; col < grid.Cols(); ++col) {
        if (grid.TextMatrix(3, col) == heading)
            return col;
    }
    return -1;
}

void click(GridView *view, int row, int col, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton)
{
    // The pointer itself goes there too: the context menu opens where it stands.
    const QPoint at = view->cellCenter(row, col);
    QCursor::setPos(view->viewport()->mapToGlobal(at));
    QTest::mouseClick(view->viewport(), button, modifiers, at);
}

void doubleClick(GridView *view, int row, int col, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, modifiers, view->cellCenter(row, col));
}

// A right-click on a ledger cell, then a click on the context menu's item.
void chooseFromLedgerMenu(MDImain &main, GridView *view, int row, int col, const QString &item,
                          const QString &shotName = {})
{
    click(view, row, col, {}, Qt::RightButton);
    PopMenu &menu = *main.popmenu();
    if (!QTest::qWaitFor([&] { return menu.isVisible(); }, 3000)) {
        fail("the ledger's context menu did not open");
        return;
    }
    settle();
    if (!shotName.isEmpty())
        save(grabScreenOf(main), shotName);
    QAction *action = menu.item(item);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    if (!QTest::qWaitFor([&] { return !menu.isVisible(); }, 3000)) {
        menu.hide();
        action->trigger();
    }
    settle();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    if (!QDir().mkpath(g_outDir)) {
        fail("cannot create the output folder");
        return 1;
    }

    QTemporaryDir dir;
    if (!dir.isValid() || !copyExamples(QDir(dir.path()))) {
        fail("cannot copy the examples");
        return 1;
    }
    // No layouts of the machine's user.
    qputenv("USERPROFILE", dir.path().toLocal8Bit());
    qunsetenv("TABULO_DEVELOPER");

    Answers answers;
    Dialogs dialogs;
    int ended = 0;
    setEndProgramHandler([&](int) { ++ended; });

    std::unique_ptr<MDImain> main =
        startTabulo({dir.filePath(QStringLiteral("report.csv")), QStringLiteral("1")});
    if (!main || !QTest::qWaitFor([&] { return main->commandLineHandled() == 1; }, 10000) ||
        !main->analysisWindow()) {
        fail("the report did not open");
        return 1;
    }
    main->showNormal();
    main->setGeometry(0, 0, kWidth, kHeight);
    // Without a window manager nothing activates the window: the grids would get no
    // focus, and the toolbar would not follow them.
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get()))
        fail("the main window did not become active");
    settle(800);
    frmAnalyze &analysis = *main->analysisWindow();

    // Level 1, the cursor on the Sales group's January figure.
    GridModel &level1 = analysis.VSFlexGridL1();
    GridView *view1 = analysis.view(level1);
    const int sales = rowWith(level1, 4, QStringLiteral("Sales"));
    if (sales < 0) {
        fail("no Sales line on Level 1");
        return 1;
    }
    click(view1, sales, 6);
    click(view1, sales, 5);
    settle();
    save(main->grab(), QStringLiteral("level1.png"));

    // Level 2 of the Sales group, two February figures selected with Ctrl.
    doubleClick(view1, sales, 5);
    settle();
    GridModel &level2 = analysis.VSFlexGridL2();
    GridView *view2 = analysis.view(level2);
    const int feb = columnHeaded(level2, QStringLiteral("Feb 2026"));
    const int first = rowWith(level2, 2, QStringLiteral("4000"));
    const int second = rowWith(level2, 2, QStringLiteral("4010"));
    if (analysis.CurrTab() != 2 || feb < 0 || first < 0 || second < 0) {
        fail("Level 2 of the Sales group did not open");
        return 1;
    }
    QTest::keyPress(view2, Qt::Key_Control, Qt::ControlModifier);
    click(view2, first, feb, Qt::ControlModifier);
    click(view2, second, feb, Qt::ControlModifier);
    settle();
    save(main->grab(), QStringLiteral("level2.png"));

    // The ledger lines of both codes in February, filtered on one day.
    doubleClick(view2, second, feb, Qt::ControlModifier);
    QTest::keyRelease(view2, Qt::Key_Control, Qt::ControlModifier);
    settle();
    GridModel &ledger = analysis.VSFlexGridL3();
    GridView *view3 = analysis.view(ledger);
    const int dateCol = columnHeaded(ledger, QStringLiteral("Date"));
    const int refCol = columnHeaded(ledger, QStringLiteral("Reference"));
    const int line = rowWith(ledger, refCol, QStringLiteral("INV1045"));
    if (analysis.CurrTab() != 3 || dateCol < 0 || line < 0) {
        fail("the ledger did not open");
        return 1;
    }
    chooseFromLedgerMenu(*main, view3, line, dateCol, QStringLiteral("filterField"),
                         QStringLiteral("ledger-menu.png"));
    save(main->grab(), QStringLiteral("ledger-filtered.png"));

    // The extended filter dialog for the Description column.
    const int descCol = columnHeaded(ledger, QStringLiteral("Description"));
    dialogs.photograph = [&](QDialog &) {
        save(grabScreenOf(*main), QStringLiteral("extended-filter.png"));
    };
    chooseFromLedgerMenu(*main, view3, line, descCol, QStringLiteral("showSortFilterOptions"));
    dialogs.photograph = nullptr;

    // Print, with the preview.
    main->tbMain()->button(6)->trigger();
    settle(1200);
    const QMdiSubWindow *active = main->mdiArea()->activeSubWindow();
    if (!active || active->widget() == &analysis)
        fail("no print preview in front");
    else
        save(main->grab(), QStringLiteral("print-preview.png"));

    main->tbMain()->button(10)->trigger();
    settle();
    main.reset();
    return g_failures == 0 ? 0 : 1;
}
