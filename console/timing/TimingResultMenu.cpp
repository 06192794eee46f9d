/*
 * Builds the context menu of a result list as a plain vector of ZMenuItem values and turns a
 * chosen command id back into the status it sets. Build picks one of three shapes from the
 * selection, lets ResultListMenu append the shared competitor and status commands, and hangs the
 * Places and Penalties submenus on the result. Both submenus dereference facts.first without a
 * check and so rely on Build having returned early when it is null. Nothing is kept between calls.
 */
#include "console/timing/TimingResultMenu.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"

#include <cstdio>

namespace {

constexpr uint8_t kHiddenBit = 0x1;
constexpr int kPlaceCount = 10;
// The picture strip's images.
constexpr int kNewImage = 0;
constexpr int kHideImage = 5;
constexpr int kUnrelatedImage = 6;
constexpr int kPenaltiesImage = 8;
constexpr int kColumnsImage = 10;
constexpr int kPassingsImage = 13;
constexpr int kMarkedImage = 19;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

ZMenuItem Item(uint32_t command, const std::string& text, const ZImageList* images, int image,
               bool checked = false) {
    return ResultListMenu::MakeItem(command, text, images, image, checked);
}

// The format must take a string and then an int, in that order; snprintf cuts a longer result to
// 255 bytes and a terminator.
std::string Format(const char* format, const std::string& label, int place) {
    char text[256];
    std::snprintf(text, sizeof text, format, label.c_str(), place);
    return text;
}

}  // namespace

// The braces fill StatusCommands by position, so the order here is what ties an id to its status.
// It is not the numeric order of the ids: kGarage, 34033, stands second.
const ResultListMenu::StatusCommands TimingResultMenu::kStatus = {
    kActive,     kGarage, kDnfKeepsPosition, kDqKeepsPosition, kDnf, kDnfKeepsBestLap,
    kNotStarted, kDq,     kDnfLabel,         kDqLabel};

int TimingResultMenu::StatusOfCommand(uint32_t command) {
    // Place ids are contiguous and map by their offset: 34019 lies 2 above kFirstPlace and gives
    // the third provisional status, 34027 lies 10 above it and gives the past champion's. Places
    // builds its ids with the reverse of this arithmetic, so both have to change together.
    if (command >= kFirstPlace && command <= kPastChampion) {
        return CBaseCompetitor::kStatusFirstProvisional + static_cast<int>(command - kFirstPlace);
    }
    return ResultListMenu::StatusOfCommand(kStatus, command);
}

bool TimingResultMenu::IsHidden(const CBaseCompetitor& competitor) {
    return (competitor.GetHidden() & kHiddenBit) != 0;
}

std::vector<ZMenuItem> TimingResultMenu::Build(const Facts& facts, const ZImageList* images) {
    std::vector<ZMenuItem> items;
    if (facts.selectedCount == 0) {
        items.push_back(Item(kNewCompetitor, Text("lgMenu_Add_Competitor"), images, kNewImage));
        items.push_back(ZMenuItem::Separator());
        items.push_back(
            Item(kColumns, Text("lgMenu_Change_Column_Settings"), images, kColumnsImage));
        return items;
    }
    // Must follow the test for an empty selection, where first is null by default as well but a
    // short menu is still wanted. Everything below dereferences first.
    if (facts.first == nullptr) {
        return items;
    }
    // With several rows selected, the first one alone decides whether the menu offers to show or
    // to hide.
    if (IsHidden(*facts.first)) {
        items.push_back(Item(kShowResult, Text("lgMenu_Show_Result"), images, kMarkedImage));
    } else {
        items.push_back(Item(kHideResult, Text("lgMenu_Hide_Result"), images, kHideImage));
    }
    items.push_back(ZMenuItem::Separator());
    items.push_back(Item(kNewCompetitor, Text("lgMenu_Add_Competitor"), images, kNewImage));
    ResultListMenu::AddCompetitorCommands(items, facts.selectedCount, facts.first, images);
    items.push_back(ZMenuItem::Separator());
    items.push_back(Item(kMakeUnrelated, Text("lgMenu_Make_Unrelated"), images, kUnrelatedImage));
    items.push_back(ZMenuItem::Separator());
    // Several rows: no status is checked, whatever the first one's is.
    const int status = facts.selectedCount == 1 ? facts.first->GetStatus() : -1;
    ResultListMenu::AddStatusItems(items, kStatus, status, images);
    if (facts.singleCar) {
        items.push_back(Places(facts, images));
    }
    items.push_back(ZMenuItem::Separator());
    items.push_back(Item(kShowPassings, Text("lgMenu_Show_All_Passings"), images, kPassingsImage));
    items.push_back(ZMenuItem::Separator());
    items.push_back(Penalties(facts, images));
    items.push_back(Item(kColumns, Text("lgMenu_Change_Column_Settings"), images, kColumnsImage));
    return items;
}

ZMenuItem TimingResultMenu::Places(const Facts& facts, const ZImageList* images) {
    const bool single = facts.selectedCount == 1;
    const int status = single ? facts.first->GetStatus() : -1;
    const int firstPlace = CBaseCompetitor::kStatusFirstProvisional;
    const int pastChampion = CBaseCompetitor::kStatusPastChampion;
    // The item has command 0 because it merely opens the submenu. For several rows the status is
    // -1, which lies below firstPlace, so the mark is left out.
    ZMenuItem submenu = Item(0, Text("lgMenu_Provisional_PastChampion"), images,
                             status >= firstPlace && status <= pastChampion ? kMarkedImage : -1);
    submenu.popup = true;
    // Runs one turn past kPlaceCount: place 1 gives firstPlace and id 34017, place 11 gives
    // firstPlace + 10 and id 34027. This needs the past champion's status and id to follow
    // directly after those of the tenth place.
    for (int place = 1; place <= kPlaceCount + 1; ++place) {
        const int placeStatus = firstPlace + place - 1;
        const CBaseCompetitor* holder = nullptr;
        // The first competitor with the status counts as the holder, and null entries in the run's
        // list are skipped.
        for (const CBaseCompetitor* competitor : facts.runCompetitors) {
            if (competitor != nullptr && competitor->GetStatus() == placeStatus) {
                holder = competitor;
                break;
            }
        }
        std::string text = place <= kPlaceCount ? Format("%s %d", Text("lgMenu_Provisional"), place)
                                                : Text("lgMenu_Past_Champion");
        if (holder != nullptr) {
            text += ": " + holder->GetNumber() + " " + holder->GetFullName();
        }
        ZMenuItem item = ZMenuItem::Command(kFirstPlace + static_cast<uint32_t>(place - 1), text);
        // Holders are compared by address, so facts.first has to be the same object that
        // runCompetitors lists; a copy would make the competitor's own place look taken by someone
        // else.
        item.checked = single && holder == facts.first;
        // A place is given once: others' places are taken, and several competitors cannot share
        // one.
        item.enabled = single && (holder == nullptr || holder == facts.first);
        if (place == kPlaceCount + 1) {
            submenu.items.push_back(ZMenuItem::Separator());
        }
        submenu.items.push_back(item);
    }
    return submenu;
}

ZMenuItem TimingResultMenu::Penalties(const Facts& facts, const ZImageList* images) {
    ZMenuItem submenu = Item(0, Text("lgMenu_Penalties_Corrections"), images, kPenaltiesImage);
    submenu.popup = true;
    std::vector<ZMenuItem> entries = {
        ZMenuItem::Command(kEditPenalties, Text("lgMenu_Edit_Penalties")), ZMenuItem::Separator(),
        ZMenuItem::Command(kTotalTimePenalty, Text("lgMenu_Penalty_Total_Time"))};
    // Laps can be added or deleted by hand in a race only; other run types get the two penalty
    // entries.
    if (facts.runType == CBaseRun::kTypeRace) {
        entries.push_back(ZMenuItem::Separator());
        entries.push_back(ZMenuItem::Command(kAddLap, Text("lgMenu_Add_Lap")));
        entries.push_back(ZMenuItem::Command(kDeleteLap, Text("lgMenu_Delete_Lap")));
    }
    // A hidden competitor still gets the submenu, but with all its entries disabled. They are
    // collected in a vector first so that one loop covers the race entries too.
    const bool hidden = IsHidden(*facts.first);
    for (ZMenuItem& entry : entries) {
        entry.enabled = !hidden;
    }
    submenu.items = std::move(entries);
    return submenu;
}
