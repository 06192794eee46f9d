// The championship model: a new championship's defaults, rounds and their numbers, the walks
// the dialogs use, the position rule and restricting a round to classes.
#include "console/championship/Championship.h"
#include "console/championship/PositionNumber.h"
#include "tests/console/championship/ChampionshipRounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Championship;

// Reads the stored rounds directly, which works on a const championship and leaves the place of
// the GetFirstRound walk alone.
std::vector<int32_t> Indexes(const CChampionship& championship) {
    std::vector<int32_t> indexes;
    for (const auto& round : championship.GetRounds().Items()) {
        indexes.push_back(round->GetIndex());
    }
    return indexes;
}

TEST(ChampionshipModelTest, NewChampionshipHasTheDefaults) {
    // The arguments are the sequence number and the record id; -1 stands for a championship the
    // server has no record of.
    const CChampionship championship(4, -1);
    EXPECT_EQ(championship.GetSequenceNumber(), 4);
    EXPECT_EQ(championship.GetRecordId(), -1);
    EXPECT_EQ(championship.GetDuplicate(), kDuplicateNumberClass);
    EXPECT_EQ(championship.GetSort(), kSortMostPoints);
    EXPECT_EQ(championship.GetTie(), kTieMostRunsWon);
    EXPECT_EQ(championship.GetValidMethod(), kValidAll);
    EXPECT_EQ(championship.GetViewMode(), kViewEvent);
    EXPECT_EQ(championship.GetValidCount(), 0);
    EXPECT_EQ(championship.GetRoundCount(), 0u);
    // The constructor gives no key.
    EXPECT_TRUE(championship.GetId().empty());
    EXPECT_TRUE(championship.GetFooter1().empty());
}

TEST(ChampionshipModelTest, RoundsAreNumberedOneToNAfterARemoval) {
    CChampionship championship(1, -1);
    CRound* first = championship.AddRound();
    CRound* second = championship.AddRound();
    CRound* third = championship.AddRound();
    EXPECT_EQ(Indexes(championship), (std::vector<int32_t>{1, 2, 3}));

    // Removing the middle round moves the third from number 3 to 2. If it kept its 3, the round
    // added below would get the same number.
    EXPECT_TRUE(championship.RemoveRound(second));
    EXPECT_EQ(Indexes(championship), (std::vector<int32_t>{1, 2}));
    // Positions count from 0 but round numbers from 1, so position 1 holds round number 2.
    EXPECT_EQ(championship.GetRound(1), third);
    // Added after a removal, a round takes a number no other round has.
    championship.AddRound();
    EXPECT_EQ(Indexes(championship), (std::vector<int32_t>{1, 2, 3}));

    CChampionship other(2, -1);
    // A round of another championship is refused and the count stays at 3.
    EXPECT_FALSE(championship.RemoveRound(other.AddRound()));
    EXPECT_EQ(championship.GetRoundCount(), 3u);
    EXPECT_EQ(championship.GetRound(3), nullptr);
    EXPECT_EQ(championship.GetRound(0), first);
}

TEST(ChampionshipModelTest, WalksGoThroughRoundsCompetitorsAndResults) {
    CChampionship championship(1, -1);
    // The round gets two results, with ids 1 and 2. Competitor "1" has an entry for result 2 with
    // 5 points, the others have none.
    CRound& round = ChampionshipRounds::AddRound(
        championship, 2, {{.number = "1", .rows = {{2, 5}}}, {.number = "2"}, {.number = "3"}});
    championship.AddRound();

    std::vector<CRound*> rounds;
    // The championship keeps the place of this walk, as the round does for its competitors below.
    for (CRound* r = championship.GetFirstRound(); r; r = championship.GetNextRound()) {
        rounds.push_back(r);
    }
    EXPECT_EQ(rounds, (std::vector<CRound*>{championship.GetRound(0), championship.GetRound(1)}));

    std::vector<std::string> numbers;
    for (CRoundCompetitor* c = round.GetFirstCompetitor(); c; c = round.GetNextCompetitor()) {
        numbers.push_back(c->GetNumber());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));

    CRoundCompetitor* middle = round.GetCompetitors().GetAt(1);
    // With a competitor as argument the neighbour is looked up from that one, independent of any
    // walk; at either end the answer is null.
    EXPECT_EQ(round.GetNextCompetitor(middle)->GetNumber(), "3");
    EXPECT_EQ(round.GetPreviousCompetitor(middle)->GetNumber(), "1");
    EXPECT_EQ(round.GetPreviousCompetitor(round.GetCompetitors().GetAt(0)), nullptr);
    EXPECT_EQ(round.GetNextCompetitor(round.GetCompetitors().GetAt(2)), nullptr);
    round.DeleteCompetitor(middle);
    EXPECT_EQ(round.GetCompetitors().GetCount(), 2u);
    // GetResult takes a position, not an id: position 1 holds the result with id 2, and a position
    // past the end gives null.
    EXPECT_EQ(round.GetResult(1)->GetId(), 2);
    EXPECT_EQ(round.GetResult(2), nullptr);

    // A competitor's result is found by the round result's id, or added with it.
    CRoundCompetitor& competitor = *round.GetCompetitors().GetAt(0);
    CCompetitorResult* existing = competitor.FindOrAddResult(*round.GetResult(1));
    EXPECT_EQ(existing->GetPoints(), 5.0);
    // Result 1 has no entry yet, so one is added under its id, which raises the count from 1 to 2.
    CCompetitorResult* added = competitor.FindOrAddResult(*round.GetResult(0));
    EXPECT_EQ(added->GetId(), 1);
    EXPECT_EQ(added->GetQualified(), 1);
    EXPECT_EQ(competitor.GetResults().GetCount(), 2u);
    // A plain search adds nothing and gives null for an unknown id.
    EXPECT_EQ(competitor.FindResult(7), nullptr);
}

// An empty text gives -1 for no place, while a status word such as "DNF" gives 0, so the two stay
// distinct. Leading blanks are skipped and reading stops at the first character that is not a
// digit, so "4th" gives 4.
TEST(ChampionshipModelTest, PositionTextsReadAsNumbers) {
    const struct {
        const char* text;
        int32_t number;
    } cases[] = {{"", -1}, {"1", 1}, {"12", 12}, {"DNF", 0}, {"-1", -1}, {" 3", 3}, {"4th", 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(PositionNumber(c.text), c.number) << '"' << c.text << '"';
    }
}

struct Listed {
    std::string number;
    std::string cls;
    std::string position;
};

struct KeepClassesCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
    const char* name;
    std::vector<std::string> classes;
    std::vector<Listed> before;
    // number and position of each competitor left
    std::vector<std::pair<std::string, std::string>> after;
};

class KeepClassesTest : public ::testing::TestWithParam<KeepClassesCase> {};

// When a class is dropped, the competitors left are sorted by place and numbered again from 1;
// when none is dropped, both order and positions stay as they were.
TEST_P(KeepClassesTest, RestrictsAndRenumbers) {
    const KeepClassesCase& c = GetParam();
    CChampionship championship(1, -1);
    CRound& round = *championship.AddRound();
    for (const Listed& listed : c.before) {
        CRoundCompetitor& competitor = *round.AddCompetitor();
        competitor.SetNumber(listed.number);
        competitor.SetClass(listed.cls);
        competitor.SetPosition(listed.position);
    }
    round.KeepClasses(c.classes);
    std::vector<std::pair<std::string, std::string>> after;
    // Goes through the competitors in stored order, so the comparison checks the new order as well
    // as the positions.
    for (const auto& competitor : round.GetCompetitors().Items()) {
        after.emplace_back(competitor->GetNumber(), competitor->GetPosition());
    }
    EXPECT_EQ(after, c.after);
}

// In the third case places 5 and 2 are left, so competitor "5" becomes 1 and "2" becomes 2; DNS
// and DNF follow in their old order as 3 and 4. In the fourth, "2" becomes 1, then "1" and "4"
// keep their texts but use up 2 and 3, so the DNF of "5" becomes 4. An empty class list removes
// everybody.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepClassesTest,
    ::testing::Values(
        KeepClassesCase{"EveryClassKeptChangesNothing",
                        {"A", "B"},
                        {{"1", "B", "3"}, {"2", "A", "1"}, {"3", "B", "DNF"}},
                        {{"1", "3"}, {"2", "1"}, {"3", "DNF"}}},
        KeepClassesCase{"StatusWordsBecomePlacesAfterTheLast",
                        {"A"},
                        {{"1", "A", "1"}, {"2", "B", "2"}, {"3", "A", "3"}, {"4", "A", "DNF"}},
                        {{"1", "1"}, {"3", "2"}, {"4", "3"}}},
        KeepClassesCase{"RealPlacesFirstTheRestInTheirOrder",
                        {"A"},
                        {{"1", "A", "DNS"},
                         {"2", "A", "5"},
                         {"3", "B", "1"},
                         {"4", "A", "DNF"},
                         {"5", "A", "2"}},
                        {{"5", "1"}, {"2", "2"}, {"1", "3"}, {"4", "4"}}},
        // Without a place a competitor keeps none, but still takes a number from the count.
        KeepClassesCase{
            "NoPlaceKeepsItsTextAndCounts",
            {"A"},
            {{"1", "A", ""}, {"2", "A", "4"}, {"3", "B", "2"}, {"4", "A", "-1"}, {"5", "A", "DNF"}},
            {{"2", "1"}, {"1", ""}, {"4", "-1"}, {"5", "4"}}},
        KeepClassesCase{
            "ClassesCompareExactly", {"a"}, {{"1", "A", "1"}, {"2", "a", "2"}}, {{"2", "1"}}},
        KeepClassesCase{"NoClassGiven", {}, {{"1", "A", "1"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
