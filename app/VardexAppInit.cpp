// Start-up and shutdown of the application object, and the commands the
// application handles itself.

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MessagesWindowDlg.h"
#include "app/VardexApp.h"
#include "kestrin/Kestrin.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramIdentity.h"
#include "platform/ProposedPath.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolCatalogue.h"
#include "toolmodel/ToolTables.h"
#include "toolmodel/UnitTables.h"
#include "toolmodel/xTOOL.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kDefaultDriverService = "SIUSBXP";
// USB serial-number texts of the box kinds, in the order of link.m_usbDriverService.
const char* const kBoxKindSerials[4] = {"1032", "1044", "1045", "1031"};
// USB ids of the interface boxes' bridge.
const char* const kBoxVendorId = "10c4";
const char* const kBoxProductId = "ea61";

constexpr size_t kFilterNameColumn = 25;

// First line of a small sysfs attribute file, without surrounding blanks.
std::string ReadAttribute(const fs::path& path) {
    // Attributes show as regular files of a page or so.
    constexpr int64_t kAttributeBytes = 1 << 16;
    std::string text;
    if (!inputfile::ReadBytes(path.string(), text, kAttributeBytes))
        return {};
    text.erase(std::min(text.find('\n'), text.size()));
    const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notBlank));
    text.erase(std::find_if(text.rbegin(), text.rend(), notBlank).base(), text.end());
    return text;
}

bool SameId(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The file named on the command line: the first argument that is no option.
std::string CommandLineFile(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] != '-')
            return argument;
    return {};
}

// Whether anything at all stands at path: a link (even to nothing), a pipe
// or a folder is there, and start-up never makes a file in its place.
bool Present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Why the file at path cannot be read to its end as a regular file of at most
// maxBytes: "" when it can. notThere tells a file that is not there (or a
// link to nothing) apart.
std::string ReadFailure(const std::string& path, int64_t maxBytes, bool& notThere) {
    inputfile::InputFile file;
    std::string bytes;
    notThere = false;
    if (file.Open(path, maxBytes) && file.ReadRest(bytes))
        return {};
    notThere = file.Error() == ENOENT;
    return file.Failure();
}

std::string WithReason(const std::string& path, const std::string& reason) {
    return reason.empty() ? path : path + " (" + reason + ")";
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Why the settings did not all come from the file: what kept it from being
// read whole, and the values that held nothing of their kind.
std::string SettingsNotReadReason(const SettingsStore& store) {
    std::string reason = store.ReadProblem();
    const std::vector<std::string> damaged = store.DamagedValues();
    if (!damaged.empty())
        reason += (reason.empty() ? "" : "; ") + Joined(damaged) +
                  (damaged.size() == 1 ? " holds no valid value" : " hold no valid values");
    return reason;
}

// Where the session log goes when the program folder cannot take it: the
// fallback folder, or "" when there is none. where says which, or why
// there is none.
std::string FallbackLogFolder(std::string& where) {
    std::string failure;
    std::string note;
    const std::string fallback = programfolder::LogFallbackFolder(&failure, &note);
    where = fallback.empty() ? LoadString(kNoSessionLog) + failure
                             : LoadString(kSessionLogKeptIn) + WithReason(fallback, note);
    return fallback;
}

} // namespace

bool CVardexApp::InitInstance(const std::vector<std::string>& arguments) {
    for (int slot = 0; slot < 4; ++slot)
        ReadUsbDriverService(slot);

    m_startupFaults.clear();
    LoadSettings();
    if (const std::string reason = SettingsNotReadReason(Settings()); !reason.empty())
        m_startupFaults.push_back({kSettingsNotReadWhole, WithReason(Settings().FilePath(), reason), true});
    std::vector<std::string> defaultUnitGroups;
    WithEveryUnitGroup(context.m_parameters[PARAM_UNITS].m_intValue, &defaultUnitGroups);
    if (!defaultUnitGroups.empty())
        m_startupFaults.push_back({kUnitsAtDefaults, Joined(defaultUnitGroups), true});
    m_document.LoadRecentFiles(Settings());
    m_openDocumentFile = [this](const std::string& path) { return m_document.OpenBinFile(path); };

    context.m_versionText = identity::kVersionText;
    std::copy(std::begin(identity::kVersionBytes), std::end(identity::kVersionBytes), titles.m_versionBytes);
    titles.m_revisionText = identity::kRevisionText;

    logs.Start(static_cast<int64_t>(std::time(nullptr)));
    survey.m_vornMProcessOpen = 0;

    // Listed warnings and errors, and the Error LOG command, run the messages
    // window; it exists only while it runs.
    m_messages.m_runModal = [this] {
        CMessagesWindowDlg dialog(m_messages);
        dialog.DoModal(m_mainFrame.get());
    };
    titles.m_setMainWindowText = [this](const std::string& text) {
        if (m_mainFrame)
            m_mainFrame->setWindowTitle(QString::fromStdString(text));
    };

    m_mainFrame = std::make_unique<CMainFrame>(*this, logs);
    if (!m_mainFrame->OnCreate()) {
        m_mainFrame.reset();
        return false;
    }
    const std::string file = CommandLineFile(arguments);
    if (!file.empty()) {
        if (m_openDocumentFile)
            m_openDocumentFile(file);
        else
            std::fprintf(stderr, "vardex: %s not opened: opening binary files is not available\n",
                         file.c_str());
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_mainFrame->resize(area.width() * 3 / 4, area.height() * 3 / 4);
    }
    m_mainFrame->show();
    titles.m_baseTitle = context.m_versionText + " - " + identity::kMaker;
    titles.m_setMainWindowText(titles.m_baseTitle);
    titles.m_windowTitle = titles.m_baseTitle;

    tool.Forget();
    // The computation object is large; it is asked once and let go.
    titles.m_libraryVersion = std::make_unique<CKestrin>()->GetVersion();

    m_messages.ClearLists();
    context.m_userMode = ApplyUserModeLock(context.m_userMode);
    m_mainFrame->UpdateCommands();
    const std::string filtersFailure = CreateChannelFiltersFile();

    // The program folder's files, when there is a program folder (one that
    // could not be made is a fault of its own).
    std::error_code ec;
    if (fs::is_directory(context.m_mainProgramFolder, ec)) {
        const std::string toolList = context.m_mainProgramFolder + "/ToolList.txt";
        bool notThere = false;
        if (const std::string failure = ReadFailure(toolList, ToolCatalogue::kMaxBytes, notThere); notThere)
            m_startupFaults.push_back({kToolListMissing, toolList, true});
        else if (!failure.empty())
            m_startupFaults.push_back({kToolListNotRead, WithReason(toolList, failure), true});
        const std::string filters = context.ChannelFiltersPath();
        if (const std::string failure = ReadFailure(filters, ChannelFilterFile::kMaxBytes, notThere);
            notThere)
            m_startupFaults.push_back({kChannelFiltersMissing, WithReason(filters, filtersFailure), true});
        else if (!failure.empty())
            m_startupFaults.push_back({kChannelFiltersNotRead, WithReason(filters, failure), true});
    }
    // Said once the event loop runs, with the main window up.
    if (!m_startupFaults.empty())
        QTimer::singleShot(0, m_mainFrame.get(), [this] { ReportStartupFaults(); });
    return true;
}

void CVardexApp::OpenSessionLog() {
    const auto sayProblem = [this](const std::string& problem) {
        if (!problem.empty())
            m_startupFaults.push_back({kSessionLogNotWritten,
                                       CMessagesWindow::LogNotWrittenText(m_messages.m_logPath, problem),
                                       false});
    };
    std::string folder = context.m_mainProgramFolder;
    std::string where;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // The default folder says why it could not be made; a stored one is
        // not made here and is simply not there.
        std::string reason = context.DefaultProgramFolder() ? programfolder::MakeFailure() : std::string();
        if (reason.empty())
            reason = std::strerror(fs::exists(folder, ec) ? ENOTDIR : ENOENT);
        const std::string fallback = FallbackLogFolder(where);
        m_startupFaults.push_back({kProgramFolderNotMade, WithReason(folder, reason) + ". " + where, true});
        folder = fallback;
    } else {
        // Files stored together by a run that was stopped between its renames
        // are finished or taken back before anything else is written here;
        // an earlier file that could not be put back is named with its copy.
        for (const std::string& note : OutputFile::RecoverInterrupted(folder))
            m_startupFaults.push_back({kInterruptedFilesNotWhole, note, true});
        const std::string problem = m_messages.OpenSessionLog(folder, units.mask);
        if (!m_messages.m_logRefused)
            return sayProblem(problem);
        // Something that is no file of the log stands at its name (a pipe, a
        // device, a link) or the folder refuses it: what is there stays as
        // it is, and the log goes where it goes without a program folder.
        const std::string refused = m_messages.m_logPath;
        folder = FallbackLogFolder(where);
        m_startupFaults.push_back({kSessionLogNotOpened, WithReason(refused, problem) + ". " + where, true});
    }
    sayProblem(m_messages.OpenSessionLog(folder, units.mask));
}

void CVardexApp::ReportStartupFaults() {
    const std::vector<StartupFault> faults = std::move(m_startupFaults);
    m_startupFaults.clear();
    m_messages.PostTogether([&] {
        for (const StartupFault& fault : faults)
            m_messages.AddMessage(0, MessageKind::WARNING, fault.stringId, fault.extraText, true, fault.toLog,
                                  false, "");
    });
}

void CVardexApp::ExitInstance() {
    if (m_mainFrame) {
        // A run ended other than through the frame's close still gets its
        // stop line.
        m_mainFrame->OnClose();
        m_mainFrame.reset();
    }
    m_messages.m_runModal = nullptr;
    titles.m_setMainWindowText = nullptr;
    m_printer.reset();
}

void CVardexApp::ReadUsbDriverService(int slot) {
    if (slot < 0 || slot >= static_cast<int>(link.m_usbDriverService.size()))
        return;
    link.m_usbDriverService[slot] = FindUsbDriverService(link.m_sysfsRoot, kBoxKindSerials[slot]);
}

std::string CVardexApp::FindUsbDriverService(const std::string& sysRoot, const std::string& serialText) {
    std::error_code ec;
    for (const fs::directory_entry& device :
         fs::directory_iterator(fs::path(sysRoot) / "bus/usb/devices", ec)) {
        const fs::path dir = device.path();
        if (!SameId(ReadAttribute(dir / "idVendor"), kBoxVendorId) ||
            !SameId(ReadAttribute(dir / "idProduct"), kBoxProductId) ||
            ReadAttribute(dir / "serial") != serialText)
            continue;
        // The box's interfaces ("1-2:1.0") carry the driver the kernel bound.
        std::error_code subEc;
        for (const fs::directory_entry& sub : fs::directory_iterator(dir, subEc)) {
            if (sub.path().filename().string().find(':') == std::string::npos)
                continue;
            std::error_code linkEc;
            const fs::path driver = fs::read_symlink(sub.path() / "driver", linkEc);
            if (linkEc || driver.filename().empty())
                continue;
            const std::string name = driver.filename().string();
            // A USB serial driver makes the box the tty the link opens: the
            // service the program expects.
            if (fs::exists(fs::path(sysRoot) / "bus/usb-serial/drivers" / name, linkEc))
                return kDefaultDriverService;
            return name;
        }
        return kDefaultDriverService;
    }
    return kDefaultDriverService;
}

std::string CVardexApp::ChannelFilterLine(const std::string& longName, const std::string& defaultFilter) {
    std::string name = longName;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // A name as long as the column or longer is never cut: the filter reader
    // matches channels by their whole names.
    if (name.size() < kFilterNameColumn)
        name.resize(kFilterNameColumn, ' ');
    return name + defaultFilter + "\n";
}

std::string CVardexApp::ChannelFiltersText() {
    std::string text = "Filter Definition File\n"
                       "For each Channel, N is the width (in seconds) of the sliding window in each "
                       "direction from the central sample\n"
                       "Channel                  N\n"
                       "&START  V1.t\n";
    for (int type = 0; type < kToolTypeCount; ++type) {
        for (int c = 0; c < g_toolChannelCount[type] && c < kMaxToolChannels; ++c) {
            xCHANNEL channel;
            channel.SetDescriptor(g_channelDescriptors[type][c]);
            text += ChannelFilterLine(channel.m_longName, channel.m_defaultFilter);
        }
    }
    text += "&END";
    return text;
}

std::string CVardexApp::CreateChannelFiltersFile() {
    const std::string path = context.ChannelFiltersPath();
    // Whatever stands there stays: a link, even one to nothing, is never
    // replaced by a file of its own (start-up says what is wrong with it).
    if (Present(path)) {
        struct stat st {};
        return ::stat(path.c_str(), &st) != 0 && errno == ENOENT ? "a link to nothing stands in its place"
                                                                 : std::string();
    }
    // Whole or not at all; start-up says when it is missing, and the filter
    // reader reports the missing file when it needs it.
    OutputFile out;
    if (out.Open(path) && out.Write(ChannelFiltersText()) && out.Finish())
        return {};
    return out.Failure().empty() ? std::string("it could not be written") : out.Failure();
}

void CVardexApp::OnHelpVornMBasics() {
    // No documentation folder chosen (a fresh installation): the document
    // belongs in the program folder.
    const std::string folder =
        proposedpath::StartFolder(context.m_documentationFolder, context.m_mainProgramFolder);
    const std::string path = proposedpath::Join(folder, "VardexQDX_OperacionBasicaVORNM.pdf");
    if (!textfile::Exists(path)) {
        m_messages.LogAndShowMessage(0, kPutManualIntoFolder, folder, "Message");
        return;
    }
    if (!Ui().OpenFileForUser(path))
        m_messages.LogAndShowMessage(0, kDocumentNotOpened, path, "Message");
}

void CVardexApp::OnAppAbout() {
    CAboutDlg about(*this);
    about.DoModal(m_mainFrame.get());
}

QPrinter& CVardexApp::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CVardexApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(&Printer(), m_mainFrame.get());
    dialog.exec();
}
