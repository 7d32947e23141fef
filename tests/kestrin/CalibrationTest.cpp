/*
 * Checks how CKestrin turns raw accelerometer and gyro readings into physical values. Correction
 * rows are looked up by temperature, with each axis interpolated on its own, and the axis matrices
 * are derived by CalcularMatrices from the gyro axes set beforehand. The tests start with the
 * look-ups and mean gains, go on to the derived geometry, and end with whole calibrations. The
 * last one makes raw readings from known values with a forward sensor model written out in the
 * test, so that calibration must undo it. The tables are owned by the tests, and the object is
 * given only pointers and row counts.
 */
#include "kestrin/Kestrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace calibrationtest {

namespace {

constexpr double kTol = 1e-12;

// Uses one temperature and one value for all three axes; tests that need the axes to differ
// overwrite the fields afterwards.
CARTyTEMP Row(double t, double v) {
    CARTyTEMP r;
    r.temperature = CARTXYZ(t, t, t);
    r.value = CARTXYZ(v, v, v);
    return r;
}

void ExpectVec(const CARTXYZ& got, const CARTXYZ& want, double tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The four per-axis tables, each with its pointer, count, look-up and the
// value it must give without rows.
struct TableSlot {
    const char* name;
    // Pointers to members let one loop run the same cases over all four tables, so that a look-up
    // reading another table's rows or count is noticed.
    CARTyTEMP* CKestrin::*table;
    int CKestrin::*count;
    CARTyTEMP (CKestrin::*lookUp)(CARTXYZ) const;
    // Neutral for the way the value is applied: 0 for an offset, which is subtracted, and 1 for a
    // gain, which multiplies.
    double absent;
};

const TableSlot kSlots[] = {
    {"acel offset", &CKestrin::m_acelOffsetTable, &CKestrin::m_acelOffsetCount, &CKestrin::GetAcelOffset,
     0.0},
    {"acel gain", &CKestrin::m_acelGainTable, &CKestrin::m_acelGainCount, &CKestrin::GetAcelGain, 1.0},
    {"gyro offset", &CKestrin::m_gyroOffsetTable, &CKestrin::m_gyroOffsetCount, &CKestrin::GetGyroOffset,
     0.0},
    {"gyro gain", &CKestrin::m_gyroGainTable, &CKestrin::m_gyroGainCount, &CKestrin::GetGyroGain, 1.0},
};

TEST(CalibrationLookUp, InterpolatesPerAxisAndHoldsAtTheEnds) {
    // Rows are in rising temperature order, which the interpolation cases take for granted.
    std::vector<CARTyTEMP> two = {Row(20, 1), Row(40, 3)};
    std::vector<CARTyTEMP> three = {Row(0, 0), Row(10, 10), Row(30, 50)};
    std::vector<CARTyTEMP> one = {Row(25, 7)};
    struct Case {
        std::vector<CARTyTEMP>* rows;
        // Holds a separate temperature for each axis, so a single query can fall into different
        // intervals. With the three-row table, x at 20 lies halfway between rows 10 and 30 and
        // gives 10 + 40 * 0.5 = 30, while z at 31 is past the end and holds 50.
        CARTXYZ query;
        CARTXYZ want;
    } cases[] = {
        {&two, {10, 10, 10}, {1, 1, 1}},    // below the first row
        {&two, {20, 20, 20}, {1, 1, 1}},    // on the first row
        {&two, {30, 30, 30}, {2, 2, 2}},    // between
        {&two, {40, 40, 40}, {3, 3, 3}},    // on the last row
        {&two, {50, 50, 50}, {3, 3, 3}},    // above the last row
        {&two, {10, 30, 50}, {1, 2, 3}},    // each axis in its own temperature
        {&three, {20, 5, 31}, {30, 5, 50}}, // the walk passes the middle row
        {&one, {-40, 25, 200}, {7, 7, 7}},  // one row holds everywhere
    };
    auto k = std::make_unique<CKestrin>();
    // Each table is filled and then cleared again, so only the one under test has rows while its
    // look-up runs.
    for (const TableSlot& slot : kSlots) {
        for (const Case& c : cases) {
            (*k).*slot.table = c.rows->data();
            (*k).*slot.count = static_cast<int>(c.rows->size());
            const CARTyTEMP r = ((*k).*slot.lookUp)(c.query);
            ExpectVec(r.value, c.want, kTol, slot.name);
            // The result carries the temperature asked for, not that of a table row, even where
            // the value is held at an end.
            ExpectVec(r.temperature, c.query, 0.0, slot.name);
        }
        (*k).*slot.table = nullptr;
        (*k).*slot.count = 0;
    }
}

TEST(CalibrationLookUp, AbsentTablesGiveNeutralValues) {
    auto k = std::make_unique<CKestrin>();
    CARTyTEMP row = Row(20, 5);
    for (const TableSlot& slot : kSlots) {
        // No pointer; a pointer with no rows; a count read as garbage.
        const struct {
            CARTyTEMP* table;
            int count;
        } absent[] = {{nullptr, 0}, {nullptr, 3}, {&row, 0}, {&row, -7}};
        // Both conditions matter on their own: a positive count with a null pointer must not be
        // followed, and a valid row must be ignored when the count is zero or negative.
        for (const auto& a : absent) {
            (*k).*slot.table = a.table;
            (*k).*slot.count = a.count;
            const CARTXYZ t(12, 34, 56);
            const CARTyTEMP r = ((*k).*slot.lookUp)(t);
            ExpectVec(r.value, CARTXYZ(slot.absent, slot.absent, slot.absent), 0.0, slot.name);
            ExpectVec(r.temperature, t, 0.0, slot.name);
        }
        (*k).*slot.table = nullptr;
        (*k).*slot.count = 0;
    }
    const GravParam g = k->GetGyroGravity(CARTXYZ(1, 2, 3));
    // The gravity terms are subtracted from the reading, so zeros in all coefficients mean no
    // correction.
    for (double c : g.coef)
        EXPECT_EQ(c, 0.0);
    ExpectVec(g.temperature, CARTXYZ(1, 2, 3), 0.0, "gravity");
}

// Gives every coefficient a different value within the row, so a mixed-up index shows. x and y
// share one temperature and z has its own, which lets the groups fall into different intervals.
GravParam GravityRow(double txy, double tz, double base) {
    GravParam g;
    for (int j = 0; j < 14; ++j)
        g.coef[j] = base + j;
    g.temperature = CARTXYZ(txy, txy, tz);
    return g;
}

TEST(CalibrationLookUp, GravityGroupsFollowTheirOwnTemperature) {
    auto k = std::make_unique<CKestrin>();
    // The x and y groups run from 20 to 40 degrees and the z group from 10 to 30, while the base
    // rises from 0 to 100.
    std::vector<GravParam> rows = {GravityRow(20, 10, 0), GravityRow(40, 30, 100)};
    k->m_gyroGravityTable = rows.data();
    k->m_gyroGravityCount = 2;

    struct Case {
        CARTXYZ t;
        double base[3]; // expected base of the x, y and z groups
    } cases[] = {
        {{0, 0, 20}, {0, 0, 50}},      // x, y below; z halfway: the walk goes on for z
        {{30, 45, 5}, {50, 100, 0}},   // x between, y above, z below
        {{40, 20, 99}, {100, 0, 100}}, // on the rows and above
    };
    for (const Case& c : cases) {
        const GravParam g = k->GetGyroGravity(c.t);
        for (int j = 0; j < 14; ++j) {
            // Coefficients 0 to 3 follow the x temperature, 4 to 7 the y temperature and 8 to 13
            // the z temperature.
            const int group = j < 4 ? 0 : (j < 8 ? 1 : 2);
            // Both rows add the same j, so it survives interpolation. With z at 20, coefficient 9
            // lies halfway between 9 and 109, which is 59, or 50 + 9.
            EXPECT_NEAR(g.coef[j], c.base[group] + j, kTol) << "coef " << j;
        }
        ExpectVec(g.temperature, c.t, 0.0, "gravity");
    }

    // The second row is still in memory, but a count of one must keep it out; the single row then
    // holds at every temperature.
    k->m_gyroGravityCount = 1;
    const GravParam one = k->GetGyroGravity(CARTXYZ(100, -100, 0));
    for (int j = 0; j < 14; ++j)
        EXPECT_EQ(one.coef[j], rows[0].coef[j]);

    // Collects the three gyro look-ups for one temperature. Only gravity has a table here, so gain
    // and offset must come back neutral.
    const Gyro_CAL cal = k->GetGyroCAL(CARTXYZ(1, 1, 1));
    EXPECT_EQ(cal.gravity.coef[13], rows[0].coef[13]);
    ExpectVec(cal.gain.value, CARTXYZ(1, 1, 1), 0.0, "gain");
    ExpectVec(cal.offset.value, CARTXYZ(0, 0, 0), 0.0, "offset");
}

TEST(CalibrationMeanGain, MeanOverRowsOrOneWithoutTable) {
    auto k = std::make_unique<CKestrin>();
    // The means are stored in the object and not returned, so they have to be computed again once
    // the tables change, as happens below.
    k->GetAverage_Acel_Gain();
    k->GetAverage_Gyro_Gain();
    ExpectVec(k->m_meanAcelGain, CARTXYZ(1, 1, 1), 0.0, "acel");
    ExpectVec(k->m_meanGyroGain, CARTXYZ(1, 1, 1), 0.0, "gyro");

    std::vector<CARTyTEMP> acel = {Row(0, 2), Row(10, 4), Row(20, 9)};
    std::vector<CARTyTEMP> gyro = {Row(0, 1), Row(10, 2)};
    // Sets z apart from the other axes: its mean is (1 + 5) / 2 = 3, against (1 + 2) / 2 = 1.5 for
    // x and y.
    gyro[1].value.z = 5;
    k->m_acelGainTable = acel.data();
    k->m_acelGainCount = 3;
    k->m_gyroGainTable = gyro.data();
    k->m_gyroGainCount = 2;
    k->GetAverage_Acel_Gain();
    k->GetAverage_Gyro_Gain();
    // A plain mean over rows, not weighted by temperature: (2 + 4 + 9) / 3 = 5.
    ExpectVec(k->m_meanAcelGain, CARTXYZ(5, 5, 5), kTol, "acel");
    ExpectVec(k->m_meanGyroGain, CARTXYZ(1.5, 1.5, 3), kTol, "gyro");
}

// Rows of a matrix as vectors, and small vector helpers for the fixtures.
CARTXYZ Cross(const CARTXYZ& a, const CARTXYZ& b) {
    return CARTXYZ(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double Dot(const CARTXYZ& a, const CARTXYZ& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Expects a non-zero vector, since it divides by the length.
CARTXYZ Unit(const CARTXYZ& v) {
    const double n = std::sqrt(Dot(v, v));
    return CARTXYZ(v.x / n, v.y / n, v.z / n);
}
// With sensor axes as the rows, multiplying by a vector gives each sensor's reading as a dot
// product with its axis.
MATXYZ FromRows(const CARTXYZ& a, const CARTXYZ& b, const CARTXYZ& c) {
    return MATXYZ{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
}

void ExpectMat(const MATXYZ& got, const MATXYZ& want, double tol) {
    const double* g = &got.m00;
    const double* w = &want.m00;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(g[i], w[i], tol) << "element " << i;
}

TEST(CalibrationGeometry, IdentityGyroAxes) {
    auto k = std::make_unique<CKestrin>();
    // No axes have been set, so this checks the starting values of the object together with the
    // derivation from them.
    k->CalcularMatrices();
    ExpectMat(k->m_mechToGyro, MatrizUnitaria(), 0.0);
    ExpectMat(k->m_gyroFrame, MatrizUnitaria(), 0.0);
    ExpectMat(k->m_gyroFrameInverse, MatrizUnitaria(), 0.0);
    EXPECT_EQ(k->m_gyroAxisDot, 0.0);
    EXPECT_EQ(k->m_gyroAxisScale, 1.0);
}

TEST(CalibrationGeometry, SkewedGyroAxesSplitTheYReading) {
    // x and y gyros 1.2 degrees off square, z gyro leaning too: the frame
    // keeps x, squares y against it and takes z square to both.
    const CARTXYZ g0 = Unit(CARTXYZ(1.0, 0.01, -0.004));
    const CARTXYZ g1 = Unit(CARTXYZ(0.021, 1.0, 0.006));
    const CARTXYZ g2 = Unit(CARTXYZ(0.03, -0.02, 1.0));
    auto k = std::make_unique<CKestrin>();
    // The gyro-to-mechanical matrix is the input of the derivation. Its inverse has the gyro axes
    // as rows, so the test builds it from those rows.
    k->m_gyroToMech = MatInv(FromRows(g0, g1, g2));
    k->CalcularMatrices();

    const CARTXYZ z = Unit(Cross(g0, g1));
    const CARTXYZ y = Unit(Cross(z, g0));
    // The third row is the normal to the x and y gyros, not g2: the lean of the z gyro does not
    // enter the derived matrix.
    ExpectMat(k->m_mechToGyro, FromRows(g0, g1, z), 1e-12);
    ExpectMat(k->m_gyroFrame, FromRows(g0, y, z), 1e-12);
    // A product with its own transpose equal to the identity shows that the frame is orthonormal,
    // unlike the skewed axes it was made from.
    ExpectMat(MatxMat(k->m_gyroFrame, MatTrasp(k->m_gyroFrame)), MatrizUnitaria(), 1e-12);
    ExpectMat(MatxMat(k->m_gyroFrameInverse, k->m_gyroFrame), MatrizUnitaria(), 1e-12);
    EXPECT_NEAR(k->m_gyroAxisDot, Dot(g0, g1), 1e-15);

    // What the attitude computations rely on: the y reading splits into the
    // x reading and the squared y component.
    const CARTXYZ rates[] = {{15.041, 0, 0}, {3, -7, 11}, {-0.5, 14, 2}};
    for (const CARTXYZ& w : rates) {
        // g1 lies in the plane of g0 and y, so it is a sum of the two. The dot product is about
        // 0.031 here, and the scale is the remaining part along y, sqrt(1 - 0.031^2), about
        // 0.9995. The split therefore holds for any rate.
        EXPECT_NEAR(Dot(g1, w), k->m_gyroAxisDot * Dot(g0, w) + k->m_gyroAxisScale * Dot(y, w), 1e-12);
    }
}

TEST(CalibrationApply, NoTablesAndIdentityAxesReturnRaw) {
    auto k = std::make_unique<CKestrin>();
    k->CalcularMatrices();
    const CARTXYZ raw(0.31, -0.72, 1.13);
    const CARTXYZ t(25, 26, 27);
    ExpectVec(k->CalibrarAcelSen(raw, t), raw, 0.0, "acel sensor");
    ExpectVec(k->CalibrarAcel(raw, t), raw, 0.0, "acel");
    // A non-zero accelerometer is passed on purpose: without gravity coefficients it must not
    // affect the reading.
    ExpectVec(k->CalibrarGyroSen(raw, CARTXYZ(0.2, 0.3, -0.9), t), raw, 0.0, "gyro sensor");
    ExpectVec(k->CalibrarGyro(raw, CARTXYZ(0.2, 0.3, -0.9), t), raw, 0.0, "gyro");
}

TEST(CalibrationApply, GravityTermsUseTheAccelerometerInGyroAxes) {
    // Vertical accelerometer, identity axes: x loses coef2, y loses coef6.
    auto k = std::make_unique<CKestrin>();
    k->CalcularMatrices();
    GravParam g;
    for (int j = 0; j < 14; ++j)
        g.coef[j] = 0.1 * (j + 1);
    g.temperature = CARTXYZ(20, 20, 20);
    k->m_gyroGravityTable = &g;
    k->m_gyroGravityCount = 1;
    // With only z non-zero, the products of two accelerometer components vanish and one term
    // remains per axis: 0.1 * 3 for x and 0.1 * 7 for y. The z reading stays at 30 although
    // coefficients 8 to 13 are not zero.
    const CARTXYZ r = k->CalibrarGyroSen(CARTXYZ(10, 20, 30), CARTXYZ(0, 0, 1), CARTXYZ(20, 20, 20));
    ExpectVec(r, CARTXYZ(10 - 0.3, 20 - 0.7, 30), 1e-12, "vertical");
}

// A tool whose sensors carry temperature-dependent offsets and gains, skewed
// axes and g-sensitivity: raw readings are made from known physical values by
// the forward sensor model, and calibration must give those values back.
TEST(CalibrationApply, InvertsAKnownCalibration) {
    auto k = std::make_unique<CKestrin>();
    const CARTXYZ acelT(31, 27, 35); // between rows, each axis elsewhere
    // Differs from the accelerometer temperature, so using one sensor's temperature for the other
    // would spoil the result.
    const CARTXYZ gyroT(24, 24, 38);

    // Row supplies the temperatures only; the values are replaced per axis just below.
    std::vector<CARTyTEMP> acelOffset = {Row(20, 0.0), Row(40, 0.0)};
    acelOffset[0].value = CARTXYZ(0.01, -0.02, 0.03);
    acelOffset[1].value = CARTXYZ(0.03, 0.02, -0.01);
    std::vector<CARTyTEMP> acelGain = {Row(20, 0.0), Row(40, 0.0)};
    acelGain[0].value = CARTXYZ(1.02, 0.97, 1.01);
    acelGain[1].value = CARTXYZ(1.06, 0.93, 0.99);
    std::vector<CARTyTEMP> gyroOffset = {Row(20, 0.0), Row(40, 0.0)};
    gyroOffset[0].value = CARTXYZ(2.0, -3.0, 1.0);
    gyroOffset[1].value = CARTXYZ(4.0, -1.0, 0.0);
    std::vector<CARTyTEMP> gyroGain = {Row(20, 0.0), Row(40, 0.0)};
    gyroGain[0].value = CARTXYZ(0.98, 1.03, 1.1);
    gyroGain[1].value = CARTXYZ(1.02, 0.99, 0.9);
    std::vector<GravParam> gravity = {GravityRow(20, 20, 0.0), GravityRow(40, 40, 0.0)};
    // Both rows get uneven patterns that differ from each other, so the interpolated coefficients
    // depend on the temperature.
    for (int j = 0; j < 14; ++j) {
        gravity[0].coef[j] = 0.05 * (j % 5) - 0.1;
        gravity[1].coef[j] = 0.03 * (j % 3) + 0.02;
    }
    k->m_acelOffsetTable = acelOffset.data();
    k->m_acelOffsetCount = 2;
    k->m_acelGainTable = acelGain.data();
    k->m_acelGainCount = 2;
    k->m_gyroOffsetTable = gyroOffset.data();
    k->m_gyroOffsetCount = 2;
    k->m_gyroGainTable = gyroGain.data();
    k->m_gyroGainCount = 2;
    k->m_gyroGravityTable = gravity.data();
    k->m_gyroGravityCount = 2;

    const MATXYZ acelToMech = Rot2Mat(3.0, CARTXYZ(1, 2, 3));
    k->m_acelToMech = acelToMech;
    // Gyro z axis square to x and y, so that the derived frame is the true one.
    const CARTXYZ g0 = Unit(CARTXYZ(1.0, 0.01, -0.004));
    const CARTXYZ g1 = Unit(CARTXYZ(0.021, 1.0, 0.006));
    const MATXYZ mechToGyro = FromRows(g0, g1, Unit(Cross(g0, g1)));
    k->m_gyroToMech = MatInv(mechToGyro);
    // Has to come after the gyro axes are set, because the matrices used by the gyro calibration
    // are computed from them here.
    k->CalcularMatrices();

    // Interpolation by hand, independent of the library: fraction of the way
    // from row 0 (20) to row 1 (40) per axis.
    auto lerp = [](double v0, double v1, double t) { return v0 + (v1 - v0) * (t - 20.0) / 20.0; };
    auto lerpVec = [&](const CARTXYZ& a, const CARTXYZ& b, const CARTXYZ& t) {
        return CARTXYZ(lerp(a.x, b.x, t.x), lerp(a.y, b.y, t.y), lerp(a.z, b.z, t.z));
    };

    const CARTXYZ acelMech(0.12, -0.55, -0.83);
    // The mechanical value is turned back into sensor axes first, since offsets and gains belong
    // to the individual sensors.
    const CARTXYZ acelSensor = MatxVect(MatInv(acelToMech), acelMech);
    // The temperatures 31, 27 and 35 lie 0.55, 0.35 and 0.75 of the way between the rows, so the x
    // offset is 0.01 + 0.02 * 0.55 = 0.021.
    const CARTXYZ ao = lerpVec(acelOffset[0].value, acelOffset[1].value, acelT);
    const CARTXYZ ag = lerpVec(acelGain[0].value, acelGain[1].value, acelT);
    // Undoes (raw - offset) * gain, which is why the gain divides and the offset is added last.
    const CARTXYZ acelRaw(acelSensor.x / ag.x + ao.x, acelSensor.y / ag.y + ao.y, acelSensor.z / ag.z + ao.z);
    ExpectVec(k->CalibrarAcelSen(acelRaw, acelT), acelSensor, 1e-12, "acel sensor");
    ExpectVec(k->CalibrarAcel(acelRaw, acelT), acelMech, 1e-12, "acel");

    const CARTXYZ rateMech(9.5, -4.25, 11.0);
    const CARTXYZ rateSensor = MatxVect(mechToGyro, rateMech);
    // The gravity terms work on the acceleration as seen along the gyro axes, so the mechanical
    // vector is turned into them first.
    const CARTXYZ a = MatxVect(mechToGyro, acelMech);
    // Only the x and y groups are needed, each at its own axis temperature, because the model
    // gives the z gyro no gravity term.
    double G[8];
    for (int j = 0; j < 8; ++j)
        G[j] = lerp(gravity[0].coef[j], gravity[1].coef[j], j < 4 ? gyroT.x : gyroT.y);
    // Three linear terms and one product per axis: x uses a.x * a.z and y uses a.y * a.z.
    const CARTXYZ sens(G[0] * a.x + G[1] * a.y + G[2] * a.z + G[3] * a.x * a.z,
                       G[4] * a.x + G[5] * a.y + G[6] * a.z + G[7] * a.y * a.z, 0.0);
    const CARTXYZ go = lerpVec(gyroOffset[0].value, gyroOffset[1].value, gyroT);
    const CARTXYZ gg = lerpVec(gyroGain[0].value, gyroGain[1].value, gyroT);
    // The sensitivity is added before dividing by the gain, so calibration has to subtract it
    // after applying offset and gain. At 24 degrees the x offset is 2 + 2 * 0.2 = 2.4 and the x
    // gain 0.98 + 0.04 * 0.2 = 0.988.
    const CARTXYZ gyroRaw((rateSensor.x + sens.x) / gg.x + go.x, (rateSensor.y + sens.y) / gg.y + go.y,
                          rateSensor.z / gg.z + go.z);
    // The accelerometer argument is the calibrated vector in mechanical axes, not the raw reading.
    // This call stops at the gyro axes, and the next one also turns the rate into mechanical axes.
    ExpectVec(k->CalibrarGyroSen(gyroRaw, acelMech, gyroT), rateSensor, 1e-12, "gyro sensor");
    ExpectVec(k->CalibrarGyro(gyroRaw, acelMech, gyroT), rateMech, 1e-12, "gyro");
}

} // namespace

} // namespace calibrationtest
