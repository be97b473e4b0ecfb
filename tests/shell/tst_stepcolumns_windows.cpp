// Filter steps that stay on their columns, through the real windows: steps taken on a
// small ledger, a layout chosen from the Layouts menu (one that moves the columns, one
// that keeps them in place) or "Display All Columns" between them, then Back, "Remove
// Last Filter" or a click on an earlier step. Each step replays on the column it was
// taken on: the lines, the caption row, the totals and the steps panel are those of the
// same steps taken with the columns as loaded.
#include "examplewindows.h"
#include "shell/buttonbar.h"
#include "shell/sourceviews.h"

#include <QMenu>

using namespace tabulo;
using test::ExampleWindows;

namespace {

// Two Smith lines, three of 100.00, the dates out of file order.
const QByteArray kLedger = "Step test ledger,,,,,,\r\n"
                           "STEPTEST\r\n"
                           "$||||,$||||,D|dd/mm/yyyy|||,$||||,\"#|#,##0.00|||T\",$||||\r\n"
                           "Code,Report columns,Date,Name,Amount,Reference\r\n"
                           "4000,,05/01/2026,Smith,100.00,R1\r\n"
                           "4000,,02/01/2026,Jones,100.00,R2\r\n"
                           "4000,,04/01/2026,Brown,250.00,R3\r\n"
                           "4000,,01/01/2026,Smith,40.00,R4\r\n"
                           "4000,,03/01/2026,Patel,100.00,R5\r\n"
                           "4000,,06/01/2026,Jones,75.00,R6\r\n";

// The amounts of the lines by reference, for the totals.
const QHash<QString, double> kAmounts{{"R1", 100.0}, {"R2", 100.0}, {"R3", 250.0},
                                      {"R4", 40.0},  {"R5", 100.0}, {"R6", 75.0}};

// The columns' keys are their positions as loaded: Date 2, Name 3, Amount 4, Reference 5.
// "Moved" puts Amount first, then Date, Name and Reference, so that Name's old place
// holds Date and Date's holds Amount; "In place" leaves every column where it is and
// hides Reference.
const QByteArray kMovedLayout = "0\xAC"
                                "4>2|0\xAC"
                                "2>3|0\xAC"
                                "3>4|0\xAC"
                                "5>5";
const QByteArray kInPlaceLayout = "0\xAC"
                                  "2>2|0\xAC"
                                  "3>3|0\xAC"
                                  "4>4|1\xAC"
                                  "5>5";

// What the ledger page shows.
struct StepView
{
    QStringList lines; // the references of the shown lines, top to bottom
    QString caption;
    QStringList totals;
    QStringList panel; // each step: its words, the lines kept and removed, the amount removed
    bool operator==(const StepView &) const = default;
};

// A change of the columns between two steps.
enum class Columns { AsLoaded, Moved, InPlace, DisplayAll };

// How the last step is undone.
enum class Undo { Back, RemoveLastFilter, PanelClick };

} // namespace

Q_DECLARE_METATYPE(Columns)
Q_DECLARE_METATYPE(Undo)

namespace QTest {
template <> char *toString(const StepView &t)
{
    return qstrdup(
        qPrintable(QStringLiteral("lines %1 | caption \"%2\" | totals %3 | panel %4")
                       .arg(t.lines.join(QLatin1Char(' ')), t.caption,
                            t.totals.join(QLatin1Char(' ')), t.panel.join(QStringLiteral(" / ")))));
}
} // namespace QTest

class StepColumnsWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    GridModel &ledger() { return analysis().VSFlexGridL3(); }
    PopMenu &menu() { return *m_run->main->popmenu(); }
    QString ledgerPath() { return m_run->path(QStringLiteral("steps.csv")); }

    bool start()
    {
        QFile file(ledgerPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(kLedger) != kLedger.size())
            return false;
        file.close();
        return m_run->writeStore({"h", "h", "[STEPTEST][0][Moved]", kMovedLayout,
                                  "[STEPTEST][1][In place]", kInPlaceLayout}) &&
               m_run->start({ledgerPath(), QStringLiteral("3")}) && analysis().CurrTab() == 3;
    }

    int column(const char *heading)
    {
        return ExampleWindows::columnOf(ledger(), QLatin1String(heading));
    }

    // The shown line of a reference.
    int lineOf(const QString &reference)
    {
        return ExampleWindows::findRow(ledger(), column("Reference"), reference);
    }

    // A right-click on the cell of a line's column, wherever the column stands now,
    // then the item chosen from the menu that opened.
    bool choose(const QString &reference, const char *heading, const char *item)
    {
        const int row = lineOf(reference);
        const int col = column(heading);
        return row >= 0 && col >= 0 && m_run->chooseFromMenu(ledger(), row, col, item);
    }

    bool arrange(Columns columns)
    {
        switch (columns) {
        case Columns::AsLoaded:
            return true;
        case Columns::Moved:
            m_run->main->layoutSlot(0)->trigger();
            return column("Amount") == 2 && column("Name") == 4;
        case Columns::InPlace:
            m_run->main->layoutSlot(1)->trigger();
            return column("Name") == 3 && ledger().ColHidden(column("Reference"));
        case Columns::DisplayAll:
            m_run->main->udl()->findChild<QAction *>(QStringLiteral("DisplayAll"))->trigger();
            return column("Date") == 2 && column("Amount") == 4;
        }
        return false;
    }

    bool undo(Undo how, int entries)
    {
        switch (how) {
        case Undo::Back:
            m_run->main->tbMain()->button(8)->trigger();
            return true;
        case Undo::RemoveLastFilter:
            return choose(shownLines().value(0), "Name", "filterBack");
        case Undo::PanelClick: {
            FilterStepsPanel *panel = analysis().sources().stepsPanel();
            const QRect step = panel->stepRect(entries - 1);
            if (step.isEmpty())
                return false;
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, step.center());
            return true;
        }
        }
        return false;
    }

    QStringList shownLines()
    {
        QStringList lines;
        const int col = column("Reference");
        for (int row = 4; row < ledger().Rows(); ++row) {
            if (!ledger().RowHidden(row))
                lines << ledger().TextMatrix(row, col);
        }
        return lines;
    }

    StepView view()
    {
        StepView shown;
        shown.lines = shownLines();
        shown.caption = ledger().TextMatrix(2, 2);
        const GridModel &totals = analysis().vsFlexGridL3Total();
        for (int c = 0; c < totals.Cols(); ++c)
            shown.totals << totals.TextMatrix(1, c);
        const audit::LedgerSource &source = analysis().sources().ledger();
        for (const audit::FilterStep &step : source.steps().steps())
            shown.panel << QStringLiteral("%1 | %2 | %3")
                               .arg(step.words, audit::LedgerSource::countsText(step),
                                    source.amountsText(step, 0));
        return shown;
    }

    // The totals grid counts the lines and sums their amounts.
    static void checkTotals(const StepView &shown)
    {
        double sum = 0;
        for (const QString &line : shown.lines)
            sum += kAmounts.value(line);
        QCOMPARE(shown.totals.value(0), QString::number(shown.lines.size()));
        QCOMPARE(test::numberOf(shown.totals.value(1)), sum);
    }

    // The columns changed before the first step, the first step on line R4, the columns
    // changed again, the second step (a quick filter on the amount 100.00 of the first
    // line shown that holds it), then the second step undone and the first undone by a
    // click on the base step. Returns what the page showed after the second step, after
    // the first undo and at the base.
    QList<StepView> run(const char *firstItem, const char *firstHeading, Columns before,
                        Columns between, Undo how)
    {
        QList<StepView> views;
        if (!start() || !arrange(before))
            return views;
        if (!choose(QStringLiteral("R4"), firstHeading, firstItem) || !arrange(between))
            return views;
        const int amount = column("Amount");
        QString hundred;
        for (const QString &line : shownLines()) {
            if (hundred.isEmpty() && ledger().TextMatrix(lineOf(line), amount) == u"100.00")
                hundred = line;
        }
        if (hundred.isEmpty() || !choose(hundred, "Amount", "filterField"))
            return views;
        views << view();
        if (!undo(how, 3))
            return views;
        views << view();
        if (!undo(Undo::PanelClick, 2))
            return views;
        views << view();
        return views;
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup()
    {
        if (m_run && m_run->main)
            menu().hide();
        m_run.reset();
    }

    // The sequence with the columns changed gives what the same sequence gives on the
    // columns as loaded, which is checked against the fixture's lines.
    void stepsStayOnTheirColumns_data()
    {
        QTest::addColumn<QString>("firstItem");
        QTest::addColumn<QString>("firstHeading");
        QTest::addColumn<Columns>("before");
        QTest::addColumn<Columns>("between");
        QTest::addColumn<Undo>("how");
        QTest::addColumn<QStringList>("afterSecond");
        QTest::addColumn<QString>("captionAfterSecond");
        QTest::addColumn<QStringList>("afterUndo");
        QTest::addColumn<QString>("captionAfterUndo");

        // The caption row: the sort caption, six spaces, the filter caption.
        const auto caption = [](const QString &sort, const QString &filter) {
            return (sort.isEmpty() ? QString() : QStringLiteral("Sorted on: ") + sort + u' ') +
                   QStringLiteral("      ") +
                   (filter.isEmpty() ? QString() : QStringLiteral("Filtered on: ") + filter);
        };
        struct Step
        {
            const char *item;
            const char *heading; // the column right-clicked on line R4
            QStringList afterSecond;
            QString captionAfterSecond;
            QStringList afterUndo;
            QString captionAfterUndo;
        };
        const Step steps[] = {
            {"filterField",
             "Name",
             {"R1"},
             caption({}, "Name=SMITH  Amount=100  "),
             {"R4", "R1"},
             caption("Date(ASC)", "Name=SMITH  ")},
            {"exFilter",
             "Name",
             {"R2", "R5"},
             caption({}, "Name<>SMITH  Amount=100  "),
             {"R2", "R5", "R3", "R6"},
             caption("Date(ASC)", "Name<>SMITH  ")},
            {"sortdesc",
             "Amount",
             {"R1", "R2", "R5"},
             caption("Amount(DESC)", "Amount=100  "),
             {"R3", "R1", "R2", "R5", "R6", "R4"},
             caption("Amount(DESC)", {})},
        };
        struct Arrangement
        {
            const char *name;
            Columns before;
            Columns between;
            Undo how;
        };
        const Arrangement arrangements[] = {
            {"as loaded", Columns::AsLoaded, Columns::AsLoaded, Undo::Back},
            {"moved, Back", Columns::AsLoaded, Columns::Moved, Undo::Back},
            {"moved, Remove Last Filter", Columns::AsLoaded, Columns::Moved,
             Undo::RemoveLastFilter},
            {"moved, a click on the step", Columns::AsLoaded, Columns::Moved, Undo::PanelClick},
            {"in place, Back", Columns::AsLoaded, Columns::InPlace, Undo::Back},
            {"moved, then all columns", Columns::Moved, Columns::DisplayAll, Undo::Back},
        };
        for (const Step &step : steps) {
            for (const Arrangement &arrangement : arrangements) {
                QTest::addRow("%s, %s", step.item, arrangement.name)
                    << QString::fromLatin1(step.item) << QString::fromLatin1(step.heading)
                    << arrangement.before << arrangement.between << arrangement.how
                    << step.afterSecond << step.captionAfterSecond << step.afterUndo
                    << step.captionAfterUndo;
            }
        }
    }

    void stepsStayOnTheirColumns()
    {
        QFETCH(QString, firstItem);
        QFETCH(QString, firstHeading);
        QFETCH(Columns, before);
        QFETCH(Columns, between);
        QFETCH(Undo, how);
        QFETCH(QStringList, afterSecond);
        QFETCH(QString, captionAfterSecond);
        QFETCH(QStringList, afterUndo);
        QFETCH(QString, captionAfterUndo);
        const QByteArray item = firstItem.toLatin1();
        const QByteArray heading = firstHeading.toLatin1();

        const QList<StepView> changed =
            run(item.constData(), heading.constData(), before, between, how);
        QCOMPARE(m_run->messages.texts().join(u'\n'), QString());
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed[0].lines, afterSecond);
        QCOMPARE(changed[0].caption, captionAfterSecond);
        QCOMPARE(changed[1].lines, afterUndo);
        QCOMPARE(changed[1].caption, captionAfterUndo);
        // The base entry sorts on the date, wherever the date column stands.
        QCOMPARE(changed[2].lines, (QStringList{"R4", "R2", "R5", "R3", "R1", "R6"}));
        QCOMPARE(changed[2].caption, QStringLiteral("Sorted on: Date(ASC)       "));
        for (const StepView &shown : changed) {
            checkTotals(shown);
            if (QTest::currentTestFailed())
                return;
        }

        const QList<StepView> asLoaded =
            run(item.constData(), heading.constData(), Columns::AsLoaded, Columns::AsLoaded, how);
        QCOMPARE(changed, asLoaded);
    }

    // Steps gone back from by clicks on the panel, then a layout that moves the
    // columns: a click on the last kept step applies both again on their columns, giving
    // the lines, filters and steps they gave.
    void keptSteps_appliedAgainAfterALayoutMovedTheColumns()
    {
        const QList<StepView> views =
            run("exFilter", "Name", Columns::AsLoaded, Columns::AsLoaded, Undo::PanelClick);
        QCOMPARE(views.size(), 3);
        QVERIFY(arrange(Columns::Moved));
        SourceViews &sources = analysis().sources();
        QCOMPARE(int(sources.keptSteps().steps().size()), 2);
        FilterStepsPanel *panel = sources.stepsPanel();
        const QRect last = panel->stepRect(3);
        QVERIFY(!last.isEmpty());
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(m_run->messages.texts().join(u'\n'), QString());
        QVERIFY(sources.keptSteps().empty());
        const StepView again = view();
        QCOMPARE(again.lines, views[0].lines);
        // The filters as they were; the base entry, which going back applied, sorts.
        QCOMPARE(again.caption.section(QStringLiteral("Filtered on: "), 1),
                 views[0].caption.section(QStringLiteral("Filtered on: "), 1));
        QVERIFY(again.caption.startsWith(QStringLiteral("Sorted on: Date(ASC)")));
        // The steps as they were, each read as the caption rows show it now that the base
        // entry sorts.
        QStringList steps = views[0].panel;
        steps[0].replace(QStringLiteral("As loaded (file order)"),
                         QStringLiteral("Sorted on: Date(ASC)"));
        for (qsizetype i = 1; i < steps.size(); ++i) {
            if (!steps[i].startsWith(QStringLiteral("Sorted on: ")))
                steps[i].prepend(QStringLiteral("Sorted on: Date(ASC), "));
        }
        QCOMPARE(again.panel, steps);
        checkTotals(again);
    }

    // A layout in force as a drilled ledger comes up (the second ledger of the report
    // type): the tie-out and the totals stay on the marked columns, and the base entry
    // sorts on the column the layout put first (Net), also after "Display All Columns".
    void layoutInForceAtTheLoad_keepsTotalsTieOutAndBaseOnTheirColumns()
    {
        QVERIFY(
            m_run->writeStore({"h", "h", "[NLDETAIL][0][Net first]", test::kSalesLayoutNetFirst}));
        QVERIFY(m_run->startReport());
        const auto drill = [this](const char *code) {
            GridModel &level2 = analysis().VSFlexGridL2();
            const int row = ExampleWindows::findRow(level2, 2, QLatin1String(code));
            return row > 0 && m_run->doubleClickFigure(level2, row, 5) && analysis().CurrTab() == 3;
        };
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        QVERIFY(drill("4000"));
        QCOMPARE(analysis().sources().ledgerStrip()->verdict(), SourceStrip::Verdict::Good);
        m_run->main->layoutSlot(0)->trigger();
        m_run->main->tbMain()->button(8)->trigger(); // Back to Level 2
        QCOMPARE(analysis().CurrTab(), 2);
        QVERIFY(drill("4010"));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(column("Net"), 2);
        QCOMPARE(analysis().sources().ledgerStrip()->verdict(), SourceStrip::Verdict::Good);

        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/sales.csv")));
        const QList<QStringList> lines = file.linesFor({QStringLiteral("4010")}, 10);
        const auto filterAndBack = [&] {
            const int description = column("Description");
            QVERIFY(m_run->chooseFromMenu(ledger(), 4, description, "filterField"));
            m_run->main->tbMain()->button(8)->trigger();
            QCOMPARE(m_run->messages.texts(), QStringList());
            QCOMPARE(ledger().TextMatrix(2, 2), QStringLiteral("Sorted on: Net(ASC)       "));
            test::checkTotals(analysis().vsFlexGridL3Total(), file, lines);
            const int net = column("Net");
            for (int row = 5; row < ledger().Rows(); ++row)
                QVERIFY(test::numberOf(ledger().TextMatrix(row - 1, net)) <=
                        test::numberOf(ledger().TextMatrix(row, net)));
        };
        filterAndBack();
        m_run->main->udl()->findChild<QAction *>(QStringLiteral("DisplayAll"))->trigger();
        QCOMPARE(column("Date"), 2);
        filterAndBack();
    }
};

QTEST_MAIN(StepColumnsWindowsTest)
#include "tst_stepcolumns_windows.moc"
