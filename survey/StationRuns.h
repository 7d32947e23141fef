#pragma once

#include <span>
#include <vector>

// A run of sample rows (first and last, both included) over which a flag
// array holds one state.
struct StationRun {
    int first = 0;
    int last = 0;
    bool operator==(const StationRun&) const = default;
};

// The station search's run helpers over one flag per sample row. The lists
// grow with the log: no fixed number of runs.

// Runs of flags of 0.5 and above (a run goes on while its flags exceed 0.5).
std::vector<StationRun> FindOneRuns(std::span<const float> flags);
// Runs of flags of 0.5 and below (going on while below 0.5) that hold at
// least 77 rows, trimmed by 15 rows at each end: the tool's still runs.
std::vector<StationRun> FindStationRuns(std::span<const float> flags);
// A rotor turn inside a stop must not split it: for each turn whose motion
// flags 150 rows before and 150 rows after are both still, the flags from
// the first to the row before the second are cleared. `pad` is not used.
// Always 1.
int ClearBridgedRuns(std::span<float> flags, int pad, std::span<const StationRun> turns);
// Removes run `index`; the new count (unchanged when index is past the end).
int RemoveRun(int index, std::vector<StationRun>& runs);
