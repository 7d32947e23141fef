#include "platform/ControlFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Pairs of placed controls that overlap, by object name; a control and the
// box drawn around it do not count.
std::vector<std::string> Overlaps(QWidget& window) {
    std::vector<QWidget*> placed;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        placed.push_back(child);
    std::vector<std::string> found;
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const QRect a = placed[i]->geometry();
            const QRect b = placed[j]->geometry();
            if (a.intersects(b) && !a.contains(b) && !b.contains(a))
                found.push_back(placed[i]->objectName().toStdString() + "/" +
                                placed[j]->objectName().toStdString());
        }
    return found;
}

template <typename T> T* Place(QWidget& parent, const char* name, const QString& text, QRect where) {
    auto* widget = new T(&parent);
    widget->setObjectName(name);
    if constexpr (std::is_same_v<T, QGroupBox>)
        widget->setTitle(text);
    else if constexpr (!std::is_same_v<T, QLineEdit>)
        widget->setText(text);
    widget->setGeometry(where);
    return widget;
}

// A two-column dialog as the resource layouts draw them: a group of rows
// (a label, an edit and a unit), a column of buttons right of it, a row of
// buttons under both.
struct TwoColumns {
    QDialog window;
    QGroupBox* group;
    QLabel* label;
    QLineEdit* edit;
    QLabel* unit;
    QCheckBox* check;
    QGroupBox* rightGroup;
    QPushButton* rightButton;
    QPushButton* bottomLeft;
    QPushButton* bottomRight;

    explicit TwoColumns(const QString& labelText, const QString& checkText = QStringLiteral("Ignore")) {
        window.setFixedSize(400, 200);
        group = Place<QGroupBox>(window, "group", "Logging", QRect(10, 10, 220, 120));
        label = Place<QLabel>(window, "label", labelText, QRect(20, 30, 60, 20));
        edit = Place<QLineEdit>(window, "edit", {}, QRect(90, 30, 80, 20));
        unit = Place<QLabel>(window, "unit", "sec", QRect(175, 30, 30, 20));
        check = Place<QCheckBox>(window, "check", checkText, QRect(20, 60, 190, 20));
        rightGroup = Place<QGroupBox>(window, "rightGroup", "TOOLSTRING", QRect(240, 10, 150, 120));
        rightButton = Place<QPushButton>(window, "rightButton", "Define", QRect(250, 40, 120, 24));
        bottomLeft = Place<QPushButton>(window, "bottomLeft", "Save File", QRect(10, 150, 90, 30));
        bottomRight = Place<QPushButton>(window, "bottomRight", "Exit", QRect(300, 150, 90, 30));
    }
};

int Need(const QWidget& w) {
    return TextWidthNeeded(w);
}

TEST(ControlFit, ALabelWithRoomBesideItGrowsAloneAndNothingElseMoves) {
    TwoColumns d(QStringLiteral("Delay:"));
    d.label->resize(10, 20); // narrower than its text, room up to the edit
    ASSERT_LT(Need(*d.label), 90 - 20);
    FitControlsToTexts(d.window);
    EXPECT_EQ(d.label->width(), Need(*d.label));
    EXPECT_EQ(d.edit->geometry(), QRect(90, 30, 80, 20));
    EXPECT_EQ(d.window.width(), 400);
    EXPECT_EQ(d.group->width(), 220);
}

TEST(ControlFit, ALabelThatRunsIntoItsRowStretchesTheWindowAtItsRightEdge) {
    TwoColumns d(QStringLiteral("Total Sampling time of the job:"));
    const int need = Need(*d.label);
    const int extra = need - (90 - 3 - 20);
    ASSERT_GT(extra, 0);
    FitControlsToTexts(d.window);

    EXPECT_EQ(d.label->geometry(), QRect(20, 30, need, 20));
    // Everything right of the label's old right edge moved by the same
    // amount, in every row, so columns stay lined up.
    EXPECT_EQ(d.edit->geometry(), QRect(90 + extra, 30, 80, 20));
    EXPECT_EQ(d.unit->x(), 175 + extra);
    EXPECT_EQ(d.rightGroup->geometry(), QRect(240 + extra, 10, 150, 120));
    EXPECT_EQ(d.rightButton->x(), 250 + extra);
    EXPECT_EQ(d.bottomRight->x(), 300 + extra);
    // Left of the line nothing moved; the boxes across it grew.
    EXPECT_EQ(d.bottomLeft->geometry(), QRect(10, 150, 90, 30));
    EXPECT_EQ(d.check->geometry(), QRect(20, 60, 190, 20));
    EXPECT_EQ(d.group->geometry(), QRect(10, 10, 220 + extra, 120));
    // A fixed window stays fixed, at the new width.
    EXPECT_EQ(d.window.minimumWidth(), 400 + extra);
    EXPECT_EQ(d.window.maximumWidth(), 400 + extra);
    EXPECT_EQ(d.window.height(), 200);
    EXPECT_TRUE(Overlaps(d.window).empty());
}

TEST(ControlFit, ControlsOfEveryKindEndWithRoomForTheirText) {
    struct Case {
        const char* name;
        QString label;
        QString check;
        QString button;
        QString title;
    };
    const QString longText = QStringLiteral("Ignore Non-respondig RTC Error and more");
    const Case cases[] = {
        {"long check box", "Delay:", longText, "Define", "Logging"},
        {"long button", "Delay:", "Ignore", "Define ToolString Commands Now", "Logging"},
        {"long group title", "Delay:", "Ignore", "Define", "Logging Parameters of the whole job and more"},
        {"all long", "Total Sampling time:", longText, "String Commands of the tool",
         "Disable Errors of the job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoColumns d(c.label, c.check);
        d.rightButton->setText(c.button);
        d.group->setTitle(c.title);
        FitControlsToTexts(d.window);
        for (QWidget* w : std::initializer_list<QWidget*>{d.label, d.check, d.rightButton, d.group, d.unit,
                                                          d.bottomLeft, d.bottomRight, d.rightGroup})
            EXPECT_GE(w->width(), Need(*w)) << w->objectName().toStdString();
        // Every control still inside the window and inside its box.
        for (QWidget* w : d.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(w->geometry().right(), d.window.width()) << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{d.label, d.edit, d.unit, d.check})
            EXPECT_TRUE(d.group->geometry().contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_TRUE(d.rightGroup->geometry().contains(d.rightButton->geometry()));
        EXPECT_TRUE(Overlaps(d.window).empty());
    }
}

TEST(ControlFit, ControlsInsideAPanelWidenThePanel) {
    QDialog window;
    window.resize(300, 120);
    auto* group = Place<QGroupBox>(window, "group", "RTC", QRect(10, 10, 120, 80));
    auto* inner = Place<QCheckBox>(*group, "inner", "Ignore Head Voltage Drift Error", QRect(10, 20, 60, 20));
    auto* right = Place<QPushButton>(window, "right", "Go", QRect(140, 20, 60, 24));
    const int need = Need(*inner);
    FitControlsToTexts(window);
    EXPECT_GE(inner->width(), need);
    EXPECT_GE(group->width(), inner->geometry().right() + 1);
    EXPECT_GT(right->x(), group->geometry().right());
    EXPECT_GE(window.width(), right->geometry().right());
}

// A window that moves its buttons after the fit (a mode of the window):
// the moved button keeps the width its text needs and pushes the one beside
// it, however often the window places and fits again.
TEST(ControlFit, AButtonPlacedAfterTheFitKeepsItsWidthAndPushesItsNeighbour) {
    TwoColumns d(QStringLiteral("Delay:"));
    d.bottomLeft->setText(QStringLiteral("Save Synch Depth File of the job"));
    const int need = Need(*d.bottomLeft);
    ASSERT_GT(need, 90);
    FitControlsToTexts(d.window);
    const auto place = [&] {
        PlaceControls(d.window, {{d.bottomLeft, QPoint(160, 150)}, {d.bottomRight, QPoint(240, 150)}},
                      QSize(400, 200));
    };
    place();
    EXPECT_EQ(d.bottomLeft->geometry(), QRect(160, 150, need, 30));
    EXPECT_GT(d.bottomRight->x(), d.bottomLeft->geometry().right());
    EXPECT_EQ(d.bottomRight->size(), QSize(90, 30));
    EXPECT_GE(d.window.width(), d.bottomRight->geometry().right() + 1);
    EXPECT_EQ(d.window.minimumWidth(), d.window.maximumWidth());
    EXPECT_TRUE(Overlaps(d.window).empty());
    // Placing or fitting again starts from the design: nothing drifts.
    const QRect right = d.bottomRight->geometry();
    const QSize size = d.window.size();
    place();
    FitControlsToTexts(d.window);
    EXPECT_EQ(d.bottomLeft->geometry(), QRect(160, 150, need, 30));
    EXPECT_EQ(d.bottomRight->geometry(), right);
    EXPECT_EQ(d.window.size(), size);
}

// Buttons placed in pixels over a box that grew with the font go below it,
// with the rows under them; what the box holds stays where it is.
TEST(ControlFit, ButtonsPlacedOverABoxGoBelowItAndTheWindowGrows) {
    TwoColumns d(QStringLiteral("Delay:"));
    FitControlsToTexts(d.window);
    const QRect edit = d.edit->geometry();
    PlaceControls(d.window, {{d.bottomLeft, QPoint(10, 110)}, {d.bottomRight, QPoint(300, 110)}},
                  QSize(400, 150));
    const int groupBottom = d.group->geometry().bottom();
    EXPECT_GT(d.bottomLeft->y(), groupBottom);
    EXPECT_EQ(d.bottomRight->y(), d.bottomLeft->y());
    EXPECT_EQ(d.bottomRight->x(), 300);
    EXPECT_EQ(d.edit->geometry(), edit);
    // The margin under the buttons stays as placed: 10 pixels.
    EXPECT_EQ(d.window.height(), d.bottomLeft->geometry().bottom() + 1 + 10);
    EXPECT_TRUE(Overlaps(d.window).empty());
}

// Controls drawn over one another on purpose are no placement's doing, and a
// control moved by other code keeps its new place through the next fit.
TEST(ControlFit, OverlapsAsBuiltAndMovesByOtherCodeAreLeftAlone) {
    TwoColumns d(QStringLiteral("Delay:"));
    auto* over = Place<QLineEdit>(d.window, "over", {}, QRect(250, 150, 100, 20));
    FitControlsToTexts(d.window);
    EXPECT_EQ(over->geometry(), QRect(250, 150, 100, 20));
    EXPECT_EQ(d.bottomRight->geometry(), QRect(300, 150, 90, 30));
    d.rightButton->move(260, 80);
    FitControlsToTexts(d.window);
    EXPECT_EQ(d.rightButton->pos(), QPoint(260, 80));
}

TEST(ControlFit, DialogsBuiltWithLayoutsAreLeftAsTheyAre) {
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("A label in a layout"));
    layout->addWidget(label);
    window.resize(200, 80);
    const QRect before = label->geometry();
    FitControlsToTexts(window);
    EXPECT_EQ(label->geometry(), before);
    EXPECT_EQ(window.size(), QSize(200, 80));
}

} // namespace
