// User-defined layouts through the real windows: Create from the layout menu, columns
// marked by clicks on the ledger view and moved by dragging their headings, Save into
// the per-user file, the layout replayed for another ledger of the same report type,
// and the manage dialog's Rename and Delete.
#include "examplewindows.h"
#include "printable.h"
#include "shell/buttonbar.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace tabulo;
using test::ExampleWindows;

namespace {

// The sales ledger's headings from column 2 on, in file order.
const QStringList kSalesHeadings = {"Date", "Reference", "Description", "Quantity", "Net", "VAT"};

const QString kHelpText =
    QStringLiteral("Select Columns by clicking in them turning them green.\r\n"
                   "Deselect in the same manner.\r\n"
                   "Columns may be reordered by clicking the column header and dragging.\r\n"
                   "Click Save to apply the new setting or Quit to cancel");

} // namespace

class LayoutsWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::ExampleWindows> m_run;

    QString ledger(const char *name) const
    {
        return m_run->path(QStringLiteral("ledgers/") + QLatin1String(name));
    }
    QString storePath() const { return m_run->storePath(); }

    // One of the example ledgers on its own; a program already running closes first.
    bool start(const char *name) { return m_run->startLedger(QLatin1String(name)); }

    QAction *udlItem(const char *name) const
    {
        return m_run->main->udl()->findChild<QAction *>(QLatin1String(name));
    }

    // The ledger's headings of the shown columns from column 2 on, left to right.
    static QStringList shownHeadings(const GridModel &grid)
    {
        QStringList headings;
        for (int c = 2; c < grid.Cols(); ++c) {
            if (!grid.ColHidden(c))
                headings.append(grid.TextMatrix(3, c));
        }
        return headings;
    }

    QStringList shownSlots() const
    {
        QStringList captions;
        for (int n = 0; n < 20; ++n) {
            if (m_run->main->layoutSlot(n)->isVisible())
                captions.append(
                    QStringLiteral("%1:%2").arg(n).arg(m_run->main->layoutSlot(n)->text()));
        }
        return captions;
    }

    void writeStore(const QByteArrayList &lines) { QVERIFY(m_run->writeStore(lines)); }

    QByteArrayList storeLines() const
    {
        QFile file(storePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        QByteArrayList lines = bytes.split('\n');
        // Every line ends in CR LF, the last one too.
        if (lines.isEmpty() || !lines.last().isEmpty())
            return {"(no line end after the last line)"};
        lines.removeLast();
        for (QByteArray &line : lines) {
            if (!line.endsWith('\r'))
                return {"(a line without CR): " + line};
            line.chop(1);
        }
        return lines;
    }

    // Presses the left button on a column's heading, moves across the grid and
    // releases it over the left half of the target column's heading.
    // With toRightHalf the release is over the right half, which drops the column
    // after the target.
    static void dragHeading(GridView *view, int from, int to, bool toRightHalf = false)
    {
        QWidget *viewport = view->viewport();
        const QPoint start = view->cellCenter(3, from);
        const QRect target = view->cellRect(3, to);
        const QPoint end(toRightHalf ? target.right() - 2 : target.left() + 2, target.center().y());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(viewport, (start + end) / 2);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup() { m_run.reset(); }

    // Create, two columns marked by clicks, Net dragged to the front, Save: the file
    // holds the layout, the ledger shows the two columns in the new order, and a
    // ledger of the same report type comes up in it while one of another type shows
    // every column.
    void createMarkDragSave_isStoredAndReplayed()
    {
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        QCOMPARE(m_run->messages.texts(), QStringList());
        GridModel &grid = analysis.VSFlexGridL3();
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        QCOMPARE(shownSlots(), QStringList());
        QVERIFY(!QFile::exists(storePath()));

        udlItem("Cudl")->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList{kHelpText});
        QCOMPARE(m_run->messages.boxes.at(0).title, kDefaultTitle);
        QCOMPARE(m_run->messages.boxes.at(0).buttons, MsgButtons::Ok);
        m_run->messages.clear();
        QVERIFY(!m_run->main->state().layouts.layoutViewMode);
        QVERIFY(m_run->main->tbMain()->button(7)->isVisible());
        QVERIFY(!m_run->main->tbMain()->button(6)->isEnabled());

        GridView *view = analysis.view(grid);
        QTRY_VERIFY(view->isVisible());
        const int description = ExampleWindows::columnOf(grid, QStringLiteral("Description"));
        const int net = ExampleWindows::columnOf(grid, QStringLiteral("Net"));
        QVERIFY(description > 1 && net > 1);
        // A click anywhere in a column marks it; a second click unmarks it.
        const auto click = [&](int row, int col) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->cellCenter(row, col));
        };
        click(6, description);
        click(9, net);
        click(5, ExampleWindows::columnOf(grid, QStringLiteral("VAT")));
        click(7, ExampleWindows::columnOf(grid, QStringLiteral("VAT")));
        QCOMPARE(m_run->messages.texts(), QStringList());
        // The cursor moved with the clicks, but edit mode paints no highlight.
        for (int r = 4; r < grid.Rows(); ++r) {
            for (int c = 2; c < grid.Cols(); ++c)
                QVERIFY(grid.backColour(r, c) != Colour::Yellow);
        }
        for (int c = 2; c < grid.Cols(); ++c) {
            const bool marked = c == description || c == net;
            QCOMPARE(grid.backColour(4, c) == Colour::Green, marked);
            QCOMPARE(grid.backColour(grid.Rows() - 1, c) == Colour::Green, marked);
        }

        dragHeading(view, net, 2);
        QCOMPARE(grid.TextMatrix(3, 2), QStringLiteral("Net"));
        QCOMPARE(grid.TextMatrix(3, 3), QStringLiteral("Date"));
        QCOMPARE(grid.backColour(4, 2), Colour::Green);
        QCOMPARE(grid.ReadSelection(), (CellRange{4, 2, 4, 2}));
        // Date, now at 3, to the far end.
        dragHeading(view, 3, grid.Cols() - 1, true);
        QCOMPARE(grid.TextMatrix(3, grid.Cols() - 1), QStringLiteral("Date"));
        QCOMPARE(grid.TextMatrix(3, 3), QStringLiteral("Reference"));

        m_run->main->tbMain()->button(7)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(m_run->main->state().layouts.layoutViewMode);
        QVERIFY(!m_run->main->tbMain()->button(7)->isVisible());
        QVERIFY(m_run->main->tbMain()->button(6)->isEnabled());

        // Net (key 6) at 2, Date (key 2) at the end, the rest in file order between;
        // Net and Description selected.
        const QByteArray definition = "0\xAC"
                                      "6>2|1\xAC"
                                      "3>3|0\xAC"
                                      "4>4|1\xAC"
                                      "5>5|1\xAC"
                                      "7>6|1\xAC"
                                      "2>7";
        const QByteArrayList lines = storeLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(2), QByteArray("[NLDETAIL][0][NLDETAILLayout0]"));
        QCOMPARE(lines.at(3), definition);

        QCOMPARE(shownHeadings(grid), (QStringList{"Net", "Description"}));
        for (int r = 4; r < grid.Rows(); ++r) {
            QVERIFY(grid.backColour(r, 2) != Colour::Green);
            QVERIFY(grid.backColour(r, 5) != Colour::Green);
        }
        QCOMPARE(shownSlots(), QStringList{"0:NLDETAILLayout0"});
        QVERIFY(udlItem("sepudl")->isVisible());

        // Create starts from the layout in force: every column in its order, its
        // selection green. Quit abandons that and shows the ledger's own order.
        udlItem("Cudl")->trigger();
        m_run->messages.clear();
        const QStringList savedOrder = {"Net",      "Reference", "Description",
                                        "Quantity", "VAT",       "Date"};
        QCOMPARE(shownHeadings(grid), savedOrder);
        for (int c = 2; c < grid.Cols(); ++c)
            QCOMPARE(grid.backColour(4, c) == Colour::Green, c == 2 || c == 4);
        analysis.tbrAccountCodes()->button(QStringLiteral("Quit"))->trigger();
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        // The layout, chosen again from the menu.
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(shownHeadings(grid), (QStringList{"Net", "Description"}));

        // Another ledger of the same report type comes up in the layout.
        analysis.loadfile(ledger("costofsales.csv"), QStringLiteral("3"), false);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().reportType, QStringLiteral("NLDETAIL"));
        QCOMPARE(shownHeadings(grid), (QStringList{"Net", "Description"}));
        QCOMPARE(shownSlots(), QStringList{"0:NLDETAILLayout0"});

        // "Display All Columns" empties the layout last applied: the next ledger of the
        // type shows every column.
        udlItem("DisplayAll")->trigger();
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        analysis.loadfile(ledger("sales.csv"), QStringLiteral("3"), false);
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(shownHeadings(grid), (QStringList{"Net", "Description"}));

        // A ledger of another report type: every column, and none of these layouts.
        analysis.loadfile(ledger("other.csv"), QStringLiteral("3"), false);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().reportType, QStringLiteral("NLSUMMARY"));
        for (int c = 2; c < grid.Cols(); ++c)
            QVERIFY2(!grid.ColHidden(c), qPrintable(grid.TextMatrix(3, c)));
        QCOMPARE(shownSlots(), QStringList());
        QVERIFY(!udlItem("sepudl")->isVisible());
        // Back to the first type after another one: all columns, its layouts listed.
        analysis.loadfile(ledger("costofsales.csv"), QStringLiteral("3"), false);
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        QCOMPARE(shownSlots(), QStringList{"0:NLDETAILLayout0"});

        // A new run on the other NLDETAIL ledger lists the layout; choosing it applies it.
        QVERIFY(start("costofsales.csv"));
        frmAnalyze &second = m_run->analysis();
        GridModel &again = second.VSFlexGridL3();
        QCOMPARE(shownHeadings(again), kSalesHeadings);
        QCOMPARE(shownSlots(), QStringList{"0:NLDETAILLayout0"});
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(shownHeadings(again), (QStringList{"Net", "Description"}));
        udlItem("DisplayAll")->trigger();
        QCOMPARE(shownHeadings(again), kSalesHeadings);
        QCOMPARE(m_run->ends.calls, 0);
    }

    // Quit in edit mode abandons the edit: every column in file order, nothing stored.
    void quitInEditMode_keepsFileAndShowsAllColumns()
    {
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        GridModel &grid = analysis.VSFlexGridL3();
        udlItem("Cudl")->trigger();
        m_run->messages.clear();
        GridView *view = analysis.view(grid);
        QTRY_VERIFY(view->isVisible());
        dragHeading(view, ExampleWindows::columnOf(grid, QStringLiteral("VAT")), 2);
        QCOMPARE(grid.TextMatrix(3, 2), QStringLiteral("VAT"));
        analysis.tbrAccountCodes()->button(QStringLiteral("Quit"))->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(m_run->main->state().layouts.layoutViewMode);
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        QVERIFY(!QFile::exists(storePath()));
        QCOMPARE(m_run->ends.calls, 0);
        QVERIFY(m_run->main->analysisWindow());
    }

    // The manage dialog renames the second of three layouts, then deletes the first:
    // the file, the layout menu and the dialog's list follow.
    void manageDialog_renameThenDelete()
    {
        const QByteArray all = "0\xAC"
                               "2>2|0\xAC"
                               "3>3|0\xAC"
                               "4>4|0\xAC"
                               "5>5|0\xAC"
                               "6>6|0\xAC"
                               "7>7";
        writeStore({"header", "header", "[NLDETAIL][0][First]", all, "[NLDETAIL][1][Second]", all,
                    "[NLSUMMARY][0][Elsewhere]", "x", "[NLDETAIL][2][Third]", all});
        QVERIFY(start("sales.csv"));
        QCOMPARE(shownSlots(), (QStringList{"0:First", "1:Second", "2:Third"}));

        QStringList listed;
        test::DialogResponder rename([&](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstLayouts"));
            auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("txtedit"));
            auto *cmdRename = dialog.findChild<QPushButton *>(QStringLiteral("cmdRename"));
            if (!list || !text || !cmdRename)
                return int(QDialog::Rejected);
            list->setCurrentRow(1);
            if (text->text() != QLatin1String("Second"))
                return -1;
            text->setText(QStringLiteral("Renamed"));
            QTest::mouseClick(cmdRename, Qt::LeftButton);
            for (int i = 0; i < list->count(); ++i)
                listed.append(list->item(i)->text());
            listed.append(text->text());
            return int(QDialog::Rejected);
        });
        udlItem("Eudl")->trigger();
        QCOMPARE(rename.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(listed, (QStringList{"First", "Renamed", "Third", "Renamed"}));
        QCOMPARE(shownSlots(), (QStringList{"0:First", "1:Renamed", "2:Third"}));
        QCOMPARE(storeLines().at(4), QByteArray("[NLDETAIL][1][Renamed]"));

        int result = -2;
        test::DialogResponder remove([&](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstLayouts"));
            auto *cmdDelete = dialog.findChild<QPushButton *>(QStringLiteral("cmdDelete"));
            if (!list || !cmdDelete)
                return int(QDialog::Rejected);
            list->setCurrentRow(0);
            QTest::mouseClick(cmdDelete, Qt::LeftButton);
            result = dialog.result();
            return dialog.result();
        });
        udlItem("Eudl")->trigger();
        QCOMPARE(remove.shown, 1);
        QCOMPARE(result, int(QDialog::Accepted)); // the deletion closed the dialog
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(shownSlots(), (QStringList{"0:Renamed", "1:Third"}));
        QCOMPARE(storeLines(),
                 (QByteArrayList{"header", "header", "[NLDETAIL][0][Renamed]", all,
                                 "[NLSUMMARY][0][Elsewhere]", "x", "[NLDETAIL][1][Third]", all}));
        QCOMPARE(m_run->ends.calls, 0);
    }

    // "Edit" in the manage dialog opens a stored layout with its columns green and its
    // order; a click unmarks one, Save replaces the definition and keeps the name.
    void manageDialog_editThenSave_replacesTheDefinition()
    {
        // VAT (key 7) first, then the rest in file order; Date and VAT selected.
        const QByteArray stored = "0\xAC"
                                  "7>2|0\xAC"
                                  "2>3|1\xAC"
                                  "3>4|1\xAC"
                                  "4>5|1\xAC"
                                  "5>6|1\xAC"
                                  "6>7";
        writeStore({"h", "h", "[NLDETAIL][0][Mine]", stored});
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        GridModel &grid = analysis.VSFlexGridL3();
        QCOMPARE(shownSlots(), QStringList{"0:Mine"});
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(shownHeadings(grid), (QStringList{"VAT", "Date"}));

        test::DialogResponder edit([&](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstLayouts"));
            auto *cmdEdit = dialog.findChild<QPushButton *>(QStringLiteral("cmdEdit"));
            if (!list || !cmdEdit)
                return int(QDialog::Rejected);
            list->setCurrentRow(0);
            QTest::mouseClick(cmdEdit, Qt::LeftButton);
            return dialog.result();
        });
        udlItem("Eudl")->trigger();
        QCOMPARE(edit.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList()); // no help box for an existing layout
        QVERIFY(!m_run->main->state().layouts.layoutViewMode);
        QCOMPARE(shownHeadings(grid),
                 (QStringList{"VAT", "Date", "Reference", "Description", "Quantity", "Net"}));
        QCOMPARE(grid.backColour(4, 2), Colour::Green);
        QCOMPARE(grid.backColour(4, 3), Colour::Green);
        QVERIFY(grid.backColour(4, 4) != Colour::Green);
        QVERIFY(m_run->main->tbMain()->button(7)->isVisible());
        QVERIFY(!m_run->main->tbMain()->button(5)->isEnabled());
        QVERIFY(!m_run->main->tbMain()->button(6)->isEnabled());
        QVERIFY(!m_run->main->menuItem(QStringLiteral("AWprint"))->isEnabled());
        QVERIFY(!analysis.tbrAccountCodes()->button(QStringLiteral("Print"))->isEnabled());
        QVERIFY(analysis.tbrAccountCodes()->button(QStringLiteral("Save"))->isVisible());

        GridView *view = analysis.view(grid);
        QTRY_VERIFY(view->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cellCenter(8, 3)); // Date unmarked
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cellCenter(4, 7)); // Net marked
        analysis.tbrAccountCodes()->button(QStringLiteral("Save"))->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(m_run->main->state().layouts.layoutViewMode);
        const QByteArray saved = "0\xAC"
                                 "7>2|1\xAC"
                                 "2>3|1\xAC"
                                 "3>4|1\xAC"
                                 "4>5|1\xAC"
                                 "5>6|0\xAC"
                                 "6>7";
        QCOMPARE(storeLines(), (QByteArrayList{"h", "h", "[NLDETAIL][0][Mine]", saved}));
        QCOMPARE(shownSlots(), QStringList{"0:Mine"});
        QCOMPARE(shownHeadings(grid), (QStringList{"VAT", "Net"}));
        QVERIFY(m_run->main->tbMain()->button(6)->isEnabled());
        QVERIFY(m_run->main->menuItem(QStringLiteral("AWprint"))->isEnabled());
    }

    // A stored layout of another column count is refused with a message; the ledger
    // keeps every column.
    void outdatedLayout_isReported()
    {
        writeStore({"h", "h", "[NLDETAIL][0][Old]",
                    "0\xAC"
                    "3>2|0\xAC"
                    "2>3"
                    "|1\xAC"
                    "4>4"});
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        m_run->main->layoutSlot(0)->trigger();
        QCOMPARE(m_run->messages.texts(),
                 QStringList{"This layout is corrupt or outdated, please remove from the menus"});
        GridModel &grid = analysis.VSFlexGridL3();
        for (int c = 2; c < grid.Cols(); ++c)
            QVERIFY(!grid.ColHidden(c));
        QCOMPARE(m_run->ends.calls, 0);
    }

    // From the report: a layout saved on the sales ledger comes back when the drill
    // reaches the cost of sales ledger, of the same report type, in the same run.
    void drilledLedgers_shareTheLayout()
    {
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        // The shown row of a type that holds the title in one of its cells.
        const auto rowOf = [](const GridModel &grid, const char *type, const char *title) {
            for (int row = 4; row < grid.Rows(); ++row) {
                if (grid.RowHidden(row) || grid.TextMatrix(row, 0) != QLatin1String(type))
                    continue;
                for (int col = 1; col < grid.Cols(); ++col) {
                    if (grid.TextMatrix(row, col) == QLatin1String(title))
                        return row;
                }
            }
            return -1;
        };
        const auto drill = [&](const char *group, const char *code) {
            const int groupRow = rowOf(analysis.VSFlexGridL1(), "Group", group);
            QVERIFY(groupRow > 0);
            QVERIFY(m_run->doubleClickFigure(analysis.VSFlexGridL1(), groupRow, 5));
            QCOMPARE(analysis.CurrTab(), 2);
            const int codeRow = rowOf(analysis.VSFlexGridL2(), "Code", code);
            QVERIFY(codeRow > 0);
            QVERIFY(m_run->doubleClickFigure(analysis.VSFlexGridL2(), codeRow, 5));
            QCOMPARE(analysis.CurrTab(), 3);
        };
        QMenu *layoutsMenu = m_run->main->menu(QStringLiteral("layouts"));
        GridModel &grid = analysis.VSFlexGridL3();

        drill("Sales", "Product sales");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(grid.TextMatrix(4, 0), QStringLiteral("4000"));
        QTRY_VERIFY(layoutsMenu->menuAction()->isVisible());
        udlItem("Cudl")->trigger();
        m_run->messages.clear();
        GridView *view = analysis.view(grid);
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, Qt::NoModifier,
            view->cellCenter(4, ExampleWindows::columnOf(grid, QStringLiteral("Reference"))));
        m_run->main->tbMain()->button(7)->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(shownHeadings(grid), QStringList{"Reference"});

        m_run->main->tbMain()->button(8)->trigger(); // Back to Level 2
        QCOMPARE(analysis.CurrTab(), 2);
        m_run->main->tbMain()->button(1)->trigger(); // Level 1
        QCOMPARE(analysis.CurrTab(), 1);
        QTRY_VERIFY(!layoutsMenu->menuAction()->isVisible());
        drill("Cost of sales", "Materials");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(grid.TextMatrix(1, 0), QStringLiteral("NLDETAIL"));
        QCOMPARE(grid.TextMatrix(4, 0), QStringLiteral("5000"));
        QCOMPARE(shownHeadings(grid), QStringList{"Reference"});
        QCOMPARE(shownSlots(), QStringList{"0:NLDETAILLayout0"});
        QCOMPARE(m_run->ends.calls, 0);
    }

    // With twenty layouts of the type stored, Save refuses a twenty-first: the user is
    // told, stays in edit mode with the work intact, and the file is not touched.
    void twentyFirstLayout_isRefused()
    {
        QByteArrayList lines{"h", "h"};
        for (int n = 0; n < 20; ++n) {
            lines.append(QStringLiteral("[NLDETAIL][%1][L%1]").arg(n).toLatin1());
            lines.append("0\xAC"
                         "2>2");
        }
        writeStore(lines);
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        QCOMPARE(shownSlots().size(), 20);
        udlItem("Cudl")->trigger();
        m_run->messages.clear();
        GridModel &grid = analysis.VSFlexGridL3();
        GridView *view = analysis.view(grid);
        QTRY_VERIFY(view->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->cellCenter(5, 4));
        m_run->main->tbMain()->button(7)->trigger();
        QCOMPARE(m_run->messages.texts(),
                 QStringList{"A report type can hold at most 20 layouts. Delete one in Manage "
                             "Layouts before saving another."});
        QVERIFY(!m_run->main->state().layouts.layoutViewMode);
        QCOMPARE(grid.backColour(4, 4), Colour::Green);
        QCOMPARE(storeLines(), lines);
        analysis.tbrAccountCodes()->button(QStringLiteral("Quit"))->trigger();
        QVERIFY(m_run->main->state().layouts.layoutViewMode);
        QCOMPARE(shownHeadings(grid), kSalesHeadings);
        QCOMPARE(m_run->ends.calls, 0);
    }

    // The press on a heading selects the whole column; dragged and dropped, the column
    // takes the cursor cell along and leaves no selected block behind, at the place it
    // left or at its new one. A click on a heading still selects the column.
    void columnDrag_leavesOnlyTheCursorCellSelected()
    {
        QVERIFY(start("sales.csv"));
        GridModel &grid = m_run->analysis().VSFlexGridL3();
        GridView *view = m_run->analysis().view(grid);
        QTRY_VERIFY(view->isVisible());
        const int net = ExampleWindows::columnOf(grid, QStringLiteral("Net"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cellCenter(3, net));
        QCOMPARE(grid.ReadSelection(), (CellRange{4, net, grid.Rows() - 1, net}));

        dragHeading(view, net, 2);
        QCOMPARE(grid.TextMatrix(3, 2), QStringLiteral("Net"));
        QCOMPARE(grid.CursorRow(), 4);
        QCOMPARE(grid.CursorCol(), 2);
        QCOMPARE(grid.ReadSelection(), (CellRange{4, 2, 4, 2}));
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    // Widening a ledger column by its heading border puts the heading rows back to
    // their fixed height.
    void columnResize_restoresHeaderRowHeights()
    {
        QVERIFY(start("sales.csv"));
        frmAnalyze &analysis = m_run->analysis();
        GridModel &grid = analysis.VSFlexGridL3();
        GridView *view = analysis.view(grid);
        QTRY_VERIFY(view->isVisible());
        grid.setRowheight(3, 600);
        const int col = ExampleWindows::columnOf(grid, QStringLiteral("Reference"));
        const int width = grid.ColWidth(col);
        const QRect heading = view->cellRect(3, col);
        const QPoint grip(heading.right(), heading.center().y());
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(view->viewport(), grip + QPoint(20, 0));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(40, 0));
        QVERIFY(grid.ColWidth(col) > width);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(grid.rowheight(row), 240);
        QCOMPARE(m_run->messages.texts(), QStringList());
    }
};

QTEST_MAIN(LayoutsWindowsTest)
#include "tst_layouts_windows.moc"
