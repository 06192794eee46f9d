/*
 * Paints the header band into a recording device context and checks the calls it leaves behind.
 * The fixture's Paint hands a run title and an optional row of values to the model, returns the
 * drawn texts in order and keeps the full call list in m_calls. Wording is therefore checked on
 * the return value, while fills, frame and picture are checked on m_calls, which holds the latest
 * painting only.
 */
#include "console/timing/TimingHeaderModel.h"

#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace {

// Times in a row are in microseconds: 65 * kSecond is 65,000,000 and is drawn as "0:01:05".
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kNone = ResultInfoText::kNoTime;

// The texts drawn, in order.
std::vector<std::string> DrawnTexts(const ZRecordingDC& dc) {
    // The greedy group runs up to the last quote that is followed by four integers and a hex
    // value, so commas or quotes inside a drawn text stay part of it. A call of another shape is
    // skipped without a failure.
    static const std::regex text("^DrawText\\(\"(.*)\",[-0-9]+,[-0-9]+,[-0-9]+,[-0-9]+,0x.*\\)$");
    std::vector<std::string> texts;
    for (const std::string& call : dc.CallsOf("DrawText(")) {
        std::smatch match;
        if (std::regex_match(call, match, text)) {
            texts.push_back(match[1]);
        }
    }
    return texts;
}

// The best lap is the same in each row, which is why the expected texts of the row cases end in
// "Best Tm: 1:02.000 by Anna". kNone stands for a missing time and -1 for a missing lap count.
ResultInfoText::Values Row(int64_t elapsed, int64_t timeToGo, int32_t lapsToGo,
                           uint32_t special = 0, std::string notQualified = {}) {
    ResultInfoText::Values values;
    values.elapsedUs = elapsed;
    values.timeToGoUs = timeToGo;
    values.lapsToGo = lapsToGo;
    values.flagSpecial = special;
    values.bestLapUs = 62 * kSecond;
    values.bestLapText = "1:02.000";
    values.bestLapBy = "Anna";
    values.notQualified = std::move(notQualified);
    return values;
}

class TimingHeaderModelTest : public ::testing::Test {
protected:
    TimingHeaderModelTest() { OffscreenApplication::Get(); }

    std::vector<std::string> Paint(const TimingHeaderModel::RunTitle* run,
                                   const std::optional<ResultInfoText::Values>& row) {
        ZRecordingDC dc;
        // An absent row reaches the model as a null pointer. The pointer to a present one is good
        // only during this call, since the optional may be a temporary of the caller.
        TimingHeaderModel::Paint(dc, {0, 0, 900, 300}, run, row ? &*row : nullptr);
        m_calls = dc.Calls();
        return DrawnTexts(dc);
    }

    EnglishLanguage m_english;
    TimingHeaderModel::RunTitle m_run{"Club race", "Heat 1", 3};
    std::vector<std::string> m_calls;
};

TEST_F(TimingHeaderModelTest, TheBandShowsTheRunAndWhatRemains) {
    const std::string title = "Club race - Heat 1";
    const std::string best = "Best Tm: 1:02.000 by Anna";
    struct Case {
        const char* what;
        ResultInfoText::Values row;
        std::vector<std::string> texts;
    };
    // A lap count of 0 still counts as something that remains ("0 laps to go"), while -1 drops the
    // part. 250 seconds give "0:04:10", joined to the laps by "or". With special value 2,
    // "Finished" replaces the laps, but only where laps or time remain.
    const Case cases[] = {
        {"no elapsed time", Row(kNone, kNone, -1), {title, "Elapsed", "-", best}},
        {"time and laps",
         Row(65 * kSecond, 250 * kSecond, 3),
         {title, "Elapsed", "0:01:05", "To go", "0:04:10 or 3 laps", best}},
        {"time and one lap",
         Row(65 * kSecond, 250 * kSecond, 1),
         {title, "Elapsed", "0:01:05", "To go", "0:04:10 or 1 lap", best}},
        {"one lap, no time",
         Row(65 * kSecond, kNone, 1),
         {title, "Elapsed", "0:01:05", "To go", "1 lap to go", best}},
        {"laps, no time",
         Row(65 * kSecond, kNone, 0),
         {title, "Elapsed", "0:01:05", "To go", "0 laps to go", best}},
        {"no laps, no time", Row(3600 * kSecond, kNone, -1), {title, "Elapsed", "1:00:00", best}},
        {"time only",
         Row(65 * kSecond, 250 * kSecond, -1),
         {title, "Elapsed", "0:01:05", "To go", "0:04:10", best}},
        {"finish flag out",
         Row(65 * kSecond, kNone, 2, 2),
         {title, "Elapsed", "0:01:05", "To go", "Finished", best}},
        {"finish flag, nothing remains",
         Row(65 * kSecond, kNone, -1, 2),
         {title, "Elapsed", "0:01:05", best}},
        {"qualification not met",
         Row(65 * kSecond, kNone, -1, 0, "3 laps"),
         {title, "Elapsed", "0:01:05", "Qualification Requirements: 3 laps", best}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paint(&m_run, c.row), c.texts) << c.what;
    }
}

TEST_F(TimingHeaderModelTest, WithoutARowOnlyThePictureAndTitleAreDrawn) {
    EXPECT_EQ(Paint(&m_run, std::nullopt), std::vector<std::string>{"Club race - Heat 1"});
    size_t pictures = 0;
    for (const std::string& call : m_calls) {
        // rfind with position 0 can match only at the start, so this counts calls that begin with
        // DrawBitmap.
        pictures += call.rfind("DrawBitmap(", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(pictures, 1u) << "the run's state picture";
}

// The row passed here has an elapsed time and three laps, yet none of it may be drawn: a null run
// outranks the row.
TEST_F(TimingHeaderModelTest, WithoutARunTheOperatorIsAskedToChooseOne) {
    EXPECT_EQ(Paint(nullptr, Row(65 * kSecond, kNone, 3)),
              std::vector<std::string>{
                  "Please select a run to time from the Run selection box at the left"});
}

TEST_F(TimingHeaderModelTest, TheBandIsWhiteAndFramedAboveTheButtonFace) {
    Paint(&m_run, std::nullopt);
    ASSERT_GE(m_calls.size(), 3u);
    // The order matters because later calls cover earlier ones: the whole area first, then the
    // white band 52 high, then its frame. The first and third are compared by their start, which
    // leaves their colours open.
    EXPECT_EQ(m_calls[0].rfind("FillSolidRect(0,0,900,300,", 0), 0u) << m_calls[0];
    EXPECT_EQ(m_calls[1], "FillSolidRect(0,0,900,52,0xFFFFFF)");
    EXPECT_EQ(m_calls[2].rfind("Draw3dRect(0,0,900,52,", 0), 0u) << m_calls[2];
}

}  // namespace
