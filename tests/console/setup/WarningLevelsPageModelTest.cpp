/*
 * Checks a settings page that holds two groups of three thresholds, hits and strength, each of
 * which must fall strictly from normal over low to critical. Stored settings become field texts on
 * Read, the texts are parsed and judged by Validate, and Apply writes them only once there is no
 * refusal. The page tests talk to a settings server whose record of written values shows what was
 * really sent.
 */
#include "console/setup/WarningLevelsPageModel.h"
#include "tests/console/setup/SettingsServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Settings = SettingsServer::Settings;
using W = WarningLevelsPageModel;

TEST(WarningLevelsTest, ValidateLevelsGivesTheFirstRuleBroken) {
    struct Case {
        int64_t normal;
        int64_t low;
        int64_t critical;
        const char* message;  // empty: accepted
    };
    // The range is 1 to 255 and is judged before the order: 0, 300, 4 breaks both limits and the
    // order, yet the minimum is reported. Equal neighbours are refused, which makes 3, 2, 1 the
    // smallest set accepted.
    const std::vector<Case> cases = {
        {12, 8, 4, ""},
        {90, 60, 30, ""},
        {255, 2, 1, ""},
        {3, 2, 1, ""},
        {256, 8, 4, "razavMessageError_Threshold_Maximum"},
        {12, 8, 0, "razavMessageError_Threshold_Minimum"},
        {0, 300, 4, "razavMessageError_Threshold_Minimum"},
        {10, 10, 4, "razavMessageError_Threshold_Normal_Greater_Than_Low"},
        {8, 12, 4, "razavMessageError_Threshold_Normal_Greater_Than_Low"},
        {12, 4, 4, "razavMessageError_Threshold_Low_Greater_Than_Critical"},
        {12, 4, 8, "razavMessageError_Threshold_Low_Greater_Than_Critical"},
        {std::numeric_limits<int64_t>::max(), 8, 4, "razavMessageError_Threshold_Maximum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.normal) + " " + std::to_string(c.low) + " " +
                     std::to_string(c.critical));
        const auto refusal = W::ValidateLevels(c.normal, c.low, c.critical);
        if (*c.message == '\0') {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->textKey, c.message);
        EXPECT_EQ(refusal->captionKey, "razavMessageError_Threshold_Error_Title");
        // The argument is 256 even when the level entered is the largest int64_t, so it comes from
        // the limit and not from the input.
        if (refusal->textKey == "razavMessageError_Threshold_Maximum") {
            EXPECT_EQ(refusal->args, (std::vector<std::string>{"256"}))
                << "the text names the first value refused";
        }
    }
}

TEST(WarningLevelsTest, FieldTextsReadAsNumbers) {
    // An empty field reads as 0, which the minimum rule then refuses.
    EXPECT_EQ(W::ParseLevel(""), 0);
    EXPECT_EQ(W::ParseLevel("12"), 12);
    EXPECT_EQ(W::ParseLevel("0012"), 12);
    // Too many digits stop at the largest value instead of wrapping round, so such an entry still
    // fails the maximum rule.
    EXPECT_EQ(W::ParseLevel("99999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(W::ParseLevel("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(W::ParseLevel("-5"), -5);
}

TEST(WarningLevelsTest, StoredLevelsShowAndUnsetOnesShowTheDefaults) {
    struct Case {
        const char* name;
        Settings stored;
        std::vector<std::string> shown;
        const char* refused;  // empty: OK is accepted
        Settings written;
    };
    // Only settings that differ from the stored ones are written. With nothing stored, all six
    // defaults go out; with valid values, none do. In the last case "high" is replaced by 12 and
    // written, while the stored 10 and 5 are left alone. A stored 300 is shown as it is, and its
    // refusal prevents any writing.
    const std::vector<Case> cases = {
        {"absent",
         {},
         {"12", "8", "4", "90", "60", "30"},
         "",
         {{"hit_normal", "12"},
          {"hit_low", "8"},
          {"hit_critical", "4"},
          {"strength_normal", "90"},
          {"strength_low", "60"},
          {"strenght_critical", "30"}}},
        {"valid",
         {{"hit_normal", "20"},
          {"hit_low", "10"},
          {"hit_critical", "5"},
          {"strength_normal", "100"},
          {"strength_low", "50"},
          {"strenght_critical", "25"}},
         {"20", "10", "5", "100", "50", "25"},
         "",
         {}},
        {"out of range",
         {{"hit_normal", "300"}, {"hit_low", "10"}, {"hit_critical", "5"}},
         {"300", "10", "5", "90", "60", "30"},
         "razavMessageError_Threshold_Maximum",
         {}},
        {"non-numeric reads as unset",
         {{"hit_normal", "high"}, {"hit_low", "10"}, {"hit_critical", "5"}},
         {"12", "10", "5", "90", "60", "30"},
         "",
         {{"hit_normal", "12"},
          {"strength_normal", "90"},
          {"strength_low", "60"},
          {"strenght_critical", "30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsServer::Options options;
        options.settings = c.stored;
        SettingsServer server(options);
        W page(server.Comm());
        page.Read();
        std::vector<std::string> shown;
        // The fields are numbered hits first, then strength, each as normal, low, critical, which
        // is the order of the expected texts.
        for (int field = 0; field < W::kFieldCount; ++field) {
            shown.push_back(page.GetText(field));
        }
        EXPECT_EQ(shown, c.shown);
        const auto refusal = page.Validate();
        EXPECT_EQ(refusal ? refusal->textKey : "", c.refused);
        if (!refusal) {
            page.Apply();
        }
        EXPECT_EQ(server.Written(), c.written);
    }
}

TEST(WarningLevelsTest, TheStrengthGroupIsCheckedAfterTheHitGroup) {
    SettingsServer server;
    W page(server.Comm());
    page.Read();
    // 95 is above the default normal strength of 90, while the hit group is still valid, so the
    // strength group is the one refused.
    page.SetText(W::kStrengthLow, "95");
    auto refusal = page.Validate();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->textKey, "razavMessageError_Threshold_Normal_Greater_Than_Low");
    EXPECT_EQ(refusal->field, W::kStrengthNormal);
    // The strength group is still wrong here, but the emptied hit field reads as 0 and its group
    // is reported first. Validate names the first field of the group, not the one at fault.
    page.SetText(W::kHitCritical, "");
    refusal = page.Validate();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->textKey, "razavMessageError_Threshold_Minimum");
    EXPECT_EQ(refusal->field, W::kHitNormal);
}

TEST(WarningLevelsTest, LeavingAnEditedFieldChecksItsGroupOnly) {
    SettingsServer server;
    W page(server.Comm());
    page.Read();
    EXPECT_FALSE(page.OnFieldLeft(W::kHitLow).has_value()) << "not edited";
    // 70 is above the low strength of 60, yet leaving a hit field does not bring this up.
    page.SetText(W::kStrengthCritical, "70");
    EXPECT_FALSE(page.OnFieldLeft(W::kHitLow).has_value()) << "the hit group is valid";
    // Setting the text again counts as a new edit, so the next leave checks the group whatever the
    // call before did.
    page.SetText(W::kStrengthCritical, "71");
    const auto refusal = page.OnFieldLeft(W::kStrengthCritical);
    ASSERT_TRUE(refusal.has_value());
    // Unlike Validate, leaving a field names that same field in the refusal.
    EXPECT_EQ(refusal->field, W::kStrengthCritical);
    EXPECT_EQ(refusal->textKey, "razavMessageError_Threshold_Low_Greater_Than_Critical");
    EXPECT_FALSE(page.OnFieldLeft(W::kStrengthCritical).has_value()) << "checked once per edit";
    // The defaults replace only the texts on the page; sending them would still take Apply.
    page.RestoreDefaults();
    EXPECT_EQ(page.GetText(W::kStrengthCritical), "30");
    EXPECT_FALSE(page.Validate().has_value());
    EXPECT_TRUE(server.Written().empty()) << "nothing is written before OK";
}

}  // namespace
