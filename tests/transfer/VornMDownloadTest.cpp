// The VORN-M road against an in-memory tool in virtual time: requests,
// re-requests, what reaches the .BIN, and how a silent tool ends.
#include "transfer/VornMDownload.h"
#include "platform/DayCount.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/SessionTrail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using fakedl::Bytes;
using fakedl::FakeDownloadTool;
using fakedl::FakeHost;
using fakedl::SessionTrail;

// A file that cannot be opened comes back as empty bytes, not as an error, so the size checks in
// the tests are what catch a missing .BIN.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A tool whose job 1 spans pages 10 to 10 + pages - 1, memory filled with
// the page number and the offset in it.
struct VornRig {
    explicit VornRig(uint32_t pages = 3, int boxKind = 3)
        : host(3, boxKind), tool(host.port, FakeDownloadTool::Framing::Vorn) {
        // A job's first page follows from the last page of the entry before it: 9 here, so job 1
        // starts at page 10 and, with three pages, ends at 12.
        VornMJobEntry first;
        first.lastPage = 9;
        job.lastPage = 9 + pages;
        job.info = {8, 15, 0, 14, 12, 26, 1, 2, 3, 4, 242, 1};
        host.vornMJobs = {first, job};
        // Pages 0 to 9 are allocated too, so that page p lies at offset p * 256.
        tool.pages.resize((10 + pages) * 256);
        // Byte o of page p is (7p + o) mod 256: page 10 starts with 70, page 11 with 77.
        // Neighbouring pages differ, so a swapped page shows up in the byte comparison.
        for (size_t i = 0; i < tool.pages.size(); ++i)
            tool.pages[i] = uint8_t(i / 256 * 7 + i % 256);
        host.axisA = {17, 242, 0, 0, 0x10, 0x27, 0x20, 0x4E};
        host.axisB = {17, 242, 0x70, 0x26, 0x11, 0x27, 0x21, 0x4E};
        // Calibrated ten days before the connection.
        const uint16_t day = uint16_t(daycount::DaysSince2000(2026, 12, 6));
        // The day is stored low byte first. It is counted back from 16 December 2026, the date in
        // Request(), so the two dates must change together.
        host.axisA[2] = uint8_t(day);
        host.axisA[3] = uint8_t(day >> 8);
    }

    VornMDownloadRequest Request() const { return {1, {10, 20, 30, 16, 12, 26}, -12.5f, binPath}; }

    // Runs the download to its end as the dialog's timer would; false when
    // it did not end.
    bool Run() {
        // A refused start also counts as ended. True from Run() therefore does not mean success,
        // and the tests check State() as well.
        if (!download.Start(Request()))
            return true;
        for (int steps = 0; steps < 1000000; ++steps) {
            if (!download.Step())
                return true;
            // The virtual clock moves by the wait the download asks for, so long time-outs cost no
            // real time and NowMs() gives the link time used.
            host.clock.Advance(download.NextStepMs());
        }
        return false;
    }

    // Page counts of the page requests, in order.
    std::vector<int> RequestSizes() const {
        std::vector<int> sizes;
        // Byte 3 is the command; in a page request byte 8 is the number of pages. Requests written
        // after the tool fell silent do not appear here, which is why Count() looks at the port's
        // writes instead.
        for (const Bytes& f : tool.frames)
            if (f[3] == download::kVornSendPages)
                sizes.push_back(f[8]);
        return sizes;
    }
    // Frames of a command written to the port, whether the tool heard them or not.
    int Count(uint8_t command) const {
        return int(std::count_if(host.port.writes.begin(), host.port.writes.end(), [command](const Bytes& w) {
            return w.size() >= 4 && w[0] == 0xAA && w[3] == command;
        }));
    }

    // The order of these members matters: the tool is built on host.port, binPath on folder, and
    // the download on host, so each must be declared after what it uses.
    fakedl::TrailHost host;
    FakeDownloadTool tool;
    VornMJobEntry job;
    bingen::TempFolder folder;
    std::string binPath = folder.File("job.BIN");
    VornMDownload download{host};
};

// Page 11 arrives damaged once. The tool must hear one prepare (179), one page request (79) and
// one resend (72) that names page 11, and the file must end up with the good copy.
TEST(VornMDownloadTest, WrongPageIsAskedForAgainOnce) {
    VornRig rig;
    // The job's pages hold a real item stream.
    bingen::VornMJob stream{bingen::VornMHeader(), bingen::InfoPayload(64), {1.5f, 2.5f, 3.5f}, {}, {}};
    stream.samples = bingen::Records(13, 35);
    const Bytes generated = bingen::Generate(stream);
    // The size must be exact before the copy below: the tool's memory ends with page 12, so a
    // longer stream would run past it.
    ASSERT_EQ(generated.size(), 320u + 3 * 256);
    std::copy(generated.begin() + 320, generated.end(), rig.tool.pages.begin() + 10 * 256);
    rig.tool.badSumOnce = {11};

    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.download.State(), DownloadState::Completed);
    EXPECT_EQ(rig.download.Progress().status, "Download Completed");
    // The position is an absolute page number, not a count: 12 is the job's last page, though
    // three pages came.
    EXPECT_EQ(rig.download.Progress().position, 12);
    EXPECT_EQ(rig.tool.commands, (std::vector<uint8_t>{179, 79, 72}));
    EXPECT_EQ(bytes::U24LE(&rig.tool.frames[2][5]), 11u);

    const Bytes bin = ReadBytes(rig.binPath);
    ASSERT_EQ(bin.size(), 320u + 3 * 256);
    Bytes header(320, 0);
    // In order: the request's time and date, first page 10 and last page 12 as three bytes each
    // with the low byte first, -12.5f as a little-endian float (0xC1480000), and the job's twelve
    // info bytes. All 320 header bytes are compared, so those not set here must be zero.
    const Bytes front = {10,   20,   30, 16, 12, 26, 10, 0,  0, 12, 0, 0, 0x00, 0x00,
                         0x48, 0xC1, 8,  15, 0,  14, 12, 26, 1, 2,  3, 4, 242,  1};
    std::copy(front.begin(), front.end(), header.begin());
    header[29] = 0xA0;
    header[30] = 0xFF;
    header[31] = 0xFF;
    std::copy(rig.host.axisA.begin(), rig.host.axisA.end(), header.begin() + 32);
    std::copy(rig.host.axisB.begin(), rig.host.axisB.end(), header.begin() + 40);
    header[63] = 0x40;
    EXPECT_EQ(Bytes(bin.begin(), bin.begin() + 320), header);
    EXPECT_EQ(Bytes(bin.begin() + 320, bin.end()), Bytes(generated.begin() + 320, generated.end()));

    VornMLayout layout;
    ASSERT_TRUE(download::DecodeVornMStream(bin, layout).Ok());
    EXPECT_EQ(layout.calibrationValues, (std::vector<float>{1.5f, 2.5f, 3.5f}));
    // The count comes from the room in the pages: 768 bytes less 92 for the other items leaves
    // 676, which is 19 whole records of 35 bytes.
    EXPECT_EQ(layout.sampleCount, (3 * 256 - (68 + 4 + 16 + 4)) / 35u);

    EXPECT_EQ(rig.host.latitude, -12.5f);
    EXPECT_TRUE(rig.host.boxes.empty());
    ASSERT_EQ(rig.host.sink.Codes(), std::vector<int>{362});
    EXPECT_TRUE(rig.host.sink.posted[0].showBox);
}

TEST(VornMDownloadTest, RequestsPerBox) {
    struct Case {
        const char* name;
        uint32_t pages;
        int boxKind;
        std::vector<int> sizes;
    };
    // The box kind sets the largest request: 64 pages for kind 3, 16 for kind 4. The last request
    // takes the remainder, so 100 pages split into 64 + 36 or six times 16 + 4.
    const Case cases[] = {
        {"wired", 100, 3, {64, 36}},
        {"wireless", 100, 4, {16, 16, 16, 16, 16, 16, 4}},
        {"one page", 1, 3, {1}},
    };
    for (const Case& c : cases) {
        VornRig rig(c.pages, c.boxKind);
        ASSERT_TRUE(rig.Run()) << c.name;
        EXPECT_EQ(rig.download.State(), DownloadState::Completed) << c.name;
        EXPECT_EQ(rig.RequestSizes(), c.sizes) << c.name;
        const Bytes bin = ReadBytes(rig.binPath);
        ASSERT_EQ(bin.size(), 320 + 256 * c.pages) << c.name;
        EXPECT_TRUE(std::equal(bin.begin() + 320, bin.end(), rig.tool.pages.begin() + 10 * 256)) << c.name;
    }
}

TEST(VornMDownloadTest, MissingAcknowledgementAndLostRequests) {
    VornRig rig(70);
    rig.tool.missingAcks = 1;
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.download.State(), DownloadState::Completed);
    EXPECT_EQ(rig.Count(179), 2);

    // A request whose acknowledgement is lost loses the first page byte too:
    // the count never reaches the request and the pages are asked again.
    VornRig lost(70);
    lost.tool.missingAcks = 0;
    int frames = 0;
    // The init-capture copies the old handler before the new one replaces it; calling port.onWrite
    // from inside would recurse. The fault is armed after the second frame (prepare, then 64
    // pages), so it hits the third, the request for the last 6 pages.
    lost.host.port.onWrite = [&, inner = lost.host.port.onWrite](const Bytes& b) {
        inner(b);
        if (lost.tool.frames.size() != size_t(frames)) {
            frames = int(lost.tool.frames.size());
            if (frames == 2)
                lost.tool.missingAcks = 1;
        }
    };
    ASSERT_TRUE(lost.Run());
    EXPECT_EQ(lost.download.State(), DownloadState::Completed);
    EXPECT_EQ(lost.RequestSizes(), (std::vector<int>{64, 6, 6}));
    const Bytes bin = ReadBytes(lost.binPath);
    ASSERT_EQ(bin.size(), 320u + 70 * 256);
    EXPECT_TRUE(std::equal(bin.begin() + 320, bin.end(), lost.tool.pages.begin() + 10 * 256));
}

// Each fault never clears, so the download must give up by itself. The table names the command it
// gets stuck on and how often that command may be sent before the run fails.
TEST(VornMDownloadTest, EndlessFaultsEndInFailure) {
    struct Case {
        const char* name;
        std::function<void(VornRig&)> fault;
        uint8_t lastCommand;
        int sends;
        bool silent;
    };
    const Case cases[] = {
        {"silent tool", [](VornRig& r) { r.tool.silent = true; }, 179, VornMDownload::kPrepareAttempts, true},
        {"never acknowledges", [](VornRig& r) { r.tool.missingAcks = 1000; }, 179,
         VornMDownload::kPrepareAttempts, true},
        {"page always wrong", [](VornRig& r) { r.tool.badSumAlways = {11}; }, 72,
         VornMDownload::kResendAttempts, false},
        {"goes silent after preparing",
         [](VornRig& r) {
             // The first frame is still handled before the tool goes silent, so the prepare is
             // answered and the retries fall on the page request.
             r.host.port.onWrite = [&r, inner = r.host.port.onWrite](const Bytes& b) {
                 inner(b);
                 if (!r.tool.frames.empty())
                     r.tool.silent = true;
             };
         },
         79, VornMDownload::kRequestAttempts, true},
    };
    for (const Case& c : cases) {
        VornRig rig;
        // The handlers keep a reference to the rig, so the fault is set on the rig that runs, and
        // after its construction.
        c.fault(rig);
        ASSERT_TRUE(rig.Run()) << c.name;
        EXPECT_EQ(rig.download.State(), DownloadState::Failed) << c.name;
        EXPECT_EQ(rig.download.Progress().status, "Download Failed") << c.name;
        EXPECT_FALSE(std::filesystem::exists(rig.binPath)) << c.name;
        // A silent tool shows the link's time-out box before the failure.
        ASSERT_EQ(rig.host.sink.posted.size(), c.silent ? 2u : 1u) << c.name;
        EXPECT_EQ(rig.host.trail.boxes.size(), c.silent ? 1u : 0u) << c.name;
        EXPECT_EQ(rig.host.sink.posted.back().kind, MessageKind::ERROR) << c.name;
        EXPECT_EQ(rig.host.sink.posted.back().stringId, unsigned(kJobDownloadFailed)) << c.name;
        // The time-out box and the failure carry the same code, so the code alone cannot tell them
        // apart; the log below must still hold one entry.
        EXPECT_EQ(rig.host.sink.Codes(), std::vector<int>(c.silent ? 2 : 1, download::kCodeTransferAborted))
            << c.name;
        ASSERT_EQ(SessionTrail::OfType(rig.host.trail.logged, "ERROR366").size(), 1u) << c.name;
        // Bounded: a few minutes of link time at most.
        EXPECT_LT(rig.host.clock.NowMs(), 5 * 60 * 1000) << c.name;
        EXPECT_EQ(rig.Count(c.lastCommand), c.sends) << c.name;
    }
}

// A tool that falls silent between two requests: the engineer finds the job,
// how far it came and why it stopped in the messages window and in the
// session log, under code 366; the bare time-out box is neither.
TEST(VornMDownloadTest, SilentToolMidDownloadIsListedAndLoggedWithTheJob) {
    VornRig rig(100);
    rig.host.port.onWrite = [&rig, inner = rig.host.port.onWrite](const Bytes& b) {
        inner(b);
        if (rig.tool.sends > 0)
            rig.tool.silent = true;
    };
    std::vector<std::string> statusAtPost;
    // The checks run at the moment of each post, since looking after Run() could not show whether
    // the file was deleted and the status set before the message went out.
    rig.host.sink.onPost = [&](const fakedl::Posted&) {
        statusAtPost.push_back(rig.download.Progress().status);
        EXPECT_FALSE(std::filesystem::exists(rig.binPath)) << "the half .BIN stays while the box shows";
    };
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.download.State(), DownloadState::Failed);
    // The repeated requests for the remaining 36 pages went to a silent tool, so its frames show
    // the first request alone.
    EXPECT_EQ(rig.RequestSizes(), (std::vector<int>{64}));

    // The job number shown is the index plus one. The first 64 pages are 10 to 73, so the missing
    // ones run from 74 to 9 + 100 = 109.
    const std::string text = "Download failed, Job #: 2 \nPages 74 to 109 did not come after 10 "
                             "requests.\n64 of 100 pages had come; the unfinished .BIN file was deleted.";
    const SessionTrail& trail = rig.host.trail;
    const auto listed = SessionTrail::OfType(trail.listed, "ERROR366");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].text, text);
    ASSERT_EQ(trail.logged.size(), 1u);
    EXPECT_EQ(trail.logged[0].type, "ERROR366");
    EXPECT_EQ(trail.logged[0].text, text);
    EXPECT_EQ(trail.boxes,
              std::vector<std::string>{"Connection Error: Timeout while waiting for the device's answer"});
    ASSERT_FALSE(statusAtPost.empty());
    EXPECT_EQ(statusAtPost.back(), "Download Failed");
}

// Cancel() takes effect at once, without another Step(): the state changes, the unfinished file
// goes and no message is posted. Three steps are too few for 200 pages, so the download is still
// running.
TEST(VornMDownloadTest, CancelStopsBetweenPolls) {
    VornRig rig(200);
    ASSERT_TRUE(rig.download.Start(rig.Request()));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.download.Step());
        rig.host.clock.Advance(rig.download.NextStepMs());
    }
    rig.download.Cancel();
    EXPECT_EQ(rig.download.State(), DownloadState::Canceled);
    EXPECT_EQ(rig.download.Progress().status, "Canceled");
    // Cancelling moves the position to the job's last page, 9 + 200, however few pages have come.
    EXPECT_EQ(rig.download.Progress().position, 209);
    EXPECT_FALSE(rig.download.Step());
    EXPECT_FALSE(std::filesystem::exists(rig.binPath));
    EXPECT_TRUE(rig.host.sink.posted.empty());
}

// Advice depends on serial and age. A job serial of 242/1 is accepted against axis serial 242/17
// at 10 days but not at 61; any other differing serial brings the advice even on the day of
// calibration.
TEST(VornMDownloadTest, AssemblyCalibrationAdvice) {
    struct Case {
        const char* name;
        uint8_t jobThousands, jobUnits, axisThousands, axisUnits;
        int daysBefore;
        bool advised;
    };
    const Case cases[] = {
        {"wild-card serial, fresh", 242, 1, 242, 17, 10, false},
        {"wild-card serial, old", 242, 1, 242, 17, 61, true},
        {"same serial, fresh", 100, 17, 100, 17, 0, false},
        {"other serial", 100, 5, 100, 17, 0, true},
    };
    for (const Case& c : cases) {
        VornRig rig;
        // The host holds its own copy of the job entry, so changing rig.job here would have no
        // effect.
        rig.host.vornMJobs[1].info[10] = c.jobThousands;
        rig.host.vornMJobs[1].info[11] = c.jobUnits;
        rig.host.axisA[0] = c.axisUnits;
        rig.host.axisA[1] = c.axisThousands;
        const uint16_t day = uint16_t(daycount::DaysSince2000(2026, 12, 16) - c.daysBefore);
        rig.host.axisA[2] = uint8_t(day);
        rig.host.axisA[3] = uint8_t(day >> 8);
        // Start() alone is enough: the advice is given before the first Step().
        ASSERT_TRUE(rig.download.Start(rig.Request())) << c.name;
        EXPECT_EQ(rig.host.boxes.size(), c.advised ? 1u : 0u) << c.name;
        if (c.advised) {
            EXPECT_EQ(rig.host.boxes[0], "Warning: An Assembly Calibration should be performed");
        }
    }
}

} // namespace

namespace {

TEST(VornMDownloadTest, RefusedRunKeepsTheFileOfTheRunBefore) {
    VornRig rig;
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.download.State(), DownloadState::Completed);
    VornMDownloadRequest request = rig.Request();
    // The host lists two jobs, so index 9 does not exist. The refusal must come before the output
    // file is touched, because this request names the same path as the completed run.
    request.jobIndex = 9;
    rig.host.sink.posted.clear();
    EXPECT_FALSE(rig.download.Start(request));
    EXPECT_EQ(rig.download.State(), DownloadState::Failed);
    EXPECT_TRUE(std::filesystem::exists(rig.binPath));
    ASSERT_EQ(rig.host.sink.posted.size(), 1u);
    EXPECT_EQ(rig.host.sink.posted[0].code, download::kCodeJobRefused);
}

} // namespace
