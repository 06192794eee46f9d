// The competitor chart's rules without its window: the four orders, placement at different
// widths, scrolling limits (an empty chart among them) and which tiles are visible.
#include "console/controls/CompetitorChartModel.h"

#include "tests/console/controls/ResultsViewFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills a chart model with competitors and checks the order, rectangles and visibility it reports
// for its tiles. The fixture supplies the view, the rows, the competitors and a manual clock, and
// SetUp hands the view to the chart before a test adds tiles. Choosing a sort method and sorting
// are separate steps, so the tests call SortTiles before they read an order. Scrolling works on
// the rectangles of the last PlaceTiles call, so placement comes first there too.
constexpr int64_t kSecond = ResultsViewFixture::kSecond;

// The chart is a member and the fixture a base class, so the chart is destroyed first, while the
// view it was given still exists.
class CompetitorChartModelTest : public ::testing::Test, public ResultsViewFixture {
protected:
    void SetUp() override { chart.SetView(view.get()); }

    // The competitor numbers in tile order.
    std::vector<std::string> Order() const {
        std::vector<std::string> numbers;
        for (const auto& tile : chart.GetTiles()) {
            numbers.push_back(tile->GetCompetitor()->GetNumber());
        }
        return numbers;
    }

    void AddTiles(int count) {
        for (int i = 1; i <= count; ++i) {
            chart.AddCompetitor(AddCompetitor(static_cast<uint32_t>(i), std::to_string(i)), false);
        }
    }

    CompetitorChartModel chart;
};

// The digits are joined across other characters: "A3" counts as 3 and "1-1" as 11, which puts it
// after "10". A text without digits comes before every number.
TEST_F(CompetitorChartModelTest, NumberOrderReadsTheDigitsOfTheNumberText) {
    for (const auto& [id, number] : std::vector<std::pair<uint32_t, std::string>>{
             {1, "10"}, {2, "2"}, {3, "A3"}, {4, ""}, {5, "1-1"}}) {
        chart.AddCompetitor(AddCompetitor(id, number), false);
    }
    ASSERT_TRUE(chart.SetSortMethod(CompetitorChartModel::kSortNumber));
    chart.SortTiles();
    EXPECT_EQ(Order(), (std::vector<std::string>{"", "2", "A3", "10", "1-1"}));
}

TEST_F(CompetitorChartModelTest, ResultOrderPutsTilesWithoutARowFirst) {
    // Competitors 1 to 3 hold positions 3, 1 and 2. Competitor 4 is added below without a row, so
    // its number 44 leads the expected order.
    SetRows({{1, 3}, {2, 1}, {3, 2}});
    for (uint32_t id = 1; id <= 4; ++id) {
        chart.AddCompetitor(AddCompetitor(id, std::to_string(id * 11)), false);
    }
    chart.SetSortMethod(CompetitorChartModel::kSortResult);
    chart.SortTiles();
    EXPECT_EQ(Order(), (std::vector<std::string>{"44", "22", "33", "11"}));
}

TEST_F(CompetitorChartModelTest, ExpectedTimeOrderPutsTilesOnTrackFirstByTheirNextPassing) {
    // 1 is due in 30 s, 2 in 10 s, 3 in 10 s as well (number order), 4 stopped in the pit lane
    // (marker 2), 5 long gone.
    SetRows({Passed(1, 1, 30 * kSecond, 60 * kSecond), Passed(2, 2, 50 * kSecond, 60 * kSecond),
             Passed(3, 3, 50 * kSecond, 60 * kSecond), Passed(4, 4, 5 * kSecond, 60 * kSecond, 0, 2),
             Passed(5, 5, 300 * kSecond, 60 * kSecond)});
    // Adding from 5 down to 1 keeps the expected order from arising by insertion alone. The
    // unsigned counter ends the loop at 0, before it could wrap.
    for (uint32_t id = 5; id >= 1; --id) {
        chart.AddCompetitor(AddCompetitor(id, std::to_string(id)), false);
    }
    chart.SetSortMethod(CompetitorChartModel::kSortExpectedTime);
    chart.SortTiles();
    // Tiles off track are not ordered by their due time: 5 was due 240 s ago and 4 is due in 55 s,
    // yet 4 comes first.
    EXPECT_EQ(Order(), (std::vector<std::string>{"2", "3", "1", "4", "5"}));
}

TEST_F(CompetitorChartModelTest, TrackPositionOrderStartsWithTheLeaderOnTrack) {
    // By last passing: 3 (40 s ago), 1 the leader (20 s ago), 2 (10 s ago); 4 is off track.
    SetRows({Passed(1, 1, 20 * kSecond, 60 * kSecond), Passed(2, 2, 10 * kSecond, 60 * kSecond),
             Passed(3, 3, 40 * kSecond, 60 * kSecond), Passed(4, 4, 500 * kSecond, 60 * kSecond)});
    for (uint32_t id = 1; id <= 4; ++id) {
        chart.AddCompetitor(AddCompetitor(id, std::to_string(id)), false);
    }
    // No method has been set here, so this also pins the default order.
    EXPECT_EQ(chart.GetSortMethod(), CompetitorChartModel::kSortTrackPosition);
    chart.SortTiles();
    // The tiles on track run from the oldest passing to the newest, 3, 1, 2, and are then rotated
    // until the leader is first: 1, 2, 3. Tile 4 stays behind them and takes no part in the
    // rotation.
    EXPECT_EQ(Order(), (std::vector<std::string>{"1", "2", "3", "4"}));

    // The leader off track: no rotation.
    clock.Advance(200 * kSecond);
    // The clock has moved but the rows have not, so the order must be worked out again from the
    // current time. Even the latest passing is now 210 s old against a lap of 60 s.
    chart.SortTiles();
    EXPECT_EQ(Order(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(CompetitorChartModelTest, UnknownSortMethodsAreRefused) {
    EXPECT_FALSE(chart.SetSortMethod(4));
    EXPECT_FALSE(chart.SetSortMethod(-1));
    // A refused value leaves the earlier choice in place.
    EXPECT_EQ(chart.GetSortMethod(), CompetitorChartModel::kSortTrackPosition);
}

TEST_F(CompetitorChartModelTest, ADeletedCompetitorGetsNoTileAndLosesItsTile) {
    CBaseCompetitor* competitor = AddCompetitor(1, "5");
    chart.AddCompetitor(competitor, false);
    // A second add of the same competitor must not create a second tile.
    chart.AddCompetitor(competitor, false);
    EXPECT_EQ(chart.GetTiles().size(), 1u);
    competitor->SetHidden(1);
    // The same call also removes: once the competitor is hidden, adding it again takes its tile
    // away.
    chart.AddCompetitor(competitor, false);
    EXPECT_TRUE(chart.GetTiles().empty());
    EXPECT_EQ(chart.FindTile(1), nullptr);
}

struct PlacementCase {
    int width;
    std::vector<ZRect> rects;
};

TEST_F(CompetitorChartModelTest, TilesWrapAtTheWindowsWidth) {
    AddTiles(3);
    // A tile is 120 wide and 30 high, with one pixel between columns and none between rows. Two
    // columns end at 1 + 120 + 1 + 120 = 242, so width 242 just holds them and 241 does not. At
    // 100 the tile itself shrinks to end one pixel before the edge.
    const std::vector<PlacementCase> cases = {
        {242, {{1, 1, 121, 31}, {122, 1, 242, 31}, {1, 31, 121, 61}}},
        {241, {{1, 1, 121, 31}, {1, 31, 121, 61}, {1, 61, 121, 91}}},
        {100, {{1, 1, 99, 31}, {1, 31, 99, 61}, {1, 61, 99, 91}}},
        {400, {{1, 1, 121, 31}, {122, 1, 242, 31}, {243, 1, 363, 31}}},
    };
    // One chart goes through all widths, so each placement has to replace the previous one
    // completely.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.width);
        chart.PlaceTiles(c.width);
        std::vector<ZRect> rects;
        for (const auto& tile : chart.GetTiles()) {
            rects.push_back(tile->GetLayoutRect());
        }
        EXPECT_EQ(rects, c.rects);
    }
}

TEST_F(CompetitorChartModelTest, TwentyFiveTilesInRowsOfTwoEndAt392Pixels) {
    AddTiles(25);
    chart.PlaceTiles(242);
    // 25 tiles in pairs make 13 rows, and the last one starts at 1 + 12 * 30 = 361. It ends at
    // 391, and one pixel of margin makes the content 392 high.
    EXPECT_EQ(chart.GetTiles().back()->GetLayoutRect().top, 361);
    EXPECT_EQ(chart.GetTiles().back()->GetLayoutRect().left, 1);
    EXPECT_EQ(chart.GetContentHeight(), 392);
}

TEST_F(CompetitorChartModelTest, ScrollingStaysWithinTheContent) {
    AddTiles(25);
    chart.PlaceTiles(242);
    chart.ScrollTo(-20, 100);
    EXPECT_EQ(chart.GetOffset(), 0);
    EXPECT_EQ(chart.GetFirstVisible(), 0u);
    EXPECT_EQ(chart.GetEndVisible(), 8u);  // rows at 1, 31, 61 and 91

    chart.ScrollTo(50, 100);
    EXPECT_EQ(chart.GetOffset(), 50);
    // The third tile lies at 31 in the layout and is drawn at 31 - 50 = -19. The layout rectangle
    // and the drawn one differ by the offset.
    EXPECT_EQ(chart.GetTiles()[2]->GetDrawnRect().top, -19);
    // The first row now ends at -19 and is out of sight, while the row starting at 71 is still
    // partly visible. The end index is exclusive, so tiles 2 to 9 are visible.
    EXPECT_EQ(chart.GetFirstVisible(), 2u);
    EXPECT_EQ(chart.GetEndVisible(), 10u);
    EXPECT_EQ(chart.TileAt({130, 5}), chart.GetTiles()[3].get());
    EXPECT_EQ(chart.TileAt({130, 12}), chart.GetTiles()[5].get());
    // The left tile ends before x = 121 and the right one starts at 122, so this point falls in
    // the gap.
    EXPECT_EQ(chart.TileAt({121, 12}), nullptr);

    chart.ScrollTo(5000, 100);
    // The largest offset is the content less the window, 392 - 100 = 292.
    EXPECT_EQ(chart.GetOffset(), 292);
    const ChartScrollBar bar = chart.GetScrollBar(100);
    EXPECT_TRUE(bar.shown);
    // The bar works on a scale of 4000 for the whole content, with integer division: the page is
    // 1020 and the position 2979.
    EXPECT_EQ(bar.page, 100 * 4000 / 392);
    EXPECT_EQ(bar.position, 292 * 4000 / 392);

    // A window taller than the content leaves nothing to scroll, so the offset falls back to 0
    // whatever is asked for.
    chart.ScrollTo(100, 500);
    EXPECT_EQ(chart.GetOffset(), 0);
    EXPECT_FALSE(chart.GetScrollBar(500).shown);
}

TEST_F(CompetitorChartModelTest, AnEmptyChartScrollsNowhere) {
    chart.PlaceTiles(300);
    // Without tiles the margin does not count either.
    EXPECT_EQ(chart.GetContentHeight(), 0);
    chart.ScrollTo(50, 200);
    EXPECT_EQ(chart.GetOffset(), 0);
    const ChartScrollBar bar = chart.GetScrollBar(200);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(chart.TileAt({10, 10}), nullptr);
}

}  // namespace
