// The competitor editor's request queue and buttons apart from its window, over a scripted
// result manager: requests in order with Next, a request queued while the editor shows one, the
// enabled transponder fields and registration boxes per request, gone competitors told once, the
// single new competitor kept for the next, saved classes and values offered while it stays open,
// a refused save keeping everything, the lists opened once before they are read, and the stored
// boxes.
#include "console/events/CarDriverModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/Merge.h"
#include "core/model/MergeRowsObserver.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/CompetitorStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Outcome = CarDriverModel::Outcome;
using Request = CompetitorEditRequest;

// Exercises the editor's model without a window: requests are added, Open shows the first one,
// FillEntry hands out its values, and Next or Ok takes the changed entry back. Next normally saves
// and moves on, whereas Ok and Cancel close the model and clear its queue. Results are read from
// the returned outcome, the layout and the queue; saved data is read from the store, which has to
// answer its pending messages first. Message boxes go to a fake that records what was shown and
// replies from a list. One test builds its own connection to count how often lists are opened.
constexpr uint32_t kNew = Request::kNew;

class CarDriverModelTest : public ::testing::Test {
protected:
    // The current request as "mode owner id", or "none".
    std::string CurrentText() const {
        const Request* current = m_model.Current();
        if (current == nullptr) {
            return "none";
        }
        char text[64];
        // The owner is printed as eight hex digits and the id as a signed number, so a new
        // competitor reads -1. At most 11 + 1 + 8 + 1 + 11 characters plus the terminator are
        // needed, 33 in all, well within the buffer.
        std::snprintf(text, sizeof text, "%d %08X %d", current->mode, current->ownerId,
                      static_cast<int>(current->competitorId));
        return text;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    CompetitorStore m_store;
    FakeMessageBox m_box;
    // Declared last because its initializer takes the store's connection and the message box,
    // which must already exist; it is also destroyed before them.
    CarDriverModel m_model{m_store.Comm(), m_box};
};

// Walks three kinds of request through one session: an edit in a run, an edit in a group and a new
// competitor in a run. The third is added only after Open, and the layout is compared after each
// move.
TEST_F(CarDriverModelTest, RequestsComeInOrderWithNextAndOneQueuedMeanwhileIsShownAfter) {
    m_model.AddRequest(2, CompetitorStore::kRun, 1, {});
    m_model.AddRequest(1, CompetitorStore::kGroup, 12, {});
    ASSERT_TRUE(m_model.Open());
    EXPECT_EQ(CurrentText(), "2 40000001 1");
    EXPECT_EQ(m_model.GetLayout().toDo, "To do: 1");
    EXPECT_TRUE(m_model.GetLayout().nextShown);
    EXPECT_EQ(m_model.GetLayout().title, "Enter the competitor details");
    EXPECT_TRUE(m_model.GetLayout().showUpdateGroup);
    EXPECT_EQ(m_model.GetLayout().updateGroupText, "Update changes to group \"Club race\"");
    CompetitorEntry entry = m_model.FillEntry();
    EXPECT_EQ(entry.number, "7");
    EXPECT_EQ(entry.carRegistration, "R7");
    EXPECT_EQ(entry.transponders[0], "1001");
    EXPECT_EQ(entry.points, "0.000");

    // A new competitor asked for while the editor shows the first: appended, not dropped.
    m_model.AddRequest(5, CompetitorStore::kRun, kNew, "Open");
    EXPECT_EQ(m_model.GetLayout().toDo, "To do: 2");
    EXPECT_EQ(CurrentText(), "2 40000001 1");

    entry.firstName = "Annie";
    EXPECT_EQ(m_model.Next(entry), Outcome::kNext);
    EXPECT_EQ(CurrentText(), "1 80000001 12");
    EXPECT_EQ(m_model.GetLayout().toDo, "To do: 1");
    // The copies offered depend on where the competitor lives: the edit in the run offered the
    // group, this one in the group offers its runs.
    EXPECT_TRUE(m_model.GetLayout().showUpdateRuns);
    EXPECT_FALSE(m_model.GetLayout().autoGenerateShown);

    entry = m_model.FillEntry();
    EXPECT_EQ(entry.number, "12");
    entry.firstName = "Benny";
    EXPECT_EQ(m_model.Next(entry), Outcome::kNext);
    EXPECT_EQ(CurrentText(), "5 40000001 -1");
    EXPECT_EQ(m_model.GetLayout().toDo, "");
    // Nothing waits any more, so the count is blank, yet Next remains for the new competitor; a
    // lone edit has none, as the next test shows.
    EXPECT_TRUE(m_model.GetLayout().nextShown);
    EXPECT_TRUE(m_model.GetLayout().autoGenerateShown);
    EXPECT_TRUE(m_model.GetLayout().newPicture);
    // The run id 0x40000001 is 1073741825 in decimal, which is the number in the title.
    EXPECT_EQ(m_model.GetLayout().title, "Create a new competitor in Run 1073741825");

    entry = m_model.FillEntry();
    EXPECT_EQ(entry.className, "Open");
    EXPECT_EQ(entry.number, "");
    entry.number = "55";
    entry.firstName = "Ida";
    EXPECT_EQ(m_model.Ok(entry), Outcome::kClosedOk);
    EXPECT_EQ(m_model.QueuedCount(), 0u);
    EXPECT_FALSE(m_model.IsOpen());
    m_store.Answer();
    const CBaseCompetitor* anna = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 1);
    const CBaseCompetitor* ben = m_store.Comm().FindCompetitor(CompetitorStore::kGroup, 12);
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    EXPECT_EQ(anna->GetFirstName(), "Annie");
    EXPECT_EQ(ben->GetFirstName(), "Benny");
    EXPECT_EQ(m_store.Comm().GetCompetitorCount(CompetitorStore::kRun), 5u);
    EXPECT_TRUE(m_box.shown.empty());
}

// With two requests queued, Ok saves competitor 1 and closes; competitor 2 is dropped unseen, so
// it has to be requested again for the second half.
TEST_F(CarDriverModelTest, OkSavesTheCurrentOneAndDropsTheRest) {
    m_model.AddRequest(2, CompetitorStore::kRun, 1, {});
    m_model.AddRequest(2, CompetitorStore::kRun, 2, {});
    ASSERT_TRUE(m_model.Open());
    CompetitorEntry entry = m_model.FillEntry();
    entry.firstName = "Annie";
    EXPECT_EQ(m_model.Ok(entry), Outcome::kClosedOk);
    EXPECT_EQ(m_model.QueuedCount(), 0u);
    // A single edit shows no Next: Next acts as OK.
    m_model.AddRequest(2, CompetitorStore::kRun, 2, {});
    ASSERT_TRUE(m_model.Open());
    EXPECT_FALSE(m_model.GetLayout().nextShown);
    entry = m_model.FillEntry();
    EXPECT_EQ(m_model.Next(entry), Outcome::kClosedOk);
}

TEST_F(CarDriverModelTest, ACompletedRunCompetitorLeavesTheNextRequestsTranspondersEnabled) {
    m_model.AddRequest(2, CompetitorStore::kRun, 3, {});  // the placeholder: no registration
    m_model.AddRequest(2, CompetitorStore::kRun, 2, {});
    ASSERT_TRUE(m_model.Open());
    // Asked for with mode 2, but a run competitor without a registration is turned into mode 3
    // when it is shown, which brings the title of a new competitor with it.
    EXPECT_EQ(CurrentText(), "3 40000001 3");
    EXPECT_FALSE(m_model.GetLayout().firstTranspondersEnabled);
    EXPECT_TRUE(m_model.GetLayout().autoGenerateShown);
    EXPECT_TRUE(m_model.GetLayout().showAddToDatabase);
    EXPECT_EQ(m_model.GetLayout().addToGroupText, "Add competitor to group \"Club race\"");
    EXPECT_EQ(m_model.GetLayout().title, "Create a new competitor in Run 1073741825");

    CompetitorEntry entry = m_model.FillEntry();
    entry.number = "62";
    entry.firstName = "Ida";
    EXPECT_EQ(m_model.Next(entry), Outcome::kNext);
    EXPECT_EQ(CurrentText(), "2 40000001 2");
    EXPECT_TRUE(m_model.GetLayout().firstTranspondersEnabled);
    EXPECT_FALSE(m_model.GetLayout().autoGenerateShown);
    // Drops competitor 2 only: competitor 3 was already saved by Next, so its changes survive the
    // cancel.
    m_model.Cancel();
    m_store.Answer();
    // Completed with generated registrations, into the group and the database as the boxes say.
    const CBaseCompetitor* completed = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 3);
    ASSERT_NE(completed, nullptr);
    EXPECT_FALSE(completed->GetRegistration().empty());
    EXPECT_NE(
        m_store.Comm().FindCompetitorByText(CompetitorStore::kGroup, completed->GetRegistration()),
        nullptr);
    EXPECT_NE(m_store.Comm().FindCompetitorByText(CompetitorStore::kDatabase,
                                                  completed->GetRegistration()),
              nullptr);
}

TEST_F(CarDriverModelTest, GoneCompetitorsAreToldOnceAndDropped) {
    m_model.AddRequest(2, CompetitorStore::kRun, 77, {});
    m_model.AddRequest(1, CompetitorStore::kGroup, 78, {});
    m_model.AddRequest(2, CompetitorStore::kRun, 1, {});
    // Open skips 77 and 78 in turn and stops at the first competitor that still exists, so two
    // lost requests lead to one message.
    ASSERT_TRUE(m_model.Open());
    EXPECT_EQ(CurrentText(), "2 40000001 1");
    EXPECT_EQ(m_model.GetLayout().toDo, "");
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text,
              "Some next competitor(s) cannot be edited, because they were "
              "deleted in another console");
    m_model.Cancel();

    m_box.shown.clear();
    m_model.AddRequest(0, 0x20000001, 5, {});             // a merge row that is not there
    m_model.AddRequest(3, CompetitorStore::kRun, 1, {});  // no request kind
    // Mode 3 is turned away as it is added, although a completed competitor carries it; the
    // missing merge row is noticed no earlier than Open, so one request is queued.
    EXPECT_EQ(m_model.QueuedCount(), 1u);
    EXPECT_FALSE(m_model.Open());
    EXPECT_FALSE(m_model.IsOpen());
    EXPECT_EQ(m_box.shown.size(), 1u);
}

// A lone request for a new competitor is not used up by Next. It stays current, so two competitors
// come from one request, and the blank entry starts with the class just saved: Open at first, GT
// from then on.
TEST_F(CarDriverModelTest, NextOnASingleNewCompetitorKeepsItForTheNextWithTheLastClass) {
    m_model.AddRequest(4, CompetitorStore::kGroup, kNew, "Open");
    ASSERT_TRUE(m_model.Open());
    EXPECT_EQ(m_model.GetLayout().title, "Create a new competitor in Club race");
    EXPECT_EQ(m_model.GetLayout().addToRunsText, "Add competitor to runs in group \"Club race\"");
    for (const char* number : {"55", "56"}) {
        SCOPED_TRACE(number);
        CompetitorEntry entry = m_model.FillEntry();
        entry.number = number;
        entry.className = "GT";
        entry.firstName = "Ida";
        EXPECT_EQ(m_model.Next(entry), Outcome::kNext);
        EXPECT_EQ(CurrentText(), "4 80000001 -1");
        const CompetitorEntry next = m_model.FillEntry();
        EXPECT_EQ(next.number, "");
        EXPECT_EQ(next.className, "GT");
    }
    EXPECT_EQ(m_model.Cancel(), Outcome::kClosedCancel);
    EXPECT_EQ(m_model.QueuedCount(), 0u);
    m_store.Answer();
    for (const char* number : {"55", "56"}) {
        SCOPED_TRACE(number);
        bool found = false;
        // GetNextCompetitor takes no position, only the list, so the place in the walk is kept by
        // the connection; a second walk of the same list must not start inside the loop.
        for (const CBaseCompetitor* c = m_store.Comm().GetFirstCompetitor(CompetitorStore::kGroup);
             c != nullptr; c = m_store.Comm().GetNextCompetitor(CompetitorStore::kGroup)) {
            found = found || (c->GetNumber() == number && c->GetClass() == "GT");
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(CarDriverModelTest, SavedClassesGoFirstAndTypedValuesJoinTheSuggestions) {
    m_model.AddRequest(4, CompetitorStore::kGroup, kNew, {});
    ASSERT_TRUE(m_model.Open());
    ASSERT_TRUE(m_model.GetClasses().empty());
    using Texts = std::vector<std::string>;
    // The value of field 0 is looked for in suggestion list 0, that of field 2 in list 1: the
    // lists are numbered apart from the fields. List 2 stays empty throughout.
    struct Case {
        const char* className;
        const char* value1;
        const char* value3;
        Texts classes;
        Texts suggestions1;
        Texts suggestions3;
    };
    // The rows go through one open session, so each builds on the one before. A class not seen yet
    // goes to the front, but a known one keeps its place: GT in the third row leaves gt first. Of
    // two suggestions differing in case the first spelling stays, so blue adds nothing to Blue.
    const Case cases[] = {
        {"GT", "Team A", "", {"GT"}, {"Team A"}, {}},
        // A class differs from another even in case; a suggestion does not.
        {"gt", "team a", "Blue", {"gt", "GT"}, {"Team A"}, {"Blue"}},
        {"GT", "Team B", "blue", {"gt", "GT"}, {"Team A", "Team B"}, {"Blue"}},
        {"Cup", "", "", {"Cup", "gt", "GT"}, {"Team A", "Team B"}, {"Blue"}},
    };
    int number = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        CompetitorEntry entry = m_model.FillEntry();
        entry.number = std::to_string(++number);
        entry.className = c.className;
        entry.firstName = "Ida";
        entry.additional[0] = c.value1;
        entry.additional[2] = c.value3;
        ASSERT_EQ(m_model.Next(entry), Outcome::kNext);
        EXPECT_EQ(m_model.GetClasses(), c.classes);
        EXPECT_EQ(m_model.GetSuggestions(0), c.suggestions1);
        EXPECT_EQ(m_model.GetSuggestions(1), c.suggestions3);
        EXPECT_TRUE(m_model.GetSuggestions(2).empty());
    }

    // A refused save keeps nothing of what was typed.
    m_model.AutoCarRegistration() = false;
    CompetitorEntry refused = m_model.FillEntry();
    refused.number = "60";
    refused.className = "Historic";
    refused.additional[0] = "Team C";
    EXPECT_EQ(m_model.Next(refused), Outcome::kStay);
    EXPECT_EQ(m_model.GetClasses(), (Texts{"Cup", "gt", "GT"}));
    EXPECT_EQ(m_model.GetSuggestions(0), (Texts{"Team A", "Team B"}));
    m_model.Cancel();
}

TEST_F(CarDriverModelTest, ARefusedSaveKeepsTheRequestAndTheFieldsAsTyped) {
    m_model.AddRequest(5, CompetitorStore::kRun, kNew, {});
    m_model.AddRequest(2, CompetitorStore::kRun, 2, {});
    ASSERT_TRUE(m_model.Open());
    m_model.AutoCarRegistration() = false;
    CompetitorEntry entry = m_model.FillEntry();
    entry.number = "55";
    entry.firstName = "Ida";
    const size_t sent = m_store.Sent().size();
    CompetitorEntry::Field focus = CompetitorEntry::Field::kNone;
    EXPECT_EQ(m_model.Next(entry, &focus), Outcome::kStay);
    // The model names the field to correct, and the entry stays as typed, so the operator can fill
    // in the gap and try again.
    EXPECT_EQ(focus, CompetitorEntry::Field::kCarRegistration);
    EXPECT_EQ(CurrentText(), "5 40000001 -1");
    EXPECT_EQ(m_model.QueuedCount(), 2u);
    EXPECT_EQ(entry.number, "55");
    EXPECT_EQ(entry.carRegistration, "");
    EXPECT_EQ(m_store.Sent().size(), sent);

    // A transponder in use, declined: nothing saved either.
    entry.carRegistration = "R55";
    entry.transponders[0] = "1002";
    // 1002 belongs to competitor 2, so the model asks before it lets another one use it. The
    // answer has to be in the fake before Next runs.
    m_box.answers = {IDNO};
    EXPECT_EQ(m_model.Next(entry, &focus), Outcome::kStay);
    EXPECT_EQ(CurrentText(), "5 40000001 -1");
    EXPECT_EQ(m_store.Sent().size(), sent);
    m_model.Cancel();
}

// Uses a connection of its own in place of the fixture's store, so that the model itself has to
// ask for the group, run and database lists. Three requests need them between them, and the
// messages sent are counted at the end.
TEST(CarDriverModelListsTest, EachListIsOpenedOnceBeforeItIsRead) {
    EnglishLanguage english;
    ResultManagerEcho echo;
    echo.Load();
    echo.SetCompetitors(CompetitorStore::kGroup, {{11, "7", "Anna", "Berg", 1001}});
    echo.SetCompetitors(CompetitorStore::kRun, {{1, "7", "Anna", "Berg", 1001}});
    echo.SetCompetitors(CompetitorStore::kDatabase, {{21, "12", "Ben", "Cole", 1002}});
    echo.Answer();
    FakeMessageBox box;
    CarDriverModel model(echo.Comm(), box);
    model.AddRequest(5, CompetitorStore::kRun, kNew, {});
    model.AddRequest(4, CompetitorStore::kGroup, kNew, {});
    model.AddRequest(1, CompetitorStore::kGroup, 11, {});
    // The lists are not loaded yet: the first new request shows, the edit waits for its list.
    ASSERT_TRUE(model.Open());
    echo.Answer();
    CompetitorEntry entry = model.FillEntry();
    entry.number = "55";
    entry.firstName = "Ida";
    ASSERT_EQ(model.Next(entry), Outcome::kNext);
    entry = model.FillEntry();
    entry.number = "56";
    ASSERT_EQ(model.Next(entry), Outcome::kNext);
    EXPECT_EQ(model.FillEntry().number, "7");
    model.Cancel();

    std::map<uint32_t, int> opened;
    for (CMessage* message : echo.MessagesTo(RMCommFixture::kResultManager, DM_OpenEvent)) {
        uint32_t id = 0;
        message->Rewind();
        message->GetUInt32(id);
        ++opened[id];
    }
    // Runs are opened with a message of their own, so this map holds just the group and the
    // database, and the run is counted separately.
    EXPECT_EQ(opened, (std::map<uint32_t, int>{{CompetitorStore::kDatabase, 1},
                                               {CompetitorStore::kGroup, 1}}));
    EXPECT_EQ(echo.MessagesTo(RMCommFixture::kResultManager, DM_OpenRun).size(), 1u);
}

TEST_F(CarDriverModelTest, TheStoredBoxesAreReadWhenItOpensAndWrittenWhenItCloses) {
    // Written before Open, because that is when the boxes are read; addToGroup below is false for
    // this reason, while the untouched database box is true.
    EXPECT_TRUE(m_profile.Profile().WriteProfileInt("CarDriverDialog", "AddEventCheck", 0));
    m_model.AddRequest(5, CompetitorStore::kRun, kNew, {});
    ASSERT_TRUE(m_model.Open());
    EXPECT_TRUE(m_model.Options().addToDatabase);  // default 1
    EXPECT_FALSE(m_model.Options().addToGroup);
    EXPECT_FALSE(m_model.Options().addToRuns);
    EXPECT_TRUE(m_model.AutoCarRegistration());
    m_model.Options().updateDatabase = false;
    m_model.Options().addToRuns = true;  // not stored
    m_model.AutoDriverRegistration() = false;
    m_model.Cancel();
    ZProfile& profile = m_profile.Profile();
    // The default of -1 tells a stored 0 from an entry that was never written.
    EXPECT_EQ(profile.GetProfileInt("CarDriverDialog", "AddEventCheck", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("CarDriverDialog", "UpdateDatabaseCheck", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("CarDriverDialog", "AddDatabaseCheck", -1), 1);
    EXPECT_EQ(profile.GetProfileInt("CarDriverDialog", "AutoGenerateDriverReg", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("CarDriverDialog", "AutoGenerateCarReg", -1), 1);
    m_model.AddRequest(5, CompetitorStore::kRun, kNew, {});
    ASSERT_TRUE(m_model.Open());
    // Set to true in the first session and false again here, as it was never stored.
    EXPECT_FALSE(m_model.Options().addToRuns);
    EXPECT_FALSE(m_model.AutoDriverRegistration());
    m_model.Cancel();
}

TEST_F(CarDriverModelTest, AMergeRowIsShownAndSavedWithoutCopies) {
    constexpr uint32_t kMerge = 0x20000001;
    m_store.SetMergeRows(kMerge, {{11, 1, "7", "Anna", "Berg", 50.0, "25"},
                                  {12, 2, "12", "Ben", "Cole", 40.0, "20"}});
    // Attached, and the store answered, before the request is opened, so that the model finds row
    // 12.
    CMergeRowsObserver rows;
    rows.Attach(m_store.Comm().FindMerge(kMerge));
    m_store.Answer();
    m_model.AddRequest(0, kMerge, 12, {});
    ASSERT_TRUE(m_model.Open());
    EXPECT_EQ(m_model.GetLayout().title, "Change Competitor Settings");
    EXPECT_FALSE(m_model.GetLayout().showUpdateDatabase);
    EXPECT_FALSE(m_model.GetLayout().autoGenerateShown);
    CompetitorEntry entry = m_model.FillEntry();
    EXPECT_EQ(entry.number, "12");
    EXPECT_EQ(entry.firstName, "Ben");
    entry.firstName = "Benny";
    const size_t sent = m_store.Sent().size();
    EXPECT_EQ(m_model.Ok(entry), Outcome::kClosedOk);
    m_store.Answer();
    std::vector<uint16_t> ids;
    const std::vector<CMessage*> messages = m_store.Sent();
    // Starts at the count taken before Ok, so the messages that opened the merge are left out.
    for (size_t i = sent; i < messages.size(); ++i) {
        ids.push_back(messages[i]->GetId());
    }
    // The row alone went: no competitor anywhere was touched.
    EXPECT_EQ(ids, (std::vector<uint16_t>{DM_ModifyMergeRow}));
    const CBaseMergeRow* row = m_store.Comm().FindMerge(kMerge)->FindRow(12);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetFirstName(), "Benny");
    // The observer is a local and the merge lives on in the store, so it is detached before it
    // goes out of scope.
    rows.Detach(m_store.Comm().FindMerge(kMerge));
}

}  // namespace
