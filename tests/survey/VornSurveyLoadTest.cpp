/*
 * Writes synthetic VORN-M and VORN-C logs to a temporary folder, has a VornSurvey load them and
 * checks what the load leaves in the survey, in the host's sample matrix and in the plot settings.
 * The path has two steps: ReadBinHeader takes the serials, rotor references, calibration and start
 * time, and LoadBinSamples then turns the memory records into matrix rows and computation samples,
 * so a header has to be accepted before samples are loaded. For the VORN-C, opening the dialog is
 * a third step that rewrites the rotor readings. Other tests feed damaged or foreign logs and
 * check the refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "FakeSurveyHost.h"
#include "VornLogWriter.h"
#include "datafiles/BinFile.h"
#include "survey/VornSurvey.h"
#include "toolmodel/ModuleConstants.h"
#include "toolmodel/UnitTables.h"

namespace {

using vornlog::Bytes;
using vornlog::Sample;

// One survey with its own host and folder. A second Open under the same name replaces the file but
// keeps the survey, which is how a test sees what a refused log leaves behind.
struct Fixture {
    explicit Fixture(VornKind kind) : survey(std::make_unique<VornSurvey>(kind, host)) {}

    // Writes the log and reads its header; the header reader's result.
    int Open(const Bytes& bytes, const std::string& name = "log.BIN") {
        // ReadBinHeader takes its file from this member, so the path is set first. The result is 0
        // for an accepted log and 1 for a refused one.
        survey->m_strBinPath = folder.File(name);
        EXPECT_TRUE(bingen::WriteFile(survey->m_strBinPath, bytes));
        return survey->ReadBinHeader();
    }

    bingen::TempFolder folder;
    FakeSurveyHost host;
    // Declared after the host because members are built in order and destroyed in reverse: the
    // survey's constructor is handed the host, which must already exist.
    std::unique_ptr<VornSurvey> survey;
};

// The mV a raw gyro x or accelerometer reading decodes to.
float MilliVolts(int32_t counts) {
    // Rounded to float because the matrix holds floats.
    return float(counts * module::kConverterMilliVoltsPerCount);
}

// Gyro x and accelerometer z change with i, so a lost or shifted row shows up; gyro z stays at 0
// to give the plot scaling a constant channel.
Sample VornMSample(int i, uint16_t rotor) {
    Sample s;
    s.gyro = {1000 * (i + 1), -2000, 0};
    s.acel = {300, 400, 5000 + i};
    s.rotor = rotor;
    return s;
}

// The tool object keeps its block in doubles, while a VORN-M log stores floats.
std::vector<float> CalibrationFloats() {
    const std::vector<double> block = vornlog::CalibrationBlock<xVORNM>("vornm.sct");
    return std::vector<float>(block.begin(), block.end());
}

TEST(VornSurveyLoad, VornMLogGivesHeaderMembersRowsAndSamples) {
    Fixture f(VornKind::VornM);
    vornlog::VornMLog log;
    log.info.rotorA = 500;
    log.info.rotorB = 560; // closer than 100: Pos B becomes 1000
    log.info.tfHundredths = 1234;
    // The information block names no module here, so the serial 5678 expected below has to come
    // from the calibration.
    log.info.viduSerial = VornSurvey::kUnsetImuSerial;
    log.calibration = CalibrationFloats();
    ASSERT_FALSE(log.calibration.empty());
    const uint16_t rotors[] = {500, 750, 1000, 500, 750, 1000};
    for (int i = 0; i < 6; ++i) {
        // Four erased records go in after the third valid one. They must yield neither rows nor a
        // jump in time.
        if (i == 3) // an erased run inside the log
            for (int k = 0; k < 4; ++k)
                log.records.push_back(vornlog::ErasedRecord());
        log.records.push_back(vornlog::VornMRecord(VornMSample(i, rotors[i]), i % 2 == 1));
    }
    ASSERT_EQ(f.Open(vornlog::Write(log)), 0) << f.survey->m_headerRefusal.message;
    VornSurvey& s = *f.survey;
    EXPECT_EQ(s.m_ids.toolSerial, 42);
    EXPECT_EQ(s.m_ids.toolSerialText, "042");
    EXPECT_EQ(s.m_cal.rotorPosA, 500);
    EXPECT_EQ(s.m_cal.rotorPosB, 1000);
    EXPECT_EQ(s.m_ids.imuSerial, 5678);
    EXPECT_EQ(s.m_ids.gyroSerial, "5678");
    EXPECT_DOUBLE_EQ(s.m_corr.tfCorrection, 12.34);
    EXPECT_EQ(s.m_time.logStart, CTime(2021, 6, 15, 10, 20, 30));
    EXPECT_DOUBLE_EQ(s.Kestrin().GetLatitud(), 51.5);
    EXPECT_DOUBLE_EQ(s.Kestrin().GetLongitud(), -3.5);
    // The calibration's gyro noise limits are its last two axis parameters.
    EXPECT_FLOAT_EQ(s.m_cal.limits[0], 91.0f / 400.0f);
    EXPECT_FLOAT_EQ(s.m_cal.limits[1], 92.0f / 400.0f);
    EXPECT_GT(s.m_cal.gyroGainAverage, 0.0f);

    // Minutes are a display unit: the record gets the factor 60 and the unit's name, while its
    // time column stays in seconds.
    f.host.units = DisplayUnits::FromMask(UNITS_MINUTES, f.host.units);
    s.LoadBinSamples();
    const DataFileRecord& r = f.host.logs.Time().record;
    // No filter file: the error is posted and every record is a row; the
    // last row is not counted.
    ASSERT_EQ(f.host.sink.entries.size(), 1u);
    EXPECT_EQ(f.host.sink.entries[0].code, 551);
    EXPECT_EQ(
        f.host.sink.entries[0].text,
        "Filter Definition File not found: /nonexistent/ChannelFilters.txt (No such file or directory)");
    // Six valid records give five rows, as the last is left out of the count.
    ASSERT_EQ(r.rowCount, 5);
    ASSERT_EQ(r.columnCount, 13);
    EXPECT_EQ(r.matrix.size(), 5u * 13u);
    EXPECT_EQ(r.timeFactor, 60.0f);
    EXPECT_EQ(r.timeUnit, "mins");
    const CKestrin& k = s.Kestrin();
    ASSERT_EQ(k.m_sampleCount, 5);
    // Times start at the log's initial delay of 10 s and advance by 1/15 s, so row 3, the first
    // after the erased run, reads 10.2 s.
    for (int i = 0; i < 5; ++i) {
        // Seconds, and no gap where memory was erased.
        EXPECT_FLOAT_EQ(r.At(i, 0), 10.0f + i / 15.0f) << i;
        // Gyro x comes back with its sign reversed: row 0 was written as 1000 counts and reads as
        // minus the mV of 1000.
        EXPECT_FLOAT_EQ(r.At(i, 1), -MilliVolts(1000 * (i + 1))) << i;
        EXPECT_FLOAT_EQ(r.At(i, 6), MilliVolts(5000 + i)) << i;
        EXPECT_EQ(r.At(i, 12), rotors[i]) << i;
        const AGPAR& a = k.m_samples[i];
        EXPECT_EQ(a.time, r.At(i, 0));
        EXPECT_EQ(a.gyro.x, r.At(i, 1));
        EXPECT_EQ(a.acel.z, r.At(i, 6));
        EXPECT_EQ(a.acelTemp.y, r.At(i, 10));
        // The matrix keeps the rotor in counts, while the samples hold degrees between the
        // references 500 and 1000. A count of 750 gives 250 x 180 / 500 = 90.
        EXPECT_DOUBLE_EQ(a.indexAngle, (rotors[i] - 500) * 180.0 / 500.0) << i;
    }
    ASSERT_NE(k.m_sampleAttitudes, nullptr);
    // The attitude array reaches the last counted sample, and its entries are still zero after the
    // load.
    EXPECT_EQ(k.m_sampleAttitudes[4].m22, 0.0);

    const PlotState& p = f.host.logs.TimeAxis();
    EXPECT_FLOAT_EQ(f.host.view.WindowStart(), 10.0f);
    EXPECT_FLOAT_EQ(f.host.view.WindowEnd(), 10.0f + 4 / 15.0f);
    ASSERT_EQ(p.channelLabels.size(), 12u);
    EXPECT_EQ(p.channelLabels[0], "RRateX [mV] ");
    EXPECT_EQ(p.channelLabels[6], "TempGX [degC] ");
    // A constant rate channel: the least margin, then symmetric.
    EXPECT_FLOAT_EQ(p.scaleMin[2], -0.1f);
    EXPECT_FLOAT_EQ(p.scaleMax[2], 0.1f);
    // The rotor: 2.5 % of lo + hi on each side, more than 5 % of the span.
    EXPECT_FLOAT_EQ(p.scaleMin[11], 500.0f - 37.5f);
    // Here 0.025 x (500 + 1000) = 37.5, against 0.05 x 500 = 25 for the span, so the larger margin
    // is used.
    EXPECT_FLOAT_EQ(p.scaleMax[11], 1000.0f + 37.5f);
    std::vector<int> shown, sharing;
    for (int c = 0; c < 12; ++c) {
        // Channel c sits in matrix column c + 1, because column 0 is the time; the lists below use
        // the column numbers.
        if (!p.hidden[c])
            shown.push_back(c + 1);
        if (p.inTempGroup[c])
            sharing.push_back(c + 1);
        EXPECT_EQ(p.penWidth[c], 1);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 6, 12}));
    EXPECT_EQ(sharing, (std::vector<int>{7, 8, 9, 10, 11}));
    // The end pointer is exclusive, so the search covers columns 7 to 11, the shared temperature
    // group. The common minimum is at most 200 and the common maximum at least -100, whatever the
    // data.
    EXPECT_EQ(p.commonTempMin, std::min(200.0f, *std::min_element(&r.dataMin[6], &r.dataMin[11])));
    EXPECT_EQ(p.commonTempMax, std::max(-100.0f, *std::max_element(&r.dataMax[6], &r.dataMax[11])));
    EXPECT_EQ(f.host.logs.Time().title, s.m_strBinPath);
    EXPECT_EQ(f.host.logs.LogStartTime(), s.m_time.logStart.GetTime());

    s.ShowHeaderInfo();
    EXPECT_EQ(s.m_headerTexts.sourceFile, "log.BIN");
    EXPECT_EQ(s.m_headerTexts.logDate, "10:20:30  15/06/2021");
    EXPECT_EQ(s.m_headerTexts.latitude, "51.5000 degrees");
    EXPECT_FALSE(s.m_headerTexts.calDate.empty());
    EXPECT_EQ(s.m_headerTexts.headerText,
              "Source File: log.BIN\nLog Date:  10:20:30  15/06/2021  \nGyroscope SN: 5678 \n"
              "Calibration Date: " +
                  s.m_headerTexts.calDate + " \nWell Latitude: 51.5000 degrees\n");
}

// The tilt is applied only when the axis record's serial equals the module serial the survey
// settled on. With the unset value in the information block that serial is the calibration's,
// 5123, so an axis record for 1234 is ignored and the housing angle stays 0.
TEST(VornSurveyLoad, AxisRecordAppliesOnlyForItsVidu) {
    struct Case {
        int infoSerial;
        int axisSerial;
        bool applied;
        int imuSerial;
    } cases[] = {
        {242001, 5123, true, 5123}, // unset: the calibration's serial
        {242001, 1234, false, 5123},
        {4100, 4100, true, 4100},
        {4100, 5123, false, 4100},
    };
    // A calibration of VIDU-M 5123.
    auto tool = std::make_unique<xVORNM>();
    ASSERT_TRUE(tool->ReadCalibrationText(vornlog::CalibrationText("_VORNM", 5123)).Ok());
    const std::vector<float> calibration(tool->m_calBlock.begin(), tool->m_calBlock.end());
    for (const Case& c : cases) {
        Fixture f(VornKind::VornM);
        vornlog::VornMLog log;
        // The block splits the serial into thousands and remainder, one byte each: 4100 is stored
        // as 4 and 100. Serials added here need a remainder below 256 to come back unchanged.
        log.info.viduSerial = c.infoSerial;
        log.calibration = calibration;
        log.axisA = vornlog::AxisRecord(c.axisSerial, 1.5, 30.0);
        ASSERT_EQ(f.Open(vornlog::Write(log)), 0);
        EXPECT_EQ(f.survey->m_corr.axisApplied, c.applied) << c.infoSerial << " " << c.axisSerial;
        EXPECT_EQ(f.survey->m_ids.imuSerial, c.imuSerial);
        EXPECT_DOUBLE_EQ(f.survey->Kestrin().m_imuHousingAngle, c.applied ? 1.5 : 0.0);
    }
}

TEST(VornSurveyLoad, VornMWithoutCalibrationTakesDefaultsAndShortInfoReadsZero) {
    Fixture f(VornKind::VornM);
    vornlog::VornMLog log;
    // Bytes 0 to 29 exist. The delay 0x0105 starts at byte 29, so its low byte 0x05 is kept and
    // its high byte reads as zero, giving 5. The module serial at 36 and the tool face correction
    // at 59 lie wholly outside and read as 0.
    log.info.size = 30; // ends before the delay's second byte
    log.info.initialDelay = 0x0105;
    ASSERT_EQ(f.Open(vornlog::Write(log)), 0);
    EXPECT_EQ(f.survey->m_cal.limits[0], 0.25f);
    EXPECT_EQ(f.survey->m_cal.gyroGainAverage, 43.2f);
    EXPECT_EQ(f.survey->m_cal.accelGainAverage, 1.0f);
    EXPECT_EQ(f.survey->m_tools.m_jobInitialDelay, 5);
    EXPECT_EQ(f.survey->m_ids.imuSerial, 0);
    EXPECT_EQ(f.survey->m_corr.tfCorrection, 0.0);
}

TEST(VornSurveyLoad, RefusedLogsChangeNothing) {
    Fixture f(VornKind::VornM);
    vornlog::VornMLog good;
    // 320 bytes is still accepted and 321 below is refused, which pins the limit from both sides.
    good.info.size = 320;
    good.info.serial = 7;
    ASSERT_EQ(f.Open(vornlog::Write(good)), 0);

    vornlog::VornMLog longInfo = good;
    longInfo.info.size = 321;
    // A different serial, so the final check for 7 would show if this refused log had been partly
    // taken over.
    longInfo.info.serial = 8;
    EXPECT_EQ(f.Open(vornlog::Write(longInfo)), 1);

    // A calibration count past the end of its item.
    vornlog::VornMLog counted = good;
    counted.calibration = {1.0f, 2.0f};
    Bytes bytes = vornlog::Write(counted);
    const size_t countAt = binfile::kHeaderSize + 4 + 320 + 4;
    // Two floats take 8 bytes. Checking the word before overwriting it proves that the offset
    // still points at the count; after a change of layout the test stops here instead of damaging
    // some other field.
    ASSERT_EQ(bytes::U16LE(&bytes[countAt]), 8);
    // Claims 16 bytes where the item holds 8.
    bytes::PutU16LE(&bytes[countAt], 16);
    EXPECT_EQ(f.Open(bytes), 1);

    // A file cut inside the header, and one that is no VORN-M log at all.
    EXPECT_EQ(f.Open(Bytes(100, 0)), 1);
    vornlog::VornCLog vornC;
    EXPECT_EQ(f.Open(vornlog::Write(vornC)), 1);
    EXPECT_EQ(f.survey->m_headerRefusal.error, VornLogError::NotALog);
    EXPECT_EQ(f.survey->m_ids.toolSerial, 7);
}

TEST(VornSurveyLoad, PartialLastRecordIsNotDecoded) {
    Fixture f(VornKind::VornM);
    vornlog::VornMLog log;
    for (int i = 0; i < 4; ++i)
        log.records.push_back(vornlog::VornMRecord(VornMSample(i, 600)));
    Bytes bytes = vornlog::Write(log);
    BinFileReader reader;
    // The reader is used to find where the samples begin, so that the cut can be placed inside a
    // record.
    ASSERT_TRUE(reader.Open(bytes).Ok());
    VornMLayout layout;
    ASSERT_TRUE(reader.ReadVornMLayout(layout).Ok());
    // Three whole records and the first 20 bytes of the fourth.
    bytes.resize(size_t(layout.samplesOffset) + 3 * 35 + 20);
    ASSERT_EQ(f.Open(bytes), 0);
    f.survey->LoadBinSamples();
    // Three whole records less the uncounted last one make 2 rows; decoding the cut fourth record
    // would make 3.
    EXPECT_EQ(f.host.logs.Time().record.rowCount, 2);
    EXPECT_EQ(f.survey->Kestrin().m_sampleCount, 2);
}

// The rotor count is stored in ten bits, so it must stay within 0 to 1023. Gyro x changes with i
// to tell the rows apart.
Sample VornCSample(int i, uint16_t rotor) {
    Sample s;
    s.gyro = {2000 + i, 100, -50};
    s.acel = {10, 20, 30000};
    s.rotor = rotor;
    return s;
}

TEST(VornSurveyLoad, VornCLogRowsAndRotorReferences) {
    Fixture f(VornKind::VornC);
    vornlog::VornCLog log;
    log.calibration = vornlog::CalibrationBlock<xVORNC>("vornc.sct");
    ASSERT_FALSE(log.calibration.empty());
    for (int i = 0; i < 8; ++i)
        log.samples.push_back(VornCSample(i, i < 4 ? 300 : 800));
    ASSERT_EQ(f.Open(vornlog::Write(log)), 0) << f.survey->m_headerRefusal.message;
    VornSurvey& s = *f.survey;
    EXPECT_TRUE(s.m_ids.hasVornC);
    // The bytes run hour, minute, second, day, month and two-digit year, which ShowHeaderInfo
    // later prints as 08:15:00 14/12/2026.
    EXPECT_EQ(s.m_time.logStartBytes, (std::array<uint8_t, 6>{8, 15, 0, 14, 12, 26}));
    EXPECT_DOUBLE_EQ(s.Kestrin().GetLatitud(), -38.25);
    EXPECT_GT(s.m_cal.accelGainAverage, 0.0f);
    EXPECT_GT(s.m_cal.limits[0], 0.0f);

    s.LoadBinSamples();
    const DataFileRecord& r = f.host.logs.Time().record;
    ASSERT_EQ(r.rowCount, 7);
    ASSERT_EQ(r.columnCount, 13); // the head's temperature last
    // The first row stands at 60 s although the log's initial delay is 0, and with the default
    // subsample of 15 the rows follow one second apart.
    EXPECT_EQ(r.At(0, 0), 60.0f);
    EXPECT_EQ(r.At(1, 0), 61.0f);
    EXPECT_EQ(r.At(2, 0), 62.0f);
    EXPECT_FLOAT_EQ(r.At(3, 1), MilliVolts(2003));
    // The rotor is in column 11 here, not 12 as in a VORN-M log, because the head's temperature
    // takes the last column.
    EXPECT_EQ(r.At(3, 11), 300.0f);
    EXPECT_EQ(r.At(4, 11), 800.0f);
    // Until the dialog opens, the sample's index angle is still the raw count. These checks must
    // come before OnInitDialog, which replaces the counts with degrees.
    EXPECT_EQ(s.Kestrin().m_samples[4].indexAngle, 800.0);

    f.host.reals[16] = 1.0;
    ASSERT_TRUE(s.OnInitDialog());
    // The references are the two counts the rotor rested at in the samples, 300 and 800.
    EXPECT_EQ(s.m_cal.rotorPosA, 300);
    EXPECT_EQ(s.m_cal.rotorPosB, 800);
    EXPECT_EQ(s.m_headerTexts.rotorPos, "Rotor Pos:        Pos A: 300   Pos B: 800");
    // r refers to the host's own record, so it shows the values converted in place: 300 becomes 0,
    // and 800 becomes 500 x 180 / 500 = 180 degrees.
    EXPECT_NEAR(r.At(3, 11), 0.0f, 1e-4);
    EXPECT_NEAR(r.At(4, 11), 180.0f, 1e-4);
    EXPECT_DOUBLE_EQ(s.Kestrin().m_samples[3].indexAngle, 0.0);
    EXPECT_DOUBLE_EQ(s.Kestrin().m_samples[4].indexAngle, 180.0);

    s.ShowHeaderInfo();
    EXPECT_EQ(s.m_headerTexts.logDate, "08:15:00  14/12/2026");
    EXPECT_EQ(s.m_headerTexts.latitude, "-38.2500 degrees");
    EXPECT_EQ(s.m_ids.gyroSerial, std::to_string(s.Tool().m_serialNumber));
}

TEST(VornSurveyLoad, VornCRefusals) {
    Fixture f(VornKind::VornC);
    vornlog::VornCLog good;
    good.calibration = {1.0, 2.0, 3.0};
    good.samples = {VornCSample(0, 10)};
    ASSERT_EQ(f.Open(vornlog::Write(good)), 0);

    // A negative count of calibration values.
    Bytes negative = vornlog::Write(good);
    // As a signed 16-bit number 0xFFFE is -2.
    bytes::PutU16LE(&negative[310], 0xFFFE);
    EXPECT_EQ(f.Open(negative), 1);

    // A string without a VORN-C: a FENQ under the head.
    vornlog::VornCLog noVornC = good;
    // The map is rebuilt from empty as pairs of address and record size, with the module below the
    // head first and the DALK head last.
    noVornC.map = {};
    noVornC.map[0] = g_toolAddresses[TOOL_FENQ];
    noVornC.map[1] = g_toolRecordSizes[TOOL_FENQ];
    noVornC.map[2] = g_toolAddresses[TOOL_DALK];
    noVornC.map[3] = g_toolRecordSizes[TOOL_DALK];
    noVornC.calibration.clear();
    EXPECT_EQ(f.Open(vornlog::Write(noVornC)), 1);
    // The error code matters here: the log is recognised as such and refused for lacking a VORN-C,
    // unlike the NotALog of a foreign file.
    EXPECT_EQ(f.survey->m_headerRefusal.error, VornLogError::NoVornC);
}

} // namespace
