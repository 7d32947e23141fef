#pragma once

#include "transfer/ASCIIGenDlg.h"

#include <functional>
#include <string>
#include <vector>

class CVardexApp;
class SettingsStore;

// The program's one document. It holds no plot data: it embeds the
// conversion dialog of the binary download files and opens a .BIN file for
// it (File/Open, the command line, the recent-file list), then has the
// dialog run through a posted command.
class CVardexDoc {
public:
    static constexpr int kCodeNotOpened = 611;
    static constexpr int kCodeInUse = 612;
    static constexpr size_t kRecentFiles = 4;

    explicit CVardexDoc(CVardexApp& app);

    CASCIIGenDlg m_asciiGenDlg;
    // The four most recent files, the newest first.
    std::vector<std::string> m_recentFiles;
    // Posts a command to the main window; installed by the main frame.
    std::function<void(int id)> m_postCommand;

    // File/Open: the open dialog, then OpenBinFile.
    void OnFileOpen();
    // Opens the file for reading and writing, hands it to the conversion
    // dialog and posts the command that runs it. False (reported) when the
    // file cannot be opened. The path is taken by value: it may be an entry
    // of the recent-file list, which the open reorders.
    bool OpenBinFile(std::string path);
    // The posted command: runs the conversion dialog.
    void OnAsciiGenerator();

    // The recent-file list as the settings keep it.
    void LoadRecentFiles(const SettingsStore& store);
    void AddRecentFile(std::string path);

private:
    CVardexApp& m_app;
};
