#include "WriterCases.h"

#include "platform/OutputFile.h"
#include "platform/VerificationCode.h"

#include <filesystem>
#include <fstream>

// The shared writer itself: a certified report larger than the room left,
// written over an earlier one of the same name.
namespace {

WriterOutcome WriteReport(const std::string& folder, const std::string&) {
    WriterOutcome outcome;
    OutputFile file;
    const std::string path = folder + "/report.txt";
    int64_t line = 0;
    bool ok = file.Open(path) && file.Write("Survey report\n") &&
              verification::WritePlaceholder(file.Writer(), line);
    for (int row = 0; ok && row < 2000; ++row)
        ok = file.Write("    100.00      12.34     256.78   station row\n");
    if (file.FinishCertified(line) && verification::Validate(path) == verification::Validation::Valid) {
        outcome.successSaid = true;
        outcome.said = "saved";
    } else {
        ++outcome.errors;
        outcome.said = "error: " + file.Failure();
    }
    return outcome;
}

} // namespace

VARDEX_WRITER_CASE(WriterCase{
    "OutputFile certified report",
    [](const std::string& folder) { std::ofstream(folder + "/report.txt") << "an earlier report\r\n"; },
    WriteReport, 8192});
