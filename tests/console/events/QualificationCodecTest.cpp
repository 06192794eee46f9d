// The qualification page's rules: the criteria of races and of the other types, the controls and
// pre-filled texts of each criterion, every criterion's value stored and read back (the top X
// average as top X × 1000 + percentage, 3107.5 among them), a decimal comma, no selection, and
// the refusal of a percentage or top X that would read back as another pair.
#include "console/events/QualificationCodec.h"
#include "core/model/ModifyRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Values = QualificationCodec::Values;
using Refusal = QualificationCodec::Refusal;

std::vector<int> ValuesOf(const std::vector<QualificationCodec::Criterion>& criteria) {
    std::vector<int> values;
    for (const QualificationCodec::Criterion& criterion : criteria) {
        values.push_back(criterion.value);
    }
    return values;
}

TEST(QualificationCodec, OffersRacesAndTheOtherTypesTheirCriteriaInTheListOrder) {
    EXPECT_EQ(ValuesOf(QualificationCodec::CriteriaFor(2)), (std::vector<int>{0, 5, 6, 7, 8, 1}));
    for (const int type : {0, 1}) {
        EXPECT_EQ(ValuesOf(QualificationCodec::CriteriaFor(type)),
                  (std::vector<int>{0, 2, 3, 4, 1}));
    }
    // A race run of criterion 2 opens with nothing selected.
    EXPECT_EQ(QualificationCodec::IndexOf(QualificationCodec::CriteriaFor(2), 2),
              QualificationCodec::kNoSelection);
    EXPECT_EQ(QualificationCodec::IndexOf(QualificationCodec::CriteriaFor(0), 1), 4);
}

TEST(QualificationCodec, ShowsEachCriterionsControlsAndPrefills) {
    struct Case {
        int criterion;
        const char* label;
        bool value;
        bool lapTime;
        bool top;
        const char* prefill;
    };
    const Case cases[] = {
        {-1, nullptr, false, false, false, ""},
        {0, nullptr, false, false, false, ""},
        {1, "lgLabel_Not_Qualified_From", true, false, false, "10"},
        {2, "lgLabel_Perc_BestTm", true, false, false, "107"},
        {3, "lgLabel_Perc_BestTm", true, false, true, "107"},
        {4, "lgLabel_Min_Laptime", false, true, false, ""},
        {5, "lgLabel_Perc_BestLaps", true, false, false, "50"},
        {6, "lgLabel_Perc_BestLaps", true, false, false, "50"},
        {7, "lgLabel_Min_Laps", true, false, false, "30"},
        {8, "lgLabel_Laps_Diff", true, false, false, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criterion);
        const QualificationCodec::Controls controls = QualificationCodec::ControlsFor(c.criterion);
        EXPECT_EQ(std::string(controls.labelKey != nullptr ? controls.labelKey : ""),
                  std::string(c.label != nullptr ? c.label : ""));
        EXPECT_EQ(controls.valueShown, c.value);
        EXPECT_EQ(controls.lapTimeShown, c.lapTime);
        EXPECT_EQ(controls.topShown, c.top);
        EXPECT_EQ(QualificationCodec::PrefillOf(c.criterion), c.prefill);
        EXPECT_EQ(QualificationCodec::TopPrefillOf(c.criterion), c.criterion == 3 ? "3" : "");
    }
}

struct RoundTrip {
    const char* name;
    Values typed;
    double stored;
    // What the page shows again for the stored value.
    Values shown;
};

class QualificationValues : public testing::TestWithParam<RoundTrip> {};

TEST_P(QualificationValues, StoreAndReadBack) {
    const RoundTrip& c = GetParam();
    CModifyRun run;
    run.SetQualificationValue(-8.0);
    EXPECT_EQ(QualificationCodec::Validate(c.typed), Refusal::kNone);
    QualificationCodec::Save(c.typed, run);
    EXPECT_EQ(run.GetQualificationType(), c.typed.criterion);
    EXPECT_DOUBLE_EQ(run.GetQualificationValue(), c.stored);
    const Values shown =
        QualificationCodec::Load(run.GetQualificationType(), run.GetQualificationValue());
    EXPECT_EQ(shown.criterion, c.shown.criterion);
    EXPECT_EQ(shown.valueText, c.shown.valueText);
    EXPECT_EQ(shown.topText, c.shown.topText);
    EXPECT_EQ(shown.lapTimeUs, c.shown.lapTimeUs);
}

INSTANTIATE_TEST_SUITE_P(
    QualificationCodec, QualificationValues,
    testing::Values(
        // No requirement leaves the value as it was.
        RoundTrip{"None", {0, "55", "", 0}, -8.0, {0, "", "", 0}},
        RoundTrip{"MaxPosition", {1, "10", "", 0}, 10.0, {1, "10", "", 0}},
        RoundTrip{"BestLapPercentage", {2, "107", "", 0}, 107.0, {2, "107", "", 0}},
        RoundTrip{"BestLapPercentageFraction", {2, "102.25", "", 0}, 102.25, {2, "102.25", "", 0}},
        RoundTrip{"TopAverage", {3, "107", "3", 0}, 3107.0, {3, "107", "3", 0}},
        RoundTrip{"TopAverageFraction", {3, "107.5", "3", 0}, 3107.5, {3, "107.5", "3", 0}},
        RoundTrip{"TopSevenFivePercent", {3, "5", "7", 0}, 7005.0, {3, "5", "7", 0}},
        RoundTrip{"MinimumLapTime", {4, "", "", 61'250'000}, 61'250'000.0, {4, "", "", 61'250'000}},
        RoundTrip{"LeaderLapsUp", {5, "50", "", 0}, 50.0, {5, "50", "", 0}},
        // A small fraction shows in its general form and reads back as it was.
        RoundTrip{"SmallFraction", {2, "0.00001", "", 0}, 0.00001, {2, "1e-05", "", 0}},
        RoundTrip{"LeaderLapsDown", {6, "62.5", "", 0}, 62.5, {6, "62.5", "", 0}},
        // Whole numbers are read as whole numbers.
        RoundTrip{"MinimumLaps", {7, "30.9", "", 0}, 30.0, {7, "30", "", 0}},
        RoundTrip{"LapsDifference", {8, "3", "", 0}, 3.0, {8, "3", "", 0}}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(QualificationCodec, WithoutASelectionStoresNoCriterionAndKeepsTheValue) {
    CModifyRun run;
    run.SetQualificationType(5);
    run.SetQualificationValue(42.0);
    QualificationCodec::Save({QualificationCodec::kNoSelection, "77", "", 0}, run);
    EXPECT_EQ(run.GetQualificationType(), 0);
    EXPECT_DOUBLE_EQ(run.GetQualificationValue(), 42.0);
}

TEST(QualificationCodec, ReadsAndShowsTheOperatorsDecimalMark) {
    CModifyRun run;
    QualificationCodec::Save({3, "107,5", "3", 0}, run, ',');
    EXPECT_DOUBLE_EQ(run.GetQualificationValue(), 3107.5);
    EXPECT_EQ(QualificationCodec::Load(3, 3107.5, ',').valueText, "107,5");
    EXPECT_EQ(QualificationCodec::FormatDecimal(50.0, ','), "50");
}

TEST(QualificationCodec, RefusesATopAverageThatWouldReadBackAsAnotherPair) {
    EXPECT_EQ(QualificationCodec::Validate({3, "1000", "3", 0}), Refusal::kPercentage);
    EXPECT_EQ(QualificationCodec::Validate({3, "-1", "3", 0}), Refusal::kPercentage);
    EXPECT_EQ(QualificationCodec::Validate({3, "999.5", "3", 0}), Refusal::kNone);
    EXPECT_EQ(QualificationCodec::Validate({3, "107", "-2", 0}), Refusal::kTop);
    // Only the top X average packs two numbers into one.
    EXPECT_EQ(QualificationCodec::Validate({2, "1500", "", 0}), Refusal::kNone);
}

TEST(QualificationCodec, ReadsTextThatIsNoNumberAsZero) {
    EXPECT_EQ(QualificationCodec::ReadWhole("x"), 0);
    EXPECT_EQ(QualificationCodec::ReadWhole(""), 0);
    EXPECT_EQ(QualificationCodec::ReadWhole("+12"), 12);
    EXPECT_DOUBLE_EQ(QualificationCodec::ReadDecimal("abc"), 0.0);
    EXPECT_DOUBLE_EQ(QualificationCodec::ReadDecimal(" 7.25 %"), 7.25);
    // A stored value no whole number holds shows as 0 instead of overflowing.
    EXPECT_EQ(QualificationCodec::Load(7, 1e300).valueText, "0");
}

}  // namespace
