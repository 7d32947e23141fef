/*
 * Builds the survey window and keeps its widgets in step with the VornSurvey that does the work
 * and with its station table. Most button commands go through Run: the controls are stored into
 * the survey, the survey acts, the table is copied to the grid and the controls are filled again.
 * In the other direction the survey and the table call back through the functions set in the
 * constructor, to show progress, switch controls or close. The survey outlives the window, so
 * controls are looked up by id and a missing one is skipped. BuildWindow must run before
 * OnInitDialog, which uses the grid untested, and OnDestroy forgets the widgets again.
 */
#include "survey/SurveyDialog.h"

#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "platform/Grid.h"
#include "platform/StopSignals.h"
#include "survey/VornSearchParamDlg.h"
#include "toolmodel/UnitTables.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Calls back on the events the dialog framework routed to a dialog's own
// handlers: Enter (IDOK) and the close box (WM_CLOSE).
class SurveyWindowHook : public QObject {
public:
    // BuildWindow passes the window as parent, so Qt deletes the hook together with the window it
    // watches.
    SurveyWindowHook(QObject* parent, std::function<void()> onEnter, std::function<void()> onClose)
        : QObject(parent), m_onEnter(std::move(onEnter)), m_onClose(std::move(onClose)) {}

protected:
    // The filter is installed on the window alone, so it sees a key press once the focused child
    // has left it unhandled and Qt passes it up. Returning true ends the handling there.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Both the ignore and the true are needed: true keeps QDialog's own close handling from
        // running, and ignore tells the caller of close() that the window stays, because a close
        // event starts out accepted.
        if (event->type() == QEvent::Close) {
            // The window stays until the main frame takes it away.
            event->ignore();
            m_onClose();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt tells the main keyboard's key (Key_Return) from the keypad's (Key_Enter); both
            // count as Enter here.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Both functions are called without a test, and an empty std::function throws when called, so
    // the creator must supply both.
    std::function<void()> m_onEnter;
    std::function<void()> m_onClose;
};

// The bytes are read as UTF-8, so survey texts must be in that encoding to show correctly.
QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// The option boxes and the bit of the options word each one sets.
struct OptionBox {
    int id;
    VornOptions bit;
};
// BuildWindow connects the boxes listed here to OnOptionBox, and OptionOf looks up their bits. The
// same ids stand in kBoundChecks too: that table exchanges the survey's bool flag, this one gives
// the bit for SetOption, so an option needs a row in both.
constexpr OptionBox kOptionBoxes[] = {
    {SurveyDialog::IDC_WRAP_ANGLES, VORN_OPT_WRAP_ANGLES},
    {SurveyDialog::IDC_ACCEL_CORRECTION, VORN_OPT_ACCEL_CORRECTION},
    {SurveyDialog::IDC_MATCH_NS, VORN_OPT_MATCH_NS_STATIONS},
    {SurveyDialog::IDC_COMPLETE_REPORT, VORN_OPT_COMPLETE_REPORT},
    {SurveyDialog::IDC_RAW_VALUES, VORN_OPT_RAW_VALUES},
    {SurveyDialog::IDC_ONLY_DIFFERENTIAL, VORN_OPT_ONLY_DIFFERENTIAL},
    {SurveyDialog::IDC_HER_GTOTAL, VORN_OPT_HER_GTOTAL},
    {SurveyDialog::IDC_CSV_FILE, VORN_OPT_CSV_FILE},
    {SurveyDialog::IDC_AVERAGE_NORM, VORN_OPT_AVERAGE_NORM},
};

} // namespace

// No widget exists yet at this point. The callbacks capture the dialog and look for their widgets
// only when they run, so the survey can call them with or without a window.
SurveyDialog::SurveyDialog(VornKind kind, SurveyHost& host, std::string title)
    : DialogObject(std::move(title)), m_survey(std::make_unique<VornSurvey>(kind, host)),
      m_logsSubscription(host.Document(), this) {
    VornStationTable& table = m_survey->m_table;
    table.m_progressRange = [this](int low, int high) { SetProgressRange(low, high); };
    table.m_progressPosition = [this](int position) {
        if (m_progress)
            m_progress->setValue(position);
    };
    // The load's file dialog has closed: the table stays off for a second,
    // so the click that closed it does not land in the grid.
    m_survey->m_stationDialogClosed = [this] {
        // OnTimer enables the grid again when this timer fires.
        EnableControl(IDC_GRID, false);
        SetTimer(kReloadTimer, kReloadTimerMs);
    };
    // The survey closes the dialog by the same way as the close box; m_closing makes a second
    // request do nothing.
    m_survey->m_closeDialog = [this] { OnClose(); };
    m_survey->m_disableCommands = [this] { DisableCommands(); };
    m_survey->m_enableCommands = [this] { EnableCommands(); };
    m_gridEditor = std::make_unique<StationGridEditor>(*m_survey, *this);
}

// Defined here, where the types held by the unique_ptr members are complete, which their deletion
// requires.
SurveyDialog::~SurveyDialog() = default;

// The document learns that the survey holds the time view, and the dialog keeps its own flag,
// which OnDepthFilePlotted tests. ReleaseTimeView undoes both.
void SurveyDialog::HoldTimeView() {
    m_survey->Host().Document().SetSurveyHoldsTimeView(true);
    m_holdsTimeView = true;
}

// The own flag goes first, so whatever the document does during the call finds the dialog no
// longer holding the view.
void SurveyDialog::ReleaseTimeView() {
    m_holdsTimeView = false;
    m_survey->Host().Document().SetSurveyHoldsTimeView(false);
}

// Acts only while the survey holds the time view. The depths are synchronised in the survey first
// and the grid is refreshed from the table afterwards.
void SurveyDialog::OnDepthFilePlotted() {
    // A synchronised file is on the log's clock already.
    if (!m_holdsTimeView || m_survey->Host().Document().Depth().synchronizedFile)
        return;
    m_survey->SyncDepthData();
    MirrorGrid();
}

// The table and the editor follow a change of units even with no window open, so the data is right
// when one is built. The steps after the grid test only concern what is on screen.
void SurveyDialog::LogsChanged(LogChange what) {
    if (what.kind != LogChange::Units)
        return;
    m_survey->m_table.OnUnitsChanged();
    m_gridEditor->OnUnitsChanged();
    if (!m_grid)
        return;
    ShowControl(IDC_TIME_FORMAT, !m_survey->Host().Units().AbsoluteTime());
    MirrorGrid();
}

QWidget* SurveyDialog::DialogWindow() {
    return Window();
}

// Null before BuildWindow and after OnDestroy.
CMSFlexGrid* SurveyDialog::Grid() const {
    return m_grid.data();
}

// Null for an id that was not built. Callers count on this, since the two kinds of survey have
// different controls: the tool serial number, for one, has a label only on the VORN-M.
QWidget* SurveyDialog::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

// The object name is the id in decimal. A second widget with the same id would replace the first
// in the map.
void SurveyDialog::AddControl(int id, QWidget* widget) {
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
}

// A null handler leaves the button registered but unconnected.
QPushButton* SurveyDialog::AddButton(QDialog& window, int id, const char* text, QRect where,
                                     void (SurveyDialog::*handler)()) {
    auto* button = new QPushButton(text, &window);
    button->setGeometry(where);
    // Enter belongs to the station table, never to a button.
    button->setAutoDefault(false);
    AddControl(id, button);
    if (handler != nullptr)
        QObject::connect(button, &QPushButton::clicked, &window, [this, handler] { (this->*handler)(); });
    return button;
}

// The box is not connected here; BuildWindow does that for the boxes together, once they exist.
QCheckBox* SurveyDialog::AddCheck(QDialog& window, int id, const char* text, QRect where) {
    auto* box = new QCheckBox(text, &window);
    box->setGeometry(where);
    AddControl(id, box);
    return box;
}

// Id 0 marks a fixed caption. It is not registered, as all captions would otherwise share one map
// entry; the window owns the label either way.
QLabel* SurveyDialog::AddStatic(QDialog& window, int id, const char* text, QRect where) {
    auto* label = new QLabel(text, &window);
    label->setGeometry(where);
    if (id != 0)
        AddControl(id, label);
    return label;
}

// Positions are fixed pixels, and the texts between dashes are placeholders until LoadControls
// fills them in. Boxes must be created before the connecting loops at the end, which find them by
// id.
void SurveyDialog::BuildWindow(QDialog& window) {
    m_controls.clear();
    const bool vornM = m_survey->IsVornM();
    window.setObjectName(vornM ? "VornMProcess" : "VornDataDialog");
    window.resize(1012, 512);

    // Header of the log.
    const int valueX = 125;
    AddStatic(window, 0, "Source File:", QRect(11, 8, 110, 16));
    AddStatic(window, 0, "Log Date:", QRect(11, 26, 110, 16));
    AddStatic(window, 0, vornM ? "PELQM SN:" : "Gyroscope SN:", QRect(11, 44, 110, 16));
    AddStatic(window, 0, "Calibration Date:", QRect(11, 62, 110, 16));
    AddStatic(window, IDC_SOURCE_FILE, "---Source File---", QRect(valueX, 8, 230, 16));
    AddStatic(window, IDC_LOG_DATE, "---LogDate---", QRect(valueX, 26, 230, 16));
    AddStatic(window, IDC_GYRO_SN, vornM ? "---PELQM SN---" : "---Gyro SN---", QRect(valueX, 44, 230, 16));
    AddStatic(window, IDC_CAL_DATE, "---CAL Date---", QRect(valueX, 62, 230, 16));
    AddStatic(window, 0, "Well Name:", QRect(365, 8, 95, 16));
    auto* well = new QLineEdit(&window);
    well->setGeometry(460, 5, 200, 22);
    AddControl(IDC_WELL_NAME, well);
    AddStatic(window, 0, "Well Latitude:", QRect(365, 30, 95, 16));
    AddStatic(window, IDC_LATITUDE, "---Latitude---", QRect(460, 30, 200, 16));
    if (vornM) {
        AddStatic(window, 0, "VORNM SN:", QRect(365, 48, 95, 16));
        AddStatic(window, IDC_TOOL_SN, "---VORNM SN---", QRect(460, 48, 200, 16));
    }
    AddStatic(window, IDC_ROTOR_POS, "Rotor Pos:       Pos1:-   ; Pos2: -", QRect(365, 68, 300, 16));
    // This text box is never laid out for reading: it is hidden at 10 by 10 pixels and receives
    // the survey's header text in LoadControls.
    auto* header = new QTextEdit(&window);
    header->setGeometry(0, 0, 10, 10);
    header->hide();
    AddControl(IDC_HEADER_TEXT, header);

    auto* search = new QGroupBox("Automatic Station Selection", &window);
    search->setGeometry(696, 2, 305, 86);
    AddButton(window, IDC_FIND_STATIONS, "Find Stations", QRect(706, 22, 140, 26),
              &SurveyDialog::OnFindStations);
    AddButton(window, IDC_SEARCH_PARAMETERS, "Search Parameters", QRect(852, 22, 140, 26),
              &SurveyDialog::OnSearchParameters);
    m_progress = new QProgressBar(&window);
    m_progress->setGeometry(706, 58, 286, 18);
    m_progress->setTextVisible(false);
    AddControl(ProgressId(), m_progress);
    // This has to follow the creation of the bar; before it, the range would be remembered but not
    // shown.
    SetProgressRange(0, 10);

    m_grid = new CMSFlexGrid(&window);
    // A little wider than the table was drawn for: this grid's font is larger.
    m_grid->setGeometry(11, 92, 990, 250);
    AddControl(IDC_GRID, m_grid);

    // Commands.
    QFont bold = window.font();
    bold.setPixelSize(16);
    bold.setBold(true);
    QPushButton* multishot =
        AddButton(window, IDC_MULTISHOT, vornM ? "MULTISHOT\nSURVEY" : "MULTISHOT SURVEY",
                  QRect(11, 352, 200, 52), &SurveyDialog::OnMultishotSurvey);
    multishot->setFont(bold);
    // The continuous mode's run belongs to the survey; the button is here.
    AddButton(window, IDC_CONTINUOUS_MODE, "CONTINUOUS MODE", QRect(11, 410, 200, 40),
              &SurveyDialog::OnContinuousMode)
        ->setFont(bold);
    AddButton(window, RollTestId(), "ROLL TEST", QRect(11, 456, 200, 28), &SurveyDialog::OnRollTest);
    AddButton(window, IDC_SAVE_INTERVALS, "Save Intervals", QRect(220, 352, 150, 26),
              &SurveyDialog::OnSaveIntervals);
    AddButton(window, IDC_LOAD_INTERVALS, "Load Intervals/Depths", QRect(220, 382, 150, 26),
              &SurveyDialog::OnLoadIntervals);
    AddButton(window, IDC_CLEAR_TABLE, "Clear Table", QRect(220, 412, 150, 26), &SurveyDialog::OnClearTable);
    QPushButton* noise = AddButton(window, IDC_NOISE_INTERVALS, "Noise Intervals", QRect(220, 442, 150, 26),
                                   &SurveyDialog::OnNoiseIntervals);
    // EnableSurveyCommands can enable this button again, so it is the hiding that keeps it out of
    // the user's reach.
    noise->hide();
    noise->setEnabled(false);
    AddButton(window, IDC_CHANGE_LATITUDE, "Change Latitude", QRect(378, 352, 140, 26),
              &SurveyDialog::OnChangeLatitude);
    QPushButton* overwrite = AddButton(window, IDC_OVERWRITE, "Overwrite", QRect(378, 382, 140, 26),
                                       &SurveyDialog::OnOverwriteRotorPos);
    // The overwrite command is offered for kinds other than the VORN-M. EnableSurveyCommands does
    // not list this button, so that call leaves the state set here alone.
    overwrite->setEnabled(!vornM);
    AddButton(window, IDC_CHANGE_CAL, "Change VORN Cal", QRect(378, 412, 140, 26),
              &SurveyDialog::OnChangeCalibration);

    // Option boxes.
    AddCheck(window, IDC_TIME_FORMAT, "Time Format: HH:MM:SS", QRect(528, 352, 240, 20));
    AddCheck(window, IDC_COMPLETE_REPORT, "Complete Report", QRect(528, 374, 240, 20));
    AddCheck(window, IDC_ONLY_DIFFERENTIAL,
             vornM ? "Only Diferential Stations Analysis" : "Only Diferential Stations",
             QRect(528, 396, 240, 20))
        ->hide();
    AddCheck(window, IDC_RAW_VALUES, "Raw Values", QRect(528, 418, 240, 20))->hide();
    AddCheck(window, IDC_APPLY_AXIS_CORR, "SU: Apply Axis corr", QRect(528, 440, 240, 20));
    AddCheck(window, IDC_ACCEL_CORRECTION, "Acelerometer Correction", QRect(776, 352, 200, 20));
    AddCheck(window, IDC_MATCH_NS, "Match NS Stations", QRect(776, 374, 200, 20));
    AddCheck(window, IDC_WRAP_ANGLES, "Wrap angles (0-360degrees)", QRect(776, 396, 200, 20));
    AddCheck(window, IDC_TOOL_FACE, "ToolFace", QRect(776, 418, 200, 20));
    // Comes before the loops below, so that they also find and connect the boxes this call adds.
    BuildTwinControls(window);

    // Qt emits clicked for the user's action but not for setChecked, so filling the boxes in
    // LoadChecks does not run these handlers.
    for (const OptionBox& box : kOptionBoxes)
        if (auto* check = qobject_cast<QCheckBox*>(Control(box.id)))
            QObject::connect(check, &QCheckBox::clicked, &window, [this, id = box.id] { OnOptionBox(id); });
    QObject::connect(qobject_cast<QCheckBox*>(Control(IDC_TIME_FORMAT)), &QCheckBox::clicked, &window,
                     [this] { OnTimeFormat(); });
    QObject::connect(qobject_cast<QCheckBox*>(Control(IDC_TOOL_FACE)), &QCheckBox::clicked, &window,
                     [this] { OnToolFace(); });
    // These boxes have no option bit, so a click only needs to store the flag.
    for (int id : {IDC_APPLY_AXIS_CORR, IDC_APPLY_TF_CORR})
        if (auto* check = qobject_cast<QCheckBox*>(Control(id)))
            QObject::connect(check, &QCheckBox::clicked, &window, [this] { UpdateData(true); });
    // textEdited comes from typing and not from setText, so the name that LoadControls writes is
    // not stored straight back.
    QObject::connect(well, &QLineEdit::textEdited, &window, [this] { UpdateData(true); });

    // The window owns the hook; the two callbacks lead to the same OnOK and OnClose that other
    // code can call directly.
    window.installEventFilter(new SurveyWindowHook(
        &window, [this] { OnOK(); }, [this] { OnClose(); }));
}

// The order matters: the survey prepares its data, the table sets up its headings, the grid takes
// its shape and content from the table, and the controls are loaded last from what the survey
// prepared. Clearing m_closing lets a reopened dialog be closed again.
bool SurveyDialog::OnInitDialog() {
    m_closing = false;
    VornSurvey& survey = *m_survey;
    survey.OnInitDialog(survey.Host().Now());
    SetProgressRange(0, 10);
    survey.m_table.SetupStationGrid();
    CMSFlexGrid& grid = *m_grid;
    grid.Clear();
    grid.SetCols(VornStationTable::kColumns);
    // Only a starting size: MirrorGrid sets the row count to the table's own when it differs.
    grid.SetRows(VornStationTable::kEmptyRows);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    grid.SetMergeCells(CMSFlexGrid::MergeFree);
    // Free merging joins neighbouring cells with equal text, in the rows and columns marked for
    // it. Row 0 merges sideways for headings that span columns; mergeDown decides for each column
    // whether it merges vertically.
    grid.SetMergeRow(0, true);
    for (int column = 0; column < VornStationTable::kColumns; ++column) {
        grid.SetMergeCol(column, kStationColumns[size_t(column)].mergeDown);
        grid.SetColAlignment(column, CMSFlexGrid::AlignCenterCenter);
    }
    MirrorGrid();
    grid.SetCurrent(0, 0);
    // The editor is attached once the grid is filled and its current cell is set.
    m_gridEditor->Attach(grid);
    // Button 1253 makes no sense while the table shows dates and times.
    ShowControl(IDC_TIME_FORMAT, !survey.Host().Units().AbsoluteTime());
    ApplyLayout();
    LoadControls();
    return true;
}

// The widgets go with the window, while the survey and its table stay. Emptying these makes later
// callbacks and MirrorGrid skip the screen.
void SurveyDialog::OnDestroy() {
    m_grid = nullptr;
    m_progress = nullptr;
    m_controls.clear();
}

// Copies the whole table, texts and colours, into the grid. The current cell has to travel through
// the grid because SetCellBackColor colours the current cell, so the user's position is saved
// first and restored at the end.
void SurveyDialog::MirrorGrid() {
    if (!m_grid)
        return;
    const VornStationTable& table = m_survey->m_table;
    CMSFlexGrid& grid = *m_grid;
    // The former redraw state is put back at the end, not simply true, so a caller that had
    // painting switched off keeps it off.
    const bool redraw = grid.GetRedraw();
    const int row = grid.GetRow();
    const int col = grid.GetCol();
    grid.SetRedraw(false);
    if (grid.GetRows() != table.Rows())
        grid.SetRows(table.Rows());
    for (int r = 0; r < table.Rows(); ++r) {
        grid.SetRowHeight(r, kRowTwips);
        for (int c = 0; c < VornStationTable::kColumns; ++c) {
            grid.SetTextMatrix(r, c, table.Text(r, c));
            grid.SetCurrent(r, c);
            grid.SetCellBackColor(table.Back(r, c));
        }
    }
    // Every column as wide as the texts it shows and can show, in the display
    // mode of the moment, each measured as the grid's cells paint it.
    const std::vector<int> widths = StationColumnWidths(table.ColumnTexts(), [&grid](std::string_view text) {
        return grid.ColumnWidthForText(std::string(text));
    });
    for (size_t c = 0; c < widths.size(); ++c)
        grid.SetColWidth(int(c), grid.PixelsToTwipsX(widths[c]));
    // The table may have shrunk: with row 9 current and 5 rows left, the cursor goes to row 4. The
    // number of columns is fixed, so the column needs no limit.
    grid.SetCurrent(std::min(row, table.Rows() - 1), col);
    grid.SetRedraw(redraw);
}

// An empty range is widened by one: 0 to 0 becomes 0 to 1 with the value at 0, which Qt paints as
// an empty bar.
void SurveyDialog::SetProgressRange(int low, int high) {
    m_progressLow = low;
    m_progressHigh = high;
    if (!m_progress)
        return;
    // Qt draws an empty range as a busy bar; the survey means an idle one.
    m_progress->setRange(low, high > low ? high : low + 1);
    m_progress->setValue(low);
}

void SurveyDialog::EnableControls(const std::vector<int>& ids, bool enable) {
    for (int id : ids)
        EnableControl(id, enable);
}

// Switches the listed commands and the grid together, so the table cannot be edited while they are
// off. The roll test, Overwrite and the check boxes are not in the list and keep their state.
void SurveyDialog::EnableSurveyCommands(bool enable) {
    EnableControls({IDC_MULTISHOT, IDC_CLEAR_TABLE, IDC_SAVE_INTERVALS, IDC_LOAD_INTERVALS, IDC_FIND_STATIONS,
                    IDC_SEARCH_PARAMETERS, IDC_GRID, IDC_NOISE_INTERVALS, IDC_CONTINUOUS_MODE,
                    IDC_CHANGE_LATITUDE, IDC_CHANGE_CAL},
                   enable);
}

void SurveyDialog::ShowControl(int id, bool show) {
    if (QWidget* control = Control(id))
        control->setVisible(show);
}

void SurveyDialog::EnableControl(int id, bool enable) {
    if (QWidget* control = Control(id))
        control->setEnabled(enable);
}

// Returns 0 for a box without an option bit; OnOptionBox takes that as nothing to set.
VornOptions SurveyDialog::OptionOf(int id) const {
    for (const OptionBox& box : kOptionBoxes)
        if (box.id == id)
            return box.bit;
    return VornOptions(0);
}

// --- Data exchange ---

void SurveyDialog::LoadControls() {
    const VornSurvey& s = *m_survey;
    // While this is set, handlers that a programmatic change can trigger return at once, so a
    // half-filled window is not stored back into the survey.
    m_loading = true;
    const auto setText = [this](int id, const std::string& text) {
        if (auto* label = qobject_cast<QLabel*>(Control(id)))
            label->setText(ToQt(text));
    };
    setText(IDC_SOURCE_FILE, s.m_headerTexts.sourceFile);
    setText(IDC_LOG_DATE, s.m_headerTexts.logDate);
    setText(IDC_GYRO_SN, s.m_ids.gyroSerial);
    setText(IDC_CAL_DATE, s.m_headerTexts.calDate);
    setText(IDC_LATITUDE, s.m_headerTexts.latitude);
    setText(IDC_TOOL_SN, s.m_ids.toolSerialText);
    setText(IDC_ROTOR_POS, s.m_headerTexts.rotorPos);
    if (auto* header = qobject_cast<QTextEdit*>(Control(IDC_HEADER_TEXT)))
        header->setPlainText(ToQt(s.m_headerTexts.headerText));
    // The text is set only when it differs, because setText moves the cursor to the end and drops
    // the undo history, which would disturb someone typing in the field.
    if (auto* well = qobject_cast<QLineEdit*>(Control(IDC_WELL_NAME));
        well && well->text() != ToQt(s.m_strWellName))
        well->setText(ToQt(s.m_strWellName));
    if (auto* angle = qobject_cast<QLineEdit*>(Control(IDC_MULE_SHOE_ANGLE));
        angle && angle->text() != ToQt(s.m_muleShoe.angleText))
        angle->setText(ToQt(s.m_muleShoe.angleText));
    LoadChecks();
    // The check box enables separately from the angle; the label follows the angle field.
    if (s.IsVornM()) {
        EnableControl(IDC_MULE_SHOE, s.m_muleShoe.checkEnabled);
        EnableControl(IDC_MULE_SHOE_ANGLE, s.m_muleShoe.angleEnabled);
        EnableControl(IDC_MULE_SHOE_LABEL, s.m_muleShoe.angleEnabled);
    }
    m_loading = false;
}

// A control that was not built leaves the survey's value as it is. No text is checked here, so the
// result is true in every case.
bool SurveyDialog::StoreControls() {
    VornSurvey& s = *m_survey;
    if (auto* well = qobject_cast<QLineEdit*>(Control(IDC_WELL_NAME)))
        s.m_strWellName = well->text().toStdString();
    if (auto* angle = qobject_cast<QLineEdit*>(Control(IDC_MULE_SHOE_ANGLE)))
        s.m_muleShoe.angleText = angle->text().toStdString();
    StoreChecks();
    return true;
}

namespace {

// The flags live in the survey's option and correction groups, so each
// check box names the way to its flag.
struct BoundCheck {
    int id;
    // Returning a reference lets one function serve both directions: LoadChecks reads through it
    // and StoreChecks writes through it.
    bool& (*flag)(VornSurvey&);
};
// Lambdas without captures convert to plain function pointers, so the table can be constexpr. It
// covers the boxes of kOptionBoxes and those that have a flag but no option bit.
constexpr BoundCheck kBoundChecks[] = {
    {SurveyDialog::IDC_TIME_FORMAT, [](VornSurvey& s) -> bool& { return s.m_bTimeFormatCheck; }},
    {SurveyDialog::IDC_WRAP_ANGLES, [](VornSurvey& s) -> bool& { return s.m_opt.wrapAngles; }},
    {SurveyDialog::IDC_ACCEL_CORRECTION, [](VornSurvey& s) -> bool& { return s.m_opt.accelCorrection; }},
    {SurveyDialog::IDC_MATCH_NS, [](VornSurvey& s) -> bool& { return s.m_opt.matchNsStations; }},
    {SurveyDialog::IDC_COMPLETE_REPORT, [](VornSurvey& s) -> bool& { return s.m_opt.completeReport; }},
    {SurveyDialog::IDC_RAW_VALUES, [](VornSurvey& s) -> bool& { return s.m_opt.rawValues; }},
    {SurveyDialog::IDC_ONLY_DIFFERENTIAL, [](VornSurvey& s) -> bool& { return s.m_opt.onlyDifferential; }},
    {SurveyDialog::IDC_HER_GTOTAL, [](VornSurvey& s) -> bool& { return s.m_opt.herGtotal; }},
    {SurveyDialog::IDC_CSV_FILE, [](VornSurvey& s) -> bool& { return s.m_opt.csvFile; }},
    {SurveyDialog::IDC_AVERAGE_NORM, [](VornSurvey& s) -> bool& { return s.m_opt.averageNorm; }},
    {SurveyDialog::IDC_TOOL_FACE, [](VornSurvey& s) -> bool& { return s.m_corr.toolFace; }},
    {SurveyDialog::IDC_MULE_SHOE, [](VornSurvey& s) -> bool& { return s.m_muleShoe.on; }},
    {SurveyDialog::IDC_APPLY_TF_CORR, [](VornSurvey& s) -> bool& { return s.m_corr.applyTf; }},
    {SurveyDialog::IDC_APPLY_AXIS_CORR, [](VornSurvey& s) -> bool& { return s.m_corr.applyAxis; }},
};

} // namespace

void SurveyDialog::LoadChecks() {
    for (const BoundCheck& bound : kBoundChecks)
        if (auto* check = qobject_cast<QCheckBox*>(Control(bound.id)))
            check->setChecked(bound.flag(*m_survey));
}

// Writes only the flags and not the option bits, which OnOptionBox passes on through SetOption.
void SurveyDialog::StoreChecks() {
    for (const BoundCheck& bound : kBoundChecks)
        if (auto* check = qobject_cast<QCheckBox*>(Control(bound.id)))
            bound.flag(*m_survey) = check->isChecked();
}

// --- Handlers ---

template <class F> void SurveyDialog::Run(F&& command) {
    // Storing comes first, so the command works with what the user sees, and the final load does
    // not overwrite fresh input with old values. That load then shows whatever the command
    // changed.
    UpdateData(true);
    command(*m_survey);
    MirrorGrid();
    UpdateData(false);
}

// Enter ends the open cell edit and steps on from the cell that was current before. Left of the
// depth column it goes one column right; from there on it goes one row down in the same column,
// and in the last row it stays.
void SurveyDialog::OnOK() {
    if (!m_grid)
        return;
    CMSFlexGrid& grid = *m_grid;
    const int col = grid.GetCol();
    const int row = grid.GetRow();
    m_gridEditor->OnKillFocusCellEdit();
    // Typing goes along a station's times, then on to the next row.
    if (col < VornStationTable::kColDepth)
        grid.SetCol(col + 1);
    else if (row + 1 < grid.GetRows())
        grid.SetRow(row + 1);
    grid.SetRedraw(true);
    UpdateData(false);
}

// Runs once for each opening, since m_closing stays set until the next OnInitDialog. It does not
// destroy the window; it tidies the view, loads the continuous mode's LAS file if one was written,
// and reports the closing.
void SurveyDialog::OnClose() {
    if (m_closing)
        return;
    m_closing = true;
    VornSurvey& s = *m_survey;
    s.Host().View().ClearHighlight();
    s.m_listLoaded = false;
    // While the program stops the file is left to the next run: loading it
    // would ask for its depth date.
    if (s.m_continuous.lasWritten && m_loadContinuousLas && !stopsignals::Requested())
        m_loadContinuousLas(s.m_continuous.lasPath);
    // Comes last, since the receiver may take the window away.
    if (m_postClosed)
        m_postClosed();
}

void SurveyDialog::OnTimer(int id) {
    if (id == kReloadTimer) {
        // Stopping the timer makes it a single shot; each closing of the load's file dialog starts
        // it anew.
        KillTimer(kReloadTimer);
        EnableControl(IDC_GRID, true);
    }
}

void SurveyDialog::OnOptionBox(int id) {
    if (m_loading)
        return;
    // This stores the box's bool flag, and SetOption below passes on the bit. The load at the end
    // shows the boxes as SetOption left them.
    UpdateData(true);
    const auto* check = qobject_cast<QCheckBox*>(Control(id));
    if (check != nullptr && OptionOf(id) != 0)
        m_survey->SetOption(OptionOf(id), check->isChecked());
    UpdateData(false);
}

// Goes to the grid editor instead of through Run, so the table is not mirrored from here.
void SurveyDialog::OnTimeFormat() {
    UpdateData(true);
    m_gridEditor->OnTimeFormat(m_survey->m_bTimeFormatCheck);
    UpdateData(false);
}

void SurveyDialog::OnToolFace() {
    Run([](VornSurvey& s) { s.OnToolFace(); });
}

void SurveyDialog::OnMuleShoe() {
    Run([](VornSurvey& s) { s.OnMuleShoe(); });
}

// Changes made by LoadControls are not stored: it fills the angle before the check boxes, so
// storing at that moment would write the boxes' old states over the survey's flags.
void SurveyDialog::OnMuleShoeAngleChanged() {
    if (!m_loading)
        UpdateData(true);
}

// Typing only stores the text; the survey's handler for the angle runs when the field loses the
// focus.
void SurveyDialog::OnKillFocusMuleShoeAngle() {
    Run([](VornSurvey& s) { s.OnKillFocusMuleShoeAngle(); });
}

// The commands come back only after Run has mirrored the found stations and reloaded the controls.
void SurveyDialog::OnFindStations() {
    DisableCommands();
    Run([](VornSurvey& s) { s.OnFindStations(); });
    EnableCommands();
}

void SurveyDialog::OnSearchParameters() {
    Run([this](VornSurvey& s) {
        s.OnSearchParameters([this](VornSearchParam& fields) {
            // The edited values are handed back only on OK. False tells the survey that the user
            // cancelled.
            VornSearchParamDlg dialog(m_survey->Host().Messages(), fields);
            if (dialog.DoModal(Window()) != IdOk)
                return false;
            fields = dialog.Fields();
            return true;
        });
    });
}

void SurveyDialog::OnSaveIntervals() {
    Run([](VornSurvey& s) { s.OnSaveIntervals(); });
}

// During this command the survey may report its file dialog closed, which disables the grid for a
// while. Mirroring still works then, as only user input is blocked.
void SurveyDialog::OnLoadIntervals() {
    Run([](VornSurvey& s) { s.OnLoadIntervals(); });
}

void SurveyDialog::OnChangeLatitude() {
    Run([](VornSurvey& s) { s.OnChangeLatitude(); });
}

// The grid editor handles this command and the noise intervals itself, so neither passes through
// Run.
void SurveyDialog::OnClearTable() {
    m_gridEditor->OnClearTable();
}

void SurveyDialog::OnNoiseIntervals() {
    m_gridEditor->OnNoiseIntervals();
}

// If this run leaves a LAS file, it is loaded when the dialog closes, in OnClose, not here.
void SurveyDialog::OnContinuousMode() {
    Run([](VornSurvey& s) { s.OnContinuousMode(); });
}

void SurveyDialog::OnOverwriteRotorPos() {
    Run([](VornSurvey& s) { s.OnOverwriteRotorPos(); });
}

void SurveyDialog::OnChangeCalibration() {
    Run([](VornSurvey& s) { s.OnChangeCalibration(); });
}

void SurveyDialog::OnMultishotSurvey() {
    Run([](VornSurvey& s) { s.OnMultishotSurvey(); });
}

void SurveyDialog::OnRollTest() {
    Run([](VornSurvey& s) { s.OnRollTest(); });
}
