/*
 * Tests the rotor turn check, the latitude check and the prompt for an initial azimuth on stations
 * with known answers. The fixtures either compute the samples by formula and add the stations by
 * hand, or load a synthetic log whose stations are searched for. A test may then alter a row or a
 * setting before it runs the check, and reads the outcome from scripted message boxes, host
 * prompts or the table. In the tables built by hand, station k, counted from 0, has position A in
 * row 2 + 2k and position B in row 3 + 2k.
 */
#include <gtest/gtest.h>

#include "SurveyFixture.h"
#include "SyntheticSurvey.h"

#include "platform/ScriptedUiServices.h"

namespace surveycheckstest {

namespace {

using T = VornStationTable;
using Kind = ScriptedUiServices::Kind;

// Stations of a still tool: position A over [s + 10, s + 38.99] with the
// rotor at `rotorA`, the turn over [s + 39, s + 44] with the Z rate that
// integrates to `turn` degrees, position B over [s + 44.01, s + 73] at
// `rotorB`.
struct TurnStation {
    double turn;
    float rotorA;
    float rotorB;
};

struct TurnFixture : SurveyFixture {
    explicit TurnFixture(std::vector<TurnStation> stations) : list(std::move(stations)) {
        Fill(100.0 * double(list.size()), [this](double t, int c) -> float {
            // A time of exactly 100 * list.size() gives k == list.size(), so the test below keeps
            // that moment from reading past the list.
            const size_t k = size_t(t / 100.0);
            if (k >= list.size())
                return 0.0f;
            const double u = t - 100.0 * double(k);
            const TurnStation& s = list[k];
            // The 5.02 s run from A's end at 38.99 to B's start at 44.01, and 3600 makes the rate
            // degrees per hour: 180 degrees need about 129084. Changing the station times below
            // means changing this divisor too.
            if (c == 3)
                return u >= 39.0 && u <= 44.0 ? float(s.turn * 3600.0 / 5.02) : 0.0f;
            if (c == 12)
                return u < 39.0 ? s.rotorA : s.rotorB;
            return 20.0f;
        });
        for (size_t k = 0; k < list.size(); ++k) {
            const double s = 100.0 * double(k);
            AddStation(s + 10, s + 38.99, s + 44.01, s + 73);
        }
        AddStation();
    }
    std::vector<TurnStation> list;
    ScopedScriptedUi ui;
};

// The tolerance lies between the 5 degrees that pass and the 15 that fail. The swapped case moves
// the rotor by 0 - 180 = -180 against +180 from the gyro, so a comparison that wrapped at 360
// would miss it.
TEST(TurnDeviceCheck, RotorTurnAgainstTheZGyro) {
    const struct {
        TurnStation station;
        bool error;
    } cases[] = {
        {{180.0, 0.0f, 180.0f}, false},
        {{175.0, 0.0f, 180.0f}, false}, // 5 off
        {{165.0, 0.0f, 180.0f}, true},  // 15 off
        {{180.0, 180.0f, 0.0f}, true},  // positions swapped
    };
    for (const auto& c : cases) {
        TurnFixture f({c.station});
        EXPECT_EQ(f.survey->CheckTurnDevice(), c.error) << c.station.turn << " " << c.station.rotorA;
        const auto boxes = f.ui.RecordsOf(Kind::Message);
        ASSERT_EQ(boxes.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(boxes[0].caption, "Warning");
            EXPECT_EQ(boxes[0].text, "Turn Device Error, please check Pos0 and Pos180");
        }
    }
}

TEST(TurnDeviceCheck, OneBoxForTheFirstFailure) {
    TurnFixture f({{180.0, 0.0f, 180.0f}, {180.0, 180.0f, 0.0f}, {180.0, 180.0f, 0.0f}});
    EXPECT_TRUE(f.survey->CheckTurnDevice());
    EXPECT_EQ(f.ui.RecordsOf(Kind::Message).size(), 1u);
}

TEST(TurnDeviceCheck, PositionsFarApartAreNotChecked) {
    // The rotor moves half a turn while the gyro shows none, far beyond the 15 degrees that fail
    // above, so a false result can only come from the gap of 79.5 - 38.99 = 40.51 s.
    TurnFixture f({{0.0, 180.0f, 0.0f}});
    // B moved to 40 s after A: no turn check for the station.
    f.Put(3, T::kColStart, 79.5);
    f.Put(3, T::kColEnd, 99);
    EXPECT_FALSE(f.survey->CheckTurnDevice());
}

// A synthetic VORN-M survey loaded from its log, its stations found.
struct LoadedSurvey : SurveyFixture {
    explicit LoadedSurvey(const synthsurvey::SurveyPlan& plan) : s(synthsurvey::MakeSurvey(plan)) {
        SetSearchDefaults();
        LoadLog(folder.File("survey.BIN"), vornlog::Write(synthsurvey::VornMLog(s)));
    }
    bingen::TempFolder folder;
    synthsurvey::SyntheticSurvey s;
    ScopedScriptedUi ui;
};

TEST(LatitudeCheck, WarnsWithTheInferredLatitude) {
    LoadedSurvey f(synthsurvey::DefaultPlan(12));
    EXPECT_FALSE(f.survey->CheckTurnDevice());
    f.survey->CheckLatitude();
    EXPECT_TRUE(f.ui.RecordsOf(Kind::Message).empty());

    f.survey->Kestrin().SetLatitud(43.0);
    f.survey->CheckLatitude();
    const auto boxes = f.ui.RecordsOf(Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    const std::string head = "Please check the Well Latitude. \nStations are consistent with a Latitude of ";
    // Must stop the test on a mismatch, because substr below throws when the text is shorter than
    // the head.
    ASSERT_EQ(boxes[0].text.substr(0, head.size()), head);
    EXPECT_NEAR(numbers::ParseDouble(boxes[0].text.substr(head.size())), 48.0, 1.0);
    EXPECT_NE(boxes[0].text.find("degrees +/-1degrees"), std::string::npos);
}

TEST(LatitudeCheck, FourVornMStationsNeverWarn) {
    LoadedSurvey f(synthsurvey::DefaultPlan(4));
    // Without this count, a search that found no stations would also stay silent and pass.
    ASSERT_EQ(f.table.StationCount(), 4);
    f.survey->Kestrin().SetLatitud(20.0);
    f.survey->CheckLatitude();
    EXPECT_TRUE(f.ui.RecordsOf(Kind::Message).empty());
}

// Three complete stations, all OUT, at the given B-row depths.
struct ShallowFixture : SurveyFixture {
    explicit ShallowFixture(std::vector<std::string> depths) {
        // The rotor flips at 50 s of each hundred, between A's end at 40 and B's start at 60. The
        // 400 s have room for four stations at most.
        Fill(400, [](double t, int c) { return c == 12 ? (long(t) % 100 < 50 ? 0.0f : 180.0f) : 1.0f; });
        for (size_t k = 0; k < depths.size(); ++k) {
            const double s = 100.0 * double(k);
            const int a = AddStation(s + 10, s + 40, s + 60, s + 90);
            table.SetText(a + 1, T::kColDepth, depths[k]);
            table.SetText(a + 1, T::kColQuality, "OUT");
        }
        AddStation();
    }
};

// The limit is strict: 14.99 is marked while 15 is not, and a depth that is no number leaves its
// station unmarked.
TEST(InitialAzimuth, MarksTheStationsAboveFifteen) {
    ShallowFixture f({"14.99", "15", "abc"});
    f.host.prompts.initialAzimuth = 42.5;
    f.survey->AskInitialAzimuth();
    EXPECT_EQ(f.host.prompts.initialAsked, 1);
    EXPECT_EQ(f.host.prompts.captions.back(), "Initial Acimut Required [deg]");
    EXPECT_TRUE(f.survey->m_bReferentialAnalysis);
    EXPECT_TRUE(f.table.IsRefStation(0));
    EXPECT_EQ(f.table.RefAzimuth(0), 42.5f);
    EXPECT_EQ(f.Text(3, T::kColQuality), "REF");
    EXPECT_FALSE(f.table.IsRefStation(1));
    EXPECT_FALSE(f.table.IsRefStation(2));
}

TEST(InitialAzimuth, NotAskedAtFifteenOrWithAGoodStation) {
    ShallowFixture deep({"15", "20"});
    deep.survey->AskInitialAzimuth();
    EXPECT_EQ(deep.host.prompts.initialAsked, 0);
    EXPECT_FALSE(deep.survey->m_bReferentialAnalysis);

    ShallowFixture good({"3", "20"});
    // Row 5 is the second station's B row, so one good station anywhere suppresses the prompt,
    // even with the first at depth 3.
    good.table.SetText(5, T::kColQuality, "OK");
    good.survey->AskInitialAzimuth();
    EXPECT_EQ(good.host.prompts.initialAsked, 0);
    EXPECT_FALSE(good.table.IsRefStation(0));
}

} // namespace

} // namespace surveycheckstest
