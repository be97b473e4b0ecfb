// Find through the real windows: Ctrl+F and the Find button open the Find dialog on
// the grid of the page shown, Enter in its text box searches from the top, a miss
// brings the dialog back with its text, and F3 goes on below the cursor.
#include "grid/gridview.h"
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;

namespace {

const QString kNoMatch = QStringLiteral("No matching Record");

} // namespace

class FindWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::RecordingMessages> m_messages;
    std::unique_ptr<test::EndRecorder> m_ends;
    std::unique_ptr<MDImain> m_main;
    std::unique_ptr<QTemporaryDir> m_dir;

    frmAnalyze &startOnSales()
    {
        const QString target = m_dir->filePath(QStringLiteral("sales.csv"));
        QFile::copy(QStringLiteral(TABULO_SOURCE_DIR "/examples/ledgers/sales.csv"), target);
        m_main = startTabulo({target, QStringLiteral("3")});
        [&] { QTRY_COMPARE(m_main->commandLineHandled(), 1); }();
        m_main->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_main.get())); }();
        return *m_main->analysisWindow();
    }

    QAction *findAgainItem() const { return m_main->menuItem(QStringLiteral("findagain")); }

    // The grid row holding a reference, looked up in the Reference column.
    static int rowOfReference(const GridModel &grid, const QString &reference)
    {
        int col = -1;
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.TextMatrix(3, c) == QLatin1String("Reference"))
                col = c;
        }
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
        qunsetenv("TABULO_DEVELOPER");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("USERPROFILE", QDir::toNativeSeparators(m_dir->path()).toLocal8Bit());
        m_messages = std::make_unique<test::RecordingMessages>();
        m_ends = std::make_unique<test::EndRecorder>();
    }

    void cleanup()
    {
        m_main.reset();
        m_ends.reset();
        m_messages.reset();
        m_dir.reset();
    }

    // The example's two credit notes are the only lines mentioning "credit", in mixed
    // case and amid other text. A first miss brings the dialog back with its text; the
    // search finds the first credit note, F3 the second, and F3 once more misses and
    // disables Find Again.
    void ctrlF_thenF3_walksTheMatches()
    {
        frmAnalyze &analysis = startOnSales();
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
        QTest::keyClick(m_main.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(responder.shown, 2);
        QCOMPARE(shownWith, (QStringList{"", "zz-none"}));
        QCOMPARE(m_messages->texts(), QStringList{kNoMatch});
        QCOMPARE(ledger.CursorRow(), first);
        QVERIFY(findAgainItem()->isEnabled());

        m_messages->clear();
        // The grid has the focus back once the dialog has gone.
        QCOMPARE(QApplication::focusWidget(), analysis.view(ledger));
        QTest::keyClick(m_main.get(), Qt::Key_F3);
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), second);
        QVERIFY(findAgainItem()->isEnabled());

        // No wrap-around: nothing below the second credit note.
        QTest::keyClick(m_main.get(), Qt::Key_F3);
        QCOMPARE(m_messages->texts(), QStringList{kNoMatch});
        QCOMPARE(ledger.CursorRow(), second);
        QVERIFY(!findAgainItem()->isEnabled());
        QCOMPARE(m_ends->calls, 0);
    }

    // The main toolbar's Find button opens the dialog too; Cancel leaves the cursor and
    // Find Again as they were.
    void findButton_cancelChangesNothing()
    {
        frmAnalyze &analysis = startOnSales();
        GridModel &ledger = analysis.VSFlexGridL3();
        const int row = rowOfReference(ledger, QStringLiteral("CRN0032"));
        test::DialogResponder found(
            [&](QDialog &dialog) { return typeAndEnter(dialog, QStringLiteral("crn0032")); });
        m_main->tbMain()->button(5)->trigger();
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
        m_main->tbMain()->button(5)->trigger();
        QCOMPARE(cancel.shown, 1);
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), row);
        QVERIFY(findAgainItem()->isEnabled());
        QCOMPARE(m_ends->calls, 0);
    }

    // On the report: the level buttons switch pages without opening the dialog; the
    // Find button searches the grid of the page shown, and F3 keeps to that grid after
    // the page has changed.
    void reportLevels_findOnTheShownGrid()
    {
        const QString target = m_dir->filePath(QStringLiteral("report.csv"));
        QFile::copy(QStringLiteral(TABULO_SOURCE_DIR "/examples/report.csv"), target);
        m_main = startTabulo({target, QStringLiteral("1")});
        QTRY_COMPARE(m_main->commandLineHandled(), 1);
        frmAnalyze &analysis = *m_main->analysisWindow();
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
        m_main->tbMain()->button(3)->trigger(); // Level1+2
        QCOMPARE(analysis.CurrTab(), 8);
        m_main->tbMain()->button(1)->trigger(); // Level 1
        QCOMPARE(analysis.CurrTab(), 1);
        QCOMPARE(responder.shown, 0);
        QCOMPARE(m_messages->texts(), QStringList());

        m_main->tbMain()->button(5)->trigger();
        QCOMPARE(responder.shown, 1);
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(level1.CursorRow(), expected);

        // Nothing more below it in Level 1, whichever page is shown now.
        m_main->tbMain()->button(3)->trigger();
        QCOMPARE(analysis.CurrTab(), 8);
        const int level0Cursor = analysis.VSFlexGridL0().CursorRow();
        findAgainItem()->trigger();
        QCOMPARE(m_messages->texts(), QStringList{kNoMatch});
        QCOMPARE(level1.CursorRow(), expected);
        QCOMPARE(analysis.VSFlexGridL0().CursorRow(), level0Cursor);
        QVERIFY(!findAgainItem()->isEnabled());
        QCOMPARE(m_ends->calls, 0);
    }

    // A level other than 1 or 3 leaves the wait page, which has no grid: Find does
    // nothing there, from the toolbar or the menu.
    void waitPage_findDoesNothing()
    {
        m_main = startTabulo({QStringLiteral("nothing.csv"), QStringLiteral("9")});
        QTRY_COMPARE(m_main->commandLineHandled(), 1);
        frmAnalyze &analysis = *m_main->analysisWindow();
        QVERIFY(!analysis.currentGrid());
        m_messages->clear();
        test::DialogResponder responder([](QDialog &) { return int(QDialog::Rejected); });
        m_main->tbMain()->button(5)->trigger();
        m_main->menuItem(QStringLiteral("AWfind"))->trigger();
        QCOMPARE(responder.shown, 0);
        QCOMPARE(m_messages->texts(), QStringList());
        QVERIFY(m_main->analysisWindow());
        QCOMPARE(m_ends->calls, 0);
    }

    // With a layout that hides the Reference column in force, a reference is still
    // found; the cursor lands on a shown column of its row.
    void layoutHidesTheColumn_matchIsFound()
    {
        QFile store(m_dir->filePath(QStringLiteral("tabulo.dat")));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("h\r\nh\r\n[NLDETAIL][0][Short]\r\n"
                    "0\xAC"
                    "6>2|1\xAC"
                    "2>3|1\xAC"
                    "3>4|0\xAC"
                    "4>5|1\xAC"
                    "5>6|1\xAC"
                    "7>7\r\n");
        store.close();
        frmAnalyze &analysis = startOnSales();
        GridModel &ledger = analysis.VSFlexGridL3();
        m_main->layoutSlot(0)->trigger();
        const int row = rowOfReference(ledger, QStringLiteral("CRN0032"));
        QVERIFY(row >= 4);
        int refCol = -1;
        for (int c = 0; c < ledger.Cols(); ++c) {
            if (ledger.TextMatrix(3, c) == QLatin1String("Reference"))
                refCol = c;
        }
        QVERIFY(ledger.ColHidden(refCol));

        test::DialogResponder found(
            [&](QDialog &dialog) { return typeAndEnter(dialog, QStringLiteral("crn0032")); });
        QTest::keyClick(m_main.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(found.shown, 1);
        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(ledger.CursorRow(), row);
        QVERIFY(!ledger.ColHidden(ledger.CursorCol()));
        QVERIFY(ledger.CursorCol() >= ledger.FixedColCount());
    }
};

QTEST_MAIN(FindWindowsTest)
#include "tst_find_windows.moc"
