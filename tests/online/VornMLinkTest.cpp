/*
 * Checks the VORN-M link functions and the calibration image without hardware, in virtual time.
 * The link tests build a rig whose link writes to a fake port; a scripted box and tool answer, and
 * the test compares the port's log, the commands the box saw and the returned values. Replies and
 * silences have to be scripted before the link function is called, because the exchange runs
 * inside that call. The image tests split a block of values into pages and back, then fetch an
 * image through the same link.
 */
#include "online/VornMLink.h"
#include "FakePort.h"
#include "FakeToolBox.h"
#include "link/LinkSenders.h"
#include "online/VornCalibrationImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::Framing;

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", b);
        // The first byte goes in without a leading space, so {0xAA, 0x01} becomes "AA 01" and an
        // empty write becomes an empty text.
        text += text.empty() ? two : std::string(" ") + two;
    }
    return text;
}

// The fake port with its purges in the same log as its writes.
class LoggingPort : public FakePort {
public:
    using FakePort::FakePort;
    // Logged before the call is passed on, so a purge keeps its place among the writes when a test
    // compares the whole sequence.
    int Purge() override {
        log.push_back("purge");
        return FakePort::Purge();
    }
    // Holds purges and writes together, while writeTimes gets an entry for writes alone, so the
    // same index means different events in the two.
    std::vector<std::string> log;
    std::vector<int64_t> writeTimes;
};

// A VORN-M box that echoes and answers from a script, on the fake port.
struct Rig {
    // The box is built on the port first, and the handler found there afterwards is wrapped. The
    // wrapper logs the piece and its time before it lets the box answer. It captures this, so a
    // Rig must stay where it was built.
    Rig() : port(clock, 100), box(port, tool, true, true) {
        auto answer = port.onWrite;
        port.onWrite = [this, answer](const Bytes& piece) {
            port.log.push_back(Hex(piece));
            port.writeTimes.push_back(clock.NowMs());
            answer(piece);
        };
    }
    // Members are built in this order: the port needs the clock, the box needs port and tool, and
    // the senders and link need what stands above them.
    VirtualClock clock;
    LoggingPort port;
    toolsim::ScriptedTool tool;
    FakeToolBox box;
    LinkSenders senders{port, clock};
    VornMLink link{port, clock, senders};
};

} // namespace

// Each frame runs from AA to BB and goes out in pieces of at most five bytes. After AA come the
// count of command bytes and its complement, and the byte before BB makes the sum from the count
// on zero in its low byte: 01 + FE + A3 + 5E = 0x200.
TEST(VornMLink, MemoryWriteEnablesThenWritesAfterAPause) {
    Rig rig;
    // False means success here. The 20 is the value written, 14 in the second frame, and has
    // nothing to do with the pause checked below.
    EXPECT_FALSE(WriteToolByte(rig.link, 0x30, 20));
    const std::vector<std::string> expected = {"purge", "AA 01 FE A3 5E", "BB",
                                               "purge", "AA 05 FA A2 30", "00 01 14 1A BB"};
    EXPECT_EQ(rig.port.log, expected);
    ASSERT_EQ(rig.port.writeTimes.size(), 4u);
    // Write 1 is the BB that ends the enable and write 2 opens the memory write, so this is the
    // pause between the two commands.
    EXPECT_GE(rig.port.writeTimes[2] - rig.port.writeTimes[1], 20);

    // A block goes in one write of 19 data bytes at its own enable.
    Rig block;
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_FALSE(WriteToolBlock(block.link, 0x40, data));
    ASSERT_EQ(block.box.commands.size(), 2u);
    EXPECT_EQ(block.box.commands[0].code, vornm_command::kEnableMemoryWrite);
    EXPECT_EQ(block.box.commands[1].code, vornm_command::kWriteMemory);
    // Address 0x0040 with its low byte first, then the count 0x10, then the sixteen data bytes: 3
    // + 16 = 19.
    EXPECT_EQ(block.box.commands[1].data,
              (Bytes{0x40, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(VornMLink, MemoryWriteFailsWhenEitherCommandGoesUnanswered) {
    Rig lostEnable;
    lostEnable.tool.SetSilent(Framing::Vorn, vornm_command::kEnableMemoryWrite);
    EXPECT_TRUE(WriteToolByte(lostEnable.link, 0x30, 20));
    // A write the tool would drop is not sent.
    EXPECT_EQ(lostEnable.box.commands.size(), 1u);

    Rig lostWrite;
    lostWrite.tool.SetSilent(Framing::Vorn, vornm_command::kWriteMemory);
    EXPECT_TRUE(WriteToolByte(lostWrite.link, 0x30, 20));
}

// A failed read returns true and stores 0, so a caller can't mistake its old value for a reading.
// Words arrive low byte first: 0x34, 0x12 is 0x1234, which is 4660.
TEST(VornMLink, MemoryReadsSucceedOnlyOnTheWholeReply) {
    struct Case {
        const char* name;
        bool word;
        // No value means the tool stays silent; an empty value means it answers with no data
        // bytes. Both have to count as failures.
        std::optional<Bytes> reply;
        bool failed;
        int value;
    };
    const Case cases[] = {
        {"byte", false, Bytes{0x07}, false, 7},
        {"silent byte", false, std::nullopt, true, 0},
        {"byte with no reply byte", false, Bytes{}, true, 0},
        {"word", true, Bytes{0x34, 0x12}, false, 4660},
        {"short word", true, Bytes{0x34}, true, 0},
        {"silent word", true, std::nullopt, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.reply)
            rig.tool.SetReply(Framing::Vorn, vornm_command::kReadMemory, *c.reply);
        else
            rig.tool.SetSilent(Framing::Vorn, vornm_command::kReadMemory);
        // Neither -1 nor the 0xEE below is an expected result, so a read that left its output
        // alone would show up.
        int value = -1;
        if (c.word) {
            EXPECT_EQ(ReadToolWord(rig.link, 0x20, &value), c.failed);
            ASSERT_EQ(rig.box.commands.size(), 1u);
            EXPECT_EQ(rig.box.commands[0].data, (Bytes{0x20, 0x00, 0x02}));
        } else {
            uint8_t byte = 0xEE;
            EXPECT_EQ(ReadToolByte(rig.link, 0x00, &byte), c.failed);
            value = byte;
            EXPECT_EQ(rig.port.log, (std::vector<std::string>{"purge", "AA 04 FB A1 00", "00 01 5F BB"}));
        }
        EXPECT_EQ(value, c.value);
    }
}

// The two directions report in opposite senses: WriteCalibrationPage returns true when the page
// was written, ReadCalibrationPage returns true when it failed.
TEST(VornMLink, CalibrationPagesReportTheirExchange) {
    // Page writes: true only for the reply byte 1.
    struct WriteCase {
        std::optional<Bytes> reply;
        bool written;
    };
    const WriteCase writes[] = {{Bytes{1}, true}, {Bytes{0}, false}, {Bytes{}, false}, {std::nullopt, false}};
    uint8_t page[32];
    for (int i = 0; i < 32; ++i)
        page[i] = uint8_t(i);
    for (const WriteCase& c : writes) {
        Rig rig;
        if (c.reply)
            rig.tool.SetReply(Framing::Vorn, vornm_command::kWriteCalibrationPage, *c.reply);
        else
            rig.tool.SetSilent(Framing::Vorn, vornm_command::kWriteCalibrationPage);
        EXPECT_EQ(WriteCalibrationPage(rig.link, 3, page), c.written);
        ASSERT_EQ(rig.box.commands.size(), 1u);
        // The page number goes ahead of the 32 page bytes, which makes 33.
        ASSERT_EQ(rig.box.commands[0].data.size(), 33u);
        EXPECT_EQ(rig.box.commands[0].data[0], 3);
        EXPECT_EQ(rig.port.log.front(), "purge");
    }

    // Page reads: a short reply is a failure and leaves nothing of it.
    Rig whole;
    Bytes reply(33, 0x11);
    whole.tool.SetReply(Framing::Vorn, vornm_command::kReadCalibrationPage, reply);
    uint8_t got[33] = {};
    EXPECT_FALSE(ReadCalibrationPage(whole.link, 2, got));
    EXPECT_EQ(Bytes(got, got + 33), reply);
    EXPECT_EQ(whole.box.commands[0].data, Bytes{2});
    EXPECT_EQ(std::count(whole.port.log.begin(), whole.port.log.end(), "purge"), 0);

    Rig shortReply;
    shortReply.tool.SetReply(Framing::Vorn, vornm_command::kReadCalibrationPage, Bytes(32, 0x11));
    // The buffer still holds the 0x11 bytes of the read before, so the zeros below prove that the
    // failed read cleared it.
    EXPECT_TRUE(ReadCalibrationPage(shortReply.link, 2, got));
    EXPECT_EQ(Bytes(got, got + 33), Bytes(33, 0));
}

// StartSampleStream returns nonzero when the tool answers and 0 when it doesn't. The turn requests
// go out as raw bytes, so the box sees no command frame and the port no purge.
TEST(VornMLink, StreamStartAndTurnRequests) {
    Rig rig;
    EXPECT_NE(StartSampleStream(rig.link), 0);
    EXPECT_EQ(rig.box.commands.back().code, vornm_command::kStartSampleStream);
    rig.tool.SetSilent(Framing::Vorn, vornm_command::kStartSampleStream);
    EXPECT_EQ(StartSampleStream(rig.link), 0);

    struct Case {
        void (*request)(VornMLink&);
        std::string pair;
    };
    for (const Case& c : {Case{RequestTurnToPos0, "6F 90"}, Case{RequestTurnToPos180, "70 8F"}}) {
        Rig turn;
        c.request(turn.link);
        // Three FF bytes and ten pairs make one write of 23 bytes, sent twice at least 20 ms
        // apart. The two bytes of a pair are complements: 6F + 90 = FF.
        std::string sequence = "FF FF FF";
        for (int i = 0; i < 10; ++i)
            sequence += " " + c.pair;
        EXPECT_EQ(turn.port.log, (std::vector<std::string>{sequence, sequence}));
        EXPECT_GE(turn.port.writeTimes[1] - turn.port.writeTimes[0], 20);
        EXPECT_TRUE(turn.box.commands.empty());
    }
}

TEST(VornCalibrationImage, BlockToPagesAndBack) {
    std::vector<double> values;
    for (int i = 0; i < 85; ++i)
        values.push_back(i * 1.5 - 20.0);
    VornCalibrationImage image;
    ASSERT_TRUE(image.SetBlock(values));
    // 85 values of four bytes make 340, and the two length bytes in front bring it to 342. Eleven
    // pages hold 352, so the last ten bytes are filled with FF.
    EXPECT_EQ(image.ValueBytes(), 340);
    EXPECT_EQ(image.PageCount(), 11);
    EXPECT_EQ(image.Page(0)[0], 340 % 256);
    EXPECT_EQ(image.Page(0)[1], 340 / 256);
    for (int b = 342 - 320; b < 32; ++b)
        EXPECT_EQ(image.Page(10)[b], 0xFF) << b;

    VornCalibrationImage back;
    uint8_t reply[33];
    for (int p = 0; p < image.PageCount(); ++p) {
        reply[0] = 0x5A; // not part of the page
        std::copy(image.Page(p), image.Page(p) + 32, reply + 1);
        // Page 0 carries the length that decides how many pages there are, so it is taken before
        // the others.
        if (p == 0)
            ASSERT_EQ(back.TakeFirstPage(reply), VornCalibrationImage::Status::Ok);
        else
            back.TakePage(p, reply);
    }
    EXPECT_EQ(back.PageCount(), 11);
    // Exact equality is fair because multiples of 0.5 this small survive the four-byte format
    // unchanged.
    EXPECT_EQ(back.Block(), values);

    std::vector<double> most(300, 1.25);
    ASSERT_TRUE(image.SetBlock(most));
    EXPECT_EQ(image.PageCount(), 38);
    EXPECT_FALSE(image.SetBlock(std::vector<double>(301, 1.0)));
    // A refused block, too long or empty, leaves the former image in place, so the count stays at
    // 38.
    EXPECT_FALSE(image.SetBlock({}));
    EXPECT_EQ(image.PageCount(), 38);
}

// The two length bytes count toward the pages: 30 + 2 fills one page, 31 + 2 needs a second. A
// length of 0xFFFF or above 1200 ends the reading after page 0.
TEST(VornCalibrationImage, FirstPageLengthDecidesThePages) {
    struct Case {
        int length;
        VornCalibrationImage::Status status;
        int pages;
    };
    const Case cases[] = {
        {30, VornCalibrationImage::Status::Ok, 1},
        {31, VornCalibrationImage::Status::Ok, 2},
        {1200, VornCalibrationImage::Status::Ok, 38},
        {0xFFFF, VornCalibrationImage::Status::NoCalibration, 0},
        {1201, VornCalibrationImage::Status::TooLong, 0},
        {1982, VornCalibrationImage::Status::TooLong, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Rig rig;
        Bytes page0(33, 0);
        // Byte 0 of the reply is not part of the page, so the length sits in bytes 1 and 2, low
        // byte first.
        page0[1] = uint8_t(c.length & 0xFF);
        page0[2] = uint8_t(c.length >> 8);
        rig.tool.SetReply(Framing::Vorn, vornm_command::kReadCalibrationPage, page0);
        VornCalibrationImage image;
        EXPECT_EQ(ReadCalibrationImage(rig.link, &image), c.status);
        const int reads = int(rig.box.commands.size());
        EXPECT_EQ(reads, c.pages == 0 ? 1 : c.pages);
        for (int p = 0; p < reads; ++p)
            EXPECT_EQ(rig.box.commands[size_t(p)].data, Bytes{uint8_t(p)});
    }

    Rig silent;
    silent.tool.SetSilent(Framing::Vorn, vornm_command::kReadCalibrationPage);
    VornCalibrationImage image;
    EXPECT_EQ(ReadCalibrationImage(silent.link, &image), VornCalibrationImage::Status::LinkFailed);
}
