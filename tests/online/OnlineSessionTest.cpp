// The online session against the simulated VORN-M behind a port on a
// virtual clock: opening, power-up, calibration read, stream and its
// endings, with the dialog's timers fired in virtual time.
#include "OnlineTestHost.h"
#include "VornTestSupport.h"

#include "online/VORNM_Online.h"
#include "platform/DayCount.h"
#include "platform/Numbers.h"
#include "platform/ScriptedUiServices.h"
#include "prompts/SetLatitude.h"
#include "prompts/SetLongitude.h"
#include "res/StringIds.h"
#include "toolmodel/VornMSupply.h"
#include "toolmodel/xVORNM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using toolsim::VornMTool;

int64_t ToMs(toolsim::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The image pages of a calibration block as the tool keeps them.
Bytes ImageOf(const std::vector<double>& block) {
    VornCalibrationImage image;
    EXPECT_TRUE(image.SetBlock(block));
    Bytes bytes;
    for (int p = 0; p < image.PageCount(); ++p)
        bytes.insert(bytes.end(), image.Page(p), image.Page(p) + VornCalibrationImage::kPageBytes);
    return bytes;
}

// Takes a calibration text through the tool model's own reader, so the block has the layout the
// dialog accepts. It is returned by value, as the model goes away with this function.
std::vector<double> GoodBlock() {
    auto tool = std::make_unique<xVORNM>();
    EXPECT_TRUE(tool->ReadCalibrationText(DistinctGyroFile("_VORNM", 1)).Ok());
    return tool->m_calBlock;
}

// An image that announces length bytes of values (the rest 0xFF).
Bytes ImageOfLength(int length) {
    Bytes bytes(size_t(2 + length), 0);
    // The length goes low byte first: 1201 is 0x04B1 and is stored as B1 04. The value bytes after
    // it are zero.
    bytes[0] = uint8_t(length & 0xFF);
    bytes[1] = uint8_t(length >> 8);
    return bytes;
}

// Axis record: module serial, calibration day, two angles in hundredths.
Bytes AxisRecord(int serial, int day, int ang1, int ang2) {
    // The serial is split by thousands, not by bytes: 5123 becomes 123 and 5, the same parts
    // SetVidu gets. The other fields are 16-bit, low byte first, so 9000 (90.00 degrees) is 0x2328
    // and stored as 28 23.
    return {uint8_t(serial % 1000), uint8_t(serial / 1000), uint8_t(day & 0xFF),  uint8_t(day >> 8),
            uint8_t(ang1 & 0xFF),   uint8_t(ang1 >> 8),     uint8_t(ang2 & 0xFF), uint8_t(ang2 >> 8)};
}

// A tool with everything a session needs to reach the stream: module 5123, a good calibration,
// serial 42 and a recent assembly record. Tests that want a fault override one of these after
// construction and before Open, because the dialog reads them while opening and powering up.
struct Session {
    Session() {
        host.tool->SetViduAnnounce(0x55);
        host.tool->SetVidu(5, 123, std::chrono::milliseconds(300));
        host.tool->SetImage(ImageOf(GoodBlock()));
        host.tool->SetConfigBytes(0x00, {42});
        host.tool->SetConfigWord(0x20, 30);
        host.tool->SetToolFaceOffset(12345);
        host.tool->SetSupply({{20000, 0, 0, 1000}});
        // The day comes from the host's virtual clock, not from the machine's, so the record's age
        // stays ten days whenever the test runs.
        const int today = int(daycount::DaysSince2000(std::time_t(host.Now().GetTime())));
        host.tool->SetConfigBytes(0x40, AxisRecord(5123, today - 10, 150, 9000));
        // The handler looks at modal when a dialog is run, so a test may set or clear it at any
        // time; with none set, the dialog counts as cancelled. It captures this, so a Session must
        // stay where it was built.
        dialog->m_runModal = [this](DialogObject& d) {
            return modal ? modal(d) : int(DialogObject::IdCancel);
        };
    }
    // Fires the dialog's timers as they fall due, for ms of virtual time.
    void Run(int ms) {
        RunTimers(*dialog, host.clock, ms, [] { return false; });
    }
    // The codes of all commands the box has seen since it was built, the opening's included. Tests
    // that look at a later step note the count first and cut that many off the front.
    std::vector<uint8_t> Codes() {
        std::vector<uint8_t> codes;
        for (const toolsim::Command& c : host.port.box().Commands())
            codes.push_back(c.code);
        return codes;
    }
    // Count of FF 33 CC sequences the host wrote from byte `from` on.
    int StopSequences(size_t from = 0) {
        const Bytes& r = host.port.box().Received();
        int n = 0;
        // Written as i + 2 < size because size - 2 would wrap around for fewer than three bytes. A
        // start at or past the end gives 0. Each comparison adds 0 or 1.
        for (size_t i = from; i + 2 < r.size(); ++i)
            n += r[i] == 0xFF && r[i + 1] == 0x33 && r[i + 2] == 0xCC;
        return n;
    }
    // Four seconds cover the half-second start timer, the module's 300 ms and the calibration
    // read. The ASSERT leaves only this function when it fails, not the test that called it.
    void OpenStreaming() {
        dialog->Open();
        Run(4000);
        ASSERT_TRUE(dialog->Sampling());
    }

    // The order matters: the dialog is built with a reference to host and so must come after it,
    // which also makes it go away first.
    ScopedScriptedUi ui;
    OnlineTestHost host;
    std::unique_ptr<VORNM_Online> dialog = std::make_unique<VORNM_Online>(host);
    std::function<int(DialogObject&)> modal;
};

} // namespace

TEST(OnlineSession, OpensPowersReadsTheCalibrationAndStreams) {
    Session s;
    s.dialog->Open();
    // The opening's exchanges, in order: the stop sequence, 200 ms, the
    // module off; the memory reads; rotor references; tool-face offset; the
    // assembly records.
    const std::vector<toolsim::Command> opening = s.host.port.box().Commands();
    // The stop sequence is counted in the raw bytes, since it does not show up in the list of
    // commands. That list begins with code 30, which switches the module off.
    EXPECT_EQ(s.StopSequences(), 3);
    const std::vector<std::pair<uint8_t, Bytes>> expected = {
        {30, {}},
        {161, {0x01, 0, 1}},
        {161, {0x00, 0, 1}},
        {161, {0x20, 0, 2}},
        {161, {0x01, 0, 1}},
        {161, {0, 0, 1}},
        {85, {}},
        {80, {1, 2, 0x34}},
        {161, {0x40, 0, 16}},
    };
    // The sizes must agree before the loop, which indexes the opening by the expected list. A
    // surplus command fails here too.
    ASSERT_EQ(opening.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(opening[i].code, expected[i].first) << i;
        EXPECT_EQ(opening[i].data, expected[i].second) << i;
    }
    // The time stamp is virtual, so the pause between the stop sequence and the first command is
    // checked without waiting for it.
    EXPECT_GE(ToMs(opening[0].at), 200);
    // From the byte 42 stored at address 0x00, padded to three digits. The delay of 30 below comes
    // from the word at 0x20 in the same way.
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kToolSerialText), "SN: 042");
    EXPECT_EQ(s.dialog->m_initialDelay, 30);
    EXPECT_EQ(s.dialog->m_stream->m_rotorRefPos0, 100);
    EXPECT_EQ(s.dialog->m_stream->m_rotorRefPos180, 1100);
    // The tool holds the offset in hundredths of a degree: 12345 reads as 123.45.
    EXPECT_DOUBLE_EQ(s.dialog->m_toolFaceOffset, 123.45);
    // The two serial bytes are joined again: 5 * 1000 + 123.
    EXPECT_EQ(s.dialog->m_axisRecord[0].id, 5123);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLatitudeText), "-33.5000 deg");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPromptText), "Station required");
    EXPECT_TRUE(s.dialog->TimerArmed(VORNM_Online::kStartupTimer));
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kSamplingButton));

    // Half a second later: the module powered, its calibration read, the
    // stream started.
    s.Run(499);
    // One millisecond short of the start timer's half second: no command may have gone out since
    // the opening. The next run crosses that moment.
    EXPECT_EQ(s.host.port.box().Commands().size(), expected.size());
    s.Run(4000);
    std::vector<uint8_t> codes = s.Codes();
    codes.erase(codes.begin(), codes.begin() + long(expected.size()));
    // Each value of the block takes four bytes in the image, and PagesFor turns that byte length
    // into the number of page reads to expect.
    const size_t pages = size_t(VornCalibrationImage::PagesFor(int(GoodBlock().size()) * 4));
    // 30 switches the module off once more, 140 switches it on, 102 follows when the wait for it
    // is over. Then comes one 105 for each page, and 120 starts the stream.
    std::vector<uint8_t> want = {30, 140, 102};
    want.insert(want.end(), pages, 105);
    want.push_back(120);
    EXPECT_EQ(codes, want);
    EXPECT_TRUE(s.dialog->Sampling());
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kViduSerialText), "SN: 5123");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCalibrationText), "Calibration Date: 15/03/23");
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kTurnOnButton), "Turn OFF");
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kSamplingButton), "Stop SAMPLE");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLinkStateText), "Sampling");
    // The raw 20000 and 1000 given to SetSupply go through the same conversions the dialog's texts
    // are based on, so the test fixes the wiring and the format, not the scale factors.
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kBatteryText),
              numbers::Format("%0.1f V", vornm_supply::BatteryVolts(20000)));
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCurrentText),
              numbers::Format("%0.1f mA", vornm_supply::CurrentMilliamps(1000)));
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kRotorText), "0.0 deg");
    // The record is this module's and ten days old: no warning.
    EXPECT_TRUE(s.ui.Records().empty());
    EXPECT_TRUE(s.host.sink.entries.empty());
}

TEST(OnlineSession, ImageLengthDecidesThePagesRead) {
    for (int length : {30, 31}) {
        Session s;
        s.host.tool->SetImage(ImageOfLength(length));
        s.dialog->Open();
        s.Run(4000);
        std::vector<Bytes> pages;
        for (const toolsim::Command& c : s.host.port.box().Commands())
            if (c.code == 105)
                pages.push_back(c.data);
        // The two length bytes count as well: 2 + 30 fills one page of 32 bytes, while 2 + 31
        // needs a 33rd byte and so page 1 too.
        const std::vector<Bytes> want =
            length == 30 ? std::vector<Bytes>{Bytes{0}} : std::vector<Bytes>{Bytes{0}, Bytes{1}};
        EXPECT_EQ(pages, want) << length;
    }
}

TEST(OnlineSession, RefusedCalibrationNeverStartsTheStream) {
    struct Case {
        const char* name;
        std::function<void(OnlineTestHost&)> setUp;
    };
    // Each case breaks the load at a different point: a length word of FF FF, a length of 1201, a
    // page that gets no reply, and 40 readable bytes of zeros whose ten values are then refused as
    // a block.
    const Case cases[] = {
        {"no calibration", [](OnlineTestHost& h) { h.tool->SetImage(Bytes(64, 0xFF)); }},
        {"too long", [](OnlineTestHost& h) { h.tool->SetImage(ImageOfLength(1201)); }},
        {"page read fails", [](OnlineTestHost& h) { h.tool->SetSilent(105); }},
        {"block refused", [](OnlineTestHost& h) { h.tool->SetImage(ImageOfLength(40)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Runs after the Session has installed its good image and before Open, so it replaces what
        // the dialog will find.
        c.setUp(s.host);
        s.dialog->Open();
        s.Run(8000);
        EXPECT_EQ(s.dialog->Text(VORNM_Online::kCalibrationText), "Invalid Calibration");
        EXPECT_FALSE(s.dialog->m_bCalibrationLoaded);
        // A refused calibration does not switch the module off: it stays powered, and the operator
        // can still turn it off. Only sampling is barred.
        EXPECT_TRUE(s.dialog->m_bViduOn);
        EXPECT_EQ(s.dialog->Caption(VORNM_Online::kTurnOnButton), "Turn OFF");
        EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kSamplingButton));
        const std::vector<uint8_t> codes = s.Codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 120), 0);
        // The toggle changes nothing either.
        s.dialog->OnSampling();
        EXPECT_FALSE(s.dialog->Sampling());
    }
}

TEST(OnlineSession, SilentModuleIsSwitchedOffAgain) {
    Session s;
    // An hour lies far beyond the virtual time this test runs, so for the dialog the module never
    // announces itself.
    s.host.tool->SetVidu(5, 123, std::chrono::hours(1));
    s.dialog->Open();
    s.Run(500);
    // The start timer has just fired, so the wait of 50 * 100 ms is measured from here. The run to
    // 4900 ms must still find it waiting, and the next 200 ms take it past 5000.
    const int64_t poweredAt = s.host.clock.NowMs();
    s.Run(4900);
    // Fifty waits of 100 ms for a byte that never comes.
    EXPECT_EQ(s.Codes().back(), 140);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPowerStateText), "Powering...");
    s.Run(200);
    EXPECT_GE(s.host.clock.NowMs() - poweredAt, 5000);
    const std::vector<uint8_t> codes = s.Codes();
    ASSERT_GE(codes.size(), 3u);
    // Giving up still sends 102, then 30 to take the power away again. No page read and no stream
    // start come between.
    EXPECT_EQ(std::vector<uint8_t>(codes.end() - 3, codes.end()), (std::vector<uint8_t>{140, 102, 30}));
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kViduSerialText), "VIDU-M not detected");
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kPowerStateText), "");
    EXPECT_FALSE(s.dialog->m_bViduOn);
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kSamplingButton));
    // The status poll takes over.
    s.Run(600);
    // 81 is the status poll that runs while nothing is streaming. It writes the rotor angle with
    // "degrees", where the stream writes "deg".
    EXPECT_EQ(s.Codes().back(), 81);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kRotorText), "0.0 degrees");
}

TEST(OnlineSession, AssemblyRecordOfAnotherModuleOrTooOldIsWarned) {
    struct Case {
        int serial;
        int age;
        bool warned;
    };
    // The limit is inclusive: 60 days pass, 61 are warned. A record of module 5124 is warned even
    // at age 0, because the module present is 5123.
    for (const Case& c : {Case{5123, 60, false}, Case{5123, 61, true}, Case{5124, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.serial << " " << c.age);
        Session s;
        // The constructor has already stored a ten-day-old record; the one below overwrites it at
        // the same address before Open reads it.
        const int today = int(daycount::DaysSince2000(std::time_t(s.host.Now().GetTime())));
        s.host.tool->SetConfigBytes(0x40, AxisRecord(c.serial, today - c.age, 150, 9000));
        s.dialog->Open();
        s.Run(4000);
        const auto boxes = s.ui.RecordsOf(ScriptedUiServices::Kind::Message);
        ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(boxes[0].caption, "Warning");
            EXPECT_EQ(boxes[0].text, "An Assembly Calibration should be performed");
        }
        // The session goes on either way.
        EXPECT_TRUE(s.dialog->Sampling());
    }
}

TEST(OnlineSession, TurnOffStopsTheStreamFirst) {
    Session s;
    s.OpenStreaming();
    // Both counts are taken while streaming, so the stop sequences and the 30s of the opening
    // don't count as the ones sent by OnTurnOn.
    const size_t sent = s.host.port.box().Received().size();
    const size_t commands = s.host.port.box().Commands().size();
    s.dialog->OnTurnOn();
    EXPECT_EQ(s.StopSequences(sent), 3);
    std::vector<uint8_t> codes = s.Codes();
    codes.erase(codes.begin(), codes.begin() + long(commands));
    // The module-off command goes out three times on this path, where the opening sent it once.
    EXPECT_EQ(codes, (std::vector<uint8_t>{30, 30, 30}));
    EXPECT_FALSE(s.dialog->Sampling());
    EXPECT_FALSE(s.host.tool->Streaming());
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kTurnOnButton), "Turn ON");
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kSamplingButton), "Start SAMPLE");
    EXPECT_FALSE(s.dialog->IsEnabled(VORNM_Online::kSamplingButton));
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kCalibrationText), "-");
    EXPECT_FALSE(s.dialog->m_bBusy);
}

TEST(OnlineSession, ExitStopsTheStreamAndEndsAtOnce) {
    Session s;
    s.OpenStreaming();
    const size_t sent = s.host.port.box().Received().size();
    s.dialog->OnOK();
    EXPECT_EQ(s.StopSequences(sent), 3);
    EXPECT_FALSE(s.dialog->Sampling());
    // With no timer left armed, nothing can call into the dialog after it has ended.
    EXPECT_FALSE(s.dialog->NextTimer().has_value());

    // In the middle of the power-up wait too.
    Session t;
    t.host.tool->SetVidu(5, 123, std::chrono::hours(1));
    t.dialog->Open();
    // 500 ms to the start timer and 1000 ms into the five-second wait: the dialog is busy when it
    // is cancelled.
    t.Run(1500);
    ASSERT_TRUE(t.dialog->m_bBusy);
    const size_t commands = t.host.port.box().Commands().size();
    t.dialog->OnCancel();
    EXPECT_FALSE(t.dialog->NextTimer().has_value());
    EXPECT_FALSE(t.dialog->m_bBusy);
    // Cancelling here sends no command at all; it only drops the wait and its timer.
    EXPECT_EQ(t.host.port.box().Commands().size(), commands);
}

TEST(OnlineSession, SilentToolMidStreamEndsTheSessionCleanly) {
    Session s;
    VornMTool::StreamFaults silent;
    // Counted in frames: the tool streams normally for 30 frames and then stops sending, so the
    // session gets going before the link goes quiet.
    silent.silentAfter = 30;
    s.host.tool->SetStreamFaults(silent);
    s.OpenStreaming();
    const size_t sent = s.host.port.box().Received().size();
    // Loss comes in two stages. After these nine seconds the text already says so, but sampling
    // goes on and nothing is reported; three seconds later the session gives up, stops the stream
    // and makes one entry.
    s.Run(9000);
    EXPECT_TRUE(s.dialog->Sampling());
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLinkStateText), "Com is lost");
    EXPECT_TRUE(s.host.sink.entries.empty());
    s.Run(3000);
    EXPECT_FALSE(s.dialog->Sampling());
    EXPECT_EQ(s.StopSequences(sent), 3);
    ASSERT_EQ(s.host.sink.entries.size(), 1u);
    const RecordingSink::Entry& e = s.host.sink.entries[0];
    EXPECT_EQ(e.code, 103);
    EXPECT_EQ(e.kind, MessageKind::ERROR);
    EXPECT_EQ(e.text, std::string(LoadString(kReplyTimeout)) + ": VORN-M link lost");
    // The message goes to the list and the log but opens no box, so a lost link does not hold the
    // session up until someone answers.
    EXPECT_TRUE(e.listed && e.logged && !e.showBox);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLinkStateText), "Com is lost");
    EXPECT_EQ(s.dialog->MotionIcon(), VORNM_Online::kIconIdle);
    EXPECT_EQ(s.dialog->Caption(VORNM_Online::kSamplingButton), "Start SAMPLE");

    // Nothing more goes to the tool until the operator asks.
    const size_t after = s.host.port.box().Received().size();
    s.Run(5000);
    EXPECT_EQ(s.host.port.box().Received().size(), after);
    EXPECT_EQ(s.host.sink.entries.size(), 1u);
    // Only this request starts the stream again, and it clears the lost-link mark. That is why
    // OnOK below leaves the application's flag false.
    s.dialog->OnSampling();
    EXPECT_TRUE(s.dialog->Sampling());
    EXPECT_FALSE(s.dialog->m_bLinkLost);
    // The link came back: the tool stays connected after the session.
    s.dialog->OnOK();
    EXPECT_FALSE(s.host.connected.m_vornMLinkLost);
}

TEST(OnlineSession, GoneDeviceOrDeadPollEndsTheSession) {
    // The box pulled mid-stream: nothing more is written to it.
    Session s;
    s.OpenStreaming();
    s.host.port.box().Disconnect();
    // Taken after the box is gone. The count must stay the same, so not even the stop sequence is
    // tried, unlike with a tool that is merely silent.
    const size_t sent = s.host.port.box().Received().size();
    s.Run(500);
    EXPECT_FALSE(s.dialog->Sampling());
    EXPECT_EQ(s.host.port.box().Received().size(), sent);
    EXPECT_EQ(s.host.sink.entries.size(), 1u);
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLinkStateText), "Com is lost");

    // A tool that answers nothing at all: one status poll fails, the
    // session rests.
    Session t;
    // Without a module there is no stream: the six seconds cover the start timer and the
    // five-second wait, after which the status poll is what talks to the tool.
    t.host.tool->SetVidu(5, 123, std::chrono::hours(1));
    t.dialog->Open();
    t.Run(6000);
    toolsim::Faults mute;
    mute.silent = true;
    t.host.port.box().SetFaults(mute);
    t.Run(1000);
    EXPECT_EQ(t.host.sink.entries.size(), 1u);
    // One failed poll makes one entry. Three more seconds without a command show that polling has
    // stopped rather than failing again unnoticed.
    const size_t commands = t.host.port.box().Commands().size();
    t.Run(3000);
    EXPECT_EQ(t.host.port.box().Commands().size(), commands);
    EXPECT_EQ(t.dialog->Text(VORNM_Online::kLinkStateText), "Com is lost");
}

TEST(OnlineSession, MuleShoeResetStoresTheWrappedAngle) {
    Session s;
    s.dialog->m_bMuleShoe = true;
    s.dialog->OnMuleShoe();
    EXPECT_TRUE(s.dialog->IsEnabled(VORNM_Online::kMuleShoeAngleText));
    EXPECT_TRUE(s.dialog->IsEnabled(VORNM_Online::kResetMuleShoeButton));
    // The new angle is the stored one plus the high side, wrapped by a full turn: 20 + 350 = 370
    // becomes 10.
    s.host.muleShoeAngle = 20.0f;
    // The dialog is never opened in this test, so the serial is put in by hand; it is stored with
    // the angle as parameter 33.
    s.dialog->m_toolSerialNumber = 42;
    s.dialog->m_texts.m_strHighSide = "350.0";
    s.dialog->OnResetMuleShoe();
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kMuleShoeAngleText), "10.00");
    EXPECT_FLOAT_EQ(s.host.muleShoeAngle, 10.0f);
    // Three parameters are saved together: the date as 31, the angle as 32 and the tool's serial
    // as 33. The host's own copies change with them.
    EXPECT_DOUBLE_EQ(s.host.reals[32], 10.0);
    EXPECT_EQ(s.host.texts[31], s.host.Now().Format("%d-%m-%y"));
    EXPECT_EQ(s.host.ints[33], 42);
    EXPECT_EQ(s.host.muleShoeSerial, 42);

    // Starts from the 10 just stored: 10 - 380 = -370 becomes -10. The wrap keeps the sign and
    // does not bring the angle into 0 to 360.
    s.dialog->m_texts.m_strHighSide = "-380.0";
    s.dialog->OnResetMuleShoe();
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kMuleShoeAngleText), "-10.00");
}

TEST(OnlineSession, WellPositionChangesReachKestrinAndParameters) {
    Session s;
    s.dialog->Open();
    s.modal = [](DialogObject& d) {
        // The cast is to a reference, so it throws if any other dialog is run here, and the test
        // fails.
        dynamic_cast<CSetLatitude&>(d).m_fLatitude = 12.25f;
        return int(DialogObject::IdOk);
    };
    s.dialog->OnChangeLatitude();
    // The same form as on opening.
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLatitudeText), "12.2500 deg");
    // One change has to reach the tool's model, the host's value and parameter 12. 12.25 is exact
    // in a float, so the comparisons in double hold as well.
    EXPECT_DOUBLE_EQ(s.dialog->m_tools.m_vornM->m_kestrin.GetLatitud(), 12.25);
    EXPECT_FLOAT_EQ(s.host.latitude, 12.25f);
    EXPECT_DOUBLE_EQ(s.host.reals[12], 12.25);

    // Cancelled, or the same value: nothing stored.
    s.host.saves.clear();
    // An empty modal makes the Session's handler answer Cancel. The next one answers OK without
    // touching the value, which must not count as a change either.
    s.modal = nullptr;
    s.dialog->OnChangeLongitude();
    s.modal = [](DialogObject&) { return int(DialogObject::IdOk); };
    s.dialog->OnChangeLongitude();
    EXPECT_TRUE(s.host.saves.empty());
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLongitudeText), "-70.6500 deg");
    s.modal = [](DialogObject& d) {
        dynamic_cast<SetLongitude&>(d).m_fLongitude = -3.5f;
        return int(DialogObject::IdOk);
    };
    s.dialog->OnChangeLongitude();
    EXPECT_EQ(s.dialog->Text(VORNM_Online::kLongitudeText), "-3.5000 deg");
}

TEST(OnlineSession, BasicUserSeesNoJobOrAssemblyButtons) {
    for (bool basic : {true, false}) {
        Session s;
        // Set before Open, which decides what is shown; a new Session for each kind of user keeps
        // the two apart.
        s.host.basic = basic;
        s.dialog->Open();
        EXPECT_EQ(s.dialog->IsShown(VORNM_Online::kStartJobButton), !basic);
        EXPECT_EQ(s.dialog->IsShown(VORNM_Online::kAssemblyCalButton), !basic);
    }
}
