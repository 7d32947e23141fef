#pragma once

#include "RecordingSink.h"
#include "SimPort.h"
#include "VornMTool.h"
#include "link/ConnectedTool.h"
#include "link/LinkSenders.h"
#include "online/OnlineHost.h"
#include "platform/Clock.h"
#include "platform/TextFile.h"
#include "platform/TimerSchedule.h"
#include "tests/toolmodel/TestProgramContext.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The application as the online session sees it, but for the link; what
// the session stores is kept for the test to read.
class StoringOnlineHost : public OnlineHost {
public:
    StoringOnlineHost() {
        context.m_latitude = -33.5f;
        context.m_longitude = -70.65f;
        context.m_outputFolder = "/nonexistent";
        context.m_mainProgramFolder = "/nonexistent";
        connected.m_toolFirmware = 0x105;
    }
    // The fields below alias this host's own context and connected tool.
    StoringOnlineHost(const StoringOnlineHost&) = delete;
    StoringOnlineHost& operator=(const StoringOnlineHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    ConnectedTool& Tool() override { return connected; }
    // The wall clock stands still.
    static CTime FixedNow() { return CTime(2026, 12, 16, 12, 0, 0); }
    CTime Now() const override { return FixedNow(); }
    // Records the print; writes a PDF stand-in so that the file shows
    // (unless the printer is set to fail), or hands the report to `printer`
    // when a test has set one.
    bool PrintReportToPdf(const std::string& textPath, const std::string& pdfPath,
                          const std::string& documentName) override {
        prints.push_back({textPath, pdfPath, documentName});
        if (printer)
            return printer(textPath, pdfPath, documentName);
        return !printFails && textfile::WriteAtomically(pdfPath, "%PDF-1.4\n");
    }
    // Answers from the script, oldest first; the last answer repeats.
    int ChooseAzimuth(double candidate1, double candidate2, const std::string& prompt,
                      double* chosen) override {
        azimuthQuestions.push_back({candidate1, candidate2, prompt});
        if (azimuthAnswers.empty())
            return 2;
        const std::pair<int, double> answer = azimuthAnswers.front();
        if (azimuthAnswers.size() > 1)
            azimuthAnswers.erase(azimuthAnswers.begin());
        if (answer.first == 1)
            *chosen = answer.second;
        return answer.first;
    }

    struct Print {
        std::string textPath, pdfPath, documentName;
    };
    struct AzimuthQuestion {
        double candidate1, candidate2;
        std::string prompt;
    };
    std::vector<Print> prints;
    std::vector<AzimuthQuestion> azimuthQuestions;
    // (result, azimuth) in turn.
    std::vector<std::pair<int, double>> azimuthAnswers{{1, 0.0}};
    bool printFails = false;
    std::function<bool(const std::string&, const std::string&, const std::string&)> printer;

    // The program's settings; every parameter store counted in saves.
    TestProgramContext context;
    ParameterValues<&ProgramParameter::m_intValue> ints{context};
    ParameterValues<&ProgramParameter::m_realValue> reals{context};
    ParameterValues<&ProgramParameter::m_text> texts{context};
    std::map<int, int>& saves = context.saves;
    UserModeFlag basic{context, USER_BASIC};
    UserModeFlag unlisted{context, USER_UNLISTED};
    std::string& dataFolder = context.m_outputFolder;
    float& latitude = context.m_latitude;
    float& longitude = context.m_longitude;
    float& muleShoeAngle = context.m_muleShoeAngle;
    std::string& muleShoeDate = context.m_muleShoeDate;
    int& muleShoeSerial = context.m_muleShoeSerial;

    RecordingSink sink;
    ConnectedTool connected;
    std::array<uint8_t, ConnectedTool::kJobDirectoryBytes>& jobDirectory = connected.m_jobDirectory;
};

// Over the simulated VORN-M on a virtual clock.
class OnlineTestHost : public StoringOnlineHost {
public:
    explicit OnlineTestHost(
        std::shared_ptr<toolsim::VornMTool> vornM = std::make_shared<toolsim::VornMTool>())
        : tool(std::move(vornM)), port(toolsim::BoxKind::VornM, tool, clock, 100) {}

    Port& LinkPort() override { return port; }
    Clock& GetClock() override { return clock; }
    LinkSenders& Senders() override { return senders; }

    VirtualClock clock;
    std::shared_ptr<toolsim::VornMTool> tool;
    toolsim::SimPort port;
    LinkSenders senders{port, clock};
};

// A VORN-M that announces its VIDU-M, holds the calibration image, answers
// its configuration byte, reports a steady supply and turns its rotor between
// the two references in `turn`.
inline void PrepareVornM(toolsim::VornMTool& tool, const std::vector<uint8_t>& calibrationImage,
                         std::chrono::milliseconds turn) {
    tool.SetViduAnnounce(0x55);
    tool.SetVidu(5, 123, std::chrono::milliseconds(300));
    tool.SetImage(calibrationImage);
    tool.SetConfigBytes(0x00, {7});
    tool.SetSupply({{20000, 0, 0, 1000}});
    tool.SetRotor(100, 1100, turn);
}

// Fires a dialog's timers as they fall due over ms of virtual time. After
// each one `fired` is called; the run ends there when it returns true, else
// the clock is moved to the end of the span.
template <class Dialog, class Fired>
void RunTimers(Dialog& dialog, VirtualClock& clock, int ms, Fired fired) {
    TimerSchedule::RunDue([&dialog] { return dialog.NextTimer(); }, clock, clock.NowMs() + ms,
                          [&](int id) {
                              dialog.OnTimer(id);
                              return fired();
                          });
}
