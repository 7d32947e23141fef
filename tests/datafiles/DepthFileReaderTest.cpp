/*
 * Feeds depth recorder texts to the reader and checks the resulting record, labels, date and stop
 * position. Most texts are written in the tests; the LAS shapes come from data files beside them.
 * Load joins a scanner, a reader and the output, and the tests look at the returned error before
 * they look at the data. Two groups of tests guard the quick paths for plain numbers and dates by
 * comparing them with the full conversion or with times worked out by hand. In the record the time
 * is column 0, so track 0, label 0 and dataMin[0] all belong to column 1.
 */
#include "datafiles/DepthFileReader.h"
#include "datafiles/ChannelLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace depthfilereadertest {

namespace {

// Scanner and reader live for one call, and only `out` outlasts it. Some tests load several texts
// into the same data, so Read has to replace what an earlier load left there.
DepthLoadError Load(const std::string& text, uint8_t type, DepthFileData& out) {
    TextScanner scanner(text);
    DepthFileReader reader(scanner, out);
    return reader.Read(type);
}

// Takes the year first, unlike the day-first dates in most of the texts below.
CTime At(int y, int mo, int d, int h, int mi, int s) {
    return CTime(y, mo, d, h, mi, s);
}

// A start line, a blank line, names, units and a rule come before the rows. Minutes and feet are
// used on purpose, so that both the time and the depth have to be converted.
const char* const kDtr = "Depth recorder export\r\n"
                         "Job start time: 15/03/2021 02:30:00 PM\r\n"
                         "\r\n"
                         "Time Depth Speed Tension\r\n"
                         "min ft Ft/min lbs\r\n"
                         "---- ---- ---- ----\r\n"
                         "0.0 1000 10 500\r\n"
                         "0.5 1010 20 510\r\n"
                         "1.0 1020 20 520\r\n";

TEST(DepthFileReader, DtrFileIsReadInSecondsAndMetres) {
    DepthFileData d;
    ASSERT_EQ(Load(kDtr, DEPTH_FILE_DTR, d), DepthLoadError::None);
    EXPECT_EQ(d.layout, DepthLayout::JobStart);
    EXPECT_TRUE(d.dateKnown);
    // The afternoon mark turns 02:30 into 14:30.
    EXPECT_EQ(d.fileDate, At(2021, 3, 15, 14, 30, 0));
    const DataFileRecord& r = d.record;
    ASSERT_EQ(r.rowCount, 3);
    ASSERT_EQ(r.columnCount, 4);
    // Half a minute is 30 s. The unit text and the time label must change along with the values,
    // or they would describe the old unit.
    EXPECT_FLOAT_EQ(r.At(1, 0), 30.0f);
    EXPECT_FLOAT_EQ(r.At(2, 0), 60.0f);
    EXPECT_FLOAT_EQ(r.lastTime, 60.0f);
    EXPECT_EQ(r.timeUnit, "Sec");
    EXPECT_EQ(d.timeLabel, "Time [Sec]");
    // 1000 ft times 0.3048 is 304.8 m, and 10 ft/min becomes 3.048 m/min by the same factor. The
    // tension has no length in it and keeps its number and unit.
    EXPECT_FLOAT_EQ(r.At(0, 1), 304.8f);
    EXPECT_FLOAT_EQ(r.At(0, 2), 3.048f);
    EXPECT_FLOAT_EQ(r.At(0, 3), 500.0f);
    EXPECT_EQ(d.labels[0], "Depth [Meters]");
    EXPECT_EQ(d.labels[1], "Speed [Meters/min]");
    EXPECT_EQ(d.labels[2], "Tension [lbs]");
    EXPECT_EQ(r.channelUnit[1], "Meters/min");
    // The depth starts out shown and the tension hidden.
    EXPECT_EQ(d.hidden[0], 0);
    EXPECT_EQ(d.hidden[2], 1);
    EXPECT_EQ(d.depthTrack, 0);
    EXPECT_EQ(d.speedTrack, 1);
    EXPECT_EQ(d.tensionTrack, 2);
    EXPECT_EQ(r.localeName, "English");
    // Data range of the depth in metres, the display range a margin around it.
    EXPECT_FLOAT_EQ(r.dataMin[0], 304.8f);
    EXPECT_NEAR(r.dataMax[0], 310.896f, 1e-3);
    EXPECT_LT(d.scaleMin[0], r.dataMin[0]);
    EXPECT_GT(d.scaleMax[0], r.dataMax[0]);
}

TEST(DepthFileReader, EveryLayoutGivesItsTracksTimesAndDate) {
    // One text with everything expected of it. The type stands for the file's extension; the
    // layout is expected separately because several layouts share the TXT type and have to be told
    // apart by their text.
    struct Case {
        const char* name;
        uint8_t type;
        std::string text;
        DepthLayout layout;
        bool dateKnown;
        CTime date;
        std::vector<std::string> labels;
        std::vector<float> times;
        float firstDepth;
    };
    // Fecha/Hora rows begin with a row number that is dropped, so "1 0 100.5 12 500" gives time 0
    // and depth 100.5. BenchMark and Corrected Depth rows carry clocks, and their times count from
    // the first row: 23:59:59 to 00:00:01 on the next day is 2 s. The LAS date puts the month
    // first, 03/15/2021 being 15 March. The LAS block has no date at all, so dateKnown is false.
    // At 12:30:00 PM the hour stays 12.
    const Case cases[] = {
        {"rec",
         DEPTH_FILE_REC,
         "Start of job : 2021/03/15 08:00:00\n\nTime Depth\ns m\n0 100\n1 101\n",
         DepthLayout::StartOfJob,
         true,
         At(2021, 3, 15, 8, 0, 0),
         {"Depth [Meters]"},
         {0, 1},
         100},
        {"Fecha/Hora with CR CR LF line ends",
         DEPTH_FILE_TXT,
         "Registrador ABC\r\r\nPozo X\r\r\n\r\r\nFecha: 15/03/21 Hora: 02:30:00 pm\r\r\n\r\r\n"
         "N seg Mts m/min Kg.\r\r\n--- ---\r\r\n1 0 100.5 12 500\r\r\n2 1 101.5 12 510\r\r\n",
         DepthLayout::FechaHora,
         true,
         At(2021, 3, 15, 14, 30, 0),
         {"Depth [Meters]", "Speed [Meters/min]", "Tension [Kg]"},
         {0, 1},
         100.5f},
        {"BenchMark",
         DEPTH_FILE_TXT,
         "Header\nBenchMark 12\ncolumns\n15/03/21,10:00:00 100.0 5.0\n15/03/21,10:00:01 100.5 5.0\n"
         "15/03/21,10:00:02 101.0 5.0\n",
         DepthLayout::BenchMark,
         true,
         At(2021, 3, 15, 10, 0, 0),
         {"Depth [Meters]", "Speed [Meters/min]"},
         {0, 1, 2},
         100},
        {"Corrected Depth with speed",
         DEPTH_FILE_TXT,
         "Title\nDate (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)\tSpeed (m/min)\n"
         "15/03/2021\t10:00:00\t100.0\t12.0\n15/03/2021\t10:00:10\t102.0\t12.0\n",
         DepthLayout::CorrectedDepth,
         true,
         At(2021, 3, 15, 10, 0, 0),
         {"Depth [Meters]", "Speed [Meters/min]"},
         {0, 10},
         100},
        {"Corrected Depth without speed",
         DEPTH_FILE_TXT,
         "Date (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)\n"
         "15/03/2021\t23:59:59\t100.0\n16/03/2021\t00:00:01\t102.0\n",
         DepthLayout::CorrectedDepth,
         true,
         At(2021, 3, 15, 23, 59, 59),
         {"Depth [Meters]"},
         {0, 2},
         100},
        {"LAS section",
         DEPTH_FILE_LAS,
         "~Version Information\nSOURCE.Well_DATE_1.LAS :KVB Data File Name\n"
         "DATE. 03/15/2021  02:30:00 pm :Date\n~Curve Information Section\n#MNEM.UNIT\n#----\n"
         "ELTIM.sec   :Elapsed\nDEPT.(ft)   :Depth\nSPEED.m/min :Speed\n\n~A Time Depth Speed\n"
         "0.0 1000.0 5\n1.0 1001.0 5\n",
         DepthLayout::LasCurveSection,
         true,
         At(2021, 3, 15, 14, 30, 0),
         {"DEPT [Meters]", "SPEED [Meters/min]"},
         {0, 1},
         304.8f},
        {"LAS block",
         DEPTH_FILE_LAS,
         "~Version\n~Curve Information Block\nElapsed Time.s  :time\nHook Depth.m  :depth\n"
         "Line Tension.lbs  :tension\n~A\n0 10 100\n1 11 100\n",
         DepthLayout::LasCurveBlock,
         false,
         CTime(),
         {"Hook Depth [Meters]", "Line Tension [lbs]"},
         {0, 1},
         10},
        {"decimal comma",
         DEPTH_FILE_DTR,
         "Job start time: 15/03/2021 12:30:00 PM\n\nTime Depth\nsec m\n----\n0 1000\n0,5 1000,25\n",
         DepthLayout::JobStart,
         true,
         At(2021, 3, 15, 12, 30, 0),
         {"Depth [Meters]"},
         {0, 0.5f},
         1000},
    };
    for (const Case& c : cases) {
        // Puts the case name into every failure message. A failing ASSERT leaves the whole test,
        // so later cases are not run after it.
        SCOPED_TRACE(c.name);
        DepthFileData d;
        ASSERT_EQ(Load(c.text, c.type, d), DepthLoadError::None);
        EXPECT_EQ(d.layout, c.layout);
        EXPECT_EQ(d.dateKnown, c.dateKnown);
        // Without a known date there is nothing to compare fileDate with.
        if (c.dateKnown) {
            EXPECT_EQ(d.fileDate, c.date) << d.fileDate.Format("%d-%m-%Y %H:%M:%S");
        }
        EXPECT_EQ(d.labels, c.labels);
        // Has to stop the test on a mismatch, because the loop below indexes rows by the expected
        // count.
        ASSERT_EQ(d.record.rowCount, static_cast<int>(c.times.size()));
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_FLOAT_EQ(d.record.At(static_cast<int>(i), 0), c.times[i]);
        EXPECT_NEAR(d.record.At(0, 1), c.firstDepth, 1e-3);
        EXPECT_EQ(d.depthTrack, 0);
    }
}

TEST(DepthFileReader, DecimalSeparatorIsChosenByTheFirstRowWithOne) {
    DepthFileData d;
    const std::string head = "Job start time: 15/03/2021 10:00:00\n\nTime Depth\nsec m\n----\n";
    // The first row has no separator and decides nothing; the comma in 1000,5 on the second row
    // does.
    ASSERT_EQ(Load(head + "0 1000\n1 1000,5\n", DEPTH_FILE_DTR, d), DepthLoadError::None);
    EXPECT_EQ(d.record.localeName, "esp");
    EXPECT_FLOAT_EQ(d.record.At(1, 1), 1000.5f);
    ASSERT_EQ(Load(head + "0 1000\n1 1001\n", DEPTH_FILE_DTR, d), DepthLoadError::None);
    EXPECT_EQ(d.record.localeName, "esp"); // whole numbers only
    // The same data held "esp" from the load before, so this also shows that the choice is made
    // anew for each file.
    ASSERT_EQ(Load(head + "0 1000.5\n1 1001\n", DEPTH_FILE_DTR, d), DepthLoadError::None);
    EXPECT_EQ(d.record.localeName, "English");
}

TEST(DepthFileReader, RowsAreReadLineByLine) {
    // 26 tracks in the file: 25 kept, the rest of each row ignored, so the
    // second row starts where it should.
    std::string columns = "Time", units = "s", row0 = "0", row1 = "1";
    // Track t holds t in the first row and 100 + t in the second, so a value read from the wrong
    // column or row shows at once.
    for (int t = 0; t < 26; ++t) {
        columns += " T" + std::to_string(t);
        units += " m";
        row0 += " " + std::to_string(t);
        row1 += " " + std::to_string(100 + t);
    }
    DepthFileData d;
    ASSERT_EQ(Load("Job start time: 15/03/2021 10:00:00\n\n" + columns + "\n" + units + "\n--\n" + row0 +
                       "\n" + row1 + "\n",
                   DEPTH_FILE_DTR, d),
              DepthLoadError::None);
    EXPECT_EQ(d.Tracks(), 25);
    ASSERT_EQ(d.record.rowCount, 2);
    // If the surplus value of the first row were left in the scanner, it would be taken for this
    // time.
    EXPECT_FLOAT_EQ(d.record.At(1, 0), 1.0f);
    // Column 25 is the last one kept and holds track 24, hence 100 + 24.
    EXPECT_FLOAT_EQ(d.record.At(1, 25), 124.0f);

    // An unreadable value takes the row before's; a short row likewise; a
    // line whose time is no number is no row; ".." is read as "."; a last
    // line without a line end is cut off and not taken.
    ASSERT_EQ(Load("Job start time: 15/03/2021 10:00:00\n\nTime Depth Speed\ns m m/min\n--\n"
                   "0 abc 1\n1 100..5 2\n2 101\n~end\n3 102 3\n4 103 4",
                   DEPTH_FILE_DTR, d),
              DepthLoadError::None);
    // The rows at 0, 1, 2 and 3 s. "~end" is skipped without ending the data, and the row at 4 s
    // has no line end.
    ASSERT_EQ(d.record.rowCount, 4);
    // The first row has no row before it, so its unreadable depth becomes 0.
    EXPECT_FLOAT_EQ(d.record.At(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(d.record.At(1, 1), 100.5f);
    // The row "2 101" has no speed and takes the 2 of the row before.
    EXPECT_FLOAT_EQ(d.record.At(2, 2), 2.0f);
    EXPECT_FLOAT_EQ(d.record.At(3, 0), 3.0f);
}

// Rows of plain decimals take a quicker road than other tokens; every value
// must come out as the full conversion reads its token, to the last bit, for
// either separator and any line ends.
TEST(DepthFileReader, RowValuesMatchTheFullConversionBitForBit) {
    // A small shift-and-xor generator with a fixed start, so that a failure comes back on the next
    // run. The start must not be zero, because zero would yield zero for ever.
    uint32_t x = 2463534242u;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // A count of 0 gives an empty string, which is how tokens ending in the separator, such as
    // "12.", come about.
    const auto digits = [&next](int count) {
        std::string d;
        for (int i = 0; i < count; ++i)
            d += char('0' + next() % 10);
        return d;
    };
    // A token of one of the shapes a recorder writes, or one it should not.
    const auto token = [&](char decimal) -> std::string {
        const std::string sign = next() % 4 == 0 ? "-" : (next() % 16 == 0 ? "+" : "");
        const std::string point(1, decimal);
        switch (next() % 12) {
        case 0: // long digit strings, past what a float holds exactly
            return sign + digits(1 + int(next() % 12)) + point + digits(int(next() % 14));
        case 1: // exponents
            return sign + digits(1 + int(next() % 3)) + point + digits(int(next() % 4)) + "e" +
                   (next() % 2 ? "-" : "") + std::to_string(next() % 40);
        case 2: { // exact halves between floats: 2^24 + 1, 2^23 + 0.5, ...
            // From 2^24 on floats are 2 apart, so 16777217 lies exactly between two of them; from
            // 2^23 on they are 1 apart, so 8388608.5 does too. There the rounding rule alone
            // decides the result, which a shortcut that rounds twice would get wrong. Larger
            // shifts give halves that a float holds exactly.
            const int shift = int(next() % 8);
            const std::string whole = std::to_string((uint32_t(1) << (24 - shift)) + (next() % 64));
            return sign + whole + (shift ? point + "5" : "");
        }
        case 3: // not numbers, or numbers with more after them
            return std::vector<std::string>{
                "abc", "-", ".", "1..5", "2.5x", "1e", "0x10", "nan", "3,5.5"}[next() % 9];
        case 4: // the other separator
            // The token uses the separator the file did not choose, so it must be read just as the
            // full conversion reads it under the chosen one.
            return sign + digits(1 + int(next() % 4)) + (decimal == '.' ? "," : ".") +
                   digits(1 + int(next() % 3));
        default: // short plain decimals, most of every file
            // Seven of the twelve remainders end up here, which keeps the quick path busy between
            // the odd tokens.
            return sign + digits(1 + int(next() % 5)) + (next() % 4 ? point + digits(int(next() % 6)) : "");
        }
    };
    // Does what the reader is expected to do with a token: doubled points shrink to one, so "1..5"
    // is read as 1.5, and then the full conversion runs. False means that no number was found.
    const auto reference = [](std::string t, char decimal, float& value) {
        for (size_t at; (at = t.find("..")) != std::string::npos;)
            t.erase(at, 1);
        return numbers::ParseFloatPrefixFull(t, decimal, value) > 0;
    };
    // Bare CR, CR CR LF and blanks before the end must each close exactly one row; an extra or
    // missing row would upset the count checked below.
    const char* const lineEnds[] = {"\n", "\r\n", "\r", "\r\r\n", " \t\n"};
    for (const char decimal : {'.', ','}) {
        SCOPED_TRACE(decimal);
        constexpr int kTracks = 6;
        // The first row carries the wanted separator before any random token appears, because the
        // first row with a separator settles it for the file. The units s and m leave the numbers
        // unscaled, so they can be compared bit for bit.
        std::string text =
            std::string("Job start time: 15/03/2021 10:00:00\n\nTime A B C D E F\ns m m m m m m\n--\n") +
            (decimal == '.' ? "0.5" : "0,5") + " 1 1 1 1 1 1\n";
        // This also gives the next row something to fall back on when a token is unreadable.
        std::vector<std::vector<float>> expected{{0.5f, 1, 1, 1, 1, 1, 1}};
        for (int row = 1; row < 4000; ++row) {
            // The row number serves as time; whole numbers this small are exact in a float.
            std::vector<float> values{float(row)};
            text += std::to_string(row);
            for (int t = 0; t < kTracks; ++t) {
                const std::string tok = token(decimal);
                text += (next() % 8 ? " " : "\t  ") + tok;
                float v = 0;
                // An unreadable token takes the value above it. `expected` still ends with the
                // previous row here, since this one is added after the loop, and the + 1 steps
                // over the time column.
                values.push_back(reference(tok, decimal, v) ? v : expected.back()[size_t(t) + 1]);
            }
            text += lineEnds[next() % std::size(lineEnds)];
            expected.push_back(values);
        }
        DepthFileData d;
        ASSERT_EQ(Load(text, DEPTH_FILE_DTR, d), DepthLoadError::None);
        ASSERT_EQ(d.record.rowCount, int(expected.size()));
        // Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == does.
        for (int row = 0; row < d.record.rowCount; ++row)
            for (int c = 0; c <= kTracks; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(d.record.At(row, c)),
                          std::bit_cast<uint32_t>(expected[size_t(row)][size_t(c)]))
                    << "row " << row << " column " << c << ": " << d.record.At(row, c) << " against "
                    << expected[size_t(row)][size_t(c)];
    }
}

// Dates and clocks of plain digits take a quicker road than the field scan;
// every other spelling must still read as the scan reads it.
TEST(DepthFileReader, DatedRowsReadEverySpellingAsTheFieldScanDoes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> times;
    };
    // Times count from the first row at 10:00:00. "10:2:3" is 2 * 60 + 3 = 123 s, seconds of 99
    // are held at 59, and the next day gives 86400. Rows whose time goes back stay where they are.
    // In the BenchMark text a semicolon in place of the comma loses the clock but not the date, so
    // the row falls on midnight, 36000 s before the first; "10:01" without seconds is read as 60
    // s.
    const Case cases[] = {
        {"Corrected Depth",
         "Date (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)\n"
         "15/03/2021\t10:00:00\t100\n"
         "15/03/2021\t10:00:05.5\t100\n"    // fraction of a second cut off
         "15/03/2021\t0010:01:00\t100\n"    // leading zeros
         "15/03/2021\t+10:00:08\t100\n"     // a sign
         "15/03/2021\t0000010:00:09\t100\n" // seven digits
         "15/3/2021\t10:2:3\t100\n"         // one-digit fields
         "15/03/2021\t10:00:99\t100\n"      // seconds past 59
         "16/03/2021\t10:00:00\t100\n",
         {0, 5, 60, 8, 9, 123, 59, 86400}},
        {"BenchMark",
         "BenchMark 1\ncolumns\n15/03/21,10:00:00 100 5\n15/03/21,10:00:01.9 100 5\n"
         "15/03/2021,10:00:02 100 5\n15/03/21;10:00:03 100 5\n15/03/21,10:01 100 5\n",
         {0, 1, 2, -36000, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DepthFileData d;
        ASSERT_EQ(Load(c.text, DEPTH_FILE_TXT, d), DepthLoadError::None);
        ASSERT_EQ(d.record.rowCount, static_cast<int>(c.times.size()));
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_FLOAT_EQ(d.record.At(static_cast<int>(i), 0), c.times[i]) << i;
    }
}

TEST(DepthFileReader, DatedRowsOfEveryShapeKeepTheirRowRules) {
    // Plain rows between rows that are short, long, padded, blank or hold a
    // word, across the turn of an hour; the last row has no line end.
    const std::string text = "Date (dd-mm-yyyy)\tTime (hh:mm:sec)\tCorrected Depth (m)\tSpeed (m/min)\n"
                             "15/03/2021\t10:59:59\t100.5\t1.25\n"
                             "15/03/2021\t11:00:00\t101\n"
                             "15/03/2021\t11:00:01\tx\t2 extra tokens\n"
                             "\n"
                             "  15/03/2021  12:30:00   102   3  \n"
                             "15/03/2021\t12:31:00\t104.25\t-0.5\r"
                             "15/03/2021\t12:31:01\t105\t6";
    DepthFileData d;
    ASSERT_EQ(Load(text, DEPTH_FILE_TXT, d), DepthLoadError::None);
    ASSERT_EQ(d.layout, DepthLayout::CorrectedDepth);
    const DataFileRecord& r = d.record;
    // The blank line is no row, and the last line is dropped for want of a line end. The row
    // closed by a lone CR counts.
    ASSERT_EQ(r.rowCount, 5);
    // The second row lacks a speed and repeats 1.25; the third has "x" for its depth and repeats
    // 101, its surplus words ignored. From 10:59:59 to 12:30:00 is 1 h 30 min 1 s, or 5401 s.
    const float expected[5][3] = {
        {0, 100.5f, 1.25f}, {1, 101, 1.25f}, {2, 101, 2}, {5401, 102, 3}, {5461, 104.25f, -0.5f}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(r.At(row, column), expected[row][column]) << row << " " << column;
    }
    // The dropped row at 5462 s must not leak into the time range.
    EXPECT_EQ(r.lastTime, 5461.0f);
    EXPECT_EQ(r.dataMin[1], -0.5f);
}

TEST(DepthFileReader, TimesBeyondTheFloatRangeInSecondsAreHeldAtIt) {
    DepthFileData d;
    // 3e38 fits a float as minutes, but times 60 it would pass the largest float, about 3.4e38,
    // and become infinite.
    ASSERT_EQ(Load("Job start time: 15/03/2021 10:00:00\n\nTime Depth\nmin m\n--\n0 1\n3e38 2\n-3e38 3\n",
                   DEPTH_FILE_DTR, d),
              DepthLoadError::None);
    ASSERT_EQ(d.record.rowCount, 3);
    EXPECT_EQ(d.record.At(1, 0), std::numeric_limits<float>::max());
    EXPECT_EQ(d.record.At(2, 0), -std::numeric_limits<float>::max());
    EXPECT_EQ(d.record.lastTime, std::numeric_limits<float>::max());
    // firstTime is the smallest time, not that of the first row: here it comes from the last one.
    EXPECT_EQ(d.record.firstTime, -std::numeric_limits<float>::max());
}

TEST(DepthFileReader, BadFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        uint8_t type;
        const char* text;
        DepthLoadError error;
    };
    // The type decides which marker is looked for, so a BenchMark text is refused when read as
    // LAS. A header that is complete but has nothing after it gives NoDataRows, while a missing
    // blank line, track or CR line gives BadHeader.
    const Case cases[] = {
        {"txt without marker", DEPTH_FILE_TXT, "Date Time Depth\n1 2 3\n", DepthLoadError::NoMarker},
        {"LAS without curve line", DEPTH_FILE_LAS, "~Version\n~A\n0 1\n", DepthLoadError::NoMarker},
        {"txt read as LAS", DEPTH_FILE_LAS, "BenchMark 1\n\n15/03/21,10:00:00 1 2\n",
         DepthLoadError::NoMarker},
        {"dtr without blank line", DEPTH_FILE_DTR, "Job start time: 15/03/2021 10:00:00\nTime Depth\ns m\n",
         DepthLoadError::BadHeader},
        {"dtr without rows", DEPTH_FILE_DTR, "Job start time: 15/03/2021 10:00:00\n\nTime Depth\ns m\n--\n",
         DepthLoadError::NoDataRows},
        {"dtr column line without track", DEPTH_FILE_DTR, "\nTime\ns\n--\n0\n", DepthLoadError::BadHeader},
        {"Fecha/Hora without CR line", DEPTH_FILE_TXT, "Registrador\nFecha: 1/1/21\nN s m m/m kg\n",
         DepthLoadError::BadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DepthFileData d;
        EXPECT_EQ(Load(c.text, c.type, d), c.error);
    }
}

TEST(DepthFileReader, UnitsTimesAndClockTexts) {
    // Known spellings turn into one name each. Others pass through with only their brackets taken
    // off, and case matters: "FT" is not among the known ones and stays as it is.
    const std::pair<const char*, const char*> units[] = {
        {"Ft/min", "Feet/min"},
        {"(m/min)", "Meters/min"},
        {"M/Min.", "Meters/min"},
        {"Mts", "Meters"},
        {"f", "Feet"},
        {"Feet/minute", "Feet/min"},
        {"FT", "FT"},
        {"(xyz)", "xyz"},
    };
    for (const auto& [spelling, name] : units)
        EXPECT_EQ(NormaliseDepthUnit(spelling), name) << spelling;

    // An unknown or empty unit gives 1, which leaves the times as seconds.
    const std::pair<const char*, float> timeUnits[] = {{"min", 60}, {"Hr", 3600}, {"sec", 1},
                                                       {"xyz", 1},  {"ms", 60},   {"", 1}};
    for (const auto& [unit, factor] : timeUnits)
        EXPECT_EQ(labels::TimeUnitFactor(unit), factor) << unit;

    struct Clock {
        const char* text;
        bool upper;
        int hour, minute, second;
    };
    // The flag says whether the upper-case mark counts: "02:30:00 PM" is 14 with it and 2 without.
    // Twelve is the special hour, staying 12 with PM and becoming 0 with am. A field ends at the
    // first character that is no digit, and missing fields are 0.
    const Clock clocks[] = {
        {"02:30:00 PM", true, 14, 30, 0},
        {"02:30:00 PM", false, 2, 30, 0},
        {"12:30:00 PM", true, 12, 30, 0},
        {"12:05:09 am", false, 0, 5, 9},
        {"11:00:00 pm", false, 23, 0, 0},
        {"10:2x", false, 10, 2, 0},
        {"", false, 0, 0, 0},
    };
    for (const Clock& c : clocks) {
        // Starting from -1 shows that all three are written even for an empty text.
        int h = -1, m = -1, s = -1;
        ParseClockTime(c.text, c.upper, h, m, s);
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(m, c.minute) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
}

// A hand-written LAS file of the shapes other programs write.
std::string Shape(const std::string& name) {
    // Two steps up from this source file's folder, then down into the data. The path comes from
    // compile time, so the source tree has to be in place when the test runs. Binary mode keeps
    // the CR characters that some shapes are about.
    const auto path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "lasshapes" / "depth" / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line (from 1) that starts with `row`, in a file with LF line ends.
int64_t LineOf(const std::string& text, const std::string& row) {
    const size_t at = text.find("\n" + row);
    return at == std::string::npos ? -1 : int64_t(std::count(text.begin(), text.begin() + at + 1, '\n')) + 1;
}

TEST(DepthFileReader, LasShapesLoadWhatTheFileHoldsOrSayWhy) {
    // Every shape holds the rows (0 s, 100 m, 5 m/min), (1, 101.5, 5.5),
    // (2, 103, 6) unless it says otherwise.
    const std::vector<float> times = {0, 1, 2}, depths = {100, 101.5f, 103}, speeds = {5, 5.5f, 6};
    // stopRow is the text that LineOf searches for, not a number, so the expected line follows the
    // data file when its header changes. A column of 0 with an empty value means that the row had
    // the wrong number of values.
    struct Case {
        const char* file;
        DepthLoadError error;
        int rows;            // of the three above, from the first
        const char* stopRow; // the row that ends the rows early, or null
        int column = 0;      // its value that is not a number (from 1), 0 for a count
        const char* value = "";
    } cases[] = {
        {"las20.las", DepthLoadError::None, 3, nullptr},
        {"las12.las", DepthLoadError::None, 3, nullptr},
        {"comments.las", DepthLoadError::None, 3, nullptr},
        {"crlf.las", DepthLoadError::None, 3, nullptr},
        {"cr.las", DepthLoadError::None, 3, nullptr},
        {"tabs.las", DepthLoadError::None, 3, nullptr},
        {"no_final_line_end.las", DepthLoadError::None, 3, nullptr},
        {"long_header_lines.las", DepthLoadError::None, 3, nullptr},
        {"latin1.las", DepthLoadError::None, 3, nullptr},
        // The NULL value is a value of the file like any other here.
        {"null_value.las", DepthLoadError::None, 3, nullptr},
        {"row_short.las", DepthLoadError::None, 1, "1.0 101.5\n"},
        {"row_long.las", DepthLoadError::None, 1, "1.0 101.5 5.5 9.9"},
        {"wrapped.las", DepthLoadError::Wrapped, 0, nullptr},
        {"empty_data.las", DepthLoadError::NoDataRows, 0, nullptr},
        // Every column is a number: a value that is not one wholly ends the
        // rows (read by its leading digits, a clock would be time 0 on
        // every row, a date the year), and refuses a file it starts.
        {"clock_first_row.las", DepthLoadError::NotANumber, 0, "00:00:00 ", 1, "00:00:00"},
        {"clock_after_rows.las", DepthLoadError::None, 1, "00:00:01 ", 1, "00:00:01"},
        {"date_text.las", DepthLoadError::None, 2, "01-Jan-20 ", 1, "01-Jan-20"},
        {"word_value.las", DepthLoadError::None, 2, "2.0 103.0 fast", 3, "fast"},
        {"word_line.las", DepthLoadError::None, 2, "end of data", 1, "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Shape(c.file);
        // A file that could not be opened also reads as empty, so this catches a missing shape
        // before the loader's answer is judged.
        ASSERT_FALSE(text.empty());
        DepthFileData d;
        ASSERT_EQ(Load(text, DEPTH_FILE_LAS, d), c.error);
        EXPECT_EQ(d.stopColumn, c.column);
        EXPECT_EQ(d.stopValue, c.value);
        // The place is reported even though the file is refused, since the message to the operator
        // needs it.
        if (c.error == DepthLoadError::NotANumber) {
            EXPECT_EQ(d.stopLine, LineOf(text, c.stopRow));
        }
        // A refused file has no layout, labels or rows worth comparing.
        if (c.error != DepthLoadError::None)
            continue;
        EXPECT_EQ(d.layout, DepthLayout::LasCurveBlock);
        ASSERT_EQ(d.labels, (std::vector<std::string>{"Hook Depth [Meters]", "Line Speed [Meters/min]"}));
        ASSERT_EQ(d.record.rowCount, c.rows);
        for (int row = 0; row < c.rows; ++row) {
            EXPECT_FLOAT_EQ(d.record.At(row, 0), times[size_t(row)]);
            EXPECT_FLOAT_EQ(d.record.At(row, 1), depths[size_t(row)]);
            // -999.25 is what the file holds in its second row, and it has to arrive unchanged.
            const float speed =
                std::string(c.file) == "null_value.las" && row == 1 ? -999.25f : speeds[size_t(row)];
            EXPECT_FLOAT_EQ(d.record.At(row, 2), speed);
        }
        // 0 means that the rows ran to the end of the file.
        EXPECT_EQ(d.stopLine, c.stopRow ? LineOf(text, c.stopRow) : 0);
        if (c.stopRow) {
            // LineOf gives -1 for a row it cannot find, so this makes sure a real line was
            // compared.
            EXPECT_GT(d.stopLine, 0);
        }
    }
    // What the operator is told: the line, the column with its curve, the value.
    DepthFileData d;
    ASSERT_EQ(Load(Shape("word_value.las"), DEPTH_FILE_LAS, d), DepthLoadError::None);
    // Columns count from 1 with the time as the first, so column 3 is the second track, and its
    // name appears without the unit.
    EXPECT_EQ(StopPlace(d), "16, column 3 (Line Speed): \"fast\"");
}

TEST(DepthFileReader, LasCurveSectionSkipsCommentCurvesAndFindsItsRows) {
    // Comment lines among the curves and a parameter section whose line
    // begins with a number, before the rows.
    const std::string text = "~Version Information\nDATE. 03/15/2021  02:30:00 pm :Date\n"
                             "~Curve Information Section\n\n\n#MNEM.UNIT\nELTIM.sec   :Elapsed\n"
                             "#DEPT is the depth\nDEPT.m      :Depth\n# SPEED.m/min :no curve\n\n"
                             "~Parameter\n7 8 9\n~A Time Depth\n0.0 1000.0\n1.0 1001.0";
    DepthFileData d;
    ASSERT_EQ(Load(text, DEPTH_FILE_LAS, d), DepthLoadError::None);
    EXPECT_EQ(d.layout, DepthLayout::LasCurveSection);
    // Neither "#DEPT is the depth" nor "# SPEED.m/min" may become a track; otherwise the two
    // values in each row would no longer match the number of curves.
    EXPECT_EQ(d.labels, std::vector<std::string>{"DEPT [Meters]"});
    // "7 8 9" stands in the parameter section and is no row, because rows begin after ~A. The last
    // row counts although it has no line end, unlike in the DTR and TXT texts above.
    ASSERT_EQ(d.record.rowCount, 2);
    EXPECT_FLOAT_EQ(d.record.At(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(d.record.At(1, 1), 1001.0f);
    EXPECT_EQ(d.stopLine, 0);

    // The time and 26 tracks: 25 kept, every row still counted against all
    // 27 curves.
    std::string curves, row;
    // Each row holds its curve numbers 0 to 26, one value for each curve.
    for (int t = 0; t < 27; ++t) {
        curves += "C" + std::to_string(t) + ".m : curve\n";
        row += " " + std::to_string(t);
    }
    // The second row has 28 values. That is one too many for the 27 curves, so it ends the rows
    // even though the surplus lies far beyond the kept tracks.
    const std::string wide = "~Curve Information Block\n" + curves + "~A\n" + row + "\n" + row + " 99\n";
    ASSERT_EQ(Load(wide, DEPTH_FILE_LAS, d), DepthLoadError::None);
    EXPECT_EQ(d.Tracks(), 25);
    EXPECT_EQ(d.record.rowCount, 1);
    EXPECT_EQ(d.stopLine, 31);
    EXPECT_EQ(d.stopColumn, 0);

    // A value past the kept tracks is a number as well.
    const std::string clock = row.substr(0, row.rfind(' ')) + " 1:30";
    ASSERT_EQ(
        Load("~Curve Information Block\n" + curves + "~A\n" + row + "\n" + clock + "\n", DEPTH_FILE_LAS, d),
        DepthLoadError::None);
    EXPECT_EQ(d.record.rowCount, 1);
    EXPECT_EQ(d.stopLine, 31);
    // Counted from 1 over all the curves in the file, not just over the columns kept in the
    // record.
    EXPECT_EQ(d.stopColumn, 27);
    EXPECT_EQ(d.stopValue, "1:30");
}

// The comparison is case-sensitive and anything not matched is taken as LAS, so "b.TXT" ends up
// there. A dot in a folder name is no extension: "/a.rec/b" has none.
TEST(DepthFileReader, ExtensionChoosesTheType) {
    EXPECT_EQ(DepthFileTypeFor("/a/b.rec"), DEPTH_FILE_REC);
    EXPECT_EQ(DepthFileTypeFor("b.txt"), DEPTH_FILE_TXT);
    EXPECT_EQ(DepthFileTypeFor("b.dtr"), DEPTH_FILE_DTR);
    EXPECT_EQ(DepthFileTypeFor("b.TXT"), DEPTH_FILE_LAS);
    EXPECT_EQ(DepthFileTypeFor("b.LAS"), DEPTH_FILE_LAS);
    EXPECT_EQ(DepthFileTypeFor("/a.rec/b"), DEPTH_FILE_LAS);
}

} // namespace

} // namespace depthfilereadertest
