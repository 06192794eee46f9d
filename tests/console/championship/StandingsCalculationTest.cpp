// The standings of small championships: matching competitors across rounds, drops, the order
// with its tie rules and manual values, the marks and the distances.
#include "console/championship/Championship.h"
#include "console/championship/StandingOrder.h"
#include "console/championship/StandingsCalculation.h"
#include "tests/console/championship/ChampionshipRounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Championship;
using ChampionshipRounds::AddRound;
using ChampionshipRounds::Entry;
using ChampionshipRounds::Row;
using ChampionshipRounds::StandingNumbers;
using Numbers = std::vector<std::string>;

// at() throws for a missing index, so a case with too few standings fails instead of reading past
// the end.
CStanding& StandingAt(CChampionship& championship, size_t index) {
    return *championship.GetStandings().Items().at(index);
}

// An entry in a round of one result: its points, the result's place and the round's place.
Entry Scored(const std::string& number, double points, const std::string& place = "") {
    return {.number = number, .position = place, .rows = {{1, points, place}}};
}

struct Marks {
    int32_t tied;
    int32_t resolved;
    int32_t tieSolver;
};

// Checks the marks in the order of the standings and, on the way, that positions run from 1
// without gaps or shared places. The count is asserted first, as the loop indexes by the expected
// list.
void ExpectMarks(CChampionship& championship, const std::vector<Marks>& expected) {
    ASSERT_EQ(championship.GetStandings().GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CStanding& standing = StandingAt(championship, i);
        EXPECT_EQ(standing.GetTied(), expected[i].tied) << "standing " << i;
        EXPECT_EQ(standing.GetResolved(), expected[i].resolved) << "standing " << i;
        EXPECT_EQ(standing.GetTieSolver(), expected[i].tieSolver) << "standing " << i;
        EXPECT_EQ(standing.GetPosition(), static_cast<int32_t>(i + 1));
    }
}

std::vector<int32_t> TieSolvers(CChampionship& championship) {
    std::vector<int32_t> values;
    for (const auto& standing : championship.GetStandings().Items()) {
        values.push_back(standing->GetTieSolver());
    }
    return values;
}

// Three standings on 50 points that nothing but their numbers tells apart.
void ThreeOnFifty(CChampionship& championship) {
    // Equal points and empty places leave no rule to part them, so they start in number order with
    // manual values of 0, the state from which the moves are tested.
    AddRound(championship, 1, {Scored("1", 50), Scored("2", 50), Scored("3", 50)});
}

// One championship per case: build adds rounds and options, and check looks at the calculated
// standings. A check may change options and calculate again, as the rounds are kept.
struct CalculateCase {
    const char* name;
    std::function<void(CChampionship&)> build;
    std::function<void(CChampionship&)> check;
};

const std::vector<CalculateCase>& Cases() {
    static const std::vector<CalculateCase> cases{
        {"NumberAndClassFindACompetitorAgain",
         [](CChampionship& c) {
             // By default number and class must both agree. A gets 10 + 8 = 18 from two rounds,
             // while 7 in class B stands alone with 6.
             AddRound(c, 1, {{.number = "7", .cls = "A", .rows = {{1, 10}}}});
             AddRound(c, 1,
                      {{.number = "7", .cls = "A", .rows = {{1, 8}}},
                       {.number = "7", .cls = "B", .rows = {{1, 6}}}});
         },
         [](CChampionship& c) {
             ASSERT_EQ(c.GetStandings().GetCount(), 2u);
             EXPECT_EQ(StandingAt(c, 0).GetClass(), "A");
             EXPECT_EQ(StandingAt(c, 0).GetGroups().GetCount(), 2u);
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 18.0);
             EXPECT_EQ(StandingAt(c, 1).GetClass(), "B");
             // By number alone all three entries join: 10 + 8 + 6 = 24. There are three groups
             // from two rounds, since each entry brings its own.
             c.SetDuplicate(kDuplicateNumber);
             c.Calculate();
             ASSERT_EQ(c.GetStandings().GetCount(), 1u);
             EXPECT_EQ(StandingAt(c, 0).GetGroups().GetCount(), 3u);
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 24.0);
         }},
        {"WithoutDriverRegistrationNumberAndClassMatch",
         [](CChampionship& c) {
             c.SetDuplicate(kDuplicateDriverRegistration);
             // Only the first entry of 7 has a registration, so the second is matched by number
             // and class, 10 + 8 = 18. For 8 the classes differ, which leaves separate standings
             // of 5 and 3.
             AddRound(c, 1,
                      {{.number = "7", .cls = "A", .rows = {{1, 10}}, .driverRegistration = "DR1"},
                       {.number = "8", .cls = "A", .rows = {{1, 5}}}});
             AddRound(c, 1,
                      {{.number = "7", .cls = "A", .rows = {{1, 8}}},
                       {.number = "8", .cls = "B", .rows = {{1, 3}}}});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"7", "8", "8"}));
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 18.0);
             EXPECT_EQ(StandingAt(c, 1).GetClass(), "A");
             EXPECT_EQ(StandingAt(c, 2).GetClass(), "B");
         }},
        {"BestRoundsCount",
         [](CChampionship& c) {
             // The best two of three rounds count: 25 + 18 = 43, and the 10 is dropped.
             // GetTotal(false) still includes it, which gives 53.
             c.SetValidMethod(kValidEvents);
             c.SetValidCount(2);
             for (const double sum : {10.0, 25.0, 18.0}) {
                 AddRound(c, 1, {Scored("7", sum)});
             }
         },
         [](CChampionship& c) {
             const CStanding& standing = StandingAt(c, 0);
             EXPECT_EQ(standing.GetDropped(), 10.0);
             EXPECT_EQ(standing.GetTotal(true), 43.0);
             EXPECT_EQ(standing.GetTotal(false), 53.0);
             const auto& groups = standing.GetGroups().Items();
             EXPECT_EQ(groups[0]->GetValid(), 0);
             EXPECT_EQ(groups[1]->GetValid(), 1);
             EXPECT_EQ(groups[2]->GetValid(), 1);
         }},
        {"BestResultsCountBesideMandatoryOnes",
         [](CChampionship& c) {
             // The 0 at the end of the first row makes its 5 points mandatory, and it uses one of
             // the two places. The other goes to 20, so the total is 25 and 12 + 8 = 20 is
             // dropped.
             c.SetValidMethod(kValidRuns);
             c.SetValidCount(2);
             AddRound(c, 4, {{.number = "7", .rows = {{1, 5, "", 0}, {2, 20}, {3, 12}, {4, 8}}}});
         },
         [](CChampionship& c) {
             const CStanding& standing = StandingAt(c, 0);
             EXPECT_EQ(standing.GetDropped(), 20.0);
             EXPECT_EQ(standing.GetTotal(true), 25.0);
             std::vector<int32_t> counted;
             for (const auto& item : standing.GetGroups().GetAt(0)->GetItems().Items()) {
                 counted.push_back(item->GetCounted());
             }
             EXPECT_EQ(counted, (std::vector<int32_t>{1, 1, 0, 0}));
         }},
        {"FewerPointsDropTheHigherResult",
         [](CChampionship& c) {
             // When fewer points win, the better result is the lower one, so the 3 is kept and the
             // 7 dropped.
             c.SetSort(kSortLessPoints);
             c.SetValidMethod(kValidRuns);
             c.SetValidCount(1);
             AddRound(c, 2, {{.number = "7", .rows = {{1, 3}, {2, 7}}}});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingAt(c, 0).GetDropped(), 7.0);
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 3.0);
         }},
        {"MandatoryResultsFillTheCount",
         [](CChampionship& c) {
             // The two mandatory rows use up the count of 2, so even the highest result is
             // dropped: 5 + 6 = 11 counts and 20 does not.
             c.SetValidMethod(kValidRuns);
             c.SetValidCount(2);
             AddRound(c, 3, {{.number = "7", .rows = {{1, 5, "", 0}, {2, 6, "", 0}, {3, 20}}}});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingAt(c, 0).GetDropped(), 20.0);
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 11.0);
         }},
        {"FewerPointsDropTheHigherRound",
         [](CChampionship& c) {
             // The same reversal for whole rounds: the round with 3 points stays, and the group of
             // the second one, with 7, is marked as not valid.
             c.SetSort(kSortLessPoints);
             c.SetValidMethod(kValidEvents);
             c.SetValidCount(1);
             AddRound(c, 1, {Scored("7", 3)});
             AddRound(c, 1, {Scored("7", 7)});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingAt(c, 0).GetTotal(true), 3.0);
             EXPECT_EQ(StandingAt(c, 0).GetGroups().GetAt(1)->GetValid(), 0);
         }},
        {"MostWinsSettleATieAndClearTheManualValues",
         [](CChampionship& c) {
             // Both reach 20 points, but 1 has two wins against one for 2. That settles the tie,
             // so the manual values 4 and 3 are no longer needed and are set to 0.
             AddRound(c, 4,
                      {{.number = "2",
                        .rows = {{1, 5, "1"}, {2, 5, "2"}, {3, 5, "2"}, {4, 5, "2"}},
                        .tieSolver = 4},
                       {.number = "1",
                        .rows = {{1, 10, "1"}, {2, 10, "1"}, {3, 0, "5"}, {4, 0, "5"}},
                        .tieSolver = 3}});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "2"}));
             ExpectMarks(c, {{1, 1, 0}, {1, 1, 0}});
         }},
        {"LaterRulesDecideButLeaveTheTieUnresolved",
         [](CChampionship& c) {
             // Both have 15 points and one win each, in results as in rounds, so the configured
             // rule finds no difference. A later rule still gives an order, but the mark stays
             // unresolved.
             AddRound(c, 1,
                      {{.number = "1", .position = "1", .rows = {{1, 10, "1"}}},
                       {.number = "2", .position = "2", .rows = {{1, 5, "2"}}}});
             AddRound(c, 1,
                      {{.number = "1", .position = "2", .rows = {{1, 5, "2"}}},
                       {.number = "2", .position = "1", .rows = {{1, 10, "1"}}}});
         },
         [](CChampionship& c) {
             // Equal wins of results and rounds; the last result puts 2 first.
             EXPECT_EQ(StandingNumbers(c), (Numbers{"2", "1"}));
             ExpectMarks(c, {{1, 0, 0}, {1, 0, 0}});
         }},
        {"ManualValuesSettleWhatTheConfiguredRuleCannot",
         [](CChampionship& c) {
             // Again 15 points and one win each. The manual values 1 for number 2 and 2 for number
             // 1 decide, and they survive the calculation because the tie stays unresolved.
             AddRound(c, 1,
                      {{.number = "1", .position = "2", .rows = {{1, 5, "2"}}, .tieSolver = 2},
                       {.number = "2", .position = "1", .rows = {{1, 10, "1"}}, .tieSolver = 1}});
             AddRound(c, 1,
                      {{.number = "1", .position = "1", .rows = {{1, 10, "1"}}},
                       {.number = "2", .position = "2", .rows = {{1, 5, "2"}}}});
         },
         [](CChampionship& c) {
             // The last result would put 1 first; the manual values come before it.
             EXPECT_EQ(StandingNumbers(c), (Numbers{"2", "1"}));
             ExpectMarks(c, {{1, 0, 1}, {1, 0, 2}});
         }},
        {"LowestWorstRoundFirstUnderFewerPoints",
         [](CChampionship& c) {
             c.SetSort(kSortLessPoints);
             // Both total 8, once as 4 + 4 and once as 3 + 5. The competitor with the round of 3
             // comes first, and the rule counts as having settled the tie.
             c.SetTie(kTiePointsAllRounds);
             AddRound(c, 1, {Scored("2", 4), Scored("1", 3)});
             AddRound(c, 1, {Scored("2", 4), Scored("1", 5)});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "2"}));
             ExpectMarks(c, {{1, 1, 0}, {1, 1, 0}});
         }},
        {"TheLaterLastRoundComesFirstWhateverThePlaces",
         [](CChampionship& c) {
             // Both total 15. Number 2 took part in the third round, and number 1 last appeared in
             // the second, so 2 leads although its place there was 5 against 1.
             c.SetTie(kTieLastRound);
             AddRound(c, 1, {Scored("1", 10, "1"), Scored("2", 5, "2")});
             AddRound(c, 1, {Scored("1", 5, "1")});
             AddRound(c, 1, {Scored("2", 10, "5")});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"2", "1"}));
         }},
        {"NoPlaceRanksAfterEveryRealPlace",
         [](CChampionship& c) {
             // All have 10 points and only 9 has a real place. An empty place and "DNF" count as
             // equally placeless, so 3 and 5 follow by number and only the first is marked as
             // resolved.
             c.SetTie(kTieLastRun);
             AddRound(c, 1, {Scored("3", 10, ""), Scored("5", 10, "DNF"), Scored("9", 10, "1")});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"9", "3", "5"}));
             ExpectMarks(c, {{1, 1, 0}, {1, 0, 0}, {1, 0, 0}});
         }},
        {"DistancesToTheLeaderAndThePrevious",
         [](CChampionship& c) {
             // Sorted, the totals are 50, 45, 45 and 30. The difference is measured to the leader,
             // 0, 5, 5 and 20, and the gap to the standing just above, 0, 5, 0 and 15.
             AddRound(c, 1, {Scored("4", 30), Scored("2", 45), Scored("1", 50), Scored("3", 45)});
         },
         [](CChampionship& c) {
             EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "2", "3", "4"}));
             std::vector<double> diffs;
             std::vector<double> gaps;
             for (const auto& standing : c.GetStandings().Items()) {
                 diffs.push_back(standing->GetDiff());
                 gaps.push_back(standing->GetGap());
             }
             EXPECT_EQ(diffs, (std::vector<double>{0, 5, 5, 20}));
             EXPECT_EQ(gaps, (std::vector<double>{0, 5, 0, 15}));
         }},
        {"MovingUpGivesManualValuesInTheNewOrder", ThreeOnFifty,
         [](CChampionship& c) {
             ASSERT_EQ(StandingNumbers(c), (Numbers{"1", "2", "3"}));
             // The argument is a position counted from 1. The third standing changes places with
             // the second, and the whole tied group is then numbered 1, 2, 3 in its new order.
             c.MoveStandingUp(3);
             EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "3", "2"}));
             EXPECT_EQ(TieSolvers(c), (std::vector<int32_t>{1, 2, 3}));
             // The next calculation keeps the operator's order.
             c.Calculate();
             EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "3", "2"}));
             ExpectMarks(c, {{1, 0, 1}, {1, 0, 2}, {1, 0, 3}});
         }},
        {"MovingTheFirstOrBeyondTheLastChangesNothing", ThreeOnFifty,
         [](CChampionship& c) {
             // Position 1 has nobody above it, and 4, 0 and -1 name no standing; in each case not
             // even the manual values are touched.
             for (const int32_t position : {1, 4, 0, -1}) {
                 c.MoveStandingUp(position);
                 EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "2", "3"}));
                 EXPECT_EQ(TieSolvers(c), (std::vector<int32_t>{0, 0, 0}));
             }
         }},
        {"IdentityIsTheMostFrequentValue",
         [](CChampionship& c) {
             // Names decide who is who, so Ann Lee's three entries join under different numbers,
             // and "12" wins by two to one over "21".
             c.SetDuplicate(kDuplicateName);
             for (const char* number : {"12", "12", "21"}) {
                 AddRound(c, 1,
                          {{.number = number,
                            .rows = {{1, 10}},
                            .firstName = "Ann",
                            .lastName = "Lee"}});
             }
             // Bob's entries join despite the letter case. Every value occurs once, so byte order
             // chooses: "12" before "5", and "Bob" before "bob".
             AddRound(c, 1,
                      {{.number = "5", .rows = {{1, 1}}, .firstName = "bob", .lastName = "Ray"}});
             AddRound(c, 1,
                      {{.number = "12", .rows = {{1, 1}}, .firstName = "Bob", .lastName = "Ray"}});
         },
         [](CChampionship& c) {
             ASSERT_EQ(c.GetStandings().GetCount(), 2u);
             EXPECT_EQ(StandingAt(c, 0).GetNumber(), "12");
             EXPECT_EQ(StandingAt(c, 0).GetName(), "Ann Lee");
             EXPECT_EQ(StandingAt(c, 1).GetNumber(), "12");
             EXPECT_EQ(StandingAt(c, 1).GetName(), "Bob Ray");
         }},
        {"DriverRegistrationsIgnoreLetterCase",
         [](CChampionship& c) {
             // Number and class both differ between the two entries, so only the registration,
             // compared without letter case, can have joined them.
             c.SetDuplicate(kDuplicateDriverRegistration);
             AddRound(
                 c, 1,
                 {{.number = "7", .cls = "A", .rows = {{1, 10}}, .driverRegistration = "abc"}});
             AddRound(
                 c, 1,
                 {{.number = "8", .cls = "B", .rows = {{1, 10}}, .driverRegistration = "ABC"}});
         },
         [](CChampionship& c) {
             ASSERT_EQ(c.GetStandings().GetCount(), 1u);
             EXPECT_EQ(StandingAt(c, 0).GetGroups().GetCount(), 2u);
         }},
        {"LastRoundAndLastResultPointsFollowTheSort",
         [](CChampionship& c) {
             // Both total 16, and in the last round 1 has 6 points and 2 has 10. With one result
             // per round, the last round and the last result hold the same points, so both rules
             // give the same order.
             AddRound(c, 1, {Scored("1", 10), Scored("2", 6)});
             AddRound(c, 1, {Scored("1", 6), Scored("2", 10)});
         },
         [](CChampionship& c) {
             for (const int32_t tie : {kTiePointsLastRound, kTiePointsLastRun}) {
                 c.SetTie(tie);
                 c.SetSort(kSortMostPoints);
                 c.Calculate();
                 EXPECT_EQ(StandingNumbers(c), (Numbers{"2", "1"})) << "tie " << tie;
                 // The tie rule turns round with the sort: the 6 of number 1 is now the better
                 // last score.
                 c.SetSort(kSortLessPoints);
                 c.Calculate();
                 EXPECT_EQ(StandingNumbers(c), (Numbers{"1", "2"})) << "tie " << tie;
             }
         }},
        {"EmptyNumbersAndNamesMatchNothing",
         [](CChampionship& c) {
             // Two empty numbers are not the same competitor. The check repeats this for the other
             // three ways of matching, where the names and registrations are empty as well.
             c.SetDuplicate(kDuplicateNumber);
             AddRound(c, 1, {Scored("", 10)});
             AddRound(c, 1, {Scored("", 5)});
         },
         [](CChampionship& c) {
             EXPECT_EQ(c.GetStandings().GetCount(), 2u);
             for (const int32_t duplicate :
                  {kDuplicateNumberClass, kDuplicateName, kDuplicateDriverRegistration}) {
                 c.SetDuplicate(duplicate);
                 c.Calculate();
                 EXPECT_EQ(c.GetStandings().GetCount(), 2u) << "duplicate " << duplicate;
             }
         }},
        {"TotalsWithinATenThousandthTie",
         [](CChampionship& c) {
             // In binary floating point 0.1 + 0.2 is not exactly 0.3, so an exact comparison would
             // miss this tie. The 0.3002 is 0.0002 away, more than the tolerance, and stands alone
             // in front.
             AddRound(c, 2, {{.number = "1", .rows = {{1, 0.1}, {2, 0.2}}}, Scored("2", 0.3)});
             AddRound(c, 1, {Scored("3", 0.3002)});
         },
         [](CChampionship& c) {
             // 1 and 2 are tied; the points of the last result, 0.3 against 0.2, put 2 first.
             EXPECT_EQ(StandingNumbers(c), (Numbers{"3", "2", "1"}));
             ExpectMarks(c, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
         }},
    };
    return cases;
}

class CalculateTest : public ::testing::TestWithParam<CalculateCase> {};

// The calculation always runs between the two steps, so a build need not call it and a check
// starts from finished standings.
TEST_P(CalculateTest, Standings) {
    CChampionship championship(1, -1);
    GetParam().build(championship);
    championship.Calculate();
    GetParam().check(championship);
}

// The case names become part of the test names, so they have to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CalculateTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct MostFrequentCase {
    // Views do not own their text; the cases use string literals, which live as long as the
    // program.
    std::vector<std::string_view> texts;
    std::string expected;
};

class MostFrequentTest : public ::testing::TestWithParam<MostFrequentCase> {};

TEST_P(MostFrequentTest, CountsExactTexts) {
    EXPECT_EQ(CStanding::MostFrequent(GetParam().texts), GetParam().expected);
}

// An empty text counts like any other: it wins with two against one "7" and loses with one against
// two. No texts at all give an empty result. In the last case the bytes compare as unsigned, so
// "z" comes before the two-byte letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, MostFrequentTest,
    ::testing::Values(MostFrequentCase{{}, ""}, MostFrequentCase{{"12", "21", "12"}, "12"},
                      // Equal counts: the first in byte order, digits before letters, capitals
                      // before small letters.
                      MostFrequentCase{{"5", "12"}, "12"}, MostFrequentCase{{"b", "B"}, "B"},
                      MostFrequentCase{{"abc", "ABC", "abc"}, "abc"},
                      MostFrequentCase{{"", "7", ""}, ""}, MostFrequentCase{{"7", "", "7"}, "7"},
                      MostFrequentCase{{"\xC3\xA9", "z"}, "z"}));

// The standing is described by the entry of a first round and the competitor by that of a second
// one; duplicate chooses how the two are compared.
struct MatchCase {
    const char* name;
    int32_t duplicate;
    Entry standing;
    Entry competitor;
    bool matches;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

// Asks Matches directly, without a full calculation over both rounds, so a wrong answer points at
// the matching rule itself.
TEST_P(MatchTest, FindsTheStandingOfARoundCompetitor) {
    const MatchCase& c = GetParam();
    CChampionship championship(1, -1);
    AddRound(championship, 1, {c.standing});
    // Calculated before the second round is added, so the standing is built from the first entry
    // alone and the competitor is not already part of it.
    championship.Calculate();
    CRound& round = AddRound(championship, 1, {c.competitor});
    StandingsOptions options;
    // Only the options passed to the calculation get the mode of the case; the championship keeps
    // its default, which does not matter with a single entry.
    options.duplicate = c.duplicate;
    EXPECT_EQ(CStandingsCalculation(options).Matches(StandingAt(championship, 0),
                                                     *round.GetCompetitors().GetAt(0)),
              c.matches);
}

// The cases fix these rules: letter case is ignored; an empty number or an empty name matches
// nothing, while two empty classes are equal; registrations on both sides decide alone, over the
// number; if one side has none, number and class are used; a last name without a first name is
// enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTest,
    ::testing::Values(
        MatchCase{"NumberIgnoresCase", kDuplicateNumber, {.number = "7a"}, {.number = "7A"}, true},
        MatchCase{"NumberDiffers", kDuplicateNumber, {.number = "7"}, {.number = "8"}, false},
        MatchCase{"EmptyNumber", kDuplicateNumber, {.number = ""}, {.number = ""}, false},
        MatchCase{"ClassIgnoresCase",
                  kDuplicateNumberClass,
                  {.number = "7", .cls = "Pro"},
                  {.number = "7", .cls = "PRO"},
                  true},
        MatchCase{
            "EmptyClassesMatch", kDuplicateNumberClass, {.number = "7"}, {.number = "7"}, true},
        MatchCase{"ClassDiffers",
                  kDuplicateNumberClass,
                  {.number = "7", .cls = "A"},
                  {.number = "7", .cls = "B"},
                  false},
        MatchCase{"EmptyNumberWithClass", kDuplicateNumberClass, {.cls = "A"}, {.cls = "A"}, false},
        MatchCase{"DriverRegistrationOverNumber",
                  kDuplicateDriverRegistration,
                  {.number = "1", .driverRegistration = "X9"},
                  {.number = "2", .driverRegistration = "x9"},
                  true},
        MatchCase{"DriverRegistrationDiffers",
                  kDuplicateDriverRegistration,
                  {.number = "1", .driverRegistration = "X9"},
                  {.number = "1", .driverRegistration = "X8"},
                  false},
        MatchCase{"NoDriverRegistrationFallsBack",
                  kDuplicateDriverRegistration,
                  {.number = "1", .cls = "A", .driverRegistration = "X9"},
                  {.number = "1", .cls = "A"},
                  true},
        MatchCase{"NameIgnoresCase",
                  kDuplicateName,
                  {.firstName = "Ann", .lastName = "Lee"},
                  {.firstName = "ANN", .lastName = "lee"},
                  true},
        MatchCase{"LastNameAlone", kDuplicateName, {.lastName = "Lee"}, {.lastName = "Lee"}, true},
        MatchCase{"NoName", kDuplicateName, {.number = "1"}, {.number = "1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
