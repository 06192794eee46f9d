// Where a drag over a list would drop: the highlight and the row kept for the drop.
#include "console/ui/ListDropTarget.h"

#include <gtest/gtest.h>

namespace {

TEST(ListDropTargetTest, ATakenDragHighlightsTheRowUnderTheMouseAndKeepsItForTheDrop) {
    ListDropTarget drop;
    ListDropTarget::Change change = drop.Over(true, 3);
    EXPECT_TRUE(change.highlightMoved);
    EXPECT_EQ(change.previousHighlight, -1);
    EXPECT_EQ(drop.GetHighlight(), 3);
    EXPECT_EQ(drop.GetDropRow(), 3);

    change = drop.Over(true, 3);
    EXPECT_FALSE(change.highlightMoved) << "over the same row nothing is repainted";

    change = drop.Over(true, 5);
    EXPECT_TRUE(change.highlightMoved);
    EXPECT_EQ(change.previousHighlight, 3) << "the row that loses the highlight is repainted";
    EXPECT_EQ(drop.GetHighlight(), 5);

    change = drop.Over(true, -1);
    EXPECT_TRUE(change.highlightMoved);
    EXPECT_EQ(drop.GetHighlight(), -1);
    EXPECT_EQ(drop.GetDropRow(), -1) << "below the last row the drop has no row";
}

TEST(ListDropTargetTest, ARefusedDragHighlightsNothingAndKeepsNothing) {
    ListDropTarget drop;
    ListDropTarget::Change change = drop.Over(false, 2);
    EXPECT_FALSE(change.highlightMoved);
    EXPECT_EQ(drop.GetHighlight(), -1);
    EXPECT_EQ(drop.GetDropRow(), -1);

    // Taken, then refused as the list's state changes under the drag (a merge going live).
    drop.Over(true, 4);
    change = drop.Over(false, 4);
    EXPECT_TRUE(change.highlightMoved);
    EXPECT_EQ(change.previousHighlight, 4);
    EXPECT_EQ(drop.GetHighlight(), -1) << "no place shown for a drop the list will not take";
    EXPECT_EQ(drop.GetDropRow(), -1) << "nor one kept for it";
}

TEST(ListDropTargetTest, TheDropRowOutlivesTheHighlightUntilTheDragLeavesOrEnds) {
    ListDropTarget drop;
    drop.Over(true, 6);
    // The drag source takes the highlight away before it hands over the drop.
    ListDropTarget::Change change = drop.ClearHighlight();
    EXPECT_TRUE(change.highlightMoved);
    EXPECT_EQ(change.previousHighlight, 6);
    EXPECT_EQ(drop.GetHighlight(), -1);
    EXPECT_EQ(drop.GetDropRow(), 6);
    EXPECT_FALSE(drop.ClearHighlight().highlightMoved);

    change = drop.Forget();
    EXPECT_FALSE(change.highlightMoved);
    EXPECT_EQ(drop.GetDropRow(), -1) << "the drop is over: no row kept for the next drag";

    drop.Over(true, 2);
    change = drop.Forget();
    EXPECT_TRUE(change.highlightMoved) << "a drag leaving the list takes its highlight along";
    EXPECT_EQ(drop.GetHighlight(), -1);
    EXPECT_EQ(drop.GetDropRow(), -1);
}

}  // namespace
