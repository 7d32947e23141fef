#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>
#include <memory>
#include <new>

using kestrin::kPi;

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

// Rates the gyros would read, in their own axes, with the module at this index angle in a housing at this
// attitude and only the earth turning.
CARTXYZ PredictedRates(CKestrin& k, const POS_PARAM& housing, double indexAngle) {
    const POS_PARAM p = k.AjustePOSenPARAM(indexAngle, 0.0, housing);
    const MATXYZ r = MatxMat(Param2Matrix(p), k.m_housingToImu);
    const CARTXYZ w = MatxVect(MatTrasp(r), k.m_earthRate);
    return MatxVect(k.m_mechToGyro, w);
}

double SquaredDistanceXY(const CARTXYZ& a, const CARTXYZ& b) {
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
int UncertaintySteps(const CARTXYZ* predicted, int k, int n, double threshold) {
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

// Scratch space of one search; a station that cannot get it comes back with zero quality.
std::unique_ptr<CARTXYZ[]> Scratch(int count) {
    return std::unique_ptr<CARTXYZ[]>(new (std::nothrow) CARTXYZ[count]);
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
    auto predicted = Scratch(count);
    auto costs = std::unique_ptr<double[]>(new (std::nothrow) double[count]);
    if (!predicted || !costs)
        return Unprocessed();

    double q = 1.0;
    const MATXYZ base = BaseAttitude(*this, in, &q);
    for (int i = 0; i < count; ++i) {
        const MATXYZ h = MatxMat(TurnAboutVertical(static_cast<double>(i) / n), base);
        predicted[i] = PredictedRates(*this, Matrix2Param(h), in.indexAngle);
        const double dx = in.gyro.x - predicted[i].x;
        const double dy = in.gyro.y - predicted[i].y;
        costs[i] = dx * dx + dy * dy;
    }

    const Choice c = ChooseSolution(*this, costs.get(), n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ res = CartResta(in.gyro, predicted[c.k]);
    r.gyroBias = res;
    r.residualXY = CARTXYZ(res.x, res.y, 0.0);

    const double threshold = ((in.gyroNoise.x + in.gyroNoise.y) / 2.0) / std::sqrt(2.0) +
                             std::sqrt(res.x * res.x + res.y * res.y) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(predicted.get(), c.k, n, threshold)) / n;
    r.azimuthUncertainty = u;
    r.qc = CalculaQC(u) * q;
    NoteAmbiguity(*this, c, u, r.qc);
    return r;
}

ESTACIONout CKestrin::ProcesarEstacion(ESTACIONin a, ESTACIONin b, int n) {
    n = ClampResolution(n);
    const int count = 360 * n;
    auto predictedA = Scratch(count);
    auto predictedB = Scratch(count);
    auto differences = Scratch(count);
    auto costs = std::unique_ptr<double[]>(new (std::nothrow) double[count]);
    if (!predictedA || !predictedB || !differences || !costs)
        return Unprocessed();

    double qa = 1.0;
    double qb = 1.0;
    const MATXYZ base = BaseAttitude(*this, a, &qa);
    CalcularDeviHstf(b.acel, &qb);

    const CARTXYZ measured = CartResta(a.gyro, b.gyro);
    for (int i = 0; i < count; ++i) {
        const MATXYZ h = MatxMat(TurnAboutVertical(static_cast<double>(i) / n), base);
        const POS_PARAM housing = Matrix2Param(h);
        predictedA[i] = PredictedRates(*this, housing, a.indexAngle);
        predictedB[i] = PredictedRates(*this, housing, b.indexAngle);
        differences[i] = CartResta(predictedA[i], predictedB[i]);
        const double dx = measured.x - differences[i].x;
        const double dy = measured.y - differences[i].y;
        costs[i] = dx * dx + dy * dy;
    }

    const Choice c = ChooseSolution(*this, costs.get(), n);
    const MATXYZ hk = MatxMat(TurnAboutVertical(static_cast<double>(c.k) / n), base);

    ESTACIONout r;
    r.pos = Matrix2Param(MatxMat(hk, m_housingToWell));
    const CARTXYZ ra = CartResta(a.gyro, predictedA[c.k]);
    const CARTXYZ rb = CartResta(b.gyro, predictedB[c.k]);
    const double dx = measured.x - differences[c.k].x;
    const double dy = measured.y - differences[c.k].y;
    r.gyroBias = CARTXYZ((ra.x + rb.x) / 2.0, (ra.y + rb.y) / 2.0, (ra.z + rb.z) / 2.0);
    r.residualXY = CARTXYZ(dx / 2.0, dy / 2.0, 0.0);

    const double threshold =
        ((a.gyroNoise.x + a.gyroNoise.y + b.gyroNoise.x + b.gyroNoise.y) / 4.0) / std::sqrt(2.0) +
        std::sqrt(dx * dx + dy * dy) + 0.1;
    const double u = static_cast<double>(UncertaintySteps(differences.get(), c.k, n, threshold)) / n;
    r.azimuthUncertainty = u;
    r.qc = CalculaQC(u) * (qa + qb) / 2.0;
    NoteAmbiguity(*this, c, u, r.qc);
    return r;
}
