#pragma once

#include "datafiles/DataFileRecord.h"

#include <functional>
#include <optional>
#include <string>

class CKestrin;
class MessageSink;

// The time shift between a depth-recorder file and the tool's time data,
// which two clocks recorded. A lag L means that the depth sample at time
// t - L belongs to tool time t; lags run from T0 - D1 to T1 - D0 (the two
// records' first and last times with their offsets). Every time is looked
// up through the shared row search.

struct SynchRecords {
    const DataFileRecord* time = nullptr;
    const DataFileRecord* depth = nullptr;
    int depthTrack = -1;
    // Tool time range T0..T1 and depth range D0..D1 on the data clock.
    float t0 = 0, t1 = 0, d0 = 0, d1 = 0;
    float LagFrom() const { return t0 - d1; }
    float LagTo() const { return t1 - d0; }
};
SynchRecords MakeSynchRecords(const DataFileRecord& time, const DataFileRecord& depth, int depthTrack);

// --- By pressure: the lag whose sum of pressure x depth over the overlap
// is largest, in three stages (100 s lags at 10 s samples, then 10 s around
// the best, then 1 s). Sums are single precision; only lags with at least
// one term compete and the first of equal sums wins; a stage where no lag
// overlaps keeps -1.
struct PressureSynch {
    float stage[3] = {-1, -1, -1};
    float Lag() const { return stage[2]; }
};
// One stage: lags from lagFrom while below lagTo.
float PressureSynchStage(const SynchRecords& r, int pressureChannel, float lagFrom, float lagTo,
                         float lagStep, float sampleStep);
PressureSynch AutoSynchByPressure(const SynchRecords& r, int pressureChannel);

// --- By motion: the survey tool's accelerometer noise, classed against a
// threshold, correlated with the depth record moving (+1) or at rest (-1).
struct MotionContext {
    SynchRecords records;
    float meanSpeed = 0.1f;
};
// Best lag over lagFrom..lagTo (while below) in lagStep, samples every
// sampleStep; the score is the best sum over its term count (sums in
// double). No lag with a term: lag -1 and score -1000000.
double CorrelateMotion(const MotionContext& m, float sampleStep, float lagStep, float lagFrom, float lagTo,
                       const float* classes, float* bestLag);
// Three stages: 50 s (a range over 5000 s) or 10 s, then 10 s within 200 s
// of it, then 1 s within 20 s.
double SearchMotionLag(const MotionContext& m, float lagFrom, float lagTo, const float* classes,
                       float* bestLag);

// The multiplier rule of the motion route: thresholds x0.75, x1.5, x3 and x6
// in turn, stopping at the first score that is not better than the one
// before and keeping that one.
struct MotionTrial {
    float lag = -1;
    double score = -1000000;
};
MotionTrial ChooseMotionLag(const std::function<MotionTrial(double multiplier)>& classifyAndSearch);

// What the survey dialogs and Auto Synch call: the lag in seconds that best
// matches the object's accelerometer noise (one sample per row of the time
// record) with the depth record's motion; *score gets its score. The noise
// arrays are made and released here, on every path. An object whose samples
// do not cover the time record gives lag 0 and score -1000000.
float EstimateDepthTimeOffset(CKestrin& kestrin, const DataFileRecord& time, const DataFileRecord& depth,
                              int depthTrack, float* score);

// Auto Synch of the collection window. The pressure route when the time
// data have a pressure channel, else the motion route through the survey
// tool's computation object. Nothing while points are being picked. Without
// either channel, or on the motion route without a computation object,
// MESSAGE 147 (string 275) is shown and none is returned. Otherwise the lag
// by which the depth record is to move on the clock: the window moves it
// through the document, which tells the panes, and marks its table changed.
struct AutoSynchInputs {
    const DataFileRecord* time = nullptr;
    int pressureChannel = -1;
    int accelChannel = -1; // the "RAcelZ" channel
    const DataFileRecord* depth = nullptr;
    int depthTrack = -1;
    CKestrin* syncKestrin = nullptr;
    bool pickingPoints = false;
};
std::optional<float> RunAutoSynch(const AutoSynchInputs& in, MessageSink& messages);

// --- The two-point Synchronize: the data reference time (grid row 1,
// column 0) and the depth reference time (column 1), in seconds. An empty
// or unreadable data cell gives 509, a depth cell 510 (message boxes), and
// nothing applies. Otherwise the depth record is to move by
// (data reference - depth reference) seconds on the clock, and the window
// writes the data reference into the depth cell.
struct TwoPointResult {
    bool applied = false;
    float dataReference = 0;
    float shift = 0; // seconds
};
TwoPointResult SynchronizeTwoPoints(const std::string& dataCell, const std::string& depthCell,
                                    const std::function<std::optional<float>(const std::string&)>& parseCell,
                                    MessageSink& messages);

// --- Save Synch Depth File: with an untouched offset MESSAGE 514 (string
// 194) and nothing is written; otherwise writeSynchronized (the depth view's
// writer of the "_Synch.LAS") runs. Written: the window stops picking and
// posts ID_CLOSE_DATA_COLLECTION; AlreadySynchronized: it clears its table
// changed flag; Failed: it stays open.
enum class SaveSynchOutcome { AlreadySynchronized, Written, Failed };
SaveSynchOutcome SaveSynchDepthFile(float depthTimeOffset, const std::function<bool()>& writeSynchronized,
                                    MessageSink& messages);
