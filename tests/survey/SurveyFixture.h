#pragma once

#include "FakeSurveyHost.h"

#include "toolmodel/UnitTables.h"
#include <functional>
#include <memory>

#include "platform/Numbers.h"
#include "survey/VornSurvey.h"
#include "tests/datafiles/BinFileGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

// A survey over a sample matrix that the test writes directly: 15 rows a
// second from time 0, the twelve channels given by a function of the time
// and the matrix column. Gains 1, noise limits 1, times in seconds.
struct SurveyFixture {
    explicit SurveyFixture(VornKind kind = VornKind::VornM)
        : survey(std::make_unique<VornSurvey>(kind, host)), table(survey->m_table) {
        host.units = DisplayUnits::FromMask(UNITS_SECONDS);
        survey->m_ids.hasVornC = kind == VornKind::VornC;
        survey->Kestrin().m_meanGyroGain = CARTXYZ(1.0, 1.0, 1.0);
        survey->m_cal.limits = {1.0f, 1.0f};
        survey->m_search.gyroNoiseLimit = 100.0f;
        table.SetupStationGrid();
    }

    using Channels = std::function<float(double t, int column)>;
    void Fill(double seconds, const Channels& f) {
        QuietLogSetUp edit = host.Quietly();
        DataFileRecord& r = edit.Time().record;
        r.Clear();
        r.loaded = true;
        r.columnCount = VornSurvey::kChannels + 1;
        r.rowCount = int(seconds * VornSurvey::kSampleRate) + 1;
        r.matrix.resize(size_t(r.rowCount) * size_t(r.columnCount));
        for (int i = 0; i < r.rowCount; ++i) {
            const double t = i / VornSurvey::kSampleRate;
            r.At(i, 0) = float(t);
            for (int c = 1; c < r.columnCount; ++c)
                r.At(i, c) = f(t, c);
        }
        r.firstTime = r.At(0, 0);
        r.lastTime = r.At(r.rowCount - 1, 0);
        survey->m_search.timeMin = r.firstTime;
        survey->m_search.timeMax = r.lastTime;
    }

    // A time cell in seconds ("%0.2f").
    void Put(int row, int column, double seconds) {
        table.SetText(row, column, numbers::Format("%0.2f", seconds));
    }
    // Appends a station with the intervals given (negative: none); its A row.
    int AddStation(double a0 = -1, double a1 = -1, double b0 = -1, double b1 = -1) {
        const int a = table.Rows() - 2;
        table.AddStationPair();
        if (a0 >= 0)
            Put(a, 1, a0);
        if (a1 >= 0)
            Put(a, 2, a1);
        if (b0 >= 0)
            Put(a + 1, 1, b0);
        if (b1 >= 0)
            Put(a + 1, 2, b1);
        return a;
    }
    std::string Text(int row, int column) const { return table.Text(row, column); }

    // The station search settings the synthetic surveys are planned for.
    void SetSearchDefaults() {
        host.reals[13] = 10.0;
        host.reals[14] = 20.0;
        host.reals[15] = 10.0;
        host.reals[16] = 1.5;
        host.reals[24] = 5.0;
    }
    // A log written to path and opened as the dialog opens it; then, when
    // asked, its stations found.
    void LoadLog(const std::string& path, const std::vector<uint8_t>& log, bool findStations = true) {
        survey->m_strBinPath = path;
        EXPECT_TRUE(bingen::WriteFile(survey->m_strBinPath, log));
        EXPECT_EQ(survey->ReadBinHeader(), 0) << survey->m_headerRefusal.message;
        survey->LoadBinSamples();
        survey->OnInitDialog();
        // A VORN-C dialog turns its rotor counts into degrees as it opens;
        // a second pass would scale the degrees again.
        if (survey->IsVornM())
            survey->RescaleRotorColumn();
        survey->m_table.SetupStationGrid();
        if (findStations)
            survey->OnFindStations();
    }

    FakeSurveyHost host;
    std::unique_ptr<VornSurvey> survey;
    VornStationTable& table;
};

// Alternating +-1 (a zero-mean wiggle whose deviation is about 1) at 15 Hz.
inline float Wiggle(double t) {
    return (long(t * VornSurvey::kSampleRate + 0.5) % 2 == 0) ? 1.0f : -1.0f;
}
