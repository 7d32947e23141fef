// The online job start: the tool's self-test, its initial delay and the
// heartbeat of a logging job, one step a second.
#include "online/VORNM_Online.h"

#include "link/Port.h"
#include "online/OnlineHost.h"
#include "online/VornMLink.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace {

// One tick a second, so the tick counters of StepJobStart read directly as seconds in the limits
// and the status texts.
constexpr int kJobPeriodMs = 1000;
// Every wait for a reply lasts at least this long, so that an initial delay
// read as 0 still gives up instead of waiting for ever.
constexpr int kMinReplyWait = 10;

// Turns the code byte of an E0 reply into the status text. Null means the code has no text here;
// StepJobStart then leaves the status line as it is, but still ends the start.
const char* SelfTestFailure(uint8_t code) {
    switch (code) {
    case 1:
        return "Error: FAT FULL";
    case 2:
        return "Error: MEM FULL";
    case 4:
        return "Error: Low Battery";
    case 6:
        return "Error: High Voltage in Battery";
    case 10:
        return "Error: High Current";
    case 133:
        return "Error: Turn Device Failed";
    case 134:
        return "Error: Acelerometer Failed";
    case 135:
        return "Error: Gyroscope Failed";
    case 207:
        return "Error: STOP CODE";
    default:
        return nullptr;
    }
}

} // namespace

// A toggle on m_jobState: 0 starts a job, any other value stops it, whether it is still waiting
// for the self-test or already logging.
void VORNM_Online::OnStartJob() {
    if (!m_bJobStartFirmware) {
        Ui().ShowMessage("Warning", "Requires Firmware version 1.5 or newer.", UiServices::Icon::Warning);
        return;
    }
    if (m_jobState == 0) {
        SetCaption(kStartJobButton, "Stop JOB");
        EnableIds({kSamplingButton, kPos0Button, kPos180Button, kAssemblyCalButton, kTurnOnButton,
                   kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton, kCmSampleButton,
                   kStationX3Button},
                  false);
        m_jobState = 1;
        m_bContinuousMode = false;
        // OnSampling toggles, so it is called only while the stream runs. The stream must be off
        // before the job steps read their two-byte replies straight from the port.
        if (Sampling())
            OnSampling();
        Disarm(kStreamTimer);
        // The first step runs at once and may already end the start if the device is gone. Arming
        // the timer regardless would leave it ticking with no job.
        StepJobStart();
        if (m_jobState != 0)
            Arm(kJobTimer, kJobPeriodMs);
    } else {
        Disarm(kJobTimer);
        StopSampleStream(m_host.Senders());
        m_progressPos = 0;
        m_jobState = 0;
        SetCaption(kStartJobButton, "Start JOB");
        m_strStationStatus = "JOB stopped";
        EnableIds({kSamplingButton, kPos0Button, kAssemblyCalButton, kPos180Button, kTurnOnButton,
                   kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton,
                   kStationX3Button},
                  true);
        Arm(kStreamTimer, kStreamPeriodMs);
        OnSampling();
    }
    Refresh();
}

// Ends a start or a running job from within the steps and brings the live stream back. The caller
// sets the status text first, as this leaves it alone.
void VORNM_Online::EndJobStart() {
    Disarm(kJobTimer);
    m_jobState = 0;
    m_progressPos = 0;
    SetCaption(kStartJobButton, "Start JOB");
    EnableIds({kSamplingButton, kPos0Button, kAssemblyCalButton, kPos180Button, kTurnOnButton,
               kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton, kStationX3Button},
              true);
    Arm(kStreamTimer, kStreamPeriodMs);
    // Guards the toggle: a call while sampling would stop the stream.
    if (!Sampling())
        OnSampling();
    Refresh();
}

// Never waits: with fewer than two bytes queued it takes nothing, so a half-arrived reply stays
// whole for the next tick.
bool VORNM_Online::ReadJobReply(uint8_t reply[2]) {
    Port& port = m_host.LinkPort();
    if (port.BytesInQueue() < 2)
        return false;
    return port.Read(reply, 2) == 2;
}

// One tick of the job machine. m_countdown changes its role with the state: it counts down in 2,
// counts up in 4, holds the limit for m_jobTicks in 6, and in 7 counts the seconds since the last
// heartbeat.
void VORNM_Online::StepJobStart() {
    Port& port = m_host.LinkPort();
    if (m_jobState != 0 && port.DeviceGone()) {
        m_strStationStatus = "Com Error";
        EndJobStart();
        return;
    }
    uint8_t reply[2] = {0, 0};
    switch (m_jobState) {
    case 0:
        Disarm(kJobTimer);
        break;
    case 1:
        m_progressMax = 10;
        m_progressPos = 0;
        m_strStationStatus = "Starting JOB";
        m_strPrompt = "Station required";
        ClearRunTexts();
        m_strDeviation = "-";
        m_strHighSide = "-";
        Refresh();
        // Two ticks run this down and the third sends the command, about three seconds after the
        // button.
        m_countdown = 2;
        m_jobState = 2;
        break;
    case 2:
        if (--m_countdown <= 0)
            m_jobState = 3;
        break;
    case 3:
        Send(vornm_command::kStartJob);
        m_strStationStatus = "SelfTest in progress";
        m_strJobStart = m_host.Now().Format("%d-%m-%y, %H:%M:%S");
        m_countdown = 0;
        // The same limit as the timeout test in state 4, so the bar fills as the wait expires. A
        // delay of 60 gives 55 ticks; a delay of 12 gives 7, raised to 10.
        m_progressMax = std::max(m_initialDelay - 5, kMinReplyWait);
        m_progressPos = 0;
        Refresh();
        m_jobState = 4;
        break;
    case 4:
        m_progressPos = ++m_countdown;
        if (ReadJobReply(reply)) {
            // E0 carries a failure code in its second byte and ends the start; A0 A0 is a pass.
            // Any other pair is dropped and the wait goes on.
            if (reply[0] == 0xE0) {
                if (const char* text = SelfTestFailure(reply[1]))
                    m_strStationStatus = text;
                EndJobStart();
                return;
            }
            if (reply[0] == 0xA0 && reply[1] == 0xA0) {
                // State 6 accepts any pair that begins with A0, so a second A0 A0 left in the
                // queue would be taken for the start of job 161.
                port.Purge();
                m_jobState = 5;
                Refresh();
                break;
            }
        }
        // Silence is not a failure yet: state 6 still gets ten ticks to see the log start.
        if (m_countdown >= std::max(m_initialDelay - 5, kMinReplyWait)) {
            m_strStationStatus = "SelfTest ?? - Waiting Initial Delay";
            port.Purge();
            m_countdown = kMinReplyWait;
            m_jobTicks = 0;
            m_progressMax = m_countdown;
            m_progressPos = 0;
            m_jobState = 6;
        }
        // The bar shows every counted second: the self-test and the wait
        // for the log start last over a minute.
        Refresh();
        break;
    case 5:
        m_strStationStatus = "SelfTest OK - Waiting Initial Delay";
        m_jobTicks = 0;
        // m_countdown still holds the ticks the self-test took. With a delay of 60 and a pass at
        // tick 12, the wait is 60 - 12 + 5 = 53.
        m_countdown = std::max(m_initialDelay - m_countdown + 5, kMinReplyWait);
        m_progressMax = m_countdown;
        m_progressPos = 0;
        Refresh();
        m_jobState = 6;
        break;
    case 6:
        m_progressPos = ++m_jobTicks;
        if (ReadJobReply(reply) && reply[0] == 0xA0) {
            // The second byte counts from zero: A0 04 shows as JOB# 5.
            m_jobNumber = reply[1] + 1;
            m_strStationStatus = numbers::Format("LOG started - JOB# %i", m_jobNumber);
            m_progressPos = 0;
            m_jobTicks = 0;
            m_countdown = 0;
            m_jobState = 7;
        } else if (m_jobTicks >= m_countdown) {
            m_strStationStatus = "Com Error";
            EndJobStart();
            return;
        }
        Refresh();
        break;
    case 7:
        // Only Stop JOB: an assembly calibration would turn the rotor of a
        // logging tool.
        Enable(kStartJobButton, true);
        ++m_jobTicks;
        ++m_countdown;
        if (!ReadJobReply(reply)) {
            m_motionIcon = kIconMoving;
        } else {
            // Drops any backlog, so the next tick judges only what arrives after this one.
            port.Purge();
            if (reply[0] == 0xD0 && reply[1] == 0xD0) {
                m_countdown = 0;
                m_motionIcon = kIconSteady;
            }
        }
        // The first figure is the time since the log started, the second the time since the last
        // D0 D0; a growing second figure shows missing heartbeats.
        m_strStationStatus = numbers::Format("JOB# %i - %s : %i sec (%i sec)", m_jobNumber,
                                             m_strJobStart.c_str(), m_jobTicks, m_countdown);
        Refresh();
        break;
    default:
        break;
    }
}
