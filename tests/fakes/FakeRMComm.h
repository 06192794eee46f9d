#pragma once

#include "core/model/RMCommInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CBaseDataCommInterface;

// A communication facade for tests: integer settings in a map, an optional data store, and a
// record of the settings written.
class FakeRMComm : public CRMCommInterface {
public:
    explicit FakeRMComm(CBaseDataCommInterface* store = nullptr) : m_store(store) {}

    CBaseDataCommInterface* GetDataStore() override { return m_store; }
    // 0 for a setting that was never set.
    int64_t GetIntegerSetting(const std::string& key) override;
    void SetIntegerSetting(const std::string& key, int32_t value) override;

    CBaseDataCommInterface* m_store;
    std::map<std::string, int64_t> m_settings;
    std::vector<std::pair<std::string, int32_t>> m_writes;
};
