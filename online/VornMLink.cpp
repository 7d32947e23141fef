/*
 * Turns memory, calibration-page and rotor requests into exchanges with the tool. Memory access
 * goes through two helpers that lay out address and count and purge the port, so leftover bytes
 * are not taken for the answer. The sender reports success as nonzero, while most functions here
 * return true for failure, hence the comparisons with 0. Rotor turns bypass the sender and write
 * raw bytes to the port.
 */
#include "online/VornMLink.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "platform/Clock.h"

#include <cstring>

namespace {

constexpr int kWriteEnablePauseMs = 20;
constexpr int kTurnRepeatPauseMs = 20;
constexpr int kTurnSequenceBytes = 23;

// A memory write needs its own enable just before it; the tool forgets the
// enable after one write.
bool WriteMemory(VornMLink& link, uint16_t address, const uint8_t* bytes, uint8_t count) {
    // Room for the three header bytes and one block, so count must not exceed kToolBlockBytes; the
    // callers pass 1 or 16. Address 0x0120 with 16 bytes starts 20 01 10.
    uint8_t data[3 + kToolBlockBytes];
    data[0] = uint8_t(address & 0xFF);
    data[1] = uint8_t(address >> 8);
    data[2] = count;
    std::memcpy(data + 3, bytes, count);
    link.port.Purge();
    // Without the enable the tool drops the write while still acknowledging
    // it, so a lost enable fails the write rather than pass for one.
    if (link.senders.SendVornCommand(vornm_command::kEnableMemoryWrite, 0, nullptr, 0, nullptr) == 0)
        return true;
    // The enable and the write are separate commands; the pause and second purge come between
    // them, and no other command may, since the enable serves one write.
    link.clock.WaitMs(kWriteEnablePauseMs);
    link.port.Purge();
    return link.senders.SendVornCommand(vornm_command::kWriteMemory, 3 + count, data, 0, nullptr) == 0;
}

bool ReadMemory(VornMLink& link, uint16_t address, uint8_t count, uint8_t* reply) {
    const uint8_t data[3] = {uint8_t(address & 0xFF), uint8_t(address >> 8), count};
    link.port.Purge();
    return link.senders.SendVornCommand(vornm_command::kReadMemory, 3, data, count, reply) == 0;
}

void RequestTurn(VornMLink& link, uint8_t first, uint8_t second) {
    // Three 0xFF bytes, then ten repeats of the pair: 3 + 2 * 10 = 23. The length less three must
    // stay even, or the last pair would run past the array.
    uint8_t sequence[kTurnSequenceBytes] = {0xFF, 0xFF, 0xFF};
    for (int i = 3; i < kTurnSequenceBytes; i += 2) {
        sequence[i] = first;
        sequence[i + 1] = second;
    }
    link.port.Write(sequence, kTurnSequenceBytes);
    link.clock.WaitMs(kTurnRepeatPauseMs);
    link.port.Write(sequence, kTurnSequenceBytes);
}

} // namespace

bool ReadToolByte(VornMLink& link, uint16_t address, uint8_t* value) {
    *value = 0;
    // Read into a local, so a reply that breaks off never reaches the caller's value.
    uint8_t reply = 0;
    if (ReadMemory(link, address, 1, &reply))
        return true;
    *value = reply;
    return false;
}

bool ReadToolWord(VornMLink& link, uint16_t address, int* value) {
    *value = 0;
    // The low byte comes first: 34 12 gives 0x34 + 256 * 0x12 = 4660.
    uint8_t reply[2] = {0, 0};
    if (ReadMemory(link, address, 2, reply))
        return true;
    *value = reply[0] + 256 * reply[1];
    return false;
}

bool ReadCalibrationPage(VornMLink& link, uint8_t page, uint8_t reply[33]) {
    if (link.senders.SendVornCommand(vornm_command::kReadCalibrationPage, 1, &page,
                                     vornm_command::kCalibrationPageReply, reply) != 0)
        return false;
    // Part of a page is no page: nothing of it is kept.
    std::memset(reply, 0, vornm_command::kCalibrationPageReply);
    return true;
}

bool WriteToolByte(VornMLink& link, uint16_t address, uint8_t value) {
    return WriteMemory(link, address, &value, 1);
}

bool WriteToolBlock(VornMLink& link, uint16_t address, const uint8_t data[kToolBlockBytes]) {
    return WriteMemory(link, address, data, kToolBlockBytes);
}

// Here true means success, the reverse of the other writes. The page number precedes the 32 data
// bytes, making 33, and a completed exchange still counts as refused unless the tool answers 1.
bool WriteCalibrationPage(VornMLink& link, uint8_t page, const uint8_t data[kCalibrationPageBytes]) {
    uint8_t frame[1 + kCalibrationPageBytes];
    frame[0] = page;
    std::memcpy(frame + 1, data, kCalibrationPageBytes);
    link.port.Purge();
    uint8_t reply = 0;
    if (link.senders.SendVornCommand(vornm_command::kWriteCalibrationPage, 1 + kCalibrationPageBytes, frame,
                                     1, &reply) == 0)
        return false;
    return reply == 1;
}

int StartSampleStream(VornMLink& link) {
    return link.senders.SendVornCommand(vornm_command::kStartSampleStream, 0, nullptr, 0, nullptr);
}

// The two bytes of each pair are complements (0x6F + 0x90 = 0xFF), as are those for the other
// position.
void RequestTurnToPos0(VornMLink& link) {
    RequestTurn(link, 0x6F, 0x90);
}

void RequestTurnToPos180(VornMLink& link) {
    RequestTurn(link, 0x70, 0x8F);
}
