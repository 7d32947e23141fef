/*
 * Builds the text of a synchronised LAS file in memory, and the default path to save it under. The
 * header, the column titles and the rows are written from the same few flags, which say whether
 * speed and tension exist and whether depth and speed go out in feet. Those three parts must keep
 * the same column order: time, depth, speed, tension. Nothing is written to disk here.
 */
#include "datafiles/SyncDepthLas.h"

#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr float kMetersToFeet = 3.2808399f;

// A track stored in metres is written in feet when the operator works in
// feet; the curve line then says so. Everything else goes out as stored.
bool InFeet(const SyncDepthLasInput& in, int track) {
    // The unit is read from the channel's label, with "Meters" matched case-sensitively. The
    // bounds are tested first because a track may be negative or have no label.
    return track >= 0 && static_cast<size_t>(track) < in.labels->size() && in.depthUnit.Feet() &&
           (*in.labels)[static_cast<size_t>(track)].find("Meters") != std::string::npos;
}

void Append(std::string& out, const char* text) {
    out += text;
}

} // namespace

std::string SyncDepthLasPath(const std::string& depthFilePath) {
    // Cuts four characters, a dot and a three-letter extension: "run1.txt" gives "run1_Synch.LAS".
    // An extension of another length is cut wrongly placed, and a path of four characters or fewer
    // leaves just the suffix.
    const std::string stem =
        depthFilePath.size() > 4 ? depthFilePath.substr(0, depthFilePath.size() - 4) : std::string();
    return stem + "_Synch.LAS";
}

std::string BuildSyncDepthLas(const SyncDepthLasInput& in) {
    const DataFileRecord& r = *in.record;
    // Without a usable depth track the result is an empty string, not a header without rows.
    if (in.depthTrack < 0 || in.depthTrack >= r.Channels())
        return {};
    // A track outside the record counts as absent, which drops its curve line, title and values
    // together.
    const bool speed = in.speedTrack >= 0 && in.speedTrack < r.Channels();
    const bool tension = in.tensionTrack >= 0 && in.tensionTrack < r.Channels();
    const bool depthFeet = InFeet(in, in.depthTrack);
    const bool speedFeet = speed && InFeet(in, in.speedTrack);

    std::string out;
    // A row with both optional columns takes 42 characters at its normal widths, so 48 leaves room
    // for wider values.
    out.reserve(static_cast<size_t>(r.rowCount) * 48 + 1024);
    // The section mark makes the file LAS 2.0 for every reader, not only ours.
    Append(out, "~Version Information\n");
    Append(out, "VERS.  2.0                :CWLS Log ASCII Standard - VERSION 2.0\n");
    Append(out, "WRAP.  NO                 :One line per depth step\n");
    Append(out, "DLM.  SPACE               :Column Data Section Delimiter\n");
    Append(out, "PROG. Strataline 1.3      :LAS Program name and version\n");
    out += "SOURCE." + in.fileName + " :KVB Data File Name\n";
    char line[160];
    std::snprintf(line, sizeof line, "DATE. %02d/%02d/%02d  %02d:%02d:%02d \n", in.logStart.GetMonth(),
                  in.logStart.GetDay(), in.logStart.GetYear(), in.logStart.GetHour(), in.logStart.GetMinute(),
                  in.logStart.GetSecond());
    out += line;
    Append(out, "# Synchronized File\n");
    Append(out, "~Curve Information Section\n\n\n");
    Append(out, "ELTIM.sec                 :Elapsed Time\n");
    Append(out,
           depthFeet ? "DEPT.Ft                   :Depth Fts\n" : "DEPT.mt                   :Depth mts\n");
    if (speed)
        Append(out, speedFeet ? "SPEED.Ft/m                 :Speed Fts/min\n"
                              : "SPEED.m/m                 :Speed mts/min\n");
    if (tension) {
        const std::string& unit = r.channelUnit[static_cast<size_t>(in.tensionTrack)];
        std::string padded = unit;
        // The unit is filled up to 18 characters so that the colon stays in place; a longer unit
        // is kept whole and pushes it right.
        if (padded.size() < 18)
            padded.append(18 - padded.size(), ' ');
        out += "Tension." + padded + ":Tension " + unit + "\n";
    }
    Append(out, "\n");
    out += "~A      Time     Depth";
    if (speed)
        out += "   Speed";
    if (tension)
        out += "    Tension";
    out += "\n";

    const float depthFactor = depthFeet ? kMetersToFeet : 1.0f;
    const float speedFactor = speedFeet ? kMetersToFeet : 1.0f;
    // Metres near the top of the float range would be infinite in feet: held
    // at the largest float, as the reader takes every value for a number.
    const auto heldAtMax = [](float value, float factor) {
        // A stored 2e38 times 3.28 overflows to infinity and is written as about 3.4e38; 1000 m
        // simply becomes 3280.84.
        return static_cast<double>(std::clamp(value * factor, -std::numeric_limits<float>::max(),
                                              std::numeric_limits<float>::max()));
    };
    for (int row = 0; row < r.rowCount; ++row) {
        // Tracks are counted without the leading column, hence the + 1. The returned length can be
        // appended as it is: even two floats of 39 digits, with signs and decimals, stay below the
        // 160 characters of line.
        int n = std::snprintf(line, sizeof line, "  %10.2f  %8.2f", static_cast<double>(r.TimeAt(row)),
                              heldAtMax(r.At(row, in.depthTrack + 1), depthFactor));
        out.append(line, static_cast<size_t>(n));
        if (speed) {
            n = std::snprintf(line, sizeof line, "  %6.1f",
                              heldAtMax(r.At(row, in.speedTrack + 1), speedFactor));
            out.append(line, static_cast<size_t>(n));
        }
        // Tension is written as stored, without a factor, in the unit its curve line names.
        if (tension) {
            n = std::snprintf(line, sizeof line, "  %9.0f",
                              static_cast<double>(r.At(row, in.tensionTrack + 1)));
            out.append(line, static_cast<size_t>(n));
        }
        out += '\n';
    }
    return out;
}
