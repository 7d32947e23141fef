/*
 * Gives the assembly solver attitudes computed from a synthetic tool with known tilts, and checks
 * that it finds those tilts again or names the right error. Positions prepares ready attitudes for
 * Solve, while Records prepares raw acquisitions for Evaluate, which judges them before it solves.
 * Both take a CKestrin that carries the result: a good solution stores the module's tilt in it,
 * and a failed one must leave it alone. The tests therefore read that object as well as the
 * returned solution.
 */
#include "online/AssemblyAxes.h"

#include "SyntheticTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using assembly_axes::PositionRecord;

// The module attitudes a horizontal tool gives at Pos0 and Pos180 for each
// of the high-side tool faces, from a tool with the given tilts.
std::array<PositionRecord, 4> Positions(const synthetic::SyntheticTool& model,
                                        const std::array<double, 4>& toolFaces, double bench = 0.3) {
    // Separate from the object handed to Solve, so a tilt set on that one cannot reach the input.
    auto kestrin = std::make_unique<CKestrin>();
    std::array<PositionRecord, 4> out{};
    for (size_t k = 0; k < 4; ++k) {
        const synthetic::Attitude well{90.0 + bench, 0.0, toolFaces[k]};
        for (int half = 0; half < 2; ++half) {
            synthetic::SyntheticTool tool = model;
            tool.indexAngle = half * 180.0;
            double q = 0.0;
            const POS_PARAM p = kestrin->CalcularDeviHstf(synthetic::ToCart(tool.Acel(well)), &q);
            // Fields 0 to 3 belong to Pos0 and 4 to 7 to Pos180, in the same order. So [2][0] is
            // the Pos0 inclination at the third tool face and [1][4] the Pos180 inclination at the
            // second.
            out[k][4 * half + 0] = p.inclination;
            out[k][4 * half + 1] = p.azimuth;
            out[k][4 * half + 2] = p.toolFace;
            out[k][4 * half + 3] = p.refAngle;
        }
    }
    return out;
}

// Distance round the circle, since directions may lie on both sides of north: 359.8 and 0.2 differ
// by 359.6, which gives min(359.6, 0.4) = 0.4. A NaN stays NaN and fails the EXPECT_LT.
double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(AssemblyAxesTest, RecoversModuleAndHousingTilts) {
    synthetic::SyntheticTool model;
    model.moduleTilt = 0.35;
    model.moduleTiltDirection = 120.0;
    model.housingTilt = 0.2;
    model.housingTiltDirection = 250.0;
    auto owned = std::make_unique<CKestrin>();
    CKestrin& kestrin = *owned;
    const auto s = assembly_axes::Solve(kestrin, Positions(model, {0.0, 90.0, 180.0, 270.0}));
    ASSERT_EQ(s.error, 0) << s.text;
    EXPECT_NEAR(s.sensor[0], 0.35, 0.01);
    EXPECT_LT(AngleGap(s.sensor[1], 120.0), 0.5);
    EXPECT_NEAR(s.housing[0], 0.2, 0.01);
    EXPECT_LT(AngleGap(s.housing[1], 250.0), 0.5);
    EXPECT_DOUBLE_EQ(kestrin.m_imuHousingAngle, s.sensor[0]);
    EXPECT_DOUBLE_EQ(kestrin.m_imuHousingAxisAngle, s.sensor[1]);
    char text[96];
    // The expected text is built from the returned values, so it fixes the format without
    // depending on the last digit of the solution.
    std::snprintf(text, sizeof text, "%0.2f ; %0.2f H %0.2f - %0.2f", s.sensor[0], s.sensor[1], s.housing[0],
                  s.housing[1]);
    EXPECT_EQ(s.text, text);
}

TEST(AssemblyAxesTest, BadGeometryNamesItsError) {
    synthetic::SyntheticTool model;
    model.moduleTilt = 0.3;
    model.moduleTiltDirection = 40.0;

    // Tool faces nearly alike cannot tell the tilt's direction.
    {
        auto owned = std::make_unique<CKestrin>();
        CKestrin& kestrin = *owned;
        // A tilt other than zero, so that "left as it was" can be told from "reset".
        kestrin.SetIMU2HOUSING(0.1, 10.0);
        const auto s = assembly_axes::Solve(kestrin, Positions(model, {0.0, 0.5, 1.0, 1.5}));
        EXPECT_TRUE(s.error == 2 || s.error == 4) << s.text;
        EXPECT_EQ(s.text, "Error " + std::to_string(s.error));
        // A failed solution leaves the module's tilt as it was.
        EXPECT_EQ(kestrin.m_imuHousingAngle, 0.1);
        EXPECT_EQ(kestrin.m_imuHousingAxisAngle, 10.0);
    }
    // One position off the fit, and a record that is not a number.
    {
        auto positions = Positions(model, {0.0, 90.0, 180.0, 270.0});
        // Only one of the eight inclinations moves, by half a degree, so no pair of tilts fits all
        // positions any more.
        positions[2][0] += synthetic::Rad(0.5);
        auto owned = std::make_unique<CKestrin>();
        CKestrin& kestrin = *owned;
        const auto s = assembly_axes::Solve(kestrin, positions);
        EXPECT_EQ(s.error, 1);
        EXPECT_EQ(s.text, "Error 1");
        positions = Positions(model, {0.0, 90.0, 180.0, 270.0});
        // Comparisons with NaN are false, so a plain "error above limit" test would let this
        // record through; it must still end as error 1.
        positions[1][4] = std::nan("");
        EXPECT_EQ(assembly_axes::Solve(kestrin, positions).error, 1);
    }
}

// Acquisitions of a tool with a module tilt, on a computation object
// without calibration tables (raw readings are in g).
std::array<assembly_axes::AssemblyRecord, 8> Records() {
    synthetic::SyntheticTool model;
    model.moduleTilt = 0.25;
    model.moduleTiltDirection = 300.0;
    std::array<assembly_axes::AssemblyRecord, 8> records{};
    for (size_t i = 0; i < 8; ++i) {
        synthetic::SyntheticTool tool = model;
        // Even records are Pos0 and odd ones Pos180, and i / 2 picks the tool face: record 5 is
        // the 180 degree turn at tool face 180.
        tool.indexAngle = (i % 2) * 180.0;
        const synthetic::Vec3 g = tool.Acel({90.2, 0.0, 90.0 * double(i / 2)});
        // X, Y and Z come first, field 4 is the turn position and fields 5 to 7 are the noise. The
        // 0.2 added to each turn position cancels out when the turn is taken as a difference.
        records[i] = {g.x, g.y, g.z, 30.0, 0.2 + tool.indexAngle, 0.1, 0.1, 0.1};
    }
    return records;
}

TEST(AssemblyAxesTest, EvaluationChecksInOrder) {
    auto owned = std::make_unique<CKestrin>();
    const auto good = assembly_axes::Evaluate(*owned, Records());
    ASSERT_TRUE(good.ok) << good.status;
    EXPECT_NEAR(good.solution.sensor[0], 0.25, 0.01);
    EXPECT_EQ(good.status, good.solution.text);

    struct Case {
        const char* what;
        size_t record;
        size_t field;
        double value; // replaces the field; gravity cases scale X, Y, Z
        const char* status;
    };
    // The turn counts from the Pos0 reading of 0.2: 185.1 is a turn of 184.9, 4.9 off and
    // accepted, while 185.5 is 5.3 off. Gravity is limited on both sides, as 1 / 0.9985 is about
    // 1.0015. Field 99 is no index but marks the scaling cases, and a null status means the
    // evaluation must succeed.
    const Case cases[] = {
        {"noise", 3, 6, 1.01, "Error - Too much Acel Noise"},
        {"noise NaN", 0, 5, std::nan(""), "Error - Too much Acel Noise"},
        {"turn 4.9 off", 5, 4, 185.1, nullptr},
        {"turn 5.3 off", 5, 4, 185.5, "Error - Turn Pos Failed"},
        {"gravity 0.9991", 6, 99, 0.9991, nullptr},
        {"gravity 0.9985", 6, 99, 0.9985, "Error - Acel QC Failed"},
        {"gravity 1/0.9985", 2, 99, 1.0 / 0.9985, "Error - Acel QC Failed"},
    };
    for (const Case& c : cases) {
        auto records = Records();
        if (c.field == 99)
            for (size_t i = 0; i < 3; ++i)
                records[c.record][i] *= c.value;
        else
            records[c.record][c.field] = c.value;
        // A new object for each case, as the zero tilt expected after a failure would not hold on
        // one that had already solved.
        auto kestrin = std::make_unique<CKestrin>();
        const auto e = assembly_axes::Evaluate(*kestrin, records);
        if (c.status) {
            EXPECT_FALSE(e.ok) << c.what;
            EXPECT_EQ(e.status, c.status) << c.what;
            // No solution ran: the module's tilt is untouched.
            EXPECT_EQ(kestrin->m_imuHousingAngle, 0.0) << c.what;
        } else {
            EXPECT_TRUE(e.ok) << c.what << ": " << e.status;
        }
    }
    // Noise is judged before the turn, the turn before gravity.
    auto records = Records();
    // One record breaks all three rules at once, so the status shows which check comes first;
    // clearing the noise then uncovers the next.
    records[1][7] = 2.0;
    records[1][4] = 100.0;
    records[1][0] *= 0.5;
    EXPECT_EQ(assembly_axes::Evaluate(*owned, records).status, "Error - Too much Acel Noise");
    records[1][7] = 0.0;
    EXPECT_EQ(assembly_axes::Evaluate(*owned, records).status, "Error - Turn Pos Failed");
}

} // namespace
