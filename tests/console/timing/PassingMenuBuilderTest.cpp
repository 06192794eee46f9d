// The passing list's context menu: its entries for each kind of selection, which are greyed, the
// switch-transponder sub-menu, and what a chosen command means.
#include "console/timing/PassingMenuBuilder.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Menu = PassingMenuBuilder;

// "34000 34002 | 34013" with "-" after a greyed command and "[n]" for a sub-menu of n entries.
std::string Describe(const std::vector<ZMenuItem>& items) {
    // Separators are tested before popups and popups before plain commands, so each item adds one
    // token. For a popup only the entry count is written, which means a greyed popup would read
    // the same as an enabled one. An empty menu gives the empty string, which the "nothing
    // selected" case relies on.
    std::string text;
    for (const ZMenuItem& item : items) {
        if (!text.empty()) {
            text += ' ';
        }
        if (item.separator) {
            text += '|';
        } else if (item.IsPopup()) {
            text += '[' + std::to_string(item.items.size()) + ']';
        } else {
            text += std::to_string(item.command) + (item.enabled ? "" : "-");
        }
    }
    return text;
}

// The number doubles as the registration, so an empty number also leaves the registration empty;
// m_unknown depends on that. BuildFullName comes after the first name is set because it works from
// what has been set by then.
CBaseCompetitor Competitor(uint32_t id, const std::string& number, const std::string& first,
                           uint8_t hidden = 0) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetNumber(number);
    competitor.SetRegistration(number);
    competitor.SetFirstName(first);
    competitor.SetHidden(hidden);
    competitor.BuildFullName();
    return competitor;
}

class PassingMenuBuilderTest : public ::testing::Test {
protected:
    // A row of the kind, of the competitor (or none).
    CRMLapViewRow Row(uint32_t kind, const CBaseCompetitor* competitor, uint32_t bits = 0) {
        // The kind is shifted into its place in the flags and the extra bits are ORed in beside
        // it, so callers pass bits that lie outside the kind's field. A row of nobody gets
        // competitorId -1 and a null competitor; the id and the pointer must agree.
        RMLapRow fields;
        fields.rowId = 40;
        fields.flags = (kind << CRMLapViewRow::kKindShift) | bits;
        fields.competitorId =
            competitor != nullptr ? static_cast<int32_t>(competitor->GetId()) : -1;
        CRMLapViewRow row(fields);
        row.SetCompetitor(const_cast<CBaseCompetitor*>(competitor));
        return row;
    }
    // The defaults describe a running run with a camera host and three visible competitors. Id 7
    // is also m_anna's id, so for her row the switch sub-menu leaves her out and shows [2], while
    // a row of m_unknown, whose id 9 is not in the list, shows [3]. The context keeps only a
    // pointer to the row, so the row must outlive it.
    Menu::Context Context(const CRMLapViewRow* row, size_t count = 1) {
        Menu::Context context;
        context.selectedCount = count;
        context.row = row;
        context.runFlags = Menu::kRunRunning;
        context.cameraHost = true;
        context.competitors = {{7, "7", "Anna Berg", false, "1001"},
                               {12, "12", "Ben Cole", false, ""},
                               {23, "23", "Clara Dahl", false, "CF-00001"}};
        return context;
    }

    EnglishLanguage m_english;
    CBaseCompetitor m_anna = Competitor(7, "7", "Anna");
    // With neither number nor registration, this competitor greys 34006 and 34011 but still leaves
    // 34010 and 34016 enabled, unlike a row of nobody, which greys all four.
    CBaseCompetitor m_unknown = Competitor(9, "", "Una");
};

TEST_F(PassingMenuBuilderTest, TheEntriesFollowTheSelection) {
    struct Case {
        const char* what;
        // A function and not a finished context, so that each case is built inside the loop and
        // can alter its own copy. The lambdas capture the rows by reference, so the rows are
        // declared before the table.
        std::function<Menu::Context()> context;
        std::string expected;
    };
    const CRMLapViewRow passing = Row(CRMLapViewRow::kKindTransponder, &m_anna);
    // Bit 0x1 turns 34000 into 34001 and bit 0x2 turns 34002 into 34003. The manual rows below set
    // only 0x2 and therefore expect 34000 together with 34003.
    const CRMLapViewRow deleted = Row(CRMLapViewRow::kKindTransponder, &m_anna, 0x1 | 0x2);
    const CRMLapViewRow flag = Row(CRMLapViewRow::kKindFlag, nullptr, 2u << 16);
    const CRMLapViewRow manual = Row(CRMLapViewRow::kKindManual, nullptr, 0x2);
    // Against the manual row of nobody, 34004 and 34005 swap their greying, and the commands that
    // need a competitor become enabled.
    const CRMLapViewRow assigned = Row(CRMLapViewRow::kKindManual, &m_anna, 0x2);
    const CRMLapViewRow photocell = Row(CRMLapViewRow::kKindPhotocell, nullptr);
    const CRMLapViewRow unregistered = Row(CRMLapViewRow::kKindTransponder, &m_unknown);
    // Not const like its neighbours, because value2 is changed after the row is made. A value2 of
    // 250 is what adds 34012 next to 34017.
    CRMLapViewRow corrected = Row(CRMLapViewRow::kKindTransponder, &m_anna);
    corrected.GetFields().value2 = 250;
    const std::vector<Case> cases = {
        {"nothing selected", [&] { return Context(nullptr, 0); }, ""},
        {"several rows", [&] { return Context(&passing, 3); }, "34000 34001 | 34002 34003"},
        {"a competitor's passing in a running run", [&] { return Context(&passing); },
         "34000 34002 | 34013 | 34006 34011 [2] | 34010 | 34016 | 34017 | 34018"},
        {"deleted and invalid", [&] { return Context(&deleted); },
         "34001 34003 | 34013 | 34006 34011 [2] | 34010 | 34016 | 34017 | 34018"},
        {"a flag", [&] { return Context(&flag); },
         "34000 | 34013 | 34006- 34011- | 34010- | 34016-"},
        {"a manual passing of nobody", [&] { return Context(&manual); },
         "34000 34003 | 34013 34004 34005- | 34006- 34011- | 34010- | 34016- | 34017 | 34018"},
        {"a manual passing of a competitor", [&] { return Context(&assigned); },
         "34000 34003 | 34013 34004- 34005 | 34006 34011 [2] | 34010 | 34016 | 34017 | 34018"},
        {"a photocell passing", [&] { return Context(&photocell); },
         "34000 34002 | 34013 34004 34005- | 34006- 34011- | 34010- | 34016- | 34017 | 34018"},
        {"an unregistered competitor", [&] { return Context(&unregistered); },
         "34000 34002 | 34013 | 34006- 34011- [3] | 34010 | 34016 | 34017 | 34018"},
        {"a stopped run without camera",
         [&] {
             // Two inputs change at once: compared with the running case, the 34013 group
             // disappears together with its separator, while 34018 stays in the menu but is
             // greyed.
             Menu::Context context = Context(&passing);
             context.runFlags = 0x04;
             context.cameraHost = false;
             return context;
         },
         "34000 34002 | 34006 34011 [2] | 34010 | 34016 | 34017 | 34018-"},
        {"a corrected time", [&] { return Context(&corrected); },
         "34000 34002 | 34013 | 34006 34011 [2] | 34010 | 34016 | 34017 34012 | 34018"},
        {"a run of one competitor",
         [&] {
             // Only id 7 is left, the row's own competitor, so nobody remains to switch with and
             // the popup is left out instead of being shown as [0]. 34011 stays enabled.
             Menu::Context context = Context(&passing);
             context.competitors.resize(1);
             return context;
         },
         "34000 34002 | 34013 | 34006 34011 | 34010 | 34016 | 34017 | 34018"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(Menu::Build(c.context())), c.expected) << c.what;
    }
}

TEST_F(PassingMenuBuilderTest, TheModifyEntryNamesTheCompetitor) {
    const CRMLapViewRow passing = Row(CRMLapViewRow::kKindTransponder, &m_anna);
    const std::vector<ZMenuItem> items = Menu::Build(Context(&passing));
    const auto modify = std::find_if(items.begin(), items.end(), [](const ZMenuItem& item) {
        return item.command == Menu::kModify;
    });
    // Stops the test here if the entry is missing, since the next check dereferences the iterator.
    ASSERT_NE(modify, items.end());
    EXPECT_EQ(modify->text, "&Modify Anna\t(Enter)");
}

TEST_F(PassingMenuBuilderTest, SwitchEntriesCarryTheCompetitorInTheirData) {
    const CRMLapViewRow passing = Row(CRMLapViewRow::kKindTransponder, &m_anna);
    // Seven competitors give five entries: id 7 is the row's own and id 5 is hidden. An id of
    // 33999 plus one would be 34000, a command the passing menu uses itself, and id 0 checks that
    // zero counts as a real competitor.
    Menu::Context context = Context(&passing);
    // Ids that a command of "id + 1" would turn into nothing or into the list's own commands.
    context.competitors = {
        {34018, "10", "Dora", false, "1010"}, {7, "7", "Anna Berg", false, "1001"},
        {0, "2", "Zero", false, ""},          {5, "1", "Hidden", true, ""},
        {34000, "33", "Emil", false, ""},     {1, "2", "One", false, "T-One"},
        {33999, "", "No number", false, ""}};
    const std::vector<ZMenuItem> items = Menu::Build(context);
    const auto sub = std::find_if(items.begin(), items.end(),
                                  [](const ZMenuItem& item) { return item.IsPopup(); });
    ASSERT_NE(sub, items.end());
    EXPECT_EQ(sub->text, "Switch Transponder With");
    std::vector<int64_t> data;
    std::vector<std::string> texts;
    std::set<uint32_t> commands;
    for (const ZMenuItem& entry : sub->items) {
        data.push_back(entry.data);
        texts.push_back(entry.text);
        // Zero is what Resolve takes as "nothing chosen", so an entry with that command could
        // never be picked.
        EXPECT_NE(entry.command, 0u);
        EXPECT_TRUE(entry.command < Menu::kDelete || entry.command > Menu::kShowCameraPhoto)
            << entry.command;
        commands.insert(entry.command);
        // Resolve is given the top-level items, so it has to search the sub-menu too and take the
        // competitor from the entry's data, not work it out from the command.
        const Menu::Choice choice = Menu::Resolve(items, entry.command);
        EXPECT_EQ(choice.action, Menu::Action::kSwitchTransponder);
        EXPECT_EQ(choice.competitorId, static_cast<uint32_t>(entry.data));
    }
    EXPECT_EQ(commands.size(), sub->items.size()) << "every entry has its own command";
    // By number value, the run's order among equal numbers; neither the row's own competitor
    // nor a hidden one.
    EXPECT_EQ(data, (std::vector<int64_t>{0, 1, 34018, 34000, 33999}));
    // Numbers sort by value, so 10 follows the two 2s, where text order would put it first; the
    // competitor without a number comes last. The transponder is added after a tab in brackets
    // only when there is one, so Zero has none.
    EXPECT_EQ(texts.front(), "2 Zero");
    EXPECT_EQ(texts.at(1), "2 One\t[T-One]");
    EXPECT_EQ(texts.at(2), "10 Dora\t[1010]");
}

TEST_F(PassingMenuBuilderTest, ChosenCommandsMeanTheirActions) {
    const CRMLapViewRow manual = Row(CRMLapViewRow::kKindManual, nullptr);
    const std::vector<ZMenuItem> items = Menu::Build(Context(&manual));
    EXPECT_EQ(Menu::Resolve(items, 0).action, Menu::Action::kNone) << "nothing chosen";
    EXPECT_EQ(Menu::Resolve(items, Menu::kAssign).action, Menu::Action::kAssign);
    // An entry that is present but greyed resolves like one that is absent, so a stray command
    // cannot unassign a passing of nobody.
    EXPECT_EQ(Menu::Resolve(items, Menu::kUnassign).action, Menu::Action::kNone) << "greyed";
    EXPECT_EQ(Menu::Resolve(items, Menu::kInsertManual).action, Menu::Action::kInsertManual);
    // A row of nobody gets no switch popup, so even the first switch command matches no entry.
    EXPECT_EQ(Menu::Resolve(items, Menu::kFirstSwitchCommand).action, Menu::Action::kNone)
        << "not in this menu";
    // ActionOf works without a menu, so the key commands map straight to their actions with no
    // greying involved, and an unknown number such as 35000 gives kNone.
    EXPECT_EQ(Menu::ActionOf(Menu::kDeleteKey), Menu::Action::kDelete);
    EXPECT_EQ(Menu::ActionOf(Menu::kSelectAllKey), Menu::Action::kSelectAll);
    EXPECT_EQ(Menu::ActionOf(35000), Menu::Action::kNone);
}

}  // namespace
