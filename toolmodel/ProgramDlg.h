#pragma once

#include "toolmodel/VornCSetupRunner.h"

#include "platform/DialogObject.h"
#include "toolmodel/HeadConfigExchange.h"
#include "toolmodel/ProgramSettings.h"
#include "toolmodel/ToolManager.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ProgramHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Tool Programming: the operator prepares a DALK memory head for a run
// (logging parameters, error-disable switches, the tool string below the
// head, the VORN-C station parameters and one tool command), reads and
// programs the head, and keeps configurations in program files. The object
// lives as long as the application; each opening starts from the head (when
// the link is open) or from the session's tool string.
class CProgramDlg : public DialogObject, public ProgramSettings {
public:
    explicit CProgramDlg(ProgramHost& host);

    // The VORN-C setup dialog (a higher layer's; the application hands it
    // in): true on OK with the configuration as the operator left it.
    std::function<bool(VornCStationConfig& config)> runVornCSetup;
    // The command composer: the rows it offers and the frame it starts from;
    // true on OK with the frame it built.
    std::function<bool(const std::vector<ComposerRow>& rows, std::array<uint8_t, kCommandFrameBytes>& frame)>
        runCommandComposer;

    // Handlers of the buttons.
    void OnReadFromTool();
    void OnSendToTool();
    void OnSynchronize();
    void OnKillFocusInitialDelay();
    void OnKillFocusTotalSamplingTime();
    void OnDefineToolString();
    void OnSaveFile();
    void OnLoadFile();
    void OnVornCSetup();
    void OnToolCommands();
    // Enter presses the default button, Exit.
    void OnOK() override;

    // What the handlers do once they have their answers (a chosen file, the
    // ToolString Manager closed), without a window.
    // Opening: defaults, then the head or the session's tool string.
    void PrepareOpening();
    // After the ToolString Manager: the session saved, the list refilled, and
    // a command for a module no longer in the string dropped.
    void ToolStringDefined();
    bool SaveProgramFile(const std::string& path);
    bool LoadProgramFile(const std::string& path);
    // Reconciles the session tool string with the modules read from the head
    // and hands it to the ToolString Manager.
    void ReconcileSession(const std::vector<std::string>& moduleNames);

    // The session tool string in UserSession.txt: read into out (0 when read),
    // and saved from the ToolString Manager.
    int LoadSessionToolString(std::vector<std::string>* out);
    void SaveSessionToolString();

    CToolManager m_toolManager;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    // The edits' numbers without their range checks (kill focus clamps).
    void TakeEdits();
    void ShowMembers();
    void RefreshToolManagerPaths();
    bool FirmwareAllows(int code);

    ProgramHost& m_host;
    HeadConfigExchange m_exchange;
    QLineEdit* m_delayEdit = nullptr;
    QComboBox* m_subsampleCombo = nullptr;
    QLineEdit* m_hoursEdit = nullptr;
    QLabel* m_timeLabel = nullptr;
    QCheckBox* m_lowVoltageCheck = nullptr;
    QCheckBox* m_driftCheck = nullptr;
    QCheckBox* m_rtcCheck = nullptr;
    QListWidget* m_toolStringBox = nullptr;
    QPushButton* m_readButton = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_syncButton = nullptr;
    QPushButton* m_vornCButton = nullptr;
};
