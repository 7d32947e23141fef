#pragma once

#include "tests/online/RecordingSink.h"

#include "toolmodel/UnitTables.h"
#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/DataFileRecord.h"
#include "datafiles/PlotState.h"
#include "platform/TextFile.h"
#include "platform/VerificationCode.h"
#include "prompts/AcimutDesambiguacion.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"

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

// The operator's answers from queues; every question recorded. The azimuth
// choice goes through the dialog's own rules: an empty choice queue picks
// the first candidate, 0 presses OK with nothing checked (which the dialog
// refuses, so the next choice is taken), and -1 cancels.
class ScriptedSurveyPrompts : public SurveyPrompts {
public:
    void ChooseAzimuth(AcimutDesambiguacion& dialog) override {
        azimuthPrompts.push_back(dialog.m_strPrompt);
        for (;;) {
            dialog.Open();
            offered.push_back({dialog.m_dAzimuth1, dialog.m_dAzimuth2});
            const int choice = choices.empty() ? AcimutDesambiguacion::kFirstRadio : choices.front();
            if (!choices.empty())
                choices.pop_front();
            if (choice < 0)
                continue;
            dialog.m_checked = choice;
            if (dialog.Choose())
                return;
        }
    }
    std::optional<double> AskReferenceAzimuth(const std::string& caption) override {
        captions.push_back(caption);
        return referenceAzimuth;
    }
    double AskInitialAzimuth(const std::string& caption) override {
        captions.push_back(caption);
        ++initialAsked;
        return initialAzimuth;
    }
    std::optional<float> AskLatitude(float latitude) override {
        latitudeShown.push_back(latitude);
        return latitudeAnswer;
    }
    bool AskRotorPositions(int& posA, int& posB) override {
        ++rotorAsked;
        if (!rotor)
            return false;
        posA = rotor->first;
        posB = rotor->second;
        return true;
    }

    std::deque<int> choices;
    std::vector<std::string> azimuthPrompts;
    std::vector<std::pair<double, double>> offered;
    std::vector<std::string> captions;
    std::optional<double> referenceAzimuth;
    double initialAzimuth = 0.0;
    int initialAsked = 0;
    std::vector<float> latitudeShown;
    std::optional<float> latitudeAnswer;
    int rotorAsked = 0;
    std::optional<std::pair<int, int>> rotor;
};

// The application as the survey sees it: parameters in two arrays, every
// save counted, the time view's record and plot state held here.
class FakeSurveyHost : public SurveyHost {
public:
    MessageSink& Messages() override { return sink; }
    const DisplayUnits& Units() const override { return units; }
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
    std::string DataFolder() const override { return dataFolder; }
    int WriteVerificationPlaceholder(TextFileWriter& file) override {
        return verification::WritePlaceholder(file, verificationOffset) ? 0 : 1;
    }
    // A print that works writes a small file at the PDF path, or hands the
    // report to `printer` when a test has set one.
    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override {
        prints.push_back({textPath, pdfPath, documentName});
        if (printer)
            return printer(textPath, pdfPath, documentName);
        if (!pdfPrints)
            return false;
        TextFileWriter pdf;
        return pdf.Open(pdfPath) && pdf.Write("%PDF-1.4\n") && pdf.Close();
    }
    DataFileRecord& SurveyTimeRecord() override { return record; }
    PlotState& TimePlotState() override { return plot; }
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

    SurveyPrompts& Prompts() override { return prompts; }
    void SaveParameterText(int index, const std::string& value) override {
        texts.at(size_t(index)) = value;
        ++saves[index];
    }
    void SetMuleShoe(float angle, const std::string& date, int serial) override {
        muleShoeAngle = angle;
        muleShoeDate = date;
        muleShoeSerial = serial;
    }
    void SetDataFolder(const std::string& folder) override { dataFolder = folder; }
    std::string VersionText() const override { return "VARDEX QDX V3.0.3"; }
    std::string CalibrationsFolder() const override { return calibrationsFolder; }
    void SetCalibrationsFolder(const std::string& folder) override { calibrationsFolder = folder; }
    CTime Now() const override { return now; }

    ScriptedSurveyPrompts prompts;
    std::array<std::string, 36> texts;
    std::string dataFolder;
    std::string calibrationsFolder;
    CTime now;
    int64_t verificationOffset = -1;
    struct Print {
        std::string textPath, pdfPath, documentName;
    };
    std::vector<Print> prints;
    bool pdfPrints = true;
    std::function<bool(const std::string&, const std::string&, const std::string&)> printer;

    AnsweringSink sink;
    DisplayUnits units = [] {
        DisplayUnits shown;
        shown.mask = UNITS_SECONDS;
        shown.tempLabel = "degC";
        return shown;
    }();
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
