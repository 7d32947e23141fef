/*
 * Builds the main window and routes its commands. OnCreate sets the order: the menus register an
 * action for each command, the toolbar reuses those actions, and WireOwnCommands then attaches
 * handlers. A command stays disabled until it has a handler, and UpdateCommandUi decides its state
 * from then on, taking the application's command lock into account. Each handler is followed by an
 * update of all commands, so menus and toolbar follow the state it changed. The three panes sit in
 * one splitter whose order the layout and pane switching rely on.
 */
#include "app/MainFrame.h"

#include "app/CommandIds.h"
#include "app/OptionsDlg.h"
#include "app/ParameterEditor.h"
#include "app/ValidateFile.h"
#include "app/VardexApp.h"
#include "link/COMPortSelectDlg.h"
#include "res/StringTable.h"
#include "res/ToolbarImages.h"
#include "views/AsciiView.h"
#include "views/VardexDepthView.h"
#include "views/VardexView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The ten commands whose enabling depends on the user mode.
constexpr int kLockableCommands[] = {ID_STOP,
                                     ID_GO,
                                     ID_SCRIPT_FILE,
                                     ID_DALK_COMMAND9,
                                     ID_DALK_COMMAND_WINDOW,
                                     ID_ENABLE_CAL_COMMANDS,
                                     ID_ENABLE_REF_STATIONS,
                                     ID_STATION_INTERVAL_SELECTION,
                                     ID_COLLECT_GRADIENT_POINTS,
                                     ID_SENSOR_OFFSET_SHIFT};

// Toolbar buttons in their order; 0 is a separator.
constexpr int kToolbarButtons[] = {ID_FILE_OPEN,
                                   ID_FILE_PRINT,
                                   0,
                                   ID_TOOLBAR_TOOL_CONNECTION,
                                   ID_TOOLBAR_PROGRAM,
                                   ID_TOOLBAR_DOWNLOAD,
                                   0,
                                   ID_HEADER,
                                   ID_PLOT_DATA,
                                   ID_PLOT_DEPTH,
                                   ID_SHOW_SAMPLE_POINTS,
                                   0,
                                   ID_TOOLBAR_VORN_DATA_PROCESS,
                                   ID_VORN_DATA_MERGE,
                                   0,
                                   ID_APP_ABOUT};

// The keyboard locks, in the order of the status bar's indicators.
enum KeyLock { CapsLock, NumLock, ScrollLock, KeyLockCount };

// Which keyboard locks are lit: Linux shows each keyboard's lock lights under
// /sys/class/leds as "<device>::capslock" and so on. One pass over the lights
// serves all three indicators (it runs on every key release).
std::array<bool, KeyLockCount> LitKeyLocks() {
    namespace fs = std::filesystem;
    // The suffixes must stay in the order of KeyLock, because one index selects both the suffix
    // and the result.
    static const std::string_view kSuffixes[KeyLockCount] = {"::capslock", "::numlock", "::scrolllock"};
    // Everything starts as off, which is also the answer when the directory is missing: with the
    // error code passed in, opening it then gives an empty walk instead of an exception.
    std::array<bool, KeyLockCount> lit{};
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/leds", ec)) {
        const std::string name = entry.path().filename().string();
        for (int lock = 0; lock < KeyLockCount; ++lock) {
            // One lit keyboard is enough. Once a lock is known to be lit, the lights of further
            // keyboards are not read for it.
            if (lit[lock] || !name.ends_with(kSuffixes[lock]))
                continue;
            std::ifstream in(entry.path() / "brightness");
            int brightness = 0;
            // A file that cannot be opened or holds no number counts as off; "1" counts as lit and
            // "0" does not.
            lit[lock] = in >> brightness && brightness > 0;
        }
    }
    return lit;
}

// The label starts empty and keeps its text in a property, from which UpdateKeyIndicators takes it
// when the lock is on. The minimum width is that of the full text plus 10 pixels, so the pane does
// not shrink when it is blank.
QLabel* NewIndicator(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 10);
    label->setProperty("indicatorText", text);
    return label;
}

} // namespace

// Only the references are kept here; the widgets are made in OnCreate, which can report failure.
// The application and the logs must outlive the frame.
CMainFrame::CMainFrame(CVardexApp& app, LogDocument& logs, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_logs(logs) {}

CMainFrame::~CMainFrame() = default;

// The order matters. CreateToolBar looks up actions that CreateMenus registered, and the handlers
// wired afterwards use the views, toolbar and status bar made before them. False means that the
// window is incomplete and the later steps did not run.
bool CMainFrame::OnCreate() {
    if (!CreateMenus())
        return false;
    CreateClient();
    if (!CreateToolBar() || !CreateStatusBar())
        return false;
    WireOwnCommands();
    m_app.OpenSessionLog();
    // Installed on the application object, so the filter sees key releases whichever window or
    // dialog has the focus. The indicators it refreshes already exist by now.
    qApp->installEventFilter(this);
    UpdateCommands();
    return true;
}

// Registers the action once under its id, with UpdateCommandUi as the function that sets its
// state. Menus and the toolbar then share that one action.
QAction* CMainFrame::AddCommand(int id, const QString& text) {
    QAction* action = m_commands.Add(id, text, {}, [this](CommandUi& ui) { UpdateCommandUi(ui); });
    // The string table holds "prompt\ntooltip" for the commands that have one.
    if (const char* prompt = FindString(id)) {
        const QString both = QString::fromUtf8(prompt);
        const qsizetype split = both.indexOf(QLatin1Char('\n'));
        // "Open a file\nOpen" gives the status tip "Open a file" and the tooltip "Open". Without a
        // line break the whole string is the status tip, and the tooltip is left as it was.
        action->setStatusTip(split < 0 ? both : both.left(split));
        if (split >= 0)
            action->setToolTip(both.mid(split + 1));
    }
    // The action stays disabled until SetCommandHandler marks its id as wired and updates it.
    action->setEnabled(false);
    return action;
}

bool CMainFrame::CreateMenus() {
    QMenuBar* bar = menuBar();
    // A menu of the bar or a submenu; its items are brought up to date each
    // time it opens.
    auto addMenu = [this](auto* parent, const QString& title) {
        // The parent is generic because a menu bar and a menu both offer addMenu but share no type
        // that declares it.
        QMenu* menu = parent->addMenu(title);
        m_commands.WatchMenu(menu);
        return menu;
    };

    QMenu* file = addMenu(bar, QStringLiteral("&File"));
    QAction* open = AddCommand(ID_FILE_OPEN, QStringLiteral("&Open..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addAction(open);
    file->addSeparator();
    QAction* print = AddCommand(ID_FILE_PRINT, QStringLiteral("&Print..."));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addAction(print);
    file->addAction(AddCommand(ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view")));
    file->addAction(AddCommand(ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup...")));
    file->addSeparator();
    // The loop needs the four recent-file ids to be consecutive. The text is a placeholder that
    // UpdateCommandUi replaces with the file name.
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        file->addAction(AddCommand(id, QStringLiteral("Recent File")));
    file->addSeparator();
    file->addAction(AddCommand(ID_APP_EXIT, QStringLiteral("E&xit")));

    QMenu* tool = addMenu(bar, QStringLiteral("&Tool"));
    tool->addAction(AddCommand(ID_TOOL_CONNECTION, QStringLiteral("Tool Connection")));
    tool->addAction(AddCommand(ID_PROGRAM, QStringLiteral("&Program")));
    tool->addAction(AddCommand(ID_DOWNLOAD_DATA, QStringLiteral("&Download Data")));
    tool->addSeparator();
    QMenu* lowLevel = addMenu(tool, QStringLiteral("Low Level Commands"));
    lowLevel->addAction(AddCommand(ID_TEST_INTERFACE, QStringLiteral("Test Interface")));
    lowLevel->addAction(AddCommand(ID_PING_TOOL, QStringLiteral("Ping TOOL")));
    lowLevel->addAction(AddCommand(ID_GO, QStringLiteral("GO")));
    lowLevel->addAction(AddCommand(ID_DALK_COMMAND_WINDOW, QStringLiteral("DALK Command Window")));
    lowLevel->addAction(AddCommand(ID_SCRIPT_FILE, QStringLiteral("Script File")));

    QMenu* view = addMenu(bar, QStringLiteral("&View"));
    view->addAction(AddCommand(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar")));
    view->addAction(AddCommand(ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar")));
    view->addSeparator();
    view->addAction(AddCommand(ID_CONFIGURATION, QStringLiteral("&Configuration")));
    view->addAction(AddCommand(ID_PARAMETERS, QStringLiteral("P&arameters")));
    view->addAction(AddCommand(ID_ERROR_LOG, QStringLiteral("&Error LOG")));
    view->addSeparator();
    view->addAction(AddCommand(ID_CLEAR_PLOTS, QStringLiteral("&Clear Plots")));

    QMenu* data = addMenu(bar, QStringLiteral("&Data"));
    data->addAction(AddCommand(ID_STATION_INTERVAL_SELECTION, QStringLiteral("Station &Interval Selection")));
    data->addAction(AddCommand(ID_MERGE_INTERVAL_SELECTION, QStringLiteral("&Merge Interval Selection")));
    data->addAction(AddCommand(ID_SYNCHRONIZE_FILES, QStringLiteral("&Synchronize Files")));
    data->addAction(AddCommand(ID_COLLECT_GRADIENT_POINTS, QStringLiteral("&Collect Gradient Points")));
    data->addAction(AddCommand(ID_SENSOR_OFFSET_SHIFT, QStringLiteral("Sensor &Offset Shift")));
    data->addSeparator();
    QMenu* vornM = addMenu(data, QStringLiteral("VORN-M"));
    vornM->addAction(AddCommand(ID_VORN_DATA_PROCESS, QStringLiteral("&VORN Data Process")));
    vornM->addAction(AddCommand(ID_VORNM_ONLINE, QStringLiteral("VOR&N-M Online")));
    QMenu* advanced = addMenu(vornM, QStringLiteral("Advanced"));
    advanced->addAction(AddCommand(ID_ENABLE_CAL_COMMANDS, QStringLiteral("VIDU-M: Enable CAL commands")));
    advanced->addAction(AddCommand(ID_ENABLE_REF_STATIONS, QStringLiteral("VORN-M: Enable REF Stations")));
    advanced->addAction(
        AddCommand(ID_CHECK_JOB_IN_PROGRESS, QStringLiteral("VORN-M: Check JOB in progress")));
    data->addSeparator();
    data->addAction(AddCommand(ID_VALIDATE_FILE, QStringLiteral("&Validate File")));

    QMenu* help = addMenu(bar, QStringLiteral("&Help"));
    help->addAction(AddCommand(ID_HELP_VORNM_BASICS, QStringLiteral("VORN-M &Basics")));
    help->addSeparator();
    help->addAction(AddCommand(ID_APP_ABOUT, QStringLiteral("&About Vardex...")));

    // Commands with no menu item: sent by program code, or toolbar twins.
    AddCommand(ID_STOP, QStringLiteral("Stop"));
    AddCommand(ID_DALK_COMMAND9, QStringLiteral("DALK Command 9"));
    AddCommand(ID_COM_PORT, QStringLiteral("COM Port"));
    AddCommand(ID_ANALYSIS_MODULE, QStringLiteral("Analysis Module"));
    // The toolbar buttons have to be registered here even without a menu item, because
    // CreateToolBar fails on an id that has no action.
    AddCommand(ID_TOOLBAR_TOOL_CONNECTION, QStringLiteral("Tool Connection"));
    AddCommand(ID_TOOLBAR_PROGRAM, QStringLiteral("Program"));
    AddCommand(ID_TOOLBAR_DOWNLOAD, QStringLiteral("Download"));
    AddCommand(ID_HEADER, QStringLiteral("Header"));
    AddCommand(ID_PLOT_DATA, QStringLiteral("Plot Data"));
    AddCommand(ID_PLOT_DEPTH, QStringLiteral("Plot Depth"));
    AddCommand(ID_SHOW_SAMPLE_POINTS, QStringLiteral("Show Sample Points"));
    AddCommand(ID_TOOLBAR_VORN_DATA_PROCESS, QStringLiteral("VORN Data Process"));
    AddCommand(ID_VORN_DATA_MERGE, QStringLiteral("VORN Data Merge"));

    // Pane switching: keys of the whole window.
    QAction* next = AddCommand(ID_NEXT_PANE, QStringLiteral("Next Pane"));
    next->setShortcut(QKeySequence(Qt::Key_F6));
    // No menu holds this action, so it is added to the window itself; without that its shortcut
    // would not work.
    addAction(next);
    QAction* previous = AddCommand(ID_PREV_PANE, QStringLiteral("Previous Pane"));
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    addAction(previous);
    return true;
}

void CMainFrame::CreateClient() {
    m_splitter = new QSplitter(Qt::Vertical, this);
    // The three views work on the same logs and the same view state, so what one changes there is
    // visible to the others.
    auto* plotView = new CVardexView(m_logs, m_app.view, m_splitter);
    auto* depthView = new CVardexDepthView(m_logs, m_app.view, m_splitter);
    depthView->SetHost(&m_app.m_viewHost);
    auto* asciiView = new CAsciiView(m_logs, m_app.view, m_splitter);
    // The positions 0, 1 and 2 fixed here are used again by the stretch factors, by LayOutPanes
    // and by OnNextPane. A new or moved pane has to be carried through all of them.
    m_splitter->addWidget(plotView);
    m_splitter->addWidget(depthView);
    m_splitter->addWidget(asciiView);
    // Height the window gains or loses goes to the two plots, shared
    // evenly; the text pane below them keeps its height.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    // The operator can make a pane small but cannot drag it shut.
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    // The time plot is the starting point for pane switching.
    plotView->setFocus();

    m_timeView = plotView;
    plotView->SetHost(&m_app.m_viewHost);
    m_depthView = depthView;
    m_textPane = asciiView;
}

bool CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : kToolbarButtons) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_commands.Action(id);
        // An id without a registered action stops the start of the window rather than leaving a
        // gap in the toolbar.
        if (!action)
            return false;
        // The icon goes on the shared action. For an id that is also in a menu, such as
        // ID_FILE_OPEN, the menu item and the button are enabled and disabled together.
        action->setIcon(QIcon(ToolbarImage(id)));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

bool CMainFrame::CreateStatusBar() {
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    // The prompt pane shows the framework's idle text until a prompt covers it.
    m_statusBar->addWidget(new QLabel(QStringLiteral("Ready"), m_statusBar), 1);
    m_capsIndicator = NewIndicator(QStringLiteral("CAP"), m_statusBar);
    m_numIndicator = NewIndicator(QStringLiteral("NUM"), m_statusBar);
    m_scrollIndicator = NewIndicator(QStringLiteral("SCRL"), m_statusBar);
    // Permanent widgets stay visible while a status tip covers the prompt pane on the left.
    m_statusBar->addPermanentWidget(m_capsIndicator);
    m_statusBar->addPermanentWidget(m_numIndicator);
    m_statusBar->addPermanentWidget(m_scrollIndicator);
    setStatusBar(m_statusBar);
    // Sets the indicators at once, since the next refresh comes only with a key release or when
    // the application is activated.
    UpdateKeyIndicators();
    return true;
}

// Handlers are attached after the widgets exist. A toolbar twin has an id and an action of its
// own, so it needs its own line here even though it calls the same method as the menu command;
// leaving it out would keep the button grey.
void CMainFrame::WireOwnCommands() {
    SetCommandHandler(ID_APP_EXIT, [this] { close(); });
    SetCommandHandler(ID_VIEW_TOOLBAR, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); });
    SetCommandHandler(ID_VIEW_STATUS_BAR, [this] { m_statusBar->setVisible(!m_statusBar->isVisible()); });
    SetCommandHandler(ID_NEXT_PANE, [this] { OnNextPane(1); });
    SetCommandHandler(ID_PREV_PANE, [this] { OnNextPane(-1); });
    SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { m_app.OnFilePrintSetup(); });
    SetCommandHandler(ID_ERROR_LOG, [this] { OnErrorLog(); });
    SetCommandHandler(ID_COM_PORT, [this] { OnComPort(); });
    SetCommandHandler(ID_HELP_VORNM_BASICS, [this] { m_app.OnHelpVornMBasics(); });
    SetCommandHandler(ID_PARAMETERS, [this] { OnParameters(); });
    SetCommandHandler(ID_CONFIGURATION, [this] { OnConfiguration(); });
    SetCommandHandler(ID_VALIDATE_FILE, [this] { OnValidateFile(); });
    SetCommandHandler(ID_APP_ABOUT, [this] { m_app.OnAppAbout(); });
    SetCommandHandler(ID_TOOL_CONNECTION, [this] { OnToolConnection(); });
    SetCommandHandler(ID_DOWNLOAD_DATA, [this] { OnDownloadData(); });
    SetCommandHandler(ID_PLOT_DEPTH, [this] { m_depthView->OnPlotDepth(); });
    SetCommandHandler(ID_TOOLBAR_DOWNLOAD, [this] { OnDownloadData(); });
    SetCommandHandler(ID_TOOLBAR_TOOL_CONNECTION, [this] { OnToolConnection(); });
    SetCommandHandler(ID_VORNM_ONLINE, [this] { m_app.OnVornMOnline(); });
    // Sets the flag on the dialog object that OnProgram shows for a VORN-M box. The command only
    // switches it on; choosing it again leaves it on.
    SetCommandHandler(ID_ENABLE_CAL_COMMANDS, [this] { m_app.m_vornMProgram.m_bCalCommandsEnabled = true; });
    SetCommandHandler(ID_PROGRAM, [this] { OnProgram(); });
    SetCommandHandler(ID_TOOLBAR_PROGRAM, [this] { OnProgram(); });
    SetCommandHandler(ID_TEST_INTERFACE, [this] { OnTestInterface(); });
    SetCommandHandler(ID_PING_TOOL, [this] { OnPingTool(); });
    SetCommandHandler(ID_GO, [this] { OnGo(); });
    SetCommandHandler(ID_STOP, [this] { OnStop(); });
    SetCommandHandler(ID_DALK_COMMAND9, [this] { OnDalkCommand9(); });
    SetCommandHandler(ID_CHECK_JOB_IN_PROGRESS, [this] { OnCheckJobInProgress(); });
    SetCommandHandler(ID_DALK_COMMAND_WINDOW, [this] { OnDalkCommandWindow(); });
    SetCommandHandler(ID_SCRIPT_FILE, [this] { OnScriptFile(); });
    SetCommandHandler(ID_HEADER, [this] { OnHeader(); });
    SetCommandHandler(ID_SENSOR_OFFSET_SHIFT, [this] { OnSensorOffsetShift(); });
    SetCommandHandler(ID_STATION_INTERVAL_SELECTION, [this] { OnStationIntervalSelection(); });
    SetCommandHandler(ID_MERGE_INTERVAL_SELECTION, [this] { OnMergeIntervalSelection(); });
    SetCommandHandler(ID_SYNCHRONIZE_FILES, [this] { OnSynchronizeFiles(); });
    SetCommandHandler(ID_COLLECT_GRADIENT_POINTS, [this] { OnCollectGradientPoints(); });
    SetCommandHandler(ID_CLOSE_DATA_COLLECTION, [this] { OnCloseDataCollection(); });
    SetCommandHandler(ID_VORN_DATA_MERGE, [this] { OnVornDataMerge(); });
    SetCommandHandler(ID_ANALYSIS_MODULE, [this] { OnAnalysisModule(); });
    WireSurveyDialogs();
    // File/Open and the file it opened: the document posts the conversion
    // command once the file is open, as the menu command returns first.
    m_app.m_document.m_postCommand = [this](int id) { m_commands.PostCommand(id); };
    SetCommandHandler(ID_FILE_OPEN, [this] { m_app.m_document.OnFileOpen(); });
    SetCommandHandler(ID_ASCII_GENERATOR, [this] { m_app.m_document.OnAsciiGenerator(); });
    // The id is captured by value, and the list is read when the command runs, not when it is
    // wired. The third id gives index 2 and opens recent[2]; with fewer than three files it does
    // nothing.
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        SetCommandHandler(id, [this, id] {
            const auto& recent = m_app.m_document.m_recentFiles;
            const size_t index = size_t(id - ID_FILE_MRU_FILE1);
            if (index < recent.size())
                m_app.m_document.OpenBinFile(recent[index]);
        });
    SetCommandHandler(ID_PLOT_DATA, [this] {
        if (m_timeView)
            m_timeView->OnPlotData();
    });
    WirePlotCommands();
}

// Wraps the handler so that all commands are updated after it returns. The wrapper still uses the
// frame at that point, so a handler must not destroy it.
void CMainFrame::SetCommandHandler(int id, std::function<void()> handler) {
    // The id has to be in m_wired before the update at the end, because UpdateCommandUi disables
    // an id it does not find there.
    m_wired.insert(id);
    // State a command changes shows at once in the toolbar, as it would in an
    // idle update.
    m_commands.SetHandler(id, [this, handler = std::move(handler)] {
        handler();
        UpdateCommands();
    });
    m_commands.Update(id);
}

void CMainFrame::UpdateCommands() {
    m_commands.UpdateAll();
}

bool CMainFrame::IsLockableCommand(int id) {
    for (int lockable : kLockableCommands)
        if (lockable == id)
            return true;
    return false;
}

void CMainFrame::OnUpdateLockedCommand(CommandUi& ui) {
    // Starts from enabled and takes that back on a match, so an empty lock list leaves the command
    // available. The loop stops at kMaxIds as well as at count, which keeps a count that is too
    // large from reading past the array.
    ui.Enable(true);
    const CommandLock& lock = m_app.context.m_commandLock;
    for (int i = 0; i < lock.count && i < CommandLock::kMaxIds; ++i)
        if (lock.ids[i] == ui.Id())
            ui.Enable(false);
}

// The tests run from strictest to loosest. A command without a handler is disabled whatever the
// lock says, a lockable one follows the lock alone, and the others are enabled, with extra
// treatment for recent files and the two bar toggles.
void CMainFrame::UpdateCommandUi(CommandUi& ui) {
    if (!IsCommandWired(ui.Id())) {
        ui.Enable(false);
        return;
    }
    if (IsLockableCommand(ui.Id())) {
        OnUpdateLockedCommand(ui);
        return;
    }
    ui.Enable(true);
    if (ui.Id() >= ID_FILE_MRU_FILE1 && ui.Id() <= ID_FILE_MRU_FILE4) {
        // The first entry stands greyed as "Recent File" while the list is
        // empty; entries beyond the list are hidden.
        const auto& recent = m_app.m_document.m_recentFiles;
        // With two recent files the first two items read "&1" and "&2" followed by the name, and
        // the other two are hidden. With none, only the first item shows, greyed.
        const size_t index = size_t(ui.Id() - ID_FILE_MRU_FILE1);
        if (QAction* action = m_commands.Action(ui.Id()))
            action->setVisible(index < recent.size() || index == 0);
        ui.Enable(index < recent.size());
        ui.SetText(index < recent.size()
                       ? QStringLiteral("&%1 %2").arg(index + 1).arg(QString::fromStdString(recent[index]))
                       : QStringLiteral("Recent File"));
    } else if (ui.Id() == ID_VIEW_TOOLBAR && m_toolBar)
        ui.SetCheck(!m_toolBar->isHidden());
    else if (ui.Id() == ID_VIEW_STATUS_BAR && m_statusBar)
        ui.SetCheck(!m_statusBar->isHidden());
}

// The window is run through a hook; while none is set, the command does nothing.
void CMainFrame::OnErrorLog() {
    if (m_app.m_messages.m_runModal)
        m_app.m_messages.m_runModal();
}

void CMainFrame::OnParameters() {
    // The editor refuses while points are being collected.
    if (m_app.m_dataCollection.m_collecting != 0) {
        RunParameterEditor(m_app, true, this);
        return;
    }
    // The editor lives only as long as its modal run, so each opening starts from a new object
    // built on the application's state.
    CParameterEditor editor(m_app);
    editor.DoModal(this);
}

void CMainFrame::OnConfiguration() {
    // Both conditions are evaluated when the command is chosen, and the dialog receives plain
    // values: whether points are being collected, and whether the time view is free of a survey.
    RunOptionsDialog(m_app, m_app.m_dataCollection.m_collecting != 0, !m_logs.SurveyHoldsTimeView(), this);
}

void CMainFrame::OnValidateFile() {
    RunValidateFile(m_app);
}

void CMainFrame::OnComPort() {
    // The dialog reports the choice through this callback, and the application context saves the
    // port number together with its path. The frame outlives the modal run, so capturing it is
    // enough.
    CCOMPortSelectDlg dialog(m_app.link.m_link, [this](int comPort, const std::string& comPath) {
        m_app.context.SaveComPort(comPort, comPath);
    });
    dialog.DoModal(this);
}

void CMainFrame::OnHeader() {
    // The dialog's result is not looked at: the window is repainted after Cancel too. The search
    // for children is recursive, so the plots inside the splitter are reached as well.
    m_app.m_headerDlg.DoModal(this);
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void CMainFrame::OnProgram() {
    // The VORN-M box has a programming dialog of its own.
    if (m_app.tool.m_interfaceMode == BOX_VORNM) {
        m_app.m_vornMProgram.DoModal(this);
        return;
    }
    // Recorded before the dialog opens: an empty path means that no port is open, and the flag
    // becomes 0.
    m_app.m_programDlg.m_connected = m_app.link.m_link.OpenPath().empty() ? 0 : 1;
    // Any ending but Cancel clears what is still waiting on the port, so leftover bytes are not
    // taken for the answer to the next command. Cancel leaves the port alone.
    if (m_app.m_programDlg.DoModal(this) != DialogObject::IdCancel)
        m_app.link.m_link.Purge();
}

void CMainFrame::OnNextPane(int step) {
    if (!m_splitter || m_splitter->count() == 0)
        return;
    const int count = m_splitter->count();
    // Climbs from the focused widget through its parents until one is a direct child of the
    // splitter, because the focus may lie on a control deep inside a pane. indexOf gives -1 for
    // any other widget, which keeps the loop going.
    int current = -1;
    for (QWidget* w = QApplication::focusWidget(); w && current < 0; w = w->parentWidget())
        current = m_splitter->indexOf(w);
    // Adding count before the second remainder keeps the result from being negative. With three
    // panes, going back from pane 0 gives ((0 - 1) % 3 + 3) % 3 = 2, the last one. If the focus is
    // outside the panes, either direction goes to pane 0.
    const int next = current < 0 ? 0 : ((current + step) % count + count) % count;
    m_splitter->widget(next)->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnClose() {
    // The window can receive more than one close event; the flag makes sure the session log is
    // closed once only.
    if (m_closing)
        return;
    m_closing = true;
    m_app.m_messages.CloseSessionLog();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The log is closed before the event is accepted, and closing is not refused here, so no
    // question is put to the operator.
    OnClose();
    event->accept();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Activation counts as well as key releases, because a lock may have been switched while
    // another program had the keyboard. The event is then passed on to the base class, so this
    // check does not consume it.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate)
        UpdateKeyIndicators();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event) {
    // The base class handles the event first; the pane sizes follow from the splitter's height,
    // which is settled only when the window is shown.
    QMainWindow::showEvent(event);
    LayOutPanes();
}

void CMainFrame::LayOutPanes() {
    // Runs its course on the first show only. Later shows, for example after hiding the window,
    // keep the sizes the operator has dragged.
    if (m_panesLaidOut || !m_splitter)
        return;
    m_panesLaidOut = true;
    // Plots of 200 pixels each; the text pane takes the rest.
    const int available = m_splitter->height() - 2 * m_splitter->handleWidth();
    // A splitter 700 pixels high with 5-pixel handles leaves 690, so the text pane gets 290. At a
    // height of 300 the sum would be negative, and the pane is given 1 instead.
    m_splitter->setSizes({200, 200, std::max(1, available - 400)});
}

void CMainFrame::UpdateKeyIndicators() {
    // The lights are read once for all three labels. The label array has to follow the order of
    // KeyLock, as the results do; a lock that is off blanks its label instead of hiding it.
    const std::array<bool, KeyLockCount> lit = LitKeyLocks();
    QLabel* const indicators[KeyLockCount] = {m_capsIndicator, m_numIndicator, m_scrollIndicator};
    for (int lock = 0; lock < KeyLockCount; ++lock)
        if (indicators[lock])
            indicators[lock]->setText(lit[lock] ? indicators[lock]->property("indicatorText").toString()
                                                : QString());
}
