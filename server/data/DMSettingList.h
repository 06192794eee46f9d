#pragma once

#include "core/foundation/Parameters.h"
#include "server/data/DMList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDataManager;

// The server-wide settings that every console shares (the limits by which passings are classed,
// the result options ...): text values by key in "Settings.data", filled with the built-in
// defaults after loading, changed by the setting messages and copied to every client.
//
// Used only on the data manager's thread.
class CDMSettingList : public CDMList {
public:
    static const FileForm kFileForm;

    explicit CDMSettingList(CDataManager& manager);
    ~CDMSettingList() override;

    // The built-in defaults: the hit and signal strength limits. "strenght_critical" is spelt
    // so in every data folder and console.
    static const std::map<std::string, int32_t>& BuiltInDefaults();

    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    // Loaded or not, the defaults fill what the file lacks; only they mark the list modified.
    void CompleteLoad(bool read) override;
    // The settings part of the full data set: the count and the key and value texts.
    void WriteFullData(CVxBuffer& buffer) override;
    // DM_SetSetting, DM_SettingValue, DM_DeleteSetting: applied, answered to the sender and
    // copied to every other client. A short message is logged and changes nothing.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;

    // Stores every default whose key the set lacks (as a signed number) and marks the list
    // modified for each; values already held stay.
    void MergeDefaults(const std::map<std::string, int32_t>& defaults);

    CParameters& GetParameters() { return m_parameters; }
    const CParameters& GetParameters() const { return m_parameters; }

private:
    CDataManager& m_manager;
    CParameters m_parameters;
};
