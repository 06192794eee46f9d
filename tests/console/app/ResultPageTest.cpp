// The result page's window over its rules: the task pane and what its tasks open, the event
// tree's choice, the menus through the menu runner, the online popup in the main menu, the event
// selector, and a live merge as the task panes of two consoles show it.
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/Main.h"
#include "console/app/MainFrame.h"
#include "console/app/ResultPage.h"
#include "console/app/ResultPageModel.h"
#include "console/app/SelectionCallback.h"
#include "console/controls/RMEventComboBox.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "core/model/BaseRun.h"
#include "platform/ui/ZServices.h"
#include "console/app/ResultFrameWnd.h"
#include "tests/console/app/AdministrationWindow.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/app/FakeFramePanes.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using M = ResultPageModel;

using namespace ResultRecords;
// Records the tests add themselves, on top of those ResultRecords::Put lays down. The pane log
// prints ids in hex, so this one appears there as 80000020.
constexpr uint32_t kNightRace = 0x80000020;
constexpr uint32_t kNewMerge = 0x20000012;
// WM_COMMAND as the page receives it from its task pane, with the task's command id as the first
// parameter.
constexpr uint32_t kWmCommand = 0x0111;

// Expected captions are looked up by key in the current language, so the tests compare against the
// loaded texts and not against literal English.
std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Takes the frame's place as the page's selection callback. It keeps the events passed to it as
// bare pointers, which it does not own, and answers 1 for an event and 0 for null; runs are
// ignored.
class RecordingCallback : public CSelectionCallback {
public:
    int EventSelected(CBaseEvent* event) override {
        events.push_back(event);
        return event != nullptr ? 1 : 0;
    }
    void RunSelected(CBaseRun*) override {}

    std::vector<CBaseEvent*> events;
};

// One console: its store, and the result page over it, started as the frame starts it.
struct PageConsole {
    // The records go into the store before the page starts, so the page finds them when it reads
    // its data. A live value of 1 makes the calculated merge live from the start; withEvent false
    // leaves the page with no current event, though its records are there.
    explicit PageConsole(int32_t live = 0, bool withEvent = true) {
        ResultRecords::Put(store, live);
        page.SetContext(nullptr, &callback);
        page.resize(900, 600);
        page.InitDialog();
        page.OnDataReady();
        if (withEvent) {
            page.OnEventSelected(store.Store().FindEvent(kEvent));
        }
    }
    // The event tree's choice.
    void Choose(uint32_t id) { page.SendMessage(CResultPage::kSelectItemMessage, id); }
    // A task link clicked.
    void Click(uint32_t command) { page.SendMessage(kWmCommand, command); }
    // A command the pane does not hold counts as disabled too, so a false answer alone does not
    // prove that the task exists.
    bool Enabled(uint32_t command) const {
        const TasksModel::Task* task = page.Tasks()->Tasks().FindTask(command);
        return task != nullptr && task->enabled;
    }
    // The messages sent to the server.
    std::vector<uint16_t> Sent() { return store.SentIds(); }

    // The order of these members matters: the page is built on the store's connection and is given
    // the callback, so both are declared before it and outlive it.
    PageStore store;
    RecordingCallback callback;
    CResultPage page{nullptr, store.Comm()};
};

class ResultPageTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made. The consoles are built in
    // the test bodies, which run after this.
    void SetUp() override { OffscreenApplication::Get(); }

    // The fakes are fixture members, so they exist before a test body builds its consoles and are
    // still there when those consoles are destroyed. Consoles in one test share them, so their
    // logs mix unless a test clears them.
    FakeServices m_services;
    TestEnglishTexts m_texts;
    FakeDialogs m_dialogs;
    FakeFramePanes m_panes;
};

// Starts without a current event, so the same console can show which tasks are enabled before an
// event arrives and which one the event alone adds.
TEST_F(ResultPageTest, TheTaskPaneHoldsItsFourGroupsInOrder) {
    PageConsole console(0, false);
    const auto& groups = console.page.Tasks()->Tasks().GetGroups();
    // Commands are compared as whole vectors, so an added, missing or moved task fails as surely
    // as a wrong one.
    const std::vector<std::pair<const char*, std::vector<uint32_t>>> expected = {
        {"lgLabel_Result_Tasks",
         {M::kAssignPoints, M::kClearPoints, M::kEditPointsScheme, M::kStartingGrid,
          M::kAnnouncements, M::kPenalties, M::kCopyToRun}},
        {"lgLabel_Merged_Result_Tasks",
         {M::kNewMergeEasy, M::kNewMerge, M::kModifyMerge, M::kCalculateMerge, M::kClearMerge,
          M::kStartLiveMerge, M::kStopLiveMerge}},
        {"lgLabel_Publish_Tasks",
         {M::kExportResults, M::kExportLaptimes, M::kExportPoints, M::kPrint}},
        {"lgLabel_View_Tasks", {M::kTrackChart}},
    };
    // Stops the test on a different count, because the loop below indexes the expected list by the
    // pane's own group number.
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t group = 0; group < groups.size(); ++group) {
        EXPECT_EQ(groups[group]->caption, Text(expected[group].first));
        std::vector<uint32_t> commands;
        for (const auto& task : groups[group]->tasks) {
            commands.push_back(task->command);
        }
        EXPECT_EQ(commands, expected[group].second) << expected[group].first;
    }
    const TasksModel::Task* assign = console.page.Tasks()->Tasks().FindTask(M::kAssignPoints);
    EXPECT_EQ(assign->caption, Text("lgButton_AssignPoints"));
    EXPECT_EQ(assign->image, 20);
    // Nothing is chosen and no event is current: only the full merge wizard can start.
    EXPECT_TRUE(console.Enabled(M::kNewMerge));
    EXPECT_FALSE(console.Enabled(M::kNewMergeEasy));
    EXPECT_FALSE(console.Enabled(M::kTrackChart));
    EXPECT_FALSE(console.Enabled(M::kAssignPoints));

    // An event with nothing chosen in it is enough for the easy merge.
    console.page.OnEventSelected(console.store.Store().FindEvent(kEvent));
    EXPECT_TRUE(console.Enabled(M::kNewMergeEasy));
}

// The enabled tasks depend on the kind of the chosen item: a run offers penalties, a merge offers
// modifying, and a calculated merge can also supply a starting grid.
TEST_F(ResultPageTest, TheEventTreesChoiceSelectsAndTheTasksFollow) {
    PageConsole console;
    console.Choose(kQualifying);
    EXPECT_EQ(console.page.Model()->GetSelectedId(), kQualifying);
    EXPECT_TRUE(console.Enabled(M::kPenalties));
    EXPECT_TRUE(console.Enabled(M::kTrackChart)) << "the run is running";
    EXPECT_FALSE(console.Enabled(M::kModifyMerge));

    console.Choose(kCalculated);
    EXPECT_EQ(console.page.Model()->GetSelectedId(), kCalculated);
    EXPECT_FALSE(console.Enabled(M::kPenalties));
    EXPECT_FALSE(console.Enabled(M::kTrackChart));
    EXPECT_TRUE(console.Enabled(M::kModifyMerge));
    EXPECT_TRUE(console.Enabled(M::kStartingGrid));

    // A group of the tree is no run or merge.
    console.Choose(kGroup);
    // The choice is ignored, not treated as a deselection, so the merge chosen before stays
    // selected.
    EXPECT_EQ(console.page.Model()->GetSelectedId(), kCalculated);

    // Another event drops the selection.
    console.store.PutEvent(kNightRace, "Night Race");
    console.page.OnEventSelected(console.store.Store().FindEvent(kNightRace));
    EXPECT_EQ(console.page.Model()->GetSelectedId(), M::kNoId);
    EXPECT_FALSE(console.Enabled(M::kModifyMerge));
}

// Each row chooses an item, clicks a task and checks the dialog class and the id it was given. For
// example, penalties on kRace must show CPenaltiesDialog with kRace as its id.
TEST_F(ResultPageTest, TasksOpenTheirDialogsOnTheSelection) {
    PageConsole console;
    // Paired with Destroy at the end of the test, which runs while the console whose connection
    // was passed in still exists.
    CDialogLib::Create(nullptr, &console.store.Comm(), nullptr, nullptr, nullptr);
    struct Case {
        uint32_t command;
        uint32_t selection;
        const char* dialog;  // null: none
        // The id the dialog must receive. The points schemes are not tied to the selection, so
        // their row expects kNoId; in a row without a dialog this value is not read.
        uint32_t id;
    };
    const Case cases[] = {
        {M::kAnnouncements, kRace, "CAnnouncementsDialog", kRace},
        {M::kPenalties, kRace, "CPenaltiesDialog", kRace},
        {M::kModifyMerge, kCalculated, "CMergeDialog", kCalculated},
        {M::kExportLaptimes, kRace, "CExportLaptimesDialog", kRace},
        {M::kExportLaptimes, kCalculated, nullptr, 0},
        {M::kExportPoints, kCalculated, "CExportPointsDialog", kCalculated},
        {M::kEditPointsScheme, kRace, "CPointSchemesDialog", DialogArgs::kNoId},
        {M::kCopyToRun, kRace, "CCopyCompetitorsDialog", kRace},
        {M::kCopyToRun, kCalculated, "CCopyCompetitorsDialog", kCalculated},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.command) + " on " + Hex(test.selection));
        // Clearing both lists for each row makes the first dialog made the one this row opened.
        // Without it, front() would still be the dialog of an earlier row.
        m_dialogs.made.clear();
        m_dialogs.shown.clear();
        console.Choose(test.selection);
        console.Click(test.command);
        if (test.dialog == nullptr) {
            EXPECT_TRUE(m_dialogs.shown.empty());
            continue;
        }
        ASSERT_EQ(m_dialogs.ShownClasses(), std::vector<std::string>{test.dialog});
        EXPECT_EQ(m_dialogs.made.front().args.id, test.id);
    }
    // Copying names the event and the view the competitors come from.
    const DialogArgs& copy = m_dialogs.made.front().args;
    EXPECT_EQ(copy.eventId, kEvent);
    EXPECT_EQ(copy.text, "lgView_MergeResults");
    console.Choose(kRace);
    console.Click(M::kCopyToRun);
    // From here the dialogs pile up, so the newest is at the back. A run as the source names the
    // results view, where the merge above named the merge view.
    EXPECT_EQ(m_dialogs.made.back().args.text, "lgView_Results");

    // The points wizard gets the selection as its item.
    console.Click(M::kAssignPoints);
    // The class is checked first because passThrough is an std::any: the cast throws unless it
    // holds exactly a uint32_t, which is what this dialog is given.
    ASSERT_EQ(m_dialogs.made.back().className, "CPointsDialog");
    EXPECT_EQ(std::any_cast<uint32_t>(m_dialogs.made.back().args.passThrough), kRace);
    CDialogLib::Destroy();
}

// A run can be chosen without a current event, yet the run dialogs need both. The page then shows
// an information box instead of a dialog.
TEST_F(ResultPageTest, WithoutACurrentEventTheRunDialogsAskForARun) {
    PageConsole console(0, false);
    CDialogLib::Create(nullptr, &console.store.Comm(), nullptr, nullptr, nullptr);
    console.Choose(kRace);
    for (const uint32_t command : {M::kAssignPoints, M::kAnnouncements, M::kPenalties}) {
        // Each command must raise a box of its own, so the one before is dropped before the count
        // is taken.
        m_services.messageBox.shown.clear();
        console.Click(command);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u) << command;
        EXPECT_EQ(m_services.messageBox.shown[0].text, Text("lgMsgGeneral_Please_Select_Run"));
        EXPECT_EQ(m_services.messageBox.shown[0].caption, Text("lgTitle_Select_a_Run"));
        EXPECT_EQ(m_services.messageBox.shown[0].style, static_cast<unsigned>(MB_ICONINFORMATION));
    }
    // Modifying a merge needs the event too, and says nothing.
    console.Choose(kCalculated);
    m_services.messageBox.shown.clear();
    console.Click(M::kModifyMerge);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    // The made and shown dialogs were not cleared during this test, so this covers the three run
    // commands above as well.
    EXPECT_TRUE(m_dialogs.shown.empty());
    CDialogLib::Destroy();
}

// The fake menu runner answers from a list of choices that must be filled before the click, since
// the menu is run and answered while the click is handled.
TEST_F(ResultPageTest, TheMenusOfNewMergeAndStartingGridGoThroughTheMenuRunner) {
    PageConsole console;
    CDialogLib::Create(nullptr, &console.store.Comm(), nullptr, nullptr, nullptr);
    // The groups by name: Juniors, Seniors; the operator picks Seniors.
    m_services.menuRunner.choices = {M::kFirstGroupItem + 1};
    console.Click(M::kNewMergeEasy);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    std::vector<std::string> texts;
    for (const ZMenuItem& item : m_services.menuRunner.shown[0]) {
        // Separators have no text worth comparing, so a dash stands for them and their place in
        // the menu is checked too.
        texts.push_back(item.separator ? "-" : item.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{Text("lgLabel_Select_Group_For_Merge"), "-",
                                               "Juniors", "Seniors"}));
    // Index 2 is the first group, Juniors, after the title line and the separator.
    EXPECT_FALSE(m_services.menuRunner.shown[0][2].pictures.empty()) << "the group picture";
    const auto wizards = m_dialogs.MadeOf("CMergeDialog");
    ASSERT_EQ(wizards.size(), 1u);
    // For the easy merge, eventId carries the group picked in the menu, not the current event;
    // Seniors is kGroup.
    EXPECT_EQ(wizards[0]->args.eventId, kGroup);
    EXPECT_EQ(wizards[0]->args.flag, 1);
    // The merge the wizard made arrives from the server and becomes the selection.
    console.store.PutMerge(kNewMerge, "Heats", kGroup);
    EXPECT_EQ(console.page.Model()->GetSelectedId(), kNewMerge);

    // A finished run's results make the grid of a run not finished: the wizard on the target.
    console.Choose(kPractice);
    // The group menu above is still in the list; without this the count below would be 2.
    m_services.menuRunner.shown.clear();
    // Its candidates: Qualifying (running) and Race; the operator picks Race.
    m_services.menuRunner.choices = {M::kFirstCandidateItem + 1};
    console.Click(M::kStartingGrid);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const auto grids = m_dialogs.MadeOf("CStartingGridWizardDialog");
    ASSERT_EQ(grids.size(), 1u);
    // The target run travels as the id and the source of the results as passThrough, so mixing up
    // the two runs fails here.
    EXPECT_EQ(grids[0]->args.id, kRace);
    EXPECT_EQ(std::any_cast<uint32_t>(grids[0]->args.passThrough), kPractice);
    CDialogLib::Destroy();
}

// The fake panes write each call into one log, so this test checks the order of the calls across
// the tree and the view as well as their arguments.
TEST_F(ResultPageTest, TheFrameShowsWhatTheTreeChoseAndTakesThePagesRequests) {
    using Log = std::vector<std::string>;
    // Without an event the log holds only what starting the panes writes, with no tree.SetEvent
    // line in it.
    PageConsole console(0, false);
    CResultFrameWnd* frame = console.page.GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &console.page);
    EXPECT_EQ(m_panes.log, (Log{"tree.Init runs+merges nodrop", "view.Init"}));
    EXPECT_EQ(m_panes.notifyWindow, &console.page) << "the tree posts its choice to the page";

    // The frame fills the page right of the selector, the tasks below the selector.
    const QRect selector = console.page.EventSelector()->geometry();
    // QRect::right() is the last pixel inside the rectangle, so + 1 gives the edge and + 5 the
    // gap. The same gap is kept at the borders: in a page of 900 by 600 the frame ends at 895 and
    // 595.
    EXPECT_EQ(frame->x(), selector.right() + 1 + 5);
    EXPECT_EQ(frame->geometry().right() + 1, console.page.width() - 5);
    EXPECT_EQ(frame->geometry().bottom() + 1, console.page.height() - 5);
    EXPECT_EQ(console.page.Tasks()->geometry().bottom() + 1, console.page.height() - 5);
    // A shown page is laid out again as it is sized.
    console.page.show();
    // On a visible widget Qt delivers the resize event within resize(), so the new geometry can be
    // read on the next line: the right edge at 995, the bottom at 695.
    console.page.resize(1000, 700);
    EXPECT_EQ(frame->geometry().right() + 1, 1000 - 5);
    EXPECT_EQ(console.page.Tasks()->geometry().bottom() + 1, 700 - 5);

    m_panes.log.clear();
    // Set before the choices, because the page asks the tree for the selected class each time an
    // item is chosen.
    m_panes.treeSelection = "Class A";
    console.page.OnEventSelected(console.store.Store().FindEvent(kEvent));
    console.Choose(kQualifying);
    console.Choose(kCalculated);
    console.Click(M::kExportResults);
    console.Click(M::kPrint);
    // Choosing an item asks the tree for the class, releases what is shown, shows the new item
    // under that class and then marks it in the tree. The run comes first, so nothing is released
    // before it; the merge replaces it, hence the one view.Release. Export and print go straight
    // to the view.
    EXPECT_EQ(m_panes.log,
              (Log{"tree.SetEvent 80000010", "tree.GetSelection",
                   "view.ShowRun 40000011 'Class A'", "tree.SelectItem 40000011",
                   "tree.GetSelection", "view.Release", "view.ShowMerge 20000010 'Class A'",
                   "tree.SelectItem 20000010", "view.Export", "view.Print"}));

    // Another class of the same merge shows it again under that class.
    m_panes.log.clear();
    m_panes.treeSelection = "Class B";
    console.Choose(kCalculated);
    // The merge id has not changed, so the page may not skip the choice as a repeat: the class is
    // part of what is shown.
    EXPECT_EQ(m_panes.log, (Log{"tree.GetSelection", "view.Release",
                                "view.ShowMerge 20000010 'Class B'", "tree.SelectItem 20000010"}));

    // Another event lets go of the shown results.
    m_panes.log.clear();
    console.store.PutEvent(kNightRace, "Night Race");
    console.page.OnEventSelected(console.store.Store().FindEvent(kNightRace));
    // The view is released before the tree changes to the new event.
    EXPECT_EQ(m_panes.log, (Log{"view.Release", "tree.SetEvent 80000020"}));
}

// The tree's mark follows the merge record's live value as records arrive, and a page started over
// a live merge sets it without any further message.
TEST_F(ResultPageTest, TheTreeMarksTheLiveMergeTheRecordsName) {
    using Log = std::vector<std::string>;
    PageConsole console;
    // Reads the log afresh at each call and keeps only the lines that begin with this prefix;
    // rfind with position 0 matches at the start of the line and nowhere else.
    const auto marks = [this] {
        Log found;
        for (const std::string& line : m_panes.log) {
            if (line.rfind("tree.SetLiveMergeId", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    };
    EXPECT_TRUE(marks().empty()) << "no merge is live";
    // The last argument is the live value: 1 marks merge 20000010, and 0 in the next record takes
    // the mark away, which the log shows as FFFFFFFF.
    console.store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculate, 1);
    console.store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculated, 0);
    EXPECT_EQ(marks(), (Log{"tree.SetLiveMergeId 20000010", "tree.SetLiveMergeId FFFFFFFF"}));

    // The second console writes into the same log, so the marks of the first are dropped before it
    // starts.
    m_panes.log.clear();
    PageConsole later(1);
    EXPECT_EQ(marks(), (Log{"tree.SetLiveMergeId 20000010"})) << "known from the records";
}

// Covers both ways of having no merge: nothing selected, and a run selected. Each must end in the
// same information box.
TEST_F(ResultPageTest, MergeCommandsWithoutAMergeAskForOne) {
    PageConsole console;
    struct Case {
        uint32_t selection;
        uint32_t command;
    };
    const Case cases[] = {
        {M::kNoId, M::kCalculateMerge}, {M::kNoId, M::kClearMerge},
        {M::kNoId, M::kStartLiveMerge}, {M::kNoId, M::kStopLiveMerge},
        {kRace, M::kCalculateMerge},    {kRace, M::kStopLiveMerge},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.command) + " on " + Hex(test.selection));
        // The model keeps its selection from row to row, so each row starts from none; the kNoId
        // rows depend on this.
        console.page.Model()->DeselectItem();
        if (test.selection != M::kNoId) {
            console.Choose(test.selection);
        }
        m_services.messageBox.shown.clear();
        console.Click(test.command);
        ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
        EXPECT_EQ(m_services.messageBox.shown[0].text, Text("lgMsgGeneral_Please_Select_Merge"));
        EXPECT_EQ(m_services.messageBox.shown[0].caption, Text("lgTitle_Select_a_Merge"));
        EXPECT_EQ(m_services.messageBox.shown[0].style, static_cast<unsigned>(MB_ICONINFORMATION));
    }
    // Checked once after all rows: not one of the clicks may have sent a message to the server.
    EXPECT_TRUE(console.Sent().empty());
}

TEST_F(ResultPageTest, TheTrackChartTaskTogglesItsCaption) {
    PageConsole console;
    console.Choose(kQualifying);
    EXPECT_TRUE(console.page.IsTrackChartShown());
    // Drops the lines from starting the page and choosing the run, leaving only the two toggles to
    // compare.
    m_panes.log.clear();
    console.Click(M::kTrackChart);
    EXPECT_FALSE(console.page.IsTrackChartShown());
    // The pointer is taken once and read again after the second click, so it also relies on the
    // pane changing the caption of the same task object.
    const TasksModel::Task* task = console.page.Tasks()->Tasks().FindTask(M::kTrackChart);
    EXPECT_EQ(task->caption, Text("lgLabel_Show_Track_Chart"));
    console.Click(M::kTrackChart);
    EXPECT_TRUE(console.page.IsTrackChartShown());
    EXPECT_EQ(task->caption, Text("lgLabel_Hide_Track_Chart"));
    EXPECT_EQ(m_panes.log, (std::vector<std::string>{"view.ShowTrackChart 0",
                                                     "view.ShowTrackChart 1"}))
        << "the shown run's window follows";
}

// The selector does not switch the page's event itself: it reports the chosen event to the
// callback, and only when it differs from the current one.
TEST_F(ResultPageTest, ChoosingAnotherEventInTheSelectorMakesItTheFramesEvent) {
    PageConsole console;
    console.store.PutEvent(kNightRace, "Night Race");
    CRMEventComboBox& selector = *console.page.EventSelector();
    // Imitates a user's pick. Setting a combo box's line from code does not emit activated in Qt,
    // so the signal is sent by hand afterwards. The ids are looked up as qlonglong, in which
    // 0x80000020 is 2147483680 and not a negative number. The ASSERT leaves only this lambda, not
    // the test.
    const auto choose = [&selector](uint32_t id) {
        const int line = selector.findData(QVariant::fromValue<qlonglong>(id));
        ASSERT_GE(line, 0);
        selector.SetCurSel(line);
        emit selector.activated(line);
    };
    choose(kEvent);
    EXPECT_TRUE(console.callback.events.empty()) << "the current event is chosen again";
    choose(kNightRace);
    // The list was empty after the first pick, so a count of one means that exactly the second
    // pick was reported.
    ASSERT_EQ(console.callback.events.size(), 1u);
    EXPECT_EQ(console.callback.events[0]->GetId(), kNightRace);
}

// The page is registered with the factory here and unregistered at the end, so the registration
// does not carry over into other tests.
TEST_F(ResultPageTest, TheMainModulesPageFactoryMakesThePage) {
    PageStore store;
    CMain::RegisterPages();
    DialogArgs args;
    EXPECT_EQ(CDialogFactory::CreatePage(CMain::kResultPage, args), nullptr)
        << "no page without the result-manager client";
    args.rmComm = &store.Comm();
    std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(CMain::kResultPage, args);
    // The factory returns the base class, so the cast is what proves that the page made is the
    // result page.
    ASSERT_NE(dynamic_cast<CResultPage*>(page.get()), nullptr);
    EXPECT_EQ(page->GetTemplateId(), static_cast<int>(CResultPage::kTemplateId));
    EXPECT_EQ(page->GetCaption(), Text("lgButton_ResultPostProcessing"));
    CDialogFactory::UnregisterPage(CMain::kResultPage);
}

// Two consoles on one server: what one does to a live merge, the other's task pane shows once
// the server's echo arrives; a console connected later knows it from the records.
TEST_F(ResultPageTest, ALiveMergeShowsAlikeOnTheTaskPanesOfTwoConsoles) {
    // Each console has a store of its own and no server connects them. The test plays the server
    // by putting the same merge record into both stores.
    PageConsole first;
    PageConsole second;
    for (PageConsole* console : {&first, &second}) {
        console->Choose(kCalculated);
        EXPECT_TRUE(console->Enabled(M::kStartLiveMerge));
        EXPECT_FALSE(console->Enabled(M::kStopLiveMerge));
    }
    // The answer to the question that starting a live merge asks; it must be in place before the
    // click, which reads it.
    m_services.messageBox.answers = {IDYES};
    first.Click(M::kStartLiveMerge);
    EXPECT_EQ(first.Sent(), (std::vector<uint16_t>{DM_ModifyMerge}));
    EXPECT_TRUE(first.Enabled(M::kStartLiveMerge)) << "nothing changes before the echo";

    // The echo reaches both consoles, the sender included. While the merge is live it can be
    // neither started, calculated nor cleared, only stopped.
    for (PageConsole* console : {&first, &second}) {
        console->store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculate, 1);
        EXPECT_FALSE(console->Enabled(M::kStartLiveMerge));
        EXPECT_FALSE(console->Enabled(M::kCalculateMerge));
        EXPECT_FALSE(console->Enabled(M::kClearMerge));
        EXPECT_TRUE(console->Enabled(M::kStopLiveMerge));
    }
    // Another merge chosen while one is live: nothing can start, nothing to stop.
    second.Choose(kUncalculated);
    EXPECT_FALSE(second.Enabled(M::kStartLiveMerge));
    EXPECT_FALSE(second.Enabled(M::kStopLiveMerge));

    // The second console stops it; the first one's pane follows.
    second.Choose(kCalculated);
    // Only what the stop click sends should be counted below.
    second.store.ClearSent();
    second.Click(M::kStopLiveMerge);
    EXPECT_EQ(second.Sent(), (std::vector<uint16_t>{DM_ModifyMerge}));
    for (PageConsole* console : {&first, &second}) {
        // The record comes back as calculated with a live value of 0, which makes starting
        // possible again on both consoles.
        console->store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculated, 0);
        EXPECT_TRUE(console->Enabled(M::kStartLiveMerge));
        EXPECT_FALSE(console->Enabled(M::kStopLiveMerge));
    }

    // A console that connects while a merge is live.
    PageConsole later(1);
    later.Choose(kCalculated);
    EXPECT_TRUE(later.Enabled(M::kStopLiveMerge));
    EXPECT_FALSE(later.Enabled(M::kStartLiveMerge));
}

// The page in the administration window of the main frame: the online popup goes into the main
// menu with the page and out with it, and its items come through the frame.
class ResultPageInFrameTest : public ResultPageTest {
protected:
    // The application and the records come first, then the window, then the page. The window is
    // told that the data is ready only after the page is in it, so that the page is there to take
    // part in the start.
    void SetUp() override {
        ResultPageTest::SetUp();
        ResultRecords::Put(m_store);
        m_frame = &m_administration.Frame();
        m_window = &m_administration.Open(m_store);
        CDialogLib::Create(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
        auto page = std::make_unique<CResultPage>(nullptr, m_store.Comm());
        // Taken before the move, after which the unique_ptr is empty; the window owns the page
        // from then on.
        m_page = page.get();
        ASSERT_TRUE(m_window->AddPage(std::move(page)));
        m_window->OnDataReady();
    }
    // TearDown runs before the fixture's members are destroyed, so the dialog library goes while
    // the store and the main frame still exist.
    void TearDown() override { CDialogLib::Destroy(); }
    std::vector<std::string> MenuBar() {
        std::vector<std::string> texts;
        CZelMenu& menu = m_frame->Menu();
        for (size_t position = 0; position < menu.GetSystemMenu().GetMenuItemCount(); ++position) {
            std::string text;
            // Read by position, since a popup in a menu bar has no command id to look it up by.
            menu.GetItemText(static_cast<uint32_t>(position), MF_BYPOSITION, text);
            texts.push_back(text);
        }
        return texts;
    }

    // Declared before the administration window so that it is destroyed after it: the window and
    // the page in it work on this store.
    PageStore m_store;
    AdministrationWindow m_administration{1200, 760};
    CMainFrame* m_frame = nullptr;
    CFrameLibraryChildWnd* m_window = nullptr;  // owned by the MDI area
    CResultPage* m_page = nullptr;              // owned by the window
};

// Follows the popup from its place in the main menu through its commands to its removal with the
// page.
TEST_F(ResultPageInFrameTest, TheOnlinePopupGoesWithThePage) {
    ASSERT_NE(m_page->OnlinePopup(), nullptr);
    std::vector<std::string> bar = MenuBar();
    ASSERT_GE(bar.size(), 2u);
    // The popup stands second in the bar, not at the end; the size check above makes the index
    // valid.
    EXPECT_EQ(bar[1], CResultPage::kOnlineSiteName);
    std::vector<std::pair<uint32_t, std::string>> items;
    for (const ZMenuItem& item : m_page->OnlinePopup()->GetItems()) {
        items.emplace_back(item.command, item.text);
    }
    EXPECT_EQ(items, (std::vector<std::pair<uint32_t, std::string>>{
                         {CResultPage::kHomePage, Text("lgMenu_Homepage")},
                         {CResultPage::kUpload, Text("lgMenu_Upload")},
                         {CResultPage::kAccountSettings, Text("lgMenu_Account_Settings")}}));

    // The items come through the frame; the frame's current event is the one uploaded.
    CFrameLibraryDialog& frame = *m_window->GetFrameDialog();
    ASSERT_NE(frame.Host().GetCurrentEvent(), nullptr);
    // RouteCommand returns whether the command was handled. The popup's items are, while a task id
    // below is not, because tasks reach the page by its own message.
    EXPECT_TRUE(frame.RouteCommand(CResultPage::kUpload));
    EXPECT_TRUE(frame.RouteCommand(CResultPage::kAccountSettings));
    EXPECT_EQ(m_dialogs.ShownClasses(),
              (std::vector<std::string>{"CUploadDialog", "CUploadSettingsDialog"}));
    const auto uploads = m_dialogs.MadeOf("CUploadDialog");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]->args.id, kEvent);
    EXPECT_EQ(uploads[0]->args.flag, -1);
    // This build has no home page address: nothing is opened.
    if (CResultPage::HomePageAddress().empty()) {
        EXPECT_TRUE(frame.RouteCommand(CResultPage::kHomePage));
        EXPECT_TRUE(m_services.urlOpener.opened.empty());
    }
    EXPECT_FALSE(frame.RouteCommand(M::kAssignPoints)) << "task ids are not the frame's";

    const size_t withPopup = bar.size();
    // The window owns the page, so m_page is not used after this call.
    m_window->RemoveAllPages();
    bar = MenuBar();
    // One entry fewer and none with the popup's name: together they show that the popup was
    // removed and the other menus stayed.
    EXPECT_EQ(bar.size(), withPopup - 1);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), CResultPage::kOnlineSiteName), 0);
}

TEST_F(ResultPageInFrameTest, Screenshot) {
    // A run is chosen first, so the picture is taken with a selection in place.
    m_page->SendMessage(CResultPage::kSelectItemMessage, kQualifying);
    const std::string path = Screenshot::Write(*m_window, "result", "page");
    // An empty path means that no picture was written, so there would be nothing to examine for
    // content.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
