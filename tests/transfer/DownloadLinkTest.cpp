// The download commands' bytes on the wire, the page checks and the header
// rules of the gyro table region.
#include "transfer/DownloadLink.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "transfer/DalkDownload.h"
#include "transfer/DownloadStatus.h"

#include <gtest/gtest.h>

namespace {

using fakedl::Bytes;
using fakedl::FakeHost;

std::vector<Bytes> Pieces(std::initializer_list<Bytes> pieces) {
    return pieces;
}

// In each VORN-M frame 0xAA is followed by the length, its complement, the command with its data,
// a check byte and 0xBB. The length counts command and data, and the check byte brings the sum
// from the length on to zero modulo 256: for "prepare", 02 + FD + B3 + 01 ends in B3, and B3 + 4D
// ends in 00. Writes carry at most five bytes, so the expected frames are split there.
TEST(DownloadLinkTest, VornMCommandFrames) {
    struct Case {
        const char* name;
        uint8_t command;
        Bytes data;
        std::vector<Bytes> wire;
    };
    const auto pages = download::SendPagesData(0x012345, 64);
    const auto page = download::ResendPageData(0x012345);
    const Case cases[] = {
        {"prepare",
         download::kVornPrepare,
         {download::kVornPrepareData},
         Pieces({{0xAA, 0x02, 0xFD, 0xB3, 0x01}, {0x4D, 0xBB}})},
        {"pages", download::kVornSendPages, Bytes(pages.begin(), pages.end()),
         Pieces({{0xAA, 0x06, 0xF9, 0x4F, 0x00}, {0x45, 0x23, 0x01, 0x40, 0x09}, {0xBB}})},
        {"one page", download::kVornResendPage, Bytes(page.begin(), page.end()),
         Pieces({{0xAA, 0x05, 0xFA, 0x48, 0x00}, {0x45, 0x23, 0x01, 0x50, 0xBB}})},
    };
    for (const Case& c : cases) {
        // A new host for each case starts with no recorded writes, so the comparison sees one
        // frame only.
        FakeHost host(3, 3);
        fakedl::FakeDownloadTool tool(host.port, fakedl::FakeDownloadTool::Framing::Vorn);
        EXPECT_EQ(host.senders.SendVornCommand(c.command, int(c.data.size()), c.data.data(), 0, nullptr), 1)
            << c.name;
        EXPECT_EQ(host.port.writes, c.wire) << c.name;
    }
}

// A DALK frame is 0x0A, a length counting command and data, the bytes themselves and 0x0B, with no
// check byte. Block numbers go low byte first, so 0x0102 is sent as 02 01.
TEST(DownloadLinkTest, DalkBlockCommandFrames) {
    FakeHost host(1);
    fakedl::FakeDownloadTool tool(host.port, fakedl::FakeDownloadTool::Framing::Dalk);
    // Each block is filled with the low byte of its own number, so one byte of the buffer tells
    // which block was read.
    tool.block = [](uint16_t b) { return Bytes(binfile::kDalkBlockSize, uint8_t(b)); };
    DalkDownload download(host);
    std::array<uint8_t, binfile::kDalkBlockSize> buffer{};

    EXPECT_TRUE(download.SelectBlock(0x0102));
    EXPECT_EQ(host.port.writes, Pieces({{0x0A, 0x03, 0x05, 0x02, 0x01}, {0x0B}}));
    host.port.writes.clear();
    EXPECT_TRUE(download.ReadFirstBlock(buffer));
    EXPECT_EQ(host.port.writes, Pieces({{0x0A, 0x01, 0x80, 0x0B}}));
    EXPECT_EQ(buffer[0], 0x02);
    host.port.writes.clear();
    EXPECT_TRUE(download.ReadNextBlock(buffer));
    // The length 5 covers 81 0B 0A 01 81, so the fake takes all eight bytes as one frame and steps
    // one block on, from 0x0102 to 0x0103. That is why the buffer holds 0x03 below.
    EXPECT_EQ(host.port.writes, Pieces({{0x0A, 0x05, 0x81, 0x0B, 0x0A}, {0x01, 0x81, 0x0B}}));
    EXPECT_EQ(buffer[1055], 0x03);

    // A refused selection is reported at once; silence is not a refusal.
    tool.refuseSelects = 1;
    EXPECT_FALSE(download.SelectBlock(7));
    EXPECT_EQ(host.sink.Codes(), std::vector<int>{355});
    // The fake now drops every write unanswered. Both calls still fail, but the list of codes
    // keeps its single 355.
    tool.silent = true;
    EXPECT_FALSE(download.SelectBlock(7));
    EXPECT_FALSE(download.ReadFirstBlock(buffer));
    EXPECT_EQ(host.sink.Codes(), std::vector<int>{355});
}

TEST(DownloadLinkTest, PageChecks) {
    Bytes data(download::kPageSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(200 + i);
    // The data holds each value from 0 to 255 once, since 200 + i wraps, so the sum is 32640, or
    // 0x7F80. It follows the 256 data bytes low byte first: 0x80, then 0x7F.
    const auto wire = download::PageOnWire(std::span<const uint8_t, 256>(data));
    // The sum of 256 bytes overflows a byte but not 16 bits.
    uint32_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    EXPECT_EQ(wire[256] | (wire[257] << 8), int(sum));
    EXPECT_TRUE(download::PageIntact(wire));

    Bytes reply(wire.begin(), wire.end());
    reply.insert(reply.end(), wire.begin(), wire.end());
    // A page takes 258 bytes on the wire, so this flips one bit in data byte 17 of the second page
    // and leaves its sum bytes alone.
    reply[258 + 17] ^= 0x40;
    std::vector<size_t> bad;
    // The result tells only whether the reply has the right shape. Damaged pages are listed by
    // their index in the reply, counted from 0, so true can come with a list that is not empty.
    EXPECT_TRUE(download::CheckPageReply(reply, 2, bad));
    EXPECT_EQ(bad, std::vector<size_t>{1});
    // A reply that is not whole pages, or not as many as asked, is refused.
    EXPECT_FALSE(download::CheckPageReply(reply, 3, bad));
    EXPECT_FALSE(download::CheckPageReply(std::span<const uint8_t>(reply).first(300), 1, bad));
    // An empty reply matches zero pages in length, yet asking for none is refused too.
    EXPECT_FALSE(download::CheckPageReply({}, 0, bad));
}

TEST(DownloadLinkTest, ItemStreamOfDownloadedPages) {
    bingen::VornMJob job{bingen::VornMHeader(5), bingen::InfoPayload(64), {1.0f, 2.0f}, {}, {}};
    job.samples = bingen::Records(10, 35);
    const Bytes file = bingen::Generate(job);
    VornMLayout layout;
    ASSERT_TRUE(download::DecodeVornMStream(file, layout).Ok());
    EXPECT_EQ(layout.calibrationValues, (std::vector<float>{1.0f, 2.0f}));
    // A length that runs past the pages is refused, not followed.
    Bytes broken = file;
    broken[320] = 0xFF;
    broken[321] = 0xFF;
    EXPECT_FALSE(download::DecodeVornMStream(broken, layout).Ok());
    EXPECT_FALSE(download::DecodeVornMStream(std::span<const uint8_t>(file).first(100), layout).Ok());
}

TEST(DownloadLinkTest, PercentNeverDividesByZero) {
    // Nothing done out of nothing counts as complete.
    EXPECT_EQ(download::PercentText(0, 0), "100.00%");
    EXPECT_EQ(download::PercentText(1, 8), "12.50%");
    EXPECT_EQ(download::PercentText(2, 3), "66.67%");
}

TEST(DownloadLinkTest, GyroTableRegionOfTheString) {
    const std::vector<DalkJobEntry> directory = {{40, {}}};
    // A VORN-B block longer than its 500 doubles gets ten doubles of padding,
    // as a VORN-C block does.
    BinFileHeader vornB = bingen::DalkHeader({{0xE0, 8}, {0xE1, 8}, {0xFF, 4}});
    ASSERT_TRUE(CompleteDalkHeader(vornB, directory, {0, {}, 12.5f, 620}).Ok());
    EXPECT_EQ(vornB.dalk.gyroRegionSize, (620 + 10) * 8);
    BinFileHeader plainB = bingen::DalkHeader({{0xE0, 8}, {0xE1, 8}, {0xFF, 4}});
    // 120 doubles fit into the 500 of the region, which keeps its full size: 500 * 8 = 4000 bytes.
    // The longer block above takes (620 + 10) * 8 = 5040.
    ASSERT_TRUE(CompleteDalkHeader(plainB, directory, {0, {}, 12.5f, 120}).Ok());
    EXPECT_EQ(plainB.dalk.gyroRegionSize, 4000);
    // Two gyro modules would need two regions: refused, the image untouched.
    BinFileHeader both = bingen::DalkHeader({{0xE0, 8}, {0xE3, 8}, {0xFF, 4}});
    const BinFileHeader before = both;
    EXPECT_EQ(CompleteDalkHeader(both, directory, {0, {}, 12.5f, 120}).error, BinFileError::BadTableRegion);
    EXPECT_EQ(both, before);
}

} // namespace
