#include "platform/Numbers.h"
#include "platform/OutputFileFaults.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "transfer/StationFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Files of a numbered series (station files "<data>_STATION_<n>.LAS"): a
// writer takes its number as it stores its file, so two writers of one
// series that race for a number get two numbers, and neither replaces the
// other's file.
namespace {

std::vector<std::string> SeriesFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The path a run said it completed (505), or "".
std::string StationFileCompleted(const fakedl::RecordingSink& sink) {
    for (const fakedl::Posted& p : sink.posted)
        if (p.code == 505)
            return p.text.substr(0, p.text.find(":\n"));
    return {};
}

// Station files of one data file from two runs at once: the second run
// stores its file while the first has its own written but not yet stored
// (both looked for a free number before either stored one). Both files
// stand under two numbers, each whole, and each run names the file it made.
TEST(NumberedSeries, TwoStationFileWritersRacingForOneNumberGetTwo) {
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text data" : "LAS data");
        TempDir dir;
        const std::string data = dir.File(text ? "JOB1.txt" : "JOB1.LAS");
        WriteBytes(data, text ? timedata::TextFile() : timedata::LasFile());
        const auto context = [&](fakedl::RecordingSink& sink) {
            StationContext c;
            c.dataFilePath = data;
            c.textData = text;
            c.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
            c.messages = &sink;
            return c;
        };
        fakedl::RecordingSink firstSink, secondSink;
        const StationContext first = context(firstSink);
        const StationContext second = context(secondSink);

        bool raced = false;
        const auto previous =
            outputfile::faults::Set([&](outputfile::faults::Step step, const std::string& path) {
                if (step == outputfile::faults::Step::Sync && !raced &&
                    path.find("_STATION_") != std::string::npos) {
                    raced = true;
                    GenerateStationFiles(second, {{"30", "60"}, {"", ""}});
                }
                return 0;
            });
        GenerateStationFiles(first, {{"0", "30"}, {"", ""}});
        outputfile::faults::Set(previous);
        ASSERT_TRUE(raced) << "the second writer did not run";

        const std::string ext = text ? ".txt" : ".LAS";
        EXPECT_EQ(firstSink.Codes(), (std::vector<int>{505, 506})) << firstSink.posted.front().text;
        EXPECT_EQ(secondSink.Codes(), (std::vector<int>{505, 506})) << secondSink.posted.front().text;
        EXPECT_EQ(StationFileCompleted(secondSink), dir.File("JOB1_STATION_1" + ext));
        EXPECT_EQ(StationFileCompleted(firstSink), dir.File("JOB1_STATION_2" + ext));
        EXPECT_EQ(SeriesFilesIn(dir.Path()),
                  (std::vector<std::string>{text ? "JOB1.txt" : "JOB1.LAS", "JOB1_STATION_1" + ext,
                                            "JOB1_STATION_2" + ext}));
        // Each file holds its own interval: the second run's starts at 30 s.
        EXPECT_NE(ReadBytes(dir.File("JOB1_STATION_1" + ext)).find("#Station Time Offset: 30.00 secs"),
                  std::string::npos);
        EXPECT_NE(ReadBytes(dir.File("JOB1_STATION_2" + ext)).find("#Station Time Offset: 0.00 secs"),
                  std::string::npos);
    }
}

} // namespace
