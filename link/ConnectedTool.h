#pragma once

#include <array>
#include <cstdint>
#include <span>

struct DalkHeadInfo;
struct ToolConnectionResult;
struct VornMInfo;

// What Tool Connection read of the interface box and the tool behind it,
// kept until the next connection: the features that program, download or
// run a session with the tool read it here and write back what they change
// on the tool. The application owns the one the program runs with; tests
// make their own.
class ConnectedTool {
public:
    static constexpr int kAddressMapBytes = 13;
    static constexpr int kToolInfoBytes = 320;
    static constexpr int kJobDirectoryBytes = 256;
    static constexpr int kAxisRecordBytes = 8;

    // --- Taking over a connection's reads ---
    // The box's interface mode, and a DALK box's register map and transfer
    // sizes, as soon as they are known. A DALK-B head has no firmware byte.
    void TakeBoxSettings(const ToolConnectionResult& result);
    // A DALK head read through: identity, registers, clock, the tool
    // information image and the job directory (cut to the directory's room).
    void TakeDalkRead(const DalkHeadInfo& info);
    // A VORN-M read through; the tool is connected from then on.
    void TakeVornMRead(const VornMInfo& info);
    // Start-up: no tool information, no jobs, no VORN-M.
    void Forget();
    // An online session lost its link: the tool counts as not connected,
    // and the next session asks for Tool Connection first.
    void LinkLost();

    // --- Queries ---
    // 0 for an index outside the map.
    uint8_t AddressMapEntry(int index) const;
    std::span<uint8_t> JobDirectory() { return m_jobDirectory; }
    std::span<const uint8_t> JobDirectory() const { return m_jobDirectory; }
    // The end block of the first DALK job (0 while the memory is empty).
    uint16_t FirstJobEndBlock() const { return uint16_t(m_jobDirectory[0] | m_jobDirectory[1] << 8); }
    // Bytes of the job directory the head's erase empties.
    int TransferBlockSize() const { return m_jobDirectorySize; }
    // The directory block and the job slot of a box kind, in bytes.
    void SetTransferSizes(int directoryBytes, int slotBytes);
    // Held to 0..255, as the tool counts them.
    void SetJobCount(int jobs);

    // --- The facts ---
    // 1 DALK-B, 2 DALK-C, 3 VORN-M.
    uint8_t m_interfaceMode = 0;
    std::array<uint8_t, kAddressMapBytes> m_boxAddressMap{};
    uint8_t m_jobDirectorySize = 0;
    uint8_t m_jobSlotBytes = 0;
    uint8_t m_vornMConnected = 0;
    bool m_vornMLinkLost = false;
    // The header image: module map, head registers and, once the download
    // prepared it, the calibration part.
    std::array<uint8_t, kToolInfoBytes> m_toolInfo{};
    int m_toolInfoLength = 0;
    std::array<uint8_t, kJobDirectoryBytes> m_jobDirectory{};
    uint8_t m_jobCount = 0;
    // Seconds; the programming dialog writes back what it read of the head.
    uint16_t m_initialDelay = 0;
    uint16_t m_totalSamplingTime = 0;
    uint8_t m_subsampleCode = 0;
    uint16_t m_canErrors = 0;
    std::array<uint8_t, 6> m_toolClock{};
    // The two axis records a VORN-M gives at connection.
    std::array<uint8_t, kAxisRecordBytes> m_axisRecordA{};
    std::array<uint8_t, kAxisRecordBytes> m_axisRecordB{};
    int m_toolSerial = 0;
    int m_toolFirmware = 0;
};
