/*
 * Receives the tool's sample stream and turns it into histories and display values. Tick moves
 * waiting bytes from the port into a ring, Drain cuts valid frames out of it, and Decode updates
 * the rotor, supply, acceleration, rate and temperature values. Frames may arrive split over
 * several ticks, so an incomplete one stays in the ring until its rest comes in. Status frames
 * update only the rotor and supply values; other frames also advance the histories and call
 * onSample.
 */
#include "online/VornLiveStream.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/VornMLink.h"
#include "toolmodel/ModuleConstants.h"
#include "toolmodel/VornMSupply.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRing = VornReceiveRing::kBytes;
constexpr int kFrame = VornLiveFrame::kBytes;
constexpr uint16_t kUpperHalf = 0x8000;

// One decimal and the unit, as the displays show them.
std::string OneDecimal(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f %s", value, unit);
    return text;
}

// 0xFF, the payload and the checksum add up to a multiple of 256.
bool PayloadSumsRight(const uint8_t* frame) {
    // Starting at 0xFF means an all-zero payload needs the checksum 0x01. The length bytes are
    // left out of the sum because IsValid compares them with fixed values.
    unsigned sum = 0xFF;
    for (int i = 3; i < kFrame - 1; ++i)
        sum += frame[i];
    return uint8_t(sum) == 0;
}

} // namespace

bool VornLiveFrame::IsValid(const uint8_t* frame) {
    return frame[0] == kStart && frame[kBytes - 1] == kEnd && frame[1] == kLength &&
           frame[2] == kLengthComplement && PayloadSumsRight(frame);
}

double VornLiveFrame::RateZ() const {
    // Two's complement, but 0x800000 itself counts as positive.
    int32_t s = int32_t(U24(30));
    // Takes 2^24 off the upper half of the range, so 0xFFFFFF becomes -1 before scaling.
    if (s > 0x800000)
        s -= 0x1000000;
    return s * kScale;
}

VornLiveStream::VornLiveStream() {
    ResetOnOpen();
}

void VornLiveStream::ResetOnOpen() {
    m_accelTempLast = kStartTemperature;
    m_gyroTempLast.fill(kStartTemperature);
    // Makes the next frame fill the whole current average, so no readings from before the reset
    // are mixed in.
    m_currentFill = true;
}

void VornLiveStream::StartSampling(VornMLink& link) {
    // Purged before the stream is started, so leftover bytes are dropped without losing the first
    // new frames.
    link.port.Purge();
    StartSampleStream(link);
    m_bSampling = true;
    m_ring.Clear();
}

void VornLiveStream::StopSampling(VornMLink& link) {
    link.senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    m_bSampling = false;
    m_linkState = "Not sampling";
}

void VornLiveStream::Tick(Port& port) {
    int waiting = port.BytesInQueue();
    if (waiting > kSamplingAbove)
        m_linkState = "Sampling";
    else if (waiting > kLowRateAbove)
        m_linkState = "Low RX Rate";
    else
        m_linkState = "Com is lost";
    // A backlog this large is thrown away, not decoded. Bytes already in the ring stay, and the
    // frame checks in Drain have to find the next frame start after the gap.
    if (waiting > kPurgeAbove) {
        port.Purge();
        return;
    }
    // Never past the oldest unconsumed byte: what does not fit waits at the
    // port for the next tick.
    const int room = kRing - m_ring.count;
    if (waiting > room)
        waiting = room;
    while (waiting > 0) {
        // One read may not run over the end of the array, so a block that wraps is fetched in two
        // reads, the second starting at index 0.
        const int chunk = waiting < kRing - m_ring.writePos ? waiting : kRing - m_ring.writePos;
        const int got = port.Read(m_ring.data.data() + m_ring.writePos, chunk);
        if (got <= 0)
            break;
        m_ring.writePos = (m_ring.writePos + got) % kRing;
        m_ring.count += got;
        m_rxBytes += got;
        waiting -= got;
        // A short read means the port has no more to give now; the rest is left for the next tick.
        if (got < chunk)
            break;
    }
    Drain();
}

void VornLiveStream::Drain() {
    VornLiveFrame frame;
    const uint8_t* data = m_ring.data.data();
    while (m_ring.count >= kFrame) {
        int r = m_ring.readPos;
        const int last = r + kFrame - 1 < kRing ? r + kFrame - 1 : r + kFrame - 1 - kRing;
        // Compares just the two marker bytes first, which spares the copy and the checksum for
        // most misaligned positions.
        if (data[r] != VornLiveFrame::kStart || data[last] != VornLiveFrame::kEnd) {
            m_ring.readPos = r + 1 == kRing ? 0 : r + 1;
            --m_ring.count;
            continue;
        }
        if (r + kFrame <= kRing) {
            std::memcpy(frame.bytes.data(), data + r, kFrame);
        } else {
            // The frame wraps: its first part lies at the end of the ring and the remainder at
            // index 0.
            const int tail = kRing - r;
            std::memcpy(frame.bytes.data(), data + r, size_t(tail));
            std::memcpy(frame.bytes.data() + tail, data, size_t(kFrame - tail));
        }
        if (!VornLiveFrame::IsValid(frame.bytes.data())) {
            // Skips one byte, not a whole frame, since a start byte inside the data may have been
            // mistaken for a frame start and the real one may follow within it.
            m_ring.readPos = r + 1 == kRing ? 0 : r + 1;
            --m_ring.count;
            continue;
        }
        r += kFrame;
        // The frame is released before it is decoded, so the ring is already consistent when
        // onSample runs.
        m_ring.readPos = r >= kRing ? r - kRing : r;
        m_ring.count -= kFrame;
        Decode(frame);
    }
}

void VornLiveStream::Decode(const VornLiveFrame& frame) {
    m_rotorWord = frame.RotorWord();
    // Equal references would divide by zero: the angle keeps its last value.
    m_rotorShown = m_rotorRefPos180 != m_rotorRefPos0;
    // Interpolates between the two reference counts using the low 12 bits. With references 1000
    // and 3000, a count of 2000 gives 90 degrees and 500 gives -45; the angle is not wrapped.
    if (m_rotorShown)
        m_rotorAngle = float(double((m_rotorWord & 0x0FFF) - m_rotorRefPos0) /
                             double(m_rotorRefPos180 - m_rotorRefPos0) * 180.0);
    // A status frame writes this slot too but does not advance the index, so the next frame
    // overwrites it.
    m_rotorHistory[size_t(m_accelIndex)] = m_rotorAngle;

    m_batteryVolts = vornm_supply::BatteryVolts(frame.BatteryCount());

    const double current = vornm_supply::CurrentMilliamps(frame.CurrentCount());
    // The first value goes into every slot, so the sum can be divided by the full slot count from
    // the start. Later values replace the oldest one.
    if (m_currentFill) {
        m_currentAverage.fill(current);
        m_currentFill = false;
        m_currentShown = current;
    } else {
        m_currentAverage[size_t(m_currentPos)] = current;
        m_currentPos = m_currentPos + 1 == kCurrentAverage ? 0 : m_currentPos + 1;
        double sum = 0.0;
        for (double c : m_currentAverage)
            sum += c;
        m_currentShown = sum / kCurrentAverage;
    }

    if (frame.IsStatus())
        return;
    ++m_cmFrames;

    const size_t a = size_t(m_accelIndex);
    m_accelHistory[0][a] = frame.AccelX();
    m_accelHistory[1][a] = frame.AccelY();
    m_accelHistory[2][a] = frame.AccelZ();
    const uint16_t wordA = frame.TemperatureWordA();
    // The word carries one of two temperatures, told apart by its size; values above 0x8000 have
    // that offset removed. The temperature not sent keeps its last value, so each history still
    // gets an entry per frame.
    if (wordA > kUpperHalf)
        m_accelTempLast = module::DiodeTemperature(wordA - double(kUpperHalf));
    else
        m_gyroTempLast[2] = module::GyroZTemperature(wordA);
    m_accelTempHistory[a] = m_accelTempLast;
    m_accelIndex = m_accelIndex + 1 == kHistory ? 0 : m_accelIndex + 1;

    const size_t g = size_t(m_gyroIndex);
    m_gyroHistory[0][g] = frame.RateX();
    m_gyroHistory[1][g] = frame.RateY();
    m_gyroHistory[2][g] = frame.RateZ();
    const uint16_t wordB = frame.TemperatureWordB();
    if (wordB > kUpperHalf)
        m_gyroTempLast[0] = module::DiodeTemperature(wordB - double(kUpperHalf));
    else
        m_gyroTempLast[1] = module::DiodeTemperature(wordB);
    for (size_t k = 0; k < 3; ++k)
        m_gyroTempHistory[k][g] = m_gyroTempLast[k];
    m_gyroIndex = m_gyroIndex + 1 == kHistory ? 0 : m_gyroIndex + 1;

    // Called after both indices have moved on, so the newest sample lies one slot behind them,
    // wrapping at 0.
    if (onSample)
        onSample(*this);
}

std::string VornLiveStream::BatteryText() const {
    return OneDecimal(m_batteryVolts, "V");
}

std::string VornLiveStream::CurrentText() const {
    return OneDecimal(m_currentShown, "mA");
}

std::string VornLiveStream::RotorText() const {
    return m_rotorShown ? OneDecimal(double(m_rotorAngle), "deg") : std::string("-");
}
