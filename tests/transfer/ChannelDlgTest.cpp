/*
 * The tests cover a dialog that sorts the channels of a tool string into an off list and an on
 * list. FillLists builds both lists from the channels, the choice of an earlier run and the
 * section saved in the session file. The move methods shift entries between them, and Commit
 * stores the on list in m_selectedChannels and in the session file. FillLists has to run before
 * any move, and the window test passes through the same steps by way of DoModal.
 */
#include "transfer/ChannelDlg.h"

#include "platform/TaggedSections.h"
#include "tests/platform/TempDir.h"
#include "tests/support/DialogTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using transfertest::Click;
using transfertest::WhenShown;

class ChannelDlgTest : public ::testing::Test {
protected:
    ChannelDlgTest() {
        // The session file lies in a temporary folder and does not exist until a test or Commit
        // writes it. In the pairs below, the channels whose second text contains a 1 are offered,
        // so "Supply" and "Internal" stay out of both lists.
        m_dialog.m_sessionPath = tagged::SessionFilePath(m_dir.Path());
        m_dialog.m_channels = {{"Pressure", "11"},  {"Temperature", "1"}, {"Supply", "0"},
                               {"Gamma Ray", "01"}, {"CCL", "10"},        {"Internal", ""}};
    }

    Names Section() {
        Names section;
        // A plain expectation is used because the fatal form cannot return from a function that
        // gives back a value.
        EXPECT_EQ(tagged::ReadSection(m_dialog.m_sessionPath, "&STARTCH", "&ENDCH", section),
                  tagged::SectionRead);
        return section;
    }
    void WriteSection(const Names& names) {
        ASSERT_EQ(tagged::SaveSessionSection(m_dialog.m_sessionPath, "&STARTCH", "&ENDCH", names), 0);
    }

    TempDir m_dir;
    CChannelDlg m_dialog;
};

TEST_F(ChannelDlgTest, OfferedChannelsAndTheSessionsChoice) {
    m_dialog.FillLists(); // no session file yet
    EXPECT_EQ(m_dialog.m_offList, (Names{"Pressure", "Temperature", "Gamma Ray", "CCL"}));
    EXPECT_TRUE(m_dialog.m_onList.empty());

    // Names are kept without blanks and come back with them; names of
    // channels the string lacks neither show nor go.
    WriteSection({"VornTemp", "GammaRay", "CCL", "Supply"});
    // "GammaRay" finds the channel "Gamma Ray" again. "VornTemp" is not among the channels and
    // "Supply" is not offered, so both stay hidden.
    m_dialog.FillLists();
    EXPECT_EQ(m_dialog.m_offList, (Names{"Pressure", "Temperature"}));
    EXPECT_EQ(m_dialog.m_onList, (Names{"Gamma Ray", "CCL"}));

    // The choice of an earlier run comes first, matched without regard to case.
    m_dialog.m_selectedChannels = {"TEMPERATURE"};
    m_dialog.FillLists();
    EXPECT_EQ(m_dialog.m_offList, (Names{"Pressure"}));
    // The earlier choice keeps its own spelling in the on list, yet still removes "Temperature"
    // from the off list.
    EXPECT_EQ(m_dialog.m_onList, (Names{"TEMPERATURE", "Gamma Ray", "CCL"}));

    // "Pressure" joins the end of the on list, then entry 1 leaves it, which gives TEMPERATURE,
    // CCL, Pressure.
    m_dialog.m_offSelection = 0;
    m_dialog.MoveSelectedOn();
    m_dialog.m_onSelection = 1; // "Gamma Ray" back off
    m_dialog.MoveSelectedOff();
    ASSERT_TRUE(m_dialog.Commit());
    EXPECT_EQ(m_dialog.m_selectedChannels, (Names{"TEMPERATURE", "CCL", "Pressure"}));
    // Saving edits the old section instead of replacing it: GammaRay goes, the hidden names and
    // CCL keep their places, and newly chosen names are added at the end.
    EXPECT_EQ(Section(), (Names{"VornTemp", "CCL", "Supply", "TEMPERATURE", "Pressure"}));
}

TEST_F(ChannelDlgTest, MovesKeepTheSelectionNearby) {
    m_dialog.FillLists();
    m_dialog.MoveSelectedOn(); // nothing selected: nothing moves
    EXPECT_TRUE(m_dialog.m_onList.empty());

    m_dialog.m_offSelection = 0;
    m_dialog.MoveSelectedOn();
    EXPECT_EQ(m_dialog.m_offSelection, 0); // the new first entry
    // Index 2 is "CCL", the last of three entries. With nothing below to move up, the selection
    // steps back to 1.
    m_dialog.m_offSelection = 2;
    m_dialog.MoveSelectedOn();
    EXPECT_EQ(m_dialog.m_offSelection, 1); // the entry above
    EXPECT_EQ(m_dialog.m_onList, (Names{"Pressure", "CCL"}));
    EXPECT_EQ(m_dialog.m_offList, (Names{"Temperature", "Gamma Ray"}));

    m_dialog.MoveAllOn();
    EXPECT_EQ(m_dialog.m_onList, (Names{"Pressure", "CCL", "Temperature", "Gamma Ray"}));
    // An emptied list has no selection.
    EXPECT_EQ(m_dialog.m_offSelection, -1);
    m_dialog.m_onSelection = 3;
    m_dialog.MoveSelectedOff();
    // The second call needs the selection left by the first: after "Gamma Ray" leaves index 3,
    // index 2 is selected and "Temperature" follows.
    m_dialog.MoveSelectedOff();
    EXPECT_EQ(m_dialog.m_offList, (Names{"Gamma Ray", "Temperature"}));
    m_dialog.MoveAllOff();
    EXPECT_EQ(m_dialog.m_offList, (Names{"Gamma Ray", "Temperature", "Pressure", "CCL"}));
    EXPECT_TRUE(m_dialog.m_onList.empty());
}

TEST_F(ChannelDlgTest, NothingOfferedWritesAnEmptySelection) {
    m_dialog.m_channels = {{"Supply", "0"}, {"Internal", "200"}};
    m_dialog.FillLists();
    EXPECT_TRUE(m_dialog.m_offList.empty());
    ASSERT_TRUE(m_dialog.Commit());
    EXPECT_TRUE(m_dialog.m_selectedChannels.empty());
    // Section also expects the read to succeed, so the section must be written even when it holds
    // no names.
    EXPECT_TRUE(Section().empty());
}

TEST_F(ChannelDlgTest, OperatorChoosesInTheWindow) {
    transfertest::EnsureQtApplication();
    WriteSection({"CCL"});
    WhenShown([](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Channel Selection");
        auto* off = window.findChild<QListWidget*>("offList");
        auto* on = window.findChild<QListWidget*>("onList");
        // Four channels are offered, and the session file has already put "CCL" in the on list.
        ASSERT_EQ(off->count(), 3);
        EXPECT_EQ(on->item(0)->text(), "CCL");
        off->setCurrentRow(2); // "Gamma Ray"
        window.findChild<QPushButton*>("moveOn")->click();
        EXPECT_EQ(on->count(), 2);
        EXPECT_EQ(off->currentRow(), 1);
        // Emitting the signal directly stands in for a double click, with no need for mouse
        // positions.
        emit on->itemDoubleClicked(on->item(0)); // "CCL" back off
        EXPECT_EQ(on->count(), 1);
        EXPECT_EQ(off->item(2)->text(), "CCL");
        Click(window, QDialogButtonBox::AcceptRole);
    });
    ASSERT_EQ(m_dialog.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(m_dialog.m_selectedChannels, (Names{"Gamma Ray"}));
    EXPECT_EQ(Section(), (Names{"GammaRay"}));

    // Cancel: neither the selection nor the file changes.
    const std::string before = ReadBytes(m_dialog.m_sessionPath);
    WhenShown([](QDialog& window) {
        window.findChild<QPushButton*>("moveAllOn")->click();
        Click(window, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(m_dialog.DoModal(), DialogObject::IdCancel);
    EXPECT_EQ(m_dialog.m_selectedChannels, (Names{"Gamma Ray"}));
    EXPECT_EQ(ReadBytes(m_dialog.m_sessionPath), before);
}

} // namespace
