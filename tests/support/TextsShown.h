#pragma once

// Finds the texts a window shows cut: labels, push buttons, check boxes,
// radio buttons, group titles and the header cells of grids whose room is
// narrower than their text. The room is measured as the style paints each
// kind (the contents rectangle of a button, the label rectangle of a group
// title, a cell less its text margins), independently of how the program
// sized the control.

#include "platform/DialogObject.h"
#include "platform/Grid.h"
#include "tests/support/Screenshots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace textsshown {

inline int TextWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, line).width());
    return widest;
}

inline QString Describe(const QWidget& widget, const QString& text, int room, int needed) {
    return QStringLiteral("%1 \"%2\" (%3 of %4 px)")
        .arg(QString::fromLatin1(widget.metaObject()->className()), text)
        .arg(room)
        .arg(needed);
}

inline void CheckLabel(const QLabel& label, QStringList& cut) {
    if (label.text().isEmpty() || label.wordWrap())
        return;
    int needed = 0;
    if (Qt::mightBeRichText(label.text()) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        document.setDocumentMargin(0);
        needed = int(std::ceil(document.idealWidth()));
    } else {
        // As the label lays its text out: blanks at a line's end take no room.
        needed =
            label.fontMetrics()
                .boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::TextExpandTabs, label.text())
                .width();
    }
    const int room = label.contentsRect().width() - 2 * label.margin();
    if (room < needed || label.contentsRect().height() < label.fontMetrics().height() - 1)
        cut << Describe(label, label.text(), room, needed);
}

inline void CheckButton(const QAbstractButton& button, QStringList& cut) {
    if (button.text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.rect = button.rect();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int needed = TextWidth(button.fontMetrics(), button.text());
    if (qobject_cast<const QCheckBox*>(&button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else if (auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (!button.icon().isNull())
            needed += button.iconSize().width() + 4;
    } else {
        return;
    }
    const int room = button.style()->subElementRect(contents, &option, &button).width();
    if (room < needed)
        cut << Describe(button, button.text(), room, needed);
}

inline void CheckGroupTitle(const QGroupBox& group, QStringList& cut) {
    if (group.title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.textAlignment = group.alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.rect = group.rect();
    const QRect title =
        group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    const int needed = TextWidth(group.fontMetrics(), group.title());
    // The title sits inside the box's frame.
    const int room = std::min(title.width(), group.width() - 2 - title.left());
    if (room < needed)
        cut << Describe(group, group.title(), room, needed);
}

// The cells below a grid's fixed rows whose text is wider than its column.
inline QStringList CutGridCells(const CMSFlexGrid& grid) {
    const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    QStringList cut;
    for (int row = grid.GetFixedRows(); row < grid.rowCount(); ++row)
        for (int col = 0; col < grid.columnCount(); ++col) {
            if (grid.isColumnHidden(col))
                continue;
            const QString text = QString::fromStdString(grid.GetTextMatrix(row, col));
            const int needed = TextWidth(grid.fontMetrics(), text);
            if (!text.isEmpty() && grid.columnWidth(col) - margin < needed)
                cut << Describe(grid, text, grid.columnWidth(col) - margin, needed);
        }
    return cut;
}

// The header cells of a grid: its fixed rows, or a table's column header.
inline void CheckGridHeaders(const QTableView& view, QStringList& cut) {
    const QStyle* style = view.style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    if (auto* grid = qobject_cast<const CMSFlexGrid*>(&view)) {
        // The header rows are shown, and merged, by the grid's own view of them.
        const QTableView* rows = grid->findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
        const QTableView& spans = rows ? *rows : view;
        auto room = [&](int row, int col) {
            int width = 0;
            for (int c = col; c < col + std::max(1, spans.columnSpan(row, col)) && c < model->columnCount();
                 ++c)
                if (!view.isColumnHidden(c))
                    width += view.columnWidth(c);
            return width - margin;
        };
        auto mergedLeft = [&](int row, int col) {
            for (int c = 0; c < col; ++c)
                if (c + spans.columnSpan(row, c) > col)
                    return true;
            return false;
        };
        for (int row = 0; row < std::min(grid->GetFixedRows(), grid->rowCount()); ++row)
            for (int col = 0; col < grid->columnCount(); ++col) {
                if (grid->isColumnHidden(col) || grid->columnWidth(col) == 0)
                    continue;
                const QString text = QString::fromStdString(grid->GetTextMatrix(row, col));
                const int needed = TextWidth(grid->fontMetrics(), text);
                // A cell merged into one left of it shows that one's text.
                if (text.isEmpty() || mergedLeft(row, col))
                    continue;
                if (room(row, col) < needed)
                    cut << Describe(view, text, room(row, col), needed);
            }
        return;
    }
    const QHeaderView* header = view.horizontalHeader();
    if (!header || header->isHidden())
        return;
    for (int col = 0; col < model->columnCount(); ++col) {
        if (view.isColumnHidden(col))
            continue;
        const QString text = model->headerData(col, Qt::Horizontal).toString();
        const int needed = TextWidth(header->fontMetrics(), text);
        const int space =
            header->sectionSize(col) - 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        if (!text.isEmpty() && space < needed)
            cut << Describe(view, text, space, needed);
    }
}

// Every text of `window` shown cut, described for a failure message.
inline QStringList CutTexts(const QWidget& window) {
    QStringList cut;
    const auto shown = [&](const QWidget* widget) { return widget->isVisibleTo(&window); };
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (shown(label))
            CheckLabel(*label, cut);
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (shown(button))
            CheckButton(*button, cut);
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        if (shown(group))
            CheckGroupTitle(*group, cut);
    // A grid's own header-row view shows the same cells as the grid.
    for (const QTableView* view : window.findChildren<QTableView*>())
        if (shown(view) && !qobject_cast<const CMSFlexGrid*>(view->parentWidget()))
            CheckGridHeaders(*view, cut);
    return cut;
}

// Opens `dialog` (modally, or modeless when `modeless`), finds the texts its
// window shows cut and closes it again. With VARDEX_SCREENSHOT_DIR set to
// a folder the window is kept there as `name`.png for a person to look at.
// Empty when nothing is cut; one line "not opened" when no window came up.
inline QStringList OpenAndFindCutTexts(DialogObject& dialog, const QString& name, bool modeless = false,
                                       const std::function<void(QDialog&)>& before = {}) {
    QStringList cut{QStringLiteral("not opened")};
    const auto look = [&] {
        QDialog* window = dialog.Window();
        if (!window)
            return;
        if (before)
            before(*window);
        QCoreApplication::processEvents();
        cut = CutTexts(*window);
        screenshots::Keep(window->grab(), name.toStdString() + ".png");
    };
    if (modeless) {
        if (dialog.Create()) {
            look();
            dialog.DestroyWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return cut;
    }
    // The look is called off with the call when the dialog never runs.
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        look();
        dialog.EndDialog(DialogObject::IdCancel);
    });
    dialog.DoModal();
    return cut;
}

} // namespace textsshown
