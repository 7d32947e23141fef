#include "datafiles/LogDocument.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthQueries.h"

#include <algorithm>

LogSubscription::LogSubscription(LogDocument& document, LogDocumentObserver* observer)
    : m_list(document.m_observers), m_observer(observer) {
    document.m_observers->push_back(observer);
}

LogSubscription::~LogSubscription() {
    if (const auto list = m_list.lock())
        list->erase(std::remove(list->begin(), list->end(), m_observer), list->end());
}

LogDocument::ChangeScope::ChangeScope(LogDocument& document) : m_document(document) {
    ++m_document.m_scopes;
}

LogDocument::ChangeScope::~ChangeScope() {
    if (--m_document.m_scopes > 0)
        return;
    // An observer told may start a change of its own: every observer hears
    // of this one first, then of that.
    while (!m_document.m_pending.empty()) {
        std::vector<LogChange> pending;
        pending.swap(m_document.m_pending);
        ++m_document.m_scopes;
        for (const LogChange& what : pending)
            m_document.Tell(what);
        --m_document.m_scopes;
    }
}

void LogDocument::Changed(LogChange what) {
    if (m_scopes > 0) {
        if (std::find(m_pending.begin(), m_pending.end(), what) == m_pending.end())
            m_pending.push_back(what);
        return;
    }
    Tell(what);
}

void LogDocument::Tell(LogChange what) {
    // A copy: an observer may leave the list while it is told.
    const std::vector<LogDocumentObserver*> observers = *m_observers;
    for (LogDocumentObserver* observer : observers)
        observer->LogsChanged(what);
}

void LogDocument::SetTimeTitle(const std::string& title) {
    time.title = title;
    Changed(LogChange::Titles);
}

void LogDocument::SetDepthTitle(const std::string& title) {
    depth.title = title;
    Changed(LogChange::Titles);
}

void LogDocument::SurveyLogLoaded(const std::string& title, int64_t logStart) {
    ChangeScope scope(*this);
    logStartTime = logStart;
    time.record.startTime = CTime(logStart);
    time.loaded = true;
    time.fromSurvey = true;
    time.channelCount = time.record.Channels();
    time.fullStart = timeAxis.windowStart;
    time.fullEnd = timeAxis.windowEnd;
    SetTimeTitle(title);
    Changed(LogChange::TimeRows);
}

void LogDocument::ClearTimeData() {
    ChangeScope scope(*this);
    time.record.Clear();
    time.loaded = false;
    SetTimeTitle({});
    Changed(LogChange::TimeRows);
}

void LogDocument::ClearDepthData() {
    ChangeScope scope(*this);
    depth.record.Clear();
    depth.loaded = false;
    depth.depthTrack = depth.speedTrack = depth.tensionTrack = -1;
    depth.meanSpeed = 0.1f;
    depth.fewSpeedSamples = 1;
    depth.fileDateKnown = false;
    SetDepthTitle({});
    Changed(LogChange::DepthRows);
}

void LogDocument::ScaleTimeChannel(int column, float gain, float offset) {
    DataFileRecord& record = time.record;
    if (column < 0 || column >= record.columnCount)
        return;
    ::ScaleChannel(record, timeAxis, nullptr, column, gain, offset);
    // Times turned round are no longer in order for a search.
    if (column == 0 && gain < 0.0f && record.rowCount > 1)
        record.timesNonDecreasing = false;
    LogChange change(LogChange::TimeValues);
    change.column = column;
    Changed(change);
}

void LogDocument::MoveDepthOnClock(float seconds) {
    DepthRecord().timeOffset += seconds;
    Changed(LogChange::Synchronisation);
}

void LogDocument::PlaceOnClock(float timeOffset, float depthOffset) {
    time.record.timeOffset = timeOffset;
    if (depth.loaded)
        DepthRecord().timeOffset = depthOffset;
    Changed(LogChange::Synchronisation);
}

void LogDocument::RebaseDepthOnClock(const std::string& filePath, const std::string& title) {
    ChangeScope scope(*this);
    DataFileRecord& record = DepthRecord();
    record.startTime = CTime(logStartTime);
    for (int row = 0; row < record.rowCount; ++row)
        record.At(row, 0) += record.timeOffset;
    record.firstTime += record.timeOffset;
    record.lastTime += record.timeOffset;
    record.timeOffset = 0;
    depth.filePath = filePath;
    Changed(LogChange::Synchronisation);
    SetDepthTitle(title);
}

std::array<uint8_t, 6> LogDocument::StartTimeParts() const {
    const CTime start(logStartTime);
    return {uint8_t(start.GetHour()),   uint8_t(start.GetMinute()),
            uint8_t(start.GetSecond()), uint8_t(start.GetDay()),
            uint8_t(start.GetMonth()),  uint8_t(std::clamp(start.GetYear() - 2000, 0, 255))};
}

int LogDocument::FindRowForDepth(float depthValue, int startRow, int sense, float* frac) const {
    return depthdata::FindRowForDepth(DepthRecord(), depth.depthTrack, depthValue, startRow, sense, frac);
}

float LogDocument::DepthAtTime(float t) const {
    return depthdata::DepthAtTime(DepthRecord(), depth.depthTrack, t);
}

float LogDocument::MotionAtTime(float t) const {
    return depthdata::MotionAtTime(DepthRecord(), depth.depthTrack, depth.meanSpeed, t);
}

int LogDocument::FindPassIntervals(float* out) const {
    return depthdata::FindPassIntervals(DepthRecord(), depth.depthTrack, out);
}

void LogDocument::FlagMovingRows(float* flags, int halfWidth, float threshold) const {
    depthdata::FlagMovingRows(DepthRecord(), depth.depthTrack, flags, halfWidth, threshold);
}

void LogDocument::ComputeMeanSpeed() {
    const depthdata::MeanSpeed speed = depthdata::ComputeMeanSpeed(DepthRecord(), depth.depthTrack);
    depth.meanSpeed = speed.meanSpeed;
    depth.fewSpeedSamples = speed.fewSamples ? 1 : 0;
}

void LogDocument::FindDepthChannels(int* out) {
    ::FindDepthChannels(depthAxis.channelLabels, out);
    depth.depthTrack = out[0];
    depth.speedTrack = out[1];
    depth.tensionTrack = out[2];
}
