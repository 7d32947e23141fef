/*
 * Wires an in-memory tool, a host and the tool model together so that a download dialog can run
 * without hardware or windows. Each rig fills the job directory and the tool's memory, then hands
 * the dialog a context whose modal callback records the title of every sub-dialog and answers it.
 * A test builds the dialog from host, tools and context, calls ListJobs and OnDownload, and then
 * Run, which steps the transfer until it ends or a step limit is reached. The callbacks hold the
 * address of the rig, so a rig must stay where it was built.
 */
#pragma once

// The download dialog over in-memory tools in virtual time: a DALK head and
// a VORN-M, each with two recorded jobs, and the operator's answers to the
// sub-dialogs. Shared by the dialog's tests and the writer table.
#include "datafiles/ToolsRecordDecoder.h"
#include "platform/DayCount.h"
#include "platform/SingleValueInput.h"
#include "prompts/SetLatitude.h"
#include "tests/datafiles/BinFileGenerator.h"
#include "tests/transfer/FakeDownloadTool.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/xDALK.h"
#include "toolmodel/xFENQ.h"
#include "toolmodel/xTOOL.h"
#include "transfer/ChannelDlg.h"
#include "transfer/DownloadDataDlg.h"
#include "transfer/FENQCalDialog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dlrig {

using fakedl::Bytes;
using fakedl::FakeDownloadTool;
using fakedl::FakeHost;

// A DALK head with a HURB and a FENQ, decoded by the real tool-string
// container. Job 1 spans blocks 0-1, job 2 blocks 2-5.
class DalkDialogRig {
public:
    DalkDialogRig()
        : host(1), tool(host.port, FakeDownloadTool::Framing::Dalk), tools(host.sink), decoder(tools) {
        tools.CreateTools();
        tools.AppendTool(TOOL_HURB);
        tools.AppendTool(TOOL_FENQ);
        tools.AppendTool(TOOL_DALK);
        // Read after the tools are appended, since the record size depends on which tools are in
        // the string.
        recordSize = tools.m_recordSize;
        host.decoderOverride = &decoder;
        const auto map = tools.ModuleMap();
        std::vector<std::pair<uint8_t, uint8_t>> modules;
        // The map is a list of byte pairs that ends at a 0 or at the end of the vector. The bound
        // on i + 1 keeps an odd last byte from being read as half a pair.
        for (size_t i = 0; i + 1 < map.size() && map[i] != 0; i += 2)
            modules.emplace_back(map[i], map[i + 1]);
        modules.emplace_back(tools.m_dalk->m_address, uint8_t(tools.m_dalk->m_recordSize));
        host.toolInfo = bingen::DalkHeader(modules);
        host.toolInfo.kind = binfile::kKindDalk;
        host.toolInfo.dalk.subsample = 15;
        host.toolInfo.dalk.jobInitialDelay = 60;
        // End blocks are exclusive: 2 closes blocks 0 and 1, and 6 closes blocks 2 to 5. The six
        // bytes are hour, minute, second, day, month and year. Job 1 has day and month 0, which
        // the dialog has to read as 1.
        host.dalkJobs = {{2, {8, 0, 0, 0, 0, 26}}, {6, {9, 30, 15, 15, 12, 26}}};
        // Fills a block with whole records and leaves 0xCC in the rest, so stray filler would show
        // in a file. The seed joins block and record, for example 2 * 100 + 3 = 203 for record 3
        // of block 2.
        tool.block = [this](uint16_t b) {
            Bytes data(binfile::kDalkBlockSize, 0xCC);
            for (size_t i = 0; i + recordSize <= data.size(); i += recordSize) {
                const Bytes r = bingen::Record(recordSize, uint32_t(b * 100 + i / recordSize));
                std::copy(r.begin(), r.end(), data.begin() + std::ptrdiff_t(i));
            }
            return data;
        };
        // Built on request from the host's present tool info, so a change a test makes after
        // construction still reaches the heading.
        decoder.m_heading = [this] {
            auto heading = ToolsRecordDecoder::Heading::FromHeader(host.toolInfo.dalk);
            heading.units.tempLabel = "degC";
            heading.units.pressureLabel = "psi";
            return heading;
        };
        channel = tools.m_fenq->m_channels[0].m_longName;
        context.jobSlotBytes = 64;
        context.outputFolder = folder.File("out");
        std::filesystem::create_directories(context.outputFolder);
        context.rememberFolder = [this](const std::string& f) { remembered = f; };
        context.runModal = [this](DialogObject& dialog) { return Answer(dialog); };
    }

    // The sub-dialogs, as the operator answers them.
    int Answer(DialogObject& dialog) {
        // Noted before the answer, so a cancelled question is listed too.
        asked.push_back(dialog.Title());
        if (auto* channels = dynamic_cast<CChannelDlg*>(&dialog)) {
            offered = channels->m_channels.size();
            if (!chooseChannels)
                return DialogObject::IdCancel;
            channels->m_selectedChannels = {channel};
            return DialogObject::IdOk;
        }
        if (auto* input = dynamic_cast<SingleValueInput*>(&dialog)) {
            if (!estimatedHours)
                return DialogObject::IdCancel;
            input->m_valueReal = *estimatedHours;
            return DialogObject::IdOk;
        }
        if (auto* latitude = dynamic_cast<CSetLatitude*>(&dialog)) {
            latitude->m_fLatitude = -33.5f;
            return DialogObject::IdOk;
        }
        if (auto* fenq = dynamic_cast<CFENQCalDialog*>(&dialog)) {
            fenq->m_gain = 1.0;
            fenq->m_offset = 7;
            return DialogObject::IdOk;
        }
        return DialogObject::IdCancel;
    }

    std::string DataPath() const { return context.outputFolder + "/job.las"; }
    std::string BinPath() const { return context.outputFolder + "/job.BIN"; }

    // Steps the download as the dialog's timer would.
    bool Run(CDownloadDataDlg& dialog) {
        // The limit turns a transfer that does not end into a false result instead of a hanging
        // test. The clock is not moved here, unlike in the VORN-M rig.
        for (int steps = 0; steps < 100000 && dialog.Downloading(); ++steps)
            dialog.StepDownload();
        return !dialog.Downloading();
    }

    class Host : public FakeHost {
    public:
        using FakeHost::FakeHost;
        RecordDecoder& Decoder() override { return decoderOverride ? *decoderOverride : decoder; }
        RecordDecoder* decoderOverride = nullptr;
    };

    bingen::TempFolder folder;
    // Members are built in this order: the tool needs the host's port, the tool container the
    // host's sink, and the decoder the container.
    Host host;
    FakeDownloadTool tool;
    CTOOLS tools;
    ToolsRecordDecoder decoder;
    size_t recordSize = 0;
    std::string channel;
    CDownloadDataDlg::Context context;
    std::string remembered;
    std::vector<std::string> asked;
    size_t offered = 0;
    bool chooseChannels = true;
    std::optional<double> estimatedHours;
};

// A VORN-M whose job 2 spans pages 10 to 14.
struct VornDialogRig {
    explicit VornDialogRig(int boxKind = 3)
        : host(3, boxKind), tool(host.port, FakeDownloadTool::Framing::Vorn) {
        VornMJobEntry first;
        // Last pages are inclusive here, unlike the DALK end blocks: 9 and 14 leave pages 10 to 14
        // to job 2, and the memory below ends with page 14.
        first.lastPage = 9;
        VornMJobEntry job;
        job.lastPage = 14;
        job.info = {8, 15, 0, 14, 12, 26, 1, 2, 3, 4, 242, 1};
        host.vornMJobs = {first, job};
        tool.pages.resize(15 * 256);
        for (size_t i = 0; i < tool.pages.size(); ++i)
            tool.pages[i] = uint8_t(i / 256 * 7 + i % 256);
        host.axisA = {17, 242, 0, 0, 0x10, 0x27, 0x20, 0x4E};
        const uint16_t day = uint16_t(daycount::DaysSince2000(2026, 12, 6));
        // The day count goes into two bytes, low byte first.
        host.axisA[2] = uint8_t(day);
        host.axisA[3] = uint8_t(day >> 8);
        context.toolSerial = 17;
        context.wellFolder = folder.File("");
        context.runModal = [this](DialogObject& dialog) {
            asked.push_back(dialog.Title());
            if (auto* latitude = dynamic_cast<CSetLatitude*>(&dialog)) {
                latitude->m_fLatitude = -33.5f;
                return int(DialogObject::IdOk);
            }
            return int(DialogObject::IdCancel);
        };
    }
    bool Run(CDownloadDataDlg& dialog, int maxSteps = 1000000) {
        for (int steps = 0; steps < maxSteps && dialog.Downloading(); ++steps) {
            dialog.StepDownload();
            // Virtual time moves with each step, so waits measured on this clock can run out
            // without real waiting.
            host.clock.Advance(5);
        }
        return !dialog.Downloading();
    }
    std::string BinPath() const {
        return (outputFolder.empty() ? folder.Path() : outputFolder) + "/vorn.bin";
    }

    bingen::TempFolder folder;
    FakeHost host;
    FakeDownloadTool tool;
    CTOOLS tools;
    CDownloadDataDlg::Context context;
    std::vector<std::string> asked;
    // Where the save dialog puts the .BIN; the rig's own folder when empty.
    std::string outputFolder;
};

} // namespace dlrig
