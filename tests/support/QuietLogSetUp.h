#pragma once

#include "datafiles/LogDocument.h"

#include <cstdint>

// A fixture's logs set up as its test needs them, telling no observer:
// the setting up is not the change the test is about. Only fixtures change
// the logs without naming what changed.
class QuietLogSetUp {
public:
    explicit QuietLogSetUp(LogDocument& logs) : m_edit(logs, LogDocument::Edit::Quiet{}) {}

    LogDocument::TimeLog& Time() { return m_edit.Time(); }
    LogDocument::DepthLog& Depth() { return m_edit.Depth(); }
    PlotState& TimeAxis() { return m_edit.TimeAxis(); }
    PlotState& DepthAxis() { return m_edit.DepthAxis(); }
    PlotState& Axis(bool timePlot) { return m_edit.Axis(timePlot); }
    void SetLogStartTime(int64_t seconds) { m_edit.SetLogStartTime(seconds); }

private:
    LogDocument::Edit m_edit;
};
