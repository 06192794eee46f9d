// The registration page in the console's main frame, under the frame's header: its task pane
// and the dialogs its tasks open, the Tools popup that lives and goes with the page, the event
// tree's choice, F3, the group wizard for an event without groups, the view menu, the event
// selector and the track simulator's start.
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/ICompetitorDatabaseWindow.h"
#include "console/app/MainFrame.h"
#include "console/app/RegistrationFrameWnd.h"
#include "console/app/RegistrationPage.h"
#include "console/controls/RMEventComboBox.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "platform/process/ProcessEnvironment.h"
#include "platform/ui/ZServices.h"
#include "tests/console/app/AdministrationWindow.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/app/FakeFramePanes.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using Page = CRegistrationPage;
using M = RegistrationPageModel;

using namespace RegistrationRecords;

// Runs the page inside a main frame and a frame library window, with the panes, dialogs and
// services replaced by fakes that record what reaches them. The tests drive it from outside, by
// window messages, hot keys and signals, and then read those records, the model and the window's
// state.
class RegistrationPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records go in before the page exists, so that the page finds a current event with
        // groups as soon as the data is reported ready.
        RegistrationRecords::Put(m_store);
        // The dialog library is one global object built on this store's connection. It has to
        // exist before a page command can open a dialog, and it gets its owner window once the
        // frame is known.
        CDialogLib::Create(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
        m_frame = &m_administration.Frame();
        CDialogLib::Get()->SetOwnerWindow(m_frame);
        m_window = &m_administration.Open(m_store);
        auto page = std::make_unique<Page>(nullptr, &m_store.Comm());
        // The plain pointer is taken before the move, since AddPage takes over the ownership and
        // leaves the local pointer empty.
        m_page = page.get();
        EXPECT_TRUE(m_window->AddPage(std::move(page)));
        m_window->showMaximized();
        m_window->OnDataReady();
        // The page becomes visible through the event loop. Without this wait the tests of F3 and
        // of the group wizard, which depend on visibility, could begin with a page not shown yet.
        EXPECT_TRUE(ProcessEventsUntil([this] { return m_page->isVisible(); }));
    }
    // Runs before the fixture's members are destroyed, so the global library is gone before the
    // connection it was given.
    void TearDown() override { CDialogLib::Destroy(); }

    CBaseEvent* Event(uint32_t id) { return m_store.Store().FindEvent(id); }
    // Read from the task pane itself, group by group, so the result is in the pane's order and not
    // sorted by command. The expected lists in this file follow that order.
    std::vector<uint32_t> EnabledTasks() const {
        std::vector<uint32_t> enabled;
        for (const auto& group : m_page->GetTasks()->Tasks().GetGroups()) {
            for (const auto& task : group->tasks) {
                if (task->enabled) {
                    enabled.push_back(task->command);
                }
            }
        }
        return enabled;
    }
    // The texts of the main menu's popup at the position.
    std::vector<std::string> PopupTexts(size_t position) {
        std::vector<std::string> texts;
        const ZMenu::Item* item = m_frame->Menu().GetSystemMenu().GetItem(position);
        // For an item that opens a popup, the id holds the popup's handle. A position without an
        // item gives a null popup, and the loop below then returns an empty list.
        CZelMenu* popup = item ? CZelMenu::FromHandle(item->id) : nullptr;
        for (size_t index = 0; popup && index < popup->GetSystemMenu().GetMenuItemCount();
             ++index) {
            std::string text;
            popup->GetItemText(static_cast<uint32_t>(index), MF_BYPOSITION, text);
            texts.push_back(text);
        }
        return texts;
    }
    std::string MenuText(uint32_t position) {
        std::string text;
        m_frame->Menu().GetItemText(position, MF_BYPOSITION, text);
        return text;
    }
    // The tests read the outcome right after this call, so they count on the page handling the
    // command before SendMessage returns.
    void Command(uint32_t id) { m_page->SendMessage(WM_COMMAND, id); }
    bool DatabaseShown() { return m_page->GetDatabaseWindow()->GetWindow().isVisible(); }

    // The order of these members matters: the language, the fakes and the store are built before
    // the administration window that uses them, and destroyed after it.
    EnglishLanguage m_english;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    FakeFramePanes m_panes;
    PageStore m_store;
    AdministrationWindow m_administration{1400, 800};
    // These three pointers own nothing. They point into the administration window, and m_page has
    // to be set again when a test replaces the page.
    CMainFrame* m_frame = nullptr;
    CFrameLibraryChildWnd* m_window = nullptr;
    Page* m_page = nullptr;
};

TEST_F(RegistrationPageTest, ShowsTheCurrentEventsFirstGroupWithItsTasksAndToolsPopup) {
    EXPECT_EQ(m_page->Model().GetCurrentEvent(), Event(kEvent));
    EXPECT_EQ(m_page->Model().GetSelectedId(), kGroup) << "the event's first group";
    EXPECT_EQ(EnabledTasks(),
              (std::vector<uint32_t>{M::kNewGroup, M::kCopyGroup, M::kNewRun, M::kImportRuns,
                                     M::kExportRuns, M::kModifyTimeSchedule,
                                     M::kShowCompetitorDatabase, M::kImportCompetitors,
                                     M::kImportFederationCompetitors, M::kExportCompetitors,
                                     M::kPrint, M::kSwitchView}));
    // The order shows three stages: the panes are initialised, then the tree gets the event, then
    // the group reaches the database, the list and at last the tree. A target set before a pane's
    // Init would reach a pane that is not ready.
    EXPECT_EQ(m_panes.log, (Log{"tree.Init groups+runs nodrop", "view.Init", "database.Init",
                                "database.Refresh", "tree.SetEvent 80000010",
                                "database.SetTarget 80000012", "tree.GetSelection",
                                "view.SetSelection 80000012 ''", "tree.SelectItem 80000012"}));
    EXPECT_EQ(m_panes.notifyWindow, m_page) << "the tree reports to the page";
    // Compared by its beginning, which leaves open what the selector writes after the name.
    EXPECT_TRUE(m_page->GetSelector()->currentText().startsWith("Club Day"));

    EXPECT_EQ(MenuText(Page::kToolsPosition), "&Tools");
    EXPECT_EQ(PopupTexts(Page::kToolsPosition),
              (Log{"Transponder translation table...", "", "Start track simulator", "",
                   "Options..."}));
    // The frame fills the page right of the selector, the tasks below the selector.
    const QRect selector = m_page->GetSelector()->geometry();
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the first one
    // outside, and 5 is the gap. A selector with x 5 and width 200 has right() 204, and the frame
    // starts at 210.
    EXPECT_EQ(m_page->GetFrame()->x(), selector.right() + 1 + 5);
    EXPECT_EQ(m_page->GetFrame()->geometry().right() + 1, m_page->width() - 5);
    EXPECT_EQ(m_page->GetTasks()->y(), selector.bottom() + 1 + 5);
    EXPECT_EQ(m_page->GetTasks()->geometry().bottom() + 1, m_page->height() - 5);

    const std::string path = Screenshot::Write(*m_window, "registration", "page");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    m_window->RemoveAllPages();
    // The menu belongs to the main frame and outlives the page, so the page has to take its popup
    // out when it is removed.
    EXPECT_NE(MenuText(Page::kToolsPosition), "&Tools") << "the popup goes with the page";
}

struct TaskCase {
    uint32_t command;
    Log shown;     // with the current event and its first group
    Log without;   // with no current event
};

TEST_F(RegistrationPageTest, TasksOpenTheirDialogsAndAskForAnEventWhenThereIsNone) {
    // The new-run task is not in this table because it asks for a group in a menu first; two tests
    // of its own follow.
    const TaskCase cases[] = {
        {M::kNewGroup, {"CGroupWizardDialog"}, {}},
        {M::kCopyGroup, {"CCopyGroupWizardDialog"}, {}},
        {M::kImportRuns, {"CImportRunDialog"}, {"CImportRunDialog"}},
        {M::kExportRuns, {"CExportRunDialog"}, {"CExportRunDialog"}},
        {M::kImportCompetitors, {"CImportCompetitorDialog"}, {"CImportCompetitorDialog"}},
        {M::kExportCompetitors, {"CExportCompetitorDialog"}, {"CExportCompetitorDialog"}},
        {M::kImportFederationCompetitors, {"CImportKNSBDialog"}, {}},
    };
    for (const TaskCase& task : cases) {
        // Clears just the list of shown dialogs. The dialogs made so far are kept, and their
        // arguments are checked after the loop.
        m_dialogs.shown.clear();
        Command(task.command);
        EXPECT_EQ(m_dialogs.ShownClasses(), task.shown) << task.command;
    }
    // Import and export work on the selected group, while the group wizard gets the event that the
    // new group will belong to.
    EXPECT_EQ(m_dialogs.MadeOf("CImportCompetitorDialog").back()->args.id, kGroup);
    EXPECT_EQ(m_dialogs.MadeOf("CExportCompetitorDialog").back()->args.id, kGroup);
    EXPECT_EQ(m_dialogs.MadeOf("CGroupWizardDialog").back()->args.id, kEvent);
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    // A page whose frame never had an event.
    m_window->RemoveAllPages();
    auto page = std::make_unique<Page>(nullptr, &m_store.Comm());
    // Command sends to m_page, so the pointer has to move on to the new page before the loop
    // below.
    m_page = page.get();
    m_window->AddPage(std::move(page));
    // These three need an event to work on. Without one each shows a message box instead of its
    // dialog or menu, which makes the three boxes counted below.
    for (const uint32_t command : {M::kNewGroup, M::kNewRun, M::kCopyGroup}) {
        m_dialogs.shown.clear();
        Command(command);
        EXPECT_TRUE(m_dialogs.ShownClasses().empty()) << command;
    }
    ASSERT_EQ(m_services.messageBox.shown.size(), 3u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Select an Event");
    // Also needs an event, but does nothing at all without one, so the count of boxes stays at
    // three.
    Command(M::kImportFederationCompetitors);
    EXPECT_TRUE(m_dialogs.ShownClasses().empty());
    EXPECT_EQ(m_services.messageBox.shown.size(), 3u) << "nothing said for that one";
}

TEST_F(RegistrationPageTest, NewRunOffersTheEventsGroupsAndAddsTheRunToThePickedOne) {
    // Group items are numbered from kFirstGroupCommand in menu order, so adding 1 picks the second
    // group: Juniors is 0 and Seniors is 1.
    m_services.menuRunner.choices = {CDialogLib::kFirstGroupCommand + 1};
    Command(M::kNewRun);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    std::vector<std::string> texts;
    for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
        texts.push_back(item.text);
    }
    EXPECT_EQ(texts, (Log{"Select a group to add the new run to", "", "Juniors", "Seniors"}));
    ASSERT_EQ(m_dialogs.ShownClasses(), (Log{"CRunDialog"}));
    // Groups are stored as event records under their event, so the run dialog's event id is the id
    // of the picked group.
    EXPECT_EQ(m_dialogs.made.back().args.eventId, kLaterGroup);
}

// The group menu of a new run: the event's groups not marked deleted, in the store's order,
// under the title; the title or a menu without groups opens nothing.
TEST_F(RegistrationPageTest, TheNewRunMenuOffersTheCurrentEventsGroups) {
    struct Case {
        uint32_t event;
        uint32_t choice;
        Log texts;
        Log shown;
    };
    const std::string title = "Select a group to add the new run to";
    // Choosing the title returns a command below the group items and must not be taken for a
    // group. A choice of 0 is a menu closed without choosing.
    const Case cases[] = {
        {kEvent, CDialogLib::kSelectGroupCommand, {title, "", "Juniors", "Seniors"}, {}},
        {kEvent, CDialogLib::kFirstGroupCommand, {title, "", "Juniors", "Seniors"},
         {"CRunDialog"}},
        {kEmptyEvent, CDialogLib::kSelectGroupCommand, {title, ""}, {}},
        {kEmptyEvent, 0, {title, ""}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Hex(test.event) + " " + std::to_string(test.choice));
        // Goes straight to the page, as the frame would do it. The second row repeats the first
        // one's event, which changes nothing.
        m_page->OnEventSelected(Event(test.event));
        m_dialogs.shown.clear();
        m_services.menuRunner.shown.clear();
        m_services.menuRunner.choices = {test.choice};
        Command(M::kNewRun);
        ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
        Log texts;
        for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
            texts.push_back(item.text);
        }
        EXPECT_EQ(texts, test.texts);
        EXPECT_EQ(m_dialogs.ShownClasses(), test.shown);
    }
    // The list of dialogs made is not cleared between rows. The last one is therefore still the
    // run dialog of the second row, and the two rows after it made none.
    EXPECT_EQ(m_dialogs.made.back().args.eventId, kGroup);
}

TEST_F(RegistrationPageTest, PrintAndViewMenuGoToTheCompetitorList) {
    m_panes.log.clear();
    // Print opens no menu, so the three answers go to the three view menus: icons, then details,
    // then closed without a choice.
    m_services.menuRunner.choices = {Page::kIconView, Page::kListView, 0};
    Command(M::kPrint);
    Command(M::kSwitchView);
    Command(M::kSwitchView);
    Command(M::kSwitchView);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 3u);
    EXPECT_FALSE(m_services.menuRunner.shown[0][0].checked);
    EXPECT_TRUE(m_services.menuRunner.shown[0][1].checked) << "details while not in icons";
    // The second menu is built after the first choice was carried out, so the check mark has moved
    // to the icon view.
    EXPECT_TRUE(m_services.menuRunner.shown[1][0].checked);
    // Three lines for four commands: the last menu was closed without a choice and left the view
    // as it was.
    EXPECT_EQ(m_panes.log,
              (Log{"view.PrintCompetitors", "view.SetIconView 1", "view.SetIconView 0"}));
}

TEST_F(RegistrationPageTest, TheTreesChoiceSelectsAndNoChoiceLeavesOnlyTheEventsTasks) {
    // Stands in for the tree, which reports the chosen id to the page in the message's first
    // parameter.
    m_page->SendMessage(Page::kTreeSelectionMessage, kRun);
    EXPECT_EQ(m_page->Model().GetSelectedId(), kRun);
    // The page hands the id back to the tree as well, so a selection that starts elsewhere shows
    // there too. The log still holds the calls from the set-up, so just its last line is compared.
    EXPECT_EQ(m_panes.log.back(), "tree.SelectItem 40000010");
    Command(M::kImportCompetitors);
    EXPECT_EQ(m_dialogs.MadeOf("CImportCompetitorDialog").back()->args.id, kRun);

    // The tree reports an empty choice with the same value the model uses, and the event's tasks
    // stay on because the event itself has not changed.
    m_page->SendMessage(Page::kTreeSelectionMessage, RegistrationPageModel::kNoSelection);
    const std::vector<uint32_t> eventOnly = {M::kNewGroup, M::kCopyGroup, M::kImportRuns,
                                             M::kExportRuns, M::kModifyTimeSchedule,
                                             M::kShowCompetitorDatabase,
                                             M::kImportFederationCompetitors};
    EXPECT_EQ(EnabledTasks(), eventOnly);
}

TEST_F(RegistrationPageTest, F3TogglesTheDatabaseOnlyWhileThePageIsShown) {
    ASSERT_NE(m_page->GetDatabaseWindow(), nullptr);
    EXPECT_FALSE(DatabaseShown());
    m_page->OnHotKey(M::kF3, 0);
    EXPECT_TRUE(DatabaseShown());
    // The task and the hot key share one toggle: F3 has shown the window, so the task now hides
    // it.
    Command(M::kShowCompetitorDatabase);
    EXPECT_FALSE(DatabaseShown());
    m_page->hide();
    m_page->OnHotKey(M::kF3, 0);
    // A child of a hidden page reports isVisible() as false in either case. isVisibleTo(m_page)
    // ignores that the page is hidden and tells whether the window itself was switched on.
    EXPECT_FALSE(m_page->GetDatabaseWindow()->GetWindow().isVisibleTo(m_page));
}

TEST_F(RegistrationPageTest, AnEventWithoutGroupsOpensTheGroupWizardWhenThePageIsShown) {
    m_page->hide();
    // The event comes while the page is hidden, so the wizard has to wait: the need for it is kept
    // until the page is shown.
    m_page->OnEventSelected(Event(kEmptyEvent));
    EXPECT_EQ(m_page->Model().GetSelectedId(), RegistrationPageModel::kNoSelection);
    EXPECT_TRUE(m_dialogs.ShownClasses().empty());
    m_page->show();
    // Showing the page starts a timer and the wizard opens when it fires, so the event loop has to
    // run before the dialog can be seen.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_dialogs.ShownClasses().empty(); }));
    EXPECT_EQ(m_dialogs.ShownClasses(), (Log{"CGroupWizardDialog"}));
    EXPECT_EQ(m_dialogs.MadeOf("CGroupWizardDialog")[0]->args.id, kEmptyEvent);
    // The timer is stopped once it has fired; if it kept running, the wizard would open again and
    // again for an event that still has no groups.
    EXPECT_FALSE(m_page->HasTimer(Page::kGroupWizardTimer)) << "once";
}

TEST_F(RegistrationPageTest, TheSelectorsChoiceOfAnotherEventBecomesTheFramesEvent) {
    CRMEventComboBox& selector = *m_page->GetSelector();
    const auto indexOf = [&selector](uint32_t id) {
        for (int index = 0; index < selector.count(); ++index) {
            // The item data is a 64-bit number and is cut to 32 bits before comparing. Ids with
            // the top bit set then match however they were widened: 2147483664 and -2147483632
            // both become 80000010.
            if (static_cast<uint32_t>(selector.itemData(index).toLongLong()) == id) {
                return index;
            }
        }
        return -1;
    };
    m_panes.log.clear();
    // Emits the signal that a user's choice causes, without moving the combo box's own index.
    selector.activated(indexOf(kEvent));
    EXPECT_TRUE(m_panes.log.empty()) << "the current event again is no news";
    selector.activated(indexOf(kEmptyEvent));
    EXPECT_EQ(m_page->Model().GetCurrentEvent(), Event(kEmptyEvent));
    // The choice makes a round trip: the model reports it, the frame takes it as its event and
    // tells the page, whose model then follows. Both ends are checked.
    EXPECT_EQ(m_window->GetFrameDialog()->Host().GetCurrentEvent(), Event(kEmptyEvent));
}

TEST_F(RegistrationPageTest, ToolsOpenTheirDialogsAndStartTheSimulatorWithoutAShell) {
    // The popup hangs in the main frame's menu, so its commands arrive at the frame and have to be
    // passed on to the page.
    m_frame->SendMessage(WM_COMMAND, Page::kTranslationTable);
    m_frame->SendMessage(WM_COMMAND, Page::kOptions);
    EXPECT_EQ(m_dialogs.ShownClasses(), (Log{"CTranslationsDialog", "CGeneralSettingsDialog"}));

    m_frame->SendMessage(WM_COMMAND, Page::kTrackSimulator);
    ASSERT_EQ(m_services.processLauncher.started.size(), 1u);
    const auto& started = m_services.processLauncher.started[0];
    const std::filesystem::path program(started.program);
    EXPECT_EQ(program.filename(), m_administration.Package().GetConsoleFileName());
    // The simulator is the console's own program file, taken from the folder of the running
    // executable, so the current directory plays no part.
    EXPECT_EQ(program.parent_path(), std::filesystem::path(GetExecutablePath()).parent_path());
    // The arguments are handed over as a list, one entry each, so no command line has to be quoted
    // or split.
    EXPECT_EQ(started.arguments, (Log{"127.0.0.1", "simulation"}));
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    // From here the launcher reports failure, and the page has to turn that into a message; the
    // successful start above showed none.
    m_services.processLauncher.fail = true;
    m_frame->SendMessage(WM_COMMAND, Page::kTrackSimulator);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Could not launch the track simulator.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Tramox");
}

}  // namespace
