/*
 * Checks, character by character, the text a multishot report is built from, and the small
 * calculations behind its remarks, rotor check and averages. Each test fills a plain struct or a
 * set of flags by hand, passes it to a free function and compares the string or number that comes
 * back; no survey, table or file takes part. Fields left unset lean on the structs' defaults, so
 * changing a default can change an expected string here. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "survey/MultishotReport.h"

#include "toolmodel/UnitTables.h"
#include <cmath>

namespace {

// The first header leaves vornM at its default and gets the VORN-M layout with two serial numbers
// and a calibration date; the second clears it and gets one IMU serial and, on request, the two
// average gain lines.
TEST(MultishotReport, HeaderOfEachTool) {
    MultishotHeader h;
    h.onlyDifferential = true;
    // The percent signs here and in the well name must come out unchanged. They would be taken as
    // conversions if a name ever became part of a format string.
    h.sourceFile = "JOB%7.BIN";
    // The bytes are hour, minute, second, two date fields printed in stored order, and a two-digit
    // year to which 2000 is added: 9, 5, 7, 1, 2, 26 gives 09:05:07 01/02/2026.
    h.logStartBytes = {9, 5, 7, 1, 2, 26};
    h.wellName = "W%s1";
    // Latitude is rounded to four decimals, giving -34.5679, and the axis to two, so 0.126 becomes
    // 0.13.
    h.latitude = -34.56789;
    h.axis[0] = 0.126;
    h.axis[1] = -1.5;
    h.toolSerial = "M12";
    h.gyroSerial = "V34";
    h.calibrationDate = "01-02-26";
    EXPECT_EQ(
        MultishotHeaderText(h),
        "Northseeking Gyroscopic Survey Report - version: 3.0 - Battery Mode - Diferential Station Analysis\n"
        "\n\nSource File   : JOB%7.BIN\n"
        "Log Date      : 09:05:07  01/02/2026  \n\n"
        "Well Name     : W%s1\n"
        "Well Latitude : -34.5679 deg\n"
        "# Estimated Axis : 0.13,-1.50 deg\n"
        "\n"
        "VORN-M SN: M12 - VIDU-M SN: V34 \n"
        "Calibration Date  : 01-02-26 \n"
        "\n");
    // Applying the axis changes its label from Estimated to Assembly, while the two numbers stay
    // as they were.
    h.axisApplied = true;
    EXPECT_NE(MultishotHeaderText(h).find("\n# Assembly Axis : 0.13,-1.50 deg\n"), std::string::npos);

    // Axis and accelerometer gain are not set, so the expected 0.00,0.00 and 1.0000 come from the
    // struct's defaults.
    MultishotHeader c;
    c.vornM = false;
    c.imuSerial = 242001;
    c.averageGainLines = true;
    c.gyroAverageGain = 123456.789; // wider than 1.0000: must not eat the next line
    const std::string text = MultishotHeaderText(c);
    EXPECT_NE(text.find("\nEstimated Axis : 0.00,0.00 deg\n"
                        "Gyro Average Gain: 123456.7890\n"
                        "Acel Average Gain: 1.0000\n"
                        "\n"
                        "VIDU-M SN: 242001 \n\n"),
              std::string::npos)
        << text;
    // With vornM false and no date given, the calibration line is absent altogether, not printed
    // with an empty value.
    EXPECT_EQ(text.find("Calibration Date"), std::string::npos);
}

// The channel block and the column header are joined in the order they have in a report, so the
// blank line between them is checked as well.
TEST(MultishotReport, NormalBody) {
    EXPECT_EQ(NormalChannelBlock({false, false}) + NormalColumnHeader({false, false}),
              "&Channels\n"
              "DEPT.m                        :Depth\n"
              "DEVI.deg                      :Deviation 0/180deg\n"
              "HAZI.deg                      :Hole Azimuth\n"
              "HSTF.deg                      :High Side Tool Face\n"
              "QUALITY.%                     :Quality Check\n"
              "\n"
              "      DEPT     DEVI     HAZI    TFACE   QUALITY\n"
              "        m      deg      deg      deg         % \n");
    EXPECT_NE(NormalChannelBlock({true, true})
                  .find("&Channels\nDEPT.ft                       :Depth\n"
                        "DIP.deg                       :Dip -90/+90deg\n"),
              std::string::npos);
    // DIP is one letter shorter than DEVI and is followed by one more space, which keeps HAZI and
    // the columns after it in place.
    EXPECT_EQ(NormalColumnHeader({true, true}), "      DEPT     DIP      HAZI    TFACE   QUALITY\n"
                                                "       ft      deg      deg      deg         % \n");
    // Depth and angles take two decimals and quality one, so 12.345 prints as 12.35 and 87.65 as
    // 87.7. The remark follows the quality directly, so it must bring its own leading spaces.
    MultishotLine s;
    s.depth = 1500.0;
    s.inclination = 12.345;
    s.azimuth = 271.5;
    s.highSide = 99.0; // not in the normal body
    s.toolFace = -45.0;
    s.quality = 87.65;
    s.remarks = "  - Rotor Turn Error";
    EXPECT_EQ(NormalStationLine(s), "   1500.00    12.35   271.50   -45.00      87.7  - Rotor Turn Error\n");
}

// Each time mode must agree in four places: the channel lines, the column names, the unit line and
// the printed time. A mismatch in width between them would push the later columns out of line.
TEST(MultishotReport, CompleteBodyByTimeMode) {
    struct Case {
        uint32_t mask;
        bool hms;
        const char* channelLines;
        const char* header;
        const char* unit;
        const char* time; // of 3723.5 s
    };
    // 3723.5 s is 1 h 2 min 3.5 s, or 62.0583 min, or 1.034306 h; the number of decimals grows
    // with the size of the unit. The last row also asks for HH:MM:SS, and the date format wins
    // over it: 09:00:00 plus 3723.5 s is 10:02:03.5, shown as 10:02:04.
    const Case cases[] = {
        {UNITS_SECONDS, false,
         "TSTRT.sec                     :Interval Start Time\nTEND.sec                      :Interval End "
         "Time\n",
         "       TSTRT        TEND      ", "        sec ", "     3723.50"},
        {UNITS_MINUTES, false,
         "TSTRT.min                     :Interval Start Time\nTEND.min                      :Interval End "
         "Time\n",
         "       TSTRT        TEND      ", "        min ", "     62.0583"},
        {UNITS_HOURS, false,
         "TSTRT.hr                      :Interval Start Time\nTEND.hr                       :Interval End "
         "Time\n",
         "       TSTRT        TEND      ", "         hr ", "    1.034306"},
        {UNITS_SECONDS, true,
         "TSTRT.HH:MM:SS                :Interval Start Time\nTEND.HH:MM:SS                 :Interval End "
         "Time\n",
         "         TSTRT          TEND      ", "     HH:MM:SS ", "   01:02:03.50"},
        {UNITS_ABSOLUTE_TIME | UNITS_SECONDS, true,
         "TSTRT.DD-MM-YY  HH:MM:SS      :Interval Start Time\nTEND.DD-MM-YY  HH:MM:SS       :Interval End "
         "Time\n",
         "             TSTRT                TEND         ", " DD-MM-YY  HH:MM:SS ", " 01-02-26, 10:02:04 "},
    };
    for (const Case& c : cases) {
        ReportTimeMode t;
        t.dateTime = DisplayUnits::AbsoluteTimeIn(int32_t(c.mask));
        t.hmsFormat = c.hms;
        t.unit = DisplayUnits::FromMask(int32_t(c.mask)).time;
        // Set for every row, but only the date format adds it in; the other expected times count
        // from zero.
        t.logStart = CTime(2026, 2, 1, 9, 0, 0);
        // The first 10 characters of the block are "&Channels" and its newline, so the comparison
        // below starts at the TSTRT line.
        const std::string block = CompleteChannelBlock({false, false}, t, "degC");
        EXPECT_EQ(block.substr(10, std::string(c.channelLines).size()), c.channelLines) << c.mask;
        const std::string header = CompleteColumnHeader({false, false}, t, "degC");
        EXPECT_EQ(header, std::string(c.header) +
                              "TEMP      DEPT     DEVI     HAZI     HSTF    TFACE   QUALITY \n" + c.unit +
                              c.unit + "     degC         m      deg      deg      deg      deg         % \n")
            << c.mask;
        EXPECT_EQ(ReportTimeText(t, 3723.5f), c.time) << c.mask;
    }
    // A clock shows the nearest second.
    ReportTimeMode clock;
    clock.dateTime = true;
    clock.logStart = CTime(2026, 2, 1, 9, 0, 0);
    // 361.998 s is 6 min 1.998 s; cutting off the fraction would show 09:06:01. The next value,
    // 362.4 s, checks that a small fraction does not round up.
    EXPECT_EQ(ReportTimeText(clock, 361.998f), " 01-02-26, 09:06:02 ");
    EXPECT_EQ(ReportTimeText(clock, 362.4f), " 01-02-26, 09:06:02 ");
}

TEST(MultishotReport, CompleteBodyDipFeetAndTemperatureLabel) {
    // A default time mode counts in seconds, as the .sec units below show.
    ReportTimeMode t;
    const std::string block = CompleteChannelBlock({true, true}, t, "degF");
    // The DIP line here is not the one of the normal block: it says Deviation, not Dip, and has
    // one space less before the colon. The two texts must be kept apart.
    EXPECT_EQ(block, "&Channels\n"
                     "TSTRT.sec                     :Interval Start Time\n"
                     "TEND.sec                      :Interval End Time\n"
                     "TEMP.degF                     :Temperature\n"
                     "DEPT.ft                       :Depth\n"
                     "DIP.deg                      :Deviation -90/+90deg\n"
                     "HAZI.deg                      :Hole Azimuth\n"
                     "HSTF.deg                      :High Side Tool Face\n"
                     "TFACE.deg                     :Tool Face\n"
                     "QUALITY.%                     :Quality Check\n"
                     "\n");
    // The part before the colon is normally padded to 30 characters. "TEMP." with a 30-letter
    // label takes 35, and it must be neither cut nor padded further.
    const std::string longLabel(30, 'x');
    EXPECT_NE(CompleteChannelBlock({}, t, longLabel).find("TEMP." + longLabel + ":Temperature\n"),
              std::string::npos);
    EXPECT_NE(CompleteColumnHeader({true, true}, t, "degF").find("DIP      HAZI"), std::string::npos);
    EXPECT_NE(CompleteColumnHeader({true, true}, t, "degF").find("     degF        ft      deg"),
              std::string::npos);

    // Unlike the normal line, this one prints both times, the temperature and the high side, which
    // stands between azimuth and tool face.
    MultishotLine s;
    s.startTime = 100.0f;
    s.endTime = 260.0f;
    s.temperature = 45.67;
    s.depth = 4921.26;
    s.inclination = -77.5;
    s.azimuth = 10.0;
    s.highSide = 20.0;
    s.toolFace = 30.0;
    s.quality = 99.0;
    s.remarks = "   # Diferential Station";
    EXPECT_EQ(CompleteStationLine(s, t),
              "      100.00      260.00      45.7   4921.26   -77.50    10.00    20.00    "
              "30.00      99.0   # Diferential Station\n");
}

// The expected turn is the gap's Z reading, less the mean of the two positions' readings, times
// gain / 3600, times the gap in seconds. Its size is compared with delta. An error up to 10
// degrees gives 1; beyond that the factor is 1 - (err - 10) / delta, not below 0. A gap of 20 s
// turns 20 degrees, so against a delta of 40 the error is 20 and the factor 1 - 10 / 40 = 0.75.
TEST(MultishotReport, RotorTurnFactor) {
    struct Case {
        double gap, zGap, zA, zB, gain, delta;
        float factor;
    };
    // zGap 1.0 over zero means with gain 3600 turns 1 degree a second.
    const Case cases[] = {
        {30.0, 1.0, 0.0, 0.0, 3600.0, 180.0, 1.0f}, // gap too long to test
        {20.0, 1.0, 0.0, 0.0, 3600.0, 30.0, 1.0f},  // err exactly 10
        {20.0, 1.0, 0.0, 0.0, 3600.0, 40.0, 0.75f}, // err 20 of 40
        {20.0, -1.0, 0.0, 0.0, 3600.0, 20.0, 1.0f}, // the sign of the turn does not matter
        {29.0, 1.0, 0.0, 0.0, 3600.0, 5.0, 0.0f},   // 24 off a turn of 5: never below 0
        {5.0, 1.0, 0.0, 0.0, 3600.0, 180.0, 1.0f - 165.0f / 180.0f},
        {20.0, 1.0, 0.0, 0.0, 3600.0, 0.0, 0.0f},  // rotor did not turn: no division by zero
        {20.0, 2.0, 1.0, 1.0, 3600.0, 20.0, 1.0f}, // the positions' mean Z is taken off the gap
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RotorTurnFactor(c.gap, c.zGap, c.zA, c.zB, c.gain, c.delta), c.factor)
            << c.gap << " " << c.delta;
}

// The arguments are the positions present (3 for both, 1 for A, 2 for B), whether to name the
// station kind, the rotor turn in degrees, and the two interval lengths in seconds.
TEST(MultishotReport, Remarks) {
    EXPECT_EQ(StationRemarks(3, true, 180.0, 60.0, 60.0), "   # Diferential Station");
    // Both limits are inclusive: a turn 2 degrees off 180 and an interval of exactly 5 s raise no
    // remark.
    EXPECT_EQ(StationRemarks(3, false, 182.0, 5.0, 5.0), "");
    EXPECT_EQ(StationRemarks(3, false, 182.5, 4.9, 60.0), "  - Rotor Turn Error  - Short Interval! ");
    EXPECT_EQ(StationRemarks(3, false, 177.5, 60.0, 60.0), "  - Rotor Turn Error");
    EXPECT_EQ(StationRemarks(1, true, 0.0, 4.0, 0.0), "   # Simple Station A     - Short Interval! ");
    // A one-position station is judged by its first length alone: the zero second length and the
    // zero turn add no remark.
    EXPECT_EQ(StationRemarks(2, true, 0.0, 60.0, 0.0), "   # Simple Station B   ");
    EXPECT_EQ(StationRemarks(2, false, 0.0, 60.0, 0.0), "");

    // Elements 4 to 6 print as OFFx, OFFy and OFFz, 10 and 11 as Ex and Ey, and 13 as the
    // estimated error. The first flag adds the offsets; the second adds OFFz, but only together
    // with the first.
    double r[16] = {};
    r[4] = 0.1234;
    r[5] = -0.5;
    r[6] = 2.0;
    r[10] = 1.5;
    r[11] = -2.25;
    r[13] = 0.456;
    EXPECT_EQ(UnlistedExtras(r, false, true),
              " , Estimated Error: 0.46deg , Ex:   1.50 deg/hr , Ey:  -2.25 deg/hr");
    EXPECT_EQ(UnlistedExtras(r, true, false),
              " , Estimated Error: 0.46deg , Ex:   1.50 deg/hr , Ey:  -2.25 deg/hr"
              "  OFFx:  0.123 deg/hr , OFFy: -0.500 deg/hr");
    EXPECT_NE(UnlistedExtras(r, true, true).find(" , OFFz:  2.000 deg/hr"), std::string::npos);
}

// Most values stay zero and each group of three gets one value at its own index, so a swapped axis
// or group shows up in the expected line.
TEST(MultishotReport, RawSensorTable) {
    ReportTimeMode t;
    const std::string header = RawSensorColumnHeader(t);
    EXPECT_EQ(header.substr(0, 40), "      TSTRT        TEND         GX      ");
    EXPECT_NE(header.find("TA       Pos \n        sec         sec     deg/hr"), std::string::npos);
    EXPECT_EQ(header.substr(header.size() - 12), "         # \n");
    RawSensorLine s;
    s.start = 10.0f;
    s.end = 70.0f;
    s.rate[0] = 1.0;
    s.rate[2] = -12345.6789;
    s.accel[1] = 0.5;
    s.rawRate[0] = 3.0;
    s.rawAccel[2] = 1000.0;
    s.gyroTemp[0] = 40.0;
    s.accelTemp = 41.0;
    s.rotor = 180.25;
    EXPECT_EQ(RawSensorLineText(s, t),
              "       10.00       70.00      1.000      0.000   -12345.679  0.000000  0.500000"
              "  0.000000    3.0000    0.0000    0.0000      0.00      0.00   1000.00     "
              "40.00      0.00      0.00     41.00    180.25\n");
    // The clock format makes both time columns two characters wider, so TEND ends at character 27
    // instead of 23.
    t.hmsFormat = true;
    EXPECT_EQ(RawSensorColumnHeader(t).substr(0, 27), "        TSTRT          TEND");
}

// The three flags are CSV, HER with G-Total, and feet, in that order.
TEST(MultishotReport, EarthRateTable) {
    // Without the second flag the fixed-width names line still carries HER and G-Total, but the
    // unit line and the station lines stop after AZ. The CSV form drops the two names as well.
    EXPECT_EQ(
        EarthRateColumnHeader({false, false, false}),
        "      DEPT     DEVI     HAZI     RATEGX     RATEGY         AX         AY         AZ        HER    "
        "G-Total\n"
        "        m      deg      deg     deg/hr     deg/hr          g          g          g \n");
    EXPECT_EQ(
        EarthRateColumnHeader({false, true, true}),
        "      DEPT     DEVI     HAZI     RATEGX     RATEGY         AX         AY         AZ        HER    "
        "G-Total\n"
        "       ft      deg      deg     deg/hr     deg/hr          g          g          g     deg/hr     "
        "     g \n");
    EXPECT_EQ(EarthRateColumnHeader({true, false, false}), "DEPT,DEVI,HAZI,RATEGX,RATEGY,AX,AY,AZ,\n"
                                                           "m,deg,deg,deg/hr,deg/hr,g,g,g, \n");
    EXPECT_EQ(EarthRateColumnHeader({true, true, true}),
              "DEPT,DEVI,HAZI,RATEGX,RATEGY,AX,AY,AZ,HER,G-Total,\n"
              "ft,deg,deg,deg/hr,deg/hr,g,g,g,deg/hr,g, \n");
    // The totals match their parts: 12.386 is the length of (12.3456, -1.0), and 1.0 that of an
    // acceleration along Z only.
    EarthRateLine s;
    s.depth = 1500.0;
    s.inclination = 5.0;
    s.azimuth = 90.0;
    s.her[0] = 12.3456;
    s.her[1] = -1.0;
    s.accel[2] = 1.0;
    s.herMagnitude = 12.386;
    s.gTotal = 1.0;
    EXPECT_EQ(EarthRateLineText(s, {false, false, false}),
              "   1500.00     5.00    90.00     12.346     -1.000   0.000000   0.000000   1.000000\n");
    EXPECT_EQ(
        EarthRateLineText(s, {false, true, false}),
        "   1500.00     5.00    90.00     12.346     -1.000   0.000000   0.000000   1.000000     12.386   "
        "1.000000\n");
    EXPECT_EQ(EarthRateLineText(s, {true, true, false}),
              "1500.00,5.00,90.00,12.346,-1.000,0.000000,0.000000,1.000000,12.386,1.000000,\n");
}

// The arguments are two sums, the station count and the latitude. No stations must give 1, not 0 /
// 0. The cosine of 90 degrees is tiny but not zero in floating point, so a pole needs a guard of
// its own, or the ratio would be enormous.
TEST(MultishotReport, EarthRateAverages) {
    const EarthRateAverages none = AverageEarthRate(0.0, 0.0, 0, 40.0);
    EXPECT_EQ(none.ratio, 1.0);
    EXPECT_EQ(none.gravity, 1.0);
    // The horizontal part of the earth rate at 40 degrees, about 11.52 deg/hr. Two stations
    // reading 1.1 times that must average to a ratio of 1.1.
    const double her = 15.041 * std::cos(40.0 * 0.017453292519943334);
    const EarthRateAverages a = AverageEarthRate(2 * 1.1 * her, 2 * 0.98, 2, 40.0);
    EXPECT_NEAR(a.ratio, 1.1, 1e-12);
    EXPECT_NEAR(a.gravity, 0.98, 1e-12);
    // At a pole no horizontal earth rate exists to compare with.
    EXPECT_EQ(AverageEarthRate(5.0, 2.0, 2, 90.0).ratio, 1.0);
}

} // namespace
