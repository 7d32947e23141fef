#include "platform/Grid.h"

#include "GridPaint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid = std::make_unique<CMSFlexGrid>();
        grid->resize(600, 200);
    }

    // A press and release over the pixel (x, y) of the widget's viewport.
    static void ClickAt(QWidget* viewport, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF local(at);
        const QPointF global(viewport->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }

    // The view that shows the header rows.
    QTableView* HeaderView() const {
        for (QTableView* view : grid->findChildren<QTableView*>())
            if (view != grid.get())
                return view;
        return nullptr;
    }

    // Centre of a cell in the coordinates of the viewport that shows it.
    QPoint CellCentre(int row, int col) const {
        const QRect onControl = grid->CellRectPixels(row, col);
        QWidget* viewport = row < grid->GetFixedRows() ? HeaderView()->viewport() : grid->viewport();
        return viewport->mapFrom(grid.get(), onControl.center());
    }

    std::unique_ptr<CMSFlexGrid> grid;
};

TEST_F(GridTest, CellsKeepTheirTextByRowAndColumnAndByIndex) {
    grid->SetCols(4);
    grid->SetRows(20);
    EXPECT_EQ(grid->GetRows(), 20);
    EXPECT_EQ(grid->columnCount(), 4);

    grid->SetCurrent(3, 1);
    grid->SetTextMatrix(0, 0, "Name");
    grid->SetTextMatrix(5, 2, "0.1234");
    grid->SetTextArray(2 * 4 + 3, "by index");
    // Writing by row and column leaves the current cell where it was.
    EXPECT_EQ(grid->GetRow(), 3);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetTextMatrix(0, 0), "Name");
    EXPECT_EQ(grid->GetTextMatrix(5, 2), "0.1234");
    EXPECT_EQ(grid->GetTextMatrix(2, 3), "by index");
    EXPECT_EQ(grid->GetTextMatrix(7, 0), "");

    // Cells outside the table are neither read nor written.
    grid->SetTextMatrix(20, 0, "x");
    grid->SetTextMatrix(0, 4, "x");
    EXPECT_EQ(grid->GetTextMatrix(20, 0), "");
    EXPECT_EQ(grid->GetTextMatrix(-1, 0), "");

    // Clear empties the cells and keeps the counts.
    grid->SetCurrent(5, 2);
    grid->SetCellBackColor(CMSFlexGrid::Rgb(255, 255, 0));
    grid->Clear();
    EXPECT_EQ(grid->GetRows(), 20);
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->GetTextMatrix(0, 0), "");
    EXPECT_EQ(grid->GetTextMatrix(5, 2), "");
    EXPECT_EQ(grid->GetCellBackColor(), 0u);

    // Fewer rows keep the current cell inside the table.
    grid->SetCurrent(15, 3);
    grid->SetRows(6);
    EXPECT_EQ(grid->GetRow(), 5);
}

TEST_F(GridTest, WidthsHeightsAndCellGeometryAreInTwips) {
    grid->SetCols(4);
    grid->SetRows(5);
    const int widths[] = {2400, 2400, 1200, 800};
    for (int col = 0; col < 4; ++col)
        grid->SetColWidth(col, widths[col]);
    for (int row = 0; row < 5; ++row)
        grid->SetRowHeight(row, 330);

    const double dpiX = grid->logicalDpiX();
    const double dpiY = grid->logicalDpiY();
    EXPECT_EQ(grid->columnWidth(0), std::lround(2400 * dpiX / 1440));
    // Twips survive the trip through pixels within one pixel's worth.
    EXPECT_NEAR(grid->GetColWidth(2), 1200, 1440 / dpiX);
    EXPECT_NEAR(grid->GetRowHeight(0), 330, 1440 / dpiY);
    EXPECT_NEAR(grid->GetRowHeight(3), 330, 1440 / dpiY);

    // Cell positions are relative to the control: the value cell of row 2
    // lies two columns right of and two rows below cell (0, 0), whether the
    // cell is a header cell or not.
    grid->SetCurrent(0, 0);
    const int left0 = grid->GetCellLeft();
    const int top0 = grid->GetCellTop();
    grid->SetCurrent(2, 2);
    EXPECT_NEAR(grid->GetCellLeft() - left0, 4800, 2 * 1440 / dpiX);
    EXPECT_NEAR(grid->GetCellTop() - top0, 660, 2 * 1440 / dpiY);
    EXPECT_NEAR(grid->GetCellWidth(), 1200, 1440 / dpiX);
    EXPECT_NEAR(grid->GetCellHeight(), 330, 1440 / dpiY);
}

TEST_F(GridTest, ColumnWidensToItsWidestTextButNeverNarrows) {
    grid->SetCols(2);
    grid->SetRows(3);
    grid->SetColWidth(0, 800);
    grid->SetColWidth(1, 4000);
    grid->SetTextMatrix(1, 0, "10:00:00");
    grid->SetTextMatrix(2, 0, "23:59:59 WARNING 123");
    grid->SetTextMatrix(1, 1, "x");
    const int wide = grid->columnWidth(1);
    grid->WidenColumnToText(0);
    grid->WidenColumnToText(1);
    const QFontMetrics metrics(grid->font());
    EXPECT_GT(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("23:59:59 WARNING 123")));
    EXPECT_EQ(grid->columnWidth(1), wide);
}

// A column given the width its text needs paints the text whole, on one
// line, in a header row and in a scrolling row, centred or not; a pixel
// less and a text of several characters is cut. A text with blanks never wraps, and a table
// wider than the control scrolls to its last column.
TEST_F(GridTest, ColumnWidthForTextPaintsTheTextWholeAndNoWider) {
    const std::string texts[] = {"Interval Time [HH:MM:SS]", "180.0", "14-12-26, 08:16:33.00", "%"};
    grid->SetCols(int(std::size(texts)));
    grid->SetRows(3);
    grid->SetFixedRows(1);
    grid->SetColAlignment(1, CMSFlexGrid::AlignCenterCenter);
    grid->resize(300, 120);
    grid->show();
    for (int col = 0; col < grid->columnCount(); ++col) {
        grid->SetTextMatrix(0, col, texts[col]);
        grid->SetTextMatrix(2, col, texts[col]);
        grid->setColumnWidth(col, grid->ColumnWidthForText(texts[col]));
    }
    QApplication::processEvents();
    const QStringList cut = gridpaint::CutCells(*grid);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    int total = 0;
    for (int col = 0; col < grid->columnCount(); ++col)
        total += grid->columnWidth(col);
    ASSERT_GT(total, grid->viewport()->width());
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), total - grid->viewport()->width());

    for (int col = 0; col < grid->columnCount(); ++col)
        grid->setColumnWidth(col, grid->ColumnWidthForText(texts[col]) - 1);
    QApplication::processEvents();
    for (int col = 0; col < 3; ++col)
        for (const int row : {0, 2})
            EXPECT_NE(gridpaint::PaintedText(row < 1 ? *HeaderView() : *grid, row, col).text,
                      QString::fromStdString(texts[col]))
                << row << "," << col;
    EXPECT_EQ(gridpaint::PaintedText(*grid, 2, 0).lines, 1);
    // An empty cell still keeps its margins.
    EXPECT_GT(grid->ColumnWidthForText(""), 1);
}

TEST_F(GridTest, AlignmentAndColoursByCellAndColumn) {
    grid->SetCols(3);
    grid->SetRows(4);
    grid->SetColAlignment(1, CMSFlexGrid::AlignRightCenter);
    grid->SetTextMatrix(2, 1, "12");
    EXPECT_EQ(grid->item(2, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    grid->SetCurrent(2, 1);
    EXPECT_EQ(grid->GetCellAlignment(), CMSFlexGrid::AlignRightCenter);
    grid->SetCellAlignment(CMSFlexGrid::AlignCenterCenter);
    EXPECT_EQ(grid->GetCellAlignment(), CMSFlexGrid::AlignCenterCenter);
    EXPECT_EQ(grid->item(2, 1)->textAlignment(), int(Qt::AlignCenter));
    // A cell's own alignment outlives a later column alignment.
    grid->SetColAlignment(1, CMSFlexGrid::AlignLeftTop);
    EXPECT_EQ(grid->GetCellAlignment(), CMSFlexGrid::AlignCenterCenter);

    grid->SetCellBackColor(CMSFlexGrid::Rgb(221, 221, 221));
    EXPECT_EQ(grid->GetCellBackColor(), CMSFlexGrid::Rgb(221, 221, 221));
    EXPECT_EQ(grid->item(2, 1)->background().color(), QColor(221, 221, 221));
    grid->SetCellBackColor(0);
    EXPECT_EQ(grid->GetCellBackColor(), 0u);
    EXPECT_FALSE(grid->item(2, 1)->data(Qt::BackgroundRole).isValid());
}

TEST_F(GridTest, HeaderRowStaysInSightAndTopRowScrolls) {
    grid->SetCols(3);
    grid->SetRows(60);
    for (int row = 0; row < 60; ++row)
        grid->SetTextMatrix(row, 0, std::to_string(row));
    grid->show();
    QApplication::processEvents();

    EXPECT_EQ(grid->GetTopRow(), 1);
    grid->SetTopRow(30);
    EXPECT_EQ(grid->GetTopRow(), 30);
    // The header row is shown above the scrolling rows all the same.
    const QRect header = grid->CellRectPixels(0, 0);
    EXPECT_TRUE(HeaderView()->isVisible());
    EXPECT_GE(header.top(), 0);
    EXPECT_LE(header.bottom(), grid->CellRectPixels(30, 0).top());
    // A header row is never a top row; a row past the end is ignored.
    grid->SetTopRow(0);
    EXPECT_EQ(grid->GetTopRow(), 30);
    grid->SetTopRow(60);
    EXPECT_EQ(grid->GetTopRow(), 30);
}

TEST_F(GridTest, TopRowWrittenBeforeShowingAppliesWhenShown) {
    grid->SetRows(40);
    grid->SetTopRow(39);
    grid->show();
    QApplication::processEvents();
    QApplication::processEvents();
    // As far down as the table goes: the last row is in sight.
    EXPECT_GT(grid->GetTopRow(), 1);
    EXPECT_GE(grid->rowAt(grid->viewport()->height() - 1), 39 - 1);
}

TEST_F(GridTest, ClickMakesTheCellCurrentAndReportsTheMouseCell) {
    grid->SetCols(4);
    grid->SetRows(6);
    // Tall enough that there is empty space below the last row.
    grid->resize(400, 400);
    grid->show();
    QApplication::processEvents();

    int clicks = 0, doubleClicks = 0;
    short lastButton = 0;
    int rowAtClick = -1, colAtClick = -1;
    QObject::connect(grid.get(), &CMSFlexGrid::Click, [&] {
        ++clicks;
        rowAtClick = grid->GetRow();
        colAtClick = grid->GetCol();
    });
    QObject::connect(grid.get(), &CMSFlexGrid::DblClick, [&] { ++doubleClicks; });
    QObject::connect(grid.get(), &CMSFlexGrid::MouseDown,
                     [&](short button, short, int, int) { lastButton = button; });

    ClickAt(grid->viewport(), CellCentre(3, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rowAtClick, 3);
    EXPECT_EQ(colAtClick, 2);
    EXPECT_EQ(grid->GetMouseRow(), 3);
    EXPECT_EQ(grid->GetMouseCol(), 2);
    EXPECT_EQ(lastButton, 1);

    // The header row answers clicks too: it becomes the current row.
    ClickAt(HeaderView()->viewport(), CellCentre(0, 1), Qt::RightButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(grid->GetRow(), 0);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(grid->GetMouseRow(), 0);
    EXPECT_EQ(lastButton, 2);

    // Below the last row: no cell, no click, the current cell stays.
    const int belowLastRow = grid->rowViewportPosition(5) + grid->rowHeight(5) + 5;
    ASSERT_LT(belowLastRow, grid->viewport()->height());
    ClickAt(grid->viewport(), QPoint(5, belowLastRow));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(grid->GetMouseRow(), -1);
    EXPECT_EQ(grid->GetRow(), 0);
    EXPECT_EQ(lastButton, 1);

    const QPoint at = CellCentre(4, 0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(clicks, 2); // the release that ends a double click is no click
    EXPECT_EQ(grid->GetMouseRow(), 4);
}

TEST_F(GridTest, MergedCellsJoinEqualTextsOfMergeRowsAndColumns) {
    grid->SetCols(5);
    grid->SetRows(6);
    grid->SetFixedRows(2);
    grid->SetMergeCells(CMSFlexGrid::MergeFree);
    grid->SetMergeRow(0, true);
    grid->SetMergeCol(0, true);
    for (int col = 1; col < 5; ++col)
        grid->SetTextMatrix(0, col, col < 3 ? "Time" : "Rate");
    for (int row = 2; row < 6; ++row)
        grid->SetTextMatrix(row, 0, std::to_string(row / 2));
    grid->SetTextMatrix(1, 0, "x");
    grid->Refresh();

    QTableView* header = HeaderView();
    EXPECT_EQ(header->columnSpan(0, 1), 2);
    EXPECT_EQ(header->columnSpan(0, 3), 2);
    EXPECT_EQ(grid->rowSpan(2, 0), 2);
    EXPECT_EQ(grid->rowSpan(4, 0), 2);
    // No merge across the header rows and the scrolling rows.
    EXPECT_EQ(header->rowSpan(1, 0), 1);

    // Redraw off holds the merge until it is switched on again.
    grid->SetRedraw(false);
    grid->SetTextMatrix(3, 0, "9");
    QApplication::processEvents();
    EXPECT_EQ(grid->rowSpan(2, 0), 2);
    grid->SetRedraw(true);
    EXPECT_EQ(grid->rowSpan(2, 0), 1);
    EXPECT_TRUE(grid->GetRedraw());

    // A click inside a merged block still names the cell under the pointer.
    grid->show();
    QApplication::processEvents();
    ClickAt(grid->viewport(), CellCentre(5, 0));
    EXPECT_EQ(grid->GetMouseRow(), 5);
}

} // namespace
