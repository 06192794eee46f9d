// The order of the standings is one total order: random small championships, with their
// competitors listed in every order, give one order of standings and the same marks and manual
// values; and the comparison is antisymmetric and transitive on every pair and triple.
#include "console/championship/Championship.h"
#include "console/championship/StandingOrder.h"
#include "tests/console/championship/ChampionshipRounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Championship;
using ChampionshipRounds::Entry;

// Each trial runs every order of five competitors, 5! = 120, so 200 trials make 24,000
// calculations in the first test; a sixth competitor would multiply that by six.
constexpr int kTrials = 200;
// The number list in RandomSeason and the start order in the first test both rely on this being 5.
constexpr size_t kCompetitors = 5;
constexpr int32_t kRounds = 3;
constexpr int32_t kResults = 2;

struct Options {
    int32_t sort;
    int32_t tie;
    int32_t validMethod;
    int32_t validCount;
};

// A season in which ties are common: few point values, few places, some manual values. Each
// round lists the competitors in the order of `order`.
struct Season {
    Options options;
    std::vector<std::vector<Entry>> rounds;  // per round, per competitor; an empty number: absent
};

// Draws a whole season from the given generator. The draws happen in a fixed order, also within
// the braces of the options, which are evaluated left to right, so one seed repeats the same
// seasons on one library.
Season RandomSeason(std::mt19937& random) {
    const auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // Mixes plain numbers, a leading zero and letters, so that the last comparison by number meets
    // texts of different kinds.
    static const char* const kNumbers[kCompetitors] = {"9", "10", "A7", "07", "b2"};
    static const char* const kPlaces[] = {"1", "2", "3", "", "DNF"};
    static const double kPoints[] = {0, 5};
    Season season;
    season.options = {pick(0, 1), pick(0, 6), pick(0, 2), pick(1, 3)};
    for (int32_t r = 0; r < kRounds; ++r) {
        std::vector<Entry> entries;
        for (const char* number : kNumbers) {
            Entry entry;
            // One competitor in five is absent from a round on average, which gives standings with
            // unequal sets of rounds.
            if (pick(0, 4) > 0) {
                entry.number = number;
                entry.position = kPlaces[pick(0, 4)];
                // Half of the entries carry a manual value from 1 to 3; with five competitors,
                // equal manual values are common and have to be broken too.
                entry.tieSolver = pick(0, 1) == 1 ? pick(1, 3) : 0;
                for (int32_t id = 1; id <= kResults; ++id) {
                    if (pick(0, 3) > 0) {
                        // The last field is 0 for about one row in six, which makes the result
                        // mandatory, so that drops have to work around it.
                        entry.rows.push_back({id, kPoints[pick(0, 1)], kPlaces[pick(0, 4)],
                                              pick(0, 5) == 0 ? 0 : 1});
                    }
                }
            }
            // Absent entries are added as well, so that an index means the same competitor in
            // every round.
            entries.push_back(entry);
        }
        season.rounds.push_back(entries);
    }
    return season;
}

struct Outcome {
    std::vector<std::string> numbers;
    std::vector<int32_t> tied;
    std::vector<int32_t> resolved;
    std::vector<int32_t> tieSolvers;
    // Compares all four lists, so a different mark or manual value fails the test even when the
    // order is the same.
    bool operator==(const Outcome&) const = default;
};

// Builds a new championship each time, because a calculation can change manual values and would
// affect the next one. The order is applied to every round alike, with absent competitors skipped.
Outcome Calculate(const Season& season, const std::vector<size_t>& order) {
    CChampionship championship(1, -1);
    championship.SetSort(season.options.sort);
    championship.SetTie(season.options.tie);
    championship.SetValidMethod(season.options.validMethod);
    championship.SetValidCount(season.options.validCount);
    for (const auto& round : season.rounds) {
        std::vector<Entry> entries;
        for (const size_t index : order) {
            if (!round[index].number.empty()) {
                entries.push_back(round[index]);
            }
        }
        ChampionshipRounds::AddRound(championship, kResults, entries);
    }
    championship.Calculate();
    Outcome outcome;
    for (const auto& standing : championship.GetStandings().Items()) {
        outcome.numbers.push_back(standing->GetNumber());
        outcome.tied.push_back(standing->GetTied());
        outcome.resolved.push_back(standing->GetResolved());
        outcome.tieSolvers.push_back(standing->GetTieSolver());
    }
    return outcome;
}

std::string Describe(const Outcome& outcome) {
    std::string text;
    for (size_t i = 0; i < outcome.numbers.size(); ++i) {
        text += outcome.numbers[i] + " tied " + std::to_string(outcome.tied[i]) + " resolved " +
                std::to_string(outcome.resolved[i]) + " manual " +
                std::to_string(outcome.tieSolvers[i]) + "; ";
    }
    return text;
}

TEST(StandingOrderPropertyTest, EveryInputOrderGivesOneOrderAndOneSetOfMarks) {
    std::mt19937 random(105);
    for (int trial = 0; trial < kTrials; ++trial) {
        const Season season = RandomSeason(random);
        // next_permutation reaches all orders only from the sorted one; this first order is the
        // reference for the other 119.
        std::vector<size_t> order{0, 1, 2, 3, 4};
        const Outcome first = Calculate(season, order);
        while (std::next_permutation(order.begin(), order.end())) {
            const Outcome outcome = Calculate(season, order);
            ASSERT_EQ(outcome, first) << "trial " << trial << "\n  first: " << Describe(first)
                                      << "\n  then:  " << Describe(outcome);
        }
    }
}

TEST(StandingOrderPropertyTest, ComparisonIsAStrictTotalOrder) {
    std::mt19937 random(18);
    for (int trial = 0; trial < kTrials; ++trial) {
        const Season season = RandomSeason(random);
        // Sort, tie and drops keep their defaults here, because the standings only serve as
        // material; the season's sort and tie go straight to the comparison below.
        CChampionship championship(1, -1);
        for (const auto& round : season.rounds) {
            std::vector<Entry> entries;
            std::copy_if(round.begin(), round.end(), std::back_inserter(entries),
                         [](const Entry& entry) { return !entry.number.empty(); });
            ChampionshipRounds::AddRound(championship, kResults, entries);
        }
        championship.Calculate();
        const auto& standings = championship.GetStandings().Items();
        // The order is checked with and without the manual values, since each has to be consistent
        // by itself.
        for (const bool manual : {false, true}) {
            const CStandingOrder order(season.options.sort, season.options.tie);
            for (const auto& a : standings) {
                for (const auto& b : standings) {
                    const int ab = order.Compare(*a, *b, manual);
                    // Asks for the exact negative, not just the opposite sign, so a result of 2
                    // one way and -1 the other would fail.
                    ASSERT_EQ(ab, -order.Compare(*b, *a, manual)) << "trial " << trial;
                    // Zero is allowed only for a standing against itself: two different ones
                    // always have a winner, even on equal points and places.
                    ASSERT_EQ(ab == 0, a == b) << "trial " << trial;
                    for (const auto& c : standings) {
                        // If a comes before b and b before c, then a has to come before c; without
                        // this, sorting could depend on the input order.
                        if (ab < 0 && order.Compare(*b, *c, manual) < 0) {
                            ASSERT_LT(order.Compare(*a, *c, manual), 0) << "trial " << trial;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
