/*
 * Checks that a list of passings returns each one exactly as it was added, whichever way it is
 * held inside. One set of sample passings, mixing ordinary values with extreme ones, feeds both
 * tests. The first adds them one by one and reads them back by index and through the single-value
 * accessors; the second assigns a whole list and reads it by iteration and as a vector, then
 * assigns again, copies and clears.
 */
#include "server/replay/RaceCasePassings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Ten hours in microseconds: 10 x 3600 x 1,000,000. It does not fit 32 bits.
constexpr int64_t k10h = 36'000'000'000;

// The text names the passing in a failure's output, since an index alone would say little.
struct Case {
    std::string what;
    RaceCasePassing passing;
};

// Arrival starts out equal to time, so a case that wants them apart sets arrival afterwards. The
// transponder follows the id so that passings differ from each other; for the largest id the
// unsigned sum wraps to 999.
RaceCasePassing Decoder(uint32_t id, int64_t time) {
    RaceCasePassing passing;
    passing.id = id;
    passing.time = time;
    passing.arrival = time;
    passing.timeline = 257;
    passing.transponder = 1000 + id;
    return passing;
}

// Every kind of value a passing may hold, the packed ones and those kept whole mixed, so that
// each comes back from its own place.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    // An ordinary passing stands first and another last, so the extreme ones between them would
    // show up if they shifted what their neighbours read back.
    cases.push_back({"a plain decoder passing", Decoder(1, k10h)});
    {
        RaceCasePassing p = Decoder(2, k10h + 1);
        p.hits = 65535;
        p.strength = 180;
        p.noise = 255;
        p.timeCorrection = -20;
        p.deleted = true;
        p.invalid = true;
        p.accepted = true;
        p.arrival = k10h + 2'000'000;
        cases.push_back({"signal values, marks and a later arrival", p});
    }
    {
        // Built without Decoder, so timeline and transponder stay unset.
        RaceCasePassing p;
        p.id = 3;
        p.kind = RaceCasePassing::kFlag;
        p.time = k10h + 5;
        p.arrival = k10h + 5;
        p.flag = 4;
        p.finish = 3;
        cases.push_back({"a flag without timeline or transponder", p});
    }
    {
        RaceCasePassing p = Decoder(4, k10h + 10);
        // The outer optional is set and holds an empty inner one: null was given, which must not
        // come back as a competitor never given.
        p.competitor = std::optional<uint32_t>();
        cases.push_back({"no competitor, given as null", p});
    }
    {
        RaceCasePassing p = Decoder(5, k10h + 11);
        p.competitor = 12u;
        p.driver = 1;
        p.calculatedBits = 0;
        p.kind = 3;
        cases.push_back({"competitor, driver and calculated bits given", p});
    }
    {
        RaceCasePassing p = Decoder(6, k10h + 12);
        // Three hours are 10,800,000,000 microseconds, more than 32 bits can hold as a distance
        // from the time.
        p.arrival = p.time + 3 * 3'600'000'000LL;
        cases.push_back({"an arrival three hours after its time", p});
    }
    {
        RaceCasePassing p = Decoder(7, k10h + 13);
        // The distance from time to arrival is negative here, by 1.5 seconds.
        p.arrival = p.time - 1'500'000;
        cases.push_back({"an arrival before its time", p});
    }
    {
        RaceCasePassing p = Decoder(8, 0);
        // Zero is a given value and must stay distinct from an unset timeline or transponder.
        p.timeline = 0u;
        p.transponder = 0u;
        p.arrival = std::numeric_limits<int64_t>::max();
        cases.push_back({"zero timeline and transponder given, the latest arrival", p});
    }
    {
        RaceCasePassing p = Decoder(9, -5);
        p.timeline.reset();
        // The largest 32-bit value is given here while the timeline is unset, so neither may be
        // mistaken for the other's state.
        p.transponder = 0xFFFFFFFFu;
        p.arrival = std::numeric_limits<int64_t>::min();
        cases.push_back({"a time before midnight, the earliest arrival", p});
    }
    {
        RaceCasePassing p = Decoder(0xFFFFFFFFu, std::numeric_limits<int64_t>::max());
        p.arrival = p.time;
        p.kind = 6;
        cases.push_back({"the largest id and time", p});
    }
    {
        RaceCasePassing p = Decoder(11, k10h + 20);
        p.kind = RaceCasePassing::kFlag;
        // Four bits end at 15: cut down to them, 17 would come back as 1 and 16 as 0.
        p.flag = 17;
        p.finish = 16;
        cases.push_back({"flag and finish kinds beyond four bits", p});
    }
    cases.push_back({"a plain passing after those kept whole", Decoder(12, k10h + 30)});
    return cases;
}

std::vector<RaceCasePassing> Passings() {
    std::vector<RaceCasePassing> passings;
    for (const Case& c : Cases()) {
        passings.push_back(c.passing);
    }
    return passings;
}

TEST(RaceCasePassingsTest, EveryPassingComesBackAsItWasAdded) {
    const std::vector<Case> cases = Cases();
    CRaceCasePassings held;
    for (const Case& c : cases) {
        held.push_back(c.passing);
    }
    // Stops the test on a wrong size, because the loop below indexes both lists by the same i.
    ASSERT_EQ(held.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(held[i], cases[i].passing);
        EXPECT_EQ(held.Id(i), cases[i].passing.id);
        EXPECT_EQ(held.Arrival(i), cases[i].passing.arrival);
    }
    EXPECT_EQ(held.front(), cases.front().passing);
    EXPECT_EQ(held.back(), cases.back().passing);
}

TEST(RaceCasePassingsTest, AListAssignedComesBackInOrderByIndexIterationAndAsAList) {
    const std::vector<RaceCasePassing> passings = Passings();
    // Starts from a plain vector through an implicit conversion, with no push_back calls.
    CRaceCasePassings held = passings;
    EXPECT_EQ(held.ToVector(), passings);
    std::vector<RaceCasePassing> iterated;
    for (const RaceCasePassing& passing : held) {
        iterated.push_back(passing);
    }
    EXPECT_EQ(iterated, passings);

    // Assigned again (shorter, in another order): nothing of the first list is left.
    const std::vector<RaceCasePassing> reversed(passings.rbegin() + 3, passings.rend());
    // The new list leaves out the last three passings and turns the other nine round, so ids run
    // from 9 down to 1. A leftover from the first assignment would show as an extra or misplaced
    // entry.
    held = reversed;
    EXPECT_EQ(held.ToVector(), reversed);
    const CRaceCasePassings copy = held;
    EXPECT_EQ(copy.ToVector(), reversed);
    held.clear();
    EXPECT_TRUE(held.empty());
    // Equal iterators mean that a range loop over the cleared list runs zero times.
    EXPECT_EQ(held.begin(), held.end());
}

}  // namespace
