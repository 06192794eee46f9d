/*
 * Checks the loading and committing of competitor, run and range edits without any dialog, mostly
 * through tables of cases. A test loads values from a held record, changes them as an operator
 * would and commits them, then looks at the messages sent since the mark. Competitor and run tests
 * go on to call m_echo.Answer() and check the held record, while range tests read the numbers out
 * of the sent message itself. Refused input, or a record that is gone, must leave the list of sent
 * messages unchanged.
 */
#include "console/decoders/CompetitorEdit.h"
#include "console/decoders/RangeEdit.h"
#include "console/decoders/RunEdit.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRange.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
// The last ID that a range with an open end carries in its message; the operator types it as "-1".
constexpr uint32_t kOpen = CBaseRange::kOpen;

// Needs no behaviour of its own; it exists to be attached to the run for the length of a test.
class CompetitorWatcher : public CCompetitorsObserver {};

// A loaded store whose run kRun lists two competitors, with the messages sent from a mark on.
class RecordEditTest : public ::testing::Test {
protected:
    // The store is loaded before the run is looked up, and the mark is set after the answers, so a
    // test starts with nothing counted as sent.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
        m_watcher.Attach(Comm().FindRun(kRun));
        m_echo.Answer();
        Mark();
    }
    // Detaches while the store and its run still exist, since the members are destroyed after
    // this.
    void TearDown() override { m_watcher.Detach(Comm().FindRun(kRun)); }

    CRMComm& Comm() { return m_echo.Comm(); }
    // Starts a new count. Tests call it again after preparing records or after a first commit, so
    // that earlier messages do not mix with those they check.
    void Mark() { m_mark = m_echo.SentIds().size(); }
    // Gives the IDs from the mark to the end, in the order sent; empty means that nothing went out
    // since Mark(). The local copy keeps both iterators in one vector.
    std::vector<uint16_t> SentFromHere() const {
        const std::vector<uint16_t> all = m_echo.SentIds();
        return std::vector<uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(m_mark), all.end());
    }
    // The competitor must exist in kRun, because the pointer is not checked. Setters called on the
    // result change the held record at once and send nothing.
    CBaseCompetitor& Held(uint32_t id) { return *Comm().FindCompetitor(kRun, id); }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    // Stands after m_echo, so it is destroyed before the store it was attached to.
    CompetitorWatcher m_watcher;
    size_t m_mark = 0;
};

// How the competitor is before the edit, what the operator changes, and what comes back.
struct CompetitorCase {
    const char* name;
    std::string registration;
    // The raw value, in which other bits may be set too: 4 counts as visible and 5 as hidden.
    uint8_t hidden;
    bool startsHidden;
    // Changes the loaded values in place of the operator; what it leaves alone must survive the
    // commit.
    std::function<void(CompetitorEdit::Values&)> edit;
    // The raw value expected after the echo, including the bits that have nothing to do with
    // hiding.
    uint8_t committedHidden;
    std::string committedLastName;
};

// GoogleTest finds this by the argument's type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const CompetitorCase& c, std::ostream* os) {
    *os << c.name;
}

class CompetitorEditTest : public RecordEditTest,
                           public ::testing::WithParamInterface<CompetitorCase> {};

// Sets the raw hidden value and the registration, loads, applies the case's one change and
// commits. A single message must carry the whole record, so the registration and the number are
// compared after the echo as well.
TEST_P(CompetitorEditTest, OneModificationKeepsWhatTheOperatorDidNotChange) {
    const CompetitorCase& c = GetParam();
    Held(1).SetRegistration(c.registration);
    Held(1).SetHidden(c.hidden);
    // The 0 asks for no additional fields, which these cases do not deal with.
    CompetitorEdit::Values values = CompetitorEdit::Load(&Held(1), 0);
    EXPECT_EQ(values.hidden, c.startsHidden);
    EXPECT_EQ(values.registration, c.registration);
    EXPECT_EQ(values.lastName, "Berg");
    EXPECT_EQ(values.transponders, std::vector<uint32_t>{1001});
    c.edit(values);

    ASSERT_TRUE(CompetitorEdit::Commit(Comm(), kRun, 1, values));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyCompetitor});
    m_echo.Answer();
    EXPECT_EQ(Held(1).GetHidden(), c.committedHidden);
    EXPECT_EQ(Held(1).GetLastName(), c.committedLastName);
    EXPECT_EQ(Held(1).GetRegistration(), values.registration);
    EXPECT_EQ(Held(1).GetNumber(), "7");
}

// The first two cases differ in the registration, which must have no effect on the hidden value.
// The last starts with 4, whose lowest bit is clear, so it loads as visible; hiding sets that bit
// and keeps the 4, which gives 5. The final function turns the case name into part of the test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CompetitorEditTest,
    ::testing::Values(
        CompetitorCase{"HiddenWithoutRegistrationStaysHidden", "", 1, true,
                       [](CompetitorEdit::Values& v) { v.lastName = "Brink"; }, 1, "Brink"},
        CompetitorCase{"HiddenWithRegistrationStaysHidden", "R-7", 1, true,
                       [](CompetitorEdit::Values& v) { v.lastName = "Brink"; }, 1, "Brink"},
        CompetitorCase{"HiddenMadeVisible", "", 1, true,
                       [](CompetitorEdit::Values& v) { v.hidden = false; }, 0, "Berg"},
        CompetitorCase{"VisibleMadeHiddenKeepsOtherFlagBits", "R-7", 4, false,
                       [](CompetitorEdit::Values& v) { v.hidden = true; }, 5, "Berg"}),
    [](const ::testing::TestParamInfo<CompetitorCase>& info) { return info.param.name; });

TEST_F(RecordEditTest, AdditionalFieldsOneToNineAreWrittenInFieldOrder) {
    Held(2).SetTexts({"a1", "a2", "a3"});
    // Asks for nine fields though three texts are held, so the other six are filled with empty
    // strings and each field has an entry.
    CompetitorEdit::Values values = CompetitorEdit::Load(&Held(2), 9);
    EXPECT_EQ(values.additional,
              (std::vector<std::string>{"a1", "a2", "a3", "", "", "", "", "", ""}));
    // SetUp gave this competitor no transponder, unlike competitor 1.
    EXPECT_TRUE(values.transponders.empty());
    values.additional = {"Team", "Sponsor", "City",  "Nation", "Club",
                         "Car",  "Engine",  "Tyres", "Ninth"};
    ASSERT_TRUE(CompetitorEdit::Commit(Comm(), kRun, 2, values));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyCompetitor});
    m_echo.Answer();
    // Nine different texts, so a swapped or dropped field would show up here.
    EXPECT_EQ(Held(2).GetTexts(), values.additional);
}

TEST_F(RecordEditTest, ANewCompetitorIsAddedAndNothingGoesForAnEventOrAGoneRecord) {
    // Without a competitor, loading gives blank values: visible, and with as many empty additional
    // texts as asked for.
    CompetitorEdit::Values values = CompetitorEdit::Load(nullptr, 2);
    EXPECT_FALSE(values.hidden);
    EXPECT_EQ(values.additional.size(), 2U);
    values.number = "99";
    values.firstName = "Cleo";
    // kNewCompetitor in place of an ID turns the commit into an addition.
    ASSERT_TRUE(CompetitorEdit::Commit(Comm(), kRun, CompetitorEdit::kNewCompetitor, values));
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_AddCompetitor});

    // Leaves the addition behind, so that the check below covers the three failing commits.
    Mark();
    // Each call fails for another reason: an event's ID where a run's is needed, an ID that
    // belongs to no run, and a competitor that the run does not have.
    EXPECT_FALSE(CompetitorEdit::Commit(Comm(), kEvent, 1, values));
    EXPECT_FALSE(CompetitorEdit::Commit(Comm(), 0x40000099, 1, values));
    EXPECT_FALSE(CompetitorEdit::Commit(Comm(), kRun, 77, values));
    EXPECT_TRUE(SentFromHere().empty());
}

struct RunCase {
    const char* name;
    // As typed, so it may hold blanks, a prefix or text that is no number.
    std::string eventId;
    int state;
    bool deleted;
    std::string message;  // empty: committed
    uint32_t flags;       // of the echoed run, when committed
    // The event expected after the echo; refused cases put 0 here, which is not compared.
    uint32_t committedEvent;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class RunEditTest : public RecordEditTest, public ::testing::WithParamInterface<RunCase> {};

// Masks the run's flags down to the three that the edit sets, so other bits cannot disturb the
// comparison.
constexpr uint32_t kFlagBits =
    CBaseRun::kFlagDeleted | CBaseRun::kFlagStarted | CBaseRun::kFlagStopped;

// Commit returns the message for the operator, or an empty string once the modification is sent. A
// refused event ID must hold back the state, the deleted mark and the preamble too, as they travel
// in the same message.
TEST_P(RunEditTest, TheEventIdIsCheckedBeforeAnythingIsSent) {
    const RunCase& c = GetParam();
    RunEdit::Values values = RunEdit::Load(Comm().FindRun(kRun));
    // Loaded as hexadecimal digits without a prefix.
    EXPECT_EQ(values.eventId, "80000001");
    EXPECT_EQ(values.state, RunEdit::kRunning);
    values.eventId = c.eventId;
    values.state = c.state;
    values.deleted = c.deleted;
    values.preamble = "Q1";

    EXPECT_EQ(RunEdit::Commit(Comm(), kRun, values), c.message);
    // A refused case ends here: nothing was sent, so there is no echo to compare.
    if (!c.message.empty()) {
        EXPECT_TRUE(SentFromHere().empty());
        return;
    }
    EXPECT_EQ(SentFromHere(), std::vector<uint16_t>{DM_ModifyRun});
    m_echo.Answer();
    const CRun* run = Comm().FindRun(kRun);
    EXPECT_EQ(run->GetFlags() & kFlagBits, c.flags);
    EXPECT_EQ(run->GetEventId(), c.committedEvent);
    EXPECT_EQ(run->GetShortName(), "Q1");
}

// "180000001" has nine digits and does not fit into 32 bits, so it counts as no number at all.
// Blanks around the ID and a leading 0x are accepted, as " 0x80000001 " shows. A running run has
// both the started and the stopped bit, a stopped one has the stopped bit alone, and kNone clears
// both. The last case also moves the run to another event, 80000000.
INSTANTIATE_TEST_SUITE_P(
    Table, RunEditTest,
    ::testing::Values(RunCase{"Empty", "", RunEdit::kRunning, false,
                              "\"Event ID (hex)\" is not a number.", 0, 0},
                      RunCase{"NotHexadecimal", "12g", RunEdit::kRunning, false,
                              "\"Event ID (hex)\" is not a number.", 0, 0},
                      RunCase{"TooLong", "180000001", RunEdit::kRunning, false,
                              "\"Event ID (hex)\" is not a number.", 0, 0},
                      // "abc" and "12" are hexadecimal numbers, but no event has them as its id.
                      RunCase{"HexOfNoEvent", "abc", RunEdit::kRunning, false,
                              "\"Event ID (hex)\" names no event.", 0, 0},
                      RunCase{"TwelveNamesNoEvent", "12", RunEdit::kStopped, false,
                              "\"Event ID (hex)\" names no event.", 0, 0},
                      RunCase{"RunningSetsTheStartedBitToo", " 0x80000001 ", RunEdit::kRunning,
                              false, "", CBaseRun::kFlagStarted | CBaseRun::kFlagStopped, kEvent},
                      RunCase{"Stopped", "80000001", RunEdit::kStopped, false, "",
                              CBaseRun::kFlagStopped, kEvent},
                      RunCase{"NoneAndDeletedInTheDatabase", "80000000", RunEdit::kNone, true, "",
                              CBaseRun::kFlagDeleted, 0x80000000}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// A range as the sent message holds it: run id, index (modifications only), first and last.
struct SentRange {
    uint16_t id;
    uint32_t run;
    // Stays at -1 for an addition, whose message has no index.
    int32_t index;
    uint32_t first;
    uint32_t last;
    // Lets whole vectors of ranges be compared with EXPECT_EQ.
    bool operator==(const SentRange&) const = default;
};

void PrintTo(const SentRange& r, std::ostream* os) {
    *os << r.id << " run " << r.run << " index " << r.index << " " << r.first << ".." << r.last;
}

struct RangeCase {
    const char* name;
    // Chooses between modifying the held range 100 to 200 and adding a new one.
    bool existing;
    std::string start;
    std::string stop;
    RangeEdit::Outcome outcome;
    std::string message;
    // The two IDs expected in the message; refused cases leave them at 0, and the test ends before
    // reading them.
    uint32_t first;
    uint32_t last;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class RangeEditTest : public RecordEditTest, public ::testing::WithParamInterface<RangeCase> {
protected:
    // The server adds one range to the run: 100 to 200.
    CBaseRange* AddHeldRange() {
        m_echo.Deliver(DM_AddRange, [](CVxBuffer& b) {
            b.PutUInt32(kRun).PutUInt32(100).PutUInt32(200).PutUInt32(0);
        });
        // Takes index 0, so this must be the first range added to the run.
        return Comm().FindRun(kRun)->GetRanges().GetAt(0);
    }

    // Decodes each message since the mark as a range message, so a test must not send other kinds
    // after Mark(). Adding 10 to 25, for example, gives the index -1 and the IDs 10 and 25.
    std::vector<SentRange> SentRanges() {
        std::vector<SentRange> ranges;
        const std::vector<CMessage*> sent = m_echo.Sent();
        for (size_t i = m_mark; i < sent.size(); ++i) {
            CMessage& message = *sent[i];
            // Reading has to start at the first value, wherever the message was left.
            message.Rewind();
            SentRange range{message.GetId(), 0, -1, 0, 0};
            message.GetUInt32(range.run);
            // An addition has its first ID at this place; reading an index there would shift the
            // values that follow.
            if (range.id == DM_ModifyRange) {
                message.GetInt32(range.index);
            }
            message.GetUInt32(range.first).GetUInt32(range.last);
            ranges.push_back(range);
        }
        return ranges;
    }
};

TEST_P(RangeEditTest, IdsAreCheckedAndAnOpenEndIsKept) {
    const RangeCase& c = GetParam();
    CBaseRange* held = c.existing ? AddHeldRange() : nullptr;
    // Set after the range was delivered, so that preparing it does not count.
    Mark();
    const RangeEdit::Values shown = RangeEdit::Load(held);
    EXPECT_EQ(shown.start, c.existing ? "100" : "");
    EXPECT_EQ(shown.stop, c.existing ? "200" : "");

    // A null range makes this an addition; otherwise the held range is looked up in the run to get
    // its index.
    const RangeEdit::Result result = RangeEdit::Commit(Comm(), kRun, held, {c.start, c.stop});
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.message, c.message);
    if (c.outcome != RangeEdit::Outcome::kCommitted) {
        EXPECT_TRUE(SentFromHere().empty());
        return;
    }
    const SentRange expected = c.existing ? SentRange{DM_ModifyRange, kRun, 0, c.first, c.last}
                                          : SentRange{DM_AddRange, kRun, -1, c.first, c.last};
    EXPECT_EQ(SentRanges(), std::vector<SentRange>{expected});
}

constexpr auto kCommitted = RangeEdit::Outcome::kCommitted;
constexpr auto kRefused = RangeEdit::Outcome::kRefused;

// An ID must be a number to its last character, so "1x" is refused. "-1" is accepted as a stop ID,
// where it becomes kOpen, but not as a start ID. Equal IDs make a range of one, as 7 to 7 does,
// while 10 to 5 is refused. 4294967295 is refused although it fits into 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeEditTest,
    ::testing::Values(RangeCase{"NewRange", false, "10", "25", kCommitted, "", 10, 25},
                      RangeCase{"OpenRange", false, "10", "-1", kCommitted, "", 10, kOpen},
                      RangeCase{"ModifiedToOpen", true, "150", "-1", kCommitted, "", 150, kOpen},
                      RangeCase{"OneIdRange", true, "7", "7", kCommitted, "", 7, 7},
                      RangeCase{"BeginAfterEnd", true, "10", "5", kRefused,
                                "The start ID lies after the stop ID.", 0, 0},
                      RangeCase{"StartNotANumber", true, "abc", "5", kRefused,
                                "\"Start ID\" is not a number.", 0, 0},
                      RangeCase{"StartEmpty", false, "", "5", kRefused,
                                "\"Start ID\" is not a number.", 0, 0},
                      RangeCase{"StartCannotBeOpen", false, "-1", "5", kRefused,
                                "\"Start ID\" is not a number.", 0, 0},
                      RangeCase{"StopNotANumber", false, "12", "1x", kRefused,
                                "\"Stop ID\" is not a number.", 0, 0},
                      RangeCase{"StopBeyondTheLargestId", false, "12", "4294967295", kRefused,
                                "\"Stop ID\" is not a number.", 0, 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(RecordEditTest, ARangeEditWithoutItsRunOrRangeSendsNothing) {
    // Never added to the run, so it takes the part of a range that has been removed.
    CBaseRange gone;
    // The unknown run and the unknown range have outcomes of their own, kNoRun and kGone, and
    // neither sends a message.
    EXPECT_EQ(RangeEdit::Commit(Comm(), 0x40000099, nullptr, {"1", "2"}).outcome,
              RangeEdit::Outcome::kNoRun);
    EXPECT_EQ(RangeEdit::Commit(Comm(), kRun, &gone, {"1", "2"}).outcome,
              RangeEdit::Outcome::kGone);
    EXPECT_TRUE(SentFromHere().empty());
}

// What the server does to the run's ranges while a range is being edited, and whether the
// edited range is still found, and where.
struct KeptRangeCase {
    const char* name;
    // Runs between taking the key and committing, the time during which the operator has the range
    // open.
    std::function<void(RMCommFixture&)> meanwhile;
    int foundAt;  // -1: gone
};

void PrintTo(const KeptRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptRangeTest : public RecordEditTest, public ::testing::WithParamInterface<KeptRangeCase> {};

TEST_P(KeptRangeTest, TheEditedRangeIsFoundByItsPlaceAndIdsOrIsGone) {
    const KeptRangeCase& c = GetParam();
    // Delivers 50 to 150 and then 100 to 200; the second, at index 1, is the one being edited.
    for (const uint32_t first : {50U, 100U}) {
        m_echo.Deliver(DM_AddRange, [first](CVxBuffer& b) {
            b.PutUInt32(kRun).PutUInt32(first).PutUInt32(first + 100).PutUInt32(0);
        });
    }
    CRun& run = *Comm().FindRun(kRun);
    // The key is taken before the server acts. It identifies the range by place and IDs, so that
    // the lookup does not depend on a pointer to a range that may be deleted meanwhile.
    const std::optional<RangeEdit::RangeKey> key = RangeEdit::KeyOf(run, run.GetRanges().GetAt(1));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->index, 1U);
    // A range that is not in the run has no key.
    CBaseRange stranger;
    EXPECT_FALSE(RangeEdit::KeyOf(run, &stranger).has_value());
    c.meanwhile(m_echo);
    // Follows the server's change, so that what is counted comes from the commit alone.
    Mark();

    CBaseRange* found = RangeEdit::Find(run, *key);
    const RangeEdit::Result result = RangeEdit::Commit(Comm(), kRun, key, {"120", "-1"});
    // A lost range gives a null pointer from Find and kGone from Commit, and nothing is sent.
    if (c.foundAt < 0) {
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(result.outcome, RangeEdit::Outcome::kGone);
        EXPECT_TRUE(SentFromHere().empty());
        return;
    }
    EXPECT_EQ(found, run.GetRanges().GetAt(static_cast<size_t>(c.foundAt)));
    EXPECT_EQ(result.outcome, RangeEdit::Outcome::kCommitted);
    const std::vector<CMessage*> sent = m_echo.Sent();
    ASSERT_EQ(sent.size(), m_mark + 1);
    CMessage& modification = *sent.back();
    EXPECT_EQ(modification.GetId(), DM_ModifyRange);
    modification.Rewind();
    uint32_t runId = 0;
    // -1 is not a possible index, so a value that was not read would fail the comparison.
    int32_t index = -1;
    modification.GetUInt32(runId).GetInt32(index);
    // The message must name the place where the range is now, not the one stored in the key.
    EXPECT_EQ(index, c.foundAt);
}

// Removing index 0 moves the edited range from 1 to 0, where its IDs 100 and 200 still identify
// it. When another console changes it to 100 to 250, the place is the same but the IDs no longer
// match; it counts as gone, so that change is not overwritten. After its deletion just 50 to 150
// is left, which must not be taken for it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptRangeTest,
    ::testing::Values(
        KeptRangeCase{"Untouched", [](RMCommFixture&) {}, 1},
        KeptRangeCase{"TheRangeBeforeItWent",
                      [](RMCommFixture& server) {
                          server.Deliver(DM_DeleteRange,
                                         [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(0); });
                      },
                      0},
        KeptRangeCase{"ChangedByAnotherConsole",
                      [](RMCommFixture& server) {
                          server.Deliver(DM_ModifyRange, [](CVxBuffer& b) {
                              b.PutUInt32(kRun).PutInt32(1).PutUInt32(100).PutUInt32(250).PutUInt32(
                                  0);
                          });
                      },
                      -1},
        KeptRangeCase{"Deleted",
                      [](RMCommFixture& server) {
                          server.Deliver(DM_DeleteRange,
                                         [](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(1); });
                      },
                      -1}),
    [](const ::testing::TestParamInfo<KeptRangeCase>& info) { return info.param.name; });

}  // namespace
