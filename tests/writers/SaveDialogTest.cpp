// Every save dialog of the program, each over an earlier file of the name it
// would write: the operator keeps the name the dialog proposes but types it
// without its extension. The dialog adds the extension, asks before it
// replaces the earlier file of that final name, and No writes nothing.
#include "online/StationSession.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QuietLogSetUp.h"
#include "tests/survey/SurveyFixture.h"
#include "tests/toolmodel/ProgramTestSupport.h"
#include "tests/toolmodel/TestProgramContext.h"
#include "tests/toolmodel/ToolTestSupport.h"
#include "tests/transfer/CollectionHost.h"
#include "tests/transfer/DownloadDialogRigs.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "tests/transfer/FenqJob.h"
#include "tests/writers/AsciiJob.h"

#include "app/LinkCommands.h"
#include "app/ParameterEditor.h"
#include "app/VardexApp.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/LogLoads.h"
#include "datafiles/SyncDepthFile.h"
#include "link/LinkSenders.h"
#include "link/ScriptRunner.h"
#include "online/OnlineReport.h"
#include "online/VORNM_Program.h"
#include "online/VornMProgramHost.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/ProposedPath.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "platform/TextScanner.h"
#include "toolmodel/ProgramDlg.h"
#include "toolmodel/UnitTables.h"
#include "transfer/ASCIIGenDlg.h"
#include "transfer/DepthShifter.h"
#include "transfer/DownloadDataDlg.h"
#include "transfer/GradientFile.h"
#include "transfer/HeaderInfoDlg.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace savedialogtest {

using Kind = ScriptedUiServices::Kind;

// What the save dialogs showed in one run.
struct Shown {
    // Every save dialog in the order it came up. The first one's text is the proposal; a second
    // entry means the dialog came back after No.
    std::vector<ScriptedUiServices::Record> saves;
    // The yes/no questions of the whole run, not only those about replacing a file, so a stray
    // question from a driver's preparation fails the count of one.
    std::vector<ScriptedUiServices::Record> questions;
};

// Reads the records once the caller has returned. The vectors are held by value, so a driver can
// return the result after its scripted UI is gone.
Shown ShownBy(const ScriptedUiServices& ui) {
    return {ui.RecordsOf(Kind::SaveFile), ui.RecordsOf(Kind::YesNo)};
}

// The operator keeps the proposed name without its extension, then says No
// to replacing the earlier file.
void KeepNameSayNo(ScriptedUiServices& ui, const std::string& typed) {
    // One path and one answer are queued, for one pass through the dialog. When it comes back
    // after No there is no second path, which stands for the operator's cancel.
    ui.QueuePath(typed);
    ui.QueueAnswer(UiServices::No);
}

// One save dialog of the program, with what it should propose and the driver that brings it up.
// The test sees the caller only through run, so any set-up a dialog needs belongs in its driver or
// in seed.
struct Row {
    // The part before " (" also becomes the name of the test, so it has to differ from row to row.
    const char* caller;
    // The name the dialog proposes, without its extension ("" for a dialog
    // that proposes only its folder), and the final name it writes.
    std::string proposedName;
    // With the extension in the case the dialog adds it. The earlier file is stored under this
    // name and the question must repeat it exactly.
    std::string finalName;
    // Runs the caller with its output (and proposal) in `folder`, the
    // operator typing `typed`; inputs go in `folder` or `scratch`.
    std::function<Shown(const std::string& folder, const std::string& scratch, const std::string& typed)> run;
    // Inputs the caller reads, put in the folder before.
    std::function<void(const std::string& folder)> seed = nullptr;
};

// --- the drivers, one a caller ---

Shown ScriptReport(const std::string& folder, const std::string& scratch, const std::string& typed) {
    // The program folder is not a member of app, so it is set before app is built and set again
    // only after the inner block has destroyed it. The result is declared outside that block to
    // survive it.
    programfolder::SetPathForTesting(scratch + "/program");
    Shown shown;
    {
        // Declared before app so that it is destroyed after it: the scripted UI is there for as
        // long as the program object lives.
        ScopedScriptedUi ui;
        CVardexApp app(std::make_unique<SettingsStore>(scratch + "/settings.ini"));
        app.LoadSettings();
        app.titles.m_versionBytes[0] = 3;
        app.titles.m_versionBytes[1] = 0;
        app.titles.m_versionBytes[2] = 3;
        app.context.m_outputFolder = folder;
        // The script's "Decrypting File" wait passes in virtual time.
        VirtualClock clock;
        app.link.m_commandClock = &clock;
        const std::string script = scratch + "/run.zsc";
        // The smallest script that brings the dialog up. The report is named without a folder, so
        // the proposal is m_outputFolder plus "tool".
        zsc::ScriptWriter writer;
        writer.Text(zsc::OP_REPORT_OPEN, "tool.zrp")
            .Record(zsc::OP_REPORT_BLOCK, std::vector<uint8_t>(100, 'A'))
            .Record(zsc::OP_REPORT_CLOSE, {})
            .Record(zsc::OP_END, {});
        EXPECT_TRUE(writer.Save(script));
        // Two paths are queued and their order matters: the first answers the choice of the script
        // to run, the second, from KeepNameSayNo, the save dialog of the report.
        ui.QueuePath(script);
        KeepNameSayNo(ui, typed);
        linkcommands::RunScriptFile(app);
        shown = ShownBy(ui);
    }
    programfolder::SetPathForTesting("");
    return shown;
}

Shown ParameterExport(const std::string& folder, const std::string& scratch, const std::string& typed) {
    programfolder::SetPathForTesting(scratch + "/program");
    Shown shown;
    {
        ScopedScriptedUi ui;
        // The settings file lies in scratch, so that anything stored in it stays out of the folder
        // the test compares before and after.
        CVardexApp app(std::make_unique<SettingsStore>(scratch + "/settings.ini"));
        app.LoadSettings();
        app.context.m_outputFolder = folder;
        CParameterEditor editor(app);
        editor.CopyFromApplication();
        KeepNameSayNo(ui, typed);
        editor.OnExport();
        shown = ShownBy(ui);
    }
    programfolder::SetPathForTesting("");
    return shown;
}

Shown ProgramFile(const std::string& folder, const std::string& scratch, const std::string& typed) {
    programtest::CopyShippedToolList(scratch);
    programtest::StubHost host(scratch);
    host.outputFolder = folder;
    ScopedScriptedUi ui;
    CProgramDlg dialog(host);
    dialog.PrepareOpening();
    dialog.m_toolManager.SetToolString({"DALK", "17", "VORN-C", "5"});
    dialog.ToolStringDefined();
    // This dialog proposes its folder alone, so the typed path is made from the row's final name:
    // <folder>/run for run.PRG.
    KeepNameSayNo(ui, typed);
    dialog.OnSaveFile();
    return ShownBy(ui);
}

Shown SurveyReport(const std::string& folder, const std::string&, const std::string& typed) {
    ScopedScriptedUi ui;
    SurveyFixture f;
    f.Fill(5000.0, [](double, int column) { return column == 12 ? 0.0f : 1.0f; });
    f.host.dataFolder = folder;
    // The proposed name joins the well name and the stem of the data file: W1 and JOB7 give
    // W1_JOB7_Intervals.
    f.survey->m_strWellName = "W1";
    f.survey->m_strBinPath = "/logs/JOB7.BIN";
    // AddStation returns the first table row of the station. The depth goes in that row and the
    // quality in the one below it.
    const int a = f.AddStation(100, 160, 200, 260);
    f.table.SetText(a, VornStationTable::kColDepth, "1500");
    f.table.SetText(a + 1, VornStationTable::kColQuality, "OK");
    KeepNameSayNo(ui, typed);
    f.survey->OnSaveIntervals();
    return ShownBy(ui);
}

// Built by the program's own naming function from a fixed time, so the row holds on any day. The
// two numbers have to match the tool and the VIDU-M that the simulated session reports.
std::string OnlineReportName() {
    return online_report::DefaultName(7, 5123, StoringOnlineHost::FixedNow());
}

Shown OnlineReport(const std::string& folder, const std::string&, const std::string& typed) {
    onlinetest::StationSession s;
    s.RunStation();
    // The session brings its own scripted UI, hence no ScopedScriptedUi here. The folder has to be
    // set before the export, which proposes it.
    s.host.dataFolder = folder;
    KeepNameSayNo(s.ui, typed);
    s.dialog->OnExportReport();
    return ShownBy(s.ui);
}

// The VORN-M programming dialog on the simulated tool, powered, reading the
// calibration the tool holds.
class CalibrationHost : public VornMProgramHost {
public:
    CalibrationHost()
        : tool(std::make_shared<toolsim::VornMTool>()), port(toolsim::BoxKind::VornM, tool, clock, 100) {}
    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    ConnectedTool& Tool() override { return connected; }
    CTime Now() const override { return CTime(2026, 12, 16, 13, 45, 30); }
    Port& LinkPort() override { return port; }
    Clock& GetClock() override { return clock; }
    LinkSenders& Senders() override { return senders; }

    RecordingSink sink;
    TestProgramContext context;
    UserModeFlag unlisted{context, USER_UNLISTED};
    ConnectedTool connected;
    VirtualClock clock;
    std::shared_ptr<toolsim::VornMTool> tool;
    // Members are built in the order of their declaration, not of the initialiser list: port takes
    // tool and clock and senders takes port, so they have to stay below those.
    toolsim::SimPort port;
    LinkSenders senders{port, clock};
};

// Fires the dialog's timers in virtual time until none is left or the next is due more than 120 s
// after the start; that bound ends the loop for a timer that keeps setting itself again. Started
// at 1000 ms, a timer due at 1500 moves the clock by 500 and fires, while one due at 121001 is
// left pending.
void RunTimers(CVORNM_Program& dialog, CalibrationHost& host) {
    const int64_t end = host.clock.NowMs() + 120000;
    while (auto next = dialog.NextTimer()) {
        if (next->second > end)
            break;
        // A timer may already be overdue, as handling the one before can move the clock too. It
        // then fires at once, and the clock is never turned back.
        if (next->second > host.clock.NowMs())
            host.clock.Advance(next->second - host.clock.NowMs());
        dialog.OnTimer(next->first);
    }
}

// Serial and date come from the calibration in vornm.sct, not from the host's Now(): 5678 and
// 3/05/23 give SN5678_3_05_23. Another calibration file needs another name here.
const std::string kCalibrationName = "PELQM_SN5678_3_05_23";

Shown CalibrationFile(const std::string& folder, const std::string& scratch, const std::string& typed) {
    CalibrationHost host;
    host.tool->SetConfigBytes(0x00, {42});
    host.tool->SetSupply({{29217, 0, 0, 2000}});
    host.tool->SetVidu(5, 123, std::chrono::milliseconds(300));
    host.tool->SetViduAnnounce(0x55);
    host.tool->SetRotor(100, 1100, std::chrono::milliseconds(3500));
    host.context.m_outputFolder = folder;
    // Kept apart from the output folder: a proposal taken from the calibrations folder would not
    // match the typed path and would fail the test.
    host.context.m_calibrationsFolder = scratch;
    ScopedScriptedUi ui;
    auto dialog = std::make_unique<CVORNM_Program>(host);
    dialog->Open();
    // Opening, power and calibration transfers go on through timers after the call returns, so
    // each is run to its end before the next step.
    RunTimers(*dialog, host);
    dialog->OnTurnOn();
    RunTimers(*dialog, host);
    // The tool is given a calibration first (dated 3/05/23, serial 5678).
    ui.QueuePath(ToolDataPath("vornm.sct"));
    dialog->OnWriteCalibration();
    RunTimers(*dialog, host);
    // The write has used dialogs of its own. The test counts those of the read alone, so the slate
    // is wiped between the two.
    ui.Clear();
    KeepNameSayNo(ui, typed);
    dialog->OnReadCalibration();
    RunTimers(*dialog, host);
    return ShownBy(ui);
}

Shown CreateAscii(const std::string& folder, const std::string& scratch, const std::string& typed) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    host.channelFiltersPath = scratch + "/ChannelFilters.txt";
    CASCIIGenDlg dlg{host};
    const std::string bin = scratch + "/job.BIN";
    bingen::WriteFile(bin, fenqjob::FenqDalkFile(200, 1, 0));
    EXPECT_EQ(writertest::OpenAsciiJob(dlg, bin), "");
    // Queued once the job is open, so that nothing shown while opening it can use up the path or
    // the answer meant for the save dialog.
    KeepNameSayNo(ui, typed);
    dlg.OnCreateAscii();
    // Closed before the records are read, so a question asked on closing would count as well.
    dlg.OnCancel();
    return ShownBy(ui);
}

Shown CorrectedLas(const std::string& folder, const std::string& scratch, const std::string& typed) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    host.programFolder = scratch;
    CDepthShifter shifter{host};
    std::string las = "~WELL INFORMATION BLOCK\nNULL.      -999.2500             : NULL VALUE\n#WELL DATA\n"
                      "#    DEPT       PT100          GR\n~A Meters        degC        GAPI\n";
    // Twenty rows half a metre apart, 100.0 to 109.5, with values that cycle: k = 12 gives depth
    // 106.0, PT100 25.0 and GR 31.0.
    for (int k = 0; k < 20; ++k)
        las += numbers::Format("%9.3f%12.3f%12.3f\n", 100.0 + 0.5 * k, 20.0 + k % 7, 30.0 + k % 11);
    shifter.m_lasFile = TextScanner(las);
    // No file is written at this path. The text was handed over in m_lasFile, and the path
    // supplies the stem that becomes Pass_Corr, while the folder proposed is the host's
    // dataFolder.
    shifter.m_lasPath = scratch + "/Pass.LAS";
    EXPECT_EQ(shifter.ReadLasFile(), 0);
    shifter.m_standalone = 1;
    shifter.PrepareTable();
    shifter.m_depthTexts = {"-1.00", "0.50"};
    shifter.m_generalOffsetText = "0.00";
    KeepNameSayNo(ui, typed);
    shifter.OnGenerateCorrectedLas();
    return ShownBy(ui);
}

Shown HeaderFile(const std::string& folder, const std::string&, const std::string& typed) {
    ScopedScriptedUi ui;
    fakedl::FakeHost host{1};
    host.dataFolder = folder;
    // The stem of the loaded time log gives the proposal, JOB1 and _HDR, so it is set before the
    // dialog is built.
    QuietLogSetUp(host.logs).Time().stem = "JOB1";
    CHeaderInfoDlg dialog{host.jobHeader, host};
    KeepNameSayNo(ui, typed);
    dialog.OnSaveHeader();
    return ShownBy(ui);
}

Shown VornMDownload(const std::string& folder, const std::string&, const std::string& typed) {
    dlrig::VornDialogRig rig;
    // This download proposes the well's folder, whereas the DALK one below proposes the output
    // folder; each driver sets just the one its dialog uses.
    rig.context.wellFolder = folder;
    ScopedScriptedUi ui;
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    EXPECT_TRUE(dialog.ListJobs());
    // Jobs are counted from zero here and from one in the file name, so index 1 gives JOB02.
    dialog.SelectJob(1);
    KeepNameSayNo(ui, typed);
    dialog.OnDownload();
    // Run even though the answer was No: a download that had started all the same would store its
    // file here and show up in the comparison of the folder.
    rig.Run(dialog);
    return ShownBy(ui);
}

Shown DalkDownload(const std::string& folder, const std::string&, const std::string& typed) {
    dlrig::DalkDialogRig rig;
    rig.context.outputFolder = folder;
    ScopedScriptedUi ui;
    CDownloadDataDlg dialog(rig.host, rig.tools, rig.context);
    EXPECT_TRUE(dialog.ListJobs());
    KeepNameSayNo(ui, typed);
    dialog.OnDownload();
    // No job was selected, so the JOB02 in the expected name is the job the dialog settles on by
    // itself after listing.
    rig.Run(dialog);
    return ShownBy(ui);
}

Shown Gradient(const std::string& folder, const std::string&, const std::string& typed) {
    ScopedScriptedUi ui;
    fakedl::RecordingSink sink;
    GradientContext c;
    c.versionText = "Vardex QDX V3.0.3";
    c.depthFilePath = folder + "/DEPTH.LAS";
    // Neither input is created; the stem of this path becomes JOB1_Gradient. The values themselves
    // come from the rows below.
    c.dataFilePath = folder + "/JOB1.LAS";
    c.outputFolder = folder;
    c.parseGridTime = [](const std::string& cell) { return float(numbers::ParseDouble(cell)); };
    c.messages = &sink;
    const std::vector<std::array<std::string, 4>> rows = {
        {"100", "1000", "100", "50"}, {"200", "1010", "101", "51"}, {"", "", "", ""}};
    KeepNameSayNo(ui, typed);
    GradientFile(c, rows);
    return ShownBy(ui);
}

// A recorder file of 101 rows, one a second, going one metre deeper each time, which agrees with
// its speed column of 60 m/min. Row 5 reads "5 105 60 500".
std::string DepthRecorderFile() {
    std::string text = "Job start time: 15/03/2021 02:30:00 PM\r\n\r\nTime Depth Speed Tension\r\n"
                       "sec m m/min lbs\r\n--\r\n";
    for (int i = 0; i <= 100; ++i)
        text += std::to_string(i) + " " + std::to_string(100 + i) + " 60 500\r\n";
    return text;
}

Shown SynchronisedDepth(const std::string& folder, const std::string&, const std::string& typed) {
    ScopedScriptedUi ui;
    LogDocument logs;
    DisplayUnits units;
    units.mask = UNITS_METERS;
    TestProgramContext context;
    fakedl::RecordingSink sink;
    DepthLoadRequest request;
    // Read from the output folder itself, where the row's seed has put it. It is therefore part of
    // the comparison, and a save that changed its input would fail.
    request.path = folder + "/run.dtr";
    request.fileName = "run.dtr";
    request.fileType = DEPTH_FILE_DTR;
    // Off so that loading asks nothing: the test allows exactly one question, and no answer is
    // queued yet.
    request.confirmDate = false;
    EXPECT_TRUE(LoadDepthData(logs, request, sink).loaded);
    KeepNameSayNo(ui, typed);
    SaveSynchronizedDepthFile(logs, false, units, context, sink);
    return ShownBy(ui);
}

// The table is built anew at each call and addressed by index, so its order has to be the same
// every time. A further save dialog needs a driver, a row here and a higher count in
// SaveDialogTable.
std::vector<Row> Rows() {
    return {
        {"script runner report (app/LinkCommands)", "tool", "tool.zrp", ScriptReport},
        {"parameter export (app/ParameterEditor)", "VardexQDX_Parameters", "VardexQDX_Parameters.rtf",
         ParameterExport},
        {"program file (toolmodel/ProgramDlg)", "", "run.PRG", ProgramFile},
        {"survey report (survey/SurveyReportFiles)", "W1_JOB7_Intervals", "W1_JOB7_Intervals.rtf",
         SurveyReport},
        {"online report (online/VORNM_Online)", OnlineReportName(), OnlineReportName() + ".pdf",
         OnlineReport},
        {"calibration file (online/VORNM_Program)", kCalibrationName, kCalibrationName + ".sct",
         CalibrationFile},
        {"Create ASCII (transfer/ASCIIGenDlg)", "FENQ_16-12-26", "FENQ_16-12-26.LAS", CreateAscii},
        {"corrected LAS (transfer/DepthShifter)", "Pass_Corr", "Pass_Corr.LAS", CorrectedLas},
        {"job header (transfer/HeaderInfoDlg)", "JOB1_HDR", "JOB1_HDR.TXT", HeaderFile},
        {"VORN-M download (transfer/DownloadDataDlg)", "VORNM017_PELQM242001_14-12-26_JOB02",
         "VORNM017_PELQM242001_14-12-26_JOB02.bin", VornMDownload},
        {"DALK download (transfer/DownloadDataDlg)", "HURB__FENQ_15-12-26_JOB02",
         "HURB__FENQ_15-12-26_JOB02.las", DalkDownload},
        {"gradient file (transfer/GradientFile)", "JOB1_Gradient", "JOB1_Gradient.LAS", Gradient},
        {"synchronised depth file (datafiles/SyncDepthFile)", "run_Synch", "run_Synch.LAS", SynchronisedDepth,
         [](const std::string& folder) { WriteBytes(folder + "/run.dtr", DepthRecorderFile()); }},
    };
}

// Maps each path to the whole content, subfolders included, so two snapshots differ when a file is
// added, removed or changed. A rewrite with the same bytes goes unnoticed, and so does an empty
// folder.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadBytes(entry.path().string());
    return files;
}

// Cuts at the last dot only and returns a name without one whole, so a proposal matches with or
// without its extension: JOB1_HDR.TXT and JOB1_HDR both give JOB1_HDR.
std::string Stem(const std::string& path) {
    const std::string name = proposedpath::FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The parameter is an index into Rows() rather than a Row.
class SaveDialogs : public ::testing::TestWithParam<size_t> {};

TEST(SaveDialogTable, HoldsEverySaveDialogOfTheProgram) {
    // Written out by hand, so that a row cannot be added or lost without a change here.
    EXPECT_EQ(Rows().size(), 13u);
}

TEST_P(SaveDialogs, AskAboutTheFinalNameAndNoWritesNothing) {
    // A copy, because the vector Rows() returns is gone at the end of this statement and a
    // reference into it would dangle.
    const Row row = Rows()[GetParam()];
    SCOPED_TRACE(row.caller);
    TempDir folder;
    // Separate from folder, so that scripts, settings and job files a driver writes do not count
    // as something written by the dialog.
    TempDir scratch;
    if (row.seed)
        row.seed(folder.Path());
    const std::string earlier = folder.File(row.finalName);
    WriteBytes(earlier, "an earlier file\r\n");
    // Taken after the seed and the earlier file are in place, so that whatever differs later was
    // done by the caller.
    const auto before = FilesIn(folder.Path());
    const std::string typed = folder.File(row.proposedName.empty() ? Stem(row.finalName) : row.proposedName);

    const Shown shown = row.run(folder.Path(), scratch.Path(), typed);

    // The dialog proposed the name of the table in the folder.
    ASSERT_FALSE(shown.saves.empty()) << "no save dialog";
    // Only the first dialog is held to the proposal; what it shows when it comes back after No is
    // left open.
    const std::string& proposed = shown.saves.front().text;
    if (row.proposedName.empty())
        EXPECT_EQ(proposed, folder.Path());
    else
        EXPECT_EQ(proposedpath::FolderOf(proposed) + "/" + Stem(proposed), typed) << proposed;
    // The question names the file that would be written.
    ASSERT_EQ(shown.questions.size(), 1u) << "no question before the earlier file is replaced";
    EXPECT_EQ(shown.questions[0].caption, "Confirm Save As");
    // The typed path had no extension, so this text shows that it was added before the check:
    // <folder>/tool typed, <folder>/tool.zrp asked about.
    EXPECT_EQ(shown.questions[0].text, earlier + " already exists.\nDo you want to replace it?");
    // No goes back to the dialog, which the operator then cancels.
    EXPECT_EQ(shown.saves.size(), 2u);
    EXPECT_EQ(FilesIn(folder.Path()), before) << "No wrote something";
}

// The range leaves out its end, so 13 rows give the indices 0 to 12. Both bounds are size_t, the
// parameter type of the suite.
INSTANTIATE_TEST_SUITE_P(Writers, SaveDialogs, ::testing::Range(size_t(0), Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = Rows()[info.param].caller;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "VORN-M download (transfer/DownloadDataDlg)" becomes
                             // VORN_M_download.
                             name = name.substr(0, name.find(" ("));
                             // The cast to unsigned char below is needed because isalnum is
                             // undefined for negative values, which a plain char can hold.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace savedialogtest
