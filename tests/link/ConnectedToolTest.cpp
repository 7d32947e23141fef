// What Tool Connection leaves of the tool: the reads are taken over within
// the owner's fixed room, whatever lengths the link gave.

#include "link/ConnectedTool.h"
#include "link/ConnectionExchanges.h"
#include "link/DalkHeadRead.h"
#include "link/VornMInfoRead.h"

#include <gtest/gtest.h>

#include <vector>

namespace connectedtooltest {

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ConnectedTool, DalkDirectoryIsCutToItsRoomAndAShortOneClearsTheRest) {
    ConnectedTool tool;
    // The interface mode decides whether TakeDalkRead takes over the serial, so it is set before
    // each read.
    tool.m_interfaceMode = DalkHeadRead::kDalkCInterface;
    DalkHeadInfo longRead;
    // 40 bytes more than the room: the copy has to stop at kJobDirectoryBytes.
    longRead.jobDirectory.assign(ConnectedTool::kJobDirectoryBytes + 40, 0x5A);
    longRead.toolSerial = 17;
    tool.TakeDalkRead(longRead);
    EXPECT_EQ(Bytes(tool.m_jobDirectory.begin(), tool.m_jobDirectory.end()),
              Bytes(ConnectedTool::kJobDirectoryBytes, 0x5A));
    EXPECT_EQ(tool.m_toolSerial, 17);

    // A DALK-B head has no serial: the last one stays.
    tool.m_interfaceMode = DalkHeadRead::kDalkBInterface;
    DalkHeadInfo shortRead;
    shortRead.jobDirectory = {1, 2, 3};
    shortRead.toolSerial = 99;
    tool.TakeDalkRead(shortRead);
    // Zeros after the three bytes prove that nothing of the earlier 0x5A directory is left.
    Bytes expected{1, 2, 3};
    expected.resize(ConnectedTool::kJobDirectoryBytes, 0);
    EXPECT_EQ(Bytes(tool.m_jobDirectory.begin(), tool.m_jobDirectory.end()), expected);
    EXPECT_EQ(tool.m_toolSerial, 17);
    // The end block is read low byte first from the start of the directory: 1 and 2 give 0x0201.
    EXPECT_EQ(tool.FirstJobEndBlock(), 0x0201);
}

TEST(ConnectedTool, BoxSettingsAddressMapAndCountsStayInRange) {
    ConnectedTool tool;
    // A leftover value, to show that the box settings of a DALK-B clear it.
    tool.m_toolFirmware = 0x21;
    ToolConnectionResult box;
    box.interfaceMode = DalkHeadRead::kDalkBInterface;
    box.dalkBox = true;
    box.addressMap = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 11, 12};
    box.jobDirectorySize = 48;
    tool.TakeBoxSettings(box);
    EXPECT_EQ(tool.m_toolFirmware, 0) << "a DALK-B head has no firmware byte";
    EXPECT_EQ(tool.TransferBlockSize(), 48);
    // The map has 13 entries, so 0 and 12 are its ends; an index just outside, -1 or 13, gives 0
    // and reads no memory beyond it.
    for (const auto& [index, entry] : {std::pair{0, 9}, {12, 12}, {-1, 0}, {13, 0}})
        EXPECT_EQ(tool.AddressMapEntry(index), entry) << index;

    // The count is held between 0 and 255: -4 becomes 0 and 300 becomes 255.
    for (const auto& [jobs, kept] : {std::pair{3, 3}, {-4, 0}, {300, 255}}) {
        tool.SetJobCount(jobs);
        EXPECT_EQ(tool.m_jobCount, kept) << jobs;
    }
}

TEST(ConnectedTool, VornMReadConnectsUntilTheLinkIsLost) {
    ConnectedTool tool;
    VornMInfo info;
    info.connected = true;
    info.jobCount = 2;
    info.axisRecordA = {1, 2, 3, 4, 5, 6, 7, 8};
    tool.TakeVornMRead(info);
    EXPECT_EQ(tool.m_vornMConnected, 1);
    EXPECT_EQ(tool.m_axisRecordA, info.axisRecordA);
    // A lost link clears the connected flag and raises a separate one, so the two states can be
    // told apart.
    tool.LinkLost();
    EXPECT_EQ(tool.m_vornMConnected, 0);
    EXPECT_TRUE(tool.m_vornMLinkLost);
}

} // namespace

} // namespace connectedtooltest
