#pragma once

#include "link/ConnectionProgress.h"

#include <array>
#include <cstdint>
#include <string>

class Clock;
class LinkSenders;
class MessageSink;
class Port;

// What a VORN-M tells of itself at connection, ready for the application to
// take over. Fields past the point where a read failed keep these defaults.
struct VornMInfo {
    static constexpr int kJobDirectoryBytes = 150;
    static constexpr int kJobEntryBytes = 15;

    int toolSerial = 0;     // first byte of the serial reply
    std::string serialText; // the report's serial: byte 1 x 1000 + byte 0
    int toolFirmware = 0;
    uint16_t versionWord = 0xFFFF; // the lowest program version the tool asks for, as stored
    bool newerProgramNeeded = false;
    uint16_t initialDelay = 0;      // seconds
    uint16_t totalSamplingTime = 0; // seconds, kept to 16 bits as the tool stores minutes
    std::array<uint8_t, 6> toolClock{};
    int jobDirectorySize = kJobDirectoryBytes;
    std::array<uint8_t, kJobDirectoryBytes> jobDirectory{};
    int jobCount = 0;
    float usedFraction = 0.0f; // of the job memory, 0 to 1
    // Mean battery-voltage count of the readings that came (0.0 with none);
    // the supply helpers of the tool model turn it into volts and charge.
    double batteryCount = 0.0;
    int batteryReadings = 0;
    std::array<uint8_t, 8> axisRecordA{};
    std::array<uint8_t, 8> axisRecordB{};
    uint16_t lastStatus = 0;
    uint16_t statusDetail = 0;
    // Set once the whole read has gone through.
    bool connected = false;

    // The connection report: its text lines and its fields.
    std::string reportText;
    std::string recordedJobs;
    std::string memoryUsage;     // percent
    std::string memoryRemaining; // hours
};

// The VORN-M tool-information read of the tool connection: identity,
// firmware, configuration, clock, job directory, battery, axis records and
// the status of the last connection, each exchange failure reported to the
// operator and ending the read.
class VornMInfoRead {
public:
    static constexpr int kBatteryReadings = 5;
    // Hours of recording a full job memory holds.
    static constexpr float kMemoryHours = 17.5f;

    VornMInfoRead(LinkSenders& senders, Port& port, Clock& clock, MessageSink& messages,
                  ConnectionProgress progress = {});

    // Reads the tool; programVersion is this program's version (major, minor,
    // patch) that the tool's requirement is held against. True when the read
    // went through; info->connected then says so too.
    bool Read(const std::array<uint8_t, 3>& programVersion, VornMInfo* info);

    // Jobs before the first entry of fifteen 0xFF bytes.
    static int CountJobs(const std::array<uint8_t, VornMInfo::kJobDirectoryBytes>& directory);
    // The part of the job memory that the last counted job ends in, 0 to 1.
    static float UsedFraction(const std::array<uint8_t, VornMInfo::kJobDirectoryBytes>& directory, int jobs);
    // Whether a tool asking for the version in versionWord needs a newer
    // program; the version asked for goes to needed (major, minor, patch).
    static bool NeedsNewerProgram(uint16_t versionWord, const std::array<uint8_t, 3>& programVersion,
                                  std::array<int, 3>* needed);
    // Posts what the tool says of its last connection (nothing for 0).
    static void PostLastStatus(MessageSink& messages, uint16_t status, uint16_t detail);

private:
    bool ReadConfig(uint16_t address, uint8_t count, uint8_t* reply);
    // Posts a failed exchange; before the directory is in, the progress window closes too.
    bool Fail(int code, unsigned stringId, bool closeProgress);
    void Pause();

    LinkSenders& m_senders;
    Port& m_port;
    Clock& m_clock;
    MessageSink& m_messages;
    ConnectionProgress m_progress;
};
