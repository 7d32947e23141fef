// The channel properties and time-axis dialogs without their windows: what
// opening shows, AutoScale, Common Scale, the colour and what OK and Cancel
// leave in the plot states.
#include "toolmodel/UnitTables.h"
#include "views/ChannelPropierties.h"
#include "views/TimeAxisProp.h"

#include "datafiles/PlotState.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "tests/support/QtTestApplication.h"
#include "tests/views/FakeViewHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One range typed into the time-axis dialog, in minutes, and the window expected in the view after
// OK, in seconds. A row that must be refused expects 60 and 120, the window the view had before
// the dialog opened.
struct DialogCase {
    const char* name;
    float start, end; // typed, minutes
    float windowStart, windowEnd;
};

TEST(TimeAxisPropTest, OkSetsBothWindowsInSecondsOrChangesNothing) {
    const std::vector<DialogCase> cases = {
        {"minutes", 10.5f, 20.0f, 630.0f, 1200.0f},
        {"start = end", 20.0f, 20.0f, 60.0f, 120.0f},
        {"start > end", 21.0f, 20.0f, 60.0f, 120.0f},
    };
    for (const DialogCase& c : cases) {
        LogDocument logs;
        const DisplayUnits units;
        ViewState view(logs, units);
        view.ShowWindow(60.0f, 120.0f, false);
        CTimeAxisProp dialog;
        dialog.m_shownWindow = view.Window();
        // Seconds per shown unit. OnInitDialog divides the window by it, so 60 and 120 appear as
        // 1.0 and 2.0. It has to be set before that call.
        dialog.m_timeUnitFactor = 60.0f;
        dialog.m_view = &view;
        int repaints = 0;
        // Counts the repaints OnOK asks for. The counter is captured by reference and so is
        // declared before the call that may raise it.
        dialog.m_repaintMainWindow = [&repaints] { ++repaints; };
        dialog.OnInitDialog();
        EXPECT_FLOAT_EQ(dialog.m_start, 1.0f) << c.name;
        EXPECT_FLOAT_EQ(dialog.m_end, 2.0f) << c.name;
        dialog.m_start = c.start;
        dialog.m_end = c.end;
        dialog.OnOK();
        EXPECT_FLOAT_EQ(view.WindowStart(), c.windowStart) << c.name;
        EXPECT_FLOAT_EQ(view.WindowEnd(), c.windowEnd) << c.name;
        // 630 occurs only in the accepted row, so it serves as the mark for the one case that must
        // repaint, and just once.
        EXPECT_EQ(repaints, c.windowStart == 630.0f ? 1 : 0) << c.name;
    }
}

// AutoScale fills the two fields from the data range and leaves the view alone until OK, so a
// Cancel after it must find the window still at 60 and 120 seconds.
TEST(TimeAxisPropTest, AutoScaleOffersTheDataRangeAndCancelKeepsTheWindow) {
    LogDocument logs;
    const DisplayUnits units;
    ViewState view(logs, units);
    view.ShowWindow(60.0f, 120.0f, false);
    CTimeAxisProp dialog;
    dialog.m_shownWindow = view.Window();
    dialog.m_timeUnitFactor = 60.0f;
    // Data limits in seconds. The start is negative to show that it is not cut off at zero: -30 /
    // 60 gives -0.5 and 600 / 60 gives 10.
    dialog.m_dataStart = -30.0f;
    dialog.m_dataEnd = 600.0f;
    dialog.m_view = &view;
    dialog.OnInitDialog();
    dialog.OnAutoScale();
    EXPECT_FLOAT_EQ(dialog.m_start, -0.5f);
    EXPECT_FLOAT_EQ(dialog.m_end, 10.0f);
    dialog.OnCancel();
    // Compared exactly, unlike the converted values above, because a cancelled dialog must not
    // have written the window at all, not even a rounded copy of it.
    EXPECT_EQ(view.WindowStart(), 60.0f);
    EXPECT_EQ(view.WindowEnd(), 120.0f);
}

// Discards the messages. FakeViewHost holds its sink by value, so it needs a concrete class even
// where a test does not look at what was posted.
class QuietDialogSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

// The application's units as the dialog reads them: degF and psi, or feet.
FakeViewHost<QuietDialogSink>& DegFHost() {
    // Static because the dialogs keep the address of this host, which must outlive them. The units
    // are set again on each call, so a test gets the same ones whatever ran before it.
    static FakeViewHost<QuietDialogSink> host;
    host.units.tempLabel = "degF";
    host.units.pressureLabel = "psi";
    // Shown temperature is stored * 1.8 + 32, so a stored 100 is shown as 212, and OK must undo
    // this before it stores a value.
    host.units.tempFactor = 1.8f;
    host.units.tempOffset = 32.0f;
    return host;
}

FakeViewHost<QuietDialogSink>& FeetHost() {
    static FakeViewHost<QuietDialogSink> host;
    host.units = DisplayUnits::FromMask(UNITS_FEET);
    return host;
}

// What a plot shows of a state's ranges.
PlotRanges Shown(const PlotState& state) {
    PlotRanges ranges;
    // Assigns through the base reference so that just the ValueRanges part is taken from the
    // state. The tests then hold two sets of ranges: the dialog edits this one, while pen, colour
    // and group flags are read from the PlotState.
    static_cast<ValueRanges&>(ranges) = state;
    return ranges;
}

// Three temperature channels, the first two in the common group, a CCL and
// a pressure channel.
PlotState Channels() {
    PlotState state;
    state.channelCount = 5;
    // The blank after the bracket belongs to the stored label. The expected names below depend on
    // it: a replaced temperature or pressure unit loses it, the untouched CCL label keeps it.
    state.channelLabels = {"PT100 [degC] ", "Tfast [degC] ", "Tslow [degC] ", "CCL [mV] ", "Press [bar] "};
    for (int c = 0; c < 5; ++c) {
        state.scaleMin[c] = 0.0f;
        state.scaleMax[c] = 100.0f;
        state.penWidth[c] = 2;
        state.channelColor[c] = 0x0000FF;
    }
    // Channel 2 is a temperature left out of the group on purpose, so a test can tell joining the
    // group from having been in it.
    state.inTempGroup[0] = state.inTempGroup[1] = 1;
    // The common ranges differ from the 0 .. 100 each channel has of its own, so the shown numbers
    // tell which of the two the dialog took.
    state.commonTempMin = -10.0f;
    state.commonTempMax = 150.0f;
    state.commonCclMin = -5.0f;
    state.commonCclMax = 5.0f;
    return state;
}

// As the time view opens it for a temperature in degF, showing 10 .. 20 s.
void OpenInDegF(CChannelPropierties& dialog, PlotState& state, PlotRanges& ranges, int channel) {
    dialog.m_plotState = &state;
    dialog.m_ranges = &ranges;
    dialog.m_shownWindow = {10.0f, 20.0f};
    dialog.m_channel = static_cast<uint8_t>(channel);
    dialog.m_host = &DegFHost();
    // Channels 0 to 2 are the temperatures. The CCL and pressure channels keep the dialog's
    // default factor and offset, with which the stored numbers are shown unchanged.
    if (channel < 3) {
        dialog.m_factor = 1.8f;
        dialog.m_offset = 32.0f;
    }
    dialog.OnInitDialog();
}

// The box is offered for temperature and CCL channels, which have a common range, and hidden for
// pressure, which has none. Its tick follows the channel's group flag: set for channel 0, clear
// for channel 2.
TEST(ChannelPropiertiesTest, OpeningShowsTheRangeInDisplayUnitsAndTheGroupBox) {
    struct Case {
        int channel;
        std::string name;
        float min, max;
        bool commonShown;
        int common;
    };
    for (const Case& c :
         {Case{0, "PT100 [degF]", 32.0f, 212.0f, true, 1}, Case{2, "Tslow [degF]", 32.0f, 212.0f, true, 0},
          Case{3, "CCL [mV] ", 0.0f, 100.0f, true, 0}, Case{4, "Press [psi]", 0.0f, 100.0f, false, 0}}) {
        PlotState state = Channels();
        PlotRanges ranges = Shown(state);
        CChannelPropierties dialog;
        OpenInDegF(dialog, state, ranges, c.channel);
        EXPECT_EQ(dialog.m_name, c.name);
        EXPECT_FLOAT_EQ(dialog.m_min, c.min) << c.name;
        EXPECT_FLOAT_EQ(dialog.m_max, c.max) << c.name;
        EXPECT_EQ(dialog.m_commonScaleVisible, c.commonShown) << c.name;
        EXPECT_EQ(dialog.m_commonScale, c.common) << c.name;
        EXPECT_EQ(dialog.m_penWidth, 2);
        EXPECT_EQ(dialog.m_changed, 0);
    }
    // Depths shown in feet name their unit so.
    PlotState depth;
    depth.channelLabels = {"Depth [Meters] "};
    // No channel is chosen here; the dialog's default one reads the first label.
    CChannelPropierties dialog;
    PlotRanges depthRanges = Shown(depth);
    dialog.m_plotState = &depth;
    dialog.m_ranges = &depthRanges;
    dialog.m_host = &FeetHost();
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_name, "Depth [Feet] ");
}

// Typed values go back through the inverse conversion: (50 - 32) / 1.8 = 10 and (212 - 32) / 1.8 =
// 100. The range lands in the plot's ranges, the pen width in the state.
TEST(ChannelPropiertiesTest, OkStoresTheRangeBackInStoredUnits) {
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    OpenInDegF(dialog, state, ranges, 2);
    dialog.m_min = 50.0f;
    dialog.m_max = 212.0f;
    dialog.m_penWidth = 3;
    dialog.OnOK();
    EXPECT_FLOAT_EQ(ranges.scaleMin[2], 10.0f);
    EXPECT_FLOAT_EQ(ranges.scaleMax[2], 100.0f);
    EXPECT_EQ(state.penWidth[2], 3);
    // Not in the group: the others keep theirs.
    EXPECT_EQ(ranges.scaleMin[0], 0.0f);
    EXPECT_EQ(state.inTempGroup[2], 0);
}

// Opens the temperature outside the group, ticks the box and changes the range. OK must put the
// channel into the group and give the new range to all three temperatures and to the common range,
// leaving the CCL channel as it was.
TEST(ChannelPropiertiesTest, CommonScaleGivesTheWholeGroupOneRange) {
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    OpenInDegF(dialog, state, ranges, 2);
    // Ticking the box shows the group's range.
    dialog.m_commonScale = 1;
    // Setting the field does not tell the dialog anything, so the handler is called by hand. It
    // shows the group's -10 .. 150 in degF: -10 * 1.8 + 32 = 14 and 150 * 1.8 + 32 = 302.
    dialog.OnCommonScale();
    EXPECT_FLOAT_EQ(dialog.m_min, 14.0f);
    EXPECT_FLOAT_EQ(dialog.m_max, 302.0f);
    dialog.m_min = 50.0f;
    dialog.m_max = 212.0f;
    dialog.OnOK();
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(ranges.scaleMin[c], 10.0f) << c;
        EXPECT_FLOAT_EQ(ranges.scaleMax[c], 100.0f) << c;
        EXPECT_EQ(state.inTempGroup[c], 1) << c;
    }
    EXPECT_FLOAT_EQ(ranges.commonTempMin, 10.0f);
    EXPECT_FLOAT_EQ(ranges.commonTempMax, 100.0f);
    EXPECT_EQ(ranges.scaleMax[3], 100.0f);

    // A CCL channel shows its group's range as stored and leaves it on clearing.
    CChannelPropierties ccl;
    OpenInDegF(ccl, state, ranges, 3);
    ccl.m_commonScale = 1;
    ccl.OnCommonScale();
    EXPECT_EQ(ccl.m_min, -5.0f);
    EXPECT_EQ(ccl.m_max, 5.0f);
    // Clearing the box does not bring back the 0 the dialog opened with; the group's range stays
    // in the fields as a starting point for editing.
    ccl.m_commonScale = 0;
    ccl.OnCommonScale();
    EXPECT_EQ(ccl.m_min, -5.0f);
}

// AutoScale asks for the lowest and highest value of the channel within the shown window and adds
// a margin. A span of 0 .. 100 becomes -5 .. 105, shown as 23 .. 221. A flat 5 has no span to take
// a share of and gets one unit each way, 4 .. 6, shown as 39.2 .. 42.8.
TEST(ChannelPropiertiesTest, AutoScaleWidensTheWindowsValuesAndWaitsForOk) {
    struct Case {
        float low, high;
        float min, max; // shown, degF
    };
    for (const Case& c : {Case{5.0f, 5.0f, 39.2f, 42.8f}, Case{0.0f, 100.0f, 23.0f, 221.0f}}) {
        PlotState state = Channels();
        PlotRanges ranges = Shown(state);
        CChannelPropierties dialog;
        OpenInDegF(dialog, state, ranges, 0);
        std::vector<float> asked;
        // Stands in for the data. It notes the arguments so the test can check that the shown
        // window is asked for, and that channel 0 is asked for as column 1.
        dialog.m_columnRange = [&](float from, float to, int column, float* low, float* high) {
            asked = {from, to, float(column)};
            *low = c.low;
            *high = c.high;
        };
        dialog.OnAutoScale();
        EXPECT_EQ(asked, (std::vector<float>{10.0f, 20.0f, 1.0f}));
        // A tolerance is used because 1.8 has no exact float form and the margin adds further
        // rounding.
        EXPECT_NEAR(dialog.m_min, c.min, 1e-4);
        EXPECT_NEAR(dialog.m_max, c.max, 1e-4);
        dialog.OnCancel();
        EXPECT_EQ(ranges.scaleMin[0], 0.0f);
        EXPECT_EQ(ranges.scaleMax[0], 100.0f);
    }
    // In stored units a flat 5.0 gives 4 .. 6.
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    // Neither host nor factor is set, so this dialog shows stored units and the margin can be read
    // directly.
    dialog.m_plotState = &state;
    dialog.m_ranges = &ranges;
    dialog.m_channel = 4;
    dialog.OnInitDialog();
    dialog.m_columnRange = [](float, float, int, float* low, float* high) { *low = *high = 5.0f; };
    dialog.OnAutoScale();
    EXPECT_FLOAT_EQ(dialog.m_min, 4.0f);
    EXPECT_FLOAT_EQ(dialog.m_max, 6.0f);
    dialog.OnOK();
    EXPECT_FLOAT_EQ(ranges.scaleMin[4], 4.0f);
    EXPECT_FLOAT_EQ(ranges.scaleMax[4], 6.0f);
}

// Equal limits would leave the plot no span to scale by, so OK then stores nothing, not even the
// valid pen width. Limits in reverse order do have a span and are stored as typed.
TEST(ChannelPropiertiesTest, AnEmptyRangeChangesNothingAndAReversedOneStays) {
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    OpenInDegF(dialog, state, ranges, 4);
    dialog.m_min = dialog.m_max = 50.0f;
    dialog.m_penWidth = 1;
    dialog.OnOK();
    EXPECT_EQ(ranges.scaleMin[4], 0.0f);
    EXPECT_EQ(ranges.scaleMax[4], 100.0f);
    EXPECT_EQ(state.penWidth[4], 2);

    // The same dialog is used again: the refused OK left it able to take new values and a second
    // OK.
    dialog.m_min = 80.0f;
    dialog.m_max = 20.0f;
    dialog.OnOK();
    EXPECT_EQ(ranges.scaleMin[4], 80.0f);
    EXPECT_EQ(ranges.scaleMax[4], 20.0f);
}

// The chosen colour lives in the dialog until OK writes it to the state. The first call has no
// queued answer, which counts as a cancelled colour dialog and leaves the colour alone.
TEST(ChannelPropiertiesTest, TheColourComesFromTheColourDialogAndOnlyOkKeepsIt) {
    qttest::EnsureQtApplication();
    ScopedScriptedUi ui;
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    OpenInDegF(dialog, state, ranges, 4);
    dialog.OnChooseColour(); // cancelled
    EXPECT_EQ(dialog.m_colour, 0x0000FFu);
    ui.QueueColour(0x00FF00);
    dialog.OnChooseColour();
    const auto asked = ui.RecordsOf(ScriptedUiServices::Kind::Colour);
    // Both calls are on record, the cancelled one too, so the queued answer belongs to the second
    // entry.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].answer, 0x0000FF); // the swatch colour offered
    EXPECT_EQ(dialog.m_colour, 0x00FF00u);
    dialog.OnCancel();
    EXPECT_EQ(state.channelColor[4], 0x0000FFu);
    // Cancel leaves the chosen colour in the dialog's own field, so an OK on the same object can
    // still store it and shows that only OK does.
    dialog.OnOK();
    EXPECT_EQ(state.channelColor[4], 0x00FF00u);
}

// Goes through the real widgets. A text that is not a number must bring one message, keep the
// window open and store nothing; once corrected, the same window is accepted.
TEST(ChannelPropiertiesTest, WindowShowsTheValuesAndRefusesATextThatIsNoNumber) {
    qttest::EnsureQtApplication();
    ScopedScriptedUi ui;
    PlotState state = Channels();
    PlotRanges ranges = Shown(state);
    CChannelPropierties dialog;
    dialog.m_plotState = &state;
    dialog.m_ranges = &ranges;
    dialog.m_channel = 0;
    dialog.m_host = &DegFHost();
    dialog.m_factor = 1.8f;
    dialog.m_offset = 32.0f;
    // The fields above must be set first, because the widgets are already filled from them when
    // Create returns.
    ASSERT_TRUE(dialog.Create());
    QDialog& window = *dialog.Window();
    auto* min = window.findChild<QLineEdit*>("min");
    auto* max = window.findChild<QLineEdit*>("max");
    EXPECT_EQ(window.findChild<QLabel*>("name")->text(), "PT100 [degF]");
    EXPECT_EQ(min->text(), "32");
    EXPECT_EQ(max->text(), "212");
    // Pen width 2 is shown as Medium, and picking index 2 further down stores width 3, so the list
    // index is the width less one.
    EXPECT_EQ(window.findChild<QComboBox*>("lineWeight")->currentText(), "Medium");
    EXPECT_TRUE(window.findChild<QCheckBox*>("commonScale")->isChecked());
    // isHidden tells whether the box itself was hidden. isVisible would also depend on the window
    // being on screen.
    EXPECT_FALSE(window.findChild<QCheckBox*>("commonScale")->isHidden());

    min->setText("cold");
    // QLineEdit sends textEdited only for typing, not for setText, so the signal is raised by hand
    // to mark the dialog as changed.
    emit min->textEdited("cold");
    EXPECT_EQ(dialog.m_changed, 1);
    dialog.OnOK();
    ASSERT_EQ(ui.RecordsOf(ScriptedUiServices::Kind::Message).size(), 1u);
    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_EQ(ranges.scaleMin[0], 0.0f);

    // Only the minimum is replaced; the maximum keeps its 212. The typed 50 is in degF and is
    // stored as 10.
    min->setText("50");
    window.findChild<QComboBox*>("lineWeight")->setCurrentIndex(2);
    // Channel 0 began in the temperature group. Clearing its box has to take it out when OK stores
    // the rest.
    window.findChild<QCheckBox*>("commonScale")->setChecked(false);
    window.findChild<QCheckBox*>("hide")->setChecked(true);
    dialog.OnOK();
    EXPECT_FLOAT_EQ(ranges.scaleMin[0], 10.0f);
    EXPECT_EQ(state.penWidth[0], 3);
    EXPECT_EQ(state.inTempGroup[0], 0);
    EXPECT_EQ(dialog.m_hide, 1);
    dialog.DestroyWindow();
}

} // namespace
