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
    void Run(int ms) {
        for (int t = 0; t < ms; t += 500) {
            WaitMs(500);
            stream->Tick(port);
        }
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
        rig.stream->StartSampling(rig.link);
        ASSERT_TRUE(rig.tool->Streaming());
        rig.Run(3000);
        EXPECT_NEAR(rig.stream->m_cmFrames, 45, kind == BoxKind::VornM ? 2 : 4);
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
        int samples; // of 15 frames sent in 1 s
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
        {"corrupted frames", corrupt, 10, "Sampling"}, {"stray bytes", stray, 15, "Sampling"},
        {"lost bytes", lost, 10, "Sampling"},          {"status frames", status, 10, "Sampling"},
        {"slower rate", slow, 5, "Low RX Rate"},       {"falls silent", silent, 4, "Com is lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig;
        ASSERT_TRUE(rig.opened);
        rig.tool->SetStreamFaults(c.faults);
        rig.stream->StartSampling(rig.link);
        rig.Run(1000);
        EXPECT_NEAR(rig.stream->m_cmFrames, c.samples, 1);
        EXPECT_STREQ(rig.stream->LinkStateText(), c.state);
        rig.stream->StopSampling(rig.link);
    }
}
