/*
 * Checks the result header by painting it into a device context that records its drawing calls and
 * then comparing the texts and pictures found in that record. Title, information row and best lap
 * are passed in as plain values, so no result manager is needed. The remaining tests cover the
 * decisions around painting: which record changes call for a repaint, how record ids are told
 * apart, and which parameters are passed for a run's information.
 */
#include "console/timing/ResultHeaderModel.h"

#include "core/foundation/Parameters.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kNone = ResultInfoText::kNoTime;

// The texts drawn, in order.
std::vector<std::string> DrawnTexts(const ZRecordingDC& dc) {
    // A recorded call holds the text in quotes, then four integers and a hexadecimal value. The
    // greedy group runs to the last quote that fits this ending, so quotes and commas inside a
    // text survive. A call of another form is skipped and would show up as a missing text.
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

// The best lap is the same in each row, so the tests vary only the elapsed time and the
// requirement. An empty requirement means that there is none.
ResultInfoText::Values Row(int64_t elapsed, std::string notQualified = {}) {
    ResultInfoText::Values values;
    values.elapsedUs = elapsed;
    values.bestLapText = "1:02.000";
    values.bestLapBy = "Anna Berg";
    values.notQualified = std::move(notQualified);
    return values;
}

class ResultHeaderModelTest : public ::testing::Test {
protected:
    ResultHeaderModelTest() { OffscreenApplication::Get(); }

    std::vector<std::string> Paint(const ResultHeaderModel::Title* title,
                                   const std::optional<ResultInfoText::Values>& row) {
        ZRecordingDC dc;
        // An absent row is passed as a null pointer, which the model takes as a header without
        // information.
        ResultHeaderModel::Paint(dc, {0, 0, 800, 60}, title, row ? &*row : nullptr);
        // The context is local, so its calls are copied for the checks that follow. Each Paint
        // replaces those of the one before.
        m_calls = dc.Calls();
        return DrawnTexts(dc);
    }

    // Counts the bitmaps drawn by the latest Paint, so it has to be called after it.
    size_t Pictures() const {
        size_t pictures = 0;
        for (const std::string& call : m_calls) {
            pictures += call.rfind("DrawBitmap(", 0) == 0 ? 1 : 0;
        }
        return pictures;
    }

    EnglishLanguage m_english;
    ResultHeaderModel::Title m_run{"Club race", "Heat 1", 3};
    std::vector<std::string> m_calls;
};

// The texts come in a fixed order: title, elapsed time, requirement if there is one, best lap.
// Tenths are cut off, not rounded, so 65.27 s reads 0:01:05.2. 3725 s is one hour, two minutes and
// five seconds, and an unset time becomes a dash.
TEST_F(ResultHeaderModelTest, ARunShowsItsElapsedTimeRequirementAndBestLap) {
    const std::string title = "Club race - Heat 1";
    const std::vector<std::string> best = {"Best Tm by Anna Berg", "1:02.000"};
    struct Case {
        const char* what;
        ResultInfoText::Values row;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"an unset elapsed time", Row(kNone), {title, "Elapsed", "-"}},
        {"a tenth is shown, the hours always",
         Row(65 * kSecond + 270'000),
         {title, "Elapsed", "0:01:05.2"}},
        {"over an hour", Row(3725 * kSecond), {title, "Elapsed", "1:02:05.0"}},
        {"a qualification requirement",
         Row(65 * kSecond, "3 laps"),
         {title, "Elapsed", "0:01:05.0", "Qualification Requirements", "3 laps"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = c.texts;
        // The best lap closes the list in each case, so it is appended here instead of being
        // repeated in the table.
        expected.insert(expected.end(), best.begin(), best.end());
        EXPECT_EQ(Paint(&m_run, c.row), expected) << c.what;
        EXPECT_EQ(Pictures(), 1u) << c.what;
    }
}

TEST_F(ResultHeaderModelTest, WithoutAnInformationRowOnlyThePictureAndTitle) {
    const ResultHeaderModel::Title merge{"Club race", "Finals", 15};
    EXPECT_EQ(Paint(&merge, std::nullopt), std::vector<std::string>{"Club race - Finals"});
    EXPECT_EQ(Pictures(), 1u);
}

// Without a title the row is ignored, although one is passed: no text and no picture, just the
// white background and its frame.
TEST_F(ResultHeaderModelTest, WithoutARecordTheHeaderIsWhiteAndFramed) {
    EXPECT_TRUE(Paint(nullptr, Row(65 * kSecond)).empty());
    ASSERT_GE(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0], "FillSolidRect(0,0,800,60,0xFFFFFF)");
    // Only the position and size of the frame are compared; its colours are left open.
    EXPECT_EQ(m_calls[1].rfind("Draw3dRect(0,0,800,60,", 0), 0u) << m_calls[1];
    EXPECT_EQ(Pictures(), 0u);
}

// A repaint needs both a change of kind 1, 2 or 3 and the id of the shown record. Kind 0 does not
// repaint even when the ids match, and two equal kNoRecord ids do not count as a match.
TEST_F(ResultHeaderModelTest, OnlyAChangeOfTheShownRecordRepaints) {
    constexpr uint32_t kRun = 0x40000001;
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t changed;
        uint32_t shown;
        bool repaints;
    };
    const Case cases[] = {
        {"the shown run modified", 2, kRun, kRun, true},
        {"the shown run added", 1, kRun, kRun, true},
        {"the shown run removed", 3, kRun, kRun, true},
        {"another run", 2, 0x40000002, kRun, false},
        {"all records replaced", 0, kRun, kRun, false},
        {"nothing shown", 2, ResultHeaderModel::kNoRecord, ResultHeaderModel::kNoRecord, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultHeaderModel::RepaintsFor(c.kind, c.changed, c.shown), c.repaints) << c.what;
    }
}

// The kind of a record can be told from its id alone, and kNoRecord is neither a run nor a merge.
TEST_F(ResultHeaderModelTest, RecordsAndTheirViewParameters) {
    EXPECT_TRUE(ResultHeaderModel::IsRun(0x40000001));
    EXPECT_FALSE(ResultHeaderModel::IsRun(0x20000001));
    EXPECT_TRUE(ResultHeaderModel::IsMerge(0x20000001));
    EXPECT_FALSE(ResultHeaderModel::IsMerge(ResultHeaderModel::kNoRecord));
    EXPECT_FALSE(ResultHeaderModel::IsRun(ResultHeaderModel::kNoRecord));

    CParameters forClass;
    ResultHeaderModel::RunInfoParameters(0x40000001, "GT", forClass);
    // The id is written in decimal: 0x40000001 is 1073741825.
    EXPECT_EQ(forClass.GetStringValue("UniqueID"), "1073741825");
    EXPECT_EQ(forClass.GetStringValue("ClassFilter"), "GT");
    CParameters all;
    ResultHeaderModel::RunInfoParameters(0x40000001, "", all);
    // An empty class leaves the key out altogether, so no filter is passed instead of a filter for
    // an empty name.
    EXPECT_FALSE(all.HasKey("ClassFilter"));
}

}  // namespace
