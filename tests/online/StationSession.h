#pragma once
// An online session against the simulated VORN-M whose module stands at a
// set attitude, sampling in virtual time: the stations, continuous mode and
// the online report run on it.
#include "OnlineCalibration.h"
#include "OnlineTestHost.h"

#include "online/VORNM_Online.h"
#include "platform/DayCount.h"
#include "platform/ScriptedUiServices.h"
#include "tests/platform/TempDir.h"
#include "toolmodel/xVORNM.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace onlinetest {

// The axis record of the assembly check: serial and the day it was made.
inline std::vector<uint8_t> AxisRecordOf(int serial, int day) {
    return {
        uint8_t(serial % 1000), uint8_t(serial / 1000), uint8_t(day & 0xFF), uint8_t(day >> 8), 0, 0, 0, 0};
}

struct StationSession {
    explicit StationSession(const synthetic::Attitude& well = {20.0, 135.0, 70.0}) {
        EXPECT_TRUE(calibrated->ReadCalibrationText(RealisticCalibration()).Ok());
        const std::vector<uint8_t> image = CalibrationImageOf(calibrated->m_calBlock);
        host.latitude = 48.0f;
        host.longitude = 2.0f;
        host.dataFolder = dir.Path();
        PrepareVornM(*host.tool, image, std::chrono::milliseconds(6000));
        host.tool->SetToolFaceOffset(0);
        const int today = int(daycount::DaysSince2000(std::time_t(host.Now().GetTime())));
        host.tool->SetConfigBytes(0x40, AxisRecordOf(5123, today - 10));
        source->SetLatitude(48.0);
        source->SetAttitude(well);
        source->SetNoise(0.5, 0.0001);
        host.tool->SetAttitudeSource(source);
        dialog->m_runModal = [](DialogObject&) { return int(DialogObject::IdCancel); };
        dialog->Open();
        Run(4000);
        EXPECT_TRUE(dialog->Sampling()) << dialog->Text(VORNM_Online::kCalibrationText);
    }
    // Fires the timers as they fall due for ms of virtual time; every status
    // shown is noted.
    void Run(int ms) {
        RunTimers(*dialog, host.clock, ms, [this] {
            const std::string status = dialog->Text(VORNM_Online::kStationStatusText);
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
            return false;
        });
    }
    // Runs until the station machine rests again (at most limitMs).
    void RunStation(int limitMs = 200000) {
        dialog->OnStation();
        for (int t = 0; t < limitMs && dialog->m_station.m_stationState != 0; t += 500)
            Run(500);
    }
    double Cell(int row, int col) const { return std::stod(dialog->GridRowTexts(row)[size_t(col)]); }

    ScopedScriptedUi ui;
    TempDir dir;
    OnlineTestHost host;
    std::unique_ptr<xVORNM> calibrated = std::make_unique<xVORNM>();
    std::shared_ptr<toolsim::VornMAttitudeSource> source =
        std::make_shared<toolsim::VornMAttitudeSource>(calibrated->m_kestrin, 1234);
    std::unique_ptr<VORNM_Online> dialog = std::make_unique<VORNM_Online>(host);
    std::vector<std::string> statuses;
};

} // namespace onlinetest
