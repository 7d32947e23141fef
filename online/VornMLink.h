#pragma once

#include <cstdint>

class Clock;
class LinkSenders;
class Port;

// What the VORN-M access functions talk through: the port, the clock their
// pauses run on and the framed sender on that port. The functions hold no
// state of their own; the online session, the programming dialog and the
// calibration transfer each hand in the application's three.
struct VornMLink {
    Port& port;
    Clock& clock;
    LinkSenders& senders;
};

// VORN-M command codes.
namespace vornm_command {
constexpr uint8_t kCloseStep = 3;
constexpr uint8_t kViduOff = 30;
constexpr uint8_t kBatteryStatus = 49;
constexpr uint8_t kReadClock = 54;
constexpr uint8_t kSetClock = 55;
constexpr uint8_t kReadViduWord = 80;
constexpr uint8_t kRotorPosition = 81;
constexpr uint8_t kTurnRotor = 84;
constexpr uint8_t kRotorReferences = 85;
constexpr uint8_t kDetectVidu = 102;
constexpr uint8_t kReadCalibrationPage = 105;
constexpr uint8_t kWriteCalibrationPage = 106;
constexpr uint8_t kResetJobs = 113;
constexpr uint8_t kStartJob = 119;
constexpr uint8_t kStartSampleStream = 120;
constexpr uint8_t kViduOn = 140;
constexpr uint8_t kReadMemory = 161;
constexpr uint8_t kWriteMemory = 162;
constexpr uint8_t kEnableMemoryWrite = 163;

// Reply lengths of the commands that answer.
constexpr int kBatteryStatusReply = 8;
constexpr int kClockReply = 6;
constexpr int kViduWordReply = 2;
constexpr int kRotorPositionReply = 2;
constexpr int kRotorReferencesReply = 8;
constexpr int kDetectViduReply = 9;
constexpr int kCalibrationPageReply = 33;

// Selectors of command 80 (sent as 1, 2, selector).
constexpr uint8_t kSelectRotorState = 0x30;
constexpr uint8_t kSelectToolFaceOffset = 0x34;

// Targets of command 84 and of the turn requests made while streaming.
constexpr uint8_t kTargetPos0 = 0;
constexpr uint8_t kTargetPos180 = 2;
} // namespace vornm_command

// Tool memory addresses.
namespace vornm_address {
constexpr uint16_t kSerialNumber = 0x00;
// Read and thrown away before every read of the serial number.
constexpr uint16_t kSerialPrime = 0x01;
constexpr uint16_t kConfigWord = 0x20;
constexpr uint16_t kAxisRecords = 0x40; // two 8-byte records, 0x40-0x4F
constexpr int kAxisRecordBytes = 8;
} // namespace vornm_address

// The rotor word of the status reads and the live stream: the top four bits
// are nonzero while the rotor turns, the low twelve are its position count.
constexpr int kRotorCountMask = 0x0FFF;
constexpr int kRotorStateMask = 0xF000;

// A little-endian word of a reply.
inline uint16_t ReplyWord(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

constexpr int kCalibrationPageBytes = 32;
constexpr int kToolBlockBytes = 16;

// Memory and calibration-page access. Every function but WriteCalibrationPage
// returns true when it failed; an exchange counts only when it went through
// whole (every echo, the acknowledgement and every reply byte), and a failed
// read leaves its output 0. None of them retries or reports: the callers
// decide what a failure means.
bool ReadToolByte(VornMLink& link, uint16_t address, uint8_t* value);
bool ReadToolWord(VornMLink& link, uint16_t address, int* value);
// The 33 reply bytes of a page read (the first is not part of the page);
// all zero when the exchange failed.
bool ReadCalibrationPage(VornMLink& link, uint8_t page, uint8_t reply[33]);
bool WriteToolByte(VornMLink& link, uint16_t address, uint8_t value);
bool WriteToolBlock(VornMLink& link, uint16_t address, const uint8_t data[kToolBlockBytes]);
// True only when the tool took the page (its one reply byte is 1).
bool WriteCalibrationPage(VornMLink& link, uint8_t page, const uint8_t data[kCalibrationPageBytes]);
// The sender's result: nonzero when the command went through.
int StartSampleStream(VornMLink& link);

// Rotor turns asked for while the tool streams: no frame, no reply, the raw
// sequence written twice. Command 84 is for a tool that is not streaming.
void RequestTurnToPos0(VornMLink& link);
void RequestTurnToPos180(VornMLink& link);
