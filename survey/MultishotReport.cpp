/*
 * Builds the text of a multishot survey report from values that are already computed.
 * FormatMultishotReport is the entry: it writes the header, then lets the body kind choose a
 * channel block and a table, whose column header is followed by one line per record. StyleOf
 * decides the time style for headers and lines alike, so both agree on the width of the time
 * columns. The column headers are literal strings laid out to the printf widths of the matching
 * line functions, so the two must be changed together. RotorTurnFactor, StationRemarks,
 * UnlistedExtras and AverageEarthRate stand apart from that path and supply single values or
 * remarks to their callers.
 */
#include "survey/MultishotReport.h"

#include "platform/Numbers.h"
#include "platform/Utilities.h"
#include "survey/LogTime.h"
#include "toolmodel/UnitTables.h"

#include <cmath>

namespace {

enum class TimeStyle { DateTime, Hms, Elapsed };

// dateTime wins when both flags are set, and Elapsed is what remains when neither is.
TimeStyle StyleOf(const ReportTimeMode& t) {
    if (t.dateTime)
        return TimeStyle::DateTime;
    if (t.hmsFormat)
        return TimeStyle::Hms;
    return TimeStyle::Elapsed;
}

// A text already at or over the width comes back uncut, so a long label pushes what follows to the
// right instead of losing characters.
std::string PadRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The unit cell is exactly as wide as the value ReportTimeText writes under it: 20 characters for
// a date, 14 for hours:minutes:seconds and 12 for a number. A change of width on one side has to
// be made on the other.
std::string TimeUnitText(const ReportTimeMode& t) {
    switch (StyleOf(t)) {
    case TimeStyle::DateTime:
        return " DD-MM-YY  HH:MM:SS ";
    case TimeStyle::Hms:
        return "     HH:MM:SS ";
    case TimeStyle::Elapsed:
        break;
    }
    return utilities::PadLeft(t.unit.label, 11) + " ";
}

} // namespace

std::string ReportTimeText(const ReportTimeMode& t, float seconds) {
    switch (StyleOf(t)) {
    case TimeStyle::DateTime:
        // The calendar style prints whole seconds only, while the hours:minutes:seconds style
        // below keeps hundredths.
        return t.logStart.PlusRounded(seconds).Format(" %d-%m-%y, %H:%M:%S ");
    case TimeStyle::Hms:
        return "   " + FormatHmsText(seconds);
    case TimeStyle::Elapsed:
        break;
    }
    return numbers::Format("%12.*f", t.unit.decimals, t.unit.Shown(seconds));
}

std::string MultishotHeaderText(const MultishotHeader& h) {
    std::string out = "Northseeking Gyroscopic Survey Report - version: 3.0 - Battery Mode";
    if (h.onlyDifferential)
        out += " - Diferential Station Analysis";
    out += "\n\n\nSource File   : " + h.sourceFile + "\n";
    // The bytes are hour, minute, second, day, month and year without its century, which the
    // literal 20 supplies: 10, 5, 9, 3, 4, 24 prints 10:05:09  03/04/2024.
    const auto& b = h.logStartBytes;
    out += numbers::Format("Log Date      : %02d:%02d:%02d  %02d/%02d/20%02d  \n\n", b[0], b[1], b[2], b[3],
                           b[4], b[5]);
    out += "Well Name     : " + h.wellName + "\n";
    out += numbers::Format("Well Latitude : %0.4f deg\n", h.latitude);
    // axisApplied matters only for VORN-M; without vornM the axis is labelled as estimated
    // whatever that flag says.
    const char* axisLabel = !h.vornM        ? "Estimated Axis : "
                            : h.axisApplied ? "# Assembly Axis : "
                                            : "# Estimated Axis : ";
    out += axisLabel + numbers::Format("%0.2f,%0.2f deg\n", h.axis[0], h.axis[1]);
    if (h.averageGainLines) {
        out += numbers::Format("Gyro Average Gain: %0.4f\n", h.gyroAverageGain);
        out += numbers::Format("Acel Average Gain: %0.4f\n", h.accelAverageGain);
    }
    out += "\n";
    if (h.vornM)
        out += "VORN-M SN: " + h.toolSerial + " - VIDU-M SN: " + h.gyroSerial + " \n";
    else
        out += numbers::Format("VIDU-M SN: %i \n", h.imuSerial);
    if (!h.calibrationDate.empty())
        out += "Calibration Date  : " + h.calibrationDate + " \n";
    out += "\n";
    return out;
}

// The flags in ReportColumns choose labels only. Depth and inclination are printed by the line
// functions as they arrive, so the caller must already have them in feet or metres, and as dip or
// deviation, to match.
std::string NormalChannelBlock(const ReportColumns& c) {
    std::string out = "&Channels\n";
    out += c.feet ? "DEPT.ft                       :Depth\n" : "DEPT.m                        :Depth\n";
    out += c.dip ? "DIP.deg                       :Dip -90/+90deg\n"
                 : "DEVI.deg                      :Deviation 0/180deg\n";
    out += "HAZI.deg                      :Hole Azimuth\n";
    out += "HSTF.deg                      :High Side Tool Face\n";
    out += "QUALITY.%                     :Quality Check\n";
    out += "\n";
    return out;
}

// The names sit over columns of 10, 9, 9, 9 and 10 characters, the widths NormalStationLine uses.
// Remarks follow the last column and have no heading.
std::string NormalColumnHeader(const ReportColumns& c) {
    std::string out = c.dip ? "      DEPT     DIP      HAZI    TFACE   QUALITY\n"
                            : "      DEPT     DEVI     HAZI    TFACE   QUALITY\n";
    out += c.feet ? "       ft      deg      deg      deg         % \n"
                  : "        m      deg      deg      deg         % \n";
    return out;
}

std::string CompleteChannelBlock(const ReportColumns& c, const ReportTimeMode& t,
                                 const std::string& tempLabel) {
    std::string out = "&Channels\n";
    switch (StyleOf(t)) {
    case TimeStyle::DateTime:
        out += "TSTRT.DD-MM-YY  HH:MM:SS      :Interval Start Time\n"
               "TEND.DD-MM-YY  HH:MM:SS       :Interval End Time\n";
        break;
    case TimeStyle::Hms:
        out += "TSTRT.HH:MM:SS                :Interval Start Time\n"
               "TEND.HH:MM:SS                 :Interval End Time\n";
        break;
    case TimeStyle::Elapsed:
        // Padding to 30 puts the colon where the fixed texts of the other two time styles have it,
        // whatever the length of the unit label.
        out += PadRight(std::string("TSTRT.") + t.unit.label, 30) + ":Interval Start Time\n" +
               PadRight(std::string("TEND.") + t.unit.label, 30) + ":Interval End Time\n";
        break;
    }
    out += "TEMP." + tempLabel;
    // "TEMP." takes 5 characters, so filling the label to 25 brings the colon to the same column
    // 30. The test also keeps the unsigned subtraction from wrapping for a longer label.
    if (tempLabel.size() < 25)
        out += std::string(25 - tempLabel.size(), ' ');
    out += ":Temperature\n";
    out += c.feet ? "DEPT.ft                       :Depth\n" : "DEPT.m                        :Depth\n";
    out += c.dip ? "DIP.deg                      :Deviation -90/+90deg\n"
                 : "DEVI.deg                      :Deviation 0/180deg\n";
    out += "HAZI.deg                      :Hole Azimuth\n";
    out += "HSTF.deg                      :High Side Tool Face\n";
    out += "TFACE.deg                     :Tool Face\n";
    out += "QUALITY.%                     :Quality Check\n";
    out += "\n";
    return out;
}

std::string CompleteColumnHeader(const ReportColumns& c, const ReportTimeMode& t,
                                 const std::string& tempLabel) {
    std::string out;
    switch (StyleOf(t)) {
    case TimeStyle::DateTime:
        out = "             TSTRT                TEND         ";
        break;
    case TimeStyle::Hms:
        out = "         TSTRT          TEND      ";
        break;
    case TimeStyle::Elapsed:
        out = "       TSTRT        TEND      ";
        break;
    }
    out += c.dip ? "TEMP      DEPT     DIP      HAZI     HSTF    TFACE   QUALITY \n"
                 : "TEMP      DEPT     DEVI     HAZI     HSTF    TFACE   QUALITY \n";
    const std::string unit = TimeUnitText(t);
    // Written twice, once for the start and once for the end time of the interval.
    out += unit + unit;
    // The label is right-aligned in nine characters, so with the elapsed style it ends one column
    // left of the temperature value, which is ten wide. A longer label is kept whole and shifts
    // the units after it.
    if (tempLabel.size() < 9)
        out += std::string(9 - tempLabel.size(), ' ');
    out += tempLabel;
    out += c.feet ? "        ft" : "         m";
    out += "      deg      deg      deg      deg         % \n";
    return out;
}

std::string NormalStationLine(const MultishotLine& s) {
    return numbers::Format("%10.2f%9.2f%9.2f%9.2f%10.1f", s.depth, s.inclination, s.azimuth, s.toolFace,
                           s.quality) +
           s.remarks + "\n";
}

// Neither time gets a separator, because the blanks inside the text from ReportTimeText already
// keep the columns apart.
std::string CompleteStationLine(const MultishotLine& s, const ReportTimeMode& t) {
    return ReportTimeText(t, s.startTime) + ReportTimeText(t, s.endTime) +
           numbers::Format("%10.1f%10.2f%9.2f%9.2f%9.2f%9.2f%10.1f", s.temperature, s.depth, s.inclination,
                           s.azimuth, s.highSide, s.toolFace, s.quality) +
           s.remarks + "\n";
}

// Gives a weight from 0 to 1 for how well the rotor's change of angle agrees with the turn worked
// out from the Z readings during the gap. A difference of up to 10 costs nothing; beyond that the
// weight falls in proportion to rotorDelta.
float RotorTurnFactor(double gap, double zGap, double zA, double zB, double zGain, double rotorDelta) {
    // Written as a negated comparison so that a NaN gap also leaves the factor at 1; the test on
    // err below does the same.
    if (!(gap < 30.0))
        return 1.0f;
    // The mean of zA and zB serves as the zero level of zGap. With zGap 36000 above that mean, a
    // gain of 1 and a gap of 10, the turn is 100.
    const double turned = std::fabs((zGap - (zA + zB) * 0.5) * zGain * gap / 3600.0);
    const double err = std::fabs(rotorDelta - turned);
    if (!(err > 10.0))
        return 1.0f;
    // Returns before the division by rotorDelta below.
    if (rotorDelta == 0.0)
        return 0.0f;
    // Continuing with a turn of 100, a rotorDelta of 180 gives err 80 and a factor of 1 - 70/180,
    // about 0.61. A rotorDelta of 20 gives 1 - 70/20, which is negative and becomes 0.
    const double factor = 1.0 - (err - 10.0) / std::fabs(rotorDelta);
    return factor > 0.0 ? float(factor) : 0.0f;
}

// A positions value of 3 means a differential station made of A and B, and 1 means A alone; other
// values are named B. The complete flag adds only the station's name, while the warnings appear
// either way.
std::string StationRemarks(int positions, bool complete, double rotorDelta, double durationA,
                           double durationB) {
    std::string out;
    if (positions == 3) {
        if (complete)
            out += "   # Diferential Station";
        // The two positions should lie half a turn apart: 178 still passes, 177.9 gets the remark.
        if (std::fabs(rotorDelta - 180.0) > 2.0)
            out += "  - Rotor Turn Error";
        if (std::fabs(durationA) < 5.0 || std::fabs(durationB) < 5.0)
            out += "  - Short Interval! ";
        return out;
    }
    if (complete)
        out += positions == 1 ? "   # Simple Station A   " : "   # Simple Station B   ";
    // A single station is judged by durationA alone, also when it is named B; durationB is not
    // looked at.
    if (std::fabs(durationA) < 5.0)
        out += "  - Short Interval! ";
    return out;
}

// The result begins with a separator and has no line end, so it is made to continue a line already
// begun. r must hold at least 14 values, since index 13 is read in every case; zOffset has an
// effect only together with differential.
std::string UnlistedExtras(const double* r, bool differential, bool zOffset) {
    std::string out = numbers::Format(" , Estimated Error: %3.2fdeg", r[13]);
    out += numbers::Format(" , Ex: %6.2f deg/hr", r[10]);
    out += numbers::Format(" , Ey: %6.2f deg/hr", r[11]);
    if (differential) {
        out += numbers::Format("  OFFx: %6.3f deg/hr", r[4]);
        out += numbers::Format(" , OFFy: %6.3f deg/hr", r[5]);
        if (zOffset)
            out += numbers::Format(" , OFFz: %6.3f deg/hr", r[6]);
    }
    return out;
}

std::string RawSensorColumnHeader(const ReportTimeMode& t) {
    std::string out;
    switch (StyleOf(t)) {
    case TimeStyle::DateTime:
        out = "             TSTRT                TEND";
        break;
    case TimeStyle::Hms:
        out = "        TSTRT          TEND";
        break;
    case TimeStyle::Elapsed:
        out = "      TSTRT        TEND";
        break;
    }
    // The names follow the order in which RawSensorLineText prints its groups: rates,
    // accelerations, raw rates, raw accelerations, gyro temperatures, accelerometer temperature,
    // rotor position. GZ is 13 wide where GX and GY are 11.
    out +=
        "         GX         GY           GZ        AX        AY        AZ     RAWGX     RAWGY     RAWGZ     "
        "RAWAX     RAWAY     RAWAZ      TGX        TGY       TGZ       TA       Pos \n";
    const std::string unit = TimeUnitText(t);
    out += unit + unit;
    out += "    deg/hr     deg/hr       deg/hr         G         G         G        mV        mV        mV   "
           "     "
           "mV        mV        mV      degC      degC      degC      degC         # \n";
    return out;
}

std::string RawSensorLineText(const RawSensorLine& s, const ReportTimeMode& t) {
    std::string out = ReportTimeText(t, s.start) + ReportTimeText(t, s.end);
    out += numbers::Format("%11.3f%11.3f%13.3f", s.rate[0], s.rate[1], s.rate[2]);
    out += numbers::Format("%10.6f%10.6f%10.6f", s.accel[0], s.accel[1], s.accel[2]);
    out += numbers::Format("%10.4f%10.4f%10.4f", s.rawRate[0], s.rawRate[1], s.rawRate[2]);
    out += numbers::Format("%10.2f%10.2f%10.2f", s.rawAccel[0], s.rawAccel[1], s.rawAccel[2]);
    out += numbers::Format("%10.2f%10.2f%10.2f", s.gyroTemp[0], s.gyroTemp[1], s.gyroTemp[2]);
    out += numbers::Format("%10.2f%10.2f\n", s.accelTemp, s.rotor);
    return out;
}

std::string EarthRateColumnHeader(const EarthRateColumns& c) {
    std::string out;
    if (c.csv) {
        // Each name ends with a comma, the last one too, as do the units and the values in
        // EarthRateLineText. A new column therefore needs an entry in all three places to keep the
        // fields in step.
        out = "DEPT,DEVI,HAZI,RATEGX,RATEGY,AX,AY,AZ,";
        if (c.herGtotal)
            out += "HER,G-Total,";
        out += "\n";
        out += c.feet ? "ft,deg,deg,deg/hr,deg/hr,g,g,g," : "m,deg,deg,deg/hr,deg/hr,g,g,g,";
        if (c.herGtotal)
            out += "deg/hr,g,";
        out += " \n";
        return out;
    }
    out = "      DEPT     DEVI     HAZI     RATEGX     RATEGY         AX         AY         AZ        HER    "
          "G-Total\n";
    out += c.feet ? "       ft      deg      deg     deg/hr     deg/hr          g          g          g"
                  : "        m      deg      deg     deg/hr     deg/hr          g          g          g";
    if (c.herGtotal)
        out += "     deg/hr          g";
    out += " \n";
    return out;
}

std::string EarthRateLineText(const EarthRateLine& s, const EarthRateColumns& c) {
    std::string out;
    if (c.csv) {
        // No widths are given here, so the fields carry no padding blanks; the precisions equal
        // those of the fixed-width form below.
        out = numbers::Format("%.2f,%.2f,%.2f,%.3f,%.3f,%.6f,%.6f,%.6f,", s.depth, s.inclination, s.azimuth,
                              s.her[0], s.her[1], s.accel[0], s.accel[1], s.accel[2]);
        if (c.herGtotal)
            out += numbers::Format("%.3f,%.6f,", s.herMagnitude, s.gTotal);
    } else {
        out = numbers::Format("%10.2f%9.2f%9.2f%11.3f%11.3f%11.6f%11.6f%11.6f", s.depth, s.inclination,
                              s.azimuth, s.her[0], s.her[1], s.accel[0], s.accel[1], s.accel[2]);
        if (c.herGtotal)
            out += numbers::Format("%11.3f%11.6f", s.herMagnitude, s.gTotal);
    }
    out += "\n";
    return out;
}

// A value that cannot be formed, or that comes out as zero, leaves the default of
// EarthRateAverages in place, so the two averages succeed or fall back independently once there is
// at least one station.
EarthRateAverages AverageEarthRate(double herSum, double gravitySum, int stations, double latitudeDeg) {
    EarthRateAverages a;
    if (stations <= 0)
        return a;
    const double cosLatitude = std::cos(latitudeDeg * 0.017453292519943334);
    // The sum is divided by what the stations would add up to at this latitude. Four stations at
    // 60 degrees give 15.041 * 4 * 0.5 = 30.082, so a herSum of 30.082 yields a ratio of 1.
    const double ratio = herSum / (15.041 * stations * cosLatitude);
    const double gravity = gravitySum / stations;
    // The cosine of 90 degrees comes out as a tiny number instead of zero, so near a pole the
    // ratio could be finite and huge; the threshold rejects it.
    if (std::fabs(cosLatitude) > 1e-9 && std::isfinite(ratio) && ratio != 0.0)
        a.ratio = ratio;
    if (std::isfinite(gravity) && gravity != 0.0)
        a.gravity = gravity;
    return a;
}

MultishotReportText FormatMultishotReport(const MultishotReportData& r) {
    MultishotReportText text;
    text.header = MultishotHeaderText(r.header);
    // The block opens with a line end for every body kind. The earth-rate and raw-sensor bodies
    // list no channels and add just a second one.
    text.channelBlock = "\n";
    switch (r.body) {
    case MultishotBody::EarthRate:
        text.channelBlock += "\n";
        text.table = EarthRateColumnHeader(r.earthRateColumns);
        for (const EarthRateLine& line : r.earthRate)
            text.table += EarthRateLineText(line, r.earthRateColumns);
        break;
    case MultishotBody::RawSensor:
        text.channelBlock += "\n";
        text.table = RawSensorColumnHeader(r.time);
        for (const RawSensorLine& line : r.rawSensor)
            text.table += RawSensorLineText(line, r.time);
        break;
    case MultishotBody::Complete:
        text.channelBlock += CompleteChannelBlock(r.columns, r.time, r.tempLabel);
        text.table = CompleteColumnHeader(r.columns, r.time, r.tempLabel);
        // Lines keep the order of the vector, and an empty one leaves the column header standing
        // alone.
        for (const MultishotLine& line : r.stations)
            text.table += CompleteStationLine(line, r.time);
        break;
    // This form shows neither times nor temperature, so r.time and r.tempLabel are not used for
    // it.
    case MultishotBody::Normal:
        text.channelBlock += NormalChannelBlock(r.columns);
        text.table = NormalColumnHeader(r.columns);
        for (const MultishotLine& line : r.stations)
            text.table += NormalStationLine(line);
        break;
    }
    return text;
}
