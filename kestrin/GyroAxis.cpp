#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>
#include <vector>

using kestrin::kHalfPi;
using kestrin::kPi;

namespace {

constexpr double kModuleTiltCap = 2.0;
constexpr double kHousingTiltCap = 5.0;
// What a tilt beyond its cap is replaced by: the fit then says nothing about the size, only the direction.
constexpr double kCappedTilt = 0.0001;
// Inclination (degrees) below which the turning axis comes from the gravity directions instead of the fit.
constexpr double kNearlyVertical = 5.0;

// One fit row: the tool face (radians) and the value that varies as a sine wave in it (degrees).
struct FitRow {
    double toolFace;
    double value;
};

struct Tilt {
    double angle = 0.0;     // degrees
    double direction = 0.0; // degrees
    bool valid = false;
};

// Sine wave in tool face through the rows: its half amplitude is the tilt and its phase the tilt's direction.
// Tool faces that leave the normal equations singular give no tilt.
Tilt FitSinusoid(const std::vector<FitRow>& rows, double cap) {
    double cs = 0.0;
    double cc = 0.0;
    if (rows.size() == 2) {
        double data[6];
        for (int i = 0; i < 2; ++i) {
            data[3 * i] = std::sin(rows[i].toolFace);
            data[3 * i + 1] = std::cos(rows[i].toolFace);
            data[3 * i + 2] = rows[i].value;
        }
        double coef[2] = {0.0, 0.0};
        least_squares_fit2(data, 2, coef);
        cs = coef[0];
        cc = coef[1];
    } else {
        std::vector<double> data;
        data.reserve(rows.size() * 4);
        for (const FitRow& r : rows) {
            data.push_back(1.0);
            data.push_back(std::sin(r.toolFace));
            data.push_back(std::cos(r.toolFace));
            data.push_back(r.value);
        }
        double coef[3] = {0.0, 0.0, 0.0};
        least_squares_fit3(data.data(), static_cast<int>(rows.size()), coef);
        cs = coef[1];
        cc = coef[2];
    }

    Tilt t;
    if (!std::isfinite(cs) || !std::isfinite(cc))
        return t;
    double m = 0.5 * std::sqrt(cs * cs + cc * cc);
    if (m > cap)
        m = kCappedTilt;
    // A wave of no amplitude at all has no phase; it reads as a quarter turn.
    const double phi = cc == 0.0 && cs == 0.0 ? kHalfPi : VectorAngle(cc, cs);
    t.angle = m;
    t.direction = phi * 180.0 / kPi;
    t.valid = std::isfinite(t.angle) && std::isfinite(t.direction);
    return t;
}

} // namespace

bool CKestrin::CalcularEjeGiroM() {
    if (m_difStationCount < 1)
        return false;
    const int stations = m_difStationCount < kTableSize ? m_difStationCount : kTableSize;

    std::vector<CARTXYZ> axes;
    std::vector<FitRow> rows;
    for (int i = 0; i < stations; ++i) {
        const ESTACIONin& a = m_difStations[i].posA;
        const ESTACIONin& b = m_difStations[i].posB;
        double q = 0.0;
        const POS_PARAM pa = CalcularDeviHstf(a.acel, &q);
        if (pa.inclination * 180.0 / kPi < kNearlyVertical) {
            CARTXYZ u;
            if (CalcularEjeGiroA(a, b, &u))
                axes.push_back(u);
        } else {
            const POS_PARAM pb = CalcularDeviHstf(b.acel, &q);
            rows.push_back({pa.toolFace, (pa.inclination - pb.inclination) * 180.0 / kPi});
        }
    }

    bool verticalSet = false;
    if (!axes.empty()) {
        CARTXYZ sum(0.0, 0.0, 0.0);
        for (const CARTXYZ& u : axes)
            sum = sum + u;
        if (sum.z < 0.0)
            sum = CARTXYZ(-sum.x, -sum.y, -sum.z);
        Axis axis;
        axis.x = sum.x;
        axis.y = sum.y;
        axis.z = sum.z;
        axis.Normalizar();
        axis.EjeaAngulo();
        SetIMU2HOUSING(axis.ang1, axis.ang2);
        verticalSet = true;
        if (rows.size() < 2 * axes.size())
            return true;
    }
    if (rows.size() < 2)
        return false;

    // A fit without a solution must not carry NaN into every later station; the nearly vertical estimate,
    // when there is one, stands.
    const Tilt t = FitSinusoid(rows, kModuleTiltCap);
    if (!t.valid)
        return verticalSet;
    SetIMU2HOUSING(t.angle, t.direction);
    return true;
}

int CKestrin::ProcesoEjesLABCAL(POS_PARAM* pairs) {
    if (pairs == nullptr)
        return 0;
    std::vector<FitRow> rows;
    for (int k = 0; k < 4; ++k) {
        const POS_PARAM& a = pairs[2 * k];
        const POS_PARAM& b = pairs[2 * k + 1];
        rows.push_back({a.toolFace, (a.inclination - b.inclination) * 180.0 / kPi});
    }
    const Tilt module = FitSinusoid(rows, kModuleTiltCap);
    if (module.valid)
        SetIMU2HOUSING(module.angle, module.direction);

    rows.clear();
    for (int k = 0; k < 4; ++k) {
        const POS_PARAM h = Matrix2Param(MatxMat(Param2Matrix(pairs[2 * k]), m_imuToHousing));
        rows.push_back({h.toolFace, h.inclination * 180.0 / kPi});
    }
    const Tilt housing = FitSinusoid(rows, kHousingTiltCap);
    if (housing.valid)
        SetHOUSING2WELL(housing.angle, housing.direction);
    return 0;
}

bool CKestrin::CalcularEjeGiroA(ESTACIONin a, ESTACIONin b, CARTXYZ* axis) const {
    if (std::fabs(b.indexAngle - a.indexAngle - 180.0) > 5.0)
        return false;
    const double na = Vnorma(a.acel);
    const double nb = Vnorma(b.acel);
    // A half turn about the axis keeps gravity's along-axis part and reverses the rest, so the sum of the
    // two directions lies along the axis.
    const CARTXYZ s(a.acel.x / na + b.acel.x / nb, a.acel.y / na + b.acel.y / nb,
                    a.acel.z / na + b.acel.z / nb);
    if (!(std::fabs(s.z) >= 1.0))
        return false;
    if (axis != nullptr)
        *axis = kestrin::Unit(s);
    return true;
}

bool CKestrin::CalcularEjeGiroG(CARTXYZ rest1, CARTXYZ rest2, CARTXYZ turning, CARTXYZ temperature,
                                double* axis, double limit) const {
    if (limit > 30.0)
        return false;
    const Gyro_CAL cal = GetGyroCAL(temperature);
    const CARTXYZ v((turning.x - (rest1.x + rest2.x) / 2.0) * cal.gain.value.x,
                    (turning.y - (rest1.y + rest2.y) / 2.0) * cal.gain.value.y,
                    (turning.z - (rest1.z + rest2.z) / 2.0) * cal.gain.value.z);
    const CARTXYZ w = GYROaMEC(v);
    double n = Vnorma(w);
    if (n * limit < 360000.0)
        return false;
    if (w.z < 0.0)
        n = -n;
    if (axis != nullptr) {
        axis[0] = w.x / n;
        axis[1] = w.y / n;
        axis[2] = w.z / n;
    }
    return true;
}
