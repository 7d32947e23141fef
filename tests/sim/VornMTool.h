#pragma once

#include "Box.h"

#include "tests/kestrin/SyntheticTool.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace toolsim {

class VornMAttitudeSource;

// A VORN-M behind its box: identity, memory, clock, job directory, supply
// readings, the VIDU-M inertial module with its calibration image, the
// rotor, and the live sample stream, as the tool connection, the programming
// and the online session use them. Everything it answers can be set while it
// runs.
class VornMTool : public Tool {
public:
    static constexpr int kConfigBytes = 512;
    static constexpr int kJobDirectoryBytes = 150;
    static constexpr int kJobEntryBytes = 15;
    static constexpr int kPageBytes = 32;
    static constexpr int kImagePages = 64;
    static constexpr int kLiveFrameBytes = 40;

    // One answer to the supply command: four 16-bit counts.
    struct Supply {
        uint16_t battery = 0;
        uint16_t headVoltage = 0;
        uint16_t temperature = 0;
        uint16_t current = 0;
    };

    // What the sensors read for one frame of the live stream, as the tool
    // sends them: 24-bit converter readings (rates x and y and every
    // acceleration offset binary, rate z two's complement) and the two
    // multiplexed temperature words.
    struct LiveSample {
        uint16_t battery = 20000;
        uint16_t current = 1000;
        std::array<uint32_t, 3> rate{0x800000, 0x800000, 0};
        std::array<uint32_t, 3> accel{0x800000, 0x800000, 0x800000};
        uint16_t temperatureA = 735;
        uint16_t temperatureB = 0x4000;
    };
    // The sample of stream frame n (0 for the first after command 120).
    using SensorSource = std::function<LiveSample(int frame)>;

    // How the stream misbehaves; every N counts frames from the first.
    struct StreamFaults {
        int periodUs = 66667;       // 1/15 s; more is a slower rate
        int corruptEvery = 0;       // every Nth frame's checksum is wrong
        int strayEvery = 0;         // stray bytes follow every Nth frame
        std::vector<uint8_t> stray; // the stray bytes
        int loseByteEvery = 0;      // every Nth frame loses a byte
        int statusEvery = 0;        // every Nth frame is a status frame
        int silentAfter = -1;       // the tool falls silent after this many frames
    };

    // A tool with no configuration written (all 0xFF), no job recorded, a
    // steady supply and no calibration image.
    VornMTool();

    // Serial reply: byte 0 and byte 1 (the thousands).
    void SetSerial(uint8_t low, uint8_t thousands);
    void SetFirmware(uint16_t version);
    void SetConfigWord(uint16_t address, uint16_t value);
    void SetConfigBytes(uint16_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ConfigBytes(uint16_t address, int count);
    // second, minute, hour, day, month, year - 2000
    void SetClock(const std::array<uint8_t, 6>& clock);
    std::array<uint8_t, 6> ToolClock();
    // Job entry index with its last memory page; the other bytes stay 0.
    void SetJob(int index, uint32_t lastPage);
    // The same with the job's start (hour, minute, second, day, month,
    // year - 2000) and the VIDU-M that recorded it.
    void SetJob(int index, uint32_t lastPage, const std::array<uint8_t, 6>& start, int viduSerial);
    // The recorded memory from page 0, in 256-byte pages, as the download
    // commands send it (pages past it read erased). A page given in
    // badSumOnce goes out with a wrong sum the first time it is sent.
    static constexpr int kMemoryPageBytes = 256;
    void SetMemory(std::vector<uint8_t> memory, std::vector<uint32_t> badSumOnce = {});
    // Pages sent by the download commands, resends included.
    int PagesSent();
    int JobCount();
    // Supply readings, answered in turn and over again.
    void SetSupply(std::vector<Supply> readings);
    // The command goes unanswered (no acknowledgement either).
    void SetSilent(uint8_t command);

    // The VIDU-M: its serial number (thousands and units) and how long it
    // takes to answer after it is switched on.
    void SetVidu(uint8_t thousands, uint8_t units, std::chrono::milliseconds powerUp);
    // A VIDU-M that announces itself: once powered up it sends this byte
    // unasked (none by default).
    void SetViduAnnounce(std::optional<uint8_t> byte);
    // The calibration image from its first byte (the rest 0xFF).
    void SetImage(const std::vector<uint8_t>& image);
    std::vector<uint8_t> Image();
    // Rotor counts of the two reference positions, and how long a turn takes.
    void SetRotor(uint16_t pos0, uint16_t pos180, std::chrono::milliseconds turn);
    // A turn device that stops this many counts past the position asked for
    // by command 84.
    void SetRotorMiss(int counts);
    // The same for the turns asked for by the raw sequences while streaming.
    void SetStreamingTurnMiss(int counts);
    // The calibration page write refuses page `page` the next `times` times
    // (reply byte 0), then takes it.
    void RefusePage(uint8_t page, int times);
    // Every framed command taken, code and data, oldest first.
    struct Received {
        uint8_t code;
        std::vector<uint8_t> data;
    };
    std::vector<Received> ReceivedCommands();
    void ClearReceived();
    void SetToolFaceOffset(uint16_t hundredths);
    void SetSensorSource(SensorSource source);
    // Sensors of a module at a set attitude (see VornMAttitudeSource); takes
    // the place of the sensor source. The source turns with the rotor.
    void SetAttitudeSource(std::shared_ptr<VornMAttitudeSource> source);
    // What command 119 (start job) sets off: the self-test reply after
    // selfTest, then, when logStart is set, A0 and the job byte after it
    // (counted from the command), then D0 D0 every heartbeat while it is
    // positive. The stop sequence ends the script.
    struct JobScript {
        std::chrono::milliseconds selfTest{0};
        std::array<uint8_t, 2> selfTestReply{0xA0, 0xA0};
        std::optional<std::chrono::milliseconds> logStart;
        uint8_t jobByte = 0;
        std::chrono::milliseconds heartbeat{0};
    };
    void SetJobScript(const JobScript& script);
    void SetStreamFaults(const StreamFaults& faults);
    bool Streaming();
    // Frames sent since the stream last started.
    int FramesSent();
    // Turns asked for by the raw sequences while streaming.
    int StreamingTurns();

    std::optional<std::vector<uint8_t>> Answer(const Command& command) override;
    void OnRawByte(uint8_t byte, TimePoint now) override;
    std::optional<TimePoint> NextSend() override;
    std::vector<uint8_t> SendDue(TimePoint now) override;

private:
    uint16_t RotorWordAt(TimePoint now) const;
    double RotorAngleAt(TimePoint now) const;
    void StartTurn(uint16_t target, TimePoint now);
    std::vector<uint8_t> LiveFrame(int n, TimePoint now);

    std::mutex m_mutex;
    std::array<uint8_t, 2> m_serial{7, 2};
    uint16_t m_firmware = 0x0100;
    std::array<uint8_t, kConfigBytes> m_config{};
    bool m_writeEnabled = false;
    std::array<uint8_t, 6> m_clock{0, 0, 12, 1, 1, 26};
    std::array<uint8_t, kJobDirectoryBytes> m_jobDirectory{};
    std::vector<Supply> m_supply;
    size_t m_nextSupply = 0;
    std::set<uint8_t> m_silent;

    std::array<uint8_t, 2> m_viduSerial{5, 123};
    std::chrono::milliseconds m_viduPowerUp{300};
    std::optional<TimePoint> m_viduOnAt;
    std::optional<uint8_t> m_viduAnnounce;
    bool m_viduAnnounced = false;
    std::array<uint8_t, kImagePages * kPageBytes> m_image{};

    uint16_t m_pos0 = 100;
    uint16_t m_pos180 = 1100;
    std::chrono::milliseconds m_turnTime{1500};
    uint16_t m_rotorFrom = 100;
    uint16_t m_rotorTo = 100;
    TimePoint m_turnStart{};
    uint16_t m_toolFaceOffset = 0;
    int m_rotorMiss = 0;
    int m_streamingTurnMiss = 0;
    int m_refusedPage = -1;
    int m_refusals = 0;
    std::vector<Received> m_received;

    SensorSource m_source;
    std::shared_ptr<VornMAttitudeSource> m_attitudeSource;
    StreamFaults m_streamFaults;
    bool m_streaming = false;
    TimePoint m_streamStart{};
    int m_framesSent = 0;
    int m_streamingTurns = 0;
    JobScript m_jobScript;
    std::optional<TimePoint> m_jobAt;
    int m_jobSent = 0; // 0 nothing, 1 self-test reply, 2 log start, then heartbeats + 2
    std::optional<TimePoint> NextJobSend() const;
    std::vector<uint8_t> m_rawTail; // the last raw bytes, for the stop and turn sequences
    std::vector<uint8_t> m_memory;
    std::set<uint32_t> m_badSumOnce;
    int m_pagesSent = 0;
    void AppendPage(std::vector<uint8_t>* out, uint32_t page);
};

} // namespace toolsim

namespace toolsim {

// A VIDU-M that stands, or turns, at a set attitude in the well: its
// accelerometers and gyros read what the Kestrin tests' synthetic tool gives
// for that attitude, latitude, module misalignment and rotor angle (from
// first principles, the earth's turn and the module's own turning
// included), with seeded noise, turned into the converter counts that the
// calibration of the tool's image reads back as those values. Tests may set
// or move the attitude at any time, from any thread.
class VornMAttitudeSource {
public:
    // calibration: a computation object loaded with the image's calibration.
    VornMAttitudeSource(const CKestrin& calibration, uint32_t seed);

    void SetLatitude(double degrees);
    // The module's tilt in the housing (angle, axis direction; degrees).
    void SetMisalignment(double angle, double direction);
    void SetAttitude(const synthetic::Attitude& well);
    // Turns at a steady rate from where it stands to well over the given
    // seconds, starting with the next sample.
    void MoveTo(const synthetic::Attitude& well, double seconds);
    // Standard deviations of the noise: rates deg/h, accelerations g.
    void SetNoise(double rate, double accel);
    // Every gyro reads this much more (deg/h): drift the station has to find.
    void SetGyroBias(const synthetic::Vec3& bias);
    void SetTemperatures(double gyro, double accel);
    synthetic::Attitude Attitude();

    // The sample of stream frame n, sent at time seconds with the rotor at
    // rotorNow and, one frame later, at rotorNext (degrees).
    VornMTool::LiveSample Sample(int frame, double seconds, double frameSeconds, double rotorNow,
                                 double rotorNext);

private:
    synthetic::Attitude AttitudeAt(double seconds) const;
    synthetic::Mat3 Imu(double seconds, double rotor) const;

    std::mutex m_mutex;
    const CKestrin& m_calibration;
    synthetic::SyntheticTool m_tool;
    synthetic::Attitude m_from;
    synthetic::Attitude m_to;
    double m_moveStart = 0.0;
    double m_moveSeconds = 0.0;
    bool m_moveStartPending = false;
    double m_lastSeconds = 0.0;
    double m_rateNoise = 0.0;
    double m_accelNoise = 0.0;
    synthetic::Vec3 m_gyroBias{};
    double m_gyroTemp = 30.0;
    double m_accelTemp = 30.0;
    std::mt19937 m_random;
    std::normal_distribution<double> m_normal{0.0, 1.0};
};

} // namespace toolsim
