// The window of the Data Points Collection: the picked time, the grid that
// shows the table, the merge step and density fields, and the buttons.

#include "platform/ControlFit.h"
#include "platform/Grid.h"
#include "platform/Numbers.h"
#include "platform/ScreenPlacement.h"
#include "transfer/DataCollectionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Where the resource puts Exit; mode 1 keeps its column.
QRect ExitDesign() {
    // DialogUnits gives a rectangle in pixels. BuildWindow uses all of it, while
    // PlaceControlsOfMode takes only its x in mode 1, so a change here moves Exit in that mode
    // too.
    return DialogUnits(203, 252, 75, 16);
}

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// A number field's value when it reads and lies within the range; the old
// value otherwise.
float RangedValue(const QLineEdit* edit, float old, float low, float high) {
    // The edit is null once the window is gone, and the stored value then stands.
    if (!edit)
        return old;
    const std::optional<double> value = numbers::ParseDoubleStrict(edit->text().toStdString());
    // Both ends of the range count as inside. With 0 to 90, "90" is taken, while "90.5" and text
    // that does not parse leave the old value.
    if (!value || *value < low || *value > high)
        return old;
    return float(*value);
}

} // namespace

// Null while no window exists, because the QPointer clears itself when Qt deletes the grid;
// callers must test the result.
CMSFlexGrid* CDataCollectionDlg::Grid() const {
    return m_grid.data();
}

// Without a grid the remembered m_topRow answers, so callers get a usable row with the window
// closed as well.
int CDataCollectionDlg::GridTopRow() const {
    return m_grid ? m_grid->GetTopRow() : m_topRow;
}

// Creates the controls for all modes at once; LoadControls later shows, hides and enables them
// from the state members. Every widget is a child of the window, so Qt deletes it with the window
// and the QPointer members turn null by themselves. That is why the other methods test them before
// use.
void CDataCollectionDlg::BuildWindow(QDialog& window) {
    window.setObjectName("DataPointsCollection");
    window.resize(DialogUnits(0, 0, 285, 284).size());
    const auto label = [&](const char* text, QRect where, const char* name = nullptr) {
        auto* l = new QLabel(text, &window);
        l->setGeometry(where);
        if (name)
            l->setObjectName(name);
        return l;
    };
    const auto button = [&](const char* text, QRect where, const char* name,
                            void (CDataCollectionDlg::*handler)()) {
        auto* b = new QPushButton(text, &window);
        b->setGeometry(where);
        b->setObjectName(name);
        // Enter does nothing in this window.
        b->setAutoDefault(false);
        // The window is the connection's context, so the connection ends with it. The call through
        // the member pointer is still virtual, so OnCancel reaches an override.
        QObject::connect(b, &QPushButton::clicked, &window, [this, handler] { (this->*handler)(); });
        return b;
    };
    const auto edit = [&](QRect where, const char* name) {
        auto* e = new QLineEdit(&window);
        e->setGeometry(where);
        e->setObjectName(name);
        return e;
    };

    auto* pointed = new QGroupBox("Pointed Data Set", &window);
    pointed->setGeometry(DialogUnits(7, 3, 271, 34));
    label("Time:", DialogUnits(15, 17, 20, 9));
    m_timeEdit = edit(DialogUnits(40, 15, 100, 12), "time");
    // The text comes only from ShowTimeField; nothing reads this field back.
    m_timeEdit->setReadOnly(true);
    m_collectButton = button("Collect Point", DialogUnits(165, 14, 100, 15), "collectPoint",
                             &CDataCollectionDlg::OnCollectPoint);

    m_grid = new CMSFlexGrid(&window);
    m_grid->setObjectName("grid");
    m_grid->setGeometry(DialogUnits(7, 42, 271, 108));
    m_progress = new QProgressBar(&window);
    m_progress->setObjectName("progress");
    m_progress->setGeometry(DialogUnits(7, 153, 271, 6));
    m_progress->setTextVisible(false);

    auto* stepGroup = new QGroupBox("Depth Step Setup", &window);
    stepGroup->setGeometry(DialogUnits(7, 163, 120, 30));
    auto* stepLabel = label("Step Value:", DialogUnits(12, 177, 46, 9));
    m_stepCombo = new QComboBox(&window);
    m_stepCombo->setObjectName("step");
    m_stepCombo->setGeometry(DialogUnits(60, 175, 40, 13));
    m_stepUnitsLabel = label("UNITS", DialogUnits(103, 177, 22, 9), "stepUnits");
    // The group box is a sibling of these controls, not their parent, so hiding the box alone
    // would leave them on screen. The list lets LoadControls switch them together; a control added
    // to the group must be added here as well.
    m_stepGroup = {stepGroup, stepLabel, m_stepCombo.data(), m_stepUnitsLabel.data()};

    auto* densityGroup = new QGroupBox("Density", &window);
    densityGroup->setGeometry(DialogUnits(133, 163, 145, 66));
    m_addChannelCheck = new QCheckBox("Add Channel", &window);
    m_addChannelCheck->setObjectName("addChannel");
    m_addChannelCheck->setGeometry(DialogUnits(139, 176, 80, 10));
    auto* filterLabel = label("Filter:", DialogUnits(139, 193, 40, 9));
    m_densityFilterEdit = edit(DialogUnits(181, 191, 38, 12), "densityFilter");
    m_filterUnitsLabel = label("UNITS", DialogUnits(222, 193, 40, 9), "filterUnits");
    auto* deviationLabel = label("Deviation:", DialogUnits(139, 210, 40, 9));
    m_deviationEdit = edit(DialogUnits(181, 208, 38, 12), "deviation");
    auto* degreesLabel = label("degrees", DialogUnits(222, 210, 40, 9));
    m_densityGroup = {densityGroup,
                      m_addChannelCheck.data(),
                      filterLabel,
                      m_densityFilterEdit.data(),
                      m_filterUnitsLabel.data(),
                      deviationLabel,
                      m_deviationEdit.data(),
                      degreesLabel};
    // The density group without its check box and frame. These can be disabled by themselves while
    // "Add Channel" stays usable.
    m_densityFields = {filterLabel,    m_densityFilterEdit.data(), m_filterUnitsLabel.data(),
                       deviationLabel, m_deviationEdit.data(),     degreesLabel};

    // The places of Merge Files and Exit are only a start, since PlaceControlsOfMode moves both in
    // every mode. The two synch buttons are moved in mode 2 only.
    m_mergeButton =
        button("&Merge Files", DialogUnits(7, 252, 80, 16), "mergeFiles", &CDataCollectionDlg::OnMergeFiles);
    m_saveSynchButton = button("Save Synch Depth File", DialogUnits(95, 252, 95, 16), "saveSynch",
                               &CDataCollectionDlg::OnSaveSynchDepthFile);
    m_autoSynchButton =
        button("Auto Synch", DialogUnits(7, 270, 80, 16), "autoSynch", &CDataCollectionDlg::OnAutoSynch);
    m_exitButton = button("&Exit", ExitDesign(), "exit", &CDataCollectionDlg::OnCancel);

    // Uses clicked and not toggled: setChecked in LoadControls does not emit clicked, so
    // refreshing the controls cannot run the handler.
    QObject::connect(m_addChannelCheck, &QCheckBox::clicked, &window, [this] { OnAddChannel(); });
    QObject::connect(m_grid, &CMSFlexGrid::Click, &window,
                     [this] { OnGridClick(m_grid->GetRow(), m_grid->GetCol()); });
    QObject::connect(m_grid, &CMSFlexGrid::DblClick, &window,
                     [this] { OnGridDblClick(m_grid->GetMouseRow()); });
}

// The order matters: InitCollection fills the table and the control states, and LoadControls then
// copies them into the widgets. Its result is not tested here, as the opener has already turned
// away records without a needed depth column.
bool CDataCollectionDlg::OnInitDialog() {
    InitCollection();
    CMSFlexGrid& grid = *m_grid;
    grid.Clear();
    // Row 0 holds the titles, so data rows count from 1 here and in ShowTable.
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    PlaceWindow();
    LoadControls();
    grid.SetCurrent(0, 0);
    // Runs when control is back in the event loop, by which time the window's real frame can be
    // measured. With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, Window(), [this] { PlaceWindow(); });
    return true;
}

// The mode's own places for its buttons (and in mode 2 the grid and the
// progress bar), in pixels of the window; the fit then gives each text its
// room and parts what the places put in one another's way.
void CDataCollectionDlg::PlaceControlsOfMode(bool sizeWindow) {
    QDialog* window = Window();
    if (!window)
        return;
    const QSize full = DialogUnits(0, 0, 285, 284).size();
    // Placing again over an open window leaves the size the operator gave it.
    const auto size = [sizeWindow](QSize designed) { return sizeWindow ? designed : QSize(); };
    // The width is always passed as -1, and the height too unless a mode fixes one.
    const auto at = [](QWidget* w, int x, int y, int height = -1) {
        return ControlPlace{w, QPoint(x, y), QSize(-1, height)};
    };
    switch (m_mode) {
    case 1:
        PlaceControls(*window, {at(m_mergeButton, 80, 410), at(m_exitButton, ExitDesign().x(), 410)},
                      size(full));
        break;
    case 2:
        // The fixed heights keep the rows apart: the grid covers y 60 to 110 with the progress bar
        // from 111, and the merge button covers 142 to 172 with Auto Synch from 177.
        PlaceControls(*window,
                      {at(m_grid, 11, 60, 50), at(m_progress, 11, 111), at(m_mergeButton, 15, 142, 30),
                       at(m_autoSynchButton, 15, 177, 30), at(m_saveSynchButton, 160, 142),
                       at(m_exitButton, 305, 142)},
                      size(QSize(full.width(), full.height() - 250)));
        break;
    // Modes 0 and 3 share this layout, in a window 100 pixels shorter than the full design.
    default:
        PlaceControls(*window, {at(m_mergeButton, 15, 300), at(m_exitButton, 305, 300)},
                      size(QSize(full.width(), full.height() - 100)));
        break;
    }
}

void CDataCollectionDlg::PlaceWindow() {
    QDialog* window = Window();
    if (!window)
        return;
    // Comes first because it sets the window's size, which the frame measured below depends on.
    PlaceControlsOfMode();
    const QSize full = DialogUnits(0, 0, 285, 284).size();
    // QRect::right() is left + width - 1, hence the + 1: a frame rectangle at x 0, 1000 wide,
    // gives 999 + 1 = 1000, and a window 600 wide then goes to x 400. With no valid rectangle the
    // design size stands in for the corner, which puts the window near the origin.
    const int right = m_frameRect.isValid() ? m_frameRect.right() + 1 : full.width();
    const int bottom = m_frameRect.isValid() ? m_frameRect.bottom() + 1 : full.height();
    // The window's frame (known once it shows) is what meets the main frame;
    // the synchronisation mode's window sits 250 pixels above its bottom.
    const QSize outer = window->frameGeometry().size();
    MoveKeptOnScreen(*window,
                     QPoint(right - outer.width(), bottom - outer.height() - (m_mode == 2 ? 250 : 0)),
                     window->parentWidget());
}

// Copies the whole of m_table into the grid, so anything that stood only in the grid is
// overwritten.
void CDataCollectionDlg::ShowTable() {
    if (!m_grid)
        return;
    CMSFlexGrid& grid = *m_grid;
    // Holds back painting while the cells are filled; it must be switched on again at the end.
    grid.SetRedraw(false);
    grid.SetCols(m_table.Cols());
    grid.SetRows(m_table.Rows());
    for (int r = 0; r < m_table.Rows(); ++r)
        for (int c = 0; c < m_table.Cols(); ++c)
            grid.SetTextMatrix(r, c, m_table.Cell(r, c));
    // Stops at the shorter of the two counts, so a column without a stored width keeps the one it
    // has.
    for (int c = 0; c < m_table.Cols() && c < int(m_columnTwips.size()); ++c) {
        grid.SetColWidth(c, m_columnTwips[size_t(c)]);
        // Has to follow SetColWidth, which would otherwise undo the widening.
        grid.WidenColumnToText(c);
    }
    for (int r = 1; r < m_table.Rows(); ++r)
        grid.SetRowHeight(r, kRowTwips);
    if (m_mode == 1) {
        // The alignment applies to the current cell, so the loop walks the current cell along the
        // title row. The operator's cell is saved here and put back afterwards.
        const int row = grid.GetRow();
        const int col = grid.GetCol();
        for (int c = 0; c < m_table.Cols(); ++c) {
            grid.SetCurrent(0, c);
            grid.SetCellAlignment(CMSFlexGrid::AlignCenterCenter);
        }
        grid.SetCurrent(row, col);
    }
    grid.SetColAlignment(0, CMSFlexGrid::AlignCenterCenter);
    if (m_table.Cols() > 1)
        grid.SetColAlignment(1, CMSFlexGrid::AlignCenterCenter);
    // Scrolls to m_topRow, not to where the grid stood. A caller that wants to keep the operator's
    // scroll position must store GridTopRow() there first.
    grid.SetTopRow(m_topRow);
    grid.SetRedraw(true);
}

void CDataCollectionDlg::ShowTimeField() {
    if (m_timeEdit)
        m_timeEdit->setText(ToQt(TimeFieldText()));
}

// Pushes the state members into the widgets and does nothing without a window. It overwrites the
// step choice and the density fields, so input not yet taken by StoreControls is lost.
void CDataCollectionDlg::LoadControls() {
    if (!Window() || !m_grid)
        return;
    ShowTimeField();
    m_collectButton->setText(ToQt(m_collectButtonText));
    m_collectButton->setEnabled(m_collectEnabled);
    m_mergeButton->setText(ToQt(m_mergeButtonText));
    m_mergeButton->setEnabled(m_mergeEnabled);
    m_autoSynchButton->setVisible(m_synchButtonsVisible);
    m_saveSynchButton->setVisible(m_synchButtonsVisible);

    QStringList entries;
    for (const std::string& entry : m_stepEntries)
        entries << ToQt(entry);
    // The list is refilled only when its entries differ, since clear() also drops the current
    // selection.
    QStringList shown;
    for (int i = 0; i < m_stepCombo->count(); ++i)
        shown << m_stepCombo->itemText(i);
    if (shown != entries) {
        m_stepCombo->clear();
        m_stepCombo->addItems(entries);
    }
    // An index outside the list leaves the combo's own selection alone.
    if (m_stepIndex >= 0 && m_stepIndex < m_stepCombo->count())
        m_stepCombo->setCurrentIndex(m_stepIndex);
    m_stepCombo->setEnabled(m_stepComboEnabled);
    m_stepUnitsLabel->setText(ToQt(m_stepUnits.empty() ? "UNITS" : m_stepUnits));
    for (QWidget* w : m_stepGroup)
        if (w)
            w->setVisible(m_stepGroupVisible);

    m_addChannelCheck->setChecked(m_addChannel != 0);
    // Six significant digits hide the float's rounding: 0.1f widens to 0.100000001490116 but shows
    // as 0.1.
    m_densityFilterEdit->setText(ToQt(numbers::Format("%.6g", double(m_densityFilter))));
    m_deviationEdit->setText(ToQt(numbers::Format("%.6g", double(m_wellDeviation))));
    m_filterUnitsLabel->setText(ToQt(m_filterUnits.empty() ? "UNITS" : m_filterUnits));
    for (QWidget* w : m_densityGroup)
        if (w) {
            w->setVisible(m_densityGroupVisible);
            w->setEnabled(m_densityGroupEnabled);
        }
    // Must come after the loop above, which enables these same fields with their group. With the
    // group on and the fields off, the check box stays live and the filter and deviation are
    // greyed.
    for (QWidget* w : m_densityFields)
        if (w)
            w->setEnabled(m_densityGroupEnabled && m_densityFieldsEnabled);
    ShowTable();
    // New captions and units get their room.
    PlaceControlsOfMode(false);
}

// The reverse of LoadControls for the controls the operator can edit. It returns true in every
// case: a bad number does not stop the caller, it just leaves the old value in force.
bool CDataCollectionDlg::StoreControls() {
    if (!Window() || !m_grid)
        return true;
    // An empty combo reports index -1; the stored step index and text are then kept.
    if (m_stepCombo->currentIndex() >= 0) {
        m_stepIndex = m_stepCombo->currentIndex();
        m_stepText = m_stepCombo->currentText().toStdString();
    }
    m_addChannel = m_addChannelCheck->isChecked() ? 1 : 0;
    m_densityFilter = RangedValue(m_densityFilterEdit, m_densityFilter, 0.0f, 100.0f);
    m_wellDeviation = RangedValue(m_deviationEdit, m_wellDeviation, 0.0f, 90.0f);
    return true;
}

// The time picker has a window of its own, which is closed here along with this one.
void CDataCollectionDlg::OnDestroy() {
    if (m_timeSelector.HasWindow())
        m_timeSelector.DestroyWindow();
}

void CDataCollectionDlg::SetProgressRange(int low, int high) {
    // A high below low is raised to low, so (5, 3) becomes 5 to 5. The range (0, 0) makes Qt show
    // its busy indicator.
    if (m_progress)
        m_progress->setRange(low, std::max(low, high));
}

void CDataCollectionDlg::SetProgressPosition(int position) {
    // QProgressBar ignores a value outside its range, so without the clamp an overshoot would
    // leave the bar where it was. With 0 to 100, position 120 shows as 100.
    if (m_progress)
        m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
}
