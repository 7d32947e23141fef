// vardex-toolsim: plays an interface box and the tool behind it on a
// pseudo-terminal, so that Vardex can be run without hardware:
//
//   vardex-toolsim --box vornm
//   VARDEX_BOXES=/dev/pts/7=1044 vardex
//
// --tool head puts a DALK head with a HURB and a FENQ below it and one
// recorded job behind the box; --tool vornm a VORN-M with one job, which is
// also what a VORN-M box holds when nothing is scripted: it answers the
// online session's commands and streams live samples after command 120.
//
// or type the terminal's path into the COM port selection.
#include "DalkHeadTool.h"
#include "ToolSim.h"
#include "VornMTool.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: vardex-toolsim [--box dalkb|dalkc|vornm|vornm-wireless] [--tool head|vornm]\n"
        "                      [--reply vorn|dalk:CODE:HEXBYTES]... [--silent-command vorn|dalk:CODE]...\n"
        "                      [--drop-echo] [--echo-delay MS] [--wrong-ack] [--short-reply N]\n"
        "                      [--silent] [--stray HEXBYTES]\n"
        "CODE is decimal or 0x hexadecimal; HEXBYTES like 0A1BFF.\n"
        "--reply and --silent-command script the plain tool, not the one --tool chooses.\n");
}

bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        bytes->push_back(uint8_t(v));
    }
    return true;
}

bool ParseCode(const std::string& text, uint8_t* code) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < 0 || v > 255)
        return false;
    *code = uint8_t(v);
    return true;
}

// "vorn:0xA1:0A0B" or "dalk:7"
bool ParseScriptEntry(const std::string& text, bool withBytes, toolsim::Framing* framing, uint8_t* code,
                      std::vector<uint8_t>* bytes) {
    size_t first = text.find(':');
    if (first == std::string::npos)
        return false;
    std::string kind = text.substr(0, first);
    if (kind == "vorn")
        *framing = toolsim::Framing::Vorn;
    else if (kind == "dalk")
        *framing = toolsim::Framing::Dalk;
    else
        return false;
    std::string rest = text.substr(first + 1);
    if (!withBytes)
        return ParseCode(rest, code);
    size_t second = rest.find(':');
    if (second == std::string::npos)
        return ParseCode(rest, code) && (bytes->clear(), true);
    return ParseCode(rest.substr(0, second), code) && ParseHex(rest.substr(second + 1), bytes);
}

// A DALK head with a HURB and a FENQ below it, five CAN errors and one job.
std::shared_ptr<toolsim::Tool> DemoHead(toolsim::BoxKind kind) {
    const bool dalkC = kind == toolsim::BoxKind::DalkC;
    auto head = std::make_shared<toolsim::DalkHeadTool>(dalkC ? 112 : 48);
    // Register addresses of the initial delay, sampling time, subsample and
    // CAN errors behind each box kind.
    const uint8_t canLow = dalkC ? 0x07 : 0xB0;
    head->SetFirmware(0x21);
    head->SetRegister(0x06, 17);
    head->SetModules({{0xE8, 16}, {0xD2, 5}});
    head->SetRegister(0x00, 0x2C);
    head->SetRegister(0x01, 0x01);
    head->SetRegister(0x02, 0x20);
    head->SetRegister(0x03, 0x1C);
    head->SetRegister(0x04, 15);
    head->SetRegister(canLow, 5);
    head->SetClock({11, 22, 33, 14, 2, 26});
    head->SetJob(0, 40, {8, 30, 0, 14, 2, 26});
    return head;
}

// A VORN-M, serial 4031, with one job filling a tenth of its memory.
std::shared_ptr<toolsim::Tool> DemoVornM() {
    auto tool = std::make_shared<toolsim::VornMTool>();
    tool->SetSerial(31, 4);
    tool->SetFirmware(0x0203);
    tool->SetConfigWord(32, 600);
    tool->SetConfigWord(34, 90);
    tool->SetConfigWord(38, 0);
    tool->SetConfigWord(40, 0);
    tool->SetJob(0, 13107);
    tool->SetSupply({{30755, 0, 0, 0}}); // a 20 V battery
    return tool;
}

} // namespace

int main(int argc, char** argv) {
    toolsim::BoxKind kind = toolsim::BoxKind::VornM;
    toolsim::Faults faults;
    struct Entry {
        toolsim::Framing framing;
        uint8_t code;
        std::optional<std::vector<uint8_t>> reply;
    };
    std::vector<Entry> script;
    std::string toolName;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--box" && value(&v)) {
            if (v == "dalkb")
                kind = toolsim::BoxKind::DalkB;
            else if (v == "dalkc")
                kind = toolsim::BoxKind::DalkC;
            else if (v == "vornm")
                kind = toolsim::BoxKind::VornM;
            else if (v == "vornm-wireless")
                kind = toolsim::BoxKind::VornMWireless;
            else
                return Usage(), 2;
        } else if (arg == "--tool" && value(&v)) {
            if (v != "head" && v != "vornm")
                return Usage(), 2;
            toolName = v;
        } else if (arg == "--reply" && value(&v)) {
            Entry e{};
            std::vector<uint8_t> bytes;
            if (!ParseScriptEntry(v, true, &e.framing, &e.code, &bytes))
                return Usage(), 2;
            e.reply = bytes;
            script.push_back(e);
        } else if (arg == "--silent-command" && value(&v)) {
            Entry e{};
            if (!ParseScriptEntry(v, false, &e.framing, &e.code, nullptr))
                return Usage(), 2;
            script.push_back(e);
        } else if (arg == "--drop-echo") {
            faults.dropEcho = true;
        } else if (arg == "--echo-delay" && value(&v)) {
            faults.echoDelayMs = std::atoi(v.c_str());
        } else if (arg == "--wrong-ack") {
            faults.wrongAck = true;
        } else if (arg == "--short-reply" && value(&v)) {
            faults.shortReplyBy = std::atoi(v.c_str());
        } else if (arg == "--silent") {
            faults.silent = true;
        } else if (arg == "--stray" && value(&v)) {
            if (!ParseHex(v, &faults.strayBeforeReply))
                return Usage(), 2;
        } else {
            Usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The simulator's thread must not take the signals that end the program.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        std::shared_ptr<toolsim::Tool> tool;
        if (toolName == "head")
            tool = DemoHead(kind);
        else if (toolName == "vornm")
            tool = DemoVornM();
        if (tool && !script.empty())
            return Usage(), 2;
        // A VORN-M box with nothing scripted has a VORN-M behind it, which
        // streams live samples once told to.
        if (!tool && script.empty() && toolsim::SpeaksVorn(kind))
            tool = DemoVornM();
        toolsim::ToolSim sim(kind, tool);
        for (const Entry& e : script) {
            if (e.reply)
                sim.Script()->SetReply(e.framing, e.code, *e.reply);
            else
                sim.Script()->SetSilent(e.framing, e.code);
        }
        sim.SetFaults(faults);
        std::printf("%s box, serial number %s, on %s\n", toolsim::NameOf(kind), sim.SerialNumber().c_str(),
                    sim.Path().c_str());
        std::printf("VARDEX_BOXES=%s\n", sim.BoxesEntry().c_str());
        std::printf("Ctrl-C ends it.\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardex-toolsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
