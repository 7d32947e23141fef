#include "kestrin/Kestrin.h"

#include "kestrin/KestrinMath.h"

#include <cmath>

using kestrin::kEarthRate;
using kestrin::kPi;

int nKestrin = 0;

int fnKestrin() {
    return 42;
}

// The computation object and its movement rows only clear their own
// members: under AddressSanitizer, checking every store of those megabytes
// costs the fuzzing of each reader that makes tool objects more than the
// reading does.
#if defined(__clang__) || defined(__GNUC__)
#define KESTRIN_UNCHECKED_CLEAR __attribute__((no_sanitize("address")))
#else
#define KESTRIN_UNCHECKED_CLEAR
#endif

// Defined beside the computation object, whose tables hold some eighty
// thousand of them: there their construction is inlined into plain stores.
CARTXYZ::CARTXYZ() : x(0.0), y(0.0), z(0.0) {}

KESTRIN_UNCHECKED_CLEAR Movimiento::Movimiento() {
    correctionCount = 0;
    closureAngle = 0.0;
    axisClosure = 0.0;
    durationMinutes = -1.0;
    closureRate = -1.0;
    closureQuality = -1.0;
}

Movimiento& Movimiento::operator=(const Movimiento& other) = default;

KESTRIN_UNCHECKED_CLEAR CKestrin::CKestrin() {
    // The station and stop tables, the movements and every scalar start from
    // the zero values of their declarations; what follows are the defaults
    // that differ from zero.
    const MATXYZ identity = MatrizUnitaria();
    m_acelToMech = identity;
    m_gyroToMech = identity;
    m_mechToGyro = identity;
    m_gyroFrame = identity;
    m_gyroFrameInverse = identity;
    m_housingToImu = identity;
    m_imuToHousing = identity;
    m_wellToHousing = identity;
    m_housingToWell = identity;
    // What the geometry derivation gives for identity gyro axes: a fresh
    // object must never divide by a zero axis scale.
    m_gyroAxisScale = 1.0;

    SetLatitud(0.0);

    m_matchNsStations = true;
    m_acelCorrection = true;
    m_acelStepMinCorrection = 0.02;
    m_acelCorrSamples = 300;
    m_acelFilterSamples = 45;
    m_acelNoiseFactor = 1;
    m_forceAcelWeight = 10.0;
}

CKestrin& CKestrin::operator=(const CKestrin& other) = default;

void CKestrin::SetLatitud(double latitude) {
    m_latitude = latitude;
    m_latitudeRad = latitude / 180.0 * kPi;
    m_earthRate = CARTXYZ(kEarthRate * std::cos(m_latitudeRad), 0.0, -kEarthRate * std::sin(m_latitudeRad));
    m_gravity = CARTXYZ(0.0, 0.0, 1.0);
}

double CKestrin::GetLatitud() const {
    return m_latitude;
}

void CKestrin::SetLongitud(double longitude) {
    m_longitude = longitude;
}

double CKestrin::GetLongitud() const {
    return m_longitude;
}

float CKestrin::GetVersion() const {
    return 1.34f;
}

bool CKestrin::AbrirArchivoDebug(const char* path) {
    // A second open must not leak the first stream.
    CerrarArchivoDebug();
    if (path == nullptr)
        return false;
    m_debugFile = std::fopen(path, "w");
    m_debugOn = m_debugFile != nullptr;
    return m_debugOn;
}

bool CKestrin::CerrarArchivoDebug() {
    if (m_debugFile != nullptr)
        std::fclose(m_debugFile);
    m_debugFile = nullptr;
    m_debugOn = false;
    return true;
}
