#pragma once

#include "survey/StationCells.h"
#include "survey/StationColumns.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class VornSurvey;

// What the station table reads of one row: the interval, the depth (0 when
// the cell is empty or holds no number; metres or feet as the table shows
// them) and the stop time, seconds from the log start.
struct VornStationRow {
    float start = 0.0f;
    float end = 0.0f;
    float depth = 0.0f;
    float stopTime = 0.0f;
};

// The station table of a survey: its rows of cells, each cell a number (or a
// word) with the form the grid draws it in and its back colour, and the few
// per-station entries that travel with the stations. Rows 0 and 1 are
// headers; station k holds rows 2k (rotor position A) and 2k + 1 (position
// B); the last pair is always an empty pair kept for new entries. The grid
// of the survey window only mirrors this model.
//
// The cells' values come from the samples of the survey that owns the table;
// every station operation of the table lives here, so that the survey window
// only shows and clicks.
class VornStationTable {
public:
    static constexpr int kColumns = kStationColumnCount;
    static constexpr int kMaxStations = 1000;
    // A table without a station: the headers and the empty pair.
    static constexpr int kEmptyRows = 4;
    // Code of the warning that refuses a station past kMaxStations.
    static constexpr int kTableFullCode = 2102;

    using Color = StationColor;
    static constexpr Color kHeaderGrey = Rgb(221, 221, 221);
    static constexpr Color kWhite = Rgb(255, 255, 255);
    static constexpr Color kMarkedGrey = Rgb(187, 187, 187);
    static constexpr Color kGreen = Rgb(0, 255, 0);
    static constexpr Color kYellow = Rgb(255, 255, 0);
    static constexpr Color kRed = Rgb(255, 0, 0);
    static constexpr Color kShortOrange = Rgb(238, 178, 32);
    static constexpr Color kRotorABlue = Rgb(0, 0, 170);

    enum Column : int {
        kColNumber = 0,
        kColStart = 1,
        kColEnd = 2,
        kColDepth = 3,
        kColRateX = 4,
        kColNoiseX = 5,
        kColRateY = 6,
        kColNoiseY = 7,
        kColRotor = 8,
        kColRotorLetter = 9,
        kColStopTime = 10,
        kColInclination = 11,
        kColAzimuth = 12,
        kColQuality = 13,
    };

    explicit VornStationTable(VornSurvey& survey);
    VornStationTable(const VornStationTable&) = delete;
    VornStationTable& operator=(const VornStationTable&) = delete;

    // --- Cells ---
    int Rows() const { return int(m_grid.size()); }
    // Rows added are empty; rows taken away lose their cells.
    void SetRows(int rows);
    // Out-of-range cells read empty and ignore writes.
    const StationCell& Cell(int row, int column) const;
    // The grid's text of a cell, drawn from what the cell holds.
    std::string Text(int row, int column) const { return DrawStationCell(Cell(row, column)); }
    // A text entered into a cell, as the grid's editor or a station file
    // brings it: read once, into the number (or word) it stands for. Heading
    // rows keep their texts as words.
    void SetText(int row, int column, std::string_view text);
    // A number with its decimals, or a word (a flag, a mark), as the table's
    // own computations write them.
    void SetNumber(int row, int column, double value, int decimals);
    void SetWord(int row, int column, std::string word);
    Color Back(int row, int column) const;
    void SetBack(int row, int column, Color color);
    bool HasText(int row, int column) const { return !Cell(row, column).Empty(); }
    // The depth of a row (metres or feet as shown); false, and *depth
    // untouched, when the cell is empty or holds no number (a depth list can
    // bring any token).
    bool Depth(int row, float* depth) const;
    // A computed or typed depth (metres or feet, as the table shows them)
    // with 2 or 4 decimals; the row keeps the number that text shows, the
    // rounding every report and file has always seen.
    void SetDepth(int row, double depth, int decimals);
    // How many stations the table holds (the empty pair left out).
    int StationCount() const { return (Rows() - kEmptyRows) / 2; }

    // --- Per-station entries (station number - 1; checked) ---
    bool IsRefStation(int station) const;
    void SetRefStation(int station, bool ref);
    bool IsManualDepth(int station) const;
    void SetManualDepth(int station, bool manual);
    float RefAzimuth(int station) const;
    void SetRefAzimuth(int station, float azimuth);
    void ClearStationFlags(); // every REF and typed-depth mark off

    // --- Layout ---
    void SetupStationGrid();
    void FormatStationRows(int row);
    void FormatAllStationRows();
    // Sets the time header of columns 1 and 2 and the survey's time factor
    // and unit from the units mask and the time-format box.
    void ApplyTimeHeader(const StationTimeForm& form);
    // What each column shows, to size it by: its header cells, the texts of
    // its cells and the widest its cells can hold in the display mode of the
    // moment (kStationColumns).
    std::vector<StationColumnTexts> ColumnTexts() const;
    std::string m_strTableTimeUnit;

    // --- Queries ---
    VornStationRow GetIntervalRow(int row) const;
    bool RowHasInterval(int row) const;
    int GetStationPositions(int row) const;
    bool IsRowEmpty(int row) const;
    bool IsStationEmpty(int row) const;
    int CountStations(bool allComplete) const;

    // --- Values of the rows ---
    void UpdateRowValues(int row);
    void UpdateStationFlag(int row);
    void UpdateAllStationFlags(int unused = 0);
    void UpdateStationStopTimes(int row);
    void RefreshStationTable(bool applyAxis);

    // --- Row operations ---
    // Appends an empty pair for the next station; false, with a warning in
    // the messages window, once the table holds kMaxStations stations.
    bool AddStationPair();
    void SwapGridRows(int row1, int row2, int columns);
    void SwapStations(int row1, int row2);
    void ResetIntervalColours();
    void MarkIntervalCells(int row);
    // Plot highlight off and the start and end cells white.
    void RefreshPlotAndGrid(bool redraw);
    void DeleteStation(int row);
    void RemoveEmptyStations();
    void CompactStationTable();
    void TrimIntervalsAtNoise(int row);
    float FindIntervalEnd(float start);
    bool ShortenIntervalEnd(float* start, float* end);

    // --- Editing ---
    // Sorts the stations by column 1, 2 or 3 of their A rows (the B row's
    // when the A cell is empty); stations without a key sink to the end.
    void SortStations(int column);
    void ToggleStationFlag(int row);
    void DeleteInterval(int row);
    void OnClearTable();
    // The time-format box switched: every time cell rewritten.
    void OnTimeFormat(bool hms);
    // The program's units changed: the headers name the new time and depth
    // units, and every time cell shows the time it holds in the new ones.
    void OnUnitsChanged();
    // The depth typed into the cell editor over (row, 3). A text that holds
    // no number is refused (false) and leaves every cell as it was; an empty
    // one empties the depth.
    bool CommitDepthEdit(int row, std::string_view text);

    // Times into and out of cells, in the table's display mode: a time reads
    // what its text stands for, so every reader sees the time at the
    // resolution the table shows.
    void WriteGridTime(float seconds, int row, int column);
    float ReadGridTime(int row, int column) const;
    // How the time columns are shown and read at the moment.
    StationTimeForm TimeForm() const;

    // The station computation of a station (its A row): fills columns 11 to
    // 13. The assembly axis applied before a refresh that asks for it.
    std::function<void(int row)> m_disambiguateAzimuths;
    std::function<void()> m_applyAssemblyAxis;
    // Progress of the long recomputations: a range, then positions.
    std::function<void(int lo, int hi)> m_progressRange;
    std::function<void(int position)> m_progressPosition;

private:
    // One row: a rotor position of a station, or a heading.
    using Row = std::array<StationCell, kColumns>;
    static bool IsTimeColumn(int column) {
        return column == kColStart || column == kColEnd || column == kColStopTime;
    }
    // A cell's content replaced; its back colour stays.
    void Put(int row, int column, StationCell cell);
    // What one cell holds into another, its back colour left as it was.
    void CopyCell(int fromRow, int fromColumn, int toRow, int toColumn);
    bool Valid(int row, int column) const {
        return row >= 0 && row < Rows() && column >= 0 && column < kColumns;
    }
    StationCell* At(int row, int column);
    bool HasModule() const;
    void SetNoiseCell(int row, int column, double noise, float limit);
    void Progress(int position) const;
    void TrimRow(int row);
    float IntervalNoise(float start, float end) const;

    VornSurvey& m_survey;
    std::vector<Row> m_grid;
    std::array<uint8_t, kMaxStations> m_refStation{};
    std::array<uint8_t, kMaxStations> m_manualDepth{};
    std::array<float, kMaxStations> m_refAzimuth{};
};
