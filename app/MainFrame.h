#pragma once

#include "platform/CommandMap.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <set>
#include <utility>

class CAsciiView;
class CVardexApp;
class CVardexDepthView;
class CVardexView;
class LogDocument;
class StationGridEditor;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;

// The program's one frame window: menus, toolbar, status bar and the three
// stacked panes (time plot, depth plot, text pane). It routes every menu and
// toolbar command through its command map and keeps no state of its own
// beyond its bars and panes: the loaded logs live in the document, the rest
// of the program's state in the application object.
//
// A command whose feature is not in the program yet stands in the menus
// disabled; the feature wires it with SetCommandHandler, after which the
// user-mode lock alone decides whether it can run.
class CMainFrame : public QMainWindow {
public:
    // logs: the document the panes are built over.
    CMainFrame(CVardexApp& app, LogDocument& logs, QWidget* parent = nullptr);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Window creation: menus, toolbar, status bar, the session log, then the
    // three panes. False when a bar could not be made.
    bool OnCreate();

    CommandMap& Commands() { return m_commands; }

    // The three panes, children of the splitter; null until OnCreate made them.
    CVardexView* TimeView() const { return m_timeView; }
    CVardexDepthView* DepthView() const { return m_depthView; }
    CAsciiView* TextPane() const { return m_textPane; }
    // Queues a command for a plot pane (cursor start and stop, the text
    // pane's cursor marks): it runs after the poster's handler has returned,
    // through m_timeViewCommand or m_depthViewCommand.
    void PostToTimeView(int command);
    void PostToDepthView(int command);
    // What each plot pane does with a command posted to it; set as the panes
    // are wired (tests wrap them to watch the commands go by).
    std::function<void(int command)> m_timeViewCommand;
    std::function<void(int command)> m_depthViewCommand;
    // Gives a command its handler; from then on it is enabled unless the
    // user mode locks it.
    void SetCommandHandler(int id, std::function<void()> handler);
    bool IsCommandWired(int id) const { return m_wired.count(id) != 0; }
    // Brings every command's enabled and checked state up to date; runs after
    // each command and whenever something else changes what can run.
    void UpdateCommands();

    // The update handler of the ten lockable commands: enabled unless the
    // command lock of the current user mode holds the id.
    void OnUpdateLockedCommand(CommandUi& ui);
    static bool IsLockableCommand(int id);

    // Small handlers of the frame's own commands.
    void OnErrorLog();
    void OnComPort();
    void OnConfiguration();
    void OnParameters();
    void OnValidateFile();
    void OnNextPane(int step);
    // Header: the job header dialog, then the whole window repainted (the
    // plots draw the header).
    void OnHeader();
    // Tool Connection (menu and toolbar).
    void OnToolConnection();
    // Tool/Program: the DALK head programming dialog, connected when the link
    // is open.
    void OnProgram();
    // The low-level link commands.
    void OnTestInterface();
    void OnPingTool();
    void OnGo();
    void OnStop();
    void OnDalkCommand9();
    void OnCheckJobInProgress();
    void OnDalkCommandWindow();
    void OnScriptFile();
    // Download Data (menu and toolbar): the calibration each module needs,
    // then the download dialog (MainFrameDownload.cpp).
    void OnDownloadData();
    // Data/Sensor Offset Shift: a depth LAS, its tool string, then the
    // shift dialog (MainFrameSensorOffset.cpp).
    void OnSensorOffsetShift();
    // The Data menu's points collections and the close the collection window
    // posts (MainFrameDataCollection.cpp).
    void OnStationIntervalSelection();
    void OnMergeIntervalSelection();
    void OnSynchronizeFiles();
    void OnCollectGradientPoints();
    void OnCloseDataCollection();
    // The toolbar's one-click merge of a continuous-mode survey file with
    // its depth file into pass files, then the drawing program if asked.
    void OnVornDataMerge();
    void OnAnalysisModule();
    // Data/VORN-M/VORN Data Process: a gyro survey log into the survey
    // dialog of its tool, and the close that dialog posts (MainFrameSurvey.cpp).
    void OnVornDataProcess();
    void OnSurveyDialogClosed();

    // Appends the session-stop line (when the run logged anything).
    void OnClose();

    QSplitter* m_splitter = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The bars are not dockable and have no context menu of their own.
    QMenu* createPopupMenu() override { return nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Adds command id with its menu text (also the tooltip of a toolbar
    // twin without a prompt of its own).
    QAction* AddCommand(int id, const QString& text);
    void UpdateCommandUi(CommandUi& ui);
    bool CreateMenus();
    bool CreateToolBar();
    bool CreateStatusBar();
    void CreateClient();
    void WireOwnCommands();
    // Show Sample Points, Print and Print Preview for the focused plot pane
    // (MainFramePlot.cpp).
    void WirePlotCommands();
    void UpdateKeyIndicators();
    void LayOutPanes();
    void OpenDataCollection(int mode, const char* title);
    // The picks of a collection move the text pane's cursor, and the plots
    // mark its values; when the window goes, the cursor returns to where the
    // operator had it, and the picks' marks go with the window.
    void KeepTextCursorForCollection();
    void RestoreTextCursorAfterCollection();
    // A refusal in a box captioned "Message" (not logged).
    void RefuseCollection(int code, unsigned stringId);
    bool DepthChannelPresent();
    // What the survey dialogs need of the frame and the views.
    void WireSurveyDialogs();
    bool LoadContinuousLas(const std::string& path);
    // The station editor of the survey dialog that is open; null when none.
    StationGridEditor* ActiveSurveyEditor();

    CVardexApp& m_app;
    LogDocument& m_logs;
    CommandMap m_commands;
    std::set<int> m_wired;
    QLabel* m_capsIndicator = nullptr;
    QLabel* m_numIndicator = nullptr;
    QLabel* m_scrollIndicator = nullptr;
    CVardexView* m_timeView = nullptr;
    CVardexDepthView* m_depthView = nullptr;
    CAsciiView* m_textPane = nullptr;
    bool m_panesLaidOut = false;
    bool m_closing = false;
    // The text pane's cursor (time, source) when the collection window opened.
    std::optional<std::pair<double, uint8_t>> m_textCursorBeforeCollection;
};
