// One step a second: the tool's self-test, its initial delay and the
// heartbeat of a logging job.
#include "online/OnlineJobStart.h"

#include "link/LinkSenders.h"
#include "link/Port.h"
#include "online/OnlineContinuousMode.h"
#include "online/OnlineHost.h"
#include "online/VornMLink.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {

// Every wait for a reply lasts at least this long, so that an initial delay
// read as 0 still gives up instead of waiting for ever.
constexpr int kMinReplyWait = 10;

// Turns the second byte of an 0xE0 reply into the text shown. A code not listed gives nullptr;
// Step then leaves the status line as it is and still ends the job start.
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

// Takes the first step at once instead of waiting for a tick. The stream timer is disarmed before
// that, so that the tool's replies are left in the port for ReadReply.
void OnlineJobStart::Start() {
    m_s.SetControlCaption(kStartJobButton, "Stop JOB");
    m_s.EnableControls({kSamplingButton, kPos0Button, kPos180Button, kAssemblyCalButton, kTurnOnButton,
                        kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton,
                        kCmSampleButton, kStationX3Button},
                       false);
    m_jobState = 1;
    m_s.ContinuousMode().Stop();
    // Sampling has to be off from here on: Stop toggles it once without asking and relies on this
    // to turn it on again.
    if (m_s.Sampling())
        m_s.ToggleSampling();
    m_s.DisarmTimer(kStreamTimer);
    Step();
    // Step calls End when the device is gone, which puts the state back to 0; the timer would then
    // tick for a job already given up.
    if (m_jobState != 0)
        m_s.ArmTimer(kJobTimer, kJobPeriodMs);
    m_s.Refresh();
}

// The job timer goes first, so that no further step reads the port or changes the texts while the
// tool is being stopped.
void OnlineJobStart::Stop() {
    m_s.DisarmTimer(kJobTimer);
    m_s.Host().Senders().StopSampleStream(LinkSenders::StreamStop::PacedThenPurge);
    m_s.Texts().m_progressPos = 0;
    m_jobState = 0;
    m_s.SetControlCaption(kStartJobButton, "Start JOB");
    m_s.Texts().m_strStationStatus = "JOB stopped";
    m_s.EnableControls({kSamplingButton, kPos0Button, kAssemblyCalButton, kPos180Button, kTurnOnButton,
                        kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton,
                        kStationX3Button},
                       true);
    m_s.ArmTimer(kStreamTimer, kStreamPeriodMs);
    m_s.ToggleSampling();
    m_s.Refresh();
}

// Leaves the status line alone: the caller writes the reason before calling. Sampling is tested
// first because a toggle on running sampling would stop it.
void OnlineJobStart::End() {
    m_s.DisarmTimer(kJobTimer);
    m_jobState = 0;
    m_s.Texts().m_progressPos = 0;
    m_s.SetControlCaption(kStartJobButton, "Start JOB");
    m_s.EnableControls({kSamplingButton, kPos0Button, kAssemblyCalButton, kPos180Button, kTurnOnButton,
                        kExportReportButton, kMuleShoeCheck, kResetMuleShoeButton, kStationButton,
                        kStationX3Button},
                       true);
    m_s.ArmTimer(kStreamTimer, kStreamPeriodMs);
    if (!m_s.Sampling())
        m_s.ToggleSampling();
    m_s.Refresh();
}

// Does not wait: with fewer than two bytes queued it reads nothing, so a half-arrived reply stays
// for a later tick. A pair that is read is gone from the queue whatever it holds.
bool OnlineJobStart::ReadReply(uint8_t reply[2]) {
    Port& port = m_s.Host().LinkPort();
    if (port.BytesInQueue() < 2)
        return false;
    return port.Read(reply, 2) == 2;
}

void OnlineJobStart::Step() {
    OnlineTexts& t = m_s.Texts();
    Port& port = m_s.Host().LinkPort();
    // Tested ahead of every running state, so a lost device ends the job in whichever wait it
    // happens.
    if (m_jobState != 0 && port.DeviceGone()) {
        t.m_strStationStatus = "Com Error";
        End();
        return;
    }
    uint8_t reply[2] = {0, 0};
    switch (m_jobState) {
    case 0:
        m_s.DisarmTimer(kJobTimer);
        break;
    case 1:
        t.m_progressMax = 10;
        t.m_progressPos = 0;
        t.m_strStationStatus = "Starting JOB";
        t.m_strPrompt = "Station required";
        t.ClearRunTexts();
        t.m_strDeviation = "-";
        t.m_strHighSide = "-";
        m_s.Refresh();
        // Start runs state 1 itself, so the first two ticks count this down and the third sends
        // the start command.
        m_countdown = 2;
        m_jobState = 2;
        break;
    case 2:
        if (--m_countdown <= 0)
            m_jobState = 3;
        break;
    case 3:
        m_s.SendCommand(vornm_command::kStartJob);
        t.m_strStationStatus = "SelfTest in progress";
        m_strJobStart = m_s.Host().Now().Format("%d-%m-%y, %H:%M:%S");
        m_countdown = 0;
        // Five seconds less than the initial delay, but not below kMinReplyWait: a delay of 60
        // gives 55, a delay of 0 gives 10. State 4 gives up at the same value, so the bar is full
        // at that moment.
        t.m_progressMax = std::max(m_s.InitialDelay() - 5, kMinReplyWait);
        t.m_progressPos = 0;
        m_s.Refresh();
        m_jobState = 4;
        break;
    case 4:
        // m_countdown counts up in this state: it holds the seconds since the start command.
        t.m_progressPos = ++m_countdown;
        if (ReadReply(reply)) {
            if (reply[0] == 0xE0) {
                if (const char* text = SelfTestFailure(reply[1]))
                    t.m_strStationStatus = text;
                End();
                return;
            }
            // The purge keeps leftover bytes from being taken for the log-start reply in state 6.
            // m_countdown must stay as it is, since state 5 works out the remaining delay from it.
            if (reply[0] == 0xA0 && reply[1] == 0xA0) {
                port.Purge();
                m_jobState = 5;
                m_s.Refresh();
                break;
            }
        }
        // A missing self-test reply does not end the job start; the log start is still awaited for
        // ten more ticks. With a delay of 60 that is 55 + 10 = 65 seconds in all.
        if (m_countdown >= std::max(m_s.InitialDelay() - 5, kMinReplyWait)) {
            t.m_strStationStatus = "SelfTest ?? - Waiting Initial Delay";
            port.Purge();
            m_countdown = kMinReplyWait;
            m_jobTicks = 0;
            t.m_progressMax = m_countdown;
            t.m_progressPos = 0;
            m_jobState = 6;
        }
        // The bar shows every counted second: the self-test and the wait
        // for the log start last over a minute.
        m_s.Refresh();
        break;
    case 5:
        t.m_strStationStatus = "SelfTest OK - Waiting Initial Delay";
        m_jobTicks = 0;
        // What is left of the initial delay plus five seconds of grace: a delay of 60 with the
        // self-test answered after 20 leaves 45. From here m_countdown is a fixed limit and
        // m_jobTicks does the counting.
        m_countdown = std::max(m_s.InitialDelay() - m_countdown + 5, kMinReplyWait);
        t.m_progressMax = m_countdown;
        t.m_progressPos = 0;
        m_s.Refresh();
        m_jobState = 6;
        break;
    case 6:
        t.m_progressPos = ++m_jobTicks;
        // The second byte counts jobs from zero, so 0xA0 0x02 shows as JOB# 3. A pair with another
        // first byte is dropped, and the limit is still checked in the same tick.
        if (ReadReply(reply) && reply[0] == 0xA0) {
            m_jobNumber = reply[1] + 1;
            t.m_strStationStatus = numbers::Format("LOG started - JOB# %i", m_jobNumber);
            t.m_progressPos = 0;
            m_jobTicks = 0;
            m_countdown = 0;
            m_jobState = 7;
        } else if (m_jobTicks >= m_countdown) {
            t.m_strStationStatus = "Com Error";
            End();
            return;
        }
        m_s.Refresh();
        break;
    case 7:
        // Only Stop JOB: an assembly calibration would turn the rotor of a
        // logging tool.
        m_s.EnableControls({kStartJobButton}, true);
        // m_jobTicks holds the seconds since the log start, m_countdown those since the last 0xD0
        // 0xD0 heartbeat: "95 sec (4 sec)" means the last one came four seconds ago. This state
        // sets no limit on a missing heartbeat.
        ++m_jobTicks;
        ++m_countdown;
        if (!ReadReply(reply)) {
            t.m_motionIcon = kIconMoving;
        } else {
            // Bytes queued behind the pair are dropped, so the next tick sees only what arrived
            // since. A pair other than the heartbeat changes neither the counter nor the icon.
            port.Purge();
            if (reply[0] == 0xD0 && reply[1] == 0xD0) {
                m_countdown = 0;
                t.m_motionIcon = kIconSteady;
            }
        }
        t.m_strStationStatus = numbers::Format("JOB# %i - %s : %i sec (%i sec)", m_jobNumber,
                                               m_strJobStart.c_str(), m_jobTicks, m_countdown);
        m_s.Refresh();
        break;
    default:
        break;
    }
}
