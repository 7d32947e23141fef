#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

// The job configuration of a VORN-M as its configuration memory keeps it,
// byte by byte from address 32, and the texts the programming dialog shows
// for it. Every value is held to what its bytes carry before anything is
// written, so nothing wraps.
struct VornJobConfiguration {
    // Addresses in the tool's configuration memory.
    static constexpr uint16_t kInitialDelay = 32;  // 16 bits, seconds
    static constexpr uint16_t kMaxJobMinutes = 34; // 16 bits
    static constexpr uint16_t kErrorMask = 44;     // 16 bits, a set bit disables that stop
    static constexpr uint16_t kStationTime = 48;   // seconds
    static constexpr uint16_t kStationTimeCopy = 49;
    static constexpr uint16_t kMoveWait = 50; // units of 4 s
    static constexpr std::array<uint16_t, 4> kCleared = {38, 39, 40, 41};

    static constexpr int kMinInitialDelay = 60;
    static constexpr int kMaxInitialDelay = 65535;
    static constexpr double kMaxJobHours = 17.5;
    static constexpr int kMinStationTime = 15;
    static constexpr int kMaxStationTime = 255;
    static constexpr int kMaxMoveWaitSeconds = 1020;

    // Stops of the "Enable Error Stop Logging" group; a clear box disables
    // the stop with these mask bits.
    static constexpr uint16_t kLowBatteryBits = 0x0001;
    static constexpr uint16_t kRotorFailBits = 0x0080;
    static constexpr uint16_t kAccelErrorBits = 0x0044;
    static constexpr uint16_t kGyroErrorBits = 0x0600;

    struct Flags {
        bool lowBattery = false;
        bool rotorFail = false;
        bool accelError = false;
        bool gyroError = false;
    };

    // What the operator typed, as the dialog's edits hold it.
    struct Texts {
        std::string initialDelay;
        std::string maxJobHours;
        std::string stationTime;
        std::string moveWait;
    };

    int initialDelay = kMinInitialDelay;
    int maxJobMinutes = 0;
    int stationTime = kMinStationTime;
    int moveWaitUnits = 0;
    uint16_t errorMask = 0;

    // The texts held to their ranges. A text that is no number gives
    // nothing, and `refused` names the field and the kind of number wanted.
    static std::optional<VornJobConfiguration> FromTexts(const Texts& texts, const Flags& flags,
                                                         std::string* refused);

    static uint16_t MaskOf(const Flags& flags);
    static Flags FlagsOf(uint16_t mask);
    // A station time text held to 15..255; nothing for a non-number.
    static std::optional<int> StationTimeOf(const std::string& text);
    static int TotalStationTime(int stationTime) { return 2 * stationTime + 10; }

    // The byte writes that program the tool, in the order the tool takes them.
    std::array<std::pair<uint16_t, uint8_t>, 13> Writes() const;
};

// The read-outs of the programming dialog.
namespace vornm_program_text {

// "Battery: 19.0 V   ( 73 % )" and the like from the counts of the answered
// supply requests; "-" each when none answered.
struct Battery {
    std::string battery;
    std::string current;
    std::string remaining;
};
Battery BatteryTexts(std::span<const std::pair<uint16_t, uint16_t>> batteryAndCurrentCounts);

// " 2 Jobs Recorded", "50.0 % Mem Available", "8.8 hr remaining" from the
// job count and the job directory (15-byte entries, the first three bytes of
// the last job's the memory position where it ends).
struct Jobs {
    std::string jobs;
    std::string memory;
    std::string hours;
};
Jobs JobTexts(int jobCount, std::span<const uint8_t> directory);

// "hh:mm:ss  dd/mm/20yy " from the six clock bytes (second first).
std::string ClockText(std::span<const uint8_t, 6> clock);

} // namespace vornm_program_text
