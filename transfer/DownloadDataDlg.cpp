/*
 * Lists the jobs found in a connected tool's directory, lets the operator pick one and brings it
 * in by small timed steps, over one of two roads chosen by the tool's interface mode. ListJobs
 * fills the job arrays and SelectJob turns one entry into shown values. OnDownload then asks for
 * files through PrepareVornM or PrepareDalk, and OnStartDownload creates the matching downloader.
 * After that the timer calls StepDownload, and AfterStep copies the progress into the members.
 * OnDownload drops both downloaders before each start, so one at most exists, and State is
 * answered from it. LoadControls and StoreControls carry values between members and widgets, which
 * lets the logic also run without a window.
 */
#include "transfer/DownloadDataDlg.h"

#include "datafiles/RecordDecoder.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/SingleValueInput.h"
#include "platform/StopSignals.h"
#include "platform/UiServices.h"
#include "platform/Utilities.h"
#include "prompts/DatePickerDlg.h"
#include "prompts/SetLatitude.h"
#include "res/StringIds.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xTOOL.h"
#include "toolmodel/xVORNC.h"
#include "transfer/ChannelDlg.h"
#include "transfer/TransferHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kCodeNoJob = 351;
constexpr int kCodeNoFilterFile = 352;
constexpr int kCodeDataFileNotOpened = 353;
constexpr int kCodeBinFileNotOpened = 354;
const char* const kCaption = "Data Downloading";

// Gives the extension without its dot, so "run.LAS" becomes "las"; a path with no extension gives
// an empty string.
std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII letters.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The save dialog does not always add the filter's extension.
// Why no file can be written as `path` ("" when one can): the folder is
// probed with a temporary file beside the target, made and removed again,
// so that an earlier file of that name stays untouched until the job has
// come whole. A target that is no regular file is refused here too.
std::string WhyNotWritable(const std::string& path) {
    OutputFile probe;
    if (!probe.Open(path))
        return probe.Failure();
    probe.Discard();
    return {};
}

// A time that has no BinTime form becomes a default BinTime, so a start does not fail on the
// connection time here.
BinTime ToBinTime(const CTime& time) {
    return BinTime::FromLocalTime(std::time_t(time.GetTime())).value_or(BinTime{});
}

// The directory counts years from 2000, so a stored year of 24 becomes 2024.
CTime JobTime(const BinTime& t) {
    return utilities::MakeClampedTime(t.year + 2000, t.month, t.day, t.hour, t.minute, t.second);
}

// The parent owns the edit and deletes it; the object name lets it be found through findChild.
QLineEdit* NumberEdit(QWidget* parent, const char* name, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(width);
    return edit;
}

} // namespace

// The filter chosen in the dialog is not passed on: PrepareDalk picks the layout from the
// extension of the returned path.
const char* const CDownloadDataDlg::kDataFilter =
    "LAS ASCII files (*.las *.LAS);;TXT ASCII files (*.txt *.TXT)";
const char* const CDownloadDataDlg::kBinFilter = "Binary files (*.bin *.BIN)";

CDownloadDataDlg::CDownloadDataDlg(TransferHost& host, CTOOLS& tools, Context context)
    : DialogObject(kCaption), m_host(host), m_tools(tools), m_context(std::move(context)) {}

// Does nothing unless a job is still running, which must be cancelled while the members it reports
// to still exist.
CDownloadDataDlg::~CDownloadDataDlg() {
    CancelDownload();
}

// Asked of the host's tool at every call, not stored. The mode has to stay the same from ListJobs
// to the end of the start, because m_jobSerials and m_vornMJobs are filled on this road only.
bool CDownloadDataDlg::VornMRoad() const {
    return m_host.Tool().m_interfaceMode == 3;
}

// A finished downloader stays in place, so Completed or Canceled can still be read here until the
// next OnDownload drops it.
DownloadState CDownloadDataDlg::State() const {
    if (m_vornM)
        return m_vornM->State();
    if (m_dalk)
        return m_dalk->State();
    return DownloadState::Idle;
}

bool CDownloadDataDlg::Downloading() const {
    return State() == DownloadState::Running;
}

// --- Arithmetic ---

std::vector<int> CDownloadDataDlg::DalkJobSamples(const std::vector<DalkJobEntry>& jobs, size_t recordSize,
                                                  int jobSlotBytes) {
    // An entry stores only where its job ends, so a job's length is its end less the end before
    // it. With ends 100 and 250 and 10 records to a block, the result is 1000 and 1500 samples.
    std::vector<int> samples;
    if (jobs.empty() || jobs[0].endBlock == 0)
        return samples;
    // Integer division counts only records that fit whole into a block; a record size of 0 gives
    // estimates of 0 instead of a division by zero.
    const int perBlock = recordSize == 0 ? 0 : int(binfile::kDalkBlockSize / recordSize);
    // One entry takes 4 bytes of the slot area, so 40 bytes allow 10 jobs. The clamp keeps at
    // least one job and at most kMaxJobs.
    const size_t limit = size_t(std::clamp(jobSlotBytes / 4, 1, kMaxJobs));
    int previousEnd = 0;
    // After the first entry, an end block of 0 marks the end of the list, even if later entries
    // hold values.
    for (size_t k = 0; k < jobs.size() && k < limit && (k == 0 || jobs[k].endBlock != 0); ++k) {
        // A directory out of order must not give a negative estimate.
        samples.push_back(std::max(0, int(jobs[k].endBlock) - previousEnd) * perBlock);
        previousEnd = jobs[k].endBlock;
    }
    return samples;
}

// One page between jobs is not counted. A first job with last page 71 has 71 - 0 - 1 = 70 pages,
// and 70 * 256 / 35 gives 512 samples. Entries are never skipped, so a position in the result is
// also the position in the directory.
std::vector<int> CDownloadDataDlg::VornMJobSamples(const std::vector<VornMJobEntry>& jobs) {
    std::vector<int> samples;
    int64_t previousEnd = 0;
    for (size_t k = 0; k < jobs.size() && k < size_t(kMaxJobs); ++k) {
        // Signed 64-bit arithmetic lets an entry that ends before its predecessor come out
        // negative, which the next line turns into 0 instead of a huge wrapped count.
        const int64_t pages = int64_t(jobs[k].lastPage) - previousEnd - 1;
        samples.push_back(int(std::max<int64_t>(0, pages * 256 / 35)));
        previousEnd = jobs[k].lastPage;
    }
    return samples;
}

// The rate is 15 samples a second, so 900 samples are 60 seconds. On the other road only one in
// subsample is kept, so with a subsample of 4 the same 900 stand for 240 seconds.
double CDownloadDataDlg::JobSeconds(int samples, int subsample, bool vornM) {
    return vornM ? samples / 15.0 : samples / 15.0 * subsample;
}

// Hours are not wrapped at a day: 3725 seconds give 01:02:05 and 90000 seconds give 25:00:00.
std::string CDownloadDataDlg::ElapsedText(double s) {
    const double hours = std::floor(s / 3600);
    const double minutes = std::floor((s - hours * 3600) / 60);
    const double seconds = std::floor(s - std::floor(s / 60) * 60);
    return numbers::Format("%02d:%02d:%02d", int(hours), int(minutes), int(seconds));
}

// ParseConnectionTimeText reads this form back from the edit, so the order of the fields and the
// two-digit year must change in both places together.
std::string CDownloadDataDlg::ConnectionTimeText(const CTime& time) {
    return time.Format("%d-%m-%y, %H:%M:%S");
}

// Works out the job's last block from its duration instead of the directory. Start block 100, 2
// hours, a delay of 240, subsample 1 and 10 records to a block give (7200 - 300) * 15 = 103500
// samples, so 10350 blocks and a last block of 10450.
std::optional<uint16_t> CDownloadDataDlg::AvoidEofLastUnit(uint16_t startBlock, double hours,
                                                           int initialDelay, int subsample,
                                                           size_t recordSize) {
    // A record larger than a block makes this 0 as well, and the next test then returns before the
    // division.
    const size_t perBlock = recordSize == 0 ? 0 : binfile::kDalkBlockSize / recordSize;
    if (perBlock == 0 || subsample <= 0)
        return std::nullopt;
    const double samples = (hours * 3600 - (initialDelay + 60)) * 15 / subsample;
    // A partly filled block counts as a whole one. The sum stays a double until its range is
    // checked, since a cast to uint16_t would lose anything above 65535.
    const double last = startBlock + std::ceil(samples / double(perBlock));
    // A duration shorter than the start-up delay, or one past the last block
    // number, would give a job of no block or a wrapped one.
    if (!(last > startBlock) || last > 65535.0)
        return std::nullopt;
    return uint16_t(last);
}

// One module "A" with serial 42, connected on 5 March 2024, gives "A_PELQC00042_05-03-24_JOB01"
// for job 1. The job number is the one shown in the list, counted from 1.
std::string CDownloadDataDlg::DalkDefaultName(const std::vector<std::string>& modules, bool vornC,
                                              int vornCSerial, const CTime& connection, int jobNumber) {
    std::string name;
    for (size_t i = 0; i < modules.size(); ++i)
        name += i == 0 ? modules[i] + "_" : "_" + modules[i];
    if (vornC)
        name += numbers::Format("PELQC%05d", vornCSerial);
    return name + numbers::Format("_%02d-%02d-%02d_JOB%02d", connection.GetDay(), connection.GetMonth(),
                                  connection.GetYear() - 2000, jobNumber);
}

// Tool serial 7 and job serial 12 on 5 March 2024 give "VORNM007_PELQM12_05-03-24_JOB02" for job
// 2. Only the tool serial is padded with zeros.
std::string CDownloadDataDlg::VornMDefaultName(int toolSerial, int jobSerial, const CTime& connection,
                                               int jobNumber) {
    return numbers::Format("VORNM%03d_PELQM%i_%02d-%02d-%02d_JOB%02d", toolSerial, jobSerial,
                           connection.GetDay(), connection.GetMonth(), connection.GetYear() - 2000,
                           jobNumber);
}

// --- Logic ---

bool CDownloadDataDlg::ListJobs() {
    // Both arrays are indexed by job, so they are emptied together before either road refills
    // them. A false return makes OnInitDialog close the dialog.
    m_jobSamples.clear();
    m_jobSerials.clear();
    if (VornMRoad()) {
        m_vornMJobs = m_host.Tool().VornMDirectory();
        m_jobSamples = VornMJobSamples(m_vornMJobs);
        // Runs to the number of samples, not of directory entries, because VornMJobSamples stops
        // at kMaxJobs.
        for (size_t k = 0; k < m_jobSamples.size(); ++k)
            m_jobSerials.push_back(m_vornMJobs[k].ViduSerial());
        m_pagesPerRequest = m_host.BoxKind() == 4 ? VornMDownload::kWirelessPagesPerRequest
                                                  : VornMDownload::kWiredPagesPerRequest;
    } else {
        m_dalkJobs = m_host.Tool().DalkDirectory();
        m_jobSamples = DalkJobSamples(m_dalkJobs, m_host.Decoder().RecordSize(), m_context.jobSlotBytes);
        if (m_jobSamples.empty()) {
            m_host.Messages().ShowMessage(kCodeNoJob, kNoJobToDownload, {}, "Message");
            m_closeAtOnce = true;
            return false;
        }
    }
    // Only an empty directory on the VORNM road gets this far, since the other road has already
    // returned with its message.
    if (m_jobSamples.empty())
        return false;
    m_offsetHours = m_offsetMinutes = m_offsetSeconds = m_negativeOffset = 0;
    // The last entry of the directory is preselected; the check above makes sure that there is
    // one.
    SelectJob(int(m_jobSamples.size()) - 1);
    return true;
}

// An index outside the list leaves the former selection and all shown values as they were. A valid
// one replaces every value that belongs to a job, including a connection time set by hand.
void CDownloadDataDlg::SelectJob(int index) {
    if (index < 0 || index >= int(m_jobSamples.size()))
        return;
    m_selectedJob = index;
    const size_t k = size_t(index);
    double seconds = 0;
    if (VornMRoad()) {
        m_connectionTime = JobTime(m_vornMJobs[k].JobTime());
        seconds = JobSeconds(m_jobSamples[k], 1, true);
        m_serialText = numbers::Format("%i", m_jobSerials[k]);
    } else {
        // A reference, so the correction below changes the stored directory entry itself. A day or
        // month of 0 is no calendar date and is raised to 1 before the time is built.
        BinTime& time = m_dalkJobs[k].time;
        time.day = std::max<uint8_t>(time.day, 1);
        time.month = std::max<uint8_t>(time.month, 1);
        m_connectionTime = JobTime(time);
        seconds = JobSeconds(m_jobSamples[k], m_host.Tool().ToolInfo().dalk.subsample, false);
    }
    m_totalJobSamples = unsigned(m_jobSamples[k]);
    m_connectionTimeText = ConnectionTimeText(m_connectionTime);
    m_elapsedTimeText = ElapsedText(seconds);
    // The flag belongs to one job and must not carry over to the next one selected; StoreControls
    // sets it again from the check box.
    m_avoidEof = 0;
}

// Affects the proposed file name and the request to the downloader, but not the directory entry,
// so selecting the job again brings the recorded time back.
void CDownloadDataDlg::OverwriteConnectionTime(const CTime& chosen) {
    m_connectionTime = chosen;
    m_connectionTimeText = ConnectionTimeText(chosen);
}

// The one button both starts and cancels: while a job runs, a call here ends it and starts nothing
// new.
void CDownloadDataDlg::OnDownload() {
    if (Downloading()) {
        CancelDownload();
        return;
    }
    if (m_selectedJob < 0)
        return;
    // The former downloader goes before the questions are asked, so State is Idle if the operator
    // backs out of them.
    m_dalk.reset();
    m_vornM.reset();
    if (VornMRoad() ? PrepareVornM() : PrepareDalk())
        PostStart();
}

// Returns false when the operator cancels or the file can't be written. The path, job text and
// page range are set only after the probe succeeds.
bool CDownloadDataDlg::PrepareVornM() {
    const int job = m_selectedJob;
    const std::string name =
        VornMDefaultName(m_context.toolSerial, m_jobSerials[size_t(job)], m_connectionTime, job + 1);
    const std::string path = Ui().GetSaveFileName(
        "Save As", proposedpath::Join(m_context.wellFolder, name, m_context.lastUserFolder), kBinFilter,
        "bin");
    if (path.empty())
        return false;
    if (const std::string why = WhyNotWritable(path); !why.empty()) {
        m_host.Messages().PostError(kCodeDataFileNotOpened, kCouldNotOpenFile, ": " + path + ": " + why);
        return false;
    }
    m_chosenPath = path;
    m_jobText = download::JobNumberText(job) + "LAS File: " + path;
    if (m_context.rememberFolder)
        m_context.rememberFolder(proposedpath::FolderOf(path));
    uint32_t first = 0, last = 0;
    VornMJobPages(m_vornMJobs, job, first, last);
    m_firstUnit = int(first);
    m_lastUnit = int(last);
    // LoadControls shows this text when PostStart calls it; AfterStep puts "Download..." back once
    // the job no longer runs.
    m_buttonText = "Cancel";
    return true;
}

// Asks in turn for the channels, the data file, the replacement of an existing .BIN and, if
// wanted, the duration. A false return at any of the first three means that nothing is started.
bool CDownloadDataDlg::PrepareDalk() {
    CChannelDlg channels;
    // The count is checked against the array size as well, and empty slots are skipped, so a count
    // larger than the arrays can't read past them.
    for (int e = 0; e < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (const xTOOL* tool = m_tools.m_stringTools[size_t(e)])
            for (int c = 0; c < tool->m_channelCount && c < kMaxToolChannels; ++c)
                channels.m_channels.push_back(
                    {tool->m_channels[size_t(c)].m_longName, tool->m_channels[size_t(c)].m_flagText});
    channels.m_sessionPath = m_context.sessionPath;
    channels.m_selectedChannels.clear();
    if (RunModal(channels) != IdOk)
        return false;
    // The selection is rebuilt from nothing, so that unticked channels drop out. A cancelled
    // channel dialog has returned above and keeps the former selection.
    m_tools.m_selectedCount = 0;
    for (const std::string& name : channels.m_selectedChannels)
        m_tools.SelectChannel(name);
    // A failure here is reported but does not stop the download.
    if (std::string failure; !m_tools.LoadChannelFilters(&failure))
        m_host.Messages().PostError(kCodeNoFilterFile, kFilterDefinitionNotFound,
                                    inputfile::Said(m_tools.m_channelFiltersPath, failure));

    std::vector<std::string> modules;
    // The last tool of the string is left out of the name, so a string of one tool gives no module
    // at all.
    for (int e = 0; e + 1 < m_tools.m_stringToolCount && e < CTOOLS::kMaxStringTools; ++e)
        if (const xTOOL* tool = m_tools.m_stringTools[size_t(e)])
            modules.push_back(tool->m_name);
    const int vornCSerial = m_tools.m_vornC ? m_tools.m_vornC->m_serialNumber : 0;
    const int job = m_selectedJob;
    const std::string name =
        DalkDefaultName(modules, m_vornCPresent != 0, vornCSerial, m_connectionTime, job + 1);
    const std::string path = Ui().GetSaveFileName(
        "Save As", proposedpath::Join(m_context.outputFolder, name, m_context.lastUserFolder), kDataFilter,
        "las");
    if (path.empty())
        return false;
    // The raw file lies beside the data file under the same stem: "run.las" is paired with
    // "run.BIN".
    const std::string binPath = std::filesystem::path(path).replace_extension(".BIN").string();
    // The save dialog asked only about the data file; a .BIN of an earlier
    // download is the job's only raw copy.
    std::error_code error;
    // The overload with an error code does not throw. If the question can't be answered the file
    // counts as absent, and the probe below decides whether it can be written.
    if (std::filesystem::exists(binPath, error) &&
        Ui().AskYesNo(kCaption, binPath + " already exists.\nDo you want to replace it?") != UiServices::Yes)
        return false;
    if (const std::string why = WhyNotWritable(path); !why.empty()) {
        m_host.Messages().PostError(kCodeDataFileNotOpened, kCouldNotOpenFile, ": " + path + ": " + why);
        return false;
    }
    if (const std::string why = WhyNotWritable(binPath); !why.empty()) {
        m_host.Messages().PostError(kCodeBinFileNotOpened, kCouldNotOpenFile, ": " + binPath + ": " + why);
        return false;
    }
    // Paths and job text change only after both targets have been probed, so a refusal of either
    // leaves the former ones together.
    m_dataPath = path;
    m_jobText = download::JobNumberText(job) + "LAS File: " + path;
    m_binPath = binPath;
    if (m_context.rememberFolder)
        m_context.rememberFolder(proposedpath::FolderOf(path));
    // Only the extension "txt", in any case, selects the text layout; every other one, or none,
    // gives 0.
    m_textOutput = LowerExtension(path) == "txt" ? 1 : 0;

    uint16_t first = 0, end = 0;
    DalkJobBlocks(m_dalkJobs, job, first, end);
    m_firstUnit = first;
    m_lastUnit = end;
    // The entered duration replaces only the end block. Cancelling this dialog does not cancel the
    // download: the end recorded in the directory stays in use.
    if (m_avoidEof) {
        SingleValueInput input(m_host.Messages());
        input.m_caption = "Input Estimated Job Duration (hr)";
        input.m_mode = SingleValueInput::ModeReal;
        input.m_minimum = 0.0;
        input.m_maximum = kMaxEstimatedHours;
        input.m_valueText.clear();
        if (RunModal(input) == IdOk) {
            const BinFileHeader& info = m_host.Tool().ToolInfo();
            const auto last = AvoidEofLastUnit(first, input.m_valueReal, info.dalk.jobInitialDelay,
                                               info.dalk.subsample, m_host.Decoder().RecordSize());
            if (last)
                m_lastUnit = *last;
            else
                Ui().ShowMessage(kCaption,
                                 "The estimated duration gives no block after the job's start; the recorded "
                                 "end of the job is used.",
                                 UiServices::Icon::Warning);
        }
    }
    m_buttonText = "Cancel";
    return true;
}

// Without a question, or when the dialog is cancelled, the host's latitude is returned. A new
// value goes only to the caller and is not written back to the host here.
float CDownloadDataDlg::AskLatitude(bool ask) {
    float latitude = m_host.Context().m_latitude;
    if (!ask)
        return latitude;
    CSetLatitude dialog(m_host.Messages());
    dialog.m_fLatitude = latitude;
    if (RunModal(dialog) == IdOk)
        latitude = dialog.m_fLatitude;
    return latitude;
}

// With a window the start is queued, so the click handler returns before the latitude dialog and
// the first work begin. Window() is the context object, so Qt drops the call if the window is
// destroyed first. Without a window the start runs at once.
void CDownloadDataDlg::PostStart() {
    m_statusText.clear();
    if (HasWindow()) {
        LoadControls();
        QMetaObject::invokeMethod(
            Window(), [this] { OnStartDownload(); }, Qt::QueuedConnection);
    } else {
        OnStartDownload();
    }
}

void CDownloadDataDlg::OnStartDownload() {
    // A start the end of the session overtook touches no file.
    if (stopsignals::Requested())
        return;
    m_stopSaid = false;
    // Taken before the downloader touches anything, so that SayStopped can later tell files that
    // stood there already from those of this job.
    m_earlierFiles.clear();
    std::error_code error;
    for (const std::string& target :
         VornMRoad() ? std::vector{m_chosenPath} : std::vector{m_binPath, m_dataPath})
        if (std::filesystem::is_regular_file(target, error))
            m_earlierFiles.push_back(target);
    if (VornMRoad()) {
        VornMDownloadRequest request;
        request.jobIndex = m_selectedJob;
        request.connectionTime = ToBinTime(m_connectionTime);
        request.latitude = AskLatitude(true);
        request.binPath = m_chosenPath;
        m_vornM = std::make_unique<VornMDownload>(m_host);
        // Set before Start, so that the downloader has it from its first step on.
        m_vornM->SetShowProgress([this] { ShowProgressNow(); });
        m_vornM->Start(request);
        // Takes over the state that Start left behind. If the job has already ended, ScheduleStep
        // finds it not running and sets no timer.
        AfterStep();
        ScheduleStep(m_vornM->NextStepMs());
        return;
    }
    DalkDownloadRequest request;
    request.jobIndex = m_selectedJob;
    request.connectionTime = ToBinTime(m_connectionTime);
    // The operator is asked only when the module map yields a gyro address other than 0; otherwise
    // the host's latitude is used silently.
    request.latitude =
        AskLatitude(binfile::ModuleMapGyroAddress(m_host.Tool().ToolInfo().dalk.moduleMap) != 0);
    request.binPath = m_binPath;
    request.dataPath = m_dataPath;
    request.textLayout = m_textOutput != 0;
    request.avoidEof = m_avoidEof != 0;
    // The cast loses nothing, since PrepareDalk sets m_lastUnit only from uint16_t values.
    request.endBlock = uint16_t(m_lastUnit);
    request.jobText = m_jobText;
    m_dalk = std::make_unique<DalkDownload>(m_host);
    m_dalk->SetShowProgress([this] { ShowProgressNow(); });
    m_dalk->Start(request);
    AfterStep();
    ScheduleStep(1);
}

// Does one step and returns true while more remain. OnTimer uses the result to schedule the next
// step; without a window no timer is set, and the caller has to repeat the call itself.
bool CDownloadDataDlg::StepDownload() {
    if (stopsignals::Requested()) {
        CancelDownload();
        return false;
    }
    if (m_vornM)
        m_vornM->Step();
    else if (m_dalk)
        m_dalk->Step();
    AfterStep();
    // A step the end of the session cut short ended the job as cancelled.
    if (State() == DownloadState::Canceled && stopsignals::Requested())
        SayStopped();
    return Downloading();
}

// Both the cancel and the step can come here for the same stop, so the flag lets one message
// through per start; OnStartDownload clears it.
void CDownloadDataDlg::SayStopped() {
    if (m_stopSaid)
        return;
    m_stopSaid = true;
    std::string text = download::JobNumberText(m_selectedJob);
    text += m_vornM ? "The unfinished .BIN file was deleted."
                    : "The unfinished .BIN and data files were deleted.";
    std::vector<std::string> standing;
    std::error_code error;
    // Checked again at this moment, so only files that are still there are named as standing.
    for (const std::string& path : m_earlierFiles)
        if (std::filesystem::is_regular_file(path, error))
            standing.push_back(path);
    // Builds a list with the right number and joints: one file gives " The earlier file a stands
    // unchanged.", two give " The earlier files a and b stand unchanged."
    for (size_t i = 0; i < standing.size(); ++i)
        text += (i == 0 ? standing.size() == 1 ? " The earlier file " : " The earlier files "
                 : i + 1 == standing.size() ? " and "
                                            : ", ") +
                standing[i];
    if (!standing.empty())
        text += standing.size() == 1 ? " stands unchanged." : " stand unchanged.";
    m_host.Messages().LogMessage(0, kDownloadStopped, text);
}

// Sets no timer without a window or a running job. A delay of 0 or less is raised to 1
// millisecond.
void CDownloadDataDlg::ScheduleStep(int ms) {
    if (HasWindow() && Downloading())
        SetTimer(kTimerId, std::max(1, ms));
}

void CDownloadDataDlg::OnTimer(int id) {
    if (id != kTimerId)
        return DialogObject::OnTimer(id);
    // Stopped before the step, because a step may open a box with its own event loop, and a
    // further tick there would enter StepDownload a second time. The next tick is set only after
    // the step has returned.
    KillTimer(id);
    if (StepDownload())
        ScheduleStep(m_vornM ? m_vornM->NextStepMs() : 1);
}

// Can be called at any time, as it returns at once when nothing runs. The downloader is cancelled
// but kept, so that AfterStep can still fetch its last status and State can report how it ended.
void CDownloadDataDlg::CancelDownload() {
    if (!Downloading())
        return;
    if (HasWindow())
        KillTimer(kTimerId);
    if (m_vornM)
        m_vornM->Cancel();
    if (m_dalk)
        m_dalk->Cancel();
    AfterStep();
    // Closed by the end of the session rather than by the operator.
    if (stopsignals::Requested())
        SayStopped();
}

// The one place where a downloader's progress reaches the members. With no downloader the last
// progress stays as it was.
void CDownloadDataDlg::AfterStep() {
    if (m_vornM)
        m_progress = m_vornM->Progress();
    else if (m_dalk)
        m_progress = m_dalk->Progress();
    m_statusText = m_progress.status;
    if (!Downloading())
        m_buttonText = "Download...";
    if (HasWindow())
        LoadControls();
}

// Both downloaders get this as their callback, so the latest status is on screen before they show
// a box.
void CDownloadDataDlg::ShowProgressNow() {
    AfterStep();
    // The box that follows runs its own event loop over a dialog that has
    // not been painted since the last step.
    if (HasWindow())
        Window()->repaint();
}

// A job still running is cancelled before the base class handles the button.
void CDownloadDataDlg::OnOK() {
    CancelDownload();
    DialogObject::OnOK();
}

void CDownloadDataDlg::OnCancel() {
    // Exit while a job comes in is the operator's Cancel: no half file stays.
    CancelDownload();
    DialogObject::OnCancel();
}

// A function supplied in the context takes the place of DoModal for each dialog opened here, and
// its result is compared with IdOk in the same way.
int CDownloadDataDlg::RunModal(DialogObject& dialog) {
    if (m_context.runModal)
        return m_context.runModal(dialog);
    return dialog.DoModal(Window());
}

// --- Window ---

void CDownloadDataDlg::BuildWindow(QDialog& window) {
    // Widgets and layouts are owned by the window through Qt's parent links, so the member
    // pointers must not be deleted here. LoadControls and StoreControls take a null m_jobList to
    // mean that this has not run.
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Job Number:", &window));
    m_jobList = new QComboBox(&window);
    m_jobList->setObjectName("jobList");
    top->addWidget(m_jobList);
    top->addStretch();
    m_serialLabel = new QLabel("VIDU-M SN:", &window);
    m_serialEdit = NumberEdit(&window, "serial", 90);
    m_serialEdit->setReadOnly(true);
    top->addWidget(m_serialLabel);
    top->addWidget(m_serialEdit);
    layout->addLayout(top);

    auto* group = new QGroupBox("Downloading Parameters", &window);
    auto* grid = new QGridLayout(group);
    m_samplesEdit = NumberEdit(group, "samples", 160);
    m_samplesEdit->setReadOnly(true);
    m_timeEdit = NumberEdit(group, "connectionTime", 160);
    m_timeEdit->setReadOnly(true);
    m_elapsedEdit = NumberEdit(group, "elapsed", 160);
    m_elapsedEdit->setReadOnly(true);
    auto* overwrite = new QPushButton("OverWrite Connection Time", group);
    overwrite->setObjectName("overwrite");
    grid->addWidget(new QLabel("Total Job Samples:", group), 0, 0);
    grid->addWidget(m_samplesEdit, 0, 1);
    grid->addWidget(new QLabel("Connection Time:", group), 1, 0);
    grid->addWidget(m_timeEdit, 1, 1);
    grid->addWidget(overwrite, 1, 2);
    grid->addWidget(new QLabel("Job Estimated Elapsed Time:", group), 2, 0);
    grid->addWidget(m_elapsedEdit, 2, 1);
    auto* offset = new QHBoxLayout;
    m_hoursEdit = NumberEdit(group, "offsetHours", 40);
    m_minutesEdit = NumberEdit(group, "offsetMinutes", 40);
    m_secondsEdit = NumberEdit(group, "offsetSeconds", 40);
    m_negCheck = new QCheckBox("Neg", group);
    offset->addWidget(m_hoursEdit);
    offset->addWidget(new QLabel(":", group));
    offset->addWidget(m_minutesEdit);
    offset->addWidget(new QLabel(":", group));
    offset->addWidget(m_secondsEdit);
    offset->addWidget(m_negCheck);
    offset->addStretch();
    grid->addWidget(new QLabel("Time Offset:", group), 3, 0);
    grid->addLayout(offset, 3, 1, 1, 2);
    m_avoidEofCheck = new QCheckBox("Avoid EOF", group);
    m_avoidEofCheck->setObjectName("avoidEof");
    grid->addWidget(m_avoidEofCheck, 4, 0);
    layout->addWidget(group);

    m_progressBar = new QProgressBar(&window);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    // A single space instead of an empty text keeps the line's height, so the layout does not jump
    // when a status appears.
    m_statusLabel = new QLabel(" ", &window);
    m_statusLabel->setObjectName("status");
    layout->addWidget(m_statusLabel);
    auto* buttons = new QHBoxLayout;
    m_downloadButton = new QPushButton("Download...", &window);
    m_downloadButton->setObjectName("download");
    auto* exit = new QPushButton("Exit", &window);
    exit->setObjectName("exit");
    buttons->addStretch();
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    // activated is sent only for a choice by the operator. The setCurrentIndex in LoadControls
    // therefore does not call SelectJob, which would discard an overwritten connection time.
    QObject::connect(m_jobList, &QComboBox::activated, &window, [this](int index) {
        SelectJob(index);
        LoadControls();
    });
    QObject::connect(m_downloadButton, &QPushButton::clicked, &window, [this] {
        // The fields are not checked while a job runs, so a bad entry can't block the cancel. When
        // a check fails, LoadControls puts the last stored values back.
        if (Downloading() || StoreControls())
            OnDownload();
        LoadControls();
    });
    QObject::connect(overwrite, &QPushButton::clicked, &window, [this] {
        CDatePickerDlg picker;
        picker.m_initialDate = ParseConnectionTimeText(m_timeEdit->text().toStdString());
        picker.m_offerFileDates = 0;
        if (RunModal(picker) == IdOk)
            OverwriteConnectionTime(picker.Chosen());
        LoadControls();
    });
    QObject::connect(exit, &QPushButton::clicked, &window, [this] { OnCancel(); });
}

// "05-03-24, 14:30:00" fills the fields with 5, 3, 24, 14, 30 and 0, in the order day, month,
// year, hour, minute, second.
CTime CDownloadDataDlg::ParseConnectionTimeText(const std::string& text) {
    // "day-month-yy, hour:minute:second", read as "%f-%f-%f, %f:%f:%f" reads it.
    double fields[6] = {};
    size_t at = 0;
    for (double& field : fields) {
        // Separators are skipped before each number, so the dash before the month is not read as a
        // minus sign.
        while (at < text.size() && std::string_view("-,: ").find(text[at]) != std::string_view::npos)
            ++at;
        size_t used = 0;
        field = numbers::ParseDouble(std::string_view(text).substr(std::min(at, text.size())), '.', &used);
        // Reading ends at the first field with no number, and the fields after it stay 0.
        if (used == 0)
            break;
        at += used;
    }
    return utilities::MakeClampedTime(int(fields[2]) + 2000, int(fields[1]), int(fields[0]), int(fields[3]),
                                      int(fields[4]), int(fields[5]));
}

bool CDownloadDataDlg::OnInitDialog() {
    // With no job to offer the dialog closes before the list is filled, and its result is IdOk,
    // not a cancel.
    if (!ListJobs()) {
        EndDialog(IdOk);
        return true;
    }
    m_jobList->clear();
    // The text counts from 1, while the position in the list is the index from 0 that SelectJob
    // takes.
    for (size_t k = 0; k < m_jobSamples.size(); ++k)
        m_jobList->addItem(QString::number(k + 1), int(k + 1));
    const bool vornM = VornMRoad();
    m_serialLabel->setVisible(vornM);
    m_serialEdit->setVisible(vornM);
    LoadControls();
    return true;
}

// Copies one way, from members to widgets, and overwrites typed text that StoreControls has not
// yet taken over.
void CDownloadDataDlg::LoadControls() {
    if (!m_jobList)
        return;
    m_jobList->setCurrentIndex(m_selectedJob);
    // The selection is locked while a job runs, because the messages about the running job take
    // its number from m_selectedJob.
    m_jobList->setEnabled(!Downloading());
    m_samplesEdit->setText(QString::number(m_totalJobSamples));
    m_timeEdit->setText(QString::fromStdString(m_connectionTimeText));
    m_elapsedEdit->setText(QString::fromStdString(m_elapsedTimeText));
    m_serialEdit->setText(QString::fromStdString(m_serialText));
    m_hoursEdit->setText(QString::number(m_offsetHours));
    m_minutesEdit->setText(QString::number(m_offsetMinutes));
    m_secondsEdit->setText(QString::number(m_offsetSeconds));
    m_negCheck->setChecked(m_negativeOffset != 0);
    m_avoidEofCheck->setChecked(m_avoidEof != 0);
    m_statusLabel->setText(QString::fromStdString(m_statusText.empty() ? " " : m_statusText));
    m_downloadButton->setText(QString::fromStdString(m_buttonText));
    // An empty range would make the bar a busy indicator.
    if (m_progress.high > m_progress.low) {
        m_progressBar->setRange(int(m_progress.low), int(m_progress.high));
        // A value outside the range would be ignored and leave the bar where it was.
        m_progressBar->setValue(int(std::clamp(m_progress.position, m_progress.low, m_progress.high)));
    } else {
        // With no usable range the bar shows just two states: full after a completed job, empty
        // otherwise.
        m_progressBar->setRange(0, 1);
        m_progressBar->setValue(State() == DownloadState::Completed ? 1 : 0);
    }
}

// Without a window the members already hold the values, so there is nothing to check and the start
// may go on.
bool CDownloadDataDlg::StoreControls() {
    if (!m_jobList)
        return true;
    struct Field {
        QLineEdit* edit;
        int* value;
        int maximum;
    };
    // The limits are inclusive, so 60 is accepted for minutes and seconds. Each value is stored as
    // soon as it passes: if the minutes are refused, the new hours are already kept, while the
    // check boxes are not yet read.
    for (const Field& f :
         {Field{m_hoursEdit, &m_offsetHours, 240}, Field{m_minutesEdit, &m_offsetMinutes, 60},
          Field{m_secondsEdit, &m_offsetSeconds, 60}}) {
        const auto value = numbers::ParseLongStrict(f.edit->text().trimmed().toStdString());
        if (!value || *value < 0 || *value > f.maximum) {
            Ui().ShowMessage(kCaption,
                             numbers::Format("Please enter an integer between 0 and %d.", f.maximum),
                             UiServices::Icon::Warning);
            f.edit->setFocus();
            return false;
        }
        *f.value = int(*value);
    }
    m_negativeOffset = m_negCheck->isChecked() ? 1 : 0;
    m_avoidEof = m_avoidEofCheck->isChecked() ? 1 : 0;
    return true;
}
