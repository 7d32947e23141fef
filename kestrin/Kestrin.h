#pragma once

// Public interface of the Kestrin inertial computation library.
//
// The program reads and writes many members of CKestrin directly and binds
// to the exported names when it is loaded, so the record layouts, the member
// order of CKestrin and the signatures below form the contract between the
// library and the program: change them only together with every caller.

#include <cstdint>
#include <cstdio>

#define KESTRIN_API __attribute__((visibility("default")))

// ---------------------------------------------------------------------------
// Constants shared with the program
// ---------------------------------------------------------------------------

// Results must match the tool's reference computations to the last digits,
// and those use pi written as the decimal 3.1415926535898, not the full
// precision constant. Every angle conversion, in the library and in the
// program's own attitude solutions, goes through these values.
namespace kestrin {
inline constexpr double kPi = 3.1415926535898;
inline constexpr double kTwoPi = 6.2831853071796;
inline constexpr double kHalfPi = 1.5707963267949;
// 180 / kPi, used where the conversion is a single factor.
inline constexpr double kRadToDeg = 57.295779513082195;
// The earth's rotation rate in deg/h, as the tool's reference computations
// take it.
inline constexpr double kEarthRate = 15.041;
} // namespace kestrin

// ---------------------------------------------------------------------------
// Vectors, matrices and attitudes
// ---------------------------------------------------------------------------

// A three-component vector: a specific force in g, a rate in deg/h, three
// per-axis temperatures or a direction, depending on the use.
struct KESTRIN_API CARTXYZ {
    double x;
    double y;
    double z;

    CARTXYZ();
    CARTXYZ(double x, double y, double z);
    CARTXYZ(const CARTXYZ&) = default;
    CARTXYZ operator+(const CARTXYZ& other) const;
    CARTXYZ& operator=(const CARTXYZ& other);
};

// North, east and down (plumb) components.
struct KESTRIN_API CARTNEP {
    double n;
    double e;
    double p;
};

// A 3x3 matrix stored row by row. An attitude matrix has minus the tool axis
// as its third column and the tool's two cross axes as its first two.
struct KESTRIN_API MATXYZ {
    double m00, m01, m02;
    double m10, m11, m12;
    double m20, m21, m22;
};

// An attitude as four angles in radians. A toolFace above 2*pi means "not
// given": Param2Matrix then derives it from refAngle, which is also the only
// orientation left for an exactly vertical tool.
struct KESTRIN_API POS_PARAM {
    double inclination;
    double azimuth;
    double toolFace;
    double refAngle;
};

// A direction held both as a vector and as two angles in degrees: ang1 from
// the third axis, ang2 in the first-second plane from the first axis.
class KESTRIN_API Axis {
public:
    double x;
    double y;
    double z;
    double ang1;
    double ang2;

    Axis();
    Axis(const Axis&) = default;
    Axis& operator=(const Axis& other);
    void Normalizar();
    void EjeaAngulo();
    void AnguloaEje();
};

// One axis record of the VORN-M tool's memory.
class KESTRIN_API EEAxis : public Axis {
public:
    int32_t id;
    int32_t aux;

    EEAxis();
    EEAxis(const EEAxis&) = default;
    EEAxis& operator=(const EEAxis& other);
};

// ---------------------------------------------------------------------------
// Calibration records
// ---------------------------------------------------------------------------

// One calibration value per axis with the temperature it holds at; also the
// result of a table look-up (then temperature is the query temperature).
struct KESTRIN_API CARTyTEMP {
    CARTXYZ value;
    CARTXYZ temperature;
};

struct KESTRIN_API Acel_ACAL {
    CARTyTEMP gain;
    CARTyTEMP offset;
};

// One row of the gyro g-sensitivity table: coef[0..3] x gyro, [4..7] y gyro,
// [8..13] z gyro.
struct KESTRIN_API GravParam {
    double coef[14]{};
    CARTXYZ temperature;
};

struct KESTRIN_API Gyro_CAL {
    GravParam gravity;
    CARTyTEMP gain;
    CARTyTEMP offset;
};

// ---------------------------------------------------------------------------
// Station, sample, stop and movement records
// ---------------------------------------------------------------------------

// Station input: interval means of one IMU position.
struct KESTRIN_API ESTACIONin {
    CARTXYZ acel;
    CARTXYZ spare;
    CARTXYZ acelTemp;
    CARTXYZ gyro;
    CARTXYZ gyroNoise;
    CARTXYZ gyroTemp;
    double indexAngle = 0.0;
    double startTime = 0.0;
    double endTime = 0.0;
};

// Station result.
struct KESTRIN_API ESTACIONout {
    POS_PARAM pos{};
    CARTXYZ gyroBias;
    CARTXYZ spare;
    CARTXYZ residualXY;
    double azimuthUncertainty = 0.0;
    double qc = 0.0;
};

// One inertial sample as the tool decoders deliver it.
struct KESTRIN_API AGPAR {
    CARTXYZ gyro;
    CARTXYZ gyroTemp;
    CARTXYZ acel;
    CARTXYZ acelTemp;
    bool stopMark = false;
    double indexAngle = 0.0;
    double time = 0.0;
};

// Row of the stop table and of the two station tables.
struct KESTRIN_API PARADA {
    ESTACIONout result;
    ESTACIONin posA;
    ESTACIONin posB;
    int32_t kind = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    double depth = 0.0;
};

// One movement between stops of a continuous-mode run.
struct KESTRIN_API Movimiento {
    MATXYZ startAttitude{};
    MATXYZ endAttitude{};
    double startTime = 0.0;
    double endTime = 0.0;
    PARADA startStop;
    PARADA endStop;
    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
    int32_t kind = 0;
    int32_t sampleCount = 0;
    int32_t correctionCount = 0;
    int32_t movingSampleCount = 0;
    double totalRotation = 0.0;
    bool saturated = false;
    double axialRotation = 0.0;
    double saturationTime = 0.0;
    double closureAngle = 0.0;
    double axisClosure = 0.0;
    double durationMinutes = 0.0;
    double duration = 0.0;
    double closureRate = 0.0;
    double closureQuality = 0.0;

    Movimiento();
    Movimiento(const Movimiento&) = default;
    Movimiento& operator=(const Movimiento& other);
};

// Roll-test result. stationOrder holds the table indexes of E0..E3, W0..W3
// (255 for a slot no station filled) in the place of one double.
struct KESTRIN_API ROLLTESTres {
    double offsetX = 0.0;
    double offsetY = 0.0;
    double gainX = 0.0;
    double gainY = 0.0;
    double dxx = 0.0;
    double dxy = 0.0;
    double dyx = 0.0;
    double dyy = 0.0;
    double symXEast0 = 0.0;
    double symXEast90 = 0.0;
    double symXWest0 = 0.0;
    double symXWest90 = 0.0;
    double symYEast0 = 0.0;
    double symYEast90 = 0.0;
    double symYWest0 = 0.0;
    double symYWest90 = 0.0;
    double offsetXDiff = 0.0;
    double gainXDiff = 0.0;
    double dxxDiff = 0.0;
    double dxyDiff = 0.0;
    double offsetYDiff = 0.0;
    double gainYDiff = 0.0;
    double dyxDiff = 0.0;
    double dyyDiff = 0.0;
    double symXEastDiff = 0.0;
    double symXWestDiff = 0.0;
    double symYEastDiff = 0.0;
    double symYWestDiff = 0.0;
    uint8_t stationOrder[8]{};
    double tempXMid = 0.0;
    double tempXMin = 0.0;
    double tempXMax = 0.0;
    double tempYMid = 0.0;
    double tempYMin = 0.0;
    double tempYMax = 0.0;
    double rollAngleX = 0.0;
    double rollAngleY = 0.0;
};

// One entry of a gyro drift table: time in seconds, drift in deg/h on the
// gyro's own axis.
struct KESTRIN_API DriftEntry {
    double time = 0.0;
    double drift = 0.0;
};

// ---------------------------------------------------------------------------
// Free functions: 3x3 algebra and angles
// ---------------------------------------------------------------------------

KESTRIN_API MATXYZ Param2Matrix(POS_PARAM P);
KESTRIN_API POS_PARAM Matrix2Param(MATXYZ M);
// Direction of (x, y) in [0, 2*pi); -1.0 for (0, 0), which has none.
KESTRIN_API double VectorAngle(double x, double y);
KESTRIN_API void solve_3x3(double A[3][3], double b[3], double x[3]);
KESTRIN_API void solve_2x2(double A[2][2], double b[2], double x[2]);
// rows: n groups of (r1, r2, r3, y); fits y ~ c0*r1 + c1*r2 + c2*r3.
KESTRIN_API void least_squares_fit3(double* rows, int n, double coef[3]);
// rows: n groups of (r1, r2, y); fits y ~ c0*r1 + c1*r2.
KESTRIN_API void least_squares_fit2(double* rows, int n, double coef[2]);
KESTRIN_API double MatDet(MATXYZ M);
KESTRIN_API MATXYZ MatInv(MATXYZ M);
KESTRIN_API MATXYZ MatTrasp(MATXYZ M);
KESTRIN_API MATXYZ MatxMat(MATXYZ A, MATXYZ B);
KESTRIN_API CARTXYZ MatxVect(MATXYZ M, CARTXYZ v);
KESTRIN_API CARTXYZ CartResta(CARTXYZ a, CARTXYZ b);
KESTRIN_API CARTXYZ CartPromedio(CARTXYZ a, CARTXYZ b);
KESTRIN_API double Vnorma(CARTXYZ v);
KESTRIN_API CARTNEP VCARTinvertir(CARTNEP v);
KESTRIN_API CARTXYZ NEP2VECT(CARTNEP v);
KESTRIN_API MATXYZ MatrizUnitaria();
KESTRIN_API void IgualarMatrices(MATXYZ source, MATXYZ* destination);
// Right-handed rotation by angle degrees about axis.
KESTRIN_API MATXYZ Rot2Mat(double angle, CARTXYZ axis);
// Rotation that rate (degrees per time unit) makes in dt.
KESTRIN_API MATXYZ Rotation_To_Matrix(CARTXYZ rate, double dt);
// Rate (degrees per time unit) that makes rotation R in dt.
KESTRIN_API CARTXYZ MRot_to_W(double dt, MATXYZ R);
KESTRIN_API CARTXYZ MM2W(MATXYZ A, MATXYZ B);
KESTRIN_API CARTXYZ MML2W(MATXYZ A, MATXYZ B);

// Library marker: returns 42.
KESTRIN_API int fnKestrin();
KESTRIN_API extern int nKestrin;

// ---------------------------------------------------------------------------
// The computation object
// ---------------------------------------------------------------------------

// Everything one gyro survey tool needs for its inertial computations. The
// object is about 2.8 MB: keep it in long-lived heap storage, never on the
// stack. It owns only the two noise arrays and the debug stream; every other
// pointer refers to an array the program allocates and releases.
class KESTRIN_API CKestrin {
public:
    static constexpr int kTableSize = 1000;

    CKestrin();
    CKestrin(const CKestrin&) = default;
    // Copies every member, pointers included: both objects then share the
    // program's arrays, the noise arrays and the debug stream.
    CKestrin& operator=(const CKestrin& other);

    void SetLatitud(double latitude);
    double GetLatitud() const;
    void SetLongitud(double longitude);
    double GetLongitud() const;
    float GetVersion() const;
    bool AbrirArchivoDebug(const char* path);
    bool CerrarArchivoDebug();

    // --- Sensor calibration ---
    // Temperature look-ups: per axis, linear between the two rows around the
    // query temperature, held at the first and last row outside them. An
    // absent table gives offset 0, gain 1 and gravity coefficients 0.
    CARTyTEMP GetAcelOffset(CARTXYZ temperature) const;
    CARTyTEMP GetAcelGain(CARTXYZ temperature) const;
    Acel_ACAL GetAcelCal(CARTXYZ temperature) const;
    CARTyTEMP GetGyroOffset(CARTXYZ temperature) const;
    CARTyTEMP GetGyroGain(CARTXYZ temperature) const;
    GravParam GetGyroGravity(CARTXYZ temperature) const;
    Gyro_CAL GetGyroCAL(CARTXYZ temperature) const;
    CARTXYZ ACELaMEC(CARTXYZ v) const;
    CARTXYZ GYROaMEC(CARTXYZ v) const;
    CARTXYZ MECaGYRO(CARTXYZ v) const;
    double ACELnorma(CARTXYZ v) const;
    // Raw accelerometer counts to g in the accelerometers' own axes.
    CARTXYZ CalibrarAcelSen(CARTXYZ raw, CARTXYZ temperature) const;
    // Raw accelerometer counts to g in the mechanical frame.
    CARTXYZ CalibrarAcel(CARTXYZ raw, CARTXYZ temperature) const;
    // Raw gyro counts to deg/h in the gyros' own axes; acel is the calibrated
    // accelerometer in the mechanical frame (for the g-sensitivity terms).
    CARTXYZ CalibrarGyroSen(CARTXYZ raw, CARTXYZ acel, CARTXYZ temperature) const;
    CARTXYZ CalibrarGyro(CARTXYZ raw, CARTXYZ acel, CARTXYZ temperature) const;
    void GetAverage_Acel_Gain();
    void GetAverage_Gyro_Gain();
    // Derives m_mechToGyro, m_gyroFrame, m_gyroFrameInverse, m_gyroAxisDot and
    // m_gyroAxisScale from m_gyroToMech; call after storing a calibration.
    void CalcularMatrices();

    // --- Frame transforms and attitude ---
    // Angles in degrees; the rotation axis lies in the first-second plane at
    // right angles to axisDirection.
    void SetIMU2HOUSING(double angle, double axisDirection);
    void SetHOUSING2WELL(double angle, double axisDirection);
    MATXYZ IMUaHOUSING(MATXYZ M) const;
    MATXYZ HOUSINGaIMU(MATXYZ M) const;
    MATXYZ HOUSINGaWELL(MATXYZ M) const;
    MATXYZ WELLaHOUSING(MATXYZ M) const;
    POS_PARAM IMUaHOUSINGPOS(POS_PARAM P) const;
    POS_PARAM HOUSINGaWELLPOS(POS_PARAM P) const;
    // P with its tool face reduced by (b - a) degrees.
    POS_PARAM AjustePOSenPARAM(double a, double b, POS_PARAM P) const;
    MATXYZ AjustePOSenMAT(double a, double b, MATXYZ M) const;
    // Inclination and high-side tool face from gravity; *q is the reading's
    // closeness to 1 g (1 exactly at 1 g).
    POS_PARAM CalcularDeviHstf(CARTXYZ g, double* q) const;
    POS_PARAM CalcularDeviHstfRaw(CARTXYZ raw, CARTXYZ temperature, double* q) const;
    // Full attitude from the accelerometer (mechanical frame, g) and the x and
    // y gyros (their own axes, deg/h) of a tool at rest.
    POS_PARAM CalcularParamRT(CARTXYZ a, CARTXYZ w) const;
    // The gyro reading levelled into the horizontal plane.
    CARTXYZ HorizontalizarGyros(CARTXYZ g, CARTXYZ a) const;
    CARTXYZ CalcularHER(CARTXYZ g, CARTXYZ a) const;
    // Mean inclination difference (degrees) of the two-position stations.
    double CalcularDeltaDev() const;

    // --- Accelerometer noise ---
    // Windows are inclusive sample index pairs, clipped to the run.
    CARTXYZ PromedioAcelsRAW(int i0, int i1) const;
    CARTXYZ PromedioAcels(int i0, int i1) const;
    CARTXYZ RuidoAcels(int i0, int i1, bool raw) const;
    // Allocates m_acelNoise and m_acelNoiseClass (m_sampleCount entries each,
    // releasing those of an earlier call) and fills the noise.
    void CanalRuidoAcels(double halfWindow);
    double EncontrarUmbralAcel() const;
    void ClasificarAcelRuido(double threshold);
    // Releases the noise arrays. The object has no destructor of its own:
    // copies share these arrays (as they share every array they point to), so
    // the caller that made the noise channel releases it once, here.
    void LiberarAcelMem();

    // --- Station tables and gyrocompass stations ---
    // Appends one station input; the new count, or -1 when the table is full.
    int AgregarEstacionSimple(ESTACIONin in);
    int AgregarEstacionDif(ESTACIONin a, ESTACIONin b);
    // Gyrocompass search at n hypotheses per degree (1 to 100; finer requests
    // are searched at 100). An ambiguous result of good quality raises
    // m_azimuthAmbiguous and leaves both candidates, unless
    // m_useReferenceAzimuth resolves it toward m_referenceAzimuth.
    ESTACIONout ProcesarEstacionSimple(ESTACIONin in, int n);
    // Two index positions of one housing attitude: a bias common to both
    // cancels in their difference.
    ESTACIONout ProcesarEstacion(ESTACIONin a, ESTACIONin b, int n);
    // Quality in percent of an azimuth uncertainty in degrees.
    double CalculaQC(double u) const;

    // --- Roll test ---
    // Eight simple stations, two at each of four roll positions. False, with
    // the result untouched, unless the table holds exactly eight stations
    // that fill the four positions two by two.
    bool ProcesarRollTest(ROLLTESTres* result) const;

    // --- Gyro axis estimation ---
    // Tilt of the module's turning axis from the two-position station table,
    // set with SetIMU2HOUSING; false (axis unchanged) when nothing usable.
    bool CalcularEjeGiroM();
    // Laboratory variant: four (A, B) attitude pairs set both frame pairs.
    int ProcesoEjesLABCAL(POS_PARAM* pairs);
    // Turning axis of one station from the gravity directions of its two
    // positions (index angles 180 +- 5 degrees apart).
    bool CalcularEjeGiroA(ESTACIONin a, ESTACIONin b, CARTXYZ* axis) const;
    // Turning axis from raw gyro readings at rest and while turning.
    bool CalcularEjeGiroG(CARTXYZ rest1, CARTXYZ rest2, CARTXYZ turning, CARTXYZ temperature, double* axis,
                          double limit) const;

    // --- Latitude inference ---
    // Two latitude candidates (degrees, smaller first) from one two-position
    // station; false when the index angles are not 180 +- 5 degrees apart.
    bool InferirLatitud(ESTACIONin a, ESTACIONin b, double* latitude1, double* latitude2) const;

    // --- Sample propagation and forcing ---
    // Calibrates one sample, removes the drift (deg/h, gyro axes) and writes
    // the rotation of the interval (seconds). Returns the rotation angle in
    // degrees, or -1.0 for a saturated gyro (nothing written then).
    double ProcesarMuestra(AGPAR sample, CARTXYZ drift, double interval, MATXYZ* rotation);
    // The attitude after one sample: earth's rotation on the left, the
    // sample's on the right. A saturated sample leaves the attitude as it was;
    // *angle receives what ProcesarMuestra returned.
    MATXYZ AplicarMuestra(AGPAR sample, CARTXYZ drift, double interval, MATXYZ attitude, double* angle);
    // The earth's rotation over a time given in hours.
    MATXYZ GiroTierra(double hours) const;
    POS_PARAM ActualizaTFrelativoPOS(float offset, POS_PARAM attitude) const;
    MATXYZ ActualizaTFrelativo(float offset, MATXYZ attitude) const;
    // The correction (rotation vector in degrees and its matrix, applied as
    // C * gyroAttitude) that gives the gyro attitude the accelerometers'
    // inclination and tool face while it keeps its azimuth. bound is unused.
    bool ForzarAcelerometros(MATXYZ gyroAttitude, MATXYZ acelAttitude, double bound, CARTXYZ* correction,
                             MATXYZ* correctionMatrix) const;

    // --- Stop table and look-ups ---
    // Appends a stop; returns the new count or -1 when the table is full.
    int AgregarParada(ESTACIONout result, int kind, ESTACIONin positionA, ESTACIONin positionB,
                      double startTime, double endTime, double depth);
    void OrdenarTabla();
    // Sorts the stops, marks their samples, builds the stop lists and the
    // drift tables and sets the attitude of the trusted stops' samples.
    int ProcesarTABLA();
    int EncontrarPStopSiguiente(int a, int b) const;
    int EncontrarPStopAnterior(int a, int b) const;
    // Index of the sample nearest a time (0 when there are no samples).
    int32_t BuscarIndex(double time) const;
    // Attitude of one sample in the module, housing or well frame; the index
    // is clipped to the run. Returns the sample's time (0.0 and nothing
    // written when there are no samples).
    double IMUPOSindex(int32_t index, POS_PARAM* attitude) const;
    double HOUSINGPOSindex(int32_t index, POS_PARAM* attitude) const;
    double WELLPOSindex(int32_t index, POS_PARAM* attitude) const;
    // The same for the sample nearest a time; returns its index.
    int32_t IMUPOStiempo(double time, POS_PARAM* attitude) const;
    int32_t HOUSINGPOStiempo(double time, POS_PARAM* attitude) const;
    int32_t WELLPOStiempo(double time, POS_PARAM* attitude) const;
    int InferirProfundidad();
    int ProcesarProfundidad(int unused);

    // --- Accelerometer corrections ---
    // Moving samples between two accelerometer checks in a stretch.
    int CalculaCuentasAcelCorr(int32_t i0, int32_t i1) const;
    // Pulls *attitude onto the accelerometers of a window around sample i
    // when they disagree and are quiet; true when it did (*correction set).
    bool VerificarAcelerometros(int32_t i, MATXYZ* attitude, CARTXYZ* correction) const;
    // Spread a correction (rotation vector, degrees) over the sample
    // attitudes from i0 toward i1: in equal jumps paced by the moving
    // samples, or weighted toward the nearly vertical ones.
    void AplicarCorreccion(int32_t i0, int32_t i1, CARTXYZ correction, double step);
    void AplicarCorreccionACI(int32_t i0, int32_t i1, CARTXYZ correction, double step);

    // --- Motion integration ---
    // Builds the movements between the trusted stops and integrates each.
    // Returns -1 when there is no trusted stop.
    int ProcesarMC();
    int ProcesarMovimiento(int k);
    // Gyro drift (deg/h, gyro axes) interpolated at a time.
    CARTXYZ GetGyroDrift(double time) const;
    void SetGyroDrift(double time, double drift, int axis);
    void ResetDrifts(bool x, bool y, bool z);
    void OrdenaDrifts();

    // Data members. The program reads and writes them by name; keep this
    // order and these types.
    FILE* m_debugFile = nullptr;
    bool m_debugOn = false;
    bool m_useReferenceAzimuth = false;
    bool m_azimuthAmbiguous = false;
    double m_referenceAzimuth = 0.0;
    double m_candidateAzimuth1 = 0.0;
    double m_candidateAzimuth2 = 0.0;
    AGPAR* m_samples = nullptr;
    int m_sampleCount = 0;
    float* m_acelNoise = nullptr;
    float* m_acelNoiseClass = nullptr;
    bool m_matchNsStations = false;
    bool m_gyroSaturated = false;
    double m_accumulatedRotation = 0.0;
    PARADA m_stops[kTableSize];
    PARADA m_difStations[kTableSize];
    PARADA m_simpleStations[kTableSize];
    int m_stopCount = 0;
    int m_difStationCount = 0;
    int m_simpleStationCount = 0;
    int m_stopListA[kTableSize]{};
    int m_stopListACount = 0;
    int m_stopListB[kTableSize]{};
    int m_stopListBCount = 0;
    Movimiento m_movements[kTableSize];
    int m_movementCount = 0;
    MATXYZ* m_sampleAttitudes = nullptr;
    int m_acelCorrSamples = 0;
    double m_acelStepMinCorrection = 0.0;
    int m_acelFilterSamples = 0;
    bool m_acelCorrection = false;
    int m_acelNoiseFactor = 0;
    double m_forceAcelWeight = 0.0;
    MATXYZ m_housingToImu{};
    MATXYZ m_imuToHousing{};
    double m_imuHousingAngle = 0.0;
    double m_imuHousingAxisAngle = 0.0;
    MATXYZ m_wellToHousing{};
    MATXYZ m_housingToWell{};
    double m_housingWellAngle = 0.0;
    double m_housingWellAxisAngle = 0.0;
    int m_imuSerial = 0;
    bool m_reservedFlag = false;
    double m_calibrationDate = 0.0;
    double m_calibrationVersion = 0.0;
    MATXYZ m_acelToMech{};
    CARTyTEMP* m_acelOffsetTable = nullptr;
    CARTyTEMP* m_acelGainTable = nullptr;
    int m_acelOffsetCount = 0;
    int m_acelGainCount = 0;
    CARTXYZ m_meanAcelGain;
    MATXYZ m_gyroToMech{};
    MATXYZ m_mechToGyro{};
    MATXYZ m_gyroFrame{};
    MATXYZ m_gyroFrameInverse{};
    double m_gyroAxisDot = 0.0;
    double m_gyroAxisScale = 0.0;
    CARTyTEMP* m_gyroOffsetTable = nullptr;
    CARTyTEMP* m_gyroGainTable = nullptr;
    GravParam* m_gyroGravityTable = nullptr;
    CARTXYZ m_spareVector1;
    CARTXYZ m_spareVector2;
    int m_gyroOffsetCount = 0;
    int m_gyroGainCount = 0;
    int m_gyroGravityCount = 0;
    CARTXYZ m_meanGyroGain;
    DriftEntry m_driftX[kTableSize];
    DriftEntry m_driftY[kTableSize];
    DriftEntry m_driftZ[kTableSize];
    int m_driftCountX = 0;
    int m_driftCountY = 0;
    int m_driftCountZ = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_latitudeRad = 0.0;
    CARTXYZ m_earthRate;
    CARTXYZ m_gravity;

private:
    // Entries in the noise arrays. The program may grow its run after the
    // channel was made; the arrays are never read or written past this.
    int m_acelNoiseCount = 0;
};
