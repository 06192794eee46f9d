// The registration and result pages' panes over a scripted result manager: the event tree's
// selection posted to the page, the run and merge view switching its windows, the registration
// view's header, search, print and delete; then both pages in the administration window with the
// real panes, with their screenshots.
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/Main.h"
#include "console/app/RegistrationFrameWnd.h"
#include "console/app/RegistrationPage.h"
#include "console/app/ResultFrameWnd.h"
#include "console/app/ResultPage.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/events/ClassListCtrl.h"
#include "console/events/EventDialogs.h"
#include "console/events/EventFormView.h"
#include "console/events/EventRunCompetitorListCtrl.h"
#include "console/events/EventTreeCtrl.h"
#include "console/events/QuestionDialog.h"
#include "console/events/RegistrationCommands.h"
#include "console/events/RegistrationHeaderCtrl.h"
#include "console/events/RegistrationView.h"
#include "console/events/RunMergeView.h"
#include "console/events/StartPositions.h"
#include "console/timing/IQuestionPrompt.h"
#include "console/timing/MergeResultDialog.h"
#include "console/timing/RunResultDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZWnd.h"
#include "tests/console/app/AdministrationWindow.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests drive the real panes over a scripted result manager: they select, search, drag, print
// or delete through a pane, let the echo answer, and then compare the pane with the records held
// by the comm. Nothing arrives from the server until the echo answers or delivers a message, and
// some updates also need the event loop to turn, so the order of acting, answering and waiting
// matters throughout. Dialogs, menus and message boxes are mostly fakes that record what they were
// asked. The last fixture builds the administration window around the same data and puts both
// pages into it.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;
constexpr uint32_t kMerge = 0x20000001;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The page a pane reports to: the messages posted to it, in order.
class PageWindow : public QWidget, public ZWnd {
public:
    // The object is its own widget, so it hands itself to the window base that receives the
    // messages.
    PageWindow() : ZWnd(this) {}
    std::vector<std::pair<uint32_t, uint64_t>> posted;

protected:
    // The message number and its first parameter are kept, in order of arrival. The second
    // parameter is ignored.
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t) override {
        posted.emplace_back(message, wParam);
        return 0;
    }
};

// The sixth value is the place on the grid, and it deliberately differs from the id order: Clara
// stands first, Anna second and Ben third. Three competitors are Junior and two are Senior. Eva's
// last value leaves her without a registration.
std::vector<ResultManagerEcho::Competitor> RunCompetitors() {
    return {{1, "7", "Anna", "Berg", 1001, 2, {}, "Junior"},
            {2, "12", "Ben", "Cole", 1002, 3, {}, "Senior"},
            {3, "23", "Clara", "Dahl", 1003, 1, {}, "Junior"},
            {4, "31", "David", "Eck", 1004, 4, {}, "Senior"},
            {5, "44", "Eva", "Fink", 1005, 5, {}, "Junior", ""}};
}

// Moves the fixture's run and merge into a new group and fills run and group with the same five
// competitors. The group is delivered first, so that the run and the merge are assigned to one
// that exists.
class RegistrationPanesTest : public ::testing::Test {
protected:
    RegistrationPanesTest() { OffscreenApplication::Get(); }
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetDescription("Saturday morning");
        group.SetParentId(kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        CModifyRun run;
        // Copying the held record into the base part keeps the run's other fields, so the message
        // changes nothing but the parent. The merge below is handled the same way.
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(kRun);
        run.SetEventId(kGroup);
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
        CModifyMerge merge;
        static_cast<CBaseMerge&>(merge) = *m_echo.Comm().FindMerge(kMerge);
        merge.SetEventId(kGroup);
        m_echo.Deliver(DM_ModifyMerge, [&merge](CVxBuffer& b) { WriteVxObject(b, merge); });
        m_echo.SetCompetitors(kRun, RunCompetitors());
        m_echo.SetCompetitors(kGroup, RunCompetitors());
        resultviews::RunInfoRow info;
        // The elapsed time is in microseconds: 190 seconds, or 3:10.
        info.elapsedUs = 190 * 1'000'000LL;
        info.bestLapText = "1:03.000";
        info.bestLapBy = "Anna Berg";
        m_echo.SetRunInfo(kRun, {info});
        m_echo.SetResults(kRun, {{1, 1, "7", "Anna Berg", 3, "1:03.000", "", ""},
                                 {2, 2, "12", "Ben Cole", 3, "1:04.000", "3.000", "3.000"},
                                 {3, 3, "23", "Clara Dahl", 3, "1:05.000", "6.000", "3.000"}});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    // The dialog library was given the address of the comm, so it is destroyed here, while the
    // echo that owns the comm still exists.
    void TearDown() override { CDialogLib::Destroy(); }

    // Acts as a change coming from the server: the full record goes out again with only the name
    // replaced.
    void Rename(uint32_t runId, const std::string& name) {
        CModifyRun run;
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(runId);
        run.SetRunName(name);
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }
    // Counts the rows left after the search filter, and 0 while the list has no view open.
    size_t Rows(const CEventRunCompetitorListCtrl& list) {
        return list.GetView() != nullptr ? list.GetView()->GetVisibleRowCount() : 0;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    ResultManagerEcho m_echo;
};

TEST_F(RegistrationPanesTest, TheFormViewPostsTheRunMergeOrGroupOfTheSelection) {
    PageWindow page;
    CEventFormView view;
    view.Init(&m_echo.Comm(), &page, true, nullptr);
    view.SetEvent(*m_echo.Comm().FindEvent(kEvent));
    view.resize(300, 500);
    view.show();
    m_echo.Answer();
    CEventTreeCtrl& tree = view.GetEventTree();
    EXPECT_EQ(view.GetCaption().GetWindowTextUtf8(), "Select a run or merge");

    struct Case {
        const char* what;
        uint32_t item;
        uint32_t reported;
    };
    // Groups, runs and merges all report with the same message number, and only the id tells them
    // apart.
    const Case cases[] = {
        {"a group", kGroup, kGroup},
        {"a run", kRun, kRun},
        {"a merge", kMerge, kMerge},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = tree.FindItem(c.item);
        ASSERT_NE(item, nullptr) << c.what;
        // Messages of the previous case are dropped first, otherwise the wait below would end at
        // once on an old one.
        page.posted.clear();
        tree.setCurrentItem(item);
        ASSERT_TRUE(ProcessEventsUntil([&page] { return !page.posted.empty(); })) << c.what;
        // The last message is compared, so a selection may post more than one as long as it ends
        // with the right id.
        EXPECT_EQ(page.posted.back(), (std::pair<uint32_t, uint64_t>{34500, c.reported})) << c.what;
        EXPECT_EQ(view.GetSelection(), "") << c.what << ": no class item";
    }

    // The run's class items: one reports its run, and is the class filter.
    view.SelectItem(kRun);
    m_echo.Answer();
    QTreeWidgetItem* runItem = tree.FindItem(kRun);
    // Class items are added to the tree only after the run's data has arrived, so the first child
    // cannot be taken before this wait ends.
    ASSERT_TRUE(ProcessEventsUntil([runItem] { return runItem->childCount() > 0; }));
    QTreeWidgetItem* classItem = runItem->child(0);
    page.posted.clear();
    tree.setCurrentItem(classItem);
    ASSERT_TRUE(ProcessEventsUntil([&page] { return !page.posted.empty(); }));
    // A class has no id of its own to report. The page is told the run's id and has to ask the
    // view for the class.
    EXPECT_EQ(page.posted.back(), (std::pair<uint32_t, uint64_t>{34500, kRun}));
    EXPECT_EQ(view.GetSelection(), tree.GetSelectedClass());
    EXPECT_FALSE(view.GetSelection().empty());
    // Nothing to select for no id.
    view.SelectItem(kNone);
    // Selecting no id leaves the tree as it was, with the class item and therefore its run still
    // current.
    EXPECT_EQ(tree.GetSelectedRun(), kRun);
}

TEST_F(RegistrationPanesTest, TheRunAndMergeViewShowsOneWindowAndReleasesTheOther) {
    CRunMergeView view;
    view.Init(nullptr, &m_echo.Comm());
    view.resize(800, 500);
    view.show();
    // The run's list is the default answer before anything is shown. The cast brings both pointers
    // to the same base type for the comparison.
    EXPECT_EQ(view.GetResultList(),
              static_cast<CZelListCtrl*>(&view.GetRunWindow().GetRunResultList()));

    // Neither window: export, print and the chart do nothing.
    view.Export();
    view.Print();
    // The return value tells whether there was a run to chart: 0 here, and 1 once the run is shown
    // below.
    EXPECT_EQ(view.ShowTrackChart(true), 0);
    EXPECT_TRUE(m_dialogs.ShownClasses().empty());
    EXPECT_TRUE(m_services.fileDialog.asked.empty());
    EXPECT_EQ(view.GetMergeWindow(), nullptr) << "no merge window before a merge is shown";

    view.ShowRun(*m_echo.Comm().FindRun(kRun), "");
    m_echo.Answer();
    EXPECT_TRUE(view.IsRunShown());
    EXPECT_FALSE(view.IsMergeShown());
    EXPECT_NE(view.GetRunWindow().GetRun(), nullptr);
    EXPECT_EQ(view.ShowTrackChart(true), 1);

    // Showing the merge is enough to replace the run. The caller does not have to release the
    // first window before it shows the second.
    view.ShowMerge(*m_echo.Comm().FindMerge(kMerge), "");
    m_echo.Answer();
    EXPECT_TRUE(view.IsMergeShown());
    EXPECT_FALSE(view.IsRunShown());
    EXPECT_EQ(view.GetRunWindow().GetRun(), nullptr) << "the run is let go";
    ASSERT_NE(view.GetMergeWindow(), nullptr);
    EXPECT_NE(view.GetMergeWindow()->GetMerge(), nullptr);
    // The merge window starts 2 pixels from the left and fills the rest: 800 - 2 = 798 wide, at
    // the full height of 500.
    EXPECT_EQ(view.GetMergeWindow()->geometry(), QRect(2, 0, 798, 500));
    EXPECT_TRUE(view.GetMergeWindow()->isVisible());
    // The merge's export goes through the export dialog with the merge.
    view.Export();
    ASSERT_EQ(m_dialogs.MadeOf("CExportDialog").size(), 1u);
    EXPECT_EQ(m_dialogs.MadeOf("CExportDialog")[0]->args.id, kMerge);

    view.Release();
    // Release lets go of the record but keeps the merge window, which is why its pointer can still
    // be used here.
    EXPECT_FALSE(view.IsMergeShown());
    EXPECT_FALSE(view.IsRunShown());
    EXPECT_EQ(view.GetMergeWindow()->GetMerge(), nullptr);

    // The run again: the merge window that was made is hidden and lets go of nothing more.
    view.ShowMerge(*m_echo.Comm().FindMerge(kMerge), "");
    m_echo.Answer();
    view.ShowRun(*m_echo.Comm().FindRun(kRun), "");
    m_echo.Answer();
    EXPECT_TRUE(view.IsRunShown());
    EXPECT_FALSE(view.IsMergeShown());
    EXPECT_EQ(view.GetMergeWindow()->GetMerge(), nullptr) << "the merge is let go";
    view.resize(900, 400);
    // The hidden merge window follows the new size as well, 900 - 2 = 898, so it fits as soon as a
    // merge is shown again.
    EXPECT_EQ(view.GetMergeWindow()->geometry(), QRect(2, 0, 898, 400));
}

TEST_F(RegistrationPanesTest, TheRegistrationViewListsSearchesAndFollowsItsRun) {
    CRegistrationView view;
    view.Init(nullptr, &m_echo.Comm());
    view.resize(700, 500);
    view.show();
    // Without a selection there is no owner for the list to act on, so it starts disabled.
    EXPECT_FALSE(view.GetList().isEnabled());
    view.SetSelection(kRun, "");
    m_echo.Answer();
    CEventRunCompetitorListCtrl& list = view.GetList();
    EXPECT_TRUE(list.isEnabled());
    ASSERT_EQ(Rows(list), 5u);
    CRegistrationHeaderCtrl& header = view.GetHeader();
    EXPECT_EQ(header.GetOwner(), kRun);
    EXPECT_EQ(header.GetCount(), 5);

    // The page telling the same run again fetches nothing again.
    const size_t subscriptions = m_echo.JournalOf(0x8021).size();
    // The selection is repeated with the same class too. A different class would be a real change
    // and would open another view.
    view.SetSelection(kRun, "");
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(0x8021).size(), subscriptions);
    EXPECT_EQ(header.GetCount(), 5);

    // A renamed run repaints the header; another run does not.
    int repaints = header.GetRepaintRequests();
    Rename(kRun, "Heat 1 (wet)");
    // Exactly one more request is expected, so a header that repaints twice for one change fails
    // as well.
    EXPECT_EQ(header.GetRepaintRequests(), repaints + 1);
    repaints = header.GetRepaintRequests();
    Rename(kOtherRun, "Final B");
    EXPECT_EQ(header.GetRepaintRequests(), repaints);
    // The count follows the view's rows.
    std::vector<ResultManagerEcho::Competitor> more = RunCompetitors();
    more.push_back({6, "51", "Finn", "Graf", 1006, 6, {}, "Junior"});
    // The update is pushed to the view that is already open, so the count must rise without a new
    // selection.
    m_echo.UpdateCompetitors(kRun, more);
    EXPECT_EQ(header.GetCount(), 6);

    // The search matches any case anywhere in any column; emptying it shows all again.
    view.GetSearchBox().SetWindowTextUtf8("ERG");
    EXPECT_EQ(Rows(list), 1u) << "Anna Berg";
    EXPECT_TRUE(view.GetShowAllButton().isEnabled());
    // Four rows match because Finn has joined as a Junior beside Anna, Clara and Eva.
    view.GetSearchBox().SetWindowTextUtf8("unio");
    EXPECT_EQ(Rows(list), 4u) << "the Junior class";
    view.GetSearchBox().SetWindowTextUtf8("");
    EXPECT_EQ(Rows(list), 6u);
    // The button is enabled only while a search hides rows, so emptying the box by hand must
    // disable it again.
    EXPECT_FALSE(view.GetShowAllButton().isEnabled());

    // Print without a selection names no competitors.
    list.SelectAll(false);
    view.PrintCompetitors();
    const auto prints = m_dialogs.MadeOf("CPrintTemplateDialog");
    ASSERT_EQ(prints.size(), 1u);
    // The key must be there even when its value is empty, so presence and value are checked
    // separately.
    EXPECT_TRUE(prints[0]->parameters.HasKey("FilterCompetitors"));
    EXPECT_EQ(prints[0]->parameters.GetStringValue("FilterCompetitors"), "");

    // The class editor opened from the class list shows the view's class pictures.
    CClassListCtrl& classes = view.GetClassList();
    // The class list fills by way of the event loop, and row 0 can be selected only once it has an
    // item.
    ASSERT_TRUE(ProcessEventsUntil([&classes] { return classes.GetItemCount() > 0; }));
    classes.SetRowSelected(0, true);
    classes.OnCommand(CClassListCtrl::kModifyClass);
    const auto editors = m_dialogs.MadeOf("CClassDialog");
    ASSERT_EQ(editors.size(), 1u);
    // The cast gives null when the argument holds another type, so the first check proves the type
    // and the second that the picture list itself is not null.
    const auto* pictures = std::any_cast<const ZImageList*>(&editors[0]->args.passThrough);
    ASSERT_NE(pictures, nullptr);
    EXPECT_NE(*pictures, nullptr);

    // Start places still owed go with the view.
    {
        // This second view never selects the run, yet its destruction must release the claim. The
        // inner scope ends its life before the check.
        CRegistrationView other;
        other.Init(nullptr, &m_echo.Comm());
        StartPositions::Claim(m_echo.Comm(), kRun);
    }
    EXPECT_FALSE(StartPositions::IsClaimed(m_echo.Comm(), kRun));

    // No selection: the panel is empty and the list disabled.
    view.SetSelection(kNone, "");
    EXPECT_FALSE(list.isEnabled());
    // The count turns to -1, meaning unknown, and not to 0, which would claim an owner without
    // competitors.
    EXPECT_EQ(header.GetCount(), -1);
    EXPECT_EQ(Rows(list), 0u);
}

TEST_F(RegistrationPanesTest, TheHeaderCountsTheListsViewUnlessAClassIsChosen) {
    CRegistrationView view;
    view.Init(nullptr, &m_echo.Comm());
    view.resize(700, 500);
    // Counts only the subscriptions that open a competitors view, since the same message number is
    // journaled for other views as well.
    const auto competitorViews = [this] {
        size_t count = 0;
        for (const std::string& line : m_echo.JournalOf(0x8021)) {
            count += line.find("lgView_Competitors") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    // All of the run's competitors: one view, listed and counted.
    view.SetSelection(kRun, "");
    m_echo.Answer();
    CRegistrationHeaderCtrl& header = view.GetHeader();
    CEventRunCompetitorListCtrl& list = view.GetList();
    EXPECT_EQ(competitorViews(), 1u);
    // With no class chosen, list and header need the same rows, so they share one view and a
    // single subscription is enough.
    EXPECT_EQ(header.GetCompetitorView(), list.GetView());
    EXPECT_EQ(header.GetCount(), 5);

    // A class chosen for the same run: the list takes a view of its own, the header keeps
    // counting the one it has, which stays open and follows the server.
    view.SetSelection(kRun, "Junior");
    m_echo.Answer();
    EXPECT_EQ(competitorViews(), 2u);
    ASSERT_NE(header.GetCompetitorView(), nullptr);
    EXPECT_NE(header.GetCompetitorView(), list.GetView());
    std::vector<ResultManagerEcho::Competitor> more = RunCompetitors();
    more.push_back({6, "51", "Finn", "Graf", 1006, 6, {}, "Junior"});
    m_echo.UpdateCompetitors(kRun, more);
    // The list is limited to Junior here, but the header still counts the whole run: five
    // competitors and the one just added.
    EXPECT_EQ(header.GetCount(), 6);

    // Another owner with a class chosen: the list's view is not the whole owner, so the header
    // opens one of its own.
    view.SetSelection(kGroup, "Senior");
    m_echo.Answer();
    // Two views were opened before. The new owner adds one for the list, limited to Senior, and
    // one for the header, which makes four.
    EXPECT_EQ(competitorViews(), 4u);
    EXPECT_NE(header.GetCompetitorView(), list.GetView());
    // The group's own list was not touched by the update to the run, so it still has five.
    // Counting the list's view would give the two Seniors instead.
    EXPECT_EQ(header.GetCount(), 5);

    // Nothing shown: the header lets go of its view.
    view.SetSelection(kNone, "");
    EXPECT_EQ(header.GetCompetitorView(), nullptr);
    EXPECT_EQ(header.GetCount(), -1);
}

TEST_F(RegistrationPanesTest, DeletingFromTheListRenumbersTheRunsGrid) {
    CRegistrationView view;
    view.Init(nullptr, &m_echo.Comm());
    view.resize(700, 500);
    view.SetSelection(kRun, "");
    m_echo.Answer();
    CEventRunCompetitorListCtrl& list = view.GetList();
    ASSERT_EQ(Rows(list), 5u);
    // Ben (place 3) and David (place 4) go; the menu names the selection.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const int id = list.GetRowID(row);
        // Every row is set or cleared by its id, so the selection does not depend on how the list
        // is sorted or on what was selected before.
        list.SetRowSelected(row, id == 2 || id == 4);
    }
    ASSERT_EQ(list.GetSelectedIds(), (std::vector<uint32_t>{2, 4}));
    const std::vector<ZMenuItem> menu = list.BuildMenu();
    ASSERT_GE(menu.size(), 3u);
    // The entry uses the plural because two competitors are selected.
    EXPECT_EQ(menu[2].text, "&Delete Competitors\t(Delete)");
    EXPECT_TRUE(menu[2].enabled);
    EXPECT_TRUE(list.OnCommand(CEventRunCompetitorListCtrl::kDeleteCompetitors));
    // Deleting asks once for the whole selection, not once for each competitor.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    m_echo.Answer();
    std::vector<std::pair<uint32_t, int>> grid;
    for (CBaseCompetitor* c = m_echo.Comm().GetFirstCompetitor(kRun); c != nullptr;
         c = m_echo.Comm().GetNextCompetitor(kRun)) {
        grid.emplace_back(c->GetId(), c->GetStartPosition());
    }
    // The comm's own order is not part of what is tested, so the pairs are sorted by id before
    // they are compared.
    std::sort(grid.begin(), grid.end());
    // Places 3 and 4 become free. Clara and Anna keep 1 and 2, and Eva moves up from 5 to 3, so
    // the grid has no gaps.
    EXPECT_EQ(grid, (std::vector<std::pair<uint32_t, int>>{{1, 2}, {3, 1}, {5, 3}}));
    // Without a selection the menu's commands on competitors are greyed.
    list.SelectAll(false);
    // The menu is built anew for each call and reflects the selection at that moment.
    EXPECT_FALSE(list.BuildMenu()[2].enabled);
    EXPECT_TRUE(list.BuildMenu()[0].enabled);
}

TEST_F(RegistrationPanesTest, IconViewShowsNumberAndNameAndUnregisteredCompetitorsStandOut) {
    CZelStyleTable styles;
    styles.LoadDefaults();
    // The table is a local object that the lists reach through a global pointer, so the pointer is
    // set back to null at the end of the test, before the table is gone.
    CZelStyleTable::SetCurrent(&styles);
    CRegistrationView view;
    view.Init(nullptr, &m_echo.Comm());
    view.resize(700, 500);
    view.SetSelection(kRun, "");
    m_echo.Answer();
    CEventRunCompetitorListCtrl& list = view.GetList();
    ASSERT_EQ(Rows(list), 5u);
    // Rows are looked up by competitor id, because the list's sorting decides where each one
    // stands. A row not found stays at -1 and stops the test.
    int eva = -1;
    int anna = -1;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        eva = list.GetRowID(row) == 5 ? row : eva;
        anna = list.GetRowID(row) == 1 ? row : anna;
    }
    ASSERT_GE(eva, 0);
    ASSERT_GE(anna, 0);
    // Eva has no registration: her row is drawn in the dark red of style 0x302.
    EXPECT_EQ(list.GetCellColors(eva, 1).text, styles.GetStyle(0x10000302));
    EXPECT_EQ(list.GetCellColors(anna, 1).text, styles.GetStyle(0x10000301));
    // If both styles had the same colour, the two comparisons above could not tell a marked row
    // from a plain one.
    EXPECT_NE(styles.GetStyle(0x10000302), styles.GetStyle(0x10000301));

    // The view menu switches to icons: number and name with the class picture.
    m_services.menuRunner.choices = {CRegistrationView::kIconViewCommand};
    view.ShowViewMenu();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_TRUE(m_services.menuRunner.shown[0][1].checked) << "details was the view";
    EXPECT_TRUE(view.IsIconView());
    ZListItem item;
    item.item = anna;
    item.subItem = 0;
    // The item is filled by hand, the way the list is asked for a cell, so the text can be checked
    // without drawing anything.
    list.FillItem(item);
    EXPECT_EQ(item.text, RegistrationCommands::IconText(m_echo.Comm(), kRun, 1));
    EXPECT_EQ(item.text.rfind("7 ", 0), 0u) << item.text;
    // The picture is chosen by the class name: its index in the comm's name lookup is also the
    // image index.
    EXPECT_EQ(item.image, m_echo.Comm().LookupNameIndex("Junior"));
    view.SetIconView(false);
    EXPECT_FALSE(view.IsIconView());
    CZelStyleTable::SetCurrent(nullptr);
}

TEST_F(RegistrationPanesTest, DatabaseCompetitorsDroppedOnTheListJoinTheRunBehindItsGrid) {
    constexpr uint32_t kDatabase = 0x80000000;
    // Ids in the database differ from those in the run, so Anna is recognised by her registration
    // "7", not by her id 21.
    m_echo.SetCompetitors(kDatabase, {{21, "7", "Anna", "Berg", 1001},
                                      {22, "60", "Gina", "Holt", 1060},
                                      {23, "61", "Hugo", "Ims", 1061}});
    CCompetitorsObserver database;
    database.Attach(m_echo.Comm().FindEvent(kDatabase));
    // The competitor database list the operator drags from.
    CRMListCtrl source;
    // The source gets its own view of the database, because a drop reads the selected rows of the
    // list the drag came from.
    source.SetDataSource(nullptr, &m_echo.Comm());
    CParameters parameters;
    parameters.SetUInt("UniqueID", kDatabase);
    source.OpenView("lgView_Competitors", false, parameters, 0);
    source.ShowColumn(std::string("lgHeader_No"));
    CRegistrationView view;
    view.Init(nullptr, &m_echo.Comm());
    view.SetSelection(kRun, "");
    m_echo.Answer();
    ASSERT_EQ(source.GetItemCount(), 3);
    ASSERT_EQ(m_echo.Comm().GetCompetitorCount(kDatabase), 3u);
    CEventRunCompetitorListCtrl& list = view.GetList();

    // Its own rows dropped back on it add nothing.
    list.SelectAll(true);
    const size_t sent = m_echo.Sent().size();
    // Source and target are the same list, and the unchanged number of sent messages shows that
    // nothing was even asked of the server.
    list.OnDragEnd(&list);
    EXPECT_EQ(m_echo.Sent().size(), sent);

    // Anna is in the run already: Yes to all updates her; Gina and Hugo join behind place 5.
    for (int row = 0; row < source.GetItemCount(); ++row) {
        source.SetRowSelected(row, true);
    }
    m_services.messageBox.answers.clear();
    int asked = 0;
    // The question is modal and the drop does not return until it is answered. The timer is
    // therefore set before the drop and fires inside the dialog's own event loop, where it finds
    // the question and clicks.
    QTimer::singleShot(0, [&asked] {
        for (CZelDialog* dialog : CZelDialog::ModalStack()) {
            if (dynamic_cast<CQuestionDialog*>(dialog) != nullptr) {
                ++asked;
                dynamic_cast<QAbstractButton*>(dialog->GetDlgItem(CQuestionDialog::kYesToAllId))
                    ->click();
            }
        }
    });
    list.OnDragEnd(&source);
    m_echo.Answer();
    // One question is enough: Gina and Hugo are new to the run, and only Anna is a duplicate.
    EXPECT_EQ(asked, 1) << "Anna is in the run already";
    const CBaseCompetitor* gina = m_echo.Comm().FindCompetitorByText(kRun, "60");
    const CBaseCompetitor* hugo = m_echo.Comm().FindCompetitorByText(kRun, "61");
    ASSERT_NE(gina, nullptr);
    ASSERT_NE(hugo, nullptr);
    // The highest place in the run is 5, so the newcomers get 6 and 7 in the order in which they
    // were dropped.
    EXPECT_EQ(gina->GetStartPosition(), 6);
    EXPECT_EQ(hugo->GetStartPosition(), 7);
    EXPECT_EQ(m_echo.Comm().FindCompetitorByText(kRun, "7")->GetStartPosition(), 2)
        << "the updated competitor keeps her place";
}

// Both pages in the administration window with the real panes.
class PagesWithPanesTest : public RegistrationPanesTest {
protected:
    // The base fixture comes first because window and pages are built over its comm. Pages and
    // dialogs must be registered before the factory can create them by name.
    void SetUp() override {
        RegistrationPanesTest::SetUp();
        CMain::RegisterPages();
        RegisterEventDialogs();
        m_window = &m_administration.Open(m_echo.Comm());
        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.module = &m_echo.m_module;
        for (const char* factory : {CMain::kRegistrationPage, CMain::kResultPage}) {
            std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(factory, args);
            ASSERT_NE(page, nullptr) << factory;
            // The typed pointers are taken before the page is moved into the window. The window
            // owns the pages from then on, and these members only borrow them.
            if (auto* registration = dynamic_cast<CRegistrationPage*>(page.get())) {
                m_registration = registration;
            }
            if (auto* result = dynamic_cast<CResultPage*>(page.get())) {
                m_result = result;
            }
            ASSERT_TRUE(m_window->AddPage(std::move(page)));
        }
        m_window->showMaximized();
        // Both pages have to be in the window before it is told that the data is ready, and the
        // echo then answers what they asked for.
        m_window->OnDataReady();
        m_echo.Answer();
    }
    // The window closes first, while the comm and the dialog library its panes use still exist.
    // The registrations are removed next, so that later tests in the same process do not get the
    // real pages and panes.
    void TearDown() override {
        m_administration.Close();
        CDialogFactory::UnregisterPage(CMain::kRegistrationPage);
        CDialogFactory::UnregisterPage(CMain::kResultPage);
        for (const char* pane : {"CEventFormView", "CRegistrationView", "CRunMergeView"}) {
            CDialogFactory::UnregisterPane(pane);
        }
        RegistrationPanesTest::TearDown();
    }
    CFrameLibraryDialog& Frame() { return *m_window->GetFrameDialog(); }
    // The index follows the order in which the pages were added: 0 for registration, 1 for
    // results. Becoming visible may take some turns of the event loop.
    void ShowPage(int index, QWidget* page) {
        Frame().SelectPage(index);
        ASSERT_TRUE(ProcessEventsUntil([page] { return page->isVisible(); }));
    }

    // The fixed size keeps the layout in the screenshots the same from run to run.
    AdministrationWindow m_administration{1200, 760};
    CFrameLibraryChildWnd* m_window = nullptr;
    CRegistrationPage* m_registration = nullptr;
    CResultPage* m_result = nullptr;
};

TEST_F(PagesWithPanesTest, TheRegistrationPageShowsTheChosenRunsCompetitors) {
    ShowPage(0, m_registration);
    CRegistrationFrameWnd& frame = *m_registration->GetFrame();
    // The cast fails if the factory supplied some other pane under that name, so it proves that
    // the real view is in the frame.
    auto* view = dynamic_cast<CRegistrationView*>(frame.GetView());
    ASSERT_NE(view, nullptr) << "the real registration view";
    ASSERT_NE(dynamic_cast<CEventFormView*>(frame.GetEventFormView()), nullptr);
    // The message is sent straight to the page, as if the event tree had reported the run, so this
    // test does not depend on the tree's items.
    m_registration->SendMessage(CRegistrationPage::kTreeSelectionMessage, kRun);
    m_echo.Answer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Rows(view->GetList()) == 5; }));
    EXPECT_EQ(view->GetOwnerId(), kRun);
    EXPECT_EQ(view->GetHeader().GetCount(), 5);
    // The run's classes below the list.
    EXPECT_TRUE(ProcessEventsUntil([&] { return view->GetClassList().GetItemCount() == 2; }));
    EXPECT_GT(view->GetClassList().Columns().GetShownCount(), 0)
        << "the classes are drawn after the page chose a group first";
    // The picture is taken only after the rows and classes have arrived, otherwise it would show
    // an empty page.
    const std::string path = Screenshot::Write(*m_window, "events", "registration");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

TEST_F(PagesWithPanesTest, TheResultPageShowsTheRunInTheRunAndMergeView) {
    ShowPage(1, m_result);
    CResultFrameWnd& frame = *m_result->GetFrame();
    auto* view = dynamic_cast<CRunMergeView*>(frame.GetView());
    ASSERT_NE(view, nullptr) << "the real run and merge view";
    m_result->SendMessage(CResultPage::kSelectItemMessage, kRun);
    m_echo.Answer();
    ASSERT_TRUE(ProcessEventsUntil([view] { return view->IsRunShown(); }));
    // The window must hold the very record the comm holds, not merely one with the same id.
    EXPECT_EQ(view->GetRunWindow().GetRun(), m_echo.Comm().FindRun(kRun));
    const std::string path = Screenshot::Write(*m_window, "events", "result-page");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
