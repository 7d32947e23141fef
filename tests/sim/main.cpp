// vardex-toolsim: plays an interface box and the tool behind it on a
// pseudo-terminal, so that Vardex can be run without hardware:
//
//   vardex-toolsim --box vornm
//   VARDEX_BOXES=/dev/pts/7=1044 vardex
//
// --tool head puts a DALK head with a FENQ and a HURB below it and three
// recorded jobs behind the box (--write-cal gives the gauge's .cal file);
// --tool vornm a calibrated VORN-M with a recorded survey job, which is also
// what a VORN-M box holds when nothing is scripted: it answers the online
// session's commands and streams live samples after command 120.
//
// or type the terminal's path into the COM port selection.
#include "DalkHeadTool.h"
#include "DalkRecording.h"
#include "StandardTools.h"
#include "ToolSim.h"
#include "VornMTool.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Prints to stderr and leaves the exit code to the caller, hence the "return Usage(), 2" form in
// main: the comma operator prints first and then yields 2.
void Usage() {
    std::fprintf(
        stderr,
        "usage: vardex-toolsim [--box dalkb|dalkc|vornm|vornm-wireless] [--tool head|vornm]\n"
        "                      [--reply vorn|dalk:CODE:HEXBYTES]... [--silent-command vorn|dalk:CODE]...\n"
        "                      [--drop-echo] [--echo-delay MS] [--wrong-ack] [--short-reply N]\n"
        "                      [--silent] [--stray HEXBYTES]\n"
        "                      [--lose-block N[:TIMES]] [--cut-block N[:BYTES]] [--silent-from-block N]\n"
        "                      [--write-cal FILE]\n"
        "                      [--inclination DEG] [--azimuth DEG] [--tool-face DEG] [--latitude DEG]\n"
        "                      [--rate-noise DEG_PER_H] [--accel-noise G] [--seed N] [--stations N]\n"
        "                      [--initial-delay S]\n"
        "CODE is decimal or 0x hexadecimal; HEXBYTES like 0A1BFF.\n"
        "--reply and --silent-command script the plain tool, not the one --tool chooses.\n"
        "With --tool head: --lose-block leaves the reads of block N unanswered TIMES\n"
        "times (1); --cut-block sends every block from N on BYTES short (100);\n"
        "--silent-from-block makes the head fall silent once block N is asked for;\n"
        "--write-cal writes the pressure gauge's calibration file (.cal) the\n"
        "recorded pressures decode with.\n"
        "With --tool vornm (the default behind a VORN-M box): the tool rests at the\n"
        "inclination (25), azimuth (130) and tool face (40) at the latitude (48 N)\n"
        "with the sensor noise given; its recorded survey job has --stations stops\n"
        "(8); Start JOB logs after the initial delay (30 s).\n");
}

// Two digits make one byte: "0A1BFF" gives 10, 27, 255. Empty text is accepted and gives no bytes.
// After a failure the list may hold the pairs that came before the bad one, so callers must not
// use it then.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string pair = text.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character that is no hex digit, so for "0G" the end pointer
        // falls short of two and the text is refused.
        if (end != pair.c_str() + 2)
            return false;
        bytes->push_back(uint8_t(v));
    }
    return true;
}

// Base 0 lets strtol choose by the prefix, so "161" and "0xA1" give the same code.
bool ParseCode(const std::string& text, uint8_t* code) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    // Empty text needs its own test: strtol then leaves end at the terminator, which would
    // otherwise look like a number read to its end.
    if (text.empty() || *end != '\0' || v < 0 || v > 255)
        return false;
    *code = uint8_t(v);
    return true;
}

// "vorn:0xA1:0A0B" or "dalk:7"
bool ParseScriptEntry(const std::string& text, bool withBytes, toolsim::Framing* framing, uint8_t* code,
                      std::vector<uint8_t>* bytes) {
    // Splits at the first colon for the framing and, when bytes are wanted, at the second for the
    // reply. framing may already be written when the rest turns out to be bad.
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
    // All that remains must be the code here, so "dalk:7:00" is refused at its second colon. bytes
    // is not touched on this path, which is why the caller may pass null.
    if (!withBytes)
        return ParseCode(rest, code);
    size_t second = rest.find(':');
    // Without a second colon the reply is an empty one. The comma expression clears bytes and
    // yields true, so "dalk:7" succeeds with no data bytes; that differs from a silent command,
    // which has no reply at all.
    if (second == std::string::npos)
        return ParseCode(rest, code) && (bytes->clear(), true);
    return ParseCode(rest.substr(0, second), code) && ParseHex(rest.substr(second + 1), bytes);
}

// "N" or "N:M" into two numbers; the second keeps its value when left out.
bool ParseBlockFault(const std::string& text, int* block, int* second) {
    // "12:3" gives 12 and 3, while "12" sets the block alone, so the caller's default for the
    // second number holds. block is written before the part after the colon is checked; main exits
    // on failure, so a half-read pair is not used.
    char* end = nullptr;
    const long b = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || b < 0 || b > 0xFFFF)
        return false;
    *block = int(b);
    if (*end == '\0')
        return true;
    // A null second means the option takes a single number, so "5:2" is refused for
    // --silent-from-block.
    if (*end != ':' || second == nullptr)
        return false;
    const char* rest = end + 1;
    const long s = std::strtol(rest, &end, 10);
    // end == rest catches a colon with nothing readable after it, as in "12:".
    if (end == rest || *end != '\0' || s < 0 || s > 100000)
        return false;
    *second = int(s);
    return true;
}

// A number of a flag within its range.
bool ParseNumber(const std::string& text, double low, double high, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, which strtod accepts as "nan",
    // fails too: every comparison with it is false. out keeps its old value on failure.
    if (text.empty() || *end != '\0' || !(v >= low && v <= high))
        return false;
    *out = v;
    return true;
}

} // namespace

// Reads the options, checks which of them go together, builds the tool and the simulator, prints
// how to connect and then sleeps until a stop signal. Returns 0 after a signal or --help, 1 when
// something fails at run time and 2 for wrong usage.
int main(int argc, char** argv) {
    toolsim::BoxKind kind = toolsim::BoxKind::VornM;
    toolsim::Faults faults;
    // One scripted command. An unset reply means the command stays unanswered; a reply that is set
    // but empty is still an answer.
    struct Entry {
        toolsim::Framing framing;
        uint8_t code;
        std::optional<std::vector<uint8_t>> reply;
    };
    std::vector<Entry> script;
    std::string toolName;
    toolsim::DalkHeadTool::DownloadFaults blockFaults;
    // Remembers that a block option was given, even one that repeats a default, so that its use
    // without the head can be refused further down.
    bool hasBlockFaults = false;
    std::string calPath;
    toolsim::VornMOptions vornM;
    bool hasVornMOptions = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it. It stands after the
        // name test in each condition, so && keeps it from consuming anything for an option that
        // did not match. When the value is missing the condition fails, the later branches do not
        // match either, and the final else prints the usage.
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
            // reply stays unset, which the loop over the script turns into SetSilent.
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
        } else if (arg == "--lose-block" && value(&v)) {
            if (!ParseBlockFault(v, &blockFaults.loseBlock, &blockFaults.loseTimes))
                return Usage(), 2;
            hasBlockFaults = true;
        } else if (arg == "--cut-block" && value(&v)) {
            if (!ParseBlockFault(v, &blockFaults.cutFromBlock, &blockFaults.cutBy))
                return Usage(), 2;
            hasBlockFaults = true;
        } else if (arg == "--silent-from-block" && value(&v)) {
            if (!ParseBlockFault(v, &blockFaults.silentFromBlock, nullptr))
                return Usage(), 2;
            hasBlockFaults = true;
        } else if (arg == "--write-cal" && value(&v)) {
            calPath = v;
        } else if ((arg == "--inclination" || arg == "--azimuth" || arg == "--tool-face" ||
                    arg == "--latitude" || arg == "--rate-noise" || arg == "--accel-noise" ||
                    arg == "--seed" || arg == "--stations" || arg == "--initial-delay") &&
                   value(&v)) {
            // The whole-number options are parsed into this and converted below; the others go
            // straight into vornM.
            double number = 0.0;
            bool ok = false;
            if (arg == "--inclination")
                ok = ParseNumber(v, 0.0, 180.0, &vornM.inclination);
            else if (arg == "--azimuth")
                ok = ParseNumber(v, 0.0, 360.0, &vornM.azimuth);
            else if (arg == "--tool-face")
                ok = ParseNumber(v, 0.0, 360.0, &vornM.toolFace);
            else if (arg == "--latitude")
                ok = ParseNumber(v, -89.0, 89.0, &vornM.latitude);
            else if (arg == "--rate-noise")
                ok = ParseNumber(v, 0.0, 1000.0, &vornM.rateNoise);
            else if (arg == "--accel-noise")
                ok = ParseNumber(v, 0.0, 1.0, &vornM.accelNoise);
            else if (arg == "--seed")
                ok = ParseNumber(v, 0.0, 4294967295.0, &number);
            else if (arg == "--stations")
                ok = ParseNumber(v, 2.0, 200.0, &number);
            else
                ok = ParseNumber(v, 10.0, 3600.0, &number);
            // Counts are whole numbers.
            if (arg == "--seed" || arg == "--stations" || arg == "--initial-delay")
                ok = ok && number == double(int64_t(number));
            // These conversions run before ok is looked at. That is harmless, since number is
            // still 0 when parsing failed and otherwise lies within limits that fit the target
            // types: 4294967295 for the seed, 3600 for the delay. A value such as 2.5 is cut to 2
            // here, but ok is already false and the program ends.
            if (arg == "--seed")
                vornM.seed = uint32_t(number);
            else if (arg == "--stations")
                vornM.surveyStations = int(number);
            else if (arg == "--initial-delay")
                vornM.initialDelay = uint16_t(number);
            if (!ok)
                return Usage(), 2;
            hasVornMOptions = true;
        } else {
            // Reached by --help, by unknown options and by a known option whose value is missing;
            // help alone counts as success.
            Usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The simulator's thread must not take the signals that end the program.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the one that creates it, so this has to come before the
    // ToolSim is constructed. sigwait below also needs both signals blocked, or their default
    // action would end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Stays null when no ready-made tool is chosen; the simulator then runs on the script
        // entries.
        std::shared_ptr<toolsim::Tool> tool;
        if (hasBlockFaults && toolName != "head")
            return Usage(), 2;
        // The VORN-M is chosen by name, or by default when neither a tool nor a script entry was
        // given and the box speaks its framing. A single --reply therefore switches the default
        // off and leaves the plain tool to be scripted.
        const bool vornMTool =
            toolName == "vornm" || (toolName.empty() && script.empty() && toolsim::SpeaksVorn(kind));
        // The sensor and job options have an effect on this tool alone, so with another one they
        // are refused rather than silently ignored.
        if (hasVornMOptions && !vornMTool)
            return Usage(), 2;
        if (!calPath.empty()) {
            std::FILE* cal = std::fopen(calPath.c_str(), "wb");
            const std::string text = toolsim::DalkRecording::PressureCalibrationText();
            // The test of cal comes first so that fwrite is not called with a null file when the
            // open failed.
            bool written = cal && std::fwrite(text.data(), 1, text.size(), cal) == text.size();
            if (cal) {
                // fclose stands on the left so that the file is closed even after a short write.
                // Its result counts because buffered data may reach the disk only then, and a full
                // disk can show up at this point.
                written = std::fclose(cal) == 0 && written;
                // A cut-off calibration file is removed so that it is not mistaken for a complete
                // one.
                if (!written)
                    std::remove(calPath.c_str());
            }
            if (!written) {
                std::fprintf(stderr, "vardex-toolsim: %s could not be written\n", calPath.c_str());
                return 1;
            }
        }
        int recordedJobs = 0;
        if (toolName == "head") {
            // Kept under its own type first, because the download faults are set through it before
            // it is stored as a plain Tool. Without block options the defaults are passed.
            auto head = toolsim::StandardHead(kind);
            head->SetDownloadFaults(blockFaults);
            tool = head;
            recordedJobs = toolsim::DalkRecording::Standard().JobCount();
        } else if (vornMTool) {
            const std::shared_ptr<toolsim::VornMTool> vornMSim = toolsim::MakeStandardVornM(vornM).tool;
            recordedJobs = vornMSim->JobCount();
            tool = vornMSim;
        }
        // The default VORN-M needs an empty script, so this catches an explicit --tool combined
        // with --reply or --silent-command.
        if (tool && !script.empty())
            return Usage(), 2;
        // Lives until the end of the try block, which is after sigwait returns; the terminal path
        // printed below belongs to it.
        toolsim::ToolSim sim(kind, tool);
        // Script entries and faults are put in place before the path is printed, so a user who
        // connects after reading it meets the configured behaviour.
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
        // What the tool holds, and for the VORN-M where it rests: a fresh
        // program's well latitude is 0, and an Online station taken with
        // the wrong latitude shows the azimuth degrees off.
        const int jobs = recordedJobs;
        // With a scripted plain tool neither branch applies and no tool line is printed.
        if (toolName == "head") {
            std::printf("Tool: a DALK head with a HURB and a FENQ, %d recorded job%s\n", jobs,
                        jobs == 1 ? "" : "s");
        } else if (vornMTool) {
            // The latitude appears twice: as a size with its hemisphere and as the signed number
            // to enter. For -33.5 the text reads "33.5 S" and then "-33.5".
            std::printf(
                "Tool: a VORN-M with %d recorded job%s, at rest at latitude %g %s: set the well latitude to "
                "%g (VORN-M Online, Latitude: Change) before taking a station\n",
                jobs, jobs == 1 ? "" : "s", std::fabs(vornM.latitude), vornM.latitude < 0 ? "S" : "N",
                vornM.latitude);
        }
        std::printf("Ctrl-C ends it.\n");
        // When stdout is a pipe or a file it is buffered in full. Without the flush a script
        // waiting for the VARDEX_BOXES line would see nothing while the program sleeps below.
        std::fflush(stdout);
        int signal = 0;
        // Either signal wakes this, and which one does not matter. Control then leaves the block
        // normally, so sim is destroyed before the program returns 0.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        // Covers building the tool and the simulator as well as the set-up calls, so a failure
        // there ends with a message and exit code 1.
        std::fprintf(stderr, "vardex-toolsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
