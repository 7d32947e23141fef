// vardex-surveygen: writes a synthetic gyro survey log and its depth file, so
// that a person can try the survey processing without a tool.
//
//   vardex-surveygen [--vornc] [--stations N] [--seed S] OUTPUT.BIN
//
// The log holds N stations (default 30) of a well building from 2 to 70
// degrees at 48 degrees north; OUTPUT_Synch.LAS beside it holds the depth
// record on the log's clock (a synchronised depth file, loaded as it is).
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/survey/SyntheticSurvey.h"

#include "datafiles/SyncDepthLas.h"
#include "platform/CTime.h"
#include "platform/TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vardex-surveygen [--vornc] [--stations N] [--seed S] OUTPUT.BIN\n");
    return 2;
}

bool ReadCount(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool vornC = false;
    long stations = 30;
    long seed = 7;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--vornc") {
            vornC = true;
        } else if (arg == "--stations" && i + 1 < argc) {
            if (!ReadCount(argv[++i], 1, 500, stations))
                return Usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!ReadCount(argv[++i], 0, 1000000, seed))
                return Usage();
        } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (output.empty())
        return Usage();

    synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(int(stations));
    plan.seed = uint32_t(seed);
    const synthsurvey::SyntheticSurvey survey = synthsurvey::MakeSurvey(plan);

    CTime logStart;
    double firstSample = 0.0;
    if (vornC) {
        const vornlog::VornCLog log = synthsurvey::VornCLog(survey);
        if (!bingen::WriteFile(output, vornlog::Write(log))) {
            std::fprintf(stderr, "vardex-surveygen: cannot write %s\n", output.c_str());
            return 1;
        }
        const BinTime& t = log.start;
        logStart = CTime(2000 + t.year, t.month, t.day, t.hour, t.minute, t.second);
        // The VORN-C's samples start a minute after its initial delay.
        firstSample = log.initialDelay + 60.0;
    } else {
        const vornlog::VornMLog log = synthsurvey::VornMLog(survey);
        if (!bingen::WriteFile(output, vornlog::Write(log))) {
            std::fprintf(stderr, "vardex-surveygen: cannot write %s\n", output.c_str());
            return 1;
        }
        const BinTime& t = log.start;
        logStart = CTime(2000 + t.year, t.month, t.day, t.hour, t.minute, t.second);
        firstSample = log.info.initialDelay;
    }

    // The depth record on the log's clock.
    DataFileRecord depth;
    synthsurvey::FillDepthRecord(depth, survey);
    const float shift = float(firstSample - survey.truth.front().time);
    for (int r = 0; r < depth.rowCount; ++r)
        depth.At(r, 0) += shift;
    depth.firstTime += shift;
    depth.lastTime += shift;
    depth.channelName[0] = "Depth";
    depth.channelUnit[0] = "Meters";
    const std::vector<std::string> labels = {"Depth [Meters]"};
    const std::string depthPath = SyncDepthLasPath(output);
    SyncDepthLasInput in;
    in.record = &depth;
    in.labels = &labels;
    in.depthTrack = 0;
    in.fileName = depthPath.substr(depthPath.find_last_of('/') + 1);
    in.logStart = logStart;
    TextFileWriter file;
    if (!file.Open(depthPath) || !file.Write(BuildSyncDepthLas(in)) || !file.Close()) {
        std::fprintf(stderr, "vardex-surveygen: cannot write %s\n", depthPath.c_str());
        return 1;
    }
    std::printf("%s: %s log, %zu stations, %zu samples\n%s: depth record, %d rows\n", output.c_str(),
                vornC ? "VORN-C" : "VORN-M", survey.stops.size(), survey.truth.size(), depthPath.c_str(),
                depth.rowCount);
    return 0;
}
