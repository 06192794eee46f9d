// The competitor editor's save over a scripted result manager: the three transponder fields
// without repeats, the team's drivers and the main transponder, the points less their
// correction, and the copies each request mode and option box spreads to the database, the group
// and the group's unfinished runs, found by car registration, in one commit.
#include "console/events/CompetitorEditRequest.h"
#include "console/events/CompetitorEntry.h"
#include "console/events/CompetitorSaver.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/CompetitorStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Options = CompetitorSaver::Options;
using Request = CompetitorEditRequest;
using Usage = CompetitorSaver::Usage;

// Leaving out the competitor makes a request for a new one. The large table below passes modes as
// plain numbers, and its case names tell them apart: 1 edits in the group or database, 2 edits in
// a run, 3 completes a placeholder, 4 adds to the group or database and 5 adds to a run.
Request MakeRequest(int32_t mode, uint32_t owner, uint32_t competitor = Request::kNew) {
    Request request;
    request.mode = mode;
    request.ownerId = owner;
    request.competitorId = competitor;
    return request;
}

// Class and last name are the same for every entry, and the driver registration comes from the
// number, so "55" gives "D55". The first name is what varies: ListsWith uses it to tell a list
// that received this save from one that still holds an older copy.
CompetitorEntry Typed(const std::string& number, const std::string& first, const std::string& car) {
    CompetitorEntry entry;
    entry.number = number;
    entry.className = "GT";
    entry.firstName = first;
    entry.lastName = "Lund";
    entry.carRegistration = car;
    entry.driverRegistration = "D" + number;
    return entry;
}

// The values fill Options by position, so the order here must match its fields: the three add
// boxes, then the three update boxes, each time database, group, runs.
Options Boxes(bool addDatabase, bool addGroup, bool addRuns, bool updateDatabase, bool updateGroup,
              bool updateRuns) {
    return Options{addDatabase, addGroup, addRuns, updateDatabase, updateGroup, updateRuns};
}

// The saver is built from the store's comm and the message box, so both must stay declared above
// it.
class CompetitorSaverTest : public ::testing::Test {
protected:
    // The lists whose competitor of the registration has the first name, by short name.
    std::string ListsWith(const std::string& registration, const std::string& firstName) {
        // The result follows this order, with one space between names, so the expected strings
        // must be written in it too: "database group run", not "run group database".
        const std::vector<std::pair<const char*, uint32_t>> lists = {
            {"database", CompetitorStore::kDatabase}, {"group", CompetitorStore::kGroup},
            {"run", CompetitorStore::kRun},           {"finished", CompetitorStore::kFinishedRun},
            {"later", CompetitorStore::kLaterRun},    {"other", CompetitorStore::kOtherGroupRun},
        };
        std::string found;
        for (const auto& [name, owner] : lists) {
            const CBaseCompetitor* held = m_store.Comm().FindCompetitorByText(owner, registration);
            if (held != nullptr && held->GetFirstName() == firstName) {
                found += found.empty() ? name : std::string(" ") + name;
            }
        }
        return found;
    }

    // The request numbers of the competitor messages sent after the first so many messages.
    size_t RequestsSince(size_t before) {
        std::set<int64_t> requests;
        const std::vector<CMessage*> sent = m_store.Sent();
        for (size_t i = before; i < sent.size(); ++i) {
            const uint16_t id = sent[i]->GetId();
            if (id == DM_AddCompetitor || id == DM_ModifyCompetitor) {
                requests.insert(sent[i]->GetRequestTag());
            }
        }
        return requests.size();
    }

    EnglishLanguage m_english;
    CompetitorStore m_store;
    FakeMessageBox m_box;
    CompetitorSaver m_saver{m_store.Comm(), m_box};
};

// An empty field is dropped and the later codes move up, as 1001, empty, 1003 gives {1001, 1003}.
// The exception is an empty first field with a code after it, which is kept as 0. A repeat keeps
// its first place.
TEST_F(CompetitorSaverTest, TheThreeFieldsAreStoredWithoutRepeats) {
    struct Case {
        std::array<const char*, 3> typed;
        std::vector<uint32_t> stored;
    };
    const std::vector<Case> cases = {
        {{"1001", "1002", "1003"}, {1001, 1002, 1003}},
        {{"1001", "1002", "1001"}, {1001, 1002}},
        {{"", "1002", ""}, {0, 1002}},  // the list keeps its empty first place
        {{"1001", "", "1003"}, {1001, 1003}},
        {{"1001", "1001", "1001"}, {1001}},
        {{"1001", "1003", "1003"}, {1001, 1003}},
        {{"", "", ""}, {}},
        {{"s7", "4242", ""}, {4242}},  // a short number and its own code are one transponder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed[0]) + "," + c.typed[1] + "," + c.typed[2]);
        CompetitorEntry entry;
        for (size_t i = 0; i < 3; ++i) {
            entry.transponders[i] = c.typed[i];
        }
        CModifyCompetitor record;
        // The record starts with four other codes, one more than there are fields, so anything
        // left over from the old list would show up in the comparison.
        record.SetTransponders({7, 8, 9, 10});
        m_saver.StoreTransponders(record, entry, Usage{});
        EXPECT_EQ(record.GetTransponders(), c.stored);
    }
}

// Main choice and team are separate flags, in that order in Usage. The record starts with old
// values in every part, so each case shows what is replaced as well as what is left alone.
TEST_F(CompetitorSaverTest, MainTransponderAndTeamDriversFollowTheUsage) {
    struct Case {
        const char* name;
        std::array<const char*, 3> typed;
        // This is the field the user marked, counted from 0, while selected is a place in the
        // stored list. The two differ once a gap or a repeat shortens the list: field 2 with an
        // empty field 1 ends up at place 1.
        int mainIndex;
        Usage usage;
        std::vector<uint32_t> stored;
        uint8_t selected;
        std::vector<std::string> drivers;
    };
    // In the repeated case field 1 holds 1001 again, which is stored only at place 0, so 0 is
    // selected. In the team case the two empty fields become zeros instead of being dropped,
    // because the drivers' transponders must stay at places 3 to 5: 1001, 0, 0, then 5004, 0 for
    // the empty row 4, and 5006.
    const std::vector<Case> cases = {
        // Automatic usage: the radios are not read, the selection starts over at 0.
        {"automatic", {"1001", "1002", ""}, 1, Usage{false, false}, {1001, 1002}, 0, {}},
        {"main second", {"1001", "1002", ""}, 1, Usage{true, false}, {1001, 1002}, 1, {}},
        // The third code moved up: the selection follows the code, not the field.
        {"main third moved up", {"1001", "", "1003"}, 2, Usage{true, false}, {1001, 1003}, 1, {}},
        {"main repeated", {"1001", "1001", ""}, 1, Usage{true, false}, {1001}, 0, {}},
        // Team: rows 3 to 5 of the drivers add transponders 4 to 6; rows 0 to 2 only names.
        {"team",
         {"1001", "", ""},
         0,
         Usage{false, true},
         {1001, 0, 0, 5004, 0, 5006},
         0,
         {"Ann", "", "", "Dan", "", "Fay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompetitorEntry entry;
        for (size_t i = 0; i < 3; ++i) {
            entry.transponders[i] = c.typed[i];
        }
        entry.mainIndex = c.mainIndex;
        // The 5001 must not appear in any expected list. In the team case place 0 holds 1001 from
        // the typed field, although the name Ann does come from this row.
        entry.drivers.SetTransponder(0, 5001);  // rows 0 to 2 come from the editor's fields
        entry.drivers.SetDriverName(0, "Ann");
        entry.drivers.SetTransponder(3, 5004);
        entry.drivers.SetDriverName(3, "Dan");
        entry.drivers.SetTransponder(5, 5006);
        entry.drivers.SetDriverName(5, "Fay");
        CModifyCompetitor record;
        record.SetTransponders({7, 8});
        // With 1 set beforehand, the cases expecting 0 prove that the selection is really written,
        // even when the main choice is off.
        record.SetSelectedTransponderIndex(1);
        record.SetDriverNames({"Old"});
        m_saver.StoreTransponders(record, entry, c.usage);
        EXPECT_EQ(record.GetTransponders(), c.stored);
        EXPECT_EQ(record.GetSelectedTransponderIndex(), c.selected);
        // Without a team the driver rows are ignored although they are filled here, and the record
        // keeps "Old". With a team the whole list is replaced, empty names included, so that each
        // name stays at its row.
        EXPECT_EQ(record.GetDriverNames(),
                  c.usage.team ? c.drivers : std::vector<std::string>{"Old"});
    }
}

TEST_F(CompetitorSaverTest, FieldsAreStoredAndANewCompetitorsClassIsKeptForTheNext) {
    CompetitorEntry entry = Typed("55", "Ida", "R55");
    entry.label = "IL";
    entry.points = "12.000";
    // The gaps are deliberate: each text has to keep its place, and the empty ones are stored as
    // empty strings rather than closed up.
    entry.additional = {"a1", "a2", "", "a4", "", "", "", "a8"};
    CModifyCompetitor record;
    // The correction has to be on the record before the fields are stored, because it is taken off
    // the typed points: 12 - 2 = 10.
    record.SetCorrectionPoints(2);
    Request request = MakeRequest(Request::kNewInRun, CompetitorStore::kRun);
    // The preset differs from the typed class, so the check further down can tell that the request
    // was rewritten to "GT" for the next competitor.
    request.classText = "Open";
    m_saver.StoreFields(record, request, entry, Usage{});
    EXPECT_EQ(record.GetNumber(), "55");
    EXPECT_EQ(record.GetClass(), "GT");
    EXPECT_EQ(request.classText, "GT");
    EXPECT_EQ(record.GetRegistration(), "R55");
    EXPECT_EQ(record.GetDriverRegistration(), "D55");
    EXPECT_EQ(record.GetFullName(), "Ida Lund");
    EXPECT_EQ(record.GetShortName(), "IL");
    EXPECT_DOUBLE_EQ(record.GetPoints(), 10.0);  // shown with the correction, stored without
    EXPECT_EQ(record.GetTexts(),
              (std::vector<std::string>{"a1", "a2", "", "a4", "", "", "", "a8"}));

    // An edited competitor's class is its own; the request keeps its preset.
    Request edit = MakeRequest(Request::kEditInRun, CompetitorStore::kRun, 1);
    edit.classText = "Open";
    CModifyCompetitor edited;
    // An empty points field must give 0 rather than an error or an old value.
    entry.points.clear();
    m_saver.StoreFields(edited, edit, entry, Usage{});
    EXPECT_EQ(edit.classText, "Open");
    EXPECT_DOUBLE_EQ(edited.GetPoints(), 0.0);
}

// All cases run on one store and build on each other, so their order matters. New competitors get
// a registration of their own, and each edit of R12 gets a new first name, so that only the lists
// written by that very case match. After "Bert" went to the database and group, for example, the
// runs still hold "Benny".
TEST_F(CompetitorSaverTest, EachModeAndBoxSpreadsItsCopiesToUnfinishedListsInOneCommit) {
    struct Case {
        const char* name;
        Request request;
        Options options;
        CompetitorEntry entry;
        std::string lists;  // where the registration now has the entry's first name
    };
    // With every box set, the result is limited by the request alone. A save in the database stays
    // there, and a new competitor in a run reaches the database and the group but not the group's
    // later run.
    const Options all = Boxes(true, true, true, true, true, true);
    // With no box set, only the list the request belongs to may change.
    const Options none = Boxes(false, false, false, false, false, false);
    // The update boxes act differently by mode. Editing in the group with only the database box
    // leaves the runs alone, while editing in a run with only the group box changes the group and
    // its later unfinished run too, although the runs box is off.
    const std::vector<Case> cases = {
        {"new in group, all", MakeRequest(4, CompetitorStore::kGroup), all,
         Typed("55", "Ida", "R55"), "database group run later"},
        {"new in group, database only", MakeRequest(4, CompetitorStore::kGroup),
         Boxes(true, false, false, false, false, false), Typed("56", "Ida", "R56"),
         "database group"},
        {"new in group, none", MakeRequest(4, CompetitorStore::kGroup), none,
         Typed("57", "Ida", "R57"), "group"},
        {"new in database, all", MakeRequest(4, CompetitorStore::kDatabase), all,
         Typed("58", "Ida", "R58"), "database"},
        // The add-to-group box decides though it is not shown.
        {"new in run, all", MakeRequest(5, CompetitorStore::kRun), all, Typed("59", "Ida", "R59"),
         "database group run"},
        {"new in run, none", MakeRequest(5, CompetitorStore::kRun), none, Typed("60", "Ida", "R60"),
         "run"},
        {"new in run, group only", MakeRequest(5, CompetitorStore::kRun),
         Boxes(false, true, false, false, false, false), Typed("61", "Ida", "R61"), "group run"},
        {"completing a placeholder", MakeRequest(3, CompetitorStore::kRun, 3),
         Boxes(true, true, false, false, false, false), Typed("62", "Ida", "R62"),
         "database group run"},
        {"edit in group, all", MakeRequest(1, CompetitorStore::kGroup, 12), all,
         Typed("12", "Benny", "R12"), "database group run later"},
        {"edit in group, database", MakeRequest(1, CompetitorStore::kGroup, 12),
         Boxes(false, false, false, true, false, false), Typed("12", "Bert", "R12"),
         "database group"},
        {"edit in group, runs", MakeRequest(1, CompetitorStore::kGroup, 12),
         Boxes(false, false, false, false, false, true), Typed("12", "Bo", "R12"),
         "group run later"},
        {"edit in database, all", MakeRequest(1, CompetitorStore::kDatabase, 21), all,
         Typed("12", "Bill", "R12"), "database"},
        {"edit in run, all", MakeRequest(2, CompetitorStore::kRun, 2), all,
         Typed("12", "Bob", "R12"), "database group run later"},
        {"edit in run, group", MakeRequest(2, CompetitorStore::kRun, 2),
         Boxes(false, false, false, false, true, false), Typed("12", "Bud", "R12"),
         "group run later"},
        {"edit in run, none", MakeRequest(2, CompetitorStore::kRun, 2), none,
         Typed("12", "Benno", "R12"), "run"},
        // Not in the group: added there, its runs left alone; not in the database: added.
        {"edit in run, new to the group", MakeRequest(2, CompetitorStore::kRun, 4), all,
         Typed("99", "Cleo", "R99"), "database group run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SaveEntry may write the class back into the request, so it gets a copy and the table
        // stays as written.
        Request request = c.request;
        // The store keeps the messages of earlier cases, so the count before the save marks where
        // this one's begin.
        const size_t before = m_store.Sent().size();
        ASSERT_EQ(m_saver.SaveEntry(request, c.entry, c.options, Usage{}),
                  CompetitorSaver::Result::kSaved);
        // The saved copies reach the comm's lists only with the answer, and both ListsWith and the
        // next case's lookups read those lists.
        m_store.Answer();
        // Everything went in one commit.
        EXPECT_EQ(RequestsSince(before), 1u);
        EXPECT_EQ(ListsWith(c.entry.carRegistration, c.entry.firstName), c.lists);
        EXPECT_TRUE(m_box.shown.empty());
    }
    // The finished run never changed, and the default run holds no competitors.
    EXPECT_EQ(ListsWith("R12", "Ben"), "finished");
    const uint32_t defaults = m_store.Comm().GetDefaultRun()->GetId();
    // Neither the finished run nor the run of the other group is in the result, which is why
    // "finished" and "other" are never expected in the table above.
    EXPECT_EQ(m_saver.UnfinishedRunsOf(CompetitorStore::kGroup),
              (std::vector<uint32_t>{CompetitorStore::kRun, CompetitorStore::kLaterRun}));
    EXPECT_EQ(m_store.Comm().GetCompetitorCount(defaults), 0u);
}

TEST_F(CompetitorSaverTest, CompletingAPlaceholderShowsIt) {
    CBaseCompetitor* placeholder = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 3);
    ASSERT_NE(placeholder, nullptr);
    // The flag is set straight on the stored competitor, without a message, so the save starts
    // from a hidden placeholder.
    placeholder->SetHidden(1);
    Request request = MakeRequest(Request::kCompleteInRun, CompetitorStore::kRun, 3);
    ASSERT_EQ(m_saver.SaveEntry(request, Typed("62", "Ida", "R62"),
                                Boxes(false, false, false, false, false, false), Usage{}),
              CompetitorSaver::Result::kSaved);
    m_store.Answer();
    // Looking it up under the same id 3 shows that the placeholder itself was filled in, and not
    // replaced by a new competitor.
    const CBaseCompetitor* saved = m_store.Comm().FindCompetitor(CompetitorStore::kRun, 3);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetRegistration(), "R62");
    // Only the lowest bit is checked, so other bits of the value would not fail the test.
    EXPECT_EQ(saved->GetHidden() & 1, 0);
}

TEST_F(CompetitorSaverTest, ACompetitorGoneBeforeTheSaveIsToldAndNothingIsSent) {
    // Id 77 is sought in the run and id 1 in the group, and neither is found there. The competitor
    // must exist in the request's own list.
    for (const auto& [owner, id] :
         {std::pair{CompetitorStore::kRun, 77u}, std::pair{CompetitorStore::kGroup, 1u}}) {
        SCOPED_TRACE(id);
        // Both rounds share the message box, so it is emptied for the count of one message to
        // belong to this round.
        m_box.shown.clear();
        const size_t before = m_store.Sent().size();
        Request request = MakeRequest(Request::kEditInRun, owner, id);
        EXPECT_EQ(m_saver.SaveEntry(request, Typed("7", "Ida", "R7"), Options{}, Usage{}),
                  CompetitorSaver::Result::kGone);
        m_store.Answer();
        // The check for the missing competitor has to come before anything is sent, since even a
        // copy to another list would make this 1.
        EXPECT_EQ(RequestsSince(before), 0u);
        ASSERT_EQ(m_box.shown.size(), 1u);
        EXPECT_EQ(m_box.shown[0].text,
                  "The changes to this competitor cannot be saved, because "
                  "it was deleted in another console");
        EXPECT_EQ(m_box.shown[0].caption, "Competitor already deleted");
        EXPECT_EQ(m_box.shown[0].style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    }
}

}  // namespace
