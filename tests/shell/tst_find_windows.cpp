// Find through the real windows: Ctrl+F and the Find button open the Find dialog on
// the grid of the page shown, Enter in its text box searches from the top, a miss
// brings the dialog back with its text, and F3 goes on below the cursor.
#include "examplewindows.h"
#include "shell/buttonbar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace tabulo;

namespace {

const QString kNoMatch = QStringLiteral("No matching Record");

} // namespace

class FindWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::ExampleWindows> m_run;

    // The sales ledger on its own, its window active for the keys.
    bool startOnSales()
    {
        if (!m_run->startLedger(QStringLiteral("sales.csv")))
            return false;
        m_run->main->activateWindow();
        return QTest::qWaitForWindowActive(m_run->main.get());
    }

    QAction *findAgainItem() const { return m_run->main->menuItem(QStringLiteral("findagain")); }

    // The grid row holding a reference, looked up in the Reference column.
    static int rowOfReference(const GridModel &grid, const QString &reference)
    {
        const int col = test::ExampleWindows::columnOf(grid, QStringLiteral("Reference"));
        for (int r = 4; r < grid.Rows(); ++r) {
            if (col >= 0 && grid.TextMatrix(r, col) == reference)
                return r;
        }
        return -1;
    }

    // Shows the dialog as exec would, types the text into txtFind and presses Enter.
    static int typeAndEnter(QDialog &dialog, const QString &text, QString *before = nullptr)
    {
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
        if (!edit)
            return int(QDialog::Rejected);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        if (before)
            *before = edit->text();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        const int result = dialog.result();
        dialog.hide();
        // The window manager hands the activation back to the owner.
        if (QWidget *owner = dialog.parentWidget()) {
            owner->window()->activateWindow();
            if (!QTest::qWaitForWindowActive(owner->window()))
                return int(QDialog::Rejected);
        }
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup() { m_run.reset(); }

    // The example's two credit notes are the only lines mentioning "credit", in mixed
    // case and amid other text. A first miss brings the dialog back with its text; the
    // search finds the first credit note, F3 the second, and F3 once more misses and
    // disables Find Again.
    void ctrlF_thenF3_walksTheMatches()
    {
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int first = std::min(rowOfReference(ledger, QStringLiteral("CRN0031")),
                                   rowOfReference(ledger, QStringLiteral("CRN0032")));
        const int second = std::max(rowOfReference(ledger, QStringLiteral("CRN0031")),
                                    rowOfReference(ledger, QStringLiteral("CRN0032")));
        QVERIFY(first >= 4);
        QVERIFY(!findAgainItem()->isEnabled());
        // The cursor stands below the first match: the dialog's search starts at the top.
        ledger.setCursor(ledger.Rows() - 1, 3);

        QStringList shownWith;
        test::DialogResponder responder([&](QDialog &dialog) {
            QString before;
            const int result =
                typeAndEnter(dialog, shownWith.isEmpty() ? "zz-none" : "cREDit", &before);
            shownWith.append(before);
            return result;
        });
        QTest::keyClick(m_run->main.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(responder.shown, 2);
        QCOMPARE(shownWith, (QStringList{"", "zz-none"}));
        QCOMPARE(m_run->messages.texts(), QStringList{kNoMatch});
        QCOMPARE(ledger.CursorRow(), first);
        QVERIFY(findAgainItem()->isEnabled());

        m_run->messages.clear();
        // The grid has the focus back once the dialog has gone.
        QCOMPARE(QApplication::focusWidget(), analysis.view(ledger));
        QTest::keyClick(m_run->main.get(), Qt::Key_F3);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), second);
        QVERIFY(findAgainItem()->isEnabled());

        // No wrap-around: nothing below the second credit note.
        QTest::keyClick(m_run->main.get(), Qt::Key_F3);
        QCOMPARE(m_run->messages.texts(), QStringList{kNoMatch});
        QCOMPARE(ledger.CursorRow(), second);
        QVERIFY(!findAgainItem()->isEnabled());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // The main toolbar's Find button opens the dialog too; Cancel leaves the cursor and
    // Find Again as they were.
    void findButton_cancelChangesNothing()
    {
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int row = rowOfReference(ledger, QStringLiteral("CRN0032"));
        test::DialogResponder found(
            [&](QDialog &dialog) { return typeAndEnter(dialog, QStringLiteral("crn0032")); });
        m_run->main->tbMain()->button(5)->trigger();
        QCOMPARE(found.shown, 1);
        QCOMPARE(ledger.CursorRow(), row);
        QVERIFY(findAgainItem()->isEnabled());

        test::DialogResponder cancel([&](QDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
            if (edit)
                edit->setText(QStringLiteral("Harlow"));
            if (auto *cmdCancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel")))
                cmdCancel->click();
            return dialog.result();
        });
        m_run->main->tbMain()->button(5)->trigger();
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), row);
        QVERIFY(findAgainItem()->isEnabled());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // On the report: the level buttons switch pages without opening the dialog; the
    // Find button searches the grid of the page shown, and F3 keeps to that grid after
    // the page has changed.
    void reportLevels_findOnTheShownGrid()
    {
        QVERIFY(m_run->startReport());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &level1 = analysis.VSFlexGridL1();
        int expected = -1;
        for (int row = 4; row < level1.Rows() && expected < 0; ++row) {
            for (int col = 1; col < level1.Cols(); ++col) {
                if (!level1.RowHidden(row) && level1.TextMatrix(row, col) == "Cost of sales")
                    expected = row;
            }
        }
        QVERIFY(expected > 4);

        test::DialogResponder responder(
            [&](QDialog &dialog) { return typeAndEnter(dialog, QStringLiteral("COST OF")); });
        m_run->main->tbMain()->button(3)->trigger(); // Level1+2
        QCOMPARE(analysis.CurrTab(), 8);
        m_run->main->tbMain()->button(1)->trigger(); // Level 1
        QCOMPARE(analysis.CurrTab(), 1);
        QCOMPARE(responder.shown, 0);
        QCOMPARE(m_run->messages.texts(), QStringList());

        m_run->main->tbMain()->button(5)->trigger();
        QCOMPARE(responder.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(level1.CursorRow(), expected);

        // Nothing more below it in Level 1, whichever page is shown now.
        m_run->main->tbMain()->button(3)->trigger();
        QCOMPARE(analysis.CurrTab(), 8);
        const int level0Cursor = analysis.VSFlexGridL0().CursorRow();
        findAgainItem()->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList{kNoMatch});
        QCOMPARE(level1.CursorRow(), expected);
        QCOMPARE(analysis.VSFlexGridL0().CursorRow(), level0Cursor);
        QVERIFY(!findAgainItem()->isEnabled());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // A level other than 1 or 3 leaves the wait page, which has no grid: Find does
    // nothing there, from the toolbar or the menu.
    void waitPage_findDoesNothing()
    {
        QVERIFY(m_run->start({QStringLiteral("nothing.csv"), QStringLiteral("9")}));
        frmAnalyze &analysis = m_run->analysis();
        QVERIFY(!analysis.currentGrid());
        m_run->messages.clear();
        test::DialogResponder responder([](QDialog &) { return int(QDialog::Rejected); });
        m_run->main->tbMain()->button(5)->trigger();
        m_run->main->menuItem(QStringLiteral("AWfind"))->trigger();
        QCOMPARE(responder.shown, 0);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(m_run->main->analysisWindow());
        QCOMPARE(m_run->ends.calls, 0);
    }

    // With a layout that hides the Reference column in force, a reference is still
    // found; the cursor lands on a shown column of its row.
    void layoutHidesTheColumn_matchIsFound()
    {
        QVERIFY(m_run->writeStore({"h", "h", "[NLDETAIL][0][Short]", test::kSalesLayoutNetFirst}));
        QVERIFY(startOnSales());
        frmAnalyze &analysis = m_run->analysis();
        GridModel &ledger = analysis.VSFlexGridL3();
        m_run->main->layoutSlot(0)->trigger();
        const int row = rowOfReference(ledger, QStringLiteral("CRN0032"));
        QVERIFY(row >= 4);
        const int refCol = test::ExampleWindows::columnOf(ledger, QStringLiteral("Reference"));
        QVERIFY(refCol >= 0);
        QVERIFY(ledger.ColHidden(refCol));

        test::DialogResponder found(
            [&](QDialog &dialog) { return typeAndEnter(dialog, QStringLiteral("crn0032")); });
        QTest::keyClick(m_run->main.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(found.shown, 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), row);
        QVERIFY(!ledger.ColHidden(ledger.CursorCol()));
        QVERIFY(ledger.CursorCol() >= ledger.FixedColCount());
    }
};

QTEST_MAIN(FindWindowsTest)
#include "tst_find_windows.moc"
