#pragma once

#include "platform/Grid.h"
#include "prompts/TimeSelector.h"
#include "survey/SurveyTimePick.h"
#include "survey/VornIgnoreIntervalsWindow.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPoint;
class QWidget;
class VornSurvey;

// The station table of a survey dialog edited with the mouse: the grid's
// click, double click, right button and scroll, the in-place depth editor,
// the time picker that fills time cells from the plots, and the
// noise-interval window. Both survey dialogs own one; the table itself is
// the survey's, and the dialog's grid only mirrors it.
class StationGridEditor {
public:
    // What the editor needs of the survey dialog that owns it.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void DisableCommands() = 0;
        virtual void EnableCommands() = 0;
        virtual void MirrorGrid() = 0;       // copies VornStationTable into the CMSFlexGrid
        virtual QWidget* DialogWindow() = 0; // parent of the cell editor, popups and the noise window
    };

    // Shows a popup menu of the items at a screen position and returns the
    // chosen item's number (1 for the first), or 0 when it was dismissed.
    using PopupMenu = std::function<int(const std::vector<std::string>& items, const QPoint& screenPosition)>;

    StationGridEditor(VornSurvey& survey, Owner& owner);
    ~StationGridEditor();
    StationGridEditor(const StationGridEditor&) = delete;
    StationGridEditor& operator=(const StationGridEditor&) = delete;

    // Connects the grid's click, double-click, right-button and scroll
    // events, and makes the cell editor in the dialog window.
    void Attach(CMSFlexGrid& grid);

    // --- Grid events ---
    void OnClickGrid();
    void OnDblClickGrid();
    // button 1 left, 2 right; x, y in twips on the grid (not used: the menu
    // opens at the pointer).
    void OnMouseDownGrid(int button, int shift, float x, float y);
    // The grid scrolled: the cell editor is committed, so it never stays
    // over a cell that moved.
    void OnGridDispid73();
    // Stores the depth typed into the cell editor and hides it; also the
    // dialog's Enter.
    void OnKillFocusCellEdit();

    // --- Dialog commands ---
    // Command 119: a picker closed. Acts only on a pick of its own picker
    // or its noise window's, so a pick made for another owner never writes
    // into the table.
    void OnTimeSelected();
    // Button 1218 "Noise Intervals".
    void OnNoiseIntervals();
    // Command 120: the noise window's Done.
    void OnIgnoreIntervalsDone();
    // Button 1192 "Clear Table" and check box 1253 "Time Format: HH:MM:SS".
    void OnClearTable();
    void OnTimeFormat(bool hms);

    // --- What the views feed a picker ---
    // A click on a plot in cursor mode: the armed picker (this editor's or
    // its noise window's) takes the time, seconds from the log start; false
    // when neither is armed.
    bool ShowSelectorValue(float seconds);
    // The text pane's cursor moved: a collecting picker follows it.
    void TextCursorTime(float seconds);

    // A time pick is under way: the table ignores clicks and popups.
    bool PickUnderWay() const;
    // The program's units changed: the open noise-interval table shows its
    // times in them, and a pick under way follows them.
    void OnUnitsChanged();

    CTimeSelector m_timeSelector;
    QPointer<QLineEdit> m_cellEdit;
    VornIgnoreIntervalsWindow m_noiseWindow;

    // The cell the editor or the picker works on, and the button of the last
    // press on the grid.
    int m_editColumn = 0;
    int m_editRow = 0;
    int m_lastMouseButton = 0;

    // The right-button menus; tests replace it.
    PopupMenu m_popupMenu;
    // Cursor start 112 and stop 113 to the views that hold data (both
    // pickers use it).
    std::function<void(int command)> m_postCursorCommand;
    // The plot's highlighted interval changed.
    std::function<void()> m_repaintPlots;

private:
    CMSFlexGrid* Grid() const { return m_grid.data(); }
    void OpenPicker(int column, int row, const std::string& text);
    void ShowDepthEditor(int row, int column, const std::string& text);
    void RightButtonMenu();
    static SurveyTimePick PickOf(const CTimeSelector& picker);
    CTimeSelector* ArmedPicker();

    VornSurvey& m_survey;
    Owner& m_owner;
    QPointer<CMSFlexGrid> m_grid;
    bool m_committing = false;
};
