#include "datafiles/DepthQueries.h"
#include "datafiles/DepthFileReader.h"
#include "datafiles/SyncDepthLas.h"
#include "tests/platform/TempDir.h"
#include "tests/support/LasJsCheck.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace depthdata;

// A record of rows (time, depth[, more tracks]).
DataFileRecord Record(const std::vector<std::vector<float>>& rows, float offset = 0) {
    DataFileRecord r;
    r.loaded = true;
    r.columnCount = static_cast<int>(rows.front().size());
    r.rowCount = static_cast<int>(rows.size());
    for (const auto& row : rows)
        r.matrix.insert(r.matrix.end(), row.begin(), row.end());
    r.firstTime = rows.front()[0];
    r.lastTime = rows.back()[0];
    r.timeOffset = offset;
    return r;
}

// Depth going down 0..90 m over 10 s, then back up.
DataFileRecord DownAndUp() {
    std::vector<std::vector<float>> rows;
    for (int i = 0; i <= 20; ++i)
        rows.push_back({float(i), float(i <= 10 ? i * 10 : (20 - i) * 10)});
    return Record(rows);
}

TEST(DepthQueries, RowForTimeAndDepthAtTime) {
    const DataFileRecord r = Record({{0, 100}, {1, 110}, {2, 120}, {3, 130}}, 10);
    float frac = -9;
    EXPECT_EQ(FindRowForTime(r, 10, &frac), 0);
    EXPECT_EQ(frac, 0.0f);
    EXPECT_EQ(FindRowForTime(r, 12, &frac), 1); // a sample's own time: the row before, fraction 1
    EXPECT_FLOAT_EQ(frac, 1.0f);
    EXPECT_EQ(FindRowForTime(r, 13.5f, &frac), 2); // past the last sample: extrapolated
    EXPECT_FLOAT_EQ(frac, 1.5f);
    frac = -9;
    EXPECT_EQ(FindRowForTime(r, 1000, &frac), -1);
    EXPECT_EQ(frac, -9.0f);
    EXPECT_FLOAT_EQ(DepthAtTime(r, 0, 11.5f), 115.0f);
    EXPECT_FLOAT_EQ(DepthAtTime(r, 0, 13.0f), 130.0f); // the last sample itself
    EXPECT_EQ(DepthAtTime(r, 0, 1000), -1.0f);
    EXPECT_FLOAT_EQ(InterpolateValue(r, 0.5f, 0, 0), 10.5f);
    EXPECT_EQ(InterpolateValue(r, 0.5f, 3, 1), -1.0f);
    EXPECT_EQ(InterpolateValue(r, 0.5f, -1, 1), -1.0f);

    // A single row: nothing to interpolate, never a read past it.
    const DataFileRecord one = Record({{5, 50}});
    EXPECT_EQ(FindRowForTime(one, 5, &frac), -1);
    EXPECT_EQ(DepthAtTime(one, 0, 5), -1.0f);
}

TEST(DepthQueries, RowForDepthWalksBothWays) {
    const DataFileRecord r = DownAndUp();
    float frac = 0;
    EXPECT_EQ(FindRowForDepth(r, 0, 35, 0, +1, &frac), 3); // running in, from the top
    EXPECT_FLOAT_EQ(frac, 0.5f);
    EXPECT_EQ(FindRowForDepth(r, 0, 35, 8, +1, &frac), 3);   // running in, walking back
    EXPECT_EQ(FindRowForDepth(r, 0, 35, 10, -1, &frac), 16); // pulling out
    EXPECT_FLOAT_EQ(frac, 0.5f);
    EXPECT_EQ(FindRowForDepth(r, 0, 500, 0, +1, &frac), 19); // nothing deeper: from the last row, one back
    EXPECT_EQ(FindRowForDepth(r, 0, 35, -4, +1, &frac), 3);
    EXPECT_EQ(FindRowForDepth(r, 0, 35, 21, +1, &frac), -1);
}

TEST(DepthQueries, MeanSpeedAndMotion) {
    // 0.5 s rows: a speed is taken once a full second has passed.
    std::vector<std::vector<float>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({i * 0.5f, i < 200 ? 0.0f : (i - 200) * 1.0f});
    const DataFileRecord r = Record(rows);
    const MeanSpeed speed = ComputeMeanSpeed(r, 0);
    EXPECT_FLOAT_EQ(speed.meanSpeed, 2.0f); // 1 m per half second
    EXPECT_TRUE(speed.fewSamples);          // 49 speeds while moving
    EXPECT_EQ(MotionAtTime(r, 0, speed.meanSpeed, 50), -1.0f);
    EXPECT_EQ(MotionAtTime(r, 0, speed.meanSpeed, 120), 1.0f);
    EXPECT_EQ(MotionAtTime(r, 0, speed.meanSpeed, 0.2f), -1.0f); // row 0 looks one second ahead

    const DataFileRecord still = Record({{0, 5}, {1, 5}, {2, 5}, {3, 5}});
    const MeanSpeed none = ComputeMeanSpeed(still, 0);
    EXPECT_FLOAT_EQ(none.meanSpeed, 0.1f);
    EXPECT_TRUE(none.fewSamples);

    std::vector<float> flags(rows.size());
    FlagMovingRows(r, 0, flags.data(), 2, 0.5f);
    EXPECT_EQ(flags[10], 0.0f);
    EXPECT_EQ(flags[280], 1.0f);
}

TEST(DepthQueries, PassIntervals) {
    float out[4] = {};
    ASSERT_EQ(FindPassIntervals(DownAndUp(), 0, out), 2);
    EXPECT_FLOAT_EQ(out[0], 0.0f);  // surface
    EXPECT_FLOAT_EQ(out[1], 10.0f); // bottom
    EXPECT_FLOAT_EQ(out[2], 10.0f);
    EXPECT_FLOAT_EQ(out[3], 19.0f); // shallowest of the second half

    std::vector<std::vector<float>> in;
    for (int i = 0; i <= 10; ++i)
        in.push_back({float(i), float(100 - i * 10)}); // reversed: earlier time first still
    ASSERT_EQ(FindPassIntervals(Record(in), 0, out), 1);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 10.0f);

    // Under five rows: one pass from the shallowest to the deepest time.
    ASSERT_EQ(FindPassIntervals(Record({{0, 0}, {1, 50}, {2, 0}}), 0, out), 1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
}

TEST(DepthQueries, WithoutDepthTrackNothingIsDepth) {
    const DataFileRecord r = Record({{0, 500}, {1, 510}, {2, 520}});
    float frac = 0;
    float out[4] = {1, 1, 1, 1};
    EXPECT_EQ(DepthAtTime(r, -1, 1), -1.0f);
    EXPECT_EQ(MotionAtTime(r, -1, 1, 1), -1.0f);
    EXPECT_EQ(FindRowForDepth(r, -1, 505, 0, 1, &frac), -1);
    EXPECT_EQ(FindPassIntervals(r, -1, out), 0);
    EXPECT_TRUE(ComputeMeanSpeed(r, -1).fewSamples);
    float flags[3] = {5, 5, 5};
    FlagMovingRows(r, -1, flags, 1, 0);
    EXPECT_EQ(flags[1], 0.0f);
}

TEST(DepthQueries, ChannelsByLabel) {
    int out[3];
    FindDepthChannels({"Time [s] ", "DEPT [m] ", "LSPD [m/m] ", "Depth [ft] ", "TENSION [lbs] "}, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 4);
    FindDepthChannels({"depth [m] ", "Load [kg] "}, out);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], -1);
}

// --- The synchronised file ---

struct SyncFixture {
    DataFileRecord record = Record({{0, 304.8f, 10, 500}, {1, 305.8f, 12, 510.4f}}, -120);
    std::vector<std::string> labels{"Depth [Meters]", "Speed [Meters/min]", "Tension [lbs]"};
    SyncDepthLasInput Input(int32_t mask, int speed = 1, int tension = 2) {
        record.channelUnit[2] = "lbs";
        SyncDepthLasInput in;
        in.record = &record;
        in.labels = &labels;
        in.depthTrack = 0;
        in.speedTrack = speed;
        in.tensionTrack = tension;
        in.fileName = "run1_Synch.LAS";
        in.logStart = CTime(2021, 3, 15, 14, 30, 5);
        in.depthUnit = DisplayUnits::FromMask(mask).depth;
        return in;
    }
};

TEST(SyncDepthLas, WritesThePartsLinesInMetresAndFeet) {
    SyncFixture f;
    const std::string metres = BuildSyncDepthLas(f.Input(UNITS_METERS));
    EXPECT_EQ(metres, "~Version Information\n"
                      "VERS.  2.0                :CWLS Log ASCII Standard - VERSION 2.0\n"
                      "WRAP.  NO                 :One line per depth step\n"
                      "DLM.  SPACE               :Column Data Section Delimiter\n"
                      "PROG. Strataline 1.3      :LAS Program name and version\n"
                      "SOURCE.run1_Synch.LAS :KVB Data File Name\n"
                      "DATE. 03/15/2021  14:30:05 \n"
                      "# Synchronized File\n"
                      "~Curve Information Section\n\n\n"
                      "ELTIM.sec                 :Elapsed Time\n"
                      "DEPT.mt                   :Depth mts\n"
                      "SPEED.m/m                 :Speed mts/min\n"
                      "Tension.lbs               :Tension lbs\n"
                      "\n"
                      "~A      Time     Depth   Speed    Tension\n"
                      "     -120.00    304.80    10.0        500\n"
                      "     -119.00    305.80    12.0        510\n");

    // Any LAS 2.0 reader reads it.
    TempDir dir;
    const std::string path = dir.Path() + "/run1_Synch.LAS";
    {
        std::ofstream file(path, std::ios::binary);
        file << metres;
    }
    lasjs::ExpectLasJsReadsAsWritten(path);

    const std::string feet = BuildSyncDepthLas(f.Input(UNITS_FEET));
    EXPECT_NE(feet.find("DEPT.Ft                   :Depth Fts\n"), std::string::npos);
    EXPECT_NE(feet.find("SPEED.Ft/m                 :Speed Fts/min\n"), std::string::npos);
    EXPECT_NE(feet.find("     -120.00   1000.00    32.8        500\n"), std::string::npos);

    // A track not stored in metres goes out as stored, under the metre names.
    f.labels[0] = "DEPT [xyz]";
    const std::string asStored = BuildSyncDepthLas(f.Input(UNITS_FEET));
    EXPECT_NE(asStored.find("DEPT.mt"), std::string::npos);
    EXPECT_NE(asStored.find("    304.80"), std::string::npos);
}

// Every value of the file reads back as a number: a track near the top of
// the float range, in feet, is held at the largest float rather than written
// as "inf", which would end the rows read back there.
TEST(SyncDepthLas, ReadsBackWithEveryRowInFeetAtTheTopOfTheFloatRange) {
    SyncFixture f;
    f.record.At(1, 1) = 3.0e38f;
    f.record.At(1, 2) = -3.0e38f;
    TextScanner text(BuildSyncDepthLas(f.Input(UNITS_FEET)));
    DepthFileData d;
    DepthFileReader reader(text, d);
    ASSERT_EQ(reader.Read(DEPTH_FILE_LAS), DepthLoadError::None);
    EXPECT_EQ(d.record.rowCount, 2);
    EXPECT_EQ(d.stopLine, 0);
}

TEST(SyncDepthLas, OptionalTracksAndItsName) {
    SyncFixture f;
    const std::string bare = BuildSyncDepthLas(f.Input(UNITS_METERS, -1, -1));
    EXPECT_EQ(bare.find("SPEED."), std::string::npos);
    EXPECT_EQ(bare.find("Tension."), std::string::npos);
    EXPECT_NE(bare.find("\n~A      Time     Depth\n     -120.00    304.80\n"), std::string::npos);

    SyncDepthLasInput in = f.Input(UNITS_METERS);
    in.depthTrack = -1;
    EXPECT_EQ(BuildSyncDepthLas(in), "");
    EXPECT_EQ(SyncDepthLasPath("/w/run1.dtr"), "/w/run1_Synch.LAS");

    // Reading it back: the section layout, times already on the clock.
    TextScanner text(BuildSyncDepthLas(f.Input(UNITS_METERS)));
    DepthFileData d;
    DepthFileReader reader(text, d);
    ASSERT_EQ(reader.Read(DEPTH_FILE_LAS), DepthLoadError::None);
    EXPECT_TRUE(d.synchronizedFile);
    EXPECT_EQ(d.layout, DepthLayout::LasCurveSection);
    EXPECT_EQ(d.fileDate, CTime(2021, 3, 15, 14, 30, 5));
    EXPECT_EQ(d.record.timeName, "ELTIM");
    ASSERT_EQ(d.labels.size(), 3u);
    EXPECT_EQ(d.labels[0], "DEPT [Meters]");
    EXPECT_EQ(d.labels[2], "Tension [lbs]");
    EXPECT_FLOAT_EQ(d.record.At(0, 0), -120.0f);
    EXPECT_FLOAT_EQ(d.record.At(1, 1), 305.8f);
}

} // namespace
