#pragma once

// A continuous-mode run that exists only in arithmetic: a tool that stops at known attitudes (two-position
// stations: the rotor turns from one index angle to the other halfway through each stop) and moves smoothly
// between them. Its gyros read exactly the rotation that carries each sample's module attitude to the next
// one on top of the earth's turn, plus a known drift; its accelerometers read gravity exactly. Every sample
// keeps its true well attitude, so the integration can be checked against it.
//
// The readings are built from first principles (rotation logarithm of the true step), not with the library's
// own rotation functions, so a fault in the integration cannot hide in the generator.

#include "SyntheticTool.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synthetic {

// One stop of the plan: where the tool stands and how long.
struct PlanStop {
    Attitude well;
    double duration = 40.0; // seconds
    int kind = 0;           // stop kind passed to the library
};

struct RunPlan {
    double sampleRate = 15.0; // samples per second
    Vec3 gyroDrift{};         // deg/h on the gyro axes; every stop reports it as its gyro bias
    double indexA = 0.0;      // rotor angles of the two positions of a station
    double indexB = 180.0;
    // Motion into the first stop (none when leadDuration is 0) and out of the last.
    Attitude leadFrom;
    double leadDuration = 0.0;
    std::vector<PlanStop> stops;
    std::vector<double> legDurations; // one per pair of consecutive stops
    Attitude tailTo;
    double tailDuration = 0.0;
};

// What the program would hand to the library for one stop.
struct RunStop {
    ESTACIONout result;
    ESTACIONin positionA;
    ESTACIONin positionB;
    int kind = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    double depth = 0.0;
    int firstSample = 0;
    int lastSample = 0;
};

struct SyntheticRun {
    std::vector<AGPAR> samples;
    std::vector<Mat3> wellTruth; // true well attitude of every sample
    std::vector<bool> inStop;
    std::vector<RunStop> stops;
    double maxGyro = 0.0; // largest gyro reading of a moving sample, deg/h
};

// Rotation vector (radians) of a rotation matrix, accurate for small angles too.
inline Vec3 RotationLog(const Mat3& r) {
    const Vec3 s{(r.m[2][1] - r.m[1][2]) * 0.5, (r.m[0][2] - r.m[2][0]) * 0.5, (r.m[1][0] - r.m[0][1]) * 0.5};
    const double sinAngle = Norm(s);
    const double angle = std::atan2(sinAngle, (r.m[0][0] + r.m[1][1] + r.m[2][2] - 1.0) * 0.5);
    const double f = sinAngle > 1e-300 ? angle / sinAngle : 1.0;
    return f * s;
}

// Angle in degrees of the rotation that carries a into b.
inline double AngleBetween(const Mat3& a, const Mat3& b) {
    return Deg(Norm(RotationLog(a.Transposed() * b)));
}
inline double AngleBetween(const MATXYZ& a, const MATXYZ& b) {
    return AngleBetween(Mat3::From(a), Mat3::From(b));
}

inline double ShortestTurn(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return d;
}

// Smooth passage from a to b: zero rate at both ends.
inline Attitude Blend(const Attitude& a, const Attitude& b, double s) {
    const double f = (1.0 - std::cos(kPi * s)) * 0.5;
    return {a.inclination + (b.inclination - a.inclination) * f,
            a.azimuth + ShortestTurn(a.azimuth, b.azimuth) * f,
            a.toolFace + ShortestTurn(a.toolFace, b.toolFace) * f};
}

inline POS_PARAM ToPos(const Mat3& well) {
    return Matrix2Param(well.ToMatxyz());
}

// Builds the run. The tool's latitude, mounting and gyro axes come from tool; its index angle is driven by
// the plan.
inline SyntheticRun MakeRun(const RunPlan& plan, SyntheticTool tool) {
    SyntheticRun run;
    struct Step {
        Attitude well;
        double index;
        int stop; // -1 while moving
    };
    std::vector<Step> steps;
    const auto count = [&](double seconds) {
        return static_cast<int>(std::lround(seconds * plan.sampleRate));
    };

    double index = plan.indexA;
    const auto addLeg = [&](const Attitude& from, const Attitude& to, double seconds) {
        const int n = count(seconds);
        for (int i = 0; i < n; ++i)
            steps.push_back({Blend(from, to, static_cast<double>(i) / n), index, -1});
    };
    if (plan.leadDuration > 0.0 && !plan.stops.empty())
        addLeg(plan.leadFrom, plan.stops.front().well, plan.leadDuration);
    for (size_t s = 0; s < plan.stops.size(); ++s) {
        const int n = std::max(count(plan.stops[s].duration), 2);
        const double other = index == plan.indexA ? plan.indexB : plan.indexA;
        for (int i = 0; i < n; ++i)
            steps.push_back({plan.stops[s].well, i < n / 2 ? index : other, static_cast<int>(s)});
        index = other;
        if (s + 1 < plan.stops.size())
            addLeg(plan.stops[s].well, plan.stops[s + 1].well, plan.legDurations.at(s));
    }
    if (plan.tailDuration > 0.0 && !plan.stops.empty()) {
        addLeg(plan.stops.back().well, plan.tailTo, plan.tailDuration);
        steps.push_back({plan.tailTo, index, -1});
    }

    const size_t n = steps.size();
    std::vector<Mat3> imu(n);
    run.wellTruth.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const Attitude& w = steps[k].well;
        run.wellTruth[k] = AttitudeMatrix(w);
        tool.indexAngle = steps[k].index;
        imu[k] = tool.ImuFromHousing(tool.HousingMatrix(w));
    }

    const double dt = 1.0 / plan.sampleRate;
    const Vec3 earth = tool.EarthRate();
    // The earth turns the level frame under the tool: undo it over one interval.
    const Mat3 earthTurn = Rotation(Norm(earth) * dt / 3600.0, earth);
    run.samples.resize(n);
    run.inStop.resize(n);
    for (size_t k = 0; k < n; ++k) {
        AGPAR& s = run.samples[k];
        s.time = static_cast<double>(k) / plan.sampleRate;
        s.indexAngle = steps[k].index;
        s.acel = ToCart(tool.AcelFor(imu[k]));
        s.acelTemp = ToCart(tool.acelTemp);
        s.gyroTemp = ToCart(tool.gyroTemp);
        s.stopMark = false;
        run.inStop[k] = steps[k].stop >= 0;
        Vec3 rate;
        if (steps[k].stop < 0 && k + 1 < n) {
            // Inertial rate of the module over the step to the next sample, mechanical frame, deg/h.
            const Mat3 step = imu[k].Transposed() * earthTurn * imu[k + 1];
            rate = (Deg(1.0) * 3600.0 / dt) * RotationLog(step);
            run.maxGyro = std::max({run.maxGyro, std::fabs(rate.x), std::fabs(rate.y), std::fabs(rate.z)});
        } else {
            rate = imu[k].Transposed() * earth;
        }
        s.gyro = ToCart(tool.mechToGyro * rate + plan.gyroDrift);
    }

    for (size_t s = 0; s < plan.stops.size(); ++s) {
        int first = -1, last = -1;
        for (size_t k = 0; k < n; ++k)
            if (steps[k].stop == static_cast<int>(s)) {
                if (first < 0)
                    first = static_cast<int>(k);
                last = static_cast<int>(k);
            }
        RunStop stop;
        stop.kind = plan.stops[s].kind;
        stop.firstSample = first;
        stop.lastSample = last;
        stop.startTime = run.samples[first].time;
        stop.endTime = run.samples[last].time;
        stop.depth = 100.0 * static_cast<double>(s + 1);
        stop.result.pos = ToPos(run.wellTruth[first]);
        stop.result.gyroBias = ToCart(plan.gyroDrift);
        stop.result.azimuthUncertainty = 0.1;
        stop.result.qc = 100.0;
        tool.TwoPositions(plan.stops[s].well, run.samples[first].indexAngle, run.samples[last].indexAngle,
                          stop.positionA, stop.positionB);
        run.stops.push_back(stop);
    }
    return run;
}

// Hands samples and an attitude array of the caller's to the library, as the program does.
inline void AttachSamples(CKestrin& k, std::vector<AGPAR>& samples, std::vector<MATXYZ>& attitudes) {
    k.m_samples = samples.data();
    k.m_sampleCount = static_cast<int>(samples.size());
    k.m_sampleAttitudes = attitudes.data();
}

// Hands the run to the library as the program does: samples and an attitude array of the caller's, then
// every stop in table order.
inline void LoadRun(CKestrin& k, const SyntheticTool& tool, SyntheticRun& run,
                    std::vector<MATXYZ>& attitudes) {
    Configure(k, tool);
    attitudes.assign(run.samples.size(), MatrizUnitaria());
    AttachSamples(k, run.samples, attitudes);
    k.m_stopCount = 0;
    for (const RunStop& s : run.stops)
        k.AgregarParada(s.result, s.kind, s.positionA, s.positionB, s.startTime, s.endTime, s.depth);
}

// Largest angle, degrees, between the library's well attitude of a sample and the truth.
inline double WorstWellError(const CKestrin& k, const SyntheticRun& run, int* worstIndex = nullptr) {
    double worst = 0.0;
    for (int i = 0; i < static_cast<int>(run.samples.size()); ++i) {
        POS_PARAM p;
        k.WELLPOSindex(i, &p);
        const double e = AngleBetween(Param2Matrix(p), run.wellTruth[i].ToMatxyz());
        if (!(e <= worst)) {
            worst = e;
            if (worstIndex != nullptr)
                *worstIndex = i;
        }
    }
    return worst;
}

} // namespace synthetic
