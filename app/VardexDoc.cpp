/*
 * Opens a .BIN file for conversion and keeps the recent-file list in step with it. An open that
 * succeeds hands the stream, path and two header bytes to the embedded dialog, then posts a
 * command instead of running the dialog itself; OnAsciiGenerator runs it when that command
 * arrives. Between the two, the open stream waits in the dialog's m_binFile. The calibrations
 * folder is copied into the dialog before each run and back afterwards.
 */
#include "app/VardexDoc.h"

#include "app/CommandIds.h"
#include "app/VardexApp.h"
#include "platform/InputFile.h"
#include "platform/MessageSink.h"
#include "platform/ProposedPath.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr const char* kRecentSection = "Recent File List";
constexpr size_t kPeekSize = 64;

std::string RecentKey(size_t index) {
    return "File" + std::to_string(index + 1);
}

} // namespace

// The dialog is declared before m_app, so it is built first and must take the parameter, not the
// member.
CVardexDoc::CVardexDoc(CVardexApp& app) : m_asciiGenDlg(app.Transfer()), m_app(app) {}

void CVardexDoc::OnFileOpen() {
    const std::string path = Ui().GetOpenFileName("Open", m_app.context.m_outputFolder,
                                                  "Binary files (*.bin *.BIN);;All files (*)");
    if (path.empty())
        return;
    OpenBinFile(path);
}

bool CVardexDoc::OpenBinFile(std::string path) {
    MessageSink& messages = m_app.m_messages;
    std::string failure;
    std::FILE* file = inputfile::OpenStream(path, "rb+", inputfile::kNoLimit, &failure);
    if (file == nullptr) {
        // A file that reads but does not open for writing is held elsewhere
        // (or is read-only).
        if (std::FILE* readOnly = inputfile::OpenStream(path, "rb")) {
            // The read-only stream is just a probe to pick the message; the text reported is still
            // the failure of the "rb+" open.
            std::fclose(readOnly);
            messages.PostError(kCodeInUse, kRequestedFileInUse, inputfile::Said(path, failure), "Message");
        } else {
            messages.PostError(kCodeNotOpened, kRequestedFileNotOpened, inputfile::Said(path, failure),
                               "Message");
        }
        return false;
    }
    // Reached only once the file is open: a failed open leaves the folder, the dialog's file and
    // the recent list as they were.
    if (path.find('/') != std::string::npos)
        m_app.context.m_outputFolder = path.substr(0, path.find_last_of('/'));
    const std::string title = proposedpath::FileNameOf(path);

    CASCIIGenDlg& dialog = m_asciiGenDlg;
    // A file the dialog still holds from a run that never came is let go.
    if (dialog.m_binFile != nullptr)
        std::fclose(dialog.m_binFile);
    dialog.m_binFile = file;
    dialog.m_binTitle = title;
    dialog.m_binPath = path;
    // Header bytes a short file lacks read as 0; the dialog checks the rest.
    std::array<uint8_t, kPeekSize> head{};
    if (std::fseek(file, 0, SEEK_SET) == 0)
        std::fread(head.data(), 1, head.size(), file);
    // Index 63 is the last byte kPeekSize covers, so a higher index needs a larger peek.
    dialog.m_binKind = head[63];
    dialog.m_binFormat = head[29] == 0 ? 0xA0 : head[29];

    messages.LogMessage(0, kAsciiGeneratorBinOpened, title);
    AddRecentFile(path);
    if (m_postCommand)
        m_postCommand(ID_ASCII_GENERATOR);
    return true;
}

void CVardexDoc::OnAsciiGenerator() {
    // The table and .cal dialogs start in the session's calibrations folder
    // and leave it where the operator last found a file.
    m_asciiGenDlg.m_calibrationsFolder = m_app.context.m_calibrationsFolder;
    m_asciiGenDlg.DoModal();
    m_app.context.m_calibrationsFolder = m_asciiGenDlg.m_calibrationsFolder;
}

void CVardexDoc::LoadRecentFiles(const SettingsStore& store) {
    m_recentFiles.clear();
    for (size_t i = 0; i < kRecentFiles; ++i) {
        const std::string path = store.GetString(kRecentSection, RecentKey(i), "");
        if (!path.empty())
            m_recentFiles.push_back(path);
    }
}

void CVardexDoc::AddRecentFile(std::string path) {
    // Removing the path before inserting it keeps entries unique: with A, B, C, D, reopening C
    // gives C, A, B, D, while a new E gives E, A, B, C.
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > kRecentFiles)
        m_recentFiles.resize(kRecentFiles);
    SettingsStore& store = m_app.Settings();
    // Writes every slot, blanking those past the end so no stale path survives; LoadRecentFiles
    // skips blanks.
    for (size_t i = 0; i < kRecentFiles; ++i)
        store.SetString(kRecentSection, RecentKey(i), i < m_recentFiles.size() ? m_recentFiles[i] : "");
}
