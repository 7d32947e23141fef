/*
 * Fills and edits the station table from the time log and the depth record. Each station is a pair
 * of rows starting on an even row from row 2, and a spare pair is kept at the end for the next
 * station. A time pick passes through OnTimeSelected, which checks it, writes it and then updates
 * the row, moving an interval whose rotor letter does not fit its row. Station depths are means of
 * the depth record between the two stop times of a pair, so they are updated after the stop times.
 * SyncDepthData moves the depth record onto the log's clock.
 */
#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kSyncQuestionCode = 2101;
// Below this match score a Basic user's depth file must carry the log's date.
constexpr float kPoorMatchScore = 1.2f;
// Metres in one foot: UpdateStationDepth divides a depth by it, so 30.48 becomes 100.
constexpr float kFeetPerMetre = 0.3048f;
// An automatic end is written only for a steady interval longer than this.
constexpr float kMinAutomaticInterval = 6.0f;

using Table = VornStationTable;

} // namespace

// Column of the rotor channel in the time record. ZoomToStation subtracts one to get its place in
// the plot ranges, which leave out the time column.
int VornSurvey::RotorColumn() const {
    return IsVornM() ? 12 : 11;
}

// ---------------------------------------------------------------------------
// Depth data

void VornSurvey::SyncDepthData() {
    // Set before any early return, so the document has the calculator even when no depth is
    // loaded.
    m_host.Document().SetSyncKestrin(&Kestrin());
    if (!m_host.Document().Depth().loaded)
        return;
    // A VORN-M depth file already marked as synchronized is not shifted a second time.
    if (IsVornM() && (m_host.Document().Depth().synchronizedFile != 0))
        return;
    if (!m_estimateDepthTimeOffset)
        return;
    float score = 0.0f;
    const float offset = m_estimateDepthTimeOffset(Kestrin(), &score);
    // An offset of one or less either way needs no move. Written as a negation, the test also
    // stops on a NaN offset.
    if (!(std::fabs(offset) > 1.0f))
        return;
    bool quiet = false;
    // Only a Basic user on a VORN-M is not asked. For that user a score of 0.9 without a valid
    // offset shows the error and closes the dialog, while a score of 1.5 moves the depth quietly.
    if (!IsVornM() || !m_host.Context().IsBasicUser()) {
        if (m_host.Messages().AskQuestionUnlogged(kSyncQuestionCode, kSyncDepthDataQuestion, {}, "Message") ==
            0)
            return;
    } else {
        if (score < kPoorMatchScore && !(m_host.Document().Depth().offsetValid != 0)) {
            Ui().ShowMessage(LoadString(kErrorCaption), LoadString(kDepthFileDateMismatch),
                             UiServices::Icon::Error);
            if (m_closeDialog)
                m_closeDialog();
            return;
        }
        quiet = true;
    }
    m_host.Document().MoveDepthOnClock(offset);
    m_host.WriteSynchronizedLas(quiet);
}

// Takes times on the depth record's own clock. The result is 0 when the track is out of range or
// no row falls in the window, so a caller cannot tell that from a real depth of zero.
float VornSurvey::DepthMean(double t0, double t1) const {
    const DataFileRecord& r = m_host.Document().DepthRecord();
    const int track = m_host.Document().Depth().depthTrack;
    const int n = r.rowCount;
    if (n <= 0 || track < 0 || track + 1 >= r.columnCount)
        return 0.0f;
    // Column 0 holds the time, so track 0 is column 1.
    const int column = track + 1;
    const double first = r.firstTime;
    const double last = r.lastTime;
    // A record whose first and last times are equal (one row) gives no slope
    // to guess along: the walk starts at row 0.
    double guess = 0.0;
    // Assumes evenly spaced rows and starts 30 rows early: with 1000 rows over 0 to 1000 s, t0 =
    // 500 starts at row 470. The two walks below then correct the guess, back while the row is
    // later than t0 and forward while it is earlier.
    if (last != first)
        guess = std::trunc((t0 - first) / (last - first) * n) - 30.0;
    if (!std::isfinite(guess))
        guess = 0.0;
    // Clamped as a double first, because converting an out of range value to int is undefined.
    int i = int(std::clamp(guess, 0.0, double(n - 1)));
    while (i > 0 && double(r.At(i, 0)) > t0)
        --i;
    while (i < n - 1 && double(r.At(i, 0)) < t0)
        ++i;
    if (double(r.At(i, 0)) > t1)
        return 0.0f;
    if (IsVornM() && (m_host.Document().Depth().fewSpeedSamples != 0)) {
        // A few distinct depths: the one the window holds most often (the
        // first of equals).
        std::map<float, int> counts;
        float best = 0.0f;
        int bestCount = 0;
        for (; i < n - 1 && double(r.At(i, 0)) <= t1; ++i) {
            const float d = r.At(i, column);
            const int c = ++counts[d];
            // With equal counts, the depth that reached the count first stays: 10, 10.5, 10.5, 10
            // gives 10.5.
            if (c > bestCount) {
                bestCount = c;
                best = d;
            }
        }
        return best;
    }
    double sum = 0.0;
    int count = 0;
    for (; i < n - 1 && double(r.At(i, 0)) <= t1; ++i) {
        sum += r.At(i, column);
        ++count;
    }
    return count == 0 ? 0.0f : float(sum / count);
}

void VornSurvey::UpdateStationDepth(int row) {
    if (!m_host.Document().Depth().loaded)
        return;
    // Either row of the pair may be passed: row 7 gives a = 6, whose station index for the manual
    // depth test is 6 / 2 - 1 = 2.
    const int a = row & ~1;
    if (a < 2 || a + 1 >= m_table.Rows())
        return;
    if (IsVornM() && m_table.IsManualDepth(a / 2 - 1))
        return;
    if (!m_table.HasText(a, Table::kColStopTime) || !m_table.HasText(a + 1, Table::kColStopTime))
        return;
    // Grid times are on the log's clock, so the offset is taken off to look them up in the depth
    // record.
    const float offset = m_host.Document().DepthRecord().timeOffset;
    const double ta = double(m_table.ReadGridTime(a, Table::kColStopTime) - offset);
    const double tb = double(m_table.ReadGridTime(a + 1, Table::kColStopTime) - offset);
    float depth = DepthMean(ta, tb);
    if (m_host.Units().Feet())
        depth /= kFeetPerMetre;
    m_table.SetDepth(a, double(depth), IsVornM() ? 2 : 4);
    m_table.SetDepth(a + 1, double(depth), IsVornM() ? 2 : 4);
}

void VornSurvey::UpdateAllStationDepths() {
    if (!m_host.Document().Depth().loaded || (!IsVornM() && !m_ids.hasVornC))
        return;
    // Stops before the spare pair: with 20 rows the last station visited starts at row 16.
    for (int r = 2; r < m_table.Rows() - 2; r += 2)
        UpdateStationDepth(r);
}

void VornSurvey::GetDepthWindow() {
    float passes[4] = {};
    const int count = m_host.Document().FindPassIntervals(passes);
    if (count <= 0)
        return;
    // Passes are stored as start and end pairs, with room for two. One pass gives indexes 0 and 1,
    // two or more give 0 and 3, so the window runs from the first start to the second end. Without
    // a pass the old window stays.
    m_depthWindow = {passes[0], passes[2 * std::min(count, 2) - 1]};
}

bool VornSurvey::IsInDepthWindow(double t) const {
    // Both ends count as inside. The result is false only for a Basic user with depth loaded and a
    // time inside the window: for a window of 100 to 400, 250 gives false and 450 gives true.
    const bool inside = double(m_depthWindow[0]) <= t && t <= double(m_depthWindow[1]);
    return !(m_host.Document().Depth().loaded && m_host.Context().IsBasicUser() && inside);
}

// ---------------------------------------------------------------------------
// Station table editing

void VornSurvey::ZoomToStation(int mouseRow, int mouseColumn) {
    if (mouseColumn >= 1)
        return;
    const int a = mouseRow & ~1;
    if (a < 2 || a + 1 >= m_table.Rows())
        return;
    struct Means {
        bool has = false;
        double x = 0.0, y = 0.0;
    };
    Means pos[2];
    for (int k = 0; k < 2; ++k) {
        const int row = a + k;
        if (!m_table.RowHasInterval(row))
            continue;
        const double t0 = m_table.ReadGridTime(row, Table::kColStart);
        const double t1 = m_table.ReadGridTime(row, Table::kColEnd);
        pos[k] = {true, ChannelMean(1, t0, t1), ChannelMean(2, t0, t1)};
    }
    const float s0 = m_table.ReadGridTime(a, Table::kColStopTime);
    const float s1 = m_table.ReadGridTime(a + 1, Table::kColStopTime);
    const double L = m_search.gyroNoiseLimit;
    double xLo = 0.0, xHi = 0.0, yLo = 0.0, yHi = 0.0;
    // The margin depends on what was measured. With L = 200, a pair without intervals gets 10
    // either side of the mean between its stop times, and one interval gets 1 either side of its
    // own mean. Two intervals at 40 and 46 show 39 to 47.
    if (!pos[0].has && !pos[1].has) {
        const double x = ChannelMean(1, s0, s1), y = ChannelMean(2, s0, s1);
        xLo = x - 0.05 * L;
        xHi = x + 0.05 * L;
        yLo = y - 0.05 * L;
        yHi = y + 0.05 * L;
    } else if (pos[0].has != pos[1].has) {
        const Means& m = pos[0].has ? pos[0] : pos[1];
        xLo = m.x - 0.005 * L;
        xHi = m.x + 0.005 * L;
        yLo = m.y - 0.005 * L;
        yHi = m.y + 0.005 * L;
    } else {
        xLo = std::min(pos[0].x, pos[1].x) - 0.005 * L;
        xHi = std::max(pos[0].x, pos[1].x) + 0.005 * L;
        yLo = std::min(pos[0].y, pos[1].y) - 0.005 * L;
        yHi = std::max(pos[0].y, pos[1].y) + 0.005 * L;
    }
    // Both plots show the station, the time plot on its ranges, as one
    // change; each chooses its steps for them.
    ViewState& view = m_host.View();
    // Starts from the ranges on show, so channels not set below keep their scale.
    PlotRanges ranges = view.Shown(ViewState::Plot::Time);
    ranges.scaleMin[0] = float(xLo);
    ranges.scaleMax[0] = float(xHi);
    ranges.scaleMin[1] = float(yLo);
    ranges.scaleMax[1] = float(yHi);
    const size_t rotor = size_t(RotorColumn() - 1);
    ranges.scaleMin[rotor] = IsVornM() ? -10.0f : -20.0f;
    ranges.scaleMax[rotor] = IsVornM() ? 190.0f : 200.0f;
    view.Show(ViewState::Plot::Time, ranges, {s0 - 2.0f, s1 + 2.0f}, ViewState::Steps::Both);
}

void VornSurvey::OnTimeSelected(const TimePick& pick) {
    if (m_noiseDialogOpen) {
        m_noiseDialog.OnTimePicked(pick);
        return;
    }
    const int r = pick.targetRow;
    const int c = pick.targetColumn;
    // Checked before anything is written, so a refused pick leaves the table as it was.
    if (!pick.ok || !CanTakeTimePick(r, c))
        return;
    m_table.RefreshPlotAndGrid(false);
    float t = 0.0f;
    if (ReadPickedTime(pick, m_table.TimeForm(), &t))
        WritePickedTime(t, r, c);
    else
        m_table.SetText(r, c, {});
    // The pick landed in the spare pair, rows 18 and 19 of 20, so a new one is added behind it.
    if (r > m_table.Rows() - 3)
        m_table.AddStationPair();
    if (c == Table::kColStopTime) {
        m_table.UpdateStationStopTimes(r);
        UpdateStationDepth(r);
        return;
    }
    UpdatePickedInterval(r);
}

bool VornSurvey::CanTakeTimePick(int r, int c) {
    if (r < 2 || r >= m_table.Rows() ||
        (c != Table::kColStart && c != Table::kColEnd && c != Table::kColStopTime))
        return false;
    // A pick into the empty pair makes a new station: refused when the table
    // is full, before anything is written.
    if (r > m_table.Rows() - 3 && m_table.StationCount() >= Table::kMaxStations) {
        m_host.Messages().PostWarning(Table::kTableFullCode, kStationTableFull);
        return false;
    }
    return true;
}

void VornSurvey::WritePickedTime(float t, int r, int c) {
    const DataFileRecord& record = m_host.Document().Time().record;
    const float first = record.firstTime, last = record.lastTime;
    t = std::clamp(t, first, std::max(first, last));
    // A picked start cannot pass the end already in the row, nor a picked end fall before the
    // start.
    if (c == Table::kColStart && m_table.HasText(r, Table::kColEnd))
        t = std::min(t, m_table.ReadGridTime(r, Table::kColEnd));
    if (c == Table::kColEnd && m_table.HasText(r, Table::kColStart))
        t = std::max(t, m_table.ReadGridTime(r, Table::kColStart));
    m_table.WriteGridTime(t, r, c);
    if (c == Table::kColStart && !m_table.HasText(r, Table::kColEnd)) {
        // The proposed end is held to the log. For a start at 100, an end of 104 is not written
        // and one of 110 is.
        const float e = std::min(m_table.FindIntervalEnd(t), last);
        if (e - t > kMinAutomaticInterval)
            m_table.WriteGridTime(e, r, Table::kColEnd);
    }
}

void VornSurvey::UpdatePickedInterval(int r) {
    m_table.UpdateRowValues(r);
    // Even rows hold rotor position A and odd rows B. An A in row 7 goes to row 6, or to row 8 if
    // 6 is taken; a B in row 6 goes to row 7, or else to row 9. The steps below must use the row
    // returned, since the interval may have moved.
    if (r % 2 == 1 && m_table.Text(r, Table::kColRotorLetter) == "A")
        r = MoveIntervalToRow(r, r - 1, r + 1);
    if (r % 2 == 0 && m_table.Text(r, Table::kColRotorLetter) == "B")
        r = MoveIntervalToRow(r, r + 1, r + 3);
    m_table.UpdateStationStopTimes(r);
    m_table.MarkIntervalCells(r);
    UpdateStationDepth(r);
    m_table.TrimIntervalsAtNoise(r);
    m_table.RefreshStationTable(true);
    m_table.UpdateStationFlag(r & ~1);
}

// Returns the row where the interval ends up, which is still r when no pair could be added.
int VornSurvey::MoveIntervalToRow(int r, int sameStationRow, int nextStationRow) {
    int target = sameStationRow;
    if (m_table.HasText(sameStationRow, Table::kColStart) ||
        m_table.HasText(sameStationRow, Table::kColEnd)) {
        if (!m_table.AddStationPair())
            return r;
        const int pairAfter = (r & ~1) + 2;
        // Carries the empty pair up to just after this station, working from the end so the later
        // stations keep their order. With 22 rows after the add and r = 7, the swaps run from s =
        // 16 down to 8: stations at 8 to 16 move to 10 to 18, row 8 becomes free and the pair at
        // 20 stays spare.
        for (int s = m_table.Rows() - 6; s >= pairAfter; s -= 2)
            m_table.SwapStations(s, s + 2);
        target = nextStationRow;
    }
    m_table.SwapGridRows(r, target, Table::kColRotorLetter);
    return target;
}
