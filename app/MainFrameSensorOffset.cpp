// Data/Sensor Offset Shift: a depth LAS file into the shift dialog, with the
// tool string its channels come from.

#include "app/MainFrame.h"
#include "app/VardexApp.h"
#include "platform/InputFile.h"
#include "platform/UiServices.h"
#include "res/StringIds.h"
#include "toolmodel/ToolTables.h"

#include <filesystem>

void CMainFrame::OnSensorOffsetShift() {
    CVardexApp& app = m_app;
    CDepthShifter& shifter = app.m_depthShifter;
    const std::string path =
        Ui().GetOpenFileName("Open", app.context.m_outputFolder, "Well Log LAS files (*.las *.LAS)");
    if (path.empty())
        return;
    std::string failure;
    std::optional<TextScanner> file = TextScanner::FromFile(path, nullptr, &failure);
    if (!file) {
        app.m_messages.PostError(158, kRequestedFileNotOpened, inputfile::Said(path, failure));
        return;
    }
    app.context.m_outputFolder = std::filesystem::path(path).parent_path().string();
    shifter.m_lasFile = std::move(*file);
    shifter.m_lasPath = path;
    if (shifter.ReadLasFile() != 0) {
        app.m_messages.PostError(159, kNotAValidLasFile);
        shifter.m_lasFile = TextScanner();
        return;
    }

    CToolManager& manager = shifter.m_toolManager;
    manager.LoadSessionString(app.context.SessionFilePath());
    // The session's string must hold every module the file has channels of;
    // otherwise the file's own modules make the string.
    for (int type : shifter.m_lasToolTypes) {
        if (manager.HasToolAddress(g_toolAddresses[size_t(type)]))
            continue;
        manager.m_structHead.clear();
        manager.m_toolNames.clear();
        for (int module : shifter.m_lasToolTypes)
            manager.m_toolNames.push_back(g_toolTypeNames[size_t(module)]);
        manager.ReadToolStructures();
        app.m_messages.PostWarning(160, kSessionToolStringIncompatible);
        break;
    }

    if (manager.DoModal(this) == DialogObject::IdOk)
        manager.SaveSessionString(app.context.SessionFilePath());
    shifter.m_standalone = 1;
    shifter.DoModal(this);
    // The text of the file is not needed once the dialog is left.
    shifter.m_lasFile = TextScanner();
}
