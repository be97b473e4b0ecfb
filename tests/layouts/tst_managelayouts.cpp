/*
 * Drives the layout management dialog with simulated mouse clicks and checks its widgets, the
 * layout menu and the saved file. Tests first save layouts through the store and then open the
 * dialog, which lists them. Where a test looks at the dialog between clicks, it builds the dialog
 * itself and calls show(); where it needs the result of showManageLayouts(), a DialogResponder set
 * up beforehand does the clicking while that call runs. Buttons are found by object name, so those
 * names are part of what is tested.
 */
#include "grid/gridmodel.h"
#include "layouts/layouteditor.h"
#include "layouts/layoutmenuactions.h"
#include "layouts/managelayoutsdialog.h"
#include "profilestore.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using namespace tabulo::layouts;

class TestManageLayouts final : public QObject
{
    Q_OBJECT

private:
    // The dialogs are local to the tests, so they are gone before cleanup() destroys the store
    // they were built on.
    std::unique_ptr<test::ProfileStore> m_profile;

    // The name must be the object name of a push button inside the dialog; for anything else
    // findChild() returns null.
    static QPushButton *button(QDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    // Clicks the middle of the row instead of setting the current row, so the dialog reacts as it
    // does to a user. The row must exist and the dialog must be shown first. visualItemRect() is
    // in viewport coordinates, so the click goes to the viewport and not to the list.
    static void select(ManageLayoutsDialog &dialog, int row)
    {
        QListWidget *list = dialog.lstLayouts();
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static QStringList entries(const ManageLayoutsDialog &dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.lstLayouts()->count(); ++i)
            texts.append(dialog.lstLayouts()->item(i)->text());
        return texts;
    }
    // Saves GLLayout0, GLLayout1 and so on with the definitions d0, d1 and so on. The definitions
    // differ so that a test can tell which record is left after a delete.
    void addLayouts(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(
                m_profile->store->newOne(QStringLiteral("GL"), QStringLiteral("d%1").arg(i)).ok());
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<test::ProfileStore>();
        QVERIFY(m_profile->home.isValid());
    }
    void cleanup() { m_profile.reset(); }

    // The dialog is never shown here, so sizes, captions and enabled states must all be set by its
    // constructor.
    void controls_asLaidOut()
    {
        ManageLayoutsDialog dialog(*m_profile->store, QStringLiteral("GL"), nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("dlgManageUserDefs"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("User Defined Layouts"));
        QCOMPARE(dialog.size(), QSize(305, 273));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
        struct Control
        {
            const char *name;
            // Compared for buttons and labels only; the list and the text box leave it empty.
            QString caption;
            QRect twips;
            bool enabled;
        };
        // Delete, Edit and Rename start disabled because they need a selected layout; Exit does
        // not.
        const Control controls[] = {
            {"Label1", "Select Layout ", {120, 120, 3015, 255}, true},
            {"lstLayouts", "", {120, 360, 3015, 2985}, true},
            {"txtedit", "", {120, 3600, 3015, 375}, true},
            {"CloseButton", "Exit", {3240, 360, 1215, 375}, true},
            {"cmdDelete", "Delete", {3240, 1440, 1215, 375}, false},
            {"cmdEdit", "Edit", {3240, 2520, 1215, 375}, false},
            {"cmdRename", "Rename", {3240, 3600, 1215, 375}, false},
        };
        for (const Control &c : controls) {
            auto *widget = dialog.findChild<QWidget *>(QLatin1String(c.name));
            QVERIFY2(widget, c.name);
            const QRect &t = c.twips;
            // Positions are in twips, at 15 to the pixel. The list at 120, 360 with size 3015 by
            // 2985 becomes 8, 24 with 201 by 199. All values divide evenly, so nothing is lost to
            // rounding.
            QCOMPARE(widget->geometry(),
                     QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15));
            QCOMPARE(widget->isEnabled(), c.enabled);
            if (auto *b = qobject_cast<QPushButton *>(widget))
                QCOMPARE(b->text(), c.caption);
            if (auto *l = qobject_cast<QLabel *>(widget))
                QCOMPARE(l->text(), c.caption);
        }
        QCOMPARE(dialog.lstLayouts()->count(), 0);
        QVERIFY(dialog.txtedit()->text().isEmpty());
    }

    void clickOnEntry_enablesActionsAndCopiesItsName()
    {
        addLayouts(2);
        ManageLayoutsDialog dialog(*m_profile->store, QStringLiteral("GL"), nullptr);
        dialog.show();
        QCOMPARE(entries(dialog), (QStringList{"GLLayout0", "GLLayout1"}));
        select(dialog, 1);
        QCOMPARE(dialog.selectedIndex(), 1);
        QCOMPARE(dialog.txtedit()->text(), QStringLiteral("GLLayout1"));
        QVERIFY(button(dialog, "cmdDelete")->isEnabled());
        QVERIFY(button(dialog, "cmdEdit")->isEnabled());
        QVERIFY(button(dialog, "cmdRename")->isEnabled());
    }

    // Outer spaces count as a change and are kept: "  GLLayout0 " differs from "GLLayout0" and
    // reaches the list, menu and file untrimmed.
    void rename_storesTheTextAsTyped_andKeepsTheDialogOpen()
    {
        addLayouts(2);
        ManageLayoutsDialog dialog(*m_profile->store, QStringLiteral("GL"), nullptr);
        dialog.show();
        select(dialog, 0);
        dialog.txtedit()->setText(QStringLiteral("  GLLayout0 "));
        QTest::mouseClick(button(dialog, "cmdRename"), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(entries(dialog), (QStringList{"  GLLayout0 ", "GLLayout1"}));
        QCOMPARE(m_profile->menu.cd1[0].caption, QStringLiteral("  GLLayout0 "));
        // Refilling the list after a rename drops the selection, so the index is -1, while the
        // text box keeps what was typed.
        QCOMPARE(dialog.selectedIndex(), -1);
        QCOMPARE(dialog.txtedit()->text(), QStringLiteral("  GLLayout0 "));
        QFile file(LayoutStore::layoutFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The definition d0 must still follow its renamed record.
        QVERIFY(file.readAll().contains("[GL][0][  GLLayout0 ]\r\nd0\r\n"));
        // With nothing selected the buttons do nothing.
        QTest::mouseClick(button(dialog, "cmdRename"), Qt::LeftButton);
        QTest::mouseClick(button(dialog, "cmdDelete"), Qt::LeftButton);
        QTest::mouseClick(button(dialog, "cmdEdit"), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_profile->menu.visibleCount(), 2);
    }

    // Unchanged, blank and empty names are passed over without a message; only a bracket brings up
    // a box. In none of the rows may the file change.
    void rename_ignoresUnchangedAndBlankNames_refusesBrackets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("message");
        QTest::newRow("unchanged") << "GLLayout1" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("opening bracket") << "New [1]" << true;
        QTest::newRow("closing bracket") << "New]" << true;
    }
    void rename_ignoresUnchangedAndBlankNames_refusesBrackets()
    {
        QFETCH(QString, name);
        QFETCH(bool, message);
        addLayouts(2);
        QFile file(LayoutStore::layoutFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        // Closed here and opened again after the click, so that the second read sees whatever file
        // then stands at the path.
        file.close();
        test::RecordingMessages messages;
        ManageLayoutsDialog dialog(*m_profile->store, QStringLiteral("GL"), nullptr);
        dialog.show();
        select(dialog, 1);
        // Comes after select(), because the click copies the name of the entry into the box and
        // would overwrite this text.
        dialog.txtedit()->setText(name);
        QTest::mouseClick(button(dialog, "cmdRename"), Qt::LeftButton);
        QCOMPARE(messages.boxes.size(), message ? 1 : 0);
        if (message)
            QCOMPARE(messages.boxes[0].text,
                     QStringLiteral("A layout name cannot contain \"[\" or \"]\"."));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // A successful rename clears the selection, so an index still at 1 shows that the list was
        // not refilled.
        QCOMPARE(dialog.selectedIndex(), 1);
    }

    void delete_removesTheEntryAndClosesTheDialog()
    {
        addLayouts(3);
        // Must exist before showManageLayouts(), which does not return until the dialog is closed.
        // Delete closes it during the click, so the lambda hands back the result that is already
        // set.
        test::DialogResponder responder([](QDialog &d) {
            auto &dialog = static_cast<ManageLayoutsDialog &>(d);
            select(dialog, 1);
            QTest::mouseClick(button(dialog, "cmdDelete"), Qt::LeftButton);
            return dialog.result();
        });
        const int result =
            showManageLayouts(*m_profile->store, QStringLiteral("GL"), nullptr, nullptr);
        QCOMPARE(responder.shown, 1);
        QCOMPARE(result, int(QDialog::Accepted));
        // Of three layouts the middle one goes, so GLLayout2 with its definition d2 moves from
        // slot 2 to slot 1 and slot 2 is hidden.
        QCOMPARE(m_profile->menu.visibleCount(), 2);
        QCOMPARE(m_profile->menu.cd1[1].caption, QStringLiteral("GLLayout2"));
        QCOMPARE(m_profile->menu.cd1[1].definition, QStringLiteral("d2"));
        QVERIFY(!m_profile->menu.cd1[2].visible);
        // The closed dialog leaves no hook behind.
        QVERIFY(!m_profile->store->closeManageDialog);
        // The store outlives the dialog, so a hook still set would call into a destroyed dialog at
        // the next save or rename.
        QVERIFY(!m_profile->store->refreshManageList);
    }

    void edit_opensTheLayoutInEditMode()
    {
        // Four fixed rows and two fixed columns leave row 4 as the first data row and columns 2 to
        // 4 as the ones a layout can arrange.
        GridModel ledger;
        ledger.setRows(6);
        ledger.setCols(5);
        ledger.setFixedRowCount(4);
        ledger.setFixedColCount(2);
        ledger.setTextMatrix(1, 0, QStringLiteral("GL"));
        // Each key starts out equal to its column number, so a key found in another column shows
        // that the layout was applied.
        for (int c = 2; c < 5; ++c)
            ledger.setColumnKey(c, QString::number(c));
        LayoutState state;
        LayoutEditor editor(ledger, state, *m_profile->store);
        // Needed before the saves below: they pass no report type, so it has to come from this
        // grid, which holds GL.
        m_profile->store->setLedgerGrid(&ledger);
        QVERIFY(m_profile->store->newOne(QStringLiteral("0\u00AC2>2|0\u00AC3>3|0\u00AC4>4")).ok());
        QVERIFY(m_profile->store->newOne(QStringLiteral("1\u00AC4>2|0\u00AC2>3|1\u00AC3>4")).ok());

        test::RecordingMessages messages;
        test::DialogResponder responder([](QDialog &d) {
            auto &dialog = static_cast<ManageLayoutsDialog &>(d);
            select(dialog, 1);
            QTest::mouseClick(button(dialog, "cmdEdit"), Qt::LeftButton);
            return dialog.result();
        });
        // Edit passes the selected index to this callback, here 1. The dialog itself does not know
        // the editor.
        showManageLayouts(
            *m_profile->store, editor.currentReportType(),
            [&](int index) { editor.editExistingLayout(index); }, nullptr);
        QVERIFY(!state.layoutViewMode);
        QVERIFY(state.editingLayout);
        QCOMPARE(state.editingLayoutIndex, 1);
        QCOMPARE(state.editingReportType, QStringLiteral("GL"));
        QCOMPARE(ledger.ColumnKey(2), QStringLiteral("4"));
        QCOMPARE(ledger.backColour(4, 3), Colour::Green);
        QCOMPARE(ledger.backColour(4, 2), Colour::None);
        QVERIFY(!ledger.ColHidden(2));
        QVERIFY(messages.boxes.isEmpty()); // no help box for Edit
    }

    void menuActions_followTheLayoutMenu()
    {
        QAction separator;
        std::array<QAction *, kLayoutSlotCount> slotActions{};
        // Owns the actions, while slotActions holds plain pointers to them. Growing the vector
        // moves the unique_ptrs but not the actions, so those pointers stay valid.
        std::vector<std::unique_ptr<QAction>> owned;
        for (QAction *&action : slotActions) {
            owned.push_back(std::make_unique<QAction>());
            action = owned.back().get();
        }
        addLayouts(2);
        mirrorLayoutMenu(m_profile->menu, &separator, slotActions);
        QVERIFY(separator.isVisible());
        QVERIFY(slotActions[1]->isVisible());
        QCOMPARE(slotActions[1]->text(), QStringLiteral("GLLayout1"));
        // The action carries its slot index as data, which tells the slots apart even when two
        // layouts share a name.
        QCOMPARE(slotActions[1]->data().toInt(), 1);
        QVERIFY(!slotActions[2]->isVisible());
        // No AP layouts exist, so the second call must hide what the first one showed. The actions
        // are reused, not removed, and follow the menu only when mirrorLayoutMenu() is called
        // again.
        m_profile->store->readLayouts(QStringLiteral("AP"));
        mirrorLayoutMenu(m_profile->menu, &separator, slotActions);
        QVERIFY(!separator.isVisible());
        QVERIFY(!slotActions[0]->isVisible());
    }

    void exit_closesWithoutChanges()
    {
        addLayouts(1);
        ManageLayoutsDialog dialog(*m_profile->store, QStringLiteral("GL"), nullptr);
        dialog.show();
        QTest::mouseClick(button(dialog, "CloseButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Exit gives Rejected where Delete gives Accepted, so a caller can tell them apart.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_profile->menu.visibleCount(), 1);
    }
};

// Widgets need a full QApplication, so the guiless variant would not do here.
QTEST_MAIN(TestManageLayouts)
#include "tst_managelayouts.moc"
