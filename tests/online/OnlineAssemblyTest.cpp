// The assembly calibration of the online session against the simulated
// VORN-M whose module sits tilted in the housing, in virtual time: the
// operator's answers come from the script, and each answer places the tool
// at the tool face the prompt asked for.
#include "OnlineCalibration.h"
#include "OnlineTestHost.h"

#include "online/VORNM_Online.h"
#include "online/VornCalibrationImage.h"
#include "platform/DayCount.h"
#include "platform/ScriptedUiServices.h"
#include "tests/platform/TempDir.h"
#include "tests/support/Screenshots.h"
#include "toolmodel/xVORNM.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The tilt built into the simulated tool, in degrees, and the result expected back from the
// calibration.
constexpr double kTilt = 0.3;
constexpr double kTiltDirection = 40.0;
constexpr double kAzimuth = 135.0;

// The scripted operator, who turns the tool as asked before answering.
class TurningOperator : public ScopedScriptedUi {
public:
    explicit TurningOperator(std::function<void(double)> place) : m_place(std::move(place)) {}
    // Reads the number behind "HSTF=" and places the tool before the queued answer is given, so a
    // prompt that ends in a cancel has moved the tool too. std::stod stops at the first character
    // that is not part of the number, and throws if there is none. Prompts without the mark leave
    // the tool where it is.
    int AskOkCancel(const std::string& caption, const std::string& text) override {
        const auto at = text.find("HSTF=");
        if (at != std::string::npos)
            m_place(std::stod(text.substr(at + 5)));
        return ScopedScriptedUi::AskOkCancel(caption, text);
    }

private:
    std::function<void(double)> m_place;
};

struct Assembly {
    // Opens a session on a simulated tool and returns once it is sampling, so each test starts
    // from a running stream. The same calibration goes into the tool's image and the attitude
    // source.
    explicit Assembly(bool window = false) {
        EXPECT_TRUE(calibrated->ReadCalibrationText(RealisticCalibration()).Ok());
        host.dataFolder = dir.Path();
        PrepareVornM(*host.tool, CalibrationImageOf(calibrated->m_calBlock), 1500ms);
        source->SetLatitude(-33.5);
        source->SetMisalignment(kTilt, kTiltDirection);
        source->SetNoise(0.5, 0.0001);
        // Tool face 300 is none of the four the prompts ask for, so a run that skipped placing the
        // tool would not measure a right position by chance.
        source->SetAttitude({90.0, kAzimuth, 300.0});
        host.tool->SetAttitudeSource(source);
        // Modal dialogs return Cancel at once; nobody is there to close them.
        dialog->m_runModal = [](DialogObject&) { return int(DialogObject::IdCancel); };
        if (window)
            EXPECT_TRUE(dialog->Create());
        else
            dialog->Open();
        Run(4000);
        EXPECT_TRUE(dialog->Sampling());
        // Marks the end of the opening: Sent and Raw look only at what the host sends from here
        // on.
        host.tool->ClearReceived();
        rawFrom = host.port.box().Received().size();
    }
    // Fires the timers as they fall due for ms of virtual time, or until
    // `until` holds after one of them; every status shown is noted.
    void Run(int ms, const std::function<bool()>& until = {}) {
        // Statuses are read after a timer has run, and repeats in a row are noted once. One that
        // is set and replaced within a single callback is therefore not in the list.
        RunTimers(*dialog, host.clock, ms, [&] {
            const std::string status = dialog->Text(VORNM_Online::kStationStatusText);
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
            return until && until();
        });
    }
    // Starts the calibration and runs it to its end (or the limit).
    void RunToEnd(int limitMs = 300000) {
        dialog->OnAssemblyCal();
        // State 0 is the idle state. At the limit this returns with the state still set, so
        // callers check it.
        Run(limitMs, [this] { return dialog->m_assembly.m_assemblyState == 0; });
    }
    bool Sent(uint8_t code) {
        const auto r = host.tool->ReceivedCommands();
        return std::any_of(r.begin(), r.end(), [code](const auto& c) { return c.code == code; });
    }
    std::string Status() const { return dialog->Text(VORNM_Online::kStationStatusText); }
    size_t Prompts() const { return ui.RecordsOf(ScriptedUiServices::Kind::OkCancel).size(); }
    // The operator places the tool horizontally at the high-side tool face
    // the prompt names.
    void Place(double face) {
        // Runs inside the prompt, while the dialog waits for its answer, and so catches the status
        // and the timer as they are at that moment.
        faces.push_back(face);
        promptStatuses.push_back(Status());
        armedAtPrompt += dialog->TimerArmed(VORNM_Online::kAssemblyTimer) ? 1 : 0;
        source->SetAttitude({90.0, kAzimuth, face});
    }
    void AnswerOk(int times) {
        for (int i = 0; i < times; ++i)
            ui.QueueAnswer(UiServices::Ok);
    }
    // Everything the host wrote since the session was open.
    Bytes Raw() {
        const Bytes& all = host.port.box().Received();
        return Bytes(all.begin() + std::ptrdiff_t(rawFrom), all.end());
    }

    TempDir dir;
    OnlineTestHost host;
    // The source below is built from this object's m_kestrin, so this member must come first. In
    // the same way ui stands before dialog and outlives it when the struct is destroyed.
    std::unique_ptr<xVORNM> calibrated = std::make_unique<xVORNM>();
    std::shared_ptr<toolsim::VornMAttitudeSource> source =
        std::make_shared<toolsim::VornMAttitudeSource>(calibrated->m_kestrin, 4242);
    std::vector<double> faces;
    std::vector<std::string> promptStatuses;
    int armedAtPrompt = 0;
    TurningOperator ui{[this](double face) { Place(face); }};
    std::unique_ptr<VORNM_Online> dialog = std::make_unique<VORNM_Online>(host);
    std::vector<std::string> statuses;
    size_t rawFrom = 0;
};

// The index counts from the start of hay, also when the search begins at from; -1 means not found.
// from must not exceed the size of hay.
ptrdiff_t Find(const Bytes& hay, const Bytes& needle, size_t from = 0) {
    const auto at = std::search(hay.begin() + std::ptrdiff_t(from), hay.end(), needle.begin(), needle.end());
    return at == hay.end() ? -1 : at - hay.begin();
}

} // namespace

TEST(OnlineAssembly, FindsTheModuleTiltAndWritesTheAxisRecords) {
    Assembly a;
    a.AnswerOk(4);
    a.RunToEnd();
    ASSERT_EQ(a.dialog->m_assembly.m_assemblyState, 0) << a.Status();
    EXPECT_EQ(a.faces, (std::vector<double>{0.0, 90.0, 180.0, 270.0}));
    // "Instruction" shows only during the prompt and is gone when the timer callback returns, so
    // it appears here but not in the list of statuses below.
    EXPECT_EQ(a.promptStatuses, std::vector<std::string>(4, "Instruction"));
    // The machine rests while the operator turns the tool.
    EXPECT_EQ(a.armedAtPrompt, 0);
    const std::vector<std::string> orientation = {"Turning - Pos0",   "Stabilization", "Pos0 - Adquiring",
                                                  "Turning - Pos180", "Stabilization", "Pos180 - Adquiring"};
    // The empty status comes from the opening. With the start, four rounds of six and the result,
    // that makes 27 entries.
    std::vector<std::string> expected = {"", "Starting Assembly Calibration"};
    for (int k = 0; k < 4; ++k)
        expected.insert(expected.end(), orientation.begin(), orientation.end());
    expected.push_back(a.dialog->m_assembly.m_strAssemblyResult);
    EXPECT_EQ(a.statuses, expected);

    // The status holds the module's tilt in the housing.
    const std::string status = a.Status();
    // The text looks like "0.30 ; 40.00 H ...": the first stod stops at the blank, the second
    // starts behind the semicolon and skips its blank.
    const double angle = std::stod(status);
    const double direction = std::stod(status.substr(status.find(';') + 1));
    EXPECT_NEAR(angle, kTilt, 0.02) << status;
    EXPECT_NEAR(direction, kTiltDirection, 0.5) << status;
    EXPECT_NE(status.find(" H "), std::string::npos) << status;
    EXPECT_NEAR(a.dialog->m_assembly.m_sensorMisalignment[0], kTilt, 0.02);

    // On the link: the stream stopped, the write enabled, and the block of
    // the two records at 0x40 in one frame.
    const Bytes raw = a.Raw();
    const Bytes head = {0xAA, 0x14, 0xEB, 0xA2, 0x40, 0x00, 0x10};
    const ptrdiff_t frame = Find(raw, head);
    ASSERT_GE(frame, 0);
    // Seven bytes of head, 16 of data and two more make 25; the check keeps the indexing below
    // within the buffer. The last of them, at offset 24, must be 0xBB.
    ASSERT_GE(raw.size(), size_t(frame) + head.size() + 16 + 2);
    EXPECT_EQ(raw[size_t(frame) + head.size() + 17], 0xBB);
    const Bytes written(raw.begin() + frame + std::ptrdiff_t(head.size()),
                        raw.begin() + frame + std::ptrdiff_t(head.size()) + 16);
    // Searching only the bytes ahead of the frame proves the order: the stop first, then the
    // enable, then the write. A missing enable gives -1, which also fails the EXPECT_GT.
    const Bytes before(raw.begin(), raw.begin() + frame);
    const ptrdiff_t stop = Find(before, {0xFF, 0x33, 0xCC});
    ASSERT_GE(stop, 0);
    const Bytes enable = {0xAA, 0x01, 0xFE, 0xA3};
    EXPECT_GT(Find(before, enable, size_t(stop)), stop);
    // Only one write, and the tool reads back what it was given.
    EXPECT_LT(Find(raw, head, size_t(frame) + 1), 0);
    EXPECT_EQ(a.host.tool->ConfigBytes(0x40, 16), written);

    const int day = int(daycount::DaysSince2000(std::time_t(a.host.Now().GetTime())));
    xVORNM model;
    // Eight bytes for each record, the module's first and the housing's second.
    const EEAxis module = model.DecodeAxisRecord(Bytes(written.begin(), written.begin() + 8));
    const EEAxis housing = model.DecodeAxisRecord(Bytes(written.begin() + 8, written.end()));
    EXPECT_EQ(module.id, 5123);
    EXPECT_EQ(int(module.aux), day);
    // Compared with the dialog's own result and not with kTilt, so the 0.01 covers what the
    // record's encoding loses and none of the measuring noise.
    EXPECT_NEAR(module.ang1, a.dialog->m_assembly.m_sensorMisalignment[0], 0.01);
    EXPECT_NEAR(module.ang2, a.dialog->m_assembly.m_sensorMisalignment[1], 0.01);
    EXPECT_EQ(housing.id, 5123);
    EXPECT_NEAR(housing.ang1, a.dialog->m_assembly.m_housingMisalignment[0], 0.01);

    const auto boxes = a.ui.RecordsOf(ScriptedUiServices::Kind::Message);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Message");
    EXPECT_EQ(boxes.back().text, "Lab CAL completed");
    EXPECT_EQ(a.dialog->Caption(VORNM_Online::kAssemblyCalButton), "Assembly CAL");
    EXPECT_FALSE(a.dialog->TimerArmed(VORNM_Online::kAssemblyTimer));

    // The stream comes back a second after the write.
    EXPECT_FALSE(a.dialog->Sampling());
    EXPECT_FALSE(a.Sent(120));
    const int64_t wrote = a.host.clock.NowMs();
    a.Run(3000, [&a] { return a.dialog->Sampling(); });
    EXPECT_TRUE(a.Sent(120));
    EXPECT_NEAR(double(a.host.clock.NowMs() - wrote), 1000.0, 100.0);
    EXPECT_TRUE(a.host.tool->Streaming());
    EXPECT_TRUE(a.dialog->IsEnabled(VORNM_Online::kStationButton));
    EXPECT_TRUE(a.dialog->IsEnabled(VORNM_Online::kStartJobButton));
}

TEST(OnlineAssembly, AFailedWriteIsNoCompletion) {
    Assembly a;
    a.AnswerOk(4);
    // The tool leaves command 162 unanswered. That is 0xA2, the fourth byte of the write frame's
    // head in the test above.
    a.host.tool->SetSilent(162);
    a.RunToEnd();
    EXPECT_EQ(a.Status(), "Error - Write Failed");
    for (const auto& box : a.ui.RecordsOf(ScriptedUiServices::Kind::Message))
        EXPECT_NE(box.text, "Lab CAL completed");
    // Longer than the one second pause after a write, so the stream must have come back after a
    // failed one as well.
    a.Run(1500);
    EXPECT_TRUE(a.dialog->Sampling());
    EXPECT_TRUE(a.host.tool->Streaming());
}

TEST(OnlineAssembly, EndingsWithoutAWrite) {
    struct Case {
        const char* what;
        std::function<void(Assembly&)> arrange;
        int okAnswers;
        const char* status;
        size_t prompts;
    };
    // The stream falls silent a few frames into the first acquisition.
    auto silenceInAcquisition = [](Assembly& a) {
        // The fault has to strike in the middle of a run, so this case starts the calibration
        // itself.
        a.dialog->OnAssemblyCal();
        a.Run(300000, [&a] { return a.Status() == "Pos0 - Adquiring"; });
        toolsim::VornMTool::StreamFaults faults;
        faults.silentAfter = a.host.tool->FramesSent() + 20;
        a.host.tool->SetStreamFaults(faults);
    };
    auto unplugInTurn = [](Assembly& a) {
        a.dialog->OnAssemblyCal();
        a.Run(300000, [&a] { return a.Status() == "Turning - Pos180"; });
        a.host.port.box().Disconnect();
    };
    // A prompt that finds no queued answer counts as a cancel, so n OK answers lead to n + 1
    // prompts. The rotor error shows no prompt at all, because the turn to Pos0 comes before the
    // operator is asked.
    const std::vector<Case> cases = {
        {"rotor 10 counts off", [](Assembly& a) { a.host.tool->SetStreamingTurnMiss(10); }, 0, "Pos0 Error",
         0},
        {"cancel at 0", {}, 0, "Cancelled", 1},
        {"cancel at 90", {}, 1, "Cancelled", 2},
        {"cancel at 180", {}, 2, "Cancelled", 3},
        {"cancel at 270", {}, 3, "Cancelled", 4},
        {"stream stops", silenceInAcquisition, 1, "Error - Com Lost", 1},
        {"device gone", unplugInTurn, 1, "Error - Com Lost", 1},
    };
    for (const Case& c : cases) {
        Assembly a;
        a.AnswerOk(c.okAnswers);
        // A baseline, since the count may already hold turns made while the session was opened.
        const int before = a.host.tool->StreamingTurns();
        if (c.arrange)
            c.arrange(a);
        // Only for cases that have not started a run: a second call during one would cancel it.
        if (a.dialog->m_assembly.m_assemblyState == 0)
            a.dialog->OnAssemblyCal();
        a.Run(300000, [&a] { return a.dialog->m_assembly.m_assemblyState == 0; });
        EXPECT_EQ(a.dialog->m_assembly.m_assemblyState, 0) << c.what;
        EXPECT_EQ(a.Status(), c.status) << c.what;
        EXPECT_EQ(a.Prompts(), c.prompts) << c.what;
        // 162 and 163 are 0xA2 and 0xA3, the bytes of the write and of its enable; a run that ends
        // early must send neither.
        EXPECT_FALSE(a.Sent(162)) << c.what;
        EXPECT_FALSE(a.Sent(163)) << c.what;
        EXPECT_FALSE(a.dialog->TimerArmed(VORNM_Online::kAssemblyTimer)) << c.what;
        EXPECT_EQ(a.dialog->Caption(VORNM_Online::kAssemblyCalButton), "Assembly CAL") << c.what;
        EXPECT_EQ(a.dialog->Text(VORNM_Online::kPromptText), "Station required") << c.what;
        EXPECT_TRUE(a.dialog->IsEnabled(VORNM_Online::kAssemblyCalButton)) << c.what;
        if (std::string(c.status) == "Pos0 Error") {
            // Five attempts of two requests, each request's sequence sent twice.
            EXPECT_EQ(a.host.tool->StreamingTurns() - before, 5 * 2 * 2) << c.what;
        }
    }
}

TEST(OnlineAssembly, CancelButtonStopsTheRun) {
    Assembly a;
    a.AnswerOk(1);
    a.dialog->OnAssemblyCal();
    EXPECT_EQ(a.dialog->Caption(VORNM_Online::kAssemblyCalButton), "Cancel");
    EXPECT_FALSE(a.dialog->IsEnabled(VORNM_Online::kStationButton));
    EXPECT_FALSE(a.dialog->IsEnabled(VORNM_Online::kStartJobButton));
    EXPECT_FALSE(a.dialog->IsEnabled(VORNM_Online::kSamplingButton));
    a.Run(300000, [&a] { return a.Status() == "Pos0 - Adquiring"; });
    const int turns = a.host.tool->StreamingTurns();
    // The same handler serves as the cancel while a run is active. It finishes within the call:
    // the checks below hold before another timer fires, and the higher turn count shows that it
    // moves the rotor itself.
    a.dialog->OnAssemblyCal();
    EXPECT_EQ(a.dialog->m_assembly.m_assemblyState, 0);
    EXPECT_EQ(a.Status(), "Cancelled");
    EXPECT_GT(a.host.tool->StreamingTurns(), turns);
    EXPECT_FALSE(a.dialog->TimerArmed(VORNM_Online::kAssemblyTimer));
    EXPECT_TRUE(a.dialog->IsEnabled(VORNM_Online::kStationButton));
    // Nothing was written, so the stream was not stopped and sampling simply goes on.
    EXPECT_TRUE(a.dialog->Sampling());
    // Ten more seconds give any step left behind by the cancelled run time to show itself as a
    // write.
    a.Run(10000);
    EXPECT_FALSE(a.Sent(162));
}

// The window with an assembly result, for the eye (VARDEX_SCREENSHOT_DIR).
TEST(OnlineAssembly, WindowShowsTheResult) {
    Assembly a(true);
    a.AnswerOk(4);
    a.RunToEnd();
    // Time for the stream to return after the write, which the Sampling check below relies on.
    a.Run(4000);
    ASSERT_NE(a.dialog->Window(), nullptr);
    // The rotor went home before the stream stopped for the write.
    EXPECT_EQ(a.dialog->Text(VORNM_Online::kRotorText), "0.0 deg");
    // findChild goes by object name and type and returns null when either differs, hence the
    // assertion before its text is read.
    auto* status = a.dialog->Window()->findChild<QLabel*>("stationStatus");
    ASSERT_NE(status, nullptr);
    // Reads the real label, so it shows that the result reached the window and not just the
    // dialog's stored text.
    EXPECT_EQ(status->text().toStdString(), a.dialog->m_assembly.m_strAssemblyResult);
    EXPECT_TRUE(a.dialog->Sampling());
    screenshots::Keep(a.dialog->Window()->grab(), "online-assembly.png");
    a.dialog->OnOK();
    a.dialog->DestroyWindow();
}
