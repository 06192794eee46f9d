// The lap chart's rules without its window: mode and title by run, the look of a tile by row
// kind and flag word, columns and time order, tile placement in both layouts, incremental
// placement against a full one, following the end, and which rows may be dragged where.
#include "console/controls/LapchartModel.h"

#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds lap view rows by hand, feeds them to a lap chart and checks the tiles, columns and
// offsets that come out. Mode decides how rows are spread: by lap in a race, otherwise all in
// column 0, with a flowing layout for a single car run. AddRow puts a tile in its column and in
// time order, and Layout then gives it a rectangle and settles the offset. Tests that need
// rectangles therefore set the mode and the client size before adding rows and call Layout
// afterwards. Some tests look at a single tile without the chart.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kNoTime = RMLapRow::kNoTime;

// Rows of one run's lap view, owned by the test.
class LapchartModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_competitor.SetId(1);
        m_competitor.SetNumber("17");
        // The registration must not be empty, since a tile of an unregistered competitor has red
        // text and the colour checks would fail.
        m_competitor.SetRegistration("R17");
    }

    // A row charted under the lap, its own lap count the same unless given.
    CRMLapViewRow* Row(uint32_t id, int64_t time, uint32_t lap, uint32_t flags = 0,
                       int ownLap = -1) {
        RMLapRow fields;
        fields.rowId = id;
        fields.passingTime = time;
        // The charted lap chooses the column in a race, while the competitor's own lap count only
        // affects the tile's look.
        fields.leadLaps = static_cast<uint16_t>(lap);
        fields.lap = static_cast<uint16_t>(ownLap < 0 ? lap : ownLap);
        fields.flags = flags;
        fields.competitorId = 1;
        // Each row is allocated on its own, so the returned pointer stays valid when the vector
        // grows.
        m_rows.push_back(std::make_unique<CRMLapViewRow>(fields));
        m_rows.back()->SetCompetitor(&m_competitor);
        return m_rows.back().get();
    }

    void Mode(uint8_t type, uint32_t flags = 0) {
        // The run exists only during this call, so the tests depend on UpdateMode taking what it
        // needs from it at once.
        CBaseRun run;
        run.SetType(type);
        run.SetFlags(flags);
        m_chart.UpdateMode(&run);
    }

    std::map<uint32_t, ZRect> Rects() const {
        std::map<uint32_t, ZRect> rects;
        for (const auto& column : m_chart.GetColumns()) {
            for (const CRMLapchartEntry* tile : column->GetTiles()) {
                // A tile's rectangle is relative to its column, so the column's origin is added to
                // compare tiles across columns. Row ids must be unique in the chart, or a later
                // tile would overwrite an earlier one in the map.
                const ZRect r = tile->GetRect();
                const ZRect c = column->GetRect();
                rects[tile->GetRowId()] = {c.left + r.left, c.top + r.top, c.left + r.right,
                                           c.top + r.bottom};
            }
        }
        return rects;
    }

    // The column index is not checked, so a test has to be sure that the column exists.
    std::vector<uint32_t> Order(size_t column) const {
        std::vector<uint32_t> ids;
        for (const CRMLapchartEntry* tile : m_chart.GetColumns()[column]->GetTiles()) {
            ids.push_back(tile->GetRowId());
        }
        return ids;
    }

    // All rows share this competitor, so a change to it shows in every tile updated afterwards.
    CBaseCompetitor m_competitor;
    std::vector<std::unique_ptr<CRMLapViewRow>> m_rows;
    // Declared last and so destroyed first, before the rows and the competitor its tiles refer to.
    LapchartModel m_chart;
};

struct ModeCase {
    bool run;
    uint8_t type;
    uint32_t flags;
    uint32_t mode;
    std::string title;
};

TEST_F(LapchartModelTest, TheRunDecidesModeAndTitle) {
    // Race, type 2, has mode 0 and the other types 0x2. Flag 0x80 adds 0x5, giving 0x7 for
    // qualifying and 0x5 for a race. No run at all counts as 0x2 with an empty title, and only in
    // qualifying does the flag change the title.
    const std::vector<ModeCase> cases = {
        {false, 0, 0, 0x2, ""},
        {true, 0, 0, 0x2, " - lgLabel_Practice -"},
        {true, 1, 0, 0x2, " - lgLabel_Qualify -"},
        {true, 1, 0x80, 0x7, "lgLabel_Single_Car_Qualifying"},
        {true, 2, 0, 0x0, ""},
        {true, 2, 0x80, 0x5, ""},
        {true, 3, 0, 0x2, ""},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.flags));
        if (c.run) {
            Mode(c.type, c.flags);
        } else {
            m_chart.UpdateMode(nullptr);
        }
        EXPECT_EQ(m_chart.GetMode(), c.mode);
        EXPECT_EQ(m_chart.GetTitle(), c.title);
    }
}

struct LookCase {
    std::string name;
    uint32_t flags;
    // Only what the tile reports is compared, and as a whole word, so an unexpected extra bit
    // fails the case too.
    uint32_t bits;  // of 0x1, 0x20, 0x40, 0x200, 0x400, 0x800, 0x2000
    COLORREF border;
    COLORREF fill;
    COLORREF text;
    int image;
    bool secondTime = false;
    int32_t correction = 0;
    // A negative value means the same lap as the charted one.
    int ownLap = -1;
};

TEST_F(LapchartModelTest, TheRowsKindAndFlagWordGiveTheTilesLook) {
    constexpr COLORREF kPurple = RGB(128, 39, 197);
    constexpr COLORREF kGreen = RGB(84, 177, 39);
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    constexpr COLORREF kFill = RGB(230, 230, 230);
    constexpr uint32_t kGreenFlag = 1 << 16;
    // Bit 0x200 is set for passings and missing for flag records, whose fill matches their border.
    // Bit 0x1 goes missing when the own lap, here 3, differs from the charted lap 2. A second time
    // sets 0x800 for decoder and camera passings, but not for photocell or manual ones. In the
    // last case low battery wins the fill while the pit still gives white text, so fill and text
    // are decided separately.
    const std::vector<LookCase> cases = {
        {"decoder under warm-up", 0, 0x201, kPurple, kFill, kBlack, -1},
        {"decoder under green", kGreenFlag, 0x201, kGreen, kFill, kBlack, -1},
        {"decoder with second time", 0, 0xA01, kPurple, kFill, kBlack, -1, true},
        {"decoder a lap down", 0, 0x200, kPurple, kFill, kBlack, -1, false, 0, 3},
        {"photocell", 4, 0x201, kPurple, kFill, kBlack, 2, true},
        {"photocell 2", 8, 0x201, kPurple, kFill, kBlack, 2},
        {"manual", 12, 0x201, kPurple, kFill, kBlack, 1, true},
        {"manual corrected", 12, 0x2201, kPurple, kFill, kBlack, 1, false, 500},
        {"manual a lap down", 12, 0x200, kPurple, kFill, kBlack, 1, false, 0, 3},
        {"camera photocell", 24, 0xA01, kPurple, kFill, kBlack, -1, true},
        {"flag record green", 16 | kGreenFlag, 0x1, kGreen, kGreen, kBlack, -1},
        {"flag record plain", 16, 0x401, kPurple, kPurple, kBlack, -1},
        {"finish flag", 16 | (2u << 19), 0x1, kBlack, kBlack, kBlack, -1},
        {"flag kind 3", 16 | (3u << 19), 0x1, RGB(128, 128, 128), RGB(128, 128, 128), kBlack, -1},
        {"flag kind 1", 16 | (1u << 19), 0x1, kWhite, kWhite, kBlack, -1},
        {"crossed", 0x1, 0x221, kPurple, kFill, kBlack, -1},
        {"invalid", 0x2, 0x241, kPurple, RGB(192, 192, 192), RGB(222, 50, 50), -1},
        {"low signal", 0x80000000, 0x201, kPurple, RGB(222, 60, 60), kBlack, -1},
        {"highlighted", 0x40000000, 0x201, kPurple, RGB(255, 230, 15), kBlack, -1},
        {"in pit", 0x800, 0x201, kPurple, RGB(23, 145, 217), kWhite, -1},
        {"low battery in pit", 0x900, 0x201, kPurple, RGB(222, 60, 60), kWhite, -1},
    };
    Mode(CBaseRun::kTypeRace);
    uint32_t id = 1;
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRMLapViewRow* row = Row(id++, 10 * kSecond, 2, c.flags, c.ownLap);
        if (c.secondTime) {
            // Time, correction and flags have to be in the row before Update, which works out the
            // look from them.
            row->GetFields().time3 = 11 * kSecond;
        }
        row->GetFields().value2 = c.correction;
        CRMLapchartEntry tile(row);
        tile.Update(false);
        EXPECT_EQ(tile.GetBits(), c.bits);
        EXPECT_EQ(tile.GetBorderColour(), c.border);
        EXPECT_EQ(tile.GetFillColour(), c.fill);
        EXPECT_EQ(tile.GetTextColour(), c.text);
        EXPECT_EQ(tile.GetImage(), c.image);
    }
}

TEST_F(LapchartModelTest, APracticeShowsNoLapMarksAndAnUnregisteredCompetitorIsRed) {
    // The own lap 1 differs from the charted lap 2, which would count in a race; true asks for the
    // practice look, where it does not.
    CRMLapchartEntry lapDown(Row(1, kSecond, 2, 0, 1));
    lapDown.Update(true);
    EXPECT_NE(lapDown.GetBits() & CRMLapchartEntry::kNoLapMark, 0u);

    // The shared competitor is changed, so this comes after the first tile has been checked.
    m_competitor.SetRegistration("");
    CRMLapchartEntry unregistered(Row(2, kSecond, 2));
    unregistered.Update(false);
    EXPECT_EQ(unregistered.GetTextColour(), RGB(169, 14, 10));
}

TEST_F(LapchartModelTest, ARacePutsLapNIntoColumnNAndCreatesTheColumnsBetween) {
    Mode(CBaseRun::kTypeRace);
    m_chart.SetClientSize(800, 300);
    m_chart.AddRow(Row(1, 10 * kSecond, 1));
    // Lap 4 needs column 4, so columns 2 and 3 are created empty. Column 0 exists as well, which
    // makes five.
    m_chart.AddRow(Row(2, 90 * kSecond, 4));
    m_chart.Layout(false, false);
    ASSERT_EQ(m_chart.GetColumns().size(), 5u);
    EXPECT_EQ(Order(1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Order(4), (std::vector<uint32_t>{2}));
    for (const size_t empty : {0u, 2u, 3u}) {
        EXPECT_TRUE(m_chart.GetColumns()[empty]->GetTiles().empty());
    }
    // Columns one after the other, each one tile wide.
    for (size_t i = 0; i < 5; ++i) {
        // Empty columns take up the same 52 pixels as a column with one line of tiles, and all are
        // as high as the client area.
        EXPECT_EQ(m_chart.GetColumns()[i]->GetRect(),
                  (ZRect{static_cast<int>(i) * 52, 0, static_cast<int>(i + 1) * 52, 300}));
    }
    EXPECT_EQ(m_chart.GetExtent(), 260);

    // Once lap 4 is gone, columns 4, 3 and 2 are empty at the end and are dropped. Column 0 is
    // empty too, but it stays because column 1 behind it has a tile.
    m_chart.RemoveRow(m_rows[1].get());
    m_chart.RemoveEmptyTrailingColumns();
    EXPECT_EQ(m_chart.GetColumns().size(), 2u);
}

TEST_F(LapchartModelTest, APracticePutsEveryPassingIntoColumnZeroInTimeOrderThenRowId) {
    Mode(CBaseRun::kTypePractice);
    m_chart.SetClientSize(800, 300);
    m_chart.AddRow(Row(5, 30 * kSecond, 3));
    m_chart.AddRow(Row(9, 10 * kSecond, 1));
    m_chart.AddRow(Row(7, 20 * kSecond, 2));
    m_chart.AddRow(Row(3, 20 * kSecond, 2));
    m_chart.AddRow(Row(4, 20 * kSecond, 5));
    ASSERT_EQ(m_chart.GetColumns().size(), 1u);
    // Rows 3, 4 and 7 share a time and are ordered by id, not by arrival. Row 4 has lap 5 and
    // still stands between two rows of lap 2, so the lap plays no part. No Layout is needed, as
    // the order is already set when a row is added.
    EXPECT_EQ(Order(0), (std::vector<uint32_t>{9, 3, 4, 7, 5}));
    EXPECT_EQ(m_chart.GetColumns()[0]->GetCount(), 5u);
}

TEST_F(LapchartModelTest, TilesFillAColumnDownwardsAndWrapIntoTheNextLine) {
    Mode(CBaseRun::kTypePractice);
    m_chart.SetClientSize(800, 200);
    for (uint32_t i = 0; i < 9; ++i) {
        m_chart.AddRow(Row(i + 1, (i + 1) * kSecond, 1));
    }
    m_chart.Layout(true, false);
    const std::map<uint32_t, ZRect> rects = Rects();
    // Tiles are 22 high and start at 39. The seventh ends at 193, and an eighth would end at 215,
    // below the height of 200.
    const std::vector<int> tops = {39, 61, 83, 105, 127, 149, 171};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(rects.at(i + 1), (ZRect{4, tops[i], 48, tops[i] + 22})) << i;
    }
    EXPECT_EQ(rects.at(8), (ZRect{52, 39, 96, 61}));
    EXPECT_EQ(rects.at(9), (ZRect{52, 61, 96, 83}));
    // Two lines of 48 pixels and a margin of 4 make 100; a single line gives the usual 52.
    EXPECT_EQ(m_chart.GetColumns()[0]->GetRect().right, 100);
}

TEST_F(LapchartModelTest, ASingleCarRunFlowsInRowsAfterAWideHeaderAndAPlainFlagStartsALine) {
    Mode(CBaseRun::kTypeQualifying, LapchartModel::kSingleCarRun);
    m_chart.SetClientSize(400, 300);
    // A plain flag record as the first tile starts no line.
    m_chart.AddRow(Row(1, 1 * kSecond, 1, 16));
    for (uint32_t i = 2; i <= 8; ++i) {
        // These rows are passings and simply continue the line the flag record began.
        m_chart.AddRow(Row(i, i * kSecond, 1));
    }
    m_chart.AddRow(Row(9, 9 * kSecond, 1, 16));
    m_chart.AddRow(Row(10, 10 * kSecond, 1));
    m_chart.Layout(true, false);
    const std::map<uint32_t, ZRect> rects = Rects();
    // The first tile starts at 124 and each is 44 wide. The sixth ends at 388 and a seventh would
    // end at 432, past the width of 400, so it wraps. Lines are 26 apart, the tile's height of 22
    // and a gap of 4.
    const std::vector<int> lefts = {124, 168, 212, 256, 300, 344};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rects.at(i + 1), (ZRect{lefts[i], 4, lefts[i] + 44, 26})) << i;
    }
    EXPECT_EQ(rects.at(7), (ZRect{124, 30, 168, 52}));
    EXPECT_EQ(rects.at(8), (ZRect{168, 30, 212, 52}));
    // The flag record's line starts below.
    EXPECT_EQ(rects.at(9), (ZRect{124, 56, 168, 78}));
    EXPECT_EQ(rects.at(10), (ZRect{168, 56, 212, 78}));
    EXPECT_EQ(m_chart.GetColumns()[0]->GetTiles()[0]->GetBits() & CRMLapchartEntry::kNewLine, 0u);
    // Flags show no number and are not counted.
    EXPECT_EQ(m_chart.GetColumns()[0]->GetCount(), 8u);
}

// Layout with false places only what a new row makes necessary, and with true everything. Both
// must agree to the pixel, or a chart would jump on the next full layout.
TEST_F(LapchartModelTest, PlacingAfterEachRowGivesTheRectanglesOfAFullLayout) {
    struct Run {
        uint8_t type;
        uint32_t flags;
    };
    for (const Run run : {Run{CBaseRun::kTypeRace, 0}, Run{CBaseRun::kTypePractice, 0},
                          Run{CBaseRun::kTypeQualifying, LapchartModel::kSingleCarRun}}) {
        SCOPED_TRACE(std::to_string(run.type) + " " + std::to_string(run.flags));
        // The chart goes first, because its tiles refer to the rows that are freed on the next
        // line.
        m_chart.Clear();
        m_rows.clear();
        Mode(run.type, run.flags);
        // At a height of 220 a line holds 8 tiles, so a race lap with ten passings wraps into a
        // second line. Its column grows wider and those behind it have to move.
        m_chart.SetClientSize(500, 220);
        // Ten cars over twelve laps, some passings late and out of order, flags between.
        uint32_t id = 1;
        for (uint32_t lap = 1; lap <= 12; ++lap) {
            for (uint32_t car = 0; car < 10; ++car) {
                // The -5 is in microseconds and the cars are 3 s apart, so it changes a time but
                // not the order of the cars.
                const int64_t time = (lap * 60 + car * 3) * kSecond + (car % 3 == 1 ? -5 : 0);
                // Car 9 is charted one lap back, so its row lands in a column before the newest
                // one. In lap 1 that is column 0.
                m_chart.AddRow(Row(id++, time, lap - (car == 9 ? 1 : 0), car == 4 ? 12 : 0));
                m_chart.Layout(false, false);
            }
            if (lap % 4 == 0) {
                // The flag record arrives after car 9 but its time is 1 s into the lap, between
                // cars 0 and 1. Tiles already placed behind it must move.
                m_chart.AddRow(Row(id++, (lap * 60 + 1) * kSecond, lap, 16));
                m_chart.Layout(false, false);
            }
        }
        const std::map<uint32_t, ZRect> incremental = Rects();
        std::vector<ZRect> columns;
        for (const auto& column : m_chart.GetColumns()) {
            columns.push_back(column->GetRect());
        }
        // The extent is read before the full layout, which could otherwise hide a wrong
        // incremental value.
        const int extent = m_chart.GetExtent();
        m_chart.Layout(true, false);
        EXPECT_EQ(Rects(), incremental);
        std::vector<ZRect> full;
        for (const auto& column : m_chart.GetColumns()) {
            full.push_back(column->GetRect());
        }
        EXPECT_EQ(full, columns);
        EXPECT_EQ(m_chart.GetExtent(), extent);
    }
}

TEST_F(LapchartModelTest, AChartNearTheEndFollowsItAndOneScrolledBackStays) {
    Mode(CBaseRun::kTypeRace);
    m_chart.SetClientSize(300, 200);
    uint32_t id = 1;
    for (uint32_t lap = 1; lap <= 10; ++lap) {
        m_chart.AddRow(Row(id++, lap * 60 * kSecond, lap));
        m_chart.Layout(false, false);
        // Lap n gives n + 1 columns of 52 pixels. Up to lap 4 they fit into 300 and the offset
        // stays 0; lap 5 makes 312 and an offset of 12.
        EXPECT_EQ(m_chart.GetOffset(), std::max(0, m_chart.GetExtent() - 300)) << lap;
    }
    ASSERT_EQ(m_chart.GetExtent(), 11 * 52);
    // The offset is now 572 - 300 = 272. Column 5 spans 260 to 312 and is partly visible, and
    // column 10 ends at the right edge.
    EXPECT_EQ(m_chart.GetFirstVisibleColumn(), 5);
    EXPECT_EQ(m_chart.GetLastVisibleColumn(), 10);

    // Within 10 pixels of the end it still follows.
    m_chart.ScrollTo(m_chart.GetOffset() - 9);
    m_chart.AddRow(Row(id++, 11 * 60 * kSecond, 11));
    m_chart.Layout(false, false);
    // What counts is the distance from the end before the new column. Measured afterwards it would
    // be 9 + 52 pixels and the chart would no longer follow.
    EXPECT_EQ(m_chart.GetOffset(), m_chart.GetExtent() - 300);

    m_chart.ScrollTo(m_chart.GetOffset() - 50);
    const int kept = m_chart.GetOffset();
    m_chart.AddRow(Row(id++, 12 * 60 * kSecond, 12));
    m_chart.Layout(false, false);
    // The content grows by a column while the view stays where the user left it.
    EXPECT_EQ(m_chart.GetOffset(), kept);
    EXPECT_EQ(m_chart.GetExtent(), 13 * 52);
}

TEST_F(LapchartModelTest, ScrollingStaysWithinTheContentAndAnEmptyChartAtZero) {
    m_chart.SetClientSize(300, 200);
    m_chart.Layout(true, false);
    // With no columns there is no tile to find and no distance to scroll, so the request for 40
    // ends at 0.
    m_chart.ScrollTo(40);
    EXPECT_EQ(m_chart.GetOffset(), 0);
    EXPECT_FALSE(m_chart.GetScrollBar().shown);
    EXPECT_EQ(m_chart.TileAt({10, 50}), nullptr);

    Mode(CBaseRun::kTypeRace);
    for (uint32_t lap = 1; lap <= 9; ++lap) {
        m_chart.AddRow(Row(lap, lap * kSecond, lap));
    }
    m_chart.Layout(true, false);
    m_chart.ScrollTo(-5);
    EXPECT_EQ(m_chart.GetOffset(), 0);
    m_chart.ScrollTo(10000);
    // Laps 1 to 9 and column 0 make ten columns, 520 pixels, in a window of 300.
    EXPECT_EQ(m_chart.GetOffset(), 520 - 300);
    const ChartScrollBar bar = m_chart.GetScrollBar();
    EXPECT_TRUE(bar.shown);
    EXPECT_EQ(bar.page, 300 * 4000 / 520);
    // The tile of lap 9 at its place in the window.
    const CRMLapchartEntry* tile = m_chart.TileAt({9 * 52 - 220 + 10, 45});
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetRowId(), 9u);
    // The tile spans 39 to 61, so its middle is 50, and 50 itself belongs to the lower half. The x
    // of 0 lies outside the tile, so only the height decides.
    EXPECT_EQ(m_chart.DropMarkAt(*tile, {0, 40}), CRMLapchartEntry::kDropUpper);
    EXPECT_EQ(m_chart.DropMarkAt(*tile, {0, 50}), CRMLapchartEntry::kDropLower);
}

struct DragCase {
    std::string name;
    uint32_t flags;
    int64_t time4;
    int64_t time5;
    bool drag;
};

TEST_F(LapchartModelTest, ManualPassingsAndFlagsMayBeDraggedButNotAGreenFlagWhoseTimesDiffer) {
    // The two times matter only for a green flag: the yellow one has 1 and 2 and may still be
    // dragged.
    const std::vector<DragCase> cases = {
        {"decoder", 0, kNoTime, kNoTime, false},
        {"photocell", 4, kNoTime, kNoTime, false},
        {"manual", 12, kNoTime, kNoTime, true},
        {"camera", 24, kNoTime, kNoTime, false},
        {"yellow flag", 16 | (2u << 16), 1, 2, true},
        {"green flag, same times", 16 | (1u << 16), 5, 5, true},
        {"green flag, times differ", 16 | (1u << 16), 5, 6, false},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These rows never enter the chart, so they can all use id 1.
        CRMLapViewRow* row = Row(1, kSecond, 1, c.flags);
        row->GetFields().time4 = c.time4;
        row->GetFields().time5 = c.time5;
        EXPECT_EQ(CRMLapchartEntry::CanDrag(*row), c.drag);
    }
    CRMLapchartEntry target(Row(2, 50 * kSecond, 1));
    target.Update(false);
    // The dropped row gets a time one millisecond, 1000 microseconds, before or after the target,
    // so the time order puts it on the chosen side.
    EXPECT_EQ(LapchartModel::DropTime(target, CRMLapchartEntry::kDropUpper), 50 * kSecond - 1000);
    EXPECT_EQ(LapchartModel::DropTime(target, CRMLapchartEntry::kDropLower), 50 * kSecond + 1000);
}

}  // namespace
