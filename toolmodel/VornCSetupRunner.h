#pragma once

#include <array>
#include <cstdint>

// The VORN-C's station-mode configuration as the DALK head programming
// dialog keeps it: the seven parameter bytes P1 to P7 and the error byte that
// are written to the tool and stored in the program file. The defaults are
// Normal Mode, 20 s stations, 600 s between stations, no error ignored.
struct VornCStationConfig {
    static constexpr int kParamCount = 7;

    uint8_t errorFlags = 0;
    std::array<uint8_t, kParamCount> params{20, 20, 0, 0, 150, 0, 0};

    bool operator==(const VornCStationConfig&) const = default;
};

// Lets the operator edit the configuration in the VORN-C setup dialog. The
// dialog belongs to a higher layer than the programming dialog, so the
// application hands the programming dialog an implementation of this.
class VornCSetupRunner {
public:
    virtual ~VornCSetupRunner() = default;

    // Runs the setup dialog modally over the active window, filled from
    // config. OK: config holds the operator's settings and the result is
    // true. Cancel: config is left as it was and the result is false.
    virtual bool RunVornCSetup(VornCStationConfig& config) = 0;
};
