#include "online/VORNM_Online.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/OnlineHost.h"
#include "platform/Clock.h"
#include "platform/DayCount.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "prompts/SetLatitude.h"
#include "prompts/SetLongitude.h"
#include "res/StringIds.h"
#include "toolmodel/VornMSupply.h"
#include "toolmodel/xVORNM.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace cmd = vornm_command;

// Program parameters the session stores.
constexpr int kParamVornConfiguration = 11;
constexpr int kParamLatitude = 12;
constexpr int kParamMuleShoeDate = 31;
constexpr int kParamMuleShoeAngle = 32;
constexpr int kParamMuleShoeSerial = 33;
// The DIP display option of the survey options word.
constexpr int kDipOption = 0x1;
constexpr int kParamLongitude = 35;

constexpr int kSilencePauseMs = 200;
constexpr int kJobStartFirmware = 0x105;
constexpr int kAxisRecordAgeDays = 60;
constexpr int kLinkLostCode = 103;
constexpr int kReportNotOpenedCode = 554;
constexpr int kReportSavedCode = 555;
// Error 103 as the link reports a missing answer, with what was lost.
constexpr const char* kLinkLostText = ": VORN-M link lost";

uint16_t Word(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// Saves the busy flag, sets it and puts the saved value back on every way out.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_saved; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace

VORNM_Online::VORNM_Online(OnlineHost& host)
    : DialogObject("VORNM Online"), m_tools(host.Messages()), m_stream(std::make_unique<VornLiveStream>()),
      m_host(host), m_image(std::make_unique<VornCalibrationImage>()) {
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
    m_strMuleShoeAngle = "0";
    m_stream->onSample = [this](const VornLiveStream&) { OnLiveSample(); };
}

VORNM_Online::~VORNM_Online() = default;

void VORNM_Online::StopSampleStream(LinkSenders& senders) {
    senders.StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
}

VornMLink VORNM_Online::Link() {
    return VornMLink{m_host.LinkPort(), m_host.GetClock(), m_host.Senders()};
}

xVORNM& VORNM_Online::VornM() {
    return *m_tools.m_vornM;
}

bool VORNM_Online::Send(uint8_t command, std::initializer_list<uint8_t> data) {
    return m_host.Senders().SendVornCommand(command, int(data.size()), data.begin(), 0, nullptr) != 0;
}

bool VORNM_Online::Ask(uint8_t command, std::initializer_list<uint8_t> data, uint8_t* reply, uint8_t count) {
    const bool ok =
        m_host.Senders().SendVornCommand(command, int(data.size()), data.begin(), count, reply) != 0;
    if (!ok)
        std::fill(reply, reply + count, uint8_t(0));
    return ok;
}

// --- Timers ---

void VORNM_Online::Arm(int id, int periodMs) {
    m_armed[id] = Armed{periodMs, m_host.GetClock().NowMs() + periodMs};
    if (HasWindow())
        SetTimer(id, periodMs);
}

void VORNM_Online::Disarm(int id) {
    m_armed.erase(id);
    if (HasWindow())
        KillTimer(id);
}

std::optional<std::pair<int, int64_t>> VORNM_Online::NextTimer() const {
    std::optional<std::pair<int, int64_t>> next;
    for (const auto& [id, armed] : m_armed)
        if (!next || armed.dueMs < next->second)
            next = std::make_pair(id, armed.dueMs);
    return next;
}

void VORNM_Online::OnTimer(int id) {
    auto it = m_armed.find(id);
    if (it == m_armed.end())
        return;
    // Due again one period after this tick; a tick that ran long makes the
    // next one due at once.
    it->second.dueMs += it->second.periodMs;
    const int64_t now = m_host.GetClock().NowMs();
    if (it->second.dueMs < now)
        it->second.dueMs = now;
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
        OnStationTimer();
        break;
    case kJobTimer:
        StepJobStart();
        break;
    case kAssemblyTimer:
        StepAssemblyCal();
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

bool VORNM_Online::IsEnabled(int control) const {
    return m_controls.IsEnabled(control);
}

bool VORNM_Online::IsShown(int control) const {
    return m_controls.IsShown(control);
}

std::string VORNM_Online::Caption(int control) const {
    return m_controls.Caption(control);
}

void VORNM_Online::Enable(int control, bool enabled) {
    m_controls.Enable(control, enabled);
}

void VORNM_Online::Show(int control, bool shown) {
    m_controls.Show(control, shown);
}

void VORNM_Online::SetCaption(int control, const std::string& caption) {
    m_controls.SetCaption(control, caption);
}

std::string VORNM_Online::Text(int control) const {
    switch (control) {
    case kToolSerialText:
        return m_strToolSerial;
    case kViduSerialText:
        return m_strViduSerial;
    case kPowerStateText:
        return m_strPowerState;
    case kLinkStateText:
        return m_strLinkState;
    case kCalibrationText:
        return m_strCalibration;
    case kRotorText:
        return m_strRotor;
    case kBatteryText:
        return m_strBattery;
    case kCurrentText:
        return m_strCurrent;
    case kDeviationText:
        return m_strDeviation;
    case kHighSideText:
        return m_strHighSide;
    case kAzimuthText:
        return m_strAzimuth;
    case kToolFaceText:
        return m_strToolFace;
    case kStationStatusText:
        return m_strStationStatus;
    case kLatitudeText:
        return m_strLatitude;
    case kLongitudeText:
        return m_strLongitude;
    case kMuleShoeAngleText:
        return m_strMuleShoeAngle;
    case kCmTimeText:
        return m_strCmTime;
    case kPromptText:
        return m_strPrompt;
    case kWellNameEdit:
        return m_strWellName;
    case kAccelNoiseText:
        return m_strAccelNoise;
    case kGyroNoiseText:
        return m_strGyroNoise;
    case kMovementText:
        return m_strMovement;
    case kCmSecondsText:
        return m_strCmSeconds;
    case kFrameRateText:
        return m_strFrameRate;
    default:
        return {};
    }
}

void VORNM_Online::ReadControls() {
    if (HasWindow())
        UpdateData(true);
}

void VORNM_Online::Refresh() {
    if (HasWindow())
        UpdateData(false);
}

// --- Opening ---

bool VORNM_Online::OnInitDialog() {
    Open();
    return true;
}

void VORNM_Online::Open() {
    VornLiveStream& s = *m_stream;
    for (std::string* text :
         {&m_strToolSerial, &m_strViduSerial, &m_strCalibration, &m_strRotor, &m_strDeviation, &m_strHighSide,
          &m_strLinkState, &m_strPowerState, &m_strBattery, &m_strCurrent})
        *text = "-";
    m_strAzimuth.clear();
    m_strToolFace.clear();
    m_strCmTime.clear();
    m_strPrompt = "Station required";
    m_strStationStatus.clear();
    m_strMuleShoeAngle = numbers::Format("%0.2f", double(m_host.MuleShoeAngle()));
    m_bMuleShoe = false;

    m_lastStationQC = 0.0;
    m_cmTemperature = 0.0;
    m_turnTicks = kTurnTicks;
    m_acquireTicks = kAcquireTicks;
    m_stationTexts.fill("-");
    m_strMovement.clear();
    m_strCmSeconds.clear();
    m_strFrameRate.clear();
    m_progressPos = 0;
    m_tickCount = 0;
    m_cmTicks = 0;
    m_movement = 0.0;
    SetCaption(kStationButton, "Start Station");
    LayoutGrid();
    s.ResetOnOpen();
    m_dipOffset = (m_host.ParameterInt(kParamVornConfiguration) & kDipOption) ? -90.0 : 0.0;
    s.m_rotorWord = 0;
    m_settleTicks = 0;
    s.m_accelIndex = 0;
    s.m_gyroIndex = 0;
    m_turnSampleCount = 0;
    m_stationState = 0;
    m_jobState = 0;
    m_assemblyState = 0;
    SetCaption(kAssemblyCalButton, "Assembly CAL");
    s.m_bSampling = false;
    m_bLinkLost = false;
    m_armed.clear();
    m_step = Step::None;
    m_turnOnPending = false;
    m_sampleAfterSteps = false;

    Enable(kSamplingButton, false);
    Enable(kAssemblyCalButton, false);
    Enable(kCmSampleButton, false);
    Enable(kPos0Button, true);
    Enable(kPos180Button, true);
    const bool basic = m_host.IsBasicUser();
    Show(kStartJobButton, !basic);
    Show(kAssemblyCalButton, !basic);

    // A tool left streaming by an earlier session would drown every reply.
    VornMLink link = Link();
    StopSampleStream(link.senders);
    link.clock.WaitMs(kSilencePauseMs);
    Send(cmd::kViduOff);
    m_bViduOn = false;
    m_bCalibrationLoaded = false;
    m_bSaturated = false;
    m_bContinuousMode = false;

    m_tools.CreateTools();
    m_tools.SetVornMString();

    const float latitude = m_host.Latitude();
    const float longitude = m_host.Longitude();
    m_strLatitude = numbers::Format("%0.4f deg", double(latitude));
    m_strLongitude = numbers::Format("%0.4f deg", double(longitude));
    VornM().m_kestrin.SetLatitud(latitude);
    VornM().m_kestrin.SetLongitud(longitude);

    // The tool answers a serial-number read right only after a read of
    // address 1; what the first reads give is not used.
    uint8_t byte = 0;
    ReadToolByte(link, vornm_address::kSerialPrime, &byte);
    ReadToolByte(link, vornm_address::kSerialNumber, &byte);
    ReadToolWord(link, vornm_address::kConfigWord, &m_initialDelay);
    ReadToolByte(link, vornm_address::kSerialPrime, &byte);
    ReadToolByte(link, vornm_address::kSerialNumber, &byte);
    m_toolSerialNumber = byte;
    m_strToolSerial = numbers::Format("SN: %03d", m_toolSerialNumber);

    uint8_t references[cmd::kRotorReferencesReply];
    if (Ask(cmd::kRotorReferences, {}, references, cmd::kRotorReferencesReply)) {
        s.m_rotorRefPos0 = Word(references);
        s.m_rotorRefPos180 = Word(references + 4);
    }
    m_bJobStartFirmware = m_host.ToolFirmware() >= kJobStartFirmware;

    uint8_t offset[cmd::kViduWordReply];
    if (Ask(cmd::kReadViduWord, {1, 2, cmd::kSelectToolFaceOffset}, offset, cmd::kViduWordReply))
        m_toolFaceOffset = Word(offset) / 100.0;

    link.port.Purge();
    uint8_t records[2 * vornm_address::kAxisRecordBytes];
    if (Ask(cmd::kReadMemory, {uint8_t(vornm_address::kAxisRecords), 0, uint8_t(sizeof records)}, records,
            uint8_t(sizeof records))) {
        for (size_t r = 0; r < 2; ++r) {
            std::copy(records + 8 * r, records + 8 * (r + 1), m_axisRecordBytes[r].begin());
            m_axisRecord[r] = VornM().DecodeAxisRecord(m_axisRecordBytes[r]);
        }
    }

    m_motionIcon = kIconIdle;
    Arm(kStartupTimer, kStartupDelayMs);
    Refresh();
}

void VORNM_Online::OnStartupTimer() {
    Arm(kStreamTimer, kStreamPeriodMs);
    m_bBusy = false;
    Disarm(kStartupTimer);
    m_sampleAfterSteps = true;
    OnTurnOn();
    // Without link steps to wait for, the toggle runs now.
    if (m_step == Step::None && m_sampleAfterSteps) {
        m_sampleAfterSteps = false;
        OnSampling();
    }
}

// --- Turn ON / OFF, the power-up and the calibration read ---

void VORNM_Online::OnTurnOn() {
    if (m_step != Step::None)
        return;
    m_bLinkLost = false;
    const bool savedBusy = m_bBusy;
    m_bBusy = true;
    if (m_bViduOn) {
        if (Sampling())
            OnSampling();
        for (int i = 0; i < 3; ++i)
            Send(cmd::kViduOff);
        SetCaption(kTurnOnButton, "Turn ON");
        Enable(kSamplingButton, false);
        m_strViduSerial = "-";
        m_strCalibration = "-";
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
    m_turnOnPending = true;
    m_stepsSavedBusy = savedBusy;
    if (!StartPowerUp()) {
        m_turnOnPending = false;
        m_bBusy = savedBusy;
    }
}

void VORNM_Online::OnPowerUp() {
    if (m_step != Step::None)
        return;
    const bool savedBusy = m_bBusy;
    m_bBusy = true;
    m_stepsSavedBusy = savedBusy;
    if (!StartPowerUp())
        m_bBusy = savedBusy;
}

void VORNM_Online::OnReadCalibration() {
    if (m_step != Step::None)
        return;
    m_stepsSavedBusy = m_bBusy;
    m_bBusy = true;
    StartCalibrationRead();
}

void VORNM_Online::BeginSteps(bool savedBusy, Step first, int periodMs) {
    m_stepsSavedBusy = savedBusy;
    m_step = first;
    Arm(kLinkStepTimer, periodMs);
}

void VORNM_Online::EndSteps() {
    Disarm(kLinkStepTimer);
    m_step = Step::None;
    m_turnOnPending = false;
    m_bBusy = m_stepsSavedBusy;
    if (m_sampleAfterSteps) {
        m_sampleAfterSteps = false;
        OnSampling();
    }
}

bool VORNM_Online::StartPowerUp() {
    m_strPowerState = "Powering...";
    m_strViduSerial = "-";
    Enable(kSamplingButton, false);
    Enable(kStartJobButton, false);
    Refresh();
    if (m_bViduOn) {
        Send(cmd::kViduOff);
        m_bViduOn = false;
        m_bCalibrationLoaded = false;
        SetCaption(kPowerUpButton, "Turn ON");
        m_strViduSerial = "-";
        Refresh();
        return false;
    }
    m_bViduOn = false;
    m_bCalibrationLoaded = false;
    Send(cmd::kViduOn, {1});
    m_powerWaits = 0;
    BeginSteps(m_stepsSavedBusy, Step::PowerWait, kPowerStepMs);
    return true;
}

void VORNM_Online::OnLinkStep() {
    switch (m_step) {
    case Step::PowerWait:
        ++m_powerWaits;
        if (m_host.LinkPort().BytesInQueue() > 0 || m_powerWaits >= kPowerSteps)
            FinishPowerUp();
        break;
    case Step::CalibrationWait: {
        uint8_t reply[cmd::kCalibrationPageReply];
        VornMLink link = Link();
        if (ReadCalibrationPage(link, 0, reply)) {
            FinishCalibrationRead(false);
            break;
        }
        if (m_image->TakeFirstPage(reply) != VornCalibrationImage::Status::Ok) {
            FinishCalibrationRead(false);
            break;
        }
        if (m_image->PageCount() <= 1) {
            FinishCalibrationRead(true);
            break;
        }
        m_nextPage = 1;
        m_step = Step::CalibrationPage;
        Arm(kLinkStepTimer, 1);
        break;
    }
    case Step::CalibrationPage: {
        uint8_t reply[cmd::kCalibrationPageReply];
        VornMLink link = Link();
        if (ReadCalibrationPage(link, uint8_t(m_nextPage), reply)) {
            FinishCalibrationRead(false);
            break;
        }
        m_image->TakePage(m_nextPage, reply);
        if (++m_nextPage >= m_image->PageCount())
            FinishCalibrationRead(true);
        break;
    }
    case Step::None:
        Disarm(kLinkStepTimer);
        break;
    }
}

void VORNM_Online::FinishPowerUp() {
    Disarm(kLinkStepTimer);
    m_step = Step::None;
    m_host.LinkPort().Purge();
    uint8_t reply[cmd::kDetectViduReply];
    const bool ok = Ask(cmd::kDetectVidu, {}, reply, cmd::kDetectViduReply);
    const bool blank = std::all_of(reply, reply + 8, [](uint8_t b) { return b == 0xFF; });
    if (!ok || blank) {
        m_strPowerState.clear();
        m_strViduSerial = "VIDU-M not detected";
        Refresh();
        Send(cmd::kViduOff);
        Refresh();
        EndSteps();
        return;
    }
    SetCaption(kPowerUpButton, "Turn OFF");
    m_strPowerState.clear();
    m_bViduOn = true;
    m_viduSerial = reply[2] * 1000 + reply[3];
    m_strViduSerial = numbers::Format("SN: %i", m_viduSerial);
    AssemblyCheck();
    Refresh();
    if (m_turnOnPending)
        StartCalibrationRead();
    else
        EndSteps();
}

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
    m_strCalibration = "Reading CAL...";
    m_bCalibrationLoaded = false;
    Refresh();
    BeginSteps(m_stepsSavedBusy, Step::CalibrationWait, kCalibrationWaitMs);
}

void VORNM_Online::FinishCalibrationRead(bool ok) {
    Disarm(kLinkStepTimer);
    m_step = Step::None;
    if (ok) {
        xVORNM& vornM = VornM();
        vornM.m_calBlock = m_image->Block();
        ok = vornM.LoadCalibrationBlock().Ok();
        if (ok)
            m_strCalibration = "Calibration Date: " + vornM.m_calibrationDateText;
    }
    m_bCalibrationLoaded = ok;
    if (!ok)
        m_strCalibration = "Invalid Calibration";
    Refresh();
    if (m_turnOnPending)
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
    BusyScope busy(m_bBusy);
    if (!m_bViduOn || !m_bCalibrationLoaded)
        return;
    VornMLink link = Link();
    if (!Sampling()) {
        m_bLinkLost = false;
        m_stream->StartSampling(link);
        m_lastRxMs = link.clock.NowMs();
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
    m_strLinkState = "Not sampling";
    m_motionIcon = kIconIdle;
    Refresh();
}

void VORNM_Online::OnStreamTimer() {
    if (m_bBusy || m_bLinkLost)
        return;
    Port& port = m_host.LinkPort();
    if (port.DeviceGone()) {
        LinkLost(false);
        return;
    }
    if (!Sampling()) {
        StatusPoll();
        return;
    }
    VornLiveStream& s = *m_stream;
    const int before = s.m_rxBytes;
    s.Tick(port);
    const int64_t now = m_host.GetClock().NowMs();
    if (s.m_rxBytes != before)
        m_lastRxMs = now;
    m_strLinkState = s.LinkStateText();
    // The fill flag clears with the first frame decoded: until then the
    // stream has nothing of its own to show.
    if (!s.m_currentFill) {
        m_strBattery = s.BatteryText();
        m_strCurrent = s.CurrentText();
        m_strRotor = s.RotorText();
    }
    ContinuousModeTick();
    Refresh();
    if (now - m_lastRxMs >= kStreamSilenceMs)
        LinkLost(true);
}

void VORNM_Online::StatusPoll() {
    VornLiveStream& s = *m_stream;
    Port& port = m_host.LinkPort();
    port.Purge();
    uint8_t supply[cmd::kBatteryStatusReply];
    const bool supplyOk = Ask(cmd::kBatteryStatus, {}, supply, cmd::kBatteryStatusReply);
    m_strBattery = numbers::Format("%0.1f V", vornm_supply::BatteryVolts(Word(supply)));
    // The same 15-value average as the stream's.
    const double current = vornm_supply::CurrentMilliamps(Word(supply + 6));
    double shown = current;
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
    m_strCurrent = numbers::Format("%0.1f mA", shown);

    port.Purge();
    uint8_t rotor[cmd::kRotorPositionReply];
    const bool rotorOk = Ask(cmd::kRotorPosition, {}, rotor, cmd::kRotorPositionReply);
    // Equal references would divide by zero: no angle, as in the stream.
    if (s.m_rotorRefPos180 != s.m_rotorRefPos0) {
        const double angle = double((Word(rotor) & kRotorCountMask) - s.m_rotorRefPos0) /
                             double(s.m_rotorRefPos180 - s.m_rotorRefPos0) * 180.0;
        m_strRotor = numbers::Format("%0.1f degrees", angle);
    } else {
        m_strRotor = "-";
    }
    Refresh();
    if (!supplyOk && !rotorOk)
        LinkLost(!port.DeviceGone());
}

void VORNM_Online::LinkLost(bool portWorks) {
    if (m_stationState != 0)
        StationAbandoned("Com is lost");
    if (m_bContinuousMode)
        EndContinuousMode("Com is lost");
    if (m_assemblyState != 0)
        AssemblyEnded("Error - Com Lost");
    if (Sampling()) {
        if (portWorks)
            StopSampleStream(m_host.Senders());
        m_stream->m_bSampling = false;
        for (int id : {kStationButton, kCmSampleButton, kStationX3Button, kMuleShoeCheck, kStartJobButton})
            Enable(id, false);
        SetCaption(kSamplingButton, "Start SAMPLE");
    }
    m_bLinkLost = true;
    m_strLinkState = "Com is lost";
    m_motionIcon = kIconIdle;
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
    Disarm(kStreamTimer);
    // Whatever the session was in the middle of ends here.
    if (m_step != Step::None) {
        Disarm(kLinkStepTimer);
        m_step = Step::None;
        m_turnOnPending = false;
        m_sampleAfterSteps = false;
        m_bBusy = m_stepsSavedBusy;
    }
    if (Sampling())
        OnSampling();
    m_armed.clear();
    // A session that ends on a lost link leaves the tool to be connected
    // again before the next one.
    if (m_bLinkLost)
        m_host.ToolLinkLost();
    EndDialog(IdOk);
}

void VORNM_Online::OnCancel() {
    OnOK();
}

void VORNM_Online::OnDestroy() {
    m_armed.clear();
    m_labels.clear();
    m_buttons.clear();
    m_checks.clear();
    m_wellNameEdit = nullptr;
    m_motionLabel = nullptr;
    m_progressBar = nullptr;
    m_gridWidget = nullptr;
}

// --- Well position, mule shoe, options ---

void VORNM_Online::OnChangeLatitude() {
    CKestrin& kestrin = VornM().m_kestrin;
    CSetLatitude dialog(m_host.Messages());
    dialog.m_fLatitude = float(kestrin.GetLatitud());
    const float before = dialog.m_fLatitude;
    const int result = m_runModal ? m_runModal(dialog) : dialog.DoModal(Window());
    if (result == IdOk && dialog.m_fLatitude != before) {
        const float value = dialog.m_fLatitude;
        kestrin.SetLatitud(value);
        m_strLatitude = numbers::Format("%0.4f deg", double(value));
        m_host.SetWellLatitude(value);
        m_host.SaveParameterReal(kParamLatitude, value);
    }
    Refresh();
}

void VORNM_Online::OnChangeLongitude() {
    CKestrin& kestrin = VornM().m_kestrin;
    SetLongitude dialog(m_host.Messages());
    dialog.m_fLongitude = float(kestrin.GetLongitud());
    const float before = dialog.m_fLongitude;
    const int result = m_runModal ? m_runModal(dialog) : dialog.DoModal(Window());
    if (result == IdOk && dialog.m_fLongitude != before) {
        const float value = dialog.m_fLongitude;
        kestrin.SetLongitud(value);
        m_strLongitude = numbers::Format("%0.4f deg", double(value));
        m_host.SetWellLongitude(value);
        m_host.SaveParameterReal(kParamLongitude, value);
    }
    Refresh();
}

void VORNM_Online::OnMuleShoe() {
    ReadControls();
    Enable(kMuleShoeAngleText, m_bMuleShoe);
    Enable(kResetMuleShoeButton, m_bMuleShoe);
    Refresh();
}

void VORNM_Online::OnResetMuleShoe() {
    ReadControls();
    float angle = m_host.MuleShoeAngle() + float(numbers::ParseDouble(m_strHighSide));
    if (angle > 360.0f)
        angle -= 360.0f;
    else if (angle < -360.0f)
        angle += 360.0f;
    const std::string date = m_host.Now().Format("%d-%m-%y");
    m_host.SetMuleShoe(angle, date, m_toolSerialNumber);
    m_host.SaveParameterReal(kParamMuleShoeAngle, angle);
    m_strMuleShoeAngle = numbers::Format("%0.2f", double(angle));
    m_host.SaveParameterText(kParamMuleShoeDate, date);
    m_host.SaveParameterInt(kParamMuleShoeSerial, m_toolSerialNumber);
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
    o.toolFaceOffset = m_toolFaceOffset + (m_bMuleShoe ? double(m_host.MuleShoeAngle()) : 0.0);
    o.dipOffset = m_dipOffset;
    return o;
}

online_attitude::HistoryStatistics VORNM_Online::Statistics(int a, int b) const {
    return online_attitude::Statistics(*m_stream, a, b);
}

void VORNM_Online::OnLiveSample() {
    const VornLiveStream& s = *m_stream;
    CKestrin& kestrin = VornM().m_kestrin;
    if (m_bContinuousMode) {
        const online_attitude::Propagation step = online_attitude::Propagate(
            s, kestrin, CARTXYZ(m_driftRate[0], m_driftRate[1], m_driftRate[2]), m_attitude);
        m_attitude = step.attitude;
        m_cmTemperature = step.temperature;
        if (step.rotation == -1.0)
            m_bSaturated = true;
        else
            m_movement += step.rotation;
    }
    const online_attitude::LiveAttitude live = online_attitude::Live(s, kestrin, Options());
    if (live.updated) {
        m_strDeviation = live.deviation;
        m_strHighSide = live.toolFace;
        m_strAccelNoise = numbers::Format("%0.3f", live.a);
    }
    m_strGyroNoise = numbers::Format("%0.3f", live.g);
    m_motionIcon = live.moving ? kIconMoving : kIconSteady;
}

void VORNM_Online::EndContinuousMode(const char* message) {
    m_bContinuousMode = false;
    m_strCmTime = message;
    m_strPrompt = "Station required";
    Enable(kCmSampleButton, false);
}

void VORNM_Online::ContinuousModeTick() {
    ++m_cmTicks;
    ++m_tickCount;
    if (!m_bContinuousMode)
        return;
    const int seconds = m_cmTicks / 2;
    m_strCmSeconds = numbers::Format("%i sec", seconds);
    const int left = kCmMaxSeconds - seconds;
    m_strCmTime = numbers::Format("%02d:%02d", left / 60, left % 60);
    m_strMovement = numbers::Format("%0.2fdeg", m_movement);
    const double rate = online_attitude::FrameRate(m_stream->m_cmFrames, m_cmTicks);
    m_strFrameRate = numbers::Format("%0.2f", rate);
    if (const char* limit = online_attitude::ContinuousLimit(m_cmTicks, m_movement, rate, m_bSaturated))
        EndContinuousMode(limit);
    if (m_bContinuousMode) {
        const online_attitude::ContinuousShown shown = online_attitude::Continuous(
            VornM().m_kestrin, m_attitude, double(m_stream->m_rotorAngle), Options());
        m_strAzimuth = numbers::Format("%0.2f", shown.azimuth);
        m_strToolFace = numbers::Format("%0.2f", shown.toolFace);
    } else {
        m_strAzimuth = "-";
        m_strToolFace = "-";
    }
}

// --- Rotor turns ---

void VORNM_Online::RotorTurn(bool toPos180) {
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

void VORNM_Online::EnableIds(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        Enable(id, enabled);
}

void VORNM_Online::ClearRunTexts() {
    m_strAzimuth = "-";
    m_strToolFace = "-";
    m_stationTexts.fill("-");
    m_strMovement.clear();
    m_strCmSeconds.clear();
    m_strFrameRate.clear();
    m_strCmTime.clear();
}

void VORNM_Online::OnStation() {
    if (m_stationState == 0) {
        if (VornM().m_kestrin.GetLatitud() == 0.0)
            OnChangeLatitude();
        SetCaption(kStationButton, "Cancel");
        EnableIds({kStationX3Button, kCmSampleButton, kSamplingButton, kPos0Button, kAssemblyCalButton,
                   kPos180Button, kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton,
                   kStartJobButton},
                  false);
        m_stationState = 1;
        m_stream->m_rxBytes = 0;
        m_tickCount = 0;
        m_bContinuousMode = false;
        Arm(kStationTimer, kStationPeriodMs);
        StationStep();
        return;
    }
    m_stationState = 0;
    m_progressPos = 0;
    for (int i = 0; i < 3; ++i)
        RotorTurn(false);
    m_strStationStatus = "Cancelled";
    SetCaption(kStationButton, "Start Station");
    EnableIds({kStationX3Button, kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton,
               kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStartJobButton,
               kAssemblyCalButton},
              true);
    Refresh();
    Disarm(kStationTimer);
}

void VORNM_Online::OnStationTimer() {
    StationStep();
    Refresh();
}

void VORNM_Online::StationAbandoned(const char* status) {
    m_stationState = 0;
    m_progressPos = 0;
    m_strStationStatus = status;
    m_strPrompt = "Station required";
    Disarm(kStationTimer);
    EnableIds({kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton,
               kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStartJobButton,
               kAssemblyCalButton},
              true);
    SetCaption(kStationButton, "Start Station");
    Refresh();
}

void VORNM_Online::TurnFailed(const char* status) {
    m_stationState = 0;
    m_progressPos = 0;
    m_strStationStatus = status;
    m_strPrompt = "Station required";
    Refresh();
    Disarm(kStationTimer);
    EnableIds({kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button, kTurnOnButton,
               kStartJobButton, kAssemblyCalButton},
              true);
    SetCaption(kStationButton, "Start Station");
}

int VORNM_Online::TurnWait(int reference) {
    --m_countdown;
    m_progressPos = m_turnTicks - m_countdown;
    if (m_countdown <= 0)
        return -1;
    const int word = m_stream->m_rotorWord;
    if (word & kRotorStateMask)
        return 0;
    if (--m_settleTicks > 0)
        return 0;
    return std::abs((word & kRotorCountMask) - reference) <= kRotorTolerance ? 1 : -1;
}

bool VORNM_Online::TakeAcquisition(online_attitude::StationMeans* means, std::array<double, 3>* noise) {
    const int n = m_stream->m_gyroIndex;
    // Fewer than half the samples the tool sends in the time: the means
    // would stand on too little to compute a station from.
    if (n < m_acquireTicks * int(online_attitude::kSampleRate) / 2)
        return false;
    const online_attitude::HistoryStatistics st = Statistics(0, n - 1);
    *noise = st.rateSd;
    *means = st.means;
    return true;
}

void VORNM_Online::StationStep() {
    VornLiveStream& s = *m_stream;
    switch (m_stationState) {
    case 0:
        Disarm(kStationTimer);
        EnableIds({kStationButton, kStationX3Button, kSamplingButton, kPos0Button, kAssemblyCalButton,
                   kPos180Button},
                  true);
        break;
    case 1:
        m_progressMax = 10;
        m_progressPos = 0;
        m_strStationStatus = "Starting Station";
        m_strPrompt = "Station in Progress";
        ClearRunTexts();
        Refresh();
        m_countdown = 2;
        m_stationState = 2;
        break;
    case 2:
        if (--m_countdown <= 0) {
            m_stationState = 3;
            m_retries = 3;
        }
        break;
    case 3:
    case 10:
    case 17: {
        const bool toPos180 = m_stationState == 10;
        if (toPos180) {
            s.m_accelIndex = 0;
            s.m_gyroIndex = 0;
        }
        const int turns = m_stationState == 3 ? 2 : toPos180 ? 6 : 5;
        for (int i = 0; i < turns; ++i)
            RotorTurn(toPos180);
        m_countdown = m_turnTicks;
        m_progressMax = m_turnTicks;
        m_progressPos = 0;
        m_strStationStatus = toPos180 ? "Turning - Pos180" : "Turning - Pos0";
        m_settleTicks = 2;
        Refresh();
        ++m_stationState;
        StationStep();
        break;
    }
    case 4:
    case 11:
    case 18: {
        const int reference = m_stationState == 11 ? s.m_rotorRefPos180 : s.m_rotorRefPos0;
        const int result = TurnWait(reference);
        if (result == 0)
            break;
        if (result < 0) {
            ++m_stationState;
            break;
        }
        m_strStationStatus = m_stationState == 18 ? "Station Completed" : "Stabilization";
        m_progressPos = 0;
        Refresh();
        m_countdown = 2;
        m_stationState = m_stationState == 4 ? 6 : m_stationState == 11 ? 13 : 20;
        break;
    }
    case 5:
    case 12:
        if (m_retries < 2) {
            TurnFailed(m_stationState == 5 ? "Pos0 Error" : "Pos180 Error");
            break;
        }
        --m_retries;
        m_stationState = m_stationState == 5 ? 3 : 10;
        break;
    case 6:
        if (--m_countdown <= 0)
            m_stationState = 7;
        break;
    case 7:
    case 14:
        m_countdown = m_acquireTicks;
        s.m_accelIndex = 0;
        s.m_gyroIndex = 0;
        m_progressMax = m_acquireTicks;
        m_progressPos = 0;
        m_strStationStatus = m_stationState == 7 ? "Pos0 - Adquiring" : "Pos180 - Adquiring";
        Refresh();
        ++m_stationState;
        break;
    case 8:
    case 15:
        --m_countdown;
        m_progressPos = m_acquireTicks - m_countdown;
        if (m_countdown <= 0)
            ++m_stationState;
        break;
    case 9:
    case 16: {
        const bool pos0 = m_stationState == 9;
        if (!TakeAcquisition(pos0 ? &m_meansPos0 : &m_meansPos180,
                             pos0 ? &m_rateNoisePos0 : &m_rateNoisePos180)) {
            StationAbandoned("Com Error");
            break;
        }
        m_stationState = pos0 ? 10 : 17;
        m_retries = 3;
        break;
    }
    case 13: {
        const int n = s.m_gyroIndex;
        m_turnSampleCount = n;
        m_meansTurn = Statistics(0, n - 1).means;
        if (--m_countdown <= 0)
            m_stationState = 14;
        break;
    }
    case 19:
        if (m_retries > 1) {
            --m_retries;
            m_stationState = 17;
        } else {
            m_stationState = 20;
        }
        break;
    case 20:
        ComputeStation();
        break;
    default:
        m_stationState = 0;
        break;
    }
}

void VORNM_Online::ComputeStation() {
    CKestrin& k = VornM().m_kestrin;
    VornLiveStream& s = *m_stream;
    const online_attitude::StationMeans& p0 = m_meansPos0;
    const online_attitude::StationMeans& p180 = m_meansPos180;

    // The turn device's own turn against the one the z gyro saw; a warning only.
    const Gyro_CAL cal =
        k.GetGyroCAL(CARTXYZ(m_meansTurn.gyroTemp[0], m_meansTurn.gyroTemp[1], m_meansTurn.gyroTemp[2]));
    const double turnAngle =
        std::fabs((m_meansTurn.rate[2] - (p0.rate[2] + p180.rate[2]) / 2.0) * cal.gain.value.z *
                  m_turnSampleCount / online_attitude::kSampleRate / 3600.0);
    const double rotorTurn = p180.rotor - p0.rotor;
    if (std::fabs(rotorTurn - turnAngle) > 10.0 && turnAngle < 270.0)
        Ui().ShowMessage("Warning", "Turn Device Error, please check Pos0 and Pos180",
                         UiServices::Icon::Warning);

    auto input = [&k](const online_attitude::StationMeans& m, const std::array<double, 3>& noise) {
        ESTACIONin in;
        const double t = m.accelTemp;
        in.acel = k.CalibrarAcel(CARTXYZ(m.accel[0], m.accel[1], m.accel[2]), CARTXYZ(t, t, t));
        in.gyro = k.CalibrarGyroSen(CARTXYZ(m.rate[0], m.rate[1], m.rate[2]), in.acel,
                                    CARTXYZ(m.gyroTemp[0], m.gyroTemp[1], m.gyroTemp[2]));
        in.gyroNoise = CARTXYZ(noise[0], noise[1], 0.0);
        in.indexAngle = m.rotor;
        return in;
    };
    const ESTACIONin a = input(p0, m_rateNoisePos0);
    const ESTACIONin b = input(p180, m_rateNoisePos180);
    ESTACIONout out = k.ProcesarEstacion(a, b, 100);
    if (k.m_azimuthAmbiguous && !k.m_useReferenceAzimuth) {
        Disarm(kStationTimer);
        double chosen = 0.0;
        while (m_host.ChooseAzimuth(k.m_candidateAzimuth1, k.m_candidateAzimuth2,
                                    "Select the most likely Azimuth: ", &chosen) != IdOk) {
        }
        k.m_referenceAzimuth = chosen;
        Arm(kStationTimer, kStationPeriodMs);
        k.m_useReferenceAzimuth = true;
        out = k.ProcesarEstacion(a, b, 100);
    }
    m_driftRate = {out.gyroBias.x, out.gyroBias.y, out.gyroBias.z, out.spare.x, out.spare.y, out.spare.z};

    const double rotorAngle = double(s.m_rotorAngle);
    m_attitude = online_attitude::ContinuousStart(k, out.pos, rotorAngle);
    const online_attitude::ShownAttitude shown = online_attitude::StationShown(k, out.pos, Options());
    m_stationTexts[0] = numbers::Format("%0.2f", shown.deviation);
    m_stationTexts[1] = numbers::Format("%0.2f", shown.azimuth);
    m_stationTexts[2] = numbers::Format("%0.2f", shown.highSide);
    m_stationTexts[3] = numbers::Format("%0.2f", shown.toolFace);
    m_lastStationQC = k.CalculaQC(out.azimuthUncertainty) * out.qc / 100.0;
    m_stationTexts[6] = numbers::Format("%0.1f", m_lastStationQC);
    m_stationTexts[4] = numbers::Format("%0.1f", online_attitude::ComQuality(s.m_rxBytes, m_tickCount));
    s.m_rxBytes = 0;
    m_tickCount = 0;
    m_stationTexts[5] = online_attitude::SignalQualityText(
        online_attitude::SignalNoise(m_rateNoisePos0, m_rateNoisePos180, m_acquireTicks));

    m_stationState = 0;
    m_progressPos = 0;
    m_strStationStatus = "Station Completed";
    online_report::GridRow row;
    row[1] = "STA";
    row[2] = m_host.Now().Format("%d-%m-%y, %H:%M:%S");
    row[3] = numbers::Format("%0.1f",
                             (p0.gyroTemp[0] + p0.gyroTemp[1] + p180.gyroTemp[0] + p180.gyroTemp[1]) / 4.0);
    for (size_t i = 0; i < 7; ++i)
        row[4 + i] = m_stationTexts[i];
    AppendGridRow(row);
    Refresh();
    Disarm(kStationTimer);
    EnableIds({kStationButton, kCmSampleButton, kStationX3Button, kSamplingButton, kPos0Button, kPos180Button,
               kTurnOnButton, kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStartJobButton,
               kAssemblyCalButton},
              true);
    SetCaption(kStationButton, "Start Station");

    m_movement = 0.0;
    m_cmTicks = 0;
    s.m_cmFrames = 0;
    k.m_accumulatedRotation = 0.0;
    m_bSaturated = false;
    m_bContinuousMode = true;
    m_strPrompt = "Continuous Mode ON";
}

void VORNM_Online::OnCmSample() {
    online_report::GridRow row;
    row[1] = "CM";
    row[2] = m_host.Now().Format("%d-%m-%y, %H:%M:%S");
    row[3] = numbers::Format("%0.1f", m_cmTemperature);
    row[4] = m_strDeviation;
    row[5] = m_strAzimuth;
    row[6] = m_strHighSide;
    row[7] = m_strToolFace;
    row[8] = numbers::Format("%0.1f", online_attitude::ComQuality(m_stream->m_rxBytes, m_tickCount));
    row[9] = numbers::Format("%0.1f", online_attitude::MovementQuality(m_movement));
    row[10] = numbers::Format("%0.1f", online_attitude::DecayedStationQuality(m_lastStationQC, m_cmTicks));
    AppendGridRow(row);
    Refresh();
}

// --- The online station grid ---

void VORNM_Online::LayoutGrid() {
    m_grid.assign(kGridHeadingRows, online_report::GridRow{});
    static const char* const kHeadings[2][online_report::kColumns] = {
        {"", "Type", "Time", "TEMP", "DEVI", "HAZI", "HSTF", "TF", "QUALITY CHECK  [%]", "QUALITY CHECK  [%]",
         "QUALITY CHECK  [%]"},
        {"", "STA/CM", "DD-MM-YY  HH:MM:SS", "[degC]", "[deg]", "[deg]", "[deg]", "[deg]", "COM", "SIG",
         "STA"}};
    for (size_t r = 0; r < 2; ++r)
        for (size_t c = 0; c < online_report::kColumns; ++c)
            m_grid[r][c] = kHeadings[r][c];
    m_gridCurrentRow = 0;
    m_gridTopRow = kGridHeadingRows;
    ShowGrid();
}

void VORNM_Online::AppendGridRow(online_report::GridRow row) {
    const int at = int(m_grid.size());
    row[0] = numbers::Format("%i", at - kGridHeadingRows + 1);
    m_grid.push_back(std::move(row));
    m_gridCurrentRow = at;
    if (at - 4 >= kGridHeadingRows)
        m_gridTopRow = at - 4;
    ShowGrid();
}

// --- The online survey report ---

bool VORNM_Online::WriteReportText(TextFileWriter& file, const std::string& textPath, const CTime& when) {
    online_report::Header h;
    h.date = when.Format("%d-%m-%y, %H:%M:%S");
    h.wellName = m_strWellName;
    const CKestrin& k = VornM().m_kestrin;
    h.latitude = k.GetLatitud();
    h.longitude = k.GetLongitud();
    h.toolSerial = m_strToolSerial;
    h.viduSerial = m_strViduSerial;
    h.calibrationDate = VornM().m_calibrationDateText;
    h.housingAngle = k.m_imuHousingAngle;
    h.housingDirection = k.m_imuHousingAxisAngle;
    h.dip = (m_host.ParameterInt(kParamVornConfiguration) & kDipOption) != 0;
    const std::vector<online_report::GridRow> rows(m_grid.begin() + kGridHeadingRows, m_grid.end());
    online_report::Write(file, h, rows,
                         [this](TextFileWriter& f) { return m_host.WriteVerificationPlaceholder(f) == 0; });
    file.Close();
    return m_host.CompleteVerificationCode(textPath) == 0;
}

std::unique_ptr<TextFileWriter> VORNM_Online::OpenReportFile(const std::string& filter,
                                                             const std::string& suffix) {
    const std::string folder = m_host.DataFolder();
    const std::string name =
        numbers::Format("VORNM_SN%03d_PELQM_SN%i", m_toolSerialNumber, m_viduSerial) + suffix;
    const std::string chosen =
        Ui().GetSaveFileName("Save As", proposedpath::Join(folder, name + ".pdf"), filter);
    if (chosen.empty())
        return nullptr;
    const std::string textPath = online_report::TextPathFor(chosen);
    auto file = std::make_unique<TextFileWriter>();
    if (!file->Open(textPath, "w")) {
        m_host.Messages().PostError(kReportNotOpenedCode, kCouldNotOpenFile, ": " + textPath);
        return nullptr;
    }
    m_strReportPath = textPath;
    m_strReportPdfPath = online_report::PdfPathFor(chosen);
    m_host.SetDataFolder(std::filesystem::path(textPath).parent_path().string());
    return file;
}

void VORNM_Online::OnExportReport() {
    ReadControls();
    if (int(m_grid.size()) <= kGridHeadingRows)
        return;
    const CTime now = m_host.Now();
    std::unique_ptr<TextFileWriter> file = OpenReportFile(
        online_report::kFilter, std::string(online_report::kNameSuffix) + now.Format("_%d-%m-%y"));
    if (!file)
        return;
    WriteReportText(*file, m_strReportPath, now);
    m_host.PrintReportToPdf(m_strReportPath, m_strReportPdfPath, online_report::kDocumentName);
    if (m_host.IsBasicUser())
        std::remove(m_strReportPath.c_str());
    const std::string& shown = m_host.IsUnlistedUserMode() ? m_strReportPath : m_strReportPdfPath;
    // Without a desktop opener the report is still on disk: the user must
    // learn where.
    if (!Ui().OpenFileForUser(shown))
        m_host.Messages().PostMessage(0, kReportWrittenTo, shown, "Message");
}

void VORNM_Online::SaveReportAfterLinkLoss() {
    if (int(m_grid.size()) <= kGridHeadingRows)
        return;
    const CTime now = m_host.Now();
    const std::string folder = m_host.DataFolder();
    const std::string path = proposedpath::Join(
        folder, online_report::DefaultName(m_toolSerialNumber, m_viduSerial, now) + ".txt");
    TextFileWriter file;
    if (!file.Open(path, "w")) {
        m_host.Messages().PostError(kReportNotOpenedCode, kCouldNotOpenFile, ": " + path);
        return;
    }
    if (!WriteReportText(file, path, now))
        return;
    m_strReportPath = path;
    m_host.Messages().AddMessage(kReportSavedCode, MessageKind::MESSAGE, kOnlineReportSaved, path, true, true,
                                 false, {});
}

int VORNM_Online::SolveAssemblyAxes(const std::array<assembly_axes::PositionRecord, 4>& positions) {
    const assembly_axes::Solution solution = assembly_axes::Solve(VornM().m_kestrin, positions);
    m_strAssemblyResult = solution.text;
    if (solution.error == 0) {
        m_sensorMisalignment = solution.sensor;
        m_housingMisalignment = solution.housing;
    }
    return solution.error;
}
