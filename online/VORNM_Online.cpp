#include "online/VORNM_Online.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/OnlineHost.h"
#include "platform/Clock.h"
#include "platform/DayCount.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/VornMSupply.h"
#include "toolmodel/xVORNM.h"
#include "transfer/SetLatitude.h"
#include "transfer/SetLongitude.h"

#include <cstdlib>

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
    m_turnTicks = 20;
    s.ResetOnOpen();
    m_dipOffset = (m_host.ParameterInt(kParamVornConfiguration) & kDipOption) ? -90.0 : 0.0;
    s.m_rotorWord = 0;
    m_settleTicks = 0;
    s.m_accelIndex = 0;
    s.m_gyroIndex = 0;
    m_turnSampleCount = 0;
    m_stationState = 0;
    m_jobState = 0;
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
    Refresh();
    m_host.Messages().PostError(kLinkLostCode, kReplyTimeout, kLinkLostText);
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
        m_strLatitude = numbers::Format("%0.4fdeg", double(value));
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
        m_strLongitude = numbers::Format("%0.4fdeg", double(value));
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
