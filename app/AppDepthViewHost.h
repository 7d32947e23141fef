#pragma once

#include "views/VardexDepthView.h"

#include <functional>

class CVardexApp;

// The application as the depth view sees it: its members and helpers behind
// the view's host interface.
class CAppDepthViewHost : public DepthViewHost {
public:
    explicit CAppDepthViewHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    PlotState& DepthAxis() override;
    PlotState& TimeAxis() override;
    int64_t LogStartTime() const override;
    void SetLogStartTime(int64_t start) override;
    bool TimeDataLoaded() const override;
    CTime TimeDataStart() const override;
    void TimeDataFullWindow(float& start, float& end) const override;
    void SetDepthDataLoaded(bool loaded) override;
    void SetDepthTrackCount(int tracks) override;
    int32_t UnitsMask() const override;
    uint8_t DepthFileType() const override;
    void SetDepthFileType(uint8_t type) override;
    std::string LastUserFolder() const override;
    void SetLastUserFolder(const std::string& folder) override;
    std::string OutputFolder() const override;
    void SetOutputFolder(const std::string& folder) override;
    void SetDepthFilePath(const std::string& path) override;
    void SetDepthFileTitle(const std::string& title) override;
    void ChooseAxisSteps(PlotState& state) override;
    void RepaintMainWindow() override;
    bool Collecting() const override;
    std::string TempUnitLabel() const override;
    std::string PressureUnitLabel() const override;
    void CollectionCursorMove(double seconds) override;
    void CollectionPick(double seconds) override;
    bool PlotViewFree() const override;
    bool VornMProcessOpen() const override;
    // The open survey dialog synchronises the new depth file to its log.
    void SyncSurveyDepthData(bool vornM) override;
    float TimeUnitFactor() const override;
    bool TimePlotSpan(int& left, int& right) const override;
    void TimeFollowWindow() override;
    void TimeReturnToFullView() override;

    // The time view's full window (offset applied), given by the time view
    // once it holds data; without it the time plot state's window stands in.
    std::function<void(float&, float&)> m_timeFullWindow;

private:
    CVardexApp& m_app;
};
