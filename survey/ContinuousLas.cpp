/*
 * Builds and writes the LAS text file of a continuous survey. The functions in the continuouslas
 * namespace turn plain values into text and know nothing of the survey object; the VornSurvey
 * methods collect those values, have them formatted and write the pieces in file order. A verdict
 * travels up with the movement report: the first movement that refuses the log ends the report,
 * and the writer then discards the file. Data lines are made one sample at a time, in sample
 * order, because the unwrapping of angles carries state from each sample to the next.
 */
#include "survey/ContinuousLas.h"

#include "datafiles/LogDocument.h"
#include "platform/FixedText.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/Utilities.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyReportFiles.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xVORNGyro.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace continuouslas {

namespace {

// Attitudes arrive in radians, while the file and the limits tested below are in degrees.
constexpr double kRadToDeg = 180.0 / 3.1415926535898;
// Stop depths at or below this are no depth.
constexpr double kNoDepth = -1234.0;
// Movements shorter than this (minutes of motion) are not judged.
constexpr double kShortMovementMinutes = 2.0;
// In percent. A quality of exactly 60 still passes.
constexpr double kMinimumQuality = 60.0;
// Degrees per minute of motion beyond which the swivel is suspected.
constexpr double kTurningLimit = 1000.0;

const char* const kSeparator = "#----------------------------------------------------------------\n";

using utilities::PadLeft;

// A negative count gives no blanks. Callers subtract a label's length from a column width, and 8 -
// 9 = -1 cast straight to size_t would ask for an enormous string.
std::string Blanks(int count) {
    return count > 0 ? std::string(size_t(count), ' ') : std::string();
}

// Strictly greater, so the marker value -1234.0 itself counts as no depth, and so does a NaN.
bool HasDepth(double depth) {
    return depth > kNoDepth;
}

// "%8.2f" as printf writes it, without printf's format parsing: the data
// lines are most of the file.
void AppendFixed2(std::string& out, double value) {
    // Large enough for any finite double: the longest has a sign, 309 digits, a point and 2
    // decimals, 313 characters in all.
    char buffer[400];
    const std::to_chars_result r = numbers::FixedToChars(buffer, buffer + sizeof buffer, value, 2);
    if (r.ec != std::errc()) {
        out += numbers::Format("%8.2f", value);
        return;
    }
    const size_t length = size_t(r.ptr - buffer);
    // Eight is a minimum width, as in printf: 12.5 becomes "12.50" with three blanks before it,
    // while a longer number is written whole and widens its line.
    if (length < 8)
        out.append(8 - length, ' ');
    out.append(buffer, length);
}

// Keeps an angle continuous across the 0/360 seam. Both values are raw angles and only the offset
// accumulates: going from 359 to 1 differs by -358, so the offset grows by 360 and the caller
// prints 361; going back from 1 to 359 takes the 360 off again. A step of exactly 180 counts as no
// turn.
void Unwrap(double value, double previous, double& offset) {
    if (value - previous > 180.0)
        offset -= 360.0;
    else if (value - previous < -180.0)
        offset += 360.0;
}

// --- Movement report steps ---

// The edge movements' lines differ only in these texts; the odd spacing and
// wording are what the files already on record hold.
struct EdgeMovementTexts {
    const char* title;
    const char* depthLabel;
    bool depthAtEnd; // the initial movement shows where it ended, the final one where it began
    const char* saturation;
    const char* corrections;
};
constexpr EdgeMovementTexts kInitialMovementTexts{"#  Initial Movement:", " -  Final Depth:  ", true,
                                                  " - Sensor Saturation Detected, ignore data before ",
                                                  "-  Acel Corrections:  "};
constexpr EdgeMovementTexts kFinalMovementTexts{"#  Final Movement:", " -  Initial Depth:  ", false,
                                                "-  Sensor Saturation Detected, ignore after before ",
                                                " -  Acel Corrections:   "};

// A movement of exactly 2.0 minutes is already long enough to be judged.
bool IsShortMovement(const Movimiento& m) {
    return m.durationMinutes < kShortMovementMinutes;
}

// A Basic user's log is refused for a saturated gyro inside the depth
// window and for a low quality; a short movement's quality means nothing.
bool SaturationInvalidates(const Movimiento& m, const MovementReportSettings& s) {
    return m.saturated && s.isInDepthWindow && !s.isInDepthWindow(m.saturationTime);
}

// With judgeQuality on, a 5 minute movement at 59.9 percent refuses the log and one at 60.0 does
// not; a movement of 1.5 minutes passes whatever its quality.
bool QualityInvalidates(const Movimiento& m, const MovementReportSettings& s) {
    return s.judgeQuality && !IsShortMovement(m) && m.closureQuality < kMinimumQuality;
}

// The sign of the rotation is dropped, so turning either way counts. 2500 degrees in 2 minutes is
// 1250 a minute and over the limit; 1900 degrees in the same time is 950 and is not. The zero
// duration is taken apart first because 0 / 0 would give a NaN, which compares false.
bool TurningTooMuch(const Movimiento& m) {
    // No time in motion with any rotation at all is an unbounded rate.
    const double rotation = std::fabs(m.axialRotation);
    return m.durationMinutes == 0.0 ? rotation > 0.0 : rotation / m.durationMinutes > kTurningLimit;
}

std::string MovementInterval(const Movimiento& m, const TimeTextMode& time) {
    return FormatSurveyTime(time, float(m.startTime)) + " to " + FormatSurveyTime(time, float(m.endTime));
}

// A refused log's text stops right after what refused it.
LogVerdict AppendEdgeMovement(std::string& out, const Movimiento& m, const EdgeMovementTexts& texts,
                              const MovementReportSettings& s) {
    out += texts.title;
    out += " -  Time Interval:  " + MovementInterval(m, s.time);
    const double depth = texts.depthAtEnd ? m.endStop.depth : m.startStop.depth;
    // Without a depth the label goes too, so the line never shows a label with nothing after it.
    if (HasDepth(depth))
        out += texts.depthLabel + numbers::Format("%8.2f  %s", depth, s.depthUnit);
    out += numbers::Format(" -  Integrated Angle:  %8.1fdegrees", m.totalRotation);
    if (m.saturated) {
        out += texts.saturation + FormatSurveyTime(s.time, float(m.saturationTime)) + " ";
        if (SaturationInvalidates(m, s))
            return LogVerdict::SaturationInWindow;
    }
    // This line is free text, so the count can be left out when correction is off. The table row
    // prints its count regardless, because a missing column would shift the ones after it.
    if (s.accelCorrectionOn)
        out += texts.corrections + numbers::Format("%i", m.correctionCount);
    out += "\n";
    return LogVerdict::Valid;
}

// The widths here (10, 30, 30, then five of 18) have to match those in AppendMovementRow, or the
// headings no longer stand over their figures.
std::string MovementTableHeader() {
    return "#" + PadLeft("Movement#", 10) + PadLeft("Time Interval", 30) + PadLeft("Depth Interval", 30) +
           PadLeft("Integrated Angle", 18) + PadLeft("Well Error", 18) + PadLeft("Position Drift", 18) +
           PadLeft("QUALITY", 18) + PadLeft("Acel Corrections", 18) + "\n";
}

// Empty when neither end of the movement has a depth.
std::string MovementDepthColumn(const Movimiento& m, const char* unit) {
    const double d0 = m.startStop.depth;
    const double d1 = m.endStop.depth;
    if (HasDepth(d0) && HasDepth(d1))
        return PadLeft(numbers::Format("   %8.2f %s to %8.2f %s ", d0, unit, d1, unit), 30);
    // The blanks behind the unit hold a lone start depth towards the left of the column; a lone
    // end depth, below, stands at its right edge.
    if (HasDepth(d0))
        return PadLeft(numbers::Format("%8.2f %s            ", d0, unit), 30);
    if (HasDepth(d1))
        return PadLeft(numbers::Format("%8.2f %s ", d1, unit), 30);
    return {};
}

// A refused log's text stops right after what refused it.
LogVerdict AppendMovementRow(std::string& out, int number, const Movimiento& m,
                             const MovementReportSettings& s) {
    out += "#" + PadLeft(numbers::Format("%i", number), 10);
    out += PadLeft(MovementInterval(m, s.time), 30);
    out += MovementDepthColumn(m, s.depthUnit);
    out += PadLeft(numbers::Format("%8.1fdegrees", m.totalRotation), 18);
    out += PadLeft(numbers::Format("%8.2fdegrees", m.axisClosure), 18);
    // A short movement fills both the drift and the quality column with the same note, so the
    // correction count still lands under its heading.
    if (IsShortMovement(m)) {
        out += PadLeft("(Short Movement)", 18);
        out += PadLeft("(Short Movement)", 18);
    } else {
        out += PadLeft(numbers::Format("%8.2fdeg/min", m.closureRate), 18);
        out += PadLeft(numbers::Format("%8.1f %%", m.closureQuality), 18);
        if (QualityInvalidates(m, s))
            return LogVerdict::QualityTooLow;
    }
    out += PadLeft(numbers::Format("  %i", m.correctionCount), 18);
    if (m.saturated) {
        out += "  Sensor Saturation Detected, ignore interval\n";
        if (SaturationInvalidates(m, s))
            return LogVerdict::SaturationInWindow;
    }
    if (TurningTooMuch(m))
        out += "  WARNING: The tool is turning too much, check the swivel";
    out += "\n";
    return LogVerdict::Valid;
}

// The movements from first up to the final movement, numbered by their
// place in the library's table; no table when there are none.
LogVerdict AppendMovementTable(std::string& out, const Movimiento* movements, int first, int count,
                               const MovementReportSettings& s) {
    // The index is tested before the entry is read, so an empty list or one holding only the
    // initial movement never reads past its end. A kind of 2 marks the final movement, which has
    // its own line outside the table.
    if (first >= count || movements[first].kind == 2)
        return LogVerdict::Valid;
    out += MovementTableHeader();
    // The row number is the array index. With an initial movement, two others and a final one,
    // first is 1 and the rows are numbered 1 and 2; without an initial movement numbering starts
    // at 0.
    for (int i = first; i < count && movements[i].kind != 2; ++i) {
        const LogVerdict verdict = AppendMovementRow(out, i, movements[i], s);
        if (verdict != LogVerdict::Valid)
            return verdict;
    }
    return LogVerdict::Valid;
}

} // namespace

// Three forms in order of precedence: date and time counted from the log's start, then hours,
// minutes and seconds, then a plain number in the chosen unit. The date form wins even when
// hmsFormat is also set.
std::string FormatSurveyTime(const TimeTextMode& mode, float seconds) {
    if (mode.dateTime)
        return mode.logStart.PlusRounded(seconds).Format(" %d-%m-%y, %H:%M:%S ");
    if (mode.hmsFormat)
        return FormatHmsText(seconds);
    // The factor is the number of seconds in one unit and must not be zero: 90 seconds with a
    // factor of 60 and 2 decimals gives 1.50, followed by the unit's label.
    const float value = seconds / mode.unit.factor;
    return numbers::Format("%0.*f", mode.unit.decimals, double(value)) + " " + mode.unit.label + " ";
}

// Apart from the section title and the VERS and WRAP lines, all lines start with "#", which LAS
// readers skip as comments. That is why their wording and number can vary with the tool and its
// settings.
std::string HeaderText(const HeaderInfo& h, const TimeTextMode& time) {
    const char* tool = h.vornM ? "VORN-M" : "VORN-C";
    std::string out = "~VERSION INFORMATION\n";
    out += " VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0\n";
    out += " WRAP.                  NO:   ONE LINE PER DEPTH STEP\n";
    out += numbers::Format("#%s CONTINUOUS MODE ANALYSIS\n", tool);
    out += numbers::Format("#ToolString: %s - VIDU-M\n", tool);
    out += "#Source File: " + h.sourceFile + "\n";
    // The six bytes are printed in the order they are stored, and the last is a year within the
    // century: 24 becomes 2024.
    const auto& b = h.logStartBytes;
    out += numbers::Format("#Connection Time:  %02d:%02d:%02d  %02d/%02d/20%02d  \n", b[0], b[1], b[2], b[3],
                           b[4], b[5]);
    // A VORN-M gets a serial line in any case, with the second serial added only when imuSerial is
    // positive. The other tool gets a line only when there is such a serial.
    if (h.vornM) {
        if (h.imuSerial > 0)
            out += "# VORN-M SN: " + h.toolSerial + " - VIDU-M SN: " + h.gyroSerial + " \n";
        else
            out += "# VORN-M SN: " + h.toolSerial + " \n";
    } else if (h.imuSerial > 0) {
        out += numbers::Format("# VIDU-M SN: %i \n", h.imuSerial);
    }
    if (!h.calibrationDate.empty())
        out += "# Calibration Date: " + h.calibrationDate + " \n";
    out += numbers::Format("# Well Latitude: %0.4fdegrees\n", h.latitude);
    // The VORN-C has no assembly axis of its own: its axis is always estimated.
    out += (h.vornM && h.axisApplied) ? "# Assembly Axis : " : "# Estimated Axis : ";
    out += numbers::Format("%0.2f,%0.2f deg\n", h.axis[0], h.axis[1]);
    if (h.referentialAnalysis)
        out += "# Referential Analysis\n";
    out += h.matchNsStations ? "# Match NS Stations ON\n" : "# Match NS Stations OFF\n";
    if (h.accelCorrectionOn) {
        out += "# Acelerometer Correction ON";
        out += numbers::Format(" - Min Correction Step: %0.2fdegrees", h.minCorrectionStep);
        out += numbers::Format(" - Acelerometer Filter: %i samples", h.accelFilterSamples);
        out += numbers::Format(" - Acelerometer Correction: %i samples\n", h.accelCorrectionSamples);
    } else {
        out += "# Acelerometer Correction OFF\n";
    }
    if (!h.referenceStations.empty()) {
        out += "# Referencial Stations:\n";
        for (const HeaderInfo::ReferenceStation& r : h.referenceStations) {
            out += "#    Interval: " + FormatSurveyTime(time, r.start) + "  -  " +
                   FormatSurveyTime(time, r.end) + numbers::Format(" ; Acimut: %0.2f degrees\n", r.azimuth);
        }
    }
    return out;
}

// These widths must stay equal to those in MultishotRow. Only the third heading depends on dip;
// the matching shift of the values comes in through angleOffset, so the two have to be chosen
// together.
std::string MultishotHeaderRow(bool dip) {
    return "#" + PadLeft("Time Interval", 30) + PadLeft("Depth", 15) + PadLeft(dip ? "DIP" : "DEVI", 12) +
           PadLeft("ACIMUT", 12) + PadLeft("HSTF", 12) + PadLeft("TF", 12) + PadLeft("QUALITY", 12) + "\n";
}

std::string MultishotRow(const PARADA& stop, const TimeTextMode& time, const char* depthUnit,
                         double angleOffset) {
    const POS_PARAM& p = stop.result.pos;
    std::string out = "#";
    out += PadLeft(FormatSurveyTime(time, float(stop.startTime)) + " to " +
                       FormatSurveyTime(time, float(stop.endTime)),
                   30);
    out += PadLeft(numbers::Format("%8.2f %s", stop.depth, depthUnit), 15);
    // The offset is in degrees and is added after the conversion: with -90, an inclination of 90
    // degrees from vertical prints as 0.00 under DIP.
    out += PadLeft(numbers::Format("%8.2f", p.inclination * kRadToDeg + angleOffset), 12);
    out += PadLeft(numbers::Format("%8.2f", p.azimuth * kRadToDeg), 12);
    // The attitude's toolFace goes under HSTF and its refAngle under TF, the same order as in the
    // data lines.
    out += PadLeft(numbers::Format("%8.2f", p.toolFace * kRadToDeg), 12);
    out += PadLeft(numbers::Format("%8.2f", p.refAngle * kRadToDeg), 12);
    out += PadLeft(numbers::Format("%8.1f %%", stop.result.qc), 12);
    return out + "\n";
}

// Joins the report in three parts: initial movement, table, final movement. Each part is written
// only while the verdict is still Valid, so the text ends at the first refusal. The verdict
// therefore has to start as Valid, or a list without an initial movement would lose its later
// parts. With no movements at all only the two title lines come out.
MovementReport FormatMovementReport(const Movimiento* movements, int count, const MovementReportSettings& s) {
    MovementReport report;
    report.text = kSeparator;
    report.text += "# CONTINUOUS MODE REPORT:\n";
    const bool hasInitial = count >= 1 && movements[0].kind == 1;
    const bool hasFinal = count >= 1 && movements[count - 1].kind == 2;
    if (hasInitial)
        report.verdict = AppendEdgeMovement(report.text, movements[0], kInitialMovementTexts, s);
    if (report.verdict == LogVerdict::Valid)
        report.verdict = AppendMovementTable(report.text, movements, hasInitial ? 1 : 0, count, s);
    if (report.verdict == LogVerdict::Valid && hasFinal)
        report.verdict = AppendEdgeMovement(report.text, movements[count - 1], kFinalMovementTexts, s);
    return report;
}

const char* InvalidLogText(LogVerdict verdict) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added verdict that has no text.
    switch (verdict) {
    case LogVerdict::SaturationInWindow:
        return "Invalid Continuous Mode Log, Sensor Saturation Detected \nRequires Normal/Advanced User";
    case LogVerdict::QualityTooLow:
        return "Invalid Continuous Mode Log,  QC too low \nRequires Normal/Advanced User";
    case LogVerdict::Valid:
        break;
    }
    return "";
}

// The curves are listed in the order in which AppendDataLine writes its columns; a LAS reader
// matches the two by position, so neither can be reordered alone.
std::string CurveBlockText(const std::string& tempUnitLabel, bool dip) {
    std::string out = "~CURVE INFORMATION BLOCK\n";
    out += "#MNEM.UNIT      API CODE      CURVE DESCRIPTION\n";
    out += "#---------    -------------   ------------------------------\n";
    out += "ELTIM.secs                    : Sample Time\n";
    // Label and blanks together fill 25 characters, which keeps the colon in the same place for
    // any label up to that length.
    out += "TEMP." + tempUnitLabel + Blanks(25 - int(tempUnitLabel.size())) + ": Temperature\n";
    out += dip ? "DIP.degrees                         : Vertical Deviation -90/+90degrees\n"
               : "DEVI.degrees                        : Vertical Deviation  0/180degrees\n";
    out += "HAZI.degrees                        : Horizontal Azimuth\n";
    out += "HSTF.degrees                        : High Side Tool Face\n";
    out += "TFACE.degrees                       : Tool Face\n";
    out += "#WELL DATA\n";
    return out;
}

std::string ColumnHeaderText(const std::string& tempUnitLabel, bool dip) {
    std::string out = dip ? "#       Time     TEMP     DIP     HAZI    HSTF   TFACE \n"
                          : "#       Time     TEMP     DEVI    HAZI    HSTF   TFACE \n";
    // The label is set flush right in 8 characters. "~A" opens the data section of a LAS file, so
    // the data lines have to follow this text directly.
    out += "~A      secs" + Blanks(8 - int(tempUnitLabel.size())) + tempUnitLabel +
           "  degrees degrees degrees degrees \n";
    return out;
}

// Returns false, with nothing added to out, when the sample lies outside the depth window. The
// unwrap state is updated either way, so the function has to be called for every sample in order,
// printed or not.
bool AppendDataLine(std::string& out, double time, double temperature, const POS_PARAM& attitude,
                    const DataLineSettings& s, UnwrapState& state) {
    const double inclination = attitude.inclination * kRadToDeg;
    const double angles[3] = {attitude.azimuth * kRadToDeg, attitude.toolFace * kRadToDeg,
                              attitude.refAngle * kRadToDeg};
    if (!s.wrapAngles) {
        // Close to vertical, azimuth and tool face swing wildly with tiny movements, so jumps
        // there are not counted as turns.
        if (inclination > 1.0) {
            Unwrap(angles[0], state.previous[0], state.offset[0]);
            Unwrap(angles[1], state.previous[1], state.offset[1]);
        }
        // Near horizontal the tool face jumps by half a turn as the high side
        // crosses 0 or 180: no turn is counted there.
        const double h = angles[1];
        // At an inclination of 90 and a high side angle of 0.5, a jump of refAngle from 10 to 200
        // leaves its offset alone; at a high side angle of 90 the same jump takes 360 off.
        if (inclination < 89.0 || inclination > 91.0 || (1.0 < h && h < 179.0) || (181.0 < h && h < 359.0))
            Unwrap(angles[2], state.previous[2], state.offset[2]);
    }
    // Stored even when no turn was judged, so the next comparison is with the sample just before
    // it and not with an older one.
    for (int j = 0; j < 3; ++j)
        state.previous[size_t(j)] = angles[j];
    // This test comes after the unwrapping on purpose of continuity: turns made before the window
    // opens are already in the offsets of the first printed line. Both window limits are
    // inclusive.
    if (s.depthWindowed && (time < double(s.window[0]) || time > double(s.window[1])))
        return false;
    AppendFixed2(out, time);
    out += "    ";
    AppendFixed2(out, temperature * s.tempFactor + s.tempOffset);
    out += ' ';
    // The offset is added only for printing; the limits of 1, 89 and 91 above need the inclination
    // as measured from vertical.
    AppendFixed2(out, inclination + s.angleOffset);
    for (int j = 0; j < 3; ++j) {
        out += ' ';
        AppendFixed2(out, angles[j] + state.offset[size_t(j)]);
    }
    out += "  \r\n";
    return true;
}

// The texts stay separate because the writer puts other blocks between them: the station
// definitions after the header, and the verification placeholder between curves and columns.
LasTexts FormatLasTexts(const LasContent& c) {
    LasTexts t;
    t.header = HeaderText(c.header, c.time);
    t.tables = kSeparator;
    t.tables += "# MULTISHOT REPORT:\n";
    t.tables += MultishotHeaderRow(c.dip);
    for (const PARADA& stop : c.referenceStops)
        t.tables += MultishotRow(stop, c.time, c.report.depthUnit, c.dataLines.angleOffset);
    const MovementReport movements =
        FormatMovementReport(c.movements.data(), int(c.movements.size()), c.report);
    t.tables += movements.text;
    t.verdict = movements.verdict;
    t.curves = CurveBlockText(c.tempLabel, c.dip);
    t.columns = ColumnHeaderText(c.tempLabel, c.dip);
    return t;
}

} // namespace continuouslas

// ---------------------------------------------------------------------------
// The survey's writer

namespace {

// The data lines go to the file in pieces of about this size.
constexpr size_t kWriteChunk = 1 << 20;
// Matrix column of the temperature the TEMP curve carries: VORN-M
// "VORNM-TempE"; VORN-C "VORNC-TempGxy", the gyro temperature its station
// reports carry (its column 11 is the rotor position).
constexpr int kVornMTempColumn = 11;
constexpr int kVornCTempColumn = 7;

} // namespace

std::string VornSurvey::FormatSurveyTime(float seconds) const {
    continuouslas::TimeTextMode mode;
    mode.dateTime = m_host.Units().AbsoluteTime();
    mode.hmsFormat = m_bTimeFormatCheck;
    mode.unit = m_host.Units().time;
    mode.logStart = m_time.logStart;
    // The namespace has to be spelled out: inside this method the bare name would find the method
    // itself.
    return continuouslas::FormatSurveyTime(mode, seconds);
}

continuouslas::LasSample VornSurvey::LasSampleAt(int sample) const {
    const CKestrin& k = Kestrin();
    continuouslas::LasSample row;
    row.time = GetSampleValue(sample, 0);
    row.temperature = GetSampleValue(sample, IsVornM() ? kVornMTempColumn : kVornCTempColumn);
    POS_PARAM p{};
    k.WELLPOSindex(sample, &p);
    double correction = 0.0;
    // Both corrections can apply at once and add up: 2 from tfCorrection and 3 from the mule shoe
    // give 5. For the other tool the correction passed on stays 0.
    if (IsVornM()) {
        if (m_corr.applyTf)
            correction += m_corr.tfCorrection;
        if (m_muleShoe.on)
            correction += double(m_muleShoe.angle);
    }
    row.attitude = k.ActualizaTFrelativoPOS(float(correction), p);
    return row;
}

continuouslas::DataLineSettings VornSurvey::LasDataLineSettings() const {
    continuouslas::DataLineSettings s;
    s.wrapAngles = m_opt.wrapAngles;
    s.angleOffset = m_corr.angleOffset;
    s.tempFactor = double(m_host.Units().tempFactor);
    s.tempOffset = double(m_host.Units().tempOffset);
    // Samples are cut to the window only for a Basic user with a depth file loaded; in other cases
    // the whole log is written.
    s.depthWindowed = m_host.Document().Depth().loaded && m_host.Context().IsBasicUser();
    s.window = m_depthWindow;
    return s;
}

// Collects everything the formatters need into one value, so that they never reach back into the
// survey, apart from the depth window test passed as a function. It copies m_corr.angleOffset as
// it stands, so that has to be set beforehand.
continuouslas::LasContent VornSurvey::GatherContinuousLas() {
    const CKestrin& k = Kestrin();
    continuouslas::LasContent c;
    c.dip = (m_options & VORN_OPT_DIP_ANGLES) != 0;
    continuouslas::TimeTextMode& time = c.time;
    time.dateTime = m_host.Units().AbsoluteTime();
    time.hmsFormat = m_bTimeFormatCheck;
    time.unit = m_host.Units().time;
    time.logStart = m_time.logStart;

    continuouslas::HeaderInfo& h = c.header;
    h.vornM = IsVornM();
    h.sourceFile = proposedpath::FileNameOf(m_strBinPath);
    h.logStartBytes = m_time.logStartBytes;
    h.imuSerial = k.m_imuSerial;
    h.toolSerial = m_ids.toolSerialText;
    h.gyroSerial = m_ids.gyroSerial;
    h.calibrationDate = Tool().m_calibrationDateText;
    h.latitude = k.GetLatitud();
    h.axisApplied = m_corr.axisApplied;
    h.axis[0] = k.m_imuHousingAngle;
    h.axis[1] = k.m_imuHousingAxisAngle;
    h.referentialAnalysis = m_bReferentialAnalysis;
    h.matchNsStations = k.m_matchNsStations;
    h.accelCorrectionOn = k.m_acelCorrection;
    h.minCorrectionStep = k.m_acelStepMinCorrection;
    h.accelFilterSamples = k.m_acelFilterSamples;
    h.accelCorrectionSamples = k.m_acelCorrSamples;
    // The count is held to the table's size, so a bad count cannot lead the loops past the end of
    // the array.
    const int stopCount = std::clamp(k.m_stopCount, 0, CKestrin::kTableSize);
    for (int i = 0; i < stopCount; ++i) {
        const PARADA& stop = k.m_stops[i];
        if (stop.kind == 2)
            h.referenceStations.push_back(
                {float(stop.startTime), float(stop.endTime), stop.result.pos.azimuth * kestrin::kRadToDeg});
    }
    const int referenceCount = std::clamp(k.m_stopListACount, 0, CKestrin::kTableSize);
    for (int i = 0; i < referenceCount; ++i) {
        const int s = k.m_stopListA[i];
        // The list holds indexes into m_stops, and those outside the valid stops are skipped: with
        // 5 stops, a list of 0, 3 and 7 yields stops 0 and 3.
        if (s >= 0 && s < stopCount)
            c.referenceStops.push_back(k.m_stops[s]);
    }

    const int movementCount = std::clamp(k.m_movementCount, 0, CKestrin::kTableSize);
    c.movements.assign(k.m_movements, k.m_movements + movementCount);
    continuouslas::MovementReportSettings& report = c.report;
    report.accelCorrectionOn = k.m_acelCorrection;
    report.depthUnit = m_host.Units().depth.symbol;
    report.time = time;
    // The function holds a pointer to this survey, so the returned content must not be used after
    // the survey is gone.
    report.isInDepthWindow = [this](double t) { return IsInDepthWindow(t); };
    report.judgeQuality = m_host.Document().Depth().loaded && m_host.Context().IsBasicUser();

    c.tempLabel = m_host.Units().tempLabel;
    c.hasDataLines = k.m_stopListACount > 0;
    c.dataLines = LasDataLineSettings();
    return c;
}

void VornSurvey::WriteContinuousLas() {
    // Has to come before GatherContinuousLas, which copies the offset into the data line settings;
    // set later, DIP headings would stand over values with the previous offset.
    m_corr.angleOffset = (m_options & VORN_OPT_DIP_ANGLES) != 0 ? -90.0 : 0.0;
    GetDepthWindow();
    const continuouslas::LasContent content = GatherContinuousLas();
    const continuouslas::LasTexts texts = continuouslas::FormatLasTexts(content);

    std::unique_ptr<OutputFile> file = OpenReportFile("VORN-M ContinuousData (*.las)|*.las||", "_CM");
    if (!file)
        return;
    m_continuous.lasPath = m_report.path;
    const std::string path = m_continuous.lasPath;

    file->Write(texts.header);
    WriteStationDefinitions(*file);
    file->Write(texts.tables);
    // The verdict was known before the file was opened, but it is acted on here, after the header
    // and tables are written; Discard then drops the file, and lasWritten is not set.
    if (texts.verdict != continuouslas::LogVerdict::Valid) {
        Ui().ShowMessage("Error", continuouslas::InvalidLogText(texts.verdict), UiServices::Icon::Error);
        file->Discard();
        return;
    }
    file->Write(texts.curves);
    WriteVerificationPlaceholder(*file);
    file->Write(texts.columns);
    WriteLasDataLines(*file, content);
    // A file cut short (a full disk) must not pass for a survey.
    if (!FinalizeReportFile(*file))
        return;
    m_continuous.lasWritten = 1;
    // A Basic user's run ends by closing the dialog, if a handler for that was set; other users
    // get the finished file opened for reading.
    if (m_host.Context().IsBasicUser()) {
        if (m_closeDialog)
            m_closeDialog();
    } else {
        OpenInNotepad(path);
    }
}

void VornSurvey::WriteLasDataLines(OutputFile& file, const continuouslas::LasContent& content) {
    // Turns counted in an earlier writing must not leak into this one, so the state is cleared
    // before the first sample.
    m_continuous.unwrap = {};
    if (!content.hasDataLines)
        return;
    // The lines are made a piece at a time: the whole text of a long log
    // would be held for nothing.
    std::string chunk;
    // The spare 256 bytes hold the line that crosses the limit without the buffer growing. A usual
    // line has 60 bytes (five further fields after the time, blanks and line end included), so a
    // piece is written about every 17477 lines.
    chunk.reserve(kWriteChunk + 256);
    const int count = Kestrin().m_sampleCount;
    for (int i = 0; i < count; ++i) {
        const continuouslas::LasSample row = LasSampleAt(i);
        // The result is not needed: a sample outside the window adds nothing to the piece but
        // still moves the unwrap state on.
        continuouslas::AppendDataLine(chunk, row.time, row.temperature, row.attitude, content.dataLines,
                                      m_continuous.unwrap);
        if (chunk.size() >= kWriteChunk) {
            file.WriteCrLfText(chunk);
            chunk.clear();
        }
    }
    // Writes what is left after the last full piece; for a short log this is the only write.
    file.WriteCrLfText(chunk);
}
