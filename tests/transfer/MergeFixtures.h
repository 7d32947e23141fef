#pragma once

#include "datafiles/DataFileRecord.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Small in-memory time and depth records for the merge, synchronisation and
// station tests: a depth record (time, depth, tension, speed) and a time
// record whose channels follow a function of the tool's time.
namespace mergefix {

// A record of `rows` rows with column 0 the time and the other columns from
// fill(row, column).
inline DataFileRecord MakeRecord(int rows, int columns, const std::function<float(int, int)>& fill) {
    DataFileRecord r;
    r.loaded = true;
    r.localeName = "English";
    r.columnCount = columns;
    r.rowCount = rows;
    r.matrix.resize(size_t(rows) * size_t(columns));
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            r.At(row, c) = fill(row, c);
    r.firstTime = rows > 0 ? r.At(0, 0) : 0.0f;
    r.lastTime = rows > 0 ? r.At(rows - 1, 0) : 0.0f;
    r.timesNonDecreasing = true;
    r.timeName = "Time";
    r.timeUnit = "Sec";
    return r;
}

// Depth against time: one sample a second, tracks depth [m], tension [lbs]
// and speed [m/min].
inline DataFileRecord DepthRecord(int rows, const std::function<float(float)>& depthAt) {
    DataFileRecord r = MakeRecord(rows, 4, [&](int row, int c) {
        const float t = float(row);
        switch (c) {
        case 0:
            return t;
        case 1:
            return depthAt(t);
        case 2:
            return 1000.0f + t;
        default:
            return 6.0f;
        }
    });
    r.channelName[0] = "Depth";
    r.channelUnit[0] = "m";
    r.channelName[1] = "Tension";
    r.channelUnit[1] = "lbs";
    r.channelName[2] = "Speed";
    r.channelUnit[2] = "m/minute";
    return r;
}

// Down from 100 m to 160 m in the first 600 s, 100 s at the bottom, up again
// by 1300 s: one down and one up pass.
inline float Profile(float t) {
    if (t <= 600.0f)
        return 100.0f + 0.1f * t;
    if (t <= 700.0f)
        return 160.0f;
    return std::max(100.0f, 160.0f - 0.1f * (t - 700.0f));
}

inline std::vector<std::string> DepthLabels() {
    return {"Depth [m]", "Tension [lbs]", "Speed [m/minute]"};
}

// Time data ten samples a second: PRES [bar] (pressure of fresh water at
// the tool's depth), TEMP [degC] and GR [GAPI].
inline DataFileRecord TimeRecord(int rows, const std::function<float(float)>& depthAt) {
    DataFileRecord r = MakeRecord(rows, 4, [&](int row, int c) {
        const float t = float(row) * 0.1f;
        switch (c) {
        case 0:
            return t;
        case 1:
            return 1.0f + depthAt(t) / 10.1972f;
        case 2:
            return 20.0f + 0.01f * depthAt(t);
        default:
            return 50.0f + t;
        }
    });
    const char* names[] = {"PRES", "TEMP", "GR"};
    const char* units[] = {"bar", "degC", "GAPI"};
    const char* descriptions[] = {" Well Pressure", " Well Temperature", " Gamma Ray"};
    for (int c = 0; c < 3; ++c) {
        r.channelName[size_t(c)] = names[c];
        r.channelUnit[size_t(c)] = units[c];
        r.channelDescription[size_t(c)] = descriptions[c];
        r.decimals[size_t(c)] = 3;
    }
    return r;
}

inline std::vector<std::string> TimeLabels() {
    return {"PRES [bar] ", "TEMP [degC] ", "GR [GAPI] "};
}

} // namespace mergefix
