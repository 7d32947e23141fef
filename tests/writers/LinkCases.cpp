#include "WriterCases.h"

#include "link/ScriptRig.h"

#include "link/ScriptRunner.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The script runner's report (.zrp), written over an earlier one of the same
// name: a script that writes some 40 KB of blocks, closes the report and then
// tells the operator it is done.
namespace linkwritercases {

constexpr int kBlocks = 40;
constexpr size_t kBlockBytes = 1000;
const std::string kDone = "Report written";

// A report not written whole says an earlier report of that name is
// unchanged only when one was there.
WriterOutcome RunScriptReport(const std::string& folder, bool earlier) {
    WriterOutcome outcome;
    linktest::ScriptRig rig;
    rig.chosen = {folder + "/tool.zrp"};
    zsc::ScriptWriter script;
    script.Text(zsc::OP_REPORT_OPEN, "tool.zrp");
    for (int b = 0; b < kBlocks; ++b)
        script.Record(zsc::OP_REPORT_BLOCK, linktest::Bytes(kBlockBytes, uint8_t('A' + b % 26)));
    script.Record(zsc::OP_REPORT_CLOSE, {}).Text(zsc::OP_MESSAGE, kDone).Record(zsc::OP_END, {});
    rig.Run(script.Bytes());
    for (const linktest::Posted& p : rig.sink.posted) {
        outcome.said += "[" + std::to_string(p.code) + "] " + p.text + "; ";
        if (p.kind == MessageKind::ERROR) {
            ++outcome.errors;
            const std::string text = LoadString(int(p.stringId)) + p.text;
            if (text.find("could not be written whole") != std::string::npos) {
                EXPECT_EQ(text.find("earlier file of that name is unchanged") != std::string::npos, earlier)
                    << text;
            }
        }
        if (p.text == kDone)
            outcome.successSaid = true;
    }
    return outcome;
}

} // namespace linkwritercases

VARDEX_WRITER_CASE(WriterCase{"Script runner report",
                              [](const std::string& folder) {
                                  std::ofstream(folder + "/tool.zrp", std::ios::binary)
                                      << "an earlier report";
                              },
                              [](const std::string& folder, const std::string&) {
                                  return linkwritercases::RunScriptReport(folder, true);
                              },
                              8192});

VARDEX_WRITER_CASE(WriterCase{"Script runner report under a new name", nullptr,
                              [](const std::string& folder, const std::string&) {
                                  return linkwritercases::RunScriptReport(folder, false);
                              },
                              8192});
