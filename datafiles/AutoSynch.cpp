/*
 * Finds the shift between a depth record and a tool's time record by trying lags and keeping the
 * one whose product sum is largest. MakeSynchRecords puts both records' ends on one clock, SpanFor
 * limits the samples visited for a lag, and a coarse-to-fine search narrows the window around each
 * stage's winner. The pressure route multiplies raw pressure by depth. The motion route multiplies
 * noise classes by the depth record's motion and repeats the whole search for several thresholds.
 * RunAutoSynch picks the route and only returns the lag; applying it is left to the caller.
 */
#include "datafiles/AutoSynch.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/DepthQueries.h"
#include "kestrin/Kestrin.h"
#include "platform/MessageSink.h"
#include "res/StringIds.h"

#include <algorithm>
#include <cmath>

namespace {

// The starting best sum, which a lag's sum must exceed to be taken, and also the score reported
// when no lag had a term.
constexpr float kNoBest = -1000000.0f;

// The sample times of one lag that can fall strictly inside the depth
// record: from T0 on the grid of the step, so that lags far from the
// overlap cost nothing.
struct SampleSpan {
    // The default pair is an empty range, so a loop from first to last does not run.
    int64_t first = 0;
    int64_t last = -1;
};
// With t0 = 0, t1 = 1000, d0 = 0, d1 = 300, lag 200 and step 10, the overlap is 200 to 500 and the
// span is k = 20 to 50. Rounding outwards may include samples on or just past the edges, so the
// callers still test each time against both records; here k = 20 and k = 50 are dropped.
SampleSpan SpanFor(const SynchRecords& r, float lag, float step) {
    SampleSpan s;
    // Written as negated comparisons so that a NaN step or time also gives the empty span.
    if (!(step > 0.0f) || !(r.t1 > r.t0))
        return s;
    const double lo = std::max(double(r.t0), double(r.d0) + lag);
    const double hi = std::min(double(r.t1), double(r.d1) + lag);
    if (!(hi > lo))
        return s;
    s.first = std::max<int64_t>(0, int64_t(std::floor((lo - r.t0) / step)));
    s.last = int64_t(std::ceil((hi - r.t0) / step));
    return s;
}

} // namespace

SynchRecords MakeSynchRecords(const DataFileRecord& time, const DataFileRecord& depth, int depthTrack) {
    SynchRecords r;
    r.time = &time;
    r.depth = &depth;
    r.depthTrack = depthTrack;
    r.t0 = time.firstTime + time.timeOffset;
    r.t1 = time.lastTime + time.timeOffset;
    r.d0 = depth.firstTime + depth.timeOffset;
    r.d1 = depth.lastTime + depth.timeOffset;
    return r;
}

// ---------------------------------------------------------------------------
// Pressure

float PressureSynchStage(const SynchRecords& r, int pressureChannel, float lagFrom, float lagTo,
                         float lagStep, float sampleStep) {
    // Stays -1 when no lag has a term; the next stage then searches around -1 like around any
    // other result.
    float best = -1.0f;
    float bestSum = kNoBest;
    // The lag is built up by addition, so lagStep must be positive for the loop to end.
    for (float lag = lagFrom; lag < lagTo; lag += lagStep) {
        const SampleSpan span = SpanFor(r, lag, sampleStep);
        float sum = 0.0f;
        int terms = 0;
        for (int64_t k = span.first; k <= span.last; ++k) {
            // Computed from k in double rather than by repeated addition, so that rounding does
            // not build up along a long record.
            const float t = float(double(r.t0) + double(k) * sampleStep);
            if (!(t < r.t1))
                break;
            const float at = t - lag;
            // Strict at both ends: a sample exactly on the depth record's first or last time adds
            // no term.
            if (!(r.d0 < at && at < r.d1))
                continue;
            // Channels count from 0 while column 0 of the record holds the time, hence the + 1.
            sum += ValueAtTime(*r.time, t, pressureChannel + 1) *
                   depthdata::DepthAtTime(*r.depth, r.depthTrack, at);
            ++terms;
        }
        if (terms > 0 && sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Each later window reaches two coarse steps to either side of the last winner. If the first stage
// gives 1300, the second tries 1100 to 1490 by 10; if that gives 1340, the third tries 1320 to
// 1359 by 1.
PressureSynch AutoSynchByPressure(const SynchRecords& r, int pressureChannel) {
    PressureSynch s;
    s.stage[0] = PressureSynchStage(r, pressureChannel, r.LagFrom(), r.LagTo(), 100.0f, 10.0f);
    s.stage[1] =
        PressureSynchStage(r, pressureChannel, s.stage[0] - 200.0f, s.stage[0] + 200.0f, 10.0f, 10.0f);
    s.stage[2] = PressureSynchStage(r, pressureChannel, s.stage[1] - 20.0f, s.stage[1] + 20.0f, 1.0f, 1.0f);
    return s;
}

// ---------------------------------------------------------------------------
// Motion

double CorrelateMotion(const MotionContext& m, float sampleStep, float lagStep, float lagFrom, float lagTo,
                       const float* classes, float* bestLag) {
    const SynchRecords& r = m.records;
    double bestSum = kNoBest;
    int bestTerms = 0;
    float best = -1.0f;
    for (float lag = lagFrom; lag < lagTo; lag += lagStep) {
        const SampleSpan span = SpanFor(r, lag, sampleStep);
        double sum = 0.0;
        int terms = 0;
        for (int64_t k = span.first; k <= span.last; ++k) {
            const float t = float(double(r.t0) + double(k) * sampleStep);
            if (!(t < r.t1))
                break;
            const float at = t - lag;
            if (!(r.d0 < at && at < r.d1))
                continue;
            sum += double(InterpolateArrayAtTime(*r.time, t, classes)) *
                   depthdata::MotionAtTime(*r.depth, r.depthTrack, m.meanSpeed, at);
            ++terms;
        }
        // Lags compete by their whole sum, not by their mean, so a long overlap can beat a short
        // one that matches better per sample.
        if (terms > 0 && sum > bestSum) {
            bestSum = sum;
            bestTerms = terms;
            best = lag;
        }
    }
    *bestLag = best;
    // Dividing by the term count makes scores comparable between classifications: a sum of 450
    // over 500 terms gives 0.9.
    return bestTerms > 0 ? bestSum / bestTerms : double(kNoBest);
}

double SearchMotionLag(const MotionContext& m, float lagFrom, float lagTo, const float* classes,
                       float* bestLag) {
    // Used for both the lags and the samples: a range of 6000 s is searched by 50 s, one of 4000 s
    // by 10 s.
    const float step = lagTo - lagFrom > 5000.0f ? 50.0f : 10.0f;
    float best1 = -1.0f;
    // Only the lag of the first two passes is used; the score returned is that of the last pass
    // alone.
    CorrelateMotion(m, step, step, lagFrom, lagTo, classes, &best1);
    float best2 = -1.0f;
    CorrelateMotion(m, 10.0f, 10.0f, best1 - 200.0f, best1 + 200.0f, classes, &best2);
    return CorrelateMotion(m, 1.0f, 1.0f, best2 - 20.0f, best2 + 20.0f, classes, bestLag);
}

// With scores 0.4, 0.6 and 0.5 the second trial is returned and x6 is not tried.
MotionTrial ChooseMotionLag(const std::function<MotionTrial(double multiplier)>& classifyAndSearch) {
    MotionTrial previous = classifyAndSearch(0.75);
    for (const double multiplier : {1.5, 3.0, 6.0}) {
        const MotionTrial next = classifyAndSearch(multiplier);
        // The negated test also stops on a NaN score.
        if (!(next.score > previous.score))
            return previous;
        previous = next;
    }
    return previous;
}

float EstimateDepthTimeOffset(CKestrin& kestrin, const DataFileRecord& time, const DataFileRecord& depth,
                              int depthTrack, float* score) {
    // The noise arrays belong to this call alone: released on every path.
    struct Release {
        // Declared before the arrays are made, so that its destructor covers the early return
        // below as well.
        CKestrin& k;
        ~Release() { k.LiberarAcelMem(); }
    } release{kestrin};
    MotionContext m;
    m.records = MakeSynchRecords(time, depth, depthTrack);
    m.meanSpeed = depthdata::ComputeMeanSpeed(depth, depthTrack).meanSpeed;
    kestrin.CanalRuidoAcels(30);
    // The classes are read by time row: an object with fewer samples than
    // the time data has rows would be read past its end.
    if (kestrin.m_acelNoiseClass == nullptr || kestrin.m_samples == nullptr ||
        kestrin.m_sampleCount < time.rowCount) {
        *score = kNoBest;
        return 0.0f;
    }
    // With a threshold of 0.02 the base is 3, and the four trials classify at 2.25, 4.5, 9 and 18.
    const double base = kestrin.EncontrarUmbralAcel() * 100.0 * 1.5;
    const MotionTrial chosen = ChooseMotionLag([&](double multiplier) {
        // Must come before the search, which reads the classes this call sets for the current
        // threshold.
        kestrin.ClasificarAcelRuido(base * multiplier);
        MotionTrial trial;
        trial.score =
            SearchMotionLag(m, m.records.LagFrom(), m.records.LagTo(), kestrin.m_acelNoiseClass, &trial.lag);
        return trial;
    });
    *score = float(chosen.score);
    return chosen.lag;
}

// ---------------------------------------------------------------------------
// The collection window's actions

std::optional<float> RunAutoSynch(const AutoSynchInputs& in, MessageSink& messages) {
    const auto refuse = [&] {
        messages.ShowMessage(147, kAutoSynchNeedsChannel, {}, "Message");
        return std::nullopt;
    };
    if (in.pressureChannel < 0 && in.accelChannel < 0)
        return refuse();
    if (in.pickingPoints || !in.time || !in.depth)
        return std::nullopt;
    float lag = 0.0f;
    // Pressure wins when both channels exist; the acceleration channel's number is only tested for
    // presence.
    if (in.pressureChannel >= 0) {
        lag = AutoSynchByPressure(MakeSynchRecords(*in.time, *in.depth, in.depthTrack), in.pressureChannel)
                  .Lag();
    } else {
        if (!in.syncKestrin)
            return refuse();
        float score = 0.0f;
        lag = EstimateDepthTimeOffset(*in.syncKestrin, *in.time, *in.depth, in.depthTrack, &score);
    }
    return lag;
}

TwoPointResult SynchronizeTwoPoints(const std::string& dataCell, const std::string& depthCell,
                                    const std::function<std::optional<float>(const std::string&)>& parseCell,
                                    MessageSink& messages) {
    // The data cell is parsed first, so when both cells are unreadable only its message is shown.
    // References of 1500 and 1200 give a shift of +300.
    TwoPointResult result;
    const std::optional<float> dataTime = parseCell(dataCell);
    if (!dataTime) {
        messages.ShowMessage(509, kDataReferenceTimeMissing, {}, "Message");
        return result;
    }
    const std::optional<float> depthTime = parseCell(depthCell);
    if (!depthTime) {
        messages.ShowMessage(510, kDepthReferenceTimeMissing, {}, "Message");
        return result;
    }
    result.shift = *dataTime - *depthTime;
    result.applied = true;
    result.dataReference = *dataTime;
    return result;
}

SaveSynchOutcome SaveSynchDepthFile(float depthTimeOffset, const std::function<bool()>& writeSynchronized,
                                    MessageSink& messages) {
    // An exact comparison: any offset other than zero, however small, leads to a write.
    if (depthTimeOffset == 0.0f) {
        messages.ShowMessage(514, kFilesAlreadySynchronized, {}, "Message");
        return SaveSynchOutcome::AlreadySynchronized;
    }
    return writeSynchronized() ? SaveSynchOutcome::Written : SaveSynchOutcome::Failed;
}
