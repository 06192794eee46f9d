// The announcement views over a real record store: the run's announcements as the data manager
// sends them, read through the loopback's mirrors under a hand-moved clock.
#include "server/views/AnnouncementView.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ManualClock.h"
#include "server/views/AnnouncementViewRow.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/StoreViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using racerun::Cell;
using racerun::CellText;
using racerun::RowIds;

// Times here count microseconds, so one second is a million.
constexpr int64_t kSecond = 1'000'000;
// 5 March 2024, 14:30:15 local time.
constexpr int64_t kMarch5 = (19'787LL * 86'400 + 14 * 3600 + 30 * 60 + 15) * kSecond;

// The type mask test reads its views by position in this list: 0 is all announcements, 1 race
// control, 2 official.
const char* const kNames[] = {"lgView_Announcements", "lgView_RaceControlMessages",
                              "lgView_OfficialMessage"};

// The attributes of cells 2-6 of the row, as one text.
std::string Highlight(const CVxView& view, int32_t id) {
    // The digits are the styles of cells at index 1 to 5, so five highlighted cells read "44444"
    // and five plain ones "00000". A missing row gives a text that fails the comparison instead of
    // a null access.
    const CVxViewRow* row = view.FindRow(id);
    if (row == nullptr) {
        return "<no row>";
    }
    std::string styles;
    for (int32_t column = 1; column < 6; ++column) {
        styles += std::to_string(row->GetCell(column)->GetStyle());
    }
    return styles;
}

// The clock is declared before the store, so it already stands at kMarch5 when the store is built
// and is destroyed after it.
class AnnouncementViewTest : public testing::Test {
protected:
    CManualClock m_clock{kMarch5};
    StoreViews m_store;
};

TEST_F(AnnouncementViewTest, TheTypeMaskChoosesTheRowsOfEachName) {
    std::vector<CVxView*> views;
    for (const char* name : kNames) {
        views.push_back(m_store.Subscribe(name, StoreViews::kRun));
    }
    // Ids name the type: announcement 10 + type.
    std::vector<CBaseAnnouncement> announcements;
    // Types 0 to 4 become ids 10 to 14, so the id lists below read as type lists. Type 0 is
    // expected in none of the views, and type 3 in all three.
    for (uint8_t type = 0; type <= 4; ++type) {
        announcements.push_back(MakeAnnouncement(10 + type, kMarch5, type, "Message"));
    }
    m_store.OpenRun({}, announcements);
    EXPECT_EQ(RowIds(*views[0]), (std::vector<int32_t>{11, 12, 13, 14}));
    EXPECT_EQ(RowIds(*views[1]), (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(RowIds(*views[2]), (std::vector<int32_t>{11, 13}));
    for (const CVxView* view : views) {
        EXPECT_EQ(view->GetAttribute(0), CLanguages::CurrentText("lgTitle_Announcements"));
    }

    const CVxView& all = *views[0];
    // Type 3: official and high priority.
    EXPECT_EQ(CellText(all, *all.FindRow(13), "lgHeader_Type"),
              CLanguages::CurrentText("lgLabel_Official"));
    EXPECT_EQ(Cell(all, *all.FindRow(13), "lgHeader_Priority")->GetDWord(), 3u);
    // Type 4: race control, no priority, no date or time texts.
    const CVxViewRow& hidden = *all.FindRow(14);
    EXPECT_EQ(CellText(all, hidden, "lgHeader_Type"), CLanguages::CurrentText("lgLabel_RaceControl"));
    EXPECT_EQ(Cell(all, hidden, "lgHeader_Priority")->GetDWord(), 0u);
    EXPECT_EQ(CellText(all, hidden, "lgHeader_Date"), "");
    EXPECT_EQ(CellText(all, hidden, "lgHeader_Time"), "");
    // Only the text is withheld: the date cell still carries the raw time.
    EXPECT_EQ(Cell(all, hidden, "lgHeader_Date")->GetInt64(), kMarch5);
}

TEST_F(AnnouncementViewTest, ANewAnnouncementIsHighlightedForAMinuteAndUnmarkedOnce) {
    CVxView* view = m_store.Subscribe("lgView_Announcements", StoreViews::kRun);
    m_store.OpenRun({});
    // Opening the run has already reported to the observer, so the list is emptied to leave only
    // what the new announcement causes.
    m_store.Kinds().clear();
    m_store.SendAnnouncement(DM_AddAnnouncement, MakeAnnouncement(1, kMarch5, 1, "Track clear"));
    EXPECT_EQ(m_store.Kinds(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Highlight(*view, 1), "44444");
    // The highlight leaves the id cell out, which is why Highlight starts at index 1.
    EXPECT_EQ(Cell(*view, *view->FindRow(1), "lgHeader_UniqueID")->GetStyle(), 0u);

    // Each time is notified twice, so twelve notifications pass in all. A view that forgot it had
    // removed the highlight would report the row again, and the kinds would hold more than a
    // single 2.
    for (const int64_t at : {30, 59, 60, 61, 62, 90}) {
        m_clock.Set(kMarch5 + at * kSecond);
        m_store.Data().CTimerSubject::Notify();
        m_store.Data().CTimerSubject::Notify();
    }
    // The minute ends at +60 s: one modification, at the first pass after it.
    EXPECT_EQ(m_store.Kinds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Highlight(*view, 1), "00000");
}

TEST_F(AnnouncementViewTest, TheTimerLooksAtTheRowsOncePerClockSecond) {
    std::vector<CBaseAnnouncement> announcements;
    for (uint32_t id = 1; id <= 20; ++id) {
        // These are two minutes old, past their minute of highlight, so the scans counted below
        // have no mark to take off.
        announcements.push_back(MakeAnnouncement(id, kMarch5 - 120 * kSecond, 2, "Old"));
    }
    m_store.Subscribe("lgView_Announcements", StoreViews::kRun);
    m_store.OpenRun({}, announcements);
    // The scan count belongs to the server's view, not to the client's mirror that Subscribe
    // returns. It is looked up by the same name and run id as the subscription, and the cast
    // relies on that name being served by a CAnnouncementView.
    auto* view = static_cast<CAnnouncementView*>(m_store.Loopback().Generator().FindView(
        "lgView_Announcements", [] {
            CParameters p;
            p.SetUInt("UniqueID", StoreViews::kRun);
            return p;
        }()));
    ASSERT_NE(view, nullptr);
    // Opening the run may already have caused scans, so the test compares with this count and not
    // with zero.
    const uint64_t before = view->GetTimerScanCount();
    // The five ticks fall at 1.0, 1.2, 1.4, 1.6 and 1.8 s, all within one clock second, so only
    // one of them may scan. The tick at 2.0 s enters the next second and brings the second scan.
    for (int tick = 0; tick < 5; ++tick) {
        m_clock.Set(kMarch5 + 1 * kSecond + tick * 200'000);
        m_store.Data().CTimerSubject::Notify();
    }
    EXPECT_EQ(view->GetTimerScanCount(), before + 1);
    m_clock.Set(kMarch5 + 2 * kSecond);
    m_store.Data().CTimerSubject::Notify();
    EXPECT_EQ(view->GetTimerScanCount(), before + 2);
}

TEST_F(AnnouncementViewTest, ATypeChangeMovesTheRowBetweenTheViews) {
    // Both mirrors report into the same list of kinds, so one message that touches two views shows
    // up there as two entries.
    CVxView* official = m_store.Subscribe("lgView_OfficialMessage", StoreViews::kRun);
    CVxView* raceControl = m_store.Subscribe("lgView_RaceControlMessages", StoreViews::kRun);
    m_store.OpenRun({}, {MakeAnnouncement(5, kMarch5, 1, "Results provisional")});
    ASSERT_EQ(RowIds(*official), (std::vector<int32_t>{5}));
    ASSERT_TRUE(RowIds(*raceControl).empty());

    m_store.Kinds().clear();
    m_store.SendAnnouncement(DM_ModifyAnnouncement, MakeAnnouncement(5, kMarch5, 2, "Black flag 7"));
    // Type 1 belongs to the official view and type 2 to race control, so the change is a removal
    // (3) from one and an addition (1) to the other, not a modification (2).
    EXPECT_EQ(m_store.Kinds(), (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(RowIds(*official).empty());
    EXPECT_EQ(RowIds(*raceControl), (std::vector<int32_t>{5}));
    EXPECT_EQ(CellText(*raceControl, *raceControl->FindRow(5), "lgHeader_Text"), "Black flag 7");

    // The message holds the run's id and then the announcement's. By now only the race control
    // view has row 5, so a single removal joins the list.
    m_store.Deliver(DM_DeleteAnnouncement, [](CVxBuffer& b) {
        b.PutUInt32(StoreViews::kRun);
        b.PutUInt32(5);
    });
    EXPECT_EQ(m_store.Kinds(), (std::vector<int32_t>{3, 1, 3}));
    EXPECT_TRUE(RowIds(*raceControl).empty());
}

TEST_F(AnnouncementViewTest, TheStandardizedDateAndTimeTexts) {
    CParameters parameters;
    // With this parameter the date is written day first with dashes, so 5 March gives 05-03-2024.
    parameters.SetInt("UseStandardizedLocale", 1);
    CVxView* view = m_store.Subscribe("lgView_Announcements", StoreViews::kRun, parameters);
    m_store.OpenRun({}, {MakeAnnouncement(1, kMarch5, 2, "Yellow sector 2")});
    const CVxViewRow& row = *view->FindRow(1);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Date"), "05-03-2024");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Time"), "14:30:15");
}

TEST_F(AnnouncementViewTest, AMergeShowsItsAnnouncementsAndAnEventGivesAnEmptyView) {
    CVxView* merge = m_store.Subscribe("lgView_Announcements", StoreViews::kMerge);
    // The announcement is serialized straight after the three numbers, in the same buffer. The
    // view was subscribed before the merge opened and gets its row from this message.
    m_store.Deliver(DM_OpenMerge, [](CVxBuffer& b) {
        b.PutUInt32(StoreViews::kMerge);
        b.PutInt32(0);
        b.PutInt32(1);
        MakeAnnouncement(8, kMarch5, 1, "Final classification").Serialize(b, false);
    });
    EXPECT_EQ(RowIds(*merge), (std::vector<int32_t>{8}));

    CVxView* event = m_store.Subscribe("lgView_Announcements", StoreViews::kEvent);
    // The subscription still returns a view that can be read, but it has neither columns nor rows.
    EXPECT_EQ(event->GetColumnCount(), 0u);
    EXPECT_EQ(event->GetRowCount(), 0u);
}

}  // namespace
