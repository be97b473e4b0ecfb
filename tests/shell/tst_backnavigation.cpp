/*
 * Checks which step back `tabulo::backOutcome` picks, from the page shown, the current tab, a
 * ledger-only flag and a count of entries. Each table row pairs those inputs with the expected
 * kind and page, and one slot compares both together. No window is needed, as the decision takes
 * plain values.
 */
#include "shell/backnavigation.h"

#include <QTest>

using namespace tabulo;

namespace tabulo {
// QCOMPARE finds this overload by argument-dependent lookup, so it must stay in namespace tabulo.
// The kind's integer value indexes the names, so their order must follow the enum. QTest frees the
// returned copy.
char *toString(const BackOutcome &outcome)
{
    static const char *const kinds[] = {"Nothing", "UndoLedgerStep", "DisableBack", "SelectPage"};
    const QByteArray text =
        QByteArray(kinds[int(outcome.kind)]) + " page " + QByteArray::number(outcome.page);
    return qstrdup(text.constData());
}
} // namespace tabulo

Q_DECLARE_METATYPE(tabulo::BackOutcome::Kind)

class TestBackNavigation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backOutcome_data()
    {
        using Kind = BackOutcome::Kind;
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("currentTab");
        QTest::addColumn<bool>("ledgerOnly");
        QTest::addColumn<int>("entries");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("newPage");
        QTest::newRow("ledger with steps") << 3 << 2 << false << 3 << Kind::UndoLedgerStep << -1;
        QTest::newRow("ledger-only with a step")
            << 3 << 1 << true << 2 << Kind::UndoLedgerStep << -1;
        QTest::newRow("ledger to level 2") << 3 << 2 << false << 1 << Kind::SelectPage << 2;
        // With one entry left, page 3 goes back to the current tab, here 8.
        QTest::newRow("ledger to level 1/2") << 3 << 8 << false << 1 << Kind::SelectPage << 8;
        QTest::newRow("ledger-only, base entry only")
            << 3 << 1 << true << 1 << Kind::DisableBack << -1;
        // Off the ledger its steps stay for when it is shown again.
        QTest::newRow("level 2 keeps the steps") << 2 << 2 << false << 2 << Kind::SelectPage << 1;
        QTest::newRow("level 1/2") << 8 << 2 << false << 1 << Kind::SelectPage << 1;
        // Off the ledger the current tab is ignored: it is 8, yet page 1 is expected.
        QTest::newRow("level 2") << 2 << 8 << false << 1 << Kind::SelectPage << 1;
        QTest::newRow("level 1") << 1 << 1 << false << 1 << Kind::Nothing << -1;
        QTest::newRow("setup page") << 0 << 1 << false << 1 << Kind::Nothing << -1;
        QTest::newRow("report data") << 5 << 1 << false << 1 << Kind::SelectPage << 4;
    }
    void backOutcome()
    {
        QFETCH(int, page);
        QFETCH(int, currentTab);
        QFETCH(bool, ledgerOnly);
        QFETCH(int, entries);
        QFETCH(BackOutcome::Kind, kind);
        QFETCH(int, newPage);
        // The inner parentheses stop the macro from splitting its arguments at the comma in the
        // braces.
        QCOMPARE(tabulo::backOutcome(page, currentTab, ledgerOnly, entries),
                 (BackOutcome{kind, newPage}));
    }
};

QTEST_GUILESS_MAIN(TestBackNavigation)
#include "tst_backnavigation.moc"
