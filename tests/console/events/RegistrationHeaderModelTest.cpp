// The registration header's texts and painting: a group's name, count and description, a run's
// title, start time on either clock, type and count, an unknown count left empty, an empty panel
// without an owner, and which record changes repaint it.
#include "console/events/RegistrationHeaderModel.h"

#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using Model = RegistrationHeaderModel;
// The tests build the header's content from plain values, paint it into a recording device context
// and compare the recorded texts with their positions. No result manager is needed, because names,
// times and counts are passed in directly. The last test checks the decision whether a record
// change concerns the owner on show.
constexpr uint32_t kRun = 0x40000001;
constexpr uint32_t kOtherRun = 0x40000002;
constexpr uint32_t kGroup = 0x80000010;
// 2026-05-17 14:05:00 UTC (the tests run with TZ=UTC).
constexpr int64_t kStart = 1'779'026'700;

// The texts drawn with their left edges, in order.
std::vector<std::string> Drawn(const ZRecordingDC& dc) {
    // The pattern is anchored at both ends and the first group is greedy, so quotes or commas
    // inside a drawn text stay part of it. The groups hold the text, the left edge and the top
    // edge; the right and bottom edges and the colour are matched but dropped.
    static const std::regex text(
        "^DrawText\\(\"(.*)\",([-0-9]+),([-0-9]+),[-0-9]+,[-0-9]+,0x.*\\)$");
    std::vector<std::string> texts;
    for (const std::string& call : dc.CallsOf("DrawText(")) {
        std::smatch match;
        if (std::regex_match(call, match, text)) {
            texts.push_back(match[2].str() + "," + match[3].str() + " " + match[1].str());
        }
    }
    return texts;
}

class RegistrationHeaderModelTest : public ::testing::Test {
protected:
    RegistrationHeaderModelTest() { OffscreenApplication::Get(); }

    // Every call paints into a fresh context and overwrites both counters, so they describe the
    // latest painting only.
    std::vector<std::string> Paint(const Model::Content* content) {
        ZRecordingDC dc;
        Model::Paint(dc, {0, 0, 600, 60}, content);
        m_pictures = dc.CallsOf("DrawBitmap(").size();
        m_fills = dc.CallsOf("FillSolidRect(").size();
        return Drawn(dc);
    }

    EnglishLanguage m_english;
    size_t m_pictures = 0;
    size_t m_fills = 0;
};

TEST_F(RegistrationHeaderModelTest, AGroupShowsItsNameCountAndDescription) {
    const Model::Content group = Model::ForGroup("Heats", "Saturday's heats", 12);
    EXPECT_EQ(Paint(&group),
              (std::vector<std::string>{"40,4 Heats", "40,24 Competitors", "40,38 12",
                                        "120,24 Description", "120,38 Saturday's heats"}));
    EXPECT_EQ(m_pictures, 1u);
    // The picture drawn is counted above, but which one it is can be seen only in the content's
    // index.
    EXPECT_EQ(group.imageIndex, Model::kGroupImage);
    // A count not known (no view) is left empty.
    const Model::Content unknown = Model::ForGroup("Heats", "", Model::kUnknownCount);
    EXPECT_EQ(unknown.columns[0].value, "");
}

TEST_F(RegistrationHeaderModelTest, ARunShowsItsTimeTypeAndCount) {
    struct Case {
        const char* what;
        int32_t type;
        bool twelveHour;
        int64_t count;
        std::vector<std::string> values;  // time, type, count
    };
    // A count of 0 is a known count and is shown as "0", whereas the unknown count leaves the
    // value empty.
    const Case cases[] = {
        {"a race on the 24-hour clock", 2, false, 5, {"14:05", "Race", "5"}},
        {"a qualifying on the 12-hour clock", 1, true, 0, {"02:05 PM", "Qualifying", "0"}},
        {"any other type is practice", 7, false, Model::kUnknownCount, {"14:05", "Practice", ""}},
        {"type 0", 0, false, 1, {"14:05", "Practice", "1"}},
    };
    for (const Case& c : cases) {
        const Model::Content run =
            Model::ForRun("Heats", "Heat 1", 3, kStart, c.type, c.count, c.twelveHour);
        EXPECT_EQ(Paint(&run),
                  (std::vector<std::string>{
                      "40,4 Heats - Heat 1", "40,24 Time", "40,38 " + c.values[0], "200,24 Type",
                      "200,38 " + c.values[1], "300,24 Competitors", "300,38 " + c.values[2]}))
            << c.what;
    }
    // 14:05 less 14 hours is 00:05, and less 2 hours it is 12:05. Both are written with hour 12,
    // so the two edges of the 12-hour clock differ only in AM and PM.
    EXPECT_EQ(Model::StartTimeText(kStart - 14 * 3600, true), "12:05 AM");
    EXPECT_EQ(Model::StartTimeText(kStart - 2 * 3600, true), "12:05 PM");
}

TEST_F(RegistrationHeaderModelTest, WithoutAnOwnerThePanelIsEmpty) {
    EXPECT_TRUE(Paint(nullptr).empty());
    EXPECT_EQ(m_pictures, 0u);
    EXPECT_EQ(m_fills, 1u) << "still painted white";
}

TEST_F(RegistrationHeaderModelTest, OnlyAChangeOfTheShownRecordRepaints) {
    // The first argument tells the kind of change: 1 for a group's record, 2 for a run's, 0 for a
    // reload. Kind 0 does not repaint even when the ids match.
    EXPECT_TRUE(Model::RepaintsFor(2, kRun, kRun));
    EXPECT_FALSE(Model::RepaintsFor(2, kOtherRun, kRun)) << "another run";
    EXPECT_FALSE(Model::RepaintsFor(0, kRun, kRun)) << "a reload of all records";
    EXPECT_TRUE(Model::RepaintsFor(1, kGroup, kGroup));
    // Equal ids are not enough: with no owner shown there is nothing to repaint.
    EXPECT_FALSE(Model::RepaintsFor(1, Model::kNoOwner, Model::kNoOwner));
    EXPECT_TRUE(Model::IsRun(kRun));
    EXPECT_FALSE(Model::IsRun(kGroup));
    EXPECT_TRUE(Model::IsGroup(kGroup));
    EXPECT_FALSE(Model::IsGroup(Model::kNoOwner));
}

}  // namespace
