/*
 * Copies what a connection read into one lasting record of the box and the tool. TakeBoxSettings
 * comes first, because TakeDalkRead looks at the interface mode it stores; then the read that fits
 * the tool fills in the rest. Counts and sizes are narrowed to bytes on the way in.
 */
#include "link/ConnectedTool.h"

#include "link/ConnectionExchanges.h"
#include "link/DalkHeadRead.h"
#include "link/VornMInfoRead.h"

#include <algorithm>

void ConnectedTool::TakeBoxSettings(const ToolConnectionResult& result) {
    m_interfaceMode = uint8_t(result.interfaceMode);
    // Any other box leaves the register map and transfer sizes of the previous connection in
    // place.
    if (result.dalkBox) {
        m_boxAddressMap = result.addressMap;
        m_jobDirectorySize = uint8_t(result.jobDirectorySize);
        m_jobSlotBytes = uint8_t(result.jobSlotBytes);
    }
    if (result.interfaceMode == DalkHeadRead::kDalkBInterface)
        m_toolFirmware = 0;
}

void ConnectedTool::TakeDalkRead(const DalkHeadInfo& info) {
    m_jobDirectorySize = uint8_t(info.jobDirectorySize);
    m_jobSlotBytes = uint8_t(info.jobSlotBytes);
    // The serial number is taken over in DALK-C mode alone; otherwise m_toolSerial keeps its
    // value.
    if (m_interfaceMode == DalkHeadRead::kDalkCInterface)
        m_toolSerial = info.toolSerial;
    m_toolFirmware = info.toolFirmware;
    m_initialDelay = info.initialDelay;
    m_totalSamplingTime = info.totalSamplingTime;
    m_canErrors = info.canErrors;
    m_toolClock = info.toolClock;
    m_toolInfo = info.toolInfo;
    m_toolInfoLength = info.toolInfoLength;
    // Zeroed first so that a shorter directory leaves no entries of the previous tool behind its
    // end.
    m_jobDirectory.fill(0);
    std::copy_n(info.jobDirectory.begin(), std::min(info.jobDirectory.size(), m_jobDirectory.size()),
                m_jobDirectory.begin());
    m_jobCount = uint8_t(info.jobCount);
}

void ConnectedTool::TakeVornMRead(const VornMInfo& info) {
    m_toolSerial = info.toolSerial;
    m_toolFirmware = info.toolFirmware;
    m_initialDelay = info.initialDelay;
    m_totalSamplingTime = info.totalSamplingTime;
    m_toolClock = info.toolClock;
    m_jobDirectorySize = uint8_t(info.jobDirectorySize);
    m_jobDirectory.fill(0);
    static_assert(VornMInfo::kJobDirectoryBytes <= kJobDirectoryBytes);
    std::copy(info.jobDirectory.begin(), info.jobDirectory.end(), m_jobDirectory.begin());
    m_jobCount = uint8_t(info.jobCount);
    m_axisRecordA = info.axisRecordA;
    m_axisRecordB = info.axisRecordB;
    m_vornMConnected = info.connected ? 1 : 0;
}

void ConnectedTool::Forget() {
    m_toolInfo.fill(0);
    m_jobCount = 0;
    m_vornMConnected = 0;
}

void ConnectedTool::LinkLost() {
    m_vornMConnected = 0;
    m_vornMLinkLost = true;
}

uint8_t ConnectedTool::AddressMapEntry(int index) const {
    return index >= 0 && index < kAddressMapBytes ? m_boxAddressMap[size_t(index)] : 0;
}

void ConnectedTool::SetTransferSizes(int directoryBytes, int slotBytes) {
    m_jobDirectorySize = uint8_t(directoryBytes);
    m_jobSlotBytes = uint8_t(slotBytes);
}

void ConnectedTool::SetJobCount(int jobs) {
    // Clamped before the cast, which would otherwise wrap: 300 jobs become 255, not 44.
    m_jobCount = uint8_t(std::clamp(jobs, 0, 255));
}

// The whole-array assignments in the Take methods need equal sizes on both sides.
static_assert(ConnectedTool::kAddressMapBytes == DalkHeadRead::kAddressMapBytes);
static_assert(ConnectedTool::kToolInfoBytes == DalkHeadInfo::kToolInfoBytes);
