// Every writer, view and table that shows a depth or a density shows it in
// the unit the display units decided, whatever depth and density bits the
// units mask holds (none, one, several: a stored settings file, the
// parameter editor or an imported parameter file can hold any of them).
#include "datafiles/SyncDepthLas.h"
#include "toolmodel/UnitTables.h"
#include "transfer/DataCollectionDlg.h"
#include "transfer/GradientFile.h"
#include "transfer/MergedLas.h"
#include "transfer/StationFiles.h"
#include "views/TextRows.h"

#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "tests/platform/TempDir.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/TimeDataFixtures.h"
#include "tests/transfer/CollectionHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The unit a mask selects by the first-row rule, told apart from the code
// that decides it: metres unless feet is the only depth bit; the first of
// G/CC, PPG, KG/M3 present, G/CC when none is.
struct Expected {
    bool feet;
    const char* depthLabel;
    const char* density;
    float perGcc;
};
Expected RuleOf(int32_t depthBits, int32_t densityBits) {
    Expected e{depthBits == UNITS_FEET, depthBits == UNITS_FEET ? "Feet" : "Meters", "G/CC", 1.0f};
    if (densityBits & UNITS_DENSITY_GCC)
        return e;
    if (densityBits & UNITS_DENSITY_PPG) {
        e.density = "PPG";
        e.perGcc = 8.345404452f;
    } else if (densityBits & UNITS_DENSITY_KGM3) {
        e.density = "KG/M3";
        e.perGcc = 1000.0f;
    }
    return e;
}

class UnitsAgreeTest : public ::testing::Test {
protected:
    void SetUp() override { qttest::EnsureQtApplication(); }

    TempDir m_dir;
    mergefix::CollectionHost m_host;
};

TEST_F(UnitsAgreeTest, EveryDepthAndDensityBitCombinationShowsTheDecidedUnits) {
    const int32_t depthSets[] = {0, UNITS_METERS, UNITS_FEET, UNITS_METERS | UNITS_FEET};
    std::vector<int32_t> densitySets;
    for (int bits = 0; bits < 8; ++bits)
        densitySets.push_back(((bits & 1) ? UNITS_DENSITY_GCC : 0) | ((bits & 2) ? UNITS_DENSITY_PPG : 0) |
                              ((bits & 4) ? UNITS_DENSITY_KGM3 : 0));
    const DataFileRecord depthRecord = mergefix::DepthRecord(41, [](float t) { return 100.0f + t; });
    for (int32_t depthBits : depthSets) {
        for (int32_t densityBits : densitySets) {
            const int32_t mask = UNITS_PSIA | UNITS_CELSIUS | UNITS_SECONDS | depthBits | densityBits;
            SCOPED_TRACE(numbers::Format("mask 0x%x", mask));
            const Expected rule = RuleOf(depthBits, densityBits);
            const DisplayUnits units = DisplayUnits::FromMask(mask);

            // The unit tables: the first row of each table wins.
            ASSERT_EQ(units.Feet(), rule.feet);
            ASSERT_EQ(units.depthLabel, rule.depthLabel);
            ASSERT_STREQ(units.density.label, rule.density);

            // The collection window's titles, steps and filter units.
            m_host.units = DisplayUnits::FromMask(mask, m_host.units);
            CDataCollectionDlg dialog(m_host);
            dialog.m_runToolStringManager = [](CToolManager&) { return int(DialogObject::IdCancel); };
            dialog.m_mode = 1;
            ASSERT_TRUE(dialog.InitCollection());
            EXPECT_EQ(dialog.m_depthUnitTitle, rule.feet ? "Feet" : "Mts");
            EXPECT_EQ(dialog.m_stepUnits, rule.feet ? "ft" : "m");
            EXPECT_EQ(dialog.m_table.Cells()[0][1],
                      std::string("Start Depth [") + (rule.feet ? "Feet" : "Mts") + "]");
            dialog.m_mode = 3;
            ASSERT_TRUE(dialog.InitCollection());
            EXPECT_EQ(dialog.m_table.Cells()[0][1], std::string("Depth [") + rule.depthLabel + "]");

            // The text pane converts a "Meters" column exactly when the
            // label says feet.
            EXPECT_EQ(textrows::DepthCell(100.0f, "Depth [Meters]", units.depth),
                      rule.feet ? "      328.08" : "      100.00");

            // The gradient file: its unit line and a density of 1 bar over
            // 10 units of depth.
            GradientContext gradient;
            gradient.time = units.time;
            gradient.depth = units.depth;
            gradient.density = units.density;
            gradient.depthUnitLabel = units.depthLabel;
            gradient.parseGridTime = [](const std::string& cell) {
                return float(numbers::ParseDouble(cell));
            };
            const std::string text =
                BuildGradientFile(gradient, {{"0", "0", "0", "20"}, {"60", "10", "1", "21"}, {}});
            EXPECT_TRUE(
                Has(text, std::string(13 - std::string(rule.density).size(), ' ') + rule.density + " "))
                << text;
            EXPECT_TRUE(Has(text, "degC/" + std::string(rule.depthLabel))) << text;
            const double density = (rule.feet ? 33.45538 : 10.1972) * double(rule.perGcc) / 10.0;
            EXPECT_TRUE(Has(text, numbers::Format("%14.*f", rule.perGcc == 1000.0f ? 1 : 3, density)))
                << text;

            // A station file's depth lines.
            StationContext station;
            station.dataFilePath = m_dir.File("JOB1.LAS");
            textfile::WriteAtomically(station.dataFilePath, timedata::LasFile());
            station.parseGridTime = gradient.parseGridTime;
            station.depth = &depthRecord;
            station.depthTrack = 0;
            station.depthUnit = units.depth;
            const std::string stationPath = m_dir.File("station.LAS");
            ASSERT_TRUE(WriteStationLas(station, 10.0f, 30.0f, stationPath));
            std::string stationText;
            ASSERT_TRUE(textfile::ReadAll(stationPath, stationText));
            EXPECT_TRUE(
                Has(stationText, std::string("#Initial Depth: 110.00 ") + (rule.feet ? "Feet" : "Mts")))
                << stationText;

            // The merged LAS header and its density factor.
            mergedlas::Header header;
            header.units = units;
            header.density = true;
            header.range = {100.0, 110.0, 0.5, 21};
            const std::string las = mergedlas::HeaderText(header);
            EXPECT_TRUE(Has(las, std::string("STRT.") + rule.depthLabel + " ")) << las;
            EXPECT_TRUE(Has(las, std::string("# End Depth:        110.000  ") + rule.depthLabel + "\n"))
                << las;
            EXPECT_TRUE(Has(las, std::string("WDENS.") + rule.density + " ")) << las;
            EXPECT_FLOAT_EQ(mergedlas::DensityFor(units, 1.0f, 0.0f, header.range).factor,
                            (rule.feet ? 3.2808399f : 1.0f) * rule.perGcc);

            // The synchronised depth file writes a "Meters" track in feet
            // exactly when feet are shown.
            const std::vector<std::string> labels = {"Depth [Meters]"};
            SyncDepthLasInput sync;
            sync.record = &depthRecord;
            sync.labels = &labels;
            sync.depthTrack = 0;
            sync.fileName = "run_Synch.LAS";
            sync.depthUnit = units.depth;
            EXPECT_EQ(Has(BuildSyncDepthLas(sync), "DEPT.Ft "), rule.feet);
        }
    }
}

} // namespace
