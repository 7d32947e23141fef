#pragma once

#include "kestrin/Kestrin.h"

#include <array>
#include <string>

// How the VIDU-M inertial module and the housing sit in the VORN-M, from
// four horizontal orientations of the tool, each measured with the rotor at
// Pos0 and at Pos180.
namespace assembly_axes {

// One orientation: the module attitude at Pos0 (inclination, azimuth,
// high-side tool face, tool face; radians) followed by that at Pos180.
using PositionRecord = std::array<double, 8>;

struct Solution {
    // 0, or the error 1 to 4 (also named by the text).
    int error = 0;
    // "angle ; direction" of the module, then " H angle - direction" of the
    // housing; "Error n" on failure.
    std::string text;
    // Angle and direction in degrees.
    std::array<double, 2> sensor{};
    std::array<double, 2> housing{};
};

// Solves both misalignments. On success the computation object's module to
// housing misalignment is the one found; on failure it keeps the one it had.
Solution Solve(CKestrin& kestrin, const std::array<PositionRecord, 4>& positions);

// One acquisition: means of acceleration X, Y, Z, of the accelerometer
// temperature and of the rotor angle (degrees), then the standard deviations
// of acceleration X, Y, Z.
using AssemblyRecord = std::array<double, 8>;

// Limits of the acquisitions' checks.
inline constexpr double kNoiseLimit = 1.0;
inline constexpr double kTurnLimit = 5.0;
inline constexpr double kGravityQualityLimit = 0.999;

struct Evaluation {
    // True when every check passed and the solution was found.
    bool ok = false;
    // The status the calibration ends with.
    std::string status;
    Solution solution;
};

// The checks of the eight acquisitions (record 2k at Pos0 and 2k + 1 at
// Pos180 of orientation k), one after the other, then the solution. The
// first check that fails ends it; every limit is "within", so NaN fails.
Evaluation Evaluate(CKestrin& kestrin, const std::array<AssemblyRecord, 8>& records);

} // namespace assembly_axes
