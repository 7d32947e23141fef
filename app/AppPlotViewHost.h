#pragma once

#include "views/ViewHost.h"

class CVardexApp;

// The application as the panes of the main window see it: its members and
// helpers behind the views' host interface.
class CAppPlotViewHost : public ViewHost {
public:
    explicit CAppPlotViewHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    JobHeader& Header() override;
    PlotState& TimeAxis() override;
    PlotState& DepthAxis() override;
    const DisplayUnits& Units() const override;
    void RepaintMainWindow() override;

    bool TimeDataLoaded() const override;
    void SetTimeDataLoaded(bool loaded) override;
    int ChannelCount() const override;
    void SetChannelCount(int channels) override;
    void SetTimeDataFromSurvey(bool fromSurvey) override;
    int64_t LogStartTime() const override;
    void SetLogStartTime(int64_t start) override;
    void SetTimeFilePath(const std::string& path) override;
    void SetTimeFileTitle(const std::string& title) override;
    void SetTimeFileStem(const std::string& stem) override;
    // The time view's full view once it holds data; without it the time
    // plot state's window stands in.
    void TimeDataFullWindow(float& start, float& end) const override;
    bool TimePlotSpan(int& left, int& right) const override;
    void TimeFollowWindow() override;
    void TimeReturnToFullView() override;

    bool DepthDataLoaded() const override;
    void SetDepthDataLoaded(bool loaded) override;
    int DepthTrackCount() const override;
    void SetDepthTrackCount(int tracks) override;
    uint8_t DepthFileType() const override;
    void SetDepthFileType(uint8_t type) override;
    void SetDepthFilePath(const std::string& path) override;
    void SetDepthFileTitle(const std::string& title) override;

    bool PlotViewFree() const override;
    bool VornMProcessOpen() const override;
    // The open survey dialog synchronises the new depth file to its log.
    void SyncSurveyDepthData(bool vornM) override;

    std::string LastUserFolder() const override;
    void SetLastUserFolder(const std::string& folder) override;
    std::string OutputFolder() const override;
    void SetOutputFolder(const std::string& folder) override;

private:
    CVardexApp& m_app;
};
