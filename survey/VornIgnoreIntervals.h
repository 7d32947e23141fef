#pragma once

#include "survey/SampleStatistics.h"
#include "survey/SurveyTimePick.h"
#include "toolmodel/UnitTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class VornSurvey;

// The noise-interval dialog's state: the intervals being edited as a table of
// texts (row 0 the headings, one row per interval, an empty last row for
// adding), the search for short noise bursts, and the hand-back of the list
// to the survey that opened it. Its window only mirrors the table.
class CVornIgnoreIntervals {
public:
    static constexpr int kMaxIntervals = 100;
    static constexpr int kNoneFoundCode = 607;
    static constexpr int kListFullCode = 608;

    explicit CVornIgnoreIntervals(VornSurvey& owner) : m_owner(owner) {}

    // --- The table: columns 0 number, 1 start, 2 end ---
    int Rows() const { return int(m_cells.size()); }
    const std::string& Text(int row, int column) const;
    void SetText(int row, int column, std::string text);

    // Headings by the display mode, every interval in its row, the window
    // edit from the search window.
    void FillTable();
    // Rows without start and end removed, the rest renumbered.
    void CompactTable();
    // Done: the filled rows (at most 100) become the list, which goes back
    // to the owner.
    void OnDone();
    // The headings and one empty row; the list stays until Done.
    void OnClearTable();
    // Ascending by column 1 or 2; rows with an empty cell there go first.
    void SortByColumn(int column);
    // A double click on an interval's number: the row removed.
    void DeleteRow(int row);
    // A click on a start or end cell: a row added when it is the empty
    // last one; the cell becomes the one the picker edits. False for cells
    // that are not times.
    bool BeginEdit(int row, int column);
    // The picker's result into the edited cell.
    void OnTimePicked(const SurveyTimePick& pick);
    // The search for short noise bursts, its finds appended to the table;
    // WARNING 607 when it finds none.
    void OnFindShortNoise();
    // Fills m_intervals with the bursts of the log (at most 100, with one
    // warning when more were there).
    void FindShortNoiseIntervals();

    // The text of a time in the display mode the cells are written in, and
    // the time a cell text stands for in it.
    std::string CellText(float seconds) const;
    float CellSeconds(const std::string& text) const;
    // The program's units changed while the dialog is open: the headings
    // name the new time unit and every time shows in it, its seconds kept.
    void OnUnitsChanged();

    float m_shortNoiseTime = 5.0f;
    std::vector<NoiseInterval> m_intervals;
    float m_noiseWindowEdit = 30.0f;
    // The form the time cells are written in: the program's time unit, and
    // whether times show as dates, when the table was last filled.
    TimeUnit m_timeUnit{};
    bool m_dateTime = false;
    bool m_noiseDialogOpen = false;
    int m_editColumn = 0;
    int m_editRow = 0;
    bool m_pickerArmed = false;

private:
    std::array<std::string, 3> Headings() const;
    void AddEmptyRow();
    void AppendInterval(const NoiseInterval& interval);

    VornSurvey& m_owner;
    std::vector<std::array<std::string, 3>> m_cells;
};
