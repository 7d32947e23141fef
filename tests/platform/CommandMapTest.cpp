/*
 * Drives a CommandMap through actions, dispatches, menus and posted commands. Handlers and update
 * callbacks capture the tests' locals by reference, so flipping a flag such as connected changes
 * what the next update decides, while ran records the order in which handlers ran. Posted commands
 * wait for the Qt event loop, so their results can be checked only after processEvents.
 */
#include "platform/CommandMap.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <vector>

namespace {

enum { ID_FILE_OPEN = 57601, ID_DOWNLOAD = 32771, ID_SHOW_GRID = 32772 };

TEST(CommandMap, ActionsRunHandlersThatTheirUpdateAllows) {
    CommandMap map;
    std::vector<int> ran;
    bool connected = false, gridOn = true;
    QAction* open = map.Add(ID_FILE_OPEN, "&Open...", [&] { ran.push_back(ID_FILE_OPEN); });
    map.Add(
        ID_DOWNLOAD, "&Download", [&] { ran.push_back(ID_DOWNLOAD); },
        [&](CommandUi& ui) { ui.Enable(connected); });
    map.Add(
        ID_SHOW_GRID, "&Grid", [&] { gridOn = !gridOn; }, [&](CommandUi& ui) { ui.SetCheck(gridOn); });

    EXPECT_EQ(map.Action(ID_FILE_OPEN), open);
    EXPECT_EQ(map.Action(1), nullptr);
    EXPECT_EQ(map.Add(ID_FILE_OPEN, ""), open) << "one action per id";

    map.UpdateAll();
    EXPECT_FALSE(map.Action(ID_DOWNLOAD)->isEnabled());
    EXPECT_TRUE(map.Action(ID_SHOW_GRID)->isChecked());

    open->trigger();
    EXPECT_FALSE(map.Dispatch(ID_DOWNLOAD)) << "a disabled command does not run";
    connected = true;
    EXPECT_TRUE(map.Dispatch(ID_DOWNLOAD)) << "the update runs again before a dispatch";
    EXPECT_TRUE(map.Action(ID_DOWNLOAD)->isEnabled());
    EXPECT_FALSE(map.Dispatch(12345));
    EXPECT_EQ(ran, (std::vector<int>{ID_FILE_OPEN, ID_DOWNLOAD}));

    // The handler turns gridOn from true to false, and Update then copies the flag into the check
    // mark.
    map.Action(ID_SHOW_GRID)->trigger();
    map.Update(ID_SHOW_GRID);
    EXPECT_FALSE(gridOn);
    EXPECT_FALSE(map.Action(ID_SHOW_GRID)->isChecked());

    // A watched menu brings its commands up to date as it opens.
    QMenu menu;
    menu.addAction(map.Action(ID_DOWNLOAD));
    map.WatchMenu(&menu);
    connected = false;
    emit menu.aboutToShow();
    EXPECT_FALSE(map.Action(ID_DOWNLOAD)->isEnabled());
}

TEST(CommandMap, PostedCommandsArriveQueuedInOrder) {
    CommandMap map;
    std::vector<int> ran;
    map.Add(1, "One", [&] { ran.push_back(1); });
    map.Add(2, "Two", [&] {
        ran.push_back(2);
        map.PostCommand(1); // posted from a handler: runs after the rest
    });
    map.Add(3, "Three", [&] { ran.push_back(3); });

    // This call is queued between the two posts, so the 0 it records must land between 2 and 3 if
    // posts keep the event queue's order.
    QObject marker;
    map.PostCommand(2);
    QMetaObject::invokeMethod(
        &marker, [&] { ran.push_back(0); }, Qt::QueuedConnection);
    map.PostCommand(3);
    EXPECT_TRUE(ran.empty()) << "a posted command waits for the event loop";
    QCoreApplication::processEvents();
    // Command 1 is posted while command 2 runs, so a second pass makes sure it is delivered even
    // if the first pass handled only what was already queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{2, 0, 3, 1}));

    // A post that outlives its map is dropped.
    {
        CommandMap shortLived;
        shortLived.Add(4, "Four", [&] { ran.push_back(4); });
        shortLived.PostCommand(4);
    }
    QCoreApplication::processEvents();
    // The list still ends with the 1 from the earlier posts, so handler 4 did not run.
    EXPECT_EQ(ran.back(), 1);
}

} // namespace
