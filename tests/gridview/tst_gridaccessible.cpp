// The painted grid through Qt's accessibility interfaces, as a screen reader's bridge
// reads them: the table, its cells, headings and caption, the focused and selected cell,
// and the cache of cell interfaces, bounded and dropped when the rows change. (The events
// need the desktop's accessibility bus: tst_screenreader reads them through it.)
#include "grid/gridmodel.h"
#include "gridview/gridaccessible.h"
#include "gridview/gridview.h"
#include "text/values.h"

#include <QAccessible>
#include <QTest>

#include <memory>

using namespace tabulo;

class GridAccessibleTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<GridModel> m_grid;
    std::unique_ptr<GridView> m_view;

    QAccessibleTableInterface *table() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_view.get());
        return iface ? iface->tableInterface() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    void init()
    {
        m_grid = std::make_unique<GridModel>();
        m_grid->setCols(5);
        m_grid->setRows(2000);
        m_grid->setFixedRowCount(2);
        m_grid->setFixedColCount(1);
        m_grid->setTextMatrix(0, 3, QStringLiteral("Sales ledger"));
        for (int c = 0; c < 5; ++c)
            m_grid->setTextMatrix(1, c, QStringLiteral("H%1").arg(c));
        m_grid->setColDataType(4, text::DataType::Numeric);
        m_grid->setColumnFormat(4, QStringLiteral("#,##0.00"));
        for (int r = 2; r < m_grid->Rows(); ++r) {
            for (int c = 0; c < 4; ++c)
                m_grid->setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
            m_grid->setTextMatrix(r, 4, QString::number(r * 1000));
        }
        m_grid->setColHidden(2, true);
        m_grid->setRowHidden(3, true);
        m_view = std::make_unique<GridView>(m_grid.get());
        m_view->setTableShape({1, {1}});
        m_view->setCellDescription([](int row, int col) {
            return row == 4 && col == 4 ? QStringLiteral("Double-click") : QString();
        });
        m_view->setAccessibleName(QStringLiteral("Ledger"));
        m_view->resize(600, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }
    void cleanup()
    {
        m_view.reset();
        m_grid.reset();
    }

    // The view is a table of the shown data rows and columns from column 1; its cells
    // say what the grid shows, with the headings and the description.
    void table_readsTheShownCells()
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_view.get());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ledger"));
        QAccessibleTableInterface *t = table();
        QVERIFY(t);
        QCOMPARE(t->rowCount(), 2000 - 2 - 1);
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(iface->childCount(), t->rowCount() * 3);
        QAccessibleInterface *cell = t->cellAt(2, 2);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("5,000.00")); // grid row 5
        QCOMPARE(t->cellAt(1, 2)->text(QAccessible::Description), QStringLiteral("Double-click"));
        QCOMPARE(iface->indexOfChild(cell), 2 * 3 + 2);
        QCOMPARE(iface->child(2 * 3 + 2), cell);
        QCOMPARE(t->cellAt(2, 2), cell); // the same interface while the rows stay
        QAccessibleTableCellInterface *tableCell = cell->tableCellInterface();
        QVERIFY(tableCell);
        QCOMPARE(tableCell->columnHeaderCells().value(0)->text(QAccessible::Name),
                 QStringLiteral("H4"));
        QCOMPARE(tableCell->rowHeaderCells().value(0)->text(QAccessible::Name),
                 QStringLiteral("r5c1"));
        QCOMPARE(t->columnDescription(1), QStringLiteral("H3"));
        QVERIFY(t->caption());
        QCOMPARE(t->caption()->text(QAccessible::Name), QStringLiteral("Sales ledger"));
        QVERIFY(!t->cellAt(t->rowCount(), 0));
        QVERIFY(!t->cellAt(0, 3));
    }

    // The cursor cell is the focused one while the grid has the focus; the selected
    // range's cells are selected.
    void cursorCell_isTheFocusedOne()
    {
        m_view->setFocus();
        m_grid->setCursor(4, 3);
        QTest::keyClick(m_view.get(), Qt::Key_Right);
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QAccessibleInterface *cell = table()->cellAt(2, 2);
        QVERIFY(cell->state().focused);
        QVERIFY(cell->state().selected);
        QVERIFY(!table()->cellAt(1, 2)->state().focused);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_view.get());
        QCOMPARE(iface->focusChild(), cell);
        QCOMPARE(table()->selectedCells(), QList<QAccessibleInterface *>{cell});
        QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(table()->selectedCellCount(), 2);
        m_view->clearFocus();
        QVERIFY(!cell->state().focused);
        QVERIFY(!iface->focusChild());
    }

    // At most a bounded number of cell interfaces live at once; a change of the rows
    // drops them all and tells the layer.
    void cellCache_isBoundedAndDroppedWhenTheRowsChange()
    {
        QAccessibleTableInterface *t = table();
        const QAccessible::Id first = QAccessible::uniqueId(t->cellAt(0, 0));
        QVERIFY(QAccessible::accessibleInterface(first));
        for (int r = 0; r < t->rowCount(); ++r) {
            for (int c = 0; c < t->columnCount(); ++c)
                QVERIFY(t->cellAt(r, c));
        }
        QVERIFY(!QAccessible::accessibleInterface(first));
        QAccessibleInterface *kept = t->cellAt(t->rowCount() - 1, 0);
        const QAccessible::Id last = QAccessible::uniqueId(kept);
        QCOMPARE(t->cellAt(t->rowCount() - 1, 0), kept);

        m_grid->setRowHidden(10, true);
        QCOMPARE(t->rowCount(), 2000 - 2 - 2);
        QAccessibleInterface *after = t->cellAt(0, 0);
        QVERIFY(after);
        QVERIFY(!QAccessible::accessibleInterface(last));
    }
};

QTEST_MAIN(GridAccessibleTest)
#include "tst_gridaccessible.moc"
