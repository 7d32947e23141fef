/*
 * Makes up the memory of a recorded head from formulas. CurvesAt gives the measured quantities at
 * a time within a job; Record encodes them as the modules' raw counts, Block packs records into
 * memory blocks, and Value returns the same curves in decoded units, so a decoder can be checked
 * against them. Nothing is cached: a block is computed when asked for, from the jobs, delay and
 * subsample given at construction. LoadInto hands a head the settings, the directory and a copy of
 * the recording that serves its block reads.
 */
#include "DalkRecording.h"

#include "DalkHeadTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace toolsim {

namespace {

// The head's first second of sampling is followed by a minute before the
// first record the program times.
constexpr double kStartSeconds = 60.0;

// The gauge of these records: pressure p = 2000 V (bar, before the
// atmosphere the program adds), gauge temperature t = 20 U - 30.
constexpr double kPressureGain = 2000.0;
constexpr double kGaugeTempOffset = -30.0;
constexpr double kGaugeTempGain = 20.0;
constexpr double kAtmosphere = 1.01325;

// Resolutions of the raw readings, as the modules scale them.
constexpr double kFenqTempPerCount = 0.9765625;
constexpr double kSupplyPerCount = 0.0390625;
constexpr double kPt100OhmPerCount = 0.0035858154296875;
constexpr double kPt100DegPerOhm = 2.5974025974025974;
constexpr double kHeadVoltPerCount = 3.75 * 22.52173913043478 / 1024.0;
constexpr double kHeadMilliAmpPerCount = 3.8 * 225.0 / 1024.0;
constexpr double kCartridgeDegPerCount = 3.75 / 0.01 / 1024.0;
constexpr double kBatteryVoltPerCount = 3.8 * 118.0 / 18.0 / 1024.0;

// A collar passes every 20 records.
constexpr int kCollarEvery = 20;
constexpr int kCollarAt = 10;
constexpr std::array<uint8_t, 4> kCollarSamples{127, 187, 107, 127};
constexpr std::array<uint8_t, 4> kQuietSamples{127, 128, 126, 127};

constexpr uint8_t kSupplyCount = 128; // 5 V

// Rounds to the nearest count and saturates, so a value out of range cannot wrap: -3.2 gives 0 and
// 70000 gives 65535.
uint16_t Count16(double value) {
    return uint16_t(std::clamp(std::lround(value), 0L, 0xFFFFL));
}

uint16_t Count14(double value) {
    return uint16_t(std::clamp(std::lround(value), 0L, 0x3FFFL));
}

// Byte order differs by field: the gamma and gauge temperature counts go high byte first, the
// PT100 and head words low byte first.
void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

// The curves of one job at a time into it.
struct DalkRecording::Curves {
    double gamma = 0;         // counts
    double fenqTemp = 0;      // degrees Celsius
    double pt100 = 0;         // degrees Celsius
    double gaugeTemp = 0;     // degrees Celsius
    double pressure = 0;      // bar, gauge
    double headVoltage = 0;   // V
    double headCurrent = 0;   // mA
    double cartridgeTemp = 0; // degrees Celsius
    double battery = 0;       // V
    bool collar = false;
};

// Subsample 15 makes a record a second. With 42 records to a block, the jobs end at blocks 6, 17
// and 22.
DalkRecording DalkRecording::Standard() {
    return DalkRecording(
        {{240, {8, 30, 0, 14, 2, 26}}, {420, {10, 15, 0, 14, 2, 26}}, {180, {13, 5, 30, 14, 2, 26}}}, 300,
        15);
}

DalkRecording::DalkRecording(std::vector<Job> jobs, uint16_t initialDelay, uint8_t subsample)
    : m_jobs(std::move(jobs)), m_initialDelay(initialDelay), m_subsample(subsample) {
    // EndBlock below needs a job to look at, and a subsample or record count of 0 would give a job
    // of zero length, by which CurvesAt divides.
    if (m_jobs.empty() || m_subsample == 0)
        throw std::invalid_argument("a recording needs a job and a subsample");
    for (const Job& job : m_jobs)
        if (job.records <= 0)
            throw std::invalid_argument("a recorded job has records");
    if (EndBlock(JobCount() - 1) > 0xFFFF / 2)
        throw std::invalid_argument("the recording does not fit the head's memory");
}

// Calls EndBlock for the job before, which calls back here, so the blocks add up from job 0.
uint16_t DalkRecording::FirstBlock(int job) const {
    return job <= 0 ? 0 : EndBlock(job - 1);
}

uint16_t DalkRecording::EndBlock(int job) const {
    // The end marker follows the last record, in a block of its own when
    // the last block is full.
    const int records = JobAt(job).records + 1;
    // Rounds up: 240 records and the marker make 241, which take 6 blocks; 42 records and the
    // marker take 2.
    return uint16_t(FirstBlock(job) + (records + kRecordsPerBlock - 1) / kRecordsPerBlock);
}

double DalkRecording::RecordSeconds(int record) const {
    return m_initialDelay + kStartSeconds + record * double(m_subsample) / 15.0;
}

double DalkRecording::JobSeconds(int job) const {
    return JobAt(job).records * double(m_subsample) / 15.0;
}

DalkRecording::Curves DalkRecording::CurvesAt(int job, double s) const {
    const double pi = std::numbers::pi;
    const double duration = JobSeconds(job);
    // The share of the job passed, held between 0 and 1, so the curves built on it keep their end
    // values outside the job; the others run on.
    const double done = std::clamp(s / duration, 0.0, 1.0);
    Curves c;
    c.gamma = 40.0 + 25.0 * job + 2.0 * s;
    c.fenqTemp = 30.0 + 8.0 * std::sin(2.0 * pi * s / 300.0 + job);
    c.pt100 = 60.0 + 15.0 * std::sin(2.0 * pi * s / 240.0 + job);
    c.gaugeTemp = c.pt100 + 1.5;
    // The tool goes down the well and comes back: the pressure rises and falls.
    c.pressure = 2.0 + (120.0 + 40.0 * job) * std::sin(pi * done);
    c.headVoltage = 21.0 - 0.5 * done;
    c.headCurrent = 45.0 + 5.0 * std::sin(2.0 * pi * s / 600.0);
    c.cartridgeTemp = 25.0 + 10.0 * done;
    c.battery = 24.0 - 0.5 * done;
    // Times between records take the collar state of the nearest one; records 10, 30, 50 and so on
    // carry a collar.
    const long record = std::lround(s * 15.0 / m_subsample);
    c.collar = record % kCollarEvery == kCollarAt;
    return c;
}

std::array<uint8_t, DalkRecording::kRecordBytes> DalkRecording::Record(int job, int record) const {
    std::array<uint8_t, kRecordBytes> r{};
    if (record >= JobAt(job).records) {
        r.fill(0xFE);
        return r;
    }
    const Curves c = CurvesAt(job, record * double(m_subsample) / 15.0);
    uint8_t* fenq = r.data();
    PutBE16(fenq, Count16(c.gamma));
    fenq[2] = kSupplyCount;
    // 30 degrees is 30.72 steps and is stored as 31. The lower limit of 1 keeps the byte from
    // being 0.
    fenq[3] = uint8_t(std::clamp(std::lround(c.fenqTemp / kFenqTempPerCount), 1L, 255L));
    fenq[4] = 0;

    uint8_t* hurb = r.data() + 5;
    // The gauge's temperature count sets U, through which the pressure count
    // is read: the pressure is encoded against the rounded temperature.
    const double u = (c.gaugeTemp - kGaugeTempOffset) / kGaugeTempGain;
    // At 61.5 degrees u is 4.575 and the count 28650, which reads back as about 4.57494.
    const uint16_t temperatureCount = Count16(131072.0 / u);
    const double uRead = 131072.0 / temperatureCount;
    // Zero pressure sits at 8388608, half of the 24-bit range; 2 bar with the u just read back
    // gives 8403277.
    const double pressureCount = (8.0 * c.pressure / (kPressureGain * uRead) + 1.0) * 8388608.0;
    const uint32_t p = uint32_t(std::clamp(std::llround(pressureCount), 0LL, 0xFFFFFFLL));
    hurb[0] = 0;
    hurb[1] = uint8_t(p >> 16);
    hurb[2] = uint8_t(p >> 8);
    hurb[3] = uint8_t(p);
    PutBE16(hurb + 4, temperatureCount);
    // 60 degrees is 123.1 ohm, stored as 34330.
    PutLE16(hurb + 6, Count16((c.pt100 / kPt100DegPerOhm + 100.0) / kPt100OhmPerCount));
    const auto& ccl = c.collar ? kCollarSamples : kQuietSamples;
    std::copy(ccl.begin(), ccl.end(), hurb + 8);
    hurb[12] = kSupplyCount;
    hurb[13] = hurb[14] = hurb[15] = 0;

    // The head measures two things a record, taking turns: its voltage and
    // the cartridge temperature, then its current and the battery.
    uint8_t* head = r.data() + 21;
    if (record % 2 == 0) {
        PutLE16(head, Count14(c.headVoltage / kHeadVoltPerCount));
        PutLE16(head + 2, Count14(c.cartridgeTemp / kCartridgeDegPerCount));
    } else {
        // The top bit of both words marks the current and battery pair: 45 mA is 54 counts, stored
        // as 0x8036.
        PutLE16(head, uint16_t(0x8000 | Count14(c.headCurrent / kHeadMilliAmpPerCount)));
        PutLE16(head + 2, uint16_t(0x8000 | Count14(c.battery / kBatteryVoltPerCount)));
    }
    return r;
}

std::vector<uint8_t> DalkRecording::Block(uint16_t block) const {
    std::vector<uint8_t> out(kBlockBytes, 0xFF);
    int job = 0;
    while (job < JobCount() && block >= EndBlock(job))
        ++job;
    if (job == JobCount())
        return out;
    // Block 5 of the standard recording starts at record 210 of job 0. The loop limit includes the
    // index equal to the record count, for which Record gives the end marker. Slots after it, and
    // the 6 bytes that 42 records leave over, stay FF.
    const int first = (block - FirstBlock(job)) * kRecordsPerBlock;
    for (int i = 0; i < kRecordsPerBlock && first + i <= JobAt(job).records; ++i) {
        const auto r = Record(job, first + i);
        std::copy(r.begin(), r.end(), out.begin() + i * kRecordBytes);
    }
    return out;
}

std::vector<std::string> DalkRecording::Channels() {
    return {"FENQ - GR",    "FENQ - Temp",  "FENQ - 5V",   "HURB - PT100", "HURB - PTemp", "HURB - Pressure",
            "HURB - 5V",    "HURB - CCL1",  "HURB - CCL2", "HURB - CCL3",  "HURB - CCL4",  "HURB - CCL",
            "DALK - HVolt", "DALK - HCurr", "DALK - Temp", "DALK - BVolt"};
}

// Moves the program's clock to job time by subtracting the time of record 0, 360 s in the standard
// recording. The curves come back unrounded, so a decoded value can be off by about half a count,
// which Tolerance allows for.
std::optional<double> DalkRecording::Value(int job, const std::string& channel, double seconds) const {
    if (job < 0 || job >= JobCount())
        return std::nullopt;
    const Curves c = CurvesAt(job, seconds - RecordSeconds(0));
    const auto& ccl = c.collar ? kCollarSamples : kQuietSamples;
    if (channel == "FENQ - GR")
        return c.gamma;
    if (channel == "FENQ - Temp")
        return c.fenqTemp;
    if (channel == "FENQ - 5V" || channel == "HURB - 5V")
        return kSupplyCount * kSupplyPerCount;
    if (channel == "HURB - PT100")
        return c.pt100;
    if (channel == "HURB - PTemp")
        return c.gaugeTemp;
    if (channel == "HURB - Pressure")
        return c.pressure + kAtmosphere;
    for (int i = 0; i < 4; ++i)
        if (channel == "HURB - CCL" + std::to_string(i + 1))
            return ccl[size_t(i)];
    // The largest of the four samples in either state: 187 at a collar, 128 otherwise.
    if (channel == "HURB - CCL")
        return c.collar ? 187.0 : 128.0;
    if (channel == "DALK - HVolt")
        return c.headVoltage;
    if (channel == "DALK - HCurr")
        return c.headCurrent;
    if (channel == "DALK - Temp")
        return c.cartridgeTemp;
    if (channel == "DALK - BVolt")
        return c.battery;
    return std::nullopt;
}

double DalkRecording::Tolerance(const std::string& channel) {
    if (channel == "FENQ - GR")
        return 0.51;
    if (channel == "FENQ - Temp")
        return 0.6;
    if (channel == "HURB - PT100" || channel == "HURB - PTemp")
        return 0.02;
    if (channel == "HURB - Pressure")
        return 0.01;
    if (channel == "DALK - HVolt")
        return 0.06;
    if (channel == "DALK - HCurr")
        return 0.8;
    if (channel == "DALK - Temp")
        return 0.5;
    if (channel == "DALK - BVolt")
        return 0.03;
    if (channel.rfind("HURB - CCL", 0) == 0)
        return 0.5;
    return 0.01;
}

// PressureCalibrationText splits these by index into pressure (0 to 19), temperature (20 to 23)
// and auxiliary (24 to 29), so the two must change together.
std::array<double, 30> DalkRecording::PressureCoefficients() {
    std::array<double, 30> c{};
    c[4] = kPressureGain;
    c[20] = kGaugeTempOffset;
    c[21] = kGaugeTempGain;
    c[25] = 1.0;
    return c;
}

std::string DalkRecording::PressureCalibrationText() {
    const auto c = PressureCoefficients();
    // Prints four numbers to a line and ends on a line break, so the next heading starts its own
    // line: 24 to 30 gives a line of four and one of two.
    auto numbers = [&c](int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%.6f", c[size_t(i)]);
            text += number;
            text += (i + 1 - from) % 4 == 0 || i + 1 == to ? "\r\n" : " ";
        }
        return text;
    };
    return "&PRESSURE_COEFFICIENTS\r\n" + numbers(0, 20) + "&TEMP_COEFFICIENTS\r\n" + numbers(20, 24) +
           "&AUXILIAR_COEFFICIENTS\r\n" + numbers(24, 30) + "&END\r\n";
}

// The head's directory must already have room for the jobs, as SetJob ignores those that do not
// fit.
void DalkRecording::LoadInto(DalkHeadTool& head, bool dalkCBox) const {
    head.SetModules({{kFenqAddress, 5}, {kHurbAddress, 16}});
    head.SetRegister(0x00, uint8_t(m_initialDelay));
    head.SetRegister(0x01, uint8_t(m_initialDelay >> 8));
    const uint16_t samplingTime = 7200;
    head.SetRegister(0x02, uint8_t(samplingTime));
    head.SetRegister(0x03, uint8_t(samplingTime >> 8));
    head.SetRegister(0x04, m_subsample);
    // Five telemetry errors, and a clean last connection.
    head.SetRegister(dalkCBox ? 0x07 : 0xB0, 5);
    head.SetRegister(dalkCBox ? 0x09 : 0xB2, 0);
    for (int job = 0; job < JobCount(); ++job)
        head.SetJob(job, EndBlock(job), JobAt(job).stamp);
    // The lambda owns a copy, so the head can go on reading after this object is gone.
    head.SetMemory([copy = *this](uint16_t block) { return copy.Block(block); });
}

} // namespace toolsim
