/*
 * Lets tests run the programming dialog without hardware or a user. StubHost hands out a fake port
 * on a virtual clock, link senders, a tool catalogue, a connected tool and a program context, and
 * AnsweringSink records messages and answers questions. Tests set the host's public fields, run
 * the code, and then look at those fields and at the sink's entries. Several fields are references
 * into the tool and the context, so a change made through either name is seen through both.
 */
#pragma once

#include "../link/FakePort.h"
#include "link/LinkSenders.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "tests/toolmodel/TestProgramContext.h"
#include "toolmodel/ProgramHost.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolTables.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace programtest {

// Keeps every entry posted and answers questions from a table by code (yes
// unless told otherwise).
class AnsweringSink : public MessageSink {
public:
    struct Entry {
        int code;
        MessageKind kind;
        unsigned stringId;
        std::string extra;
        bool toWindow, toLog, showBox;
        std::string caption;
    };
    int AddMessage(int code, MessageKind kind, unsigned stringId, const std::string& extraText, bool toWindow,
                   bool toLog, bool showBox, const std::string& caption) override {
        // Recorded before the kind is looked at, so questions appear in the list as well.
        entries.push_back({code, kind, stringId, extraText, toWindow, toLog, showBox, caption});
        if (kind != MessageKind::QUESTION)
            return 0;
        const auto it = answers.find(code);
        // An entry in answers decides the result: with answers[12] = 0, question 12 gets 0, and
        // any code not in the table gets 1.
        return it == answers.end() ? 1 : it->second;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Entry& e : entries)
            codes.push_back(e.code);
        return codes;
    }
    // Gives the first match, or null if there is none. The pointer refers into entries, so it may
    // dangle once another message is added.
    const Entry* Find(int code, MessageKind kind) const {
        for (const Entry& e : entries)
            if (e.code == code && e.kind == kind)
                return &e;
        return nullptr;
    }
    bool HasKind(MessageKind kind) const {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.kind == kind; });
    }

    std::vector<Entry> entries;
    std::map<int, int> answers;
};

// The application as the programming dialog sees it, as plain values, on a
// fake port in virtual time. interfaceMode 1 is the DALK-B box, 2 the DALK-C
// box (which echoes).
class StubHost : public ProgramHost {
public:
    StubHost(std::string folder, int interfaceMode = 1) : mode(interfaceMode) {
        programFolder = std::move(folder);
        // programFolder refers to the context's own string and is set just above; folder has been
        // moved from by then and must not be read again.
        outputFolder = programFolder;
        context.m_versionText = "V3.0.3";
        // Mode 2 takes row 1 of the table; every other mode takes row 0.
        const ::BoxAddressMap& row = g_boxAddressMaps[interfaceMode == 2 ? 1 : 0];
        std::copy_n(row.begin(), kAddressMapBytes, addressMap.begin());
        tool.m_jobDirectorySize = 48;
        tools.CreateTools();
    }

    // The fields below alias this host's own context and tool.
    StubHost(const StubHost&) = delete;
    StubHost& operator=(const StubHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    CTOOLS& Tools() override { return tools; }
    LinkSenders& Senders() override { return senders; }
    Port& LinkPort() override { return port; }
    Clock& LinkClock() override { return clock; }
    ConnectedTool& Tool() override { return tool; }
    CTime Now() override { return now; }

    // The senders read this on each request, so a test can change it later, but the address map
    // stays as the constructor chose it.
    int mode;
    AnsweringSink sink;
    VirtualClock clock;
    // Members are built in the order declared: the clock must come before the port, both before
    // the senders, and the sink before the tools.
    FakePort port{clock};
    LinkSenders senders{port, clock, LinkSenders::Context{[this] { return mode; }, {}, {}}};
    CTOOLS tools{sink};
    ConnectedTool tool;
    // These references bind to tool, which therefore has to be declared above them; the two folder
    // strings depend on context in the same way.
    std::array<uint8_t, kAddressMapBytes>& addressMap = tool.m_boxAddressMap;
    int& firmware = tool.m_toolFirmware;
    std::array<uint8_t, ConnectedTool::kJobDirectoryBytes>& jobDirectory = tool.m_jobDirectory;
    uint8_t& transferBlockSize = tool.m_jobDirectorySize;
    uint16_t& initialDelay = tool.m_initialDelay;
    uint8_t& subsampleCode = tool.m_subsampleCode;
    uint16_t& totalSamplingTime = tool.m_totalSamplingTime;
    TestProgramContext context;
    std::string& programFolder = context.m_mainProgramFolder;
    std::string& outputFolder = context.m_outputFolder;
    // Stands still until a test assigns it, so results that include the time are repeatable.
    CTime now{2026, 12, 15, 14, 5, 9};
};

// The catalogue that ships with the program, copied into folder.
inline void CopyShippedToolList(const std::string& folder) {
    // Three steps up from this header, past tests/toolmodel and tests, lead to the root that holds
    // res.
    const auto shipped =
        std::filesystem::path(__FILE__).lexically_normal().parent_path().parent_path().parent_path() / "res" /
        "ToolList.txt";
    // Overwriting allows repeated calls for one folder; a failed copy throws, so a missing
    // catalogue stops the test at once.
    std::filesystem::copy_file(shipped, std::filesystem::path(folder) / "ToolList.txt",
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace programtest
