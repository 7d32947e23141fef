#pragma once

// A gyro survey tool that exists only in arithmetic: it produces the accelerometer and gyro readings that a
// real tool would give at a known attitude, site and mounting, so that the computations can be shown to
// recover what went in. It is written from first principles (no library function builds its readings), but
// it uses the library's decimal of pi and earth rate so that its readings and the library's predictions agree
// to rounding.
//
// Frames follow the library: the well frame is north, east, down; an attitude matrix has the tool's two cross
// axes as its first two columns and minus the tool axis as its third; the accelerometers read M^T (0, 0, 1) g
// and the gyros read M^T times the earth rate through their own sensing axes.
//
// Chain of frames: well attitude W -> housing H = W * wellToHousing -> module I = H * Rz(-index) *
// housingToImu, where Rz(-index) adds the index (rotor) angle to the tool face and the two tilts are the
// rotations that SetHOUSING2WELL and SetIMU2HOUSING describe with (angle, axis direction).

#include "kestrin/Kestrin.h"

#include <algorithm>
#include <cmath>

namespace synthetic {

inline constexpr double kPi = 3.1415926535898;
inline constexpr double kEarthRate = 15.041;

inline double Rad(double deg) {
    return deg / 180.0 * kPi;
}
inline double Deg(double rad) {
    return rad * 180.0 / kPi;
}

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
inline Vec3 Unit(Vec3 a) {
    return (1.0 / Norm(a)) * a;
}

inline CARTXYZ ToCart(Vec3 v) {
    return CARTXYZ(v.x, v.y, v.z);
}
inline Vec3 FromCart(const CARTXYZ& c) {
    return {c.x, c.y, c.z};
}

// Row-major 3x3 matrix.
struct Mat3 {
    double m[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

    static Mat3 FromColumns(Vec3 c0, Vec3 c1, Vec3 c2) {
        Mat3 r;
        const Vec3 c[3] = {c0, c1, c2};
        for (int j = 0; j < 3; ++j) {
            r.m[0][j] = c[j].x;
            r.m[1][j] = c[j].y;
            r.m[2][j] = c[j].z;
        }
        return r;
    }
    static Mat3 FromRows(Vec3 r0, Vec3 r1, Vec3 r2) { return FromColumns(r0, r1, r2).Transposed(); }

    Vec3 Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    Vec3 Column(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
    Mat3 Transposed() const {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
    Vec3 operator*(Vec3 v) const { return {Dot(Row(0), v), Dot(Row(1), v), Dot(Row(2), v)}; }
    Mat3 operator*(const Mat3& b) const {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
    // Inverse by cofactors; the callers pass well-conditioned sensor frames.
    Mat3 Inverse() const {
        const Vec3 r0 = Row(0), r1 = Row(1), r2 = Row(2);
        const Vec3 c0 = Cross(r1, r2), c1 = Cross(r2, r0), c2 = Cross(r0, r1);
        const double det = Dot(r0, c0);
        return FromColumns((1.0 / det) * c0, (1.0 / det) * c1, (1.0 / det) * c2);
    }

    MATXYZ ToMatxyz() const {
        MATXYZ r;
        r.m00 = m[0][0], r.m01 = m[0][1], r.m02 = m[0][2];
        r.m10 = m[1][0], r.m11 = m[1][1], r.m12 = m[1][2];
        r.m20 = m[2][0], r.m21 = m[2][1], r.m22 = m[2][2];
        return r;
    }
    static Mat3 From(const MATXYZ& a) {
        return FromRows({a.m00, a.m01, a.m02}, {a.m10, a.m11, a.m12}, {a.m20, a.m21, a.m22});
    }
};

// Largest element difference of two library matrices: for small rotations, about their angle in radians.
inline double MaxDiff(const MATXYZ& a, const MATXYZ& b) {
    const double d[9] = {a.m00 - b.m00, a.m01 - b.m01, a.m02 - b.m02, a.m10 - b.m10, a.m11 - b.m11,
                         a.m12 - b.m12, a.m20 - b.m20, a.m21 - b.m21, a.m22 - b.m22};
    double m = 0.0;
    for (double v : d)
        m = std::max(m, std::fabs(v));
    return m;
}

// Right-handed rotation by deg degrees about the axis k (any length).
inline Mat3 Rotation(double deg, Vec3 k) {
    k = Unit(k);
    const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg)), t = 1.0 - c;
    Mat3 r;
    r.m[0][0] = c + t * k.x * k.x;
    r.m[0][1] = t * k.x * k.y - s * k.z;
    r.m[0][2] = t * k.x * k.z + s * k.y;
    r.m[1][0] = t * k.x * k.y + s * k.z;
    r.m[1][1] = c + t * k.y * k.y;
    r.m[1][2] = t * k.y * k.z - s * k.x;
    r.m[2][0] = t * k.x * k.z - s * k.y;
    r.m[2][1] = t * k.y * k.z + s * k.x;
    r.m[2][2] = c + t * k.z * k.z;
    return r;
}

// The rotation that a frame setter builds from (angle, axis direction): its axis lies in the first-second
// plane at right angles to the direction. Returns the forward (housing-to-module, well-to-housing) rotation.
inline Mat3 TiltRotation(double angleDeg, double directionDeg) {
    const double b = Rad(directionDeg);
    return Rotation(angleDeg, {std::sin(b), -std::cos(b), 0.0});
}

// Attitude matrix of an inclination, azimuth and high-side tool face in degrees. Unlike the library's
// conversion it has no special case at the vertical: there the tool face simply adds to the azimuth.
inline Mat3 AttitudeMatrix(double inclinationDeg, double azimuthDeg, double toolFaceDeg) {
    const double i = Rad(inclinationDeg), a = Rad(azimuthDeg), t = Rad(toolFaceDeg);
    const Vec3 axis{std::sin(i) * std::cos(a), std::sin(i) * std::sin(a), std::cos(i)};
    const Vec3 c0{std::cos(t) * std::cos(a) * std::cos(i) - std::sin(t) * std::sin(a),
                  std::cos(t) * std::sin(a) * std::cos(i) + std::sin(t) * std::cos(a),
                  -std::cos(t) * std::sin(i)};
    return Mat3::FromColumns(c0, Cross(c0, axis), -1.0 * axis);
}

// Turning about the tool axis: M * ToolFaceTurn(d) is M with its tool face increased by d degrees.
inline Mat3 ToolFaceTurn(double deg) {
    return Rotation(-deg, {0.0, 0.0, 1.0});
}

// Angle in degrees between two directions in [0, 360), folded to [0, 180].
inline double AngleGap(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Attitude of the tool in the well, degrees.
struct Attitude {
    double inclination = 0.0;
    double azimuth = 0.0;
    double toolFace = 0.0;
};

inline Mat3 AttitudeMatrix(const Attitude& a) {
    return AttitudeMatrix(a.inclination, a.azimuth, a.toolFace);
}

// Errors of the gyro triad in its own axes: reading = offset + gain * true rate + g-sensitivity, where the
// g-sensitivity terms use the accelerometer vector in the gyro axes a with the calibration's coefficient
// layout: x += c0 a.x + c1 a.y + c2 a.z + c3 a.x a.z, y += c4 a.x + c5 a.y + c6 a.z + c7 a.y a.z.
struct GyroErrors {
    Vec3 offset{};
    Vec3 gain{1.0, 1.0, 1.0};
    double gravity[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class SyntheticTool {
public:
    double latitude = 0.0;   // degrees
    double indexAngle = 0.0; // rotor angle of the module in the housing, degrees
    double moduleTilt = 0.0; // tilt of the module in the housing (SetIMU2HOUSING angle), degrees
    double moduleTiltDirection = 0.0;
    double housingTilt = 0.0; // tilt of the housing in the well (SetHOUSING2WELL angle), degrees
    double housingTiltDirection = 0.0;
    double gravityMagnitude = 1.0; // g
    Mat3 mechToGyro;               // rows: the sensing axes of the x, y, z gyros in the mechanical frame
    GyroErrors gyroErrors;
    Vec3 gyroNoise{}; // reported as the station's rate noise; readings themselves stay exact
    Vec3 gyroTemp{};
    Vec3 acelTemp{};

    // What the library's calibration members should hold for this tool.
    MATXYZ GyroToMech() const { return mechToGyro.Inverse().ToMatxyz(); }

    Vec3 EarthRate() const {
        const double p = Rad(latitude);
        return {kEarthRate * std::cos(p), 0.0, -kEarthRate * std::sin(p)};
    }

    Mat3 HousingMatrix(const Attitude& well) const {
        return AttitudeMatrix(well) * TiltRotation(housingTilt, housingTiltDirection);
    }
    Mat3 ImuMatrix(const Attitude& well) const { return ImuFromHousing(HousingMatrix(well)); }
    Mat3 ImuFromHousing(const Mat3& housing) const {
        return housing * ToolFaceTurn(indexAngle) * TiltRotation(moduleTilt, moduleTiltDirection);
    }

    // Accelerometer vector in the mechanical frame, g.
    Vec3 AcelFor(const Mat3& imu) const {
        return gravityMagnitude * (imu.Transposed() * Vec3{0.0, 0.0, 1.0});
    }

    // Gyro readings in the gyros' own axes, deg/h, for a module at attitude imu that turns at bodyRate
    // (deg/h, mechanical frame) on top of the earth's rotation.
    Vec3 GyroFor(const Mat3& imu, Vec3 bodyRate = {}) const {
        const Vec3 truth = mechToGyro * (imu.Transposed() * EarthRate() + bodyRate);
        const Vec3 a = mechToGyro * AcelFor(imu);
        const double* g = gyroErrors.gravity;
        const Vec3 sens{g[0] * a.x + g[1] * a.y + g[2] * a.z + g[3] * a.x * a.z,
                        g[4] * a.x + g[5] * a.y + g[6] * a.z + g[7] * a.y * a.z, 0.0};
        const Vec3& k = gyroErrors.gain;
        return gyroErrors.offset + Vec3{k.x * truth.x, k.y * truth.y, k.z * truth.z} + sens;
    }

    Vec3 Acel(const Attitude& well) const { return AcelFor(ImuMatrix(well)); }
    Vec3 Gyro(const Attitude& well) const { return GyroFor(ImuMatrix(well)); }

    // Station input at the current index angle, as the program builds it from an interval at rest.
    ESTACIONin Station(const Attitude& well, double startTime = 0.0, double endTime = 0.0) const {
        const Mat3 imu = ImuMatrix(well);
        ESTACIONin in;
        in.acel = ToCart(AcelFor(imu));
        in.gyro = ToCart(GyroFor(imu));
        in.gyroNoise = ToCart(gyroNoise);
        in.gyroTemp = ToCart(gyroTemp);
        in.acelTemp = ToCart(acelTemp);
        in.indexAngle = indexAngle;
        in.startTime = startTime;
        in.endTime = endTime;
        return in;
    }

    // Two station inputs of one housing attitude with the module at index angles indexA and indexB.
    void TwoPositions(const Attitude& well, double indexA, double indexB, ESTACIONin& a, ESTACIONin& b) {
        const double keep = indexAngle;
        indexAngle = indexA;
        a = Station(well);
        indexAngle = indexB;
        b = Station(well);
        indexAngle = keep;
    }

    // One sample as the decoders deliver it. Raw counts equal engineering values for an object without
    // calibration tables and with identity accelerometer axes, which is how the tests set it up.
    AGPAR SampleFor(const Mat3& imu, double time, Vec3 bodyRate = {}) const {
        AGPAR s;
        s.acel = ToCart(AcelFor(imu));
        s.gyro = ToCart(GyroFor(imu, bodyRate));
        s.gyroTemp = ToCart(gyroTemp);
        s.acelTemp = ToCart(acelTemp);
        s.stopMark = false;
        s.indexAngle = indexAngle;
        s.time = time;
        return s;
    }
    AGPAR Sample(const Attitude& well, double time) const { return SampleFor(ImuMatrix(well), time); }
};

// Sets the library object up for this tool: latitude, gyro axes and both frame pairs.
inline void Configure(CKestrin& k, const SyntheticTool& tool) {
    k.SetLatitud(tool.latitude);
    k.m_gyroToMech = tool.GyroToMech();
    k.CalcularMatrices();
    k.SetIMU2HOUSING(tool.moduleTilt, tool.moduleTiltDirection);
    k.SetHOUSING2WELL(tool.housingTilt, tool.housingTiltDirection);
}

} // namespace synthetic
