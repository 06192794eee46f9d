/*
 * Holds the server's settings by key, loads and stores them as the content of "Settings.data", and
 * fills in built-in values for absent keys. A client's change runs in a fixed order: the message
 * is parsed, the set changed, the list saved, the other clients told and the sender answered. A
 * message that cannot be parsed is refused before any of this and changes nothing.
 */
#include "server/data/DMSettingList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"

const CDMList::FileForm CDMSettingList::kFileForm = {
    "Settings.data", "Settings", "Setting data not loaded. ", true, true, "Settings.data", nullptr,
};

CDMSettingList::CDMSettingList(CDataManager& manager) : CDMList(kFileForm), m_manager(manager) {}

CDMSettingList::~CDMSettingList() {
    CDMSettingList::Clear();
}

const std::map<std::string, int32_t>& CDMSettingList::BuiltInDefaults() {
    static const std::map<std::string, int32_t> defaults = {
        {"hit_normal", 12},      {"hit_low", 8},       {"hit_critical", 4},
        {"strength_normal", 90}, {"strength_low", 60}, {"strenght_critical", 30},
    };
    return defaults;
}

void CDMSettingList::Clear() {
    m_parameters.RemoveAll();
}

bool CDMSettingList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    // Parsed into a local set first, so that a damaged block leaves the settings already held
    // untouched.
    CParameters read;
    if (version >= DataVersion::kSettingsParameterSet) {
        read.Serialize(block, true);
    } else {
        // Older files hold the text values alone.
        read.ReadValues(block);
    }
    if (block.Failed()) {
        reason = "File is damaged";
        return false;
    }
    m_parameters = std::move(read);
    return true;
}

void CDMSettingList::WriteContent(CVxBuffer& block) {
    m_parameters.Serialize(block, false);
}

void CDMSettingList::CompleteLoad(bool /*read*/) {
    // The flag is cleared before the merge, which sets it again for each default it adds; in the
    // other order, added defaults would not be marked for writing.
    SetModified(false);
    MergeDefaults(BuiltInDefaults());
}

void CDMSettingList::MergeDefaults(const std::map<std::string, int32_t>& defaults) {
    for (const auto& [key, value] : defaults) {
        // Only absent keys are filled: a stored hit_low of 5 stays 5, a missing one becomes 8.
        if (!m_parameters.HasKey(key)) {
            m_parameters.SetInt(key, value);
            SetModified(true);
        }
    }
}

void CDMSettingList::WriteFullData(CVxBuffer& buffer) {
    uint32_t count = 0;
    // The count goes ahead of the entries, so the keys are walked twice; both walks must visit the
    // same keys. An empty key ends a walk.
    for (std::string key = m_parameters.GetFirstKey(); !key.empty();
         key = m_parameters.GetNextKey()) {
        ++count;
    }
    buffer.PutUInt32(count);
    for (std::string key = m_parameters.GetFirstKey(); !key.empty();
         key = m_parameters.GetNextKey()) {
        DMSetting{key, m_parameters.GetStringValue(key)}.WriteTo(buffer);
    }
}

std::unique_ptr<CMessage> CDMSettingList::HandleMessage(CMessage& message) {
    std::unique_ptr<CMessage> reply;
    switch (message.GetId()) {
        case DM_SetSetting:
        case DM_SettingValue: {
            DMSetting setting;
            if (!setting.ReadFrom(message)) {
                m_manager.RefuseMessage(message, "setting");
                return nullptr;
            }
            m_parameters.SetString(setting.key, setting.value);
            reply = std::make_unique<CMessage>(message.GetId(), message);
            setting.WriteTo(*reply);
            break;
        }
        case DM_DeleteSetting: {
            DMSettingKey key;
            if (!key.ReadFrom(message)) {
                m_manager.RefuseMessage(message, "setting");
                return nullptr;
            }
            // A deleted built-in key comes back with its default at the next load, when
            // MergeDefaults finds it absent.
            m_parameters.Remove(key.key);
            reply = std::make_unique<CMessage>(message.GetId(), message);
            key.WriteTo(*reply);
            break;
        }
        default:
            // Other ids leave here, before the save and the broadcast.
            return nullptr;
    }
    SetModified(true);
    // A setting changes how results are made: a crash before the timed save must not bring the
    // old value back after a restart.
    m_manager.SaveListNow(*this);
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}
