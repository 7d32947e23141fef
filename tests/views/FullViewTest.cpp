// The full view of the time plot is the view its load gave: after any
// gesture the right double-click draws the load's picture again, pixel for
// pixel, with grouped channels on their group's common range.
#include "views/VardexView.h"

#include "platform/MessageSink.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/views/FakeViewHost.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace fullviewtest {

// Discards the messages; this test judges the load by its return value and the picture.
class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

class Host : public FakeViewHost<QuietSink> {
public:
    Host() {
        units.tempLabel = "degC";
        units.pressureLabel = "bar";
    }
};

// Draws at a fixed size and pixel format, because QImage compares those as well as the pixels. The
// resize also settles the layout, so m_plotRect should be read only after a first call.
QImage Render(QWidget& view) {
    view.resize(1000, 600);
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Delivers one mouse event straight to the widget, handled before the call returns. The held
// buttons leave out the one just released, as Qt reports it, while a press or move still has it
// down.
void Mouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void Key(QWidget& view, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// The delta goes in as the angle, with no pixel delta. Qt counts 120 for one notch of a common
// wheel, so 240 is two notches.
void Wheel(QWidget& view, QPoint at, int delta) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// The range the channel properties dialog shows for a channel, and the
// common range its "Common Scale" box gives.
struct Shown {
    float min = 0, max = 0, commonMin = 0, commonMax = 0;
};

// Opens the channel's dialog through the view with a hook in place of the window. The hook runs
// the two handlers itself, reads the fields after each and returns Cancel, so ticking the common
// box leaves no trace in the plot.
Shown PropertiesOf(CVardexView& view, int channel) {
    Shown shown;
    view.m_runChannelProperties = [&](CChannelPropierties& dialog) {
        dialog.OnInitDialog();
        shown.min = dialog.m_min;
        shown.max = dialog.m_max;
        dialog.m_commonScale = 1;
        dialog.OnCommonScale();
        shown.commonMin = dialog.m_min;
        shown.commonMax = dialog.m_max;
        return int(DialogObject::IdCancel);
    };
    view.OpenChannelProperties(channel);
    // The hook refers to the local result by reference, so it has to be removed before this
    // function returns.
    view.m_runChannelProperties = nullptr;
    return shown;
}

// For each gesture the picture must first change and then, after the right double-click, equal the
// one drawn after the load. The dialog's ranges are compared too, since a changed common range
// need not show in the picture.
TEST(FullView, EveryGestureReturnsToTheLoadsPictureAndCommonRanges) {
    qttest::EnsureQtApplication();
    TempDir folder;
    Host host;
    CVardexView view(host.logs, host.view);
    view.SetHost(&host);
    const std::string path = folder.File("dalk.las");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(path, std::ios::binary) << timedata::DalkJobLas(61);
    view.m_filePath = path;
    view.m_fileTitle = "dalk.las";
    ASSERT_TRUE(view.LoadDataFile());
    // The channel indexes used below, 9 and 14, are only valid with this layout, so the test stops
    // here if the count differs.
    ASSERT_EQ(host.logs.Time().channelCount, 16);

    const QImage loaded = Render(view);
    screenshots::Keep(loaded, "fullview-load.png");
    const int ccl3 = 9, temp = 14;
    const Shown cclAtLoad = PropertiesOf(view, ccl3);
    const Shown tempAtLoad = PropertiesOf(view, temp);
    // The load puts every collar locator on the group's range, and so on
    // the common range the dialog offers.
    EXPECT_EQ(cclAtLoad.min, cclAtLoad.commonMin);
    EXPECT_EQ(cclAtLoad.max, cclAtLoad.commonMax);
    EXPECT_EQ(tempAtLoad.min, tempAtLoad.commonMin);

    // Taken after the first Render. Later renders use the same size, so points computed from this
    // copy stay valid for each gesture.
    const QRect plot = view.m_plotRect;
    const QPoint middle = plot.center();
    const std::vector<std::pair<std::string, std::function<void()>>> gestures = {
        {"zoom box",
         [&] {
             // The box runs from a quarter to three quarters of the width and stays inside the
             // plot in height, so it narrows both the time and the value range.
             const QPoint from(plot.left() + plot.width() / 4, plot.top() + plot.height() / 3);
             const QPoint to(plot.left() + plot.width() * 3 / 4, plot.bottom() - plot.height() / 4);
             Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, from);
             Mouse(view, QEvent::MouseMove, Qt::LeftButton, to);
             Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, to);
         }},
        {"pan",
         [&] {
             Mouse(view, QEvent::MouseButtonPress, Qt::RightButton, middle);
             Mouse(view, QEvent::MouseMove, Qt::RightButton, middle + QPoint(-120, 60));
             Mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, middle + QPoint(-120, 60));
         }},
        {"wheel", [&] { Wheel(view, middle, 240); }},
        {"arrows",
         [&] {
             // The presses do not cancel out: two Down against one Up and two Right against one
             // Left. Otherwise the plot could end where it began and the check for a changed
             // picture would fail.
             Key(view, Qt::Key_Up);
             Key(view, Qt::Key_Left);
             Key(view, Qt::Key_Down);
             Key(view, Qt::Key_Down);
             Key(view, Qt::Key_Right);
             Key(view, Qt::Key_Right);
         }},
    };
    for (const auto& [name, gesture] : gestures) {
        SCOPED_TRACE(name);
        gesture();
        const QImage moved = Render(view);
        // Without this check an ignored gesture would pass, as the picture would equal the loaded
        // one all along.
        EXPECT_NE(moved, loaded) << "the gesture showed nothing new";
        EXPECT_TRUE(host.view.Zoomed());
        // Brings back the full view, and so also gives the next gesture in the list the same
        // starting point.
        Mouse(view, QEvent::MouseButtonDblClick, Qt::RightButton, middle);
        const QImage full = Render(view);
        screenshots::Keep(full, "fullview-after-" + name + ".png");
        EXPECT_EQ(full, loaded);
        const Shown ccl = PropertiesOf(view, ccl3);
        EXPECT_EQ(ccl.min, cclAtLoad.min);
        EXPECT_EQ(ccl.max, cclAtLoad.max);
        EXPECT_EQ(ccl.commonMin, cclAtLoad.commonMin);
        EXPECT_EQ(ccl.commonMax, cclAtLoad.commonMax);
        const Shown temperature = PropertiesOf(view, temp);
        EXPECT_EQ(temperature.min, tempAtLoad.min);
        EXPECT_EQ(temperature.commonMax, tempAtLoad.commonMax);
    }
}

} // namespace fullviewtest
