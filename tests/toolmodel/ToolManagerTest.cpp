#include "toolmodel/ToolManager.h"

#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ToolStringTestSupport.h"
#include "platform/TaggedSections.h"

namespace toolmanagertest {

namespace {

using toolstringtest::RecordingSink;
using toolstringtest::TempFolder;
using Strings = std::vector<std::string>;

class ToolManagerTest : public ::testing::Test {
protected:
    ToolManagerTest() {
        std::filesystem::copy_file(toolstringtest::ShippedToolList(), m_folder.File("ToolList.txt"));
    }

    Strings Texts() const {
        Strings texts;
        for (const auto& entry : m_manager.m_stringList)
            texts.push_back(entry.text);
        return texts;
    }
    Strings NodeNames() const {
        Strings names;
        for (const ToolStructNode& node : m_manager.m_structHead)
            names.push_back(node.name);
        return names;
    }
    std::vector<uint32_t> Serials() const {
        std::vector<uint32_t> serials;
        for (const ToolStructNode& node : m_manager.m_structHead)
            serials.push_back(node.Serial());
        return serials;
    }
    // Picks an entry of a list by its text, as a click would.
    static int IndexOf(const Strings& list, const std::string& text) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == text)
                return int(i);
        ADD_FAILURE() << text << " not listed";
        return -1;
    }
    void MoveIn(const std::string& tool) {
        m_manager.m_availableSelection = IndexOf(m_manager.m_availableList, tool);
        m_manager.MoveIn();
    }
    void Select(const std::string& entry) { m_manager.m_stringSelection = IndexOf(Texts(), entry); }

    TempFolder m_folder;
    RecordingSink m_sink;
    CToolManager m_manager{m_sink, m_folder.Path(), m_folder.Path()};
};

TEST_F(ToolManagerTest, ShippedCatalogueOffersEveryModuleWithItsStructure) {
    m_manager.FillLists();
    EXPECT_TRUE(m_sink.m_entries.empty());
    EXPECT_EQ(m_manager.m_availableList,
              (Strings{"DALK", "FENQ", "HURB", "JOXL", "NIBR", "VORN-B", "VORN-C", "VORN-M"}));
    EXPECT_EQ(m_manager.m_accessoryList.size(), 6u);
    ASSERT_EQ(m_manager.m_channelNames.size(), m_manager.m_channelOffsets.size());
    EXPECT_EQ(m_manager.m_channelNames.front(), "FENQ-GR");
    EXPECT_EQ(m_manager.m_channelOffsets.front(), 165.0f);

    // Every tool and accessory has a block, found by both readers alike.
    const auto catalogue = ToolCatalogue::Load(m_folder.File("ToolList.txt"));
    ASSERT_TRUE(catalogue);
    Strings all = catalogue->m_tools;
    all.insert(all.end(), catalogue->m_accessories.begin(), catalogue->m_accessories.end());
    const auto byTag = catalogue->BlocksByTag(all);
    const auto byName = catalogue->FirstBlocksContaining(all);
    ASSERT_EQ(byTag.size(), all.size());
    ASSERT_EQ(byName.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(byTag[i].name, all[i]);
        EXPECT_EQ(byName[i].name, all[i]);
        EXPECT_GT(byTag[i].length, 0.0f);
        EXPECT_TRUE(byTag[i].Kind() >= 1 && byTag[i].Kind() <= 7) << all[i];
    }
    EXPECT_EQ(byTag[0].address, 251u); // the head
}

TEST_F(ToolManagerTest, ComposingKeepsTheHeadAndCarriesSerialsWithTheirEntries) {
    m_manager.FillLists();
    MoveIn("DALK");
    MoveIn("HURB");
    MoveIn("FENQ");
    EXPECT_EQ(Texts(), (Strings{"DALK", "HURB", "FENQ"}));
    EXPECT_EQ(m_manager.m_availableList, (Strings{"JOXL", "NIBR", "VORN-B", "VORN-C", "VORN-M"}));
    EXPECT_EQ(NodeNames(), Texts());

    Select("HURB");
    m_manager.SetSerialNumber(12);
    Select("FENQ");
    m_manager.SetSerialNumber(7);
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{0, 12, 7}));

    // FENQ moves up and takes its serial along; the HURB keeps its own.
    m_manager.MoveUp();
    EXPECT_EQ(Texts(), (Strings{"DALK", "FENQ", "HURB"}));
    EXPECT_EQ(m_manager.m_stringSelection, 1);
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{0, 7, 12}));
    // Only a "*" entry may go above the head.
    m_manager.MoveUp();
    EXPECT_EQ(Texts(), (Strings{"DALK", "FENQ", "HURB"}));
    m_manager.MoveDown();
    EXPECT_EQ(Texts(), (Strings{"DALK", "HURB", "FENQ"}));
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{0, 12, 7}));
    Select("DALK");
    m_manager.MoveDown();
    EXPECT_EQ(Texts(), (Strings{"DALK", "HURB", "FENQ"}));

    // A "*" accessory on top; the head moves below it only past a "*" entry.
    m_manager.m_accessorySelection = IndexOf(m_manager.m_accessoryList, "*CABLE-HEAD");
    m_manager.AddAccessory(true);
    EXPECT_EQ(Texts(), (Strings{"*CABLE-HEAD", "DALK", "HURB", "FENQ"}));
    EXPECT_EQ(m_manager.m_accessorySelection, -1);
    EXPECT_EQ(m_manager.m_accessoryList.size(), 6u);
    Select("DALK");
    m_manager.MoveUp();
    EXPECT_EQ(Texts(), (Strings{"DALK", "*CABLE-HEAD", "HURB", "FENQ"}));
    m_manager.MoveDown();
    EXPECT_EQ(Texts(), (Strings{"*CABLE-HEAD", "DALK", "HURB", "FENQ"}));

    // The head is never removed; an accessory does not go to the tools:
    // it stays in its own list, from which it may be added again.
    Select("DALK");
    m_manager.MoveOut();
    EXPECT_EQ(Texts().size(), 4u);
    m_manager.m_accessorySelection = IndexOf(m_manager.m_accessoryList, "**BULL-NOSE");
    m_manager.AddAccessory(false);
    Select("**BULL-NOSE");
    m_manager.MoveOut();
    Select("*CABLE-HEAD");
    m_manager.MoveOut();
    Select("HURB");
    m_manager.MoveOut();
    EXPECT_EQ(Texts(), (Strings{"DALK", "FENQ"}));
    EXPECT_EQ(m_manager.m_availableList, (Strings{"HURB", "JOXL", "NIBR", "VORN-B", "VORN-C", "VORN-M"}));
    EXPECT_EQ(m_manager.m_accessoryList.size(), 6u);
    EXPECT_NE(IndexOf(m_manager.m_accessoryList, "*CABLE-HEAD"), -1);
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{0, 7}));
}

TEST_F(ToolManagerTest, OkGivesEveryModuleItsHeightAboveTheLowerEnd) {
    m_manager.FillLists();
    MoveIn("DALK");
    MoveIn("HURB");
    MoveIn("FENQ");
    m_manager.ConfirmString();
    EXPECT_EQ(m_manager.m_toolNames, (Strings{"DALK", "HURB", "FENQ"}));
    ASSERT_EQ(m_manager.m_structHead.size(), 3u);
    EXPECT_EQ(m_manager.m_structHead[0].bottomOffset, 170.0f);
    EXPECT_EQ(m_manager.m_structHead[1].bottomOffset, 80.0f);
    EXPECT_EQ(m_manager.m_structHead[2].bottomOffset, 0.0f);
}

TEST_F(ToolManagerTest, SessionStringSavesAndComesBackWithItsSerials) {
    m_manager.SetToolString({"DALK", "012", "VORN-C", "0x1F", "HURB", "7"});
    EXPECT_EQ(NodeNames(), (Strings{"DALK", "VORN-C", "HURB"}));
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{10, 31, 7}));
    EXPECT_TRUE(m_manager.HasToolAddress(255));
    EXPECT_TRUE(m_manager.HasToolAddress(251));
    EXPECT_TRUE(m_manager.HasToolAddress(0xE3));
    EXPECT_FALSE(m_manager.HasToolAddress(0xD2));

    const std::string session = m_folder.File("UserSession.txt");
    m_folder.Write("UserSession.txt", "Vardex QDX - Session Data. DO NOT EDIT\n\n");
    const Strings entries = m_manager.ToolStringEntries();
    EXPECT_EQ(entries, (Strings{"DALK", "10", "VORN-C", "31", "HURB", "7"}));
    ASSERT_EQ(tagged::WriteSection(session, "&STARTTS", "&ENDTS", entries), 0);

    RecordingSink sink;
    CToolManager next(sink, m_folder.Path());
    Strings read;
    ASSERT_EQ(tagged::ReadSection(session, "&STARTTS", "&ENDTS", read), tagged::SectionRead);
    next.SetToolString(read);
    EXPECT_EQ(next.m_toolNames, (Strings{"DALK", "VORN-C", "HURB"}));
    EXPECT_EQ(next.ToolStringEntries(), entries);
}

TEST_F(ToolManagerTest, SessionStringRoundTripsThroughTheSessionFile) {
    const std::string session = m_folder.File("UserSession.txt");
    // No session file, or one without a string: the current string stays.
    m_manager.SetToolString({"DALK", "3"});
    EXPECT_FALSE(m_manager.LoadSessionString(session));
    EXPECT_EQ(m_manager.m_toolNames, (Strings{"DALK"}));

    m_manager.SetToolString({"DALK", "012", "VORN-C", "0x1F", "HURB", "7"});
    ASSERT_TRUE(m_manager.SaveSessionString(session));
    RecordingSink sink;
    CToolManager next(sink, m_folder.Path());
    ASSERT_TRUE(next.LoadSessionString(session));
    EXPECT_EQ(next.m_toolNames, (Strings{"DALK", "VORN-C", "HURB"}));
    EXPECT_EQ(next.ToolStringEntries(), (Strings{"DALK", "10", "VORN-C", "31", "HURB", "7"}));
}

TEST_F(ToolManagerTest, NameWithoutABlockTakesItsSerialAlong) {
    m_manager.SetToolString({"DALK", "5", "UNKNOWN", "6", "HURB", "7"});
    EXPECT_EQ(NodeNames(), (Strings{"DALK", "HURB"}));
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(m_manager.ToolStringEntries(), (Strings{"DALK", "5", "UNKNOWN", "0", "HURB", "7"}));
}

TEST_F(ToolManagerTest, ToolThatBeginsAnEntryOfTheStringIsNotOffered) {
    m_folder.Write("ToolList.txt", "&STARTLIST FENQ hurb &ENDLIST &END\n"
                                   "&STARTSTRUCT &HURB-X HURB-X 0 0 232 0 90 300 0 0 1 &ENDSTRUCT\n");
    m_manager.SetToolString({"HURB-X", "2"});
    m_manager.FillLists();
    EXPECT_EQ(Texts(), (Strings{"HURB-X"}));
    EXPECT_EQ(m_manager.m_stringList[0].serial, 2);
    EXPECT_EQ(m_manager.m_availableList, (Strings{"FENQ"}));
}

TEST_F(ToolManagerTest, MissingCatalogueIsReportedByEveryReader) {
    std::filesystem::remove(m_folder.File("ToolList.txt"));
    m_manager.m_toolNames = {"DALK"};
    EXPECT_EQ(m_manager.ReadToolStructures(), 0);
    m_manager.FillLists();
    m_manager.m_stringList = {{"DALK", 0}};
    m_manager.RebuildStructures();
    EXPECT_TRUE(m_manager.m_structHead.empty());
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{618, 616, 617}));
    for (const auto& entry : m_sink.m_entries) {
        EXPECT_EQ(entry.stringId, 137u);
        EXPECT_EQ(entry.kind, MessageKind::ERROR);
    }
}

TEST_F(ToolManagerTest, OversizedCatalogueIsRefusedWithItsSize) {
    std::filesystem::resize_file(m_folder.File("ToolList.txt"), 100u << 20);
    m_manager.FillLists();
    EXPECT_TRUE(m_manager.m_availableList.empty());
    ASSERT_EQ(m_sink.Codes(), (std::vector<int>{616}));
    EXPECT_EQ(m_sink.m_entries[0].extra,
              ": " + m_folder.File("ToolList.txt") +
                  " (it is 104857600 bytes, more than the 1048576 such a file may hold)");
}

TEST_F(ToolManagerTest, ProgramFileGivesItsToolString) {
    m_manager.SetToolString({"DALK", "3"});
    EXPECT_FALSE(m_manager.LoadFromPrg(m_folder.File("absent.prg")));
    m_folder.Write("other.prg", "Some other file\n&STARTTS\nHURB\n1\n&ENDTS\n");
    EXPECT_FALSE(m_manager.LoadFromPrg(m_folder.File("other.prg")));
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{619, 620}));
    EXPECT_EQ(NodeNames(), (Strings{"DALK"}));

    m_folder.Write("none.prg", "DALK Configuration File - VARDEX QDX V3.0.3\n\n");
    EXPECT_TRUE(m_manager.LoadFromPrg(m_folder.File("none.prg")));
    EXPECT_EQ(NodeNames(), (Strings{"DALK"}));

    m_folder.Write("run.prg",
                   "DALK Configuration File - VARDEX QDX V3.0.3\n\n\n&STARTTS\nDALK\n4\nFENQ\n9\n&ENDTS\n");
    EXPECT_TRUE(m_manager.LoadFromPrg(m_folder.File("run.prg")));
    EXPECT_EQ(Texts(), (Strings{"DALK", "FENQ"}));
    EXPECT_EQ(m_manager.m_stringList[1].serial, 9);
    EXPECT_EQ(std::count(m_manager.m_availableList.begin(), m_manager.m_availableList.end(), "FENQ"), 0);
}

TEST(ToolCatalogueTest, BrokenBlocksGiveNoNodeAndTheReadersDiffer) {
    const auto catalogue =
        ToolCatalogue::Parse("&STARTLIST A &ENDLIST &STARTCHANNEL X-1 12.5 Y &ENDCHANNEL &END\n"
                             "&STARTSTRUCT\n"
                             "&AB Long-display-name-over-nineteen 1 2 3 4 10.0 100 0 0 67\n"
                             "&A Shown 0 0 210 0 nan 100 0 0 3\n"
                             "&A Second 0 0 210 0 20 100 0 0 3\n"
                             "&A Third 0 0 210 0 30 100 0 0 3\n"
                             "&B Cut 0 0 1 &ENDSTRUCT &C C 0 0 1 0 1 1 0 0 1\n");
    EXPECT_EQ(catalogue.m_tools, (Strings{"A"}));
    EXPECT_EQ(catalogue.m_channelNames, (Strings{"X-1"}));
    EXPECT_EQ(catalogue.m_channelOffsets, (std::vector<float>{12.5f}));

    const auto exact = catalogue.BlocksByTag({"A", "B", "C", "AB"});
    ASSERT_EQ(exact.size(), 3u);
    EXPECT_EQ(exact[0].name, "Second");
    EXPECT_EQ(exact[1].name, "Third");
    EXPECT_EQ(exact[2].name, "Long-display-name-o");
    EXPECT_EQ(exact[2].Serial(), 1u);
    EXPECT_EQ(exact[2].Kind(), 3u);
    EXPECT_EQ(exact[2].entryIndex, 3);

    // "&A" is first found inside "&AB", whose block names the node.
    const auto first = catalogue.FirstBlocksContaining({"A"});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "AB");
    EXPECT_EQ(first[0].length, 10.0f);
}

// The sketch, painted into an image as the window paints it.
class ToolSketchTest : public ToolManagerTest {
protected:
    void SetUp() override { toolstringtest::EnsureQtApplication(); }

    QImage Paint(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        m_manager.m_sketch.OnPaint(painter, QRect(0, 0, width, height));
        return image;
    }
    static int CountPixels(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(ToolSketchTest, SketchDrawsTheStringToScale) {
    const QImage empty = Paint(240, 420);
    EXPECT_EQ(CountPixels(empty, qRgb(150, 0, 200)), 0); // no title
    EXPECT_EQ(empty.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(empty.pixel(120, 200), qRgb(255, 255, 255));

    m_manager.SetToolString({"*CABLE-HEAD", "0", "DALK", "21", "VORN-C", "7", "CENTRALIZER", "0",
                             "KNUCKLE-JOINT", "0", "ROLLER", "0", "HURB", "3", "**BULL-NOSE", "0"});
    ASSERT_EQ(m_manager.m_structHead.size(), 8u);
    const QImage image = Paint(240, 420);
    image.save(QString::fromStdString(m_folder.File("sketch.png")));
    screenshots::Keep(image, "tool-sketch.png");
    EXPECT_GT(CountPixels(image, qRgb(150, 0, 200)), 20); // the title
    EXPECT_GT(CountPixels(image, qRgb(200, 0, 0)), 100);  // lengths and names
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 0)), 800);    // outlines and serials
    // The cable head's outline starts at y = 60 on the centre line's left.
    const int hw = 25;
    EXPECT_EQ(image.pixel(120 - hw, 70), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(120, 70), qRgb(255, 255, 255));

    // 30 + 120 + 200 + 60 + 40 + 90 + 20 = 560 cm: longer than the area.
    EXPECT_EQ(m_manager.m_sketch.m_scrollRange, 560 - 420 + 80);
}

TEST_F(ToolSketchTest, ScrollOffsetIsLimitedByThePaint) {
    m_manager.SetToolString({"VORN-M", "0", "VORN-C", "0", "FENQ", "0"}); // 500 cm
    m_manager.m_sketch.m_scrollOffset = 250;
    Paint(200, 400);
    EXPECT_EQ(m_manager.m_sketch.m_scrollRange, 180);
    EXPECT_EQ(m_manager.m_sketch.m_scrollOffset, 180);
    EXPECT_EQ(m_manager.ThumbPosition(), 1000);
    m_manager.OnVScroll(CToolManager::ScrollPageUp);
    EXPECT_EQ(m_manager.m_sketch.m_scrollOffset, 80);
    m_manager.OnMouseWheel(120);
    EXPECT_EQ(m_manager.m_sketch.m_scrollOffset, 60);
    m_manager.OnVScroll(CToolManager::ScrollThumbTrack, 500);
    EXPECT_EQ(m_manager.m_sketch.m_scrollOffset, 90);
    EXPECT_EQ(m_manager.ThumbPosition(), 500);

    // A string that fits is drawn from the top whatever the offset was.
    m_manager.SetToolString({"FENQ", "0"});
    m_manager.m_sketch.m_scrollOffset = 50;
    Paint(200, 400);
    EXPECT_EQ(m_manager.m_sketch.m_scrollOffset, 0);
}

TEST_F(ToolSketchTest, OperatorComposesAStringInTheWindow) {
    m_manager.SetToolString({"DALK", "4"});
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "ToolString Manager");
        auto* available = window->findChild<QListWidget*>("availableList");
        auto* string = window->findChild<QListWidget*>("stringList");
        ASSERT_EQ(string->count(), 1);
        const auto hurb = available->findItems("HURB", Qt::MatchExactly);
        ASSERT_EQ(hurb.size(), 1);
        available->setCurrentItem(hurb[0]);
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "<<")
                button->click();
        EXPECT_EQ(string->count(), 2);
        EXPECT_TRUE(available->findItems("HURB", Qt::MatchExactly).isEmpty());
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "OK")
                button->click();
    });
    EXPECT_EQ(m_manager.DoModal(), DialogObject::IdOk);
    EXPECT_EQ(m_manager.m_toolNames, (Strings{"DALK", "HURB"}));
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{4, 0}));
    EXPECT_EQ(m_manager.m_structHead[0].bottomOffset, 90.0f);
}

// The window reads the catalogue when it opens and works from it until it
// closes; the next opening reads it again.
TEST_F(ToolSketchTest, CatalogueIsReadOncePerOpening) {
    m_manager.SetToolString({"DALK", "4"});
    const auto openAndAddHurb = [&] {
        QTimer::singleShot(0, [&] {
            std::filesystem::remove(m_folder.File("ToolList.txt"));
            m_manager.m_availableSelection = IndexOf(m_manager.m_availableList, "HURB");
            m_manager.MoveIn();
            m_manager.OnOkButton();
        });
        return m_manager.DoModal();
    };
    EXPECT_EQ(openAndAddHurb(), DialogObject::IdOk);
    EXPECT_TRUE(m_sink.m_entries.empty()) << "the edit worked from the catalogue read at opening";
    EXPECT_EQ(NodeNames(), (Strings{"DALK", "HURB"}));

    m_manager.SetToolString({"DALK", "4"});
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{618})) << "outside the window it is read afresh";
    std::filesystem::copy_file(toolstringtest::ShippedToolList(), m_folder.File("ToolList.txt"));
    m_manager.SetToolString({"DALK", "4"});
    EXPECT_EQ(openAndAddHurb(), DialogObject::IdOk);
    EXPECT_EQ(m_sink.Codes(), (std::vector<int>{618}));
}

} // namespace

} // namespace toolmanagertest
