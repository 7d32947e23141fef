#include "kestrin/Kestrin.h"

#include "kestrin/ContinuousMode.h"
#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <cmath>

using kestrin::ClampToRun;
using kestrin::HasRun;
using kestrin::SortByTime;

namespace {

// Which list a stop kind enters and which drift tables it feeds.
enum class StopList { None, A, B };

StopList ListOfKind(int kind) {
    switch (kind) {
    case 0:
    case 2:
    case 5:
        return StopList::A;
    case 1:
    case 3:
    case 4:
        return StopList::B;
    default:
        return StopList::None;
    }
}

// Two-position stations measure the drift of all three gyros; a single
// position only that of the z gyro.
bool FeedsXY(int kind) {
    return kind == 0 || kind == 1 || kind == 2;
}
bool FeedsZ(int kind) {
    return ListOfKind(kind) != StopList::None;
}

} // namespace

MATXYZ kestrin::StopImuAttitude(const CKestrin& k, const PARADA& stop, double indexAngle) {
    return k.HOUSINGaIMU(k.AjustePOSenMAT(indexAngle, 0.0, k.WELLaHOUSING(Param2Matrix(stop.result.pos))));
}

int CKestrin::AgregarParada(ESTACIONout result, int kind, ESTACIONin positionA, ESTACIONin positionB,
                            double startTime, double endTime, double depth) {
    if (m_stopCount < 0 || m_stopCount >= kTableSize)
        return -1;
    PARADA& stop = m_stops[m_stopCount];
    stop.result = result;
    stop.kind = kind;
    stop.posA = positionA;
    stop.posB = positionB;
    stop.startTime = startTime;
    stop.endTime = endTime;
    stop.depth = depth;
    return ++m_stopCount;
}

void CKestrin::OrdenarTabla() {
    SortByTime(m_stops, std::clamp(m_stopCount, 0, static_cast<int>(kTableSize)), &PARADA::startTime);
}

int CKestrin::ProcesarTABLA() {
    m_driftCountX = 0;
    m_driftCountY = 0;
    m_driftCountZ = 0;
    m_stopListACount = 0;
    m_stopListBCount = 0;
    if (!HasRun(*this))
        return 0;

    OrdenarTabla();
    for (int i = 0; i < m_sampleCount; ++i)
        m_samples[i].stopMark = false;

    const int count = std::clamp(m_stopCount, 0, static_cast<int>(kTableSize));
    for (int s = 0; s < count; ++s) {
        PARADA& stop = m_stops[s];
        stop.startIndex = BuscarIndex(stop.startTime);
        stop.endIndex = BuscarIndex(stop.endTime);
        for (int j = stop.startIndex; j <= stop.endIndex; ++j)
            m_samples[j].stopMark = true;

        const StopList list = ListOfKind(stop.kind);
        if (list == StopList::A)
            m_stopListA[m_stopListACount++] = s;
        else if (list == StopList::B)
            m_stopListB[m_stopListBCount++] = s;

        const double middle = (stop.startTime + stop.endTime) * 0.5;
        if (FeedsXY(stop.kind)) {
            SetGyroDrift(middle, stop.result.gyroBias.x, 0);
            SetGyroDrift(middle, stop.result.gyroBias.y, 1);
        }
        if (FeedsZ(stop.kind))
            SetGyroDrift(middle, stop.result.gyroBias.z, 2);

        if (list != StopList::A)
            continue;
        // A trusted stop's attitude holds on its samples and on the first
        // sample after it, where the movement that leaves it starts.
        const POS_PARAM housing = Matrix2Param(WELLaHOUSING(Param2Matrix(stop.result.pos)));
        const int last = std::min(stop.endIndex + 1, m_sampleCount - 1);
        double lastAngle = NAN;
        MATXYZ imu{};
        for (int j = stop.startIndex; j <= last; ++j) {
            const double angle = m_samples[j].indexAngle;
            // The rotor rarely moves within a stop: convert once per angle.
            if (!(angle == lastAngle)) {
                imu = HOUSINGaIMU(Param2Matrix(AjustePOSenPARAM(angle, 0.0, housing)));
                lastAngle = angle;
            }
            m_sampleAttitudes[j] = imu;
        }
    }
    return 0;
}

int CKestrin::EncontrarPStopSiguiente(int a, int b) const {
    for (int i = 0; i < m_stopListBCount; ++i) {
        const int s = m_stopListB[i];
        if (m_stops[s].startIndex > a && m_stops[s].startIndex < b)
            return s;
    }
    return -1;
}

int CKestrin::EncontrarPStopAnterior(int a, int b) const {
    for (int i = m_stopListBCount - 1; i >= 0; --i) {
        const int s = m_stopListB[i];
        if (m_stops[s].startIndex > a && m_stops[s].startIndex < b)
            return s;
    }
    return -1;
}

int32_t CKestrin::BuscarIndex(double time) const {
    if (m_sampleCount <= 0 || m_samples == nullptr)
        return 0;
    const int n = m_sampleCount;
    if (time <= m_samples[0].time)
        return 0;
    if (time >= m_samples[n - 1].time)
        return n - 1;
    // The samples come in time order, so the first sample at or after the
    // time is found by halving rather than by a scan of a four-hour run.
    const AGPAR* next =
        std::partition_point(m_samples + 1, m_samples + n, [time](const AGPAR& s) { return s.time < time; });
    const int i = static_cast<int>(next - m_samples) - 1;
    if (i + 1 >= n)
        return n - 1;
    return time - m_samples[i].time < m_samples[i + 1].time - time ? i : i + 1;
}

double CKestrin::IMUPOSindex(int32_t index, POS_PARAM* attitude) const {
    if (!HasRun(*this))
        return 0.0;
    const int32_t i = ClampToRun(*this, index);
    if (attitude != nullptr)
        *attitude = Matrix2Param(m_sampleAttitudes[i]);
    return m_samples[i].time;
}

double CKestrin::HOUSINGPOSindex(int32_t index, POS_PARAM* attitude) const {
    if (!HasRun(*this))
        return 0.0;
    const int32_t i = ClampToRun(*this, index);
    if (attitude != nullptr)
        *attitude = IMUaHOUSINGPOS(Matrix2Param(m_sampleAttitudes[i]));
    return m_samples[i].time;
}

double CKestrin::WELLPOSindex(int32_t index, POS_PARAM* attitude) const {
    if (!HasRun(*this))
        return 0.0;
    const int32_t i = ClampToRun(*this, index);
    if (attitude != nullptr) {
        // The reverse of the path from the well to the module: the rotor
        // angle comes off the tool face between the housing and the well.
        const POS_PARAM housing = IMUaHOUSINGPOS(Matrix2Param(m_sampleAttitudes[i]));
        *attitude = HOUSINGaWELLPOS(AjustePOSenPARAM(0.0, m_samples[i].indexAngle, housing));
    }
    return m_samples[i].time;
}

int32_t CKestrin::IMUPOStiempo(double time, POS_PARAM* attitude) const {
    const int32_t i = BuscarIndex(time);
    IMUPOSindex(i, attitude);
    return i;
}

int32_t CKestrin::HOUSINGPOStiempo(double time, POS_PARAM* attitude) const {
    const int32_t i = BuscarIndex(time);
    HOUSINGPOSindex(i, attitude);
    return i;
}

int32_t CKestrin::WELLPOStiempo(double time, POS_PARAM* attitude) const {
    const int32_t i = BuscarIndex(time);
    WELLPOSindex(i, attitude);
    return i;
}

// Depth inference from the stops was never part of the computation; both
// entry points stay for the program that imports them.
int CKestrin::InferirProfundidad() {
    return 0;
}

int CKestrin::ProcesarProfundidad(int /*unused*/) {
    return 0;
}
