// Sorting and filtering through the real context menu on the example: a right-click
// at a cell's position prepares the menu, and its items are chosen as a user would.
// The ledger's steps, Back and the remove items, the caption row and the totals, and
// the level grids' section sorts.
#include "examplewindows.h"
#include "printable.h"
#include "shell/buttonbar.h"
#include "shell/popmenu.h"

#include <functional>

using namespace tabulo;
using test::ExampleWindows;

namespace {

constexpr int kDateCol = 2;
constexpr int kDescriptionCol = 4;
constexpr int kQuantityCol = 5;
constexpr int kNetCol = 6;

// A visible data row's identity on a level grid: its type, code and text.
QString levelRowKey(const GridModel &grid, int row)
{
    return grid.TextMatrix(row, 0) + QLatin1Char('|') + grid.TextMatrix(row, 2) + QLatin1Char('|') +
           grid.TextMatrix(row, 4) + (grid.RowHidden(row) ? QStringLiteral("|hidden") : QString());
}

} // namespace

class FilteringWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    GridModel &ledger() { return analysis().VSFlexGridL3(); }
    PopMenu &menu() { return *m_run->main->popmenu(); }
    QAction *backButton() { return m_run->main->tbMain()->button(8); }
    int entryCount() { return m_run->main->state().filterStack.entryCount(); }

    // A right-click on the cell, then the item chosen from the menu that opened.
    bool choose(GridModel &grid, int row, int col, const char *item)
    {
        m_run->rightClick(grid, row, col);
        if (!QTest::qWaitFor([this] { return menu().isVisible(); }))
            return false;
        QAction *action = menu().item(QLatin1String(item));
        menu().hide();
        if (!action || !action->isVisible())
            return false;
        action->trigger();
        return true;
    }

    // The first visible ledger row, for a right-click.
    int firstShownRow()
    {
        for (int row = 4; row < ledger().Rows(); ++row) {
            if (!ledger().RowHidden(row))
                return row;
        }
        return -1;
    }

    QString captionRow() { return ledger().TextMatrix(2, 2); }

    // The file lines the ledger was loaded from (every line of the file when the
    // ledger was opened on its own).
    QList<QStringList> fileLines(const QString &name, const QStringList &codes = {},
                                 int reportColumn = 0)
    {
        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/") + name));
        return codes.isEmpty() ? file.lines : file.linesFor(codes, reportColumn);
    }

    // The totals grid counts the given file lines and sums their marked columns.
    void checkTotals(const QString &name, const QList<QStringList> &lines)
    {
        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/") + name));
        QCOMPARE(ExampleWindows::visibleDataRows(ledger()), int(lines.size()));
        test::checkTotals(analysis().vsFlexGridL3Total(), file, lines);
    }

    // The visible ledger rows stand in order on a column: by number, or by date.
    void checkOrder(int col, bool ascending, bool byDate = false)
    {
        double previous = 0;
        bool first = true;
        for (int row = 4; row < ledger().Rows(); ++row) {
            if (ledger().RowHidden(row))
                continue;
            const QString text = ledger().TextMatrix(row, col);
            const double value = byDate
                                     ? double(text::readDate(text).value_or(QDate()).toJulianDay())
                                     : test::numberOf(text);
            if (!first)
                QVERIFY2(ascending ? previous <= value : previous >= value,
                         qPrintable(QStringLiteral("row %1: %2").arg(row).arg(text)));
            previous = value;
            first = false;
        }
    }

    void checkRemoveItems(bool enabled)
    {
        QCOMPARE(menu().item(QStringLiteral("filterBack"))->isEnabled(), enabled);
        QCOMPARE(menu().item(QStringLiteral("removefilter"))->isEnabled(), enabled);
    }

    // The description most lines share, and the lines that carry it.
    static QString commonDescription(const QList<QStringList> &lines)
    {
        QHash<QString, int> counts;
        for (const QStringList &line : lines)
            ++counts[line.value(kDescriptionCol).trimmed()];
        QString best;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(best) ||
                (it.value() == counts.value(best) && it.key() < best))
                best = it.key();
        }
        return best;
    }

    static QList<QStringList> withDescription(const QList<QStringList> &lines,
                                              const QString &description, bool equal = true)
    {
        QList<QStringList> kept;
        for (const QStringList &line : lines) {
            if ((line.value(kDescriptionCol).trimmed().toUpper() == description.toUpper()) == equal)
                kept << line;
        }
        return kept;
    }

    bool startLedger(const char *name) { return m_run->startLedger(QLatin1String(name)); }

private Q_SLOTS:
    void init() { m_run = std::make_unique<ExampleWindows>(); }

    void cleanup()
    {
        if (m_run && m_run->main)
            menu().hide();
        m_run.reset();
    }

    // A quick filter right after the load: the rows that hold the clicked text, a
    // caption row of six spaces and the filter, and totals over the rows kept.
    void quickFilterCaption_data()
    {
        QTest::addColumn<int>("col");
        QTest::newRow("text column") << kDescriptionCol;
        QTest::newRow("number column") << kQuantityCol;
        QTest::newRow("amount column") << kNetCol;
        QTest::newRow("date column") << kDateCol;
    }

    void quickFilterCaption()
    {
        QFETCH(int, col);
        QVERIFY(startLedger("sales.csv"));
        const QList<QStringList> lines = fileLines(QStringLiteral("sales.csv"));
        // A value that more than one line holds, and no other.
        QHash<QString, int> counts;
        for (const QStringList &line : lines)
            ++counts[line.value(col).trimmed()];
        QString value;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > 1 && !it.key().isEmpty() && (value.isEmpty() || it.key() < value))
                value = it.key();
        }
        QVERIFY(!value.isEmpty());
        QVERIFY(!value.contains(QLatin1Char('*')) && !value.contains(QLatin1Char('#')) &&
                !value.contains(QLatin1Char('?')));
        const int row = ExampleWindows::findRow(ledger(), col, value);
        QVERIFY(row > 0);
        const QStringList before = [this] {
            QStringList order;
            for (int r = 4; r < ledger().Rows(); ++r)
                order << ledger().TextMatrix(r, 3);
            return order;
        }();

        QVERIFY(choose(ledger(), row, col, "filterField"));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QList<QStringList> kept;
        for (const QStringList &line : lines) {
            if (line.value(col).trimmed().toUpper() == value.toUpper())
                kept << line;
        }
        checkTotals(QStringLiteral("sales.csv"), kept);
        for (int r = 4; r < ledger().Rows(); ++r) {
            if (!ledger().RowHidden(r))
                QCOMPARE(ledger().TextMatrix(r, col).toUpper(), value.toUpper());
        }
        // A number column shows the value as compared: as a number.
        const QString shown = ledger().ColDataType(col) == text::DataType::Numeric
                                  ? text::shortestNumber(test::numberOf(value))
                                  : value.toUpper();
        QCOMPARE(captionRow(), QStringLiteral("      Filtered on: ") + ledger().TextMatrix(3, col) +
                                   QLatin1Char('=') + shown + QStringLiteral("  "));
        QVERIFY(!ledger().RowHidden(2));
        // The base entry has not run: the rows keep the file's order.
        QStringList after;
        for (int r = 4; r < ledger().Rows(); ++r)
            after << ledger().TextMatrix(r, 3);
        QCOMPARE(after, before);
        checkRemoveItems(true);
        QCOMPARE(entryCount(), 2);
    }

    // Sort, then filter, then Back: the filter is undone by a replay of the base entry
    // and the sort, so the rows stay sorted on the sort column with every row shown.
    void sortFilterBack()
    {
        QVERIFY(startLedger("sales.csv"));
        const QList<QStringList> lines = fileLines(QStringLiteral("sales.csv"));
        QVERIFY(choose(ledger(), firstShownRow(), kNetCol, "sortasc"));
        checkOrder(kNetCol, true);
        checkTotals(QStringLiteral("sales.csv"), lines);
        const QString sorted = QStringLiteral("Sorted on: ") + ledger().TextMatrix(3, kNetCol) +
                               QStringLiteral("(ASC) ");
        QCOMPARE(captionRow(), sorted + QStringLiteral("      "));

        const QString description = commonDescription(lines);
        QVERIFY(withDescription(lines, description).size() > 1);
        QVERIFY(choose(ledger(), ExampleWindows::findRow(ledger(), kDescriptionCol, description),
                       kDescriptionCol, "filterField"));
        checkTotals(QStringLiteral("sales.csv"), withDescription(lines, description));
        checkOrder(kNetCol, true);
        QCOMPARE(captionRow(), sorted + QStringLiteral("      Filtered on: ") +
                                   ledger().TextMatrix(3, kDescriptionCol) + QLatin1Char('=') +
                                   description.toUpper() + QStringLiteral("  "));
        QCOMPARE(entryCount(), 3);

        backButton()->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(entryCount(), 2);
        QCOMPARE(analysis().CurrTab(), 3);
        checkTotals(QStringLiteral("sales.csv"), lines);
        checkOrder(kNetCol, true);
        QCOMPARE(captionRow(), sorted + QStringLiteral("      "));
        checkRemoveItems(true);
    }

    // Two steps on a ledger drilled from Level 2, then Back three times: two undo the
    // steps, the third returns to Level 2.
    void backThreeTimes()
    {
        QVERIFY(m_run->startReport());
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int col = level2.Cols() - 1;
        QStringList codes;
        for (int row = 4; row < level2.Rows() - 1; ++row) {
            if (level2.TextMatrix(row, 1) == QLatin1String("Y"))
                codes << level2.TextMatrix(row, 2);
        }
        m_run->doubleClick(level2, 3, col);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 3);
        const QList<QStringList> lines = fileLines(QStringLiteral("sales.csv"), codes, col + 5);
        checkTotals(QStringLiteral("sales.csv"), lines);
        checkRemoveItems(false);

        QVERIFY(choose(ledger(), firstShownRow(), kQuantityCol, "sortdesc"));
        checkOrder(kQuantityCol, false);
        const QString description = commonDescription(lines);
        QVERIFY(choose(ledger(), ExampleWindows::findRow(ledger(), kDescriptionCol, description),
                       kDescriptionCol, "exFilter"));
        checkTotals(QStringLiteral("sales.csv"), withDescription(lines, description, false));
        QCOMPARE(entryCount(), 3);

        backButton()->trigger();
        QCOMPARE(entryCount(), 2);
        checkTotals(QStringLiteral("sales.csv"), lines);
        checkOrder(kQuantityCol, false);
        checkRemoveItems(true);
        QCOMPARE(analysis().CurrTab(), 3);

        backButton()->trigger();
        QCOMPARE(entryCount(), 1);
        checkTotals(QStringLiteral("sales.csv"), lines);
        checkOrder(kDateCol, true, true);
        QCOMPARE(captionRow(), QStringLiteral("Sorted on: ") + ledger().TextMatrix(3, kDateCol) +
                                   QStringLiteral("(ASC)       "));
        checkRemoveItems(false);
        QCOMPARE(analysis().CurrTab(), 3);

        backButton()->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(entryCount(), 1);
        QCOMPARE(analysis().CurrTab(), 2);

        // The next drill starts the ledger afresh: no steps, no caption.
        const int row = ExampleWindows::findRow(level2, 2, codes.first());
        m_run->doubleClick(level2, row, 5);
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(entryCount(), 1);
        checkRemoveItems(false);
        QCOMPARE(captionRow(), QString());
        checkTotals(QStringLiteral("sales.csv"),
                    fileLines(QStringLiteral("sales.csv"), {codes.first()}, 10));
    }

    // Sorts leave no block of cells selected. A level sort on Level 2, a sort on the
    // ledger drilled from it, then a right-click on Level 2 beyond the ledger's columns
    // and Back on the ledger: Back sorts the lines on the date again, and the cell of
    // that last right-click is none of the ledger's to select again afterwards.
    void sortsAndBack_leaveNoBlockSelected()
    {
        QVERIFY(m_run->startReport());
        QVERIFY(m_run->openGroup(QStringLiteral("1")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int col = level2.Cols() - 1;
        m_run->rightClick(level2, 4, col);
        QVERIFY(QTest::qWaitFor([this] { return menu().isVisible(); }));
        menu().hide();
        const char *item =
            menu().item(QStringLiteral("reportAsc"))->isVisible() ? "reportAsc" : "sortasc";
        QVERIFY(choose(level2, 4, col, item));
        QCOMPARE(level2.ReadSelection(), (CellRange{4, col, 4, col}));

        m_run->doubleClick(level2, 3, col);
        QCOMPARE(analysis().CurrTab(), 3);
        QVERIFY(col > ledger().Cols() - 1);
        const int row = firstShownRow();
        QVERIFY(choose(ledger(), row, kQuantityCol, "sortdesc"));
        QCOMPARE(ledger().ReadSelection(), (CellRange{row, kQuantityCol, row, kQuantityCol}));
        QCOMPARE(entryCount(), 2);

        analysis().selectPage(2);
        m_run->rightClick(level2, 4, col);
        QVERIFY(QTest::qWaitFor([this] { return menu().isVisible(); }));
        menu().hide();
        analysis().selectPage(3);
        backButton()->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(entryCount(), 1);
        checkOrder(kDateCol, true, true);
        const CellRange selection = ledger().ReadSelection();
        QCOMPARE(selection.row1, selection.row2);
        QCOMPARE(selection.col1, selection.col2);
    }

    // "Remove Last Filter", then "Remove All Filters" after several steps: only the
    // base entry, every row shown, sorted on the date, both remove items disabled.
    void removeAllFilters()
    {
        QVERIFY(startLedger("overheads.csv"));
        const QList<QStringList> lines = fileLines(QStringLiteral("overheads.csv"));
        QVERIFY(choose(ledger(), firstShownRow(), kNetCol, "sortdesc"));
        const QString description = commonDescription(lines);
        QVERIFY(choose(ledger(), ExampleWindows::findRow(ledger(), kDescriptionCol, description),
                       kDescriptionCol, "exFilter"));
        const QList<QStringList> others = withDescription(lines, description, false);
        checkTotals(QStringLiteral("overheads.csv"), others);
        const QString second = commonDescription(others);
        QVERIFY(choose(ledger(), ExampleWindows::findRow(ledger(), kDescriptionCol, second),
                       kDescriptionCol, "filterField"));
        checkTotals(QStringLiteral("overheads.csv"), withDescription(others, second));
        QCOMPARE(entryCount(), 4);
        checkRemoveItems(true);
        // "Remove Last Filter" undoes the last step alone.
        QVERIFY(choose(ledger(), firstShownRow(), kNetCol, "filterBack"));
        QCOMPARE(entryCount(), 3);
        checkTotals(QStringLiteral("overheads.csv"), others);
        checkOrder(kNetCol, false);
        checkRemoveItems(true);

        QVERIFY(choose(ledger(), firstShownRow(), kNetCol, "removefilter"));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(entryCount(), 1);
        checkTotals(QStringLiteral("overheads.csv"), lines);
        checkOrder(kDateCol, true, true);
        QCOMPARE(captionRow(), QStringLiteral("Sorted on: ") + ledger().TextMatrix(3, kDateCol) +
                                   QStringLiteral("(ASC)       "));
        checkRemoveItems(false);
        QCOMPARE(analysis().CurrTab(), 3);
    }

    // A ledger opened on its own: once no step is left, Back disables itself and the
    // ledger stays.
    void ledgerOnlyBack()
    {
        QVERIFY(startLedger("other.csv"));
        QVERIFY(m_run->main->state().ledgerOnly);
        const QList<QStringList> lines = fileLines(QStringLiteral("other.csv"));
        // Back's click with no step at all.
        m_run->main->toolbarClick(8);
        QVERIFY(!backButton()->isEnabled());
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(entryCount(), 1);
        QVERIFY(choose(ledger(), firstShownRow(), 4, "sortasc"));
        QVERIFY(backButton()->isEnabled());
        backButton()->trigger();
        QCOMPARE(entryCount(), 1);
        QCOMPARE(analysis().CurrTab(), 3);
        QVERIFY(backButton()->isEnabled());
        backButton()->trigger();
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(!backButton()->isEnabled());
        QCOMPARE(analysis().CurrTab(), 3);
        checkTotals(QStringLiteral("other.csv"), lines);
    }

    // Level sorts: the sections between coloured rows are sorted each on its own, the
    // coloured rows and the last row keep their places, and the caption row says what
    // was done.
    void levelSort_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("col");
        QTest::newRow("Level 1 all report ascending") << 1 << "reportAsc" << true << 5;
        QTest::newRow("Level 1 all report descending") << 1 << "reportDesc" << false << 11;
        QTest::newRow("Level 1 one section") << 1 << "sectionAsc" << true << 6;
        QTest::newRow("Level 1/2 all report") << 8 << "reportAsc" << true << 7;
        QTest::newRow("Level 1/2 one section") << 8 << "sectionDesc" << false << 5;
        QTest::newRow("Level 2 (no coloured rows)") << 2 << "" << true << 5;
    }

    void levelSort()
    {
        QFETCH(int, page);
        QFETCH(QString, item);
        QFETCH(bool, ascending);
        QFETCH(int, col);
        QVERIFY(m_run->startReport());
        GridModel *grid = &analysis().VSFlexGridL1();
        if (page == 8) {
            grid = &analysis().VSFlexGridL0();
            analysis().selectPage(8);
        } else if (page == 2) {
            grid = &analysis().VSFlexGridL2();
            QVERIFY(m_run->openGroup(QStringLiteral("3")));
        }
        GridModel &g = *grid;
        const int last = g.Rows() - 1;
        const auto boundary = [&g](int row) {
            const int colour = g.backColour(row, g.Cols() - 1);
            return colour != Colour::None && colour != Colour::White;
        };
        // The sections as they stand: rows between coloured rows, the last row apart.
        QList<QPair<int, int>> sections;
        for (int row = 4; row < last;) {
            if (boundary(row)) {
                ++row;
                continue;
            }
            const int first = row;
            while (row < last && !boundary(row))
                ++row;
            sections.append({first, row - 1});
        }
        QVERIFY(!sections.isEmpty());
        QCOMPARE(sections.size() > 1, page != 2);
        QStringList before;
        for (int row = 0; row <= last; ++row)
            before << levelRowKey(g, row);

        // The right-click goes to a figure in the last section with two rows or more.
        int target = int(sections.size()) - 1;
        while (target > 0 && sections[target].second == sections[target].first)
            --target;
        int clicked = sections[target].first;
        while (g.RowHidden(clicked))
            ++clicked;
        const bool allReport = !item.startsWith(QLatin1String("section"));
        if (item.isEmpty()) {
            // Level 2 keeps the sort items the previous menu showed.
            m_run->rightClick(g, clicked, col);
            QVERIFY(QTest::qWaitFor([this] { return menu().isVisible(); }));
            menu().hide();
            item = menu().item(QStringLiteral("reportAsc"))->isVisible()
                       ? QStringLiteral("reportAsc")
                       : QStringLiteral("sortasc");
        }
        QVERIFY(choose(g, clicked, col, qPrintable(item)));
        QCOMPARE(m_run->messages.texts(), QStringList());

        const QString caption =
            QString(!allReport ? QStringLiteral("Partially ") : QString()) +
            QStringLiteral("Sorted by ") + g.TextMatrix(3, col) +
            (ascending ? QStringLiteral(" (Ascending)") : QStringLiteral(" (Descending)"));
        QVERIFY(!g.RowHidden(2));
        for (int c = 5; c < g.Cols(); ++c)
            QCOMPARE(g.TextMatrix(2, c), caption);
        QCOMPARE(g.CursorRow(), 4);
        QCOMPARE(g.CursorCol(), col);
        // The blocks selected to sort the sections leave no selection behind.
        QCOMPARE(g.ReadSelection(), (CellRange{4, col, 4, col}));
        QCOMPARE(ExampleWindows::selectionColouredCells(g), 0);

        // Headings, coloured rows and the last row in place.
        for (int row = 0; row <= last; ++row) {
            if (row == 2 || (row >= 4 && row < last && !boundary(row)))
                continue;
            QCOMPARE(levelRowKey(g, row), before[row]);
        }
        for (int s = 0; s < sections.size(); ++s) {
            const auto [first, lastRow] = sections[s];
            QStringList was = before.mid(first, lastRow - first + 1);
            QStringList now;
            for (int row = first; row <= lastRow; ++row)
                now << levelRowKey(g, row);
            const bool sortedHere = allReport || s == target;
            if (!sortedHere) {
                QCOMPARE(now, was);
                continue;
            }
            // The same rows, the figures in order.
            std::sort(was.begin(), was.end());
            QStringList sortedNow = now;
            std::sort(sortedNow.begin(), sortedNow.end());
            QCOMPARE(sortedNow, was);
            double previous = 0;
            bool any = false;
            for (int row = first; row <= lastRow; ++row) {
                const QString text = g.TextMatrix(row, col);
                if (text.isEmpty())
                    continue;
                const double value = test::numberOf(text);
                if (any)
                    QVERIFY2(ascending ? previous <= value : previous >= value,
                             qPrintable(QStringLiteral("row %1: %2").arg(row).arg(text)));
                previous = value;
                any = true;
            }
        }

        // The drill still finds what the moved rows stand for.
        if (page == 2) {
            const int row = ExampleWindows::findRow(g, 2, QStringLiteral("6010"));
            QVERIFY(row > 0);
            m_run->doubleClick(g, row, 5);
            QCOMPARE(m_run->main->state().drillCodes, QStringLiteral("6010"));
            checkTotals(QStringLiteral("overheads.csv"),
                        fileLines(QStringLiteral("overheads.csv"), {"6010"}, 10));
        } else {
            QVERIFY(m_run->openGroup(QStringLiteral("4")));
            QCOMPARE(analysis().state().groupNumber, 4);
        }
        QCOMPARE(m_run->messages.texts(), QStringList());
    }
};

QTEST_MAIN(FilteringWindowsTest)
#include "tst_filtering_windows.moc"
