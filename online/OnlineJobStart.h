#pragma once

#include "online/OnlineSession.h"

#include <cstdint>
#include <string>

// The online job start: the tool's self-test, its initial delay and the
// heartbeat of a logging job, one step a second on the job timer. The stream
// rests while it runs: the tool's replies come on the bare port.
class OnlineJobStart : public OnlineIds {
public:
    static constexpr int kJobPeriodMs = 1000;

    explicit OnlineJobStart(OnlineSession& session) : m_s(session) {}
    OnlineJobStart(const OnlineJobStart&) = delete;
    OnlineJobStart& operator=(const OnlineJobStart&) = delete;

    void Reset() { m_jobState = 0; }
    bool Running() const { return m_jobState != 0; }
    // The two halves of the Start JOB / Stop JOB button.
    void Start();
    void Stop();
    // One tick of the job timer.
    void Step();

    uint8_t m_jobState = 0;

private:
    // The job start given up (self-test failure, no reply, no port).
    void End();
    // The tool's two-byte reply, when one waits.
    bool ReadReply(uint8_t reply[2]);

    OnlineSession& m_s;
    int m_countdown = 0;
    // Seconds waited for the log start, then since it began; the job's
    // number and the time of the start command.
    int m_jobTicks = 0;
    int m_jobNumber = 0;
    std::string m_strJobStart;
};
