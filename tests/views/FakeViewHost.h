#pragma once

// The application as the panes see it, its state in plain fields the tests
// set and read, with the logs the panes are built over. A test derives from
// it where it needs a routine of its own.
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "views/ViewHost.h"

#include <cstdint>
#include <string>
#include <vector>

template <typename Sink> class FakeViewHost : public ViewHost {
public:
    MessageSink& Messages() override { return sink; }
    JobHeader& Header() override { return header; }
    ViewUnits Units() const override { return units; }
    // Recorded; the steps themselves are left as they are.
    void ChooseAxisSteps(PlotState& state) override { stepped.push_back(&state); }
    void RepaintMainWindow() override { ++repaints; }

    // The time plot state's window stands in for the time view's full view.
    void TimeDataFullWindow(float& start, float& end) const override {
        start = logs.timeAxis.windowStart;
        end = logs.timeAxis.windowEnd;
    }
    bool TimePlotSpan(int& left, int& right) const override {
        (void)left;
        (void)right;
        return false;
    }
    void TimeFollowWindow() override { ++timeFollowed; }
    void TimeReturnToFullView() override { ++timeReturned; }

    uint8_t DepthFileType() const override { return depthFileType; }
    void SetDepthFileType(uint8_t type) override {
        depthFileType = type;
        ++typeSaves;
    }

    std::string LastUserFolder() const override { return lastUserFolder; }
    void SetLastUserFolder(const std::string& folder) override {
        lastUserFolder = folder;
        savedFolders.push_back(folder);
    }
    std::string OutputFolder() const override { return outputFolder; }
    void SetOutputFolder(const std::string& folder) override { outputFolder = folder; }

    LogDocument logs;
    Sink sink;
    JobHeader header;
    ViewUnits units;
    uint8_t depthFileType = 0;
    std::string lastUserFolder, outputFolder;
    std::vector<const PlotState*> stepped;
    std::vector<std::string> savedFolders;
    int repaints = 0, timeFollowed = 0, timeReturned = 0, typeSaves = 0;
};
