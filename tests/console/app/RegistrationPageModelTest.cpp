// The registration page's rules: tasks enabled by the current event and by the selected group or
// run, the first group chosen with the event, the selection dropped when the server removes it,
// F3 and the event selector.
#include "console/app/IRegistrationPageView.h"
#include "console/app/RegistrationPageModel.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "tests/console/app/PageStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace RegistrationRecords;
// The model's mark for "nothing selected". It prints as FFFFFFFF in the view's log, and the case
// table further down also uses it to say that the frame has no event.
constexpr uint32_t kNone = RegistrationPageModel::kNoSelection;

// Task states are kept as a map with the last value per command, the other calls as log lines in
// the order they came. EnableTask writes no line, so a test can compare the whole log without
// listing the task updates.
class RecordingView : public IRegistrationPageView {
public:
    void EnableTask(uint32_t command, bool enable) override { tasks[command] = enable; }
    void SelectInEventSelector(CBaseEvent* event) override { Write("selector", event); }
    void SetFrameEvent(CBaseEvent* event) override { Write("frame event", event); }
    void SelectFrameId(uint32_t id) override { Write("frame id " + Hex(id)); }
    void SetDatabaseTarget(uint32_t id) override { Write("database " + Hex(id)); }
    void ToggleDatabaseWindow() override { Write("toggle database"); }
    bool IsPageVisible() const override { return visible; }
    void NotifySelection(CBaseEvent* event) override { Write("notify", event); }
    // The run is dereferenced here, so the model has to look it up first and leave this call out
    // when the store has no such run.
    void NotifyRunSelected(CBaseRun* run) override { Write("run " + Hex(run->GetId())); }

    std::vector<uint32_t> Enabled() const { return EnabledTasks(tasks); }

    std::map<uint32_t, bool> tasks;
    std::vector<std::string> log;
    bool visible = true;

private:
    void Write(const std::string& line) { log.push_back(line); }
    void Write(const std::string& what, CBaseEvent* event) {
        log.push_back(what + " " + (event != nullptr ? event->GetEventName() : "null"));
    }
};

class RegistrationPageModelTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the records arrive when the model already
    // exists. The case table below takes the other order: records first, then the model.
    RegistrationPageModelTest() { RegistrationRecords::Put(m_store); }

    CBaseEvent* Event(uint32_t id) { return m_store.Store().FindEvent(id); }

    PageStore m_store;
    RecordingView m_view;
    // Declared last because it takes the view and the store by reference: it is built after both
    // and destroyed before them.
    RegistrationPageModel m_model{m_view, m_store.Store()};
};

TEST_F(RegistrationPageModelTest, TasksFollowTheEventAndTheSelection) {
    using M = RegistrationPageModel;
    const std::vector<uint32_t> none = {M::kShowCompetitorDatabase};
    const std::vector<uint32_t> eventOnly = {
        M::kModifyTimeSchedule,         M::kImportRuns, M::kExportRuns,
        M::kShowCompetitorDatabase,     M::kNewGroup,   M::kCopyGroup,
        M::kImportFederationCompetitors};
    // Every task of the page: 34002 to 34013.
    std::vector<uint32_t> all;
    // Relies on the commands being consecutive, with these two as the lowest and the highest:
    // 34013 - 34002 + 1 = 12.
    for (uint32_t command = M::kModifyTimeSchedule; command <= M::kImportFederationCompetitors;
         ++command) {
        all.push_back(command);
    }
    EXPECT_EQ(m_view.Enabled(), none);
    // Disabled commands count here too, so the model has set a state for twelve commands before
    // any event was chosen.
    EXPECT_EQ(m_view.tasks.size(), 12u);

    m_model.OnEventSelected(Event(kEvent));
    EXPECT_EQ(m_view.Enabled(), all);
    EXPECT_EQ(m_model.GetSelectedId(), kGroup) << "the first group not marked deleted";

    m_model.SelectGroup(kNone);
    // Seven of the twelve tasks remain; the other five need a selected group or run.
    EXPECT_EQ(m_view.Enabled(), eventOnly);

    m_model.SelectGroup(kRun);
    EXPECT_EQ(m_view.Enabled(), all);

    // The frame has no event: the event's tasks go, and so does the selection, but the page
    // keeps the event it showed.
    m_model.OnEventSelected(nullptr);
    EXPECT_EQ(m_view.Enabled(), none);
    EXPECT_EQ(m_model.GetCurrentEvent(), Event(kEvent));
    EXPECT_EQ(m_model.GetSelectedId(), kNone);
}

// The enabled tasks for each (current event, selection) the page can be in.
TEST_F(RegistrationPageModelTest, EnabledTasksByEventAndSelection) {
    using M = RegistrationPageModel;
    // Taken from the model's own lists, so this test checks how the two sets combine. Which
    // command belongs to which set is spelled out by name in the test above.
    const std::vector<uint32_t> eventTasks(M::kEventTasks.begin(), M::kEventTasks.end());
    const std::vector<uint32_t> selectionTasks(M::kSelectionTasks.begin(),
                                               M::kSelectionTasks.end());
    struct Case {
        const char* name;
        uint32_t event;      // kNone: the frame has none
        uint32_t selection;  // chosen in the tree after the event; 0: none chosen
        bool eventTasksOn;
        bool selectionTasksOn;
        uint32_t selected;
    };
    // The two sets switch independently: the last row has a selection but no event, and gets the
    // selection's tasks without the event's.
    const Case cases[] = {
        {"no event", kNone, 0, false, false, kNone},
        {"an event: its first group", kEvent, 0, true, true, kGroup},
        {"an event without groups", kEmptyEvent, 0, true, false, kNone},
        {"a run chosen", kEvent, kRun, true, true, kRun},
        {"another group chosen", kEvent, kLaterGroup, true, true, kLaterGroup},
        {"nothing chosen", kEvent, kNone, true, false, kNone},
        {"a group chosen without an event", kNone, kGroup, false, true, kGroup},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh store and model for each row, because a model keeps its event even when it is
        // told null, and a row would otherwise start from the one before.
        PageStore store;
        RegistrationRecords::Put(store);
        RecordingView view;
        RegistrationPageModel model(view, store.Store());
        model.OnEventSelected(test.event == kNone ? nullptr : store.Store().FindEvent(test.event));
        // With 0 the call is skipped and the group chosen along with the event stands. kNone does
        // make the call and drops that group, which is how "nothing chosen" differs from "its
        // first group".
        if (test.selection != 0) {
            model.SelectGroup(test.selection);
        }
        std::vector<uint32_t> expected = {M::kShowCompetitorDatabase};
        if (test.eventTasksOn) {
            expected.insert(expected.end(), eventTasks.begin(), eventTasks.end());
        }
        if (test.selectionTasksOn) {
            expected.insert(expected.end(), selectionTasks.begin(), selectionTasks.end());
        }
        // The vectors are compared element by element, and the expected one is joined from
        // separate lists, so it is put in ascending command order first.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(view.Enabled(), expected);
        EXPECT_EQ(model.GetSelectedId(), test.selected);
    }
}

TEST_F(RegistrationPageModelTest, ChoosingAnEventShowsItAndSelectsItsFirstGroup) {
    m_model.OnEventSelected(Event(kEvent));
    // The order is part of the check: the event goes to the selector and the frame before the id
    // of its first group goes to the database and the frame.
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"selector Club Day", "frame event Club Day",
                                                    "database 80000012", "frame id 80000012"}));
    EXPECT_FALSE(m_model.NeedsGroupWizard());

    // The same event again changes nothing.
    m_view.log.clear();
    // The model compares with its current event and returns early, so a frame that hands back the
    // event it was just given starts no second round of calls.
    m_model.OnEventSelected(Event(kEvent));
    EXPECT_TRUE(m_view.log.empty());

    // An event without groups selects nothing and asks for the group wizard.
    m_model.OnEventSelected(Event(kEmptyEvent));
    // "No selection" is passed on as an id like any other, so the database and the frame let go of
    // the previous event's group.
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"selector Winter Cup", "frame event Winter Cup",
                                                    "database FFFFFFFF", "frame id FFFFFFFF"}));
    EXPECT_EQ(m_model.GetSelectedId(), kNone);
    EXPECT_TRUE(m_model.NeedsGroupWizard());
    m_store.PutEvent(0x80000021, "Heats", kEmptyEvent);
    // The answer follows the store: one group added under the event turns it to false, without the
    // event being chosen again.
    EXPECT_FALSE(m_model.NeedsGroupWizard());
}

TEST_F(RegistrationPageModelTest, ARunChosenInTheTreeIsToldToThePages) {
    m_model.OnEventSelected(Event(kEvent));
    m_view.log.clear();
    m_model.SelectGroup(kRun);
    // A run causes one call more than a group: its record is handed over between the database
    // target and the frame id.
    EXPECT_EQ(m_view.log,
              (std::vector<std::string>{"database 40000010", "run 40000010", "frame id 40000010"}));
    m_view.log.clear();
    m_model.SelectGroup(kLaterGroup);
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"database 80000013", "frame id 80000013"}));
    // A run the store does not hold is selected but not told.
    m_view.log.clear();
    m_model.SelectGroup(0x40000099);
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"database 40000099", "frame id 40000099"}));
}

TEST_F(RegistrationPageModelTest, ASelectionRemovedOnTheServerIsDropped) {
    m_model.OnEventSelected(Event(kEvent));
    // Another group goes: the selection stays.
    m_store.PutEvent(kLaterGroup, "Seniors", kEvent, CBaseEvent::kFlagDeleted);
    EXPECT_EQ(m_model.GetSelectedId(), kGroup);
    // A removal arrives as an ordinary record update that carries the deleted flag, so the model
    // has to look at the flags of the record it has selected.
    m_store.PutEvent(kGroup, "Juniors", kEvent, CBaseEvent::kFlagDeleted);
    EXPECT_EQ(m_model.GetSelectedId(), kNone);
    EXPECT_FALSE(m_view.tasks[RegistrationPageModel::kNewRun]);

    m_model.SelectGroup(kRun);
    m_store.PutRun(kRun, "Heat 1", kGroup, CBaseRun::kFlagDeleted);
    EXPECT_EQ(m_model.GetSelectedId(), kNone);
    EXPECT_FALSE(m_view.tasks[RegistrationPageModel::kPrint]);
}

TEST_F(RegistrationPageModelTest, F3TogglesTheDatabaseOnlyWhileThePageIsShown) {
    EXPECT_TRUE(m_model.OnHotKey(RegistrationPageModel::kF3));
    EXPECT_FALSE(m_model.OnHotKey(115));
    m_view.visible = false;
    EXPECT_FALSE(m_model.OnHotKey(RegistrationPageModel::kF3));
    // One line for three F3 or other key calls: neither refused call reached the view.
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"toggle database"}));
}

TEST_F(RegistrationPageModelTest, TheSelectorTellsTheFrameOnlyOfAnotherEvent) {
    m_model.OnEventSelected(Event(kEvent));
    m_view.log.clear();
    m_model.OnSelectorChoice(Event(kEvent));
    m_model.OnSelectorChoice(nullptr);
    EXPECT_TRUE(m_view.log.empty());
    m_model.OnSelectorChoice(Event(kEmptyEvent));
    // The selector's choice is just reported. The model does not switch events itself here, or the
    // log would also hold "frame event Winter Cup"; it waits to be told through OnEventSelected.
    EXPECT_EQ(m_view.log, (std::vector<std::string>{"notify Winter Cup"}));
}

}  // namespace
