/*
 * Checks where a window frame is put when its remembered place may no longer be on the screen:
 * KeptInside gets the frame and the screen's rectangle and returns the top left corner to use.
 */
#include "platform/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenPlacement, AFrameKeepsItsPlaceWhereItFitsAndComesBackWhereItDoesNot) {
    const QRect screen(0, 0, 1366, 740); // a laptop's screen less its panel
    struct Case {
        const char* name;
        QRect frame;
        QPoint kept;
    };
    // The furthest corner that fits is 1366 - 200 = 1166 across and 740 - 290 = 450 down.
    const Case cases[] = {
        {"inside", QRect(300, 200, 200, 290), QPoint(300, 200)},
        {"touching the right and bottom edges", QRect(1166, 450, 200, 290), QPoint(1166, 450)},
        {"past the right edge", QRect(1313, 100, 200, 290), QPoint(1166, 100)},
        {"past the right and bottom edges", QRect(1313, 600, 200, 290), QPoint(1166, 450)},
        {"past the left and top edges", QRect(-50, -20, 200, 290), QPoint(0, 0)},
        {"larger than the screen", QRect(500, 300, 1500, 900), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeptInside(c.frame, screen), c.kept) << c.name;
    }
    // A second screen to the right of the first: its own edges count.
    const QRect second(1366, 0, 1024, 768);
    // The right edge is 1366 + 1024 = 2390, so 2390 - 200 = 2190.
    EXPECT_EQ(KeptInside(QRect(2300, 10, 200, 290), second), QPoint(2190, 10));
    EXPECT_EQ(KeptInside(QRect(1300, 10, 200, 290), second), QPoint(1366, 10));
}

} // namespace
