// The auto finish page's rules: the rules each run type offers in the list's order, the
// controls each rule uses, the save table for every rule with laps, time or both, the refusals
// of Apply (single competitor qualifying needs laps too), and a run read back as the page shows it.
#include "console/events/AutoFinishRules.h"
#include "core/model/ModifyRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr uint16_t kNoDistance = 0xFFFF;
constexpr int64_t kTenMinutes = 600'000'000;
using Refusal = AutoFinishRules::Refusal;

std::vector<int> ValuesOf(const std::vector<AutoFinishRules::Rule>& rules) {
    std::vector<int> values;
    for (const AutoFinishRules::Rule& rule : rules) {
        values.push_back(rule.value);
    }
    return values;
}

TEST(AutoFinishRules, OffersEachTypeItsRulesInTheListOrder) {
    EXPECT_EQ(ValuesOf(AutoFinishRules::RulesFor(0)), (std::vector<int>{0, 1, 5, 6}));
    EXPECT_EQ(ValuesOf(AutoFinishRules::RulesFor(1)), (std::vector<int>{0, 1, 5, 6, 258}));
    EXPECT_EQ(ValuesOf(AutoFinishRules::RulesFor(2)), (std::vector<int>{0, 2, 3, 4, 1, 5, 6}));
}

TEST(AutoFinishRules, KeepsTheRuleWhenTheNewTypeOffersItAndFallsBackToTheFirst) {
    // Race to practice with "on laps" selected: no such rule, so "do not use"; back to race the
    // first rule stays.
    EXPECT_EQ(AutoFinishRules::IndexOf(AutoFinishRules::RulesFor(0), AutoFinishRules::kLaps), 0);
    EXPECT_EQ(AutoFinishRules::IndexOf(AutoFinishRules::RulesFor(2), AutoFinishRules::kNone), 0);
    EXPECT_EQ(
        AutoFinishRules::IndexOf(AutoFinishRules::RulesFor(0), AutoFinishRules::kIndividualOnTime),
        3);
    EXPECT_EQ(AutoFinishRules::IndexOf(AutoFinishRules::RulesFor(1),
                                       AutoFinishRules::kSingleCompetitorQualifying),
              4);
}

TEST(AutoFinishRules, EnablesTheControlsEachRuleUses) {
    struct Case {
        int value;
        const char* connective;
        bool time;
        bool laps;
    };
    const Case cases[] = {
        {0, nullptr, false, false},
        {1, nullptr, true, false},
        {2, nullptr, false, true},
        {3, "lgLabel_And", true, true},
        {4, "lgLabel_Or", true, true},
        {5, nullptr, false, true},
        {6, nullptr, true, false},
        {258, nullptr, false, true},
        // Methods no rule has enable nothing: Save writes no finish for them.
        {7, nullptr, false, false},
        {255, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const AutoFinishRules::Controls controls = AutoFinishRules::ControlsFor(c.value);
        EXPECT_EQ(controls.connectiveKey == nullptr, c.connective == nullptr);
        if (c.connective != nullptr && controls.connectiveKey != nullptr) {
            EXPECT_STREQ(controls.connectiveKey, c.connective);
        }
        EXPECT_EQ(controls.timeEnabled, c.time);
        EXPECT_EQ(controls.lapsEnabled, c.laps);
    }
}

struct SaveCase {
    const char* name;
    int rule;
    int64_t timeUs;
    const char* laps;
    Refusal refusal;
    uint8_t finishMethod;
    uint16_t distance;
    int64_t raceTime;
    bool single;
};

class AutoFinishSave : public testing::TestWithParam<SaveCase> {};

TEST_P(AutoFinishSave, WritesTheTableOrRefuses) {
    const SaveCase& c = GetParam();
    const AutoFinishRules::Values values{c.rule, c.timeUs, c.laps};
    EXPECT_EQ(AutoFinishRules::Validate(values), c.refusal);
    CModifyRun run;
    // A start on the flag as the timing page would write it, and stale finish values.
    run.SetFlags(0x30);
    run.SetFinishMethod(4);
    run.SetRaceDistance(99);
    run.SetRaceTime(1);
    AutoFinishRules::Save(values, run);
    EXPECT_EQ(run.GetFinishMethod(), c.finishMethod);
    EXPECT_EQ(run.GetRaceDistance(), c.distance);
    EXPECT_EQ(run.GetRaceTime(), c.raceTime);
    // Single competitor qualifying starts staggered, over the timing page's start method.
    EXPECT_EQ(run.GetFlags(), c.single ? 0xD0u : 0x30u);
}

INSTANTIATE_TEST_SUITE_P(
    AutoFinishRules, AutoFinishSave,
    testing::Values(
        SaveCase{"None", 0, kTenMinutes, "12", Refusal::kNone, 0, kNoDistance, kNoTime, false},
        SaveCase{"LapsWithLaps", 2, kTenMinutes, "12", Refusal::kNone, 2, 12, kNoTime, false},
        SaveCase{"LapsWithoutLaps", 2, kTenMinutes, "0", Refusal::kLaps, 0, kNoDistance, kNoTime,
                 false},
        SaveCase{"LapsMinusOne", 2, 0, "-1", Refusal::kLaps, 0, kNoDistance, kNoTime, false},
        SaveCase{"LapsNotANumber", 2, 0, "ab", Refusal::kLaps, 0, kNoDistance, kNoTime, false},
        // A negative count never wraps into a distance.
        SaveCase{"LapsNegative", 5, 0, "-40", Refusal::kLaps, 0, kNoDistance, kNoTime, false},
        SaveCase{"IndividualLaps", 5, 0, "12", Refusal::kNone, 5, 12, kNoTime, false},
        SaveCase{"IndividualLapsZero", 5, 0, "0", Refusal::kLaps, 0, kNoDistance, kNoTime, false},
        SaveCase{"TimeAndLapsBoth", 3, kTenMinutes, "20", Refusal::kNone, 3, 20, kTenMinutes,
                 false},
        SaveCase{"TimeAndLapsNoTime", 3, 0, "20", Refusal::kTime, 0, kNoDistance, kNoTime, false},
        SaveCase{"TimeAndLapsNoLaps", 3, kTenMinutes, "0", Refusal::kLaps, 0, kNoDistance, kNoTime,
                 false},
        SaveCase{"TimeOrLapsBoth", 4, kTenMinutes, "20", Refusal::kNone, 4, 20, kTenMinutes, false},
        SaveCase{"TimeOrLapsNoTime", 4, 0, "0", Refusal::kTime, 0, kNoDistance, kNoTime, false},
        SaveCase{"TimeWithTime", 1, kTenMinutes, "20", Refusal::kNone, 1, kNoDistance, kTenMinutes,
                 false},
        SaveCase{"TimeWithoutTime", 1, 0, "20", Refusal::kTime, 0, kNoDistance, kNoTime, false},
        SaveCase{"IndividualTime", 6, kTenMinutes, "0", Refusal::kNone, 6, kNoDistance, kTenMinutes,
                 false},
        SaveCase{"IndividualTimeZero", 6, 0, "0", Refusal::kTime, 0, kNoDistance, kNoTime, false},
        SaveCase{"UnknownRule", 7, kTenMinutes, "12", Refusal::kNone, 0, kNoDistance, kNoTime,
                 false},
        SaveCase{"SingleCompetitorFiveLaps", 258, kTenMinutes, "5", Refusal::kNone, 2, 5, kNoTime,
                 true},
        // Refused at the laps edit: a single competitor run without laps is never saved by the
        // dialog; written anyway, it keeps the flag and the staggered start.
        SaveCase{"SingleCompetitorNoLaps", 258, 0, "0", Refusal::kLaps, 0, kNoDistance, kNoTime,
                 true}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(AutoFinishRules, ClearsSingleCompetitorQualifyingForAnyOtherRule) {
    CModifyRun run;
    run.SetFlags(0x80 | 0x40);
    AutoFinishRules::Save({AutoFinishRules::kIndividualOnLaps, 0, "8"}, run);
    EXPECT_EQ(run.GetFlags(), 0x40u);
}

TEST(AutoFinishRules, ReadsARunAsThePageShowsIt) {
    CModifyRun run;
    EXPECT_EQ(AutoFinishRules::Load(run).rule, 0);
    EXPECT_EQ(AutoFinishRules::Load(run).timeUs, 0);
    EXPECT_EQ(AutoFinishRules::Load(run).lapsText, "0");
    run.SetFinishMethod(2);
    run.SetRaceDistance(5);
    run.SetFlags(0x80 | 0x40);
    run.SetRaceTime(kTenMinutes);
    const AutoFinishRules::Values values = AutoFinishRules::Load(run);
    EXPECT_EQ(values.rule, AutoFinishRules::kSingleCompetitorQualifying);
    EXPECT_EQ(values.lapsText, "5");
    EXPECT_EQ(values.timeUs, kTenMinutes);
}

TEST(AutoFinishRules, ReadsTheLapsEdit) {
    EXPECT_EQ(AutoFinishRules::ReadLaps("12"), 12);
    EXPECT_EQ(AutoFinishRules::ReadLaps(" 12x"), 12);
    EXPECT_EQ(AutoFinishRules::ReadLaps("+7"), 7);
    EXPECT_EQ(AutoFinishRules::ReadLaps(""), 0);
    EXPECT_EQ(AutoFinishRules::ReadLaps("-1"), 0);
    EXPECT_EQ(AutoFinishRules::ReadLaps("65535"), 65534);
    EXPECT_EQ(AutoFinishRules::ReadLaps("99999999999999999999"), 65534);
}

}  // namespace
