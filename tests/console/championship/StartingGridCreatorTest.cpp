// The starting-grid builder over a scripted result manager: what each method commits into the
// target run (registration, start position, grid comment, minimum lap time), the run's mark, the
// shuffles, and what happens without a target or a source.
#include "console/championship/StartingGridCreator.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using resultviews::GridResultRow;
using Competitor = ResultManagerEcho::Competitor;
using Lines = std::vector<std::string>;

// Runs the grid builder against a fake result manager and compares the competitor records it sends
// with short text lines. A test scripts runs, competitors and results on the echo, gives a creator
// its connection, target, source and method, and calls Build, which lets the echo answer until the
// creator is done or nothing is left to answer. Records then turns the messages sent since the
// build began into lines, and Mark reads the run's extra settings. The echo and the id counters
// last for one whole test, so cases looped over inside a test share them.
constexpr int64_t kNoTime = resultviews::kNoTime;

// A competitor with a registration, start position, class and transponder.
Competitor Rider(uint32_t id, const std::string& registration, uint16_t position = 0,
                 const std::string& className = "MX1", uint32_t transponder = 0) {
    Competitor c{id, std::to_string(id), "Rider", registration};
    c.registration = registration;
    c.startPosition = position;
    c.className = className;
    c.transponder = transponder;
    return c;
}

// A result line of competitor `id` at `position` with a best and second-best lap.
GridResultRow Result(int32_t id, int32_t position, int64_t best = kNoTime,
                     const std::string& bestText = "", int32_t rowValue = 1) {
    GridResultRow row{id, position, position, "MX1", best, bestText};
    // A row value of 0 marks a line as unclassified; the qualified-only case passes it to have a
    // competitor left out.
    row.rowValue = rowValue;
    return row;
}

class StartingGridCreatorTest : public ::testing::Test {
public:
    StartingGridCreatorTest() { m_echo.Load(); }

    // A new run of the event, as the server makes it; its id.
    uint32_t AddRun(uint8_t type) {
        CModifyRun* run = m_echo.Comm().NewRun();
        run->SetEventId(RMCommFixture::kEvent);
        run->SetType(type);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        // The id is not read back but counted along with the echo, one per run. A run made on this
        // connection without going through here would leave the counter behind, and later tests
        // would address the wrong run.
        return m_nextRun++;
    }
    uint32_t AddMerge(uint8_t type) {
        CModifyMerge* merge = m_echo.Comm().NewMerge();
        merge->SetEventId(RMCommFixture::kEvent);
        merge->SetType(type);
        m_echo.Comm().CommitChanges(0, 0);
        // The answer must come before the id is used: until the echo has replied to the commit,
        // the new merge is only a request.
        m_echo.Answer();
        return m_nextMerge++;
    }
    // The server's sandbagging settings, as the data manager sends them.
    void Sandbagging(int64_t time) { Settings(1, time); }
    // Sends both settings each time, so a call with 0, 0 also clears a time left by an earlier
    // case.
    void Settings(int64_t enabled, int64_t time) {
        for (const DMSetting& setting : {DMSetting{"Enable Sandbagging", std::to_string(enabled)},
                                         DMSetting{"Sandbagging Time", std::to_string(time)}}) {
            m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) { setting.WriteTo(b); });
        }
    }

    // Creates the grid and lets the server answer until the builder is done; the competitor
    // records it committed, one line each: "registration position 'comment' minimum-lap-time".
    Lines Build(CStartingGridCreator& creator) {
        // Remembers how much had been sent before, so that the commits made while scripting the
        // sources do not show up among the build's records.
        const size_t from = m_echo.Sent().size();
        creator.Create();
        // Stops as well when the echo had nothing to answer. A build that waits for data that will
        // not come therefore returns here instead of looping for ever, and the caller can check
        // IsDone.
        while (!creator.IsDone() && m_echo.Answer() > 0) {
        }
        return Records(from);
    }

    // Lines come in the order of sending, not sorted by place, so the comparisons also fix the
    // order in which the builder commits.
    Lines Records(size_t from) const {
        Lines lines;
        m_echo.ForEachCompetitorSent(from, [&](uint16_t messageId, const CBaseCompetitor& c) {
            std::string line =
                c.GetRegistration() + " " + std::to_string(c.GetStartPosition()) + " '" +
                c.GetGridComment() + "' " +
                (c.GetMinimumLapTime() == kNoTime ? std::string("none")
                                                  : std::to_string(c.GetMinimumLapTime()));
            // Tells a competitor added to the target from a change to one that was already there.
            if (messageId == DM_AddCompetitor) {
                line += " new";
            }
            // Only a record that has a transponder list gets this part. A cleared transponder
            // therefore shows as tx0, while a rider scripted without one shows nothing.
            if (!c.GetTransponders().empty()) {
                line += " tx" + std::to_string(c.GetTransponders()[0]);
            }
            lines.push_back(line);
        });
        return lines;
    }

    // Gives the two settings as "created/by class", so "1/0" is a grid made without classes. A run
    // that is not found gives a text that can match neither mark.
    std::string Mark(uint32_t runId) {
        CRun* run = m_echo.Comm().FindRun(runId);
        if (run == nullptr) {
            return "no run";
        }
        return run->GetExtraSettings().GetStringValue("StartingGridCreated") + "/" +
               run->GetExtraSettings().GetStringValue("StartingGridByClass");
    }

    ResultManagerEcho m_echo;
    // The first ids the echo hands out; both counters have to start where its own numbering does.
    // Runs and merges are counted apart.
    uint32_t m_nextRun = 0x40000100;
    uint32_t m_nextMerge = 0x20000100;
};

// Each method over a small realistic case: what it commits, and the run's mark.
TEST_F(StartingGridCreatorTest, EachMethodCommitsItsGrid) {
    struct Case {
        const char* what;
        uint8_t method;
        // Scripts the sources and the target; returns the creator's settings.
        std::function<void(StartingGridCreatorTest&, CStartingGridCreator&, uint32_t target)> set;
        Lines records;
    };
    // Makes a finished source run: the run first, since competitors and results are scripted under
    // its id. The case functions hold this by reference, which works because they are called only
    // within this test.
    auto source = [](StartingGridCreatorTest& t, uint8_t type, std::vector<Competitor> riders,
                     std::vector<GridResultRow> rows) {
        const uint32_t id = t.AddRun(type);
        t.m_echo.SetCompetitors(id, std::move(riders));
        t.m_echo.SetGridResults(id, std::move(rows));
        return id;
    };
    const std::vector<Case> cases = {
        {"qualifying result with sandbagging: view order, best lap as comment, best - 0.5 s",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             // With 500000 us of sandbagging the limits are 62500000 - 500000 = 62000000 and
             // 63100000 - 500000 = 62600000. R3 has no best lap, so its comment is empty and its
             // limit is kNoTime. The results are scripted with the second place first, and the
             // grid still comes out by position.
             t.Sandbagging(500000);
             c.Init(&t.m_echo.Comm());
             c.SetSource(source(t, CBaseRun::kTypeQualifying,
                                {Rider(1, "R1"), Rider(2, "R2"), Rider(3, "R3")},
                                {Result(2, 2, 63100000, "1:03.100"),
                                 Result(1, 1, 62500000, "1:02.500"), Result(3, 3)}));
         },
         {"R1 1 '1:02.500' 62000000 new", "R2 2 '1:03.100' 62600000 new", "R3 3 '' none new"}},
        {"a race as source: no comment, no limit even with sandbagging",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             // The same best lap and setting as above would give 62000000; the zeros show that the
             // type of the source run decides, not whether a best lap exists.
             t.Sandbagging(500000);
             c.Init(&t.m_echo.Comm());
             c.SetSource(
                 source(t, CBaseRun::kTypeRace, {Rider(1, "R1"), Rider(2, "R2")},
                        {Result(1, 1, 62500000, "1:02.500"), Result(2, 2, 63000000, "1:03.000")}));
         },
         {"R1 1 '' 0 new", "R2 2 '' 0 new"}},
        {"qualified only: the unclassified take no place; without sandbagging the limit is 0",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             c.Init(&t.m_echo.Comm());
             // R2 is second but has row value 0. R3 moves up to place 2 rather than leaving a
             // hole, so places are counted over the competitors taken, not copied from the result.
             c.SetQualifiedOnly(true);
             c.SetSource(source(
                 t, CBaseRun::kTypeQualifying, {Rider(1, "R1"), Rider(2, "R2"), Rider(3, "R3")},
                 {Result(1, 1, 62000000, "1:02.000"), Result(2, 2, 63000000, "1:03.000", 0),
                  Result(3, 3, 64000000, "1:04.000")}));
         },
         {"R1 1 '1:02.000' 0 new", "R3 2 '1:04.000' 0 new"}},
        {"only in run: a registration the target lacks takes no place; others keep theirs",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t target) {
             // R1 won the source but is not in the target, so R2 takes place 1 in place of its old
             // 4. R9 is in the target but not in the source: no record is sent for it and it stays
             // on 7.
             t.m_echo.SetCompetitors(target, {Rider(11, "R2", 4), Rider(12, "R9", 7)});
             c.Init(&t.m_echo.Comm());
             c.SetOnlyInRun(true);
             c.SetSource(source(t, CBaseRun::kTypeRace, {Rider(1, "R1"), Rider(2, "R2")},
                                {Result(1, 1), Result(2, 2)}));
         },
         {"R2 1 '' 0"}},
        {"even and odd: 3 on the odd places, 5 on the even ones",
         CStartingGridCreator::kEvenOdd,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             // The first source takes places 1, 3, 5 and the second 2, 4, 6, 8, 10. The shorter
             // list is not filled up, so 7 and 9 stay free. B1 gets its best lap as comment
             // because its run is a qualifying, yet its limit is 0 even with sandbagging on.
             t.Sandbagging(500000);
             c.Init(&t.m_echo.Comm());
             c.SetSource(source(t, CBaseRun::kTypeRace,
                                {Rider(1, "A1"), Rider(2, "A2"), Rider(3, "A3")},
                                {Result(1, 1), Result(2, 2), Result(3, 3)}));
             c.SetSecondSource(source(
                 t, CBaseRun::kTypeQualifying,
                 {Rider(4, "B1"), Rider(5, "B2"), Rider(6, "B3"), Rider(7, "B4"), Rider(8, "B5")},
                 {Result(4, 1, 61000000, "1:01.000"), Result(5, 2), Result(6, 3), Result(7, 4),
                  Result(8, 5)}));
         },
         {"A1 1 '' 0 new", "A2 3 '' 0 new", "A3 5 '' 0 new", "B1 2 '1:01.000' 0 new",
          "B2 4 '' 0 new", "B3 6 '' 0 new", "B4 8 '' 0 new", "B5 10 '' 0 new"}},
        {"inverse of 1, 2, 3 onto the target's own competitors",
         CStartingGridCreator::kInverse,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t target) {
             t.m_echo.SetCompetitors(target,
                                     {Rider(11, "R1", 9), Rider(12, "R2", 8), Rider(13, "R3", 7)});
             c.Init(&t.m_echo.Comm());
             const uint32_t id = t.AddRun(CBaseRun::kTypeRace);
             // Only competitors are scripted, no results: the order comes from the start positions
             // in the source, turned round, so 3 becomes 1 and 1 becomes 3. The old places 9, 8, 7
             // in the target play no part.
             t.m_echo.SetCompetitors(id, {Rider(1, "R1", 1), Rider(2, "R2", 2), Rider(3, "R3", 3)});
             c.SetSource(id);
         },
         {"R3 1 '' 0", "R2 2 '' 0", "R1 3 '' 0"}},
        {"second best: ordered on it, with its text",
         CStartingGridCreator::kSecondBest,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             c.Init(&t.m_echo.Comm());
             // R1 has the faster best lap, 60 s against 61 s, but the slower second best, 65 s
             // against 62 s, so the two orders differ and R2 must come first.
             GridResultRow first = Result(1, 1, 60000000, "1:00.000");
             first.secondBestUs = 65000000;
             first.secondBestText = "1:05.000";
             GridResultRow second = Result(2, 2, 61000000, "1:01.000");
             second.secondBestUs = 62000000;
             second.secondBestText = "1:02.000";
             c.SetSource(source(t, CBaseRun::kTypePractice, {Rider(1, "R1"), Rider(2, "R2")},
                                {first, second}));
         },
         {"R2 1 '1:02.000' 0 new", "R1 2 '1:05.000' 0 new"}},
        {"manual: the source's start positions, hidden competitors left out",
         CStartingGridCreator::kManual,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             c.Init(&t.m_echo.Comm());
             // Shares position 1 with R2, so if it were not left out it would take a place and
             // push others back.
             Competitor hidden = Rider(4, "R4", 1);
             hidden.hidden = 1;
             const uint32_t id = t.AddRun(CBaseRun::kTypeRace);
             t.m_echo.SetCompetitors(
                 id, {Rider(1, "R1", 3), Rider(2, "R2", 1), Rider(3, "R3", 2), hidden});
             c.SetSource(id);
         },
         {"R2 1 '' 0 new", "R3 2 '' 0 new", "R1 3 '' 0 new"}},
        {"manual without a source still finishes",
         CStartingGridCreator::kManual,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             // Nothing is committed, but the loop below still expects a grid and the mark on the
             // run, as for the other cases.
             c.Init(&t.m_echo.Comm());
         },
         {}},
        {"random on an empty run still finishes",
         CStartingGridCreator::kRandom,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t) {
             c.Init(&t.m_echo.Comm());
         },
         {}},
        {"empty registrations never match: each is a new competitor",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t target) {
             // The target holds a competitor with an empty registration as well. Were empty texts
             // taken as equal, one record would be a change to it and lack the "new". The expected
             // lines begin with a space because the registration in front is empty.
             t.m_echo.SetCompetitors(target, {Rider(11, "", 1)});
             c.Init(&t.m_echo.Comm());
             c.SetSource(source(t, CBaseRun::kTypeRace, {Rider(1, ""), Rider(2, "")},
                                {Result(1, 1), Result(2, 2)}));
         },
         {" 1 '' 0 new", " 2 '' 0 new"}},
        {"empty registrations with only in run: skipped, places stay contiguous",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t target) {
             // The empty registration in the target does not count as being in the run, so the
             // winner is skipped and R2 gets place 1, not 2.
             t.m_echo.SetCompetitors(target, {Rider(11, "", 1), Rider(12, "R2", 2)});
             c.Init(&t.m_echo.Comm());
             c.SetOnlyInRun(true);
             c.SetSource(source(t, CBaseRun::kTypeRace, {Rider(1, ""), Rider(2, "R2")},
                                {Result(1, 1), Result(2, 2)}));
         },
         {"R2 1 '' 0"}},
        {"a transponder another registration holds in the target is cleared in the copy",
         CStartingGridCreator::kResult,
         [&](StartingGridCreatorTest& t, CStartingGridCreator& c, uint32_t target) {
             // R1 arrives with 5555, which R9 already holds in the target, so the new record
             // carries 0 instead. R2 keeps 7777 because the holder there has the same
             // registration. R9 itself is not touched.
             t.m_echo.SetCompetitors(
                 target, {Rider(11, "R9", 1, "MX1", 5555), Rider(12, "R2", 2, "MX1", 7777)});
             c.Init(&t.m_echo.Comm());
             c.SetSource(source(t, CBaseRun::kTypeRace,
                                {Rider(1, "R1", 0, "MX1", 5555), Rider(2, "R2", 0, "MX1", 7777)},
                                {Result(1, 1), Result(2, 2)}));
         },
         {"R1 1 '' 0 new tx0", "R2 2 '' 0 tx7777"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CStartingGridCreator creator;
        // Sandbagging switched on by one case would otherwise carry over into the next, as they
        // share the echo.
        Settings(0, 0);
        // The target exists before the case is set up, because some cases script its competitors
        // by this id.
        const uint32_t target = AddRun(CBaseRun::kTypeRace);
        test.set(*this, creator, target);
        // Comes after the case's function, which is where the creator gets its connection through
        // Init.
        creator.SetRun(target);
        creator.SetMethod(test.method);
        EXPECT_EQ(Build(creator), test.records);
        EXPECT_TRUE(creator.HasGrid());
        EXPECT_EQ(Mark(target), "1/0");
    }
}

TEST_F(StartingGridCreatorTest, AMergeSourceCommentsOnItsOverallBestByType) {
    for (const auto& [type, comment] :
         std::vector<std::pair<uint8_t, std::string>>{{1, "1:01.000"}, {3, ""}}) {
        SCOPED_TRACE(type);
        const uint32_t merge = AddMerge(type);
        resultviews::MergeResultRow row{7, 1, "7", "Ann", "Lee"};
        // The merge row supplies the registration and the scripted grid result the lap. Both carry
        // competitor id 7, and only merge type 1 turns the lap into a comment; type 3 leaves it
        // empty.
        row.registration = "M7";
        m_echo.SetMergeRows(merge, {row});
        m_echo.SetGridResults(merge, {Result(7, 1, 61000000, "1:01.000")});
        const uint32_t target = AddRun(CBaseRun::kTypeRace);
        CStartingGridCreator creator;
        creator.Init(&m_echo.Comm());
        creator.SetRun(target);
        // The order of the two calls does not lose the target: the merge's id goes to the source,
        // and the grid is still built for the run set before.
        creator.SetRun(merge);  // a merge becomes the source
        EXPECT_EQ(creator.GetSource(), merge);
        EXPECT_EQ(Build(creator), Lines{"M7 1 '" + comment + "' 0 new"});
    }
}

// Without a target run nothing is written, and the build ends at once without a grid.
TEST_F(StartingGridCreatorTest, WithoutATargetRunNothingIsBuilt) {
    CStartingGridCreator creator;
    creator.Init(&m_echo.Comm());
    creator.SetMethod(CStartingGridCreator::kRandom);
    const size_t sent = m_echo.Sent().size();
    // Calls Create directly rather than Build, to show that the creator is done without a single
    // answer from the echo.
    creator.Create();
    EXPECT_TRUE(creator.IsDone());
    EXPECT_FALSE(creator.HasGrid());
    EXPECT_EQ(m_echo.Sent().size(), sent);
}

// A source with no view leaves the build waiting; a later answer after done changes nothing.
TEST_F(StartingGridCreatorTest, ASourceWithoutAViewNeverFinishes) {
    CStartingGridCreator creator;
    creator.Init(&m_echo.Comm());
    creator.SetRun(AddRun(CBaseRun::kTypeRace));
    // An id that AddRun has not handed out, so nothing is scripted under it. Build comes back
    // because the echo runs out of answers, not because the creator finished.
    creator.SetSource(0x40000999);
    EXPECT_EQ(Build(creator), Lines{});
    EXPECT_FALSE(creator.IsDone());
}

TEST_F(StartingGridCreatorTest, RandomGridsAreUniformPermutations) {
    const uint32_t target = AddRun(CBaseRun::kTypeRace);
    m_echo.SetCompetitors(target, {Rider(1, "A"), Rider(2, "B"), Rider(3, "C")});
    // Opens the target's list once for all builds.
    CStartingGridCreator opener;
    opener.Init(&m_echo.Comm());
    opener.SetRun(target);
    opener.SetMethod(CStartingGridCreator::kRandom);
    opener.SetSeed(7u);
    const Lines seeded = Build(opener);
    ASSERT_EQ(seeded.size(), 3u);
    std::vector<std::string> positions;
    for (const std::string& line : seeded) {
        // Picks the place out of a line such as "A 1 '' 0", which works only with registrations of
        // one letter and places of one digit.
        positions.push_back(line.substr(2, 1));
    }
    std::sort(positions.begin(), positions.end());
    // Sorted, the places must be exactly 1 to 3: none given twice and none left out.
    EXPECT_EQ(positions, (std::vector<std::string>{"1", "2", "3"}));

    // The same seed gives the same grid.
    CStartingGridCreator again;
    again.Init(&m_echo.Comm());
    again.SetRun(target);
    again.SetMethod(CStartingGridCreator::kRandom);
    again.SetSeed(7u);
    EXPECT_EQ(Build(again), seeded);

    std::map<std::string, int> orders;
    // No seed is set here, so the creators must differ by themselves; if they all started alike, a
    // single order would come out. Three riders have 3! = 6 orders, so 6000 builds give about 1000
    // each.
    for (int n = 0; n < 6000; ++n) {
        CStartingGridCreator creator;
        creator.Init(&m_echo.Comm());
        creator.SetRun(target);
        creator.SetMethod(CStartingGridCreator::kRandom);
        const Lines lines = Build(creator);
        std::string order(3, '?');
        for (const std::string& line : lines) {
            // Puts the registration at its place, so "B 1" and "A 2" and "C 3" give "BAC". A place
            // that no line fills leaves its "?", which would count as a further order and break
            // the check for six.
            order[static_cast<size_t>(line[2] - '1')] = line[0];
        }
        ++orders[order];
    }
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, count] : orders) {
        SCOPED_TRACE(order);
        // The spread of such a count is about 29, the root of 6000 * 1/6 * 5/6. Limits 200 away
        // from 1000 are nearly seven times that, so chance alone practically does not fail the
        // test.
        EXPECT_GE(count, 800);
        EXPECT_LE(count, 1200);
    }
}

TEST_F(StartingGridCreatorTest, RandomByClassPutsClassesInByteOrder) {
    const uint32_t target = AddRun(CBaseRun::kTypeRace);
    m_echo.SetCompetitors(target,
                          {Rider(1, "B1", 0, "B"), Rider(2, "A1", 0, "A"), Rider(3, "B2", 0, "B"),
                           Rider(4, "A2", 0, "A"), Rider(5, "a1", 0, "a")});
    // Several seeds, because the order inside a class may change from one to the next while the
    // blocks of classes must not.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        CStartingGridCreator creator;
        creator.Init(&m_echo.Comm());
        creator.SetRun(target);
        creator.SetMethod(CStartingGridCreator::kRandom);
        creator.SetByClass(true);
        creator.SetSeed(seed);
        std::string grid(5, '?');
        for (const std::string& line : Build(creator)) {
            // Registrations have two characters here, so the place is at index 3, not 2. Only the
            // first letter is kept, which equals the class, and the shuffle within a class stays
            // out of the comparison.
            grid[static_cast<size_t>(line[3] - '1')] = line[0];
        }
        // Upper case sorts before lower case by byte value, 65, 66 and 97, so class "a" comes
        // after "B" and is not merged with "A".
        EXPECT_EQ(grid, "AABBa");
        EXPECT_EQ(creator.GetClassCounts(),
                  (std::map<std::string, int32_t>{{"A", 2}, {"B", 2}, {"a", 1}}));
        EXPECT_EQ(Mark(target), "1/1");
    }
}

}  // namespace
