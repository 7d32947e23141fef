/*
 * Walks a window's tree of controls level by level and returns one line per clash. CoveredTexts
 * starts CheckSiblings at the window; for each visible child it takes the rectangles from
 * ShownParts, tests them against the parent's bounds, then against the CoveringParts of each
 * sibling. Parts are measured in a control's own coordinates and moved by InParent into the
 * parent's before two are compared. Panels and tab widgets are then entered in the same way, all
 * levels adding to one shared list.
 */
#pragma once

// Finds the texts of a window that a sibling control covers: a label's or
// a button's text, a group's title or frame under another control, and a
// text that runs out of the control (or window) holding it. Each control is
// measured as the style paints it: a label paints only its text, a check
// box its box and text, a group its frame and title, a push button, an
// edit, a list or a grid its whole rectangle. TextsShown finds texts cut by
// their own control; this finds what the neighbours do to them.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QWidget>

#include <cmath>
#include <vector>

namespace textscovered {

// Holders of other controls that paint nothing over them but a frame.
inline bool IsPanel(const QWidget& widget) {
    // Plain QWidget, QFrame and QStackedWidget are matched by exact class, because a cast would
    // also accept subclasses: a QLabel is a QFrame, yet paints content of its own. Group boxes are
    // matched by cast, so their subclasses count too.
    const QMetaObject* kind = widget.metaObject();
    return qobject_cast<const QGroupBox*>(&widget) || kind == &QWidget::staticMetaObject ||
           kind == &QFrame::staticMetaObject || kind == &QStackedWidget::staticMetaObject;
}

// Nothing is clipped: a size larger than the room gives a rectangle reaching beyond it, which is
// how an overlong text shows up as running out or overlapping. Left and right swap in a
// right-to-left layout.
inline QRect Aligned(const QWidget& widget, Qt::Alignment alignment, QSize size, const QRect& room) {
    return QStyle::alignedRect(widget.layoutDirection(), alignment, size, room);
}

// Measures the text as laid out, then places it by the label's alignment; an empty text gives a
// null rectangle, which ShownParts turns into no parts.
inline QRect LabelText(const QLabel& label) {
    if (label.text().isEmpty())
        return {};
    QSize size;
    if (Qt::mightBeRichText(label.text()) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        document.setDocumentMargin(0);
        // The width has to be set before the size is read, since wrapping decides the height.
        if (label.wordWrap())
            document.setTextWidth(label.contentsRect().width());
        size = QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    } else {
        const QRect room =
            label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
        int flags = Qt::TextExpandTabs;
        if (label.wordWrap())
            flags |= Qt::TextWordWrap;
        // With word wrap the lines break at the room's width and the height grows; without it the
        // 100000 px bound leaves the text its natural width, even where that exceeds the label.
        size = label.fontMetrics()
                   .boundingRect(QRect(0, 0, label.wordWrap() ? room.width() : 100000, 100000),
                                 Qt::AlignLeft | flags, label.text())
                   .size();
    }
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    return Aligned(label, label.alignment(), size, room);
}

inline QRect ButtonText(const QAbstractButton& button, QStyle::SubElement contents, Qt::Alignment alignment) {
    if (button.text().isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.rect = button.rect();
    // The mnemonic flag keeps the ampersand that marks a shortcut key out of the width. An icon
    // widens the content by its own width and a gap of 4, so a 16 px icon adds 20.
    QSize size = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull())
        size.rwidth() += button.iconSize().width() + 4;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return Aligned(button, alignment, size, room);
}

// Only the border counts, as four strips 2 px thick, so a control lying inside the frame meets
// none of them. QRect's bottom() is the last row within it: a frame with top 0 and height 20 has
// bottom 19, and its lower strip starts at 18.
inline std::vector<QRect> FrameLines(const QRect& frame) {
    const int t = 2;
    return {QRect(frame.left(), frame.top(), frame.width(), t),
            QRect(frame.left(), frame.bottom() - t + 1, frame.width(), t),
            QRect(frame.left(), frame.top(), t, frame.height()),
            QRect(frame.right() - t + 1, frame.top(), t, frame.height())};
}

inline std::vector<QRect> GroupParts(const QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.textAlignment = group.alignment();
    // The style consults these flags when it lays the box out, so title and check box must be
    // announced before any rectangle is asked for; the title's place depends on whether a check
    // box stands beside it.
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!group.title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (group.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QStyle* style = group.style();
    std::vector<QRect> parts =
        FrameLines(style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &group));
    if (!group.title().isEmpty())
        parts.push_back(
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group));
    if (group.isCheckable())
        parts.push_back(
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &group));
    return parts;
}

// What `widget` shows that others must leave clear (own coordinates).
inline std::vector<QRect> ShownParts(const QWidget& widget) {
    // Labels, groups and buttons are tested before the fallback at the end, which claims the whole
    // rectangle for a control of any other kind.
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        const QRect text = LabelText(*label);
        return text.isEmpty() ? std::vector<QRect>{} : std::vector<QRect>{text};
    }
    if (auto* group = qobject_cast<const QGroupBox*>(&widget))
        return GroupParts(*group);
    if (auto* push = qobject_cast<const QPushButton*>(&widget)) {
        const QRect text = ButtonText(*push, QStyle::SE_PushButtonContents, Qt::AlignCenter);
        return text.isEmpty() ? std::vector<QRect>{} : std::vector<QRect>{text};
    }
    const bool check = qobject_cast<const QCheckBox*>(&widget) != nullptr;
    if (check || qobject_cast<const QRadioButton*>(&widget)) {
        const auto& button = static_cast<const QAbstractButton&>(widget);
        QStyleOptionButton option;
        option.initFrom(&button);
        option.rect = button.rect();
        std::vector<QRect> parts{button.style()->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, &button)};
        const QRect text =
            ButtonText(button, check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                       Qt::AlignLeft | Qt::AlignVCenter);
        if (!text.isEmpty())
            parts.push_back(text);
        return parts;
    }
    if (IsPanel(widget)) {
        // A group box has already returned above, so only plain holders get here; one without a
        // frame shape shows nothing of its own.
        auto* frame = qobject_cast<const QFrame*>(&widget);
        if (frame && frame->frameShape() != QFrame::NoFrame)
            return FrameLines(frame->frameRect());
        return {};
    }
    return {widget.rect()};
}

// What `widget` paints over whatever lies under it (own coordinates).
inline std::vector<QRect> CoveringParts(const QWidget& widget) {
    // A filled background hides what is beneath it even where the control has no text, so the full
    // rectangle counts.
    if (widget.autoFillBackground())
        return {widget.rect()};
    // Differs from ShownParts on purpose of the check: a push button needs only its text left
    // clear, but covers others with its whole face.
    if (qobject_cast<const QPushButton*>(&widget))
        return {widget.rect()};
    return ShownParts(widget);
}

// Identifies a control in a message by class and text, such as QLabel "Depth", falling back to the
// object name and then to the class alone.
inline QString Name(const QWidget& widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(&widget))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(&widget))
        text = group->title();
    const QString kind = QString::fromLatin1(widget.metaObject()->className());
    if (!text.isEmpty())
        return QStringLiteral("%1 \"%2\"").arg(kind, text);
    if (!widget.objectName().isEmpty())
        return QStringLiteral("%1 %2").arg(kind, widget.objectName());
    return kind;
}

inline QRect InParent(const QWidget& widget, const QRect& own) {
    return own.translated(widget.pos());
}

// Holders whose children are checked against one another in turn.
inline bool HoldsControls(const QWidget& widget) {
    // A tab widget is no panel, so among its siblings it counts with its whole rectangle, yet its
    // inner controls are still visited.
    return IsPanel(widget) || qobject_cast<const QTabWidget*>(&widget) != nullptr;
}

inline void CheckSiblings(const QWidget& parent, const QWidget& window, QStringList& covered) {
    std::vector<const QWidget*> shown;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Visibility is judged relative to the window, so a window not yet on screen can be
        // checked, while controls on hidden pages are skipped. Child windows such as dialogs have
        // their own place on screen and are left out.
        if (child && !child->isWindow() && child->isVisibleTo(&window))
            shown.push_back(child);
    }
    const QRect inside = parent.rect();
    for (const QWidget* text : shown) {
        for (const QRect& part : ShownParts(*text)) {
            const QRect where = InParent(*text, part);
            // For a text 40 px wide starting at 80 in a parent 100 px wide, the message reads 20
            // of 40 px shown.
            if (!inside.contains(where))
                covered << QStringLiteral("%1 runs out of %2 (%3 of %4 px shown)")
                               .arg(Name(*text), Name(parent))
                               .arg((where & inside).width())
                               .arg(where.width());
            // Each pair is tried in both directions and stacking order plays no part, so two
            // labels whose texts overlap give two lines, one naming each as the cover.
            for (const QWidget* other : shown) {
                if (other == text)
                    continue;
                for (const QRect& cover : CoveringParts(*other)) {
                    const QRect overlap = where & InParent(*other, cover);
                    // Parts that merely touch do not count: one ending at pixel 49 and one
                    // starting at 50 have an empty intersection.
                    if (!overlap.isEmpty())
                        covered << QStringLiteral("%1 covers %2 (%3 x %4 px)")
                                       .arg(Name(*other), Name(*text))
                                       .arg(overlap.width())
                                       .arg(overlap.height());
                }
            }
        }
    }
    // Descends only after this level is done, passing the original window on so that visibility is
    // still judged against it. Controls in different holders are never compared directly.
    for (const QWidget* child : shown)
        if (HoldsControls(*child))
            CheckSiblings(*child, window, covered);
}

// Every covered text of `window`, described for a failure message; a pair
// may be described more than once when it meets at more than one part.
inline QStringList CoveredTexts(const QWidget& window) {
    QStringList covered;
    CheckSiblings(window, window, covered);
    covered.removeDuplicates();
    return covered;
}

} // namespace textscovered
