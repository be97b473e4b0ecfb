// Drilling down through the real windows on the example report: double-clicks and
// Ctrl-clicks at the cells' positions on the level grids' views, the ledger lines the
// drill brings up, the refusals and notes, and the cursor highlight.
#include "examplewindows.h"
#include "shell/buttonbar.h"

#include <QScrollBar>

using namespace tabulo;
using test::ExampleWindows;

namespace {

const QString kMixedSelection =
    QStringLiteral("Sorry, but it is not possible to drill down on a mixed selection of codes");

QStringList ledgerRowsOf(const GridModel &ledger)
{
    QStringList rows;
    for (int row = 4; row < ledger.Rows(); ++row) {
        rows << ledger.TextMatrix(row, 0) + QLatin1Char(',') + ledger.TextMatrix(row, 1) +
                    QLatin1Char(',') + ledger.TextMatrix(row, 3).trimmed();
    }
    return rows;
}

QStringList fileRowsOf(const QList<QStringList> &lines)
{
    QStringList rows;
    for (const QStringList &line : lines)
        rows << line.value(0) + QLatin1Char(',') + line.value(1) + QLatin1Char(',') +
                    line.value(3).trimmed();
    return rows;
}

} // namespace

class DrilldownWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    void back() { m_run->main->tbMain()->button(8)->trigger(); }

    // The ledger on page 3 holds exactly the lines of the file for the codes and the
    // report column, and the totals grid counts and sums them.
    void checkLedger(const QString &fileName, const QStringList &codes, int reportColumn)
    {
        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/") + fileName));
        QVERIFY(!file.lines.isEmpty());
        const QList<QStringList> expected = file.linesFor(codes, reportColumn);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(analysis().state().ledgerPeriodFilter, QString::number(reportColumn));
        GridModel &ledger = analysis().VSFlexGridL3();
        QCOMPARE(ledgerRowsOf(ledger), fileRowsOf(expected));
        QCOMPARE(ExampleWindows::visibleDataRows(ledger), int(expected.size()));

        QVERIFY(!file.totalColumns().isEmpty());
        test::checkTotals(analysis().vsFlexGridL3Total(), file, expected);
    }

    // The sum the report shows for one code is what its ledger lines add up to: the
    // net amount, or credit less debit in a summary ledger.
    double ledgerFigure(const QString &fileName, const QString &code, int reportColumn)
    {
        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/") + fileName));
        const QList<int> marked = file.totalColumns();
        double figure = 0;
        for (const QStringList &line : file.linesFor({code}, reportColumn)) {
            figure += test::numberOf(line.value(marked.value(0)));
            if (file.reportType == QLatin1String("NLSUMMARY"))
                figure -= test::numberOf(line.value(marked.value(1)));
        }
        return figure;
    }

    QString ledgerFileOf(const QString &code)
    {
        GridModel &report = analysis().VSFlexGridReport();
        for (int row = 3; row < report.Rows(); ++row) {
            if (report.TextMatrix(row, 4) == code)
                return report.TextMatrix(row, 5);
        }
        return {};
    }

    // Every data row of Level 2 is shown, and only its "Group" row is grey.
    void checkLevel2Rows()
    {
        GridModel &level2 = analysis().VSFlexGridL2();
        const int last = level2.Cols() - 1;
        for (int row = 4; row < level2.Rows(); ++row) {
            QVERIFY(!level2.RowHidden(row));
            const bool group = level2.TextMatrix(row, 0) == QLatin1String("Group");
            for (int col = 5; col <= last; ++col) {
                const int colour = level2.backColour(row, col);
                QVERIFY2(
                    (colour == Colour::LightGrey) == group,
                    qPrintable(
                        QStringLiteral("row %1 col %2 colour %3").arg(row).arg(col).arg(colour)));
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->startReport());
        QCOMPARE(analysis().CurrTab(), 1);
    }

    void cleanup() { m_run.reset(); }

    // Every group of Level 1 opens its own lines on Level 2, titled in row 2; Back
    // returns to Level 1.
    void level1GroupsOpenLevel2()
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        GridModel &level2 = analysis().VSFlexGridL2();
        GridModel &report = analysis().VSFlexGridReport();
        QStringList groups;
        for (int row = 4; row < level1.Rows(); ++row) {
            if (!level1.RowHidden(row) && level1.TextMatrix(row, 0) == QLatin1String("Group"))
                groups << level1.TextMatrix(row, 2).trimmed();
        }
        QCOMPARE(groups.size(), 4);
        // Largest group first, so that each later build has fewer lines to leave behind.
        const auto size = [&report](const QString &group) {
            int lines = 0;
            for (int row = 3; row < report.Rows(); ++row)
                lines += report.TextMatrix(row, 0).trimmed() == group;
            return lines;
        };
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const QString &a, const QString &b) { return size(a) > size(b); });
        for (const QString &group : groups) {
            QVERIFY2(m_run->openGroup(group), qPrintable(group));
            QCOMPARE(m_run->messages.texts(), QStringList());
            QCOMPARE(analysis().state().groupNumber, group.toInt());

            QStringList expected;
            for (int row = 3; row < report.Rows(); ++row) {
                if (report.TextMatrix(row, 0).trimmed() == group)
                    expected << report.TextMatrix(row, 4);
            }
            QStringList shown;
            for (int row = 4; row < level2.Rows(); ++row)
                shown << level2.TextMatrix(row, 2);
            QCOMPARE(shown, expected);

            const QString title = report.TextMatrix(m_run->reportGroupRow(group), 9);
            QVERIFY(!title.isEmpty());
            QVERIFY(!level2.RowHidden(2));
            for (int col = 5; col < level2.Cols(); ++col)
                QCOMPARE(level2.TextMatrix(2, col), title);
            checkLevel2Rows();

            back();
            QCOMPARE(analysis().CurrTab(), 1);
        }
    }

    // Level 1/2: a group row opens its Level 2, a code row its ledger lines; Back from
    // the ledger returns to Level 1/2.
    void level12DrillsGroupsAndCodes()
    {
        GridModel &level12 = analysis().VSFlexGridL0();
        QVERIFY(analysis().selectPage(8));
        const int group = ExampleWindows::findRow(level12, 4, QStringLiteral("Cost of sales"));
        QVERIFY(group > 0);
        QCOMPARE(level12.TextMatrix(group, 0), QStringLiteral("Group"));
        m_run->doubleClick(level12, group, 5);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(analysis().state().groupNumber, level12.TextMatrix(group, 2).toInt());
        QCOMPARE(analysis().VSFlexGridL2().TextMatrix(2, 5),
                 analysis().VSFlexGridReport().TextMatrix(
                     m_run->reportGroupRow(level12.TextMatrix(group, 2)), 9));

        QVERIFY(analysis().selectPage(8));
        const QString code = QStringLiteral("5010");
        const int row = ExampleWindows::findRow(level12, 2, code);
        QVERIFY(row > 0);
        const int col = 8;
        m_run->doubleClick(level12, row, col);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes, code);
        checkLedger(ledgerFileOf(code), {code}, col + 5);
        QVERIFY(qAbs(ledgerFigure(ledgerFileOf(code), code, col + 5) -
                     test::numberOf(level12.TextMatrix(row, col))) < 0.005);
        back();
        QCOMPARE(analysis().CurrTab(), 8);
    }

    void codeCellDrillsToItsLines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("col");
        QTest::newRow("4000 January") << "4000" << 5;
        QTest::newRow("4020 six months") << "4020" << 11;
        QTest::newRow("6010 February (a refund)") << "6010" << 6;
        QTest::newRow("5000 May") << "5000" << 9;
        QTest::newRow("7100 January (summary ledger)") << "7100" << 5;
    }

    // A double-click on a yellow code cell brings up the code's lines of that report
    // column, which add up to the figure clicked; Back returns to Level 2.
    void codeCellDrillsToItsLines()
    {
        QFETCH(QString, code);
        QFETCH(int, col);
        QVERIFY(m_run->openGroup(m_run->groupOfCode(code)));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int row = ExampleWindows::findRow(level2, 2, code);
        QVERIFY(row > 0);
        m_run->click(level2, row, col);
        QCOMPARE(level2.backColour(row, col), Colour::Yellow);
        const double figure = test::numberOf(level2.TextMatrix(row, col));

        QTest::mouseDClick(analysis().view(level2)->viewport(), Qt::LeftButton, {},
                           analysis().view(level2)->cellCenter(row, col));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes, code);
        const QString file = ledgerFileOf(code);
        checkLedger(file, {code}, col + 5);
        QVERIFY(qAbs(ledgerFigure(file, code, col + 5) - figure) < 0.005);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);

        back();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);
    }

    // Ctrl held down on Level 2: each Ctrl-click selects a code cell, and the
    // double-click drills every selected code of the column. The cursor's colours
    // survive the selection: the grey group row stays grey, and no code cell turns grey
    // when the cursor moves on after the drill.
    void ctrlClickedCodesDrillTogether()
    {
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        GridModel &level2 = analysis().VSFlexGridL2();
        GridView *view = analysis().view(level2);
        const int col = 7;
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("4000"));
        const int second = ExampleWindows::findRow(level2, 2, QStringLiteral("4020"));
        QVERIFY(first > 0 && second > first + 1);
        // The cursor starts on the group's own row, which cannot be drilled.
        const int groupRow = level2.Rows() - 1;
        m_run->click(level2, groupRow, col);
        QCOMPARE(level2.backColour(groupRow, col), Colour::LightRed);

        QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(analysis().state().ctrlSelect);
        m_run->click(level2, first, col, Qt::ControlModifier);
        QCOMPARE(level2.backColour(first, col), Colour::Yellow);
        m_run->doubleClick(level2, second, col, Qt::ControlModifier);
        QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(!analysis().state().ctrlSelect);

        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes, QStringLiteral("|4000|4020|"));
        checkLedger(ledgerFileOf(QStringLiteral("4000")), {"4000", "4020"}, col + 5);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);

        back();
        QCOMPARE(analysis().CurrTab(), 2);
        // The cursor moves on twice: every cell it leaves gets its own colour back.
        const int before = level2.backColour(first + 1, col + 1);
        m_run->click(level2, first + 1, col + 1);
        QCOMPARE(level2.backColour(first + 1, col + 1), Colour::Yellow);
        m_run->click(level2, first + 1, col + 2);
        QCOMPARE(level2.backColour(first + 1, col + 1), before);
        for (int c = 5; c < level2.Cols(); ++c)
            QCOMPARE(level2.backColour(groupRow, c), Colour::LightGrey);
        checkLevel2Rows();
    }

    // Shift held down on Level 2: a Shift-double-click drills the codes of the range
    // from the cursor cell to the cell clicked.
    void shiftRangeDrillsItsCodes()
    {
        QVERIFY(m_run->openGroup(QStringLiteral("3")));
        GridModel &level2 = analysis().VSFlexGridL2();
        GridView *view = analysis().view(level2);
        const int col = 9;
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("6000"));
        const int last = ExampleWindows::findRow(level2, 2, QStringLiteral("6020"));
        QVERIFY(first > 0 && last > first);
        QStringList codes;
        for (int row = first; row <= last; ++row)
            codes << level2.TextMatrix(row, 2);
        m_run->click(level2, first, col);
        QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(analysis().state().shiftSelect);
        m_run->doubleClick(level2, last, col, Qt::ShiftModifier);
        QTest::keyRelease(view, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(!analysis().state().shiftSelect);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes,
                 QLatin1Char('|') + codes.join(QLatin1Char('|')) + QLatin1Char('|'));
        checkLedger(ledgerFileOf(codes.first()), codes, col + 5);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
    }

    // A double-click on a column heading of Level 2 drills every code of that column
    // that drills (the group's own row left out, and the note row whose drill flag is
    // "N").
    void headingDoubleClickDrillsTheColumn()
    {
        QVERIFY(m_run->openGroup(QStringLiteral("3")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int col = 8;
        QStringList codes;
        for (int row = 4; row < level2.Rows() - 1; ++row) {
            if (!level2.TextMatrix(row, col).isEmpty() &&
                level2.TextMatrix(row, 1) == QLatin1String("Y"))
                codes << level2.TextMatrix(row, 2);
        }
        QVERIFY(codes.size() >= 3);
        m_run->doubleClick(level2, 3, col);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes,
                 QLatin1Char('|') + codes.join(QLatin1Char('|')) + QLatin1Char('|'));
        checkLedger(ledgerFileOf(codes.first()), codes, col + 5);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
        back();
        QCOMPARE(analysis().CurrTab(), 2);
    }

    void mixedCodesAreRefused_data()
    {
        QTest::addColumn<bool>("byHeading");
        QTest::newRow("Ctrl-clicks") << false;
        QTest::newRow("heading") << true;
    }

    // Codes whose account texts start with different characters are not drilled
    // together: the refusal, no ledger, no selection left.
    void mixedCodesAreRefused()
    {
        QFETCH(bool, byHeading);
        QVERIFY(m_run->openGroup(m_run->groupOfCode(QStringLiteral("4900"))));
        GridModel &level2 = analysis().VSFlexGridL2();
        GridView *view = analysis().view(level2);
        // Beside the cursor cell, which Level 2 opens on (the first code's first figure):
        // a Ctrl-click there would take its yellow away.
        const int col = 6;
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("4900"));
        const int second = ExampleWindows::findRow(level2, 2, QStringLiteral("7100"));
        QVERIFY(first > 0 && second > 0);
        QVERIFY(level2.TextMatrix(first, 3).left(1) != level2.TextMatrix(second, 3).left(1));
        if (byHeading) {
            m_run->doubleClick(level2, 3, col);
        } else {
            QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
            m_run->click(level2, first, col, Qt::ControlModifier);
            m_run->doubleClick(level2, second, col, Qt::ControlModifier);
            QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
        }
        QCOMPARE(m_run->messages.boxes.size(), 1);
        QCOMPARE(m_run->messages.boxes.first().text, kMixedSelection);
        QCOMPARE(m_run->messages.boxes.first().title, QStringLiteral("KV Report"));
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(m_run->main->state().drillCodes, QString());
        QCOMPARE(analysis().VSFlexGridL3().Rows(), 4);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
    }

    // A figure of a row whose drill flag is "N" shows the note its code cell carries.
    void rowNoteIsShown()
    {
        QVERIFY(m_run->openGroup(m_run->groupOfCode(QStringLiteral("6100"))));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int row = ExampleWindows::findRow(level2, 3, QStringLiteral("6100"));
        QVERIFY(row > 0);
        QCOMPARE(level2.TextMatrix(row, 1), QStringLiteral("N"));
        const QStringList parts = level2.TextMatrix(row, 2).split(QLatin1Char('|'));
        QVERIFY(parts.size() >= 3);
        QString text;
        for (qsizetype i = 1; i < parts.size(); ++i)
            text += parts[i] + QStringLiteral("\r\n");

        m_run->doubleClick(level2, row, 6);
        QCOMPARE(level2.backColour(row, 6), Colour::LightRed);
        QCOMPARE(m_run->messages.boxes.size(), 1);
        QCOMPARE(m_run->messages.boxes.first().title, parts.first());
        QCOMPARE(m_run->messages.boxes.first().text, text);
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(analysis().VSFlexGridL3().Rows(), 4);
    }

    // A group drilled after another opens at its top, with its first rows in view,
    // wherever Level 2 of the group before was scrolled to. The example report with
    // groups 1 and 3 made long enough to scroll, group 3 the longer.
    void newGroupOpensAtItsTop()
    {
        const QString file =
            m_run->writeReport(QStringLiteral("long.csv"), [](const QByteArray &line) {
                QByteArray lines = line + '\n';
                const QByteArray code = line.startsWith("1,2,Code,Y,4000,")   ? "4000"
                                        : line.startsWith("3,2,Code,Y,6000,") ? "6000"
                                                                              : "";
                for (int i = 0; !code.isEmpty() && i < (code == "4000" ? 50 : 60); ++i) {
                    QByteArray copy = line;
                    lines +=
                        copy.replace("," + code + ",", "," + QByteArray::number(90000 + i) + ",") +
                        '\n';
                }
                return lines;
            });
        QVERIFY(!file.isEmpty());
        QVERIFY(m_run->start({file, QStringLiteral("1")}));

        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        GridModel &level2 = analysis().VSFlexGridL2();
        GridView *view = m_run->shownView(level2);
        const QRect body = view->viewport()->rect();
        // The user goes to the group's last row, which scrolls its first codes away.
        m_run->click(level2, level2.Rows() - 1, 5);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(!body.contains(view->cellRect(ExampleWindows::findRow(level2, 2, "4000"), 5)));

        back();
        QVERIFY(m_run->openGroup(QStringLiteral("3")));
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("6000"));
        QVERIFY(first > 0);
        QVERIFY(body.contains(view->cellRect(first, 5)));
        QCOMPARE(view->rowAt(view->cellRect(first, 5).center().y()), first);
    }

    // The cursor cell is yellow on a figure of a row that drills, light red elsewhere,
    // and each cell it leaves gets its former colour back.
    void cursorHighlight()
    {
        const auto walk = [this](GridModel &grid) {
            int previousRow = -1;
            int previousCol = -1;
            int previousColour = 0;
            for (int row = 4; row < grid.Rows(); ++row) {
                if (grid.RowHidden(row))
                    continue;
                for (int col : {5, grid.Cols() - 1}) {
                    const int before = grid.backColour(row, col);
                    m_run->click(grid, row, col);
                    const bool drills = grid.TextMatrix(row, 1) == QLatin1String("Y") &&
                                        text::readsAsNumber(grid.TextMatrix(row, col));
                    QCOMPARE(grid.backColour(row, col), drills ? Colour::Yellow : Colour::LightRed);
                    if (previousRow >= 0)
                        QCOMPARE(grid.backColour(previousRow, previousCol), previousColour);
                    previousRow = row;
                    previousCol = col;
                    previousColour = before;
                }
            }
        };
        GridModel &level1 = analysis().VSFlexGridL1();
        // Off the figure the cursor starts on, so that the walk finds every cell in its
        // own colour.
        m_run->click(level1, 4, 6);
        walk(level1);
        GridModel &level12 = analysis().VSFlexGridL0();
        QVERIFY(analysis().selectPage(8));
        m_run->click(level12, 4, 6);
        walk(level12);
        QVERIFY(m_run->openGroup(QStringLiteral("3")));
        walk(analysis().VSFlexGridL2());
        QCOMPARE(m_run->messages.texts(), QStringList());
    }
};

QTEST_MAIN(DrilldownWindowsTest)
#include "tst_drilldown_windows.moc"
