#include "kestrin/Kestrin.h"

#include <algorithm>

#include <climits>
#include <cmath>
#include <new>

namespace {

// An inclusive pair of sample indexes, clipped to the run.
struct Window {
    int first;
    int last;
    bool Empty() const { return first > last; }
    int Count() const { return last - first + 1; }
};

Window Clip(int i0, int i1, int sampleCount) {
    Window w{i0, i1};
    if (w.first < 0)
        w.first = 0;
    if (w.last >= sampleCount)
        w.last = sampleCount - 1;
    return w;
}

// The mean of one of the samples' vectors over a window that is not empty.
CARTXYZ MeanOf(const AGPAR* samples, Window w, CARTXYZ AGPAR::*vector) {
    double x = 0.0, y = 0.0, z = 0.0;
    for (int i = w.first; i <= w.last; ++i) {
        const CARTXYZ& v = samples[i].*vector;
        x += v.x;
        y += v.y;
        z += v.z;
    }
    const int n = w.Count();
    return CARTXYZ(x / n, y / n, z / n);
}

// Window bounds are sample positions plus or minus a real half window,
// truncated toward zero; a value beyond int would make the cast undefined,
// and a NaN half window gives empty windows.
int ToIndex(double v) {
    if (!(v > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

} // namespace

CARTXYZ CKestrin::PromedioAcelsRAW(int i0, int i1) const {
    const Window w = Clip(i0, i1, m_samples != nullptr ? m_sampleCount : 0);
    if (w.Empty())
        return CARTXYZ();
    return MeanOf(m_samples, w, &AGPAR::acel);
}

CARTXYZ CKestrin::PromedioAcels(int i0, int i1) const {
    const Window w = Clip(i0, i1, m_samples != nullptr ? m_sampleCount : 0);
    if (w.Empty())
        return CARTXYZ();
    return CalibrarAcel(MeanOf(m_samples, w, &AGPAR::acel), MeanOf(m_samples, w, &AGPAR::acelTemp));
}

CARTXYZ CKestrin::RuidoAcels(int i0, int i1, bool raw) const {
    const Window w = Clip(i0, i1, m_samples != nullptr ? m_sampleCount : 0);
    // One sample has no spread to measure (the sample deviation would divide
    // by zero); it reads as a quiet window.
    if (w.Empty() || w.Count() < 2)
        return CARTXYZ();
    const CARTXYZ m = MeanOf(m_samples, w, &AGPAR::acel);
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int i = w.first; i <= w.last; ++i) {
        const AGPAR& s = m_samples[i];
        sx += (s.acel.x - m.x) * (s.acel.x - m.x);
        sy += (s.acel.y - m.y) * (s.acel.y - m.y);
        sz += (s.acel.z - m.z) * (s.acel.z - m.z);
    }
    const int n = w.Count();
    const CARTXYZ sd(std::sqrt(sx / (n - 1)), std::sqrt(sy / (n - 1)), std::sqrt(sz / (n - 1)));
    if (raw)
        return sd;
    const CARTXYZ gain = GetAcelCal(MeanOf(m_samples, w, &AGPAR::acelTemp)).gain.value;
    return CARTXYZ(std::fabs(sd.x * gain.x), std::fabs(sd.y * gain.y), std::fabs(sd.z * gain.z));
}

void CKestrin::CanalRuidoAcels(double halfWindow) {
    // A second call would otherwise leak the arrays of the first.
    LiberarAcelMem();
    const int count = m_samples != nullptr ? m_sampleCount : 0;
    if (count < 1)
        return;
    // No exception may leave the library: without memory there is simply no
    // noise channel.
    m_acelNoise = new (std::nothrow) float[count];
    m_acelNoiseClass = new (std::nothrow) float[count]();
    if (m_acelNoise == nullptr || m_acelNoiseClass == nullptr) {
        LiberarAcelMem();
        return;
    }
    m_acelNoiseCount = count;
    for (int i = 0; i < count; ++i) {
        const CARTXYZ r = RuidoAcels(ToIndex(i - halfWindow), ToIndex(i + halfWindow), true);
        m_acelNoise[i] = static_cast<float>(Vnorma(r));
    }
}

double CKestrin::EncontrarUmbralAcel() const {
    double smallest = 10000000.0;
    if (m_acelNoise == nullptr)
        return smallest;
    for (int i = 0; i < std::min(m_sampleCount, m_acelNoiseCount); ++i)
        if (m_acelNoise[i] < smallest)
            smallest = m_acelNoise[i];
    return smallest;
}

void CKestrin::ClasificarAcelRuido(double threshold) {
    if (m_acelNoise == nullptr || m_acelNoiseClass == nullptr)
        return;
    for (int i = 0; i < std::min(m_sampleCount, m_acelNoiseCount); ++i) {
        const double noise = m_acelNoise[i];
        float c;
        if (threshold == 0.0) {
            // The quietest window of the run was perfectly still: the limits
            // of the scale, not 0/0 or infinity.
            c = noise > 0.0 ? 4.0f : -2.0f;
        } else {
            c = static_cast<float>(noise / threshold * 10.0 - 2.0);
        }
        m_acelNoiseClass[i] = c > 4.0f ? 4.0f : c;
    }
}

void CKestrin::LiberarAcelMem() {
    delete[] m_acelNoise;
    delete[] m_acelNoiseClass;
    m_acelNoise = nullptr;
    m_acelNoiseClass = nullptr;
    m_acelNoiseCount = 0;
}
