#pragma once

#include <cstdint>
#include <string>

class CHeaderInfoDlg;
class MessageSink;
struct PlotState;

// The user's display units as the views apply them to stored values.
struct ViewUnits {
    int32_t unitsMask = 0;
    float timeUnitFactor = 1.0f; // seconds per shown time unit
    std::string timeUnitLabel;
    float tempFactor = 1.0f;
    float tempOffset = 0.0f;
    std::string tempUnitLabel;
    float pressureFactor = 1.0f;
    float pressureOffset = 0.0f;
    std::string pressureUnitLabel;
    std::string depthUnitLabel;
};

// What the plot views need of the application: the two plot states, the
// units, the shared flags, folders and titles, the job header, the messages,
// and the few program-wide routines. The application object implements it.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    virtual MessageSink& Messages() = 0;
    virtual CHeaderInfoDlg& HeaderDialog() = 0;
    virtual PlotState& TimeAxis() = 0;
    virtual PlotState& DepthAxis() = 0;
    virtual ViewUnits Units() const = 0;

    virtual uint8_t& ChannelCount() = 0;
    virtual uint8_t& DepthTrackCount() = 0;
    virtual int& TimeDataLoaded() = 0;
    virtual int& DepthDataLoaded() = 0;
    virtual int& TimeDataFromSurvey() = 0;
    // 0 while a survey processing dialog holds the time view.
    virtual int& PlotViewFree() = 0;
    // Seconds since 1970 of time 0 of the loaded time data.
    virtual int64_t& LogStartTime() = 0;

    virtual std::string& LastUserFolder() = 0;
    virtual std::string& DataFilePath() = 0;
    virtual std::string& DataFileTitle() = 0;
    virtual std::string& DataFileStem() = 0;
    virtual std::string& DepthFilePath() = 0;
    virtual std::string& DepthFileTitle() = 0;

    virtual void ChooseAxisSteps(PlotState* state) const = 0;
    virtual void UpdateMainTitle() = 0;
    virtual bool SaveParameter(int index) = 0;
    virtual bool SaveLastUsedFolder(const std::string& path) = 0;
};

// What the time view hands to the depth view when time data arrive.
class DepthViewLink {
public:
    virtual ~DepthViewLink() = default;
    // Re-places the depth record on the clock of newly loaded time data.
    virtual void ResyncStartTime() = 0;
    // The depth view's full-view window, seconds on the time data's clock.
    virtual void FullWindow(float* start, float* end) const = 0;
    virtual void ClearDepthData() = 0;
    // The time view moved the shared window: the depth plot shows it as a
    // zoomed view.
    virtual void FollowWindow() {}
    // The depth plot returns to its full view with the time plot.
    virtual void ReturnToFullView() {}
};
