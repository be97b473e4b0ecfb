#include "grid/gridmodel.h"
#include "gridview/gridview.h"
#include "printable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace tabulo;

namespace {

// Rows 0 and 1 and column 0 are headings, so kFixedRows and kFixedCols are also the indexes of the
// first data row and column. Thirty rows must not fit into the view's height, or the scrolling
// tests would have nothing to scroll.
constexpr int kRows = 30;
constexpr int kCols = 6;
constexpr int kFixedRows = 2;
constexpr int kFixedCols = 1;

// Sends one mouse event to the grid's viewport with the buttons held as given, so that
// drags carry their button state on every platform.
void sendMouse(GridView &view, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
{
    // Input of a scroll area arrives at its viewport, and cellRect and cellCenter give positions
    // in the same coordinates.
    QWidget *target = view.viewport();
    // The event's button is the one that changed, while held is the state after the change: a
    // press includes its button, a release does not. sendEvent delivers at once and takes no
    // ownership, so the event can live on the stack.
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

void dragLeft(GridView &view, const QPoint &from, const QPoint &to)
{
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Dividing a QPoint rounds, so four steps may miss the target: a drag by 30 pixels steps by 8
    // and reaches 32. The extra move after the loop puts the pointer exactly on the end before the
    // release.
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 4; ++i)
        sendMouse(view, QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

bool isYellowish(QRgb pixel)
{
    // Strong red and green with weak blue: pure yellow passes even when tinted by a selection,
    // while white fails on its blue.
    return qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) < 130;
}

} // namespace

class GridViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function and each of its data rows, so
    // no test sees the cursor, selection or settings of another.
    void init();
    void cleanup();

    void pressMovesCursor_inTheOrderOfAWindowsGrid();
    void refusedCursorMove_keepsCursorAndSelection();
    void dragFromCell_selectsRangeKeepingCursor();
    void rightPress_reportsButtonAndKeepsCursor();
    void headingClick_selectsWholeColumn();
    void columnDraggedByHeading_landsAtDropPosition();
    void borderDrag_resizesColumnAndReports();
    void mouseCell_isMinusOneForTheCoordinateOutside();
    void arrows_skipHiddenRows_andShiftExtends();
    void keyCodes_areWindowsVirtualKeys_data();
    void keyCodes_areWindowsVirtualKeys();
    void hiddenRows_takeNoRoom();
    void paint_keepsYellowCellsYellow();
    void paint_drawsMergedHeadingAsOneCell();
    void paint_focusFrameShowsOnlyWithTheFocus();
    void paint_wrapsTextOnlyWithWordWrap();
    void paint_longTextLooksAsItsShownPart_data();
    void paint_longTextLooksAsItsShownPart();
    void paint_drawsTextInItsForeColour_data();
    void paint_drawsTextInItsForeColour();
    void scrollRequest_bringsFarRowIntoView();
    void topRow_putsTheRowFirstBelowTheHeadings();
    void emptyGridAndLostModel_stayQuiet();
    void drawingDisabled_holdsRepaintsUntilOn();
    void cutText_isTheWholeTextOfACellThatDoesNotFit();
    void toolTip_givesTheWholeTextThenTheCellsTip();

private:
    QImage renderView() const;

    // The view is built on a plain pointer to the grid. Declared in this order, the view is also
    // destroyed first if cleanup has not run.
    std::unique_ptr<GridModel> m_grid;
    std::unique_ptr<GridView> m_view;
};

void GridViewTest::init()
{
    m_grid = std::make_unique<GridModel>();
    m_grid->setCols(kCols);
    m_grid->setRows(kRows);
    m_grid->setFixedRowCount(kFixedRows);
    m_grid->setFixedColCount(kFixedCols);
    for (int c = 0; c < kCols; ++c) {
        // The key keeps a column's first index, so after a move ColumnKey(4) being 2 tells that
        // column 2 now stands at 4. Heading row 0 gets no text here; only row 1 is labelled.
        m_grid->setColumnKey(c, QString::number(c));
        m_grid->setTextMatrix(1, c, QStringLiteral("H%1").arg(c));
        for (int r = kFixedRows; r < kRows; ++r)
            m_grid->setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
    m_view = std::make_unique<GridView>(m_grid.get());
    // Wider than the columns, so that there is room right of the last column.
    m_view->resize(800, 400);
    m_view->show();
    // Events and painting need a window that is really on screen. When this check fails, Qt Test
    // does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void GridViewTest::cleanup()
{
    m_view.reset();
    m_grid.reset();
}

QImage GridViewTest::renderView() const
{
    QWidget *port = m_view->viewport();
    // A new QImage holds arbitrary memory, so it is filled first; a spot the view leaves unpainted
    // then shows as black. The image has one pixel per logical unit, which lets tests use cellRect
    // coordinates as pixel positions.
    QImage image(port->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // render() draws at once into the image, without waiting for a pending repaint of the window.
    port->render(&image);
    return image;
}

void GridViewTest::pressMovesCursor_inTheOrderOfAWindowsGrid()
{
    QStringList log;
    // Signals and the cursor handler write to one list, which shows their order across both
    // objects. Reading the mouse cell inside the slot proves that the model already knows it when
    // the press is reported, though the cursor has not moved yet.
    connect(m_view.get(), &GridView::mousePressed, this, [&](int button, int, int, int) {
        log << QStringLiteral("press %1 at %2,%3")
                   .arg(button)
                   .arg(m_grid->MouseCellRow())
                   .arg(m_grid->MouseCellCol());
    });
    // The last argument lets a handler refuse the move; left untouched, the move goes ahead.
    m_grid->setCursorChangeHandler([&](int, int, int row, int col, bool *) {
        log << QStringLiteral("cursor %1,%2").arg(row).arg(col);
    });
    connect(m_view.get(), &GridView::clicked, this, [&] { log << QStringLiteral("click"); });
    connect(m_view.get(), &GridView::doubleClicked, this, [&] { log << QStringLiteral("double"); });

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(5, 2));
    QCOMPARE(m_grid->CursorRow(), 5);
    QCOMPARE(m_grid->CursorCol(), 2);
    QCOMPARE(m_grid->ReadSelection(), (CellRange{5, 2, 5, 2}));
    QCOMPARE(log, QStringList({"press 1 at 5,2", "cursor 5,2", "click"}));

    // The first click of a double-click moves the cursor; the second reports the
    // double-click and no further click.
    log.clear();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(7, 3));
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(7, 3));
    QCOMPARE(m_grid->CursorRow(), 7);
    QCOMPARE(m_grid->CursorCol(), 3);
    QCOMPARE(log, QStringList({"press 1 at 7,3", "cursor 7,3", "click", "double"}));

    // A heading cell of a row (a fixed column) does not take the cursor.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(9, 0));
    QCOMPARE(m_grid->CursorRow(), 7);
    QCOMPARE(m_grid->CursorCol(), 3);
}

void GridViewTest::refusedCursorMove_keepsCursorAndSelection()
{
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(5, 2));
    // Only row 8 is refused, through the bool the last argument points to. The selection must stay
    // with the cursor, since the two would otherwise show different cells as current.
    m_grid->setCursorChangeHandler([](int, int, int row, int, bool *cancel) {
        if (row == 8)
            *cancel = true;
    });
    QSignalSpy clicks(m_view.get(), &GridView::clicked);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(8, 4));
    QCOMPARE(m_grid->CursorRow(), 5);
    QCOMPARE(m_grid->CursorCol(), 2);
    QCOMPARE(m_grid->ReadSelection(), (CellRange{5, 2, 5, 2}));
    QCOMPARE(clicks.count(), 1); // the click is still reported

    // The keyboard goes through the same refusal.
    m_grid->setCursor(7, 2);
    // Down would enter row 8 and is refused. The Up that follows reaches row 6, which shows that
    // the key events do arrive.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_grid->CursorRow(), 7);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_grid->CursorRow(), 6);
}

void GridViewTest::dragFromCell_selectsRangeKeepingCursor()
{
    // The drag runs from bottom right to top left. The cursor stays where it began, at 8,4, while
    // the range is stored with its smaller row and column first.
    dragLeft(*m_view, m_view->cellCenter(8, 4), m_view->cellCenter(5, 2));
    QCOMPARE(m_grid->CursorRow(), 8);
    QCOMPARE(m_grid->CursorCol(), 4);
    QCOMPARE(m_grid->ReadSelection(), (CellRange{5, 2, 8, 4}));
    // Cells are joined by tabs and rows by carriage returns, with none after the last row.
    QCOMPARE(m_grid->SelectionText(), QStringLiteral("r5c2\tr5c3\tr5c4\rr6c2\tr6c3\tr6c4\r"
                                                     "r7c2\tr7c3\tr7c4\rr8c2\tr8c3\tr8c4"));

    // Shift+click extends from the cursor.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      m_view->cellCenter(10, 5));
    QCOMPARE(m_grid->CursorRow(), 8);
    // The new range runs from the cursor at 8,4 to the clicked 10,5; the rows 5 to 7 of the
    // dragged range drop out of it.
    QCOMPARE(m_grid->ReadSelection(), (CellRange{8, 4, 10, 5}));
}

void GridViewTest::rightPress_reportsButtonAndKeepsCursor()
{
    m_grid->setCursor(4, 1);
    QSignalSpy presses(m_view.get(), &GridView::mousePressed);
    const QPoint at = m_view->cellCenter(6, 3);
    QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::ControlModifier, at);
    QTest::mouseRelease(m_view->viewport(), Qt::RightButton, Qt::ControlModifier, at);
    QCOMPARE(presses.count(), 1);
    // The signal carries button, modifiers, x and y. The right button is 2 where the left one is
    // 1, and the position is in viewport pixels.
    QCOMPARE(presses.at(0).at(0).toInt(), 2);
    QCOMPARE(presses.at(0).at(1).toInt(), 2); // Ctrl
    QCOMPARE(presses.at(0).at(2).toInt(), at.x());
    QCOMPARE(presses.at(0).at(3).toInt(), at.y());
    QCOMPARE(m_grid->MouseCellRow(), 6);
    QCOMPARE(m_grid->MouseCellCol(), 3);
    QCOMPARE(m_grid->CursorRow(), 4);
    QCOMPARE(m_grid->CursorCol(), 1);
}

void GridViewTest::headingClick_selectsWholeColumn()
{
    m_grid->setHeadingClickSelectsColumn(true);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(1, 3));
    // The range covers the data rows 2 to 29 and leaves out both heading rows, and the cursor goes
    // to its top cell.
    QCOMPARE(m_grid->ReadSelection(), (CellRange{kFixedRows, 3, kRows - 1, 3}));
    QCOMPARE(m_grid->CursorRow(), kFixedRows);
    QCOMPARE(m_grid->CursorCol(), 3);

    // Off, a heading click leaves the selection alone.
    m_grid->setHeadingClickSelectsColumn(false);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->cellCenter(1, 4));
    QCOMPARE(m_grid->ReadSelection(), (CellRange{kFixedRows, 3, kRows - 1, 3}));
}

void GridViewTest::columnDraggedByHeading_landsAtDropPosition()
{
    m_grid->setUserCanDragColumns(true);
    // Column 2 dropped on the right half of column 4 stands at 4 afterwards.
    const QRect target = m_view->cellRect(1, 4);
    // The drop lands 3 pixels inside the right edge, so the column goes behind column 4. The order
    // 0,1,2,3,4,5 becomes 0,1,3,4,2,5, and the dragged column stands at 4 because its old place
    // has closed up.
    dragLeft(*m_view, m_view->cellCenter(1, 2), QPoint(target.right() - 3, target.center().y()));
    QCOMPARE(m_grid->ColumnKey(4), QStringLiteral("2"));
    QCOMPARE(m_grid->TextMatrix(1, 4), QStringLiteral("H2"));
    QCOMPARE(m_grid->TextMatrix(10, 4), QStringLiteral("r10c2"));
    QCOMPARE(m_grid->ColumnKey(2), QStringLiteral("3"));
    QCOMPARE(m_grid->ColumnKey(3), QStringLiteral("4"));

    // And back: dropped on the left half of column 2 it stands at 2.
    const QRect back = m_view->cellRect(1, 2);
    dragLeft(*m_view, m_view->cellCenter(1, 4), QPoint(back.left() + 3, back.center().y()));
    for (int c = 0; c < kCols; ++c)
        QCOMPARE(m_grid->ColumnKey(c), QString::number(c));

    // Without permission nothing moves.
    m_grid->setUserCanDragColumns(false);
    // The rectangle measured at the start can be used again, as the second drag restored the
    // column order.
    dragLeft(*m_view, m_view->cellCenter(1, 2), QPoint(target.right() - 3, target.center().y()));
    QCOMPARE(m_grid->ColumnKey(2), QStringLiteral("2"));
}

void GridViewTest::borderDrag_resizesColumnAndReports()
{
    m_grid->setUserCanResize(true);
    QSignalSpy resized(m_view.get(), &GridView::resizedByUser);
    const QRect heading = m_view->cellRect(1, 2);
    const int before = m_grid->colWidthPx(2);
    // QRect::right() is the last pixel inside the column, so one more is the first pixel of the
    // next. Grabbing there must still size column 2, the one left of the border.
    const QPoint border(heading.right() + 1, heading.center().y());
    dragLeft(*m_view, border, border + QPoint(30, 0));
    QCOMPARE(m_grid->colWidthPx(2), before + 30);
    // Widths are kept for callers in twips, 1440 to the inch. At 96 dots per inch a pixel is 15
    // twips, so 30 more pixels add 450.
    QCOMPARE(m_grid->ColWidth(2), qRound((before + 30) * m_grid->twipsPerPixel()));
    QCOMPARE(resized.count(), 1);
    // The signal names a row and a column, and -1 stands for the one that was not resized: -1,2
    // for this column, 4,-1 for the row below.
    QCOMPARE(resized.at(0).at(0).toInt(), -1);
    QCOMPARE(resized.at(0).at(1).toInt(), 2);
    QCOMPARE(m_grid->CursorCol(), 0); // a resize is no click on a cell

    // A row border in the row headings resizes the row.
    const QRect rowHead = m_view->cellRect(4, 0);
    const int rowBefore = m_grid->rowHeightPx(4);
    const QPoint rowBorder(rowHead.center().x(), rowHead.bottom() + 1);
    dragLeft(*m_view, rowBorder, rowBorder + QPoint(0, 12));
    QCOMPARE(m_grid->rowHeightPx(4), rowBefore + 12);
    QCOMPARE(resized.count(), 2);
    QCOMPARE(resized.at(1).at(0).toInt(), 4);
    QCOMPARE(resized.at(1).at(1).toInt(), -1);

    m_grid->setUserCanResize(false);
    const int now = m_grid->colWidthPx(2);
    // The border moved with the resize above, so it is measured again; at the old place the drag
    // would miss it and prove nothing.
    const QPoint moved(m_view->cellRect(1, 2).right() + 1, heading.center().y());
    dragLeft(*m_view, moved, moved + QPoint(30, 0));
    QCOMPARE(m_grid->colWidthPx(2), now);
}

void GridViewTest::mouseCell_isMinusOneForTheCoordinateOutside()
{
    QTest::mouseMove(m_view->viewport(), m_view->cellCenter(6, 3));
    QCOMPARE(m_grid->MouseCellRow(), 6);
    QCOMPARE(m_grid->MouseCellCol(), 3);
    // Headings count as cells for the mouse, even though they do not take the cursor.
    QTest::mouseMove(m_view->viewport(), m_view->cellCenter(1, 0));
    QCOMPARE(m_grid->MouseCellRow(), 1);
    QCOMPARE(m_grid->MouseCellCol(), 0);

    // Right of the last column: the row is still known, the column is not.
    const QRect last = m_view->cellRect(6, kCols - 1);
    // Makes sure that the point tested next lies inside the viewport and yet beyond the columns.
    QVERIFY(last.right() + 20 < m_view->viewport()->width());
    QTest::mouseMove(m_view->viewport(), QPoint(last.right() + 20, last.center().y()));
    QCOMPARE(m_grid->MouseCellRow(), 6);
    QCOMPARE(m_grid->MouseCellCol(), -1);
    QCOMPARE(m_view->colAt(last.right() + 20), -1);

    // Below the last row.
    m_grid->setRows(8);
    // With 8 rows the last one is row 7, which leaves free space below it in the viewport.
    const QRect bottom = m_view->cellRect(7, 2);
    QVERIFY(bottom.bottom() + 20 < m_view->viewport()->height());
    QTest::mouseMove(m_view->viewport(), QPoint(bottom.center().x(), bottom.bottom() + 20));
    QCOMPARE(m_grid->MouseCellRow(), -1);
    QCOMPARE(m_grid->MouseCellCol(), 2);
    QCOMPARE(m_view->rowAt(bottom.bottom() + 20), -1);
}

void GridViewTest::arrows_skipHiddenRows_andShiftExtends()
{
    // Both ends are included, so rows 6, 7, 8 and 9 vanish and Down from row 5 must land on 10.
    m_grid->setRowsHidden(6, 9, true);
    m_grid->setColHidden(3, true);
    // A fresh grid has its cursor on the corner heading; the first arrow enters the data.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_grid->CursorRow(), kFixedRows);
    QCOMPARE(m_grid->CursorCol(), kFixedCols);

    m_grid->setCursor(5, 2);
    // Created after the first arrow, so its count starts with the next key. The code 40 is the
    // Windows virtual key of the Down arrow.
    QSignalSpy keys(m_view.get(), &GridView::keyPressed);

    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_grid->CursorRow(), 10);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), 40);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_grid->CursorRow(), 5);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    QCOMPARE(m_grid->CursorCol(), 4);
    QTest::keyClick(m_view.get(), Qt::Key_Left);
    QCOMPARE(m_grid->CursorCol(), 2);
    // The first data row is the top: Up stops there instead of entering the headings.
    m_grid->setCursor(kFixedRows, 2);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_grid->CursorRow(), kFixedRows);

    m_grid->setCursor(5, 2);
    // Puts the selection back to one cell, so that the Shift arrows grow it from 5,2. The moving
    // end skips what is hidden: Down takes it to row 10, Right to column 4, and the cursor stays.
    m_grid->setSelectionOnly(CellRange{5, 2, 5, 2});
    QTest::keyClick(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m_grid->CursorRow(), 5);
    QCOMPARE(m_grid->CursorCol(), 2);
    QCOMPARE(m_grid->ReadSelection(), (CellRange{5, 2, 10, 4}));
    QCOMPARE(keys.last().at(1).toInt(), 1); // Shift

    // Ctrl+End and Ctrl+Home go to the far corners of the data. Home ends at 2,1, the first cell
    // past the headings, not at 0,0.
    QTest::keyClick(m_view.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_grid->CursorRow(), kRows - 1);
    QCOMPARE(m_grid->CursorCol(), kCols - 1);
    QTest::keyClick(m_view.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_grid->CursorRow(), kFixedRows);
    QCOMPARE(m_grid->CursorCol(), kFixedCols);
}

void GridViewTest::keyCodes_areWindowsVirtualKeys_data()
{
    // Keys and modifiers travel as int and are cast back in the test. In the last column Shift
    // counts 1, Ctrl 2 and Alt 4.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shift");
    QTest::newRow("C") << int(Qt::Key_C) << 0 << 67 << 0;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 67 << 2;
    // The keypad modifier must not leak into the reported state: the sum stays at 2, for Ctrl
    // alone.
    QTest::newRow("Ctrl+C on the keypad")
        << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::KeypadModifier) << 67 << 2;
    QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << 65 << 1;
    QTest::newRow("Z") << int(Qt::Key_Z) << 0 << 90 << 0;
    QTest::newRow("7") << int(Qt::Key_7) << 0 << 55 << 0;
    // Qt has separate keys for the main and the keypad Enter; both must come out as 13.
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << 13 << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13 << 0;
    QTest::newRow("menu key") << int(Qt::Key_Menu) << 0 << 93 << 0;
    QTest::newRow("F3") << int(Qt::Key_F3) << 0 << 114 << 0;
    // A modifier pressed alone reports its own key code and also its own bit in the state.
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << 16 << 1;
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 17 << 2;
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << 18 << 4;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 27 << 0;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 46 << 0;
}

void GridViewTest::keyCodes_areWindowsVirtualKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QFETCH(int, shift);
    QSignalSpy pressed(m_view.get(), &GridView::keyPressed);
    QSignalSpy released(m_view.get(), &GridView::keyReleased);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QTest::keyPress(m_view.get(), Qt::Key(key), mods);
    QTest::keyRelease(m_view.get(), Qt::Key(key), mods);
    // With a modifier the modifier key itself is reported first.
    QVERIFY(!pressed.isEmpty());
    QCOMPARE(pressed.last().at(0).toInt(), code);
    QCOMPARE(pressed.last().at(1).toInt(), shift);
    QVERIFY(!released.isEmpty());
    // On release the order turns round: the key goes up before its modifier, so here the first
    // report is the one to compare.
    QCOMPARE(released.first().at(0).toInt(), code);
}

void GridViewTest::hiddenRows_takeNoRoom()
{
    // Measured before the rows are hidden; row 5 lies above them, so its rectangle holds
    // afterwards too.
    const QRect five = m_view->cellRect(5, 2);
    m_grid->setRowsHidden(6, 9, true);
    QVERIFY(m_view->cellRect(7, 2).isEmpty());
    const QRect ten = m_view->cellRect(10, 2);
    // QRect::bottom() is the last pixel inside the row, so rows that touch differ by one.
    QCOMPARE(ten.top(), five.bottom() + 1);
    QCOMPARE(m_view->rowAt(ten.center().y()), 10);
    QCOMPARE(m_view->rowAt(five.center().y()), 5);

    // A hidden column likewise: the next column starts where it would have.
    const QRect three = m_view->cellRect(5, 3);
    m_grid->setColHidden(3, true);
    QCOMPARE(m_view->cellRect(5, 4).left(), three.left());
    QCOMPARE(m_view->colAt(three.left() + 1), 4);

    // The painted rows follow the same geometry: the text of row 10 sits right below
    // row 5.
    m_grid->setBackColour(10, 2, Colour::Green);
    const QImage image = renderView();
    const QRgb below = image.pixel(ten.left() + 2, ten.top() + 2);
    QCOMPARE(qGreen(below), 255);
    // White has full green as well, so low red is what tells a green cell from an uncoloured one.
    QVERIFY(qRed(below) < 60);
}

void GridViewTest::paint_keepsYellowCellsYellow()
{
    m_grid->setCursor(5, 2);
    m_grid->setBackColour(5, 2, Colour::Yellow);
    m_grid->setBackColour(6, 3, Colour::Yellow);
    m_view->setFocus();
    const QRect cursor = m_view->cellRect(5, 2);
    const QRect other = m_view->cellRect(6, 3);
    // The sample points must hit bare background, so they lie near the right edge and just below
    // the top, off the border and clear of short text at the left.
    const QPoint insideCursor(cursor.right() - 6, cursor.top() + 3);
    const QPoint insideOther(other.right() - 6, other.top() + 3);

    QImage image = renderView();
    QVERIFY(isYellowish(image.pixel(insideCursor)));
    QCOMPARE(QColor(image.pixel(insideCursor)), QColor(255, 255, 0));
    QCOMPARE(QColor(image.pixel(insideOther)), QColor(255, 255, 0));

    // Inside a selection of several cells both still read as yellow.
    m_grid->setSelectionOnly(CellRange{4, 1, 8, 4});
    image = renderView();
    QCOMPARE(QColor(image.pixel(insideCursor)), QColor(255, 255, 0));
    // Other cells of the selection may be tinted, so a rough yellow is enough here, while the
    // cursor cell has to keep its exact colour.
    QVERIFY(isYellowish(image.pixel(insideOther)));
    // A plain selected cell is marked, an unselected one is white.
    const QRect plain = m_view->cellRect(7, 2);
    QVERIFY(image.pixel(plain.right() - 6, plain.top() + 3) != qRgb(255, 255, 255));
    const QRect outside = m_view->cellRect(12, 2);
    QCOMPARE(QColor(image.pixel(outside.right() - 6, outside.top() + 3)), QColor(255, 255, 255));
}

// The focus frame goes round the cursor cell while the grid has the focus, round the
// scrolled cells when the cursor is on a heading cell, and nowhere without the focus.
void GridViewTest::paint_focusFrameShowsOnlyWithTheFocus()
{
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    const QRgb highlight = m_view->palette().color(QPalette::Highlight).rgb();
    m_grid->setCursor(5, 2);
    const QRect cursor = m_view->cellRect(5, 2);
    const QPoint edge(cursor.left() + 1, cursor.center().y());
    const QPoint inside(cursor.center().x(), cursor.center().y());
    const QRect body = m_view->cellRect(kFixedRows, kFixedCols);
    const QPoint bodyEdge(body.left() + 1, body.bottom() + 20);

    m_view->setFocus();
    QVERIFY(m_view->hasFocus());
    QImage image = renderView();
    QCOMPARE(image.pixel(edge), highlight);
    QVERIFY(image.pixel(inside) != highlight);
    QVERIFY(image.pixel(bodyEdge) != highlight);

    m_grid->setCursor(0, 2);
    image = renderView();
    QCOMPARE(image.pixel(bodyEdge), highlight);

    m_grid->setCursor(5, 2);
    m_view->clearFocus();
    QVERIFY(!m_view->hasFocus());
    image = renderView();
    QVERIFY(image.pixel(edge) != highlight);
}

void GridViewTest::paint_drawsMergedHeadingAsOneCell()
{
    for (int c = 1; c < kCols; ++c)
        m_grid->setTextMatrix(0, c, QStringLiteral("Ledger title"));
    // Merging takes two settings, one for the row and one for headings as a whole. With only this
    // one on, the first image below still shows separate cells.
    m_grid->setMergeRowCells(0, true);
    const QRect one = m_view->cellRect(0, 1);
    const QRect last = m_view->cellRect(0, kCols - 1);
    const int y = one.top() + 1;
    // The right edge of a cell holds its grid line. Where cells are merged, that pixel and the one
    // two to its left have the same background colour. The row y lies just below the top edge,
    // above the text.
    const auto gridLineAt = [&](const QImage &image, int x) {
        return image.pixel(x, y) != image.pixel(x - 2, y);
    };

    m_grid->setMergeHeaderCells(false);
    QImage image = renderView();
    QVERIFY(gridLineAt(image, one.right())); // separate cells: a line between them

    m_grid->setMergeHeaderCells(true);
    image = renderView();
    // Checks the four inner borders, right of columns 1 to 4; the one right of column 5 ends the
    // run and keeps its line.
    for (int c = 1; c < kCols - 1; ++c)
        QVERIFY2(!gridLineAt(image, m_view->cellRect(0, c).right()),
                 qPrintable(QString::number(c)));
    QVERIFY(gridLineAt(image, last.right()));

    // One text, centred across the run: the ink lies around the middle of the span and
    // the start of the first cell, where its own text would begin, stays blank.
    const int middle = (one.left() + last.right()) / 2;
    const QRgb heading = image.pixel(one.left() + 1, y);
    // These start values survive if no ink is found, and the first check after the loop then
    // fails. The scan stops short of the last right edge so that the closing grid line is not
    // taken for ink.
    int inkLeft = INT_MAX;
    int inkRight = -1;
    for (int x = one.left() + 1; x < last.right() - 1; ++x) {
        for (int row = one.top() + 1; row < one.bottom(); ++row) {
            if (image.pixel(x, row) != heading) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    QVERIFY(inkRight > inkLeft);
    QVERIFY(inkLeft > one.left() + 10);
    QVERIFY(std::abs((inkLeft + inkRight) / 2 - middle) <= 3);
    QVERIFY(inkRight - inkLeft < one.width() * 2); // the title once, not five times

    // The borders inside the merged title cannot be grabbed; the one at its end can.
    m_grid->setUserCanResize(true);
    const int width2 = m_grid->colWidthPx(2);
    // The point lies on the border between columns 2 and 3, in heading row 0 where the title
    // covers it.
    const QPoint inside(m_view->cellRect(0, 2).right() + 1, y + 2);
    dragLeft(*m_view, inside, inside + QPoint(20, 0));
    QCOMPARE(m_grid->colWidthPx(2), width2);

    // Only heading cells merge: equal texts in a data row stay separate cells.
    m_grid->setMergeRowCells(5, true);
    for (int c = 1; c < kCols; ++c)
        m_grid->setTextMatrix(5, c, QStringLiteral("same"));
    image = renderView();
    const QRect data = m_view->cellRect(5, 1);
    QVERIFY(image.pixel(data.right(), data.top() + 1) !=
            image.pixel(data.right() - 2, data.top() + 1));
}

void GridViewTest::paint_longTextLooksAsItsShownPart_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<Alignment>("alignment");
    QTest::newRow("one line, left") << false << Alignment::LeftCenter;
    QTest::newRow("wrapped, left") << true << Alignment::LeftCenter;
    QTest::newRow("wrapped, centred") << true << Alignment::CenterCenter;
}

// A text of hundreds of thousands of characters is drawn from the part of it that can
// show, and looks exactly as a text holding no more than a few cells' worth of it.
void GridViewTest::paint_longTextLooksAsItsShownPart()
{
    QFETCH(bool, wrap);
    QFETCH(Alignment, alignment);
    m_grid->setWrapText(wrap);
    m_grid->setAlignment(5, 2, 5, 2, alignment);
    const int width = m_view->cellRect(5, 2).width();
    QString words;
    // Numbered words differ along the text, so a drawing that began at another place or wrapped
    // differently would change the pixels.
    for (int i = 0; words.size() < 400'000; ++i)
        words += QStringLiteral("w%1 é ").arg(i);
    // Twice as many characters as a line of single-pixel glyphs could hold: far more
    // than the cell shows, still fewer than the painter ever cuts a text to.
    const qsizetype shownPart = 2 * qsizetype(width + 2);
    m_grid->setTextMatrix(5, 2, words.left(shownPart));
    // Both images come from the same cell with the same settings and only the text differs, so
    // they can be compared whole.
    const QImage expected = renderView();
    m_grid->setTextMatrix(5, 2, words);
    QCOMPARE(renderView(), expected);
}

void GridViewTest::paint_wrapsTextOnlyWithWordWrap()
{
    const int line = QFontMetrics(m_grid->font()).height();
    // The setters take twips, hence the conversion from pixels. The row has room for four lines,
    // and 50 pixels are too narrow for the four words side by side.
    m_grid->setRowheight(5, qRound(line * 4 * m_grid->twipsPerPixel()));
    m_grid->setColWidth(2, qRound(50 * m_grid->twipsPerPixel()));
    m_grid->setTextMatrix(5, 2, QStringLiteral("wrap wrap wrap wrap"));
    const QRect cell = m_view->cellRect(5, 2);
    const auto inkHeight = [&] {
        const QImage image = renderView();
        // Anything not white counts as ink, and the loops leave out the last row and column of the
        // cell, where the grid lines run. Without ink the result is negative, which the check for
        // single > 0 catches.
        int top = INT_MAX;
        int bottom = -1;
        for (int y = cell.top(); y < cell.bottom(); ++y) {
            for (int x = cell.left(); x < cell.right(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return bottom - top + 1;
    };
    m_grid->setWrapText(false);
    const int single = inkHeight();
    QVERIFY(single > 0 && single <= line);
    m_grid->setWrapText(true);
    // One line of ink is at most a line height, so more than one and a half, say over 24 pixels
    // for lines of 16, takes at least two lines.
    QVERIFY(inkHeight() > line * 3 / 2);
}

void GridViewTest::paint_drawsTextInItsForeColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("plain number") << QStringLiteral("-1,234.50") << false;
    QTest::newRow("bold text") << QStringLiteral("Pig feed") << true;
    QTest::newRow("beyond ASCII") << QStringLiteral("Caf\u00e9 \u20ac5") << false;
}

void GridViewTest::paint_drawsTextInItsForeColour()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    m_grid->setTextMatrix(9, 2, text);
    m_grid->setForeColour(9, 2, 9, 2, Colour::Red);
    m_grid->setBold(9, 2, 9, 2, bold);
    const QRect cell = m_view->cellRect(9, 2);
    const QImage image = renderView();
    int red = 0;
    int other = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y) {
        for (int x = cell.left(); x < cell.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            // Smooth glyph edges blend red into white, which keeps red high and green equal to
            // blue: 255,128,128 is counted in neither group. Black ink fails on its red, and
            // coloured fringes fail on the gap between green and blue.
            if (qRed(p) > 200 && qGreen(p) < 120 && qBlue(p) < 120)
                ++red;
            else if (qRed(p) < 240 || std::abs(qGreen(p) - qBlue(p)) > 10)
                ++other; // ink that is not red blended into the white
        }
    }
    // Makes sure that text was drawn at all; a blank cell would pass the check below.
    QVERIFY(red > 5);
    QCOMPARE(other, 0);
}

void GridViewTest::scrollRequest_bringsFarRowIntoView()
{
    m_grid->setRows(100000);
    // Almost half of the rows above the target take no room, so a scroll position worked out from
    // the row number alone would miss it.
    m_grid->setRowsHidden(kFixedRows, 49999, true);
    m_grid->BringCellIntoView(60000, 2);
    const QRect rect = m_view->cellRect(60000, 2);
    QVERIFY(m_view->viewport()->rect().contains(rect));
    // Lying inside the viewport is not enough, as the heading rows stay at its top and could cover
    // the cell.
    QVERIFY(rect.top() >= m_view->cellRect(1, 2).bottom());
    QCOMPARE(m_view->rowAt(rect.center().y()), 60000);

    // The inactive-border system colour is drawn as a grey, not as black.
    m_grid->setBackColour(60000, 2, Colour::InactiveBorder);
    const QImage image = renderView();
    const QColor grey(image.pixel(rect.left() + 2, rect.top() + 2));
    QVERIFY(grey.red() > 60 && grey.red() < 230);
    QCOMPARE(grey.red(), grey.green());
}

void GridViewTest::topRow_putsTheRowFirstBelowTheHeadings()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    // Asks for the row at the first pixel under the last heading row.
    const auto firstRowInView = [this] {
        return m_view->rowAt(m_view->cellRect(kFixedRows - 1, 1).bottom() + 1);
    };
    // Scrolls to the end first, so that setTopRow has to move the bar back to 0.
    m_grid->BringCellIntoView(kRows - 1, 2);
    QVERIFY(bar->value() > 0);
    m_grid->setTopRow(kFixedRows);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(firstRowInView(), kFixedRows);

    // While drawing is off the scroll waits, and it replaces a cell asked into view
    // before it.
    m_grid->setDrawingEnabled(false);
    m_grid->BringCellIntoView(kRows - 1, 2);
    m_grid->setTopRow(kFixedRows + 3);
    QCOMPARE(bar->value(), 0);
    m_grid->setDrawingEnabled(true);
    // The held scroll may be carried out from the event loop, so the check is repeated until it
    // holds or times out.
    QTRY_COMPARE(firstRowInView(), kFixedRows + 3);

    // A row near the end comes as near to the top as the rows after it allow.
    m_grid->setTopRow(kRows - 1);
    // With no rows after the last one to fill the view, it cannot stand at the top; the bar stops
    // at its maximum.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(m_view->viewport()->rect().contains(m_view->cellRect(kRows - 1, 2)));
}

void GridViewTest::emptyGridAndLostModel_stayQuiet()
{
    // Only headings, then nothing at all: painting and input find no cell.
    m_grid->setRows(kFixedRows);
    QVERIFY(!renderView().isNull());
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_End, Qt::ControlModifier);
    // There is no data row to enter, so the arrow and Ctrl+End leave the cursor on the headings.
    QCOMPARE(m_grid->CursorRow(), 0);
    m_grid->setRows(0);
    m_grid->setCols(0);
    QVERIFY(!renderView().isNull());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(m_grid->MouseCellRow(), -1);
    // A cell that does not exist has a null rectangle, the same as a default QRect.
    QCOMPARE(m_view->cellRect(0, 0), QRect());

    // The model goes before the view: the view draws an empty area and ignores input.
    m_grid.reset();
    // The view outlives its grid here, against the order in cleanup, and must report no model
    // instead of keeping the old pointer.
    QCOMPARE(m_view->model(), nullptr);
    QVERIFY(!renderView().isNull());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_view->rowAt(10), -1);
}

namespace {
// Counts the paint events that reach the watched widget. It returns false so that they go on to
// the widget and painting stays as it is.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

void GridViewTest::drawingDisabled_holdsRepaintsUntilOn()
{
    PaintCounter counter;
    m_view->viewport()->installEventFilter(&counter);
    // Lets paints still pending from showing the window run first, so that they are not counted
    // below.
    QTest::qWait(20);
    counter.paints = 0;

    m_grid->setDrawingEnabled(false);
    for (int r = kFixedRows; r < kRows; ++r) {
        m_grid->setTextMatrix(r, 2, QStringLiteral("changed"));
        m_grid->setBackColour(r, 3, Colour::LightGrey);
    }
    m_grid->BringCellIntoView(kRows - 1, 2);
    // Gives the event loop time for a repaint that the changes might have asked for; a check right
    // after them would see none in any case.
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(m_view->verticalScrollBar()->value(), 0);

    // On again: one repaint, and the deferred scroll is done.
    m_grid->setDrawingEnabled(true);
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(m_view->viewport()->rect().contains(m_view->cellRect(kRows - 1, 2)));

    // Refresh paints at once, without waiting for the event loop.
    const int before = counter.paints;
    // No event loop runs between the two counts, so the one extra paint can only have happened
    // inside Refresh.
    m_grid->Refresh();
    QCOMPARE(counter.paints, before + 1);
}

// A text that does not fit where it is painted (its cell, its run of merged heading
// cells, its column's display format) is given whole; one that fits is not, and nothing
// of the painting changes for it.
void GridViewTest::cutText_isTheWholeTextOfACellThatDoesNotFit()
{
    const auto setWidth = [this](int col, int pixels) {
        m_grid->setColWidth(col, int(pixels * m_grid->twipsPerPixel()));
    };
    const QString longText = QStringLiteral("A description far longer than its column");
    m_grid->setTextMatrix(3, 2, longText);
    QCOMPARE(m_view->cutText(3, 2), longText);
    QCOMPARE(m_view->cutText(3, 3), QString()); // "r3c3" fits
    setWidth(2, 400);                           // wide enough now
    QCOMPARE(m_view->cutText(3, 2), QString());
    setWidth(3, 12); // 12 pixels: "r3c3" no longer fits
    QCOMPARE(m_view->cutText(3, 3), QStringLiteral("r3c3"));
    QCOMPARE(m_view->cutText(-1, 2), QString());
    QCOMPARE(m_view->cutText(3, kCols), QString());

    // Wrapped, a word longer than the line does not fit however tall the row, and a
    // text of several lines fits a row as tall as they are.
    m_grid->setWrapText(true);
    m_grid->setRowheight(3, int(200 * m_grid->twipsPerPixel()));
    QCOMPARE(m_view->cutText(3, 3), QStringLiteral("r3c3"));
    setWidth(2, 120);
    QCOMPARE(m_view->cutText(3, 2), QString());
    m_grid->setRowheight(3, int(20 * m_grid->twipsPerPixel()));
    QCOMPARE(m_view->cutText(3, 2), longText);
    m_grid->setWrapText(false);
    m_grid->setColHidden(3, true);
    QCOMPARE(m_view->cutText(3, 3), QString()); // not shown

    // A number is measured as its format shows it.
    m_grid->setColDataType(4, text::DataType::Numeric);
    m_grid->setColumnFormat(4, QStringLiteral("#,##0.00"));
    m_grid->setTextMatrix(4, 4, QStringLiteral("1234567.5"));
    const int shown =
        QFontMetrics(m_grid->font()).horizontalAdvance(QStringLiteral("1,234,567.50"));
    setWidth(4, shown + 2);
    QCOMPARE(m_view->cutText(4, 4), QStringLiteral("1,234,567.50"));
    setWidth(4, shown + 20);
    QCOMPARE(m_view->cutText(4, 4), QString());

    // A heading merged across columns is measured across its whole run.
    const QString title = QStringLiteral("A title as wide as two columns or so");
    for (int c = 1; c < kCols; ++c)
        m_grid->setTextMatrix(0, c, title);
    m_grid->setMergeRowCells(0, true);
    m_grid->setMergeHeaderCells(true);
    QCOMPARE(m_view->cutText(0, 1), QString());
    m_grid->setMergeHeaderCells(false);
    QCOMPARE(m_view->cutText(0, 1), title);

    // A text of millions of characters is given cut, at once.
    m_grid->setTextMatrix(5, 2, QString(3'000'000, QLatin1Char('x')));
    const QString tip = m_view->cutText(5, 2);
    QVERIFY(tip.size() < 5000);
    QVERIFY(tip.endsWith(QStringLiteral(" \u2026")));

    // Measuring paints nothing differently.
    const QImage before = renderView();
    (void)m_view->toolTipAt(3, 2);
    QCOMPARE(renderView(), before);
}

void GridViewTest::toolTip_givesTheWholeTextThenTheCellsTip()
{
    m_grid->setColWidth(2, int(12 * m_grid->twipsPerPixel()));
    m_view->setCellToolTip([](int row, int col) {
        return row == 3 && (col == 2 || col == 4) ? QStringLiteral("Double-click") : QString();
    });
    QCOMPARE(m_view->toolTipAt(3, 2), QStringLiteral("r3c2\nDouble-click")); // cut, with a tip
    QCOMPARE(m_view->toolTipAt(3, 4), QStringLiteral("Double-click"));       // fits
    QCOMPARE(m_view->toolTipAt(4, 2), QStringLiteral("r4c2"));               // cut, no tip
    QCOMPARE(m_view->toolTipAt(4, 4), QString());
    m_view->setCellToolTip(nullptr);
    QCOMPARE(m_view->toolTipAt(3, 2), QStringLiteral("r3c2"));
}

QTEST_MAIN(GridViewTest)
#include "tst_gridview.moc"
