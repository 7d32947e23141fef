/*
 * Checks the survey's station table against independent evidence. One check compares the rotor's
 * turn with the integrated Z rate, another the set latitude with the one the stations imply, and
 * both only warn. The last gives shallow stations an azimuth from the operator and so changes the
 * table. They walk the rows in pairs from row 2, position A on the even row and B on the next.
 */
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "survey/VornSurvey.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Table = VornStationTable;

constexpr int kZRateColumn = 3;
// A turn the Z gyro and the rotor disagree on by more than this is wrong.
constexpr float kTurnMismatchLimit = 10.0f;
// Positions further apart in time than this are not turn-checked.
constexpr double kMaxTurnGap = 30.0;
// The walk down the table stops at this many pairs, so stations further down do not take part.
constexpr size_t kMaxLatitudePairs = 1000;
// Stations below this depth get the initial azimuth.
constexpr float kShallowDepth = 15.0f;

// The dev here is a mean absolute distance, not a standard deviation; the limits in CheckLatitude
// are in the same degrees.
struct LatitudePass {
    double mean = 0.0;
    double dev = 0.0;
};

// The candidate of a pair nearer to h (the larger on a tie).
double Closer(const std::pair<double, double>& p, double h) {
    return std::fabs(h - p.second) <= std::fabs(h - p.first) ? p.second : p.first;
}

// One pass over the pairs seeded with h: the mean of each pair's candidate
// nearer to h and their mean distance from it.
LatitudePass RunPass(const std::vector<std::pair<double, double>>& pairs, double h) {
    const double d = double(pairs.size());
    // The first pair counts as h itself, which both callers take from that pair, so the loop
    // starts at 1. Pairs (30, 50) and (31, 60) with h = 30 give 61 / 2 = 30.5 and a dev of 0.5.
    double sum = h;
    for (size_t i = 1; i < pairs.size(); ++i)
        sum += Closer(pairs[i], h);
    LatitudePass pass;
    pass.mean = sum / d;
    double spread = 0.0;
    // Candidates are picked by h again, not by the new mean, so the spread is that of the very
    // values averaged.
    for (const auto& p : pairs)
        spread += std::fabs(pass.mean - Closer(p, h));
    pass.dev = spread / d;
    return pass;
}

} // namespace

// Stops at the first station that fails, so the operator sees one message at most. Stations with
// too long a gap are passed over and do not count as failures.
bool VornSurvey::CheckTurnDevice() {
    const int rotor = RotorColumn();
    // The VORN-C has one column for the x and y gyro temperatures, hence 7, 7, 8 against 7, 8, 9.
    const int temps[3] = {7, IsVornM() ? 8 : 7, IsVornM() ? 9 : 8};
    for (int r = 2; r < m_table.Rows() - 2; r += 2) {
        if (m_table.GetStationPositions(r) != 3)
            continue;
        const VornStationRow a = m_table.GetIntervalRow(r);
        const VornStationRow b = m_table.GetIntervalRow(r + 1);
        const double zA = ChannelMean(kZRateColumn, a.start, a.end);
        const float posA = float(ChannelMean(rotor, a.start, a.end));
        const double zB = ChannelMean(kZRateColumn, b.start, b.end);
        const float posB = float(ChannelMean(rotor, b.start, b.end));
        // The turn lies between the end of the earlier position and the
        // start of the later one.
        const double g0 = a.start < b.start ? a.end : b.end;
        const double g1 = a.start < b.start ? b.start : a.start;
        const double dt = g1 - g0;
        // Written as a negated comparison so that a NaN gap is skipped too.
        if (!(dt < kMaxTurnGap))
            continue;
        const double zGap = ChannelMean(kZRateColumn, g0, g1);
        const CARTXYZ t(ChannelMean(temps[0], g0, g1), ChannelMean(temps[1], g0, g1),
                        ChannelMean(temps[2], g0, g1));
        const double gain = Kestrin().GetGyroCAL(t).gain.value.z;
        // The mean Z rate of the two rests is the baseline. The division by 3600 takes a rate per
        // hour over dt seconds: 32400 for 20 s is 180 degrees.
        const double rotation = std::fabs((zGap - (zA + zB) * 0.5) * gain * dt / 3600.0);
        // Signed against unsigned: positions swapped (B 180 below A) fail.
        const float mismatch = float(std::fabs(double(posB - posA) - rotation));
        // With A at 10, B at 190 and a rotation of 176 the mismatch is 4 and passes; with A and B
        // exchanged it is |-180 - 176| = 356.
        if (mismatch > kTurnMismatchLimit) {
            Ui().ShowMessage(LoadString(kWarningCaption), LoadString(kTurnDeviceError),
                             UiServices::Icon::Warning);
            return true;
        }
    }
    return false;
}

// A station yields two candidate latitudes and does not say which is right. Both candidates of the
// first pair are tried as seed, and the one the other stations gather round more tightly wins.
void VornSurvey::CheckLatitude() {
    std::vector<std::pair<double, double>> pairs;
    const CKestrin& k = Kestrin();
    for (int r = 2; r < m_table.Rows() - 2 && pairs.size() < kMaxLatitudePairs; r += 2) {
        if (m_table.GetStationPositions(r) != 3)
            continue;
        const VornStationRow a = m_table.GetIntervalRow(r);
        const VornStationRow b = m_table.GetIntervalRow(r + 1);
        double lat1 = 0.0, lat2 = 0.0;
        if (k.InferirLatitud(BuildStationInput(a.start, a.end, 0.0, 0.0, 0.0),
                             BuildStationInput(b.start, b.end, 0.0, 0.0, 0.0), &lat1, &lat2))
            pairs.emplace_back(lat1, lat2);
    }
    // This minimum also keeps RunPass from dividing by zero and pairs[0] from being read in an
    // empty list.
    const size_t minimum = IsVornM() ? 5 : 3;
    if (pairs.size() < minimum)
        return;
    const LatitudePass first = RunPass(pairs, pairs[0].first);
    const LatitudePass second = RunPass(pairs, pairs[0].second);
    const bool firstChosen = first.dev <= second.dev;
    const LatitudePass& chosen = firstChosen ? first : second;
    const LatitudePass& other = firstChosen ? second : first;
    const double lat = k.GetLatitud();
    // The other solution can silence the warning. With 30 set, a chosen mean of 35 and another of
    // 30.6 with dev 0.9, the set latitude is still plausible and nothing is shown.
    if (chosen.dev < 1.0 && std::fabs(chosen.mean - lat) >= 1.0 &&
        (other.dev >= 1.5 || std::fabs(other.mean - lat) >= 1.5))
        Ui().ShowMessage(LoadString(kWarningCaption),
                         numbers::Format("Please check the Well Latitude. \nStations are consistent with a "
                                         "Latitude of %0.2fdegrees +/-1degrees",
                                         chosen.mean),
                         UiServices::Icon::Warning);
}

void VornSurvey::AskInitialAzimuth() {
    if (m_table.CountStations(false) >= 1 || m_table.CountStations(true) < 1)
        return;
    // The depth comes from the B row, and a depth that cannot be read counts as not shallow.
    const auto shallow = [this](int a) {
        float depth = 0.0f;
        return m_table.Depth(a + 1, &depth) && depth < kShallowDepth;
    };
    bool ask = false;
    for (int r = 2; r < m_table.Rows() - 2 && !ask; r += 2)
        ask = shallow(r);
    if (!ask)
        return;
    m_bReferentialAnalysis = true;
    const double azimuth = Prompts().AskInitialAzimuth(LoadString(kInitialAzimuthRequired));
    for (int r = 2; r < m_table.Rows() - 2; r += 2) {
        if (!shallow(r))
            continue;
        // Station numbers start at 0 on row 2, so row 6 is station 2.
        m_table.SetRefStation(r / 2 - 1, true);
        m_table.SetRefAzimuth(r / 2 - 1, float(azimuth));
        m_table.UpdateStationFlag(r + 1);
    }
    // Compacting waits until the loop is done, because the loop addresses stations by row.
    m_table.CompactStationTable();
}
