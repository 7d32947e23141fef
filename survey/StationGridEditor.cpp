/*
 * Turns mouse events on the survey grid into changes to the station table, then has the owner
 * mirror the table back into the grid. A click can mark an interval, sort, toggle a flag, open the
 * depth editor or open the time picker; a finished pick comes back through OnTimeSelected, which
 * copies it, disarms the picker and hands the copy to the survey. An armed picker blocks clicks
 * and menus, and the noise window's picker takes precedence while that window is open.
 * DisableCommands, called when the picker or the noise window opens, is balanced by EnableCommands
 * when the table's pick or the window's Done is handled.
 */
#include "survey/StationGridEditor.h"

#include "platform/Grid.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "survey/LogTime.h"
#include "survey/SurveyHost.h"
#include "survey/VornStationTable.h"
#include "survey/VornSurvey.h"
#include "toolmodel/UnitTables.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

namespace {

// A pick under way when the program's units change: a number shows the same
// time in the new unit; a picker whose kind of entry no longer fits (a date
// for a number, or the other way round) is given up, as Cancel would.
void FollowUnits(CTimeSelector& picker, const DisplayUnits& units) {
    if (!picker.m_bArmed || !picker.HasWindow())
        return;
    if ((picker.m_bTimeMode != 0) != units.AbsoluteTime()) {
        picker.OnCancel();
        return;
    }
    // Dates and clock texts do not depend on the time unit.
    if (picker.m_bTimeMode || picker.m_bClockFormat)
        return;
    // The typed text has to be turned into seconds with the old divisor before the new one
    // replaces it: "2" under a divisor of 60 is 120 seconds, which a divisor of 1 then shows as
    // 120.
    picker.UpdateData(true);
    float shown = 0.0f;
    const bool typed = ScanFloat(picker.m_strValue, &shown);
    const float seconds = shown * float(picker.m_divisor);
    picker.m_strUnits = units.time.label;
    picker.m_divisor = int(units.time.factor);
    // The doubled percent sign survives the formatting, so 2 decimals give the format "%0.2f".
    picker.m_strFormat = numbers::Format("%%0.%df", units.time.decimals);
    // Without a number in the field there is no time to convert, so the text stays and just the
    // unit around it changes.
    if (typed) {
        picker.m_fValue = seconds;
        picker.ShowValue();
    } else {
        picker.UpdateData(false);
    }
}

using Table = VornStationTable;

// The mouse buttons as the grid numbers them.
constexpr int kRightButton = 2;
constexpr int kDepthNotANumberCode = 2103;

// Runs the menu until it closes. Each action carries its index plus one, which leaves 0 free to
// mean that nothing was chosen.
int RunQtPopupMenu(QWidget* parent, const std::vector<std::string>& items, const QPoint& at) {
    QMenu menu(parent);
    for (size_t i = 0; i < items.size(); ++i)
        menu.addAction(QString::fromStdString(items[i]))->setData(int(i) + 1);
    const QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

// m_noiseWindow is declared ahead of m_survey and so is built first; it takes the parameter
// because the member reference is not bound yet.
StationGridEditor::StationGridEditor(VornSurvey& survey, Owner& owner)
    : m_noiseWindow(survey), m_survey(survey), m_owner(owner) {
    m_popupMenu = [this](const std::vector<std::string>& items, const QPoint& at) {
        return RunQtPopupMenu(m_owner.DialogWindow(), items, at);
    };
    // The member is looked up at each call, so m_postCursorCommand may be set after construction,
    // replaced later or left empty.
    const auto cursorCommand = [this](int command) {
        if (m_postCursorCommand)
            m_postCursorCommand(command);
    };
    // Both pickers report to this editor alone; OnTimeSelected tells whose
    // pick it is by which one is armed.
    m_timeSelector.m_postCursorCommand = cursorCommand;
    m_timeSelector.m_onResult = [this](CTimeSelector&) { OnTimeSelected(); };
    m_noiseWindow.m_timeSelector.m_postCursorCommand = cursorCommand;
    m_noiseWindow.m_timeSelector.m_onResult = [this](CTimeSelector&) { OnTimeSelected(); };
    m_noiseWindow.m_onDone = [this] { OnIgnoreIntervalsDone(); };
}

// The grid's and the editor's connections hold lambdas that capture this, but their context
// objects are the widgets. Qt would keep calling them after this object is gone, so they are cut
// here. The QPointers are null if a widget died first.
StationGridEditor::~StationGridEditor() {
    if (m_grid)
        QObject::disconnect(m_grid, nullptr, nullptr, nullptr);
    if (m_cellEdit) {
        QObject::disconnect(m_cellEdit, nullptr, nullptr, nullptr);
        // A cell editor with a parent is deleted by that parent; just an orphan is deleted here.
        if (!m_cellEdit->parent())
            delete m_cellEdit.data();
    }
}

void StationGridEditor::Attach(CMSFlexGrid& grid) {
    // May run again for another grid. The old grid is disconnected first, and the null arguments
    // drop every connection made from its signals, not just the ones made below.
    if (m_grid)
        QObject::disconnect(m_grid, nullptr, nullptr, nullptr);
    m_grid = &grid;
    // A window made for the next log starts without the pick the last one
    // may have left open when it closed.
    m_timeSelector.m_bArmed = 0;
    // OnCollectPoint works as a switch: OpenPicker calls it to start collecting, and here it ends
    // a collection still running. The picker is disarmed beforehand, because OnTimeSelected
    // ignores a picker that is not armed.
    if (m_timeSelector.m_bCollecting)
        m_timeSelector.OnCollectPoint();
    m_timeSelector.DestroyWindow();
    m_noiseWindow.m_timeSelector.m_bArmed = 0;
    m_lastMouseButton = 0;
    QObject::connect(&grid, &CMSFlexGrid::Click, &grid, [this] { OnClickGrid(); });
    QObject::connect(&grid, &CMSFlexGrid::DblClick, &grid, [this] { OnDblClickGrid(); });
    QObject::connect(&grid, &CMSFlexGrid::MouseDown, &grid, [this](short button, short shift, int x, int y) {
        OnMouseDownGrid(button, shift, float(x), float(y));
    });
    QObject::connect(&grid, &CMSFlexGrid::Scroll, &grid, [this] { OnGridDispid73(); });

    // The cell editor lives in the dialog's window, which the dialog makes
    // afresh for every log.
    QWidget* window = m_owner.DialogWindow();
    if (m_cellEdit && m_cellEdit->parentWidget() != window) {
        QObject::disconnect(m_cellEdit, nullptr, nullptr, nullptr);
        if (!m_cellEdit->parent())
            delete m_cellEdit.data();
        // Clearing the pointer makes the next step build an editor in the current window. It is
        // already null if the old window took its editor along.
        m_cellEdit = nullptr;
    }
    if (!m_cellEdit) {
        m_cellEdit = new QLineEdit(window);
        m_cellEdit->setObjectName("edit1001");
        m_cellEdit->hide();
        // Return and leaving the editor both end the edit.
        QObject::connect(m_cellEdit, &QLineEdit::editingFinished, m_cellEdit,
                         [this] { OnKillFocusCellEdit(); });
    }
}

bool StationGridEditor::PickUnderWay() const {
    return m_timeSelector.m_bArmed != 0 || m_noiseWindow.PickerArmed();
}

// ---------------------------------------------------------------------------
// Grid events

void StationGridEditor::OnClickGrid() {
    CMSFlexGrid* grid = Grid();
    // A click that ends a right-button press belongs to its menu.
    if (!grid || PickUnderWay() || m_lastMouseButton == kRightButton)
        return;
    Table& table = m_survey.m_table;
    const int mc = grid->GetMouseCol();
    const int mr = grid->GetMouseRow();
    const int col = grid->GetCol();
    const int row = grid->GetRow();

    // Rows 0 and 1 are headers, so station data starts at row 2. The header and row-marker tests
    // use the cell under the mouse, while the edits further down use the grid's current cell.
    if (mc < 1 && mr >= 2) {
        table.MarkIntervalCells(mr);
        m_owner.MirrorGrid();
        if (m_repaintPlots)
            m_repaintPlots();
        return;
    }
    if (mr < 2) {
        // Just the lower header row sorts, and just for the columns from start to depth; other
        // header clicks do nothing.
        if (mr == 1 && mc >= Table::kColStart && mc <= Table::kColDepth) {
            table.SortStations(mc);
            m_owner.MirrorGrid();
        }
        return;
    }

    grid->SetCurrent(row, col);
    // OnKillFocusCellEdit writes the typed depth to this cell, so it has to be recorded before the
    // editor opens.
    m_editColumn = col;
    m_editRow = row;
    if (col <= 0 || row <= 0)
        return;
    if (col == Table::kColQuality) {
        table.ToggleStationFlag(row);
        m_owner.MirrorGrid();
        // Mirroring rewrites the grid, so the clicked cell is made current again afterwards.
        grid->SetCurrent(row, col);
        return;
    }
    if (row < 2 || (col != Table::kColStart && col != Table::kColEnd && col != Table::kColDepth &&
                    col != Table::kColStopTime))
        return;
    const std::string text = table.Text(row, col);
    if (col == Table::kColDepth)
        ShowDepthEditor(row, col, text);
    else
        OpenPicker(col, row, text);
}

void StationGridEditor::OpenPicker(int column, int row, const std::string& text) {
    // The commands stay disabled until OnTimeSelected has handled this pick.
    m_owner.DisableCommands();
    CTimeSelector& picker = m_timeSelector;
    picker.Create(m_owner.DialogWindow());
    if (m_survey.Host().Units().AbsoluteTime()) {
        picker.SetMode(1, 0);
        picker.m_nTargetColumn = column;
        picker.m_nTargetRow = row;
        // A cell with a date opens on it, an empty or short one on the log start.
        picker.m_time =
            text.size() > 5 ? CTime(m_survey.m_table.Cell(row, column).stamp.time) : m_survey.m_time.logStart;
        picker.m_baseTime = m_survey.m_time.logStart;
        picker.UpdateData(false);
        picker.ShowTime();
    } else {
        picker.SetMode(0, 0);
        // The picker starts with the text as the cell shows it. Label, divisor and format describe
        // the unit of that text; FollowUnits replaces the same three when the units change, so
        // both places must set them alike.
        picker.m_strValue = text;
        const bool hms = m_survey.m_bTimeFormatCheck;
        picker.m_bClockFormat = hms ? 1 : 0;
        picker.m_strUnits =
            hms ? std::string(LoadString(kHmsUnitLabel)) : m_survey.m_table.m_strTableTimeUnit;
        picker.m_divisor = int(m_survey.Host().Units().time.factor);
        picker.m_strFormat = numbers::Format("%%0.%df", m_survey.Host().Units().time.decimals);
        picker.m_nTargetColumn = column;
        picker.m_nTargetRow = row;
        picker.UpdateData(false);
    }
    // The operator points at the time in the plots straight away.
    picker.OnCollectPoint();
}

void StationGridEditor::ShowDepthEditor(int row, int column, const std::string& text) {
    CMSFlexGrid* grid = Grid();
    QLineEdit* edit = m_cellEdit.data();
    if (!grid || !edit)
        return;
    const QRect cell = grid->CellRectPixels(row, column);
    QWidget* window = edit->parentWidget();
    // The editor is a child of the dialog window, not of the grid, so the cell's corner goes
    // through screen coordinates to reach the window's own.
    const QPoint topLeft = window ? window->mapFromGlobal(grid->mapToGlobal(cell.topLeft())) : cell.topLeft();
    edit->setText(QString::fromStdString(text));
    edit->setGeometry(QRect(topLeft, cell.size()));
    edit->show();
    edit->raise();
    edit->selectAll();
    // The edit ends when focus is lost, so the editor must have it to begin with.
    edit->setFocus(Qt::OtherFocusReason);
}

void StationGridEditor::OnKillFocusCellEdit() {
    QLineEdit* edit = m_cellEdit.data();
    // Scrolling and the dialog commands call this whether or not an edit is open; a hidden editor
    // means there is nothing to commit.
    if (m_committing || !edit || edit->isHidden())
        return;
    m_committing = true;
    const std::string text = edit->text().toStdString();
    // Hiding moves the focus away, which ends the edit once more: the guard
    // keeps that from committing twice.
    edit->clear();
    edit->hide();
    m_committing = false;
    if (m_editColumn != Table::kColDepth)
        return;
    // The editor is already hidden here, so after a refusal the typed text survives just in the
    // message. The table has not changed, and the mirror is skipped.
    if (!m_survey.m_table.CommitDepthEdit(m_editRow, text)) {
        m_survey.Host().Messages().ShowMessage(
            kDepthNotANumberCode, kBlankText,
            "The depth \"" + text + "\" is not a number: the station keeps the depth it had.", "Message");
        return;
    }
    m_owner.MirrorGrid();
}

void StationGridEditor::OnGridDispid73() {
    OnKillFocusCellEdit();
}

void StationGridEditor::OnDblClickGrid() {
    CMSFlexGrid* grid = Grid();
    if (!grid || PickUnderWay())
        return;
    m_survey.ZoomToStation(grid->GetMouseRow(), grid->GetMouseCol());
}

void StationGridEditor::OnMouseDownGrid(int button, int, float, float) {
    // Recorded before any early return, because OnClickGrid reads it to ignore the click that
    // follows a right-button press.
    m_lastMouseButton = button;
    if (button != kRightButton || PickUnderWay())
        return;
    RightButtonMenu();
    m_owner.MirrorGrid();
}

void StationGridEditor::RightButtonMenu() {
    CMSFlexGrid* grid = Grid();
    if (!grid || (!m_survey.IsVornM() && !m_survey.m_ids.hasVornC))
        return;
    // Position and cell are read before the menu opens, since the pointer moves while an item is
    // being chosen.
    const QPoint at = QCursor::pos();
    const int r = grid->GetMouseRow();
    const int c = grid->GetMouseCol();
    if (r < 2)
        return;
    Table& table = m_survey.m_table;
    if (c == Table::kColAzimuth && !m_survey.m_corr.toolFace && m_survey.m_listLoaded) {
        // Each station takes two rows starting at row 2: rows 2 and 3 give station 0, rows 4 and 5
        // give station 1.
        const bool ref = table.IsRefStation(r / 2 - 1);
        // The single item offers the opposite of the present state: a reference station can be
        // reset (0), any other can be forced (1).
        if (m_popupMenu && m_popupMenu({LoadString(ref ? kResetAcimut : kForceAcimut)}, at) == 1)
            m_survey.AskReferenceAzimuth(r, ref ? 0 : 1);
        return;
    }
    const int choice =
        m_popupMenu ? m_popupMenu({LoadString(kDeleteInterval), LoadString(kDeleteCompleteStation)}, at) : 0;
    // The numbers follow the order of the items in the list above.
    if (choice == 1)
        table.DeleteInterval(r);
    else if (choice == 2)
        table.DeleteStation(r);
}

// ---------------------------------------------------------------------------
// Picks

SurveyTimePick StationGridEditor::PickOf(const CTimeSelector& picker) {
    // Takes both kinds of entry, date with time of day and plain text; ReadPickedTime uses the one
    // that fits the display mode. Being a copy, it outlives the picker's window.
    SurveyTimePick pick;
    pick.ok = picker.m_nResult != 0;
    pick.targetColumn = picker.m_nTargetColumn;
    pick.targetRow = picker.m_nTargetRow;
    pick.date = picker.m_time;
    pick.hour = picker.m_nHour;
    pick.minute = picker.m_nMinute;
    pick.second = picker.m_nSecond;
    pick.valueText = picker.m_strValue;
    return pick;
}

void StationGridEditor::OnTimeSelected() {
    // While the noise window is open every pick is its own.
    if (m_survey.m_noiseDialogOpen) {
        CTimeSelector& picker = m_noiseWindow.m_timeSelector;
        if (!picker.m_bArmed)
            return;
        const SurveyTimePick pick = PickOf(picker);
        // Disarmed before the survey acts, so a second report of the same pick is ignored. The
        // commands stay disabled here, as the noise window is still open.
        picker.m_bArmed = 0;
        m_survey.OnTimeSelected(pick);
        m_noiseWindow.OnPickHandled();
        return;
    }
    // Only a pick this table asked for fills it: a closed picker of another
    // owner (or one already handled) leaves stale results in its members.
    CTimeSelector& picker = m_timeSelector;
    if (!picker.m_bArmed)
        return;
    const SurveyTimePick pick = PickOf(picker);
    picker.m_bArmed = 0;
    if (picker.m_bCollecting)
        picker.OnCollectPoint();
    picker.DestroyWindow();
    // A pick that is not ok is passed on too, and the commands come back either way.
    m_survey.OnTimeSelected(pick);
    m_owner.EnableCommands();
    m_owner.MirrorGrid();
}

void StationGridEditor::OnUnitsChanged() {
    const DisplayUnits& units = m_survey.Host().Units();
    // The interval data takes the new units before the window reloads its grid from it.
    m_survey.m_noiseDialog.OnUnitsChanged();
    m_noiseWindow.LoadGrid();
    FollowUnits(m_noiseWindow.m_timeSelector, units);
    FollowUnits(m_timeSelector, units);
}

CTimeSelector* StationGridEditor::ArmedPicker() {
    // Follows the same precedence as OnTimeSelected, so the picker that is fed a time is the one
    // whose result will be taken.
    if (m_survey.m_noiseDialogOpen)
        return m_noiseWindow.m_timeSelector.m_bArmed ? &m_noiseWindow.m_timeSelector : nullptr;
    return m_timeSelector.m_bArmed ? &m_timeSelector : nullptr;
}

bool StationGridEditor::ShowSelectorValue(float seconds) {
    CTimeSelector* picker = ArmedPicker();
    if (!picker)
        return false;
    picker->m_fValue = seconds;
    picker->ShowValue();
    return true;
}

void StationGridEditor::TextCursorTime(float seconds) {
    CTimeSelector* picker = ArmedPicker();
    // Unlike a click on a plot, a cursor move counts just while the picker is collecting.
    if (!picker || !picker->m_bCollecting)
        return;
    picker->m_fValue = seconds;
    picker->ShowValue();
}

// ---------------------------------------------------------------------------
// Dialog commands

void StationGridEditor::OnNoiseIntervals() {
    if (m_survey.m_noiseDialogOpen || PickUnderWay())
        return;
    // An open depth edit is committed before the survey's intervals are handed to the noise
    // window.
    OnKillFocusCellEdit();
    m_owner.DisableCommands();
    m_survey.OnNoiseIntervals();
    m_noiseWindow.Create(m_owner.DialogWindow());
}

void StationGridEditor::OnIgnoreIntervalsDone() {
    // A repeated Done finds the window closed and changes nothing.
    if (!m_survey.m_noiseDialogOpen)
        return;
    m_owner.EnableCommands();
    // The window's table becomes the survey's list, the station intervals
    // are trimmed at the noise and the stations recomputed.
    m_survey.m_noiseDialog.OnDone();
    m_noiseWindow.DestroyWindow();
    m_owner.MirrorGrid();
}

void StationGridEditor::OnClearTable() {
    // Ending the edit first keeps a depth typed for an old row from being written into the emptied
    // table.
    OnKillFocusCellEdit();
    m_survey.m_table.OnClearTable();
    m_owner.MirrorGrid();
}

void StationGridEditor::OnTimeFormat(bool hms) {
    // The edit is settled first, so no editor stays open over a grid about to be redrawn.
    OnKillFocusCellEdit();
    m_survey.m_table.OnTimeFormat(hms);
    m_owner.MirrorGrid();
}
