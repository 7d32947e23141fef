/*
 * Runs an XbeeRadio against a scripted modem on a fake port in virtual time, and checks results,
 * lines sent and milliseconds spent. FakeModem hooks the port's onWrite, so what the radio writes
 * is answered at once by queueing bytes that arrive after a chosen delay. Tests set the modem's
 * fields before they call the radio; where exact bytes matter they clear the hook and queue the
 * input themselves. Each Rig starts its clock at zero, so NowMs() after a call is the time that
 * call took.
 */
#include "link/XbeeRadio.h"
#include "FakePort.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace xbeeradiotest {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A modem on the fake port: "OK" to the escape after its guard time, the
// value to a query, "OK" to a setting; lines listed in silentOn go unanswered.
struct FakeModem {
    // The callback captures this, so the modem must stay at its address for as long as the port
    // may write.
    explicit FakeModem(FakePort& port) : m_port(port) {
        port.onWrite = [this](const Bytes& bytes) { OnWrite(bytes); };
    }
    // One write must be one whole message: exactly "+++", or a line with its carriage return. A
    // failed ASSERT here only returns from OnWrite; the test goes on with that line neither
    // recorded nor answered.
    void OnWrite(const Bytes& bytes) {
        std::string text(bytes.begin(), bytes.end());
        if (text == "+++") {
            ++escapes;
            if (escapeAnswerMs >= 0)
                m_port.Arrive(Text(beforeOk + "OK\r"), escapeAnswerMs);
            return;
        }
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\r');
        text.pop_back();
        // Recorded before the silence check, so a line left unanswered still shows up in lines.
        lines.push_back(text);
        if (silentOn.count(text))
            return;
        auto value = values.find(text);
        // The match is on the whole line: "ATCH" finds its value and gets "C\r" with no "OK" after
        // it, while "ATCH10" is not in the map and gets "OK\r".
        m_port.Arrive(Text(value != values.end() ? value->second + "\r" : "OK\r"));
    }

    int escapeAnswerMs = 1000; // negative: never
    std::string beforeOk;
    std::map<std::string, std::string> values{
        {"ATID", "3332"}, {"ATCH", "C"}, {"ATMY", "0"}, {"ATDH", "0"}, {"ATDL", "0"}};
    std::set<std::string> silentOn;
    std::vector<std::string> lines;
    int escapes = 0;

private:
    FakePort& m_port;
};

// Members are built in this order and each needs the ones above it: the port takes the clock, the
// modem the port, the radio both.
struct Rig {
    VirtualClock clock;
    FakePort port{clock};
    FakeModem modem{port};
    XbeeRadio radio{port, clock};
};

} // namespace

TEST(XbeeRadio, WaitOkLooksAtTheLastThreeBytesOnly) {
    struct Case {
        std::string waiting;
        bool ok;
        int left;
    };
    // Fewer than three waiting bytes are left in the queue, as with "OK". From three on everything
    // is consumed, match or not: "OK\rX" ends in "K\rX", so it fails and leaves nothing.
    const Case cases[] = {
        {"OK\r", true, 0}, {"+++junkOK\r", true, 0}, {"OK", false, 2},
        {"", false, 0},    {"OK\rX", false, 0},      {"ERROR\r", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        Rig rig;
        rig.port.Arrive(Text(c.waiting));
        EXPECT_EQ(rig.radio.WaitOk(), c.ok);
        EXPECT_EQ(rig.port.BytesInQueue(), c.left);
    }
}

TEST(XbeeRadio, CommandModeWaitsOutTheGuardTimeUpToFiveSeconds) {
    struct Case {
        int answerMs;
        std::string before;
        bool entered;
    };
    // An answer at 4900 ms is still in time, one at 5200 is not. Bytes ahead of the "OK" in the
    // same arrival do no harm.
    const Case cases[] = {
        {1200, "", true},        {0, "", true},     {4900, "", true},
        {1000, "\x13+++", true}, {5200, "", false}, {-1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerMs);
        Rig rig;
        rig.port.Arrive({0x55, 0x66}); // left over from before: purged
        rig.modem.escapeAnswerMs = c.answerMs;
        rig.modem.beforeOk = c.before;
        EXPECT_EQ(rig.radio.EnterCommandMode(), c.entered);
        // The whole write log is compared, so the escape goes out once, without a carriage return
        // and without a retry.
        EXPECT_EQ(rig.port.writes, std::vector<Bytes>{Text("+++")});
        if (c.entered) {
            // Success must be noticed within 10 ms of the answer: for 1200 the clock has to stand
            // between 1200 and 1210.
            EXPECT_GE(rig.clock.NowMs(), c.answerMs);
            EXPECT_LE(rig.clock.NowMs(), c.answerMs + 10);
        } else {
            EXPECT_GE(rig.clock.NowMs(), 5000);
            EXPECT_LE(rig.clock.NowMs(), 5100);
        }
    }
}

TEST(XbeeRadio, AnswerLineIsReadToItsCarriageReturnAndKeptToTheBuffer) {
    Rig rig;
    std::string reply = "unchanged";
    // Unhooks the modem, so that the bytes queued here are the only answer.
    rig.port.onWrite = {};
    rig.port.Arrive(Text("3332\rOK\r"), 30);
    // The result counts the characters without the carriage return. Of the eight bytes
    // "3332\rOK\r" five are read, which leaves three.
    EXPECT_EQ(rig.radio.SendAtLine("ATID", true, &reply), 4);
    EXPECT_EQ(reply, "3332");
    EXPECT_EQ(rig.port.writes, std::vector<Bytes>{Text("ATID\r")});
    EXPECT_EQ(rig.port.BytesInQueue(), 3); // the next line stays

    Rig longAnswer;
    longAnswer.port.onWrite = {};
    longAnswer.port.Arrive(Text(std::string(250, 'A') + "\r"));
    // The part that does not fit is read up to the carriage return and dropped; left in the queue
    // it would be taken for the next answer.
    EXPECT_EQ(longAnswer.radio.SendAtLine("ATNI", true, &reply), XbeeRadio::kAnswerBufferSize - 1);
    EXPECT_EQ(reply, std::string(XbeeRadio::kAnswerBufferSize - 1, 'A'));
    EXPECT_EQ(longAnswer.port.BytesInQueue(), 0);

    Rig silent;
    silent.port.onWrite = {};
    reply = "unchanged";
    silent.port.Arrive(Text("no end"));
    // Text without a carriage return is no answer: after five seconds the call returns 0 and
    // leaves reply alone.
    EXPECT_EQ(silent.radio.SendAtLine("ATID", true, &reply), 0);
    EXPECT_EQ(reply, "unchanged");
    EXPECT_GE(silent.clock.NowMs(), 5000);
    EXPECT_LE(silent.clock.NowMs(), 5100);

    Rig noRead;
    EXPECT_EQ(noRead.radio.SendAtLine("ATCH10", false, &reply), 0);
    EXPECT_EQ(noRead.clock.NowMs(), 0);
}

TEST(XbeeRadio, ConfigureStopsAtTheFirstLineNotConfirmed) {
    struct Case {
        bool write;
        std::string silentOn;
        bool escapeAnswered;
        int status;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> all{"ATCH10", "ATMYFFE0", "ATDLFFF0"};
    const Case cases[] = {
        {false, "", true, 0, {"ATCH10", "ATMYFFE0", "ATDLFFF0", "ATCN"}},
        {true, "", true, 0, {"ATCH10", "ATMYFFE0", "ATDLFFF0", "ATWR"}},
        {false, "", false, 1, {}},
        {false, "ATCH10", true, 2, {"ATCH10"}},
        {false, "ATMYFFE0", true, 3, {"ATCH10", "ATMYFFE0"}},
        {false, "ATDLFFF0", true, 4, {"ATCH10", "ATMYFFE0", "ATDLFFF0"}},
        {true, "ATWR", true, 5, {"ATCH10", "ATMYFFE0", "ATDLFFF0", "ATWR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Rig rig;
        if (!c.silentOn.empty())
            rig.modem.silentOn.insert(c.silentOn);
        if (!c.escapeAnswered)
            rig.modem.escapeAnswerMs = -1;
        EXPECT_EQ(rig.radio.Configure(c.write), c.status);
        // The list ends with the unconfirmed line, so nothing follows a failure, not even "ATCN".
        // For statuses 2 to 5 the number is one more than the count of lines sent.
        EXPECT_EQ(rig.modem.lines, c.lines);
        // A refused line costs half a second, the command mode five: never more.
        const int64_t limit = c.status == 1 ? 5100 : 1000 + 4 * 50 + 4 * 510 + 100;
        EXPECT_LE(rig.clock.NowMs(), limit);
    }
}

TEST(XbeeRadio, ReadSettingsQueriesAndLeavesWithoutWriting) {
    struct Case {
        bool reopens;
        bool escapeAnswered;
        std::string silentOn;
        int status;
        size_t lines;
    };
    const Case cases[] = {
        {true, true, "", 0, 6},
        {true, false, "", 1, 0},
        {false, true, "", 1, 0},
        {true, true, "ATCN", 2, 6},
        // An unanswered query costs its wait and nothing more.
        {true, true, "ATDH", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Rig rig;
        int reopened = 0;
        // A second radio on the same port, because the reopen callback is given at construction.
        XbeeRadio radio(rig.port, rig.clock, [&] {
            ++reopened;
            return c.reopens;
        });
        if (!c.escapeAnswered)
            rig.modem.escapeAnswerMs = -1;
        if (!c.silentOn.empty())
            rig.modem.silentOn.insert(c.silentOn);
        EXPECT_EQ(radio.ReadSettings(), c.status);
        EXPECT_EQ(reopened, 1);
        ASSERT_EQ(rig.modem.lines.size(), c.lines);
        if (c.lines == 6) {
            EXPECT_EQ(rig.modem.lines,
                      (std::vector<std::string>{"ATID", "ATCH", "ATMY", "ATDH", "ATDL", "ATCN"}));
        }
        // A port that does not reopen ends the call before the escape; an unanswered escape still
        // counts as one.
        EXPECT_EQ(rig.modem.escapes, c.reopens ? 1 : 0);
        EXPECT_LE(rig.clock.NowMs(), 1000 + 5 * 5010 + 510);
    }
}

} // namespace xbeeradiotest
