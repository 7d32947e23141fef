#pragma once

#include "link/ConnectionProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class LinkSenders;
class MessageSink;
class Port;

// What the tool-string container made of the head's module map, the head
// itself appended last.
struct DalkToolString {
    // Bus address and record length of each module, in string order.
    std::vector<std::pair<uint8_t, uint8_t>> modules;
    int slotCount = 0;  // modules counted by their 8-byte map blocks
    int recordSize = 0; // bytes of one memory record of the whole string
    // False when the map fits no tool string (the container has said why):
    // the connection cannot go on with it.
    bool valid = true;
};

// What a DALK head tells at connection, ready for the application to take
// over. Fields past the point where a read failed keep these defaults.
struct DalkHeadInfo {
    static constexpr int kMapBytes = 32;
    static constexpr int kToolInfoBytes = 320;
    static constexpr int kJobEntryBytes = 8;
    static constexpr int kMemoryPageBytes = 1056;

    int jobDirectorySize = 0; // bytes the head's directory command returns
    int jobSlotBytes = 0;     // a quarter of it is the most jobs counted
    int toolSerial = 0;       // DALK-C head only; 0 when unset
    int toolFirmware = 0;     // DALK-C head only
    std::array<uint8_t, kMapBytes> moduleMap{};
    DalkToolString toolString;
    std::array<uint8_t, kToolInfoBytes> toolInfo{};
    int toolInfoLength = 0;
    uint16_t initialDelay = 0;
    uint16_t totalSamplingTime = 0;
    uint8_t subsample = 0;
    uint16_t canErrors = 0;
    std::array<uint8_t, 6> toolClock{};
    std::vector<uint8_t> jobDirectory;
    int jobCount = 0;
    int64_t allocatedSamples = 0;
    float telemetryErrors = 0.0f; // percent
    uint8_t lastStatus = 0;
    // Set once the whole read has gone through.
    bool complete = false;

    // The connection report: its text lines and its fields.
    std::string reportText;
    std::string recordedJobs;
    std::string allocatedSamplesText;
};

// The DALK head read of the tool connection (DALK-B and DALK-C boxes): the
// head's identity, module map, registers, clock, job directory and the
// status of its last connection, each exchange failure reported to the
// operator and ending the read. Turning the module map into a tool string is
// the container's work, handed in as a hook.
class DalkHeadRead {
public:
    struct Hooks {
        // Rebuilds the tool string from the 32-byte module map and appends
        // the head; what it made goes into the report and the figures.
        std::function<DalkToolString(const std::array<uint8_t, DalkHeadInfo::kMapBytes>& map)>
            buildToolString;
        // The name of the module type with this bus address; empty for none.
        std::function<std::string(uint8_t address)> moduleName;
    };

    // Head-register address map entries the read uses.
    enum MapEntry {
        kDelayLow = 0,
        kDelayHigh = 1,
        kSamplingLow = 2,
        kSamplingHigh = 3,
        kSubsample = 4,
        kCanErrorsLow = 6,
        kCanErrorsHigh = 7,
        kStatus = 8,
        kStatusDetail = 9,
    };
    static constexpr int kAddressMapBytes = 13;
    static constexpr int kDalkBInterface = 1;
    static constexpr int kDalkCInterface = 2;

    DalkHeadRead(LinkSenders& senders, Port& port, MessageSink& messages, ConnectionProgress progress = {},
                 Hooks hooks = {});

    // Reads the head behind a box of interfaceMode (1 DALK-B, 2 DALK-C) whose
    // register addresses are addressMap. True when the read went through.
    bool Read(int interfaceMode, const std::array<uint8_t, kAddressMapBytes>& addressMap, DalkHeadInfo* info);

    // Counts the recorded jobs (entries with a non-zero end block, at most
    // slotBytes / 4) and normalises their time stamps in place: a byte read
    // as 0xFF becomes 1, then the month keeps its low four bits.
    static int CountJobs(std::vector<uint8_t>* directory, int slotBytes);
    // Records per memory page for a record of recordSize bytes; 0 when the
    // string has no record.
    static int RecordsPerPage(int recordSize);
    // CAN errors per sample of the recorded memory, in percent (at most 100);
    // 0 for a head alone and whenever the memory holds no sample.
    static float TelemetryErrorPercent(uint16_t canErrors, int toolCount, int slotCount, uint8_t subsample,
                                       int lastEndBlock, int recordsPerPage);

private:
    bool ReadRegister(uint8_t address, uint8_t* value);
    bool ReadBytes(uint8_t* out, int count);
    bool Fail(int code, unsigned stringId, bool closeProgress);
    // Posts the message of the last-connection status; false when a detail
    // read failed (reported).
    bool PostLastStatus(uint8_t status, const std::array<uint8_t, kAddressMapBytes>& addressMap);

    LinkSenders& m_senders;
    Port& m_port;
    MessageSink& m_messages;
    ConnectionProgress m_progress;
    Hooks m_hooks;
};
