// Where every view comes from, through the real windows: drills on a small report whose
// figures tie or differ from their ledger by a cent, the trail and the tie-out in the
// strip above the ledger, the casting of the group on Level 2, the filter steps beside
// the ledger and a click that goes back several steps at once, and the source printed
// under the table and written to the workbook's "Source" sheet.
#include "audit/casting.h"
#include "drilldown/drilldown.h"
#include "examplewindows.h"
#include "export/workbookfolder.h"
#include "shell/buttonbar.h"
#include "shell/longwork.h"
#include "shell/popmenu.h"
#include "shell/sourceviews.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

using namespace tabulo;
using test::ExampleWindows;

namespace {

// Sales in January and February. The group's January figure is a cent above its codes'
// (a rounding); code 4000's January lines come to a cent less than its figure. A line
// of text closes the report, so that the group's codes drill on Level 1/2 too.
const QByteArray kReport =
    "Audit test report,,,,,,,,,,,,\r\n"
    "ledgers\\,,,,,,,,$|||,$||2400|Y,\"#|#,##0.00||\",\"#|#,##0.00||\",\"#|#,##0.00||\"\r\n"
    ",,,,,,,,Account,Description,Jan 2026,Feb 2026,Total\r\n"
    "1,2,Code,Y,4000,sales.csv,,,4000,Product sales,\"1,012.50\",487.50,\"1,500.00\"\r\n"
    "1,2,Code,Y,4010,sales.csv,,,4010,Service income,\"2,125.00\",\"3,145.00\",\"5,270.00\"\r\n"
    "1,1,Group,Y,1,,,,,Sales,\"3,137.51\",\"3,632.50\",\"6,770.00\"\r\n"
    ",1,Constant,N,,,,,,Figures in pounds,,,\r\n";

const QByteArray kLedger =
    "Sales ledger,,,,,,,,\r\n"
    "NLDETAIL\r\n"
    "$||||,$||||,D|dd/mm/yyyy|||,$||||,$||3000|Y|,\"#|#,##0|||\",\"#|#,##0.00|||T\","
    "\"#|#,##0.00|||T\"\r\n"
    "Code,Report columns,Date,Reference,Description,Quantity,Net,VAT\r\n"
    "4000,|10|12|,03/01/2026,INV1,Widgets,5,187.50,37.50\r\n"
    "4000,|10|12|,05/01/2026,INV2,Spare parts,22,824.99,165.00\r\n"
    "4010,|10|12|,19/01/2026,INV3,Installation,25,2125.00,425.00\r\n"
    "4000,|11|12|,08/02/2026,INV4,Widgets,6,225.00,45.00\r\n"
    "4000,|11|12|,14/02/2026,INV5,Spare parts,7,262.50,52.50\r\n"
    "4010,|11|12|,14/02/2026,INV6,Installation,37,3145.00,629.00\r\n"
    "4000,,01/01/2026,PL26,Price list,0,0.00,0.00\r\n";

constexpr int kJan = 5; // level-grid columns of the report's figures
constexpr int kFeb = 6;
constexpr int kReferenceCol = 3;
constexpr int kDescriptionCol = 4;
constexpr int kNetCol = 6;

const QString kTrailStart = QStringLiteral("Audit test report \u203A Sales \u203A ");

// A group of twenty codes, A0101 to A0120, each a line of January in its ledger: a
// drill of the whole column names them all.
QByteArray staffReport()
{
    QByteArray report = "Staff report,,,,,,,,,,\r\n"
                        "ledgers\\,,,,,,,,$|||,$||2400|Y,\"#|#,##0.00||\"\r\n"
                        ",,,,,,,,Account,Description,Jan 2026\r\n";
    for (int i = 1; i <= 20; ++i)
        report +=
            QStringLiteral("1,2,Code,Y,A01%1,staff.csv,,,A01%1,Staffing of team %1,100.00\r\n")
                .arg(i, 2, 10, QLatin1Char('0'))
                .toUtf8();
    report += "1,1,Group,Y,1,,,,,Staff,\"2,000.00\"\r\n";
    return report;
}

QByteArray staffLedger()
{
    QByteArray ledger = "Staff ledger,,,,,,\r\n"
                        "NLSTAFF\r\n"
                        "$||||,$||||,D|dd/mm/yyyy|||,$||||,$||3000|Y|,\"#|#,##0.00|||T\"\r\n"
                        "Code,Report columns,Date,Reference,Description,Net\r\n";
    for (int i = 1; i <= 20; ++i)
        ledger += QStringLiteral("A01%1,|10|,31/01/2026,PAY%1,Salaries of team %1,100.00\r\n")
                      .arg(i, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    return ledger;
}

// What a ledger shows, to compare two ways of reaching the same step.
struct LedgerView
{
    QStringList rows; // reference and hidden flag, in row order
    QString caption;
    QStringList totals;
    int entries = 0;
    bool removeItems = false;
    bool back = false;
    bool operator==(const LedgerView &) const = default;
};

} // namespace

namespace QTest {
template <> char *toString(const LedgerView &t)
{
    return qstrdup(qPrintable(
        QStringLiteral("rows %1 | caption \"%2\" | totals %3 | entries %4 "
                       "| remove %5 | back %6")
            .arg(t.rows.join(QLatin1Char(' ')), t.caption, t.totals.join(QLatin1Char(' ')))
            .arg(t.entries)
            .arg(t.removeItems)
            .arg(t.back)));
}
} // namespace QTest

class SourceWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    SourceViews &sources() { return analysis().sources(); }
    GridModel &level2() { return analysis().VSFlexGridL2(); }
    GridModel &ledger() { return analysis().VSFlexGridL3(); }
    PopMenu &menu() { return *m_run->main->popmenu(); }

    QString reportPath() { return m_run->path(QStringLiteral("audit/report.csv")); }
    QString ledgerPath() { return m_run->path(QStringLiteral("audit/ledgers/sales.csv")); }

    bool writeFixture()
    {
        QDir().mkpath(m_run->path(QStringLiteral("audit/ledgers")));
        for (const auto &[path, bytes] :
             {std::pair{reportPath(), kReport}, std::pair{ledgerPath(), kLedger}}) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }

    bool startReport() { return m_run->start({reportPath(), QStringLiteral("1")}); }

    // The main window as wide as a small screen.
    void makeWindowWide(int width)
    {
        m_run->main->resize(width, 768);
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitFor([&] { return m_run->main->width() == width; }));
    }

    QString stripCopied(SourceStrip *strip, bool byKeys)
    {
        QApplication::clipboard()->clear();
        if (byKeys) {
            strip->setFocus();
            QTest::keyClick(strip, Qt::Key_C, Qt::ControlModifier);
        } else {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    strip->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(strip, &event);
            auto *menu = strip->findChild<QMenu *>(QStringLiteral("stripMenu"));
            auto *copy = menu ? menu->findChild<QAction *>(QStringLiteral("stripCopy")) : nullptr;
            if (!copy)
                return QStringLiteral("(no menu)");
            menu->hide();
            copy->trigger();
        }
        return QApplication::clipboard()->text();
    }

    int codeRow(const QString &code) { return ExampleWindows::findRow(level2(), 2, code); }

    // A double-click on one figure of Level 2, or of Level 1/2: the ledger of its code
    // and column.
    bool drillFigure(const QString &code, int col, bool fromLevel12 = false)
    {
        if (fromLevel12) {
            analysis().selectPage(8);
            GridModel &level12 = analysis().VSFlexGridL0();
            const int row = ExampleWindows::findRow(level12, 2, code);
            return row > 0 && m_run->doubleClickFigure(level12, row, col) &&
                   analysis().CurrTab() == 3;
        }
        if (!m_run->openGroup(QStringLiteral("1")))
            return false;
        const int row = codeRow(code);
        return row > 0 && m_run->doubleClickFigure(level2(), row, col) && analysis().CurrTab() == 3;
    }

    // A right-click on a ledger cell, then the item chosen from the menu that opened.
    bool choose(int row, int col, const char *item)
    {
        m_run->rightClick(ledger(), row, col);
        if (!QTest::qWaitFor([this] { return menu().isVisible(); }))
            return false;
        QAction *action = menu().item(QLatin1String(item));
        menu().hide();
        if (!action || !action->isVisible())
            return false;
        action->trigger();
        return true;
    }

    int ledgerRow(const QString &reference)
    {
        return ExampleWindows::findRow(ledger(), kReferenceCol, reference);
    }

    // The strip's verdict line, its first.
    QString verdictLine(SourceStrip *strip) { return strip->plainText().section(u'\n', 0, 0); }

    // The steps as the panel lists them: index and words, counts, the first marked
    // column's amounts.
    QStringList panelSteps()
    {
        QStringList out;
        for (const audit::FilterStep &step : sources().ledger().steps().steps())
            out << QStringLiteral("%1 %2 | %3 | %4")
                       .arg(step.index)
                       .arg(step.words, audit::LedgerSource::countsText(step),
                            sources().ledger().amountsText(step, 0));
        return out;
    }

    LedgerView ledgerView()
    {
        LedgerView view;
        for (int row = 4; row < ledger().Rows(); ++row)
            view.rows << ledger().TextMatrix(row, kReferenceCol) +
                             (ledger().RowHidden(row) ? QStringLiteral("(h)") : QString());
        view.caption = ledger().TextMatrix(2, 2);
        const GridModel &totals = analysis().vsFlexGridL3Total();
        for (int c = 0; c < totals.Cols(); ++c)
            view.totals << totals.TextMatrix(1, c);
        view.entries = m_run->main->state().filterStack.entryCount();
        view.removeItems = menu().item(QStringLiteral("filterBack"))->isEnabled() &&
                           menu().item(QStringLiteral("removefilter"))->isEnabled();
        view.back = m_run->main->tbMain()->button(8)->isEnabled();
        return view;
    }

    // The drill of January's two codes by the column heading, then three steps: the
    // installation lines left out, a sort on Net, the widgets kept.
    bool drillJanuaryAndFilter()
    {
        if (!m_run->openGroup(QStringLiteral("1")))
            return false;
        m_run->doubleClick(level2(), 3, kJan);
        if (analysis().CurrTab() != 3)
            return false;
        return choose(ledgerRow(QStringLiteral("INV3")), kDescriptionCol, "exFilter") &&
               choose(ledgerRow(QStringLiteral("INV1")), kNetCol, "sortdesc") &&
               choose(ledgerRow(QStringLiteral("INV1")), kDescriptionCol, "filterField");
    }

    static QString pdfText(const QString &path, int page)
    {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
        tool.waitForFinished(30000);
        // The printed font joins "ff" and "fi" into ligatures.
        return QString::fromUtf8(tool.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC);
    }

    static int pdfPages(const QString &path)
    {
        QProcess tool;
        tool.start(QStringLiteral("pdfinfo"), {path});
        tool.waitForFinished(30000);
        const QString info = QString::fromUtf8(tool.readAllStandardOutput());
        const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
        return at < 0 ? 0 : info.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt();
    }

    // Rewrites the fixture's ledger file, each change made to its bytes.
    // changes: what to find, what to put in its place, and so on.
    bool rewriteLedger(const QByteArrayList &changes)
    {
        QByteArray bytes = kLedger;
        for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
            bytes.replace(changes[i], changes[i + 1]);
        QFile file(ledgerPath());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // The fixture's January lines of both codes (the drill by the column heading),
    // with their reference, description and Net, and the exact sum of the Net of those
    // the keep test keeps.
    static QString janNet(const std::function<bool(const QStringList &)> &keep)
    {
        text::AmountSum sum;
        for (const QByteArray &line : kLedger.split('\n').mid(4)) {
            const QStringList fields = QString::fromUtf8(line.trimmed()).split(u',');
            if (fields.size() < 8 || !(fields[1].isEmpty() || fields[1].contains(u"|10|")) ||
                !keep(fields))
                continue;
            text::Amount amount;
            if (text::readAmount(QStringView(fields[6]), &amount) == text::AmountRead::Number)
                sum.add(amount);
        }
        return text::formatAmount(sum.value());
    }

    // The extended dialog through the context menu's "More Options" on a ledger cell,
    // answered with a comparison and value, its sort left at "No".
    bool moreOptions(int row, int col, const QString &comparison, const QString &value)
    {
        test::DialogResponder answer([&](QDialog &dialog) {
            auto *ops = dialog.findChild<QComboBox *>(QStringLiteral("cmbComparisonOps"));
            auto *value1 = dialog.findChild<QLineEdit *>(QStringLiteral("txtValue1"));
            auto *neither = dialog.findChild<QRadioButton *>(QStringLiteral("optSortneither"));
            auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
            if (!ops || !value1 || !neither || !ok || !neither->isChecked())
                return int(QDialog::Rejected);
            ops->setCurrentText(comparison);
            value1->setText(value);
            QTest::mouseClick(ok, Qt::LeftButton);
            return dialog.result();
        });
        return choose(row, col, "showSortFilterOptions") && answer.shown == 1;
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
        QVERIFY(writeFixture());
        QVERIFY(startReport());
    }

    void cleanup() { m_run.reset(); }

    void oneFigure_data()
    {
        QTest::addColumn<bool>("fromLevel12");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("trail");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("kind");
        QTest::newRow("a cent short")
            << false << "4000" << kJan << "4000 Product sales \u203A Jan 2026"
            << "differs by 0.01 as Net: report figure 1,012.50, ledger "
               "total of Net over 3 lines 1,012.49; nearest of 4 relations"
            << int(SourceStrip::Verdict::Bad);
        QTest::newRow("ties") << false << "4010" << kJan << "4010 Service income \u203A Jan 2026"
                              << "\u2713 ties out: report figure 2,125.00, ledger total of Net "
                                 "over 1 line 2,125.00"
                              << int(SourceStrip::Verdict::Good);
        QTest::newRow("ties, with a memo line")
            << false << "4000" << kFeb << "4000 Product sales \u203A Feb 2026"
            << "\u2713 ties out: report figure 487.50, "
               "ledger total of Net over 3 lines 487.50"
            << int(SourceStrip::Verdict::Good);
        // The group is the one whose line follows the code on Level 1/2.
        QTest::newRow("from Level 1/2")
            << true << "4000" << kJan << "4000 Product sales \u203A Jan 2026"
            << "differs by 0.01 as Net: report figure 1,012.50, ledger total of Net over 3 lines "
               "1,012.49; nearest of 4 relations"
            << int(SourceStrip::Verdict::Bad);
    }

    // A double-click on one figure: the strip names where the ledger comes from and
    // ties it out to the cent, a cent's difference in red.
    void oneFigure()
    {
        QFETCH(bool, fromLevel12);
        QFETCH(QString, code);
        QFETCH(int, col);
        QFETCH(QString, trail);
        QFETCH(QString, verdict);
        QFETCH(int, kind);
        QVERIFY(drillFigure(code, col, fromLevel12));
        SourceStrip *strip = sources().ledgerStrip();
        QVERIFY(strip->isVisible());
        // The verdict and the trail; the details that follow are in the tooltip and the
        // copy only.
        QCOMPARE(strip->plainText().section(u'\n', 0, 1),
                 verdict + QLatin1Char('\n') + kTrailStart + trail);
        QCOMPARE(int(strip->verdict()), kind);
        if (kind == int(SourceStrip::Verdict::Bad))
            QVERIFY(strip->text().contains(QStringLiteral("color:#c00000")));
        // The strip's text can be selected; the grids and their captions are as before.
        QVERIFY(strip->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(ledger().TextMatrix(0, 2), QStringLiteral("Sales ledger"));
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    // Several codes: one report cell per code in the double-clicked column, for a Ctrl
    // selection and for a heading double-click (the group's own row left out).
    void severalCodes_sumOneCellEach()
    {
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        GridView *view = analysis().view(level2());
        QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
        // 4000's January cell and its February cell: the row counts once, in February.
        m_run->click(level2(), codeRow(QStringLiteral("4000")), kJan, Qt::ControlModifier);
        m_run->click(level2(), codeRow(QStringLiteral("4000")), kFeb, Qt::ControlModifier);
        m_run->doubleClick(level2(), codeRow(QStringLiteral("4010")), kFeb, Qt::ControlModifier);
        QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(sources().ledgerStrip()->plainText(),
                 QStringLiteral("\u2713 ties out: report figure 3,632.50, ledger total of Net "
                                "over 4 lines 3,632.50\n") +
                     kTrailStart +
                     QStringLiteral("4000 Product sales, 4010 Service income \u203A Feb 2026"));

        m_run->main->tbMain()->button(8)->trigger();
        QCOMPARE(analysis().CurrTab(), 2);
        m_run->doubleClick(level2(), 3, kJan);
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(verdictLine(sources().ledgerStrip()),
                 QStringLiteral("differs by 0.01 as Net: report figure 3,137.50, ledger total of "
                                "Net over 4 lines 3,137.49; nearest of 4 relations"));
        QCOMPARE(sources().ledgerStrip()->verdict(), SourceStrip::Verdict::Bad);
    }

    // A ledger opened on its own names its file and codes, and has nothing to tie out.
    void commandLineLedger_namesFileAndCodes()
    {
        QVERIFY(m_run->start({ledgerPath(), QStringLiteral("3"), QStringLiteral("4000|4010")}));
        SourceStrip *strip = sources().ledgerStrip();
        QCOMPARE(strip->plainText(),
                 QStringLiteral("no tie-out: the ledger was opened on its own, not drilled from "
                                "a report figure\nLedger file ") +
                     QDir::toNativeSeparators(ledgerPath()) +
                     QStringLiteral(" \u203A codes 4000, 4010"));
        QCOMPARE(strip->verdict(), SourceStrip::Verdict::None);
        QCOMPARE(panelSteps(), QStringList{"1 As loaded (file order) | kept 7, removed 0 | Net "
                                           "kept 6,769.99, removed 0.00"});
        QVERIFY(sources().stepsPanel()->isVisible());
    }

    // The group's January figure is a cent above the sum of its codes: Level 2 names
    // the column and the difference; the other columns cast.
    void level2_castsTheGroup()
    {
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        SourceStrip *strip = sources().level2Strip();
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->plainText(), QStringLiteral("does not cast: Jan 2026 differs by "
                                                    "0.01\nAudit test report \u203A Sales"));
        QCOMPARE(strip->verdict(), SourceStrip::Verdict::Bad);
        // Print and export say the same, with the figures.
        const audit::SourceRows rows = sources().rowsFor(2);
        QVERIFY(rows.contains(QStringList({"Casting", "does not cast: Jan 2026 differs by 0.01"})));
        QVERIFY(rows.contains(QStringList({"Jan 2026", "3,137.51", "3,137.50", "0.01"})));
        // The example report's groups cast in every column.
        QVERIFY(m_run->startReport());
        QVERIFY(m_run->openGroup(QStringLiteral("3")));
        QCOMPARE(verdictLine(sources().level2Strip()),
                 QStringLiteral("\u2713 casts: the group line equals the sum of its 4 code lines "
                                "in every column"));
    }

    // Steps after a drill: what each kept and removed, in the caption's words; a click
    // on the base step leaves the ledger exactly as Back pressed until only the base is
    // left does, in a second run of the same steps.
    void filterSteps_thenBackToTheBaseAtOnce()
    {
        QVERIFY(drillJanuaryAndFilter());
        QCOMPARE(panelSteps(),
                 (QStringList{"1 As loaded (file order) | kept 4, removed 0 | Net kept 3,137.49, "
                              "removed 0.00",
                              "2 Description<>INSTALLATION | kept 3, removed 1 | Net kept "
                              "1,012.49, removed 2,125.00",
                              "3 Sorted on: Net(DESC) | kept 3, removed 0 | Net kept 1,012.49, "
                              "removed 0.00",
                              "4 Sorted on: Net(DESC), Description=WIDGETS | kept 1, removed 2 | "
                              "Net kept 187.50, removed 824.99"}));
        // The panel's text can be copied.
        FilterStepsPanel *panel = sources().stepsPanel();
        QVERIFY(panel->isVisible());
        panel->selectAll();
        panel->copy();
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Description=WIDGETS")));

        const QRect base = panel->stepRect(1);
        QVERIFY(!base.isEmpty());
        QVERIFY(panel->stepRect(4).isEmpty()); // the step shown is no link
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, base.center());
        QCOMPARE(m_run->messages.texts(), QStringList());
        const LedgerView clicked = ledgerView();
        QCOMPARE(clicked.entries, 1);
        QCOMPARE(panelSteps(), QStringList{"1 Sorted on: Date(ASC) | kept 4, removed 0 | Net "
                                           "kept 3,137.49, removed 0.00"});

        QVERIFY(startReport());
        QVERIFY(drillJanuaryAndFilter());
        for (int i = 0; i < 3; ++i)
            m_run->main->tbMain()->button(8)->trigger();
        QCOMPARE(ledgerView(), clicked);
        QCOMPARE(analysis().CurrTab(), 3);
    }

    // The example's code 7100 in January is Credit less Debit: it ties out as that
    // relation; a copy of its ledger doctored by a cent names the nearest relation, and
    // every relation is in the tooltip, the copy and the Source section.
    void example7100_tiesOutAsCreditLessDebit()
    {
        const auto drill7100 = [this] {
            if (!m_run->startReport() || !m_run->openGroup(QStringLiteral("4")))
                return false;
            const int row = codeRow(QStringLiteral("7100"));
            return row > 0 && m_run->doubleClickFigure(level2(), row, kJan) &&
                   analysis().CurrTab() == 3;
        };
        QVERIFY(drill7100());
        SourceStrip *strip = sources().ledgerStrip();
        QCOMPARE(verdictLine(strip),
                 QStringLiteral("\u2713 ties out as Credit - Debit: report figure -93.60, ledger "
                                "total of Credit - Debit over 2 lines -93.60"));
        QCOMPARE(strip->verdict(), SourceStrip::Verdict::Good);

        QFile other(m_run->path(QStringLiteral("ledgers/other.csv")));
        QVERIFY(other.open(QIODevice::ReadOnly));
        const QByteArray doctored = other.readAll().replace(",0.00,26.47,", ",0.00,26.48,");
        other.close();
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(other.write(doctored), doctored.size());
        other.close();
        QVERIFY(drill7100());
        strip = sources().ledgerStrip(); // a window of the new run
        QCOMPARE(verdictLine(strip),
                 QStringLiteral("differs by 0.01 as Credit - Debit: report figure -93.60, ledger "
                                "total of Credit - Debit over 2 lines -93.61; nearest of 4 "
                                "relations"));
        QCOMPARE(strip->verdict(), SourceStrip::Verdict::Bad);
        QVERIFY(strip->text().contains(QStringLiteral("color:#c00000")));
        QVERIFY(!strip->plainText().contains(QChar(0x2713)));
        const QStringList relations{
            "Credit: 0.00, differs by 93.60", "Debit: 93.61, differs by 187.21",
            "Credit - Debit: -93.61, differs by 0.01", "Debit - Credit: 93.61, differs by 187.21"};
        for (const QString &relation : relations) {
            QVERIFY2(strip->toolTip().contains(relation), qPrintable(strip->toolTip()));
            QVERIFY(strip->plainText().contains(relation));
            QVERIFY(!strip->text().contains(relation)); // not on the strip's face
        }
        const audit::SourceRows rows = sources().rowsFor(3);
        QVERIFY(rows.contains(QStringList({"Debit - Credit", "93.61", "187.21"})));
        QVERIFY(rows.contains(QStringList({"Tie-out", "differs by 0.01 as Credit - Debit"})));
    }

    void ledgerVariants_data()
    {
        QTest::addColumn<QByteArrayList>("changes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("lines"); // of the strip's copy
        // VAT not marked for totals: one relation, the words as they always were.
        QTest::newRow("one total column")
            << QByteArrayList{"\"#|#,##0.00|||T\"\r\nCode", "\"#|#,##0.00|||\"\r\nCode"} << "4000"
            << "differs by 0.01: report figure 1,012.50, ledger total of Net over 3 lines "
               "1,012.49"
            << 2;
        QTest::newRow("a VAT that is no number")
            << QByteArrayList{"2125.00,425.00", "2125.00,n/a"} << "4010"
            << "\u2713 ties out: report figure 2,125.00, ledger total of Net over 1 line "
               "2,125.00; VAT left out: a ledger line's VAT reads \"n/a\", which is not a number"
            << 2;
    }

    // Ledgers with one marked column, and with a text in one of two marked columns.
    void ledgerVariants()
    {
        QFETCH(QByteArrayList, changes);
        QFETCH(QString, code);
        QFETCH(QString, verdict);
        QFETCH(int, lines);
        QVERIFY(rewriteLedger(changes));
        QVERIFY(drillFigure(code, kJan));
        SourceStrip *strip = sources().ledgerStrip();
        QCOMPARE(verdictLine(strip), verdict);
        QCOMPARE(int(strip->plainText().count(u'\n')) + 1, lines);
        QCOMPARE(m_run->messages.texts().filter(QStringLiteral("changed while")), QStringList());
    }

    // After three steps the view is reconciled under the verdict, against the sums of
    // the fixture's lines; Back follows, and the Source section says the same.
    void reconciliation_afterThreeStepsAndBack()
    {
        QVERIFY(drillJanuaryAndFilter());
        const QString all = janNet([](const QStringList &) { return true; });
        QCOMPARE(all, QStringLiteral("3,137.49"));
        const auto line = [&](int shown, const QString &kept, int removed, const QString &gone) {
            return QStringLiteral("shown %1 %2 + removed %3 %4 = %5 (the figure is 3,137.50; "
                                  "differs by 0.01)")
                .arg(shown == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(shown),
                     kept,
                     removed == 1 ? QStringLiteral("1 line")
                                  : QStringLiteral("%1 lines").arg(removed),
                     gone, all);
        };
        const auto widgets = [](const QStringList &f) { return f[4] == QLatin1String("Widgets"); };
        const auto notInstallation = [](const QStringList &f) {
            return f[4] != QLatin1String("Installation");
        };
        const QString afterThree =
            line(1, janNet(widgets), 3, janNet([&](const QStringList &f) { return !widgets(f); }));
        QCOMPARE(afterThree, QStringLiteral("shown 1 line 187.50 + removed 3 lines 2,949.99 = "
                                            "3,137.49 (the figure is 3,137.50; differs by 0.01)"));
        SourceStrip *strip = sources().ledgerStrip();
        QCOMPARE(strip->plainText().section(u'\n', 1, 1), afterThree);
        QVERIFY(strip->text().contains(afterThree.toHtmlEscaped()));
        QVERIFY(sources().rowsFor(3).contains(QStringList({"Shown and removed, Net", afterThree})));

        m_run->main->tbMain()->button(8)->trigger(); // Back: the sort and the first filter
        m_run->main->tbMain()->button(8)->trigger();
        const QString afterOne =
            line(3, janNet(notInstallation), 1,
                 janNet([&](const QStringList &f) { return !notInstallation(f); }));
        QCOMPARE(strip->plainText().section(u'\n', 1, 1), afterOne);
        m_run->main->tbMain()->button(8)->trigger();      // every line again: no reconciliation
        QCOMPARE(strip->plainText().count(u'\n'), 1 + 4); // trail, verdict, four relations
        QVERIFY(!strip->plainText().contains(QStringLiteral("shown ")));
    }

    // A "More Options" filter with its sort left at "No" keeps the sort in force: each
    // step reads as the caption row shows it after that step.
    void moreOptionsWithoutSort_readsAsTheCaption()
    {
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QVERIFY(choose(ledgerRow(QStringLiteral("INV1")), kNetCol, "sortdesc"));
        const QString sorted = ledger().TextMatrix(2, 2);
        QVERIFY(moreOptions(ledgerRow(QStringLiteral("INV1")), kDescriptionCol,
                            QStringLiteral("Not Equal"), QStringLiteral("price list")));
        const QString caption = ledger().TextMatrix(2, 2);
        QVERIFY(caption.startsWith(QStringLiteral("Sorted on: Net(DESC)")));
        const std::vector<audit::FilterStep> &steps = sources().ledger().steps().steps();
        QCOMPARE(int(steps.size()), 3);
        QCOMPARE(steps[1].words, sorted.trimmed());
        QCOMPARE(steps[2].words, QStringLiteral("Sorted on: Net(DESC), Description<>PRICE LIST"));
        // The caption row: the same sort, then the filter's piece.
        QCOMPARE(caption.simplified(),
                 QStringLiteral("Sorted on: Net(DESC) Filtered on: Description<>PRICE LIST"));
        QCOMPARE(panelSteps().last(),
                 QStringLiteral("3 Sorted on: Net(DESC), Description<>PRICE LIST | kept 2, "
                                "removed 1 | Net kept 1,012.49, removed 0.00"));
        QVERIFY(sources().stepsPanel()->toPlainText().contains(
            QStringLiteral("VAT kept 202.50, removed 0.00")));
        QVERIFY(!sources().stepsPanel()->toPlainText().contains(QStringLiteral("Not sorted")));
        const audit::SourceRows rows = sources().rowsFor(3);
        QCOMPARE(rows.last().value(0),
                 QStringLiteral("3. Sorted on: Net(DESC), Description<>PRICE LIST"));
    }

    // A ledger cut short while it is read: what was read is shown, then a box says so.
    void ledgerCutShortWhileRead()
    {
        QByteArray bytes = kLedger;
        for (int i = 0; i < 60000; ++i)
            bytes +=
                "4000,|10|12|,03/01/2026,X" + QByteArray::number(i) + ",Filler,1,0.00,0.00\r\n";
        QFile file(ledgerPath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        m_run->main->work().setTurnInterval(std::chrono::nanoseconds(0));
        int turns = 0;
        QTimer cut;
        cut.setInterval(0);
        connect(&cut, &QTimer::timeout, &cut, [&] {
            if (++turns == 3)
                QFile::resize(ledgerPath(), bytes.size() / 2);
        });
        cut.start();
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        cut.stop();
        QCOMPARE(m_run->messages.texts(),
                 QStringList{QStringLiteral("The ledger file changed while it was read: ") +
                             ledgerPath() +
                             QStringLiteral(". The lines shown may be incomplete.")});
        QCOMPARE(m_run->messages.boxes.value(0).title, kDefaultTitle);
        const int shown = ExampleWindows::visibleDataRows(ledger());
        QVERIFY(shown > 3 && shown < 60003);
        // A ledger that does not change says nothing.
        m_run->messages.clear();
        m_run->main->tbMain()->button(8)->trigger();
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    // The panel is shown or hidden from the View menu, and the next run remembers it.
    void viewMenu_hidesThePanelAndTheNextRunRemembers()
    {
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QAction *item = m_run->main->menuItem(QStringLiteral("filterSteps"));
        QVERIFY(item && item->isCheckable() && item->isChecked());
        QVERIFY(sources().stepsPanel()->isVisible());
        item->trigger();
        QVERIFY(!sources().stepsPanel()->isVisible());
        QVERIFY(!QFile::exists(m_run->storePath())); // nothing in the layout file

        QVERIFY(startReport());
        QVERIFY(!m_run->main->menuItem(QStringLiteral("filterSteps"))->isChecked());
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QVERIFY(!sources().stepsPanel()->isVisible());
        m_run->main->menuItem(QStringLiteral("filterSteps"))->trigger();
        QVERIFY(sources().stepsPanel()->isVisible());
    }

    // The strip and the panel take the ledger's font size from Reduce Font Size.
    void reduceFontSize_reachesTheStripAndPanel()
    {
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QCOMPARE(sources().ledgerStrip()->font().pointSizeF(), ledger().font().pointSizeF());
        analysis().reduceFontSize();
        const double size = ledger().Cell(CellProperty::FontSize, 3, 2).toDouble();
        QCOMPARE(sources().ledgerStrip()->font().pointSizeF(), size);
        QCOMPARE(sources().stepsPanel()->font().pointSizeF(), size);
        analysis().reduceFontSize();
        QCOMPARE(sources().ledgerStrip()->font().pointSizeF(), size - 1);
    }

    // Printed to PDF: the last page carries the source once, under the table; the page
    // header is the ledger's as ever.
    void print_lastPageCarriesTheSource()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed: the printout cannot be read back");
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        QVERIFY(choose(ledgerRow(QStringLiteral("INV1")), kDescriptionCol, "exFilter"));
        const QString pdf = m_run->path(QStringLiteral("source.pdf"));
        test::DialogResponder printer([&](QDialog &dialog) {
            auto *print = qobject_cast<QPrintDialog *>(&dialog);
            if (!print)
                return int(QDialog::Rejected);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        m_run->messages.answers = {MsgResult::No};
        analysis().tbrAccountCodes()->button(QStringLiteral("Print"))->trigger();
        QCOMPARE(printer.shown, 1);
        const int pages = pdfPages(pdf);
        QVERIFY(pages >= 1);
        const QString last = pdfText(pdf, pages);
        const char *const reconciliation =
            "shown 2 lines 824.99 + removed 1 line 187.50 = 1,012.49 (the figure is 1,012.50; "
            "differs by 0.01)";
        for (const char *text :
             {"Where this ledger comes from", "differs by 0.01", "Audit test report",
              "4000 Product sales", "Jan 2026", "Ledger total of Net, 3 lines", "1,012.49",
              "Description<>WIDGETS", "Net removed", "187.50", reconciliation})
            QVERIFY2(last.contains(QLatin1String(text)), qPrintable(last));
        // The account opens with the lines shown and the totals of the marked columns,
        // as the totals grid under the ledger shows them.
        const GridModel &totals = analysis().vsFlexGridL3Total();
        QCOMPARE(totals.TextMatrix(1, 0), QStringLiteral("2"));
        static const QRegularExpression opening(QStringLiteral(
            "2 lines\\s*\\n\\s*Net\\s+824\\.99\\s*\\n\\s*VAT\\s+165\\.00\\s*\\n[\\s\\S]*"
            "Where this ledger comes from"));
        QVERIFY2(opening.match(last).hasMatch(), qPrintable(last));
        // The lines shown and the account's title and table headings print bold.
        const printing::PrintDefinition &definition = m_run->main->state().printDefinition;
        const qsizetype title = definition.endNotes.indexOf(
            QStringList{QStringLiteral("Where this ledger comes from")});
        QVERIFY(title > 0);
        QVERIFY(definition.endNoteBold(0) && definition.endNoteBold(int(title)));
        QCOMPARE(definition.endNotes.value(0), QStringList{QStringLiteral("2 lines")});
        QVERIFY(!definition.endNoteBold(1)); // Net and its total
        // Under the last line of the table.
        QVERIFY(last.indexOf(QStringLiteral("Where this ledger comes from")) >
                last.indexOf(QStringLiteral("INV2")));
        QVERIFY(last.indexOf(QStringLiteral("Sales ledger")) <
                last.indexOf(QStringLiteral("INV2")));
        int printed = 0;
        for (int page = 1; page <= pages; ++page)
            printed += int(pdfText(pdf, page).count(QStringLiteral("Where this ledger comes")));
        QCOMPARE(printed, 1);
    }

    // Exported: the grid's sheet first as ever, then the source on a sheet "Source".
    void export_writesTheSourceSheet()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("soffice is not installed: the workbook cannot be read back");
        qputenv("TABULO_SPREADSHEET", "true");
        QVERIFY(drillFigure(QStringLiteral("4010"), kJan));
        QVERIFY(choose(ledgerRow(QStringLiteral("INV3")), kDescriptionCol, "exFilter"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        analysis().tbrAccountCodes()->button(QStringLiteral("Export"))->trigger();
        qunsetenv("TABULO_SPREADSHEET");
        QCOMPARE(m_run->messages.texts(), QStringList());
        const QString xlsx = test::workbookWrittenSince(before);
        QVERIFY(!xlsx.isEmpty());

        // The second sheet as comma-separated text.
        QTemporaryDir out;
        QProcess convert;
        convert.start(soffice,
                      {QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(m_run->path(QStringLiteral("lo"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,"
                                      "false,false,false,false,false,2"),
                       QStringLiteral("--outdir"), out.path(), xlsx});
        QVERIFY(convert.waitForFinished(180000));
        QString csv;
        for (QDirIterator it(out.path(), {QStringLiteral("*.csv")}); it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                csv += QString::fromUtf8(file.readAll());
        }
        QVERIFY2(csv.contains(QStringLiteral("Where this ledger comes from")), qPrintable(csv));
        QVERIFY(csv.contains(QStringLiteral("Codes,4010 Service income")) ||
                csv.contains(QStringLiteral("Code,4010 Service income")));
        QVERIFY(csv.contains(QStringLiteral("Tie-out,ties out")));
        QVERIFY(csv.contains(
            QStringLiteral("\"Shown and removed, Net\",\"shown 0 lines 0.00 + removed 1 "
                           "line 2,125.00 = 2,125.00 (the figure)\"")));
        QVERIFY(csv.contains(QStringLiteral("1. As loaded (file order)")));
        QVERIFY(!csv.contains(QStringLiteral("INV3"))); // the grid stays on its own sheet

        QProcess names;
        names.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), xlsx, QStringLiteral("xl/workbook.xml")});
        if (names.waitForFinished(30000) && names.exitCode() == 0) {
            const QString xml = QString::fromUtf8(names.readAllStandardOutput());
            QStringList sheets;
            static const QRegularExpression sheet(QStringLiteral("<sheet name=\"([^\"]*)\""));
            for (const QRegularExpressionMatch &m : sheet.globalMatch(xml))
                sheets << m.captured(1);
            // The ledger's own sheet, named after its report, then the source.
            QCOMPARE(sheets, QStringList({QStringLiteral("NLDETAIL"), QStringLiteral("Source")}));
        }
    }

    // Twenty codes drilled at once, in a window 1,024 pixels wide: the verdict first, the
    // trail on one line with its code list collapsed behind the count, the strip within
    // three lines; the tooltip and both copies give every code.
    void manyCodes_collapseTheTrailAndCopyWhole()
    {
        QDir().mkpath(m_run->path(QStringLiteral("staff/ledgers")));
        for (const auto &[name, bytes] :
             {std::pair{QStringLiteral("staff/report.csv"), staffReport()},
              std::pair{QStringLiteral("staff/ledgers/staff.csv"), staffLedger()}}) {
            QFile file(m_run->path(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        QVERIFY(
            m_run->start({m_run->path(QStringLiteral("staff/report.csv")), QStringLiteral("1")}));
        makeWindowWide(1024);
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        m_run->doubleClick(level2(), 3, kJan);
        QCOMPARE(analysis().CurrTab(), 3);
        SourceStrip *strip = sources().ledgerStrip();
        QTRY_VERIFY(strip->isVisible());
        QCOMPARE(m_run->messages.texts(), QStringList());

        QStringList everyCode;
        for (int i = 1; i <= 20; ++i)
            everyCode
                << QStringLiteral("A01%1 Staffing of team %1").arg(i, 2, 10, QLatin1Char('0'));
        const QString verdict = QStringLiteral(
            "\u2713 ties out: report figure 2,000.00, ledger total of Net over 20 lines 2,000.00");
        const QString whole = verdict + QStringLiteral("\nStaff report \u203A Staff \u203A ") +
                              everyCode.join(QStringLiteral(", ")) +
                              QStringLiteral(" \u203A Jan 2026");
        QCOMPARE(strip->plainText(), whole);
        // The tip wraps the long trail; every word is in it.
        const QString tip = strip->toolTip();
        QVERIFY(Qt::mightBeRichText(tip));
        for (const QString &code : everyCode)
            QVERIFY2(tip.contains(code), qPrintable(code));
        const QStringList shown = strip->shownLines();
        QCOMPARE(shown.value(0), verdict);
        QVERIFY2(shown.value(1).startsWith(
                     QStringLiteral("Staff report \u203A Staff \u203A 20 codes: A0101 Staffing")),
                 qPrintable(shown.value(1)));
        QVERIFY2(shown.value(1).endsWith(QStringLiteral(" \u2026 \u203A Jan 2026")),
                 qPrintable(shown.value(1)));
        QVERIFY(strip->fontMetrics().horizontalAdvance(shown.value(1)) <=
                strip->contentsRect().width());
        const int threeLines = 3 * strip->fontMetrics().lineSpacing() + 6 + 2 * strip->frameWidth();
        QVERIFY2(strip->height() <= threeLines, qPrintable(QString::number(strip->height())));

        QCOMPARE(stripCopied(strip, false), whole);
        QCOMPARE(stripCopied(strip, true), whole);

        // Wider, more of the list shows; narrower, less; never more than one line.
        makeWindowWide(1600);
        QTRY_VERIFY(strip->shownLines().value(1).size() > shown.value(1).size());
        makeWindowWide(700);
        QTRY_VERIFY(strip->shownLines().value(1).size() < shown.value(1).size());
        QVERIFY(strip->height() <= threeLines);
    }

    // The panel opens as wide as its longest line, within a third of the window, and
    // widens for a longer step; once its splitter is dragged it keeps the user's width.
    void stepsPanel_opensToItsLongestLineAndFollowsItsSplitter()
    {
        makeWindowWide(1024);
        QVERIFY(drillFigure(QStringLiteral("4000"), kJan));
        FilterStepsPanel *panel = sources().stepsPanel();
        auto *splitter = analysis().findChild<QSplitter *>(QStringLiteral("ledgerSplitter"));
        QVERIFY(splitter && panel->isVisible());
        const auto fitted = [&] {
            const int page = splitter->sizes().value(0) + splitter->sizes().value(1);
            return std::max(panel->minimumWidth(), std::min(panel->fittingWidth(), page / 3));
        };
        QTRY_COMPARE(panel->width(), fitted());
        QVERIFY(panel->width() <= splitter->width() / 3 + 1);
        QVERIFY(choose(ledgerRow(QStringLiteral("INV1")), kDescriptionCol, "exFilter"));
        QTRY_VERIFY(panel->width() >= fitted()); // never narrowed by a step
        const int before = panel->width();

        // The user drags the handle 60 pixels to the left: the panel widens, and stays
        // so through the next step.
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QMouseEvent move(QEvent::MouseMove, QPointF(grab - QPoint(60, 0)),
                         handle->mapToGlobal(QPointF(grab - QPoint(60, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grab - QPoint(60, 0));
        QTRY_VERIFY(panel->width() >= before + 50);
        const int dragged = panel->width();
        QVERIFY(choose(ledgerRow(QStringLiteral("INV2")), kDescriptionCol, "filterField"));
        QCOMPARE(panel->width(), dragged);
    }

    // A click on a column the casting names: Level 2's cursor goes to the group line's
    // cell of that column, in the cursor's colour, and the grid takes the focus.
    void level2_castingColumnClickMovesTheCursor()
    {
        m_run->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_run->main.get()));
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        SourceStrip *strip = sources().level2Strip();
        QTRY_VERIFY(strip->isVisible());
        QVERIFY(strip->text().contains(QStringLiteral("href")));
        const QRect link = strip->linkRect(kJan);
        QVERIFY(!link.isEmpty());
        QVERIFY(strip->linkRect(kFeb).isEmpty()); // February casts: no link
        const int groupRow = audit::level2GroupRow(level2());
        QVERIFY(groupRow > 0);
        m_run->click(level2(), codeRow(QStringLiteral("4000")), kFeb);
        strip->setFocus();
        QTest::mouseClick(strip, Qt::LeftButton, {}, link.center());
        QTRY_COMPARE(level2().CursorRow(), groupRow);
        QCOMPARE(level2().CursorCol(), kJan);
        QTRY_COMPARE(QApplication::focusWidget(), analysis().view(level2()));
        // The colour a click on the cell gives it.
        const int colour = level2().backColour(groupRow, kJan);
        m_run->click(level2(), codeRow(QStringLiteral("4000")), kFeb);
        QVERIFY(level2().backColour(groupRow, kJan) != colour);
        m_run->click(level2(), groupRow, kJan);
        QCOMPARE(level2().backColour(groupRow, kJan), colour);
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    // Cells too narrow for their text show it whole in a tip: the ledger's long caption
    // row, cut off at both ends, and a drillable figure, whose drill hint follows on a
    // line of its own; the cells are painted as before.
    void cutCells_showTheirWholeTextInATip()
    {
        QVERIFY(drillJanuaryAndFilter());
        GridView *view = analysis().view(ledger());
        for (int c = 2; c < ledger().Cols(); ++c)
            ledger().setColWidth(c, int(30 * ledger().twipsPerPixel()));
        const QString caption = ledger().TextMatrix(2, 2);
        QVERIFY(caption.contains(QStringLiteral("Description=WIDGETS")));
        QCOMPARE(test::toolTipAt(view, 2, 3), caption);
        QCOMPARE(view->toolTipAt(0, 4), QString()); // the title fits across its columns
        QCOMPARE(test::toolTipAt(view, ledgerRow(QStringLiteral("INV1")), kDescriptionCol),
                 QStringLiteral("Widgets"));

        analysis().selectPage(2);
        GridView *level2View = m_run->shownView(level2());
        const int row = codeRow(QStringLiteral("4010"));
        QCOMPARE(test::toolTipAt(level2View, row, kJan),
                 drilldown::ledgerEntriesToolTip()); // fits: the hint alone
        level2().setColWidth(kJan, int(20 * level2().twipsPerPixel()));
        QCOMPARE(test::toolTipAt(level2View, row, kJan), level2View->cutText(row, kJan) +
                                                             QLatin1Char('\n') +
                                                             drilldown::ledgerEntriesToolTip());
        QCOMPARE(level2View->cutText(row, kJan), QStringLiteral("2,125.00"));
    }

    // A click on an earlier step keeps the later ones, greyed, under the steps shown; a
    // click on one of them applies them again up to it, giving the grid of the original
    // steps; a new step lets them go.
    void earlierStep_keepsTheLaterOnesToApplyAgain()
    {
        QVERIFY(drillJanuaryAndFilter());
        const LedgerView original = ledgerView();
        const QStringList originalSteps = panelSteps();
        FilterStepsPanel *panel = sources().stepsPanel();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->stepRect(2).center());
        QCOMPARE(ledgerView().entries, 2);
        // Going back replays the base entry: the steps read as the caption rows do now.
        QStringList replayedSteps = originalSteps;
        replayedSteps[0].replace(QStringLiteral("As loaded (file order)"),
                                 QStringLiteral("Sorted on: Date(ASC)"));
        replayedSteps[1].replace(QStringLiteral("2 Description"),
                                 QStringLiteral("2 Sorted on: Date(ASC), Description"));
        QCOMPARE(panelSteps(), replayedSteps.mid(0, 2));
        QCOMPARE(int(sources().keptSteps().steps().size()), 2);
        const QString html = panel->toHtml();
        QVERIFY(panel->toPlainText().contains(QStringLiteral("3. Sorted on: Net(DESC)")));
        QVERIFY(panel->toPlainText().contains(
            QStringLiteral("4. Sorted on: Net(DESC), Description=WIDGETS")));
        QVERIFY(html.contains(QStringLiteral("#808080")));
        QVERIFY(panel->stepRect(2).isEmpty()); // the step shown is no link
        QVERIFY(!panel->stepRect(4).isEmpty());

        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->stepRect(4).center());
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ledgerView(), original);
        QCOMPARE(panelSteps(), replayedSteps);
        QVERIFY(sources().keptSteps().empty());
        QVERIFY(!panel->toPlainText().contains(QStringLiteral("Gone back from")));

        // Back to the base, then another step: nothing is kept any more.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->stepRect(1).center());
        QCOMPARE(int(sources().keptSteps().steps().size()), 3);
        QVERIFY(choose(ledgerRow(QStringLiteral("INV2")), kDescriptionCol, "filterField"));
        QVERIFY(sources().keptSteps().empty());
        QVERIFY(!panel->toPlainText().contains(QStringLiteral("Gone back from")));
    }
};

QTEST_MAIN(SourceWindowsTest)
#include "tst_source_windows.moc"
