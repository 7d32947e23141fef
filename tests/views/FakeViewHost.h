#pragma once

// The application as the panes see it, its state in plain fields the tests
// set and read. A test derives from it where it needs a routine of its own.
#include "datafiles/JobHeader.h"
#include "datafiles/PlotState.h"
#include "views/ViewHost.h"

#include <cstdint>
#include <string>
#include <vector>

template <typename Sink> class FakeViewHost : public ViewHost {
public:
    MessageSink& Messages() override { return sink; }
    JobHeader& Header() override { return header; }
    PlotState& TimeAxis() override { return timeAxis; }
    PlotState& DepthAxis() override { return depthAxis; }
    const DisplayUnits& Units() const override { return units; }
    void RepaintMainWindow() override { ++repaints; }

    bool TimeDataLoaded() const override { return timeDataLoaded != 0; }
    void SetTimeDataLoaded(bool loaded) override { timeDataLoaded = loaded ? 1 : 0; }
    int ChannelCount() const override { return channelCount; }
    void SetChannelCount(int channels) override { channelCount = channels; }
    void SetTimeDataFromSurvey(bool fromSurvey) override { timeDataFromSurvey = fromSurvey ? 1 : 0; }
    int64_t LogStartTime() const override { return logStartTime; }
    void SetLogStartTime(int64_t start) override { logStartTime = start; }
    void SetTimeFilePath(const std::string& path) override { dataFilePath = path; }
    void SetTimeFileTitle(const std::string& title) override {
        dataFileTitle = title;
        titles.push_back(title);
    }
    void SetTimeFileStem(const std::string& stem) override { dataFileStem = stem; }
    // The time plot state's window stands in for the time view's full view.
    void TimeDataFullWindow(float& start, float& end) const override {
        start = timeAxis.windowStart;
        end = timeAxis.windowEnd;
    }
    bool TimePlotSpan(int& left, int& right) const override {
        (void)left;
        (void)right;
        return false;
    }
    void TimeFollowWindow() override { ++timeFollowed; }
    void TimeReturnToFullView() override { ++timeReturned; }

    bool DepthDataLoaded() const override { return depthDataLoaded != 0; }
    void SetDepthDataLoaded(bool loaded) override { depthDataLoaded = loaded ? 1 : 0; }
    int DepthTrackCount() const override { return depthTrackCount; }
    void SetDepthTrackCount(int tracks) override { depthTrackCount = tracks; }
    uint8_t DepthFileType() const override { return depthFileType; }
    void SetDepthFileType(uint8_t type) override {
        depthFileType = type;
        ++typeSaves;
    }
    void SetDepthFilePath(const std::string& path) override { depthFilePath = path; }
    void SetDepthFileTitle(const std::string& title) override { depthFileTitle = title; }

    bool PlotViewFree() const override { return plotViewFree != 0; }
    bool VornMProcessOpen() const override { return false; }
    void SyncSurveyDepthData(bool vornM) override {
        (void)vornM;
        ++depthSyncs;
    }

    std::string LastUserFolder() const override { return lastUserFolder; }
    void SetLastUserFolder(const std::string& folder) override {
        lastUserFolder = folder;
        savedFolders.push_back(folder);
    }
    std::string OutputFolder() const override { return outputFolder; }
    void SetOutputFolder(const std::string& folder) override { outputFolder = folder; }

    Sink sink;
    JobHeader header;
    PlotState timeAxis, depthAxis;
    DisplayUnits units;
    int channelCount = 0, depthTrackCount = 0;
    int timeDataLoaded = 0, depthDataLoaded = 0, timeDataFromSurvey = 0, plotViewFree = 1;
    int64_t logStartTime = 0;
    uint8_t depthFileType = 0;
    std::string lastUserFolder, outputFolder, dataFilePath, dataFileTitle, dataFileStem, depthFilePath,
        depthFileTitle;
    std::vector<std::string> titles, savedFolders;
    int repaints = 0, timeFollowed = 0, timeReturned = 0, typeSaves = 0, depthSyncs = 0;
};
