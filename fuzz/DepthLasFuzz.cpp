// A depth LAS file as Sensor Offset Shift reads it; an accepted file is
// written out corrected, with shifts both ways, as the merge has it written.
#include "FuzzFile.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "transfer/DepthShifter.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fakedl::FakeHost host(1);
    // The output goes beside this process's input file.
    static const std::string output =
        (std::filesystem::path(FuzzFile::Write(data, 0)).parent_path() / "corrected.LAS").string();
    static CDepthShifter shifter(host);
    shifter.m_lasFile = TextScanner(std::string_view(reinterpret_cast<const char*>(data), size));
    shifter.m_lasPath = "fuzz.LAS";
    host.sink.posted.clear();
    if (shifter.ReadLasFile() != 0)
        return 0;
    shifter.m_generalOffsetText = "1.25";
    shifter.m_gridDepths.clear();
    // Two rows down and one up whatever the step, so that the output stays
    // the size of the input.
    for (size_t i = 0; i < shifter.m_channels.size(); ++i)
        shifter.m_gridDepths.push_back((i % 2 ? 1.0 : -2.0) * double(shifter.m_depthStep));
    shifter.m_outputPath = output;
    if (shifter.m_outputFile.Open(output))
        shifter.OnGenerateCorrectedLas();
    return 0;
}
