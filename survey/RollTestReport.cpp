/*
 * Builds the roll-test report as one string, with no state kept between calls. The overload taking
 * the gathered data unpacks it for the other one, which joins the header, a block for each roll
 * position that has a station, and the results summary. The helpers in the unnamed namespace each
 * return a finished piece of text, so the report's order is the order of the appends. The offset,
 * gain, cross and symmetry lines take their verdict word from RollTestVerdict, while the
 * temperature line picks its own.
 */
#include "survey/RollTestReport.h"

#include "platform/Numbers.h"
#include "platform/ProposedPath.h"

#include <cmath>

namespace {

// The limits the tool's own reports compare in single precision: a figure
// of exactly 0.01 is above the float 0.01.
constexpr double kGainFirst = double(0.01f);
constexpr double kGainSecond = double(0.02f);
// Unlike the gain limits, these two floats lie slightly above their decimal values, so a figure of
// exactly 0.4 or 0.8 still falls within the limit.
constexpr double kCrossFirst = double(0.4f);
constexpr double kCrossSecond = double(0.8f);
// The second gain limit as a percentage, for the printed text only; the comparison uses the
// fraction.
constexpr double kGainLimitShown = double(0.02f * 100.0f);

// Each part is cut, not rounded, in single precision, as the tool's own
// reports show it.
std::string RollTestLatitudeLine(float latitude) {
    // The sign goes into the text because the parts are cut from the magnitude: -0.5 has 0 whole
    // degrees and would otherwise lose its minus.
    std::string out = latitude >= 0.0f ? "Current Latitude: " : "Current Latitude: -";
    const float lat = latitude >= 0.0f ? latitude : -latitude;
    const int degrees = int(lat);
    // For 12.2578125 the fraction gives 15.46875 minutes, cut to 15, and the remaining 0.46875
    // gives 28 seconds.
    const int minutes = int((lat - float(degrees)) * 60.0f);
    const int seconds = int(((lat - float(degrees)) * 60.0f - float(minutes)) * 60.0f);
    return out + numbers::Format("%d %d' %d", degrees, minutes, seconds) + "\"\n\n";
}

std::string RollTestHeaderText(const RollTestHeader& h) {
    using numbers::Format;
    std::string out = h.vornM ? "VORN-M Roll Test Report v1.3\n\n" : "VORN-C Roll Test Report v1.3\n\n";
    out += RollTestLatitudeLine(h.latitude);
    out += Format("Calibration Date   : %s\n", h.calibrationDate.c_str());
    out += Format("IMU Serial Number  : %i\n", h.imuSerial);
    out += Format("Calibration Version: %0.0f\n\n", h.calibrationVersion);
    out += "Input Station Data:\n";
    out += Format("Binary File: %s - Total Log time: %.2f sec\n", proposedpath::FileNameOf(h.logPath).c_str(),
                  h.lastTime - h.firstTime);
    const auto& b = h.logStartBytes;
    // The bytes hold the time before the date, so the indexes are swapped here: 14, 5, 9, 3, 11,
    // 24 prints 03/11/2024 - 14:05:09.
    out += Format("Roll Test Date: %02d/%02d/20%02d - %02d:%02d:%02d\n", b[3], b[4], b[5], b[0], b[1], b[2]);
    return out + "\n\n";
}

// position is the place in the roll order (east 0, 90, 180, 270, then west);
// index is the station's place in the order it was measured.
std::string RollTestStationBlock(int position, size_t index, const RollTestStation& s) {
    using numbers::Format;
    // The number follows the measuring order while the blocks follow the roll order, so the
    // numbers may not ascend down the report.
    std::string out = Format("Measurement #%d, duration %0.1f sec, from %0.2f to %0.2f sec\n\n",
                             int(index) + 1, s.end - s.start, s.start, s.end);
    // Positions 4 to 7 start again at 0 degrees: position 5 gives 450 - 360, WEST 90.
    if (position < 4)
        out += Format("Assumed Tool Position : EAST %3.0f [Deg]\n", double(position * 90));
    else
        out += Format("Assumed Tool Position : WEST %3.0f [Deg]\n", double(position * 90 - 360));
    // The hex escape ends at the slash; a hex digit straight after B0 would be read as part of it.
    out += Format("Gyro X Average        : %+5.4f  [\xB0/hr]\n", s.gyroX);
    out += Format("Gyro Y Average        : %+5.4f  [\xB0/hr]\n", s.gyroY);
    out += Format("Deviation Check (DEVI): %7.2f  [Deg]\n", s.inclination);
    out += Format("Bearing Check (HSTF)  : %7.2f  [Deg]\n", s.toolFace);
    return out + "\n\n";
}

std::string RollTestTemperatureLine(const ROLLTESTres& r) {
    const double spread = std::fabs(r.tempXMax - r.tempXMin);
    // Both limits are inclusive: 24.0 to 26.3 is a spread of 2.3 and gives FAIR.
    const char* verdict = spread <= 2.0 ? "PASS" : spread <= 2.5 ? "FAIR" : "NOT PASS";
    return numbers::Format("Temperature    : Min. %4.1f, Max. %4.1f, Avg. %4.1f - %s\n\n", r.tempXMin,
                           r.tempXMax, r.tempXMid, verdict);
}

// axis is 'X' or 'Y'.
std::string RollTestOffsetLine(char axis, double measured, double expected, double diff) {
    // The size of the difference is judged but its sign is printed, so -7.5 shows as -7.500 with
    // FAIR.
    const std::string v = RollTestVerdict(std::fabs(diff), 5.0, 10.0);
    return numbers::Format("Gyro %c Offset  : %+10.3f - Expected: %+10.3f - Difference  %+7.3f [degrees/h]  "
                           "- %s - Limit: +/-%5.1f\n",
                           axis, measured, expected, diff, v.c_str(), 10.0);
}

std::string RollTestGainLine(char axis, double measured, double expected, double diff) {
    // The difference is a fraction here and a percentage in the text: 0.015 is judged as FAIR and
    // printed as 1.5.
    const std::string v = RollTestVerdict(std::fabs(diff), kGainFirst, kGainSecond);
    return numbers::Format("Gyro %c Gain    : %+10.3f - Expected: %+10.3f - Difference  %7.1f [%%]          "
                           "- %s - Limit: +/-%5.1f\n",
                           axis, measured, expected, diff * 100.0, v.c_str(), kGainLimitShown);
}

std::string RollTestCrossLine(const char* name, double measured, double expected, double diff,
                              const char* fair) {
    const std::string v = RollTestVerdict(std::fabs(diff), kCrossFirst, kCrossSecond, fair);
    return std::string(name) + numbers::Format("     : %+10.2f - Expected: %+10.2f - Difference  %+7.2f "
                                               "[degrees/h]  - %s - Limit: +/-%5.2f\n",
                                               measured, expected, diff, v.c_str(), kCrossSecond);
}

std::string RollTestSymmetryLine(double a, double b, double diff, double limit, const char* fair,
                                 const char* end) {
    const std::string v = RollTestVerdict(diff, 2.0, 4.0, fair);
    return numbers::Format(
               "Symmetry Check : %+10.3f , %+10.3f           - Difference  %7.3f [degrees/h]  - %s - "
               "Limit: +/-%5.1f",
               a, b, diff, v.c_str(), limit) +
           end;
}

// The fair texts' padding differs from line to line as in the reports
// already on file; it stays so.
std::string RollTestSummaryText(const ROLLTESTres& r, const RollTestCalibration& cal) {
    std::string out = "Test Results Summary:\n\n";
    out += RollTestTemperatureLine(r);
    // The result's offset is added to the calibration's gain times offset: with gain 2, offset 3
    // and a result of 0.5, the line shows 6.5 against 6.0.
    out +=
        RollTestOffsetLine('X', cal.gainX * cal.offsetX + r.offsetX, cal.gainX * cal.offsetX, r.offsetXDiff);
    // The result's gain is a factor on the calibration gain: 1.01 on 1.2 shows 1.212 against
    // 1.200.
    out += RollTestGainLine('X', cal.gainX * r.gainX, cal.gainX, r.gainXDiff);
    out += RollTestCrossLine("Gyro X DXx", r.dxx, cal.g0, r.dxxDiff, "FAIR    ");
    out += RollTestCrossLine("Gyro X DXy", r.dxy, cal.g1, r.dxyDiff, "FAIR");
    out += RollTestSymmetryLine(r.symXEast0, r.symXEast90, r.symXEastDiff, 2.0, "FAIR    ", "\n");
    // The second line break sets the X lines apart from the Y lines.
    out += RollTestSymmetryLine(r.symXWest0, r.symXWest90, r.symXWestDiff, 4.0, "FAIR    ", "\n\n");
    out +=
        RollTestOffsetLine('Y', cal.gainY * cal.offsetY + r.offsetY, cal.gainY * cal.offsetY, r.offsetYDiff);
    out += RollTestGainLine('Y', cal.gainY * r.gainY, cal.gainY, r.gainYDiff);
    out += RollTestCrossLine("Gyro Y DYx", r.dyx, cal.g4, r.dyxDiff, "FAIR    ");
    out += RollTestCrossLine("Gyro Y DYy", r.dyy, cal.g5, r.dyyDiff, "FAIR    ");
    out += RollTestSymmetryLine(r.symYEast0, r.symYEast90, r.symYEastDiff, 2.0, "FAIR    ", "\n");
    out += RollTestSymmetryLine(r.symYWest0, r.symYWest90, r.symYWestDiff, 4.0, "FAIR     ", "\n\n");
    return out;
}

} // namespace

std::string RollTestVerdict(double figure, double first, double second, const char* fair) {
    // A figure that is not a number fails both comparisons and ends as NOT PASS.
    if (figure <= first)
        return "PASS    ";
    if (figure <= second)
        return fair;
    return "NOT PASS";
}

std::string FormatRollTestReport(const RollTestHeader& h, const ROLLTESTres& r,
                                 std::span<const RollTestStation> stations, const RollTestCalibration& cal) {
    std::string out = RollTestHeaderText(h);
    for (int j = 0; j < 8; ++j) {
        // The entry is a station's index in measuring order: a 2 at j = 4 prints measurement #3 as
        // WEST 0. An index past the stations is skipped, which also keeps the access below in
        // range.
        const size_t i = r.stationOrder[j];
        if (i < stations.size())
            out += RollTestStationBlock(j, i, stations[i]);
    }
    out += RollTestSummaryText(r, cal);
    return out;
}

std::string FormatRollTestReport(const RollTestReportData& data) {
    return FormatRollTestReport(data.header, data.result, data.stations, data.cal);
}
