#pragma once

#include "core/model/RMCommInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CBaseDataCommInterface;

// A result-manager client for tests: integer settings in a map, an optional data store, and a
// record of the settings and log lines written.
class FakeRMComm : public CRMCommInterface {
public:
    static constexpr int64_t kNoSetting = 0x7FFFFFFFFFFFFFFF;

    explicit FakeRMComm(CBaseDataCommInterface* store = nullptr) : m_store(store) {}

    CBaseDataCommInterface* GetDataStore() override { return m_store; }
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override;
    // kNoSetting for a setting that was never set, as a store gives it.
    int64_t GetSettingInt64(const std::string& key) override;
    // A text setting is kept in m_texts and listed in the writes as 0; a double setting only
    // listed, as 0.
    bool SetSetting(const std::string& key, const std::string& value) override;
    bool SetSettingDouble(const std::string& key, double value) override;
    bool SetSettingInt64(const std::string& key, int64_t value) override;
    bool SetSettingInt(const std::string& key, int32_t value) override;
    bool SetSettingUInt(const std::string& key, uint32_t value) override;
    bool SetSettingUInt16(const std::string& key, uint16_t value) override;

    struct LogLine {
        std::string category;
        std::string text;
        uint8_t level;
        uint32_t context;
    };

    CBaseDataCommInterface* m_store;
    std::map<std::string, int64_t> m_settings;
    std::map<std::string, std::string> m_texts;
    std::vector<std::pair<std::string, int64_t>> m_writes;
    std::vector<LogLine> m_log;

private:
    bool Store(const std::string& key, int64_t value);
};
