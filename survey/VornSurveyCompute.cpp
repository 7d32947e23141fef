/*
 * Turns the intervals of the station table into calibrated inputs and those into attitudes.
 * BuildStationInput is the common first step; the station, nearest-station, alignment and
 * table-cell computations all start from it. They share one Kestrin object, which holds the
 * alignment angles and the azimuth the operator chose, so the order of calls matters: the
 * alignment is settled before stations are computed for a report, and a chosen azimuth stays in
 * force for later stations.
 */
#include "platform/Numbers.h"
#include "prompts/AcimutDesambiguacion.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/VornSurvey.h"

#include <algorithm>
#include <cmath>

namespace {

using Table = VornStationTable;

// Matrix columns that feed a station input.
struct StationColumns {
    int rate[3];
    int acel[3];
    int gyroTemp[3];
    int acelTemp;
    int rotor;
};
// Column 11 is no station input on the VORN-M; the multishot report takes its temperature from it.
constexpr StationColumns kVornMColumns{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, 12};
// The VORN-C measures one temperature for its x and y gyros.
constexpr StationColumns kVornCColumns{{1, 2, 3}, {4, 5, 6}, {7, 7, 8}, 9, 11};

constexpr double kRadToDegree = 180.0 / kestrin::kPi;

} // namespace

SurveyPrompts& VornSurvey::Prompts() {
    return m_host.Prompts();
}

// The offsets are subtracted from the calibrated rates. Callers with a complete station pass
// zeros, as its two positions serve to find the bias; a single position gets the x and y bias of a
// neighbouring station.
ESTACIONin VornSurvey::BuildStationInput(double t0, double t1, double offX, double offY, double offZ) const {
    const StationColumns& c = IsVornM() ? kVornMColumns : kVornCColumns;
    const CKestrin& k = Kestrin();
    ESTACIONin in;
    in.startTime = t0;
    in.endTime = t1;
    double acel[3], rate[3], temp[3];
    for (int i = 0; i < 3; ++i)
        acel[i] = ChannelMean(c.acel[i], t0, t1);
    const double ta = ChannelMean(c.acelTemp, t0, t1);
    for (int i = 0; i < 3; ++i)
        rate[i] = ChannelMean(c.rate[i], t0, t1);
    for (int i = 0; i < 3; ++i)
        temp[i] = ChannelMean(c.gyroTemp[i], t0, t1);
    in.indexAngle = ChannelMean(c.rotor, t0, t1);

    // Rate noise per square root of the samples at 15 a second. An interval
    // without a span or with a single row has no spread to speak of: 0, so
    // that no infinity or NaN reaches the station search.
    const double gains[3] = {k.m_meanGyroGain.x, k.m_meanGyroGain.y, k.m_meanGyroGain.z};
    // At 15 samples a second an interval of 60 s holds 900, so the deviation is divided by 30: a
    // raw 0.6 with a gain of 50 gives a noise of 1.
    double noise[3] = {0.0, 0.0, 0.0};
    if (t1 > t0) {
        const double d = std::sqrt(kSampleRate * (t1 - t0));
        for (int i = 0; i < 3; ++i) {
            const double s = ChannelStdDev(c.rate[i], t0, t1, rate[i]);
            const double n = s * gains[i] / d;
            noise[i] = std::isfinite(n) ? n : 0.0;
        }
    }

    // The accelerations are calibrated first because the gyro calibration below takes them as an
    // argument. The single accelerometer temperature serves all three axes.
    in.acel = k.CalibrarAcel(CARTXYZ(acel[0], acel[1], acel[2]), CARTXYZ(ta, ta, ta));
    in.acelTemp = CARTXYZ(ta, ta, ta);
    const CARTXYZ gyro =
        k.CalibrarGyroSen(CARTXYZ(rate[0], rate[1], rate[2]), in.acel, CARTXYZ(temp[0], temp[1], temp[2]));
    in.gyro = CARTXYZ(gyro.x - offX, gyro.y - offY, gyro.z - offZ);
    in.gyroTemp = CARTXYZ(temp[0], temp[1], temp[2]);
    in.gyroNoise = CARTXYZ(noise[0], noise[1], noise[2]);
    return in;
}

// The row must be the A row of a complete station, since the next row is read as B. The first
// three elements of out are the gyro bias, the last three the spare values; the return value is 0
// in every case.
int VornSurvey::ProcessStation(int row, std::array<double, 6>& out) {
    const VornStationRow a = m_table.GetIntervalRow(row);
    const VornStationRow b = m_table.GetIntervalRow(row + 1);
    const ESTACIONin inA = BuildStationInput(a.start, a.end, 0.0, 0.0, 0.0);
    const ESTACIONin inB = BuildStationInput(b.start, b.end, 0.0, 0.0, 0.0);
    const ESTACIONout result = Kestrin().ProcesarEstacion(inA, inB, 100);
    out = {result.gyroBias.x, result.gyroBias.y, result.gyroBias.z,
           result.spare.x,    result.spare.y,    result.spare.z};
    return 0;
}

// Returns the time to the nearest complete station and puts that station's bias into out. The row
// is the one holding the single position itself, which is why callers pass row + positions - 1.
// Without a complete station it returns 0 and leaves out untouched.
float VornSurvey::ProcessNearestStation(int row, std::array<double, 6>& out) {
    const float x1 = m_table.ReadGridTime(row, Table::kColStart);
    const float x2 = m_table.ReadGridTime(row, Table::kColEnd);
    // The first complete station is taken whatever its distance, so this start value does not act
    // as a limit.
    float best = 10000.0f;
    int taken = -1;
    for (int r = 2; r < m_table.Rows() - 2; r += 2) {
        if (m_table.GetStationPositions(r) != 3)
            continue;
        const float sA = m_table.ReadGridTime(r, Table::kColStart);
        const float eA = m_table.ReadGridTime(r, Table::kColEnd);
        const float sB = m_table.ReadGridTime(r + 1, Table::kColStart);
        const float eB = m_table.ReadGridTime(r + 1, Table::kColEnd);
        // Start against end covers stations after the row, end against start those before it. For
        // a row at 500 to 560 and a station at 300 to 360 and 380 to 440, the smallest of the four
        // is |440 - 500| = 60.
        const float d =
            std::min({std::fabs(sA - x2), std::fabs(sB - x2), std::fabs(eA - x1), std::fabs(eB - x1)});
        // On a tie the station higher in the table stays.
        if (taken < 0 || d < best) {
            taken = r;
            best = d;
        }
    }
    if (taken < 0)
        return 0.0f;
    ProcessStation(taken, out);
    return best;
}

// Estimates the alignment from all complete stations together. With no intervals in the table it
// ends with both alignments at zero.
void VornSurvey::ProcessDifferentialStations() {
    CKestrin& k = Kestrin();
    k.SetIMU2HOUSING(0.0, 0.0);
    k.SetHOUSING2WELL(0.0, 0.0);
    if (m_table.Rows() == 3)
        return;
    // Without this reset the stations of an earlier run would stay in the estimate.
    k.m_difStationCount = 0;
    for (int r = 2; r < m_table.Rows() - 2; r += 2) {
        if (m_table.GetStationPositions(r) != 3)
            continue;
        const VornStationRow a = m_table.GetIntervalRow(r);
        const VornStationRow b = m_table.GetIntervalRow(r + 1);
        // A full table drops the station; the estimate uses what it holds.
        k.AgregarEstacionDif(BuildStationInput(a.start, a.end, 0.0, 0.0, 0.0),
                             BuildStationInput(b.start, b.end, 0.0, 0.0, 0.0));
    }
    k.CalcularEjeGiroM();
}

// Does nothing once axisApplied is set, so an alignment already in force survives. Otherwise the
// old angles are dropped and estimated anew only if applyAxis asks for it.
void VornSurvey::ApplyAssemblyAxis() {
    if (m_corr.axisApplied)
        return;
    CKestrin& k = Kestrin();
    k.SetIMU2HOUSING(0.0, 0.0);
    k.SetHOUSING2WELL(0.0, 0.0);
    if (m_corr.applyAxis)
        ProcessDifferentialStations();
}

// Takes degrees, while POS_PARAM holds radians. The trip through the matrix makes all returned
// angles describe one and the same orientation.
POS_PARAM ForceAzimuth(float azimuth, POS_PARAM p) {
    p.azimuth = double(azimuth) * kestrin::kPi / 180.0;
    return Matrix2Param(Param2Matrix(p));
}

// Fills the result cells of one station. A complete station is computed; an incomplete one shows
// its given azimuth if it is a reference and is blanked if not.
void VornSurvey::DisambiguateAzimuths(int row) {
    if (row < 2 || row > m_table.Rows() - 1)
        return;
    // Integer division gives both rows of a station the same number: rows 6 and 7 are both station
    // 2.
    const int station = row / 2 - 1;
    const bool complete = m_table.HasText(row, Table::kColStart) && m_table.HasText(row, Table::kColEnd) &&
                          m_table.HasText(row + 1, Table::kColStart) &&
                          m_table.HasText(row + 1, Table::kColEnd);
    if (!complete) {
        if (m_table.IsRefStation(station)) {
            // Clearing the lowest bit leads from either row to the A row. The mark REF has to
            // stand in the B row, where the report and the continuous mode look for it.
            const int a = row & ~1;
            m_table.SetBack(a + 1, Table::kColQuality, Table::kRed);
            m_table.SetWord(a + 1, Table::kColQuality, "REF");
            m_table.SetWord(a, Table::kColQuality, "-");
            for (const int r : {row, row + 1}) {
                if (m_corr.toolFace)
                    m_table.SetWord(r, Table::kColAzimuth, " ");
                else
                    m_table.SetNumber(r, Table::kColAzimuth, double(m_table.RefAzimuth(station)), 1);
            }
        } else {
            m_table.SetBack(row + 1, Table::kColQuality, 0);
            m_table.SetBack(row, Table::kColQuality, 0);
            for (const int r : {row, row + 1})
                for (const int c : {Table::kColInclination, Table::kColAzimuth, Table::kColQuality})
                    m_table.SetWord(r, c, {});
        }
        return;
    }

    m_selectedRow = row;
    const VornStationRow a = m_table.GetIntervalRow(row);
    const VornStationRow b = m_table.GetIntervalRow(row + 1);
    const float depth = a.depth != 0.0f ? a.depth : b.depth;
    CKestrin& k = Kestrin();
    const ESTACIONin inA = BuildStationInput(a.start, a.end, 0.0, 0.0, 0.0);
    const ESTACIONin inB = BuildStationInput(b.start, b.end, 0.0, 0.0, 0.0);
    // The coarse search serves every station; the fine one only a station
    // whose azimuth the operator had to choose.
    ESTACIONout result = k.ProcesarEstacion(inA, inB, 10);
    // The question comes up once: the choice is kept in the Kestrin object, and later ambiguous
    // stations are resolved with it. Both members must be set before the second computation.
    if (!k.m_useReferenceAzimuth && k.m_azimuthAmbiguous) {
        AcimutDesambiguacion dialog;
        dialog.m_dAzimuth1 = k.m_candidateAzimuth1;
        dialog.m_dAzimuth2 = k.m_candidateAzimuth2;
        dialog.m_strPrompt = numbers::Format("Select the most likely Azimuth at depth: %0.2f", double(depth));
        Prompts().ChooseAzimuth(dialog);
        k.m_referenceAzimuth = dialog.m_dResult;
        k.m_useReferenceAzimuth = true;
        result = k.ProcesarEstacion(inA, inB, 100);
    }

    // The offset is -90 when dip angles are asked for, so an inclination of 30 is shown as -60.
    const double devi = result.pos.inclination * kRadToDegree + m_corr.angleOffset;
    m_table.SetNumber(row, Table::kColInclination, devi, 2);
    m_table.SetNumber(row + 1, Table::kColInclination, devi, 2);

    POS_PARAM p = result.pos;
    const bool ref = m_table.IsRefStation(station);
    if (ref)
        p = ForceAzimuth(m_table.RefAzimuth(station), p);
    if (IsVornM()) {
        // Both corrections are in degrees and add up: a correction of 5 with a mule shoe angle of
        // -12.5 turns the tool face by -7.5. The reference azimuth is already in p at this point.
        double tf = 0.0;
        if (m_corr.applyTf)
            tf = m_corr.tfCorrection;
        if (m_muleShoe.on)
            tf += double(m_muleShoe.angle);
        p = k.ActualizaTFrelativoPOS(float(tf), p);
    }
    const double shown = m_corr.toolFace ? p.refAngle : p.azimuth;
    m_table.SetNumber(row, Table::kColAzimuth, shown * kRadToDegree, 1);
    m_table.SetNumber(row + 1, Table::kColAzimuth, shown * kRadToDegree, 1);
    if (ref)
        m_table.SetWord(row, Table::kColQuality, "-");
    else
        m_table.SetNumber(row, Table::kColQuality, result.qc, 1);
}

// A force of 1 asks for an azimuth and makes the station a reference; another value takes that
// status away. Cancelling the question changes nothing.
int VornSurvey::AskReferenceAzimuth(int row, int force) {
    const int station = row / 2 - 1;
    if (force == 1) {
        const std::optional<double> azimuth =
            Prompts().AskReferenceAzimuth(LoadString(kInputReferenceAzimuth));
        if (!azimuth)
            return 0;
        m_table.SetRefStation(station, true);
        m_table.SetRefAzimuth(station, float(*azimuth));
    } else {
        m_table.SetRefStation(station, false);
    }
    DisambiguateAzimuths(row & ~1);
    // The flag is updated last, after the cells of the station have been rewritten.
    m_table.UpdateStationFlag(row & ~1);
    return 0;
}
