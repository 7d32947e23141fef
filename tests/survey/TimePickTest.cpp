/*
 * Sends time picks to the survey's OnTimeSelected and checks the text that the station table's
 * cells hold afterwards. A test fills a log, adds stations, then picks one time after another, so
 * later expectations rest on the cells that earlier picks left. A station is a pair of rows, rotor
 * position A above B. Columns 1 and 2 take an interval's start and end, and column 9 shows its
 * position.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"

#include "toolmodel/UnitTables.h"
namespace {

using Pick = VornSurvey::TimePick;

// Carries the time as text and leaves the date and clock members at their defaults; ok false
// stands for a cancelled pick.
Pick ValuePick(int row, int column, const std::string& text, bool ok = true) {
    Pick p;
    p.ok = ok;
    p.targetRow = row;
    p.targetColumn = column;
    p.valueText = text;
    return p;
}

// A still log at rotor position A for 200 s, B after.
struct PickFixture : SurveyFixture {
    PickFixture() {
        // Column 12 is the rotor angle, half a degree off 0 and 180, so a position has to be found
        // by nearness, not equality.
        Fill(300, [](double t, int c) { return c == 12 ? (t < 200 ? 0.5f : 179.5f) : 0.0f; });
    }
};

TEST(TimePick, StartAfterTheEndTakesTheEndAndCancelLeavesTheCell) {
    PickFixture f;
    const int a = f.AddStation(10, 20);
    f.survey->OnTimeSelected(ValuePick(a, 1, "30", false));
    EXPECT_EQ(f.Text(a, 1), "10.00");
    // 30 lies past the end of 20, so the start is held at 20.
    f.survey->OnTimeSelected(ValuePick(a, 1, "30"));
    EXPECT_EQ(f.Text(a, 1), "20.00");
    // The end is held likewise: 5 lies before the start that the previous pick left at 20.
    f.survey->OnTimeSelected(ValuePick(a, 2, "5"));
    EXPECT_EQ(f.Text(a, 2), "20.00");
    // Past the data: the last sample time.
    f.survey->OnTimeSelected(ValuePick(a, 2, "900"));
    EXPECT_EQ(f.Text(a, 2), "300.00");
    // Not a number: the cell is emptied.
    f.survey->OnTimeSelected(ValuePick(a, 2, "x"));
    EXPECT_EQ(f.Text(a, 2), "");
}

TEST(TimePick, AutomaticEndOnlyForASteadyIntervalOverSixSeconds) {
    PickFixture f;
    const int a = f.AddStation();
    f.survey->OnTimeSelected(ValuePick(a, 1, "10"));
    EXPECT_EQ(f.Text(a, 1), "10.00");
    EXPECT_EQ(f.Text(a, 2), "300.00"); // the search ran into the end of the log
    EXPECT_EQ(f.Text(a, 9), "A");
    const int b = f.AddStation();
    // From 295 only 5 s of log remain, less than six, so the end stays empty.
    f.survey->OnTimeSelected(ValuePick(b + 1, 1, "295"));
    EXPECT_EQ(f.Text(b + 1, 1), "295.00");
    EXPECT_EQ(f.Text(b + 1, 2), "");
}

TEST(TimePick, AnIntervalGoesToTheRowOfItsRotorPosition) {
    PickFixture f;
    const int a = f.AddStation(-1, -1, -1, 30);
    const int next = f.AddStation(100, 110);
    // An A interval picked into a B row whose A row is free.
    f.survey->OnTimeSelected(ValuePick(a + 1, 1, "10"));
    EXPECT_EQ(f.Text(a, 1), "10.00");
    EXPECT_EQ(f.Text(a, 2), "30.00");
    EXPECT_EQ(f.Text(a + 1, 1), "");
    EXPECT_EQ(f.Text(a, 10), "10.00");
    // Column 10 reads the pair's span, its start in the A row and its end in the B row.
    EXPECT_EQ(f.Text(a + 1, 10), "30.00");
    // Again, with the A row taken: into a new pair right after this one.
    f.Put(a + 1, 2, 60);
    f.survey->OnTimeSelected(ValuePick(a + 1, 1, "40"));
    EXPECT_EQ(f.table.StationCount(), 3);
    EXPECT_EQ(f.Text(a, 1), "10.00");
    // The new pair takes over the index next, which pushes the 100 to 110 station down two rows.
    EXPECT_EQ(f.Text(next, 1), "40.00");
    EXPECT_EQ(f.Text(next, 2), "60.00");
    EXPECT_EQ(f.Text(next + 2, 1), "100.00");
    // A B interval picked into an A row goes to the B row.
    const int c = f.AddStation(-1, 250);
    // 210 to 250 lies after the rotor change at 200 s.
    f.survey->OnTimeSelected(ValuePick(c, 1, "210"));
    EXPECT_EQ(f.Text(c + 1, 1), "210.00");
    EXPECT_EQ(f.Text(c + 1, 9), "B");
    EXPECT_EQ(f.Text(c, 1), "");
}

TEST(TimePick, AnIntervalWhoseRowIsTakenStaysWhereItWasPickedWhenTheTableIsFull) {
    PickFixture f;
    const int a = f.AddStation(10, 20);
    while (f.table.StationCount() < VornStationTable::kMaxStations)
        f.table.AddStationPair();
    f.Put(a + 1, 2, 60);
    // The rotor is at A from 40 to 60, but the A row holds 10 to 20 and no pair can be added.
    f.survey->OnTimeSelected(ValuePick(a + 1, 1, "40"));
    EXPECT_EQ(f.table.StationCount(), VornStationTable::kMaxStations);
    EXPECT_EQ(f.host.sink.Count(VornStationTable::kTableFullCode), 1);
    EXPECT_EQ(f.Text(a, 1), "10.00");
    EXPECT_EQ(f.Text(a + 1, 1), "40.00");
    EXPECT_EQ(f.Text(a + 1, 2), "60.00");
}

TEST(TimePick, APickInTheLastPairAddsAPairUnlessTheTableIsFull) {
    PickFixture f;
    f.survey->OnTimeSelected(ValuePick(3, 10, "50"));
    EXPECT_EQ(f.table.Rows(), 6);
    EXPECT_EQ(f.Text(3, 10), "50.00");
    EXPECT_EQ(f.Text(4, 0), "2");
    while (f.table.StationCount() < VornStationTable::kMaxStations)
        f.table.AddStationPair();
    const int rows = f.table.Rows();
    // This is the A row of the last pair; with no room for another pair the pick is dropped and
    // the message posted.
    f.survey->OnTimeSelected(ValuePick(rows - 2, 10, "50"));
    EXPECT_EQ(f.table.Rows(), rows);
    EXPECT_EQ(f.Text(rows - 2, 10), "");
    EXPECT_EQ(f.host.sink.Count(VornStationTable::kTableFullCode), 1);
}

TEST(TimePick, ClockAndDateDisplaysReadTheirOwnPicks) {
    PickFixture f;
    f.survey->m_bTimeFormatCheck = true;
    const int a = f.AddStation();
    f.survey->OnTimeSelected(ValuePick(a, 10, "00:01:05.50"));
    EXPECT_EQ(f.Text(a, 10), "00:01:05.50");
    SurveyFixture d;
    d.Fill(300, [](double, int) { return 0.0f; });
    d.host.units = DisplayUnits::FromMask(UNITS_ABSOLUTE_TIME);
    // The log starts at 10:20:30, so the pick of 10:22:00 below falls 90 s into it.
    d.survey->m_time.logStart = CTime(2021, 6, 15, 10, 20, 30);
    const int b = d.AddStation();
    Pick p;
    p.ok = true;
    p.targetRow = b;
    p.targetColumn = 10;
    p.date = CTime(2021, 6, 15, 0, 0, 0);
    p.hour = 10;
    p.minute = 22;
    p.second = 0;
    d.survey->OnTimeSelected(p);
    EXPECT_EQ(d.Text(b, 10), "15-06-21, 10:22:00.00");
}

} // namespace
