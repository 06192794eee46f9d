// The result page's rules: the task table, the live merge read from the records on two consoles,
// the merge commands and clearing points sent as modification records, the new-merge group menu
// and the starting-grid menu with its candidates.
#include "console/app/IResultPageView.h"
#include "console/app/ResultPageModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/Run.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/FakeServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using M = ResultPageModel;

using namespace ResultRecords;
// The model's mark for "no id". The tests meet it both as an empty selection and as "no live
// merge", which the log shows as "live FFFFFFFF".
constexpr uint32_t kNone = M::kNoId;

// The flags that count as running in these tests: a run has both set, and the track chart is then
// offered for it.
constexpr uint32_t kRunning = CBaseRun::kFlagStarted | CBaseRun::kFlagStopped;

// Plays the page for the model. It logs the calls about results, the live merge, wizards and grids
// in order, keeps the last state of each task, and answers the model's questions from fields a
// test can change.
class RecordingView : public IResultPageView {
public:
    void EnableTask(uint32_t command, bool enable) override { tasks[command] = enable; }
    // This call and the next are dropped, so the logs compared below hold no lines about the
    // event.
    void SelectInEventSelector(CBaseEvent*) override {}
    void SetFrameEvent(CBaseEvent*) override {}
    void ShowRun(CBaseRun& run, const std::string& name) override {
        log.push_back("show run " + Hex(run.GetId()) + " " + name);
    }
    void ShowMerge(CBaseMerge& merge, const std::string& name) override {
        log.push_back("show merge " + Hex(merge.GetId()) + " " + name);
    }
    void ReleaseResults() override { log.push_back("release"); }
    // Used when the model opens a result window on its own, after a record changed, and has no
    // name from a caller.
    std::string GetTreeSelectionName() override { return treeName; }
    // Takes kNone as well, which removes the mark from the tree.
    void SetTreeLiveMerge(uint32_t mergeId) override { log.push_back("live " + Hex(mergeId)); }
    ZPoint GetMenuPoint() override { return ZPoint{10, 20}; }
    const ZImageList* GetPageImages() override { return nullptr; }
    bool NewMerge(uint32_t groupId, bool easy) override {
        log.push_back("new merge " + Hex(groupId) + (easy ? " easy" : " full"));
        // True tells the model that the wizard made a merge. The model then takes the next new
        // merge record for that one and selects it.
        return mergeMade;
    }
    void OpenStartingGrid(uint32_t id) override { log.push_back("grid " + Hex(id)); }
    void StartingGridWizard(uint32_t targetId, uint32_t sourceId) override {
        // The target run, whose grid is filled, comes first, and the record that supplies the
        // order second.
        log.push_back("grid wizard " + Hex(targetId) + " from " + Hex(sourceId));
    }

    std::vector<uint32_t> Enabled() const { return EnabledTasks(tasks); }

    std::map<uint32_t, bool> tasks;
    std::vector<std::string> log;
    std::string treeName = "Tree item";
    bool mergeMade = true;
};

// A console: its store with the event's records, and the page's rules over it.
struct Console {
    explicit Console(int32_t live = 0) {
        // The live value goes into the calculated merge's record before the model is told that the
        // data is ready. A console can thus begin with a merge that is already live.
        ResultRecords::Put(store, live);
        model.OnDataReady();
    }
    CBaseEvent* Event() { return store.Store().FindEvent(kEvent); }
    // The merge modifications sent, as (flags, live) texts.
    std::vector<std::string> MergeChanges() {
        std::vector<std::string> changes;
        for (CMessage* message : store.Sent()) {
            if (message->GetId() != DM_ModifyMerge) {
                continue;
            }
            // Reading moves the position within the message, so each pass has to begin at the
            // front. The merge's id comes first, then its fields.
            message->Rewind();
            uint32_t id = 0;
            message->GetUInt32(id);
            CModifyMerge merge;
            // The second argument selects reading: the fields are filled from the message.
            merge.Serialize(*message, true);
            changes.push_back(Hex(id) + " flags " + std::to_string(merge.GetFlags()) + " live " +
                              std::to_string(merge.GetValue()));
        }
        return changes;
    }

    // The model holds references to the store and the view, so it is declared after both and goes
    // first.
    PageStore store;
    RecordingView view;
    ResultPageModel model{view, store.Comm()};
};

// Replaces the menus and message boxes for the length of a test. Consoles are made inside the
// tests, because some need a live merge from the start and one needs two consoles.
class ResultPageModelTest : public ::testing::Test {
protected:
    FakeServices m_services;
};

TEST_F(ResultPageModelTest, TasksFollowTheSelectionAndTheLiveMerge) {
    // These seven come with a selected run or merge, whatever its state. The rows list just what
    // is added to them.
    const std::vector<uint32_t> selected = {M::kAnnouncements, M::kAssignPoints,  M::kPrint,
                                            M::kCopyToRun,     M::kExportResults, M::kExportPoints,
                                            M::kClearPoints};
    struct Case {
        const char* name;
        bool event;
        uint32_t selection;
        int32_t live;  // of the calculated merge
        std::vector<uint32_t> more;
        bool withSelected;
    };
    // The live column marks the calculated merge, whichever item is selected. The last two merge
    // rows show the effect: the live merge itself can just be stopped or modified, and another one
    // loses calculate, clear and start until that has happened.
    const Case cases[] = {
        {"nothing", false, kNone, 0, {M::kNewMerge}, false},
        {"event", true, kNone, 0, {M::kNewMergeEasy, M::kNewMerge}, false},
        {"run not started",
         true,
         kRace,
         0,
         {M::kStartingGrid, M::kPenalties, M::kExportLaptimes, M::kNewMergeEasy, M::kNewMerge},
         true},
        {"finished run",
         true,
         kPractice,
         0,
         {M::kStartingGrid, M::kPenalties, M::kExportLaptimes, M::kNewMergeEasy, M::kNewMerge},
         true},
        {"running run",
         true,
         kQualifying,
         0,
         {M::kStartingGrid, M::kPenalties, M::kExportLaptimes, M::kNewMergeEasy, M::kNewMerge,
          M::kTrackChart},
         true},
        {"merge not calculated",
         true,
         kUncalculated,
         0,
         {M::kNewMergeEasy, M::kNewMerge, M::kModifyMerge, M::kCalculateMerge, M::kClearMerge,
          M::kStartLiveMerge},
         true},
        {"calculated merge",
         true,
         kCalculated,
         0,
         {M::kStartingGrid, M::kNewMergeEasy, M::kNewMerge, M::kModifyMerge, M::kCalculateMerge,
          M::kClearMerge, M::kStartLiveMerge},
         true},
        {"the live merge",
         true,
         kCalculated,
         1,
         {M::kStartingGrid, M::kNewMergeEasy, M::kNewMerge, M::kModifyMerge, M::kStopLiveMerge},
         true},
        {"another merge while one is live",
         true,
         kUncalculated,
         1,
         {M::kNewMergeEasy, M::kNewMerge, M::kModifyMerge},
         true},
        {"a run id the store lacks",
         true,
         0x40000099,
         0,
         {M::kStartingGrid, M::kPenalties, M::kExportLaptimes, M::kNewMergeEasy, M::kNewMerge},
         true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new console for each row, since the live value is read from the records when the data
        // becomes ready.
        Console console(each.live);
        if (each.event) {
            console.model.OnEventSelected(console.Event());
        }
        // The rows without a selection pass kNone through the same call, so they also cover
        // selecting nothing when nothing was selected.
        console.model.SelectItem(each.selection, "Item");
        std::vector<uint32_t> expected = each.more;
        if (each.withSelected) {
            expected.insert(expected.end(), selected.begin(), selected.end());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(console.view.Enabled(), expected);
    }
}

TEST_F(ResultPageModelTest, SelectingShowsTheResultsAndAnEventIsIgnored) {
    Console console;
    console.model.OnEventSelected(console.Event());
    console.model.SelectItem(kRace, "Race");
    console.model.SelectItem(kRace, "Race");
    console.model.SelectItem(kEvent, "Club Day");
    console.model.SelectItem(kCalculated, "Points");
    console.model.SelectItem(kNone, "");
    // Five calls give four lines. Selecting the race again does nothing, and the event's id is
    // ignored with the race still selected. The merge releases the race's window before it shows
    // its own, and kNone releases the last one.
    EXPECT_EQ(console.view.log,
              (std::vector<std::string>{"show run 40000012 Race", "release",
                                        "show merge 20000010 Points", "release"}));
    EXPECT_EQ(console.model.GetSelectedId(), kNone);
}

TEST_F(ResultPageModelTest, AChangedRunTypeOrStateRebuildsItsResultWindow) {
    Console console;
    console.model.SelectItem(kRace, "Race");
    console.view.log.clear();
    // Set to a name other than the one passed to SelectItem, to show that a rebuilt window asks
    // the tree for the present name.
    console.view.treeName = "Race (renamed)";
    console.store.PutRun(kRace, "Race", kGroup, 0, CBaseRun::kTypeRace);
    EXPECT_EQ(console.view.log,
              (std::vector<std::string>{"release", "show run 40000012 Race (renamed)"}));
    console.view.log.clear();
    // Now the type stays and the flags change. The window is again released and shown, which makes
    // two calls, and the tasks are worked out anew, so the track chart comes on.
    console.store.PutRun(kRace, "Race", kGroup, kRunning, CBaseRun::kTypeRace);
    EXPECT_EQ(console.view.log.size(), 2u);
    EXPECT_TRUE(console.view.tasks[M::kTrackChart]);
    // A change of its name only keeps the window.
    console.view.log.clear();
    console.store.PutRun(kRace, "Main race", kGroup, kRunning, CBaseRun::kTypeRace);
    EXPECT_TRUE(console.view.log.empty());
    // Removed on the server: the selection goes.
    console.store.PutRun(kRace, "Main race", kGroup, kRunning | CBaseRun::kFlagDeleted,
                         CBaseRun::kTypeRace);
    EXPECT_EQ(console.view.log, (std::vector<std::string>{"release"}));
    EXPECT_EQ(console.model.GetSelectedId(), kNone);
}

TEST_F(ResultPageModelTest, ACalculatedMergeEnablesTheStartingGridWhenItComesBack) {
    Console console;
    console.model.SelectItem(kUncalculated, "Combined");
    EXPECT_FALSE(console.view.tasks[M::kStartingGrid]);
    console.model.CalculateMerge();
    // Calculating sends a request with flags 2 and leaves the local record alone. A merge that was
    // calculated before would bring up a question first, since its results would be replaced.
    EXPECT_EQ(console.MergeChanges(), (std::vector<std::string>{"20000011 flags 2 live 0"}));
    EXPECT_TRUE(m_services.messageBox.shown.empty()) << "not calculated yet: no question";
    EXPECT_FALSE(console.view.tasks[M::kStartingGrid]) << "nothing changes before the echo";
    // Plays the server's answer. The calculated flag in the record is what turns the starting grid
    // on.
    console.store.PutMerge(kUncalculated, "Combined", kGroup, M::kMergeCalculated);
    EXPECT_TRUE(console.view.tasks[M::kStartingGrid]);
}

TEST_F(ResultPageModelTest, MergeCommandsAskFirstAndSendOnlyOnYes) {
    Console console;
    // Without a merge: the select-a-merge message.
    console.model.CalculateMerge();
    console.model.ClearMerge();
    console.model.StopLiveMerge();
    ASSERT_EQ(m_services.messageBox.shown.size(), 3u);
    // This fixture loads no language, so captions appear as their text ids. The page's test loads
    // English and sees the words.
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_Select_a_Merge");

    console.model.SelectItem(kCalculated, "Points");
    m_services.messageBox.shown.clear();
    // The answers are used up in order: No to calculating, No to clearing, then Yes to both.
    m_services.messageBox.answers = {IDNO, IDNO, IDYES, IDYES};
    console.model.CalculateMerge();
    console.model.ClearMerge();
    EXPECT_TRUE(console.MergeChanges().empty());
    console.model.CalculateMerge();
    console.model.ClearMerge();
    // Calculating sends flags 2 and clearing sends flags 0, both with live 0. The two refused
    // commands left no message behind.
    EXPECT_EQ(console.MergeChanges(),
              (std::vector<std::string>{"20000010 flags 2 live 0", "20000010 flags 0 live 0"}));
    ASSERT_EQ(m_services.messageBox.shown.size(), 4u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_RecalculateMerge");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by habit does not replace the
    // results.
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(m_services.messageBox.shown[1].caption, "lgTitle_Clear_Merge");
}

TEST_F(ResultPageModelTest, EveryConsoleSeesTheLiveMergeStartedOrStoppedAnywhere) {
    Console first;
    // The two consoles have separate stores and no link between them. The test plays the server
    // and puts the same record into both.
    Console second;
    for (Console* console : {&first, &second}) {
        console->model.OnEventSelected(console->Event());
        console->model.SelectItem(kCalculated, "Points");
        console->view.log.clear();
    }
    m_services.messageBox.answers = {IDYES};
    first.model.StartLiveMerge();
    // Starting live sends the calculate flags together with the live value 1, so one message does
    // both.
    EXPECT_EQ(first.MergeChanges(), (std::vector<std::string>{"20000010 flags 2 live 1"}));
    EXPECT_EQ(first.model.GetLiveMergeId(), kNone) << "the page waits for the server's echo";

    // The server's echo reaches both consoles.
    for (Console* console : {&first, &second}) {
        // Both models learn of the live merge from this record alone, the starter in the same way
        // as the other. That keeps a console from showing a state the server did not accept.
        console->store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculate, 1);
        EXPECT_EQ(console->model.GetLiveMergeId(), kCalculated);
        EXPECT_EQ(console->view.log, (std::vector<std::string>{"live 20000010"}));
        EXPECT_TRUE(console->view.tasks[M::kStopLiveMerge]);
        EXPECT_FALSE(console->view.tasks[M::kStartLiveMerge]);
        EXPECT_FALSE(console->view.tasks[M::kCalculateMerge]);
        // Emptied so that the log checked after the stop holds just that change.
        console->view.log.clear();
    }
    // A second start is refused while one is live.
    m_services.messageBox.shown.clear();
    // Refused because of the live value in this console's own records, although the start came
    // from the other one. A message appears instead of a question.
    second.model.StartLiveMerge();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_Merge_Already_Live");

    // The second console stops it; the first follows.
    second.model.StopLiveMerge();
    // The single entry is the stop, so the refused start sent nothing from this console.
    EXPECT_EQ(second.MergeChanges(), (std::vector<std::string>{"20000010 flags 2 live 0"}));
    for (Console* console : {&first, &second}) {
        console->store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculated, 0);
        EXPECT_EQ(console->model.GetLiveMergeId(), kNone);
        // The model passes kNone on to the tree, which removes the mark on both consoles.
        EXPECT_EQ(console->view.log, (std::vector<std::string>{"live FFFFFFFF"}));
        EXPECT_TRUE(console->view.tasks[M::kStartLiveMerge]);
        EXPECT_FALSE(console->view.tasks[M::kStopLiveMerge]);
    }
}

TEST_F(ResultPageModelTest, ALiveMergeIsKnownAfterAReconnectionAndASecondOneCanBeStopped) {
    // Nothing is started here: the model finds the live merge by going through the records when
    // the data is ready.
    Console reconnected(1);
    EXPECT_EQ(reconnected.model.GetLiveMergeId(), kCalculated);
    EXPECT_EQ(reconnected.view.log, (std::vector<std::string>{"live 20000010"}));

    // Another console made a second merge live: it can be stopped here, nothing can start.
    reconnected.store.PutMerge(kUncalculated, "Combined", kGroup, 0, 1);
    reconnected.model.SelectItem(kUncalculated, "Combined");
    // Stopping depends on the selected merge's own live value, starting on no merge being live.
    // With two live at once, the second can therefore still be stopped.
    EXPECT_TRUE(reconnected.view.tasks[M::kStopLiveMerge]);
    EXPECT_FALSE(reconnected.view.tasks[M::kStartLiveMerge]);
    // The first one stops: the second is the live merge now.
    reconnected.store.PutMerge(kCalculated, "Points", kGroup, M::kMergeCalculated, 0);
    // When the known live merge ends, the model looks through the records again and finds the
    // other one, so it does not fall back to kNone.
    EXPECT_EQ(reconnected.model.GetLiveMergeId(), kUncalculated);
}

// A window that shows the records: while it watches them the console keeps them filled. It
// attaches as an observer, not through the record, so that it leaves them when it goes before
// the console does.
class Opener : public CCompetitorsObserver, public CMergeRowsObserver {};

TEST_F(ResultPageModelTest, ClearPointsSetsEveryCompetitorOfTheRunToZeroInOneCommit) {
    Console console;
    Opener window;
    // Attached before the competitors are put in, because the console keeps a run's records filled
    // while someone watches them. The observer wants a CRun, and FindRun gives the base type.
    window.CCompetitorsObserver::Attach(static_cast<CRun*>(console.store.Comm().FindRun(kRace)));
    // Pairs of competitor id and points, none of them zero, so that the zeros found later must
    // come from the command.
    console.store.OpenRun(kRace, {{11, 25.0}, {12, 18.0}, {13, 0.5}});
    // Drops what opening the run may have sent, so the checks below see the messages of
    // ClearPoints alone.
    console.store.ClearSent();
    console.model.SelectItem(kRace, "Race");

    m_services.messageBox.answers = {IDNO};
    console.model.ClearPoints();
    EXPECT_TRUE(console.store.Sent().empty());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_Confirm_Clear_Points");
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

    m_services.messageBox.answers = {IDYES};
    console.model.ClearPoints();
    // One message for three competitors: the changes are collected and sent together, so other
    // consoles do not see a half-cleared run.
    ASSERT_EQ(console.store.SentIds(), (std::vector<uint16_t>{DM_ModifyCompetitor}));
    CMessage& message = *console.store.Sent()[0];
    message.Rewind();
    uint32_t owner = 0;
    int32_t count = 0;
    // The message begins with the run's id and the number of competitors; then come an id and a
    // record for each.
    message.GetUInt32(owner).GetInt32(count);
    EXPECT_EQ(owner, kRace);
    ASSERT_EQ(count, 3);
    for (uint32_t id : {11u, 12u, 13u}) {
        uint32_t sentId = 0;
        message.GetUInt32(sentId);
        // A new object for each read, so no value is carried over from the competitor before.
        CBaseCompetitor competitor;
        competitor.Serialize(message, true);
        EXPECT_EQ(sentId, id);
        EXPECT_EQ(competitor.GetPoints(), 0.0);
    }
    // Shows that the reads went through to the end, so the zeros above did come out of the
    // message.
    EXPECT_FALSE(message.Failed());
}

TEST_F(ResultPageModelTest, ClearPointsSetsEveryRowOfTheMergeToZeroInOneCommit) {
    Console console;
    Opener window;
    window.CMergeRowsObserver::Attach(console.store.Comm().FindMerge(kCalculated));
    // Rows are known by their key within the merge, here 0 and 1, and not by a record id of their
    // own.
    console.store.OpenMerge(kCalculated, {{0, 40.0}, {1, 32.0}});
    console.store.ClearSent();
    console.model.SelectItem(kCalculated, "Points");
    m_services.messageBox.answers = {IDNO};
    console.model.ClearPoints();
    EXPECT_TRUE(console.store.Sent().empty()) << "No changes nothing";
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_Confirm_Clear_Points");

    m_services.messageBox.answers = {IDYES};
    console.model.ClearPoints();
    ASSERT_EQ(console.store.SentIds(), (std::vector<uint16_t>{DM_ModifyMergeRow}));
    CMessage& message = *console.store.Sent()[0];
    message.Rewind();
    uint32_t merge = 0;
    uint32_t count = 0;
    // Same layout as for a run, with the merge's id in front, but the count is read as unsigned
    // here.
    message.GetUInt32(merge).GetUInt32(count);
    EXPECT_EQ(merge, kCalculated);
    ASSERT_EQ(count, 2u);
    for (uint32_t key : {0u, 1u}) {
        uint32_t sentKey = 0;
        message.GetUInt32(sentKey);
        CModifyMergeRow row;
        row.Serialize(message, true);
        // The keys come back in ascending order with their rows, so each zero can be matched to
        // its row.
        EXPECT_EQ(sentKey, key);
        EXPECT_EQ(row.GetPoints(), 0.0);
    }
}

TEST_F(ResultPageModelTest, NewMergeOffersTheEventsGroupsByNameAndSelectsTheMergeMade) {
    Console console;
    console.model.NewMerge(true);
    EXPECT_TRUE(m_services.menuRunner.shown.empty()) << "no event: nothing";

    console.model.OnEventSelected(console.Event());
    // The first group item stands for the first name in the menu, Juniors, whose id is 80000012 in
    // the log. The model has to map the item back through the same sorted list.
    m_services.menuRunner.choices = {M::kFirstGroupItem};
    console.model.NewMerge(true);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[0];
    // Title, separator and two groups.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].command, M::kSelectGroupItem);
    EXPECT_TRUE(items[1].separator);
    EXPECT_EQ(items[2].text, "Juniors");
    EXPECT_EQ(items[3].text, "Seniors");
    EXPECT_EQ(console.view.log, (std::vector<std::string>{"new merge 80000012 easy"}));

    // The merge the wizard made comes back from the server and becomes the selection; a later
    // one does not.
    console.view.log.clear();
    console.view.treeName = "Juniors merge";
    // The id is not known when the wizard closes, so the model waits for the next merge that is
    // added. The wait ends with this one, and the merge put in below leaves the selection alone.
    console.store.PutMerge(0x20000020, "Juniors merge", kOtherGroup);
    EXPECT_EQ(console.model.GetSelectedId(), 0x20000020u);
    console.store.PutMerge(0x20000021, "Other console's merge", kOtherGroup);
    EXPECT_EQ(console.model.GetSelectedId(), 0x20000020u);

    // The title item or nothing chosen opens no wizard.
    console.view.log.clear();
    // One answer for two menus: the first call chooses the title, and the second finds no answer
    // left, which counts as choosing nothing.
    m_services.menuRunner.choices = {M::kSelectGroupItem};
    console.model.NewMerge(false);
    console.model.NewMerge(false);
    EXPECT_TRUE(console.view.log.empty());
}

TEST_F(ResultPageModelTest, AnEventWithoutGroupsOffersOnlyTheTitle) {
    Console console;
    console.store.PutEvent(0x80000030, "Winter Cup");
    console.model.OnEventSelected(console.store.Store().FindEvent(0x80000030));
    // The second answer is a group item although the menu has no groups. The model has to check
    // the index against its list, here 0 against a length of 0, before it opens a wizard.
    m_services.menuRunner.choices = {M::kSelectGroupItem, M::kFirstGroupItem};
    console.model.NewMerge(false);
    console.model.NewMerge(true);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 2u);
    for (const std::vector<ZMenuItem>& items : m_services.menuRunner.shown) {
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].command, M::kSelectGroupItem);
        EXPECT_TRUE(items[1].separator);
    }
    EXPECT_TRUE(console.view.log.empty()) << "no wizard";
}

TEST_F(ResultPageModelTest, AMergeAddedWithoutTheWizardIsNotSelected) {
    Console console;
    console.store.PutMerge(0x20000020, "Other console's merge", kGroup);
    // The counterpart of the wizard's case: a new merge is selected just when a wizard on this
    // console said it made one.
    EXPECT_EQ(console.model.GetSelectedId(), kNone);
}

TEST_F(ResultPageModelTest, StartingGridCandidatesAmongTheSiblings) {
    Console console;
    console.model.OnEventSelected(console.Event());
    // A finished run offers its unfinished sibling runs (a running one is not finished).
    console.model.SelectItem(kPractice, "Practice");
    EXPECT_TRUE(console.model.SelectionHasResults());
    // Siblings are the records of the same group, so the final, which is in the other group, is
    // not offered. The running qualifying counts as unfinished.
    EXPECT_EQ(console.model.StartingGridCandidates(), (std::vector<uint32_t>{kQualifying, kRace}));
    // An unfinished run offers its finished sibling runs and calculated sibling merges.
    console.model.SelectItem(kRace, "Race");
    EXPECT_FALSE(console.model.SelectionHasResults());
    // Runs come before merges. The qualifying is left out because it still runs, and the other
    // merge because it is not calculated.
    EXPECT_EQ(console.model.StartingGridCandidates(),
              (std::vector<uint32_t>{kPractice, kCalculated}));
    // A calculated merge has results: the unfinished runs beside it.
    console.model.SelectItem(kCalculated, "Points");
    EXPECT_EQ(console.model.StartingGridCandidates(), (std::vector<uint32_t>{kQualifying, kRace}));
}

TEST_F(ResultPageModelTest, TheStartingGridMenuNamesTheCandidatesAndOpensTheWizard) {
    Console console;
    console.model.OnEventSelected(console.Event());
    console.model.SelectItem(kPractice, "Practice");
    // For three menus in turn: the second candidate, the wizard item, and closed without a choice.
    m_services.menuRunner.choices = {M::kFirstCandidateItem + 1, M::kGridWizardItem, 0};
    console.model.StartingGrid();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown[0];
    // The title is at 0, the candidates at 2 and 3 and the wizard item at 5. Two candidates thus
    // make six items.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].command, M::kGridTitleItem);
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[2].text, "Qualifying");
    EXPECT_EQ(items[2].command, M::kFirstCandidateItem);
    EXPECT_EQ(items[3].text, "Race");
    EXPECT_EQ(items[5].command, M::kGridWizardItem);
    console.model.StartingGrid();
    console.model.StartingGrid();
    // With results the chosen run is the target.
    EXPECT_EQ(console.view.log.back(), "grid 40000010");
    EXPECT_EQ(console.view.log[console.view.log.size() - 2], "grid wizard 40000012 from 40000010");

    // Without results the title is greyed and the chosen record is the source.
    console.model.SelectItem(kRace, "Race");
    console.view.log.clear();
    m_services.menuRunner.shown.clear();
    // The candidates are now the practice and the calculated merge, so adding 1 picks the merge.
    // The race is the target this time, the reverse of the case above.
    m_services.menuRunner.choices = {M::kFirstCandidateItem + 1};
    console.model.StartingGrid();
    EXPECT_FALSE(m_services.menuRunner.shown.at(0)[0].enabled);
    EXPECT_EQ(console.view.log, (std::vector<std::string>{"grid wizard 40000012 from 20000010"}));
}

TEST_F(ResultPageModelTest, TheStartingGridOpensAtOnceWithoutCandidatesOrWithAGrid) {
    Console console;
    console.model.OnEventSelected(console.Event());
    // The other group holds nothing else.
    console.model.SelectItem(kFinal, "Final");
    console.model.StartingGrid();
    // A run whose grid was made (and has competitors) opens its editor.
    console.store.PutRun(kRace, "Race", kGroup, 0, 0, true);
    Opener window;
    window.CCompetitorsObserver::Attach(static_cast<CRun*>(console.store.Comm().FindRun(kRace)));
    console.store.OpenRun(kRace, {{11, 0.0}});
    console.model.SelectItem(kRace, "Race");
    console.model.StartingGrid();
    // The final had no candidates. The race has two, as the tests above show, but its finished
    // grid comes first, so neither opened a menu.
    EXPECT_TRUE(m_services.menuRunner.shown.empty());
    EXPECT_EQ(console.view.log.back(), "grid 40000012");
    // Searched for and not taken from the end, because selecting the race afterwards added further
    // lines to the log.
    EXPECT_NE(std::find(console.view.log.begin(), console.view.log.end(), "grid 40000013"),
              console.view.log.end());
}

}  // namespace
