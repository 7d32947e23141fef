#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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

double NormXY(const Triple& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Scratch space of the searches, kept by each thread from one station to the next: fresh pages for every
// station cost a good part of the search itself. Null when there is no memory for it; the station then comes
// back with zero quality.
struct SearchScratch {
    std::vector<Triple> first;
    std::vector<Triple> second;
    std::vector<Triple> signal;
    std::vector<double> costs;
    std::vector<uint8_t> known;
};

SearchScratch* Scratch(int count) {
    thread_local SearchScratch scratch;
    try {
        for (std::vector<Triple>* v : {&scratch.first, &scratch.second, &scratch.signal})
            v->resize(size_t(count));
        scratch.costs.resize(size_t(count));
        scratch.known.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &scratch;
}

// The hypotheses of one search, each worked out the full way only when it is asked for. What a search
// compares is its signal: the one position's predicted rates, or the difference of the two positions'.
template <int Positions> class Hypotheses {
public:
    Hypotheses(const CKestrin& k, const MATXYZ& base, const MATXYZ* turns, const double (&shift)[Positions],
               SearchScratch& scratch)
        : m_k(k), m_base(base), m_turns(turns), m_first(scratch.first.data()),
          m_second(scratch.second.data()), m_signal(scratch.signal.data()), m_known(scratch.known.data()) {
        for (int j = 0; j < Positions; ++j)
            m_prediction.shift[j] = shift[j];
    }
    const Triple& Signal(int i) {
        Ensure(i);
        return m_signal[i];
    }
    const Triple& Rates(int i, int position) {
        Ensure(i);
        return position == 0 ? m_first[i] : m_second[i];
    }
    const MATXYZ& Turn(int i) const { return m_turns[i]; }

private:
    void Ensure(int i) {
        if (m_known[i])
            return;
        PredictRates(m_k, m_calls, kestrin::MatProduct(m_turns[i], m_base), m_prediction);
        const Triple& a = m_prediction.rates[0];
        m_first[i] = a;
        if constexpr (Positions == 2) {
            const Triple& b = m_prediction.rates[1];
            m_second[i] = b;
            m_signal[i] = Triple{a.x - b.x, a.y - b.y, a.z - b.z};
        } else {
            m_signal[i] = a;
        }
        m_known[i] = 1;
    }

    const CKestrin& m_k;
    MATXYZ m_base;
    const MATXYZ* m_turns;
    Triple* m_first;
    Triple* m_second;
    Triple* m_signal;
    uint8_t* m_known;
    MemoCalls m_calls;
    RatePrediction<Positions> m_prediction;
};

// Turning the housing about the vertical by an angle turns the earth rate it sees by that angle, so the
// signal of a hypothesis is a + b cos + c sin of its turn. Fitted to the full working of a few hypotheses
// round the circle, this says where the signal lies to within `reach` in the first two axes, far cheaper
// than the working itself; a hypothesis the model shows to be out of the running is never worked out, and
// the ones that decide anything are. The reach is many times the largest misfit seen, so it holds the
// rounding of the full working too; when the fit fails (or a value is not finite) every hypothesis is
// worked out.
struct SignalModel {
    bool on = false;
    Triple a{}, b{}, c{};
    double reach = 0.0;
    double scale = 0.0;

    // The first two axes: the costs and the uncertainty read no others.
    Triple At(const MATXYZ& turn) const {
        const double u = turn.m00;
        const double v = turn.m10;
        return Triple{a.x + b.x * u + c.x * v, a.y + b.y * u + c.y * v, 0.0};
    }
};

// Checkpoints of the fit: every this many degrees round the circle.
constexpr int kFitStepDegrees = 2;
constexpr int kFitPoints = 360 / kFitStepDegrees;
// Reach of the model over the largest misfit at the checkpoints.
constexpr double kReachFactor = 16.0;
// Relative allowance for the rounding of the model's own arithmetic.
constexpr double kRounding = 1e-12;

template <int Positions> SignalModel FitSignal(Hypotheses<Positions>& h, int n) {
    SignalModel m;
    // At the coarsest resolution the checkpoints would be half of all hypotheses.
    if (n < 2)
        return m;
    const int stride = kFitStepDegrees * n;
    Triple sum{}, sumU{}, sumV{};
    for (int p = 0; p < kFitPoints; ++p) {
        const int i = p * stride;
        const Triple& s = h.Signal(i);
        const double u = h.Turn(i).m00;
        const double v = h.Turn(i).m10;
        sum = Triple{sum.x + s.x, sum.y + s.y, sum.z + s.z};
        sumU = Triple{sumU.x + s.x * u, sumU.y + s.y * u, sumU.z + s.z * u};
        sumV = Triple{sumV.x + s.x * v, sumV.y + s.y * v, sumV.z + s.z * v};
    }
    // Evenly spread round the circle, cos and sin are orthogonal with a mean square of one half.
    const double mean = 1.0 / kFitPoints;
    const double half = 2.0 / kFitPoints;
    m.a = Triple{sum.x * mean, sum.y * mean, sum.z * mean};
    m.b = Triple{sumU.x * half, sumU.y * half, sumU.z * half};
    m.c = Triple{sumV.x * half, sumV.y * half, sumV.z * half};
    double misfit = 0.0;
    bool numbers = true;
    for (int p = 0; p < kFitPoints; ++p) {
        const int i = p * stride;
        const Triple& s = h.Signal(i);
        const Triple f = m.At(h.Turn(i));
        const double d = NormXY(Triple{s.x - f.x, s.y - f.y, 0.0});
        numbers = numbers && !std::isnan(d);
        misfit = std::max(misfit, d);
    }
    m.scale = NormXY(m.a) + NormXY(m.b) + NormXY(m.c);
    m.reach = kReachFactor * misfit + kRounding * m.scale;
    m.on = numbers && std::isfinite(m.reach) && std::isfinite(m.scale);
    return m;
}

// Best hypothesis of each half circle, then the solution: the one the reference favours when the two are
// equally good and a reference is set, otherwise the cheaper one. A hypothesis whose modelled cost is
// beyond the half's best by more than the model's reach cannot be the half's best, so only the others are
// worked out; they are taken in order, as a scan of every hypothesis takes them.
template <int Positions>
Choice ChooseSolution(const CKestrin& k, Hypotheses<Positions>& h, SignalModel& model, const Triple& target,
                      double* rootCost, int n) {
    const int count = 360 * n;
    const int half = 180 * n;
    const auto cost = [&](int i) {
        const Triple& s = h.Signal(i);
        const double dx = target.x - s.x;
        const double dy = target.y - s.y;
        return dx * dx + dy * dy;
    };

    double floor[2] = {0.0, 0.0};
    if (model.on) {
        for (int side = 0; side < 2; ++side) {
            double lowest = std::numeric_limits<double>::infinity();
            bool finite = true;
            for (int i = side * half; i < (side + 1) * half; ++i) {
                const Triple s = model.At(h.Turn(i));
                const double r = NormXY(Triple{target.x - s.x, target.y - s.y, 0.0});
                rootCost[i] = r;
                lowest = std::min(lowest, r);
                finite = finite && std::isfinite(r);
            }
            floor[side] = lowest;
            // A cost the model cannot give rules nothing out.
            if (!finite)
                model.on = false;
        }
    }
    const double slack = kRounding * (NormXY(target) + model.scale);

    int best[2] = {0, half};
    double bestCost[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
        const double bar = floor[side] * (1.0 + kRounding) + 2.0 * model.reach + slack;
        int b = -1;
        double bc = 0.0;
        for (int i = side * half; i < (side + 1) * half; ++i) {
            if (model.on && !(rootCost[i] <= bar))
                continue;
            const double c = cost(i);
            if (b < 0 || c < bc) {
                b = i;
                bc = c;
            }
        }
        best[side] = b;
        bestCost[side] = bc;
    }
    const int i1 = best[0];
    const int i2 = best[1];
    const double best1 = bestCost[0];
    const double best2 = bestCost[1];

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
// threshold around the solution's; a whole half circle when they never do. Where the model puts a
// hypothesis clearly inside or clearly outside the threshold, that is its answer; near the edge the
// hypothesis is worked out.
template <int Positions>
int UncertaintySteps(Hypotheses<Positions>& h, const SignalModel& model, int k, int n, double threshold) {
    const int count = 360 * n;
    const int half = 180 * n;
    const double limit = threshold * threshold;
    const Triple at = h.Signal(k);
    const double radius = std::sqrt(limit);
    const double slack = kRounding * (NormXY(at) + model.scale + radius);
    const double outside = radius + model.reach + slack;
    const double inside = radius - model.reach - slack;
    const auto leaves = [&](int j) {
        if (model.on) {
            const Triple s = model.At(h.Turn(j));
            const double d = NormXY(Triple{at.x - s.x, at.y - s.y, 0.0});
            if (d > outside)
                return true;
            if (d < inside)
                return false;
        }
        return SquaredDistanceXY(at, h.Signal(j)) > limit;
    };
    int forward = half;
    for (int s = 1; s < half; ++s) {
        int j = k + s;
        if (j >= count)
            j -= count;
        if (leaves(j)) {
            forward = s;
            break;
        }
    }
    int backward = half;
    for (int s = 1; s < half; ++s) {
        int j = k - s;
        if (j < 0)
            j += count;
        if (leaves(j)) {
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

    double q = 1.0;
    const MATXYZ base = BaseAttitude(*this, in, &q);
    const double shift[1] = {(0.0 - in.indexAngle) / 180.0 * kPi};
    Hypotheses<1> h(*this, base, turns, shift, *scratch);
    SignalModel model = FitSignal(h, n);
    const Triple target{in.gyro.x, in.gyro.y, in.gyro.z};

    const Choice c = ChooseSolution(*this, h, model, target, scratch->costs.data(), n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ res = CartResta(in.gyro, ToCart(h.Rates(c.k, 0)));
    r.gyroBias = res;
    r.residualXY = CARTXYZ(res.x, res.y, 0.0);

    const double threshold = ((in.gyroNoise.x + in.gyroNoise.y) / 2.0) / std::sqrt(2.0) +
                             std::sqrt(res.x * res.x + res.y * res.y) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(h, model, c.k, n, threshold)) / n;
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

    double qa = 1.0;
    double qb = 1.0;
    const MATXYZ base = BaseAttitude(*this, a, &qa);
    CalcularDeviHstf(b.acel, &qb);

    const CARTXYZ measured = CartResta(a.gyro, b.gyro);
    const double shift[2] = {(0.0 - a.indexAngle) / 180.0 * kPi, (0.0 - b.indexAngle) / 180.0 * kPi};
    Hypotheses<2> h(*this, base, turns, shift, *scratch);
    SignalModel model = FitSignal(h, n);
    const Triple target{measured.x, measured.y, measured.z};

    const Choice c = ChooseSolution(*this, h, model, target, scratch->costs.data(), n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ ra = CartResta(a.gyro, ToCart(h.Rates(c.k, 0)));
    const CARTXYZ rb = CartResta(b.gyro, ToCart(h.Rates(c.k, 1)));
    const Triple& difference = h.Signal(c.k);
    const double dx = measured.x - difference.x;
    const double dy = measured.y - difference.y;
    r.gyroBias = CARTXYZ((ra.x + rb.x) / 2.0, (ra.y + rb.y) / 2.0, (ra.z + rb.z) / 2.0);
    r.residualXY = CARTXYZ(dx / 2.0, dy / 2.0, 0.0);

    const double threshold =
        ((a.gyroNoise.x + a.gyroNoise.y + b.gyroNoise.x + b.gyroNoise.y) / 4.0) / std::sqrt(2.0) +
        std::sqrt(dx * dx + dy * dy) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(h, model, c.k, n, threshold)) / n;
    r.azimuthUncertainty = u;
    r.qc = CalculaQC(u) * (qa + qb) / 2.0;
    NoteAmbiguity(*this, c, u, r.qc);
    return r;
}
