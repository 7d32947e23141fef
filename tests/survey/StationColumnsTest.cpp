// The station table's columns come from one description: the headers the
// table writes, the cells the grid merges, and widths that follow the texts
// each column shows and can show, in every time display.
#include "SurveyFixture.h"

#include "survey/StationColumns.h"
#include "toolmodel/UnitTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using T = VornStationTable;

// Seven pixels a character, a narrow one for the digit 1 and the blank: a
// font of uneven letters without a window; a cell keeps 8 pixels beside its
// text.
int Measure(std::string_view text) {
    int width = 0;
    for (char c : text)
        width += (c == '1' || c == ' ' || c == '.') ? 3 : 7;
    return width;
}
constexpr int kPadding = 8;
int CellWidth(std::string_view text) {
    return Measure(text) + kPadding;
}

struct Mode {
    const char* name;
    uint32_t mask;
    bool hms;
};
const Mode kModes[] = {
    {"seconds", UNITS_SECONDS, false},
    {"hours", UNITS_HOURS, false},
    {"hh:mm:ss", UNITS_SECONDS, true},
    {"date and clock", UNITS_SECONDS | UNITS_ABSOLUTE_TIME, false},
};

void SetMode(SurveyFixture& f, const Mode& mode) {
    f.host.units = DisplayUnits::FromMask(int32_t(mode.mask));
    f.survey->m_bTimeFormatCheck = mode.hms;
    f.table.SetupStationGrid();
}

TEST(StationColumns, TheTableWritesTheHeadersOfItsDescription) {
    static_assert(T::kColumns == int(kStationColumns.size()));
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        SurveyFixture f;
        SetMode(f, mode);
        for (int c = 0; c < T::kColumns; ++c) {
            const StationColumn& column = kStationColumns[size_t(c)];
            if (column.topFrom == StationHeading::Fixed) {
                EXPECT_EQ(f.Text(0, c), column.top) << c;
            }
            if (column.secondFrom == StationHeading::Fixed) {
                EXPECT_EQ(f.Text(1, c), column.second) << c;
            }
        }
        const bool absolute = (mode.mask & UNITS_ABSOLUTE_TIME) != 0;
        EXPECT_EQ(f.Text(0, T::kColStart).rfind("Interval Time", 0), 0u);
        EXPECT_EQ(f.Text(0, T::kColEnd), f.Text(0, T::kColStart));
        EXPECT_EQ(f.Text(1, T::kColDepth), "[m]");
        EXPECT_EQ(f.Text(1, T::kColStopTime), absolute || mode.hms ? "" : f.host.units.time.label);
        EXPECT_EQ(f.Text(0, T::kColInclination), "DEVI");
    }
    // The columns that show one text per station.
    std::vector<int> mergedDown;
    for (int c = 0; c < T::kColumns; ++c)
        if (kStationColumns[size_t(c)].mergeDown)
            mergedDown.push_back(c);
    EXPECT_EQ(mergedDown, (std::vector<int>{T::kColNumber, T::kColInclination, T::kColAzimuth}));
}

// Each column fits its own texts (header row 1 and cells, the widest its
// cells can hold included) and no more unless a header over several columns
// needs the room; each header over a run of columns fits across the run. A
// date and clock makes the time columns wider than seconds do.
TEST(StationColumns, WidthsFitTheTextsOfEveryColumnInEveryTimeDisplay) {
    std::vector<int> secondsWidths;
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        SurveyFixture f;
        f.Fill(400.0, [](double, int) { return 0.0f; });
        SetMode(f, mode);
        const int a = f.AddStation();
        f.table.WriteGridTime(12.5f, a, T::kColStart);
        f.table.WriteGridTime(250.0f, a, T::kColEnd);
        f.table.SetWord(a, T::kColNoiseX, "SHORT -");
        f.table.SetWord(a + 1, T::kColQuality, "OUT");
        const std::vector<StationColumnTexts> texts = f.table.ColumnTexts();
        ASSERT_EQ(texts.size(), size_t(T::kColumns));
        EXPECT_EQ(texts[T::kColStart].top, f.Text(0, T::kColStart));
        const std::vector<int> widths = StationColumnWidths(texts, CellWidth);
        ASSERT_EQ(widths.size(), texts.size());

        for (size_t c = 0; c < texts.size(); ++c) {
            int own = Measure(texts[c].second) + kPadding;
            for (const std::string& cell : texts[c].cells)
                own = std::max(own, Measure(cell) + kPadding);
            EXPECT_GE(widths[c], own) << c;
            const bool sharesAHeader = (c > 0 && texts[c - 1].top == texts[c].top) ||
                                       (c + 1 < texts.size() && texts[c + 1].top == texts[c].top);
            if (!sharesAHeader) {
                const int header = texts[c].top.empty() ? 0 : Measure(texts[c].top) + kPadding;
                EXPECT_EQ(widths[c], std::max(own, header)) << c;
            }
        }
        for (const auto& [first, last] : {std::pair{1, 2}, {4, 5}, {6, 7}, {8, 9}}) {
            EXPECT_EQ(texts[size_t(first)].top, texts[size_t(last)].top);
            EXPECT_GE(widths[size_t(first)] + widths[size_t(last)],
                      Measure(texts[size_t(first)].top) + kPadding)
                << texts[size_t(first)].top;
        }
        // The cells written, in the display's own form, are among the texts.
        const std::vector<std::string>& starts = texts[T::kColStart].cells;
        EXPECT_NE(std::find(starts.begin(), starts.end(), f.Text(a, T::kColStart)), starts.end());
        if (mode.mask == UNITS_SECONDS && !mode.hms)
            secondsWidths = widths;
        if (mode.mask & UNITS_ABSOLUTE_TIME) {
            EXPECT_NE(f.Text(a, T::kColStart).find(", "), std::string::npos);
            EXPECT_GT(widths[T::kColStart], secondsWidths[T::kColStart]);
            EXPECT_GT(widths[T::kColStopTime], secondsWidths[T::kColStopTime]);
            EXPECT_EQ(widths[T::kColDepth], secondsWidths[T::kColDepth]);
        }
    }
}

TEST(StationColumns, AHeaderWiderThanItsColumnsSharesTheLackOverThem) {
    const auto column = [](std::string top, std::string second) {
        return StationColumnTexts{std::move(top), std::move(second), {}};
    };
    // "ABCDEFGHIJK" needs 85 across two columns of 29 and 15: 41 more, 21
    // and 20. A column without texts keeps the padding, its header's need.
    const std::vector<StationColumnTexts> texts = {column("", "ab"), column("ABCDEFGHIJK", "abc"),
                                                   column("ABCDEFGHIJK", "a"), column("Q", "")};
    const std::vector<int> widths = StationColumnWidths(texts, CellWidth);
    EXPECT_EQ(widths, (std::vector<int>{22, 29 + 21, 15 + 20, 15}));
    EXPECT_EQ(widths[1] + widths[2], Measure("ABCDEFGHIJK") + kPadding);
}

} // namespace
