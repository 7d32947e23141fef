#include "survey/RollTestReport.h"

#include "platform/Numbers.h"

#include <cmath>

namespace {

// The limits the tool's own reports compare in single precision: a figure
// of exactly 0.01 is above the float 0.01.
constexpr double kGainFirst = double(0.01f);
constexpr double kGainSecond = double(0.02f);
constexpr double kCrossFirst = double(0.4f);
constexpr double kCrossSecond = double(0.8f);
constexpr double kGainLimitShown = double(0.02f * 100.0f);

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string RollTestVerdict(double figure, double first, double second, const char* fair) {
    if (figure <= first)
        return "PASS    ";
    if (figure <= second)
        return fair;
    return "NOT PASS";
}

std::string FormatRollTestReport(const RollTestHeader& h, const ROLLTESTres& r,
                                 std::span<const RollTestStation> stations, const RollTestCalibration& cal) {
    using numbers::Format;
    std::string out = h.vornM ? "VORN-M Roll Test Report v1.3\n\n" : "VORN-C Roll Test Report v1.3\n\n";

    float lat = h.latitude;
    if (lat >= 0.0f) {
        out += "Current Latitude: ";
    } else {
        out += "Current Latitude: -";
        lat = -lat;
    }
    const int degrees = int(lat);
    const int minutes = int((lat - float(degrees)) * 60.0f);
    const int seconds = int(((lat - float(degrees)) * 60.0f - float(minutes)) * 60.0f);
    out += Format("%d %d' %d", degrees, minutes, seconds) + "\"\n\n";
    out += Format("Calibration Date   : %s\n", h.calibrationDate.c_str());
    out += Format("IMU Serial Number  : %i\n", h.imuSerial);
    out += Format("Calibration Version: %0.0f\n\n", h.calibrationVersion);
    out += "Input Station Data:\n";
    out += Format("Binary File: %s - Total Log time: %.2f sec\n", FileName(h.logPath).c_str(),
                  h.lastTime - h.firstTime);
    const auto& b = h.logStartBytes;
    out += Format("Roll Test Date: %02d/%02d/20%02d - %02d:%02d:%02d\n", b[3], b[4], b[5], b[0], b[1], b[2]);
    out += "\n\n";

    for (int j = 0; j < 8; ++j) {
        const size_t i = r.stationOrder[j];
        if (i >= stations.size())
            continue;
        const RollTestStation& s = stations[i];
        out += Format("Measurement #%d, duration %0.1f sec, from %0.2f to %0.2f sec\n\n", int(i) + 1,
                      s.end - s.start, s.start, s.end);
        if (j < 4)
            out += Format("Assumed Tool Position : EAST %3.0f [Deg]\n", double(j * 90));
        else
            out += Format("Assumed Tool Position : WEST %3.0f [Deg]\n", double(j * 90 - 360));
        out += Format("Gyro X Average        : %+5.4f  [\xB0/hr]\n", s.gyroX);
        out += Format("Gyro Y Average        : %+5.4f  [\xB0/hr]\n", s.gyroY);
        out += Format("Deviation Check (DEVI): %7.2f  [Deg]\n", s.inclination);
        out += Format("Bearing Check (HSTF)  : %7.2f  [Deg]\n", s.toolFace);
        out += "\n\n";
    }

    out += "Test Results Summary:\n\n";
    const double spread = std::fabs(r.tempXMax - r.tempXMin);
    const char* tempVerdict = spread <= 2.0 ? "PASS" : spread <= 2.5 ? "FAIR" : "NOT PASS";
    out += Format("Temperature    : Min. %4.1f, Max. %4.1f, Avg. %4.1f - %s\n\n", r.tempXMin, r.tempXMax,
                  r.tempXMid, tempVerdict);

    const auto offset = [&](bool x, double measured, double expected, double diff) {
        const std::string v = RollTestVerdict(std::fabs(diff), 5.0, 10.0);
        if (x)
            return Format(
                "Gyro X Offset  : %+10.3f - Expected: %+10.3f - Difference  %+7.3f [degrees/h]  - %s - "
                "Limit: +/-%5.1f\n",
                measured, expected, diff, v.c_str(), 10.0);
        return Format("Gyro Y Offset  : %+10.3f - Expected: %+10.3f - Difference  %+7.3f [degrees/h]  - %s - "
                      "Limit: +/-%5.1f\n",
                      measured, expected, diff, v.c_str(), 10.0);
    };
    const auto gain = [&](bool x, double measured, double expected, double diff) {
        const std::string v = RollTestVerdict(std::fabs(diff), kGainFirst, kGainSecond);
        if (x)
            return Format(
                "Gyro X Gain    : %+10.3f - Expected: %+10.3f - Difference  %7.1f [%%]          - %s - "
                "Limit: +/-%5.1f\n",
                measured, expected, diff * 100.0, v.c_str(), kGainLimitShown);
        return Format("Gyro Y Gain    : %+10.3f - Expected: %+10.3f - Difference  %7.1f [%%]          - %s - "
                      "Limit: +/-%5.1f\n",
                      measured, expected, diff * 100.0, v.c_str(), kGainLimitShown);
    };
    const auto cross = [&](const char* name, double measured, double expected, double diff,
                           const char* fair) {
        const std::string v = RollTestVerdict(std::fabs(diff), kCrossFirst, kCrossSecond, fair);
        return std::string(name) + Format("     : %+10.2f - Expected: %+10.2f - Difference  %+7.2f "
                                          "[degrees/h]  - %s - Limit: +/-%5.2f\n",
                                          measured, expected, diff, v.c_str(), kCrossSecond);
    };
    const auto symmetry = [&](double a, double b, double diff, double limit, const char* fair,
                              const char* end) {
        const std::string v = RollTestVerdict(diff, 2.0, 4.0, fair);
        return Format("Symmetry Check : %+10.3f , %+10.3f           - Difference  %7.3f [degrees/h]  - %s - "
                      "Limit: +/-%5.1f",
                      a, b, diff, v.c_str(), limit) +
               end;
    };

    out += offset(true, cal.gainX * cal.offsetX + r.offsetX, cal.gainX * cal.offsetX, r.offsetXDiff);
    out += gain(true, cal.gainX * r.gainX, cal.gainX, r.gainXDiff);
    out += cross("Gyro X DXx", r.dxx, cal.g0, r.dxxDiff, "FAIR    ");
    out += cross("Gyro X DXy", r.dxy, cal.g1, r.dxyDiff, "FAIR");
    out += symmetry(r.symXEast0, r.symXEast90, r.symXEastDiff, 2.0, "FAIR    ", "\n");
    out += symmetry(r.symXWest0, r.symXWest90, r.symXWestDiff, 4.0, "FAIR    ", "\n\n");
    out += offset(false, cal.gainY * cal.offsetY + r.offsetY, cal.gainY * cal.offsetY, r.offsetYDiff);
    out += gain(false, cal.gainY * r.gainY, cal.gainY, r.gainYDiff);
    out += cross("Gyro Y DYx", r.dyx, cal.g4, r.dyxDiff, "FAIR    ");
    out += cross("Gyro Y DYy", r.dyy, cal.g5, r.dyyDiff, "FAIR    ");
    out += symmetry(r.symYEast0, r.symYEast90, r.symYEastDiff, 2.0, "FAIR    ", "\n");
    out += symmetry(r.symYWest0, r.symYWest90, r.symYWestDiff, 4.0, "FAIR     ", "\n\n");
    return out;
}

std::string FormatRollTestReport(const RollTestReportData& data) {
    return FormatRollTestReport(data.header, data.result, data.stations, data.cal);
}
