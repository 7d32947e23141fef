// The whole tool connection through the real port code against the
// simulated boxes on a pseudo-terminal, in real time with the real limits.
#include "DalkHeadTool.h"
#include "RecordingSink.h"
#include "ToolSim.h"
#include "VornMTool.h"
#include "link/ConnectionExchanges.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace ptytoolconnectiontest {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using toolsim::BoxKind;

// Register addresses by slot: the slot carries the meaning, the box kind decides the address. Slot
// 4 is 0x04 in both maps, so Head can set register 0x04 directly.
constexpr std::array<uint8_t, 13> kDalkBMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                            0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
constexpr std::array<uint8_t, 13> kDalkCMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

// Answers just for the module map that Head scripts, so a map misread over the link gives an empty
// tool string and the record figures checked below no longer come out.
DalkToolString FenqOnly(const std::array<uint8_t, 32>& map) {
    if (map != toolsim::DalkHeadTool::ModuleMap({{0xD2, 5}}))
        return {{}, 0, 0, false};
    // 9 is the record size in bytes, 5 + 4 for the two modules.
    return {{{0xD2, 5}, {0xFF, 4}}, 1, 9};
}

// Keep one of these alive at a time: the variable belongs to the whole process, and the destructor
// clears it instead of restoring an earlier value. The senders hold a reference to link and a
// lambda on this, so the struct must stay where it was built.
struct PtyRun {
    PtyRun(BoxKind kind, std::shared_ptr<toolsim::Tool> tool) : sim(kind, std::move(tool)) {
        setenv("VARDEX_BOXES", sim.BoxesEntry().c_str(), 1);
    }
    ~PtyRun() { unsetenv("VARDEX_BOXES"); }

    bool Run() {
        ToolConnection::Setup setup;
        setup.dalkBMap = kDalkBMap;
        setup.dalkCMap = kDalkCMap;
        setup.programVersion = {3, 0, 2};
        setup.toolString = {FenqOnly, {}};
        ToolConnection connection(ToolConnection::BoxOf(link), link, senders, Clock::System(), sink, {},
                                  setup);
        // The clock starts once the connection is built, so elapsed covers the run alone.
        const auto start = steady_clock::now();
        const bool ok = connection.Run(&result);
        elapsed = steady_clock::now() - start;
        return ok;
    }

    toolsim::ToolSim sim;
    Serial link;
    ToolConnectionResult result;
    // The lambda reads result.interfaceMode when it is called, so the senders see the mode the run
    // has stored by then, not the one at construction.
    LinkSenders senders{link, Clock::System(),
                        LinkSenders::Context{[this] { return result.interfaceMode; }, {}, {}}};
    RecordingSink sink;
    steady_clock::duration elapsed{};
};

std::shared_ptr<toolsim::DalkHeadTool> Head() {
    auto head = std::make_shared<toolsim::DalkHeadTool>(48);
    head->SetModules({{0xD2, 5}});
    head->SetRegister(0x04, 15);
    head->SetJob(0, 12, {1, 2, 3, 4, 5, 26});
    return head;
}

std::shared_ptr<toolsim::VornMTool> VornM() {
    auto tool = std::make_shared<toolsim::VornMTool>();
    // The serial text comes out as 1 * 1000 + 5, "1005".
    tool->SetSerial(5, 1);
    tool->SetConfigWord(32, 60);
    tool->SetConfigWord(34, 10);
    tool->SetConfigWord(38, 0);
    tool->SetConfigWord(40, 0);
    return tool;
}

} // namespace

TEST(PtyToolConnection, DalkBBoxIsReadAtTheToolSpeed) {
    PtyRun run(BoxKind::DalkB, Head());
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.sim.LineBaud(), 250000u);
    EXPECT_EQ(run.result.interfaceMode, 1);
    EXPECT_EQ(run.result.dalk.reportText, "# Tools Programmed: 2 \nInitial Delay: 0\nTotal Sampling Time: 0\n"
                                          "Subsample: 15\nCAN Errors: 0\n# Jobs: 1\n");
    EXPECT_EQ(run.result.dalk.allocatedSamplesText, "1404"); // 12 pages of 1056 / 9 = 117 records
    // This box is read without an interface ping; the code 7 ping goes to the head and is not
    // counted here.
    EXPECT_EQ(run.sim.Pings(), 0);
    EXPECT_EQ(run.sim.BadFrames(), 0);
    ASSERT_EQ(run.sink.entries.size(), 1u);
}

TEST(PtyToolConnection, WirelessBoxGoesThroughItsModemToTheTool) {
    PtyRun run(BoxKind::VornMWireless, VornM());
    toolsim::XbeeModem::Behaviour modem;
    // Must be set before Run, as the modem exchange is part of the connection.
    modem.guardTime = milliseconds(200);
    run.sim.SetModemBehaviour(modem);
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.sim.LineBaud(), 256000u);
    toolsim::XbeeModem::Settings working;
    working.ch = 0x10;
    working.my = 0xFFE0;
    working.dl = 0xFFF0;
    EXPECT_EQ(run.sim.ModemWorking(), working);
    // The working settings have changed while the stored ones still equal the defaults, so the
    // set-up lasts no longer than the modem's power.
    EXPECT_EQ(run.sim.ModemStored(), toolsim::XbeeModem::Settings{});
    EXPECT_TRUE(run.result.vornM.connected);
    EXPECT_EQ(run.result.vornM.serialText, "1005");
    EXPECT_EQ(run.sink.entries.size(), 1u) << "no modem complaint";
    EXPECT_EQ(run.sim.BadFrames(), 0);
}

TEST(PtyToolConnection, SilentBoxesEndInErrorsInBoundedTime) {
    toolsim::Faults silent;
    silent.silent = true;
    silent.dropEcho = true;
    for (BoxKind kind : {BoxKind::DalkB, BoxKind::DalkC, BoxKind::VornM}) {
        SCOPED_TRACE(toolsim::NameOf(kind));
        // The two helpers return unrelated shared_ptr types, so both branches are converted to the
        // base pointer to give the conditional one type.
        PtyRun run(kind, kind == BoxKind::VornM ? std::shared_ptr<toolsim::Tool>(VornM())
                                                : std::shared_ptr<toolsim::Tool>(Head()));
        run.sim.SetFaults(silent);
        EXPECT_FALSE(run.Run());
        // A DALK-B head that never answers its ping; the other boxes fail their own ping.
        ASSERT_EQ(run.sink.entries.size(), 2u);
        // Entry 0 is there on a good run too, as the tests above count one; the failure adds entry
        // 1. The size assertion before it guards this index.
        EXPECT_EQ(run.sink.entries[1].code, kind == BoxKind::DalkB ? 123 : 102);
        EXPECT_LT(run.elapsed, milliseconds(6000));
    }
}

} // namespace ptytoolconnectiontest
