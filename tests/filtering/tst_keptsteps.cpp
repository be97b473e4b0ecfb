// The steps that going back takes off the ledger's stack: kept with what they did,
// applied again through the stack's own push and application, and let go once another
// step is taken.
#include "filtering/commands.h"
#include "filtering/keptsteps.h"
#include "ledgerfixture.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::filtering;
using tabulo::test::LedgerState;
using tabulo::test::visibleColumn;
using tabulo::test::wholeColumn;

namespace {

// The sample ledger, its kept steps following its context, and three steps to take: the
// diesel lines left out, a sort on Amount descending, the lines of 10.5 kept.
struct KeptLedger : LedgerState
{
    KeptSteps kept;

    KeptLedger()
    {
        kept.follow(context);
        test::fillSampleLedger(ledger);
    }

    void takeThreeSteps()
    {
        rightClick(4, 3); // "Diesel"
        filterExField_Click(context);
        rightClick(5, 4);
        sortdesc_Click(context);
        rightClick(rowOf("10.50"), 4);
        filterField_Click(context);
    }

    int rowOf(const QString &amount) const
    {
        for (int row = 4; row < ledger.Rows(); ++row) {
            if (!ledger.RowHidden(row) && ledger.TextMatrix(row, 4) == amount)
                return row;
        }
        return -1;
    }

    // What the grid shows: its rows in order with the hidden ones marked, the captions
    // and the stack.
    QStringList view() const
    {
        QStringList out = wholeColumn(ledger, 3);
        for (int row = 4; row < ledger.Rows(); ++row)
            out[row - 4] += ledger.RowHidden(row) ? QStringLiteral("(h)") : QString();
        out << ledger.TextMatrix(2, 2);
        for (int slot = 1; slot <= stack.entryCount(); ++slot)
            out << stack.entryText(slot);
        return out;
    }

    QStringList keptTexts() const
    {
        QStringList texts;
        for (const KeptSteps::Step &step : kept.steps())
            texts << step.entry.toText() + QLatin1Char('@') + step.entry.columnKey;
        return texts;
    }
};

} // namespace

class TestKeptSteps final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Back twice keeps both steps, the one taken off first standing last; applying them
    // again gives the grid, captions and stack of the original steps, and what each did.
    void goneBackFrom_thenAppliedAgain_givesTheSameGrid()
    {
        KeptLedger s;
        s.takeThreeSteps();
        const QStringList original = s.view();
        QCOMPARE(visibleColumn(s.ledger, 4), (QStringList{"10.5", "10.50"}));

        filterBackClick(s.context);
        filterBackClick(s.context);
        QCOMPARE(s.stack.entryCount(), 2);
        QCOMPARE(s.keptTexts(), (QStringList{"D|4|||@4", " |4|10.50||Equal@4"}));
        // What each did the last time, for the panel to show.
        QCOMPARE(s.kept.steps()[0].applied.index, 3);
        QCOMPARE(s.kept.steps()[1].applied.removed, 1);
        QCOMPARE(s.kept.steps()[1].applied.shownBefore, 3);
        QCOMPARE(visibleColumn(s.ledger, 3), (QStringList{"Pig feed", "Pig feeder", "Seed"}));

        reapplyKeptSteps(s.context, s.kept, 1);
        QCOMPARE(s.stack.entryCount(), 3);
        QCOMPARE(s.keptTexts(), QStringList{" |4|10.50||Equal@4"});
        reapplyKeptSteps(s.context, s.kept, 5); // more than are kept: all of them
        QVERIFY(s.kept.empty());
        QCOMPARE(s.view(), original);
    }

    // Remove All Filters keeps every step after the base; a Back after that keeps its
    // step in front of them, so that the kept steps always follow from what is shown.
    void removeAllThenBack_keepsEveryStepInOrder()
    {
        KeptLedger s;
        s.takeThreeSteps();
        const QStringList original = s.view();
        removeAllfilter_Click(s.context);
        const QStringList all = s.keptTexts();
        QCOMPARE(all, (QStringList{" |3|Diesel||Not Equal@3", "D|4|||@4", " |4|10.50||Equal@4"}));
        QCOMPARE(visibleColumn(s.ledger, 3).size(), 5);
        reapplyKeptSteps(s.context, s.kept, 1);
        filterBackClick(s.context);
        QCOMPARE(s.keptTexts(), all);
        reapplyKeptSteps(s.context, s.kept, 3);
        QCOMPARE(s.view(), original);
    }

    // A column moved after going back: the kept steps are applied again on their
    // columns where they stand now, and each is still known as the kept one.
    void columnsMovedMeanwhile_theStepsFollowTheirColumns()
    {
        KeptLedger s;
        s.takeThreeSteps();
        const QStringList names = visibleColumn(s.ledger, 3);
        filterBackClick(s.context);
        filterBackClick(s.context);
        s.ledger.MoveColumn(4, 2); // Amount first, then Date and Name
        QCOMPARE(s.ledger.TextMatrix(3, 2), QStringLiteral("Amount"));
        reapplyKeptSteps(s.context, s.kept, 1);
        QCOMPARE(s.keptTexts(), QStringList{" |4|10.50||Equal@4"});
        const QString caption = s.ledger.TextMatrix(2, 2);
        QVERIFY2(caption.startsWith(QStringLiteral("Sorted on: Amount(DESC)")) &&
                     caption.contains(QStringLiteral("Filtered on: Name<>DIESEL")),
                 qPrintable(caption));
        reapplyKeptSteps(s.context, s.kept, 1);
        QVERIFY(s.kept.empty());
        QCOMPARE(visibleColumn(s.ledger, 4), names);
    }

    // A new step lets the kept ones go, unless it is the first of them taken again by
    // hand: then the others stay kept.
    void aNewStep_letsTheKeptStepsGo()
    {
        KeptLedger s;
        s.takeThreeSteps();
        filterBackClick(s.context);
        filterBackClick(s.context);
        s.rightClick(5, 4);
        sortdesc_Click(s.context); // the first kept step, by hand
        QCOMPARE(s.keptTexts(), QStringList{" |4|10.50||Equal@4"});
        s.rightClick(4, 2);
        sortasc_Click(s.context); // another step
        QVERIFY(s.kept.empty());
        // A replay (Back) keeps only what it takes off.
        filterBackClick(s.context);
        QCOMPARE(s.keptTexts(), QStringList{"A|2|||@2"});
        // A ledger loaded afresh keeps nothing.
        s.kept.clear();
        QVERIFY(s.kept.empty());
        reapplyKeptSteps(s.context, s.kept, 1);
        QCOMPARE(s.stack.entryCount(), 3);
    }
};

QTEST_MAIN(TestKeptSteps)
#include "tst_keptsteps.moc"
