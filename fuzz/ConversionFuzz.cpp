// An opened .BIN file as the conversion dialog reads it: the header and the
// calibrations into its tool string, the VORN-M item scan, and the decoding
// pass that writes the LAS file of every channel the string offers.
#include "FuzzFile.h"

#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/ScriptedUiServices.h"
#include "tests/support/StoredUnits.h"
#include "toolmodel/ProgramContext.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/UnitTables.h"
#include "transfer/ASCIIGenDlg.h"
#include "transfer/TransferHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

class FuzzHost : public TransferHost {
public:
    // No program folder: no UserSession.txt is read or written.
    FuzzHost() { m_context.m_mainProgramFolder = "/nonexistent"; }
    MessageSink& Messages() override { return m_sink; }
    ProgramContext& Context() override { return m_context; }
    Clock& GetClock() override { return Clock::System(); }
    Port& LinkPort() override { std::abort(); }
    LinkSenders& Senders() override { std::abort(); }
    int BoxKind() const override { return 0; }
    RecordDecoder& Decoder() override { std::abort(); }
    // No tool is connected.
    ConnectedToolImage& Tool() override { return m_tool; }
    std::vector<double> GyroCalibrationBlock(uint8_t) const override { return {}; }
    const DisplayUnits& Units() const override { return m_units; }
    void ApplyLatitude(float) override {}
    void ShowBox(const std::string&, const std::string&) override {}
    void PrepareTools(CTOOLS& tools) override { tools.SetMessageSink(&m_sink); }
    JobHeader& Header() override { return m_jobHeader; }
    double& GaugeSerialNumber() override { return m_gaugeSerial; }
    LogDocument& Document() override { return logs; }
    LogDocument logs;

private:
    QuietSink m_sink;
    ProgramContext m_context;
    ConnectedToolImage m_tool;
    JobHeader m_jobHeader;
    double m_gaugeSerial = 0.0;
    DisplayUnits m_units = testunits::StoredLabelled();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFile::Write(data, size);
    static FuzzHost host;
    static ScopedScriptedUi ui;
    // What the last input left queued or recorded goes: the script would
    // otherwise grow with every input, and each input that allocates more
    // than it frees sends libFuzzer into a whole-heap leak search.
    ui.Clear();
    CASCIIGenDlg dlg(host);
    dlg.m_binFile = std::fopen(path.c_str(), "rb+");
    if (dlg.m_binFile == nullptr)
        std::abort();
    dlg.m_binKind = size > 63 ? data[63] : 0;
    dlg.m_binTitle = "input.BIN";
    dlg.m_binPath = path;
    if (!dlg.ReadBinFile()) {
        if (dlg.m_binFile != nullptr)
            std::abort(); // a refused file is closed
        return 0;
    }
    dlg.m_chooseChannels = [](const std::vector<std::string>& offered, const std::vector<std::string>&,
                              std::vector<std::string>& chosen) {
        chosen = offered;
        return true;
    };
    const std::string out = path + ".las";
    ui.QueuePath(out);
    dlg.OnCreateAscii();
    std::filesystem::remove(out);
    return 0;
}
