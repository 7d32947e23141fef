/*
 * Carries the tool's attitude through the samples between trusted stops. ProcesarMC cuts the run
 * into movements at those stops, and ProcesarMovimiento then takes one at a time through a
 * MovementWalk, which integrates the gyro steps and leaves its results in m_sampleAttitudes and
 * the movement's record. On the way the walk is pulled onto the accelerometers and onto
 * intermediate stops, with the corrections spread back over attitudes already stored. Gyro steps
 * read their drift from one table per axis, which has to be in time order before a movement is
 * processed.
 */
#include "kestrin/Kestrin.h"

#include "kestrin/ContinuousMode.h"
#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <cmath>

using kestrin::HasRun;
using kestrin::SortByTime;
using kestrin::StopImuAttitude;

namespace {

// Entries a drift table counts; the last slot of the array only ever takes
// the appends that no longer fit.
constexpr int kDriftCapacity = CKestrin::kTableSize - 1;

// Step of the spreading of a two-sided movement's misclosure, degrees.
constexpr double kClosureSpreadStep = 0.05;

void AppendDrift(DriftEntry* table, int& count, double time, double drift) {
    if (count < 0)
        count = 0;
    // Once the table is full the count stays put, so a further append overwrites the spare slot
    // and is never read back.
    const int slot = std::min(count, kDriftCapacity);
    table[slot].time = time;
    table[slot].drift = drift;
    if (count < kDriftCapacity)
        ++count;
}

// Drift is linear between entries and held flat outside them. With entries (100 s, 0.2) and (200
// s, 0.4), 150 s gives 0.2 + 50 * 0.2 / 100 = 0.3, while 90 s gives 0.2 and 250 s gives 0.4.
double InterpolateDrift(const DriftEntry* table, int count, double time) {
    count = std::min(count, kDriftCapacity);
    if (count <= 0)
        return 0.0;
    if (time < table[0].time)
        return table[0].drift;
    // In a sorted table two entries with the same time never divide by zero: no time is both at or
    // after the first and before the second. At that very time the later entry counts.
    for (int i = 0; i + 1 < count; ++i) {
        if (time < table[i + 1].time)
            return table[i].drift + (time - table[i].time) * (table[i + 1].drift - table[i].drift) /
                                        (table[i + 1].time - table[i].time);
    }
    return table[count - 1].drift;
}

void SortDrifts(DriftEntry* table, int count) {
    SortByTime(table, std::min(count, kDriftCapacity), &DriftEntry::time);
}

// The integration of one movement: the attitude W carried sample by sample,
// the rotation of the latest gyro step and the accelerometer-check pacing.
class MovementWalk {
public:
    MovementWalk(CKestrin& k, Movimiento& movement, const MATXYZ& start)
        : m_k(k), m_mv(movement), m_w(start), m_rotation(MatrizUnitaria()) {}

    void Forward();
    void Backward();
    void Closure();
    const MATXYZ& Attitude() const { return m_w; }

private:
    const AGPAR& Sample(int j) const { return m_k.m_samples[j]; }
    void Store(int j) { m_k.m_sampleAttitudes[j] = m_w; }
    void GyroStep(int j, double dt);
    void IndexStep(int j, int h);
    void Attempt(int j, int rangeEnd);
    // Forces the accelerometers onto a known attitude and spreads the
    // correction back over the samples since the last one.
    void ClosingCorrection(const MATXYZ& target, int rangeEnd);
    const MATXYZ& EarthTurn(double dt);

    CKestrin& m_k;
    Movimiento& m_mv;
    MATXYZ m_w;
    // A clipped sample repeats the rotation of the gyro step before it; the
    // first step of a walk has none to repeat, so the walk starts at rest.
    MATXYZ m_rotation;
    // Sample from which the next correction is spread. On a backward walk it lies above the end of
    // the range.
    int m_rangeStart = 0;
    // Gyro steps since the last accelerometer attempt, and the number needed before the next one.
    int m_counter = 0;
    int m_quota = 0;
    // NAN equals nothing, so the first call of EarthTurn builds the matrix.
    double m_earthDt = NAN;
    MATXYZ m_earth{};
};

const MATXYZ& MovementWalk::EarthTurn(double dt) {
    // Samples come at a steady rate, so the earth's turn over one interval is
    // nearly always the one just built.
    if (!(dt == m_earthDt)) {
        // dt is in seconds and GiroTierra gets hours. The returned reference is to the cached
        // matrix, which a call with another dt overwrites.
        m_earth = m_k.GiroTierra(dt / 3600.0);
        m_earthDt = dt;
    }
    return m_earth;
}

// Carries the attitude over one sampling interval. On a backward walk dt is negative, so both
// rotations undo the interval and the duration is summed with that sign.
void MovementWalk::GyroStep(int j, double dt) {
    m_mv.movingSampleCount += 1;
    m_counter += 1;
    m_mv.duration += dt;
    const AGPAR& sample = Sample(j);
    const CARTXYZ drift = m_k.GetGyroDrift(sample.time);
    const double angle = m_k.ProcesarMuestra(sample, drift, dt, &m_rotation);
    // A result of -1 marks a clipped sample and is kept out of the total. Only the first one met
    // is timed, which on a backward walk is the latest in time.
    if (angle == -1.0) {
        if (!m_mv.saturated) {
            m_mv.saturated = true;
            m_mv.saturationTime = sample.time;
        }
    } else {
        m_mv.totalRotation += angle;
    }
    // The gyro rotation is about the module's own axes and so multiplies on the right; the earth's
    // turn is about fixed axes and multiplies on the left. Swapping them would turn the tool about
    // the wrong axes.
    m_w = MatxMat(EarthTurn(dt), MatxMat(m_w, m_rotation));
}

// Takes the attitude from sample h, where the walk comes from, to sample j by index angle alone.
// At either end of the run h falls outside the samples and nothing turns.
void MovementWalk::IndexStep(int j, int h) {
    if (h < 0 || h >= m_k.m_sampleCount)
        return;
    const double aj = Sample(j).indexAngle;
    const double ah = Sample(h).indexAngle;
    // The module turns inside the housing while the tool stands still.
    if (aj != ah)
        m_w = m_k.HOUSINGaIMU(m_k.AjustePOSenMAT(aj, ah, m_k.IMUaHOUSING(m_w)));
}

// Tries a correction once enough gyro steps have gathered. A failed check also restarts the count
// and the range, so a later correction does not reach back past this sample.
void MovementWalk::Attempt(int j, int rangeEnd) {
    if (m_counter < m_quota || !m_k.m_acelCorrection)
        return;
    CARTXYZ v;
    if (m_k.VerificarAcelerometros(j, &m_w, &v)) {
        if (m_mv.kind == 0 && m_k.m_debugOn && m_k.m_debugFile != nullptr)
            std::fprintf(m_k.m_debugFile, "  AcelCorr: Tiempo: %8.2f  Correccion: %8.2f  Desde:  %8.2f \n",
                         Sample(j).time, Vnorma(v), Sample(m_rangeStart).time);
        m_k.AplicarCorreccion(m_rangeStart, rangeEnd, v, m_k.m_acelStepMinCorrection);
        m_mv.correctionCount += 1;
    }
    m_rangeStart = j;
    m_counter = 0;
}

void MovementWalk::ClosingCorrection(const MATXYZ& target, int rangeEnd) {
    CARTXYZ v;
    MATXYZ c;
    m_k.ForzarAcelerometros(m_w, target, 180.0, &v, &c);
    // The walk itself must take the correction too, or it would go on from the uncorrected
    // attitude and Closure would measure the error just removed.
    m_w = MatxMat(c, m_w);
    m_k.AplicarCorreccion(m_rangeStart, rangeEnd, v, m_k.m_acelStepMinCorrection);
    m_mv.correctionCount += 1;
}

// Walks up to lastIndex in segments divided by the intermediate stops. A moving sample's attitude
// is stored before its step, since the step leads to sample j + 1; that sample must exist, so
// lastIndex may be n - 2 at most.
void MovementWalk::Forward() {
    const int n = m_k.m_sampleCount;
    int cur = m_mv.firstIndex;
    m_rangeStart = cur;
    for (;;) {
        const int p = m_k.EncontrarPStopSiguiente(cur, m_mv.lastIndex);
        const int end = p >= 0 ? m_k.m_stops[p].startIndex - 1 : m_mv.lastIndex;
        // After the last intermediate stop of a run's tail the final sample
        // keeps the integrated attitude, so the spreading stops short of it.
        const bool tailSegment = m_mv.kind == 2 && p < 0;
        m_quota = m_k.CalculaCuentasAcelCorr(cur, end);
        m_counter = 0;
        for (int j = cur; j <= end; ++j) {
            Store(j);
            if (Sample(j).stopMark)
                IndexStep(j, j - 1);
            else
                GyroStep(j, Sample(j + 1).time - Sample(j).time);
            Attempt(j, tailSegment ? j - 1 : j);
        }
        if (p < 0)
            break;
        const PARADA& stop = m_k.m_stops[p];
        // With no gyro step since the last attempt there is nothing new to correct.
        if (m_counter > 0 && m_k.m_acelCorrection)
            ClosingCorrection(StopImuAttitude(m_k, stop, Sample(stop.startIndex).indexAngle),
                              stop.startIndex);
        const int stopEnd = std::min(stop.endIndex, n - 1);
        for (int j = stop.startIndex; j <= stopEnd; ++j) {
            IndexStep(j, j - 1);
            Store(j);
        }
        // A stop whose end lies before its start must still move the walk on.
        cur = std::max(stop.startIndex, stop.endIndex) + 1;
    }
}

// Mirror of Forward, from the known end attitude down to sample 0. The step at j leads from j + 1
// to j with the same sample's rates that Forward uses for that interval, so here the attitude is
// stored after the step and the check.
void MovementWalk::Backward() {
    int cur = m_mv.lastIndex;
    m_rangeStart = cur + 1;
    for (;;) {
        const int p = m_k.EncontrarPStopAnterior(0, cur);
        const int end = p >= 0 ? m_k.m_stops[p].endIndex + 1 : 0;
        m_quota = m_k.CalculaCuentasAcelCorr(end, cur);
        m_counter = 0;
        for (int j = cur; j >= end; --j) {
            if (Sample(j).stopMark)
                IndexStep(j, j + 1);
            else
                GyroStep(j, Sample(j).time - Sample(j + 1).time);
            Attempt(j, j);
            Store(j);
        }
        if (p < 0)
            break;
        const PARADA& stop = m_k.m_stops[p];
        const int stopEnd = std::min(stop.endIndex, m_k.m_sampleCount - 1);
        // This walk enters the stop at its end, so the target is taken with the index angle there
        // and not at the start.
        if (m_counter > 0 && m_k.m_acelCorrection)
            ClosingCorrection(StopImuAttitude(m_k, stop, Sample(stopEnd).indexAngle), stopEnd);
        for (int j = stopEnd; j >= stop.startIndex; --j) {
            IndexStep(j, j + 1);
            Store(j);
        }
        cur = std::min(stop.startIndex, stop.endIndex) - 1;
    }
}

// Compares the walked attitude with the known one at the end stop. It needs Forward's final
// attitude and step count, so it must follow it.
void MovementWalk::Closure() {
    const MATXYZ& e = m_mv.endAttitude;
    const int endIndex = m_mv.lastIndex + 1;
    if (m_counter > 0 && m_k.m_acelCorrection)
        ClosingCorrection(e, endIndex);
    const CARTXYZ m = MM2W(m_w, e);
    m_mv.closureAngle = Vnorma(m);
    // Angle between the two tool axes only. An error of 2 degrees purely about the tool axis gives
    // a closureAngle of 2 but an axisClosure of 0.
    m_mv.axisClosure =
        kestrin::ClampedAcos(m_w.m02 * e.m02 + m_w.m12 * e.m12 + m_w.m22 * e.m22) * 180.0 / kestrin::kPi;
    m_mv.durationMinutes = m_mv.duration / 60.0;
    // Without a moving sample no time passed: there is no rate to give.
    m_mv.closureRate = m_mv.durationMinutes != 0.0 ? m_mv.closureAngle / m_mv.durationMinutes : -1.0;
    // A perfect closure scores 100, and longer movements are allowed more error. 3 degrees after 1
    // minute give 100 / (1 + 3 / 3 / 2) = 66.7. The added minute keeps the divisor from being
    // zero.
    m_mv.closureQuality = 100.0 / (1.0 + m_mv.closureAngle / 3.0 / (m_mv.durationMinutes + 1.0));
    if (m_k.m_matchNsStations)
        m_k.AplicarCorreccionACI(m_mv.firstIndex, endIndex, m, kClosureSpreadStep);
    // Written last, so the end sample holds the stop's attitude exactly whatever the spreading
    // left there.
    m_k.m_sampleAttitudes[endIndex] = e;
}

// A trusted stop's attitude in the module frame at one of its samples.
MATXYZ StopAttitudeAt(const CKestrin& k, const PARADA& stop, int sampleIndex) {
    return StopImuAttitude(k, stop, k.m_samples[sampleIndex].indexAngle);
}

} // namespace

// Gives -1 without trusted stops and 0 otherwise, even when there is no run. Three stops with
// samples on both sides make four movements, of kinds 1, 0, 0 and 2. m_stopListA has to be in time
// order, as neighbours in it bound a movement.
int CKestrin::ProcesarMC() {
    m_movementCount = 0;
    if (m_stopListACount <= 0)
        return -1;
    if (!HasRun(*this))
        return 0;

    const int n = m_sampleCount;
    // 1000 trusted stops with samples on both sides would need one movement
    // more than the table holds; the one that does not fit is left out.
    auto next = [this]() -> Movimiento* {
        // The slot is handed out uncleared, so each branch below must set the times and attitudes
        // its kind needs.
        return m_movementCount < kTableSize ? &m_movements[m_movementCount++] : nullptr;
    };

    const PARADA& first = m_stops[m_stopListA[0]];
    if (first.startIndex > 0) {
        if (Movimiento* mv = next()) {
            mv->kind = 1;
            mv->startTime = m_samples[0].time;
            mv->endTime = first.startTime;
            mv->endStop = first;
            mv->endAttitude = StopAttitudeAt(*this, first, first.startIndex);
        }
    }
    for (int i = 0; i + 1 < m_stopListACount; ++i) {
        const PARADA& a = m_stops[m_stopListA[i]];
        const PARADA& b = m_stops[m_stopListA[i + 1]];
        if (Movimiento* mv = next()) {
            mv->kind = 0;
            mv->startTime = a.endTime;
            mv->endTime = b.startTime;
            mv->startStop = a;
            mv->endStop = b;
            // The module may have turned during a stop, so a movement starts from the attitude at
            // the stop's last sample and ends at the one at the next stop's first.
            mv->startAttitude = StopAttitudeAt(*this, a, a.endIndex);
            mv->endAttitude = StopAttitudeAt(*this, b, b.startIndex);
        }
    }
    const PARADA& last = m_stops[m_stopListA[m_stopListACount - 1]];
    if (last.endIndex < n - 1) {
        if (Movimiento* mv = next()) {
            mv->kind = 2;
            mv->startTime = last.endTime;
            mv->endTime = m_samples[n - 1].time;
            mv->startStop = last;
            mv->startAttitude = StopAttitudeAt(*this, last, last.endIndex);
        }
    }

    for (int k = 0; k < m_movementCount; ++k)
        ProcesarMovimiento(k);
    return 0;
}

int CKestrin::ProcesarMovimiento(int k) {
    if (k < 0 || k >= m_movementCount || k >= kTableSize || !HasRun(*this))
        return -1;

    // Works on a copy that is stored back after the walk; the totals start from zero so that a
    // movement can be processed again.
    Movimiento mv = m_movements[k];
    mv.totalRotation = 0.0;
    mv.saturationTime = -1.0;
    mv.duration = 0.0;
    mv.correctionCount = 0;
    mv.movingSampleCount = 0;
    mv.saturated = false;
    m_accumulatedRotation = 0.0;

    const int n = m_sampleCount;
    const bool debug = m_debugOn && m_debugFile != nullptr;
    switch (mv.kind) {
    case 0:
        // The stops' own samples stay out: a stop ending at sample 100 and the next starting at
        // 250 give 101 to 249, which is 149 samples.
        mv.firstIndex = BuscarIndex(mv.startTime) + 1;
        mv.lastIndex = BuscarIndex(mv.endTime) - 1;
        if (debug)
            std::fprintf(m_debugFile, "Mov BILAT: Tiempo: %8.2f  hasta  %8.2f \n", mv.startTime, mv.endTime);
        break;
    case 1:
        mv.firstIndex = 0;
        mv.lastIndex = BuscarIndex(mv.endTime) - 1;
        if (debug)
            std::fprintf(m_debugFile, "Mov ATRAS: Tiempo:  hasta  %8.2f \n", mv.endTime);
        break;
    case 2:
        mv.firstIndex = BuscarIndex(mv.startTime) + 1;
        // Forward reads the time of sample j + 1, so the last step starts at n - 2.
        mv.lastIndex = n - 2;
        if (debug)
            std::fprintf(m_debugFile, "Mov AELANTE: Tiempo:  desde  %8.2f \n", mv.startTime);
        break;
    default:
        break;
    }
    mv.sampleCount = mv.lastIndex - mv.firstIndex + 1;

    if (mv.kind == 0) {
        MovementWalk walk(*this, mv, mv.startAttitude);
        walk.Forward();
        walk.Closure();
    } else if (mv.kind == 1) {
        MovementWalk walk(*this, mv, mv.endAttitude);
        walk.Backward();
    } else if (mv.kind == 2) {
        MovementWalk walk(*this, mv, mv.startAttitude);
        walk.Forward();
        // The last step leads to sample n - 1, which Forward does not store itself.
        m_sampleAttitudes[n - 1] = walk.Attitude();
    }

    mv.axialRotation = m_accumulatedRotation;
    m_movements[k] = mv;
    return 0;
}

CARTXYZ CKestrin::GetGyroDrift(double time) const {
    return CARTXYZ(InterpolateDrift(m_driftX, m_driftCountX, time),
                   InterpolateDrift(m_driftY, m_driftCountY, time),
                   InterpolateDrift(m_driftZ, m_driftCountZ, time));
}

// Entries are kept in the order given, so times that come out of order need OrdenaDrifts before
// the next lookup. Any axis but 0, 1 or 2 is ignored.
void CKestrin::SetGyroDrift(double time, double drift, int axis) {
    switch (axis) {
    case 0:
        AppendDrift(m_driftX, m_driftCountX, time, drift);
        break;
    case 1:
        AppendDrift(m_driftY, m_driftCountY, time, drift);
        break;
    case 2:
        AppendDrift(m_driftZ, m_driftCountZ, time, drift);
        break;
    default:
        break;
    }
}

// Setting the count to zero is enough: the old entries are no longer read, and the axis has zero
// drift until a new one is set.
void CKestrin::ResetDrifts(bool x, bool y, bool z) {
    if (x)
        m_driftCountX = 0;
    if (y)
        m_driftCountY = 0;
    if (z)
        m_driftCountZ = 0;
}

void CKestrin::OrdenaDrifts() {
    SortDrifts(m_driftX, m_driftCountX);
    SortDrifts(m_driftY, m_driftCountY);
    SortDrifts(m_driftZ, m_driftCountZ);
}
