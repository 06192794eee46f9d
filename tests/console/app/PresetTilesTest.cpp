/*
 * Checks the geometry and the mouse handling of the preset tiles. Layout turns a tile count and a
 * window width into rectangles, and the hit test, hover and release all work on those rectangles.
 * The tests therefore call Layout first and then feed in points. Tiles start nothing until
 * SetActive has been called.
 */
#include "console/app/PresetTiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One layout and its expected rectangles as left, top, right, bottom; tiles needs one entry for
// each of count.
struct LayoutCase {
    int count;
    int width;
    std::vector<ZRect> tiles;
};

class PresetTilesLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PresetTilesLayout, PlacesThreeTilesARow) {
    const LayoutCase& c = GetParam();
    PresetTiles tiles;
    tiles.Layout(c.count, c.width);
    // An ASSERT, so that the loop does not ask for tiles that were not laid out.
    ASSERT_EQ(tiles.GetCount(), c.count);
    // Tile 4 of the 671 wide case is in column 1 of row 1: left is 10 + 217 = 227, top is 10 + 90
    // = 100.
    for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(tiles.GetTile(i), c.tiles[static_cast<size_t>(i)]) << "tile " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetTilesLayout,
    ::testing::Values(
        LayoutCase{0, 600, {}},
        // (600 - 20) / 3 = 193 wide
        LayoutCase{3, 600, {{10, 10, 203, 90}, {203, 10, 396, 90}, {396, 10, 589, 90}}},
        LayoutCase{4, 600,
                   {{10, 10, 203, 90}, {203, 10, 396, 90}, {396, 10, 589, 90}, {10, 100, 203, 180}}},
        // (671 - 20) / 3 = 217 wide; seven tiles make three rows
        LayoutCase{7, 671,
                   {{10, 10, 227, 90},
                    {227, 10, 444, 90},
                    {444, 10, 661, 90},
                    {10, 100, 227, 180},
                    {227, 100, 444, 180},
                    {444, 100, 661, 180},
                    {10, 190, 227, 270}}},
        // (331 - 20) / 3 = 103 wide, integer division
        LayoutCase{4, 331,
                   {{10, 10, 113, 90}, {113, 10, 216, 90}, {216, 10, 319, 90}, {10, 100, 113, 180}}}));

TEST(PresetTilesTest, WindowHeightGivesEachRowAHundredPixels) {
    // The height is the given 200, plus 20, plus 100 for each started row: 4 tiles need two rows,
    // so 200 + 20 + 200 = 420.
    EXPECT_EQ(PresetTiles::WindowHeight(200, 0), 220);
    EXPECT_EQ(PresetTiles::WindowHeight(200, 3), 320);
    EXPECT_EQ(PresetTiles::WindowHeight(200, 4), 420);
    EXPECT_EQ(PresetTiles::WindowHeight(200, 7), 520);
}

TEST(PresetTilesTest, HitTestFindsTheTileUnderThePoint) {
    PresetTiles tiles;
    tiles.Layout(4, 600);
    EXPECT_EQ(tiles.HitTest({10, 10}), 0);
    EXPECT_EQ(tiles.HitTest({202, 89}), 0);
    // A shared edge belongs to the later tile: it is tested first.
    EXPECT_EQ(tiles.HitTest({203, 50}), 1);
    EXPECT_EQ(tiles.HitTest({10, 100}), 3);
    EXPECT_EQ(tiles.HitTest({50, 95}), -1);   // between the rows
    EXPECT_EQ(tiles.HitTest({300, 150}), -1); // beside the fourth tile
    EXPECT_EQ(tiles.HitTest({5, 5}), -1);
}

TEST(PresetTilesTest, NotConnectedTilesNeitherShowTheHandNorStart) {
    PresetTiles tiles;
    tiles.Layout(3, 600);
    EXPECT_TRUE(tiles.OnMouseMove({50, 50}));
    // The hover is tracked even while inactive; only the hand and the start are held back.
    EXPECT_EQ(tiles.GetHovered(), 0);
    EXPECT_FALSE(tiles.ShowsHand());
    EXPECT_EQ(tiles.OnButtonUp({50, 50}), -1);
}

TEST(PresetTilesTest, ReleaseStartsTheTileUnderThePointer) {
    PresetTiles tiles;
    tiles.Layout(3, 600);
    tiles.SetActive(true);
    EXPECT_TRUE(tiles.OnMouseMove({50, 50}));
    EXPECT_TRUE(tiles.ShowsHand());
    EXPECT_FALSE(tiles.OnMouseMove({60, 50}));  // same tile: nothing to draw again
    // Pressed on the first tile, released on the second.
    EXPECT_TRUE(tiles.OnMouseMove({250, 50}));
    // No press is reported to the tiles, so the release point alone decides: x 250 lies between
    // 203 and 396, in tile 1.
    EXPECT_EQ(tiles.OnButtonUp({250, 50}), 1);
    EXPECT_EQ(tiles.OnButtonUp({250, 95}), -1);  // released beside the tiles
    EXPECT_FALSE(tiles.ShowsHand());
}

TEST(PresetTilesTest, NewLayoutForgetsTheHoveredTile) {
    PresetTiles tiles;
    tiles.Layout(3, 600);
    tiles.OnMouseMove({50, 50});
    // At width 900 the point (50, 50) would still be in the first tile, yet the hover is dropped
    // until the next move.
    tiles.Layout(3, 900);
    EXPECT_EQ(tiles.GetHovered(), -1);
}

}  // namespace
