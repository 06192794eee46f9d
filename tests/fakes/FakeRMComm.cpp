/*
 * Serves integer settings from a map and lists every setting write in m_writes, in call order. The
 * four integer setters widen their value to 64 bits and share Store. Text and double settings
 * never reach m_settings, so GetSettingInt64 does not find them.
 */
#include "tests/fakes/FakeRMComm.h"

void FakeRMComm::WriteLog(const std::string& category, const std::string& text, uint8_t level,
                          uint32_t context) {
    m_log.push_back({category, text, level, context});
}

int64_t FakeRMComm::GetSettingInt64(const std::string& key) {
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? kNoSetting : it->second;
}

bool FakeRMComm::SetSetting(const std::string& key, const std::string& value) {
    m_texts[key] = value;
    m_writes.emplace_back(key, 0);
    return true;
}

bool FakeRMComm::SetSettingDouble(const std::string& key, double) {
    m_writes.emplace_back(key, 0);
    return true;
}

bool FakeRMComm::SetSettingInt64(const std::string& key, int64_t value) {
    return Store(key, value);
}

bool FakeRMComm::SetSettingInt(const std::string& key, int32_t value) {
    return Store(key, value);
}

bool FakeRMComm::SetSettingUInt(const std::string& key, uint32_t value) {
    // Widening keeps an unsigned value positive: 4294967295 is stored as 4294967295, not as -1.
    return Store(key, value);
}

bool FakeRMComm::SetSettingUInt16(const std::string& key, uint16_t value) {
    return Store(key, value);
}

bool FakeRMComm::Store(const std::string& key, int64_t value) {
    m_settings[key] = value;
    m_writes.emplace_back(key, value);
    return true;
}
