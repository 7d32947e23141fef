/*
 * Feeds hand-made 40-byte frames through a fake port and checks what the live stream makes of
 * them. Bytes that arrive wait in the port until a Tick moves them into the ring, takes out each
 * whole frame, and updates displays, histories and counters. The tests read and preset the
 * stream's members directly to reach wrap-around and leftover states quickly. The last test covers
 * the commands that start and stop sampling, against a port that answers what is written.
 */
#include "online/VornLiveStream.h"
#include "FakePort.h"
#include "link/LinkSenders.h"
#include "online/VornMLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// AA, the length 0x23 = 35, its complement DC, 35 payload bytes, the checksum and BB. Numbers are
// low byte first: supply 0x4E20 = 20000, current 0x03E8 = 1000, rotor 0x0258 = 600. Three-byte
// rates and accelerations follow from byte 14 on, and the temperature words lie at bytes 28 and
// 36.
const Bytes kFrame = {0xAA, 0x23, 0xDC, 0x20, 0x4E, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x58, 0x02, 0x00,
                      0x00, 0x00, 0x90, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x80,
                      0xDF, 0x02, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x7C, 0x00, 0x40, 0xB9, 0xBB};

// The frame with fields changed and its checksum made right again.
Bytes Frame(std::initializer_list<std::pair<int, uint8_t>> changes) {
    Bytes f = kFrame;
    for (auto [at, value] : changes)
        f[size_t(at)] = value;
    // The sum starts at 0xFF, which is also what the length and its complement add up to, and runs
    // over payload bytes 3 to 37. Changing bytes 0 to 2 or 39 therefore leaves the checksum as it
    // was.
    uint8_t sum = 0xFF;
    for (int i = 3; i < 38; ++i)
        sum = uint8_t(sum + f[size_t(i)]);
    // Makes sum and checksum add up to 0x100. For kFrame the sum is 0x47, which gives 0xB9.
    f[38] = uint8_t(0x100 - sum);
    return f;
}

// The left side is taken by value, so joining frames leaves kFrame itself untouched.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The clock is declared before the port because the port is built with it, and members are
// initialised in the order of declaration.
struct Rig {
    Rig() {
        // References 1000 counts apart for 180 degrees: rotor word 600 gives (600 - 100) / 1000 *
        // 180 = 90.
        stream->m_rotorRefPos0 = 100;
        stream->m_rotorRefPos180 = 1100;
    }
    VirtualClock clock;
    FakePort port{clock, 100};
    // Too large for the stack of a test: the histories alone are 440 kB.
    std::unique_ptr<VornLiveStream> stream = std::make_unique<VornLiveStream>();
};

} // namespace

TEST(VornLiveStream, DecodesTheFrameIntoDisplaysAndHistories) {
    Rig rig;
    int samples = 0;
    rig.stream->onSample = [&samples](const VornLiveStream&) { ++samples; };
    rig.port.Arrive(kFrame);
    rig.stream->Tick(rig.port);
    VornLiveStream& s = *rig.stream;
    EXPECT_EQ(samples, 1);
    EXPECT_NEAR(s.BatteryVolts(), 13.0063, 1e-4);
    EXPECT_EQ(s.BatteryText(), "13.0 V");
    EXPECT_EQ(s.CurrentText(), "5.0 mA");
    EXPECT_EQ(s.RotorText(), "90.0 deg");
    EXPECT_EQ(s.m_rotorWord, 600);
    EXPECT_EQ(s.m_rotorHistory[0], 90.0);
    // Full scale is 2500 for 0x800000 counts. Byte 16 makes 0x900000, an eighth of full scale
    // above the zero at 0x800000, and this rate is shown with the sign turned: -312.5.
    EXPECT_EQ(s.m_gyroHistory[0][0], -312.5);
    EXPECT_EQ(s.m_gyroHistory[1][0], 312.5);
    // Rate Z is two's complement instead: 0xF00000 is minus an eighth of full scale, with no turn
    // of sign.
    EXPECT_EQ(s.m_gyroHistory[2][0], -312.5);
    // Accelerations are offset binary with the sign kept: 0x880000 is a sixteenth above zero, 2500
    // / 16 = 156.25.
    EXPECT_EQ(s.m_accelHistory[0][0], 156.25);
    EXPECT_EQ(s.m_accelHistory[1][0], 0.0);
    EXPECT_EQ(s.m_accelHistory[2][0], -78.125);
    // Each word carried one temperature; the others keep their start value.
    EXPECT_NEAR(s.m_gyroTempLast[2], 22.9, 1e-9);
    // 0x4000 is half of 0x8000, so 1250 goes into the formula: 45 - (1250 - 1340) / 11.7 =
    // 52.6923.
    EXPECT_NEAR(s.m_gyroTempLast[1], 52.6923, 1e-4);
    EXPECT_EQ(s.m_gyroTempLast[0], 30.0);
    EXPECT_EQ(s.m_accelTempLast, 30.0);
    EXPECT_EQ(s.m_accelTempHistory[0], 30.0);
    EXPECT_NEAR(s.m_gyroTempHistory[1][0], 52.6923, 1e-4);
    // The index points at the slot for the next sample, so it is 1 after the first.
    EXPECT_EQ(s.m_accelIndex, 1);
    EXPECT_EQ(s.m_gyroIndex, 1);
    EXPECT_EQ(s.m_cmFrames, 1);
    EXPECT_EQ(s.m_rxBytes, 40);

    // The upper halves of the words carry the other two temperatures.
    rig.port.Arrive(Frame({{28, 0x00}, {29, 0x90}, {36, 0x00}, {37, 0x90}}));
    rig.stream->Tick(rig.port);
    // The word is 0x9000. Its top bit selects the other temperature and is taken off, which leaves
    // 0x1000.
    const double upper = 45.0 - (0x1000 / 32768.0 * 2500.0 - 1340.0) / 11.7;
    EXPECT_DOUBLE_EQ(s.m_accelTempLast, upper);
    EXPECT_DOUBLE_EQ(s.m_gyroTempLast[0], upper);
    EXPECT_NEAR(s.m_gyroTempLast[2], 22.9, 1e-9);
    EXPECT_DOUBLE_EQ(s.m_accelTempHistory[1], upper);
}

TEST(VornLiveStream, BoundaryCountsOfTheRatesAndTheRotor) {
    Rig rig;
    // 0x800000 is zero for the offset-binary rates, the largest positive
    // count for rate Z.
    rig.port.Arrive(
        Frame({{14, 0}, {15, 0}, {16, 0x80}, {22, 0}, {23, 0}, {24, 0x80}, {30, 0}, {31, 0}, {32, 0x80}}) +
        Frame({{30, 1}, {31, 0}, {32, 0x80}}));
    // One Tick decodes both waiting frames, so their results lie in history slots 0 and 1.
    rig.stream->Tick(rig.port);
    VornLiveStream& s = *rig.stream;
    EXPECT_EQ(s.m_gyroHistory[0][0], 0.0);
    EXPECT_EQ(s.m_gyroHistory[1][0], 0.0);
    EXPECT_EQ(s.m_gyroHistory[2][0], 2500.0);
    // 0x800001 is one count above the most negative value, hence the tolerance: one count is about
    // 0.0003.
    EXPECT_NEAR(s.m_gyroHistory[2][1], -2500.0, 1e-3);

    // Equal references: no angle to show, the last one stays.
    s.m_rotorRefPos180 = s.m_rotorRefPos0;
    // Rotor word 0 would give another angle with the old references, so the 90 below can only be
    // the held one.
    rig.port.Arrive(Frame({{11, 0x00}, {12, 0x00}}));
    rig.stream->Tick(rig.port);
    EXPECT_EQ(s.RotorText(), "-");
    EXPECT_EQ(s.m_rotorAngle, 90.0f);
    // The third sample still fills its history slot, with the held angle.
    EXPECT_EQ(s.m_rotorHistory[2], 90.0);
}

TEST(VornLiveStream, StatusFrameShowsSupplyAndRotorOnly) {
    Rig rig;
    VornLiveStream& s = *rig.stream;
    int samples = 0;
    s.onSample = [&samples](const VornLiveStream&) { ++samples; };
    // Byte 13 set to 1 makes it a status frame. Supply 0x9C40 = 40000 is twice kFrame's 20000, and
    // rotor 0x044C = 1100 is the 180 degree reference.
    rig.port.Arrive(kFrame + Frame({{13, 1}, {3, 0x40}, {4, 0x9C}, {11, 0x4C}, {12, 0x04}}));
    s.Tick(rig.port);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(s.m_accelIndex, 1);
    EXPECT_EQ(s.m_gyroIndex, 1);
    // The status frame is not counted, although its supply and rotor values are taken.
    EXPECT_EQ(s.m_cmFrames, 1);
    EXPECT_EQ(s.BatteryText(), "26.0 V");
    EXPECT_EQ(s.RotorText(), "180.0 deg");
    // Its angle waits in the next slot for the next sample to overwrite.
    EXPECT_EQ(s.m_rotorHistory[1], 180.0);
}

TEST(VornLiveStream, CurrentShowsItsFirstValueThenTheMeanOfFifteen) {
    Rig rig;
    VornLiveStream& s = *rig.stream;
    rig.port.Arrive(kFrame); // 1000 counts
    s.Tick(rig.port);
    const double first = s.CurrentShown();
    rig.port.Arrive(Frame({{9, 0xD0}, {10, 0x07}})); // 2000 counts
    s.Tick(rig.port);
    // The first value fills all fifteen places. After one sample of double size the mean is (14 +
    // 2) / 15 = 16/15 of the first.
    EXPECT_NEAR(s.CurrentShown(), first * 16.0 / 15.0, 1e-9);
    s.ResetOnOpen();
    rig.port.Arrive(Frame({{9, 0xD0}, {10, 0x07}}));
    s.Tick(rig.port);
    // After the reset the next value fills the mean again, so the doubled current shows at once.
    EXPECT_NEAR(s.CurrentShown(), first * 2.0, 1e-9);
}

TEST(VornLiveStream, RingFindsWholeFramesOnly) {
    struct Case {
        const char* name;
        int startAt; // ring position the bytes land at
        Bytes bytes;
        int frames;
    };
    Bytes badSum = kFrame;
    badSum[38] = 0xBA;
    // An AA inside a broken frame's payload with a BB 39 bytes on, in the
    // next frame, is still no frame.
    Bytes falseStart = Frame({{5, 0xAA}});
    falseStart[38] ^= 1;
    // The AA at byte 5 of the first frame and this BB at byte 4 of the second are 39 bytes apart,
    // like the two ends of a real frame.
    const Bytes endsInside = Frame({{4, 0xBB}});
    // The ring holds 10000 bytes: a frame starting at 9980 has 20 bytes before the end and 20
    // after the wrap. With five junk bytes from 9975 it is split at the same place.
    const Case cases[] = {
        {"junk before", 0, Bytes{0xAA, 0x11, 0x22} + kFrame, 1},
        {"wrong checksum, then a frame", 0, badSum + kFrame, 1},
        {"split across the end", 9980, kFrame, 1},
        {"split, junk before", 9975, Bytes{0xAA, 0x11, 0x22, 0xBB, 0x00} + kFrame, 1},
        {"AA in the payload", 0, falseStart + endsInside, 1},
        {"wrong length byte", 0, Frame({{1, 0x24}}) + kFrame, 1},
        {"half a frame", 0, Bytes(kFrame.begin(), kFrame.begin() + 30), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        VornLiveStream& s = *rig.stream;
        // Both positions have to move together, as an empty ring has them at the same place.
        s.m_ring.writePos = s.m_ring.readPos = c.startAt;
        rig.port.Arrive(c.bytes);
        s.Tick(rig.port);
        EXPECT_EQ(s.m_cmFrames, c.frames);
        // Whatever stays behind must be shorter than a frame, or a whole one could have been
        // missed.
        EXPECT_LT(s.m_ring.count, 40);
        if (c.frames > 0) {
            EXPECT_EQ(s.m_gyroHistory[0][0], -312.5);
        }
    }

    // Half a frame waits for the rest.
    Rig rig;
    // The first 30 bytes must stay in the ring over the first Tick for the last 10 to complete
    // them.
    rig.port.Arrive(Bytes(kFrame.begin(), kFrame.begin() + 30));
    rig.stream->Tick(rig.port);
    rig.port.Arrive(Bytes(kFrame.begin() + 30, kFrame.end()));
    rig.stream->Tick(rig.port);
    EXPECT_EQ(rig.stream->m_cmFrames, 1);
    EXPECT_EQ(rig.stream->m_ring.count, 0);
}

TEST(VornLiveStream, WaitingBytesSetTheLinkStateAndPurgeAboveTheRing) {
    struct Case {
        int waiting;
        const char* state;
        bool purged;
    };
    // Up to 20 waiting bytes count as lost, 21 to 200 as a low rate, more as sampling. 10000 still
    // fit the ring; one more purges the port and nothing is read.
    const Case cases[] = {
        {0, "Com is lost", false},   {20, "Com is lost", false}, {21, "Low RX Rate", false},
        {200, "Low RX Rate", false}, {201, "Sampling", false},   {10000, "Sampling", false},
        {10001, "Sampling", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        Rig rig;
        // Zeros contain no AA, so no frame can form and only the counting is tested.
        rig.port.Arrive(Bytes(size_t(c.waiting), 0x00));
        rig.stream->Tick(rig.port);
        EXPECT_STREQ(rig.stream->LinkStateText(), c.state);
        EXPECT_EQ(rig.port.purges, c.purged ? 1 : 0);
        EXPECT_EQ(rig.stream->m_rxBytes, c.purged ? 0 : c.waiting);
        EXPECT_EQ(rig.port.BytesInQueue(), 0);
    }
}

namespace {

// A port that says more is waiting than its reads then give.
class ShortReadPort : public FakePort {
public:
    using FakePort::FakePort;
    int BytesInQueue() override { return FakePort::BytesInQueue() + claimedExtra; }
    int Read(uint8_t* buffer, int count) override {
        // Gives at most readLimit bytes however many are asked for, while the rest stays queued.
        return FakePort::Read(buffer, count > readLimit ? readLimit : count);
    }
    int claimedExtra = 0;
    int readLimit = 1 << 30;
};

} // namespace

TEST(VornLiveStream, TickTakesWhatTheReadGaveAndNoMoreThanTheRingHolds) {
    VirtualClock clock;
    ShortReadPort port(clock, 100);
    auto stream = std::make_unique<VornLiveStream>();

    // Bytes of an earlier lap still lie where the next ones go: a read that
    // gives nothing must not make them count again.
    std::copy(kFrame.begin(), kFrame.end(), stream->m_ring.data.begin());
    // The port claims a whole frame but has nothing to give. Counting the claim instead of the
    // read's result would decode the stale frame.
    port.claimedExtra = 40;
    stream->Tick(port);
    EXPECT_EQ(stream->m_cmFrames, 0);
    EXPECT_EQ(stream->m_ring.count, 0);
    EXPECT_EQ(stream->m_rxBytes, 0);

    // A read cut short: only what came is in the ring.
    port.claimedExtra = 0;
    // Of 80 waiting bytes 50 are read: one frame and the first 10 bytes of the next. The later
    // Tick brings the other 30.
    port.readLimit = 50;
    port.Arrive(kFrame + kFrame);
    stream->Tick(port);
    EXPECT_EQ(stream->m_rxBytes, 50);
    EXPECT_EQ(stream->m_cmFrames, 1);
    EXPECT_EQ(stream->m_ring.count, 10);
    port.readLimit = 1 << 30;
    stream->Tick(port);
    EXPECT_EQ(stream->m_cmFrames, 2);

    // Unconsumed bytes are never overwritten: what does not fit waits.
    auto full = std::make_unique<VornLiveStream>();
    FakePort plain(clock, 100);
    plain.Arrive(Bytes(39, 0x00));
    full->Tick(plain);
    // Marks 39 bytes as unread whatever the search left of the zeros, so that room for 10000 - 39
    // = 9961 remains.
    full->m_ring.count = 39;
    plain.Arrive(Bytes(10000, 0x00));
    full->Tick(plain);
    EXPECT_EQ(full->m_rxBytes, 39 + 9961);
    // 10000 waiting bytes are not above the purge limit, so the 39 that found no room stay in the
    // port for a later Tick.
    EXPECT_EQ(plain.BytesInQueue(), 39);
}

TEST(VornLiveStream, HistoriesWrapAfterFiveThousandSamples) {
    Rig rig;
    VornLiveStream& s = *rig.stream;
    // Starts at the last slot, so a single frame is enough to reach the wrap.
    s.m_accelIndex = s.m_gyroIndex = VornLiveStream::kHistory - 1;
    rig.port.Arrive(kFrame);
    s.Tick(rig.port);
    EXPECT_EQ(s.m_accelIndex, 0);
    EXPECT_EQ(s.m_gyroIndex, 0);
    // The sample is stored in the last slot before the index goes back to 0.
    EXPECT_EQ(s.m_gyroHistory[0][VornLiveStream::kHistory - 1], -312.5);
}

TEST(VornLiveStream, StartAndStopSampling) {
    VirtualClock clock;
    FakePort port(clock, 100);
    std::vector<std::pair<int64_t, Bytes>> writes;
    // Plays the other end of the link: each written piece comes back as an echo, and one that ends
    // in BB is followed by AB. The clock value is kept so that the spacing of writes can be
    // checked.
    port.onWrite = [&](const Bytes& piece) {
        writes.emplace_back(clock.NowMs(), piece);
        port.Arrive(piece);
        if (piece.back() == 0xBB)
            port.Arrive({0xAB});
    };
    LinkSenders senders(port, clock);
    VornMLink link{port, clock, senders};
    auto stream = std::make_unique<VornLiveStream>();
    // Leftovers of an earlier run, which starting must clear so that old bytes do not mix with new
    // frames.
    stream->m_ring.count = 12;
    stream->m_ring.writePos = 500;
    stream->StartSampling(link);
    EXPECT_TRUE(stream->m_bSampling);
    EXPECT_EQ(port.purges, 1);
    EXPECT_EQ(stream->m_ring.count, 0);
    EXPECT_EQ(stream->m_ring.writePos, 0);
    ASSERT_EQ(writes.size(), 2u);
    // Built like the data frames: 0x01 and its complement 0xFE, then a checksum that brings 0xFF +
    // 120 + (1 - 120) to 0x100.
    EXPECT_EQ(writes[0].second, (Bytes{0xAA, 0x01, 0xFE, 120, uint8_t(1 - 120)}));

    writes.clear();
    stream->StopSampling(link);
    EXPECT_FALSE(stream->m_bSampling);
    EXPECT_STREQ(stream->LinkStateText(), "Not sampling");
    ASSERT_EQ(writes.size(), 3u);
    // The stop command goes out three times with identical bytes. They do not end in BB, so the
    // port only echoes them.
    for (const auto& w : writes)
        EXPECT_EQ(w.second, (Bytes{0xFF, 0x33, 0xCC}));
    // At least 40 ms of virtual time pass between the first and the third.
    EXPECT_GE(writes[2].first - writes[0].first, 40);
    // The count runs on from the start, so stopping purged the port once more.
    EXPECT_EQ(port.purges, 2);
}
