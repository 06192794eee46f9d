/*
 * Works out which entries the context menu offers for a selection and turns a picked command back
 * into an action. Build writes the entries with their enabled state; Resolve takes such a list
 * with the returned id, looks the entry up and refuses a disabled one. Fixed ids are then mapped
 * by ActionOf, while ids from kFirstSwitchCommand up take their competitor from the entry's data.
 * No state is kept between calls, so the list given to Resolve has to be the one that was shown.
 */
#include "console/timing/PassingMenuBuilder.h"

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"

#include <algorithm>
#include <limits>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

ZMenuItem Entry(uint32_t command, const char* key, bool enabled = true) {
    ZMenuItem item = ZMenuItem::Command(command, Text(key));
    item.enabled = enabled;
    return item;
}

// The numeric value of a number text, for the order of the switch entries.
int64_t NumberValue(const std::string& text) {
    // Only the leading digits count, so "12A" gives 12 and ties with "12". A text that does not
    // start with a digit, or is empty, gives the largest int64 and sorts last.
    int64_t value = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // The guard keeps value * 10 + 9 below the int64 limit. Once the value is too large,
        // further digits are dropped, so very long numbers may compare equal instead of
        // overflowing.
        if (value < std::numeric_limits<int64_t>::max() / 10 - 10) {
            value = value * 10 + (c - '0');
        }
        any = true;
    }
    return any ? value : std::numeric_limits<int64_t>::max();
}

// Searches depth first through the sub-menus. A separator or a popup's own head does not match,
// but the entries inside a popup do. The result points into the given vector and holds only while
// that stays unchanged.
const ZMenuItem* Find(const std::vector<ZMenuItem>& items, uint32_t command) {
    for (const ZMenuItem& item : items) {
        if (!item.separator && !item.IsPopup() && item.command == command) {
            return &item;
        }
        if (const ZMenuItem* inner = Find(item.items, command)) {
            return inner;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<ZMenuItem> PassingMenuBuilder::Build(const Context& context) {
    std::vector<ZMenuItem> items;
    if (context.selectedCount == 0) {
        return items;
    }
    // Several rows may differ in state, so both directions of each change are offered. A single
    // selection that comes without its row gets this menu too, since everything below dereferences
    // the row.
    if (context.selectedCount > 1 || context.row == nullptr) {
        items.push_back(Entry(kDelete, "lgMenu_Delete_Passings"));
        items.push_back(Entry(kUndelete, "lgMenu_Undelete_Passings"));
        items.push_back(ZMenuItem::Separator());
        items.push_back(Entry(kInvalidate, "lgMenu_Invalidate_Passing"));
        items.push_back(Entry(kValidate, "lgMenu_Validate_Passing"));
        return items;
    }
    const CRMLapViewRow& row = *context.row;
    const uint32_t flags = row.GetFlags();
    const bool flag = row.IsFlag();
    const bool hasCompetitor = row.GetCompetitor() != nullptr;
    const bool registered = !row.LacksRegistration();

    // A single row is offered only the change that its state allows: undelete if it is deleted,
    // otherwise delete. The invalid bit picks between validate and invalidate in the same way, but
    // a flag row gets neither.
    if ((flags & CRMLapViewRow::kFlagDeleted) != 0) {
        items.push_back(Entry(kUndelete, "lgMenu_Undelete_Passing"));
    } else {
        items.push_back(Entry(kDelete, "lgMenu_Delete_Passing"));
    }
    if (!flag) {
        if ((flags & CRMLapViewRow::kFlagInvalid) != 0) {
            items.push_back(Entry(kValidate, "lgMenu_Validate_Passing"));
        } else {
            items.push_back(Entry(kInvalidate, "lgMenu_Invalidate_Passing"));
        }
    }
    if ((context.runFlags & kRunRunning) != 0) {
        items.push_back(ZMenuItem::Separator());
        items.push_back(Entry(kInsertManual, "lgMenu_Insert_Manual"));
    }
    if (row.IsManual() || row.IsPhotocell()) {
        // A competitor id of -1 means that none is assigned. Both entries are shown and exactly
        // one of them is enabled.
        const bool assigned = row.GetCompetitorId() != -1;
        items.push_back(Entry(kAssign, "lgMenu_Assign_Passing", !assigned));
        items.push_back(Entry(kUnassign, "lgMenu_Unassign_Passing", assigned));
    }
    items.push_back(ZMenuItem::Separator());
    const CLanguages* languages = CLanguages::Current();
    const std::string name = row.GetName();
    ZMenuItem modify = ZMenuItem::Command(
        kModify, languages != nullptr ? languages->FormatText("lgMenu_Modify", name)
                                      : Text("lgMenu_Modify"));
    modify.enabled = registered;
    items.push_back(modify);
    items.push_back(Entry(kMakeUnrelated, "lgMenu_Make_Unrelated", registered));

    if (hasCompetitor && context.competitors.size() > 1) {
        // Holds pointers into context.competitors, so sorting moves no strings; the context is
        // const here, which keeps them valid until the menu is filled.
        std::vector<const Competitor*> others;
        for (const Competitor& competitor : context.competitors) {
            // Both ids are widened to 64 bits first, so that neither is converted to the other's
            // signedness in the comparison.
            if (competitor.hidden || static_cast<int64_t>(competitor.id) ==
                                         static_cast<int64_t>(row.GetCompetitorId())) {
                continue;
            }
            others.push_back(&competitor);
        }
        // Stable, so competitors with the same number value keep the run's order: "12A", "7", "12"
        // become "7", "12A", "12".
        std::stable_sort(others.begin(), others.end(),
                         [](const Competitor* a, const Competitor* b) {
                             return NumberValue(a->number) < NumberValue(b->number);
                         });
        ZMenuItem switchMenu;
        switchMenu.text = Text("lgMenu_Switch_Transponder_With");
        switchMenu.popup = true;
        for (size_t place = 0; place < others.size(); ++place) {
            const Competitor& other = *others[place];
            std::string text = other.number + " " + other.name;
            if (!other.transponder.empty()) {
                text += "\t[" + other.transponder + "]";
            }
            // The command follows the place after sorting, not the competitor: the third entry
            // gets 0x10000 + 2 = 65538. Only the entry's data tells which competitor it stands
            // for.
            ZMenuItem entry = ZMenuItem::Command(kFirstSwitchCommand + static_cast<uint32_t>(place),
                                                 std::move(text));
            entry.data = other.id;
            switchMenu.items.push_back(std::move(entry));
        }
        // With all the others hidden there is nothing to switch with, and the popup is left out
        // rather than shown empty.
        if (!switchMenu.items.empty()) {
            items.push_back(std::move(switchMenu));
        }
    }
    items.push_back(ZMenuItem::Separator());
    items.push_back(Entry(kShowCompetitorPassings, "lgMenu_Show_All_Passings", hasCompetitor));
    items.push_back(ZMenuItem::Separator());
    items.push_back(Entry(kShowPassingInfo, "lgMenu_Show_Passing_Info", hasCompetitor));
    if (!flag) {
        items.push_back(ZMenuItem::Separator());
        items.push_back(Entry(kShowPassingPhoto, "lgMenu_Show_Passing_Photo"));
        if (row.GetFields().value2 != 0) {
            items.push_back(Entry(kClearCorrection, "lgMenu_Clear_Time_Correction"));
        }
        items.push_back(ZMenuItem::Separator());
        items.push_back(
            Entry(kShowCameraPhoto, "lgMenu_Show_Al_Kamel_Passing_Photo", context.cameraHost));
    }
    return items;
}

PassingMenuBuilder::Choice PassingMenuBuilder::Resolve(const std::vector<ZMenuItem>& items,
                                                       uint32_t command) {
    Choice choice;
    // Turned away before the search, where an entry whose command is 0 could otherwise match.
    if (command == 0) {
        return choice;
    }
    const ZMenuItem* item = Find(items, command);
    // An accelerator key's id is not among the entries that Build makes and ends here as kNone;
    // keys go to ActionOf directly.
    if (item == nullptr || !item->enabled) {
        return choice;
    }
    if (command >= kFirstSwitchCommand) {
        choice.action = Action::kSwitchTransponder;
        choice.competitorId = static_cast<uint32_t>(item->data);
        return choice;
    }
    choice.action = ActionOf(command);
    return choice;
}

// Two ids may share an action: kDelete and kDeleteKey both give Action::kDelete. An id without a
// case gives kNone, and so does a switch entry's id, because its competitor can only be read from
// the entry in Resolve.
PassingMenuBuilder::Action PassingMenuBuilder::ActionOf(uint32_t command) {
    switch (command) {
        case kDelete:
        case kDeleteKey:
            return Action::kDelete;
        case kUndelete:
            return Action::kUndelete;
        case kInvalidate:
            return Action::kInvalidate;
        case kValidate:
            return Action::kValidate;
        case kAssign:
            return Action::kAssign;
        case kUnassign:
            return Action::kUnassign;
        case kModify:
            return Action::kModify;
        case kSelectAll:
        case kSelectAllKey:
            return Action::kSelectAll;
        case kShowCompetitorPassings:
            return Action::kShowCompetitorPassings;
        case kMakeUnrelated:
            return Action::kMakeUnrelated;
        case kClearCorrection:
            return Action::kClearCorrection;
        case kInsertManual:
            return Action::kInsertManual;
        case kShowPassingInfo:
            return Action::kShowPassingInfo;
        case kShowPassingPhoto:
            return Action::kShowPassingPhoto;
        case kShowCameraPhoto:
            return Action::kShowCameraPhoto;
        default:
            return Action::kNone;
    }
}

// An entry without a case, such as kClearCorrection or a switch entry, gets -1.
int PassingMenuBuilder::ImageOf(uint32_t command) {
    switch (command) {
        case kDelete:
            return 5;
        case kUndelete:
            return 19;
        case kInvalidate:
            return 15;
        case kValidate:
            return 18;
        case kInsertManual:
            return 11;
        case kAssign:
            return 17;
        case kUnassign:
            return 16;
        case kModify:
            return 1;
        case kMakeUnrelated:
            return 6;
        case kShowCompetitorPassings:
            return 13;
        case kShowPassingInfo:
            return 14;
        case kShowPassingPhoto:
            return 7;
        case kShowCameraPhoto:
            return 24;
        default:
            return -1;
    }
}
