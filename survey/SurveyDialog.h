#pragma once

#include "datafiles/LogDocument.h"
#include "platform/DialogObject.h"
#include "survey/StationGridEditor.h"
#include "survey/SurveyHost.h"
#include "survey/VornSurvey.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMSFlexGrid;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

// The window shared by the two survey processing dialogs: the header texts,
// the option boxes, the station table and every survey command. The survey
// itself (log, settings, table, commands) is the VornSurvey it owns; the
// window only shows it and calls it. The VORN-C and VORN-M dialogs differ in
// a few controls and in what the user mode changes, which they give as
// overrides.
class SurveyDialog : public DialogObject, public StationGridEditor::Owner, public LogDocumentObserver {
public:
    // Control ids of the dialogs.
    enum ControlId : int {
        IDC_GRID = 1096,
        IDC_HEADER_TEXT = 1185,
        IDC_MULTISHOT = 1186,
        IDC_FIND_STATIONS = 1187,
        IDC_SEARCH_PARAMETERS = 1188,
        IDC_SAVE_INTERVALS = 1189,
        IDC_LOAD_INTERVALS = 1190,
        IDC_CHANGE_LATITUDE = 1191,
        IDC_CLEAR_TABLE = 1192,
        IDC_OVERWRITE = 1193,
        IDC_CHANGE_CAL = 1166,
        IDC_ROLL_TEST_C = 1209,
        IDC_ROLL_TEST_M = 1213,
        IDC_CONTINUOUS_MODE = 1210,
        IDC_EXPORT_KVB = 1211,
        IDC_CM_MULTISHOT_REPORT = 1212,
        IDC_NOISE_INTERVALS = 1218,
        IDC_TIME_FORMAT = 1253,
        IDC_COMPLETE_REPORT = 1216,
        IDC_ONLY_DIFFERENTIAL = 1238,
        IDC_RAW_VALUES = 1245,
        IDC_ACCEL_CORRECTION = 1239,
        IDC_MATCH_NS = 1240,
        IDC_WRAP_ANGLES = 1241,
        IDC_CSV_FILE = 1246,
        IDC_HER_GTOTAL = 1247,
        IDC_AVERAGE_NORM = 1248,
        IDC_TOOL_FACE = 1318,
        IDC_MULE_SHOE = 1319,
        IDC_MULE_SHOE_LABEL = 1320,
        IDC_MULE_SHOE_ANGLE = 1310,
        IDC_APPLY_TF_CORR = 1331,
        IDC_APPLY_AXIS_CORR = 1332,
        IDC_PROGRESS_C = 1000,
        IDC_PROGRESS_M = 1333,
        IDC_WELL_NAME = 1264,
        IDC_SOURCE_FILE = 1259,
        IDC_LOG_DATE = 1260,
        IDC_GYRO_SN = 1261,
        IDC_CAL_DATE = 1262,
        IDC_LATITUDE = 1263,
        IDC_TOOL_SN = 1265,
        IDC_ROTOR_POS = 1266,
    };
    static constexpr int kReloadTimer = 123;
    static constexpr int kReloadTimerMs = 1000;
    // Grid rows are this high, in twips.
    static constexpr int kRowTwips = 330;

    SurveyDialog(VornKind kind, SurveyHost& host, std::string title);
    ~SurveyDialog() override;

    VornSurvey& Survey() { return *m_survey; }
    const VornSurvey& Survey() const { return *m_survey; }

    // The dialog works on the time data from now until it lets them go:
    // the document says so to the time view, and a depth file plotted
    // meanwhile is synchronised to the survey's log.
    void HoldTimeView();
    void ReleaseTimeView();
    bool HoldsTimeView() const { return m_holdsTimeView; }
    // The operator plotted a depth file while the dialog holds the time
    // data: unless it is a synchronised file, it goes on the log's clock.
    void OnDepthFilePlotted();

    // --- What the station grid's editor needs of its dialog ---
    // Long operations switch the survey commands off and on again.
    void DisableCommands() override = 0;
    void EnableCommands() override = 0;
    // The station table model into the grid control.
    void MirrorGrid() override;
    QWidget* DialogWindow() override;
    // The station table edited with the mouse, the time picks from the
    // plots and the noise intervals.
    StationGridEditor& GridEditor() { return *m_gridEditor; }

    // --- What the application gives the dialog ---
    // Posts the survey-dialog-closed command to the main window.
    std::function<void()> m_postClosed;
    // Loads a continuous-mode LAS file into the time view; true on success.
    std::function<bool(const std::string& path)> m_loadContinuousLas;

    // The grid control and a control by its id (null while closed).
    CMSFlexGrid* Grid() const;
    QWidget* Control(int id) const;
    // The progress bar's range as last set (the bar shows an empty range as
    // empty, not busy).
    int ProgressLow() const { return m_progressLow; }
    int ProgressHigh() const { return m_progressHigh; }
    void SetProgressRange(int low, int high);

    // New display units: the station table, its picker and the time-format
    // box show them at once, whoever changed them.
    void LogsChanged(LogChange what) override;

    // --- Handlers ---
    void OnOK() override;
    // Escape never closes a survey: the close box does.
    void OnCancel() override {}
    void OnClose();
    // The close was asked for; the window goes when the frame takes it.
    bool IsClosing() const { return m_closing; }
    void OnTimer(int id) override;
    void OnOptionBox(int id);
    void OnTimeFormat();
    void OnToolFace();
    void OnMuleShoe();
    void OnMuleShoeAngleChanged();
    void OnKillFocusMuleShoeAngle();
    void OnFindStations();
    void OnSearchParameters();
    void OnSaveIntervals();
    void OnLoadIntervals();
    void OnChangeLatitude();
    void OnClearTable();
    void OnOverwriteRotorPos();
    void OnChangeCalibration();
    void OnMultishotSurvey();
    void OnRollTest();
    void OnContinuousMode();
    void OnNoiseIntervals();

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

    // Where the twins differ.
    virtual int ProgressId() const = 0;
    virtual int RollTestId() const = 0;
    // The controls only one twin has.
    virtual void BuildTwinControls(QDialog& window) = 0;
    // Shown, hidden and disabled controls once the survey is set up.
    virtual void ApplyLayout() = 0;

    // Switches a list of controls on or off.
    void EnableControls(const std::vector<int>& ids, bool enable);
    // The survey commands both twins switch off for a long operation.
    void EnableSurveyCommands(bool enable);
    void ShowControl(int id, bool show);
    void EnableControl(int id, bool enable);

    QPushButton* AddButton(QDialog& window, int id, const char* text, QRect where,
                           void (SurveyDialog::*handler)());
    QCheckBox* AddCheck(QDialog& window, int id, const char* text, QRect where);
    QLabel* AddStatic(QDialog& window, int id, const char* text, QRect where);
    void AddControl(int id, QWidget* widget);

    std::unique_ptr<VornSurvey> m_survey;
    std::unique_ptr<StationGridEditor> m_gridEditor;

private:
    // Runs a survey command and shows what it changed.
    template <class F> void Run(F&& command);
    void LoadChecks();
    void StoreChecks();
    VornOptions OptionOf(int id) const;

    std::map<int, QPointer<QWidget>> m_controls;
    bool m_holdsTimeView = false;
    QPointer<CMSFlexGrid> m_grid;
    QPointer<QProgressBar> m_progress;
    int m_progressLow = 0;
    int m_progressHigh = 0;
    bool m_loading = false;
    bool m_closing = false;
    // Last, so that the survey is whole before the document tells it.
    LogSubscription m_logsSubscription;
};
