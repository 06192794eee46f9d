// The competitor database list's context menu: the add item only with a selection and a target
// (its text telling a group from a run), the competitor's name in the items, greyed items without
// a selection, and the keys.
#include "console/events/DatabaseListMenu.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Menu = DatabaseListMenu;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kRun = 0x40000003;

// "command:text" per item, "-" for a separator, "(grey)" and "(default)" marks.
std::vector<std::string> Lines(size_t selected, uint32_t target, const std::string& label) {
    std::vector<std::string> lines;
    for (const Menu::Item& item : Menu::Build(selected, target, label)) {
        if (item.command == 0) {
            lines.push_back("-");
            continue;
        }
        lines.push_back(std::to_string(item.command) + ":" + item.text +
                        (item.enabled ? "" : " (grey)") + (item.isDefault ? " (default)" : ""));
    }
    return lines;
}

TEST(DatabaseListMenuTest, TheLabelNamesTheSelection) {
    EnglishLanguage english;
    struct Case {
        size_t selected;
        std::string name;
        std::string label;
    };
    const Case cases[] = {
        {0, "", "Competitor"},
        {1, "Ann Bell", "Ann Bell"},
        {1, "Smith & Sons", "Smith && Sons"},  // a single "&" would underline the next letter
        {1, "", "Competitor"},                 // the competitor was not found
        {2, "Ann Bell", "Competitors"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Menu::Label(c.selected, c.name), c.label) << c.selected << " " << c.name;
    }
}

TEST(DatabaseListMenuTest, TheItemsFollowTheSelectionAndTheTarget) {
    EnglishLanguage english;
    const std::vector<std::string> tail = {"-", "33403:&Reset Transponder(s)",
                                           "-", "33404:&Select All\t(Ctrl+A)",
                                           "-", "33408:Choose columns"};
    auto with = [&tail](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Nothing selected: greyed, and no add item even with a target.
    std::vector<std::string> none =
        with({"33400:&New competitor\t(Insert)", "33401:&Edit Competitor\t(Enter) (grey) (default)",
              "33402:&Delete Competitor\t(Delete) (grey)"});
    none[none.size() - 5] = "33403:&Reset Transponder(s) (grey)";
    EXPECT_EQ(Lines(0, kGroup, "Competitor"), none);
    // One selected without a target: no add item.
    EXPECT_EQ(Lines(1, Menu::kNoTarget, "Ann Bell"),
              with({"33400:&New competitor\t(Insert)", "33401:&Edit Ann Bell\t(Enter) (default)",
                    "33402:&Delete Ann Bell\t(Delete)"}));
    // With a group or a run chosen.
    const std::vector<std::string> toGroup = Lines(2, kGroup, "Competitors");
    ASSERT_GE(toGroup.size(), 3u);
    EXPECT_EQ(toGroup[0], "33409:Add competitor(s) to selected group");
    EXPECT_EQ(toGroup[1], "-");
    EXPECT_EQ(toGroup[3], "33401:&Edit Competitors\t(Enter) (default)");
    EXPECT_EQ(Lines(1, kRun, "Ann Bell")[0], "33409:Add competitor(s) to selected run");
}

TEST(DatabaseListMenuTest, TheKeysStandForTheirCommands) {
    EXPECT_EQ(Menu::ForKey(Menu::kKeyInsert), Menu::kNew);
    EXPECT_EQ(Menu::ForKey(Menu::kKeyDelete), Menu::kDelete);
    EXPECT_EQ(Menu::ForKey(Menu::kKeyEnter), Menu::kEdit);
    EXPECT_EQ(Menu::ForKey(Menu::kKeySelectAll), Menu::kSelectAll);
    EXPECT_EQ(Menu::ForKey(Menu::kPrint), Menu::kPrint);
}

}  // namespace
