/*
 * Holds the loaded time and depth logs and tells observers what changed in them. A setter writes
 * its fields first and then calls Changed, which tells at once when no ChangeScope is open and
 * otherwise queues the change in m_pending. The end of the outermost scope drains that queue
 * through Tell and closes with one Settled. An Edit carries a scope of its own, so the parts it
 * names take the same path.
 */
#include "datafiles/LogDocument.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthQueries.h"

#include <algorithm>

// The document can be const because m_observers is mutable; being a friend gives access to the
// private list.
LogSubscription::LogSubscription(const LogDocument& document, LogDocumentObserver* observer)
    : Subscription(document.m_observers, observer) {}

LogDocument::ChangeScope::ChangeScope(LogDocument& document) : m_document(document) {
    ++m_document.m_scopes;
}

LogDocument::ChangeScope::~ChangeScope() {
    // Only the outermost scope tells: with two nested, the inner end takes the count from 2 to 1
    // and returns, the outer end takes it to 0 and goes on.
    if (--m_document.m_scopes > 0)
        return;
    // An observer told may start a change of its own: every observer hears
    // of this one first, then of that.
    if (m_document.m_pending.empty())
        return;
    while (!m_document.m_pending.empty()) {
        std::vector<LogChange> pending;
        // The batch is taken out before anyone is told, since an observer's own change appends to
        // m_pending, which must not grow while it is being iterated.
        pending.swap(m_document.m_pending);
        // The raised count makes an observer's own change queue up for the next turn of the loop.
        // A scope it opens ends at 1, not 0, so this drain is not entered a second time.
        ++m_document.m_scopes;
        for (const LogChange& what : pending)
            m_document.Tell(what);
        --m_document.m_scopes;
    }
    // Told once, after the queue has run dry, so changes that observers added during the drain are
    // covered too.
    m_document.Settled();
}

LogDocument::Edit::~Edit() {
    // Collected here and told when m_scope ends, after this body.
    for (const LogChange& what : m_what)
        m_document.Changed(what);
}

void LogDocument::Edit::Also(LogChange what) {
    if (std::find(m_what.begin(), m_what.end(), what) == m_what.end())
        m_what.push_back(what);
}

void LogDocument::Changed(LogChange what) {
    if (m_scopes > 0) {
        // A part already queued keeps its first place and is not queued again, so two title
        // changes in one scope are told as one.
        if (std::find(m_pending.begin(), m_pending.end(), what) == m_pending.end())
            m_pending.push_back(what);
        return;
    }
    Tell(what);
    Settled();
}

void LogDocument::Tell(LogChange what) {
    m_observers.TellEach([what](LogDocumentObserver& observer) { observer.LogsChanged(what); });
}

void LogDocument::Settled() {
    m_observers.TellEach([](LogDocumentObserver& observer) { observer.LogsSettled(); });
}

void LogDocument::ApplyPlotSettings(int textScale, int leftCurveWidth, int rightCurveWidth) {
    // The depth plot shares only the text size; the curve widths belong to the time plot, whose
    // two right-hand entries get the same width. Equal settings return here, so applying them
    // again causes no redraw.
    if (m_timeAxis.textScale == textScale && m_depthAxis.textScale == textScale &&
        m_timeAxis.leftCurveWidth == leftCurveWidth && m_timeAxis.rightCurveWidth[0] == rightCurveWidth &&
        m_timeAxis.rightCurveWidth[1] == rightCurveWidth)
        return;
    m_timeAxis.textScale = textScale;
    m_depthAxis.textScale = textScale;
    m_timeAxis.leftCurveWidth = leftCurveWidth;
    m_timeAxis.rightCurveWidth[0] = rightCurveWidth;
    m_timeAxis.rightCurveWidth[1] = rightCurveWidth;
    Changed(LogChange::Plot);
}

void LogDocument::Start(int64_t now) {
    m_logStartTime = now;
    m_surveyHoldsTimeView = false;
    m_timeAxis.loaded = 1;
    m_timeAxis.markColors[0] = RgbColor(255, 0, 0);
    m_timeAxis.markColors[1] = RgbColor(0, 0, 255);
    m_timeAxis.markColors[2] = RgbColor(0, 255, 0);
    m_time.filePath.clear();
    m_depth.filePath.clear();
    Changed(LogChange::Plot);
}

void LogDocument::SetTimeTitle(const std::string& title) {
    m_time.title = title;
    Changed(LogChange::Titles);
}

void LogDocument::SetDepthTitle(const std::string& title) {
    m_depth.title = title;
    Changed(LogChange::Titles);
}

// The survey must have filled the record before this call, because the channel count is read from
// it. Observers hear Titles first and then TimeRows, both with all fields in place.
void LogDocument::SurveyLogLoaded(const std::string& title, int64_t logStart, const TimeWindow& full) {
    ChangeScope scope(*this);
    m_logStartTime = logStart;
    m_time.record.startTime = CTime(logStart);
    m_time.loaded = true;
    m_time.fromSurvey = true;
    m_time.channelCount = m_time.record.Channels();
    m_time.fullStart = full.start;
    m_time.fullEnd = full.end;
    SetTimeTitle(title);
    Changed(LogChange::TimeRows);
}

// The path, stem and full window keep their last values, so a reader has to check loaded before
// using them.
void LogDocument::ClearTimeData() {
    ChangeScope scope(*this);
    m_time.record.Clear();
    m_time.loaded = false;
    SetTimeTitle({});
    Changed(LogChange::TimeRows);
}

void LogDocument::ClearDepthData() {
    ChangeScope scope(*this);
    m_depth.record.Clear();
    m_depth.loaded = false;
    // These values match the defaults of DepthLog, so emptied depth data look like depth data that
    // were never loaded.
    m_depth.depthTrack = m_depth.speedTrack = m_depth.tensionTrack = -1;
    m_depth.meanSpeed = 0.1f;
    m_depth.fewSpeedSamples = 1;
    m_depth.fileDateKnown = false;
    SetDepthTitle({});
    Changed(LogChange::DepthRows);
}

void LogDocument::ScaleTimeChannel(int column, float gain, float offset) {
    DataFileRecord& record = m_time.record;
    if (column < 0 || column >= record.columnCount)
        return;
    ::ScaleChannel(record, m_timeAxis, nullptr, column, gain, offset);
    // Times turned round are no longer in order for a search.
    if (column == 0 && gain < 0.0f && record.rowCount > 1)
        record.timesNonDecreasing = false;
    // The change carries its factors, so an observer can adjust values it derived: with gain 2 and
    // offset 1, a 3 has become 7.
    LogChange change(LogChange::TimeValues);
    change.column = column;
    change.gain = gain;
    change.offset = offset;
    Changed(change);
}

void LogDocument::MoveDepthOnClock(float seconds) {
    // Only the offset moves; the times in the rows stay as they were read.
    m_depth.record.timeOffset += seconds;
    Changed(LogChange::Synchronisation);
}

void LogDocument::PlaceOnClock(float timeOffset, float depthOffset) {
    m_time.record.timeOffset = timeOffset;
    if (m_depth.loaded)
        m_depth.record.timeOffset = depthOffset;
    Changed(LogChange::Synchronisation);
}

// Moves the offset into the stored times without shifting the record on the clock: a row at 12 s
// with offset 30 becomes 42 s with offset 0.
void LogDocument::RebaseDepthOnClock(const std::string& filePath, const std::string& title) {
    ChangeScope scope(*this);
    DataFileRecord& record = m_depth.record;
    record.startTime = CTime(m_logStartTime);
    for (int row = 0; row < record.rowCount; ++row)
        record.At(row, 0) += record.timeOffset;
    record.firstTime += record.timeOffset;
    record.lastTime += record.timeOffset;
    // Cleared only after the rows and both end times have taken it in, since each of them reads
    // it.
    record.timeOffset = 0;
    m_depth.filePath = filePath;
    Changed(LogChange::Synchronisation);
    SetDepthTitle(title);
}

std::array<uint8_t, 6> LogDocument::StartTimeParts() const {
    const CTime start(m_logStartTime);
    // The clamp keeps the year within one byte: 2024 gives 24, 1998 gives 0 and 2300 gives 255
    // instead of wrapping.
    return {uint8_t(start.GetHour()),   uint8_t(start.GetMinute()),
            uint8_t(start.GetSecond()), uint8_t(start.GetDay()),
            uint8_t(start.GetMonth()),  uint8_t(std::clamp(start.GetYear() - 2000, 0, 255))};
}

float LogDocument::DepthAtTime(float t) const {
    return depthdata::DepthAtTime(DepthRecord(), m_depth.depthTrack, t);
}

float LogDocument::MotionAtTime(float t) const {
    return depthdata::MotionAtTime(DepthRecord(), m_depth.depthTrack, m_depth.meanSpeed, t);
}

int LogDocument::FindPassIntervals(float* out) const {
    return depthdata::FindPassIntervals(DepthRecord(), m_depth.depthTrack, out);
}
