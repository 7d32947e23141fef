/*
 * Exercises CTOOLS, which turns a module map into a tool string and then decodes raw records into
 * a history of channel values. The path is always the same: CreateTools makes the tool objects, a
 * map and AppendTool put them in order, SelectChannel picks channels by name, and DecodeRecord
 * writes one value per selected channel into the next slot of a ring, from which GetFilteredValues
 * takes smoothed values. Each step relies on the one before it. Expected values come from separate
 * tool objects with the same calibration, and refusals are read from a recording message sink.
 */
#include "toolmodel/TOOLS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ToolStringTestSupport.h"
#include "toolmodel/PressureConverter.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xNIBR.h"
#include "toolmodel/xVORNC.h"

namespace toolstest {

namespace {

using toolstringtest::RecordingSink;
using toolstringtest::TempFolder;

using Map = std::vector<uint8_t>;

// One set of coefficients serves two sides: GaugeImage packs it into bytes for the container, and
// MixedRecordTest assigns it to a separate xHURB. Equal decoded values then show that the byte
// image was unpacked correctly.
HurbCalibration Gauge() {
    HurbCalibration cal;
    cal.c[0] = 10.0;
    cal.c[1] = 1.0;
    cal.c[4] = 16.0;
    cal.c[28] = 0.5;
    cal.c[20] = 20.0;
    cal.c[21] = 5.0;
    cal.c[25] = 0.25;
    return cal;
}

// The image holds 30 coefficients of 8 bytes each, so HurbCalibration::kCount must not grow past
// 30 without a larger array.
std::array<uint8_t, 240> GaugeImage() {
    std::array<uint8_t, 240> image{};
    const HurbCalibration cal = Gauge();
    for (int i = 0; i < HurbCalibration::kCount; ++i) {
        uint64_t bits = 0;
        std::memcpy(&bits, &cal.c[size_t(i)], 8);
        // The low byte of each double goes first, whatever the host's own byte order. For c[1] =
        // 1.0, whose bits are 0x3FF0000000000000, image[14] becomes 0xF0 and image[15] becomes
        // 0x3F.
        for (int b = 0; b < 8; ++b)
            image[size_t(i * 8 + b)] = uint8_t(bits >> (8 * b));
    }
    return image;
}

// Gives each test a container with its tools created but with no string and no channels selected.
// m_sink is declared ahead of m_tools because members are built in that order and the container
// takes the sink in its constructor.
class ToolsTest : public ::testing::Test {
protected:
    ToolsTest() : m_tools(m_sink) { m_tools.CreateTools(); }

    std::vector<std::string> StringNames() const {
        std::vector<std::string> names;
        for (int e = 0; e < m_tools.m_stringToolCount; ++e)
            names.push_back(m_tools.m_stringTools[size_t(e)]->m_name);
        return names;
    }

    RecordingSink m_sink;
    CTOOLS m_tools;
};

TEST_F(ToolsTest, ModuleMapsBuildTheirStrings) {
    struct Case {
        const char* what;
        Map map;
        CTOOLS::MapResult result;
        std::vector<std::string> names;
        // Bytes of the modules placed so far. A module counts with its full size as soon as its
        // first block is accepted, so a VORN-B whose map breaks off after one block still gives
        // 24.
        int recordSize;
        // Counts map pairs, not modules. The pair at which a started module goes wrong is
        // included, even when the map has already ended there: {0xE0, 8} gives 2. A pair with an
        // unknown address is not counted.
        int slotCount;
    };
    const Case cases[] = {
        {"VORN-B over three blocks, FENQ in one",
         {0xE0, 8, 0xE1, 8, 0xE2, 8, 0xD2, 5, 0, 0},
         CTOOLS::MapOk,
         {"VORN-B", "FENQ"},
         29,
         4},
        {"HURB in two blocks, then NIBR",
         {0xE8, 8, 0xE9, 8, 0xEB, 6},
         CTOOLS::MapOk,
         {"HURB", "NIBR"},
         22,
         3},
        {"a multi-block module announced whole", {0xE8, 16, 0xD2, 5}, CTOOLS::MapOk, {"HURB", "FENQ"}, 21, 2},
        {"empty map", {0, 0}, CTOOLS::MapOk, {}, 0, 0},
        {"a wrong continuation block", {0xE0, 8, 0xE5, 8}, CTOOLS::MapBadContinuation, {"VORN-B"}, 24, 2},
        {"a wrong last block", {0xE0, 8, 0xE1, 8, 0xE2, 7}, CTOOLS::MapBadLastBlock, {"VORN-B"}, 24, 3},
        {"the VORN-M is never below a head", {0xD2, 5, 0xF2, 8}, CTOOLS::MapUnknownModule, {"FENQ"}, 5, 1},
        {"an unknown address", {0x12, 5}, CTOOLS::MapUnknownModule, {}, 0, 0},
        {"the head is never in its own map", {0xD2, 5, 0xFF, 4}, CTOOLS::MapUnknownModule, {"FENQ"}, 5, 1},
        {"map ends inside a module", {0xE0, 8, 0xE1, 8}, CTOOLS::MapBadLastBlock, {"VORN-B"}, 24, 3},
        {"map cut inside a module", {0xE0, 8}, CTOOLS::MapBadContinuation, {"VORN-B"}, 24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One container runs through all cases, so the messages of the case before must go first.
        // The string needs no such reset, as each map replaces it.
        m_sink.m_entries.clear();
        EXPECT_EQ(m_tools.SetToolStringFromMap(c.map), c.result);
        EXPECT_EQ(StringNames(), c.names);
        EXPECT_EQ(m_tools.m_recordSize, c.recordSize);
        EXPECT_EQ(m_tools.m_stringSlotCount, c.slotCount);
        // The plain reading agrees without any tool object.
        const ModuleMapReading reading = ReadModuleMap(c.map);
        EXPECT_EQ(reading.result, c.result);
        EXPECT_EQ(reading.types.size(), c.names.size());
        EXPECT_EQ(reading.slotCount, c.slotCount);
        if (c.result == CTOOLS::MapOk) {
            EXPECT_TRUE(m_sink.m_entries.empty());
        } else {
            ASSERT_EQ(m_sink.m_entries.size(), 1u);
            // The map result doubles as the message code, so changing a value of MapResult also
            // changes the code that is posted.
            const auto& posted = m_sink.m_entries[0];
            EXPECT_EQ(posted.code, int(c.result));
            EXPECT_EQ(posted.kind, MessageKind::ERROR);
            EXPECT_EQ(posted.stringId, 160u);
            EXPECT_TRUE(posted.toWindow && posted.toLog && !posted.showBox);
            EXPECT_EQ(posted.caption, "Message");
        }
    }

    // The head goes last: the end marker is read from its block.
    ASSERT_EQ(m_tools.SetToolStringFromMap(Map{0xE0, 8, 0xE1, 8, 0xE2, 8, 0xD2, 5, 0, 0}), CTOOLS::MapOk);
    EXPECT_TRUE(m_tools.AppendTool(TOOL_DALK));
    EXPECT_EQ(StringNames(), (std::vector<std::string>{"VORN-B", "FENQ", "DALK"}));
    // 24 bytes of VORN-B, 5 of FENQ and 4 of the head make 33. AppendTool adds to the record size
    // but not to the slot count, which stays at the 4 pairs read from the map.
    EXPECT_EQ(m_tools.m_recordSize, 33);
    EXPECT_EQ(m_tools.m_stringSlotCount, 4);
}

TEST_F(ToolsTest, MapReadsNoFurtherThanItsThirtyTwoBytesAndTheStringsEightModules) {
    // 16 pairs without an end pair: eight HURBs in two blocks each.
    Map full;
    for (int i = 0; i < 8; ++i)
        full.insert(full.end(), {0xE8, 8, 0xE9, 8});
    full.insert(full.end(), {0xD2, 5}); // beyond the 32 bytes: never read
    EXPECT_EQ(m_tools.SetToolStringFromMap(full), CTOOLS::MapOk);
    EXPECT_EQ(m_tools.m_stringToolCount, 8);
    // Eight modules of 16 bytes are 128, and two pairs for each make 16 slots. Had the seventeenth
    // pair been read, the result would have been MapStringFull instead of MapOk.
    EXPECT_EQ(m_tools.m_recordSize, 128);
    EXPECT_EQ(m_tools.m_stringSlotCount, 16);
    // Eight modules below the head still leave room for the head, and no more.
    EXPECT_TRUE(m_tools.AppendTool(TOOL_DALK));
    EXPECT_EQ(m_tools.m_stringToolCount, 9);
    EXPECT_EQ(m_tools.m_recordSize, 132);
    // The string points at the very object that CreateTools made for the type, so calibration set
    // on that object also applies to decoding through the string.
    EXPECT_EQ(m_tools.m_stringTools[8], m_tools.m_toolByType[TOOL_DALK]);
    // A refused append must leave both the count and the record size alone; otherwise later
    // records would be cut at the wrong length.
    EXPECT_FALSE(m_tools.AppendTool(TOOL_FENQ));
    EXPECT_EQ(m_tools.m_stringToolCount, 9);
    EXPECT_EQ(m_tools.m_recordSize, 132);

    // Nine one-block modules: the ninth is refused, the eight stay.
    Map nine;
    for (int i = 0; i < 9; ++i)
        nine.insert(nine.end(), {0xD2, 5});
    EXPECT_EQ(m_tools.SetToolStringFromMap(nine), CTOOLS::MapStringFull);
    EXPECT_EQ(m_tools.m_stringToolCount, 8);
    EXPECT_EQ(m_tools.m_recordSize, 40);
    ASSERT_FALSE(m_sink.m_entries.empty());
    EXPECT_EQ(m_sink.m_entries.back().code, 623);
}

TEST_F(ToolsTest, StringGivesBackTheMapItWasBuiltFrom) {
    const Map maps[] = {
        {0xE0, 8, 0xE1, 8, 0xE2, 8, 0xD2, 5},
        {0xE3, 8, 0xE4, 8, 0xE5, 8, 0xE8, 8, 0xE9, 8, 0xE6, 6, 0xEB, 6},
        {0xD2, 5},
        {},
    };
    for (const Map& map : maps) {
        ASSERT_EQ(m_tools.SetToolStringFromMap(map), CTOOLS::MapOk);
        ASSERT_TRUE(m_tools.AppendTool(TOOL_DALK));
        // ModuleMap gives back a fixed 32 bytes with zeros behind the last pair. The appended head
        // is left out, so the expected bytes are the input map alone.
        std::array<uint8_t, 32> expected{};
        std::copy(map.begin(), map.end(), expected.begin());
        const auto back = m_tools.ModuleMap();
        EXPECT_EQ(back, expected);
        const std::vector<std::string> names = StringNames();
        ASSERT_EQ(m_tools.SetToolStringFromMap(back), CTOOLS::MapOk);
        // The map that came back holds no head, so it has to be appended again before the names
        // can match.
        m_tools.AppendTool(TOOL_DALK);
        EXPECT_EQ(StringNames(), names);
    }
}

TEST_F(ToolsTest, StoredMapEndsWithTheHeadsOwnPair) {
    const uint8_t head = g_toolAddresses[TOOL_DALK];
    // HURB with 16 bytes, FENQ with 5 and the head with 4 add up to 25. SetToolStringFromStoredMap
    // puts the head in itself on meeting its address, so no AppendTool follows, while
    // SetToolStringFromMap refuses that same address as unknown.
    const Map stored = {0xE8, 16, 0xD2, 5, head, 4};
    ASSERT_EQ(m_tools.SetToolStringFromStoredMap(stored), CTOOLS::MapOk);
    EXPECT_EQ(StringNames(), (std::vector<std::string>{"HURB", "FENQ", "DALK"}));
    EXPECT_EQ(m_tools.m_recordSize, 25);
    // A head's own register map has no head pair: the same string is built
    // from it once the head is appended.
    ASSERT_EQ(m_tools.SetToolStringFromMap(Map{0xE8, 16, 0xD2, 5}), CTOOLS::MapOk);
    ASSERT_TRUE(m_tools.AppendTool(TOOL_DALK));
    EXPECT_EQ(m_tools.m_recordSize, 25);
    // What stands behind the head's pair is not read.
    ASSERT_EQ(m_tools.SetToolStringFromStoredMap(Map{0xD2, 5, head, 4, 0x77, 9}), CTOOLS::MapOk);
    EXPECT_EQ(StringNames(), (std::vector<std::string>{"FENQ", "DALK"}));
}

// FENQ, HURB and the head in one record.
class MixedRecordTest : public ToolsTest {
protected:
    // Sets up two equal sides. m_tools gets its calibration as bytes and is what the tests check;
    // m_hurb, m_fenq and m_dalk are set directly and supply the expected values. The two pressure
    // converters are separate objects with the same factor, so neither side can influence the
    // other.
    MixedRecordTest() {
        m_tools.SetPressureConverter(&m_converter);
        m_converter.SetDisplayUnit(14.5f, 0.0f);
        m_reference.SetDisplayUnit(14.5f, 0.0f);
        const auto image = GaugeImage();
        m_tools.SetHurbCalibration(image);
        // Both numbers are stored low byte first: 0xE8 0x03 is 0x03E8 = 1000 thousandths, a gain
        // of 1.000.
        const uint8_t fenqCal[4] = {0xE8, 0x03, 0x00, 0x00}; // gain 1.000, offset 0
        m_tools.SetFenqCalibration(fenqCal);
        m_shown.pressureFormat = " %9.2f"; // psi, Fahrenheit
        m_shown.tempFactor = 1.8f;
        m_shown.tempOffset = 32.0f;
        m_tools.UseDisplayUnits(m_shown);
        EXPECT_EQ(m_tools.SetToolStringFromMap(Map{0xD2, 5, 0xE8, 8, 0xE9, 8, 0, 0}), CTOOLS::MapOk);
        EXPECT_TRUE(m_tools.AppendTool(TOOL_DALK));
        m_hurb.SetPressureConverter(&m_reference);
        m_hurb.m_calibration = Gauge();
        m_fenq.m_gain = 1.0;
    }

    // Builds a 25-byte record: FENQ in bytes 0 to 4, HURB in 5 to 20 and the head in 21 to 24. The
    // gamma count is written high byte first, the PT100 count and the head's words low byte first,
    // so a headWord of 0x0200 gives r[21] = 0x00 and r[22] = 0x02. The PT100 count lands in r[11]
    // and r[12], which other tests overwrite.
    static std::array<uint8_t, 25> Record(uint16_t gamma, uint8_t fenqTemp, uint16_t pt100,
                                          uint16_t headWord) {
        std::array<uint8_t, 25> r{};
        r[0] = uint8_t(gamma >> 8);
        r[1] = uint8_t(gamma);
        // With bytes 2 and 3 both zero, the FENQ temperature is byte 4 times 1.953125; 40 gives
        // 78.125 degrees Celsius.
        r[2] = 0;
        r[3] = 0;
        r[4] = fenqTemp;
        const uint8_t hurb[16] = {0x00, 0xC0, 0x00, 0x00, 0x80, 0x00, uint8_t(pt100), uint8_t(pt100 >> 8),
                                  127,  200,  54,   127,  128,  0x33, 0x00,           0x00};
        std::copy(hurb, hurb + 16, r.begin() + 5);
        r[21] = uint8_t(headWord);
        r[22] = uint8_t(headWord >> 8);
        r[23] = 0x20; // cartridge temperature word, kind 00
        r[24] = 0x01;
        return r;
    }

    // The owner's units, which the container reads and never copies.
    DisplayUnits m_shown;
    PressureConverter m_converter;
    PressureConverter m_reference;
    xFENQ m_fenq;
    xHURB m_hurb;
    xDALK m_dalk;
};

TEST_F(MixedRecordTest, RecordDecodesIntoTheToolsValuesAndFormats) {
    const char* names[] = {"FENQ - GR", "FENQ - Temp",  "HURB - PT100", "HURB - Pressure",
                           "HURB - 5V", "DALK - HVolt", "DALK - Temp"};
    for (const char* name : names)
        ASSERT_EQ(m_tools.SelectChannel(name), 0) << name;
    // The VORN-C is not part of this string, so its channel is refused and the number of selected
    // channels stays at 7.
    EXPECT_EQ(m_tools.SelectChannel("VORNC-DEVI"), 1);
    EXPECT_EQ(m_tools.m_selectedCount, 7);
    // The HURB pressure takes its format from the display units, here " %9.2f"; the other formats
    // belong to the tools' own channels.
    const std::string formats[] = {" %7.2f", " %7.1f", " %7.3f", " %9.2f", " %7.2f", " %7.2f", " %7.1f"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m_tools.m_channelFormats[size_t(i)], formats[i]) << names[i];
    // The three bytes are the tool's place in the string, the channel's number within that tool
    // and the offset of the tool's block in the record. HURB is second in the string and starts
    // after the 5 bytes of FENQ, hence {1, 2, 5} for its pressure.
    EXPECT_EQ(m_tools.m_channelMap[3], (std::array<uint8_t, 3>{1, 2, 5}));
    EXPECT_EQ(m_tools.m_channelMap[5], (std::array<uint8_t, 3>{2, 0, 21}));

    m_tools.m_historyPos = 0;
    const auto first = Record(1234, 40, 0x8000, 0x0200);
    EXPECT_EQ(m_tools.DecodeRecord(first), 0);
    EXPECT_EQ(m_tools.m_historyPos, 1);

    const std::span<const uint8_t> f(first);
    // This head is not driven by a container, so its new-record flag is raised by hand before its
    // channels are read.
    m_dalk.m_newRecord = true;
    // The comparison below is exact, so the sums repeat the container's arithmetic with the float
    // units widened to double; writing 1.8 in place of double(1.8f) would give other last digits.
    // The pressure gets no factor here because m_reference has already converted it.
    const double expected[] = {
        m_fenq.GetChannelValue(0, f),
        m_fenq.GetChannelValue(1, f) * double(1.8f) + double(32.0f),
        m_hurb.GetChannelValue(0, f.subspan(5)) * double(1.8f) + double(32.0f),
        m_hurb.GetChannelValue(2, f.subspan(5)),
        m_hurb.GetChannelValue(3, f.subspan(5)),
        m_dalk.GetChannelValue(0, f.subspan(21)),
        m_dalk.GetChannelValue(2, f.subspan(21)) * double(1.8f) + double(32.0f),
    };
    EXPECT_EQ(expected[0], 1234.0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m_tools.m_history[size_t(i)][0], expected[i]) << names[i];

    // An erased HURB block repeats the HURB channels' last values; the other
    // modules decode as usual.
    auto second = Record(2000, 40, 0x8000, 0x0300);
    // Only the first 8 of the 16 HURB bytes are overwritten, and that is enough for the whole
    // block to count as empty. DecodeRecord returns the number of empty blocks, here 1.
    std::fill(second.begin() + 5, second.begin() + 13, uint8_t(0xFE));
    EXPECT_EQ(m_tools.DecodeRecord(second), 1);
    EXPECT_EQ(m_tools.m_hurb->m_emptyRecordCount, 1);
    EXPECT_EQ(m_tools.m_history[0][1], 2000.0);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(m_tools.m_history[size_t(i)][1], m_tools.m_history[size_t(i)][0]) << names[i];
    EXPECT_NE(m_tools.m_history[5][1], m_tools.m_history[5][0]);

    // The end of the data: nothing changes.
    auto end = second;
    // 0xFE throughout the head's 4 bytes marks the end of the data. The record is then dropped as
    // a whole, so neither the ring position nor a value may move.
    std::fill(end.end() - 4, end.end(), uint8_t(0xFE));
    const auto before = m_tools.m_history;
    EXPECT_EQ(m_tools.DecodeRecord(end), CTOOLS::kEndMarker);
    EXPECT_EQ(m_tools.m_historyPos, 2);
    EXPECT_EQ(m_tools.m_history, before);

    // A record shorter than the string: the missing blocks count as empty.
    EXPECT_EQ(m_tools.DecodeRecord(std::span<const uint8_t>(first.data(), 10)), 2);
    EXPECT_EQ(m_tools.m_history[0][2], 1234.0);
    EXPECT_EQ(m_tools.m_history[5][2], m_tools.m_history[5][1]);
}

// The container keeps no units of its own: a change of the owner's units
// shows in the next record and the next selection, and a container never
// handed any decodes degrees Celsius and prints the stored pressure format.
TEST_F(MixedRecordTest, DecodesInTheOwnersUnitsAsTheyAreAtEachRecord) {
    ASSERT_EQ(m_tools.SelectChannel("DALK - Temp"), 0);
    const auto record = Record(1234, 40, 0x8000, 0x0200);
    m_dalk.m_newRecord = true;
    const double celsius = m_dalk.GetChannelValue(2, std::span<const uint8_t>(record).subspan(21));
    struct Case {
        const char* unit;
        float factor;
        float offset;
        const char* format;
    };
    const Case cases[] = {
        {"degF", 1.8f, 32.0f, " %9.2f"},
        {"Kelvin", 1.0f, 273.15f, " %9.3f"},
        {"Rankine", 1.8f, 491.67f, " %9.0f"},
    };
    for (const Case& c : cases) {
        m_shown.tempFactor = c.factor;
        m_shown.tempOffset = c.offset;
        m_shown.pressureFormat = c.format;
        // The slot is noted before decoding because DecodeRecord moves m_historyPos on once it has
        // stored the values.
        const int slot = m_tools.m_historyPos;
        ASSERT_EQ(m_tools.DecodeRecord(record), 0);
        EXPECT_EQ(m_tools.m_history[0][size_t(slot)], celsius * double(c.factor) + double(c.offset))
            << c.unit;
        ASSERT_EQ(m_tools.SelectChannel("HURB - Pressure"), 0);
        EXPECT_EQ(m_tools.m_channelFormats[size_t(m_tools.m_selectedCount - 1)], c.format) << c.unit;
        // Takes the pressure channel off again, so that each round adds it at the same place and
        // the temperature stays at index 0.
        --m_tools.m_selectedCount;
    }

    CTOOLS stored(m_sink);
    stored.CreateTools();
    ASSERT_EQ(stored.SetToolStringFromMap(Map{0, 0}), CTOOLS::MapOk);
    ASSERT_TRUE(stored.AppendTool(TOOL_DALK));
    ASSERT_EQ(stored.SelectChannel("DALK - Temp"), 0);
    stored.m_historyPos = 0;
    // The head is the only tool in this string, so its block starts at offset 0 and the first 21
    // bytes of the record are skipped.
    ASSERT_EQ(stored.DecodeRecord(std::span<const uint8_t>(record).subspan(21)), 0);
    EXPECT_EQ(stored.m_history[0][0], celsius);
    EXPECT_EQ(stored.Units().tempFactor, 1.0f);
    EXPECT_EQ(stored.Units().tempOffset, 0.0f);
}

TEST_F(MixedRecordTest, RingWrapsAfter101RecordsAndAnEmptyFirstSlotCopiesTheLast) {
    ASSERT_EQ(m_tools.SelectChannel("FENQ - GR"), 0);
    ASSERT_EQ(m_tools.SelectChannel("HURB - PT100"), 0);
    m_tools.m_historyPos = 0;
    // Record k goes to slot k, so the last one fills slot 100 and the position returns to 0. The
    // PT100 count rises with k, which makes the values in slots 0 and 100 differ.
    for (int k = 0; k < 101; ++k)
        m_tools.DecodeRecord(Record(uint16_t(k), 40, uint16_t(0x8000 + k), 0));
    EXPECT_EQ(m_tools.m_historyPos, 0);
    EXPECT_EQ(m_tools.m_history[0][100], 100.0);
    auto empty = Record(500, 40, 0x8000, 0);
    empty[12] = 0;
    empty[11] = 0; // PT100 count 0: no measurement
    EXPECT_EQ(m_tools.DecodeRecord(empty), 1);
    // Slot 0 held the value of record 0. Matching slot 100 shows that the latest value was copied
    // across the wrap and that the old one was not simply left standing.
    EXPECT_EQ(m_tools.m_history[1][0], m_tools.m_history[1][100]);
    EXPECT_EQ(m_tools.m_history[0][0], 500.0);
}

TEST_F(MixedRecordTest, FilteredValuesAreCentredMeansThatLagTheWidestFilter) {
    TempFolder folder;
    // The file writes the names without the blanks that SelectChannel's names have; "FENQ-GR"
    // still has to match "FENQ - GR". The 5V channel has no entry and so gets width 0.
    folder.Write("ChannelFilters.txt", "Filter Definition File\n&START\nFENQ-GR 1\nFENQ-Temp 3\n&END");
    m_tools.m_channelFiltersPath = folder.File("ChannelFilters.txt");
    ASSERT_EQ(m_tools.SelectChannel("FENQ - GR"), 0);
    ASSERT_EQ(m_tools.SelectChannel("FENQ - 5V"), 0);
    ASSERT_EQ(m_tools.SelectChannel("FENQ - Temp"), 0);
    EXPECT_EQ(m_tools.LoadChannelFilters(), 1);
    EXPECT_EQ(m_tools.m_filterWidth[0], 1);
    EXPECT_EQ(m_tools.m_filterWidth[1], 0);
    EXPECT_EQ(m_tools.m_filterWidth[2], 3);
    EXPECT_EQ(m_tools.m_maxFilterWidth, 3);

    // The ring starts near its end so that the window wraps.
    m_tools.m_historyPos = 98;
    const uint16_t gamma[] = {10, 20, 40, 80, 160, 320, 640};
    for (uint16_t g : gamma)
        m_tools.DecodeRecord(Record(g, 40, 0x8000, 0));
    double out[3] = {};
    EXPECT_EQ(m_tools.GetFilteredValues(out), 0);
    // Newest is 640; the centre three records behind it is 80.
    EXPECT_DOUBLE_EQ(out[0], (40.0 + 80.0 + 160.0) / 3.0);
    // An unfiltered channel is delayed as well: it gives the value at the centre slot, not the
    // newest, so that all three values belong to the same record.
    EXPECT_DOUBLE_EQ(out[1], m_tools.m_history[1][0]);
    // Seven equal temperatures around the centre.
    EXPECT_DOUBLE_EQ(out[2], 40 * 1.953125 * double(1.8f) + double(32.0f));
}

TEST(ChannelFiltersTest, WidthsScaleRoundUpAndStayInRange) {
    struct Case {
        const char* text;
        uint8_t subsample;
        int width;
    };
    // A width is the number of records on each side of the centre. The limit of 45 spans 2 * 45 +
    // 1 = 91 records, which fits in the ring of 101. Only after the mark V1.t is a width
    // multiplied by 15 / subsample; fractions go up, so 0.2 becomes 1, and negative or non-finite
    // widths give 0.
    const Case cases[] = {
        {"&START V1.t FENQ-GR 2 &END", 4, 8}, // 2 * 15 / 4 = 7.5 -> 8
        {"&START FENQ-GR 2 &END", 4, 2},
        {"&START FENQ-GR 100", 15, 45},
        {"&START V1.t FENQ-GR 2", 0, 2}, // no subsample: widths as written
        {"&START FENQ-GR -3", 15, 0},
        {"&START FENQ-GR nan", 15, 0},
        {"&START FENQ-GR inf", 15, 0},
        {"&START FENQ-GR 1e30", 15, 45},
        {"&START FENQ-GR", 15, 0},
        {"&START FENQ-GR 0.2 FENQ-GR 9", 15, 1}, // the first entry wins
        {"FENQ-GR 5", 15, 0},                    // before "&START" nothing counts
        {"title &START NIBR 3 FENQ-GR 4", 15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseChannelFilters(c.text).WidthFor("FENQ - GR", c.subsample), c.width);
    }
}

TEST_F(ToolsTest, FilterFileWithoutStartOrMissingLeavesEveryChannelUnfiltered) {
    TempFolder folder;
    ASSERT_EQ(m_tools.SetToolStringFromMap(Map{0xD2, 5}), CTOOLS::MapOk);
    ASSERT_EQ(m_tools.SelectChannel("FENQ - GR"), 0);
    // Widths left from an earlier load are faked here, to show that loading clears them. A file
    // without "&START" still returns 1, as it could be read; only the absent file further down
    // returns 0.
    m_tools.m_filterWidth[0] = 7;
    m_tools.m_maxFilterWidth = 7;
    folder.Write("ChannelFilters.txt", "FENQ-GR 5\n");
    m_tools.m_channelFiltersPath = folder.File("ChannelFilters.txt");
    EXPECT_EQ(m_tools.LoadChannelFilters(), 1);
    EXPECT_EQ(m_tools.m_filterWidth[0], 0);
    EXPECT_EQ(m_tools.m_maxFilterWidth, 0);

    m_tools.m_filterWidth[0] = 7;
    m_tools.m_maxFilterWidth = 7;
    m_tools.m_history[0][3] = 1.0;
    m_tools.m_channelFiltersPath = folder.File("absent.txt");
    EXPECT_EQ(m_tools.LoadChannelFilters(), 0);
    EXPECT_EQ(m_tools.m_filterWidth[0], 0);
    EXPECT_EQ(m_tools.m_maxFilterWidth, 0);
    // Loading empties the history as well, even when there is no file to read.
    EXPECT_EQ(m_tools.m_history[0][3], 0.0);
}

TEST_F(ToolsTest, SelectionHoldsFiftyChannels) {
    m_tools.SetVornMString();
    ASSERT_TRUE(m_tools.AppendTool(TOOL_VORNC));
    int selected = 0;
    for (int e = 0; e < 2; ++e) {
        const xTOOL* tool = m_tools.m_stringTools[size_t(e)];
        for (int b = 0; b < tool->m_channelCount; ++b)
            selected += m_tools.SelectChannel(tool->m_channels[size_t(b)].m_longName) == 0;
    }
    EXPECT_EQ(selected, 50);
    EXPECT_EQ(m_tools.m_selectedCount, 50);
    EXPECT_EQ(m_tools.SelectChannel("VORNM-DEVI"), 1);
    EXPECT_EQ(m_tools.m_selectedCount, 50);
    // The VORN-C's first channel comes after the VORN-M's 35-byte block.
    EXPECT_EQ(m_tools.m_channelMap[29], (std::array<uint8_t, 3>{1, 0, 35}));
}

TEST(ToolsConstructionTest, EveryMemberStartsEmptyWhateverTheMemoryHeld) {
    alignas(CTOOLS) unsigned char storage[sizeof(CTOOLS)];
    std::memset(storage, 0xAB, sizeof storage);
    // No parentheses after the type: the object is default-initialised, so a member without an
    // initialiser of its own would keep the 0xAB bytes and fail the checks below.
    CTOOLS* tools = new (storage) CTOOLS;
    EXPECT_EQ(tools->m_toolByType, (std::array<xTOOL*, 8>{}));
    EXPECT_EQ(tools->m_stringTools, (std::array<xTOOL*, CTOOLS::kMaxStringTools>{}));
    EXPECT_EQ(tools->m_stringToolCount, 0);
    EXPECT_EQ(tools->m_recordSize, 0);
    EXPECT_EQ(tools->m_selectedCount, 0);
    EXPECT_EQ(tools->m_historyPos, 0);
    EXPECT_EQ(tools->m_maxFilterWidth, 0);
    EXPECT_EQ(tools->m_subsample, 0);
    EXPECT_EQ(tools->m_history[49][100], 0.0);
    EXPECT_EQ(tools->m_filterWidth[49], 0);
    EXPECT_EQ(tools->m_channelMap[49], (std::array<uint8_t, 3>{}));
    // Nothing to decode yet, and nothing read out of range.
    const uint8_t record[4] = {1, 2, 3, 4};
    EXPECT_EQ(tools->DecodeRecord(record), 0);
    // The address 0xD2 belongs to FENQ, but without CreateTools there is no object for it, so the
    // map is refused rather than a null pointer put in the string.
    EXPECT_EQ(tools->SetToolStringFromMap(Map{0xD2, 5}), CTOOLS::MapUnknownModule);
    // The object sits in a local buffer, so its destructor is called by hand and nothing is freed.
    tools->~CTOOLS();
}

TEST_F(ToolsTest, RefusedCalibrationFilesArePostedAndGiveNoBlock) {
    std::FILE* bad = std::tmpfile();
    ASSERT_NE(bad, nullptr);
    std::fputs("not a calibration\n", bad);
    std::rewind(bad);
    EXPECT_EQ(m_tools.ReadVornCCalibration(bad), 0);
    ASSERT_EQ(m_sink.m_entries.size(), 1u);
    EXPECT_EQ(m_sink.m_entries[0].kind, MessageKind::ERROR);
    EXPECT_FALSE(m_sink.m_entries[0].extra.empty());

    m_tools.SetNibrReference(7);
    EXPECT_EQ(m_tools.m_nibr->m_referenceDivisor, 7);
    // The gain is signed and stored low byte first: 0x18 0xFC is 0xFC18, which is 64536 - 65536 =
    // -1000 and gives -1.0.
    const uint8_t fenq[4] = {0x18, 0xFC, 0x05, 0x00}; // -1000 thousandths, offset 5
    m_tools.SetFenqCalibration(fenq);
    EXPECT_EQ(m_tools.m_fenq->m_gain, -1.0);
    EXPECT_EQ(m_tools.m_fenq->m_countOffset, 5);
}

} // namespace

} // namespace toolstest
