/*
 * Keeps the actions for one device kind in key order and turns a chosen key into a device query.
 * The constructor adds the actions that do not depend on the role, then calls SetRole, which also
 * serves later role changes. QueryFor reads the device kind but not the list, so it answers even
 * for an action not offered at the moment.
 */
#include "console/decoders/DecoderActionList.h"

#include "console/decoders/DecoderFilter.h"

#include <algorithm>

namespace {

constexpr uint8_t kQuarnetKind = 2;
// Device classes of the records the appliance sees but nobody configured yet.
constexpr uint8_t kDecoderWithoutLoop = 3;
constexpr uint8_t kQuarnetWithoutBaseStation = 4;

}  // namespace

DecoderActionList::DecoderActionList(uint8_t kind, int32_t role) : m_kind(kind) {
    const bool quarnet = kind == kQuarnetKind;
    if (!quarnet) {
        Add({kSuggested, "razavLabel_Best_Guess_Loop", "razavLabel_Best_Guess_Loop_Extra", 28});
    }
    Add({kConfigured,
         quarnet ? "razavLabel_Configured_RFBaseStations" : "razavLabel_Configured_Loops",
         quarnet ? "razavLabel_Configured_RFBaseStations_Extra"
                 : "razavLabel_Configured_Loops_Extra",
         quarnet ? 31 : 27});
    SetRole(role);
}

bool DecoderActionList::SetRole(int32_t role) {
    const bool master = role == kMasterRole;
    // The presence of kNotConfigured stands for the last role, so none is stored: a repeated call
    // with role 1 finds both sides true and adds no duplicates.
    if (master == Has(kNotConfigured)) {
        return false;
    }
    if (!master) {
        // Takes out keys 2 and 3 together; an action given a higher key would go with them.
        std::erase_if(m_actions, [](const Action& a) { return a.key >= kNotConfigured; });
        return true;
    }
    const bool quarnet = m_kind == kQuarnetKind;
    Add({kNotConfigured,
         quarnet ? "razavLabel_NotConfigured_RFBaseStations" : "razavLabel_NotConfigured_Decoders",
         quarnet ? "razavLabel_NotConfigured_RFBaseStations_Extra"
                 : "razavLabel_NotConfigured_Decoders_Extra",
         quarnet ? 32 : 29});
    Add({kManual, "lgLabel_Manual_Connection", "lgLabel_Enter_IP_Manually", 30});
    return true;
}

bool DecoderActionList::Has(int key) const {
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [key](const Action& a) { return a.key == key; });
}

void DecoderActionList::Add(Action action) {
    m_actions.push_back(std::move(action));
    // Sorting at each insertion frees callers from any order: the constructor adds key 1 before
    // key 0, yet 0 ends up first.
    std::stable_sort(m_actions.begin(), m_actions.end(),
                     [](const Action& a, const Action& b) { return a.key < b.key; });
}

DecoderActionList::DeviceQuery DecoderActionList::QueryFor(int key,
                                                           const std::string& timelineName) const {
    DeviceQuery query;
    query.listKind = DecoderFilter::kPresentWithoutPort;
    switch (key) {
        case kConfigured:
            // A device kind and the class of its configured records share their numbers.
            query.deviceClasses = {m_kind};
            break;
        case kSuggested:
            // A Quarnet has no best guess, so its query keeps no device classes, as for an unknown
            // key.
            if (m_kind != kQuarnetKind) {
                query.deviceClasses = {m_kind};
                query.filter = timelineName;
            }
            break;
        case kNotConfigured:
            query.deviceClasses = {m_kind == kQuarnetKind ? kQuarnetWithoutBaseStation
                                                          : kDecoderWithoutLoop};
            break;
        case kManual:
            query.byHost = true;
            break;
        default:
            break;
    }
    return query;
}
