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
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/TextFile.h"
#include "prompts/AcimutDesambiguacion.h"
#include "survey/SurveyHost.h"
#include "survey/SurveyPrompts.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/toolmodel/TestProgramContext.h"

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

// The application as the survey sees it: settings in a context of its own
// (every parameter store counted), the loaded logs held here (a depth file
// on track 0 whose date matches, of enough speeds, until a test says
// otherwise).
class FakeSurveyHost : public SurveyHost {
public:
    FakeSurveyHost() {
        context.m_longitude = -3.5f;
        context.m_mainProgramFolder = "/nonexistent";
        context.m_versionText = "VARDEX QDX V3.0.3";
        QuietLogSetUp edit = Quietly();
        edit.Depth().depthTrack = 0;
        edit.Depth().offsetValid = 1;
        edit.Depth().fewSpeedSamples = 0;
    }
    // The fields below alias this host's own context.
    FakeSurveyHost(const FakeSurveyHost&) = delete;
    FakeSurveyHost& operator=(const FakeSurveyHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    const DisplayUnits& Units() const override { return units; }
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
    LogDocument& Document() override { return logs; }

    void WriteSynchronizedLas(bool quiet) override { syncFilesWritten.push_back(quiet); }
    ViewState& View() override { return view; }

    SurveyPrompts& Prompts() override { return prompts; }
    CTime Now() const override { return now; }

    // The logs changed as a test sets up what it starts from: nobody is
    // told, when the edit ends or ever.
    QuietLogSetUp Quietly() { return QuietLogSetUp(logs); }

    // The program's settings; every parameter store counted in saves.
    TestProgramContext context;
    ParameterValues<&ProgramParameter::m_intValue> ints{context};
    ParameterValues<&ProgramParameter::m_realValue> reals{context};
    ParameterValues<&ProgramParameter::m_text> texts{context};
    std::map<int, int>& saves = context.saves;
    UserModeFlag basicUser{context, USER_BASIC};
    UserModeFlag unlistedUser{context, USER_UNLISTED};
    std::string& dataFolder = context.m_outputFolder;
    std::string& calibrationsFolder = context.m_calibrationsFolder;
    float& muleShoeAngle = context.m_muleShoeAngle;
    std::string& muleShoeDate = context.m_muleShoeDate;
    int& muleShoeSerial = context.m_muleShoeSerial;

    ScriptedSurveyPrompts prompts;
    CTime now;
    struct Print {
        std::string textPath, pdfPath, documentName;
    };
    std::vector<Print> prints;
    bool pdfPrints = true;
    std::function<bool(const std::string&, const std::string&, const std::string&)> printer;

    LogDocument logs;
    ViewState view{logs, units};
    AnsweringSink sink;
    DisplayUnits units = [] {
        DisplayUnits shown;
        shown.mask = UNITS_SECONDS;
        shown.tempLabel = "degC";
        return shown;
    }();
    std::vector<bool> syncFilesWritten;
    bool timeZoomed = false;
    bool depthZoomed = false;
};
