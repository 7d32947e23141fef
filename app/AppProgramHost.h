#pragma once

#include "toolmodel/ProgramHost.h"

class CVardexApp;

// The application as the tool programming dialog sees it: the link, the state
// the tool connection left, the folders and the messages window, read from
// the application's members whenever the dialog asks.
class CAppProgramHost : public ProgramHost {
public:
    explicit CAppProgramHost(CVardexApp& app) : m_app(app) {}

    MessageSink& Messages() override;
    ProgramContext& Context() override;
    CTOOLS& Tools() override;
    LinkSenders& Senders() override;
    Port& LinkPort() override;
    Clock& LinkClock() override;
    ConnectedTool& Tool() override;
    CTime Now() override;

private:
    CVardexApp& m_app;
};
