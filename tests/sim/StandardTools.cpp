/*
 * Builds the two ready-made tools, a head and a VORN-M, that a simulated box can be given. For the
 * VORN-M one calibration text is read into an object that serves twice: the attitude source works
 * its live samples back through it, and its block becomes the image the tool stores. A synthetic
 * survey run through the log generator supplies the recorded job. The plan's tilt goes both into
 * the axis record and into the source, so that recorded and live data describe the same assembly.
 * A calibration that does not read ends in std::runtime_error before a tool is handed out.
 */
#include "StandardTools.h"

#include "DalkRecording.h"

#include "platform/DayCount.h"
#include "tests/survey/SyntheticSurvey.h"
#include "toolmodel/xVORNM.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace toolsim {

namespace {

// Byte addresses in the tool's configuration memory; a word takes two bytes, so the initial delay
// fills 32 and 33.
constexpr uint16_t kInitialDelayWord = 32;
constexpr uint16_t kSamplingTimeWord = 34;
constexpr uint16_t kStatusWord = 38;
constexpr uint16_t kStatusDetailWord = 40;
constexpr uint16_t kAxisRecords = 64;

// Both orders end in day, month and year - 2000; the time's bytes swap ends. 14:05:09 gives 14, 5,
// 9 for a job's start and 9, 5, 14 for the tool's clock.
std::array<uint8_t, 6> Stamp(std::time_t t, bool secondFirst) {
    std::tm local{};
    localtime_r(&t, &local);
    const uint8_t year = uint8_t(local.tm_year + 1900 - 2000);
    if (secondFirst)
        return {uint8_t(local.tm_sec),  uint8_t(local.tm_min),     uint8_t(local.tm_hour),
                uint8_t(local.tm_mday), uint8_t(local.tm_mon + 1), year};
    return {uint8_t(local.tm_hour), uint8_t(local.tm_min),     uint8_t(local.tm_sec),
            uint8_t(local.tm_mday), uint8_t(local.tm_mon + 1), year};
}

// The recorded job's calibration: the test calibration of the VORN-M with
// the gyro gains the synthetic survey's converter counts were made with.
// Read from the source tree by its full path: the simulator runs from
// anywhere.
std::vector<double> SurveyCalibration(double gyroGain) {
    std::ifstream in(std::string(VARDEX_TEST_DATA_DIR) + "/vornm.sct", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open leaves the text empty, so this one search catches a missing file as
    // well as a missing section.
    const size_t section = text.find("&GYROGAINCORRECTION");
    if (section == std::string::npos)
        throw std::runtime_error("tests/data/vornm.sct cannot be read");
    const size_t end = text.find('&', section + 1);
    std::string gains = text.substr(section, end - section);
    const std::string gain = std::to_string(gyroGain);
    // The search resumes after the inserted text, because the new gain may hold 0.01 itself: 0.012
    // is written as 0.012000, and searching again from the same place would replace it without
    // end.
    for (size_t at = gains.find("0.01"); at != std::string::npos; at = gains.find("0.01", at + gain.size()))
        gains.replace(at, 4, gain);
    auto tool = std::make_unique<xVORNM>();
    if (!tool->ReadCalibrationText(text.substr(0, section) + gains + text.substr(end)).Ok())
        throw std::runtime_error("tests/data/vornm.sct does not read");
    return tool->m_calBlock;
}

} // namespace

std::shared_ptr<DalkHeadTool> StandardHead(BoxKind kind) {
    const bool dalkC = kind == BoxKind::DalkC;
    auto head = std::make_shared<DalkHeadTool>(dalkC ? 112 : 48);
    head->SetFirmware(0x21);
    head->SetRegister(0x06, 17);
    head->SetClock({11, 22, 33, 14, 2, 26});
    DalkRecording::Standard().LoadInto(*head, dalkC);
    return head;
}

std::string StandardVornMCalibrationText() {
    // Slightly crossed axes, offsets and gains that change with
    // temperature, some g-sensitivity: a calibration as a VIDU-M carries one.
    std::string s = "&CALIBRATIONPARAMETERS_VORNM 2.5 5123 15/3/2023 400 0 0 0 0\n&STATICCOEFICIENTS_VORNM\n";
    for (int i = 0; i < 15; ++i)
        s += "0 ";
    s += "1 0.002 -0.001 -0.001 1 0.003 0.002 -0.002 1 ";
    s += "1 0.001 0 -0.002 1 0.001 0.001 0 1 0\n";
    // Rows belong to 20 and 60 degrees, so the first accelerometer offset runs from 3.5 to 4.0
    // between them.
    s += "&ACCELOFFSETCORRECTION_VORNM 2\n20 3.5 20 -2.5 20 1.5\n60 4.0 60 -2.0 60 1.0\n";
    s += "&ACCELGAINCORRECTION_VORNM 2\n20 0.00100 20 0.00101 20 0.00099\n60 0.00102 60 0.00100 60 0.00098\n";
    s += "&GYROOFFSETCORRECTION_VORNM 2\n20 0.8 -0.6 20 0.4\n60 1.0 -0.5 60 0.3\n";
    s += "&GYROGAINCORRECTION_VORNM 2\n20 100 101 20 99\n60 102 100 60 98\n";
    s += "&GYROGRAVITYCORRECTION_VORNM 2\n20 0.5 -0.3 0.2 0 0.1 0.4 -0.2 0 20 0 0 0 0 0 0\n"
         "60 0.6 -0.2 0.2 0 0.1 0.3 -0.2 0 60 0 0 0 0 0 0\n&END\n";
    return s;
}

std::vector<uint8_t> CalibrationImage(const std::vector<double>& block) {
    // The count covers the values, not its own two bytes: 100 values give 400, stored as 0x90
    // 0x01. With 16 bits it can describe up to 16383 values.
    const size_t valueBytes = block.size() * 4;
    std::vector<uint8_t> image{uint8_t(valueBytes & 0xFF), uint8_t(valueBytes >> 8)};
    for (double v : block) {
        const float f = float(v);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        // Shifting the bits out gives the low byte first on a host of either byte order: 1.0 is
        // 0x3F800000 and goes out as 00 00 80 3F.
        for (int i = 0; i < 4; ++i)
            image.push_back(uint8_t(bits >> (8 * i)));
    }
    return image;
}

StandardVornM MakeStandardVornM(const VornMOptions& options) {
    StandardVornM out;
    auto calibrated = std::make_shared<xVORNM>();
    if (!calibrated->ReadCalibrationText(StandardVornMCalibrationText()).Ok())
        throw std::runtime_error("the VIDU-M's calibration does not read");
    // The source reads the calibration object for as long as it lives.
    out.source =
        std::shared_ptr<VornMAttitudeSource>(new VornMAttitudeSource(calibrated->m_kestrin, options.seed),
                                             [calibrated](VornMAttitudeSource* source) { delete source; });

    // The recorded job: a well building up, stopped at every station.
    synthsurvey::SurveyPlan plan = synthsurvey::DefaultPlan(std::max(options.surveyStations, 2));
    // Set before the survey is made from the plan, so that the recorded job and the live stream
    // share latitude and seed.
    plan.latitude = options.latitude;
    plan.seed = options.seed;
    const synthsurvey::SyntheticSurvey survey = synthsurvey::MakeSurvey(plan);
    vornlog::VornMLog log = synthsurvey::VornMLog(survey);
    // The log has to name the same VIDU and rotor positions that the tool reports when it is
    // asked.
    log.info.viduSerial = out.viduSerial;
    log.info.rotorA = out.pos0;
    log.info.rotorB = out.pos180;
    bingen::VornMJob job;
    job.header = bingen::VornMHeader();
    job.info = vornlog::InfoBlock(log.info);
    const std::vector<double> calibration = SurveyCalibration(plan.gyroGain);
    job.calibration.assign(calibration.begin(), calibration.end());
    job.samples = log.records;
    const bingen::Bytes file = bingen::Generate(job);
    // The file's header is left out: the tool's memory starts with what follows it.
    out.jobMemory.assign(file.begin() + binfile::kHeaderSize, file.end());
    // Pages count from zero: 25600 bytes make 100 pages of 256, and the last page is 99.
    const uint32_t lastPage = uint32_t(out.jobMemory.size() / VornMTool::kMemoryPageBytes) - 1;

    const std::time_t now = options.now != 0 ? options.now : std::time(nullptr);
    out.jobStart = Stamp(now - 2 * 3600, false);

    auto tool = std::make_shared<VornMTool>();
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetClock(Stamp(now, true));
    tool->SetConfigBytes(0x00, {31});
    tool->SetConfigWord(kInitialDelayWord, options.initialDelay);
    tool->SetConfigWord(kSamplingTimeWord, 90);
    tool->SetConfigWord(kStatusWord, 0);
    tool->SetConfigWord(kStatusDetailWord, 0);
    // The assembly calibration of this VIDU-M, made today: its axis record
    // carries the module's tilt in the housing.
    std::array<uint8_t, 8> axis =
        vornlog::AxisRecord(out.viduSerial, plan.moduleTilt, plan.moduleTiltDirection);
    // The day number goes into the record low byte first: day 9500 is 0x251C and is stored as 1C
    // 25.
    const int64_t today = daycount::DaysSince2000(now);
    axis[2] = uint8_t(today & 0xFF);
    axis[3] = uint8_t(today >> 8);
    std::vector<uint8_t> axes(axis.begin(), axis.end());
    // The same record is stored twice, one copy right after the other.
    axes.insert(axes.end(), axis.begin(), axis.end());
    tool->SetConfigBytes(kAxisRecords, axes);
    tool->SetSupply({{30755, 0, 0, 0}}); // a 20 V battery
    tool->SetJob(0, lastPage, out.jobStart, out.viduSerial);
    tool->SetMemory(out.jobMemory);

    tool->SetViduAnnounce(0x55);
    // 5123 is passed as 5 and 123, the same split that SetJob makes for the directory entry.
    tool->SetVidu(uint8_t(out.viduSerial / 1000), uint8_t(out.viduSerial % 1000),
                  std::chrono::milliseconds(300));
    // The image comes from the calibration that the source inverts; with a different one, a host
    // using the image would compute a wrong attitude from the live samples.
    tool->SetImage(CalibrationImage(calibrated->m_calBlock));
    tool->SetRotor(out.pos0, out.pos180, std::chrono::milliseconds(3000));

    // The source is also handed back in the result, so a caller can move the tool while it
    // streams.
    out.source->SetLatitude(options.latitude);
    out.source->SetMisalignment(plan.moduleTilt, plan.moduleTiltDirection);
    out.source->SetAttitude({options.inclination, options.azimuth, options.toolFace});
    out.source->SetNoise(options.rateNoise, options.accelNoise);
    tool->SetAttitudeSource(out.source);

    VornMTool::JobScript start;
    start.selfTest = std::chrono::milliseconds(3000);
    start.selfTestReply = {0xA0, 0xA0};
    // Has to agree with the delay written to the configuration above: 30 s there is 30000 ms here.
    start.logStart = std::chrono::milliseconds(int64_t(options.initialDelay) * 1000);
    start.jobByte = 1; // the tool holds one job: this one is its second
    start.heartbeat = std::chrono::milliseconds(5000);
    tool->SetJobScript(start);
    out.tool = tool;
    return out;
}

} // namespace toolsim
