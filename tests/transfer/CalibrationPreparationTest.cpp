/*
 * The tests follow the steps between the request to download and the opening of the download
 * dialog. OnDownloadData first checks the link and the recorded job, then asks for the calibration
 * of the tools found in the string, and stores the answers in the modules and in a 320-byte header
 * block. The fixture answers in the operator's place: paths are queued in m_ui, while lambdas
 * stand in for the modal dialogs and the gyro table readers. Messages land in m_sink and the order
 * of dialogs in m_dialogs. Later tests cover the calibration file reader, the file filters and the
 * operator texts.
 */
#include "transfer/CalibrationPreparation.h"

#include "platform/Bytes.h"
#include "platform/ScriptedUiServices.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "tests/link/RecordingSink.h"
#include "tests/platform/TempDir.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xHURB.h"
#include "toolmodel/xNIBR.h"
#include "transfer/FENQCalDialog.h"
#include "transfer/NIBRRefCalDialog.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = ScriptedUiServices::Kind;
using Prep = CalibrationPreparation;

constexpr uint8_t kDalkHead = 0xFF;

// A .cal file whose coefficient i is i + 0.5.
std::string CalText(bool withAuxiliary = true, bool withEnd = true) {
    // The auxiliary section holds coefficients 24 to 29 yet comes first, so a reader must place
    // values by section name and not by their order in the file. Pressure fills 0 to 19 and
    // temperature 20 to 23, which makes 30 in all.
    std::string text = "&AUXILIAR_COEFFICIENTS\r\n24.5 25.5 26.5 27.5 28.5 29.5\r\n";
    if (!withAuxiliary)
        text.clear();
    text += "&PRESSURE_COEFFICIENTS\r\n";
    for (int i = 0; i < 20; ++i)
        text += std::to_string(i) + ".5\r\n";
    text += "&TEMP_COEFFICIENTS\r\n20.5 21.5\r\n22.5 23.5\r\n";
    // Leaving out the end mark gives a file that looks cut short.
    return withEnd ? text + "&END\r\n" : text;
}

double DoubleAt(const std::array<uint8_t, 320>& info, size_t offset) {
    // The low word comes first. Building the bits from bytes and copying them into the double
    // avoids an unaligned or wrongly typed read of the buffer.
    const uint64_t bits =
        uint64_t(bytes::U32LE(&info[offset])) | (uint64_t(bytes::U32LE(&info[offset + 4])) << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Sets up a preparation that never waits for an operator. Each test changes the answers or queues
// paths, calls Run and then reads the modules, the header and the recorded messages.
class CalibrationPreparationTest : public ::testing::Test {
protected:
    CalibrationPreparationTest() : m_prep(m_sink, m_folder) {
        // m_prep was built while m_folder was still empty. It works on this same string, so the
        // start folder can be set now and a test can later see the folder change.
        m_folder = m_dir.Path();
        // Titles are recorded before the answer is given, so cancelled dialogs are counted too. A
        // dialog of any other type is answered with Cancel.
        m_prep.m_runModal = [this](DialogObject& dialog) {
            m_dialogs.push_back(dialog.Title());
            if (auto* fenq = dynamic_cast<CFENQCalDialog*>(&dialog)) {
                // The gain is noted before the answer can change it, to show what the operator
                // would be offered.
                m_offeredGain = fenq->m_gain;
                return m_answerFenq(*fenq);
            }
            if (auto* nibr = dynamic_cast<NIBRRefCalDialog*>(&dialog))
                return m_answerNibr(*nibr);
            return int(DialogObject::IdCancel);
        };
        m_prep.m_readVornBTable = [this](std::FILE* file) { return ReadTable(file, 'B'); };
        m_prep.m_readVornCTable = [this](std::FILE* file) { return ReadTable(file, 'C'); };
        // The coefficients in the test files are i + 0.5, so a remaining -1 marks one that was not
        // loaded.
        m_hurb.m_calibration.c.fill(-1.0);
    }

    // Stands in for both table readers. It closes the file it was handed, does not look at the
    // content, and returns the block length chosen by the test, where 0 means refused.
    int ReadTable(std::FILE* file, char which) {
        m_dialogs.push_back(std::string("table ") + which);
        std::fclose(file);
        return m_tableLength;
    }

    Prep::DownloadStart Run(std::vector<uint8_t> addresses) {
        Prep::DownloadState state;
        // An open link and a job end block are what OnDownloadData asks for before it turns to any
        // calibration. Without them each run would end with a message.
        state.linkOpen = true;
        state.firstJobEndBlock = 12;
        state.stringAddresses = std::move(addresses);
        state.modules = {&m_hurb, &m_fenq, &m_nibr};
        return m_prep.OnDownloadData(state, m_info);
    }

    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    TempDir m_dir;
    std::string m_folder;
    RecordingSink m_sink;
    ScopedScriptedUi m_ui;
    // Members are built in the order of declaration, so m_sink and m_folder must stay above
    // m_prep, which receives both in its constructor.
    Prep m_prep;
    xHURB m_hurb;
    xFENQ m_fenq;
    xNIBR m_nibr;
    // The block is not cleared between runs, so a test that calls Run more than once still sees
    // bytes from the earlier call unless they are written again.
    std::array<uint8_t, 320> m_info{};
    std::vector<std::string> m_dialogs;
    double m_offeredGain = 0;
    int m_tableLength = 0;
    // By default the operator confirms what is offered without changing it. m_runModal looks the
    // answer up at each call, so a test may replace it at any time before Run.
    std::function<int(CFENQCalDialog&)> m_answerFenq = [](CFENQCalDialog&) {
        return int(DialogObject::IdOk);
    };
    std::function<int(NIBRRefCalDialog&)> m_answerNibr = [](NIBRRefCalDialog&) {
        return int(DialogObject::IdOk);
    };
};

TEST_F(CalibrationPreparationTest, HurbThenFenqThenTheDownloadDialog) {
    // The path must be queued before Run, because the file is chosen inside that call.
    m_ui.QueuePath(File("gauge.cal", CalText()));
    const Prep::DownloadStart start = Run({Prep::kHurbAddress, Prep::kFenqAddress, kDalkHead});

    EXPECT_TRUE(start.openDownloadDialog);
    EXPECT_EQ(start.vornCFlag, false);
    // Only the request for the pressure file is shown in a box. The opening of the download dialog
    // is just logged.
    ASSERT_EQ(m_sink.entries.size(), 2u);
    EXPECT_EQ(m_sink.entries[0].code, 108);
    EXPECT_EQ(m_sink.entries[0].stringId, kLoadPressureCalibration);
    EXPECT_TRUE(m_sink.entries[0].showBox);
    EXPECT_EQ(m_sink.entries[0].caption, "Calibration Request");
    EXPECT_EQ(m_sink.entries[1].stringId, kDownloadDialog);
    EXPECT_FALSE(m_sink.entries[1].showBox);
    EXPECT_TRUE(m_sink.entries[1].toLog);
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"FENQ Calibration"});
    // A new CFENQCalDialog holds a gain of 0, so the 1.0 must have been filled in before the
    // dialog was shown.
    EXPECT_EQ(m_offeredGain, 1.0);

    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(m_hurb.m_calibration.c[size_t(i)], i + 0.5);
        // Each coefficient takes eight bytes from offset 64 on. The last one, 29, starts at 296
        // and ends at 303, just below the bytes used for the NIBR reference and the FENQ values.
        EXPECT_EQ(DoubleAt(m_info, 64 + 8 * size_t(i)), i + 0.5);
    }
    // The header holds the gain in thousandths as a signed 16-bit number, so 1.0 becomes 1000.
    EXPECT_EQ(bytes::S16LE(&m_info[306]), 1000);
    EXPECT_EQ(bytes::S16LE(&m_info[308]), 0);
    EXPECT_EQ(m_fenq.m_gain, 1.0);
    EXPECT_EQ(m_folder, m_dir.Path());
}

TEST_F(CalibrationPreparationTest, FenqAndNibrValuesReachModulesAndHeader) {
    struct Case {
        int fenqResult;
        double gain;
        int16_t offset;
        int nibrResult;
        uint8_t reference;
        int16_t headerGain, headerOffset;
        uint8_t headerReference;
    };
    // A gain of -1.2345 gives -1234.5 thousandths and is stored as -1234, not -1235. The largest
    // gain, 32, gives 32000 and still fits into 16 signed bits. After a Cancel the header is
    // written all the same, from the module values: 2.5 becomes 2500.
    const Case cases[] = {
        {DialogObject::IdOk, -1.2345, -321, DialogObject::IdOk, 161, -1234, -321, 161},
        {DialogObject::IdOk, 32.0, 32000, DialogObject::IdOk, 255, 32000, 32000, 0}, // 255: no reference
        // Cancel keeps what the modules held.
        {DialogObject::IdCancel, 9.0, 9, DialogObject::IdCancel, 9, 2500, -7, 42},
    };
    for (const Case& c : cases) {
        // The row before may have changed the modules, so the known values are put back each time.
        m_fenq.m_gain = 2.5;
        m_fenq.m_countOffset = -7;
        m_nibr.m_referenceDivisor = 42;
        m_answerFenq = [&c](CFENQCalDialog& d) {
            d.m_gain = c.gain;
            d.m_offset = c.offset;
            return c.fenqResult;
        };
        m_answerNibr = [&c](NIBRRefCalDialog& d) {
            // The dialog starts at 0 although the module holds 42, so the old reference is not
            // offered.
            EXPECT_EQ(d.m_reference, 0);
            d.m_reference = c.reference;
            return c.nibrResult;
        };
        EXPECT_TRUE(Run({Prep::kNibrAddress, Prep::kFenqAddress, kDalkHead}).openDownloadDialog);
        EXPECT_EQ(bytes::S16LE(&m_info[306]), c.headerGain);
        EXPECT_EQ(bytes::S16LE(&m_info[308]), c.headerOffset);
        EXPECT_EQ(m_info[305], c.headerReference);
        EXPECT_EQ(m_nibr.m_referenceDivisor, c.headerReference);
    }
    // Three rows with two dialogs each, the cancelled ones included.
    EXPECT_EQ(m_dialogs.size(), 6u);
}

TEST_F(CalibrationPreparationTest, GyroTables) {
    // VORN-B: a cancelled table stores 0 and the download goes on.
    m_info[310] = 0x55;
    // No path is queued, which acts as a Cancel in the file selection.
    Prep::DownloadStart start = Run({Prep::kVornBAddress, kDalkHead});
    EXPECT_TRUE(start.openDownloadDialog);
    EXPECT_EQ(start.vornCFlag, false);
    EXPECT_EQ(bytes::U16LE(&m_info[310]), 0);
    EXPECT_EQ(m_sink.entries[0].code, 109);
    EXPECT_EQ(m_sink.entries[0].stringId, kLoadGyroCorrectionTable);

    // VORN-C: a cancelled table ends Download Data.
    m_sink.entries.clear();
    start = Run({Prep::kVornCAddress, kDalkHead});
    EXPECT_FALSE(start.openDownloadDialog);
    EXPECT_EQ(start.vornCFlag, true);
    // The request for the table is the only message, so the log entry for the download dialog is
    // missing as well.
    ASSERT_EQ(m_sink.entries.size(), 1u);
    EXPECT_EQ(m_sink.entries[0].code, 109);

    // A table the reader takes gives its block length; the folder follows.
    m_sink.entries.clear();
    // The table lies in a subfolder, so that a change of m_folder can be told from the start
    // folder.
    std::filesystem::create_directory(m_dir.File("tables"));
    m_ui.QueuePath(File("tables/vornc.sct", "table"));
    // A length above 255 needs both header bytes: 321 is 0x0141, stored as 0x41 and then 0x01.
    m_tableLength = 321;
    start = Run({Prep::kVornCAddress, kDalkHead});
    EXPECT_TRUE(start.openDownloadDialog);
    EXPECT_EQ(bytes::U16LE(&m_info[310]), 321);
    EXPECT_EQ(m_folder, m_dir.File("tables"));

    // A VORN-C table the reader refuses, and one that cannot be opened.
    for (const std::string& path : {File("bad.sct", "x"), m_dir.File("missing.sct")}) {
        m_sink.entries.clear();
        m_tableLength = 0;
        m_ui.QueuePath(path);
        EXPECT_FALSE(Run({Prep::kVornCAddress, kDalkHead}).openDownloadDialog);
        // The first entry is the request for the table and the second the error. Both kinds of
        // failure give the same message.
        ASSERT_EQ(m_sink.entries.size(), 2u);
        EXPECT_EQ(m_sink.entries[1].code, 114);
        EXPECT_EQ(m_sink.entries[1].kind, MessageKind::ERROR);
        EXPECT_EQ(m_sink.entries[1].stringId, kCouldNotOpenFile);
    }
    // Only vornc.sct and bad.sct reached the reader. The missing file failed at opening and the
    // cancelled selections never got that far.
    EXPECT_EQ(m_dialogs, (std::vector<std::string>{"table C", "table C"}));
}

TEST_F(CalibrationPreparationTest, RefusedBeforeAnyCalibration) {
    Prep::DownloadState state;
    state.stringAddresses = {Prep::kFenqAddress};
    state.modules = {&m_hurb, &m_fenq, &m_nibr};

    Prep::DownloadStart start = m_prep.OnDownloadData(state, m_info); // not connected
    EXPECT_FALSE(start.openDownloadDialog);
    // The flag has no value when the request is refused this early, as opposed to false for a
    // string without VORN-C.
    EXPECT_FALSE(start.vornCFlag.has_value());
    state.linkOpen = true;
    start = m_prep.OnDownloadData(state, m_info); // no job recorded
    EXPECT_FALSE(start.openDownloadDialog);
    state.interfaceMode = 3; // VORN-M: its own job count decides
    EXPECT_FALSE(m_prep.OnDownloadData(state, m_info).openDownloadDialog);
    // The job end block is still unset, yet the count of 2 is enough in this mode.
    state.vornMJobCount = 2;
    EXPECT_TRUE(m_prep.OnDownloadData(state, m_info).openDownloadDialog);

    ASSERT_EQ(m_sink.entries.size(), 4u);
    const std::pair<int, unsigned> expected[] = {
        {106, kConnectToTheTool}, {107, kNoJobRecorded}, {107, kNoJobRecorded}, {0, kDownloadDialog}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_sink.entries[i].code, expected[i].first);
        EXPECT_EQ(m_sink.entries[i].stringId, expected[i].second);
        EXPECT_EQ(m_sink.entries[i].showBox, i < 3);
    }
    EXPECT_EQ(m_sink.entries[0].caption, "Message");
    // Even the last, accepted call shows no dialog, although the FENQ address is in the list.
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(CalibrationPreparationTest, PressureCalibrationFiles) {
    struct Case {
        const char* name;
        std::string bytes; // "" : no such file
        int code;          // 0: loaded
        bool auxiliaryLoaded;
    };
    // A missing auxiliary section is fine as long as the end mark is there. The row with "three"
    // has its end mark and fails on the number alone.
    const Case cases[] = {
        {"complete", CalText(), 0, true},
        {"end without the auxiliary section", CalText(false, true), 0, false},
        {"neither end nor auxiliary section", CalText(false, false), 117, false},
        {"a coefficient that is no number", "&TEMP_COEFFICIENTS\n1 2 three 4\n&END\n", 117, false},
        {"cannot be opened", "", 116, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink.entries.clear();
        HurbCalibration gauge;
        // A fresh gauge per row keeps values loaded by one file from hiding a failure in the next.
        gauge.c.fill(-1.0);
        m_ui.QueuePath(c.bytes.empty() ? m_dir.File("none.cal") : File("gauge.cal", c.bytes));
        // Called directly, the reader reports only errors. The request to load a file comes from
        // OnDownloadData, so a good file leaves the sink empty.
        m_prep.ReadPressureCalibration(gauge);
        if (c.code == 0) {
            EXPECT_TRUE(m_sink.entries.empty());
            EXPECT_EQ(gauge.c[0], 0.5);
        } else {
            ASSERT_EQ(m_sink.entries.size(), 1u);
            EXPECT_EQ(m_sink.entries[0].code, c.code);
            EXPECT_EQ(m_sink.entries[0].kind, MessageKind::ERROR);
            EXPECT_TRUE(m_sink.entries[0].toWindow && m_sink.entries[0].toLog);
            EXPECT_EQ(m_sink.entries[0].stringId, c.code == 116 ? kCouldNotOpenFile : kNotACalibrationFile);
            if (c.code == 116) {
                EXPECT_EQ(m_sink.entries[0].extraText,
                          ": " + m_dir.File("none.cal") + " (No such file or directory)");
            }
            EXPECT_EQ(gauge.c[0], -1.0); // nothing of a refused file is used
            // Temperature coefficients start at 20, so 22 is the place of the word "three" in the
            // bad row.
            EXPECT_EQ(gauge.c[22], -1.0);
        }
        // Coefficient 24 is the first of the auxiliary section and keeps its -1 when a file is
        // accepted without that section.
        EXPECT_EQ(gauge.c[24], c.auxiliaryLoaded ? 24.5 : -1.0);
    }
    // Cancel: nothing asked, nothing said.
    m_sink.entries.clear();
    HurbCalibration gauge;
    m_prep.ReadPressureCalibration(gauge);
    EXPECT_TRUE(m_sink.entries.empty());
}

TEST_F(CalibrationPreparationTest, FileFiltersMatchBothCasesOfTheExtension) {
    for (const char* filter : {Prep::kCalFilter, Prep::kVornBFilter, Prep::kVornCFilter}) {
        SCOPED_TRACE(filter);
        const QString text(filter);
        // Takes the patterns between the brackets, which relies on the closing bracket being the
        // last character of the filter.
        const QString inside = text.mid(text.indexOf('(') + 1).chopped(1);
        const QString extension = text.contains(".cal") ? "cal" : "sct";
        // The regular expressions below compare with regard to case, so a filter passes only if
        // its patterns cover both spellings.
        for (const QString& name : {"job." + extension, "JOB." + extension.toUpper()}) {
            bool matched = false;
            for (const QString& pattern : inside.split(' ', Qt::SkipEmptyParts))
                matched |= QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                               .match(name)
                               .hasMatch();
            EXPECT_TRUE(matched) << name.toStdString();
        }
    }
}

} // namespace

namespace {

TEST(CalibrationTexts, OperatorTextsAsTheProgramShowsThem) {
    const std::pair<StringId, const char*> texts[] = {
        {kConnectToTheTool, "Connect to the Tool"},
        {kNoJobRecorded, "There is no JOB recorded.\nThe Tool connected does not have any data to download"},
        {kLoadPressureCalibration, "Load Pressure Gauge Calibration File"},
        {kLoadGyroCorrectionTable, "Load GYRO Temperature Correcction Table File"},
        {kNotACalibrationFile, "The requested file is not a valid Calibration Format"},
        {kDownloadDialog, "Download Dialog"},
        {kConfirmDepthFileDate, "Confirm Depth File's initial date"},
    };
    // The texts are compared character by character, line break included, so any edit to the
    // string table shows up here.
    for (const auto& [id, text] : texts)
        EXPECT_STREQ(LoadString(int(id)), text) << id;
}

} // namespace
