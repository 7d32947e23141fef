#pragma once

#include "tests/online/RecordingSink.h"

#include <array>
#include <map>
#include <string>

#include "survey/SurveyHost.h"
#include "transfer/DataFileRecord.h"
#include "transfer/PlotState.h"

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

    RecordingSink sink;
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
    std::string loadedTitle;
    int64_t loadedStart = 0;
};
