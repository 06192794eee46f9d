// A splitter's two panes in the room between its ends: which gives way first, and what each keeps.
#include "console/ui/PaneFit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The room is what both panes share: First returns the first pane's size and the second gets the
// rest.
struct FitCase {
    const char* what;
    int wanted;
    int room;
    int first;
};

TEST(PaneFitTest, TheFirstPaneGivesWayBeforeTheSecondGoesBelowItsMinimum) {
    const PaneFit fit(400, 200);
    // The first pane gets at most the room less 200: 638 - 200 = 438. When the minimums exceed the
    // room they are scaled down: 550 * 400 / 600 = 366, rounded down. A wanted size under 400
    // takes the place of that minimum, so 300 in a room of 450 gives 450 * 300 / 500 = 270.
    const FitCase cases[] = {
        {"room for both", 500, 1018, 500},
        {"the second just at its minimum", 500, 700, 500},
        {"the first gives way", 500, 638, 438},
        {"the first down to its minimum", 500, 600, 400},
        {"a size wider than the room", 900, 638, 438},
        {"minimums wider than the room: shared in proportion", 500, 550, 366},
        {"no room", 500, 0, 0},
        {"a negative room counts as none", 500, -8, 0},
        {"the operator's size below the minimum is kept", 300, 638, 300},
        {"and gives way only with the minimums", 300, 450, 270},
        {"a folded pane stays folded", 0, 638, 0},
        {"a negative size counts as folded", -1, 638, 0},
    };
    for (const FitCase& c : cases) {
        const int first = fit.First(c.wanted, c.room);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_GE(first, 0) << c.what;
        // The max keeps the upper bound at 0 for the case with a negative room.
        EXPECT_LE(first, std::max(c.room, 0)) << c.what;
    }
}

TEST(PaneFitTest, WithoutMinimumsTheFirstPaneKeepsItsSizeWithinTheRoom) {
    const PaneFit fit(0, 0);
    EXPECT_EQ(fit.First(500, 1018), 500);
    // With no minimum for the second pane, the first may take the whole room.
    EXPECT_EQ(fit.First(500, 300), 300);
    EXPECT_EQ(fit.First(0, 300), 0);
    // Minimums below zero mean none.
    EXPECT_EQ(PaneFit(-5, -5).First(500, 300), 300);
}

}  // namespace
