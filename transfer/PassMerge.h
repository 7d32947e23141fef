#pragma once

#include "datafiles/DataFileRecord.h"
#include "platform/CTime.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DepthShifter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MessageSink;

// The merge of the time data onto depth: every logging pass (a time interval
// in which the tool string ran between two depths) becomes one LAS file at a
// fixed depth step, every step's time found through the depth record and
// every channel interpolated at it; the file then goes through the sensor
// offset shift and gets its verification code. The collection window hands
// its grid rows and settings in; nothing here needs a window.

// The mean of values[first..last], both ends included, summed in single
// precision.
float MeanOfRange(int first, int last, const float* values);

// Fluid density from the pressure gradient of a resampled pass (single
// precision throughout): forward differences times factor x 10.1972, centred,
// both ends extrapolated, then a centred moving average of 2 x halfWindow + 1
// rows that narrows at the ends. `depth` is work space, overwritten when
// halfWindow > 0. A pass needs at least 3 rows; callers write NULL for
// shorter ones.
void ComputeDensity(int rows, int halfWindow, float factor, float* depth, const float* pressure,
                    float* density);

// The depth step of a combo selection: the metre table when the units mask
// selects Meters (0x400), else the foot table. Index outside 0..9 gives 0.
double MergeDepthStep(const DepthUnit& unit, int index);

// The sample of the depth record nearest a time (the record's times plus its
// offset; a tie keeps the earlier), with the depth track's value on that row.
// A time beyond the record takes the last row.
struct DepthSample {
    float time = 0.0f;
    float depth = 0.0f; // depth-file unit
};
DepthSample SnapToDepthSample(const DataFileRecord& depth, int depthTrack, float time);

// One row of the depth-points grid as the pass detection fills it: the two
// times (clamped into the record's stored first and last time, earlier first)
// and the depths of their nearest samples in the display unit (depthFactor x
// depth-file depth). The grid shows the times through FormatGridTime and the
// depths as "%10.3f".
struct PassGridRow {
    float startTime = 0.0f;
    float startDepth = 0.0f;
    float endTime = 0.0f;
    float endDepth = 0.0f;
};
PassGridRow AddDepthInterval(const DataFileRecord& depth, int depthTrack, double depthFactor, float timeA,
                             float timeB);
// The passes the depth record holds (none, one, or a down and an up pass), in
// the order the record gives them, as grid rows.
std::vector<PassGridRow> AddPassIntervals(const DataFileRecord& depth, int depthTrack, double depthFactor);

// Everything a merge reads besides the grid.
struct MergeContext {
    // Time data: record 0 of the time view, its channel labels ("name [unit]"),
    // its pressure channel, and the start date parts of the loaded file
    // (hour, minute, second, day, month, year - 2000).
    const DataFileRecord* timeData = nullptr;
    std::vector<std::string> timeLabels;
    int pressureChannel = -1;
    bool textData = false;       // loaded from the text layout
    bool continuousMode = false; // a continuous-mode survey LAS
    uint8_t startTimeParts[6] = {};

    // Depth data: record 0 of the depth view, its track labels and roles.
    const DataFileRecord* depthData = nullptr;
    std::vector<std::string> depthLabels;
    int depthTrack = -1;
    int tensionTrack = -1;
    int speedTrack = -1;

    // The application's display units; until set, seconds, metres and the
    // stored degrees Celsius and bar.
    DisplayUnits units{.tempLabel = "degC", .pressureLabel = "bar", .pressureFormat = "%9.2f"};
    std::string dataFilePath;
    std::string depthFilePath;
    CTime logStartTime;
    // The job header.
    std::string client, well, field;

    // The collection window's settings.
    double depthFactor = 1.0;
    bool absoluteTime = false;
    std::function<std::string(double seconds)> formatGridTime;
    std::function<float(const std::string& cell)> parseGridTime;
    bool addChannel = false;
    float densityFilter = 0.0f;
    float wellDeviation = 0.0f;

    MessageSink* messages = nullptr;
    // Stores a program parameter (5 "FixedStep", 18 "Density Filter", 19
    // "Density Channel ON") with its working copy, and saves it.
    std::function<void(int index, int value)> saveParameter;
    // The progress bar; either may be empty.
    std::function<void(int low, int high)> progressRange;
    std::function<void(int position)> progressPosition;
};

// One grid row's cells: start time, start depth, end time, end depth.
struct MergeGridRow {
    int gridRow = 0;
    std::string cells[4];
};

class PassMerger {
public:
    explicit PassMerger(const MergeContext& context) : m_ctx(context) {}

    // Writes one depth-based LAS of the interval to path: times in seconds
    // since the log start, depths in the display unit, the step from the step
    // table. False (513 posted, nothing left behind) when the rows or the
    // file cannot be written.
    bool WriteMergedLas(float startTime, float endTime, const std::string& path, float startDepth,
                        float endDepth);
    // The same file's text (CR LF line ends), kept in memory: the merge hands
    // it to the sensor offset shift without storing it. False, nothing
    // posted, when the depth range cannot be stepped.
    bool MergedLasText(float startTime, float endTime, float startDepth, float endDepth, std::string& text);

    // The merge of the grid: each row with both times becomes a pass file
    // (507), a row whose times are equal gets 516, a pass whose merged file
    // cannot be written is abandoned (513) and the next row merged; at the
    // end 508 "Data merging completed!" when every pass file was made, a
    // message that no file was made when no row named one, else one error
    // that says how many of how many failed, and parameter 5 saved. True
    // when every pass file was made. A pass takes the first free number
    // when it is stored, so two merges of one data file at once never take
    // the same one. densityEntry is the shifter's WDENS
    // channel, counted for the merge when the density column is added.
    // confirmOffsets shows the shifter's dialog (LAS data that is not
    // continuous-mode only); the merge goes on whatever it returns.
    bool Merge(const std::vector<MergeGridRow>& rows, int stepIndex, CDepthShifter& shifter,
               const std::optional<CDepthShifter::Channel>& densityEntry,
               const std::function<void()>& confirmOffsets);

    // The step the next WriteMergedLas uses (absolute; the pass direction
    // gives the sign).
    double m_step = 0.5;
    // Paths of the last up and down pass files written.
    std::string m_lastPassUpFile;
    std::string m_lastPassDownFile;

private:
    bool MergeOne(const MergeGridRow& row, CDepthShifter& shifter);

    const MergeContext& m_ctx;
};
