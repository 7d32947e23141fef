#pragma once
// The script runner on the in-memory link in virtual time, with the report
// dialog's answers given in turn and a folder of its own.
#include "LinkTestSupport.h"
#include "link/ScriptRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace linktest {

struct ScriptRig : LinkRig {
    std::filesystem::path dir;
    bool vornM = true;
    std::vector<uint32_t> reopened;
    std::vector<std::string> proposed;
    std::vector<std::string> chosen; // answers of the report dialog, in turn
    // What else happens when a script reopens the box (a test's own event).
    std::function<void()> onReopen;
    CScriptRunner runner;

    ScriptRig() {
        dir = std::filesystem::temp_directory_path() / ("vardex-script-" + std::to_string(getpid()) + "-" +
                                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        // Nothing answers: the script's bytes go out and only the test's arrive.
        tool.echoes = false;
        tool.answer = [](FakeTool::Framing, uint8_t, const Bytes&) { return std::optional<Bytes>(); };
        CScriptRunner::Context context;
        context.port = &port;
        context.senders = &senders;
        context.clock = &clock;
        context.sink = &sink;
        context.progress = &progress;
        context.vornMConnected = [this] { return vornM; };
        context.reopenBox = [this](uint32_t baud) {
            reopened.push_back(baud);
            if (onReopen)
                onReopen();
        };
        context.chooseReportFile = [this](const std::string& name) {
            proposed.push_back(name);
            if (chosen.empty())
                return std::string();
            std::string next = chosen.front();
            chosen.erase(chosen.begin());
            return next;
        };
        runner.SetContext(context);
    }
    ~ScriptRig() {
        runner.CloseReport();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Writes the script, opens and runs it; the clock starts from 0 each run.
    void Run(const Bytes& script) {
        const std::string path = Path("run.zsc");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size()));
        ASSERT_TRUE(runner.OpenScript(path));
        runner.Run();
        EXPECT_FALSE(runner.ScriptOpen());
    }
    Bytes Written() const {
        Bytes all;
        for (const Bytes& w : port.writes)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
};

} // namespace linktest
