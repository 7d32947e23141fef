#pragma once

#include "link/TestCommands.h"

#include <cstdint>
#include <string>

class CProgressDlg;
class CVardexApp;
class QWidget;

// The application's side of the low-level link commands: the port object
// and the connected-tool state that Tool Connection keeps.
class AppLinkHost : public LinkHost {
public:
    explicit AppLinkHost(CVardexApp& app) : m_app(app) {}

    bool OpenBox(uint32_t baud, bool enumerate) override;
    void CloseLink() override;
    int BoxType() override;
    std::string DriverService(int boxSerial) override;
    ConnectedTool& Tool() override;
    void UseAddressMap(int boxType) override;
    void ReadRadioSettings() override;
    Opened OpenForConsole(uint32_t baud, bool bySerial) override;
    bool ConfigureConsoleComPort() override;

private:
    CVardexApp& m_app;
    // The box the console found by its serial text, opened again at speed.
    char m_consoleBox = 0;
};

// The application's progress dialog as the link commands drive it; redrawn
// after every change, since the commands block the event loop.
class ProgressDlgWindow : public ProgressWindow {
public:
    explicit ProgressDlgWindow(CProgressDlg& dialog, QWidget* parent = nullptr)
        : m_dialog(dialog), m_parent(parent) {}

    void Create() override;
    void Destroy() override;
    bool Exists() const override;
    void SetText(const std::string& text) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override { m_step = step; }
    void StepIt() override;
    void SetPos(int position) override;

private:
    CProgressDlg& m_dialog;
    QWidget* m_parent;
    int m_step = 1;
};

// The commands of the Tool menu's Low Level Commands and Check JOB in
// progress, as the main frame runs them.
namespace linkcommands {

LinkOutcome Run(CVardexApp& app, LinkOutcome (TestCommands::*command)());
// Connects to the DALK head on the console's own road and runs the console
// when the head answers.
void RunDalkConsole(CVardexApp& app, QWidget* parent);
// Asks for a script file and runs it with the application's runner.
void RunScriptFile(CVardexApp& app);

} // namespace linkcommands
