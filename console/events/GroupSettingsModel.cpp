/*
 * Reads and changes one group by its id. The model keeps no copy and no pointer: its methods look
 * the group up again, so a group that has left the store gives empty texts and a refused Apply.
 * Groups are stored as events, hence FindEvent and ModifyEvent.
 */
#include "console/events/GroupSettingsModel.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"

GroupSettingsModel::GroupSettingsModel(CRMComm& comm, uint32_t groupId)
    : m_comm(comm), m_groupId(groupId) {}

bool GroupSettingsModel::Exists() const {
    return m_comm.FindEvent(m_groupId) != nullptr;
}

std::string GroupSettingsModel::GetName() const {
    // Empty for a missing group and for an empty name alike; Exists tells them apart.
    const Cevent* group = m_comm.FindEvent(m_groupId);
    return group != nullptr ? group->GetEventName() : std::string();
}

std::string GroupSettingsModel::GetDescription() const {
    const Cevent* group = m_comm.FindEvent(m_groupId);
    return group != nullptr ? group->GetDescription() : std::string();
}

std::string GroupSettingsModel::HeaderText() const {
    if (!Exists()) {
        return {};
    }
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->FormatText("lgMenu_Modify_Group", GetName())
                                : std::string("lgMenu_Modify_Group");
}

bool GroupSettingsModel::Apply(const std::string& name, const std::string& description) {
    if (!Exists()) {
        return false;
    }
    CModifyEvent* group = m_comm.ModifyEvent(m_groupId);
    if (group == nullptr) {
        return false;
    }
    group->SetEventName(name);
    group->SetDescription(description);
    m_comm.CommitChanges(0, 0);
    // Tells that the change was handed to CommitChanges, not that the server accepted it.
    return true;
}
