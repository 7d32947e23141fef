#pragma once

#include "Box.h"
#include "DalkHeadTool.h"
#include "VornMTool.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// The tools vardex-toolsim plays with --tool head and --tool vornm, for the
// program and for tests that walk the program the way a person would.
namespace toolsim {

// A DALK head (DALK-C firmware 0x21, serial 17) with a FENQ and a HURB below
// it, five telemetry errors and the standard recording of three jobs
// (DalkRecording::Standard).
std::shared_ptr<DalkHeadTool> StandardHead(BoxKind kind);

// Where the VORN-M stands and how its sensors read.
struct VornMOptions {
    double inclination = 25.0;  // degrees
    double azimuth = 130.0;     // degrees, true north
    double toolFace = 40.0;     // degrees
    double latitude = 48.0;     // degrees north
    double rateNoise = 0.3;     // deg/h, standard deviation of each gyro sample
    double accelNoise = 0.0001; // g, of each accelerometer sample
    uint32_t seed = 1;
    // Stations of the recorded survey job.
    int surveyStations = 8;
    // The tool's initial delay (s): how long Start JOB waits for the log.
    uint16_t initialDelay = 30;
    // The present as the tool's clock, its job and its assembly calibration
    // date it; 0 for the machine's clock.
    std::time_t now = 0;
};

// A VORN-M, serial 4031, firmware 2.3, with its VIDU-M 5123 holding a
// valid calibration image, the assembly's axis record of today, the rotor
// turning between counts 300 and 800 in 3 s on the Pos0/Pos180 commands,
// live samples of a tool at rest at the chosen attitude and latitude, one
// recorded survey job (a well building up, the rotor turned at every stop)
// as pages of its item stream, and a job start that passes its self-test
// after 3 s, starts logging job 2 after the initial delay and then beats
// every 5 s.
struct StandardVornM {
    std::shared_ptr<VornMTool> tool;
    std::shared_ptr<VornMAttitudeSource> source;
    // The recorded job: its memory and when it started (hour, minute,
    // second, day, month, year - 2000).
    std::vector<uint8_t> jobMemory;
    std::array<uint8_t, 6> jobStart{};
    int viduSerial = 5123;
    uint16_t pos0 = 300;
    uint16_t pos180 = 800;
};
StandardVornM MakeStandardVornM(const VornMOptions& options = {});

// The VIDU-M's calibration as a calibration table file (.sct) and as the
// image the tool keeps of it (a 16-bit count of value bytes, then the
// block's values as single-precision floats, low byte first).
std::string StandardVornMCalibrationText();
std::vector<uint8_t> CalibrationImage(const std::vector<double>& block);

} // namespace toolsim
