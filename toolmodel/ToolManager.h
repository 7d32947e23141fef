#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "platform/DialogObject.h"
#include "toolmodel/TSViewer.h"
#include "toolmodel/ToolCatalogue.h"

class MessageSink;
class QListWidget;
class QScrollBar;

// The ToolString Manager: the operator composes the tool string of a run
// (top first, each module with a serial number) from the catalogue
// ToolList.txt and sees it sketched. Its owners give it a string
// (SetToolString, or m_toolNames and ReadToolStructures), run it, and read
// m_toolNames and the structure list back; the catalogue is only read.
//
// The lists of the window are members; the window shows them and hands the
// operator's clicks to the editing operations, which work without a window.
class CToolManager : public DialogObject {
public:
    // One entry of the defined string: its text and its serial number.
    struct StringEntry {
        std::string text;
        int serial = 0;
    };
    // Scroll bar events of the sketch.
    enum ScrollEvent {
        ScrollLineUp,
        ScrollLineDown,
        ScrollPageUp,
        ScrollPageDown,
        ScrollThumbTrack,
        ScrollTop,
        ScrollThumbPosition,
        ScrollBottom,
        ScrollEnd
    };

    // programFolder holds ToolList.txt; outputFolder is where Load from PRG
    // File starts.
    CToolManager(MessageSink& messages, std::string programFolder, std::string outputFolder = {});

    // Names at even positions, serial texts ("%i": decimal, 0x hex, 0 octal)
    // at odd ones.
    void SetToolString(const std::vector<std::string>& namesAndSerials);
    // From m_toolNames: 1 read, 0 catalogue missing or no names.
    int ReadToolStructures();
    // 255 is looked up as the head's 251.
    bool HasToolAddress(int address) const;
    // From the entries of the defined string, after every edit.
    void RebuildStructures();
    // The session and program-file form of the defined string: name, serial,
    // name, serial... (the serial of a name without a node is "0").
    std::vector<std::string> ToolStringEntries() const;

    // Fills the three lists from the structure list and the catalogue, and
    // the channel lists.
    void FillLists();

    // Editing, on the current selections.
    void MoveIn();  // <<
    void MoveOut(); // >>, Remove Tool
    void MoveUp();
    void MoveDown();
    void AddAccessory(bool onTop);
    // Serial Number with the typed number.
    void SetSerialNumber(int serial);
    // OK: bottom offsets and m_toolNames from the defined string.
    void ConfirmString();
    // Load from PRG File with the chosen file; false (posted) when it is not
    // a readable program file.
    bool LoadFromPrg(const std::string& path);

    // The session file's tool string: every command that shows the manager
    // starts from it, and a string the operator confirmed there goes back
    // into it, so the next command starts from the same string. Load keeps
    // the current string when the session has none.
    bool LoadSessionString(const std::string& sessionPath);
    bool SaveSessionString(const std::string& sessionPath) const;

    void OnVScroll(ScrollEvent event, int position = 0);
    void OnMouseWheel(int delta);
    // Where the scroll bar's thumb stands (0 to 1000).
    int ThumbPosition() const;

    // Handlers of the window.
    void OnUp();
    void OnDown();
    void OnMoveIn();
    void OnMoveOut();
    void OnAddOnTop();
    void OnAdd();
    void OnOkButton();
    void OnRemoveTool();
    void OnSerialNumber();
    void OnLoadFromPrg();
    void OnStringListDblClk();
    // Enter ends the dialog as the OK button does, never without the string.
    void OnOK() override;

    std::vector<StringEntry> m_stringList;
    std::vector<std::string> m_accessoryList; // sorted
    std::vector<std::string> m_availableList; // sorted
    int m_stringSelection = -1;
    int m_accessorySelection = -1;
    int m_availableSelection = -1;
    // The structure list of the defined string, top first.
    std::vector<ToolStructNode> m_structHead;
    CTSViewer m_sketch;
    std::vector<std::string> m_toolNames;
    std::vector<std::string> m_channelNames;
    std::vector<float> m_channelOffsets; // millimetres

    std::string m_cataloguePath;
    std::string m_outputFolder;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    // The catalogue, or nullptr with the error code posted. The window reads
    // it once when it opens and works from that until it closes; outside the
    // window every call reads it.
    const ToolCatalogue* Catalogue(int failureCode);
    void PostCatalogueMissing(int code);
    // Rebuild and show after an edit.
    void Edited();
    void ShowLists();
    void ShowSketch();
    void TakeSelections();

    MessageSink& m_messages;
    std::optional<ToolCatalogue> m_catalogue;
    std::string m_catalogueFailure;
    bool m_catalogueHeld = false;
    bool m_windowOpen = false;
    QListWidget* m_stringBox = nullptr;
    QListWidget* m_availableBox = nullptr;
    QListWidget* m_accessoryBox = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    CTSViewerWidget* m_sketchWidget = nullptr;
};
