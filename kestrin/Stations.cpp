#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using kestrin::kPi;
using kestrin::Triple;

namespace {

// The search is sized for the finest resolution the program uses; finer requests are searched at it.
constexpr int kMaxResolution = 100;

// Candidates closer than this in root cost (deg/h) are taken as two equally good solutions.
constexpr double kAmbiguousGap = 0.75;
// Gap that marks a minimum on the edge of its half circle: never ambiguous.
constexpr double kEdgeGap = 1.75;

int ClampResolution(int n) {
    if (n < 1)
        return 1;
    return n > kMaxResolution ? kMaxResolution : n;
}

// Distance between two azimuths in degrees, folded once across the full circle.
double AzimuthDistance(double a, double b) {
    double d = std::fabs(a - b);
    if (d > 180.0)
        d = 360.0 - d;
    return d;
}

MATXYZ TurnAboutVertical(double degrees) {
    return Rotation_To_Matrix(CARTXYZ(0.0, 0.0, degrees), 1.0);
}

// Housing attitude from the accelerometers of one position, turned about the vertical to azimuth -90 deg, so
// that hypothesis i (azimuth i/n - 90) is this matrix turned by i/n degrees.
MATXYZ BaseAttitude(CKestrin& k, const ESTACIONin& in, double* q) {
    POS_PARAM p = k.CalcularDeviHstf(in.acel, q);
    p = k.IMUaHOUSINGPOS(p);
    const POS_PARAM p0 = k.AjustePOSenPARAM(0.0, in.indexAngle, p);
    const MATXYZ m0 = Param2Matrix(p0);
    const double a0 = p0.azimuth * 180.0 / kPi;
    return MatxMat(TurnAboutVertical(-a0 - 90.0), m0);
}

// The C library's answers for the arguments met last, keyed by their bits: a hit is the very value the call
// would give. Over the hypotheses of one search the inclination, the tool faces and the shifts repeat, and
// the two positions share their azimuths, so most calls are answered here.
class MemoCalls {
public:
    MemoCalls() {
        kestrin::LibmCalls libm;
        for (auto& e : m_sinCos) {
            e.key = 0;
            libm.SinCos(0.0, e.sin, e.cos);
        }
        for (auto& e : m_atan)
            e = {0, libm.Atan(0.0)};
        for (auto& e : m_acos)
            e = {0, libm.Acos(0.0)};
        for (auto& e : m_fmod)
            e = {0, libm.Fmod2Pi(0.0)};
    }
    void SinCos(double x, double& sine, double& cosine) {
        const uint64_t key = std::bit_cast<uint64_t>(x);
        SinCosEntry& e = m_sinCos[Slot(key)];
        if (e.key != key) {
            e.key = key;
            kestrin::LibmCalls::SinCos(x, e.sin, e.cos);
        }
        sine = e.sin;
        cosine = e.cos;
    }
    double Atan(double x) {
        return Lookup(m_atan, x, [](double v) { return kestrin::LibmCalls::Atan(v); });
    }
    double Acos(double x) {
        return Lookup(m_acos, x, [](double v) { return kestrin::LibmCalls::Acos(v); });
    }
    double Fmod2Pi(double x) {
        return Lookup(m_fmod, x, [](double v) { return kestrin::LibmCalls::Fmod2Pi(v); });
    }

private:
    static constexpr int kSlotBits = 6;
    struct SinCosEntry {
        uint64_t key;
        double sin;
        double cos;
    };
    struct Entry {
        uint64_t key;
        double value;
    };

    static size_t Slot(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }

    template <class F> static double Lookup(std::array<Entry, 1 << kSlotBits>& table, double x, F f) {
        const uint64_t key = std::bit_cast<uint64_t>(x);
        Entry& e = table[Slot(key)];
        if (e.key != key)
            e = {key, f(x)};
        return e.value;
    }

    std::array<SinCosEntry, 1 << kSlotBits> m_sinCos;
    std::array<Entry, 1 << kSlotBits> m_atan;
    std::array<Entry, 1 << kSlotBits> m_acos;
    std::array<Entry, 1 << kSlotBits> m_fmod;
};

Triple Apply(const MATXYZ& m, const Triple& v) {
    return Triple{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
                  m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

// Rates the gyros would read, in their own axes, with the module at each of the index angles in a housing at
// the attitude h and only the earth turning: the housing as Matrix2Param gives it, each index angle turned in
// as AjustePOSenPARAM(indexAngle, 0, housing) does, step for step. The positions share the housing's
// inclination and azimuth, so the parts of the matrices those fix are made once; a refAngle is worked out
// only where a matrix reads it.
template <int Positions> struct RatePrediction {
    // (0 - indexAngle) degrees in radians, as the tool-face shift makes it.
    double shift[Positions];
    Triple rates[Positions];
};

template <class Calls, int Positions>
void PredictRates(const CKestrin& k, Calls& calls, const MATXYZ& h, RatePrediction<Positions>& out) {
    POS_PARAM housing{};
    kestrin::TiltOf(calls, h, housing.inclination, housing.azimuth);
    housing.toolFace = kestrin::ToolFaceOf(calls, h);
    bool housingRefAngle = false;
    const kestrin::AttitudeAxes axes = kestrin::AxesOf(calls, housing.inclination, housing.azimuth);

    MATXYZ shifted[Positions];
    for (int j = 0; j < Positions; ++j) {
        const double shift = out.shift[j];
        POS_PARAM p = housing;
        p.toolFace = kestrin::WrapTwoPiWith(calls, housing.toolFace - shift);
        const bool vertical = p.inclination == 0.0;
        if (vertical || kestrin::ReadsRefAngle(axes, p.toolFace)) {
            if (!housingRefAngle) {
                housing.refAngle = kestrin::RefAngleOf(calls, h);
                housingRefAngle = true;
            }
            p.refAngle = housing.refAngle;
            if (vertical)
                p.refAngle = kestrin::WrapTwoPiWith(calls, p.refAngle - shift);
        }
        shifted[j] = kestrin::MatrixOnAxes(calls, axes, p.toolFace, p.refAngle);
    }

    // Every shifted matrix has the same third column.
    POS_PARAM q{};
    kestrin::TiltOf(calls, shifted[0], q.inclination, q.azimuth);
    const kestrin::AttitudeAxes axes2 = kestrin::AxesOf(calls, q.inclination, q.azimuth);
    const Triple earth{k.m_earthRate.x, k.m_earthRate.y, k.m_earthRate.z};
    for (int j = 0; j < Positions; ++j) {
        const double toolFace = kestrin::ToolFaceOf(calls, shifted[j]);
        const double refAngle =
            kestrin::ReadsRefAngle(axes2, toolFace) ? kestrin::RefAngleOf(calls, shifted[j]) : 0.0;
        const MATXYZ r =
            kestrin::MatProduct(kestrin::MatrixOnAxes(calls, axes2, toolFace, refAngle), k.m_housingToImu);
        const Triple w = Apply(MATXYZ{r.m00, r.m10, r.m20, r.m01, r.m11, r.m21, r.m02, r.m12, r.m22}, earth);
        out.rates[j] = Apply(k.m_mechToGyro, w);
    }
}

// The turns about the vertical of every hypothesis of one resolution. They depend on the step alone, so they
// are made once per process; null when there is no memory for them.
const MATXYZ* SearchTurns(int n) {
    static std::mutex lock;
    static std::array<std::unique_ptr<std::vector<MATXYZ>>, kMaxResolution + 1> tables;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<std::vector<MATXYZ>>& table = tables[size_t(n)];
    if (!table) {
        try {
            auto turns = std::make_unique<std::vector<MATXYZ>>(size_t(360 * n));
            for (int i = 0; i < 360 * n; ++i)
                (*turns)[size_t(i)] = TurnAboutVertical(static_cast<double>(i) / n);
            table = std::move(turns);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return table->data();
}

double SquaredDistanceXY(const Triple& a, const Triple& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

struct Choice {
    int k = 0;
    double z1 = 0.0;
    double z2 = 0.0;
    double gap = 0.0;
};

// Best hypothesis of each half circle, then the solution: the one the reference favours when the two are
// equally good and a reference is set, otherwise the cheaper one.
Choice ChooseSolution(const CKestrin& k, const double* cost, int n) {
    const int count = 360 * n;
    const int half = 180 * n;
    int i1 = 0;
    for (int i = 1; i < half; ++i)
        if (cost[i] < cost[i1])
            i1 = i;
    int i2 = half;
    for (int i = half + 1; i < count; ++i)
        if (cost[i] < cost[i2])
            i2 = i;
    const double best1 = cost[i1];
    const double best2 = cost[i2];

    Choice c;
    c.z1 = static_cast<double>(i1) / n - 90.0;
    c.z2 = static_cast<double>(i2) / n - 90.0;
    c.gap = std::fabs(std::sqrt(best2) - std::sqrt(best1));
    const bool edge = i1 == 0 || i1 == half - 1 || i2 == half || i2 == count - 1;
    if (edge)
        c.gap = kEdgeGap;

    if (!edge && c.gap <= kAmbiguousGap && k.m_useReferenceAzimuth) {
        const bool second =
            AzimuthDistance(c.z2, k.m_referenceAzimuth) < AzimuthDistance(c.z1, k.m_referenceAzimuth);
        c.k = second ? i2 : i1;
    } else {
        c.k = best2 < best1 ? i2 : i1;
    }
    return c;
}

// Number of grid steps, in the wider of the two directions, before the predicted readings leave the
// threshold around the solution's; a whole half circle when they never do.
int UncertaintySteps(const Triple* predicted, int k, int n, double threshold) {
    const int count = 360 * n;
    const int half = 180 * n;
    const double limit = threshold * threshold;
    int forward = half;
    for (int s = 1; s < half; ++s) {
        int j = k + s;
        if (j >= count)
            j -= count;
        if (SquaredDistanceXY(predicted[k], predicted[j]) > limit) {
            forward = s;
            break;
        }
    }
    int backward = half;
    for (int s = 1; s < half; ++s) {
        int j = k - s;
        if (j < 0)
            j += count;
        if (SquaredDistanceXY(predicted[k], predicted[j]) > limit) {
            backward = s;
            break;
        }
    }
    return backward > forward ? backward : forward;
}

// The first good ambiguous station leaves both candidates for the user; once a reference is set, or a flag
// is already up, the library leaves the choice alone.
void NoteAmbiguity(CKestrin& k, const Choice& c, double u, double qc) {
    if (c.gap > kAmbiguousGap || k.m_useReferenceAzimuth || k.m_azimuthAmbiguous)
        return;
    if (AzimuthDistance(c.z1, c.z2) > u) {
        k.m_candidateAzimuth1 = c.z1;
        k.m_candidateAzimuth2 = c.z2;
        if (qc > 60.0)
            k.m_azimuthAmbiguous = true;
    }
}

// Scratch space of the searches, kept by each thread from one station to the next: fresh pages for every
// station cost a good part of the search itself. Null when there is no memory for it; the station then comes
// back with zero quality.
struct SearchScratch {
    std::vector<Triple> first;
    std::vector<Triple> second;
    std::vector<Triple> differences;
    std::vector<double> costs;
};

SearchScratch* Scratch(int count) {
    thread_local SearchScratch scratch;
    try {
        for (std::vector<Triple>* v : {&scratch.first, &scratch.second, &scratch.differences})
            v->resize(size_t(count));
        scratch.costs.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &scratch;
}

CARTXYZ ToCart(const Triple& t) {
    return CARTXYZ(t.x, t.y, t.z);
}

ESTACIONout Unprocessed() {
    ESTACIONout r;
    r.azimuthUncertainty = 180.0;
    r.qc = 0.0;
    return r;
}

} // namespace

int CKestrin::AgregarEstacionSimple(ESTACIONin in) {
    if (m_simpleStationCount < 0 || m_simpleStationCount >= kTableSize)
        return -1;
    m_simpleStations[m_simpleStationCount].posA = in;
    return ++m_simpleStationCount;
}

int CKestrin::AgregarEstacionDif(ESTACIONin a, ESTACIONin b) {
    if (m_difStationCount < 0 || m_difStationCount >= kTableSize)
        return -1;
    m_difStations[m_difStationCount].posA = a;
    m_difStations[m_difStationCount].posB = b;
    return ++m_difStationCount;
}

double CKestrin::CalculaQC(double u) const {
    if (u < 0.4)
        return 100.0;
    return 100.0 / (((u - 0.4) / 2.4) / 1.5 + 1.0);
}

ESTACIONout CKestrin::ProcesarEstacionSimple(ESTACIONin in, int n) {
    n = ClampResolution(n);
    const int count = 360 * n;
    SearchScratch* scratch = Scratch(count);
    const MATXYZ* turns = SearchTurns(n);
    if (!scratch || !turns)
        return Unprocessed();
    Triple* predicted = scratch->first.data();
    double* costs = scratch->costs.data();

    double q = 1.0;
    const MATXYZ base = BaseAttitude(*this, in, &q);
    MemoCalls calls;
    RatePrediction<1> prediction;
    prediction.shift[0] = (0.0 - in.indexAngle) / 180.0 * kPi;
    for (int i = 0; i < count; ++i) {
        PredictRates(*this, calls, kestrin::MatProduct(turns[i], base), prediction);
        predicted[i] = prediction.rates[0];
        const double dx = in.gyro.x - predicted[i].x;
        const double dy = in.gyro.y - predicted[i].y;
        costs[i] = dx * dx + dy * dy;
    }

    const Choice c = ChooseSolution(*this, costs, n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ res = CartResta(in.gyro, ToCart(predicted[c.k]));
    r.gyroBias = res;
    r.residualXY = CARTXYZ(res.x, res.y, 0.0);

    const double threshold = ((in.gyroNoise.x + in.gyroNoise.y) / 2.0) / std::sqrt(2.0) +
                             std::sqrt(res.x * res.x + res.y * res.y) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(predicted, c.k, n, threshold)) / n;
    r.azimuthUncertainty = u;
    r.qc = CalculaQC(u) * q;
    NoteAmbiguity(*this, c, u, r.qc);
    return r;
}

ESTACIONout CKestrin::ProcesarEstacion(ESTACIONin a, ESTACIONin b, int n) {
    n = ClampResolution(n);
    const int count = 360 * n;
    SearchScratch* scratch = Scratch(count);
    const MATXYZ* turns = SearchTurns(n);
    if (!scratch || !turns)
        return Unprocessed();
    Triple* predictedA = scratch->first.data();
    Triple* predictedB = scratch->second.data();
    Triple* differences = scratch->differences.data();
    double* costs = scratch->costs.data();

    double qa = 1.0;
    double qb = 1.0;
    const MATXYZ base = BaseAttitude(*this, a, &qa);
    CalcularDeviHstf(b.acel, &qb);

    const CARTXYZ measured = CartResta(a.gyro, b.gyro);
    MemoCalls calls;
    RatePrediction<2> prediction;
    prediction.shift[0] = (0.0 - a.indexAngle) / 180.0 * kPi;
    prediction.shift[1] = (0.0 - b.indexAngle) / 180.0 * kPi;
    for (int i = 0; i < count; ++i) {
        PredictRates(*this, calls, kestrin::MatProduct(turns[i], base), prediction);
        predictedA[i] = prediction.rates[0];
        predictedB[i] = prediction.rates[1];
        differences[i] = Triple{predictedA[i].x - predictedB[i].x, predictedA[i].y - predictedB[i].y,
                                predictedA[i].z - predictedB[i].z};
        const double dx = measured.x - differences[i].x;
        const double dy = measured.y - differences[i].y;
        costs[i] = dx * dx + dy * dy;
    }

    const Choice c = ChooseSolution(*this, costs, n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ ra = CartResta(a.gyro, ToCart(predictedA[c.k]));
    const CARTXYZ rb = CartResta(b.gyro, ToCart(predictedB[c.k]));
    const double dx = measured.x - differences[c.k].x;
    const double dy = measured.y - differences[c.k].y;
    r.gyroBias = CARTXYZ((ra.x + rb.x) / 2.0, (ra.y + rb.y) / 2.0, (ra.z + rb.z) / 2.0);
    r.residualXY = CARTXYZ(dx / 2.0, dy / 2.0, 0.0);

    const double threshold =
        ((a.gyroNoise.x + a.gyroNoise.y + b.gyroNoise.x + b.gyroNoise.y) / 4.0) / std::sqrt(2.0) +
        std::sqrt(dx * dx + dy * dy) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(differences, c.k, n, threshold)) / n;
    r.azimuthUncertainty = u;
    r.qc = CalculaQC(u) * (qa + qb) / 2.0;
    NoteAmbiguity(*this, c, u, r.qc);
    return r;
}
