// Competitor tiles on a manual clock: the expected passing time from the row, the bar's fraction
// and colour through a lap and past it, the pit, flag kinds that stop the estimate, a last lap of
// no time, the tile's look, and the tooltip text.
#include "console/controls/CompetitorChartModel.h"
#include "console/controls/RMCompetitorTile.h"

#include "platform/ui/ZRecordingDC.h"
#include "tests/console/controls/ResultsViewFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts one competitor's row behind a tile and checks what the tile derives from it as the clock
// moves. Tile sets the view, the row, the competitor and the rectangle in one go, and the tests
// then query the tile or let it draw into a recording device context. The expected passing time
// comes from the last passing and the last lap; the progress bar follows from that time and the
// clock. Drawing is compared as text, call by call, so the order of the calls is checked as well.
constexpr int64_t kSecond = ResultsViewFixture::kSecond;
// The flag kind is stored in the flag word from this bit upwards.
constexpr uint32_t kFlagKindShift = 19;

class CompetitorTileTest : public ::testing::Test, public ResultsViewFixture {
protected:
    // The tile of competitor 1 (number "7") with the row, placed at (1, 1).
    CRMCompetitorTile& Tile(const Row& row, const std::string& number = "7") {
        chart.SetView(view.get());
        SetRows({row});
        // The competitor is added under id 1, so the row passed in must carry id 1 as well for the
        // tile to find it.
        chart.AddCompetitor(AddCompetitor(1, number, "Kim Berg"), false);
        CRMCompetitorTile& tile = *chart.FindTile(1);
        // The tests that compare drawn coordinates rely on this rectangle.
        tile.SetRect(1, 1, 121, 31);
        return tile;
    }

    COLORREF Style(uint32_t id) { return styles.GetStyle(id); }

    CompetitorChartModel chart;
};

// The time since the passing in milliseconds, and what GetProgress must return and write at that
// moment.
struct ProgressCase {
    int64_t agoMs;
    bool bar;
    double fraction;
    uint32_t style;
};

TEST_F(CompetitorTileTest, TheBarFillsThroughTheLapAndChangesColourPastIt) {
    // With a lap of 60 s the bar is full at 60 s, keeps its colour at 63 s and has the late one at
    // 66 s. It disappears at 90 s, one and a half laps after the passing, and 89.999 s still shows
    // it.
    const std::vector<ProgressCase> cases = {
        {0, true, 0.0, 0x10000501},      {30000, true, 0.5, 0x10000501},
        {60000, true, 1.0, 0x10000501},  {63000, true, 1.0, 0x10000501},
        {66000, true, 1.0, 0x10000502},  {75000, true, 1.0, 0x10000502},
        {89999, true, 1.0, 0x10000502},  {90000, false, 0.0, 0x10000501},
        {120000, false, 0.0, 0x10000501},
    };
    CRMCompetitorTile& tile = Tile(Passed(1, 2, 0, 60 * kSecond));
    const int64_t passed = kNow;
    EXPECT_EQ(tile.GetLastTime(), passed);
    EXPECT_EQ(tile.GetExpectedTime(), passed + 60 * kSecond);
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.agoMs);
        // The clock counts microseconds, hence the factor of 1000.
        clock.Set(passed + c.agoMs * 1000);
        // Neither start value is an expected result, so the checks show that both outputs are
        // written even when there is no bar.
        double fraction = -1;
        uint32_t style = 0;
        EXPECT_EQ(tile.GetProgress(fraction, style), c.bar);
        EXPECT_DOUBLE_EQ(fraction, c.fraction);
        EXPECT_EQ(style, c.style);
        // The bar and the on-track state share the same limit.
        EXPECT_EQ(tile.IsOnTrack(false), c.bar);
    }
}

TEST_F(CompetitorTileTest, AFullBarPastTheLapIsDrawnInTheLateColourAndNoneOnceOffTrack) {
    CRMCompetitorTile& tile = Tile(Passed(1, 2, 75 * kSecond, 60 * kSecond));
    ZRecordingDC dc;
    tile.DrawProgress(dc);
    const ZRect bar{5, 22, 117, 28};
    // The background comes first, the filled part over it and the frame last. The bar keeps 4
    // pixels from the tile's sides and 3 from its bottom edge. Since the fraction stops at 1, the
    // fill covers the whole background.
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{
                              "FillSolidRect(5,22,117,28," + ZRecordingDC::Color(Style(0x504)) + ")",
                              "FillSolidRect(5,22,117,28," +
                                  ZRecordingDC::Color(Style(0x10000502)) + ")",
                              "FrameRect(5,22,117,28," + ZRecordingDC::Color(Style(0x20000502)) +
                                  ")"}));
    (void)bar;

    // 75 s and 15 s make 90 s, exactly the limit at which the bar goes. Not even the background
    // may be drawn then.
    clock.Advance(15 * kSecond);
    dc.Clear();
    tile.DrawProgress(dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(CompetitorTileTest, HalfALapFillsHalfTheBar) {
    CRMCompetitorTile& tile = Tile(Passed(1, 2, 30 * kSecond, 60 * kSecond));
    ZRecordingDC dc;
    tile.DrawProgress(dc);
    ASSERT_EQ(dc.Calls().size(), 3u);
    // The bar is 112 pixels wide, so half of it ends at 5 + 56 = 61.
    EXPECT_EQ(dc.Calls()[1], "FillSolidRect(5,22,61,28," +
                                 ZRecordingDC::Color(Style(0x10000501)) + ")");
}

TEST_F(CompetitorTileTest, APitStopAddsAFifthToTheExpectedLapAndShowsThePitBackground) {
    // The flag 0x800 marks the pit. The lap of 60 s is stretched to 72 s, so 36 s after the
    // passing the bar is half full instead of at 0.6.
    CRMCompetitorTile& tile = Tile(Passed(1, 2, 36 * kSecond, 60 * kSecond, 0x800));
    EXPECT_TRUE(tile.IsInPit());
    EXPECT_EQ(tile.GetExpectedTime(), tile.GetLastTime() + 72 * kSecond);
    double fraction = 0;
    uint32_t style = 0;
    ASSERT_TRUE(tile.GetProgress(fraction, style));
    EXPECT_DOUBLE_EQ(fraction, 0.5);

    ZRecordingDC dc;
    tile.Draw(dc);
    EXPECT_EQ(dc.Calls().front(), "FillSolidRect(1,1,121,31," + ZRecordingDC::Color(Style(0x503)) + ")");
}

TEST_F(CompetitorTileTest, FlagKindsTwoAndThreeLeaveNoExpectedTimeAndNoBar) {
    for (const uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(kind);
        // Each round starts without competitors and tiles, so the new tile can only show this
        // round's row.
        competitors.clear();
        chart.Clear();
        CRMCompetitorTile& tile =
            Tile(Passed(1, 2, 10 * kSecond, 60 * kSecond, kind << kFlagKindShift));
        const bool stopped = kind == 2 || kind == 3;
        EXPECT_EQ(tile.GetExpectedTime() == CRMCompetitorTile::kNoTime, stopped);
        ZRecordingDC dc;
        tile.DrawProgress(dc);
        EXPECT_EQ(dc.Calls().empty(), stopped);
    }
}

TEST_F(CompetitorTileTest, ALastLapOfNoLengthDrawsNoBar) {
    // A lap of zero makes the expected time equal to the last passing and leaves nothing to divide
    // by. The answer is no bar and a fraction of 0, though the estimate itself exists.
    CRMCompetitorTile& tile = Tile(Passed(1, 2, 0, 0));
    EXPECT_EQ(tile.GetExpectedTime(), tile.GetLastTime());
    double fraction = -1;
    uint32_t style = 0;
    EXPECT_FALSE(tile.GetProgress(fraction, style));
    EXPECT_EQ(fraction, 0);
    ZRecordingDC dc;
    tile.DrawProgress(dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(CompetitorTileTest, WithoutARowOrTimesTheTileIsOffTrack) {
    chart.AddCompetitor(AddCompetitor(5, "12"), false);
    CRMCompetitorTile& bare = *chart.FindTile(5);
    // Without a row even the more lenient form of the question, with true, gives off track.
    EXPECT_FALSE(bare.IsOnTrack(true));
    EXPECT_EQ(bare.GetPosition(), -1);
    EXPECT_EQ(bare.GetTooltipText(), "");

    // The row has a passing time but no lap time, so no expected time can be formed from it.
    CRMCompetitorTile& tile = Tile({1, 3, kNow, ResultsViewFixture::kNoTime, 0, 1});
    EXPECT_EQ(tile.GetExpectedTime(), CRMCompetitorTile::kNoTime);
    EXPECT_FALSE(tile.IsOnTrack(false));
    // A time of day without an estimate counts as on track for markers 0, 1, 4 and 5.
    EXPECT_TRUE(tile.IsOnTrack(true));
}

TEST_F(CompetitorTileTest, MarkersTwoAndThreeAreNeverOnTrack) {
    // By time the tile is on track in each round, so the marker alone decides. Values on both
    // sides of the range 0 to 5 are included and do not take the tile off track.
    for (const int32_t marker : {-1, 0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(marker);
        competitors.clear();
        chart.Clear();
        CRMCompetitorTile& tile = Tile(Passed(1, 2, 10 * kSecond, 60 * kSecond, 0, marker));
        EXPECT_EQ(tile.IsOnTrack(false), marker != 2 && marker != 3);
    }
}

TEST_F(CompetitorTileTest, TheLookShowsNumberPassingKindMarkerAndLeader) {
    // Position 1 and an empty number together give this text. Flags 12 are a manual passing, which
    // has picture 1.
    CRMCompetitorTile& tile = Tile(Passed(1, 1, 10 * kSecond, 60 * kSecond, 12, 4), "");
    EXPECT_EQ(tile.GetText(), "- ?? -");
    EXPECT_EQ(tile.GetPassingImage(), 1);
    ZRecordingDC dc;
    tile.Draw(dc);
    EXPECT_EQ(dc.Calls().front(), "FillSolidRect(1,1,121,31," + ZRecordingDC::Color(Style(0x501)) + ")");
    const std::vector<std::string> texts = dc.CallsOf("DrawText(");
    ASSERT_EQ(texts.size(), 1u);
    // After the passing picture, before the marker.
    EXPECT_EQ(texts[0].rfind("DrawText(\"- ?? -\",21,4,101,31,", 0), 0u) << texts[0];
}

struct ImageCase {
    uint32_t flags;
    int image;
};

TEST_F(CompetitorTileTest, PassingPictureByKindThenBatteryThenSignal) {
    // The values 4, 8, 12, 16 and 24 are kinds of passing, and -1 means no picture. Battery bit
    // 0x100 beats both the manual kind and signal bit 0x80000000, so 0x80000100 gives 5 and not 6.
    const std::vector<ImageCase> cases = {
        {0, -1},         {4, 2},          {8, 2},           {24, 2},          {12, 1},
        {16, -1},        {0x100, 5},      {12 | 0x100, 5},  {0x80000000, 6},  {0x80000100, 5},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.flags);
        competitors.clear();
        chart.Clear();
        EXPECT_EQ(Tile(Passed(1, 2, 0, 60 * kSecond, c.flags)).GetPassingImage(), c.image);
    }
}

TEST_F(CompetitorTileTest, TheTooltipNamesThePassingAndLowBatteryOrSignalReplaceIt) {
    // Low battery or low signal takes the place of the passing's name, while the pit is added on a
    // line of its own. With flags 0 the line stays empty, but its line break remains.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {4, "lgLabel_PhotocellPassing"},
        {12, "lgLabel_Manual_Passing"},
        {24, "lgLabel_CameraPhotocellPassing"},
        {12 | 0x100, "lgLabel_Low_Battery"},
        {12 | 0x80000000, "lgLabel_Low_Signal"},
        {0x800, "lgHeader_InPit"},
        {4 | 0x800, "lgLabel_PhotocellPassing\r\nlgHeader_InPit"},
        {0, ""},
    };
    for (const auto& [flags, passing] : cases) {
        SCOPED_TRACE(flags);
        competitors.clear();
        chart.Clear();
        CRMCompetitorTile& tile = Tile(Passed(1, 4, 0, 60 * kSecond, flags), "23");
        // Label and value are separated by a tab, and a blank line divides the competitor's data
        // from the passing.
        EXPECT_EQ(tile.GetTooltipText(), "lgHeader_Pos:\t4\r\nlgLabel_No:\t23\r\nlgLabel_Name:\tKim "
                                         "Berg\r\n\r\n" +
                                             passing + "\r\n");
    }
}

}  // namespace
