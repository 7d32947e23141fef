/*
 * Shows the interval table in a grid and turns clicks into calls on the state object, then reloads
 * the grid from it; cell texts are not read back from the grid. A click on a time cell goes
 * through BeginEdit to OpenPicker, which disables the controls until OnPickHandled closes the
 * picker and shows the result. OK, Cancel and Done share one way out, OnDone, which drops an open
 * pick, stores the search window and calls m_onDone last.
 */
#include "survey/VornIgnoreIntervalsWindow.h"

#include "platform/Grid.h"
#include "platform/Numbers.h"
#include "survey/LogTime.h"
#include "survey/VornIgnoreIntervals.h"
#include "survey/VornSurvey.h"
#include "toolmodel/UnitTables.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kRowHeight = 330;
constexpr int kNumberWidth = 500;
constexpr int kDateTimeWidth = 1800;
constexpr int kNumberTimeWidth = 1200;

} // namespace

VornIgnoreIntervalsWindow::VornIgnoreIntervalsWindow(VornSurvey& survey)
    : DialogObject("VORN Ignore Intervals"), m_survey(survey) {}

CVornIgnoreIntervals& VornIgnoreIntervalsWindow::State() const {
    // The state belongs to the survey, so the table does not depend on the life of this window.
    return m_survey.m_noiseDialog;
}

bool VornIgnoreIntervalsWindow::PickerArmed() const {
    return m_timeSelector.m_bArmed != 0;
}

void VornIgnoreIntervalsWindow::BuildWindow(QDialog& window) {
    window.setObjectName("VornIgnoreIntervals");
    window.resize(DialogUnits(0, 0, 200, 226).size());
    m_grid = new CMSFlexGrid(&window);
    m_grid->setObjectName("grid1217");
    m_grid->setGeometry(DialogUnits(7, 7, 186, 150));
    QObject::connect(m_grid, &CMSFlexGrid::Click, &window, [this] { OnClickGrid(); });
    QObject::connect(m_grid, &CMSFlexGrid::DblClick, &window, [this] { OnDblClickGrid(); });

    auto* label = new QLabel("Longest noise window:", &window);
    label->setGeometry(DialogUnits(7, 165, 100, 10));
    m_windowEdit = new QLineEdit(&window);
    m_windowEdit->setObjectName("edit1001");
    m_windowEdit->setGeometry(DialogUnits(110, 163, 40, 13));
    auto* unit = new QLabel("sec", &window);
    unit->setGeometry(DialogUnits(154, 165, 20, 10));

    const auto button = [&](const char* text, const char* name, QRect at,
                            void (VornIgnoreIntervalsWindow::*on)()) {
        auto* b = new QPushButton(text, &window);
        b->setObjectName(name);
        // QDialog lets Enter press an auto-default button, so without this Enter in the edit field
        // could start one of these actions.
        b->setAutoDefault(false);
        b->setGeometry(at);
        // The window is the context object, so the connection ends with it.
        QObject::connect(b, &QPushButton::clicked, &window, [this, on] { (this->*on)(); });
        return b;
    };
    m_findButton = button("Find Short Noise Intervals", "button1219", DialogUnits(7, 182, 120, 15),
                          &VornIgnoreIntervalsWindow::OnFindShortNoise);
    m_clearButton = button("Clear Table", "button1192", DialogUnits(133, 182, 60, 15),
                           &VornIgnoreIntervalsWindow::OnClearTable);
    m_doneButton =
        button("Done", "button2", DialogUnits(70, 204, 60, 15), &VornIgnoreIntervalsWindow::OnDone);
}

void VornIgnoreIntervalsWindow::LoadControls() {
    if (m_windowEdit)
        m_windowEdit->setText(
            QString::fromStdString(numbers::Format("%g", double(State().m_noiseWindowEdit))));
    LoadGrid();
}

bool VornIgnoreIntervalsWindow::StoreControls() {
    if (!m_windowEdit)
        return true;
    // A text that is no number keeps the window the search had.
    if (const std::optional<double> value =
            numbers::ParseDoubleStrict(m_windowEdit->text().trimmed().toStdString()))
        State().m_noiseWindowEdit = float(*value);
    return true;
}

void VornIgnoreIntervalsWindow::LoadGrid() {
    CMSFlexGrid* grid = m_grid.data();
    if (!grid)
        return;
    const CVornIgnoreIntervals& state = State();
    const bool dateTime = state.m_dateTime;
    // Painting is held back until the cells are set. The row count goes before the texts, so that
    // each cell written exists.
    grid->SetRedraw(false);
    grid->SetCols(3);
    grid->SetRows(state.Rows());
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    grid->SetColWidth(0, kNumberWidth);
    for (int c = 1; c <= 2; ++c)
        grid->SetColWidth(c, dateTime ? kDateTimeWidth : kNumberTimeWidth);
    for (int c = 0; c <= 2; ++c)
        grid->SetColAlignment(c, CMSFlexGrid::AlignCenterCenter);
    for (int r = 0; r < state.Rows(); ++r) {
        grid->SetRowHeight(r, kRowHeight);
        for (int c = 0; c <= 2; ++c)
            grid->SetTextMatrix(r, c, state.Text(r, c));
    }
    grid->SetRedraw(true);
}

void VornIgnoreIntervalsWindow::EnableButtons(bool enable) {
    // The grid and the edit field go with the buttons: a sort or delete during a pick would move
    // the row the picker is to fill. Controls that do not exist are skipped.
    for (QWidget* w :
         {static_cast<QWidget*>(m_findButton.data()), static_cast<QWidget*>(m_clearButton.data()),
          static_cast<QWidget*>(m_doneButton.data()), static_cast<QWidget*>(m_grid.data()),
          static_cast<QWidget*>(m_windowEdit.data())})
        if (w)
            w->setEnabled(enable);
}

void VornIgnoreIntervalsWindow::OnFindShortNoise() {
    // The search takes its window length from the state, so the typed one is stored first.
    // LoadControls then shows the length really used, also when the typed text was no number.
    StoreControls();
    State().OnFindShortNoise();
    LoadControls();
}

void VornIgnoreIntervalsWindow::OnClearTable() {
    State().OnClearTable();
    LoadGrid();
}

void VornIgnoreIntervalsWindow::OnClickGrid() {
    CMSFlexGrid* grid = m_grid.data();
    // Either flag blocks the click: the picker's own, or the one BeginEdit sets in the state.
    if (!grid || PickerArmed() || State().m_pickerArmed)
        return;
    const int row = grid->GetMouseRow();
    const int column = grid->GetMouseCol();
    if (row == 0) {
        if (column == 1 || column == 2) {
            State().SortByColumn(column);
            LoadGrid();
        }
        return;
    }
    if (!State().BeginEdit(row, column))
        return;
    // BeginEdit may have added a row, so the grid is reloaded before the picker opens.
    LoadGrid();
    OpenPicker(row, column);
}

void VornIgnoreIntervalsWindow::OpenPicker(int row, int column) {
    const CVornIgnoreIntervals& state = State();
    const std::string text = state.Text(row, column);
    EnableButtons(false);
    CTimeSelector& picker = m_timeSelector;
    picker.Create(Window());
    if (state.m_dateTime) {
        picker.SetMode(1, 0);
        // An empty or very short cell text is not parsed; the picker then keeps the time it had.
        if (text.size() >= 6)
            picker.m_time = CTime(ParseDateTimeText(text).time);
        picker.m_baseTime = m_survey.m_time.logStart;
        picker.UpdateData(false);
        picker.ShowTime();
    } else {
        picker.SetMode(0, 0);
        picker.m_strValue = text;
        picker.m_bClockFormat = 0;
        picker.m_strUnits = state.m_timeUnit.label;
        picker.m_divisor = int(state.m_timeUnit.factor);
        // The doubled percent sign leaves a single one in the result: 2 decimals give "%0.2f".
        picker.m_strFormat = numbers::Format("%%0.%df", state.m_timeUnit.decimals);
        picker.UpdateData(false);
    }
    picker.m_nTargetColumn = column;
    picker.m_nTargetRow = row;
}

void VornIgnoreIntervalsWindow::ClosePicker() {
    m_timeSelector.m_bArmed = 0;
    // A collection still running gets one more OnCollectPoint while the picker's window still
    // exists.
    if (m_timeSelector.m_bCollecting)
        m_timeSelector.OnCollectPoint();
    m_timeSelector.DestroyWindow();
}

void VornIgnoreIntervalsWindow::OnPickHandled() {
    // This only closes the picker and redraws: the picked time must already be in the state, since
    // LoadGrid shows what is there.
    ClosePicker();
    LoadGrid();
    EnableButtons(true);
}

void VornIgnoreIntervalsWindow::OnDblClickGrid() {
    CMSFlexGrid* grid = m_grid.data();
    if (!grid || PickerArmed())
        return;
    // Only the number column deletes. DeleteRow itself refuses the headings and the last row.
    if (grid->GetMouseCol() != 0)
        return;
    State().DeleteRow(grid->GetMouseRow());
    LoadGrid();
}

void VornIgnoreIntervalsWindow::OnOK() {
    OnDone();
}

// Cancel keeps the edits just as OK does, so closing the dialog this way does not undo anything in
// the table.
void VornIgnoreIntervalsWindow::OnCancel() {
    OnDone();
}

void VornIgnoreIntervalsWindow::OnDone() {
    // A pick still open when the window goes is dropped with it.
    if (PickerArmed() || State().m_pickerArmed) {
        // The flag is cleared here because OnTimePicked will not run for this pick. CompactTable
        // then removes a row that BeginEdit added and the pick left empty.
        State().m_pickerArmed = false;
        ClosePicker();
        State().CompactTable();
    }
    // The edit field is read before EndDialog, while the window is still there.
    StoreControls();
    if (HasWindow())
        EndDialog(IdOk);
    if (m_onDone)
        m_onDone();
}

void VornIgnoreIntervalsWindow::OnDestroy() {
    // Covers a window that is destroyed without passing through OnDone, which would otherwise
    // leave the picker open.
    if (m_timeSelector.HasWindow())
        ClosePicker();
}
