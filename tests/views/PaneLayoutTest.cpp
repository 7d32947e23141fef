// How the time plot's pane shares its room: the job header band's height
// and rows, and the legend's texts when the whole titles do not fit.
#include "views/PaneLayout.h"

#include "tests/support/PlotTextChecks.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using panelayout::HeaderEntry;

// Seven pixels a character, the ellipsis one character.
double FixedWidth(const std::string& text) {
    return 7.0 * static_cast<double>(QString::fromStdString(text).size());
}

std::vector<panelayout::LegendName> Names(const std::vector<std::pair<std::string, std::string>>& labels) {
    std::vector<panelayout::LegendName> names;
    for (const auto& [name, unit] : labels)
        names.push_back({name + " [" + unit + "] ", name});
    return names;
}

// The channels of a DALK job: four collar locators and their sum, three
// temperatures, two supply voltages.
const std::vector<std::pair<std::string, std::string>> kDalk = {
    {"GR", "GAPI"},    {"GRTemp", "degC"}, {"GR-5V", "Volt"}, {"PT100", "degC"},
    {"PTemp", "degC"}, {"Press", "psia"},  {"HU-5V", "Volt"}, {"CCL1", "MOHM"},
    {"CCL2", "MOHM"},  {"CCL3", "MOHM"},   {"CCL4", "MOHM"},  {"CCL", "MOHM"},
    {"HVolt", "Volt"}, {"HCurr", "mA"},    {"Temp", "degC"},  {"BVolt", "Volt"}};

QString Faults(const std::vector<panelayout::LegendName>& names, const std::vector<std::string>& shown) {
    std::vector<QString> rows, titles, plain;
    for (size_t i = 0; i < names.size(); ++i) {
        rows.push_back(QString::fromStdString(shown[i]));
        titles.push_back(QString::fromStdString(names[i].title));
        plain.push_back(QString::fromStdString(names[i].name));
    }
    return legendchecks::Faults(rows, titles, plain);
}

TEST(PaneLayoutTest, LegendRowsTellTheChannelsApartInEveryWidth) {
    const std::vector<panelayout::LegendName> names = Names(kDalk);
    // From room for every whole title down to three characters a row.
    for (const int characters : {14, 8, 5, 4, 3}) {
        SCOPED_TRACE(std::to_string(characters) + " characters");
        const double width = 7.0 * characters;
        const std::vector<std::string> shown = panelayout::LegendTexts(names, width, FixedWidth);
        ASSERT_EQ(shown.size(), names.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_LE(FixedWidth(shown[i]), width) << shown[i];
        const QString faults = Faults(names, shown);
        EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
        if (characters == 14) {
            for (size_t i = 0; i < shown.size(); ++i)
                EXPECT_EQ(shown[i], names[i].title);
        }
    }
    // Names where the titles do not fit; the collar locators keep their
    // numbers when even the names do not.
    const std::vector<std::string> eight = panelayout::LegendTexts(names, 7.0 * 8, FixedWidth);
    EXPECT_EQ(eight[0], "GR");
    EXPECT_EQ(eight[7], "CCL1");
    const std::vector<std::string> three = panelayout::LegendTexts(names, 7.0 * 3, FixedWidth);
    EXPECT_EQ(three[7], "C\u20261");
    EXPECT_EQ(three[10], "C\u20264");
    EXPECT_EQ(three[11], "CCL");
}

TEST(PaneLayoutTest, ChannelsOfOneNameKeepTheirUnits) {
    const std::vector<panelayout::LegendName> names =
        Names({{"Temp", "degC"}, {"Temp", "Volt"}, {"GR", "GAPI"}});
    const std::vector<std::string> shown = panelayout::LegendTexts(names, 7.0 * 8, FixedWidth);
    const QString faults = Faults(names, shown);
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
    EXPECT_NE(shown[0].find("C]"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("t]"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[2], "GR");
}

TEST(PaneLayoutTest, ALongLabelIsShortenedToItsRoom) {
    const std::string longName = "Pressure" + std::string(400, 'x') + "Gauge2";
    const std::vector<panelayout::LegendName> names = Names({{longName, "psia"}, {"Pressure1", "psia"}});
    const std::vector<std::string> shown = panelayout::LegendTexts(names, 7.0 * 12, FixedWidth);
    EXPECT_EQ(shown[0], "Pressu\u2026auge2");
    EXPECT_EQ(shown[1], "Pressure1");
}

TEST(PaneLayoutTest, NoRoomAtAllStillShowsTheNamesFirstCharacter) {
    const std::vector<panelayout::LegendName> names = Names({{"GR", "GAPI"}, {"Press", "psia"}});
    const std::vector<std::string> shown = panelayout::LegendTexts(names, 0.0, FixedWidth);
    EXPECT_EQ(shown[0], "G\u2026");
    EXPECT_EQ(shown[1], "P\u2026");
}

TEST(PaneLayoutTest, HeaderBandLeavesThePlotHalfThePane) {
    // Rows 18 pixels apart under a top of 10.
    const auto rowsHeight = [](int rows) { return 10 + 18 * rows; };
    struct Case {
        int pane, margins, standard;
        int height, rows;
    };
    const Case cases[] = {
        {600, 90, 120, 120, 5}, // room to spare: the standard band
        {300, 70, 100, 64, 3},  // 80 left for the band: three rows
        {240, 70, 100, 48, 2},  // 50 left: two rows, a fifth of the pane high
        {200, 70, 100, 30, 1},  // 30 left: one row
        {150, 70, 100, 28, 1},  // not even one row leaves half: one row all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        const panelayout::HeaderBand band =
            panelayout::ScreenHeaderBand(c.pane, c.margins, c.standard, rowsHeight);
        EXPECT_EQ(band.height, c.height);
        EXPECT_EQ(band.rows, c.rows);
        if (c.pane > 150) {
            EXPECT_GE(2 * (c.pane - c.margins - band.height), c.pane);
        }
    }
}

// The band's columns share its width: whole where all fit, the room left
// spread; else the dates first and the descriptive columns cut down to one
// common width; else evenly.
TEST(PaneLayoutTest, HeaderColumnsGiveTheirDatesTheirWidthFirst) {
    using Need = panelayout::HeaderColumnNeed;
    struct Case {
        const char* name;
        std::vector<Need> needs;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"all whole, 10 to spare", {{100, 0}, {150, 150}, {50, 0}}, 310, {104, 153, 53}},
        {"dates whole, the others level",
         {{300, 0}, {200, 150}, {100, 0}, {180, 180}},
         600,
         {160, 160, 100, 180}},
        {"a date column wants more than its dates", {{300, 0}, {260, 150}}, 400, {200, 200}},
        {"the date column keeps its dates", {{300, 0}, {260, 250}}, 400, {150, 250}},
        {"a pixel the level cannot share", {{100, 0}, {100, 0}, {60, 60}}, 181, {61, 60, 60}},
        {"not even the dates fit", {{300, 0}, {200, 200}, {200, 200}}, 301, {101, 100, 100}},
        {"no room", {{10, 10}}, -5, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> widths = panelayout::HeaderColumnWidths(c.needs, c.room);
        EXPECT_EQ(widths, c.widths);
        int total = 0;
        for (const int width : widths)
            total += width;
        EXPECT_EQ(total, std::max(c.room, 0));
    }
    EXPECT_TRUE(panelayout::HeaderColumnWidths({}, 100).empty());
}

TEST(PaneLayoutTest, HeaderEntriesTakeMoreColumnsOfFewerRows) {
    for (int rows = 1; rows <= 5; ++rows) {
        SCOPED_TRACE(rows);
        const std::vector<panelayout::HeaderSlot> placed = panelayout::HeaderSlots(rows);
        ASSERT_EQ(placed.size(), 9u);
        std::set<std::pair<int, int>> taken;
        int comments = -1;
        for (size_t k = 0; k < placed.size(); ++k) {
            EXPECT_LT(placed[k].row, rows);
            EXPECT_LT(placed[k].column, panelayout::HeaderColumns(rows));
            EXPECT_TRUE(taken.insert({placed[k].column, placed[k].row}).second);
            if (placed[k].entry == HeaderEntry::Comments)
                comments = static_cast<int>(k);
        }
        // The second comment line follows the first.
        ASSERT_GE(comments, 0);
        const panelayout::HeaderSlot& firstLine = placed[size_t(comments)];
        const panelayout::HeaderSlot& secondLine = placed[size_t(comments) + 1];
        EXPECT_EQ(secondLine.entry, HeaderEntry::SecondComment);
        if (firstLine.row + 1 < rows) {
            EXPECT_EQ(secondLine.column, firstLine.column);
            EXPECT_EQ(secondLine.row, firstLine.row + 1);
        }
    }
    // Five rows: the two columns, the dates in the fifth row.
    const std::vector<panelayout::HeaderSlot> standard = panelayout::HeaderSlots(5);
    EXPECT_EQ(panelayout::HeaderColumns(5), 2);
    EXPECT_EQ(standard[4].entry, HeaderEntry::StartingDate);
    EXPECT_EQ(standard[4].row, 4);
    EXPECT_EQ(standard[8].entry, HeaderEntry::EndingDate);
    EXPECT_EQ(standard[8].column, 1);
    EXPECT_EQ(standard[8].row, 4);
    EXPECT_EQ(panelayout::HeaderColumns(2), 5);
}

} // namespace
