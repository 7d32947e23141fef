/*
 * Produces the multishot survey report. The handler checks the table, opens the file, settles the
 * alignment, gathers all values into one data object, and only then formats and writes them. There
 * are four bodies: normal and complete station lines, earth-rate lines and raw sensor lines; all
 * but the last start from one list of computed stations. Computing comes before writing because a
 * station may need the operator's azimuth choice and the header may carry averages over all
 * stations.
 */
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "prompts/AcimutDesambiguacion.h"
#include "res/StringIds.h"
#include "survey/MultishotReport.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/SurveyReportFiles.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xVORNGyro.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Table = VornStationTable;

constexpr int kNoIntervalCode = 560;
constexpr int kNoCompleteStationCode = 561;
constexpr int kStationWithoutDepthCode = 562;
constexpr double kRadToDeg = 180.0 / 3.1415926535898;
// A turn whose gap is this long or longer is not checked against the Z gyro.
constexpr double kTurnCheckGap = 30.0;

// The station result's elements in their numbered order: attitude 0-3, gyro
// offsets 4-6, 7-9 spare, rate errors 10-12, azimuth error 13, quality 14.
std::array<double, 15> ResultElements(const ESTACIONout& r) {
    // UnlistedExtras gets this array as a bare pointer, so the order and number of the elements
    // must stay as they are.
    return {r.pos.inclination,
            r.pos.azimuth,
            r.pos.toolFace,
            r.pos.refAngle,
            r.gyroBias.x,
            r.gyroBias.y,
            r.gyroBias.z,
            r.spare.x,
            r.spare.y,
            r.spare.z,
            r.residualXY.x,
            r.residualXY.y,
            r.residualXY.z,
            r.azimuthUncertainty,
            r.qc};
}

// One station of the table as the report computes it.
struct ReportStation {
    // The A row of the station; the B row is the next one.
    int row = 0;
    int positions = 0; // 3 differential, 1 or 2 one position (A or B)
    VornStationRow a;
    VornStationRow b;
    ESTACIONin inA; // the one input of a one-position station
    ESTACIONin inB;
    ESTACIONout result;
    // A complete station takes the depth of A, or that of B when A's is 0; a single position takes
    // the depth of its own row.
    float depth = 0.0f;
};

} // namespace

// ---------------------------------------------------------------------------
// The rows: every value the report shows, computed before any text.

namespace {

// The operator's azimuth choice, asked once: the choice then resolves every
// later ambiguous station of this log without a question.
template <typename Compute>
ESTACIONout WithChosenAzimuth(VornSurvey& survey, const Compute& compute, double depth) {
    CKestrin& k = survey.Kestrin();
    // The first computation is needed to learn whether the azimuth is ambiguous and to get the two
    // candidates. The callable may therefore run twice and must give the same station both times.
    ESTACIONout r = compute();
    if (k.m_azimuthAmbiguous && !k.m_useReferenceAzimuth) {
        AcimutDesambiguacion dialog;
        dialog.m_dAzimuth1 = k.m_candidateAzimuth1;
        dialog.m_dAzimuth2 = k.m_candidateAzimuth2;
        dialog.m_strPrompt = numbers::Format("Select the most likely Azimuth at depth: %0.2f", depth);
        survey.Prompts().ChooseAzimuth(dialog);
        // Both members must be set before computing again, or the second run would be as ambiguous
        // as the first.
        k.m_referenceAzimuth = dialog.m_dResult;
        k.m_useReferenceAzimuth = true;
        r = compute();
    }
    return r;
}

// The stations of the normal, complete and earth-rate bodies, computed once
// before anything is written, so that the header can carry the earth-rate
// averages at once. The numbers of stations left out for want of a depth go
// into withoutDepth.
std::vector<ReportStation> ComputeReportStations(VornSurvey& survey, std::string& withoutDepth) {
    CKestrin& k = survey.Kestrin();
    const VornStationTable& table = survey.m_table;
    std::vector<ReportStation> stations;
    // Filled anew for each single position when the table has a complete station. Without one it
    // stays at zero, and the rates go in uncorrected.
    std::array<double, 6> offsets{};
    for (int row = 2; row < table.Rows() - 2; row += 2) {
        const int positions = table.GetStationPositions(row);
        // Stations marked REF carry an azimuth given by the operator, not a measured one, and do
        // not enter this list.
        if (table.Text(row + 1, Table::kColQuality).find("REF") != std::string::npos)
            continue;
        if (positions == 0 || (positions != 3 && survey.m_opt.onlyDifferential))
            continue;
        // An empty depth cell would read as 0.00 m: a station at the surface
        // in the middle of the well.
        const bool depthA = table.HasText(row, Table::kColDepth);
        const bool depthB = table.HasText(row + 1, Table::kColDepth);
        // A complete station needs a depth in either row, a single position needs it in its own
        // row. A depth typed as 0 is accepted, as the test is for text and not for the value.
        if (positions == 3 ? !depthA && !depthB : !(positions == 1 ? depthA : depthB)) {
            // Collects the numbers from the A rows as a list such as "3, 7" for a single warning
            // later.
            withoutDepth += (withoutDepth.empty() ? "" : ", ") + table.Text(row, Table::kColNumber);
            continue;
        }
        ReportStation s;
        s.row = row;
        s.positions = positions;
        s.a = table.GetIntervalRow(row);
        s.b = table.GetIntervalRow(row + 1);
        if (positions == 3) {
            s.depth = s.a.depth != 0.0f ? s.a.depth : s.b.depth;
            s.inA = survey.BuildStationInput(s.a.start, s.a.end, 0.0, 0.0, 0.0);
            s.inB = survey.BuildStationInput(s.b.start, s.b.end, 0.0, 0.0, 0.0);
            // The lambda refers to the local s, which is safe to capture because both possible
            // runs end before s is copied into the list.
            s.result = WithChosenAzimuth(
                survey, [&] { return k.ProcesarEstacion(s.inA, s.inB, 100); }, s.depth);
        } else {
            // The sum picks the row that holds the position: the A row for 1, the B row for 2. The
            // returned distance is not needed, since offsets stays zero if no complete station
            // exists.
            survey.ProcessNearestStation(row + positions - 1, offsets);
            const VornStationRow& one = positions == 1 ? s.a : s.b;
            s.depth = one.depth;
            // Only the x and y bias are carried over from the neighbouring station; the z offset
            // is left at zero.
            s.inA = survey.BuildStationInput(one.start, one.end, offsets[0], offsets[1], 0.0);
            s.result = WithChosenAzimuth(
                survey, [&] { return k.ProcesarEstacionSimple(s.inA, 100); }, s.depth);
        }
        stations.push_back(s);
    }
    return stations;
}

// The horizontal earth rate and gravity of every station, and their averages.
struct EarthRateValues {
    CARTXYZ her;
    CARTXYZ accel;
};
struct EarthRates {
    std::vector<EarthRateValues> stations;
    EarthRateAverages averages;
};
// Works in the frame of position A throughout. The result has one entry per station in the same
// order, which EarthRateRows relies on to pair the two lists by index.
EarthRates ComputeEarthRates(const CKestrin& k, const std::vector<ReportStation>& stations) {
    EarthRates rates;
    double herSum = 0.0, gravitySum = 0.0;
    // Without a calibration the Y scale is unset: the rate is then taken as
    // measured rather than divided by zero.
    const double c1 = k.m_gyroAxisDot;
    const double c2 = k.m_gyroAxisScale != 0.0 ? k.m_gyroAxisScale : 1.0;
    for (const ReportStation& s : stations) {
        double gx = 0.0, gy = 0.0;
        // For a complete station the gravity is that of position A alone; only the rates combine
        // both positions.
        CARTXYZ accel = s.inA.acel;
        if (s.positions == 3) {
            // Half the difference cancels an offset common to both positions: readings of 9 and -5
            // give a rate of 7 and leave out the offset of 2.
            gx = (s.inA.gyro.x - s.inB.gyro.x) * 0.5;
            gy = (s.inA.gyro.y - s.inB.gyro.y) * 0.5;
        } else {
            // At the B position the module stands half a turn round: its X
            // and Y read reversed, the accelerometers' as much as the gyros'.
            // Turning only the rates back would put the earth rate in a frame
            // the gravity is not in.
            const double sign = s.positions == 2 ? -1.0 : 1.0;
            gx = sign * s.inA.gyro.x;
            gy = sign * s.inA.gyro.y;
            accel.x *= sign;
            accel.y *= sign;
        }
        // Y is freed of its share of X and then brought to scale: with x = 4, y = 5, c1 = 0.25 and
        // c2 = 2 it becomes (5 - 1) / 2 = 2.
        const CARTXYZ her = k.CalcularHER(CARTXYZ(gx, (gy - c1 * gx) / c2, 0.0), accel);
        herSum += std::sqrt(her.x * her.x + her.y * her.y);
        gravitySum += Vnorma(accel);
        rates.stations.push_back({her, accel});
    }
    // The sums are of magnitudes, so stations facing different ways do not cancel each other in
    // the averages.
    rates.averages = AverageEarthRate(herSum, gravitySum, int(rates.stations.size()), k.GetLatitud());
    return rates;
}

// The earth-rate lines, magnitudes divided by `averages` (plain ones when
// the header carries the averages instead).
std::vector<EarthRateLine> EarthRateRows(const std::vector<ReportStation>& stations, const EarthRates& rates,
                                         const EarthRateAverages& averages, double angleOffset) {
    std::vector<EarthRateLine> lines;
    // The two lists run in step by index; the second bound keeps a shorter list of rates from
    // being read past its end.
    for (size_t i = 0; i < stations.size() && i < rates.stations.size(); ++i) {
        const ReportStation& s = stations[i];
        const EarthRateValues& e = rates.stations[i];
        EarthRateLine line;
        line.depth = s.depth;
        line.inclination = s.result.pos.inclination * kRadToDeg + angleOffset;
        line.azimuth = s.result.pos.azimuth * kRadToDeg;
        line.her[0] = e.her.x;
        line.her[1] = e.her.y;
        line.accel[0] = e.accel.x;
        line.accel[1] = e.accel.y;
        line.accel[2] = e.accel.z;
        // Dividing by the averages shows each station relative to the whole survey. A default-made
        // averages object is what the caller passes to get plain magnitudes.
        line.herMagnitude = std::hypot(e.her.x, e.her.y) / averages.ratio;
        line.gTotal = Vnorma(e.accel) / averages.gravity;
        lines.push_back(line);
    }
    return lines;
}

// The station lines of the normal and complete bodies: the attitude with the
// tool-face corrections, the quality weighed by the rotor turn check, the
// remarks and (complete) the temperature.
std::vector<MultishotLine> StationRows(VornSurvey& survey, SurveyHost& host,
                                       const std::vector<ReportStation>& stations, bool complete) {
    CKestrin& k = survey.Kestrin();
    const bool vornM = survey.IsVornM();
    // Sum of the tool-face correction and the mule shoe angle, in degrees. It stays 0 for a
    // VORN-C, whose stations still pass through the same call below.
    double toolFaceOffset = 0.0;
    if (vornM) {
        if (survey.m_corr.applyTf)
            toolFaceOffset += survey.m_corr.tfCorrection;
        if (survey.m_muleShoe.on)
            toolFaceOffset += double(survey.m_muleShoe.angle);
    }
    const auto mean = [&survey](int column, double t0, double t1) {
        return survey.ChannelMean(column, t0, t1);
    };
    // Valid for the VORN-M only: on a VORN-C this column is the rotor, so its temperature is taken
    // from the gyro inputs instead.
    const int temperatureColumn = 11;
    std::vector<MultishotLine> lines;
    for (const ReportStation& s : stations) {
        const POS_PARAM p = k.ActualizaTFrelativoPOS(float(toolFaceOffset), s.result.pos);
        MultishotLine line;
        // The line spans the whole stop, from the stop time of the A row to that of the B row, not
        // the averaged intervals.
        line.startTime = s.a.stopTime;
        line.endTime = s.b.stopTime;
        line.depth = s.depth;
        line.inclination = p.inclination * kRadToDeg + survey.m_corr.angleOffset;
        line.azimuth = p.azimuth * kRadToDeg;
        line.highSide = p.toolFace * kRadToDeg;
        line.toolFace = p.refAngle * kRadToDeg;
        const std::array<double, 15> r = ResultElements(s.result);
        double sample = 0.0;
        if (s.positions == 3) {
            // Turn from A to B as the rotor saw it, with its sign: A at 0 and B at 180 give 180,
            // the reverse gives -180.
            const double delta = s.inB.indexAngle - s.inA.indexAngle;
            const double zA = mean(3, s.a.start, s.a.end);
            const double zB = mean(3, s.b.start, s.b.end);
            // The tool may have rested at B first, so the gap runs from the end of the earlier
            // interval to the start of the later one.
            const bool aFirst = s.a.start < s.b.start;
            const double gapStart = aFirst ? s.a.end : s.b.end;
            const double gapEnd = aFirst ? s.b.start : s.a.start;
            const double gap = gapEnd - gapStart;
            // Stays at 1 when the gap is too long to check, which leaves the station's own quality
            // unchanged.
            float factor = 1.0f;
            if (gap < kTurnCheckGap) {
                const double zGap = mean(3, gapStart, gapEnd);
                const CARTXYZ temps = vornM ? CARTXYZ(mean(7, gapStart, gapEnd), mean(8, gapStart, gapEnd),
                                                      mean(9, gapStart, gapEnd))
                                            : CARTXYZ(mean(7, gapStart, gapEnd), mean(7, gapStart, gapEnd),
                                                      mean(8, gapStart, gapEnd));
                // The Z gain is taken at the mean temperatures of the turn itself, not at those of
                // the two rests.
                factor = RotorTurnFactor(gap, zGap, zA, zB, k.GetGyroCAL(temps).gain.value.z, delta);
            }
            line.quality = double(factor) * s.result.qc;
            line.remarks = StationRemarks(3, complete, delta, s.a.end - s.a.start, s.b.end - s.b.start);
            if (complete) {
                // The VORN-M averages its temperature column over both positions, the VORN-C the x
                // gyro temperature of both inputs. Inputs of 60 and 64 give 62.
                sample = vornM ? (mean(temperatureColumn, s.a.start, s.a.end) +
                                  mean(temperatureColumn, s.b.start, s.b.end)) *
                                     0.5
                               : (s.inA.gyroTemp.x + s.inB.gyroTemp.x) * 0.5;
                if (host.Context().IsUnlistedUserMode())
                    line.remarks += UnlistedExtras(r.data(), true, survey.Tool().m_reportZGyroOffset);
            }
        } else {
            const VornStationRow& one = s.positions == 1 ? s.a : s.b;
            // A single position has no turn to compare, so its quality goes in unweighted, and the
            // remarks get a turn and a second duration of zero.
            line.quality = s.result.qc;
            line.remarks = StationRemarks(s.positions, complete, 0.0, one.end - one.start, 0.0);
            if (complete) {
                sample = vornM ? mean(temperatureColumn, one.start, one.end) : s.inA.gyroTemp.x;
                if (host.Context().IsUnlistedUserMode())
                    line.remarks += UnlistedExtras(r.data(), false, false);
            }
        }
        // In the normal body sample is still 0 here; only the complete body measures a
        // temperature.
        line.temperature = host.Units().ShownTemperature(sample);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
// The report

void VornSurvey::OnMultishotSurvey() {
    // Set before anything is computed, because every inclination shown adds it: with dip angles,
    // 90 becomes 0 and 30 becomes -60.
    m_corr.angleOffset = (m_options & VORN_OPT_DIP_ANGLES) ? -90.0 : 0.0;
    MessageSink& sink = m_host.Messages();
    if (m_table.Rows() == 3) {
        sink.PostError(kNoIntervalCode, kNoValidIntervalSelected, {}, "Message");
        return;
    }
    // Raw values can be reported without a complete station; the other reports need at least one.
    if (m_table.CountStations(true) == 0 && !m_opt.rawValues) {
        sink.PostError(kNoCompleteStationCode, kCompleteStationRequired, {}, "Message");
        return;
    }
    std::string suffix = "_MultishotReport";
    // Raw wins over complete when both options are set, in the file name as in the choice of body.
    if (m_opt.rawValues)
        suffix += "_raw";
    else if (m_opt.completeReport)
        suffix += "_complete";
    std::unique_ptr<OutputFile> file = OpenReportFile("Report files (*.pdf)|*.pdf||", suffix);
    if (!file)
        return;
    const std::string path = m_report.path;
    // The alignment has to be settled first: the stations are computed with it and the header
    // reports its angles.
    ApplyAssemblyAxis();
    // The result is not used, since a failed turn check warns the operator but does not stop the
    // report.
    CheckTurnDevice();
    const MultishotReportData report = GatherMultishotReport();
    // A report cut short (a full disk) must not be certified, printed and
    // shown as the survey.
    if (!WriteMultishotReport(*file, FormatMultishotReport(report)))
        return;
    ShowSurveyReport(path, "Northseeking Survey Report");
}

// Chooses the body and computes every value in it. It may ask the operator for an azimuth and may
// post a warning, so it is more than a plain read of the survey.
MultishotReportData VornSurvey::GatherMultishotReport() {
    CKestrin& k = Kestrin();
    // Raw values have two forms. Earth-rate lines are for a VORN-C outside the unlisted user mode;
    // every other raw report lists the sensors.
    const bool earthRate = m_opt.rawValues && !IsVornM() && !m_host.Context().IsUnlistedUserMode();
    const bool rawSensor = m_opt.rawValues && !earthRate;
    std::string withoutDepth;
    // The raw sensor body needs no station results, so it skips this step and with it any question
    // about an ambiguous azimuth.
    const std::vector<ReportStation> stations =
        rawSensor ? std::vector<ReportStation>() : ComputeReportStations(*this, withoutDepth);
    if (!withoutDepth.empty())
        m_host.Messages().PostWarning(kStationWithoutDepthCode, kBlankText,
                                      "Stations without a depth are left out of the report: " + withoutDepth);
    const EarthRates rates = earthRate ? ComputeEarthRates(k, stations) : EarthRates{};

    MultishotReportData r;
    MultishotHeader& h = r.header;
    h.vornM = IsVornM();
    h.onlyDifferential = m_opt.onlyDifferential;
    h.sourceFile = proposedpath::FileNameOf(m_strBinPath);
    h.logStartBytes = m_time.logStartBytes;
    h.wellName = m_strWellName;
    h.latitude = k.GetLatitud();
    h.axisApplied = m_corr.axisApplied;
    h.axis[0] = k.m_imuHousingAngle;
    h.axis[1] = k.m_imuHousingAxisAngle;
    h.averageGainLines = !IsVornM() && m_opt.rawValues && !m_opt.averageNorm;
    // A copy, because it may be replaced by plain values below while the header still needs the
    // computed ones.
    EarthRateAverages averages = rates.averages;
    // The averages are used in one place only: either the header states them and the columns stay
    // undivided, or the columns are divided by them.
    if (earthRate && h.averageGainLines) {
        h.gyroAverageGain = averages.ratio;
        h.accelAverageGain = averages.gravity;
        // The header shows the averages; the columns then stay plain.
        averages = EarthRateAverages{};
    }
    h.toolSerial = m_ids.toolSerialText;
    h.gyroSerial = m_ids.gyroSerial;
    h.imuSerial = Tool().m_serialNumber;
    h.calibrationDate = Tool().m_calibrationDateText;

    r.time.dateTime = m_host.Units().AbsoluteTime();
    r.time.hmsFormat = m_bTimeFormatCheck;
    r.time.unit = m_host.Units().time;
    r.time.logStart = m_time.logStart;
    r.columns = ReportColumns{(m_options & VORN_OPT_DIP_ANGLES) != 0, m_host.Units().Feet()};
    if (earthRate) {
        r.body = MultishotBody::EarthRate;
        r.earthRateColumns = EarthRateColumns{m_opt.csvFile, m_opt.herGtotal, r.columns.feet};
        r.earthRate = EarthRateRows(stations, rates, averages, m_corr.angleOffset);
    } else if (rawSensor) {
        r.body = MultishotBody::RawSensor;
        r.rawSensor = RawSensorRows();
    } else {
        const bool complete = m_opt.completeReport;
        r.body = complete ? MultishotBody::Complete : MultishotBody::Normal;
        r.tempLabel = m_host.Units().tempLabel;
        r.stations = StationRows(*this, m_host, stations, complete);
    }
    return r;
}

// The pieces are written in the order in which they stand in the report. Single writes are not
// checked here; the result of FinalizeReportFile decides whether the caller shows the report.
bool VornSurvey::WriteMultishotReport(OutputFile& file, const MultishotReportText& text) {
    file.Write(text.header);
    if (!m_host.Context().IsBasicUser())
        WriteStationDefinitions(file);
    file.Write(text.channelBlock);
    WriteVerificationPlaceholder(file);
    file.Write(text.table);
    return FinalizeReportFile(file);
}

// Gives one line per row with an interval, so a complete station yields two lines, A and B, and
// nothing is combined between them.
std::vector<RawSensorLine> VornSurvey::RawSensorRows() {
    const CKestrin& k = Kestrin();
    std::vector<RawSensorLine> lines;
    const bool m = IsVornM();
    for (int row = 2; row < m_table.Rows() - 2; row += 2) {
        // Incomplete stations are dropped only when differential stations alone are wanted;
        // otherwise their one position is listed.
        if (m_table.GetStationPositions(row) != 3 && m_opt.onlyDifferential)
            continue;
        for (const int r : {row, row + 1}) {
            if (!m_table.RowHasInterval(r))
                continue;
            const VornStationRow iv = m_table.GetIntervalRow(r);
            const auto mean = [&](int column) { return ChannelMean(column, iv.start, iv.end); };
            RawSensorLine line;
            line.start = iv.start;
            line.end = iv.end;
            const CARTXYZ rawRate(mean(1), mean(2), mean(3));
            const CARTXYZ rawAccel(mean(4), mean(5), mean(6));
            // The same columns as in BuildStationInput: accelerometer temperature in 10 or 9, gyro
            // temperatures in 7, 8, 9 or 7, 7, 8. A change of layout has to be made in both
            // places.
            const double accelTemp = mean(m ? 10 : 9);
            const CARTXYZ gyroTemp =
                m ? CARTXYZ(mean(7), mean(8), mean(9)) : CARTXYZ(mean(7), mean(7), mean(8));
            const CARTXYZ accel = k.CalibrarAcel(rawAccel, CARTXYZ(accelTemp, accelTemp, accelTemp));
            // Needs the calibrated accelerations, so it follows them. Stations use CalibrarGyroSen
            // instead, and no bias is subtracted here.
            const CARTXYZ rate = k.CalibrarGyro(rawRate, accel, gyroTemp);
            line.rate[0] = rate.x;
            line.rate[1] = rate.y;
            line.rate[2] = rate.z;
            line.accel[0] = accel.x;
            line.accel[1] = accel.y;
            line.accel[2] = accel.z;
            line.rawRate[0] = rawRate.x;
            line.rawRate[1] = rawRate.y;
            line.rawRate[2] = rawRate.z;
            line.rawAccel[0] = rawAccel.x;
            line.rawAccel[1] = rawAccel.y;
            line.rawAccel[2] = rawAccel.z;
            line.gyroTemp[0] = gyroTemp.x;
            line.gyroTemp[1] = gyroTemp.y;
            line.gyroTemp[2] = gyroTemp.z;
            line.accelTemp = accelTemp;
            line.rotor = mean(RotorColumn());
            lines.push_back(line);
        }
    }
    return lines;
}
