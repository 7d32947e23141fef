/*
 * Builds script files with ScriptWriter and runs them through CScriptRunner on a ScriptRig, whose
 * fake port, sink, progress window and virtual clock record what the script did. A test first
 * prepares the rig (waiting bytes, report dialog answers, connection state), then Run stores,
 * opens and executes the script, and the checks read the recorded writes, messages, registers and
 * elapsed time. An open report belongs to the runner and not to one run, so a second script on the
 * same rig finds what the first left open. The parser tests call ParseScript on bytes in memory,
 * without a rig.
 */
#include "link/ScriptRunner.h"
#include "ScriptRig.h"
#include "res/StringIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace scriptrunnertest {

using namespace linktest;
using zsc::ScriptWriter;

namespace {

namespace fs = std::filesystem;

// Script words are stored low byte first: U16(0x1234) gives 34 12, which a 16-bit load turns back
// into 0x1234.
Bytes U16(uint16_t v) {
    return {uint8_t(v & 0xFF), uint8_t(v >> 8)};
}

// Goes through the writer's own PutLong, so the bytes expected here follow the order the writer
// uses for longs.
Bytes U32(uint32_t v) {
    Bytes b;
    ScriptWriter::PutLong(b, v);
    return b;
}

// Joins payload fields in the order given: Cat({{zsc::REL_EQ, 1}, U16(0x0101)}) is the relation,
// the skip count, then the operand 01 01.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A file that cannot be opened reads as empty, so a missing report fails against the non-empty
// contents the tests expect.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The header checks alone, then the decrypting display.
constexpr int64_t kAcceptMs = 15000;

} // namespace

TEST(ScriptFile, HeaderTestsRefuseInTheirOrder) {
    const Bytes good = ScriptWriter().Record(zsc::OP_LINK_WRITE, {0x55}).Bytes();
    // Changes one byte of the good file and leaves the stored check value as it was. Byte 0 is the
    // mark, 1 to 3 the version, 4 to 7 the check value, and the records start at 8.
    auto with = [&](size_t index, uint8_t value) {
        Bytes b = good;
        b[index] = value;
        return b;
    };
    // Breaks the mark, the version and a record byte together, so the message that comes back
    // tells which test ran first.
    Bytes allWrong = with(0, 0xBD);
    allWrong[1] = 9;
    allWrong[9] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes file;
        std::string message; // empty: it runs
        int64_t elapsedMs;
    };
    const Case cases[] = {
        {"not a script", with(0, 0xBD), "The file is not a valid Script File", 17000},
        // The mark decides before the version and the check value.
        {"not a script, newer, corrupt", allWrong, "The file is not a valid Script File", 17000},
        {"newer", ScriptWriter(3, 0, 3).Record(zsc::OP_LINK_WRITE, {0x55}).Bytes(),
         "The file is for a newer version of VardexQDX", 21000},
        {"corrupted", with(9, 0x02), "The file is corrupted and cannot be opened", 27000},
        {"check value", with(4, uint8_t(good[4] ^ 1)), "The file is corrupted and cannot be opened", 27000},
        {"too short", Bytes{0xBC, 3, 0, 2}, "The file is not a valid Script File", 17000},
        {"3.0.2", good, "", kAcceptMs},
        {"2.15.15", ScriptWriter(2, 15, 15).Record(zsc::OP_LINK_WRITE, {0x55}).Bytes(), "", kAcceptMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        rig.Run(c.file);
        EXPECT_EQ(rig.clock.NowMs(), c.elapsedMs);
        // The progress display steps once per virtual second: a refusal at 17000 ms has made 17
        // steps, an accepted file 15.
        EXPECT_EQ(rig.progress.steps, int(c.elapsedMs / 1000));
        EXPECT_EQ(rig.progress.calls[1], "text Decrypting File");
        EXPECT_EQ(rig.progress.calls[2], "range 0 30");
        // The window has to be gone on both paths, accepted and refused.
        EXPECT_FALSE(rig.progress.exists);
        if (c.message.empty()) {
            EXPECT_TRUE(rig.sink.posted.empty());
            EXPECT_EQ(rig.Written(), Bytes{0x55});
            continue;
        }
        // A refused file must not run even its first record.
        EXPECT_TRUE(rig.port.writes.empty());
        ASSERT_EQ(rig.sink.posted.size(), 1u);
        const Posted& p = rig.sink.posted[0];
        EXPECT_EQ(p.code, 0);
        EXPECT_EQ(p.stringId, 129u);
        EXPECT_EQ(p.text, c.message);
        // The refusal appears in a box alone, unlike the missing file below, which goes to the
        // window and the log. It comes from Run: OpenScript has already accepted the file by then.
        EXPECT_TRUE(p.showBox);
        EXPECT_FALSE(p.toWindow);
        EXPECT_FALSE(p.toLog);
        EXPECT_EQ(p.caption, "Message");
    }
}

// Eight header bytes and no records make a valid file. It still takes the full accepting time,
// then ends without a write or a message.
TEST(ScriptFile, HeaderOnlyScriptRunsWithoutEffect) {
    ScriptRig rig;
    rig.Run(ScriptWriter().Bytes());
    EXPECT_EQ(rig.clock.NowMs(), kAcceptMs);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.sink.posted.empty());
}

// OpenScript reports this failure itself and returns false. The test calls it directly because the
// rig's Run asserts that opening succeeds.
TEST(ScriptFile, MissingScriptIsRefused) {
    ScriptRig rig;
    EXPECT_FALSE(rig.runner.OpenScript(rig.Path("missing.zsc")));
    ASSERT_EQ(rig.sink.posted.size(), 1u);
    EXPECT_EQ(rig.sink.posted[0].code, 611);
    EXPECT_EQ(rig.sink.posted[0].stringId, 216u);
    EXPECT_TRUE(rig.sink.posted[0].toWindow && rig.sink.posted[0].toLog && !rig.sink.posted[0].showBox);
}

TEST(ScriptFile, ScriptHeldElsewhereIsRefused) {
    // Root is not bound by permission bits, so the refusal cannot be provoked under that account.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens read-only files for writing";
    ScriptRig rig;
    const std::string path = rig.Path("held.zsc");
    ASSERT_TRUE(ScriptWriter().Save(path));
    // Read-only permission stands in for a file held elsewhere, since OpenScript needs to open the
    // script for writing. The rig can still delete it afterwards, as deletion depends on the
    // folder's permissions.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(rig.runner.OpenScript(path));
    // Code 612 with string 217 keeps this case apart from a missing file, which gives 611 with
    // 216.
    EXPECT_EQ(rig.sink.posted.back().code, 612);
    EXPECT_EQ(rig.sink.posted.back().stringId, 217u);
}

TEST(ScriptRunner, PutsOnTheLinkExactlyWhatTheRecordsAsk) {
    ScriptRig rig;
    // Two bytes are waiting before the script starts.
    rig.port.Arrive({0x34, 0x12});
    // The bytes E1 to E5 sit where a skip or the end must pass them over, and 01, 02 and 03 where
    // a skip wrongly taken would lose them. A link write also copies its payload to the start of
    // the data buffer, which is how the loads get their values: after 0A 01 07 0B, the load at
    // offset 2 gives 07. Bytes beyond a shorter write stay, so writing 01 leaves 01 01 07 0B.
    const Bytes script =
        ScriptWriter()
            .Record(zsc::OP_LINK_WRITE, {0x0A, 0x01, 0x07, 0x0B})
            .Word(zsc::OP_LOAD8, 2)                           // 8-bit register = 07
            .Record(zsc::OP_COMPARE8, 0, {zsc::REL_GE, 1, 7}) // 7 >= 7: skip one
            .Record(zsc::OP_LINK_WRITE, {0xE1})
            .Record(zsc::OP_COMPARE8, 0, {zsc::REL_GT, 1, 7}) // 7 > 7 fails: no skip
            .Record(zsc::OP_LINK_WRITE, {0x01})
            .Record(zsc::OP_SKIP, 0, {2}) // passes over an end and a write
            .Record(zsc::OP_END, {})
            .Record(zsc::OP_LINK_WRITE, {0xE2})
            .Word(zsc::OP_WAIT, 250)
            .Word(zsc::OP_LINK_READ, 3) // only two wait: buffer untouched
            .Word(zsc::OP_LOAD16, 0)    // the write of 01 overwrote the 0A: 0x0101
            .Record(zsc::OP_COMPARE16, 0, Cat({{zsc::REL_EQ, 1}, U16(0x0101)}))
            .Record(zsc::OP_LINK_WRITE, {0xE3})
            .Word(zsc::OP_LINK_READ, 2) // now the buffer starts 34 12
            .Word(zsc::OP_LOAD16, 0)
            .Record(zsc::OP_COMPARE16, 0, Cat({{zsc::REL_NE, 1}, U16(0x1234)})) // equal: no skip
            .Record(zsc::OP_LINK_WRITE, {0x02})
            .Record(zsc::OP_LINK_WRITE, {0xFF, 0xFF, 0xFF, 0xFF})
            .Word(zsc::OP_LOAD32, 0)                                       // -1
            .Record(zsc::OP_COMPARE32, 0, Cat({{zsc::REL_LT, 1}, U32(0)})) // signed: -1 < 0
            .Record(zsc::OP_LINK_WRITE, {0xE4})
            .Record(zsc::OP_SKIP_IF_WAITING, 0, Cat({U16(1), {1}})) // nothing waits
            .Record(zsc::OP_LINK_WRITE, {0x03})
            .Record(771, 5, {}) // unknown: the next header follows at once
            .Record(zsc::OP_NOTHING, {9, 9, 9})
            .Record(zsc::OP_REOPEN, 0, U32(250000))
            .Record(zsc::OP_END, {})
            .Record(zsc::OP_LINK_WRITE, {0xE5})
            .Bytes();
    rig.Run(script);
    EXPECT_EQ(
        rig.port.writes,
        (std::vector<Bytes>{{0x0A, 0x01, 0x07, 0x0B}, {0x01}, {0x02}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x03}}));
    // The 8-bit register still holds the first load, because later loads went to the other two
    // registers. The 32-bit one was -1 until the reopen record left its rate there.
    EXPECT_EQ(rig.runner.Register8(), 0x07);
    EXPECT_EQ(rig.runner.Register16(), 0x1234);
    EXPECT_EQ(rig.runner.Register32(), 250000);
    EXPECT_EQ(rig.reopened, std::vector<uint32_t>{250000});
    // The wait record alone adds time. The read that asks for three bytes while two are waiting
    // gives up at once instead of waiting for a third.
    EXPECT_EQ(rig.clock.NowMs(), kAcceptMs + 250);
    EXPECT_TRUE(rig.sink.posted.empty());
}

// The register stands on the left of the relation: 5 against operand 4 satisfies REL_GT. Relation
// codes 0 and 7 match nothing, so the script carries on with the next record.
TEST(ScriptRunner, CompareRelations) {
    struct Case {
        uint8_t op;
        uint8_t operand;
        bool skips;
    };
    // Register 5 against each relation.
    const Case cases[] = {
        {zsc::REL_GT, 4, true}, {zsc::REL_GT, 5, false}, {zsc::REL_GE, 5, true}, {zsc::REL_GE, 6, false},
        {zsc::REL_LT, 6, true}, {zsc::REL_LT, 5, false}, {zsc::REL_LE, 5, true}, {zsc::REL_LE, 4, false},
        {zsc::REL_EQ, 5, true}, {zsc::REL_EQ, 4, false}, {zsc::REL_NE, 4, true}, {zsc::REL_NE, 5, false},
        {0, 5, false},          {7, 5, false},
    };
    for (const Case& c : cases) {
        // Names the failing case in one number: relation code times 1000 plus operand, so code 7
        // with operand 5 shows as 7005.
        SCOPED_TRACE(int(c.op) * 1000 + c.operand);
        ScriptRig rig;
        rig.Run(ScriptWriter()
                    .Record(zsc::OP_LINK_WRITE, {5})
                    .Word(zsc::OP_LOAD8, 0)
                    .Record(zsc::OP_COMPARE8, 0, {c.op, 2, c.operand})
                    .Record(zsc::OP_LINK_WRITE, {0xA1})
                    .Record(zsc::OP_LINK_WRITE, {0xA2})
                    .Record(zsc::OP_LINK_WRITE, {0xA3})
                    .Bytes());
        // The leading 5 is the write that puts the value in the buffer for the load. With a skip
        // count of 2, a true relation passes over A1 and A2 and lands on A3.
        EXPECT_EQ(rig.Written(), c.skips ? (Bytes{5, 0xA3}) : (Bytes{5, 0xA1, 0xA2, 0xA3}));
    }
}

// The count in a read record is a minimum: asking for 1 takes everything waiting, up to the size
// of the data buffer. The ten bytes that do not fit stay in the port's queue.
TEST(ScriptRunner, ReadOfWaitingBytesStopsAtTheBuffer) {
    ScriptRig rig;
    Bytes incoming(zsc::kDataBufferBytes + 10);
    // Multiplying by 7 makes neighbouring bytes differ, so a copy shifted by one place would not
    // compare equal.
    for (size_t i = 0; i < incoming.size(); ++i)
        incoming[i] = uint8_t(i * 7);
    rig.port.Arrive(incoming);
    rig.Run(ScriptWriter().Word(zsc::OP_LINK_READ, 1).Bytes());
    EXPECT_EQ(rig.runner.DataBuffer(), Bytes(incoming.begin(), incoming.begin() + zsc::kDataBufferBytes));
    EXPECT_EQ(rig.port.BytesInQueue(), 10);
}

TEST(ScriptRunner, WritesTheReportAndASecondReportClosesTheFirst) {
    ScriptRig rig;
    const std::string first = rig.Path("first.zrp");
    const std::string second = rig.Path("second.zrp");
    rig.chosen = {first, second};
    // The block goes to the report and also into the data buffer, where the loads find it: offset
    // 1 gives 20, the word at 2 gives 30 40, and the long at 1 gives 20 30 40 50. Report data
    // takes an offset and a count, so 3 and 2 write 40 50. The second open comes without a close
    // before it and must finish the first file.
    rig.Run(ScriptWriter()
                .Text(zsc::OP_REPORT_OPEN, "tool.zrp")
                .Record(zsc::OP_REPORT_BLOCK, {0x10, 0x20, 0x30, 0x40, 0x50})
                .Word(zsc::OP_LOAD8, 1)
                .Word(zsc::OP_LOAD16, 2)
                .Word(zsc::OP_LOAD32, 1)
                .Record(zsc::OP_REPORT8, {})
                .Record(zsc::OP_REPORT16, {})
                .Record(zsc::OP_REPORT32, {})
                .Record(zsc::OP_REPORT_DATA, 0, Cat({U16(3), U16(2)}))
                .Text(zsc::OP_REPORT_OPEN, "")
                .Record(zsc::OP_REPORT_DATA, 0, Cat({U16(0), U16(1)}))
                .Record(zsc::OP_REPORT_CLOSE, {})
                .Record(zsc::OP_REPORT8, {}) // no report open: nothing
                .Bytes());
    // The name in the record is just a proposal, passed to the dialog even when empty; the files
    // are created at the paths the dialog returns.
    EXPECT_EQ(rig.proposed, (std::vector<std::string>{"tool.zrp", ""}));
    EXPECT_EQ(ReadAll(first), (Bytes{0x10, 0x20, 0x30, 0x40, 0x50,             // the block
                                     0x20, 0x30, 0x40, 0x20, 0x30, 0x40, 0x50, // the registers
                                     0x40, 0x50}));
    // The buffer outlasts the change of report, so offset 0 still gives the 10 of the block.
    EXPECT_EQ(ReadAll(second), (Bytes{0x10}));
    EXPECT_FALSE(rig.runner.ReportOpen());
}

TEST(ScriptRunner, AReportThatCannotBeStoredEndsTheScriptAndLeavesNothing) {
    ScriptRig rig;
    const fs::path folder = rig.dir / "reports";
    fs::create_directories(folder);
    const std::string path = (folder / "tool.zrp").string();
    rig.chosen = {path};
    // The folder goes while the report is open (a card pulled): the bytes are
    // written, but the report cannot take its name.
    rig.onReopen = [&folder] { fs::remove_all(folder); };
    // The reopen record is here for its side effect: it calls onReopen between the block and the
    // close, when the report already has bytes. The message and the write after the close must not
    // run, because a failed close ends the script.
    rig.Run(ScriptWriter()
                .Text(zsc::OP_REPORT_OPEN, "tool.zrp")
                .Record(zsc::OP_REPORT_BLOCK, {1, 2, 3})
                .Record(zsc::OP_REOPEN, 0, U32(9600))
                .Record(zsc::OP_REPORT_CLOSE, {})
                .Text(zsc::OP_MESSAGE, "Report written")
                .Record(zsc::OP_LINK_WRITE, {0x55})
                .Bytes());
    ASSERT_EQ(rig.sink.posted.size(), 1u);
    EXPECT_EQ(rig.sink.posted[0].kind, MessageKind::ERROR);
    EXPECT_EQ(rig.sink.posted[0].code, 611);
    // No earlier report was there to stay unchanged.
    EXPECT_EQ(rig.sink.posted[0].stringId, unsigned(kNewScriptReportNotWritten));
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // text begins with the path and an opening bracket.
    EXPECT_EQ(rig.sink.posted[0].text.rfind(path + " (", 0), 0u) << rig.sink.posted[0].text;
    // The runner must let go of the report even though storing it failed, or a later script would
    // find it still open.
    EXPECT_FALSE(rig.runner.ReportOpen());
    EXPECT_TRUE(rig.Written().empty());
    EXPECT_FALSE(fs::exists(path));
}

// Each script in the table puts a link write behind the record that should end it, so an empty
// port proves that the script stopped there.
TEST(ScriptRunner, EndingRecords) {
    struct Case {
        const char* name;
        Bytes script;
        bool vornM;
        // With no answers left the rig's dialog returns an empty path, which the runner takes as a
        // cancelled dialog.
        std::vector<std::string> chosen;
        // A negative code means that the script ends without a message, as when the user cancels
        // the report dialog.
        int code;
        unsigned stringId;
        std::string text;
    };
    const Case cases[] = {
        {"no VORN-M",
         ScriptWriter().Record(zsc::OP_NEED_VORNM, {}).Record(zsc::OP_LINK_WRITE, {1}).Bytes(),
         false,
         {},
         154,
         298,
         ""},
        {"report cancelled",
         ScriptWriter().Text(zsc::OP_REPORT_OPEN, "x").Record(zsc::OP_LINK_WRITE, {1}).Bytes(),
         true,
         {},
         -1,
         0,
         ""},
        {"report not created",
         ScriptWriter().Text(zsc::OP_REPORT_OPEN, "x").Record(zsc::OP_LINK_WRITE, {1}).Bytes(),
         true,
         {"/nonexistent-dir/x.zrp"},
         611,
         216,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        rig.vornM = c.vornM;
        rig.chosen = c.chosen;
        rig.Run(c.script);
        EXPECT_TRUE(rig.port.writes.empty());
        if (c.code < 0) {
            EXPECT_TRUE(rig.sink.posted.empty());
            continue;
        }
        ASSERT_EQ(rig.sink.posted.size(), 1u);
        EXPECT_EQ(rig.sink.posted[0].code, c.code);
        EXPECT_EQ(rig.sink.posted[0].stringId, c.stringId);
    }

    // The same script as the first case, now with the VORN-M connected: the check passes and the
    // write goes out.
    ScriptRig connected;
    connected.Run(ScriptWriter().Record(zsc::OP_NEED_VORNM, {}).Record(zsc::OP_LINK_WRITE, {1}).Bytes());
    EXPECT_EQ(connected.Written(), Bytes{1});
}

TEST(ScriptRunner, MessagesAndProgressWindow) {
    ScriptRig rig;
    // A usable answer is needed here, since a cancelled dialog would end the script without
    // leaving a report open.
    rig.chosen = {rig.Path("left-open.zrp")};
    rig.Run(ScriptWriter()
                .Word(zsc::OP_PROGRESS_POS, 3) // no window yet: nothing
                .Text(zsc::OP_MESSAGE, "Tool ready")
                .Record(zsc::OP_PROGRESS_CREATE, {})
                .Text(zsc::OP_PROGRESS_TEXT, "Reading")
                .Record(zsc::OP_PROGRESS_RANGE, 0, Cat({U16(0), U16(10)}))
                .Word(zsc::OP_PROGRESS_STEP, 2)
                .Record(zsc::OP_PROGRESS_STEP_IT, {})
                .Word(zsc::OP_PROGRESS_POS, 7)
                .Text(zsc::OP_REPORT_OPEN, "r")
                .Bytes());
    ASSERT_EQ(rig.sink.posted.size(), 1u);
    EXPECT_EQ(rig.sink.posted[0].stringId, 129u);
    EXPECT_EQ(rig.sink.posted[0].text, "Tool ready");
    EXPECT_TRUE(rig.sink.posted[0].showBox && !rig.sink.posted[0].toLog);
    // A script that ends without 259 leaves its window up and its report open.
    EXPECT_TRUE(rig.progress.exists);
    EXPECT_TRUE(rig.runner.ReportOpen());
    // Takes the last six calls because the display shown during the header checks has already
    // recorded calls of its own.
    const std::vector<std::string> tail(rig.progress.calls.end() - 6, rig.progress.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"create", "text Reading", "range 0 10", "step 2", "stepit",
                                              "pos 7"}));

    // The report outlives the run until a script closes it.
    rig.Run(ScriptWriter().Record(zsc::OP_END, {}).Bytes());
    // The script of this second run has nothing but an end record, yet the window left by the
    // first run is gone, while the report stays open.
    EXPECT_FALSE(rig.progress.exists);
    EXPECT_TRUE(rig.runner.ReportOpen());
    rig.Run(ScriptWriter().Record(zsc::OP_REPORT_CLOSE, {}).Bytes());
    EXPECT_FALSE(rig.runner.ReportOpen());
}

TEST(ScriptRunner, StopsBeforeARecordOutsideItsBuffers) {
    struct Case {
        const char* name;
        Bytes record;
    };
    // Builds a record by hand, length word first and then opcode, so that the stated length can
    // disagree with the payload.
    auto rec = [](uint16_t opcode, uint16_t length, const Bytes& payload) {
        Bytes b = Cat({U16(length), U16(opcode)});
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    };
    // A load must end within 65536 bytes: two bytes from 65535 or four from 65533 end at 65537,
    // and report data from 65000 with 537 bytes does too. The truncated block claims 10 bytes, but
    // its own 3 and the 5 of the write record that follows make 8, so it runs past the end of the
    // file.
    const Case cases[] = {
        {"16-bit load", rec(zsc::OP_LOAD16, 0, U16(65535))},
        {"32-bit load", rec(zsc::OP_LOAD32, 0, U16(65533))},
        {"report data", rec(zsc::OP_REPORT_DATA, 0, Cat({U16(65000), U16(537)}))},
        {"long text", rec(zsc::OP_MESSAGE, 1024, Bytes(1024, 'a'))},
        {"truncated block", rec(zsc::OP_LINK_WRITE, 10, {1, 2, 3})},
        {"truncated word", rec(zsc::OP_WAIT, 2, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        rig.Run(ScriptWriter()
                    .Record(zsc::OP_LINK_WRITE, {1})
                    .Raw(c.record)
                    .Record(zsc::OP_LINK_WRITE, {2})
                    .Bytes());
        // Faults are found record by record while running: the write before the bad record has
        // gone out, and the one after it must not.
        EXPECT_EQ(rig.Written(), Bytes{1});
        ASSERT_EQ(rig.sink.posted.size(), 1u);
        EXPECT_EQ(rig.sink.posted[0].kind, MessageKind::ERROR);
        EXPECT_TRUE(rig.sink.posted[0].toLog);
        EXPECT_TRUE(rig.sink.posted[0].showBox);
        EXPECT_NE(rig.sink.posted[0].text.find("Script stopped"), std::string::npos);
    }

    // Limits that are just met run; a breaching record that is passed over is harmless.
    ScriptRig edge;
    // These values end exactly on the limits: 65532 + 4 and 65000 + 536 are both 65536, and the
    // text is one character shorter than the refused one. The load at 65535 would stop the script,
    // but the skip passes over it.
    edge.Run(ScriptWriter()
                 .Word(zsc::OP_LOAD32, 65532)
                 .Record(zsc::OP_REPORT_DATA, 0, Cat({U16(65000), U16(536)}))
                 .Text(zsc::OP_MESSAGE, std::string(1023, 'a'))
                 .Record(zsc::OP_SKIP, 0, {1})
                 .Word(zsc::OP_LOAD16, 65535)
                 .Record(zsc::OP_LINK_WRITE, {7})
                 .Bytes());
    EXPECT_EQ(edge.Written(), Bytes{7});
    EXPECT_EQ(edge.sink.posted.size(), 1u); // the message box alone
}

TEST(ScriptParse, WalksRecordsAndFindsTheFirstFault) {
    const Bytes script = ScriptWriter()
                             .Record(zsc::OP_LINK_WRITE, {1, 2, 3})
                             .Word(zsc::OP_WAIT, 10)
                             .Record(771, 9, {})
                             .Word(zsc::OP_LOAD16, 65535)
                             .Record(zsc::OP_END, {})
                             .Bytes();
    const zsc::ParsedScript parsed =
        zsc::ParseScript(script.data(), script.size(), zsc::VersionNumber(3, 0, 2));
    EXPECT_EQ(parsed.header, zsc::HeaderCheck::Ok);
    // Parsing goes on past the faulty record, so the end record is listed as well.
    ASSERT_EQ(parsed.records.size(), 5u);
    EXPECT_EQ(parsed.records[2].opcode, 771);
    // The 8 header bytes, then 4 + 3 for the write, 4 + 2 for the wait, and 4 for the unknown
    // record. That one states a length of 9 without carrying a payload, and the parser steps over
    // its four header bytes alone.
    EXPECT_EQ(parsed.records[3].offset, 8u + 7 + 6 + 4);
    EXPECT_EQ(parsed.firstFault, 3u);
    EXPECT_EQ(parsed.fault, zsc::RecordFault::OutsideDataBuffer);

    // Every cut of a file is told apart without reading past it.
    for (size_t n = 0; n <= script.size(); ++n) {
        // Each cut gets a vector of its own, so a read past its end leaves the allocation instead
        // of finding the rest of the script.
        Bytes cut(script.begin(), script.begin() + long(n));
        const zsc::ParsedScript p = zsc::ParseScript(cut.data(), cut.size(), 770);
        // The full length is left out of the check because the whole script has a valid header.
        if (n < script.size()) {
            EXPECT_NE(p.header, zsc::HeaderCheck::Ok) << n;
        }
    }
    // A null pointer with size 0 must be refused like other files that are too short, without
    // being dereferenced.
    EXPECT_EQ(zsc::ParseScript(nullptr, 0, 770).header, zsc::HeaderCheck::NotAScript);
}

TEST(ScriptParse, CheckValueIsTheCrc32OfTheRecords) {
    const std::string text = "123456789";
    // 0xCBF43926 is the standard check result of CRC-32 for these nine digits, so this fixes the
    // polynomial, the start value and the final inversion together.
    EXPECT_EQ(zsc::Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xCBF43926u);
    const Bytes file = ScriptWriter(1, 2, 3).Record(zsc::OP_LINK_WRITE, {0xAB}).Bytes();
    EXPECT_EQ(file[0], 0xBC);
    EXPECT_EQ((Bytes{file[1], file[2], file[3]}), (Bytes{1, 2, 3}));
    // The check value covers the bytes from 8 to the end. Mark and version lie outside it, and it
    // is stored low byte first in bytes 4 to 7.
    const uint32_t crc = zsc::Crc32(file.data() + 8, file.size() - 8);
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 8), U32(crc));
}

TEST(ScriptRunner, RandomRecordsStayWithinTheirBuffers) {
    // Whole scripts of random records, valid check value and all: the runner
    // either runs or refuses each record, and never reads or writes outside
    // the file, its buffers or the port's bytes (the sanitizers watch).
    const uint16_t opcodes[] = {0,   257, 258, 259, 260, 261, 262,  263,  264,  265, 266,
                                267, 268, 513, 514, 515, 516, 517,  518,  519,  769, 770,
                                771, 772, 773, 774, 775, 776, 1025, 1026, 1028, 1029};
    // A fixed seed gives the same 200 scripts on every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        // A new rig per round keeps registers, waiting bytes and windows from carrying over. No
        // dialog answers are set, so a report open that runs counts as cancelled and ends the
        // script.
        ScriptRig rig;
        rig.port.Arrive(Bytes(next() % 300, 0x5A));
        ScriptWriter writer;
        const int records = 1 + int(next() % 30);
        for (int r = 0; r < records; ++r) {
            const uint16_t opcode = opcodes[next() % std::size(opcodes)];
            // Mostly small, sometimes at or past the limits.
            const uint16_t length = uint16_t(next() % 8 == 0 ? next() : next() % 16);
            // The payload size is drawn apart from the length, so the two often disagree and later
            // bytes may be read as record headers.
            Bytes payload(next() % 12);
            for (uint8_t& b : payload)
                b = uint8_t(next());
            if (opcode == zsc::OP_WAIT)
                payload = U16(uint16_t(next() % 100));
            writer.Record(opcode, length, payload);
        }
        const Bytes script = writer.Bytes();
        // The writer computes the check value over whatever it was given, so the header must pass
        // however odd the records are. Without that, Run would refuse the file before reaching
        // them.
        const zsc::ParsedScript parsed = zsc::ParseScript(script.data(), script.size(), 770);
        EXPECT_EQ(parsed.header, zsc::HeaderCheck::Ok);
        rig.Run(script);
        rig.runner.CloseReport();
    }
}

} // namespace scriptrunnertest
