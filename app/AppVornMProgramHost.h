#pragma once

#include "online/VornMProgramHost.h"

class CVardexApp;

// The application as the VORN-M programming dialog sees it, read from the
// application's members whenever the dialog asks.
class CAppVornMProgramHost : public VornMProgramHost {
public:
    explicit CAppVornMProgramHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    ProgramContext& Context() override;
    ConnectedTool& Tool() override;
    CTime Now() const override;
    Port& LinkPort() override;
    Clock& GetClock() override;
    LinkSenders& Senders() override;

private:
    CVardexApp& m_app;
};
