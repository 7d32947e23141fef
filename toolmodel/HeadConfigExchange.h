#pragma once

#include "toolmodel/ProgramSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ProgramHost;

// The three exchanges of the programming dialog with a DALK memory head:
// read its configuration, write one, and set its clock. Each is a run of
// framed DALK commands, every one checked; the first failure is posted with
// its code and ends the run (what was done before it stays). Each run builds
// a plain-text report and posts it to the messages window's log.
class HeadConfigExchange {
public:
    // Head cell indices into the box's address map.
    enum Cell : int {
        kDelayLow = 0,
        kDelayHigh = 1,
        kSamplingLow = 2,
        kSamplingHigh = 3,
        kSubsample = 4,
        kLastError = 8,
        kLastErrorDetail = 9,
        kSyncFlag = 10,
        kErrorDisable = 11,
    };
    // The VORN-C station parameter cells p0..p6 (the eighth is not used) and
    // its error-disable cell; the same behind both boxes.
    static const std::array<uint8_t, 8> kDalkRegAddresses;
    static constexpr uint8_t kVornCErrorCell = 0xF6;
    static constexpr uint8_t kSyncFlagLacking = 0xA5;
    // From this head firmware on the head keeps a tool command.
    static constexpr int kCommandFrameFirmware = 0x21;
    // Module-map blocks a write can carry: two bytes each in a DALK frame,
    // and no more than the head's 32-byte map holds.
    static constexpr int kMaxMapBlocks = 14;
    // How long the clock's six bytes may take: the link's read time-out.
    static constexpr int kClockWaitMs = 1000;

    // Hooks into the dialog: show the members in the controls, and take the
    // modules read from the head (names, head excluded) to reconcile the
    // session tool string.
    struct Hooks {
        std::function<void()> showMembers;
        std::function<void(const std::vector<std::string>& moduleNames)> reconcileSession;
    };

    // The blocks a tool-string list occupies on the bus: {bus address, length}
    // in string order, 8 bytes at most each.
    struct MapBlock {
        uint8_t address;
        uint8_t length;
        uint8_t owner; // the bus address of the module the block belongs to
    };
    struct ModuleMapPlan {
        std::vector<MapBlock> blocks;
        int moduleCount = 0;
        std::string text; // "ToolString: DALK - ..."
    };
    static ModuleMapPlan PlanModuleMap(const std::vector<std::string>& toolStringList);

    // "Time: hh:mm:ss  dd/mm/20yy " from the six clock bytes.
    static std::string ClockText(const uint8_t clock[6]);

    HeadConfigExchange(ProgramHost& host, Hooks hooks = {}, int clockWaitMs = kClockWaitMs);

    // Reads the head into s and rebuilds the host's tool string from the
    // head's module map. True when the whole read went through.
    bool Read(ProgramSettings& s);
    // Programs s into the head after the operator's confirmations. True when
    // the whole configuration was written (the caller then reads it back).
    bool Send(ProgramSettings& s);
    // Sets the head's clock to the host's local time and reads it back.
    bool Synchronize(ProgramSettings& s);

    // The last run's report.
    const std::string& Report() const { return m_report; }

private:
    bool Fail(int code, unsigned stringId);
    bool ReadCell(uint8_t cell, uint8_t* value, int failCode, bool purge = true);
    // A command the head acknowledges with BA; noReply and noAck are the
    // failure codes.
    bool SendAcked(uint8_t command, const uint8_t* data, int length, int noReply, int noAck,
                   bool purge = true, bool pause = true);
    bool WriteCell(uint8_t cell, uint8_t value, int noReply, int noAck, bool purge = true);
    // 0x8A and the six clock bytes, awaited within the clock wait.
    bool ReadClock(ProgramSettings& s);
    bool Validate(const ProgramSettings& s, const ModuleMapPlan& plan);
    std::string CommandNameOf(const std::array<uint8_t, kCommandFrameBytes>& frame);
    void Show();

    ProgramHost& m_host;
    Hooks m_hooks;
    int m_clockWaitMs;
    std::string m_report;
};
