// The online session's window, offscreen, through the real port code
// against the simulated VORN-M on a pseudo-terminal, in real time.
#include "PtyOnlineHost.h"
#include "ToolSim.h"
#include "VornTestSupport.h"
#include "tests/support/Screenshots.h"

#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "online/VORNM_Online.h"
#include "platform/ScriptedUiServices.h"
#include "toolmodel/xVORNM.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using toolsim::BoxKind;
using toolsim::VornMTool;

// Parses a generated calibration text into a tool model, packs its calibration block into pages
// and joins them in page order. The result is PageCount() times kPageBytes bytes long, the flat
// form that SetImage is given. The EXPECT checks do not stop the helper, so after a failed parse
// the caller still gets an image and the test goes on.
std::vector<uint8_t> CalibrationImage() {
    auto tool = std::make_unique<xVORNM>();
    EXPECT_TRUE(tool->ReadCalibrationText(DistinctGyroFile("_VORNM", 1)).Ok());
    VornCalibrationImage image;
    EXPECT_TRUE(image.SetBlock(tool->m_calBlock));
    std::vector<uint8_t> bytes;
    for (int p = 0; p < image.PageCount(); ++p)
        bytes.insert(bytes.end(), image.Page(p), image.Page(p) + VornCalibrationImage::kPageBytes);
    return bytes;
}

// Runs the event loop until the condition holds or the time is up.

} // namespace

// Runs the whole life of a session once per box kind: open, stream, lose the device, close. The
// simulator is fully set up before the dialog is created, because the session starts talking to it
// from then on. The host is declared before the dialog and so outlives it.
TEST(PtyOnlineSession, StreamsWithinFiveSecondsAndEndsWhenTheCableIsPulled) {
    for (BoxKind kind : {BoxKind::VornM, BoxKind::VornMWireless}) {
        SCOPED_TRACE(toolsim::NameOf(kind));
        ScopedScriptedUi ui;
        PtyHost host(kind);
        ASSERT_TRUE(host.opened);
        host.tool->SetViduAnnounce(0x55);
        host.tool->SetVidu(5, 123, milliseconds(300));
        host.tool->SetImage(CalibrationImage());
        host.tool->SetConfigBytes(0x00, {42});
        host.tool->SetSupply({{20000, 0, 0, 1000}});
        // Only the wireless run loses bytes. A lost byte costs the frame it belonged to, so with 5
        // about four frames in five still decode, 12 of 15 a second, and the link state must still
        // reach "Sampling".
        if (kind == BoxKind::VornMWireless) {
            VornMTool::StreamFaults lossy;
            lossy.loseByteEvery = 5;
            host.tool->SetStreamFaults(lossy);
        }
        VORNM_Online dialog(host);
        ASSERT_TRUE(dialog.Create());
        // Streaming: the stream started and its frames decoded.
        const bool streaming =
            SpinUntil([&] { return dialog.Sampling() && dialog.Text(VORNM_Online::kRotorText) == "0.0 deg"; },
                      milliseconds(5000));
        ASSERT_TRUE(streaming) << dialog.Text(VORNM_Online::kLinkStateText) << " "
                               << dialog.Text(VORNM_Online::kCalibrationText);
        // A tick that came just after the start found little waiting; the
        // next one finds the full rate.
        EXPECT_TRUE(SpinUntil([&] { return dialog.Text(VORNM_Online::kLinkStateText) == "Sampling"; },
                              milliseconds(1500)));
        // The serial is the configuration byte 42 set above, padded to three digits.
        EXPECT_EQ(dialog.Text(VORNM_Online::kToolSerialText), "SN: 042");
        screenshots::Keep(dialog.Window()->grab(),
                          std::string("online-") + (kind == BoxKind::VornM ? "box" : "wireless") + ".png");

        EXPECT_FALSE(host.port.DeviceGone());
        host.sim.Unplug();
        EXPECT_TRUE(host.port.DeviceGone());
        const auto pulled = steady_clock::now();
        // The loss is noticed only while events are processed, so the test spins until the first
        // message arrives instead of checking at once.
        ASSERT_TRUE(SpinUntil([&] { return !host.sink.entries.empty(); }, milliseconds(1000)));
        EXPECT_LT(steady_clock::now() - pulled, milliseconds(1000));
        EXPECT_EQ(host.sink.entries[0].code, 103);
        EXPECT_FALSE(dialog.Sampling());
        EXPECT_EQ(dialog.Text(VORNM_Online::kLinkStateText), "Com is lost");

        // With the device gone, closing must not sit waiting for replies that cannot come.
        const auto exit = steady_clock::now();
        dialog.OnOK();
        EXPECT_LT(steady_clock::now() - exit, milliseconds(200));
        EXPECT_FALSE(dialog.Window()->isVisible());
        dialog.DestroyWindow();
        // Still the one message from the unplugging: neither OnOK nor DestroyWindow may report the
        // loss again.
        EXPECT_EQ(host.sink.entries.size(), 1u);
    }
}
