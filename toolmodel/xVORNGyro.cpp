/*
 * Shared part of the three-axis gyro tools: keeps the decoded channel values of a record, builds
 * and reads command frames, and moves the calibration between text file, members and a flat block.
 * The correction rows are owned here while m_kestrin works on plain pointers to them, so
 * AttachTables must follow a change of the row vectors. File text and block end in the same
 * members, and a refusal of either goes through Uncalibrate. A variant record supplies what
 * differs between tools, such as section suffix and date format. Object storage is drawn from a
 * small pool.
 */
#include "toolmodel/xVORNGyro.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

// Its poisoning macros do nothing in a build without AddressSanitizer.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "kestrin/Kestrin.h"
#include "platform/Numbers.h"
#include "toolmodel/CalibrationBlockReader.h"

namespace {

using kestrin::kRadToDeg;

// Rounds to the nearest integer; an exact half stays at the truncated value
// and a negative value is only truncated, as the tool's setup program did.
double Nearest(double x) {
    // 2.5 stays 2 and 2.6 becomes 3. For -2.7, t is -2 and the left side is negative, so the
    // result stays -2.
    const double t = std::trunc(x);
    return x - t > (t + 1.0) - x ? t + 1.0 : t;
}

// The motor speed rounds negative steps away from zero too (but not those
// above -1, whose truncation is 0).
double NearestSpeedStep(float x) {
    // -2.7 truncates to -2; it lies 0.7 from -2 but 0.3 from -3, so the step is -3.
    const double t = std::trunc(double(x));
    if (t < 0.0)
        return t - double(x) > double(x) - (t - 1.0) ? t - 1.0 : t;
    return Nearest(x);
}

// One number read as "%f" reads it: leading blanks skipped, the text after the
// number left over.
bool ParseFloat(std::string_view text, float& value, size_t* used = nullptr) {
    size_t n = 0;
    // n counts the characters used, and 0 means that no number was found. A finite value too large
    // for a float is refused before the cast. NaN or infinity would pass here and is stopped by
    // the range checks of the callers.
    const double d = numbers::ParseDouble(text, '.', &n);
    if (n == 0 || (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()))
        return false;
    value = float(d);
    if (used)
        *used = n;
    return true;
}

// "a,b" as "%f,%f" reads it.
bool ParseFloatPair(std::string_view text, float& a, float& b) {
    size_t used = 0;
    // The comma must follow the first number directly: "400,1" is read, "400 ,1" is refused.
    if (!ParseFloat(text, a, &used) || used >= text.size() || text[used] != ',')
        return false;
    return ParseFloat(text.substr(used + 1), b);
}

// A setting in the tool's counts: value * countsPerUnit, rounded as Nearest
// does and refused outside 0..maxCount.
bool ToCount(float value, double countsPerUnit, double maxCount, int& count) {
    const double x = Nearest(value * countsPerUnit);
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(x >= 0.0 && x <= maxCount))
        return false;
    count = int(x);
    return true;
}

// Movement threshold in mV span: counts of 1/13.11 mV.
bool ThresholdCount(float span, int& v) {
    // 100 mV becomes 1311 counts; the limit of 13110 corresponds to 1000 mV.
    return ToCount(span, 13.11, 13110.0, v);
}

// Movement time window in s: counts of 1/15 s.
bool WindowCount(float seconds, int& w) {
    // 2 s becomes 30 counts; the limit of 255, the most one byte holds, corresponds to 17 s.
    return ToCount(seconds, 15.0, 255.0, w);
}

// Motor frequency (390 to 410 Hz) in steps of 0.15625 Hz from 400 Hz, with
// the turn-on flag in bit 6 and the sign in bit 7.
bool SpeedByte(std::string_view argument, uint8_t& s) {
    float freq = 0.0f, flagValue = 0.0f;
    if (!ParseFloatPair(argument, freq, flagValue))
        return false;
    // Truncated before the test, so a flag of 1.9 counts as 1.
    const double flag = std::trunc(double(flagValue));
    if (!(freq >= 390.0f && freq <= 410.0f) || (flag != 0.0 && flag != 1.0))
        return false;
    const float x = (freq - 400.0f) / 0.15625f;
    double step = NearestSpeedStep(x);
    // 390 and 410 Hz lie 64 steps from 400, one more than six bits hold. Without the clamp a step
    // of 64 would set bit 6, the turn-on flag.
    if (step > 63.0)
        step = 63.0;
    if (step < -63.0)
        step = -63.0;
    // Sign and magnitude, not two's complement: 405 Hz turned on is step 32, sent as 0x60, and 395
    // Hz turned off is step -32, sent as 0xA0.
    s = uint8_t(std::fabs(step));
    if (step < 0.0)
        s |= 0x80;
    if (flag == 1.0)
        s |= 0x40;
    return true;
}

std::string SpeedText(uint8_t s) {
    // Reverses SpeedByte: 0x60 gives "405.00,1". An entry of 390 Hz was clamped to step -63 and
    // therefore reads back as 390.16.
    int step = s & 0x3F;
    if (s & 0x80)
        step = -step;
    const float f = float(step) * 0.15625f + 400.0f;
    return numbers::Format((s & 0x40) ? "%0.2f,1" : "%0.2f,0", double(f));
}

// Copies without a bounds check; the longest list passed in is nine bytes, within
// kCommandFrameSize.
void PutFrame(uint8_t* frame, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        *frame++ = b;
}

CARTyTEMP AcelRow(const float* v) {
    // temperature x, value x, temperature y, value y, temperature z, value z
    CARTyTEMP row;
    row.temperature = CARTXYZ(v[0], v[2], v[4]);
    row.value = CARTXYZ(v[1], v[3], v[5]);
    return row;
}

CARTyTEMP GyroRow(const float* v) {
    // temperature xy, value x, value y, temperature z, value z
    CARTyTEMP row;
    // The x and y gyros share one temperature column, so it is copied to both components and z has
    // its own.
    row.temperature = CARTXYZ(v[0], v[0], v[3]);
    row.value = CARTXYZ(v[1], v[2], v[4]);
    return row;
}

GravParam GravityRow(const float* v) {
    // temperature xy, coef 0-7, temperature z, coef 8-13
    GravParam row;
    // Column 0 serves x and y and column 9 serves z, so the fourteen coefficients are split around
    // it: columns 1 to 8 and 10 to 15.
    row.temperature = CARTXYZ(v[0], v[0], v[9]);
    for (int j = 0; j < 8; ++j)
        row.coef[j] = v[1 + j];
    for (int j = 0; j < 6; ++j)
        row.coef[8 + j] = v[10 + j];
    return row;
}

} // namespace

namespace {

// Freed object storage kept for reuse, a few blocks of each size. A kept
// block is poisoned under AddressSanitizer, so a use after delete is still
// caught.
struct StoragePool {
    // Four slots in all, shared by every object size. A null entry in blocks marks a free slot,
    // whatever its entry in sizes says.
    static constexpr int kSlots = 4;
    std::mutex lock;
    void* blocks[kSlots] = {};
    std::size_t sizes[kSlots] = {};
};

StoragePool& Pool() {
    // Never destroyed: objects may still be deleted during static destruction.
    static StoragePool* const pool = new StoragePool;
    return *pool;
}

void MarkKept(void* block, std::size_t size, bool kept) {
    if (kept)
        ASAN_POISON_MEMORY_REGION(block, size);
    else
        ASAN_UNPOISON_MEMORY_REGION(block, size);
}

} // namespace

void* xVORNGyro::operator new(std::size_t size) {
    StoragePool& pool = Pool();
    {
        const std::lock_guard<std::mutex> guard(pool.lock);
        for (int i = 0; i < StoragePool::kSlots; ++i) {
            // Derived classes of different sizes share the pool, so a block is reused for exactly
            // the size it was allocated with.
            if (pool.blocks[i] != nullptr && pool.sizes[i] == size) {
                void* const block = pool.blocks[i];
                pool.blocks[i] = nullptr;
                // The poison has to be lifted before the block is handed out, or the constructor's
                // first write would be reported.
                MarkKept(block, size, false);
                return block;
            }
        }
    }
    // No kept block fits: the global operator allocates outside the lock and throws std::bad_alloc
    // on failure.
    return ::operator new(size);
}

// The virtual destructor makes size that of the object's real class, which is what operator new
// later matches on. When the four slots are taken, the storage goes back to the global operator.
void xVORNGyro::operator delete(void* block, std::size_t size) {
    if (block == nullptr)
        return;
    StoragePool& pool = Pool();
    {
        const std::lock_guard<std::mutex> guard(pool.lock);
        for (int i = 0; i < StoragePool::kSlots; ++i) {
            if (pool.blocks[i] == nullptr) {
                MarkKept(block, size, true);
                pool.blocks[i] = block;
                pool.sizes[i] = size;
                return;
            }
        }
    }
    ::operator delete(block);
}

xVORNGyro::xVORNGyro(const Variant& variant) : m_variant(variant) {
    InitToolType(variant.type);
    m_kestrin.SetLatitud(0.0);
    m_kestrin.m_calibrationVersion = 0.0;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

double xVORNGyro::GetChannelValue(uint8_t channel, std::span<const uint8_t> block) {
    if (!IsWholeBlock(block))
        return kMissingValue;
    // A record is decoded once, at its first channel, and later channels read the stored values.
    // The caller must raise m_newRecord for each new record, or the values of the one before are
    // returned. A block cut short has returned above and leaves the flag raised.
    if (m_newRecord) {
        DecodeRecord(block);
        m_newRecord = false;
    }
    const std::span<const double> values = ChannelValues();
    return channel < values.size() ? values[channel] : 0.0;
}

void xVORNGyro::DecodeAttitudeChannels(const CARTXYZ& gyroRaw, const CARTXYZ& acelRaw,
                                       const CARTXYZ& gyroTemperature, const CARTXYZ& acelTemperature,
                                       std::span<double> values) {
    // Accelerations come first, because the gyro calibration takes the calibrated vector a as
    // input.
    const CARTXYZ a = m_kestrin.CalibrarAcel(acelRaw, acelTemperature);
    const CARTXYZ g = m_kestrin.CalibrarGyroSen(gyroRaw, a, gyroTemperature);
    const POS_PARAM p = m_kestrin.CalcularParamRT(a, g);
    const double channels[12] = {gyroRaw.x, gyroRaw.y, gyroRaw.z, acelRaw.x, acelRaw.y, acelRaw.z,
                                 g.x,       g.y,       g.z,       a.x,       a.y,       a.z};
    // Together with the angles this fills elements 0 to 11 and 17 to 20, so values needs at least
    // 21 elements. Elements 12 to 16 are left to the caller.
    std::copy(std::begin(channels), std::end(channels), values.begin());
    values[17] = p.inclination * kRadToDeg;
    values[18] = p.azimuth * kRadToDeg;
    values[19] = p.refAngle * kRadToDeg;
    values[20] = p.toolFace * kRadToDeg;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

uint8_t xVORNGyro::EncodeCommand(uint8_t command, const std::string& argument, uint8_t* frame) {
    const uint8_t a = m_address;
    float x = 0.0f, y = 0.0f;
    int v = 0, w = 0;
    uint8_t s = 0;
    // Arguments are checked before PutFrame runs, so a refused command leaves the buffer
    // untouched. The size returned is one more than the length byte for a single frame.
    switch (command) {
    case 0:
    case 1:
    case 2:
        if (!ParseFloat(argument, x) || !ThresholdCount(x, v))
            return kBadCommand;
        // Commands 0 to 2 map to codes 0xA2 to 0xA4. The count goes low byte first: 100 mV is 1311
        // counts, sent as 0x1F 0x05.
        PutFrame(frame, {4, a, uint8_t(0xA2 + command), uint8_t(v), uint8_t(v >> 8)});
        return 5;
    case 3:
        if (!ParseFloat(argument, x) || !WindowCount(x, w))
            return kBadCommand;
        PutFrame(frame, {3, a, 0xA5, uint8_t(w)});
        return 4;
    case 4:
        if (!ParseFloatPair(argument, x, y) || !ThresholdCount(x, v) || !WindowCount(y, w))
            return kBadCommand;
        // The window frame goes first although the argument names the threshold first; DecodeReply
        // relies on this order.
        PutFrame(frame, {3, a, 0xA5, uint8_t(w), 4, a, 0xA4, uint8_t(v), uint8_t(v >> 8)});
        return 9;
    case 5:
        if (!SpeedByte(argument, s))
            return kBadCommand;
        PutFrame(frame, {3, a, 0x83, s});
        return 4;
    case 6:
        if (!SpeedByte(argument, s))
            return kBadCommand;
        PutFrame(frame, {7, a, 0x9C, 0x04, 0xA0, 0x51, 0x01, s});
        return 8;
    case 7:
    case 8: {
        if (!ParseFloat(argument, x) || !(x >= 30.0f && x <= 950.0f))
            return kBadCommand;
        // Splits the value into two bytes and drops its fraction: 700.9 gives high 2 and low 188,
        // which DecodeReply prints as 700.
        const float high = std::floor(x / 256.0f);
        const float low = std::floor(x - 256.0f * high);
        PutFrame(frame, {6, a, 0x9B, 0x03, uint8_t(command == 7 ? 0x61 : 0x63), uint8_t(low), uint8_t(high)});
        return 7;
    }
    default:
        return kBadCommand;
    }
}

std::string xVORNGyro::DecodeReply(std::span<const uint8_t> reply, uint8_t* status) {
    *status = kUnknownReply;
    // reply[2] is read before IsOwnFrame checks the length, so three bytes must be there. Refusals
    // from here on return an empty text with status still unknown.
    if (reply.size() < 3)
        return {};
    // Every command's frame has its own fixed length; a reply must be that
    // frame, whole and addressed to this tool.
    switch (reply[2]) {
    case 0xA2:
    case 0xA3:
    case 0xA4:
        if (!IsOwnFrame(reply, 5))
            return {};
        *status = uint8_t(reply[2] - 0xA2);
        // 0x1F 0x05 is 1311 counts and prints as "100.00".
        return numbers::Format("%0.2f", (reply[3] + 256 * reply[4]) / 13.11);
    case 0xA5: {
        if (!IsOwnFrame(reply, 4))
            return {};
        // The movement check follows the window frame with the x-and-y
        // threshold frame; a zero length byte after the window is no frame.
        const std::span<const uint8_t> next = reply.subspan(4);
        if (next.empty() || next[0] == 0) {
            *status = 3;
            return numbers::Format("%0.2f", reply[3] / 15.0);
        }
        // Other bytes after the window must form the whole threshold frame; if they do not, the
        // complete reply is refused, window included.
        if (!IsOwnFrame(next, 5) || next[2] != 0xA4)
            return {};
        *status = 4;
        // Printed as threshold, then window, the order EncodeCommand expects in its argument.
        return numbers::Format("%0.2f,%0.2f", (next[3] + 256 * next[4]) / 13.11, reply[3] / 15.0);
    }
    case 0x83:
        if (!IsOwnFrame(reply, 4))
            return {};
        *status = 5;
        return SpeedText(reply[3]);
    case 0x9C:
        // Bytes 3 to 6 are constants in the frame EncodeCommand writes, so they must match and
        // byte 7 alone carries the speed.
        if (!IsOwnFrame(reply, 8) || reply[3] != 0x04 || reply[4] != 0xA0 || reply[5] != 0x51 ||
            reply[6] != 0x01)
            return {};
        *status = 6;
        return SpeedText(reply[7]);
    case 0x9B:
        if (!IsOwnFrame(reply, 7) || reply[3] != 0x03 || (reply[4] != 0x61 && reply[4] != 0x63))
            return {};
        *status = reply[4] == 0x61 ? 7 : 8;
        return numbers::Format("%i", reply[5] + 256 * reply[6]);
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------

void xVORNGyro::AttachTables() {
    // m_kestrin gets raw pointers into the row vectors, which go stale when a vector grows, is
    // cleared or is moved into. An empty table is passed as null with a count of 0.
    const auto attach = [](auto& rows, auto*& table, int& count) {
        table = rows.empty() ? nullptr : rows.data();
        count = int(rows.size());
    };
    attach(m_acelOffsetRows, m_kestrin.m_acelOffsetTable, m_kestrin.m_acelOffsetCount);
    attach(m_acelGainRows, m_kestrin.m_acelGainTable, m_kestrin.m_acelGainCount);
    attach(m_gyroOffsetRows, m_kestrin.m_gyroOffsetTable, m_kestrin.m_gyroOffsetCount);
    attach(m_gyroGainRows, m_kestrin.m_gyroGainTable, m_kestrin.m_gyroGainCount);
    attach(m_gyroGravityRows, m_kestrin.m_gyroGravityTable, m_kestrin.m_gyroGravityCount);
}

void xVORNGyro::FreeCalibration() {
    m_staticCoefficients.reset();
    m_acelOffsetRows.clear();
    m_acelGainRows.clear();
    m_gyroOffsetRows.clear();
    m_gyroGainRows.clear();
    m_gyroGravityRows.clear();
    // Must come after the clears, so that m_kestrin keeps no count for rows that are gone.
    AttachTables();
    m_kestrin.m_calibrationVersion = 0.0;
    m_serialNumber = 0;
    m_calibrationDateText.clear();
}

void xVORNGyro::Uncalibrate() {
    FreeCalibration();
    // FreeCalibration leaves the axis matrices alone, so the ones set by a refused calibration are
    // replaced by identity here. CalcularMatrices runs after both are set, as in
    // ApplyStaticMatrices.
    m_kestrin.m_acelToMech = MatrizUnitaria();
    m_kestrin.m_gyroToMech = MatrizUnitaria();
    m_kestrin.CalcularMatrices();
}

void xVORNGyro::ApplyStaticMatrices() {
    if (!m_staticCoefficients)
        return;
    const auto& f = *m_staticCoefficients;
    // Takes nine coefficients starting at the given index: f[15] to f[23] for the gyros and f[24]
    // to f[32] for the accelerometers.
    const auto matrix = [&f](int at) {
        return MATXYZ{f[at + 0], f[at + 1], f[at + 2], f[at + 3], f[at + 4],
                      f[at + 5], f[at + 6], f[at + 7], f[at + 8]};
    };
    m_kestrin.m_acelToMech = matrix(24);
    m_kestrin.m_gyroToMech = matrix(15);
    m_kestrin.CalcularMatrices();
}

void xVORNGyro::SetAxisDefaults() {
    const std::span<double> axes = AxisAngles();
    // Parameter i is kept at index i - firstAxisParameter. With a first parameter of 0, element 0
    // gets no default and keeps its value; with 1, the defaults fill elements 0 to 3.
    for (int i = 1; i <= 4; ++i)
        axes[i - m_variant.firstAxisParameter] = kDefaultAxisAngles[i - 1];
}

CalibrationResult xVORNGyro::ReadCalibrationFile(std::FILE* file) {
    std::string text;
    if (!SctReader::ReadAndClose(file, text)) {
        Uncalibrate();
        m_calBlock.clear();
        return CalibrationResult::Refused(CalibrationError::Unreadable,
                                          "The calibration file could not be read.");
    }
    return ReadCalibrationText(std::move(text));
}

CalibrationResult xVORNGyro::ReadCalibrationText(std::string text) {
    SctReader reader(std::move(text));
    CalibrationResult r = ParseCalibration(reader);
    // Any refusal, a missing parameters section included, ends with the tool uncalibrated and the
    // block empty.
    if (!r.Ok()) {
        Uncalibrate();
        m_calBlock.clear();
        return r;
    }
    BuildCalibrationBlock();
    return r;
}

CalibrationResult xVORNGyro::ParseCalibration(SctReader& reader) {
    const std::string suffix = m_variant.suffix;
    const std::string parameters = "&CALIBRATIONPARAMETERS" + suffix;
    const std::string staticCoefficients = "&STATICCOEFICIENTS" + suffix;
    const std::string acelOffset = "&ACCELOFFSETCORRECTION" + suffix;
    const std::string acelGain = "&ACCELGAINCORRECTION" + suffix;
    const std::string gyroOffset = "&GYROOFFSETCORRECTION" + suffix;
    const std::string gyroGain = "&GYROGAINCORRECTION" + suffix;
    const std::string gyroGravity = "&GYROGRAVITYCORRECTION" + suffix;
    const std::string_view end = "&END";

    // A file of another tool (or none) must not replace this one's calibration.
    std::string_view token;
    // First pass: searches for the parameters section with this variant's suffix while the members
    // are still unchanged.
    for (;;) {
        if (!reader.Next(token) || token == end)
            return CalibrationResult::Refused(CalibrationError::NoParameters,
                                              "The calibration file has no " + parameters + " section.");
        if (token == parameters)
            break;
    }
    // Sections may stand ahead of the parameters, so the second pass starts from the top again.
    reader.Rewind();

    FreeCalibration();
    SetAxisDefaults();
    if (m_variant.readClearsZGyroFlag)
        m_reportZGyroOffset = false;

    for (;;) {
        if (!reader.Next(token))
            return SctReader::MissingEnd();
        CalibrationResult r;
        if (token == parameters) {
            SctReader::Parameters p;
            // Section and date must both be accepted before version, serial and date text are
            // taken over.
            if (r = reader.NextParameters(p, token, parameters); r.Ok())
                r = CheckStorableDate(DateNumber(p.dateText), p.dateText);
            if (!r.Ok())
                return r;
            m_kestrin.m_calibrationVersion = p.version;
            m_serialNumber = p.serial;
            m_calibrationDateText = p.dateText;
            const std::span<double> axes = AxisAngles();
            // Parameters numbered below firstAxisParameter have no place in the axis array and are
            // passed over.
            for (int i = m_variant.firstAxisParameter; i < int(p.values.size()); ++i)
                axes[i - m_variant.firstAxisParameter] = p.values[i];
        }

        // Tested separately from the parameters branch, because NextParameters was given token and
        // a section name left in it must be handled in this pass.
        if (token == staticCoefficients) {
            std::array<float, kStaticCount> f{};
            for (float& x : f)
                if (r = reader.NextFloat(x, staticCoefficients); !r.Ok())
                    return r;
            m_staticCoefficients = f;
            // Both limits are exclusive and the sign does not matter: -150 sets the flag, 100 does
            // not.
            m_reportZGyroOffset = std::fabs(f[2]) > 100.0f && std::fabs(f[2]) < 200.0f;
            ApplyStaticMatrices();
        } else if (token == acelOffset || token == acelGain) {
            r = reader.NextTable(6, token, AcelRow, token == acelOffset ? m_acelOffsetRows : m_acelGainRows);
        } else if (token == gyroOffset || token == gyroGain) {
            r = reader.NextTable(5, token, GyroRow, token == gyroOffset ? m_gyroOffsetRows : m_gyroGainRows);
        } else if (token == gyroGravity) {
            r = reader.NextTable(16, token, GravityRow, m_gyroGravityRows);
        }
        if (!r.Ok())
            return r;
        // NextTable may have moved a row vector's storage, so the pointers are renewed after each
        // section. A refusal returns before this point, and Uncalibrate then renews them.
        AttachTables();
        if (token == end)
            return {};
    }
}

double xVORNGyro::DateNumber(const std::string& text) {
    if (text.empty())
        return 0.0;
    const auto number = [](std::string_view s) { return double(std::atoi(std::string(s).c_str())); };
    const std::string_view t(text);
    // Splitting at the slashes allows one-digit fields: "5/3/2014" gives 14 * 10000 + 3 * 100 + 5
    // = 140305. Without a slash the whole text is read as the day.
    const size_t first = t.find('/');
    const double day = number(t.substr(0, first));
    double month = 0.0, year = 0.0;
    if (first != std::string_view::npos) {
        const size_t second = t.find('/', first + 1);
        month = number(t.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                            : second - first - 1));
        if (second != std::string_view::npos)
            year = number(t.substr(second + 1));
    }
    if (year > 2000.0)
        year -= 2000.0;
    return year * 10000.0 + month * 100.0 + day;
}

void xVORNGyro::BuildCalibrationBlock() {
    std::vector<double>& b = m_calBlock;
    b.clear();
    b.reserve(47 + 6 * (m_acelOffsetRows.size() + m_acelGainRows.size()) +
              5 * (m_gyroOffsetRows.size() + m_gyroGainRows.size()) + 16 * m_gyroGravityRows.size());
    AppendCalibrationBlockHeader(b, m_kestrin.m_calibrationVersion, m_serialNumber,
                                 DateNumber(m_calibrationDateText));
    const std::span<double> axes = AxisAngles();
    // Five values are written for each variant. One that starts at parameter 1 gets 0.0 in the
    // first place, so what follows does not shift.
    for (int i = 0; i < 5; ++i)
        b.push_back(i >= m_variant.firstAxisParameter ? axes[i - m_variant.firstAxisParameter] : 0.0);
    for (int i = 0; i < kStaticCount; ++i)
        b.push_back(m_staticCoefficients ? (*m_staticCoefficients)[i] : 0.0);
    for (const auto* rows : {&m_acelOffsetRows, &m_acelGainRows}) {
        b.push_back(double(rows->size()));
        for (const CARTyTEMP& r : *rows)
            b.insert(b.end(),
                     {r.temperature.x, r.value.x, r.temperature.y, r.value.y, r.temperature.z, r.value.z});
    }
    // temperature.x is written once for x and y, since GyroRow fills both from the same column.
    for (const auto* rows : {&m_gyroOffsetRows, &m_gyroGainRows}) {
        b.push_back(double(rows->size()));
        for (const CARTyTEMP& r : *rows)
            b.insert(b.end(), {r.temperature.x, r.value.x, r.value.y, r.temperature.z, r.value.z});
    }
    b.push_back(double(m_gyroGravityRows.size()));
    // Sixteen values per row in the column order of GravityRow: shared temperature, eight
    // coefficients, z temperature, six coefficients.
    for (const GravParam& r : m_gyroGravityRows) {
        b.push_back(r.temperature.x);
        b.insert(b.end(), r.coef, r.coef + 8);
        b.push_back(r.temperature.z);
        b.insert(b.end(), r.coef + 8, r.coef + 14);
    }
}

CalibrationResult xVORNGyro::LoadCalibrationBlock() {
    CalibrationResult r = UnpackBlock();
    // m_calBlock stays as the caller stored it, unlike after a refused file.
    if (!r.Ok())
        Uncalibrate();
    return r;
}

CalibrationResult xVORNGyro::UnpackBlock() {
    FreeCalibration();
    CalibrationBlockReader in(m_calBlock);
    CalibrationBlockReader::Header header;
    CalibrationResult r = in.NextHeader(m_variant.dateFormat, header);
    if (!r.Ok())
        return r;

    // Everything goes into locals first: a refused block must leave nothing.
    const std::span<double> axisAngles = AxisAngles();
    std::vector<double> axes(axisAngles.begin(), axisAngles.end());
    const int first = m_variant.firstAxisParameter;
    if (header.version > 1.0) {
        // All five values are read even when the variant drops the first, to reach the static
        // coefficients behind them.
        for (int i = 0; i < 5; ++i) {
            double a = 0.0;
            if (r = in.Next(a); !r.Ok())
                return r;
            if (i >= first)
                axes[i - first] = a;
        }
    } else {
        // Up to version 1.0 no axis values are read from the block, and the defaults take their
        // place.
        for (int i = 1; i <= 4; ++i)
            axes[i - first] = kDefaultAxisAngles[i - 1];
    }
    std::array<float, kStaticCount> f{};
    if (r = in.NextValues(f.data(), kStaticCount); !r.Ok())
        return r;

    std::vector<CARTyTEMP> acelOffset, acelGain, gyroOffset, gyroGain;
    std::vector<GravParam> gravity;
    // Every gravity row is sixteen values wide, whatever its last one holds.
    if (r = in.NextTable<6>("accelerometer offset", AcelRow, acelOffset); r.Ok())
        if (r = in.NextTable<6>("accelerometer gain", AcelRow, acelGain); r.Ok())
            if (r = in.NextTable<5>("gyro offset", GyroRow, gyroOffset); r.Ok())
                if (r = in.NextTable<5>("gyro gain", GyroRow, gyroGain); r.Ok())
                    r = in.NextTable<16>("gyro gravity", GravityRow, gravity);
    // The chain above stops at the first refused table, so r holds that table's error.
    if (!r.Ok())
        return r;

    // Nothing below can be refused, so the members change together.
    m_kestrin.m_calibrationVersion = header.version;
    m_serialNumber = header.serialNumber;
    m_kestrin.m_imuSerial = header.serialNumber;
    if (m_variant.dateIntoKestrin)
        m_kestrin.m_calibrationDate = header.date;
    m_calibrationDateText = header.dateText;
    std::copy(axes.begin(), axes.end(), axisAngles.begin());
    m_staticCoefficients = f;
    // Reads m_staticCoefficients, so it has to follow the assignment above.
    ApplyStaticMatrices();
    m_acelOffsetRows = std::move(acelOffset);
    m_acelGainRows = std::move(acelGain);
    m_gyroOffsetRows = std::move(gyroOffset);
    m_gyroGainRows = std::move(gyroGain);
    m_gyroGravityRows = std::move(gravity);
    // The moves gave the vectors new storage; until this call m_kestrin still has the null tables
    // set by FreeCalibration.
    AttachTables();
    return {};
}
