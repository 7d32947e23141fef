#pragma once

#include "views/ViewHost.h"

class CVardexApp;

// The application as the panes of the main window see it: its members and
// helpers behind the views' host interface.
class CAppPlotViewHost : public ViewHost {
public:
    explicit CAppPlotViewHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    ProgramContext& Context() override;
    JobHeader& Header() override;
    const DisplayUnits& Units() const override;
    void RepaintMainWindow() override;

    bool TimePlotSpan(int& left, int& right) const override;
    void TimeFollowWindow() override;
    void TimeReturnToFullView() override;

private:
    CVardexApp& m_app;
};
