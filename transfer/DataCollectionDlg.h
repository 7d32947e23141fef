#pragma once

#include "platform/CTime.h"
#include "platform/DialogObject.h"
#include "prompts/TimeSelector.h"
#include "transfer/CollectionGrid.h"
#include "transfer/DepthShifter.h"

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CMSFlexGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct DataFileRecord;
class TransferHost;

// "Data Points Collection": the modeless window in which the operator
// collects points from the two plots, in one of four modes:
//   0 start/end times of station intervals in the time data,
//   1 start/end times and depths of pass intervals in the depth record,
//   2 one reference time in each plot to synchronise the depth record,
//   3 gradient points (time, depth, pressure, temperature).
// Points come from clicks in the plots while "Collect Point" is on (the
// views call the picking hooks below), or from the time picker opened on a
// grid cell. The table lives in m_table; the grid control only shows it.
//
// One object lives in the application for the whole run; the Data menu
// commands set m_mode (and the frame rectangle) and create its window.
class CDataCollectionDlg : public DialogObject {
public:
    static constexpr int kCursorStart = 112;
    static constexpr int kCursorStop = 113;
    static constexpr int kCloseDataCollection = 114;
    static constexpr double kMetresToFeet = 3.2808399200439453;
    static constexpr int kRowTwips = 330;

    explicit CDataCollectionDlg(TransferHost& host);

    // --- Opening ---
    // What opening the window does, without the window: formats, the
    // table's titles, the control states and, in mode 1, the step list, the
    // density fields, the shifter's channel table, the header scan and the
    // tool string. False when the depth record has no depth column in a mode
    // that needs one (the opener refuses those before).
    bool InitCollection();
    // The shifter's channel table from the two plotted records.
    void FillShifterChannels();
    // The tool string of the shifter's manager: the session's, rebuilt from
    // the channels' modules when one of them is not in it.
    void PrepareToolString();

    // --- Time texts (seconds are seconds of the time axis) ---
    std::string FormatGridTime(double seconds) const;
    // The Time field: the cursor time in display units at the grid's
    // precision for the time unit.
    std::string TimeFieldText() const;
    // The seconds of a grid text; nullopt when it does not read.
    std::optional<float> ParseGridTimeText(const std::string& text) const;
    // As above, 0 for a text that does not read.
    float ParseGridTime(const std::string& text) const;
    CTime ClockTimeFromSeconds(float seconds) const;
    static std::string FormatClockTime(const CTime& time);
    static CTime ParseClockTime(const std::string& text);
    double SecondsSinceLogStart(const CTime& time) const;

    // --- Picking hooks of the views ---
    // The pointer moved over a plot: time under it, seconds of the time axis.
    void OnViewCursorMove(double seconds);
    // A left click in cursor mode; the view wrote the time into m_cursorTime
    // first. Feeds the armed picker, or snaps and adds the point.
    void OnViewPick(bool fromDepthView);
    // The armed picker takes the time under the cursor (true when it did).
    bool FeedPicker(double seconds);
    bool PickerArmed() const { return m_timeSelector.m_bArmed != 0; }
    void ShowCursorTime();
    // The sample nearest to time in the record (a tie keeps the earlier
    // sample, a time past the data the last); the depth and, in mode 3,
    // the pressure and temperature at time come with it.
    void SnapToSample(const DataFileRecord& record, double time);
    void AddPickedPoint(int fromDepthView);

    // --- Handlers ---
    void OnCollectPoint();
    // Row and column of the clicked cell.
    void OnGridClick(int row, int col);
    void OnGridDblClick(int row);
    // The picker's OK or Cancel.
    void OnTimeSelected();
    void CompactGrid();
    void OnAddChannel();
    void OnOK() override;
    void OnCancel() override;
    // The action button, by mode: station files (0), the merge into pass
    // files (1), the two-point synchronisation (2), the gradient file (3).
    void OnMergeFiles();
    void OnAutoSynch();
    void OnSaveSynchDepthFile();
    // The depth record's passes as grid rows (the frame calls it for
    // continuous-mode data and for VORN Data Merge).
    void AddPassIntervals(int ignored = 0);
    // Shows the shifter's dialog so that the operator sets the tool string's
    // sensor offsets before a merge of LAS data; tests answer it.
    std::function<void(CDepthShifter&)> m_confirmSensorOffsets;

    // --- The table for the writers ---
    struct Row {
        std::vector<std::string> texts;
        // Per column: seconds for a time column, the shown number otherwise.
        std::vector<std::optional<double>> values;
    };
    // The data rows that hold anything.
    std::vector<Row> CollectedRows() const;
    bool IsTimeColumn(int col) const;

    // --- Members ---
    int m_mode = 0;
    QRect m_frameRect;
    int m_basicUser = 0;
    int m_collecting = 0;
    int m_pickingPoints = 0;
    uint8_t m_tableChanged = 0;
    int m_nextIsStart = 1;
    uint8_t m_keepTopRow = 0;
    int m_topRow = 1;
    uint8_t m_absoluteTime = 0;
    std::string m_gridTimeFormat = "%11.2f";
    double m_cursorTime = 0.0;
    double m_cursorTimeShown = 0.0;
    double m_pointDepth = 0.0;
    double m_pointPressure = 0.0;
    double m_pointTemperature = 0.0;
    double m_depthFactor = 1.0;
    float m_savedDepthOffset = 0.0f;
    int m_addChannel = 0;
    std::string m_stepText;
    std::string m_stepUnits;
    std::string m_filterUnits;
    float m_densityFilter = 0.0f;
    float m_wellDeviation = 0.0f;
    int m_defaultStepIndex = 0;
    std::string m_collectCaption;
    uint8_t m_continuousModeFile = 0;
    std::string m_lastPassUpFile;
    std::string m_lastPassDownFile;

    CDepthShifter m_shifter;
    CTimeSelector m_timeSelector;
    CollectionGrid m_table;
    // The fluid density entry, prepared after the shifter's channels and
    // counted only by a merge that adds the density column.
    CDepthShifter::Channel m_densityChannel;
    // "Mts" or "Feet" for the depth titles.
    std::string m_depthUnitTitle;

    // What the controls show, kept so that the logic runs without a window.
    std::vector<int> m_columnTwips;
    std::vector<std::string> m_stepEntries;
    int m_stepIndex = 0;
    bool m_stepComboEnabled = false;
    bool m_stepGroupVisible = false;
    bool m_densityGroupVisible = false;
    bool m_densityGroupEnabled = false;
    bool m_densityFieldsEnabled = false;
    bool m_synchButtonsVisible = false;
    bool m_collectEnabled = true;
    bool m_mergeEnabled = true;
    std::string m_collectButtonText = "Collect Point";
    std::string m_mergeButtonText = "Merge Files";

    // Runs the ToolString Manager for the operator's confirmation; tests
    // answer it.
    std::function<int(CToolManager&)> m_runToolStringManager;

    // Window parts (null while closed).
    CMSFlexGrid* Grid() const;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    // The table into the grid control, its top row kept.
    void ShowTable();
    void ShowTimeField();
    void PlaceWindow();
    void PlaceControlsOfMode(bool sizeWindow = true);
    void PostCursorCommand(int command);
    // The grid control's first visible data row.
    int GridTopRow() const;
    void CloseSelector();
    std::string FormatDepth(double depth) const;
    std::string FormatPressure(double pressure) const;
    std::string FormatTemperature(double temperature) const;
    // Mode 0 and 1 rows with the end before the start are turned round.
    void OrderRows();
    float TimeUnitFactor() const;
    void MergePasses();
    void WriteStationFiles();
    void SynchronizeByReferenceTimes();
    void WriteGradientFile();
    // The grid's rows from 1 to the last, as the writers read them.
    std::vector<std::vector<std::string>> GridRows() const;
    void SetProgressRange(int low, int high);
    void SetProgressPosition(int position);
    void StopPicking();

    TransferHost& m_host;
    QPointer<CMSFlexGrid> m_grid;
    QPointer<QLineEdit> m_timeEdit;
    QPointer<QPushButton> m_collectButton;
    QPointer<QPushButton> m_mergeButton;
    QPointer<QPushButton> m_autoSynchButton;
    QPointer<QPushButton> m_saveSynchButton;
    QPointer<QPushButton> m_exitButton;
    QPointer<QProgressBar> m_progress;
    QPointer<QComboBox> m_stepCombo;
    QPointer<QLabel> m_stepUnitsLabel;
    QPointer<QCheckBox> m_addChannelCheck;
    QPointer<QLineEdit> m_densityFilterEdit;
    QPointer<QLabel> m_filterUnitsLabel;
    QPointer<QLineEdit> m_deviationEdit;
    std::vector<QPointer<QWidget>> m_stepGroup;
    std::vector<QPointer<QWidget>> m_densityGroup;
    std::vector<QPointer<QWidget>> m_densityFields;
};

// The first 20 lines of a time data file (at most 254 characters each, as
// the header is read) hold "#VORN-M CONTINUOUS MODE" or "#VORN-C CONTINUOUS
// MODE"; vornCOnly looks for the VORN-C line alone. A file that cannot be
// read holds neither.
bool HeaderMarksContinuousMode(std::string_view head, bool vornCOnly = false);
bool IsContinuousModeFile(const std::string& path, bool vornCOnly = false);
// The channel name of a plot label "name [unit]": the text before "[" less
// its last character; empty for a label without "[".
std::string ChannelNameOfLabel(const std::string& label);
