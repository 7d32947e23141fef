#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Everything that asks the operator or shows something outside the program's
// own windows goes through this interface: the Qt implementation shows real
// boxes and dialogs; the scripted one answers from a script and records what
// was shown, so no test ever waits for a person.
class UiServices {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~UiServices() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const std::string& caption, const std::string& text, Icon icon) = 0;
    // A yes/no question; returns Yes or No.
    virtual int AskYesNo(const std::string& caption, const std::string& text) = 0;
    // An OK/Cancel question; returns Ok or Cancel.
    virtual int AskOkCancel(const std::string& caption, const std::string& text) = 0;
    // File dialogs; filter as Qt takes it ("LAS files (*.las);;All files (*)").
    // An empty result means the operator cancelled.
    virtual std::string GetOpenFileName(const std::string& caption, const std::string& folder,
                                        const std::string& filter) = 0;
    // The save dialog returns the name that will be written: a name typed
    // without an extension gets defaultExtension ("LAS", without its dot),
    // or the extension of another filter the operator chose, and only then
    // is the operator asked before a file of that final name is replaced
    // (No goes back to the dialog). Callers write the name returned as it
    // stands and add nothing to it.
    virtual std::string GetSaveFileName(const std::string& caption, const std::string& pathOrFolder,
                                        const std::string& filter, const std::string& defaultExtension) = 0;
    virtual std::string GetExistingFolder(const std::string& caption, const std::string& folder) = 0;
    // Shows a file to the operator in the desktop's viewer for its kind
    // (text files where the Windows program used Notepad, PDFs in the PDF
    // viewer). Returns false when nothing could open it.
    virtual bool OpenFileForUser(const std::string& path) = 0;
    // Starts another program with an argument list (never through a shell).
    virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // The colour dialog with its custom colours shown and colour chosen at
    // the start; colours as the plots keep them, red in the low byte. True
    // with the operator's colour in colour, false on Cancel.
    virtual bool ChooseColour(uint32_t& colour) = 0;
};

// The services the program uses; the Qt one (QtUiServices) unless a test has
// set another. SetUi(nullptr) goes back to the Qt one.
UiServices& Ui();
void SetUi(UiServices* services);
