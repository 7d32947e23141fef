#pragma once

#include "kestrin/Kestrin.h"
#include "survey/SampleStatistics.h"
#include "survey/StationRuns.h"
#include "survey/VornSearchParam.h"
#include "survey/VornStationTable.h"
#include "survey/VornSurvey.h"

#include <span>
#include <vector>

struct DataFileRecord;

// Find Stations without the rest of the survey: the still runs of the loaded
// log become station pairs of the table, one quiet interval per rotor
// position, and the refinement then moves each interval's ends to where the
// gyros are quietest. It holds only references to what the survey owns; the
// survey builds one for each search (VornSurvey::MakeStationSearch), so the
// settings and the table are read as they are when it runs.
class StationSearch {
public:
    // A quiet interval of a still run (seconds from the log start) and its
    // mean rotor angle (degrees).
    struct QuietInterval {
        double start = 0.0;
        double end = 0.0;
        double rotor = 0.0;
    };

    // log: the time view's matrix; noise: the rows its statistics leave out
    // (none for the VORN-M); rotorColumn: the matrix column of the rotor
    // angle; depth: the depth record, null when none is loaded; gyroGain
    // and gapNoiseLimit (deg/h): the quiet-gap test of MergeQuietGaps.
    StationSearch(const DataFileRecord& log, std::span<const NoiseInterval> noise, VornKind kind,
                  int rotorColumn, const SurveySearchSettings& settings, const SurveyOptionFlags& options,
                  const DataFileRecord* depth, const CARTXYZ& gyroGain, double gapNoiseLimit,
                  VornStationTable& table);

    // Appends a station for every still run of the log (the table is not
    // cleared first); false, and nothing done, for a log without rows.
    bool SearchStations();
    // Drops the runs too short or outside the search interval; the count.
    int FilterStationRuns(std::vector<StationRun>& runs) const;
    // Joins neighbouring runs whose gap is quiet on the gyros; the count.
    int MergeQuietGaps(std::vector<StationRun>& runs) const;
    // Quiet intervals of at least minTime inside [t0, t1], appended to
    // candidates; their count. A minimum time of 0 or less finds none.
    int FindQuietIntervals(float t0, float t1, float minTime, float noiseLimit,
                           std::vector<QuietInterval>& candidates) const;
    // Moves every interval's ends to where the gyro noise per square root of
    // its duration is least.
    void RefineIntervals();

private:
    bool IsVornM() const { return m_kind == VornKind::VornM; }
    // The A and B intervals of the station pair at row r from the run's
    // candidates, the run's stop times [t0, t1], and the pair's cells.
    void WriteStationPair(int r, float t0, float t1, const std::vector<QuietInterval>& candidates);
    // The end of the quiet window [cur, e] moved later a second at a time,
    // up to `forward`, until the gyros reach noiseLimit; the end reached.
    float ExtendQuietEnd(float cur, float e, float forward, float noiseLimit) const;
    // Its start moved earlier the same way, down to `backward`; the start
    // reached (cur when it lies at or before backward).
    float ExtendQuietStart(float cur, float e, float backward, float noiseLimit) const;
    double ChannelNoise(int column, double t0, double t1) const;
    float TimeOf(int row) const;
    int RowAt(float time) const;

    const DataFileRecord& m_log;
    std::span<const NoiseInterval> m_noise;
    VornKind m_kind;
    int m_rotorColumn;
    const SurveySearchSettings& m_search;
    const SurveyOptionFlags& m_opt;
    const DataFileRecord* m_depth;
    const CARTXYZ& m_gyroGain;
    double m_gapNoiseLimit;
    VornStationTable& m_table;
};
