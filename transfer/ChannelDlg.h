#pragma once

#include "platform/DialogObject.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

// "Channel Selection": which channels of the tool string go into an output
// file. The caller gives the string's channels (long name and flag text of
// each descriptor, tools in string order), the session file and the choice
// of an earlier run, runs it, stops on Cancel and writes the channels left
// in m_selectedChannels. The choice is kept between runs of the program in
// the "&STARTCH" section of the session file, names without their blanks;
// names of channels the current string lacks stay there untouched.
class CChannelDlg : public DialogObject {
public:
    struct Channel {
        std::string longName;
        std::string flagText; // offered when it holds a "1"
    };

    static constexpr const char* kStartTag = "&STARTCH";
    static constexpr const char* kEndTag = "&ENDCH";

    CChannelDlg();

    // Set by the caller before the dialog runs.
    std::vector<Channel> m_channels;
    std::string m_sessionPath; // UserSession.txt
    // The ON list after OK, in list order; kept through a Cancel.
    std::vector<std::string> m_selectedChannels;

    // The two lists and their selections (-1: none), as the window shows them.
    std::vector<std::string> m_offList;
    std::vector<std::string> m_onList;
    int m_offSelection = -1;
    int m_onSelection = -1;

    // Opening: the offered channels OFF, then the earlier choice and the
    // session's ON.
    void FillLists();
    // ">" and "<" (and the double-clicks): the selected entry to the end of
    // the other list; the entry above it (or the first) becomes selected.
    void MoveSelectedOn();
    void MoveSelectedOff();
    // ">>" and "<<".
    void MoveAllOn();
    void MoveAllOff();
    // OK: the ON list becomes the selection and the session section is
    // brought up to date. False when the section could not be written (the
    // selection is taken all the same).
    bool Commit();

    // The name as the session section keeps it.
    static std::string WithoutBlanks(const std::string& name);

    void OnOK() override;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;

private:
    QListWidget* m_offWidget = nullptr;
    QListWidget* m_onWidget = nullptr;
};
