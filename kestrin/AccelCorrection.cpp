#include "kestrin/Kestrin.h"

#include "kestrin/ContinuousMode.h"
#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

using kestrin::ClampToRun;
using kestrin::HasRun;

namespace {

// The accelerometers are trusted only while their mean stays within about
// 1 % of 1 g; beyond that the tool is accelerating.
constexpr double kQuietHigh = 1.01;
constexpr double kQuietLow = 0.99;

int MovingSamples(const CKestrin& k, int from, int to) {
    int q = 0;
    for (int j = from; j <= to; ++j)
        if (!k.m_samples[j].stopMark)
            ++q;
    return q;
}

// An index window bound that a large filter setting cannot overflow.
int WindowBound(int64_t i) {
    return static_cast<int>(std::clamp<int64_t>(i, INT_MIN, INT_MAX));
}

double Inclination(const MATXYZ& m) {
    return kestrin::ClampedAcos(-m.m22);
}

// How strongly a moving sample's attitude pulls on the misclosure: azimuth is
// weakest near the vertical. An exactly vertical sample has no finite weight
// and takes no part in the pacing.
double VerticalWeight(const MATXYZ& m) {
    const double w = std::fabs(1.0 / std::sin(Inclination(m)));
    return std::isfinite(w) ? w : 0.0;
}

// Spreads a correction over the samples from i0 to i1, in either direction:
// at each moving sample jumpsHere(j) tells how many jumps fall there, and the
// jumps gathered so far turn that sample and every one after it. jumpsHere
// sees sample j before it is turned.
template <typename JumpsHere>
void SpreadJumps(CKestrin& k, int i0, int i1, const MATXYZ& jump, JumpsHere jumpsHere) {
    const int dir = i1 - i0 >= 1 ? 1 : -1;
    MATXYZ c = MatrizUnitaria();
    bool turned = false;
    for (int j = i0;; j += dir) {
        if (!k.m_samples[j].stopMark) {
            for (int64_t n = jumpsHere(j); n > 0; --n) {
                c = MatxMat(jump, c);
                turned = true;
            }
        }
        if (turned)
            k.m_sampleAttitudes[j] = MatxMat(c, k.m_sampleAttitudes[j]);
        if (j == i1)
            break;
    }
}

} // namespace

int CKestrin::CalculaCuentasAcelCorr(int32_t i0, int32_t i1) const {
    int q = 0;
    if (m_sampleCount > 0 && m_samples != nullptr && i0 <= i1)
        q = MovingSamples(*this, std::max(i0, 0), std::min(i1, m_sampleCount - 1));
    // The setting comes from the operator's parameters; fewer than one sample
    // per check means a check at every sample, never a division by zero.
    const int perCheck = std::max(m_acelCorrSamples, 1);
    const int checks = static_cast<int>(std::ceil(static_cast<double>(q) / perCheck));
    if (checks <= 1)
        return q + 10;
    return static_cast<int>(std::ceil(static_cast<double>(q) / checks)) + 1;
}

bool CKestrin::VerificarAcelerometros(int32_t i, MATXYZ* attitude, CARTXYZ* correction) const {
    if (attitude == nullptr || m_sampleCount <= 0 || m_samples == nullptr)
        return false;
    const int64_t half = m_acelFilterSamples;
    const int from = WindowBound(i - half);
    const int to = WindowBound(i + half - 1);
    const CARTXYZ a = PromedioAcels(from, to);
    const CARTXYZ noise = RuidoAcels(from, to, false);
    const double norm = Vnorma(a);
    // An empty or dead window says nothing about where down is.
    if (!(norm > 0.0) || !std::isfinite(norm))
        return false;
    const CARTXYZ u(a.x / norm, a.y / norm, a.z / norm);

    // Where the attitude puts gravity in the tool axes.
    const MATXYZ& w = *attitude;
    const CARTXYZ p = MatxVect(MatTrasp(w), m_gravity);
    const double f = m_acelNoiseFactor;
    if (std::fabs(p.x - u.x) <= f * noise.x && std::fabs(p.y - u.y) <= f * noise.y &&
        std::fabs(p.z - u.z) <= f * noise.z)
        return false;

    double magnitude = 0.0;
    const POS_PARAM measured = CalcularDeviHstf(a, &magnitude);
    if (magnitude > kQuietHigh || magnitude < kQuietLow)
        return false;

    CARTXYZ v;
    MATXYZ c;
    ForzarAcelerometros(w, Param2Matrix(measured), 180.0, &v, &c);
    *attitude = MatxMat(c, w);
    if (correction != nullptr)
        *correction = v;
    return true;
}

void CKestrin::AplicarCorreccion(int32_t i0, int32_t i1, CARTXYZ correction, double step) {
    if (!HasRun(*this))
        return;
    i0 = ClampToRun(*this, i0);
    i1 = ClampToRun(*this, i1);
    const int q = MovingSamples(*this, std::min(i0, i1), std::max(i0, i1));
    const double a = Vnorma(correction);
    if (a == 0.0 || q == 0)
        return;

    int spacing = 1;
    MATXYZ jump;
    if (step <= a / q) {
        jump = Rotation_To_Matrix(correction, 1.0 / q);
    } else {
        // Jumps no smaller than the step: one every `spacing` moving samples.
        // A spacing beyond the range leaves a single jump over all of it.
        const double wanted = std::ceil(step * q / a);
        int jumps = 0;
        if (wanted <= q) {
            spacing = static_cast<int>(wanted);
            jumps = q / spacing;
        }
        if (jumps == 0) {
            jumps = 1;
            spacing = q;
        }
        jump = Rotation_To_Matrix(correction, 1.0 / jumps);
    }

    int counter = static_cast<int>(spacing * 0.5);
    SpreadJumps(*this, i0, i1, jump, [&](int j) -> int64_t {
        if (++counter < spacing)
            return 0;
        if (m_debugOn && m_debugFile != nullptr)
            std::fprintf(m_debugFile, "    Salto: %8.2f \n", m_samples[j].time);
        counter = 0;
        return 1;
    });
}

void CKestrin::AplicarCorreccionACI(int32_t i0, int32_t i1, CARTXYZ correction, double step) {
    if (!HasRun(*this))
        return;
    i0 = ClampToRun(*this, i0);
    i1 = ClampToRun(*this, i1);
    const int dir = i1 - i0 >= 1 ? 1 : -1;

    // |v| / step rounded half up: the number of jumps, kept as a real.
    const double ratio = Vnorma(correction) / step;
    double jumps = std::floor(ratio);
    if (ratio - jumps >= 0.5)
        jumps += 1.0;
    if (!(jumps >= 1.0) || !std::isfinite(jumps))
        return;

    double total = 0.0;
    for (int j = i0;; j += dir) {
        if (!m_samples[j].stopMark)
            total += VerticalWeight(m_sampleAttitudes[j]);
        if (j == i1)
            break;
    }
    const double perJump = total / jumps;
    if (!(perJump > 0.0) || !std::isfinite(perJump))
        return;

    const MATXYZ jump = Rotation_To_Matrix(correction, 1.0 / jumps);
    double acc = std::trunc(perJump * 0.5);
    // The weights are those of the attitudes as they came in.
    SpreadJumps(*this, i0, i1, jump, [&](int j) {
        acc += VerticalWeight(m_sampleAttitudes[j]);
        int64_t n = 0;
        while (acc >= perJump) {
            acc -= perJump;
            ++n;
        }
        return n;
    });
}
