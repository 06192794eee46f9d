// The class lists' context menu: a new class only where the database's classes are shown, the
// class's name in modify and delete with one selected, greyed items without a selection, and the
// keys.
#include "console/events/ClassListMenu.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Menu = ClassListMenu;
constexpr uint32_t kGroup = 0x80000010;

std::vector<std::string> Lines(bool database, uint32_t record, size_t selected,
                               const std::string& first) {
    std::vector<std::string> lines;
    for (const Menu::Item& item : Menu::Build(database, record, selected, first)) {
        lines.push_back(std::to_string(item.command) + ":" + item.text + "/" +
                        std::to_string(item.image) + (item.enabled ? "" : " (grey)") +
                        (item.isDefault ? " (default)" : ""));
    }
    return lines;
}

TEST(ClassListMenuTest, TheItemsFollowTheListAndTheSelection) {
    EnglishLanguage english;
    struct Case {
        bool database;
        uint32_t record;
        size_t selected;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The registration view's list of a group: no new class.
        {false, kGroup, 1, {"33405:&Modify Junior\t(Enter)/1 (default)", "33406:Delete Junior/2"}},
        {false, kGroup, 0, {"33405:&Modify Class/1 (grey) (default)", "33406:Class/2 (grey)"}},
        // ... of the database: new class.
        {false,
         Menu::kDatabase,
         3,
         {"33404:Create a new class/0", "33405:&Modify Class/1 (grey) (default)",
          "33406:&Delete Classes\t(Delete)/2"}},
        // The database window's list.
        {true,
         Menu::kDatabase,
         0,
         {"33404:Create a new class/0", "33405:&Modify Class/1 (grey) (default)",
          "33406:&Delete Class\t(Delete)/2 (grey)"}},
        {true,
         Menu::kDatabase,
         1,
         {"33404:Create a new class/0", "33405:&Modify Junior\t(Enter)/1 (default)",
          "33406:Delete Junior/2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(c.database, c.record, c.selected, "Junior"), c.lines)
            << c.database << " " << c.record << " " << c.selected;
    }
}

TEST(ClassListMenuTest, TheKeysStandForTheirCommands) {
    EXPECT_EQ(Menu::ForKey(Menu::kKeyInsert), Menu::kNewClass);
    EXPECT_EQ(Menu::ForKey(Menu::kKeyDelete), Menu::kDeleteClasses);
    EXPECT_EQ(Menu::ForKey(Menu::kKeyEnter), Menu::kModifyClass);
    EXPECT_EQ(Menu::ForKey(Menu::kKeySelectAll), Menu::kSelectAll);
    EXPECT_EQ(Menu::ForKey(Menu::kNewClass), Menu::kNewClass);
}

}  // namespace
