// The job downloads against the simulated tools. From the DALK head every
// job of its recording comes into a .BIN that holds the head's records byte
// for byte and a LAS file whose values are the curves the head recorded;
// each download fault ends in the program's message with nothing left
// behind. From the VORN-M its survey job comes page for page.
#include "DalkHeadTool.h"
#include "DalkRecording.h"
#include "SimPort.h"
#include "StandardTools.h"
#include "ToolSim.h"
#include "datafiles/ToolsRecordDecoder.h"
#include "link/ConnectionExchanges.h"
#include "link/DalkHeadRead.h"
#include "link/LinkSenders.h"
#include "link/Serial.h"
#include "link/VornMInfoRead.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "res/StringIds.h"
#include "tests/link/RecordingSink.h"
#include "tests/platform/TempDir.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "toolmodel/PressureConverter.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolStringHooks.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "transfer/DalkDownload.h"
#include "transfer/VornMDownload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using toolsim::BoxKind;
using toolsim::DalkRecording;

constexpr std::array<uint8_t, 13> kDalkBMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xB0,
                                            0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x07};
constexpr std::array<uint8_t, 13> kDalkCMap{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

// The head's string as the program knows it after the connection: the
// recorded channels all selected, the gauge's .cal file and the FENQ's
// default gain loaded, the program's default sliding windows.
class SimHost : public fakedl::FakeHost {
public:
    SimHost(Port& link, Clock& clock, int interfaceMode)
        : FakeHost(interfaceMode), tools(sink), recordDecoder(tools), m_link(link), m_clock(clock),
          m_senders(link, clock, {[interfaceMode] { return interfaceMode; }, [] { return true; }, {}}) {
        tools.CreateTools();
    }

    Port& LinkPort() override { return m_link; }
    Clock& GetClock() override { return m_clock; }
    LinkSenders& Senders() override { return m_senders; }
    RecordDecoder& Decoder() override { return recordDecoder; }

    DalkHeadRead::Hooks Hooks() { return ToolStringHooks(tools); }

    // What the connection read, and what the calibration requests load.
    void Take(const DalkHeadInfo& info, const std::string& folder) {
        std::array<uint8_t, binfile::kHeaderSize> image{};
        std::copy(info.toolInfo.begin(), info.toolInfo.end(), image.begin());
        image[binfile::kKindOffset] = binfile::kKindDalk;
        ASSERT_TRUE(BinFileHeader::Decode(image, toolInfo).Ok());
        const auto coefficients = DalkRecording::PressureCoefficients();
        std::memcpy(toolInfo.dalk.hurbCalibration.data(), coefficients.data(), sizeof coefficients);
        toolInfo.dalk.fenqGainTimes1000 = 1000;
        ASSERT_NE(tools.m_hurb, nullptr);
        std::copy(coefficients.begin(), coefficients.end(), tools.m_hurb->m_calibration.c.begin());
        tools.m_fenq->m_gain = 1.0;
        tools.m_fenq->m_countOffset = 0;
        tools.SetPressureConverter(&converter);
        tools.m_jobInitialDelay = info.initialDelay;
        tools.m_subsample = info.subsample;
        dalkJobs = DecodeDalkDirectory(info.jobDirectory);
        dalkJobs.resize(size_t(info.jobCount));

        tools.m_selectedCount = 0;
        for (const std::string& channel : DalkRecording::Channels())
            ASSERT_EQ(tools.SelectChannel(channel), 0) << channel;
        tools.m_channelFiltersPath = folder + "/ChannelFilters.txt";
        ASSERT_TRUE(textfile::WriteAtomically(tools.m_channelFiltersPath,
                                              "Channel N\n&START  V1.t\nHURB-PT100 1\nDALK-HCurr 1\n&END"));
        ASSERT_EQ(tools.LoadChannelFilters(), 1);
        recordDecoder.m_heading = [this] {
            auto heading = ToolsRecordDecoder::Heading::FromHeader(toolInfo.dalk);
            heading.units.tempLabel = "degC";
            heading.units.pressureLabel = "bar";
            return heading;
        };
    }

    DalkDownloadRequest Request(int job, const std::string& folder) const {
        DalkDownloadRequest request;
        request.jobIndex = job;
        request.connectionTime = dalkJobs.at(size_t(job)).time;
        request.binPath = folder + numbers::Format("/JOB%02d.BIN", job + 1);
        request.dataPath = folder + numbers::Format("/JOB%02d.las", job + 1);
        request.jobText = numbers::Format("Job #: %i \nLAS File: ", job + 1) + request.dataPath;
        return request;
    }

    DownloadState Download(const DalkDownloadRequest& request) {
        DalkDownload download(*this);
        for (bool running = download.Start(request); running;)
            running = download.Step();
        return download.State();
    }

    // The errors posted, but for the link's bare time-out box.
    std::vector<int> ErrorCodes() const {
        std::vector<int> codes;
        for (const auto& p : sink.posted)
            if (p.kind == MessageKind::ERROR && !(p.stringId == download::kStringTimeout && p.text.empty()))
                codes.push_back(p.code);
        return codes;
    }

    PressureConverter converter;
    CTOOLS tools;
    ToolsRecordDecoder recordDecoder;

private:
    Port& m_link;
    Clock& m_clock;
    LinkSenders m_senders;
};

std::shared_ptr<toolsim::DalkHeadTool> RecordedHead(bool dalkC) {
    auto head = std::make_shared<toolsim::DalkHeadTool>(dalkC ? 112 : 48);
    head->SetFirmware(0x21);
    DalkRecording::Standard().LoadInto(*head, dalkC);
    return head;
}

// Holds a downloaded job against the recording: the .BIN's records are the
// head's, byte for byte, up to the end marker; every row away from the
// sliding windows' ends carries the recorded curves at its time.
void ExpectJobMatches(const DalkRecording& recording, int job, const DalkDownloadRequest& request) {
    SCOPED_TRACE(numbers::Format("job %d", job + 1));
    const std::string bin = ReadBytes(request.binPath);
    ASSERT_GT(bin.size(), binfile::kHeaderSize);
    const size_t recordBytes = DalkRecording::kRecordBytes;
    ASSERT_EQ((bin.size() - binfile::kHeaderSize) % recordBytes, 0u);
    ASSERT_EQ((bin.size() - binfile::kHeaderSize) / recordBytes, size_t(recording.JobAt(job).records));
    for (int i = 0; i < recording.JobAt(job).records; ++i) {
        const auto expected = recording.Record(job, i);
        ASSERT_EQ(std::memcmp(bin.data() + binfile::kHeaderSize + size_t(i) * recordBytes, expected.data(),
                              recordBytes),
                  0)
            << "record " << i;
    }

    std::istringstream las(ReadBytes(request.dataPath));
    std::string line;
    while (std::getline(las, line) && line.rfind("~A", 0) != 0) {
    }
    std::vector<std::vector<double>> rows;
    while (std::getline(las, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (std::string field; fields >> field;) {
            size_t used = 0;
            row.push_back(numbers::ParseDouble(field, '.', &used));
            ASSERT_EQ(used, field.size()) << line;
        }
        if (!row.empty())
            rows.push_back(row);
    }
    const auto channels = DalkRecording::Channels();
    // The first rows are those of the records the head sampled before its
    // first settled second.
    ASSERT_EQ(rows.size(), size_t(recording.JobAt(job).records - 2));
    // The first rows' windows reach back to the head current the download
    // found before the records (in that search's own scale), the last
    // ones repeat the last record.
    for (size_t r = 2; r + 1 < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), channels.size() + 1);
        const double t = rows[r][0];
        EXPECT_DOUBLE_EQ(t, recording.RecordSeconds(int(r) + 2));
        for (size_t c = 0; c < channels.size(); ++c)
            EXPECT_NEAR(rows[r][c + 1], *recording.Value(job, channels[c], t),
                        DalkRecording::Tolerance(channels[c]))
                << channels[c] << " at " << t << " s";
    }
}

// Tool Connection and Download Data of every job, through the real port
// code on the simulated box's pseudo-terminal.
class PtyDalkDownload : public ::testing::TestWithParam<BoxKind> {};

TEST_P(PtyDalkDownload, EveryJobComesAsRecorded) {
    const bool dalkC = GetParam() == BoxKind::DalkC;
    toolsim::ToolSim sim(GetParam(), RecordedHead(dalkC));
    setenv("VARDEX_BOXES", sim.BoxesEntry().c_str(), 1);
    Serial link;
    SimHost host(link, Clock::System(), dalkC ? 2 : 1);
    ToolConnection::Setup setup;
    setup.dalkBMap = kDalkBMap;
    setup.dalkCMap = kDalkCMap;
    setup.programVersion = {3, 0, 3};
    setup.toolString = host.Hooks();
    ToolConnectionResult result;
    RecordingSink connectionSink;
    ToolConnection connection(ToolConnection::BoxOf(link), link, host.Senders(), Clock::System(),
                              connectionSink, {}, setup);
    const bool connected = connection.Run(&result);
    unsetenv("VARDEX_BOXES");
    ASSERT_TRUE(connected);
    EXPECT_EQ(result.dalk.toolString.recordSize, DalkRecording::kRecordBytes);

    TempDir folder;
    host.Take(result.dalk, folder.Path());
    const DalkRecording recording = DalkRecording::Standard();
    ASSERT_EQ(host.dalkJobs.size(), size_t(recording.JobCount()));
    for (int job = 0; job < recording.JobCount(); ++job) {
        EXPECT_EQ(host.dalkJobs[size_t(job)].endBlock, recording.EndBlock(job));
        const DalkDownloadRequest request = host.Request(job, folder.Path());
        ASSERT_EQ(host.Download(request), DownloadState::Completed) << job;
        ExpectJobMatches(recording, job, request);
    }
    EXPECT_TRUE(host.ErrorCodes().empty());
    EXPECT_EQ(sim.BadFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PtyDalkDownload, ::testing::Values(BoxKind::DalkB, BoxKind::DalkC),
                         [](const auto& info) { return info.param == BoxKind::DalkB ? "DalkB" : "DalkC"; });

// The head's download faults on the in-memory line in virtual time: each
// gives the program's message, and no file of the failed job stays.
TEST(SimDalkDownloadFaults, EachFaultEndsAsTheProgramReportsIt) {
    using Faults = toolsim::DalkHeadTool::DownloadFaults;
    auto faults = [](int lose, int times, int cut, int silent) {
        Faults f;
        f.loseBlock = lose;
        f.loseTimes = times;
        f.cutFromBlock = cut;
        f.silentFromBlock = silent;
        return f;
    };
    const struct {
        const char* name;
        Faults faults;
        int job;
        DownloadState state;
        std::vector<int> errors;
    } cases[] = {
        {"a block read lost once is read again", faults(3, 1, -1, -1), 0, DownloadState::Completed, {}},
        {"a block never sent", faults(3, 1000, -1, -1), 0, DownloadState::Failed, {361}},
        {"blocks cut short", faults(-1, 1, 3, -1), 0, DownloadState::Failed, {361}},
        {"the first block cut short", faults(-1, 1, 0, -1), 0, DownloadState::Failed, {359}},
        {"silent from a block on", faults(-1, 1, -1, 3), 0, DownloadState::Failed, {360}},
        {"silent from the first block", faults(-1, 1, -1, 0), 0, DownloadState::Failed, {357}},
        {"silent from a later job's first block", faults(-1, 1, -1, 6), 1, DownloadState::Failed, {356}},
    };
    const DalkRecording recording = DalkRecording::Standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        auto head = RecordedHead(true);
        toolsim::SimPort port(BoxKind::DalkC, head, clock, 1000);
        SimHost host(port, clock, 2);
        DalkHeadInfo info;
        RecordingSink readSink;
        ASSERT_TRUE(DalkHeadRead(host.Senders(), port, readSink, {}, host.Hooks()).Read(2, kDalkCMap, &info));
        TempDir folder;
        host.Take(info, folder.Path());
        head->SetDownloadFaults(c.faults);
        const DalkDownloadRequest request = host.Request(c.job, folder.Path());
        EXPECT_EQ(host.Download(request), c.state);
        EXPECT_EQ(host.ErrorCodes(), c.errors);
        if (c.state == DownloadState::Completed) {
            ExpectJobMatches(recording, c.job, request);
        } else {
            EXPECT_FALSE(std::filesystem::exists(request.binPath));
            EXPECT_FALSE(std::filesystem::exists(request.dataPath));
            for (const auto& p : host.sink.posted)
                EXPECT_NE(p.code, 362) << "no success reported";
            // The failure names the job.
            ASSERT_FALSE(host.sink.posted.empty());
            const auto& failure = host.sink.posted.back();
            EXPECT_EQ(failure.stringId, unsigned(kJobDownloadFailed));
            EXPECT_EQ(failure.text.rfind(numbers::Format("Job #: %i \n", c.job + 1), 0), 0u) << failure.text;
        }
    }
}

// The VORN-M's survey job, through its connection read and the page
// transfer, on the in-memory line in virtual time; one page comes with a
// wrong sum and is asked for again.
TEST(SimVornMDownload, TheSurveyJobComesPageForPage) {
    VirtualClock clock;
    toolsim::VornMOptions options;
    options.surveyStations = 3;
    options.now = std::time_t(1797408000); // 16 December 2026
    const toolsim::StandardVornM standard = toolsim::MakeStandardVornM(options);
    standard.tool->SetMemory(standard.jobMemory, {5});
    toolsim::SimPort port(BoxKind::VornM, standard.tool, clock, 1000);
    SimHost host(port, clock, 3);
    VornMInfo info;
    RecordingSink readSink;
    ASSERT_TRUE(VornMInfoRead(host.Senders(), port, clock, readSink).Read({3, 0, 3}, &info));
    ASSERT_EQ(info.jobCount, 1);
    ASSERT_TRUE(DecodeVornMDirectory(info.jobDirectory, info.jobCount, host.vornMJobs).Ok());
    EXPECT_EQ(host.vornMJobs[0].ViduSerial(), standard.viduSerial);
    host.axisA = info.axisRecordA;
    host.axisB = info.axisRecordB;

    TempDir folder;
    VornMDownloadRequest request;
    request.connectionTime = host.vornMJobs[0].JobTime();
    request.latitude = 48.0f;
    request.binPath = folder.File("VORNM.bin");
    VornMDownload download(host);
    for (bool running = download.Start(request); running; running = download.Step())
        clock.Advance(download.NextStepMs());
    ASSERT_EQ(download.State(), DownloadState::Completed) << download.Progress().status;
    EXPECT_TRUE(host.ErrorCodes().empty());
    EXPECT_TRUE(host.boxes.empty()) << "the assembly calibration is the job's own and recent: "
                                    << (host.boxes.empty() ? "" : host.boxes[0]);

    const std::string bin = ReadBytes(request.binPath);
    ASSERT_EQ(bin.size(), binfile::kHeaderSize + standard.jobMemory.size());
    const std::vector<uint8_t> bytes(bin.begin(), bin.end());
    EXPECT_TRUE(std::equal(standard.jobMemory.begin(), standard.jobMemory.end(),
                           bytes.begin() + binfile::kHeaderSize));
    VornMLayout layout;
    ASSERT_TRUE(download::DecodeVornMStream(bytes, layout).Ok());
    EXPECT_GT(layout.sampleCount, 1000u);
    EXPECT_FALSE(layout.calibrationValues.empty());
    int resends = 0;
    for (const auto& command : standard.tool->ReceivedCommands())
        resends += command.code == download::kVornResendPage;
    EXPECT_EQ(resends, 1);
}

} // namespace
