/*
 * Checks the rules behind the timing result list without opening a window: which menu a selection
 * gets, which colours a cell gets and where a line separates classes. The menu tests fill a Facts
 * value, pass it to Build and compare the items either as flattened text or by looking up one
 * command. Several Facts are copies of earlier ones with a few fields changed, so editing one case
 * also changes those derived from it. The style tests are tables of inputs and expected results.
 */
#include "console/timing/TimingResultMenu.h"
#include "console/timing/TimingResultStyles.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Menu = TimingResultMenu;

// The full name is built only after both name parts are set. The status is the raw number that
// StatusOfCommand returns for a menu command, which lets a test choose the item it expects to see
// checked.
CBaseCompetitor Competitor(uint32_t id, const std::string& number, const std::string& first,
                           const std::string& last, uint8_t status = 0, uint8_t hidden = 0) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetNumber(number);
    competitor.SetFirstName(first);
    competitor.SetLastName(last);
    competitor.BuildFullName();
    competitor.SetStatus(status);
    competitor.SetHidden(hidden);
    return competitor;
}

// The menu as "text" lines: "-" a separator, "[x]" checked, "(grey)" disabled, and a submenu as
// "text > item item".
std::string Line(const ZMenuItem& item) {
    // A separator ends here, so whatever text or state it carries never shows up in a comparison.
    if (item.separator) {
        return "-";
    }
    std::string line = item.text;
    if (item.checked) {
        line += "[x]";
    }
    if (!item.enabled) {
        line += "(grey)";
    }
    // Submenu items go through Line again, so their own marks and separators appear inside the
    // parent's line. A popup with a greyed item, a separator and a plain item reads "text >
    // a(grey) - b".
    if (item.IsPopup()) {
        line += " >";
        for (const ZMenuItem& sub : item.items) {
            line += " " + Line(sub);
        }
    }
    return line;
}

std::vector<std::string> Lines(const std::vector<ZMenuItem>& items) {
    std::vector<std::string> lines;
    for (const ZMenuItem& item : items) {
        lines.push_back(Line(item));
    }
    return lines;
}

// Searches depth first and returns the first match, or nullptr. Popups and separators are passed
// over as matches even if their command number fits, but the items of a popup are still searched.
// The pointer leads into the given list, so that list has to outlive it.
const ZMenuItem* Find(const std::vector<ZMenuItem>& items, uint32_t command) {
    for (const ZMenuItem& item : items) {
        if (item.command == command && !item.separator && !item.IsPopup()) {
            return &item;
        }
        if (const ZMenuItem* found = Find(item.items, command)) {
            return found;
        }
    }
    return nullptr;
}

// Looks at the top level only, unlike Find, and matches by text because Find never returns a
// popup.
const ZMenuItem* Submenu(const std::vector<ZMenuItem>& items, const std::string& text) {
    for (const ZMenuItem& item : items) {
        if (item.IsPopup() && item.text == text) {
            return &item;
        }
    }
    return nullptr;
}

TEST(TimingResultMenuTest, StatusCommandsSetTheirStatuses) {
    struct Case {
        uint32_t command;
        int status;
    };
    // Commands are spelled out as numbers, so a renumbered constant fails here. Statuses 8 to 17
    // belong to the ten provisional places and 18 to the past champion; -1 is the result for a
    // command that sets no status.
    const Case cases[] = {{34005, 0},  {34033, 1},  {34008, 2},  {34011, 3},
                          {34009, 4},  {34032, 5},  {34006, 6},  {34012, 7},
                          {34017, 8},  {34026, 17}, {34027, 18}, {34007, -1},
                          {34010, -1}, {34028, -1}, {34013, -1}, {34003, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Menu::StatusOfCommand(c.command), c.status) << c.command;
    }
}

TEST(TimingResultMenuTest, MenusOfTheSelection) {
    // Status 5 is what command 34032 sets, so the item checked for Anna below is
    // lgCombo_No_Keep_Best.
    const CBaseCompetitor anna = Competitor(1, "7", "Anna", "Berg", 5);
    const CBaseCompetitor ben = Competitor(2, "12", "Ben", "Cole", 9);  // provisional place 2
    const CBaseCompetitor hidden = Competitor(3, "23", "Clara", "Dahl", 0, 1);
    // Holds addresses of the three locals above, and the Facts below copy these pointers, so the
    // competitors must stay alive and in place until the last Build.
    const std::vector<const CBaseCompetitor*> all = {&anna, &ben, &hidden};

    // Empty space: only New competitor and Choose columns.
    Menu::Facts none;
    none.runType = CBaseRun::kTypeRace;
    EXPECT_EQ(
        Lines(Menu::Build(none, nullptr)),
        (std::vector<std::string>{"lgMenu_Add_Competitor", "-", "lgMenu_Change_Column_Settings"}));

    // A first row whose competitor the run no longer has: no menu at all.
    Menu::Facts gone;
    gone.selectedCount = 1;
    EXPECT_TRUE(Menu::Build(gone, nullptr).empty());

    // One competitor of a race: its status checked, its name on Modify and Delete, lap
    // corrections among the penalties, no places outside a single-car run.
    Menu::Facts one;
    one.selectedCount = 1;
    one.first = &anna;
    one.runType = CBaseRun::kTypeRace;
    one.runCompetitors = all;
    const std::vector<ZMenuItem> oneMenu = Menu::Build(one, nullptr);
    EXPECT_EQ(Lines(oneMenu),
              (std::vector<std::string>{
                  "lgMenu_Hide_Result", "-", "lgMenu_Add_Competitor", "lgMenu_Modify",
                  "lgMenu_Remove_Competitor", "-", "lgMenu_Make_Unrelated", "-", "lgMenu_Active",
                  "lgMenu_DNS",
                  "lgMenu_DNF > lgMenu_Competitor_Keeps_Position(grey) - lgCombo_Yes lgCombo_No "
                  "lgCombo_No_Keep_Best[x]",
                  "lgMenu_DQ > lgMenu_Competitor_Keeps_Position(grey) - lgCombo_Yes lgCombo_No",
                  "razavMenu_Garage", "-", "lgMenu_Show_All_Passings", "-",
                  "lgMenu_Penalties_Corrections > lgMenu_Edit_Penalties - "
                  "lgMenu_Penalty_Total_Time - lgMenu_Add_Lap lgMenu_Delete_Lap",
                  "lgMenu_Change_Column_Settings"}));
    // Ties the number used in the status table to its named constant.
    EXPECT_EQ(Find(oneMenu, 34032)->command, Menu::kDnfKeepsBestLap);
    EXPECT_EQ(Find(oneMenu, 34033)->text, "razavMenu_Garage");

    // A practice run has no lap corrections.
    Menu::Facts practice = one;
    // Only the run type differs from the race case, so the missing lap command can come from
    // nothing else.
    practice.runType = 0;
    EXPECT_EQ(Find(Menu::Build(practice, nullptr), Menu::kAddLap), nullptr);

    // A hidden competitor: Show result, and the penalties greyed.
    Menu::Facts hiddenOne = one;
    hiddenOne.first = &hidden;
    const std::vector<ZMenuItem> hiddenMenu = Menu::Build(hiddenOne, nullptr);
    EXPECT_EQ(hiddenMenu.front().command, Menu::kShowResult);
    EXPECT_EQ(hiddenMenu.front().text, "lgMenu_Show_Result");
    for (uint32_t command :
         {Menu::kEditPenalties, Menu::kTotalTimePenalty, Menu::kAddLap, Menu::kDeleteLap}) {
        EXPECT_FALSE(Find(hiddenMenu, command)->enabled) << command;
    }
    // The counterpart for a visible competitor: without it, penalties that were greyed for
    // everyone would pass the loop above.
    EXPECT_TRUE(Find(oneMenu, Menu::kEditPenalties)->enabled);

    // Two selected in a single-car run: plural texts, nothing checked, every place greyed.
    Menu::Facts two = one;
    two.selectedCount = 2;
    // Ben holds place 2, so his place would be checked if he were selected alone, as the next case
    // shows. With two selected that mark has to vanish.
    two.first = &ben;
    two.singleCar = true;
    const std::vector<ZMenuItem> twoMenu = Menu::Build(two, nullptr);
    EXPECT_EQ(Find(twoMenu, Menu::kModify)->text, "lgMenu_Modify_Competitors");
    EXPECT_EQ(Find(twoMenu, Menu::kDelete)->text, "lgMenu_Remove_Competitors");
    for (const std::string& line : Lines(twoMenu)) {
        EXPECT_EQ(line.find("[x]"), std::string::npos) << line;
    }
    const ZMenuItem* places = Submenu(twoMenu, "lgMenu_Provisional_PastChampion");
    ASSERT_NE(places, nullptr);
    // Relies on the place commands and the past champion's command following one another without a
    // gap, since each number in the range is looked up and dereferenced.
    for (uint32_t command = Menu::kFirstPlace; command <= Menu::kPastChampion; ++command) {
        EXPECT_FALSE(Find(places->items, command)->enabled) << command;
    }

    // One selected in a single-car run: its own place checked, places of others greyed and
    // named after their holder, the past champion's place after a separator.
    Menu::Facts own = two;
    own.selectedCount = 1;
    own.first = &ben;
    const std::vector<ZMenuItem> ownMenu = Menu::Build(own, nullptr);
    const ZMenuItem* ownPlaces = Submenu(ownMenu, "lgMenu_Provisional_PastChampion");
    ASSERT_NE(ownPlaces, nullptr);
    // Ten places, a separator and the past champion make 12 items, which puts the separator at
    // index 10 and the past champion at 11.
    ASSERT_EQ(ownPlaces->items.size(), 12u);
    EXPECT_EQ(Line(ownPlaces->items[0]), "lgMenu_Provisional 1");
    // Ben's status 9 is one above the first place's 8, hence index 1 and the label "2". His own
    // place stays enabled although it is taken.
    EXPECT_EQ(Line(ownPlaces->items[1]), "lgMenu_Provisional 2: 12 Ben Cole[x]");
    EXPECT_TRUE(ownPlaces->items[10].separator);
    EXPECT_EQ(Line(ownPlaces->items[11]), "lgMenu_Past_Champion");
    Menu::Facts other = own;
    // Only the selected competitor changes. Ben's place is now somebody else's and turns grey,
    // while place 1, which nobody holds, can still be chosen.
    other.first = &anna;
    const std::vector<ZMenuItem> otherMenu = Menu::Build(other, nullptr);
    const ZMenuItem* otherPlaces = Submenu(otherMenu, "lgMenu_Provisional_PastChampion");
    EXPECT_EQ(Line(otherPlaces->items[1]), "lgMenu_Provisional 2: 12 Ben Cole(grey)");
    EXPECT_TRUE(otherPlaces->items[0].enabled);
}

TEST(TimingResultStylesTest, OneCasePerRule) {
    using Styles = TimingResultStyles;
    using Column = Styles::Column;
    struct Case {
        const char* rule;
        Styles::Cell cell;
        Styles::Colors colors;
    };
    // The first pair of the expected colours follows the code, and the second value is filled only
    // for places one to three in the two class columns. Both can apply together: code 4 in third
    // place keeps the pair of code 4 and gains 0xD99117. An unregistered competitor overrides the
    // code's pair, as with code 3, but only in the number and name columns.
    const Case cases[] = {
        {"a code of the run result lists",
         {3, Column::kOther, 0, false},
         {{0x10000103, 0x103}, {}}},
        {"code 5", {5, Column::kOther, 0, false}, {{0x1000010F, 0x10F}, {}}},
        {"code 6", {6, Column::kOther, 0, false}, {{0x1000010E, 0x10E}, {}}},
        {"any other code", {7, Column::kOther, 0, false}, {{0x10000101, 0x101}, {}}},
        {"class leader's class", {0, Column::kClass, 1, false}, {{0x10000101, 0x101}, 0x3232DE}},
        {"second in class",
         {0, Column::kPositionInClass, 2, false},
         {{0x10000101, 0x101}, 0x27B154}},
        {"third in class, over a code's background",
         {4, Column::kPositionInClass, 3, false},
         {{0x10000104, 0x104}, 0xD99117}},
        {"fourth in class", {0, Column::kClass, 4, false}, {{0x10000101, 0x101}, {}}},
        {"position in class outside the class columns",
         {0, Column::kName, 1, false},
         {{0x10000101, 0x101}, {}}},
        {"unregistered number", {3, Column::kNumber, 0, true}, {{0x10000302, 0x302}, {}}},
        {"unregistered name", {0, Column::kName, 0, true}, {{0x10000302, 0x302}, {}}},
        {"unregistered, another column", {0, Column::kClass, 0, true}, {{0x10000101, 0x101}, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Styles::For(c.cell), c.colors) << c.rule;
    }
}

TEST(TimingResultStylesTest, ClassSeparatorsAboveClassLeadersOfRacesByClass) {
    struct Case {
        bool classMode;
        bool raceOrNoRun;
        int row;
        int32_t positionInClass;
        bool line;
    };
    // Each false case changes exactly one input of the first, true case, so each condition is
    // shown to be necessary by itself.
    const Case cases[] = {
        {true, true, 5, 1, true},    // a class leader below the top
        {true, true, 2, 1, false},   // the top row in view
        {true, true, 5, 2, false},   // not a leader
        {true, false, 5, 1, false},  // not a race
        {false, true, 5, 1, false},  // not by class
    };
    for (const Case& c : cases) {
        // The 2 is the top row in view. Row 5 lies below it and can have a line, while row 2
        // equals it and gets none.
        EXPECT_EQ(TimingResultStyles::SeparatorAbove(c.classMode, c.raceOrNoRun, c.row, 2,
                                                     c.positionInClass),
                  c.line)
            << c.row << " " << c.positionInClass;
    }
}

}  // namespace
