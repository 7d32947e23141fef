/*
 * Drives the tool dialog over the serial link: it powers the tool, loads its calibration, streams
 * or polls it, and writes the station grid out as a report. Open() silences the tool and reads its
 * identity, then timers carry the work: the startup timer begins the turn-on, and the link step
 * timer walks power-up and calibration pages. The stream timer then either feeds the live stream
 * or asks for supply and rotor. Sampling is refused until power and calibration are both in place,
 * so that order matters. m_bBusy keeps the stream timer off the port during other exchanges, and
 * m_bLinkLost keeps it off after a loss.
 */
#include "online/VORNM_Online.h"

#include "link/ConnectedTool.h"
#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/OnlineHost.h"
#include "platform/Clock.h"
#include "platform/DayCount.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/VerificationCode.h"
#include "prompts/SetLatitude.h"
#include "prompts/SetLongitude.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/VornMSupply.h"
#include "toolmodel/xVORNM.h"

#include <cstdio>
#include <cstdlib>

namespace {

namespace cmd = vornm_command;

// Program parameters the session stores.
enum Parameter : int { kParamVornConfiguration = 11, kParamLatitude = 12, kParamLongitude = 35 };
// The mule shoe's: its date, angle and the tool it was set on.
enum MuleShoeParameter : int { kParamMuleShoeDate = 31, kParamMuleShoeAngle, kParamMuleShoeSerial };
// The DIP display option of the survey options word.
constexpr int kDipOption = 0x1;

// Waited out between stopping a leftover stream and the first command of the opening.
constexpr int kSilencePauseMs = 200;
constexpr int kStartupDelayMs = 500;
// The calibration read does not watch for bytes during this wait; the first page is simply asked
// for when it ends.
constexpr int kCalibrationWaitMs = 1000;
// A stream that brings no byte for this long has lost its link.
constexpr int kStreamSilenceMs = 10000;
// The high byte is the major version and the low byte the minor: 0x105 is 1.5, so 0x104 is refused
// while 0x105 and 0x200 pass.
constexpr int kJobStartFirmware = 0x105;
// The comparison is strict and takes the absolute difference: 60 days raise no advice, 61 do, and
// so does a record dated 61 days ahead of the clock.
constexpr int kAxisRecordAgeDays = 60;
constexpr int kLinkLostCode = 103;
constexpr int kReportNotOpenedCode = 554;
constexpr int kReportSavedCode = 555;
// Error 103 as the link reports a missing answer, with what was lost.
constexpr const char* kLinkLostText = ": VORN-M link lost";

// Saves the busy flag, sets it and puts the saved value back on every way out.
class BusyScope {
public:
    // The value is saved before the body sets the flag, so scopes nest: an inner scope opened
    // while the flag is already true puts back true and does not release the outer one.
    explicit BusyScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_saved; }
    // A copy would put the saved value back a second time, possibly after someone else had set the
    // flag.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // A reference, so the flag has to outlive the scope.
    bool& m_flag;
    bool m_saved;
};

} // namespace

// Puts the buttons in the state of a session without a stream: whatever needs samples starts
// disabled, and OnSampling() enables it. The constructor sends no command itself; the link is
// first used in Open().
VORNM_Online::VORNM_Online(OnlineHost& host)
    : VornMDialog("VORNM Online"), m_tools(host.Messages()), m_stream(std::make_unique<VornLiveStream>()),
      m_host(host) {
    // The template's captions and states.
    SetCaption(kExitButton, "Exit");
    SetCaption(kCancelButton, "Cancelar");
    Show(kCancelButton, false);
    SetCaption(kTurnOnButton, "Turn ON");
    SetCaption(kPowerUpButton, "Turn ON VIDU-M");
    Show(kPowerUpButton, false);
    SetCaption(kReadCalibrationButton, "Leer CAL");
    Show(kReadCalibrationButton, false);
    SetCaption(kSamplingButton, "Start SAMPLE");
    Enable(kSamplingButton, false);
    SetCaption(kPos0Button, "Pos0");
    SetCaption(kPos180Button, "Pos180");
    SetCaption(kStationButton, "Station");
    Enable(kStationButton, false);
    SetCaption(kCmSampleButton, "CM sample");
    Enable(kCmSampleButton, false);
    SetCaption(kExportReportButton, "Export Report");
    SetCaption(kStartJobButton, "Start JOB");
    Enable(kStartJobButton, false);
    SetCaption(kAssemblyCalButton, "Assembly CAL");
    Enable(kAssemblyCalButton, false);
    SetCaption(kStationX3Button, "Station x3");
    Enable(kStationX3Button, false);
    Show(kStationX3Button, false);
    SetCaption(kChangeLatitudeButton, "Change");
    SetCaption(kChangeLongitudeButton, "Change");
    SetCaption(kInvertedToolCheck, "Inverted Tool");
    SetCaption(kMuleShoeCheck, "Mule Shoe:");
    Enable(kMuleShoeCheck, false);
    Enable(kMuleShoeAngleText, false);
    SetCaption(kResetMuleShoeButton, "Reset MuleShoe Angle");
    Enable(kResetMuleShoeButton, false);
    SetCaption(kImuCheck, "IMU");
    Show(kImuCheck, false);
    SetCaption(kHousingCheck, "HOUSING");
    Show(kHousingCheck, false);
    m_texts.m_strMuleShoeAngle = "0";
    // The callback keeps a bare this pointer, so the stream must not be handed to an owner that
    // outlives the dialog.
    m_stream->onSample = [this](const VornLiveStream&) { OnLiveSample(); };
}

VORNM_Online::~VORNM_Online() = default;

// Goes straight to the senders and leaves m_bSampling alone, so it also works on a stream this
// session never started. LinkLost() therefore has to clear the flag itself after calling it.
void VORNM_Online::StopSampleStream(LinkSenders& senders) {
    senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
}

// Built anew from the host's present port, clock and senders at each call. Callers take a local
// one for a single exchange instead of keeping it between timer ticks.
VornMLink VORNM_Online::Link() {
    return VornMLink{m_host.LinkPort(), m_host.GetClock(), m_host.Senders()};
}

// Dereferences m_vornM unchecked, so the tools must exist by then: Open() calls CreateTools()
// ahead of its own first use.
xVORNM& VORNM_Online::VornM() {
    return *m_tools.m_vornM;
}

// --- Timers ---

void VORNM_Online::OnDueTimer(int id) {
    // Station and assembly steps are redrawn from here, while the stream handler refreshes for
    // itself. An id without a case is ignored.
    switch (id) {
    case kStartupTimer:
        OnStartupTimer();
        break;
    case kStreamTimer:
        OnStreamTimer();
        break;
    case kLinkStepTimer:
        OnLinkStep();
        break;
    case kStationTimer:
        m_station.Step();
        Refresh();
        break;
    case kJobTimer:
        m_job.Step();
        break;
    case kAssemblyTimer:
        m_assembly.Step();
        Refresh();
        break;
    case kStreamRestartTimer:
        OnStreamRestartTimer();
        break;
    default:
        break;
    }
}

// --- Control state ---

std::string VORNM_Online::Text(int control) const {
    // A control without a case reads as an empty string, so a new text control needs its case here
    // as well as its member.
    switch (control) {
    case kToolSerialText:
        return m_texts.m_strToolSerial;
    case kViduSerialText:
        return m_texts.m_strViduSerial;
    case kPowerStateText:
        return m_texts.m_strPowerState;
    case kLinkStateText:
        return m_texts.m_strLinkState;
    case kCalibrationText:
        return m_texts.m_strCalibration;
    case kRotorText:
        return m_texts.m_strRotor;
    case kBatteryText:
        return m_texts.m_strBattery;
    case kCurrentText:
        return m_texts.m_strCurrent;
    case kDeviationText:
        return m_texts.m_strDeviation;
    case kHighSideText:
        return m_texts.m_strHighSide;
    case kAzimuthText:
        return m_texts.m_strAzimuth;
    case kToolFaceText:
        return m_texts.m_strToolFace;
    case kStationStatusText:
        return m_texts.m_strStationStatus;
    case kLatitudeText:
        return m_texts.m_strLatitude;
    case kLongitudeText:
        return m_texts.m_strLongitude;
    case kMuleShoeAngleText:
        return m_texts.m_strMuleShoeAngle;
    case kCmTimeText:
        return m_texts.m_strCmTime;
    case kPromptText:
        return m_texts.m_strPrompt;
    case kWellNameEdit:
        return m_strWellName;
    case kAccelNoiseText:
        return m_texts.m_strAccelNoise;
    case kGyroNoiseText:
        return m_texts.m_strGyroNoise;
    case kMovementText:
        return m_texts.m_strMovement;
    case kCmSecondsText:
        return m_texts.m_strCmSeconds;
    case kFrameRateText:
        return m_texts.m_strFrameRate;
    default:
        return {};
    }
}

// --- Opening ---

bool VORNM_Online::OnInitDialog() {
    Open();
    return true;
}

// Clears the state of the last session before any traffic, then talks to the tool in blocking
// exchanges. A failed request for the references, the offset or the axis records does not stop the
// opening: those members just keep what they held. Power-up is left to the startup timer.
void VORNM_Online::Open() {
    VornLiveStream& s = *m_stream;
    for (std::string* text :
         {&m_texts.m_strToolSerial, &m_texts.m_strViduSerial, &m_texts.m_strCalibration, &m_texts.m_strRotor,
          &m_texts.m_strDeviation, &m_texts.m_strHighSide, &m_texts.m_strLinkState, &m_texts.m_strPowerState,
          &m_texts.m_strBattery, &m_texts.m_strCurrent})
        *text = "-";
    m_texts.m_strAzimuth.clear();
    m_texts.m_strToolFace.clear();
    m_texts.m_strCmTime.clear();
    m_texts.m_strPrompt = "Station required";
    m_texts.m_strStationStatus.clear();
    // The stored angle is only displayed at this point. With the check box cleared on the next
    // line, Options() leaves it out of the tool face until the user ticks it.
    m_texts.m_strMuleShoeAngle = numbers::Format("%0.2f", double(m_host.Context().m_muleShoeAngle));
    m_bMuleShoe = false;

    m_texts.m_stationTexts.fill("-");
    m_texts.m_strMovement.clear();
    m_texts.m_strCmSeconds.clear();
    m_texts.m_strFrameRate.clear();
    m_texts.m_progressPos = 0;
    m_continuous.Reset();
    m_station.Reset();
    m_job.Reset();
    m_assembly.Reset();
    SetCaption(kStationButton, "Start Station");
    LayoutGrid();
    s.ResetOnOpen();
    // Only the lowest bit of the word counts: 3 gives an offset of -90, 2 gives 0.
    m_dipOffset = (m_host.Context().ParameterInt(kParamVornConfiguration) & kDipOption) ? -90.0 : 0.0;
    s.m_rotorWord = 0;
    s.m_accelIndex = 0;
    s.m_gyroIndex = 0;
    SetCaption(kAssemblyCalButton, "Assembly CAL");
    s.m_bSampling = false;
    m_bLinkLost = false;
    // Timers go before the step state is cleared, so a tick armed by an earlier session cannot act
    // on the new one.
    DisarmAll();
    m_link.step = Step::None;
    m_link.turnOnPending = false;
    m_link.sampleAfterSteps = false;

    Enable(kSamplingButton, false);
    Enable(kAssemblyCalButton, false);
    Enable(kCmSampleButton, false);
    Enable(kPos0Button, true);
    Enable(kPos180Button, true);
    const bool basic = m_host.Context().IsBasicUser();
    Show(kStartJobButton, !basic);
    Show(kAssemblyCalButton, !basic);

    // A tool left streaming by an earlier session would drown every reply.
    VornMLink link = Link();
    StopSampleStream(link.senders);
    link.clock.WaitMs(kSilencePauseMs);
    // Brings the unit to match the two flags below. With m_bViduOn false, the startup's OnTurnOn()
    // takes the power-up branch and not the turn-off one.
    Send(cmd::kViduOff);
    m_bViduOn = false;
    m_bCalibrationLoaded = false;

    m_tools.CreateTools();
    m_tools.SetVornMString();

    const float latitude = m_host.Context().m_latitude;
    const float longitude = m_host.Context().m_longitude;
    m_texts.m_strLatitude = numbers::Format("%0.4f deg", double(latitude));
    m_texts.m_strLongitude = numbers::Format("%0.4f deg", double(longitude));
    // From here on the station check and the report header read the position from m_kestrin, not
    // from the context, so both must be given the same values.
    VornM().m_kestrin.SetLatitud(latitude);
    VornM().m_kestrin.SetLongitud(longitude);

    // The tool answers a serial-number read right only after a read of
    // address 1; what the first reads give is not used.
    uint8_t byte = 0;
    ReadToolByte(link, vornm_address::kSerialPrime, &byte);
    ReadToolByte(link, vornm_address::kSerialNumber, &byte);
    ReadToolWord(link, vornm_address::kConfigWord, &m_initialDelay);
    // The config word read came in between, so the address 1 read is repeated directly ahead of
    // the serial read whose byte is kept.
    ReadToolByte(link, vornm_address::kSerialPrime, &byte);
    ReadToolByte(link, vornm_address::kSerialNumber, &byte);
    m_toolSerialNumber = byte;
    // Padded to three digits: serial 7 shows as "SN: 007".
    m_texts.m_strToolSerial = numbers::Format("SN: %03d", m_toolSerialNumber);

    uint8_t references[cmd::kRotorReferencesReply];
    // The word at byte 0 is the count at Pos0 and the one at byte 4 the count at Pos180. Both are
    // replaced together or not at all, since an angle worked out from a mixed pair would be
    // meaningless.
    if (Ask(cmd::kRotorReferences, {}, references, cmd::kRotorReferencesReply)) {
        s.m_rotorRefPos0 = ReplyWord(references);
        s.m_rotorRefPos180 = ReplyWord(references + 4);
    }
    m_bJobStartFirmware = m_host.Tool().m_toolFirmware >= kJobStartFirmware;

    uint8_t offset[cmd::kViduWordReply];
    // The reply carries hundredths: 1250 becomes 12.5.
    if (Ask(cmd::kReadViduWord, {1, 2, cmd::kSelectToolFaceOffset}, offset, cmd::kViduWordReply))
        m_toolFaceOffset = ReplyWord(offset) / 100.0;

    // Bytes left over from the exchanges above would otherwise be taken for the start of the
    // records and shift both of them.
    link.port.Purge();
    uint8_t records[2 * vornm_address::kAxisRecordBytes];
    if (Ask(cmd::kReadMemory, {uint8_t(vornm_address::kAxisRecords), 0, uint8_t(sizeof records)}, records,
            uint8_t(sizeof records))) {
        for (size_t r = 0; r < 2; ++r) {
            // Record 0 is bytes 0 to 7 and record 1 bytes 8 to 15. The raw bytes are kept beside
            // the decoded form, and the literal 8 has to match the width of the arrays.
            std::copy(records + 8 * r, records + 8 * (r + 1), m_axisRecordBytes[r].begin());
            m_axisRecord[r] = VornM().DecodeAxisRecord(m_axisRecordBytes[r]);
        }
    }

    m_texts.m_motionIcon = kIconIdle;
    Arm(kStartupTimer, kStartupDelayMs);
    Refresh();
}

// Runs once, since it disarms its own timer. The stream timer is already armed when the turn-on
// begins, but its ticks do nothing while the link steps hold m_bBusy.
void VORNM_Online::OnStartupTimer() {
    Arm(kStreamTimer, kStreamPeriodMs);
    m_bBusy = false;
    Disarm(kStartupTimer);
    // Set before OnTurnOn() because EndSteps() consumes it once power-up and calibration are over.
    // If either failed, OnSampling() finds a flag missing and starts nothing.
    m_link.sampleAfterSteps = true;
    OnTurnOn();
    // Without link steps to wait for, the toggle runs now.
    if (m_link.step == Step::None && m_link.sampleAfterSteps) {
        m_link.sampleAfterSteps = false;
        OnSampling();
    }
}

// --- Turn ON / OFF, the power-up and the calibration read ---

void VORNM_Online::OnTurnOn() {
    // A press during a power-up or calibration read is dropped, so two sequences never share the
    // one m_link state.
    if (m_link.step != Step::None)
        return;
    m_bLinkLost = false;
    // A BusyScope would not do here: after the power-on command the flag must stay set over many
    // timer ticks, until EndSteps() puts the saved value back.
    const bool savedBusy = m_bBusy;
    m_bBusy = true;
    if (m_bViduOn) {
        // The stream is stopped while the unit still has power. OnSampling() is a toggle, hence
        // the test, and it must come before m_bViduOn is cleared, because without that flag it
        // returns at once.
        if (Sampling())
            OnSampling();
        for (int i = 0; i < 3; ++i)
            Send(cmd::kViduOff);
        SetCaption(kTurnOnButton, "Turn ON");
        Enable(kSamplingButton, false);
        m_texts.m_strViduSerial = "-";
        m_texts.m_strCalibration = "-";
        m_bViduOn = false;
        m_bCalibrationLoaded = false;
        Refresh();
        m_bBusy = savedBusy;
        return;
    }
    Send(cmd::kViduOff);
    m_bViduOn = false;
    m_bCalibrationLoaded = false;
    Refresh();
    m_link.turnOnPending = true;
    // Stored before StartPowerUp(), which passes m_link.savedBusy on to BeginSteps().
    m_link.savedBusy = savedBusy;
    if (!StartPowerUp()) {
        m_link.turnOnPending = false;
        m_bBusy = savedBusy;
    }
}

// Power alone: turnOnPending stays false, so FinishPowerUp() ends the steps without reading a
// calibration. On a unit already on, StartPowerUp() switches it off and returns false, and busy is
// restored here at once.
void VORNM_Online::OnPowerUp() {
    if (m_link.step != Step::None)
        return;
    const bool savedBusy = m_bBusy;
    m_bBusy = true;
    m_link.savedBusy = savedBusy;
    if (!StartPowerUp())
        m_bBusy = savedBusy;
}

// Reads the calibration by itself. As turnOnPending is false, FinishCalibrationRead() skips
// FinishTurnOn() and the sampling button keeps its state.
void VORNM_Online::OnReadCalibration() {
    if (m_link.step != Step::None)
        return;
    m_link.savedBusy = m_bBusy;
    m_bBusy = true;
    StartCalibrationRead();
}

void VORNM_Online::BeginSteps(bool savedBusy, Step first, int periodMs) {
    m_link.savedBusy = savedBusy;
    m_link.step = first;
    Arm(kLinkStepTimer, periodMs);
}

// Every power-up or calibration sequence that runs to its end, good or bad, finishes here; OnOK()
// breaks one off without it.
void VORNM_Online::EndSteps() {
    Disarm(kLinkStepTimer);
    m_link.step = Step::None;
    m_link.turnOnPending = false;
    // Must come before OnSampling(): its BusyScope would otherwise save true and put true back,
    // and the stream timer would stay held off.
    m_bBusy = m_link.savedBusy;
    if (m_link.sampleAfterSteps) {
        // Cleared first so that it counts once: a later turn-on by hand does not start the stream
        // by itself.
        m_link.sampleAfterSteps = false;
        OnSampling();
    }
}

// A toggle: true means the power-on command went out and the steps are running, false that the
// unit was on and has been switched off. On false no step will restore busy, so the caller has to.
bool VORNM_Online::StartPowerUp() {
    m_texts.m_strPowerState = "Powering...";
    m_texts.m_strViduSerial = "-";
    Enable(kSamplingButton, false);
    Enable(kStartJobButton, false);
    Refresh();
    if (m_bViduOn) {
        Send(cmd::kViduOff);
        m_bViduOn = false;
        m_bCalibrationLoaded = false;
        SetCaption(kPowerUpButton, "Turn ON");
        m_texts.m_strViduSerial = "-";
        Refresh();
        return false;
    }
    m_bViduOn = false;
    m_bCalibrationLoaded = false;
    Send(cmd::kViduOn, {1});
    m_link.powerWaits = 0;
    BeginSteps(m_link.savedBusy, Step::PowerWait, kPowerStepMs);
    return true;
}

// Does one piece of work per tick, which lets the dialog answer between pages. The finishing
// methods either stop the timer or rearm it for the next phase.
void VORNM_Online::OnLinkStep() {
    switch (m_link.step) {
    case Step::PowerWait:
        // The wait ends with the first byte in the queue or after kPowerSteps ticks. Running out
        // of ticks is not itself a failure: FinishPowerUp() asks DetectVidu() in both cases.
        ++m_link.powerWaits;
        if (m_host.LinkPort().BytesInQueue() > 0 || m_link.powerWaits >= kPowerSteps)
            FinishPowerUp();
        break;
    case Step::CalibrationWait: {
        uint8_t reply[cmd::kCalibrationPageReply];
        VornMLink link = Link();
        // True from ReadCalibrationPage() means the page was not read.
        if (ReadCalibrationPage(link, 0, reply)) {
            FinishCalibrationRead(false);
            break;
        }
        // The first page goes in alone because the image's page count, tested next, decides
        // whether more are fetched.
        if (m_link.image->TakeFirstPage(reply) != VornCalibrationImage::Status::Ok) {
            FinishCalibrationRead(false);
            break;
        }
        if (m_link.image->PageCount() <= 1) {
            FinishCalibrationRead(true);
            break;
        }
        // Page 0 is already taken. For an image of 4 pages the following ticks read 1, 2 and 3,
        // and the increment to 4 ends the read.
        m_link.nextPage = 1;
        m_link.step = Step::CalibrationPage;
        // Rearmed at 1 ms; at the period of the first wait each further page would cost a whole
        // second.
        Arm(kLinkStepTimer, 1);
        break;
    }
    case Step::CalibrationPage: {
        uint8_t reply[cmd::kCalibrationPageReply];
        VornMLink link = Link();
        if (ReadCalibrationPage(link, uint8_t(m_link.nextPage), reply)) {
            FinishCalibrationRead(false);
            break;
        }
        m_link.image->TakePage(m_link.nextPage, reply);
        if (++m_link.nextPage >= m_link.image->PageCount())
            FinishCalibrationRead(true);
        break;
    }
    case Step::None:
        // A tick that arrives with no step pending only stops its own timer.
        Disarm(kLinkStepTimer);
        break;
    }
}

// Leaves by one of three ways: no serial ends the whole sequence, a full turn-on goes on to the
// calibration read, and a plain power-up ends here.
void VORNM_Online::FinishPowerUp() {
    Disarm(kLinkStepTimer);
    m_link.step = Step::None;
    m_texts.m_strPowerState.clear();
    const std::optional<int> serial = DetectVidu(m_texts.m_strViduSerial);
    if (!serial) {
        Refresh();
        // Also drops turnOnPending, so no calibration is asked of a unit that did not answer.
        EndSteps();
        return;
    }
    SetCaption(kPowerUpButton, "Turn OFF");
    m_bViduOn = true;
    m_viduSerial = *serial;
    m_texts.m_strViduSerial = numbers::Format("SN: %i", m_viduSerial);
    // Needs m_viduSerial set above, which it compares with the axis record.
    AssemblyCheck();
    Refresh();
    if (m_link.turnOnPending)
        StartCalibrationRead();
    else
        EndSteps();
}

// Advises a calibration unless the first axis record belongs to this unit and is recent. Its
// angles are applied only when the id matches, though an old matching record is still applied.
// With today at day 9000, a record of day 8950 is 50 days old and passes; one of day 8930 is 70
// and brings the message.
void VORNM_Online::AssemblyCheck() {
    const EEAxis& record = m_axisRecord[0];
    bool advise = true;
    if (m_viduSerial == record.id) {
        VornM().m_kestrin.SetIMU2HOUSING(record.ang1, record.ang2);
        const int64_t today = daycount::DaysSince2000(std::time_t(m_host.Now().GetTime()));
        advise = std::llabs(today - int64_t(record.aux)) > kAxisRecordAgeDays;
    }
    if (advise)
        Ui().ShowMessage("Warning", "An Assembly Calibration should be performed", UiServices::Icon::Warning);
}

void VORNM_Online::StartCalibrationRead() {
    m_texts.m_strCalibration = "Reading CAL...";
    m_bCalibrationLoaded = false;
    Refresh();
    BeginSteps(m_link.savedBusy, Step::CalibrationWait, kCalibrationWaitMs);
}

// Takes the outcome of the page reads and may still turn it into a failure, since a completely
// read image counts only if LoadCalibrationBlock() accepts it.
void VORNM_Online::FinishCalibrationRead(bool ok) {
    Disarm(kLinkStepTimer);
    m_link.step = Step::None;
    if (ok) {
        xVORNM& vornM = VornM();
        vornM.m_calBlock = m_link.image->Block();
        ok = vornM.LoadCalibrationBlock().Ok();
        if (ok)
            m_texts.m_strCalibration = "Calibration Date: " + vornM.m_calibrationDateText;
    }
    // Set before the calls below: FinishTurnOn() enables the sampling button from it, and
    // EndSteps() may start the stream, which requires it.
    m_bCalibrationLoaded = ok;
    if (!ok)
        m_texts.m_strCalibration = "Invalid Calibration";
    Refresh();
    // Tested ahead of EndSteps(), which clears the flag.
    if (m_link.turnOnPending)
        FinishTurnOn();
    EndSteps();
}

void VORNM_Online::FinishTurnOn() {
    if (!m_bViduOn)
        return;
    SetCaption(kTurnOnButton, "Turn OFF");
    // Without a calibration the stream could not be decoded into anything.
    Enable(kSamplingButton, m_bCalibrationLoaded);
    Refresh();
}

// --- The stream ---

void VORNM_Online::OnSampling() {
    // Toggles the stream. Without power or calibration it returns silently, so callers that need
    // one direction test Sampling() first.
    BusyScope busy(m_bBusy);
    if (!m_bViduOn || !m_bCalibrationLoaded)
        return;
    VornMLink link = Link();
    if (!Sampling()) {
        // Lets the stream timer work again after a lost link.
        m_bLinkLost = false;
        m_stream->StartSampling(link);
        // The silence limit is counted from the start, so a stream that never brings a byte is
        // also given up after kStreamSilenceMs.
        m_lastRxMs = link.clock.NowMs();
        // The CM sample button is not in this list, because continuous mode has to follow a
        // station; the stop below does disable it.
        for (int id : {kStationButton, kStationX3Button, kMuleShoeCheck, kStartJobButton, kAssemblyCalButton})
            Enable(id, true);
        SetCaption(kSamplingButton, "Stop SAMPLE");
        Refresh();
        return;
    }
    m_stream->StopSampling(link);
    for (int id : {kStationButton, kCmSampleButton, kStationX3Button, kMuleShoeCheck, kStartJobButton})
        Enable(id, false);
    SetCaption(kSamplingButton, "Start SAMPLE");
    m_texts.m_strLinkState = "Not sampling";
    m_texts.m_motionIcon = kIconIdle;
    Refresh();
}

// One tick either feeds the stream or polls the idle tool, never both, since both read the same
// port.
void VORNM_Online::OnStreamTimer() {
    if (m_bBusy || m_bLinkLost)
        return;
    Port& port = m_host.LinkPort();
    if (port.DeviceGone()) {
        // False means the port itself is gone, so no stop command is sent.
        LinkLost(false);
        return;
    }
    if (!Sampling()) {
        StatusPoll();
        return;
    }
    VornLiveStream& s = *m_stream;
    // Any received byte counts as a sign of life, even if no frame could be decoded from it.
    const int before = s.m_rxBytes;
    s.Tick(port);
    const int64_t now = m_host.GetClock().NowMs();
    if (s.m_rxBytes != before)
        m_lastRxMs = now;
    m_texts.m_strLinkState = s.LinkStateText();
    // The fill flag clears with the first frame decoded: until then the
    // stream has nothing of its own to show.
    if (!s.m_currentFill) {
        m_texts.m_strBattery = s.BatteryText();
        m_texts.m_strCurrent = s.CurrentText();
        m_texts.m_strRotor = s.RotorText();
    }
    m_continuous.Tick();
    Refresh();
    // Checked after the tick, so bytes taken in just now have already renewed the time. With the
    // last byte at 5,000 ms, a tick at 14,999 passes and one at 15,000 gives the link up.
    if (now - m_lastRxMs >= kStreamSilenceMs)
        LinkLost(true);
}

void VORNM_Online::StatusPoll() {
    VornLiveStream& s = *m_stream;
    Port& port = m_host.LinkPort();
    // Each request is preceded by a purge, so a late answer to an earlier one is not read as its
    // reply.
    port.Purge();
    uint8_t supply[cmd::kBatteryStatusReply];
    const bool supplyOk = Ask(cmd::kBatteryStatus, {}, supply, cmd::kBatteryStatusReply);
    m_texts.m_strBattery = numbers::Format("%0.1f V", vornm_supply::BatteryVolts(ReplyWord(supply)));
    // The same 15-value average as the stream's.
    const double current = vornm_supply::CurrentMilliamps(ReplyWord(supply + 6));
    double shown = current;
    // The first value fills every slot, so the average does not climb from zero. After a first 30
    // mA, a reading of 45 replaces one slot and shows (14 x 30 + 45) / 15 = 31 mA.
    if (s.m_currentFill) {
        s.m_currentAverage.fill(current);
        s.m_currentFill = false;
    } else {
        s.m_currentAverage[size_t(s.m_currentPos)] = current;
        s.m_currentPos = (s.m_currentPos + 1) % VornLiveStream::kCurrentAverage;
        double sum = 0.0;
        for (double c : s.m_currentAverage)
            sum += c;
        shown = sum / VornLiveStream::kCurrentAverage;
    }
    m_texts.m_strCurrent = numbers::Format("%0.1f mA", shown);

    port.Purge();
    uint8_t rotor[cmd::kRotorPositionReply];
    const bool rotorOk = Ask(cmd::kRotorPosition, {}, rotor, cmd::kRotorPositionReply);
    // Equal references would divide by zero: no angle, as in the stream.
    if (s.m_rotorRefPos180 != s.m_rotorRefPos0) {
        // Places the masked count on the line through both references. With 1000 at Pos0 and 3000
        // at Pos180, a count of 2000 gives 1000 / 2000 x 180 = 90 degrees. Counts outside the
        // references give angles below 0 or above 180.
        const double angle = double((ReplyWord(rotor) & kRotorCountMask) - s.m_rotorRefPos0) /
                             double(s.m_rotorRefPos180 - s.m_rotorRefPos0) * 180.0;
        m_texts.m_strRotor = numbers::Format("%0.1f degrees", angle);
    } else {
        m_texts.m_strRotor = "-";
    }
    Refresh();
    // One missed reply is tolerated; the link counts as lost only when both requests of the same
    // poll fail.
    if (!supplyOk && !rotorOk)
        LinkLost(!port.DeviceGone());
}

// Ends the station, continuous mode and the assembly calibration before the stream goes, each with
// its own status text. portWorks tells whether a stop command can still be sent.
void VORNM_Online::LinkLost(bool portWorks) {
    if (m_station.Running())
        m_station.Abandon("Com is lost");
    if (m_continuous.On())
        m_continuous.End("Com is lost");
    if (m_assembly.Running())
        m_assembly.End("Error - Com Lost");
    if (Sampling()) {
        if (portWorks)
            StopSampleStream(m_host.Senders());
        // Cleared directly, not through OnSampling(), which would go through the regular stop on a
        // link that no longer answers.
        m_stream->m_bSampling = false;
        for (int id : {kStationButton, kCmSampleButton, kStationX3Button, kMuleShoeCheck, kStartJobButton})
            Enable(id, false);
        SetCaption(kSamplingButton, "Start SAMPLE");
    }
    // From here the stream timer returns at once, so a loss is reported once and not on every
    // tick. Starting to sample or turning on clears it.
    m_bLinkLost = true;
    m_texts.m_strLinkState = "Com is lost";
    m_texts.m_motionIcon = kIconIdle;
    // A link that fails mid-run never takes the stations with it.
    Enable(kExportReportButton, true);
    Refresh();
    m_host.Messages().PostError(kLinkLostCode, kReplyTimeout, kLinkLostText);
    // The stations measured so far are written at once: the next session
    // starts a new list.
    SaveReportAfterLinkLoss();
}

// --- Exit ---

void VORNM_Online::OnOK() {
    // Goes first so that no stream tick falls into the teardown.
    Disarm(kStreamTimer);
    // Whatever the session was in the middle of ends here.
    if (m_link.step != Step::None) {
        // The steps are undone by hand because EndSteps() could start the stream that is about to
        // be closed.
        Disarm(kLinkStepTimer);
        m_link.step = Step::None;
        m_link.turnOnPending = false;
        m_link.sampleAfterSteps = false;
        m_bBusy = m_link.savedBusy;
    }
    if (Sampling())
        OnSampling();
    DisarmAll();
    // A session that ends on a lost link leaves the tool to be connected
    // again before the next one.
    if (m_bLinkLost)
        m_host.Tool().LinkLost();
    EndDialog(IdOk);
}

// Cancelling needs the same teardown: a stream left running would disturb the next session.
void VORNM_Online::OnCancel() {
    OnOK();
}

void VORNM_Online::OnDestroy() {
    ForgetControls();
    m_widgets = Widgets{};
}

// --- Well position, mule shoe, options ---

void VORNM_Online::OnChangeLatitude() {
    CKestrin& kestrin = VornM().m_kestrin;
    CSetLatitude dialog(m_host.Messages());
    // The value is narrowed to float before it is remembered, so the comparison after the dialog
    // is float against float and an untouched value compares equal.
    dialog.m_fLatitude = float(kestrin.GetLatitud());
    const float before = dialog.m_fLatitude;
    // When m_runModal is set it stands in for the dialog's own modal loop, and its result is
    // treated alike.
    const int result = m_runModal ? m_runModal(dialog) : dialog.DoModal(Window());
    if (result == IdOk && dialog.m_fLatitude != before) {
        const float value = dialog.m_fLatitude;
        // The solution object, the context and the stored parameter must change together; a
        // cancelled or unchanged entry touches none of them.
        kestrin.SetLatitud(value);
        m_texts.m_strLatitude = numbers::Format("%0.4f deg", double(value));
        m_host.Context().m_latitude = value;
        m_host.Context().SaveParameterReal(kParamLatitude, value);
    }
    Refresh();
}

// Follows the path of the latitude: a changed value reaches m_kestrin, the context and the stored
// parameter together.
void VORNM_Online::OnChangeLongitude() {
    CKestrin& kestrin = VornM().m_kestrin;
    SetLongitude dialog(m_host.Messages());
    dialog.m_fLongitude = float(kestrin.GetLongitud());
    const float before = dialog.m_fLongitude;
    const int result = m_runModal ? m_runModal(dialog) : dialog.DoModal(Window());
    if (result == IdOk && dialog.m_fLongitude != before) {
        const float value = dialog.m_fLongitude;
        kestrin.SetLongitud(value);
        m_texts.m_strLongitude = numbers::Format("%0.4f deg", double(value));
        m_host.Context().m_longitude = value;
        m_host.Context().SaveParameterReal(kParamLongitude, value);
    }
    Refresh();
}

void VORNM_Online::OnMuleShoe() {
    // Fetches the check box state first, as both lines below depend on it.
    ReadControls();
    Enable(kMuleShoeAngleText, m_bMuleShoe);
    Enable(kResetMuleShoeButton, m_bMuleShoe);
    Refresh();
}

void VORNM_Online::OnResetMuleShoe() {
    ReadControls();
    ProgramContext& ctx = m_host.Context();
    // Adds the displayed high side to the stored angle and wraps once: 350 + 25.5 = 375.5 becomes
    // 15.5, and -350 - 20 = -370 becomes -10. Exactly 360 is left as it is.
    float angle = ctx.m_muleShoeAngle + float(numbers::ParseDouble(m_texts.m_strHighSide));
    if (angle > 360.0f)
        angle -= 360.0f;
    else if (angle < -360.0f)
        angle += 360.0f;
    const std::string date = m_host.Now().Format("%d-%m-%y");
    // The date and tool serial are recorded with the angle, as it holds for the tool it was set
    // on.
    ctx.SetMuleShoe(angle, date, m_toolSerialNumber);
    ctx.SaveParameterReal(kParamMuleShoeAngle, angle);
    m_texts.m_strMuleShoeAngle = numbers::Format("%0.2f", double(angle));
    ctx.SaveParameterText(kParamMuleShoeDate, date);
    ctx.SaveParameterInt(kParamMuleShoeSerial, m_toolSerialNumber);
    Refresh();
}

void VORNM_Online::OnOptionChanged() {
    ReadControls();
    Refresh();
}

// --- Live attitude and continuous mode ---

online_attitude::DisplayOptions VORNM_Online::Options() const {
    online_attitude::DisplayOptions o;
    o.invertedTool = m_bInvertedTool;
    o.imuToHousing = m_bImuToHousing;
    o.housingToWell = m_bHousingToWell;
    // The tool's own offset always counts, the mule shoe angle only while its box is ticked: 2.5
    // and 10 give 12.5 ticked and 2.5 unticked. As the options are rebuilt for each sample, a
    // change shows with the next one.
    o.toolFaceOffset = m_toolFaceOffset + (m_bMuleShoe ? double(m_host.Context().m_muleShoeAngle) : 0.0);
    o.dipOffset = m_dipOffset;
    return o;
}

// Only updates texts and the icon; the redraw is left to the Refresh() in OnStreamTimer().
void VORNM_Online::OnLiveSample() {
    const VornLiveStream& s = *m_stream;
    CKestrin& kestrin = VornM().m_kestrin;
    m_continuous.OnSample();
    const online_attitude::LiveAttitude live = online_attitude::Live(s, kestrin, Options());
    // Without an update the last deviation and tool face stay on display, while the gyro noise and
    // motion icon still follow the sample.
    if (live.updated) {
        m_texts.m_strDeviation = live.deviation;
        m_texts.m_strHighSide = live.toolFace;
        m_texts.m_strAccelNoise = numbers::Format("%0.3f", live.a);
    }
    m_texts.m_strGyroNoise = numbers::Format("%0.3f", live.g);
    m_texts.m_motionIcon = live.moving ? kIconMoving : kIconSteady;
}

// --- Rotor turns ---

void VORNM_Online::RotorTurn(bool toPos180) {
    // Keeps the stream timer off the port during the request. While streaming, the turn goes
    // through the request methods; otherwise a plain command is sent, with 2 for Pos180 and 0 for
    // Pos0.
    BusyScope busy(m_bBusy);
    if (Sampling()) {
        VornMLink link = Link();
        if (toPos180)
            RequestTurnToPos180(link);
        else
            RequestTurnToPos0(link);
    } else {
        Send(cmd::kTurnRotor, {uint8_t(toPos180 ? 2 : 0)});
    }
}

void VORNM_Online::OnPos0() {
    RotorTurn(false);
}

void VORNM_Online::OnPos180() {
    RotorTurn(true);
}

// --- Stations ---

void VORNM_Online::OnStation() {
    // The same button starts and cancels, so a running station is dealt with before the latitude
    // is asked for.
    if (m_station.Running()) {
        m_station.Cancel();
        return;
    }
    // Exactly 0.0 is taken as a latitude not yet entered. The station starts whatever the user
    // does in the dialog.
    if (VornM().m_kestrin.GetLatitud() == 0.0)
        OnChangeLatitude();
    m_station.Start();
}

void VORNM_Online::OnCmSample() {
    m_continuous.TakeSample();
}

// --- Job start and assembly calibration ---

void VORNM_Online::OnStartJob() {
    // Tested before the toggle, against the firmware version noted in Open().
    if (!m_bJobStartFirmware) {
        Ui().ShowMessage("Warning", "Requires Firmware version 1.5 or newer.", UiServices::Icon::Warning);
        return;
    }
    if (m_job.Running())
        m_job.Stop();
    else
        m_job.Start();
}

void VORNM_Online::OnAssemblyCal() {
    // Cancelling comes before the test below, so a running calibration can be stopped whatever
    // else is active.
    if (m_assembly.Running()) {
        m_assembly.Cancel();
        return;
    }
    // A logging tool or a station under way owns the rotor.
    if (m_job.Running() || m_station.Running())
        return;
    m_assembly.Start();
}

void VORNM_Online::OnStreamRestartTimer() {
    // Makes the restart a single one. The test below matters because OnSampling() is a toggle and
    // would stop a stream already running.
    Disarm(kStreamRestartTimer);
    // A job started meanwhile keeps the port to itself.
    if (!Sampling() && !m_job.Running())
        OnSampling();
}

// Takes over the records just written, raw and decoded, so the next AssemblyCheck() judges by them
// without the tool's memory being read again.
void VORNM_Online::AxisRecordsWritten(const std::array<std::array<uint8_t, 8>, 2>& records) {
    for (size_t r = 0; r < 2; ++r) {
        m_axisRecordBytes[r] = records[r];
        m_axisRecord[r] = VornM().DecodeAxisRecord(m_axisRecordBytes[r]);
    }
}

// --- The online station grid ---

void VORNM_Online::LayoutGrid() {
    // Drops all station rows and leaves only headings, so row indexes below kGridHeadingRows are
    // never stations. The loop fills two rows, so the constant must be at least 2.
    m_grid.rows.assign(kGridHeadingRows, online_report::GridRow{});
    static const char* const kHeadings[2][online_report::kColumns] = {
        {"", "Type", "Time", "TEMP", "DEVI", "HAZI", "HSTF", "TF", "QUALITY CHECK  [%]", "QUALITY CHECK  [%]",
         "QUALITY CHECK  [%]"},
        {"", "STA/CM", "DD-MM-YY  HH:MM:SS", "[degC]", "[deg]", "[deg]", "[deg]", "[deg]", "COM", "SIG",
         "STA"}};
    for (size_t r = 0; r < 2; ++r)
        for (size_t c = 0; c < online_report::kColumns; ++c)
            m_grid.rows[r][c] = kHeadings[r][c];
    m_grid.currentRow = 0;
    m_grid.topRow = kGridHeadingRows;
    ShowGrid();
}

void VORNM_Online::AppendGridRow(online_report::GridRow row) {
    const int at = int(m_grid.rows.size());
    // Overwrites column 0 with the station number, counted from 1: the first row after the
    // headings has at equal to kGridHeadingRows and gets 1.
    row[0] = numbers::Format("%i", at - kGridHeadingRows + 1);
    m_grid.rows.push_back(std::move(row));
    m_grid.currentRow = at;
    // Once there are more than four earlier stations' worth of rows, the view scrolls so that the
    // new row is the fifth from the top; before that the top row stays.
    if (at - 4 >= kGridHeadingRows)
        m_grid.topRow = at - 4;
    ShowGrid();
}

// --- The online survey report ---

bool VORNM_Online::WriteReportText(OutputFile& file, const CTime& when) {
    // Whether a failure leaves an earlier report under the name: the
    // writer never replaces it unless the new one is whole.
    const bool earlier = textfile::Exists(file.Path());
    online_report::Header h;
    h.date = when.Format("%d-%m-%y, %H:%M:%S");
    h.wellName = m_strWellName;
    const CKestrin& k = VornM().m_kestrin;
    h.latitude = k.GetLatitud();
    h.longitude = k.GetLongitud();
    h.toolSerial = m_texts.m_strToolSerial;
    h.viduSerial = m_texts.m_strViduSerial;
    h.calibrationDate = VornM().m_calibrationDateText;
    h.housingAngle = k.m_imuHousingAngle;
    h.housingDirection = k.m_imuHousingAxisAngle;
    h.dip = (m_host.Context().ParameterInt(kParamVornConfiguration) & kDipOption) != 0;
    // The headings are skipped by offset, so the grid must hold at least kGridHeadingRows rows;
    // both callers return earlier if no station follows them.
    const std::vector<online_report::GridRow> rows(m_grid.rows.begin() + kGridHeadingRows, m_grid.rows.end());
    int64_t codeLine = 0;
    // The writer puts a placeholder where the verification code belongs and notes its position in
    // codeLine, which FinishCertified() then needs.
    online_report::Write(file, h, rows, [&codeLine](TextFileWriter& f) {
        return verification::WritePlaceholder(f, codeLine);
    });
    // The code is completed only over a file whose every byte was stored.
    if (file.FinishCertified(codeLine))
        return true;
    m_host.Messages().PostError(kReportNotOpenedCode,
                                earlier ? kOnlineReportNotWritten : kNewOnlineReportNotWritten,
                                file.Path() + " (" + file.Failure() + ")");
    return false;
}

// Returns null on a cancelled dialog without a message and on a failed open with one. The user
// picks a PDF name, but the file opened is the text beside it, from which the PDF is printed
// later.
std::unique_ptr<OutputFile> VORNM_Online::OpenReportFile(const std::string& filter,
                                                         const std::string& suffix) {
    const std::string folder = m_host.Context().OutputFolder();
    // Tool 7 with unit 42 gives "VORNM_SN007_PELQM_SN42" before the suffix.
    const std::string name =
        numbers::Format("VORNM_SN%03d_PELQM_SN%i", m_toolSerialNumber, m_viduSerial) + suffix;
    const std::string chosen =
        Ui().GetSaveFileName("Save As", proposedpath::Join(folder, name + ".pdf"), filter, "pdf");
    if (chosen.empty())
        return nullptr;
    const std::string textPath = online_report::TextPathFor(chosen);
    auto file = std::make_unique<OutputFile>();
    if (!file->Open(textPath)) {
        m_host.Messages().PostError(kReportNotOpenedCode, kCouldNotOpenFile,
                                    ": " + textPath + " (" + file->Failure() + ")");
        return nullptr;
    }
    // The paths are set only after the open succeeded, so a failed attempt leaves those of the
    // previous report.
    m_strReportPath = textPath;
    m_strReportPdfPath = online_report::PdfPathFor(chosen);
    return file;
}

void VORNM_Online::OnExportReport() {
    // Brings the members up to date with the controls before the header is built from them.
    ReadControls();
    if (int(m_grid.rows.size()) <= kGridHeadingRows)
        return;
    // Read once, so the date in the proposed name and the one in the header agree even around
    // midnight.
    const CTime now = m_host.Now();
    std::unique_ptr<OutputFile> file = OpenReportFile(
        online_report::kFilter, std::string(online_report::kNameSuffix) + now.Format("_%d-%m-%y"));
    // A report not written whole is neither printed nor shown.
    if (!file || !WriteReportText(*file, now))
        return;
    // The next report is proposed where this one was saved; a failed save
    // leaves the proposal where it was.
    m_host.Context().SetOutputFolder(proposedpath::FolderOf(m_strReportPath));
    // The PDF is made from the text on disk, so this must follow the completed write.
    const bool printed =
        m_host.PrintReportToPdf(m_strReportPath, m_strReportPdfPath, online_report::kDocumentName);
    // Without its PDF the text is the only copy of the report: it is kept
    // and shown instead.
    if (m_host.Context().IsBasicUser() && printed)
        std::remove(m_strReportPath.c_str());
    // The PDF is opened if it was printed, except in unlisted user mode, where the text is.
    const std::string& shown =
        m_host.Context().IsUnlistedUserMode() || !printed ? m_strReportPath : m_strReportPdfPath;
    // Without a desktop opener the report is still on disk: the user must
    // learn where.
    if (!Ui().OpenFileForUser(shown))
        m_host.Messages().LogAndShowMessage(0, kReportWrittenTo, shown, "Message");
}

// Asks nothing of the user: the text goes under the default name into the output folder, and no
// PDF is printed. With no station measured there is nothing to save and no file is created.
void VORNM_Online::SaveReportAfterLinkLoss() {
    if (int(m_grid.rows.size()) <= kGridHeadingRows)
        return;
    const CTime now = m_host.Now();
    const std::string folder = m_host.Context().OutputFolder();
    const std::string path = proposedpath::Join(
        folder, online_report::DefaultName(m_toolSerialNumber, m_viduSerial, now) + ".txt");
    OutputFile file;
    if (!file.Open(path)) {
        m_host.Messages().PostError(kReportNotOpenedCode, kCouldNotOpenFile,
                                    ": " + path + " (" + file.Failure() + ")");
        return;
    }
    // Only a report written whole is announced as saved.
    if (!WriteReportText(file, now))
        return;
    // Set only after a whole write, so the path does not point at a report that failed.
    m_strReportPath = path;
    m_host.Messages().LogMessage(kReportSavedCode, kOnlineReportSaved, path, {});
}
