#pragma once

// A gyro survey that exists only in arithmetic: a well plan of survey
// stations joined by minimum curvature, and a tool run along it that moves
// between the stations (with vibration) and stops at each one, resting at
// one rotor position, turning the rotor over a few seconds (which the Z gyro
// sees) and resting at the other. The physics of every sample comes from the
// synthetic tool and run of the computation library's tests; this adds the
// survey's side: tool errors, the rotor turn, the raw converter values the
// logs hold, the depth record and the VORN-M and VORN-C logs themselves.

#include "tests/kestrin/SyntheticRun.h"
#include "tests/survey/VornLogWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "datafiles/DataFileRecord.h"
#include "toolmodel/ModuleConstants.h"

namespace synthsurvey {

using synthetic::Attitude;
using synthetic::Vec3;

struct PlanStation {
    double md = 0.0;          // measured depth, m
    double inclination = 0.0; // degrees
    double azimuth = 0.0;     // degrees
    double toolFace = -1.0;   // degrees; negative: 20 x the station's index
};

struct SurveyPlan {
    double latitude = 48.0;
    std::vector<PlanStation> stations;
    double stopSeconds = 60.0;     // each stop, the rotor turn in its middle
    double turnSeconds = 3.0;      // the rotor's turn from one position to the other
    double speed = 1.0;            // m/s between stations
    double minLegSeconds = 20.0;   // the shortest move between two stations
    double edgeSeconds = 30.0;     // moving before the first and after the last stop
    Vec3 gyroBias{1.5, -2.0, 0.8}; // deg/h, constant
    double gyroNoise = 0.05;       // deg/h, white, every sample
    double acelNoise = 0.0001;     // g, white, every sample
    double vibration = 0.01;       // g, white, while moving
    double moduleTilt = 0.2;       // degrees: the module's tilt in the housing (axis record)
    double moduleTiltDirection = 35.0;
    double gyroGain = 150.0;  // deg/h per mV (the calibration's gyro gains)
    double acelGain = 0.001;  // g per mV
    double startDelay = 10.0; // s from the log start to the first sample
    uint32_t seed = 7;
};

// Every sample's truth and what the converter recorded.
struct SampleTruth {
    double time = 0.0;  // s from the log start
    double md = 0.0;    // m
    double rotor = 0.0; // degrees
    bool moving = true;
    int stop = -1; // the plan station the tool stands at, or -1
};

// One planned stop: when the tool stood still, and the rests at each rotor
// position around the turn.
struct StopTruth {
    double start = 0.0, end = 0.0; // s from the log start
    double pos0Start = 0.0, pos0End = 0.0;
    double pos180Start = 0.0, pos180End = 0.0;
    double md = 0.0;
};

// A point of the well path, m (north, east, true vertical depth).
struct PathPoint {
    double md = 0.0, north = 0.0, east = 0.0, tvd = 0.0;
};

struct SyntheticSurvey {
    SurveyPlan plan;
    std::vector<PathPoint> path; // at the stations
    std::vector<SampleTruth> truth;
    std::vector<StopTruth> stops;
    // Converter values in mV: gyro x, y, z, accelerometer x, y, z.
    std::vector<std::array<double, 6>> milliVolts;
    std::vector<std::pair<double, double>> depthRecord; // (time s, md m), one a second
};

// Minimum curvature between stations: positions along the plan.
inline std::vector<PathPoint> MinimumCurvature(const std::vector<PlanStation>& stations) {
    std::vector<PathPoint> path;
    if (stations.empty())
        return path;
    path.push_back({stations[0].md, 0.0, 0.0, 0.0});
    for (size_t i = 1; i < stations.size(); ++i) {
        const PlanStation& a = stations[i - 1];
        const PlanStation& b = stations[i];
        const double i1 = synthetic::Rad(a.inclination), i2 = synthetic::Rad(b.inclination);
        const double a1 = synthetic::Rad(a.azimuth), a2 = synthetic::Rad(b.azimuth);
        const double cosDogleg = std::cos(i2 - i1) - std::sin(i1) * std::sin(i2) * (1.0 - std::cos(a2 - a1));
        const double dogleg = std::acos(std::clamp(cosDogleg, -1.0, 1.0));
        const double rf = dogleg > 1e-9 ? 2.0 / dogleg * std::tan(dogleg / 2.0) : 1.0;
        const double dmd = b.md - a.md;
        PathPoint p = path.back();
        p.md = b.md;
        p.north += dmd / 2.0 * (std::sin(i1) * std::cos(a1) + std::sin(i2) * std::cos(a2)) * rf;
        p.east += dmd / 2.0 * (std::sin(i1) * std::sin(a1) + std::sin(i2) * std::sin(a2)) * rf;
        p.tvd += dmd / 2.0 * (std::cos(i1) + std::cos(i2)) * rf;
        path.push_back(p);
    }
    return path;
}

// A plan of `count` stations from 100 m every 30 m, building from 2 to 70
// degrees while the azimuth turns.
inline SurveyPlan DefaultPlan(int count = 30) {
    SurveyPlan plan;
    for (int i = 0; i < count; ++i) {
        const double f = count > 1 ? double(i) / (count - 1) : 0.0;
        plan.stations.push_back({100.0 + 30.0 * i, 2.0 + 68.0 * f, std::fmod(40.0 + 150.0 * f, 360.0)});
    }
    return plan;
}

inline SyntheticSurvey MakeSurvey(const SurveyPlan& plan) {
    SyntheticSurvey s;
    s.plan = plan;
    s.path = MinimumCurvature(plan.stations);

    synthetic::SyntheticTool tool;
    tool.latitude = plan.latitude;
    tool.moduleTilt = plan.moduleTilt;
    tool.moduleTiltDirection = plan.moduleTiltDirection;

    synthetic::RunPlan run;
    run.gyroDrift = plan.gyroBias;
    const auto attitude = [](const PlanStation& p, double toolFace) {
        return Attitude{p.inclination, p.azimuth, toolFace};
    };
    run.leadFrom = attitude(plan.stations.front(), 0.0);
    run.leadFrom.inclination = std::max(0.5, run.leadFrom.inclination - 1.0);
    run.leadDuration = plan.edgeSeconds;
    for (size_t i = 0; i < plan.stations.size(); ++i) {
        const double toolFace =
            plan.stations[i].toolFace >= 0.0 ? plan.stations[i].toolFace : 20.0 * double(i);
        run.stops.push_back({attitude(plan.stations[i], toolFace), plan.stopSeconds, 0});
        if (i + 1 < plan.stations.size())
            run.legDurations.push_back(
                std::max(plan.minLegSeconds, (plan.stations[i + 1].md - plan.stations[i].md) / plan.speed));
    }
    run.tailTo = attitude(plan.stations.back(), 90.0);
    run.tailDuration = plan.edgeSeconds;
    synthetic::SyntheticRun r = synthetic::MakeRun(run, tool);

    const size_t n = r.samples.size();
    const double rate = run.sampleRate;
    std::mt19937 random(plan.seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    s.truth.resize(n);
    s.milliVolts.resize(n);

    // The stops: which plan station each stop sample stands at, in order.
    std::vector<int> stopOf(n, -1);
    for (size_t k = 0; k < r.stops.size(); ++k)
        for (int i = r.stops[k].firstSample; i <= r.stops[k].lastSample; ++i)
            stopOf[size_t(i)] = int(k);

    const int turnRows = std::max(1, int(std::lround(plan.turnSeconds * rate)));
    for (size_t k = 0; k < r.stops.size(); ++k) {
        const synthetic::RunStop& stop = r.stops[k];
        const int first = stop.firstSample, last = stop.lastSample;
        const int switchRow = first + (last - first + 1) / 2;
        const int turnFirst = switchRow - turnRows / 2;
        const double from = r.samples[size_t(first)].indexAngle;
        const double to = r.samples[size_t(last)].indexAngle;
        StopTruth t;
        t.start = plan.startDelay + first / rate;
        t.end = plan.startDelay + last / rate;
        t.pos0Start = from == 0.0 ? t.start : plan.startDelay + (turnFirst + turnRows) / rate;
        t.pos0End = from == 0.0 ? plan.startDelay + turnFirst / rate : t.end;
        t.pos180Start = from == 0.0 ? plan.startDelay + (turnFirst + turnRows) / rate : t.start;
        t.pos180End = from == 0.0 ? t.end : plan.startDelay + turnFirst / rate;
        t.md = plan.stations[k].md;
        s.stops.push_back(t);
        // The rotor turns at a steady rate about the housing's axis, which
        // the tilted module sees mostly on its Z gyro and a little on X, Y.
        const double turnRate = (to - from) / plan.turnSeconds * 3600.0;
        const Vec3 axis = tool.mechToGyro *
                          (synthetic::TiltRotation(plan.moduleTilt, plan.moduleTiltDirection).Transposed() *
                           Vec3{0.0, 0.0, 1.0});
        for (int i = turnFirst; i < turnFirst + turnRows; ++i) {
            AGPAR& a = r.samples[size_t(i)];
            a.indexAngle = from + (to - from) * (i - turnFirst + 0.5) / turnRows;
            a.gyro.x += turnRate * axis.x;
            a.gyro.y += turnRate * axis.y;
            a.gyro.z += turnRate * axis.z;
        }
    }

    // Depth along the run: at a station while stopped, moving at a steady
    // pace between them.
    std::vector<double> md(n, plan.stations.front().md - plan.speed * plan.edgeSeconds);
    {
        int lastStop = -1;
        size_t lastEnd = 0;
        for (size_t i = 0; i < n; ++i) {
            if (stopOf[i] >= 0) {
                lastStop = stopOf[i];
                lastEnd = i;
                md[i] = plan.stations[size_t(lastStop)].md;
                continue;
            }
            // Between stops: from the last stop's depth toward the next one.
            size_t next = i;
            while (next < n && stopOf[next] < 0)
                ++next;
            const double fromMd = lastStop >= 0 ? plan.stations[size_t(lastStop)].md
                                                : plan.stations.front().md - plan.speed * plan.edgeSeconds;
            const double toMd = next < n ? plan.stations[size_t(stopOf[next])].md
                                         : plan.stations.back().md + plan.speed * plan.edgeSeconds;
            const size_t begin = lastStop >= 0 ? lastEnd : 0;
            const double span = double(std::max<size_t>(next - begin, 1));
            md[i] = fromMd + (toMd - fromMd) * double(i - begin) / span;
        }
    }

    for (size_t i = 0; i < n; ++i) {
        const AGPAR& a = r.samples[i];
        SampleTruth& t = s.truth[i];
        t.time = plan.startDelay + double(i) / rate;
        t.md = md[i];
        t.rotor = a.indexAngle;
        t.stop = stopOf[i];
        t.moving = stopOf[i] < 0;
        const double shake = t.moving ? plan.vibration : 0.0;
        const double gyro[3] = {a.gyro.x, a.gyro.y, a.gyro.z};
        const double acel[3] = {a.acel.x, a.acel.y, a.acel.z};
        for (int c = 0; c < 3; ++c) {
            s.milliVolts[i][size_t(c)] = (gyro[c] + plan.gyroNoise * normal(random)) / plan.gyroGain;
            s.milliVolts[i][size_t(c + 3)] =
                (acel[c] + plan.acelNoise * normal(random) + shake * normal(random)) / plan.acelGain;
        }
    }
    for (double t = s.truth.front().time; t <= s.truth.back().time; t += 1.0) {
        const size_t i = size_t(std::lround((t - plan.startDelay) * rate));
        s.depthRecord.push_back({t, s.truth[std::min(i, n - 1)].md});
    }
    return s;
}

// Converter counts of a value in mV, held in the converter's 24 bits.
inline int32_t Counts(double milliVolts) {
    const double c = std::round(milliVolts / module::kConverterMilliVoltsPerCount);
    return int32_t(std::clamp(c, -8388607.0, 8388607.0));
}

// Rotor counts of a rotor angle between two references.
inline uint16_t RotorCounts(double degrees, int posA, int posB) {
    return uint16_t(std::lround(posA + degrees * (posB - posA) / 180.0));
}

// The calibration block of a calibration file of tests/data with the gyro
// gains replaced by `gyroGain`: a range of gyro rates a survey tool has.
template <typename Tool>
std::vector<double> SyntheticCalibration(const std::string& sctName, double gyroGain) {
    const std::filesystem::path data =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / sctName;
    std::ifstream in(data, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t section = text.find("&GYROGAINCORRECTION");
    if (section == std::string::npos)
        return {};
    const size_t end = text.find('&', section + 1);
    std::string gains = text.substr(section, end - section);
    const std::string gain = std::to_string(gyroGain);
    for (size_t at = gains.find("0.01"); at != std::string::npos; at = gains.find("0.01", at + gain.size()))
        gains.replace(at, 4, gain);
    text = text.substr(0, section) + gains + text.substr(end);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("synthetic-" + std::to_string(::getpid()) + "-" + sctName);
    std::ofstream(file, std::ios::binary) << text;
    auto tool = std::make_unique<Tool>();
    const bool ok = tool->ReadCalibrationFile(std::fopen(file.string().c_str(), "rb")).Ok();
    std::filesystem::remove(file);
    return ok ? tool->m_calBlock : std::vector<double>{};
}

// The VORN-M log: the calibration of tests/data/vornm.sct with the plan's
// gyro gains, and the module tilt in the header's axis record.
inline vornlog::VornMLog VornMLog(const SyntheticSurvey& s) {
    vornlog::VornMLog log;
    log.latitude = float(s.plan.latitude);
    log.info.initialDelay = uint16_t(s.plan.startDelay);
    const std::vector<double> cal = SyntheticCalibration<xVORNM>("vornm.sct", s.plan.gyroGain);
    log.calibration.assign(cal.begin(), cal.end());
    log.axisA = vornlog::AxisRecord(log.info.viduSerial, s.plan.moduleTilt, s.plan.moduleTiltDirection);
    for (size_t i = 0; i < s.truth.size(); ++i) {
        const auto& mv = s.milliVolts[i];
        vornlog::Sample smp;
        // The x and y gyros are mounted reversed.
        smp.gyro = {Counts(-mv[0]), Counts(-mv[1]), Counts(mv[2])};
        smp.acel = {Counts(mv[3]), Counts(mv[4]), Counts(mv[5])};
        smp.rotor = RotorCounts(s.truth[i].rotor, log.info.rotorA, log.info.rotorB);
        log.records.push_back(vornlog::VornMRecord(smp, i % 2 == 1));
    }
    return log;
}

// The VORN-C log: one sample a record, the rotor at counts 200 and 700.
inline vornlog::VornCLog VornCLog(const SyntheticSurvey& s) {
    vornlog::VornCLog log;
    log.latitude = float(s.plan.latitude);
    log.subsample = 1;
    log.initialDelay = 0;
    log.calibration = SyntheticCalibration<xVORNC>("vornc.sct", s.plan.gyroGain);
    for (size_t i = 0; i < s.truth.size(); ++i) {
        const auto& mv = s.milliVolts[i];
        vornlog::Sample smp;
        smp.gyro = {Counts(mv[0]), Counts(mv[1]), Counts(mv[2])};
        smp.acel = {Counts(mv[3]), Counts(mv[4]), Counts(mv[5])};
        smp.rotor = RotorCounts(s.truth[i].rotor, 200, 700);
        log.samples.push_back(smp);
    }
    return log;
}

// The sample matrix as a VORN-M log loads it, the rotor already in degrees,
// without going through a file.
inline void FillRecord(DataFileRecord& r, const SyntheticSurvey& s) {
    r.Clear();
    r.loaded = true;
    r.columnCount = 13;
    r.rowCount = int(s.truth.size());
    r.matrix.assign(size_t(r.rowCount) * 13u, 0.0f);
    for (int i = 0; i < r.rowCount; ++i) {
        const auto& mv = s.milliVolts[size_t(i)];
        r.At(i, 0) = float(s.truth[size_t(i)].time);
        for (int c = 0; c < 6; ++c)
            r.At(i, c + 1) = float(mv[size_t(c)]);
        r.At(i, 12) = float(s.truth[size_t(i)].rotor);
    }
    r.firstTime = r.At(0, 0);
    r.lastTime = r.At(r.rowCount - 1, 0);
}

// The depth record: time and measured depth, metres.
inline void FillDepthRecord(DataFileRecord& r, const SyntheticSurvey& s) {
    r.Clear();
    r.loaded = true;
    r.columnCount = 2;
    r.rowCount = int(s.depthRecord.size());
    for (const auto& [t, md] : s.depthRecord) {
        r.matrix.push_back(float(t));
        r.matrix.push_back(float(md));
    }
    r.firstTime = r.matrix.front();
    r.lastTime = r.matrix[r.matrix.size() - 2];
}

} // namespace synthsurvey
