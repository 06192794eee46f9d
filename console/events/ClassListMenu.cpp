/*
 * Builds the context menu of a class list from the number of selected classes, and maps key ids to
 * the same commands the menu uses. Both are plain functions of their arguments and touch no list,
 * so the caller passes in the selection and runs the command itself.
 */
#include "console/events/ClassListMenu.h"

#include "core/foundation/Languages.h"

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Without a current language the bare key is returned and the argument is dropped.
std::string Format(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText(key, argument.c_str()) : std::string(key);
}

}  // namespace

std::vector<ClassListMenu::Item> ClassListMenu::Build(bool databaseWindow, uint32_t recordId,
                                                      size_t selected,
                                                      const std::string& firstClass) {
    std::vector<Item> items;
    if (databaseWindow || recordId == kDatabase) {
        items.push_back({kNewClass, Text("lgLabel_Add_a_New_Class"), 0});
    }
    // The editor takes one class, so modify is enabled for exactly one; with 0 or 2 selected the
    // item stays visible but disabled.
    if (selected == 1) {
        items.push_back({kModifyClass, Format("lgMenu_Modify", firstClass), 1, true, true});
    } else {
        items.push_back({kModifyClass, Text("lgMenu_Modify_Class"), 1, false, true});
    }
    if (selected == 1) {
        items.push_back({kDeleteClasses, Text("lgMenu_Delete") + " " + firstClass, 2});
    } else if (selected > 1) {
        items.push_back({kDeleteClasses, Text("lgMenu_Delete_Classes"), 2});
    } else if (databaseWindow) {
        items.push_back(
            {kDeleteClasses, Format("lgMenu_Delete_Class", Text("lgLabel_Class")), 2, false});
    } else {
        items.push_back({kDeleteClasses, Text("lgLabel_Class"), 2, false});
    }
    return items;
}

// Ids that are not keys pass through unchanged, so a menu command such as 33405 can be sent
// through here too.
uint32_t ClassListMenu::ForKey(uint32_t key) {
    switch (key) {
        case kKeyInsert:
            return kNewClass;
        case kKeyDelete:
            return kDeleteClasses;
        case kKeyEnter:
            return kModifyClass;
        case kKeySelectAll:
            return kSelectAll;
        default:
            return key;
    }
}
