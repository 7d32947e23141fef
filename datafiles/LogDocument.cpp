#include "datafiles/LogDocument.h"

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

void LogDocument::Changed(LogChange what) {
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
    logStartTime = logStart;
    time.loaded = true;
    time.fromSurvey = true;
    time.channelCount = time.record.Channels();
    SetTimeTitle(title);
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
