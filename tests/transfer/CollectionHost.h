#pragma once

#include "datafiles/DataFileRecord.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/MergeFixtures.h"
#include "toolmodel/UnitTables.h"

#include <map>
#include <string>
#include <vector>

namespace mergefix {

// The application with a LAS time file (pressure, temperature, gamma ray)
// and a depth file (depth, tension, speed) over one down and one up pass.
class CollectionHost : public fakedl::FakeHost {
public:
    CollectionHost() : FakeHost(1) {
        units.mask = UNITS_SECONDS | UNITS_METERS;
        units.timeLabel = "Sec";
    }
    MessageSink& Messages() override { return sink; }
    bool HasTimeData() const override { return time.loaded; }
    bool HasDepthData() const override { return depth.loaded; }
    DataFileRecord* TimeRecord() override { return &time; }
    DataFileRecord* DepthRecord() override { return &depth; }
    int PressureChannel() const override { return pressure; }
    int TemperatureChannel() const override { return 1; }
    bool TimeDataFromText() const override { return false; }
    int DepthTrack() const override { return 0; }
    int TensionTrack() const override { return 1; }
    int SpeedTrack() const override { return 2; }
    std::string TimeDataFilePath() const override { return timePath; }
    std::string DepthDataFilePath() const override { return depthPath; }
    std::string VersionText() const override { return "Vardex QDX V3.0.3"; }
    void SaveProgramParameter(int index, int value) override { parameters[index] = value; }
    bool WriteSynchronizedDepthFile() override {
        ++synchWrites;
        return synchWriteResult;
    }
    CKestrin* SyncKestrin() override { return nullptr; }
    void MarkPlotsZoomed() override { ++zoomMarks; }
    void PostToTimeView(int command) override { posted.push_back("time " + std::to_string(command)); }
    void PostToDepthView(int command) override { posted.push_back("depth " + std::to_string(command)); }
    void PostToMainWindow(int command) override { posted.push_back("frame " + std::to_string(command)); }

    fakedl::RecordingSink sink;
    DataFileRecord time = mergefix::TimeRecord(13010, Profile);
    DataFileRecord depth = mergefix::DepthRecord(1301, Profile);
    int pressure = 0;
    std::string timePath;
    std::string depthPath;
    std::map<int, int> parameters;
    int synchWrites = 0;
    bool synchWriteResult = true;
    int zoomMarks = 0;
    std::vector<std::string> posted;
};

} // namespace mergefix
