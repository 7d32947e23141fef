/*
 * Makes a table widget work as a grid with header rows that stay in sight, sizes in twips, merged
 * cells and a current cell that the cell getters and setters act on. Two views share one model,
 * selection model and delegate: the table shows the scrolling rows, m_fixedView the header rows,
 * and each hides the other's. Column widths and horizontal scrolling are carried from the table to
 * the header view. Mouse events of both viewports pass through eventFilter, which moves the
 * current cell before the signals go out. Changes that can affect merging only mark it as pending;
 * the spans are rebuilt once, later.
 */
#include "platform/Grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Where a cell keeps the alignment given to it alone (one of the Alignment
// values); cells without it follow their column.
constexpr int kAlignmentRole = Qt::UserRole + 1;

const QColor kFixedBackground(224, 224, 224);

// Inside the range the value is three times the horizontal place plus the vertical one: 5 gives h
// = 1 and v = 2, centred at the bottom. A value outside it gives left, vertically centred.
Qt::Alignment ToQt(int alignment) {
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignVCenter;
    if (alignment >= CMSFlexGrid::AlignLeftTop && alignment <= CMSFlexGrid::AlignRightBottom) {
        const int h = alignment / 3;
        const int v = alignment % 3;
        horizontal = h == 0 ? Qt::AlignLeft : h == 1 ? Qt::AlignHCenter : Qt::AlignRight;
        vertical = v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    }
    return horizontal | vertical;
}

CMSFlexGrid::ColorRef ToColorRef(const QColor& color) {
    return CMSFlexGrid::Rgb(color.red(), color.green(), color.blue());
}

// Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red.
QColor FromColorRef(CMSFlexGrid::ColorRef color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Paints the header rows and columns grey unless a cell has its own colour.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    FlexGridDelegate(CMSFlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // The base class runs first because it fills the option from the model, the cell's own
    // background included; the changes for header cells go on top of that.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool fixed = index.row() < m_grid->GetFixedRows() || index.column() < m_grid->GetFixedCols();
        if (!fixed)
            return;
        // Header cells never show as selected, even when current.
        option->state &= ~QStyle::State_Selected;
        if (!index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = kFixedBackground;
    }

private:
    CMSFlexGrid* m_grid;
};

// Applied to both views so that they lay out cells alike. Scrolling per pixel is required by
// SetTopRow, which gives the scroll bar a pixel position, and mouse tracking lets HandleMouse
// follow the pointer with no button down.
void SetUpView(QTableView* view) {
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->viewport()->setMouseTracking(true);
    // A cell holds one line: a wrapped text would show its first words only.
    view->setWordWrap(false);
}

} // namespace

CMSFlexGrid::CMSFlexGrid(QWidget* parent) : QTableWidget(parent) {
    SetUpView(this);
    // SetUpView has just hidden this header, but the table needs it visible: its height is what
    // reserves the margin for the header rows.
    horizontalHeader()->show();
    setItemDelegate(new FlexGridDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    // The header rows live in a second view over the same cells, laid in the
    // margin above the scrolling rows, so they stay in sight.
    m_fixedView = new QTableView(this);
    SetUpView(m_fixedView);
    m_fixedView->setModel(model());
    // Must follow setModel, which gives the view a selection model of its own. With the shared
    // one, both views have the same current cell.
    m_fixedView->setSelectionModel(selectionModel());
    m_fixedView->setItemDelegate(itemDelegate());
    m_fixedView->setFrameShape(QFrame::NoFrame);
    m_fixedView->setFocusPolicy(Qt::NoFocus);
    m_fixedView->setAutoScroll(false);
    m_fixedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());

    // Both viewports are watched, so a press on a header row is handled like one on a scrolling
    // row.
    viewport()->installEventFilter(this);
    m_fixedView->viewport()->installEventFilter(this);

    // Also covers widths the user drags; without it the header cells would no longer stand above
    // their columns.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { m_fixedView->setColumnWidth(col, size); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_fixedView->horizontalScrollBar()->setValue(value);
        emit Scroll();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scroll(); });
    // Keeps m_row and m_col in step when the current cell is moved by the view itself, with the
    // arrow keys for instance.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) {
            m_row = current.row();
            m_col = current.column();
        }
    });

    // Comes last because both calls already work on m_fixedView.
    SetCols(2);
    SetRows(2);
}

CMSFlexGrid::~CMSFlexGrid() = default;

// --- Size ---

void CMSFlexGrid::SetRows(int rows) {
    rows = std::max(rows, 0);
    setRowCount(rows);
    // Added rows start out visible in both views, so the rows have to be shared out again after
    // each change of the count.
    UpdateFixedRowVisibility();
    // With no rows left the current row is 0, which Valid refuses, so the cell getters and setters
    // then find no cell.
    m_row = std::clamp(m_row, 0, std::max(rows - 1, 0));
    ScheduleMerge();
}

void CMSFlexGrid::SetCols(int cols) {
    cols = std::max(cols, 0);
    setColumnCount(cols);
    SyncColumnWidths();
    m_col = std::clamp(m_col, 0, std::max(cols - 1, 0));
    ScheduleMerge();
}

void CMSFlexGrid::SetFixedRows(int rows) {
    m_fixedRows = std::max(rows, 0);
    UpdateFixedRowVisibility();
    ScheduleMerge();
}

// Header columns have no view of their own. The delegate reads their count while painting, so a
// repaint is enough here.
void CMSFlexGrid::SetFixedCols(int cols) {
    m_fixedCols = std::max(cols, 0);
    viewport()->update();
}

void CMSFlexGrid::SyncColumnWidths() {
    for (int col = 0; col < columnCount(); ++col)
        m_fixedView->setColumnWidth(col, columnWidth(col));
}

// Shares the rows out: with 5 rows and 1 header row the table hides row 0 and the header view
// hides rows 1 to 4. Rows already in the right state are left alone to spare needless layout work.
void CMSFlexGrid::UpdateFixedRowVisibility() {
    for (int row = 0; row < rowCount(); ++row) {
        const bool fixed = row < m_fixedRows;
        if (isRowHidden(row) != fixed)
            setRowHidden(row, fixed);
        if (m_fixedView->isRowHidden(row) == fixed)
            m_fixedView->setRowHidden(row, !fixed);
    }
    LayoutFixedRows();
}

void CMSFlexGrid::LayoutFixedRows() {
    if (!m_fixedView) // while the base class is being set up
        return;
    // There can be fewer rows than header rows asked for; only existing rows are measured.
    const int fixed = std::min(m_fixedRows, rowCount());
    int height = 0;
    for (int row = 0; row < fixed; ++row)
        height += m_fixedView->rowHeight(row);
    // The table lays its column header in the margin above the rows; that
    // header is sized to the header rows and the header-row view covers it.
    if (height != m_marginTop) {
        // The new height is stored before updateGeometries, which calls this method again. The
        // second pass finds the height unchanged and goes on to place the view; stored later, the
        // calls would never end.
        m_marginTop = height;
        horizontalHeader()->setFixedHeight(height);
        updateGeometries();
        return;
    }
    // The header view ends where the scrolling rows begin and has the same left edge and width, so
    // columns line up. With the viewport's top at 21 and 20 pixels of header rows, it starts at 1.
    const QRect rows = viewport()->geometry();
    m_fixedView->setGeometry(rows.left(), rows.top() - height, rows.width(), height);
    m_fixedView->setVisible(height > 0);
    m_fixedView->raise();
    m_fixedView->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

// --- Current cell and scrolling ---

bool CMSFlexGrid::Valid(int row, int col) const {
    return row >= 0 && col >= 0 && row < rowCount() && col < columnCount();
}

void CMSFlexGrid::SetRow(int row) {
    SetCurrent(row, m_col);
}

void CMSFlexGrid::SetCol(int col) {
    SetCurrent(m_row, col);
}

// A position outside the grid leaves the current cell as it was. The members are set before the
// selection model, whose change signal then writes the same values again.
void CMSFlexGrid::SetCurrent(int row, int col) {
    if (!Valid(row, col))
        return;
    m_row = row;
    m_col = col;
    SyncCurrent();
}

void CMSFlexGrid::SyncCurrent() {
    // Moving the current cell does not scroll the table.
    const bool autoScrolling = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(model()->index(m_row, m_col), QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScrolling);
}

// A row asked for while the table was hidden is reported as if already scrolled to. Otherwise it
// is the row at the viewport's top edge or, where no row lies there, the first scrolling row,
// capped at the last row.
int CMSFlexGrid::GetTopRow() const {
    if (m_pendingTopRow >= 0)
        return m_pendingTopRow;
    const int row = rowAt(0);
    if (row >= 0)
        return row;
    return std::min(m_fixedRows, std::max(rowCount() - 1, 0));
}

void CMSFlexGrid::SetTopRow(int row) {
    if (row < m_fixedRows || row >= rowCount())
        return;
    // Header rows are hidden in this view and take no height, so positions count from the first
    // scrolling row. The scroll bar limits the value to its range, so a row near the end may not
    // reach the top.
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row));
    // Before the window is shown the scroll range may still be too short, so the wish is kept and
    // applied again as the layout settles.
    if (!isVisible())
        m_pendingTopRow = row;
}

// Leaves the wish in place, because the geometry can change several times before the window is
// shown; the timer in showEvent ends it.
void CMSFlexGrid::ApplyPendingTopRow() {
    if (m_pendingTopRow < 0)
        return;
    // Rows may have been removed since the wish was made.
    if (m_pendingTopRow < rowCount())
        verticalScrollBar()->setValue(verticalHeader()->sectionPosition(m_pendingTopRow));
}

// The order matters: the base class sets the scroll range, the header rows then take their margin,
// and only after that can the pending row be scrolled to.
void CMSFlexGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    LayoutFixedRows();
    ApplyPendingTopRow();
}

void CMSFlexGrid::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    LayoutFixedRows();
    // Once the window has its size the scroll range is final.
    QTimer::singleShot(0, this, [this] {
        ApplyPendingTopRow();
        // From here on GetTopRow reports where the table really stands.
        m_pendingTopRow = -1;
    });
}

void CMSFlexGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    LayoutFixedRows();
}

// --- Text ---

QTableWidgetItem* CMSFlexGrid::Item(int row, int col) const {
    // Null both for a position outside the grid and for a cell nothing has been written to yet.
    // Reading goes through here, so it creates no items.
    return Valid(row, col) ? item(row, col) : nullptr;
}

// The writing counterpart of Item: creates the cell on first use, and setItem hands its ownership
// to the table. Null only outside the grid.
QTableWidgetItem* CMSFlexGrid::EnsureItem(int row, int col) {
    if (!Valid(row, col))
        return nullptr;
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        cell = new QTableWidgetItem();
        // SetColAlignment reaches only cells that exist, so a new one picks up its column's
        // alignment here.
        ApplyAlignment(cell, col);
        setItem(row, col, cell);
    }
    return cell;
}

std::string CMSFlexGrid::GetTextMatrix(int row, int col) const {
    const QTableWidgetItem* cell = Item(row, col);
    return cell ? cell->text().toStdString() : std::string();
}

void CMSFlexGrid::SetTextMatrix(int row, int col, const std::string& text) {
    QTableWidgetItem* cell = EnsureItem(row, col);
    if (!cell)
        return;
    cell->setText(QString::fromStdString(text));
    // A text matters to merging only in a marked row or column; filling other cells costs no
    // rebuild.
    if (m_mergeMode != MergeNever && (GetMergeRow(row) || GetMergeCol(col)))
        ScheduleMerge();
}

void CMSFlexGrid::SetTextArray(int index, const std::string& text) {
    // Cells are numbered row by row: with 3 columns, index 7 is row 2, column 1. The check for no
    // columns prevents a division by zero; an index past the end is dropped by SetTextMatrix.
    if (index < 0 || columnCount() == 0)
        return;
    SetTextMatrix(index / columnCount(), index % columnCount(), text);
}

// --- Geometry ---

int CMSFlexGrid::TwipsToPixels(int twips, int pixelsPerInch) {
    // There are 1440 twips to an inch: at 96 pixels per inch 1000 twips are 66.67 pixels, rounded
    // to 67.
    return static_cast<int>(std::lround(twips * static_cast<double>(pixelsPerInch) / 1440.0));
}
int CMSFlexGrid::TwipsToPixelsX(int twips) const {
    return TwipsToPixels(twips, logicalDpiX());
}
int CMSFlexGrid::TwipsToPixelsY(int twips) const {
    return TwipsToPixels(twips, logicalDpiY());
}
int CMSFlexGrid::PixelsToTwipsX(int pixels) const {
    // Whole pixels do not give back the exact twips that were set: 67 pixels at 96 per inch read
    // as 1005, not 1000.
    return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpiX()));
}
int CMSFlexGrid::PixelsToTwipsY(int pixels) const {
    return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpiY()));
}

// The cell's place relative to the whole control, whichever view shows it. Outside the grid the
// rectangle is empty, so the four getters below return 0.
QRect CMSFlexGrid::CellRectPixels(int row, int col) const {
    if (!Valid(row, col))
        return {};
    // A header row is hidden in the table, so only the header view knows its position and height.
    const QTableView* view = row < m_fixedRows ? m_fixedView : this;
    const QPoint topLeft(view->columnViewportPosition(col), view->rowViewportPosition(row));
    const QPoint onControl = view->viewport()->mapTo(this, topLeft);
    return QRect(onControl, QSize(view->columnWidth(col), view->rowHeight(row)));
}

int CMSFlexGrid::GetCellLeft() const {
    return PixelsToTwipsX(CellRectPixels(m_row, m_col).left());
}
int CMSFlexGrid::GetCellTop() const {
    return PixelsToTwipsY(CellRectPixels(m_row, m_col).top());
}
int CMSFlexGrid::GetCellWidth() const {
    return PixelsToTwipsX(CellRectPixels(m_row, m_col).width());
}
int CMSFlexGrid::GetCellHeight() const {
    return PixelsToTwipsY(CellRectPixels(m_row, m_col).height());
}

int CMSFlexGrid::GetColWidth(int col) const {
    return col >= 0 && col < columnCount() ? PixelsToTwipsX(columnWidth(col)) : 0;
}

void CMSFlexGrid::SetColWidth(int col, int twips) {
    if (col < 0 || col >= columnCount() || twips < 0)
        return;
    setColumnWidth(col, TwipsToPixelsX(twips));
    // Reads back the width the table took, so that both views agree.
    m_fixedView->setColumnWidth(col, columnWidth(col));
}

int CMSFlexGrid::ColumnWidthForText(const std::string& text) const {
    // The cell's own layout, as the view hands it to the delegate and the
    // style: the style's margins come with it, and the text's width is
    // rounded up as the style rounds it when it decides to elide.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = QString::fromStdString(text);
    // The style leaves the text out of the size unless this flag says there is one.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.features &= ~QStyleOptionViewItem::WrapText;
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    // The view paints a cell one pixel narrower than its column when it
    // draws the grid line.
    return size.width() + (showGrid() ? 1 : 0);
}

// Only ever widens. Header rows count too, since the loop runs over all rows.
void CMSFlexGrid::WidenColumnToText(int col) {
    if (col < 0 || col >= columnCount())
        return;
    const QFontMetrics metrics(font());
    int needed = 0;
    for (int row = 0; row < rowCount(); ++row)
        needed = std::max(needed, metrics.horizontalAdvance(QString::fromStdString(GetTextMatrix(row, col))));
    // Leaves room beside the text: a widest text of 80 pixels and an average letter of 6 need 92,
    // so a column of 70 grows to 92 and one of 100 stays.
    needed += 2 * metrics.averageCharWidth();
    if (needed > columnWidth(col)) {
        setColumnWidth(col, needed);
        m_fixedView->setColumnWidth(col, needed);
    }
}

int CMSFlexGrid::GetRowHeight(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    // A header row is hidden among the scrolling rows; its height is the
    // header view's.
    return PixelsToTwipsY(row < m_fixedRows ? m_fixedView->rowHeight(row) : rowHeight(row));
}

void CMSFlexGrid::SetRowHeight(int row, int twips) {
    if (row < 0 || row >= rowCount() || twips < 0)
        return;
    const int pixels = TwipsToPixelsY(twips);
    if (row < m_fixedRows) {
        m_fixedView->setRowHeight(row, pixels);
        // The margin above the scrolling rows is the sum of the header row heights, so it has to
        // be laid out anew.
        LayoutFixedRows();
    } else {
        setRowHeight(row, pixels);
    }
}

// --- Formatting ---

void CMSFlexGrid::ApplyAlignment(QTableWidgetItem* cell, int col) const {
    // An alignment given to the cell alone wins over its column's.
    const QVariant own = cell->data(kAlignmentRole);
    const int alignment = own.isValid() ? own.toInt() : GetColAlignment(col);
    cell->setTextAlignment(ToQt(alignment));
}

int CMSFlexGrid::GetCellAlignment() const {
    if (const QTableWidgetItem* cell = Item(m_row, m_col)) {
        const QVariant own = cell->data(kAlignmentRole);
        if (own.isValid())
            return own.toInt();
    }
    return GetColAlignment(m_col);
}

void CMSFlexGrid::SetCellAlignment(int alignment) {
    if (QTableWidgetItem* cell = EnsureItem(m_row, m_col)) {
        // Kept in a role of its own, apart from the alignment Qt paints with, so that a later
        // SetColAlignment can tell this cell from those that follow the column.
        cell->setData(kAlignmentRole, alignment);
        ApplyAlignment(cell, m_col);
    }
}

int CMSFlexGrid::GetColAlignment(int col) const {
    const auto it = m_colAlignment.find(col);
    return it == m_colAlignment.end() ? AlignGeneral : it->second;
}

void CMSFlexGrid::SetColAlignment(int col, int alignment) {
    if (col < 0 || col >= columnCount())
        return;
    // Remembered for cells not created yet; the loop below updates those that exist.
    m_colAlignment[col] = alignment;
    for (int row = 0; row < rowCount(); ++row)
        if (QTableWidgetItem* cell = item(row, col))
            ApplyAlignment(cell, col);
}

// Zero means the cell has no background of its own, which is also the answer when there is no
// cell.
CMSFlexGrid::ColorRef CMSFlexGrid::GetCellBackColor() const {
    const QTableWidgetItem* cell = Item(m_row, m_col);
    if (!cell || !cell->data(Qt::BackgroundRole).isValid())
        return 0;
    return ToColorRef(cell->background().color());
}

void CMSFlexGrid::SetCellBackColor(ColorRef color) {
    if (QTableWidgetItem* cell = EnsureItem(m_row, m_col)) {
        // Zero removes the cell's own colour: a header cell goes back to the delegate's grey,
        // another one to the view's background.
        if (color == 0)
            cell->setData(Qt::BackgroundRole, QVariant());
        else
            cell->setBackground(FromColorRef(color));
    }
}

CMSFlexGrid::ColorRef CMSFlexGrid::GetCellForeColor() const {
    const QTableWidgetItem* cell = Item(m_row, m_col);
    if (!cell || !cell->data(Qt::ForegroundRole).isValid())
        return 0;
    return ToColorRef(cell->foreground().color());
}

void CMSFlexGrid::SetCellForeColor(ColorRef color) {
    if (QTableWidgetItem* cell = EnsureItem(m_row, m_col)) {
        // Zero removes the cell's own text colour, which then comes from the palette again.
        if (color == 0)
            cell->setData(Qt::ForegroundRole, QVariant());
        else
            cell->setForeground(FromColorRef(color));
    }
}

// Each view paints its empty background from its own palette, so both need the colour.
void CMSFlexGrid::SetBackColor(ColorRef color) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, FromColorRef(color));
    setPalette(colours);
    m_fixedView->setPalette(colours);
}

// --- Merged cells ---

void CMSFlexGrid::SetMergeCells(int mode) {
    // Only two modes are told apart: a mode other than MergeNever counts as MergeFree.
    m_mergeMode = mode == MergeNever ? MergeNever : MergeFree;
    ScheduleMerge();
}

// The row is not checked against the grid: RecomputeMerges skips marks outside it, so a row may be
// marked before it exists.
void CMSFlexGrid::SetMergeRow(int row, bool merge) {
    if (merge)
        m_mergeRows.insert(row);
    else
        m_mergeRows.erase(row);
    ScheduleMerge();
}

void CMSFlexGrid::SetMergeCol(int col, bool merge) {
    if (merge)
        m_mergeCols.insert(col);
    else
        m_mergeCols.erase(col);
    ScheduleMerge();
}

// Gathers many changes into one rebuild: filling a thousand cells queues a single timer, which
// runs when control is back in the event loop.
void CMSFlexGrid::ScheduleMerge() {
    if (m_mergePending)
        return;
    m_mergePending = true;
    QTimer::singleShot(0, this, [this] {
        // With redraw off the flag stays set, and SetRedraw(true) does the rebuild. If Refresh has
        // rebuilt in the meantime the flag is clear and nothing is left to do.
        if (m_mergePending && m_redraw)
            RecomputeMerges();
    });
}

// Builds the spans from scratch out of the present texts: marked rows first, then marked columns
// around what the rows have taken. Spans in one view must not overlap.
void CMSFlexGrid::RecomputeMerges() {
    m_mergePending = false;
    clearSpans();
    m_fixedView->clearSpans();
    if (m_mergeMode == MergeNever)
        return;
    const int rows = rowCount();
    const int cols = columnCount();
    const int fixed = std::min(m_fixedRows, rows);
    // One flag per cell, row by row, set for cells that lie in a row merge.
    std::vector<char> covered(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
    auto text = [this](int row, int col) {
        const QTableWidgetItem* cell = item(row, col);
        return cell ? cell->text() : QString();
    };
    // Header rows and scrolling rows are shown by different views; a merge
    // never crosses from one to the other.
    auto viewOf = [this, fixed](int row) -> QTableView* { return row < fixed ? m_fixedView : this; };

    for (int row : m_mergeRows) {
        if (row < 0 || row >= rows)
            continue;
        // Finds runs of equal neighbours: for A, A, B the first run ends at 2 and becomes a span
        // of two columns, and B stays alone. Empty cells do not merge, and a run of one gets no
        // span.
        for (int col = 0; col < cols;) {
            const QString value = text(row, col);
            int end = col + 1;
            while (end < cols && !value.isEmpty() && text(row, end) == value)
                ++end;
            if (end - col > 1) {
                viewOf(row)->setSpan(row, col, 1, end - col);
                for (int c = col; c < end; ++c)
                    covered[static_cast<size_t>(row) * cols + c] = 1;
            }
            col = end;
        }
    }
    for (int col : m_mergeCols) {
        if (col < 0 || col >= cols)
            continue;
        for (int row = 0; row < rows;) {
            const QString value = text(row, col);
            int end = row + 1;
            // A cell already in a row merge is stepped over, since end is then just the next row.
            if (!covered[static_cast<size_t>(row) * cols + col]) {
                const bool inFixed = row < fixed;
                // The run also stops where header rows end: with 1 header row, equal texts in rows
                // 0 and 1 stay apart.
                while (end < rows && (end < fixed) == inFixed && !value.isEmpty() &&
                       text(end, col) == value && !covered[static_cast<size_t>(end) * cols + col])
                    ++end;
                if (end - row > 1)
                    viewOf(row)->setSpan(row, col, end - row, 1);
            }
            row = end;
        }
    }
}

void CMSFlexGrid::SetRedraw(bool redraw) {
    m_redraw = redraw;
    setUpdatesEnabled(redraw);
    if (redraw) {
        // Changes made while redraw was off have left their rebuild waiting; it is done before the
        // repaint so that the new texts do not show with old spans.
        if (m_mergePending)
            RecomputeMerges();
        viewport()->update();
        m_fixedView->viewport()->update();
    }
}

// Takes away the cells with their texts, colours and own alignments. The grid's size, the column
// alignments and the merge marks stay.
void CMSFlexGrid::Clear() {
    clearContents();
    ScheduleMerge();
}

void CMSFlexGrid::Refresh() {
    // Rebuilds at once, without waiting for the timer and even while redraw is off.
    RecomputeMerges();
    viewport()->update();
    m_fixedView->viewport()->update();
}

// --- Mouse ---

bool CMSFlexGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport())
        return HandleMouse(this, event) || QTableWidget::eventFilter(watched, event);
    if (watched == m_fixedView->viewport()) {
        // The header rows never scroll on their own.
        if (event->type() == QEvent::Wheel)
            return true;
        return HandleMouse(m_fixedView, event) || QTableWidget::eventFilter(watched, event);
    }
    return QTableWidget::eventFilter(watched, event);
}

// Returns true for presses, releases and double clicks, which keeps them from the view's own
// handling, so selection on a click is done here alone. Moves only update the cell under the mouse
// and pass on. Row and column are -1 beside the cells.
bool CMSFlexGrid::HandleMouse(QTableView* view, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint position = mouse->position().toPoint();
    // The cell as laid out, not the merged block it may be shown in.
    m_mouseRow = view->rowAt(position.y());
    m_mouseCol = view->columnAt(position.x());
    if (type == QEvent::MouseMove)
        return false;

    if (type == QEvent::MouseButtonPress) {
        setFocus(Qt::MouseFocusReason);
        // A press beside the cells (below the last row, say) moves nothing
        // and makes no click.
        m_pressed = m_mouseRow >= 0 && m_mouseCol >= 0;
        // The current cell moves before MouseDown goes out, so a handler already finds the pressed
        // cell in it.
        if (m_pressed)
            SetCurrent(m_mouseRow, m_mouseCol);
        short button = 0;
        if (mouse->button() == Qt::LeftButton)
            button = 1;
        else if (mouse->button() == Qt::RightButton)
            button = 2;
        else if (mouse->button() == Qt::MiddleButton)
            button = 4;
        // The keys add up as bits: Shift with Ctrl gives 3.
        short shift = 0;
        if (mouse->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (mouse->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (mouse->modifiers() & Qt::AltModifier)
            shift |= 4;
        // Measured from the corner of the whole control, so positions in the header rows and in
        // the scrolling rows share one scale.
        const QPoint onControl = view->viewport()->mapTo(this, position);
        emit MouseDown(button, shift, PixelsToTwipsX(onControl.x()), PixelsToTwipsY(onControl.y()));
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (m_pressed) {
            // Cleared before the signal, so a handler that runs an event loop of its own does not
            // find the press still open.
            m_pressed = false;
            emit Click();
        }
        return true;
    }
    // A double click ends with a release that is no click of its own.
    m_pressed = false;
    // A double click thus sends one Click, from its first press and release, and then one
    // DblClick. The current cell was set by that first press.
    emit DblClick();
    return true;
}
