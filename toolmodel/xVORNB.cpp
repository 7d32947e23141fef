/*
 * Turns a VORN-B record into voltages, temperatures, accelerations, rotation rates and survey
 * angles, and moves the calibration between a text file, the members and a flat block of doubles.
 * Decoding keeps nothing between calls: GetChannelValue works from the block, the static
 * coefficients, the correction tables and m_latitude, and returns as soon as the requested value
 * is known. Calibration and latitude must therefore be in place before channels are read.
 * ReadCalibrationText parses and then packs m_calBlock, while LoadCalibrationBlock goes the other
 * way.
 */
#include "toolmodel/xVORNB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kestrin/Kestrin.h"
#include "platform/Bytes.h"
#include "toolmodel/CalibrationBlockReader.h"
#include "toolmodel/ModuleConstants.h"

namespace {

using kestrin::kEarthRate;
using kestrin::kHalfPi;
using kestrin::kPi;
using kestrin::kTwoPi;

// One column of a table: linear between the two rows around t, the first
// row's value below the table, the last row's above it.
template <typename Row, typename Temp, typename Value>
double LookUp(const std::vector<Row>& rows, double t, Temp temperature, Value value) {
    // Offsets and gains share this answer, so an empty gain table turns the scaled reading into 0.
    if (rows.empty())
        return 0.0;
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        // The scan stops at the first row at or above t, so rows must be in rising temperature
        // order. The row before it is then strictly below t, which keeps the divisor above zero
        // even when two rows share a temperature.
        if (temperature(rows[i]) >= t) {
            if (i == 0)
                return value(rows[0]);
            const double t0 = temperature(rows[i - 1]);
            const double v0 = value(rows[i - 1]);
            // Rows at 20 and 40 with values 1.0 and 2.0 give 1.0 + 5 * 1.0 / 20 = 1.25 at t = 25.
            return v0 + (t - t0) * (value(rows[i]) - v0) / (temperature(rows[i]) - t0);
        }
    }
    return value(rows[n - 1]);
}

xVORNB::AcelValue AcelLookUp(const std::vector<xVORNB::AcelRow>& rows, double tx, double ty) {
    using Row = xVORNB::AcelRow;
    return {LookUp(
                rows, tx, [](const Row& r) { return r.temperatureX; }, [](const Row& r) { return r.valueX; }),
            tx,
            LookUp(
                rows, ty, [](const Row& r) { return r.temperatureY; }, [](const Row& r) { return r.valueY; }),
            ty};
}

xVORNB::GyroValue GyroLookUp(const std::vector<xVORNB::GyroRow>& rows, double t) {
    using Row = xVORNB::GyroRow;
    const auto temperature = [](const Row& r) { return r.temperature; };
    return {LookUp(rows, t, temperature, [](const Row& r) { return r.valueX; }),
            LookUp(rows, t, temperature, [](const Row& r) { return r.valueY; })};
}

// Columns of the table rows, the same in a calibration file and in a block.
xVORNB::AcelRow AcelRowOf(const float* v) {
    // temperature x, value x, temperature y, value y
    return {v[1], v[0], v[3], v[2]};
}

xVORNB::GyroRow GyroRowOf(const float* v) {
    // temperature, value x, value y
    return {v[1], v[2], v[0]};
}

xVORNB::GravityRow GravityRowOf(const float* v) {
    // temperature, coef 0-5
    xVORNB::GravityRow row;
    row.temperature = v[0];
    for (int j = 0; j < 6; ++j)
        row.coef[j] = v[1 + j];
    return row;
}

const char* const kParameters = "&CALIBRATIONPARAMETERS";
const char* const kStatic = "&STATICCOEFICIENTS";
const char* const kAcelOffset = "&ACCELOFFSETCORRECTION";
const char* const kAcelGain = "&ACCELGAINCORRECTION";
const char* const kGyroOffset = "&GYROOFFSETCORRECTION";
const char* const kGyroGain = "&GYROGAINCORRECTION";
const char* const kGyroGravity = "&GYROGRAVITYCORRECTION";
const char* const kEnd = "&END";

} // namespace

xVORNB::xVORNB() {
    InitToolType(TOOL_VORNB);
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

double xVORNB::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    if (channel > 16)
        return 0.0;
    // Three bytes per reading: x and y gyro first, then x and y accelerometer.
    const double R[4] = {
        module::ConverterMilliVolts(block.data()), module::ConverterMilliVolts(block.data() + 3),
        module::ConverterMilliVolts(block.data() + 6), module::ConverterMilliVolts(block.data() + 9)};
    if (channel < 4)
        return R[channel];

    // F stays null without static coefficients; channels 4 to 6 then return the unconverted
    // quantities computed below.
    const std::array<float, kStaticCount>* F = m_staticCoefficients ? &*m_staticCoefficients : nullptr;
    // Count 0 gives -2500, 32768 gives 0 and 49152 gives 1250.
    double TAX = (bytes::U16LE(block.data() + 18) / 65536.0 - 0.5) * 5000.0;
    double TAY = (bytes::U16LE(block.data() + 20) / 65536.0 - 0.5) * 5000.0;
    // The 24-bit count is scaled to 27000 at full scale: 8388608, half of it, gives 13500.
    const double u = bytes::U24LE(block.data() + 15) * 27.0 / 16777.216;
    double TG = u;
    if (F) {
        const auto& f = *F;
        TAX = TAX * f[10] - f[9];
        TAY = TAY * f[12] - f[11];
        TG = f[2] * std::log(u + f[3]) + f[4];
    }
    switch (channel) {
    case 4:
        return TG;
    case 5:
        return TAX;
    case 6:
        return TAY;
    default:
        break;
    }
    // The converter temperatures, the vertical acceleration and both frame
    // matrices come from the static coefficients: without them these
    // channels are missing values.
    if (!F)
        return std::nan("");
    const auto& f = *F;
    if (channel == 7)
        return (bytes::U16LE(block.data() + 12) / 65536.0 - 0.5) * 2.0 * 1170.0 * f[6] - f[5];
    if (channel == 8)
        return (bytes::U16LE(block.data() + 22) / 65536.0 - 0.5) * 2.0 * 1170.0 * f[8] - f[7];

    // Accelerations, the vertical one from |g| = 1 with the cross-axis term.
    const AcelValue o = AcelOffsetAt(TAX, TAY);
    const AcelValue k = AcelGainAt(TAX, TAY);
    const double gx = (R[2] - o.x) * k.x;
    const double gy = (R[3] - o.y) * k.y;
    // q is what the unit length of gravity leaves for the square of the third axis. With gx = 0.6
    // and gy = 0 it is 0.64 and gz becomes -0.8. Measured values can push q below zero; gz is then
    // 0, where the square root would give NaN.
    const double q = 1.0 - gx * gx - gy * gy + 2.0 * gx * gy * f[31];
    const double gz = q >= 0.0 ? -std::sqrt(q) : 0.0;

    // M (F13..F21) turns gyro axes into the mechanical frame, N (F22..F30)
    // the accelerometer axes.
    const auto M = [&](int r, int c) { return double(f[13 + 3 * r + c]); };
    // Both matrices are stored row by row: M(1, 2) is f[18] and N(1, 2) is f[27].
    const auto N = [&](int r, int c) { return double(f[22 + 3 * r + c]); };
    const double G1 = N(0, 0) * gx + N(0, 1) * gy + N(0, 2) * gz;
    const double G2 = N(1, 0) * gx + N(1, 1) * gy + N(1, 2) * gz;
    const double G3 = N(2, 0) * gx + N(2, 1) * gy + N(2, 2) * gz;
    if (channel == 11)
        return G1;
    if (channel == 12)
        return G2;
    if (channel == 13) {
        // Inclination, 0 when gravity lies along -G3. G = (0.6, 0, -0.8) gives atan(-0.75), made
        // positive as 36.87 degrees; with G3 = +0.8 the supplement, 143.13, is taken.
        double d = std::fabs(std::atan(std::sqrt(G1 * G1 + G2 * G2) / G3));
        if (G3 > 0.0)
            d = kPi - d;
        return d * 180.0 / kPi;
    }
    if (channel == 16) {
        const double A = G1 == 0.0 ? kHalfPi : std::atan(G2 / G1);
        double rb;
        // atan covers half a turn, so the sign of G1 picks the half. G1 = -0.5 and G2 = 0.5 give A
        // = -45 degrees and a result of 45; G1 = 0.5 and G2 = 0.5 give A = 45 and a result of 135.
        if (G1 > 0.0)
            rb = kPi - A;
        else
            rb = A > 0.0 ? kTwoPi - A : -A;
        return rb * 180.0 / kPi;
    }

    // The transpose of M carries gravity from the mechanical frame back to gyro axes, where the
    // gravity correction and the equation for the third rate need it.
    const double W0 = M(0, 0) * G1 + M(1, 0) * G2 + M(2, 0) * G3;
    const double W1 = M(0, 1) * G1 + M(1, 1) * G2 + M(2, 1) * G3;
    const double W2 = M(0, 2) * G1 + M(1, 2) * G2 + M(2, 2) * G3;

    // Rates in earth-rate units, the third from the known vertical part of
    // the earth's rotation.
    const GyroValue go = GyroOffsetAt(TG);
    const GyroValue gk = GyroGainAt(TG);
    const std::array<double, 6> a = GyroGravityAt(TG);
    // Offset and gain are applied first, then the share of the reading caused by gravity is taken
    // off, three coefficients per gyro.
    const double wx = (R[0] - go.x) * gk.x - (a[0] * W0 + a[1] * W1 + a[2] * W2);
    const double wy = (R[1] - go.y) * gk.y - (a[3] * W0 + a[4] * W1 + a[5] * W2);
    const double s = std::sin(m_latitude * kPi / 180.0);
    // Solves W0 * wx + W1 * wy + W2 * wz = -s for the rate that has no gyro of its own. This needs
    // a gravity component along the third gyro axis, since W2 is the divisor.
    const double wz = -(s + W0 * wx + W1 * wy) / W2;

    // Because W was formed with the same M, the product of G and O is again -s, which the two
    // angles below rely on.
    const double O1 = M(0, 0) * wx + M(0, 1) * wy + M(0, 2) * wz;
    const double O2 = M(1, 0) * wx + M(1, 1) * wy + M(1, 2) * wz;
    const double O3 = M(2, 0) * wx + M(2, 1) * wy + M(2, 2) * wz;
    if (channel == 9)
        return O1 * kEarthRate;
    if (channel == 10)
        return O2 * kEarthRate;
    if (channel == 14) {
        // For a G of unit length, adding s * G3 takes the vertical part of the rotation out of O3
        // and leaves its horizontal part.
        const double T1 = O3 + s * G3;
        double h = std::atan((G1 * O2 - G2 * O1) / T1);
        // Here the half turn belongs to T1 above zero. An atan of -30 degrees becomes 150 in that
        // case, and 330 when T1 is below zero.
        if (T1 > 0.0)
            h += kPi;
        if (h < 0.0)
            h += kTwoPi;
        return h * 180.0 / kPi;
    }
    // channel 15: tool face
    const double T2 = O1 + s * G1;
    // Same scheme as the azimuth with the first axis in place of the third, but the half turn is
    // added for T2 below zero: 1 over -1 gives -45 degrees, then 135.
    double tf = std::atan((G2 * O3 - G3 * O2) / T2);
    if (T2 < 0.0)
        tf += kPi;
    if (tf < 0.0)
        tf += kTwoPi;
    return tf * 180.0 / kPi;
}

xVORNB::AcelValue xVORNB::AcelOffsetAt(double tx, double ty) const {
    return AcelLookUp(m_acelOffsetTable, tx, ty);
}

xVORNB::AcelValue xVORNB::AcelGainAt(double tx, double ty) const {
    return AcelLookUp(m_acelGainTable, tx, ty);
}

xVORNB::GyroValue xVORNB::GyroOffsetAt(double t) const {
    return GyroLookUp(m_gyroOffsetTable, t);
}

xVORNB::GyroValue xVORNB::GyroGainAt(double t) const {
    return GyroLookUp(m_gyroGainTable, t);
}

std::array<double, 6> xVORNB::GyroGravityAt(double t) const {
    std::array<double, 6> out{};
    for (int j = 0; j < 6; ++j)
        out[j] = LookUp(
            m_gyroGravityTable, t, [](const GravityRow& r) { return r.temperature; },
            [j](const GravityRow& r) { return r.coef[j]; });
    return out;
}

// ---------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------

void xVORNB::FreeCalibration() {
    // The empty optional is what tells GetChannelValue that the tool is uncalibrated; empty tables
    // alone would just read as zeros.
    m_staticCoefficients.reset();
    m_acelOffsetTable.clear();
    m_acelGainTable.clear();
    m_gyroOffsetTable.clear();
    m_gyroGainTable.clear();
    m_gyroGravityTable.clear();
    m_calibrationVersion = 0.0;
    m_serialNumber = 0;
    m_calibrationDateText.clear();
}

void xVORNB::Uncalibrate() {
    // Drops the block as well, for file reads that fail. A refused LoadCalibrationBlock uses
    // FreeCalibration instead, so the caller's block survives.
    FreeCalibration();
    m_calBlock.clear();
}

CalibrationResult xVORNB::ReadCalibrationFile(std::FILE* file) {
    std::string text;
    if (!SctReader::ReadAndClose(file, text)) {
        Uncalibrate();
        return CalibrationResult::Refused(CalibrationError::Unreadable,
                                          "The calibration file could not be read.");
    }
    return ReadCalibrationText(std::move(text));
}

CalibrationResult xVORNB::ReadCalibrationText(std::string text) {
    SctReader reader(std::move(text));
    CalibrationResult r = ParseCalibration(reader);
    // ParseCalibration writes straight into the members, so a refusal halfway leaves some of them
    // filled until Uncalibrate clears them.
    if (!r.Ok()) {
        Uncalibrate();
        return r;
    }
    BuildCalibrationBlock();
    return r;
}

CalibrationResult xVORNB::ParseCalibration(SctReader& reader) {
    FreeCalibration();
    // Element 0 gets no default and keeps its value unless the parameters section supplies one.
    std::copy(kDefaultAxisAngles.begin(), kDefaultAxisAngles.end(), m_axisAngles.begin() + 1);

    std::string_view token;
    for (;;) {
        if (!reader.Next(token))
            return SctReader::MissingEnd();
        if (token == kParameters) {
            SctReader::Parameters p;
            CalibrationResult r = reader.NextParameters(p, token, kParameters);
            // The date is checked as the number that BuildCalibrationBlock will store, before
            // members are set from this section.
            if (r.Ok())
                r = CheckStorableDate(DateNumber(p.dateText), p.dateText);
            if (!r.Ok())
                return r;
            m_calibrationVersion = p.version;
            m_serialNumber = p.serial;
            m_calibrationDateText = p.dateText;
            for (size_t i = 0; i < p.values.size(); ++i)
                m_axisAngles[i] = p.values[i];
        }

        CalibrationResult r;
        // Deliberately not an else of the test above: token was handed to NextParameters, and a
        // section name left in it has to be handled in this same pass.
        if (token == kStatic) {
            // Collected in a local array, so a section cut short does not leave a half-filled set
            // behind.
            std::array<float, kStaticCount> f{};
            for (float& x : f)
                if (r = reader.NextFloat(x, kStatic); !r.Ok())
                    return r;
            m_staticCoefficients = f;
        } else if (token == kAcelOffset || token == kAcelGain) {
            r = reader.NextTable(4, token, AcelRowOf,
                                 token == kAcelOffset ? m_acelOffsetTable : m_acelGainTable);
        } else if (token == kGyroOffset || token == kGyroGain) {
            r = reader.NextTable(3, token, GyroRowOf,
                                 token == kGyroOffset ? m_gyroOffsetTable : m_gyroGainTable);
        } else if (token == kGyroGravity) {
            r = reader.NextTable(7, token, GravityRowOf, m_gyroGravityTable);
        }
        if (!r.Ok())
            return r;
        if (token == kEnd)
            return {};
    }
}

double xVORNB::DateNumber(const std::string& text) {
    if (text.empty())
        return 0.0;
    const auto number = [](std::string_view s) { return double(std::atoi(std::string(s).c_str())); };
    const std::string_view t(text);
    // Fixed positions: "05/03/2014" gives 5 + 300 + 20140000 = 20140305.
    const double day = number(t.substr(0, 2));
    const double month = t.size() > 3 ? number(t.substr(3, 2)) : 0.0;
    double year = 0.0;
    if (t.size() < 4) {
        year = number(t);
    } else {
        // Starting at index 4 skips the first slash and still finds the second one after a
        // one-digit month, as in "05/3/2014".
        const size_t slash = t.find('/', 4);
        if (slash != std::string_view::npos)
            year = number(t.substr(slash + 1));
    }
    return day + 100.0 * month + 10000.0 * year;
}

void xVORNB::BuildCalibrationBlock() {
    std::vector<double>& b = m_calBlock;
    b.clear();
    // 45 covers 5 axis values, 32 static coefficients and 5 row counts, with 3 left for version,
    // serial and date.
    b.reserve(45 + 4 * m_acelOffsetTable.size() + 4 * m_acelGainTable.size() + 3 * m_gyroOffsetTable.size() +
              3 * m_gyroGainTable.size() + 7 * m_gyroGravityTable.size());
    AppendCalibrationBlockHeader(b, m_calibrationVersion, m_serialNumber, DateNumber(m_calibrationDateText));
    b.insert(b.end(), m_axisAngles.begin(), m_axisAngles.end());
    // Absent coefficients are written as zeros, so the tables behind them keep their place.
    for (int i = 0; i < kStaticCount; ++i)
        b.push_back(m_staticCoefficients ? (*m_staticCoefficients)[i] : 0.0);
    for (const auto* table : {&m_acelOffsetTable, &m_acelGainTable}) {
        // The row count precedes the rows, and the columns follow the order AcelRowOf reads.
        b.push_back(double(table->size()));
        for (const AcelRow& r : *table)
            b.insert(b.end(), {r.temperatureX, r.valueX, r.temperatureY, r.valueY});
    }
    for (const auto* table : {&m_gyroOffsetTable, &m_gyroGainTable}) {
        b.push_back(double(table->size()));
        for (const GyroRow& r : *table)
            b.insert(b.end(), {r.temperature, r.valueX, r.valueY});
    }
    b.push_back(double(m_gyroGravityTable.size()));
    for (const GravityRow& r : m_gyroGravityTable) {
        b.push_back(r.temperature);
        b.insert(b.end(), r.coef.begin(), r.coef.end());
    }
}

CalibrationResult xVORNB::LoadCalibrationBlock() {
    CalibrationResult r = UnpackBlock();
    if (!r.Ok())
        FreeCalibration();
    return r;
}

CalibrationResult xVORNB::UnpackBlock() {
    FreeCalibration();
    CalibrationBlockReader in(m_calBlock);
    CalibrationBlockReader::Header header;
    CalibrationResult r = in.NextHeader("%2.0i/%2.0i/%4.0i", header);
    if (!r.Ok())
        return r;

    std::array<double, 5> axes = m_axisAngles;
    // Up to version 1.0 the static coefficients are read directly after the header, and defaults
    // fill elements 1 to 4. Element 0 then keeps the value copied from m_axisAngles.
    if (header.version > 1.0) {
        for (double& a : axes)
            if (r = in.Next(a); !r.Ok())
                return r;
    } else {
        std::copy(kDefaultAxisAngles.begin(), kDefaultAxisAngles.end(), axes.begin() + 1);
    }
    std::array<float, kStaticCount> f{};
    if (r = in.NextValues(f.data(), kStaticCount); !r.Ok())
        return r;

    // Tables go into locals first: a refused block must leave nothing behind.
    std::vector<AcelRow> acel[2];
    std::vector<GyroRow> gyro[2];
    std::vector<GravityRow> gravity;
    for (auto& table : acel)
        if (r = in.NextTable<4>("accelerometer", AcelRowOf, table); !r.Ok())
            return r;
    for (auto& table : gyro)
        if (r = in.NextTable<3>("gyro", GyroRowOf, table); !r.Ok())
            return r;
    if (r = in.NextTable<7>("gyro gravity", GravityRowOf, gravity); !r.Ok())
        return r;

    // The whole block has been read by now, so nothing below can be refused. Index 0 of each pair
    // holds offsets and index 1 gains, the order in which BuildCalibrationBlock writes them.
    m_calibrationVersion = header.version;
    m_serialNumber = header.serialNumber;
    m_calibrationDateText = header.dateText;
    m_axisAngles = axes;
    m_staticCoefficients = f;
    m_acelOffsetTable = std::move(acel[0]);
    m_acelGainTable = std::move(acel[1]);
    m_gyroOffsetTable = std::move(gyro[0]);
    m_gyroGainTable = std::move(gyro[1]);
    m_gyroGravityTable = std::move(gravity);
    return {};
}
