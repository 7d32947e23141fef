/*
 * Shows the program parameters by group in a grid and lets their values be typed, imported and
 * exported. The work is done on m_params, a private copy filled when the dialog opens; typed
 * values and imports change that copy, and the application's parameters change when OnEnter copies
 * it back. FillGrid records in m_rowParam which parameter each row shows, and a typed value finds
 * its parameter through that table. An edit therefore has to be stored before the rows are filled
 * for another group. One edit box, laid over the clicked cell, serves the whole grid and stores
 * its text when it loses the focus.
 */
#include "app/ParameterEditor.h"

#include "app/VardexApp.h"
#include "platform/Grid.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/ProposedPath.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const char* const kFilter = "Vardex QDX Parameters (*.rtf)";
const char* const kCaption = "Message";
constexpr int kRowTwips = 330;
// Smallest widths, in twips (1440 to the inch). FitColumns may widen a column up to three times
// its entry here.
constexpr int kColumnTwips[4] = {2400, 2400, 1200, 800};
const char* const kHeaders[4] = {"Name", "Description", "Value", "Unit"};

// Calls back on one kind of event of the watched object, and lets it pass.
class EventHook : public QObject {
public:
    // The callback's result decides what happens to the event: true stops it at the filter, false
    // lets it go on to the watched object.
    EventHook(QObject* parent, std::function<bool(QEvent*)> onEvent)
        : QObject(parent), m_onEvent(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return m_onEvent(event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QEvent*)> m_onEvent;
};

} // namespace

CParameterEditor::CParameterEditor(CVardexApp& app)
    : DialogObject("Parameters"), m_app(app), m_context(app.context) {
    // std::array does not initialise its numbers, so the rows are marked unused before the first
    // fill.
    m_rowParam.fill(-1);
}

CMSFlexGrid* CParameterEditor::Grid() const {
    return m_grid.data();
}

QLineEdit* CParameterEditor::EditBox() const {
    return m_edit.data();
}

void CParameterEditor::CopyFromApplication() {
    m_params = m_context.m_parameters;
}

std::vector<int> CParameterEditor::ParametersOfGroup(int group) const {
    std::vector<int> indexes;
    for (int i = 0; i < kProgramParameterCount; ++i)
        if (m_params[i].m_group == group)
            indexes.push_back(i);
    return indexes;
}

void CParameterEditor::StoreTypedValue(int index, const std::string& text) {
    // Unused rows carry -1 in m_rowParam and end here without a change.
    if (index < 0 || index >= kProgramParameterCount)
        return;
    ProgramParameter& parameter = m_params[index];
    switch (parameter.m_type) {
    case PARAMETER_INTEGER:
        // The result is not needed: on failure the reader leaves the value alone, and the refilled
        // grid shows the old one again.
        parameterfile::ReadInteger(text, parameter.m_intValue);
        break;
    case PARAMETER_REAL:
        parameterfile::ReadReal(text, parameter.m_realValue);
        break;
    default:
        parameter.m_text = text;
        break;
    }
}

// --- Groups and grid ---

void CParameterEditor::OnPreviousGroup() {
    // The groups do not wrap around; at the first one the button does nothing.
    if (m_groupShown > 0) {
        --m_groupShown;
        FillGrid();
    }
}

void CParameterEditor::OnNextGroup() {
    if (m_groupShown < kGroupCount - 1) {
        ++m_groupShown;
        FillGrid();
    }
}

void CParameterEditor::SetUpGrid() {
    if (m_grid) {
        CMSFlexGrid& grid = *m_grid;
        grid.Clear();
        grid.SetCols(4);
        // A provisional number of rows for the set-up; FillGrid cuts or extends it to the group's
        // size plus the header.
        grid.SetRows(20);
        for (int col = 0; col < 4; ++col) {
            grid.SetColWidth(col, kColumnTwips[col]);
            grid.SetColAlignment(col, CMSFlexGrid::AlignCenterCenter);
            grid.SetTextMatrix(0, col, kHeaders[col]);
        }
        // Has to come before the measurements below, because it changes the column widths.
        FitColumns();
        for (int row = 0; row < grid.GetRows(); ++row)
            grid.SetRowHeight(row, kRowTwips);
        // GetCellLeft and GetCellTop report on the current cell, so cell (0, 0) is made current
        // before its place is noted. OnGridClick measures the other cells from there.
        grid.SetCurrent(0, 0);
        m_cellLeft = grid.GetCellLeft();
        m_cellTop = grid.GetCellTop();
        m_pixelsX = grid.logicalDpiX();
        m_pixelsY = grid.logicalDpiY();
    }
    FillGrid();
}

void CParameterEditor::FitColumns() {
    // The column widths were chosen for a small dialog font; a column is
    // widened to its longest text (over every group, so the widths stay put
    // when the group changes) so that no name or unit is cut off; a long
    // typed text widens its column to three times its width at most.
    CMSFlexGrid& grid = *m_grid;
    const QFontMetrics metrics(grid.font());
    // Room for two average characters, so that a text does not touch the cell's edges.
    const int padding = 2 * metrics.averageCharWidth();
    int total = 0;
    for (int col = 0; col < 4; ++col) {
        int needed = metrics.horizontalAdvance(QString::fromUtf8(kHeaders[col]));
        for (int i = 0; i < kProgramParameterCount; ++i) {
            const ProgramParameter& parameter = m_params[i];
            const std::string text = col == 0   ? parameter.m_name
                                     : col == 1 ? parameter.m_description
                                     : col == 2 ? parameterfile::FormatValue(parameter, i)
                                                : parameter.m_unit;
            needed = std::max(needed, metrics.horizontalAdvance(QString::fromStdString(text)));
        }
        const int nominal = grid.TwipsToPixelsX(kColumnTwips[col]);
        // At 96 pixels per inch a nominal 2400 twips are 160 pixels, so that column ends up
        // between 160 and 480 pixels. A longer text is cut off in the grid but stays whole in the
        // parameter.
        const int pixels = std::clamp(needed + padding, nominal, 3 * nominal);
        grid.SetColWidth(col, grid.PixelsToTwipsX(pixels) + 1);
        total += grid.columnWidth(col);
    }
    // Columns, vertical scroll bar and both frame edges together, so the four columns fit side by
    // side without scrolling sideways.
    grid.setMinimumWidth(total + grid.verticalScrollBar()->sizeHint().width() + 2 * grid.frameWidth());
}

void CParameterEditor::FillGrid() {
    const int group = std::clamp(m_groupShown, 0, kGroupCount - 1);
    const std::vector<int> rows = ParametersOfGroup(group);
    // Cleared first, because a smaller group would otherwise leave indexes of the previous one
    // behind its last row.
    m_rowParam.fill(-1);
    // Entry 0 belongs to grid row 1, below the header. If a group holds parameters 5 and 9, row 2
    // shows parameter 9 and m_rowParam[1] is 9.
    std::copy(rows.begin(), rows.end(), m_rowParam.begin());
    // Set before the test for the grid, so the title follows the group even without a window.
    SetTitle(g_parameterCategories[group]);
    if (!m_grid)
        return;
    CMSFlexGrid& grid = *m_grid;
    grid.SetRows(static_cast<int>(rows.size()) + 1);
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        const int index = rows[r - 1];
        const ProgramParameter& parameter = m_params[index];
        grid.SetRowHeight(r, kRowTwips);
        grid.SetTextMatrix(r, 0, parameter.m_name);
        grid.SetTextMatrix(r, 1, parameter.m_description);
        grid.SetTextMatrix(r, 2, parameterfile::FormatValue(parameter, index));
        grid.SetTextMatrix(r, 3, parameter.m_unit);
    }
    if (Window())
        Window()->setWindowTitle(QString::fromStdString(Title()));
}

void CParameterEditor::OnGridClick() {
    if (!m_grid || !m_edit || !Window())
        return;
    CMSFlexGrid& grid = *m_grid;
    const int row = grid.GetRow();
    const int col = grid.GetCol();
    // Leaves out the header, the columns that cannot be edited and rows without a parameter. The
    // upper limit is tested before m_rowParam is read, which keeps the index inside the array.
    if (row <= 0 || col != kValueColumn || row > kProgramParameterCount || m_rowParam[row - 1] < 0)
        return;
    // Remembered because the current cell may have moved on by the time the edit box loses the
    // focus.
    m_editRow = row;
    // The cell's place relative to cell (0, 0), laid from where cell (0, 0)
    // stands in the dialog.
    const QPoint origin = grid.mapTo(Window(), grid.CellRectPixels(0, 0).topLeft());
    // A cell 4800 twips to the right of cell (0, 0) is 4800 / 1440 * 96 = 320 pixels from it at 96
    // pixels per inch.
    const int left = CMSFlexGrid::TwipsToPixels(grid.GetCellLeft() - m_cellLeft, m_pixelsX) + origin.x();
    const int top = CMSFlexGrid::TwipsToPixels(grid.GetCellTop() - m_cellTop, m_pixelsY) + origin.y();
    const int width = CMSFlexGrid::TwipsToPixels(grid.GetCellWidth(), m_pixelsX);
    const int height = CMSFlexGrid::TwipsToPixels(grid.GetCellHeight(), m_pixelsY);

    m_edit->setText(QString::fromStdString(grid.GetTextMatrix(row, col)));
    m_edit->setGeometry(left, top, width, height);
    m_edit->show();
    m_edit->raise();
    // With the old text selected, the first character typed replaces it.
    m_edit->selectAll();
    m_edit->setFocus();
}

void CParameterEditor::OnEditKillFocus() {
    // Focus loss and scrolling both lead here, so a call with no edit open has to do nothing.
    if (!m_edit || !m_edit->isVisible() || m_committing)
        return;
    // Hiding the box and rebuilding the grid can raise further focus and scroll events. The flag
    // turns those calls away, so the text cleared below is not stored over the value just typed.
    m_committing = true;
    const std::string text = m_edit->text().toStdString();
    if (m_editRow >= 1 && m_editRow <= kProgramParameterCount)
        StoreTypedValue(m_rowParam[m_editRow - 1], text);
    m_edit->clear();
    m_edit->hide();
    // Rebuilds everything and not just the cell: the value is shown in its own format, and the
    // columns are fitted to the new text.
    SetUpGrid();
    m_committing = false;
}

// --- Ok, Enter ---

void CParameterEditor::OnEnter() {
    // Copies the values alone; name, description, unit, type and group in the application stay
    // untouched.
    for (int i = 0; i < kProgramParameterCount; ++i) {
        m_context.m_parameters[i].m_realValue = m_params[i].m_realValue;
        m_context.m_parameters[i].m_intValue = m_params[i].m_intValue;
        m_context.m_parameters[i].m_text = m_params[i].m_text;
    }
}

// Not to be confused with OnOK, which differs only in case: this one belongs to the "Ok" button,
// while OnOK is the dialog's default action and just calls OnEnter.
void CParameterEditor::OnOk() {
    // Must come first: the two calls below work on the application's parameters and do not see the
    // private copy.
    OnEnter();
    m_context.SaveAllParameters();
    m_app.ApplyParameters();
    EndDialog(IdOk);
}

// --- Export and import ---

std::string CParameterEditor::AskExportPath(const std::string& filter, const std::string& nameSuffix) {
    return Ui().GetSaveFileName("Save As",
                                proposedpath::Join(m_context.m_outputFolder,
                                                   "VardexQDX_Parameters" + nameSuffix,
                                                   m_context.m_lastUserFolder),
                                filter, proposedpath::FilterExtension(filter));
}

void CParameterEditor::OnExport() {
    const std::string path = AskExportPath(kFilter, "");
    if (path.empty())
        return;
    OutputFile file;
    // The first step that fails ends the chain, and all three failures share one message. The
    // exported values are those of the copy, including changes not yet taken over with Ok or
    // Enter.
    if (!file.Open(path) || !file.Write(parameterfile::ExportText(m_params, m_context.m_versionText)) ||
        !file.Finish()) {
        m_app.m_messages.PostError(554, kCouldNotOpenFile, ": " + path + " (" + file.Failure() + ")");
        return;
    }
    // Remembered after a successful export only; a failed one keeps the previous folder.
    m_context.m_outputFolder = proposedpath::FolderOf(path);
}

void CParameterEditor::OnImport() {
    const std::string path = Ui().GetOpenFileName("Open", m_context.m_outputFolder, kFilter);
    if (path.empty())
        return;
    CMessagesWindow& messages = m_app.m_messages;
    // Reads straight into the private copy, so Cancel still drops an import.
    const parameterfile::ImportResult result = parameterfile::Import(path, m_params);
    if (result.status == parameterfile::ImportStatus::NotOpened) {
        messages.PostError(173, kCouldNotOpenFile, inputfile::Said(path, result.failure));
        return;
    }
    // The file could be read, so its folder is kept even if the contents are rejected below.
    m_context.m_outputFolder = proposedpath::FolderOf(path);
    switch (result.status) {
    case parameterfile::ImportStatus::NotParameterFile:
        messages.PostError(174, kNotAParameterDefinition);
        return;
    case parameterfile::ImportStatus::UnsupportedVersion:
        messages.PostError(175, kParameterVersionNotSupported);
        return;
    default:
        break;
    }
    if (!result.skippedLines.empty()) {
        // Lines that are no entries are left out; the operator learns which.
        std::string lines;
        for (int line : result.skippedLines)
            lines += (lines.empty() ? "" : ", ") + std::to_string(line);
        messages.PostError(174, kNotAParameterDefinition, " (lines skipped: " + lines + ")");
    }
    SetUpGrid();
}

// --- Window ---

void CParameterEditor::BuildWindow(QDialog& window) {
    auto* layout = new QVBoxLayout(&window);
    m_grid = new CMSFlexGrid(&window);
    // 6800 twips is the sum of the nominal column widths, and 330 * 14 is the height of fourteen
    // rows of kRowTwips. FitColumns later sets a minimum width of its own.
    m_grid->setMinimumSize(m_grid->TwipsToPixelsX(6800) + 24, m_grid->TwipsToPixelsY(330 * 14));
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout();
    auto addButton = [&](const char* text, std::function<void()> onClick) {
        auto* button = new QPushButton(text, &window);
        QObject::connect(button, &QPushButton::clicked, &window, std::move(onClick));
        buttons->addWidget(button);
        return button;
    };
    addButton("<<", [this] { OnPreviousGroup(); });
    addButton(">>", [this] { OnNextGroup(); });
    buttons->addStretch();
    addButton("Export", [this] { OnExport(); });
    addButton("Import", [this] { OnImport(); });
    addButton("Ok", [this] { OnOk(); });
    addButton("Cancel", [this] { OnCancel(); });
    layout->addLayout(buttons);

    // Left out of the layout on purpose of placement: OnGridClick sets its geometry, which a
    // layout would overrule.
    m_edit = new QLineEdit(&window);
    m_edit->hide();
    m_editWatcher = new EventHook(m_edit, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            OnEditKillFocus();
        // The line edit still has to handle losing the focus itself.
        return false;
    });
    m_edit->installEventFilter(m_editWatcher);
    QObject::connect(m_grid, &CMSFlexGrid::Click, &window, [this] { OnGridClick(); });
    // The grid scrolled under the edit box: the edit ends first.
    QObject::connect(m_grid, &CMSFlexGrid::Scroll, &window, [this] { OnEditKillFocus(); });

    // Enter where no button has the focus is the dialog's default action.
    window.installEventFilter(new EventHook(&window, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        OnEnter();
        // Stops the key here; otherwise QDialog would go on to click its default button.
        return true;
    }));
}

bool CParameterEditor::OnInitDialog() {
    // The grid's texts and column widths come from the copy, so it has to be filled first.
    CopyFromApplication();
    SetUpGrid();
    return true;
}

void CParameterEditor::OnDestroy() {
    // The edit box goes with the window; a last focus change must not reach it.
    delete m_editWatcher.data();
}

int RunParameterEditor(CVardexApp& app, bool dataCollectionOpen, QWidget* parent) {
    if (dataCollectionOpen) {
        app.m_messages.ShowMessage(118, kClosePointsCollection, "", kCaption);
        return 0;
    }
    // The editor and its copy live for this one run, so changes not copied back end with it.
    CParameterEditor editor(app);
    editor.m_groupShown = 0;
    return editor.DoModal(parent);
}
