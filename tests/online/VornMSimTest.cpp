// The access functions and the live stream against the simulated VORN-M
// behind a port on a virtual clock: whole sessions in no real time.
#include "SimPort.h"
#include "VornMTool.h"
#include "link/LinkSenders.h"
#include "online/VornCalibrationImage.h"
#include "online/VornLiveStream.h"
#include "online/VornMLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::BoxKind;
using toolsim::VornMTool;

// One simulated tool with its port, link and live stream, all on one virtual clock. Members are
// built in declaration order and several take references to earlier ones, so clock and tool must
// stay above port, port above senders, and senders above link.
struct SimRig {
    // The stream is told that rotor count 100 is position 0 and count 1100 is position 180. Tests
    // that read RotorText rely on these two values matching the tool's rotor.
    explicit SimRig(BoxKind kind = BoxKind::VornM)
        : tool(std::make_shared<VornMTool>()), port(kind, tool, clock, 100) {
        stream->m_rotorRefPos0 = 100;
        stream->m_rotorRefPos180 = 1100;
    }
    // Command with its reply; false when the exchange failed.
    bool Send(uint8_t code, const Bytes& data, Bytes* reply = nullptr, int replyCount = 0) {
        // The reply always comes back with exactly replyCount bytes, even when the exchange fails,
        // so a caller must check the result and not the size. The count goes out as one byte,
        // which limits it to 255.
        Bytes buffer(size_t(replyCount), 0);
        const bool ok = senders.SendVornCommand(code, int(data.size()), data.data(), uint8_t(replyCount),
                                                buffer.data()) != 0;
        if (reply)
            *reply = buffer;
        return ok;
    }
    // Ticks of the stream timer for ms of stream.
    void Run(int ms) {
        // Time moves in whole steps of 500 ms, so a span that is no multiple is rounded up:
        // Run(700) waits 1000 ms and ticks twice. The wait comes first so that each tick finds the
        // bytes of the step just passed.
        for (int t = 0; t < ms; t += 500) {
            clock.WaitMs(500);
            stream->Tick(port);
        }
    }

    VirtualClock clock;
    std::shared_ptr<VornMTool> tool;
    toolsim::SimPort port;
    LinkSenders senders{port, clock};
    VornMLink link{port, clock, senders};
    std::unique_ptr<VornLiveStream> stream = std::make_unique<VornLiveStream>();
};

} // namespace

TEST(VornMSim, MemoryWritesNeedTheirEnable) {
    SimRig rig;
    // The tool access functions return false on success, the opposite of Send, which is why the
    // expectations here are EXPECT_FALSE while the value still has to arrive.
    EXPECT_FALSE(WriteToolByte(rig.link, 0x30, 20));
    uint8_t value = 0;
    EXPECT_FALSE(ReadToolByte(rig.link, 0x30, &value));
    EXPECT_EQ(value, 20);

    // A write without its own enable leaves the memory as it was.
    EXPECT_TRUE(rig.Send(vornm_command::kWriteMemory, {0x30, 0x00, 0x01, 0x09}));
    // The command itself succeeds, so only the memory shows the refusal: it still holds 20 and not
    // the 9 that was sent.
    EXPECT_EQ(rig.tool->ConfigBytes(0x30, 1), Bytes{20});

    uint8_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = uint8_t(0x10 + i);
    EXPECT_FALSE(WriteToolBlock(rig.link, 0x40, block));
    EXPECT_EQ(rig.tool->ConfigBytes(0x40, 16), Bytes(block, block + 16));
    int word = 0;
    EXPECT_FALSE(ReadToolWord(rig.link, 0x40, &word));
    // Words are low byte first: 0x40 holds 0x10 and 0x41 holds 0x11, which gives 0x1110.
    EXPECT_EQ(word, 0x1110);

    // The old memory-read code is not the VORN-M's: no reply comes.
    Bytes reply;
    EXPECT_FALSE(rig.Send(0xC1, {0x30, 0x00, 0x01}, &reply, 1));
}

TEST(VornMSim, ToolAnswersTheOnlineAndProgrammingCommands) {
    SimRig rig;
    rig.tool->SetVidu(4, 56, std::chrono::milliseconds(800));
    rig.tool->SetRotor(120, 1130, std::chrono::milliseconds(1000));
    rig.tool->SetToolFaceOffset(12345);
    rig.tool->SetSupply({{20000, 0, 0, 1000}});
    Bytes reply;

    // The VIDU-M answers only once it has powered up.
    EXPECT_TRUE(rig.Send(vornm_command::kViduOn, {1}));
    EXPECT_TRUE(rig.Send(vornm_command::kDetectVidu, {}, &reply, 9));
    // During power-up the exchange still succeeds, and nine 0xFF bytes stand for no answer. A
    // caller has to look at the bytes, not only at the result.
    EXPECT_EQ(reply, Bytes(9, 0xFF));
    rig.clock.WaitMs(800);
    EXPECT_TRUE(rig.Send(vornm_command::kDetectVidu, {}, &reply, 9));
    // The 4 and 56 given to SetVidu arrive as separate bytes, and 4 * 1000 + 56 makes 4056.
    EXPECT_EQ(reply[2] * 1000 + reply[3], 4056);
    EXPECT_TRUE(rig.Send(vornm_command::kViduOff, {}));
    EXPECT_TRUE(rig.Send(vornm_command::kDetectVidu, {}, &reply, 9));
    EXPECT_EQ(reply, Bytes(9, 0xFF));

    EXPECT_TRUE(rig.Send(vornm_command::kBatteryStatus, {}, &reply, 8));
    // Four words, low byte first: 20000 is 0x4E20 and 1000 is 0x03E8, with the two zero supplies
    // between them.
    EXPECT_EQ(reply, (Bytes{0x20, 0x4E, 0, 0, 0, 0, 0xE8, 0x03}));
    EXPECT_TRUE(rig.Send(vornm_command::kSetClock, {5, 6, 7, 8, 9, 26}));
    EXPECT_TRUE(rig.Send(vornm_command::kReadClock, {}, &reply, 6));
    EXPECT_EQ(reply, (Bytes{5, 6, 7, 8, 9, 26}));

    EXPECT_TRUE(rig.Send(vornm_command::kRotorReferences, {}, &reply, 8));
    EXPECT_EQ(reply[0] | reply[1] << 8, 120);
    EXPECT_EQ(reply[4] | reply[5] << 8, 1130);
    EXPECT_TRUE(
        rig.Send(vornm_command::kReadViduWord, {1, 2, vornm_command::kSelectToolFaceOffset}, &reply, 2));
    EXPECT_EQ(reply[0] | reply[1] << 8, 12345);

    // A turn shows the moving bits on its way, then the reference.
    EXPECT_TRUE(rig.Send(vornm_command::kTurnRotor, {vornm_command::kTargetPos180}));
    // 400 ms into a turn of 1000 ms the count must lie strictly between the two references. The
    // 700 ms that follow bring the total to 1100 ms, past the end of the turn.
    rig.clock.WaitMs(400);
    EXPECT_TRUE(rig.Send(vornm_command::kRotorPosition, {}, &reply, 2));
    const int moving = reply[0] | reply[1] << 8;
    EXPECT_NE(moving & kRotorStateMask, 0);
    EXPECT_GT(moving & kRotorCountMask, 120);
    EXPECT_LT(moving & kRotorCountMask, 1130);
    rig.clock.WaitMs(700);
    EXPECT_TRUE(rig.Send(vornm_command::kReadViduWord, {1, 2, vornm_command::kSelectRotorState}, &reply, 2));
    EXPECT_EQ(reply[0] | reply[1] << 8, 1130);

    rig.tool->SetJob(0, 100);
    EXPECT_EQ(rig.tool->JobCount(), 1);
    EXPECT_TRUE(rig.Send(vornm_command::kResetJobs, {}));
    EXPECT_EQ(rig.tool->JobCount(), 0);
}

TEST(VornMSim, CalibrationImageGoesInPageByPageAndComesBack) {
    SimRig rig;
    VornCalibrationImage none;
    // A fresh tool must report NoCalibration, so the Ok further down can only come from the pages
    // written in between.
    EXPECT_EQ(ReadCalibrationImage(rig.link, &none), VornCalibrationImage::Status::NoCalibration);

    std::vector<double> values;
    // The values run from -3.0 to 18.0 in quarter steps, which binary floating point holds
    // exactly, so the block read back can be compared for equality without a tolerance.
    for (int i = 0; i < 85; ++i)
        values.push_back(0.25 * i - 3.0);
    VornCalibrationImage image;
    ASSERT_TRUE(image.SetBlock(values));
    for (int p = 0; p < image.PageCount(); ++p)
        ASSERT_TRUE(WriteCalibrationPage(rig.link, uint8_t(p), image.Page(p)));
    VornCalibrationImage back;
    EXPECT_EQ(ReadCalibrationImage(rig.link, &back), VornCalibrationImage::Status::Ok);
    EXPECT_EQ(back.Block(), values);
}

TEST(VornMSim, StreamRunsFifteenFramesASecondUntilStopped) {
    SimRig rig;
    const int64_t start = rig.clock.NowMs();
    rig.stream->StartSampling(rig.link);
    rig.Run(3000);
    // 15 frames a second for 3 s make 45. The margin of one covers a frame still on its way at the
    // last tick.
    EXPECT_NEAR(rig.stream->m_cmFrames, 45, 1);
    EXPECT_STREQ(rig.stream->LinkStateText(), "Sampling");
    EXPECT_EQ(rig.stream->BatteryText(), "13.0 V");
    EXPECT_EQ(rig.stream->RotorText(), "0.0 deg");
    rig.stream->StopSampling(rig.link);
    EXPECT_FALSE(rig.tool->Streaming());
    const int frames = rig.stream->m_cmFrames;
    // 100 ms is longer than the 67 ms or so between frames, so a tool that was still streaming
    // would have left bytes in the queue.
    rig.clock.WaitMs(100);
    EXPECT_EQ(rig.port.BytesInQueue(), 0);
    rig.Run(1000);
    EXPECT_EQ(rig.stream->m_cmFrames, frames);
    EXPECT_STREQ(rig.stream->LinkStateText(), "Com is lost");
    // All of it in virtual time.
    EXPECT_GE(rig.clock.NowMs() - start, 4000);
}

TEST(VornMSim, StreamFaultsAreMet) {
    struct Case {
        const char* name;
        VornMTool::StreamFaults faults;
        // Whole samples expected: every fifth frame corrupted leaves 45 - 9 = 36, every third hit
        // leaves 45 - 15 = 30, and a period of 200 ms gives 5 a second, or 15. Stray bytes must
        // cost no sample.
        int samples; // of 45 frames sent in 3 s
        const char* state;
    };
    VornMTool::StreamFaults corrupt;
    corrupt.corruptEvery = 5;
    VornMTool::StreamFaults stray;
    stray.strayEvery = 2;
    stray.stray = {0xAA, 0x23, 0xDC, 0xBB, 0x00, 0xAA};
    VornMTool::StreamFaults lost;
    lost.loseByteEvery = 3;
    VornMTool::StreamFaults status;
    status.statusEvery = 3;
    VornMTool::StreamFaults slow;
    slow.periodUs = 200000;
    VornMTool::StreamFaults silent;
    silent.silentAfter = 10;
    const Case cases[] = {
        {"corrupted frames", corrupt, 36, "Sampling"}, {"stray bytes", stray, 45, "Sampling"},
        {"lost bytes", lost, 30, "Sampling"},          {"status frames", status, 30, "Sampling"},
        {"slower rate", slow, 15, "Low RX Rate"},      {"falls silent", silent, 10, "Com is lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig, so no fault, frame count or link state carries over to the
        // next.
        SimRig rig;
        rig.tool->SetStreamFaults(c.faults);
        rig.stream->StartSampling(rig.link);
        rig.Run(3000);
        // The ticks fall between frames: one more may still be on its way.
        EXPECT_NEAR(rig.stream->m_cmFrames, c.samples, 1);
        EXPECT_STREQ(rig.stream->LinkStateText(), c.state);
        // Damaged input must not pile up in the ring: fewer than 40 bytes may be left after the
        // last tick.
        EXPECT_LT(rig.stream->m_ring.count, 40);
        // The count alone would miss a damaged frame taken as good, so each stored value of this
        // channel must be exactly zero.
        for (int i = 0; i < rig.stream->m_gyroIndex; ++i)
            EXPECT_EQ(rig.stream->m_gyroHistory[2][size_t(i)], 0.0) << i;
    }
}

namespace {

// Samples that differ frame by frame, so that any byte out of place shows.
VornMTool::LiveSample Varying(int n) {
    VornMTool::LiveSample s;
    // The first two rates move away from 0x800000 in opposite directions, while the third climbs
    // from zero. For n = 2 they are 0x8000CA, 0x7FFFB6 and 22.
    s.rate = {uint32_t(0x800000 + n * 101), uint32_t(0x800000 - n * 37), uint32_t(n * 11)};
    s.accel = {uint32_t(0x800000 + n * 7), uint32_t(0x800000 + n), uint32_t(0x800000 - n * 3)};
    // Odd and even frames alternate the top bit of this word: n = 1 gives 0x9001 and n = 2 gives
    // 702.
    s.temperatureA = uint16_t(n % 2 ? 0x8000 + 0x1000 + n : 700 + n);
    s.temperatureB = uint16_t(n % 2 ? 0x8000 + 0x2000 + n : 0x4000 + n);
    s.battery = uint16_t(20000 + n);
    return s;
}

} // namespace

TEST(VornMSim, WirelessBurstsDecodeAlike) {
    SimRig wired;
    SimRig wireless(BoxKind::VornMWireless);
    // Both tools draw on the same sample function and run equally long, so entry i of either
    // history comes from the same n unless a frame is lost or doubled.
    for (SimRig* rig : {&wired, &wireless}) {
        rig->tool->SetSensorSource(Varying);
        rig->stream->StartSampling(rig->link);
        rig->Run(3000);
    }
    // Of about 45 frames 40 are compared, which leaves room for those still under way. ASSERT
    // stops the test before the loop reads entries the wireless stream has not filled.
    ASSERT_GE(wireless.stream->m_gyroIndex, 40);
    for (size_t i = 0; i < 40; ++i) {
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(wireless.stream->m_gyroHistory[k][i], wired.stream->m_gyroHistory[k][i]);
            EXPECT_EQ(wireless.stream->m_accelHistory[k][i], wired.stream->m_accelHistory[k][i]);
            EXPECT_EQ(wireless.stream->m_gyroTempHistory[k][i], wired.stream->m_gyroTempHistory[k][i]);
        }
        EXPECT_EQ(wireless.stream->m_accelTempHistory[i], wired.stream->m_accelTempHistory[i]);
    }
}

TEST(VornMSim, TurnRequestsWhileStreamingMoveTheRotor) {
    SimRig rig;
    rig.tool->SetRotor(100, 1100, std::chrono::milliseconds(1000));
    std::vector<int> words;
    rig.stream->onSample = [&words](const VornLiveStream& s) { words.push_back(s.m_rotorWord); };
    rig.stream->StartSampling(rig.link);
    rig.Run(500);
    RequestTurnToPos180(rig.link);
    rig.Run(2000);
    // The single request made so far has to show up as two turns at the tool, not one.
    EXPECT_EQ(rig.tool->StreamingTurns(), 2);
    ASSERT_FALSE(words.empty());
    // The 500 ms before the request supply samples at rest, so the first word is the plain count
    // 100. The last word is compared whole, so the moving bits must be gone by then.
    EXPECT_EQ(words.front(), 100);
    EXPECT_EQ(words.back(), 1100);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](int w) { return (w & kRotorStateMask) != 0; }));
    EXPECT_EQ(rig.stream->RotorText(), "180.0 deg");
    RequestTurnToPos0(rig.link);
    // 1500 ms covers the 1000 ms turn back and leaves time for samples taken at rest.
    rig.Run(1500);
    EXPECT_EQ(rig.stream->RotorText(), "0.0 deg");
}
