#pragma once

// The application as the panes see it, its state in plain fields the tests
// set and read, with the logs the panes are built over. A test derives from
// it where it needs a routine of its own.
#include "datafiles/JobHeader.h"
#include "datafiles/LogDocument.h"
#include "datafiles/PlotState.h"
#include "datafiles/ViewState.h"
#include "tests/toolmodel/TestProgramContext.h"
#include "views/ViewHost.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

template <typename Sink> class FakeViewHost : public ViewHost {
public:
    FakeViewHost() = default;
    // The fields below alias this host's own context.
    FakeViewHost(const FakeViewHost&) = delete;
    FakeViewHost& operator=(const FakeViewHost&) = delete;

    MessageSink& Messages() override { return sink; }
    ProgramContext& Context() override { return context; }
    JobHeader& Header() override { return header; }
    const DisplayUnits& Units() const override { return units; }
    void RepaintMainWindow() override { ++repaints; }
    std::optional<CTime> ConfirmDepthStart(const DepthStartDates& dates) override {
        return confirmDepthStart ? confirmDepthStart(dates) : std::nullopt;
    }

    bool TimePlotSpan(int& left, int& right) const override {
        (void)left;
        (void)right;
        return false;
    }

    LogDocument logs;
    // The view the panes share, beside the logs.
    ViewState view{logs, units};
    Sink sink;
    // The program's settings; the stores of "Depth File Type" counted in
    // typeSaves, every last folder kept in savedFolders.
    TestProgramContext context;
    uint8_t& depthFileType = context.m_depthFileType;
    int& typeSaves = context.saves[PARAM_DEPTH_FILE_TYPE];
    std::string& lastUserFolder = context.m_lastUserFolder;
    std::string& outputFolder = context.m_outputFolder;
    std::vector<std::string>& savedFolders = context.savedFolders;
    JobHeader header;
    DisplayUnits units;
    int repaints = 0;
    // The operator's answer to the start question (none: Cancel).
    std::function<std::optional<CTime>(const DepthStartDates&)> confirmDepthStart;
};
