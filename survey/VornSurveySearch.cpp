/*
 * Starts the automatic station search and carries its settings and the ignored noise intervals to
 * and from their dialogs. The settings live in m_search and m_opt, with some of them also kept as
 * numbered parameters in the program context. FillSearchParameters turns them into dialog fields
 * and ApplySearchParameters takes the accepted fields back, limits them to the log and saves them.
 * The noise dialog works on its own copy of the intervals between OnNoiseIntervals and
 * OnIgnoreIntervalsDone.
 */
#include "datafiles/DataFileRecord.h"
#include "datafiles/LogDocument.h"
#include "platform/Numbers.h"
#include "survey/LogTime.h"
#include "survey/StationSearch.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ProgramContext.h"

#include <algorithm>

namespace {

// Parameter numbers of the search settings.
constexpr int kParamVornConfiguration = 11;
constexpr int kParamMinIntervalTime = 13;
constexpr int kParamMaxNoiseAllowed = 14;
constexpr int kParamAcelMinIntervalTime = 15;
constexpr int kParamAcelMaxNoiseAllowed = 16;

} // namespace

// Depths are updated only when SearchStations returns true, and before the intervals are refined.
// The table and its flags come last, so they are built from the refined intervals.
void VornSurvey::OnFindStations() {
    m_table.RefreshPlotAndGrid(false);
    StationSearch search = MakeStationSearch();
    if (search.SearchStations())
        UpdateAllStationDepths();
    search.RefineIntervals();
    m_table.RefreshStationTable(true);
    m_table.UpdateAllStationFlags();
}

StationSearch VornSurvey::MakeStationSearch() {
    const LogDocument& document = m_host.Document();
    // A null depth record stands for a document with no depth data loaded.
    return StationSearch(document.Time().record, StatisticsNoise(), m_kind, RotorColumn(), m_search, m_opt,
                         document.Depth().loaded ? &document.DepthRecord() : nullptr,
                         Kestrin().m_meanGyroGain, m_host.Context().ParameterReal(kParamMaxNoiseAllowed),
                         m_table);
}

// ---------------------------------------------------------------------------
// Search parameters

VornSearchParam VornSurvey::FillSearchParameters() const {
    VornSearchParam p;
    p.m_minTime = m_search.stationMinTime;
    // Both noise limits come from the stored parameters, because m_search holds them only after
    // division by the average gains.
    p.m_maxNoise = float(m_host.Context().ParameterReal(kParamMaxNoiseAllowed));
    p.m_shortNoise = m_search.shortNoiseTime;
    p.m_accelMinTime = m_search.runMinTime;
    p.m_accelMaxNoise = float(m_host.Context().ParameterReal(kParamAcelMaxNoiseAllowed));
    p.m_gyroOnly = m_opt.gyroStationsOnly;
    p.m_depthOnly = m_opt.depthIntervalsOnly;
    const StationTimeForm form = TimeForm();
    if (form.dateTime) {
        p.m_startText = FormatDateTimeText(SecondsToLogTime(m_search.timeMin));
        p.m_endText = FormatDateTimeText(SecondsToLogTime(m_search.timeMax));
    } else if (form.hmsFormat) {
        p.m_startText = FormatHmsText(m_search.timeMin);
        p.m_endText = FormatHmsText(m_search.timeMax);
        p.m_startUnit = p.m_endUnit = "HH:MM:SS.SS";
    } else {
        const TimeUnit& unit = form.unit;
        p.m_startText = NumberTimeText(unit.Shown(m_search.timeMin), unit.decimals);
        p.m_endText = NumberTimeText(unit.Shown(m_search.timeMax), unit.decimals);
        p.m_startUnit = p.m_endUnit = unit.label;
    }
    return p;
}

void VornSurvey::ApplySearchParameters(const VornSearchParam& p) {
    ProgramContext& ctx = m_host.Context();
    m_search.stationMinTime = p.m_minTime;
    ctx.SaveParameterReal(kParamMaxNoiseAllowed, double(p.m_maxNoise));
    // The limit is the stored noise over the average gyro gain, times 1000: a noise of 2 with a
    // gain of 400 gives 5. Reading the parameter back after the save ties the limit to the stored
    // value. The average gain must not be zero.
    m_search.gyroNoiseLimit =
        float(ctx.ParameterReal(kParamMaxNoiseAllowed)) / m_cal.gyroGainAverage * 1000.0f;
    m_search.shortNoiseTime = p.m_shortNoise;
    m_search.runMinTime = p.m_accelMinTime;
    ctx.SaveParameterReal(kParamAcelMaxNoiseAllowed, double(p.m_accelMaxNoise));
    // Same division with the accelerometer gain but without the factor 1000, so 2 over 400 gives
    // 0.005.
    m_search.motionThreshold = float(ctx.ParameterReal(kParamAcelMaxNoiseAllowed)) / m_cal.accelGainAverage;
    m_opt.gyroStationsOnly = p.m_gyroOnly;
    m_opt.depthIntervalsOnly = p.m_depthOnly;

    // A text that does not read leaves the old time.
    const StationTimeForm form = TimeForm();
    const auto readTime = [&](const std::string& text, float& value) {
        if (form.dateTime) {
            value = LogTimeToSeconds(ParseDateTimeText(text));
        } else if (form.hmsFormat) {
            float s = 0.0f;
            if (ParseHmsText(text, &s) > 0)
                value = s;
        } else {
            float v = 0.0f;
            // Search times are kept in seconds: with a unit factor of 60, a typed 2.5 becomes 150.
            if (ScanFloat(text, &v))
                value = v * form.unit.factor;
        }
    };
    readTime(p.m_startText, m_search.timeMin);
    readTime(p.m_endText, m_search.timeMax);
    const DataFileRecord& record = m_host.Document().Time().record;
    // Both times are held inside the log, and an empty record leaves them as they are. The upper
    // bound is never below first, which std::clamp requires.
    if (record.rowCount > 0) {
        const float first = record.At(0, 0);
        const float last = record.At(record.rowCount - 1, 0);
        m_search.timeMin = std::clamp(m_search.timeMin, first, std::max(first, last));
        m_search.timeMax = std::clamp(m_search.timeMax, first, std::max(first, last));
    }
    // An end before the start is pulled up to it: 500 and 300 become 500 and 500.
    if (m_search.timeMax < m_search.timeMin)
        m_search.timeMax = m_search.timeMin;

    ctx.SaveParameterReal(kParamMinIntervalTime, double(m_search.stationMinTime));
    ctx.SaveParameterReal(kParamAcelMinIntervalTime, double(m_search.runMinTime));
    // Only these two bits are rebuilt from m_opt, so the other options in m_options survive the
    // save.
    m_options &= ~uint32_t(VORN_OPT_GYRO_STATIONS_ONLY | VORN_OPT_DEPTH_INTERVALS_ONLY);
    if (m_opt.gyroStationsOnly)
        m_options |= VORN_OPT_GYRO_STATIONS_ONLY;
    if (m_opt.depthIntervalsOnly)
        m_options |= VORN_OPT_DEPTH_INTERVALS_ONLY;
    ctx.SaveParameterInt(kParamVornConfiguration, int(m_options));
}

void VornSurvey::OnSearchParameters(const std::function<bool(VornSearchParam&)>& runDialog) {
    // The dialog edits a local copy, so a false result or an empty runDialog changes no setting.
    VornSearchParam fields = FillSearchParameters();
    if (runDialog && runDialog(fields))
        ApplySearchParameters(fields);
}

// ---------------------------------------------------------------------------
// Noise intervals

void VornSurvey::OnNoiseIntervals() {
    // The dialog gets copies, and m_noiseIntervals keeps its old content until
    // OnIgnoreIntervalsDone. While m_noiseDialogOpen is set, OnTimeSelected sends time picks to
    // this dialog instead of the station table.
    CVornIgnoreIntervals& d = m_noiseDialog;
    d.m_shortNoiseTime = m_search.shortNoiseTime;
    d.m_timeUnit = m_host.Units().time;
    d.m_dateTime = m_host.Units().AbsoluteTime();
    d.m_intervals = m_noiseIntervals;
    d.m_pickerArmed = false;
    d.m_noiseDialogOpen = true;
    m_noiseDialogOpen = true;
    d.FillTable();
}

void VornSurvey::OnIgnoreIntervalsDone() {
    CVornIgnoreIntervals& d = m_noiseDialog;
    m_noiseIntervals = d.m_intervals;
    // Intervals past the maximum are dropped from the end of the list.
    if (m_noiseIntervals.size() > size_t(CVornIgnoreIntervals::kMaxIntervals))
        m_noiseIntervals.resize(size_t(CVornIgnoreIntervals::kMaxIntervals));
    m_search.shortNoiseTime = d.m_shortNoiseTime;
    // Trimming comes after the new intervals and short noise time are in place, and before the
    // table is refreshed.
    m_table.TrimIntervalsAtNoise(0);
    d.m_noiseDialogOpen = false;
    m_noiseDialogOpen = false;
    // The VORN-M applies its assembly axes first.
    m_table.RefreshStationTable(IsVornM());
}
