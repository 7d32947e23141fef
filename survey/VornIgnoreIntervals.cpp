/*
 * Edits a list of time intervals as a table of texts and searches the log for short noise bursts
 * to add to it. FillTable turns m_intervals into rows; edits and sorting then work on the texts,
 * and OnDone reads the complete rows back into m_intervals and tells the owner. Texts become
 * seconds and back through CellSeconds and CellText, which must agree on m_timeUnit and
 * m_dateTime. A cell edit takes two calls: BeginEdit arms the picker and remembers the cell, and
 * OnTimePicked writes the result there.
 */
#include "survey/VornIgnoreIntervals.h"

#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const std::string kNoIntervalText;

// Thresholds of the short-noise search on 1000 x the deviation of a gyro
// rate: quiet at or below 20, a burst above 60.
constexpr double kQuietLevel = 20.0;
constexpr double kBurstLevel = 60.0;

} // namespace

const std::string& CVornIgnoreIntervals::Text(int row, int column) const {
    // A row or column outside the table reads as this shared text, which outlives the call and so
    // can be returned by reference.
    if (row < 0 || row >= Rows() || column < 0 || column > 2)
        return kNoIntervalText;
    return m_cells[size_t(row)][size_t(column)];
}

void CVornIgnoreIntervals::SetText(int row, int column, std::string text) {
    if (row >= 0 && row < Rows() && column >= 0 && column <= 2)
        m_cells[size_t(row)][size_t(column)] = std::move(text);
}

std::string CVornIgnoreIntervals::CellText(float seconds) const {
    if (m_dateTime)
        return FormatDateTimeText(m_owner.SecondsToLogTime(seconds));
    return NumberTimeText(m_timeUnit.Shown(seconds), m_timeUnit.decimals);
}

float CVornIgnoreIntervals::CellSeconds(const std::string& text) const {
    // The cells hold dates or numbers, never clock texts: read them so,
    // whatever the station table shows.
    StationTimeForm form = m_owner.TimeForm();
    form.hmsFormat = false;
    form.unit = m_timeUnit;
    form.dateTime = m_dateTime;
    return GridTextSeconds(text, form);
}

void CVornIgnoreIntervals::OnUnitsChanged() {
    if (!m_noiseDialogOpen || m_cells.empty())
        return;
    // All times are read in the old form before the unit changes; read afterwards, the old texts
    // would give wrong seconds. With a factor of 60 the text "2" is 120 seconds, which shows as
    // 120 once the unit is seconds. Empty cells hold no value here and stay empty.
    std::vector<std::array<std::optional<float>, 2>> times(m_cells.size());
    for (size_t r = 1; r < m_cells.size(); ++r)
        for (int c = 1; c <= 2; ++c)
            if (!m_cells[r][size_t(c)].empty())
                times[r][size_t(c - 1)] = CellSeconds(m_cells[r][size_t(c)]);
    const DisplayUnits& units = m_owner.Host().Units();
    m_timeUnit = units.time;
    m_dateTime = units.AbsoluteTime();
    m_cells[0] = Headings();
    for (size_t r = 1; r < m_cells.size(); ++r)
        for (int c = 1; c <= 2; ++c)
            if (const std::optional<float> t = times[r][size_t(c - 1)])
                m_cells[r][size_t(c)] = CellText(*t);
}

void CVornIgnoreIntervals::AddEmptyRow() {
    m_cells.push_back({});
}

std::array<std::string, 3> CVornIgnoreIntervals::Headings() const {
    if (m_dateTime)
        return {"", "Start", "End"};
    return {"", std::string("Start [") + m_timeUnit.label + "]",
            std::string("End [") + m_timeUnit.label + "]"};
}

void CVornIgnoreIntervals::FillTable() {
    m_cells.assign(1, Headings());
    for (size_t i = 0; i < m_intervals.size(); ++i)
        m_cells.push_back({numbers::Format("%i", int(i) + 1), CellText(m_intervals[i].start),
                           CellText(m_intervals[i].end)});
    AddEmptyRow();
    m_noiseWindowEdit = m_shortNoiseTime;
}

void CVornIgnoreIntervals::CompactTable() {
    // Going upwards, an erase moves only rows already checked. The last row is the one for adding
    // and is not tested. A row with just one of its times is kept.
    for (int row = Rows() - 2; row >= 1; --row)
        if (Text(row, 1).empty() && Text(row, 2).empty())
            m_cells.erase(m_cells.begin() + row);
    for (int row = 1; row < Rows() - 1; ++row)
        SetText(row, 0, numbers::Format("%i", row));
    SetText(Rows() - 1, 0, {});
}

void CVornIgnoreIntervals::OnDone() {
    m_shortNoiseTime = m_noiseWindowEdit;
    // Leaves out the headings and the adding row. The limit counts table rows, so those past row
    // 100 are not read, and a row lacking either time is skipped.
    const int n = std::min(Rows() - 2, kMaxIntervals);
    m_intervals.clear();
    for (int row = 1; row <= n; ++row)
        if (!Text(row, 1).empty() && !Text(row, 2).empty())
            m_intervals.push_back({CellSeconds(Text(row, 1)), CellSeconds(Text(row, 2))});
    m_owner.OnIgnoreIntervalsDone();
}

void CVornIgnoreIntervals::OnClearTable() {
    m_cells.resize(1);
    AddEmptyRow();
}

void CVornIgnoreIntervals::SortByColumn(int column) {
    if (column != 1 && column != 2)
        return;
    const int last = Rows() - 2;
    // Times are compared in seconds, since as texts "10" would come before "9". Equal times keep
    // their order, and the two times of a row move together while the numbers in column 0 stay in
    // place.
    for (int pass = 0; pass < Rows() - 1; ++pass)
        for (int row = 1; row < last; ++row) {
            const std::string& upper = Text(row, column);
            const std::string& lower = Text(row + 1, column);
            if (upper.empty())
                continue;
            if (lower.empty() || CellSeconds(upper) > CellSeconds(lower)) {
                std::swap(m_cells[size_t(row)][1], m_cells[size_t(row + 1)][1]);
                std::swap(m_cells[size_t(row)][2], m_cells[size_t(row + 1)][2]);
            }
        }
}

void CVornIgnoreIntervals::DeleteRow(int row) {
    if (row < 1 || row >= Rows() - 1)
        return;
    m_cells.erase(m_cells.begin() + row);
    CompactTable();
}

bool CVornIgnoreIntervals::BeginEdit(int row, int column) {
    if (m_pickerArmed || row < 1 || row >= Rows() || (column != 1 && column != 2))
        return false;
    // A click on the adding row turns it into an interval row, so a new empty one goes below it.
    // If the pick is cancelled, CompactTable in OnTimePicked removes the unused row again.
    if (row == Rows() - 1) {
        AddEmptyRow();
        SetText(row, 0, numbers::Format("%i", row));
    }
    m_editColumn = column;
    m_editRow = row;
    m_pickerArmed = true;
    return true;
}

void CVornIgnoreIntervals::OnTimePicked(const SurveyTimePick& pick) {
    m_pickerArmed = false;
    const int row = m_editRow;
    const int column = m_editColumn;
    if (pick.ok && row >= 1 && row < Rows() && (column == 1 || column == 2)) {
        bool picked = true;
        float t = 0.0f;
        if (m_dateTime) {
            // The picked day and time pass through the text form of a cell, so that they are read
            // by the same rule as the table.
            t = CellSeconds(pick.date.Format("%d-%m-%y") +
                            numbers::Format(", %2i:%2i:%2i", pick.hour, pick.minute, pick.second));
        } else {
            float v = 0.0f;
            picked = ScanFloat(pick.valueText, &v);
            t = v * m_timeUnit.factor;
        }
        if (!picked) {
            SetText(row, column, {});
        } else {
            const DataFileRecord& record = m_owner.Host().Document().Time().record;
            // std::clamp needs ordered bounds, so the upper one is kept from falling below
            // firstTime.
            t = std::clamp(t, record.firstTime, std::max(record.firstTime, record.lastTime));
            // The start may not pass the end, nor the end fall before the start: with an end of
            // 200 s, a picked start of 250 s becomes 200 s.
            if (column == 1 && !Text(row, 2).empty())
                t = std::min(t, CellSeconds(Text(row, 2)));
            if (column == 2 && !Text(row, 1).empty())
                t = std::max(t, CellSeconds(Text(row, 1)));
            SetText(row, column, CellText(t));
        }
    }
    CompactTable();
}

void CVornIgnoreIntervals::AppendInterval(const NoiseInterval& interval) {
    // The find goes into the empty last row, so the table must already have one.
    const int row = Rows() - 1;
    SetText(row, 0, numbers::Format("%i", row));
    SetText(row, 1, CellText(interval.start));
    SetText(row, 2, CellText(interval.end));
    AddEmptyRow();
}

void CVornIgnoreIntervals::OnFindShortNoise() {
    m_shortNoiseTime = m_noiseWindowEdit;
    FindShortNoiseIntervals();
    // The search has replaced m_intervals with its finds alone. Rows already in the table stay,
    // and OnDone rebuilds the list from both.
    for (const NoiseInterval& interval : m_intervals)
        AppendInterval(interval);
    if (m_intervals.empty())
        m_owner.Host().Messages().PostWarning(kNoneFoundCode, kNoIntervalsFound, {}, "Message");
}

void CVornIgnoreIntervals::FindShortNoiseIntervals() {
    m_intervals.clear();
    const DataFileRecord& record = m_owner.Host().Document().Time().record;
    const double W = m_shortNoiseTime;
    // Written as !(W > 0.0) so that a NaN length is refused along with zero and negative ones.
    if (record.rowCount <= 0 || !(W > 0.0))
        return;
    const double T0 = record.firstTime;
    const double T1 = record.lastTime;
    const auto level = [&record](int c, double a, double b) {
        return 1000.0 * WindowStdDev(record, c, a, b, ChannelMean(record, c, a, b));
    };
    // Quiet needs both gyro columns at or below its level, noisy needs just one above its own. A
    // deviation of 0.03 scales to 30 and is neither.
    const auto quiet = [&](double a, double b) {
        return level(1, a, b) <= kQuietLevel && level(2, a, b) <= kQuietLevel;
    };
    const auto noisy = [&](double a, double b) {
        return level(1, a, b) > kBurstLevel || level(2, a, b) > kBurstLevel;
    };
    const auto most = [&](double a, double b) { return std::max(level(1, a, b), level(2, a, b)); };
    double e = T0;
    // Looks for three adjoining windows of W seconds: quiet, noisy, quiet. With W = 5 and e = 100
    // they are 100-105, 105-110 and 110-115. The loop bound keeps the third inside the log, and a
    // miss moves on by 2 seconds.
    while (e < T1 - 3.0 * W) {
        if (!quiet(e, e + W) || !quiet(e + 2.0 * W, e + 3.0 * W) || !noisy(e + W, e + 2.0 * W)) {
            e += 2.0;
            continue;
        }
        // The end is narrowed by growing the later quiet window backwards, one second at a time,
        // until it takes in noise; the last second is then given back. If 109-115 is quiet and
        // 108-115 is not, the end is 109.
        double b = e + 2.0 * W;
        if (b > T0 + 1.0) {
            double v = 0.0;
            do {
                b -= 1.0;
                v = most(b, e + 3.0 * W);
            } while (v < kQuietLevel && b > T0 + 1.0);
        }
        const double end = std::min(b + 1.0, e + 2.0 * W);
        // The start is narrowed from the other side: if 100-106 is quiet and 100-107 is not, it is
        // 106.
        double a = e + W;
        if (a < T1 - 1.0) {
            double v = 0.0;
            do {
                a += 1.0;
                v = most(e, a);
            } while (v < kQuietLevel && a < T1 - 1.0);
        }
        const double start = std::max(a - 1.0, e + W);
        // Tested only when a further burst is found, so exactly 100 bursts give no warning.
        if (int(m_intervals.size()) >= kMaxIntervals) {
            m_owner.Host().Messages().PostWarning(kListFullCode, kNoiseIntervalListFull);
            return;
        }
        m_intervals.push_back({float(start), float(end)});
        // The quiet window after this burst can also be the one before the next: e goes from 100
        // to 110.
        e += 2.0 * W;
    }
}
