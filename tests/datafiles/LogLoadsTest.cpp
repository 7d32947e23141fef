// The two loads over the document, without a pane: what each leaves in the
// document, what it tells the observers and when, and the depth record's
// place on the time data's clock.
#include "datafiles/LogLoads.h"

#include "datafiles/DepthFileReader.h"
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/ViewState.h"
#include "platform/MessageSink.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TimeDataFixtures.h"
#include "toolmodel/UnitTables.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class CodeSink : public MessageSink {
public:
    int AddMessage(int code, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        codes.push_back(code);
        return 0;
    }
    std::vector<int> codes;
};

// What each change looked like as it was told.
class Watcher : public LogDocumentObserver {
public:
    explicit Watcher(LogDocument& logs) : m_logs(logs) {}
    void LogsChanged(LogChange what) override {
        seen.push_back(what);
        rows.push_back(what == LogChange::DepthRows ? m_logs.DepthRecord().rowCount
                                                    : m_logs.Time().record.rowCount);
    }
    std::vector<LogChange> seen;
    std::vector<int> rows;

private:
    LogDocument& m_logs;
};

// 0 .. 100 s of depths, from 15 Mar 2021 14:30.
std::string Dtr() {
    std::string text =
        "Job start time: 15/03/2021 02:30:00 PM\r\n\r\nTime Depth Speed\r\nsec m m/min\r\n--\r\n";
    for (int i = 0; i <= 100; ++i)
        text += std::to_string(i) + " " + std::to_string(100 + i) + " 60\r\n";
    return text;
}

class LogLoadsTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TimeLoadResult LoadTime(const std::string& name, const std::string& bytes) {
        TimeLoadRequest request;
        request.path = bytes.empty() ? folder.File(name) : Write(name, bytes);
        request.title = name;
        request.header = &header;
        request.confirmDepthStart = [this](const DepthStartDates& dates) { return Ask(dates); };
        request.textFormat = name.ends_with(".txt");
        return LoadTimeData(logs, request, sink);
    }
    DepthLoadResult LoadDepth(bool confirm) {
        DepthLoadRequest request;
        request.path = Write("run.dtr", Dtr());
        request.fileName = "run.dtr";
        request.fileType = DEPTH_FILE_DTR;
        request.confirmDate = confirm;
        request.confirmStart = [this](const DepthStartDates& dates) { return Ask(dates); };
        return LoadDepthData(logs, request, sink);
    }
    std::optional<CTime> Ask(const DepthStartDates& dates) {
        asked.push_back(dates);
        return answer;
    }

    TempDir folder;
    LogDocument logs;
    ViewState view{logs, units};
    Watcher watcher{logs};
    LogSubscription subscription{logs, &watcher};
    DisplayUnits units;
    JobHeader header;
    CodeSink sink;
    std::vector<DepthStartDates> asked;
    std::optional<CTime> answer;
};

TEST_F(LogLoadsTest, ATimeLoadTellsOnceWholeAFailureLeavesNoTimeData) {
    ASSERT_TRUE(LoadTime("run.las", timedata::LasFile()).loaded);
    EXPECT_TRUE(logs.Time().loaded);
    EXPECT_EQ(logs.Time().title, "run.las");
    EXPECT_EQ(logs.Time().stem, "run");
    EXPECT_EQ(logs.Time().record.rowCount, 3);
    EXPECT_EQ(logs.Time().fullStart, 0.0f);
    EXPECT_EQ(logs.Time().fullEnd, 60.0f);
    EXPECT_EQ(logs.LogStartTime(), logs.Time().record.startTime.GetTime());
    EXPECT_EQ(header.m_startDateText, "02-Jul-21, 08:05");
    EXPECT_EQ(sink.codes, (std::vector<int>{0, 0}));
    // The rows are told once, whole; the title as the header read.
    EXPECT_EQ(watcher.seen, (std::vector<LogChange>{LogChange::Titles, LogChange::TimeRows}));
    EXPECT_EQ(watcher.rows.back(), 3);

    struct Case {
        const char* name;
        std::string bytes; // empty: no such file
        int code;
        bool headerRead;
    };
    const Case cases[] = {
        {"missing.las", "", 403, false},
        {"units.txt", timedata::WithCrLf("\n\tTime  Press\n  mins  psig  degF\n 0.0 14.7\n"), 408, true},
        {"nothing.txt", timedata::WithCrLf("\n\tTime  Press\n  mins  psig\n"), 409, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadTime("run.las", timedata::LasFile()).loaded);
        watcher.seen.clear();
        sink.codes.clear();
        const TimeLoadResult result = LoadTime(c.name, c.bytes);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.headerRead, c.headerRead);
        EXPECT_EQ(sink.codes, (std::vector<int>{c.code}));
        // A file that never read keeps the earlier data; a later failure
        // leaves none, and says so.
        EXPECT_EQ(logs.Time().loaded, !c.headerRead);
        EXPECT_EQ(logs.Time().title, c.headerRead ? "" : "run.las");
        if (c.headerRead) {
            EXPECT_EQ(watcher.seen.back(), LogChange(LogChange::TimeRows));
            EXPECT_EQ(watcher.rows.back(), 0);
        } else {
            EXPECT_TRUE(watcher.seen.empty());
        }
    }
}

TEST_F(LogLoadsTest, DepthDataGoOnTheTimeClockAndFollowANewOne) {
    const CTime fileStart(2021, 3, 15, 14, 30, 0);
    // Without time data the file makes the clock; asked, for no data date
    // agrees with it, and Cancel takes the file's own.
    ASSERT_TRUE(LoadDepth(true).loaded);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].depthFileDateKnown);
    EXPECT_FALSE(asked[0].dataFileDateKnown);
    EXPECT_EQ(logs.LogStartTime(), fileStart.GetTime());
    EXPECT_EQ(logs.DepthRecord().timeOffset, 0.0f);
    EXPECT_EQ(view.WindowEnd(), 100.0f);
    EXPECT_EQ(watcher.seen.back(), LogChange(LogChange::DepthRows));
    EXPECT_EQ(watcher.rows.back(), 101);

    // Time data of another clock: the depth record is placed on it again
    // (asked, the operator's answer taken), the window covers both logs,
    // and the move is told after the rows.
    const CTime timeStart(2021, 7, 2, 8, 5, 0);
    answer = CTime(timeStart.GetTime() + 30);
    watcher.seen.clear();
    ASSERT_TRUE(LoadTime("run.las", timedata::LasFile()).loaded);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].dataFileDateKnown);
    EXPECT_EQ(asked[1].dataFileDate, timeStart);
    EXPECT_EQ(logs.DepthRecord().timeOffset, 30.0f);
    EXPECT_EQ(view.WindowStart(), 0.0f);
    EXPECT_EQ(view.WindowEnd(), 130.0f);
    EXPECT_EQ(logs.Time().fullEnd, 60.0f);
    EXPECT_EQ(watcher.seen,
              (std::vector<LogChange>{LogChange::Titles, LogChange::TimeRows, LogChange::Synchronisation}));

    // A depth file loaded on that clock, confirmed: an answer days away is a
    // wrong date, placed at 0 and marked so; unconfirmed, the file's date
    // without a question.
    answer = CTime(timeStart.GetTime() + 2000000);
    ASSERT_TRUE(LoadDepth(true).loaded);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(logs.Depth().offsetValid, 0);
    EXPECT_EQ(logs.DepthRecord().timeOffset, 0.0f);
    ASSERT_TRUE(LoadDepth(false).loaded);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(logs.DepthRecord().startTime, fileStart);
}

} // namespace
