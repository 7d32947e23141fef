/*
 * Drives the dialog that turns a recorded BIN file into a LAS or text file, and checks the written
 * text, the posted messages and the dialog's fields. Open writes generated bytes to a temporary
 * folder and has the dialog read them; Convert then queues the operator's answers, runs the
 * conversion and returns the output. The expected FENQ rows follow one rule: record i is stamped
 * delay + 60 + i * subsample / 15 seconds and holds 100 + 10 * i, before any offset or filter.
 */
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/LasJsCheck.h"
#include "tests/support/StoredUnits.h"
#include "tests/support/TextsShown.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/FenqJob.h"

#include "datafiles/PlotState.h"
#include "datafiles/TimeDataLoader.h"
#include "platform/Bytes.h"
#include "platform/OutputFileFaults.h"
#include "platform/ScriptedUiServices.h"
#include "transfer/ASCIIGenDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

using bingen::Bytes;
using fenqjob::FenqDalkFile;

// A newline at the very end adds no empty entry, so distances between iterators into the result
// count written lines exactly.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Holds a dialog wired to a fake host and a scripted operator. A test adjusts the host, the filter
// file or the channel choice, then calls Open and after it Convert.
class ASCIIGenDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host.channelFiltersPath = m_folder.File("ChannelFilters.txt");
        m_host.dataFolder = m_folder.Path();
        m_host.jobHeader.m_client = "ACME";
        m_host.jobHeader.m_well = "W-1";
        m_host.jobHeader.m_field = "North";
        // The lambda reads the members when the dialog asks, not when it is installed, so a test
        // can change the channels or refuse the choice after SetUp.
        m_dlg.m_chooseChannels = [this](const auto&, const auto&, std::vector<std::string>& chosen) {
            chosen = m_channels;
            return m_acceptChannels;
        };
    }

    // Opens the bytes as File/Open hands a file to the dialog.
    bool Open(const Bytes& bytes, const std::string& name = "job.BIN") {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(bingen::WriteFile(path, bytes));
        // ReadBinFile takes no arguments: handle, kind, title and path must be in place before it
        // runs. When it refuses a file, m_binFile is null afterwards.
        m_dlg.m_binFile = std::fopen(path.c_str(), "rb+");
        m_dlg.m_binKind = bytes.size() > 63 ? bytes[63] : 0;
        m_dlg.m_binTitle = name;
        m_dlg.m_binPath = path;
        return m_dlg.ReadBinFile();
    }

    // A test that does not call this converts with no filter file, which posts message 308 and
    // leaves the values unfiltered.
    void WriteFilters(const std::string& lines) {
        bingen::WriteFile(
            m_host.channelFiltersPath,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()));
    }

    // "Create ASCII" into `name`; the written text with CR LF folded.
    std::string Convert(const std::string& name) {
        // Queued ahead of the call because the dialog asks while it runs: first for the path,
        // then, if the name is taken, for consent to replace the file. The Yes is queued only in
        // that case, so that no unused answer is left for a later question.
        m_ui.QueuePath(m_folder.File(name));
        // An earlier conversion of the name: the operator replaces it.
        if (std::filesystem::exists(m_folder.File(name)))
            m_ui.QueueAnswer(UiServices::Yes);
        m_dlg.OnCreateAscii();
        const std::string raw = ReadBytes(m_folder.File(name));
        std::string text;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Every line end of the file is CR LF.
            if (raw[i] == '\n') {
                EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
            }
            if (raw[i] != '\r')
                text += raw[i];
        }
        return text;
    }

    // Order matters: members are built from top to bottom and destroyed in reverse. The dialog is
    // constructed from the host, so the host comes before it, and the folder outlives both.
    TempDir m_folder;
    ScopedScriptedUi m_ui;
    fakedl::FakeHost m_host{1};
    CASCIIGenDlg m_dlg{m_host};
    std::vector<std::string> m_channels = {"FENQ - GR"};
    bool m_acceptChannels = true;
};

TEST_F(ASCIIGenDlgTest, ToolStringFileBecomesLasWithFilteredRows) {
    WriteFilters("Filter Definition File\n&START  V1.t\nFENQ-GR                  1\n&END");
    // Forty records at subsample 15, one a second. The first two are dropped, so the first row is
    // record 2 at 120 + 60 + 2 = 182 seconds.
    ASSERT_TRUE(Open(FenqDalkFile(40, 15, 120)));
    const std::string text = Convert("out.las");
    const std::vector<std::string> lines = Lines(text);
    const std::vector<std::string> heading = {
        "~VERSION INFORMATION",
        " VERS.                 2.0:   CWLS LOG ASCII STANDARD - VERSION 2.0",
        " WRAP.                  NO:   ONE LINE PER DEPTH STEP",
        "#--------------------------------------------------",
        "#Original BIN File: job.BIN",
        "#ToolString: FENQ - DALK",
        "#Connection Time: 14:05:06  16/12/2026 ",
        "#Initial Delay: 120",
        "#Sampling Period:  1.0000  seconds",
        "~WELL INFORMATION BLOCK",
        "#MNEM.UNIT        DATA              DESCRIPTION OF MNEMONIC",
        "#---------    -------------         ------------------------",
        "STRT.                            : START DEPTH",
        "STOP.                            : STOP DEPTH",
        "STEP.                            : STEP VALUE",
        "NULL.      -999.2500             : NULL VALUE",
        "COMP.ACME\t\t\t        : COMPANY NAME",
        "WELL.W-1\t\t\t        : WELL NAME",
        "FLD.North\t\t\t        : FIELD NAME",
        "LOC.                              : LOCATION",
        "API.                              : API REFERENCE NUMBER",
        "CTRY.                             : COUNTRY",
        "CNTY.                             : COUNTY",
        "STAT.                             : STATE",
        "SRVC.                             : SERVICE COMPANY",
        "DATE.16-12-2026                   : LOGDATE {MM-DD-YYYY}",
        "UWI.                              : UNIQUE WELL IDENTIFIER",
        "~CURVE INFORMATION BLOCK",
        "#MNEM.UNIT      API CODE      CURVE DESCRIPTION",
        "#---------    -------------   ------------------------------",
        "ELTIM.secs                    : Sample Time",
        "GR.GAPI                       : GammaRay",
        "~PARAMETER INFORMATION",
        "~OTHER INFORMATION SECTION",
        "#Filtered Channels - Siliding window width (in seconds):",
        "#GR                  1.00",
        "#WELL DATA",
        "#       Time      GR ",
        "~A      secs    GAPI ",
    };
    ASSERT_GE(lines.size(), heading.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(heading.size())),
              heading);

    // Two records dropped; one row per record left, each the centred mean of
    // three, the ends repeating the first and last record.
    const auto gr = [](int i) { return 100.0 + 10.0 * std::clamp(i, 2, 39); };
    std::vector<std::string> rows(lines.begin() + std::ptrdiff_t(heading.size()), lines.end());
    ASSERT_EQ(rows.size(), 38u);
    // Row j is record j + 2. Row 0 averages 120, 120 and 130 to 123.33, because the clamp puts
    // record 2 in place of record 1; row 37 averages 480, 490 and 490 to 486.67.
    for (int j = 0; j < 38; ++j) {
        const double mean = (gr(j + 1) + gr(j + 2) + gr(j + 3)) / 3.0;
        EXPECT_EQ(rows[size_t(j)], numbers::Format("%12.2f %7.2f", 182.0 + j, mean)) << j;
    }
    lasjs::ExpectLasJsReadsAsWritten(m_folder.File("out.las"));

    const auto& posted = m_host.sink.posted;
    ASSERT_GE(posted.size(), 3u);
    EXPECT_EQ(posted[0].code, 309);
    EXPECT_EQ(posted[1].text, "ASCII Generator - LAS File Generated: out.las");
    EXPECT_EQ(posted[2].code, 310);
    EXPECT_EQ(posted[2].text, "  CAN errors percentage by Tool: \nFENQ: 0.00 % \n");
    EXPECT_EQ(m_host.dataFolder, m_folder.Path());
}

// What the conversion writes, the time view reads back: the same rows and
// values in both layouts.
// Every combination of the three time bits, and none: the curve, the
// column heading and the rows take the display time unit.
TEST_F(ASCIIGenDlgTest, TheTimeColumnTakesTheDisplayTimeUnit) {
    WriteFilters("Filter Definition File\n&START  V1.t\nFENQ-GR                  1\n&END");
    for (const int32_t mask : testunits::EveryTimeMask()) {
        SCOPED_TRACE(mask);
        m_host.units = DisplayUnits::FromMask(mask, m_host.units);
        const TimeUnit& unit = m_host.units.time;
        ASSERT_TRUE(Open(FenqDalkFile(40, 15, 120)));
        const std::vector<std::string> lines = Lines(Convert(numbers::Format("out%x.las", unsigned(mask))));
        // The next Open stores a new handle over this one and rewrites the same job.BIN, so the
        // file is closed here first.
        if (m_dlg.m_binFile != nullptr)
            std::fclose(m_dlg.m_binFile);
        m_dlg.m_binFile = nullptr;
        // With position 0, rfind looks at the start of the line alone, which makes it a prefix
        // test.
        const auto eltim = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("ELTIM.", 0) == 0; });
        ASSERT_NE(eltim, lines.end());
        EXPECT_EQ(*eltim, numbers::Format("ELTIM.%-4s                    : Sample Time", unit.word));
        const auto marker = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.rfind("~A ", 0) == 0; });
        ASSERT_NE(marker, lines.end());
        // Three characters of marker, nine for the unit and a space: the unit ends at character
        // 12, as the times below it do.
        EXPECT_EQ(marker->substr(0, 13), numbers::Format("~A %9s ", unit.word));
        ASSERT_NE(marker + 1, lines.end());
        // 182 seconds in the display unit: a factor of 60 with two decimals would give 3.03.
        EXPECT_EQ((marker + 1)->substr(0, 12),
                  numbers::Format("%12.*f", unit.decimals, 182.0 / double(unit.factor)));
    }
}

TEST_F(ASCIIGenDlgTest, ConvertedFilesLoadBackIntoTheTimeView) {
    WriteFilters("Filter Definition File\n&START  V1.t\nFENQ-GR                  1\n&END");
    ASSERT_TRUE(Open(FenqDalkFile(40, 15, 120)));
    for (const char* name : {"back.las", "back.txt"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = Lines(Convert(name));
        std::vector<std::pair<float, float>> written;
        for (const std::string& line : lines) {
            float time = 0, value = 0;
            // Picks out the data rows: two numbers in a line of nothing but digits, points and
            // spaces. Negative numbers would be skipped too, so the test relies on times and
            // values that are not below zero.
            if (line.size() > 12 && std::sscanf(line.c_str(), "%f %f", &time, &value) == 2 &&
                line.find_first_not_of(" .0123456789") == std::string::npos)
                written.emplace_back(time, value);
        }
        ASSERT_EQ(written.size(), 38u);
        TimeDataLoader loader(std::string(name).ends_with(".txt"));
        ASSERT_TRUE(loader.Open(m_folder.File(name)));
        PlotState axis;
        ASSERT_TRUE(loader.LoadAll(axis, [] { return false; })) << loader.GetFailure().code;
        const DataFileRecord& record = loader.Record();
        ASSERT_EQ(record.rowCount, 38);
        ASSERT_EQ(record.Channels(), 1);
        EXPECT_EQ(record.channelName[0], "GR");
        for (int row = 0; row < record.rowCount; ++row) {
            EXPECT_FLOAT_EQ(record.TimeAt(row), written[size_t(row)].first) << row;
            // Values count channels from 1 while channelName counts them from 0, so column 1 here
            // is GR.
            EXPECT_FLOAT_EQ(record.At(row, 1), written[size_t(row)].second) << row;
        }
    }
}

TEST_F(ASCIIGenDlgTest, SubsampleOneStartsAfterSixteenRecords) {
    // No filter file: reported, and the conversion goes on unfiltered.
    ASSERT_TRUE(Open(FenqDalkFile(30, 1, 0)));
    const std::vector<std::string> lines = Lines(Convert("fast.las"));
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("~A", 0) == 0; });
    ASSERT_NE(first, lines.end());
    ASSERT_EQ(lines.end() - first, 1 + 14);
    EXPECT_EQ((first + 1)->substr(0, 12), "       61.07");
    // Sixteen of the 30 records are dropped, which leaves 14 rows. Records are 1/15 second apart,
    // so the first one kept, record 16, stands at 60 + 16 / 15 = 61.07 and holds 100 + 10 * 16 =
    // 260.
    EXPECT_EQ(*(first + 1), numbers::Format("%12.2f %7.2f", 60.0 + 16 / 15.0, 260.0));
    EXPECT_EQ(m_host.sink.Codes().front(), 308);
    lasjs::ExpectLasJsReadsAsWritten(m_folder.File("fast.las"));
}

TEST_F(ASCIIGenDlgTest, LowerCaseTxtGivesTheTextLayout) {
    ASSERT_TRUE(Open(FenqDalkFile(20, 15, 0)));
    const std::vector<std::string> text = Lines(Convert("out.txt"));
    ASSERT_GE(text.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 7),
              (std::vector<std::string>{"Memory Module - Data", " ToolString: FENQ - DALK",
                                        " Connection Time: 14:05:06  16/12/2026 ", " Initial Delay: 0",
                                        " Sampling Period:  1.000000", "", "\tTime     GR "}));
    EXPECT_EQ(text[7], "       secs    GAPI ");
    EXPECT_EQ(text[8], numbers::Format("%12.2f %7.2f", 62.0, 120.0));
    // The extension is compared with its case: TXT in capitals does not select the text layout and
    // gives LAS.
    EXPECT_EQ(Lines(Convert("OUT.TXT")).front(), "~VERSION INFORMATION");
}

TEST_F(ASCIIGenDlgTest, EmptyBlocksAreReportedPerToolOverTheRows) {
    // Records start at byte 320 and take 9 bytes, the first 5 of them FENQ's, so record 10 begins
    // at 320 + 90 = 410.
    Bytes file = FenqDalkFile(40, 15, 0);
    // Records 10 to 19 carry an erased FENQ block: they keep the value
    // before them.
    for (size_t i = 10; i < 20; ++i)
        std::fill_n(file.begin() + std::ptrdiff_t(320 + 9 * i), 5, 0xFE);
    ASSERT_TRUE(Open(file));
    const std::vector<std::string> lines = Lines(Convert("gaps.las"));
    const auto data =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("~A", 0) == 0; });
    ASSERT_EQ(lines.end() - data, 1 + 38);
    // Row 8 is record 10, the first erased one: it repeats record 9.
    EXPECT_EQ(*(data + 1 + 8), numbers::Format("%12.2f %7.2f", 70.0, 190.0));
    // Row 18 is record 20, the first whole one after the gap: 100 + 10 * 20 = 300.
    EXPECT_EQ(*(data + 1 + 18), numbers::Format("%12.2f %7.2f", 80.0, 300.0));
    // Ten of the forty counted rows (the two dropped records count too).
    EXPECT_EQ(m_host.sink.posted.back().text, "  CAN errors percentage by Tool: \nFENQ: 25.00 % \n");
}

TEST_F(ASCIIGenDlgTest, RecordCutShortAtTheEndIsNoRecord) {
    WriteFilters("&START  V1.t\nFENQ-GR 2\n&END");
    const Bytes whole = FenqDalkFile(30, 15, 0);
    ASSERT_TRUE(Open(whole, "whole.BIN"));
    const std::string expected = Convert("whole.las");
    Bytes cut = whole;
    cut.insert(cut.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    // Stored under the first file's name, since the heading quotes the BIN name and a new one
    // would make the two texts differ.
    ASSERT_TRUE(Open(cut, "whole.BIN"));
    // The filter's tail repeats the last whole record, not the cut one.
    EXPECT_EQ(Convert("cut.las"), expected);
}

// The bar reads full only after a file was made: a conversion whose file
// could not be created or stored (ERROR 312) takes it back, also from the
// full bar an earlier conversion left.
TEST_F(ASCIIGenDlgTest, AFailedConversionDoesNotLeaveTheBarFull) {
    ASSERT_TRUE(Open(FenqDalkFile(40, 15, 0)));
    int permille = -1;
    // The division rounds down, so 1000 appears only once position has reached size. A size of 0
    // is skipped, as it would divide by zero.
    m_dlg.m_onProgress = [&permille](uint64_t position, uint64_t size) {
        if (size > 0)
            permille = int(std::min<uint64_t>(1000, position * 1000 / size));
    };
    Convert("made.las");
    ASSERT_EQ(permille, 1000);
    struct Case {
        const char* what;
        std::string path;
    };
    // The first path fails at creation, as its folder does not exist. The second gets as far as
    // the Sync step, where the handler below returns EIO for that path only.
    const Case cases[] = {{"not created", m_folder.File("no/such/folder/out.las")},
                          {"not stored", m_folder.File("stored.las")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.sink.posted.clear();
        const std::string path = c.path;
        const auto previous =
            outputfile::faults::Set([path](outputfile::faults::Step step, const std::string& target) {
                return step == outputfile::faults::Step::Sync && target == path ? EIO : 0;
            });
        m_ui.QueuePath(c.path);
        m_dlg.OnCreateAscii();
        // Restored before the first ASSERT, which returns from the test on failure and would
        // otherwise leave the handler set for the tests that follow.
        outputfile::faults::Set(previous);
        ASSERT_FALSE(m_host.sink.posted.empty());
        EXPECT_EQ(m_host.sink.posted.back().code, 312);
        EXPECT_FALSE(std::filesystem::exists(c.path));
        EXPECT_LT(permille, 1000) << "the bar stands full after the failure";
    }
}

TEST_F(ASCIIGenDlgTest, CancelledChannelChoiceLeavesNoFile) {
    ASSERT_TRUE(Open(FenqDalkFile(20, 15, 0)));
    m_acceptChannels = false;
    m_ui.QueuePath(m_folder.File("never.las"));
    m_dlg.OnCreateAscii();
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("never.las")));
    EXPECT_TRUE(m_host.sink.posted.empty());
    // The save dialog's Cancel asks nothing more.
    m_acceptChannels = true;
    m_dlg.OnCreateAscii();
    // No path was queued for the second call, which counts as Cancel. Two SaveFile requests, one
    // per call, also show that the path is asked for before the channels, since the first call got
    // that far although its channel choice was refused.
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).size(), 2u);
}

TEST_F(ASCIIGenDlgTest, OffsetShiftsTheRowsAndIsNoted) {
    ASSERT_TRUE(Open(FenqDalkFile(20, 15, 0)));
    struct Case {
        int h, m;
        double s;
        bool negative;
        const char* line;
        double firstTime;
    };
    // The sign applies to the whole offset: minus one hour moves 62 to -3538. In the heading 7.999
    // seconds rounds up to 08.00. A zero offset leaves no heading line, even with the minus set.
    const Case cases[] = {
        {1, 0, 0.0, true, "#Synchronization Time Offset: - 01:00:00.00", 62.0 - 3600.0},
        {0, 5, 7.25, false, "#Synchronization Time Offset: 00:05:07.25", 62.0 + 307.25},
        {0, 0, 7.999, false, "#Synchronization Time Offset: 00:00:08.00", 62.0 + 7.999},
        {0, 0, 0.0, true, nullptr, 62.0},
    };
    for (const Case& c : cases) {
        m_dlg.m_offsetHours = c.h;
        m_dlg.m_offsetMinutes = c.m;
        m_dlg.m_offsetSeconds = c.s;
        m_dlg.m_negativeOffset = c.negative;
        const std::vector<std::string> lines = Lines(Convert("offset.las"));
        const auto offset = std::find_if(lines.begin(), lines.end(),
                                         [](const auto& l) { return l.rfind("#Synchronization", 0) == 0; });
        if (c.line == nullptr)
            EXPECT_EQ(offset, lines.end());
        else
            EXPECT_TRUE(offset != lines.end() && *offset == c.line) << c.line;
        const auto data =
            std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("~A", 0) == 0; });
        ASSERT_NE(data + 1, lines.end());
        EXPECT_EQ((data + 1)->substr(0, 12), numbers::Format("%12.2f", c.firstTime));
    }
}

// Each clamp pulls its own field back from both ends: hours to 0 to 240, minutes to 0 to 59,
// seconds to 0 to 59.99, the largest two-decimal value below a minute.
TEST_F(ASCIIGenDlgTest, OffsetFieldsHoldTheirRanges) {
    m_dlg.m_offsetHours = 300;
    m_dlg.m_offsetMinutes = 75;
    m_dlg.m_offsetSeconds = 75.5;
    m_dlg.ClampHours();
    m_dlg.ClampMinutes();
    m_dlg.ClampSeconds();
    EXPECT_EQ(m_dlg.m_offsetHours, 240);
    EXPECT_EQ(m_dlg.m_offsetMinutes, 59);
    EXPECT_EQ(m_dlg.m_offsetSeconds, 59.99);
    m_dlg.m_offsetHours = -3;
    m_dlg.m_offsetMinutes = -1;
    m_dlg.m_offsetSeconds = -0.5;
    m_dlg.ClampHours();
    m_dlg.ClampMinutes();
    m_dlg.ClampSeconds();
    EXPECT_EQ(m_dlg.m_offsetHours, 0);
    EXPECT_EQ(m_dlg.m_offsetMinutes, 0);
    EXPECT_EQ(m_dlg.m_offsetSeconds, 0.0);
}

TEST_F(ASCIIGenDlgTest, SummaryAndButtonsFollowTheString) {
    bingen::DalkJob job;
    // The block sizes 5 + 8 + 8 + 4 add up to the 25 bytes of the records made below, so a change
    // to the string needs a new record size. The two 8-byte blocks appear in the list as one name,
    // HURB.
    job.header = bingen::DalkHeader({{0xD2, 5}, {0xE8, 8}, {0xE9, 8}, {0xFF, 4}});
    // Day and month count from 0 and the year from 2000, so 0, 0, 25 reads 01/01/2025.
    job.header.dalk.connectionTime = {7, 8, 9, 0, 0, 25};
    job.records = bingen::Records(10, 25);
    ASSERT_TRUE(Open(bingen::Generate(job)));
    EXPECT_TRUE(m_dlg.m_calibrationsLabelShown);
    EXPECT_EQ(m_dlg.m_shownButtons, (std::set<int>{CASCIIGenDlg::kFenqCal, CASCIIGenDlg::kHurbCal}));
    EXPECT_EQ(m_dlg.m_headerText, "ToolList: FENQ - HURB - DALK\n"
                                  "Connection Time:  07:08:09  01/01/2025  \n"
                                  "Initial Delay: 120 seg \n"
                                  "Sampling Period: 1.000000 \n"
                                  "Estimated Job Time: 420.00 seg \n"
                                  "Pressure Sensor SN: 0 \n");
}

// Makes a job whose information bytes can be recognised in the output: byte 10 returns as serial
// 007, bytes 36 and 37 as 36 * 1000 + 37 = 36037, and bytes 29 and 30, low byte first, as the 30
// seconds of the first row.
bingen::VornMJob VornMJob(size_t samples) {
    bingen::VornMJob job;
    job.header = bingen::VornMHeader();
    job.info = bingen::InfoPayload(64);
    job.info[10] = 7;
    job.info[29] = 30;
    job.info[30] = 0;
    job.info[36] = 36;
    job.info[37] = 37;
    job.samples = bingen::Records(samples, binfile::kVornMRecordSize);
    return job;
}

TEST_F(ASCIIGenDlgTest, VornMFileIsAlwaysLas) {
    bingen::VornMJob job = VornMJob(20);
    const Bytes file = bingen::Generate(job);
    ASSERT_TRUE(Open(file, "GYRO.1.BIN"));
    EXPECT_EQ(m_dlg.m_shownButtons, (std::set<int>{CASCIIGenDlg::kVornCCal, CASCIIGenDlg::kLatitude}));
    EXPECT_EQ(m_dlg.m_vornCButtonText, "PELQM CAL");
    EXPECT_EQ(m_dlg.m_recordCount, 3);
    EXPECT_EQ(m_dlg.m_recordIds[2], RECORD_END);
    EXPECT_EQ(m_dlg.m_headerText.substr(0, 52), "ToolList:\n   VORN-M SN: 007 \n   VIDU-M   SN: 36037 \n");

    m_channels = {"VORNM-RawRateX"};
    const std::vector<std::string> lines = Lines(Convert("gyro.txt"));
    // The name offered is GYRO.1.BIN cut at its first point, with LAS added. The operator answers
    // gyro.txt instead, and the content is still LAS.
    EXPECT_EQ(m_ui.RecordsOf(ScriptedUiServices::Kind::SaveFile).back().text, m_folder.File("GYRO.LAS"));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "~VERSION INFORMATION");
    EXPECT_EQ(lines[5], "#ToolString:VORN-M SN: 007 - VIDU-M SN: 36037");
    EXPECT_EQ(lines[9], "#Well Latitude: 51.5000 ");
    const auto data =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("~A", 0) == 0; });
    ASSERT_NE(data, lines.end());
    // Every whole sample behind the end item gives a row, from counter 0.
    const size_t samples = (file.size() - m_dlg.m_samplesOffset) / binfile::kVornMRecordSize;
    EXPECT_EQ(size_t(lines.end() - data - 1), samples);
    EXPECT_EQ((data + 1)->substr(0, 12), "       30.00");
    EXPECT_TRUE(m_host.sink.posted.size() == 2 || m_host.sink.posted.size() == 3);
    EXPECT_NE(m_host.sink.Codes().back(), 310);
    lasjs::ExpectLasJsReadsAsWritten(m_folder.File("gyro.txt"));
}

TEST_F(ASCIIGenDlgTest, MalformedFilesAreRefusedUnread) {
    const Bytes good = FenqDalkFile(20, 15, 0);
    bingen::VornMJob vornM = VornMJob(4);
    const Bytes goodVornM = bingen::Generate(vornM);
    // Takes the bytes by value, so the good files stay unchanged for the next case. The patch
    // overwrites without lengthening, so it has to fit inside the file.
    const auto changed = [](Bytes bytes, size_t at, std::vector<uint8_t> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    bingen::DalkJob gyro;
    gyro.header = bingen::DalkHeader({{0xE0, 8}, {0xE1, 8}, {0xE2, 8}, {0xFF, 4}}, 10);
    gyro.gyroBlock.assign(10, 1.0);
    gyro.records = bingen::Records(5, 28);
    const Bytes goodGyro = bingen::Generate(gyro);
    // End of the information item: 320 header bytes, 4 of item head and 64 of payload. An item
    // head is a length word followed by a type word, so the patches at + 2 change a type. The
    // calibration item takes 8 bytes in all, which puts the end item's type at infoEnd + 8 + 2.
    const size_t infoEnd = 320 + 4 + 64;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Words are low byte first: A0 0F is 4000, and F5 01 is 501 where the gyro table holds 10
    // values. FF FF is -1 when read as a signed word.
    const Case cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 200)},
        {"unknown module", changed(good, 0, {0x11})},
        {"subsample 0", changed(good, 36, {0})},
        {"table region past the end", changed(good, 318, {0xA0, 0x0F})},
        {"gyro table longer than its region", changed(goodGyro, 310, {0xF5, 0x01})},
        {"gyro table of negative length", changed(goodGyro, 310, {0xFF, 0xFF})},
        {"information item past the end", changed(goodVornM, 320, {0xFF, 0xFF})},
        {"information item too short", changed(goodVornM, 320, {0x05, 0x00})},
        {"second item not the calibration", changed(goodVornM, infoEnd + 2, {0x10, 0x00})},
        {"calibration count beyond its item", changed(goodVornM, infoEnd + 4, {0x40, 0x00})},
        {"no end item", changed(goodVornM, infoEnd + 8 + 2, {0x11, 0x00})},
    };
    for (const Case& c : cases) {
        m_host.sink.posted.clear();
        EXPECT_FALSE(Open(c.bytes)) << c.what;
        // The container may have said what it refused in the map first.
        ASSERT_FALSE(m_host.sink.posted.empty()) << c.what;
        EXPECT_EQ(m_host.sink.Codes().back(), 301) << c.what;
        EXPECT_EQ(m_host.sink.posted.back().text, "Invalid BIN file") << c.what;
        EXPECT_EQ(m_dlg.m_binFile, nullptr) << c.what;
    }
    // The unpatched gyro file opens, so its refusals above came from the patched length and not
    // from the rest of the file.
    EXPECT_TRUE(Open(goodGyro));
    EXPECT_EQ(m_dlg.m_shownButtons, (std::set<int>{CASCIIGenDlg::kVornBCal, CASCIIGenDlg::kLatitude}));
}

TEST_F(ASCIIGenDlgTest, WindowShowsItsTextsWhole) {
    // Qt allows no widget before the application object exists, so this has to come before the
    // window is opened.
    transfertest::EnsureQtApplication();
    bingen::DalkJob job;
    job.header = bingen::DalkHeader({{0xD2, 5}, {0xE8, 8}, {0xE9, 8}, {0xFF, 4}});
    job.records = bingen::Records(10, 25);
    ASSERT_TRUE(Open(bingen::Generate(job)));
    const QStringList cut = textsshown::OpenAndFindCutTexts(m_dlg, "AsciiGeneration");
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

} // namespace
