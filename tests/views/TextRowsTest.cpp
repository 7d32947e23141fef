// The text pane's rows at the cursor: the row chosen for a cursor time, the
// cells and lines of the two blocks, and where the plots put the marks.
#include "views/TextRows.h"
#include "tests/support/StoredUnits.h"

#include "platform/CTime.h"
#include "platform/Numbers.h"
#include "tests/support/RecordFixtures.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each inner vector is one row: the time comes first, then one value per channel.
void Fill(DataFileRecord& record, const std::vector<std::vector<float>>& rows) {
    testrecords::FillRows(record, rows);
}

// Seconds with Fahrenheit and psi. The factors make the expected cells easy to work out: 100 DegC
// gives 100 * 1.8 + 32 = 212, and 2 bar gives 2 * 14 = 28.
DisplayUnits Seconds() {
    DisplayUnits units;
    units.mask = UNITS_SECONDS;
    units.tempLabel = "degF";
    units.tempFactor = 1.8f;
    units.tempOffset = 32.0f;
    units.pressureLabel = "psi";
    units.pressureFactor = 14.0f;
    return units;
}

// The cursor is compared with the row time after the record's offset is added. With offset 100 the
// rows stand at 100, 110 and 120, so cursor 115 ties between rows 1 and 2 and goes to row 1, while
// 115.5 goes to row 2.
TEST(TextRowsTest, ChoosesTheNearestRowWithATieToTheEarlierOne) {
    DataFileRecord record;
    Fill(record, {{0, 1}, {10, 2}, {20, 3}});
    struct Case {
        float offset;
        double cursor;
        int row;
    };
    // With offset 0, cursor 5 is a tie and keeps row 0, and 5.001 already moves on to row 1.
    // Cursors far before or after the data stay on the first or last row.
    const Case cases[] = {
        {0, 5, 0},    {0, 5.001, 1}, {0, -3, 0},    {0, 99, 2},      {0, 10, 1},    {0, 20, 2},
        {0, 14.9, 1}, {0, 15, 1},    {0, 1e9, 2},   {0, -1e9, 0},    {100, 104, 0}, {100, 106, 1},
        {100, 5, 0},  {100, 125, 2}, {100, 115, 1}, {100, 115.5, 2},
    };
    for (const Case& c : cases) {
        record.timeOffset = c.offset;
        EXPECT_EQ(textrows::ChooseRow(record, c.cursor), c.row)
            << "offset " << c.offset << " cursor " << c.cursor;
    }
}

// An empty record has no row to give, so the answer is -1 and callers must expect it. A single row
// is chosen for any cursor, however far away.
TEST(TextRowsTest, ShortAndDegenerateRecordsPickARowWithoutFailing) {
    DataFileRecord record;
    EXPECT_EQ(textrows::ChooseRow(record, 1.0), -1);

    Fill(record, {{7, 1}});
    for (double cursor : {-5.0, 7.0, 1000.0})
        EXPECT_EQ(textrows::ChooseRow(record, cursor), 0) << cursor;

    // All rows at one time: no span to guess from.
    Fill(record, {{5, 1}, {5, 2}, {5, 3}});
    // At equal distance from every row, a cursor at or before the shared time takes the first row,
    // but one after it takes the last. The tie rule for distinct times does not carry over to this
    // case.
    EXPECT_EQ(textrows::ChooseRow(record, 5.0), 0);
    EXPECT_EQ(textrows::ChooseRow(record, 1.0), 0);
    EXPECT_EQ(textrows::ChooseRow(record, 9.0), 2);

    // First and last times that no longer match the rows still find the row.
    Fill(record, {{0, 1}, {10, 2}, {20, 3}});
    // The stored span is now zero although the rows still run from 0 to 20, so the answer has to
    // come from the row times: 12 is 2 away from row 1, and 16 is 4 away from row 2.
    record.firstTime = record.lastTime = 0.0f;
    EXPECT_EQ(textrows::ChooseRow(record, 12.0), 1);
    EXPECT_EQ(textrows::ChooseRow(record, 16.0), 2);
}

// Compares the choice with a plain search over all rows, at 400 random cursors for each setting of
// the ordering flag. The seed is fixed, so a failure can be repeated.
TEST(TextRowsTest, AgreesWithAFullScanOnUnevenSampling) {
    std::mt19937 random(24);
    std::uniform_real_distribution<float> step(0.01f, 3.0f);
    for (bool ordered : {true, false}) {
        std::vector<std::vector<float>> rows;
        float time = -40.0f;
        for (int i = 0; i < 500; ++i) {
            rows.push_back({time, float(i)});
            time += step(random);
        }
        DataFileRecord record;
        Fill(record, rows);
        // Only the flag changes between the two passes. The times rise in both, so the answers
        // must be the same whether or not the record claims to be ordered.
        record.timesNonDecreasing = ordered;
        record.timeOffset = 12.5f;
        // The offset moves the first row to -27.5, so cursors from -60 up to 40 past the final
        // time also probe beyond both ends of the data.
        std::uniform_real_distribution<double> cursor(-60.0, time + 40.0);
        for (int probe = 0; probe < 400; ++probe) {
            const double at = cursor(random);
            // The strict comparison below keeps the earlier row on a tie, which is the rule
            // ChooseRow has to follow.
            int best = 0;
            for (int r = 1; r < record.rowCount; ++r)
                if (std::abs(record.TimeAt(r) - at) < std::abs(record.TimeAt(best) - at))
                    best = r;
            ASSERT_EQ(textrows::ChooseRow(record, at), best) << "cursor " << at;
        }
    }
}

// Cells are compared as whole strings, because their padding is what lines the columns up. Plain
// times take 12 characters, clock times 20 and channel values 10.
TEST(TextRowsTest, CellsShowTheChosenUnits) {
    DisplayUnits units = Seconds();
    EXPECT_EQ(textrows::TimeCell(10.0, units, 0), "       10.00");
    units = DisplayUnits::FromMask(UNITS_MINUTES);
    EXPECT_EQ(textrows::TimeCell(90.0, units, 0), "      1.5000");
    units = DisplayUnits::FromMask(UNITS_HOURS);
    EXPECT_EQ(textrows::TimeCell(1800.0, units, 0), "    0.500000");
    // Only the mask is replaced here, so units.time still holds what the hours mask gave; the
    // absolute time bit has to win over it. The clock is the start plus the row's seconds, and
    // 86400 + 3600 rolls over to the next day.
    units.mask = UNITS_ABSOLUTE_TIME | UNITS_SECONDS;
    const int64_t start = CTime(2024, 3, 5, 14, 30, 0).GetTime();
    EXPECT_EQ(textrows::TimeCell(7.0, units, start), " 05-03-24, 14:30:07 ");
    EXPECT_EQ(textrows::TimeCell(86400.0 + 3600.0, units, start), " 06-03-24, 15:30:00 ");
    // The nearest second: a row a few milliseconds short of a second (as
    // the rows of a minutes file come out) shows that second.
    EXPECT_EQ(textrows::TimeCell(361.998, units, start), " 05-03-24, 14:36:02 ");
    // 362.4 s rounds to 362 s, which is 6 min 2 s after 14:30:00; 362.6 s rounds up to 363 s and
    // shows :03.
    EXPECT_EQ(textrows::TimeCell(362.4, units, start), " 05-03-24, 14:36:02 ");
    EXPECT_EQ(textrows::TimeCell(362.6, units, start), " 05-03-24, 14:36:03 ");

    units = Seconds();
    // The unit in the label's brackets decides the conversion. DegC and bar are converted, while
    // psia and g pass through unchanged; the number after the label sets the decimals.
    EXPECT_EQ(textrows::ValueCell(14.7f, "Press [psia] ", 2, units), "     14.70");
    EXPECT_EQ(textrows::ValueCell(100.0f, "PT100 [DegC] ", 1, units), "     212.0");
    EXPECT_EQ(textrows::ValueCell(2.0f, "Pres [bar] ", 0, units), "        28");
    EXPECT_EQ(textrows::ValueCell(-1.5f, "Accel [g] ", 3, units), "    -1.500");

    // Only a depth unit is converted: 100.5 m becomes 329.72 ft, but a tension in Lbs keeps its
    // number even with feet chosen.
    EXPECT_EQ(textrows::DepthCell(100.5f, "Depth [Meters]", g_depthUnits[0]), "      100.50");
    EXPECT_EQ(textrows::DepthCell(100.5f, "Depth [Meters]", g_depthUnits[1]), "      329.72");
    EXPECT_EQ(textrows::DepthCell(100.5f, "Tension [Lbs]", g_depthUnits[1]), "      100.50");
}

// Holds a time record of four rows and three channels and a depth record of two rows and two
// channels. Each channel's unit stands both in the record and in the axis label, so change the two
// together.
class TextBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(m_time, {{0, 14.7f, 100, 2}, {10, 15.0f, 101, 3}, {20, 15.5f, 102, 4}, {30, 16.0f, 103, 5}});
        m_time.timeName = "Time";
        m_time.channelName[0] = "Press";
        m_time.channelName[1] = "PT100";
        m_time.channelName[2] = "Pres2";
        m_time.channelUnit[0] = "psia";
        m_time.channelUnit[1] = "DegC";
        m_time.channelUnit[2] = "bar";
        m_time.decimals = {2, 1, 0};
        m_timeAxis.channelLabels = {"Press [psia] ", "PT100 [DegC] ", "Pres2 [bar] "};

        Fill(m_depth, {{0, 100.5f, 1.25f}, {10, 101.0f, 1.5f}});
        m_depth.timeName = "Time";
        m_depth.channelName[0] = "Depth";
        m_depth.channelName[1] = "Speed";
        m_depth.channelUnit[0] = "Meters";
        m_depth.channelUnit[1] = "Meters/min";
        m_depthAxis.channelLabels = {"Depth [Meters] ", "Speed [Meters/min] "};
    }
    // A block points at the fixture's record and axis and copies neither, so a later change to
    // m_timeAxis also shows through a block made earlier.
    textrows::Block TimeBlock() const { return {&m_time, &m_timeAxis, 3, false}; }
    textrows::Block DepthBlock() const { return {&m_depth, &m_depthAxis, 2, true}; }

    DataFileRecord m_time, m_depth;
    PlotState m_timeAxis, m_depthAxis;
};

TEST_F(TextBlockTest, TimeBlockLinesLeaveHiddenChannelsOutAndShowTheUserUnits) {
    const DisplayUnits units = Seconds();
    EXPECT_EQ(textrows::NamesLine(TimeBlock(), units), "        Time     Press     PT100     Pres2");
    EXPECT_EQ(textrows::UnitsLine(TimeBlock(), units), "         sec      psia      degF       psi");
    // Row 1 after conversion: 101 DegC is 101 * 1.8 + 32 = 213.8 and 3 bar is 3 * 14 = 42.
    EXPECT_EQ(textrows::RowLine(TimeBlock(), 1, units, 0), "       10.00     15.00     213.8        42");

    // Hiding a channel must take it out of the names, the units and the values alike, or the
    // columns would no longer match their headers.
    m_timeAxis.hidden[0] = 1;
    EXPECT_EQ(textrows::NamesLine(TimeBlock(), units), "        Time     PT100     Pres2");
    EXPECT_EQ(textrows::UnitsLine(TimeBlock(), units), "         sec      degF       psi");
    EXPECT_EQ(textrows::RowLine(TimeBlock(), 0, units, 0), "        0.00     212.0        28");

    // A channel count below the record's shows the first channels only.
    textrows::Block two = TimeBlock();
    two.channels = 1;
    // The block was made while channel 0 was hidden. It shows 14.70 again because it reads the
    // axis through its pointer.
    m_timeAxis.hidden[0] = 0;
    EXPECT_EQ(textrows::RowLine(two, 0, units, 0), "        0.00     14.70");
}

// All three lines must widen the time column to the same 20 characters, hence the comparison of
// their full lengths.
TEST_F(TextBlockTest, ClockTimeWidensTheTimeColumn) {
    DisplayUnits units = Seconds();
    units.mask |= UNITS_ABSOLUTE_TIME;
    const int64_t start = CTime(2024, 3, 5, 14, 30, 0).GetTime();
    const std::string names = textrows::NamesLine(TimeBlock(), units);
    const std::string header = textrows::UnitsLine(TimeBlock(), units);
    const std::string row = textrows::RowLine(TimeBlock(), 3, units, start);
    EXPECT_EQ(names.substr(0, 20), "               Time ");
    EXPECT_EQ(header.substr(0, 20), " DD-MM-YY  HH:MM:SS ");
    EXPECT_EQ(row.substr(0, 20), " 05-03-24, 14:30:30 ");
    EXPECT_EQ(names.size(), row.size());
    EXPECT_EQ(header.size(), row.size());
}

// The depth block is drawn right after the time block's last value: its
// clock must not run into that value, in any line of either block.
TEST_F(TextBlockTest, EveryCellOfAClockRowStandsApartFromItsNeighbours) {
    DisplayUnits units = Seconds();
    units.mask |= UNITS_ABSOLUTE_TIME;
    const int64_t start = CTime(2017, 12, 26, 20, 31, 12).GetTime();
    for (const textrows::Block& block : {TimeBlock(), DepthBlock()}) {
        for (const std::string& line : textrows::BlockLines(block, 0, units, start, 200)) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.front(), ' ') << "[" << line << "]";
        }
        const std::string row = textrows::RowLine(block, 0, units, start);
        // The 21st character is the first of the next cell. The clock ends in a blank of its own,
        // so two blanks part it from the value.
        EXPECT_EQ(row.substr(0, 21), " 26-12-17, 20:31:12  ") << row;
    }
}

// Every combination of the three time bits, and none: the time column
// shows the display time unit's label and its numbers.
TEST_F(TextBlockTest, TheTimeColumnShowsTheDisplayTimeUnit) {
    for (const int32_t mask : testunits::EveryTimeMask()) {
        SCOPED_TRACE(mask);
        const DisplayUnits units = DisplayUnits::FromMask(mask);
        const TimeUnit& unit = units.time;
        EXPECT_EQ(textrows::UnitsLine(DepthBlock(), units).substr(0, 12),
                  numbers::Format("%12s", unit.label));
        // Row 1 is at 10 s, so a unit of 60 s would show 10 / 60 = 0.1667 with four decimals.
        EXPECT_EQ(textrows::RowLine(DepthBlock(), 1, units, 0).substr(0, 12),
                  numbers::Format(" %11.*f", unit.decimals, 10.0 / double(unit.factor)));
    }
}

TEST_F(TextBlockTest, DepthBlockShowsFeetWhenChosen) {
    DisplayUnits units = Seconds();
    // Meters/min is ten characters long and would fill a ten-character column, yet a blank must
    // still part it from Meters.
    EXPECT_EQ(textrows::UnitsLine(DepthBlock(), units), "         sec    Meters Meters/min");
    EXPECT_EQ(textrows::RowLine(DepthBlock(), 0, units, 0), "        0.00      100.50        1.25");
    units = DisplayUnits::FromMask(UNITS_FEET, units);
    EXPECT_EQ(textrows::NamesLine(DepthBlock(), units), "        Time     Depth     Speed");
    EXPECT_EQ(textrows::UnitsLine(DepthBlock(), units), "         sec      Feet  Feet/min");
    // The speed follows the depth unit: 1.25 m/min is 4.10 ft/min.
    EXPECT_EQ(textrows::RowLine(DepthBlock(), 0, units, 0), "        0.00      329.72        4.10");
}

// Three lines come first: names, units and the cursor row. At height 75 the next row would stand
// at 55, which is not above 75 - 20, so three lines remain; at 76 it fits. A cursor row outside
// the record gives no lines at all.
TEST_F(TextBlockTest, RowsAfterTheCursorRowFillThePaneHeight) {
    const DisplayUnits units = Seconds();
    struct Case {
        int row;
        int height;
        size_t lines;
    };
    // Rows after the cursor row stand at 55, 70, 85, ... while above height - 20.
    const Case cases[] = {{0, 70, 3},   {0, 75, 3},   {0, 76, 4},   {0, 100, 5},  {0, 1000, 6},
                          {2, 1000, 4}, {3, 1000, 3}, {4, 1000, 0}, {-1, 1000, 0}};
    for (const Case& c : cases) {
        const auto lines = textrows::BlockLines(TimeBlock(), c.row, units, 0, c.height);
        ASSERT_EQ(lines.size(), c.lines) << "row " << c.row << " height " << c.height;
        if (c.lines > 0) {
            EXPECT_EQ(lines[textrows::kCursorLine], textrows::RowLine(TimeBlock(), c.row, units, 0));
            for (size_t i = 3; i < lines.size(); ++i)
                EXPECT_EQ(lines[i], textrows::RowLine(TimeBlock(), c.row + int(i) - 2, units, 0));
        }
    }
}

// A mark is a 10 by 10 square centred on its point, with y counted up from the plot's bottom. Time
// 15 gives x = 150 and value 50 gives y = 300 - 50 = 250, so the corner is at (145, 245).
TEST(TextRowsTest, MarksSitAtTheValueAndStayInsideThePlot) {
    const QRect plot(QPoint(0, 120), QPoint(300, 300));
    // Ten pixels a second, one pixel a unit from 0.
    EXPECT_EQ(textrows::MarkRect(plot, 0.0f, 10.0f, 15.0, 50.0f, 0.0f, 1.0f), QRect(145, 245, 10, 10));
    EXPECT_EQ(textrows::MarkRect(plot, 10.0f, 10.0f, 15.0, 60.0f, 10.0f, 2.0f), QRect(45, 195, 10, 10));
    // Outside the window or the range the mark rests on the plot's edge.
    EXPECT_EQ(textrows::MarkRect(plot, 0.0f, 10.0f, -5.0, -1e30f, 0.0f, 1.0f), QRect(-5, 295, 10, 10));
    // These positions are far beyond the range of int, so they have to be limited to the plot
    // before they are converted.
    EXPECT_EQ(textrows::MarkRect(plot, 0.0f, 10.0f, 1e12, 1e30f, 0.0f, 1.0f), QRect(295, 115, 10, 10));
    // A value that is not a number has no place on the plot, and a null rectangle says so.
    EXPECT_TRUE(textrows::MarkRect(plot, 0.0f, 10.0f, 15.0, std::nanf(""), 0.0f, 1.0f).isNull());

    // The results fit pane width times percentage over 10000, cut to a whole number: 850 * 150 /
    // 10000 = 12.75 gives 12. For width 99 the quotient is below one, and the result is held at 1.
    EXPECT_EQ(textrows::CharacterWidth(100, 800), 8);
    EXPECT_EQ(textrows::CharacterWidth(150, 850), 12);
    EXPECT_EQ(textrows::CharacterWidth(100, 99), 1);
    EXPECT_EQ(textrows::FontHeight(100), 16);
    EXPECT_EQ(textrows::FontHeight(150), 24);
}

} // namespace
