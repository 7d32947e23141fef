#include "platform/ControlFit.h"

#include "platform/ScreenPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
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

namespace {

// Each placed control keeps the geometry it was built with (never changed
// afterwards), the geometry its window's code asked for last (its design)
// and the geometry the last fit gave it; the window keeps its design size
// and its fitted size. A control found elsewhere than its fit put it was
// moved by someone else since: where it is becomes its design.
const char* const kBuilt = "vardexFitBuilt";
const char* const kDesign = "vardexFitDesign";
const char* const kFitted = "vardexFitResult";

QRect DesignOf(const QWidget& widget, const QRect& now) {
    const QVariant fitted = widget.property(kFitted);
    if (fitted.isValid() && fitted.toRect() == now)
        return widget.property(kDesign).toRect();
    return now;
}

QRect ControlDesign(const QWidget& control) {
    return DesignOf(control, control.geometry());
}

// A size given to the window by others (the operator's resizing, say) since
// its last fit: the window is kept at least that large from then on.
const char* const kAtLeast = "vardexFitAtLeast";

QSize WindowDesign(QWidget& window) {
    const QVariant fitted = window.property(kFitted);
    const QVariant design = window.property(kDesign);
    if (!fitted.isValid() || !design.isValid())
        return window.size();
    if (fitted.toRect().size() != window.size())
        window.setProperty(kAtLeast, window.size());
    return design.toRect().size();
}

bool IsFixedWidth(const QWidget& window) {
    return window.minimumWidth() == window.maximumWidth();
}

bool IsFixedHeight(const QWidget& window) {
    return window.minimumHeight() == window.maximumHeight();
}

void SetWindowSize(QWidget& window, QSize size) {
    if (IsFixedWidth(window))
        window.setFixedWidth(size.width());
    if (IsFixedHeight(window))
        window.setFixedHeight(size.height());
    window.resize(size);
}

// The placed controls of `parent` and of the panels of placed controls
// inside it: those the fit may move or widen.
void ForEachPlaced(QWidget& parent, const std::function<void(QWidget&)>& visit) {
    for (QWidget* child : PlacedChildren(parent)) {
        visit(*child);
        if (IsPanel(*child) && !child->layout())
            ForEachPlaced(*child, visit);
    }
}

// Every placed control back at its design, the window at its design size;
// what a control was built with is noted the first time.
void RestoreDesign(QWidget& window) {
    ForEachPlaced(window, [](QWidget& control) {
        const QRect design = ControlDesign(control);
        if (!control.property(kBuilt).isValid())
            control.setProperty(kBuilt, design);
        control.setProperty(kDesign, design);
        control.setGeometry(design);
    });
    const QSize size = WindowDesign(window);
    window.setProperty(kDesign, QRect(QPoint(), size));
    SetWindowSize(window, size);
}

void NoteFit(QWidget& window) {
    ForEachPlaced(window, [](QWidget& control) { control.setProperty(kFitted, control.geometry()); });
    window.setProperty(kFitted, QRect(QPoint(), window.size()));
}

bool Shown(const QWidget& control, const QWidget& window) {
    return control.isVisibleTo(&window);
}

// Two controls in each other's way: they share pixels and neither is a box
// drawn around the other.
bool InTheWay(const QWidget& a, const QRect& ra, const QWidget& b, const QRect& rb) {
    if (!ra.intersects(rb))
        return false;
    return !(IsPanel(a) && ra.contains(rb)) && !(IsPanel(b) && rb.contains(ra));
}

// Moves by `shift` every control whose near edge lies at or past `line`
// along one axis, except the controls inside a box that starts before the
// line: the box stays, and what it holds stays with it.
void ShiftFrom(const std::vector<QWidget*>& controls, bool across, int line, int shift) {
    const auto start = [across](const QRect& r) { return across ? r.left() : r.top(); };
    std::vector<QRect> before;
    for (QWidget* control : controls)
        before.push_back(control->geometry());
    for (size_t i = 0; i < controls.size(); ++i) {
        if (start(before[i]) < line)
            continue;
        bool held = false;
        for (size_t j = 0; j < controls.size() && !held; ++j)
            held =
                j != i && IsPanel(*controls[j]) && start(before[j]) < line && before[j].contains(before[i]);
        if (!held)
            controls[i]->move(before[i].topLeft() + (across ? QPoint(shift, 0) : QPoint(0, shift)));
    }
}

// Controls that the fit or a placement put in one another's way (they were
// clear of each other as placed, or else as built) are parted again: the
// one that lay right of (or below) the other moves on, with every control
// beyond it, so that the fitted widths stay whole. Controls that overlap as
// placed and as built are left as they are.
void PartOverlaps(QWidget& window) {
    const std::vector<QWidget*> controls = PlacedChildren(window);
    const size_t n = controls.size();
    for (size_t round = 0; round < 4 * n * n + 4; ++round) {
        bool parted = false;
        for (size_t i = 0; i < n && !parted; ++i) {
            for (size_t j = 0; j < n && !parted; ++j) {
                QWidget& a = *controls[i];
                QWidget& b = *controls[j];
                if (i == j || !Shown(a, window) || !Shown(b, window))
                    continue;
                if (!InTheWay(a, a.geometry(), b, b.geometry()))
                    continue;
                // Where the two lie as placed, or as built when the places
                // themselves run into each other.
                QRect wasA = a.property(kDesign).toRect();
                QRect wasB = b.property(kDesign).toRect();
                if (InTheWay(a, wasA, b, wasB)) {
                    wasA = a.property(kBuilt).toRect();
                    wasB = b.property(kBuilt).toRect();
                    if (InTheWay(a, wasA, b, wasB))
                        continue;
                }
                // b goes on past a: right when a lay left of b (the rows of
                // a dialog), down when a lay above it.
                const bool across = wasA.right() < wasB.left();
                const bool down = !across && wasA.bottom() < wasB.top();
                if (!across && !down)
                    continue;
                const QRect ra = a.geometry();
                const QRect rb = b.geometry();
                const int line = across ? rb.left() : rb.top();
                const int shift = (across ? ra.right() - rb.left() : ra.bottom() - rb.top()) + 1 + kFitGap;
                if ((across ? ra.left() : ra.top()) >= line)
                    b.move(rb.topLeft() + (across ? QPoint(shift, 0) : QPoint(0, shift)));
                else
                    ShiftFrom(controls, across, line, shift);
                parted = true;
            }
        }
        if (!parted)
            return;
    }
}

// The window grows as far as its shown controls reach past where they
// reached in the design, so the margins it was designed with stay.
void HoldControls(QWidget& window) {
    const QSize design = window.property(kDesign).toRect().size();
    QRect designed;
    QRect now;
    for (QWidget* control : PlacedChildren(window)) {
        if (!Shown(*control, window))
            continue;
        designed |= control->property(kDesign).toRect();
        now |= control->geometry();
    }
    if (now.isEmpty())
        return;
    // A design that runs past the window's side keeps the margin it has on
    // the opposite side.
    const auto margin = [](int designed, int opposite) {
        return designed >= 0 ? designed : std::max(opposite, kFitGap);
    };
    const int right = margin(design.width() - designed.right() - 1, designed.left());
    const int bottom = margin(design.height() - designed.bottom() - 1, designed.top());
    const QSize needed(now.right() + 1 + right, now.bottom() + 1 + bottom);
    if (needed.width() > window.width() || needed.height() > window.height())
        SetWindowSize(window, window.size().expandedTo(needed));
}

// From the design: the widths the texts need, the stretches they cause,
// the overlaps a placement made parted, the window around it all.
void FitDesign(QWidget& window) {
    const int before = window.width();
    const int needed = FitChildren(window, window.width());
    if (needed > before)
        SetWindowSize(window, QSize(needed, window.height()));
    PartOverlaps(window);
    HoldControls(window);
    KeepTitleWhole(window);
    if (const QVariant atLeast = window.property(kAtLeast); atLeast.isValid())
        SetWindowSize(window, window.size().expandedTo(atLeast.toSize()));
    NoteFit(window);
}

} // namespace

// The title bar's text in a bold title face beside the icon and buttons a
// window manager puts in that bar. Once the window is framed, the bar is the
// one the window manager drew: its height is what the frame has above the
// window beyond its bottom edge, the window manager chose it for its own
// title font, which a face as tall as the bar holds (less a few pixels of
// padding) stands for, and the icon, three buttons, their gaps and the
// label's own margins take about eight squares of it (as a common theme
// draws them: its title is whole at 225 pixels beside a 15-pixel bar, cut
// at 215). Before, the bar is estimated from the application's font.
int TitleWidthNeeded(const QWidget& window) {
    if (window.windowTitle().isEmpty())
        return 0;
    QFont font = QApplication::font();
    font.setBold(true);
    int bar = QFontMetrics(font).height() + 6;
    int squares = 5;
    if (IsFramed(window)) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        const int above = inner.top() - frame.top();
        const int below = frame.bottom() - inner.bottom();
        if (above - below > 0) {
            bar = above - below;
            squares = 8;
            int pixels = QFontInfo(font).pixelSize();
            font.setPixelSize(pixels);
            while (QFontMetrics(font).height() < bar - 4 && pixels < 64)
                font.setPixelSize(++pixels);
        }
    }
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + squares * bar;
}

void KeepTitleWhole(QWidget& window) {
    if (!window.isWindow())
        return;
    // The bar the window manager draws is measured once it has framed the
    // window.
    if (!IsFramed(window))
        WhenFramed(window, "vardexTitleFit", [](QWidget& framed) { KeepTitleWhole(framed); });
    const int need = TitleWidthNeeded(window);
    const QRect frame = window.frameGeometry();
    const QSize before = window.size();
    // A framed window widened for its title stays as far on its screen as
    // it was.
    const auto keepOnScreen = [&] {
        if (!IsFramed(window) || window.size() == before || !window.screen())
            return;
        const QRect grown(frame.topLeft(), frame.size() + (window.size() - before));
        const QPoint kept = KeptInside(grown, window.screen()->availableGeometry());
        if (kept != frame.topLeft())
            window.move(kept);
    };
    if (QLayout* layout = window.layout()) {
        // Only a title wider than what the layout holds sets a minimum: an
        // explicit one replaces the layout's own.
        if (need <= std::max(window.minimumWidth(), layout->totalMinimumSize().width()))
            return;
        window.setMinimumWidth(need);
        if (window.width() < need)
            window.resize(need, window.height());
        keepOnScreen();
        return;
    }
    if (need > window.width())
        SetWindowSize(window, QSize(need, window.height()));
    keepOnScreen();
}

void FitControlsToTexts(QWidget& window) {
    if (window.layout()) {
        FitLaidOut(window);
        KeepTitleWhole(window);
        return;
    }
    RestoreDesign(window);
    FitDesign(window);
}

void PlaceControls(QWidget& window, const std::vector<ControlPlace>& places, QSize windowSize) {
    if (window.layout())
        return;
    RestoreDesign(window);
    for (const ControlPlace& place : places) {
        if (!place.control)
            continue;
        const QRect design = place.control->geometry();
        const QRect placed(place.at, QSize(place.size.width() >= 0 ? place.size.width() : design.width(),
                                           place.size.height() >= 0 ? place.size.height() : design.height()));
        place.control->setGeometry(placed);
        place.control->setProperty(kDesign, placed);
    }
    if (windowSize.isValid()) {
        SetWindowSize(window, windowSize);
        window.setProperty(kDesign, QRect(QPoint(), windowSize));
    }
    FitDesign(window);
}
