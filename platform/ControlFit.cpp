#include "platform/ControlFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Room left between a widened control and the control or box edge it runs
// up to, so texts never touch a frame.
constexpr int kFitGap = 3;

int PushButtonNeed(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    int contents = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull())
        contents += button.iconSize().width() + 4;
    const QStyle* style = button.style();
    int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    if (button.isDefault() || button.autoDefault())
        frame += style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &button);
    return contents + 2 * frame + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
}

bool IsLaidOut(const QWidget& child) {
    const QWidget* parent = child.parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(&child)) >= 0;
}

// Controls of `parent` that are placed by position.
std::vector<QWidget*> PlacedChildren(QWidget& parent) {
    std::vector<QWidget*> children;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !IsLaidOut(*child))
            children.push_back(child);
    }
    return children;
}

// Widgets that only hold other controls: group boxes, frames and plain
// panels. Lists, edits and the like keep their insides to themselves.
bool IsPanel(const QWidget& widget) {
    const QMetaObject* kind = widget.metaObject();
    return qobject_cast<const QGroupBox*>(&widget) || kind == &QWidget::staticMetaObject ||
           kind == &QFrame::staticMetaObject || kind == &QStackedWidget::staticMetaObject;
}

bool OverlapsVertically(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Moves every sibling at or right of x by `extra` and grows those that span
// x around other controls (the boxes drawn around a row or a column).
void StretchAt(const std::vector<QWidget*>& siblings, int x, int extra) {
    std::vector<QRect> before;
    for (QWidget* sibling : siblings)
        before.push_back(sibling->geometry());
    for (size_t i = 0; i < siblings.size(); ++i) {
        const QRect r = before[i];
        if (r.left() >= x) {
            siblings[i]->move(r.left() + extra, r.top());
            continue;
        }
        if (r.left() + r.width() <= x)
            continue;
        const bool encloses = qobject_cast<QGroupBox*>(siblings[i]) != nullptr ||
                              std::any_of(before.begin(), before.end(), [&](const QRect& other) {
                                  return other != r && r.contains(other);
                              });
        if (encloses)
            siblings[i]->resize(r.width() + extra, r.height());
    }
}

int FitChildren(QWidget& parent, int rightBound);

// The controls a layout places size themselves; panels of placed controls
// among them are fitted inside and keep the width that needs.
void FitLaidOut(QWidget& parent) {
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !IsLaidOut(*child) || !IsPanel(*child))
            continue;
        if (child->layout()) {
            FitLaidOut(*child);
        } else if (!PlacedChildren(*child).empty()) {
            const int need = FitChildren(*child, child->width());
            if (need > child->width())
                child->setMinimumWidth(need);
        }
    }
}

// Fits the controls placed inside `parent` and returns the width `parent`
// needs to hold them: its own width plus every stretch made inside it.
int FitChildren(QWidget& parent, int rightBound) {
    const std::vector<QWidget*> children = PlacedChildren(parent);
    std::vector<std::pair<QWidget*, int>> needs;
    for (QWidget* child : children) {
        int need = TextWidthNeeded(*child);
        if (!IsPanel(*child)) {
            // Nothing inside to fit.
        } else if (!child->layout() && !PlacedChildren(*child).empty()) {
            // A box or panel of placed controls: fitted inside first, then
            // widened here like a control.
            need = std::max(need, FitChildren(*child, child->width()));
        } else if (child->layout()) {
            FitLaidOut(*child);
        }
        if (need > child->width())
            needs.emplace_back(child, need);
    }
    std::stable_sort(needs.begin(), needs.end(),
                     [](const auto& a, const auto& b) { return a.first->x() < b.first->x(); });

    int width = parent.width();
    int bound = rightBound;
    for (const auto& [control, need] : needs) {
        const QRect r = control->geometry();
        if (need <= r.width())
            continue;
        // The nearest edge the control may grow up to: a control to its
        // right in the same row, the box around it, the parent's side.
        int limit = bound - kFitGap;
        for (QWidget* other : children) {
            if (other == control)
                continue;
            const QRect o = other->geometry();
            if (!OverlapsVertically(r, o))
                continue;
            if (IsPanel(*other) && o.contains(r) && o != r)
                limit = std::min(limit, o.left() + o.width() - kFitGap);
            else if (o.left() > r.left())
                limit = std::min(limit, o.left() - kFitGap);
        }
        const int room = std::max(limit - r.left(), r.width());
        if (need > room) {
            const int extra = need - room;
            StretchAt(children, r.left() + r.width(), extra);
            width += extra;
            bound += extra;
        }
        control->resize(need, r.height());
    }
    return width;
}

} // namespace

int TextWidthNeeded(const QWidget& control) {
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<const QPushButton*>(&control))
        return button->text().isEmpty() ? 0 : PushButtonNeed(*button);
    if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control))
        return static_cast<const QAbstractButton&>(control).text().isEmpty() ? 0 : control.sizeHint().width();
    if (auto* group = qobject_cast<const QGroupBox*>(&control)) {
        if (group->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = group->alignment();
        option.rect = QRect(0, 0, 10000, 100);
        const QRect title =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // As much room right of the title as the style leaves left of it.
        return title.left() + title.width() + std::max(title.left(), kFitGap);
    }
    return 0;
}

void FitControlsToTexts(QWidget& window) {
    if (window.layout()) {
        FitLaidOut(window);
        return;
    }
    const int before = window.width();
    const int needed = FitChildren(window, window.width());
    if (needed <= before)
        return;
    const bool fixedWidth = window.minimumWidth() == window.maximumWidth();
    if (fixedWidth)
        window.setFixedWidth(needed);
    else
        window.resize(needed, window.height());
}
