/*
 * Pins down how a CKestrin behaves as an object before any station is processed: its starting
 * values, the earth rate derived from latitude, member-by-member assignment, and the life of its
 * debug file. Small helpers compare whole matrices, vectors and station records with exact
 * equality, so tolerances appear just where trigonometry is involved. The objects are built on the
 * heap because their long tables are held by value. Array pointers, by contrast, are borrowed or
 * shared, and the copy test shows which side must let go of them. The debug file test is one
 * sequence in which later steps read what earlier ones wrote.
 */
#include "kestrin/Kestrin.h"
#include "kestrin/KestrinMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Exact comparison suits matrices that were assigned as identity; one computed as a product of
// rotations could miss by a rounding error and fail.
bool IsIdentity(const MATXYZ& m) {
    return m.m00 == 1 && m.m01 == 0 && m.m02 == 0 && m.m10 == 0 && m.m11 == 1 && m.m12 == 0 && m.m20 == 0 &&
           m.m21 == 0 && m.m22 == 1;
}

bool IsZero(const CARTXYZ& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Walks the record as one flat run of 21 doubles starting at acel.x. This holds while acel comes
// first and the doubles follow without gaps; a change to the record's fields needs the same change
// to the count here.
bool IsZero(const ESTACIONin& s) {
    const double* p = &s.acel.x;
    for (int i = 0; i < 21; ++i) {
        if (p[i] != 0.0)
            return false;
    }
    return true;
}

// Binary mode keeps line ends as stored. A file that cannot be opened also gives an empty string,
// so an empty result alone does not prove that the file exists.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Naming the directory after the running test keeps tests from sharing files. It must be called
// from inside a test body, since current_test_info() is null elsewhere. A directory left by an
// earlier run is reused without error.
std::filesystem::path ScratchDir() {
    auto dir = std::filesystem::path(testing::TempDir()) /
               ("kestrin_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(KestrinObject, ConstructorDefaults) {
    auto k = std::make_unique<CKestrin>();

    EXPECT_EQ(k->GetLatitud(), 0.0);
    EXPECT_EQ(k->m_latitudeRad, 0.0);
    EXPECT_EQ(k->m_earthRate.x, 15.041);
    EXPECT_EQ(k->m_earthRate.y, 0.0);
    // The product is negative zero, which compares equal to 0.0.
    EXPECT_EQ(k->m_earthRate.z, 0.0); // -15.041 * sin(0)
    EXPECT_TRUE(k->m_gravity.x == 0 && k->m_gravity.y == 0 && k->m_gravity.z == 1);

    for (const MATXYZ* m :
         {&k->m_acelToMech, &k->m_gyroToMech, &k->m_mechToGyro, &k->m_gyroFrame, &k->m_gyroFrameInverse,
          &k->m_housingToImu, &k->m_imuToHousing, &k->m_wellToHousing, &k->m_housingToWell})
        EXPECT_TRUE(IsIdentity(*m));
    EXPECT_EQ(k->m_gyroAxisDot, 0.0);
    EXPECT_EQ(k->m_gyroAxisScale, 1.0); // never a zero divisor on a fresh object
    EXPECT_EQ(k->m_imuHousingAngle, 0.0);
    EXPECT_EQ(k->m_housingWellAxisAngle, 0.0);

    EXPECT_EQ(k->m_acelOffsetTable, nullptr);
    EXPECT_EQ(k->m_acelGainTable, nullptr);
    EXPECT_EQ(k->m_gyroOffsetTable, nullptr);
    EXPECT_EQ(k->m_gyroGainTable, nullptr);
    EXPECT_EQ(k->m_gyroGravityTable, nullptr);
    // One sum stands for five counts: as long as none is negative, a zero total means that each is
    // zero.
    EXPECT_EQ(k->m_acelOffsetCount + k->m_acelGainCount + k->m_gyroOffsetCount + k->m_gyroGainCount +
                  k->m_gyroGravityCount,
              0);
    EXPECT_EQ(k->m_samples, nullptr);
    EXPECT_EQ(k->m_sampleAttitudes, nullptr);
    EXPECT_EQ(k->m_acelNoise, nullptr);
    EXPECT_EQ(k->m_acelNoiseClass, nullptr);
    EXPECT_TRUE(IsZero(k->m_spareVector1) && IsZero(k->m_spareVector2));

    EXPECT_EQ(k->m_acelCorrSamples, 300);
    EXPECT_EQ(k->m_acelFilterSamples, 45);
    EXPECT_EQ(k->m_acelStepMinCorrection, 0.02);
    EXPECT_EQ(k->m_acelNoiseFactor, 1);
    EXPECT_EQ(k->m_forceAcelWeight, 10.0);
    EXPECT_TRUE(k->m_matchNsStations);
    EXPECT_TRUE(k->m_acelCorrection);
    EXPECT_FALSE(k->m_gyroSaturated);
    EXPECT_FALSE(k->m_useReferenceAzimuth);
    EXPECT_FALSE(k->m_azimuthAmbiguous);
    EXPECT_EQ(k->m_referenceAzimuth + k->m_candidateAzimuth1 + k->m_candidateAzimuth2, 0.0);
    EXPECT_EQ(k->m_accumulatedRotation, 0.0);
    EXPECT_EQ(k->m_debugFile, nullptr);
    EXPECT_FALSE(k->m_debugOn);
    EXPECT_FALSE(k->m_reservedFlag);
    EXPECT_EQ(k->m_imuSerial, 0);
    EXPECT_EQ(k->m_calibrationDate, 0.0);

    EXPECT_EQ(k->m_stopCount + k->m_difStationCount + k->m_simpleStationCount + k->m_stopListACount +
                  k->m_stopListBCount + k->m_movementCount + k->m_driftCountX + k->m_driftCountY +
                  k->m_driftCountZ,
              0);

    // Spot-check the fixed tables at both ends.
    for (int i : {0, CKestrin::kTableSize - 1}) {
        // Pointers avoid copying the large records, and the three tables can share the checks
        // because they hold the same type.
        for (const PARADA* p : {&k->m_stops[i], &k->m_difStations[i], &k->m_simpleStations[i]}) {
            EXPECT_TRUE(IsZero(p->result.gyroBias) && IsZero(p->result.spare) &&
                        IsZero(p->result.residualXY));
            EXPECT_TRUE(IsZero(p->posA) && IsZero(p->posB));
        }
        const Movimiento& m = k->m_movements[i];
        // A value of -1 stays distinct from a computed zero, so a zeroing reset of the table would
        // fail here.
        EXPECT_EQ(m.durationMinutes, -1.0);
        EXPECT_EQ(m.closureRate, -1.0);
        EXPECT_EQ(m.closureQuality, -1.0);
        EXPECT_EQ(m.correctionCount, 0);
    }
}

TEST(KestrinObject, SetLatitudEarthRateComponents) {
    auto k = std::make_unique<CKestrin>();
    struct Case {
        double lat, north, down;
    };
    // North is 15.041 * cos(lat) and down is -15.041 * sin(lat). At 45 degrees both have size
    // 10.636, with down negative; at -30 degrees down is -15.041 * -0.5 = 7.5205, so southern
    // latitudes give a positive value.
    const double h = 15.041 * std::sqrt(0.5);
    const Case cases[] = {
        {0.0, 15.041, 0.0},   {45.0, h, -h},        {-45.0, h, h},
        {90.0, 0.0, -15.041}, {-90.0, 0.0, 15.041}, {-30.0, 15.041 * std::sqrt(0.75), 7.5205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        // Spoils gravity first, so the check at the end of the loop proves that SetLatitud resets
        // it and does not merely find the constructor's value.
        k->m_gravity = CARTXYZ(0.1, 0.2, 0.3);
        k->SetLatitud(c.lat);
        EXPECT_EQ(k->GetLatitud(), c.lat);
        // Exact equality depends on the order of operations: dividing by 180 before multiplying by
        // pi can differ in the last bit from the reverse order.
        EXPECT_EQ(k->m_latitudeRad, c.lat / 180.0 * kestrin::kPi);
        EXPECT_NEAR(k->m_earthRate.x, c.north, 1e-12);
        EXPECT_EQ(k->m_earthRate.y, 0.0);
        EXPECT_NEAR(k->m_earthRate.z, c.down, 1e-12);
        EXPECT_TRUE(k->m_gravity.x == 0 && k->m_gravity.y == 0 && k->m_gravity.z == 1);
    }
    // The library's pi leaves a tiny north component at the pole.
    k->SetLatitud(90.0);
    // A setter that snapped the pole to an exact zero would fail here, while the upper bound keeps
    // the remainder negligible.
    EXPECT_NE(k->m_earthRate.x, 0.0);
    EXPECT_LT(std::fabs(k->m_earthRate.x), 1e-10);

    // No range check: an out-of-range latitude is stored as given.
    k->SetLatitud(120.0);
    EXPECT_EQ(k->GetLatitud(), 120.0);
    // cos(120 degrees) is -0.5, so north comes out near -7.52, a sign that latitudes from -90 to
    // 90 do not produce.
    EXPECT_LT(k->m_earthRate.x, 0.0);
}

TEST(KestrinObject, LongitudeAndVersion) {
    auto k = std::make_unique<CKestrin>();
    k->SetLatitud(-33.0);
    // Held by value, so it keeps the rate from before SetLongitud. Latitude -33 makes z about
    // 8.19, and a longitude setter that reset the rate would show.
    const CARTXYZ rate = k->m_earthRate;
    k->SetLongitud(-70.5);
    EXPECT_EQ(k->GetLongitud(), -70.5);
    EXPECT_EQ(k->GetLatitud(), -33.0);
    EXPECT_TRUE(k->m_earthRate.x == rate.x && k->m_earthRate.z == rate.z);

    char text[16];
    std::snprintf(text, sizeof text, "DLL v%0.2f", k->GetVersion());
    EXPECT_STREQ(text, "DLL v1.34");
    // The f suffix matters: the double 1.34 differs from the float nearest to it, and the
    // comparison would fail without it.
    EXPECT_EQ(k->GetVersion(), 1.34f);
    EXPECT_EQ(fnKestrin(), 42);
    EXPECT_EQ(nKestrin, 0);
}

TEST(KestrinObject, CopyAssignmentCopiesEveryMemberAndSharesArrays) {
    auto src = std::make_unique<CKestrin>();
    auto dst = std::make_unique<CKestrin>();

    // Locals are destroyed in reverse order, so these arrays go before the two objects. The
    // CKestrin destructor must therefore not read or free through the sample, attitude and table
    // pointers still set at that point.
    std::unique_ptr<AGPAR[]> samples(new AGPAR[4]);
    std::unique_ptr<MATXYZ[]> attitudes(new MATXYZ[4]);
    std::unique_ptr<CARTyTEMP[]> table(new CARTyTEMP[2]);
    std::unique_ptr<float[]> noise(new float[4]);
    src->m_samples = samples.get();
    src->m_sampleCount = 4;
    src->m_sampleAttitudes = attitudes.get();
    src->m_gyroGainTable = table.get();
    src->m_gyroGainCount = 2;
    src->m_acelNoise = noise.get();
    src->SetLatitud(51.5);
    src->SetLongitud(-0.1);
    src->m_gyroToMech.m01 = 0.25;
    src->m_acelCorrection = false;
    // High indexes show that assignment reaches far into the tables; a copy that stopped early
    // would leave defaults there.
    src->m_stops[999].depth = 1234.5;
    src->m_stops[999].result.gyroBias = CARTXYZ(1, 2, 3);
    src->m_simpleStations[3].posA.gyro.y = -7.0;
    src->m_stopListB[500] = 17;
    src->m_movements[10].closureQuality = 88.0;
    src->m_movements[10].endStop.kind = 4;
    src->m_driftZ[998] = DriftEntry{5.0, 0.3};
    // Matches the entry above: with a count of 999, index 998 is the last one in use.
    src->m_driftCountZ = 999;

    *dst = *src;

    // Equal addresses mean a shallow copy. Both objects now see the same memory, so it may be
    // released once, and afterwards neither may use it.
    EXPECT_EQ(dst->m_samples, samples.get());
    EXPECT_EQ(dst->m_sampleAttitudes, attitudes.get());
    EXPECT_EQ(dst->m_gyroGainTable, table.get());
    EXPECT_EQ(dst->m_acelNoise, noise.get());
    EXPECT_EQ(dst->m_sampleCount, 4);
    EXPECT_EQ(dst->m_gyroGainCount, 2);
    EXPECT_EQ(dst->GetLatitud(), 51.5);
    EXPECT_EQ(dst->m_earthRate.z, src->m_earthRate.z);
    EXPECT_EQ(dst->GetLongitud(), -0.1);
    EXPECT_EQ(dst->m_gyroToMech.m01, 0.25);
    EXPECT_FALSE(dst->m_acelCorrection);
    EXPECT_EQ(dst->m_stops[999].depth, 1234.5);
    EXPECT_EQ(dst->m_stops[999].result.gyroBias.z, 3.0);
    EXPECT_EQ(dst->m_simpleStations[3].posA.gyro.y, -7.0);
    EXPECT_EQ(dst->m_stopListB[500], 17);
    EXPECT_EQ(dst->m_movements[10].closureQuality, 88.0);
    EXPECT_EQ(dst->m_movements[10].endStop.kind, 4);
    EXPECT_EQ(dst->m_driftZ[998].drift, 0.3);
    EXPECT_EQ(dst->m_driftCountZ, 999);

    // The copy is independent for everything held by value.
    src->m_stops[999].depth = 1.0;
    // Depth lives inside the object, so changing the source after the assignment must not reach
    // the copy.
    EXPECT_EQ(dst->m_stops[999].depth, 1234.5);

    // The noise array belongs to this test, not to either object.
    src->m_acelNoise = nullptr;
    dst->m_acelNoise = nullptr;
}

TEST(KestrinRecords, DefaultsAndMovementCopy) {
    ESTACIONin in;
    EXPECT_TRUE(IsZero(in));

    ESTACIONout out;
    EXPECT_TRUE(IsZero(out.gyroBias) && IsZero(out.spare) && IsZero(out.residualXY));

    AGPAR sample;
    EXPECT_TRUE(IsZero(sample.gyro) && IsZero(sample.gyroTemp) && IsZero(sample.acel) &&
                IsZero(sample.acelTemp));

    auto m = std::make_unique<Movimiento>();
    EXPECT_EQ(m->durationMinutes, -1.0);
    EXPECT_EQ(m->closureRate, -1.0);
    EXPECT_EQ(m->closureQuality, -1.0);
    EXPECT_EQ(m->closureAngle, 0.0);
    EXPECT_EQ(m->axisClosure, 0.0);
    EXPECT_EQ(m->correctionCount, 0);
    EXPECT_TRUE(IsZero(m->startStop.posA) && IsZero(m->startStop.posB));
    EXPECT_TRUE(IsZero(m->endStop.posA) && IsZero(m->endStop.posB));
    EXPECT_TRUE(IsZero(m->endStop.result.gyroBias));

    // The values differ from the defaults checked above, so a member skipped by the assignment
    // would show up. They also sit at different depths, from direct fields down to the attitude
    // inside a stop's result.
    m->kind = 1;
    m->startAttitude = MatrizUnitaria();
    m->startStop.posB.indexAngle = 180.0;
    m->endStop.result.pos.azimuth = 2.5;
    m->saturated = true;
    m->saturationTime = 12.5;
    m->closureQuality = 97.0;
    auto copy = std::make_unique<Movimiento>();
    *copy = *m;
    EXPECT_EQ(copy->kind, 1);
    EXPECT_TRUE(IsIdentity(copy->startAttitude));
    EXPECT_EQ(copy->startStop.posB.indexAngle, 180.0);
    EXPECT_EQ(copy->endStop.result.pos.azimuth, 2.5);
    EXPECT_TRUE(copy->saturated);
    EXPECT_EQ(copy->saturationTime, 12.5);
    EXPECT_EQ(copy->closureQuality, 97.0);
}

TEST(KestrinDebugFile, OpenWriteReopenAndClose) {
    const auto dir = ScratchDir();
    const auto first = dir / "first.txt";
    const auto second = dir / "second.txt";
    auto k = std::make_unique<CKestrin>();

    // Closing with nothing open is harmless.
    EXPECT_TRUE(k->CerrarArchivoDebug());
    EXPECT_FALSE(k->m_debugOn);

    // ASSERT stops the test on failure, because the fprintf calls below would otherwise write
    // through a null stream.
    ASSERT_TRUE(k->AbrirArchivoDebug(first.c_str()));
    EXPECT_TRUE(k->m_debugOn);
    ASSERT_NE(k->m_debugFile, nullptr);
    std::fprintf(k->m_debugFile, "    Salto: %8.2f \n", 1.5);
    std::fprintf(k->m_debugFile, "Mov BILAT: Tiempo: %8.2f  hasta  %8.2f \n", 10.0, 2345.678);

    // Opening another file closes (and so flushes) the first one.
    ASSERT_TRUE(k->AbrirArchivoDebug(second.c_str()));
    // %8.2f pads to eight characters: 1.5 becomes four spaces and 1.50, after the one space in the
    // format, and 2345.678 rounds to 2345.68 with one space of padding. Unflushed text would be
    // missing here.
    EXPECT_EQ(ReadAll(first), "    Salto:     1.50 \nMov BILAT: Tiempo:    10.00  hasta   2345.68 \n");
    std::fprintf(k->m_debugFile, "Mov ATRAS: Tiempo:  hasta  %8.2f \n", -3.0);
    EXPECT_TRUE(k->CerrarArchivoDebug());
    EXPECT_FALSE(k->m_debugOn);
    EXPECT_EQ(k->m_debugFile, nullptr);
    EXPECT_EQ(ReadAll(second), "Mov ATRAS: Tiempo:  hasta     -3.00 \n");

    // Opening truncates an existing file.
    ASSERT_TRUE(k->AbrirArchivoDebug(first.c_str()));
    EXPECT_TRUE(k->CerrarArchivoDebug());
    // The file held two lines before, and the open succeeded, so the empty result shows truncation
    // and not a missing file.
    EXPECT_EQ(ReadAll(first), "");

    // A path that cannot be opened leaves debug output off.
    EXPECT_FALSE(k->AbrirArchivoDebug((dir / "missing" / "x.txt").c_str()));
    EXPECT_FALSE(k->m_debugOn);
    EXPECT_EQ(k->m_debugFile, nullptr);
    EXPECT_FALSE(k->AbrirArchivoDebug(nullptr));

    // Runs after the last stream is closed, as some platforms refuse to delete open files. A
    // failed ASSERT above returns early and leaves the directory behind for inspection.
    std::filesystem::remove_all(dir);
}
