#pragma once

#include "platform/UiServices.h"

// The operator's real boxes and dialogs. Without a QApplication (a tool run
// from a script) a box cannot be shown, and while the program stops on a
// stop signal none is: messages go to stderr and questions get the
// declining answer (No, Cancel, no file), so nothing waits forever.
class QtUiServices final : public UiServices {
public:
    void ShowMessage(const std::string& caption, const std::string& text, Icon icon) override;
    int AskYesNo(const std::string& caption, const std::string& text) override;
    int AskOkCancel(const std::string& caption, const std::string& text) override;
    std::string GetOpenFileName(const std::string& caption, const std::string& folder,
                                const std::string& filter) override;
    std::string GetSaveFileName(const std::string& caption, const std::string& pathOrFolder,
                                const std::string& filter, const std::string& defaultExtension) override;
    std::string GetExistingFolder(const std::string& caption, const std::string& folder) override;
    bool OpenFileForUser(const std::string& path) override;
    bool ChooseColour(uint32_t& colour) override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
};
