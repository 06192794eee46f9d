// The duration editor's fields and keys: texts, the day split, stepping, digits scrolling in,
// clearing, and the wrap at 99:59:59.999999.
#include "console/ui/DurationFieldModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Field = DurationFieldModel::Field;
using Key = DurationFieldModel::Key;

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;

// Hms(1, 2, 3, 456'789) is 3723 seconds plus the rest, 3'723'456'789 microseconds. The parts are
// not checked for range; a negative time is written by negating the whole result, so that the sign
// covers every part.
int64_t Hms(int64_t hours, int64_t minutes, int64_t seconds, int64_t micros = 0) {
    return ((hours * 60 + minutes) * 60 + seconds) * kSecond + micros;
}

TEST(DurationFieldModelTest, FormatsFollowTheFieldsShown) {
    struct Case {
        bool hours, minutes, seconds;
        int precision;
        const char* format;
        const char* text;  // of 1:02:03.456789
    };
    // In the format each field has its own run of X: four for hours, three for minutes, two for
    // seconds, one for the fraction. Hours with seconds bring in the minutes between them, a
    // precision above 0 brings in the seconds, and with nothing chosen the seconds remain. Digits
    // beyond the precision are cut off, not rounded: .456789 shows as .4, .45, .456 or .4567.
    const Case cases[] = {
        {true, true, true, 3, "' 'XXXX':'XXX':'XX'.'X", " 01:02:03.456"},
        {true, true, false, 0, "' 'XXXX':'XXX", " 01:02"},
        {true, false, true, 1, "' 'XXXX':'XXX':'XX'.'X", " 01:02:03.4"},
        {false, true, true, 2, "' 'XXX':'XX'.'X", " 02:03.45"},
        {false, true, false, 4, "' 'XX'.'X", " 03.4567"},
        {false, false, false, 0, "' 'XX", " 03"},
    };
    for (const Case& c : cases) {
        DurationFieldModel model;
        model.SetDurationFormat(c.hours, c.minutes, c.seconds, c.precision);
        model.SetDuration(Hms(1, 2, 3, 456'789));
        EXPECT_EQ(model.GetFormat(), c.format);
        EXPECT_EQ(model.Text(), c.text) << c.format;
    }
}

TEST(DurationFieldModelTest, FieldsLieWhereTheTextShowsThem) {
    DurationFieldModel model;
    model.SetAllowNegative(true);
    model.SetDuration(-Hms(0, 0, 1));
    EXPECT_EQ(model.Text(), " -00:00:01.000");
    const auto spans = model.Fields();
    // The spans are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(spans.size(), 4u);
    const std::string text = model.Text();
    // The sign belongs to the hours field, which makes this span three characters long, from
    // position 1 to 3 behind the leading space.
    EXPECT_EQ(text.substr(spans[0].start, spans[0].length), "-00");
    EXPECT_EQ(text.substr(spans[1].start, spans[1].length), "00");
    EXPECT_EQ(text.substr(spans[2].start, spans[2].length), "01");
    EXPECT_EQ(text.substr(spans[3].start, spans[3].length), "000");
    EXPECT_EQ(spans[3].field, Field::kFraction);
    // The widest text is a sample that depends on the settings and not on the value: the seconds
    // read 00 although the model holds one second.
    EXPECT_EQ(model.WidestText(), " -00:00:00.123");
    model.SetDurationFormat(true, true, true, 2);
    EXPECT_EQ(model.WidestText(), " -00:00:00.1234");
}

TEST(DurationFieldModelTest, OnlyAnEnabledEditorHighlightsItsCurrentField) {
    struct Case {
        bool enabled;
        Field current;
        const char* highlighted;  // the text under the highlight
    };
    const Case cases[] = {
        {true, Field::kHours, "01"},   {true, Field::kMinutes, "02"},
        {true, Field::kSeconds, "03"}, {true, Field::kFraction, "45"},
        {false, Field::kHours, ""},    {false, Field::kMinutes, ""},
        {false, Field::kSeconds, ""},  {false, Field::kFraction, ""},
    };
    DurationFieldModel model;
    model.SetDurationFormat(true, true, true, 2);
    model.SetDuration(Hms(1, 2, 3, 456'789));
    const std::string text = model.Text();
    for (const Case& c : cases) {
        const DurationFieldModel::FieldSpan span = model.Highlight(c.current, c.enabled);
        // substr throws if the start lies past the end, so the span is checked against the text
        // first.
        ASSERT_LE(span.start + span.length, text.size());
        EXPECT_EQ(text.substr(span.start, span.length), c.highlighted)
            << "enabled " << c.enabled << ", field " << static_cast<int>(c.current);
    }
    // A field the format does not show is never highlighted.
    model.SetDurationFormat(false, true, true, 0);
    // A length of 0 is the answer for "nothing to highlight", the same as for a disabled editor.
    EXPECT_EQ(model.Highlight(Field::kHours, true).length, 0u);
    EXPECT_EQ(model.Highlight(Field::kFraction, true).length, 0u);
    // The span follows the shorter text " 02:03", where the seconds begin at position 4.
    EXPECT_EQ(model.Text().substr(model.Highlight(Field::kSeconds, true).start, 2), "03");
}

TEST(DurationFieldModelTest, SetDurationSplitsOffWholeDaysFrom51Days) {
    DurationFieldModel model;
    model.SetDuration(90 * kMinute);
    EXPECT_EQ(model.Text(), " 01:30:00.000");
    EXPECT_EQ(model.GetDayPart(), 0);

    // A time of day since 1970 shows only its time of day, and comes back whole.
    const int64_t timeOfDay = Hms(14, 5, 7, 250'000);
    // 20'437 whole days plus 14:05:07.25. The model keeps the days apart as the day part and shows
    // only the remainder.
    const int64_t today = int64_t{20'437} * DurationFieldModel::kDayUs + timeOfDay;
    model.SetDuration(today);
    EXPECT_EQ(model.Text(), " 14:05:07.250");
    // GetDuration adds the day part to the shown value again, so a date passes through the editor
    // unharmed.
    EXPECT_EQ(model.GetDuration(), today);
    model.KeyDown(Field::kHours, Key::kUp);
    EXPECT_EQ(model.GetDuration(), today + kHour) << "the keys move the time of day";

    model.SetDuration(DurationFieldModel::kDaySplitUs - 1);
    EXPECT_EQ(model.GetDayPart(), 0) << "just under 51 days is shown whole";
    // The boundary itself already splits: exactly 51 days become the day part and nothing is left
    // to show.
    model.SetDuration(DurationFieldModel::kDaySplitUs);
    EXPECT_EQ(model.GetDayPart(), DurationFieldModel::kDaySplitUs);
    EXPECT_EQ(model.GetShownValue(), 0);
}

TEST(DurationFieldModelTest, NoTimeShowsZeroAndReadsBackZero) {
    DurationFieldModel model;
    model.SetDuration(DurationFieldModel::kNoTime);
    EXPECT_EQ(model.Text(), " 00:00:00.000");
    // Setting and reading back does not preserve "no time"; a caller who needs to tell it from
    // zero has to remember it.
    EXPECT_EQ(model.GetDuration(), 0);
}

// One key on a start value: the text and value after it.
struct KeyCase {
    // The name also becomes the test's name, so it must be unique and consist of letters, digits
    // and underscores.
    const char* name;
    Field field;
    std::vector<int> keys;  // -1 Up, -2 Down, -3 Backspace, -4 Delete, 0-9 digits
    int64_t start;
    bool negatives;
    int precision;
    // Text and value are both checked, since the text hides microseconds below the shown
    // precision: 999'999 reads as .999.
    const char* text;
    int64_t value;
    // Whether the last key was accepted. It stands last with a default, so that only the rows with
    // an ignored key need to mention it.
    bool handled = true;
};

// GoogleTest finds this function by argument lookup and prints the name in its messages instead of
// the raw bytes of the case.
void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class DurationKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DurationKeyTest, TextAndValueAfterTheKeys) {
    const KeyCase& c = GetParam();
    DurationFieldModel model;
    // Hours, minutes and seconds are shown in every case; only the precision varies, and it
    // decides how far a step or a digit in the fraction reaches.
    model.SetDurationFormat(true, true, true, c.precision);
    model.SetAllowNegative(c.negatives);
    model.SetDuration(c.start);
    bool handled = true;
    // All keys of a case go to the same field. The special keys are negative so that they cannot
    // collide with the digits 0 to 9, which fall through to the default branch.
    for (const int key : c.keys) {
        switch (key) {
            case -1:
                // Up adds one unit of the field to the whole value, so it carries: 0:59:00 plus a
                // minute is 1:00:00. In the fraction the unit is the last shown digit, 10'000
                // microseconds at two decimals. A result past the limit becomes 0, as with
                // 99:59:59 plus a second.
                handled = model.KeyDown(c.field, Key::kUp);
                break;
            case -2:
                // Without negatives, Down is refused when the field and all those above it are
                // zero: the minutes of 0:00:30 stay, while the seconds of 0:01:00 step to 59. The
                // fraction is the exception and wraps from 0 to the limit, 99:59:59.999999. With
                // negatives, 0 steps to -1 unit, and -99 hours less one more passes the limit and
                // becomes 0.
                handled = model.KeyDown(c.field, Key::kDown);
                break;
            case -3:
                // In a two-digit field the last digit goes, 45 to 4. The fraction is cleared
                // whole, so 1.5 seconds become 1 second.
                handled = model.KeyDown(c.field, Key::kBackspace);
                break;
            case -4:
                // Delete works like Backspace: 23 hours become 2, and a fraction of .456789 is
                // cleared together with the microseconds that three decimals do not show.
                handled = model.KeyDown(c.field, Key::kDelete);
                break;
            default:
                // A digit is appended and the last two are kept: 4, 5, 7 gives 57. If the result
                // exceeds 59, seconds fall back to the typed digit (46 then 8 gives 68, so 8),
                // while minutes become 0 (6 then 7). The fraction scrolls within the shown
                // decimals and drops the hidden ones: .123456 then 7 gives .237. On a negative
                // value the hours jump to 99, the minutes to 59, the fraction to 999'999
                // microseconds, and the seconds take the digit.
                handled = model.KeyDown(c.field, Key::kDigit, key);
        }
    }
    EXPECT_EQ(model.Text(), c.text);
    EXPECT_EQ(model.GetDuration(), c.value);
    // Each key overwrites the flag, so in a case with several keys only the answer to the last one
    // is compared.
    EXPECT_EQ(handled, c.handled);
}

// These must match the numbers in the switch of the test above, which uses them as plain literals;
// change both together.
constexpr int kUp = -1, kDown = -2, kBack = -3, kDel = -4;

// Each row names the field, the keys, the start value, whether negatives are allowed, the
// precision, and then the expected text and value. The lambda at the end turns the row's name into
// the test's name, so a failing row can be run alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, DurationKeyTest,
    ::testing::Values(
        KeyCase{"UpStepsTheHours",
                Field::kHours,
                {kUp},
                Hms(1, 2, 3),
                false,
                3,
                " 02:02:03.000",
                Hms(2, 2, 3)},
        KeyCase{"UpInTheMinutesCarriesIntoTheHours",
                Field::kMinutes,
                {kUp},
                Hms(0, 59, 0),
                false,
                3,
                " 01:00:00.000",
                Hms(1, 0, 0)},
        KeyCase{"UpStepsTheFractionByItsLastDigit",
                Field::kFraction,
                {kUp},
                0,
                false,
                2,
                " 00:00:00.01",
                10'000},
        KeyCase{"DownAtZeroIsIgnoredWithoutNegatives",
                Field::kSeconds,
                {kDown},
                0,
                false,
                3,
                " 00:00:00.000",
                0,
                false},
        KeyCase{"DownIsIgnoredWhenTheFieldAndAllAboveAreZero",
                Field::kMinutes,
                {kDown},
                Hms(0, 0, 30),
                false,
                3,
                " 00:00:30.000",
                Hms(0, 0, 30),
                false},
        KeyCase{"DownInTheSecondsWithTheMinutesSetSteps",
                Field::kSeconds,
                {kDown},
                Hms(0, 1, 0),
                false,
                3,
                " 00:00:59.000",
                Hms(0, 0, 59)},
        KeyCase{"DownWithNegativesGoesBelowZero",
                Field::kSeconds,
                {kDown},
                0,
                true,
                3,
                " -00:00:01.000",
                -kSecond},
        KeyCase{"NegativeHoursShowTheSignAndTheMagnitude",
                Field::kHours,
                {kDown},
                0,
                true,
                3,
                " -01:00:00.000",
                -kHour},
        KeyCase{"DownInTheFractionAtZeroWrapsToTheLimit",
                Field::kFraction,
                {kDown},
                0,
                false,
                3,
                " 99:59:59.999",
                DurationFieldModel::kLimitUs},
        KeyCase{"UpInTheSecondsAtTheTopWrapsToZero",
                Field::kSeconds,
                {kUp},
                Hms(99, 59, 59),
                false,
                3,
                " 00:00:00.000",
                0},
        KeyCase{"NoValidValueBecomesZero",
                Field::kFraction,
                {kUp},
                Hms(99, 59, 59, 500'000),
                false,
                3,
                " 99:59:59.501",
                Hms(99, 59, 59, 501'000)},
        KeyCase{"DownWithNegativesBeyondTheLimitWrapsToZero",
                Field::kHours,
                {kDown},
                -Hms(99, 0, 0),
                true,
                3,
                " 00:00:00.000",
                0},
        KeyCase{"DigitsScrollInFromTheRight",
                Field::kSeconds,
                {4, 5},
                0,
                false,
                3,
                " 00:00:45.000",
                Hms(0, 0, 45)},
        KeyCase{"AThirdDigitKeepsTheLastTwo",
                Field::kSeconds,
                {4, 5, 7},
                0,
                false,
                3,
                " 00:00:57.000",
                Hms(0, 0, 57)},
        KeyCase{"SecondsAbove59BecomeTheTypedDigit",
                Field::kSeconds,
                {8},
                Hms(0, 0, 46),
                false,
                3,
                " 00:00:08.000",
                Hms(0, 0, 8)},
        KeyCase{
            "Minutes60OrMoreBecomeZero", Field::kMinutes, {6, 7}, 0, false, 3, " 00:00:00.000", 0},
        KeyCase{"MinutesTakeTwoDigits",
                Field::kMinutes,
                {5, 9},
                Hms(2, 0, 0),
                false,
                3,
                " 02:59:00.000",
                Hms(2, 59, 0)},
        KeyCase{"HoursTakeTwoDigits",
                Field::kHours,
                {9, 9},
                0,
                false,
                3,
                " 99:00:00.000",
                Hms(99, 0, 0)},
        KeyCase{"ATypedHourOnANegativeValueGives99",
                Field::kHours,
                {4},
                -kHour,
                true,
                3,
                " 99:00:00.000",
                Hms(99, 0, 0)},
        KeyCase{"ATypedMinuteOnANegativeValueGives59",
                Field::kMinutes,
                {4},
                -kMinute,
                true,
                3,
                " 00:59:00.000",
                Hms(0, 59, 0)},
        KeyCase{"ATypedSecondOnANegativeValueIsTheDigit",
                Field::kSeconds,
                {4},
                -kSecond,
                true,
                3,
                " 00:00:04.000",
                Hms(0, 0, 4)},
        KeyCase{"FractionDigitsScrollInAtTheShownPrecision",
                Field::kFraction,
                {1, 2, 3, 4},
                0,
                false,
                3,
                " 00:00:00.234",
                234'000},
        KeyCase{"AFractionDigitDropsHiddenMicroseconds",
                Field::kFraction,
                {7},
                123'456,
                false,
                3,
                " 00:00:00.237",
                237'000},
        KeyCase{"ATypedFractionOnANegativeValueGivesTheLargestFraction",
                Field::kFraction,
                {4},
                -123'000,
                true,
                3,
                " 00:00:00.999",
                999'999},
        KeyCase{"BackspaceDropsTheLastDigit",
                Field::kSeconds,
                {kBack},
                Hms(0, 0, 45),
                false,
                3,
                " 00:00:04.000",
                Hms(0, 0, 4)},
        KeyCase{"DeleteDropsTheLastDigitOfTheHours",
                Field::kHours,
                {kDel},
                Hms(23, 0, 0),
                false,
                3,
                " 02:00:00.000",
                Hms(2, 0, 0)},
        KeyCase{"BackspaceInTheFractionClearsItWhole",
                Field::kFraction,
                {kBack},
                Hms(0, 0, 1, 500'000),
                false,
                3,
                " 00:00:01.000",
                kSecond},
        KeyCase{"DeleteInTheFractionClearsHiddenMicrosecondsToo",
                Field::kFraction,
                {kDel},
                Hms(0, 0, 1, 456'789),
                false,
                3,
                " 00:00:01.000",
                kSecond}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

}  // namespace
