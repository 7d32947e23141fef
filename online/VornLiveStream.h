#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class Port;
struct VornMLink;

// One frame of the VORN-M's sample stream: a VORN frame of 35 payload bytes
// (AA 23 DC, payload, checksum, BB) that the tool sends unasked about 15
// times a second while it streams.
struct VornLiveFrame {
    static constexpr int kBytes = 40;
    static constexpr uint8_t kStart = 0xAA;
    static constexpr uint8_t kLength = 0x23;
    static constexpr uint8_t kLengthComplement = 0xDC;
    static constexpr uint8_t kEnd = 0xBB;
    static constexpr uint8_t kStatusKind = 1;

    std::array<uint8_t, kBytes> bytes{};

    // Start, length, complement, checksum and end byte all hold.
    static bool IsValid(const uint8_t* frame);

    uint16_t BatteryCount() const { return U16(3); }
    uint16_t CurrentCount() const { return U16(9); }
    uint16_t RotorWord() const { return U16(11); }
    // A status frame carries the supply and the rotor only.
    bool IsStatus() const { return bytes[13] == kStatusKind; }
    // Rates and accelerations in the converter's units (2500 per 2^23 counts);
    // the x and y gyros are mounted reversed.
    double RateX() const { return -OffsetBinary(14) * kScale; }
    double AccelX() const { return OffsetBinary(17) * kScale; }
    double RateY() const { return -OffsetBinary(22) * kScale; }
    double AccelY() const { return OffsetBinary(25) * kScale; }
    double RateZ() const;
    double AccelZ() const { return OffsetBinary(33) * kScale; }
    // Each word carries one of two temperatures: A the accelerometer's
    // (above 0x8000) or gyro 3's, B gyro 1's (above 0x8000) or gyro 2's.
    uint16_t TemperatureWordA() const { return U16(28); }
    uint16_t TemperatureWordB() const { return U16(36); }

    static constexpr double kScale = 2500.0 / 8388608.0;

private:
    uint16_t U16(int at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    uint32_t U24(int at) const { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16); }
    double OffsetBinary(int at) const { return double(int32_t(U24(at)) - 0x800000); }
};

// Where the stream's bytes wait until whole frames are found in them.
struct VornReceiveRing {
    static constexpr int kBytes = 10000;
    std::array<uint8_t, kBytes> data{};
    int writePos = 0; // where the next byte received goes
    int readPos = 0;  // the oldest byte not yet consumed
    int count = 0;    // bytes not yet consumed
    void Clear() { writePos = readPos = count = 0; }
};

// The VORN-M's live sample stream as the online session takes it in: every
// tick reads what has come, finds the whole frames, decodes them, keeps the
// supply and rotor displays and appends each sample to the histories the
// live attitude and the stations are computed from. Everything lives in
// fixed arrays: a frame costs no allocation.
class VornLiveStream {
public:
    static constexpr int kHistory = 5000;
    static constexpr int kCurrentAverage = 15;
    // More waiting than the ring holds means the stream ran unread for long:
    // what waits is stale and thrown away.
    static constexpr int kPurgeAbove = VornReceiveRing::kBytes;
    static constexpr int kSamplingAbove = 200;
    static constexpr int kLowRateAbove = 20;
    static constexpr double kStartTemperature = 30.0;

    VornLiveStream();

    // What the session's opening resets: the carried temperatures and the
    // current average (its first value shows unaveraged).
    void ResetOnOpen();

    // Purges the port, starts the stream and empties the ring.
    void StartSampling(VornMLink& link);
    // Stops the stream (FF 33 CC three times, 20 ms apart, then a purge).
    void StopSampling(VornMLink& link);

    // One tick of the stream timer: reads what waits (at most what the ring
    // has room for) and decodes every whole frame; fewer than 40 bytes stay.
    void Tick(Port& port);
    // Finds, checks and decodes the frames in the ring.
    void Drain();
    // Decodes one frame that has been checked.
    void Decode(const VornLiveFrame& frame);

    // Called after every sample frame is stored (the live attitude).
    std::function<void(const VornLiveStream&)> onSample;

    // The link state ("Sampling", "Low RX Rate", "Com is lost", "Not sampling").
    const char* LinkStateText() const { return m_linkState; }
    std::string BatteryText() const;
    std::string CurrentText() const;
    // "-" while the two rotor references are equal.
    std::string RotorText() const;
    double BatteryVolts() const { return m_batteryVolts; }
    double CurrentShown() const { return m_currentShown; }

    VornReceiveRing m_ring;
    int m_rxBytes = 0;

    std::array<std::array<double, kHistory>, 3> m_accelHistory{};
    std::array<double, kHistory> m_accelTempHistory{};
    std::array<double, kHistory> m_rotorHistory{};
    int m_accelIndex = 0;
    std::array<std::array<double, kHistory>, 3> m_gyroHistory{};
    std::array<std::array<double, kHistory>, 3> m_gyroTempHistory{};
    int m_gyroIndex = 0;

    double m_accelTempLast = kStartTemperature;
    std::array<double, 3> m_gyroTempLast{kStartTemperature, kStartTemperature, kStartTemperature};

    int m_rotorWord = 0;
    float m_rotorAngle = 0.0f;
    int m_rotorRefPos0 = 0;
    int m_rotorRefPos180 = 0;

    std::array<double, kCurrentAverage> m_currentAverage{};
    int m_currentPos = 0;
    bool m_currentFill = true;

    int m_cmFrames = 0;
    bool m_bSampling = false;

private:
    const char* m_linkState = "Not sampling";
    double m_batteryVolts = 0.0;
    double m_currentShown = 0.0;
    bool m_rotorShown = false;
};
