/*
 * Drives the extended filter and sort dialog through its own controls and checks what OK, Cancel
 * and Help do to the dialog, the filter stack and the ledger. init builds a fresh ledger state and
 * a recorder for message boxes before each test; open then sets the clicked cell and builds the
 * dialog on that state's context. Controls are found by object name, so the tests depend on those
 * names. Accepting the dialog pushes an entry on the shared stack and applies it, which is why
 * most tests end by reading entryText and the visible rows. The last test reaches the dialog
 * through showSortFilterOptions instead of building it.
 */
#include "filtering/dlgextended.h"
#include "ledgerfixture.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace tabulo;
using namespace tabulo::filtering;
using tabulo::test::LedgerState;
using tabulo::test::visibleColumn;

namespace {

// Date, Reference, Description, Quantity, Amount, a second "Reference" (numeric) and a
// hidden column.
void loadSample(LedgerState &s)
{
    // The columns land at 2 to 8, so Amount is 6 and the two "Reference" columns are 3 (text) and
    // 7 (numeric). Sharing a title is deliberate: it lets a test see which of the two a title
    // leads to.
    test::fillLedger(s.ledger,
                     {{"Date", text::DataType::Date},
                      {"Reference", text::DataType::Text},
                      {"Description", text::DataType::Text},
                      {"Quantity", text::DataType::Numeric},
                      {"Amount", text::DataType::Numeric},
                      {"Reference", text::DataType::Numeric},
                      {"Secret", text::DataType::Text}},
                     {{"01/02/2003", "INV1", "Pig feed", "3", "12.50", "1", "x"},
                      {"02/02/2003", "INV2", "Diesel", "7", "-4", "2", "y"},
                      {"03/02/2003", "INV3", "Seed", "3", "30", "3", "z"}});
    // Column 8 is "Secret". Hiding it lets the opening test check that hidden columns are left out
    // of the field list.
    s.ledger.setColHidden(8, true);
}

// Finds a control by both type and object name. A miss ends the whole run through qFatal, so
// callers use the result without a null check; renaming a control or changing its class stops the
// tests here.
template <typename W> W *child(QDialog &dialog, const char *name)
{
    W *widget = dialog.findChild<W *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

} // namespace

class TestDlgExtended final : public QObject
{
    Q_OBJECT

    std::unique_ptr<LedgerState> m_state;
    // Collects the message boxes a test raises, so that their number, titles and texts can be read
    // afterwards.
    std::unique_ptr<test::RecordingMessages> m_messages;

    // Builds the dialog for a click on the given cell. The cell must be set first, since the
    // dialog makes its selection while it is constructed: the opening test finds it there without
    // showing the window. The dialog works on m_state's context, so it must be gone before
    // cleanup; as a local of the test it is.
    std::unique_ptr<DlgExtended> open(int row, int col, bool show = true)
    {
        m_state->context.ledgerMenuRow = m_state->context.menuRow = row;
        m_state->context.ledgerMenuCol = m_state->context.menuCol = col;
        auto dialog = std::make_unique<DlgExtended>(m_state->context);
        if (show) {
            dialog->show();
            dialog->activateWindow();
            // Focus changes and typed keys depend on an active window. A failed wait gives only a
            // warning, so a later focus check may be what actually fails.
            if (!QTest::qWaitForWindowActive(dialog.get()))
                qWarning("dialog not active");
        }
        return dialog;
    }

    // Sizes are given in twips, 1440 to the inch, and turned into whole pixels. At 96 dpi, 120
    // twips make 8 pixels and 2400 make 160. The vertical resolution serves for widths as well.
    int px(const QDialog &dialog, int twips) const
    {
        return qRound(twips * dialog.logicalDpiY() / 1440.0);
    }

private Q_SLOTS:
    // QTest calls this before each test function, so no entry, moved column or message carries
    // over from one test to the next.
    void init()
    {
        m_state = std::make_unique<LedgerState>();
        loadSample(*m_state);
        m_messages = std::make_unique<test::RecordingMessages>();
    }

    // Runs after each test function, when the test's own dialog has already been destroyed, and
    // takes things down in the reverse order of init.
    void cleanup()
    {
        m_messages.reset();
        m_state.reset();
    }

    // The click on row 5, column 5 is the Quantity of the "INV2" line, which is why Quantity is
    // selected and "7" stands as the first value.
    void opening_preselectsTheClickedColumnAndCell()
    {
        auto dialog = open(5, 5, false);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Extended Filter/Sort options"));
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgextended"));
        auto *fields = child<QComboBox>(*dialog, "cmbFields");
        QStringList titles;
        for (int i = 0; i < fields->count(); ++i)
            titles << fields->itemText(i);
        // Six titles out of seven columns: the hidden one is missing, and the title used twice is
        // listed twice.
        QCOMPARE(titles, (QStringList{"Date", "Reference", "Description", "Quantity", "Amount",
                                      "Reference"}));
        QCOMPARE(fields->currentText(), QStringLiteral("Quantity"));
        QCOMPARE(child<QLineEdit>(*dialog, "txtDataType")->text(), QStringLiteral("Numeric"));
        QVERIFY(!child<QLineEdit>(*dialog, "txtDataType")->isEnabled());
        QCOMPARE(child<QComboBox>(*dialog, "cmbComparisonOps")->currentText(),
                 QStringLiteral("Equal"));
        QCOMPARE(child<QComboBox>(*dialog, "cmbComparisonOps")->count(), 9);
        QCOMPARE(child<QComboBox>(*dialog, "cmbComparisonOps")->itemText(6),
                 QStringLiteral("Between 2 Values"));
        QCOMPARE(child<QLineEdit>(*dialog, "txtValue1")->text(), QStringLiteral("7"));
        QVERIFY(child<QRadioButton>(*dialog, "optSortneither")->isChecked());
        QCOMPARE(child<QRadioButton>(*dialog, "optSortneither")->text(), QStringLiteral("No "));
        // The dialog is not shown in this test, so isVisible would be false for any control.
        // isHidden tells whether the control itself was hidden.
        QVERIFY(child<QLineEdit>(*dialog, "txtValue2")->isHidden());
        QVERIFY(child<QLabel>(*dialog, "lblvalue2")->isHidden());
        QCOMPARE(child<QPlainTextEdit>(*dialog, "txthelp")->toPlainText(),
                 DlgExtended::startHelp());
        QCOMPARE(child<QLabel>(*dialog, "lblFieldType")->text(),
                 QStringLiteral("Column Data Type"));
        QCOMPARE(child<QPushButton>(*dialog, "OKButton")->geometry(),
                 QRect(px(*dialog, 120), px(*dialog, 2400), px(*dialog, 1215), px(*dialog, 375)));
        QCOMPARE(dialog->size(), QSize(px(*dialog, 4710), px(*dialog, 3195)));
    }

    // The type numbers are written out here, so a change in how they map to names fails the test.
    // Zero stands for a type without a name of its own.
    void dataTypeNames()
    {
        QCOMPARE(DlgExtended::dataTypeName(3), QStringLiteral("Numeric"));
        QCOMPARE(DlgExtended::dataTypeName(6), QStringLiteral("Currency"));
        QCOMPARE(DlgExtended::dataTypeName(7), QStringLiteral("Date"));
        QCOMPARE(DlgExtended::dataTypeName(8), QStringLiteral("String"));
        QCOMPARE(DlgExtended::dataTypeName(11), QStringLiteral("Boolean"));
        QCOMPARE(DlgExtended::dataTypeName(0), QStringLiteral("Unknown"));
    }

    // Whether the second value shows depends on picking an operator from the list, not on the text
    // in the box. The test goes through both ways and then checks that a hidden second value stays
    // out of the entry.
    void pickingBetween_showsTheSecondValue_typingDoesNot()
    {
        auto dialog = open(4, 6);
        auto *ops = child<QComboBox>(*dialog, "cmbComparisonOps");
        auto *value2 = child<QLineEdit>(*dialog, "txtValue2");
        ops->setFocus();
        // The list starts on "Equal" at index 0, so six steps down reach "Between 2 Values" at
        // index 6.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(ops, Qt::Key_Down);
        QCOMPARE(ops->currentText(), QStringLiteral("Between 2 Values"));
        QVERIFY(value2->isVisible());
        QVERIFY(child<QLabel>(*dialog, "lblvalue2")->isVisible());
        value2->setText(QStringLiteral("100"));
        // One step further leaves "Between 2 Values", and the second value is hidden again
        // although it holds text.
        QTest::keyClick(ops, Qt::Key_Down);
        QVERIFY(!value2->isVisible());

        // Typed text does not show or hide the second value.
        ops->lineEdit()->clear();
        QTest::keyClicks(ops->lineEdit(), QStringLiteral("Between 2 Values"));
        QVERIFY(!value2->isVisible());

        ops->setCurrentIndex(2); // "Less Than"
        child<QLineEdit>(*dialog, "txtValue1")->setText(QStringLiteral("20"));
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The 100 entered earlier does not appear: the field between 20 and "Less Than" is empty.
        // The N at the front is the choice of no sort.
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("N|6|20||Less Than"));
    }

    // A typed date is changed in two stages: separators become slashes with each key, and the rest
    // is completed when the box loses focus. Because the completion changed what the user typed,
    // the first OK only warns and the second one applies.
    void dateTyped_isMappedAndCompletedWithAMessageOnTheFirstOk()
    {
        auto dialog = open(4, 2);
        QCOMPARE(child<QLineEdit>(*dialog, "txtDataType")->text(), QStringLiteral("Date"));
        auto *value1 = child<QLineEdit>(*dialog, "txtValue1");
        auto *help = child<QPlainTextEdit>(*dialog, "txthelp");
        value1->setFocus();
        // Focus arrives through the event loop, so the check retries until it does.
        QTRY_VERIFY(value1->hasFocus());
        QVERIFY(help->toPlainText().startsWith(QStringLiteral("Value: Text to be filtered")));
        value1->clear();
        QTest::keyClicks(value1, QStringLiteral("1.2.03"));
        QCOMPARE(value1->text(), QStringLiteral("1/2/03"));
        value1->clear();
        QTest::keyClicks(value1, QStringLiteral("1-2-03"));
        QCOMPARE(value1->text(), QStringLiteral("1/2/03"));

        // Moving focus away completes 1/2/03 to 01/02/2003 and sets the flag that the first OK
        // looks at.
        child<QComboBox>(*dialog, "cmbFields")->setFocus();
        QTRY_COMPARE(value1->text(), QStringLiteral("01/02/2003"));
        QVERIFY(dialog->valuesChangedByProgram());
        QCOMPARE(help->toPlainText(), DlgExtended::columnHelp());

        auto *ok = child<QPushButton>(*dialog, "OKButton");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("Your values have been changed by the program\r\n"
                                            "Please check they are correct")});
        QCOMPARE(m_messages->boxes.first().title, kDefaultTitle);
        // The warning uses up the first OK: nothing is pushed, the dialog stays open and the flag
        // is cleared, so the next click goes through without a second box.
        QCOMPARE(m_state->stack.entryCount(), 1);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->valuesChangedByProgram());

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_messages->boxes.size(), 1);
        QCOMPARE(m_state->stack.entryCount(), 2);
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("N|2|01/02/2003||Equal"));
        QCOMPARE(visibleColumn(m_state->ledger, 2), QStringList{"01/02/2003"});
        QCOMPARE(m_state->ledger.CursorRow(), 0);
        QCOMPARE(m_state->ledger.CursorCol(), 0);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // Here the day, month and separators are already in full form and only the year grows, from 03
    // to 2003. That raises no warning, so a single OK is enough.
    void twoDigitYear_isCompletedWithoutAMessage()
    {
        auto dialog = open(4, 2);
        auto *value1 = child<QLineEdit>(*dialog, "txtValue1");
        value1->setFocus();
        QTRY_VERIFY(value1->hasFocus());
        value1->setText(QStringLiteral("01/02/03"));
        child<QRadioButton>(*dialog, "OptSortDesc")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        QVERIFY(m_messages->boxes.isEmpty());
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("D|2|01/02/2003||Equal"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // Dots and dashes typed in the second value stay as they are, where the first value would turn
    // them into slashes.
    void secondValue_isNotMapped()
    {
        auto dialog = open(4, 2);
        auto *ops = child<QComboBox>(*dialog, "cmbComparisonOps");
        ops->setFocus();
        QCOMPARE(child<QPlainTextEdit>(*dialog, "txthelp")->toPlainText(),
                 DlgExtended::comparisonHelp());
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(ops, Qt::Key_Down);
        auto *value2 = child<QLineEdit>(*dialog, "txtValue2");
        value2->setFocus();
        QTest::keyClicks(value2, QStringLiteral("1.2-03"));
        QCOMPARE(value2->text(), QStringLiteral("1.2-03"));
    }

    // The dialog finds its column by title and takes the first that matches. Opened on column 7,
    // it therefore shows the type of column 3 and records column 3, and "inv2" finds "INV2"
    // because case is ignored.
    void sameTitleTwice_usesTheFirstColumn()
    {
        auto dialog = open(4, 7); // the second "Reference", numeric
        QCOMPARE(child<QComboBox>(*dialog, "cmbFields")->currentText(),
                 QStringLiteral("Reference"));
        QCOMPARE(child<QLineEdit>(*dialog, "txtDataType")->text(), QStringLiteral("String"));
        child<QLineEdit>(*dialog, "txtValue1")->setText(QStringLiteral("inv2"));
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("N|3|inv2||Equal"));
        QCOMPARE(visibleColumn(m_state->ledger, 3), QStringList{"INV2"});
    }

    // OK records the key of the column picked: once the columns stand as loaded again,
    // a replay filters the same column.
    void okOnAMovedColumn_recordsItsKey()
    {
        // The columns now run Description, Date, Reference, so Description is clicked and recorded
        // at position 2.
        m_state->ledger.MoveColumn(4, 2); // Description first
        auto dialog = open(4, 2);
        QCOMPARE(child<QComboBox>(*dialog, "cmbFields")->currentText(),
                 QStringLiteral("Description"));
        child<QLineEdit>(*dialog, "txtValue1")->setText(QStringLiteral("seed"));
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("N|2|seed||Equal"));

        // With the columns back in place, position 2 is Date again. The replay still filters
        // Description, which it can only find through the recorded key.
        m_state->ledger.MoveColumn(2, 4);
        applyFilterSort(m_state->context);
        QCOMPARE(visibleColumn(m_state->ledger, 3), QStringList{"INV3"});
        QCOMPARE(m_state->filterCaption, QStringLiteral("Filtered on: Description=SEED  "));
    }

    // A sort is chosen before cancelling, so there is a change to throw away. The caption row 2
    // staying hidden and the totals count of 0 show that nothing was applied.
    void cancel_changesNothing()
    {
        auto dialog = open(4, 3);
        child<QRadioButton>(*dialog, "optSortAsc")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(*dialog, "CancelButton"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_state->stack.entryCount(), 1);
        QCOMPARE(visibleColumn(m_state->ledger, 3), (QStringList{"INV1", "INV2", "INV3"}));
        QVERIFY(m_state->ledger.RowHidden(2));
        QCOMPARE(m_state->totalsComputed, 0);
    }

    // The field box can be typed in, so its text may name no column. The type box follows the
    // typing, and OK refuses with one message and leaves the stack alone.
    void unknownColumn_isRefusedAndTheDialogStays()
    {
        auto dialog = open(4, 3);
        auto *fields = child<QComboBox>(*dialog, "cmbFields");
        fields->lineEdit()->clear();
        QTest::keyClicks(fields->lineEdit(), QStringLiteral("Nope"));
        QCOMPARE(child<QLineEdit>(*dialog, "txtDataType")->text(), QStringLiteral("Unknown"));
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral(
                     "There is no column called 'Nope'. Please pick a column from the list.")});
        QCOMPARE(m_state->stack.entryCount(), 1);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->result() != int(QDialog::Accepted));

        // Typing a real title makes OK go on.
        fields->lineEdit()->clear();
        QTest::keyClicks(fields->lineEdit(), QStringLiteral("Amount"));
        QCOMPARE(child<QLineEdit>(*dialog, "txtDataType")->text(), QStringLiteral("Numeric"));
        QTest::mouseClick(child<QPushButton>(*dialog, "OKButton"), Qt::LeftButton);
        // The first value is still "INV1", taken from the cell first clicked. Changing the column
        // to Amount does not replace it.
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("N|6|INV1||Equal"));
    }

    // Collapsed, the dialog ends above the help text, which is hidden rather than cut
    // off at the bottom edge; expanded, the whole help text shows.
    void help_togglesTheHeightAndTheHelpText()
    {
        // The two heights are 3195 and 7110 twips, which at 96 dpi make 213 and 474 pixels.
        auto dialog = open(4, 3);
        auto *help = child<QPushButton>(*dialog, "Cmdhelp");
        auto *text = child<QPlainTextEdit>(*dialog, "txthelp");
        QCOMPARE(dialog->height(), px(*dialog, 3195));
        QVERIFY(!text->isVisible());
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(help->text(), QStringLiteral("Hide Help"));
        QCOMPARE(dialog->height(), px(*dialog, 7110));
        QVERIFY(text->isVisible());
        QVERIFY(dialog->rect().contains(text->geometry()));
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(help->text(), QStringLiteral("Help"));
        QCOMPARE(dialog->height(), px(*dialog, 3195));
        QVERIFY(!text->isVisible());
        const QStringList lines = DlgExtended::valueHelp().split(QStringLiteral("\r\n"));
        // Splitting on the line ends yields one more piece than there are lines, as the text ends
        // with CR LF and an empty piece follows it.
        QCOMPARE(lines.size(), 12); // eleven lines, each ended by CR LF
        QVERIFY(lines[1].isEmpty() && lines[6].isEmpty());
        QCOMPARE(lines[10], QStringLiteral("'? Feed' [matches with] 'A Feed', 'B Feed'"));
    }

    // Goes through the command that opens the dialog, with a responder acting as the user. The
    // responder has to exist before showSortFilterOptions is called, because it presses OK while
    // that call is still running.
    void shownThroughTheDialogSeam_okAppliesOnTopOfTheView()
    {
        m_state->context.menuRow = 4;
        m_state->context.menuCol = 6;
        test::DialogResponder responder([](QDialog &dialog) {
            child<QRadioButton>(dialog, "OptSortDesc")->setChecked(true);
            auto *ops = child<QComboBox>(dialog, "cmbComparisonOps");
            ops->setCurrentIndex(4);
            child<QLineEdit>(dialog, "txtValue1")->setText(QStringLiteral("0"));
            child<QPushButton>(dialog, "OKButton")->click();
            return dialog.result();
        });
        m_state->context.ledgerMenuRow = 4;
        m_state->context.ledgerMenuCol = 6;
        QCOMPARE(showSortFilterOptions(m_state->context, nullptr), int(QDialog::Accepted));
        QCOMPARE(responder.shown, 1);
        QCOMPARE(m_state->stack.entryText(2), QStringLiteral("D|6|0||Greater Than"));
        // Above 0 leaves 12.50 and 30 and drops -4, and the descending sort puts 30 first. Filter
        // and sort come from one entry, so the totals are computed once.
        QCOMPARE(visibleColumn(m_state->ledger, 6), (QStringList{"30", "12.50"}));
        QCOMPARE(m_state->ledger.TextMatrix(2, 2),
                 QStringLiteral("Sorted on: Amount(DESC)       Filtered on: Amount>0  "));
        QCOMPARE(m_state->totalsComputed, 1);
    }
};

QTEST_MAIN(TestDlgExtended)
#include "tst_dlgextended.moc"
