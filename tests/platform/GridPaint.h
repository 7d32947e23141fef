#pragma once

#include "platform/Grid.h"

#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>

// What a grid's cells paint, found as the view paints them: the option the
// view and the cell's delegate give the style, the style's text rectangle
// in the cell's rectangle, and the text elided to it in the cell's font.
namespace gridpaint {

// What a view and its delegate give the style for a cell as the view paints
// it; both are theirs alone to call.
struct ViewOptions : QTableView {
    using QTableView::initViewItemOption;
};
struct DelegateOptions : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// The text a cell paints: its rectangle as the view lays it out (a merged
// block's whole rectangle, less the grid line), the style's text rectangle
// inside it less the text margins the style keeps, and the text elided to
// that width in the cell's own font. A text the cell would wrap is said so.
struct Painted {
    QString text;
    int lines = 1;
    int room = 0;
    int needed = 0;
};
inline Painted PaintedText(const QTableView& view, int row, int col) {
    const QModelIndex index = view.model()->index(row, col);
    QStyleOptionViewItem option;
    (view.*&ViewOptions::initViewItemOption)(&option);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view.itemDelegateForIndex(index));
    if (delegate == nullptr)
        return {};
    (delegate->*&DelegateOptions::initStyleOption)(&option, index);
    option.rect = view.visualRect(index);
    const QStyle* style = view.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view).width() - 2 * margin;
    Painted painted;
    painted.room = width;
    const QFontMetrics metrics(option.font);
    painted.needed = metrics.horizontalAdvance(option.text);
    painted.text = metrics.elidedText(option.text, option.textElideMode, width);
    if (option.features & QStyleOptionViewItem::WrapText) {
        QTextLayout layout(option.text, option.font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        painted.lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++painted.lines;
        }
        layout.endLayout();
    }
    return painted;
}

// Every cell of the grid that paints a text (the first cell of a merged
// block; the header rows painted by the grid's own view of them) that does
// not paint it whole on one line.
inline QStringList CutCells(const CMSFlexGrid& grid) {
    const auto* headerRows = grid.findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
    QStringList cut;
    if (headerRows == nullptr)
        return {"the header rows' view is missing"};
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableView& view = row < grid.GetFixedRows() ? *headerRows : grid;
        for (int col = 0; col < grid.columnCount(); ++col) {
            const QString text = QString::fromStdString(grid.GetTextMatrix(row, col));
            // A merged block paints its first cell's text across the block.
            const QRect rect = view.visualRect(view.model()->index(row, col));
            const bool covered =
                rect.topLeft() != QPoint(view.columnViewportPosition(col), view.rowViewportPosition(row));
            if (text.isEmpty() || covered || view.isColumnHidden(col))
                continue;
            const Painted painted = PaintedText(view, row, col);
            if (painted.text != text || painted.lines != 1)
                cut << QString("(%1,%2) \"%3\" paints \"%4\" on %5 line(s): %6 px of room, %7 needed")
                           .arg(row)
                           .arg(col)
                           .arg(text, painted.text)
                           .arg(painted.lines)
                           .arg(painted.room)
                           .arg(painted.needed);
        }
    }
    return cut;
}

} // namespace gridpaint
