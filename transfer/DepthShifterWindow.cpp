// The window of the Sensor Offset Shift dialog: the grid of relative depths
// with its in-place editor, the general offset and the correction switch.

#include "platform/Grid.h"
#include "platform/Numbers.h"
#include "toolmodel/ProgramContext.h"
#include "transfer/DepthShifter.h"
#include "transfer/TransferHost.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// Sizes are in twips, 1440 to the inch, so at 96 pixels per inch a row of 330 is 22 pixels high
// and a depth column of 1500 is 100 pixels wide.
constexpr int kRowTwips = 330;
constexpr int kNumberColumnTwips = 300;
constexpr int kDepthColumnTwips = 1500;
constexpr int kDepthColumn = 2;
constexpr CMSFlexGrid::ColorRef kEnabledBack = CMSFlexGrid::Rgb(255, 255, 255);
constexpr CMSFlexGrid::ColorRef kDisabledBack = CMSFlexGrid::Rgb(221, 221, 221);

// Calls back on the events of the watched object, and lets them pass unless
// told to keep them.
class EventHook : public QObject {
public:
    // The parent owns the hook and deletes it along with itself. The hook does nothing until the
    // caller installs it as an event filter.
    EventHook(QObject* parent, std::function<bool(QEvent*)> onEvent)
        : QObject(parent), m_onEvent(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The callback runs before the watched object sees the event; when it returns true, the
        // event stops here.
        return m_onEvent(event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent*)> m_onEvent;
};

} // namespace

// The pointer turns null by itself once the window has deleted the grid, so callers must test it.
CMSFlexGrid* CDepthShifter::Grid() const {
    return m_grid.data();
}

QLineEdit* CDepthShifter::CellEditor() const {
    return m_cellEditor.data();
}

void CDepthShifter::BuildWindow(QDialog& window) {
    window.setFixedSize(DialogUnits(0, 0, 262, 236).size());
    window.setObjectName("SensorOffsetShift");
    // The window owns the widgets made here. OnInitDialog finds several of them again by object
    // name, so a name changed here must be changed there as well.
    const auto label = [&](const char* text, QRect where, const char* name = nullptr) {
        auto* l = new QLabel(text, &window);
        l->setGeometry(where);
        if (name)
            l->setObjectName(name);
        return l;
    };
    const auto button = [&](const char* text, QRect where, const char* name, std::function<void()> onClick) {
        auto* b = new QPushButton(text, &window);
        b->setGeometry(where);
        b->setObjectName(name);
        // Enter belongs to the cell editor, never to a button.
        b->setAutoDefault(false);
        // With the window as context object the connection ends when the window does, so the
        // handler isn't called for a closed dialog.
        QObject::connect(b, &QPushButton::clicked, &window, std::move(onClick));
        return b;
    };

    label("Depth Step:", DialogUnits(10, 10, 50, 9));
    label("", DialogUnits(104, 10, 40, 9), "depthStep");
    label("", DialogUnits(148, 10, 20, 9), "depthStepUnit");
    label("General Depth Offset:", DialogUnits(10, 26, 92, 9));
    m_generalOffsetEdit = new QLineEdit(&window);
    m_generalOffsetEdit->setGeometry(DialogUnits(104, 24, 40, 12));
    m_generalOffsetEdit->setObjectName("generalOffset");
    label("", DialogUnits(148, 26, 20, 9), "generalOffsetUnit");
    m_correctionCheck = new QCheckBox("Channel Offset Correction", &window);
    m_correctionCheck->setGeometry(DialogUnits(10, 44, 120, 12));
    m_correctionCheck->setObjectName("channelOffsetCorrection");
    m_toolStringButton = button("ToolString Definition", DialogUnits(150, 42, 102, 15),
                                "toolStringDefinition", [this] { OnToolStringDefinition(); });
    m_depthsLabel = label("Channel Relative Depths:", DialogUnits(10, 62, 120, 9), "channelRelativeDepths");
    m_grid = new CMSFlexGrid(&window);
    m_grid->setGeometry(DialogUnits(10, 72, 242, 130));
    m_grid->setObjectName("grid");
    button("Generate Depth Corrected LAS", DialogUnits(10, 210, 130, 18), "generate",
           [this] { OnGenerateCorrectedLas(); });
    button("Exit", DialogUnits(192, 210, 60, 18), "exit", [this] { OnCancel(); });

    m_cellEditor = new QLineEdit(&window);
    m_cellEditor->setObjectName("cellEditor");
    m_cellEditor->hide();
    // Leaving the editor by mouse or Tab commits its text. Returning false lets the editor handle
    // the focus change itself too.
    m_editWatcher = new EventHook(m_cellEditor, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            OnCellEditKillFocus();
        return false;
    });
    m_cellEditor->installEventFilter(m_editWatcher);
    QObject::connect(m_generalOffsetEdit, &QLineEdit::editingFinished, &window,
                     [this] { OnGeneralOffsetKillFocus(); });
    QObject::connect(m_correctionCheck, &QCheckBox::clicked, &window,
                     [this] { OnChannelOffsetCorrection(); });
    QObject::connect(m_grid, &CMSFlexGrid::Click, &window, [this] { OnGridClick(); });
    // The editor is a child of the window, not of the grid, so it would stay in place while the
    // cells move under it. Scrolling therefore ends the edit.
    QObject::connect(m_grid, &CMSFlexGrid::Scroll, &window, [this] { OnCellEditKillFocus(); });
    // Enter is caught before QDialog handles it, so it can't press a button or close the dialog.
    // Both the main key and the keypad key go to OnOK.
    window.installEventFilter(new EventHook(&window, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        OnOK();
        return true;
    }));
}

bool CDepthShifter::OnInitDialog() {
    // The table is prepared before the grid is filled, because the texts, the unit and the depth
    // step shown below come from it.
    UseProgramFolder();
    PrepareTable();
    QDialog* window = Window();
    CMSFlexGrid& grid = *m_grid;
    grid.Clear();
    grid.SetCols(3);
    grid.SetRows(int(m_channels.size()) + 1);
    grid.SetColWidth(0, kNumberColumnTwips);
    grid.SetColWidth(1, kDepthColumnTwips);
    grid.SetColWidth(kDepthColumn, kDepthColumnTwips);
    grid.SetTextMatrix(0, 0, "#");
    grid.SetTextMatrix(0, 1, "Channel");

    auto* generate = window->findChild<QPushButton*>("generate");
    auto* exit = window->findChild<QPushButton*>("exit");
    // Embedded, the caller runs the writer, so the button is hidden and the remaining one reads
    // "OK": it takes the depths and ends the dialog.
    generate->setVisible(m_standalone != 0);
    exit->setText(m_standalone ? "Exit" : "OK");

    const QString unit = QString::fromStdString(m_unitText);
    grid.SetTextMatrix(0, kDepthColumn, m_unitFactor != 1.0f ? "Relative Depth [ft]" : "Relative Depth [m]");
    window->findChild<QLabel*>("depthStepUnit")->setText(unit);
    window->findChild<QLabel*>("generalOffsetUnit")->setText(unit);
    for (int col = 0; col < 3; ++col)
        grid.SetColAlignment(col, CMSFlexGrid::AlignCenterCenter);
    for (int row = 0; row < grid.GetRows(); ++row)
        grid.SetRowHeight(row, kRowTwips);
    ShowTable();
    // Comes after ShowTable because the widths follow from the texts already in the cells.
    grid.WidenColumnToText(1);
    grid.WidenColumnToText(kDepthColumn);

    // The cell position is that of the current cell, so (0, 0) is made current to be measured.
    // OpenCellEditor places the editor relative to these values.
    grid.SetCurrent(0, 0);
    m_cellLeft = grid.GetCellLeft();
    m_cellTop = grid.GetCellTop();
    m_pixelsX = grid.logicalDpiX();
    m_pixelsY = grid.logicalDpiY();
    grid.SetCurrent(1, kDepthColumn);

    // Setting the check mark from code does not emit clicked, so the handler doesn't run and the
    // enabled state has to be shown by the next call.
    m_correctionCheck->setChecked(m_channelOffsetCorrection != 0);
    ShowEnableState();
    window->findChild<QLabel*>("depthStep")->setText(QString::fromStdString(m_depthStepText));
    m_generalOffsetEdit->setText(QString::fromStdString(m_generalOffsetText));
    return true;
}

// Deleting a null pointer does nothing, so this also holds when no editor was built or it has
// already gone.
void CDepthShifter::OnDestroy() {
    // The editor goes with the window; a last focus change must not reach it.
    delete m_editWatcher.data();
}

void CDepthShifter::ShowTable() {
    // Copies from m_depthTexts to the grid, not back: a change has to be made in the texts first
    // and shown by this call. Without a window there is nothing to show.
    if (!m_grid)
        return;
    CMSFlexGrid& grid = *m_grid;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const int row = int(i) + 1;
        grid.SetTextMatrix(row, 0, numbers::Format("%i", row));
        grid.SetTextMatrix(row, 1, m_channels[i].name);
        grid.SetTextMatrix(row, kDepthColumn, i < m_depthTexts.size() ? m_depthTexts[i] : std::string());
    }
}

void CDepthShifter::ShowEnableState() {
    if (!m_grid)
        return;
    // The general offset stays usable with the correction off, because it moves the depths and not
    // the channels.
    const bool on = m_channelOffsetCorrection != 0;
    m_depthsLabel->setEnabled(on);
    m_toolStringButton->setEnabled(on);
    m_grid->setEnabled(on);
    m_grid->SetBackColor(on ? kEnabledBack : kDisabledBack);
}

void CDepthShifter::OnChannelOffsetCorrection() {
    // The depth texts are left alone, so switching the correction off and on again brings back the
    // same table. The writer checks the flag itself.
    if (m_correctionCheck)
        m_channelOffsetCorrection = m_correctionCheck->isChecked() ? 1 : 0;
    ShowEnableState();
}

void CDepthShifter::OnToolStringDefinition() {
    if (m_toolManager.DoModal(Window()) == IdOk)
        m_toolManager.SaveSessionString(m_host.Context().SessionFilePath());
    // Runs whatever the manager returned. The texts are made anew from the tool positions, so
    // typed depths and a chosen reference channel are replaced.
    ComputeRelativeDepths();
    for (size_t i = 0; i < m_channels.size() && i < m_depthTexts.size(); ++i)
        m_depthTexts[i] =
            numbers::WithoutNegativeZero(numbers::Format("%0.2f", double(m_channels[i].relativeDepth)));
    ShowTable();
}

void CDepthShifter::OnGridClick() {
    if (!m_grid || !Window())
        return;
    CMSFlexGrid& grid = *m_grid;
    const int rows = int(m_depthTexts.size());
    // A click on a channel name changes the reference instead of opening the editor. Row 0 is the
    // header and is left out by the lower limit.
    if (grid.GetMouseCol() == 1 && grid.GetMouseRow() >= 1 && grid.GetMouseRow() <= rows) {
        RebaseOn(grid.GetMouseRow());
        ShowTable();
        return;
    }
    // Only a relative depth is typed over; the header and the names stay.
    if (grid.GetCol() == kDepthColumn && grid.GetRow() >= 1 && grid.GetRow() <= rows)
        OpenCellEditor();
}

void CDepthShifter::OpenCellEditor() {
    if (!m_grid || !m_cellEditor || !Window())
        return;
    CMSFlexGrid& grid = *m_grid;
    // Remembered because the grid's current row may have changed by the time the edit is
    // committed, and the text must go to the row it was opened for.
    m_editRow = grid.GetRow();
    // The cell's place relative to cell (0, 0), laid from where cell (0, 0)
    // stands in the dialog.
    const QPoint origin = grid.mapTo(Window(), grid.CellRectPixels(0, 0).topLeft());
    // A cell 1800 twips right of cell (0, 0) lies 120 pixels from it at 96 pixels per inch; the
    // origin then turns that into a place in the window.
    const int left = CMSFlexGrid::TwipsToPixels(grid.GetCellLeft() - m_cellLeft, m_pixelsX) + origin.x();
    const int top = CMSFlexGrid::TwipsToPixels(grid.GetCellTop() - m_cellTop, m_pixelsY) + origin.y() + 4;
    const int right =
        CMSFlexGrid::TwipsToPixels(grid.GetCellLeft() - m_cellLeft + grid.GetCellWidth(), m_pixelsX) +
        origin.x() - 2;
    const int bottom =
        CMSFlexGrid::TwipsToPixels(grid.GetCellTop() - m_cellTop + grid.GetCellHeight(), m_pixelsY) +
        origin.y();
    m_cellEditor->setText(QString::fromStdString(grid.GetTextMatrix(m_editRow, kDepthColumn)));
    // The lower limit of 8 pixels keeps the editor usable when a cell is very narrow or low.
    m_cellEditor->setGeometry(left, top, std::max(right - left, 8), std::max(bottom - top, 8));
    m_cellEditor->show();
    m_cellEditor->raise();
    m_cellEditor->selectAll();
    m_cellEditor->setFocus();
}

void CDepthShifter::OnCellEditKillFocus() {
    // Hiding the editor takes its focus away and so leads back here. The flag keeps that second
    // call from committing the text just cleared.
    if (!m_cellEditor || !m_cellEditor->isVisible() || m_committing)
        return;
    m_committing = true;
    const bool accepted = CommitCellText(m_editRow, m_cellEditor->text().toStdString());
    m_cellEditor->clear();
    m_cellEditor->hide();
    // A refused value leaves the row for Enter to open again.
    if (!accepted && m_grid)
        m_grid->SetRow(std::max(m_editRow - 1, 0));
    ShowTable();
    m_committing = false;
}

void CDepthShifter::OnOK() {
    if (!m_cellEditor || !m_cellEditor->isVisible() || !m_grid)
        return;
    // The commit comes before the row is read, because a refused value moves the grid's current
    // row.
    OnCellEditKillFocus();
    CMSFlexGrid& grid = *m_grid;
    const int row = grid.GetRow();
    // With 5 channels, Enter in row 5 ends the edit and opens no other, as there is no row 6.
    if (row < int(m_depthTexts.size())) {
        grid.SetCurrent(row + 1, kDepthColumn);
        OpenCellEditor();
    }
    TakeGridDepths();
}

void CDepthShifter::OnCancel() {
    // Text still in an open editor isn't in the table yet, so it is committed before the depths
    // are taken. Both steps come before the base class ends the dialog.
    OnCellEditKillFocus();
    TakeGridDepths();
    DialogObject::OnCancel();
}

void CDepthShifter::OnGeneralOffsetKillFocus() {
    // Without a window the stored text is used as it stands. In both cases it is brought to two
    // decimals, and the edit field then shows the value the writer will use.
    if (m_generalOffsetEdit)
        m_generalOffsetText = m_generalOffsetEdit->text().toStdString();
    NormaliseGeneralOffset();
    if (m_generalOffsetEdit)
        m_generalOffsetEdit->setText(QString::fromStdString(m_generalOffsetText));
}
