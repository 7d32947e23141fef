#pragma once

#include "kestrin/Kestrin.h"
#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The texts of the continuous-mode LAS file: its time texts, its header and
// table lines, the movement report with its two validity tests, and the
// data lines with their unwrapping. Pure formatting over plain inputs: the
// survey gathers the values and writes these texts into the file in order.
namespace continuouslas {

// How the file writes times: as a date and clock (the absolute-time display
// units), as HH:MM:SS (the box), or as numbers of the display time unit.
struct TimeTextMode {
    bool dateTime = false;
    bool hmsFormat = false;
    TimeUnit unit{};
    CTime logStart; // for calendar times
};
std::string FormatSurveyTime(const TimeTextMode& mode, float seconds);

// --- Header (the lines before the station definitions block) ---
struct HeaderInfo {
    bool vornM = true;
    std::string sourceFile;
    std::array<uint8_t, 6> logStartBytes{}; // hour, minute, second, day, month, year - 2000
    int imuSerial = 0;
    std::string toolSerial; // VORN-M
    std::string gyroSerial; // VORN-M
    std::string calibrationDate;
    double latitude = 0.0;
    bool axisApplied = false; // VORN-M: the log supplied the axis
    double axis[2] = {0.0, 0.0};
    bool referentialAnalysis = false;
    bool matchNsStations = false;
    bool accelCorrectionOn = false;
    double minCorrectionStep = 0.0;
    int accelFilterSamples = 0;
    int accelCorrectionSamples = 0;
    // Start and end times and azimuth (degrees) of each stop whose reference
    // azimuth was imposed, in time order.
    struct ReferenceStation {
        float start = 0.0f;
        float end = 0.0f;
        double azimuth = 0.0;
    };
    std::vector<ReferenceStation> referenceStations;
};
std::string HeaderText(const HeaderInfo& h, const TimeTextMode& time);

// --- Multishot table of the reference stops ---
std::string MultishotHeaderRow(bool dip);
// One reference stop; angleOffset is added to its inclination.
std::string MultishotRow(const PARADA& stop, const TimeTextMode& time, const char* depthUnit,
                         double angleOffset);

// --- Movement report ---
enum class LogVerdict : uint8_t {
    Valid,
    SaturationInWindow, // a saturated gyro inside the Basic user's depth window
    QualityTooLow,      // a movement below 60 % for a Basic user with depth data
};
struct MovementReportSettings {
    bool accelCorrectionOn = false;
    const char* depthUnit = "m";
    TimeTextMode time;
    // False when a time lies inside the depth window of a Basic user with
    // depth data (the survey's IsInDepthWindow); null: always true.
    std::function<bool(double)> isInDepthWindow;
    // A Basic user with depth data: low qualities make the log invalid.
    bool judgeQuality = false;
};
struct MovementReport {
    // The section up to its end, or up to the point where the log was found
    // invalid.
    std::string text;
    LogVerdict verdict = LogVerdict::Valid;
};
MovementReport FormatMovementReport(const Movimiento* movements, int count, const MovementReportSettings& s);
// The error box's text of an invalid log ("" for a valid one).
const char* InvalidLogText(LogVerdict verdict);

// --- Curve block and column header (lines from "~CURVE" to "#WELL DATA",
// then, after the verification line, the two column lines) ---
std::string CurveBlockText(const std::string& tempUnitLabel, bool dip);
std::string ColumnHeaderText(const std::string& tempUnitLabel, bool dip);

// --- Data lines ---
// Unwrapping state: for azimuth, HSTF and TFACE the offset in whole turns
// (degrees) and the previous value.
struct UnwrapState {
    std::array<double, 3> offset{};
    std::array<double, 3> previous{};
};
struct DataLineSettings {
    bool wrapAngles = false;
    double angleOffset = 0.0;
    double tempFactor = 1.0;
    double tempOffset = 0.0;
    // A Basic user with depth data sees only the samples inside the window.
    bool depthWindowed = false;
    std::array<float, 2> window{};
};
// Appends the data line of one sample (attitude in radians, tool face
// already corrected) with CR LF; false, with nothing appended, for a
// sample outside the window. The unwrapping follows every sample.
bool AppendDataLine(std::string& out, double time, double temperature, const POS_PARAM& attitude,
                    const DataLineSettings& s, UnwrapState& state);

// --- The whole file ---
// What the file holds before its data lines, gathered from the survey once
// the library has computed.
struct LasContent {
    bool dip = false;
    TimeTextMode time;
    HeaderInfo header;
    // The multishot table's reference stops, in the library's order.
    std::vector<PARADA> referenceStops;
    std::vector<Movimiento> movements;
    MovementReportSettings report;
    std::string tempLabel;
    // Without a reference stop the library integrated nothing: no data line.
    bool hasDataLines = false;
    DataLineSettings dataLines;
};
// The texts of the file around the two blocks the survey writes itself: the
// header goes before the station definitions, the tables (multishot table
// and movement report) after them; the curve block goes before the
// verification line and the column header after it.
struct LasTexts {
    std::string header;
    std::string tables;
    LogVerdict verdict = LogVerdict::Valid;
    std::string curves;
    std::string columns;
};
LasTexts FormatLasTexts(const LasContent& c);

// One sample's values as its data line writes them.
struct LasSample {
    double time = 0.0;
    double temperature = 0.0;
    POS_PARAM attitude{};
};

} // namespace continuouslas

// What continuous mode has written of the survey.
struct SurveyContinuousState {
    // Set once the LAS file is complete; its path once the file is open.
    int lasWritten = 0;
    std::string lasPath;
    continuouslas::UnwrapState unwrap;
};
