/*
 * Builds the list's context menu as plain data and translates its keys into commands. The text
 * from Label is meant to be passed to Build, which puts it into the new, edit and delete items.
 * ForKey maps the list's keys to the same command ids the menu uses, so both routes end in the
 * same commands.
 */
#include "console/events/DatabaseListMenu.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Without a current language the key itself is the text and the label is dropped.
std::string Format(const char* key, const std::string& label) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, label.c_str()) : std::string(key);
}

}  // namespace

std::string DatabaseListMenu::Label(size_t selected, const std::string& singleName) {
    if (selected > 1) {
        return Text("lgLabel_Competitors");
    }
    if (selected == 1 && !singleName.empty()) {
        // A menu takes a single "&" as its shortcut mark, so "A & B" has to become "A && B" to
        // show as typed.
        return EscapeAmpersands(singleName);
    }
    return Text("lgLabel_Competitor");
}

std::vector<DatabaseListMenu::Item> DatabaseListMenu::Build(size_t selected, uint32_t target,
                                                            const std::string& label) {
    const bool any = selected > 0;
    std::vector<Item> items;
    // kNoTarget must be ruled out first: read as signed it is -1 and would pass for a group below.
    if (any && target != kNoTarget) {
        // A group's id is negative; a run's carries 0x40000000.
        const bool group = static_cast<int32_t>(target) < 0;
        items.push_back({kAddToTarget, Text(group ? "lgMenu_Add_Competitor_To_Group"
                                                  : "lgMenu_Add_Competitor_To_Run")});
        // An item left at its defaults has command 0 and so is a separator.
        items.push_back({});
    }
    items.push_back({kNew, Format("lgMenu_Add_Competitor", label), 0});
    items.push_back({kEdit, Format("lgMenu_Edit_Competitor", label), 1, any, true});
    items.push_back({kDelete, Format("lgMenu_Delete_Competitor", label), 2, any});
    items.push_back({});
    items.push_back({kResetTransponders, Text("lgMenu_Reset_Transponders"), 12, any});
    items.push_back({});
    items.push_back({kSelectAll, Text("lgMenu_Select_All")});
    items.push_back({});
    items.push_back({kColumns, Text("lgMenu_Change_Column_Settings"), 10});
    return items;
}

uint32_t DatabaseListMenu::ForKey(uint32_t key) {
    switch (key) {
        case kKeyInsert:
            return kNew;
        case kKeyDelete:
            return kDelete;
        case kKeyEnter:
            return kEdit;
        case kKeySelectAll:
            return kSelectAll;
        default:
            return key;
    }
}
