// The passing list's corrections as the result manager receives them: the rows each command
// changes, one modified-rows message per action, the competitors' switch, and nothing left
// queued when an action fails part-way.
#include "console/timing/PassingCommands.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
// Ten o'clock as a time of day in microseconds. Row n of the script passes n seconds later.
constexpr int64_t kTen = 36'000'000'000;
constexpr uint32_t kNone = CRMLapViewRow::kNoTransponder;

using Mark = PassingCommands::Mark;

// The run's rows: a competitor's passing in the pit under green, an invalid one, a manual
// passing given to a competitor, a yellow flag, a deleted and corrected passing, and a photocell
// passing nobody has.
std::vector<RMLapRow> Rows() {
    // The row with id n stands at index n - 1, which the cases below rely on when they use kRows.
    RMLapRow pit = LapRow(1, kTen + 1'000'000, 1, 0, 1001);
    // These bits are no business of any command, so they must come back unchanged: after a delete
    // the row is expected to hold its old flags plus 0x1.
    pit.flags |= 0x800 | (1u << 16);
    RMLapRow invalid = LapRow(2, kTen + 2'000'000, 2, 0, 1002);
    invalid.flags |= 0x2;
    // Transponder 9991 belongs to neither competitor, so an unassign that clears it cannot be
    // mistaken for a change to Anna's own 1001.
    RMLapRow manual = LapRow(3, kTen + 3'000'000, 1, CRMLapViewRow::kKindManual, 9991);
    manual.flags |= 0x2;
    RMLapRow flag = LapRow(4, kTen + 4'000'000, -1, CRMLapViewRow::kKindFlag, 0);
    flag.flags |= 2u << 16;
    RMLapRow corrected = LapRow(5, kTen + 5'000'000, 2, 0, 1002);
    corrected.flags |= 0x1;
    // The correction is kept apart from the flags, so clearing it must leave the row deleted.
    corrected.value2 = -50;
    RMLapRow photocell = LapRow(6, kTen + 6'000'000, -1, CRMLapViewRow::kKindPhotocell, 0);
    return {pit, invalid, manual, flag, corrected, photocell};
}

// A plain class and not a gtest fixture, so that the parameterised test and the single tests can
// both create one in their body.
class Fixture {
public:
    Fixture() {
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        m_echo.SetLapRows(kRun, Rows());
        // The observer is attached before the answer, so it is in place when the rows arrive.
        m_observer.AttachLapView(m_echo.Comm().GetLapView(kRun, 0));
        m_echo.Answer();
        MarkSent();
    }
    // The observer is destroyed before the echo that owns the view, so it is detached first; the
    // view would otherwise be left with a pointer to a dead observer.
    ~Fixture() { m_observer.DetachLapView(m_echo.Comm().FindLapView(kRun), true); }

    // Counts from here on; the echo keeps reading what was sent before.
    void MarkSent() { m_base = m_echo.SentIds().size(); }
    // Counts the messages with this id sent since the last MarkSent. The list is held in a local
    // so that both iterators belong to the same vector.
    size_t Sent(uint16_t id) const {
        const std::vector<uint16_t> ids = m_echo.SentIds();
        return static_cast<size_t>(
            std::count(ids.begin() + static_cast<std::ptrdiff_t>(m_base), ids.end(), id));
    }
    // The row as the server holds it, not the console's copy. The id must be one of the script's,
    // since the search result is used unchecked.
    const RMLapRow& Held(uint32_t id) {
        const std::vector<RMLapRow>& rows = m_echo.Rows(kRun);
        return *std::find_if(rows.begin(), rows.end(),
                             [id](const RMLapRow& row) { return row.rowId == id; });
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    RecordingLapObserver m_observer;
    size_t m_base = 0;
};

// The three values a command may change. The passing time is missing here because the test expects
// it to stay the same in every case.
struct Expected {
    uint32_t flags;
    uint32_t transponder;
    int32_t correction;
};

// The size of changed is also the expected return value of Apply, and an empty map means that no
// message at all may be sent.
struct Case {
    const char* what;
    Mark mark;
    std::vector<uint32_t> rows;
    // The rows the server holds afterwards that differ from the script.
    std::map<uint32_t, Expected> changed;
};

// Lets gtest print the case's description when a test fails, in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

class PassingCommandsTest : public ::testing::TestWithParam<Case> {};

TEST_P(PassingCommandsTest, OneActionIsOneMessageOfTheRowsItChanges) {
    const Case& c = GetParam();
    Fixture fixture;
    const size_t sent = PassingCommands(fixture.m_echo.Comm(), kRun).Apply(c.mark, c.rows);
    EXPECT_EQ(sent, c.changed.size());
    EXPECT_EQ(fixture.Sent(RM_LapRowsChanged), c.changed.empty() ? 0u : 1u);
    EXPECT_EQ(fixture.Sent(RM_LapRowAdded), 0u);
    // Nothing changes at the console before the server answers.
    for (const RMLapRow& row : Rows()) {
        EXPECT_EQ(fixture.m_echo.Comm().FindLapView(kRun)->FindRow(row.rowId)->GetFlags(),
                  row.flags);
    }
    fixture.m_echo.Answer();
    for (const RMLapRow& row : Rows()) {
        const auto found = c.changed.find(row.rowId);
        // A row that is not listed must still equal the script, so a command that touches too many
        // rows fails as well.
        const Expected expected = found != c.changed.end()
                                      ? found->second
                                      : Expected{row.flags, row.transponder, row.value2};
        const RMLapRow& held = fixture.Held(row.rowId);
        EXPECT_EQ(held.flags, expected.flags) << "row " << row.rowId;
        EXPECT_EQ(held.transponder, expected.transponder) << "row " << row.rowId;
        EXPECT_EQ(held.value2, expected.correction) << "row " << row.rowId;
        EXPECT_EQ(held.passingTime, row.passingTime) << "row " << row.rowId;
        // The server's answer reached the lap view.
        EXPECT_EQ(fixture.m_echo.Comm().FindLapView(kRun)->FindRow(row.rowId)->GetFlags(),
                  expected.flags);
    }
}

// Lets the cases give their expected flags as a change to the script's own, so they hold whatever
// LapRow sets by itself.
const std::vector<RMLapRow> kRows = Rows();

// Each case lists the ids asked for and only those rows that really change. Delete takes flags
// too, while invalidate and validate skip row 4. Validate clears 0x2 and sets 0x40. Clearing
// corrections for 1 and 5 sends row 5 alone, as row 1 has none to clear. Unassign needs a manual
// passing that has a competitor, so row 3 qualifies and rows 1 and 6 do not. Ids 77 and 78 are
// passed over without an error.
INSTANTIATE_TEST_SUITE_P(
    Commands, PassingCommandsTest,
    ::testing::Values(
        Case{"delete a passing and a flag",
             Mark::kDelete,
             {1, 4},
             {{1, {kRows[0].flags | 0x1, 1001, 0}}, {4, {kRows[3].flags | 0x1, 0, 0}}}},
        Case{"undelete", Mark::kUndelete, {5}, {{5, {kRows[4].flags & ~0x1u, 1002, -50}}}},
        Case{"invalidate passes flags over",
             Mark::kInvalidate,
             {1, 4},
             {{1, {kRows[0].flags | 0x2, 1001, 0}}}},
        Case{"validate sets the operator's bit",
             Mark::kValidate,
             {2, 4, 3},
             {{2, {(kRows[1].flags & ~0x2u) | 0x40, 1002, 0}},
              {3, {(kRows[2].flags & ~0x2u) | 0x40, 9991, 0}}}},
        Case{"clear the corrections of the corrected rows",
             Mark::kClearCorrection,
             {1, 5},
             {{5, {kRows[4].flags, 1002, 0}}}},
        Case{"unassign a manual passing", Mark::kUnassign, {3}, {{3, {kRows[2].flags, kNone, 0}}}},
        Case{"a decoder passing is not unassigned", Mark::kUnassign, {1}, {}},
        Case{"a passing of nobody is not unassigned", Mark::kUnassign, {6}, {}},
        Case{"rows the view does not hold", Mark::kDelete, {77, 78}, {}},
        Case{"no rows", Mark::kDelete, {}, {}}));

TEST(PassingCommandsMove, ADropSendsTheNewTimeOfDay) {
    Fixture fixture;
    // The flag moves from 4 s to 5.001 s past ten, which is 1 ms behind row 5, so it also changes
    // its place among the rows.
    EXPECT_TRUE(PassingCommands(fixture.m_echo.Comm(), kRun).MoveTime(4, kTen + 5'001'000));
    EXPECT_EQ(fixture.Sent(RM_LapRowsChanged), 1u);
    fixture.m_echo.Answer();
    EXPECT_EQ(fixture.Held(4).passingTime, kTen + 5'001'000);
    EXPECT_EQ(fixture.Held(4).flags, kRows[3].flags);
    // An id that the view does not hold is refused with false.
    EXPECT_FALSE(PassingCommands(fixture.m_echo.Comm(), kRun).MoveTime(99, kTen));
}

TEST(PassingCommandsSwitch, TheCompetitorsSwapTheirDataAndPointsOneToOne) {
    Fixture fixture;
    CRMComm& comm = fixture.m_echo.Comm();
    CModifyCompetitor* anna = comm.ModifyCompetitor(kRun, 1);
    anna->SetPoints(10.0);
    anna->SetCorrectionPoints(2.0);
    CModifyCompetitor* ben = comm.ModifyCompetitor(kRun, 2);
    ben->SetPoints(20.0);
    ben->SetCorrectionPoints(5.0);
    comm.CommitChanges(0, 0);
    fixture.m_echo.Answer();
    // The points above went out as a commit of their own, which must not count towards the switch.
    fixture.MarkSent();

    EXPECT_TRUE(PassingCommands(comm, kRun).SwitchTransponder(1, 2));
    EXPECT_EQ(fixture.Sent(DM_ModifyCompetitor), 1u) << "one commit for both";
    fixture.m_echo.Answer();
    const CBaseCompetitor* first = comm.FindCompetitor(kRun, 1);
    const CBaseCompetitor* second = comm.FindCompetitor(kRun, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetNumber(), "12");
    EXPECT_EQ(first->GetFirstName(), "Ben");
    EXPECT_EQ(first->GetRegistration(), "12");
    EXPECT_DOUBLE_EQ(first->GetPoints(), 20.0);
    EXPECT_DOUBLE_EQ(first->GetCorrectionPoints(), 5.0);
    EXPECT_EQ(second->GetNumber(), "7");
    EXPECT_EQ(second->GetLastName(), "Berg");
    EXPECT_DOUBLE_EQ(second->GetPoints(), 10.0);
    EXPECT_DOUBLE_EQ(second->GetCorrectionPoints(), 2.0);
    // The transponders stay where they were.
    EXPECT_EQ(first->GetTransponders(), std::vector<uint32_t>{1001});
    EXPECT_EQ(second->GetTransponders(), std::vector<uint32_t>{1002});
}

TEST(PassingCommandsSwitch, AFailureHalfWayLeavesNothingForALaterCommit) {
    Fixture fixture;
    CRMComm& comm = fixture.m_echo.Comm();
    // Anna's half is queued before the other competitor is found missing.
    EXPECT_FALSE(PassingCommands(comm, kRun).SwitchTransponder(1, 99));
    // The other way round, the missing competitor is the first one looked up. Both orders must
    // fail alike.
    EXPECT_FALSE(PassingCommands(comm, kRun).SwitchTransponder(99, 1));
    EXPECT_EQ(fixture.Sent(DM_ModifyCompetitor), 0u);
    // A commit sends whatever is still queued, so a leftover half of the switch would go out here
    // and give competitor 1 the wrong data.
    comm.CommitChanges(0, 0);
    EXPECT_EQ(fixture.Sent(DM_ModifyCompetitor), 0u) << "nothing of the switch went later";
    EXPECT_EQ(comm.FindCompetitor(kRun, 1)->GetNumber(), "7");
}

TEST(PassingCommandsUnrelated, TheRowsTransponderLeavesItsCompetitor) {
    Fixture fixture;
    CRMComm& comm = fixture.m_echo.Comm();
    EXPECT_FALSE(PassingCommands(comm, kRun).MakeUnrelated(4)) << "a flag has no competitor";
    EXPECT_EQ(fixture.Sent(DM_ModifyCompetitor), 0u);
    // Row 2 was made by transponder 1002, which is taken from competitor 2 and leaves that list
    // empty. The count of one is the total, since the refused call for row 4 sent nothing.
    EXPECT_TRUE(PassingCommands(comm, kRun).MakeUnrelated(2));
    EXPECT_EQ(fixture.Sent(DM_ModifyCompetitor), 1u);
    fixture.m_echo.Answer();
    EXPECT_TRUE(comm.FindCompetitor(kRun, 2)->GetTransponders().empty());
    EXPECT_EQ(comm.FindCompetitor(kRun, 1)->GetTransponders(), std::vector<uint32_t>{1001});
}

}  // namespace
