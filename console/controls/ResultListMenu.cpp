/*
 * Builds the context menus of the result lists as plain item data and translates a chosen status
 * command back into the status number. ForRunResults and ForReport assemble a menu from shared
 * blocks: competitor commands, status choices and the list commands that end each menu. The status
 * numbers 0 to 7 link both directions, as the menu checks the item of the current status and
 * StatusOfCommand finds the number for a command. The command numbers of the status block come in
 * a table, so another list can use the same block with its own.
 */
#include "console/controls/ResultListMenu.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "platform/ui/ZImageList.h"

#include <iterator>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

ZMenuItem Item(uint32_t command, const std::string& text, const ZImageList* images, int image,
               bool checked = false) {
    return ResultListMenu::MakeItem(command, text, images, image, checked);
}

void AddListCommands(std::vector<ZMenuItem>& items, const ZImageList* images) {
    items.push_back(Item(ResultListMenu::kPrint, Text("lgMenu_Print_Results"), images, 3));
    items.push_back(Item(ResultListMenu::kExport, Text("lgMenu_Export_Results"), images, 9));
    items.push_back(ZMenuItem::Separator());
    items.push_back(
        Item(ResultListMenu::kColumns, Text("lgMenu_Change_Column_Settings"), images, 10));
}

// A submenu whose first line, disabled, says what its choices are about.
ZMenuItem Submenu(const char* key, bool marked, const ZImageList* images, uint32_t labelCommand,
                  std::vector<ZMenuItem> choices) {
    // The submenu line has command 0, as it only opens its choices. Picture 19 marks it when the
    // current status is among them; -1 means no picture.
    ZMenuItem submenu = Item(0, Text(key), images, marked ? 19 : -1);
    submenu.popup = true;
    ZMenuItem label = ZMenuItem::Command(labelCommand, Text("lgMenu_Competitor_Keeps_Position"));
    label.enabled = false;
    submenu.items.push_back(label);
    submenu.items.push_back(ZMenuItem::Separator());
    for (ZMenuItem& choice : choices) {
        // The choices were passed by value, so they can be moved out of the list.
        submenu.items.push_back(std::move(choice));
    }
    return submenu;
}

}  // namespace

// Filled by position, so the order must follow the members of StatusCommands; the last two are the
// commands of the disabled label lines.
const ResultListMenu::StatusCommands ResultListMenu::kRunResultStatus = {
    kActive,     kGarage, kDnfKeepsPosition,      kDqKeepsPosition,     kDnf, kDnfKeepsBestLap,
    kNotStarted, kDq,     kDnfKeepsPositionLabel, kDqKeepsPositionLabel};

int ResultListMenu::StatusOfCommand(uint32_t command) {
    return StatusOfCommand(kRunResultStatus, command);
}

int ResultListMenu::StatusOfCommand(const StatusCommands& commands, uint32_t command) {
    // In the order of the statuses they set.
    const uint32_t ordered[] = {
        commands.active,          commands.garage, commands.dnfKeepsPosition,
        commands.dqKeepsPosition, commands.dnf,    commands.dnfKeepsBestLap,
        commands.notStarted,      commands.dq};
    // The index is the status: the garage command is found at 1 and gives 1, the last entry gives
    // 7. Reordering the array would set wrong statuses. The label commands are not in it and give
    // -1, like any unknown command.
    for (int status = 0; status < static_cast<int>(std::size(ordered)); ++status) {
        if (ordered[status] == command) {
            return status;
        }
    }
    return -1;
}

ZMenuItem ResultListMenu::MakeItem(uint32_t command, const std::string& text,
                                   const ZImageList* images, int image, bool checked) {
    ZMenuItem item = ZMenuItem::Command(command, text);
    item.checked = checked;
    // A missing strip, a negative index or an image the strip does not have leaves the item
    // without a picture, but still usable.
    if (images != nullptr && image >= 0) {
        if (const ZBitmap* picture = images->GetImage(image)) {
            item.pictures.push_back(*picture);
        }
    }
    return item;
}

void ResultListMenu::AddCompetitorCommands(std::vector<ZMenuItem>& items, size_t selectedCount,
                                           const CBaseCompetitor* first, const ZImageList* images) {
    // One selected row puts the competitor's name into the texts, empty if the competitor is null.
    // Any other count takes the plural texts, 0 included, so both menu builders call this only
    // with a selection.
    if (selectedCount == 1) {
        const std::string name = first != nullptr ? first->GetFullName() : std::string();
        CLanguages* languages = CLanguages::Current();
        auto named = [&](const char* key) {
            // Without a current language the key itself becomes the text, so the item is never
            // blank.
            return languages != nullptr ? languages->GetTextArg(key, name) : std::string(key);
        };
        items.push_back(Item(kModify, named("lgMenu_Modify"), images, 1));
        items.push_back(Item(kRemove, named("lgMenu_Remove_Competitor"), images, 2));
    } else {
        items.push_back(Item(kModify, Text("lgMenu_Modify_Competitors"), images, 1));
        items.push_back(Item(kRemove, Text("lgMenu_Remove_Competitors"), images, 2));
    }
}

// Checks the item whose number equals the status; -1 checks none. For status 5 the DNF submenu
// gets its mark and its third choice the check, while the DQ submenu stays unmarked.
void ResultListMenu::AddStatusItems(std::vector<ZMenuItem>& items, const StatusCommands& commands,
                                    int status, const ZImageList* images) {
    items.push_back(Item(commands.active, Text("lgMenu_Active"), nullptr, -1, status == 0));
    items.push_back(Item(commands.notStarted, Text("lgMenu_DNS"), nullptr, -1, status == 6));
    items.push_back(Submenu(
        "lgMenu_DNF", status == 2 || status == 4 || status == 5, images, commands.dnfLabel,
        {Item(commands.dnfKeepsPosition, Text("lgCombo_Yes"), nullptr, -1, status == 2),
         Item(commands.dnf, Text("lgCombo_No"), nullptr, -1, status == 4),
         Item(commands.dnfKeepsBestLap, Text("lgCombo_No_Keep_Best"), nullptr, -1, status == 5)}));
    // The two DQ statuses are not adjacent: 3 keeps the position, 7 does not.
    items.push_back(
        Submenu("lgMenu_DQ", status == 3 || status == 7, images, commands.dqLabel,
                {Item(commands.dqKeepsPosition, Text("lgCombo_Yes"), nullptr, -1, status == 3),
                 Item(commands.dq, Text("lgCombo_No"), nullptr, -1, status == 7)}));
    items.push_back(Item(commands.garage, Text("razavMenu_Garage"), nullptr, -1, status == 1));
}

std::vector<ZMenuItem> ResultListMenu::ForRunResults(size_t selectedCount,
                                                     const CBaseCompetitor* single,
                                                     bool runFinished, const ZImageList* images) {
    std::vector<ZMenuItem> items;
    // -1 stands for "no single competitor", so no status is checked and no submenu marked.
    const int status = single != nullptr ? single->GetStatus() : -1;
    if (selectedCount > 0) {
        AddCompetitorCommands(items, selectedCount, single, images);
        // Grouping needs a finished run and at least two rows.
        if (runFinished && selectedCount > 1) {
            items.push_back(ZMenuItem::Separator());
            items.push_back(Item(kMakeGroup, Text("lgMenu_Make_Group"), nullptr, -1));
        }
        items.push_back(ZMenuItem::Separator());
        AddStatusItems(items, kRunResultStatus, status, images);
        items.push_back(ZMenuItem::Separator());
        items.push_back(Item(kPenalties, Text("lgMenu_Penalties_Corrections"), images, 8));
        // Added inside the block, so that a menu without a selection does not open with a
        // separator.
        items.push_back(ZMenuItem::Separator());
    }
    AddListCommands(items, images);
    return items;
}

std::vector<ZMenuItem> ResultListMenu::ForReport(bool resultsOfLap, size_t selectedCount,
                                                 const CBaseCompetitor* first,
                                                 const ZImageList* images) {
    std::vector<ZMenuItem> items;
    // Of the reports, only the results of one lap offer competitor commands, and these without
    // status or penalty items; the others get the list commands alone.
    if (resultsOfLap && selectedCount > 0) {
        AddCompetitorCommands(items, selectedCount, first, images);
        items.push_back(ZMenuItem::Separator());
    }
    AddListCommands(items, images);
    return items;
}
