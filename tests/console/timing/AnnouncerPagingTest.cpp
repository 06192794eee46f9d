/*
 * Checks which rows of an announcer list a page shows, when the page turns, and which view,
 * columns and colours belong to a run or a merge. A paging object is told its room, rows and
 * modes, then driven by turns, ticks and keys, and its offset, item count and row numbers are read
 * back. No window or clock takes part: the tick count is passed in, so the limits can be tried to
 * the millisecond. The view tests compare names, column lists and colours with literal values.
 */
#include "console/timing/AnnouncerPaging.h"
#include "console/timing/AnnouncerViews.h"

#include "core/foundation/Parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// No test here sets a period, so this has to equal the one a new paging object starts with.
constexpr uint32_t kPeriodMs = 10'000;

// Gives a paging object with an open view, on its first page. The full-screen setter is called
// even when the flag is false, and that call makes the next tick turn the page. A test of how long
// the first page stays therefore cannot start from here and builds its object by hand.
AnnouncerPaging Paging(int room, int rows, bool atTheLine = false, bool fullScreen = false) {
    AnnouncerPaging paging(0);
    paging.SetViewOpen(true);
    paging.SetRoom(room);
    paging.SetRows(rows);
    paging.SetAtTheLine(atTheLine);
    paging.SetFullScreen(fullScreen, 0);
    return paging;
}

// The offsets of the pages turned through, starting from the first.
std::vector<int> ForwardOffsets(AnnouncerPaging paging, int turns) {
    // The paging object is a copy, so the caller's stays on its own page. Each offset is recorded
    // after its turn: a 0 means that the pages came round or did not turn.
    std::vector<int> offsets;
    for (int i = 0; i < turns; ++i) {
        paging.Forward();
        offsets.push_back(paging.GetOffset());
    }
    return offsets;
}

// The first entry is the offset of the last page that holds rows: 45 rows at 20 a page give 40,
// but 40 rows give 20, since a page at 40 would be empty.
std::vector<int> BackOffsets(AnnouncerPaging paging, int turns) {
    std::vector<int> offsets;
    for (int i = 0; i < turns; ++i) {
        paging.Back();
        offsets.push_back(paging.GetOffset());
    }
    return offsets;
}

TEST(AnnouncerPagingTest, PagesHoldFivesOfTheRoomAndTurnRoundTheRows) {
    struct Case {
        const char* what;
        int room;
        int rows;
        bool atTheLine;
        int pageSize;
        int items;
        std::vector<int> forward;
        std::vector<int> back;
    };
    // The sizes leave one row of the room unused, two at the line, and cut the rest to a multiple
    // of five once it reaches five: 23 - 1 = 22 gives 20, 13 - 2 = 11 gives 10. A rest below five
    // is the page size itself: 5 - 1 = 4, and 6 - 2 = 4 at the line.
    const Case cases[] = {
        {"23 rows of room: 20 a page", 23, 45, false, 20, 20, {20, 40, 0}, {40, 20, 0}},
        {"13 rows: 10 a page", 13, 25, false, 10, 10, {10, 20, 0}, {20, 10, 0}},
        {"7 rows: 5 a page", 7, 12, false, 5, 5, {5, 10, 0}, {10, 5, 0}},
        {"6 rows: 5 a page", 6, 3, false, 5, 3, {0, 0}, {0, 0}},
        {"5 rows: fewer than five still show and page by that",
         5,
         9,
         false,
         4,
         4,
         {4, 8, 0},
         {8, 4, 0}},
        {"back from the first page to the last that holds rows",
         23,
         40,
         false,
         20,
         20,
         {20, 0},
         {20, 0}},
        {"at the line, 13 rows of room: the 10 latest, never turning",
         13,
         30,
         true,
         10,
         10,
         {0, 0},
         {0, 0}},
        {"at the line, 6 rows of room", 6, 30, true, 4, 4, {0}, {0}},
        {"no room", 1, 30, false, 0, 0, {0}, {0}},
        {"no rows", 23, 0, false, 20, 0, {0}, {0}},
    };
    for (const Case& c : cases) {
        const AnnouncerPaging paging = Paging(c.room, c.rows, c.atTheLine);
        EXPECT_EQ(paging.PageSize(), c.pageSize) << c.what;
        // The rows limit the items but not the page size: 3 rows in a page of 5 give 3 items.
        EXPECT_EQ(paging.ItemCount(), c.items) << c.what;
        EXPECT_EQ(ForwardOffsets(paging, static_cast<int>(c.forward.size())), c.forward) << c.what;
        EXPECT_EQ(BackOffsets(paging, static_cast<int>(c.back.size())), c.back) << c.what;
    }
}

TEST(AnnouncerPagingTest, TheLastPageShowsWhatRemains) {
    AnnouncerPaging paging = Paging(23, 45);
    paging.Forward();
    paging.Forward();
    EXPECT_EQ(paging.GetOffset(), 40);
    EXPECT_EQ(paging.ItemCount(), 5);
    EXPECT_EQ(paging.RowOfItem(0), 40);
    // The offset stays at 40, past the last of the 30 rows, and the count must then be 0, not 30 -
    // 40 = -10. The next offset, 60, is past the end as well, so the turn goes to 0.
    paging.SetRows(30);  // rows went while the last page was shown
    EXPECT_EQ(paging.ItemCount(), 0);
    paging.Forward();
    EXPECT_EQ(paging.GetOffset(), 0) << "the next turn starts again";
}

TEST(AnnouncerPagingTest, FullScreenPutsTheCaptionRowFirst) {
    AnnouncerPaging paging = Paging(23, 45, false, true);
    paging.Forward();
    EXPECT_EQ(paging.ItemCount(), 21) << "the caption row and 20 rows";
    EXPECT_TRUE(paging.IsCaptionItem(0));
    // The caption row has no data row and answers -1, which must not be used as an index. It
    // shifts the data by one: item 20 on the page at 20 is row 20 + 20 - 1 = 39.
    EXPECT_EQ(paging.RowOfItem(0), -1);
    EXPECT_EQ(paging.RowOfItem(1), 20) << "data from the page offset";
    EXPECT_EQ(paging.RowOfItem(20), 39);
}

TEST(AnnouncerPagingTest, ThePageTurnsAfterThePeriodUntilAKeyStopsIt) {
    AnnouncerPaging paging = Paging(13, 25);
    // The flag was false already; the call alone makes the next tick turn the page, without
    // waiting for the period.
    paging.SetFullScreen(false, 1'000);
    EXPECT_TRUE(paging.OnTick(1'001)) << "leaving or entering full screen turns at the next tick";
    EXPECT_EQ(paging.GetOffset(), 10);
    // The period counts from the turn at 1'001 and has to be exceeded: at 11'001 exactly 10'000 ms
    // have gone and the page stays, at 11'002 it turns.
    EXPECT_FALSE(paging.OnTick(1'001 + kPeriodMs)) << "not before more than the period";
    EXPECT_TRUE(paging.OnTick(1'002 + kPeriodMs));
    EXPECT_EQ(paging.GetOffset(), 20);

    // An arrow key turns the page and stops the timed paging in one step. From 20 the next offset
    // would be 30, past the 25 rows, so it comes round to 0.
    EXPECT_TRUE(paging.OnKey(AnnouncerPaging::kKeyRight));
    EXPECT_FALSE(paging.IsPagingOn());
    EXPECT_EQ(paging.GetOffset(), 0);
    EXPECT_FALSE(paging.OnTick(100'000)) << "stopped";
    EXPECT_TRUE(paging.OnKey(AnnouncerPaging::kKeyLeft));
    EXPECT_EQ(paging.GetOffset(), 20);
    EXPECT_TRUE(paging.OnKey(AnnouncerPaging::kKeyEnter));
    EXPECT_TRUE(paging.IsPagingOn());
    EXPECT_TRUE(paging.OnTick(200'000));
    EXPECT_FALSE(paging.OnKey(27)) << "Escape is the window's";

    AnnouncerPaging closed(0);
    EXPECT_FALSE(closed.OnKey(AnnouncerPaging::kKeyEnter)) << "no view open";
    EXPECT_FALSE(closed.OnTick(100'000));
}

TEST(AnnouncerPagingTest, TheFirstPageStaysAPeriodFromTheListsCreation) {
    // Three hours after the machine started: the tick counter is far beyond any period.
    constexpr uint32_t kCreatedMs = 10'800'000;
    // The first period counts from the creation tick. Counted from 0, the tick at 10'800'500 would
    // be long past the period and the first page would go at once.
    AnnouncerPaging paging(kCreatedMs);
    paging.SetViewOpen(true);
    paging.SetRoom(13);
    paging.SetRows(25);
    EXPECT_FALSE(paging.OnTick(kCreatedMs + 500)) << "the first refresh tick";
    EXPECT_FALSE(paging.OnTick(kCreatedMs + kPeriodMs));
    EXPECT_EQ(paging.GetOffset(), 0);
    EXPECT_TRUE(paging.OnTick(kCreatedMs + kPeriodMs + 1));
    EXPECT_EQ(paging.GetOffset(), 10);
}

TEST(AnnouncerPagingTest, TheSecondsAreHeldWithinOneAndFiveHundred) {
    struct Case {
        const char* text;
        unsigned ms;
    };
    // The twenty-digit number does not fit a 64-bit integer and must still end at the upper limit,
    // not wrap round or count as text that is no number.
    const Case cases[] = {{"10", 10'000}, {"x", 1'000},
                          {"0", 1'000},   {"501", 500'000},
                          {"-3", 1'000},  {"", 1'000},
                          {" 7", 7'000},  {"500", 500'000},
                          {"1", 1'000},   {"99999999999999999999", 500'000}};
    for (const Case& c : cases) {
        EXPECT_EQ(AnnouncerPaging::PeriodMsOf(c.text), c.ms) << '"' << c.text << '"';
    }
}

TEST(AnnouncerViewsTest, EachTemplateHasItsViewColumnsAndColumnSet) {
    using V = AnnouncerViews;
    // Each section number becomes a column between the gap and the last time: {1, 3} gives Sec_1
    // and Sec_3. The third argument ends the name of the column set, so the same kind of run can
    // have different columns under another number.
    const V::View race = V::ForRun(V::kResults, 2, 1, {1, 3});
    EXPECT_EQ(race.name, "lgView_Results");
    EXPECT_EQ(race.columns, (std::vector<std::string>{
                                "lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Laps",
                                "lgHeader_TotalTm", "lgHeader_Diff", "lgHeader_Gap",
                                "lgHeader_Sec_1", "lgHeader_Sec_3", "lgHeader_LastTm"}));
    EXPECT_EQ(race.columnSetName, "announcers_race_columns1");
    for (const uint8_t type : {0, 1}) {
        const V::View other = V::ForRun(V::kResults, type, 0, {});
        EXPECT_EQ(other.columns,
                  (std::vector<std::string>{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                            "lgHeader_BestTm", "lgHeader_Diff", "lgHeader_LastTm",
                                            "lgHeader_InLap"}));
        EXPECT_EQ(other.columnSetName, "announcers_qualify_columns0");
    }
    const V::View line = V::ForRun(V::kAtTheLine, 2, 1, {1});
    EXPECT_EQ(line.name, "lgView_AtTheLine");
    EXPECT_TRUE(line.atTheLine);
    EXPECT_FALSE(line.ascending);
    EXPECT_EQ(line.sortKey, "lgHeader_TimeOfDay");
    EXPECT_EQ(line.columnSetName, "announcers_atheline_columns");
    const V::View messages = V::ForRun(V::kAnnouncements, 2, 1, {});
    EXPECT_EQ(messages.name, "lgView_RaceControlMessages");
    EXPECT_EQ(messages.columnSetName, "announcers_announcements_columns");
    EXPECT_TRUE(V::ForRun(V::kNone, 2, 1, {}).name.empty());

    for (const uint8_t templateNumber : {1, 2, 3}) {
        EXPECT_EQ(V::ForMerge(templateNumber).name, "lgView_MergeResults") << int(templateNumber);
        EXPECT_EQ(V::ForMerge(templateNumber).columnSetName, "announcers_merge_columns");
    }
    EXPECT_TRUE(V::ForMerge(V::kNone).name.empty());

    CParameters parameters;
    // The identifier is handed on as decimal text: 0x40000001 is 1073741825.
    V::Parameters(0x40000001, parameters);
    EXPECT_EQ(parameters.GetStringValue("UniqueID"), "1073741825");
    EXPECT_EQ(parameters.GetStringValue("SectionDecimals"), "1");
    EXPECT_EQ(parameters.GetStringValue("SpeedDecimals"), "0");
}

TEST(AnnouncerViewsTest, CellCodesAndRowsHaveTheirColours) {
    // A COLORREF has red in its low byte and blue in the third, 0x00BBGGRR: 0x0000FF is red, and
    // 0x0FE7FF is a yellow of red 255, green 231 and blue 15.
    const std::vector<std::pair<int32_t, COLORREF>> codes = {
        {3, 0x00FF00},  {4, 0xFF00FF},  {5, 0xFFFFFF}, {13, 0xFFFFFF}, {16, 0xFFFFFF},
        {11, 0x0000FF}, {18, 0x0000FF}, {0, 0x0FE7FF}, {7, 0x0FE7FF}};
    for (const auto& [code, colour] : codes) {
        EXPECT_EQ(AnnouncerViews::TextColorOfCode(code), colour) << code;
    }
    EXPECT_EQ(AnnouncerViews::RowBackground(0), 0x000000u);
    EXPECT_EQ(AnnouncerViews::RowBackground(1), 0x464646u);
}

}  // namespace
