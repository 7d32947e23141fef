#include "WriterCases.h"

#include "platform/Numbers.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/transfer/CollectionHost.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/FenqJob.h"
#include "tests/transfer/MergeFixtures.h"
#include "transfer/ASCIIGenDlg.h"
#include "transfer/DataCollectionDlg.h"
#include "transfer/GradientFile.h"

#include <cstdio>
#include <string>
#include <vector>

// The writers of the transfer folder as their commands run them: the
// conversion of an opened .BIN to LAS and to text ("Create ASCII"), and the
// collection grid's runs of files (pass files, station files) with their
// summaries.
namespace {

// What the operator was told: errors that name the file, and whether the
// conversion said it created the file.
WriterOutcome ConversionOutcome(const fakedl::RecordingSink& sink, const std::string& path) {
    WriterOutcome outcome;
    for (const fakedl::Posted& p : sink.posted) {
        outcome.said += std::to_string(p.code) + " " + p.text + "\n";
        if (p.kind == MessageKind::ERROR && p.text.find(path) != std::string::npos)
            ++outcome.errors;
        if (p.code == 309)
            outcome.successSaid = true;
    }
    return outcome;
}

// "Create ASCII" of the job into `name` in the folder, the channel chosen,
// the BIN opened (read only) from the folder, where it was put before.
WriterOutcome Convert(const std::string& folder, const std::string& scratch, const std::string& name) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    host.channelFiltersPath = scratch + "/ChannelFilters.txt";
    CASCIIGenDlg dlg{host};
    dlg.m_chooseChannels = [](const auto&, const auto&, std::vector<std::string>& chosen) {
        chosen = {"FENQ - GR"};
        return true;
    };
    const std::string bin = folder + "/job.BIN";
    dlg.m_binFile = std::fopen(bin.c_str(), "rb");
    if (!dlg.m_binFile)
        return {1, false, "the BIN could not be opened"};
    dlg.m_binKind = 0;
    dlg.m_binTitle = "job.BIN";
    dlg.m_binPath = bin;
    if (!dlg.ReadBinFile())
        return {1, false, "the BIN was refused"};
    const std::string path = folder + "/" + name;
    ui.QueuePath(path);
    dlg.OnCreateAscii();
    dlg.OnCancel();
    return ConversionOutcome(host.sink, path);
}

// The job, and an earlier conversion of it under each name.
void SeedJob(const std::string& folder) {
    // 6000 records of 9 bytes: a LAS of about 150 kB.
    bingen::WriteFile(folder + "/job.BIN", fenqjob::FenqDalkFile(6000, 1, 0));
    WriteBytes(folder + "/job.las", "an earlier conversion\r\n");
    WriteBytes(folder + "/job.txt", "an earlier conversion\r\n");
}

VARDEX_WRITER_CASE(WriterCase{
    "Conversion to LAS", SeedJob,
    [](const std::string& folder, const std::string& scratch) { return Convert(folder, scratch, "job.las"); },
    8192});
VARDEX_WRITER_CASE(WriterCase{
    "Conversion to text", SeedJob,
    [](const std::string& folder, const std::string& scratch) { return Convert(folder, scratch, "job.txt"); },
    8192});

// ---------------------------------------------------------------------------
// The collection grid's runs of files

// The grid's action in `mode` over the rows given; errors are every error
// posted (the run's own failures name no file), success the completion
// message `completedId`.
WriterOutcome RunGrid(const std::string& folder, const std::string& scratch, int mode,
                      const std::vector<std::vector<std::string>>& rows, unsigned completedId) {
    mergefix::CollectionHost host;
    // UserSession.txt goes into the scratch folder with the program folder.
    host.programFolder = scratch;
    host.dataFolder = folder;
    host.logs.time.filePath = folder + "/JOB1.LAS";
    host.logs.depth.filePath = scratch + "/DEPTH.LAS";
    CDataCollectionDlg dlg{host};
    dlg.m_runToolStringManager = [](CToolManager&) { return int(DialogObject::IdCancel); };
    dlg.m_confirmSensorOffsets = [](CDepthShifter&) {};
    dlg.m_mode = mode;
    if (!dlg.InitCollection())
        return {1, false, "the collection did not open"};
    host.sink.posted.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c)
            dlg.m_table.SetCell(int(r) + 1, int(c), rows[r][c]);
        dlg.CompactGrid();
    }
    dlg.m_stepIndex = 6; // 1 m
    dlg.OnMergeFiles();
    WriterOutcome outcome;
    for (const fakedl::Posted& p : host.sink.posted) {
        outcome.said += std::to_string(p.code) + " " + p.text + "\n";
        if (p.kind == MessageKind::ERROR)
            ++outcome.errors;
        if (p.stringId == completedId)
            outcome.successSaid = true;
    }
    return outcome;
}

void SeedTimeFile(const std::string& folder) {
    WriteBytes(folder + "/JOB1.LAS", timedata::LasFile());
}

VARDEX_WRITER_CASE(WriterCase{"Merge into pass files", SeedTimeFile,
                              [](const std::string& folder, const std::string& scratch) {
                                  return RunGrid(folder, scratch, 1,
                                                 {{"0.00", "100.300", "600.00", "150.700"},
                                                  {"700.00", "150.700", "1300.00", "100.300"}},
                                                 kDataMergingCompleted);
                              },
                              8192});
VARDEX_WRITER_CASE(WriterCase{"Station extract files", SeedTimeFile,
                              [](const std::string& folder, const std::string& scratch) {
                                  return RunGrid(folder, scratch, 0, {{"0.00", "30.00"}, {"30.00", "60.00"}},
                                                 kAllStationFilesCompleted);
                              },
                              0});

} // namespace

// ---------------------------------------------------------------------------
// The gradient file of the collected points, over an earlier one.

namespace {

WriterOutcome WriteGradient(const std::string& folder, const std::string&) {
    ScopedScriptedUi ui;
    fakedl::RecordingSink sink;
    GradientContext c;
    c.versionText = "Vardex QDX V3.0.3";
    c.depthFilePath = folder + "/DEPTH.LAS";
    c.dataFilePath = folder + "/JOB1.LAS";
    c.outputFolder = folder;
    c.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
    c.messages = &sink;
    std::vector<std::array<std::string, 4>> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({std::to_string(100 + i), std::to_string(1000 + i), std::to_string(100 + i / 10),
                        std::to_string(50 + i / 20)});
    rows.push_back({"", "", "", ""});
    ui.QueuePath(folder + "/JOB1_Gradient.LAS");
    GradientFile(c, rows);
    WriterOutcome outcome;
    for (const fakedl::Posted& p : sink.posted) {
        outcome.said += std::to_string(p.code) + " " + p.text + "\n";
        if (p.kind == MessageKind::ERROR)
            ++outcome.errors;
        if (p.code == 507)
            outcome.successSaid = true;
    }
    return outcome;
}

} // namespace

VARDEX_WRITER_CASE(WriterCase{"Gradient file",
                              [](const std::string& folder) {
                                  WriteBytes(folder + "/JOB1_Gradient.LAS", "an earlier gradient file\r\n");
                              },
                              WriteGradient, 8192});
