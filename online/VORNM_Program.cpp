/*
 * Drives a dialog that reads a tool's clock, battery and configuration over a link, programs it,
 * resets its jobs, checks its rotor and transfers calibration pages. Long exchanges are cut into
 * steps on one timer, so the window stays responsive; m_step holds the running step and
 * m_afterSteps what follows it, which allows one sequence at a time. Handlers that start such work
 * therefore return when Busy(), disable the buttons, and enable them again in the continuation. A
 * missed reply during a read-out is carried in m_toolSilent to the code that ends it. Opening
 * starts from a separate status timer.
 */
#include "online/VORNM_Program.h"

#include "link/ConnectedTool.h"
#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/VornJobConfiguration.h"
#include "online/VornMProgramHost.h"
#include "online/VornMSctWriter.h"
#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xVORNM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace cmd = vornm_command;

constexpr int kMemoryCode = 1;
constexpr int kEraseQuestionCode = 211;
constexpr int kNoAnswerCode = 103;
constexpr int kReadCalCode = 554;
constexpr int kWriteCalCode = 552;

// The buttons switched off during work with the tool. Refresh is not among them and relies on the
// Busy() check; Read CAL and Write CAL are switched separately because they also depend on the
// module being powered.
constexpr int kToolButtons[] = {
    CVORNM_Program::kSendToToolButton, CVORNM_Program::kResetJobsButton, CVORNM_Program::kSynchronizeButton,
    CVORNM_Program::kTurnOnButton,     CVORNM_Program::kCheckPos0Button, CVORNM_Program::kCheckPos180Button,
};

} // namespace

// Returns the rotor's state, or -1 if no reply came, in which case *position is left untouched.
// One reply word carries both values: the count under kRotorCountMask and the state from bit 12
// up, shifted down so that it starts at 0. CheckPosition takes state 0 as the end of the turn.
int ReadRotorStatus(LinkSenders& senders, int* position) {
    const uint8_t data[3] = {1, 2, cmd::kSelectRotorState};
    uint8_t reply[cmd::kViduWordReply] = {0, 0};
    if (senders.SendVornCommand(cmd::kReadViduWord, 3, data, cmd::kViduWordReply, reply) == 0)
        return -1;
    const int word = ReplyWord(reply);
    *position = word & kRotorCountMask;
    return (word & kRotorStateMask) >> 12;
}

CVORNM_Program::CVORNM_Program(VornMProgramHost& host)
    : VornMDialog("VORN-M Program"), m_tools(host.Messages()), m_host(host) {
    SetCaption(kExitButton, "Exit");
    SetCaption(kCancelButton, "Cancelar");
    SetCaption(kSynchronizeButton, "Synchronize");
    SetCaption(kRefreshButton, "Refresh");
    SetCaption(kSendToToolButton, "Send to Tool");
    SetCaption(kResetJobsButton, "Reset Jobs");
    SetCaption(kTurnOnButton, "Turn ON");
    SetCaption(kCheckPos0Button, "Check Pos 0");
    SetCaption(kCheckPos180Button, "Check Pos 180");
    SetCaption(kReadCalButton, "Read CAL");
    SetCaption(kWriteCalButton, "Write CAL");
    SetCaption(kLowBatteryCheck, "Low BVolt");
    SetCaption(kRotorFailCheck, "Rotor Fail");
    SetCaption(kAccelErrorCheck, "Acel Error");
    SetCaption(kGyroErrorCheck, "Gyro Error");
}

CVORNM_Program::~CVORNM_Program() = default;

// Built anew for each use, so a step that runs later works with the port and senders the host has
// at that time.
VornMLink CVORNM_Program::Link() {
    return VornMLink{m_host.LinkPort(), m_host.GetClock(), m_host.Senders()};
}

// Creates the tool model on first use; the calibration handlers can thus rely on it. FinishOpening
// calls CreateTools again, so do not keep the reference from one opening to the next.
xVORNM& CVORNM_Program::VornM() {
    if (m_tools.m_vornM == nullptr) {
        m_tools.CreateTools();
        m_tools.SetVornMString();
    }
    return *m_tools.m_vornM;
}

void CVORNM_Program::PostLogged(const char* text) {
    m_host.Messages().LogMessage(kMemoryCode, kBlankText, text, "Message");
}

void CVORNM_Program::PostNoAnswer() {
    m_host.Messages().PostError(kNoAnswerCode, kReplyTimeout);
}

// --- Timers and steps ---

void CVORNM_Program::OnDueTimer(int id) {
    if (id == kStatusTimer)
        OnStatusTimer();
    else if (id == kStepTimer)
        OnStep();
}

// Calls step on each tick until it returns true, then runs the continuation once. The first call
// comes one period from now, not at once. A sequence still pending would be overwritten, so
// callers start one only when none is running or from the continuation of the last.
void CVORNM_Program::RunSteps(int periodMs, std::function<bool()> step, std::function<void()> then) {
    m_step = std::move(step);
    m_afterSteps = std::move(then);
    Arm(kStepTimer, periodMs);
}

// Runs the exchanges in order and calls then(true) after the last, or then(false) at the first
// that fails, skipping the rest. It starts within this call: a list without pauses is finished,
// and its continuation run, before the function returns.
void CVORNM_Program::RunExchanges(std::vector<Exchange> exchanges, std::function<void(bool ok)> then) {
    struct List {
        std::vector<Exchange> exchanges;
        size_t next = 0;
        bool ok = true;
    };
    // Shared, because the step and the continuation both need the list and both outlive this call.
    // Copies of the step also have to advance the same index.
    auto list = std::make_shared<List>(List{std::move(exchanges)});
    // Runs exchanges until one wants a pause; true once the list is over.
    auto step = [this, list] {
        while (list->next < list->exchanges.size()) {
            // The index moves on before the exchange runs, so the tick after a pause continues
            // with the next exchange and does not repeat this one.
            const Exchange& exchange = list->exchanges[list->next++];
            if (!exchange.run()) {
                list->ok = false;
                return true;
            }
            // The timer is armed again for each pause, as the lengths differ. A pause on the last
            // exchange is waited out too: the next tick finds the list at its end and returns
            // true.
            if (exchange.pauseMs > 0) {
                Arm(kStepTimer, exchange.pauseMs);
                return false;
            }
        }
        return true;
    };
    // Both members must be in place before the first call of step below, since a pause in it
    // leaves the rest to OnStep.
    m_step = step;
    m_afterSteps = [list, then = std::move(then)] {
        if (then)
            then(list->ok);
    };
    if (step())
        FinishSteps();
}

void CVORNM_Program::OnStep() {
    // A tick that finds no step stops the timer.
    if (!m_step) {
        Disarm(kStepTimer);
        return;
    }
    if (!m_step())
        return;
    FinishSteps();
}

// Clears both members before the continuation runs, because the continuation often starts the next
// sequence and fills them again; clearing afterwards would wipe that out. The local copy keeps the
// running continuation alive while its member is replaced.
void CVORNM_Program::FinishSteps() {
    Disarm(kStepTimer);
    m_step = nullptr;
    std::function<void()> then = std::move(m_afterSteps);
    m_afterSteps = nullptr;
    if (then)
        then();
}

// --- Control state ---

std::string CVORNM_Program::Text(int control) const {
    switch (control) {
    case kClockText:
        return m_strClock;
    case kBatteryText:
        return m_strBattery;
    case kCurrentText:
        return m_strCurrent;
    case kRemainingText:
        return m_strRemaining;
    case kInitialDelayEdit:
        return m_strInitialDelay;
    case kStationTimeEdit:
        return m_strStationTime;
    case kMoveWaitEdit:
        return m_strMoveWait;
    case kMaxJobTimeEdit:
        return m_strMaxJobTime;
    case kJobsText:
        return m_strJobs;
    case kSerialText:
        return m_strSerial;
    case kViduText:
        return m_strVidu;
    case kTurnText:
        return m_strTurn;
    case kMemoryText:
        return m_strMemory;
    case kHoursText:
        return m_strHours;
    case kTotalStationText:
        return m_strTotalStation;
    default:
        return {};
    }
}

void CVORNM_Program::DisableToolButtons() {
    for (int id : kToolButtons)
        Enable(id, false);
}

void CVORNM_Program::EnableToolButtons() {
    for (int id : kToolButtons)
        Enable(id, true);
    // Must follow the loop, which has just enabled this button with the others: in unlisted user
    // mode Send to Tool stays off.
    Enable(kSendToToolButton, !m_host.Context().IsUnlistedUserMode());
}

// --- Opening and the status timer ---

bool CVORNM_Program::OnInitDialog() {
    Open();
    return true;
}

// Brings the dialog back to its starting state, dropping steps and texts left from an earlier
// opening. Nothing is asked of the tool here; the status timer does that, so the window need not
// wait for the link to come up.
void CVORNM_Program::Open() {
    DisarmAll();
    m_step = nullptr;
    m_afterSteps = nullptr;
    m_strSerial = m_strJobs = m_strHours = m_strMemory = " ";
    m_strClock.clear();
    m_strBattery.clear();
    m_strCurrent.clear();
    m_strRemaining.clear();
    m_strInitialDelay = m_strMaxJobTime = m_strStationTime = m_strTotalStation = m_strMoveWait = "-";
    m_strVidu.clear();
    m_strTurn.clear();
    m_bViduPowered = false;
    SetCaption(kTurnOnButton, "Turn ON");
    m_progress = 0;
    DisableToolButtons();
    Show(kReadCalButton, m_bCalCommandsEnabled);
    Show(kWriteCalButton, m_bCalCommandsEnabled);
    Enable(kReadCalButton, false);
    Enable(kWriteCalButton, false);
    UpdateWindow();
    Arm(kStatusTimer, kStatusDelayMs);
}

void CVORNM_Program::OnStatusTimer() {
    // The timer would repeat, so it is stopped first and the opening sequence runs once.
    Disarm(kStatusTimer);
    Refresh([this] {
        ShowJobs();
        // A tool that did not answer the first read-out would leave every
        // read below to wait out its reply as well.
        if (m_toolSilent) {
            FinishOpening();
            return;
        }
        VornMLink link = Link();
        uint8_t serial = 0;
        ReadToolByte(link, vornm_address::kSerialPrime, &serial);
        // Both reads write into the same byte, so the serial shown is that of the second. A 7
        // appears as "007".
        ReadToolByte(link, vornm_address::kSerialNumber, &serial);
        m_strSerial = numbers::Format(" VORNM SN: %03d", serial);
        // Puts the module in the state that the flag and the Turn ON caption claim.
        Send(cmd::kViduOff);
        m_bViduPowered = false;
        uint8_t references[cmd::kRotorReferencesReply];
        // The reply holds the Pos 0 reference at byte 0 and the Pos 180 reference at byte 4.
        // Without a reply the former values stay, and CheckPosition compares with those.
        if (Ask(cmd::kRotorReferences, {}, references, cmd::kRotorReferencesReply)) {
            m_pos0Reference = ReplyWord(references);
            m_pos180Reference = ReplyWord(references + 4);
        }
        Show(kReadCalButton, m_bCalCommandsEnabled);
        Show(kWriteCalButton, m_bCalCommandsEnabled);
        UpdateWindow();
        // The buttons come on once the second read-out is in: a click while
        // it runs would find the dialog busy.
        Refresh([this] { FinishOpening(); });
    });
}

// Reached after a silent tool as well as after a full read-out, so the operator has the buttons to
// try again.
void CVORNM_Program::FinishOpening() {
    m_tools.CreateTools();
    m_tools.SetVornMString();
    EnableToolButtons();
    UpdateWindow();
}

// Works from the job count and directory of the host's tool object, so a changed count must be
// stored there before this is called.
void CVORNM_Program::ShowJobs() {
    const vornm_program_text::Jobs texts =
        vornm_program_text::JobTexts(m_host.Tool().m_jobCount, m_host.Tool().JobDirectory());
    m_strJobs = texts.jobs;
    m_strMemory = texts.memory;
    m_strHours = texts.hours;
}

// --- Clock, battery, configuration ---

void CVORNM_Program::OnRefresh() {
    if (Busy())
        return;
    DisableToolButtons();
    UpdateWindow();
    Refresh([this] {
        EnableToolButtons();
        UpdateWindow();
    });
}

// Reads clock, battery and configuration in that order. The continuation runs after a silent tool
// too, so callers can enable their buttons in it; one that must know the outcome looks at
// m_toolSilent, as OnStatusTimer does. The error is posted once, at the end, however the read-out
// stopped.
void CVORNM_Program::Refresh(std::function<void()> then) {
    m_toolSilent = false;
    // The first read the tool leaves unanswered ends the read-out: each
    // further one would wait out its reply too, and the dialog would sit
    // busy for over a minute. What was not read shows "-".
    auto finish = [this, then = std::move(then)] {
        if (m_toolSilent)
            PostNoAnswer();
        UpdateWindow();
        if (then)
            then();
    };
    auto unread = [this] {
        m_strInitialDelay = m_strMaxJobTime = m_strStationTime = m_strTotalStation = m_strMoveWait = "-";
    };
    if (!ReadToolClock()) {
        // ReadBattery does not run on this path, so its texts are set to dashes here.
        m_strBattery = m_strCurrent = m_strRemaining = "-";
        unread();
        finish();
        return;
    }
    ReadBattery([this, finish, unread] {
        if (m_toolSilent) {
            unread();
            finish();
            return;
        }
        ReadConfiguration(finish);
    });
}

bool CVORNM_Program::ReadToolClock() {
    // Drops bytes still waiting in the port, which would otherwise be taken for the start of the
    // clock reply.
    m_host.LinkPort().Purge();
    uint8_t clock[cmd::kClockReply];
    const bool answered = Ask(cmd::kReadClock, {}, clock, cmd::kClockReply);
    if (answered)
        m_strClock = vornm_program_text::ClockText(std::span<const uint8_t, 6>(clock, 6));
    else
        m_strClock = "-";
    // Combined with the old value, so a clock that answers does not hide an earlier miss; Refresh
    // is what resets the flag.
    m_toolSilent = m_toolSilent || !answered;
    UpdateWindow();
    return answered;
}

// Collects kBatteryRequests samples, one a tick, and makes the texts from them. If the tool falls
// silent, the texts are made from the samples so far, which may be none.
void CVORNM_Program::ReadBattery(std::function<void()> then) {
    m_supplyCounts.clear();
    m_stepCount = 0;
    RunSteps(
        kBatteryStepMs,
        [this] {
            Port& port = m_host.LinkPort();
            // Checked before asking, so that a port already gone does not cost the wait for a
            // reply.
            if (port.DeviceGone()) {
                m_toolSilent = true;
                return true;
            }
            port.Purge();
            uint8_t reply[cmd::kBatteryStatusReply];
            if (!Ask(cmd::kBatteryStatus, {}, reply, cmd::kBatteryStatusReply)) {
                m_toolSilent = true;
                return true;
            }
            // A sample is the pair of words at bytes 0 and 6 of the reply.
            m_supplyCounts.emplace_back(ReplyWord(reply), ReplyWord(reply + 6));
            return ++m_stepCount >= kBatteryRequests;
        },
        [this, then] {
            const vornm_program_text::Battery texts = vornm_program_text::BatteryTexts(m_supplyCounts);
            m_strBattery = texts.battery;
            m_strCurrent = texts.current;
            m_strRemaining = texts.remaining;
            UpdateWindow();
            if (then)
                then();
        });
}

// Reads the configuration one value a tick and shows each as it arrives. It is used by Refresh
// and, after programming, to show what the tool really holds, so it overwrites the texts the
// operator typed.
void CVORNM_Program::ReadConfiguration(std::function<void()> then) {
    // The dashes stay up while the tool settles, so that the operator sees
    // the values come back from the tool.
    m_strInitialDelay = m_strMaxJobTime = m_strStationTime = m_strTotalStation = m_strMoveWait = "-";
    UpdateWindow();
    // Paints at once, so the dashes are seen even if the values follow quickly.
    if (HasWindow())
        Window()->repaint();
    // One read a tick; the first read that gets no answer ends the
    // read-out and leaves the fields not read at "-".
    auto word = [this](uint16_t address, int* value) {
        VornMLink link = Link();
        return !ReadToolWord(link, address, value); // true there is a failed read
    };
    auto byte = [this](uint16_t address, int* value) {
        VornMLink link = Link();
        uint8_t read = 0;
        const bool answered = !ReadToolByte(link, address, &read); // true there is a failed read
        *value = read;
        return answered;
    };
    // Wraps a read as an exchange: a missed reply sets m_toolSilent and ends the list, an answer
    // refreshes the window and waits kReadStepMs before the next.
    auto shown = [this](auto read) {
        return Exchange{[this, read] {
                            if (!read()) {
                                m_toolSilent = true;
                                return false;
                            }
                            UpdateWindow();
                            return true;
                        },
                        kReadStepMs};
    };
    // The first entry does nothing but succeed; it is there for its pause, which gives the tool
    // time to settle.
    std::vector<Exchange> exchanges = {
        {[] { return true; }, kConfigurationPauseMs},
        shown([this, word] {
            int value = 0;
            if (!word(VornJobConfiguration::kInitialDelay, &value))
                return false;
            m_strInitialDelay = numbers::Format("%i", value);
            return true;
        }),
        shown([this, word] {
            int value = 0;
            if (!word(VornJobConfiguration::kMaxJobMinutes, &value))
                return false;
            // The word is divided by 60 and shown with one decimal, so 90 reads "1.5".
            m_strMaxJobTime = numbers::Format("%0.1f", value / 60.0);
            return true;
        }),
        shown([this, byte] {
            int station = 0;
            if (!byte(VornJobConfiguration::kStationTime, &station))
                return false;
            m_strStationTime = numbers::Format("%i", station);
            // The total is worked out from the station time and not read from the tool;
            // OnKillFocusStationTime uses the same function, so both show the same figure.
            m_strTotalStation = numbers::Format("%i", VornJobConfiguration::TotalStationTime(station));
            return true;
        }),
        shown([this, byte] {
            int value = 0;
            if (!byte(VornJobConfiguration::kMoveWait, &value))
                return false;
            // The tool's byte counts in units of four: a stored 5 is shown as 20.
            m_strMoveWait = numbers::Format("%i", value * 4);
            return true;
        }),
        shown([this, word] {
            int mask = 0;
            if (!word(VornJobConfiguration::kErrorMask, &mask))
                return false;
            const VornJobConfiguration::Flags flags = VornJobConfiguration::FlagsOf(uint16_t(mask));
            m_bLowBattery = flags.lowBattery;
            m_bRotorFail = flags.rotorFail;
            m_bAccelError = flags.accelError;
            m_bGyroError = flags.gyroError;
            return true;
        }),
    };
    // Nothing is read after the last value, so its pause would only delay the continuation.
    exchanges.back().pauseMs = 0;
    // The result is ignored because a failed read has already set m_toolSilent.
    RunExchanges(std::move(exchanges), [then = std::move(then)](bool) {
        if (then)
            then();
    });
}

// --- Programming ---

void CVORNM_Program::OnSendToTool() {
    if (Busy())
        return;
    // Brings the typed texts and check boxes into the members from which the configuration is
    // built next.
    ReadControls();
    const VornJobConfiguration::Texts texts{m_strInitialDelay, m_strMaxJobTime, m_strStationTime,
                                            m_strMoveWait};
    const VornJobConfiguration::Flags flags{m_bLowBattery, m_bRotorFail, m_bAccelError, m_bGyroError};
    std::string refused;
    const std::optional<VornJobConfiguration> config =
        VornJobConfiguration::FromTexts(texts, flags, &refused);
    // Nothing goes to the tool unless every entry is a number.
    if (!config) {
        Ui().ShowMessage("Warning", refused, UiServices::Icon::Warning);
        return;
    }
    DisableToolButtons();
    UpdateWindow();
    std::vector<Exchange> exchanges;
    // Each write is one exchange of a single byte, with address and value captured by copy because
    // config is gone by the time the later ones run.
    for (const std::pair<uint16_t, uint8_t>& write : config->Writes())
        exchanges.push_back({[this, address = write.first, value = write.second] {
                                 VornMLink link = Link();
                                 return !WriteToolByte(link, address, value);
                             },
                             kWriteGapMs});
    // Sent after the last write; if a write fails, the list ends before it and this command is not
    // sent.
    exchanges.push_back({[this] { return Send(cmd::kCloseStep); }, 0});
    // The first write the tool does not take ends the programming: what is
    // read back then shows the operator what the tool holds.
    RunExchanges(std::move(exchanges), [this](bool ok) {
        if (ok)
            PostLogged("VORN-M Programmed");
        else
            PostNoAnswer();
        // The read-back follows success and failure alike, and the buttons stay off until it is
        // done.
        ReadConfiguration([this] {
            EnableToolButtons();
            UpdateWindow();
        });
    });
}

void CVORNM_Program::OnKillFocusStationTime() {
    ReadControls();
    const std::optional<int> station = VornJobConfiguration::StationTimeOf(m_strStationTime);
    // A text that is no number stays for the operator to mend; Send to Tool
    // refuses it.
    if (!station)
        return;
    // The field is rewritten from the parsed number, so it shows the value that the total below is
    // worked out from.
    m_strStationTime = numbers::Format("%i", *station);
    m_strTotalStation = numbers::Format("%i", VornJobConfiguration::TotalStationTime(*station));
    UpdateWindow();
}

std::vector<CVORNM_Program::Exchange> CVORNM_Program::SynchronizeExchanges() {
    // Reports success even if the tool did not take the clock; the outcome goes to m_clockSet for
    // readBack to report. OnResetJobs puts these exchanges first in its list, so a failed clock
    // setting does not stop the reset.
    auto set = [this] {
        // The time is taken when the exchange runs, not when the list is made, so it is as fresh
        // as possible.
        const CTime now = m_host.Now();
        m_host.LinkPort().Purge();
        // Six bytes from seconds up to year; the year goes as its distance from 2000 so that it
        // fits a byte, 2031 as 31.
        m_clockSet = Send(cmd::kSetClock,
                          {uint8_t(now.GetSecond()), uint8_t(now.GetMinute()), uint8_t(now.GetHour()),
                           uint8_t(now.GetDay()), uint8_t(now.GetMonth()), uint8_t(now.GetYear() - 2000)});
        return true;
    };
    // A clock the tool did not take is reported, and what it holds read back.
    auto readBack = [this] {
        if (m_clockSet)
            PostLogged("VORN-M RTC synchronized");
        else
            PostNoAnswer();
        ReadToolClock();
        return true;
    };
    return {{set, kClockSetPauseMs}, {readBack, 0}};
}

void CVORNM_Program::OnSynchronize() {
    if (Busy())
        return;
    DisableToolButtons();
    UpdateWindow();
    RunExchanges(SynchronizeExchanges(), [this](bool) {
        EnableToolButtons();
        UpdateWindow();
    });
}

void CVORNM_Program::OnResetJobs() {
    if (Busy())
        return;
    // The question is asked only if jobs are recorded, and an answer of 0 leaves before buttons or
    // tool are touched.
    if (m_host.Tool().m_jobCount > 0 &&
        m_host.Messages().AskQuestionUnlogged(kEraseQuestionCode, kEraseRecordedData, {}, "Warning") == 0)
        return;
    DisableToolButtons();
    UpdateWindow();
    // The order is clock, reset, close step, then zeros to the cleared addresses. The first
    // failure after the clock exchanges ends the list, so the addresses are not cleared unless the
    // reset was taken.
    std::vector<Exchange> exchanges = SynchronizeExchanges();
    exchanges.push_back({[this] { return Send(cmd::kResetJobs); }, kResetPauseMs});
    exchanges.push_back({[this] { return Send(cmd::kCloseStep); }, kCloseStepPauseMs});
    for (uint16_t address : VornJobConfiguration::kCleared)
        exchanges.push_back({[this, address] {
                                 VornMLink link = Link();
                                 return !WriteToolByte(link, address, 0);
                             },
                             kClearGapMs});
    RunExchanges(std::move(exchanges), [this](bool ok) {
        // A reset the tool did not take leaves its jobs where they were.
        if (ok) {
            // Must come before ShowJobs, which makes its texts from this count.
            m_host.Tool().SetJobCount(0);
            PostLogged("VORN-M Reset FAT");
            ShowJobs();
        } else {
            PostNoAnswer();
        }
        EnableToolButtons();
        UpdateWindow();
    });
}

// --- The VIDU-M and its turn device ---

void CVORNM_Program::OnTurnOn() {
    if (Busy())
        return;
    m_strVidu = "Powering...";
    DisableToolButtons();
    UpdateWindow();
    // The same button turns the module off when it is on. This branch needs no detection, so it
    // goes straight to a new read-out.
    if (m_bViduPowered) {
        Send(cmd::kViduOff);
        SetCaption(kTurnOnButton, "Turn ON");
        m_bViduPowered = false;
        m_strVidu = "-";
        Enable(kReadCalButton, false);
        Enable(kWriteCalButton, false);
        UpdateWindow();
        Refresh([this] {
            EnableToolButtons();
            UpdateWindow();
        });
        return;
    }
    Send(cmd::kViduOn, {1});
    m_stepCount = 0;
    // Waits for the first bytes from the module, up to kPowerSteps ticks. The bytes are not read
    // here, and a timeout leads to FinishTurnOn as well, where DetectVidu decides whether a module
    // is there.
    RunSteps(
        kPowerStepMs,
        [this] {
            Port& port = m_host.LinkPort();
            return port.DeviceGone() || port.BytesInQueue() > 0 || ++m_stepCount >= kPowerSteps;
        },
        [this] { FinishTurnOn(); });
}

// Without a serial the powered flag stays false and the caption stays Turn ON, so the next click
// tries to power up again.
void CVORNM_Program::FinishTurnOn() {
    const std::optional<int> serial = DetectVidu(m_strVidu);
    if (!serial) {
        EnableToolButtons();
        UpdateWindow();
        return;
    }
    SetCaption(kTurnOnButton, "Turn OFF");
    m_strVidu = numbers::Format("VIDU-M SN: %i", *serial);
    m_bViduPowered = true;
    Enable(kReadCalButton, true);
    Enable(kWriteCalButton, true);
    UpdateWindow();
    // The read-out is repeated so that the battery and current shown were measured with the module
    // on.
    Refresh([this] {
        EnableToolButtons();
        UpdateWindow();
    });
}

void CVORNM_Program::OnCheckPos0() {
    CheckPosition(cmd::kTargetPos0, m_pos0Reference, "Pos 0");
}

void CVORNM_Program::OnCheckPos180() {
    CheckPosition(cmd::kTargetPos180, m_pos180Reference, "Pos 180");
}

// Starts a turn and polls the rotor until it reports state 0 or kPolls polls have passed. The
// check passes if the last position read lies within kPositionTolerance of the reference, the
// limit included. The name is kept as a pointer until the end, so it must be a string that lasts,
// such as the literals the two callers pass.
void CVORNM_Program::CheckPosition(uint8_t target, int reference, const char* name) {
    if (Busy())
        return;
    ReadControls();
    m_strTurn = "Turning...";
    DisableToolButtons();
    UpdateWindow();
    Send(cmd::kTurnRotor, {target});
    m_progress = 0;
    m_progressMax = kPolls;
    m_stepCount = 0;
    // Stays empty until a poll is answered, which keeps "no position" apart from a position of 0.
    auto position = std::make_shared<std::optional<int>>();
    RunSteps(
        kPollStepMs,
        [this, position] {
            if (m_host.LinkPort().DeviceGone())
                return true;
            int at = 0;
            const int status = ReadRotorStatus(m_host.Senders(), &at);
            // Stored before the test for state 0, so the final position is the one judged. An
            // unanswered poll keeps the earlier position and still counts towards the limit.
            if (status >= 0)
                *position = at;
            if (status == 0)
                return true;
            ++m_progress;
            UpdateWindow();
            return ++m_stepCount >= kPolls;
        },
        [this, position, reference, name] {
            // Fills the bar, as the rotor may have arrived well before the last poll.
            m_progress = kPolls;
            // No answered poll is no position: the check fails.
            const bool pass = position->has_value() && std::abs(**position - reference) <= kPositionTolerance;
            m_strTurn = std::string(name) + (pass ? " OK" : " Fail");
            EnableToolButtons();
            UpdateWindow();
        });
}

// --- Exit ---

void CVORNM_Program::OnOK() {
    // Leaving by Exit hides the calibration buttons at the next opening; leaving by Cancel keeps
    // the flag. Both drop a running sequence without its continuation, so no later tick works on a
    // closed dialog.
    m_bCalCommandsEnabled = false;
    DisarmAll();
    m_step = nullptr;
    m_afterSteps = nullptr;
    EndDialog(IdOk);
}

void CVORNM_Program::OnCancel() {
    DisarmAll();
    m_step = nullptr;
    m_afterSteps = nullptr;
    EndDialog(IdCancel);
}

// --- Calibration transfer ---

std::string CVORNM_Program::OpenCalibrationSaveFile(const std::string& defaultName,
                                                    const std::string& filter) {
    return Ui().GetSaveFileName("Save As", proposedpath::Join(m_host.Context().OutputFolder(), defaultName),
                                filter, "sct");
}

void CVORNM_Program::OnReadCalibration() {
    if (Busy())
        return;
    DisableToolButtons();
    Enable(kReadCalButton, false);
    Enable(kWriteCalButton, false);
    UpdateWindow();
    // Page and status are shared because the step is called here once and then copied into
    // RunSteps; the copies must go on from the same page.
    auto page = std::make_shared<int>(0);
    auto status = std::make_shared<VornCalibrationImage::Status>(VornCalibrationImage::Status::Ok);
    // One page a tick; page 0 tells how many follow.
    auto step = [this, page, status] {
        VornMLink link = Link();
        uint8_t reply[cmd::kCalibrationPageReply];
        // The page read returns true for a failure. The status set here makes SaveCalibration
        // report it and save nothing.
        if (link.port.DeviceGone() || ReadCalibrationPage(link, uint8_t(*page), reply)) {
            *status = VornCalibrationImage::Status::LinkFailed;
            return true;
        }
        if (*page == 0) {
            *status = m_image.TakeFirstPage(reply);
            if (*status != VornCalibrationImage::Status::Ok)
                return true;
        } else {
            m_image.TakePage(*page, reply);
        }
        // The number is raised before the comparison: with three pages, reading page 2 makes it 3
        // and ends the sequence.
        return ++*page >= m_image.PageCount();
    };
    auto done = [this, status] {
        SaveCalibration(*status);
        EnableToolButtons();
        Enable(kReadCalButton, m_bViduPowered);
        Enable(kWriteCalButton, m_bViduPowered);
        UpdateWindow();
    };
    // The first page is read within the click, so a failure there ends the work without starting
    // the timer.
    if (step())
        done();
    else
        RunSteps(kReadStepMs, step, done);
}

void CVORNM_Program::SaveCalibration(VornCalibrationImage::Status status) {
    xVORNM& tool = VornM();
    // A page that did not come, a length no image has or a block the tool
    // model refuses: nothing is saved that would pass for the calibration.
    if (status != VornCalibrationImage::Status::Ok) {
        m_host.Messages().PostErrorAndShow(kReadCalCode, kCalibrationLoadError, {}, "Message");
        return;
    }
    tool.m_calBlock = m_image.Block();
    // A value that is no number would go into the file as a word that no
    // reader (Write CAL among them) takes.
    const bool finite = std::all_of(tool.m_calBlock.begin(), tool.m_calBlock.end(),
                                    [](double v) { return std::isfinite(v); });
    // The test for finite values comes first, so a block with a bad number is not given to the
    // tool model to load.
    if (!finite || !tool.LoadCalibrationBlock().Ok()) {
        m_host.Messages().PostErrorAndShow(kReadCalCode, kCalibrationLoadError, {}, "Message");
        return;
    }
    std::string date = tool.m_calibrationDateText;
    // Slashes would be taken for folders in the proposed name. A text of "1 / 2 / 3" first becomes
    // "1 _ 2 _ 3" and then, without its blanks, "1_2_3".
    std::replace(date.begin(), date.end(), '/', '_');
    date.erase(std::remove(date.begin(), date.end(), ' '), date.end());
    const std::string name = numbers::Format("PELQM_SN%i_", tool.m_serialNumber) + date;
    const std::string path = OpenCalibrationSaveFile(name, "VIDU-M Calibration File (*.sct *.SCT)");
    if (path.empty())
        return;
    // Half a calibration file must not stay behind to be written into a tool,
    // nor an earlier one be lost to a failed save.
    OutputFile file;
    // The folder is remembered only after the file was opened, written and finished; a failure at
    // one of these steps skips the rest and is reported with its reason.
    if (file.Open(path) && file.Write(VornMSctText(tool)) && file.Finish())
        m_host.Context().SetOutputFolder(proposedpath::FolderOf(path));
    else
        m_host.Messages().PostError(kReadCalCode, kCouldNotOpenFile,
                                    ": " + path + " (" + file.Failure() + ")");
    UpdateWindow();
}

void CVORNM_Program::OnWriteCalibration() {
    if (Busy())
        return;
    const std::string path = Ui().GetOpenFileName("Open", m_host.Context().CalibrationsFolder(),
                                                  "GYRO correction table (*.sct *.SCT)");
    if (path.empty())
        return;
    std::string failure;
    std::FILE* file = inputfile::OpenStream(path, "r", CTOOLS::kMaxCalibrationFileBytes, &failure);
    if (file == nullptr) {
        m_host.Messages().PostError(kWriteCalCode, kCouldNotOpenFile, inputfile::Said(path, failure));
        return;
    }
    m_host.Context().SetCalibrationsFolder(proposedpath::FolderOf(path));
    // Called for its effect: the model must exist before the file is read into it and its block is
    // used below.
    VornM();
    const int32_t values = m_tools.ReadVornMCalibration(file);
    // The count is checked before SetBlock, which prepares the pages to send; nothing has gone to
    // the tool if either refuses.
    if (values < 1 || values > VornCalibrationImage::kMaxValues ||
        !m_image.SetBlock(m_tools.m_vornM->m_calBlock)) {
        m_host.Messages().PostError(kWriteCalCode, kCouldNotOpenFile,
                                    inputfile::Said(path, CTOOLS::kNoCalibrationTable));
        return;
    }
    DisableToolButtons();
    Enable(kReadCalButton, false);
    Enable(kWriteCalButton, false);
    UpdateWindow();
    auto page = std::make_shared<int>(0);
    auto failed = std::make_shared<bool>(false);
    // Other sequences use this counter too, so it has to start from 0 here.
    m_stepCount = 0;
    // The first attempt goes at once; every further one, and the next page,
    // 100 ms after the last.
    auto step = [this, page, failed] {
        VornMLink link = Link();
        if (!link.port.DeviceGone() && WriteCalibrationPage(link, uint8_t(*page), m_image.Page(*page))) {
            // A page taken clears the count, so each page has its own kPageAttempts tries.
            m_stepCount = 0;
            return ++*page >= m_image.PageCount();
        }
        // A lost port ends the transfer at once. Otherwise the page number is unchanged and the
        // next tick sends the same page again, until the failures reach kPageAttempts.
        if (link.port.DeviceGone() || ++m_stepCount >= kPageAttempts) {
            *failed = true;
            return true;
        }
        return false;
    };
    auto done = [this, page, failed] {
        // The page number equals the number of pages the tool has taken: if page 2 fails, pages 0
        // and 1 are already in it and the warning is added. If page 0 fails, none was accepted.
        if (*failed) {
            // Pages already taken leave the tool with a calibration of two halves.
            const std::string extra =
                *page > 0 ? "\nThe calibration in the tool is now incomplete: write the calibration again."
                          : std::string();
            m_host.Messages().PostErrorAndShow(kWriteCalCode, kCalibrationLoadError, extra, "Message");
        } else {
            m_host.Messages().LogAndShowMessage(kWriteCalCode, kCalibrationLoaded, {}, "Message");
        }
        EnableToolButtons();
        // The buttons return only if the module is powered, as after a read.
        Enable(kReadCalButton, m_bViduPowered);
        Enable(kWriteCalButton, m_bViduPowered);
        UpdateWindow();
    };
    if (step())
        done();
    else
        RunSteps(kPageStepMs, step, done);
}
