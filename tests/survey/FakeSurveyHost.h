#pragma once

#include "tests/online/RecordingSink.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "survey/SurveyHost.h"
#include "transfer/DataFileRecord.h"
#include "transfer/PlotState.h"

// Records every message and answers questions with `answer` (0: No).
class AnsweringSink : public RecordingSink {
public:
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool listed,
                   bool logged, bool showBox, const std::string& caption) override {
        RecordingSink::AddMessage(code, kind, stringId, extraText, listed, logged, showBox, caption);
        return kind == MessageKind::QUESTION ? answer : 0;
    }
    int answer = 0;

    int Count(int code) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.code == code ? 1 : 0;
        return n;
    }
};

// The application as the survey sees it: parameters in two arrays, every
// save counted, the time view's record and plot state held here.
class FakeSurveyHost : public SurveyHost {
public:
    MessageSink& Messages() override { return sink; }
    uint32_t UnitsMask() const override { return unitsMask; }
    bool IsBasicUser() const override { return basicUser; }
    bool IsUnlistedUserMode() const override { return unlistedUser; }
    int ParameterInt(int index) const override { return ints.at(size_t(index)); }
    double ParameterReal(int index) const override { return reals.at(size_t(index)); }
    void SaveParameterInt(int index, int value) override {
        ints.at(size_t(index)) = value;
        ++saves[index];
    }
    void SaveParameterReal(int index, double value) override {
        reals.at(size_t(index)) = value;
        ++saves[index];
    }
    float Latitude() const override { return 0.0f; }
    float Longitude() const override { return longitude; }
    float MuleShoeAngle() const override { return muleShoeAngle; }
    std::string MuleShoeDate() const override { return muleShoeDate; }
    int MuleShoeSerial() const override { return muleShoeSerial; }
    std::string ChannelFiltersPath() const override { return filtersPath; }
    std::string DataFolder() const override { return {}; }
    int WriteVerificationPlaceholder(TextFileWriter&) override { return 0; }
    int CompleteVerificationCode(const std::string&) override { return 0; }
    bool PrintReportToPdf(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    DataFileRecord& SurveyTimeRecord() override { return record; }
    PlotState& TimePlotState() override { return plot; }
    void ChooseAxisSteps(PlotState*) const override {}
    void SurveyDataLoaded(const std::string& title, int64_t logStartTime) override {
        loadedTitle = title;
        loadedStart = logStartTime;
    }

    bool DepthDataLoaded() const override { return depthLoaded; }
    DataFileRecord& SurveyDepthRecord() override { return depthRecord; }
    int DepthTrack() const override { return depthTrack; }
    bool DepthFileSynchronized() const override { return depthSynchronized; }
    bool DepthDateMatches() const override { return depthDateMatches; }
    bool DepthRecordSparse() const override { return depthSparse; }
    void WriteSynchronizedLas(bool quiet) override { syncFilesWritten.push_back(quiet); }
    void SetSyncKestrin(CKestrin* kestrin) override { syncKestrin = kestrin; }
    PlotState& DepthPlotState() override { return depthPlot; }
    void MarkViewsZoomed(bool depthView) override {
        timeZoomed = true;
        depthZoomed = depthZoomed || depthView;
    }

    AnsweringSink sink;
    uint32_t unitsMask = 0x40;
    bool basicUser = false;
    bool unlistedUser = false;
    std::array<int, 36> ints{};
    std::array<double, 36> reals{};
    std::map<int, int> saves;
    float longitude = -3.5f;
    float muleShoeAngle = 0.0f;
    std::string muleShoeDate;
    int muleShoeSerial = 0;
    std::string filtersPath = "/nonexistent/ChannelFilters.txt";
    DataFileRecord record;
    PlotState plot;
    bool depthLoaded = false;
    DataFileRecord depthRecord;
    int depthTrack = 0;
    bool depthSynchronized = false;
    bool depthDateMatches = true;
    bool depthSparse = false;
    std::vector<bool> syncFilesWritten;
    CKestrin* syncKestrin = nullptr;
    PlotState depthPlot;
    bool timeZoomed = false;
    bool depthZoomed = false;
    std::string loadedTitle;
    int64_t loadedStart = 0;
};
