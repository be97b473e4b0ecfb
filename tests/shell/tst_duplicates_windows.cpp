// The Possible Duplicates window through the real windows: the Analyse menu's entry and
// when it is on, a check of a small ledger with planted duplicates among similar lines
// that are not, the step that keeps every group's lines and the step of one group (lines,
// caption, panel, Back), and a "not a duplicate" mark kept across a new run of the
// program and dropped when its group gains a line.
#include "examplewindows.h"
#include "export/workbookfolder.h"
#include "grid/gridrows.h"
#include "printing/printpreview.h"
#include "reports/reportshost.h"
#include "shell/duplicaterulesdialog.h"
#include "shell/duplicateswindow.h"
#include "shell/sourceviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace tabulo;
using namespace tabulo::test;

namespace {

constexpr int kAmountCol = 5; // Date, Supplier, Reference, Amount from column 2

const QByteArray kHead = "Supplier payments Jan 2026,,,,,,\r\n"
                         "NLDETAIL\r\n"
                         "$||||,$||||,D|dd/mm/yyyy|||,$||||,$||||,\"#|#,##0.00|||T\"\r\n"
                         "Code,Report columns,Date,Supplier,Reference,Amount\r\n";

// Date, supplier, reference, amount. The planted duplicates under "the same supplier and
// amount within 7 days": Acme's 250.00 on the 2nd and the 6th (the 14th is 8 days after
// the 6th), and Cole's three 40.00 on the 20th to 22nd. Beta's 250.00 is another
// supplier's amount, Beta's 99.99 and 100.00 are 0.01 apart.
const QList<QStringList> kLines{
    {"02/01/2026", "Acme", "A-100", "250.00"}, {"06/01/2026", "Acme", "A-101", "250.00"},
    {"14/01/2026", "Acme", "A-102", "250.00"}, {"03/01/2026", "Beta", "B-7", "250.00"},
    {"10/01/2026", "Beta", "B-8", "99.99"},    {"12/01/2026", "Beta", "B-9", "100.00"},
    {"20/01/2026", "Cole", "C-1", "40.00"},    {"21/01/2026", "Cole", "C-2", "40.00"},
    {"22/01/2026", "Cole", "C-3", "40.00"},    {"25/01/2026", "Dean", "D-5", "75.00"}};

// The planted groups, as indexes into the lines, in file order, and what their lines
// agree on: the supplier, the amount by its value, the chain's first date.
const QList<QList<int>> kGroups{{0, 1}, {6, 7, 8}};
const QStringList kAgreeOn{"Acme, 250, 02/01/2026", "Cole, 40, 20/01/2026"};

std::int64_t cents(const QString &amount)
{
    const qsizetype dot = amount.indexOf(QLatin1Char('.'));
    return amount.left(dot).toLongLong() * 100 + amount.mid(dot + 1).toLongLong();
}

QString money(std::int64_t cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// What a group of lines puts at risk: every line's amount but the first's.
std::int64_t atRisk(const QList<int> &group)
{
    std::int64_t sum = 0;
    for (qsizetype i = 1; i < group.size(); ++i)
        sum += cents(kLines[group[i]][3]);
    return sum;
}

// The shown lines' amounts, top to bottom.
QStringList shownAmounts(const GridModel &ledger)
{
    QStringList out;
    for (int r = kFirstDataRow; r < ledger.Rows(); ++r) {
        if (!ledger.RowHidden(r))
            out << ledger.TextMatrix(r, kAmountCol);
    }
    return out;
}

QStringList amountsOf(const QList<int> &lines)
{
    QStringList out;
    for (const int k : lines)
        out << kLines[k][3];
    return out;
}

} // namespace

class TestDuplicatesWindows final : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    GridModel &ledger() { return analysis().VSFlexGridL3(); }

    bool startWith(const QList<QStringList> &lines)
    {
        QFile file(m_run->path(QStringLiteral("ledgers/payments.csv")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(kHead);
        for (const QStringList &line : lines)
            file.write("4000,|10|," + line.join(QLatin1Char(',')).toUtf8() + "\r\n");
        file.close();
        return m_run->startLedger(QStringLiteral("payments.csv"));
    }

    QAction *menuEntry()
    {
        Q_EMIT m_run->main->menu(QStringLiteral("analyse"))->aboutToShow();
        return m_run->main->menuItem(QStringLiteral("possibleDuplicates"));
    }

    // Runs the check with the within-days rule alone, as the dialog's presets give it
    // (days: the days the dialog must show; setDays: changed to these before it runs).
    DuplicatesWindow *check(int days = 7, int setDays = -1)
    {
        DialogResponder responder([days, setDays](QDialog &dialog) {
            auto *rules = qobject_cast<DuplicateRulesDialog *>(&dialog);
            if (!rules)
                return int(QDialog::Rejected);
            rules->ruleOn(duplicates::RuleKind::SameValues)->setChecked(false);
            rules->ruleOn(duplicates::RuleKind::Reference)->setChecked(false);
            if (!rules->ruleOn(duplicates::RuleKind::WithinDays)->isChecked() ||
                rules->supplier()->currentText() != QLatin1String("Supplier") ||
                rules->withinAmount()->currentText() != QLatin1String("Amount") ||
                rules->dateColumn()->currentText() != QLatin1String("Date") ||
                rules->days()->value() != days)
                return int(QDialog::Rejected);
            if (setDays >= 0)
                rules->days()->setValue(setDays);
            rules->accept();
            return rules->result();
        });
        QAction *entry = menuEntry();
        if (!entry || !entry->isEnabled())
            return nullptr;
        entry->trigger();
        if (responder.shown != 1)
            return nullptr;
        for (QMdiSubWindow *sub : m_run->main->mdiArea()->subWindowList()) {
            if (auto *window = qobject_cast<DuplicatesWindow *>(sub->widget()))
                return window;
        }
        return nullptr;
    }

    void activate(QWidget *window)
    {
        m_run->main->mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    }

private Q_SLOTS:
    void init() { m_run = std::make_unique<ExampleWindows>(); }
    void cleanup() { m_run.reset(); }

    void theEntryFollowsTieOutAndNeedsLedgerLines()
    {
        QVERIFY(startWith(kLines));
        QMenu *menu = m_run->main->menu(QStringLiteral("analyse"));
        const QList<QAction *> items = menu->actions();
        const qsizetype at = items.indexOf(menuEntry());
        QVERIFY(at > 0);
        QCOMPARE(items[at - 1], m_run->main->menuItem(QStringLiteral("tieOutReport")));
        QCOMPARE(items[at]->text(), QStringLiteral("Possible &Duplicates"));
        QVERIFY(menuEntry()->isEnabled());
        // Off the ledger page, or with no line shown, there is nothing to check.
        QVERIFY(analysis().selectPage(reports::Page::Wait));
        QVERIFY(!menuEntry()->isEnabled());
        QVERIFY(analysis().selectPage(reports::Page::Ledger));
        for (int r = kFirstDataRow; r < ledger().Rows(); ++r)
            ledger().setRowHidden(r, true);
        QVERIFY(!menuEntry()->isEnabled());
    }

    void theGroupsAndTheirStepsAndBack()
    {
        QVERIFY(startWith(kLines));
        DuplicatesWindow *window = check();
        QVERIFY(window);
        // The groups worked out from the planted lines.
        QTreeWidget *list = window->groupList();
        QCOMPARE(list->topLevelItemCount(), int(kGroups.size()));
        std::int64_t whole = 0;
        int lines = 0;
        for (int g = 0; g < kGroups.size(); ++g) {
            const QList<int> &group = kGroups[g];
            QTreeWidgetItem *item = list->topLevelItem(g);
            QCOMPARE(item->text(0), QStringLiteral("Supplier, Amount within 7 days"));
            QCOMPARE(item->text(1), kAgreeOn[g]);
            QCOMPARE(item->text(2), QString::number(group.size()));
            QCOMPARE(item->text(3), money(atRisk(group)));
            whole += atRisk(group);
            lines += int(group.size());
        }
        QCOMPARE(window->summaryLabel()->text(),
                 QStringLiteral("2 groups of possible duplicates, %1 lines: %2 at risk")
                     .arg(lines)
                     .arg(money(whole)));
        // The print and the sheet take the same rows.
        QCOMPARE(window->listGrid().Rows(), kFirstDataRow + int(kGroups.size()));
        QCOMPARE(window->listGrid().TextMatrix(kFirstDataRow + 1, 5), money(atRisk(kGroups[1])));

        // Show these lines: every group's lines, in file order.
        const QStringList all = shownAmounts(ledger());
        QTest::mouseClick(window->showLinesButton(), Qt::LeftButton);
        QCOMPARE(shownAmounts(ledger()), amountsOf({0, 1, 6, 7, 8}));
        QCOMPARE(
            analysis().state().filterCaption,
            QStringLiteral("Filtered on: Possible duplicates: Supplier, Amount within 7 days  "));
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 2);

        // Enter on the second group: its lines alone; a double-click on the first puts
        // that group in its place rather than narrowing the ledger to nothing.
        activate(window);
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(shownAmounts(ledger()), amountsOf(kGroups[1]));
        QVERIFY(analysis().state().filterCaption.contains(QStringLiteral(
            "Possible duplicates: Supplier, Amount within 7 days: Cole, 40, 20/01/2026")));
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 3);
        activate(window);
        const QRect first = list->visualItemRect(list->topLevelItem(0));
        // The two clicks of a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(shownAmounts(ledger()), amountsOf(kGroups[0]));
        QCOMPARE(m_run->main->state().filterStack.entryCount(), 3);

        // An ordinary step: the panel lists it, and Back undoes it step by step.
        analysis().sources().setStepsPanelShown(true);
        QTRY_VERIFY(analysis().sources().stepsPanel()->isVisible());
        QVERIFY(analysis().sources().stepsPanel()->toPlainText().contains(
            QStringLiteral("Possible duplicates: Supplier, Amount within 7 days: Acme")));
        activate(&analysis());
        m_run->main->toolbarClick(int(MainButton::Back));
        QCOMPARE(shownAmounts(ledger()), amountsOf({0, 1, 6, 7, 8}));
        m_run->main->toolbarClick(int(MainButton::Back));
        // Every line is back (in the order the stack's replay leaves them, as after any
        // step).
        QStringList back = shownAmounts(ledger());
        back.sort();
        QStringList every = all;
        every.sort();
        QCOMPARE(back, every);
        QCOMPARE(analysis().state().filterCaption, QStringLiteral("Filtered on: "));
    }

    // The days adjusted: Acme's payments 4 days apart no longer chain, Cole's daily ones
    // still do; the next run of the program offers the days as they were left.
    void theRulesAreRememberedForTheReportType()
    {
        QVERIFY(startWith(kLines));
        DuplicatesWindow *window = check(7, 3);
        QVERIFY(window);
        QCOMPARE(window->groupList()->topLevelItemCount(), 1);
        QCOMPARE(window->groupList()->topLevelItem(0)->text(0),
                 QStringLiteral("Supplier, Amount within 3 days"));
        QCOMPARE(window->groupList()->topLevelItem(0)->text(1), kAgreeOn[1]);
        QVERIFY(startWith(kLines));
        QVERIFY(check(3));
    }

    void aMarkIsKeptUntilTheGroupGainsALine()
    {
        QVERIFY(startWith(kLines));
        DuplicatesWindow *window = check();
        QVERIFY(window);
        // Cole's three payments marked "not a duplicate" (a standing order, say).
        window->groupList()->setCurrentItem(window->groupList()->topLevelItem(1));
        QTest::mouseClick(window->markButton(), Qt::LeftButton);
        QCOMPARE(window->groupList()->topLevelItemCount(), 1);
        QCOMPARE(window->summaryLabel()->text(),
                 QStringLiteral("1 group of possible duplicates, 2 lines: %1 at risk")
                     .arg(money(atRisk(kGroups[0]))));
        // Asked for, the marked group shows, marked; its step keeps it.
        window->showMarkedBox()->setChecked(true);
        QCOMPARE(window->groupList()->topLevelItemCount(), 2);
        QCOMPARE(window->groupList()->topLevelItem(1)->text(4), QStringLiteral("not a duplicate"));
        window->showMarkedBox()->setChecked(false);
        // The steps replay without the marked group.
        QTest::mouseClick(window->showLinesButton(), Qt::LeftButton);
        QCOMPARE(shownAmounts(ledger()), amountsOf(kGroups[0]));

        // A new run of the program: the mark is still there.
        QVERIFY(startWith(kLines));
        window = check();
        QVERIFY(window);
        QCOMPARE(window->groupList()->topLevelItemCount(), 1);
        QCOMPARE(window->groupList()->topLevelItem(0)->text(1), kAgreeOn[0]);

        // Cole's group gains a fourth payment: it shows again.
        QList<QStringList> more = kLines;
        more << QStringList{"23/01/2026", "Cole", "C-4", "40.00"};
        QVERIFY(startWith(more));
        window = check();
        QVERIFY(window);
        QCOMPARE(window->groupList()->topLevelItemCount(), 2);
        QCOMPARE(window->groupList()->topLevelItem(1)->text(2), QStringLiteral("4"));
        QCOMPARE(window->groupList()->topLevelItem(1)->text(4), QString());
    }

    // The list prints through the program's print path with the ledger's trail under it,
    // exports as a workbook sheet and follows Reduce Font Size.
    void theListPrintsExportsAndShrinks()
    {
        QVERIFY(startWith(kLines));
        DuplicatesWindow *window = check();
        QVERIFY(window);
        activate(window);
        const int before = int(m_run->main->mdiArea()->subWindowList().size());
        m_run->messages.answers << MsgResult::Yes; // the preview, not the printer
        m_run->main->forwardToActiveWindow(QStringLiteral("printMethod"));
        QTRY_COMPARE(int(m_run->main->mdiArea()->subWindowList().size()), before + 1);
        auto *preview = qobject_cast<printing::frmPrintPreview *>(
            m_run->main->mdiArea()->activeSubWindow()->widget());
        QVERIFY(preview);
        const QList<QStringList> trail =
            analysis().sources().accountFor(reports::Page::Ledger).rows();
        QVERIFY(!trail.isEmpty());
        QCOMPARE(preview->document().definition().endNotes, trail);

        activate(window);
        const double size = window->groupList()->font().pointSizeF();
        m_run->main->forwardToActiveWindow(QStringLiteral("reduceFontSize"));
        QCOMPARE(window->groupList()->font().pointSizeF(), size - 1);

        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed: the workbook cannot be read back");
        qputenv("TABULO_SPREADSHEET", "true");
        const QDateTime written = QDateTime::currentDateTime().addSecs(-1);
        m_run->main->forwardToActiveWindow(QStringLiteral("exportMethod"));
        qunsetenv("TABULO_SPREADSHEET");
        const QString xlsx = test::workbookWrittenSince(written);
        QVERIFY(!xlsx.isEmpty());
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/*")});
        QVERIFY(unzip.waitForFinished(30000));
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        for (const QString &agree : kAgreeOn)
            QVERIFY2(xml.contains(agree), qPrintable(agree));
        QVERIFY(xml.contains(QStringLiteral("2 groups of possible duplicates")));
    }
};

QTEST_MAIN(TestDuplicatesWindows)
#include "tst_duplicates_windows.moc"
