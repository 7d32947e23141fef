/*
 * Checks how time data in text and LAS form become a DataFileRecord and the axis state of a plot:
 * units, scale ranges, start dates, refusals, rows that end the data early and invalid points.
 * Most tests go through Load, which opens bytes in memory, loads them and keeps the loader and
 * axis for inspection. Later tests compare reading in parts with reading row by row, and a file on
 * disk with the same bytes in memory. They steer the loader through its static settings, shared by
 * all loaders, so these are set before a load and put back afterwards.
 */
#include "datafiles/TimeDataLoader.h"

#include "datafiles/DataFileQueries.h"
#include "datafiles/PlotState.h"
#include "res/StringIds.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TimeDataFixtures.h"
#include "toolmodel/UnitTables.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The constructor runs the whole load; a test then looks at ok and, on failure, at the loader's
// GetFailure. The callback answers the question about invalid points with a fixed reply and counts
// how often it was put.
struct Load {
    Load(const std::string& bytes, bool text, bool answer = true) : loader(text) {
        loader.OpenBytes(bytes, text ? "/data/run.txt" : "/data/run.las");
        ok = loader.LoadAll(axis, [this, answer] {
            ++asked;
            return answer;
        });
    }
    const DataFileRecord& Record() const { return loader.Record(); }
    // Column 0 is the time and channel c is column c + 1, so Column(1) goes with channelUnit[0]
    // and scaleMin[0].
    std::vector<float> Column(int column) const {
        std::vector<float> values;
        for (int row = 0; row < Record().rowCount; ++row)
            values.push_back(Record().At(row, column));
        return values;
    }

    TimeDataLoader loader;
    PlotState axis;
    bool ok = false;
    int asked = 0;
};

void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected) {
    // The loop indexes expected by actual's size, so unequal sizes must stop here. The assertion
    // leaves this helper, not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 2e-5) << i;
}

TEST(TimeDataLoader, TextFileInSecondsBarAndCelsius) {
    Load load(timedata::TextFile(), true);
    ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
    const DataFileRecord& record = load.Record();
    EXPECT_EQ(record.rowCount, 3);
    EXPECT_EQ(record.columnCount, 3);
    EXPECT_EQ(record.localeName, "English");
    EXPECT_EQ(record.timeName, "Time");
    EXPECT_EQ(record.timeUnit, "Sec");
    // The factor turns the file's times into seconds, so the record holds 0, 30 and 60 and names
    // its unit Sec.
    EXPECT_EQ(record.timeFactor, 60);
    EXPECT_TRUE(record.timesNonDecreasing);
    ExpectValues(load.Column(0), {0, 30, 60});
    ExpectValues(load.Column(1), {2.026779f, 3.040308f, 2.026779f});
    ExpectValues(load.Column(2), {0, 100, 50});
    EXPECT_EQ(record.channelUnit[0], "bar");
    EXPECT_EQ(record.channelUnit[1], "degC");
    EXPECT_EQ(record.channelDescription[0], " Well Pressure");
    EXPECT_EQ(record.channelDescription[1], " Well Temperature");
    EXPECT_EQ(record.decimals[0], 2);
    EXPECT_EQ(record.nameWidth[0], 11); // "      Press"
    EXPECT_EQ(record.firstTime, 0);
    EXPECT_EQ(record.lastTime, 60);

    const PlotState& axis = load.axis;
    EXPECT_EQ(axis.timeLabel, "Time [Sec]");
    EXPECT_EQ(axis.channelLabels, (std::vector<std::string>{"Press [bar]", "Temp [degC]"}));
    EXPECT_EQ(axis.channelCount, 2);
    EXPECT_EQ(load.loader.TimeSpan(), (TimeWindow{0, 60}));
    EXPECT_NEAR(axis.scaleMin[0], 1.900102f, 2e-5);
    EXPECT_NEAR(axis.scaleMax[0], 3.166986f, 2e-5);
    // The temperatures run from 0 to 100 and the scale adds 5% of that span at each end; dataMin
    // and dataMax below stay without the margin.
    EXPECT_NEAR(axis.scaleMin[1], -5, 1e-4);
    EXPECT_NEAR(axis.scaleMax[1], 105, 1e-4);
    EXPECT_NEAR(record.dataMin[1], 0, 1e-4);
    EXPECT_NEAR(record.dataMax[1], 100, 1e-4);
    EXPECT_EQ(axis.inTempGroup[1], 1);
    // These are channel numbers, not columns: channel 0 is matrix column 1.
    EXPECT_EQ(load.loader.PressureChannel(), 0);
    EXPECT_EQ(load.loader.TemperatureChannel(), 1);

    EXPECT_EQ(load.loader.StartDateText(), "15-Mar-19, 10:20");
    // The end is the start plus the seconds of the window: 10:20:30 and 60 s make 10:21:30, shown
    // without its seconds.
    EXPECT_EQ(load.loader.EndDateText(load.loader.TimeSpan().end), "15-Mar-19, 10:21");
    // Hour, minute, second, day, month and the year in two digits.
    const uint8_t parts[6] = {10, 20, 30, 15, 3, 19};
    EXPECT_TRUE(std::equal(parts, parts + 6, load.loader.StartTimeParts()));
    EXPECT_EQ(load.asked, 0);

    // The queries on the loaded text file.
    EXPECT_FLOAT_EQ(ValueAtTime(record, 45, 2), 75);
    float frac = 0;
    // A time that falls on row 1 is reported as row 0 with a fraction of 1: the result names the
    // lower row of a pair, so there is a next row to interpolate to.
    EXPECT_EQ(FindRowForTime(record, 30, &frac), 0);
    EXPECT_FLOAT_EQ(frac, 1);
}

TEST(TimeDataLoader, LasFileWithFixedRangeEnds) {
    Load load(timedata::LasFile(), false);
    ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
    const DataFileRecord& record = load.Record();
    const PlotState& axis = load.axis;
    ASSERT_EQ(record.Channels(), 5);
    ExpectValues(load.Column(1), {1.013253f, 2.026507f, 1.013253f});
    EXPECT_NEAR(axis.scaleMin[0], 0.937259f, 2e-5);
    EXPECT_NEAR(axis.scaleMax[0], 2.102501f, 2e-5);
    EXPECT_EQ(axis.channelLabels[0], "Press [bar]");
    // The trailing blank is part of the expected label; Press, the channel before it, has none.
    EXPECT_EQ(axis.channelLabels[1], "CCL [mV] ");
    EXPECT_FLOAT_EQ(axis.scaleMin[1], -25.625f);
    EXPECT_FLOAT_EQ(axis.scaleMax[1], 600);
    EXPECT_EQ(axis.inCclGroup[1], 1);
    EXPECT_FLOAT_EQ(axis.scaleMin[2], -5.35f);
    EXPECT_FLOAT_EQ(axis.scaleMax[2], 5.35f);
    EXPECT_FLOAT_EQ(axis.scaleMin[3], 0);
    EXPECT_FLOAT_EQ(axis.scaleMax[3], 4.175f);
    // A hidden channel still gets its scale range, as the two checks above show.
    EXPECT_EQ(axis.hidden[3], 1);
    EXPECT_EQ(axis.hidden[0], 0);
    EXPECT_FLOAT_EQ(axis.scaleMin[4], -0.1f);
    EXPECT_FLOAT_EQ(axis.scaleMax[4], 0.1f);
    EXPECT_EQ(record.timeDescription, " Sample Time");
    EXPECT_EQ(record.channelDescription[0], " Well Pressure");
    EXPECT_EQ(record.channelDescription[4], " Nothing");
    EXPECT_EQ(record.timeFactor, 1);
    EXPECT_EQ(load.loader.StartDateText(), "02-Jul-21, 08:05");
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(axis.penWidth[c], 1);
}

TEST(TimeDataLoader, StartDatesOfTheHeaderForms) {
    struct Case {
        const char* line;
        bool text;
        const char* expected;
    };
    // Text headers give the date before the time, LAS headers the time before the date. A part
    // that cannot be used falls back by itself: day 0, month Xyz and second -5 become 1, January
    // and 0, while the year, hour and minute are kept. Without a date line the text form takes
    // 2001-01-01 01:01:01 and the LAS form 2000-01-01 12:00:00.
    const Case cases[] = {
        {"Battery Connection: 15-Mar-19, 10:20:30", true, "2019-03-15 10:20:30"},
        {"LOG Start: 0-Xyz-19, 10:20:-5", true, "2019-01-01 10:20:00"},
        {"Nothing here", true, "2001-01-01 01:01:01"},
        {"#Job Starting Date: 23:59:58 31/12/2020", false, "2020-12-31 23:59:58"},
        {"#Comment", false, "2000-01-01 12:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The smallest file that loads around the line under test: the text form needs a blank
        // line, names, units and a row, the LAS form the well data line, names, and units on the
        // ~A line.
        const std::string file =
            c.text ? std::string(c.line) + "\n\nTime P\nsecs psia\n1.0 2.0\n"
                   : std::string(c.line) + "\n#WELL DATA\n# Time P\n~A secs psia\n1.0 2.0\n";
        Load load(file, c.text);
        ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
        EXPECT_EQ(load.loader.StartTime().Format("%Y-%m-%d %H:%M:%S"), c.expected);
    }
}

TEST(TimeDataLoader, RefusalsOfMalformedFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        bool text;
        int code;
        unsigned stringId;
    };
    // One channel more than the 25 a file may have, with as many units, so that the count is the
    // reason for the refusal.
    std::string channels26 = "Time", units26 = "s";
    for (int c = 0; c < 26; ++c) {
        channels26 += " C" + std::to_string(c);
        units26 += " u";
    }
    // The code tells what stopped the load: 404 the layout, 405 and 406 the number of channels,
    // 407 the time column, 408 the number of units, 409 the rows. Rows of whole numbers alone
    // count as no data, so the other rows here write 1.0 and not 1.
    const Case cases[] = {
        {"no blank line", "Header\nTime P\n", true, 404, kIncorrectDataFormat},
        {"no well data", "~A\n# Time P\n", false, 404, kIncorrectDataFormat},
        {"well data last", "#WELL DATA", false, 404, kIncorrectDataFormat},
        {"time only", "\nTime\ns\n1.0\n", true, 405, kNoDataChannels},
        {"only leading columns", "\nSamples Time\n s\n1.0\n", true, 405, kNoDataChannels},
        {"26 channels", "\n" + channels26 + "\n" + units26 + "\n1.0\n", true, 406, kTooManyChannels},
        {"no time in five", "\nA B C D E F\n", true, 407, kNotAValidTimeTxtFile},
        {"las without time", "#WELL DATA\n# Depth P\n~A m psia\n1.0 2.0\n", false, 407,
         kNotAValidTimeLasFile},
        {"unit missing", "\nTime P T\ns psia\n1.0 2.0 3.0\n", true, 408, kUnitsNotFound},
        {"unit too many", "\nTime P\ns psia degC\n1.0 2.0\n", true, 408, kUnitsNotFound},
        {"integers only", "\nTime P\ns psia\n1 2\n3 4\n", true, 409, kNoValidDataFound},
        {"no rows", "\nTime P\ns psia\n", true, 409, kNoValidDataFound},
        {"first time unreadable", "\nTime P\ns psia\nx 2.0\n", true, 409, kNoValidDataFound},
        {"first row short", "\nTime P T\ns psia degC\n1.0 2.0\n", true, 409, kNoValidDataFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load load(c.bytes, c.text);
        EXPECT_FALSE(load.ok);
        EXPECT_EQ(load.loader.GetFailure().code, c.code);
        EXPECT_EQ(load.loader.GetFailure().stringId, c.stringId);
    }
    Load refused("\n" + channels26 + " C26\n" + units26 + " u\n1.0\n", true);
    // The extra text is the limit, not the 27 channels found.
    EXPECT_EQ(refused.loader.GetFailure().extraText, "25");

    // 25 channels load.
    std::string row = "1.0";
    // Channel c holds c + 0.5, so the last one, channel 24 in column 25, must read 24.5.
    for (int c = 0; c < 25; ++c)
        row += " " + std::to_string(c) + ".5";
    // Cutting at the last blank drops the name C25, and two characters fewer drop its unit, which
    // leaves 25 of both.
    Load full("\n" + channels26.substr(0, channels26.rfind(' ')) + "\n" +
                  units26.substr(0, units26.size() - 2) + "\n" + row + "\n",
              true);
    ASSERT_TRUE(full.ok) << full.loader.GetFailure().code;
    EXPECT_EQ(full.Record().Channels(), 25);
    EXPECT_FLOAT_EQ(full.Record().At(0, 25), 24.5f);

    TimeDataLoader missing(true);
    EXPECT_FALSE(missing.Open("/nonexistent/folder/run.txt"));
    EXPECT_EQ(missing.GetFailure().code, 403);
}

// A hand-written LAS file of the shapes other programs and people write.
std::string TimeShape(const std::string& name) {
    // The folder is found from this source file's own path: two steps up from it, then
    // data/lasshapes/time. It therefore depends on the path the compiler was given.
    const auto path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "lasshapes" / "time" / name;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened comes back as an empty string, which the caller checks for.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TimeDataLoader, LasShapesLoadWhatTheFileHoldsOrSayWhy) {
    // Every shape holds the rows (0 s, 1.5 u, 10 v), (1, 2.5, 11), (2, 3.5,
    // 12) unless it says otherwise.
    struct Case {
        const char* file;
        int code;            // failure, 0 none
        unsigned stringId;   // of the failure
        int rows;            // of the three above, from the first
        const char* stopRow; // the row that ends the rows early, or null
    } cases[] = {
        {"las20.las", 0, 0, 3, nullptr},
        {"las12.las", 0, 0, 3, nullptr},
        {"comments.las", 0, 0, 3, nullptr},
        {"crlf.las", 0, 0, 3, nullptr},
        {"tabs.las", 0, 0, 3, nullptr},
        {"no_final_line_end.las", 0, 0, 3, nullptr},
        {"long_header_lines.las", 0, 0, 3, nullptr},
        {"latin1.las", 0, 0, 3, nullptr},
        // The NULL value is loaded as the file writes it.
        {"null_value.las", 0, 0, 3, nullptr},
        {"row_short.las", 0, 0, 1, "        1.00      2.500\n"},
        {"row_long.las", 0, 0, 1, "        1.00      2.500     11.000      7.000"},
        {"wrapped.las", 404, kWrappedLasNotRead, 0, nullptr},
        // Lone CR line ends: the header is one line that never ends.
        {"cr.las", 404, kIncorrectDataFormat, 0, nullptr},
        {"empty_data.las", 409, kNoValidDataFound, 0, nullptr},
    };
    const std::vector<float> times = {0, 1, 2}, amps = {1.5f, 2.5f, 3.5f}, volts = {10, 11, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = TimeShape(c.file);
        ASSERT_FALSE(bytes.empty());
        // One thread and several alike: the parts read at once give way to
        // the row-by-row reading wherever a row is not clean.
        for (const size_t parallelBytes : {size_t(4) << 20, size_t(1)}) {
            // The settings are put back right after the load and before the checks, since a failed
            // ASSERT leaves the test at once and would hand the changed settings to the tests that
            // follow.
            const size_t savedBytes = TimeDataLoader::s_parallelBytes;
            const unsigned savedThreads = TimeDataLoader::s_threads;
            TimeDataLoader::s_parallelBytes = parallelBytes;
            // A threshold of one byte with three threads makes even these short files go through
            // the reading in parts; 4 MB with one thread keeps them out of it.
            TimeDataLoader::s_threads = parallelBytes == 1 ? 3 : 1;
            Load load(bytes, false);
            TimeDataLoader::s_parallelBytes = savedBytes;
            TimeDataLoader::s_threads = savedThreads;
            // A row with the wrong number of values ends the data without a question; the question
            // is for values that cannot be read.
            EXPECT_EQ(load.asked, 0);
            if (c.code != 0) {
                EXPECT_FALSE(load.ok);
                EXPECT_EQ(load.loader.GetFailure().code, c.code);
                EXPECT_EQ(load.loader.GetFailure().stringId, c.stringId);
                // The other thread setting still has its turn: it must fail with the same code.
                continue;
            }
            ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
            ASSERT_EQ(load.Record().columnCount, 3);
            ExpectValues(load.Column(0), std::vector<float>(times.begin(), times.begin() + c.rows));
            ExpectValues(load.Column(1), std::vector<float>(amps.begin(), amps.begin() + c.rows));
            std::vector<float> v(volts.begin(), volts.begin() + c.rows);
            if (std::string(c.file) == "null_value.las")
                v[1] = -999.25f;
            ExpectValues(load.Column(2), v);
            // 0 means that no row ended the data early.
            int64_t line = 0;
            if (c.stopRow) {
                // The row is searched for character by character, blanks included, so editing it
                // in the data file means editing stopRow too.
                const size_t at = bytes.find(c.stopRow);
                ASSERT_NE(at, std::string::npos);
                // Lines count from 1, hence the line ends before the row plus one.
                line = int64_t(std::count(bytes.begin(), bytes.begin() + ptrdiff_t(at), '\n')) + 1;
            }
            EXPECT_EQ(load.loader.StopLine(), line);
        }
    }
}

// Read as one stream, a row short by a value took the next row's first
// value and shifted every later row; now the rows end at that row.
TEST(TimeDataLoader, ARowShortOrLongEndsTheRowsThere) {
    const std::string head = "\nTime P T\ns u v\n0.0 1.5 10.0\n";
    struct Case {
        const char* name;
        std::string rows;
        int kept;
        int64_t line;
    } cases[] = {
        {"short", "1.0 2.5\n2.0 3.5 12.0\n3.0 4.5 13.0\n", 1, 5},
        {"long", "1.0 2.5 11.0 9.0\n2.0 3.5 12.0\n", 1, 5},
        {"time only", "1.0\n2.0 3.5 12.0\n", 1, 5},
        {"short last row without line end", "1.0 2.5 11.0\n2.0 3.5", 2, 6},
        {"blank lines and trailing blanks are no values", "\n1.0 2.5 11.0   \n\n2.0 3.5 12.0\t\n", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load load(head + c.rows, true);
        ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
        EXPECT_EQ(load.Record().rowCount, c.kept);
        EXPECT_EQ(load.loader.StopLine(), c.line);
        // The times equal the row numbers, so a value shifted from one row into the next would
        // show here.
        for (int row = 0; row < load.Record().rowCount; ++row)
            EXPECT_FLOAT_EQ(load.Record().At(row, 0), float(row));
    }
    Load longFirst(head.substr(0, head.rfind("0.0")) + "0.0 1.5 10.0 7.0\n1.0 2.5 11.0\n", true);
    // When the very first row has too many values there is nothing to keep, so the load fails as
    // having no data instead of succeeding with zero rows.
    EXPECT_FALSE(longFirst.ok);
    EXPECT_EQ(longFirst.loader.GetFailure().code, 409);
}

TEST(TimeDataLoader, InvalidPointsAskOnceAndTakeThePreviousValue) {
    const std::string file = "\nTime P T\ns psia degC\n"
                             "0.0 1.5 10.0\n"
                             "1.0 2.5x 11.0\n"
                             "2.0 3.5 ?\n"
                             "3.0 4.5 13.0\n";
    Load yes(file, true, true);
    ASSERT_TRUE(yes.ok);
    // The file has two invalid points, in different rows and columns, but one answer covers them
    // both.
    EXPECT_EQ(yes.asked, 1);
    // Only the bad value is replaced, by the one above it in its column: 2.5x becomes 1.5 while
    // the 11.0 beside it stays, and the ? a row later takes that 11.
    ExpectValues(yes.Column(1), {1.5f, 1.5f, 3.5f, 4.5f});
    ExpectValues(yes.Column(2), {10, 11, 11, 13});

    Load no(file, true, false);
    EXPECT_FALSE(no.ok);
    EXPECT_EQ(no.asked, 1);
    EXPECT_EQ(no.loader.GetFailure().code, 410);
    // Declining must not leave behind the rows read before the question.
    EXPECT_TRUE(no.Record().matrix.empty());
}

TEST(TimeDataLoader, RowsColumnsAndNumberFormats) {
    // Samples and Date columns: their 40 characters of every row are skipped.
    const std::string dated = "\nSamples Date Time Press\n"
                              "                                        hr psia\n"
                              "         1     2019/03/15 10:20:30.500  0.5 14.5\n"
                              "         2     2019/03/15 10:20:31.500  1.0 15.5\n";
    Load samples(dated, true);
    ASSERT_TRUE(samples.ok) << samples.loader.GetFailure().code;
    EXPECT_EQ(samples.loader.RowSkipBytes(), 40);
    // Time and Press are left: the two leading columns are not channels.
    EXPECT_EQ(samples.Record().columnCount, 2);
    // Hours become seconds: 0.5 * 3600 = 1800.
    ExpectValues(samples.Column(0), {1800, 3600});

    // Decimal commas; a complete last row without a line end is kept; a row
    // the file ends inside is not.
    Load comma("\nTime P\nsecs bar\n0 1,25\n1 2,5\n2 3,75", true);
    ASSERT_TRUE(comma.ok);
    // Commas in the numbers give this locale name, where the file with decimal points gave
    // English.
    EXPECT_EQ(comma.Record().localeName, "esp");
    EXPECT_EQ(comma.Record().decimals[0], 2);
    ExpectValues(comma.Column(1), {1.25f, 2.5f, 3.75f});
    Load cut("\nTime P T\nsecs bar degC\n0 1.5 2.5\n1 2.5", true);
    ASSERT_TRUE(cut.ok);
    // The second row has its time and pressure but ends before the temperature.
    EXPECT_EQ(cut.Record().rowCount, 1);

    // Times that fall back are noted, so the row search does not gallop.
    Load unordered("\nTime P\nsecs bar\n0 1.0\n5 2.0\n3 3.0\n", true);
    ASSERT_TRUE(unordered.ok);
    EXPECT_FALSE(unordered.Record().timesNonDecreasing);
    // The window ends at the largest time, 5, and not at the 3 of the last row.
    EXPECT_EQ(unordered.loader.TimeSpan().end, 5);

    // One row: a window half a second either side, and no row to search.
    Load single("\nTime P\nsecs bar\n7.0 1.0\n", true);
    ASSERT_TRUE(single.ok);
    // With a single time, start and end would coincide and the window would have no length.
    EXPECT_EQ(single.loader.TimeSpan().start, 6.5f);
    EXPECT_EQ(single.loader.TimeSpan().end, 7.5f);
    // With no pair of rows to interpolate between, the query returns -1 and not the value 1.0 of
    // the one row.
    EXPECT_FLOAT_EQ(ValueAtTime(single.Record(), 7, 1), -1);
}

TEST(TimeDataLoader, ChannelsNamedForTheirKind) {
    Load load("\nTime Press T1 T2 HVolt Misc RAcelZ\n"
              "s kPa degF Kelvin V x g\n"
              "0.0 100.0 32.0 273.15 12.0 1.0 1.0\n"
              "1.0 200.0 212.0 323.15 13.0 2.0 1.0\n",
              true);
    ASSERT_TRUE(load.ok) << load.loader.GetFailure().code;
    ExpectValues(load.Column(1), {1, 2}); // kPa to bar
    // 32 and 212 degF are 0 and 100 degC; in the next column 273.15 and 323.15 Kelvin are 0 and
    // 50.
    ExpectValues(load.Column(2), {0, 100});
    ExpectValues(load.Column(3), {0, 50});
    // Two temperature channels share one range.
    EXPECT_FLOAT_EQ(load.axis.commonTempMin, 0);
    // The shared range covers both channels, 0 to 100 and 0 to 50, and carries no margin.
    EXPECT_FLOAT_EQ(load.axis.commonTempMax, 100);
    EXPECT_EQ(load.axis.channelLabels[2], "T2 [degC]");
    EXPECT_EQ(load.axis.hidden[3], 1);
    // Misc, with its unit x, is channel 4 and gets colour 0.
    EXPECT_EQ(load.axis.channelColor[4], 0u);
    EXPECT_EQ(load.loader.AccelZChannel(), 5);
    // Of the two temperature channels, the first is the one reported.
    EXPECT_EQ(load.loader.TemperatureChannel(), 1);
}

TEST(TimeDataLoader, RowOffsetsStayBoundedOnLongFiles) {
    std::string file = "\nTime P\nsecs bar\n";
    // At 5000 rows an entry, 320010 rows would take 65 entries, one more than 64.
    const int rows = 64 * 5000 + 10;
    file.reserve(size_t(rows) * 12);
    for (int r = 0; r < rows; ++r)
        file += std::to_string(r) + " 1.5\n";
    Load load(file, true);
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.Record().rowCount, rows);
    EXPECT_EQ(load.Record().rowsPerOffset, 10000);
    // The stride of 10000 gives entries for rows 0, 10000 and so on up to 320000, which makes 33.
    EXPECT_EQ(load.Record().rowOffsets.size(), 33u);
    // Every entry is the start of its row.
    const std::string_view text = load.loader.Scanner().Text();
    for (size_t i = 0; i < load.Record().rowOffsets.size(); ++i) {
        const int64_t offset = load.Record().rowOffsets[i];
        // An offset may point at the line end or blanks ahead of its row, so these are passed over
        // first.
        const size_t lineStart = text.find_first_not_of(" \n", size_t(offset));
        // The file writes the row number as the time, so entry i must lead to the number i *
        // 10000; stol stops at the blank behind it.
        EXPECT_EQ(std::stol(std::string(text.substr(lineStart, 8))), long(i * 10000)) << i;
    }
}

} // namespace

namespace {

// Reading in parts at once must give what reading row by row gives, and
// fall back to it whenever the parts cannot.
TEST(TimeDataLoader, PartsReadAtOnceGiveTheRowsReadOneByOne) {
    std::string clean = "\nTime P T\nsecs bar degC\n";
    // The time starts again at 0.5 in row 7000, so timesNonDecreasing must come out false, in
    // parts as in single rows.
    for (int r = 0; r < 12000; ++r)
        clean += std::to_string(r % 7000) + ".5 " + std::to_string(r % 13) + ".25\t" + std::to_string(-r) +
                 ".125 \n";
    // The halves are cut at a byte, not at a line end, so a piece put between them may join the
    // row it falls in. Both ways of reading must still agree on the result.
    const std::string middle = clean.substr(0, clean.size() / 2);
    const std::string tail = clean.substr(clean.size() / 2);
    // Right after the row that completes the first stride of the row index.
    size_t stride = 0;
    // The three header lines come before the rows, so this ends just behind the line end of row
    // number kFirstRowsPerOffset.
    for (int line = 0; line < 3 + TimeDataLoader::kFirstRowsPerOffset; ++line)
        stride = clean.find('\n', stride) + 1;
    // Dropping two characters removes the blank and the line end, which leaves a whole last row.
    // Dropping twelve removes "-11999.125 " and the line end, which leaves that row one value
    // short.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"clean", clean},
        {"no last line end", clean.substr(0, clean.size() - 2)},
        {"cut last row", clean.substr(0, clean.size() - 12)},
        {"invalid point", middle + "1.0 2.0x 3.0\n" + tail},
        {"invalid point after a stride", clean.substr(0, stride) + "1.0 2.0x 3.0\n" + clean.substr(stride)},
        {"row over two lines", middle + "1.0 2.0\n3.0\n" + tail},
        {"blank lines", middle + "\n\n  \n" + tail},
    };
    const size_t saved = TimeDataLoader::s_parallelBytes;
    // One part, and as many as on a large machine, whatever this one offers.
    for (const unsigned threads : {1u, 5u})
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(threads) + " parts");
            TimeDataLoader::s_threads = threads;
            // A threshold of 0 sends any file to the reading in parts; the largest size_t below
            // keeps it row by row, which gives the reference.
            TimeDataLoader::s_parallelBytes = 0;
            Load parts(bytes, true);
            TimeDataLoader::s_parallelBytes = size_t(-1);
            Load rows(bytes, true);
            ASSERT_EQ(parts.ok, rows.ok);
            EXPECT_EQ(parts.asked, rows.asked);
            // After a failure on both sides there are no rows to compare.
            if (!rows.ok)
                continue;
            EXPECT_EQ(parts.Record().rowCount, rows.Record().rowCount);
            // Compared without a tolerance: the same text must give the same floats whichever way
            // it is read.
            EXPECT_EQ(parts.Record().matrix, rows.Record().matrix);
            EXPECT_EQ(parts.Record().rowOffsets, rows.Record().rowOffsets);
            EXPECT_EQ(parts.Record().rowsPerOffset, rows.Record().rowsPerOffset);
            EXPECT_EQ(parts.Record().timesNonDecreasing, rows.Record().timesNonDecreasing);
            EXPECT_EQ(parts.loader.TimeSpan(), rows.loader.TimeSpan());
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(parts.axis.scaleMin[c], rows.axis.scaleMin[c]);
                EXPECT_EQ(parts.axis.scaleMax[c], rows.axis.scaleMax[c]);
            }
        }
    TimeDataLoader::s_parallelBytes = saved;
    TimeDataLoader::s_threads = 0;
}

} // namespace

namespace {

// A file read from disk lets the text of its rows go as they are read (the
// text and the matrix are never held whole at once): what it loads is what
// the same bytes load in memory, in parts or row by row, also where the
// parts give way and the file is read again, and the stop line is counted
// across the text let go.
TEST(TimeDataLoader, FileLetsItsRowsTextGoAndLoadsTheSame) {
    std::string clean = "\r\nTime P T\r\nsecs bar degC\r\n";
    for (int r = 0; r < 400000; ++r)
        clean +=
            std::to_string(r) + ".5 " + std::to_string(r % 13) + ".25\t" + std::to_string(-r) + ".125\r\n";
    // The search runs backwards from nine tenths of the text to a line end, so the inserted row
    // starts a line of its own. By then much of the text has been let go, which is what makes the
    // late fault a test of reading again.
    const size_t cut = clean.rfind('\n', clean.size() * 9 / 10) + 1;
    const std::vector<std::pair<const char*, std::string>> files = {
        {"clean", clean},
        {"invalid point late", clean.substr(0, cut) + "1.0 2.0x 3.0\r\n" + clean.substr(cut)},
        {"short row late", clean.substr(0, cut) + "1.0 2.0\r\n" + clean.substr(cut)},
    };
    // Several units of the text let go on the way (2 MB each).
    ASSERT_GT(clean.size(), size_t(8) << 20);
    TempDir dir;
    const std::string path = dir.File("run.txt");
    const size_t savedBytes = TimeDataLoader::s_parallelBytes;
    const int64_t savedUnit = TimeDataLoader::s_releaseUnit;
    TimeDataLoader::s_releaseUnit = int64_t(2) << 20;
    for (const auto& [name, bytes] : files) {
        WriteBytes(path, bytes);
        for (const size_t parallelBytes : {size_t(0), size_t(-1)}) {
            SCOPED_TRACE(std::string(name) + (parallelBytes == 0 ? ", in parts" : ", row by row"));
            TimeDataLoader::s_parallelBytes = parallelBytes;
            // Two parts of over two units each: each lets some text go.
            TimeDataLoader::s_threads = 2;
            // The reference: the same bytes under the same settings, without a file behind them.
            Load memory(bytes, true);
            // Load opens bytes in memory, so the loader that reads from disk is driven by hand,
            // with a callback that also says yes.
            TimeDataLoader disk(true);
            PlotState axis;
            int asked = 0;
            ASSERT_TRUE(disk.Open(path));
            const bool ok = disk.LoadAll(axis, [&asked] {
                ++asked;
                return true;
            });
            ASSERT_EQ(ok, memory.ok);
            // The short row is no failure either: the rows ahead of it are kept and the stop line
            // says where they end.
            ASSERT_TRUE(ok);
            EXPECT_EQ(asked, memory.asked);
            EXPECT_EQ(disk.Record().rowCount, memory.Record().rowCount);
            EXPECT_TRUE(disk.Record().matrix == memory.Record().matrix);
            EXPECT_EQ(disk.Record().rowOffsets, memory.Record().rowOffsets);
            EXPECT_EQ(disk.StopLine(), memory.loader.StopLine());
            EXPECT_EQ(disk.TimeSpan().end, memory.loader.TimeSpan().end);
            EXPECT_EQ(axis.scaleMin[1], memory.axis.scaleMin[1]);
            // No text is held once the rows are in.
            EXPECT_EQ(disk.Scanner().Size(), 0);
        }
    }
    TimeDataLoader::s_parallelBytes = savedBytes;
    TimeDataLoader::s_releaseUnit = savedUnit;
    TimeDataLoader::s_threads = 0;
    // The comparisons above show that disk and memory agree; this pins the number itself. The
    // short row starts at cut, so its line is the line ends before cut plus one.
    EXPECT_EQ(Load(files[2].second, true).loader.StopLine(),
              int64_t(std::count(files[2].second.begin(), files[2].second.begin() + cut, '\n')) + 1);
}

} // namespace
