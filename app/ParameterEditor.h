#pragma once

#include "app/ParameterFile.h"
#include "platform/DialogObject.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <string>
#include <vector>

class CMSFlexGrid;
class CVardexApp;
class ProgramContext;
class QLineEdit;
class QWidget;

// The parameter editor (View/Parameters): the 36 program parameters one
// group at a time in a grid, edited in place on a private copy. "Ok" writes
// the copy back, saves and applies every parameter; Enter copies it back
// without saving; Cancel drops it. Export and Import exchange the whole set
// as a text file.
class CParameterEditor : public DialogObject {
public:
    static constexpr int kGroupCount = 4;
    static constexpr int kValueColumn = 2;

    explicit CParameterEditor(CVardexApp& app);

    // Group shown: 0 General, 1 Plot, 2 VORN, 3 Merger.
    int m_groupShown = 0;
    // The private copy the editor works on.
    ProgramParameters m_params;
    // Parameter index of each grid row (row 1 is entry 0); -1 past the rows.
    std::array<int, kProgramParameterCount> m_rowParam;
    int m_editRow = 0;
    // Cell (0, 0) in twips and the screen's pixels per inch, taken when the
    // grid is set up.
    int m_cellLeft = 0;
    int m_cellTop = 0;
    int m_pixelsX = 96;
    int m_pixelsY = 96;

    // OnInitDialog's first step: the application's parameters into the copy.
    void CopyFromApplication();
    // The parameters of a group in index order.
    std::vector<int> ParametersOfGroup(int group) const;
    // Stores a typed value into m_params[index] by its type; a number that
    // does not parse leaves the value as it was.
    void StoreTypedValue(int index, const std::string& text);

    void OnPreviousGroup();
    void OnNextGroup();
    // A click on the grid: a value cell opens the edit box over it.
    void OnGridClick();
    // The edit box lost the focus: its text goes into the copy.
    void OnEditKillFocus();
    // Enter: the copy goes back to the application, neither saved nor applied.
    void OnEnter();
    // Ok: the copy goes back, every parameter is saved and applied.
    void OnOk();
    void OnExport();
    void OnImport();
    // The save-file dialog of an export, starting in the output folder with
    // the name "VardexQDX_Parameters" + nameSuffix; "" when cancelled.
    std::string AskExportPath(const std::string& filter, const std::string& nameSuffix);

    // Enter comes here (the dialog's default action).
    void OnOK() override { OnEnter(); }

    // Window parts (null while the window is closed).
    CMSFlexGrid* Grid() const;
    QLineEdit* EditBox() const;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void SetUpGrid();
    void FitColumns();
    void FillGrid();

    CVardexApp& m_app;
    // The parameters and folders the editor reads and writes.
    ProgramContext& m_context;
    bool m_committing = false;
    QPointer<CMSFlexGrid> m_grid;
    QPointer<QLineEdit> m_edit;
    QPointer<QObject> m_editWatcher;
};

// View/Parameters: runs the editor unless the data collection window is
// open (then says so instead). Returns the editor's result, or 0 when it did
// not open.
int RunParameterEditor(CVardexApp& app, bool dataCollectionOpen, QWidget* parent = nullptr);
