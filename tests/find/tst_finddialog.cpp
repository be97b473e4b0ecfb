/*
 * Tests the find dialog by driving it as a user would, with typed keys and clicks, over the small
 * ledger grid from the fixture. A responder receives the dialog at each showing and hands back its
 * result, while runFindDialog loops until there is a hit or a cancel. It returns the row found, or
 * -1 when cancelled. FindState carries the last text and the find-again flag between searches, but
 * does not fill in the text box.
 */
#include "find/finddialog.h"
#include "findfixture.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tabulo;
using namespace tabulo::find;

namespace {

// Gives access to the dialog's own widgets. The argument must be a frmFindDialog; for another type
// the cast yields null and the assert stops the test.
frmFindDialog &asFind(QDialog &dialog)
{
    auto *find = qobject_cast<frmFindDialog *>(&dialog);
    Q_ASSERT(find);
    return *find;
}

// Shows the dialog, types the text into txtFind and presses Enter there.
int typeAndEnter(QDialog &dialog, const QString &text)
{
    frmFindDialog &find = asFind(dialog);
    dialog.show();
    find.txtFind->setFocus();
    // On a second showing the box still holds the previous text. Selecting it makes the typed keys
    // replace it; otherwise the new text would be added to the old.
    find.txtFind->selectAll();
    QTest::keyClicks(find.txtFind, text);
    QTest::keyClick(find.txtFind, Qt::Key_Return);
    // Holds the code the dialog was closed with by the Enter key, which the responder passes on to
    // runFindDialog.
    return dialog.result();
}

} // namespace

class TestFindDialog final : public QObject
{
    Q_OBJECT

private slots:
    void dialog_looksAsDesigned();
    void enter_missThenHit_dialogComesBackWithText();
    void findButton_hitClosesAtOnce();
    void cancel_changesNothing_data();
    void cancel_changesNothing();
    void eachFindStartsEmpty();
};

void TestFindDialog::dialog_looksAsDesigned()
{
    frmFindDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Find"));
    QCOMPARE(dialog.size(), QSize(402, 75)); // 6030 x 1125 twips at 15 twips a pixel
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

    // The widgets are looked up by object name, so renaming one in the dialog gives a null pointer
    // here, caught by the check before the first use.
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("txtFind"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    QVERIFY(label && text && ok && cancel);
    QCOMPARE(label->text(), QStringLiteral("Find What"));
    QCOMPARE(ok->text(), QStringLiteral("Find"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // The top row adds up to the dialog's width: the label ends at 58, the text box runs from 62
    // to 341 and the button from 345 to 396, leaving a margin of 6 out of 402.
    QCOMPARE(label->geometry(), QRect(6, 6, 52, 30));
    // The caption on one line, whole, whatever the desktop's font.
    QVERIFY(!label->wordWrap());
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    QCOMPARE(text->geometry(), QRect(62, 6, 279, 30));
    QCOMPARE(ok->geometry(), QRect(345, 6, 51, 30));
    QCOMPARE(cancel->geometry(), QRect(345, 40, 51, 29));
    QVERIFY(text->text().isEmpty());
}

// The first text matches nothing, so a message appears and the dialog is shown again. The second,
// "xxabc", matches "xxABCxx" in row 6, which shows that case is ignored and part of a cell is
// enough.
void TestFindDialog::enter_missThenHit_dialogComesBackWithText()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    grid->setCursor(9, 2); // the dialog always searches from the top
    FindState state;
    QStringList seenTexts;
    bool focusInText = false;
    // Runs once per showing, inside runFindDialog, and works on the local variables by reference.
    // The number of texts seen so far tells which showing this is.
    test::DialogResponder responder([&](QDialog &dialog) {
        frmFindDialog &find = asFind(dialog);
        seenTexts << find.txtFind->text();
        if (seenTexts.size() == 1)
            return typeAndEnter(dialog, QStringLiteral("nothing like it"));
        // Back after the miss: the text is kept and the focus is in the text box.
        dialog.show();
        focusInText = dialog.focusWidget() == find.txtFind;
        return typeAndEnter(dialog, QStringLiteral("xxabc"));
    });

    // The spies have to be connected before the search, as they record only signals sent from then
    // on.
    QSignalSpy focused(grid.get(), &GridModel::focusRequested);
    QSignalSpy raised(grid.get(), &GridModel::raiseRequested);
    QCOMPARE(runFindDialog(*grid, state, nullptr), 6);
    QCOMPARE(responder.shown, 2);
    QCOMPARE(seenTexts, (QStringList{QString(), QStringLiteral("nothing like it")}));
    QVERIFY(focusInText);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("No matching Record")});
    QCOMPARE(grid->CursorRow(), 6);
    QCOMPARE(state.lastFindText, QStringLiteral("xxabc"));
    QVERIFY(state.findAgainEnabled);
    // The grid is raised once for the whole search, although the dialog was shown twice. Focus may
    // be requested more than once, so only a minimum is checked.
    QCOMPARE(raised.size(), 1);
    QVERIFY(focused.size() >= 1);
}

// Clicking the button works like Enter: "LAST" finds "last" in row 10, the bottom row, with a
// single showing and no message.
void TestFindDialog::findButton_hitClosesAtOnce()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    FindState state;
    test::DialogResponder responder([&](QDialog &dialog) {
        frmFindDialog &find = asFind(dialog);
        dialog.show();
        QTest::keyClicks(find.txtFind, QStringLiteral("LAST"));
        QTest::mouseClick(find.cmdOK, Qt::LeftButton);
        return dialog.result();
    });
    QCOMPARE(runFindDialog(*grid, state, nullptr), 10);
    QCOMPARE(responder.shown, 1);
    QVERIFY(messages.boxes.isEmpty());
}

void TestFindDialog::cancel_changesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape key") << true;
}

// Both ways of cancelling must leave the grid and the search state as they were, even with text
// already typed.
void TestFindDialog::cancel_changesNothing()
{
    QFETCH(bool, byEscape);
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    FindState state;
    // An earlier successful search gives the state something to lose: the text "gamma" and the
    // enabled flag.
    QCOMPARE(findInGrid(QStringLiteral("gamma"), *grid, true, state), 8);
    // Moved away from the hit in row 8, so that the checks below compare with a known position.
    grid->setCursor(5, 3);
    test::DialogResponder responder([&](QDialog &dialog) {
        frmFindDialog &find = asFind(dialog);
        dialog.show();
        // This text would match "Alpha" in row 4, so a search run by mistake would move the cursor
        // and replace "gamma".
        QTest::keyClicks(find.txtFind, QStringLiteral("alpha"));
        if (byEscape)
            QTest::keyClick(find.txtFind, Qt::Key_Escape);
        else
            QTest::mouseClick(find.cmdCancel, Qt::LeftButton);
        return dialog.result();
    });
    QCOMPARE(runFindDialog(*grid, state, nullptr), -1);
    QCOMPARE(responder.shown, 1);
    QVERIFY(messages.boxes.isEmpty());
    QCOMPARE(grid->CursorRow(), 5);
    QCOMPARE(grid->CursorCol(), 3);
    QCOMPARE(state.lastFindText, QStringLiteral("gamma"));
    QVERIFY(state.findAgainEnabled);
}

// The same state serves both runs, yet the second dialog opens empty although the state already
// remembers "beta". Both runs return row 5, because the second also starts from the top and not
// after the earlier hit.
void TestFindDialog::eachFindStartsEmpty()
{
    test::RecordingMessages messages;
    auto grid = test::makeFindGrid();
    FindState state;
    QStringList seen;
    test::DialogResponder responder([&](QDialog &dialog) {
        seen << asFind(dialog).txtFind->text();
        return typeAndEnter(dialog, QStringLiteral("beta"));
    });
    QCOMPARE(runFindDialog(*grid, state, nullptr), 5);
    QCOMPARE(runFindDialog(*grid, state, nullptr), 5);
    QCOMPARE(seen, (QStringList{QString(), QString()}));
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
