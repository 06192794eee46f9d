// The frame library window as host of its pages, without widgets: pages added, selected and
// removed with their tabs and View menu items, the header toggle, command routing, the
// notifications passed to every page, closing, and the choice of the frame's current event.
#include "console/app/FrameHost.h"
#include "console/app/IFrameHostView.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMenu.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/kernel/LogItem.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseTrack.h"
#include "tests/console/app/FakeFramePage.h"
#include "tests/console/app/OrderedEventStore.h"
#include "tests/console/app/RecordingFrameView.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Runs a real FrameHost with fake pages and keeps two logs: m_view.m_log holds what the host asks
// of its window, m_pageLog what the pages hear. m_host is the last member, so it is built from
// finished members and destroyed, with the pages it owns, while the page log they refer to still
// exists.
class FrameHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
        m_track.SetId(7);
        m_track.SetName("Zandvoort");
        m_store.m_tracks[7] = &m_track;
    }
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while
    // m_languages still lives.
    void TearDown() override { CLanguages::SetCurrent(nullptr); }

    // The host takes ownership, but moving the pointer does not move the page, so the returned
    // reference stays good until the host removes its pages.
    FakeFramePage& AddPage(const std::string& name) {
        auto page = std::make_unique<FakeFramePage>(name, m_pageLog);
        FakeFramePage& kept = *page;
        EXPECT_TRUE(m_host.AddPage(std::move(page)));
        return kept;
    }
    // The page and view calls since the last look.
    Log TakeViewLog() { return std::exchange(m_view.m_log, {}); }
    // Empties the vector in place. The pages hold a reference to this very object, so later calls
    // go on into the same log.
    Log TakePageLog() { return std::exchange(m_pageLog, {}); }
    std::string NoEventText() const { return m_languages.GetText("lgHeader_No_Event_Selected"); }

    CLanguages m_languages;
    TestProfile m_profile;
    RecordingFrameView m_view;
    OrderedEventStore m_store;
    CBaseTrack m_track;
    Log m_pageLog;
    FrameHost m_host{m_view, nullptr, &m_store};
};

TEST_F(FrameHostTest, TheFirstPageAddedIsShownWithItsOwnTabPictureAndLaterOnesStayHidden) {
    // A page is created and placed hidden, and the frame is hidden meanwhile. The first one is
    // then selected, which gives its tab the page's own picture, shows it and sets the title.
    FakeFramePage& first = AddPage("A");
    EXPECT_EQ(TakeViewLog(),
              (Log{"HideFrame", "InitTabLink 0 Caption A", "ShowTabLink 0", "Create A",
                   "Place A 60", "Hide A", "TabPicture 0 10137", "Show A", "BuildHeaderPicture",
                   "Title Caption A", "Invalidate", "RedrawMenuBar", "ShowFrame"}));
    EXPECT_EQ(TakePageLog(), Log{"A.OnAttached"});
    EXPECT_EQ(first.m_callback, &m_host);

    // A later page goes through the same steps without the selection. It is placed at 61, where
    // the first was placed at 60.
    AddPage("B");
    EXPECT_EQ(TakeViewLog(), (Log{"HideFrame", "InitTabLink 1 Caption B", "ShowTabLink 1",
                                  "Create B", "Place B 61", "Hide B", "ShowFrame"}));
    EXPECT_EQ(m_host.GetCurrentIndex(), 0);
    EXPECT_EQ(m_host.GetPageCount(), 2u);
    // The host puts its items before the "Toolbar" item that was there already. Page commands
    // count up from 10251 in the order the pages were added, and the star marks the page shown.
    EXPECT_EQ(m_view.ViewItems(), (std::vector<std::string>{"Hide Header=10250", "-",
                                                             "Caption A*=10251",
                                                             "Caption B=10252", "Toolbar=500"}));
}

TEST_F(FrameHostTest, ChoosingAPageByTabOrViewItemSwapsTabsAndChecks) {
    AddPage("A");
    FakeFramePage& b = AddPage("B");
    b.m_tabImage = 10140;
    TakeViewLog();

    // 10252 - 10251 = 1, so this is page B. The tab that loses the selection gets the common
    // picture 17001, the new one the picture its page names.
    EXPECT_TRUE(m_host.RouteCommand(10252));
    EXPECT_EQ(TakeViewLog(),
              (Log{"Hide A", "TabPicture 0 17001", "TabPicture 1 10140", "Show B",
                   "BuildHeaderPicture", "Title Caption B", "Invalidate", "RedrawMenuBar"}));
    EXPECT_EQ(m_view.ViewItems(), (std::vector<std::string>{"Hide Header=10250", "-",
                                                             "Caption A=10251",
                                                             "Caption B*=10252", "Toolbar=500"}));

    // Tab links count from 17002, so this one is tab 0. The id 17015 lies outside the range and is
    // reported as not handled.
    EXPECT_TRUE(m_host.OnTabLinkClicked(17002));
    EXPECT_EQ(m_host.GetCurrentIndex(), 0);
    EXPECT_EQ(m_host.GetCurrentTab(), 0);
    EXPECT_FALSE(m_host.OnTabLinkClicked(17015));
}

TEST_F(FrameHostTest, ChoosingTheShownPageOrNoPageChangesNothing) {
    AddPage("A");
    AddPage("B");
    TakeViewLog();
    TakePageLog();
    const auto items = m_view.ViewItems();
    // Page 0 is the one shown already: selecting it again must not hide and show it, since the
    // view log has to stay empty.
    m_host.SelectPage(0);
    EXPECT_TRUE(m_host.OnTabLinkClicked(17002));
    // Items of pages that do not exist select nothing, and no page hears of them.
    EXPECT_TRUE(m_host.RouteCommand(10257));
    // 17012 would be tab 10. It is still taken as a tab link and reported as handled, though there
    // is no page behind it.
    EXPECT_TRUE(m_host.OnTabLinkClicked(17012));
    EXPECT_TRUE(TakeViewLog().empty());
    EXPECT_EQ(m_view.ViewItems(), items);
    EXPECT_TRUE(TakePageLog().empty());
}

TEST_F(FrameHostTest, AtMostSevenPagesAndNoneBeforeTheDialogExists) {
    // Without a created dialog the page is refused after the frame was hidden, and no tab, page
    // window or page is left behind.
    m_view.m_created = false;
    auto page = std::make_unique<FakeFramePage>("X", m_pageLog);
    EXPECT_FALSE(m_host.AddPage(std::move(page)));
    EXPECT_FALSE(m_host.HasPages());
    EXPECT_EQ(TakeViewLog(), Log{"HideFrame"});

    m_view.m_created = true;
    for (int index = 0; index < 7; ++index) {
        AddPage(std::string(1, static_cast<char>('A' + index)));
    }
    // The eighth page is refused, and the pages already there keep their places.
    EXPECT_FALSE(m_host.AddPage(std::make_unique<FakeFramePage>("H", m_pageLog)));
    EXPECT_EQ(m_host.GetPageCount(), 7u);
    // Two items lead, the header toggle and the separator, then come seven pages and the "Toolbar"
    // item. Page G has index 6, so it stands at 2 + 6 = 8 and has the command 10251 + 6 = 10257.
    EXPECT_EQ(m_view.ViewItems().size(), 2u + 7u + 1u);
    EXPECT_EQ(m_view.ViewItems()[8], "Caption G=10257");
}

TEST_F(FrameHostTest, HidingTheHeaderHidesTheTabsMovesThePagesUpAndIsRemembered) {
    AddPage("A");
    AddPage("B");
    TakeViewLog();

    // 10250 is the header toggle. Pages are hosted at 0 instead of 60 when the tabs are gone, and
    // hidden pages are moved too, so they are in the right place when they are chosen.
    EXPECT_TRUE(m_host.RouteCommand(10250));
    EXPECT_FALSE(m_host.IsHeaderShown());
    EXPECT_EQ(TakeViewLog(), (Log{"HideTabLink 0", "HideTabLink 1", "Place A 0", "Place B 0",
                                  "BuildHeaderPicture", "Invalidate"}));
    // The default passed here is the opposite of the value expected, so the check fails if nothing
    // was written. The check after showing the header again does the same with 0.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("General", "ShowHeader", 1), 0);
    EXPECT_EQ(m_view.ViewItems()[0], "Show Header=10250");

    // A page added while the header is hidden starts at the top, its tab hidden.
    AddPage("C");
    EXPECT_EQ(TakeViewLog(), (Log{"HideFrame", "InitTabLink 2 Caption C", "HideTabLink 2",
                                  "Create C", "Place C 0", "Hide C", "ShowFrame"}));

    m_host.ToggleHeader();
    EXPECT_TRUE(m_host.IsHeaderShown());
    EXPECT_EQ(TakeViewLog(),
              (Log{"ShowTabLink 0", "ShowTabLink 1", "ShowTabLink 2", "Place A 60", "Place B 60",
                   "Place C 60", "BuildHeaderPicture", "Invalidate"}));
    EXPECT_EQ(m_profile.Profile().GetProfileInt("General", "ShowHeader", 0), 1);
    EXPECT_EQ(m_view.ViewItems()[0], "Hide Header=10250");
}

TEST_F(FrameHostTest, TheHeaderHiddenInTheProfileIsHiddenWhenTheDataIsReady) {
    AddPage("A");
    // Written after the page was added: the setting takes effect in OnDataReady, which therefore
    // has to move pages that were already placed below the header.
    m_profile.Profile().WriteProfileInt("General", "ShowHeader", 0);
    TakeViewLog();
    m_host.OnDataReady();
    EXPECT_FALSE(m_host.IsHeaderShown());
    const Log log = TakeViewLog();
    // The host hides the links of all seven possible tabs, although a single page exists.
    for (int index = 0; index < 7; ++index) {
        EXPECT_NE(std::find(log.begin(), log.end(), "HideTabLink " + std::to_string(index)),
                  log.end());
    }
    EXPECT_NE(std::find(log.begin(), log.end(), "Place A 0"), log.end());
}

TEST_F(FrameHostTest, CommandsTheFrameDoesNotKnowAreOfferedToEveryPageInOrder) {
    FakeFramePage& a = AddPage("A");
    FakeFramePage& b = AddPage("B");
    TakePageLog();
    // No page has this as its own command, so both are asked and the host reports it as not
    // handled.
    EXPECT_FALSE(m_host.RouteCommand(33000));
    EXPECT_EQ(TakePageLog(), (Log{"A.OnFrameCommand 33000", "B.OnFrameCommand 33000"}));
    // A refuses and B accepts: one page that takes the command is enough for the host to report it
    // as handled.
    b.m_ownCommand = 33001;
    EXPECT_TRUE(m_host.RouteCommand(33001));
    EXPECT_EQ(TakePageLog(), (Log{"A.OnFrameCommand 33001", "B.OnFrameCommand 33001"}));
    // Now the first page takes it. The result alone is checked; the log of this call is thrown
    // away below.
    a.m_ownCommand = 33002;
    EXPECT_TRUE(m_host.RouteCommand(33002));
    // The frame's own commands reach no page.
    TakePageLog();
    m_host.RouteCommand(10250);
    m_host.RouteCommand(10251);
    EXPECT_TRUE(TakePageLog().empty());
}

TEST_F(FrameHostTest, NotificationsReachEveryPageInOrderAndTheWatchdogFirst) {
    AddPage("A");
    AddPage("B");
    TakePageLog();
    TakeViewLog();
    // The view hears StopWatchdog and CaptureConnectionNotice besides the pages, because the
    // header's watchdog has to know of a connection and of who reported it.
    m_host.OnConnected();
    EXPECT_EQ(TakeViewLog(), Log{"StopWatchdog"});
    m_host.OnConnectionNotice(5, 12, 0x1122, 1);
    EXPECT_EQ(TakeViewLog(), Log{"CaptureConnectionNotice 5"});
    m_host.OnLogItem(CLogItem("servermessage", "text", 100, 0));
    // The page logs the key code in decimal: 0x2007A is 131072 + 122 = 131194.
    m_host.OnHotKey(0x2007A, 99);
    m_host.OnActiveRunChanged(nullptr);
    m_host.RunSelected(nullptr);
    EXPECT_EQ(TakePageLog(),
              (Log{"A.OnConnected", "B.OnConnected", "A.OnConnectionNotice 5 1",
                   "B.OnConnectionNotice 5 1", "A.OnLogItem servermessage",
                   "B.OnLogItem servermessage", "A.OnHotKey 131194", "B.OnHotKey 131194",
                   "A.OnActiveRunChanged", "B.OnActiveRunChanged", "A.OnRunSelected",
                   "B.OnRunSelected"}));
}

TEST_F(FrameHostTest, ClosingStopsAskingAtTheFirstPageThatRefuses) {
    // With no pages there is nobody to refuse.
    EXPECT_TRUE(m_host.CanClose());
    AddPage("A");
    FakeFramePage& b = AddPage("B");
    AddPage("C");
    TakePageLog();
    EXPECT_TRUE(m_host.CanClose());
    EXPECT_EQ(TakePageLog(), (Log{"A.CanClose", "B.CanClose", "C.CanClose"}));
    // B refuses, so C is not asked. A page may thus have agreed to a closing that does not take
    // place.
    b.m_canClose = false;
    EXPECT_FALSE(m_host.CanClose());
    EXPECT_EQ(TakePageLog(), (Log{"A.CanClose", "B.CanClose"}));
}

TEST_F(FrameHostTest, RemovingAllPagesDestroysTheirWindowsHidesTheTabsAndTheirViewItems) {
    AddPage("A");
    AddPage("B");
    m_host.SelectPage(1);
    TakeViewLog();
    // The page windows are destroyed first, then the links of all seven tabs are hidden, whether
    // they were in use or not.
    m_host.RemoveAllPages();
    EXPECT_EQ(TakeViewLog(),
              (Log{"Destroy A", "Destroy B", "HideTabLink 0", "HideTabLink 1", "HideTabLink 2",
                   "HideTabLink 3", "HideTabLink 4", "HideTabLink 5", "HideTabLink 6", "Redraw"}));
    EXPECT_FALSE(m_host.HasPages());
    EXPECT_EQ(m_host.GetCurrentPage(), nullptr);
    // The index of the last tab outlives the pages. The next selection needs it to give that tab
    // the common picture again, as the "TabPicture 1 17001" below shows.
    EXPECT_EQ(m_host.GetCurrentTab(), 1);
    // The header toggle and the separator go together with the page items and come back with the
    // next page.
    EXPECT_EQ(m_view.ViewItems(), std::vector<std::string>{"Toolbar=500"});

    // Pages made again after a reconnection: the first is shown and the old tab goes back.
    AddPage("C");
    const Log log = TakeViewLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "TabPicture 1 17001"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Show C"), log.end());
    EXPECT_EQ(m_host.GetCurrentIndex(), 0);
}

TEST_F(FrameHostTest, WithoutAViewPopupTheMenuStaysAsItIs) {
    // The host finds the popup by its text, so a renamed one is not found and gets no items, while
    // the page is added all the same.
    m_view.m_menu.SetItemText(1, MF_BYPOSITION, "Ansicht");
    AddPage("A");
    EXPECT_EQ(m_view.ViewItems(), std::vector<std::string>{"Toolbar=500"});
    // With no menu at all, adding and selecting pages must still work.
    m_view.m_hasMenu = false;
    AddPage("B");
    m_host.SelectPage(1);
    EXPECT_EQ(m_host.GetCurrentIndex(), 1);
}

TEST_F(FrameHostTest, FindMenuPositionComparesWholeTexts) {
    EXPECT_EQ(FrameHost::FindMenuPosition(m_view.m_menu, "View"), 1);
    EXPECT_EQ(FrameHost::FindMenuPosition(m_view.m_menu, "Vie"), -1);
    EXPECT_EQ(FrameHost::FindMenuPosition(m_view.m_menu, "help"), -1);
    // An empty menu has no item that could match, not even for an empty text.
    CZelMenu empty;
    EXPECT_EQ(FrameHost::FindMenuPosition(empty, ""), -1);
}

// The current event chosen when the data is ready.
struct EventChoice {
    const char* name;
    // Wider than an id, so that 0x80000001 stays a positive number and -2 cannot be mistaken for
    // one.
    int64_t lastEvent;  // -2: none written
    // Id, name, start date, flags and parent, in the order in which the test unpacks them and
    // hands them to the store.
    std::vector<std::tuple<uint32_t, const char*, uint32_t, uint8_t, uint32_t>> events;
    const char* expected;  // null: no event
};

class FrameHostEventChoiceTest : public FrameHostTest,
                                 public ::testing::WithParamInterface<EventChoice> {};

// The parent of a top-level event. An entry with another parent is a group and cannot become the
// current event.
constexpr uint32_t kTop = CBaseEvent::kNoId;

// The rows show three steps. An event the server marks current (flag 2) wins, unless it is a group
// or also marked deleted (flag 1, so 3 for both). Next comes the last event from the profile, if
// it exists, is not deleted and is no group. Otherwise the newest start date wins among the
// top-level events not deleted, and the first one found at equal dates. The competitor database,
// 0x80000000, is passed over even with the newest date: in the first row 900 loses to Summer's
// 200.
const EventChoice kEventChoices[] = {
    {"NoLastEventTakesTheNewest",
     -2,
     {{0x80000000, "Database", 900, 0, kTop},
      {0x80000001, "Spring", 100, 0, kTop},
      {0x80000002, "Summer", 200, 0, kTop},
      {0x80000003, "Summer heats", 300, 0, 0x80000002}},
     "Summer"},
    {"LastEventIsKept",
     0x80000001,
     {{0x80000001, "Spring", 100, 0, kTop}, {0x80000002, "Summer", 200, 0, kTop}},
     "Spring"},
    {"LastEventMissingTakesTheNewest",
     0x80000009,
     {{0x80000001, "Spring", 100, 0, kTop}, {0x80000002, "Summer", 200, 0, kTop}},
     "Summer"},
    {"LastEventAGroupTakesTheNewest",
     0x80000003,
     {{0x80000001, "Spring", 100, 0, kTop},
      {0x80000002, "Summer", 50, 0, kTop},
      {0x80000003, "Spring heats", 300, 0, 0x80000001}},
     "Spring"},
    {"LastEventMarkedDeletedTakesTheNewestNotDeleted",
     0x80000001,
     {{0x80000001, "Spring", 100, 1, kTop},
      {0x80000002, "Summer", 200, 1, kTop},
      {0x80000003, "Autumn", 150, 0, kTop}},
     "Autumn"},
    {"TheServersCurrentEventWins",
     0x80000001,
     {{0x80000001, "Spring", 100, 0, kTop}, {0x80000002, "Summer", 50, 2, kTop}},
     "Summer"},
    {"AServerCurrentEventMarkedDeletedCountsNot",
     0x80000001,
     {{0x80000001, "Spring", 100, 0, kTop}, {0x80000002, "Summer", 50, 3, kTop}},
     "Spring"},
    {"AServerCurrentGroupTakesTheNewest",
     0x80000002,
     {{0x80000001, "Spring", 100, 0, kTop},
      {0x80000002, "Summer", 200, 0, kTop},
      {0x80000003, "Spring heats", 300, 2, 0x80000001}},
     "Summer"},
    {"EqualStartDatesTakeTheFirstFound",
     -2,
     {{0x80000001, "Spring", 100, 0, kTop},
      {0x80000002, "Summer", 200, 0, kTop},
      {0x80000003, "Autumn", 200, 0, kTop}},
     "Summer"},
    {"OnlyTheCompetitorDatabaseGivesNone", -2, {{0x80000000, "Database", 900, 0, kTop}}, nullptr},
    {"NoEventsGiveNone", 0x80000001, {}, nullptr},
};

TEST_P(FrameHostEventChoiceTest, ChoosesTheCurrentEvent) {
    const EventChoice& choice = GetParam();
    // For -2 nothing is written, so the host meets a profile without the entry.
    if (choice.lastEvent != -2) {
        // The profile holds an int, so an id such as 0x80000001 goes in as a negative number; the
        // cast at the end of the test brings the id back.
        m_profile.Profile().WriteProfileInt("framepage", "lastevent",
                                            static_cast<int>(static_cast<uint32_t>(choice.lastEvent)));
    }
    for (const auto& [id, name, date, flags, parent] : choice.events) {
        m_store.Add(id, name, date, flags, parent);
    }
    // The page has to be there before the data is ready, or it would hear neither of the two
    // notifications.
    AddPage("A");
    TakePageLog();
    TakeViewLog();
    m_host.OnDataReady();
    CBaseEvent* current = m_host.GetCurrentEvent();
    if (!choice.expected) {
        EXPECT_EQ(current, nullptr);
        EXPECT_EQ(TakePageLog(), Log{"A.OnDataReady"});
        return;
    }
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetEventName(), choice.expected);
    // Pages hear that the data is ready before they hear of the event chosen from it.
    EXPECT_EQ(TakePageLog(),
              (Log{"A.OnDataReady", std::string("A.OnEventSelected ") + choice.expected}));
    EXPECT_EQ(TakeViewLog(), (Log{"RedrawMenuBar", "HeaderText 3 Zandvoort",
                                  std::string("HeaderText 4 ") + choice.expected}));
    // The choice is written back, so where the stored event was missing or unfit the profile now
    // names the one that took its place.
    EXPECT_EQ(static_cast<uint32_t>(m_profile.Profile().GetProfileInt("framepage", "lastevent", -1)),
              current->GetId());
}

// Names the cases after their rows. Test names may not contain spaces or punctuation, which is why
// the rows' names are written as one word.
INSTANTIATE_TEST_SUITE_P(Rules, FrameHostEventChoiceTest, ::testing::ValuesIn(kEventChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameHostTest, TheFrameFollowsTheEventTheServerMarksCurrent) {
    CBaseEvent& spring = m_store.Add(0x80000001, "Spring", 100);
    CBaseEvent& summer = m_store.Add(0x80000002, "Summer", 200);
    AddPage("A");
    m_host.OnDataReady();
    ASSERT_EQ(m_host.GetCurrentEvent(), &summer);
    TakePageLog();

    // A change to an event the server does not mark current is not followed.
    m_store.NotifyEvents(2, &spring);
    // Kind 2 reports a change, and Spring does not carry flag 2 yet, so Summer stays. The same
    // notification is followed once the flag is set.
    EXPECT_EQ(m_host.GetCurrentEvent(), &summer);
    spring.SetFlags(2);
    m_store.NotifyEvents(2, &spring);
    EXPECT_EQ(m_host.GetCurrentEvent(), &spring);
    CBaseEvent& autumn = m_store.Add(0x80000003, "Autumn", 300, 2);
    // Kind 1 reports an added event. It is followed at once because it arrives with flag 2; its
    // newer date alone does not decide here.
    m_store.NotifyEvents(1, &autumn);
    EXPECT_EQ(m_host.GetCurrentEvent(), &autumn);
    EXPECT_EQ(TakePageLog(), (Log{"A.OnEventSelected Spring", "A.OnEventSelected Autumn"}));
}

TEST_F(FrameHostTest, AnEventRemovedWhileCurrentLeavesTheFrameWithoutEvent) {
    CBaseEvent& spring = m_store.Add(0x80000001, "Spring", 100);
    CBaseEvent& summer = m_store.Add(0x80000002, "Summer", 200);
    AddPage("A");
    m_host.OnDataReady();
    TakePageLog();
    TakeViewLog();
    // Kind 3 reports a removal. It concerns another event than the current one, so nothing
    // changes.
    m_store.NotifyEvents(3, &spring);
    EXPECT_EQ(m_host.GetCurrentEvent(), &summer);
    m_store.Remove(summer.GetId());
    m_store.NotifyEvents(3, &summer);
    // No other event is chosen in its place, although Spring is still in the store; the pages get
    // null and the header its placeholder.
    EXPECT_EQ(m_host.GetCurrentEvent(), nullptr);
    EXPECT_EQ(TakePageLog(), Log{"A.OnEventSelected null"});
    EXPECT_EQ(TakeViewLog(), Log{"HeaderText 4 " + NoEventText()});
}

TEST_F(FrameHostTest, AReplacedEventSetKeepsTheCurrentEventByItsId) {
    m_store.Add(0x80000001, "Spring", 100);
    AddPage("A");
    m_host.OnDataReady();
    TakePageLog();
    m_store.Remove(0x80000001);
    CBaseEvent& again = m_store.Add(0x80000001, "Spring", 100);
    // Kind 0 reports that the whole set was replaced. The host has to look its event up again by
    // id, since the old object is gone; as the id is the same, the pages are not told.
    m_store.NotifyEvents(0, nullptr);
    EXPECT_EQ(m_host.GetCurrentEvent(), &again);
    EXPECT_TRUE(TakePageLog().empty());
    // This time the id is not found after the replacement, so the frame ends up without an event
    // and the pages are told.
    m_store.Remove(0x80000001);
    m_store.NotifyEvents(0, nullptr);
    EXPECT_EQ(m_host.GetCurrentEvent(), nullptr);
    EXPECT_EQ(TakePageLog(), Log{"A.OnEventSelected null"});
}

TEST_F(FrameHostTest, TheCompetitorDatabaseReachesThePagesAsGivenButIsNoCurrentEvent) {
    CBaseEvent& database = m_store.Add(0x80000000, "Database", 100);
    AddPage("A");
    TakePageLog();
    // The pages get the database as the selected event, but the host neither keeps it as current
    // nor writes it to the profile, so the read below returns its default of -1.
    EXPECT_EQ(m_host.EventSelected(&database), 0);
    EXPECT_EQ(m_host.GetCurrentEvent(), nullptr);
    EXPECT_EQ(TakePageLog(), Log{"A.OnEventSelected Database"});
    EXPECT_EQ(m_profile.Profile().GetProfileInt("framepage", "lastevent", -1), -1);
}

TEST_F(FrameHostTest, AfterAReconnectionTheFrameObservesTheEventsOnce) {
    m_store.Add(0x80000001, "Spring", 100);
    CBaseEvent& summer = m_store.Add(0x80000002, "Summer", 200);
    AddPage("A");
    m_host.OnDataReady();
    m_host.RemoveAllPages();
    // Ends the host's observing of the events as well as clearing the current one: the
    // notification that follows would otherwise make Summer current again.
    m_host.OnDisconnected();
    EXPECT_EQ(m_host.GetCurrentEvent(), nullptr);
    summer.SetFlags(2);
    m_store.NotifyEvents(2, &summer);
    EXPECT_EQ(m_host.GetCurrentEvent(), nullptr);

    AddPage("B");
    m_host.OnDataReady();
    EXPECT_EQ(m_host.GetCurrentEvent(), &summer);
    TakePageLog();
    // The host passes on a change to the event that is already current. One line in the log means
    // one observer; had the second OnDataReady added another to the first, the page would hear it
    // twice.
    m_store.NotifyEvents(2, &summer);
    EXPECT_EQ(TakePageLog(), Log{"B.OnEventSelected Summer"});
}

}  // namespace
