#pragma once

#include "survey/StationCells.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The columns of the station table, described once: what their two header
// rows say, which cells merge, and what their cells hold, which decides the
// widest text each can show. The table writes its headers from here, the
// survey window merges and sizes its grid from here; a column is added here.

// What the cells of a column hold.
enum class StationCellKind : uint8_t {
    StationNumber, // "%i", both rows of the station
    Time,          // a time of the interval or of the stop, in the display mode of the moment
    Depth,         // "%0.4f" measured, "%0.2f" typed
    Rate,          // mean gyro rate, degrees per hour, "%0.2f"
    Noise,         // rate noise "%0.2f", or the short-interval words
    RotorAngle,    // mean rotor angle, degrees, "%0.1f"
    RotorLetter,   // "A" or "B"
    Angle,         // inclination "%0.2f" (dip: down to -90), azimuth "%0.1f"
    Quality,       // QC percent "%0.1f" or "-"; the flag "OK", "OUT", "REF"
};

// Where a header text comes from: fixed text, or the table's mode of the
// moment (time unit and display, depth unit, dip or deviation).
enum class StationHeading : uint8_t {
    Fixed,
    IntervalTime,  // "Interval Time [...]" of the time unit or display
    DepthUnit,     // "[ft]" or "[m]"
    TableTimeUnit, // the time unit's label, empty for clock texts
    Inclination,   // "DIP" or "DEVI"
};

struct StationColumn {
    // Header row 0; neighbours that spell it alike show it once across them.
    StationHeading topFrom;
    std::string_view top;
    // Header row 1.
    StationHeading secondFrom;
    std::string_view second;
    StationCellKind kind;
    // Equal cells down the column show once: the station number and the
    // station's angles, written in both of its rows.
    bool mergeDown;
};

inline constexpr int kStationColumnCount = 14;

// Every column of the station table, by its number.
inline constexpr std::array<StationColumn, kStationColumnCount> kStationColumns{{
    {StationHeading::Fixed, "", StationHeading::Fixed, "", StationCellKind::StationNumber, true},
    {StationHeading::IntervalTime, "", StationHeading::Fixed, "Start", StationCellKind::Time, false},
    {StationHeading::IntervalTime, "", StationHeading::Fixed, "End", StationCellKind::Time, false},
    {StationHeading::Fixed, "Depth", StationHeading::DepthUnit, "", StationCellKind::Depth, false},
    {StationHeading::Fixed, "RateX [degrees/hr]", StationHeading::Fixed, "Value", StationCellKind::Rate,
     false},
    {StationHeading::Fixed, "RateX [degrees/hr]", StationHeading::Fixed, "Noise", StationCellKind::Noise,
     false},
    {StationHeading::Fixed, "RateY [degrees/hr]", StationHeading::Fixed, "Value", StationCellKind::Rate,
     false},
    {StationHeading::Fixed, "RateY [degrees/hr]", StationHeading::Fixed, "Noise", StationCellKind::Noise,
     false},
    {StationHeading::Fixed, "Rotor", StationHeading::Fixed, "Pos", StationCellKind::RotorAngle, false},
    {StationHeading::Fixed, "Rotor", StationHeading::Fixed, "", StationCellKind::RotorLetter, false},
    {StationHeading::Fixed, "STOP Time", StationHeading::TableTimeUnit, "", StationCellKind::Time, false},
    {StationHeading::Inclination, "", StationHeading::Fixed, "degrees", StationCellKind::Angle, true},
    {StationHeading::Fixed, "HAZI", StationHeading::Fixed, "degrees", StationCellKind::Angle, true},
    {StationHeading::Fixed, "QUAL", StationHeading::Fixed, "%", StationCellKind::Quality, false},
}};

// The texts a column shows: its two header cells and the texts of its cells.
struct StationColumnTexts {
    std::string top;
    std::string second;
    std::vector<std::string> cells;
};

// The widest texts a column of `kind` is sized for before its own cells say
// more, in the time display of `form` for a time: a date and time, the
// short-interval words, a depth of four figures and four decimals.
std::vector<std::string> WidestStationTexts(StationCellKind kind, const StationTimeForm& form);

// Column widths in pixels for `columns`, `cellWidth` giving the width a
// column needs to paint a text whole in one of its cells (margins and grid
// line included; an empty text gives the margins): a column fits its header
// row 1 text and its cells; a header row 0 text fits the run of
// neighbouring columns that spell it alike (one merged cell), the room it
// lacks shared over that run.
std::vector<int> StationColumnWidths(const std::vector<StationColumnTexts>& columns,
                                     const std::function<int(std::string_view)>& cellWidth);
