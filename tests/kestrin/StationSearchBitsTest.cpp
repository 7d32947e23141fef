// The station searches give the same bits as ever: the quality flags, the
// reports and the continuous-mode files all rest on them, and a change in the
// last bit of an azimuth can move a station to another hypothesis. The
// figures were taken from the searches as they first shipped, on exactly
// vertical, upside-down, horizontal and tilted tools, with the frames turned
// and a reference azimuth set.
#include "kestrin/Kestrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

struct SearchCase {
    const char* name;
    double latitude;
    CARTXYZ acel;
    CARTXYZ gyroA;
    CARTXYZ gyroB;
    double indexA;
    double indexB;
    double imuTilt;          // degrees, towards 40 degrees; the housing tilted half as much the other way
    double referenceAzimuth; // negative: none
};

const SearchCase kSearchCases[] = {
    {"inclined", 48.0, {0.3, 0.2, -0.93}, {5.0, 7.0, 3.0}, {-5.0, -7.0, 3.0}, 0.0, 180.0, 0.0, -1.0},
    {"vertical", 48.0, {0.0, 0.0, -1.0}, {6.5, -2.0, 11.0}, {-6.4, 2.1, 11.0}, 0.0, 180.0, 0.0, -1.0},
    {"upside down", -20.0, {0.0, 0.0, 1.0}, {3.0, 9.0, -4.0}, {-3.1, -9.0, -4.0}, 0.0, 180.0, 0.0, -1.0},
    {"horizontal", 30.0, {0.6, -0.8, 0.0}, {1.0, 12.0, 5.0}, {-1.2, -11.0, 5.0}, 12.5, 191.0, 0.0, -1.0},
    {"tilted frames", 60.0, {-0.5, 0.1, -0.85}, {2.0, -4.0, 12.0}, {-2.0, 4.5, 12.0}, 3.7, 181.2, 0.3, -1.0},
    {"reference side", -33.0, {0.7, 0.7, -0.1}, {8.0, 1.0, -2.0}, {-8.0, -1.0, -2.0}, 0.0, 180.0, 0.0, 200.0},
    {"nearly vertical",
     75.0,
     {1e-9, -2e-9, -1.0},
     {0.5, 3.8, 14.5},
     {-0.5, -3.8, 14.5},
     90.0,
     270.0,
     0.1,
     -1.0},
    {"no gravity", 48.0, {0.0, 0.0, 0.0}, {5.0, 7.0, 3.0}, {-5.0, -7.0, 3.0}, 0.0, 180.0, 0.0, -1.0},
    {"gyro lost", 48.0, {0.3, 0.2, -0.93}, {NAN, 7.0, 3.0}, {-5.0, -7.0, 3.0}, 0.0, 180.0, 0.0, -1.0},
    {"gyro out of range",
     48.0,
     {0.3, 0.2, -0.93},
     {5.0, 7.0, 3.0},
     {-5.0, HUGE_VAL, 3.0},
     0.0,
     180.0,
     0.3,
     -1.0},
};

// Every bit of what the searches hand out, folded into one number.
class BitHash {
public:
    void Add(double v) {
        // A value that is not a number is one value, whatever sign the
        // arithmetic that made it left on it.
        if (std::isnan(v))
            v = NAN;
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (bits >> (8 * i)) & 0xFF;
            m_hash *= 1099511628211ull;
        }
    }
    void Add(const CARTXYZ& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const ESTACIONout& r) {
        Add(r.pos.inclination);
        Add(r.pos.azimuth);
        Add(r.pos.toolFace);
        Add(r.pos.refAngle);
        Add(r.gyroBias);
        Add(r.residualXY);
        Add(r.azimuthUncertainty);
        Add(r.qc);
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 1469598103934665603ull;
};

uint64_t SearchBits(const SearchCase& c) {
    auto k = std::make_unique<CKestrin>();
    k->SetLatitud(c.latitude);
    if (c.imuTilt != 0.0) {
        k->SetIMU2HOUSING(c.imuTilt, 40.0);
        k->SetHOUSING2WELL(c.imuTilt / 2.0, -70.0);
    }
    if (c.referenceAzimuth >= 0.0) {
        k->m_useReferenceAzimuth = true;
        k->m_referenceAzimuth = c.referenceAzimuth;
    }
    ESTACIONin a;
    a.acel = c.acel;
    a.gyro = c.gyroA;
    a.gyroNoise = CARTXYZ(0.05, 0.07, 0.1);
    a.indexAngle = c.indexA;
    ESTACIONin b = a;
    b.gyro = c.gyroB;
    b.indexAngle = c.indexB;
    BitHash h;
    for (const int n : {100, 10, 7})
        h.Add(k->ProcesarEstacion(a, b, n));
    for (const int n : {100, 3})
        h.Add(k->ProcesarEstacionSimple(b, n));
    h.Add(k->m_candidateAzimuth1);
    h.Add(k->m_candidateAzimuth2);
    h.Add(k->m_azimuthAmbiguous ? 1.0 : 0.0);
    return h.Value();
}

TEST(StationSearchBits, EveryCaseKeepsItsBits) {
    const uint64_t expected[] = {
        0xfbdc0677f89de5a7ull, 0xf70d3c479932e579ull, 0x197ba0c0b23eeebcull, 0x4b562561aab0ed95ull,
        0x894b8bf1df526be6ull, 0x176b8303e47f02bfull, 0x7f312eaedbf5709eull, 0x636b225722bee48cull,
        0x23f6b0741a563625ull, 0xe43ecbce0dac271dull,
    };
    static_assert(std::size(expected) == std::size(kSearchCases));
    for (size_t i = 0; i < std::size(kSearchCases); ++i)
        EXPECT_EQ(SearchBits(kSearchCases[i]), expected[i]) << kSearchCases[i].name;
}

// Stations drawn at random over the whole sphere of attitudes, the latitudes,
// the index angles and the frame tilts, with some near the vertical, upside
// down and level, at every resolution from the coarsest to the finest: the
// search only works out the hypotheses that can matter, and must still land
// on the very bits of the search that worked out every one. The figure was
// taken from that search.
class SplitMix {
public:
    double Next() { // in [-1, 1)
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) / double(1ull << 52) - 1.0;
    }

private:
    uint64_t m_state = 20231115;
};

uint64_t RandomStationBits(int stations) {
    SplitMix r;
    BitHash h;
    for (int c = 0; c < stations; ++c) {
        auto k = std::make_unique<CKestrin>();
        k->SetLatitud(r.Next() * 80.0);
        if (c % 3 == 0) {
            k->SetIMU2HOUSING(r.Next() * 2.0, r.Next() * 180.0);
            k->SetHOUSING2WELL(r.Next(), r.Next() * 180.0);
        }
        if (c % 7 == 0) {
            k->m_useReferenceAzimuth = true;
            k->m_referenceAzimuth = (r.Next() + 1.0) * 180.0;
        }
        ESTACIONin a;
        switch (c % 6) {
        case 1: // a hair off the vertical
            a.acel = CARTXYZ(r.Next() * 1e-9, r.Next() * 1e-9, -1.0);
            break;
        case 2: // near the vertical, either way up
            a.acel = CARTXYZ(r.Next() * 1e-4, r.Next() * 1e-4, c % 4 == 2 ? 1.0 : -1.0);
            break;
        case 3: // level
            a.acel = CARTXYZ(r.Next(), r.Next(), 0.0);
            break;
        case 4: // exactly vertical
            a.acel = CARTXYZ(0.0, 0.0, -1.0);
            break;
        default:
            a.acel = CARTXYZ(r.Next(), r.Next(), r.Next());
            break;
        }
        a.gyro = CARTXYZ(r.Next() * 15.0, r.Next() * 15.0, r.Next() * 15.0);
        a.gyroNoise = CARTXYZ(0.05 + 0.5 * (r.Next() + 1.0), 0.07, 0.1);
        a.indexAngle = c % 4 == 0 ? 0.0 : (r.Next() + 1.0) * 180.0;
        ESTACIONin b = a;
        b.gyro = CARTXYZ(r.Next() * 15.0, r.Next() * 15.0, r.Next() * 15.0);
        b.indexAngle = c % 4 == 0 ? 180.0 : (r.Next() + 1.0) * 180.0;
        if (c % 5 == 0) // two positions that nearly agree with half a turn: a sharp minimum
            b.gyro = CARTXYZ(-a.gyro.x + r.Next() * 0.01, -a.gyro.y, a.gyro.z);
        for (const int n : {100, 10, 7, 2, 1})
            h.Add(k->ProcesarEstacion(a, b, n));
        for (const int n : {100, 3, 1})
            h.Add(k->ProcesarEstacionSimple(b, n));
        h.Add(k->m_candidateAzimuth1);
        h.Add(k->m_candidateAzimuth2);
        h.Add(k->m_azimuthAmbiguous ? 1.0 : 0.0);
    }
    return h.Value();
}

TEST(StationSearchBits, RandomStationsKeepTheirBits) {
    EXPECT_EQ(RandomStationBits(120), 0xb6f240e3b81c88aeull);
}

} // namespace
