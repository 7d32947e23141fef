/*
 * Turns the operator's texts and check boxes into a job configuration, and that configuration into
 * single-byte writes for the tool's memory. FromTexts parses and clamps every value first, so that
 * Writes can split or narrow them without checking again. The error stops go through an inverted
 * mask, in which a set bit means a clear box. The second half formats read-outs from raw supply
 * counts, the job directory and the clock bytes, and covers the cases where nothing was answered
 * or recorded.
 */
#include "online/VornJobConfiguration.h"

#include "platform/Numbers.h"
#include "toolmodel/VornMSupply.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kJobEntryBytes = 15;
constexpr double kMemoryPositions = 131072.0;

// A whole number of seconds: decimals are dropped as an integer edit would,
// but a text that is no number at all is refused.
std::optional<double> Number(const std::string& text) {
    // Decimals survive here because the job hours need them; the callers truncate the fields that
    // are whole seconds.
    return numbers::ParseDoubleStrict(text);
}

} // namespace

std::optional<VornJobConfiguration> VornJobConfiguration::FromTexts(const Texts& texts, const Flags& flags,
                                                                    std::string* refused) {
    const std::optional<double> delay = Number(texts.initialDelay);
    const std::optional<double> hours = Number(texts.maxJobHours);
    const std::optional<double> station = Number(texts.stationTime);
    const std::optional<double> wait = Number(texts.moveWait);
    auto refuse = [refused](const char* text) {
        if (refused)
            *refused = text;
        return std::nullopt;
    };
    // The checks run in a fixed order, so with several bad texts only the first is named.
    if (!delay)
        return refuse("Initial Delay [s]: Please enter an integer.");
    if (!hours)
        return refuse("Max Job Time [hr]: Please enter a number.");
    if (!station)
        return refuse("Station Time[s]: Please enter an integer.");
    if (!wait)
        return refuse("Move Wait Timeout [s]: Please enter an integer.");

    VornJobConfiguration c;
    // Clamped while still a double, so a huge entry such as 1e12 becomes 65535 instead of
    // overflowing the conversion to int. An entry of 75.9 gives 75, and 12 is raised to 60.
    c.initialDelay = int(std::clamp(std::trunc(*delay), double(kMinInitialDelay), double(kMaxInitialDelay)));
    // The product in single precision before the floor, so 1.1 h is 66 min.
    const double heldHours = std::clamp(*hours, 0.0, kMaxJobHours);
    c.maxJobMinutes = int(std::floor(float(heldHours * 60.0)));
    c.stationTime = int(std::clamp(std::trunc(*station), double(kMinStationTime), double(kMaxStationTime)));
    // The integer division rounds down to whole units of 4 s: 10 s is stored as 2, which is 8 s.
    // The upper limit of 1020 s gives 255, the largest value one byte carries.
    c.moveWaitUnits = int(std::clamp(std::trunc(*wait), 0.0, double(kMaxMoveWaitSeconds))) / 4;
    c.errorMask = MaskOf(flags);
    return c;
}

std::optional<int> VornJobConfiguration::StationTimeOf(const std::string& text) {
    const std::optional<double> v = Number(text);
    if (!v)
        return std::nullopt;
    return int(std::clamp(std::trunc(*v), double(kMinStationTime), double(kMaxStationTime)));
}

// Builds the mask from the boxes that are clear. With all four clear it is 0x06C5, with all four
// ticked it is 0.
uint16_t VornJobConfiguration::MaskOf(const Flags& flags) {
    uint16_t mask = 0;
    if (!flags.lowBattery)
        mask |= kLowBatteryBits;
    if (!flags.rotorFail)
        mask |= kRotorFailBits;
    if (!flags.accelError)
        mask |= kAccelErrorBits;
    if (!flags.gyroError)
        mask |= kGyroErrorBits;
    return mask;
}

// Reads one bit per stop, although the accelerometer and gyro stops are written with two bits
// each. Masks from MaskOf come back as the same flags; a mask holding only 0x0040 reads as the
// accelerometer stop enabled.
VornJobConfiguration::Flags VornJobConfiguration::FlagsOf(uint16_t mask) {
    Flags f;
    f.lowBattery = (mask & 0x0001) == 0;
    f.rotorFail = (mask & 0x0080) == 0;
    f.accelError = (mask & 0x0004) == 0;
    f.gyroError = (mask & 0x0200) == 0;
    return f;
}

// Splits the 16-bit values low byte first: a delay of 300 s (0x012C) puts 0x2C at address 32 and
// 0x01 at 33. The station time goes to two addresses with the same value, and both have to stay
// equal.
std::array<std::pair<uint16_t, uint8_t>, 13> VornJobConfiguration::Writes() const {
    return {{
        {kInitialDelay, uint8_t(initialDelay & 0xFF)},
        {kInitialDelay + 1, uint8_t(initialDelay >> 8)},
        {kMaxJobMinutes, uint8_t(maxJobMinutes & 0xFF)},
        {kMaxJobMinutes + 1, uint8_t(maxJobMinutes >> 8)},
        {kStationTime, uint8_t(stationTime)},
        {kStationTimeCopy, uint8_t(stationTime)},
        {kMoveWait, uint8_t(moveWaitUnits)},
        {kErrorMask, uint8_t(errorMask & 0xFF)},
        {kErrorMask + 1, uint8_t(errorMask >> 8)},
        {kCleared[0], 0},
        {kCleared[1], 0},
        {kCleared[2], 0},
        {kCleared[3], 0},
    }};
}

namespace vornm_program_text {

Battery BatteryTexts(std::span<const std::pair<uint16_t, uint16_t>> counts) {
    // Without this exit the averages below would divide by zero.
    if (counts.empty())
        return {"-", "-", "-"};
    double volts = 0.0;
    double milliamps = 0.0;
    for (const auto& [battery, current] : counts) {
        volts += vornm_supply::BatteryVolts(battery);
        milliamps += vornm_supply::CurrentMilliamps(current);
    }
    volts /= double(counts.size());
    milliamps /= double(counts.size());
    const vornm_supply::Charge charge = vornm_supply::ChargeOf(volts);
    return {numbers::Format("Battery: %0.1f V   ( %0.0f %% )", volts, charge.levelPercent),
            numbers::Format("Current: %0.1f mA", milliamps),
            numbers::Format("Remaining Time: %0.1f hr", charge.remainingHours)};
}

Jobs JobTexts(int jobCount, std::span<const uint8_t> directory) {
    // A count the directory cannot hold is taken as far as the directory goes.
    const int held = int(directory.size()) / kJobEntryBytes;
    // A negative count becomes 0 here, so the pointer to the last entry below stays inside the
    // directory.
    const int jobs = std::clamp(jobCount, 0, held);
    if (jobs == 0)
        return {" 0 Jobs Recorded", "100% Mem Available", "17.5 hr remaining"};
    const uint8_t* last = directory.data() + (jobs - 1) * kJobEntryBytes;
    const double position = double(last[0] | last[1] << 8 | last[2] << 16);
    // The end of the last job stands for all the memory used so far. At position 65536 the free
    // share is 0.5, shown as 50.0 % and 8.8 hr; a position beyond the end is held to 0.
    const double available = std::clamp(1.0 - position / kMemoryPositions, 0.0, 1.0);
    return {numbers::Format(jobs == 1 ? " %i Job Recorded" : " %i Jobs Recorded", jobs),
            numbers::Format("%0.1f %% Mem Available", available * 100.0),
            numbers::Format("%0.1f hr remaining", available * 17.5)};
}

std::string ClockText(std::span<const uint8_t, 6> c) {
    // The bytes are printed as plain binary numbers, with the order reversed for the time part
    // only: 5, 4, 3, 2, 1, 24 gives 03:04:05  02/01/2024.
    return numbers::Format("%02d:%02d:%02d  %02d/%02d/20%02d ", c[2], c[1], c[0], c[3], c[4], c[5]);
}

} // namespace vornm_program_text
