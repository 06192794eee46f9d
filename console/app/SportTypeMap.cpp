/*
 * Translates a fixed table of language keys once, in the constructor, and answers lookups from the
 * resulting map.
 */
#include "console/app/SportTypeMap.h"

#include "core/foundation/Languages.h"

#include <utility>

namespace {

constexpr std::pair<int32_t, const char*> kSportKeys[] = {
    {2, "lgCombo_Motocross"},
    {3, "lgCombo_CarRacing"},
    {4, "lgCombo_MotorcycleRacing"},
    {6, "lgCombo_BicycleRacing"},
    {7, "lgCombo_Skating"},
    {8, "lgCombo_Running"},
    {10, "lgCombo_InlineSkating"},
    {11, "lgCombo_StockCar"},
    {12, "lgCombo_Swimming_Segmentation"},
    {996, "lgCombo_Competition_Karting"},
    {997, "lgCombo_Rental_Karting"},
    {998, "lgCombo_OtherOnRoad_Segmentation"},
    {999, "lgCombo_OtherOffRoad_Segmentation"},
};

}  // namespace

CSportTypeMap::CSportTypeMap() {
    // The texts are stored as they read now, so a map built before a change of language keeps the
    // old names.
    for (const auto& [number, key] : kSportKeys) {
        m_names[number] = CLanguages::CurrentText(key);
    }
}

std::string CSportTypeMap::GetName(int32_t sportType) const {
    const auto found = m_names.find(sportType);
    // An unlisted number, such as 5, gives an empty string and adds nothing to the map.
    return found == m_names.end() ? std::string() : found->second;
}
