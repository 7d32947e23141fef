// The live stream through the real port code against the simulated VORN-M
// on a pseudo-terminal, in real time.
#include "ToolSim.h"
#include "VornMTool.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using toolsim::BoxKind;
using toolsim::VornMTool;

// A link opened on one simulated VORN-M box.
struct PtyRig {
    explicit PtyRig(BoxKind kind = BoxKind::VornM) : tool(std::make_shared<VornMTool>()), sim(kind, tool) {
        setenv("VARDEX_BOXES", sim.BoxesEntry().c_str(), 1);
        port.EnumerateDevices();
        opened = port.OpenByIndex(19200, 0);
        unsetenv("VARDEX_BOXES");
        port.ApplyTimeouts();
        stream->m_rotorRefPos0 = 100;
        stream->m_rotorRefPos180 = 1100;
    }
    // Ticks every 500 ms from now, on the clock rather than after each
    // other; returns the milliseconds from now to the last tick.
    int64_t Run(int ms) {
        const int64_t start = Clock::System().NowMs();
        for (int t = 500; t <= ms; t += 500) {
            const int64_t left = start + t - Clock::System().NowMs();
            if (left > 0)
                WaitMs(int(left));
            stream->Tick(port);
        }
        return Clock::System().NowMs() - start;
    }
    std::shared_ptr<VornMTool> tool;
    toolsim::ToolSim sim;
    Serial port;
    bool opened = false;
    LinkSenders senders{port, Clock::System()};
    VornMLink link{port, Clock::System(), senders};
    std::unique_ptr<VornLiveStream> stream = std::make_unique<VornLiveStream>();
};

} // namespace

TEST(PtyLiveStream, FifteenFramesASecondUntilTheStop) {
    for (BoxKind kind : {BoxKind::VornM, BoxKind::VornMWireless}) {
        SCOPED_TRACE(toolsim::NameOf(kind));
        PtyRig rig(kind);
        ASSERT_TRUE(rig.opened);
        // Rates that differ frame by frame: a byte out of place shows.
        rig.tool->SetSensorSource([](int n) {
            VornMTool::LiveSample s;
            s.rate[0] = uint32_t(0x800000 + 1000 * n);
            return s;
        });
        rig.stream->StartSampling(rig.link);
        ASSERT_TRUE(rig.tool->Streaming());
        // 3 s of stream, 45 frames; a loaded machine ticks late, and then
        // more have come.
        const int64_t elapsed = rig.Run(3000);
        EXPECT_NEAR(rig.stream->m_cmFrames, double(elapsed) * 15.0 / 1000.0, kind == BoxKind::VornM ? 2 : 4)
            << elapsed << " ms";
        for (int i = 0; i < rig.stream->m_gyroIndex; ++i)
            EXPECT_EQ(rig.stream->m_gyroHistory[0][size_t(i)], -1000.0 * i * VornLiveFrame::kScale) << i;
        EXPECT_STREQ(rig.stream->LinkStateText(), "Sampling");
        rig.stream->StopSampling(rig.link);
        EXPECT_FALSE(rig.tool->Streaming());
        if (kind == BoxKind::VornMWireless) {
            // The radio still holds the frames it gathered before the stop:
            // they come with its next packet.
            WaitMs(int(toolsim::Box::kRadioBurst.count()));
            rig.port.Purge();
        }
        WaitMs(100);
        EXPECT_EQ(rig.port.BytesInQueue(), 0);
    }
}

TEST(PtyLiveStream, TurnRequestsShowTheMovingBitsThenTheReference) {
    PtyRig rig;
    ASSERT_TRUE(rig.opened);
    rig.tool->SetRotor(100, 1100, std::chrono::milliseconds(600));
    std::vector<int> words;
    rig.stream->onSample = [&words](const VornLiveStream& s) { words.push_back(s.m_rotorWord); };
    rig.stream->StartSampling(rig.link);
    rig.Run(500);
    RequestTurnToPos180(rig.link);
    rig.Run(1000);
    rig.stream->StopSampling(rig.link);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), 100);
    EXPECT_EQ(words.back(), 1100);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](int w) { return (w & kRotorStateMask) != 0; }));
    EXPECT_EQ(rig.stream->RotorText(), "180.0 deg");
}

TEST(PtyLiveStream, FaultsAreMet) {
    struct Case {
        const char* name;
        VornMTool::StreamFaults faults;
        double share; // of the 15 frames a second, the samples decoded
        int fixed;    // or a fixed count, when not 0
        const char* state;
    };
    VornMTool::StreamFaults corrupt;
    corrupt.corruptEvery = 3;
    VornMTool::StreamFaults stray;
    stray.strayEvery = 1;
    stray.stray = {0xAA, 0x23, 0xDC, 0xBB};
    VornMTool::StreamFaults lost;
    lost.loseByteEvery = 3;
    VornMTool::StreamFaults status;
    status.statusEvery = 3;
    VornMTool::StreamFaults slow;
    slow.periodUs = 200000;
    VornMTool::StreamFaults silent;
    silent.silentAfter = 4;
    const Case cases[] = {
        {"corrupted frames", corrupt, 2.0 / 3.0, 0, "Sampling"},
        {"stray bytes", stray, 1.0, 0, "Sampling"},
        {"lost bytes", lost, 2.0 / 3.0, 0, "Sampling"},
        {"status frames", status, 2.0 / 3.0, 0, "Sampling"},
        {"slower rate", slow, 1.0 / 3.0, 0, "Low RX Rate"},
        {"falls silent", silent, 0.0, 4, "Com is lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig;
        ASSERT_TRUE(rig.opened);
        rig.tool->SetStreamFaults(c.faults);
        rig.stream->StartSampling(rig.link);
        const int64_t elapsed = rig.Run(1000);
        const double expected = c.fixed ? c.fixed : c.share * double(elapsed) * 15.0 / 1000.0;
        EXPECT_NEAR(rig.stream->m_cmFrames, expected, 1.5) << elapsed << " ms";
        EXPECT_STREQ(rig.stream->LinkStateText(), c.state);
        rig.stream->StopSampling(rig.link);
    }
}
